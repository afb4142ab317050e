// A small grid battle that implements both AI adapters: walls that block movement and sight
// (Bresenham lines), cover cells, units with health, action points, factions and abilities.
#pragma once

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/ai/TavrelAIAdapters.h"
#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"
#include "transform/TavrelTransform.h"

namespace tavrel::test {

// State of one combatant, kept apart from its transform so that tests can set it directly. Actor
// is owned by the host's Root, not by this struct. A unit with Health at or below 0 is dead: it
// stays in the host's list but no longer blocks tiles or turns up in ActorsNear.
struct TGridUnit {
  TTavrelTransform* Actor = nullptr;
  std::string Name;
  std::string Faction;
  TAITile Tile;
  float Health = 10, MaxHealth = 10;
  float AP = 4, MaxAP = 4;
  bool Invisible = false, Magical = false;
  float Priority = 0;
  std::vector<TAIAbilityInfo> Abilities;
  // Chance and effect of every ability of this unit.
  float Chance = 0.8f, Effect = 4.0f;
};

// Serves the director as both World and Rules, so queries about tiles and about units are answered
// from the same Units list. The director keeps plain pointers to the host, which therefore has to
// outlive it.
class TGridHost : public TAIWorld, public TAIRulesAdapter {
 public:
  explicit TGridHost(int32_t Width = 10, int32_t Height = 10)
      : Width(Width), Height(Height), Root(std::make_unique<TComponent>(nullptr)) {}

  ~TGridHost() override {
    // Agents and transforms go with the root; the director first, so that it lets go of them.
    Director.reset();
    Root.reset();
  }

  int32_t Width, Height;
  std::unique_ptr<TComponent> Root;
  std::unique_ptr<TAIDirector> Director;
  // Held by pointer so that references returned by AddUnit stay valid while the list grows. The
  // position of a unit is also its actor's tag, so units must not be removed or reordered.
  std::vector<std::unique_ptr<TGridUnit>> Units;
  // Only the presence of a key counts, not its value: a wall is removed by erasing the key, not by
  // storing false.
  std::unordered_map<uint64_t, bool> Walls;
  std::unordered_map<uint64_t, float> Cover;
  std::unordered_map<uint64_t, float> Danger;
  std::map<std::string, TAITile> Places;
  bool Night = false;
  bool Reserve = false;  // UsesReactionReserve
  bool Retreat = true;   // CanRetreat
  int32_t Minutes = 720;
  // Count the calls of HasLineOfSight and ActorsNear. The host never resets them, so a test
  // compares against an earlier value or sets them to 0.
  int64_t SightCalls = 0, NearCalls = 0;
  std::vector<float> FCost;  // scratch of ReachableTiles
  std::vector<TAITile> FOpen;

  // Call this before AddAgent, which joins an agent only to a director that already exists. The
  // fixed seed makes the random choices repeatable. A second call destroys the previous director,
  // so references to it become invalid.
  TAIDirector& MakeDirector(uint32_t Seed = 12345) {
    Director = std::make_unique<TAIDirector>(nullptr);
    Director->World = this;
    Director->Rules = this;
    Director->Random().SetSeed(Seed);
    return *Director;
  }

  TGridUnit& AddUnit(const std::string& Name, const std::string& Faction, TAITile Tile) {
    auto U = std::make_unique<TGridUnit>();
    U->Actor = new TTavrelTransform(Root.get());
    // The tag is taken before the unit is appended, so it equals the index the unit is about to
    // get: the third unit has tag 2 and sits in Units[2].
    U->Actor->SetTag(static_cast<int64_t>(Units.size()));
    U->Name = Name;
    U->Faction = Faction;
    U->Tile = Tile;
    Units.push_back(std::move(U));
    return *Units.back();
  }

  // A unit with an agent of its own profile, joined to the director and to Squad (may be null).
  TAIAgent& AddAgent(const std::string& Name, const std::string& Faction, TAITile Tile, TAISquad* Squad,
                     const std::string& Preset = "soldier") {
    TGridUnit& U = AddUnit(Name, Faction, Tile);
    // Profile and agent are both created with the transform as owner, so they go when Root is
    // destroyed and nothing here deletes them.
    auto* Profile = new TAIProfile(U.Actor);
    Profile->ApplyPreset(Preset);
    auto* Agent = new TAIAgent(U.Actor);
    U.Actor->AddBehavior(Agent);
    Agent->SetProfile(Profile);
    if (Director) Agent->SetDirector(Director.get());
    if (Squad) Squad->AddMember(Agent);
    return *Agent;
  }

