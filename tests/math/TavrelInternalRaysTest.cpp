/*
 * Checks the rays cast through window pixels for the three projection types, by hand-worked cases
 * and then by a round trip through the projection matrix. The PrimaryRay function and the
 * TRaysWindow classes are both exercised; CreateDescendant picks the class from the projection
 * type, and that object turns pixel coordinates into an origin and a direction. Pixel (0, 0) is
 * the bottom left one, and a ray goes through the centre of its pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MathTestUtils.h"
#include "math/TavrelInternalRays.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"

using namespace tavrel;
using namespace mathtest;

namespace {

// The two angles are taken independently, so a caller wanting square pixels must derive one from
// the other through the window's aspect, as ProjectsBackOntoItsPixel does.
TProjection Perspective(float AngleX, float AngleY) {
  TProjection P;
  P.ProjectionType = ptPerspective;
  P.PerspectiveAnglesRad = {AngleX, AngleY};
  P.ProjectionNear = 0.5f;
  P.ProjectionFar = 100;
  return P;
}

TProjection WithDimensions(TProjectionTypeCore Type, const TFloatRectangle& D, float Near, float Far) {
  TProjection P;
  P.ProjectionType = Type;
  P.Dimensions = D;
  P.ProjectionNear = Near;
  P.ProjectionFar = Far;
  return P;
}

}  // namespace

TEST(PrimaryRay, Perspective) {
  const TProjection P = Perspective(Pi / 2, Pi / 2);
  TVector3 O, D;
  // A half is added to the pixel coordinate, so 49.5 becomes 50, the exact middle of 100 pixels,
  // and the ray goes straight ahead.
  PrimaryRay(49.5f, 49.5f, 100, 100, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, P, O, D);
  EXPECT_TRUE(TVector3::PerfectlyEquals(O, Vector3(0, 0, 0)));
  EXPECT_TRUE(Near(D, Vector3(0, 0, -1), 1e-6f));
  PrimaryRay(0, 0, 100, 100, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, P, O, D);
  // Pixel 0 has its centre at 0.5 of 100, which on a window spanning -1..1 is -1 + 2 * 0.005 =
  // -0.99. Both signs are negative because y grows upwards.
  EXPECT_TRUE(Near(D, Vector3(-0.99f, -0.99f, -1).Normalize(), 1e-6f));
  // The window size of a 90 degree angle is 2 at distance 1.
  const TPerspectiveRaysWindow W({1, 2, 3}, {0, 0, -1}, {0, 1, 0}, P);
  EXPECT_EQ(W.WindowWidth(), 2);
  EXPECT_EQ(W.WindowHeight(), 2);
  W.PrimaryRay(99, 0, 100, 100, O, D);
  EXPECT_TRUE(TVector3::PerfectlyEquals(O, Vector3(1, 2, 3)));
  EXPECT_TRUE(Near(D, Vector3(0.99f, -0.99f, -1).Normalize(), 1e-6f));
}

TEST(PrimaryRay, OrthographicAndFrustum) {
  const TProjection P = WithDimensions(ptOrthographic, FloatRectangle(-2, -1, 4, 2), 0, 10);
  TVector3 O, D;
  const TVector3 Pos{5, 6, 7};
  // Looking along -X with up +Z: side = dir x up = (0, 1, 0).
  PrimaryRay(0, 0, 4, 2, Pos, {-1, 0, 0}, {0, 0, 1}, P, O, D);
  // Four pixels across -2..2 put the first centre at -1.5, and two across -1..1 put it at -0.5. An
  // orthographic ray moves its origin by these offsets while the direction stays the camera's.
  EXPECT_TRUE(Near(O, Pos - Vector3(0, 1, 0) * 1.5f - Vector3(0, 0, 1) * 0.5f, 1e-6f));
  EXPECT_TRUE(TVector3::PerfectlyEquals(D, Vector3(-1, 0, 0)));
  // The direction is kept as given.
  PrimaryRay(3, 1, 4, 2, Pos, {0, 0, -2}, {0, 1, 0}, P, O, D);
  EXPECT_TRUE(TVector3::PerfectlyEquals(D, Vector3(0, 0, -2)));

  const TProjection F = WithDimensions(ptFrustum, FloatRectangle(0, 0, 1, 2), 1, 10);
  PrimaryRay(0, 0, 1, 1, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, F, O, D);
  // One pixel covers the whole window x 0..1, y 0..2, so its ray passes through the middle (0.5,
  // 1) at distance 1.
  EXPECT_TRUE(Near(D, Vector3(0.5f, 1, -1).Normalize(), 1e-6f));
}

TEST(PrimaryRay, Descendants) {
  const TVector3 Pos{0, 0, 0}, Dir{0, 0, -1}, Up{0, 1, 0};
  // dynamic_cast yields null for any other class, so this checks the created type. The temporary
  // that owns the window lives until the end of the whole expression, so get() stays valid here.
  EXPECT_NE(dynamic_cast<TOrthographicRaysWindow*>(
                TRaysWindow::CreateDescendant(Pos, Dir, Up, WithDimensions(ptOrthographic, {}, 0, 1)).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TPerspectiveRaysWindow*>(TRaysWindow::CreateDescendant(Pos, Dir, Up, Perspective(1, 1)).get()),
            nullptr);
  const auto F = TRaysWindow::CreateDescendant(Pos, Dir, Up, WithDimensions(ptFrustum, FloatRectangle(1, 2, 3, 4), 1, 2));
  // ASSERT rather than EXPECT: the static_cast below is valid only once the type has been
  // confirmed.
  ASSERT_NE(dynamic_cast<TFrustumRaysWindow*>(F.get()), nullptr);
  EXPECT_TRUE(TFloatRectangle::Equals(static_cast<TFrustumRaysWindow*>(F.get())->Dimensions(),
                                      FloatRectangle(1, 2, 3, 4)));
  TProjection Bad = Perspective(1, 1);
  Bad.ProjectionType = static_cast<TProjectionTypeCore>(3);
  // The expected text comes from an error built the same way, so the test does not depend on what
  // EInternalError adds to the message.
  EXPECT_EQ(ThrownMessage<EInternalError>([&] { TRaysWindow::CreateDescendant(Pos, Dir, Up, Bad); }),
            EInternalError("TRaysWindow.CreateDescendant:ProjectionType?").Message());
  TVector3 O, D;
  EXPECT_THROW(PrimaryRay(0, 0, 1, 1, Pos, Dir, Up, Bad, O, D), EInternalError);
}

TEST(PrimaryRay, CameraFrame) {
  // An up vector that is not orthogonal is made so, keeping its length.
  const TPerspectiveRaysWindow W({0, 0, 0}, {0, 0, -1}, {0, 1, 1}, Perspective(1, 1));
  // Removing the part of (0, 1, 1) along the view direction leaves (0, 1, 0), which is then scaled
  // back to the old length sqrt(2). The side vector inherits that length.
  EXPECT_TRUE(Near(W.CamUp(), Vector3(0, std::sqrt(2.f), 0), 1e-6f));
  EXPECT_TRUE(Near(W.CamSide(), Vector3(std::sqrt(2.f), 0, 0), 1e-6f));
  // An up vector parallel to the direction is replaced by a fallback: the side is not zero.
  const TPerspectiveRaysWindow P({0, 0, 0}, {0, 0, -1}, {0, 0, 1}, Perspective(1, 1));
  EXPECT_NEAR(TVector3::DotProduct(P.CamUp(), P.CamDirection()), 0, 1e-6f);
  EXPECT_GT(P.CamSide().Length(), 0.5f);
  TVector3 O, D;
  P.PrimaryRay(3, 4, 10, 10, O, D);
  // A zero side vector could not span a window, so a usable unit ray shows that the fallback frame
  // works through to the end.
  EXPECT_FALSE(std::isnan(D.X));
  EXPECT_NEAR(D.Length(), 1, 1e-6f);
}

// Each pixel centre's ray, followed to any distance in view, projects back onto that pixel.
TEST(PrimaryRay, ProjectsBackOntoItsPixel) {
  // W and H are floats so that W / H is 1.333 and not an integer division giving 1.
  const float W = 64, H = 48, Aspect = W / H;
  const TVector3 Pos{1, -2, 3};
  const TVector3 Dir = Vector3(0.3f, -0.2f, -1).Normalize();
  // Orthogonal and unit before use, so the matrix and the rays start from an identical frame; the
  // rays would keep a different length.
  const TVector3 Up = MakeVectorOrthogonalCopy(Vector3(0.1f, 1, 0), Dir).Normalize();
  const TMatrix4 View = LookDirMatrix(Pos, Dir, Up);
  const float AngleY = 0.9f;
  struct Setup {
    const char* Name;
    TProjection Projection;
  };
  Setup Setups[] = {
      {"perspective", Perspective(ViewAngleRadForAspectRatio(AngleY, Aspect), AngleY)},
      {"orthographic", WithDimensions(ptOrthographic, FloatRectangle(-4, -2, 8, 6), 0.5f, 50)},
      // The rays read Dimensions at distance 1 and the matrix on the near plane: near 1.
      {"frustum", WithDimensions(ptFrustum, FloatRectangle(-0.3f, -0.6f, 1.1f, 0.7f), 1, 0)},
  };
  for (const Setup& S : Setups) {
    const TMatrix4 M = S.Projection.Matrix(Aspect) * View;
    const std::unique_ptr<TRaysWindow> Rays = TRaysWindow::CreateDescendant(Pos, Dir, Up, S.Projection);
    float Worst = 0;
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        TVector3 O, D;
        Rays->PrimaryRay(X, Y, W, H, O, D);
        // Two depths are needed: a wrong origin or direction could still hit the right pixel at a
        // single distance.
        for (float Distance : {2.f, 7.f}) {
          const TVector4 C = M * Vector4FromVector3(O + D * Distance, 1);
          // Undoes the pixel mapping: clip space -1..1 becomes 0..W, less the half pixel of the
          // centre. For X = 0 of 64 the centre is at -0.984375, and 0.015625 / 2 * 64 - 0.5 = 0.
          const float PX = (C.X / C.W + 1) / 2 * W - 0.5f;
          const float PY = (C.Y / C.W + 1) / 2 * H - 0.5f;
          Worst = std::max({Worst, std::fabs(PX - X), std::fabs(PY - Y)});
          ASSERT_NEAR(PX, X, 1e-3) << S.Name << " pixel " << X << " " << Y;
          ASSERT_NEAR(PY, Y, 1e-3) << S.Name << " pixel " << X << " " << Y;
        }
      }
    EXPECT_LT(Worst, 1e-3f) << S.Name;
  }
}
