// The battle view's automation: the frame benchmark's measuring and report, the screenshot at the
// 5th update, the recording at 30 frames per second of game time with "times.txt", and the demo
// player (its script, its steps with a scripted host, and the battle view as its host).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/LogTestUtils.h"
#include "base/TavrelParameters.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelTimeUtils.h"
#include "files/FilesTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameBench.h"
#include "game/views/GameDemo.h"
#include "game/views/GameHud.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "game/views/ViewsStartTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UITestUtils.h"
#include "transform/TavrelRootTransform.h"
#include "viewport/TavrelViewport.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

namespace quillan::automation_tests {
namespace {

using namespace tavrel;

// A clock that moves only when told.
TTimerValue AutomationClockTicks = 1;
// Handed to SetTimerSource as a plain function pointer, so it can carry no state of its own; that
// is why the tick count is a namespace variable shared by the tests.
TTimerValue ReadAutomationClock() { return AutomationClockTicks; }
// Converts seconds into ticks of TimerFrequency() and rounds to the nearest tick, so a step such
// as 12.5 ms is not cut short and many steps do not drift below the sum the tests expect.
void AdvanceAutomationClock(double Seconds) {
  AutomationClockTicks += static_cast<TTimerValue>(std::llround(Seconds * static_cast<double>(TimerFrequency())));
}

// Puts the hand-moved clock in place for the scope's lifetime. The destructor sets null and not an
// earlier source, so two of these must not be nested. The tick count is left where it was: the
// tests rely on differences between readings, not on a start value.
class TAutomationClockScope {
 public:
  TAutomationClockScope() { SetTimerSource(&ReadAutomationClock); }
  ~TAutomationClockScope() { SetTimerSource(nullptr); }
};

// The benchmark's state and report file, fresh for a test and restored afterwards.
class TBenchScope {
 public:
  // The old path is saved in the initializer list, before the body overwrites it. The reset drops
  // whatever an earlier test measured, so the next BenchFrame() counts as a first frame again.
  explicit TBenchScope(const std::string& ReportFile) : FSaved(BenchReportFile) {
    ResetBench();
    BenchReportFile = ReportFile;
  }
  // Resets before the path goes back, so a benchmark left running by a test cannot reach the next
  // one.
  ~TBenchScope() {
    ResetBench();
    BenchReportFile = FSaved;
  }

