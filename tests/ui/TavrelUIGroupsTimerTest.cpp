/*
 * Checks how groups place and size their children, when the timer fires, and where the crosshair
 * sits. Groups are tested by comparing child anchors and translations with sums of padding, sizes
 * and spacing. A change to a group or child only marks the packing as outdated; PackChildren or
 * the container's pass before rendering then brings it up to date. The timer is driven by direct
 * Update calls with chosen frame lengths, so no real time passes.
 */
#include <gtest/gtest.h>

#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelUICrosshair.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUITimer.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TTestContainer;
using test::TWarningCapture;

// The parent both owns the child and shows it. Insertion order is packing order, so the first one
// created comes first in the row or column.
TTavrelUserInterface* Child(TTavrelUserInterface& Parent, float W, float H) {
  auto* C = new TTavrelUserInterface(&Parent);
  C->SetWidth(W);
  C->SetHeight(H);
  Parent.InsertFront(C);
  return C;
}

TEST(PackedGroups, HorizontalOffsetsAndSize) {
  struct TCase {
    bool LeftToRight;
    TVerticalPosition Alignment;
    THorizontalPosition ExpectedAnchor;
    float First, Second, VerticalDelta;
  };
  // With padding 10, a first child 40 wide and spacing 5, the second starts at 10 + 40 + 5 = 55.
  // Packing from the right anchors children to the right edge and negates the offsets. Across the
  // row the padding counts upwards from the bottom, downwards from the top, and not at all in the
  // middle.
  const TCase Cases[] = {{true, vpMiddle, hpLeft, 10, 55, 0},
                         {false, vpMiddle, hpRight, -10, -55, 0},
                         {true, vpBottom, hpLeft, 10, 55, 10},
                         {true, vpTop, hpLeft, 10, 55, -10}};
  for (const TCase& T : Cases) {
    SCOPED_TRACE(::testing::Message() << T.LeftToRight << int(T.Alignment));
    TTestContainer Cont(800, 600);
    TTavrelHorizontalGroup G(nullptr);
    Cont.Controls().InsertFront(&G);
    G.SetPadding(10);
    G.SetSpacing(5);
    G.SetLeftToRight(T.LeftToRight);
    G.SetAlignment(T.Alignment);
    TTavrelUserInterface* A = Child(G, 40, 20);
    TTavrelUserInterface* B = Child(G, 60, 30);
    TTavrelUserInterface* Hidden = Child(G, 500, 500);
    // A child that does not exist takes neither room nor spacing; its 500 would otherwise dominate
    // both sizes.
    Hidden->SetExists(false);
    // Width is 10 + 40 + 5 + 60 + 10 = 125; height is the tallest child, 30, plus padding on both
    // sides.
    EXPECT_FLOAT_EQ(G.EffectiveWidth(), 125);
    EXPECT_FLOAT_EQ(G.EffectiveHeight(), 50);
    EXPECT_EQ(A->HorizontalAnchorSelf(), T.ExpectedAnchor);
    EXPECT_EQ(A->HorizontalAnchorParent(), T.ExpectedAnchor);
    EXPECT_EQ(A->VerticalAnchorSelf(), T.Alignment);
    EXPECT_FLOAT_EQ(A->Translation().X, T.First);
    EXPECT_FLOAT_EQ(B->Translation().X, T.Second);
    EXPECT_FLOAT_EQ(B->Translation().Y, T.VerticalDelta);
    Cont.Controls().Clear();
  }
}

TEST(PackedGroups, VerticalAndEmpty) {
  TTestContainer Cont(800, 600);
  TTavrelVerticalGroup G(nullptr);
  Cont.Controls().InsertFront(&G);
  G.SetSpacing(4);
  TTavrelUserInterface* A = Child(G, 10, 20);
  TTavrelUserInterface* B = Child(G, 30, 30);
  TTavrelUserInterface* C = Child(G, 20, 10);
  // Heights and gaps add up to 20 + 4 + 30 + 4 + 10 = 68, while the width is that of the widest
  // child. Children hang from the top, so their offsets are negative.
  EXPECT_FLOAT_EQ(G.EffectiveHeight(), 68);
  EXPECT_FLOAT_EQ(G.EffectiveWidth(), 30);
  EXPECT_FLOAT_EQ(A->Translation().Y, 0);
  EXPECT_FLOAT_EQ(B->Translation().Y, -24);
  EXPECT_FLOAT_EQ(C->Translation().Y, -58);
  EXPECT_EQ(C->VerticalAnchorSelf(), vpTop);
  G.SetTopToBottom(false);
  EXPECT_FALSE(G.PackedValid());
  G.PackChildren();
  EXPECT_EQ(B->VerticalAnchorSelf(), vpBottom);
  EXPECT_FLOAT_EQ(B->Translation().Y, 24);
  // A child's size change packs again and resizes the auto-sized group.
  B->SetHeight(40);
  EXPECT_FALSE(G.PackedValid());
  Cont.EventBeforeRender();
  // With the middle child now 40 high, the last one starts at 20 + 4 + 40 + 4 = 68.
  EXPECT_FLOAT_EQ(C->Translation().Y, 68);
  // Moving the children invalidated the packing once more; the next pass changes nothing.
  Cont.EventBeforeRender();
  EXPECT_TRUE(G.PackedValid());
  Cont.EventBeforeRender();
  EXPECT_TRUE(G.PackedValid());
  EXPECT_FLOAT_EQ(G.EffectiveHeight(), 78);
  // Without auto-size the group keeps its own size.
  G.SetAutoSizeWidth(false);
  G.SetAutoSizeHeight(false);
  G.SetWidth(15);
  G.SetHeight(25);
  EXPECT_FLOAT_EQ(G.EffectiveWidth(), 15);
  EXPECT_FLOAT_EQ(G.EffectiveHeight(), 25);

  TTavrelHorizontalGroup Empty(nullptr);
  Cont.Controls().InsertFront(&Empty);
  Empty.SetPadding(10);
  Empty.SetSpacing(4);
  Empty.PackChildren();
  // The spacing is counted as one less than the number of children, so an empty group gets 2 x 10
  // - 4 = 16. The height has no spacing and stays at 20.
  EXPECT_FLOAT_EQ(Empty.PackedWidth(), 16);
  EXPECT_FLOAT_EQ(Empty.PackedHeight(), 20);
  Cont.Controls().Clear();
}

