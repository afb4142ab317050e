// The mouse, focus and file-opening entry points of the window on the recording platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/LogTestUtils.h"
#include "base/TavrelMessaging.h"
#include "images/TavrelImages.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

using namespace tavrel;

namespace {

// A full-size control that takes every press and writes what it sees.
class TInputLog : public TTavrelUserInterface {
 public:
  TInputLog() : TTavrelUserInterface(nullptr) { SetFullSize(true); }
  // Positions and scroll amounts are cut to whole numbers, so -2.0 is written as -2. The Ctrl
  // suffix comes from the modifiers carried by the event itself and is written for mouse buttons
  // only.
  static std::string Describe(const TInputPressRelease& E) {
    switch (E.EventType) {
      case itMouseButton:
        return std::string("mouse ") + MouseButtonStr(E.MouseButton) + " " +
               std::to_string(static_cast<int>(E.Position.X)) + "," + std::to_string(static_cast<int>(E.Position.Y)) +
               (E.ModifiersDown.Contains(mkCtrl) ? " ctrl" : "");
      case itMouseWheel:
        return "wheel " + std::to_string(static_cast<int>(E.MouseWheelScroll)) + (E.MouseWheelVertical ? " v" : " h") +
               " at " + std::to_string(static_cast<int>(E.Position.X)) + "," +
               std::to_string(static_cast<int>(E.Position.Y));
      default:
        return "key " + KeyToStr(E.Key) + " '" + E.KeyString + "'";
    }
  }
  // The line is written before the base class runs, which keeps the log in order of arrival.
  // Returning true whatever the base answers marks the event as handled.
  bool Press(const TInputPressRelease& E) override {
    Lines.push_back("press " + Describe(E));
    TTavrelUserInterface::Press(E);
    return true;
  }
  bool Release(const TInputPressRelease& E) override {
    Lines.push_back("release " + Describe(E));
    TTavrelUserInterface::Release(E);
    return true;
  }
  bool Motion(const TInputMotion& E) override {
    Lines.push_back("motion " + std::to_string(static_cast<int>(E.Position.X)) + "," +
                    std::to_string(static_cast<int>(E.Position.Y)));
    TTavrelUserInterface::Motion(E);
    return true;
  }
  std::vector<std::string> Lines;
};

class WindowInput : public ::testing::Test {
 protected:
  void SetUp() override {
    auto P = std::make_unique<TWindowPlatformFake>();
    // Ownership moves to the window platform on the next line, so the raw pointer is taken first.
    // UseHeadlessGL is left alone here: these windows open without OpenGL, which
    // SaveScreenNeedsAnOpenGLContext relies on.
    Fake = P.get();
    SetWindowPlatform(std::move(P));
    ApplicationFinalize();
  }
  void TearDown() override {
    ApplicationFinalize();
    SetWindowPlatform(nullptr);
  }
  TWindowPlatformFake* Fake = nullptr;
};

}  // namespace

TEST_F(WindowInput, MouseButtonsWheelAndMotionReachTheContainer) {
  TTavrelWindow W;
  W.SetWidth(400);
  W.SetHeight(300);
  W.Open();
  TInputLog Log;
  W.Controls().InsertFront(&Log);
  // Ctrl goes in as an ordinary key. The mouse press after it must then report the modifier, which
  // shows that both entry points share one record of what is held.
  W.DoKeyDown(keyCtrl, "");
  W.DoMouseDown({10, 20}, buttonLeft);
  EXPECT_TRUE(W.MousePressed().Contains(buttonLeft));
  // A button press moves the remembered pointer by itself; no motion line for 10,20 appears in the
  // expected log.
  EXPECT_EQ(W.Container().MousePosition().X, 10);
  EXPECT_EQ(W.Container().MousePosition().Y, 20);
  W.DoMouseUp({30, 40}, buttonLeft);
  EXPECT_TRUE(W.MousePressed().Empty());
  W.DoKeyUp(keyCtrl);
  // The wheel call carries no position. The 30,40 in its log line is where the last button release
  // left the pointer.
  W.DoMouseWheel(-2, true);
  W.DoMotion(InputMotion({30, 40}, {50, 60}, {}, 0));
  // Flushed before the log is compared, so that a motion still held by the container is delivered.
  W.Container().FlushMotion();
  const std::vector<std::string> Expected = {
      "press key Ctrl ''",          "press mouse left 10,20 ctrl", "release mouse left 30,40 ctrl",
      "release key Ctrl ''",        "press wheel -2 v at 30,40",   "motion 50,60",
  };
  EXPECT_EQ(Log.Lines, Expected);
  // Log is destroyed before W, so it must be taken out of the controls while both exist.
  W.Controls().Remove(&Log);
}

