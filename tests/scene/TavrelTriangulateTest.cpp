// Ear cutting of single polygons and the normal of concave polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/LogTestUtils.h"
#include "scene/TavrelShapesTestUtils.h"
#include "scene/TavrelTriangulate.h"
#include "x3d/fields/X3DFieldsTestUtils.h"

namespace {

using namespace tavrel;
using TTriTriangles = std::vector<TVector3Integer>;
using TTriPoints = std::vector<TVector3>;

// Whether two vectors agree per component within Tolerance.
::testing::AssertionResult TriNear(const TVector3& A, const TVector3& B, float Tolerance = 1e-5f) {
  if (std::fabs(A.X - B.X) <= Tolerance && std::fabs(A.Y - B.Y) <= Tolerance && std::fabs(A.Z - B.Z) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << A.ToString() << " vs " << B.ToString();
}

TTriTriangles TriCut(const TTriPoints& P, int32_t AddToIndices = 0, const std::vector<int32_t>* FaceIndices = nullptr,
                int32_t Count = -1) {
  TTriTriangles Result;
  TriangulateFace(FaceIndices ? FaceIndices->data() : nullptr, Count < 0 ? int32_t(P.size()) : Count, P.data(),
                  int32_t(P.size()), [&Result](const TVector3Integer& T) { Result.push_back(T); }, AddToIndices);
  return Result;
}

// Twice the signed area in the plane z = 0 (positive counter-clockwise).
float TriSignedArea2(const TTriPoints& P, const std::vector<int32_t>& Order) {
  double A = 0;
  for (size_t I = 0; I < Order.size(); ++I) {
    const TVector3& U = P[size_t(Order[I])];
    const TVector3& V = P[size_t(Order[(I + 1) % Order.size()])];
    A += double(U.X) * V.Y - double(V.X) * U.Y;
  }
  return float(A);
}

std::vector<int32_t> TriAllPositions(size_t N) {
  std::vector<int32_t> R(N);
  for (size_t I = 0; I < N; ++I) R[I] = int32_t(I);
  return R;
}

// Triangles of a simple polygon in z = 0 tile it exactly when each keeps the polygon's winding
// (no triangle folds over outside) and their areas add up to the polygon's.
::testing::AssertionResult TriTilesPolygon(const TTriPoints& P, const TTriTriangles& Tris) {
  const float Area = TriSignedArea2(P, TriAllPositions(P.size()));
  double Sum = 0;
  for (const TVector3Integer& T : Tris) {
    const float A = TriSignedArea2(P, {T.X, T.Y, T.Z});
    if (!(A * Area > 0)) return ::testing::AssertionFailure() << "triangle " << T.ToString() << " has area " << A;
    Sum += A;
  }
  if (!(std::fabs(Sum - Area) <= 1e-3 * std::fabs(Area)))
    return ::testing::AssertionFailure() << "triangles cover " << Sum << " of " << Area;
  return ::testing::AssertionSuccess();
}

// A ring as one polygon: the outer circle counter-clockwise from its first corner, along a cut to
// the hole, the hole clockwise and back along the cut. The two ends of the cut are corners given
// twice, where the outline touches itself.
TTriPoints TriKeyhole(int32_t Outer, int32_t Inner, float OuterRadius, float InnerRadius, float Phase = 0) {
  TTriPoints P;
  const auto Corner = [](float Radius, float Angle) {
    return TVector3{Radius * std::cos(Angle), Radius * std::sin(Angle), 0};
  };
  const float Step = 2 * std::numbers::pi_v<float>;
  for (int32_t I = 0; I <= Outer; ++I) P.push_back(Corner(OuterRadius, Phase + Step * float(I % Outer) / float(Outer)));
  for (int32_t I = 0; I <= Inner; ++I)
    P.push_back(Corner(InnerRadius, Phase - Step * float(I % Inner) / float(Inner)));
  return P;
}

// Each triangle must keep the polygon's winding seen along Normal, and together they must cover
// the polygon's area up to rounding (areas summed in double).
::testing::AssertionResult TriCoversExactly(const TTriPoints& P, const TTriTriangles& Tris,
                                            const TVector3& Normal = TVector3{0, 0, 1}) {
  const auto TwiceArea = [&Normal](const TVector3& A, const TVector3& B, const TVector3& C) {
    const double U[3] = {double(B.X) - A.X, double(B.Y) - A.Y, double(B.Z) - A.Z};
    const double V[3] = {double(C.X) - A.X, double(C.Y) - A.Y, double(C.Z) - A.Z};
    return (U[1] * V[2] - U[2] * V[1]) * Normal.X + (U[2] * V[0] - U[0] * V[2]) * Normal.Y +
           (U[0] * V[1] - U[1] * V[0]) * Normal.Z;
  };
  double Area = 0;
  for (size_t I = 1; I + 1 < P.size(); ++I) Area += TwiceArea(P[0], P[I], P[I + 1]);
  double Sum = 0;
  for (const TVector3Integer& T : Tris) {
    const double Twice = TwiceArea(P[size_t(T.X)], P[size_t(T.Y)], P[size_t(T.Z)]);
    if (Twice * Area < 0) return ::testing::AssertionFailure() << "triangle " << T.ToString() << " is turned over";
    Sum += Twice;
  }
  if (!(std::fabs(Sum - Area) <= 1e-6 * std::fabs(Area)))
    return ::testing::AssertionFailure() << "triangles cover " << Sum / 2 << " of " << Area / 2;
  return ::testing::AssertionSuccess();
}

// The polygon as the one face of a non-convex IndexedFaceSet, its points written exactly.
std::string TriFaceSetText(const TTriPoints& P) {
  std::string Index;
  for (size_t I = 0; I < P.size(); ++I) Index += std::to_string(I) + " ";
  return "Shape { geometry IndexedFaceSet { convex FALSE coord Coordinate { point [" + scenetest::ShapePointsText(P) +
         "] } coordIndex [" + Index + "] } }";
}

// Whether the warnings are the triangulation's one warning, Count times.
::testing::AssertionResult TriFailedWarnings(const x3dtest::TWarnings& Warnings, size_t Count) {
  if (Warnings.Count() != Count) return ::testing::AssertionFailure() << Warnings.Count() << " warnings";
  for (const auto& W : Warnings.Items)
    if (W.first != "Triangulator" || W.second.rfind("Triangulation of concave polygon failed. Polygon is probably "
                                                    "self-intersecting (not allowed by VRML / X3D). ",
                                                    0) != 0)
      return ::testing::AssertionFailure() << W.first << ": " << W.second;
  return ::testing::AssertionSuccess();
}

TEST(TavrelTriangulate, SmallPolygonsAndTheSquare) {
  const TVector3 Same{1, 1, 1};
  const TTriPoints Square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  struct TCase {
    TTriPoints Points;
    int32_t AddToIndices;
    TTriTriangles Expected;
  };
  const TCase Cases[] = {
      {{}, 0, {}},
      {{Same}, 0, {}},
      {{Same, {2, 0, 0}}, 0, {}},
      {{Same, Same, Same}, 10, {{10, 11, 12}}},  // three corners: one triangle whatever they are
      {Square, 0, {{3, 0, 1}, {1, 2, 3}}},
      {Square, 5, {{8, 5, 6}, {6, 7, 8}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Points.size() << " points, offset " << C.AddToIndices);
    EXPECT_EQ(TriCut(C.Points, C.AddToIndices), C.Expected);
  }
}

TEST(TavrelTriangulate, FaceIndicesPickVerticesTrianglesNamePositions) {
  // The square's corners stored in another order and behind unused vertices.
  const TTriPoints Verts = {{9, 9, 9}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  const std::vector<int32_t> Face = {2, 4, 1, 3};
  EXPECT_EQ(TriCut(Verts, 100, &Face, 4), (TTriTriangles{{103, 100, 101}, {101, 102, 103}}));
}

TEST(TavrelTriangulate, ConcavePolygonsAreTiled) {
  const TTriPoints L = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  const TTriTriangles LTris = TriCut(L);
  EXPECT_EQ(LTris.size(), 4u);
  EXPECT_TRUE(TriTilesPolygon(L, LTris));

  // A quad concave at the corner opposite its farthest one: the diagonal through the neighbours
  // of the farthest corner lies outside it. Every rotation of the corner order and both windings.
  const TTriPoints Arrow = {{0, 3, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  for (int Mirror = 0; Mirror < 2; ++Mirror)
    for (int Shift = 0; Shift < 4; ++Shift) {
      TTriPoints Q;
      for (int I = 0; I < 4; ++I) Q.push_back(Arrow[size_t((Mirror ? 4 - I : I) + Shift) % 4]);
      SCOPED_TRACE(::testing::Message() << "mirror " << Mirror << " shift " << Shift);
      const TTriTriangles Tris = TriCut(Q);
      EXPECT_EQ(Tris.size(), 2u);
      EXPECT_TRUE(TriTilesPolygon(Q, Tris));
    }

  // Longer outlines: a comb, whose tooth tips line up, and notches whose inner corner lies on a
  // diagonal of the square (a point on a candidate's border).
  const TTriPoints Outlines[] = {
      {{0, 0, 0}, {5, 0, 0}, {5, 3, 0}, {4, 3, 0}, {4, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0},
       {1, 3, 0}, {0, 3, 0}},
      {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 2, 0}, {0, 4, 0}},
      {{0, 0, 0}, {2, 2, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
      {{0, 4, 0}, {2, 2, 0}, {0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 2.5f, 0}},
  };
  for (const TTriPoints& O : Outlines) {
    SCOPED_TRACE(::testing::Message() << O.size() << " corners");
    EXPECT_TRUE(TriTilesPolygon(O, TriCut(O)));
  }
}

TEST(TavrelTriangulate, DegeneratePolygonsEmitNothingAndSayWhy) {
  const TVector3 P{1, 2, 3};
  struct TCase {
    TTriPoints Points;
    const char* Line;
  };
  const TCase Cases[] = {
      {{P, P, P, P, P},
       "Triangulator: All vertexes of given polygon are equal. So polygon doesn't contain any non-empty triangles."},
      {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}},
       "Triangulator: All vertexes of given polygon are collinear. So polygon doesn't contain any non-empty "
       "triangles."},
  };
  for (const TCase& C : Cases) {
    tavrel::testing::TLogLines Log;
    EXPECT_EQ(TriCut(C.Points), TTriTriangles{});
    EXPECT_EQ(Log.CountContaining(C.Line), 1) << C.Line;
  }
}

TEST(TavrelTriangulate, SelfIntersectingPolygonWarnsOncePerCall) {
  // Two loops crossing at the middle: ear cutting runs out of ears more than once.
  const TTriPoints BowTie = {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {4, 2, 0}, {2, 1.5f, 0}, {0, 2, 0},
                             {0, 1, 0}, {3, 1.2f, 0}, {3, 0.2f, 0}};
  x3dtest::TWarnings Warnings;
  tavrel::testing::TLogLines Log;
  LogTriangulation = true;
  const TTriTriangles Traced = TriCut(BowTie);
  LogTriangulation = false;
  EXPECT_GE(Log.CountContaining("Triangulation: Impossible to find an \"ear\" to cut off"), 2);
  EXPECT_LT(Traced.size(), BowTie.size() - 2);
  ASSERT_EQ(Warnings.Count(), 1u);
  EXPECT_EQ(Warnings.Items[0].first, "Triangulator");
  EXPECT_EQ(Warnings.Items[0].second.rfind("Triangulation of concave polygon failed. Polygon is probably "
                                           "self-intersecting (not allowed by VRML / X3D). ",
                                           0),
            0u);
  // A second call warns again; without the trace it cuts the same triangles.
  EXPECT_EQ(TriCut(BowTie), Traced);
  EXPECT_EQ(Warnings.Count(), 2u);
}

TEST(TavrelTriangulate, ConcavePolygonNormal) {
  const TTriPoints Verts = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {5, 5, 5}};
  const TVector3 Fallback{7, 7, 7};
  struct TCase {
    std::vector<int32_t> Indices;
    TVector3 Expected;
  };
  const TCase Cases[] = {
      {{0, 1, 2, 3, 4, 5}, {0, 0, 1}},  // counter-clockwise L seen from +Z
      {{5, 4, 3, 2, 1, 0}, {0, 0, -1}},
      {{0, 1, 2, 3, 4, 5, 99}, {0, 0, 1}},  // an index outside reads as the origin
      {{0, 1}, Fallback},
      {{6, 6, 6, 6}, Fallback},
      {{0, 1, 1, 0}, Fallback},  // collinear
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Indices.size() << " indices");
    EXPECT_TRUE(TriNear(IndexedConcavePolygonNormal(C.Indices.data(), int32_t(C.Indices.size()), Verts.data(),
                                                           int32_t(Verts.size()), Fallback),
                               C.Expected));
  }
  // Summed from the corner next to the concave one, the fan's normals cancel out; the concave
  // form still finds the polygon's side.
  const TTriPoints Arrow = {{0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {0, 4, 0}};
  const int32_t ArrowFace[] = {1, 2, 3, 0};
  EXPECT_TRUE(TVector3::PerfectlyEquals(
      IndexedConvexOrConcavePolygonNormal(ArrowFace, 4, Arrow.data(), 4, Fallback, true), Fallback));
  EXPECT_TRUE(TriNear(IndexedConvexOrConcavePolygonNormal(ArrowFace, 4, Arrow.data(), 4, Fallback, false),
                             TVector3{0, 0, 1}));
}

TEST(TavrelTriangulate, SeededFuzzStaysInRangeAndTilesStarPolygons) {
  std::mt19937 Rng(57);
  std::uniform_real_distribution<float> Coord(-2, 2);
  TTriTriangles Tris;
  TTriPoints Verts;
  std::vector<int32_t> Face;
  for (int Round = 0; Round < 400; ++Round) {
    // Random points, partly repeated, coplanar or not numbers, reached through random (also invalid) indices.
    const int32_t VertCount = int32_t(Rng() % 12);
    Verts.clear();
    for (int32_t I = 0; I < VertCount; ++I) {
      const uint32_t Kind = Rng() % 16;
      Verts.push_back(Kind < 4 && I > 0 ? Verts[size_t(Rng() % size_t(I))]
                      : Kind == 4       ? TVector3{std::nanf(""), 0, HUGE_VALF}
                                        : TVector3{Coord(Rng), Coord(Rng), Kind % 2 ? 0.0f : Coord(Rng)});
    }
    const int32_t Count = int32_t(Rng() % 30);
    Face.clear();
    for (int32_t I = 0; I < Count; ++I) Face.push_back(int32_t(Rng() % 16) - 2);
    Tris.clear();
    TriangulateFace(Face.data(), Count, Verts.data(), VertCount,
                    [&Tris](const TVector3Integer& T) { Tris.push_back(T); }, 3);
    ASSERT_LE(int64_t(Tris.size()), std::max(0, Count - 2));
    if (Round % 4 == 0) {
      // The trace tests every candidate again; the quiet run skips rejections that still hold.
      TTriTriangles Traced;
      LogTriangulation = true;
      TriangulateFace(Face.data(), Count, Verts.data(), VertCount,
                      [&Traced](const TVector3Integer& T) { Traced.push_back(T); }, 3);
      LogTriangulation = false;
      ASSERT_EQ(Traced, Tris);
    }
    for (const TVector3Integer& T : Tris) {
      for (int32_t V : {T.X, T.Y, T.Z}) ASSERT_TRUE(V >= 3 && V < Count + 3) << T.ToString();
      ASSERT_TRUE(T.X != T.Y && T.Y != T.Z && T.X != T.Z) << T.ToString();
    }
  }
  // Star-shaped polygons (corners at increasing angles, random radii) are simple: their triangles
  // tile them, also when large.
  for (int32_t N : {5, 6, 9, 17, 40, 200, 2000}) {
    TTriPoints Star;
    for (int32_t I = 0; I < N; ++I) {
      const float Angle = 2 * std::numbers::pi_v<float> * (float(I) + 0.8f * std::uniform_real_distribution<float>(0, 1)(Rng)) /
                          float(N);
      const float Radius = 0.3f + std::uniform_real_distribution<float>(0, 1)(Rng);
      Star.push_back({Radius * std::cos(Angle), Radius * std::sin(Angle), 0});
    }
    SCOPED_TRACE(::testing::Message() << N << " corners");
    x3dtest::TWarnings Warnings;
    const TTriTriangles StarTris = TriCut(Star);
    // Larger ones have slivers within the tolerance, dropped with the warning.
    if (N <= 40) {
      EXPECT_EQ(StarTris.size(), size_t(N - 2));
    }
    EXPECT_TRUE(TriTilesPolygon(Star, StarTris));
    EXPECT_TRUE(Warnings.Count() == 1 || TriCoversExactly(Star, StarTris));
  }
}


TEST(TavrelTriangulate, CollinearCandidatesAreDroppedAndRealSliversWarn) {
  // The candidate (0, 1, 2) of each pentagon has a cross product within the tolerance of zero: its
  // middle corner goes without a triangle, and the rest is cut the same way.
  struct TCase {
    const char* Name;
    TTriPoints Points;
    size_t Warnings;
  };
  const TCase Cases[] = {
      {"a thin triangle", {{0, 0, 0}, {1, -0.00004f, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 1},
      {"a corner in the middle of a straight edge", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, 0},
      {"a corner on a slanted edge up to rounding", {{0, 0, 0}, {1, 0.7f, 0}, {3, 2.1f, 0}, {3, 5, 0}, {0, 5, 0}}, 0},
      {"the same far from the origin",
       {{1000, 1000, 0}, {1001, 1000.7f, 0}, {1003, 1002.1f, 0}, {1003, 1005, 0}, {1000, 1005, 0}},
       0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    x3dtest::TWarnings Warnings;
    tavrel::testing::TLogLines Log;
    LogTriangulation = true;
    const TTriTriangles Tris = TriCut(C.Points);
    LogTriangulation = false;
    EXPECT_EQ(Log.CountContaining("Triangulation: Triangle 0 - 1 - 2 is colinear, removing."), 1);
    EXPECT_EQ(Tris, (TTriTriangles{{2, 3, 4}, {4, 0, 2}}));
    EXPECT_TRUE(TriFailedWarnings(Warnings, C.Warnings));
    // Corners on one line lose nothing but rounding; the thin triangle its area.
    if (C.Warnings == 0) {
      EXPECT_TRUE(TriTilesPolygon(C.Points, Tris));
    } else {
      EXPECT_FALSE(TriCoversExactly(C.Points, Tris));
    }
  }

  // The drop of a thin triangle and polygons without an ear share the one warning of a call.
  const TTriPoints BowTie = {{0, 0, 0}, {1, 0.49996f, 0}, {2, 1, 0}, {4, 0, 0}, {4, 2, 0},  {2, 1.5f, 0},
                             {0, 2, 0}, {0, 1, 0},        {3, 1.2f, 0}, {3, 0.2f, 0}};
  x3dtest::TWarnings Warnings;
  tavrel::testing::TLogLines Log;
  LogTriangulation = true;
  TriCut(BowTie);
  LogTriangulation = false;
  EXPECT_EQ(Log.CountContaining("Triangulation: Triangle 0 - 1 - 2 is colinear, removing."), 1);
  EXPECT_GE(Log.CountContaining("Triangulation: Impossible to find an \"ear\" to cut off"), 2);
  EXPECT_TRUE(TriFailedWarnings(Warnings, 1));
}

TEST(TavrelTriangulate, PolygonTouchingItselfAtTwoCornersIsCoveredOrWarns) {
  // 66 corners: 32 on a circle, 32 on a small hole, the two ends of the cut twice. The candidates
  // along the hole are thin triangles within the tolerance: 15 of its corners go without one, and
  // the warning says that the polygon is not covered whole.
  const TTriPoints Ring = TriKeyhole(32, 32, 0.3f, 0.1f);
  ASSERT_EQ(Ring.size(), 66u);
  x3dtest::TWarnings Warnings;
  tavrel::testing::TLogLines Log;
  LogTriangulation = true;
  const TTriTriangles Tris = TriCut(Ring);
  LogTriangulation = false;
  EXPECT_EQ(Tris.size(), 49u);
  EXPECT_EQ(Log.CountContaining("is colinear, removing."), 15);
  EXPECT_EQ(Log.CountContaining("Impossible to find an \"ear\""), 0);
  EXPECT_FALSE(TriCoversExactly(Ring, Tris));
  EXPECT_TRUE(TriFailedWarnings(Warnings, 1));

  // The shape of that face counts what it delivers, and counting warns of nothing.
  scenetest::TShapesOf S(TriFaceSetText(Ring));
  ASSERT_EQ(S.Shapes.size(), 1u);
  Warnings.Clear();
  EXPECT_EQ(S[0]->TrianglesCount(), 49);
  EXPECT_EQ(Warnings.Count(), 0u);
  EXPECT_TRUE(scenetest::CountIsDelivered(S[0]));
  // LocalTriangulate, Triangulate and the arrays made once more each cut the face and warn.
  EXPECT_TRUE(TriFailedWarnings(Warnings, 3));
}

TEST(TavrelTriangulate, SeededFuzzCoversRingsTouchingThemselvesOrWarns) {
  std::mt19937 Rng(2024);
  const auto Uniform = [&Rng](float Low, float High) { return std::uniform_real_distribution<float>(Low, High)(Rng); };
  const float Turn = 2 * std::numbers::pi_v<float>;
  int32_t Covered = 0;
  for (int Round = 0; Round < 200; ++Round) {
    // A ring of uneven radii, star-shaped around the origin so that the cut along the direction
    // of its first corner stays inside it, and the hole wholly inside the outer outline.
    const int32_t Outer = 3 + int32_t(Rng() % 40), Inner = 3 + int32_t(Rng() % 40);
    const float Phase = Uniform(0, Turn), Gap = Uniform(0.05f, 0.9f), Wobble = Uniform(0, 0.5f);
    // The outer edges stay at least this far from the origin.
    const float OuterInside = (1 - Wobble) * std::cos(std::numbers::pi_v<float> / float(Outer));
    TTriPoints Ring;
    for (int32_t I = 0; I <= Outer; ++I) {
      const float Radius = I % Outer == 0 ? 1 : 1 - Wobble * Uniform(0, 1);
      const float Angle = Phase + Turn * float(I % Outer) / float(Outer);
      Ring.push_back({Radius * std::cos(Angle), Radius * std::sin(Angle), 0});
    }
    for (int32_t I = 0; I <= Inner; ++I) {
      const float Radius = Gap * OuterInside * (I % Inner == 0 ? 1 : 1 - Wobble * Uniform(0, 1));
      const float Angle = Phase - Turn * float(I % Inner) / float(Inner);
      Ring.push_back({Radius * std::cos(Angle), Radius * std::sin(Angle), 0});
    }
    // A radius from 0.5 to 100 (where the absolute tolerance is small beside the ring), any place
    // and plane; any first corner; either winding.
    const float Scale = 0.5f * std::pow(200.0f, Uniform(0, 1));
    const TVector3 Offset{Uniform(-5, 5) * Scale, Uniform(-5, 5) * Scale, Uniform(-5, 5) * Scale};
    const TVector3 Axis = TVector3{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)}.Normalize();
    const float Angle = Uniform(0, Turn);
    const auto Rotate = [&](const TVector3& V) {
      // Rodrigues' rotation around Axis.
      const float C = std::cos(Angle), S = std::sin(Angle);
      return V * C + TVector3::CrossProduct(Axis, V) * S + Axis * (TVector3::DotProduct(Axis, V) * (1 - C));
    };
    TTriPoints P(Ring.size());
    const size_t Shift = Rng() % Ring.size();
    const bool Reverse = Rng() % 2 != 0;
    for (size_t I = 0; I < Ring.size(); ++I) {
      const TVector3& V = Ring[(Reverse ? Ring.size() - I : I + Shift) % Ring.size()];
      P[I] = Rotate(V * Scale) + Offset;
    }
    SCOPED_TRACE(::testing::Message() << "round " << Round << ": " << Outer << " + " << Inner << " corners, scale "
                                      << Scale << ", gap " << Gap << ", wobble " << Wobble);
    x3dtest::TWarnings Warnings;
    const TTriTriangles Tris = TriCut(P);
    ASSERT_LE(Warnings.Count(), 1u);
    // The ring is covered whole, or the warning says it is not.
    const bool Warned = Warnings.Count() == 1;
    EXPECT_TRUE(Warned || TriCoversExactly(P, Tris, Rotate(TVector3{0, 0, 1})));
    Covered += Warned ? 0 : 1;
    // The trace tests every candidate again; the quiet run skips rejections that still hold.
    LogTriangulation = true;
    const TTriTriangles Traced = TriCut(P);
    LogTriangulation = false;
    EXPECT_EQ(Traced, Tris);
    // As the one face of a shape, its count is what the shape delivers.
    scenetest::TShapesOf S(TriFaceSetText(P));
    ASSERT_EQ(S.Shapes.size(), 1u);
    EXPECT_EQ(S[0]->TrianglesCount(), int32_t(Tris.size()));
    EXPECT_TRUE(scenetest::CountIsDelivered(S[0]));
  }
  // Most rings are big enough beside the tolerance to be covered whole.
  EXPECT_GT(Covered, 100);
}

}  // namespace
