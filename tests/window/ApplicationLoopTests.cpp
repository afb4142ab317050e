// The main loop, the open sequence, the retry chain and full screen, on the recording platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelTimeUtils.h"
#include "glbase/TavrelInternalContextBase.h"
#include "window/TavrelWindow.h"
#include "window/TavrelWindowMenu.h"
#include "window/platform/TavrelWindowPlatformFake.h"
#include "window/WindowTestUtils.h"

using namespace tavrel;

namespace {

// Time here moves only through AdvanceSeconds, called by the tests and by the sleep hook, so the
// timing checks don't depend on how fast the machine runs.
TTimerValue FakeNow = 1;
TTimerValue FakeClock() { return FakeNow; }
// The cast drops a fraction of a tick, so times reached this way are compared with a small
// tolerance.
void AdvanceSeconds(double S) { FakeNow += static_cast<TTimerValue>(S * static_cast<double>(TimerFrequency())); }

class WindowLoop : public ::testing::Test {
 protected:
  // The pointer to the fake is kept before ownership moves to SetWindowPlatform, because the tests
  // go on scripting and reading it. Halt is set after ApplicationFinalize, on the application the
  // test will use, and records exit codes where the tests can compare them.
  void SetUp() override {
    auto P = std::make_unique<TWindowPlatformFake>();
    Fake = P.get();
    // A sleep returns at once but moves the clock by the milliseconds asked for, so code that
    // sleeps sees the time pass.
    Fake->SleepHook = [](int32_t Ms) { AdvanceSeconds(Ms / 1000.0); };
    SetWindowPlatform(std::move(P));
    // Starting 1000 s from zero puts a time that was never set far in the past, which
    // FrameRateLimitSleeps relies on for its first limited call.
    FakeNow = TimerFrequency() * 1000;
    SetTimerSource(FakeClock);
    SavedLimit = ApplicationProperties()->FrameRateLimit();
    ApplicationFinalize();
    Application().Halt = [this](int Code) { HaltCodes.push_back(Code); };
  }
  // The application goes first, while the platform and this fixture still exist: its Halt captures
  // the fixture, and clearing the platform leaves Fake dangling.
  void TearDown() override {
    ApplicationFinalize();
    SetTimerSource(nullptr);
    ApplicationProperties()->SetFrameRateLimit(SavedLimit);
    SetWindowPlatform(nullptr);
  }
  TWindowPlatformFake* Fake = nullptr;
  float SavedLimit = 120;
  std::vector<int> HaltCodes;
};

// Counts its frames and can close itself at the start of one, so that the base class's update then
// runs on a window already closed.
class TCountingWindow : public TTavrelWindow {
 public:
  void UpdateFrame() override {
    ++Updates;
    if (CloseInUpdate) Close(false);
    TTavrelWindow::UpdateFrame();
  }
  int Updates = 0;
  bool CloseInUpdate = false;
};

}  // namespace

TEST_F(WindowLoop, RunWithoutWindowReturns) {
  Application().Run();
  EXPECT_TRUE(Fake->Calls.empty());
}

// A step that handles a message reports it through Any and leaves the pending redraw alone. Only
// the next step, finding the queue empty, updates the window and swaps buffers.
TEST_F(WindowLoop, MessageStepDoesNotRender) {
  TCountingWindow W;
  W.Open();
  W.Invalidate();
  int Handled = 0;
  Fake->PostMessage([&] { ++Handled; });
  bool Any = false;
  Application().ProcessMessage(false, false, Any);
  EXPECT_TRUE(Any);
  EXPECT_EQ(Handled, 1);
  EXPECT_EQ(W.Updates, 0);
  EXPECT_TRUE(Fake->CallsStartingWith("SwapBuffers").empty());
  Application().ProcessMessage(false, false, Any);
  EXPECT_FALSE(Any);
  EXPECT_EQ(W.Updates, 1);
  EXPECT_EQ(Fake->CallsStartingWith("SwapBuffers").size(), 1u);
}

