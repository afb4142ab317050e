/*
 * Checks input and drawing of TTavrelRectangleControl and TTavrelShape without creating a graphics
 * context. Creating a TRecordingBackend is enough for the drawing calls that follow to be recorded
 * and compared as text, and C.Invalidates shows whether a setter reported a change. The controls
 * are locals declared after their container and so are destroyed before it, which is why the tests
 * empty the container's list at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UIRecordingBackend.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TLogControl;
using test::TRecordingBackend;
using test::TTestContainer;

TEST(RectangleControl, InterceptInputKeepsClicksFromControlsBehind) {
  std::vector<std::string> Log;
  TTestContainer C(200, 200);
  TLogControl Behind(nullptr, "Behind", &Log);
  Behind.HandlePress = true;
  TTavrelRectangleControl Front(nullptr);
  C.Controls().InsertFront(&Behind);
  C.Controls().InsertFront(&Front);
  const TInputPressRelease Click = InputMouseButton({50, 50}, buttonLeft, 0);
  EXPECT_TRUE(C.EventPress(Click));
  auto Pressed = [&Log] { return std::find(Log.begin(), Log.end(), "Behind.Press") != Log.end(); };
  EXPECT_TRUE(Pressed());  // passes through
  C.EventRelease(Click);
  Log.clear();
  Front.InterceptInput = true;
  // Both presses return true, the first because Behind handles it, the second because Front keeps
  // it; the log tells the two apart.
  EXPECT_TRUE(C.EventPress(Click));
  EXPECT_FALSE(Pressed());
  EXPECT_TRUE(Front.Release(Click));
  EXPECT_TRUE(Front.Motion(InputMotion({1, 1}, {2, 2}, {}, 0)));
  C.Controls().Clear();
}

TEST(RectangleControl, FillsWithColourAndReportsChanges) {
  TRecordingBackend B;
  TTestContainer C(200, 200);
  TTavrelRectangleControl R(nullptr);
  C.Controls().InsertFront(&R);
  const int Before = C.Invalidates;
  R.SetColor({1, 1, 1, 1});  // same value: nothing
  EXPECT_EQ(C.Invalidates, Before);
  R.SetColor({1, 0, 0, 0.5f});
  EXPECT_GT(C.Invalidates, Before);
  R.Render();
  ASSERT_EQ(B.Calls.size(), 1u);
  // No size was set: 100 x 100 is the control's default.
  EXPECT_EQ(B.Summary()[0], "rect 0 0 100 100");
  EXPECT_FLOAT_EQ(B.Calls[0].Color.W, 0.5f);
  // The colour is stored through its wrapper.
  R.ColorPersistent()->SetValue({0, 1, 0, 1});
  EXPECT_FLOAT_EQ(R.Color().Y, 1);
  EXPECT_FALSE(R.UseTheme);
  EXPECT_EQ(R.ThemeImage, tiWindow);
  C.Controls().Clear();
}

TEST(Shape, Bands) {
  struct TCase {
    TShapeType Type;
    bool Filled, Outline, Thick;
    float W, H, OutlineWidth, Scale;
    std::vector<std::string> Expected;
  };
  // A thick outline with a fill becomes two filled shapes, the outline's below. Width 4 goes half
  // outwards and half inwards, so a 100 x 100 rectangle gives -2 .. 102 (104 wide) and 2 .. 98 (96
  // wide). The 50 x 50 row with width 2 at scale 2 ends in the same numbers. A triangle's outer
  // tip moves by 6, not 2. The other rows with an outline draw it as a line.
  const TCase Cases[] = {
      {stCircle, true, false, false, 100, 50, 1, 1, {"circle 0 0 100 50"}},
      {stRectangle, true, true, true, 100, 100, 4, 1, {"rect -2 -2 104 104", "rect 2 2 96 96"}},
      {stRectangle, true, true, true, 50, 50, 2, 2, {"rect -2 -2 104 104", "rect 2 2 96 96"}},
      {stCircle, true, true, true, 100, 100, 4, 1, {"circle -2 -2 104 104", "circle 2 2 96 96"}},
      // Outer triangle in (-2, -2) .. (102, 106), inner in (2, 2) .. (98, 98).
      {stTriangleUp, true, true, true, 100, 100, 4, 1,
       {"triangle -2,-2 102,-2 50,106", "triangle 2,2 98,2 50,98"}},
      {stTriangleDown, true, true, true, 100, 100, 4, 1,
       {"triangle 102,102 -2,102 50,-6", "triangle 98,98 2,98 50,2"}},
      {stTriangleRight, true, true, true, 100, 100, 4, 1,
       {"triangle -2,-2 106,50 -2,102", "triangle 2,2 98,50 2,98"}},
      {stTriangleLeft, true, true, true, 100, 100, 4, 1,
       {"triangle 102,102 -6,50 102,-2", "triangle 98,98 2,50 98,2"}},
      {stRectangle, false, true, false, 100, 100, 3, 1, {"outline 0 0 100 100"}},
      // Thick without fill: a plain line.
      {stCircle, false, true, true, 100, 50, 3, 1, {"circle-outline 0 0 100 50"}},
      {stTriangleUp, true, true, false, 100, 100, 2, 1,
       {"triangle 0,0 100,0 50,100", "triangle-outline 0,0 100,0 50,100"}},
      {stTriangleLeft, false, false, false, 100, 100, 2, 1, {}},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(::testing::Message() << int(T.Type) << T.Filled << T.Outline << T.Thick << " scale " << T.Scale);
    // A new backend and container per row, so Calls starts empty and the whole list can be
    // compared, order included.
    TRecordingBackend B;
    TTestContainer C(300, 300);
    C.SetUIScaling(usExplicitScale);
    C.SetUIExplicitScale(T.Scale);
    TTavrelShape S(nullptr);
    C.Controls().InsertFront(&S);
    S.SetWidth(T.W);
    S.SetHeight(T.H);
    S.SetShapeType(T.Type);
    S.SetFilled(T.Filled);
    S.SetOutline(T.Outline);
    S.SetOutlineThick(T.Thick);
    S.SetOutlineWidth(T.OutlineWidth);
    S.SetColor({1, 0, 0, 1});
    S.Render();
    EXPECT_EQ(B.Summary(), T.Expected);
    // The thick band draws the outline colour first, then the colour over it.
    if (T.Thick && T.Filled && T.Outline) {
      EXPECT_FLOAT_EQ(B.Calls[0].Color.X, 0);
      EXPECT_FLOAT_EQ(B.Calls[1].Color.X, 1);
    }
    if (!T.Filled && T.Outline) {
      // Without a fill the outline is a line of the outline's width, whether thick or not.
      EXPECT_FLOAT_EQ(B.Calls[0].LineWidth, T.OutlineWidth * T.Scale);
    }
    C.Controls().Clear();
  }
}

TEST(Shape, SettersReportOnlyChanges) {
  TTestContainer C(100, 100);
  TTavrelShape S(nullptr);
  C.Controls().InsertFront(&S);
  int N = C.Invalidates;
  // These are the defaults, so setting them must not invalidate anything.
  S.SetFilled(true);
  S.SetOutline(false);
  S.SetOutlineWidth(1);
  S.SetShapeType(stRectangle);
  S.SetOutlineColor({0, 0, 0, 1});
  EXPECT_EQ(C.Invalidates, N);
  // Reports even though Outline is off and the colour does not show yet.
  S.SetOutlineColor({0, 0, 0.5f, 1});
  EXPECT_GT(C.Invalidates, N);
  N = C.Invalidates;
  S.SetShapeType(stTriangleDown);
  EXPECT_GT(C.Invalidates, N);
  C.Controls().Clear();
}

}  // namespace
}  // namespace tavrel