// The system tells the pointer from the client area's top, the container counts up from its
// bottom: after a new height (and no motion) the remembered pointer is over the same pixel.
TEST_F(WindowInput, AResizeKeepsThePointerOverTheSamePixel) {
  TTavrelWindow W;
  W.SetWidth(400);
  W.SetHeight(300);
  W.Open();
  W.DoMotion(InputMotion({0, 0}, {50, 200}, {}, 0));
  W.Container().FlushMotion();
  ASSERT_EQ(W.Container().MousePosition().Y, 200);
  // Y moves by the change in height: 200 + (250 - 300) = 150, then 150 + (400 - 250) = 300. The
  // repeated 400 must change nothing, so the shift is not applied twice.
  for (const auto& [Height, Y] : {std::pair{250, 150.0f}, std::pair{400, 300.0f}, std::pair{400, 300.0f}}) {
    // The width grows from 400 to 500 as well, but X is measured from the left edge and stays 50.
    W.DoResize(500, Height, false);
    EXPECT_EQ(W.Container().MousePosition().X, 50) << Height;
    EXPECT_EQ(W.Container().MousePosition().Y, Y) << Height;
  }
}

TEST_F(WindowInput, ReleaseAllKeysAndMouseEmptiesThePressedRecords) {
  TTavrelWindow W;
  W.Open();
  TInputLog Log;
  W.Controls().InsertFront(&Log);
  W.DoKeyDown(keyA, "a");
  W.DoKeyDown(keyShift, "");
  W.DoMouseDown({5, 6}, buttonRight);
  // Drops the three presses, leaving only what the release call sends.
  Log.Lines.clear();
  // No key-up or button-up came from the system: the window makes the releases from its own
  // records. A key's release repeats the string of its press, hence 'a' for A, and the mouse
  // release uses the last pointer position.
  W.ReleaseAllKeysAndMouse();
  const std::vector<std::string> Expected = {"release key Shift ''", "release key A 'a'", "release mouse right 5,6"};
  std::vector<std::string> Sorted = Log.Lines;
  // The count together with a search for each line leaves the order of the releases open.
  EXPECT_EQ(Sorted.size(), 3u);
  for (const std::string& E : Expected)
    EXPECT_NE(std::find(Sorted.begin(), Sorted.end(), E), Sorted.end()) << E;
  EXPECT_FALSE(W.Container().Pressed()->GetKey(keyA));
  EXPECT_FALSE(W.Container().Pressed()->GetKey(keyShift));
  EXPECT_TRUE(W.MousePressed().Empty());
  // Nothing is held any more: a second call sends nothing.
  Log.Lines.clear();
  W.ReleaseAllKeysAndMouse();
  EXPECT_TRUE(Log.Lines.empty());
  W.Controls().Remove(&Log);
}

TEST_F(WindowInput, LosingFocusReleasesHeldInput) {
  TTavrelWindow W;
  W.Open();
  EXPECT_TRUE(W.Focused());
  TInputLog Log;
  W.Controls().InsertFront(&Log);
  W.DoKeyDown(keyW, "w");
  Log.Lines.clear();
  // Losing focus is passed on to the container and releases the held key, since its real key-up
  // may go to another window.
  W.SetFocused(false);
  EXPECT_FALSE(W.Focused());
  EXPECT_FALSE(W.Container().Focused());
  EXPECT_EQ(Log.Lines, (std::vector<std::string>{"release key W 'w'"}));
  Log.Lines.clear();
  W.SetFocused(false);  // no change, nothing happens
  // Getting focus back sends no press for a key released on the way out.
  W.SetFocused(true);
  EXPECT_TRUE(W.Focused());
  EXPECT_TRUE(Log.Lines.empty());
  W.Controls().Remove(&Log);
}

