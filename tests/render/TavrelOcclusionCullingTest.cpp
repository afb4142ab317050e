// Occlusion culling: a box hidden behind another is replaced by its invisible bounding box from
// the next frame (and counted), comes back the frame after its box is seen again, is drawn
// again when it returns after two frames away; passes under the stencil test issue no queries;
// an empty box still runs its query; the box mesh and the saved state.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "base/TavrelTimeUtils.h"
#include "glbase/GLCallRecorder.h"
#include "render/GLShapesTestUtils.h"
#include "render/TavrelInternalOcclusionCulling.h"
#include "transform/TavrelRootTransform.h"

namespace tavrel {
namespace {

using testing::TGLCallRecorder;

// A wall in front of the camera (DEF Wall) and a small box behind it (DEF Hidden).
const std::string WallAndBox = R"(
Transform { translation 0 0 1 children Shape { appearance Appearance { material Material { } }
  geometry DEF Wall IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } coordIndex [ 0 1 2 3 ] } } }
Transform { translation 0 0 -2 children Shape { appearance Appearance { material Material { emissiveColor 1 1 1 } }
  geometry DEF Hidden Box { size 0.5 0.5 0.5 } } }
)";

class OcclusionCulling : public testing::GLShapesTest {
 protected:
  void SetUp() override {
    GLShapesTest::SetUp();
    if (!Context) return;
    const TGLFeatures* F = GLFeatures();
    if (!F->OcclusionQuery || F->QueryCounterBits <= 0) GTEST_SKIP() << "No occlusion queries";
    Harness = std::make_unique<testing::TPassHarness>(*Renderer, Camera->Camera);
    Harness->OcclusionCulling = true;
  }
  void TearDown() override {
    Harness.reset();
    GLShapesTest::TearDown();
  }
  // One frame of the shapes whose geometry names are in Names (all when empty); the shapes drawn.
  int32_t Frame(testing::TGLShapesTestScene& Scene, const std::string& Names = std::string()) {
    Fps.UpdateBegin();
    Fps.RenderBegin();
    TCollectedShapeList List(true);
    testing::CollectShapes(List, Scene);
    TCollectedShapeList Pass(false);
    for (TCollectedShape* C : List)
      if (Names.empty() || Names.find(C->Shape->OriginalGeometry()->X3DName()) != std::string::npos) Pass.Add(C);
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth}, TTavrelColor{0, 0, 0, 1});
    RenderContext()->SetDepthTest(true);
    Harness->Drawn = 0;
    Harness->Params.Statistics = TRenderStatistics{};
    Harness->Pass(Pass);
    Fps.RenderEnd();
    return Harness->Drawn;
  }
  TGLShape* Shape(testing::TGLShapesTestScene& Scene, const std::string& Name) {
    for (TGLShape* S : Scene.GLShapes())
      if (S->OriginalGeometry()->X3DName() == Name) return S;
    return nullptr;
  }
  TFramesPerSecond Fps;
  std::unique_ptr<testing::TPassHarness> Harness;
};

TEST_F(OcclusionCulling, HiddenShapeIsReplacedByItsBoxAndComesBack) {
  auto& Scene = Load(WallAndBox);
  TGLShape* Hidden = Shape(Scene, "Hidden");
  // First frame: nothing known, both drawn inside queries.
  EXPECT_EQ(Frame(Scene), 2);
  EXPECT_TRUE(Hidden->OcclusionQueryAsked);
  EXPECT_NE(Hidden->OcclusionQueryId, 0u);
  EXPECT_EQ(Harness->Params.Statistics.BoxesOcclusionQueried, 0);
  // Its query saw nothing: from now on only its box is drawn (invisibly), and counted.
  for (int I = 0; I < 2; ++I) {
    TGLCallRecorder Recorder;
    EXPECT_EQ(Frame(Scene), 1);
    EXPECT_EQ(Harness->Params.Statistics.BoxesOcclusionQueried, 1);
    EXPECT_EQ(Recorder.Count("glBeginQuery"), 2);
    EXPECT_EQ(Recorder.Count("glEndQuery"), 2);
    EXPECT_EQ(Recorder.Count("glDrawElements") + Recorder.Count("glDrawArrays"), 2);
  }
  // The wall goes: the box is seen in this frame, the shape drawn in the next.
  EXPECT_EQ(Frame(Scene, "Hidden"), 0);
  EXPECT_EQ(Harness->Params.Statistics.BoxesOcclusionQueried, 1);
  EXPECT_EQ(Frame(Scene, "Hidden"), 1);
  EXPECT_EQ(Harness->Params.Statistics.BoxesOcclusionQueried, 0);
  // Drawn in every frame since it is in view.
  EXPECT_EQ(Frame(Scene, "Hidden"), 1);
  EXPECT_GT(testing::PixelAt(*Read(), 16, 16)[0], 100);
}

TEST_F(OcclusionCulling, ShapeBackAfterTwoFramesAwayIsDrawnWhateverItsOldQuerySaid) {
  auto& Scene = Load(WallAndBox);
  Frame(Scene);
  EXPECT_EQ(Frame(Scene), 1);
  // Out of view for two frames (not collected), then back behind no wall.
  Frame(Scene, "-");
  Frame(Scene, "-");
  EXPECT_EQ(Frame(Scene, "Hidden"), 1);
}

