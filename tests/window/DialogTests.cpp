// Message dialogs: answers by keys and buttons, the window's state during and after the
// question, the box layout, the exception dialog, and (with headless EGL) the background.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LogTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLImages.h"
#include "images/TavrelImages.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalRichText.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "window/TavrelWindow.h"
#include "window/TavrelWindowDialogs.h"
#include "window/TavrelWindowMenu.h"
#include "window/platform/TavrelWindowPlatformFake.h"

using namespace tavrel;

namespace {

// GoogleTest calls an environment's TearDown once, after the last test of the program, so FreeType
// stays loaded while any test may still draw text.
class TFreeTypeEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { FinalizeFreeType(); }
};
// Registration happens during static initialisation, before main runs the tests. GoogleTest takes
// ownership of the environment and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const FreeTypeEnvironment =
    ::testing::AddGlobalTestEnvironment(new TFreeTypeEnvironment);

// A window that runs a script after each of its updates (the frame number counts from 1).
class TScriptedWindow : public TTavrelWindow {
 public:
  void UpdateFrame() override {
    TTavrelWindow::UpdateFrame();
    ++Frames;
    // The tests set OnFrame back to nullptr between questions, and calling an empty std::function
    // throws, so it is checked on each frame.
    if (OnFrame) OnFrame(Frames);
  }
  std::function<void(int)> OnFrame;
  int Frames = 0;
};

// The dialog view in front of the window's controls while a question is shown.
TViewDialog* ShownDialog(TTavrelWindow& W) {
  TInternalChildrenControls& C = W.Controls();
  // The front control is the last item of the list. With no controls the index would be -1, hence
  // the count check; a front control of another type gives null through the cast.
  return C.Count() == 0 ? nullptr : dynamic_cast<TViewDialog*>(C.Items(C.Count() - 1));
}

// Notes the key of each release before passing it on. The release of a character alone carries no
// key and is logged as keyNone, so one held letter leaves two entries.
class TReleaseLog : public TTavrelUserInterface {
 public:
  TReleaseLog() : TTavrelUserInterface(nullptr) { SetFullSize(true); }
  bool Release(const TInputPressRelease& E) override {
    Releases.push_back(E.Key);
    return TTavrelUserInterface::Release(E);
  }
  std::vector<TKey> Releases;
};

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    auto P = std::make_unique<TWindowPlatformFake>();
    // SetWindowPlatform takes the ownership, so the raw pointer is taken before the move. It may
    // be used until TearDown removes the platform.
    Fake = P.get();
    Fake->SleepHook = [](int32_t) {};
    SetWindowPlatform(std::move(P));
    ApplicationFinalize();
    RegisterUIControls();
    // Takes the place of ending the process: the exit code is only noted and control returns to
    // the caller, so a test can go on and compare the codes afterwards.
    Application().Halt = [this](int Code) { HaltCodes.push_back(Code); };
  }
  void TearDown() override {
    // The application and the controls are finalised while the fake platform is still installed;
    // the platform goes last, and Fake points to nothing after that.
    ApplicationFinalize();
    FinalizeUIControls();
    SetWindowPlatform(nullptr);
  }
  // Answers the question shown in W with a key press, from inside the dialog's loop.
  void PostKey(TTavrelWindow& W, TKey Key, const std::string& KeyString) {
    // The key and its string are captured by copy because the message runs later, when the
    // arguments are gone. W is captured by reference and has to outlive the queued message.
    Fake->PostMessage([&W, Key, KeyString] { W.DoKeyDown(Key, KeyString); });
  }
  // HandleException receives no exception argument, so it must be called inside the catch block,
  // where the thrown one is still current. The method is static so that a message without captures
  // can call it too.
  static void RaiseAndHandle(const std::string& Message) {
    try {
      throw Exception(Message);
    } catch (...) {
      Application().HandleException(&Application());
    }
  }
  TWindowPlatformFake* Fake = nullptr;
  std::vector<int> HaltCodes;
};

}  // namespace

