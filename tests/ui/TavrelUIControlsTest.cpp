/*
 * Exercises UI controls with GoogleTest: the rectangles they compute, how they join and leave a
 * tree, which changes they report, and how they survive a round trip through design text. The
 * layout tests put stack-built controls into a test container of a given size and then read back
 * derived rectangles and sizes. The tree tests insert, move and delete controls, then check parent
 * links, child order and recorded notifications. Where a warning is expected, a capture object
 * must be alive before the call that raises it. The design tests need the component classes
 * registered before they save or load anything.
 */
#include <gtest/gtest.h>

#include <memory>

#include "files/TavrelComponentSerialize.h"
#include "math/TavrelBorder.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIControls.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TLogControl;
using test::TTestContainer;
using test::TWarningCapture;

// Arguments run left, bottom, width, height. The EXPECT macros don't stop at the first mismatch,
// so one call can report all four values, but a failure points at this helper and not at the
// calling test.
void ExpectRect(const TFloatRectangle& R, float L, float B, float W, float H) {
  EXPECT_FLOAT_EQ(R.Left, L);
  EXPECT_FLOAT_EQ(R.Bottom, B);
  EXPECT_FLOAT_EQ(R.Width, W);
  EXPECT_FLOAT_EQ(R.Height, H);
}

// Rows state the expected result of: parent anchor point, minus the control's own anchor point,
// plus translation times scale. Right to right with translation -10 gives 800 - 100 - 10 = 690.
// With explicit scale 2 the size doubles and so does the offset: 800 - 200 - 5 * 2 = 590, and the
// bottom becomes 5 * 2 = 10.
TEST(UILayout, AnchorsAndScaleTable) {
  struct TCase {
    THorizontalPosition HSelf, HParent;
    TVerticalPosition VSelf, VParent;
    TUIScaling Scaling;
    float Explicit;
    TVector2 Translation;
    float L, B, W, H;
  };
  const TCase Cases[] = {
      {hpLeft, hpLeft, vpBottom, vpBottom, usNone, 1, {0, 0}, 0, 0, 100, 100},
      {hpRight, hpRight, vpBottom, vpBottom, usNone, 1, {0, 0}, 700, 0, 100, 100},
      {hpLeft, hpLeft, vpMiddle, vpMiddle, usNone, 1, {0, 0}, 0, 250, 100, 100},
      {hpMiddle, hpMiddle, vpTop, vpTop, usNone, 1, {0, 0}, 350, 500, 100, 100},
      {hpLeft, hpRight, vpBottom, vpTop, usNone, 1, {0, 0}, 800, 600, 100, 100},
      {hpRight, hpRight, vpTop, vpTop, usNone, 1, {-10, -20}, 690, 480, 100, 100},
      {hpLeft, hpLeft, vpBottom, vpBottom, usExplicitScale, 2, {0, 0}, 0, 0, 200, 200},
      {hpRight, hpRight, vpBottom, vpBottom, usExplicitScale, 2, {-5, 5}, 590, 10, 200, 200},
  };
  for (const TCase& C : Cases) {
    TTestContainer Container(800, 600);
    Container.SetUIExplicitScale(C.Explicit);
    Container.SetUIScaling(C.Scaling);
    TTavrelUserInterface Control(nullptr);
    Control.SetHorizontalAnchorSelf(C.HSelf);
    Control.SetHorizontalAnchorParent(C.HParent);
    Control.SetVerticalAnchorSelf(C.VSelf);
    Control.SetVerticalAnchorParent(C.VParent);
    Control.SetTranslation(C.Translation);
    Container.Controls().InsertFront(&Control);
    // The render rectangle is in scaled container units, while EffectiveWidth stays in the
    // control's own units. That is why the width below is 100 even in the rows that expect a 200
    // wide rectangle.
    ExpectRect(Control.RenderRectWithBorder(), C.L, C.B, C.W, C.H);
    EXPECT_FLOAT_EQ(Control.EffectiveWidth(), 100);
    Container.Controls().Remove(&Control);
  }
}

