// The choice among the forms of a word: by a number, by a character's gender, by an item's or a
// spell's gender and case, by a name's gender, and by a hit location's gender.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekGrammar.h"
#include "game/rules/DorvekTestUtils.h"

namespace quillan {
namespace {

using test::FixtureDB;
using test::Item;

// A definition of the fixture data: the gender and accusative its name takes, and the word of
// its gender.
struct TNameRow {
  const char* Id;
  const char* Gender;
  const char* Verb;
  const char* Accusative;
};

TEST(DorvekGrammar, ANumberTakesTheFormOfItsSize) {
  struct TRow {
    int64_t N;
    const char* Form;
  };
  const TRow Rows[] = {{0, "předmětů"},  {1, "předmět"},   {2, "předměty"},  {3, "předměty"},
                       {4, "předměty"},  {5, "předmětů"},  {11, "předmětů"}, {12, "předmětů"},
                       {21, "předmětů"}, {100, "předmětů"}, {-1, "předmět"},  {-3, "předměty"},
                       {-7, "předmětů"}, {INT64_MIN, "předmětů"}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.N);
    EXPECT_EQ(CzechPlural(Row.N, "předmět", "předměty", "předmětů"), Row.Form);
  }
  EXPECT_EQ(CzechCount(1, "pole", "pole", "polí"), "1 pole");
  EXPECT_EQ(CzechCount(2, "předmět", "předměty", "předmětů"), "2 předměty");
  EXPECT_EQ(CzechCount(5, "kolo", "kola", "kol"), "5 kol");
  EXPECT_EQ(CzechCount(-2, "bod", "body", "bodů"), "-2 body");
}

TEST(DorvekGrammar, ACharacterIsFemaleOnlyByItsGender) {
  TCharacter C;
  EXPECT_FALSE(IsFemale(&C));
  EXPECT_EQ(ByGender(&C, "padl", "padla"), "padl");
  C.Gender = "f";
  EXPECT_TRUE(IsFemale(&C));
  EXPECT_EQ(ByGender(&C, "padl", "padla"), "padla");
  C.Gender = "F";
  EXPECT_FALSE(IsFemale(&C));
  C.Gender = "";
  EXPECT_EQ(ByGender(&C, "padl", "padla"), "padl");
  EXPECT_FALSE(IsFemale(nullptr));
  EXPECT_EQ(ByGender(nullptr, "padl", "padla"), "padl");
}

TEST(DorvekGrammar, AFatigueBandAgreesWithTheCharacter) {
  TCharacter Man, Woman;
  Woman.Gender = "f";
  const struct {
    const TCharacter* Character;
    int32_t Band;
    const char* Word;
  } Cases[] = {{&Man, 0, "svěží"},        {&Woman, 0, "svěží"},      {&Man, 1, "unavený"},
               {&Woman, 1, "unavená"},    {&Man, 2, "vyčerpaný"},    {&Woman, 2, "vyčerpaná"},
               {nullptr, 1, "unavený"},   {&Woman, 7, "vyčerpaná"},  {&Man, -1, "svěží"}};
  for (const auto& C : Cases) EXPECT_EQ(FatigueName(C.Character, C.Band), C.Word) << C.Band;
}

TEST(DorvekGrammar, AnItemTakesItsGenderAndAccusativeFromItsData) {
  FixtureDB();
  const TNameRow Rows[] = {
      {"mec", "m", "vypadl", "Meč"},                    {"pistole", "f", "vypadla", "Pistoli"},
      {"unarmed_kousnuti", "n", "vypadlo", "Kousnutí"}, {"sipy", "pl", "vypadly", "Šípy"},
      {"pasti_sada", "f", "vypadla", "Sadu na pasti"},
  };
  for (const TNameRow& Row : Rows) {
    SCOPED_TRACE(Row.Id);
    const TItemDef& Def = Item(Row.Id);
    EXPECT_EQ(ItemGender(Def), Row.Gender);
    EXPECT_EQ(ByItemGender(Def, "vypadl", "vypadla", "vypadlo", "vypadly"), Row.Verb);
    EXPECT_EQ(ItemAccusative(Def), Row.Accusative);
  }

  // Without the data, or with a gender it does not know, an item is male and its accusative its name.
  TItemDef Bare;
  Bare.Name = "Klacek";
  EXPECT_EQ(ItemGender(Bare), "m");
  EXPECT_EQ(ItemAccusative(Bare), "Klacek");
  const TDorvekJson Odd = {{"gender", "x"}, {"accusative", ""}};
  Bare.Json = &Odd;
  EXPECT_EQ(ItemGender(Bare), "m");
  EXPECT_EQ(ByItemGender(Bare, "vypadl", "vypadla", "vypadlo", "vypadly"), "vypadl");
  EXPECT_EQ(ItemAccusative(Bare), "Klacek");
  const TDorvekJson NotText = {{"gender", 2}, {"accusative", 3}};
  Bare.Json = &NotText;
  EXPECT_EQ(ItemGender(Bare), "m");
  EXPECT_EQ(ItemAccusative(Bare), "Klacek");
}

TEST(DorvekGrammar, ASpellTakesItsGenderAndAccusativeFromItsData) {
  const TDorvekDB& Db = FixtureDB();
  const TNameRow Rows[] = {
      {"ohniva_strela", "f", "selhala", "Ohnivou střelu"},
      {"vysati", "n", "selhalo", "Vysátí"},
      {"kletba", "m", "selhal", "Kletba"},  // no data: male, the name
  };
  for (const TNameRow& Row : Rows) {
    SCOPED_TRACE(Row.Id);
    const TSpellDef* Def = Db.FindSpell(Row.Id);
    ASSERT_NE(Def, nullptr);
    EXPECT_EQ(SpellGender(*Def), Row.Gender);
    EXPECT_EQ(BySpellGender(*Def, "selhal", "selhala", "selhalo", "selhaly"), Row.Verb);
    EXPECT_EQ(SpellAccusative(*Def), Row.Accusative);
  }
}

// Furniture and traps give their gender as a text of their own; every value but the four is male.
TEST(DorvekGrammar, ANamesGenderChoosesItsWord) {
  struct TRow {
    const char* Gender;
    const char* Read;
    const char* Word;
  };
  const TRow Rows[] = {{"m", "m", "zničen"}, {"f", "f", "zničena"}, {"n", "n", "zničeno"}, {"pl", "pl", "zničeny"},
                       {"", "m", "zničen"},  {"F", "m", "zničen"},  {"x", "m", "zničen"}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Gender);
    EXPECT_EQ(NameGender(Row.Gender), Row.Read);
    EXPECT_EQ(ByNameGender(Row.Gender, "zničen", "zničena", "zničeno", "zničeny"), Row.Word);
  }
}

TEST(DorvekGrammar, AHitLocationTakesItsGenderFromTheRules) {
  FixtureDB();
  EXPECT_EQ(ByLocationGender("krk", "vyřazen", "vyřazena", "vyřazeno"), "vyřazen");
  EXPECT_EQ(ByLocationGender("bricho", "vyřazen", "vyřazena", "vyřazeno"), "vyřazeno");
  EXPECT_EQ(ByLocationGender("hlava", "vyřazen", "vyřazena", "vyřazeno"), "vyřazena");
  EXPECT_EQ(ByLocationGender("", "vyřazen", "vyřazena", "vyřazeno"), "vyřazena");
}

}  // namespace
}  // namespace quillan
