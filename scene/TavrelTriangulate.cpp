#include "scene/TavrelTriangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "math/TavrelTriangles.h"
#include "math/TavrelVectorGeometry.h"

namespace tavrel {

bool LogTriangulation = false;

namespace {

// How far on the outer side of a candidate's edge a point still counts as on the edge (the edge
// values are the unnormalised ones, so this is absolute in the model's units).
constexpr float TriEps = 0.0001f;
constexpr float TriThird = 0.33333334f;
// How far (in units of the last place of single precision, at the corners' magnitude or the
// sliver's length, whichever is more) a candidate dropped as collinear may stand from one line
// and still be taken for corners that lie on it but for rounding.
constexpr double TriRoundingUlps = 8;
// Polygons up to this many corners leave their buffers for the next one.
constexpr size_t TriKeptCapacity = 4096;

const char* const TriFailedWarning =
    "Triangulation of concave polygon failed. Polygon is probably self-intersecting (not allowed by VRML / X3D). "
    "You can use Tavrel Game Engine tool in tavrel_game_engine/examples/visualize_triangulation/ to easily observe "
    "the polygon vertexes and triangulation process.";

const char* TriBoolText(bool B) { return B ? "True" : "False"; }

// Above zero while triangulations of this thread keep their warning to themselves.
thread_local int32_t TriWarningsMuted = 0;

// Whether a candidate dropped as collinear (its triangle direction near zero) encloses area that
// the drop loses: its height over its longest edge (in double, from the single-precision corners)
// exceeds what rounding corners that lie on one line to single precision can give. Exactly
// collinear corners, corners given twice and a corner on a straight edge up to rounding do not.
bool TriSliverEnclosesArea(const TVector3& E0, const TVector3& E1, const TVector3& E2) {
  const double P[3][3] = {{E0.X, E0.Y, E0.Z}, {E1.X, E1.Y, E1.Z}, {E2.X, E2.Y, E2.Z}};
  double A[3], B[3], C[3], Magnitude = 0;
  for (int K = 0; K < 3; ++K) {
    A[K] = P[0][K] - P[1][K];
    B[K] = P[2][K] - P[1][K];
    C[K] = P[2][K] - P[0][K];
    for (int I = 0; I < 3; ++I) Magnitude = std::max(Magnitude, std::fabs(P[I][K]));
  }
  const auto Length = [](const double (&V)[3]) { return std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]); };
  const double Cross[3] = {B[1] * A[2] - B[2] * A[1], B[2] * A[0] - B[0] * A[2], B[0] * A[1] - B[1] * A[0]};
  const double Longest = std::max({Length(A), Length(B), Length(C)});
  if (!(Longest > 0)) return false;
  const double Height = Length(Cross) / Longest;
  return Height > TriRoundingUlps * double(std::numeric_limits<float>::epsilon()) * std::max(Magnitude, Longest);
}

// Why the candidate with a given middle position was last rejected, kept while that stays true.
enum : int32_t { TriNotCached = -1, TriWrongOrientation = -2 };

// The working state of one ear-cutting run. Its buffers are kept per thread and reused by the
// next polygon, so a triangulation allocates only when a polygon is bigger than any before it.
struct TTriEarCutter {
  std::vector<TVector3> Verts;
  // The remaining positions as a circular doubly linked list.
  std::vector<int32_t> Next, Prev;
  std::vector<uint8_t> Removed;
  // Per middle position: its neighbours when its candidate was rejected, and the reason (a
  // position strictly inside, TriWrongOrientation, or TriNotCached). A rejection that depends
  // only on the three corners (and on one other point still present) holds until they change.
  std::vector<int32_t> CachedPrev, CachedNext, RejectedBy;
  bool InUse = false;

  void Reset(int32_t Count) {
    Verts.resize(size_t(Count));
    Next.resize(size_t(Count));
    Prev.resize(size_t(Count));
    Removed.assign(size_t(Count), 0);
    CachedPrev.resize(size_t(Count));
    CachedNext.resize(size_t(Count));
    RejectedBy.assign(size_t(Count), TriNotCached);
    for (int32_t I = 0; I < Count; ++I) {
      Next[size_t(I)] = I + 1 == Count ? 0 : I + 1;
      Prev[size_t(I)] = I == 0 ? Count - 1 : I - 1;
    }
  }

  void Remove(int32_t P) {
    Removed[size_t(P)] = 1;
    const int32_t N = Next[size_t(P)], B = Prev[size_t(P)];
    Next[size_t(B)] = N;
    Prev[size_t(N)] = B;
  }

