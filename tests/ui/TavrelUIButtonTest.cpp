/*
 * Drives one button, placed at the bottom left of a test container, through sizing, clicking,
 * dragging, drawing and translation. Events go either through the container, which adds pointer
 * capture, or straight to the button's Press, Motion and Release when the return value itself
 * matters. A fixed-width font makes text sizes simple sums and records the printed text in
 * Printed, while a recording backend collects the background draws. The fixture's click counter
 * tells a completed click from a press that was given up.
 */
#include <gtest/gtest.h>

#include "base/TavrelExceptions.h"
#include "files/TavrelComponentSerialize.h"
#include "images/TavrelImages.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIButton.h"
#include "ui/TextTestFont.h"
#include "ui/UIRecordingBackend.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TFixedWidthFont;
using test::TPrintedText;
using test::TRecordingBackend;
using test::TTestContainer;

// Glyphs 5 wide at size 10, lines 10 high, descender 2; the button top-level in 800 x 600.
class Button : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterUIControls();
    C.SetDefaultFont(&Font);
    C.Controls().InsertFront(&B);
    B.OnClick = {this, &Button::Clicked};
  }
  void TearDown() override {
    // Takes the button out of the container while both still exist; as members they are destroyed
    // later, B first and then C.
    C.Controls().Clear();
    FreeDefaultUIFont();
  }
  void Scale(float S) {
    C.SetUIScaling(usExplicitScale);
    C.SetUIExplicitScale(S);
    // No frame is run here, so the button has to be told to pick up the new scale before its size
    // is read.
    B.CheckUIScaleChanged();
  }
  void SetImage(uint32_t W, uint32_t H) {
    // The image below is created with new and kept nowhere else, so ownership is switched on to
    // have it freed with the button or on replacement.
    B.Image()->SetOwnsImage(true);
    B.Image()->SetImage(new TRGBAlphaImage(W, H));
  }

 public:
  void Clicked(TObject*) { ++Clicks; }

 protected:
  // The order of these members matters. Font gets the address of Printed, and C and B use Font, so
  // with destruction in reverse order whatever is pointed to outlives its user.
  std::vector<TPrintedText> Printed;
  TFixedWidthFont Font{&Printed};
  TTestContainer C{800, 600};
  TTavrelButton B{nullptr};
  int Clicks = 0;
};