TEST(UILayout, SizesAndFractions) {
  TTestContainer Container(800, 600);
  TTavrelUserInterface Parent(nullptr), Child(nullptr);
  Container.Controls().InsertFront(&Parent);
  Parent.InsertFront(&Child);
  Parent.SetWidth(400);
  Parent.Border()->SetAllSides(10);
  Child.SetWidthFraction(0.5f);
  // The fraction applies to what the parent's border leaves over: (400 - 10 - 10) * 0.5 = 190.
  EXPECT_FLOAT_EQ(Child.RenderRectWithBorder().Width, 190);
  // Zero or negative width: empty.
  Child.SetWidthFraction(0);
  // The fraction was put back to 0 first so that the plain Width decides the size here.
  Child.SetWidth(0);
  EXPECT_TRUE(Child.RenderRectWithBorder().IsEmpty());
  Child.SetWidth(-5);
  EXPECT_TRUE(Child.RenderRectWithBorder().IsEmpty());
  // A full-size child inside a parent border ignores its translation.
  TTavrelUserInterface P2(nullptr), Full(nullptr);
  Container.Controls().InsertFront(&P2);
  P2.InsertFront(&Full);
  P2.SetTranslation({30, 40});
  P2.Border()->SetLeft(5);
  Full.SetFullSize(true);
  Full.SetTranslation({100, 100});
  const TFloatRectangle R = Full.RenderRectWithBorder();
  // Parent translation 30 plus its left border 5. The child's own translation of 100 would have
  // given 135. The width is 100 - 5 = 95, and the bottom stays at 40 because only the left side
  // has a border.
  EXPECT_FLOAT_EQ(R.Left, 35);
  EXPECT_FLOAT_EQ(R.Bottom, 40);
  EXPECT_FLOAT_EQ(R.Width, 95);
  // The inner rectangle and the children's origin.
  ExpectRect(P2.RenderRectangle(), 35, 40, 95, 100);
  EXPECT_FLOAT_EQ(P2.ContentScreenLeftBottom().X, 35);
  EXPECT_FLOAT_EQ(P2.EffectiveWidthForChildren(), 95);
}

// Reports a fixed 30 x 10 so that a size taken from PreferredSize can't be confused with the 100 x
// 100 that other tests here see on an untouched control.
class TPreferred : public TTavrelUserInterface {
 public:
  using TTavrelUserInterface::TTavrelUserInterface;
  void PreferredSize(float& W, float& H) const override {
    W = 30;
    H = 10;
  }
};

TEST(UILayout, PreferredSizeRescuesZeroWidth) {
  TTestContainer Container(800, 600);
  TPreferred C(nullptr);
  C.SetWidth(0);
  Container.Controls().InsertFront(&C);
  // Only the width was set to zero, yet the preferred height of 10 is expected as well: the
  // preferred size replaces both dimensions.
  ExpectRect(C.RenderRectWithBorder(), 0, 0, 30, 10);
}

TEST(UILayout, AutoSizeToChildren) {
  TTestContainer Container(800, 600);
  TTavrelUserInterface Parent(nullptr), Child(nullptr);
  Container.Controls().InsertFront(&Parent);
  Parent.InsertFront(&Child);
  Child.SetWidth(50);
  Child.SetHeight(20);
  Child.SetTranslation({-10, 5});
  Parent.SetAutoSizeToChildren(true);
  // The child's offset adds to its size even when negative: 50 + 10 = 60 across and 20 + 5 = 25
  // up.
  EXPECT_FLOAT_EQ(Parent.EffectiveWidth(), 60);
  EXPECT_FLOAT_EQ(Parent.EffectiveHeight(), 25);
  Parent.Border()->SetAllSides(2);
  Parent.SetAutoSizeToChildrenPaddingRight(3);
  Parent.SetAutoSizeToChildrenPaddingTop(4);
  // Both border sides count, then the padding: 60 + 2 + 2 + 3 = 67 wide and 25 + 2 + 2 + 4 = 33
  // high.
  EXPECT_FLOAT_EQ(Parent.EffectiveWidth(), 60 + 4 + 3);
  EXPECT_FLOAT_EQ(Parent.EffectiveHeight(), 25 + 4 + 4);
  // A child's change marks the auto size stale.
  Child.SetWidth(80);
  // No explicit refresh is requested between the change and this read. The new width is 80 + 10
  // for the child, 4 for the border and 3 for the padding.
  EXPECT_FLOAT_EQ(Parent.EffectiveWidth(), 90 + 4 + 3);
  // Hidden children do not count.
  Child.SetExists(false);
  // Only the padding is left.
  EXPECT_FLOAT_EQ(Parent.EffectiveWidth(), 3);
}

