// The features a shape's shader can have, the X3D nodes they come from, and filling a TShader
// with them as the renderer does: for the tests that link real programs and draw with them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "glbase/TavrelGLUtils.h"
#include "render/TavrelRendererInternalShader.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel::testing {

// Plain values pick a set of shader features, and ApplyFeatures turns them into calls on a
// TShader, taking the lights, materials, effects and shadow maps it needs from a TFeatureNodes.
// Random derives a set from a seed and Describe prints one as a line of text, so a failing
// combination can be named and made again. The TShader is given pointers to nodes and lists that
// the TFeatureNodes holds, so that object has to stay alive while the shader is in use. A set
// filled by hand is not checked: the limits that Random keeps, such as at most three lights of a
// kind, are then up to the caller.
struct TShapeFeatures {
  bool Phong = true;
  TLightingModel Model = lmPhong;
  bool Lit = true;
  bool Specular = false;
  // Lights of each kind, 0 to 3: directional, point, X3D spot; VRML 1.0 spot and environment.
  int32_t Directional = 0, Point = 0, Spot = 0;
  bool Spot1 = false, Environment = false;
  // Texture types on units 0, 1, ...; ttShader is a ShaderTexture with an effect.
  std::vector<TTextureType> Textures;
  // Runs parallel to Textures: Describe and ApplyFeatures index it with the positions of Textures,
  // so it needs at least as many entries. An empty string is a valid mode.
  std::vector<std::string> TextureModes;
  // On unit 0 (plane generation on unit 1): 0 sphere, 1 normal, 2 reflection, 3 mirror plane.
  int32_t TexGen = -1;
  bool TexGenWorldSpace = false, TexGenPlane = false, TextureTransform = false;
  int32_t Fog = -1;  // 0 linear, 1 exponential; +2: fog coordinates passed
  // With 0 planes the algorithm in Clip is not used.
  int32_t ClipPlanes = 0;
  TClipPlaneAlgorithm Clip = cpClipDistance;
  bool AlphaTest = false;
  int32_t Skin = 0;  // 1 joint matrices in uniforms, 2 in a texture
  int32_t ShadowMap = -1;  // the TShadowSampling of a shadow map of the first spot or directional light
  TBumpMapping Bump = bmNone;
  bool HeightMapInAlpha = false;
  bool PassThrough = false;  // a geometry shader from an Effect
  bool Composed = false;     // a ComposedShader of the shape
  bool Effect = false;       // an appearance Effect (vertex and fragment parts, the eye-space library)
  TColorPerVertexType ColorPerVertex = ctNone;
  TColorPerVertexMode ColorMode = cmReplace;
  bool Gamma = false;
  TToneMapping Tone = tmNone;
  // Bit K stands for the TSurfaceTexture of value K, so 5 (bits 0 and 2) asks for the textures 0
  // and 2.
  int32_t SurfaceTextures = 0;  // bit per TSurfaceTexture
  int32_t MainTextureCoordinateId = -1;

  // Every field goes into the text, enumerations as their numbers. A new field should be added
  // here too, or two different combinations would read the same.
  std::string Describe() const {
    std::string R = Phong ? "phong" : "gouraud";
    R += " model " + std::to_string(Model) + (Lit ? " lit" : "") + (Specular ? " specular" : "");
    R += " lights " + std::to_string(Directional) + "/" + std::to_string(Point) + "/" + std::to_string(Spot) +
         (Spot1 ? " spot1" : "") + (Environment ? " env" : "");
    R += " textures";
    for (size_t I = 0; I < Textures.size(); ++I) R += " " + std::to_string(Textures[I]) + ":" + TextureModes[I];
    R += " texgen " + std::to_string(TexGen) + (TexGenWorldSpace ? "w" : "") + (TexGenPlane ? " plane" : "") +
         (TextureTransform ? " matrix" : "");
    R += " fog " + std::to_string(Fog) + " clip " + std::to_string(ClipPlanes) + "x" + std::to_string(Clip);
    // The std::string around " skin " is needed: both sides of the plus would otherwise be
    // character pointers, which cannot be added.
    R += (AlphaTest ? " alpha" : "") + std::string(" skin ") + std::to_string(Skin) + " shadow " +
         std::to_string(ShadowMap) + " bump " + std::to_string(Bump) + (HeightMapInAlpha ? "h" : "");
    R += (PassThrough ? " geometry" : "") + std::string(Composed ? " composed" : "") + (Effect ? " effect" : "");
    R += " color " + std::to_string(ColorPerVertex) + "/" + std::to_string(ColorMode) + (Gamma ? " gamma" : "") +
         " tone " + std::to_string(Tone) + " surface " + std::to_string(SurfaceTextures) + " main " +
         std::to_string(MainTextureCoordinateId);
    return R;
  }

