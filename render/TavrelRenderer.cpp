// The shape renderer: RenderBegin, RenderShape step by step (render state, the shader's
// features, fixed-function state, textures), the arrays and buffers of the shape and the draw
// through a coordinate renderer, RenderEnd; and what the renderer keeps on a shape.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"
#include "render/TavrelRenderer.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

bool FixedFunctionPipeline() {
  const TGLFeatures* F = GLFeatures();
  return F && F->EnableFixedFunction;
}

int32_t MaxUnits() {
  const TGLFeatures* F = GLFeatures();
  return F ? F->MaxTextureUnits() : 0;
}

template <class T>
T* NodeAs(TX3DNode* Node) {
  return Node && Node->InheritsFrom(T::StaticClassInfo()) ? static_cast<T*>(Node) : nullptr;
}

template <class T>
T* FieldNodeAs(const TSFNode* Field) {
  return Field ? NodeAs<T>(Field->Value()) : nullptr;
}

bool HasNode(const TSFNode* Field) { return Field && Field->Value(); }

TBox3D ShapeBoxOf(void* Data) { return static_cast<TShape*>(Data)->BoundingBox(); }

// Whether the material's own textures need per-pixel shading.
bool MaterialNeedsPhong(TAppearanceNode* Appearance) {
  if (!Appearance) return false;
  if (auto* Surface = NodeAs<TCommonSurfaceShaderNode>(Appearance->FindCommonSurfaceShader()))
    return HasNode(Surface->FdAmbientTexture) || HasNode(Surface->FdEmissiveTexture) ||
           HasNode(Surface->FdNormalTexture) || HasNode(Surface->FdShininessTexture) ||
           HasNode(Surface->FdSpecularTexture);
  if (HasNode(Appearance->FdNormalMap)) return true;
  TX3DNode* Material = Appearance->FdMaterial->Value();
  if (auto* OneSided = NodeAs<TAbstractOneSidedMaterialNode>(Material))
    if (HasNode(OneSided->FdEmissiveTexture) || HasNode(OneSided->FdNormalTexture)) return true;
  if (auto* M = NodeAs<TMaterialNode>(Material))
    return HasNode(M->FdAmbientTexture) || HasNode(M->FdShininessTexture) || HasNode(M->FdSpecularTexture) ||
           HasNode(M->FdOcclusionTexture);
  if (auto* P = NodeAs<TPhysicalMaterialNode>(Material))
    return HasNode(P->FdMetallicRoughnessTexture) || HasNode(P->FdOcclusionTexture);
  return false;
}

bool TextureHasShadowMap(TX3DNode* Texture) {
  if (NodeAs<TGeneratedShadowMapNode>(Texture)) return true;
  if (auto* Multi = NodeAs<TMultiTextureNode>(Texture))
    for (int32_t I = 0; I < Multi->FdTexture->Count(); ++I)
      if (NodeAs<TGeneratedShadowMapNode>(Multi->FdTexture->Items(I))) return true;
  return false;
}

bool LightsHaveEnvironment(const TLightInstancesList* Lights) {
  if (!Lights) return false;
  for (int64_t I = 0; I < Lights->Count(); ++I)
    if (NodeAs<TEnvironmentLightNode>((*Lights)[I].Node)) return true;
  return false;
}

bool ShapeHasShadowMaps(TX3DRendererShape* Shape) {
  const TX3DNodeList* Maps = Shape->OriginalShadowMaps();
  return Maps && Maps->Count() > 0;
}

bool EffectsHaveGeometryPart(const TX3DNodeList* Effects) {
  if (!Effects) return false;
  for (int32_t I = 0; I < Effects->Count(); ++I) {
    auto* E = NodeAs<TEffectNode>(Effects->Items(I));
    if (!E || !E->FdEnabled->Value()) continue;
    for (int32_t K = 0; K < E->FdParts->Count(); ++K)
      if (auto* Part = NodeAs<TEffectPartNode>(E->FdParts->Items(K)); Part && Part->GetType() == stGeometry)
        return true;
  }
  return false;
}

// The texture of the glyph atlas of a text shape, nullptr for other shapes. Only the original
// geometry (the Text node) knows it: what the shape draws is its proxy, a plain quad set.
TX3DNode* FontTextureOf(TX3DRendererShape* Shape) {
  TAbstractGeometryNode* Original = Shape->OriginalGeometry();
  return Original ? Original->FontTextureNode() : nullptr;
}

int32_t TextureNodeUnits(TX3DNode* Node) {
  if (auto* Multi = NodeAs<TMultiTextureNode>(Node)) return static_cast<int32_t>(Multi->FdTexture->Count());
  return NodeAs<TAbstractTextureNode>(Node) ? 1 : 0;
}

// Textures whose content the scene renders (its generated textures): their resources are made
// and kept up to date by the scene.
bool GeneratedTextureResource(const TTextureResource* R) {
  return R->InheritsFrom(TRenderedTextureResource::StaticClassInfo()) ||
         R->InheritsFrom(TGeneratedCubeMapTextureResource::StaticClassInfo()) ||
         R->InheritsFrom(TGeneratedShadowMapResource::StaticClassInfo());
}

// A texture without a resource (given to its slot since the shape's resources were prepared,
// told or not), or whose resource was made from fields written since (its own, its texture
// properties', a cube map's sides): see TRenderer::RefreshWrittenTextures.
// Making a resource binds its texture to the active unit: BeforeMaking activates one that no
// texture of the shape is bound to yet.
template <class TBeforeMaking>
void RefreshWrittenTexture(TX3DNode* Node, TTavrelRenderOptions* RenderOptions, TBeforeMaking&& BeforeMaking) {
  TTextureResource* R = TTextureResources::Get(Node);
  if (!R) {
    if (Node && !NodeAs<TRenderedTextureNode>(Node) && !NodeAs<TGeneratedCubeMapTextureNode>(Node) &&
        !NodeAs<TGeneratedShadowMapNode>(Node)) {
      BeforeMaking();
      ReloadWrittenTextureData(Node);
      TTextureResources::Prepare(RenderOptions, Node);
    }
    return;
  }
  // (The words first: they are what most shapes of most frames answer by.)
  if (SameChangeCounterWords(R->PreparedWords, Node, TRendererResource::PreparedDepth) ||
      R->InheritsFrom(TMultiTextureResource::StaticClassInfo()) || GeneratedTextureResource(R))
    return;
  BeforeMaking();
  TTextureResources::Unprepare(Node);
  // (The shape's alpha may have loaded the written data again already.)
  ReloadWrittenTextureData(Node);
  TTextureResources::Prepare(RenderOptions, Node);
}

TSkinNode* GpuSkin(TX3DGraphTraverseState* State) {
  if (!State->Skin || !State->ShapeIsSkinned()) return nullptr;
  return State->Skin->InternalSkinningMode() != TSkinNode::smCpu ? State->Skin : nullptr;
}

}  // namespace

