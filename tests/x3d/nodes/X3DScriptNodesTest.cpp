// Script nodes on a double of the scripting language: which "url" entry loads (JavaScript refused,
// remote entries only with blocking downloads, loading errors as warnings), the variables a
// program gets, functions run for declared events with their time stamps, run-time errors, and
// compiled handlers run by the scene.
#include "X3DNodesTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/HttpTestServer.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DScriptLanguage.h"
#include "x3d/nodes/generated/X3DNodesEventUtilities.h"
#include "x3d/nodes/generated/X3DNodesScripting.h"

namespace x3dtest {
namespace {

// The class name matters: it appears in the warning text that LoadingFailuresAreWarnings expects.
TAVREL_EXCEPTION(EScriptDoubleSyntaxError, EX3DScriptError);

// A program of the double: one function a line, "name parameter-count [variable [fail]]". A call
// logs "name(value,time)" or "name(time)"; a function with a variable assigns it the time (a
// float output event), and with "fail" raises a run-time error after that.
class TScriptProgramDouble : public TX3DScriptProgram {
 public:
  struct TFunction {
    int Params = 0;
    std::string Variable;
    bool Fail = false;
  };
  std::map<std::string, TFunction> Functions;
  std::vector<TX3DFieldOrEvent*> Variables;
  // Calls and Resets point into the language double that compiled the program, so the program must
  // be destroyed before that double.
  std::vector<std::string>* Calls = nullptr;
  int* Resets = nullptr;
  // Call fills this and SendAssigned empties it, so nothing goes out until the caller asks for it
  // with a stamp.
  std::vector<std::pair<TX3DEvent*, float>> Assigned;

  void Call(const std::string& Name, const TX3DField* Value, double Time) override {
    // A call that threw leaves its assignments behind. Clearing them first keeps them from being
    // sent with the results of the next call.
    Assigned.clear();
    // The call is logged before the lookup and the checks, so calls to undefined functions and
    // calls that fail appear in the log too.
    Calls->push_back(Name + "(" + (Value ? TEventLog::Text(const_cast<TX3DField*>(Value)) + "," : "") +
                     TEventLog::Num(Time) + ")");
    const auto F = Functions.find(Name);
    if (F == Functions.end()) return;
    // The time always counts as one parameter and a value adds another: an event handler gets 2,
    // while initialize and shutdown get 1.
    const int Got = Value ? 2 : 1;
    if (Got != F->second.Params)
      throw EX3DScriptError("Function \"" + Name + "\" has " + std::to_string(F->second.Params) +
                            " parameters, called with " + std::to_string(Got));
    // The cast is valid only if the program text names an output event here, since Variables holds
    // plain fields such as "speed" as well.
    for (TX3DFieldOrEvent* V : Variables)
      if (V->X3DName() == F->second.Variable) Assigned.emplace_back(static_cast<TX3DEvent*>(V), float(Time));
    // Failing after the assignment leaves values pending, which lets a test show that the node
    // does not send them.
    if (F->second.Fail) throw EX3DScriptError("run-time failure");
  }
  void SendAssigned(const TX3DTime& Stamp) override {
    for (const auto& [E, V] : Assigned) {
      TSFFloat Value(nullptr, false, std::string(), V);
      E->Send(&Value, Stamp);
    }
    Assigned.clear();
  }
  void ResetLastEventTimes() override { ++*Resets; }
};

// Calls and Resets add up over all programs compiled by this object, while VariableNames and
// BaseUrl describe the latest successful compilation only.
class TScriptLanguageDouble : public TX3DScriptLanguage {
 public:
  std::vector<std::string> Calls, VariableNames;
  std::string BaseUrl;
  int Resets = 0;
  std::unique_ptr<TX3DScriptProgram> Compile(const std::string& Source, const std::vector<TX3DFieldOrEvent*>& Variables,
                                             const std::string& Base) override {
    auto P = std::make_unique<TScriptProgramDouble>();
    TTavrelStringList Lines;
    Lines.SetText(Source);
    for (int32_t I = 0; I < Lines.Count(); ++I) {
      // Blank lines are skipped but still counted, so the number in a syntax error is the line's
      // place in the whole source.
      if (Lines[I].empty()) continue;
      std::istringstream S(Lines[I]);
      std::string Name, Fail;
      TScriptProgramDouble::TFunction F;
      if (!(S >> Name >> F.Params)) throw EScriptDoubleSyntaxError("Syntax error in line " + std::to_string(I + 1));
      // Both words are optional. For "speed 2" the reads fail and leave them empty, so the
      // function assigns nothing and does not fail.
      S >> F.Variable >> Fail;
      F.Fail = Fail == "fail";
      P->Functions[Name] = F;
    }
    P->Variables = Variables;
    P->Calls = &Calls;
    P->Resets = &Resets;
    VariableNames.clear();
    for (TX3DFieldOrEvent* V : Variables) VariableNames.push_back(V->X3DName());
    BaseUrl = Base;
    return P;
  }
};

// Language is declared before Previous because members are initialized in that order, and the
// initializer of Previous registers the address of Language.
struct ScriptNodesTest : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterX3DModelFormats();
  }
  TScriptLanguageDouble Language;
  TX3DScriptLanguage* Previous = RegisterX3DScriptLanguage(&Language);
  TFakeEventsEngine Engine;
  tavrel::testing::TTempDir Dir;
  TScriptNode* Node = nullptr;
  TEventLog Log;
  TWarnings W;

