// Spell casting with every effect kind of the game's spells, and item use with every potion kind.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "game/rules/DorvekCharacterJson.h"
#include "game/rules/DorvekCombatTestUtils.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {
namespace {

using namespace test;

// Casting value 15 (Inteligence 10, casting 5), every school at level 2, every game spell known.
TCharacter Mage() {
  // Starts from the shared fighter, whose Inteligence is 10. The tests that follow rely on its 30
  // Hp, 20 PBU, 20 FBU and pool of 10 ABP, so changing those defaults in the helper shifts many of
  // the expected numbers below.
  TCharacter C = MakeFighter("Mág");
  // Level 5 here is the "Kouzlení 5" in the casting line of the log. Together with Inteligence 10
  // it gives 15, to which the 2k6 casting roll is added.
  C.SetSkillLevel("kouzleni", 5);
  // The school level enters two kinds of expected numbers: the "znalost školy 2" part of an effect
  // roll, and whatever grows per level, such as a range of 20 + 2 × 2 = 24.
  for (const char* School : {"magizmus", "psychotronika", "heretismus", "druidismus", "knezska"})
    C.SetSkillLevel(std::string("magie_") + School, 2);
  // Casting is refused for a spell whose id is missing from this list. A spell made inside a test
  // is not in the game's data, so the test has to add its id by hand.
  for (const auto& S : GameDB().Spells) C.KnownSpells.push_back(S->Id);
  return C;
}

// A spell of the test's own, with its combat object.
struct TOwnSpell {
  TDorvekJson Combat;
  TSpellDef Def;
  // Def.Combat points at the Combat member of this same object, so an instance has to stay where
  // it was built and outlive each cast that uses Def. A copy's Def would still point into the
  // object it was copied from.
  TOwnSpell(const char* Id, const char* Name, TDorvekJson C, int32_t Difficulty = 2) : Combat(std::move(C)) {
    Def.Id = Id;
    Def.Name = Name;
    Def.School = "magizmus";
    Def.Difficulty = Difficulty;
    Def.Combat = &Combat;
  }
};

// Each row casts one spell with fresh characters and a seed searched out to give exactly the
// scripted dice. The common checks cover the result, the log and the summary, and the row's own
// Check looks at what was left on the characters.
TEST(DorvekSpells, EveryEffectKind) {
  GameDB();
  // The kind "svetlo" has no handler of its own, so this spell reaches the fallback, which reports
  // the spell's name with "bez účinku v PC verzi" and still counts the cast as a success.
  TOwnSpell Light("svetlo", "Světlo", {{"kind", "svetlo"}, {"range", 5}});
  struct TRow {
    const char* Kind;
    const char* Spell;  // game spell id; nullptr for the test's own
    // True makes the caster the target as well, which also drops the effect and reaction rolls
    // from the script.
    bool Self;
    // Runs on the fresh caster and target before the cast, for effects that need a wound, an
    // undead, an animal or an existing status to show anything.
    std::function<void(TCharacter&, TCharacter&)> Setup;
    std::vector<TDraw> Draws;  // after the casting roll and, for hostile spells, the effect and reaction rolls
    const char* Text;
    // Expected TotalDamage over the targets. Healing, drained FBU and statuses leave it at 0.
    int32_t Damage;
    std::function<void(TCharacter&, TCharacter&)> Check;
  };
  const auto None = [](TCharacter&, TCharacter&) {};
  // Compares the whole status, so a row that leaves out Text or Extra still demands an empty text
  // and a zero. Effects without a time limit are expected with Rounds at -1.
  const auto Status = [](TCharacter& C, const char* Kind, int32_t Rounds, int32_t Amount, const char* Text = "",
                         int32_t Extra = 0) {
    const TStatusEffect* S = C.FindStatus(Kind);
    // A fatal assertion returns from this lambda alone: it keeps the null pointer from being read
    // below, while the rest of the row still runs.
    ASSERT_NE(S, nullptr) << Kind;
    EXPECT_EQ(S->Rounds, Rounds) << Kind;
    EXPECT_EQ(S->Amount, Amount) << Kind;
    EXPECT_EQ(S->Text, Text) << Kind;
    EXPECT_EQ(S->Extra, Extra) << Kind;
  };
  // Dice(n) is a 2k6 total and Die(n) a single die. A damage spell draws the place hit first, then
  // the damage: Dice(7) is the belly and Dice(6) six points, so 30 Hp drop to 24. The cone adds
  // Dice(4) and Die(2) to the same 6. Swapping the order inside a script describes a different
  // hit.
  const TRow Rows[] = {
      {"damage_single", "ohniva_strela", false, None, {Dice(7), Dice(6)}, "Cíl: břicho 6 (lehké)", 6,
       [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.Hp, 24); }},
      {"damage_area", "ohniva_koule", false, None, {Dice(7), Dice(5), Dice(5)},
       "Cíl: břicho 10 (střední), −2 ke všem hodům", 10, None},
      {"damage_cone", "kuzel_mrazu", false, None, {Dice(7), Dice(4), Die(2)}, "Cíl: břicho 6 (lehké)", 6, None},
      {"damage_dot", "kysely_dest", false, None, {Dice(7), Die(4)}, "Cíl: břicho 4 (lehké), hoří dál", 4,
       [&](TCharacter&, TCharacter& T) {
         // A lasting damage effect keeps its dice and its damage type in the status text, split by
         // a bar. Amount therefore stays 0, and the spell's name goes to Source.
         Status(T, "dot", 3, 0, "1k6|E");
         EXPECT_EQ(T.FindStatus("dot")->Source, "Kyselý déšť");
       }},
      {"heal", "leciva_dlan", false, [](TCharacter&, TCharacter& T) { T.Hp = 10; }, {Dice(5)}, "Cíl: vyléčeno 5", 0,
       [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.Hp, 15); }},
      {"abp", "zrychleni", false, None, {}, "Cíl: ABP +1", 0, [&](TCharacter&, TCharacter& T) { Status(T, "abp", 3, 1); }},
      {"all_rolls", "soustredeni", true, None, {}, "Mág: +1 ke všem hodům", 0,
       [&](TCharacter& C, TCharacter&) { Status(C, "all_rolls", 3, 1); }},
      {"all_rolls (hostile)", "kletba", false, None, {}, "Cíl: −2 ke všem hodům", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "all_rolls", 5, -2); }},
      {"attr", "sila_vule", false, None, {}, "Cíl: sila +2", 0,
       [&](TCharacter&, TCharacter& T) {
         // An attribute bonus names its attribute in Text. The stored attribute remains 10 and
         // EffectiveAttribute adds the status, giving 12.
         Status(T, "attr", 5, 2, "sila");
         EXPECT_EQ(T.EffectiveAttribute(AttrSila), 12);
       }},
      {"resist", "ochrana_pred_ohnem", false, None, {}, "Cíl: odolnost E 50 %", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "resist", 10, 50, "E"); }},
      {"resist_all", "vira_silnejsi_nez_kouzla", false, None, {}, "Cíl: ochrana před kouzly 2", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "resist_all", 10, 2); }},
      {"armor_all", "kamenna_kuze", false, None, {}, "Cíl: kamenná kůže +2", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "armor_all", 7, 2, "", -1); }},  // 5 + 1 per level
      {"spell_shield", "protikouzlo", false, None, {}, "Cíl: +3 proti kouzlům", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "spell_shield", 5, 3); }},
      {"mind_shield", "stit_mysli", false, None, {}, "Cíl: štít mysli +4", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "mind_shield", 10, 4); }},
      {"magic_barrier", "magicka_bariera", true, None, {}, "Mág: magická bariéra", 0,
       [&](TCharacter& C, TCharacter&) { Status(C, "magic_barrier", 3, 0); }},
      {"absorb", "magicky_plast", true, None, {}, "Mág: magický plášť", 0,
       [&](TCharacter& C, TCharacter&) { Status(C, "absorb", -1, 6); }},  // 3 per level, lasting
      {"holy_shield", "svaty_stit", false, None, {}, "Cíl: svatý štít +2 k obraně", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "holy_shield", 5, 2); }},
      {"holy_weapon", "svaty_mec", false, None, {}, "Cíl: svatý meč +2 k útoku", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "holy_weapon", 5, 2); }},
      {"holy_armor", "svata_zbroj", false, None, {}, "Cíl: svatá zbroj pohltí 10", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "holy_armor", -1, 10); }},
      {"root", "koreny", false, None, {}, "Cíl: zapleten, nemůže se hýbat", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "root", 3, 0, "", -3); }},
      {"sleep", "uspani", false, None, {Die(4)}, "Cíl: Uspání na 4 kola", 0,
       [&](TCharacter&, TCharacter& T) {
         // The single scripted die becomes the number of rounds, so Die(4) means four rounds, and
         // the target cannot act while the status is there.
         Status(T, "sleep", 4, 0);
         EXPECT_FALSE(T.CanAct());
       }},
      {"petrify", "zkameneni", false, None, {Die(2)}, "Cíl: Zkamenění na 2 kola", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "petrify", 2, 0); }},
      {"confusion", "zmateni", false, None, {}, "Cíl: Zmatení na 2 kola", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "confusion", 2, 0); }},
      {"charm_animal", "pritel_zvirat", false, [](TCharacter&, TCharacter& T) { T.IsAnimal = true; }, {},
       "Cíl: Přítel zvířat na 10 kol", 0, [&](TCharacter&, TCharacter& T) { Status(T, "sleep", 10, 0); }},
      {"charm_animal (no animal)", "pritel_zvirat", false, None, {}, "Cíl: není zvíře, bez účinku", 0,
       [](TCharacter&, TCharacter& T) { EXPECT_TRUE(T.Statuses.empty()); }},
      {"berserk", "zurivost", false, None, {}, "Cíl: šílenství", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "berserk", 4, 2, "", 2); }},
      {"blind", "oslepeni", false, None, {}, "Cíl: oslepen", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "blind", 3, -6); }},
      {"blind_area", "oslnivy_zablesk", false, None, {}, "Cíl: oslepen", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "blind", 2, -4); }},
      {"blind_area (the caster)", "oslnivy_zablesk", true, None, {}, "", 0,
       [](TCharacter& C, TCharacter&) { EXPECT_FALSE(C.HasStatus("blind")); }},
      {"invisible", "neviditelnost", false, None, {}, "Cíl: neviditelný", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "invisible", 5, 0); }},
      {"aura_damage", "temna_aura", true, None, {}, "Mág: elektrické pole", 0,
       [&](TCharacter& C, TCharacter&) { Status(C, "aura_damage", 4, 1, "1k6|E"); }},
      {"wind", "vichr", true, None, {}, "Mág: vítr ruší střelbu", 0,
       [&](TCharacter& C, TCharacter&) { Status(C, "wind", 3, -5); }},
      {"ice_area", "naledi", false, None, {}, "Cíl: náledí, pohyb 2× dražší", 0,
       [&](TCharacter&, TCharacter& T) { Status(T, "ice", 4, 0); }},
      {"reroll_token", "bozi_prizen", false, None, {}, "Cíl: +1 bod štěstí", 0,
       [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.Luck, 1); }},
      {"dispel", "rozptyleni_kouzel", false,
       [](TCharacter&, TCharacter& T) {
         // Three statuses go in and the text must report two removed: the luck marker is neither
         // lifted nor counted.
         T.AddStatus("attr", 3, 2, "sila", "Síla vůle");
         T.AddStatus("luck_survived", -1, 1, "", "štěstí");
         T.AddStatus("blind", 2, -6, "", "Oslepení");
       },
       {}, "Cíl: odstraněna 2 kouzla", 0,
       [](TCharacter&, TCharacter& T) {
         // Fatal, because the next line indexes the first status.
         ASSERT_EQ(T.Statuses.size(), 1u);
         EXPECT_EQ(T.Statuses[0]->Kind, "luck_survived");
       }},
      {"drain_fbu", "vysati_sil", false, None, {Dice(5)}, "Cíl: −5 FBU", 0,
       [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.Fbu, 15); }},
      {"drain_life", "vysati_zivota", false, [](TCharacter& C, TCharacter&) { C.Hp = 20; }, {Dice(7), Dice(6)},
       "Cíl: břicho 6 (lehké), sesilatel získal 6", 6, [](TCharacter& C, TCharacter&) { EXPECT_EQ(C.Hp, 26); }},
      {"drain_life_pbu", "vysati_mysli", false, [](TCharacter& C, TCharacter&) { C.MaxPbu = 40, C.Pbu = 30; },
       {Dice(7), Dice(6)}, "Cíl: břicho 6 (lehké), sesilatel získal 6", 6,
       [](TCharacter& C, TCharacter&) { EXPECT_EQ(C.Pbu, 31); }},  // 30 - 5 + 6
      {"sacrifice", "obet", false, [](TCharacter&, TCharacter& T) { T.Hp = 10; }, {Dice(8)},
       "Cíl: oběť přenesla 7 životů", 0,
       [](TCharacter& C, TCharacter& T) {
         // The caster pays the full roll of 8, from 30 down to 22, although the target receives
         // just 7. The limit cuts the healing, not the price.
         EXPECT_EQ(C.Hp, 22);
         EXPECT_EQ(T.Hp, 17);  // a quarter of 30
       }},
      {"turn_undead", "odvraceni_nemrtvych", false, [](TCharacter&, TCharacter& T) { T.IsUndead = true; }, {},
       "Cíl: nemrtvý odvrácen", 0, [&](TCharacter&, TCharacter& T) { Status(T, "sleep", 3, 0); }},
      {"turn_undead (the living)", "odvraceni_nemrtvych", false, None, {}, "Cíl: není nemrtvý, bez účinku", 0,
       [](TCharacter&, TCharacter& T) { EXPECT_TRUE(T.Statuses.empty()); }},
      {"any other kind", nullptr, false, None, {}, "Cíl: Světlo (bez účinku v PC verzi)", 0, None},
  };

  // Collects the kinds as the spells themselves report them, not the row labels, since labels such
  // as "blind_area (the caster)" carry extra words.
  std::set<std::string> Covered;
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Kind);
    // A null spell id selects the test's own light spell, which GameSpell could not look up in the
    // game's data.
    const TSpellDef& Spell = Row.Spell ? GameSpell(Row.Spell) : Light.Def;
    TCharacter C = Mage(), T = MakeFighter("Cíl");
    // Mage knows the game's spells only, so without this the row with the light spell would be
    // refused as unknown.
    C.KnownSpells.push_back("svetlo");
    Row.Setup(C, T);
    TCharacter& Target = Row.Self ? C : T;
    // Must agree with when ResolveSpell rolls effect against reaction: a hostile spell on somebody
    // else. The value shapes the script here and is checked against the log below.
    const bool Rolls = Spell.IsHostile() && !Row.Self;
    // A casting roll of 7 gives 15 + 7 = 22, enough for each spell in the table, and is neither
    // the 2 nor the 12 that have special results.
    std::vector<TDraw> Script = {Dice(7)};
    // The effect roll of 12 against a reaction of 2 lets the hostile spell through, so that the
    // row can look at its effect.
    if (Rolls) Script.insert(Script.end(), {Dice(12), Dice(2)});
    // The row's own draws come last, because the random numbers are used up in this order:
    // casting, effect, reaction, then the effect's details.
    Script.insert(Script.end(), Row.Draws.begin(), Row.Draws.end());
    // FindSeed supplies a seed whose first draws match the script, so the real generator runs and
    // no stub is needed.
    TDorvekRandom Rng(FindSeed(Script));
    TSpellResult R;
    ResolveSpell(R, C, &Spell, {&Target}, Rng);
    // The number of draws has to match too. A rule that rolls one die more or less fails here,
    // even when the resulting text happens to look right.
    EXPECT_EQ(Rng.Calls, Draws(Script));
    // Fatal, with the refusal reason printed, because a refused cast would make the checks below
    // meaningless.
    ASSERT_TRUE(R.Done) << R.Error;
    EXPECT_TRUE(R.Success);
    EXPECT_FALSE(R.Critical);
    ASSERT_EQ(R.Targets.size(), 1u);
    EXPECT_EQ(R.Targets[0].Target, &Target);
    EXPECT_FALSE(R.Targets[0].Resisted);
    EXPECT_EQ(R.Targets[0].Text, Row.Text);
    EXPECT_EQ(R.TotalDamage, Row.Damage);
    // The total 22 is 10 + 5 + 7. The PBU cost is taken from the result, so this line checks how
    // the cost is printed, not how it is computed.
    const std::string Cast = tavrel::Format("Mág sesílá %s: seslání %d = Inteligence 10 + Kouzlení 5 + 2k6 7 proti %d, PBU −%d\n",
                                            SpellAccusative(Spell), 22, Spell.Difficulty, R.PbuCost);
    // rfind with position 0 can match at the very start only, so this is a prefix test that does
    // not search the whole log.
    EXPECT_EQ(R.Log.rfind(Cast, 0), 0u) << R.Log;
    // The words "proti reakci" belong to the effect roll. The casting line also contains "proti",
    // followed by a number, so the shorter word would not tell the two apart.
    EXPECT_EQ(R.Log.find(" proti reakci ") != std::string::npos, Rolls);
    // A row with an empty text has no line to find in the log, while the comparison above has
    // already made sure that the target's text is empty.
    if (*Row.Text) {
      EXPECT_NE(R.Log.find(std::string("\n") + Row.Text + "\n"), std::string::npos) << R.Log;
    }
    // The hit count is 1/1 even for rows reported as "bez účinku": a target counts as hit unless
    // it resisted. The damage part is added only when it is above zero.
    std::string Summary = tavrel::Format("Mág: %s, zasaženo 1/1", Spell.Name);
    if (Row.Damage > 0) Summary += tavrel::Format(", zranění %d", Row.Damage);
    EXPECT_EQ(R.Summary, Summary);
    Row.Check(C, T);
    Covered.insert(Spell.CombatKind());
  }
  // Every kind the game's spells use has a row.
  for (const auto& S : GameDB().Spells)
    if (S->HasCombatEffect()) { EXPECT_EQ(Covered.count(S->CombatKind()), 1u) << S->CombatKind(); }
  // The 42 rows repeat all_rolls, charm_animal, blind_area and turn_undead, which leaves 38
  // different kinds, the light spell's included. A new kind in the game data needs a row above and
  // a higher number here.
  EXPECT_EQ(Covered.size(), 38u);
}

