// Modal modes on the recording platform: what is saved, reset and restored, and the releases
// sent for held input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"
#include "window/TavrelWindowMenu.h"
#include "window/TavrelWindowModes.h"
#include "window/platform/TavrelWindowPlatformFake.h"

using namespace tavrel;

namespace {

// Writes each release down as text, so that one comparison covers both content and order. It also
// counts how often the rendering context was opened and closed for it, which shows whether a mode
// really tore the control down.
class TRecordingControl : public TTavrelUserInterface {
 public:
  TRecordingControl() : TTavrelUserInterface(nullptr) {}
  bool Release(const TInputPressRelease& Event) override {
    if (Event.EventType == itMouseButton)
      Releases.push_back(std::string("mouse ") + MouseButtonStr(Event.MouseButton));
    else
      Releases.push_back("key " + KeyToStr(Event.Key) + " '" + Event.KeyString + "'");
    return TTavrelUserInterface::Release(Event);
  }
  void GLContextOpen() override {
    ++Opens;
    TTavrelUserInterface::GLContextOpen();
  }
  void GLContextClose() override {
    ++Closes;
    TTavrelUserInterface::GLContextClose();
  }
  std::vector<std::string> Releases;
  int Opens = 0, Closes = 0;
};

class WindowMode : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWindowPlatform(std::make_unique<TWindowPlatformFake>());
    ApplicationFinalize();
  }
  void TearDown() override {
    ApplicationFinalize();
    SetWindowPlatform(nullptr);
  }
};

}  // namespace

TEST_F(WindowMode, ClosedWindowFails) {
  TTavrelWindow W;
  try {
    TGLMode Mode(W);
    // Reached only if the constructor did not throw. ADD_FAILURE is not an exception, so the
    // handler below does not catch it.
    ADD_FAILURE() << "no exception";
  } catch (const ECheckFailed& E) {
    EXPECT_NE(std::string(E.what()).find("TGLMode.Create cannot be called on a closed TavrelWindow."),
              std::string::npos)
        << E.what();
  }
}

TEST_F(WindowMode, ResetStateIsRestored) {
  TTavrelWindow W;
  auto* Menu = new TMenu("Main");
  auto* Item = Menu->Append(std::make_unique<TMenuItem>("_Quit", "q"));
  W.SetMainMenu(Menu);
  int Commands = 0, CloseRequests = 0;
  W.OnMenuCommand = [&](TTavrelContainer&, TMenuItem&) { ++Commands; };
  W.OnCloseRequest = [&](TTavrelContainer&) { ++CloseRequests; };
  W.SetCaption("Game");
  W.Cursor = mcHand;
  W.FullScreenToggleKey = keyF11;
  W.CloseKeyString = std::string(1, '\x1b');
  W.Open();
  TRecordingControl A, B;
  W.Container().Controls().InsertFront(&A);
  W.Container().Controls().InsertFront(&B);
  // Inserting a control into an open window opens its context once. The later checks of 1 and 0
  // rely on this starting point.
  ASSERT_EQ(A.Opens, 1);

  {
    // The state is saved and reset here and given back when Mode is destroyed at the end of the
    // block, so the block marks exactly how long the window is modal.
    auto Mode = TGLMode::CreateReset(W);
    EXPECT_FALSE(W.AutoRedraw());
    EXPECT_FALSE(Menu->Enabled());
    EXPECT_EQ(W.Cursor, mcDefault);
    EXPECT_EQ(W.FullScreenToggleKey, keyNone);
    EXPECT_TRUE(W.CloseKeyString.empty());
    EXPECT_EQ(W.Container().Controls().Count(), 0);
    // The close button and the menu do nothing, nor does the close key.
    W.CloseRequest();
    W.DoMenuClick(*Item);
    W.DoKeyDown(keyEscape, std::string(1, '\x1b'));
    W.DoKeyUp(keyEscape);
    EXPECT_FALSE(W.Closed());
    EXPECT_EQ(Commands, 0);
    EXPECT_EQ(CloseRequests, 0);
    // Changed on purpose inside the mode, so that the caption check after the block proves a
    // restore and not merely an untouched value.
    W.SetCaption("Question");
  }

  EXPECT_TRUE(W.AutoRedraw());
  EXPECT_TRUE(Menu->Enabled());
  EXPECT_EQ(W.MainMenu(), Menu);
  EXPECT_EQ(W.Caption(), "Game");
  EXPECT_EQ(W.Cursor, mcHand);
  EXPECT_EQ(W.FullScreenToggleKey, keyF11);
  EXPECT_EQ(W.CloseKeyString, std::string(1, '\x1b'));
  ASSERT_EQ(W.Container().Controls().Count(), 2);
  EXPECT_EQ(W.Container().Controls()[0], &A);
  EXPECT_EQ(W.Container().Controls()[1], &B);
  // Out of the container and back without losing their rendering resources.
  EXPECT_EQ(A.Opens, 1);
  EXPECT_EQ(A.Closes, 0);
  // Has to be back at 0 once the mode is over: what the mode raises it must lower again.
  EXPECT_EQ(A.DisableContextOpenClose(), 0);
  // The restored controls have to be drawn again, as the screen may still show what the mode
  // displayed.
  EXPECT_TRUE(W.Invalidated());
  W.DoMenuClick(*Item);
  W.CloseRequest();
  // Each counter was 0 inside the mode, so these single counts come from the two calls just above.
  EXPECT_EQ(Commands, 1);
  EXPECT_EQ(CloseRequests, 1);
  // A and B are locals of the test, so they leave the container before it closes and before they
  // are destroyed.
  W.Container().Controls().Clear();
  W.Close(false);
}

