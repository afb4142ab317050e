/*
 * Checks loading the rules database from its six JSON files: the values and defaults of the
 * records, the lookups by id or dotted path, the items for unarmed fighting, and what is left
 * after a load fails. Reading tests share the fixture database, while tests that load, count or
 * break something use a database of their own. Broken input comes from a temporary copy of the
 * fixture folder, in which one file is replaced or removed before Load runs. State is compared
 * through record counts and remembered pointers, and log output through the lines written after a
 * marker.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "base/TavrelLog.h"
#include <nlohmann/json.hpp>

#include "game/rules/DorvekData.h"
#include "files/TavrelUriUtils.h"
#include "game/rules/DorvekTestUtils.h"

namespace quillan {
namespace {

namespace fs = std::filesystem;
using test::FixtureDB;
using test::Item;

// The full set a folder needs. The copies are made from this list, and the failure test uses it
// again to mend a broken folder.
const char* const FixtureFiles[] = {"items.json", "spells.json", "rules.json",
                                    "races.json", "skills.json", "archetypes.json"};

// A temporary copy of the fixture set that a test may break.
class TFixtureCopy {
 public:
  TFixtureCopy() {
    // The process id keeps test processes running side by side apart, the counter keeps copies
    // within one process apart.
    Dir = fs::temp_directory_path() / ("dorvek_" + std::to_string(::getpid()) + "_" + std::to_string(Counter++));
    fs::create_directories(Dir);
    for (const char* F : FixtureFiles) fs::copy_file(fs::path(TAVREL_TEST_DATA) / "dorvek" / F, Dir / F);
  }
  ~TFixtureCopy() {
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the whole test program.
    std::error_code E;
    fs::remove_all(Dir, E);
  }
  // The closing slash is needed because file names are appended directly, as the error messages
  // with folder and file name show.
  std::string Folder() const { return Dir.string() + "/"; }
  // Replaces the whole content. The stream is a temporary that is closed at the end of the
  // statement, so the text is on disk before the next Load.
  void Write(const char* Name, const std::string& Text) const { std::ofstream(Dir / Name, std::ios::binary) << Text; }
  void Remove(const char* Name) const { fs::remove(Dir / Name); }

  fs::path Dir;
  static inline int Counter = 0;
};

// The log lines written since the marker, oldest first.
std::vector<std::string> LinesSince(const std::string& Marker) {
  std::vector<std::string> R;
  // Index 0 is the newest line, so the walk goes back in time and inserts at the front. If the
  // marker is no longer in the ring, all lines held there are returned.
  for (int I = 0; I < tavrel::LogRingCount(); ++I) {
    const std::string L = tavrel::LogRingLine(I);
    if (L.find(Marker) != std::string::npos) break;
    R.insert(R.begin(), L);
  }
  return R;
}

// The sizes of all record containers as one value, so that a single comparison shows whether a
// load added or lost anything.
struct TCounts {
  size_t Items, Spells, Races, Skills, Professions, Archetypes, Tiers, Documents, UnarmedItems;
  bool operator==(const TCounts&) const = default;
};
TCounts CountsOf(const TDorvekDB& D) {
  // The values are matched to the fields by position, so this order has to follow the declaration.
  return {D.Items.size(),      D.Spells.size(),     D.Races.size(), D.Skills.size(),
          D.Professions.size(), D.Archetypes.size(), D.Tiers.size(), D.Documents.size(),
          D.UnarmedItems.size()};
}

TEST(DorvekDB, FixtureLoadsWithOneLogLine) {
  test::UseTestData();
  // A database of its own, so that the load surely happens after the marker and its log line can
  // be found.
  TDorvekDB Db;
  tavrel::LogWrite("Test", "marker before load");
  Db.Load("tavrel-data:/dorvek/");
  EXPECT_TRUE(Db.Loaded);
  const std::vector<std::string> Lines = LinesSince("marker before load");
  // Exactly one line also means that the fixture's wrong types and unknown names are accepted
  // without a warning in the log.
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0], "Dorvek: Načteno 28 předmětů, 10 kouzel, 4 rasy, 15 dovedností, 8 archetypů\r\n");
  EXPECT_EQ(Db.Professions.size(), 3u);
  EXPECT_EQ(Db.Tiers.size(), 5u);
  EXPECT_EQ(Db.Documents.size(), 6u);
  ASSERT_NE(Db.Rules, nullptr);
  ASSERT_NE(Db.UnarmedDefs, nullptr);
  EXPECT_EQ(Db.UnarmedDefs->size(), 3u);
}

TEST(DorvekDB, ItemDefaultsAndWrongTypes) {
  // "holy" has only an id; "spatne_typy" gives every key with a type the reader does not take.
  for (const char* Id : {"holy", "spatne_typy"}) {
    SCOPED_TRACE(Id);
    const TItemDef& D = Item(Id);
    // A record without a usable name is called by its id.
    EXPECT_EQ(D.Name, Id);
    EXPECT_EQ(D.Kind, std::string_view(Id) == "holy" ? ikMelee : ikTool);  // a kind given as a number is a tool
    EXPECT_EQ(D.Eras, AllEras);
    EXPECT_FALSE(D.PcNavrh);
    ASSERT_NE(D.Json, nullptr);
    EXPECT_EQ(D.Attack, 0);
    EXPECT_EQ(D.Defense, 0);
    EXPECT_EQ(D.Damage, 0);
    EXPECT_EQ(D.DamageType, "");
    EXPECT_EQ(D.Category, "");
    EXPECT_EQ(D.MinStrength, 0);
    // Reach 1, 2 ABP and, below, 1 charge are the defaults that are not zero, so an item that
    // omits them can still be used.
    EXPECT_EQ(D.Reach, 1);
    EXPECT_EQ(D.Abp, 2);
    EXPECT_EQ(D.Weight, 0.0f);
    EXPECT_EQ(D.Pierce, 0);
    EXPECT_FALSE(D.IgnoresShield || D.SecondRow || D.TwoHanded || D.CatchWeapon || D.NeverJams || D.Concealable ||
                 D.RequiresMount || D.StrengthRange);
    EXPECT_EQ(D.VsRider, 0);
    // The Alt values mean something only when this flag is set; without it they are 0 and not
    // copies of the one-handed values.
    EXPECT_FALSE(D.HasTwoHandedAlt);
    EXPECT_EQ(D.AltAttack, 0);
    EXPECT_EQ(D.AltDefense, 0);
    EXPECT_EQ(D.AltDamage, 0);
    EXPECT_EQ(D.AltAbp, 0);
    EXPECT_EQ(D.Range, 0);
    EXPECT_EQ(D.AmmoGroup, "");
    EXPECT_EQ(D.DamageMod, 0);
    EXPECT_EQ(D.ReloadAbp, 0);
    EXPECT_TRUE(D.Magazines.empty());
    // A missing burst is -1, which keeps it apart from a burst given as 0.
    EXPECT_EQ(D.Burst, -1);
    EXPECT_EQ(D.Spread, 0);
    EXPECT_EQ(D.MountBonus, 0);
    EXPECT_EQ(D.WeightPer100, 0.0f);
    EXPECT_FALSE(D.ArmorDouble);
    EXPECT_EQ(D.ProtB, 0);
    EXPECT_EQ(D.ProtS, 0);
    EXPECT_EQ(D.ProtD, 0);
    EXPECT_EQ(D.AgilityPenalty, 0);
    EXPECT_EQ(D.CoverFrom, 0);
    // From 0 to -1 is an empty span, so an item that says nothing about coverage covers no place.
    EXPECT_EQ(D.CoverTo, -1);
    EXPECT_TRUE(D.Covers.empty());
    EXPECT_EQ(D.Slot, "");
    EXPECT_FALSE(D.ProtectiveAddon);
    EXPECT_EQ(D.DefenseCost, 0);
    EXPECT_EQ(D.Use, "");
    EXPECT_EQ(D.Charges, 1);
    EXPECT_EQ(D.HealBonus, 0);
    EXPECT_EQ(D.TrapBonus, 0);
    EXPECT_FALSE(D.HasArea());
    EXPECT_EQ(D.AreaRadius(), 0.0f);
    EXPECT_EQ(D.AreaDamageDice(), "");
    // The area accessors answer even without an area: type "D", with armour counting. Callers that
    // need to know whether an area exists must ask HasArea.
    EXPECT_EQ(D.AreaDamageType(), "D");
    EXPECT_FALSE(D.AreaProneHalf());
    EXPECT_TRUE(D.AreaArmorApplies());
  }
}

TEST(DorvekDB, ItemValues) {
  const TItemDef& M = Item("mec");
  EXPECT_EQ(M.Name, "Meč");
  // Eras are a bit mask; 3 is the two lowest bits together, 4 the third, and the set of all four
  // is 15.
  EXPECT_EQ(M.Eras, 3u);
  EXPECT_TRUE(M.PcNavrh);
  EXPECT_EQ(M.Attack, 2);
  EXPECT_EQ(M.Defense, 1);
  EXPECT_EQ(M.Damage, 3);
  EXPECT_EQ(M.DamageType, "S");
  EXPECT_EQ(M.Category, "mece");
  EXPECT_EQ(M.MinStrength, 5);
  EXPECT_EQ(M.Weight, 1.5f);
  EXPECT_EQ(M.Pierce, 1);
  EXPECT_TRUE(M.IgnoresShield && M.SecondRow && M.CatchWeapon && M.Concealable);
  EXPECT_EQ(M.VsRider, 2);
  EXPECT_EQ(M.KindName(), "Zbraň nablízko");
  EXPECT_EQ(M.IconUrl(), "tavrel-data:/images/items/mec.png");
  EXPECT_TRUE(M.IsWeapon());
  EXPECT_FALSE(M.IsUsableItem());

  // Kinds and eras.
  EXPECT_EQ(Item("neznamy_druh").Kind, ikTool);
  EXPECT_EQ(Item("nastroj").Kind, ikTool);
  EXPECT_EQ(Item("pistole").Kind, ikFirearm);
  EXPECT_EQ(Item("helma").KindName(), "Doplněk zbroje");
  // No era at all is different from a missing key, which stands for all eras.
  EXPECT_EQ(Item("bez_er").Eras, 0u);
  EXPECT_EQ(Item("dve_ery").Eras, 3u);  // stredovek, and fantasy for the unknown name
  EXPECT_EQ(Item("pistole").Eras, 4u);

  // Ammunition groups: "ammo" wins over "ammoGroup".
  EXPECT_EQ(Item("luk").AmmoGroup, "sipy");
  EXPECT_EQ(Item("kuse").AmmoGroup, "sipky");
  EXPECT_EQ(Item("pistole").AmmoGroup, "9mm");
  // The order of the file is kept, and it matters: a starting pistol is loaded with the first
  // size, 7.
  EXPECT_EQ(Item("pistole").Magazines, (std::vector<int32_t>{7, 15}));
  EXPECT_EQ(Item("samopal").Burst, 5);
  EXPECT_EQ(Item("naboje").WeightPer100, 2.0f);

  // The two-handed grip keeps the one-handed values it does not give.
  const TItemDef& B = Item("bastard");
  EXPECT_TRUE(B.HasTwoHandedAlt);
  EXPECT_EQ(B.AltAttack, 2);
  EXPECT_EQ(B.AltDefense, 1);
  EXPECT_EQ(B.AltDamage, 4);
  EXPECT_EQ(B.AltAbp, 3);
  const TItemDef& S = Item("sekera");
  EXPECT_EQ(S.AltAttack, 2);
  EXPECT_EQ(S.AltDefense, 0);
  // Values given for the two-handed grip replace the one-handed ones, here 6 for damage, while the
  // others are carried over.
  EXPECT_EQ(S.AltDamage, 6);
  EXPECT_EQ(S.AltAbp, 3);
  EXPECT_FALSE(M.HasTwoHandedAlt);

  // Armour addons and their places.
  EXPECT_EQ(Item("chranic_nohou").Slot, "nohy");
  EXPECT_FALSE(Item("chranic_nohou").ProtectiveAddon);
  EXPECT_EQ(Item("chranic_rukou").Slot, "ruce");
  EXPECT_TRUE(Item("chranic_rukou").ProtectiveAddon);
  EXPECT_EQ(Item("helma").Slot, "helma");
  // Coverage comes in two forms: a list of single places as here, or a span with an end as for the
  // armour below.
  EXPECT_EQ(Item("helma").Covers, (std::vector<int32_t>{2, 12}));
  EXPECT_EQ(Item("kozena_zbroj").CoverTo, 11);

  // Usable items and areas.
  EXPECT_TRUE(Item("lektvar_leceni").IsUsableItem());
  EXPECT_TRUE(Item("lekarnicka").IsUsableItem());
  // A tool set is not usable in this sense, in contrast to the potion and the first-aid kit. In
  // the starting kit those two go to the belt and the set stays in the pack.
  EXPECT_FALSE(Item("pasti_sada").IsUsableItem());
  EXPECT_EQ(Item("lekarnicka").Charges, 3);
  const TItemDef& G = Item("granat");
  EXPECT_TRUE(G.HasArea());
  EXPECT_EQ(G.AreaRadius(), 2.5f);
  EXPECT_EQ(G.AreaDamageDice(), "3k6");
  EXPECT_EQ(G.AreaDamageType(), "E");
  EXPECT_TRUE(G.AreaProneHalf());
  EXPECT_FALSE(G.AreaArmorApplies());
  const TItemDef& E = Item("granat_prazdny");
  // An area that is present but gives no values still counts as an area; radius, type and armour
  // rule then take their defaults.
  EXPECT_TRUE(E.HasArea());
  EXPECT_EQ(E.AreaRadius(), 0.0f);
  EXPECT_EQ(E.AreaDamageType(), "D");
  EXPECT_TRUE(E.AreaArmorApplies());
}

TEST(DorvekDB, SpellRecords) {
  TDorvekDB& Db = FixtureDB();
  for (const char* Id : {"holy", "spatne_typy"}) {
    SCOPED_TRACE(Id);
    const TSpellDef* S = Db.FindSpell(Id);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->Name, Id);
    EXPECT_EQ(S->School, "");
    EXPECT_EQ(S->Obor, "");
    EXPECT_FALSE(S->Original);
    EXPECT_EQ(S->Power, 1);
    EXPECT_EQ(S->Difficulty, 0);
    EXPECT_EQ(S->CastAbp, 0);
    EXPECT_EQ(S->CastRounds, 0);
    EXPECT_EQ(S->CastText, "");
    // Joining the texts checks ten fields at once: the sum is empty only if each of them is.
    EXPECT_EQ(S->Duration + S->Range + S->Area + S->Concentration + S->Components + S->Requirements + S->Improve +
                  S->Damage + S->DamageType + S->Desc,
              "");
    EXPECT_FALSE(S->HasCombatEffect());  // a "combat" array is no effect
    // The second argument comes back unchanged when there is no effect to read from.
    EXPECT_EQ(S->CombatInt("range", 7), 7);
    EXPECT_EQ(S->CombatKind(), "");
    EXPECT_FALSE(S->IsHostile());
    EXPECT_NE(S->Json, nullptr);
  }
  const TSpellDef* F = Db.FindSpell("ohniva_strela");
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Name, "Ohnivá střela");
  EXPECT_EQ(F->School, "magizmus");
  EXPECT_EQ(F->Obor, "ohen");
  EXPECT_TRUE(F->Original);
  EXPECT_EQ(F->Power, 2);
  EXPECT_EQ(F->Difficulty, 6);
  EXPECT_EQ(F->CastAbp, 3);
  EXPECT_EQ(F->CastText, "jedno slovo");
  EXPECT_EQ(F->Improve, "+1k6 za stupeň");
  EXPECT_EQ(F->Damage, "2k6");
  EXPECT_EQ(F->Desc, "Střela z ohně.");
  EXPECT_EQ(F->IconUrl(), "tavrel-data:/images/spells/ohniva_strela.png");
  EXPECT_TRUE(F->HasCombatEffect());
  EXPECT_EQ(F->CombatInt("range", 0), 20);
  EXPECT_EQ(F->CombatText("kind", "x"), "damage_single");
  // The range is the number 20, so asking for it as text gives the default; values are not
  // converted between types.
  EXPECT_EQ(F->CombatText("range", "x"), "x");
  // Here the stored false wins over the default true, whereas the missing "self" below takes the
  // default.
  EXPECT_FALSE(F->CombatBool("hostile", true));
  EXPECT_TRUE(F->CombatBool("self", true));
  EXPECT_TRUE(F->IsHostile());  // every "damage..." kind, whatever "hostile" says
  EXPECT_EQ(Db.FindSpell("ohnive_kouli")->CastRounds, 2);
  EXPECT_TRUE(Db.FindSpell("ohnive_kouli")->IsHostile());
  EXPECT_FALSE(Db.FindSpell("kamenna_kuze")->IsHostile());
  EXPECT_TRUE(Db.FindSpell("kletba")->IsHostile());  // "hostile" true makes any kind hostile
  EXPECT_EQ(Db.FindSpell("kletba")->CombatInt("rounds", 1), 1);  // a number written as a text
  EXPECT_TRUE(Db.FindSpell("vysati")->IsHostile());
  EXPECT_FALSE(Db.FindSpell("uleceni")->IsHostile());
}

TEST(DorvekDB, RaceSkillArchetypeAndTierRecords) {
  TDorvekDB& Db = FixtureDB();
  for (const char* Id : {"holy", "spatne_typy"}) {
    SCOPED_TRACE(Id);
    const TRaceDef* R = Db.FindRace(Id);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Name, Id);
    EXPECT_EQ(R->AttributeMods, (std::array<int32_t, 4>{}));
    EXPECT_EQ(R->LifeMod, 0);
    EXPECT_EQ(R->SenseMods, (std::array<int32_t, 5>{}));
    EXPECT_EQ(R->Eras, AllEras);
    EXPECT_TRUE(R->NamesM.empty() && R->NamesF.empty());

    const TSkillDef* S = Db.FindSkill(Id);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->Name, Id);
    // This default is why the record "holy" is governed by Obratnost when skill levels are capped.
    EXPECT_EQ(S->Attr, "obratnost");
    EXPECT_EQ(S->Branch, "obecne");
    EXPECT_EQ(S->Desc, "");

    const TArchetypeDef* A = Db.FindArchetype(Id);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->Name, Id);
    EXPECT_EQ(A->Profession + A->School + A->Notes, "");
    EXPECT_EQ(A->Eras, AllEras);
    EXPECT_TRUE(A->SkillWeights.empty());
    EXPECT_TRUE(A->StartKit.empty());
  }
  const TRaceDef* C = Db.FindRace("clovek");
  EXPECT_EQ(C->Name, "Člověk");
  // The order is that of the attribute indices, starting with Síla and Obratnost; the life
  // modifier is kept apart from them.
  EXPECT_EQ(C->AttributeMods, (std::array<int32_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(C->LifeMod, 2);
  EXPECT_EQ(C->SenseMods, (std::array<int32_t, 5>{1, 0, -1, 0, 1}));
  EXPECT_EQ(C->NamesM, (std::vector<std::string>{"Jan", "Petr"}));
  // Modifiers are stored as given, even far beyond the range of a sense; the limits of 1 to 12 are
  // applied when a character is created.
  EXPECT_EQ(Db.FindRace("obr")->SenseMods, (std::array<int32_t, 5>{20, -20, 0, 0, 0}));

  EXPECT_EQ(Db.FindSkill("skill_a")->Branch, "bojove");
  EXPECT_EQ(Db.FindSkill("skill_a")->Desc, "První zkušební.");

  const TProfessionDef* B = Db.FindProfession("bojovnik");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Bonus, 2);
  EXPECT_TRUE(B->HasBonus("kontaktni_boj"));
  // Tags are compared without regard to case, unlike the ids of records.
  EXPECT_TRUE(B->HasBonus("STRELBA"));
  EXPECT_FALSE(B->HasBonus("kouzleni"));
  for (const char* Id : {"prazdna", "spatne_typy"}) {
    const TProfessionDef* P = Db.FindProfession(Id);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Name, Id);
    // A profession that gives no usable bonus has 1, not 0, but without tags it applies to
    // nothing.
    EXPECT_EQ(P->Bonus, 1);
    EXPECT_TRUE(P->Tags.empty());
  }

  const TArchetypeDef* S = Db.FindArchetype("sermir");
  EXPECT_EQ(S->Profession, "bojovnik");
  // Weights stay texts of the form id=weight in file order; they become numbers only when points
  // are distributed.
  EXPECT_EQ(S->SkillWeights, (std::vector<std::string>{"mece=3", "lehke_zbroje=1"}));
  ASSERT_EQ(S->StartKit.size(), 12u);
  // Loading keeps kit entries whose item does not exist. They are passed over when the kit is
  // handed out, so the kit may be longer than the resulting inventory.
  EXPECT_EQ(S->StartKit[2].ItemId, "neexistuje");
  EXPECT_EQ(S->StartKit[2].Count, 2);
  // Loading accepts weights that are no numbers, such as "hodně" or an empty one, and keeps them
  // as written.
  EXPECT_EQ(Db.FindArchetype("vahy")->SkillWeights,
            (std::vector<std::string>{"skill_a=2", "skill_b=hodně", "mece=2", "sila_skill="}));
  EXPECT_EQ(Db.FindArchetype("ab")->Eras, 1u);

  // Tiers in file order; defaults and wrong types.
  ASSERT_EQ(Db.TierCount(), 5);
  EXPECT_EQ(Db.TierAt(0).Id, "zkouska");
  EXPECT_EQ(Db.TierAt(1).Points, 2);
  EXPECT_EQ(Db.TierAt(2).Name, "vychozi");
  EXPECT_EQ(Db.TierAt(2).MaxLevel, 3);
  EXPECT_EQ(Db.TierAt(2).Points, 10);
  EXPECT_EQ(Db.TierAt(3).Name, "spatne_typy");
  EXPECT_EQ(Db.TierAt(3).MaxLevel, 3);
  EXPECT_EQ(Db.TierAt(3).Points, 10);
  EXPECT_EQ(Db.FindTier("mistr").MaxLevel, 12);
  // An unknown id gives the first tier of the file, so reordering the tiers changes the result for
  // such ids.
  EXPECT_EQ(Db.FindTier("neznamy").Id, "zkouska");
  // With 5 tiers the valid indices are 0 to 4; the first one past the end throws and does not fall
  // back.
  EXPECT_THROW(Db.TierAt(5), tavrel::EInternalError);
  TDorvekDB Empty;
  const TTierDef T = Empty.FindTier("mistr");
  // Without any tiers FindTier still answers, with built-in values: level limit 3 and 10 points.
  EXPECT_EQ(T.Id, "zacatecnik");
  EXPECT_EQ(T.Name, "Začátečník");
  EXPECT_EQ(T.MaxLevel, 3);
  EXPECT_EQ(T.Points, 10);
}

TEST(DorvekDB, LookupsAndRuleValues) {
  TDorvekDB& Db = FixtureDB();
  EXPECT_NE(Db.FindItem("mec"), nullptr);
  // Ids are matched exactly, with regard to case.
  EXPECT_EQ(Db.FindItem("Mec"), nullptr);
  EXPECT_EQ(Db.FindItem(""), nullptr);
  EXPECT_EQ(Db.FindSpell("OHNIVA_STRELA"), nullptr);

  EXPECT_EQ(Db.HitLocationName(1), "hlava");
  EXPECT_EQ(Db.HitLocationName(2), "hlava");
  EXPECT_EQ(Db.HitLocationName(13), "oblicej");
  // A value far below the table still gives the head and not the default, so low values are caught
  // by the lower end of the table.
  EXPECT_EQ(Db.HitLocationName(-1000), "hlava");
  EXPECT_EQ(Db.HitLocationName(11), "bricho");  // no entry
  EXPECT_EQ(Db.LocationName("hrud"), "hruď");
  // A place without a display name comes back as its own id.
  EXPECT_EQ(Db.LocationName("zada"), "zada");
  // An ammunition group by the name of its ammunition: the item of the group's id, else the first
  // of the group; a group without ammunition by its id.
  EXPECT_EQ(Db.AmmoGroupName("sipy"), "Šípy");
  EXPECT_EQ(Db.AmmoGroupName("9mm"), "Náboje");
  EXPECT_EQ(Db.AmmoGroupName("mec"), "mec");
  EXPECT_EQ(Db.AmmoGroupName("nic"), "nic");
  // The path is split at the dots and followed through nested objects. The second argument is the
  // answer when a step is missing or the value found has the wrong type.
  EXPECT_EQ(Db.RuleInt("aimedPenalty.hlava", -4), -6);
  EXPECT_EQ(Db.RuleInt("cover.half", 0), 4);
  EXPECT_EQ(Db.RuleInt("cover.threeQuarters", 7), 7);  // a text
  EXPECT_EQ(Db.RuleInt("cover.headOnly", 10), 10);     // an object
  EXPECT_EQ(Db.RuleInt("cover.none", -1), -1);
  // "cover.half" is the number 4 and has nothing below it, so the path cannot go on and the
  // default is returned.
  EXPECT_EQ(Db.RuleInt("cover.half.deeper", 3), 3);
  EXPECT_EQ(Db.RuleInt("cislo", 0), 2);  // 2.5 rounds to even
  EXPECT_EQ(Db.RuleText("cover.half", "x"), "x");
  EXPECT_EQ(Db.RuleText("hitLocations.4", "x"), "hrud");

  TDorvekDB Empty;
  // Without a table the answer is "bricho", the same as for a value that has no entry.
  EXPECT_EQ(Empty.HitLocationName(7), "bricho");
  EXPECT_EQ(Empty.RuleInt("cover.half", 4), 4);
  EXPECT_EQ(Empty.UnarmedItem("pest"), nullptr);
}

TEST(DorvekDB, UnarmedItems) {
  test::UseTestData();
  // Loaded separately because the test watches the number of items before and after the lookups.
  TDorvekDB Db;
  Db.Load("tavrel-data:/dorvek/");
  // Made once with the database: asking adds nothing.
  const size_t N = Db.Items.size();
  EXPECT_EQ(Db.UnarmedItems.size(), 3u);
  const TItemDef* P = Db.UnarmedItem("pest");
  ASSERT_NE(P, nullptr);
  // The same pointer each time: a lookup returns the stored item and does not build a new one.
  EXPECT_EQ(Db.UnarmedItem("pest"), P);
  EXPECT_EQ(Db.FindItem("unarmed_pest"), P);
  EXPECT_EQ(Db.Items.size(), N);
  EXPECT_EQ(P->Name, "Pěst");
  EXPECT_EQ(P->Defense, -2);
  EXPECT_EQ(P->Category, "beze_zbrane");

  const TItemDef* K = Db.UnarmedItem("kopanec");
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->Id, "unarmed_kopanec");
  // The name falls back to the plain key, while the id carries the prefix "unarmed_" so that it
  // does not collide with an ordinary item.
  EXPECT_EQ(K->Name, "kopanec");
  EXPECT_EQ(K->Kind, ikMelee);
  EXPECT_EQ(K->Eras, 15u);
  EXPECT_EQ(K->Attack, 0);
  EXPECT_EQ(K->Defense, -4);
  EXPECT_EQ(K->Damage, 1);
  EXPECT_EQ(K->DamageType, "D");
  EXPECT_EQ(K->Reach, 1);
  EXPECT_EQ(K->Abp, 2);
  // Burst, CoverTo and Charges are 0 here, whereas an item read from items.json gets -1, -1 and 1.
  // The defaults for items from the file do not apply to unarmed ones.
  EXPECT_EQ(K->Burst, 0);
  EXPECT_EQ(K->CoverTo, 0);
  EXPECT_EQ(K->Charges, 0);
  EXPECT_EQ(Db.UnarmedItem("kousnuti")->Abp, 3);

  // An unknown key gives null and leaves both containers as they were.
  EXPECT_EQ(Db.UnarmedItem("drapy"), nullptr);
  EXPECT_EQ(Db.Items.size(), N);
  EXPECT_EQ(Db.UnarmedItems.size(), 3u);
}

TEST(DorvekDB, FailedLoadLeavesDatabaseUnchanged) {
  // Break damages one file of a fresh copy and File names that file, because the expected message
  // contains its address.
  struct TCase {
    const char* Name;
    std::function<void(const TFixtureCopy&)> Break;
    const char* File;
  };
  const TCase Cases[] = {
      {"missing file", [](const TFixtureCopy& F) { F.Remove("spells.json"); }, "spells.json"},
      {"invalid JSON", [](const TFixtureCopy& F) { F.Write("rules.json", "{\"cover\": {\"half\": 4,}"); }, "rules.json"},
      {"number overflow", [](const TFixtureCopy& F) { F.Write("rules.json", "{\"cover\": {\"half\": 1e400}}"); },
       "rules.json"},
      {"negative number overflow",
       [](const TFixtureCopy& F) { F.Write("items.json", "{\"items\": [{\"id\": \"x\", \"attack\": -1e400}]}"); },
       "items.json"},
      {"top-level array", [](const TFixtureCopy& F) { F.Write("spells.json", "[{\"id\": \"x\"}]"); }, "spells.json"},
      {"wrong element", [](const TFixtureCopy& F) { F.Write("archetypes.json", "{\"archetypes\": [{}, 5]}"); },
       "archetypes.json"},
      {"nested too deep",
       [](const TFixtureCopy& F) {
         // 100000 nested arrays exceed the limit of 256 levels by far, so the reader has to stop
         // with an ordinary error instead of running out of stack.
         F.Write("races.json", "{\"races\": [{\"eras\": " + std::string(100000, '[') + std::string(100000, ']') +
                                   ", \"id\": \"x\"}]}");
       },
       "races.json"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFixtureCopy Copy;
    C.Break(Copy);
    const std::string Url = Copy.Folder() + C.File;
    TDorvekDB Db;
    const TCounts Before = CountsOf(Db);
    std::string Message;
    try {
      Db.Load(Copy.Folder());
      // This only records a failure and does not throw, so the checks after the handler still run.
      ADD_FAILURE() << "Load did not fail";
    } catch (const tavrel::Exception& E) {
      Message = E.Message();
      const std::string_view Class = E.ClassName();
      // The expected error is chosen by the name of the case. A new or renamed case that matches
      // none of these branches is checked against the message for a wrong element.
      if (std::string_view(C.Name) == "missing file") {
        EXPECT_EQ(Class, "EDownloadError");
        EXPECT_EQ(Message, "Error when downloading \"" + Url + "\": Exception \"EFOpenError\":\r\nCannot open file \"" +
                               Url + "\": No such file or directory");
      } else if (std::string_view(C.Name) == "top-level array") {
        EXPECT_EQ(Class, "Exception");
        EXPECT_EQ(Message, "Soubor " + Url + " není objekt JSON");
      } else if (std::string_view(C.Name) == "nested too deep") {
        EXPECT_EQ(Class, "EDorvekJsonError");
        EXPECT_EQ(Message, "Soubor " + Url + " není platný JSON: vnoření hlubší než 256 úrovní");
      } else if (std::string_view(C.Name) == "invalid JSON") {
        EXPECT_EQ(Class, "EDorvekJsonError");
        // A search backwards limited to position 0 tests for a prefix. The rest of the message is
        // the parser's own wording and is left open.
        EXPECT_EQ(Message.rfind("Soubor " + Url + " není platný JSON: ", 0), 0u) << Message;
      } else if (std::string_view(C.Name).find("overflow") != std::string_view::npos) {
        // Covers both overflow cases: 1e400 and -1e400 lie outside the range of a double, which
        // ends near 1.8e308, and nlohmann reports that as error 406.
        EXPECT_EQ(Class, "EDorvekJsonError");
        EXPECT_EQ(Message.rfind("Soubor " + Url + " není platný JSON: [json.exception.out_of_range.406]", 0), 0u)
            << Message;
      } else {
        EXPECT_EQ(Class, "EDorvekJsonError");
        // The empty object before the 5 is accepted as an archetype; it is the second element, a
        // number, that ends the load.
        EXPECT_EQ(Message, "Soubor " + Url + ": archetypes: očekáván objekt, nalezen number");
      }
    }
    EXPECT_FALSE(Db.Loaded);
    EXPECT_EQ(CountsOf(Db), Before);  // the items read before the failure are gone again
    // The pointers into the parsed files must be null again as well, otherwise they could outlive
    // the documents they point into.
    EXPECT_EQ(Db.Rules, nullptr);
    EXPECT_EQ(Db.UnarmedDefs, nullptr);

    // Mended, the retry loads each record once.
    for (const char* F : FixtureFiles) fs::copy_file(fs::path(TAVREL_TEST_DATA) / "dorvek" / F, Copy.Dir / F,
                                                     fs::copy_options::overwrite_existing);
    // The same database object is loaded again, so a record left over from the failed attempt
    // would show up as a count above that of a single load.
    Db.Load(Copy.Folder());
    EXPECT_TRUE(Db.Loaded);
    EXPECT_EQ(Db.Items.size(), 28u);
    EXPECT_EQ(Db.UnarmedItems.size(), 3u);
    EXPECT_EQ(Db.Spells.size(), 10u);
    EXPECT_EQ(Db.Archetypes.size(), 8u);
    EXPECT_EQ(Db.Documents.size(), 6u);
  }
}

TEST(DorvekDB, SecondLoadAppendsAndFailedReloadKeepsFirst) {
  TFixtureCopy Copy;
  TDorvekDB Db;
  // The first load is given a file URL, the later ones a plain path; both forms name the same
  // folder.
  Db.Load(tavrel::FilenameToFileUrl(Copy.Folder()));
  const TItemDef* Mec = Db.FindItem("mec");
  const TDorvekJson* Rules = Db.Rules;
  const TCounts First = CountsOf(Db);

  Copy.Write("skills.json", "not json");
  EXPECT_THROW(Db.Load(Copy.Folder()), EDorvekJsonError);
  // The flag tells that an earlier load succeeded; a failed reload does not clear it.
  EXPECT_TRUE(Db.Loaded);
  EXPECT_EQ(CountsOf(Db), First);
  EXPECT_EQ(Db.Rules, Rules);
  // The record must stay at its address through the reload that was undone, because callers hold
  // plain pointers to it.
  EXPECT_EQ(Db.FindItem("mec"), Mec);
  EXPECT_EQ(Mec->Name, "Meč");

  // The broken file goes first because copy_file without options reports an error when the target
  // exists.
  Copy.Remove("skills.json");
  fs::copy_file(fs::path(TAVREL_TEST_DATA) / "dorvek" / "skills.json", Copy.Dir / "skills.json");
  tavrel::LogWrite("Test", "marker before second load");
  Db.Load(Copy.Folder());
  // A further load adds its records to the existing ones and replaces nothing, so each id is now
  // present twice.
  EXPECT_EQ(Db.Items.size(), 2 * First.Items);
  EXPECT_EQ(Db.Tiers.size(), 2 * First.Tiers);
  EXPECT_EQ(Db.FindItem("mec"), Mec);  // the first record still wins
  // Rule values behave the other way round from records: the pointer moves on to the rules of the
  // latest load.
  EXPECT_NE(Db.Rules, Rules);
  const std::vector<std::string> Lines = LinesSince("marker before second load");
  ASSERT_EQ(Lines.size(), 1u);
  // The line reports the totals, not what this load added: 2 * 28 = 56 items. The nouns follow the
  // Czech plural, "4 rasy" but "8 ras".
  EXPECT_EQ(Lines[0], "Dorvek: Načteno 56 předmětů, 20 kouzel, 8 ras, 30 dovedností, 16 archetypů\r\n");
}


}  // namespace
}  // namespace quillan