// The parent takes its size from the child and the child from the parent. The calculation has to
// break that cycle, yield an empty rectangle and name the control in a warning.
TEST(UILayout, FullSizeInsideAutoSizeWarnsInsteadOfRecursing) {
  TTestContainer Container(800, 600);
  TTavrelUserInterface Parent(nullptr), Child(nullptr);
  Parent.SetName("AutoParent");
  Container.Controls().InsertFront(&Parent);
  Parent.InsertFront(&Child);
  Parent.SetAutoSizeToChildren(true);
  Child.SetFullSize(true);
  // Capturing starts only after the conflicting properties are set, so the warning has to come
  // from the size query below.
  TWarningCapture W;
  EXPECT_TRUE(Parent.RenderRectWithBorder().IsEmpty());
  EXPECT_TRUE(W.Contains("UI control \"AutoParent\" (TTavrelUserInterface) encountered an endless loop when trying "
                         "to calculate it's size. This means that UI child size depends on the parent (e.g. using "
                         "FullSize or WidthFraction or HeightFraction), while at the same time UI parent size depends "
                         "on the child (e.g. using AutoSizeToChildren)."));
}

TEST(UILayout, CapturesEventsAndPositions) {
  TTestContainer Container(800, 600);
  TTavrelUserInterface Full(nullptr), Small(nullptr);
  Full.SetFullSize(true);
  Container.Controls().InsertFront(&Full);
  Container.Controls().InsertFront(&Small);
  // The point lies outside the 800 x 600 container, and a full-size control still claims it. An
  // ordinary control is limited to its rectangle, whose far edge belongs to it: 100, 100 is
  // inside.
  EXPECT_TRUE(Full.CapturesEventsAtPosition({-50, 900}));
  EXPECT_FALSE(Small.CapturesEventsAtPosition({150, 50}));
  EXPECT_TRUE(Small.CapturesEventsAtPosition({100, 100}));
  Full.SetCapturesEvents(false);
  EXPECT_FALSE(Full.CapturesEventsAtPosition({10, 10}));
  Container.SetUIExplicitScale(2);
  Container.SetUIScaling(usExplicitScale);
  // The scale changed after Small was inserted, so the control is told to pick it up before
  // positions are converted.
  Small.CheckUIScaleChanged();
  Small.SetTranslation({10, 20});
  // Converting to local and back must return the starting point with and without scaling, provided
  // both calls get the same flag.
  for (bool Scaled : {true, false}) {
    const TVector2 P{123, 77};
    const TVector2 Back = Small.LocalToContainerPosition(Small.ContainerToLocalPosition(P, Scaled), Scaled);
    EXPECT_FLOAT_EQ(Back.X, P.X);
    EXPECT_FLOAT_EQ(Back.Y, P.Y);
  }
  // Without the flag the result is scaled: translation 10, 20 at scale 2 puts the origin at 20,
  // 40, so (40 - 20) / 2 = 10 and (60 - 40) / 2 = 10.
  const TVector2 L = Small.ContainerToLocalPosition({40, 60});
  EXPECT_FLOAT_EQ(L.X, 10);
  EXPECT_FLOAT_EQ(L.Y, 10);
}