// The sums are text plus 20 of padding: "Hello" is 5 * 5 + 20 = 45 wide and 10 + 20 = 30 high. Two
// lines, like markup, count 12 per line with the descender, so 2 * 12 + 20 = 44. An image adds its
// size and a gap of 10: on the left 16 + 10 + 20 = 46 wide, on top 8 + 10 + 10 + 20 = 48 high.
// Scale multiplies the total, a minimum width of 100 at scale 2 giving 200.
TEST_F(Button, Sizing) {
  struct TCase {
    const char* Name;
    std::string Caption;
    float Scale;
    uint32_t ImageW, ImageH;
    TTavrelButtonImageLayout Layout;
    float MinImageWidth, MinWidth;
    bool Html;
    float W, H;
  };
  const TCase Cases[] = {
      {"empty", "", 1, 0, 0, ilLeft, 0, 0, false, 20, 30},
      {"caption", "Hello", 1, 0, 0, ilLeft, 0, 0, false, 45, 30},
      {"scale 2", "Hello", 2, 0, 0, ilLeft, 0, 0, false, 90, 60},
      {"two lines", "Ab\r\nCde", 1, 0, 0, ilLeft, 0, 0, false, 35, 44},
      {"markup", "<b>Ab</b>", 1, 0, 0, ilLeft, 0, 0, true, 30, 32},
      {"image left, no caption", "", 1, 16, 40, ilLeft, 0, 0, false, 46, 60},
      {"image top", "Hi", 1, 16, 8, ilTop, 0, 0, false, 36, 48},
      {"image right", "Hi", 1, 16, 8, ilRight, 0, 0, false, 56, 30},
      {"reserved image width", "", 1, 0, 0, ilLeft, 32, 0, false, 62, 30},
      {"min width", "", 2, 0, 0, ilLeft, 0, 100, false, 200, 60},
  };
  // One button runs through the whole table, so a case has to set each property again, or a value
  // from the row before would leak into its size.
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    Scale(T.Scale);
    B.SetCaption(T.Caption);
    B.SetHtml(T.Html);
    B.SetImageLayout(T.Layout);
    B.MinImageWidth = T.MinImageWidth;
    B.SetMinWidth(T.MinWidth);
    if (T.ImageW != 0)
      SetImage(T.ImageW, T.ImageH);
    else
      B.Image()->SetUrl("");
    // MinImageWidth is a plain field that was assigned without a setter, so the change of
    // rectangle is announced by hand before the size is read.
    B.VisibleChange(TUiChanges{ucRectangle});
    EXPECT_FLOAT_EQ(B.RenderRectangle().Width, T.W);
    EXPECT_FLOAT_EQ(B.RenderRectangle().Height, T.H);
  }
  // Without auto-size the button keeps Width and Height.
  Scale(1);
  B.SetAutoSize(false);
  B.SetWidth(300);
  B.SetHeight(7);
  EXPECT_FLOAT_EQ(B.EffectiveWidth(), 300);
  EXPECT_FLOAT_EQ(B.EffectiveHeight(), 7);
  B.SetAutoSize(true);
  // Width stays automatic while height becomes manual. The height set earlier, 7, applies again,
  // and the editor is told that width is locked and height is free, with a reason that speaks of
  // width alone.
  B.SetAutoSizeHeight(false);
  EXPECT_FLOAT_EQ(B.EffectiveHeight(), 7);
  bool W, H;
  std::string Reason;
  B.EditorAllowResize(W, H, Reason);
  EXPECT_FALSE(W);
  EXPECT_TRUE(H);
  EXPECT_EQ(Reason, "Turn off \"TTavrelButton.AutoSize\" or \"TTavrelButton.AutoSizeWidth\" to change width.");
}

TEST_F(Button, Clicks) {
  B.SetCaption("Hello");  // 45 x 30 at (0, 0)
  const TVector2 In{20, 15}, Out{300, 300};
  // Press and release inside.
  EXPECT_TRUE(C.EventPress(InputMouseButton(In, buttonLeft, 0)));
  EXPECT_TRUE(B.Pressed());
  bool HandleInput = true;
  // While the button is held down its Update clears HandleInput, which keeps controls updated
  // later from acting on the same input.
  B.Update(0.01f, HandleInput);
  EXPECT_FALSE(HandleInput);
  EXPECT_TRUE(C.EventRelease(InputMouseButton(In, buttonLeft, 0)));
  EXPECT_FALSE(B.Pressed());
  EXPECT_EQ(Clicks, 1);
  // Pressed, dragged out and released outside: no click.
  C.EventPress(InputMouseButton(In, buttonLeft, 0));
  // Out lies far beyond the 45 x 30 rectangle, but the release still reaches the button through
  // the finger capture, so it can drop its pressed state without calling OnClick.
  C.EventMotion(InputMotion(In, Out, TTavrelMouseButtons{buttonLeft}, 0));
  C.EventRelease(InputMouseButton(Out, buttonLeft, 0));
  EXPECT_FALSE(B.Pressed());
  EXPECT_FALSE(B.ClickStarted());
  EXPECT_EQ(Clicks, 1);
  // Another finger's release is not this click's.
  EXPECT_TRUE(B.Press(InputMouseButton(In, buttonLeft, 1)));
  // Finger 1 armed the click, so finger 2 is refused and the click stays armed until the next line
  // completes it.
  EXPECT_FALSE(B.Release(InputMouseButton(In, buttonLeft, 2)));
  EXPECT_TRUE(B.Release(InputMouseButton(In, buttonLeft, 1)));
  EXPECT_EQ(Clicks, 2);
  // Keys are not clicks; a release while idle is not handled.
  EXPECT_FALSE(B.Press(InputKey(In, keyEnter, "\r")));
  EXPECT_FALSE(B.Release(InputMouseButton(In, buttonLeft, 0)));
  // Disabled: presses are refused; disabling while armed ends the click without OnClick.
  B.SetEnabled(false);
  EXPECT_FALSE(B.Press(InputMouseButton(In, buttonLeft, 0)));
  B.SetEnabled(true);
  B.Press(InputMouseButton(In, buttonLeft, 0));
  B.SetEnabled(false);
  // The release is still reported as handled because it ends a press the button had accepted, yet
  // the counter stays at 2.
  EXPECT_TRUE(B.Release(InputMouseButton(In, buttonLeft, 0)));
  EXPECT_EQ(Clicks, 2);
  B.SetEnabled(true);
  // Losing the focus clears the pressed look.
  B.Press(InputMouseButton(In, buttonLeft, 0));
  B.SetFocused(true);
  B.SetFocused(false);
  EXPECT_FALSE(B.Pressed());
  EXPECT_FALSE(B.ClickStarted());
}