TEST(DorvekSpells, CostsRangesAndRefusals) {
  GameDB();
  TCharacter C = Mage();
  // Without CastRounds and CastAbp the spell costs 2 ABP, and its PBU cost is its Power until the
  // skill below lowers it.
  TSpellDef Big;
  Big.Power = 7;
  EXPECT_EQ(SpellPbuCost(C, Big), 7);
  C.SetSkillLevel("magicka_vydrz", 10);
  EXPECT_EQ(SpellPbuCost(C, Big), 3);  // max(3, 2)
  EXPECT_EQ(SpellAbpCost(C, Big), 2);
  // Casting over whole rounds costs the caster's own ABP per round for each of them: 2 × 4 = 8.
  Big.CastRounds = 2;
  TCharacter Slow = Mage();
  Slow.Attributes[AttrObratnost] = 7;  // 4 ABP a round
  EXPECT_EQ(SpellAbpCost(Slow, Big), 8);
  // An explicit ABP cost wins over the rounds, although CastRounds is still 2.
  Big.CastAbp = 3;
  EXPECT_EQ(SpellAbpCost(Slow, Big), 3);

  EXPECT_FLOAT_EQ(SpellRange(C, GameSpell("ohniva_strela")), 24.0f);  // 20 + 2 per level
  EXPECT_FLOAT_EQ(SpellRange(C, GameSpell("koreny")), 20.0f);
  EXPECT_FLOAT_EQ(SpellRange(C, GameSpell("vichr")), 0.0f);  // self
  EXPECT_FLOAT_EQ(SpellRange(C, GameSpell("zarici_koule")), 0.0f);
  EXPECT_FLOAT_EQ(SpellRange(C, GameSpell("odvraceni_nemrtvych")), 15.0f);
  // With no range in its combat object a spell reaches 1, unlike the game's spells on oneself,
  // which have range 0.
  TOwnSpell Touch("dotek", "Dotek", {{"kind", "heal"}});
  EXPECT_FLOAT_EQ(SpellRange(C, Touch.Def), 1.0f);
  EXPECT_FLOAT_EQ(SpellRadius(GameSpell("ohniva_koule")), 3.0f);
  EXPECT_FLOAT_EQ(SpellRadius(GameSpell("ohniva_strela")), 0.0f);

  struct TRow {
    const char* Spell;
    std::function<void(TCharacter&)> Setup;
    // The expected refusal, or an empty string when the cast has to be allowed.
    const char* Reason;
  };
  // With a pool of 1 the two spells fall on either side of the limit: ohniva_strela for 2 ABP goes
  // through and blesk for 3 is refused.
  const TRow Rows[] = {
      {"ohniva_strela", [](TCharacter&) {}, ""},
      {"zarici_koule", [](TCharacter&) {}, "kouzlo nemá v boji účinek"},
      {"ohniva_strela", [](TCharacter& M) { M.KnownSpells.clear(); }, "postava kouzlo nezná"},
      {"zkameneni", [](TCharacter& M) { M.Pbu = 2; }, "málo PBU (2, třeba 8)"},
      {"blesk", [](TCharacter& M) { M.AbpPool = 1; }, "seslání stojí 3 ABP"},
      {"ohniva_strela", [](TCharacter& M) { M.AbpPool = 1; }, ""},  // twice the pool covers 2
      {"ohniva_strela", [](TCharacter& M) { M.AddStatus("petrify", 2, 0, "", "Zkamenění"); }, "postava nemůže jednat"},
  };
  for (const TRow& Row : Rows) {
    TCharacter M = Mage();
    Row.Setup(M);
    // Starts with stale text, so that an allowed cast has to clear it and a refused one has to
    // replace it.
    std::string Reason = "stará";
    EXPECT_EQ(CanCastSpell(M, &GameSpell(Row.Spell), Reason), !*Row.Reason);
    EXPECT_EQ(Reason, Row.Reason);
    // A refused cast must leave no trace: ResolveSpell repeats the same reason, the caster's saved
    // state stays identical and no random number is drawn. The seed 3 therefore has no influence.
    if (*Row.Reason) {
      const std::string Before = M.ToJsonText();
      TSpellResult R;
      TDorvekRandom Rng(3);
      TCharacter T = MakeFighter("Cíl");
      ResolveSpell(R, M, &GameSpell(Row.Spell), {&T}, Rng);
      EXPECT_FALSE(R.Done);
      EXPECT_EQ(R.Error, Row.Reason);
      EXPECT_EQ(M.ToJsonText(), Before);
      EXPECT_EQ(Rng.Calls, 0);
    }
  }
  // A null spell is refused with the same words as a spell without a combat effect.
  std::string Reason;
  EXPECT_FALSE(CanCastSpell(C, nullptr, Reason));
  EXPECT_EQ(Reason, "kouzlo nemá v boji účinek");

  // Difficulty 0 cannot fail, so the chance is exactly 1. The bolt compares casting value 15 with
  // difficulty 6.
  EXPECT_FLOAT_EQ(SpellCastChance(C, GameSpell("uzdraveni")), 1.0f);
  EXPECT_FLOAT_EQ(SpellCastChance(C, GameSpell("ohniva_strela")), FixedRollChance(15, 6));
}

