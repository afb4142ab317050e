/*
 * Checks how the image control derives its size from the image, its region, the scale in the file
 * name, stretching and the container's UI scale. It also checks which kinds of change the control
 * reports and when the editor may resize it. The fixture saves small images to a temporary
 * directory and the control loads them by URL.
 */
#include <gtest/gtest.h>

#include "files/FilesTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TTestContainer;

class ImageControl : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveImage(TRGBImage(64, 32), Wide);
    // Has the same pixels as the wide image and differs only in the @2x of its name, so a
    // different size can come only from the name.
    SaveImage(TRGBImage(64, 32), Retina);
    SaveImage(TRGBImage(50, 50), Square);
  }
  void Scale(float S) {
    C.SetUIScaling(usExplicitScale);
    C.SetUIExplicitScale(S);
  }
  testing::TTempDir Dir;
  // Initialised from Dir, so Dir has to be declared first.
  const std::string Wide = Dir / "wide.png", Retina = Dir / "wide@2x.png", Square = Dir / "square.png";
  TTestContainer C{800, 600};
};

TEST_F(ImageControl, NaturalSizeTimesUIScale) {
  Scale(2);
  TTavrelImageControl I(nullptr);
  C.Controls().InsertFront(&I);
  I.SetUrl(Wide);
  // In container pixels; the effective size is unscaled.
  EXPECT_FLOAT_EQ(I.RenderRectWithBorder().Width, 128);
  EXPECT_FLOAT_EQ(I.RenderRectWithBorder().Height, 64);
  EXPECT_FLOAT_EQ(I.EffectiveWidth(), 64);
  // A region replaces the image size: 16 x 8 at scale 2 gives 32 x 16.
  I.SetRegion(FloatRectangle(0, 0, 16, 8));
  EXPECT_FLOAT_EQ(I.RenderRectWithBorder().Width, 32);
  EXPECT_FLOAT_EQ(I.RenderRectWithBorder().Height, 16);
  I.SetUrl("");
  EXPECT_TRUE(I.RenderRectWithBorder().IsEmpty());
  // The control is local to the test while the container belongs to the fixture, so it is taken
  // out before it is destroyed.
  C.Controls().Remove(&I);
}

TEST_F(ImageControl, ScaleFromUrl) {
  TTavrelImageControl I(nullptr);
  C.Controls().InsertFront(&I);
  I.SetUrl(Retina);
  EXPECT_FLOAT_EQ(I.EffectiveWidth(), 64);
  EXPECT_FLOAT_EQ(I.EffectiveHeight(), 32);
  // Switched on after the image is set, and still takes effect: 64 x 32 is halved to 32 x 16.
  I.SetDetectScaleFromUrl(true);
  EXPECT_FLOAT_EQ(I.EffectiveWidth(), 32);
  EXPECT_FLOAT_EQ(I.EffectiveHeight(), 16);
  C.Controls().Remove(&I);
}

TEST_F(ImageControl, StretchAndProportions) {
  struct TCase {
    TProportionalScaling P;
    bool Image;
    float W, H;
  };
  // The 50 x 50 image could grow 4 times to fill the width of 200 or 2 times to fill the height of
  // 100. Fit takes the smaller factor and enclose the larger. Without an image there are no
  // proportions to keep, and the requested size is used.
  const TCase Cases[] = {{psFit, true, 100, 100}, {psEnclose, true, 200, 200}, {psNone, true, 200, 100},
                         {psFit, false, 200, 100}, {psEnclose, false, 200, 100}};
  for (const TCase& T : Cases) {
    SCOPED_TRACE(int(T.P));
    TTavrelImageControl I(nullptr);
    C.Controls().InsertFront(&I);
    I.SetStretch(true);
    I.SetWidth(200);
    I.SetHeight(100);
    I.SetProportionalScaling(T.P);
    if (T.Image) I.SetUrl(Square);
    EXPECT_FLOAT_EQ(I.EffectiveWidth(), T.W);
    EXPECT_FLOAT_EQ(I.EffectiveHeight(), T.H);
    C.Controls().Remove(&I);
  }
}

TEST_F(ImageControl, ChangesAndEditorResize) {
  TTavrelImageControl I(nullptr);
  int Rect = 0, Render = 0;
  struct TListener {
    int *R, *Rn;
    void On(TTavrelUserInterface*, TUiChanges Ch, bool) {
      if (Ch.Contains(ucRectangle)) ++*R;
      if (Ch.Contains(ucRender)) ++*Rn;
    }
  } L{&Rect, &Render};
  I.OnVisibleChange = {&L, &TListener::On};
  I.SetRotation(45);
  EXPECT_EQ(Rect, 1);
  I.SetRotation(45);
  // Setting the same angle again reports nothing.
  EXPECT_EQ(Rect, 1);
  EXPECT_EQ(I.Content()->Rotation(), 45);
  Rect = Render = 0;
  I.SetDetectScaleFromUrl(true);
  // No image is set, so the size cannot change and only a redraw is requested.
  EXPECT_EQ(Rect, 0);
  EXPECT_GE(Render, 1);
  // Both start as true, so the false results show that the method clears them.
  bool W = true, H = true;
  std::string Reason;
  I.EditorAllowResize(W, H, Reason);
  EXPECT_FALSE(W);
  EXPECT_FALSE(H);
  EXPECT_EQ(Reason, "Turn on \"TTavrelImageControl.Stretch\" to change size.");
  I.SetStretch(true);
  I.EditorAllowResize(W, H, Reason);
  EXPECT_TRUE(W);
  EXPECT_TRUE(H);
  EXPECT_TRUE(I.PropertyGroups("Url").Contains(pgBasic));
  EXPECT_TRUE(I.PropertyGroups("Width").Contains(pgLayout));
}

}  // namespace
}  // namespace tavrel
