#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/TavrelStringUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/battle/GameStats.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;

// Twelve by nine cells with a wall across column 7 from row 3 to row 5; two units of each team.
std::vector<std::string> SpellMap() {
  std::vector<std::string> M = test::OpenRows(12, 9, {{{0, 0}, '1'}, {{0, 1}, '1'}, {{11, 0}, '2'}, {{11, 1}, '2'}});
  for (int32_t Y = 3; Y <= 5; ++Y) M[static_cast<size_t>(Y)][7] = '#';
  return M;
}

// Modří 1 on turn, a caster of every spell it is given with a full pool, at (1, 4).
void MakeCaster(TBattleDriver& D, const std::vector<std::string>& Spells) {
  TTacticalUnit& U = D.Unit("Modří 1");
  TCharacter& C = *U.Character;
  C.KnownSpells = Spells;
  C.MaxPbu = C.Pbu = 500;
  C.AbpPool = 20;
  U.SyncFromCharacter();
  U.PlaceAt(1, 4, 0);
  if (!Spells.empty()) D.Run({"spell " + Spells.front()});
}

// The units the last cast's breakdown has a line for, in the order of the units (Modří 1,
// Červení 1, Modří 2, Červení 2).
Names CastTargets(const TBattleDriver& D) {
  tavrel::TTavrelStringList L;
  L.SetText(D.Battle->LastRulesText);
  Names R;
  for (const auto& U : D.Battle->Units)
    for (const std::string& Line : L)
      if (Line.rfind(U->Name + ": ", 0) == 0) {
        R.push_back(U->Name);
        break;
      }
  return R;
}

TEST(GameBattleSpells, WhomASpellTakes) {
  struct TCase {
    const char* What;
    const char* Spell;
    std::vector<std::pair<const char*, TGridPoint>> Places;
    TGridPoint Click;
    Names Targets;  // empty: the refusal
    std::string Refusal;
  };
  const TCase Cases[] = {
      {"a self heal on the caster", "regenerace", {}, {1, 4, 0}, {"Modří 1"}, ""},
      {"a self heal on another", "regenerace", {{"Modří 2", {2, 4, 0}}}, {2, 4, 0}, {},
       "Kouzlo: kouzlo působí jen na sesilatele (klikni na sebe)."},
      {"a self aura around a cell", "temna_aura", {{"Modří 2", {3, 4, 0}}, {"Červení 1", {4, 4, 0}}}, {2, 4, 0},
       {"Modří 2"}, ""},
      {"a cone east", "kuzel_mrazu",
       {{"Modří 2", {4, 4, 0}}, {"Červení 1", {4, 7, 0}}, {"Červení 2", {3, 7, 0}}}, {8, 4, 0},
       {"Červení 1", "Modří 2"}, ""},
      {"a cone on the caster's cell", "kuzel_mrazu", {{"Červení 1", {3, 4, 0}}}, {1, 4, 0}, {},
       "Kouzlo: útočné kouzlo na spolubojovníka."},
      {"an area behind a wall", "ohniva_koule",
       {{"Modří 2", {8, 6, 0}}, {"Červení 1", {8, 4, 0}}, {"Červení 2", {6, 4, 0}}}, {8, 4, 0},
       {"Červení 1", "Modří 2"}, ""},
      {"a blinding flash beside the caster", "oslnivy_zablesk", {{"Modří 2", {4, 4, 0}}, {"Červení 1", {3, 5, 0}}},
       {2, 4, 0}, {"Červení 1", "Modří 2"}, ""},
      {"a hostile spell on a comrade", "psychicky_uder", {{"Modří 2", {3, 4, 0}}}, {3, 4, 0}, {},
       "Kouzlo: útočné kouzlo na spolubojovníka."},
      {"a single target on an enemy", "psychicky_uder", {{"Červení 1", {3, 4, 0}}}, {3, 4, 0}, {"Červení 1"}, ""},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed(SpellMap()));
    D.Fight();
    TBattle& B = *D.Battle;
    ASSERT_EQ(B.Selected, &D.Unit("Modří 1"));
    MakeCaster(D, {K.Spell});
    for (const auto& [Name, At] : K.Places) D.Unit(Name).PlaceAt(At.X, At.Y, At.Floor);
    std::vector<std::string> Attacked;
    B.OnAttack = TBattleUnitPairEvent::FromCallable(
        &Attacked, [&Attacked](TTacticalUnit*, TTacticalUnit* T) { Attacked.push_back(T->Name); });
    // A cast of twelve always succeeds: every target gets its line.
    ASSERT_TRUE(test::FindSeed(B, [&] { return B.RandomFor("Modří 1", K.Spell, B.ActionCounter + 1).Roll2D6() == 12; }));
    const std::string Caster = D.Unit("Modří 1").Character->ToJsonText();
    const size_t From = D.Mark();
    const bool Cast = B.CastSpell(K.Click.X, K.Click.Y, K.Click.Floor);
    EXPECT_EQ(Cast, K.Refusal.empty());
    if (!Cast) {
      EXPECT_EQ(D.Since(From), Lines{K.Refusal});
      EXPECT_EQ(D.Unit("Modří 1").Character->ToJsonText(), Caster);
      EXPECT_TRUE(Attacked.empty());
      continue;
    }
    EXPECT_EQ(CastTargets(D), K.Targets) << B.LastRulesText;
    EXPECT_FALSE(D.Unit("Modří 1").Character->HasStatus("blind"));
    // The enemies among the targets of a hostile spell are attacked.
    Names Enemies;
    for (const std::string& T : K.Targets)
      if (T.rfind("Červení", 0) == 0) Enemies.push_back(T);
    EXPECT_EQ(Attacked, test::GameDB().FindSpell(K.Spell)->IsHostile() ? Enemies : Names{});
  }
}

