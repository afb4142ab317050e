// The lights of one shape: which of the global and scene lights reach it (switched on, within
// their radius, at most MaxLightsPerShape), given to its shader and, on the fixed-function
// pipeline, to the GL lights, whose state is kept per GL light and sent again only on change.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TavrelDelegates.h"
#include "x3d/nodes/X3DTraverseState.h"

namespace tavrel {

class TShape;
class TShader;
class TRenderingCamera;

// May change Render (initially the light's "on") for a light about to light Shape.
using TLightRenderEvent = TDelegate<void(TShape* Shape, const TLightInstance& Light, bool IsGlobal, bool& Render)>;

class TLightsRenderer {
 public:
  TLightsRenderer();

  TLightRenderEvent LightRenderEvent;
  TRenderingCamera* RenderingCamera = nullptr;
  // How often a GL light's state was found unchanged, and changed (fixed-function pipeline).
  int32_t LightsKept = 0;
  int32_t LightsChanged = 0;

  uint32_t MaxLightsPerShape() const { return FMaxLightsPerShape; }
  // With the fixed-function pipeline at most the GL lights.
  void SetMaxLightsPerShape(uint32_t Value);
  // As after construction (the storage kept): what a renderer pass starts with.
  void Reset(const TLightRenderEvent& ALightRenderEvent, TRenderingCamera* ARenderingCamera);

  // Chooses the lights of Shape from GlobalLights, then SceneLights (either may be nullptr) and
  // enables them in Shader; on the fixed-function pipeline sets up and switches the GL lights.
  void Render(TShape* Shape, const TLightInstancesList* GlobalLights, const TLightInstancesList* SceneLights,
              TShader& Shader);

 private:
  // Whether the light reaches the shape's box.
  static bool LightReaches(const TLightInstance& Light, TShader& Shader);
  void SetupFixedFunctionLight(int32_t GLLight, const TLightInstance& Light);

  struct TCacheEntry {
    bool Used = false;
    TX3DNode* Node = nullptr;
    TMatrix4 Transform;
  };
  std::vector<TCacheEntry> FCache;
  uint32_t FMaxLightsPerShape = 64;
};

}  // namespace tavrel
