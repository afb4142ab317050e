#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;

size_t LinesStarting(const Lines& L, const std::string& Prefix) {
  size_t N = 0;
  for (const std::string& S : L) N += S.rfind(Prefix, 0) == 0 ? 1 : 0;
  return N;
}

// The cell a throw's log line names as its landing cell.
bool LandingOf(const std::string& Line, int32_t& X, int32_t& Y) {
  const size_t At = Line.find("dopad na [");
  return At != std::string::npos && std::sscanf(Line.c_str() + At, "dopad na [%d,%d]", &X, &Y) == 2;
}

// The natural 2k6 of the selected unit's next place throw at the cell.
int32_t NextThrowDice(const TBattle& B, int32_t X, int32_t Y) {
  TDorvekRandom R = B.RandomFor(B.Selected->Name, tavrel::Format("%d,%d", X, Y), B.ActionCounter + 1);
  return R.Roll2D6();
}

TEST(GameBattleThrows, ThrowValueAndChance) {
  TBattleDriver D(test::HandPlayed({"1.........", "..........", ".........2"}));
  D.Fight();
  TBattle& B = *D.Battle;
  TCharacter& C = *D.Unit("Modří 1").Character;
  D.Give("Modří 1", "granat", 3, SlotBelt);
  C.SetSkillLevel("vrhaci_zbrane", 2);  // 10 / 2 + 0 + 2 = 7
  C.AbpPool = 20;
  EXPECT_EQ(B.EstimateThrow(4, 1, 0), 83);  // 2k6 of 5 or more: 30 of 36
  // A throw that succeeds lands on the aimed cell; the stack loses one.
  ASSERT_TRUE(test::FindSeed(B, [&] { return NextThrowDice(B, 4, 1) == 5; }));
  Lines L = D.Run({"mode 3", "click 4 1"});
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L.front(), "Modří 1 hází Ruční granát na [4,1]: hod 12 (7 + 2k6 5) proti 11 – přesně.");
  EXPECT_EQ(TBattle::FindGrenade(D.Unit("Modří 1"))->Count, 2);
  EXPECT_EQ(D.Unit("Modří 1").Grenades, 2);
  EXPECT_EQ(C.BattleNotches("vrhaci_zbrane"), 1);
  EXPECT_EQ(C.AbpPool, 18);
  // One short: it scatters.
  ASSERT_TRUE(test::FindSeed(B, [&] { return NextThrowDice(B, 4, 1) == 4; }));
  L = D.Run({"click 4 1"});
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L.front().rfind("Modří 1 hází Ruční granát na [4,1]: hod 11 (7 + 2k6 4) proti 11 – dopad na [", 0), 0u);
  // The last grenade leaves the inventory.
  D.Run({"click 4 1"});
  EXPECT_EQ(TBattle::FindGrenade(D.Unit("Modří 1")), nullptr);
  EXPECT_EQ(C.FindItemById("granat"), nullptr);
  EXPECT_EQ(B.EstimateThrow(4, 1, 0), -1);
}

TEST(GameBattleThrows, AScatterNeverLandsOnTheAimedCell) {
  // Walls near the aimed cell (4, 4) are never landed on.
  TBattleDriver D(test::HandPlayed({"1........", ".........", ".........", "...#.#...", ".........", "...#.#...",
                                    ".........", ".........", "........2"}));
  D.BeginPlain();  // in exploration every throw has a full pool
  TBattle& B = *D.Battle;
  D.Give("Modří 1", "vrhaci_nuz", 30, SlotBelt);
  D.Unit("Modří 1").Character->Attributes[AttrObratnost] = 1;
  B.ThrowWeapon = true;
  int32_t Scattered = 0;
  for (int32_t I = 0; I < 20; ++I) {
    const size_t From = D.Mark();
    ASSERT_TRUE(B.Throw(4, 4, 0));
    const Lines L = D.Since(From);
    int32_t X, Y;
    if (!LandingOf(L.front(), X, Y)) continue;
    ++Scattered;
    EXPECT_FALSE(X == 4 && Y == 4);
    EXPECT_TRUE(D.Map.InBounds(X, Y, 0) && !D.Map.IsFullHeightBlock(X, Y, 0)) << X << "," << Y;
    EXPECT_EQ(L[1], "Vrhací nůž dopadl na zem.");
    EXPECT_NE(B.Objects->PileAt(X, Y, 0), nullptr);
  }
  EXPECT_GT(Scattered, 10);

  // On a map one row high every draw leaves it: the knife lands where it was aimed.
  TBattleDriver E(test::HandPlayed({"1.......2"}));
  E.BeginPlain();
  E.Give("Modří 1", "vrhaci_nuz", 1, SlotBelt);
  E.Unit("Modří 1").Character->Attributes[AttrObratnost] = 1;
  E.Battle->ThrowWeapon = true;
  ASSERT_TRUE(test::FindSeed(*E.Battle, [&] { return NextThrowDice(*E.Battle, 4, 0) < 11; }));
  ASSERT_TRUE(E.Battle->Throw(4, 0, 0));
  int32_t X, Y;
  ASSERT_TRUE(LandingOf(E.Log()[E.Log().size() - 2], X, Y));
  EXPECT_EQ(X, 4);
  EXPECT_EQ(Y, 0);
  EXPECT_NE(E.Battle->Objects->PileAt(4, 0, 0), nullptr);
}