// With Toggle on, Pressed is left to the owner of the button. A press does not show in it and a
// click does not flip it, so it is false through the first click and, once set, true through the
// second, while OnClick is called both times.
TEST_F(Button, ToggleKeepsPressed) {
  B.SetCaption("Hello");
  B.Toggle = true;
  const TVector2 In{20, 15};
  B.Press(InputMouseButton(In, buttonLeft, 0));
  EXPECT_FALSE(B.Pressed());
  B.Release(InputMouseButton(In, buttonLeft, 0));
  EXPECT_FALSE(B.Pressed());
  EXPECT_EQ(Clicks, 1);
  B.SetPressed(true);
  B.Press(InputMouseButton(In, buttonLeft, 0));
  B.Release(InputMouseButton(In, buttonLeft, 0));
  EXPECT_TRUE(B.Pressed());
  EXPECT_EQ(Clicks, 2);
}

// A drag of 20 still belongs to the click and one of 21 gives it up. The release that follows is
// inside the button in both cases, so the final count of 1 shows that the abandoned press did not
// turn into a click.
TEST_F(Button, ParentDragging) {
  B.SetCaption("Hello");
  B.EnableParentDragging = true;
  const TVector2 In{20, 15};
  struct TCase {
    float Distance;
    bool Handled;
  };
  for (const TCase T : {TCase{20, true}, TCase{21, false}}) {
    SCOPED_TRACE(T.Distance);
    EXPECT_TRUE(C.EventPress(InputMouseButton(In, buttonLeft, 0)));
    EXPECT_EQ(B.Motion(InputMotion(In, {In.X + T.Distance, In.Y}, TTavrelMouseButtons{buttonLeft}, 0)), T.Handled);
    EXPECT_EQ(B.ClickStarted(), T.Handled);
    EXPECT_EQ(B.Pressed(), T.Handled);
    if (!T.Handled) {
      EXPECT_EQ(C.FingerCapture(0), nullptr);  // the capture is dropped
    }
    C.EventRelease(InputMouseButton(In, buttonLeft, 0));
  }
  EXPECT_EQ(Clicks, 1);
}

