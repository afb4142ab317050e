#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MathTestUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelTriangles.h"

using namespace tavrel;
using namespace mathtest;

namespace {

const TTriangle3 Unit = Triangle3({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
const TVector3 Sentinel{123, 456, 789};

}  // namespace

TEST(Triangle, NormalsPlanesArea) {
  EXPECT_TRUE(TVector3::PerfectlyEquals(Unit.Normal(), Vector3(0, 0, 1)));
  const TTriangle3 Collinear = Triangle3({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
  EXPECT_TRUE(Collinear.Normal().IsPerfectlyZero());
  EXPECT_FALSE(Collinear.IsValid());
  EXPECT_TRUE(Unit.IsValid());

  EXPECT_TRUE(TVector4::PerfectlyEquals(TrianglePlane({0, 0, 1}, {2, 0, 1}, {0, 2, 1}), Vector4(0, 0, 4, -4)));
  const TTriangle3 Up = Triangle3({0, 0, 1}, {2, 0, 1}, {0, 2, 1});
  EXPECT_TRUE(TVector4::PerfectlyEquals(Up.Plane(), Vector4(0, 0, 1, -1)));
  EXPECT_TRUE(TVector4::PerfectlyEquals(Up.PlaneDirection(), Vector4(0, 0, 4, -4)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(TriangleNormalDirection({0, 0, 1}, {2, 0, 1}, {0, 2, 1}), Vector3(0, 0, 4)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(TriangleNormal({0, 0, 1}, {0, 2, 1}, {2, 0, 1}), Vector3(0, 0, -1)));
  EXPECT_EQ(Triangle3({0, 0, 0}, {2, 0, 0}, {0, 2, 0}).Area(), 2);

  const TTriangle3 Moved = Unit.Transform(TranslationMatrix({1, 2, 3}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Moved[2], Vector3(1, 3, 3)));
}

TEST(Triangle, Barycentric) {
  // The plane's smallest extent is dropped: here Y for a triangle in the XZ plane.
  const TTriangle3 T = Triangle3({0, 5, 0}, {4, 5, 0}, {0, 5, 4});
  EXPECT_TRUE(Near(T.Barycentric({1, 5, 1}), Vector3(0.5f, 0.25f, 0.25f)));
  EXPECT_TRUE(Near(T.Barycentric({4, 5, 0}), Vector3(0, 1, 0)));
  EXPECT_TRUE(Near(Unit.Barycentric({0.25f, 0.25f, 0}), Vector3(0.5f, 0.25f, 0.25f)));
  // Outside the triangle the coordinates go negative.
  EXPECT_TRUE(Near(Unit.Barycentric({-1, 0, 0}), Vector3(2, -1, 0)));
}

TEST(Triangle, PointWithinTolerances) {
  const TVector4 Plane = Unit.Plane();
  struct Case {
    TVector3 P;
    bool Inside;
  };
  const Case Cases[] = {
      {{0.25f, 0.25f, 0}, true},   {{0.5f, 0, 0}, true},          {{0.5f, -5e-5f, 0}, true},
      {{0.5f, -2e-4f, 0}, false},  {{-5e-5f, 0.5f, 0}, true},     {{-2e-4f, 0.5f, 0}, false},
      {{0.50005f, 0.5f, 0}, true}, {{0.5002f, 0.5f, 0}, false},   {{0, 0, 0}, true},
      {{1, 0, 0}, true},           {{1.0002f, 0, 0}, false},      {{2, 2, 0}, false},
      {{std::nanf(""), 0, 0}, false},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(IsPointOnTrianglePlaneWithinTriangle(C.P, Unit, Plane), C.Inside) << C.P.ToString();
    EXPECT_EQ(IsPointWithinTriangle2D(C.P.XY(), Unit), C.Inside) << C.P.ToString();
  }
  // The 2D test on a degenerate triangle is false.
  EXPECT_FALSE(IsPointWithinTriangle2DCore({0, 0}, {0, 0}, {1, 1}, {2, 2}));
  // Clockwise corners work the same.
  EXPECT_TRUE(IsPointWithinTriangle2DCore({0.2f, 0.2f}, {0, 0}, {0, 1}, {1, 0}));
}

TEST(Triangle, RayAndSegment) {
  const TVector4 Plane = Unit.Plane();
  TVector3 I = Sentinel;
  float T = -7;
  EXPECT_TRUE(TryTriangleRayCollision(I, T, Unit, Plane, {0.25f, 0.25f, 2}, {0, 0, -1}));
  EXPECT_TRUE(Near(I, Vector3(0.25f, 0.25f, 0)));
  EXPECT_EQ(T, 2);
  // Starting on the far side and pointing away: nothing written.
  I = Sentinel;
  T = -7;
  EXPECT_FALSE(TryTriangleRayCollision(I, T, Unit, Plane, {0.25f, 0.25f, -1}, {0, 0, -1}));
  EXPECT_FALSE(TryTriangleRayCollision(I, T, Unit, Plane, {2, 2, 1}, {0, 0, -1}));   // misses the triangle
  EXPECT_FALSE(TryTriangleRayCollision(I, T, Unit, Plane, {0.2f, 0.2f, 1}, {1, 0, 0}));  // parallel
  EXPECT_TRUE(TVector3::PerfectlyEquals(I, Sentinel));
  EXPECT_EQ(T, -7);

  EXPECT_TRUE(TryTriangleSegmentDirCollision(I, T, Unit, Plane, {0.25f, 0.25f, 2}, {0, 0, -4}));
  EXPECT_EQ(T, 0.5f);
  EXPECT_FALSE(TryTriangleSegmentDirCollision(I, T, Unit, Plane, {0.25f, 0.25f, 2}, {0, 0, -1}));  // too short
}

TEST(Triangle, QueryCache) {
  TTriangle Tri;
  const TTriangle3 N = Triangle3({0, 0, 1}, {0, 0, 1}, {0, 0, 1});
  TTriangle4 Tex;
  Tex[0] = {0, 0, 0, 1};
  Tex[1] = {1, 0, 0, 1};
  Tex[2] = {0, 1, 0, 1};
  Tri.Init(nullptr, Unit, N, Tex, {3, 7});
  EXPECT_EQ(Tri.CacheTag, -1);
  EXPECT_EQ(Tri.Local.Area, 0.5f);
  EXPECT_TRUE(TVector4::PerfectlyEquals(Tri.World.Plane, Vector4(0, 0, 1, 0)));
  EXPECT_EQ(Tri.Face.LastIndex, 7);

  TVector3 I;
  float T;
  const uint64_t TestsBefore = TriangleCollisionTestsCounter;
  ASSERT_TRUE(Tri.RayCollision(I, T, {0.25f, 0.25f, 1}, {0, 0, -1}, 10));
  EXPECT_EQ(Tri.CacheTag, 10);
  // The same tag answers from the cache, even for another ray.
  I = Sentinel;
  ASSERT_TRUE(Tri.RayCollision(I, T, {5, 5, 5}, {1, 0, 0}, 10));
  EXPECT_TRUE(Near(I, Vector3(0.25f, 0.25f, 0)));
  EXPECT_EQ(T, 1);
  // A new tag tests again; a cached miss stays a miss and writes nothing.
  EXPECT_FALSE(Tri.RayCollision(I, T, {5, 5, 5}, {1, 0, 0}, 11));
  EXPECT_FALSE(Tri.SegmentDirCollision(I, T, {0.25f, 0.25f, 1}, {0, 0, -2}, 11));
  EXPECT_TRUE(Tri.SegmentDirCollision(I, T, {0.25f, 0.25f, 1}, {0, 0, -2}, 12));
  EXPECT_EQ(T, 0.5f);
  // Only the tests the cache did not answer count: tags 10, 11 and 12.
  EXPECT_EQ(TriangleCollisionTestsCounter - TestsBefore, 3u);
  // Query tags are fresh, increasing and never the "no query" tag.
  const int64_t Tag1 = NextQueryTag(), Tag2 = NextQueryTag();
  EXPECT_GT(Tag1, 0);
  EXPECT_EQ(Tag2, Tag1 + 1);

  EXPECT_TRUE(Near(Tri.ITexCoord({0.25f, 0.5f, 0}), Vector4(0.25f, 0.5f, 0, 1)));
  EXPECT_TRUE(Near(Tri.ITexCoord2D({1, 0, 0}), Vector2(1, 0)));
  Tri.Normal = Triangle3({0, 0, 2}, {2, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(Near(Tri.INormalCore({0.5f, 0, 0}), Vector3(1, 0, 1)));
  EXPECT_TRUE(Near(Tri.INormal({0.5f, 0, 0}), Vector3(1, 0, 1).Normalize()));
  EXPECT_TRUE(Tri.INormal({0, 1, 0}).IsPerfectlyZero());

  TTriangleList List;
  TTriangle* New = List.AddNew();
  New->Init(nullptr, Unit, N, Tex, {0, 2});
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(List.ItemPointer(0)->CacheTag, -1);
  EXPECT_EQ(List.ItemSize(), 240);
  EXPECT_THROW(List.AssignLerp(0.5f, List, List), Exception);
  EXPECT_EQ(TTriangle3List().ItemSize(), 36);
  EXPECT_EQ(TFaceIndexList().ItemSize(), 8);
}

TEST(Triangle, IndexedPolygonNormal) {
  const TVector3 Square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const TVector3 Fallback{9, 9, 9};
  const int32_t All[] = {0, 1, 2, 3};
  EXPECT_TRUE(Near(IndexedPolygonNormal(All, 4, Square, 4, Fallback), Vector3(0, 0, 1)));
  const int32_t OneBad[] = {0, 7, 2, 3};
  EXPECT_TRUE(Near(IndexedPolygonNormal(OneBad, 4, Square, 4, Fallback), Vector3(0, 0, 1)));
  const int32_t TwoUsable[] = {0, -1, 2, 4};
  EXPECT_TRUE(TVector3::PerfectlyEquals(IndexedPolygonNormal(TwoUsable, 4, Square, 4, Fallback), Fallback));
  // A fan whose two triangles face opposite ways cancels out.
  const TVector3 Bow[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  EXPECT_TRUE(TVector3::PerfectlyEquals(IndexedPolygonNormal(All, 4, Bow, 4, Fallback), Fallback));
  // Degenerate fan triangles are skipped.
  const TVector3 WithRepeat[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_TRUE(Near(IndexedPolygonNormal(All, 4, WithRepeat, 4, Fallback), Vector3(0, 0, 1)));

  // Interleaved vertices: position then a 2D texture coordinate, 20 bytes apart.
  struct TVertex {
    TVector3 P;
    TVector2 T;
  };
  const TVertex Interleaved[3] = {{{0, 0, 0}, {}}, {{0, 0, 1}, {}}, {{0, 1, 0}, {}}};
  const int32_t Three[] = {0, 1, 2};
  EXPECT_TRUE(Near(IndexedPolygonNormalStride(Three, 3, Interleaved, 3, sizeof(TVertex), Fallback), Vector3(-1, 0, 0)));
}

TEST(Triangle, SphereAndCircle) {
  const TTriangle3 T = Triangle3({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
  const TVector4 Plane = T.Plane();
  EXPECT_TRUE(IsTriangleSphereCollision(T, Plane, {2.5f, 0, 0}, 0.6f));     // a corner
  EXPECT_TRUE(IsTriangleSphereCollision(T, Plane, {0.5f, 0.5f, 0.9f}, 1));   // the face
  EXPECT_FALSE(IsTriangleSphereCollision(T, Plane, {0.5f, 0.5f, 1.1f}, 1));
  EXPECT_TRUE(IsTriangleSphereCollision(T, Plane, {1, -1, 0}, 1));          // only the middle of an edge
  EXPECT_FALSE(IsTriangleSphereCollision(T, Plane, {1, -1, 0}, 0.99f));
  EXPECT_TRUE(IsTriangleSphereCollision(T, Plane, {1.5f, 1.5f, 0}, 0.71f));  // the hypotenuse
  EXPECT_FALSE(IsTriangleSphereCollision(T, Plane, {1.5f, 1.5f, 0}, 0.7f));

  EXPECT_TRUE(IsTriangle2DCircleCollision({0, 0}, {2, 0}, {0, 2}, {2.5f, 0}, 0.6f));
  EXPECT_TRUE(IsTriangle2DCircleCollision({0, 0}, {2, 0}, {0, 2}, {0.5f, 0.5f}, 0.01f));  // centre inside
  EXPECT_TRUE(IsTriangle2DCircleCollision({0, 0}, {2, 0}, {0, 2}, {1, -1}, 1));
  EXPECT_FALSE(IsTriangle2DCircleCollision({0, 0}, {2, 0}, {0, 2}, {1, -1}, 0.99f));
  EXPECT_TRUE(Triangle3({0, 0, 5}, {2, 0, 7}, {0, 2, 9}).Circle2DCollision({1.5f, 1.5f}, 0.71f));
  EXPECT_FALSE(Triangle3({0, 0, 5}, {2, 0, 7}, {0, 2, 9}).Circle2DCollision({1.5f, 1.5f}, 0.7f));
}

TEST(Triangle, TexCoordDirection) {
  {
    TVector3 P[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    TVector2 Tc[3] = {{0, 0}, {1, 0}, {0, 1}};
    TVector4 Tangent;
    ASSERT_TRUE(TriangleTangent(true, Tangent, P, Tc));
    EXPECT_TRUE(Near(Tangent, Vector4(1, 0, 0, 1)));
    TVector3 Dir;
    ASSERT_TRUE(TriangleTexCoordDirection(false, Dir, P, Tc));
    EXPECT_TRUE(Near(Dir, Vector3(0, 1, 0)));
  }
  {
    // Texture turned by 90 degrees: s grows along -Y, t along +X. The corners get rotated so
    // that corner 0 lies opposite the edge of largest change.
    TVector3 P[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    TVector2 Tc[3] = {{0, 0}, {0, 1}, {-1, 0}};
    TVector3 Dir;
    ASSERT_TRUE(TriangleTexCoordDirection(true, Dir, P, Tc));
    EXPECT_TRUE(Near(Dir, Vector3(0, -1, 0)));
    EXPECT_TRUE(TVector3::PerfectlyEquals(P[0], Vector3(0, 2, 0)));
    EXPECT_TRUE(TVector2::PerfectlyEquals(Tc[0], Vector2(-1, 0)));
    ASSERT_TRUE(TriangleTexCoordDirection(false, Dir, P, Tc));
    EXPECT_TRUE(Near(Dir, Vector3(1, 0, 0)));
  }
  {
    // All three corners share t: no direction along s; W is 1 anyway.
    TVector3 P[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    TVector2 Tc[3] = {{0, 0.5f}, {1, 0.5f}, {0.3f, 0.50005f}};
    TVector4 Tangent{7, 7, 7, 0};
    EXPECT_FALSE(TriangleTangent(true, Tangent, P, Tc));
    EXPECT_TRUE(TVector4::PerfectlyEquals(Tangent, Vector4(7, 7, 7, 1)));
  }
}

// Against an independent solution in double precision (Cramer's rule on
// O + t D = A + u (B - A) + v (C - A)), skipping cases within a margin of an edge, of the ray's
// start or of a direction parallel to the plane.
TEST(Triangle, RayCollisionAgreesWithBruteForce) {
  std::mt19937 Rng(20240611);
  std::uniform_real_distribution<float> Coord(-2, 2);
  int Compared = 0, Hits = 0;
  for (int Case = 0; Case < 10000; ++Case) {
    const TTriangle3 T = Triangle3({Coord(Rng), Coord(Rng), Coord(Rng)}, {Coord(Rng), Coord(Rng), Coord(Rng)},
                                   {Coord(Rng), Coord(Rng), Coord(Rng)});
    const TVector3 O{Coord(Rng) * 2, Coord(Rng) * 2, Coord(Rng) * 2};
    // Aim near the triangle half of the time, so that hits are common.
    TVector3 D;
    if (Case % 2 == 0) {
      std::uniform_real_distribution<float> W(-0.3f, 1.3f);
      const float U = W(Rng), V = W(Rng);
      D = (T[0] + (T[1] - T[0]) * U + (T[2] - T[0]) * V) - O;
    } else {
      D = {Coord(Rng), Coord(Rng), Coord(Rng)};
    }
    if (T.Area() < 0.05f || D.Length() < 0.1f) continue;

    const TVector3Double A{T[0].X, T[0].Y, T[0].Z}, E1 = TVector3Double{T[1].X, T[1].Y, T[1].Z} - A,
                         E2 = TVector3Double{T[2].X, T[2].Y, T[2].Z} - A, Od{O.X, O.Y, O.Z}, Dd{D.X, D.Y, D.Z};
    const TVector3Double Pv = TVector3Double::CrossProduct(Dd, E2);
    const double Det = TVector3Double::DotProduct(E1, Pv);
    const TVector3Double N = TVector3Double::CrossProduct(E1, E2);
    if (std::fabs(TVector3Double::DotProduct(N, Dd)) < 0.05 * N.Length() * Dd.Length()) continue;
    const TVector3Double S = Od - A;
    const double U = TVector3Double::DotProduct(S, Pv) / Det;
    const TVector3Double Qv = TVector3Double::CrossProduct(S, E1);
    const double V = TVector3Double::DotProduct(Dd, Qv) / Det;
    const double Tt = TVector3Double::DotProduct(E2, Qv) / Det;
    const double Margin = 1e-3;
    if (std::fabs(U) < Margin || std::fabs(V) < Margin || std::fabs(1 - U - V) < Margin || std::fabs(Tt) < Margin)
      continue;
    const bool Expected = U > 0 && V > 0 && U + V < 1 && Tt > 0;

    TVector3 Hit;
    float HitT;
    const bool Got = TryTriangleRayCollision(Hit, HitT, T, T.Plane(), O, D);
    ASSERT_EQ(Got, Expected) << "case " << Case;
    if (Got) {
      EXPECT_NEAR(HitT, Tt, 1e-3 * (1 + Tt)) << "case " << Case;
      ++Hits;
    }
    ++Compared;
  }
  EXPECT_GT(Compared, 7000);
  EXPECT_GT(Hits, 800);
}