TEST(DorvekSpells, CastingRolls) {
  GameDB();
  const TSpellDef& Bolt = GameSpell("ohniva_strela");
  // A failure on a roll of 2 costs the PBU twice.
  TCharacter C = Mage(), T = MakeFighter("Cíl");
  // Inteligence 1 and skill 3 make 4, and the roll of 2 brings 6 against difficulty 6, so the sum
  // itself does not beat the difficulty.
  C.Attributes[AttrInteligence] = 1;
  C.SetSkillLevel("kouzleni", 3);  // casting value 4
  TDorvekRandom Rng(FindSeed({Dice(2)}));
  TSpellResult R;
  ResolveSpell(R, C, &Bolt, {&T}, Rng);
  EXPECT_TRUE(R.Done);
  EXPECT_FALSE(R.Success);
  EXPECT_TRUE(R.CriticalFailure);
  EXPECT_EQ(R.Log,
            "Mág sesílá Ohnivou střelu: seslání 6 = Inteligence 1 + Kouzlení 3 + 2k6 2 proti 6, PBU −2\n"
            "kritický neúspěch: kouzlo selhalo a stálo dvojnásobek PBU\n");
  EXPECT_EQ(R.Summary, "Mág: Ohnivá střela selhala");
  // The cost of 2 is doubled to 4, which leaves 16 of 20. The ABP are paid once, from 10 to 8, and
  // the skill earns its notch even though the spell failed.
  EXPECT_EQ(C.Pbu, 16);
  EXPECT_EQ(C.AbpPool, 8);
  EXPECT_EQ(C.BattleNotches("kouzleni"), 1);
  EXPECT_TRUE(R.Targets.empty());
  // A tie fails without the double cost.
  C.Pbu = 20;
  // The same result object is reused from here on, so ResolveSpell has to reset it: the critical
  // failure of the previous cast must not survive into this one.
  Rng.SetSeed(FindSeed({Dice(4)}));
  // The sum is 1 + 1 + 4 = 6 against 6. If the negative value were used as it is, the total would
  // be 3.
  C.Attributes[AttrInteligence] = -2;  // counts as 1
  C.SetSkillLevel("kouzleni", 1);
  ResolveSpell(R, C, &Bolt, {&T}, Rng);
  EXPECT_EQ(R.CastTotal, 6);
  EXPECT_FALSE(R.Success);
  EXPECT_FALSE(R.CriticalFailure);
  // Just the plain cost of 2 is gone, because the roll was a 4 and not a 2.
  EXPECT_EQ(C.Pbu, 18);

  // Difficulty 0 always succeeds, a 2 included; a 12 doubles.
  TCharacter P = Mage(), W = MakeFighter("Raněný");
  // Healing is limited to a quarter of the maximum. With 80 that is 20, so both the 7 and the
  // doubled 14 below pass uncut.
  W.MaxHp = 80;
  W.Hp = 10;
  Rng.SetSeed(FindSeed({Dice(2), Dice(7)}));
  ResolveSpell(R, P, &GameSpell("uzdraveni"), {&W}, Rng);
  EXPECT_TRUE(R.Success);
  EXPECT_EQ(R.Targets[0].Text, "Raněný: vyléčeno 7");
  Rng.SetSeed(FindSeed({Dice(12), Dice(7)}));
  ResolveSpell(R, P, &GameSpell("uzdraveni"), {&W}, Rng);
  EXPECT_TRUE(R.Critical);
  EXPECT_EQ(R.Targets[0].Text, "Raněný: vyléčeno 14");
  EXPECT_EQ(R.Summary, "Mág: Uzdravení (kritické), zasaženo 1/1");
  // Now the quarter is 10, and the same critical roll that healed 14 above is cut to it: the
  // doubling comes before the limit.
  W.MaxHp = 40;
  W.Hp = 10;
  Rng.SetSeed(FindSeed({Dice(12), Dice(7)}));
  ResolveSpell(R, P, &GameSpell("uzdraveni"), {&W}, Rng);
  EXPECT_EQ(R.Targets[0].Text, "Raněný: vyléčeno 10");  // a quarter of 40

  // A critical doubles durations too.
  TCharacter S = Mage(), Q = MakeFighter("Cíl");
  Rng.SetSeed(FindSeed({Dice(12)}));
  ResolveSpell(R, S, &GameSpell("zrychleni"), {&Q}, Rng);
  // The table above has this spell lasting 3 rounds on an ordinary roll, so the 12 makes it 6.
  EXPECT_EQ(Q.FindStatus("abp")->Rounds, 6);

  // No targets.
  Rng.SetSeed(FindSeed({Dice(7)}));
  // An empty target list is no refusal: the casting roll still takes place and the summary says
  // that there was no target.
  ResolveSpell(R, S, &GameSpell("zrychleni"), {}, Rng);
  EXPECT_EQ(R.Summary, "Mág: Zrychlení – bez cíle");
}

