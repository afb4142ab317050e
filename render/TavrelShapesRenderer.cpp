// The shapes collector and the shapes renderer.
#include "render/TavrelShapesRenderer.h"

#include <epoxy/gl.h>

#include "base/TavrelExceptions.h"
#include "base/TavrelProfiler.h"
#include "glbase/TavrelGLUtils.h"
#include "scene/TavrelSceneCore.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TShapesCollector

TShapesCollector::TShapesCollector(bool OwnsCollectedShapes) : FShapes(OwnsCollectedShapes) {}
TShapesCollector::~TShapesCollector() = default;

// The list is made once and then reused: Clear empties it without freeing it, so a later
// RenderEvents() can return an empty list rather than null.
TRenderEventList& TShapesCollector::RenderEventsCreate() {
  if (!FRenderEvents) FRenderEvents = std::make_unique<TRenderEventList>();
  return *FRenderEvents;
}

void TShapesCollector::Clear() {
  FShapes.Clear();
  if (FRenderEvents) FRenderEvents->clear();
}

// Shape and RenderOptions are kept as pointers, so both must stay alive until the passes that draw
// this record are over.
void TShapesCollector::Add(TGLShape* Shape, TTavrelRenderOptions* RenderOptions, const TTransformation& Transformation,
                           bool SceneTransformDynamic, TDepthRange DepthRange, bool ReceiveShadowVolumes) {
  TCollectedShape* C = FShapes.AddNew();
  C->Shape = Shape;
  C->RenderOptions = RenderOptions;
  C->SceneTransform = Transformation.Transform;
  C->SceneTransformDynamic = SceneTransformDynamic;
  C->DepthRange = DepthRange;
  C->ReceiveShadowVolumes = ReceiveShadowVolumes;
}

// Each shape gives one bit per question, and both must be set in the filters. With PassMask 2 and
// ReceiversFilter 1, a blended shape that does not receive shadow volumes gives 2 and 1 and is
// taken; an opaque one gives 1, and 2 & 1 is 0, so it is skipped. A filter of 3 lets both kinds
// through.
void TShapesCollector::CollectFrom(const TShapesCollector& Source, uint8_t PassMask, uint8_t ReceiversFilter) {
  for (TCollectedShape* C : Source.FShapes) {
    const uint8_t BlendingBit = UseBlending(*C) ? 2 : 1;
    const uint8_t ReceiverBit = C->ReceiveShadowVolumes ? 2 : 1;
    // The same record is shared, not copied, so a change made through this collector is seen in
    // Source too.
    if ((PassMask & BlendingBit) && (ReceiversFilter & ReceiverBit)) FShapes.Add(C);
  }
  // Unlike the shapes, which are appended, the events are replaced. After two calls only the
  // second source's events remain, and a source without a list removes the one held here.
  if (Source.FRenderEvents) {
    TRenderEventList& Events = RenderEventsCreate();
    Events = *Source.FRenderEvents;
  } else {
    FRenderEvents.reset();
  }
}

// ---------------------------------------------------------------------------------------------
// TShapesRenderer

TShapesRenderer::TShapesRenderer() : FRenderer(std::make_unique<TRenderer>(nullptr)) {}
TShapesRenderer::~TShapesRenderer() = default;

// Needs the user's switch as well as a current GL feature set that can count query samples;
// without a feature set the answer is false.
bool TShapesRenderer::OcclusionCullingActive() const {
  if (!FOcclusionCulling) return false;
  const TGLFeatures* F = GLFeatures();
  return F && F->OcclusionQuery && F->VertexBufferObject && F->QueryCounterBits > 0;
}

// Even forced batching gives way to occlusion culling, so Render never has both active in a pass.
bool TShapesRenderer::BatchingActive() const {
  return (DynamicBatching || DynamicBatchingForced) && !OcclusionCullingActive();
}

// Only ever clears Render, so a light refused earlier stays refused. Lights that are not global,
// or have no node, pass through unchanged.
void TShapesRenderer::LightRender(TShape* Shape, const TLightInstance& Light, bool IsGlobal, bool& Render) {
  // The scene lights its own shapes already, except with the headlight (never one of the scene's
  // lights, even when it is a node of the scene).
  if (IsGlobal && Light.Node && Light.Node->Scene() == static_cast<TX3DEventsEngine*>(Shape->ParentScene()) &&
      !static_cast<TAbstractLightNode*>(Light.Node)->InternalHeadlight())
    Render = false;
}