  // The normal at V over the remaining positions: Pv the first position before V at another
  // point, Nv the first after V making a non-degenerate triangle (Pv, V, Nv).
  bool NormalAt(int32_t V, int32_t& Pv, int32_t& Nv, TVector3& Direction) const {
    const TVector3& VV = Verts[size_t(V)];
    Pv = Prev[size_t(V)];
    while (Pv != V && TVector3::Equals(Verts[size_t(Pv)], VV)) Pv = Prev[size_t(Pv)];
    if (Pv == V) {
      LogWrite("Triangulator",
               "All vertexes of given polygon are equal. So polygon doesn't contain any non-empty triangles.");
      return false;
    }
    for (Nv = Next[size_t(V)]; Nv != Pv; Nv = Next[size_t(Nv)]) {
      Direction = TriangleNormalDirection(Verts[size_t(Pv)], VV, Verts[size_t(Nv)]);
      if (!Direction.IsZero()) return true;
    }
    LogWrite("Triangulator",
             "All vertexes of given polygon are collinear. So polygon doesn't contain any non-empty triangles.");
    return false;
  }

  // Whether the ray from Q towards R crosses the edge from Origin along A (B the triangle's third
  // corner relative to Origin).
  static bool RayCrossesEdge(const TVector3& Q, const TVector3& R, const TVector3& Origin, const TVector3& A,
                             TVector3 B) {
    MakeVectorOrthogonal(B, A);
    const TVector3 W = Q - Origin;
    const float ALen = A.LengthSqr(), BLen = B.LengthSqr();
    const float WA = TVector3::DotProduct(W, A) / ALen, DA = TVector3::DotProduct(R, A) / ALen;
    const float WB = TVector3::DotProduct(W, B) / BLen, DB = TVector3::DotProduct(R, B) / BLen;
    if (FloatIsZero(DB)) return false;
    const float T = -WB / DB;
    if (!(T >= 0)) return false;
    const float S = DA * T + WA;
    return S >= 0 && S <= 1;
  }

  // For a point Q at position I on the candidate's border (within the epsilon): whether a ray
  // from Q into its own polygon corner enters the candidate.
  bool BorderPointInside(int32_t I, const TVector3 (&E)[3], const float (&D)[3]) const {
    int32_t Pv, Nv;
    TVector3 Direction;
    if (!NormalAt(I, Pv, Nv, Direction)) return true;
    const TVector3& Q = Verts[size_t(I)];
    const TVector3 M = Q * TriThird + Verts[size_t(Pv)] * TriThird + Verts[size_t(Nv)] * TriThird;
    const TVector3 R = M - Q;
    bool Inside = false;
    for (int K = 0; K < 3 && !Inside; ++K) {
      if (!(D[K] <= -TriEps)) continue;
      const TVector3& Origin = E[K];
      Inside = RayCrossesEdge(Q, R, Origin, E[(K + 1) % 3] - Origin, E[(K + 2) % 3] - Origin);
    }
    if (LogTriangulation)
      LogWrite("Triangulation", Format("Border vertex %d (part of %d - %d - %d) considered inside triangle? %s.", I,
                                       Pv, I, Nv, TriBoolText(Inside)));
    return Inside;
  }

  // Whether a remaining position other than the corners lies inside the candidate; Rejecter gets
  // the position when it lies strictly inside (a rejection no neighbour change can undo).
  bool CandidateHoldsPoint(int32_t Count, int32_t V0, int32_t V1, int32_t V2, const TVector3 (&E)[3],
                           const TVector3& EN, int32_t& Rejecter) const {
    const TVector3 F0 = TVector3::CrossProduct(EN, E[0] - E[1]);
    const TVector3 F1 = TVector3::CrossProduct(EN, E[1] - E[2]);
    const TVector3 F2 = TVector3::CrossProduct(EN, E[2] - E[0]);
    Rejecter = TriNotCached;
    for (int32_t I = 0; I < Count; ++I) {
      if (Removed[size_t(I)] || I == V0 || I == V1 || I == V2) continue;
      const TVector3& Q = Verts[size_t(I)];
      const float D[3] = {TVector3::DotProduct(F0, Q - E[0]), TVector3::DotProduct(F1, Q - E[1]),
                          TVector3::DotProduct(F2, Q - E[2])};
      bool Inside = false;
      if (D[0] <= -TriEps && D[1] <= -TriEps && D[2] <= -TriEps) {
        Inside = true;
        Rejecter = I;
      } else if (D[0] <= TriEps && D[1] <= TriEps && D[2] <= TriEps) {
        Inside = BorderPointInside(I, E, D);
      }
      if (Inside) {
        if (LogTriangulation)
          LogWrite("Triangulation",
                   Format("Triangle %d - %d - %d would not be empty: point %d would be inside.", V0, V1, V2, I));
        return true;
      }
    }
    return false;
  }

