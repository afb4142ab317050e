// TavrelScript in X3D Script nodes: reading and writing fields of every type, events sent at the
// triggering time, the loop guard, and the errors of loading and running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/TavrelSceneTestUtils.h"
#include "script/ScriptTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "script/TavrelInternalX3DScript.h"

namespace tavrel {
namespace {

using scenecoretest::SceneClockTestBase;
using test::ScriptTest;
using scenecoretest::TSceneTestWorld;

inline std::string ScriptDataUrl(const std::string& Name) {
  return FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/script/" + Name);
}

// The classic text of Field's value, white space runs made single spaces.
std::string FieldText(TX3DField& Field) {
  std::string Out;
  for (char C : x3dtest::ValueText(Field)) {
    const bool Space = C == ' ' || C == '\n' || C == '\r' || C == '\t';
    // A blank is dropped when nothing has been written yet or when the last character written is a
    // blank, so leading white space vanishes and a run shrinks to one space. For example "  1 \n 2
    // " becomes "1 2 " here, and the loop after this one cuts the last space.
    if (Space && (Out.empty() || Out.back() == ' ')) continue;
    Out += Space ? ' ' : C;
  }
  while (!Out.empty() && Out.back() == ' ') Out.pop_back();
  return Out;
}

// A scene of a fixture with events on; TavrelScript registered while it lives.
struct ScriptNodeTest : SceneClockTestBase {
  TSceneTestWorld World{nullptr};
  TTavrelSceneCore* Scene = nullptr;
  void SetUp() override {
    SceneClockTestBase::SetUp();
    // The language is registered before a scene exists, because loading a scene creates its Script
    // nodes and compiles their programs.
    RegisterTavrelScript();
    Scene = new TTavrelSceneCore(&World);
    World.Add(Scene);
  }
  void TearDown() override {
    // The fixture frees the scene itself, while World is still alive, and does so before
    // FinalizeTavrelScript, since the nodes of the scene hold programs of that language.
    delete Scene;
    Scene = nullptr;
    FinalizeTavrelScript();
    SceneClockTestBase::TearDown();
  }
  void Load(const std::string& Name) {
    Scene->Load(ScriptDataUrl(Name));
    // Events are turned on only after the load. The tests that read output events or send input
    // events depend on this step, so a test that calls Scene->Load directly must repeat it.
    Scene->SetProcessEvents(true);
  }
  // The scenes used with this fixture must name their Script node S with DEF; the accessors below
  // go through that name.
  TX3DNode* ScriptNode() { return scenecoretest::NamedNode<TX3DNode>(*Scene, "S"); }
  template <class T>
  T& Field(const std::string& Name) {
    auto* F = dynamic_cast<T*>(ScriptNode()->FieldOrEvent(Name));
    EXPECT_NE(F, nullptr) << Name;
    return *F;
  }
};

TEST_F(ScriptNodeTest, ReadsAndWritesEveryFieldType) {
  // The collector has to exist before Load, since the note about SFNode is raised while the scene
  // loads.
  test::TScriptWarnings Warnings;
  Load("fields.x3dv");
  EXPECT_EQ(Warnings.Warnings,
            std::vector<std::string>{"X3D: Note that TavrelScript is not yet suitable to process values of type SFNode"});
  // The expected texts show how values print. A list of one element prints bare, as "7 8" for mv2,
  // while a longer one gets brackets and a comma after its last element too, as in "[ 10, 2, ]".
  // The comparison is by text, so the "-0" entries of m3d demand a negative zero and would not
  // match "0".
  const std::vector<std::pair<std::string, std::string>> Expected = {
      {"i", "5"}, {"mi", "[ 10, 2, ]"}, {"f", "3"}, {"d", "5"}, {"mf", "[ 1, 5, ]"}, {"md", "[ 3, 3, ]"},
      {"mt", "[ 4, 0, ]"}, {"b", "TRUE"}, {"mb", "FALSE"}, {"s", "\"abcd\""}, {"ms", "[ \"x\", \"y\", \"z\", ]"},
      {"v2", "2 4"}, {"mv2", "7 8"}, {"v3", "2 -1 0"}, {"mv3", "[ 1 2 3, 1 2 3, ]"}, {"c", "1 1 0"},
      {"mc", "0 1 0"}, {"v4", "-1 -2 -3 -4"}, {"mv4", "-1 -2 -3 -4"}, {"ca", "0 0 1 0.5"},
      {"mca", "[ 1 0 0 1, 1 0 0 1, ]"}, {"v2d", "3 6"}, {"mv2d", "3 6"}, {"v3d", "0.1 0.2 0.3"},
      {"mv3d", "[ 0.1 0.2 0.3, 0.1 0.2 0.3, ]"}, {"v4d", "0.5 1 1.5 2"}, {"mv4d", "0.5 1 1.5 2"},
      {"r", "1 0 0 0.5"}, {"mr", "[ 1 0 0 0.5, 1 0 0 0.5, ]"}, {"m3", "2 0 0 0 2 0 0 0 2"},
      {"mm3", "2 0 0 0 2 0 0 0 2"}, {"m4", "2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 2"},
      {"mm4", "[ 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1, ]"},
      {"m3d", "-1 -0 -0 -0 -1 -0 -0 -0 -1"}, {"mm3d", "-1 -0 -0 -0 -1 -0 -0 -0 -1"},
      {"m4d", "3 0 0 0 0 3 0 0 0 0 3 0 0 0 0 3"}, {"mm4d", "3 0 0 0 0 3 0 0 0 0 3 0 0 0 0 3"},
      {"img", "2 1 3 0xFF0000 0x0000FF"}, {"n", "NULL"}, {"big", "1"}};
  for (const auto& [Name, Text] : Expected)
    EXPECT_EQ(FieldText(*static_cast<TX3DField*>(ScriptNode()->FieldOrEvent(Name))), Text) << Name;
  // The field t stays out of the table because its exact value depends on the clock. The strict
  // bound also demands that the scene time added to 3 was above zero.
  EXPECT_GT(Field<TSFTime>("t").Value(), 3.0);  // 3 plus the scene time
}

// Receives the values of an output event.
struct TIntEvents {
  std::vector<int32_t> Values;
  // The callback keeps a pointer to this object, so the object must stay at its address for as
  // long as the event can send. The cast relies on the event carrying SFInt32 values.
  void Listen(TX3DEvent* E) {
    E->AddReceiver(TX3DEventReceive::FromCallable(this, [this](TX3DEvent*, TX3DField* V, const TX3DTime&) {
      Values.push_back(static_cast<TSFInt32*>(V)->Value());
    }));
  }
};

struct ScriptEventsTest : ScriptNodeTest {
  TIntEvents Out;
  void SetUp() override {
    ScriptNodeTest::SetUp();
    Load("events.x3dv");
    // Listening has to wait for Load, because the event belongs to the loaded node, and has to
    // come before the first Send for Out to see its values.
    Out.Listen(static_cast<TX3DEvent*>(ScriptNode()->FieldOrEvent("out")));
  }
  // The second part of the stamp is fixed at 0, so two calls with the same Time carry equal
  // stamps, which the loop guard test relies on. V lives only for the duration of the call.
  void Send(const std::string& Event, float Value, double Time) {
    TSFFloat V(nullptr, false, Event, Value);
    static_cast<TX3DEvent*>(ScriptNode()->FieldOrEvent(Event))->Send(&V, TX3DTime{Time, 0});
  }
  int32_t Int(const std::string& Name) { return Field<TSFInt32>(Name).Value(); }
};

TEST_F(ScriptEventsTest, SendsAtTheTriggeringTimeAndBreaksLoops) {
  tavrel::testing::TLogLines Log;
  Send("go", 2, 10);
  EXPECT_EQ(Field<TSFFloat>("foo").Value(), 2.0f);
  EXPECT_EQ(Int("fooRuns"), 1);  // foo_changed ran foo inside the sending
  EXPECT_EQ(Int("backRuns"), 1);
  EXPECT_EQ(Out.Values, std::vector<int32_t>{7});  // out := 8 of the nested run is the same stamp
  EXPECT_EQ(Log.CountContaining("X3D Script: Sending event out from Script ignored at <= timestamp (10.00, while last event "
                      "was on 10.00). Potential loop avoided"),
            1);
  // The same stamp again sends nothing; after a time reset it passes.
  Send("go", 1, 10);
  // The value 1 would have raised foo to 3 if the event had run again, so 2 proves it was held
  // back.
  EXPECT_EQ(Field<TSFFloat>("foo").Value(), 2.0f);
  EXPECT_EQ(Out.Values, std::vector<int32_t>{7});
  Scene->ResetTime(10);
  Send("go", 1, 10);
  // The program adds the sent value to foo: 0 + 2 gave 2 at first, and now 2 + 1 gives 3.
  EXPECT_EQ(Field<TSFFloat>("foo").Value(), 3.0f);
  EXPECT_EQ(Out.Values, (std::vector<int32_t>{7, 7}));
}

TEST_F(ScriptEventsTest, RunTimeErrorsWarnAndSendNothing) {
  test::TScriptWarnings Warnings;
  Send("boom", 0, 10);
  // A later time than that of the first event keeps the loop guard out of the picture, so the
  // second warning comes from the program itself.
  Send("boom2", 0, 11);
  EXPECT_EQ(Warnings.Warnings,
            (std::vector<std::string>{
                "X3D: Error when executing TavrelScript: Invalid index 2 for vector_get on 2-element vector",
                "X3D: Error when executing TavrelScript: \"x\" is an invalid integer"}));
  EXPECT_EQ(Field<TSFFloat>("foo").Value(), 0.0f);
  EXPECT_TRUE(Out.Values.empty());
  Send("go", 1, 12);  // what the failed runs assigned is not sent later either
  // Counting starts from 0 again, 0 + 1 = 1, so nothing the failed runs assigned was left in the
  // script's variables.
  EXPECT_EQ(Field<TSFFloat>("foo").Value(), 1.0f);
  EXPECT_EQ(Out.Values, std::vector<int32_t>{7});
}

TEST_F(ScriptNodeTest, AProgramThatDoesNotParseFallsBackToTheNextUrl) {
  test::TScriptWarnings Warnings;
  Load("fallback.x3dv");
  // This must be an ASSERT, because the next check reads element 0.
  ASSERT_EQ(Warnings.Warnings.size(), 1u);
  // A find from the end limited to position 0 is a test for "begins with". The rest of the message
  // holds a URL that depends on the test directory, so it is not compared.
  EXPECT_EQ(Warnings.Warnings[0].rfind("X3D: Exception ETavScriptParserError when loading Script from URL ", 0), 0u)
      << Warnings.Warnings[0];
  EXPECT_TRUE(Field<TSFBool>("ok").Value());
}

TEST_F(ScriptNodeTest, ImageLoadResolvesAgainstTheNodeBaseUrl) {
  tavrel::testing::TTempDir Dir;
  auto Image = TGrayscaleImage::StaticClass().Create(5, 3);
  std::memset(Image->RawPixels(), 200, Image->Size());
  SaveImage(*Image, FilenameToFileUrl(Dir / "tex.png"));
  // The scene is written next to tex.png and names it by a relative path, so the load can succeed
  // only through the URL of the scene file. The field starts as an empty 0 x 0 image, which lets
  // the width below prove that the script replaced it.
  tavrel::testing::WriteFile(Dir / "load.x3dv", "#X3D V3.2 utf8\nPROFILE Interchange\n"
                                                 "DEF S Script { initializeOnly SFImage img 0 0 1\n"
                                                 "  url \"tavrelscript: function initialize(time) "
                                                 "img := image_load('tex.png')\" }\n");
  Scene->Load(FilenameToFileUrl(Dir / "load.x3dv"));
  Scene->SetProcessEvents(true);
  const TTavrelImage* Loaded = Field<TSFImage>("img").Value();
  ASSERT_NE(Loaded, nullptr);
  EXPECT_EQ(Loaded->Width(), 5u);
  // Indexes start at 0, so (4, 2) is the last pixel of the 5 x 3 image.
  EXPECT_EQ(*Loaded->PixelPtr(4, 2), 200);
}

// The bridge on fields without a node: SFEnum indexes outside the names, outputs not refreshed.
TEST_F(ScriptTest, X3DEnumIndexesOutsideTheNamesAreNotWritten) {
  static const std::string Names[] = {"A", "B"};
  TSFEnum E(nullptr, false, "e", Names, 2, 0);
  TX3DTime Last = OldestX3DTime();
  std::unique_ptr<TTavScriptValue> V(CreateScriptValueForX3D(&E));
  EXPECT_EQ(V->ClassType(), TTavScriptInteger::StaticClass());
  test::TScriptWarnings Warnings;
  // With two names the valid indexes are 0 and 1. So 1 is written, while 2 and -1 lie just past
  // either end and give one warning apiece.
  for (int64_t Index : {1, 2, -1}) {
    static_cast<TTavScriptInteger*>(V.get())->SetValue(Index);
    SendScriptValueToX3D(V.get(), &E, Last, TX3DTime{1, 0});
    // The modified mark is cleared for a refused index as well, so the bad value does not stay
    // pending.
    EXPECT_FALSE(V->Modified());
  }
  EXPECT_EQ(E.Value(), 1);
  EXPECT_EQ(Warnings.Warnings.size(), 2u);
  // V still holds the refused -1 at this point; reading the field back brings it in line with the
  // 1 that E kept.
  SetScriptValueFromX3D(V.get(), &E);
  EXPECT_EQ(static_cast<TTavScriptInteger*>(V.get())->Value(), 1);
}

}  // namespace
}  // namespace tavrel