TEST(PackedGroups, EditorResizeAndDeprecatedFrame) {
  TTavrelVerticalGroup G(nullptr);
  // Both go in without a value, so the method has to set them itself.
  bool W, H;
  std::string Reason;
  G.EditorAllowResize(W, H, Reason);
  EXPECT_FALSE(W);
  EXPECT_FALSE(H);
  EXPECT_EQ(Reason,
            "Turn off \"TTavrelPackedGroup.AutoSizeWidth\" to change width.\r\nTurn off "
            "\"TTavrelPackedGroup.AutoSizeHeight\" to change height.");
  RegisterUIControls();
  TWarningCapture Warnings;
  TComponent Owner(nullptr);
  LoadDesignFromString(R"({"$$ClassName" : "TTavrelHorizontalGroup", "Frame" : true})", &Owner);
  ASSERT_EQ(Warnings.Messages.size(), 1u);
  EXPECT_EQ(Warnings.Categories[0], "");
  // A search limited to position 0 returns 0 only if the message starts with this text.
  EXPECT_EQ(Warnings.Messages[0].rfind("TTavrel(Vertical|Horizontal)Group.Frame and FrameColor are deprecated.", 0),
            0u);
  LoadDesignFromString(R"({"$$ClassName" : "TTavrelVerticalGroup", "Padding" : 3})", &Owner);
  // Still one message: a group without the old property adds no warning.
  EXPECT_EQ(Warnings.Messages.size(), 1u);
}

TEST(Timer, Frames) {
  struct TCase {
    double Interval;
    bool Counteract;
    std::vector<double> Frames;
    std::vector<int> Calls;  // per frame
  };
  // With interval 1 and frames of 0.3 the timer fires at 1.2. Without counteracting it starts a
  // full interval again and needs four more frames; with it, the 0.2 overshoot shortens the next
  // wait to 0.8, so three frames are enough. One long frame can also fire several times: 0.35
  // holds three intervals of 0.1.
  const TCase Cases[] = {
      {0, false, {0.3, 0.1, 0.5}, {1, 1, 1}},
      {1, false, {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, {0, 0, 0, 1, 0, 0, 0, 1}},
      {1, true, {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, {0, 0, 0, 1, 0, 0, 1, 0}},
      {0.1, true, {0.35}, {3}},
      {-1, true, {0.2, 0.2}, {1, 1}},  // a negative interval does not loop: every update
      {-1, false, {0.2}, {1}},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(::testing::Message() << T.Interval << " " << T.Counteract);
    TTavrelTimer Timer(nullptr);
    int N = 0;
    // An event is an object plus a method, so the counter is a small object that points at the
    // test's own variable.
    struct TCounter {
      int* N;
      void Tick(TObject*) { ++*N; }
    } Counter{&N};
    Timer.OnTimer = {&Counter, &TCounter::Tick};
    Timer.SetIntervalSeconds(T.Interval);
    Timer.CounteractDelays = T.Counteract;
    std::vector<int> Calls;
    for (double F : T.Frames) {
      const int Before = N;
      bool HandleInput = true;
      Timer.Update(static_cast<float>(F), HandleInput);
      Calls.push_back(N - Before);
    }
    EXPECT_EQ(Calls, T.Calls);
  }
}

TEST(Timer, SameIntervalDoesNotRestart) {
  TTavrelTimer Timer(nullptr);
  Timer.SetIntervalSeconds(1);
  bool HI = true;
  Timer.Update(0.4f, HI);
  // Compared with a tolerance because the frame length is a float and 0.4 is not exact in it.
  EXPECT_NEAR(Timer.TimeToNextTimer(), 0.6, 1e-6);
  Timer.SetIntervalSeconds(1);
  EXPECT_NEAR(Timer.TimeToNextTimer(), 0.6, 1e-6);
  Timer.SetIntervalSeconds(2);
  // Only a different interval restarts the wait, discarding the 0.4 already elapsed.
  EXPECT_DOUBLE_EQ(Timer.TimeToNextTimer(), 2);
}

TEST(Crosshair, CentredSixteenSquare) {
  TTestContainer Cont(800, 600);
  TTavrelCrosshair X(nullptr);
  Cont.Controls().InsertFront(&X);
  EXPECT_FLOAT_EQ(X.Width(), 16);
  EXPECT_EQ(X.HorizontalAnchorParent(), hpMiddle);
  EXPECT_EQ(X.VerticalAnchorSelf(), vpMiddle);
  const TFloatRectangle R = X.RenderRectangle();
  // Centred means (800 - 16) / 2 = 392 across and (600 - 16) / 2 = 292 up.
  EXPECT_FLOAT_EQ(R.Left, 392);
  EXPECT_FLOAT_EQ(R.Bottom, 292);
  const int N = Cont.Invalidates;
  X.SetShape(csCrossRect);
  X.SetColor({1, 0, 0, 1});
  // Each of the two setters asks for exactly one redraw.
  EXPECT_EQ(Cont.Invalidates, N + 2);
  Cont.Controls().Clear();
}

}  // namespace
}  // namespace tavrel
