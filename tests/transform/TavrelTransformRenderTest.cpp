// The rendering walk: the pushed transformation and frustum, the fast path, layers, behaviours
// before rendering; the statistics text; the rendering camera.
#include <gtest/gtest.h>

#include "glbase/TavrelRenderOptions.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Checks what the rendering walk hands to each transform through the one Params object, and that
// the walk puts it back afterwards. A test builds a tree under Root, renders it, then compares
// what the TRenderedLeaf objects copied during RenderLocal with the state of Params after the
// walk. Since all nodes share Params, a value changed for one subtree must be restored before its
// next sibling is visited. The last tests leave the tree aside and check the statistics text and
// the camera's matrices and their inverses. TTestRenderParams only supplies the missing override,
// with no global lights.
class TTestRenderParams : public TRenderParams {
 public:
  TLightInstancesList* GlobalLights() const override { return nullptr; }
};

// Records what it sees when it is rendered.
class TRenderedLeaf : public TTavrelTransform {
 public:
  using TTavrelTransform::TTavrelTransform;
  int Renders = 0;
  // Starts at -1 so that a leaf that was not rendered differs from one rendered in layer 0.
  int32_t SeenLayer = -1;
  bool SeenOnlyRealParents = false;
  // A copy of the matrix, since what Params.Transformation refers to can change once the walk goes
  // on.
  TMatrix4 SeenTransform;
  // Kept only to compare addresses; the object behind it need not outlive the walk.
  TTransformation* SeenTransformation = nullptr;
  TVector3 SeenCameraLocal;
  void RenderLocal(TRenderParams& Params) override {
    ++Renders;
    SeenLayer = Params.Layer;
    SeenOnlyRealParents = Params.OnlyRealParents;
    SeenTransform = Params.Transformation->Transform;
    SeenTransformation = Params.Transformation;
    // Some tests render without a camera, and then there is no camera position to convert.
    if (Params.RenderingCamera) SeenCameraLocal = Params.CameraPositionLocal();
    TTavrelTransform::RenderLocal(Params);
  }
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTransform(); }
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
  TTestRenderParams Params;
  TRenderingCamera Camera;
};

TEST_F(RenderTest, FastPathLeavesTheTransformationReference) {
  auto* Leaf = new TRenderedLeaf(&Owner);
  Root->Add(Leaf);
  TTransformation* Before = Params.Transformation;
  EXPECT_EQ(Before, &RenderingIdentityTransformation());
  Root->Render(Params);
  EXPECT_EQ(Leaf->Renders, 1);
  // The same address, not just an equal matrix: a transform at the identity must not push a
  // transformation of its own.
  EXPECT_EQ(Leaf->SeenTransformation, Before);
  EXPECT_EQ(Params.Transformation, Before);
}

TEST_F(RenderTest, TransformationsAccumulateAndAreRestored) {
  auto* Parent = new TTavrelTransform(&Owner);
  Parent->SetTranslation({1, 0, 0});
  auto* Rotated = new TTavrelTransform(&Owner);
  Rotated->SetRotation({0, 0, 1, 3.14159265f / 2});
  auto* Leaf = new TRenderedLeaf(&Owner);
  Leaf->SetTranslation({2, 0, 0});
  Root->Add(Parent);
  Parent->Add(Rotated);
  Rotated->Add(Leaf);
  Camera.FromViewVectors({{1, 5, 0}, {0, 0, -1}, {0, 1, 0}}, IdentityMatrix4);
  Params.RenderingCamera = &Camera;
  TFrustum Frustum;
  Frustum.InitFromMatrix(PerspectiveProjectionMatrixRad(1, 1, 0.1f, 100));
  Params.Frustum = &Frustum;
  Root->Render(Params);
  EXPECT_TRUE(TMatrix4::Equals(Leaf->SeenTransform, Leaf->WorldTransform()));
  // The leaf's origin goes from (2,0,0) through the quarter turn to (0,2,0), then by the parent's
  // translation to (1,2,0). The other order, moving before turning, would give (0,3,0).
  ExpectVector(Leaf->SeenTransform.TransformPoint({0, 0, 0}), {1, 2, 0});
  // The camera at world (1, 5, 0) in the leaf's coordinates.
  ExpectVector(Leaf->SeenCameraLocal, Leaf->WorldToLocal({1, 5, 0}));
  EXPECT_EQ(Params.Transformation, &RenderingIdentityTransformation());
  // The walk may point Params at a frustum in local coordinates, so the caller's pointer has to be
  // back at the end.
  EXPECT_EQ(Params.Frustum, &Frustum);
}

