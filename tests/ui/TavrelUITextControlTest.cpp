/*
 * Checks how text controls choose, wrap and watch their font, and how they build the text tooltip.
 * The choice goes from the custom font to the container's default font and on to the global UI
 * font, skipping fonts that have nothing loaded; size, scale or outline settings then put a family
 * wrapper around the chosen font. Fonts, theme and the main container callback are global state,
 * so tests that change them put them back or leave it to the fixture. Most controls are locals
 * inserted into the fixture's container, and are removed before they go out of scope. The last
 * test runs itself again in a child process to observe program exit.
 */
#include <gtest/gtest.h>

#include <memory>

#include "glbase/GLBaseTestUtils.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUITextControl.h"
#include "ui/TextTestFont.h"
#include "ui/UITestUtils.h"
#include "ui/fontdata/FontDataTestUtils.h"
#include "ui/fontdata/TavrelEmbeddedUIFont.h"

namespace tavrel {
namespace {

using test::TFixedWidthFont;
using test::TTestContainer;

// Counts FontChanged and the changes it reports.
class TCountingTextControl : public TTavrelUserInterfaceFont {
 public:
  explicit TCountingTextControl(TComponent* Owner = nullptr) : TTavrelUserInterfaceFont(Owner) {
    // Listens to the control's own change event, so RectangleChanges shows what an outside
    // observer is told, while FontChanges counts the virtual call.
    OnVisibleChange = {this, &TCountingTextControl::Changed};
  }
  void FontChanged() override {
    ++FontChanges;
    // The base call must stay: it is what reports the rectangle change that Changed counts.
    TTavrelUserInterfaceFont::FontChanged();
  }
  int FontChanges = 0;
  int RectangleChanges = 0;