  bool RejectionHolds(int32_t V0, int32_t V1, int32_t V2) const {
    const int32_t R = RejectedBy[size_t(V1)];
    if (R == TriNotCached || CachedPrev[size_t(V1)] != V0 || CachedNext[size_t(V1)] != V2) return false;
    return R == TriWrongOrientation || !Removed[size_t(R)];
  }

  void RememberRejection(int32_t V0, int32_t V1, int32_t V2, int32_t Reason) {
    CachedPrev[size_t(V1)] = V0;
    CachedNext[size_t(V1)] = V2;
    RejectedBy[size_t(V1)] = Reason;
  }

  void Run(int32_t Count, int32_t C, TNewTriangleProc NewTriangle, int32_t AddToIndices) {
    int32_t Pv, Nv;
    TVector3 PN;
    if (!NormalAt(C, Pv, Nv, PN)) return;
    PN = PN.Normalize();
    if (LogTriangulation)
      LogWrite("Triangulation",
               Format("Most distant vertex: %d. Triangle for PolygonNormal: %d - %d - %d. Polygon normal: %s", C, Pv,
                      C, Nv, PN.ToString()));
    // The cached rejections only skip work; the trace shows every test.
    const bool UseCache = !LogTriangulation;
    // One warning per call, for a polygon no ear can be cut from or a corner whose sliver is lost.
    bool Warned = false;
    const auto Warn = [&Warned]() {
      if (Warned) return;
      Warned = true;
      if (TriWarningsMuted == 0) LogWarning("Triangulator", TriFailedWarning);
    };
    int32_t V0 = Count - 1;
    for (int32_t Pass = 0; Pass < Count - 2; ++Pass) {
      const int32_t Start = V0;
      int32_t V1, V2;
      bool Ear = false;
      for (;;) {
        V0 = Next[size_t(V0)];
        V1 = Next[size_t(V0)];
        V2 = Next[size_t(V1)];
        if (V0 == Start) {
          if (LogTriangulation)
            LogWrite("Triangulation",
                     "Impossible to find an \"ear\" to cut off, this concave polygon cannot be triangulated.");
          Warn();
          break;
        }
        if (UseCache && RejectionHolds(V0, V1, V2)) continue;
        const TVector3 E[3] = {Verts[size_t(V0)], Verts[size_t(V1)], Verts[size_t(V2)]};
        TVector3 EN = TriangleNormalDirection(E[0], E[1], E[2]);
        if (EN.IsZero()) {
          if (LogTriangulation)
            LogWrite("Triangulation", Format("Triangle %d - %d - %d is colinear, removing.", V0, V1, V2));
          // A corner between its neighbours goes quietly; a thin triangle that is really there
          // leaves a gap in the polygon's cover.
          if (TriSliverEnclosesArea(E[0], E[1], E[2])) Warn();
          break;
        }
        EN = EN.Normalize();
        const float DistanceSqr = (EN - PN).LengthSqr();
        const bool SameOrientation = DistanceSqr <= 1.0f;
        if (LogTriangulation)
          LogWrite("Triangulation",
                   Format("Does the ear %d - %d - %d have the same orientation as polygon? %s. (Ear normal: %s, "
                          "distance to polygon normal: %f.)",
                          V0, V1, V2, TriBoolText(SameOrientation), EN.ToString(), std::sqrt(DistanceSqr)));
        if (!SameOrientation) {
          RememberRejection(V0, V1, V2, TriWrongOrientation);
          continue;
        }
        int32_t Rejecter;
        if (CandidateHoldsPoint(Count, V0, V1, V2, E, EN, Rejecter)) {
          RememberRejection(V0, V1, V2, Rejecter);
          continue;
        }
        Ear = true;
        break;
      }
      if (Ear) NewTriangle(TVector3Integer{V0 + AddToIndices, V1 + AddToIndices, V2 + AddToIndices});
      Remove(V1);
    }
  }
};

// The scratch of the thread; a triangulation started from inside a callback of another gets its
// own.
thread_local TTriEarCutter TriSharedCutter;

// The position farthest from the centre of the first Count points (lowest of equals).
template <class TVertexAt>
int32_t TriFarthestFromCentre(int32_t Count, const TVertexAt& VertexAt) {
  TVector3 Sum;
  for (int32_t I = 0; I < Count; ++I) Sum = Sum + VertexAt(I);
  const TVector3 Centre = Sum * (1.0f / float(Count));
  int32_t Best = 0;
  float BestDistance = (VertexAt(0) - Centre).LengthSqr();
  for (int32_t I = 1; I < Count; ++I) {
    const float Distance = (VertexAt(I) - Centre).LengthSqr();
    if (Distance > BestDistance) {
      BestDistance = Distance;
      Best = I;
    }
  }
  return Best;
}

}  // namespace