TEST_F(RenderTest, LayersAreSetAndRestored) {
  auto* Back = new TTavrelTransform(&Owner);
  Back->SetRenderLayer(rlBack);
  auto* Front = new TTavrelTransform(&Owner);
  Front->SetRenderLayer(rlFront);
  auto* InFront = new TRenderedLeaf(&Owner);
  auto* AfterFront = new TRenderedLeaf(&Owner);
  Root->Add(Back);
  Back->Add(Front);
  Front->Add(InFront);
  // Added after Front on purpose: it is visited once Front's subtree is done, and shows that layer
  // 1 was replaced by Back's 2 again.
  Back->Add(AfterFront);
  Root->Render(Params);
  EXPECT_EQ(InFront->SeenLayer, 1);
  EXPECT_EQ(AfterFront->SeenLayer, 2);
  EXPECT_EQ(Params.Layer, 0);
}

TEST_F(RenderTest, BeforeRenderRunsUnderAnInvisibleTransform) {
  auto* Hidden = new TTavrelTransform(&Owner);
  Hidden->SetVisible(false);
  Hidden->SetTranslation({0, 3, 0});
  // Behaviours are called before visibility cuts the walk short, so this one runs once while the
  // leaf below Hidden is not rendered.
  auto* Behavior = new TBeforeRenderBehavior(&Owner);
  Hidden->AddBehavior(Behavior);
  auto* Below = new TRenderedLeaf(&Owner);
  Hidden->Add(Below);
  auto* Parent = new TTavrelTransform(&Owner);
  Parent->SetTranslation({7, 0, 0});
  Root->Add(Parent);
  Parent->Add(Hidden);
  Camera.FromViewVectors({{0, 0, 0}, {0, 0, -1}, {0, 1, 0}}, IdentityMatrix4);
  Params.RenderingCamera = &Camera;
  Root->Render(Params);
  EXPECT_EQ(Behavior->Calls, 1);
  EXPECT_EQ(Below->Renders, 0);
  // It gets the transformation above its parent.
  ExpectVector(MatrixTranslationPart(Behavior->LastParentTransform), {7, 0, 0});
}

TEST_F(RenderTest, ReferencesClearOnlyRealParentsBelowThem) {
  auto* Container = new TTavrelTransform(&Owner);
  // With this off, the container does not become the parent of what is added to it, so its
  // children are not reached through real parents.
  Container->SetChildrenTakeParent(false);
  auto* Leaf = new TRenderedLeaf(&Owner);
  auto* Sibling = new TRenderedLeaf(&Owner);
  Root->Add(Container);
  Container->Add(Leaf);
  Root->Add(Sibling);
  Root->Render(Params);
  EXPECT_FALSE(Leaf->SeenOnlyRealParents);
  // Sibling is rendered after the container, so a flag left cleared would show here.
  EXPECT_TRUE(Sibling->SeenOnlyRealParents);
  EXPECT_TRUE(Params.OnlyRealParents);
}

