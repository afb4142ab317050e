#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ProcessTestUtils.h"
#include "base/TavrelFormat.h"
#include "game/battle/BattleDriver.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekData.h"

namespace quillan {
namespace {

using test::OpenRows;
using test::TBattleDriver;
using test::TBattleSetup;
using test::TPortraitData;

const std::vector<std::string> HumanPortraits = {"clovek_f_1", "clovek_f_2", "clovek_m_1", "clovek_m_2",
                                                 "clovek_m_3", "elf_m_1"};

// Every kind of team on one map: three soldiers each of teams 1 and 2, a deer, a guard, a
// civilian, a wolf and two animals of team 7.
TBattleSetup EveryTeam(uint32_t Seed) {
  TBattleSetup S;
  S.Map = OpenRows(28, 6, {{{1, 1}, '1'}, {{2, 1}, '1'}, {{3, 1}, '1'}, {{24, 1}, '2'}, {{25, 1}, '2'},
                           {{26, 1}, '2'}, {{13, 3}, '3'}, {{14, 3}, '4'}, {{10, 4}, '5'}, {{20, 4}, '6'},
                           {{5, 5}, '7'}, {{6, 5}, '7'}});
  S.Seed = Seed;
  return S;
}

// The spawned units as text, then the log of a few rounds played by script.
std::string Played(uint32_t Seed) {
  TBattleDriver D(EveryTeam(Seed));
  D.Spawn();
  std::string R = D.UnitsText();
  D.Start();
  std::vector<std::string> Script = {"F9", "Tab"};
  for (int32_t I = 0; I < 14; ++I) Script.insert(Script.end(), {"ai", "endturn"});
  Script.insert(Script.end(), {"frames 5", "Tab", "endteam", "F9"});
  D.Run(Script);
  for (const std::string& L : D.Log()) R += L + "\n";
  return R;
}

// The same map and seed give the same units in the same order and the same battle, also in
// another process.
TEST(GameBattleSetup, SameBattleForASeed) {
  TPortraitData Data(HumanPortraits);
  if (const char* Out = std::getenv("TAVREL_BATTLE_CHILD_OUT")) {
    tavrel::testing::WriteFile(Out, Played(77));
    return;
  }
  const std::string Text = Played(77);
  EXPECT_EQ(Played(77), Text);
  EXPECT_NE(Played(78), Text);
  EXPECT_NE(Text.find("Kolo 2"), std::string::npos);

  TBattleDriver D(EveryTeam(77));
  D.Spawn();
  TBattle& B = *D.Battle;
  ASSERT_EQ(B.Units.size(), 12u);
  EXPECT_EQ(B.Units[0]->Name, "Modří 1");
  EXPECT_EQ(B.Units[0]->Kind, "soldier_leader");
  EXPECT_EQ(B.Units[0]->Faction, "modri");
  // A person of the viewing team has a first name; the others keep their unit name in front.
  EXPECT_FALSE(B.Units[0]->Character->Name.empty());
  EXPECT_EQ(B.Units[0]->Character->Name.find("Modří"), std::string::npos);
  EXPECT_EQ(D.Unit("Červení 1").Character->Name.rfind("Červení 1 (", 0), 0u);
  EXPECT_EQ(D.Unit("Civilisté 1").Character->Name.rfind("Civilisté 1 (", 0), 0u);
  EXPECT_TRUE(D.Unit("Civilisté 1").Character->Inventory.empty());
  EXPECT_EQ(D.Unit("Stráž 1").Character->Archetype, "vojak");
  EXPECT_EQ(D.Unit("Stráž 1").Character->Tier, "zacatecnik");
  EXPECT_EQ(D.Unit("Modří 2").Character->Tier, "pokrocily");
  for (const char* Name : {"Modří 1", "Modří 2", "Modří 3", "Civilisté 1"}) {
    const TCharacter& C = *D.Unit(Name).Character;
    SCOPED_TRACE(Name);
    EXPECT_EQ(C.Portrait.rfind("clovek_" + C.Gender + "_", 0), 0u) << C.Portrait;
  }
  // Moderna's third archetype carries a submachine gun: the sniper keeps its kind.
  EXPECT_EQ(D.Unit("Modří 3").Character->Archetype, "utocnik");
  EXPECT_EQ(D.Unit("Modří 3").Kind, "soldier_sniper");
  EXPECT_TRUE(D.Logged("Bitva začíná (Moderna): vaše jednotky 3."));

  tavrel::testing::TTempDir Dir;
  const std::string Out = Dir / "units.txt";
  ASSERT_EQ(tavrel::testing::RunSelf("GameBattleSetup.SameBattleForASeed", {{"TAVREL_BATTLE_CHILD_OUT", Out}}), 0);
  EXPECT_EQ(tavrel::testing::ReadFile(Out), Text);
}

TEST(GameBattleSetup, SeedZeroFromTheGameGenerator) {
  SetGameRandomSeed(5);
  const uint32_t Expected = static_cast<uint32_t>(GameRandomBelow(2147483647)) + 1;
  SetGameRandomSeed(5);
  TBattleDriver D(EveryTeam(0));
  D.Spawn();
  EXPECT_EQ(D.Battle->Seed, Expected);
  D.Spawn();  // a seed once chosen stays
  EXPECT_EQ(D.Battle->Seed, Expected);
}

TEST(GameBattleSetup, KindsTeamsAndFacing) {
  // Fantasy's third archetype is the fire mage: no ranged weapon, so no sniper.
  TBattleSetup S = EveryTeam(12);
  S.Era = 0;
  S.EnemyKind = "wolf";
  TBattleDriver D(S);
  D.Spawn();
  EXPECT_EQ(D.Unit("Modří 3").Character->Archetype, "mag_ohen");
  EXPECT_EQ(D.Unit("Modří 3").Kind, "soldier");
  EXPECT_EQ(D.Unit("Modří 3").MaxAp, D.Unit("Modří 3").Character->AbpPerRound());
  for (const char* Name : {"Červení 1", "Červení 2", "Červení 3"}) {
    const TTacticalUnit& U = D.Unit(Name);
    EXPECT_EQ(U.Kind, "wolf") << Name;
    EXPECT_TRUE(U.IsAnimal);
    EXPECT_EQ(U.Character->Unarmed, "tesaky");
    EXPECT_EQ(U.Character->Race, "zvire");
  }
  EXPECT_EQ(D.Unit("Zvěř 1").Kind, "deer");
  EXPECT_EQ(D.Unit("Stráž 1").Kind, "guard");
  EXPECT_EQ(D.Unit("Stráž 1").Character->Archetype, "valecnik");
  EXPECT_EQ(D.Unit("Civilisté 1").Kind, "civilian");
  EXPECT_EQ(D.Unit("Šelmy 1").Faction, "selmy");
  // Column 13 of 28 lies in the left half (faces +x), column 14 in the right one.
  EXPECT_EQ(D.Unit("Zvěř 1").Facing, 6);
  EXPECT_EQ(D.Unit("Stráž 1").Facing, 2);
  EXPECT_TRUE(D.Logged("Bitva začíná (Fantasy): vaše jednotky 3."));

  // Seed 12 takes herd 0.
  TBattleSetup H;
  H.Map = {"77777", "....."};
  H.Seed = 12;
  TBattleDriver Herd(H);
  Herd.Spawn();
  std::vector<std::string> Kinds;
  for (const auto& U : Herd.Battle->Units) Kinds.push_back(U->Kind);
  EXPECT_EQ(Kinds, (std::vector<std::string>{"stag", "deer", "deer", "deer", "stag"}));
  EXPECT_EQ(Herd.Battle->TeamCount, 7);
  EXPECT_EQ(Herd.Battle->Units[0]->Faction, "zver");

  // Digits 1, 2 and 5: five teams, with vision for the empty teams 3 and 4.
  TBattleSetup F;
  F.Map = {"1.2.5", "....."};
  TBattleDriver Five(F);
  Five.Spawn();
  EXPECT_EQ(Five.Battle->TeamCount, 5);
  ASSERT_NE(Five.Battle->Vision, nullptr);
  EXPECT_EQ(Five.Battle->Vision->TeamCount(), 5);
  EXPECT_NE(Five.Battle->Vision->TeamVision(4), nullptr);
}

TEST(GameBattleSetup, TeamTable) {
  struct TCase {
    int32_t Team;
    const char *Name, *Faction;
    float R;
  };
  for (const TCase& C : {TCase{1, "Modří", "modri", 0.2f}, {2, "Červení", "cerveni", 0.9f}, {3, "Zvěř", "zver", 0.55f},
                         {4, "Stráž", "straz", 0.85f}, {5, "Civilisté", "civilisti", 0.85f},
                         {6, "Šelmy", "selmy", 0.45f}, {7, "Zvířata", "zver", 0.65f}, {8, "Tým 8", "tym8", 0.6f},
                         {0, "Tým 0", "tym0", 0.6f}}) {
    EXPECT_EQ(TBattle::TeamName(C.Team), C.Name);
    EXPECT_EQ(TBattle::FactionId(C.Team), C.Faction);
    EXPECT_FLOAT_EQ(TBattle::TeamColor(C.Team).X, C.R);
    EXPECT_FLOAT_EQ(TBattle::TeamColor(C.Team).W, 1.0f);
  }
}

// The person a unit's character names: the part in parentheses after a unit name, or all of it.
std::string PersonName(const std::string& Name) {
  const size_t Open = Name.find(" (");
  if (Open == std::string::npos || Name.back() != ')') return Name;
  return Name.substr(Open + 2, Name.size() - Open - 3);
}

// No two people of the battle share a name.
void ExpectNamesOfTheirOwn(const TBattle& B) {
  std::vector<std::string> Seen;
  for (const auto& U : B.Units) {
    if (!U->Character || U->IsAnimal) continue;
    const std::string P = PersonName(U->Character->Name);
    EXPECT_FALSE(P.empty()) << U->Name;
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), P), 0) << U->Name << ": " << U->Character->Name;
    Seen.push_back(P);
  }
}

