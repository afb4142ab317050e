// The game's own rules database in data/dorvek/: it loads, and every id that one record names in
// another exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/rules/DorvekTestUtils.h"
#include "game/rules/DorvekGrammarTestUtils.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekDice.h"
#include "game/rules/DorvekGrammar.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {
namespace {

using test::GameDB;

// Checks one list of records through their shared members Id and Name, so a record type that has
// both will do. The insert into Seen reports a repeated id at its second record, and a name equal
// to the id counts as no name. The checks are EXPECTs: a bad record is reported and the rest of
// the list is still gone through.
template <class T>
void ExpectUniqueIdentifiers(const std::vector<std::unique_ptr<T>>& List, const char* What) {
  std::set<std::string> Seen;
  for (const auto& R : List) {
    EXPECT_TRUE(internal::IsDorvekIdentifier(R->Id)) << What << " \"" << R->Id << "\"";
    EXPECT_TRUE(Seen.insert(R->Id).second) << What << " twice: " << R->Id;
    EXPECT_NE(R->Name, R->Id) << What << " without a name: " << R->Id;
  }
}

TEST(DorvekGameData, LoadsWithUniqueIds) {
  const TDorvekDB& Db = GameDB();
  // Ends the test here when nothing was loaded, as the counts below would only repeat that
  // failure. The counts are lower bounds, so new records need no change in this test.
  ASSERT_TRUE(Db.Loaded);
  EXPECT_GE(Db.Items.size(), 60u);
  EXPECT_GE(Db.Spells.size(), 30u);
  EXPECT_GE(Db.Races.size(), 5u);
  EXPECT_GE(Db.Skills.size(), 40u);
  EXPECT_GE(Db.Archetypes.size(), 20u);
  ExpectUniqueIdentifiers(Db.Items, "item");
  ExpectUniqueIdentifiers(Db.Spells, "spell");
  ExpectUniqueIdentifiers(Db.Races, "race");
  ExpectUniqueIdentifiers(Db.Skills, "skill");
  ExpectUniqueIdentifiers(Db.Archetypes, "archetype");
  ExpectUniqueIdentifiers(Db.Professions, "profession");
  // Guards TierAt(0) and gives the loop below pairs to compare. From tier to tier the points must
  // rise strictly, while the highest level may stay the same.
  ASSERT_GE(Db.TierCount(), 3);
  EXPECT_EQ(Db.TierAt(0).Id, "zacatecnik");
  for (int32_t I = 1; I < Db.TierCount(); ++I) {
    EXPECT_GT(Db.TierAt(I).Points, Db.TierAt(I - 1).Points);
    EXPECT_GE(Db.TierAt(I).MaxLevel, Db.TierAt(I - 1).MaxLevel);
  }
}

TEST(DorvekGameData, ItemsReferToKnownSkillsAndAmmunition) {
  const TDorvekDB& Db = GameDB();
  for (const auto& I : Db.Items) {
    SCOPED_TRACE(I->Id);
    EXPECT_NE(I->Eras, 0u);
    // A weapon's or armour's category is its skill; a tool of category "pasti" is a trap kit.
    if (I->Kind == ikTool && I->Category == "pasti") {
      EXPECT_EQ(I->Use, "pasti");
    } else if (!I->Category.empty()) {
      EXPECT_NE(Db.FindSkill(I->Category), nullptr) << I->Category;
    }
    if (I->IsWeapon()) { EXPECT_FALSE(I->Category.empty()); }
    switch (I->Kind) {
      case ikArmor:
        EXPECT_TRUE(I->Category == "lehke_zbroje" || I->Category == "tezke_zbroje");
        // The cover is a range of location rolls on 2k6, where equal ends cover a single location.
        // The penalty is stored as zero or a negative number.
        EXPECT_LE(I->CoverFrom, I->CoverTo);
        EXPECT_LE(I->AgilityPenalty, 0);
        break;
      case ikArmorAddon:
        EXPECT_TRUE(I->Slot == "helma" || I->Slot == "ruce" || I->Slot == "nohy");
        // An add-on lists the location rolls it covers one by one instead of giving a range, so an
        // empty list would leave it covering nothing.
        EXPECT_FALSE(I->Covers.empty());
        break;
      case ikFirearm: {
        EXPECT_FALSE(I->Magazines.empty());
        // A fresh load names its ammunition by the group, which must be an ammunition id.
        const TItemDef* Ammo = Db.FindItem(I->AmmoGroup);
        // The next two checks read through Ammo, so a missing record ends the whole test, and the
        // items after it go unchecked until the data is mended.
        ASSERT_NE(Ammo, nullptr) << I->AmmoGroup;
        EXPECT_EQ(Ammo->Kind, ikAmmo);
        EXPECT_EQ(Ammo->AmmoGroup, I->AmmoGroup);
        break;
      }
      case ikRanged: {
        bool Found = false;
        // Some ammunition of the weapon's group is enough here, whatever its id. A firearm is held
        // to more: its group must itself be the id of an ammunition record.
        for (const auto& A : Db.Items) Found |= A->Kind == ikAmmo && A->AmmoGroup == I->AmmoGroup;
        EXPECT_TRUE(Found) << I->AmmoGroup;
        break;
      }
      case ikAmmo:
        EXPECT_FALSE(I->AmmoGroup.empty());
        EXPECT_GT(I->WeightPer100, 0.0f);
        break;
      case ikThrown:
        if (I->HasArea()) {
          int32_t C, S, B;
          EXPECT_TRUE(ParseDice(I->AreaDamageDice(), C, S, B));
        }
        break;
      default:
        break;
    }
  }
  // Asked for by id because the loop above sees only records that exist: it would miss the absence
  // of this one if no firearm named it.
  const TItemDef* Naboje = Db.FindItem("naboje");
  ASSERT_NE(Naboje, nullptr);
  EXPECT_EQ(Naboje->Kind, ikAmmo);
  ASSERT_NE(Db.UnarmedDefs, nullptr);
  for (const auto& U : *Db.UnarmedDefs) EXPECT_TRUE(U.contains("id") && U.contains("name"));
}

// A name of the rules data as the grammar helpers read it.
template <class TDef>
test::TGrammarName GrammarNameOf(const TDef& Def, std::string_view Gender, std::string Accusative) {
  // The braces fill TGrammarName in the order of its members, with the data's gender still empty
  // and its accusative flag false. Several members are texts, so swapping two of them there would
  // swap their values here without a compile error. Gender stays a view: the text behind it must
  // outlive the returned name.
  test::TGrammarName N{Def.Id, Def.Name, std::string(), false, Gender, std::move(Accusative)};
  // A record without its JSON, or with a gender that is no string, keeps the empty DataGender. The
  // later check then reports it as a wrong gender, with the record's id.
  if (Def.Json) {
    const auto G = Def.Json->find("gender");
    if (G != Def.Json->end() && G->is_string()) N.DataGender = G->template get<std::string>();
    // Only the presence of the entry is noted. Its text is judged through the accusative the
    // helper read, and an entry that merely repeats the name is rejected.
    N.DataAccusative = Def.Json->contains("accusative");
  }
  return N;
}

TEST(DorvekGameData, EveryItemNamesItsGenderAndAFeminineOneItsAccusative) {
  const TDorvekDB& Db = GameDB();
  std::vector<test::TGrammarName> All;
  const auto Add = [&All](const TItemDef& I) { All.push_back(GrammarNameOf(I, ItemGender(I), ItemAccusative(I))); };
  for (const auto& I : Db.Items) Add(*I);
  for (const auto& I : Db.UnarmedItems) Add(*I);
  // With no unarmed attacks the loop above would pass without checking anything. The bound on the
  // next line likewise shows that the feminine pattern was tried on at least 30 names.
  ASSERT_GT(Db.UnarmedItems.size(), 0u);
  EXPECT_GE(test::ExpectGendersAndAccusatives(All), 30);
  // These lines test the pattern itself on fixed names. In "Těžká taktická vesta" both -á become
  // -ou and the -a becomes -u; "na" stops the change, so "pasti" stays; "láhev" ends in a
  // consonant and stays, though its adjective changes.
  EXPECT_EQ(test::FeminineAccusative("Těžká taktická vesta"), "Těžkou taktickou vestu");
  EXPECT_EQ(test::FeminineAccusative("Sada na pasti"), "Sadu na pasti");
  EXPECT_EQ(test::FeminineAccusative("Šavle"), "Šavli");
  EXPECT_EQ(test::FeminineAccusative("Zápalná láhev"), "Zápalnou láhev");
}

TEST(DorvekGameData, EverySpellNamesItsGenderAndAFeminineOneItsAccusative) {
  const TDorvekDB& Db = GameDB();
  std::vector<test::TGrammarName> All;
  for (const auto& S : Db.Spells) All.push_back(GrammarNameOf(*S, SpellGender(*S), SpellAccusative(*S)));
  ASSERT_GT(All.size(), 40u);
  // A genitive after the noun stays; a male animate name has an accusative of its own.
  const std::map<std::string, std::string> Irregular = {{"Síla vůle", "Sílu vůle"},
                                                        {"Přítel zvířat", "Přítele zvířat"}};
  // Without its entry "Síla vůle" would be expected as "Sílu vůli", since the pattern changes each
  // word up to a preposition. "Přítel zvířat" needs one because a name that is not feminine is
  // otherwise expected to equal its accusative.
  EXPECT_GE(test::ExpectGendersAndAccusatives(All, Irregular), 15);
  // "než" ends the change, so "kouzla" keeps its -a instead of becoming "kouzlu".
  EXPECT_EQ(test::FeminineAccusative("Víra silnější než kouzla"), "Víru silnější než kouzla");
  EXPECT_EQ(test::FeminineAccusative("Ochrana před ohněm"), "Ochranu před ohněm");
}

TEST(DorvekGameData, EveryHitLocationHasAKnownGender) {
  const TDorvekDB& Db = GameDB();
  std::map<std::string, std::string> Said;
  for (int32_t Roll = 2; Roll <= 12; ++Roll) {
    const std::string Id = Db.HitLocationName(Roll);
    // A location without an entry reads as feminine, so the check on the next line cannot notice a
    // missing one. The comparison with Expected does, wherever the location is not feminine.
    const std::string Gender = Db.RuleText("locationGenders." + Id, "f");
    EXPECT_TRUE(Gender == "m" || Gender == "f" || Gender == "n") << Id << ": " << Gender;
    // Keyed by the displayed name: two rolls with the same name would share one entry, and Said
    // would then have fewer than the eleven entries expected.
    Said[Db.LocationName(Id)] = ByLocationGender(Id, "m", "f", "n");
  }
  // The names' genders, as Czech has them.
  const std::map<std::string, std::string> Expected = {
      {"hlava", "f"},      {"krk", "m"},        {"hruď", "f"},       {"pravá noha", "f"},
      {"pravá ruka", "f"}, {"břicho", "n"},     {"levá ruka", "f"},  {"levá noha", "f"},
      {"levý bok", "m"},   {"pravý bok", "m"},  {"obličej", "m"}};
  EXPECT_EQ(Said, Expected);
}

TEST(DorvekGameData, RulesAndSpells) {
  const TDorvekDB& Db = GameDB();
  std::set<std::string> Locations;
  for (int32_t Roll = 2; Roll <= 12; ++Roll) {
    const std::string Id = Db.HitLocationName(Roll);
    EXPECT_TRUE(Locations.insert(Id).second) << Id;
    EXPECT_FALSE(Db.RuleText("locationNames." + Id, "").empty()) << Id;
  }
  // Seven is the likeliest sum of 2k6, 6 throws of 36, so an unaimed blow lands here more often
  // than on another location.
  EXPECT_EQ(Db.HitLocationName(7), "bricho");
  // The fallback 0 fails the comparison, so a missing entry is caught as well as a penalty that is
  // not negative.
  for (const char* Group : {"hlava", "trup", "koncetiny"}) EXPECT_LT(Db.RuleInt(std::string("aimedPenalty.") + Group, 0), 0);
  EXPECT_EQ(Db.RuleInt("cover.half", 0), 4);
  EXPECT_EQ(Db.RuleInt("cover.threeQuarters", 0), 7);
  EXPECT_EQ(Db.RuleInt("cover.headOnly", 0), 10);

  const std::set<std::string> Schools = {"magizmus", "psychotronika", "heretismus", "druidismus", "knezska"};
  const std::set<std::string> Kinds = {
      "damage_single", "damage_area", "damage_cone", "damage_dot",   "heal",          "abp",
      "all_rolls",     "attr",        "resist",      "resist_all",   "armor_all",     "spell_shield",
      "mind_shield",   "magic_barrier", "absorb",    "holy_shield",  "holy_weapon",   "holy_armor",
      "root",          "sleep",       "petrify",     "confusion",    "charm_animal",  "berserk",
      "blind",         "blind_area",  "invisible",   "aura_damage",  "wind",          "ice_area",
      "reroll_token",  "dispel",      "drain_fbu",   "drain_life",   "drain_life_pbu", "sacrifice",
      "turn_undead"};
  for (const auto& S : Db.Spells) {
    SCOPED_TRACE(S->Id);
    EXPECT_EQ(Schools.count(S->School), 1u);
    EXPECT_NE(Db.FindSkill("magie_" + S->School), nullptr);
    EXPECT_FALSE(S->Desc.empty());
    if (!S->Damage.empty()) {
      int32_t C, Sd, B;
      EXPECT_TRUE(ParseDice(S->Damage, C, Sd, B)) << S->Damage;
    }
    // A spell with no combat effect is not asked for its kind. A new kind in the data has to be
    // added to Kinds as well, or its spells fail here.
    if (S->HasCombatEffect()) { EXPECT_EQ(Kinds.count(S->CombatKind()), 1u) << S->CombatKind(); }
  }
}

TEST(DorvekGameData, ArchetypesRacesAndEras) {
  const TDorvekDB& Db = GameDB();
  for (const auto& A : Db.Archetypes) {
    SCOPED_TRACE(A->Id);
    EXPECT_NE(A->Eras, 0u);
    EXPECT_FALSE(A->Notes.empty());
    if (!A->Profession.empty()) { EXPECT_NE(Db.FindProfession(A->Profession), nullptr) << A->Profession; }
    EXPECT_FALSE(A->SkillWeights.empty());
    for (const std::string& W : A->SkillWeights) {
      // An entry is a skill id, "=" and a weight. Without "=" find gives npos and the whole text
      // is taken as the id.
      const std::string Id = W.substr(0, W.find('='));
      EXPECT_NE(Db.FindSkill(Id), nullptr) << Id;
    }
    EXPECT_FALSE(A->StartKit.empty());
    for (const TKitEntry& K : A->StartKit) {
      const TItemDef* D = Db.FindItem(K.ItemId);
      ASSERT_NE(D, nullptr) << K.ItemId;
      EXPECT_GT(K.Count, 0);
      // One shared era is enough for this check. EveryStartKitBelongsToEachEraOfItsArchetype asks
      // for all the eras of the archetype.
      EXPECT_NE(D->Eras & A->Eras, 0u) << K.ItemId << " belongs to no era of the archetype";
    }
    if (!A->School.empty()) {
      int32_t Castable = 0;
      for (const auto& S : Db.Spells) Castable += S->School == A->School && S->HasCombatEffect() && S->Power <= 7;
      EXPECT_GE(Castable, 3) << A->School;
    }
  }
  for (const auto& R : Db.Races) {
    EXPECT_FALSE(R->NamesM.empty()) << R->Id;
    EXPECT_FALSE(R->NamesF.empty()) << R->Id;
  }
  for (int32_t Era = 0; Era < EraCount; ++Era) {
    SCOPED_TRACE(EraIds[static_cast<size_t>(Era)]);
    // Eras are bits, so a record that belongs to several eras is counted in each of them. The
    // counters below add comparisons, which are 0 or 1.
    const TEraSet Bit = TEraSet(1) << Era;
    int32_t Races = 0, Archetypes = 0, Melee = 0, Shooting = 0;
    for (const auto& R : Db.Races) Races += (R->Eras & Bit) != 0;
    for (const auto& A : Db.Archetypes) Archetypes += (A->Eras & Bit) != 0;
    for (const auto& I : Db.Items) {
      if (!(I->Eras & Bit)) continue;
      Melee += I->Kind == ikMelee;
      Shooting += I->Kind == ikRanged || I->Kind == ikFirearm;
    }
    EXPECT_GE(Races, 1);
    EXPECT_GE(Archetypes, 4);
    EXPECT_GE(Melee, 2);
    EXPECT_GE(Shooting, 2);
  }
}

TEST(DorvekGameData, EveryArchetypeMakesAnEquippedCharacter) {
  const TDorvekDB& Db = GameDB();
  for (const auto& A : Db.Archetypes)
    for (int32_t T = 0; T < Db.TierCount(); ++T) {
      SCOPED_TRACE(A->Id + " " + Db.TierAt(T).Id);
      // The seed comes from the archetype's id and the tier, so a failure repeats exactly, and
      // reordering the archetypes in the data changes no character.
      TDorvekRandom Rng(HashText(A->Id) + static_cast<uint32_t>(T));
      const auto C = Db.CreateRandomCharacter("Zkouška", "clovek", A->Id, Db.TierAt(T).Id, Rng);
      EXPECT_GT(C->NotchBudget, 0);
      EXPECT_FALSE(C->Inventory.empty());
      int32_t Equipped = 0;
      for (const auto& I : C->Inventory) Equipped += I->Slot != SlotPack;
      EXPECT_GT(Equipped, 0);
      if (!A->School.empty()) { EXPECT_FALSE(C->KnownSpells.empty()); }
      // Only a firearm carries loaded rounds, so a bow skips this. The firearm must start both
      // loaded and with matching ammunition left over in the inventory.
      if (TInventoryItem* R = C->RangedWeapon(); R && R->Def->Kind == ikFirearm) {
        EXPECT_GT(R->Rounds, 0);
        EXPECT_EQ(C->FindAmmoFor(R) != nullptr, true);
      }
    }
}

// An archetype offered in an era starts with that era's items only.
TEST(DorvekGameData, EveryStartKitBelongsToEachEraOfItsArchetype) {
  const TDorvekDB& Db = GameDB();
  for (const auto& A : Db.Archetypes)
    for (const TKitEntry& K : A->StartKit) {
      const TItemDef* I = Db.FindItem(K.ItemId);
      ASSERT_NE(I, nullptr) << A->Id << ": " << K.ItemId;
      // Masking with the archetype's eras and comparing with them again demands every one of its
      // bits. With archetype 0b011 and item 0b001 the mask gives 0b001, which fails, though the
      // two do share an era.
      EXPECT_EQ(I->Eras & A->Eras, A->Eras) << A->Id << ": " << K.ItemId;
    }
}

// Every archetype with every race of its eras, over every Síla that race rolls: the new character
// carries its kit within its light load, holds a weapon when the kit has one, and from Síla 4 on
// (every human) has nothing of the kit lying unused in the pack but ammunition, trap tools and a
// second ranged weapon. A kit too heavy for its bearer leaves its heaviest late entries behind:
// a knight wears plate armour only with the Síla to carry it.
TEST(DorvekGameData, EveryNewCharacterStartsWithItsKitInPlaceWithinItsLightLoad) {
  const TDorvekDB& Db = GameDB();
  bool KnightWithPlate = false, KnightWithoutPlate = false;
  for (const auto& A : Db.Archetypes) {
    bool KitWeapon = false;
    for (const TKitEntry& K : A->StartKit)
      if (const TItemDef* D = Db.FindItem(K.ItemId)) KitWeapon |= D->IsWeapon() && D->Kind != ikThrown;
    for (const auto& R : Db.Races) {
      if (!(R->Eras & A->Eras)) continue;
      std::set<int32_t> Rolls, Seen;
      // The values of Síla this race can roll: die + 3 + modifier, held within 1 to 16. Modifier 0
      // gives 4 to 9; with −5 the sums −1 to 4 shrink to the set 1, 2, 3, 4, as the clamped ones
      // coincide.
      for (int32_t Die = 1; Die <= 6; ++Die) Rolls.insert(std::clamp(Die + 3 + R->AttributeMods[AttrSila], 1, 16));
      // Tries seeds until each possible Síla has turned up, 400 at most. Only the first character
      // of each value is examined; later ones with the same Síla are skipped.
      for (uint32_t Seed = 1; Seed <= 400 && Seen != Rolls; ++Seed) {
        TDorvekRandom Rng(HashText(A->Id + "|" + R->Id + "|" + std::to_string(Seed)));
        const auto C = Db.CreateRandomCharacter("Zkouška", R->Id, A->Id, "pokrocily", Rng);
        const int32_t Sila = C->EffectiveAttribute(AttrSila);
        if (!Seen.insert(Sila).second) continue;
        SCOPED_TRACE(A->Id + " " + R->Id + " Síla " + std::to_string(Sila));
        // The weight is a sum of floats, so a kit that fills the limit exactly may come out a hair
        // above it. The load level must still be 0.
        EXPECT_LE(C->CarriedWeight(), C->LightLoadLimit() + 0.001f);
        EXPECT_EQ(C->LoadLevel(), 0);
        const TInventoryItem* Main = C->ItemInSlot(SlotMainHand);
        if (KitWeapon) { EXPECT_TRUE((Main && Main->IsWeapon()) || C->RangedWeapon()); }
        if (Sila >= 4)
          for (const auto& I : C->Inventory) {
            if (I->Slot != SlotPack) continue;
            const TItemKind K = I->Def->Kind;
            // RangedWeapon() gives the one ranged weapon in use. Another bow or firearm has no
            // place on the body and may lie in the pack.
            const bool Spare = (K == ikRanged || K == ikFirearm) && C->RangedWeapon() != I.get();
            EXPECT_TRUE(K == ikAmmo || I->Def->Use == "pasti" || Spare) << I->Def->Id << " lies in the pack";
          }
        if (A->Id == "rytir") {
          const TInventoryItem* Armour = C->BodyArmor();
          const bool Plate = Armour && Armour->Def->Id == "platova_zbroj";
          (Plate ? KnightWithPlate : KnightWithoutPlate) = true;
          // An equality, so it holds both ways: from Síla 8 the knight must wear plate, and below
          // 8 he must not.
          EXPECT_EQ(Plate, Sila >= 8);
        }
      }
      // Fails when 400 seeds missed a value, and also when a character had a Síla outside the
      // computed set.
      EXPECT_EQ(Seen, Rolls) << A->Id << " " << R->Id << ": not every Síla was rolled";
    }
  }
  // Without both outcomes the check on the knight's plate would have been tried on one side of the
  // threshold only.
  EXPECT_TRUE(KnightWithPlate);
  EXPECT_TRUE(KnightWithoutPlate);
}

}  // namespace
}  // namespace quillan