TEST(UILayout, WithoutRenderingContext) {
  TTestContainer Container(800, 600, false);
  TTavrelUserInterface C(nullptr);
  C.SetTranslation({5, 6});
  Container.Controls().InsertFront(&C);
  // With the container created with false as its last argument, the anchored rectangle is empty.
  // EffectiveRect still answers, from the control's own translation and size alone.
  EXPECT_TRUE(C.RectWithAnchors(false).IsEmpty());
  ExpectRect(C.EffectiveRect(), 5, 6, 100, 100);
}

TEST(UIControl, KeepInFrontOrder) {
  TTavrelUserInterface P(nullptr), A(nullptr), B(nullptr), C(nullptr), D(nullptr), E(nullptr);
  // The flag is set before insertion, because it is at insertion that the place in the list is
  // chosen. C, inserted last, therefore lands below B and the order is A, C, B.
  B.SetKeepInFront(true);
  P.InsertFront(&A);
  P.InsertFront(&B);
  P.InsertFront(&C);
  ASSERT_EQ(P.ChildrenCount(), 3);
  EXPECT_EQ(P.GetChild(0), &A);
  EXPECT_EQ(P.GetChild(1), &C);
  EXPECT_EQ(P.GetChild(2), &B);
  D.SetKeepInFront(true);
  P.InsertFront(&D);
  // Among controls that have the flag, the later InsertFront goes on top: A, C, B, D.
  EXPECT_EQ(P.GetChild(3), &D);
  P.InsertBack(&E);
  EXPECT_EQ(P.GetChild(0), &E);
  // An index above members with KeepInFront goes below them.
  TTavrelUserInterface F(nullptr);
  // The list is E, A, C, B, D at this point. Index 100 is far past the end, and F still stops
  // beneath the first flagged control, giving E, A, C, F, B, D.
  P.InsertControl(100, &F);
  EXPECT_EQ(P.GetChild(3), &F);
  EXPECT_EQ(P.GetChild(4), &B);
}

// One change on a child must reach the parent's handler twice: first the child's own change marked
// as coming from children, then the parent's derived change without that mark. The order of the
// two is part of the check.
TEST(UIControl, VisibilityChangesReachParentAndContainer) {
  TTestContainer Container(800, 600);
  TTavrelUserInterface Parent(nullptr), Child(nullptr);
  Container.Controls().InsertFront(&Parent);
  Parent.InsertFront(&Child);
  std::vector<std::pair<TUiChanges, bool>> Seen;
  // Event handlers are an object plus a member function, so the recorder has to be an object. It
  // must outlive the changes it records, as must the vector it points to.
  struct TRec {
    std::vector<std::pair<TUiChanges, bool>>* S;
    void On(TTavrelUserInterface*, TUiChanges C, bool ByChildren) { S->push_back({C, ByChildren}); }
  } Rec{&Seen};
  Parent.OnVisibleChange = {&Rec, &TRec::On};
  // Makes the focus state valid first; otherwise the later check that it became invalid would
  // prove nothing.
  Container.UpdateFocusAndMouseCursor();
  const int Before = Container.Invalidates;
  Child.SetExists(false);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].first, TUiChanges{ucExists});
  EXPECT_TRUE(Seen[0].second);
  EXPECT_EQ(Seen[1].first, TUiChanges{ucChildrenExists});
  EXPECT_FALSE(Seen[1].second);
  EXPECT_GT(Container.Invalidates, Before);
  EXPECT_FALSE(Container.FocusAndMouseCursorValid());
  // ucRender alone does not invalidate focus.
  Container.UpdateFocusAndMouseCursor();
  // Clipping alters only how things are drawn, so the focus state validated just above must remain
  // valid.
  Child.SetClipChildren(true);
  EXPECT_TRUE(Container.FocusAndMouseCursorValid());
}

