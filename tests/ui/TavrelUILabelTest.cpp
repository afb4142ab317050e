/*
 * Checks TTavrelLabel against a font of fixed metrics, so that sizes, wrapping and print positions
 * come out as exact numbers. The fixture keeps one label in an 800 x 600 container; what it prints
 * passes through the font into Printed, and the changes it reports go into Reported. A label
 * either prints its lines directly or builds a rich text and caches it, and several tests read
 * CachedText to see which happened. GetTextToRender fills that cache, so a check for null has to
 * come before it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/TavrelExceptions.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalRichText.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUILabel.h"
#include "ui/TextTestFont.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TFixedWidthFont;
using test::TPrintedText;
using test::TTestContainer;
using test::TWarningCapture;

// Glyphs 5 wide at size 10, lines 10 high, descender 2.
class Label : public ::testing::Test {
 protected:
  // Runs before each test of the process, so the registrations must tolerate repeated calls.
  // OnVisibleChange is connected before the insertion, so Reported may hold entries already when a
  // test body starts.
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterUIControls();
    C.SetDefaultFont(&Font);
    L.OnVisibleChange = {this, &Label::Changed};
    C.Controls().InsertFront(&L);
  }
  void TearDown() override {
    C.Controls().Remove(&L);
    FreeDefaultUIFont();
  }
  void Scale(float S) {
    C.SetUIScaling(usExplicitScale);
    C.SetUIExplicitScale(S);
    L.CheckUIScaleChanged();
  }
  TFloatRectangle Rect() { return L.RenderRectWithBorder(); }

 public:
  // Public while the data is protected: test bodies are classes derived from Label, and C++ does
  // not let them form &Label::Changed for a protected member.
  void Changed(TTavrelUserInterface*, TUiChanges Changes, bool) { Reported.push_back(Changes); }

 protected:

  // Declared before Font, which is initialised with its address; destruction runs in reverse, so
  // the log outlives the font.
  std::vector<TPrintedText> Printed;
  TFixedWidthFont Font{&Printed};
  TTestContainer C{800, 600};
  TTavrelLabel L{nullptr};
  std::vector<TUiChanges> Reported;
};

TEST_F(Label, Defaults) {
  EXPECT_EQ(L.Text()->Count(), 0);
  EXPECT_EQ(L.LineSpacing(), 2);
  EXPECT_EQ(L.Color().X, 0);
  EXPECT_EQ(L.Color().W, 1);
  EXPECT_EQ(L.FrameColor().X, 1);
  EXPECT_EQ(L.Alignment(), hpLeft);
  EXPECT_EQ(L.VerticalAlignment(), vpBottom);
  EXPECT_TRUE(L.AutoSize());
  EXPECT_EQ(L.MaxDisplayChars(), -1);
  EXPECT_TRUE(L.CaptionTranslate());
  EXPECT_EQ(L.FrameThemeImage, tiLabelFrame);
  EXPECT_EQ(L.CachedText(), nullptr);

  // The flag counts at construction, so it is raised just around White's constructor; Theme() is
  // shared, so it is lowered again at once. White stays white, and its DefaultValue is white too,
  // which leaves nothing to store.
  Theme()->WhiteLabelText = true;
  TTavrelLabel White(nullptr);
  Theme()->WhiteLabelText = false;
  EXPECT_EQ(White.Color().X, 1);
  EXPECT_EQ(White.ColorPersistent()->DefaultValue.X, 1);
  EXPECT_FALSE(White.ColorPersistent()->HasValueToStore());
  EXPECT_EQ(L.ColorPersistent()->DefaultValue.X, 0);
}

TEST_F(Label, CaptionIsAViewOfTheLines) {
  L.SetCaption("one\ntwo\nthree");
  ASSERT_EQ(L.Text()->Count(), 3);
  EXPECT_EQ((*L.Text())[2], "three");
  EXPECT_EQ(L.Caption(), "one\ntwo\nthree");
  EXPECT_EQ(L.GetMainText(), "one\ntwo\nthree");
  L.SetMainText("x\r\ny");
  EXPECT_EQ(L.Text()->Count(), 2);
  EXPECT_EQ(L.Caption(), "x\ny");
  // An empty caption means no lines at all, not one empty line.
  L.SetCaption("");
  EXPECT_EQ(L.Text()->Count(), 0);
  TTavrelStringList Lines{"a", "b"};
  L.SetText(Lines);
  EXPECT_EQ(L.Caption(), "a\nb");
}

TEST_F(Label, AutoSize) {
  // The widest line sets the width, and paddings count on both sides, with Padding added to the
  // other two. For abc over de with paddings 1, 2 and 3: 2 x (1 + 3) + 15 = 23 wide and 2 x (2 +
  // 3) + 24 = 34 high. UI scale 2 doubles both, to 46 and 68.
  struct TCase {
    const char* Caption;
    bool Html;
    float PaddingHorizontal, PaddingVertical, Padding, UIScale;
    float W, H;
  };
  const TCase Cases[] = {
      // 2 lines: 2 x 10 + 1 gap of 2 + descender 2.
      {"abc\nde", false, 0, 0, 0, 1, 15, 24},
      {"abc\nde", false, 1, 2, 3, 1, 8 + 15, 10 + 24},
      {"abcd", false, 0, 0, 0, 1, 20, 12},
      // UI scale 2: the font is 20, glyphs 10 wide, the gap 4, the descender 4.
      {"abc\nde", false, 1, 2, 3, 2, 16 + 30, 20 + 40 + 4 + 4},
      // Empty: only the paddings and the descender.
      {"", false, 3, 4, 0, 1, 6, 10},
      // Markup is measured without its tags.
      {"<b>ab</b>c&amp;", true, 0, 0, 0, 1, 20, 12},
      {"a<br>bcd", true, 0, 0, 0, 1, 15, 24},
      {"a<br>bcd", false, 0, 0, 0, 1, 40, 12},
  };
  // One label serves all rows, so each pass sets every property the table varies; otherwise values
  // would leak between rows.
  for (const TCase& K : Cases) {
    SCOPED_TRACE(::testing::Message() << K.Caption << " scale " << K.UIScale);
    Scale(K.UIScale);
    L.SetCaption(K.Caption);
    L.SetHtml(K.Html);
    L.SetPaddingHorizontal(K.PaddingHorizontal);
    L.SetPaddingVertical(K.PaddingVertical);
    L.SetPadding(K.Padding);
    EXPECT_FLOAT_EQ(Rect().Width, K.W);
    EXPECT_FLOAT_EQ(Rect().Height, K.H);
  }
  // Not auto-sized: the control's own size.
  Scale(1);
  L.SetAutoSize(false);
  L.SetWidth(70);
  L.SetHeight(30);
  EXPECT_FLOAT_EQ(Rect().Width, 70);
  EXPECT_FLOAT_EQ(Rect().Height, 30);
}

TEST_F(Label, WrapWidthIncludesPaddings) {
  // 24 characters, 120 pixels unwrapped. In the 16 characters that fit, aaaa bbbb cccc takes 14,
  // and with dddd it would be 19, so the break falls after cccc.
  L.SetCaption("aaaa bbbb cccc dddd eeee");
  L.SetMaxWidth(100);
  L.SetPadding(10);
  // 80 pixels: 16 characters.
  TRichText* T = L.GetTextToRender();
  ASSERT_EQ(T->Count(), 2);
  EXPECT_LE(T->Width(), 80);
  EXPECT_EQ(L.CachedText(), T);
  EXPECT_FLOAT_EQ(Rect().Height, 20 + 2 * 10 + 2 + 2);
  EXPECT_LE(Rect().Width, 100);
  // 20 - 2 x 10 leaves nothing: no wrapping.
  L.SetMaxWidth(20);
  // SetMaxWidth dropped the cache; this must be read before the next line rebuilds it.
  EXPECT_EQ(L.CachedText(), nullptr);
  EXPECT_EQ(L.GetTextToRender()->Count(), 1);
  EXPECT_FLOAT_EQ(Rect().Width, 20 + 24 * 5);
  // At UI scale 2 the wrap width is 2 x 100 - 2 x 2 x 10 = 160 pixels, glyphs 10 wide.
  L.SetMaxWidth(100);
  Scale(2);
  EXPECT_EQ(L.GetTextToRender()->Count(), 2);
  EXPECT_LE(L.GetTextToRender()->Width(), 160);
}

TEST_F(Label, PlainPrintingAndAlignment) {
  L.SetCaption("abc\nde");
  L.SetTranslation({100, 50});
  L.SetPaddingHorizontal(4);
  L.SetPaddingVertical(5);
  L.SetColor({1, 0, 0, 1});
  // Rectangle 100 .. 123 wide; the last baseline at 50 + 5 + 2, the first one line higher.
  struct TCase {
    THorizontalPosition A;
    float X1, X2;
  };
  // Each line is placed by its own width. Centred on 111.5, abc starts 7.5 and de 5 to the left;
  // right-aligned, both end at 123 - 4 = 119, so de, 10 wide, starts at 109.
  for (const TCase& K : {TCase{hpLeft, 104, 104}, TCase{hpMiddle, 111.5f - 7.5f, 111.5f - 5},
                         TCase{hpRight, 104, 109}}) {
    SCOPED_TRACE(int(K.A));
    L.SetAlignment(K.A);
    Printed.clear();
    L.Render();
    ASSERT_EQ(Printed.size(), 2u);
    EXPECT_EQ(Printed[0].Text, "abc");
    EXPECT_FLOAT_EQ(Printed[0].X, K.X1);
    EXPECT_FLOAT_EQ(Printed[0].Y, 57 + 12);
    EXPECT_EQ(Printed[1].Text, "de");
    EXPECT_FLOAT_EQ(Printed[1].X, K.X2);
    EXPECT_FLOAT_EQ(Printed[1].Y, 57);
    EXPECT_EQ(Printed[1].Color.X, 1);
  }
  // The plain path builds no rich text.
  EXPECT_EQ(L.CachedText(), nullptr);
  // The setter takes a value outside the enumeration; it is Render that rejects it, with
  // EInternalError.
  L.SetAlignment(static_cast<THorizontalPosition>(7));
  try {
    L.Render();
    ADD_FAILURE() << "no exception";
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find("TTavrelLabel.Render: Alignment?"), std::string::npos) << E.what();
  }
}

TEST_F(Label, EmptyTextDrawsNothingEvenTheFrame) {
  // The frame would need a rendering context: nothing at all may be drawn.
  L.SetFrame(true);
  L.SetPadding(3);
  L.Render();
  EXPECT_TRUE(Printed.empty());
  EXPECT_FLOAT_EQ(Rect().Width, 6);
  EXPECT_FLOAT_EQ(Rect().Height, 6 + 2);
}

TEST_F(Label, MaxDisplayChars) {
  L.SetCaption("abc\ndefg");
  // The line break uses up none of the 5: abc takes three, and two remain for the second line.
  L.SetMaxDisplayChars(5);
  L.Render();
  ASSERT_EQ(Printed.size(), 2u);
  EXPECT_EQ(Printed[0].Text, "abc");
  EXPECT_EQ(Printed[1].Text, "de");
  // The size still counts every character.
  EXPECT_FLOAT_EQ(Rect().Width, 20);
  Printed.clear();
  // 0 hides the whole text, unlike the default -1, which sets no limit.
  L.SetMaxDisplayChars(0);
  L.Render();
  EXPECT_TRUE(Printed.empty());
}

TEST_F(Label, VerticalAlignmentOfAFixedSizeLabel) {
  L.SetCaption("ab\ncd");
  L.SetAutoSize(false);
  L.SetWidth(200);
  L.SetHeight(100);
  L.SetPaddingVertical(3);
  // Baselines count from the bottom of the 100-high label. Bottom: 3 + 2 = 5. Middle: (100 - 24) /
  // 2 = 38. Top: 100 - 3 - 2 - 24 = 71. The first line sits 10 + 2 = 12 higher.
  struct TCase {
    TVerticalPosition V;
    float LastBaseline;
    bool Rich;
  };
  // Two lines count 2 x (10 + 2) = 24 in the rich path's centring.
  // The bottom first: it prints the lines directly, building no rich text.
  for (const TCase& K : {TCase{vpBottom, 3 + 2, false}, TCase{vpMiddle, 38, true},
                         TCase{vpTop, 100 - 3 - 2 - 24, true}}) {
    SCOPED_TRACE(int(K.V));
    L.SetVerticalAlignment(K.V);
    Printed.clear();
    L.Render();
    ASSERT_EQ(Printed.size(), 2u);
    EXPECT_FLOAT_EQ(Printed[1].Y, K.LastBaseline);
    EXPECT_FLOAT_EQ(Printed[0].Y, K.LastBaseline + 12);
    // Changing the vertical alignment keeps an existing cache, so the bottom case sees null just
    // because it runs before the other two.
    EXPECT_EQ(L.CachedText() != nullptr, K.Rich);
  }
  // An auto-sized label ignores the vertical alignment.
  L.SetAutoSize(true);
  L.SetVerticalAlignment(vpTop);
  Printed.clear();
  L.Render();
  EXPECT_FLOAT_EQ(Printed[1].Y, 3 + 2);
}

TEST_F(Label, RichPrintingKeepsStylesAndColour) {
  std::vector<TPrintedText> BoldLog;
  TFixedWidthFont Bold(&Printed, "bold");
  TTavrelFontFamily Family(nullptr);
  Family.SetRegular(&Font);
  Family.SetBold(&Bold);
  L.SetCustomFont(&Family);
  L.SetHtml(true);
  L.SetCaption("a <b>bold</b> <font color=\"#00ff00\">green</font>");
  L.SetColor({0, 0, 1, 1});
  L.Render();
  ASSERT_GE(Printed.size(), 4u);
  std::string Seen;
  for (const TPrintedText& P : Printed) {
    Seen += "[" + P.Font + ":" + P.Text + "]";
    if (P.Text == "green") {
      EXPECT_EQ(P.Color.Y, 1);
      EXPECT_EQ(P.Color.Z, 0);
    } else {
      EXPECT_EQ(P.Color.Z, 1);
    }
  }
  EXPECT_NE(Seen.find("[bold:bold]"), std::string::npos) << Seen;
  EXPECT_NE(Seen.find("[regular:green]"), std::string::npos) << Seen;
  // Family and Bold are locals that end with this body, while L lives on in the fixture, so L must
  // let go first.
  L.SetCustomFont(nullptr);
}

TEST_F(Label, OpenSizeTagDoesNotGrowACachedLabel) {
  L.SetHtml(true);
  // Neither tag is closed, so the changed size is still in force where the text ends. If it stuck
  // to the label's font, the next pass would add to it and the width would grow frame by frame.
  L.SetCaption("<font size=\"+2\">big<small>and small");
  L.SetFontSize(12);
  const float W = Rect().Width;
  for (int Frame = 0; Frame < 5; ++Frame) {
    L.Render();
    L.VisibleChange(TUiChanges{ucRectangle});
    EXPECT_FLOAT_EQ(Rect().Width, W);
    EXPECT_FLOAT_EQ(L.GetFont()->Size(), 12);
  }
  EXPECT_FLOAT_EQ(Font.Size(), 10);
}

TEST_F(Label, WhatDropsTheCachedText) {
  // Dropping the cache and reporting a change are separate decisions. Padding reports ucRender and
  // still drops the text, because it narrows the wrap width; MaxDisplayChars reports ucRectangle
  // and keeps it. A row for a new property needs both answers.
  struct TCase {
    const char* Name;
    void (*Change)(TTavrelLabel& L, TFixedWidthFont& F);
    bool Drops;
    bool Rectangle, Render;  // the change reported
  };
  const TCase Cases[] = {
      {"lines", [](TTavrelLabel& L, TFixedWidthFont&) { L.Text()->Add("more"); }, true, true, false},
      {"MaxWidth", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetMaxWidth(500); }, true, true, false},
      {"PaddingHorizontal", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetPaddingHorizontal(1); }, true, false, true},
      {"Padding", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetPadding(1); }, true, false, true},
      {"Html", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetHtml(false); }, true, false, true},
      {"FontSize", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetFontSize(30); }, true, true, false},
      {"CustomFont", [](TTavrelLabel& L, TFixedWidthFont& F) { L.SetCustomFont(&F); }, true, true, false},
      {"PaddingVertical", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetPaddingVertical(1); }, false, false, true},
      {"Alignment", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetAlignment(hpRight); }, false, false, true},
      {"VerticalAlignment", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetVerticalAlignment(vpTop); }, false, false,
       true},
      {"MaxDisplayChars", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetMaxDisplayChars(3); }, false, true, false},
      {"AutoSize", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetAutoSize(false); }, false, true, false},
      {"LineSpacing", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetLineSpacing(7); }, false, false, false},
      {"Color", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetColor({1, 1, 0, 1}); }, false, false, false},
      {"Frame", [](TTavrelLabel& L, TFixedWidthFont&) { L.SetFrame(true); }, false, false, false},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    TTavrelLabel M(nullptr);
    C.Controls().InsertFront(&M);
    // Inside the body, this has the generated test class's type; the cast makes the receiver match
    // the class of &Label::Changed.
    M.OnVisibleChange = TUiVisibleChangeEvent(static_cast<Label*>(this), &Label::Changed);
    M.SetHtml(true);
    M.SetCaption("some <b>text</b>");
    TFixedWidthFont Other;
    // Fills the cache first, so that a null after the change can be put down to the change.
    TRichText* Before = M.GetTextToRender();
    ASSERT_EQ(M.CachedText(), Before);
    Reported.clear();
    K.Change(M, Other);
    EXPECT_EQ(M.CachedText() == nullptr, K.Drops);
    bool Rectangle = false, Render = false;
    for (TUiChanges R : Reported) {
      Rectangle = Rectangle || R.Contains(ucRectangle);
      Render = Render || R.Contains(ucRender);
    }
    EXPECT_EQ(Rectangle, K.Rectangle);
    EXPECT_EQ(Render, K.Render);
    // The same value again reports nothing.
    Reported.clear();
    // Adding the line again is a real change, so that row skips the repeat.
    if (std::string(K.Name) != "lines") K.Change(M, Other);
    EXPECT_TRUE(Reported.empty());
    // Other is declared after M and is destroyed first, so M must not keep pointing to it.
    M.SetCustomFont(nullptr);
    C.Controls().Remove(&M);
  }
  // The UI scale.
  L.SetCaption("x");
  L.SetHtml(true);
  L.GetTextToRender();
  Scale(2);
  EXPECT_EQ(L.CachedText(), nullptr);
}

TEST_F(Label, EditorResizeAndTranslation) {
  bool W = true, H = true;
  std::string Reason;
  L.EditorAllowResize(W, H, Reason);
  EXPECT_FALSE(W);
  EXPECT_FALSE(H);
  EXPECT_EQ(Reason, "Turn off \"TTavrelLabel.AutoSize\" to change size.");
  L.SetAutoSize(false);
  // W and H are still false from the first call, so the second has to set them to true itself;
  // Reason is emptied by hand.
  Reason.clear();
  L.EditorAllowResize(W, H, Reason);
  EXPECT_TRUE(W);
  EXPECT_TRUE(H);
  EXPECT_EQ(Reason, "");

  std::vector<std::string> Asked;
  auto Translate = TTranslatePropertyEvent::FromCallable(
      &Asked, [&Asked](TTavrelComponent*, const std::string& Property, std::string& Value) {
        Asked.push_back(Property + "=" + Value);
        Value = "Ahoj\nsvěte";
      });
  L.TranslateTexts(Translate);
  EXPECT_TRUE(Asked.empty());
  L.SetCaption("Hello\nworld");
  L.TranslateTexts(Translate);
  EXPECT_EQ(Asked, std::vector<std::string>{"Caption=Hello\nworld"});
  EXPECT_EQ(L.Text()->Count(), 2);
  EXPECT_EQ(L.Caption(), "Ahoj\nsvěte");
  L.SetCaptionTranslate(false);
  L.TranslateTexts(Translate);
  EXPECT_EQ(Asked.size(), 1u);
}

TEST_F(Label, PropertyGroups) {
  for (const char* N : {"Text", "Caption", "MaxWidth", "ColorPersistent", "Html"})
    EXPECT_EQ(L.PropertyGroups(N), TPropertyGroups{pgBasic}) << N;
  for (const char* N : {"Alignment", "VerticalAlignment", "LineSpacing", "AutoSize"})
    EXPECT_EQ(L.PropertyGroups(N), (TPropertyGroups{pgBasic, pgLayout})) << N;
  EXPECT_EQ(L.PropertyGroups("FontSize"), TPropertyGroups{pgBasic});
}

TEST_F(Label, DesignRoundTrip) {
  TComponent Owner(nullptr);
  auto* A = new TTavrelLabel(&Owner);
  A->SetName("Greeting");
  A->SetCaption("Dobrý den\n<b>světe</b>");
  A->SetHtml(true);
  A->SetColor({1, 0, 0, 1});
  A->SetMaxWidth(120);
  A->SetAlignment(hpMiddle);
  A->SetMaxDisplayChars(4);
  A->SetFontSize(16);
  A->SetOutline(1);
  A->SetOutlineColor({0, 0, 1, 1});
  A->SetTooltip("Nápověda");
  const std::string Json = ComponentToDesignText(A);
  // Caption is a view of the lines, so it is left out and the lines carry the text, as the loaded
  // label's Caption confirms. LineSpacing is left out because it has its default.
  EXPECT_EQ(Json.find("\"Caption\""), std::string::npos) << Json;
  EXPECT_EQ(Json.find("\"Tags\""), std::string::npos) << Json;
  EXPECT_EQ(Json.find("\"LineSpacing\""), std::string::npos) << Json;
  EXPECT_NE(Json.find("TTavrelLabel"), std::string::npos) << Json;
  TWarningCapture Warnings;
  auto* B = dynamic_cast<TTavrelLabel*>(LoadDesignFromString(Json, &Owner));
  ASSERT_NE(B, nullptr);
  EXPECT_TRUE(Warnings.Messages.empty());
  EXPECT_EQ(B->Caption(), A->Caption());
  EXPECT_TRUE(B->Html());
  EXPECT_EQ(B->Color().X, 1);
  EXPECT_EQ(B->Color().Z, 0);
  EXPECT_FLOAT_EQ(B->MaxWidth(), 120);
  EXPECT_EQ(B->Alignment(), hpMiddle);
  EXPECT_EQ(B->MaxDisplayChars(), 4);
  EXPECT_FLOAT_EQ(B->FontSize(), 16);
  EXPECT_EQ(B->Outline(), 1u);
  EXPECT_EQ(B->OutlineColor().Z, 1);
  EXPECT_EQ(B->Tooltip(), "Nápověda");
}

TEST_F(Label, DeprecatedFrameWarnsOncePerLabel) {
  TComponent Owner(nullptr);
  auto* Root = new TTavrelUserInterface(&Owner);
  Root->SetName("Root");
  auto* A = new TTavrelLabel(&Owner);
  A->SetName("A");
  // A sets Frame alone and B FrameColor alone: either is enough for a warning, while Plain, with
  // neither, gets none.
  A->SetFrame(true);
  auto* B = new TTavrelLabel(&Owner);
  B->SetName("B");
  B->SetFrameColor({1, 1, 0, 1});
  auto* Plain = new TTavrelLabel(&Owner);
  Plain->SetName("Plain");
  Root->InsertFront(A);
  Root->InsertFront(B);
  Root->InsertFront(Plain);
  const std::string Json = ComponentToDesignText(Root);
  // The capture starts after saving, so it holds messages from loading. Checking the total as well
  // rules out other messages.
  TWarningCapture Warnings;
  TComponent Loaded(nullptr);
  LoadDesignFromString(Json, &Loaded);
  int Count = 0;
  for (const std::string& M : Warnings.Messages)
    if (M == "TTavrelLabel.Frame and FrameColor are deprecated. Instead: Use TTavrelLabel.Border, or place "
             "TTavrelLabel under a component like TTavrelRectangleControl or TTavrelImageControl that defines a "
             "background.")
      ++Count;
  EXPECT_EQ(Count, 2);
  EXPECT_EQ(Warnings.Messages.size(), 2u);
  Root->ClearChildren();
}

TEST_F(Label, RegisteredForDesigns) {
  // Compares addresses: the lookup must return the class's own info object.
  EXPECT_EQ(FindSerializableClass("TTavrelLabel"), &TTavrelLabel::StaticClassInfo());
  bool Found = false;
  for (const auto& R : RegisteredComponents())
    if (R->Caption.size() == 1 && R->Caption[0] == "Label") Found = true;
  EXPECT_TRUE(Found);
}

}  // namespace
}  // namespace tavrel
