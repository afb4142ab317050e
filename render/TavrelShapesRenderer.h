// Rendering a world in two steps. While the viewport walks its transform tree, every rendered
// scene adds its visible shapes to a TShapesCollector (nothing is drawn). Then, for each pass,
// the viewport selects the shapes of the pass into a second collector (CollectFrom) and hands it
// to a TShapesRenderer, which sorts them, applies occlusion culling or dynamic batching, sets
// blending and draws each shape through its TRenderer with the shape's wireframe effect.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TavrelDelegates.h"
#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelRenderOptions.h"
#include "render/TavrelGLShapes.h"
#include "render/TavrelInternalBatchShapes.h"
#include "render/TavrelInternalBlending.h"
#include "render/TavrelInternalOcclusionCulling.h"
#include "render/TavrelRenderer.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

// What a render event receives with the pass parameters.
struct TRenderEventParams {
  TMatrix4 SceneTransform = IdentityMatrix4;
  TTavrelRenderOptions* RenderOptions = nullptr;
  void* Data = nullptr;
};
using TRenderEvent = TDelegate<void(TRenderEventParams& EventParams, const TRenderOnePassParams& PassParams)>;

// An event that a pass runs before it draws its shapes.
struct TCollectedRenderEvent {
  TRenderEvent Event;
  TRenderEventParams EventParams;
};
using TRenderEventList = std::vector<TCollectedRenderEvent>;

class TShapesCollector {
 public:
  // The collector that receives shapes from the scenes owns its collected shapes; a per-pass
  // collector refers to the same records.
  explicit TShapesCollector(bool OwnsCollectedShapes);
  ~TShapesCollector();
  TShapesCollector(const TShapesCollector&) = delete;
  TShapesCollector& operator=(const TShapesCollector&) = delete;

  TCollectedShapeList& Shapes() { return FShapes; }
  const TCollectedShapeList& Shapes() const { return FShapes; }
  // Null until the first need.
  TRenderEventList* RenderEvents() const { return FRenderEvents.get(); }
  TRenderEventList& RenderEventsCreate();

  void Clear();
  // Collects Shape drawn with Transformation's matrix (copied).
  void Add(TGLShape* Shape, TTavrelRenderOptions* RenderOptions, const TTransformation& Transformation,
           bool SceneTransformDynamic, TDepthRange DepthRange, bool ReceiveShadowVolumes);
  // Appends the shapes of Source whose blending bit (1 opaque, 2 blended) is in PassMask and
  // whose ReceiveShadowVolumes bit (1 false, 2 true) is in ReceiversFilter, in Source's order;
  // copies Source's render events.
  void CollectFrom(const TShapesCollector& Source, uint8_t PassMask, uint8_t ReceiversFilter);

 private:
  TCollectedShapeList FShapes;
  std::unique_ptr<TRenderEventList> FRenderEvents;
};

// Forces dynamic batching on every shapes renderer (off at start).
inline bool DynamicBatchingForced = false;
// Replaces every shape's wireframe effect when above 0: the effect + 1 (so 0 means none).
inline int32_t InternalWireframeOverride = 0;

class TShapesRenderer {
 public:
  TShapesRenderer();
  ~TShapesRenderer();
  TShapesRenderer(const TShapesRenderer&) = delete;
  TShapesRenderer& operator=(const TShapesRenderer&) = delete;

  TOcclusionCullingRenderer& OcclusionCullingRenderer() { return FOcclusionCullingRenderer; }
  TBlendingRenderer& BlendingRenderer() { return FBlendingRenderer; }
  TRenderer* Renderer() const { return FRenderer.get(); }
  // Null until batching is first used.
  TBatchShapes* BatchShapes() const { return FBatchShapes.get(); }

  bool DynamicBatching = false;
  bool OcclusionCulling() const { return FOcclusionCulling; }
  void SetOcclusionCulling(bool Value) { FOcclusionCulling = Value; }
  TShapeSort OcclusionSort = sortNone;
  TShapeSort BlendingSort = sortNone;
  TShapeSortEvent OnCustomShapeSort;

  // One pass: render events, sorting, blending, drawing (batching merges compatible shapes;
  // occlusion culling wins when both are asked for).
  void Render(TShapesCollector& Collector, TRenderParams& Params, const TRenderOnePassParams& PassParams);
  // Prepares the batching pool shapes when batching is active.
  void PrepareResources();
  void GLContextClose();

  bool BatchingActive() const;
  bool OcclusionCullingActive() const;

 private:
  void LightRender(TShape* Shape, const TLightInstance& Light, bool IsGlobal, bool& Render);
  void LightRenderNoShadowVolumes(TShape* Shape, const TLightInstance& Light, bool IsGlobal, bool& Render);
  void RenderShape(TCollectedShape& Shape);
  void RenderShapeThroughOcclusion(TCollectedShape& Shape, const TRenderOnePassParams& PassParams);
  void DrawFilled(TCollectedShape& Shape);
  void DrawWireframe(TCollectedShape& Shape, bool SolidColor);

  TOcclusionCullingRenderer FOcclusionCullingRenderer;
  TBlendingRenderer FBlendingRenderer;
  std::unique_ptr<TRenderer> FRenderer;
  std::unique_ptr<TBatchShapes> FBatchShapes;
  bool FOcclusionCulling = false;
  // The pass being drawn.
  TRenderParams* FParams = nullptr;
  bool FUsingBlending = false;
};

}  // namespace tavrel