void TRenderer::RefreshWrittenTextures(TX3DNode* Node, TTavrelRenderOptions* RenderOptions, int32_t FreeUnit) {
  const auto BeforeMaking = [FreeUnit] { ActiveTexture(FreeUnit); };
  // A MultiTexture's resource draws with those of its textures.
  if (auto* Multi = NodeAs<TMultiTextureNode>(Node)) {
    if (!TTextureResources::Get(Node)) {
      BeforeMaking();
      TTextureResources::Prepare(RenderOptions, Node);
    }
    for (int32_t I = 0; I < Multi->FdTexture->Count(); ++I)
      if (TX3DNode* Child = Multi->FdTexture->Items(I); Child && !NodeAs<TMultiTextureNode>(Child))
        RefreshWrittenTexture(Child, RenderOptions, BeforeMaking);
  } else if (Node) {
    RefreshWrittenTexture(Node, RenderOptions, BeforeMaking);
  }
}

// ---------------------------------------------------------------------------------------------
// The renderer's shape

TX3DRendererShape::~TX3DRendererShape() {
  if (Cache || std::any_of(std::begin(ProgramCache), std::end(ProgramCache), [](auto* P) { return P != nullptr; }))
    ReleaseRendererCaches();
}

void TX3DRendererShape::LoadArraysToVbo() { Cache->LoadArraysToVbo(DynamicGeometry()); }

void TX3DRendererShape::ProxyFreeing() {
  // The set-ups name the proxy, its nodes and its state (new ones may come at the same addresses).
  for (std::unique_ptr<TShapeRenderStamp>& S : RenderStamps) S.reset();
  TAbstractGeometryNode* Proxy = ProxyGeometry();
  if (!Proxy) return;
  // Vertex data of a proxy is this shape's alone (no other shape draws that node): the entry is
  // kept, with its buffers, and only forgets the node.
  if (Cache && Cache->Geometry == Proxy) {
    Cache->Geometry = nullptr;
    Cache->GeometrySerialNumber = 0;
    Cache->GeometryType.clear();
    Cache->VboToReload += AllVboTypes;
  }
  if (FGeneratorGeometry == Proxy) {
    FGeneratorGeometry = nullptr;
    FGeneratorClass = nullptr;
  }
}

void TX3DRendererShape::NodesDetaching() {
  for (std::unique_ptr<TShapeRenderStamp>& S : RenderStamps) S.reset();
  FGeneratorGeometry = nullptr;
  FGeneratorClass = nullptr;
  Fog = nullptr;
}

void TX3DRendererShape::ReleaseRendererCaches() {
  TRendererCache* C = RendererCache();
  for (TShaderProgramCache*& P : ProgramCache)
    if (P) C->Program_DecReference(P);
  if (Cache) RendererCache()->Shape_DecReference(this, Cache);
  for (std::unique_ptr<TShapeRenderStamp>& S : RenderStamps) S.reset();
}

// ---------------------------------------------------------------------------------------------
// Kept set-ups

namespace {

uint64_t PointerWord(const void* P) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(P)); }

void AddFloatWords(std::vector<uint64_t>& Words, const float* Values, size_t Count) {
  for (size_t I = 0; I < Count; I += 2) {
    uint32_t Low = 0, High = 0;
    std::memcpy(&Low, &Values[I], sizeof(float));
    if (I + 1 < Count) std::memcpy(&High, &Values[I + 1], sizeof(float));
    Words.push_back(uint64_t{Low} | (uint64_t{High} << 32));
  }
}

void AddMatrixWords(std::vector<uint64_t>& Words, const TMatrix4& M) { AddFloatWords(Words, &M.Data[0][0], 16); }

// The words of the lights: each light's counter and placement. False when a light's reach
// depends on the shape's box (positional lights, unless their radius is ignored).
bool AddLightWords(std::vector<uint64_t>& W, const TLightInstancesList* Lights, bool SceneTransformDynamic) {
  const int64_t Count = Lights ? Lights->Count() : 0;
  W.push_back(static_cast<uint64_t>(Count));
  for (int64_t I = 0; I < Count; ++I) {
    const TLightInstance& L = (*Lights)[I];
    if (L.Positional && !SceneTransformDynamic) return false;
    W.push_back(L.Node ? L.Node->ChangeCounter() : 0);
    // What a light event of the shapes renderer reads besides the fields.
    W.push_back(L.Node ? PointerWord(L.Node->Scene()) : 0);
    auto* Light = NodeAs<TAbstractLightNode>(L.Node);
    W.push_back(Light && Light->InternalHeadlight());
    const float Values[] = {L.Location.X,  L.Location.Y,  L.Location.Z,     L.Direction.X,
                            L.Direction.Y, L.Direction.Z, L.TransformScale, L.Radius};
    AddFloatWords(W, Values, 8);
    AddMatrixWords(W, L.Transform);
    W.push_back(uint64_t{L.Positional} | (uint64_t{L.WorldCoordinates} << 1));
  }
  return true;
}

bool SameLights(const TLightInstancesList* A, const TLightInstancesList* B) {
  if (A == B) return true;
  const int64_t CountA = A ? A->Count() : 0, CountB = B ? B->Count() : 0;
  if (CountA != CountB) return false;
  return CountA == 0 || A->Equals(*B);
}

}  // namespace

uint64_t TRenderer::SharedWordsSerial(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions,
                                      const TMatrix4& SceneTransform, bool SceneTransformDynamic,
                                      TDepthRange DepthRange) {
  TX3DGraphTraverseState* State = Shape->State();
  TAppearanceNode* Appearance = State->Appearance;
  const TLightInstancesList* Lights = RenderOptions->ReceiveSceneLights() ? State->Lights() : nullptr;
  const void* ParentScene = Shape->ParentScene();
  TSharedMemo& M = FSharedMemo;
  if (M.Valid && M.Appearance == Appearance && M.RenderOptions == RenderOptions && M.Fog == Shape->Fog &&
      M.ParentScene == ParentScene &&
      M.SceneTransformDynamic == SceneTransformDynamic && M.DepthRange == DepthRange &&
      std::memcmp(&M.SceneTransform, &SceneTransform, sizeof(TMatrix4)) == 0 && SameLights(M.Lights, Lights))
    return M.Serial;

  uint64_t Serial = 0;
  std::vector<uint64_t>& W = FSharedScratch;
  W.clear();
  bool Stampable = !Appearance || (Appearance->FdShaders->Count() == 0 && Appearance->FdEffects->Count() == 0);
  if (Stampable) {
    AddChangeCounterWords(W, Appearance, 4);
    W.push_back(PointerWord(RenderOptions));
    W.push_back(RenderOptions->ChangeCounter());
    TFogFunctionality* Fog = Shape->Fog;
    W.push_back(PointerWord(Fog));
    if (Fog) {
      AddChangeCounterWords(W, Fog->Parent(), 1);
      const float FogValues[] = {Fog->VisibilityRange(), Fog->TransformScale()};
      AddFloatWords(W, FogValues, 2);
    }
    Stampable = AddLightWords(W, RenderOptions->ReceiveGlobalLights() ? BaseLights : nullptr, SceneTransformDynamic) &&
                AddLightWords(W, Lights, SceneTransformDynamic);
  }
  if (Stampable) {
    AddMatrixWords(W, RenderingCamera ? RenderingCamera->CurrentMatrix() : TMatrix4::Identity());
    AddMatrixWords(W, SceneTransform);
    W.push_back(uint64_t{SceneTransformDynamic} | (uint64_t{DepthRange} << 8) |
                (uint64_t{static_cast<uint8_t>(RenderingCamera ? RenderingCamera->Target : rtScreen)} << 16) |
                (uint64_t{static_cast<uint8_t>(GammaCorrection)} << 24) |
                (uint64_t{static_cast<uint8_t>(ToneMapping())} << 32) | (uint64_t{FRenderingPass} << 40));
    W.push_back(PointerWord(GLFeatures()));
    W.push_back(PointerWord(RenderContext()));
    W.push_back(PointerWord(ParentScene));
    // The same words met before keep their serial, so that a shape's stamp holds from frame to
    // frame; new words get a new one (and take the place of the oldest kept).
    for (const TSharedWords& K : FSharedWords)
      if (K.Words == W) {
        Serial = K.Serial;
        break;
      }
    if (Serial == 0) {
      constexpr size_t Kept = 16;
      if (FSharedWords.size() < Kept) FSharedWords.emplace_back();
      TSharedWords& K = FSharedWords[FSharedWordsNext];
      FSharedWordsNext = (FSharedWordsNext + 1) % Kept;
      K.Words = W;
      K.Serial = Serial = ++FSharedWordsLastSerial;
    }
  }
  M.Valid = true;
  M.Appearance = Appearance;
  M.RenderOptions = RenderOptions;
  M.Fog = Shape->Fog;
  M.Lights = Lights;
  M.ParentScene = ParentScene;
  M.SceneTransform = SceneTransform;
  M.SceneTransformDynamic = SceneTransformDynamic;
  M.DepthRange = DepthRange;
  M.Serial = Serial;
  return Serial;
}

