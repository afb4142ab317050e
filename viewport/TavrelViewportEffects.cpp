// The viewport's screen-space ambient occlusion and reflections: the fixed GLSL code, the
// per-use uniforms, making the programs on demand and listing them before the main scene's
// effects.
#include "viewport/TavrelViewportEffects.h"

#include "glbase/TavrelGLUtils.h"
#include "transform/TavrelCamera.h"

namespace tavrel {

// The ambient occlusion's 18 samples, ring by ring, written out one by one: llvmpipe runs the
// two nested loops of the plain form (6 samples on ring 1, 12 on ring 2) with a mask per
// iteration at about twice the cost. The samples' angles are the same for every pixel; the
// program gets them as the uniform "tavrel_ssao_angle" and takes their cosine and sine itself, so
// the offsets are those the GPU's functions give, as when the loop computed each angle per pixel
// (from literal angles the GLSL compiler would fold them with the host's functions, and some
// drivers' differ in the last bit, which can move a truncated offset by a pixel). The sample j of
// ring 2 lies at the angle of sample j / 2 of ring 1 for an even j (the same float: both numerator
// and denominator are doubled exactly) and reuses its direction; angle 0 has cosine 1 and sine 0.
// The depths are all read before the first comparison, which lets the rasterizer overlap the reads.
const std::string& SSAOEffectCode() {
  static const std::string Code = [] {
    std::string C = R"(uniform float near;
uniform float far;
uniform float tavrel_ssao_angle[18];

float tavrel_ssao_linear(float z)
{
  return (2.0 * near) / (far + near - z * (far - near));
}

float tavrel_ssao_compare(float d1, float d2)
{
  float diff = d1 - d2;
  return min(0.8, max(0.0, diff - 0.0001) * 100.0) *
    sqrt(clamp(1.0 - diff / (60.0 / (far - near)), 0.0, 1.0));
}

void main(void)
{
  ivec2 p = screen_position();
  float depth = tavrel_ssao_linear(screen_get_depth_fast(p));
  vec2 pf = vec2(p);
  vec2 n;
  n.x = fract(sin(dot(pf, vec2(12.9898, 78.233))) * 43758.5453) * 0.004;
  n.y = fract(sin(dot(pf, vec2(12.9898, 78.233) * 2.0)) * 43758.5453) * 0.004;
  float clamped = clamp(depth, 0.05, 1.0);
  float w = (1.0 / float(screen_width)) / clamped + n.x * (1.0 - n.x);
  float h = (1.0 / float(screen_height)) / clamped + n.y * (1.0 - n.y);
  w = w * float(screen_width) / 2.0;
  h = h * float(screen_height) / 2.0;
)";
    std::string Compare;
    for (int Ring = 1, K = 0; Ring <= 2; ++Ring)
      for (int J = 0; J < 6 * Ring; ++J, ++K) {
        const std::string S = std::to_string(K);
        // The direction times the ring's number (cos(angle) * i and sin(angle) * i).
        if (J == 0)
          C += "  vec2 dir" + S + " = vec2(" + std::to_string(Ring) + ".0, 0.0);\n";
        else if (Ring == 2 && J % 2 == 0)
          C += "  vec2 dir" + S + " = dir" + std::to_string(J / 2) + " * 2.0;\n";
        else
          C += "  vec2 dir" + S + " = vec2(cos(tavrel_ssao_angle[" + S + "]), sin(tavrel_ssao_angle[" + S + "]))" +
               (Ring == 2 ? " * 2.0" : "") + ";\n";
        C += "  float d" + S + " = tavrel_ssao_linear(screen_get_depth_fast(p + ivec2(int(dir" + S + ".x * w), int(dir" +
             S + ".y * h))));\n";
        Compare += "  ao += tavrel_ssao_compare(depth, d" + S + ") * " + (Ring == 1 ? "0.25" : "0.125") + ";\n";
      }
    C += "  float ao = 0.0;\n" + Compare;
    // The weights' sum: 6 * 0.25 + 12 * 0.125.
    C += R"(  ao = 1.0 - ao / 3.0;
  ao = ao * 0.8 + 0.2;
  gl_FragColor = vec4(screen_get_color(p).rgb * ao, 1.0);
}
)";
    return C;
  }();
  return Code;
}

