/*
 * Checks how a TCharacter is written to JSON and read back, and how CloneCharacter copies one.
 * Rich builds a fully filled character that several tests turn into text, read into a second
 * character and compare, using the text itself as a fingerprint of the saved state. The other
 * tests feed hand-written JSON to FromJson or FromJsonText to pin what happens to absent,
 * out-of-range, unknown and malformed members. Values that can be repaired are replaced or
 * dropped, some with a logged warning, while a broken structure throws EDorvekJsonError and must
 * leave the character as it was.
 */
#include <gtest/gtest.h>

#include "base/TavrelLog.h"
#include "game/rules/DorvekCharacterJson.h"
#include "game/rules/DorvekTestUtils.h"

namespace quillan {
namespace {

using test::FixtureDB;
using test::Item;

// Returns the names in iteration order, so comparing with a list checks the order as well as the
// set. The expected lists are not alphabetical, so an object type that sorts its keys would fail.
std::vector<std::string> Keys(const TDorvekJson& J) {
  std::vector<std::string> R;
  for (const auto& [K, V] : J.items()) R.push_back(K);
  return R;
}

// A character with every saved member set to something other than its default.
std::unique_ptr<TCharacter> Rich() {
  FixtureDB();
  auto C = std::make_unique<TCharacter>();
  C->Name = "Bořivoj \"Kladivo\" z Dubé";
  C->Race = "clovek";
  C->Archetype = "sermir";
  C->Profession = "bojovnik";
  C->School = "magizmus";
  C->Tier = "mistr";
  C->NotchBudget = 130;
  C->Attributes = {9, 8, 7, 6};
  C->Senses = {5, 6, 7, 8, 9};
  // Current values differ from their maxima here and below, so a reader that mixed up the two or
  // fell back to the maximum would show.
  C->MaxHp = 31;
  C->Hp = 17;
  C->MaxFbu = 27;
  C->Fbu = 3;
  C->MaxPbu = 21;
  C->Pbu = 20;
  C->LuckMax = 3;
  C->Luck = 1;
  C->AbpCarry = 2;
  C->AbpDebt = 1;
  C->AbpPool = -1;
  C->InitCarry = 4;
  C->Incapacitated = C->Dead = C->SkipRound = C->IsAnimal = C->IsUndead = true;
  C->Unarmed = "kopanec";
  C->Gender = "z";
  C->Portrait = "portret_07";
  C->SetSkillLevel("mece", 4);
  C->SetSkillLevel("stit", 2);
  // A skill at level 0 is not written, but a notch count of 0 is: "nula" and "luky" are here to
  // show that difference.
  C->SetSkillLevel("nula", 0);
  C->AddNotches("mece", 7);
  C->AddNotches("luky", 0);
  // Locations run from 2 to 12, and L % 5 gives 2, 3, 4, 0, 1, 2 and so on, so each level from 0
  // to 4 occurs and neighbours differ. A shift by one location would change the array.
  for (int32_t L = 2; L <= 12; ++L) C->Wounds[L] = L % 5;
  C->AddStatus("attr", 3, 2, "sila", "Lektvar síly", 1);
  C->AddStatus("armor_all", -1, 2, "", "", -1);
  TInventoryItem* Gun = C->AddItem(&Item("pistole"), 1);
  Gun->Slot = SlotRanged;
  Gun->LoadedAmmo = "9mm";
  Gun->Rounds = 5;
  Gun->Jammed = Gun->Damaged = Gun->TwoHanded = true;
  C->AddItem(&Item("naboje"), 33);
  TInventoryItem* Kit = C->AddItem(&Item("lekarnicka"), 1);
  Kit->Charges = 1;
  Kit->Slot = SlotBelt;
  C->KnownSpells = {"ohniva_strela", "kamenna_kuze"};
  return C;
}

// A default character is enough for the top level, since members are written even at their
// defaults. Statuses and inventory are empty there, so the layout of their entries is checked on
// Rich.
TEST(DorvekCharacterJson, MemberOrder) {
  TCharacter C;
  const TDorvekJson J = C.ToJson();
  EXPECT_EQ(Keys(J), (std::vector<std::string>{
                         "name",     "race",        "archetype", "profession", "school",   "tier",      "notchBudget",
                         "attr",     "sense",       "maxHp",     "hp",         "maxFbu",   "fbu",       "maxPbu",
                         "pbu",      "luckMax",     "luck",      "abpCarry",   "abpDebt",  "abpPool",   "initCarry",
                         "incapacitated", "dead",   "skipRound", "isAnimal",   "isUndead", "unarmed",   "gender",
                         "portrait", "skills",      "notches",   "wounds",     "statuses", "inventory", "spells"}));
  EXPECT_EQ(Keys(J["attr"]), (std::vector<std::string>{"sila", "obratnost", "inteligence", "charisma"}));
  EXPECT_EQ(Keys(J["sense"]), (std::vector<std::string>{"zrak", "chut", "cich", "sluch", "hmat"}));
  // One entry for each location from 2 to 12, so entry 0 of the array is location 2.
  EXPECT_EQ(J["wounds"].size(), 11u);

  const auto R = Rich();
  const TDorvekJson RJ = R->ToJson();
  EXPECT_EQ(Keys(RJ["statuses"][0]), (std::vector<std::string>{"kind", "rounds", "amount", "extra", "text", "source"}));
  EXPECT_EQ(Keys(RJ["inventory"][0]), (std::vector<std::string>{"id", "count", "slot", "loadedAmmo", "rounds", "jammed",
                                                                 "damaged", "twoHanded", "charges"}));
  EXPECT_EQ(RJ["skills"], TDorvekJson::parse(R"({"mece": 4, "stit": 2})"));  // level 0 is left out
  EXPECT_EQ(RJ["notches"], TDorvekJson::parse(R"({"luky": 0, "mece": 7})"));
  EXPECT_EQ(RJ["wounds"], TDorvekJson::parse("[2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2]"));
}

// Equal texts show that whatever is written is also read. The member checks after it catch what
// the text can't, such as two members swapped in both directions.
TEST(DorvekCharacterJson, RoundTripKeepsEveryMember) {
  const auto C = Rich();
  const std::string Text = C->ToJsonText();
  TCharacter R;
  R.FromJsonText(Text);
  EXPECT_EQ(R.ToJsonText(), Text);
  EXPECT_EQ(R.Name, C->Name);
  EXPECT_EQ(R.Attributes, C->Attributes);
  EXPECT_EQ(R.Senses, C->Senses);
  EXPECT_EQ(R.Wounds.Levels, C->Wounds.Levels);
  // The skill is gone from the map rather than stored as 0, and asking for its level still gives
  // 0.
  EXPECT_EQ(R.Skills.count("nula"), 0u);
  EXPECT_EQ(R.SkillLevel("nula"), 0);
  ASSERT_EQ(R.Inventory.size(), 3u);
  // Compared by address: the id is resolved to the shared definition, not to a copy of it.
  EXPECT_EQ(R.Inventory[0]->Def, &Item("pistole"));
  EXPECT_TRUE(R.Inventory[0]->Jammed && R.Inventory[0]->Damaged && R.Inventory[0]->TwoHanded);
  // A kit read without "charges" gets 3, as ReadingDefaults shows, so 1 proves the saved value was
  // used.
  EXPECT_EQ(R.Inventory[2]->Charges, 1);
  EXPECT_EQ(R.Statuses[0]->Source, "Lektvar síly");
  EXPECT_EQ(R.KnownSpells, C->KnownSpells);
  EXPECT_TRUE(R.IsUndead && R.Dead);
  EXPECT_EQ(R.AbpPool, -1);

  // Indented text reads back the same.
  TCharacter Pretty;
  Pretty.FromJsonText(C->ToJsonText(2));
  EXPECT_EQ(Pretty.ToJsonText(), Text);
}

TEST(DorvekCharacterJson, ReadingDefaults) {
  FixtureDB();
  TCharacter C;
  C.Name = "Stávající";
  C.Attributes = {1, 2, 3, 4};
  C.Senses = {1, 1, 1, 1, 1};
  C.Wounds[12] = 3;
  C.Race = "obr";
  // An empty object shows two kinds of absence: name, attributes, senses and wounds keep what the
  // character had, while race and the members below go back to a fixed default.
  C.FromJson(TDorvekJson::object());
  EXPECT_EQ(C.Name, "Stávající");
  EXPECT_EQ(C.Race, "");
  EXPECT_EQ(C.Attributes, (std::array<int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(C.Senses, (std::array<int32_t, 5>{1, 1, 1, 1, 1}));
  EXPECT_EQ(C.MaxHp, 20);
  EXPECT_EQ(C.Hp, 20);
  EXPECT_EQ(C.MaxFbu, 18);
  EXPECT_EQ(C.Fbu, 18);
  EXPECT_EQ(C.MaxPbu, 18);
  EXPECT_EQ(C.Pbu, 18);
  EXPECT_EQ(C.LuckMax, 2);
  EXPECT_EQ(C.Luck, 2);
  EXPECT_EQ(C.Unarmed, "pest");
  EXPECT_EQ(C.Gender, "m");
  EXPECT_EQ(C.Wounds[12], 3);

  // Once "attr" or "sense" is present, its missing entries become 6 instead of keeping the old
  // value. An absent "hp" follows the "maxHp" just read, but an explicit "luck" of 0 stays 0. The
  // five wounds fill locations 2 to 6. A number for "unarmed" is replaced by the default instead
  // of being refused.
  C.FromJson(TDorvekJson::parse(R"({"attr": {"sila": 9}, "sense": {}, "maxHp": 30, "luck": 0,
                                     "wounds": [1, 2, 3, 4, 1], "unarmed": 5})"));
  EXPECT_EQ(C.Attributes, (std::array<int32_t, 4>{9, 6, 6, 6}));
  EXPECT_EQ(C.Senses, (std::array<int32_t, 5>{6, 6, 6, 6, 6}));
  EXPECT_EQ(C.Hp, 30);
  EXPECT_EQ(C.Luck, 0);
  EXPECT_EQ(C.Wounds[6], 1);
  EXPECT_EQ(C.Wounds[7], 0);
  EXPECT_EQ(C.Wounds[12], 3);  // beyond the array: kept
  EXPECT_EQ(C.Unarmed, "pest");

  // At most 11 wound levels, each clamped to 0..4.
  TDorvekJson W = TDorvekJson::object();
  W["wounds"] = TDorvekJson::array();
  // Entries 0 and 1 test the upper and lower clamp. Entry 10 is the last one used and lands on
  // location 12; the four after it have no location and are ignored.
  for (int I = 0; I < 15; ++I) W["wounds"].push_back(I == 0 ? 9 : I == 1 ? -3 : I == 10 ? 2 : 7);
  C.FromJson(W);
  EXPECT_EQ(C.Wounds[2], 4);
  EXPECT_EQ(C.Wounds[3], 0);
  EXPECT_EQ(C.Wounds[12], 2);

  // A stack object with only its id.
  C.FromJson(TDorvekJson::parse(R"({"inventory": [{"id": "lekarnicka"}, {"id": "mec", "slot": 42},
                                                   {"id": "stit", "slot": -3, "count": 2}]})"));
  ASSERT_EQ(C.Inventory.size(), 3u);
  EXPECT_EQ(C.Inventory[0]->Count, 1);
  EXPECT_EQ(C.Inventory[0]->Slot, 0);
  // Absent charges don't become 0: the kit starts with 3.
  EXPECT_EQ(C.Inventory[0]->Charges, 3);
  EXPECT_EQ(C.Inventory[0]->LoadedAmmo, "");
  // Slots outside the range are pulled to its nearer end, so 42 becomes SlotBelt and -3 becomes
  // SlotPack.
  EXPECT_EQ(C.Inventory[1]->Slot, SlotBelt);
  EXPECT_EQ(C.Inventory[2]->Slot, SlotPack);
  EXPECT_EQ(C.Inventory[2]->Count, 2);
}

TEST(DorvekCharacterJson, UnknownItemsAndIdentifiers) {
  FixtureDB();
  TCharacter C;
  // The log ring may still hold lines from earlier tests. The marker bounds the search below to
  // what this FromJson call logs.
  tavrel::LogWrite("Test", "marker json");
  C.FromJson(TDorvekJson::parse(R"({"name": "Ota", "portrait": "../../etc/passwd", "unarmed": "a/b",
      "inventory": [{"id": "mec"}, {"id": "zmizely"}, {"id": "stit"}, {"count": 3}, {"id": "naboje"}]})"));
  // Unknown items are skipped one by one, and the known ones keep their relative order.
  ASSERT_EQ(C.Inventory.size(), 3u);
  EXPECT_EQ(C.Inventory[0]->Def->Id, "mec");
  EXPECT_EQ(C.Inventory[1]->Def->Id, "stit");
  EXPECT_EQ(C.Inventory[2]->Def->Id, "naboje");
  EXPECT_EQ(C.Portrait, "");
  EXPECT_EQ(C.Unarmed, "pest");
  std::vector<std::string> Lines;
  for (int I = 0; I < tavrel::LogRingCount(); ++I) {
    const std::string L = tavrel::LogRingLine(I);
    if (L.find("marker json") != std::string::npos) break;
    Lines.insert(Lines.begin(), L);
  }
  ASSERT_EQ(Lines.size(), 4u);
  // Warnings follow the reader's order, not that of the text: "unarmed" is reported before
  // "portrait" although it comes later in the JSON.
  EXPECT_EQ(Lines[0], "Warning: Dorvek: Postava \"Ota\": \"a/b\" není platný identifikátor (unarmed), použito \"pest\"\r\n");
  EXPECT_EQ(Lines[1], "Warning: Dorvek: Postava \"Ota\": \"../../etc/passwd\" není platný identifikátor (portrait), "
                      "použito \"\"\r\n");
  EXPECT_EQ(Lines[2], "Warning: Dorvek: Postava \"Ota\": neznámý předmět \"zmizely\" vynechán\r\n");
  // The stack without an id is treated as an unknown item with an empty id.
  EXPECT_EQ(Lines[3], "Warning: Dorvek: Postava \"Ota\": neznámý předmět \"\" vynechán\r\n");

  // Hyphens, underscores and digits are allowed in identifiers, unlike the slashes above.
  C.FromJson(TDorvekJson::parse(R"({"portrait": "elf-f_02", "unarmed": "kousnuti"})"));
  EXPECT_EQ(C.Portrait, "elf-f_02");
  EXPECT_EQ(C.Unarmed, "kousnuti");
}

TEST(DorvekCharacterJson, MalformedObjectChangesNothing) {
  const auto C = Rich();
  const std::string Before = C->ToJsonText();
  // Each object opens with a valid name, so a reader that applied members as it went would leave
  // "X" behind and fail the comparison with Before. The last case has the right words but an array
  // at the root.
  const char* const Bad[] = {
      R"({"name": "X", "attr": 5})",
      R"({"name": "X", "sense": []})",
      R"({"name": "X", "skills": [1]})",
      R"({"name": "X", "skills": {"mece": "4"}})",
      R"({"name": "X", "notches": "mnoho"})",
      R"({"name": "X", "wounds": [1, "2"]})",
      R"({"name": "X", "statuses": [{"kind": "abp"}, 3]})",
      R"({"name": "X", "inventory": [{"id": "mec"}, "stit"]})",
      R"({"name": "X", "spells": ["a", 1]})",
      R"(["name", "X"])",
  };
  for (const char* B : Bad) {
    SCOPED_TRACE(B);
    EXPECT_THROW(C->FromJsonText(B), EDorvekJsonError);
    EXPECT_EQ(C->ToJsonText(), Before);
  }
  EXPECT_THROW(C->FromJsonText("{\"name\": "), EDorvekJsonError);
  EXPECT_THROW(C->FromJsonText(""), EDorvekJsonError);
  // A number beyond the range of a double.
  for (const char* Overflow : {R"({"name": "X", "hp": 1e400})", R"({"name": "X", "pbu": -1e400})"}) {
    try {
      C->FromJsonText(Overflow);
      ADD_FAILURE() << Overflow;
    } catch (const EDorvekJsonError& E) {
      // rfind with position 0 tests only for a prefix, so the rest of the JSON library's message
      // may vary. 1e400 is far above the largest double, about 1.8e308.
      EXPECT_EQ(std::string(E.what()).rfind("Postava není platný JSON: [json.exception.out_of_range.406]", 0), 0u)
          << E.what();
    }
  }
  EXPECT_EQ(C->ToJsonText(), Before);
  // Nesting deeper than any character has; a member after the deep one used to exhaust the stack.
  for (const int Depth : {257, 100000}) {
    // The brackets balance, so depth is the only reason to refuse the text. 257 arrays already
    // pass the limit of 256, and 100000 shows that the check comes before recursion could use up
    // the stack.
    const std::string Deep = std::string(Depth, '[') + std::string(Depth, ']');
    try {
      C->FromJsonText(R"({"statuses": )" + Deep + R"(, "name": "X"})");
      ADD_FAILURE() << Depth;
    } catch (const EDorvekJsonError& E) {
      EXPECT_STREQ(E.what(), "Postava není platný JSON: vnoření hlubší než 256 úrovní");
    }
    EXPECT_EQ(C->ToJsonText(), Before);
  }
}

TEST(DorvekCharacterJson, CloneNormalisesAndDropsBattleState) {
  FixtureDB();
  TCharacter C;
  C.Name = "Klon";
  C.AddItem(&Item("lektvar_leceni"), 1)->Slot = SlotBelt;
  C.AddItem(&Item("mec"), 1);
  // Two belt stacks of the same potion, 1 and 2, become one stack of 3 in the clone. With the
  // sword that makes two stacks from three.
  C.AddItem(&Item("lektvar_leceni"), 2)->Slot = SlotBelt;
  C.AddNotches("mece", 2);
  C.Acted = C.Running = true;
  C.AbpSpent = 4;
  C.ReadinessAbp = 2;
  C.Readiness = 5;
  const auto K = CloneCharacter(C);
  ASSERT_EQ(K->Inventory.size(), 2u);
  EXPECT_EQ(K->Inventory[0]->Count, 3);
  EXPECT_EQ(K->Inventory[0]->Slot, SlotBelt);
  EXPECT_EQ(K->BeltItems().size(), 1u);
  EXPECT_FALSE(K->Acted || K->Running);
  EXPECT_EQ(K->AbpSpent, 0);
  EXPECT_EQ(K->ReadinessAbp, 0);
  EXPECT_EQ(K->Readiness, 0);
  // Notches earned are part of the saved character and survive, while the tally for the battle
  // starts empty like the other battle members.
  EXPECT_TRUE(K->BattleSkillNotches.empty());
  EXPECT_EQ(K->Notches("mece"), 2);
  EXPECT_EQ(K->Name, "Klon");
  EXPECT_EQ(C.Inventory.size(), 3u);  // the source is untouched
}

TEST(DorvekCharacterJson, TextsAreValidUtf8) {
  TCharacter C;
  // C3 opens a two-byte sequence, but the next byte is the lead byte of "ý", not a continuation.
  // The stray byte comes back as U+FFFD (EF BF BD), and the "ý" after it must not be swallowed.
  C.Name = std::string("Zlomen\xC3", 7) + "ý";  // a broken sequence written by some caller
  const std::string Text = C.ToJsonText();
  TCharacter R;
  R.FromJsonText(Text);
  EXPECT_EQ(R.Name, "Zlomen\xEF\xBF\xBDý");
}

}  // namespace
}  // namespace quillan