bool TRenderer::ShapeKeepable(TX3DRendererShape* Shape, TX3DGraphTraverseState* State, bool FontTextureKnownNone) {
  // Only the shader pipeline's plain draws: what the other set-ups read is not all counted. (Nor
  // is the state of VRML 1.0 geometry outside a Shape: its texture and material nodes stand
  // where an appearance would.)
  if (PrepareRenderShape != 0 || FixedFunction() || (FLightsRenderer.LightRenderEvent && !LightRenderEventByScene) ||
      !State->ShapeNode)
    return false;
  if (RenderingCamera && (RenderingCamera->Target == rtShadowMap || RenderingCamera->Target == rtVarianceShadowMap))
    return false;
  return !(State->ClipPlanes() && State->ClipPlanes()->Count() > 0) &&
         !(State->Effects() && State->Effects()->Count() > 0) && !State->Skin && !ShapeHasShadowMaps(Shape) &&
         !Shape->MirrorPlaneUniforms && (FontTextureKnownNone || !FontTextureOf(Shape));
}

bool TRenderer::SetupKeptFor(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions,
                             const TMatrix4& SceneTransform, bool SceneTransformDynamic, TDepthRange DepthRange) {
  TShapeRenderStamp* S = Shape->RenderStamps[FRenderingPass].get();
  if (!S || !S->Keepable || !FLiveValid) return false;
  TX3DGraphTraverseState* State = Shape->State();
  if (State != S->State || State->ShapeNode != S->ShapeNode || Shape->Geometry() != S->Geometry ||
      Shape->OriginalGeometry() != S->OriginalGeometry)
    return false;
  // The nodes are read only when a watched node was written since they were last seen.
  const uint64_t Writes = TX3DNodeInterface::WatchedWrites();
  const bool NodesSeen = S->NodesSeenWrites == Writes;
  if (!NodesSeen)
    for (int32_t I = 0; I < S->NodesCount; ++I)
      if (S->Nodes[I]->ChangeCounter() != S->Counters[I]) return false;
  if (!ShapeKeepable(Shape, State, NodesSeen && !S->TextGeometry)) return false;
  const TShape::TGeometryAlphaSources Sources =
      NodesSeen && !S->TextGeometry ? S->AlphaSources : Shape->AlphaSources();
  if (static_cast<int32_t>(Shape->AlphaChannel(Sources)) != S->AlphaChannel) return false;
  TShaderProgramCache* Slot = Shape->ProgramCache[FRenderingPass];
  if (!Slot || Slot != S->ProgramSlot || Slot->ShaderProgram.get() != FLiveProgram) return false;
  const TShapeCache* Cache = Shape->Cache;
  if (!Cache || !Cache->Arrays || !Cache->VboToReload.Empty() || !Cache->Geometry) return false;
  const uint64_t Serial = SharedWordsSerial(Shape, RenderOptions, SceneTransform, SceneTransformDynamic, DepthRange);
  if (Serial == 0 || Serial != S->SharedSerial || Serial != FLiveSharedSerial) return false;
  S->NodesSeenWrites = Writes;
  S->AlphaSources = Sources;
  return true;
}

namespace {

// Adds Node and the nodes its node-valued fields hold, Depth levels in all (each after the node
// holding it: it is that node's while the holder keeps its counter), each watched from now on;
// false when they do not fit.
bool AddStampNodes(TShapeRenderStamp& S, const TX3DNode* Node, int32_t Depth) {
  return EachChangeCounterWord(Node, Depth, [&S](const TX3DNode* N, uint64_t Counter) {
    if (!N) return true;
    if (S.NodesCount == TShapeRenderStamp::NodesMax) return false;
    const_cast<TX3DNode*>(N)->Watch();
    S.Nodes[S.NodesCount] = N;
    S.Counters[S.NodesCount] = Counter;
    ++S.NodesCount;
    return true;
  });
}

}  // namespace

void TRenderer::KeepSetup(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions,
                          const TMatrix4& SceneTransform, bool SceneTransformDynamic, TDepthRange DepthRange,
                          bool Drawn) {
  FLiveValid = false;
  std::unique_ptr<TShapeRenderStamp>& S = Shape->RenderStamps[FRenderingPass];
  if (S) S->Keepable = false;
  TX3DGraphTraverseState* State = Shape->State();
  if (!Drawn || !ShapeKeepable(Shape, State)) return;
  TShaderProgramCache* Slot = Shape->ProgramCache[FRenderingPass];
  const TShapeCache* Cache = Shape->Cache;
  if (!Slot || !Slot->ShaderProgram || !Cache || !Cache->Arrays || Shader.SkinEnabled) return;
  // Generated texture coordinates and fog coordinates given directly change the shader at every
  // draw.
  const TGeometryArrays& A = *Cache->Arrays;
  if (A.HasFogCoord() && A.FogDirectValues) return;
  for (int32_t I = 0; I < A.TexCoordsCount(); ++I)
    if (const TGeometryTexCoord* T = A.TexCoords(I); T && T->Generation != tgExplicit) return;
  // What the set-up was made from, as it is after the draw (which may have asked for lists to
  // write without writing them).
  const uint64_t Serial = SharedWordsSerial(Shape, RenderOptions, SceneTransform, SceneTransformDynamic, DepthRange);
  if (Serial == 0) return;
  if (!S) S = std::make_unique<TShapeRenderStamp>();
  S->NodesCount = 0;
  S->State = State;
  S->ShapeNode = State->ShapeNode;
  S->Geometry = Shape->Geometry();
  S->OriginalGeometry = Shape->OriginalGeometry();
  // (Watched before their counters are taken: a write after it moves WatchedWrites.)
  S->NodesSeenWrites = TX3DNodeInterface::WatchedWrites();
  if (S->ShapeNode && !AddStampNodes(*S, S->ShapeNode, 1)) return;
  // The geometry as deep as its arrays are made from it (AddArraysWords).
  if (!AddStampNodes(*S, S->Geometry, 3) ||
      (S->OriginalGeometry != S->Geometry && !AddStampNodes(*S, S->OriginalGeometry, 2)))
    return;
  S->TextGeometry = NodeAs<TTextNode>(const_cast<TX3DNode*>(S->OriginalGeometry)) ||
                    NodeAs<TAsciiTextNode_1>(const_cast<TX3DNode*>(S->OriginalGeometry));
  S->AlphaSources = Shape->AlphaSources();
  S->AlphaChannel = static_cast<int32_t>(Shape->AlphaChannel(S->AlphaSources));
  S->SharedSerial = Serial;
  S->ProgramSlot = Slot;
  S->Keepable = true;
  FLiveSharedSerial = Serial;
  FLiveProgram = Slot->ShaderProgram.get();
  FLiveValid = true;
}