// Casting from exploration: a damaging spell starts the combat, a healing one does not.
TEST(GameBattleSpells, ADamagingSpellFromExplorationStartsCombat) {
  for (const char* Spell : {"psychicky_uder", "leciva_dlan"}) {
    SCOPED_TRACE(Spell);
    TBattleDriver D(test::HandPlayed(SpellMap()));
    D.BeginPlain();
    TBattle& B = *D.Battle;
    MakeCaster(D, {Spell});
    const bool Heal = std::string(Spell) == "leciva_dlan";
    TTacticalUnit& Target = D.Unit(Heal ? "Modří 2" : "Červení 1");
    Target.PlaceAt(2, 4, 0);
    if (Heal) Target.Character->Hp = 5;
    B.UpdateVision();
    const Lines L = D.Run({"mode 6", "click 2 4"});
    EXPECT_EQ(B.Combat, !Heal);
    ASSERT_FALSE(L.empty());
    EXPECT_EQ(L.front().find("začíná boj") != std::string::npos, !Heal) << L.front();
    EXPECT_LT(D.Unit("Modří 1").Character->Pbu, 500);
  }
}

TEST(GameBattleSpells, CastRefusals) {
  struct TCase {
    const char* What;
    std::vector<std::string> Spells;
    TGridPoint Click;
    std::string Reason;
  };
  const TCase Cases[] = {
      {"no spell", {}, {2, 4, 0}, "žádné kouzlo (J přepíná)"},
      {"off the map", {"psychicky_uder"}, {1, 4, 1}, "mimo mapu"},
      {"no target", {"psychicky_uder"}, {3, 4, 0}, "klikni na cíl kouzla"},
      {"too far", {"leciva_dlan"}, {4, 4, 0}, "mimo dosah kouzla (1 m)"},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    TBattleDriver D(test::HandPlayed(SpellMap()));
    D.Fight();
    MakeCaster(D, K.Spells);
    int32_t Chance = -1;
    std::string Reason;
    EXPECT_FALSE(D.Battle->CheckSpellCast(K.Click.X, K.Click.Y, K.Click.Floor, Chance, Reason));
    EXPECT_EQ(Reason, K.Reason);
    EXPECT_EQ(Chance, 0);
  }
  // The chance of a cast that may be made: Inteligence 10 + 2k6 against 4 always gets through.
  TBattleDriver D(test::HandPlayed(SpellMap()));
  D.Fight();
  MakeCaster(D, {"leciva_dlan"});
  D.Unit("Modří 2").PlaceAt(2, 4, 0);
  int32_t Chance = -1;
  std::string Reason;
  EXPECT_TRUE(D.Battle->CheckSpellCast(2, 4, 0, Chance, Reason)) << Reason;
  EXPECT_EQ(Chance, 100);
}

// An attack ordered from exploration starts the combat and is made at once as the attacker chose
// it: the spell it chose (not the first it knows), the hit location it aimed at.
TEST(GameBattleSpells, TheChoicesOfAnAttackFromExplorationOutliveTheStartOfCombat) {
  TBattleDriver D(test::HandPlayed(SpellMap()));
  D.BeginPlain();
  TBattle& B = *D.Battle;
  MakeCaster(D, {"psychicky_uder", "blesk"});
  D.Run({"spell blesk"});
  ASSERT_EQ(B.SelectedSpell()->Id, "blesk");
  D.Unit("Červení 1").PlaceAt(3, 4, 0);
  B.UpdateVision();
  D.Run({"mode 6", "click 3 4"});
  ASSERT_TRUE(B.Combat);
  ASSERT_NE(B.SelectedSpell(), nullptr);
  EXPECT_EQ(B.SelectedSpell()->Id, "blesk");
  EXPECT_NE(B.LastRulesText.find(test::GameDB().FindSpell("blesk")->Name), std::string::npos) << B.LastRulesText;

  TBattleDriver S(test::HandPlayed(SpellMap()));
  S.BeginPlain();
  S.Give("Modří 1", "pistole", 1, SlotRanged);
  S.Unit("Modří 1").PlaceAt(1, 4, 0);
  S.Unit("Červení 1").PlaceAt(3, 4, 0);
  S.Battle->UpdateVision();
  S.Run({"aim 5", "mode 1", "click 3 4"});
  ASSERT_TRUE(S.Battle->Combat);
  EXPECT_EQ(S.Battle->Aimed, 5);
  EXPECT_EQ(S.Battle->Stats->StatsOf(&S.Unit("Modří 1")).Shots, 1);
}

}  // namespace
}  // namespace quillan
