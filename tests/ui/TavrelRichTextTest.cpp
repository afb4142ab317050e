/*
 * Checks how tagged text becomes lines of string and command pieces, and how those lines are
 * measured, wrapped and printed. The fixture joins two recording fonts in one family, and both
 * write to the same log, so a test can print and then read back text, font, size, colour and
 * position in order. Parser and wrapping tests compare a compact dump of the pieces instead. Tests
 * that print more than once clear the log in between.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelUnicode.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalRichText.h"
#include "ui/TextTestFont.h"

using namespace tavrel;

namespace {

using TPrinted = test::TPrintedText;

// Every code point is Size / 10 wide (so 1 wide at size 10); prints are recorded.
class TFixedFont : public test::TFixedWidthFont {
 public:
  TFixedFont(std::string AName, std::vector<TPrinted>* ALog) : TFixedWidthFont(ALog, std::move(AName)) { Advance = 0.1f; }
};

// Each piece must be a string or a command, because the result of the second cast is used
// unchecked.
std::string Describe(const TTextProperty* P) {
  if (auto* S = dynamic_cast<const TTextPropertyString*>(P)) return "'" + S->Text + "'";
  auto* C = dynamic_cast<const TTextPropertyCommand*>(P);
  // Indexed by the command kind, so the order here must follow the order of the enum.
  static const char* Names[] = {"b", "/b", "i", "/i", "color", "size", "/font", "small", "/small"};
  return std::string("<") + Names[C->Kind] + ">";
}

// Lines joined by "|", pieces by " ".
std::string Dump(const TRichText& R) {
  // Quotes keep an empty string piece, shown as '', apart from a line with no pieces, which shows
  // nothing between the bars.
  std::string Result;
  for (int32_t I = 0; I < R.Count(); I++) {
    if (I > 0) Result += "|";
    for (int32_t J = 0; J < R[I]->Count(); J++) {
      if (J > 0) Result += " ";
      Result += Describe((*R[I])[J]);
    }
  }
  return Result;
}

// Only the text of each line, pieces concatenated.
std::string Shown(const TRichText& R) {
  std::string Result;
  for (int32_t I = 0; I < R.Count(); I++) {
    if (I > 0) Result += "|";
    for (int32_t J = 0; J < R[I]->Count(); J++)
      if (auto* S = dynamic_cast<const TTextPropertyString*>((*R[I])[J])) Result += S->Text;
  }
  return Result;
}

// Exact comparison is enough because the colours compared use 0, 0.5 and 1, which floats hold
// exactly.
bool SameColor(const TTavrelColor& A, const TTavrelColor& B) {
  for (int K = 0; K < 4; K++)
    if (A[K] != B[K]) return false;
  return true;
}

class RichTextTest : public ::testing::Test {
 protected:
  // Declared before the fonts because they take its address; members are destroyed in reverse, so
  // the log outlives them.
  std::vector<TPrinted> Log;
  TFixedFont Regular{"regular", &Log};
  TFixedFont Bold{"bold", &Log};
  TTavrelFontFamily Family{nullptr};
  void SetUp() override {
    Family.SetRegular(&Regular);
    Family.SetBold(&Bold);
    Family.SetSize(10);
  }
  // Parses text that must yield exactly one command and returns that command. The reference points
  // into Holder, so it is valid only until the next call replaces the parsed text. The cast throws
  // if the piece turns out to be plain text.
  const TTextPropertyCommand& Command(const std::string& Text) {
    Holder = std::make_unique<TRichText>(&Family, Text, true);
    EXPECT_EQ(Holder->Count(), 1);
    EXPECT_EQ((*Holder)[0]->Count(), 1) << Dump(*Holder);
    return dynamic_cast<const TTextPropertyCommand&>(*(*(*Holder)[0])[0]);
  }
  std::unique_ptr<TRichText> Holder;
};

TEST_F(RichTextTest, ParserTable) {
  // Tag and entity names ignore case, but otherwise the spelling is strict: a tag with an extra
  // blank, single quotes, two attributes or an unknown name stays in the text as written. A br
  // gives one line break and a p gives two, while a closing p leaves an empty string. A comment
  // also leaves an empty string, but only if it is closed. Numeric entities and nbsp are not
  // decoded.
  const struct {
    const char* Input;
    const char* Expected;
  } Cases[] = {
      {"Hello <b>world</b>!", "'Hello ' <b> 'world' </b> '!'"},
      {"<B>Up</B>", "<b> 'Up' </b>"},
      {"a<br>b", "'a'|'b'"},
      {"a<br/>b", "'a'|'b'"},
      {"a<br />b", "'a'|'b'"},
      {"a<BR>b", "'a'|'b'"},
      {"a<p>b", "'a'||'b'"},
      {"a</p>b", "'a' '' 'b'"},
      {"x<br>", "'x'|"},
      {"x<p>", "'x'||"},
      {"", ""},
      {"<i>s</i>", "<i> 's' </i>"},
      {"<small>s</small>", "<small> 's' </small>"},
      {"<font size=\"2\">s</font>", "<size> 's' </font>"},
      {"<FONT COLOR=\"#FF0000\">s</FONT>", "<color> 's' </font>"},
      {"<b >x", "'<b >x'"},
      {"<br class=\"x\">", "'<br class=\"x\">'"},
      {"<font face=\"x\">", "'<font face=\"x\">'"},
      {"<font color=\"ff0000\">", "'<font color=\"ff0000\">'"},
      {"<font color='#ff0000'>", "'<font color='#ff0000'>'"},
      {"<font color=\"#ff0000\" size=\"3\">", "'<font color=\"#ff0000\" size=\"3\">'"},
      {"<u>u</u>", "'<u>u</u>'"},
      {"<!-- note -->x", "'' 'x'"},
      {"<!-- note x", "'<!-- note x'"},
      {"<!x>", "'<!x>'"},
      {"&lt;&amp;&gt;", "'<' '&' '>'"},
      {"&apos;&quot;&AMP;", "''' '\"' '&'"},
      {"&nbsp;&#65;", "'&nbsp;&#65;'"},
      {"a & b < c", "'a & b < c'"},
      {"<font size=\"big\">x", "'<font size=\"big\">x'"},
      {"<font color=\"#ff00000\">x", "'<font color=\"#ff00000\">x'"},
  };
  for (const auto& C : Cases) {
    TRichText R(&Family, std::string(C.Input), true);
    EXPECT_EQ(Dump(R), C.Expected) << C.Input;
  }
}

TEST_F(RichTextTest, EmptyStringListItemGivesOneEmptyLine) {
  // With tags on, an empty item becomes a line without pieces; with tags off, it becomes a line
  // holding one empty string.
  TRichText R(&Family, TTavrelStringList{""}, true);
  ASSERT_EQ(R.Count(), 1);
  EXPECT_EQ(R[0]->Count(), 0);
  TRichText P(&Family, TTavrelStringList{""}, false);
  EXPECT_EQ(Dump(P), "''");
}

TEST_F(RichTextTest, PlainTextIsNotInterpreted) {
  TRichText R(&Family, std::string("a<b>c"), false);
  EXPECT_EQ(Dump(R), "'a<b>c'");
  // Plain text is still split at line breaks. CR LF counts as one break, and a final CR does not
  // open another line, unlike a final br tag.
  TRichText Lines(&Family, std::string("one\r\ntwo\nthree\r"), false);
  EXPECT_EQ(Dump(Lines), "'one'|'two'|'three'");
}

TEST_F(RichTextTest, TagSplitOverStringsIsText) {
  // Each list item is parsed by itself, so a tag cannot continue in the next one.
  TRichText R(&Family, TTavrelStringList{"x<fo", "nt size=\"2\">y"}, true);
  EXPECT_EQ(Dump(R), "'x<fo'|'nt size=\"2\">y'");
}

TEST_F(RichTextTest, ColourValues) {
  const auto& A = Command("<font color=\"#ff000080\">");
  EXPECT_EQ(A.Kind, ckFontColorBegin);
  EXPECT_FLOAT_EQ(A.Color[0], 1);
  EXPECT_FLOAT_EQ(A.Color[1], 0);
  EXPECT_FLOAT_EQ(A.Color[2], 0);
  // The last two of eight digits are alpha: hex 80 is 128, so about 0.502. With six digits alpha
  // is 1.
  EXPECT_FLOAT_EQ(A.Color[3], 128.0f / 255.0f);
  // This call replaces Holder, so A must not be used from here on.
  const auto& B = Command("<font color=\"#FFd166\">");
  EXPECT_FLOAT_EQ(B.Color[1], static_cast<float>(0xd1 / 255.0));
  EXPECT_FLOAT_EQ(B.Color[3], 1);
  EXPECT_THROW(TRichText(&Family, std::string("<font color=\"#abc\">x"), true), EConvertError);
  EXPECT_THROW(TRichText(&Family, std::string("<font color=\"#zz0000\">x"), true), EConvertError);
}

TEST_F(RichTextTest, SizeValues) {
  // A signed value is relative to size 3 and the result is clamped to 1..7: +1 gives 4, -5 gives
  // -2 and so 1. A huge number ends at 7 instead of overflowing. A percentage fills SizeScale and
  // leaves SizeHtml at 0.
  const struct {
    const char* Value;
    int32_t Html;
    float Scale;
  } Cases[] = {{"+1", 4, 0}, {"-5", 1, 0}, {"9", 7, 0}, {"0", 1, 0}, {"3", 3, 0}, {"150%", 0, 1.5f},
               {"50%", 0, 0.5f}, {"+99999999999999999", 7, 0}};
  for (const auto& C : Cases) {
    const auto& Cmd = Command(std::string("<font size=\"") + C.Value + "\">");
    EXPECT_EQ(Cmd.Kind, ckFontSizeBegin) << C.Value;
    EXPECT_EQ(Cmd.SizeHtml, C.Html) << C.Value;
    EXPECT_FLOAT_EQ(Cmd.SizeScale, C.Scale) << C.Value;
  }
  // Each step below 3 multiplies by 0.825 and each step above divides by it: size 1 is 0.825
  // squared, 0.680625, and size 4 is 1 / 0.825, about 1.21212.
  const float Factors[] = {0.680625f, 0.825f, 1, 1.21212f, 1.46924f, 1.78089f, 2.15866f};
  for (int K = 1; K <= 7; K++) EXPECT_NEAR(SizeFromHtml(K, 1), Factors[K - 1], 1e-5) << K;
}

TEST_F(RichTextTest, FontOwnership) {
  TFixedFont Plain("plain", nullptr);
  {
    // A bare font gets wrapped in a family that the text owns, while a family passed in is used as
    // it is and stays with the caller.
    TRichText R(&Plain, std::string("x"), true);
    EXPECT_TRUE(R.OwnsFont);
    ASSERT_NE(R.Font, nullptr);
    EXPECT_EQ(R.Font->Regular(), &Plain);
  }
  TRichText F(&Family, std::string("x"), true);
  EXPECT_FALSE(F.OwnsFont);
  EXPECT_EQ(F.Font, &Family);
}

TEST_F(RichTextTest, WidthWithBoldAndRestoredFlags) {
  Bold.SetSize(20);  // a different width, to tell the members apart
  // Set beforehand to show that measuring puts the caller's flag back, although the closing tag
  // switches bold off on the way.
  Family.UseBold = true;
  TRichText R(&Family, std::string("<b>a</b>b"), true);
  EXPECT_FLOAT_EQ(R.Width(), 2.0f);  // the family forwards its size to members
  EXPECT_TRUE(Family.UseBold);
  TRichText Empty(&Family, std::string(""), true);
  EXPECT_FLOAT_EQ(Empty.Width(), 0);
  Empty.Print(0, 0, TTavrelColor(1, 1, 1, 1), 0, hpLeft);
  EXPECT_TRUE(Log.empty());
}

TEST_F(RichTextTest, StylesWhilePrinting) {
  // An unmatched closing tag is ignored and does not cancel the next opening one. Bold tags nest,
  // so y stays bold after the first close and z is the first regular piece.
  TRichText R(&Family, std::string("</b><b><b>x</b>y</b>z"), true);
  R.Print(0, 0, TTavrelColor(1, 1, 1, 1), 0, hpLeft);
  ASSERT_EQ(Log.size(), 3u);
  EXPECT_EQ(Log[0].Font, "bold");
  EXPECT_EQ(Log[1].Font, "bold");
  EXPECT_EQ(Log[2].Font, "regular");
  EXPECT_FLOAT_EQ(Log[2].X, 2);

  Log.clear();
  // Sizes build on the current one and closing goes back a step: nested small tags give 10 * 0.825
  // * 0.825, about 6.81, then 8.25 after one close.
  TRichText S(&Family, std::string("<font size=\"5\">a</font>b<font size=\"50%\">c</font><small><small>d</small>e</small>"), true);
  S.Print(0, 0, TTavrelColor(1, 1, 1, 1), 0, hpLeft);
  ASSERT_EQ(Log.size(), 5u);
  EXPECT_NEAR(Log[0].Size, 14.6924f, 1e-3);
  EXPECT_FLOAT_EQ(Log[1].Size, 10);
  EXPECT_FLOAT_EQ(Log[2].Size, 5);
  EXPECT_NEAR(Log[3].Size, 10 * 0.825f * 0.825f, 1e-4);
  EXPECT_NEAR(Log[4].Size, 8.25f, 1e-4);

  Log.clear();
  const TTavrelColor White(1, 1, 1, 0.5f);
  // A closing font tag ends the innermost open change, whatever its kind. The first one here ends
  // small, so c is back at size 10 but still red, and the second ends the colour. Red has alpha 1,
  // not the 0.5 of the base colour.
  TRichText C(&Family, std::string("<font color=\"#ff0000\">a<small>b</font>c</font>d"), true);
  C.Print(0, 0, White, 0, hpLeft);
  ASSERT_EQ(Log.size(), 4u);
  for (int K = 0; K < 3; K++) EXPECT_TRUE(SameColor(Log[K].Color, TTavrelColor(1, 0, 0, 1))) << K;
  EXPECT_NEAR(Log[1].Size, 8.25f, 1e-4);
  EXPECT_FLOAT_EQ(Log[2].Size, 10);
  EXPECT_TRUE(SameColor(Log[3].Color, White));
}

TEST_F(RichTextTest, OpenSizeTagDoesNotCarryIntoTheNextPass) {
  TRichText R(&Family, std::string("<font size=\"7\">big"), true);
  // If the open tag leaked into the family, the size would multiply on each pass: 21.59 would
  // become about 46.6 in the second frame.
  for (int Frame = 0; Frame < 3; Frame++) {
    Log.clear();
    R.Print(0, 0, TTavrelColor(1, 1, 1, 1), 0, hpLeft);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_NEAR(Log[0].Size, 21.5866f, 1e-3) << Frame;
    EXPECT_FLOAT_EQ(Family.Size(), 10) << Frame;
  }
}

TEST_F(RichTextTest, WrapTable) {
  // At width 3 the blank of "aaa bbb" does not fit and moves down; " bbb" is then 4 wide and
  // breaks at that blank, leaving an empty line. In "hello world" with a bold second word, the
  // blank lies in an earlier piece and is not used, so the word is cut after w.
  const struct {
    const char* Text;
    float Width;
    const char* Expected;
  } Cases[] = {
      {"aaa bbb", 5, "aaa|bbb"},
      {"aaa bbb", 4, "aaa|bbb"},
      {"aaa bbb", 3, "aaa||bbb"},
      {"abcdef", 3, "abc|def"},
      {"abc", 0.5f, "a|b|c"},
      {"hello <b>world</b>", 7, "hello w|orld"},
      {"abcdef", 2.2f, "abc|def"},  // the limit is rounded up to 3
      {"a<br>bb cc", 2, "a|bb||cc"},  // the overflowing blank starts the next line
  };
  for (const auto& C : Cases) {
    TRichText R(&Family, std::string(C.Text), true);
    R.Wrap(C.Width);
    EXPECT_EQ(Shown(R), C.Expected) << C.Text << " to " << C.Width;
  }
  TRichText Bold(&Family, std::string("hello <b>world</b>"), true);
  Bold.Wrap(7);
  // Wrapping adds no commands at the break; the open bold simply carries on into the next line.
  EXPECT_EQ(Dump(Bold), "'hello ' <b> 'w'|'orld' </b>");
}

TEST_F(RichTextTest, PrintPlacementTable) {
  TRichText R(&Family, std::string("a<br>bbb<br>cc"), true);
  const float H = Family.Height();
  const struct {
    // Widths are 1, 3 and 2, so middle alignment starts at 100 minus half of each and right
    // alignment at 100 minus all of it.
    THorizontalPosition Alignment;
    float X[3];
  } Cases[] = {{hpLeft, {100, 100, 100}}, {hpMiddle, {99.5f, 98.5f, 99}}, {hpRight, {99, 97, 98}}};
  for (const auto& C : Cases) {
    Log.clear();
    R.Print(100, 50, TTavrelColor(1, 1, 1, 1), 2, C.Alignment);
    ASSERT_EQ(Log.size(), 3u);
    for (int K = 0; K < 3; K++) {
      EXPECT_FLOAT_EQ(Log[K].X, C.X[K]) << K;
      // Y grows upwards: the last line sits at the given Y and earlier lines are stacked above it.
      EXPECT_FLOAT_EQ(Log[K].Y, 50 + static_cast<float>(2 - K) * (H + 2)) << K;
    }
  }
}

TEST_F(RichTextTest, MaxDisplayChars) {
  TRichText R(&Family, std::string("ab<b>cd</b>ef"), true);
  // The limit counts characters over all pieces: "ab" uses two of the three, which leaves one for
  // "cd".
  R.Print(0, 0, TTavrelColor(1, 1, 1, 1), 0, hpLeft, 3);
  ASSERT_EQ(Log.size(), 2u);
  EXPECT_EQ(Log[0].Text, "ab");
  EXPECT_EQ(Log[1].Text, "c");
  EXPECT_EQ(Log[1].Font, "bold");
  Log.clear();
  R.Print(0, 0, TTavrelColor(1, 1, 1, 1), 0, hpLeft, 0);
  EXPECT_TRUE(Log.empty());
}

TEST_F(RichTextTest, LineWidthBeforeCalculation) {
  TRichText R(&Family, std::string("x"), true);
  // Line widths are filled in by the Width call on the whole text; asking a line before that
  // throws.
  EXPECT_THROW(R[0]->Width(), Exception);
  R.Width();
  EXPECT_FLOAT_EQ(R[0]->Width(), 1);
}

}  // namespace