TEST_F(Dialogs, YesNoAnsweredByKeys) {
  struct TCase {
    TKey Key;
    const char* KeyString;
    bool Answer;
  };
  const TCase Cases[] = {{keyY, "y", true}, {keyEnter, "\r", true}, {keyN, "n", false}, {keyEscape, "\x1b", false}};
  TTavrelWindow W;
  W.Open();
  for (const TCase& C : Cases) {
    // MessageYesNo returns only after an answer, so the key has to be queued before the call; the
    // dialog's own loop then delivers it.
    PostKey(W, C.Key, C.KeyString);
    EXPECT_EQ(MessageYesNo(W, "Save the game?"), C.Answer) << KeyToStr(C.Key);
    // The key stays down, but the record is cleared: its release reaches nobody.
    EXPECT_FALSE(W.Container().Pressed()->GetKey(C.Key));
    EXPECT_EQ(W.Controls().Count(), 0);
  }
  // Other keys do not answer: the next Y does.
  PostKey(W, keyA, "a");
  PostKey(W, keyY, "y");
  EXPECT_TRUE(MessageYesNo(W, "Again?"));
  // Had A ended the question, the Y behind it would still be queued and the count would be 1.
  EXPECT_EQ(Fake->PendingMessages(), 0u);
}

TEST_F(Dialogs, WindowIsModedWhileAsking) {
  TTavrelWindow W;
  auto* Menu = new TMenu("Main");
  Menu->Append(std::make_unique<TMenuItem>("_Quit", "q"));
  W.SetMainMenu(Menu);
  int MenuCommands = 0;
  W.OnMenuCommand = [&](TTavrelContainer&, TMenuItem&) { ++MenuCommands; };
  W.SetCaption("Quillan");
  W.Open();
  TReleaseLog Old;
  W.Controls().InsertFront(&Old);
  W.DoKeyDown(keyW, "w");  // held when the question comes

  bool Checked = false;
  // Messages run in the order they were posted: this one looks at the window from inside the
  // dialog's loop, and the N posted after it ends the question.
  Fake->PostMessage([&] {
    // The held key and its character were released to the controls that saw them pressed.
    EXPECT_EQ(Old.Releases, (std::vector<TKey>{keyW, keyNone}));
    EXPECT_FALSE(Menu->Enabled());
    EXPECT_FALSE(W.AutoRedraw());
    W.CloseRequest();  // ignored
    EXPECT_FALSE(W.Closed());
    TViewDialog* D = ShownDialog(W);
    EXPECT_NE(D, nullptr);
    EXPECT_EQ(W.Controls().Count(), 1);
    // EXPECT_NE reports a null dialog but lets the code run on, so the pointer is tested again
    // before it is used.
    if (D) {
      EXPECT_TRUE(D->InterceptInput);
      // The line break splits the text into "Quit?" and "Unsaved progress is lost.", which makes
      // two lines.
      EXPECT_EQ(D->Text().Count(), 2);
      EXPECT_EQ(D->Dialog()->Buttons().size(), 2u);
    }
    Checked = true;
  });
  PostKey(W, keyN, "n");
  EXPECT_FALSE(MessageYesNo(W, "Quit?\nUnsaved progress is lost."));
  // Without this flag, the checks inside the message could be skipped unnoticed if the message
  // never ran.
  EXPECT_TRUE(Checked);
  EXPECT_TRUE(Menu->Enabled());
  EXPECT_TRUE(W.AutoRedraw());
  EXPECT_EQ(W.Caption(), "Quillan");
  ASSERT_EQ(W.Controls().Count(), 1);
  EXPECT_EQ(W.Controls().Items(0), &Old);
  EXPECT_FALSE(W.Container().Pressed()->GetKey(keyW));
  // The menu item has the key string "q". A count of exactly 1 shows that the menu works again and
  // that no command came while the question was up.
  W.DoKeyDown(keyQ, "q");
  EXPECT_EQ(MenuCommands, 1);
  // Old is a local that the window does not own, so it is taken out of the controls by hand before
  // the window closes.
  W.Controls().Remove(&Old);
  W.CloseRequest();
  EXPECT_TRUE(W.Closed());
}