  ~ScriptNodesTest() override {
    // The node goes first, while the language double that its program points into still exists.
    // The previous language is then put back, so no pointer to this fixture stays registered.
    delete Node;
    RegisterX3DScriptLanguage(Previous);
  }
  // A Script in Dir with these urls and declarations: inputOnly SFTime "touch", inputOnly SFBool
  // "check", outputOnly SFFloat "out", inputOutput SFFloat "speed" 1, initializeOnly SFInt32 "k" 2.
  void Make(const std::vector<std::string>& Urls) {
    // Node is overwritten without being freed, so a test that calls Make again must delete the old
    // node first. The base URL lies in Dir, so relative entries such as "page.html" resolve to
    // files written there.
    Node = new TScriptNode("", FilenameToFileUrl(Dir / "scene.x3dv"));
    Node->SetScene(&Engine);
    // The entries go straight into the list and not through the field's input event, which would
    // be a request to reload.
    for (const std::string& U : Urls) Node->FdUrl->Items().Add(U);
    DeclareInterface(*Node, new TSFTimeEvent(Node, "touch", true));
    DeclareInterface(*Node, new TSFBoolEvent(Node, "check", true));
    DeclareInterface(*Node, new TSFFloatEvent(Node, "out", false));
    DeclareInterface(*Node, new TSFFloat(Node, true, "speed", 1.0f));
    DeclareInterface(*Node, new TSFInt32(Node, false, "k", 2));
    Log.Listen(Node, "out");
  }
  void Touch(double Value, const TX3DTime& Stamp) {
    static_cast<TSFTimeEvent*>(Node->AnyEvent("touch"))->Send(Value, Stamp);
  }
};

// "speed" assigns nothing, "check" declares one parameter although its event passes two, and
// "shutdown" assigns "out" and then fails. The tests below depend on each of these.
const char* const Program = "tavrelscript:\ninitialize 1 out\ntouch 2 out\nspeed 2\ncheck 1 out\nshutdown 1 out fail";

