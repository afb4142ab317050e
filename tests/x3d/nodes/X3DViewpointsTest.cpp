// Viewpoints: default and rotated camera vectors, the zero-vector fallback, transformed
// placement, projections, the orthographic rectangle and the view-angle rule.
#include <cmath>

#include "X3DReaderTestUtils.h"
#include "math/TavrelProjection.h"
#include "transform/TavrelCamera.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"

namespace x3dtest {
namespace {

// Before any description or scene is given, each answer comes from the field defaults alone:
// position (0, 0, 10), looking along -Z with +Y up.
TEST(X3DViewpoints, DefaultVectorsAndProjection) {
  TViewpointNode V;
  TVector3 P, D, U, G;
  V.GetView(P, D, U, G);
  EXPECT_TRUE(TVector3::PerfectlyEquals(P, TVector3(0, 0, 10)));
  EXPECT_TRUE(TVector3::Equals(D, TVector3(0, 0, -1)));
  EXPECT_TRUE(TVector3::Equals(U, TVector3(0, 1, 0)));
  EXPECT_TRUE(TVector3::Equals(G, TVector3(0, 1, 0)));
  EXPECT_EQ(V.ProjectionType(), ptPerspective);
  EXPECT_FLOAT_EQ(V.FdFieldOfView->Value(), static_cast<float>(M_PI / 4));
  // With no viewport known, the matrix falls back to aspect 1, near 1 and far 100. The comparison
  // is exact, so the test must form the angle in float as the field does.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(V.ProjectionMatrix(),
                                        PerspectiveProjectionMatrixRad(static_cast<float>(M_PI / 4), 1, 1, 100)));
  // The name is picked in order: the description, then the node's own name, then its type. Each
  // step below sets a stronger source and leaves the weaker one in place.
  EXPECT_EQ(V.DisplayName(), "Viewpoint");
  V.SetX3DName("Front");
  EXPECT_EQ(V.DisplayName(), "Front");
  V.FdDescription->SetValue("Vpředu");
  EXPECT_EQ(V.DisplayName(), "Vpředu");
  // Outside a scene set_bind does nothing.
  V.SetBound(true);
  EXPECT_FALSE(V.IsBound);
}

TEST(X3DViewpoints, OrientationAndZeroDirection) {
  TLogLines Log;
  TViewpointNode V;
  // A quarter turn about +Y carries the default direction (0, 0, -1) to (-1, 0, 0).
  V.FdOrientation->SetValue(TVector4(0, 1, 0, static_cast<float>(M_PI / 2)));
  TViewVectors W;
  V.GetView(W);
  EXPECT_TRUE(TVector3::Equals(W.Direction, TVector3(-1, 0, 0))) << W.Direction.ToString();
  // A filled direction list takes precedence over orientation, but a zero vector cannot be
  // normalised, so the result stays the (-1, 0, 0) of the orientation.
  V.FdDirection->Items().Add(TVector3(0, 0, 0));
  V.GetView(W);
  // The message comes with each call and is not held back after the first, hence the count of 2.
  V.GetView(W);
  EXPECT_TRUE(TVector3::Equals(W.Direction, TVector3(-1, 0, 0))) << W.Direction.ToString();
  EXPECT_EQ(Log.CountContaining("Viewpoint \"direction\" must not be zero, assuming defaults"), 2);
  // The length is compared with a tolerance: 0.00001 already counts as zero.
  V.FdUp->Items().Add(TVector3(0, 0.00001f, 0));
  V.GetView(W);
  EXPECT_EQ(Log.CountContaining("Viewpoint \"up\" must not be zero, assuming defaults"), 1);
  // A usable direction replaces the orientation's and is normalised, from length 3 to 1.
  V.FdDirection->Items()[0] = TVector3(0, 0, -3);
  V.GetView(W);
  EXPECT_TRUE(TVector3::Equals(W.Direction, TVector3(0, 0, -1)));
}