  // A random combination; clip-vertex only when Compatibility.
  static TShapeFeatures Random(uint32_t Seed, bool Compatibility) {
    // The C++ standard fixes the sequence of mt19937, so a seed gives the same draws with every
    // standard library. Features take their draws in the order of the code: adding, removing or
    // moving a draw changes what the existing seeds produce.
    std::mt19937 Rng(Seed);
    // Takes exactly one draw and gives 0 to N - 1; N must be above zero because of the remainder.
    auto Below = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    auto Chance = [&](int32_t Percent) { return Below(100) < Percent; };
    TShapeFeatures F;
    const int32_t M = Below(100);
    // Out of 100 values, 0 to 59 give Phong, 60 to 84 physical and 85 to 99 unlit: 60, 25 and 15
    // percent.
    F.Model = M < 60 ? lmPhong : M < 85 ? lmPhysical : lmUnlit;
    // The physical model always goes with Phong shading. The || stops early in that case, so no
    // draw is used up for it.
    F.Phong = F.Model == lmPhysical || Chance(60);
    F.Lit = F.Model != lmUnlit;
    F.Specular = Chance(50);
    // An unlit shape keeps zero lights of each kind and skips these five draws.
    if (F.Lit) {
      F.Directional = Below(4);
      F.Point = Below(4);
      F.Spot = Below(4);
      F.Spot1 = Chance(10);
      F.Environment = Chance(10);
    }
    static const char* const Modes[] = {"",         "MODULATE", "MODULATE,REPLACE", "dotproduct3", "ADD",
                                        "SUBTRACT", "OFF",      "BLENDFACTORALPHA", "ADDSIGNED2X", "SELECTARG2"};
    // Makes 0 to 3 textures; both lists grow in the same step, which keeps them equally long.
    for (int32_t I = Below(4); I > 0; --I) {
      // Half of the textures are 2D, a fifth cube maps, a fifth 3D, and a tenth shader textures.
      const int32_t T = Below(10);
      F.Textures.push_back(T < 5 ? tt2D : T < 7 ? ttCubeMap : T < 9 ? tt3D : ttShader);
      F.TextureModes.push_back(Modes[Below(10)]);
    }
    // Coordinates are generated for the units that have textures.
    if (!F.Textures.empty() && Chance(20)) F.TexGen = Below(4);
    // World space is drawn just for kinds 0 to 2, not for the mirror plane.
    F.TexGenWorldSpace = F.TexGen >= 0 && F.TexGen < 3 && Chance(30);
    // Plane generation works on unit 1, so there must be a second texture.
    F.TexGenPlane = F.Textures.size() >= 2 && Chance(30);
    F.TextureTransform = Chance(20);
    if (Chance(40)) F.Fog = Below(4);
    if (Chance(30)) {
      F.ClipPlanes = 1 + Below(2);
      // One draw is taken with either bound, so for the same seed the features after this one do
      // not depend on Compatibility. Without it C is 0 or 1 and cpClipVertex cannot come up.
      const int32_t C = Below(Compatibility ? 3 : 2);
      F.Clip = C == 0 ? cpClipDistance : C == 1 ? cpDiscard : cpClipVertex;
    }
    F.AlphaTest = Chance(20);
    if (Chance(20)) F.Skin = 1 + Below(2);
    // Shadow maps need both per-pixel shading and lighting; the value 0 to 4 is later cast to
    // TShadowSampling.
    if (F.Phong && F.Lit && Chance(25)) F.ShadowMap = Below(5);
    // Starting from 1 leaves out the value 0, so the chance of 25 percent alone decides whether
    // there is bump mapping.
    if (F.Phong && Chance(25)) {
      F.Bump = static_cast<TBumpMapping>(1 + Below(4));
      F.HeightMapInAlpha = Chance(60);
    }
    F.Composed = Chance(10);
    F.Effect = Chance(25);
    // The geometry shader and per-vertex colours exclude each other here; the colours are tried
    // when the first chance fails.
    if (Chance(20)) {
      F.PassThrough = true;
    } else if (Chance(20)) {
      F.ColorPerVertex = Chance(50) ? ctRgb : ctRgbAlpha;
      F.ColorMode = Chance(50) ? cmReplace : cmModulate;
    }
    F.Gamma = Chance(20);
    if (Chance(20)) F.Tone = static_cast<TToneMapping>(1 + Below(3));
    // 1 to 63 sets at least one of the six lowest bits.
    if (F.Phong && Chance(20)) F.SurfaceTextures = 1 + Below(63);
    if (Chance(10)) F.MainTextureCoordinateId = Below(2);
    return F;
  }
};