TEST_F(ScriptNodesTest, JavaScriptIsRefusedAndTheNextEntryRuns) {
  const std::string Js = "javascript:function initialize() { }";
  Make({Js, Program});
  EXPECT_EQ(Node->AllowedInterfaceAccess(),
            (TX3DAccessTypes{atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput}));
  EXPECT_EQ(Node->CDataField(), Node->FdUrl);
  // Initializing picks the script: the first entry is refused with a warning, the second is
  // compiled and its "initialize" runs at once, at the engine's time of 5.
  Node->SetInitialized(true);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "X3D|ECMAScript is not yet implemented, ignoring URL \"" + UrlForDisplay(Js) + "\"");
  EXPECT_TRUE(Node->Initialized());
  EXPECT_EQ(Node->ScriptType(), stTavrelScript);
  // The declared fields, then the output events.
  EXPECT_EQ(Language.VariableNames, (std::vector<std::string>{"speed", "k", "out"}));
  EXPECT_EQ(Language.BaseUrl, Node->BaseUrl());
  EXPECT_EQ(Language.Calls, (std::vector<std::string>{"initialize(5)"}));
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"out=5"}));
  EXPECT_EQ(Log.Stamps(), (std::vector<std::string>{"5+1"}));

  // An input event runs its function with the value and the scene's time; the assigned values go
  // out with the event's time stamp. An input-output field runs the function of its name.
  Engine.Time = 6;
  Touch(2.5, TX3DTime{6, 9});
  TSFFloat Speed(nullptr, false, "", 3.0f);
  Node->Field("speed")->EventIn()->Send(&Speed, TX3DTime{6, 10});
  EXPECT_EQ(Language.Calls, (std::vector<std::string>{"initialize(5)", "touch(2.5,6)", "speed(3,6)"}));
  // "speed" ran but has no variable to assign, so the log grows by the one value from "touch"
  // only.
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"out=5", "out=6"}));
  EXPECT_EQ(Log.Stamps().back(), "6+9");

  Node->ResetLastEventTimes();
  EXPECT_EQ(Language.Resets, 1);
  // Shutting down runs "shutdown"; its run-time error is a warning and sends nothing.
  Log.Clear();
  W.Clear();
  Node->SetInitialized(false);
  EXPECT_FALSE(Node->Initialized());
  EXPECT_EQ(Language.Calls.back(), "shutdown(6)");
  EXPECT_EQ(W.Last(), "X3D|Error when executing TavrelScript: run-time failure");
  // "shutdown" had already assigned 6 to "out" when it failed, so an empty log proves that the
  // pending value was dropped.
  EXPECT_TRUE(Log.Items.empty());
  EXPECT_NE(Node->Program(), nullptr);
  // Uninitialized, nothing runs.
  Touch(1, TX3DTime{7, 0});
  Node->ResetLastEventTimes();
  // The four calls are initialize, touch, speed and shutdown; the touch at time 7 added none.
  EXPECT_EQ(Language.Calls.size(), 4u);
  EXPECT_EQ(Language.Resets, 1);
}

TEST_F(ScriptNodesTest, AWrongParameterCountIsAWarningAndSendsNothing) {
  Make({Program});
  Node->SetInitialized(true);
  Log.Clear();
  // The event passes TRUE and the time, 2 parameters against the declared 1. The double logs the
  // call before it counts them, so the call is in the list although it failed.
  static_cast<TSFBoolEvent*>(Node->AnyEvent("check"))->Send(true, TX3DTime{5, 7});
  EXPECT_EQ(Language.Calls.back(), "check(TRUE,5)");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "X3D|Error when executing TavrelScript: Function \"check\" has 1 parameters, called with 2");
  EXPECT_TRUE(Log.Items.empty());
}