 private:
  std::string FSaved;
};

// Splits at line feeds. Text that ends in a line feed gives no empty last entry: "a\nb\n" gives
// "a" and "b", while a blank line in the middle is kept as an empty string. Empty text gives no
// lines, and the size checks on the reports depend on that.
std::vector<std::string> AutomationLines(const std::string& Text) {
  std::vector<std::string> R;
  size_t Start = 0;
  while (Start < Text.size()) {
    const size_t End = Text.find('\n', Start);
    R.push_back(Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return R;
}

// -----------------------------------------------------------------------------------------------
// The frame benchmark

TEST(GameBench, SummaryCountsOnlyFramesStrictlyLonger) {
  // No frames means no average to divide out, so the summary is empty text and not a line of
  // zeros.
  EXPECT_EQ(BenchSummary({}), "");
  // 20 ms exactly is not over 20 ms; 34 ms is over 33; 50 ms exactly is not over 50.
  const std::vector<float> Frames = {0.02f, 0.034f, 0.05f, 0.051f, 0.0167f, 0.0333f};
  // The six frames add up to 205 ms, printed as 0.2 s; 205 / 6 is 34.2 ms, or 29.3 FPS. Over 20 ms
  // come 34, 50, 51 and 33.3 ms. The 33.3 ms frame is not counted for 33 ms, which leaves three
  // there, and 51 ms alone passes 50.
  EXPECT_EQ(BenchSummary(Frames),
            "BENCH snímků 6 za 0.2 s: průměr 29.3 FPS (34.2 ms), nejhorší 51.0 ms, nad 20 ms 4, nad 33 ms 3, "
            "nad 50 ms 1");
  // An even 60 FPS: 300 frames of 16.7 ms make 5.0 s, and no frame passes the lowest limit.
  EXPECT_EQ(BenchSummary(std::vector<float>(300, 1.0f / 60)),
            "BENCH snímků 300 za 5.0 s: průměr 60.0 FPS (16.7 ms), nejhorší 16.7 ms, nad 20 ms 0, nad 33 ms 0, "
            "nad 50 ms 0");
}

// Each row sets up the options from nothing and names the seconds they should give. A value that
// is no number falls back to 30, a missing value gives 0, and a negative one is kept as it is but
// leaves the benchmark off, since it runs for more than zero seconds.
TEST(GameBench, TheOptionTurnsTheProfilerOn) {
  struct TCase {
    std::vector<std::string> Options;
    float Seconds;
  };
  const TCase Cases[] = {{{}, 0},
                         {{"--bench", "2.5"}, 2.5f},
                         {{"--bench", "abc"}, 30},
                         {{"--bench"}, 0},  // the last argument has no value
                         {{"--bench", "-3"}, -3},
                         {{"--swap-interval", "0"}, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Options));
    test::TParametersScope Scope({});
    // The options go in before TBenchScope resets the state, so the first reading of the fresh
    // state sees this row's options and not those of the row before.
    for (const std::string& O : C.Options) Parameters().Add(O);
    TBenchScope Bench("bench.txt");
    EXPECT_EQ(BenchEnabled(), C.Seconds > 0);
    EXPECT_FLOAT_EQ(BenchState().Seconds, C.Seconds);
    // The rows that expect "off" after a row that was "on" also show that the profiler does not
    // stay enabled from one reset to the next.
    EXPECT_EQ(FrameProfiler().Enabled(), C.Seconds > 0);
    if (C.Seconds > 0) {
      EXPECT_TRUE(FrameProfiler().LogSummary());
      EXPECT_EQ(FrameProfiler().FramesPerSummary(), 120);
    }
    // Without the benchmark a frame measures nothing (and sets no swap interval).
    tavrel::testing::TLogLines Log;
    if (C.Seconds <= 0) {
      EXPECT_FALSE(BenchFrame());
      EXPECT_FALSE(BenchState().Started);
      EXPECT_EQ(Log.CountContaining("Interval výměny bufferů"), 0);
    }
  }
  // Checked once more outside the loop, after the last scopes are gone.
  EXPECT_FALSE(FrameProfiler().Enabled());
}

// Drives BenchFrame() by hand with known frame lengths and compares the same result in three
// places: the log, the standard output and the report file.
TEST(GameBench, MeasuresFramesAndWritesTheReport) {
  tavrel::testing::TTempDir Dir;
  TAutomationClockScope Clock;
  test::TParametersScope Scope({"--bench", "1"});
  TBenchScope Bench(Dir / "bench.txt");
  tavrel::testing::TLogLines Log;
  ::testing::internal::CaptureStdout();
  // Without a main window there is no interval to set; the benchmark goes on.
  test::TParametersScope Vsync({"--no-vsync"});
  // The first call starts the clock and records no frame time, so the 70 clock steps below give
  // exactly 70 measured frames.
  EXPECT_FALSE(BenchFrame());
  EXPECT_EQ(Log.CountContaining("Bench: Interval výměny bufferů nejde nastavit."), 1);
  int32_t Frames = 0;
  bool Ended = false;
  while (!Ended && Frames < 100) {
    // Nine frames of 12.5 ms and then one of 34 ms, over and over. The limit of 100 frames keeps a
    // benchmark that does not end from hanging the test.
    AdvanceAutomationClock(Frames % 10 == 9 ? 0.034 : 0.0125);
    Ended = BenchFrame();
    ++Frames;
  }
  const std::string Out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(Ended);
  // 9 × 12.5 ms + 34 ms = 146.5 ms per ten frames: the 70th frame passes one second.
  EXPECT_EQ(Frames, 70);
  // After 69 frames 991.5 ms have passed, which is still short of the second; the 70th, a long
  // one, brings it to 1025.5 ms.
  ASSERT_EQ(BenchState().FrameTimes.size(), 70u);
  const std::string Summary = BenchSummary(BenchState().FrameTimes);
  // rfind with position 0 tests for a prefix. The text stops after "14." because the average is
  // 1025.5 / 70 = 14.65 ms, whose printed last digit depends on rounding.
  EXPECT_EQ(Summary.rfind("BENCH snímků 70 za 1.0 s: průměr 68.3 FPS (14.", 0), 0u) << Summary;
  // Every tenth frame is long, so 70 frames hold seven of 34 ms, and the same seven count as over
  // 20 and over 33 ms.
  EXPECT_NE(Summary.find("nejhorší 34.0 ms, nad 20 ms 7, nad 33 ms 7, nad 50 ms 0"), std::string::npos) << Summary;
  EXPECT_EQ(Log.CountContaining("Bench: " + Summary), 1);
  EXPECT_NE(Out.find(Summary + "\n"), std::string::npos);
  const std::vector<std::string> Lines = AutomationLines(tavrel::testing::ReadFile(Dir / "bench.txt"));
  ASSERT_EQ(Lines.size(), 71u);
  EXPECT_EQ(Lines[0], Summary);
  EXPECT_EQ(Lines[1], "12.50");
  EXPECT_EQ(Lines[10], "34.00");
}

TEST(GameBench, AReportThatCannotBeWrittenIsLogged) {
  tavrel::testing::TTempDir Dir;
  TAutomationClockScope Clock;
  test::TParametersScope Scope({"--bench", "0.05"});
  // A folder where a file stands.
  tavrel::testing::WriteFile(Dir / "file", "");
  // The path goes through "file" as if it were a folder, so opening the report must fail whatever
  // rights the test runs with.
  TBenchScope Bench(Dir / "file/bench.txt");
  tavrel::testing::TLogLines Log;
  ::testing::internal::CaptureStdout();
  bool Ended = false;
  for (int32_t I = 0; I < 10 && !Ended; ++I) {
    // The first step is used up by the call that starts the clock. After that 20, 40 and 60 ms are
    // measured, so the third frame passes the 50 ms asked for.
    AdvanceAutomationClock(0.02);
    Ended = BenchFrame();
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Ended);
  // The summary still reaches the log when the report cannot be written, and the benchmark ends as
  // usual.
  EXPECT_EQ(Log.CountContaining("Bench: BENCH snímků 3 za"), 1);
  EXPECT_EQ(Log.CountContaining("Bench: bench.txt nejde zapsat: "), 1);
}

// Swaps the window platform for a recording fake, so the calls for the swap interval can be read
// back as text.
TEST(GameBench, SwapIntervalOfTheMainWindow) {
  auto P = std::make_unique<TWindowPlatformFake>();
  // A plain pointer is kept because SetWindowPlatform takes the ownership. It stays good until the
  // saved platform is put back at the end.
  TWindowPlatformFake* Fake = P.get();
  auto Saved = SetWindowPlatform(std::move(P));
  // Finalized once the fake is in place and again before the fake is taken away, so no application
  // state made on one platform is carried over to the other.
  ApplicationFinalize();
  {
    // The window lives in an inner block: it has to be destroyed while the fake platform is still
    // installed, before the last ApplicationFinalize().
    TTavrelWindow W;
    W.Open();
    Application().SetMainWindow(&W);
    tavrel::testing::TLogLines Log;
    SetSwapInterval(0);
    Fake->AcceptSwapInterval = false;
    SetSwapInterval(2);
    // The refused interval 2 reaches the platform as well; the refusal shows in the log alone, as
    // the second of the two messages below.
    EXPECT_EQ(Fake->CallsStartingWith("SetSwapInterval"),
              (std::vector<std::string>{"SetSwapInterval 1 0", "SetSwapInterval 1 2"}));
    EXPECT_EQ(Log.CountContaining("Bench: Interval výměny bufferů 0."), 1);
    EXPECT_EQ(Log.CountContaining("Bench: Interval výměny bufferů nejde nastavit."), 1);
    // The benchmark's first frame: "--swap-interval" with a bad number means 1.
    Fake->AcceptSwapInterval = true;
    TAutomationClockScope Clock;
    test::TParametersScope Scope({"--bench", "5", "--swap-interval", "x"});
    TBenchScope Bench("bench.txt");
    // The first benchmark frame sets the interval. "x" is no number and gives 1, which tells it
    // apart from the 0 and 2 asked for above.
    EXPECT_FALSE(BenchFrame());
    EXPECT_EQ(Fake->CallsStartingWith("SetSwapInterval").back(), "SetSwapInterval 1 1");
    // The main window is cleared before W leaves its block, so the application keeps no pointer to
    // a destroyed window.
    Application().SetMainWindow(nullptr);
  }
  ApplicationFinalize();
  SetWindowPlatform(std::move(Saved));
}

// -----------------------------------------------------------------------------------------------
// The demo's script and director, with a scripted host and a container of its own

TEST(GameDemoScript, ReadsStepsAndRefusesWhatIsNoScript) {
  // A field of the wrong type, like "hold":"x", is read as missing and does not refuse the script.
  // The entry 7 is no object, yet it stays as a step with an empty Do, so the later steps keep
  // their numbers.
  const std::vector<TDemoStep> A = ParseDemoScript(
      R"([{"do":"click","at":"enemy","s":0.8,"hold":"x","after":1},7,{"do":"key","key":"f9","label":"Boj"}])");
  ASSERT_EQ(A.size(), 3u);
  EXPECT_EQ(A[0].Do, "click");
  EXPECT_EQ(A[0].At, "enemy");
  EXPECT_FLOAT_EQ(A[0].S.value_or(-1), 0.8f);
  EXPECT_FALSE(A[0].Hold.has_value());
  EXPECT_FLOAT_EQ(A[0].After.value_or(-1), 1);
  EXPECT_EQ(A[1].Do, "");
  EXPECT_EQ(A[2].Label, "Boj");
  // The list may stand alone or under "steps" in an object; both forms give the same steps.
  EXPECT_EQ(ParseDemoScript(R"({"steps":[{"do":"wait"}]})").size(), 1u);
  EXPECT_TRUE(ParseDemoScript("[]").empty());
  // Refused are text that is not JSON, an object without a list of steps, a bare number, an array
  // that is not closed, and brackets nested 500 deep, which must end in an exception and not in an
  // exhausted stack.
  for (const std::string& Bad : std::vector<std::string>{"not json", "{\"do\":\"wait\"}", "{\"steps\":5}", "5", "[{\"do\":\"wait\"}",
                                std::string(500, '[') + std::string(500, ']')}) {
    SCOPED_TRACE(Bad.substr(0, 30));
    EXPECT_THROW(ParseDemoScript(Bad), EDemoScriptError);
  }
}

// Names are matched without regard to case. A character is given for single letters and digits
// pressed without Ctrl, which is why "x" yields "x" while "ctrl+S" and "Enter" yield none.
TEST(GameDemoScript, KeyNames) {
  struct TCase {
    const char* Name;
    bool Known;
    uint8_t Key;
    bool Ctrl;
    const char* Character;
  };
  const TCase Cases[] = {{"Enter", true, keyEnter, false, ""}, {"ctrl+S", true, keyS, true, ""},
                         {"x", true, keyX, false, "x"},        {"7", true, key7, false, "7"},
                         {"PageDown", true, keyPageDown, false, ""}, {"ctrl+9", true, key9, true, ""},
                         {"f5", false, 0, false, ""},          {"", false, 0, false, ""},
                         {"ctrl+", false, 0, true, ""},        {"ž", false, 0, false, ""}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    uint8_t Key = 0;
    bool Ctrl = false;
    std::string Character;
    ASSERT_EQ(TDemoDirector::DemoKey(C.Name, Key, Ctrl, Character), C.Known);
    // For a refused name just the answer is compared; the values left in the out parameters do not
    // count.
    if (!C.Known) continue;
    EXPECT_EQ(Key, C.Key);
    EXPECT_EQ(Ctrl, C.Ctrl);
    EXPECT_EQ(Character, C.Character);
  }
}

// A host whose targets are fixed points; it records what the director asks of it.
class TScriptedDemoHost : public TDemoHost {
 public:
  // Looks the name up in the list by plain search. On a miss ScreenPoint is left untouched, so a
  // caller has to go by the returned value.
  bool TargetPosition(const std::string& At, TVector2& ScreenPoint) override {
    for (const auto& [Name, P] : Targets)
      if (Name == At) {
        ScreenPoint = P;
        return true;
      }
    return false;
  }
  bool IsIdle() override { return Idle; }
  bool IsFinished() override { return Over; }
  // Writes the arguments down unchanged, so a test sees which values the director passes for
  // fields the script leaves out.
  void MoveCamera(const std::string& At, float Dist, float Yaw, float Pitch) override {
    Calls.push_back(Format("camera %s %g %g %g", At, Dist, Yaw, Pitch));
  }
  void DemoFinished() override { Calls.push_back("finished"); }
  // Targets under a panel: those of Revealed come into view when the camera turns to them.
  bool TargetInView(const std::string& At) override { return std::find(Hidden.begin(), Hidden.end(), At) == Hidden.end(); }
  // The call is recorded even when it changes nothing. A target in Revealed leaves Hidden at once,
  // without any frames for a camera to turn, and one outside Revealed stays hidden for good.
  void BringIntoView(const std::string& At) override {
    Calls.push_back("reveal " + At);
    if (std::find(Revealed.begin(), Revealed.end(), At) != Revealed.end()) std::erase(Hidden, At);
  }
  std::vector<std::pair<std::string, TVector2>> Targets;
  std::vector<std::string> Hidden, Revealed;
  bool Idle = false, Over = false;
  std::vector<std::string> Calls;
};

// Records the input that reaches it, and whether the director was injecting it.
class TDemoInputRecorder : public TTavrelUserInterface {
 public:
  // Takes a reference to the fixture's pointer, not its value: the recorder is built before a
  // director exists, and through the reference it sees the one set later by Make(). The argument
  // must be a variable of exactly this pointer type, as a converted pointer would be a temporary
  // and leave the reference dangling.
  explicit TDemoInputRecorder(const TDemoDirector* const& ADirector) : TTavrelUserInterface(nullptr), Director(ADirector) {
    SetFullSize(true);
  }
  static std::string Describe(const TInputPressRelease& Event) {
    if (Event.EventType != itKey) return "mouse";
    return Format("key %d%s '%s'", static_cast<int>(Event.Key), Event.ModifiersDown.Contains(mkCtrl) ? " ctrl" : "",
                  Event.KeyString);
  }
  // Notes the event together with the director's state at that very moment, since Injecting() is
  // over by the time the test looks. The position is kept for the left button alone. Returning
  // true marks the event as handled.
  bool Press(const TInputPressRelease& Event) override {
    Events.push_back("press " + Describe(Event) + " " + Injected());
    if (Event.IsMouseButton(buttonLeft)) Clicks.push_back(Event.Position);
    return true;
  }
  bool Release(const TInputPressRelease& Event) override {
    Events.push_back("release " + Describe(Event));
    return true;
  }
  // Counts the motions so a test can tell a cursor that travels from one that jumps to its target.
  bool Motion(const TInputMotion& Event) override {
    ++Motions;
    Last = Event.Position;
    return true;
  }
  std::string Injected() const { return Director && Director->Injecting() ? "injected" : "real"; }
  const TDemoDirector* const& Director;
  std::vector<std::string> Events;
  std::vector<TVector2> Clicks;
  int32_t Motions = 0;
  TVector2 Last;
};

// Builds a small tree, the container holding the view and the view holding the recorder, all full
// size, so whatever the director injects through the container ends at the recorder. There is no
// battle here, and the director gets null in its place.
class GameDemoDirector : public ::testing::Test {
 protected:
  GameDemoDirector() : Recorder(Director) {
    RegisterUIControls();
    Container.Controls().InsertFront(&View);
    View.SetFullSize(true);
    View.InsertFront(&Recorder);
  }
  // The order matters: the director goes first because it holds pointers to the view, the
  // container and the host. The children are then taken out of their parents, since as members the
  // recorder is destroyed before the view and the view before the container.
  ~GameDemoDirector() override {
    Owned.reset();
    View.RemoveChild(&Recorder);
    Container.Controls().Remove(&View);
  }
  // Makes the director and then points Director at it, which is how the recorder learns of it.
  // Run() needs this call first, as it uses Owned without a check.
  TDemoDirector& Make(const std::string& Script) {
    Owned = std::make_unique<TDemoDirector>(nullptr, &View, &Container, &Host, ParseDemoScript(Script));
    Director = Owned.get();
    return *Owned;
  }
  // Frames of Dt until Seconds have passed.
  void Run(float Seconds, float Dt = 0.05f) {
    // The small tolerance absorbs the rounding of the summed float steps: a sum that lands a hair
    // below Seconds does not add another frame, so Run(0.7f) is 14 frames of 0.05 s.
    for (float T = 0; T < Seconds - 1e-4f; T += Dt) {
      Owned->Update(Dt);
      // The container hands the frame's pointer motion on.
      Container.EventUpdate();
    }
  }

  tavrel::test::TTestContainer Container{1000, 800};
  TTavrelUserInterface View{nullptr};
  TScriptedDemoHost Host;
  const TDemoDirector* Director = nullptr;
  TDemoInputRecorder Recorder;
  std::unique_ptr<TDemoDirector> Owned;
  tavrel::testing::TLogLines Log;
};

TEST_F(GameDemoDirector, AnEmptyScriptFinishesAtOnce) {
  TDemoDirector& D = Make("[]");
  // The cursor starts halfway across the 1000 by 800 container and at 0.45 of its height.
  EXPECT_FLOAT_EQ(D.Cursor().X, 500);
  EXPECT_FLOAT_EQ(D.Cursor().Y, 360);
  EXPECT_TRUE(D.CursorImage()->Exists());
  EXPECT_FALSE(D.CaptionPanel()->Exists());
  D.Update(0.016f);
  EXPECT_TRUE(D.Finished());
  // A further update after the end must not report it again, so the host is told once.
  D.Update(0.016f);
  EXPECT_EQ(Host.Calls, std::vector<std::string>{"finished"});
}

TEST_F(GameDemoDirector, UnknownStepsKeysAndTargetsAreLoggedAndSkipped) {
  TDemoDirector& D = Make(R"([{"do":"dance"},{"do":"key","key":"f5"},{"do":"wait","s":0.1},
                              {"do":"click","at":"enemy2"},{"do":"end"},{"do":"wait"}])");
  // An unknown key still holds its 0.7 s.
  Run(0.7f);
  EXPECT_FALSE(D.Finished());
  Run(0.3f);
  EXPECT_TRUE(D.Finished());
  // The unknown "dance" takes no time and sends nothing; the script goes straight on.
  EXPECT_EQ(Log.CountContaining("Demo: Neznámý krok dance"), 1);
  EXPECT_EQ(Log.CountContaining("Demo: Neznámá klávesa f5"), 1);
  // Steps are counted from 0 in the messages, so the click, the fourth entry, is step 3.
  EXPECT_EQ(Log.CountContaining("Demo: Krok 3: cíl \"enemy2\" nenalezen, přeskakuji"), 1);
  EXPECT_TRUE(Recorder.Events.empty());
  // "end" finishes the script before the last "wait" is reached.
  EXPECT_EQ(Host.Calls, std::vector<std::string>{"finished"});
}

TEST_F(GameDemoDirector, ClicksAfterTravelAndHold) {
  Host.Targets = {{"t", {100, 700}}};
  TDemoDirector& D = Make(R"([{"do":"click","at":"t","s":0.5,"hold":0.2,"after":0.3},{"do":"wait","s":5}])");
  Run(0.45f);
  // Phase 1 is the travel and phase 2 the rest on the target. After 0.45 s of the 0.5 s travel the
  // cursor is still on its way.
  EXPECT_EQ(D.Phase(), 1);
  EXPECT_TRUE(Recorder.Clicks.empty());
  EXPECT_GT(Recorder.Motions, 5);
  Run(0.25f);  // arrived, resting
  // At 0.7 s the travel is over and the hold of 0.2 s is about to end, so the click must not have
  // come yet.
  EXPECT_EQ(D.Phase(), 2);
  EXPECT_FLOAT_EQ(D.Cursor().X, 100);
  EXPECT_TRUE(Recorder.Clicks.empty());
  // The target moves while the cursor rests: it follows.
  Host.Targets[0].second = {120, 690};
  Run(0.1f);
  ASSERT_EQ(Recorder.Clicks.size(), 1u);
  EXPECT_FLOAT_EQ(Recorder.Clicks[0].X, 120);
  EXPECT_FLOAT_EQ(Recorder.Clicks[0].Y, 690);
  // Press and release come as a pair from one click, and the press arrives while the director says
  // it is injecting.
  EXPECT_EQ(Recorder.Events, (std::vector<std::string>{"press mouse injected", "release mouse"}));
  EXPECT_TRUE(D.ClickImage()->Exists());
  // The pause of 0.3 s after the click still belongs to the step, so the index moves on later than
  // the click.
  EXPECT_EQ(D.StepIndex(), 0);
  Run(0.35f);
  EXPECT_EQ(D.StepIndex(), 1);
  // The click's ring is gone 0.45 s after the click.
  EXPECT_TRUE(D.ClickImage()->Exists());
  Run(0.15f);
  EXPECT_FALSE(D.ClickImage()->Exists());
  // The flag is up just while an event is being delivered; left up, it would let real input pass
  // for the director's.
  EXPECT_FALSE(D.Injecting());
}

// A target out of the picture or under a panel: the camera turns to it before the cursor travels;
// one that stays hidden, or hides again before the click, is skipped with a message and never
// clicked where the panel is.
TEST_F(GameDemoDirector, HiddenTargetsAreBroughtIntoViewOrSkipped) {
  Host.Targets = {{"t", {100, 700}}, {"u", {200, 100}}};
  Host.Hidden = {"t", "u"};
  // Both targets start hidden, but the camera's turn helps "t" alone, so the first step succeeds
  // and the second has to give up.
  Host.Revealed = {"t"};
  TDemoDirector& D = Make(R"([{"do":"click","at":"t","s":0.2,"hold":0.1,"after":0.1},{"do":"click","at":"u"},
                              {"do":"click","at":"t","s":0.2,"hold":0.5},{"do":"wait","s":5}])");
  Run(0.7f);
  ASSERT_EQ(Recorder.Clicks.size(), 1u);
  EXPECT_FLOAT_EQ(Recorder.Clicks[0].X, 100);
  EXPECT_EQ(D.StepIndex(), 1);
  // The director asks for "u" once and then waits; it does not repeat the request on the frames
  // that follow.
  EXPECT_EQ(Host.Calls, (std::vector<std::string>{"reveal t", "reveal u"}));
  // "u" stays hidden: skipped two seconds later, without a click.
  Run(1.8f);
  EXPECT_EQ(D.StepIndex(), 1);
  Run(0.2f);
  EXPECT_EQ(D.StepIndex(), 2);
  EXPECT_EQ(Log.CountContaining("Demo: Krok 1: cíl \"u\" není vidět (mimo obraz nebo pod panelem), přeskakuji"), 1);
  // "t" hides while the cursor rests on it: no click.
  Run(0.3f);
  EXPECT_EQ(D.Phase(), 2);
  // "t" is still in Revealed, so another request would bring it back into view. That the step is
  // skipped shows that the director asks for no new turn once the cursor rests on its target.
  Host.Hidden = {"t"};
  Run(0.5f);
  EXPECT_EQ(D.StepIndex(), 3);
  EXPECT_EQ(Recorder.Clicks.size(), 1u);
  EXPECT_EQ(Log.CountContaining("Demo: Krok 2: cíl \"t\" není vidět (mimo obraz nebo pod panelem), přeskakuji"), 1);
}

TEST_F(GameDemoDirector, KeysCaptionsCameraAndIdle) {
  TDemoDirector& D = Make(R"([{"do":"caption","text":"Útok","sub":"","s":0.5},{"do":"key","key":"ctrl+s","hold":0.2},
                              {"do":"key","key":"x","label":"Klek"},{"do":"camera","yaw":90},
                              {"do":"idle","s":0.3},{"do":"idle"}])");
  D.Update(0.05f);
  // The caption does not hold up the script: it stays for its 0.5 s while the next step starts on
  // the following update. An empty "sub" hides the second line.
  EXPECT_TRUE(D.CaptionPanel()->Exists());
  EXPECT_EQ(D.CaptionTitle()->Caption(), "Útok");
  EXPECT_FALSE(D.CaptionSubtitle()->Exists());
  D.Update(0.05f);
  // Press and release go out in the same update, and "hold" is how long the step lasts afterwards.
  // With Ctrl down the event carries no text.
  EXPECT_EQ(Recorder.Events, (std::vector<std::string>{Format("press key %d ctrl '' injected", int(keyS)),
                                                       Format("release key %d ctrl ''", int(keyS))}));
  EXPECT_TRUE(D.KeyBox()->Exists());
  // Without a "label" the key box shows the key's name in capitals; the next key has its own label
  // and shows that one.
  EXPECT_EQ(D.KeyLabel()->Caption(), "CTRL+S");
  Run(0.25f);
  ASSERT_EQ(Recorder.Events.size(), 4u);
  EXPECT_EQ(Recorder.Events[2], Format("press key %d 'x' injected", int(keyX)));
  EXPECT_EQ(D.KeyLabel()->Caption(), "Klek");
  Run(0.75f);
  EXPECT_FALSE(D.CaptionPanel()->Exists());
  ASSERT_EQ(Host.Calls.size(), 1u);
  // Fields missing from the script arrive as an empty target, distance 0 and angle -1000, the
  // values that mean "leave as it is". The two spaces come from the empty target.
  EXPECT_EQ(Host.Calls[0], "camera  0 90 -1000");
  // The first idle waits for the player's turn, then its seconds; the second ends with the battle.
  const int32_t IdleStep = D.StepIndex();
  EXPECT_EQ(D.Steps()[static_cast<size_t>(IdleStep)].Do, "idle");
  Run(1.0f);
  EXPECT_EQ(D.StepIndex(), IdleStep);
  // The 0.3 s are counted from here and not from the step's start: a second has already gone by
  // with the step still waiting.
  Host.Idle = true;
  Run(0.2f);
  EXPECT_EQ(D.StepIndex(), IdleStep);
  Run(0.2f);
  EXPECT_EQ(D.StepIndex(), IdleStep + 1);
  // The second found the player's turn at once and waits its default 0.6 s.
  Run(0.5f);
  EXPECT_FALSE(D.Finished());
  Run(0.15f);
  EXPECT_TRUE(D.Finished());
  EXPECT_EQ(Host.Calls.back(), "finished");
}