// The prepared team plays team 1 as it is and mirrors itself in team 2 under other faces.
TEST(GameBattleSetup, PreparedTeam) {
  TPortraitData Data(HumanPortraits);
  TOwnedList<TCharacter> Prepared;
  for (const char* Name : {"Alena", "Bohdan"}) {
    TDorvekRandom Rng(HashText(Name));
    Prepared.push_back(test::GameDB().CreateRandomCharacter(Name, "clovek", "vojak", "pokrocily", Rng));
    Prepared.back()->Gender = "m";
    Prepared.back()->Portrait = "clovek_m_2";
  }
  TBattleSetup S;
  S.Map = {"111.222.5", "........."};
  TBattleDriver D(S);
  D.Battle->PreparedTeam = &Prepared;
  D.Spawn();
  EXPECT_EQ(D.Unit("Modří 1").Character->Name, "Alena");
  EXPECT_EQ(D.Unit("Modří 2").Character->Name, "Bohdan");
  EXPECT_EQ(D.Unit("Modří 3").Character->Archetype, Prepared[0]->Archetype);
  EXPECT_EQ(D.Unit("Modří 1").Character->Portrait, "clovek_m_2");
  // The mirror and the team's second copy of Alena are people of their own names.
  EXPECT_EQ(D.Unit("Červení 2").Character->Name.rfind("Červení 2 (", 0), 0u);
  EXPECT_EQ(D.Unit("Červení 2").Character->Archetype, Prepared[1]->Archetype);
  ExpectNamesOfTheirOwn(*D.Battle);
  for (const char* Name : {"Červení 1", "Červení 2", "Červení 3"}) {
    const std::string& P = D.Unit(Name).Character->Portrait;
    EXPECT_NE(P, "clovek_m_2") << Name;
    EXPECT_EQ(P.rfind("clovek_m_", 0), 0u) << Name;
  }
  // The civilians of team 5 stay random.
  EXPECT_EQ(D.Unit("Civilisté 1").Character->Archetype, "vojak");
  EXPECT_TRUE(D.Unit("Civilisté 1").Character->Inventory.empty());
  // The templates are copied, not taken.
  EXPECT_EQ(Prepared.size(), 2u);
  EXPECT_NE(D.Unit("Modří 1").Character.get(), Prepared[0].get());
}