TEST(UIControl, FreedChildLeavesParent) {
  TTavrelUserInterface Parent(nullptr);
  auto* Child = new TTavrelUserInterface(nullptr);
  Parent.InsertFront(Child);
  std::vector<TUiChanges> Seen;
  struct TRec {
    std::vector<TUiChanges>* S;
    void On(TTavrelUserInterface*, TUiChanges C, bool) { S->push_back(C); }
  } Rec{&Seen};
  Parent.OnVisibleChange = {&Rec, &TRec::On};
  // Declared after Parent and so destroyed before it, which means the container goes away while
  // Parent is still in its list.
  TTestContainer Container;
  Container.Controls().InsertFront(&Parent);
  // Drops whatever insertion into the container reported, so that the entries checked below come
  // from the deletion.
  Seen.clear();
  delete Child;
  EXPECT_EQ(Parent.ChildrenCount(), 0);
  ASSERT_FALSE(Seen.empty());
  // Only the last entry is compared, so other notifications may come before it while the child is
  // torn down.
  EXPECT_EQ(Seen.back(), TUiChanges{ucChildren});
}

// Deletes a parent through TComponent, with children that live on the stack. The parent must
// detach them, not free them, and must also take itself out of the container's list.
TEST(UIControl, ParentDeletedThroughBasePointerLeavesChildren) {
  TTestContainer Container;
  TTavrelUserInterface A(nullptr), B(nullptr);
  std::unique_ptr<TComponent> Parent(new TTavrelUserInterface(nullptr));
  auto* P = static_cast<TTavrelUserInterface*>(Parent.get());
  Container.Controls().InsertFront(P);
  P->InsertFront(&A);
  P->InsertFront(&B);
  EXPECT_EQ(A.Container(), &Container);
  Parent.reset();
  EXPECT_EQ(A.Parent(), nullptr);
  EXPECT_EQ(B.Parent(), nullptr);
  EXPECT_EQ(A.Container(), nullptr);
  EXPECT_EQ(Container.Controls().Count(), 0);
  // Changing a property would follow a stale parent or container link if one had been left behind.
  A.SetWidth(3);  // still usable
}

TEST(UIControl, InsertionFaults) {
  TTavrelUserInterface A(nullptr), B(nullptr), C(nullptr);
  A.SetName("A");
  A.InsertFront(&B);
  B.InsertFront(&C);
  // C is already below A, so this insertion would close a loop. It must be refused, and so must a
  // control inside itself; the parent check then shows that the refusals left A untouched.
  EXPECT_THROW(C.InsertFront(&A), EInvalidOperation);
  EXPECT_THROW(A.InsertFront(&A), EInvalidOperation);
  EXPECT_EQ(A.Parent(), nullptr);
  // Inserting a control that has a parent warns and moves it.
  TTavrelUserInterface Other(nullptr);
  TWarningCapture W;
  Other.InsertFront(&C);
  EXPECT_TRUE(W.Contains("Inserting to the UI list (InsertFront, InsertBack) an item that is already a part of other "
                         "UI list: <unnamed> (TTavrelUserInterface). The result is undefined"));
  // Despite the wording of the warning, the move is completed: C has the new parent and is gone
  // from the old one's list.
  EXPECT_EQ(C.Parent(), &Other);
  EXPECT_EQ(B.ChildrenCount(), 0);
}

// Entering a container that is already open must open the control's context and resize it exactly
// once, and removal must close it again. With a container that isn't open, neither call is made.
TEST(UIControl, AttachOpensContextAndResizesOnce) {
  std::vector<std::string> Log;
  TTestContainer Container;
  TLogControl C(nullptr, "C", &Log);
  Container.Controls().InsertFront(&C);
  EXPECT_EQ(C.Opens, 1);
  EXPECT_EQ(C.Resizes, 1);
  EXPECT_TRUE(C.GLInitialized());
  Container.Controls().Remove(&C);
  EXPECT_EQ(C.Closes, 1);
  EXPECT_FALSE(C.GLInitialized());
  // A closed container opens nothing.
  TTestContainer Closed(800, 600, false);
  TLogControl D(nullptr, "D", &Log);
  Closed.Controls().InsertFront(&D);
  EXPECT_EQ(D.Opens, 0);
  EXPECT_EQ(D.Resizes, 0);
}