  // Finds the unit in constant time through the actor's tag. Comparing the stored Actor as well
  // keeps a foreign transform, whose tag may happen to be a valid index, from being taken for a
  // unit. Null and unknown actors give null, which the adapter methods turn into neutral answers.
  TGridUnit* Unit(TAIActor* Actor) const {
    if (!Actor) return nullptr;
    const int64_t I = Actor->Tag();
    return I >= 0 && I < static_cast<int64_t>(Units.size()) && Units[static_cast<size_t>(I)]->Actor == Actor
               ? Units[static_cast<size_t>(I)].get()
               : nullptr;
  }
  // For test code, where an unknown name is a mistake and therefore throws. With duplicate names
  // the first unit added wins.
  TGridUnit& Unit(const std::string& Name) const {
    for (const auto& U : Units)
      if (U->Name == Name) return *U;
    throw Exception("no unit " + Name);
  }
  TAIAgent* AgentOf(const std::string& Name) const { return Unit(Name).Actor->FindBehavior<TAIAgent>(); }

  bool Inside(const TAITile& T) const { return T.X >= 0 && T.Y >= 0 && T.X < Width && T.Y < Height; }
  bool IsWall(const TAITile& T) const { return Walls.count(TileKey(T)) != 0; }
  // Except is the unit that is moving, so that its own tile does not block it; null excludes
  // nobody. Dead units leave their tile free.
  bool Occupied(const TAITile& T, TAIActor* Except) const {
    for (const auto& U : Units)
      if (U->Actor != Except && U->Health > 0 && SameTile(U->Tile, T)) return true;
    return false;
  }

  // --- World
  TAITile ActorTile(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    // A tile far outside the grid, so an unknown actor does not appear to stand on a real cell.
    return U ? U->Tile : TAITile{-1000, -1000, 0};
  }

  // Dijkstra over the eight neighbours: orthogonal steps cost 1, diagonal ones 1.5.
  void ReachableTiles(TAIActor* Actor, float Budget, TAIMobilitySet, TAIReachableTileList& Tiles) override {
    Tiles.clear();
    TGridUnit* U = Unit(Actor);
    if (!U) return;
    std::vector<float>& Cost = FCost;
    // 1e30 marks a tile as not reached yet. The tests against 1e29 below ask just that, without
    // comparing floats for equality.
    Cost.assign(static_cast<size_t>(Width * Height), 1e30f);
    auto Index = [this](const TAITile& T) { return static_cast<size_t>(T.Y * Width + T.X); };
    std::vector<TAITile>& Open = FOpen;
    Open.assign(1, U->Tile);
    // The index is not checked, so the unit has to stand on the grid.
    Cost[Index(U->Tile)] = 0;
    while (!Open.empty()) {
      // A linear scan stands in for a priority queue. It reads the current costs, so a tile whose
      // cost drops while it waits in Open needs no second entry.
      auto It = std::min_element(Open.begin(), Open.end(),
                                 [&](const TAITile& A, const TAITile& B) { return Cost[Index(A)] < Cost[Index(B)]; });
      // Copied because the erase and the later push_back invalidate the iterator.
      const TAITile T = *It;
      Open.erase(It);
      for (int DY = -1; DY <= 1; ++DY)
        for (int DX = -1; DX <= 1; ++DX) {
          if (!DX && !DY) continue;
          const TAITile N{T.X + DX, T.Y + DY, 0};
          // Only the target cell is tested, so a diagonal step may pass between two walls that
          // touch at a corner.
          if (!Inside(N) || IsWall(N) || Occupied(N, Actor)) continue;
          const float C = Cost[Index(T)] + ((DX && DY) ? 1.5f : 1.0f);
          // The budget is inclusive. Going 3 across and 1 down costs 1.5 + 1 + 1 = 3.5, which fits
          // into 4 action points.
          if (C > Budget || C >= Cost[Index(N)]) continue;
          // Only a tile reached for the first time is queued; a cheaper path found later just
          // lowers its cost.
          if (Cost[Index(N)] > 1e29f) Open.push_back(N);
          Cost[Index(N)] = C;
        }
    }
    // Collecting in row order makes the result independent of the order of the search. The unit's
    // own tile is included at cost 0.
    for (int32_t Y = 0; Y < Height; ++Y)
      for (int32_t X = 0; X < Width; ++X) {
        const float C = Cost[static_cast<size_t>(Y * Width + X)];
        if (C < 1e29f) Tiles.push_back({TAITile{X, Y, 0}, C});
      }
  }