void TriangulateFace(const int32_t* FaceIndices, int32_t Count, TFaceVertexFunc Vertices, TNewTriangleProc NewTriangle,
                     int32_t AddToIndices) {
  if (Count < 3) return;
  if (Count == 3) {
    NewTriangle(TVector3Integer{AddToIndices, 1 + AddToIndices, 2 + AddToIndices});
    return;
  }

  TTriEarCutter LocalCutter;
  TTriEarCutter& Cutter = TriSharedCutter.InUse ? LocalCutter : TriSharedCutter;
  struct TInUse {
    TTriEarCutter& C;
    explicit TInUse(TTriEarCutter& Cutter) : C(Cutter) { C.InUse = true; }
    ~TInUse() {
      C.InUse = false;
      if (C.Verts.capacity() > TriKeptCapacity) C = TTriEarCutter();  // a rare huge polygon keeps no memory
    }
  } InUse(Cutter);

  Cutter.Reset(Count);
  for (int32_t I = 0; I < Count; ++I) Cutter.Verts[size_t(I)] = Vertices(FaceIndices ? FaceIndices[I] : I);
  const auto VertexAt = [&Cutter](int32_t I) -> const TVector3& { return Cutter.Verts[size_t(I)]; };
  const int32_t C = TriFarthestFromCentre(Count, VertexAt);

  if (Count == 4) {
    // The diagonal joining the farthest corner's neighbours lies inside unless the quad is concave
    // at the opposite corner; then its two triangles face opposite ways and ear cutting takes over.
    const int32_t P = (C + 3) % 4, N = (C + 1) % 4, NN = (C + 2) % 4;
    const TVector3 First = TriangleNormalDirection(VertexAt(P), VertexAt(C), VertexAt(N));
    const TVector3 Second = TriangleNormalDirection(VertexAt(N), VertexAt(NN), VertexAt(P));
    if (!(TVector3::DotProduct(First, Second) < 0)) {
      NewTriangle(TVector3Integer{P + AddToIndices, C + AddToIndices, N + AddToIndices});
      NewTriangle(TVector3Integer{N + AddToIndices, NN + AddToIndices, P + AddToIndices});
      return;
    }
  }
  Cutter.Run(Count, C, NewTriangle, AddToIndices);
}

namespace internal {

TTriangulationWarningsMuted::TTriangulationWarningsMuted() { ++TriWarningsMuted; }
TTriangulationWarningsMuted::~TTriangulationWarningsMuted() { --TriWarningsMuted; }

}  // namespace internal

void TriangulateFace(const int32_t* FaceIndices, int32_t Count, const TVector3* VertexArray, int32_t VertexCount,
                     TNewTriangleProc NewTriangle, int32_t AddToIndices) {
  const TVerticesGenerator Generator(VertexArray, VertexCount);
  TriangulateFace(FaceIndices, Count, Generator, NewTriangle, AddToIndices);
}

TVector3 IndexedConcavePolygonNormal(const int32_t* Indices, int32_t IndicesCount, const TVector3* Verts,
                                     int32_t VertsCount, const TVector3& ResultForIncorrectPoly) {
  if (IndicesCount < 3) return ResultForIncorrectPoly;
  const TVerticesGenerator Generator(Verts, VertsCount);
  const auto VertexAt = [&](int32_t I) { return Generator.Vertex(Indices[I]); };
  const int32_t C = TriFarthestFromCentre(IndicesCount, VertexAt);
  const TVector3 VC = VertexAt(C);
  int32_t P = C;
  do {
    P = P == 0 ? IndicesCount - 1 : P - 1;
  } while (P != C && TVector3::Equals(VertexAt(P), VC));
  if (P == C) return ResultForIncorrectPoly;
  const TVector3 VP = VertexAt(P);
  for (int32_t N = C + 1 == IndicesCount ? 0 : C + 1; N != P; N = N + 1 == IndicesCount ? 0 : N + 1) {
    const TVector3 Direction = TriangleNormalDirection(VP, VC, VertexAt(N));
    if (!Direction.IsPerfectlyZero()) return Direction.Normalize();
  }
  return ResultForIncorrectPoly;
}

TVector3 IndexedConvexOrConcavePolygonNormal(const int32_t* Indices, int32_t IndicesCount, const TVector3* Verts,
                                             int32_t VertsCount, const TVector3& ResultForIncorrectPoly, bool Convex) {
  return Convex ? IndexedPolygonNormal(Indices, IndicesCount, Verts, VertsCount, ResultForIncorrectPoly)
                : IndexedConcavePolygonNormal(Indices, IndicesCount, Verts, VertsCount, ResultForIncorrectPoly);
}

}  // namespace tavrel