TEST_F(Dialogs, ButtonsAnswerWhenClicked) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  Fake->UseHeadlessGL = true;
  TScriptedWindow W;
  W.SetWidth(800);
  W.SetHeight(600);
  W.Open();
  // Both answers are asked in one window, so the second round also shows that the first question
  // left it usable.
  for (const bool Yes : {false, true}) {
    W.OnFrame = [&](int) {
      TViewDialog* D = ShownDialog(W);
      if (!D) return;
      const auto& Buttons = D->Dialog()->Buttons();
      // A failed ASSERT returns only from this lambda, not from the test, but it does keep the
      // index below from running past the end.
      ASSERT_EQ(Buttons.size(), 2u);
      // The buttons are stored from left to right: index 0 is No and index 1 is Yes.
      const TFloatRectangle R = Buttons[Yes ? 1 : 0]->RenderRectangle();
      const TVector2 Middle{R.Left + R.Width / 2, R.Bottom + R.Height / 2};
      W.DoMouseDown(Middle, buttonLeft);
      W.DoMouseUp(Middle, buttonLeft);
    };
    EXPECT_EQ(MessageYesNo(W, "Attack?"), Yes);
    W.OnFrame = nullptr;
  }
}

TEST_F(Dialogs, BoxLayout) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  Fake->UseHeadlessGL = true;
  TScriptedWindow W;
  W.SetWidth(800);
  W.SetHeight(600);
  W.Open();
  // The word of 300 letters has no space to break at, so wrapping has to cope with a single
  // over-long word. The 400 short words after it give far more lines than the window can show.
  const std::string Long = "Dorvek " + std::string(300, 'x') + " " +
                           [] {
                             std::string S;
                             for (int I = 0; I < 400; ++I) S += "slovo ";
                             return S;
                           }();
  // Holds copies of what is measured while the dialog is up, because the dialog is no longer there
  // to ask once MessageYesNo has returned.
  struct TSeen {
    TFloatRectangle Box, No, Yes, Scroll;
    float MaxLineWidth = 0, Scale = 1, ScrollBar = 0;
    int32_t Lines = 0;
    float TextWidthLimit = 0;
    bool Wrapped = true;
  };
  auto Ask = [&](const std::string& Text) {
    TSeen Seen;
    int DialogFrames = 0;
    W.OnFrame = [&](int) {
      TViewDialog* D = ShownDialog(W);
      // The second frame of the dialog: its first one has been drawn.
      if (!D || ++DialogFrames < 2) return;
      TViewDialog::TDialog& Box = *D->Dialog();
      Seen.Box = Box.RenderRectangle();
      Seen.No = Box.Buttons()[0]->RenderRectangle();
      Seen.Yes = Box.Buttons()[1]->RenderRectangle();
      Seen.Scroll = Box.ScrollView()->RenderRectangle();
      Seen.MaxLineWidth = Box.MaxLineWidth();
      Seen.Lines = Box.LinesCount();
      Seen.Scale = Box.UIScale();
      Seen.ScrollBar = Seen.Scale * Box.ScrollView()->EffectiveScrollBarWidth();
      // Four scaled margins of 10 are taken off the window's width, one outside and one inside the
      // box on either side, and then the scroll bar. At scale 1 with a scroll bar of 20, for
      // instance, 800 - 40 - 20 leaves 740 for the text.
      Seen.TextWidthLimit = 800 - 40 * Seen.Scale - Seen.Scale * Box.ScrollView()->EffectiveScrollBarWidth();
      TRichText& Broken = *Box.Broken();
      for (int32_t I = 0; I < Broken.Count(); ++I)
        if (Broken[I]->Width() > std::ceil(Seen.TextWidthLimit)) Seen.Wrapped = false;
      // Answering from within the frame script ends the dialog's loop, and the true given here is
      // what MessageYesNo returns below.
      D->DoAnswer(true);
    };
    EXPECT_TRUE(MessageYesNo(W, Text));
    W.OnFrame = nullptr;
    return Seen;
  };

  const TSeen Short = Ask("Save?");
  const float M = 10 * Short.Scale;
  // Centred; the buttons bottom-right, Yes last, 10 apart, at least 100 wide.
  EXPECT_NEAR(Short.Box.Left + Short.Box.Width / 2, 400, 1);
  EXPECT_NEAR(Short.Box.Bottom + Short.Box.Height / 2, 300, 1);
  EXPECT_NEAR(Short.Yes.Left + Short.Yes.Width, Short.Box.Left + Short.Box.Width - M, 1);
  EXPECT_NEAR(Short.No.Left + Short.No.Width, Short.Yes.Left - M, 1);
  EXPECT_NEAR(Short.Yes.Bottom, Short.Box.Bottom + M, 1);
  EXPECT_NEAR(Short.No.Bottom, Short.Box.Bottom + M, 1);
  EXPECT_GE(Short.No.Width, 100 * Short.Scale - 0.01f);
  EXPECT_GE(Short.Yes.Width, 100 * Short.Scale - 0.01f);
  // Short text: the buttons' row decides the width.
  EXPECT_NEAR(Short.MaxLineWidth, Short.No.Width + M + Short.Yes.Width, 1);
  EXPECT_EQ(Short.Lines, 1);
  // The text sits above the buttons.
  EXPECT_GE(Short.Scroll.Bottom, Short.Yes.Bottom + Short.Yes.Height);

  const TSeen Tall = Ask(Long);
  // A long text fills the window less the margins and wraps to what is left for it.
  EXPECT_NEAR(Tall.Box.Width, 2 * M + Tall.MaxLineWidth + Tall.ScrollBar, 1);
  // The box keeps one margin to each window edge, so at scale 1 it is at most 780 wide; the half
  // pixel allows for rounding.
  EXPECT_LE(Tall.Box.Width, 800 - 2 * M + 0.5f);
  EXPECT_GT(Tall.Box.Width, 700);
  EXPECT_NEAR(Tall.Box.Height, 600 - 2 * M, 1);
  EXPECT_GT(Tall.Lines, 10);
  EXPECT_TRUE(Tall.Wrapped);
}

