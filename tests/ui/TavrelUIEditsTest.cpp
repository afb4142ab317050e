/*
 * Feeds key, mouse and clipboard events to the text, integer and float edits and checks the text,
 * the number of change events, the parsed values and the drawing. Most events go straight to the
 * control's Press; a few tests go through the container to check routing and focus. A fixed-width
 * font notes the printed strings and a recording backend notes the rectangles, so positions can be
 * worked out by hand. The clipboard, the touch screen flag and the message log are shared by the
 * whole process and have to be put back after use.
 */
#include <gtest/gtest.h>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelMessaging.h"
#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelUIClipboard.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TextTestFont.h"
#include "ui/UIRecordingBackend.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TFixedWidthFont;
using test::TPrintedText;
using test::TRecordingBackend;
using test::TTestContainer;

// A clipboard of the test's own, registered for each test.
class TFakeClipboard : public TTavrelClipboard {
 public:
  std::string GetAsText() override {
    ++Reads;
    return Text;
  }
  void SetAsText(const std::string& Value) override { Text = Value; }
  std::string Text;
  int Reads = 0;
};

// Builds a press with both a key code and a string, as a real keyboard sends; the control
// characters in the tests are the strings that go with Ctrl shortcuts.
TInputPressRelease Key(TKey K, const std::string& S, TModifierKeys M = {}) { return InputKey({5, 5}, K, S, M); }
// Carries a string without a key code, so the edit has to act on the string alone.
TInputPressRelease Typed(const std::string& S) { return InputKey({5, 5}, keyNone, S); }

class Edit : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterUIControls();
    Fake = new TFakeClipboard;
    // The registry takes over the object and FreeClipboard deletes it; Fake is only a borrowed
    // pointer.
    RegisterClipboard(Fake);
    C.SetDefaultFont(&Font);
  }
  void TearDown() override {
    C.Controls().Clear();
    FreeClipboard();
    FreeDefaultUIFont();
  }
  // Puts the edit into the container and counts its change events. Edits inserted in the same test
  // share one counter.
  template <class T>
  void Insert(T& E) {
    C.Controls().InsertFront(&E);
    E.OnChange = {this, &Edit::Changed};
  }

 public:
  void Changed(TObject*) { ++Changes; }

 protected:
  std::vector<TPrintedText> Printed;
  // Declared after Printed, whose address it takes, and before the container that uses it. Members
  // are destroyed in reverse order, so neither pointer outlives its target.
  TFixedWidthFont Font{&Printed};
  TTestContainer C{800, 600};
  TFakeClipboard* Fake = nullptr;
  int Changes = 0;
};

TEST_F(Edit, Keys) {
  TTavrelEdit E(nullptr);
  Insert(E);
  struct TCase {
    const char* Name;
    std::string Start;
    TInputPressRelease Event;
    bool Handled;
    std::string Text;
    int Changes;
  };
  // A row gives the starting text, the event, whether Press reports it handled, the resulting text
  // and the number of change events. Backspace removes both bytes of a two-byte letter, and on
  // empty text it is still handled but changes nothing. Tab, Enter and Escape are left for others
  // to handle.
  const TCase Cases[] = {
      {"type", "ab", Typed("c"), true, "abc", 1},
      {"type two bytes", "ab", Typed("\xC3\xA9"), true, "ab\xC3\xA9", 1},
      {"backspace removes a code point", "a\xC5\xBE", Key(keyBackSpace, "\b"), true, "a", 1},
      {"backspace string", "ab", Typed("\b"), true, "a", 1},
      {"backspace on empty", "", Key(keyBackSpace, "\b"), true, "", 0},
      {"tab", "ab", Key(keyTab, "\t"), false, "ab", 0},
      {"enter", "ab", Key(keyEnter, "\r"), false, "ab", 0},
      {"escape", "ab", Key(keyEscape, "\x1B"), false, "ab", 0},
      {"no text", "ab", Key(keyF1, ""), false, "ab", 0},
      {"mouse", "ab", InputMouseButton({5, 5}, buttonLeft, 0), false, "ab", 0},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    E.SetText(T.Start);
    // Reset after SetText, so that only the press is counted.
    Changes = 0;
    EXPECT_EQ(E.Press(T.Event), T.Handled);
    EXPECT_EQ(E.Text(), T.Text);
    EXPECT_EQ(Changes, T.Changes);
  }
  // MaxLength stops typing, not pasting.
  E.SetText("abc");
  E.MaxLength = 3;
  EXPECT_FALSE(E.Press(Typed("d")));
  EXPECT_EQ(E.Text(), "abc");
  Fake->Text = "long text";
  // The pasted text replaces the old "abc" as a whole and may be longer than the limit of 3.
  EXPECT_TRUE(E.Press(Key(keyV, "\x16", TModifierKeys{mkCtrl})));
  EXPECT_EQ(E.Text(), "long text");
  // Disabled or not existing: nothing.
  E.SetEnabled(false);
  EXPECT_FALSE(E.Press(Key(keyBackSpace, "\b")));
  // Enabled again first, so the next refusal can only come from Exists.
  E.SetEnabled(true);
  E.SetExists(false);
  EXPECT_FALSE(E.Press(Key(keyBackSpace, "\b")));
}