TEST_F(RenderTest, ShadowVolumesOnlyFromCastingTransforms) {
  struct TCounting : TTavrelTransform {
    using TTavrelTransform::TTavrelTransform;
    int Calls = 0;
    void RenderShadowVolumeLocal(TRenderParams& P, TBaseShadowVolumeRenderer& R) override {
      ++Calls;
      TTavrelTransform::RenderShadowVolumeLocal(P, R);
    }
  };
  auto* Casting = new TCounting(&Owner);
  auto* NotCasting = new TTavrelTransform(&Owner);
  // Cuts off the whole subtree: Below has shadows left at their default and is still not reached.
  NotCasting->SetCastShadows(false);
  auto* Below = new TCounting(&Owner);
  Root->Add(Casting);
  Root->Add(NotCasting);
  NotCasting->Add(Below);
  // A translation off the identity makes the walk push a transformation, which gives the last
  // check something to restore.
  Casting->SetTranslation({1, 0, 0});
  TBaseShadowVolumeRenderer Renderer;
  Root->RenderShadowVolume(Params, Renderer);
  EXPECT_EQ(Casting->Calls, 1);
  EXPECT_EQ(Below->Calls, 0);
  EXPECT_EQ(Params.Transformation, &RenderingIdentityTransformation());
}

TEST_F(RenderTest, StatisticsText) {
  // In order: 10 shapes rendered of 20, 3 of them with blending, no boxes queried, 2 scenes of 4,
  // 15 draw calls.
  TRenderStatistics S{10, 20, 3, 0, 2, 4, 15};
  // With zero boxes the occlusion part is left out altogether, not printed as 0.
  EXPECT_EQ(FormatRenderStatistics(S), "Shapes 10 (with blending: 3) / 20, Scenes: 2 / 4, Draw calls: 15");
  S.BoxesOcclusionQueried = 7;
  EXPECT_EQ(FormatRenderStatistics(S),
            "Shapes 10 (with blending: 3) (+ 7 boxes for occlusion query) / 20, Scenes: 2 / 4, Draw calls: 15");
}

TEST_F(RenderTest, RenderingCameraInverses) {
  // Looking along -Z with up on +Y needs no turn, so the rotation part is the identity and only
  // the position is left to invert.
  Camera.FromViewVectors({{1, 2, 3}, {0, 0, -1}, {0, 1, 0}}, IdentityMatrix4);
  ExpectVector(Camera.InverseMatrix().TransformPoint({0, 0, 0}), {1, 2, 3});
  EXPECT_TRUE(TMatrix4::Equals(Camera.RotationInverseMatrix(), IdentityMatrix4));
  // Addresses are compared because CurrentMatrix returns a reference to one of the two members,
  // chosen by RotationOnly.
  EXPECT_EQ(&Camera.CurrentMatrix(), &Camera.Matrix);
  Camera.RotationOnly = true;
  EXPECT_EQ(&Camera.CurrentMatrix(), &Camera.RotationMatrix);
  // A singular matrix: the identity and one log line per setting.
  TLogCapture Log;
  Camera.Matrix = ZeroMatrix4;
  // Setting the view anew also drops the inverse found earlier; zero vectors give a matrix that
  // has none.
  Camera.FromViewVectors({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, IdentityMatrix4);
  EXPECT_TRUE(TMatrix4::Equals(Camera.InverseMatrix(), IdentityMatrix4));
  // A second read must use the stored answer, or the message would be logged twice.
  Camera.InverseMatrix();
  EXPECT_EQ(Log.CountContaining("Camera: Camera matrix cannot be inverted, conversions between world and camera space "
                                "will not be done. Camera matrix is: "),
            1);
  // From a camera of the world.
  auto* C = new TTavrelCamera(&Owner);
  Root->Add(C);
  C->SetTranslation({4, 5, 6});
  Camera.FromCamera(C);
  EXPECT_EQ(Camera.Camera, C);
  ExpectVector(Camera.View.Position, {4, 5, 6});
  // A camera looks along -Z by default, unlike a plain transform, whose default direction is +Z.
  ExpectVector(Camera.View.Direction, {0, 0, -1});
  TRenderOnePassParams Pass;
  Pass.Init();
  EXPECT_EQ(Pass.FilterShadowVolumesReceivers, 3);
}

}  // namespace
}  // namespace tavrel::testing