// The spell's name is cast in the accusative and fails in its gender.
TEST(DorvekSpells, ASpellIsCastInTheAccusativeAndFailsInItsGender) {
  GameDB();
  struct TRow {
    const char* Id;
    const char* Cast;
    const char* Summary;
  };
  // One row for each verb ending: selhal, selhala, selhalo and the plural selhaly. In a name of
  // several words the ending follows the main noun, so "Síla vůle" is feminine and "Přítel zvířat"
  // masculine, and the dependent word stays unchanged in the accusative.
  const TRow Rows[] = {
      {"blesk", "Mág sesílá Blesk: ", "Mág: Blesk selhal"},
      {"ohniva_strela", "Mág sesílá Ohnivou střelu: ", "Mág: Ohnivá střela selhala"},
      {"uspani", "Mág sesílá Uspání: ", "Mág: Uspání selhalo"},
      {"magicke_strely", "Mág sesílá Magické střely: ", "Mág: Magické střely selhaly"},
      {"sila_vule", "Mág sesílá Sílu vůle: ", "Mág: Síla vůle selhala"},
      {"pritel_zvirat", "Mág sesílá Přítele zvířat: ", "Mág: Přítel zvířat selhal"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Id);
    TCharacter C = Mage(), T = MakeFighter("Cíl");
    // Casting value 1 and a roll of 3 make 4, too little for any of these spells. The roll is not
    // a 2, so the failure is an ordinary one.
    C.Attributes[AttrInteligence] = 1;
    C.SetSkillLevel("kouzleni", 0);
    TDorvekRandom Rng(FindSeed({Dice(3)}));
    TSpellResult R;
    ResolveSpell(R, C, &GameSpell(Row.Id), {&T}, Rng);
    ASSERT_TRUE(R.Done) << R.Error;
    EXPECT_FALSE(R.Success);
    EXPECT_EQ(R.Log.rfind(Row.Cast, 0), 0u) << R.Log;
    // The summary keeps the name in the nominative as the subject of the verb, while the log line
    // has it in the accusative.
    EXPECT_EQ(R.Summary, Row.Summary);
  }
}

