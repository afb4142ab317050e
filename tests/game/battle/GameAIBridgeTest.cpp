/*
 * Checks the answers that TQuillanAIWorld (tiles, cover, sight, nearness) and TQuillanAIRules
 * (abilities, chances, effects, life) give about a battle. Most tests lay out a small map where
 * digits place the units of a team, start the fight through TBattleDriver, change units directly
 * and ask again; the cover test puts a TBattle straight on a grid. The adapters are built on a
 * pointer to the battle, so the driver is declared first and outlives them. Actors are passed as a
 * unit's Root(), and lists are filled into a variable that the tests reuse between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/battle/BattleDriver.h"
#include "game/battle/GameAIBridge.h"
#include "transform/TavrelTransform.h"

namespace quillan {
namespace {

using namespace tavrel;
using test::OpenRows;
using test::TBattleDriver;

// Keeps the list's order, so the comparisons below also fix the order in which abilities are
// offered.
std::vector<std::string> AbilityIds(const TAIAbilityInfoList& L) {
  std::vector<std::string> R;
  for (const TAIAbilityInfo& A : L) R.push_back(A.Id);
  return R;
}

// The result points into L and is valid only until L is filled again; null when no ability has
// this id.
const TAIAbilityInfo* FindAbility(const TAIAbilityInfoList& L, const std::string& Id) {
  const auto It = std::find_if(L.begin(), L.end(), [&Id](const TAIAbilityInfo& A) { return A.Id == Id; });
  return It == L.end() ? nullptr : &*It;
}

// Only the id is set and the other fields keep their defaults, so the answers cannot depend on
// ranges or costs filled in by GetAbilities.
TAIAbilityInfo Ability(const char* Id) {
  TAIAbilityInfo A;
  A.Id = Id;
  return A;
}

// A wall north of (2, 2), a fence east of it.
TEST(GameAIBridge, CoverTowardTheThreat) {
  TGridMap Map = test::MapOf({"......", "..#...", "...=..", "......", "......"});
  TBattle Battle(&Map);
  TQuillanAIWorld W(&Battle);
  struct TCase {
    TAITile Tile, Threat;
    float Cover;
  };
  // Y grows southward. In the north-east case the wall gives 0.75 × 1.0 and the fence on the other
  // side adds nothing to it. In the (2, 3) case the diagonal neighbour is the fence at (3, 2): 0.5
  // × 0.5 = 0.25.
  const std::vector<TCase> Cases = {
      {{2, 2, 0}, {2, 0, 0}, 1.0f},    // due north: the wall
      {{2, 2, 0}, {4, 0, 0}, 0.75f},   // north-east: 0.75 × the wall's side
      {{2, 2, 0}, {2, 4, 0}, 0.0f},    // due south: open
      {{2, 2, 0}, {2, 2, 0}, 0.0f},    // the same tile
      {{2, 2, 0}, {5, 2, 0}, 0.5f},    // due east: the fence
      {{2, 3, 0}, {5, 0, 0}, 0.25f},   // only the diagonal neighbour (the fence) covers: half of it
      {{0, 0, 0}, {-3, -3, 0}, 0.0f},  // toward the map's edge
  };
  for (const TCase& C : Cases)
    EXPECT_FLOAT_EQ(W.CoverAt(C.Tile, C.Threat), C.Cover) << C.Tile.X << "," << C.Tile.Y << " <- " << C.Threat.X << ","
                                                          << C.Threat.Y;
}

TEST(GameAIBridge, ReachableTilesPayWholeActionPointsAtTheUnitsRate) {
  TBattleDriver D(test::HandPlayed(OpenRows(10, 3, {{{1, 1}, '1'}, {{9, 2}, '2'}})));
  D.Fight();
  TTacticalUnit& U = D.Unit("Modří 1");
  TQuillanAIWorld W(D.Battle.get());
  ASSERT_EQ(D.Battle->CellsPerAbp(&U), 2);
  TAIReachableTileList L;
  W.ReachableTiles(U.Root(), 2.5f, {}, L);  // trunc(2.5) × 2 = 4 cost units
  // Reads L by reference, so it also answers for the later refills; -1 means that the tile is not
  // in the list.
  const auto CostOf = [&L](int32_t X, int32_t Y) {
    for (const TAIReachableTile& T : L)
      if (T.Tile.X == X && T.Tile.Y == Y) return T.Cost;
    return -1.0f;
  };
  // A part of a point is paid as a whole one: 3 / 2 rounds up to 2, 4 / 2 is exactly 2, and the
  // single step to (2, 1) still costs 1.
  EXPECT_EQ(CostOf(4, 1), 2.0f);  // cost 3
  EXPECT_EQ(CostOf(5, 1), 2.0f);  // cost 4
  EXPECT_EQ(CostOf(2, 1), 1.0f);
  EXPECT_EQ(CostOf(6, 1), -1.0f);  // cost 5: beyond
  EXPECT_EQ(CostOf(1, 1), -1.0f);  // its own cell
  EXPECT_EQ(L.front().Tile, MakeAITile(0, 0, 0));  // floors, rows, columns in order

  U.SetStance(1);  // one cell per ABP
  // The same budget now buys trunc(2.5) × 1 = 2 cost units: (3, 1), two steps away, is the last
  // tile in the row and (4, 1) drops out.
  W.ReachableTiles(U.Root(), 2.5f, {}, L);
  EXPECT_EQ(CostOf(3, 1), 2.0f);
  EXPECT_EQ(CostOf(4, 1), -1.0f);
  // Without a unit the list is still cleared; it held tiles from the call before.
  W.ReachableTiles(nullptr, 5, {}, L);
  EXPECT_TRUE(L.empty());

  EXPECT_TRUE(W.CanRetreat(U.Root(), MakeAITile(0, 1, 0)));
  // No actor gives a tile far outside the map, which cannot be mistaken for a real position.
  EXPECT_EQ(W.ActorTile(nullptr), MakeAITile(-1000, -1000, 0));
  EXPECT_EQ(W.ActorTile(U.Root()), MakeAITile(1, 1, 0));
}

TEST(GameAIBridge, ACorneredUnitCannotRetreat) {
  // All eight neighbours of the unit are walls, so it has no cell to step to.
  TBattleDriver D(test::HandPlayed({"#####", "#1#.2", "#####"}));
  D.Fight();
  TQuillanAIWorld W(D.Battle.get());
  EXPECT_FALSE(W.CanRetreat(D.Unit("Modří 1").Root(), MakeAITile(4, 1, 0)));
}

TEST(GameAIBridge, SightNearnessAndViewCone) {
  TBattleDriver D(test::HandPlayed({".......", ".1.#..2", ".......", "......."}));
  D.Fight();
  TQuillanAIWorld W(D.Battle.get());
  TTacticalUnit& U = D.Unit("Modří 1");
  U.SetFacing(6);  // east
  // The wall at (3, 1) stands between the two tiles; the row below it is open.
  EXPECT_FALSE(W.HasLineOfSight(MakeAITile(1, 1, 0), MakeAITile(6, 1, 0)));
  EXPECT_TRUE(W.HasLineOfSight(MakeAITile(1, 2, 0), MakeAITile(6, 2, 0)));

  TAIActorList Near;
  // The units stand 1 and 4 cells from (2, 1), so a radius of 3.9 leaves the second one out.
  W.ActorsNear(MakeAITile(2, 1, 0), 3.9f, Near);
  EXPECT_EQ(Near, TAIActorList{U.Root()});
  W.ActorsNear(MakeAITile(2, 1, 0), 4.0f, Near);  // cleared first; 4 cells away is within 4
  EXPECT_EQ(Near.size(), 2u);
  // A dead unit is left out however large the radius is.
  D.Unit("Modří 1").SetDead();
  W.ActorsNear(MakeAITile(2, 1, 0), 40.0f, Near);
  EXPECT_EQ(Near, TAIActorList{D.Unit("Červení 1").Root()});
  // The cone checks below ask about this same unit, so it gets health again first.
  U.Health = 20;

  // The tile lies behind the unit, which faces east; a full circle takes it in.
  EXPECT_TRUE(W.InViewCone(U.Root(), MakeAITile(0, 3, 0), 360));
  // A cone of no width still holds the tiles exactly along the facing. (5, 2) is about 14 degrees
  // off it and falls out, while the unit's own tile, which has no direction, counts as seen.
  EXPECT_TRUE(W.InViewCone(U.Root(), MakeAITile(5, 1, 0), 0));
  EXPECT_FALSE(W.InViewCone(U.Root(), MakeAITile(5, 2, 0), 0));
  EXPECT_TRUE(W.InViewCone(U.Root(), MakeAITile(1, 1, 0), 0));
  EXPECT_FALSE(W.InViewCone(nullptr, MakeAITile(5, 1, 0), 360));

  TAITile Place;
  EXPECT_FALSE(W.FindPlace("nikde", Place));
  EXPECT_EQ(Place, MakeAITile(0, 0, 0));
}

TEST(GameAIBridge, AbilitiesByKindAndEquipment) {
  TBattleDriver D(test::HandPlayed(OpenRows(8, 3, {{{1, 1}, '1'}, {{2, 1}, '1'}, {{3, 1}, '1'}, {{6, 1}, '2'}})));
  D.Fight();
  TQuillanAIRules R(D.Battle.get());
  TAIAbilityInfoList L;

  D.Unit("Modří 2").SetKind("civilian");
  R.GetAbilities(D.Unit("Modří 2").Root(), L);
  EXPECT_TRUE(L.empty());

  D.Unit("Modří 3").SetKind("wolf");
  R.GetAbilities(D.Unit("Modří 3").Root(), L);
  ASSERT_EQ(AbilityIds(L), std::vector<std::string>{"kick"});
  // A reach of 1.5 takes in a diagonal neighbour (about 1.41 away) but not a cell 2 away.
  EXPECT_FLOAT_EQ(L[0].MaxRange, 1.5f);

  TInventoryItem* Rifle = D.Give("Modří 1", "lovecka_puska", 1, SlotRanged);
  // An unloaded weapon offers no shot, so only melee is left until the rounds are set again.
  Rifle->Rounds = 0;
  R.GetAbilities(D.Unit("Modří 1").Root(), L);
  EXPECT_EQ(AbilityIds(L), std::vector<std::string>{"melee"});
  Rifle->Rounds = 5;
  D.Give("Modří 1", "granat", 2, SlotBelt);
  D.Give("Modří 1", "lekarnicka", 1, SlotBelt);
  R.GetAbilities(D.Unit("Modří 1").Root(), L);
  EXPECT_EQ(AbilityIds(L), (std::vector<std::string>{"shoot", "melee", "grenade", "medkit"}));
  const TAIAbilityInfo* Grenade = FindAbility(L, "grenade");
  EXPECT_FLOAT_EQ(Grenade->MinRange, 2.0f);
  EXPECT_GT(Grenade->Radius, 0.0f);
  EXPECT_FALSE(Grenade->Support);
  const TAIAbilityInfo* Medkit = FindAbility(L, "medkit");
  EXPECT_FLOAT_EQ(Medkit->MaxRange, 1.5f);
  EXPECT_FLOAT_EQ(Medkit->Cost, 3.0f);
  EXPECT_TRUE(Medkit->Support);

  D.Give("Červení 1", "utocna_puska", 1, SlotRanged);
  R.GetAbilities(D.Unit("Červení 1").Root(), L);
  EXPECT_EQ(AbilityIds(L), (std::vector<std::string>{"shoot", "burst", "melee"}));

  // L still holds three abilities here, so the empty results also show that it is cleared for a
  // dead unit and for none.
  D.Unit("Červení 1").SetDead();
  R.GetAbilities(D.Unit("Červení 1").Root(), L);
  EXPECT_TRUE(L.empty());
  R.GetAbilities(nullptr, L);
  EXPECT_TRUE(L.empty());
}

TEST(GameAIBridge, ChancesAndEffects) {
  TBattleDriver D(test::HandPlayed(OpenRows(8, 3, {{{1, 1}, '1'}, {{2, 1}, '2'}, {{6, 1}, '2'}})));
  D.Fight();
  TQuillanAIRules R(D.Battle.get());
  TTacticalUnit& A = D.Unit("Modří 1");
  TTacticalUnit& Near = D.Unit("Červení 1");
  TTacticalUnit& Far = D.Unit("Červení 2");
  // The tile to act from is passed apart from the actor. ExpectedEffect takes no tile, which is
  // why melee against Far, 5 cells away, has an effect but no chance.
  const TAITile Own = MakeAITile(1, 1, 0);

  EXPECT_GT(R.CanUseAbility(A.Root(), Own, Ability("melee"), Near.Root()), 0.0f);
  EXPECT_EQ(R.CanUseAbility(A.Root(), Own, Ability("melee"), Far.Root()), 0.0f);  // beyond reach
  EXPECT_GT(R.ExpectedEffect(A.Root(), Ability("melee"), Far.Root()), 0.0f);      // as if beside it
  EXPECT_EQ(R.CanUseAbility(A.Root(), Own, Ability("shoot"), Far.Root()), 0.0f);  // nothing to shoot with
  // The chance does not tell whether the unit carries a grenade: it has none, and only the
  // expected effect below is 0 for that reason.
  EXPECT_FLOAT_EQ(R.CanUseAbility(A.Root(), Own, Ability("grenade"), Far.Root()), 0.9f);
  // Near is an enemy: the medkit's chance does not depend on the target's side.
  EXPECT_EQ(R.CanUseAbility(A.Root(), Own, Ability("medkit"), Near.Root()), 1.0f);
  EXPECT_EQ(R.CanUseAbility(A.Root(), Own, Ability("tanec"), Near.Root()), 0.0f);
  EXPECT_EQ(R.CanUseAbility(A.Root(), Own, Ability("medkit"), nullptr), 0.0f);
  EXPECT_EQ(R.ExpectedEffect(A.Root(), Ability("grenade"), Far.Root()), 0.0f);  // no grenade

  // The medkit heals 2 more than the healer's skill, at least 1, at most what is missing.
  Far.Character->Hp = Far.Character->MaxHp - 10;
  // The sheet was changed directly, so the unit must be brought in line with it before its missing
  // health is asked for.
  Far.SyncFromCharacter();
  // With 10 missing: 3 + 2 = 5; -3 + 2 = -1 is raised to 1; 20 + 2 = 22 is cut to 10.
  const std::vector<std::pair<int32_t, float>> Heals = {{3, 5.0f}, {-3, 1.0f}, {20, 10.0f}};
  for (const auto& [Skill, Effect] : Heals) {
    A.Character->Skills["leceni"] = Skill;  // a sheet read from a file may hold any level
    EXPECT_EQ(R.ExpectedEffect(A.Root(), Ability("medkit"), Far.Root()), Effect) << Skill;
  }
  // The skill is still 20 from the last round, so the medkit's rule would give 10; the spell heals
  // its own amount.
  EXPECT_EQ(R.ExpectedEffect(A.Root(), Ability("spell_heal"), Far.Root()), 7.0f);
}

TEST(GameAIBridge, ActorsNamesFactionsAndLife) {
  TBattleDriver D(test::HandPlayed(OpenRows(8, 3, {{{1, 1}, '1'}, {{6, 1}, '2'}})));
  D.Fight();
  TQuillanAIRules R(D.Battle.get());
  TTacticalUnit& Blue = D.Unit("Modří 1");
  TTacticalUnit& Red = D.Unit("Červení 1");
  // Both units now share a name, so they are used through the references taken above.
  Red.Name = "Modří 1";
  Blue.SetDead();
  EXPECT_EQ(R.FindActor("Modří 1"), Blue.Root());  // the first in unit order, dead or alive
  EXPECT_EQ(R.FindActor("nikdo"), nullptr);
  // The faction is unaffected by the new name.
  EXPECT_EQ(R.FactionOf(Red.Root()), "cerveni");
  EXPECT_EQ(R.ActorName(Red.Root()), "Modří 1");
  EXPECT_FALSE(R.IsAlive(Blue.Root()));
  EXPECT_TRUE(R.IsAlive(Red.Root()));
  EXPECT_EQ(R.Health(Red.Root()), static_cast<float>(Red.Health));
  EXPECT_EQ(R.ActionPoints(Red.Root()), static_cast<float>(Red.Ap));
  // Without a unit: nothing alive, no life, maxima of 1.
  EXPECT_FALSE(R.IsAlive(nullptr));
  EXPECT_EQ(R.Health(nullptr), 0.0f);
  // A maximum of 1 lets a caller divide by it: 0 / 1 is 0, not a division by zero.
  EXPECT_EQ(R.MaxHealth(nullptr), 1.0f);
  EXPECT_EQ(R.ActionPoints(nullptr), 0.0f);
  EXPECT_EQ(R.MaxActionPoints(nullptr), 1.0f);
  EXPECT_EQ(R.FactionOf(nullptr), "");
  EXPECT_EQ(R.ThreatFactor(Red.Root()), 1.0f);
  Red.SetKind("wolf");
  EXPECT_EQ(R.ThreatFactor(Red.Root()), 0.8f);
}

}  // namespace
}  // namespace quillan