TEST(UIControl, NamesAndEditorTexts) {
  TTavrelUserInterface C(nullptr);
  EXPECT_EQ(C.NameForMessages(), "<unnamed> (TTavrelUserInterface)");
  C.SetName("Btn");
  EXPECT_EQ(C.NameForMessages(), "\"Btn\" (TTavrelUserInterface)");
  bool W, H;
  std::string Reason;
  C.SetWidthFraction(0.5f);
  C.SetAutoSizeToChildren(true);
  C.EditorAllowResize(W, H, Reason);
  EXPECT_FALSE(W);
  EXPECT_FALSE(H);
  // Auto size blocks both dimensions and the width fraction blocks the width. Both reasons are
  // reported, joined by a line break, with the auto size one first.
  EXPECT_EQ(Reason,
            "Turn off \"AutoSizeToChildren\" to change size.\r\nSet \"WidthFraction\" to 0 to be able to freely "
            "change \"Width\".");
  EXPECT_EQ(C.PropertyGroups("FullSize"), (TPropertyGroups{pgBasic, pgLayout}));
  EXPECT_EQ(C.PropertyGroups("Border"), TPropertyGroups{pgLayout});
  EXPECT_EQ(C.PropertyGroups("Exists"), TPropertyGroups{pgBasic});
  EXPECT_EQ(C.PropertyGroups("Name"), TPropertyGroups{pgBasic});
  TTavrelStringList Lines;
  C.DesignInfoLines(Lines);
  ASSERT_EQ(Lines.Count(), 1);
  // C has no container and sizes itself to children it doesn't have. Once both are changed below,
  // the same call gives two lines with real sizes.
  EXPECT_EQ(Lines[0], "Size: Empty");
  TTestContainer Container;
  C.SetAutoSizeToChildren(false);
  C.SetWidthFraction(0);
  Container.Controls().InsertFront(&C);
  TTavrelStringList L2;
  C.DesignInfoLines(L2);
  ASSERT_EQ(L2.Count(), 2);
  EXPECT_EQ(L2[0], "Effective size: 100.00 x 100.00");
  EXPECT_EQ(L2[1], "Render rectangle (scaled and with anchors):\r\n  Left x Bottom: 0.00 x 0.00\r\n  Size: 100.00 x 100.00");
  TTavrelUserInterface Child(nullptr);
  C.InsertFront(&Child);
  Child.SetTranslation({50, 0});
  TTavrelStringList L3;
  Child.DesignWarningLines(L3);
  // The child starts at 50 and is 100 wide, so it reaches 150 inside a parent that ends at 100.
  ASSERT_EQ(L3.Count(), 1);
}

// The control only observes its tooltip and theme. Deleting them elsewhere must reset the
// references to null, or later reads would return dangling pointers.
TEST(UIControl, ObservedReferencesClearWhenFreed) {
  TTavrelUserInterface C(nullptr);
  auto* Tip = new TTavrelUserInterface(nullptr);
  auto* Th = new TTavrelTheme(nullptr);
  C.SetTooltipControl(Tip);
  C.SetCustomTheme(Th);
  EXPECT_TRUE(C.TooltipExists());
  delete Tip;
  delete Th;
  EXPECT_EQ(C.TooltipControl(), nullptr);
  EXPECT_EQ(C.CustomTheme(), nullptr);
}

TEST(UIControl, DestroyedWhileHandlingEventWarns) {
  TWarningCapture W;
  auto* C = new TTavrelUserInterface(nullptr);
  C->SetName("Busy");
  // Imitates a control in the middle of handling an event by setting the counter and name by hand,
  // since no real event is sent here.
  C->InsideEventCount = 1;
  C->InsideEventName = "Press";
  delete C;
  EXPECT_TRUE(W.Contains("Component \"Busy\" (class \"TTavrelUserInterface\") is being destroyed while processing "
                         "its own event \"Press\"."));
}