TEST_F(GameDemoDirector, IdleEndsWithTheBattle) {
  Host.Over = true;
  TDemoDirector& D = Make(R"([{"do":"idle"},{"do":"idle","s":5}])");
  // A finished battle will give no further player's turn, so both idle steps end at once, even the
  // one with 5 s to wait.
  D.Update(0.05f);
  D.Update(0.05f);
  EXPECT_TRUE(D.Finished());
}

TEST_F(GameDemoDirector, IdleGivesUpAfterTwoMinutes) {
  TDemoDirector& D = Make(R"([{"do":"idle"}])");
  // Steps of half a second keep the loop short. The host does not become idle, so what ends the
  // step is its limit, passed between 119.5 and 120.5 s.
  Run(119.5f, 0.5f);
  EXPECT_FALSE(D.Finished());
  Run(1.0f, 0.5f);
  EXPECT_TRUE(D.Finished());
  EXPECT_EQ(Log.CountContaining("Demo: idle: vypršel čas"), 1);
}

}  // namespace
}  // namespace quillan::automation_tests

// -----------------------------------------------------------------------------------------------
// The battle view's automation, on the recording platform with headless GL, in a small window

namespace quillan::automation_tests {
namespace {

using namespace tavrel;

// Runs the real battle view on the base fixture and adds the benchmark's state and the options to
// what is set up and restored. Some tests call TearDown() and SetUp() in their middle to start a
// second battle, so the two must work as a pair any number of times.
class GameAutomationView : public test::TGameStartFixture {
 protected:
  void SetUp() override {
    TGameStartFixture::SetUp();
    if (!Game) return;
    ResetBench();
    // Saved before it is overwritten, and restored in TearDown(); the report goes to the test's
    // own folder.
    SavedBenchFile = BenchReportFile;
    BenchReportFile = Data.Path() + "/bench.txt";
  }
  void TearDown() override {
    if (!Game) return;
    TGameStartFixture::TearDown();
    ResetBench();
    BenchReportFile = SavedBenchFile;
    // Dropped last, so the options are still there while the base fixture takes the game down.
    OptionsScope.reset();
  }

