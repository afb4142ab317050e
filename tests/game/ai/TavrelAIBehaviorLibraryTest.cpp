/*
 * Loads behaviour documents from JSON text, applies them to one agent and compares both the
 * results and the exact Czech error messages. LoadFromText checks the document and adds its
 * behaviours and factions to the library. ApplyBehavior resolves the "extends" chain and fills the
 * agent's profile, rules and other sections, while ApplyFactions does the same for relations. Many
 * mistakes inside a behaviour therefore appear when it is applied and not when it is loaded.
 * Validate gathers such mistakes as messages, together with warnings, and doesn't throw for them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "AITestHost.h"
#include "base/TavrelPropertyAccess.h"
#include "game/ai/TavrelAIBehaviorLibrary.h"
#include "game/ai/TavrelAIRules.h"

namespace tavrel {
namespace {

using TJson = nlohmann::ordered_json;
using test::TGridHost;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, which then fails as invalid JSON in the library.
std::string ReadFileForTest(const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

// Extra is pasted in after the closing brace of "behaviors", so it must begin with a comma. Doc
// with the text "b": {} gives a root with schemaVersion 1 and one empty behaviour b.
std::string Doc(const std::string& Behaviors, const std::string& Extra = "") {
  return R"({"schemaVersion": 1, "behaviors": {)" + Behaviors + "}" + Extra + "}";
}

// Catches EAIError alone; another exception leaves the function and fails the test. The fixed text
// for success can't match an expected message by accident.
std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EAIError& E) {
    return E.what();
  }
  return "(no error)";
}

// The library is kept for the whole test, so several loads add up in it, and the agent keeps what
// earlier calls of ApplyBehavior gave it.
struct AILibraryTest : ::testing::Test {
  TGridHost Host;
  TAIDirector* D = nullptr;
  TAIAgent* A = nullptr;
  TAIBehaviorLibrary Lib;
  void SetUp() override {
    D = &Host.MakeDirector(1);
    A = &Host.AddAgent("r1", "red", {1, 1, 0}, D->CreateSquad("reds"));
  }
};

TEST_F(AILibraryTest, ExtendsChains) {
  std::string B = R"("b0": {"profile": {"preset": "sniper"}})";
  // Builds b1 to b17, each extending the one before. From b16 down to b0 there are 17 behaviours,
  // which is still allowed; b17 makes 18. The message names b0, where the limit is exceeded, not
  // the behaviour that was asked for.
  for (int I = 1; I < 18; ++I) B += ",\"b" + std::to_string(I) + "\": {\"extends\": \"b" + std::to_string(I - 1) + "\"}";
  // Loading accepts a loop and a wrong type for "extends"; both come to light when the chain is
  // followed.
  B += R"(, "self": {"extends": "self"}, "bad": {"extends": 3})";
  Lib.LoadFromText(Doc(B), "test");
  EXPECT_NO_THROW(Lib.ResolveBehavior("b16"));  // 17 behaviours
  EXPECT_EQ(ErrorOf([&] { Lib.ResolveBehavior("b17"); }), "Chování \"b0\": zacyklené nebo příliš hluboké \"extends\"");
  EXPECT_EQ(ErrorOf([&] { Lib.ResolveBehavior("self"); }), "Chování \"self\": zacyklené nebo příliš hluboké \"extends\"");
  EXPECT_EQ(ErrorOf([&] { Lib.ResolveBehavior("none"); }), "Chování \"none\" neexistuje");
  EXPECT_EQ(ErrorOf([&] { Lib.ResolveBehavior("bad"); }), "bad.extends: má být id chování (text)");
  Lib.ApplyBehavior(*A, "b16");
  // The value comes from the preset in b0, so it has passed through sixteen links.
  EXPECT_EQ(A->Profile()->PreferredRange(), 16.0f);
}

TEST_F(AILibraryTest, ChildOverridesAndReplacesRules) {
  Lib.LoadFromText(Doc(R"("base": {"profile": {"preset": "sniper", "CoverWeight": 1},
      "rules": [{"then": {"action": "hold"}}, {"then": {"action": "flee"}}]},
    "child": {"extends": "base", "profile": {"coverWeight": 5}, "rules": [{"then": {"action": "callForHelp"}}]})"),
                   "test");
  // Profiles are merged key by key, so the child keeps the sniper preset, seen in the sight range,
  // and changes the cover weight. Rules are replaced as a whole: the one rule of the child stands
  // in for the two of the base.
  const TJson R = Lib.ResolveBehavior("child");
  EXPECT_FALSE(R.contains("extends"));
  Lib.ApplyBehavior(*A, "child");
  EXPECT_EQ(A->Profile()->CoverWeight(), 5.0f);
  EXPECT_EQ(A->Profile()->SightRange(), 28.0f);
  ASSERT_EQ(A->RuleList.size(), 1u);
  // The cast relies on the library having built this rule from JSON; the size check above must
  // come first.
  EXPECT_EQ(static_cast<TAIScriptRule&>(*A->RuleList[0]).Action, akCallForHelp);
}

TEST_F(AILibraryTest, DocumentErrors) {
  struct TCase {
    std::string Text, Message;
  };
  // A version given as text counts as missing. The number 1e30 can be parsed and is cut to the
  // largest 32-bit value for the message, while 1e400 is already too large for the parser. The
  // second argument of LoadFromText is the prefix of the message.
  for (const TCase& C : std::vector<TCase>{
           {R"({"behaviors": {}})", "doc: chybí \"schemaVersion\""},
           {R"({"schemaVersion": "1"})", "doc: chybí \"schemaVersion\""},
           {R"({"schemaVersion": 2})", "doc: schéma 2 je novější než podporované 1 – aktualizujte hru/editor"},
           {R"({"schemaVersion": 1e30})", "doc: schéma 2147483647 je novější než podporované 1 – aktualizujte hru/editor"},
           {R"({"schemaVersion": 1e400})",
            "doc: neplatný JSON: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
           {R"({"schemaVersion": 1, "behaviors": {"a": {"profile": {"coverWeight": -1e400}}}})",
            "doc: neplatný JSON: [json.exception.out_of_range.406] number overflow parsing '-1e400'"},
           {"[1]", "doc: kořen musí být objekt"},
           {R"({"schemaVersion": 1, "behaviors": {"a": {}, "b": 5}})", "doc: behaviors.b má být objekt"},
       })
    EXPECT_EQ(ErrorOf([&] { Lib.LoadFromText(C.Text, "doc"); }), C.Message) << C.Text;
  // The rest of this message is the parser's own wording, so just the beginning is compared: rfind
  // with position 0 can match at the start and nowhere else.
  EXPECT_EQ(ErrorOf([&] { Lib.LoadFromText("{", "doc"); }).rfind("doc: neplatný JSON: ", 0), 0u);
  // The failing document added nothing, not even the behaviour before the bad member.
  EXPECT_FALSE(Lib.HasBehavior("a"));
  // A version below the supported one loads, even a fraction; a newer one is refused.
  Lib.LoadFromText(R"({"schemaVersion": 0.4, "behaviors": {"a": {}}})", "doc");
  EXPECT_TRUE(Lib.HasBehavior("a"));
}

TEST_F(AILibraryTest, DeeplyNestedDocumentsAreRefused) {
  // Nesting anywhere in the text: in a behaviour, before another member, in the factions.
  const auto Nested = [](int Depth) { return std::string(Depth, '[') + std::string(Depth, ']'); };
  // Deep enough that a recursive walk could exhaust the stack, so the limit has to act while the
  // text is being read.
  const std::string Deep = Nested(100000);
  const std::string TooDeep = "doc: neplatný JSON: vnoření hlubší než 256 úrovní";
  for (const std::string& Text : {Doc(R"("a": {"tags": )" + Deep + "}"),
                                  Doc(R"("a": {"profile": {"comment": )" + Deep + R"(, "coverWeight": 2}})"),
                                  Doc(R"("a": {})", R"(, "factions": {"relations": )" + Deep + "}")})
    EXPECT_EQ(ErrorOf([&] { Lib.LoadFromText(Text, "doc"); }), TooDeep);
  EXPECT_FALSE(Lib.HasBehavior("a"));
  // The deepest text allowed: the root, "behaviors", the behaviour, "tags" and 252 arrays.
  Lib.LoadFromText(Doc(R"("a": {"tags": )" + Nested(253) + "}"), "doc");
  EXPECT_TRUE(Lib.HasBehavior("a"));
  // Three objects and 254 arrays make 257 levels, one more than allowed.
  EXPECT_EQ(ErrorOf([&] { Lib.LoadFromText(Doc(R"("b": {"tags": )" + Nested(254) + "}"), "doc"); }), TooDeep);
  Lib.ApplyBehavior(*A, "a");
  // A document built in memory is checked before it is copied.
  TJson Value = TJson::array();
  // Builds the nest from the inside out. Moving the value avoids a copy, which would have to walk
  // through the whole depth reached so far.
  for (int I = 0; I < 100000; ++I) {
    TJson Outer = TJson::array();
    Outer.push_back(std::move(Value));
    Value = std::move(Outer);
  }
  TJson Root = TJson::parse(Doc(R"("b": {})"));
  Root["behaviors"]["b"]["tags"] = std::move(Value);
  // LoadJson gets no text to parse, so it checks the depth itself and has its own message.
  EXPECT_EQ(ErrorOf([&] { Lib.LoadJson(Root, "doc"); }), "doc: JSON je vnořený hlouběji než 256 úrovní");
  EXPECT_FALSE(Lib.HasBehavior("b"));
}

TEST_F(AILibraryTest, ProfileSection) {
  // Behaviour p collects the accepted spellings, and most of the others hold one mistake each, so
  // that every message can be traced to a single cause.
  Lib.LoadFromText(Doc(R"(
    "p": {"profile": {"coverWeight": 7, "preset": "melee", "retaliation": "HITANDRUN", "mobility": ["walk", "mbFly"],
                      "memoryRounds": 2.0, "intelligence": "aiGenius", "resist": {"FIRE": 0.5},
                      "rangeCurve": {"Kind": "logistic", "midpoint": 0.2, "INVERT": true}, "phaseThresholdsText": "0.5"}},
    "caps": {"Profile": {"coverWeight": 9}},
    "int": {"profile": {"memoryRounds": 2.5}},
    "huge": {"profile": {"memoryRounds": 1e30}},
    "enum": {"profile": {"bond": "chained"}},
    "name": {"profile": {"name": "x"}},
    "key": {"profile": {"wisdom": 1}},
    "el": {"profile": {"resist": {"acid": 1}}},
    "setbad": {"profile": {"mobility": ["walk", 3]}},
    "curve": {"profile": {"lifeCurve": {"shape": 1}}},
    "bool": {"profile": {"isAnimal": 1}},
    "preset": {"profile": {"preset": "dragon"}},
    "phase": {"profile": {"phaseThresholdsText": "2"}},
    "unknown": {"Comment": 1, "hats": []})"),
                   "t");
  Lib.ApplyBehavior(*A, "p");
  TAIProfile& P = *A->Profile();
  EXPECT_EQ(P.CoverWeight(), 7.0f);  // after the preset, wherever it stands
  EXPECT_EQ(P.PreferredRange(), 1.0f);
  // Names of values are accepted in other letter case, and with or without their prefix: "walk"
  // and "mbFly" both work. Two members in the set give the bits 11, which is 3.
  EXPECT_EQ(P.Retaliation(), rmHitAndRun);
  EXPECT_EQ(P.Mobility().Bits(), 3u);
  // 2.0 is accepted as a whole number, whereas 2.5 in behaviour int is an error.
  EXPECT_EQ(P.MemoryRounds(), 2);
  EXPECT_EQ(P.Intelligence(), aiGenius);
  EXPECT_EQ(P.ResistAt(elFire), 0.5f);
  EXPECT_EQ(P.RangeCurve()->Kind(), ckLogistic);
  EXPECT_EQ(P.RangeCurve()->Midpoint(), 0.2f);
  EXPECT_TRUE(P.RangeCurve()->Invert());
  EXPECT_EQ(P.PhaseThresholdCount(), 1);
  Lib.ApplyBehavior(*A, "caps");  // passes the key check, not read
  EXPECT_EQ(A->Profile()->CoverWeight(), 7.0f);
  Lib.ApplyBehavior(*A, "huge");
  // A whole number that is too large is cut to the limit and not refused.
  EXPECT_EQ(A->Profile()->MemoryRounds(), INT32_MAX);
  struct TCase {
    const char* Id;
    std::string Message;
  };
  // Most messages begin with the path from the behaviour's id to the faulty key, including the
  // index within an array, as in mobility[1]. The one for phase has no path.
  for (const TCase& C : std::vector<TCase>{
           {"int", "int.profile.memoryRounds: má být celé číslo"},
           {"enum", "enum.profile.bond: neznámá hodnota \"chained\" (povoleno: none, bound, guardian)"},
           {"name", "name.profile.name: neznámý parametr chování"},
           {"key", "key.profile.wisdom: neznámý parametr chování"},
           {"el", "el.profile.resist.acid: neznámý živel"},
           {"setbad", "setbad.profile.mobility[1]: má být text"},
           {"curve", "curve.profile.lifeCurve.shape: neznámý klíč křivky"},
           {"bool", "bool.profile.isAnimal: má být true/false"},
           {"preset", "preset.profile.preset: Neznámá předvolba archetypu \"dragon\". Známé: " +
                          TAIProfile::PresetNames() + " (povoleno: " + TAIProfile::PresetNames() + ")"},
           {"phase", "Práh fáze 2 musí být mezi 0 a 1"},
           {"unknown", "unknown.hats: neznámý klíč chování"},
       })
    EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, C.Id); }), C.Message) << C.Id;
}

TEST_F(AILibraryTest, SectionsAndClockTimes) {
  Lib.LoadFromText(Doc(R"(
    "full": {"schedule": [{"from": "7:05", "place": "forge", "activity": "work"}, {"from": 480}],
             "patrol": {"points": ["1,1", "well"], "wait": 2.5},
             "preferences": {"shoot": 1.5, "melee": 0},
             "barks": {"warn": "Stůj!", "callForHelp": "", "x": "y"},
             "home": "3,4", "anchor": " 5 , 6 , 1 "},
    "t1": {"schedule": [{"from": "24:00"}]},
    "t2": {"schedule": [{"from": "7.05"}]},
    "t3": {"schedule": [{}]},
    "t4": {"schedule": [{"from": true}]},
    "t5": {"schedule": [{"from": -1}]},
    "h1": {"home": "3;4"},
    "h2": {"home": "   "},
    "pw": {"patrol": {"wait": "x"}})"),
                   "t");
  Lib.ApplyBehavior(*A, "full");
  ASSERT_EQ(A->Schedule.Entries.size(), 2u);
  // 7:05 is 7 * 60 + 5 = 425 minutes. The second entry gives its start directly as a number of
  // minutes.
  EXPECT_EQ(A->Schedule.Entries[0].FromMinute, 425);
  EXPECT_EQ(A->Schedule.Entries[0].Activity, "work");
  EXPECT_EQ(A->Schedule.Entries[1].FromMinute, 480);
  // An entry without an activity gets "idle".
  EXPECT_EQ(A->Schedule.Entries[1].Activity, "idle");
  EXPECT_EQ(A->Patrol.Points, (std::vector<std::string>{"1,1", "well"}));
  // The wait of 2.5 becomes 2, because patrols count whole rounds.
  EXPECT_EQ(A->Patrol.WaitRounds, 2);
  EXPECT_EQ(A->PreferenceOf("shoot"), 1.5f);
  EXPECT_EQ(A->PreferenceOf("melee"), 0.0f);
  // An action without a preference has weight 1, so it is neither favoured nor held back. That
  // differs from melee, which is set to 0.
  EXPECT_EQ(A->PreferenceOf("kick"), 1.0f);
  EXPECT_EQ(A->Bark("warn"), "Stůj!");
  EXPECT_EQ(A->Barks.Count(), 2);
  EXPECT_EQ(A->Home, MakeAITile(3, 4, 0));
  EXPECT_EQ(A->Anchor, MakeAITile(5, 6, 1));
  // The last minute of the day is 23:59, so 24:00 is outside. The next cases are a wrong
  // separator, a missing time, a wrong type and a negative number, which is of the right type but
  // out of range.
  EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, "t1"); }), "t1.schedule[0].from: čas mimo 00:00–23:59");
  EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, "t2"); }), "t2.schedule[0].from: čas má být \"HH:MM\"");
  EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, "t3"); }), "t3.schedule[0].from: chybí čas");
  EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, "t4"); }), "t4.schedule[0].from: čas má být \"HH:MM\"");
  EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, "t5"); }), "t5.schedule[0].from: čas mimo 00:00–23:59");
  EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, "h1"); }),
            "h1.home: políčko má být \"x,y,z\" (Neplatné políčko \"3;4\" (čekáno \"x,y\" nebo \"x,y,z\"))");
  EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, "pw"); }), "pw.patrol.wait: má být číslo");
  // The agent still has the home from behaviour full. A blank text removes it, while leaving the
  // key out would not ask for any change.
  Lib.ApplyBehavior(*A, "h2");
  EXPECT_FALSE(A->HasHome);
}

// The profile, the bark and the home in bad are all valid and just its second rule is wrong. If
// the parts were applied as they are read, the agent would be left with a mixture of both
// behaviours.
TEST_F(AILibraryTest, AFailingBehaviourLeavesTheAgentUnchanged) {
  Lib.LoadFromText(Doc(R"(
    "good": {"profile": {"preset": "leader"}, "rules": [{"then": {"action": "hold"}}], "barks": {"warn": "a"}},
    "bad": {"profile": {"preset": "sniper"}, "barks": {"warn": "b"}, "home": "1,1",
            "rules": [{"then": {"action": "hold"}}, {"then": {"action": "jump"}}]})"),
                   "t");
  Lib.ApplyBehavior(*A, "good");
  TAIProfile* Before = A->Profile();
  EXPECT_EQ(ErrorOf([&] { Lib.ApplyBehavior(*A, "bad"); }), "bad.rules[1].then.action: neznámá akce \"jump\"");
  // Compares the pointer, so even an equal new profile in place of the old one would be noticed.
  EXPECT_EQ(A->Profile(), Before);
  EXPECT_TRUE(A->Profile()->Fearless());
  EXPECT_EQ(A->RuleList.size(), 1u);
  EXPECT_EQ(A->Bark("warn"), "a");
  EXPECT_FALSE(A->HasHome);
}

TEST_F(AILibraryTest, Factions) {
  Lib.LoadFromText(Doc("", R"(, "factions": {"hostileThreshold": -20.5, "relations": [["a", "b", -70], {"a": "c", "b": "d", "value": 500}]})"), "one");
  Lib.LoadFromText(Doc("", R"(, "factions": {"relations": [["a", "b", 10], {"a": "e", "b": "f"}]})"), "two");
  // Relations from several documents are put one after another, 2 + 2, and the repeated pair isn't
  // merged until it is applied.
  EXPECT_EQ(Lib.Factions()["relations"].size(), 4u);
  TAIFactions F;
  Lib.ApplyFactions(F);
  EXPECT_EQ(F.Relation("a", "b"), 10);  // load order: the later entry wins
  // The value 500 is cut to 100, and the entry without a value gives 0. The four entries describe
  // three pairs, as a and b appear twice.
  EXPECT_EQ(F.Relation("c", "d"), 100);
  EXPECT_EQ(F.Relation("e", "f"), 0);
  EXPECT_EQ(F.Count(), 3);
  // The threshold from the first document stays, since the second gives none; -20.5 becomes -20.
  EXPECT_EQ(F.HostileThreshold, -20);
  TAIBehaviorLibrary Bad;
  // A wrong relation passes the load and is reported by ApplyFactions or Validate, with its index
  // in the joined list.
  Bad.LoadFromText(Doc("", R"(, "factions": {"relations": [5]})"), "x");
  EXPECT_EQ(ErrorOf([&] { Bad.ApplyFactions(F); }), "factions.relations[0]: neplatný záznam");
  TAIBehaviorLibrary Bad2;
  Bad2.LoadFromText(Doc("", R"(, "factions": {"relations": [["a", "b"]]})"), "x");
  EXPECT_EQ(ErrorOf([&] { Bad2.ApplyFactions(F); }), "factions.relations[0]: má být [\"frakce\", \"frakce\", číslo]");
  TTavrelStringList Messages;
  EXPECT_FALSE(Bad.Validate(Messages));
  EXPECT_EQ(Messages.Count(), 1);
}

TEST_F(AILibraryTest, ValidateWarnings) {
  // The first three behaviours can be applied but contradict themselves, broken can't be applied,
  // and fine must add no message.
  Lib.LoadFromText(Doc(R"(
    "calm_beast": {"profile": {"preset": "animal_passive", "aggression": 0, "fear": 0}},
    "loose": {"profile": {"preset": "magic_elemental", "leashRange": 0}},
    "brave": {"profile": {"preset": "leader", "fleeLifeFraction": 0.3}},
    "broken": {"rules": 5},
    "fine": {"profile": {"preset": "soldier"}})"),
                   "t");
  TTavrelStringList M;
  EXPECT_FALSE(Lib.Validate(M));
  // Four messages also show that checking goes on after a problem. They are compared by index, so
  // they have to come in the order of the document.
  ASSERT_EQ(M.Count(), 4);
  EXPECT_EQ(M[0], "calm_beast: varování – zvíře bez strachu i varování nikdy nezaútočí ani neuteče");
  EXPECT_EQ(M[1], "loose: varování – vyvolaná stvůra bez leashRange se může vzdálit od pána");
  EXPECT_EQ(M[2], "brave: varování – fearless potlačí zadaný fleeLifeFraction");
  EXPECT_EQ(M[3], "broken.rules: má být pole");
}

// Checks the data file from the source tree, so an edit there can fail this test without a change
// to the code. Validate must return true, and its messages are printed if it doesn't.
TEST(AILibraryData, TheGamesBehavioursValidate) {
  TAIBehaviorLibrary Lib;
  Lib.LoadFromText(ReadFileForTest(std::string(TAVREL_SOURCE_DIR) + "/data/ai/behaviors.json"), "behaviors.json");
  TTavrelStringList M;
  EXPECT_TRUE(Lib.Validate(M)) << M.Text();
  // These ids must exist in the file; renaming or removing one of them there fails here.
  for (const char* Id : {"soldier", "soldier_leader", "soldier_sniper", "guard", "civilian", "deer", "stag", "wolf",
                         "fox", "husky", "shiba", "donkey", "alpaca", "bull", "cow", "horse", "horse_white"})
    EXPECT_TRUE(Lib.HasBehavior(Id)) << Id;
  TAIFactions F;
  Lib.ApplyFactions(F);
  // The two factions must be hostile through the data alone, as nothing in this test sets a
  // relation.
  EXPECT_TRUE(F.IsHostile("modri", "cerveni"));
}

}  // namespace
}  // namespace tavrel