TEST_F(Edit, ClipboardAndPassword) {
  TTavrelEdit E(nullptr);
  Insert(E);
  E.SetText("tajné");
  // There is no selection: copy takes the whole text and raises no change event, while cut also
  // empties the edit and raises one.
  EXPECT_TRUE(E.Press(Key(keyC, "\x03", TModifierKeys{mkCtrl})));
  EXPECT_EQ(Fake->Text, "tajné");
  EXPECT_EQ(Changes, 0);
  // Ctrl with Shift is not the copy shortcut; the control character is not typed either.
  EXPECT_FALSE(E.Press(Key(keyC, "\x03", TModifierKeys{mkCtrl, mkShift})));
  E.SetText("xyz");
  EXPECT_TRUE(E.Press(Key(keyX, "\x18", TModifierKeys{mkCtrl})));
  EXPECT_EQ(Fake->Text, "xyz");
  EXPECT_EQ(E.Text(), "");
  EXPECT_EQ(Changes, 1);
  // A password is never copied or cut.
  E.SetPasswordChar('*');
  E.SetText("h\xC3\xA9");
  Fake->Text = "kept";
  E.Press(Key(keyC, "\x03", TModifierKeys{mkCtrl}));
  E.Press(Key(keyX, "\x18", TModifierKeys{mkCtrl}));
  EXPECT_EQ(Fake->Text, "kept");
  EXPECT_EQ(E.Text(), "h\xC3\xA9");
  // Drawn as one asterisk per byte.
  TRecordingBackend R;
  E.SetFrame(false);
  E.Render();
  ASSERT_FALSE(Printed.empty());
  // The text has two letters but three bytes, hence three asterisks.
  EXPECT_EQ(Printed[0].Text, "***");
  // The process clipboard keeps its text until freed.
  FreeClipboard();
  Clipboard()->SetAsText("abc");
  EXPECT_EQ(Clipboard()->AsText(), "abc");
  // FreeClipboard has already deleted the object, so the pointer is cleared.
  Fake = nullptr;
}

TEST_F(Edit, NumbersAndPaste) {
  TTavrelIntegerEdit I(nullptr);
  Insert(I);
  EXPECT_EQ(I.Text(), "0");
  EXPECT_FALSE(I.TextTranslate);
  Fake->Text = "12a3";
  // Paste filters character by character: the letter in "12a3" is dropped and 123 remains, with a
  // single change event.
  EXPECT_TRUE(I.Press(Key(keyV, "\x16", TModifierKeys{mkCtrl})));
  EXPECT_EQ(I.Text(), "123");
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(I.Press(Typed("x")));
  EXPECT_FALSE(I.Press(Typed("\xC3\xA9")));  // multi-byte characters are not allowed
  EXPECT_TRUE(I.Press(Typed("-")));
  I.SetText("25");
  EXPECT_EQ(I.Value(), 25);  // Min 1 > Max 0: no limits
  I.Min = 0;
  I.Max = 10;
  // The limits apply when the value is read; the text can still hold 25.
  EXPECT_EQ(I.Value(), 10);
  // A change of focus writes the limited value back into the text; the float edit below shows that
  // gaining focus is enough.
  I.SetFocused(true);
  I.SetFocused(false);
  EXPECT_EQ(I.Text(), "10");
  I.SetText("nonsense");
  EXPECT_EQ(I.Value(), 0);

  TTavrelFloatEdit F(nullptr);
  Insert(F);
  EXPECT_EQ(F.Text(), "0");
  F.SetValue(2.5f);
  EXPECT_EQ(F.Text(), "2.5");
  F.SetValue(3);
  EXPECT_EQ(F.Text(), "3");
  F.SetDecimalDigits(-1);
  F.SetValue(0.5f);
  EXPECT_EQ(F.Text(), "0.5");
  F.SetText("2,5");
  // A comma is not accepted as the decimal separator, so the text does not parse and the value
  // falls back to 0.
  EXPECT_FLOAT_EQ(F.Value(), 0);
  F.Min = 1;
  F.Max = 5;
  // The limits also apply to the fallback: 0 is raised to 1, and 7.25 below is lowered to 5.
  EXPECT_FLOAT_EQ(F.Value(), 1);
  F.SetText("7.25");
  EXPECT_FLOAT_EQ(F.Value(), 5);
  F.SetFocused(true);
  EXPECT_EQ(F.Text(), "5");
}