TEST(GameBattleSetup, FreedBattleLeavesTheMapWithoutItsHook) {
  TBattleSetup S;
  S.Map = {"1..2"};
  auto D = std::make_unique<TBattleDriver>(S);
  TGridMap& M = D->Map;
  EXPECT_TRUE(static_cast<bool>(M.OnIsOccupied));
  EXPECT_EQ(ActiveGridMap, &M);
  EXPECT_EQ(M.CostStraight, 1);
  EXPECT_EQ(M.CostDiagonal, 1);
  EXPECT_EQ(M.CostFloorChange, 2);
  D->Begin();
  EXPECT_TRUE(M.OnIsOccupied(0, 0, 0));
  EXPECT_FALSE(M.OnIsOccupied(1, 0, 0));
  D->Battle.reset();
  EXPECT_FALSE(static_cast<bool>(M.OnIsOccupied));
  EXPECT_EQ(ActiveGridMap, nullptr);
  EXPECT_TRUE(M.IsFree(0, 0, 0));
}

// On the game's data every era's archetypes and races, the guards, civilians and every animal
// kind make characters whose ids the rules database knows.
TEST(GameBattleSetup, GameDataHasEveryId) {
  const TDorvekDB& Db = test::GameDB();
  for (int32_t Era = 0; Era < EraCount; ++Era) {
    SCOPED_TRACE(Era);
    // The era's random characters are of that era, and so is every item of their start kits (a
    // modern medic carries no laser pistol).
    for (const std::string_view A : ArchetypesForEra(Era)) {
      const TArchetypeDef* Def = Db.FindArchetype(A);
      ASSERT_NE(Def, nullptr) << A;
      EXPECT_TRUE(Def->Eras & (1u << Era)) << A;
      for (const TKitEntry& K : Def->StartKit) {
        const TItemDef* I = Db.FindItem(K.ItemId);
        ASSERT_NE(I, nullptr) << A << ": " << K.ItemId;
        EXPECT_TRUE(I->Eras & (1u << Era)) << A << ": " << K.ItemId;
      }
    }
    for (const std::string_view R : RacesForEra(Era)) EXPECT_NE(Db.FindRace(R), nullptr) << R;
    TBattleSetup S;
    S.Map = {"111111", "222222", "4455", "336677"};
    S.Era = Era;
    S.Seed = 100 + static_cast<uint32_t>(Era);
    TBattleDriver D(S);
    D.Spawn();
    for (const auto& U : D.Battle->Units) {
      SCOPED_TRACE(U->Name);
      ASSERT_NE(U->Character, nullptr);
      const TCharacter& C = *U->Character;
      EXPECT_NE(Db.FindRace(C.Race), nullptr) << C.Race;
      EXPECT_GT(C.MaxHp, 0);
      if (U->IsAnimal) {
        EXPECT_NE(Db.UnarmedItem(C.Unarmed), nullptr) << C.Unarmed;
      } else {
        EXPECT_NE(Db.FindArchetype(C.Archetype), nullptr) << C.Archetype;
        EXPECT_FALSE(C.Name.empty());
      }
    }
  }
  for (const TAnimalTemplate& T : AnimalTemplates) {
    TDorvekRandom Rng(1);
    const auto C = CreateAnimalCharacter("Zvíře", Rng, std::string(T.Kind));
    EXPECT_NE(Db.UnarmedItem(C->Unarmed), nullptr) << T.Kind;
  }
  for (const auto& Herd : AnimalHerds)
    for (const std::string_view K : Herd)
      EXPECT_TRUE(std::any_of(AnimalTemplates.begin(), AnimalTemplates.end(),
                              [K](const TAnimalTemplate& T) { return T.Kind == K; }))
          << K;
  for (const char* Skill : {"akrobacie", "splh", "uprk", "bojovy_pokrik"}) EXPECT_NE(Db.FindSkill(Skill), nullptr);
}