// ---------------------------------------------------------------------------------------------
// Life and passes

TRenderer::TRenderer(TComponent* Owner) : TComponent(Owner) {}

TRenderer::~TRenderer() = default;

bool TRenderer::FixedFunction() const { return FixedFunctionPipeline(); }

void TRenderer::ActiveTexture(int32_t TextureUnit) {
  const TGLFeatures* F = GLFeatures();
  if (F && F->UseMultiTexturing) glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(TextureUnit));
}

void TRenderer::DisableTexture(int32_t TextureUnit) {
  if (!FixedFunctionPipeline()) return;
  ActiveTexture(TextureUnit);
  GLEnableTexture(etNone);
}

void TRenderer::RenderBegin(const TLightInstancesList* ABaseLights, TRenderingCamera* ARenderingCamera,
                            const TLightRenderEvent& LightRenderEvent, uint8_t AParamsInternalPass,
                            uint8_t AInternalPass, uint8_t AUserPass, TRenderStatistics* AStatistics) {
  FrameProfiler().StartMetric(fmRenderRenderer);
  if (FixedFunction()) {
    ActiveTexture(0);
    glClientActiveTexture(GL_TEXTURE0);
    for (GLenum Gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(Gen);
    glDisable(GL_COLOR_MATERIAL);
    for (int32_t I = 0; I < MaxUnits(); ++I) DisableTexture(I);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  }
  BaseLights = ABaseLights;
  RenderingCamera = ARenderingCamera;
  Statistics = AStatistics;
  FLightsRenderer.Reset(LightRenderEvent, ARenderingCamera);
  FLightsRendererActive = true;
  FParamsInternalPass = AParamsInternalPass;
  FInternalPass = AInternalPass;
  FUserPass = AUserPass;
  FRenderingPass = static_cast<uint8_t>(FParamsInternalPass + 2 * FInternalPass + 4 * FUserPass);
  ForgetLiveSetup();
}

void TRenderer::UpdateInternalPass(uint8_t Value) {
  if (FInternalPass == Value) return;
  ForgetLiveSetup();
  FInternalPass = Value;
  FRenderingPass = static_cast<uint8_t>(FParamsInternalPass + 2 * FInternalPass + 4 * FUserPass);
}

void TRenderer::RenderEnd() {
  ForgetLiveSetup();
  LightRenderEventByScene = false;
  FLightsRendererActive = false;
  FFogNode = nullptr;
  FFogEnabled = false;
  FFogKnown = false;
  TRenderContext* C = RenderContext();
  if (C) C->SetCurrentProgram(nullptr);
  // No later code may change the vertex array of a shape by binding its own buffers.
  if (C) C->SetCurrentVao(nullptr);
  RenderingCamera = nullptr;
  Statistics = nullptr;
  if (C) {
    C->SetCullFace(false);
    C->SetFrontFaceCcw(true);
    C->SetCurrentProgram(nullptr);
    C->FixedFunctionAlphaTestDisable();
    C->SetFixedFunctionLighting(false);
    C->SetDepthRange(drFar);
    C->SetPointSize(1);
    C->SetLineWidth(1);
    C->SetDepthTest(false);
    C->SetColorChannels(AllColorChannels);
  }
  if (FixedFunction()) {
    for (int32_t I = 0; I < GLFeatures()->MaxLights; ++I) glDisable(GL_LIGHT0 + static_cast<GLenum>(I));
    glDisable(GL_FOG);
    ActiveTexture(0);
    glClientActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  FrameProfiler().StopMetric(fmRenderRenderer);
}

// ---------------------------------------------------------------------------------------------
// Fog

void TRenderer::ShapeFog(TFogFunctionality* Fog, const TTavrelRenderOptions* RenderOptions, bool& Enabled,
                         bool& Volumetric, TVector3& VolumetricDirection, float& VolumetricVisibilityStart) {
  Enabled = RenderOptions->InternalRenderingMode() == rmFull && Fog && Fog->VisibilityRange() != 0;
  Volumetric = Enabled && Fog->Volumetric() && !FixedFunctionPipeline();
  if (Volumetric) {
    VolumetricVisibilityStart = Fog->VolumetricVisibilityStart() * Fog->TransformScale();
    VolumetricDirection = Fog->VolumetricDirection();
  } else {
    VolumetricVisibilityStart = 0;
    VolumetricDirection = TVector3();
  }
}

void TRenderer::RenderShapeFog(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions) {
  if (!FFogKnown || Shape->Fog != FFogNode) {
    FFogKnown = true;
    FFogNode = Shape->Fog;
    ShapeFog(FFogNode, RenderOptions, FFogEnabled, FFogVolumetric, FFogVolumetricDirection,
             FFogVolumetricVisibilityStart);
    if (FFogEnabled) {
      FFogType = FFogNode->FogType();
      FFogColor = FFogNode->Color();
      FFogVisibilityRange = FFogNode->VisibilityRange() * FFogNode->TransformScale();
    }
    if (FixedFunction()) {
      if (FFogEnabled) {
        GLFog(GL_FOG_COLOR, TVector4{FFogColor.X, FFogColor.Y, FFogColor.Z, 1});
        switch (FFogType) {
          case ftLinear:
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, 0);
            glFogf(GL_FOG_END, FFogVisibilityRange);
            break;
          case ftExponential:
            glFogi(GL_FOG_MODE, GL_EXP);
            glFogf(GL_FOG_DENSITY, 3.0f / FFogVisibilityRange);
            break;
          default: throw EInternalError("TRenderer.RenderShapeFog:FogType? 2");
        }
        glHint(GL_FOG_HINT, GL_NICEST);
        glEnable(GL_FOG);
      } else {
        glDisable(GL_FOG);
      }
    }
  }
  if (FFogEnabled)
    Shader.EnableFog(FFogType, FFogVolumetric ? fcPassedCoordinate : fcDepth, FFogColor, FFogVisibilityRange);
}

// ---------------------------------------------------------------------------------------------
// State steps

void TRenderer::RenderShapeLineProperties(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions) {
  TRenderContext* C = RenderContext();
  TAppearanceNode* A = Shape->State()->Appearance;
  auto* Line = A ? FieldNodeAs<TLinePropertiesNode>(A->FdLineProperties) : nullptr;
  if (Line && Line->FdApplied->Value()) {
    C->SetLineWidth(std::max(1.0f, RenderOptions->LineWidth() * Line->FdLinewidthScaleFactor->Value()));
    C->SetLineType(Line->LineType());
  } else {
    C->SetLineWidth(RenderOptions->LineWidth());
    C->SetLineType(ltSolid);
  }
}

void TRenderer::RenderShapePointProperties(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions) {
  TAppearanceNode* A = Shape->State()->Appearance;
  auto* Point = A ? FieldNodeAs<TPointPropertiesNode>(A->FdPointProperties) : nullptr;
  float Size = RenderOptions->PointSize();
  if (Point) {
    // The minimum wins when it exceeds the maximum.
    const float Scale = std::max(std::min(Point->FdPointSizeScaleFactor->Value(), Point->FdPointSizeMaxValue->Value()),
                                 Point->FdPointSizeMinValue->Value());
    Size *= Scale;
  }
  RenderContext()->SetPointSize(Size);
}

bool TRenderer::ShapeLighting(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions) {
  TX3DGraphTraverseState* State = Shape->State();
  TMaterialInfo* Info = FMaterialInfo;
  if (!Info || Info->InheritsFrom(TUnlitMaterialInfo::StaticClassInfo())) return false;
  TAbstractGeometryNode* Geometry = Shape->Geometry();
  if (Info->InheritsFrom(TPhongMaterialInfo::StaticClassInfo()) &&
      static_cast<TPhongMaterialInfo*>(Info)->EmissiveOnly() && !HasNode(Geometry->ColorField()))
    return false;
  return Geometry->LitInState(*State) && RenderOptions->Lighting() &&
         RenderOptions->InternalRenderingMode() == rmFull;
}

void TRenderer::RenderShapeMaterial(TX3DRendererShape*, TTavrelRenderOptions* RenderOptions, bool Lighting) {
  TMaterialInfo* Info = FMaterialInfo;
  Shader.MaterialInfo = Info;
  if (!FixedFunction() || RenderOptions->InternalRenderingMode() != rmFull) return;
  if (Lighting) {
    if (Info->InheritsFrom(TPhongMaterialInfo::StaticClassInfo())) {
      auto* P = static_cast<TPhongMaterialInfo*>(Info);
      const float A = P->Opacity();
      auto WithAlpha = [A](const TVector3& V) { return TVector4{V.X, V.Y, V.Z, A}; };
      GLMaterial(GL_FRONT_AND_BACK, GL_AMBIENT, WithAlpha(P->AmbientColor()));
      GLMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE, WithAlpha(P->DiffuseLikeColor()));
      GLMaterial(GL_FRONT_AND_BACK, GL_SPECULAR, WithAlpha(P->SpecularLikeColor()));
      GLMaterial(GL_FRONT_AND_BACK, GL_EMISSION, WithAlpha(P->EmissiveLikeColor()));
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, P->ShininessExp());
    } else if (Info->InheritsFrom(TPhysicalMaterialInfo::StaticClassInfo())) {
      auto* P = static_cast<TPhysicalMaterialInfo*>(Info);
      const TVector3 Base = P->BaseColor();
      GLMaterial(GL_FRONT_AND_BACK, GL_AMBIENT, TVector4{0, 0, 0, 1});
      GLMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE, TVector4{Base.X, Base.Y, Base.Z, P->Opacity()});
      GLMaterial(GL_FRONT_AND_BACK, GL_SPECULAR, TVector4{0, 0, 0, 1});
      GLMaterial(GL_FRONT_AND_BACK, GL_EMISSION, TVector4{0, 0, 0, 1});
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    }
  } else if (!Info) {
    GLColor(TVector4{1, 1, 1, 1});
  } else if (Info->InheritsFrom(TPhongMaterialInfo::StaticClassInfo()) &&
             static_cast<TPhongMaterialInfo*>(Info)->EmissiveOnly()) {
    const TVector3 E = Info->EmissiveLikeColor();
    GLColor(TVector4{E.X, E.Y, E.Z, Info->Opacity()});
  } else {
    const TVector3 M = Info->MainColor();
    GLColor(TVector4{M.X, M.Y, M.Z, Info->Opacity()});
  }
}