TEST_F(WindowLoop, QuitMessageTerminates) {
  TTavrelWindow W;
  W.Open();
  Fake->PostQuit();
  EXPECT_FALSE(Application().ProcessMessage(true, true));
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(WindowLoop, SuspendsOnlyWithoutUpdateListeners) {
  TTavrelWindow W;
  W.SetAutoRedraw(false);
  W.Open();
  bool Any = false;
  Application().ProcessMessage(false, false, Any);  // the first frame after opening
  Fake->Calls.clear();
  // The wait needs something to wake it: an empty message posted from within it ends it and makes
  // Any true. WaitFailureRaises leaves this hook unset and expects the wait to throw.
  Fake->OnWait = [&] { Fake->PostMessage([] {}); };
  Application().ProcessMessage(true, true, Any);
  EXPECT_EQ(Fake->CallsStartingWith("WaitMessage").size(), 1u);
  EXPECT_TRUE(Any);
  EXPECT_TRUE(Fake->Sleeps.empty());

  Fake->Calls.clear();
  int Tag = 0;
  // Tag merely lends the listener an address. The same TNotifyEvent value is passed to Add and to
  // Remove.
  TNotifyEvent Listener = TNotifyEvent::FromCallable(&Tag, [](TObject*) {});
  ApplicationProperties()->OnUpdate().Add(Listener);
  EXPECT_FALSE(Application().AllowSuspend());
  Application().ProcessMessage(true, false, Any);
  ApplicationProperties()->OnUpdate().Remove(Listener);
  EXPECT_TRUE(Fake->CallsStartingWith("WaitMessage").empty());
}

TEST_F(WindowLoop, WaitFailureRaises) {
  TTavrelWindow W;
  W.SetAutoRedraw(false);
  W.Open();
  Application().ProcessMessage(false, false);
  EXPECT_THROW(Application().ProcessMessage(true, false), ECheckFailed);
}

TEST_F(WindowLoop, FrameRateLimitSleeps) {
  auto& App = Application();
  // A limit of 0 turns the limiting off, so the call must return without sleeping.
  ApplicationProperties()->SetFrameRateLimit(0);
  App.LimitFPSSleep();
  EXPECT_TRUE(Fake->Sleeps.empty());

  ApplicationProperties()->SetFrameRateLimit(120);
  App.LimitFPSSleep();  // long since the (unset) previous wait: no sleep
  EXPECT_TRUE(Fake->Sleeps.empty());
  EXPECT_EQ(App.LastLimitFPSTime(), FakeNow);

  AdvanceSeconds(0.002);
  const TTimerValue BeforeFirst = FakeNow;
  App.LimitFPSSleep();
  ASSERT_EQ(Fake->Sleeps.size(), 1u);
  EXPECT_EQ(Fake->Sleeps[0], 6);  // round(1000 * (1/120 - 0.002))
  // The wait ends where 1/120 s from the previous one ends, past the 6 ms actually slept.
  EXPECT_NEAR(TimerDifferenceSeconds(App.LastLimitFPSTime(), BeforeFirst), 1.0 / 120 - 0.002, 1e-6);

  // A sleep rounded up also counts from where it should have ended: 4.83 ms left, 5 ms slept.
  AdvanceSeconds(0.0035 + TimerDifferenceSeconds(App.LastLimitFPSTime(), FakeNow));
  // The previous deadline lay 0.333 ms ahead of the clock, so the advance above came to 3.833 ms
  // and the clock now stands 3.5 ms past that deadline.
  const TTimerValue BeforeRounded = FakeNow;
  App.LimitFPSSleep();
  ASSERT_EQ(Fake->Sleeps.size(), 2u);
  EXPECT_EQ(Fake->Sleeps[1], 5);
  // Sleeping 5 ms for the 4.833 ms left puts the clock 0.167 ms past the deadline. In the first
  // case the deadline was ahead of the clock instead.
  EXPECT_LT(App.LastLimitFPSTime(), FakeNow);
  EXPECT_NEAR(TimerDifferenceSeconds(App.LastLimitFPSTime(), BeforeRounded), 1.0 / 120 - 0.0035, 1e-6);
  (void)BeforeFirst;
  Fake->Sleeps.clear();
  // One entry stands in the list beforehand, so a size still at 1 below means that no sleep was
  // added.
  Fake->Sleeps.push_back(6);

  // This leaves 0.8 ms of the 8.333 ms frame. Though that would round to 1 ms, no sleep is
  // expected, and the next frame counts from the present time rather than from the deadline.
  AdvanceSeconds(1.0 / 120 - 0.0008 - TimerDifferenceSeconds(FakeNow, App.LastLimitFPSTime()));
  const TTimerValue Before = FakeNow;
  App.LimitFPSSleep();
  EXPECT_EQ(Fake->Sleeps.size(), 1u);
  EXPECT_EQ(App.LastLimitFPSTime(), Before);
}

TEST_F(WindowLoop, OpenSequenceDefaultsAndInitializeOnce) {
  std::vector<std::string> Order;
  Application().OnInitialize = [&] { Order.push_back("initialize"); };
  TTavrelWindow W;
  W.Open();
  ASSERT_EQ(Fake->Requests.size(), 1u);
  // The defaults match a centred window of four fifths of a 1920 by 1080 screen: 1920 * 0.8 =
  // 1536, and (1920 - 1536) / 2 = 192.
  EXPECT_EQ(W.Width(), 1536);
  EXPECT_EQ(W.Height(), 864);
  EXPECT_EQ(W.Left(), 192);
  EXPECT_EQ(W.Top(), 108);
  EXPECT_FALSE(W.Closed());
  EXPECT_EQ(Application().OpenWindowsCount(), 1);
  W.Open();  // already open
  EXPECT_EQ(Fake->Requests.size(), 1u);
  TTavrelWindow W2;
  W2.SetWidth(50);
  W2.Open();
  // A requested width of 50 is raised to 100 on opening.
  EXPECT_EQ(W2.Width(), 100);
  EXPECT_EQ(Order, std::vector<std::string>{"initialize"});
  // Closing one of two windows keeps the application running; closing the last one terminates it.
  W2.Close();
  EXPECT_FALSE(Application().Terminated());
  W.Close();
  EXPECT_TRUE(Application().Terminated());
  EXPECT_EQ(Application().OpenWindowsCount(), 0);
}

TEST_F(WindowLoop, RetryChainLowersRequest) {
  test::TWindowLogLines Log;
  // Refusing every request drives the chain to its end: samples 4 to 1, then stencil 8 to 0, then
  // depth 24 to 16. Open throws only once nothing is left to lower.
  Fake->AcceptRequest = [](const TPlatformWindowRequest&) { return false; };
  TTavrelWindow W;
  W.SetAntiAliasing(aal4);
  EXPECT_THROW(W.Open(), EGLContextNotPossible);
  ASSERT_EQ(Fake->Requests.size(), 4u);
  EXPECT_EQ(Fake->Requests[0].MultiSampling, 4u);
  EXPECT_EQ(Fake->Requests[1].MultiSampling, 1u);
  EXPECT_EQ(Fake->Requests[1].StencilBits, 8u);
  EXPECT_EQ(Fake->Requests[2].StencilBits, 0u);
  EXPECT_EQ(Fake->Requests[2].DepthBits, 24u);
  EXPECT_EQ(Fake->Requests[3].DepthBits, 16u);
  EXPECT_TRUE(W.Closed());
  EXPECT_EQ(Log.CountContaining("OpenGL context: OpenGL context cannot be initialized. Multi-sampling (anti-aliasing) "
                                 "turned off, trying to initialize once again."), 1);
  EXPECT_EQ(Log.CountContaining("OpenGL context: OpenGL context cannot be initialized. Stencil buffer (shadow volumes) "
                                 "turned off, trying to initialize once again."), 1);
  EXPECT_EQ(Log.CountContaining("OpenGL context: OpenGL context cannot be initialized. Depth bits decreased to 16, "
                                 "trying to initialize once again."), 1);
}

TEST_F(WindowLoop, FullScreenToggleReopensAndRestores) {
  TTavrelWindow W;
  W.SetWidth(640);
  W.SetHeight(480);
  W.SetLeft(10);
  W.SetTop(20);
  W.Open();
  W.SetFullScreen(true);
  // On an open window the setter only notes the wish; the next UpdateFrame makes the new request.
  EXPECT_EQ(Fake->Requests.size(), 1u);
  W.UpdateFrame();
  ASSERT_EQ(Fake->Requests.size(), 2u);
  EXPECT_TRUE(Fake->Requests[1].FullScreen);
  W.SetFullScreen(false);
  W.UpdateFrame();
  ASSERT_EQ(Fake->Requests.size(), 3u);
  EXPECT_FALSE(Fake->Requests[2].FullScreen);
  EXPECT_EQ(Fake->Requests[2].Left, 10);
  EXPECT_EQ(Fake->Requests[2].Width, 640);
  EXPECT_FALSE(W.Closed());
}

// Left and Top are the client area's corner: a full-screen window's is the screen's, below a
// native menu bar; a window moved and opened again from its saved rectangle opens where it was.
TEST_F(WindowLoop, FullScreenClientStartsAtTheScreenCorner) {
  Fake->MenuHeight = 19;
  const struct {
    bool Menu, MenuVisible;
    int32_t Top;
  } Cases[] = {{false, true, 0}, {true, true, 19}, {true, false, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Menu) + std::to_string(C.MenuVisible));
    TTavrelWindow W;
    if (C.Menu) W.SetMainMenu(new TMenu("Hlavní"));
    W.MainMenuVisible = C.MenuVisible;
    W.SetWidth(640);
    W.SetHeight(480);
    W.SetLeft(10);
    W.SetTop(20);
    W.Open();
    // The move comes after opening, so leaving full screen must restore (30, 40) and not the (10,
    // 20) set before.
    W.DoMove(30, 40);
    W.SetFullScreen(true);
    W.UpdateFrame();
    EXPECT_EQ(W.Left(), 0);
    EXPECT_EQ(W.Top(), C.Top);
    W.SetFullScreen(false);
    W.UpdateFrame();
    EXPECT_EQ(Fake->Requests.back().Left, 30);
    EXPECT_EQ(Fake->Requests.back().Top, 40);
    EXPECT_EQ(W.Left(), 30);
    EXPECT_EQ(W.Top(), 40);
    W.Close(false);
  }
}

