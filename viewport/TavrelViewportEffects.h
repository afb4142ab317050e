// The viewport's own screen effects: screen-space ambient occlusion and screen-space
// reflections, GLSL programs over the rendered colour and depth.
#pragma once

#include <string>

#include "base/TavrelLists.h"
#include "render/TavrelScreenEffects.h"
#include "viewport/TavrelViewport.h"

namespace tavrel {

class TTavrelViewport::TSSAOScreenEffect : public TGLSLScreenEffect {
 public:
  explicit TSSAOScreenEffect(TTavrelViewport* AViewport);
  bool SetupUniforms(uint32_t& BoundTextureUnits) override;
  TTavrelViewport* Viewport;
  // The angle of each of the 18 samples, ring 1 first (uniform "tavrel_ssao_angle").
  TSingleList SampleAngles;
};

class TTavrelViewport::TSSRScreenEffect : public TGLSLScreenEffect {
 public:
  explicit TSSRScreenEffect(TTavrelViewport* AViewport);
  bool SetupUniforms(uint32_t& BoundTextureUnits) override;
  TTavrelViewport* Viewport;
};

// The fragment code of the two effects (after the screen-effect library).
const std::string& SSAOEffectCode();
const std::string& SSREffectCode();

}  // namespace tavrel
