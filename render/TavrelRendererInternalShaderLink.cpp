// The shader of a shape, second half: turning the recorded features into GLSL (the lighting
// model, shadow maps, textures, clip planes, lights, bump mapping, skinning, fog, effects, the
// geometry shader and the defines), linking, and the uniforms set at link time and every frame.
#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelGLVersion.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelVectorLists.h"
#include "render/TavrelInternalShaderCode.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelRendererInternalShaderText.h"
#include "render/TavrelX3DShaderProgram.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace tavrel {

using internal::AppendInteger;
using internal::ShaderNL;

namespace {

// The first marker is where declarations are inserted into a template. The second is written into
// vertex code ahead of a varying that GenerateGeometryCode() must hand on to the fragments.
constexpr std::string_view LinkDeclarationsMarker = "/* PLUG-DECLARATIONS */";
constexpr std::string_view PassthroughMarker = "/* VARYING-PASSTHROUGH-GEOMETRY-SHADERS */";

// Phong picks the stage as well as the text: the fragment version when true, the vertex version
// when false. The result must therefore go into the matching source.
std::string_view LightingModelCode(TLightingModel Model, bool Phong) {
  switch (Model) {
    case lmPhysical: return Phong ? glsl::lighting_physical_phong_fs : glsl::lighting_physical_gouraud_vs;
    case lmUnlit: return Phong ? glsl::lighting_unlit_phong_fs : glsl::lighting_unlit_gouraud_vs;
    default: return Phong ? glsl::lighting_phong_phong_fs : glsl::lighting_phong_gouraud_vs;
  }
}

std::string_view LightingModelDeclarations(TLightingModel Model) {
  switch (Model) {
    case lmPhysical: return glsl::lighting_physical_declarations_glsl;
    case lmUnlit: return std::string_view();
    default: return glsl::lighting_phong_declarations_glsl;
  }
}

// The filtering kinds share one library and differ by the define put ahead of it. Variance shadow
// maps use another library and need no define.
std::string ShadowMapLibrary(TShadowSampling Sampling) {
  std::string R;
  switch (Sampling) {
    case ssPCF4: R = "#define PCF4"; break;
    case ssPCF4Bilinear: R = "#define PCF4_BILINEAR"; break;
    case ssPCF16: R = "#define PCF16"; break;
    default: break;
  }
  if (!R.empty()) R += ShaderNL;
  R += glsl::shadow_map_precision_fs;
  R += Sampling == ssVarianceShadowMaps ? glsl::shadow_map_vsm_fs : glsl::shadow_map_common_fs;
  return R;
}

// Replaces every occurrence of From, ASCII case ignored.
void ReplaceIgnoringCase(std::string& S, std::string_view From, std::string_view To) {
  // From must not be empty. After a match the search goes on behind the inserted text, so a To
  // that contains From is not replaced again.
  const std::string LowerFrom = LowerCase(From);
  for (size_t P = 0; P + From.size() <= S.size();) {
    if (LowerCase(std::string_view(S).substr(P, From.size())) == LowerFrom) {
      S.replace(P, From.size(), To);
      P += To.size();
    } else {
      ++P;
    }
  }
}

// The cast keeps bytes of 128 and above, as in UTF-8 text, from becoming negative and passing for
// whitespace.
bool IsWhitespaceChar(char C) { return static_cast<unsigned char>(C) < 33; }

// The words of S separated by characters below 33.
std::vector<std::string> WordsOf(std::string_view S) {
  // Runs of separators count as one and those at the ends yield no empty words: "  varying  vec4 a
  // " gives three words.
  std::vector<std::string> R;
  size_t P = 0;
  while (P < S.size()) {
    while (P < S.size() && IsWhitespaceChar(S[P])) ++P;
    const size_t B = P;
    while (P < S.size() && !IsWhitespaceChar(S[P])) ++P;
    if (P > B) R.emplace_back(S.substr(B, P - B));
  }
  return R;
}

// The bias that maps -1 .. 1 to 0 .. 1 in x, y and z.
TMatrix4 ShadowMapBias() {
  // Data[3] holds the translation. Each axis becomes 0.5 * v + 0.5, so -1 gives 0, 0 gives 0.5 and
  // 1 gives 1, the range in which a shadow map is read.
  TMatrix4 M = TMatrix4::Identity();
  for (int I = 0; I < 3; ++I) {
    M.Data[I][I] = 0.5f;
    M.Data[3][I] = 0.5f;
  }
  return M;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Assembly

namespace {

// A source assembled before, for the features of its hash terms: its finished parts and what
// the assembly told the uniforms' set-up.
struct TAssembledShader {
  // The full terms are kept because two different sets of features can share the same hash words.
  TShaderCodeHashTerms Terms;
  uint64_t Environment = 0;
  // Indexed by shader type. The texts are shared and constant, so reusing an entry needs no copy
  // of them here.
  std::vector<std::shared_ptr<const std::string>> Parts[3];
  // These go back into the TShader on reuse, since SetInitialUniforms() decides by such flags
  // which uniforms to send.
  bool TextureDeclarationsPlaced = false, LightsPlugged = false, BumpMappingPlugged = false,
       ParallaxPlugged = false;
  int32_t PlugIdentifiers = 0;
};

// The sources assembled so far, by the words of their code hash; emptied when it holds
// AssembledShadersMax of them.
struct TAssembledShaders {
  // Each key holds a list, because entries with equal hash words may differ in terms or
  // environment.
  std::unordered_map<uint64_t, std::vector<std::unique_ptr<TAssembledShader>>> ByHash;
  // Counts the entries in all lists together; the size of the map would count just the keys.
  size_t Count = 0;
};
constexpr size_t AssembledShadersMax = 256;

TAssembledShaders& AssembledShaders() {
  static TAssembledShaders Shaders;
  return Shaders;
}

// Sum fills the upper 32 bits and XorValue the lower: 1 and 2 give 0x100000002. Sum is widened
// before the shift, which would otherwise push its bits out.
uint64_t AssembledShaderKey(const TShaderCodeHash& Hash) { return (uint64_t{Hash.Sum} << 32) | Hash.XorValue; }

// What the assembly reads besides the features: the context's version quirks and limits and the
// tone mapping.
uint64_t AssemblyEnvironment(TClipPlaneAlgorithm ClipPlaneAlgorithm) {
  // Bits 1 to 4 hold the version quirks, bits 5 and 6 the features, bits 8 to 11 the tone mapping,
  // bits from 12 the clip plane algorithm, and the upper 32 bits the joint limit. Values must stay
  // inside their fields, so a tone mapping above 15 would run into the algorithm. Bit 0 is set in
  // every result, so none equals the 0 used for sources that are not reusable.
  uint64_t R = 1;
  if (const TGLVersion* V = GLVersion())
    R |= (V->VendorType == gvNvidia ? 2u : 0u) | (V->BuggyGLSLFrontFacing ? 4u : 0u) |
         (V->BuggyGLSLReadVarying ? 8u : 0u) | (V->BuggyShaderBumpMappingNumSteps ? 16u : 0u);
  // Bit 5 tells a context with known features from one without, even when the other feature bits
  // are zero.
  if (const TGLFeatures* F = GLFeatures())
    R |= 32u | (F->EnableFixedFunction ? 64u : 0u) |
         (uint64_t(static_cast<uint32_t>(std::max(1, F->MaxSkinJointsInUniforms()))) << 32);
  R |= uint64_t{ToneMapping()} << 8;
  R |= uint64_t{ClipPlaneAlgorithm} << 12;
  return R;
}

}  // namespace

// Whether the source is what Initialize made, untouched by plugs or parts added from outside
// the features (those are not in the hash).
bool TShader::SourceAsInitialized() const {
  // Compares the number of parts and the length, not the text itself: code inserted into a
  // template makes it longer, and an added part raises the count.
  auto Is = [this](TShaderType T, std::string_view Template) {
    return Source[T].Count() == 1 && Source[T][0].Size() == Template.size();
  };
  return PlugIdentifiers == 0 && !HasGeometryMain &&
         Is(stVertex, PhongShading ? glsl::template_phong_vs : glsl::template_gouraud_vs) &&
         Is(stFragment, PhongShading ? glsl::template_phong_fs : glsl::template_gouraud_fs) &&
         Is(stGeometry, glsl::geometry_default_gs);
}

// Fills Source once, either from an earlier result for the same features or by running the whole
// assembly. The flag is set before the work, so a later call returns at once even if the first one
// threw.
void TShader::AssembleSource() {
  if (FAssembled) return;
  FAssembled = true;
  const uint64_t Key = AssembledShaderKey(CodeHash());
  // Code read from nodes (a selected shader, effects) and shadow-map code (the map's size) depend
  // on more than the hash: such a source is assembled every time.
  const bool Reusable = !SelectedNode && FShadowMapShaders.Count() == 0 && SourceAsInitialized();
  // A source that is not reusable is neither looked up nor stored, so its environment does not
  // matter.
  const uint64_t Environment = Reusable ? AssemblyEnvironment(ClipPlaneAlgorithm) : 0;
  TAssembledShaders& Assembled = AssembledShaders();
  if (Reusable)
    if (auto It = Assembled.ByHash.find(Key); It != Assembled.ByHash.end())
      for (const std::unique_ptr<TAssembledShader>& E : It->second) {
        // The key only narrows the search. Both the context's state and the full terms must agree
        // before the text is taken.
        if (E->Environment != Environment || E->Terms != FCodeHashTerms) continue;
        for (TShaderType T : {stVertex, stGeometry, stFragment}) {
          // The initial templates are dropped first, since the stored parts already contain them
          // with everything plugged in.
          Source[T].Clear();
          for (const std::shared_ptr<const std::string>& Text : E->Parts[T]) Source[T].AddFinished(Text);
        }
        // From here on, the effects of a full assembly on other objects are repeated. This one is
        // otherwise done by LinkLightingModel().
        for (int32_t I = 0; I < FLightShadersCount; ++I) LightShaders(I).LightingModel = LightingModel;
        // The texture shaders are still needed although their code is not generated:
        // SetInitialUniforms() goes through this list and sends each sampler under the name set by
        // NameUniform().
        AddTextureCoordinateShaders();
        for (TTextureCoordinateShader* C : FTextureCoordinateShaders)
          if (auto* Texture = dynamic_cast<TTextureShader*>(C)) Texture->NameUniform();
        FTextureDeclarationsPlaced = E->TextureDeclarationsPlaced;
        FLightsPlugged = E->LightsPlugged;
        FBumpMappingPlugged = E->BumpMappingPlugged;
        FParallaxPlugged = E->ParallaxPlugged;
        // Restores the count a full assembly would have left, so the shader ends in the same state
        // either way.
        PlugIdentifiers = E->PlugIdentifiers;
        return;
      }

  // Both counts are taken before the assembly, to tell afterwards whether it did more than produce
  // text.
  const size_t UniformsNodes = FUniformsNodes.size();
  const int32_t Warnings = FAssemblyWarnings;
  AssembleSourceFromFeatures();
  // A reused entry brings back neither nodes added to FUniformsNodes nor warnings, so a source
  // whose assembly produced either is left out and assembled anew each time.
  if (!Reusable || FUniformsNodes.size() != UniformsNodes || FAssemblyWarnings != Warnings) return;
  // The whole store is emptied instead of dropping single entries: with 256 held, the next one
  // clears them and becomes the first.
  if (Assembled.Count >= AssembledShadersMax) {
    Assembled.ByHash.clear();
    Assembled.Count = 0;
  }
  auto E = std::make_unique<TAssembledShader>();
  E->Terms = FCodeHashTerms;
  E->Environment = Environment;
  for (TShaderType T : {stVertex, stGeometry, stFragment})
    for (int32_t I = 0; I < Source[T].Count(); ++I)
      E->Parts[T].push_back(std::make_shared<const std::string>(Source[T][I].Text()));
  E->TextureDeclarationsPlaced = FTextureDeclarationsPlaced;
  E->LightsPlugged = FLightsPlugged;
  E->BumpMappingPlugged = FBumpMappingPlugged;
  E->ParallaxPlugged = FParallaxPlugged;
  E->PlugIdentifiers = PlugIdentifiers;
  Assembled.ByHash[Key].push_back(std::move(E));
  ++Assembled.Count;
}

// The order of the steps matters. Shadow maps plug into the lights' code, so they come before the
// lights are put into the source. The geometry step looks for marked varyings in the vertex code,
// so it follows the steps that add them, such as fog and clip planes.
void TShader::AssembleSourceFromFeatures() {
  // 1. The lighting model.
  LinkLightingModel();
  // 2. Shadow maps.
  GenerateShadowMapsCode();
  // 3, 4. Texture coordinates and texture reads.
  AddTextureCoordinateShaders();
  // Every texture coordinate shader receives these same strings in turn, so the code of all units
  // gathers in them and is plugged once below.
  std::string TextureApply, TextureColorDeclare, TextureCoordInitialize, TextureCoordMatrix, TextureAttributeDeclare,
      TextureVaryingDeclareVertex, TextureVaryingDeclareFragment, TextureUniformsDeclare;
  for (TTextureCoordinateShader* T : FTextureCoordinateShaders)
    T->GenerateCode(MainTextureCoordinateId, MultiTextureColor, TextureApply, TextureColorDeclare,
                    TextureCoordInitialize, TextureCoordMatrix, TextureAttributeDeclare, TextureVaryingDeclareVertex,
                    TextureVaryingDeclareFragment, TextureUniformsDeclare);
  // 5. Clip planes.
  GenerateClipPlanesCode();

  // 6. The texture code and the declarations.
  const std::string NL(ShaderNL);
  // The coordinates are first initialised, then generated, then transformed by their matrices;
  // each piece works on the result of the one before.
  PlugDirectly(Source[stVertex], 0, "/* PLUG: vertex_eye_space",
               TextureCoordInitialize + TextureCoordGen + TextureCoordMatrix, false);
  PlugDirectly(Source[stFragment], 0, "/* PLUG: main_texture_apply", TextureColorDeclare + TextureApply, false);
  PlugDirectly(Source[stFragment], 0, "/* PLUG: fragment_end", FragmentEnd, false);
  // The result tells whether the fragment template had a place for declarations. Without it the
  // vertex declarations below are left out, and SetInitialUniforms() sends no texture samplers.
  FTextureDeclarationsPlaced =
      PlugDirectly(Source[stFragment], 0, LinkDeclarationsMarker,
                   TextureVaryingDeclareFragment + NL + TextureUniformsDeclare + NL +
                       (ShadowMapsUsed ? ShadowFunctionDeclaration() : std::string()),
                   false);
  if (FTextureDeclarationsPlaced) {
    std::string Declarations;
    // Dynamic uniforms are declared in the vertex stage here; one without a declaration is
    // skipped.
    for (TDynamicUniform* U : FDynamicUniforms)
      if (!U->Declaration.empty()) Declarations += U->Declaration + NL;
    if (NeedsCameraInverseMatrix) Declarations += "uniform mat4 tavrel_CameraInverseMatrix;" + NL;
    Declarations += TextureAttributeDeclare + NL + TextureVaryingDeclareVertex;
    PlugDirectly(Source[stVertex], 0, LinkDeclarationsMarker, Declarations, false);
  }
  // A selected shader node brings its own complete code, so the libraries are not added to it.
  if (!Source[stFragment].Empty() && !SelectedNode) {
    // The library becomes a part of its own. The template can call it because the function's
    // declaration was plugged in above.
    if (ShadowMapsUsed) Source[stFragment].Add(ShadowMapLibrary(ShadowSampling));
    Source[stFragment].Add(glsl::color_space_fs, true);
  }

  // 7. Lights.
  GenerateLightsCode();

  // 8. Colour per vertex.
  if (ColorPerVertexType != ctNone) {
    // Both stages need the same defines, as the colour passes from one to the other. Replacing
    // with an RGB colour gives COLOR_PER_VERTEX, COLOR_PER_VERTEX_REPLACE and
    // COLOR_PER_VERTEX_RGB.
    for (TShaderType T : {stVertex, stFragment}) {
      Define("COLOR_PER_VERTEX", T);
      Define(ColorPerVertexMode == cmReplace ? "COLOR_PER_VERTEX_REPLACE" : "COLOR_PER_VERTEX_MODULATE", T);
      Define(ColorPerVertexType == ctRgb ? "COLOR_PER_VERTEX_RGB" : "COLOR_PER_VERTEX_RGB_ALPHA", T);
    }
  }

  // 9. The common code.
  for (TShaderType T : {stVertex, stFragment}) {
    if (Source[T].Empty()) continue;
    constexpr std::string_view Marker = "/* TAVREL-COMMON-CODE */";
    TShaderPart& Part = Source[T][0];
    // The search goes on behind the inserted code, so a marker inside that code would not be
    // expanded again.
    for (size_t P = Part.Find(Marker); P != std::string::npos; P = Part.Find(Marker, P)) {
      const std::string_view Code = T == stVertex ? glsl::common_vs : glsl::common_fs;
      Part.Replace(P, Marker.size(), Code, true);
      P += Code.size();
    }
  }

  // 10. Bump mapping, the material textures, skinning.
  GenerateBumpMappingCode();
  GenerateSurfaceTexturesCode();
  GenerateSkinCode();

  // 11. Fog.
  GenerateFogCode();

  // 12. Effects of the appearance, then of the groups.
  if (AppearanceEffectsNode && AppearanceEffectsNode->InheritsFrom(TAppearanceNode::StaticClassInfo()))
    EnableEffects(static_cast<TAppearanceNode*>(AppearanceEffectsNode)->FdEffects, nullptr, false);
  EnableEffects(GroupEffects, nullptr, false);

  // 13. Shader libraries.
  if (ShaderLibraries.Contains(slEyeWorldSpace)) {
    // The code goes to both stages. The camera matrices it works with are sent in
    // SetDynamicUniforms() under the same condition.
    Plug(stFragment, std::string(glsl::eye_world_space_glsl));
    Plug(stVertex, std::string(glsl::eye_world_space_glsl));
  }

  // 14.
  if (NeedsMirrorPlaneTexCoords) Define("TAVREL_NEEDS_MIRROR_PLANE_TEX_COORDS", stVertex);

  // 15. The geometry shader.
  GenerateGeometryCode();

  // 16. Defines.
  GenerateDefines();

  // 17.
  if (Source[stVertex].Empty() && Source[stFragment].Empty())
    throw EGLSLError("No vertex and no fragment shader for GLSL program");
}

void TShader::LinkLightingModel() {
  if (!Source[stFragment].Empty() && !Source[stVertex].Empty() && !SelectedNode) {
    // The lighting code goes into the stage that computes the light, in its first part, which
    // holds the template.
    TShaderPart& Part = (PhongShading ? Source[stFragment] : Source[stVertex])[0];
    constexpr std::string_view Marker = "/* TAVREL-LIGHTING-MODEL */";
    if (const size_t P = Part.Find(Marker); P != std::string::npos)
      Part.Replace(P, Marker.size(), LightingModelCode(LightingModel, PhongShading), true);
    // Inserts before the marker and leaves the marker in place, because the texture declarations
    // are plugged at the same spot later.
    if (const size_t P = Part.Find(LinkDeclarationsMarker); P != std::string::npos)
      Part.Insert(P, LightingModelDeclarations(LightingModel), true);
  }
  // Done for a selected shader too. It has to come before the first Code() of a light, which picks
  // its template by this value and then keeps the text; the shadow map step may already make that
  // call.
  for (int32_t I = 0; I < FLightShadersCount; ++I) LightShaders(I).LightingModel = LightingModel;
}

void TShader::GenerateShadowMapsCode() {
  for (int64_t I = 0; I < FShadowMapShaders.Count(); ++I) GenerateShadowMapCode(FShadowMapShaders[I]);
}

void TShader::GenerateShadowMapCode(const TShadowMapShader& ShadowMap) {
  // A shadow map without a node, or whose light has no light shader in this shape, adds no code.
  if (!ShadowMap.ShadowMap) return;
  TLightShader* Light = FindLightShader(ShadowMap.ShadowMap->GetLight());
  if (!Light) return;
  const std::string NL(ShaderNL);
  // The texture unit makes the names unique: unit 3 gives "tavrel_shadow_map_3" and
  // "tavrel_projector_matrix_3". SetInitialUniforms() and SetDynamicUniforms() build the same
  // names, so a change here must be made there too.
  const std::string U = std::to_string(ShadowMap.TextureUnit);
  const std::string Coord = "tavrel_projected_tex_coord_" + U, Projector = "tavrel_projector_matrix_" + U,
                    Sampler = "tavrel_shadow_map_" + U;
  // The varyings of the vertex code are marked, so that a geometry shader passes them on.
  Plug(stVertex, Format("uniform mat4 %s;", Projector) + NL + std::string(PassthroughMarker) + NL +
                     Format("varying vec4 %s;", Coord) + NL +
                     "void PLUG_vertex_eye_space(const in vec4 vertex_eye, const in vec3 normal_eye)" + NL + "{" + NL +
                     Format("  %s = %s * vertex_eye;", Coord, Projector) + NL + "}");
  // Plugged into this light's own code and not into the whole shader, so the shadow scales this
  // light and leaves the others alone.
  Plug(stFragment,
       Format("uniform %s %s;", ShadowSampling == ssVarianceShadowMaps ? "sampler2D" : "sampler2DShadow", Sampler) +
           NL + Format("varying shadowsPrecision vec4 %s;", Coord) + NL + ShadowFunctionDeclaration() + NL +
           "void PLUG_light_scale(inout float scale, const in vec3 normal_eye, const in vec3 light_dir)" + NL + "{" +
           NL + Format("  scale *= shadow(%s, %s, %d.0);", Sampler, Coord, ShadowMap.ShadowMap->GetSize()) + NL + "}",
       &Light->Code(), false);
}

void TShader::GenerateClipPlanesCode() {
  if (ClipPlanesCount <= 0) return;
  const std::string NL(ShaderNL);
  const std::string Header = "void PLUG_vertex_eye_space(const in vec4 vertex_eye, const in vec3 normal_eye)";
  switch (ClipPlaneAlgorithm) {
    case cpClipVertex:
      // GL itself tests gl_ClipVertex against its user clip planes, so no plane uniforms are
      // declared for this algorithm.
      Plug(stVertex, Header + NL + "{" + NL + "  gl_ClipVertex = vertex_eye;" + NL + "}");
      break;
    case cpClipDistance: {
      std::string Declarations, Statements;
      for (int32_t I = 0; I < ClipPlanesCount; ++I) {
        Declarations += Format("uniform vec4 tavrel_ClipPlane%d;", I) + NL;
        // GL cuts away what lies where an enabled clip distance is negative, so the sign of the
        // dot product decides which side of the plane remains.
        Statements += Format("  gl_ClipDistance[%d] = dot(tavrel_ClipPlane%d, vertex_eye);", I, I) + NL;
      }
      Plug(stVertex, Declarations + Header + NL + "{" + NL + Statements + "}");
      break;
    }
    case cpDiscard: {
      std::string VertexDeclarations, FragmentDeclarations, VertexStatements, FragmentStatements;
      // The distance is computed per vertex and interpolated, and the fragment code tests its
      // sign. Plane (0, 1, 0, -2) and a point at eye y = 1.5 give -0.5, which is discarded; a
      // distance of exactly 0 is kept.
      for (int32_t I = 0; I < ClipPlanesCount; ++I) {
        const std::string Plane = Format("tavrel_ClipPlane%d", I);
        // The marker must stand directly before the varying, so that a geometry shader passes the
        // distance on.
        VertexDeclarations += Format("uniform vec4 %s;", Plane) + NL + std::string(PassthroughMarker) + NL +
                              Format("varying float tavrel_ClipDistance%d;", I) + NL;
        FragmentDeclarations += Format("varying float tavrel_ClipDistance%d;", I) + NL;
        VertexStatements += Format("  tavrel_ClipDistance%d = dot(%s, vertex_eye);", I, Plane) + NL;
        FragmentStatements += Format("  if (tavrel_ClipDistance%d < 0.0) discard;", I) + NL;
      }
      Plug(stVertex, VertexDeclarations + Header + NL + "{" + NL + VertexStatements + "}");
      Plug(stFragment, FragmentDeclarations +
                           "void PLUG_main_texture_apply(inout vec4 fragment_color, const in vec3 normal)" + NL + "{" +
                           NL + FragmentStatements + "}");
      break;
    }
  }
}

void TShader::GenerateLightsCode() {
  // A selected shader does its own lighting, so it gets neither the LIT define nor the light code.
  if (Source[stVertex].Empty() || Source[stFragment].Empty() || SelectedNode || !Lighting) return;
  constexpr std::string_view Lit = "#define LIT\r\n";
  // The define leads the first part of each stage, ahead of the template code that may test it. It
  // is set even when there are no lights.
  Source[stFragment][0].Insert(0, Lit, true);
  Source[stVertex][0].Insert(0, Lit, true);
  const TShaderType Type = PhongShading ? stFragment : stVertex;
  for (int32_t I = 0; I < FLightShadersCount; ++I) {
    TShaderSource& Code = LightShaders(I).Code();
    if (Code[Type].Empty()) continue;
    // The declarations must be in the light's text before it is plugged, as the light functions
    // use the lighting model's types.
    Code[Type][0].Insert(0, LightingModelDeclarations(LightingModel), true);
    Plug(Type, Code[Type][0].Text());
    Source.Append(Code, Type);
  }
  // Reached even with no lights. SetInitialUniforms() lets the lights do their set-up only when
  // this is set.
  FLightsPlugged = true;
}

void TShader::GenerateBumpMappingCode() {
  // The comparisons below rely on the order of the bump mapping values: none, basic, parallax,
  // steep parallax, then steep parallax with shadowing.
  if (BumpMapping == bmNone) return;
  Plug(stVertex, std::string(glsl::bump_mapping_vs));
  std::string Fragment(glsl::bump_mapping_fs);
  std::string Id;
  // The id is written into the text as a number, so shapes whose normal map uses different
  // coordinates need different sources.
  AppendInteger(Id, NormalMapTextureCoordinatesId);
  ReplaceIgnoringCase(Fragment, "<NormalMapTextureCoordinatesId>", Id);
  Plug(stFragment, Fragment);
  FBumpMappingPlugged = true;
  // Parallax needs heights, which come from the alpha channel of the normal map. Without them the
  // higher kinds fall back to plain bump mapping.
  if (HeightMapInAlpha && BumpMapping > bmBasic) {
    Plug(stVertex, std::string(glsl::bump_mapping_parallax_vs));
    std::string Parallax;
    if (BumpMapping > bmParallax) Parallax = "#define TAVREL_BUMP_MAPPING_PARALLAX_STEEP" + std::string(ShaderNL);
    Parallax += glsl::bump_mapping_parallax_fs;
    Plug(stFragment, Parallax);
    FParallaxPlugged = true;
    // Self-shadowing works with light 0 alone. The define tells the vertex code whether that light
    // has a position or just a direction.
    if (BumpMapping == bmSteepParallaxShadowing && FLightShadersCount > 0) {
      std::string Vertex;
      if (LightShaders(0).Positional()) Vertex = "#define TAVREL_LIGHT0_POSITIONAL" + std::string(ShaderNL);
      Vertex += glsl::bump_mapping_steep_parallax_shadowing_vs;
      Plug(stVertex, Vertex);
      Plug(stFragment, std::string(glsl::bump_mapping_steep_parallax_shadowing_fs));
    }
  }
}

void TShader::GenerateSkinCode() {
  if (!SkinEnabled) return;
  std::string Code;
  // With a texture unit the joint matrices are read from a texture; with a negative unit they come
  // from a uniform array, whose size has to be fixed in the text.
  if (JointTextureUnit >= 0) {
    Code = "#define TAVREL_JOINT_TEXTURE";
  } else {
    const TGLFeatures* F = GLFeatures();
    Code = "#define TAVREL_MAX_SKIN_JOINTS ";
    // At least 1, as GLSL does not accept an array of size zero. The same limit is part of
    // AssemblyEnvironment(), because it changes the text.
    AppendInteger(Code, std::max(1, F ? F->MaxSkinJointsInUniforms() : 1));
  }
  Code += ShaderNL;
  Code += glsl::skin_vs;
  // A shader that lacks some of the skinning plugs is accepted without a warning. The setting is
  // put back for the plugs that follow.
  const bool SavedWarnMissingPlugs = WarnMissingPlugs;
  WarnMissingPlugs = false;
  Plug(stVertex, Code);
  WarnMissingPlugs = SavedWarnMissingPlugs;
}

void TShader::GenerateFogCode() {
  if (!FogEnabled) return;
  const std::string NL(ShaderNL);
  std::string Coordinate;
  switch (FogCoordinateSource) {
    // The eye looks along negative z, so the sign is turned: a vertex at z = -5 has fog distance
    // 5.
    case fcDepth: Coordinate = "-vertex_eye.z"; break;
    case fcPassedCoordinate: Coordinate = "tavrel_FogCoord"; break;
    default: throw EInternalError("TShader.EnableShaderFog:FogCoordinateSource?");
  }
  std::string Visibility;
  switch (FogType) {
    // Visibility falls evenly with distance: 25 within a range of 100 leaves 0.75.
    case ftLinear: Visibility = "1.0 - tavrel_FogFragCoord / tavrel_FogVisibilityRange"; break;
    case ftExponential:
      // At 50 within a range of 100 this gives exp(-50 / 50), about 0.37. The comparison comes
      // first because the divisor reaches zero at the range itself, where the result is 0.
      Visibility =
          "(tavrel_FogFragCoord < tavrel_FogVisibilityRange ? exp(-tavrel_FogFragCoord / (tavrel_FogVisibilityRange - "
          "tavrel_FogFragCoord)) : 0.0)";
      break;
    default: throw EInternalError("TShader.EnableShaderFog:FogType?");
  }
  Plug(stVertex, "attribute float tavrel_FogCoord;" + NL + std::string(PassthroughMarker) + NL +
                     "varying float tavrel_FogFragCoord;" + NL +
                     "void PLUG_vertex_eye_space(const in vec4 vertex_eye, const in vec3 normal_eye)" + NL + "{" + NL +
                     "  tavrel_FogFragCoord = " + Coordinate + ";" + NL + "}");
  // Visibility is the share of the fragment's own colour in the mix: 1 keeps it, 0 gives pure fog.
  // The clamp matters beyond the range, where the linear form turns negative.
  Plug(stFragment, "varying float tavrel_FogFragCoord;" + NL + "uniform vec3 tavrel_FogColor;" + NL +
                       "uniform float tavrel_FogVisibilityRange;" + NL +
                       "void PLUG_fog_apply(inout vec4 fragment_color, const vec3 normal_eye_fragment)" + NL + "{" +
                       NL + "  fragment_color.rgb = mix(tavrel_FogColor, fragment_color.rgb, " + NL + "    clamp(" +
                       Visibility + ", 0.0, 1.0));" + NL + "}");
}

void TShader::GenerateGeometryCode() {
  TShaderSourceList& Geometry = Source[stGeometry];
  // Without a main function the geometry code cannot be used, so the default parts are removed and
  // LinkProgram() attaches no geometry shader.
  if (!HasGeometryMain) {
    Geometry.Clear();
    return;
  }
  const std::string NL(ShaderNL);
  if (!Geometry.Empty()) {
    // Each marked varying adds to all five texts: its declarations, code to copy it from one input
    // vertex, to zero it, to add a weighted input vertex, and a rename for the fragment stage.
    std::string Declarations, Set, Zero, Add, FragmentDefines;
    bool Any = false;
    TShaderSourceList& Vertex = Source[stVertex];
    for (int32_t I = 0; I < Vertex.Count(); ++I) {
      const std::string& Part = Vertex[I].Text();
      for (size_t P = Part.find(PassthroughMarker); P != std::string::npos;
           P = Part.find(PassthroughMarker, P + PassthroughMarker.size())) {
        const size_t After = P + PassthroughMarker.size();
        // The declaration runs from the marker to the next semicolon, so exactly one varying can
        // follow each marker.
        const size_t Semicolon = Part.find(';', After);
        if (Semicolon == std::string::npos) throw EGLSLError(Format("Missing \";\" after \"%s\"", PassthroughMarker));
        const std::string_view Declaration = internal::ShaderTrim(std::string_view(Part).substr(After, Semicolon - After));
        const std::vector<std::string> Words = WordsOf(Declaration);
        // Exactly three words are accepted, so a precision qualifier makes the declaration fail.
        // That is why the vertex code of a shadow map leaves it out while the fragment code has
        // it.
        if (Words.size() != 3 || Words[0] != "varying")
          throw EGLSLError(Format("Expected \"varying <type> <name>;\" after \"%s\", but got \"%s\"", PassthroughMarker,
                                  Declaration));
        // The generated code calls the type with 0.0 and multiplies values by a scale, so only
        // floating point scalars, vectors and matrices are allowed.
        static constexpr std::string_view Types[] = {"float", "vec2", "vec3", "vec4", "mat2", "mat3", "mat4"};
        if (std::find(std::begin(Types), std::end(Types), Words[1]) == std::end(Types))
          throw EGLSLError(
              Format("Invalid type \"%s\" for varying variable marked with \"%s\"", Words[1], PassthroughMarker));
        const std::string& Type = Words[1];
        const std::string& Name = Words[2];
        // For "varying float tavrel_FogFragCoord" the geometry shader reads the array
        // "tavrel_FogFragCoord" and writes "tavrel_FogFragCoord_geoshader", since an input and an
        // output cannot share a name.
        const std::string GeometryName = Name + "_geoshader";
        Declarations += Format("in %s %s[TAVREL_GEOMETRY_INPUT_SIZE];", Type, Name) + NL +
                        Format("out %s %s;", Type, GeometryName) + NL;
        Set += Format("%s  = %s[index];", GeometryName, Name) + NL;
        Zero += Format("%s = %s(0.0);", GeometryName, Type) + NL;
        Add += Format("%s += %s[index] * scale;", GeometryName, Name) + NL;
        // The fragment code keeps using the old name; the define turns it into the geometry
        // shader's output. It must stand before the varying's declaration, hence the early plug
        // below.
        FragmentDefines += Format("#define %s %s", Name, GeometryName) + NL;
        Any = true;
      }
    }
    if (Any) {
      PlugDirectly(Geometry, 0, "/* PLUG-DECLARATIONS", Declarations, false);
      PlugDirectly(Geometry, 0, "/* PLUG: geometry_vertex_set", Set, false);
      PlugDirectly(Geometry, 0, "/* PLUG: geometry_vertex_zero", Zero, false);
      PlugDirectly(Geometry, 0, "/* PLUG: geometry_vertex_add", Add, false);
      TShaderSourceList& Fragment = Source[stFragment];
      for (int32_t I = 0; I < Fragment.Count(); ++I)
        PlugDirectly(Fragment, I, "/* PLUG-DECLARATIONS-EARLY */", FragmentDefines, true);
    }
  }
  const TGLVersion* V = GLVersion();
  // For Nvidia the brackets are left empty, which leaves the array size to the input primitive;
  // elsewhere the size is written as gl_in.length().
  const std::string_view InputSize = V && V->VendorType == gvNvidia ? std::string_view() : "gl_in.length()";
  for (int32_t I = 0; I < Geometry.Count(); ++I) {
    std::string Text = Geometry[I].Text();
    if (internal::ShaderReplaceAll(Text, "TAVREL_GEOMETRY_INPUT_SIZE", InputSize) > 0) Geometry[I].Assign(Text);
  }
  for (int32_t I = 0; I < Geometry.Count(); ++I)
    if (Geometry[I].Find("/* SHADER-MOVE-TO-LAST */") != std::string::npos) {
      // The marked part goes last so that what it uses stands ahead of it in the joined text.
      // Moving it shifts the indices, so the loop ends here; just the first marked part is moved.
      Geometry.MoveToEnd(I);
      break;
    }
  if (Geometry.Count() > 1) {
    // All geometry parts become one text, so a single shader is attached for this stage.
    std::string Joined = Geometry[0].Text();
    for (int32_t I = 1; I < Geometry.Count(); ++I) {
      Joined += NL;
      Joined += Geometry[I].Text();
    }
    Geometry.Clear();
    Geometry.Add(Joined);
  }
}

// The quirks and the tone mapping read here are also in AssemblyEnvironment(). Anything further
// read from the context needs a bit there too, or a source made under other conditions could be
// reused.
void TShader::GenerateDefines() {
  if (const TGLVersion* V = GLVersion()) {
    if (V->BuggyGLSLFrontFacing) Define("TAVREL_BUGGY_FRONT_FACING", stFragment);
    if (V->BuggyGLSLReadVarying) Define("TAVREL_BUGGY_GLSL_READ_VARYING", stVertex);
    if (V->BuggyShaderBumpMappingNumSteps) Define("TAVREL_BUGGY_BUMP_MAPPING_NUM_STEPS", stFragment);
  }
  if (GammaCorrection) Define("TAVREL_GAMMA_CORRECTION", stFragment);
  if (NeedsNormals()) Define("TAVREL_HAS_NORMALS", stVertex, true);
  // Two defines are set, a general one and one naming the curve; values other than none, Uncharted
  // and Hejl-Richard get ACES.
  const TToneMapping Tone = ToneMapping();
  if (Tone != tmNone) {
    Define("TAVREL_TONE_MAPPING", stFragment);
    Define(Tone == tmUncharted      ? "TAVREL_TONE_MAPPING_UNCHARTED"
           : Tone == tmHejlRichard ? "TAVREL_TONE_MAPPING_HEJLRICHARD"
                                   : "TAVREL_TONE_MAPPING_ACES",
           stFragment);
  }
}

// ---------------------------------------------------------------------------------------------
// Screen effects

std::string ScreenEffectLibrary(bool Depth) {
  std::string R;
  const TGLFeatures* F = GLFeatures();
  // Both the support for multisampled framebuffers and more than one sample are needed; a single
  // sample reads ordinary textures.
  const bool MultiSampling = F && F->FBOMultiSampling && F->CurrentMultiSampling > 1;
  // Drivers accept "#extension" only before the first declaration, so it leads the text.
  if (MultiSampling) {
    R += "#extension GL_ARB_texture_multisample : enable";
    R += ShaderNL;
  }
  if (Depth) {
    R += "#define DEPTH";
    R += ShaderNL;
  }
  if (F && F->FBOMultiSampling) {
    // With 4 samples the text gets MULTI_SAMPLING and MULTI_SAMPLING_4. A count outside the list
    // is logged, and the library is still returned.
    const uint32_t Samples = F->CurrentMultiSampling;
    if (MultiSampling) {
      R += "#define MULTI_SAMPLING";
      R += ShaderNL;
      R += "#define MULTI_SAMPLING_";
      AppendInteger(R, Samples);
      R += ShaderNL;
    }
    if (Samples != 1 && Samples != 2 && Samples != 4 && Samples != 8 && Samples != 16)
      LogWarning("Screen Effects",
                 Format("Our GLSL library for screen effects is not prepared for your number of samples "
                        "(anti-aliasing): %d. This may indicate that your GPU is very new or very weird. Please "
                        "submit this as a bug (see %s for links to forum, bug tracker and more), citing this "
                        "message. For now, screen effects will not work.",
                        Samples, TavrelEngineWebAddress));
  }
  R += glsl::screen_effect_library_glsl;
  return R;
}

void TShader::AddScreenEffectCode(bool NeedsDepth) {
  // The library is put in front of the effect's own fragment code, so there must be a first part
  // to hold it.
  if (Source[stFragment].Empty()) throw EGLSLError("No fragment shader code provided for a screen effect");
  // The vertex code becomes a separate first part, while the fragment library joins the text of
  // the existing first part, where its "#extension" can stand ahead of the effect's declarations.
  Source[stVertex].Insert(0, glsl::screen_effect_vs, true);
  Source[stFragment][0].Insert(0, ScreenEffectLibrary(NeedsDepth));
}

// ---------------------------------------------------------------------------------------------
// Linking

void TShader::LinkProgram(TX3DShaderProgram& Program, const std::string& ShapeName) {
  // Stays null when no shader node was selected; then there is no node to tell about success or
  // failure.
  auto* Selected = SelectedNode && SelectedNode->InheritsFrom(TAbstractShaderNode::StaticClassInfo())
                       ? static_cast<TAbstractShaderNode*>(SelectedNode)
                       : nullptr;
  try {
    AssembleSource();
    // Each part is attached as a text of its own, so code that calls a function in another part
    // needs a declaration of it.
    for (TShaderType T : {stVertex, stGeometry, stFragment})
      for (int32_t I = 0; I < Source[T].Count(); ++I) Program.AttachShader(T, Source[T][I].Text());
    Program.Name = "TShader:Shape:" + ShapeName;
    Program.Link();
  } catch (...) {
    // Assembly, compiling and linking all count: a failure in any of them marks the node as not
    // valid, and the exception still reaches the caller.
    if (Selected) Selected->EventIsValid->SendAtSceneTime(false);
    throw;
  }
  if (Selected) Selected->EventIsValid->SendAtSceneTime(true);
  // GLSL compilers drop uniforms that have no effect, so a missing name is normal from here on.
  // This has to precede SetInitialUniforms(), which takes its policy from the program.
  Program.UniformMissing = umIgnore;
  SetInitialUniforms(Program);
}

// Uses fixed texts instead of the recorded features, so it does not depend on the source that
// AssembleSource() makes.
void TShader::LinkFallbackProgram(TX3DShaderProgram& Program) {
  Program.Name = "TShader:Fallback";
  Program.AttachShader(stVertex, std::string(glsl::fallback_vs));
  Program.AttachShader(stFragment, std::string(glsl::fallback_fs));
  Program.Link();
  Program.UniformMissing = umIgnore;
}

void TShader::SetInitialUniforms(TX3DShaderProgram& Program) {
  TRenderContext* Context = RenderContext();
  // The program has to be current while its uniforms are set. The one in use before is remembered
  // and put back at the end, so the caller's state is kept.
  TGLSLProgram* Previous = Context ? Context->CurrentProgram() : nullptr;
  Program.Enable();
  const TUniformMissing Policy = Program.UniformMissing;
  if (FTextureDeclarationsPlaced)
    for (TTextureCoordinateShader* T : FTextureCoordinateShaders)
      if (auto* Texture = dynamic_cast<TTextureShader*>(T); Texture && !Texture->UniformName.empty())
        Program.SetUniformLongIntPolicy(Texture->UniformName, Texture->UniformValue, Policy);
  // The flags stand for code that was really plugged in; without it these uniforms would have
  // nothing to act on.
  if (FBumpMappingPlugged) {
    Program.SetUniformLongIntPolicy("tavrel_normal_map", NormalMapTextureUnit, Policy);
    Program.SetUniformSinglePolicy("tavrel_normalScale", NormalScale, Policy);
  }
  if (FParallaxPlugged) Program.SetUniformSinglePolicy("tavrel_parallax_bm_scale", HeightMapScale, Policy);
  for (const TSurfaceTextureSlot& S : SurfaceTextures)
    if (S.Enabled) Program.SetUniformLongIntPolicy(S.UniformTextureName, S.TextureUnit, Policy);
  Program.BindUniforms(FUniformsNodes, false);
  if (FLightsPlugged)
    for (int32_t I = 0; I < FLightShadersCount; ++I) LightShaders(I).SetInitialUniforms(Program);
  for (int64_t I = 0; I < FShadowMapShaders.Count(); ++I) {
    const int32_t Unit = FShadowMapShaders[I].TextureUnit;
    // The sampler's value is the unit that also forms its name: "tavrel_shadow_map_3" gets 3.
    Program.SetUniformLongIntPolicy(NumberedName("tavrel_shadow_map_", Unit), Unit, Policy);
  }
  // Applies to the texture form of skinning; the uniform array is filled in SetDynamicUniforms()
  // instead.
  if (SkinEnabled && JointTextureUnit >= 0)
    Program.SetUniformLongIntPolicy("tavrel_JointTexture", JointTextureUnit, Policy);
  if (Context)
    Context->SetCurrentProgram(Previous);
  else
    Program.Disable();
}

void TShader::SetDynamicUniforms(TX3DShaderProgram& Program, TRenderingCamera* ARenderingCamera) {
  Program.SendWrittenUniforms();
  for (int32_t I = 0; I < FLightShadersCount; ++I) LightShaders(I).SetDynamicUniforms(Program);
  for (TDynamicUniform* U : FDynamicUniforms) U->SetUniform(Program);
  const TUniformMissing Policy = Program.UniformMissing;
  const bool EyeWorldSpace = ShaderLibraries.Contains(slEyeWorldSpace);
  // Without a camera these matrices are not sent, and the program keeps the values it had.
  if (ARenderingCamera) {
    if (NeedsCameraInverseMatrix || EyeWorldSpace)
      Program.SetUniformMatrix4Policy("tavrel_CameraInverseMatrix", ARenderingCamera->InverseMatrix(), Policy);
    if (EyeWorldSpace) {
      Program.SetUniformMatrix4Policy("tavrel_CameraMatrix", ARenderingCamera->Matrix, Policy);
      Program.SetUniformMatrix3Policy("tavrel_CameraRotationMatrix", ARenderingCamera->RotationMatrix3(), Policy);
      Program.SetUniformMatrix3Policy("tavrel_CameraRotationInverseMatrix", ARenderingCamera->RotationInverseMatrix3(),
                                      Policy);
    }
  }
  if (NeedsMirrorPlaneTexCoords && MirrorPlaneUniforms) MirrorPlaneUniforms->SetUniforms(Program);
  for (int64_t I = 0; I < FShadowMapShaders.Count(); ++I) {
    const TShadowMapShader& S = FShadowMapShaders[I];
    TAbstractLightNode* Light = S.ShadowMap ? S.ShadowMap->GetLight() : nullptr;
    if (!Light) continue;
    // Read from right to left: world space to the light's view, then its projection, then the bias
    // to 0 .. 1.
    TMatrix4 Projector = ShadowMapBias() * Light->ProjectionMatrix() * Light->ModelviewMatrix();
    // The vertex code multiplies this matrix by an eye space position, so the inverse camera
    // matrix has to act first and bring it back to world space. Without a camera, eye space is
    // taken as world space.
    if (ARenderingCamera) Projector = Projector * ARenderingCamera->InverseMatrix();
    Program.SetUniformMatrix4Policy(NumberedName("tavrel_projector_matrix_", S.TextureUnit), Projector, Policy);
  }
  // The counterpart of the array chosen in GenerateSkinCode(): sent when there is no joint
  // texture, and skipped while no matrices are set.
  if (SkinEnabled && JointTextureUnit < 0 && SkinJointMatrices)
    Program.SetUniformMatrix4ListPolicy("tavrel_JointMatrix", *SkinJointMatrices, Policy);
}

}  // namespace tavrel