TEST_F(Dialogs, ExceptionDialogAsksInTheWindow) {
  TTavrelWindow W;
  W.Open();
  std::vector<std::string> Lines;
  bool Fallback = false;
  float Alpha = 0;
  auto Inspect = [&] {
    if (TViewDialog* D = ShownDialog(W)) {
      for (int32_t I = 0; I < D->Text().Count(); ++I) Lines.push_back(D->Text()[I]);
      Alpha = D->BackgroundColor().W;
    }
    Fallback = Theme()->ErrorDialogActive;
  };
  // Queued ahead of the Y, so the dialog is inspected before the answer removes it.
  Fake->PostMessage(Inspect);
  PostKey(W, keyY, "y");
  RaiseAndHandle("boom");
  EXPECT_TRUE(HaltCodes.empty());
  // This has to be an ASSERT: the lines below index the vector directly and would read past its
  // end if no dialog had been shown.
  ASSERT_GE(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], "An error occurred. Try to continue the application?");
  EXPECT_EQ(Lines[1], "");
  EXPECT_EQ(Lines[2], "Error details:");
  bool Detailed = false;
  // The exact layout of the details is left open: it is enough that some line after the heading
  // contains the message.
  for (size_t I = 3; I < Lines.size(); ++I) Detailed = Detailed || Lines[I].find("boom") != std::string::npos;
  EXPECT_TRUE(Detailed);
  EXPECT_TRUE(Fallback);
  EXPECT_EQ(Alpha, 1.0f);  // the fallback look is opaque
  EXPECT_FALSE(Theme()->ErrorDialogActive);

  PostKey(W, keyN, "n");
  RaiseAndHandle("boom again");
  // The list holds both rounds. The Yes of the first one added nothing, so the single 1 comes from
  // the No.
  EXPECT_EQ(HaltCodes, std::vector<int>{1});
}

