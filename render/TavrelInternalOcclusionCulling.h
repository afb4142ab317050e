// Occlusion culling with hardware queries: each opaque shape is drawn inside a query whose
// result decides the next frame; a shape whose last query saw nothing is replaced by its
// bounding box, drawn invisibly inside a new query, until the box is seen again.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TavrelDelegates.h"
#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelVectors.h"
#include "render/TavrelRenderUnlitMesh.h"

namespace tavrel {

class TRenderParams;
struct TCollectedShape;
struct TRenderOnePassParams;

// Draws the invisible boxes and keeps the GL state for them.
class TOcclusionCullingUtilsRenderer {
 public:
  TOcclusionCullingUtilsRenderer();
  ~TOcclusionCullingUtilsRenderer();
  TOcclusionCullingUtilsRenderer(const TOcclusionCullingUtilsRenderer&) = delete;
  TOcclusionCullingUtilsRenderer& operator=(const TOcclusionCullingUtilsRenderer&) = delete;

  // Made on first use.
  std::unique_ptr<TTavrelRenderUnlitMesh> BoxMesh;
  bool StateSaved = false;
  bool SavedDepthBufferUpdate = true;
  TColorChannels SavedColorChannels = AllColorChannels;
  bool SavedCullFace = false;
  // Of the pass, set by the shapes renderer before the pass.
  TMatrix4 ProjectionMatrix = IdentityMatrix4;
  TMatrix4 CameraMatrix = IdentityMatrix4;
  // Of the shape whose box is drawn.
  TMatrix4 SceneTransform = IdentityMatrix4;

  // Depth writing, colour and face culling off (saved first), once until RestoreState.
  void SaveState();
  // ToDefaults: depth writing and all colour channels on, face culling off; else the saved
  // values back.
  void RestoreState(bool ToDefaults);
  // Draws Box (scene coordinates) invisibly; nothing for an empty box.
  void DrawBox(const TBox3D& Box);
  void GLContextClose();

  // The 36 indexes of the box's 12 triangles (corner bits: 1 maximum X, 2 Y, 4 Z).
  static const uint16_t BoxIndexes[36];
};

// What the shapes renderer draws for one shape.
using TRenderCollectedShapeEvent = TDelegate<void(TCollectedShape& Shape)>;

class TOcclusionCullingRenderer {
 public:
  TOcclusionCullingUtilsRenderer Utils;

  // Decides from the shape's last query, issues a new one (unless under the stencil test or for
  // a scene placed more than once) and draws the shape or its box.
  void Render(TCollectedShape& Shape, TRenderParams& Params, const TRenderOnePassParams& PassParams,
              const TRenderCollectedShapeEvent& RenderShape);
};

}  // namespace tavrel
