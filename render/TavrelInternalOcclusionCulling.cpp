// Occlusion queries per shape and the invisible boxes.
#include "render/TavrelInternalOcclusionCulling.h"

#include <epoxy/gl.h>

#include "base/TavrelTimeUtils.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "render/TavrelGLShapes.h"
#include "scene/TavrelSceneCore.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

// Two triangles per side, in the order minimum Z, maximum X, maximum Z, minimum X, maximum Y,
// minimum Y. The first six indexes use corners 0 to 3, where bit 4 is clear.
const uint16_t TOcclusionCullingUtilsRenderer::BoxIndexes[36] = {0, 1, 3, 0, 3, 2, 1, 5, 7, 1, 7, 3,
                                                                 5, 4, 6, 5, 6, 7, 4, 0, 2, 4, 2, 6,
                                                                 2, 3, 7, 2, 7, 6, 0, 4, 5, 0, 5, 1};

TOcclusionCullingUtilsRenderer::TOcclusionCullingUtilsRenderer() = default;

TOcclusionCullingUtilsRenderer::~TOcclusionCullingUtilsRenderer() = default;

void TOcclusionCullingUtilsRenderer::SaveState() {
  // A second save would record the switched-off values as the ones to restore.
  if (StateSaved) return;
  if (!BoxMesh) {
    BoxMesh = std::make_unique<TTavrelRenderUnlitMesh>(false);
    BoxMesh->SetIndexes(BoxIndexes, 36);
  }
  TRenderContext* C = RenderContext();
  SavedDepthBufferUpdate = C->DepthBufferUpdate();
  SavedColorChannels = C->ColorChannels();
  SavedCullFace = C->CullFace();
  C->SetDepthBufferUpdate(false);
  C->SetColorChannels(TColorChannels{});
  // With culling off, the box still yields samples from its back sides when the camera is inside
  // it.
  C->SetCullFace(false);
  const TGLFeatures* F = GLFeatures();
  if (F && F->EnableFixedFunction) C->SetFixedFunctionLighting(false);
  StateSaved = true;
}

void TOcclusionCullingUtilsRenderer::RestoreState(bool ToDefaults) {
  if (!StateSaved) return;
  TRenderContext* C = RenderContext();
  if (ToDefaults) {
    C->SetDepthBufferUpdate(true);
    C->SetColorChannels(AllColorChannels);
    C->SetCullFace(false);
  } else {
    C->SetDepthBufferUpdate(SavedDepthBufferUpdate);
    C->SetColorChannels(SavedColorChannels);
    C->SetCullFace(SavedCullFace);
  }
  StateSaved = false;
}

void TOcclusionCullingUtilsRenderer::DrawBox(const TBox3D& Box) {
  if (Box.IsEmpty()) return;
  // This also creates BoxMesh, so it must come before the mesh is used. The state stays off
  // afterwards and needs RestoreState before a normal draw.
  SaveState();
  TVector4 Corners[8];
  // Corner 5 has bits 1 and 4, so it takes maximum X, minimum Y and maximum Z.
  for (int I = 0; I < 8; ++I)
    Corners[I] = {Box.Data[(I & 1) ? 1 : 0].X, Box.Data[(I & 2) ? 1 : 0].Y, Box.Data[(I & 4) ? 1 : 0].Z, 1};
  BoxMesh->ModelViewProjection = ProjectionMatrix * CameraMatrix * SceneTransform;
  BoxMesh->SetVertexes(Corners, 8, true);
  BoxMesh->Render(pmTriangles);
}

void TOcclusionCullingUtilsRenderer::GLContextClose() { BoxMesh.reset(); }

void TOcclusionCullingRenderer::Render(TCollectedShape& Collected, TRenderParams& Params,
                                       const TRenderOnePassParams& PassParams,
                                       const TRenderCollectedShapeEvent& RenderShape) {
  TGLShape* Shape = Collected.Shape;
  bool Visible = true;
  const int64_t FrameId = TFramesPerSecond::RenderedFrameId();
  if (Shape->OcclusionQueryAsked && Shape->OcclusionQueryId != 0) {
    // A result older than the last frame says nothing about now (the shape was not drawn).
    if (FrameId - Shape->OcclusionQueryAskedFrameId <= 1) {
      GLuint SamplesCount = 0;
      // This waits until the result is ready, and must precede glBeginQuery, which discards the
      // old result of the same id.
      glGetQueryObjectuiv(Shape->OcclusionQueryId, GL_QUERY_RESULT, &SamplesCount);
      Visible = SamplesCount != 0;
    }
  }
  TTavrelSceneCore* Scene = Shape->ParentScene();
  // Samples failing the stencil test are not counted, so a shape could look hidden there. A shape
  // has a single query id, which a second placement of its scene would overwrite.
  const bool NewQuery = !PassParams.InsideStencilTest && (!Scene || Scene->WorldReferences() <= 1);
  if (!NewQuery) {
    if (Visible) RenderShape(Collected);
    return;
  }
  Shape->OcclusionQueryAsked = true;
  if (Shape->OcclusionQueryId == 0) glGenQueries(1, &Shape->OcclusionQueryId);
  glBeginQuery(GL_SAMPLES_PASSED, Shape->OcclusionQueryId);
  if (Visible) {
    RenderShape(Collected);
  } else {
    Utils.SceneTransform = Collected.SceneTransform;
    // In the depth range the shape itself would be drawn in (what the last draw left may be
    // another).
    RenderContext()->SetDepthRange(Collected.DepthRange);
    Utils.DrawBox(Shape->BoundingBox());
    // Counted in pass 0 only, so several passes do not count a box repeatedly.
    if (Params.Pass == 0) ++Params.Statistics.BoxesOcclusionQueried;
  }
  glEndQuery(GL_SAMPLES_PASSED);
  Shape->OcclusionQueryAskedFrameId = FrameId;
}

}  // namespace tavrel