TEST(DorvekSpells, HostileSpellsAndResistance) {
  GameDB();
  const TSpellDef& Bolt = GameSpell("ohniva_strela");
  // A barrier swallows a hostile spell without any roll.
  TCharacter C = Mage(), T = MakeFighter("Cíl"), U = MakeFighter("Druhý");
  T.AddStatus("magic_barrier", 3, 0, "", "Magická bariéra");
  // After the casting roll the script holds draws for the second target alone: effect 12, reaction
  // 5, place 7 and damage 6. A roll made for the shielded target would shift all of them.
  TDorvekRandom Rng(FindSeed({Dice(7), Dice(12), Dice(5), Dice(7), Dice(6)}));
  TSpellResult R;
  ResolveSpell(R, C, &Bolt, {&T, &U}, Rng);
  EXPECT_EQ(R.Log,
            "Mág sesílá Ohnivou střelu: seslání 22 = Inteligence 10 + Kouzlení 5 + 2k6 7 proti 6, PBU −2\n"
            "Cíl: magická bariéra kouzlo pohltila\n"
            "Druhý: efekt 20 (síla 2 + Inteligence 10 + znalost školy 2 − náročnost 6 + 12) proti reakci 15 "
            "(Inteligence 10 + 5)\n"
            "Druhý: břicho 6 (lehké)\n");
  EXPECT_EQ(R.Summary, "Mág: Ohnivá střela, zasaženo 1/2, zranění 6");
  // A swallowed spell counts as resisted, which is why the summary above says 1/2 and not 2/2.
  EXPECT_TRUE(R.Targets[0].Resisted);
  EXPECT_EQ(R.Targets[1].EffectTotal, 20);
  EXPECT_EQ(R.Targets[1].ReactionTotal, 15);
  EXPECT_EQ(T.Hp, 30);

  // A tie is resisted.
  TCharacter D = MakeFighter("Cíl");
  // The effect is 2 + 10 + 2 − 6 = 8 plus 7, and the reaction 10 plus 5: both come to 15. No place
  // or damage is scripted, since a resisted spell deals none.
  Rng.SetSeed(FindSeed({Dice(7), Dice(7), Dice(5)}));
  ResolveSpell(R, C, &Bolt, {&D}, Rng);
  EXPECT_TRUE(R.Targets[0].Resisted);
  EXPECT_EQ(R.Targets[0].Text, "Cíl odolal");
  EXPECT_EQ(R.Summary, "Mág: Ohnivá střela, zasaženo 0/1");
  // A woman resists in her words.
  TCharacter W = MakeFighter("Cíl");
  W.Gender = "f";
  Rng.SetSeed(FindSeed({Dice(7), Dice(7), Dice(5)}));
  ResolveSpell(R, C, &Bolt, {&W}, Rng);
  ASSERT_TRUE(R.Targets[0].Resisted);
  EXPECT_EQ(R.Targets[0].Text, "Cíl odolala");

  // An invisible caster shows himself with a hostile spell, not with a kind one.
  TCharacter I = Mage(), F = MakeFighter("Přítel");
  I.AddStatus("invisible", 5, 0, "", "Neviditelnost");
  // A spell that is not hostile takes just the casting roll, and the status has to be there still
  // for the second half of the check.
  Rng.SetSeed(FindSeed({Dice(7)}));
  ResolveSpell(R, I, &GameSpell("zrychleni"), {&F}, Rng);
  EXPECT_TRUE(I.HasStatus("invisible"));
  Rng.SetSeed(FindSeed({Dice(7), Dice(12), Dice(2), Dice(7), Dice(6)}));
  ResolveSpell(R, I, &Bolt, {&F}, Rng);
  EXPECT_FALSE(I.HasStatus("invisible"));

  // Opposite schools help both sides; shields and protections help the resistance.
  TCharacter M = Mage(), P = MakeFighter("Psychotronik");
  M.School = "magizmus";
  P.School = "psychotronika";
  // Level 5 of this skill contributes 2 to the resistance, as the expected text below shows.
  P.SetSkillLevel("znalost_kouzel", 5);
  P.AddStatus("spell_shield", 5, 3, "", "Protikouzlo");
  P.AddStatus("resist_all", 5, 2, "", "Víra");
  P.AddStatus("mind_shield", 5, 4, "", "Štít mysli");
  TRollParts E, S;
  SpellEffectParts(M, Bolt, &P, E);
  EXPECT_EQ(FormatRollParts(E), "síla 2 + Inteligence 10 + znalost školy 2 − náročnost 6 + protilehlá škola 5");
  SpellResistParts(P, Bolt, M, S);
  EXPECT_EQ(FormatRollParts(S), "Inteligence 10 + znalost kouzel 2 + protilehlá škola 5 + protikouzlo 3 + ochrana 2");
  // The same two characters with another spell: the part for the opposite school disappears, so it
  // hangs on the spell cast, and the mind shield, left out against the bolt, now counts.
  SpellResistParts(P, GameSpell("uspani"), M, S);
  EXPECT_EQ(FormatRollParts(S), "Inteligence 10 + znalost kouzel 2 + protikouzlo 3 + štít mysli 4 + ochrana 2");
  // The two numbers are the sums of the parts above: 2 + 10 + 2 − 6 + 5 = 13 for the effect and 10
  // + 2 + 5 + 3 + 2 = 22 for the resistance.
  EXPECT_FLOAT_EQ(SpellEffectChance(M, &P, Bolt), OpposedRollChance(13, 22, true));
  // Without a resistance roll there is nothing to lose: a spell that is not hostile, or a missing
  // target, gives exactly 1.
  EXPECT_FLOAT_EQ(SpellEffectChance(M, &P, GameSpell("zrychleni")), 1.0f);
  EXPECT_FLOAT_EQ(SpellEffectChance(M, nullptr, Bolt), 1.0f);
  TCharacter K = MakeFighter("Kněz");
  K.School = "knezska";
  // The target still has a school, but the priestly one has no opposite, so the bonus is missing
  // here.
  SpellEffectParts(M, GameSpell("pozehnani"), &P, E);
  EXPECT_EQ(FormatRollParts(E), "síla 2 + Inteligence 10 + znalost školy 2 − náročnost 4");
  M.Profession = "kouzelnik";
  CastValueParts(M, Bolt, E);
  EXPECT_EQ(FormatRollParts(E), "Inteligence 10 + Kouzlení 5 + povolání 1");
  K.Profession = "knez";
  // This caster has no casting skill, and a part worth zero is left out of the text instead of
  // being printed as 0.
  CastValueParts(K, GameSpell("pozehnani"), E);
  EXPECT_EQ(FormatRollParts(E), "Inteligence 10 + povolání 1");
  EXPECT_EQ(OppositeSchool("heretismus"), "druidismus");
  EXPECT_EQ(OppositeSchool("druidismus"), "heretismus");
  // A school without an opposite gives an empty string, which callers can compare without a
  // special case.
  EXPECT_EQ(OppositeSchool("knezska"), "");
}

