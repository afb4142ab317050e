// The battle map's movement range and visibility rays on a large map (four generated 64 × 64
// floors stacked and joined by stairs), each beside a bare peer doing the same work over flat
// arrays: A* with a binary heap and the octile heuristic between the same cells, and the same
// 18 sampled rays over a per-cell array of opening bands. Then the cells a unit sees on a
// generated battle map, beside a bare loop over the same square with the same tests. And the
// selected unit's reachable cells among 40 units on a large two-floor battle map, beside the same
// search on a copy of the map without the battle's occupancy hook. And the situation of one shot
// among ten allies and ten enemies, beside the one visible fraction of the same pair. And one frame
// of the battle's update with 20 units, three of them walking within a cell, beside the 20
// units' own updates alone. And saving a battle of 40 units with its AI on a generated 120 × 90
// map with an upper storey, beside nlohmann-json dumping and writing the document built once.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/ai/TavrelAIDirector.h"
#include "game/battle/BattleAIDriver.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameSave.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/rules/AllocationCounter.h"

namespace {

using namespace quillan;
using tavrel::TTavrelStringList;
using tavrel::TVector3;

constexpr int32_t Side = 64, FloorCount = 4;

// The ground rows of four generated maps as floors, joined by stairs wherever a floor cell has
// floor above it on a coarse lattice.
TGridMap& BigMap() {
  static TGridMap M = [] {
    std::vector<std::vector<std::string>> Floors;
    for (int32_t F = 0; F < FloorCount; ++F) {
      TMapGenParams P;
      P.Width = Side;
      P.Height = Side;
      P.Roofs = false;
      P.Seed = 101 + F;
      TTavrelStringList Lines;
      GenerateMap(P, Lines);
      std::vector<std::string> Rows;
      for (int32_t I = 2; I < 2 + Side; ++I) Rows.push_back(Lines[I]);
      Floors.push_back(Rows);
    }
    for (int32_t F = 0; F + 1 < FloorCount; ++F)
      for (int32_t Y = 4; Y < Side - 4; Y += 9)
        for (int32_t X = 4 + F; X < Side - 4; X += 11)
          if (Floors[F][Y][X] == '.' && Floors[F + 1][Y][X] == '.') Floors[F][Y][X] = '^';
    TTavrelStringList Text;
    for (int32_t F = 0; F < FloorCount; ++F) {
      Text.Add("[patro " + std::to_string(F) + "]");
      for (const std::string& R : Floors[F]) Text.Add(R);
    }
    TGridMap R;
    R.LoadFromLines(Text);
    return R;
  }();
  return M;
}

struct TRoute {
  TGridPoint From, To;
};

// From the first start of team 1 to the farthest cell it reaches.
const TRoute& Route() {
  static TRoute R = [] {
    TGridMap& M = BigMap();
    TRoute T{};
    for (int32_t I = 0; I < M.CellCount(); ++I)
      if (M.Cells[I].Team == 1) {
        T.From = M.CellPoint(I);
        break;
      }
    M.ComputeMoveCosts(T.From.X, T.From.Y, T.From.Floor, std::numeric_limits<int32_t>::max(), 1.0f);
    const auto Far = std::max_element(M.MoveCost.begin(), M.MoveCost.end());
    T.To = M.CellPoint(static_cast<int32_t>(Far - M.MoveCost.begin()));
    return T;
  }();
  return R;
}

void BM_MoveCostsAndPath(benchmark::State& State) {
  TGridMap& M = BigMap();
  const TRoute& R = Route();
  TGridPointList Path;
  for (auto _ : State) {
    M.ComputeMoveCosts(R.From.X, R.From.Y, R.From.Floor, std::numeric_limits<int32_t>::max(), 1.0f);
    M.BuildPathTo(R.To.X, R.To.Y, R.To.Floor, Path);
    benchmark::DoNotOptimize(Path.Count());
  }
  State.counters["cells"] = M.CellCount();
  State.counters["path"] = static_cast<double>(Path.Count());
  State.counters["cost"] = M.MoveCostAt(R.To.X, R.To.Y, R.To.Floor);
}
BENCHMARK(BM_MoveCostsAndPath)->Unit(benchmark::kMicrosecond);

// The search alone, without the path.
void BM_MoveCosts(benchmark::State& State) {
  TGridMap& M = BigMap();
  const TRoute& R = Route();
  for (auto _ : State) {
    M.ComputeMoveCosts(R.From.X, R.From.Y, R.From.Floor, std::numeric_limits<int32_t>::max(), 1.0f);
    benchmark::DoNotOptimize(M.MoveCost.data());
  }
}
BENCHMARK(BM_MoveCosts)->Unit(benchmark::kMicrosecond);

// The peer: walkable and stairs flags per cell, A* with the octile heuristic.
void BM_BareAStar(benchmark::State& State) {
  const TGridMap& M = BigMap();
  const TRoute& R = Route();
  const int32_t W = M.Width, H = M.Height, F = M.Floors, N = M.CellCount();
  std::vector<uint8_t> Walk(N), Stairs(N);
  for (int32_t I = 0; I < N; ++I) {
    const TGridPoint P = M.CellPoint(I);
    Walk[I] = M.IsWalkable(P.X, P.Y, P.Floor);
    Stairs[I] = M.Cells[I].Kind == tkStairs;
  }
  std::vector<int32_t> G(N), Parent(N);
  std::vector<uint8_t> Closed(N);
  std::vector<uint64_t> Heap;
  Heap.reserve(N);
  std::vector<int32_t> Path;
  const int32_t Goal = M.CellIndex(R.To.X, R.To.Y, R.To.Floor);
  const auto Heuristic = [&](int32_t X, int32_t Y, int32_t Fl) {
    const int32_t DX = std::abs(X - R.To.X), DY = std::abs(Y - R.To.Y);
    return 2 * std::max(DX, DY) + std::min(DX, DY) + 4 * std::abs(Fl - R.To.Floor);
  };
  int32_t Cost = 0;
  for (auto _ : State) {
    std::fill(G.begin(), G.end(), std::numeric_limits<int32_t>::max());
    std::fill(Closed.begin(), Closed.end(), 0);
    Heap.clear();
    const int32_t Start = M.CellIndex(R.From.X, R.From.Y, R.From.Floor);
    G[Start] = 0;
    Parent[Start] = -1;
    const auto Push = [&](int32_t I, int32_t X, int32_t Y, int32_t Fl) {
      Heap.push_back((static_cast<uint64_t>(G[I] + Heuristic(X, Y, Fl)) << 32) | static_cast<uint32_t>(I));
      std::push_heap(Heap.begin(), Heap.end(), std::greater<uint64_t>());
    };
    Push(Start, R.From.X, R.From.Y, R.From.Floor);
    while (!Heap.empty()) {
      std::pop_heap(Heap.begin(), Heap.end(), std::greater<uint64_t>());
      const int32_t I = static_cast<int32_t>(Heap.back() & 0xFFFFFFFFu);
      Heap.pop_back();
      if (Closed[I]) continue;
      Closed[I] = 1;
      if (I == Goal) break;
      const int32_t X = I % W, Y = (I / W) % H, Fl = I / (W * H);
      const auto Relax = [&](int32_t J, int32_t JX, int32_t JY, int32_t JF, int32_t C) {
        if (Closed[J] || G[I] + C >= G[J]) return;
        G[J] = G[I] + C;
        Parent[J] = I;
        Push(J, JX, JY, JF);
      };
      for (int32_t DY = -1; DY <= 1; ++DY)
        for (int32_t DX = -1; DX <= 1; ++DX) {
          const int32_t NX = X + DX, NY = Y + DY;
          if ((DX == 0 && DY == 0) || NX < 0 || NY < 0 || NX >= W || NY >= H) continue;
          const int32_t J = I + DX + DY * W;
          if (!Walk[J]) continue;
          if (DX != 0 && DY != 0) {
            if (!Walk[I + DX] || !Walk[I + DY * W]) continue;
            Relax(J, NX, NY, Fl, 3);
          } else {
            Relax(J, NX, NY, Fl, 2);
          }
        }
      if (Stairs[I] && Fl + 1 < F && Walk[I + W * H]) Relax(I + W * H, X, Y, Fl + 1, 4);
      if (Fl > 0 && Stairs[I - W * H] && Walk[I - W * H]) Relax(I - W * H, X, Y, Fl - 1, 4);
    }
    Path.clear();
    for (int32_t I = Goal; I >= 0 && I != Start; I = Parent[I]) Path.push_back(I);
    std::reverse(Path.begin(), Path.end());
    Cost = G[Goal];
    benchmark::DoNotOptimize(Path.data());
  }
  State.counters["path"] = static_cast<double>(Path.size());
  State.counters["cost"] = Cost;
}
BENCHMARK(BM_BareAStar)->Unit(benchmark::kMicrosecond);

struct TSight {
  TVector3 Eye, Target;
  TGridPoint A, B;
};

// Pairs of free cells of the ground floor, at most 16 apart: eye 1.5, body 1.0 above the floor.
const std::vector<TSight>& Sights() {
  static std::vector<TSight> S = [] {
    const TGridMap& M = BigMap();
    std::mt19937 Random(5);
    std::vector<TSight> R;
    while (R.size() < 400) {
      const int32_t X1 = 1 + Random() % (Side - 2), Y1 = 1 + Random() % (Side - 2);
      const int32_t X2 = std::clamp<int32_t>(X1 + static_cast<int32_t>(Random() % 33) - 16, 1, Side - 2);
      const int32_t Y2 = std::clamp<int32_t>(Y1 + static_cast<int32_t>(Random() % 33) - 16, 1, Side - 2);
      if (!M.IsWalkable(X1, Y1, 0) || !M.IsWalkable(X2, Y2, 0) || (X1 == X2 && Y1 == Y2)) continue;
      R.push_back({GridToWorld(X1, Y1, 0) + TVector3{0, 1.5f, 0}, GridToWorld(X2, Y2, 0) + TVector3{0, 1.0f, 0},
                   MakeGridPoint(X1, Y1, 0), MakeGridPoint(X2, Y2, 0)});
    }
    return R;
  }();
  return S;
}

void BM_VisibleFraction(benchmark::State& State) {
  const TGridMap& M = BigMap();
  const std::vector<TSight>& S = Sights();
  double Sum = 0;
  for (auto _ : State) {
    Sum = 0;
    for (const TSight& V : S) Sum += M.VisibleFraction(V.Eye, V.Target, V.A, V.B, false);
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(S.size()));
  State.counters["mean"] = Sum / static_cast<double>(S.size());
}
BENCHMARK(BM_VisibleFraction)->Unit(benchmark::kMicrosecond);

// The peer: per cell the band of heights a sample passes (the kind's opening raised to the
// furniture) and whether its floor slab stops a ray crossing it; the same 18 rays, sampled the
// same way.
void BM_BareSampling(benchmark::State& State) {
  const TGridMap& M = BigMap();
  const std::vector<TSight>& S = Sights();
  const int32_t W = M.Width, H = M.Height, F = M.Floors, N = M.CellCount();
  std::vector<float> Low(N), High(N);
  std::vector<uint8_t> Slab(N);
  for (int32_t I = 0; I < N; ++I) {
    const TGridPoint P = M.CellPoint(I);
    float L = -1e30f, Hi = 1e30f;
    switch (M.Cells[I].Kind) {
      case tkWall: case tkDoorClosed: L = 1e30f; Hi = -1e30f; break;
      case tkFence: L = 0.9f; break;
      case tkWindow: case tkWindowBroken: L = 0.9f; Hi = 1.9f; break;
      case tkSlit: L = 1.15f; Hi = 1.6f; break;
      default: break;
    }
    Low[I] = std::max(L, M.ObstacleHeight(P.X, P.Y, P.Floor));
    High[I] = Hi;
    Slab[I] = M.HasTerrain(P.X, P.Y, P.Floor) && M.KindAt(P.X, P.Y, P.Floor - 1) != tkStairs;
  }
  const auto Trace = [&](const TVector3& From, const TVector3& To, const TGridPoint& A, const TGridPoint& B) {
    const TVector3 D = To - From;
    const int32_t Steps = static_cast<int32_t>(std::ceil(std::sqrt(D.X * D.X + D.Y * D.Y + D.Z * D.Z) / 0.2));
    int32_t Prev = static_cast<int32_t>(std::floor(From.Y * 0.5f));
    for (int32_t I = 1; I < Steps; ++I) {
      const float T = static_cast<float>(I) / static_cast<float>(Steps);
      const float PX = From.X + D.X * T, PY = From.Y + D.Y * T, PZ = From.Z + D.Z * T;
      const int32_t Fl = static_cast<int32_t>(std::floor(PY * 0.5f));
      if (Fl < 0) return false;
      const int32_t CX = static_cast<int32_t>(std::nearbyint(PX)), CY = static_cast<int32_t>(std::nearbyint(PZ));
      const bool In = CX >= 0 && CY >= 0 && CX < W && CY < H;
      if (Fl != Prev) {
        const int32_t Top = std::max(Fl, Prev);
        if (In && Top < F && Slab[CX + (CY + Top * H) * W]) return false;
        Prev = Fl;
      }
      if (!In || Fl >= F || (CX == A.X && CY == A.Y && Fl == A.Floor) || (CX == B.X && CY == B.Y && Fl == B.Floor))
        continue;
      const int32_t C = CX + (CY + Fl * H) * W;
      const float Hh = PY - static_cast<float>(Fl) * 2.0f;
      if (Hh < Low[C] || Hh > High[C]) return false;
    }
    return true;
  };
  double Sum = 0;
  for (auto _ : State) {
    Sum = 0;
    for (const TSight& V : S) {
      TVector3 D = V.Target - V.Eye;
      const float L = std::sqrt(D.X * D.X + D.Z * D.Z);
      const TVector3 Off{-D.Z / L * 0.35f, 0, D.X / L * 0.35f};
      const TVector3 Up{0, 0.4f, 0};
      const TVector3 Eyes[3] = {V.Eye, V.Eye + Off, V.Eye - Off};
      const TVector3 Targets[6] = {V.Target, V.Target + Off, V.Target - Off, V.Target + Up, V.Target + Off + Up,
                                   V.Target - Off + Up};
      int32_t Clear = 0;
      for (const TVector3& E : Eyes)
        for (const TVector3& T : Targets) Clear += Trace(E, T, V.A, V.B);
      Sum += Clear / 18.0;
    }
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(S.size()));
  State.counters["mean"] = Sum / static_cast<double>(S.size());
}
BENCHMARK(BM_BareSampling)->Unit(benchmark::kMicrosecond);

// A generated battle map of the default size with an upper storey: 28 × 18 × 2.
TGridMap& BattleMap() {
  static TGridMap M = [] {
    TGridMap R;
    for (int32_t Seed = 1; R.Floors < 2; ++Seed) {
      TMapGenParams P;
      P.Seed = Seed;
      TTavrelStringList Lines;
      GenerateMap(P, Lines);
      R.LoadFromLines(Lines);
    }
    return R;
  }();
  return M;
}

// A unit of team 1 at its start, looking toward the middle of the map: sight 14, not in cover.
std::unique_ptr<TTacticalUnit> Viewer(const TGridMap& M) {
  auto U = std::make_unique<TTacticalUnit>(nullptr, nullptr, "Pozorovatel", 1, tavrel::TTavrelColor{1, 1, 1, 1});
  for (int32_t I = 0; I < M.CellCount(); ++I)
    if (M.Cells[I].Team == 1) {
      const TGridPoint P = M.CellPoint(I);
      U->PlaceAt(P.X, P.Y, P.Floor);
      break;
    }
  U->FaceToward(M.Width / 2 - U->X, M.Height / 2 - U->Y);
  return U;
}

// The unit's cells rebuilt: a change of the map's revision (an obstacle of height 0 set on a
// wall) makes its key new on every iteration.
void BM_VisibleCellsRebuild(benchmark::State& State) {
  TGridMap& M = BattleMap();
  TVisionSystem V(&M, 1);
  const auto U = Viewer(M);
  size_t Count = 0;
  for (auto _ : State) {
    M.SetObstacle(0, 0, 0, 0, false);
    Count = V.VisibleCellsOf(*U).Cells.size();
    benchmark::DoNotOptimize(Count);
  }
  State.counters["cells"] = static_cast<double>(Count);
}
BENCHMARK(BM_VisibleCellsRebuild)->Unit(benchmark::kMicrosecond);

// The peer: the same square, range and cone tests, and one any-ray VisibleFraction per cell left.
void BM_BareVisibleCells(benchmark::State& State) {
  const TGridMap& M = BattleMap();
  const auto U = Viewer(M);
  const TVector3 Eye = GridToWorld(U->X, U->Y, U->Floor) + TVector3{0, 1.5f, 0};
  const float FX = static_cast<float>(FacingOffsets[U->Facing][0]);
  const float FY = static_cast<float>(FacingOffsets[U->Facing][1]);
  const float FL = std::sqrt(FX * FX + FY * FY);
  const double Cone = std::cos(140.0 * 3.14159265358979323846 / 360.0) - 0.0001;
  const int32_t R = 14;
  const TGridPoint Own = MakeGridPoint(U->X, U->Y, U->Floor);
  std::vector<int32_t> Cells;
  for (auto _ : State) {
    Cells.clear();
    for (int32_t Fl = 0; Fl < M.Floors; ++Fl)
      for (int32_t Y = std::max(0, U->Y - R); Y <= std::min(M.Height - 1, U->Y + R); ++Y)
        for (int32_t X = std::max(0, U->X - R); X <= std::min(M.Width - 1, U->X + R); ++X) {
          const int32_t I = M.CellIndex(X, Y, Fl);
          if (X == Own.X && Y == Own.Y && Fl == Own.Floor) {
            Cells.push_back(I);
            continue;
          }
          if (M.Cells[I].Kind == tkVoid) continue;
          const float DX = static_cast<float>(X - U->X), DY = static_cast<float>(Y - U->Y);
          const float D = std::sqrt(DX * DX + DY * DY);
          if (D > 14.0f) continue;
          if (D > 0.5f && static_cast<double>((DX * FX + DY * FY) / (D * FL)) < Cone) continue;
          const TVector3 T = GridToWorld(X, Y, Fl) + TVector3{0, M.StandHeight(X, Y, Fl) + 1.0f, 0};
          if (M.VisibleFraction(Eye, T, Own, MakeGridPoint(X, Y, Fl), true) > 0) Cells.push_back(I);
        }
    benchmark::DoNotOptimize(Cells.data());
  }
  State.counters["cells"] = static_cast<double>(Cells.size());
}
BENCHMARK(BM_BareVisibleCells)->Unit(benchmark::kMicrosecond);

// A generated map of 120 × 90 cells with an upper storey.
TGridMap& LargeBattleMap() {
  static TGridMap M = [] {
    TGridMap R;
    for (int32_t Seed = 1; R.Floors < 2; ++Seed) {
      TMapGenParams P;
      P.Width = 120;
      P.Height = 90;
      P.Seed = Seed;
      TTavrelStringList Lines;
      GenerateMap(P, Lines);
      R.LoadFromLines(Lines);
    }
    return R;
  }();
  return M;
}

// A battle on that map with 40 units on free ground cells spread over it, the first of them
// selected and on turn with a round's 12 ABP.
TBattle& LargeBattle() {
  static std::unique_ptr<TBattle> B = [] {
    auto R = std::make_unique<TBattle>(&LargeBattleMap());
    const TGridMap& M = LargeBattleMap();
    std::mt19937 Random(11);
    while (R->Units.size() < 40) {
      const int32_t X = static_cast<int32_t>(Random() % M.Width), Y = static_cast<int32_t>(Random() % M.Height);
      if (!M.IsWalkable(X, Y, 0) || R->UnitAt(X, Y, 0)) continue;
      auto U = std::make_unique<TTacticalUnit>(nullptr, nullptr, "U" + std::to_string(R->Units.size()),
                                               1 + static_cast<int32_t>(R->Units.size() % 2),
                                               tavrel::TTavrelColor{1, 1, 1, 1});
      auto C = std::make_unique<TCharacter>();
      C->Attributes = {10, 10, 10, 10};
      C->MaxHp = C->Hp = 20;
      C->AbpPool = 12;
      U->Character = std::move(C);
      U->SyncFromCharacter();
      U->PlaceAt(X, Y, 0);
      R->Units.push_back(std::move(U));
    }
    R->Started = true;
    R->Selected = R->CurrentUnit = R->Units.front().get();
    return R;
  }();
  return *B;
}

void BM_UpdateReachable(benchmark::State& State) {
  TBattle& B = LargeBattle();
  for (auto _ : State) {
    B.UpdateReachable();
    benchmark::DoNotOptimize(B.Grid->MoveCost.data());
  }
  const TTacticalUnit& U = *B.Selected;
  State.counters["reached"] = static_cast<double>(
      std::count_if(B.Grid->MoveCost.begin(), B.Grid->MoveCost.end(), [](int32_t C) { return C >= 0; }));
  State.counters["budget"] = U.Ap * B.CellsPerAbp(&U);
}
BENCHMARK(BM_UpdateReachable)->Unit(benchmark::kMicrosecond);

// The peer: the same search from the same cell with the same budget, on a copy of the map that
// has no occupancy hook.
void BM_MoveCostsWithoutHook(benchmark::State& State) {
  TBattle& B = LargeBattle();
  TGridMap M = *B.Grid;
  M.OnIsOccupied = nullptr;
  const TTacticalUnit& U = *B.Selected;
  const int32_t Budget = U.Ap * B.CellsPerAbp(&U);
  for (auto _ : State) {
    M.ComputeMoveCosts(U.X, U.Y, U.Floor, Budget, 1.0f);
    benchmark::DoNotOptimize(M.MoveCost.data());
  }
  State.counters["reached"] =
      static_cast<double>(std::count_if(M.MoveCost.begin(), M.MoveCost.end(), [](int32_t C) { return C >= 0; }));
}
BENCHMARK(BM_MoveCostsWithoutHook)->Unit(benchmark::kMicrosecond);

// A shot across an open field at a target in cover behind a fence: the attacker with ten allies
// around it that look toward the target, the target with ten comrades within two cells.
struct TShotScene {
  TGridMap Map;
  std::unique_ptr<TBattle> Battle;
  TTacticalUnit* Attacker = nullptr;
  TTacticalUnit* Target = nullptr;
};

TShotScene& ShotScene() {
  static std::unique_ptr<TShotScene> Scene = [] {
    auto S = std::make_unique<TShotScene>();
    TTavrelStringList Rows;
    for (int32_t Y = 0; Y < 16; ++Y) Rows.Add(Y >= 5 && Y <= 11 ? std::string(15, '.') + "=" + std::string(8, '.')
                                                               : std::string(24, '.'));
    S->Map.LoadFromLines(Rows);
    S->Battle = std::make_unique<TBattle>(&S->Map);
    TBattle& B = *S->Battle;
    const auto Add = [&B](int32_t X, int32_t Y, int32_t Team, int32_t Facing) {
      std::string Name = "S";
      Name += std::to_string(B.Units.size());
      auto U = std::make_unique<TTacticalUnit>(nullptr, nullptr, Name, Team, tavrel::TTavrelColor{1, 1, 1, 1});
      auto C = std::make_unique<TCharacter>();
      C->Attributes = {10, 10, 10, 10};
      C->MaxHp = C->Hp = 20;
      C->AbpPool = 6;
      C->SetSkillLevel("styl_s_prevaha", 2);
      C->SetSkillLevel("styl_s_kooperace", 3);
      U->Character = std::move(C);
      U->SyncFromCharacter();
      U->PlaceAt(X, Y, 0);
      U->SetFacing(Facing);
      B.Units.push_back(std::move(U));
      return B.Units.back().get();
    };
    S->Attacker = Add(6, 8, 1, 6);
    S->Target = Add(16, 8, 2, 2);
    S->Target->TakeCover(2);
    for (int32_t I = 0; I < 10; ++I) Add(3 + I % 5, 6 + (I / 5) * 4, 1, 6);
    for (int32_t I = 0; I < 10; ++I) Add(17 + I % 2, 6 + I / 2, 2, 2);
    B.CreateVision();
    B.Started = true;
    return S;
  }();
  return *Scene;
}

void BM_BuildSituation(benchmark::State& State) {
  TShotScene& S = ShotScene();
  TSituation Situation;
  for (auto _ : State) {
    S.Battle->BuildSituation(Situation, S.Attacker, S.Target, amFirearm, S.Attacker->X, S.Attacker->Y,
                             S.Attacker->Floor);
    benchmark::DoNotOptimize(Situation);
  }
  State.counters["cover"] = Situation.Cover;
  State.counters["style"] = Situation.AttackStyle;
}
BENCHMARK(BM_BuildSituation)->Unit(benchmark::kMicrosecond);

// The peer: the 18 rays between the same pair.
void BM_ShotVisibleFraction(benchmark::State& State) {
  TShotScene& S = ShotScene();
  float F = 0;
  for (auto _ : State) {
    F = CellVisibleFraction(S.Map, *S.Attacker, S.Attacker->X, S.Attacker->Y, S.Attacker->Floor, *S.Target);
    benchmark::DoNotOptimize(F);
  }
  State.counters["fraction"] = F;
}
BENCHMARK(BM_ShotVisibleFraction)->Unit(benchmark::kMicrosecond);

// A battle in combat on an open map of 24 × 20: ten units of each team facing each other, the
// first three of team 1 walking east along their rows.
struct TFrameScene {
  TGridMap Map;
  std::unique_ptr<TBattle> Battle;
  std::vector<TTacticalUnit*> Walkers;
};

TFrameScene& FrameScene() {
  static std::unique_ptr<TFrameScene> Scene = [] {
    auto S = std::make_unique<TFrameScene>();
    TTavrelStringList Rows;
    for (int32_t Y = 0; Y < 20; ++Y) Rows.Add(std::string(24, '.'));
    S->Map.LoadFromLines(Rows);
    S->Battle = std::make_unique<TBattle>(&S->Map);
    TBattle& B = *S->Battle;
    for (int32_t I = 0; I < 20; ++I) {
      const int32_t Team = 1 + I % 2;
      auto U = std::make_unique<TTacticalUnit>(nullptr, nullptr, std::string("F").append(std::to_string(I)), Team,
                                               tavrel::TTavrelColor{1, 1, 1, 1});
      auto C = std::make_unique<TCharacter>();
      C->Attributes = {10, 10, 10, 10};
      C->Senses = {10, 10, 10, 10, 10};
      C->MaxHp = C->Hp = 20;
      C->AbpPool = 12;
      U->Character = std::move(C);
      U->SyncFromCharacter();
      U->PlaceAt(Team == 1 ? 2 : 21, 2 * (I / 2), 0);
      U->SetFacing(Team == 1 ? 6 : 2);
      B.Units.push_back(std::move(U));
    }
    B.CreateVision();
    B.Started = true;
    for (int32_t I = 0; I < 6; I += 2) {
      TTacticalUnit* U = B.Units[static_cast<size_t>(I)].get();
      TGridPointList Path;
      for (int32_t X = U->X + 1; X < 12; ++X) Path.Add(MakeGridPoint(X, U->Y, 0));
      U->MoveAlongPath(Path);
      S->Walkers.push_back(U);
    }
    B.Update(0.0f);  // every walker's cell recorded
    return S;
  }();
  return *Scene;
}

constexpr float FrameTime = 1.0f / 120;

// Every walker back to the start of its current step, so that no frame enters a new cell.
void RewindWalkers(const TFrameScene& S) {
  for (TTacticalUnit* U : S.Walkers) U->StepProgress = 0;
}

void BM_BattleUpdateFrame(benchmark::State& State) {
  TFrameScene& S = FrameScene();
  TBattle& B = *S.Battle;
  const long Allocs = quillan::test::AllocationsDuring([&] {
    for (int32_t I = 0; I < 100; ++I) {
      RewindWalkers(S);
      B.Update(FrameTime);
    }
  });
  for (auto _ : State) {
    RewindWalkers(S);
    B.Update(FrameTime);
    benchmark::DoNotOptimize(B.Units.front()->StepProgress);
  }
  if (!S.Walkers.front()->Walking || S.Walkers.front()->X != 2) State.SkipWithError("a walker left its cell");
  State.counters["allocs/frame"] = static_cast<double>(Allocs) / 100.0;
}
BENCHMARK(BM_BattleUpdateFrame)->Unit(benchmark::kNanosecond)->Repetitions(5);

// The peer: the 20 units' own updates.
void BM_UnitUpdatesAlone(benchmark::State& State) {
  TFrameScene& S = FrameScene();
  TBattle& B = *S.Battle;
  for (auto _ : State) {
    RewindWalkers(S);
    for (const auto& U : B.Units) U->Update(FrameTime);
    benchmark::DoNotOptimize(B.Units.front()->StepProgress);
  }
}
BENCHMARK(BM_UnitUpdatesAlone)->Unit(benchmark::kNanosecond)->Repetitions(5);

// A generated 120 × 90 map with an upper storey and 40 units: ten of the player's, ten enemies, a
// herd, guards, civilians and wolves, with their generated characters and equipment, the agents
// of the computer's teams, and a few rounds of combat played by the computer.
struct TSaveScene {
  std::unique_ptr<quillan::test::TAIBattleDriver> B;
  tavrel::testing::TTempDir Dir;
  TOrbitCamera Camera;
};

TSaveScene& SaveScene() {
  static std::unique_ptr<TSaveScene> Scene = [] {
    auto S = std::make_unique<TSaveScene>();
    quillan::test::TBattleSetup Setup;
    for (int32_t Seed = 1;; ++Seed) {
      TMapGenParams P;
      P.Width = 120;
      P.Height = 90;
      P.PlayerUnits = 10;
      P.Enemies = 10;
      P.Herd = 5;
      P.Guards = 5;
      P.Civilians = 5;
      P.Wolves = 5;
      P.Seed = Seed;
      TTavrelStringList Lines;
      GenerateMap(P, Lines);
      TGridMap M;
      M.LoadFromLines(Lines);
      if (M.Floors < 2) continue;
      Setup.Map.clear();
      for (const std::string& L : Lines) Setup.Map.push_back(L);
      break;
    }
    Setup.ExploreStart = false;
    Setup.HumanTeams = {};
    S->B = std::make_unique<quillan::test::TAIBattleDriver>(Setup, 5);
    S->B->Prepare(false);
    S->B->D.Start();
    S->B->Frames(600);
    S->Camera.SetView({60, 0, 45}, 30, 50, 25);
    return S;
  }();
  return *Scene;
}

void BM_SaveGame(benchmark::State& State) {
  TSaveScene& S = SaveScene();
  const std::string Url = tavrel::FilenameToFileUrl(S.Dir / "save.json");
  for (auto _ : State) SaveGameToFile(Url, S.B->D.Map, *S.B->D.Battle, S.B->AI.get(), 1, &S.Camera);
  State.counters["units"] = static_cast<double>(S.B->D.Battle->Units.size());
  State.counters["bytes"] = static_cast<double>(tavrel::testing::ReadFile(S.Dir / "save.json").size());
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The peer: the same document, built once, dumped with two blanks of indentation and written
// through a temporary file renamed over the old one.
void BM_DumpAndWriteBuiltDocument(benchmark::State& State) {
  TSaveScene& S = SaveScene();
  const TDorvekJson D = BuildSaveJson(S.B->D.Map, *S.B->D.Battle, S.B->AI.get(), 1, &S.Camera);
  const std::string Path = S.Dir / "peer.json", Temp = S.Dir / "peer.json.tmp";
  for (auto _ : State) {
    const std::string Text = D.dump(2, ' ', false, TDorvekJson::error_handler_t::replace);
    const int F = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (F < 0 || ::write(F, Text.data(), Text.size()) != static_cast<ssize_t>(Text.size()) || ::close(F) != 0 ||
        std::rename(Temp.c_str(), Path.c_str()) != 0) {
      State.SkipWithError("writing failed");
      break;
    }
  }
}
BENCHMARK(BM_DumpAndWriteBuiltDocument)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