TEST_F(WindowMode, PlainModeKeepsStateAndControlDeletedMeanwhileIsDropped) {
  TTavrelWindow W;
  W.Open();
  TRecordingControl Keep;
  auto* Gone = new TRecordingControl;
  W.Container().Controls().InsertFront(&Keep);
  W.Container().Controls().InsertFront(Gone);
  {
    // The plain constructor, unlike CreateReset, leaves the controls and the automatic redraw as
    // they are.
    TGLMode Mode(W);
    EXPECT_EQ(W.Container().Controls().Count(), 2);
    EXPECT_TRUE(W.AutoRedraw());
    // The mode has already noted this control. Deleting it now checks that the restore drops it
    // and does not put a dangling pointer back into the list.
    delete Gone;
  }
  ASSERT_EQ(W.Container().Controls().Count(), 1);
  EXPECT_EQ(W.Container().Controls()[0], &Keep);
  EXPECT_EQ(Keep.DisableContextOpenClose(), 0);
  W.Container().Controls().Clear();
  W.Close(false);
}

TEST_F(WindowMode, HeldInputIsReleasedToOldControls) {
  TTavrelWindow W;
  W.Open();
  TRecordingControl A;
  W.Container().Controls().InsertFront(&A);
  W.DoKeyDown(keyA, "a");
  W.DoKeyDown(keyShift, "");
  // Sets the record of held buttons directly, without a press event, so that the mode finds a
  // button to release.
  W.Container().SetMousePressed(TTavrelMouseButtons{buttonLeft});
  // Forgets whatever arrived during the setup; from here on only the releases sent by the mode are
  // counted.
  A.Releases.clear();
  {
    auto Mode = TGLMode::CreateReset(W);
    // Mouse buttons first, then keys by number, then characters.
    std::vector<std::string> Expected = {"mouse left", "key " + KeyToStr(keyShift) + " ''",
                                         "key " + KeyToStr(keyA) + " ''", "key None 'a'"};
    // Keys are released by rising number, so the expected order follows whichever of the two is
    // lower. Three held inputs give four releases: A has both a key and a character, while Shift
    // types nothing.
    if (keyA < keyShift) std::swap(Expected[1], Expected[2]);
    EXPECT_EQ(A.Releases, Expected);
    // The record itself is left as it was.
    EXPECT_TRUE(W.Container().Pressed()->GetKey(keyA));
  }
  W.Container().Controls().Clear();
  W.Close(false);
}

TEST_F(WindowMode, WindowClosedDuringModeIsLeftClosed) {
  TTavrelWindow W;
  W.Open();
  TRecordingControl A;
  W.Container().Controls().InsertFront(&A);
  {
    auto Mode = TGLMode::CreateReset(W);
    // The window is closed before the mode ends. Leaving the block must neither fail on the closed
    // window nor open it again, yet the controls still come back.
    W.Close(false);
  }
  EXPECT_TRUE(W.Closed());
  EXPECT_EQ(W.Container().Controls().Count(), 1);
  W.Container().Controls().Clear();
}