TEST(DorvekSpells, DamageResistanceAndMissiles) {
  GameDB();
  TCharacter C = MakeFighter("Cíl");
  C.AddStatus("resist", 3, 60, "E", "Ochrana");
  EXPECT_EQ(ResistancePercent(C, "E"), 60);
  EXPECT_EQ(ResistancePercent(C, "Elektřina"), 60);  // its first letter
  EXPECT_EQ(ResistancePercent(C, "M"), 0);
  // An empty type protects against everything. Against E the two add up to 120 and are cut to 100,
  // while against M this one alone gives 60.
  C.AddStatus("resist", 3, 60, "", "Všeobecná");
  EXPECT_EQ(ResistancePercent(C, "M"), 60);
  EXPECT_EQ(ResistancePercent(C, "E"), 100);
  TCharacter N = MakeFighter("Prokletý");
  N.AddStatus("resist", 3, -50, "", "Kletba");
  // The lower end is not cut at zero: a negative percentage is passed on as it is.
  EXPECT_EQ(ResistancePercent(N, "E"), -50);

  // Half of 7 resisted (3, toward zero), less 2 of protection against spells.
  TCharacter M = Mage(), T = MakeFighter("Cíl");
  T.AddStatus("resist", 3, 50, "E", "Ochrana");
  T.AddStatus("resist_all", 3, 2, "", "Víra");
  TDorvekRandom Rng(FindSeed({Dice(7), Dice(12), Dice(2), Dice(7), Dice(7)}));
  TSpellResult R;
  ResolveSpell(R, M, &GameSpell("ohniva_strela"), {&T}, Rng);
  ASSERT_FALSE(R.Targets[0].Resisted);
  // DamageRoll is what the dice gave and Damage what is left after the protections, so the two
  // differ here.
  EXPECT_EQ(R.Targets[0].Hit.DamageRoll, 7);
  EXPECT_EQ(R.Targets[0].Hit.Damage, 2);  // 7 - 3 - 2

  // Three missiles triple the damage once per cast, for every target alike.
  TCharacter A = MakeFighter("První"), B = MakeFighter("Druhý");
  // Any casting roll but a critical, effects well above the reactions, anywhere on the body.
  const TDraw Cast = DiceIn(2, 11), Effect = DiceIn(10, 12), Reaction = DiceIn(2, 4);
  // Each target draws its own effect, reaction, place and damage die. A die of 2 times three
  // missiles is 6 for each, and the total is 12; if the tripling carried over from target to
  // target, the second would get more.
  Rng.SetSeed(FindSeed({Cast, Effect, Reaction, AnyDice(), Die(2), Effect, Reaction, AnyDice(), Die(2)}));
  ResolveSpell(R, M, &GameSpell("magicke_strely"), {&A, &B}, Rng);
  EXPECT_EQ(R.Targets[0].Hit.DamageRoll, 6);
  EXPECT_EQ(R.Targets[1].Hit.DamageRoll, 6);
  EXPECT_EQ(R.TotalDamage, 12);
  EXPECT_EQ(R.Summary, "Mág: Magické střely, zasaženo 2/2, zranění 12");

  // A lasting sleep holds for ten rounds, until a hit.
  TOwnSpell Sleep("spanek", "Spánek", {{"kind", "sleep"}, {"hostile", true}});
  M.KnownSpells.push_back("spanek");
  TCharacter S = MakeFighter("Spáč");
  Rng.SetSeed(FindSeed({Dice(7), Dice(12), Dice(2)}));
  ResolveSpell(R, M, &Sleep.Def, {&S}, Rng);
  EXPECT_EQ(R.Targets[0].Text, "Spáč: Spánek na 10 kol");
  EXPECT_EQ(S.FindStatus("sleep")->Rounds, 10);
  THitResult H;
  ApplyWound(H, S, 7, 1, "B", false);
  EXPECT_FALSE(S.HasStatus("sleep"));

  // Undead are not doubled by a spell against the living.
  TOwnSpell Holy("svetlo_zivota", "Světlo života", {{"kind", "damage_single"}, {"dice", "1k6"}, {"livingDouble", true}});
  M.KnownSpells.push_back("svetlo_zivota");
  TCharacter L = MakeFighter("Živý"), Z = MakeFighter("Nemrtvý");
  Z.IsUndead = true;
  Rng.SetSeed(FindSeed({Cast, Effect, Reaction, AnyDice(), Die(3), Effect, Reaction, AnyDice(), Die(3)}));
  ResolveSpell(R, M, &Holy.Def, {&L, &Z}, Rng);
  EXPECT_EQ(R.Targets[0].Hit.DamageRoll, 6);
  EXPECT_EQ(R.Targets[1].Hit.DamageRoll, 3);
}