TEST_F(Dialogs, ExceptionInsideTheDialogStopsWithBothReports) {
  TTavrelWindow W;
  W.Open();
  // The exception leaves the dialog's loop while the first one is still being handled, so no
  // answer is ever given and the handler stops the application with code 1.
  Fake->PostMessage([] { throw Exception("second failure"); });
  tavrel::testing::TLogLines Log;
  RaiseAndHandle("first failure");
  EXPECT_EQ(HaltCodes, std::vector<int>{1});
  EXPECT_GT(Log.CountContaining("occurred in the error handler itself"), 0);
  EXPECT_GT(Log.CountContaining("And below is a report about the exception within exception handler."), 0);
  // The window is back to itself.
  EXPECT_EQ(W.Controls().Count(), 0);
  EXPECT_FALSE(Theme()->ErrorDialogActive);
}

TEST_F(Dialogs, ExceptionWhileTheDialogShowsStopsAtOnce) {
  TTavrelWindow W;
  W.Open();
  // A second exception handled while the first question is up cannot ask again.
  Fake->PostMessage([] { RaiseAndHandle("nested"); });
  // Halt only records here, so the nested call returns into the outer question, which still needs
  // this Y to end. The outer answer is to continue, so the one code in the list is the nested
  // one's.
  PostKey(W, keyY, "y");
  RaiseAndHandle("outer");
  EXPECT_EQ(HaltCodes, std::vector<int>{1});
}

TEST_F(Dialogs, QuitMessageLeavesTheQuestionUp) {
  TTavrelWindow W;
  W.Open();
  Fake->PostQuit();
  // The quit is taken from the queue first. It marks the application as terminated, but the
  // question keeps waiting, and this Y still decides the result.
  PostKey(W, keyY, "y");
  EXPECT_TRUE(MessageYesNo(W, "Continue?"));
  EXPECT_TRUE(Application().Terminated());
  EXPECT_EQ(W.Controls().Count(), 0);
}

TEST_F(Dialogs, WindowClosedWhileAskingCountsAsNo) {
  TTavrelWindow W;
  W.Open();
  // Nobody is left to answer: the question ends instead of waiting for ever.
  Fake->PostMessage([] { Application().Quit(); });
  EXPECT_FALSE(MessageYesNo(W, "Continue?"));
  EXPECT_TRUE(W.Closed());
}

TEST_F(Dialogs, ClosedWindowCannotAsk) {
  TTavrelWindow W;
  // W was never opened, and such a window counts as closed.
  EXPECT_THROW(MessageYesNo(W, "?"), ECheckFailed);
}

TEST_F(Dialogs, BackgroundDimsTheLastFrame) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  Fake->UseHeadlessGL = true;
  TScriptedWindow W;
  W.SetWidth(320);
  W.SetHeight(200);
  W.Open();
  for (const bool ErrorLook : {false, true}) {
    W.Container().BackgroundColor = {0, 0, 1, 1};
    std::array<int, 3> Corner{};
    int DialogFrames = 0;
    W.OnFrame = [&](int) {
      TViewDialog* D = ShownDialog(W);
      // The first frame with the dialog is passed over, because the script runs in the update and
      // the dialog has not been drawn yet; the second one finds it on the screen.
      if (!D || ++DialogFrames < 2) return;
      std::unique_ptr<TRGBImage> Screen = SaveScreenRGB(W.Rect(), cbBack);
      // The box is centred, so a pixel this near the corner shows only the background. The three
      // bytes are red, green and blue.
      const uint8_t* P = reinterpret_cast<const uint8_t*>(Screen->PixelPtr(2, 2));
      Corner = {P[0], P[1], P[2]};
      D->DoAnswer(false);
    };
    // Setting the flag by hand gives the fallback look without an exception. It belongs to the
    // shared theme, so it is cleared right after the question.
    Theme()->ErrorDialogActive = ErrorLook;
    EXPECT_FALSE(MessageYesNo(W, "Retreat?"));
    Theme()->ErrorDialogActive = false;
    if (ErrorLook) {
      // Opaque grey: the frame behind is not seen.
      EXPECT_NEAR(Corner[0], 84, 2);
      EXPECT_NEAR(Corner[2], 84, 2);
    } else {
      // A quarter of black over the blue frame.
      EXPECT_NEAR(Corner[0], 0, 2);
      // Three quarters of the full blue remain: 255 * 0.75 is 191.25, read back as 191.
      EXPECT_NEAR(Corner[2], 191, 2);
    }
    W.OnFrame = nullptr;
  }
}
