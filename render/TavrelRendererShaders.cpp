// Around the shape renderer: the program pairs of shadow-map rendering, the texture uniforms of
// ComposedShader programs, bump mapping and the material's own textures, and the programs of
// screen effects.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "render/TavrelInternalShaderCode.h"
#include "render/TavrelRenderer.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// GLSL preprocessor directives run to the end of their line, so this break has to stand between a
// #define and the code placed after it.
constexpr std::string_view DefineLineEnd = "\r\n";

// Gives null both for a null node and for a node of another class, so callers can test and cast in
// one step. The class check comes first because static_cast does no checking itself.
template <class T>
T* ShaderNodeAs(TX3DNode* Node) {
  return Node && Node->InheritsFrom(T::StaticClassInfo()) ? static_cast<T*>(Node) : nullptr;
}

// Without GL features the limit is 0, so the tests of the form "units in use >= limit" hold even
// with no unit taken (0 >= 0), and no texture gets bound.
int32_t ShaderMaxTextureUnits() {
  const TGLFeatures* F = GLFeatures();
  return F ? F->MaxTextureUnits() : 0;
}

// Calls can be nested: variance code passed in again with ALPHA_TEST starts with the ALPHA_TEST
// line, followed by the VARIANCE_SHADOW_MAPS line and then the shader.
std::string Defined(std::string_view Symbol, std::string_view Code) {
  std::string R = "#define ";
  R += Symbol;
  R += DefineLineEnd;
  R += Code;
  return R;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shadow-map programs

std::string ShadowMapVertexCode(bool Variance) {
  // Pass the same Variance here and to ShadowMapFragmentCode, so that both halves of a program are
  // built with the same symbol.
  return Variance ? Defined("VARIANCE_SHADOW_MAPS", glsl::shadow_map_generate_vs)
                  : std::string(glsl::shadow_map_generate_vs);
}

std::string ShadowMapFragmentCode(bool Variance) {
  return Variance ? Defined("VARIANCE_SHADOW_MAPS", glsl::shadow_map_generate_fs)
                  : std::string(glsl::shadow_map_generate_fs);
}

// Builds two programs from one source pair, the second differing only by the ALPHA_TEST symbol in
// both stages. Each is stored in its field before it is compiled, so an EGLSLError can leave one
// linked and the other half made; the caller has to clean up.
void TCustomShaders::Link(const std::string& VertexCode, const std::string& FragmentCode) {
  Shader = std::make_unique<TX3DShaderProgramBase>();
  Shader->Name = "TCustomShaders:Shader";
  Shader->AttachVertexShader(VertexCode);
  Shader->AttachFragmentShader(FragmentCode);
  Shader->Link();
  // The two variants need not use the same uniforms, so setting one that a variant lacks is
  // ignored.
  Shader->UniformMissing = umIgnore;
  ShaderAlphaTest = std::make_unique<TX3DShaderProgramBase>();
  ShaderAlphaTest->Name = "TCustomShaders:ShaderAlphaTest";
  ShaderAlphaTest->AttachVertexShader(Defined("ALPHA_TEST", VertexCode));
  ShaderAlphaTest->AttachFragmentShader(Defined("ALPHA_TEST", FragmentCode));
  ShaderAlphaTest->Link();
  ShaderAlphaTest->UniformMissing = umIgnore;
}

TCustomShaders::TCustomShaders(const std::string& VertexCode, const std::string& FragmentCode) {
  try {
    Link(VertexCode, FragmentCode);
  } catch (const EGLSLError& Error) {
    // Both programs are dropped even if only the alpha-test one failed, so the pair always comes
    // from the same source. The fallback is linked outside the try block: if that throws too, the
    // exception leaves the constructor.
    Shader.reset();
    ShaderAlphaTest.reset();
    LogWarning("Scene", Format("Error compiling/linking GLSL shaders for shadow maps: %s", Error.what()));
    Link(std::string(glsl::fallback_vs), std::string(glsl::fallback_fs));
  }
}

TCustomShaders::~TCustomShaders() = default;

// ---------------------------------------------------------------------------------------------
// ComposedShader textures

int32_t TX3DGLSLProgram::BindTextureUnit(TX3DNode* Node, uint32_t& BoundTextureUnits, bool& Result) {
  // Returns the unit taken, or -1. Only a failed Bind clears Result; a node that is no texture, or
  // a lack of units, leaves it as it was. The counter moves on success only: with 3 units in use
  // the texture gets unit 3 and the counter becomes 4, while after a failure the next texture
  // tries unit 3 again.
  if (!ShaderNodeAs<TAbstractTextureNode>(Node)) return -1;
  if (static_cast<int32_t>(BoundTextureUnits) >= ShaderMaxTextureUnits()) {
    LogWarning("Renderer", "Not enough free texture units to bind all textures for this GLSL shader");
    return -1;
  }
  if (!TTextureResources::Bind(Node, static_cast<int32_t>(BoundTextureUnits))) {
    Result = false;
    return -1;
  }
  return static_cast<int32_t>(BoundTextureUnits++);
}

bool TX3DGLSLProgram::SetupUniforms(uint32_t& BoundTextureUnits) {
  // The inherited setup goes first and shares the unit counter, so textures bound below take the
  // units after those it used. Its result is the starting value, which later steps can turn to
  // false but never back to true.
  bool Result = TX3DShaderProgram::SetupUniforms(BoundTextureUnits);
  for (TX3DField* Field : TextureFields) {
    TX3DNodeInterface* Parent = Field->ParentNode();
    // How a missing uniform is treated depends on the node that holds the field, so it is looked
    // up per field and not once for the program.
    const TUniformMissing Policy = NodeUniformMissing(Parent ? Parent->AsX3DNode() : nullptr);
    if (Field->InheritsFrom(TSFNode::StaticClassInfo())) {
      const int32_t Unit = BindTextureUnit(static_cast<TSFNode*>(Field)->Value(), BoundTextureUnits, Result);
      // With no unit bound the sampler uniform is not set at all, unlike the list case below,
      // which needs a value for each position.
      if (Unit >= 0) SetUniformLongIntPolicy(Field->X3DName(), Unit, Policy);
    } else if (Field->InheritsFrom(TMFNode::StaticClassInfo())) {
      auto* Items = static_cast<TMFNode*>(Field);
      // The list is a member reused between fields, so it must be emptied or the units of the
      // former field would stay in front.
      FUnits.SetCount(0);
      for (int32_t I = 0; I < Items->Count(); ++I)
        FUnits.Add(std::max(0, BindTextureUnit(Items->Items(I), BoundTextureUnits, Result)));
      SetUniformLongIntListPolicy(Field->X3DName(), FUnits, Policy);
    }
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Bump mapping and the material's textures

void TRenderer::RenderShapeBumpMapping(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions) {
  TX3DGraphTraverseState* State = Shape->State();
  TAppearanceNode* A = State->Appearance;
  if (!A) return;
  TAbstractGeometryNode* Geometry = Shape->Geometry();
  TX3DNode* NormalMap = nullptr;
  int32_t CoordIndex = 0;
  float NormalScale = 1;
  float Height = RenderOptions->BumpMappingParallaxHeight();
  auto* OneSided = ShaderNodeAs<TAbstractOneSidedMaterialNode>(A->FdMaterial->Value());
  // The first source that applies wins: the common surface shader, then the normal texture of a
  // one-sided material, then the appearance's own normal map. A surface shader without a normal
  // texture does not fall through to the other two, so the shape then gets no bump mapping.
  if (auto* Surface = ShaderNodeAs<TCommonSurfaceShaderNode>(A->FindCommonSurfaceShader())) {
    NormalMap = Surface->FdNormalTexture->Value();
    CoordIndex = Surface->FdNormalTextureCoordinatesId->Value();
    Height = Surface->FdNormalTextureParallaxHeight->Value();
  } else if (OneSided && OneSided->FdNormalTexture->Value()) {
    NormalMap = OneSided->FdNormalTexture->Value();
    Geometry->FindTextureMapping(OneSided->FdNormalTextureMapping->Value(), CoordIndex, true);
    NormalScale = OneSided->FdNormalScale->Value();
  } else {
    NormalMap = A->FdNormalMap->Value();
    Height = A->FdHeightMapScale->Value();
  }
  if (!NormalMap || !Shape->BumpMappingAllowed) return;
  const TGLFeatures* F = GLFeatures();
  // The option counts only if textures are on, rendering is in full mode, and multitexturing and
  // shaders are available. F is tested for null before its fields are read.
  const TBumpMapping Setting = RenderOptions->Textures() && RenderOptions->InternalRenderingMode() == rmFull && F &&
                                       F->UseMultiTexturing && F->Shaders
                                   ? RenderOptions->BumpMapping()
                                   : bmNone;
  if (Setting == bmNone || static_cast<int32_t>(BoundTextureUnits) >= ShaderMaxTextureUnits()) return;
  // Refreshing comes before Get, so the resource fetched is the one in place after the refresh.
  RefreshWrittenTextures(NormalMap, RenderOptions, static_cast<int32_t>(BoundTextureUnits));
  TTextureResource* R = TTextureResources::Get(NormalMap);
  if (!R || !R->Bind(static_cast<int32_t>(BoundTextureUnits))) return;
  auto* Texture = ShaderNodeAs<TAbstractTextureNode>(NormalMap);
  // The alpha channel of the normal map serves as the height map, so heights are reported only for
  // a texture that has alpha.
  const bool HeightInAlpha = Texture && Texture->EffectiveAlphaChannel() != acNone;
  // The shape is marked only after the bind succeeded; the early returns above leave these fields
  // untouched.
  Shape->BumpMappingUsed = true;
  Shape->BumpMappingTextureCoordinatesId = std::max(CoordIndex, 0);
  Shader.EnableShaderBumpMapping(Setting, static_cast<int32_t>(BoundTextureUnits),
                                 Shape->BumpMappingTextureCoordinatesId, NormalScale, HeightInAlpha, Height);
  ++BoundTextureUnits;
  // TexCoordsNeeded is a count while CoordIndex counts from zero: index 2 needs 3 sets. The
  // maximum keeps a larger need already noted by another texture.
  TexCoordsNeeded = std::max(TexCoordsNeeded, CoordIndex + 1);
}

bool TRenderer::EnableSurfaceTexture(TSurfaceTexture Kind, TX3DNode* Texture, int32_t TexCoordIndex,
                                     const std::string& UniformName, TTavrelRenderOptions* RenderOptions) {
  // True means the texture is bound, known to the shader and counted. On false neither
  // BoundTextureUnits nor TexCoordsNeeded has changed, so the next texture can use the same unit.
  if (!Texture || static_cast<int32_t>(BoundTextureUnits) >= ShaderMaxTextureUnits()) return false;
  RefreshWrittenTextures(Texture, RenderOptions, static_cast<int32_t>(BoundTextureUnits));
  TTextureResource* R = TTextureResources::Get(Texture);
  TTextureType Type;
  // The order matters: Type has no value until GetTextureType succeeds, and Bind comes last so
  // that a refused type is never bound.
  if (!R || !R->GetTextureType(Type) || Type == ttShader || !R->Bind(static_cast<int32_t>(BoundTextureUnits)))
    return false;
  Shader.EnableSurfaceTexture(Kind, Type, static_cast<int32_t>(BoundTextureUnits), std::max(TexCoordIndex, 0),
                              UniformName);
  ++BoundTextureUnits;
  TexCoordsNeeded = std::max(TexCoordsNeeded, TexCoordIndex + 1);
  return true;
}

void TRenderer::RenderShapeSurfaceTextures(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions) {
  TX3DGraphTraverseState* State = Shape->State();
  TAppearanceNode* A = State->Appearance;
  if (!A) return;
  TAbstractGeometryNode* Geometry = Shape->Geometry();
  // Built once, on the first call, and then shared by all shapes. The surface shader and the
  // material branches use the same uniform names.
  static const std::string Emissive = "tavrel_SurfaceTexture_emissive", Ambient = "tavrel_SurfaceTexture_ambient",
                           Specular = "tavrel_SurfaceTexture_specular", Shininess = "tavrel_SurfaceTexture_shininess",
                           MetallicRoughness = "tavrel_SurfaceTexture_metallic_roughness",
                           Occlusion = "tavrel_SurfaceTexture_occlusion";
  auto Mapped = [Geometry](const TSFString* Mapping) {
    // If the lookup sets no index, -1 remains; RaiseCoordinates turns it into a need of 0 sets,
    // which raises nothing.
    int32_t Index = -1;
    Geometry->FindTextureMapping(Mapping->Value(), Index, true);
    return Index;
  };
  // Enables a material texture of the field, its coordinates found by its mapping (only for a
  // texture that is there: looking mappings up is not free).
  auto Material = [&](TSurfaceTexture Kind, const TSFNode* Texture, const TSFString* Mapping,
                      const std::string& UniformName) {
    TX3DNode* Node = Texture->Value();
    return Node && EnableSurfaceTexture(Kind, Node, Mapped(Mapping), UniformName, RenderOptions);
  };
  // For textures that are not enabled in this method, such as the normal map bound by
  // RenderShapeBumpMapping: it takes no unit and only makes sure their coordinates are counted.
  auto RaiseCoordinates = [this](int32_t Index) { TexCoordsNeeded = std::max(TexCoordsNeeded, Index + 1); };

  if (auto* Surface = ShaderNodeAs<TCommonSurfaceShaderNode>(A->FindCommonSurfaceShader())) {
    // This only warns, and only if the texture is present. The texture is still enabled below,
    // whatever its mask says.
    auto Mask = [](const TSFNode* Texture, const TSFString* MaskField, const char* Expected, const char* Message) {
      if (Texture->Value() && MaskField->Value() != Expected) LogWarning("CommonSurfaceShader", Message);
    };
    Mask(Surface->FdEmissiveTexture, Surface->FdEmissiveTextureChannelMask, "rgb",
         "emissiveTextureChannelMask <> \"rgb\" not implemented");
    Mask(Surface->FdAmbientTexture, Surface->FdAmbientTextureChannelMask, "rgb",
         "ambientTextureChannelMask <> \"rgb\" not implemented");
    Mask(Surface->FdSpecularTexture, Surface->FdSpecularTextureChannelMask, "rgb",
         "specularTextureChannelMask <> \"rgb\" not implemented");
    Mask(Surface->FdShininessTexture, Surface->FdShininessTextureChannelMask, "a",
         "shininessTextureChannelMask <> \"a\" not implemented");
    // The order of these calls is also the priority when units run short: with two left, emissive
    // and ambient get them if both are present, and the later ones are refused. Coordinates come
    // straight from the id fields, without a mapping lookup.
    EnableSurfaceTexture(stEmissive, Surface->FdEmissiveTexture->Value(),
                         Surface->FdEmissiveTextureCoordinatesId->Value(), Emissive, RenderOptions);
    EnableSurfaceTexture(stAmbient, Surface->FdAmbientTexture->Value(), Surface->FdAmbientTextureCoordinatesId->Value(),
                         Ambient, RenderOptions);
    EnableSurfaceTexture(stSpecular, Surface->FdSpecularTexture->Value(),
                         Surface->FdSpecularTextureCoordinatesId->Value(), Specular, RenderOptions);
    EnableSurfaceTexture(stShininess, Surface->FdShininessTexture->Value(),
                         Surface->FdShininessTextureCoordinatesId->Value(), Shininess, RenderOptions);
    if (Surface->FdNormalTexture->Value()) RaiseCoordinates(Surface->FdNormalTextureCoordinatesId->Value());
    // A common surface shader replaces the material here, so the material's textures are not
    // looked at.
    return;
  }
  TX3DNode* MaterialNode = A->FdMaterial->Value();
  auto Occluded = [&](const TSFNode* Texture, const TSFString* Mapping, float Strength) {
    // The strength is added only once the occlusion texture was really enabled, so a missing or
    // refused texture brings no strength uniform with it.
    if (Material(stOcclusion, Texture, Mapping, Occlusion))
      Shader.AddDynamicUniformSingle("tavrel_MaterialOcclusionStrength", Strength);
  };
  if (auto* M = ShaderNodeAs<TMaterialNode>(MaterialNode)) {
    Material(stEmissive, M->FdEmissiveTexture, M->FdEmissiveTextureMapping, Emissive);
    Material(stAmbient, M->FdAmbientTexture, M->FdAmbientTextureMapping, Ambient);
    Material(stSpecular, M->FdSpecularTexture, M->FdSpecularTextureMapping, Specular);
    Material(stShininess, M->FdShininessTexture, M->FdShininessTextureMapping, Shininess);
    Occluded(M->FdOcclusionTexture, M->FdOcclusionTextureMapping, M->FdOcclusionStrength->Value());
    if (M->FdNormalTexture->Value()) RaiseCoordinates(Mapped(M->FdNormalTextureMapping));
  } else if (auto* P = ShaderNodeAs<TPhysicalMaterialNode>(MaterialNode)) {
    Material(stEmissive, P->FdEmissiveTexture, P->FdEmissiveTextureMapping, Emissive);
    Material(stMetallicRoughness, P->FdMetallicRoughnessTexture, P->FdMetallicRoughnessTextureMapping,
             MetallicRoughness);
    Occluded(P->FdOcclusionTexture, P->FdOcclusionTextureMapping, P->FdOcclusionStrength->Value());
    if (P->FdNormalTexture->Value()) RaiseCoordinates(Mapped(P->FdNormalTextureMapping));
  } else if (auto* U = ShaderNodeAs<TUnlitMaterialNode>(MaterialNode)) {
    // The emissive texture of an unlit material is not enabled here; only its coordinates are
    // counted.
    if (U->FdEmissiveTexture->Value()) RaiseCoordinates(Mapped(U->FdEmissiveTextureMapping));
  }
}

// ---------------------------------------------------------------------------------------------
// Screen effects

TScreenEffectResource::TScreenEffectResource(TX3DNode* ANode)
    : TRendererResource(ANode), ScreenEffectNode(ShaderNodeAs<TScreenEffectNode>(ANode)) {
  // The cast in the initializer list gives null for a wrong or null node. Throwing here lets the
  // other methods use ScreenEffectNode without a check.
  if (!ScreenEffectNode) throw EInternalError("TScreenEffectResource.Create: ANode must be TScreenEffectNode");
}

TScreenEffectResource::~TScreenEffectResource() = default;

void TScreenEffectResource::PrepareCore(TTavrelRenderOptions* RenderOptions) {
  if (ShaderLoaded) return;
  // Set before the work and the early returns, so a disabled or failing effect is not tried again
  // on each call. UnprepareCore clears it.
  ShaderLoaded = true;
  const TGLFeatures* F = GLFeatures();
  if (!ScreenEffectNode->FdEnabled->Value() || !F || F->EnableFixedFunction) return;
  const TMFNode* Shaders = ScreenEffectNode->FdShaders;
  // Textures are prepared for every shader in the list, since the one to be used is chosen only
  // later, by EnableCustomShaderCode.
  for (int32_t I = 0; I < Shaders->Count(); ++I) {
    TX3DNode* S = Shaders->Items(I);
    const TX3DFileItemList* Declarations = S ? S->InterfaceDeclarations() : nullptr;
    if (!Declarations) continue;
    for (int32_t K = 0; K < Declarations->Count(); ++K) {
      auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Declarations->Items(K));
      TX3DField* Field = D ? D->Field() : nullptr;
      if (!Field) continue;
      if (Field->InheritsFrom(TSFNode::StaticClassInfo())) {
        TTextureResources::Prepare(RenderOptions, static_cast<TSFNode*>(Field)->Value());
      } else if (Field->InheritsFrom(TMFNode::StaticClassInfo())) {
        auto* M = static_cast<TMFNode*>(Field);
        for (int32_t J = 0; J < M->Count(); ++J) TTextureResources::Prepare(RenderOptions, M->Items(J));
      }
    }
  }
  TShader Shader;
  TRenderingCamera Camera;
  Shader.RenderingCamera = &Camera;
  TX3DNode* Selected = nullptr;
  // If no shader is chosen ShaderProgram stays null, which the functions at the end take to mean
  // that the effect is not ready.
  if (!Shader.EnableCustomShaderCode(Shaders, Selected)) return;
  ShaderProgram = std::make_unique<TX3DGLSLProgram>();
  try {
    // The screen effect code has to be added before LinkProgram, which links what the shader has
    // gathered so far.
    Shader.AddScreenEffectCode(ScreenEffectNode->GetNeedsDepth());
    Shader.LinkProgram(*ShaderProgram, ScreenEffectNode->DescriptiveName());
    ShaderProgram->UniformMissing = umIgnore;
  } catch (const EGLSLError& Error) {
    // Drops the program that failed to link, so the effect counts as not ready and is skipped
    // instead of stopping the rendering.
    ShaderProgram.reset();
    LogWarning("Renderer", Format("Cannot use GLSL shader for ScreenEffect: %s", Error.what()));
  }
}

void TScreenEffectResource::UnprepareCore() {
  ShaderProgram.reset();
  ShaderLoaded = false;
}

namespace {

// What a screen effect's program is made of: the effect's own fields (enabled, needsDepth, the
// list of shaders) and the nodes each shader holds (its parts, their type and code). Not the
// shaders' own fields: those are the uniforms, sent to the linked program as they change.
void AddScreenEffectWords(std::vector<uint64_t>& Words, const TScreenEffectNode* Effect) {
  Words.push_back(Effect->ChangeCounter());
  const TMFNode* Shaders = Effect->FdShaders;
  for (int32_t I = 0; I < Shaders->Count(); ++I) {
    const TX3DNode* S = Shaders->Items(I);
    if (!S) continue;
    for (int32_t K = 0; K < S->SFNodeFieldsCount(); ++K) AddChangeCounterWords(Words, S->SFNodeFields(K)->Value(), 1);
    for (int32_t K = 0; K < S->MFNodeFieldsCount(); ++K) {
      const TMFNode* F = S->MFNodeFields(K);
      // The length is recorded beside the nodes, so two lists of 2 and 1 nodes differ from lists
      // of 1 and 2.
      Words.push_back(static_cast<uint64_t>(F->Count()));
      for (int32_t J = 0; J < F->Count(); ++J) AddChangeCounterWords(Words, F->Items(J), 1);
    }
  }
}

}  // namespace

void TScreenEffectResources::Prepare(TTavrelRenderOptions* RenderOptions, TX3DNode* Node) {
  auto* Effect = ShaderNodeAs<TScreenEffectNode>(Node);
  if (!Effect) return;
  if (auto* Old = Get(Node)) {
    // A program made from fields written since (told or not) is made again.
    std::vector<uint64_t>& Words = Old->EffectWords;
    // The current words are appended behind the stored ones and the two halves compared, which
    // needs no second vector. With 5 stored, 5 new ones give 10 and are compared; 6 give 11, which
    // already means a change. The size test must come first, or std::equal could read past the
    // end. The resize then restores the stored half.
    const size_t Count = Words.size();
    AddScreenEffectWords(Words, Effect);
    const bool Same = Words.size() == 2 * Count && std::equal(Words.begin(), Words.begin() + Count, Words.begin() + Count);
    Words.resize(Count);
    if (Same) return;
    // Old and Words belong to the resource given up here and must not be used afterwards.
    Effect->FreeRendererResource();
  }
  auto* R = new TScreenEffectResource(Node);
  Effect->SetRendererResource(R);
  // The words are noted even if Prepare then makes no program, so a failed or disabled effect is
  // tried again only when they change.
  AddScreenEffectWords(R->EffectWords, Effect);
  R->Prepare(RenderOptions);
}

TScreenEffectResource* TScreenEffectResources::Get(TX3DNode* Node) {
  auto* Effect = ShaderNodeAs<TScreenEffectNode>(Node);
  return Effect ? dynamic_cast<TScreenEffectResource*>(Effect->RendererResource()) : nullptr;
}

// This is the call that prepares the effects; ReadyProgram and ReadyNeedDepth only look at what is
// there, so call it first with the same nodes. The result is the bound for the Index of
// ReadyProgram.
int32_t TScreenEffectResources::ReadyCount(const std::vector<TX3DNode*>& Nodes, TTavrelRenderOptions* RenderOptions) {
  int32_t Count = 0;
  for (TX3DNode* Node : Nodes) {
    Prepare(RenderOptions, Node);
    const TScreenEffectResource* R = Get(Node);
    if (R && R->ShaderProgram) ++Count;
  }
  return Count;
}

TX3DGLSLProgram* TScreenEffectResources::ReadyProgram(const std::vector<TX3DNode*>& Nodes, int32_t Index) {
  for (TX3DNode* Node : Nodes) {
    const TScreenEffectResource* R = Get(Node);
    // Index counts ready effects only, since the decrement is reached just for those. With A not
    // ready and B and C ready, index 1 skips A, drops to 0 at B and matches C. A negative or too
    // large index ends in the exception.
    if (R && R->ShaderProgram && Index-- == 0) {
      // Changes to the shaders' own fields do not cause a new program in Prepare, so their values
      // are sent here, before the program is handed out.
      R->ShaderProgram->SendWrittenUniforms();
      return R->ShaderProgram.get();
    }
  }
  throw EInternalError("TTavrelScene.ScreenEffects: Invalid index");
}

bool TScreenEffectResources::ReadyNeedDepth(const std::vector<TX3DNode*>& Nodes) {
  for (TX3DNode* Node : Nodes) {
    const TScreenEffectResource* R = Get(Node);
    // An effect without a working program does not ask for depth, even if its node does.
    if (R && R->ShaderProgram && R->ScreenEffectNode->GetNeedsDepth()) return true;
  }
  return false;
}

}  // namespace tavrel