// ---------------------------------------------------------------------------------------------
// Design files

class UIDesign : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test of the fixture, so both registration functions get
  // called repeatedly within one process.
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterUIControls();
  }
};

// Saves a tree, checks which keys appear, then loads the text and saves it again. A property still
// at its default must leave no key, down to single components of a vector or color.
TEST_F(UIDesign, RoundTripWritesOnlyNonDefaults) {
  TComponent Owner(nullptr);
  auto* Root = new TTavrelUserInterface(&Owner);
  Root->SetName("Root");
  Root->SetWidth(200);
  Root->SetTranslation({3, 0});
  Root->SetBorderColor({1, 0, 0, 1});
  Root->Border()->SetTop(2);
  auto* A = new TTavrelUserInterface(&Owner);
  A->SetName("A");
  A->SetExists(false);
  auto* B = new TTavrelUserInterface(&Owner);
  B->SetName("B");
  auto* Transient = new TTavrelUserInterface(&Owner);
  Transient->SetName("T");
  // A transient child stays in the live tree but is left out of the saved text, which is why three
  // children go in and two come back.
  Transient->MakeTransient();
  Root->InsertFront(A);
  Root->InsertFront(Transient);
  Root->InsertFront(B);
  const std::string Text = ComponentToDesignText(Root);
  EXPECT_NE(Text.find("\"Width\" : 2.0000000000000000E+002"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("\"Height\""), std::string::npos) << Text;
  EXPECT_EQ(Text.find("\"Left\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"Exists\" : false"), std::string::npos);
  EXPECT_EQ(Text.find("\"T\""), std::string::npos);
  EXPECT_EQ(Text.find("\"Y\""), std::string::npos) << Text;
  // The color is 1, 0, 0, 1: red differs from the default and is written, while green doesn't and
  // is skipped. The same holds for Translation, where X is 3 and Y is 0.
  EXPECT_EQ(Text.find("\"Green\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"Red\" : 1.0000000000000000E+000"), std::string::npos) << Text;
  EXPECT_LT(Text.find("\"A\""), Text.find("\"B\""));

  // A separate owner keeps the loaded components apart from the originals, which are still alive
  // under the same names.
  TComponent Owner2(nullptr);
  auto* Loaded = dynamic_cast<TTavrelUserInterface*>(LoadDesignFromString(Text, &Owner2));
  ASSERT_NE(Loaded, nullptr);
  EXPECT_FLOAT_EQ(Loaded->Width(), 200);
  EXPECT_FLOAT_EQ(Loaded->Translation().X, 3);
  EXPECT_FLOAT_EQ(Loaded->BorderColor().X, 1);
  EXPECT_FLOAT_EQ(Loaded->Border()->Top(), 2);
  ASSERT_EQ(Loaded->ChildrenCount(), 2);
  EXPECT_EQ(Loaded->GetChild(0)->Name(), "A");
  EXPECT_FALSE(Loaded->GetChild(0)->Exists());
  EXPECT_EQ(Loaded->GetChild(1)->Name(), "B");
  // The strongest check of the test: a property lost or altered on loading would change the second
  // text.
  EXPECT_EQ(ComponentToDesignText(Loaded), Text);
}

// Old keys must still load: the anchor deltas end up in Translation, while Left and Bottom keep
// their values and each raise a deprecation warning.
TEST_F(UIDesign, LegacyKeysAndWarnings) {
  TComponent Owner(nullptr);
  TWarningCapture W;
  const std::string Json = R"({
    "$$ClassName" : "TTavrelUserInterface",
    "Name" : "Old",
    "Left" : 4,
    "Bottom" : 5,
    "HorizontalAnchorDelta" : 7,
    "VerticalAnchorDelta" : 0
  })";
  auto* C = dynamic_cast<TTavrelUserInterface*>(LoadDesignFromString(Json, &Owner));
  ASSERT_NE(C, nullptr);
  EXPECT_FLOAT_EQ(C->Left(), 4);
  EXPECT_FLOAT_EQ(C->Bottom(), 5);
  EXPECT_FLOAT_EQ(C->Translation().X, 7);
  EXPECT_FLOAT_EQ(C->Translation().Y, 0);
  EXPECT_TRUE(W.Contains("Left is deprecated (on TTavrelUserInterface \"Old\"). Instead: Add it to Translation.X"));
  EXPECT_TRUE(W.Contains("Bottom is deprecated (on TTavrelUserInterface \"Old\"). Instead: Add it to Translation.Y"));
  const std::string Text = ComponentToDesignText(C);
  EXPECT_EQ(Text.find("\"Left\""), std::string::npos);
  // The delta's 7 now lives in Translation.X, so the old key must not be written again.
  EXPECT_EQ(Text.find("AnchorDelta"), std::string::npos);
  EXPECT_NE(Text.find("\"Bottom\" : 5.0000000000000000E+000"), std::string::npos);
}

