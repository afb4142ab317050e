// A round of perception: 100 agents in 5 squads among 100 enemies on the grid host, beside a
// bare loop over flat arrays that makes the same adapter calls and records the same sightings.
#include <benchmark/benchmark.h>

#include <cmath>

#include "AITestHost.h"
#include "game/rules/AllocationCounter.h"

namespace {

using namespace tavrel;
using tavrel::test::TGridHost;

constexpr int AgentCount = 100, EnemyCount = 100, SquadCount = 5;

struct TPerceptionBattle {
  TGridHost Host{48, 48};
  std::vector<TAIAgent*> Agents;
  TPerceptionBattle() {
    TAIDirector& D = Host.MakeDirector(1);
    D.Factions().SetRelation("red", "blue", -100);
    std::vector<TAISquad*> Squads;
    for (int S = 0; S < SquadCount; ++S) Squads.push_back(D.CreateSquad("squad" + std::to_string(S)));
    for (int I = 0; I < AgentCount; ++I)
      Agents.push_back(&Host.AddAgent("r" + std::to_string(I), "red", {I % 10 * 2, I / 10 * 4, 0},
                                      Squads[static_cast<size_t>(I % SquadCount)]));
    for (int I = 0; I < EnemyCount; ++I) Host.AddUnit("b" + std::to_string(I), "blue", {26 + I % 10 * 2, I / 10 * 4, 0});
    for (int I = 0; I < 40; ++I) Host.Walls[TileKey({22, I, 0})] = I % 3 == 0;
    for (auto It = Host.Walls.begin(); It != Host.Walls.end();) It = It->second ? std::next(It) : Host.Walls.erase(It);
  }
};

void BM_PerceptionRound(benchmark::State& State) {
  TPerceptionBattle B;
  int64_t Sightings = 0;
  for (auto _ : State) {
    B.Host.Director->StartRound();
    for (TAISquad* S : B.Host.Director->Squads()) Sightings += S->VisibleCount();
  }
  State.counters["sightings/round"] = static_cast<double>(Sightings) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_PerceptionRound)->Unit(benchmark::kMicrosecond);

// The same work over flat arrays: per agent the near actors, and for each living one of a
// hostile faction the tile, distance, line of sight and visibility; sightings go to a flat
// per-squad memory.
void BM_PerceptionRoundBare(benchmark::State& State) {
  TPerceptionBattle B;
  TGridHost& H = B.Host;
  struct TSeen {
    TAIActor* Actor;
    TAITile Tile;
    int32_t Round;
    bool Visible;
    std::vector<int> SeenBy;
  };
  std::vector<std::vector<TSeen>> Memory(SquadCount);
  std::vector<TAIActor*> ActorOf;
  for (TAIAgent* A : B.Agents) ActorOf.push_back(A->Actor());
  TAIFactions Factions;
  Factions.SetRelation("red", "blue", -100);
  TAIActorList Near;
  int32_t Round = 0;
  int64_t Sightings = 0;
  for (auto _ : State) {
    ++Round;
    for (auto& M : Memory)
      for (TSeen& S : M) {
        S.Visible = false;
        S.SeenBy.clear();
      }
    for (int I = 0; I < AgentCount; ++I) {
      TAIActor* Me = ActorOf[static_cast<size_t>(I)];
      if (!H.IsAlive(Me)) continue;
      const TAITile Own = H.ActorTile(Me);
      H.ActorsNear(Own, 20.0f, Near);
      const std::string Mine = H.FactionOf(Me);
      for (TAIActor* Other : Near) {
        if (Other == Me || !H.IsAlive(Other)) continue;
        if (!Factions.IsHostile(Mine, H.FactionOf(Other))) continue;
        const TAITile T = H.ActorTile(Other);
        const float D = H.Distance(Own, T);
        if (!(D <= 20.0f && H.HasLineOfSight(Own, T) && !H.IsInvisible(Other))) continue;
        std::vector<TSeen>& M = Memory[static_cast<size_t>(I % SquadCount)];
        TSeen* E = nullptr;
        for (TSeen& S : M)
          if (S.Actor == Other) E = &S;
        if (!E) {
          M.push_back({Other, T, Round, true, {}});
          E = &M.back();
        }
        E->Tile = T;
        E->Round = Round;
        E->Visible = true;
        if (std::find(E->SeenBy.begin(), E->SeenBy.end(), I) == E->SeenBy.end()) E->SeenBy.push_back(I);
      }
    }
    for (auto& M : Memory)
      for (TSeen& S : M) Sightings += S.Visible;
  }
  State.counters["sightings/round"] = static_cast<double>(Sightings) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_PerceptionRoundBare)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