// ---------------------------------------------------------------------------------------------
// Item use

TEST(DorvekItemUse, EveryPotionKindAndTool) {
  GameDB();
  // A potion without effect data: it is used up and paid for, but changes nothing on the target.
  TItemDef Plain;
  Plain.Id = "lektvar_zkusebni";
  Plain.Name = "Zkušební lektvar";
  Plain.Kind = ikPotion;
  // Zero does not make the use free. The rows expect 1 ABP from the belt and 3 from the pack, the
  // same surcharge of 2 as for the healing potion, which costs 2 and 4.
  Plain.Abp = 0;
  const TDorvekJson Odd = {{"effect", {{"kind", "zazrak"}}}};
  TItemDef Strange = Plain;
  Strange.Name = "Zvláštní lektvar";
  // Points at the local Odd, which therefore has to live as long as the item definition is used.
  Strange.Json = &Odd;
  struct TRow {
    const char* Kind;
    const TItemDef* Item;
    // The slot decides the ABP cost. The count shows whether one piece is taken from a stack or
    // the whole item disappears.
    int32_t Slot, Count;
    std::function<void(TCharacter&)> Setup;
    const char* Text;
    int32_t Cost, Amount;
    std::function<void(TCharacter& User, TCharacter& Target)> Check;
  };
  const auto None = [](TCharacter&) {};
  // The texts name different people: for a potion with a known effect the target drinks or uses
  // it, while for an unknown or missing effect and for first aid the user is the subject.
  const TRow Rows[] = {
      {"heal", &GameItem("lektvar_leceni"), SlotBelt, 1, [](TCharacter& T) { T.Hp = 10; },
       "Cíl vypil Léčivý lektvar: +7 životů", 2, 7, [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.Hp, 17); }},
      {"buff", &GameItem("lektvar_sily"), SlotPack, 2, None, "Cíl vypil Lektvar síly: sila +3 na 10 kol", 4, 0,
       [](TCharacter& U, TCharacter& T) {
         // Strength goes from 10 to 13, the status remembers the item's name, and one of the two
         // potions stays in the pack.
         EXPECT_EQ(T.EffectiveAttribute(AttrSila), 13);
         EXPECT_EQ(T.FindStatus("attr")->Source, "Lektvar síly");
         EXPECT_EQ(U.FindItemById("lektvar_sily")->Count, 1);
       }},
      {"fbu", &GameItem("lektvar_vydrze"), SlotBelt, 1, [](TCharacter& T) { T.Fbu = 10; },
       "Cíl použil Lektvar výdrže: +8 FBU", 2, 0, [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.Fbu, 18); }},
      {"fbu at full", &GameItem("lektvar_vydrze"), SlotBelt, 1, None, "Cíl použil Lektvar výdrže: +0 FBU", 2, 0,
       [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.Fbu, 20); }},
      {"pbu", &GameItem("lektvar_mysli"), SlotBelt, 1, [](TCharacter& T) { T.Pbu = 15; },
       "Cíl použil Lektvar jasné mysli: +5 PBU", 2, 0, [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.Pbu, 20); }},
      {"abp", &GameItem("lektvar_rychlosti"), SlotBelt, 1, None, "Cíl použil Lektvar rychlosti: ABP +2 na 3 kola", 1, 0,
       [](TCharacter&, TCharacter& T) {
         // The bonus works at once, raising the pool from 10 to 12, and is also kept as a status
         // for its three rounds. The cost is paid from the user's pool, so it does not show here.
         EXPECT_EQ(T.AbpPool, 12);
         EXPECT_EQ(T.StatusTotal("abp"), 2);
         EXPECT_EQ(T.FindStatus("abp")->Rounds, 3);
       }},
      {"all_rolls", &GameItem("lektvar_stesti"), SlotBelt, 1, None,
       "Cíl použil Lektvar štěstí: +1 ke všem hodům na 5 kol", 2, 0,
       [](TCharacter&, TCharacter& T) { EXPECT_EQ(T.AllRollsBonus(), 1); }},
      {"no effect", &Plain, SlotPack, 1, None, "Lékař použil Zkušební lektvar", 3, 0,
       [](TCharacter& U, TCharacter&) { EXPECT_EQ(U.FindItemById("lektvar_zkusebni"), nullptr); }},
      {"unknown effect", &Strange, SlotBelt, 1, None, "Lékař použil Zvláštní lektvar", 1, 0,
       [](TCharacter&, TCharacter& T) { EXPECT_TRUE(T.Statuses.empty()); }},
      // First aid: skill, profession and at least 1 of the kit, limited to a quarter of 30.
      {"bandages", &GameItem("obvazy"), SlotPack, 1, [](TCharacter& T) { T.Hp = 10; }, "Lékař ošetřil Cíl: +1 život",
       5, 1,
       [](TCharacter& U, TCharacter& T) {
         // The unskilled user gets just the minimum of 1. The kit loses a charge and stays in the
         // inventory, and the healing skill earns its notch.
         EXPECT_EQ(T.Hp, 11);
         EXPECT_EQ(U.FindItemById("obvazy")->Charges, 2);
         EXPECT_EQ(U.BattleNotches("leceni"), 1);
       }},
      {"medical kit", &GameItem("lekarnicka"), SlotBelt, 1,
       [](TCharacter& T) { T.Hp = 10; }, "Lékař ošetřil Cíl: +7 životů", 3, 7, [](TCharacter& U, TCharacter&) {
         EXPECT_EQ(U.FindItemById("lekarnicka")->Charges, 4);
       }},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Kind);
    TCharacter U = MakeFighter("Lékař"), T = MakeFighter("Cíl");
    // The row label doubles as a switch: only this row has a trained healer, so renaming it would
    // change the expected 7 back to an untrained result.
    if (std::string(Row.Kind) == "medical kit") {
      U.SetSkillLevel("leceni", 3);
      U.Profession = "lekar";
    }
    U.Inventory.push_back(TInventoryItem::CreateFor(Row.Item, Row.Count, false));
    // A borrowed pointer: the inventory owns the item, and using up the last piece removes it. The
    // row checks therefore look it up again by id and do not go through this pointer.
    TInventoryItem* Item = U.Inventory.back().get();
    Item->Slot = Row.Slot;
    Row.Setup(T);
    TUseResult R;
    ResolveItemUse(R, U, Item, T);
    ASSERT_TRUE(R.Done) << R.Error;
    EXPECT_EQ(R.Text, Row.Text);
    EXPECT_EQ(R.AbpCost, Row.Cost);
    EXPECT_EQ(U.AbpPool, 10 - Row.Cost);
    EXPECT_EQ(R.Amount, Row.Amount);
    Row.Check(U, T);
  }

  // The game's potions use only these kinds.
  const std::set<std::string> Kinds = {"heal", "buff", "fbu", "pbu", "abp", "all_rolls"};
  // Guards against a new potion in the game data whose effect kind the table above does not try. A
  // potion without the path yields an empty kind, which fails as well.
  for (const auto& I : GameDB().Items)
    if (I->Kind == ikPotion) {
      ASSERT_NE(I->Json, nullptr);
      EXPECT_EQ(Kinds.count(I->Json->value("/effect/kind"_json_pointer, std::string())), 1u) << I->Id;
    }

  // Used up: the last potion and the last charge leave the inventory.
  TCharacter U = MakeFighter("Lékař");
  TInventoryItem* Kit = Give(U, "obvazy", SlotBelt);
  Kit->Charges = 1;
  TUseResult R;
  // The user treats himself at full health. Nothing is healed, but the last charge is spent all
  // the same, and Kit must not be read after this call.
  ResolveItemUse(R, U, Kit, U);
  EXPECT_TRUE(R.Done);
  EXPECT_EQ(R.Text, "Lékař ošetřil Lékař: +0 životů");
  EXPECT_TRUE(U.Inventory.empty());
  TInventoryItem* Potion = Give(U, "lektvar_leceni", SlotBelt);
  ResolveItemUse(R, U, Potion, U);
  EXPECT_EQ(R.Text, "Lékař vypil Léčivý lektvar: +0 životů");
  EXPECT_TRUE(U.Inventory.empty());
}