TEST_F(UIDesign, ReadingChildrenReplacesTheStoredOnes) {
  TComponent Owner(nullptr);
  auto* Root = new TTavrelUserInterface(&Owner);
  auto* Old = new TTavrelUserInterface(&Owner);
  Old->SetName("Old");
  Root->InsertFront(Old);
  const std::string Json = R"({"$$ClassName" : "TTavrelUserInterface",
    "$Children" : [ {"$$ClassName" : "TTavrelUserInterface", "Name" : "New"} ]})";
  TComponent Owner2(nullptr);
  auto* Source = dynamic_cast<TTavrelUserInterface*>(LoadDesignFromString(Json, &Owner2));
  // Assigning replaces Root's children and doesn't append to them. The previous child is also
  // destroyed, as its owner can no longer find it by name.
  AssignComponentByJson(Root, Source);
  ASSERT_EQ(Root->ChildrenCount(), 1);
  // Tests only that the name begins with "New", so a suffix added to keep names unique would be
  // accepted.
  EXPECT_EQ(Root->GetChild(0)->Name().rfind("New", 0), 0u);
  EXPECT_EQ(Owner.FindComponent("Old"), nullptr);
}

TEST_F(UIDesign, NonControlChildIsRefused) {
  TComponent Owner(nullptr);
  const std::string Json = R"({"$$ClassName" : "TTavrelUserInterface",
    "$Children" : [ {"$$ClassName" : "TTavrelComponent"} ]})";
  // A component that isn't a control can't be a child here, and loading must fail with an
  // exception instead of dropping it silently.
  EXPECT_THROW(LoadDesignFromString(Json, &Owner), EInvalidComponentFile);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// Doesn't use the fixture above, so it registers the classes itself. A template of the wrong type
// must raise a cast error instead of giving a null result.
TEST(UIDesignLoad, RootMustBeAControl) {
  RegisterComponentSerialize();
  RegisterUIControls();
  TComponent Owner(nullptr);
  TTavrelComponentFactory Factory(nullptr);
  TTavrelComponent Plain(nullptr);
  Factory.TakeTemplateFrom(&Plain);
  EXPECT_THROW(CreateUserInterfaceFromFactory(&Factory, &Owner), EInvalidCast);
  TTavrelUserInterface C(nullptr);
  C.SetWidth(33);
  // Reuses the same factory: the new template replaces the rejected one, and the width of 33
  // proves that the object made comes from it.
  Factory.TakeTemplateFrom(&C);
  TTavrelUserInterface* Made = CreateUserInterfaceFromFactory(&Factory, &Owner);
  EXPECT_FLOAT_EQ(Made->Width(), 33);
}

}  // namespace
}  // namespace tavrel