  float CoverAt(const TAITile& Tile, const TAITile& FromTile) override {
    auto It = Cover.find(TileKey(Tile));
    // Cover works the same from every direction; FromTile matters only when both tiles are the
    // same, which gives none.
    if (It == Cover.end() || SameTile(Tile, FromTile)) return 0.0f;
    return It->second;
  }

  // Bresenham from cell centre to cell centre; walls between the ends block.
  bool HasLineOfSight(const TAITile& A, const TAITile& B) override {
    ++SightCalls;
    int32_t X = A.X, Y = A.Y;
    const int32_t DX = std::abs(B.X - A.X), DY = -std::abs(B.Y - A.Y);
    const int32_t SX = A.X < B.X ? 1 : -1, SY = A.Y < B.Y ? 1 : -1;
    // DY is negative, so Err balances the steps along both axes. From (0,0) to (3,1) it starts at
    // 3 - 1 = 2; the loop visits (1,0) and (2,1) and then reaches the end.
    int32_t Err = DX + DY;
    while (!(X == B.X && Y == B.Y)) {
      const int32_t E2 = 2 * Err;
      if (E2 >= DY) {
        Err += DY;
        X += SX;
      }
      if (E2 <= DX) {
        Err += DX;
        Y += SY;
      }
      // Leaving before the wall test keeps a wall on B from blocking, and A is never tested
      // either. If A equals B, the loop does not run and sight is clear.
      if (X == B.X && Y == B.Y) break;
      if (IsWall(TAITile{X, Y, 0})) return false;
    }
    return true;
  }

  void ActorsNear(const TAITile& Tile, float Radius, TAIActorList& Actors) override {
    ++NearCalls;
    Actors.clear();
    // The radius is inclusive and a unit standing on Tile itself is reported too. Distance comes
    // from the rules base class, and the order is that in which units were added.
    for (const auto& U : Units)
      if (U->Health > 0 && Distance(Tile, U->Tile) <= Radius) Actors.push_back(U->Actor);
  }

  float DangerAt(const TAITile& Tile) override {
    auto It = Danger.find(TileKey(Tile));
    return It == Danger.end() ? 0.0f : It->second;
  }
  bool IsNight() override { return Night; }
  bool CanRetreat(TAIActor*, const TAITile&) override { return Retreat; }
  bool UsesReactionReserve() override { return Reserve; }
  int32_t TimeOfDayMinutes() override { return Minutes; }
  bool FindPlace(const std::string& Name, TAITile& Tile) override {
    auto It = Places.find(Name);
    // The base method sets Tile to zero and returns false, so an unknown place does not leave the
    // caller's old value behind.
    if (It == Places.end()) return TAIWorld::FindPlace(Name, Tile);
    Tile = It->second;
    return true;
  }

  // --- Rules
  bool IsAlive(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U && U->Health > 0;
  }
  float Health(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U ? U->Health : 0.0f;
  }
  float MaxHealth(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    // Unknown actors get a maximum of 1 next to a health of 0, which makes a life fraction of 0. A
    // maximum of 0 would count as full life in LifeFraction.
    return U ? U->MaxHealth : 1.0f;
  }
  float ActionPoints(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U ? U->AP : 0.0f;
  }
  float MaxActionPoints(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U ? U->MaxAP : 0.0f;
  }
  void GetAbilities(TAIActor* Actor, TAIAbilityInfoList& Abilities) override {
    // Appends without clearing, unlike ReachableTiles and ActorsNear, so the caller has to pass an
    // empty list.
    if (TGridUnit* U = Unit(Actor))
      for (const TAIAbilityInfo& A : U->Abilities) Abilities.push_back(A);
  }
  float CanUseAbility(TAIActor* Actor, const TAITile&, const TAIAbilityInfo&, TAIActor*) override {
    TGridUnit* U = Unit(Actor);
    // The same chance for every ability, tile and target: range, cost and sight are not checked
    // here.
    return U ? U->Chance : 0.0f;
  }
  float ExpectedEffect(TAIActor* Actor, const TAIAbilityInfo&, TAIActor*) override {
    TGridUnit* U = Unit(Actor);
    return U ? U->Effect : 0.0f;
  }
  std::string FactionOf(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U ? U->Faction : std::string();
  }
  std::string ActorName(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U ? U->Name : std::string();
  }
  TAIActor* FindActor(const std::string& Name) override {
    // Dead units are found as well, and an unknown name gives null where Unit(Name) throws.
    for (const auto& U : Units)
      if (U->Name == Name) return U->Actor;
    return nullptr;
  }
  bool IsInvisible(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U && U->Invisible;
  }
  bool IsMagical(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U && U->Magical;
  }
  float TargetPriority(TAIActor* Actor) override {
    TGridUnit* U = Unit(Actor);
    return U ? U->Priority : 0.0f;
  }
};

inline TAIAbilityInfo MakeAbility(const std::string& Id, float MinRange, float MaxRange, float Cost,
                                  bool Support = false, bool Spell = false, float Radius = 0) {
  TAIAbilityInfo A;
  A.Id = Id;
  A.MinRange = MinRange;
  A.MaxRange = MaxRange;
  A.Cost = Cost;
  A.Support = Support;
  A.Spell = Spell;
  A.Radius = Radius;
  return A;
}

}  // namespace tavrel::test