// What the loading screen and the initialisation see of the pointer: where the system's is, in
// the window's coordinates; the container's open event then starts over at (1, 1).
TEST_F(WindowLoop, PointerPositionAtOpen) {
  Fake->PointerKnown = true;
  Fake->PointerInClientX = 25;
  Fake->PointerInClientY = 10;
  TVector2 Seen;
  // OnInitialize runs inside Open, when the window is already listed, so index 0 is valid here.
  Application().OnInitialize = [&] { Seen = Application().OpenWindows(0)->Container().MousePosition(); };
  TTavrelWindow W;
  W.SetWidth(200);
  W.SetHeight(100);
  W.Open();
  EXPECT_EQ(Seen.X, 25);
  // The platform counts Y down from the top and the container up from the bottom: in a height of
  // 100, row 10 becomes 89.
  EXPECT_EQ(Seen.Y, 100 - 1 - 10);
  EXPECT_EQ(W.Container().MousePosition().X, 1);
}

// A native menu opening releases what is held, and the time it stays open is no frame's.
TEST_F(WindowLoop, MenuOpeningReleasesInputAndSkipsItsTime) {
  TTavrelWindow W;
  W.Open();
  W.DoKeyDown(keyA, "a");
  W.DoMouseDown({5, 6}, buttonLeft);
  W.UpdateFrame();
  AdvanceSeconds(0.1);
  W.UpdateFrame();
  EXPECT_NEAR(W.Container().Fps().SecondsPassed(), 0.1, 1e-6);
  W.DoMenuOpen();
  EXPECT_FALSE(W.Container().Pressed()->GetKey(keyA));
  EXPECT_TRUE(W.MousePressed().Empty());
  AdvanceSeconds(0.3);
  W.UpdateFrame();
  // The first frame after the menu counts as zero seconds, which drops the 0.3 s; the one after it
  // is measured as usual.
  EXPECT_EQ(W.Container().Fps().SecondsPassed(), 0.0);
  AdvanceSeconds(0.1);
  W.UpdateFrame();
  EXPECT_NEAR(W.Container().Fps().SecondsPassed(), 0.1, 1e-6);
}