void TRenderer::RenderShapeTextureTransform(TX3DRendererShape* Shape) {
  TextureTransformUnitsUsed = 0;
  TextureTransformUnitsUsedMore.clear();
  TX3DGraphTraverseState* State = Shape->State();
  const int32_t FirstUnit = FontTextureOf(Shape) ? 1 : 0;
  FTextureTransformFirstUnit = FirstUnit;
  TAppearanceNode* A = State->Appearance;
  TX3DNode* Transform = A ? A->FdTextureTransform->Value() : nullptr;
  if (State->ShapeNode && !Transform) return;
  const bool Fixed = FixedFunction();
  if (Fixed) glMatrixMode(GL_TEXTURE);
  if (auto* Multi = NodeAs<TMultiTextureTransformNode>(Transform)) {
    const TMFNode* Items = Multi->FdTextureTransform;
    TextureTransformUnitsUsed = std::max(0, std::min(static_cast<int32_t>(Items->Count()), MaxUnits() - FirstUnit));
    for (int32_t I = 0; I < TextureTransformUnitsUsed; ++I) {
      if (Fixed) {
        ActiveTexture(FirstUnit + I);
        glPushMatrix();
      }
      TX3DNode* Item = Items->Items(I);
      if (!NodeAs<TAbstractTextureTransformNode>(Item)) continue;
      if (NodeAs<TMultiTextureTransformNode>(Item)) {
        LogWarning("VRML/X3D",
                   "MultiTextureTransform.textureTransform list cannot contain another MultiTextureTransform instance");
        continue;
      }
      const TMatrix4 M = static_cast<TAbstractTextureTransformNode*>(Item)->TransformMatrix();
      if (Fixed) GLMultMatrix(M);
      Shader.EnableTextureTransform(FirstUnit + I, M);
    }
  } else {
    TX3DNode* Main = State->MainTexture();
    if (Main && !NodeAs<TMultiTextureNode>(Main) && FirstUnit < MaxUnits()) {
      TMatrix4 M;
      bool Have = false;
      if (auto* T = NodeAs<TAbstractTextureTransformNode>(Transform)) {
        M = T->TransformMatrix();
        Have = true;
      } else if (!State->ShapeNode) {
        M = State->TextureTransform;
        Have = true;
      }
      if (Have) {
        TextureTransformUnitsUsed = 1;
        if (Fixed) {
          ActiveTexture(FirstUnit);
          glPushMatrix();
          GLMultMatrix(M);
        }
        Shader.EnableTextureTransform(FirstUnit, M);
      }
    }
  }
  if (Fixed) glMatrixMode(GL_MODELVIEW);
}