namespace tavrel::test {
// A rule that always matches and builds what Build gives.
struct TLambdaRule : TAIRule {
  std::function<void(TAIAgent&, TAIDecision&)> Build;
  bool Matches(TAIAgent&) override { return true; }
  void BuildDecision(TAIDecision& Decision, TAIAgent& Agent) override {
    // Resetting first means that Build sets only the fields it needs and nothing remains from an
    // earlier decision. Build has to be set, since calling an empty std::function throws.
    Decision = TAIDecision{};
    Build(Agent, Decision);
  }
};
inline void SetStepHook(TAIAgent& Agent, std::function<void(TAIAgent&, TAIDecision&)> Build) {
  auto R = std::make_unique<TLambdaRule>();
  R->Build = std::move(Build);
  // The existing rules are dropped first, so the new one is the only rule that can match.
  Agent.RuleList.clear();
  Agent.AddRule(std::move(R));
}
}  // namespace tavrel::test

namespace tavrel::test {
// One agent with 5 abilities among 10 visible enemies on a 20x20 grid, choosing among 25 tiles.
struct TChooseActionBattle {
  TGridHost Host{20, 20};
  TAIAgent* Agent = nullptr;
  TChooseActionBattle() {
    TAIDirector& D = Host.MakeDirector(3);
    D.Factions().SetRelation("red", "blue", -100);
    TAISquad* S = D.CreateSquad("reds");
    Agent = &Host.AddAgent("r0", "red", {4, 10, 0}, S);
    Host.AddAgent("r1", "red", {3, 12, 0}, S);
    Host.Unit("r0").AP = 6;
    Host.Unit("r0").Abilities = {MakeAbility("shoot", 0, 12, 2), MakeAbility("burst", 0, 10, 4),
                                 MakeAbility("melee", 0, 1.5f, 2), MakeAbility("grenade", 2, 8, 3, false, false, 1.5f),
                                 MakeAbility("medkit", 0, 1.5f, 1, true)};
    // Five half-cover cells in the column X = 6, at Y = 4, 7, 10, 13 and 16, between the agent at
    // X = 4 and the enemies.
    for (int Y = 4; Y < 17; Y += 3) Host.Cover[TileKey({6, Y, 0})] = 0.5f;
    Host.Walls[TileKey({9, 9, 0})] = true;
    for (int I = 0; I < 10; ++I) {
      // Enemies stand at X = 13 to 15 and Y = 5 to 14. From the agent's starting tile all ten are
      // within the 12 of "shoot", but only b3, b6 and b9 are within the 10 of "burst": b3 at
      // (13,8) is about 9.2 away, b4 at (14,9) about 10.05.
      TGridUnit& E = Host.AddUnit(std::string("b").append(std::to_string(I)), "blue", {13 + I % 3, 5 + I, 0});
      // Puts the enemy straight into the squad's memory, so the agent knows all ten without a turn
      // spent on looking.
      S->Remember(E.Actor, E.Tile, Agent);
    }
    Agent->Profile()->SetCandidateLimit(24);  // with the own tile: 25 candidate tiles
  }
  // A new round for the squad (no reservations, no cached threat) that sees every enemy again.
  void Refresh() {
    Agent->Squad()->StartRound();
    for (const auto& U : Host.Units)
      if (U->Faction == "blue") Agent->Squad()->Remember(U->Actor, U->Tile, Agent);
  }
  void Choose(TAIDecision& D) {
    // Reservations and cached threat of an earlier choice would otherwise carry over into this
    // one. The director's random generator is not seeded again and continues its sequence.
    Refresh();
    Agent->ChooseAction(D, nullptr, std::string());
  }
};
}  // namespace tavrel::test