TEST(GameBattleThrows, AGrenadeAtAnEnemyIsAPlaceThrowAKnifeAnAttack) {
  TBattleDriver D(test::HandPlayed({"1...2...."}));
  D.Fight();
  TBattle& B = *D.Battle;
  D.Give("Modří 1", "granat", 1, SlotBelt);
  D.Give("Modří 1", "vrhaci_nuz", 2, SlotBelt);
  D.Unit("Modří 1").Character->AbpPool = 20;
  D.Unit("Červení 1").Character->MaxHp = D.Unit("Červení 1").Character->Hp = 500;
  Lines L = D.Run({"mode 3", "click 4 0"});
  EXPECT_EQ(LinesStarting(L, "Modří 1 hází Ruční granát na [4,0]"), 1u);
  EXPECT_EQ(LinesStarting(L, "Modří 1 → "), 0u);
  B.ThrowWeapon = true;
  L = D.Run({"click 4 0"});
  EXPECT_EQ(LinesStarting(L, "Modří 1 → Červení 1: Vrhací nůž"), 1u);
  EXPECT_EQ(LinesStarting(L, "Modří 1 hází"), 0u);
  // One knife is left on the belt; the thrown one lies at the target.
  EXPECT_EQ(D.Unit("Modří 1").Character->FindItemById("vrhaci_nuz")->Count, 1);
  const TMapObject* Pile = B.Objects->PileAt(4, 0, 0);
  ASSERT_NE(Pile, nullptr);
  ASSERT_EQ(Pile->Items.size(), 1u);
  EXPECT_EQ(Pile->Items[0]->Def->Id, "vrhaci_nuz");
  // The last knife leaves the inventory in the attack and still lies at the target afterwards.
  L = D.Run({"click 4 0"});
  EXPECT_EQ(LinesStarting(L, "Modří 1 → Červení 1: Vrhací nůž"), 1u);
  EXPECT_EQ(D.Unit("Modří 1").Character->FindItemById("vrhaci_nuz"), nullptr);
  EXPECT_EQ(Pile->Items[0]->Count, 2);
}

TEST(GameBattleThrows, WhomAnExplosionReaches) {
  test::UseGameObjects();
  // The centre (4, 2): a unit on it, one 2 cells away in the open, one 2 cells away behind a
  // wall, one out of reach.
  TBattleDriver D(test::HandPlayed({"2........", ".........", "....2.2..", "....#....", "....2...1"}));
  D.Fight();
  TBattle& B = *D.Battle;
  // Windows at 2.24 and 2.83 cells, furniture at 1 and 2.83 cells.
  D.Map.SetTerrain(6, 3, 0, tkWindow);
  D.Map.SetTerrain(2, 0, 0, tkWindow);
  B.Objects->AddObject(B.Objects->FindFurnitureById("stul"), 3, 2, 0);
  B.Objects->AddObject(B.Objects->FindFurnitureById("sud"), 6, 0, 0);
  const size_t From = D.Mark();
  B.ResolveExplosion(4, 2, 0, "Nálož", 2.0f, "6k6", "D", false, false, nullptr);
  const Lines L = D.Since(From);
  EXPECT_EQ(LinesStarting(L, "Nálož: Červení 2 zasažen – "), 1u);  // the centre
  EXPECT_EQ(LinesStarting(L, "Nálož: Červení 3 zasažen – "), 1u);  // in the open
  EXPECT_EQ(LinesStarting(L, "Nálož: Červení 4 "), 0u);            // behind the wall
  EXPECT_EQ(LinesStarting(L, "Nálož: Červení 1 "), 0u);
  EXPECT_EQ(LinesStarting(L, "Stůl"), 1u);
  EXPECT_EQ(LinesStarting(L, "Sud"), 0u);
  EXPECT_EQ(D.Map.KindAt(6, 3, 0), tkWindowBroken);
  EXPECT_EQ(D.Map.KindAt(2, 0, 0), tkWindow);
  EXPECT_EQ(D.Unit("Červení 4").Health, D.Unit("Červení 4").MaxHealth);
  // Nobody in reach.
  const size_t Empty = D.Mark();
  B.ResolveExplosion(0, 4, 0, "Nálož", 0.4f, "1k6", "D", false, false, nullptr);
  EXPECT_EQ(D.Since(Empty), Lines{"Nálož: nikoho nezasáhl."});
}