void TRenderer::RenderShapeTextureTransformEnd() {
  if (FixedFunction() && (TextureTransformUnitsUsed > 0 || !TextureTransformUnitsUsedMore.empty())) {
    glMatrixMode(GL_TEXTURE);
    for (int32_t I = 0; I < TextureTransformUnitsUsed; ++I) {
      ActiveTexture(FTextureTransformFirstUnit + I);
      glPopMatrix();
    }
    for (int32_t Unit : TextureTransformUnitsUsedMore) {
      ActiveTexture(Unit);
      glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
  }
  TextureTransformUnitsUsed = 0;
  TextureTransformUnitsUsedMore.clear();
}

int32_t TRenderer::RenderShapeClipPlanes(TX3DRendererShape* Shape) {
  const TGLFeatures* F = GLFeatures();
  TX3DGraphTraverseState* State = Shape->State();
  const TClipPlaneList* Planes = State->ClipPlanes();
  if (!F || F->MaxClipPlanes <= 0 || !Planes || Planes->Count() == 0) return 0;
  TAppearanceNode* A = State->Appearance;
  const bool GeometryEffect =
      (A && EffectsHaveGeometryPart(&A->FdEffects->ItemsList())) || EffectsHaveGeometryPart(State->Effects());
  int32_t Count = 0;
  for (int64_t I = 0; I < Planes->Count() && Count < F->MaxClipPlanes; ++I) {
    const TClipPlane& P = (*Planes)[I];
    auto* Node = NodeAs<TClipPlaneNode>(P.Node);
    if (!Node || !Node->FdEnabled->Value()) continue;
    Shader.EnableClipPlane(Count, PlaneTransform(Node->FdPlane->Value(), P.Transform), GeometryEffect);
    ++Count;
  }
  return Count;
}

int32_t TRenderer::CustomShaderTextureUnits(TX3DRendererShape* Shape, TTavrelRenderOptions*) {
  TX3DGraphTraverseState* State = Shape->State();
  TAppearanceNode* A = State->Appearance;
  if (!A || A->FdShaders->Count() == 0) return 0;
  TX3DNode* Selected = nullptr;
  if (!Shader.EnableCustomShaderCode(A->FdShaders, Selected)) return 0;
  int32_t Units = 0;
  if (const TX3DFileItemList* Declarations = Selected->InterfaceDeclarations())
    for (int32_t I = 0; I < Declarations->Count(); ++I) {
      auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Declarations->Items(I));
      TX3DField* Field = D ? D->Field() : nullptr;
      if (!Field) continue;
      if (Field->InheritsFrom(TSFNode::StaticClassInfo())) {
        Units += TextureNodeUnits(static_cast<TSFNode*>(Field)->Value());
      } else if (Field->InheritsFrom(TMFNode::StaticClassInfo())) {
        auto* M = static_cast<TMFNode*>(Field);
        for (int32_t K = 0; K < M->Count(); ++K) Units += TextureNodeUnits(M->Items(K));
      }
    }
  TAbstractGeometryNode* Geometry = Shape->Geometry();
  if (FontTextureOf(Shape)) ++Units;
  int32_t CoordCount = 0;
  if (TSFNode* TexCoord = Geometry->TexCoordField(); TexCoord && TexCoord->Value())
    CoordCount = NodeAs<TMultiTextureCoordinateNode>(TexCoord->Value())
                     ? static_cast<int32_t>(
                           static_cast<TMultiTextureCoordinateNode*>(TexCoord->Value())->FdTexCoord->Count())
                     : 1;
  if (Units != 0 && Units < CoordCount) {
    LogWrite("TexCoord", Format("Texture coords defined in VRML/X3D for %d texture units, using them all, even though "
                                "we bound only %d texture units. Reason: GLSL shaders may use them",
                                CoordCount, Units));
    Units = CoordCount;
  }
  return Units;
}

void TRenderer::RenderShapeSkinTexture(TX3DRendererShape* Shape) {
  TX3DGraphTraverseState* State = Shape->State();
  TSkinNode* Skin = State->Skin;
  if (!Skin || !State->ShapeIsSkinned() || Skin->InternalSkinningMode() != TSkinNode::smGpuTexture) return;
  const TMatrix4List* Joints = Skin->JointMatrices();
  if (!Joints || Joints->Count() != Skin->FdJoints->Count()) return;
  TX3DNode* Texture = Skin->JointMatricesTexture();
  if (!Texture) {
    LogWarning("Skin", Format("Skin \"%s\" has InternalMeshCalculation = mcGpuTexture but InternalJointTexture = nil, "
                              "so we do not have texture to use",
                              Skin->DescriptiveName()));
    return;
  }
  TTextureResource* R = TTextureResources::Get(Texture);
  if (!R) {
    LogWarning("Skin",
               Format("Skin \"%s\" has no renderer texture resource for joint texture, cannot use it", Skin->DescriptiveName()));
    return;
  }
  if (static_cast<int32_t>(BoundTextureUnits) >= MaxUnits() || !R->Bind(static_cast<int32_t>(BoundTextureUnits)))
    return;
  Shader.SkinJointTextureUnit = static_cast<int32_t>(BoundTextureUnits);
  // The joint matrices are read by row, not by texture coordinates: the shape needs none for it.
  ++BoundTextureUnits;
}

void TRenderer::RenderShapeTextures(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions,
                                    int32_t CustomUnits) {
  TexCoordsNeeded = 0;
  BoundTextureUnits = 0;
  TRenderContext* C = RenderContext();
  if (RenderOptions->InternalRenderingMode() == rmSolidColor) {
    C->FixedFunctionAlphaTestDisable();
    return;
  }
  TX3DGraphTraverseState* State = Shape->State();
  TAbstractGeometryNode* Geometry = Shape->Geometry();
  int32_t TexCoordIndex = -1;
  TX3DNode* MainTexture = State->MainTextureMapping(Geometry, TexCoordIndex);
  Shader.MainTextureCoordinateId = TexCoordIndex;

  if (CustomUnits > 0) {
    TexCoordsNeeded = CustomUnits;
  } else if (RenderOptions->Textures() && !NodeAs<TPointSetNode>(Geometry) && !NodeAs<TIndexedLineSetNode>(Geometry)) {
    const int32_t Max = MaxUnits();
    bool AfterFont = false;
    // The font texture of the text's font style as it stands (its blending written since the
    // shape's textures were prepared gives another one, told or not).
    TX3DNode* Font = FontTextureOf(Shape);
    if (Font) RefreshWrittenTextures(Font, RenderOptions, TexCoordsNeeded);
    if (Font)
      if (TTextureResource* R = TTextureResources::Get(Font)) {
        R->EnableAll(*this, Max, TexCoordsNeeded, Shader, false);
        AfterFont = TexCoordsNeeded > 0;
      }
    RefreshWrittenTextures(MainTexture, RenderOptions, TexCoordsNeeded);
    if (TTextureResource* R = TTextureResources::Get(MainTexture))
      R->EnableAll(*this, Max, TexCoordsNeeded, Shader, AfterFont);
    BoundTextureUnits = static_cast<uint32_t>(TexCoordsNeeded);

    if (const TX3DNodeList* Maps = Shape->OriginalShadowMaps())
      for (int32_t I = 0; I < Maps->Count(); ++I) {
        auto* Map = NodeAs<TGeneratedShadowMapNode>(Maps->Items(I));
        if (!Map || static_cast<int32_t>(BoundTextureUnits) >= Max) continue;
        TTextureResource* R = TTextureResources::Get(Map);
        if (!R) {
          LogWarning("Shadow Map",
                     Format("Shadow map \"%s\" has no renderer texture resource, cannot use it", Map->DescriptiveName()));
          continue;
        }
        if (!R->Bind(static_cast<int32_t>(BoundTextureUnits))) continue;
        Shader.EnableShadowMap(static_cast<int32_t>(BoundTextureUnits), Map);
        // A shadow map is read at the vertex's projection by the light, not by texture
        // coordinates: the shape needs none for it (a shape without them would otherwise
        // generate coordinates for a unit that no texture declares).
        ++BoundTextureUnits;
      }
    RenderShapeSkinTexture(Shape);
    RenderShapeBumpMapping(Shape, RenderOptions);
    RenderShapeSurfaceTextures(Shape, RenderOptions);
  }

  if (Shape->AlphaChannel() == acTest) {
    TAppearanceNode* A = State->Appearance;
    const float Cutoff = A ? A->FdAlphaCutoff->Value() : 0.5f;
    C->FixedFunctionAlphaTestEnable(Cutoff);
    Shader.EnableAlphaTest(Cutoff);
  } else {
    C->FixedFunctionAlphaTestDisable();
  }
  if (TexCoordsNeeded > 0) ActiveTexture(0);
}