// A leaves the list of open windows while that list is being walked, and B, which followed it,
// must still get its update in the same pass.
TEST_F(WindowLoop, WindowClosingInUpdateDoesNotSkipNext) {
  TCountingWindow A, B;
  A.Open();
  B.Open();
  A.CloseInUpdate = true;
  bool Rendered;
  Application().UpdateAndRenderEverything(Rendered);
  EXPECT_EQ(A.Updates, 1);
  EXPECT_EQ(B.Updates, 1);
}

TEST_F(WindowLoop, ExceptionWithoutWindowHalts) {
  try {
    // HandleException is called from within a catch block, so the exception is still the current
    // one when it runs.
    throw Exception("boom");
  } catch (...) {
    Application().HandleException(&Application());
  }
  EXPECT_EQ(HaltCodes, std::vector<int>{1});
}

TEST_F(WindowLoop, ExceptionDialogAnswers) {
  TTavrelWindow W;
  W.Open();
  std::string Asked;
  bool Answer = true;
  // The callback stands in for the dialog and reads Answer by reference, so changing it between
  // the two raises changes the reply.
  Application().AskYesNo = [&](TTavrelWindow&, const std::string& Q) {
    Asked = Q;
    return Answer;
  };
  auto Raise = [] {
    try {
      throw Exception("boom");
    } catch (...) {
      Application().HandleException(&Application());
    }
  };
  Raise();
  EXPECT_TRUE(HaltCodes.empty());
  // Searching backwards from position 0 can match only there, so this checks that the text starts
  // with these words.
  EXPECT_EQ(Asked.rfind("An error occurred. Try to continue the application?\r\n\r\nError details:\r\n", 0), 0u);
  Answer = false;
  Raise();
  // The list holds a single code after both raises: yes let the application go on, and no halted
  // it with 1.
  EXPECT_EQ(HaltCodes, std::vector<int>{1});
}