TEST_F(ScriptNodesTest, CompiledLinesRunTheScenesHandlers) {
  std::vector<std::string> Runs;
  // Name is captured by value because the handlers run after the loop variable is gone, and Runs
  // by reference so that they all add to one list.
  for (const char* Name : {"onTouch", "initialize", "touch"})
    Engine.RegisterCompiledScript(Name, [&Runs, Name](TX3DField* V, const TX3DTime&) {
      Runs.push_back(std::string(Name) + (V ? "=" + TEventLog::Text(V) : ""));
    });
  // A line "event=handler" maps one name to another, and a line without "=" uses the same name for
  // both. A handler named "touch" is registered as well, so running it in place of onTouch would
  // show. The line for speed counts as an entry although its handler does not exist.
  Make({"compiled:touch=onTouch\ninitialize\nspeed=missingHandler"});
  Node->SetInitialized(true);
  EXPECT_EQ(Node->ScriptType(), stCompiled);
  ASSERT_NE(Node->CompiledHandlers(), nullptr);
  EXPECT_EQ(Node->CompiledHandlers()->Count(), 3);
  EXPECT_EQ(Runs, (std::vector<std::string>{"initialize"}));
  Touch(4, At(5));
  // There is no line for "check" and none for "shutdown", so this event and the shutdown below run
  // nothing and give no warning.
  static_cast<TSFBoolEvent*>(Node->AnyEvent("check"))->Send(true, At(5));
  Node->SetInitialized(false);
  EXPECT_EQ(Runs, (std::vector<std::string>{"initialize", "onTouch=4"}));
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

TEST_F(ScriptNodesTest, LoadingFailuresAreWarnings) {
  tavrel::testing::WriteFile(Dir / "bad.tavrelscript", "initialize\n");
  tavrel::testing::WriteFile(Dir / "page.html", "<p>x</p>");
  const std::string Scene = FilenameToFileUrl(Dir / "scene.x3dv");
  const auto In = [&](const char* Name) { return UrlForDisplay(FilenameToFileUrl(Dir / Name)); };
  const char* const Ignored = "X3D|Script node ignored: no supported protocol found";
  struct TCase {
    std::vector<std::string> Urls;
    std::vector<std::string> Warnings;
    bool Loads;
  };
  // Entries are tried in order and each failure gives its own warning. The general "ignored"
  // warning follows only if no entry loads, so the last two cases, which have a usable second
  // entry, do not expect it.
  const TCase Cases[] = {
      {{}, {Ignored}, false},
      {{"", "page.html"},
       {"X3D|Script MIME type not recognized in URL \"" + In("page.html") + "\": text/html", Ignored},
       false},
      {{"bad.tavrelscript", "compiled:initialize"},
       {"X3D|Exception EScriptDoubleSyntaxError when loading Script from URL \"" + In("bad.tavrelscript") +
        "\": Syntax error in line 1"},
       true},
      {{"missing.tavrelscript", Program},
       {"X3D|Exception EDownloadError when loading Script from URL \"" + In("missing.tavrelscript") + "\": "},
       true},
  };
  for (const TCase& C : Cases) {
    Make(C.Urls);
    Node->SetInitialized(true);
    EXPECT_EQ(Node->Initialized(), C.Loads) << C.Urls.size();
    ASSERT_EQ(W.Count(), C.Warnings.size()) << W.Last();
    for (size_t I = 0; I < W.Count(); ++I) {
      const std::string Got = W.Items[I].first + "|" + W.Items[I].second;
      // Only the beginning is compared, since the expected text for the missing file stops before
      // the download error's own message.
      EXPECT_EQ(Got.substr(0, C.Warnings[I].size()), C.Warnings[I]);
    }
    W.Clear();
    delete Node;
    Node = nullptr;
  }

  // Without a registered language TavrelScript cannot load.
  RegisterX3DScriptLanguage(nullptr);
  Make({Program});
  Node->SetInitialized(true);
  EXPECT_FALSE(Node->Initialized());
  ASSERT_EQ(W.Count(), 2u);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(W.Items[0].second.rfind("Exception EX3DError when loading Script from URL", 0), 0u) << W.Items[0].second;
  EXPECT_EQ(W.Last(), Ignored);
}

TEST_F(ScriptNodesTest, RemoteEntriesNeedBlockingDownloads) {
  ASSERT_FALSE(EnableBlockingDownloads);
  tavrel::testing::TTestHttpServer Server;
  Make({Server.Url("/ok.txt"), "compiled:initialize"});
  Node->SetInitialized(true);
  EXPECT_EQ(Node->ScriptType(), stCompiled);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last().rfind("X3D|Exception EDownloadError when loading Script from URL \"" +
                               UrlForDisplay(Server.Url("/ok.txt")) + "\"",
                           0),
            0u)
      << W.Last();
  // The entry is refused before the server is contacted, not after a failed answer.
  EXPECT_EQ(Server.Requests(), 0);
  delete Node;
  Node = nullptr;
  W.Clear();

  // Allowed, the server's text/plain answer is taken for JavaScript.
  EnableBlockingDownloads = true;
  Make({Server.Url("/ok.txt")});
  Node->SetInitialized(true);
  // The flag is global, so it is switched off before the checks: a failing ASSERT returns early
  // and would otherwise leave it on for later tests.
  EnableBlockingDownloads = false;
  EXPECT_FALSE(Node->Initialized());
  EXPECT_EQ(Server.Requests(), 1);
  ASSERT_EQ(W.Count(), 2u);
  EXPECT_EQ(W.Items[0].second,
            "ECMAScript is not yet implemented, ignoring URL \"" + UrlForDisplay(Server.Url("/ok.txt")) + "\"");
}

