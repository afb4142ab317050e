/*
 * Checks the projection matrices, the matrix that TProjection selects by its type, and the planes,
 * corners and culling answers that TFrustum derives from such a matrix. Matrix elements are read
 * by flat index in column-major order, so 11 is row 3 of column 2 and 14 is row 2 of column 3.
 * Many frustum tests start from one camera at the origin looking along -Z, where planes can be
 * worked out by hand. The last test has no hand-made answers: it compares box culling with points
 * sampled in clip space under the same matrix.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MathTestUtils.h"
#include "math/TavrelFrustum.h"
#include "math/TavrelProjection.h"
#include "math/TavrelTransformMatrices.h"

using namespace tavrel;
using namespace mathtest;

namespace {

// Every element other than those listed is 0.
void ExpectOnly(const TMatrix4& M, std::initializer_list<std::pair<int, float>> Elements, float Tolerance) {
  // Zero-filling matters: elements missing from the list are compared with 0 too. With a tolerance
  // of 0 the comparison is exact, though -0 still passes for 0.
  float Expected[16] = {};
  for (const auto& [Index, Value] : Elements) Expected[Index] = Value;
  for (int I = 0; I < 16; ++I) EXPECT_NEAR(M.Ptr()[I], Expected[I], Tolerance) << "element " << I;
}

// Uses the projection alone, so the eye sits at the origin and looks along -Z. The 90 degree
// angle, aspect 1 and near distance 1 make the half width at depth d equal to d: at z = -10 the
// volume spans -10..10 in x and y. A Far of 0 gives an infinite frustum.
TFrustum PerspectiveFrustum(float Far) {
  TFrustum F;
  F.InitFromMatrix(PerspectiveProjectionMatrixRad(Pi / 2, 1, 1, Far));
  return F;
}

}  // namespace

TEST(Projection, PerspectiveMatrix) {
  // Far = 0 selects the infinite form, where element 10 is -1 and element 14 is -2 * near = -2.
  // With far = 100 they are (far + near) / (near - far) = -101/99 and 2 * far * near / (near -
  // far) = -200/99.
  const TMatrix4 Infinite = PerspectiveProjectionMatrixRad(Pi / 2, 1, 1, 0);
  ExpectOnly(Infinite, {{0, 1}, {5, 1}, {10, -1}, {11, -1}, {14, -2}}, 1e-6f);
  EXPECT_EQ(Infinite.Ptr()[10], -1);
  EXPECT_EQ(Infinite.Ptr()[14], -2);
  const TMatrix4 Finite = PerspectiveProjectionMatrixRad(Pi / 2, 1, 1, 100);
  ExpectOnly(Finite, {{0, 1}, {5, 1}, {10, -101.f / 99}, {11, -1}, {14, -200.f / 99}}, 1e-6f);
  EXPECT_FLOAT_EQ(Finite.Ptr()[10], -101.f / 99);
  EXPECT_FLOAT_EQ(Finite.Ptr()[14], -200.f / 99);
  // The aspect divides the horizontal scale; a NaN far distance is not 0.
  const TMatrix4 Wide = PerspectiveProjectionMatrixRad(Pi / 2, 2, 0.5f, std::nanf(""));
  EXPECT_NEAR(Wide.Ptr()[0], 0.5f, 1e-6f);
  EXPECT_TRUE(std::isnan(Wide.Ptr()[10]));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(PerspectiveProjectionMatrixDeg(90, 1.5f, 0.1f, 50),
                                        PerspectiveProjectionMatrixRad(Pi / 2, 1.5f, 0.1f, 50)));
}

TEST(Projection, OrthoAndFrustumMatrices) {
  ExpectOnly(OrthoProjectionMatrix(FloatRectangle(-1, -1, 2, 2), 0, 1), {{0, 1}, {5, 1}, {10, -2}, {14, -1}, {15, 1}},
             0);
  // Here x runs 0..4 and y runs 10..15: the scales are 2/4 and 2/5, the offsets -(4 + 0)/4 = -1
  // and -(15 + 10)/5 = -5. Depths 1..3 give -2/2 = -1 and -(3 + 1)/2 = -2.
  ExpectOnly(OrthoProjectionMatrix(FloatRectangle(0, 10, 4, 5), 1, 3),
             {{0, 0.5f}, {5, 0.4f}, {10, -1}, {12, -1}, {13, -5}, {14, -2}, {15, 1}}, 1e-6f);
  // A symmetric frustum on the near plane equals the perspective matrix of the same angle.
  const TMatrix4 F = FrustumProjectionMatrix(FloatRectangle(-1, -1, 2, 2), 1, 100);
  EXPECT_TRUE(Near(F, PerspectiveProjectionMatrixRad(Pi / 2, 1, 1, 100), 1e-6f));
  // An off-centre window, x 0..2 and y -1..3 at near 2, fills elements 8 and 9: (2 + 0)/2 = 1 and
  // (3 - 1)/4 = 0.5. Far = 0 means infinity here as well, so element 14 is -2 * 2 = -4.
  ExpectOnly(FrustumProjectionMatrix(FloatRectangle(0, -1, 2, 4), 2, 0),
             {{0, 2}, {5, 1}, {8, 1}, {9, 0.5f}, {10, -1}, {11, -1}, {14, -4}}, 0);

  EXPECT_NEAR(ViewAngleRadForAspectRatio(Pi / 2, 1), Pi / 2, 1e-6f);
  // The tangent of the half angle scales with the aspect, not the angle itself: tan(Pi / 4) * 2 =
  // 2 gives 2 * atan(2), about 2.21 instead of Pi.
  EXPECT_NEAR(ViewAngleRadForAspectRatio(Pi / 2, 2), 2 * std::atan(2.0), 1e-6f);
}

TEST(Projection, MatrixOfProjection) {
  TProjection P;
  EXPECT_EQ(P.ProjectionType, ptPerspective);
  P.PerspectiveAnglesRad = {1, Pi / 2};
  P.Dimensions = FloatRectangle(-2, -1, 4, 2);
  P.ProjectionNear = 1;
  P.ProjectionFar = 10;
  // The first angle, 1, does not enter the perspective matrix; the second angle and the aspect
  // passed to Matrix decide it. The other two types read Dimensions instead.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(P.Matrix(2), PerspectiveProjectionMatrixRad(Pi / 2, 2, 1, 10)));
  P.ProjectionType = ptOrthographic;
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(P.Matrix(2), OrthoProjectionMatrix(P.Dimensions, 1, 10)));
  P.ProjectionType = ptFrustum;
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(P.Matrix(2), FrustumProjectionMatrix(P.Dimensions, 1, 10)));
  P.ProjectionType = static_cast<TProjectionTypeCore>(7);
  EXPECT_THAT(ThrownMessage<EInternalError>([&] { P.Matrix(1); }), ::testing::EndsWith(": 2018081901"));
}

TEST(Frustum, PlanesOfMatrices) {
  const TFrustum F = PerspectiveFrustum(100);
  EXPECT_FALSE(F.FarInfinite);
  EXPECT_EQ(F.LastPlaneIndex(), 5);
  const float S = std::sqrt(0.5f);
  // Plane order is left, right, bottom, top, near, far, with normals pointing inwards, so a
  // positive value means inside. For the point (0, 0, -10) the near plane gives 10 - 1 = 9 and the
  // far plane -10 + 100 = 90.
  const TVector4 Expected[6] = {{S, 0, -S, 0}, {-S, 0, -S, 0}, {0, S, -S, 0}, {0, -S, -S, 0}, {0, 0, -1, -1},
                                {0, 0, 1, 100}};
  // The far plane gets a looser tolerance because its normal is the small difference 101/99 - 1 =
  // 2/99; normalizing divides by it, which magnifies the rounding error in the constant 100.
  for (int I = 0; I < 6; ++I) EXPECT_TRUE(Near(F.Planes[I], Expected[I], I == 5 ? 1e-3f : 1e-5f)) << "plane " << I;

  const TFrustum Inf = PerspectiveFrustum(0);
  EXPECT_TRUE(Inf.FarInfinite);
  // Index 4 is the near plane, so a loop up to LastPlaneIndex leaves out the far plane that an
  // infinite frustum lacks.
  EXPECT_EQ(Inf.LastPlaneIndex(), 4);
  TVector4 Points[8];
  Inf.CalculatePoints(Points);
  EXPECT_TRUE(Near(Points[0], Vector4(-1, 1, -1, 1), 1e-5f));
  EXPECT_TRUE(Near(Points[2], Vector4(1, -1, -1, 1), 1e-5f));
  // Far corners at infinity cannot be points, so they are returned as directions with W = 0. Code
  // that divides by W must check for this.
  for (int I = 4; I < 8; ++I) EXPECT_EQ(Points[I].W, 0) << "corner " << I;
  // The directions from the eye through the near corners.
  EXPECT_TRUE(Near(Points[4], Vector4(-1, 1, -1, 0), 1e-5f));
  EXPECT_TRUE(Near(Points[6], Vector4(1, -1, -1, 0), 1e-5f));

  TVector4Double D[8];
  F.CalculatePointsHighPrecision(D);
  // Corners go top left, top right, bottom right, bottom left, first on the near plane and then in
  // the same order on the far plane.
  const TVector4Double ExpectedCorners[8] = {{-1, 1, -1, 1},    {1, 1, -1, 1},     {1, -1, -1, 1},
                                             {-1, -1, -1, 1},   {-100, 100, -100, 1}, {100, 100, -100, 1},
                                             {100, -100, -100, 1}, {-100, -100, -100, 1}};
  for (int I = 0; I < 8; ++I)
    for (int C = 0; C < 4; ++C) EXPECT_NEAR(D[I][C], ExpectedCorners[I][C], 1e-3) << "corner " << I;

  // Init multiplies projection by model-view.
  const TMatrix4 P = PerspectiveProjectionMatrixRad(1, 1.3f, 0.5f, 40);
  const TMatrix4 MV = LookDirMatrix({1, 2, 3}, Vector3(1, -0.2f, -1).Normalize(), {0, 1, 0});
  TFrustum A, B;
  A.Init(P, MV);
  B.InitFromMatrix(P * MV);
  for (int I = 0; I < 6; ++I) EXPECT_TRUE(TVector4::PerfectlyEquals(A.Planes[I], B.Planes[I]));
  // The planes are unit and a model-view rotation keeps the far plane at infinity.
  TFrustum C;
  C.Init(PerspectiveProjectionMatrixRad(1, 1.3f, 0.5f, 0), MV);
  EXPECT_TRUE(C.FarInfinite);
  // The loop stops before index 5, since the far plane of an infinite frustum has no normal to
  // measure.
  for (int I = 0; I < 5; ++I) EXPECT_NEAR(C.Planes[I].XYZ().Length(), 1, 1e-6f);
}

TEST(Frustum, SphereAndBoxTests) {
  const TFrustum F = PerspectiveFrustum(100);
  // The near plane is z = -1 (inner side towards -Z): a sphere centred 2 behind it.
  EXPECT_TRUE(F.SphereCollisionPossible({0, 0, 1}, 4));   // d = -2, d^2 = RadiusSqr
  // The second argument is a squared radius: the centre lies 2 outside the near plane, so 4 just
  // touches and counts as a possible collision, while 3.99 falls short.
  EXPECT_FALSE(F.SphereCollisionPossible({0, 0, 1}, 3.99f));
  EXPECT_TRUE(F.SphereCollisionPossible({0, 0, -50}, 0));
  EXPECT_FALSE(F.SphereCollisionPossible({0, 0, -150}, 1));
  // Without a far plane no distance along -Z is too great, even for a small sphere.
  EXPECT_TRUE(PerspectiveFrustum(0).SphereCollisionPossible({0, 0, -1e6f}, 1));

  EXPECT_EQ(F.Box3DCollisionPossible(TBox3D::Empty()), foOutside);
  EXPECT_FALSE(F.Box3DCollisionPossibleSimple(TBox3D::Empty()));
  const TBox3D Inside = Box3D({-1, -1, -10}, {1, 1, -5});
  // At the nearest depth of this box, 5, the frustum reaches from -5 to 5, so a box spanning -1..1
  // fits with all its corners.
  EXPECT_EQ(F.Box3DCollisionPossible(Inside), foInside);
  EXPECT_EQ(PerspectiveFrustum(0).Box3DCollisionPossible(Inside), foInside);
  EXPECT_EQ(PerspectiveFrustum(0).Box3DCollisionPossible(Box3D({-1, -1, -1e6f}, {1, 1, -5})), foInside);
  // The same long box is inside the infinite frustum but crosses the far plane z = -100 here,
  // which lowers the answer to foPossible.
  EXPECT_EQ(F.Box3DCollisionPossible(Box3D({-1, -1, -1e6f}, {1, 1, -5})), foPossible);
  EXPECT_EQ(F.Box3DCollisionPossible(Box3D({-1, -1, -0.5f}, {1, 1, 5})), foOutside);
  // At depth 10 the left side is at x = -10, so x = -20 sticks out while the right part of the box
  // stays in. The next box begins at x = 20, beyond the right side at depths 5 to 10.
  EXPECT_EQ(F.Box3DCollisionPossible(Box3D({-20, -1, -10}, {1, 1, -5})), foPossible);
  EXPECT_EQ(F.Box3DCollisionPossible(Box3D({20, -1, -10}, {30, 1, -5})), foOutside);
  EXPECT_TRUE(F.Box3DCollisionPossibleSimple(Box3D({-20, -1, -10}, {1, 1, -5})));
  EXPECT_FALSE(F.Box3DCollisionPossibleSimple(Box3D({20, -1, -10}, {30, 1, -5})));
  EXPECT_FALSE(F.Box3DCollisionPossibleSimple(Box3D({-1, -1, -200}, {1, 1, -150})));
  EXPECT_TRUE(PerspectiveFrustum(0).Box3DCollisionPossibleSimple(Box3D({-1, -1, -200}, {1, 1, -150})));
}

TEST(Frustum, MoveAndTransform) {
  TFrustum F = PerspectiveFrustum(100);
  const TFrustum Original = F;
  F.Move({5, 0, 0});
  EXPECT_EQ(F.Box3DCollisionPossible(Box3D({4, -1, -10}, {6, 1, -5})), foInside);
  // After the move the volume spans x 0..10 at depth 5, so the left side cuts through a box that
  // was fully inside before.
  EXPECT_EQ(F.Box3DCollisionPossible(Box3D({-1, -1, -10}, {1, 1, -5})), foPossible);
  // The near normal has no X part, so a move along X leaves this plane as it was.
  EXPECT_TRUE(Near(F.Planes[4], Vector4(0, 0, -1, -1), 1e-6f));

  // Transform takes the matrix from the target space into the frustum's space: a translation by
  // V gives the frustum moved by -V.
  const TFrustum T = Original.Transform(TranslationMatrix({-5, 0, 0}));
  for (int I = 0; I < 6; ++I) EXPECT_TRUE(Near(T.Planes[I], F.Planes[I], 1e-5f)) << "plane " << I;
  // A rotation and scaling: a point maps into the old frustum exactly when it lies in the new one.
  const TMatrix4 M = RotationMatrixRad(0.7f, {0, 1, 0}) * ScalingMatrix({2, 2, 2});
  const TFrustum R = Original.Transform(M);
  for (int I = 0; I < 6; ++I) {
    const TVector3 P{0.3f * I - 1, 0.2f, -3.0f - I};
    const TVector3 Q = M.TransformPoint(P);
    const float Old = TVector4::DotProduct(Original.Planes[I], Vector4FromVector3(Q, 1));
    const float New = TVector4::DotProduct(R.Planes[I], Vector4FromVector3(P, 1));
    // Signs are compared rather than values: M doubles lengths, and since the new planes are
    // normalized again, their distances are half the old ones.
    EXPECT_EQ(Old > 0, New > 0) << "plane " << I;
    EXPECT_NEAR(R.Planes[I].XYZ().Length(), 1, 1e-6f);
  }
  const TFrustum RI = PerspectiveFrustum(0).Transform(M);
  EXPECT_TRUE(RI.FarInfinite);
  // The unused far plane must stay zero through Transform; normalizing a zero normal would
  // otherwise put NaN there.
  EXPECT_TRUE(RI.Planes[5].IsPerfectlyZero());
}

namespace {

// The brute-force inside test of a point, in clip space: -w <= x, y, z <= w, shrunk by Margin
// (a negative Margin widens the volume).
bool ClipInside(const TMatrix4& M, const TVector3& P, float Margin) {
  const TVector4 C = M * Vector4FromVector3(P, 1);
  // Rejects points at or behind the eye, whose X, Y and Z could pass the comparisons below with a
  // misleading sign. Written as a negation, it rejects a NaN W as well.
  if (!(C.W > 0)) return false;
  const float L = C.W * (1 - Margin);
  return std::fabs(C.X) <= L && std::fabs(C.Y) <= L && std::fabs(C.Z) <= L;
}

}  // namespace

// On a 20x20x20 grid of boxes: never foOutside for a box that a sampled point shows inside,
// and foInside only when all eight corners are inside.
TEST(Frustum, BoxCullingAgreesWithSampling) {
  const TMatrix4 View = LookDirMatrix({0.3f, 0.2f, 9}, Vector3(-0.1f, 0.05f, -1).Normalize(), {0.1f, 1, 0});
  struct Setup {
    const char* Name;
    TMatrix4 Projection;
  };
  const Setup Setups[] = {
      {"finite", PerspectiveProjectionMatrixRad(1.0f, 1.5f, 0.5f, 14)},
      {"infinite", PerspectiveProjectionMatrixRad(1.0f, 1.5f, 0.5f, 0)},
      {"frustum", FrustumProjectionMatrix(FloatRectangle(-0.2f, -0.4f, 0.9f, 0.5f), 0.5f, 0)},
      {"ortho", OrthoProjectionMatrix(FloatRectangle(-4, -3, 7, 6), 2, 12)},
  };
  for (const Setup& S : Setups) {
    const TMatrix4 M = S.Projection * View;
    TFrustum F;
    F.InitFromMatrix(M);
    // Indexed directly by the TFrustumOverlap result, which relies on its three values being 0, 1
    // and 2.
    int Counts[3] = {};
    for (int X = 0; X < 20; ++X)
      for (int Y = 0; Y < 20; ++Y)
        for (int Z = 0; Z < 20; ++Z) {
          const TVector3 Lo{-10 + X * 1.0f, -10 + Y * 1.0f, -10 + Z * 1.0f};
          const TBox3D Box = Box3D(Lo, Lo + TVector3{0.8f, 0.8f, 0.8f});
          const TFrustumOverlap Result = F.Box3DCollisionPossible(Box);
          ++Counts[Result];
          if (Result != foOutside) {
            // The simple test may be no stricter than the detailed one: whatever is not foOutside
            // must still be reported as possible.
            EXPECT_TRUE(F.Box3DCollisionPossibleSimple(Box));
          } else {
            // Steps of 0.2 from 0 to 0.8 give 125 points including faces and corners. foPossible
            // makes no promise either way, so such boxes are not sampled.
            for (int I = 0; I <= 4; ++I)
              for (int J = 0; J <= 4; ++J)
                for (int K = 0; K <= 4; ++K) {
                  const TVector3 P = Lo + TVector3{0.2f * I, 0.2f * J, 0.2f * K};
                  ASSERT_FALSE(ClipInside(M, P, 1e-3f))
                      << S.Name << ": box at " << Lo.ToString() << " called outside, sees " << P.ToString();
                }
          }
          // The volume is convex, so eight corners inside prove the whole box inside. The negative
          // margin keeps rounding at a plane from failing the check.
          if (Result == foInside) {
            TVector3 C[8];
            Box.Corners(C);
            for (const TVector3& P : C)
              ASSERT_TRUE(ClipInside(M, P, -1e-3f))
                  << S.Name << ": box at " << Lo.ToString() << " called inside, corner " << P.ToString();
          }
        }
    // Without these minimum counts, an implementation answering foPossible for all 8000 boxes
    // would pass the checks above.
    EXPECT_GT(Counts[foOutside], 100) << S.Name;
    EXPECT_GT(Counts[foPossible], 20) << S.Name;
    EXPECT_GT(Counts[foInside], 20) << S.Name;
  }
}
