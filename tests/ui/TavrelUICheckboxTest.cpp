/*
 * Tests a checkbox that is composed of a caption label and several images stacked in a square
 * group. Most checks read these parts through the checkbox, since it shows its state by switching
 * their Exists and passes its own colours, tooltip and font on to them. User input goes through
 * press and release and raises OnChange, which the fixture counts, whereas changes made from code
 * leave the counter alone.
 */
#include <gtest/gtest.h>

#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TextTestFont.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TFixedWidthFont;
using test::TTestContainer;

// Glyphs 5 wide at size 10, lines 10 high; the checkbox top-level at (0, 0).
class Checkbox : public ::testing::Test {
 protected:
  // Before the fixture's checkbox takes its images from the theme.
  static void SetUpTestSuite() {
    // Runs once before the first fixture is constructed. Box is a member, so it already exists
    // when SetUp is called and registration there alone would come too late for the first test.
    RegisterComponentSerialize();
    RegisterUIControls();
  }
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterUIControls();
    C.SetDefaultFont(&Font);
    C.Controls().InsertFront(&Box);
    Box.OnChange = {this, &Checkbox::Changed};
  }
  void TearDown() override {
    C.Controls().Clear();
    FreeDefaultUIFont();
  }
  void Scale(float S) {
    C.SetUIScaling(usExplicitScale);
    C.SetUIExplicitScale(S);
    // Lets the container pass the new scale to the parts before a test reads their sizes.
    C.EventBeforeRender();
  }

 public:
  void Changed(TObject*) { ++Changes; }

 protected:
  TFixedWidthFont Font;
  TTestContainer C{800, 600};
  TTavrelCheckbox Box{nullptr};
  int Changes = 0;
};

// Width is the square, the caption margin and the text: 24 + 10 + 25 = 59, or 118 at scale 2.
// Height is the larger of square and text, here 24.
TEST_F(Checkbox, Size) {
  Box.SetCaption("Hello");  // 25 x 10
  EXPECT_FLOAT_EQ(Box.RenderRectangle().Width, 24 + 10 + 25);
  EXPECT_FLOAT_EQ(Box.RenderRectangle().Height, 24);
  Scale(2);
  EXPECT_FLOAT_EQ(Box.RenderRectangle().Width, (24 + 10 + 25) * 2);
  EXPECT_FLOAT_EQ(Box.RenderRectangle().Height, 48);
  // The caption label's size at font size 18.
  Box.SetFontSize(18);
  Box.SetCaption("Wooooo");
  C.EventBeforeRender();
  // The label reports its size without the UI scale, so the expected values add the 34 of square
  // and margin first and double the sum afterwards.
  const float W = Box.LabelCaption()->EffectiveWidth(), H = Box.LabelCaption()->EffectiveHeight();
  EXPECT_FLOAT_EQ(Box.RenderRectangle().Width, (34 + W) * 2);
  EXPECT_FLOAT_EQ(Box.RenderRectangle().Height, std::max(24.0f, H) * 2);
  Scale(1);
  Box.SetFontSize(0);
  Box.SetCaption("Hello");
  Box.SetCheckboxSize(30);
  Box.SetCaptionMargin(5);
  EXPECT_FLOAT_EQ(Box.RenderRectangle().Width, 30 + 5 + 25);
  // The label starts right of the square and the margin, at 30 + 5 = 35.
  EXPECT_FLOAT_EQ(Box.LabelCaption()->Translation().X, 35);
  EXPECT_FLOAT_EQ(Box.CheckboxGroup()->Width(), 30);
  // Not auto-sized: Width and Height; the square stays left, vertically centred.
  Box.SetAutoSize(false);
  Box.SetWidth(200);
  Box.SetHeight(100);
  EXPECT_FLOAT_EQ(Box.RenderRectangle().Width, 200);
  EXPECT_FLOAT_EQ(Box.CheckboxGroup()->RenderRectangle().Left, 0);
  // Centred vertically: (100 - 30) / 2 = 35.
  EXPECT_FLOAT_EQ(Box.CheckboxGroup()->RenderRectangle().Bottom, 35);
  bool RW, RH;
  std::string Reason;
  Box.SetAutoSize(true);
  Box.EditorAllowResize(RW, RH, Reason);
  EXPECT_EQ(Reason, "Turn off \"TTavrelCheckbox.AutoSize\" to change size.");
}

