// A round of perception: 100 agents in 5 squads among 100 enemies on the grid host, beside a
// bare loop over flat arrays that makes the same adapter calls and records the same sightings.
// One agent's combat choice (ChooseAction, and the whole decision step DecideStep) among 25
// tiles, 10 enemies and 5 abilities, beside a bare loop that does the same scoring. At the end
// each framework time is printed relative to its bare loop, and the decision step's time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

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
    for (int S = 0; S < SquadCount; ++S)
      Squads.push_back(D.CreateSquad(std::string("squad").append(std::to_string(S))));
    for (int I = 0; I < AgentCount; ++I)
      Agents.push_back(&Host.AddAgent(std::string("r").append(std::to_string(I)), "red", {I % 10 * 2, I / 10 * 4, 0},
                                      Squads[static_cast<size_t>(I % SquadCount)]));
    for (int I = 0; I < EnemyCount; ++I)
      Host.AddUnit(std::string("b").append(std::to_string(I)), "blue", {26 + I % 10 * 2, I / 10 * 4, 0});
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

// ChooseAction with 25 candidate tiles, 10 targets and 5 abilities.
void BM_ChooseAction(benchmark::State& State) {
  tavrel::test::TChooseActionBattle B;
  TAIDecision D;
  B.Choose(D);
  long Allocs = 0;
  for (auto _ : State) {
    Allocs += quillan::test::AllocationsDuring([&] { B.Choose(D); });
    benchmark::DoNotOptimize(D.Score);
  }
  State.counters["allocs/decision"] = static_cast<double>(Allocs) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_ChooseAction)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// One decision step of the agent in combat: its rules (none here), then ChooseAction.