const std::string& SSREffectCode() {
  static const std::string Code = R"(uniform float near;
uniform float far;
uniform float defaultSurfaceGlossiness;
uniform mat4 tavrel_ViewProjectionMatrix;
uniform mat4 tavrel_ViewProjectionMatrixInverse;
uniform vec3 tavrel_CameraPosition;

float tavrel_ssr_linear(float z)
{
  return (2.0 * near) / (far + near - z * (far - near));
}

vec3 tavrel_ssr_screen_to_world(vec3 s)
{
  vec4 v = tavrel_ViewProjectionMatrixInverse * (vec4(s, 1.0) * 2.0 - 1.0);
  return v.xyz / v.w;
}

vec3 tavrel_ssr_world_to_screen(vec3 w)
{
  vec4 v = tavrel_ViewProjectionMatrix * vec4(w, 1.0);
  return (v.xyz / v.w) * 0.5 + 0.5;
}

void main(void)
{
  vec2 p = screenf_01_position;
  vec4 base = screenf_01_get_color(p);
  float z = screenf_01_get_depth(p);
  if (z == 1.0) {
    gl_FragColor = base;
    return;
  }
  vec2 pixel = vec2(1.0 / float(screen_width), 1.0 / float(screen_height));
  vec3 origin = tavrel_ssr_screen_to_world(vec3(p, z));
  vec2 pr = p + vec2(pixel.x, 0.0);
  vec2 pu = p + vec2(0.0, pixel.y);
  vec3 r = tavrel_ssr_screen_to_world(vec3(pr, screenf_01_get_depth(pr)));
  vec3 u = tavrel_ssr_screen_to_world(vec3(pu, screenf_01_get_depth(pu)));
  float glossiness = defaultSurfaceGlossiness;
  vec3 normal = normalize(cross(u - origin, r - origin));
  vec3 viewDirection = normalize(origin - tavrel_CameraPosition);
  vec3 direction = normalize(reflect(viewDirection, normal));

  bool hit = false;
  vec2 hitPosition = vec2(0.0);
  float strength = 0.0;
  float stepLength = 1.0;
  float source = tavrel_ssr_linear(z);
  vec2 nearby[4];
  nearby[0] = vec2(pixel.x, 0.0);
  nearby[1] = vec2(-pixel.x, 0.0);
  nearby[2] = vec2(0.0, pixel.y);
  nearby[3] = vec2(0.0, -pixel.y);
  for (int i = 0; i < 16; i++) {
    vec3 sampleWorld = origin + direction * stepLength;
    vec3 s = tavrel_ssr_world_to_screen(sampleWorld);
    vec3 surface = vec3(s.xy, screenf_01_get_depth(s.xy));
    vec3 surfaceWorld = tavrel_ssr_screen_to_world(surface);
    float dist = distance(surfaceWorld, origin);
    for (int k = 0; k < 5; k++) {
      float surfaceDepth = k == 0 ? surface.z : screenf_01_get_depth(s.xy + nearby[k - 1]);
      float linearSurface = tavrel_ssr_linear(surfaceDepth);
      if (!hit && linearSurface > source && abs(tavrel_ssr_linear(s.z) - linearSurface) < 0.0001) {
        hit = true;
        hitPosition = s.xy;
        strength = smoothstep(0.01, 1.0, dist) * (1.0 - smoothstep(20.0, 300.0, dist));
      }
    }
    stepLength = length(origin - surfaceWorld);
  }
  if (hit) {
    float e = 1.0 - clamp(distance(hitPosition, vec2(0.5, 0.5)), 0.0, 0.5) * 2.0;
    e = e * e;
    float a = e * glossiness * strength;
    base.rgb = (1.0 - a) * base.rgb + a * screenf_01_get_color(hitPosition).rgb;
  }
  gl_FragColor = base;
}
)";
  return Code;
}

// ---------------------------------------------------------------------------------------------
// The programs

namespace {
// Uniform names, made once (no string is made per frame).
const std::string& UniformName(int Index) {
  static const std::string Names[] = {"near", "far", "defaultSurfaceGlossiness", "tavrel_ViewProjectionMatrix",
                                      "tavrel_ViewProjectionMatrixInverse", "tavrel_CameraPosition", "tavrel_ssao_angle"};
  return Names[Index];
}
}  // namespace

TTavrelViewport::TSSAOScreenEffect::TSSAOScreenEffect(TTavrelViewport* AViewport) : Viewport(AViewport) {
  NeedsDepth = true;
  AttachScreenEffectShader(SSAOEffectCode());
  // In single precision and in the order the program computed them per pixel.
  for (int32_t Ring = 1; Ring <= 2; ++Ring)
    for (int32_t J = 0; J < 6 * Ring; ++J)
      SampleAngles.Add(static_cast<float>(J) * 2.0f * 3.14159265f / static_cast<float>(6 * Ring));
}

