// The built-in teapot meshes, tessellated on first use from the classic teapot outline: the
// rotational parts (rim, body, bottom, lid) revolve their cubic Bezier profiles, the handle and the
// spout sweep their pairs of Bezier patches (one side, mirrored for the other). The quick mesh
// leaves the lid, the handle and the spout as open sheets; the closed one gives the lid an
// underside, caps the handle's ends and the spout's base, and keeps the vessel's opening and the
// spout's tip open.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"

namespace tavrel {

namespace {

struct TTeapotPoint {
  double X, Y, Z;  // Z up, as the outline is given
};
struct TTeapotProfilePoint {
  double R, Z;
};
using TTeapotProfile = std::array<TTeapotProfilePoint, 4>;
// One side of a handle or spout patch: 4 rows (along the part) of 4 points (across it), Y <= 0.
using TTeapotPatch = std::array<std::array<TTeapotPoint, 4>, 4>;

constexpr TTeapotProfile TeapotRim{{{1.4, 2.4}, {1.3375, 2.53125}, {1.4375, 2.53125}, {1.5, 2.4}}};
constexpr TTeapotProfile TeapotUpperBody{{{1.5, 2.4}, {1.75, 1.875}, {2.0, 1.35}, {2.0, 0.9}}};
constexpr TTeapotProfile TeapotLowerBody{{{2.0, 0.9}, {2.0, 0.45}, {1.5, 0.225}, {1.5, 0.15}}};
// From the rim of the bottom to its centre.
constexpr TTeapotProfile TeapotBottom{{{1.5, 0.15}, {1.5, 0.075}, {1.425, 0.0}, {0.0, 0.0}}};
constexpr TTeapotProfile TeapotLidTop{{{0.0, 3.15}, {0.8, 3.15}, {0.0, 2.85}, {0.2, 2.7}}};
constexpr TTeapotProfile TeapotLidBottom{{{0.2, 2.7}, {0.4, 2.55}, {1.3, 2.55}, {1.3, 2.4}}};

constexpr TTeapotPatch TeapotHandle1{{{{{-1.6, 0, 2.025}, {-1.6, -0.3, 2.025}, {-1.5, -0.3, 2.25}, {-1.5, 0, 2.25}}},
                                      {{{-2.3, 0, 2.025}, {-2.3, -0.3, 2.025}, {-2.5, -0.3, 2.25}, {-2.5, 0, 2.25}}},
                                      {{{-2.7, 0, 2.025}, {-2.7, -0.3, 2.025}, {-3.0, -0.3, 2.25}, {-3.0, 0, 2.25}}},
                                      {{{-2.7, 0, 1.8}, {-2.7, -0.3, 1.8}, {-3.0, -0.3, 1.8}, {-3.0, 0, 1.8}}}}};
constexpr TTeapotPatch TeapotHandle2{{{{{-2.7, 0, 1.8}, {-2.7, -0.3, 1.8}, {-3.0, -0.3, 1.8}, {-3.0, 0, 1.8}}},
                                      {{{-2.7, 0, 1.575}, {-2.7, -0.3, 1.575}, {-3.0, -0.3, 1.35}, {-3.0, 0, 1.35}}},
                                      {{{-2.5, 0, 1.125}, {-2.5, -0.3, 1.125}, {-2.65, -0.3, 0.9375}, {-2.65, 0, 0.9375}}},
                                      {{{-2.0, 0, 0.9}, {-2.0, -0.3, 0.9}, {-1.9, -0.3, 0.6}, {-1.9, 0, 0.6}}}}};
constexpr TTeapotPatch TeapotSpout1{{{{{1.7, 0, 1.275}, {1.7, -0.66, 1.275}, {1.7, -0.66, 0.45}, {1.7, 0, 0.45}}},
                                     {{{2.6, 0, 1.275}, {2.6, -0.66, 1.275}, {3.1, -0.66, 0.675}, {3.1, 0, 0.675}}},
                                     {{{2.3, 0, 1.95}, {2.3, -0.25, 1.95}, {2.4, -0.25, 1.875}, {2.4, 0, 1.875}}},
                                     {{{2.7, 0, 2.25}, {2.7, -0.25, 2.25}, {3.3, -0.25, 2.25}, {3.3, 0, 2.25}}}}};
constexpr TTeapotPatch TeapotSpout2{{{{{2.7, 0, 2.25}, {2.7, -0.25, 2.25}, {3.3, -0.25, 2.25}, {3.3, 0, 2.25}}},
                                     {{{2.8, 0, 2.325}, {2.8, -0.25, 2.325}, {3.525, -0.25, 2.34375}, {3.525, 0, 2.34375}}},
                                     {{{2.9, 0, 2.325}, {2.9, -0.15, 2.325}, {3.45, -0.15, 2.3625}, {3.45, 0, 2.3625}}},
                                     {{{2.8, 0, 2.25}, {2.8, -0.15, 2.25}, {3.2, -0.15, 2.25}, {3.2, 0, 2.25}}}}};

std::array<double, 4> TeapotBernstein(double T) {
  const double S = 1 - T;
  return {S * S * S, 3 * T * S * S, 3 * T * T * S, T * T * T};
}

TTeapotProfilePoint TeapotProfileAt(const TTeapotProfile& P, double T) {
  const auto B = TeapotBernstein(T);
  TTeapotProfilePoint R{0, 0};
  for (int I = 0; I < 4; ++I) {
    R.R += B[I] * P[I].R;
    R.Z += B[I] * P[I].Z;
  }
  return R;
}

// Along: the row parameter (along the part); Across: from the inner edge (0) to the outer (1).
TTeapotPoint TeapotPatchAt(const TTeapotPatch& P, double Along, double Across) {
  const auto A = TeapotBernstein(Along), C = TeapotBernstein(Across);
  TTeapotPoint R{0, 0, 0};
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) {
      const double W = A[I] * C[J];
      R.X += W * P[I][J].X;
      R.Y += W * P[I][J].Y;
      R.Z += W * P[I][J].Z;
    }
  return R;
}

// A mesh made of rings of points; faces join consecutive rings of the same sheet.
class TTeapotBuilder {
 public:
  std::vector<TTeapotPoint> Points;
  std::vector<int32_t> Indexes;