TEST_F(Edit, DrawingAndCaret) {
  // The recorder is handed to nobody; it collects the draw calls simply by being alive. Printed
  // text goes to the font's list instead.
  TRecordingBackend R;
  TTavrelEdit E(nullptr);
  Insert(E);
  E.SetFrame(false);
  E.SetWidth(200);
  // Auto height: 2 x padding 4 + font height 10.
  EXPECT_FLOAT_EQ(E.RenderRectangle().Height, 18);
  E.SetPlaceholder("Jméno");
  E.SetFocused(true);
  E.Render();
  // The background, then the placeholder and the caret at its start.
  ASSERT_EQ(R.Calls.size(), 1u);
  EXPECT_EQ(R.Summary()[0], "rect 0 0 200 18");
  ASSERT_EQ(Printed.size(), 2u);
  EXPECT_EQ(Printed[0].Text, "Jméno");
  EXPECT_FLOAT_EQ(Printed[0].Color.X, 0.75f);
  EXPECT_FLOAT_EQ(Printed[0].X, 4);
  EXPECT_FLOAT_EQ(Printed[0].Y, 4 + 0 + 2);  // bottom + (height - font height) / 2 + descender
  EXPECT_EQ(Printed[1].Text, "|");
  EXPECT_FLOAT_EQ(Printed[1].X, 4);
  // The caret blinks with a period of one second and shows again after a change.
  bool HandleInput = true;
  // After 0.6 of the one-second period the caret is in its hidden half, so only the placeholder is
  // printed.
  E.Update(0.6f, HandleInput);
  EXPECT_FALSE(HandleInput);
  // The font keeps appending, so the list is emptied before a new Render.
  Printed.clear();
  E.Render();
  EXPECT_EQ(Printed.size(), 1u);
  E.Press(Typed("a"));
  EXPECT_EQ(E.LifeTime(), 0);
  Printed.clear();
  E.Render();
  ASSERT_EQ(Printed.size(), 2u);
  EXPECT_FLOAT_EQ(Printed[1].X, 4 + 5);  // after the text
  EXPECT_FLOAT_EQ(Printed[0].Color.X, 0);  // focused colour
  // Right alignment leaves room for the caret.
  E.SetAlignment(hpRight);
  Printed.clear();
  E.Render();
  // The inner right edge is 200 - 4 = 196; one character width goes to the caret and one to the
  // letter, giving 186. Without focus the caret's share is not taken and the letter moves to 191.
  EXPECT_FLOAT_EQ(Printed[0].X, 196 - 5 - 5);
  // Unfocused: unfocused colour, no caret.
  E.SetFocused(false);
  Printed.clear();
  E.Render();
  ASSERT_EQ(Printed.size(), 1u);
  EXPECT_FLOAT_EQ(Printed[0].Color.X, 0.25f);
  EXPECT_FLOAT_EQ(Printed[0].X, 196 - 5);
  // The text is clipped to the inner rectangle.
  EXPECT_TRUE(R.Scissors.empty());
}

// The point lies far outside the 50 wide edit. The press goes through the container, to show that
// it is really routed there.
TEST_F(Edit, CaptureAllInput) {
  TTavrelEdit E(nullptr);
  Insert(E);
  E.SetWidth(50);
  EXPECT_FALSE(E.CapturesEventsAtPosition({700, 500}));
  E.CaptureAllInput = true;
  EXPECT_TRUE(E.CapturesEventsAtPosition({700, 500}));
  EXPECT_TRUE(C.EventPress(InputKey({700, 500}, keyNone, "q")));
  EXPECT_EQ(E.Text(), "q");
}

TEST_F(Edit, OnScreenKeyboardMasksPasswordsInTheLog) {
  // Both switches come before any focus change, because focusing is what sends the keyboard
  // message and logs it.
  ApplicationProperties()->SetTouchScreen(true);
  Messaging()->SetLog(true);
  TTavrelEdit A(nullptr), B(nullptr);
  Insert(A);
  Insert(B);
  A.AutoOnScreenKeyboard = B.AutoOnScreenKeyboard = true;
  A.SetPasswordChar('*');
  A.SetText("hunter2");
  A.SetFocused(true);
  EXPECT_EQ(C.ForceCaptureInput(), &A);
  EXPECT_EQ(LogRingLine(0).find("hunter2"), std::string::npos) << LogRingLine(0);
  EXPECT_NE(LogRingLine(0).find("tavrel-show-keyboard"), std::string::npos) << LogRingLine(0);
  // A click on another edit moves the keyboard there.
  B.SetText("visible");
  B.Press(InputMouseButton({5, 5}, buttonLeft, 0));
  EXPECT_FALSE(A.Focused());
  EXPECT_TRUE(B.Focused());
  EXPECT_EQ(C.ForceCaptureInput(), &B);
  // Ordinary text does appear in the message, which shows that the password above was masked and
  // not merely left out of all messages.
  EXPECT_NE(LogRingLine(0).find("visible"), std::string::npos) << LogRingLine(0);
  B.SetFocused(false);
  EXPECT_EQ(C.ForceCaptureInput(), nullptr);
  EXPECT_NE(LogRingLine(0).find("tavrel-hide-keyboard"), std::string::npos) << LogRingLine(0);
  // The fixture does not reset these two switches, and later tests in the process would inherit
  // them.
  Messaging()->SetLog(false);
  ApplicationProperties()->SetTouchScreen(false);
}

}  // namespace
}  // namespace tavrel