void BM_DecideStep(benchmark::State& State) {
  tavrel::test::TChooseActionBattle B;
  B.Agent->SetAlertLevel(alCombat);
  TAIDecision D;
  B.Refresh();
  B.Agent->DecideStep(D);
  if (!D.Valid || D.Kind != dkAttack) State.SkipWithError("the agent does not attack");
  long Allocs = 0;
  for (auto _ : State) {
    B.Refresh();
    Allocs += quillan::test::AllocationsDuring([&] { B.Agent->DecideStep(D); });
    benchmark::DoNotOptimize(D.Score);
  }
  State.counters["allocs/decision"] = static_cast<double>(Allocs) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_DecideStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The same adapter calls over flat arrays: the reachable tiles (cut to the same 25), per tile
// danger, hazards, the squad threat of the visible enemies and the spacing, per tile and target
// the cover both ways, the distance, sight and the range term, per ability the range, sight,
// chance, effect, health and killability, and one jitter draw per candidate.
void BM_ChooseActionBare(benchmark::State& State) {
  tavrel::test::TChooseActionBattle B;
  TGridHost& H = B.Host;
  TAIActor* Me = B.Agent->Actor();
  TAIActor* Mate = H.Unit("r1").Actor;
  std::vector<TAIActor*> Enemies;
  std::vector<TAITile> EnemyTiles;
  for (const auto& U : H.Units)
    if (U->Faction == "blue") {
      Enemies.push_back(U->Actor);
      EnemyTiles.push_back(U->Tile);
    }
  TAIReachableTileList Reach;
  TAIAbilityInfoList Abilities;
  std::vector<float> Threat, Pre;
  TAIRandom Rng(3);
  float Best = 0;
  for (auto _ : State) {
    const TAITile Own = H.ActorTile(Me);
    benchmark::DoNotOptimize(Own);
    const float Ap = H.ActionPoints(Me);
    Abilities.clear();
    H.GetAbilities(Me, Abilities);
    H.ReachableTiles(Me, Ap, TAIMobilitySet{mbWalk}, Reach);
    // Pre-scores and the same cut to 25 tiles.
    Threat.assign(Reach.size(), 0.0f);
    Pre.assign(Reach.size(), 0.0f);
    for (size_t I = 0; I < Reach.size(); ++I) {
      const TAITile& T = Reach[I].Tile;
      float V = 0;
      for (size_t E = 0; E < EnemyTiles.size(); ++E)
        if (H.Distance(EnemyTiles[E], T) <= 20.0f && H.HasLineOfSight(EnemyTiles[E], T))
          V += 1.0f - H.CoverAt(T, EnemyTiles[E]);
      Threat[I] = V;
      Pre[I] = -1.5f * V - H.DangerAt(T) * 3.0f + H.CoverAt(T, EnemyTiles[0]) * 3.0f -
               std::fabs(H.Distance(T, EnemyTiles[0]) - 8.0f) * 1.5f / 8.0f;
    }
    std::vector<size_t>* Keep = nullptr;
    static std::vector<size_t> Kept;
    Kept.clear();
    Keep = &Kept;
    for (size_t N = 0; N < 25 && N < Reach.size(); ++N) {
      size_t Top = 0;
      for (size_t I = 1; I < Reach.size(); ++I)
        if (Pre[I] > Pre[Top]) Top = I;
      Pre[Top] = -3.4e38f;
      Keep->push_back(Top);
    }
    Best = -3.4e38f;
    for (size_t K : *Keep) {
      const TAITile& T = Reach[K].Tile;
      const float Cost = Reach[K].Cost;
      float Base = -3.0f * H.DangerAt(T) - 1.5f * Threat[K];
      if (!H.HazardElementsAt(T).Empty()) Base -= 1.0f;
      if (H.Distance(H.ActorTile(Mate), T) < 2.0f) Base -= 1.0f;
      for (size_t E = 0; E < Enemies.size(); ++E) {
        const TAITile& V = EnemyTiles[E];
        const float D = H.Distance(T, V);
        const float TileScore = Base + H.CoverAt(T, V) * 3.0f + (1.0f - H.CoverAt(V, T)) * 2.0f +
                                (1.0f - std::min(std::fabs(D - 8.0f) / 8.0f, 1.0f)) * 1.5f +
                                (H.HasLineOfSight(T, V) ? 2.0f : 0.0f);
        for (const TAIAbilityInfo& A : Abilities) {
          if (A.Support || Cost + A.Cost > Ap + 0.001f) continue;
          const float Dist = H.Distance(T, V);
          if (Dist < A.MinRange || Dist > A.MaxRange || !H.HasLineOfSight(T, V)) continue;
          const float Chance = H.CanUseAbility(Me, T, A, Enemies[E]);
          const float Effect = H.ExpectedEffect(Me, A, Enemies[E]);
          const float Hp = std::max(H.Health(Enemies[E]), 1.0f);
          float Value = std::min(Effect, Hp) * Chance / Hp;
          if (Effect >= Hp && H.CanBeKilled(Enemies[E])) Value += Chance * 4.0f;
          const float Score = TileScore + 3.0f * Value + Rng.NextSingle() * 0.3f;
          Best = std::max(Best, Score);
        }
        if (Cost > 0) Best = std::max(Best, TileScore + Rng.NextSingle() * 0.3f);
      }
    }
    benchmark::DoNotOptimize(Best);
  }
}
BENCHMARK(BM_ChooseActionBare)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Prints the runs as usual and, at the end, each framework time relative to its bare loop (the
// fastest repetition of each) and the time of one decision step.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& R : Reports) {
      if (R.run_type != Run::RT_Iteration || R.error_occurred) continue;
      const std::string Name = R.benchmark_name();
      const std::string Key = Name.substr(0, Name.find('/'));
      const double Seconds = R.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(R.time_unit);
      const auto It = Times.find(Key);
      if (It == Times.end() || Seconds < It->second) Times[Key] = Seconds;
    }
    ConsoleReporter::ReportRuns(Reports);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::pair<const char*, const char*> Pairs[] = {{"BM_PerceptionRound", "BM_PerceptionRoundBare"},
                                                         {"BM_ChooseAction", "BM_ChooseActionBare"},
                                                         {"BM_DecideStep", "BM_ChooseActionBare"}};
    for (const auto& [Name, Base] : Pairs) {
      const auto A = Times.find(Name), B = Times.find(Base);
      if (A == Times.end() || B == Times.end() || B->second <= 0) continue;
      std::printf("%s / %s = %.2f\n", Name, Base, A->second / B->second);
    }
    if (const auto D = Times.find("BM_DecideStep"); D != Times.end())
      std::printf("BM_DecideStep: %.1f us per decision (target under 1000 us)\n", D->second * 1e6);
  }

 private:
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