  // The battle on the default map in combat, all teams played by hand, in a 320 x 180 window;
  // the loading steps done.
  TViewMain& StartBattle(const std::vector<std::string>& Options) {
    // The options stay for the whole test: the benchmark reads its own on its first frame.
    OptionsScope = std::make_unique<test::TParametersScope>(std::initializer_list<std::string>{});
    for (const char* O : {"--map", "tavrel-data:/maps/map02.txt", "--combat", "--ai-teams", "0"}) Parameters().Add(O);
    for (const std::string& O : Options) Parameters().Add(O);
    TTavrelWindow& W = CreateMainWindow();
    // The size is set before the window opens. The tests below count on it when they turn
    // fractions of the window into pixels.
    W.SetWidth(320);
    W.SetHeight(180);
    StartupUnitInit();
    W.Open();
    EXPECT_EQ(W.Container().FrontView(), ViewMain);
    // LoadingStep() turns negative when loading is done. The limit of 400 frames makes a stuck
    // load a failed check and not a hang.
    for (int32_t I = 0; I < 400 && ViewMain->LoadingStep() >= 0; ++I) W.UpdateFrame();
    EXPECT_LT(ViewMain->LoadingStep(), 0);
    return *ViewMain;
  }
  // Frames until the program is asked to quit (at most Limit); their count.
  int32_t FramesUntilQuit(int32_t Limit) {
    int32_t Frames = 0;
    // The frame that asks to quit is counted, and the result is 0 when the program has already
    // been asked to.
    while (!Application().Terminated() && Frames < Limit) {
      Application().MainWindow()->UpdateFrame();
      ++Frames;
    }
    return Frames;
  }
  int32_t Bitmaps(const std::string& Folder) const {
    int32_t N = 0;
    std::error_code Error;
    // With the error code a missing folder is not an exception: the iterator is then at its end
    // and the count is 0.
    for (const auto& E : std::filesystem::directory_iterator(Folder, Error)) N += E.path().extension() == ".bmp";
    return N;
  }
  std::string Script(const std::string& Text) {
    // The counter lives as long as the process, so two scripts of one test get different files.
    static int32_t Count = 0;
    const std::string File = Data.Path() + "/demo" + std::to_string(++Count) + ".json";
    tavrel::testing::WriteFile(File, Text);
    return File;
  }