TEST_F(WindowInput, OpenAssociatedUrlMessageOpensFiles) {
  TTavrelWindow W;
  W.Open();
  std::vector<std::vector<std::string>> Opened;
  W.OnOpenFiles = [&](TTavrelContainer& C, const std::vector<std::string>& Files) {
    EXPECT_EQ(&C, &W.Container());
    Opened.push_back(Files);
  };
  ASSERT_NE(Messaging(), nullptr);
  // A message is a list of items joined by this character, the first naming the message.
  const std::string Sep(1, TMessaging::Separator);
  Messaging()->QueueReceived("open-associated-url" + Sep + "file:///tmp/level.json");
  Messaging()->QueueReceived("open-associated-url" + Sep + "a" + Sep + "b");  // three items: not ours
  Messaging()->QueueReceived("something-else" + Sep + "x");
  // Queued messages are delivered here. Of the three only the first has the right name and exactly
  // one value after it, so one call is expected.
  Messaging()->DrainQueue();
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0], (std::vector<std::string>{"file:///tmp/level.json"}));
  // The direct entry point hands the whole list over in one call, not one call per file.
  W.DoOpenFiles({"x.png", "y.png"});
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[1].size(), 2u);
}

TEST_F(WindowInput, WindowFreedStopsReceivingMessages) {
  {
    // The window goes out of scope while still open, so its destruction has to end its listening
    // for messages.
    TTavrelWindow W;
    W.Open();
  }
  const std::string Sep(1, TMessaging::Separator);
  Messaging()->QueueReceived("open-associated-url" + Sep + "file:///tmp/a");
  Messaging()->DrainQueue();  // no receiver left: nothing to crash on
  SUCCEED();
}

TEST_F(WindowInput, ContainerMovesTheSystemPointer) {
  TTavrelWindow W;
  W.SetWidth(200);
  W.SetHeight(100);
  W.Open();
  EXPECT_TRUE(W.Container().MousePositionAllowed());
  // With a client height of 100, Y 30 from the bottom becomes 100 - 30 = 70 from the top.
  W.Container().SetMousePosition({15, 30});
  // The platform gets the position measured from the top edge.
  EXPECT_EQ(Fake->CallsStartingWith("SetMousePosition"), (std::vector<std::string>{"SetMousePosition 1 15 70"}));
  W.Close();
  // A closed window has no system window to place the pointer in, so the count of platform calls
  // stays at one.
  W.Container().SetMousePosition({1, 1});
  EXPECT_EQ(Fake->CallsStartingWith("SetMousePosition").size(), 1u);
}

TEST_F(WindowInput, SaveScreenNeedsAnOpenGLContext) {
  TTavrelWindow W;
  // Refused before Open because there is no window yet, and again after it because the platform
  // gave no context; both cases throw instead of returning an empty image.
  EXPECT_THROW(W.Container().SaveScreen(TRectangle{0, 0, 10, 10}), Exception);
  W.Open();
  EXPECT_FALSE(W.HasOpenGL());
  EXPECT_THROW(W.Container().SaveScreen(TRectangle{0, 0, 10, 10}), Exception);
}

TEST_F(WindowInput, ContainerTakesTheScreenDpi) {
  // Set before Open, which hands the value to the container. A scale of 2 at 192 means that 96
  // counts as unscaled.
  Fake->ScreenDpi = 192;
  TTavrelWindow W;
  W.Container().SetUIScaling(usDpiScale);
  W.Open();
  EXPECT_EQ(W.Container().Dpi(), 192.0f);
  EXPECT_FLOAT_EQ(W.Container().UIScale(), 2.0f);
}

TEST_F(WindowInput, DeviceArrivalIsLogged) {
  TTavrelWindow W;
  W.Open();
  // Created after Open, so the lines logged while opening are not among those checked.
  tavrel::testing::TLogLines Log;
  W.DoDeviceArrived();
  // A line of no category.
  EXPECT_EQ(Log.LinesContaining("possibly a game controller connected"),
            std::vector<std::string>{"Event WM_DEVICECHANGE + DBT_DEVICEARRIVAL, possibly a game controller connected"});
}