TEST_F(Button, DrawsCaptionAndCustomColours) {
  TRecordingBackend R;
  B.SetAutoSize(false);
  B.SetWidth(100);
  B.SetHeight(40);
  B.SetCaption("Hi");
  B.CustomBackground = true;
  B.Render();
  EXPECT_TRUE(R.Calls.empty());  // no images and a transparent colour: no background
  ASSERT_EQ(Printed.size(), 1u);
  // Centred: the caption is 2 * 5 = 10 wide, so X is (100 - 10) / 2 = 45, and Y is (40 - 10) / 2 +
  // 2 = 17.
  EXPECT_FLOAT_EQ(Printed[0].X, 45);
  EXPECT_FLOAT_EQ(Printed[0].Y, 17);  // middle plus the descender
  EXPECT_FLOAT_EQ(Printed[0].Color.X, Theme()->TextColor.X);
  // Printed is emptied before a new Render so that index 0 is the text just drawn. R.Calls keeps
  // growing, which is why a later check looks at its last entry.
  Printed.clear();
  B.SetCustomColorNormal({1, 0.5f, 1, 1});
  B.TintNormal = {0.5f, 1, 1, 1};
  B.SetEnabled(false);
  B.SetCustomColorDisabled({0, 1, 0, 1});
  B.TintDisabled = {1, 0.5f, 1, 1};
  B.CustomTextColorUse = false;
  B.Render();
  ASSERT_EQ(R.Calls.size(), 1u);
  EXPECT_FLOAT_EQ(R.Calls[0].Color.Y, 0.5f);  // the disabled colour times the disabled tint
  EXPECT_FLOAT_EQ(Printed[0].Color.X, Theme()->DisabledTextColor.X);
  B.SetEnabled(true);
  B.CustomTextColorUse = true;
  B.CustomTextColor = {0, 0, 1, 1};
  B.SetAlignment(hpLeft);
  B.SetVerticalAlignment(vpTop);
  Printed.clear();
  B.Render();
  // Enabled again, the button goes back to its normal pair: red 1 from the colour times 0.5 from
  // the tint.
  EXPECT_FLOAT_EQ(R.Calls.back().Color.X, 0.5f);
  EXPECT_FLOAT_EQ(Printed[0].X, 10);
  EXPECT_FLOAT_EQ(Printed[0].Y, 20);
  EXPECT_FLOAT_EQ(Printed[0].Color.Z, 1);
  // Two lines aligned right: a rich text printed at the right edge of the block.
  B.SetCaption("Ab\nC");
  B.SetTextAlignment(hpRight);
  Printed.clear();
  B.Render();
  ASSERT_EQ(Printed.size(), 2u);
  EXPECT_FLOAT_EQ(Printed[0].X + 10, 10 + 10);  // "Ab" ends at TextLeft + text width
  // The block is as wide as "Ab", 10, and begins at 10, so the single glyph of "C" starts at 10 +
  // 10 - 5 = 15.
  EXPECT_FLOAT_EQ(Printed[1].X, 15);
}

// An image restricts alignment: off-centre horizontally is refused with the layout the button
// starts with, and off-centre vertically with the image on top. Horizontal alignment is put back
// to the middle in between, so the second exception comes from the vertical one.
TEST_F(Button, UnsupportedAlignmentWithImage) {
  TRecordingBackend R;
  B.SetCaption("Hi");
  SetImage(8, 8);
  B.CustomBackground = true;
  B.SetAlignment(hpLeft);
  try {
    B.Render();
    FAIL();
  } catch (const ECheckFailed& E) {
    EXPECT_STREQ(E.what(), "TODO: Alignment combined with this ImageLayout not implemented");
  }
  B.SetAlignment(hpMiddle);
  B.SetImageLayout(ilTop);
  B.SetVerticalAlignment(vpBottom);
  EXPECT_THROW(B.Render(), ECheckFailed);
}

TEST_F(Button, TranslationAndMainText) {
  B.SetMainText("Open");
  EXPECT_EQ(B.Caption(), "Open");
  struct TTranslator {
    // Value arrives by reference and what is written to it becomes the new caption. The property
    // name lets one handler serve several texts of a component.
    void Translate(TTavrelComponent*, const std::string& Property, std::string& Value) {
      Seen = Property;
      Value = "Otevřít";
    }
    std::string Seen;
  } Tr;
  B.TranslateTexts({&Tr, &TTranslator::Translate});
  EXPECT_EQ(Tr.Seen, "Caption");
  EXPECT_EQ(B.Caption(), "Otevřít");
  // From here on the caption is left out of translation, so the handler's text must not replace
  // it.
  B.CaptionTranslate = false;
  B.SetCaption("Zavřít");
  B.TranslateTexts({&Tr, &TTranslator::Translate});
  EXPECT_EQ(B.Caption(), "Zavřít");
}

}  // namespace
}  // namespace tavrel