TEST(GameBattleSetup, AnimalCharacters) {
  TDorvekRandom A(9), B(9);
  const auto Bull = CreateAnimalCharacter("Býk", A, "bull");
  EXPECT_EQ(Bull->Name, "Býk");
  EXPECT_TRUE(Bull->IsAnimal);
  EXPECT_EQ(Bull->Unarmed, "kopyto");
  EXPECT_GE(Bull->Attributes[AttrSila], 13);
  EXPECT_LE(Bull->Attributes[AttrSila], 15);
  EXPECT_EQ(Bull->Attributes[AttrInteligence], 2);
  EXPECT_EQ(Bull->Senses, (std::array<int32_t, 5>{10, 8, 8, 11, 8}));
  EXPECT_GE(Bull->MaxHp, 27);
  EXPECT_LE(Bull->MaxHp, 42);
  EXPECT_EQ(Bull->Hp, Bull->MaxHp);
  EXPECT_EQ(Bull->MaxFbu, 3 * Bull->Attributes[AttrSila]);
  EXPECT_EQ(Bull->Pbu, 6);
  EXPECT_EQ(Bull->SkillLevel("uprk"), 4);
  EXPECT_EQ(Bull->SkillLevel("schopnost_reagovat"), 4);
  // An unknown kind takes the deer's template.
  const auto Unknown = CreateAnimalCharacter("X", B, "dragon");
  EXPECT_EQ(Unknown->Unarmed, "kopyto");
  EXPECT_LE(Unknown->Attributes[AttrSila], 7);
}

