/*
 * Compares the Czech texts of items, potions, skills and spells, character by character, with
 * tables of expected strings. The fixture makes a small rules set the program's database for each
 * of its tests, and the helper Item hands out definitions from it. Further cases feed in unknown
 * ids, empty definitions and very long names. A last test leaves the fixture aside and runs the
 * same functions over the game's full rules, where it checks just that texts are whole and within
 * their limit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/TavrelUriUtils.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekTestUtils.h"
#include "game/views/GameInventory.h"

namespace quillan {
namespace {

// Whether S is well-formed UTF-8 (no cut or stray continuation bytes).
bool WholeUtf8(const std::string& S) {
  size_t I = 0;
  while (I < S.size()) {
    const auto B = static_cast<unsigned char>(S[I]);
    // The top bits of the first byte give the length: 110 means two bytes, 1110 three, 11110 four.
    // For "č", bytes C4 8D, C4 shifted right by 5 is 6, so two. A continuation byte in this place
    // matches nothing and gives 0.
    const size_t N = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
    // The second condition catches a text cut inside its last character, and it also keeps the
    // loop below from reading past the end.
    if (N == 0 || I + N > S.size()) return false;
    // Each following byte must begin with the bits 10.
    for (size_t K = 1; K < N; ++K)
      if ((static_cast<unsigned char>(S[I + K]) & 0xC0) != 0x80) return false;
    I += N;
  }
  return true;
}

// The small rules set of tests/data/views/rules/ is the program's database while a test runs;
// the database that was there before comes back afterwards.
class GameInventoryTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    DorvekDB();  // the program's own database exists before it is set aside
    // Raw is good until TearDown resets Rules, and so are the references that Item returns.
    Raw = Rules.emplace().Raw;
  }
  void TearDown() override { Rules.reset(); }

  // Throws on an unknown id, so a misspelt row of a table fails with that id instead of through a
  // null reference.
  const TItemDef& Item(const char* Id) const {
    const TItemDef* D = Raw->FindItem(Id);
    if (!D) throw std::runtime_error(std::string("fixture item missing: ") + Id);
    return *D;
  }

  // An optional, so that the swap of databases lasts from SetUp to TearDown and not for the whole
  // life of the test object.
  std::optional<test::TFixtureRules> Rules;
  TDorvekDB* Raw = nullptr;
};

// Details is the full card, with CR LF between its lines; Summary is the one-line form for lists.
struct TItemCase {
  const char* Id;
  const char* Details;
  const char* Summary;
};

TEST_F(GameInventoryTexts, ItemCardAndSummaryOfEveryKind) {
  // Whole strings are compared, so the tables also fix the spacing, the decimal places and which
  // lines are left out when a property is missing. The card spells out damage types, as in "4
  // sečné", where the summary has the code, "4 S". Attack and defence use the typographic minus,
  // but the armour's penalty to Obratnost a plain hyphen.
  const TItemCase Cases[] = {
      {"sekera",
       "Útok +2   Obrana −1   Zranění 4 sečné   Dosah 1 m   Útok za 3 ABP\r\n"
       "Minimální Síla 6   Dovednost: Sekery   Váha 2.5 kg\r\n"
       "Obouruční zbraň.\r\nIgnoruje 1 bod ochrany zbroje.\r\nObchází štít.\r\nÚtočí z druhé řady.\r\n"
       "Proti jezdci +2.\r\nZachycuje zbraň soupeře.\r\nObouruč: útok 3 / obrana 0 / zranění 6.",
       "útok +2 · obrana −1 · zranění 4 S · 3 ABP"},
      // The skill category is not in the database: the card names the category id.
      {"obusek",
       "Útok +0   Obrana +0   Zranění 2 drtivé   Dosah 1 m   Útok za 2 ABP\r\n"
       "Minimální Síla 0   Dovednost: nezname_zbrane   Váha 0.0 kg",
       "útok +0 · obrana +0 · zranění 2 D · 2 ABP"},
      {"luk",
       "Útok +1   Optimální dostřel 30 m (−4 do 2×, −8 do 3×)   Výstřel za 2 ABP\r\n"
       "Minimální Síla 5   Dovednost: Luky   Střelivo: Šípy   Váha 1.0 kg\r\n"
       "Zranění dává projektil; dostřel upravuje Síla (±1 m za bod nad/pod 7).",
       "útok +1 · dostřel 30 m · 2 ABP"},
      {"granat",
       "Útok +0   Zranění 2 drtivé   Dostřel 15 m   Hod za 2 ABP\r\n"
       "Minimální Síla 0   Dovednost: Vrhací zbraně   Váha 0.5 kg\r\n"
       "Výbuch: 3k6 Eo v okruhu 3 m, ležící polovinu.",
       "útok +0 · zranění 2 D · dostřel 15 m · 2 ABP"},
      // An empty list of magazines shows a magazine of 1.
      {"pistole",
       "Útok +1   Zranění střeliva −1   Dostřel 25 m   Výstřel 1 ABP, nabití 2 ABP\r\n"
       "Minimální Síla 0   Dovednost: Palné zbraně   Zásobník 1   Váha 0.9 kg\r\n"
       "Dávka 3, rozptyl 2 (zásahy = přesnost / rozptyl, nejvýš třetina dávky a 5).\r\n"
       "Nikdy se nezasekne.\r\nIgnoruje 2 body ochrany zbroje.\r\nZ podstavce / opřená útok +1.",
       "útok +1 · zranění −1 · dostřel 25 m · 1/2 ABP"},
      {"puska",
       "Útok +0   Zranění střeliva +0   Dostřel 0 m   Výstřel 2 ABP, nabití 1 ABP\r\n"
       "Minimální Síla 0   Dovednost: Palné zbraně   Zásobník 8   Váha 4.0 kg",
       "útok +0 · zranění +0 · dostřel 0 m · 2/1 ABP"},
      {"naboje",
       "Zranění 5 bodné   Váha 1.5 kg / 100 ks   (bere se po 20 kusech)\r\n"
       "Ignoruje 1 bod ochrany zbroje.\r\nProti zbroji se ochrana počítá dvojnásobně.",
       "zranění 5 B"},
      {"kyrys",
       "Ochrana bodné 3 / sečné 4 / drtivé 2   Postih k Obratnosti -1\r\n"
       "Kryje hody 2k6 3–10 (krk … záda)   Minimální Síla 4   Dovednost: Těžké zbroje   Váha 12.0 kg",
       "B 3 / S 4 / D 2 · Obr -1 · kryje 3–10"},
      {"helma", "Doplněk zbroje s vlastní ochranou: bodné 2 / sečné 2 / drtivé 1.   Váha 1.5 kg", "B 2 / S 2 / D 1"},
      {"rukavice", "Doplněk zbroje: na dané části těla stejná ochrana jako nošená zbroj.   Váha 0.5 kg",
       "ochrana jako zbroj"},
      {"paveza",
       "Obrana +2   Obrana stojí 1 + 1 ABP   Minimální Síla 3   Váha 4.0 kg\r\n"
       "Proti střelbě se počítá štít nebo kryt, vyšší z obou.",
       "obrana +2 · 1+1 ABP"},
      {"lektvar_sily",
       "Lektvar, vypití 1 ABP (z batohu +2).   Váha 0.2 kg\r\n"
       "Účinek: Síla +1 na 10 kol (útok, zranění, únava podle vlastnosti).",
       "lektvar · 1 ABP"},
      {"pakle", "Pomůcka na pasti: +2 k zneškodnění (Páčení zámků), stačí ji mít u sebe.   Váha 0.3 kg", "pasti +2"},
      {"obvazy",
       "Pomůcka, použití 2 ABP, 3 použití.   Váha 0.2 kg\r\n"
       "Léčení: vyléčí úroveň dovednosti Léčení + bonus pomůcky, jen jako první pomoc (o jeden stupeň závažnosti).",
       "2 ABP · 3 použití"},
  };
  // The id goes into the message, since otherwise a failure in the shared loop would not tell
  // which item it was about.
  for (const TItemCase& C : Cases) {
    EXPECT_EQ(ItemDetailsText(Item(C.Id)), C.Details) << C.Id;
    EXPECT_EQ(ItemSummaryText(Item(C.Id)), C.Summary) << C.Id;
  }
}

TEST_F(GameInventoryTexts, PotionEffectsWithTheirDefaults) {
  // These are the effect texts alone; the item card puts "Účinek: " in front. The attribute in the
  // kouzla row has no Czech name to show, so its id "charisma" is printed as it is.
  const std::pair<const char*, const char*> Cases[] = {
      {"lektvar_hojivy", "Vyléčí až 10 životů (první pomoc: zranění ulehčí o jeden stupeň závažnosti)."},
      {"lektvar_abp", "+2 ABP hned a na 5 kol."},
      {"lektvar_vseho", "+1 ke všem hodům na 3 kola (útok, obrana, dovednosti)."},
      {"lektvar_fbu", "Vrátí až 5 bodů fyzické únavy (FBU)."},
      {"lektvar_pbu", "Vrátí až 7 bodů psychické únavy (PBU) – na kouzlení."},
      {"lektvar_sily", "Síla +1 na 10 kol (útok, zranění, únava podle vlastnosti)."},
      {"lektvar_obratnosti", "Obratnost +2 na 10 kol (útok, zranění, únava podle vlastnosti)."},
      {"lektvar_kouzla", "charisma +2 na 10 kol (útok, zranění, únava podle vlastnosti)."},
      {"lektvar_divny", ""},  // an effect kind not known
      {"voda", ""},           // "effect" that is not an object
      {"sekera", ""},         // no effect at all
  };
  for (const auto& [Id, Text] : Cases) EXPECT_EQ(PotionEffectText(Item(Id)), Text) << Id;
  // A definition built with no data at all must give an empty text as well.
  EXPECT_EQ(PotionEffectText(TItemDef()), "");
}

TEST_F(GameInventoryTexts, DamageTypeNames) {
  // Codes are matched with their case: "Ev" has a name, while "ev" comes back unchanged, as does
  // any other unknown code in the table.
  const std::pair<const char*, const char*> Cases[] = {
      {"B", "bodné"},      {"S", "sečné"},   {"D", "drtivé"},          {"E", "elementární"},
      {"Eo", "oheň"},      {"Ev", "voda a led"}, {"Ee", "elektřina"},  {"Ez", "země"},
      {"Ed", "mentální"},  {"Mm", "materiální magie"}, {"Mz", "zaklínání"}, {"X", "X"},
      {"", ""},            {"ev", "ev"},
  };
  for (const auto& [Code, Name] : Cases) EXPECT_EQ(DamageTypeName(Code), Name) << Code;
}

TEST_F(GameInventoryTexts, SkillGameNoteTakesTheFirstMatchingRule) {
  // Notes shared by several ids are named once here, so the table shows which ids fall under the
  // same rule.
  const std::string Weapons =
      "Přičítá se k útoku (u zbraní nablízko i k obraně) se zbraní této kategorie; v boji dává zářezy.";
  const std::string Spells = "Přičítá se k hodu na vyvolání kouzla (Seslat kouzlo [6]), znalost školy k účinku.";
  const std::string Unused = "Ve hře zatím nevyužito (mimo boj).";
  const std::string Contact =
      "Bojový styl kontaktního boje: hra ho vybere sama podle počtu bojujících a přičte k útoku i obraně.";
  // The order of the rules shows where an id fits more than one. The ids "magie_ohne" and "magie"
  // mark the edge of another rule: the first gets the spell note, the bare word the fallback. An
  // unknown or empty id gets the fallback too.
  const std::pair<const char*, std::string> Cases[] = {
      {"tupe_zbrane", "Přičítá se k útoku i obraně. Finta Vyražení zbraně od 5. úrovně (panel Finty [Y])."},
      {"boj_dvema", "Půlka úrovně maže postih −6 za dvě zbraně. Finta Útok na dva od 6. úrovně (panel Finty [Y])."},
      {"stit", "Hra ji počítá automaticky (viz popis)."},
      {"mireni_strelba", "Při mířeném zásahu (M) snižuje postih o polovinu úrovně."},
      {"styl_kx", Contact},
      {"styl_k_dvojice", Contact},  // a weapon skill of the database: the style rule comes first
      {"styl_s", "Bojový styl střelby: hra ho vybere sama podle počtu bojujících a přičte k útoku i obraně."},
      {"skryti_ve_stinu",
       "V šeru a ve tmě: postavu nepřítel zahlédne až z menší vzdálenosti (½ součtu Tichého pohybu a Skrytí ve "
       "stínu, klek +1, leh +2)."},
      {"elektrotechnika", "Zneškodnění pasti (Interakce na známou past); paklíče / sada dávají bonus."},
      {"kouzleni", Spells},
      {"magicke_runy", Spells},
      {"magie_ohne", Spells},
      {"magie", Unused},
      {"uprk", "Ve hře zatím jen u zvířat (útěk)."},
      {"sekery", Weapons},
      {"zpev", Unused},
      {"nezname", Unused},
      {"", Unused},
  };
  for (const auto& [Id, Note] : Cases) EXPECT_EQ(SkillGameNote(Id), Note) << Id;
}

TEST_F(GameInventoryTexts, SkillDescriptions) {
  // The parts are the name, the description, an empty line and the note from SkillGameNote.
  EXPECT_EQ(SkillDescription("sekery"),
            "Sekery\r\nBoj se sekerou. Sekera je těžká.\r\n\r\nVe hře: Přičítá se k útoku (u zbraní nablízko i k "
            "obraně) se zbraní této kategorie; v boji dává zářezy.");
  // An unknown skill is described by its own id, so the reader still sees something; the short
  // form below gives an empty text for the same id.
  EXPECT_EQ(SkillDescription("nic_takoveho"), "nic_takoveho");

  // The short form is the first sentence, the whole text if that sentence would be too short, or a
  // cut with an ellipsis. The ellipsis takes 3 bytes, so a cut at 167 fills the limit of 170, and
  // the one stepped back to 166 gives 169.
  const std::pair<const char*, std::string> Short[] = {
      {"prvni_veta", "Krátká první věta o dovednosti."},
      {"sekery", "Boj se sekerou. Sekera je těžká."},  // the first ". " is too early to cut there
      {"kouzleni", "Ano. Tohle je celý popis."},
      // 178 bytes: cut at 167 would split the "č" at bytes 166..167, so the cut steps back.
      {"dlouha", std::string(166, 'x') + "…"},
      {"zpev", ""},
      {"nic_takoveho", ""},
  };
  for (const auto& [Id, Text] : Short) EXPECT_EQ(SkillShortDescription(Id), Text) << Id;
}

TEST_F(GameInventoryTexts, SpellDescriptions) {
  // The rows differ in which parts they have. The damage, improvement and description parts vanish
  // when there is nothing to say, but duration, reach and area keep their labels even when empty,
  // as the last row shows. That row also has an effect kind without a Czech text, printed as
  // "shield".
  const std::pair<const char*, const char*> Cases[] = {
      {"ohnivy_sip",
       "Ohnivý šíp (síla 2, náročnost 5)\r\nŠíp z ohně.\r\n"
       "Vyvolání 3 ABP · trvání okamžitá · dosah 20 m · oblast jeden cíl · zranění 2k6 oheň\r\n"
       "Zlepšování: +1k6 za stupeň\r\nV bitvě: útočné kouzlo – sesláním na nepřítele začne boj."},
      {"ritual",
       "Rituál (síla 1, náročnost 9)\r\nVyvolání jedna hodina · trvání den · dosah dotyk · oblast kruh\r\n"
       "V bitvě: bez účinku (kouzlo mimo boj)."},
      {"vyleceni",
       "Vyléčení (síla 3, náročnost 4)\r\nVyvolání 2 kola · trvání trvalé · dosah dotyk · oblast jeden cíl\r\n"
       "V bitvě: léčí cíl."},
      {"pancir", "Pancíř (síla 1, náročnost 0)\r\nVyvolání 2 ABP · trvání  · dosah  · oblast \r\nV bitvě: shield."},
  };
  for (const auto& [Id, Text] : Cases) EXPECT_EQ(SpellDescription(Raw->FindSpell(Id)), Text) << Id;
  // A null spell is allowed and gives an empty text.
  EXPECT_EQ(SpellDescription(nullptr), "");
}

TEST_F(GameInventoryTexts, UpperCaseCzech) {
  // Plain Latin letters and the accented Czech ones are raised. Letters of other alphabets such as
  // "ä" and "ß" pass through untouched, as do digits and punctuation.
  const std::pair<const char*, const char*> Cases[] = {
      {"áčďéěíňóřšťúůýž", "ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ"},
      {"Žluťoučký kůň, 12 x!", "ŽLUŤOUČKÝ KŮŇ, 12 X!"},
      {"ä ö ß Ä", "ä ö ß Ä"},
      {"", ""},
  };
  for (const auto& [Text, Upper] : Cases) EXPECT_EQ(UpperCaseCzech(Text), Upper) << Text;
}

TEST_F(GameInventoryTexts, BadInputGivesTextsWithoutACrash) {
  const std::string Long(300, 'q');
  TItemDef Odd;
  // A kind outside the known ones must fall through to an empty text in both functions.
  Odd.Kind = static_cast<TItemKind>(42);
  EXPECT_EQ(ItemDetailsText(Odd), "");
  EXPECT_EQ(ItemSummaryText(Odd), "");
  TItemDef Unknown;
  Unknown.Name = Long;
  Unknown.Category = Long;
  // A category missing from the database is printed by its id, here all 300 letters of it,
  // followed by the usual three spaces.
  EXPECT_NE(ItemDetailsText(Unknown).find("Dovednost: " + Long + "   "), std::string::npos);
  // The same definition is now read as a potion. Having no effect data, it shows the default cost
  // of 2 ABP and leaves the effect empty after its label.
  Unknown.Kind = ikPotion;
  EXPECT_EQ(ItemDetailsText(Unknown), "Lektvar, vypití 2 ABP (z batohu +2).   Váha 0.0 kg\r\nÚčinek: ");
  TSpellDef Spell;
  Spell.Name = Long;
  // The 300 letters of the name plus a space and a bracket make the 302 characters compared.
  EXPECT_EQ(SpellDescription(&Spell).substr(0, 302), Long + " (");
  EXPECT_EQ(SkillDescription(Long), Long);
  EXPECT_EQ(SkillShortDescription(Long), "");
  EXPECT_EQ(SkillGameNote(Long), "Ve hře zatím nevyužito (mimo boj).");

  // The override is global, so it is saved here and put back below for the tests that follow. The
  // checks in between are EXPECT and not ASSERT, which would leave the test before the old value
  // is restored.
  const std::string OldData = tavrel::ApplicationDataOverride;
  tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/views/");
  // The long text is tried once in each argument, and neither may lead to a picture.
  EXPECT_TRUE(FindPortraitUrl(Long, "m").empty());
  EXPECT_TRUE(FindPortraitUrl("elf", Long).empty());
  tavrel::ApplicationDataOverride = OldData;
  // An empty portrait id gives no URL at all, rather than one of a folder.
  EXPECT_EQ(PortraitUrl(""), "");
}

// Every definition of the game's own rules gives whole texts: a card for every item, and short
// skill descriptions within their limit that never end inside a character.
TEST(GameInventoryTextsOfTheGame, EveryDefinitionGivesWholeTexts) {
  const TDorvekDB& Db = test::GameDB();
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(Db.Items.empty());
  for (const auto& I : Db.Items) {
    const std::string Card = ItemDetailsText(*I);
    EXPECT_FALSE(Card.empty()) << I->Id;
    // A cut in the middle of a Czech letter leaves half of a two-byte character, which is what
    // WholeUtf8 reports.
    EXPECT_TRUE(WholeUtf8(Card) && WholeUtf8(ItemSummaryText(*I))) << I->Id;
  }
  for (const auto& S : Db.Skills) {
    const std::string Short = SkillShortDescription(S->Id);
    // The limit is in bytes, not letters, and includes the ellipsis.
    EXPECT_LE(Short.size(), 170u) << S->Id;
    EXPECT_TRUE(WholeUtf8(Short) && WholeUtf8(SkillDescription(S->Id))) << S->Id;
  }
  for (const auto& S : Db.Spells) EXPECT_TRUE(WholeUtf8(SpellDescription(S.get()))) << S->Id;
}

}  // namespace
}  // namespace quillan