TEST(DorvekItemUse, Refusals) {
  GameDB();
  struct TRow {
    const char* Error;
    // Returns the item to use. It may be null, lack a definition or belong to the target, and the
    // user and target are passed in so that the row can prepare them.
    std::function<TInventoryItem*(TCharacter& User, TCharacter& Target)> Setup;
  };
  const TRow Rows[] = {
      {"žádný předmět", [](TCharacter&, TCharacter&) { return nullptr; }},
      {"žádný předmět",
       [](TCharacter& U, TCharacter&) {
         // An item that has lost its definition gets the same answer as no item at all.
         TInventoryItem* I = Give(U, "lektvar_leceni", SlotBelt);
         I->Def = nullptr;
         return I;
       }},
      // Another character's potion is neither drunk nor freed.
      {"postava tento předmět nemá", [](TCharacter&, TCharacter& T) { return Give(T, "lektvar_leceni", SlotBelt); }},
      {"předmět nelze použít", [](TCharacter& U, TCharacter&) { return Give(U, "kozena_zbroj", SlotArmor); }},
      {"předmět nelze použít", [](TCharacter& U, TCharacter&) { return Give(U, "sada_na_pasti", SlotBelt); }},
      {"použití stojí 4 ABP",
       [](TCharacter& U, TCharacter&) {
         // From the pack the potion costs 4 ABP, which a pool of 1 cannot pay.
         U.AbpPool = 1;
         return Give(U, "lektvar_leceni", SlotPack);
       }},
      {"postava nemůže jednat",
       [](TCharacter& U, TCharacter&) {
         U.AddStatus("sleep", 2, 0, "", "Uspání");
         return Give(U, "lektvar_leceni", SlotBelt);
       }},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Error);
    TCharacter U = MakeFighter("Uživatel"), T = MakeFighter("Cíl");
    // Leaves room for healing, so a potion that worked in spite of the refusal would change the
    // target's saved state.
    T.Hp = 10;
    TInventoryItem* Item = Row.Setup(U, T);
    // Taken after Setup, so the row's own changes are part of the state that has to stay the same.
    const std::string UserBefore = U.ToJsonText(), TargetBefore = T.ToJsonText();
    const size_t Items = U.Inventory.size() + T.Inventory.size();
    TUseResult R;
    // Stale text again: a refusal has to clear it and give its reason in Error alone.
    R.Text = "stará";
    ResolveItemUse(R, U, Item, T);
    EXPECT_FALSE(R.Done);
    EXPECT_EQ(R.Error, Row.Error);
    EXPECT_EQ(R.Text, "");
    // Both inventories are counted together, so an item taken from the target is noticed as much
    // as one taken from the user.
    EXPECT_EQ(U.Inventory.size() + T.Inventory.size(), Items);
    // The saved states are compared for items with a definition. For the other rows the count
    // above is the check that nothing was removed.
    if (Item && Item->Def) {
      EXPECT_EQ(U.ToJsonText(), UserBefore);
      EXPECT_EQ(T.ToJsonText(), TargetBefore);
    }
  }
}

}  // namespace
}  // namespace quillan