TEST(GameBattleSetup, PortraitLookup) {
  TPortraitData Data({"clovek_m_2", "clovek_m_10", "clovek_f_1", "clovekx_m_1"});
  EXPECT_EQ(FindPortraitUrl("clovek", "m"), (std::vector<std::string>{"clovek_m_10", "clovek_m_2"}));
  EXPECT_TRUE(FindPortraitUrl("elf", "m").empty());
  EXPECT_EQ(PortraitUrl("clovek_m_2"), "tavrel-data:/images/portraits/clovek_m_2.png");
  EXPECT_EQ(PortraitUrl(""), "");
}

// Every unit of a battle is a person of its own: the prepared team keeps its names and the
// other teams draw theirs around them, whichever team the map spawns first, also where the
// first names run short.
TEST(GameBattleSetup, NoTwoPeopleShareAName) {
  TPortraitData Data(HumanPortraits);
  const TRaceDef* Human = test::GameDB().FindRace("clovek");
  ASSERT_NE(Human, nullptr);
  ASSERT_FALSE(Human->NamesM.empty());
  TOwnedList<TCharacter> Prepared;
  for (size_t I = 0; I < 3; ++I) {
    TDorvekRandom Rng(HashText(Human->NamesM[I]));
    Prepared.push_back(test::GameDB().CreateRandomCharacter(Human->NamesM[I], "clovek", "vojak", "pokrocily", Rng));
    Prepared.back()->Gender = "m";
  }
  // Teams 2, 4 and 5 come before team 1 in the spawning order; rows of guards and civilians
  // outnumber the names of the race.
  const std::string Crowd(std::min<size_t>(Human->NamesM.size() + Human->NamesF.size() + 2, 60), '4');
  for (const bool WithTeam : {true, false})
    for (uint32_t Seed = 1; Seed <= 6; ++Seed) {
      SCOPED_TRACE(testing::Message() << "seed " << Seed << (WithTeam ? ", prepared team" : ""));
      TBattleSetup S;
      S.Map = {"2224455" + std::string(53, '.'), Crowd, "11111" + std::string(55, '.')};
      S.Seed = Seed;
      S.Era = 1;
      TBattleDriver D(S);
      if (WithTeam) D.Battle->PreparedTeam = &Prepared;
      D.Spawn();
      ExpectNamesOfTheirOwn(*D.Battle);
      if (WithTeam) {
        for (size_t I = 0; I < Prepared.size(); ++I)
          EXPECT_EQ(D.Unit(tavrel::Format("Modří %d", static_cast<int32_t>(I) + 1)).Character->Name,
                    Prepared[I]->Name);
      }
    }
}

}  // namespace
}  // namespace quillan