// ---------------------------------------------------------------------------------------------
// RenderShape

void TRenderer::RenderShape(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions,
                            const TMatrix4& SceneTransform, bool SceneTransformDynamic, TDepthRange DepthRange) {
  // What the draw reads first, asked for at once rather than one miss after another (a caller
  // walking a list asks some shapes ahead too).
  Shape->PrefetchShape();
  Shape->PrefetchDraw(FRenderingPass);
  TRenderContext* C = RenderContext();
  const bool Fixed = FixedFunction();
  // A proxy made from nodes written since (a primitive's size, say) is made anew.
  Shape->FreeWrittenProxy();
  TX3DGraphTraverseState* State = Shape->State();
  TAbstractGeometryNode* Geometry = Shape->Geometry();
  TAppearanceNode* Appearance = State->Appearance;

  // Asked once: the steps below all read it.
  FMaterialInfo = State->MaterialInfo();

  // 1. Render-context settings.
  C->SetPointSize(RenderOptions->PointSize());
  C->SetLineWidth(RenderOptions->LineWidth());
  C->SetDepthTest(RenderOptions->DepthTest());
  C->SetColorChannels(RenderOptions->ColorChannels());
  FLightsRenderer.SetMaxLightsPerShape(RenderOptions->MaxLightsPerShape());
  C->SetDepthRange(DepthRange);

  // Nothing the set-up of the shape's last draw was made from changed, and the shader holds a
  // set-up of the same appearance, lights and frame: only the shape's own part.
  if (SetupKeptFor(Shape, RenderOptions, SceneTransform, SceneTransformDynamic, DepthRange)) {
    ++FSetupsKept;
    RenderShapeLineProperties(Shape, RenderOptions);
    RenderShapePointProperties(Shape, RenderOptions);
    Shader.MaterialInfo = FMaterialInfo;
    const TMatrix4 CameraMatrix = RenderingCamera ? RenderingCamera->CurrentMatrix() : TMatrix4::Identity();
    // (Lighting only tells the fixed-function pipeline's colour material, which keeps no set-up.)
    RenderShapeInside(Shape, RenderOptions, CameraMatrix * SceneTransform * State->Transformation.Transform, false,
                      Shape->GeneratorClass(Geometry), true);
    return;
  }
  ++FSetupsMade;

  // 2. The shader.
  Shader.Clear();
  Shader.RenderingCamera = RenderingCamera;
  bool Phong = RenderOptions->PhongShading();
  if (TAbstractShapeNode* ShapeNode = State->ShapeNode) {
    const int32_t Shading = ShapeNode->FdShading->EnumValue();
    if (Shading == 2) Phong = true;
    else if (Shading == 1) Phong = false;
  }
  if (MaterialNeedsPhong(Appearance) || (Appearance && TextureHasShadowMap(Appearance->FdTexture->Value())) ||
      (Appearance && NodeAs<TPhysicalMaterialNode>(Appearance->FdMaterial->Value())) ||
      LightsHaveEnvironment(State->Lights()) || !Geometry->GetSolid() ||
      // A receiver's shadow term is fragment code of its light: per-vertex lighting has none.
      ShapeHasShadowMaps(Shape))
    Phong = true;
  Shader.Initialize(Phong);
  Shader.ShapeBoundingBox = &ShapeBoxOf;
  Shader.ShapeBoundingBoxData = static_cast<TShape*>(Shape);
  Shader.LightsIgnoreRadius = SceneTransformDynamic;
  Shader.SceneTransform = SceneTransform;
  const TMatrix4 CameraMatrix = RenderingCamera ? RenderingCamera->CurrentMatrix() : TMatrix4::Identity();
  const TMatrix4 SceneModelview = CameraMatrix * SceneTransform;
  Shader.SceneModelview = SceneModelview;
  Shader.ShadowSampling = RenderOptions->ShadowSampling();
  Shader.MirrorPlaneUniforms = Shape->MirrorPlaneUniforms.get();

  // 3. Fixed-function modelview.
  if (Fixed) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    GLLoadMatrix(SceneModelview);
    if (RenderOptions->InternalRenderingMode() == rmSolidColor) {
      const TTavrelColorRGB S = RenderOptions->SolidColor();
      GLColor(TVector3{S.X, S.Y, S.Z});
    }
  }

  // 4, 5. Lines and points.
  RenderShapeLineProperties(Shape, RenderOptions);
  RenderShapePointProperties(Shape, RenderOptions);

  // 6. Lighting.
  const bool Lighting = ShapeLighting(Shape, RenderOptions);
  C->SetFixedFunctionLighting(Lighting);
  if (Lighting) Shader.EnableLighting();

  // 7. Material.
  RenderShapeMaterial(Shape, RenderOptions, Lighting);

  // 8. Lights.
  if (Lighting)
    FLightsRenderer.Render(Shape, RenderOptions->ReceiveGlobalLights() ? BaseLights : nullptr,
                           RenderOptions->ReceiveSceneLights() ? State->Lights() : nullptr, Shader);

  // 9. Fog.
  RenderShapeFog(Shape, RenderOptions);

  // 10. Texture transforms.
  RenderShapeTextureTransform(Shape);

  // 11. Clip planes, then the shape's own transformation.
  FClipPlanesEnabled = RenderShapeClipPlanes(Shape);
  const TMatrix4& ShapeTransform = State->Transformation.Transform;
  if (Fixed) {
    glPushMatrix();
    GLMultMatrix(ShapeTransform);
  }

  // 12. The coordinate renderer.
  const TArraysGeneratorClassInfo* GeneratorClass = Shape->GeneratorClass(Geometry);
  if (!GeneratorClass) {
    LogWarning("VRML/X3D", Format("Rendering of node kind \"%s\" not implemented", Geometry->X3DType()));
    KeepSetup(Shape, RenderOptions, SceneTransform, SceneTransformDynamic, DepthRange, false);
  } else {
    Shape->BumpMappingAllowed = GeneratorClass->BumpMappingAllowed;
    Shape->BumpMappingUsed = false;

    // 13. The units a ComposedShader binds itself.
    const int32_t CustomUnits = CustomShaderTextureUnits(Shape, RenderOptions);

    // 14. Textures.
    RenderShapeTextures(Shape, RenderOptions, CustomUnits);

    // 15. Arrays, buffers, program, draw.
    RenderShapeInside(Shape, RenderOptions, SceneModelview * ShapeTransform, Lighting, GeneratorClass, false);
    KeepSetup(Shape, RenderOptions, SceneTransform, SceneTransformDynamic, DepthRange, true);

    // 16. Undo the texture units.
    for (int32_t I = 0; I < TexCoordsNeeded; ++I) DisableTexture(I);
  }
  for (int32_t I = 0; I < FClipPlanesEnabled; ++I) Shader.DisableClipPlane(I);
  FClipPlanesEnabled = 0;
  if (Fixed) glPopMatrix();
  RenderShapeTextureTransformEnd();
  if (Fixed) glPopMatrix();
}