TEST_F(Checkbox, Toggling) {
  Box.SetCaption("Hello");
  const TVector2 In{10, 10}, Out{500, 500};
  EXPECT_TRUE(C.EventPress(InputMouseButton(In, buttonLeft, 0)));
  EXPECT_TRUE(Box.PressedDown());
  EXPECT_TRUE(Box.ImagePressedBackground()->Exists());
  EXPECT_TRUE(C.EventRelease(InputMouseButton(In, buttonLeft, 0)));
  EXPECT_TRUE(Box.Checked());
  EXPECT_FALSE(Box.ImagePressedBackground()->Exists());
  EXPECT_TRUE(Box.ImageChecked()->Exists());
  EXPECT_FALSE(Box.ImageEmpty()->Exists());
  EXPECT_EQ(Changes, 1);
  // Released outside: the pressed look goes, no toggle, still handled.
  C.EventPress(InputMouseButton(In, buttonLeft, 0));
  // The finger capture brings this release to the checkbox although the pointer is far away, which
  // is how it gets to clear its pressed look.
  EXPECT_TRUE(C.EventRelease(InputMouseButton(Out, buttonLeft, 0)));
  EXPECT_FALSE(Box.PressedDown());
  EXPECT_TRUE(Box.Checked());
  // Space and Enter toggle where the pointer is at the release.
  EXPECT_TRUE(Box.Press(InputKey(In, keySpace, " ")));
  EXPECT_TRUE(Box.Release(InputKey(In, keySpace, " ")));
  EXPECT_FALSE(Box.Checked());
  Box.Press(InputKey(In, keyEnter, "\r"));
  Box.Release(InputKey(Out, keyEnter, "\r"));
  // The Enter release happened outside, so the box keeps its state and the count stays at 2, one
  // for the click and one for Space.
  EXPECT_FALSE(Box.Checked());
  EXPECT_EQ(Changes, 2);
  EXPECT_FALSE(Box.Press(InputKey(In, keyA, "a")));
  EXPECT_FALSE(Box.Release(InputMouseButton(In, buttonLeft, 0)));  // nothing pressed
  // Code changes switch the images without OnChange.
  Box.SetChecked(true);
  EXPECT_TRUE(Box.ImageChecked()->Exists());
  // OnChange reports user input alone, so a handler may call SetChecked without being called
  // again.
  EXPECT_EQ(Changes, 2);
}

TEST_F(Checkbox, PartsFollowProperties) {
  Box.SetTextColor({1, 0, 0, 1});
  EXPECT_FLOAT_EQ(Box.LabelCaption()->Color().X, 1);
  Box.SetCheckboxColor({0, 0, 1, 1});
  EXPECT_FLOAT_EQ(Box.ImageEmpty()->Color().Z, 1);
  EXPECT_FLOAT_EQ(Box.ImagePressedBackground()->Color().Z, 1);
  Box.SetTooltip("Tip");
  EXPECT_EQ(Box.LabelCaption()->Tooltip(), "Tip");
  TFixedWidthFont Other;
  Box.SetCustomFont(&Other);
  EXPECT_EQ(Box.CustomFont(), &Other);
  // Other is local to this test and dies before the fixture's Box, so the checkbox must give up
  // the pointer here.
  Box.SetCustomFont(nullptr);
  EXPECT_TRUE(Box.ImageEmpty()->Stretch());
  EXPECT_TRUE(Box.ImageEmpty()->FullSize());
  EXPECT_GT(Box.ImageEmpty()->Content()->Width(), 0u);  // the theme's image
  // The parts are never written into a design.
  Box.SetCaption("Zapnuto");
  // The caption has to be in the text as a property of the checkbox, and the label and images that
  // display it must not appear as children.
  const std::string Text = ComponentToDesignText(&Box);
  EXPECT_EQ(Text.find("TTavrelImageControl"), std::string::npos);
  EXPECT_EQ(Text.find("TTavrelLabel"), std::string::npos);
  EXPECT_NE(Text.find("Zapnuto"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