  std::string SavedBenchFile;
  std::unique_ptr<test::TParametersScope> OptionsScope;
};

TEST_F(GameAutomationView, ScreenshotAtTheFifthUpdateThenQuit) {
  const std::string File = Data.Path() + "/shot.png";
  tavrel::testing::TLogLines Log;
  TViewMain& V = StartBattle({"--screenshot", File});
  for (int32_t I = 0; I < 4; ++I) Application().MainWindow()->UpdateFrame();
  // The frames used up by loading are not counted; the four here come after it. The file must not
  // exist before the fifth.
  EXPECT_EQ(V.ScreenshotFrames(), 4);
  EXPECT_NE(::access(File.c_str(), F_OK), 0);
  EXPECT_FALSE(Application().Terminated());
  Application().MainWindow()->UpdateFrame();
  EXPECT_EQ(::access(File.c_str(), F_OK), 0);
  EXPECT_TRUE(Application().Terminated());
  EXPECT_EQ(Log.CountContaining("Screenshot: Uložen do " + File), 1);
}

TEST_F(GameAutomationView, RecordsThirtyFramesPerSecondIntoANewFolder) {
  const std::string Folder = Data.Path() + "/new/frames";
  tavrel::testing::TLogLines Log;
  // Neither "new" nor "frames" exists yet, so the recording has to make both levels.
  TViewMain& V = StartBattle({"--record", Folder, "--record-seconds", "2"});
  const int32_t Frames = FramesUntilQuit(100);
  EXPECT_TRUE(Application().Terminated());
  // 1/30 added up in single precision: about 60 frames.
  EXPECT_NEAR(Frames, 60, 1);
  EXPECT_EQ(Bitmaps(Folder), Frames);
  EXPECT_EQ(::access((Folder + "/f00000.bmp").c_str(), F_OK), 0);
  // The pictures are numbered from 0 without gaps, so the last is Frames - 1.
  EXPECT_EQ(::access((Folder + Format("/f%.5d.bmp", Frames - 1)).c_str(), F_OK), 0);
  const std::vector<std::string> Times = AutomationLines(tavrel::testing::ReadFile(Folder + "/times.txt"));
  ASSERT_EQ(Times.size(), static_cast<size_t>(Frames));
  // A frame's time is noted with its own step included: the first line is 1/30 s and the thirtieth
  // is 1 s.
  EXPECT_EQ(Times[0], "0.0333");
  EXPECT_EQ(Times[1], "0.0667");
  EXPECT_EQ(Times[29], "1.0000");
  EXPECT_EQ(Log.CountContaining("Record: čas 1 s"), 1);
  EXPECT_TRUE(V.RecordDir().empty());
  // The world's animations keep to the recording's pace.
  EXPECT_GT(V.Viewport()->Items()->TimeScale(), 0);
}

TEST_F(GameAutomationView, RecordingSkipsTheStartAndOrbits) {
  const std::string Folder = Data.Path() + "/frames";
  tavrel::testing::MakeDir(Folder);
  // The skipped second comes on top of the 2 s recorded, so the run takes about 90 frames and
  // about 60 of them are written. The orbit's 30 degrees per second over 30 frames make one degree
  // a frame.
  TViewMain& V = StartBattle({"--record", Folder, "--record-seconds", "2", "--record-skip", "1", "--record-orbit", "30"});
  // One degree per frame.
  const float Yaw = V.Camera()->GoalYaw;
  Application().MainWindow()->UpdateFrame();
  EXPECT_NEAR(V.Camera()->GoalYaw - Yaw, 3.14159265f / 180, 1e-5f);
  EXPECT_EQ(Bitmaps(Folder), 0);
  // One is added for the frame already drawn above.
  const int32_t Frames = FramesUntilQuit(200) + 1;
  EXPECT_TRUE(Application().Terminated());
  EXPECT_NEAR(V.RecordTime(), 3.0f, 0.04f);
  EXPECT_NEAR(Frames, 90, 1);
  EXPECT_NEAR(Bitmaps(Folder), 60, 2);
  const std::vector<std::string> Times = AutomationLines(tavrel::testing::ReadFile(Folder + "/times.txt"));
  ASSERT_FALSE(Times.empty());
  // The times count from the end of the skipped part, so the first lies within one frame of 0 and
  // not near 1 s.
  EXPECT_NEAR(std::stod(Times[0]), 0, 0.034);
}

TEST_F(GameAutomationView, AFrameThatCannotBeWrittenEndsTheRecording) {
  tavrel::testing::WriteFile(Data.Path() + "/file", "");
  tavrel::testing::TLogLines Log;
  TViewMain& V = StartBattle({"--record", Data.Path() + "/file/frames"});
  Application().MainWindow()->UpdateFrame();
  EXPECT_TRUE(Application().Terminated());
  EXPECT_TRUE(V.RecordDir().empty());
  // With the folder's name cleared, later frames no longer try to write, and the message stays a
  // single one.
  for (int32_t I = 0; I < 3; ++I) Application().MainWindow()->UpdateFrame();
  EXPECT_EQ(Log.CountContaining("nejde zapsat, nahrávání končí"), 1);
}

TEST_F(GameAutomationView, AFinishedDemoStopsTheRecordingLater) {
  const std::string Folder = Data.Path() + "/frames";
  tavrel::testing::TLogLines Log;
  TViewMain& V = StartBattle({"--record", Folder, "--demo", Script("[]")});
  ASSERT_NE(V.DemoDirector(), nullptr);
  const int32_t Frames = FramesUntilQuit(200);
  EXPECT_EQ(Log.CountContaining("Demo: Scénář dokončen."), 1);
  // The empty script ends within the first frame, before any recording time has passed, so the
  // mark is 0 and 1.5 s later means 45 frames.
  EXPECT_FLOAT_EQ(V.RecordStopMark(), 0);
  // 1.5 s of game time after the script ended (on the first frame).
  EXPECT_NEAR(Frames, 45, 1);
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(GameAutomationView, TheDemoTakesTheInputAndResolvesTargets) {
  // The long wait keeps the demo running through the whole test.
  TViewMain& V = StartBattle({"--demo", Script(R"([{"do":"wait","s":1000}])")});
  ASSERT_NE(V.DemoDirector(), nullptr);
  ASSERT_NE(V.DemoHost(), nullptr);
  // Real input does nothing.
  TOrbitCamera& C = *V.Camera();
  const float Yaw = C.GoalYaw;
  TInputMotion Drag;
  Drag.OldPosition = {100, 100};
  Drag.Position = {200, 100};
  Drag.Pressed.Include(buttonRight);
  // The events report as handled although nothing happens: the view swallows real input, so it
  // cannot travel on to another control. The same drag turns the camera by 0.6 when no demo runs.
  EXPECT_TRUE(V.Press(InputKey({0, 0}, keyTab, "\t", {})));
  EXPECT_TRUE(V.Motion(Drag));
  EXPECT_FLOAT_EQ(C.GoalYaw, Yaw);
  // Targets.
  TViewDemoHost& H = *V.DemoHost();
  const TBattle& B = *V.Battle();
  ASSERT_NE(B.Selected, nullptr);
  TVector2 P;
  // The numbers are fractions of the window counted from the lower left: 0.5 of 320 is 160 and
  // 0.25 of 180 is 45.
  EXPECT_TRUE(H.TargetPosition("screen:0.5,0.25", P));
  EXPECT_FLOAT_EQ(P.X, 160);
  EXPECT_FLOAT_EQ(P.Y, 45);
  const std::string Name = B.Selected->Name;
  for (const std::string& At : std::vector<std::string>{"cell:1,1", "cell:2,3,0", "rel:1,0", "unit:" + Name, "near:" + Name + ":0,1"}) {
    SCOPED_TRACE(At);
    EXPECT_TRUE(H.TargetPosition(At, P));
  }
  // Unknown names, cells off the map, missing or unreadable numbers and unknown kinds of target
  // are all answered with false, which lets the director log the step and skip it.
  for (const char* At : {"cell:999,1", "cell:1", "cell:a,b", "unit:Nikdo", "near:Nikdo:0,1", "rel:x", "bogus",
                                "screen:0.5", "button:nic"}) {
    SCOPED_TRACE(At);
    EXPECT_FALSE(H.TargetPosition(At, P));
  }
  // A HUD button: right of and below its centre.
  TFloatRectangle Button;
  ASSERT_TRUE(V.Hud()->FindButtonRect("endturn", Button));
  ASSERT_TRUE(H.TargetPosition("button:endturn", P));
  EXPECT_FLOAT_EQ(P.X, Button.Left + 0.62f * Button.Width);
  EXPECT_FLOAT_EQ(P.Y, Button.Bottom + 0.35f * Button.Height);
  // A cell projects where picking finds it again.
  ASSERT_TRUE(H.TargetPosition("cell:9,6", P));
  int32_t X = -1, Y = -1, F = -1;
  ASSERT_TRUE(V.PickCell(P, X, Y, F));
  EXPECT_EQ(std::vector<int32_t>({X, Y, F}), std::vector<int32_t>({9, 6, 0}));
  // The camera: only the yaw turns.
  C.Update(10, V.Viewport()->Camera());
  const float Distance = C.GoalDistance, Pitch = C.GoalPitch;
  const TVector3 Target = C.GoalTarget;
  // Distance 0 and angle -1000 leave their values alone, so the yaw of 90 degrees, pi / 2, is the
  // one thing that changes.
  H.MoveCamera("", 0, 90, -1000);
  EXPECT_NEAR(C.GoalYaw, 3.14159265f / 2, 1e-5f);
  EXPECT_FLOAT_EQ(C.GoalDistance, Distance);
  EXPECT_FLOAT_EQ(C.GoalPitch, Pitch);
  EXPECT_FLOAT_EQ(C.GoalTarget.X, Target.X);
  EXPECT_FLOAT_EQ(C.GoalTarget.Z, Target.Z);
  H.MoveCamera("", C.Distance * 2, -1000, -1000);
  // A given distance replaces the goal but is capped at the camera's maximum.
  EXPECT_NEAR(C.GoalDistance, std::min(Distance * 2, C.MaxDistance), 1e-3f);
  // Nobody is busy on the player's turn.
  EXPECT_TRUE(H.IsIdle());
  EXPECT_FALSE(H.IsFinished());
}

// A cell under the HUD is brought into view before the click, which then reaches the map: the
// cursor clicks the cell itself, not the button ("throw") that first lay over it.
TEST_F(GameAutomationView, ACellUnderTheHudIsBroughtIntoViewBeforeTheClick) {
  TAutomationClockScope Clock;
  const auto Frames = [](int32_t N) {
    for (int32_t I = 0; I < N; ++I) {
      AdvanceAutomationClock(1.0 / 30);
      Application().MainWindow()->UpdateFrame();
    }
  };
  // The first battle finds such a cell and brings it into view by hand; the second clicks it.
  std::string At;
  int32_t CX = -1, CY = -1;
  {
    TViewMain& V = StartBattle({});
    // This battle runs without a demo, so the test makes a host of its own on the view, in the
    // inner block, where it is gone before the view is taken down.
    TViewDemoHost Host(&V);
    Frames(60);  // the camera settles on its first place
    TFloatRectangle Button;
    ASSERT_TRUE(V.Hud()->FindButtonRect("throw", Button));
    // Goes through the ground floor row by row and stops at the first cell whose projected point
    // falls inside the button; both loops test At to end together.
    for (int32_t Y = 0; Y < V.Map()->Height && At.empty(); ++Y)
      for (int32_t X = 0; X < V.Map()->Width && At.empty(); ++X) {
        TVector2 P;
        if (Host.ProjectToScreen(GridToWorld(X, Y, 0), P) && Button.Contains(P)) {
          At = Format("cell:%d,%d", X, Y);
          CX = X;
          CY = Y;
        }
      }
    ASSERT_FALSE(At.empty());
    EXPECT_FALSE(Host.TargetInView(At));
    // A button is no map cell: being part of the HUD does not count as being covered by it.
    EXPECT_TRUE(Host.TargetInView("button:throw"));
    Host.BringIntoView(At);
    // 60 frames of 1/30 s are two seconds, as long as the director waits for a hidden target
    // before it skips the step.
    Frames(60);
    EXPECT_TRUE(Host.TargetInView(At)) << At;
  }
  TearDown();
  SetUp();
  tavrel::testing::TLogLines Log;
  TViewMain& V = StartBattle({"--demo", Script(R"([{"do":"click","at":")" + At + R"("},{"do":"wait","s":1000}])")});
  ASSERT_NE(V.DemoHost(), nullptr);
  // The second battle starts with the same map, window and camera, so the cell found above has to
  // be covered again; otherwise the test would prove nothing.
  EXPECT_FALSE(V.DemoHost()->TargetInView(At)) << At;
  for (int32_t I = 0; I < 300 && V.DemoDirector()->StepIndex() == 0; ++I) Frames(1);
  EXPECT_EQ(V.DemoDirector()->StepIndex(), 1);
  // The cursor stays where it clicked.
  const TVector2 Clicked = V.DemoDirector()->Cursor();
  EXPECT_FALSE(V.PointerOverPanel(Clicked));
  int32_t X = -1, Y = -1, F = -1;
  EXPECT_TRUE(V.PickCell(Clicked, X, Y, F));
  EXPECT_EQ(std::vector<int32_t>({X, Y, F}), std::vector<int32_t>({CX, CY, 0}));
  // Had the click landed on "throw", the battle would have left action mode 0.
  EXPECT_EQ(V.Battle()->ActionMode, 0);
  EXPECT_EQ(Log.CountContaining("není vidět"), 0);
}

TEST_F(GameAutomationView, InjectedKeysActAndTheScriptEndsTheInputForGood) {
  {
    TViewMain& V = StartBattle({"--demo", Script(R"([{"do":"key","key":"escape","hold":0.01}])")});
    ASSERT_NE(V.DemoDirector(), nullptr);
    // Frames of 1/30 s, however fast they draw.
    TAutomationClockScope Clock;
    // The key's step lasts 0.01 s, less than a frame, so few frames are needed; 50 is a bound
    // against hanging.
    for (int32_t I = 0; I < 50 && !V.DemoDirector()->Finished(); ++I) {
      AdvanceAutomationClock(1.0 / 30);
      Application().MainWindow()->UpdateFrame();
    }
    EXPECT_TRUE(V.DemoDirector()->Finished());
    // The player sees that the script has ended, in the battle's log.
    EXPECT_NE(V.Hud()->LogText.find("Scénář dokončen."), std::string::npos) << V.Hud()->LogText;
    // After the script real input still counts for nothing: Ctrl+Q would quit.
    EXPECT_TRUE(V.Press(InputKey({0, 0}, keyQ, "", {mkCtrl})));
    EXPECT_FALSE(Application().Terminated());
  }
  TearDown();
  SetUp();
  // The director's own Ctrl+Q quits as a player's would.
  StartBattle({"--demo", Script(R"([{"do":"key","key":"ctrl+q"}])")});
  // One frame is enough, as a key is pressed on the update that starts its step.
  Application().MainWindow()->UpdateFrame();
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(GameAutomationView, AScriptThatCannotBeReadLeavesTheBattleWithoutDemo) {
  // One file does not exist and the other holds JSON that breaks off; both must end the same way,
  // with a battle that can be played.
  for (const std::string& File : {Data.Path() + "/missing.json", Script("{\"steps\": [")}) {
    SCOPED_TRACE(File);
    tavrel::testing::TLogLines Log;
    TViewMain& V = StartBattle({"--demo", File});
    ASSERT_NE(V.Battle(), nullptr);
    EXPECT_EQ(V.DemoDirector(), nullptr);
    EXPECT_EQ(Log.CountContaining("Demo: Scénář " + File + " nejde načíst, bitva běží bez něj: "), 1);
    // Real input works again.
    TInputMotion Drag;
    Drag.OldPosition = {100, 100};
    Drag.Position = {200, 100};
    Drag.Pressed.Include(buttonRight);
    const float Yaw = V.Camera()->GoalYaw;
    EXPECT_TRUE(V.Motion(Drag));
    // The drag of 100 pixels that a running demo swallows turns the camera here.
    EXPECT_NEAR(V.Camera()->GoalYaw, Yaw - 0.6f, 1e-5f);
    // Each round starts a battle of its own. The SetUp() at the end of the last round is matched
    // by the fixture's usual TearDown().
    TearDown();
    SetUp();
  }
}

TEST_F(GameAutomationView, TheBenchmarkHidesTheHudAndQuits) {
  TViewMain& V = StartBattle({"--bench", "0.2", "--bench-noui", "--bench-nounits"});
  // Installed after the loading is done, so from here on a frame lasts exactly the 20 ms given
  // below.
  TAutomationClockScope Clock;
  ::testing::internal::CaptureStdout();
  int32_t Frames = 0;
  for (; Frames < 100 && !Application().Terminated(); ++Frames) {
    AdvanceAutomationClock(0.02);
    Application().MainWindow()->UpdateFrame();
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Application().Terminated());
  // The first frame starts the clock, about ten more of 20 ms measure 0.2 s.
  EXPECT_NEAR(Frames, 11, 1);
  // "--bench-noui" hides the view's children except the viewport, which still has to draw the
  // world being measured.
  for (TTavrelUserInterface* C : V)
    if (C != V.Viewport()) {
      EXPECT_FALSE(C->Exists()) << C->Name();
    }
  EXPECT_TRUE(V.Viewport()->Exists());
  // Units without a root have nothing to hide and are passed over.
  for (const auto& U : V.Battle()->Units)
    if (U->Root()) {
      EXPECT_FALSE(U->Root()->Exists());
    }
  const std::vector<std::string> Lines = AutomationLines(tavrel::testing::ReadFile(Data.Path() + "/bench.txt"));
  // At least the summary and one frame time; the exact count depends on how the 20 ms steps add up
  // to 0.2 s.
  ASSERT_GE(Lines.size(), 2u);
  EXPECT_EQ(Lines[0].rfind("BENCH snímků ", 0), 0u);
}

}  // namespace
}  // namespace quillan::automation_tests