TEST_F(ScriptNodesTest, AUrlEventReloadsTheScript) {
  Make({"compiled:initialize"});
  Node->SetInitialized(true);
  EXPECT_EQ(Node->ScriptType(), stCompiled);
  TMFString Value(nullptr, false, "", {Program});
  // The event replaces the list and the node switches to the new script without leaving its
  // initialized state. The new program's "initialize" has run by the time Send returns.
  Node->FdUrl->EventIn()->Send(&Value, At(5));
  EXPECT_TRUE(Node->Initialized());
  EXPECT_EQ(Node->ScriptType(), stTavrelScript);
  EXPECT_EQ(Language.Calls, (std::vector<std::string>{"initialize(5)"}));
}

TEST_F(ScriptNodesTest, ReadFromXmlWithRoutedEvents) {
  tavrel::testing::WriteFile(
      Dir / "scene.x3d",
      "<X3D version=\"3.2\" profile=\"Interchange\"><Scene>"
      "<TimeTrigger DEF=\"T\"/>"
      "<Script DEF=\"S\">"
      "<field name=\"touch\" type=\"SFTime\" accessType=\"inputOnly\"/>"
      "<field name=\"out\" type=\"SFFloat\" accessType=\"outputOnly\"/>"
      "<![CDATA[tavrelscript:\ntouch 2 out]]></Script>"
      "<ROUTE fromNode=\"T\" fromField=\"triggerTime\" toNode=\"S\" toField=\"touch\"/>"
      "</Scene></X3D>\n");
  TX3DNode* Root = LoadNode(FilenameToFileUrl(Dir / "scene.x3d"));
  ASSERT_NE(Root, nullptr);
  auto* S = dynamic_cast<TScriptNode*>(Root->FindNodeByName(TScriptNode::StaticClassInfo(), "S", {}));
  auto* T = dynamic_cast<TTimeTriggerNode*>(Root->FindNodeByName(TTimeTriggerNode::StaticClassInfo(), "T", {}));
  ASSERT_TRUE(S && T);
  EXPECT_EQ(S->FdUrl->Items().Count(), 1);
  // The scene is set by hand before initialization, because the script takes the time it passes to
  // its functions from there.
  S->SetScene(&Engine);
  Log.Listen(S, "out");
  S->SetInitialized(true);
  // The trigger turns the boolean into the event's own time, so "touch" gets the value 3 while its
  // time argument is the engine's 5. The double assigns that 5 to "out", which leaves with the
  // event's stamp 3+2.
  T->EventSet_boolean->Send(true, TX3DTime{3, 2});
  EXPECT_EQ(Language.Calls, (std::vector<std::string>{"initialize(5)", "touch(3,5)"}));
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"out=5"}));
  EXPECT_EQ(Log.Stamps(), (std::vector<std::string>{"3+2"}));
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  S->SetInitialized(false);
  // The Script belongs to the loaded graph and Node stays null in this test, so it is freed here
  // with the root and not by the fixture.
  delete Root;
}

}  // namespace
}  // namespace x3dtest