bool TTavrelViewport::TSSAOScreenEffect::SetupUniforms(uint32_t& BoundTextureUnits) {
  const bool Result = TGLSLScreenEffect::SetupUniforms(BoundTextureUnits);
  SetUniformSinglePolicy(UniformName(0), 1.0f, umIgnore);
  SetUniformSinglePolicy(UniformName(1), 1000.0f, umIgnore);
  SetUniformSingleListPolicy(UniformName(6), SampleAngles, umIgnore);
  return Result;
}

TTavrelViewport::TSSRScreenEffect::TSSRScreenEffect(TTavrelViewport* AViewport) : Viewport(AViewport) {
  NeedsDepth = true;
  AttachScreenEffectShader(SSREffectCode());
}

bool TTavrelViewport::TSSRScreenEffect::SetupUniforms(uint32_t& BoundTextureUnits) {
  const bool Result = TGLSLScreenEffect::SetupUniforms(BoundTextureUnits);
  SetUniformSinglePolicy(UniformName(0), 0.1f, umIgnore);
  SetUniformSinglePolicy(UniformName(1), 1000.0f, umIgnore);
  SetUniformSinglePolicy(UniformName(2), Viewport->ScreenSpaceReflectionsSurfaceGlossiness(), umIgnore);
  TMatrix4 ViewProjection = IdentityMatrix4;
  TVector3 CameraPosition;
  if (TTavrelCamera* C = Viewport->GetCamera()) {
    ViewProjection = C->ProjectionMatrix() * C->Matrix();
    if (C->HasWorldTransform()) CameraPosition = C->WorldTranslation();
  }
  TMatrix4 Inverse;
  if (!ViewProjection.TryInverse(Inverse)) Inverse = IdentityMatrix4;
  SetUniformMatrix4Policy(UniformName(3), ViewProjection, umIgnore);
  SetUniformMatrix4Policy(UniformName(4), Inverse, umIgnore);
  SetUniformVector3Policy(UniformName(5), CameraPosition, umIgnore);
  return Result;
}

TGLSLProgram* TTavrelViewport::SSAOEffect() const { return FSSAOEffect.get(); }
TGLSLProgram* TTavrelViewport::SSREffect() const { return FSSREffect.get(); }

void TTavrelViewport::EnsureSsaoEffect() {
  if (FSSAOEffectCreated) return;
  FSSAOEffectCreated = true;
  const TGLFeatures* F = GLFeatures();
  if (!F || !F->Shaders) return;
  auto Effect = std::make_unique<TSSAOScreenEffect>(this);
  Effect->Link();
  FSSAOEffect = std::move(Effect);
}

void TTavrelViewport::EnsureSsrEffect() {
  if (FSSREffectCreated) return;
  FSSREffectCreated = true;
  const TGLFeatures* F = GLFeatures();
  if (!F || !F->Shaders) return;
  auto Effect = std::make_unique<TSSRScreenEffect>(this);
  Effect->Link();
  FSSREffect = std::move(Effect);
}

void TTavrelViewport::FreeScreenSpaceEffects() {
  FSSAOEffect.reset();
  FSSREffect.reset();
  FSSAOEffectCreated = false;
  FSSREffectCreated = false;
}

int32_t TTavrelViewport::InternalExtraScreenEffectsCount() {
  if (FScreenSpaceAmbientOcclusion) EnsureSsaoEffect();
  if (FScreenSpaceReflections) EnsureSsrEffect();
  int32_t Result = (FScreenSpaceAmbientOcclusion && FSSAOEffect ? 1 : 0) + (FScreenSpaceReflections && FSSREffect ? 1 : 0);
  if (FItems && FItems->MainScene()) Result += FItems->MainScene()->ScreenEffectsCount();
  return Result;
}

TGLSLProgram* TTavrelViewport::InternalExtraGetScreenEffects(int32_t Index) {
  if (FScreenSpaceAmbientOcclusion) EnsureSsaoEffect();
  if (FScreenSpaceReflections) EnsureSsrEffect();
  if (FScreenSpaceAmbientOcclusion && FSSAOEffect) {
    if (Index == 0) return FSSAOEffect.get();
    --Index;
  }
  if (FScreenSpaceReflections && FSSREffect) {
    if (Index == 0) return FSSREffect.get();
    --Index;
  }
  if (FItems && FItems->MainScene()) return FItems->MainScene()->ScreenEffects(Index);
  return nullptr;
}

bool TTavrelViewport::InternalExtraScreenEffectsNeedDepth() {
  if (FScreenSpaceAmbientOcclusion) EnsureSsaoEffect();
  if (FScreenSpaceReflections) EnsureSsrEffect();
  if ((FScreenSpaceAmbientOcclusion && FSSAOEffect) || (FScreenSpaceReflections && FSSREffect)) return true;
  return FItems && FItems->MainScene() && FItems->MainScene()->ScreenEffectsNeedDepth();
}

}  // namespace tavrel