class TOcclusionTestRoot : public TTavrelAbstractRootTransform {
 public:
  using TTavrelAbstractRootTransform::TTavrelAbstractRootTransform;
  bool IgnoreTriangleForCollision(TTavrelTransform*, const TTriangle*) override { return false; }
};

TEST_F(OcclusionCulling, SceneInTheWorldTwiceIssuesNoQueries) {
  auto& Scene = Load(WallAndBox);
  TOcclusionTestRoot Root(nullptr);
  TTavrelTransform A(nullptr), B(nullptr);
  Root.Add(&A);
  Root.Add(&B);
  A.Add(&Scene);
  B.Add(&Scene);
  ASSERT_EQ(Scene.WorldReferences(), 2u);
  TGLCallRecorder Recorder;
  EXPECT_EQ(Frame(Scene), 2);
  EXPECT_EQ(Frame(Scene), 2);
  EXPECT_EQ(Recorder.Count("glBeginQuery"), 0);
  A.Remove(&Scene);
  B.Remove(&Scene);
  Root.Remove(&A);
  Root.Remove(&B);
}

TEST_F(OcclusionCulling, ContextCloseReleasesTheQueryAndTheNextFrameMakesANewOne) {
  auto& Scene = Load(WallAndBox);
  TGLShape* Hidden = Shape(Scene, "Hidden");
  Frame(Scene);
  Hidden->GLContextClose();
  EXPECT_EQ(Hidden->OcclusionQueryId, 0u);
  // Without its query object the old result counts for nothing: drawn, and asked again.
  EXPECT_EQ(Frame(Scene), 2);
  EXPECT_NE(Hidden->OcclusionQueryId, 0u);
}

TEST_F(OcclusionCulling, StencilPassesIssueNoQueriesAndKeepTheAskedFlag) {
  auto& Scene = Load(WallAndBox);
  TGLShape* Hidden = Shape(Scene, "Hidden");
  Frame(Scene);
  Harness->PassParams.InsideStencilTest = true;
  TGLCallRecorder Recorder;
  // The last query (one frame old) still says hidden: not drawn, no new query.
  EXPECT_EQ(Frame(Scene), 1);
  EXPECT_EQ(Recorder.Count("glBeginQuery"), 0);
  EXPECT_TRUE(Hidden->OcclusionQueryAsked);
  EXPECT_EQ(Harness->Params.Statistics.BoxesOcclusionQueried, 0);
  // Two frames later the old result is ignored.
  Frame(Scene);
  EXPECT_EQ(Frame(Scene), 2);
  EXPECT_EQ(Recorder.Count("glBeginQuery"), 0);
}

TEST_F(OcclusionCulling, EmptyBoxRunsTheQueryWithoutDrawingAndCounts) {
  auto& Scene = Load("Shape { geometry DEF Empty IndexedFaceSet { coord Coordinate { } } }");
  TGLShape* Empty = Shape(Scene, "Empty");
  Empty->OcclusionQueryAsked = true;
  Frame(Scene);
  // Its (empty) query saw nothing, so its box is due: nothing drawn, the query still runs.
  TGLCallRecorder Recorder;
  Frame(Scene);
  EXPECT_EQ(Recorder.Count("glBeginQuery"), 1);
  EXPECT_EQ(Recorder.Count("glDrawElements") + Recorder.Count("glDrawArrays"), 0);
  EXPECT_EQ(Harness->Params.Statistics.BoxesOcclusionQueried, 1);
}

TEST_F(OcclusionCulling, BoxStateIsSavedOnceAndRestored) {
  TOcclusionCullingUtilsRenderer Utils;
  TRenderContext* C = RenderContext();
  C->SetCullFace(true);
  C->SetDepthBufferUpdate(true);
  Utils.DrawBox(TBox3D{});
  EXPECT_FALSE(Utils.StateSaved);
  EXPECT_EQ(Utils.BoxMesh, nullptr);
  Utils.DrawBox(TBox3D{{{0, 0, 0}, {1, 2, 3}}});
  ASSERT_NE(Utils.BoxMesh, nullptr);
  EXPECT_TRUE(Utils.StateSaved);
  EXPECT_EQ(Utils.BoxMesh->IndexCount(), 36u);
  EXPECT_FALSE(C->CullFace());
  EXPECT_FALSE(C->DepthBufferUpdate());
  EXPECT_TRUE(C->ColorChannels().Empty());
  Utils.DrawBox(TBox3D{{{0, 0, 0}, {1, 1, 1}}});
  Utils.RestoreState(false);
  EXPECT_TRUE(C->CullFace());
  EXPECT_TRUE(C->DepthBufferUpdate());
  EXPECT_EQ(C->ColorChannels(), AllColorChannels);
  Utils.DrawBox(TBox3D{{{0, 0, 0}, {1, 1, 1}}});
  Utils.RestoreState(true);
  EXPECT_FALSE(C->CullFace());
  Utils.GLContextClose();
  EXPECT_EQ(Utils.BoxMesh, nullptr);
}

}  // namespace
}  // namespace tavrel