void TShapesRenderer::LightRenderNoShadowVolumes(TShape* Shape, const TLightInstance& Light, bool IsGlobal,
                                                 bool& Render) {
  if (Light.Node && static_cast<TAbstractLightNode*>(Light.Node)->FdShadowVolumes->Value()) Render = false;
  LightRender(Shape, Light, IsGlobal, Render);
}

void TShapesRenderer::Render(TShapesCollector& Collector, TRenderParams& Params,
                             const TRenderOnePassParams& PassParams) {
  // Events run before the test for an empty list, so a pass without shapes still fires them.
  if (TRenderEventList* Events = Collector.RenderEvents())
    for (TCollectedRenderEvent& E : *Events)
      if (E.Event) E.Event(E.EventParams, PassParams);
  TCollectedShapeList& Shapes = Collector.Shapes();
  if (Shapes.Empty()) return;

  const TLightRenderEvent LightEvent =
      PassParams.DisableShadowVolumeCastingLights
          ? TLightRenderEvent(this, &TShapesRenderer::LightRenderNoShadowVolumes)
          : TLightRenderEvent(this, &TShapesRenderer::LightRender);
  // RenderShape, DrawFilled and the occlusion path read these two fields, so they must be set
  // before the first draw.
  FParams = &Params;
  FUsingBlending = PassParams.UsingBlending;

  TRenderingCamera* Camera = Params.RenderingCamera;
  const bool Occlusion = OcclusionCullingActive();
  const bool Batching = BatchingActive();
  if (Batching) {
    if (!FBatchShapes) FBatchShapes = std::make_unique<TBatchShapes>();
    // The batch object outlives the pass, so the flag is reset here and raised again below only
    // for a blended pass.
    FBatchShapes->BlendedPass = false;
  }
  if (Occlusion) {
    FOcclusionCullingRenderer.Utils.ProjectionMatrix = RenderContext()->ProjectionMatrix();
    FOcclusionCullingRenderer.Utils.CameraMatrix = Camera->CurrentMatrix();
  }
  FrameProfiler().StartMetric(fmRenderShapesSorting);
  Shapes.OnCustomShapeSort = OnCustomShapeSort;
  if (PassParams.UsingBlending) {
    if (Batching) FBatchShapes->BlendedPass = true;
    Shapes.SortBackToFront(Camera->View, BlendingSort);
    FBlendingRenderer.RenderBegin();
  } else {
    Shapes.SortFrontToBack(Camera->View, OcclusionSort);
  }
  FrameProfiler().StopMetric(fmRenderShapesSorting);

  // This event answers by the light and the shape's scene only (the other one reads a field
  // of the light too, so those passes make their set-ups each time).
  FRenderer->LightRenderEventByScene = !PassParams.DisableShadowVolumeCastingLights;
  FRenderer->RenderBegin(Params.GlobalLights(), Camera, LightEvent, Params.Pass, 0, Params.UserPass,
                         &Params.Statistics);
  // Undoes the set-up of the pass; shared by the normal and the failing exit so that blending,
  // occlusion state and the renderer are closed on both.
  const auto End = [&] {
    if (PassParams.UsingBlending) FBlendingRenderer.RenderEnd();
    if (Occlusion) FOcclusionCullingRenderer.Utils.RestoreState(true);
    FRenderer->RenderEnd();
  };
  try {
    // Each draw asks for the memory of the draws a few shapes on (see PrefetchShape).
    const int32_t Count = Shapes.Count();
    // The prefetches are staged so that each finds what the one before fetched. Record 8 is
    // fetched at I = 0, its Shape is followed at I = 4, and its draw data is asked for at I = 6.
    // The bounds tests keep the look-ahead inside the list.
    for (int32_t I = 0; I < Count; ++I) {
      if (I + 8 < Count) __builtin_prefetch(Shapes[I + 8]);
      if (I + 4 < Count) Shapes[I + 4]->Shape->PrefetchShape();
      if (I + 2 < Count) Shapes[I + 2]->Shape->PrefetchDraw(FRenderer->RenderingPass());
      TCollectedShape* C = Shapes[I];
      // A shape that Collect accepts is not drawn here but after the loop, as part of a merged
      // shape; one it refuses is drawn at once.
      if (!Batching || !FBatchShapes->Collect(C)) RenderShapeThroughOcclusion(*C, PassParams);
    }
    if (Batching) {
      FBatchShapes->Commit();
      // Merged shapes are built during the pass, so their resources are prepared just before
      // drawing. They go straight to RenderShape, as batching implies that occlusion culling is
      // off.
      for (TCollectedShape* C : FBatchShapes->Collected) {
        C->Shape->PrepareResources();
        RenderShape(*C);
      }
      FBatchShapes->FreeCollected();
    }
  } catch (...) {
    if (Batching) FBatchShapes->FreeCollected();
    End();
    throw;
  }
  End();
}