  // Begins a ring of Count points; returns the index of its first.
  int32_t Ring(const std::vector<TTeapotPoint>& Ring) {
    const int32_t First = static_cast<int32_t>(Points.size());
    Points.insert(Points.end(), Ring.begin(), Ring.end());
    return First;
  }
  int32_t Point(const TTeapotPoint& P) {
    Points.push_back(P);
    return static_cast<int32_t>(Points.size()) - 1;
  }
  void Face(std::initializer_list<int32_t> Corners) {
    Indexes.insert(Indexes.end(), Corners);
    Indexes.push_back(-1);
  }
  // Quads between two rings of Count points (each closed around).
  void JoinRings(int32_t A, int32_t B, int32_t Count) {
    for (int32_t K = 0; K < Count; ++K) {
      const int32_t N = (K + 1) % Count;
      Face({A + K, B + K, B + N, A + N});
    }
  }
  // Triangles between a single point and a ring; PointFirst: the point comes before the ring.
  void JoinPole(int32_t Pole, int32_t RingFirst, int32_t Count, bool PointFirst) {
    for (int32_t K = 0; K < Count; ++K) {
      const int32_t N = (K + 1) % Count;
      if (PointFirst)
        Face({Pole, RingFirst + K, RingFirst + N});
      else
        Face({RingFirst + K, Pole, RingFirst + N});
    }
  }
  // Closes a ring of Count points (a multiple of 2) with a strip of (Count - 2) / 2 quads.
  void CapRing(int32_t First, int32_t Count, bool Reverse) {
    for (int32_t K = 0; K < (Count - 2) / 2; ++K) {
      const int32_t A = First + K, B = First + K + 1, C = First + Count - 2 - K, D = First + Count - 1 - K;
      if (Reverse)
        Face({D, C, B, A});
      else
        Face({A, B, C, D});
    }
  }
};

std::vector<TTeapotPoint> TeapotRevolvedRing(const TTeapotProfilePoint& P, int32_t Count) {
  // Started half a step past the X axis, so that a Count of 4k + 2 still reaches the widest points
  // across (at plus and minus 90 degrees).
  std::vector<TTeapotPoint> Ring;
  Ring.reserve(Count);
  const double Offset = Count % 4 == 0 ? 0.0 : 0.5;
  for (int32_t K = 0; K < Count; ++K) {
    const double A = 2 * M_PI * (K + Offset) / Count;
    Ring.push_back({P.R * std::cos(A), P.R * std::sin(A), P.Z});
  }
  return Ring;
}

struct TTeapotProfileSteps {
  const TTeapotProfile* Profile;
  int32_t Steps;
};

// Rings of the profiles in order (each profile starting where the one before ended); a profile
// point on the axis becomes a pole joined by triangles. Returns the last ring's first point.
void TeapotRevolve(TTeapotBuilder& B, std::initializer_list<TTeapotProfileSteps> Profiles, int32_t Count,
                   int32_t* LastRing = nullptr) {
  int32_t Prev = -1;
  bool PrevPole = false;
  bool First = true;
  for (const TTeapotProfileSteps& S : Profiles) {
    for (int32_t I = First ? 0 : 1; I <= S.Steps; ++I) {
      const TTeapotProfilePoint P = TeapotProfileAt(*S.Profile, double(I) / S.Steps);
      if (P.R == 0) {
        const int32_t Pole = B.Point({0, 0, P.Z});
        if (Prev >= 0) B.JoinPole(Pole, Prev, Count, false);
        Prev = Pole;
        PrevPole = true;
      } else {
        const int32_t Ring = B.Ring(TeapotRevolvedRing(P, Count));
        if (Prev >= 0) {
          if (PrevPole)
            B.JoinPole(Prev, Ring, Count, true);
          else
            B.JoinRings(Prev, Ring, Count);
        }
        Prev = Ring;
        PrevPole = false;
      }
    }
    First = false;
  }
  if (LastRing) *LastRing = Prev;
}

// A handle or spout: its two patches along, each with its step count, the cross-section of
// 2 x Half points (one side, then the mirrored other side). Returns the first and last rings.
void TeapotSweep(TTeapotBuilder& B, const TTeapotPatch& P1, int32_t Steps1, const TTeapotPatch& P2,
                 int32_t Steps2, int32_t Half, int32_t& FirstRing, int32_t& LastRing) {
  int32_t Prev = -1;
  const int32_t Count = 2 * Half;
  auto AddRing = [&](const TTeapotPatch& P, double Along) {
    std::vector<TTeapotPoint> Ring;
    Ring.reserve(Count);
    for (int32_t K = 0; K < Half; ++K) Ring.push_back(TeapotPatchAt(P, Along, double(K) / Half));
    for (int32_t K = 0; K < Half; ++K) {
      TTeapotPoint Q = TeapotPatchAt(P, Along, 1 - double(K) / Half);
      Q.Y = -Q.Y;
      Ring.push_back(Q);
    }
    const int32_t R = B.Ring(Ring);
    if (Prev >= 0)
      B.JoinRings(Prev, R, Count);
    else
      FirstRing = R;
    Prev = R;
  };
  for (int32_t I = 0; I <= Steps1; ++I) AddRing(P1, double(I) / Steps1);
  for (int32_t I = 1; I <= Steps2; ++I) AddRing(P2, double(I) / Steps2);
  LastRing = Prev;
}

// Centred on its box, X spanning 3, Z up becoming Y up.
void TeapotFinish(const TTeapotBuilder& B, TVector3List& Coords, TInt32List& CoordIndex) {
  double Lo[3] = {1e9, 1e9, 1e9}, Hi[3] = {-1e9, -1e9, -1e9};
  for (const TTeapotPoint& P : B.Points) {
    const double V[3] = {P.X, P.Y, P.Z};
    for (int I = 0; I < 3; ++I) {
      Lo[I] = std::min(Lo[I], V[I]);
      Hi[I] = std::max(Hi[I], V[I]);
    }
  }
  const double Scale = 3.0 / (Hi[0] - Lo[0]);
  double C[3];
  for (int I = 0; I < 3; ++I) C[I] = (Lo[I] + Hi[I]) / 2;
  Coords.Reserve(static_cast<int64_t>(B.Points.size()));
  for (const TTeapotPoint& P : B.Points)
    Coords.Add(TVector3(static_cast<float>((P.X - C[0]) * Scale), static_cast<float>((P.Z - C[2]) * Scale),
                        static_cast<float>(-(P.Y - C[1]) * Scale)));
  CoordIndex.Reserve(static_cast<int64_t>(B.Indexes.size()));
  for (int32_t I : B.Indexes) CoordIndex.Add(I);
}

struct TTeapotMesh {
  TVector3List Coords;
  TInt32List CoordIndex;
};

const TTeapotMesh& TeapotQuickMesh() {
  static const TTeapotMesh Mesh = [] {
    TTeapotBuilder B;
    // The vessel from its opening down to the centre of the bottom; the lid from its knob down.
    TeapotRevolve(B, {{&TeapotRim, 7}, {&TeapotUpperBody, 7}, {&TeapotLowerBody, 7}, {&TeapotBottom, 7}}, 28);
    TeapotRevolve(B, {{&TeapotLidTop, 7}, {&TeapotLidBottom, 7}}, 28);
    int32_t First, Last;
    TeapotSweep(B, TeapotHandle1, 7, TeapotHandle2, 7, 7, First, Last);
    TeapotSweep(B, TeapotSpout1, 7, TeapotSpout2, 6, 7, First, Last);
    TTeapotMesh M;
    TeapotFinish(B, M.Coords, M.CoordIndex);
    return M;
  }();
  return Mesh;
}

const TTeapotMesh& TeapotClosedMesh() {
  static const TTeapotMesh Mesh = [] {
    TTeapotBuilder B;
    TeapotRevolve(B, {{&TeapotRim, 3}, {&TeapotUpperBody, 5}, {&TeapotLowerBody, 4}, {&TeapotBottom, 4}}, 44);
    // The lid's underside: a flat disc at the height of its edge.
    static constexpr TTeapotProfile LidUnderside{{{1.3, 2.4}, {1.3 * 2 / 3, 2.4}, {1.3 / 3, 2.4}, {0.0, 2.4}}};
    TeapotRevolve(B, {{&TeapotLidTop, 5}, {&TeapotLidBottom, 3}, {&LidUnderside, 3}}, 44);
    int32_t First, Last;
    TeapotSweep(B, TeapotHandle1, 7, TeapotHandle2, 7, 10, First, Last);
    B.CapRing(First, 20, false);
    B.CapRing(Last, 20, true);
    TeapotSweep(B, TeapotSpout1, 8, TeapotSpout2, 7, 14, First, Last);
    B.CapRing(First, 28, false);
    TTeapotMesh M;
    TeapotFinish(B, M.Coords, M.CoordIndex);
    return M;
  }();
  return Mesh;
}

}  // namespace

const TVector3List& TeapotCoords() { return TeapotQuickMesh().Coords; }
const TInt32List& TeapotCoordIndex() { return TeapotQuickMesh().CoordIndex; }
const TVector3List& TeapotManifoldCoords() { return TeapotClosedMesh().Coords; }
const TInt32List& TeapotManifoldCoordIndex() { return TeapotClosedMesh().CoordIndex; }

}  // namespace tavrel