namespace {

// What the arrays of Shape are made from: the change counters of its geometry, the nodes it
// holds and theirs (the items of a multiple texture coordinate), and of its Shape node (its
// shading), the texture coordinates the draw asks for (its textures, its normal map), and for
// arrays drawn unlit in the material's colour (lines, points, wireframe shading) the counters of
// the appearance and material too. VRML 1.0 geometry outside a Shape is made from the nodes of
// its state (coordinates, normals, materials, bindings, hints, texture coordinates): their
// counters.
void AddArraysWords(std::vector<uint64_t>& W, TX3DRendererShape* Shape, const TGeometryArrays* Arrays,
                    int32_t TexCoordsNeeded) {
  AddChangeCounterWords(W, Shape->Geometry(), 3);
  TX3DGraphTraverseState* State = Shape->State();
  const bool Unlit = Arrays && Arrays->ForceUnlit;
  AddChangeCounterWords(W, State->ShapeNode, Unlit ? 3 : 1);
  if (!State->ShapeNode)
    for (int32_t I = 0; I < Vrml1StateSlotCount; ++I) AddChangeCounterWords(W, State->Vrml1State().Slot(I), 1);
  W.push_back(static_cast<uint64_t>(static_cast<uint32_t>(TexCoordsNeeded)) |
              (uint64_t{Shape->BumpMappingUsed} << 32) |
              (static_cast<uint64_t>(static_cast<uint16_t>(Shape->BumpMappingTextureCoordinatesId)) << 40));
}

}  // namespace

void TRenderer::RenderShapeInside(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions,
                                  const TMatrix4& ModelView, bool Lighting,
                                  const TArraysGeneratorClassInfo* GeneratorClass, bool KeptSetup) {
  if (PrepareRenderShape == 2) return;
  if (!Shape->Cache) Shape->Cache = RendererCache()->Shape_IncReference(Shape, RenderOptions);
  TShapeCache* Cache = Shape->Cache;
  // What the arrays were made from changed since (a write of the geometry or one of its nodes,
  // told or not): unless the shape was told what changed (and marked that), all of the arrays
  // are made again. (A kept set-up has seen those counters unchanged.)
  bool GeometryWritten = false;
  if (!KeptSetup) {
    FGeometryWords.clear();
    AddArraysWords(FGeometryWords, Shape, Cache->Arrays.get(), TexCoordsNeeded);
    GeometryWritten = Cache->GeometryWords != FGeometryWords;
  }
  if (GeometryWritten && Cache->Arrays && Cache->VboToReload.Empty()) Cache->VboToReload += AllVboTypes;
  const bool Reload = !Cache->Arrays || !Cache->VboToReload.Empty();
  if (Reload && !Cache->UpdateCoordinatesOnly()) {
    if (!Cache->Geometry) {
      // The proxy the data was made from is gone: the data is made from the shape's new one.
      Cache->Geometry = Shape->Geometry();
      Cache->GeometrySerialNumber = Cache->Geometry->SerialNumber();
      Cache->GeometryType = Cache->Geometry->X3DType();
    }
    Cache->Arrays.reset();
    std::unique_ptr<TArraysGenerator> Generator = GeneratorClass->Create(Shape);
    Generator->TexCoordsNeeded = TexCoordsNeeded;
    Generator->FogVolumetric = Cache->FogVolumetric;
    Generator->FogVolumetricDirection = Cache->FogVolumetricDirection;
    Generator->FogVolumetricVisibilityStart = Cache->FogVolumetricVisibilityStart;
    Generator->BumpMappingUsed = Shape->BumpMappingUsed;
    Generator->BumpMappingTextureCoordinatesId = Shape->BumpMappingTextureCoordinatesId;
    Cache->Arrays = Generator->GenerateArraysOrWarn();
    ++Cache->ArraysStamp;
    Generator.reset();
    Shape->LoadArraysToVbo();
  }
  if (GeometryWritten || Reload) {
    // As the arrays were made from them (making them may have asked for lists to write).
    FGeometryWords.clear();
    AddArraysWords(FGeometryWords, Shape, Cache->Arrays.get(), TexCoordsNeeded);
    Cache->GeometryWords = FGeometryWords;
  }

  const TGLFeatures* F = GLFeatures();
  const bool Buffers = F && F->VertexBufferObject;
  TShaderCoordinateRenderer Renderer(this, Shape);
  Renderer.ModelView = ModelView;
  Renderer.RenderOptions = RenderOptions;
  if (Buffers) {
    for (int I = 0; I < 3; ++I) Renderer.Vbo[I] = Cache->Vbo[I];
    Renderer.Vao = Cache->Vao.get();
  }
  Renderer.Arrays = Cache->Arrays.get();
  Renderer.Shader = &Shader;
  Renderer.BoundTextureUnits = BoundTextureUnits;
  Renderer.Lighting = Lighting;
  Renderer.KeptSetup = KeptSetup;

  if (RenderingCamera && RenderingCamera->Target == rtShadowMap) {
    if (!GpuSkin(Shape->State())) {
      if (!CustomShaderShadowMaps)
        CustomShaderShadowMaps = std::make_unique<TCustomShaders>(ShadowMapVertexCode(false), ShadowMapFragmentCode(false));
      Renderer.CustomShaders = CustomShaderShadowMaps.get();
    }
  } else if (RenderingCamera && RenderingCamera->Target == rtVarianceShadowMap) {
    if (!CustomShaderVarianceShadowMaps)
      CustomShaderVarianceShadowMaps =
          std::make_unique<TCustomShaders>(ShadowMapVertexCode(true), ShadowMapFragmentCode(true));
    Renderer.CustomShaders = CustomShaderVarianceShadowMaps.get();
    if (GpuSkin(Shape->State()))
      LogWriteNoCategory("TODO: rtVarianceShadowMap is not correct togetehr with skinned animation on shaders");
  }
  Renderer.PrepareOnly = PrepareRenderShape == 1;
  Renderer.Render();

  // A vertex array kept set up stays bound with its index buffer (the next draw binds its own;
  // RenderEnd unbinds it); the array buffer bound while setting it up is unbound at once.
  if (Buffers && (Cache->VaoSetup.Program == 0 || Renderer.PrepareOnly)) {
    RenderContext()->BindBuffer(btArray, 0);
    RenderContext()->BindBuffer(btElementArray, 0);
  } else if (Buffers && Renderer.VaoSetUpNow) {
    RenderContext()->BindBuffer(btArray, 0);
  }
}

}  // namespace tavrel