TEST(X3DViewpoints, UnderATransform) {
  auto* T = new TTransformNode();
  T->FdScale->SetValue(TVector3(2, 2, 2));
  T->FdTranslation->SetValue(TVector3(1, 0, 0));
  auto* V = new TViewpointNode();
  T->FdChildren->Add(V);
  struct TNone {
    void* Visit(TX3DNode*, TX3DGraphTraverseStateStack*, const TTraverseParentInfo*, bool&) { return nullptr; }
  } None;
  // The visitor does nothing, but the walk is needed before GetView: it hands the viewpoint the
  // transformation of its parents.
  T->Traverse(TViewpointNode::StaticClassInfo(), TTraversingFunc(&None, &TNone::Visit));
  TViewVectors W;
  V->GetView(W);
  // Scale goes before translation: (0, 0, 10) becomes (0, 0, 20), then (1, 0, 20). The direction
  // would have length 2 if it were not normalised again.
  EXPECT_TRUE(TVector3::Equals(W.Position, TVector3(1, 0, 20))) << W.Position.ToString();
  EXPECT_FLOAT_EQ(W.Direction.Length(), 1);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(V->ViewMatrix(), LookDirMatrixFromViewVectors(W)));
  delete T;
}

TEST(X3DViewpoints, OrthoRectangle) {
  TOrthoViewpointNode O;
  EXPECT_EQ(O.ProjectionType(), ptOrthographic);
  TFloatRectangle R = O.OrthoFieldOfView();
  EXPECT_EQ(R.Left, -1);
  EXPECT_EQ(R.Width, 2);
  O.FdFieldOfView->Items().Clear();
  // The order is left, bottom, right, top, so the size is 2 - -2 = 4 by 1 - -1 = 2. The fifth
  // value is ignored.
  for (float F : {-2.0f, -1.0f, 2.0f, 1.0f, 7.0f}) O.FdFieldOfView->Items().Add(F);
  R = O.OrthoFieldOfView();
  EXPECT_EQ(R.Left, -2);
  EXPECT_EQ(R.Bottom, -1);
  EXPECT_EQ(R.Width, 4);
  EXPECT_EQ(R.Height, 2);
  // A square viewport needs a square rectangle. The shorter side grows about its centre, from 2 to
  // 4, so nothing of the asked area is cut off.
  const TFloatRectangle A = TOrthoViewpointNode::AdjustFieldOfViewToAspect(R, 100, 100);
  EXPECT_FLOAT_EQ(A.Bottom, -2);
  EXPECT_FLOAT_EQ(A.Top(), 2);
  EXPECT_FLOAT_EQ(A.Left, -2);
  const TFloatRectangle Same = AdjustFieldOfViewToAspect(R, 100, 100);
  EXPECT_TRUE(Same.Bottom == A.Bottom && Same.Height == A.Height && Same.Left == A.Left && Same.Width == A.Width);
  // The node's own matrix uses the rectangle as given, without the aspect adjustment.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(O.ProjectionMatrix(), OrthoProjectionMatrix(R, 1, 100)));
}

TEST(X3DViewpoints, AngleOfView) {
  // The height is the smaller side, so it gets the angle 1. The width is twice as large, which
  // doubles the tangent of the half angle, not the angle itself.
  TVector2 A = TViewpointNode::ViewpointAngleOfView(1, faSmallest, 200, 100);
  EXPECT_FLOAT_EQ(A.Y, 1);
  EXPECT_FLOAT_EQ(A.X, 2 * std::atan(2 * std::tan(0.5f)));
  // An angle of 4 exceeds pi, where a perspective view has no meaning, and is limited to 0.01
  // below pi.
  A = TViewpointNode::ViewpointAngleOfView(4, faSmallest, 100, 100);
  EXPECT_FLOAT_EQ(A.Y, 3.1315928f);
  const TVector2 B = ViewpointAngleOfView(4, faSmallest, 100, 100);
  EXPECT_TRUE(TVector2::PerfectlyEquals(A, B));
}

}  // namespace
}  // namespace x3dtest
