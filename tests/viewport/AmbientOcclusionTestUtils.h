// The viewport's ambient occlusion in the form its algorithm reads, for the tests that compare
// the viewport's program with it and for its benchmark's peer.
#pragma once

#include <cstdint>

#include "render/TavrelScreenEffects.h"

namespace tavrel::testing {

// The ambient occlusion as its algorithm reads: the rings and their samples in two nested loops,
// each sample's angle, cosine and sine computed per pixel.
inline constexpr const char* PlainOcclusionCode = R"(uniform float near;
uniform float far;

float plain_linear(float z)
{
  return (2.0 * near) / (far + near - z * (far - near));
}

float plain_compare(float d1, float d2)
{
  float diff = d1 - d2;
  return min(0.8, max(0.0, diff - 0.0001) * 100.0) *
    sqrt(clamp(1.0 - diff / (60.0 / (far - near)), 0.0, 1.0));
}

void main(void)
{
  ivec2 p = screen_position();
  float depth = plain_linear(screen_get_depth_fast(p));
  vec2 pf = vec2(p);
  vec2 n;
  n.x = fract(sin(dot(pf, vec2(12.9898, 78.233))) * 43758.5453) * 0.004;
  n.y = fract(sin(dot(pf, vec2(12.9898, 78.233) * 2.0)) * 43758.5453) * 0.004;
  float clamped = clamp(depth, 0.05, 1.0);
  float w = (1.0 / float(screen_width)) / clamped + n.x * (1.0 - n.x);
  float h = (1.0 / float(screen_height)) / clamped + n.y * (1.0 - n.y);
  w = w * float(screen_width) / 2.0;
  h = h * float(screen_height) / 2.0;
  float ao = 0.0;
  float s = 0.0;
  float fade = 1.0;
  for (int i = 0; i < 3; i++) {
    fade *= 0.5;
    for (int j = 0; j < 6 * i; j++) {
      float angle = float(j) * 2.0 * 3.14159265 / float(6 * i);
      ivec2 offset = ivec2(int(cos(angle) * float(i) * w), int(sin(angle) * float(i) * h));
      float d = plain_linear(screen_get_depth_fast(p + offset));
      ao += plain_compare(depth, d) * fade;
      s += fade;
    }
  }
  ao = 1.0 - ao / s;
  ao = ao * 0.8 + 0.2;
  gl_FragColor = vec4(screen_get_color(p).rgb * ao, 1.0);
}
)";

// The plain form's program, with the viewport effect's fixed near and far.
class TPlainOcclusionEffect : public TGLSLScreenEffect {
 public:
  TPlainOcclusionEffect() {
    NeedsDepth = true;
    AttachScreenEffectShader(PlainOcclusionCode);
  }
  bool SetupUniforms(uint32_t& BoundTextureUnits) override {
    SetUniformSinglePolicy("near", 1.0f, umIgnore);
    SetUniformSinglePolicy("far", 1000.0f, umIgnore);
    return TGLSLScreenEffect::SetupUniforms(BoundTextureUnits);
  }
};

}  // namespace tavrel::testing