// The nodes the features come from, read from one X3D text.
class TFeatureNodes {
 public:
  // The node classes are registered before the text is read, since the reader has to know them.
  // Lights are named by a letter and an index from 0 to 2, and ApplyFeatures builds these names
  // itself. The shadow maps refer to S0 and D0 with USE, so their light is the very node that is
  // enabled as a light.
  TFeatureNodes() {
    RegisterX3DNodes();
    static const char* const Text = R"X3D(#X3D V4.0 utf8
PROFILE Interchange
Group { children [
  DEF D0 DirectionalLight { direction 0 0 -1 }
  DEF D1 DirectionalLight { direction 1 0 -1 ambientIntensity 0.2 }
  DEF D2 DirectionalLight { direction 0 1 -1 intensity 0.5 }
  DEF P0 PointLight { location 0 0 5 attenuation 1 0.1 0 radius 50 }
  DEF P1 PointLight { location 1 0 5 radius -1 }
  DEF P2 PointLight { location 2 0 5 ambientIntensity 0.3 }
  DEF S0 SpotLight { location 0 0 5 direction 0 0 -1 beamWidth 0.3 cutOffAngle 0.6 }
  DEF S1 SpotLight { location 0 1 5 direction 0 0 -1 attenuation 0 0 1 }
  DEF S2 SpotLight { location 1 1 5 direction 0 0 -1 ambientIntensity 1 radius -1 }
  DEF E0 EnvironmentLight { }
  DEF SMS GeneratedShadowMap { light USE S0 size 512 }
  DEF SMD GeneratedShadowMap { light USE D0 size 256 }
  DEF MAT Material { specularColor 1 1 1 }
  DEF CSA Appearance { shaders DEF CS ComposedShader {
    language "GLSL"
    inputOutput SFFloat strength 0.5
    parts [
      ShaderPart { type "VERTEX" url "attribute vec4 tavrel_Vertex;
uniform mat4 tavrel_ModelViewMatrix;
uniform mat4 tavrel_ProjectionMatrix;
void main(void)
{
  gl_Position = tavrel_ProjectionMatrix * (tavrel_ModelViewMatrix * tavrel_Vertex);
}" }
      ShaderPart { type "FRAGMENT" url "uniform float strength;
void main(void)
{
  gl_FragColor = vec4(strength, 0.0, 0.0, 1.0);
}" }
    ] } }
  DEF APP Appearance { effects DEF EF Effect {
    language "GLSL"
    inputOutput SFFloat effectStrength 0.9
    shaderLibraries "tavrel-shader:/EyeWorldSpace.glsl"
    parts [
      EffectPart { type "FRAGMENT" url "uniform float effectStrength;
vec3 direction_eye_to_world_space(const in vec3 direction_eye);
void PLUG_fragment_modify(inout vec4 fragment_color)
{
  fragment_color.rgb *= effectStrength;
  fragment_color.rgb += 0.0 * direction_eye_to_world_space(vec3(0.0, 0.0, 1.0));
}" }
      EffectPart { type "VERTEX" url "void PLUG_vertex_object_space(inout vec4 vertex_object, inout vec3 normal_object)
{
  vertex_object.xyz *= 1.0;
}" }
    ] } }
  DEF GE Effect { parts EffectPart { type "GEOMETRY" url "layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void geometryVertexSet(const int index);
void main()
{
  for (int i = 0; i < 3; i++) {
    geometryVertexSet(i);
    EmitVertex();
  }
  EndPrimitive();
}" } }
  DEF ST ShaderTexture { effects Effect { parts EffectPart { type "FRAGMENT" url "void PLUG_texture_color(inout vec4 texture_color, const in vec4 tex_coord)
{
  texture_color = vec4(tex_coord.xy, 0.0, 1.0);
}" } } }
] }
)X3D";
    TReadOnlyMemoryStream S(Text, static_cast<int64_t>(std::strlen(Text)));
    Root.reset(ReadX3DClassicStream(S, "file:///features.x3dv"));
    // The VRML 1.0 spot light is made directly, outside the X3D 4.0 text, and is therefore owned
    // separately from Root.
    Spot1 = std::make_unique<TSpotLightNode_1>();
    GroupEffects.Add(Node("GE"));
  }
  TX3DNode* Node(const std::string& Name) const {
    return Root->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false);
  }
  // Gives null when the node is of another class. ApplyFeatures uses several results directly, so
  // a DEF name or node type changed in the text must be changed there as well.
  template <class T>
  T* Node(const std::string& Name) const {
    return dynamic_cast<T*>(Node(Name));
  }
  // Light must be a light node, as the static_cast does not check it.
  static TLightInstance Instance(TX3DNode* Light) {
    TLightInstance I;
    static_cast<TAbstractLightNode*>(Light)->CreateLightInstance(I, TTransformation());
    return I;
  }

  std::unique_ptr<TX3DRootNode> Root;
  std::unique_ptr<TSpotLightNode_1> Spot1;
  // Refers to a node of Root's graph. Members are destroyed in reverse order, so this list goes
  // before the graph.
  TX3DNodeList GroupEffects;
};

// Has the signature of the shader's bounding box callback and ignores its argument: every test
// shape is taken to fill the cube from -1 to 1.
inline TBox3D FeatureShapeBox(void*) { return Box3D({-1, -1, -1}, {1, 1, 1}); }

// Fills S with the features, in the renderer's order. The caller sets the tone mapping
// (SetToneMapping(F.Tone)) until the program is linked, and switches off the clip planes that
// reached GL (DisableClipPlane).
inline void ApplyFeatures(TShader& S, const TShapeFeatures& F, TFeatureNodes& N) {
  S.Clear();
  S.ShapeBoundingBox = &FeatureShapeBox;
  // Just Skin 2 reads the joints from a texture; -1 stands for no such unit.
  S.SkinJointTextureUnit = F.Skin == 2 ? 12 : -1;
  S.Initialize(F.Phong);
  S.LightingModel = F.Model;
  S.GammaCorrection = F.Gamma;
  S.MainTextureCoordinateId = F.MainTextureCoordinateId;
  if (F.Specular) S.MaterialInfo = N.Node<TMaterialNode>("MAT")->MaterialInfo();
  if (F.ShadowMap >= 0) S.ShadowSampling = static_cast<TShadowSampling>(F.ShadowMap);
  // A failed expectation is recorded without stopping, so the remaining features are still
  // applied.
  if (F.Composed) {
    TX3DNode* Selected = nullptr;
    EXPECT_TRUE(S.EnableCustomShaderCode(N.Node<TAppearanceNode>("CSA")->FdShaders, Selected));
  }
  if (F.Lit) S.EnableLighting();
  // One counter runs through all kinds, so light numbers have no gaps. With 2 directional, 1 point
  // and 1 X3D spot light, D0 and D1 get 0 and 1, P0 gets 2, S0 gets 3, and a VRML 1.0 spot would
  // get 4.
  int32_t Light = 0;
  auto AddLights = [&](const char* Prefix, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I)
      S.EnableLight(Light++, TFeatureNodes::Instance(N.Node(Prefix + std::to_string(I))));
  };
  AddLights("D", F.Directional);
  AddLights("P", F.Point);
  AddLights("S", F.Spot);
  if (F.Spot1) S.EnableLight(Light++, TFeatureNodes::Instance(N.Spot1.get()));
  if (F.Environment) S.EnableLight(Light++, TFeatureNodes::Instance(N.Node("E0")));
  if (F.TextureTransform) S.EnableTextureTransform(0, TMatrix4::Identity());
  for (size_t I = 0; I < F.Textures.size(); ++I) {
    TTextureEnv Env;
    Env.Init(0);
    Env.Parse(F.TextureModes[I], "", "");
    S.EnableTexture(static_cast<int32_t>(I), F.Textures[I], F.Textures[I] == ttShader ? N.Node("ST") : nullptr, Env);
  }
  if (F.TexGen >= 0) S.EnableTexGen(0, F.TexGen, F.TexGenWorldSpace);
  // Two calls for unit 1, one with the plane along x and one with the plane along y.
  if (F.TexGenPlane) {
    S.EnableTexGen(1, 0, 0, TVector4{1, 0, 0, 0});
    S.EnableTexGen(1, 1, 1, TVector4{0, 1, 0, 0});
  }
  if (F.ClipPlanes > 0) {
    TGLFeatures* G = GLFeatures();
    // The flag belongs to the shared GL features, not to this shader. It is switched off just
    // around EnableClipPlane, to ask for clip-vertex, and then put back so that later shaders see
    // the real value. Without GL features G is null and nothing is touched.
    const bool SavedClipDistance = G && G->ShaderClipDistance;
    if (G && F.Clip == cpClipVertex) G->ShaderClipDistance = false;
    // The planes differ in their offset: the first has 0, the second 0.5.
    for (int32_t I = 0; I < F.ClipPlanes; ++I) S.EnableClipPlane(I, {0, 1, 0, 0.5f * I}, F.Clip == cpDiscard);
    if (G) G->ShaderClipDistance = SavedClipDistance;
  }
  if (F.AlphaTest) S.EnableAlphaTest(0.5f);
  if (F.Bump != bmNone) S.EnableShaderBumpMapping(F.Bump, 3, 0, 1.5f, F.HeightMapInAlpha, 0.05f);
  // A mask of 5 enables K = 0 and K = 2, passing 4 and 6. Six bits reach 4 to 9, which stays clear
  // of the 3 passed for bump mapping and the 10 and 11 of the shadow maps.
  for (int32_t K = 0; K < SurfaceTextureCount; ++K)
    if (F.SurfaceTextures & (1 << K))
      S.EnableSurfaceTexture(static_cast<TSurfaceTexture>(K), K == stOcclusion ? ttCubeMap : tt2D, 4 + K, K % 2,
                             "tavrel_surface_texture_" + std::to_string(K));
  // Odd values are exponential and values from 2 up pass the coordinate: 3 is exponential fog with
  // a passed coordinate, 2 is linear with one.
  if (F.Fog >= 0)
    S.EnableFog(F.Fog % 2 ? ftExponential : ftLinear, F.Fog >= 2 ? fcPassedCoordinate : fcDepth, {0, 0, 1}, 10);
  if (F.ShadowMap >= 0) {
    S.EnableShadowMap(10, N.Node<TGeneratedShadowMapNode>("SMS"));
    S.EnableShadowMap(11, N.Node<TGeneratedShadowMapNode>("SMD"));
  }
  // Static because EnableSkin gets a pointer: the matrices still exist after this function
  // returns. Skin 1 and 2 both use them.
  static TMatrix4List Joints(std::initializer_list<TMatrix4>{TMatrix4::Identity(), TMatrix4::Identity()});
  if (F.Skin) S.EnableSkin(&Joints);
  if (F.Effect) S.EnableAppearanceEffects(N.Node("APP"));
  if (F.PassThrough) S.EnableGroupEffects(&N.GroupEffects);
  if (F.ColorPerVertex != ctNone) S.EnableColorPerVertex(F.ColorMode, F.ColorPerVertex);
  // Called after the last feature, with its result unused; a feature added to this function
  // belongs above it.
  S.CodeHash();
}

}  // namespace tavrel::testing