// Culling applies to the screen target only; other targets draw directly. RenderShape is handed
// over as a callback, so a shape is counted in the statistics only when that callback runs.
void TShapesRenderer::RenderShapeThroughOcclusion(TCollectedShape& Shape, const TRenderOnePassParams& PassParams) {
  if (OcclusionCullingActive() && FParams->RenderingCamera->Target == rtScreen)
    FOcclusionCullingRenderer.Render(Shape, *FParams, PassParams,
                                     TRenderCollectedShapeEvent(this, &TShapesRenderer::RenderShape));
  else
    RenderShape(Shape);
}

void TShapesRenderer::DrawFilled(TCollectedShape& Shape) {
  const int32_t Target = FParams->RenderingCamera->Target;
  // Shadow maps ignore the shape's own depth range and use the full one, so that all depths in the
  // map share one scale.
  const TDepthRange Range = (Target == rtShadowMap || Target == rtVarianceShadowMap) ? drFull : Shape.DepthRange;
  FRenderer->RenderShape(Shape.Shape, Shape.RenderOptions, Shape.SceneTransform, Shape.SceneTransformDynamic, Range);
}

// With SolidColor, the shape's own render options are changed for the draw. They can serve other
// shapes too, so the saved mode and colour are put back even when the draw throws.
void TShapesRenderer::DrawWireframe(TCollectedShape& Shape, bool SolidColor) {
  TTavrelRenderOptions* O = Shape.RenderOptions;
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  if (SolidColor) {
    const TRenderingMode SavedMode = O->InternalRenderingMode();
    const TTavrelColorRGB SavedColor = O->SolidColor();
    O->SetInternalRenderingMode(rmSolidColor);
    O->SetSolidColor(O->WireframeColor());
    try {
      DrawFilled(Shape);
    } catch (...) {
      O->SetInternalRenderingMode(SavedMode);
      O->SetSolidColor(SavedColor);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      throw;
    }
    O->SetInternalRenderingMode(SavedMode);
    O->SetSolidColor(SavedColor);
  } else {
    DrawFilled(Shape);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void TShapesRenderer::RenderShape(TCollectedShape& Shape) {
  // Counted in pass 0 only, so drawing the same shape again in a later pass does not raise the
  // totals.
  if (FParams->Pass == 0) {
    TRenderStatistics& S = FParams->Statistics;
    ++S.ShapesRendered;
    if (FUsingBlending) ++S.ShapesRenderedBlending;
  }
  // State still held from an occlusion query must be undone first, or the shape would be drawn
  // under it.
  if (FOcclusionCullingRenderer.Utils.StateSaved) FOcclusionCullingRenderer.Utils.RestoreState(false);
  FBlendingRenderer.BeforeRenderShape(Shape.Shape, Shape.RenderOptions);

  TWireframeEffect Effect = Shape.RenderOptions->WireframeEffect();
  // The stored value is the effect plus 1, so 1 selects the effect with value 0. A wireframe-only
  // shape keeps its effect under a solid-wireframe override, since that would add a fill it does
  // not have.
  if (InternalWireframeOverride > 0) {
    const auto Override = static_cast<TWireframeEffect>(InternalWireframeOverride - 1);
    if (!(Override == weSolidWireframe && Effect == weWireframeOnly)) Effect = Override;
  }
  TTavrelRenderOptions* O = Shape.RenderOptions;
  TRenderContext* Context = RenderContext();
  switch (Effect) {
    case weNormal:
      // Filled draws use internal pass 0 and line draws pass 1, which keeps the two draws of one
      // shape apart in the renderer.
      FRenderer->UpdateInternalPass(0);
      DrawFilled(Shape);
      break;
    case weWireframeOnly:
      FRenderer->UpdateInternalPass(1);
      // Lines keep the shape's normal look unless its options already ask for a solid colour; then
      // the wireframe colour is used.
      DrawWireframe(Shape, O->InternalRenderingMode() == rmSolidColor);
      break;
    case weSolidWireframe: {
      FRenderer->UpdateInternalPass(0);
      // The offset covers the fill only: positive values push it back, so the lines drawn at the
      // true depth are not lost in it. It is restored before the lines for that reason.
      const TPolygonOffset Saved = Context->PolygonOffset();
      Context->PolygonOffsetEnable(O->SolidWireframeScale(), O->SolidWireframeBias());
      DrawFilled(Shape);
      Context->SetPolygonOffset(Saved);
      FRenderer->UpdateInternalPass(1);
      DrawWireframe(Shape, true);
      break;
    }
    case weSilhouette: {
      FRenderer->UpdateInternalPass(0);
      DrawFilled(Shape);
      FRenderer->UpdateInternalPass(1);
      // Here the lines are offset instead of the fill. Pushed back by positive values, they are
      // hidden behind the fill except around the outline.
      const TPolygonOffset Saved = Context->PolygonOffset();
      Context->PolygonOffsetEnable(O->SilhouetteScale(), O->SilhouetteBias());
      DrawWireframe(Shape, true);
      Context->SetPolygonOffset(Saved);
      break;
    }
    // The override is cast without a range check, so a value beyond the known effects ends here.
    default:
      throw EInternalError("Render: RenderOptions.WireframeEffect ?");
  }
}

// Works in two steps: first the resources of each pool shape, then a trial run of each through the
// renderer with PrepareRenderShape set. Does nothing while batching is inactive.
void TShapesRenderer::PrepareResources() {
  if (!BatchingActive()) return;
  if (!FBatchShapes) FBatchShapes = std::make_unique<TBatchShapes>();
  for (int32_t I = 0; I < TBatchShapes::PoolShapesCount(); ++I) {
    TGLShape* Pool = FBatchShapes->PoolShape(I);
    if (Pool->RenderOptionsOverride) {
      Pool->PrepareResources();
      continue;
    }
    // A pool shape without options borrows a local object, so the pointer must be cleared before
    // that object goes out of scope.
    TTavrelRenderOptions Options(nullptr);
    Pool->RenderOptionsOverride = &Options;
    Pool->PrepareResources();
    Pool->RenderOptionsOverride = nullptr;
  }
  // The earlier value is saved and put back on both exits, so a caller that had already set it
  // keeps its setting.
  const int32_t SavedPrepare = FRenderer->PrepareRenderShape;
  FRenderer->PrepareRenderShape = 1;
  TTavrelRenderOptions Options(nullptr);
  TRenderingCamera Camera;
  // No viewport is passed in, so a fixed camera at Z = 10 looking towards the origin serves for
  // the run, with no lights and no statistics.
  Camera.FromViewVectors(TViewVectors{{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, IdentityMatrix4);
  try {
    FRenderer->RenderBegin(nullptr, &Camera, TLightRenderEvent(), 0, 0, 0, nullptr);
    for (int32_t I = 0; I < TBatchShapes::PoolShapesCount(); ++I) {
      TGLShape* Pool = FBatchShapes->PoolShape(I);
      Pool->Fog = nullptr;
      FRenderer->RenderShape(Pool, &Options, IdentityMatrix4, false, drFull);
    }
    FRenderer->RenderEnd();
  } catch (...) {
    FRenderer->PrepareRenderShape = SavedPrepare;
    throw;
  }
  FRenderer->PrepareRenderShape = SavedPrepare;
}

void TShapesRenderer::GLContextClose() {
  FOcclusionCullingRenderer.Utils.GLContextClose();
  if (FBatchShapes) FBatchShapes->GLContextClose();
}

}  // namespace tavrel