 private:
  void Changed(TTavrelUserInterface*, TUiChanges Changes, bool) {
    if (Changes.Contains(ucRectangle)) ++RectangleChanges;
  }
};

class TextControl : public ::testing::Test {
 protected:
  void SetUp() override { RegisterUIControls(); }
  void TearDown() override {
    // A test may have installed a callback that refers to a container local to it, which is gone
    // by now.
    SetOnGetMainContainer({});
    FreeDefaultUIFont();
  }
  void Scale(float S) {
    // The explicit factor takes effect under this scaling mode, so both are set together.
    C.SetUIScaling(usExplicitScale);
    C.SetUIExplicitScale(S);
  }
  TTestContainer C{800, 600};
};

TEST_F(TextControl, DefaultUIFontIsTheEmbeddedFontLoadedOnce) {
  // Starts from a known state, because an earlier test or the setup may have left a default font
  // loaded.
  FreeDefaultUIFont();
  EXPECT_EQ(DefaultUIFontHolder(), nullptr);
  TTavrelFont* F = GetDefaultUIFont();
  ASSERT_NE(DefaultUIFontHolder(), nullptr);
  EXPECT_EQ(DefaultUIFontHolder()->Font, F);
  EXPECT_EQ(F->Owner(), DefaultUIFontHolder());
  EXPECT_EQ(F->FontData(), EmbeddedUIFontData());
  EXPECT_EQ(F->Url(), "embedded-font:/DejaVu%20Sans");
  EXPECT_EQ(F->OptimalSize(), 20u);
  EXPECT_FLOAT_EQ(F->Size(), 20);
  EXPECT_EQ(GetDefaultUIFont(), F);
  EXPECT_EQ(UIFont(), F);

  // An application font replaces it as UIFont; finalisation then leaves that one alone.
  TFixedWidthFont Mine;
  SetUIFont(&Mine);
  EXPECT_EQ(UIFont(), &Mine);
  FreeDefaultUIFont();
  EXPECT_EQ(DefaultUIFontHolder(), nullptr);
  EXPECT_EQ(UIFont(), &Mine);
  SetUIFont(nullptr);
  // The holder was empty just above, so this call loads the embedded font again on demand.
  EXPECT_NE(UIFont(), nullptr);
  EXPECT_EQ(UIFont(), DefaultUIFontHolder()->Font);
}

TEST_F(TextControl, SourceFontChoice) {
  TFixedWidthFont ContainerFont, MainFont, Custom;
  TTestContainer Main;
  Main.SetDefaultFont(&MainFont);
  // The callback holds a reference to the local Main; TearDown removes it before another test can
  // call it.
  SetOnGetMainContainer(TGetMainContainerEvent::FromCallable(&Main, [&Main]() -> TTavrelContainer* { return &Main; }));

  TTavrelUserInterfaceFont T(nullptr);
  // Outside any container: the main container's font.
  EXPECT_EQ(T.GetFont(), &MainFont);
  // An unloaded font counts as absent, and the choice moves on to the next source.
  MainFont.Loaded = false;
  EXPECT_EQ(T.GetFont(), UIFont());
  MainFont.Loaded = true;

  // In a container without DefaultFont: the default UI font, the main container is not asked.
  C.Controls().InsertFront(&T);
  EXPECT_EQ(T.GetFont(), UIFont());
  C.SetDefaultFont(&ContainerFont);
  EXPECT_EQ(T.GetFont(), &ContainerFont);
  ContainerFont.Loaded = false;
  EXPECT_EQ(T.GetFont(), UIFont());
  ContainerFont.Loaded = true;

  // A custom font first, skipped while it has nothing loaded.
  T.SetCustomFont(&Custom);
  EXPECT_EQ(T.GetFont(), &Custom);
  Custom.Loaded = false;
  EXPECT_EQ(T.GetFont(), &ContainerFont);
  // Neutral customisation never makes the wrapper.
  EXPECT_EQ(T.CustomizedFont(), nullptr);
  T.SetCustomFont(nullptr);
  // T is a local while C belongs to the fixture, so T must be out of the list before its
  // destructor runs.
  C.Controls().Remove(&T);
}

TEST_F(TextControl, WrapperSizes) {
  struct TCase {
    float UIScale, FontSize, FontScale;
    bool Small;
    float Expected;
  };
  // Expected is FontSize, or the source's 20 when FontSize is 0, times FontScale and UIScale,
  // halved for a small font. With UI scale 2, FontSize 0, scale 1.5 and small: 20 * 1.5 * 2 / 2 =
  // 30.
  const TCase Cases[] = {
      {2, 0, 1, false, 40},   {2, 10, 1, false, 20},  {2, 0, 1.5f, false, 60}, {2, 0, 1.5f, true, 30},
      {1, 0, 1, true, 10},    {1, 15, 1, false, 15},  {1, 0, 0.5f, false, 10}, {3, 10, 2, true, 30},
  };
  TFixedWidthFont Source;
  Source.SetSize(20);
  C.SetDefaultFont(&Source);
  for (const TCase& K : Cases) {
    SCOPED_TRACE(::testing::Message() << K.UIScale << " " << K.FontSize << " " << K.FontScale << " " << K.Small);
    Scale(K.UIScale);
    TTavrelUserInterfaceFont T(nullptr);
    C.Controls().InsertFront(&T);
    T.SetFontSize(K.FontSize);
    T.SetFontScale(K.FontScale);
    T.SmallFont = K.Small;
    TTavrelAbstractFont* F = T.GetFont();
    // Each case differs from the neutral settings in some way, so the wrapper is what GetFont
    // returns.
    ASSERT_EQ(F, T.CustomizedFont());
    EXPECT_FLOAT_EQ(F->Size(), K.Expected);
    EXPECT_EQ(T.CustomizedFont()->Regular(), &Source);
    EXPECT_EQ(T.CustomizedFont()->Bold(), nullptr);
    // The shared font keeps its own size.
    EXPECT_FLOAT_EQ(Source.Size(), 20);
    // Asking again without a change gives the same wrapper, so callers see a stable pointer.
    EXPECT_EQ(T.GetFont(), F);
    C.Controls().Remove(&T);
  }
}

TEST_F(TextControl, WrapperTakesFamilyMembersAndOutline) {
  std::vector<test::TPrintedText> Log;
  TFixedWidthFont Regular(&Log, "regular"), Bold(&Log, "bold"), Italic(&Log, "italic");
  TTavrelFontFamily Family(nullptr);
  Family.SetRegular(&Regular);
  Family.SetBold(&Bold);
  Family.SetItalic(&Italic);
  TTavrelUserInterfaceFont T(nullptr);
  C.Controls().InsertFront(&T);
  T.SetCustomFont(&Family);
  // A family used with neutral settings is returned as it is, with no second family around it.
  EXPECT_EQ(T.GetFont(), &Family);
  T.SetOutline(2);
  T.SetOutlineColor({1, 0, 0, 1});
  T.SetOutlineHighQuality(true);
  TTavrelAbstractFont* Got = T.GetFont();
  TTavrelFontFamily* W = T.CustomizedFont();
  ASSERT_NE(W, nullptr);
  ASSERT_EQ(Got, W);
  EXPECT_EQ(W->Regular(), &Regular);
  EXPECT_EQ(W->Bold(), &Bold);
  EXPECT_EQ(W->Italic(), &Italic);
  EXPECT_EQ(W->BoldItalic(), nullptr);
  EXPECT_TRUE(W->CustomizeOutline);
  EXPECT_EQ(W->Outline(), 2u);
  EXPECT_TRUE(W->OutlineHighQuality);
  EXPECT_EQ(W->OutlineColor.X, 1);
  // No FontSize is set, so the size is the 10 that the test font starts with.
  EXPECT_FLOAT_EQ(W->Size(), 10);
  // The outline goes to the member only for the call.
  W->Print(0, 0, {1, 1, 1, 1}, "x");
  EXPECT_EQ(Regular.Outline(), 0u);

  // Another source: the members follow.
  TFixedWidthFont Plain;
  T.SetCustomFont(&Plain);
  // The wrapper is kept and refilled; members that the new source lacks are cleared, as Bold
  // shows.
  EXPECT_EQ(T.GetFont(), W);
  EXPECT_EQ(W->Regular(), &Plain);
  EXPECT_EQ(W->Bold(), nullptr);
  T.SetOutline(0);
  // Without an outline the settings are neutral again and the source is returned directly. The
  // wrapper object survives, as the next size change gets the same W.
  EXPECT_EQ(T.GetFont(), &Plain);
  T.SetFontSize(30);
  EXPECT_EQ(T.GetFont(), W);
  EXPECT_FALSE(W->CustomizeOutline);
  EXPECT_FLOAT_EQ(W->Height(), 30);
  C.Controls().Remove(&T);
}

TEST_F(TextControl, SettersReportOnlyRealChanges) {
  TCountingTextControl T;
  // These are the default values, so each setter must notice that nothing changed and stay quiet.
  T.SetFontSize(0);
  T.SetFontScale(1);
  T.SetOutline(0);
  T.SetOutlineHighQuality(false);
  T.SetOutlineColor({0, 0, 0, 1});
  T.OutlineColorPersistent()->SetValue({0, 0, 0, 1});
  EXPECT_EQ(T.FontChanges, 0);
  T.SetFontSize(12);
  T.SetFontScale(2);
  T.SetOutline(1);
  T.SetOutlineHighQuality(true);
  T.SetOutlineColor({0, 0, 0, 0.5f});
  // Only the green part differs from the colour set just before, which is enough for a report. The
  // persistent object leads to the same notification as the setter, making six in all.
  T.OutlineColorPersistent()->SetValue({0, 1, 0, 0.5f});
  EXPECT_EQ(T.FontChanges, 6);
  EXPECT_EQ(T.RectangleChanges, 6);
  EXPECT_EQ(T.OutlineColor().Y, 1);
  // SmallFont is a plain field.
  T.SmallFont = true;
  EXPECT_EQ(T.FontChanges, 6);
}

TEST_F(TextControl, CustomFontIsWatched) {
  TCountingTextControl T;
  C.Controls().InsertFront(&T);
  auto F = std::make_unique<TFixedWidthFont>();
  T.SetCustomFont(F.get());
  EXPECT_EQ(T.FontChanges, 1);
  // Setting the same font again is no change.
  T.SetCustomFont(F.get());
  EXPECT_EQ(T.FontChanges, 1);
  // A change of the font asks for a new layout.
  F->FontChanged();
  EXPECT_EQ(T.FontChanges, 2);
  // Freeing it clears the reference and asks again.
  const int Rect = T.RectangleChanges;
  F.reset();
  EXPECT_EQ(T.CustomFont(), nullptr);
  EXPECT_EQ(T.FontChanges, 3);
  EXPECT_EQ(T.RectangleChanges, Rect + 1);
  // The reference is cleared and the container has no default font, so the choice ends at the
  // global UI font.
  EXPECT_EQ(T.GetFont(), UIFont());
  C.Controls().Remove(&T);
}

TEST_F(TextControl, FontOutlivesControl) {
  TFixedWidthFont F;
  {
    auto T = std::make_unique<TCountingTextControl>();
    T->SetCustomFont(&F);
    T->SetFontSize(40);
    T->GetFont();
  }
  // No listener of the freed control is left on the font.
  F.FontChanged();
}

TEST_F(TextControl, FontMovingToAnotherOwnerStays) {
  TComponent A(nullptr), B(nullptr);
  auto* F = new TFixedWidthFont(nullptr, "f", &A);
  auto* T = new TCountingTextControl(&A);
  T->SetCustomFont(F);
  // Leaving an owner is not destruction: F stays alive throughout, so the control must keep its
  // reference although it shares the owner that F leaves.
  A.RemoveComponent(F);
  B.InsertComponent(F);
  EXPECT_EQ(T->CustomFont(), F);
}

TEST_F(TextControl, ChangedDefaultFontIsNoticedAtRender) {
  TFixedWidthFont A, B;
  TCountingTextControl T;
  C.Controls().InsertFront(&T);
  // The first render records the current default fonts; the count is then reset so that only later
  // differences show.
  T.Render();
  T.FontChanges = 0;
  T.Render();
  EXPECT_EQ(T.FontChanges, 0);
  C.SetDefaultFont(&A);
  T.Render();
  EXPECT_EQ(T.FontChanges, 1);
  T.Render();
  EXPECT_EQ(T.FontChanges, 1);
  TFixedWidthFont Global;
  SetUIFont(&Global);
  T.Render();
  // The container's font A is still the one in use, yet the change of the global UI font is
  // noticed as well: both defaults are remembered.
  EXPECT_EQ(T.FontChanges, 2);
  SetUIFont(nullptr);
  T.Render();
  EXPECT_EQ(T.FontChanges, 3);
  // With a custom font the defaults do not matter, but are still remembered.
  T.SetCustomFont(&B);
  T.FontChanges = 0;
  C.SetDefaultFont(nullptr);
  // This render records the new default while the custom font hides it. Resetting the count after
  // the custom font is removed leaves only the last render to judge, and that finds nothing new.
  T.Render();
  T.SetCustomFont(nullptr);
  T.FontChanges = 0;
  T.Render();
  EXPECT_EQ(T.FontChanges, 0);
  C.Controls().Remove(&T);
}

TEST_F(TextControl, UIScaleChangeIsAFontChange) {
  TCountingTextControl T;
  C.Controls().InsertFront(&T);
  T.FontChanges = 0;
  Scale(2);
  T.CheckUIScaleChanged();
  // Setting the scale and checking for it make one notification together, not two.
  EXPECT_EQ(T.FontChanges, 1);
  C.Controls().Remove(&T);
}

TEST_F(TextControl, TooltipIsPlacedInsideTheContainer) {
  struct TCase {
    int32_t CW, CH;
    TVector2 Position;
    bool Right, Top;  // expected at the right / top edge, else at Position
    bool Zero;        // larger than the container: at 0
  };
  // A tooltip is wider than 10 units, so at X 790 it would pass the edge of 800 and is moved to
  // 800 - W. At 40 x 10 it cannot fit at all, and 0 wins over the right or top edge.
  const TCase Cases[] = {{800, 600, {100, 100}, false, false, false},
                         {800, 600, {790, 100}, true, false, false},
                         {800, 600, {100, 595}, false, true, false},
                         {800, 600, {799, 599}, true, true, false},
                         {40, 10, {20, 5}, false, false, true}};
  for (const TCase& K : Cases) {
    SCOPED_TRACE(::testing::Message() << K.CW << " " << K.Position.X << "," << K.Position.Y);
    C.SetSize(K.CW, K.CH);
    TTavrelUserInterfaceFont T(nullptr);
    T.SetTooltip("Hello\nworld");
    EXPECT_TRUE(T.TooltipExists());
    C.Controls().InsertFront(&T);
    T.TooltipRender(K.Position);
    TTavrelImageControl* Image = T.TooltipImage();
    TTavrelLabelTooltip* Label = T.TooltipLabel();
    ASSERT_NE(Image, nullptr);
    ASSERT_NE(Label, nullptr);
    EXPECT_EQ(Image->Owner(), &T);
    EXPECT_EQ(Label->Owner(), &T);
    EXPECT_EQ(Label->Parent(), Image);
    // T was itself inserted at the front, and the tooltip still comes after it in the list.
    EXPECT_EQ(C.Controls().IndexOf(Image), C.Controls().Count() - 1);
    EXPECT_TRUE(Image->ComponentStyle().Contains(csTransient));
    // The drawable belongs to the theme and is only borrowed, so the tooltip can be freed without
    // taking the theme's image along.
    EXPECT_FALSE(Image->Content()->OwnsDrawableImage());
    EXPECT_EQ(Image->Content()->DrawableImage(), Theme()->Images(tiTooltip)->DrawableImage());
    EXPECT_EQ(Image->ProtectedSides()->Left(), Theme()->Images(tiTooltip)->ProtectedSides()->Left());
    // One line with the line break inside it.
    ASSERT_EQ(Label->Text()->Count(), 1);
    EXPECT_EQ((*Label->Text())[0], "Hello\nworld");
    const float W = Image->EffectiveWidth(), H = Image->EffectiveHeight();
    EXPECT_GT(W, 10);
    // The image is as wide as the label plus 5 units on each side.
    EXPECT_FLOAT_EQ(W, Label->EffectiveWidth() + 5 + 5);
    const TVector2 P = Image->Translation();
    if (K.Zero) {
      EXPECT_GT(W, float(K.CW));
      EXPECT_FLOAT_EQ(P.X, 0);
      EXPECT_FLOAT_EQ(P.Y, 0);
    } else {
      EXPECT_FLOAT_EQ(P.X, K.Right ? float(K.CW) - W : K.Position.X);
      EXPECT_FLOAT_EQ(P.Y, K.Top ? float(K.CH) - H : K.Position.Y);
    }
    // Shown and hidden with the tooltip; the same controls at the next render.
    T.SetTooltipShown(false);
    EXPECT_FALSE(Image->Exists());
    T.SetTooltipShown(true);
    EXPECT_TRUE(Image->Exists());
    T.TooltipRender(K.Position);
    // Rendering again reuses the controls, so pointers to them stay valid while T lives.
    EXPECT_EQ(T.TooltipImage(), Image);
    C.Controls().Remove(&T);
  }
  C.SetSize(800, 600);
}

TEST_F(TextControl, TooltipAtUIScale) {
  Scale(2);
  // The theme is shared by all tests, so the colour is restored at the end.
  const TTavrelColor Saved = Theme()->TooltipTextColor;
  Theme()->TooltipTextColor = {0.5f, 0.25f, 0, 1};
  TTavrelUserInterfaceFont T(nullptr);
  T.SetTooltip("Tip");
  C.Controls().InsertFront(&T);
  T.TooltipRender({1000, 100});
  TTavrelImageControl* Image = T.TooltipImage();
  // At scale 2 the 800 x 600 container is 400 x 300 units and the position is halved too: X 1000
  // becomes 500, past the edge, and Y 100 becomes 50.
  EXPECT_FLOAT_EQ(Image->Translation().X, 400 - Image->EffectiveWidth());
  EXPECT_FLOAT_EQ(Image->Translation().Y, 50);
  EXPECT_EQ(T.TooltipLabel()->Color().X, 0.5f);
  EXPECT_EQ(T.TooltipLabel()->Color().Y, 0.25f);
  Theme()->TooltipTextColor = Saved;
  C.Controls().Remove(&T);
}

TEST_F(TextControl, TooltipControlOrNoContainerMakesNoTextTooltip) {
  TTavrelUserInterfaceFont T(nullptr);
  T.SetTooltip("Tip");
  // The text tooltip is inserted into the container of its control, so outside one nothing is
  // made.
  T.TooltipRender({10, 10});
  EXPECT_EQ(T.TooltipImage(), nullptr);
  TTavrelUserInterface Custom(nullptr);
  T.SetTooltipControl(&Custom);
  C.Controls().InsertFront(&T);
  T.TooltipRender({10, 10});
  EXPECT_EQ(T.TooltipImage(), nullptr);
  EXPECT_EQ(T.TooltipLabel(), nullptr);
  T.SetTooltip("");
  // Either a text or a tooltip control is enough for a tooltip to exist; it ends when both are
  // gone.
  EXPECT_TRUE(T.TooltipExists());
  T.SetTooltipControl(nullptr);
  EXPECT_FALSE(T.TooltipExists());
  C.Controls().Remove(&T);
}

TEST_F(TextControl, FallbackLookReachesTheWholeTree) {
  TTavrelUserInterface Root(nullptr);
  TTavrelLabel A(nullptr), B(nullptr);
  TTavrelUserInterface Plain(nullptr);
  TFixedWidthFont Mine;
  A.SetCustomFont(&Mine);
  // B sits two levels down, under a control without a font, so a look applied only to direct
  // children would miss it.
  Root.InsertFront(&A);
  Root.InsertFront(&Plain);
  Plain.InsertFront(&B);
  ApplyFallbackLook(&Root);
  // The casts give the list one element type; label and base pointers mixed would not compile.
  for (TTavrelUserInterface* U : {&Root, static_cast<TTavrelUserInterface*>(&A), &Plain,
                                  static_cast<TTavrelUserInterface*>(&B)})
    EXPECT_EQ(U->GetTheme(), FallbackTheme());
  // The look replaces even a custom font that was set by hand.
  EXPECT_EQ(A.CustomFont(), GetDefaultUIFont());
  EXPECT_EQ(B.CustomFont(), GetDefaultUIFont());
  // B hangs on Plain and not on Root, so it is detached separately.
  Plain.RemoveChild(&B);
  Root.ClearChildren();
}

TEST_F(TextControl, PropertyGroups) {
  TTavrelUserInterfaceFont T(nullptr);
  EXPECT_EQ(T.PropertyGroups("FontSize"), TPropertyGroups{pgBasic});
  EXPECT_EQ(T.PropertyGroups("CustomFont"), TPropertyGroups{pgBasic});
  // The qualified call asks the base class directly, showing that this property gets no group of
  // its own here.
  EXPECT_EQ(T.PropertyGroups("FontScale"), T.TTavrelUserInterface::PropertyGroups("FontScale"));
  EXPECT_EQ(T.PropertyGroups("Name"), TPropertyGroups{pgBasic});
}

// A program that measures text with the default UI font and font files, then ends without
// FinalizeUIControls or any other finalisation: what is left goes with the exit, quietly (under the
// sanitizers: no use of freed memory, no call into an unloaded FreeType, no leak report).
TEST(TextControlExit, EndingWithoutFinalisation) {
  // The parent starts this same test again with the variable set; the child takes this branch and
  // never reaches the checks below.
  if (testing::EnvironmentValue("TAVREL_EXIT_CHILD") == "1") {
    RegisterUIControls();
    {
      TTavrelLabel Label(nullptr);
      Label.SetCaption("Hello");
      float Width = Label.GetFont()->TextWidth("Hello");
      if (testing::DejaVuAvailable()) {
        TTavrelFont Loaded(nullptr);
        Loaded.Load(testing::DejaVuFile("DejaVuSans.ttf"), 16, true, nullptr, true);
        Label.SetCustomFont(&Loaded);
        Width += Label.GetFont()->TextWidth("Hello");
        // Loaded is destroyed at the end of this block, before Label, so the label lets go of it
        // first.
        Label.SetCustomFont(nullptr);
        // A message font that the theme owns goes with the theme, at exit.
        auto* Message = new TTavrelFont(nullptr);
        Message->Load(testing::DejaVuFile("DejaVuSans.ttf"), 12, true, nullptr, true);
        Theme()->SetMessageFont(Message);
        Width += Theme()->MessageFont()->TextWidth("Hello");
      }
      // A separate exit code lets the parent tell a failed measurement from a clean end.
      if (Width <= 0) std::exit(3);
    }
    // std::exit runs static destructors but not those of locals, which is why the label lives in
    // the inner block: only the global font and theme remain for the exit.
    std::exit(0);
  }
  const testing::TChildResult R = testing::RunCurrentTestInChild({{"TAVREL_EXIT_CHILD", "1"}});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  // A sanitizer may print a report without changing the exit code, so the output is searched as
  // well.
  EXPECT_EQ(R.Output.find("Sanitizer"), std::string::npos) << R.Output;
}

}  // namespace
}  // namespace tavrel