// A feminine item is thrown in the accusative and lands, or hits nobody, in its gender.
TEST(GameBattleThrows, AFeminineItemTakesItsCaseAndGender) {
  TBattleDriver D(test::HandPlayed({"1.......2", ".........", ".........", ".........", "........."}));
  D.BeginPlain();
  TBattle& B = *D.Battle;
  D.Give("Modří 1", "vrhaci_sekera", 1, SlotBelt);
  B.ThrowWeapon = true;
  ASSERT_TRUE(B.Throw(4, 3, 0));
  const Lines L = D.Log();
  ASSERT_GE(L.size(), 2u);
  EXPECT_EQ(L[L.size() - 2].rfind("Modří 1 hází Vrhací sekeru na [4,3]: ", 0), 0u) << L[L.size() - 2];
  EXPECT_EQ(L.back(), "Vrhací sekera dopadla na zem.");
  const size_t Empty = D.Mark();
  B.ExplodeItemAt(2, 4, 0, test::GameDB().FindItem("zapalna_lahev"), nullptr);
  EXPECT_EQ(D.Since(Empty), Lines{"Zápalná láhev: nikoho nezasáhla."});
}

TEST(GameBattleThrows, ProneUnitsTakeHalfOnlyWhereTheAreaSaysSo) {
  struct TCase {
    bool ProneHalf;
    int32_t Stance;
    float Factor;
  };
  for (const TCase& K : {TCase{true, 2, 0.5f}, {false, 2, 1.0f}, {true, 1, 1.0f}}) {
    TBattleDriver D(test::HandPlayed({"1.......", "......2."}));
    D.Fight();
    TBattle& B = *D.Battle;
    TTacticalUnit& U = D.Unit("Červení 1");
    U.Character->MaxHp = U.Character->Hp = 500;
    U.SetStance(K.Stance);
    TCharacter Expected(*U.Character);
    TDorvekRandom R = B.RandomFor("Past", U.Name, B.ActionCounter + 1);
    THitResult H;
    ApplyDiceDamage(H, Expected, "8k6", "D", false, K.Factor, R);
    B.ResolveExplosion(6, 1, 0, "Past", 1.0f, "8k6", "D", K.ProneHalf, false, nullptr);
    EXPECT_EQ(U.Character->Hp, Expected.Hp) << K.ProneHalf << K.Stance;
    EXPECT_LT(U.Character->Hp, 500);
  }
}

// Beyond three times the range the light leaves, the throw counts the farthest band.
TEST(GameBattleThrows, FarBeyondTheRangeInTheDark) {
  TBattleDriver D(test::HandPlayed({"1" + std::string(44, '.'), std::string(44, '.') + "2"}));
  D.Fight();
  TBattle& B = *D.Battle;
  TCharacter& C = *D.Unit("Modří 1").Character;
  D.Give("Modří 1", "granat", 1, SlotBelt);
  C.AbpPool = 10;
  C.SetSkillLevel("vrhaci_zbrane", 6);
  B.SetLighting(2, {});
  const TItemDef* Grenade = test::GameDB().FindItem("granat");
  const float Range = WeaponRange(C, Grenade);
  const int32_t X = static_cast<int32_t>(std::floor(3 * Range * LightRangeFactor(2))) + 2;
  ASSERT_LE(X, WeaponMaxRange(C, Grenade));
  ASSERT_EQ(RangeModifier(C, Grenade, static_cast<float>(X), 2), 1);
  const int32_t V = C.EffectiveAgility() / 2 + 6 - 8;
  EXPECT_EQ(B.EstimateThrow(X, 0, 0), static_cast<int32_t>(std::nearbyint(100.0f * OpposedRollChance(V, 11, false))));
  const size_t From = D.Mark();
  ASSERT_TRUE(B.Throw(X, 0, 0));
  const std::string Expected = tavrel::Format("(%d + 2k6 ", V);
  EXPECT_NE(D.Since(From).front().find(Expected), std::string::npos) << D.Since(From).front();
}

}  // namespace
}  // namespace quillan
