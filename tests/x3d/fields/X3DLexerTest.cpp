/*
 * Turns short X3D and VRML texts into tokens and compares kinds, values, versions and exact error
 * messages with expected ones. The lexers hold their first token as soon as they are built, so
 * checks look at Token first and call NextToken only to move on. Signature cases go through
 * FileLexer, which takes the version from the text, while most others use LexerFor, which is told
 * the version or falls back to a default. Later tests swap the stream, the buffer size and the
 * locale to show that the tokens do not depend on them, and one test covers the ordering of X3D
 * time stamps.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <random>

#include "base/TavrelUtils.h"
#include <vector>

#include "X3DFieldsTestUtils.h"
#include "x3d/fields/X3DLexer.h"
#include "x3d/fields/X3DTime.h"

using namespace tavrel;
using namespace x3dtest;

namespace {

// The kinds of all tokens of Text, the end included.
std::vector<TX3DToken> Kinds(const std::string& Text, TX3DVersion Version) {
  auto L = LexerFor(Text, Version);
  // The constructor has already read a token, so it is stored before the loop. Calling NextToken
  // first would lose it, and an empty text would not give the single tokEnd expected here.
  std::vector<TX3DToken> R{L->Token};
  while (L->Token != tokEnd) R.push_back(L->NextToken());
  return R;
}

// Signature errors are thrown while the lexer is being built, so the construction itself is the
// action under test and the lexer is dropped at once.
std::string SignatureError(const std::string& Text) {
  return ThrownMessage<EX3DLexerError>([&] { FileLexer(Text); });
}

}  // namespace

TEST(X3DLexer, Signatures) {
  struct TCase {
    std::string Text;
    int Major, Minor;
  };
  // The cases cover signature words in lower case, a leading UTF-8 byte order mark, tabs between
  // the words, and extra text after the encoding. The Inventor signature is reported as version
  // 0.0, not as the 1.0 written in it.
  const TCase Cases[] = {
      {"#VRML V2.0 utf8\r\nShape", 2, 0},
      {"#vrml v2.0 utf8\n", 2, 0},
      {"#VRML Draft #2 V2.0 utf8\n", 2, 0},
      {"#VRML V1.0 ascii\n", 1, 0},
      {"#Inventor V1.0 ascii\n", 0, 0},
      {"\xEF\xBB\xBF#X3D V3.2 utf8\n", 3, 2},
      {"#X3D V4.0 utf8 anything after\n", 4, 0},
      {"#X3D \t V3.3 utf8\n", 3, 3},
  };
  for (const TCase& C : Cases) {
    auto L = FileLexer(C.Text);
    EXPECT_EQ(L->Version().Major, C.Major) << C.Text;
    EXPECT_EQ(L->Version().Minor, C.Minor) << C.Text;
  }
  // The signature line is consumed together with its \r\n, so the first token is the word on the
  // second line.
  auto L = FileLexer("#VRML V2.0 utf8\r\nShape");
  EXPECT_EQ(L->Token, tokName);
  EXPECT_EQ(L->TokenName, "Shape");
}

TEST(X3DLexer, SignatureErrors) {
  const std::pair<std::string, std::string> Cases[] = {
      {"#", "Error at line 1 column 2: Unexpected end of file on the signature line"},
      {"", "Error at line 1 column 1: Unexpected end of file on the signature line"},
      {"#X3D V3.0 utf8", "Error at line 1 column 15: Unexpected end of file on the 1st line"},
      {"#VRML V2.0 UTF8\n", "Error at line 2 column 1: VRML 2.0 / X3D incorrect signature: only utf8 encoding supported"},
      {"#X3D V2.0 utf8\n", "Error at line 2 column 1: Wrong X3D major version number, should be >= 3"},
      {"#X3D 3.0 utf8\n",
       "Error at line 2 column 1: Inventor / VRML / X3D Incorrect signature: Expected \"V\" and version number"},
      {"#X3D V3 utf8\n", "Error at line 2 column 1: Inventor / VRML / X3D Incorrect signature: Expected \".\" between "
                         "major and minor version number"},
      {"#X3D V.1 utf8\n", "Error at line 2 column 1: Inventor / VRML / X3D Incorrect signature: Incorrect major "
                          "version number: \"\" is an invalid integer"},
      {"#VRML V1.0 utf8\n",
       "Error at line 2 column 1: Wrong VRML 1.0 signature: VRML 1.0 files must have \"ascii\" encoding"},
      {"#Inventor V2.1 ascii\n", "Error at line 2 column 1: Inventor format detected, version \"V2.1 ascii\", but only "
                                 "Inventor 1.0 ascii files are supported"},
      {"#VRML V3.0 utf8\n", "Error at line 2 column 1: VRML signature error : unrecognized signature"},
  };
  for (const auto& [Text, Message] : Cases) EXPECT_EQ(SignatureError(Text), Message) << Text;
  // Compressed input has its own exception type, so a caller can tell it from a malformed
  // signature. The bytes 1F 8B are what a gzip stream starts with.
  EXPECT_EQ(ThrownMessage<EGzipCompressed>([] { FileLexer("\x1F\x8B\x08\x00\n"); }), "Stream is compressed by gzip");
}

TEST(X3DLexer, VersionDependentTokens) {
  using V = std::vector<TX3DToken>;
  // A comma is mere white space from version 2 on, but a token of its own in version 1, where list
  // parsing depends on seeing it.
  EXPECT_EQ(Kinds("1,2,3", V2()), (V{tokInteger, tokInteger, tokInteger, tokEnd}));
  EXPECT_EQ(Kinds("1,2,3", V1()), (V{tokInteger, tokComma, tokInteger, tokComma, tokInteger, tokEnd}));
  // The colon splits names in version 3 only. In version 2 it belongs to the name, so "a:b" is one
  // token there.
  EXPECT_EQ(Kinds("a:b", V3()), (V{tokName, tokColon, tokName, tokEnd}));
  EXPECT_EQ(Kinds("a:b", V2()), (V{tokName, tokEnd}));
  EXPECT_EQ(Kinds("a.b", V2()), (V{tokName, tokPeriod, tokName, tokEnd}));
  EXPECT_EQ(Kinds("a.b", V3()), (V{tokName, tokPeriod, tokName, tokEnd}));
  EXPECT_EQ(Kinds("( a | b )", V1()), (V{tokOpenParen, tokName, tokBar, tokName, tokCloseParen, tokEnd}));
  EXPECT_EQ(Kinds("{ [ ] }", V3()), (V{tokOpenCurly, tokOpenSquare, tokCloseSquare, tokCloseCurly, tokEnd}));
  // The # inside the comment's line hides the quoted x, and the comment ends at the line break, so
  // 5 is read again as an integer.
  EXPECT_EQ(Kinds("\"s\" # comment \"x\"\n 5 #end", V3()), (V{tokString, tokInteger, tokEnd}));

  auto Name = LexerFor("a:b", V2());
  EXPECT_EQ(Name->TokenName, "a:b");
  // A period that starts a token and is followed by a digit begins a number, whereas the one in
  // "a.b" above is tokPeriod.
  auto Half = LexerFor(".5", V2());
  EXPECT_EQ(Half->Token, tokFloat);
  EXPECT_EQ(Half->TokenFloat, 0.5);
  // In version 2 and above parentheses and the bar are name characters.
  auto Paren = LexerFor("(a|b)", V2());
  EXPECT_EQ(Paren->Token, tokName);
  EXPECT_EQ(Paren->TokenName, "(a|b)");
}

TEST(X3DLexer, Keywords) {
  struct TCase {
    std::string Text;
    TX3DVersion Version;
    bool IsKeyword;
    // Compared only when IsKeyword is true; the kwDEF in the other rows is a filler.
    TX3DKeyword Keyword;
  };
  // The keyword set depends on the version: eventIn is a keyword in version 2 but a plain name in
  // version 3. Case matters as well, so "def" is a name, yet version 3 also takes the lower-case
  // "true" and "false".
  const TCase Cases[] = {
      {"PROTO", V2(), true, kwPROTO},       {"PROTO", V3(), true, kwPROTO},    {"PROTO", V1(), false, kwDEF},
      {"eventIn", V2(), true, kwEventIn},   {"eventIn", V3(), false, kwDEF},   {"true", V3(), true, kwTRUE},
      {"true", V2(), false, kwDEF},         {"false", V3(), true, kwFALSE},    {"TRUE", V1(), true, kwTRUE},
      {"COMPONENT", V2(), false, kwDEF},    {"META", V2(), true, kwMETA},      {"inputOutput", V3(), true, kwInputOutput},
      {"def", V3(), false, kwDEF},          {"USE", V1(), true, kwUSE},        {"IS", V1(), false, kwDEF},
  };
  for (const TCase& C : Cases) {
    auto L = LexerFor(C.Text, C.Version);
    EXPECT_EQ(L->Token == tokKeyword, C.IsKeyword) << C.Text << " " << C.Version.Major;
    if (C.IsKeyword) {
      EXPECT_EQ(L->TokenKeyword, C.Keyword) << C.Text;
    } else {
      // A word that is no keyword in this version must survive unchanged as a name.
      EXPECT_EQ(L->TokenName, C.Text);
    }
  }
  auto L = LexerFor("ROUTE", V3());
  EXPECT_TRUE(L->TokenIsKeyword(kwROUTE));
  EXPECT_TRUE(L->TokenIsKeywordIn({kwDEF, kwROUTE}));
  EXPECT_FALSE(L->TokenIsKeywordIn({kwDEF, kwUSE}));
}

TEST(X3DLexer, Numbers) {
  struct TCase {
    std::string Text;
    TX3DToken Kind;
    double Float;
    // Compared for integer tokens only, so the zeros in the float rows carry no meaning.
    int64_t Integer;
  };
  // TokenFloat is filled for integers too, which lets callers read a float without caring how it
  // was written. Twenty nines do not fit 64 bits, so the token turns into the float 1e20. The
  // largest 64-bit integer keeps its exact value in TokenInteger, while its double is rounded up
  // to the next power of two.
  const TCase Cases[] = {
      {"0x1F", tokInteger, 31, 31},
      {"-0x10", tokInteger, -16, -16},
      {"+0x10", tokInteger, 16, 16},
      {"99999999999999999999", tokFloat, 1e20, 0},
      {"1e5", tokFloat, 100000, 0},
      {"1E+5", tokFloat, 100000, 0},
      {"2.5e-1", tokFloat, 0.25, 0},
      {"-7", tokInteger, -7, -7},
      {"+7", tokInteger, 7, 7},
      {"5.", tokFloat, 5, 0},
      {"-.5", tokFloat, -0.5, 0},
      {"9223372036854775807", tokInteger, 9223372036854775807.0, 9223372036854775807LL},
  };
  for (const TCase& C : Cases) {
    auto L = LexerFor(C.Text);
    EXPECT_EQ(L->Token, C.Kind) << C.Text;
    EXPECT_EQ(L->TokenFloat, C.Float) << C.Text;
    if (C.Kind == tokInteger) {
      EXPECT_EQ(L->TokenInteger, C.Integer) << C.Text;
    }
    // The whole text must belong to the one number; a leftover character would show up as another
    // token.
    EXPECT_EQ(L->NextToken(), tokEnd) << C.Text;
  }
  // Only a lower-case x starts a hexadecimal number. "0X10" is therefore the integer 0 followed at
  // once by the name X10, with no space needed between them.
  auto X = LexerFor("0X10");
  EXPECT_EQ(X->Token, tokInteger);
  EXPECT_EQ(X->TokenInteger, 0);
  EXPECT_EQ(X->NextToken(), tokName);
  EXPECT_EQ(X->TokenName, "X10");
}

TEST(X3DLexer, NumbersInAnyLocale) {
  const char* Old = std::setlocale(LC_ALL, nullptr);
  // The name is copied because the pointer from setlocale may refer to storage that a later
  // setlocale call overwrites. A failed call leaves the locale as it was, so the skip below has
  // nothing to restore.
  const std::string Saved = Old ? Old : "C";
  // (A decimal comma: Linux's name of the locale, then the Windows runtime's.)
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "German_Germany.1252"))
    GTEST_SKIP() << "no German locale (de_DE.UTF-8, German_Germany.1252)";
  auto L = LexerFor("2.5 1e-2");
  const double A = L->TokenFloat;
  L->NextToken();
  const double B = L->TokenFloat;
  // The locale belongs to the whole process, so it is put back before the checks, which use only
  // the two saved numbers.
  std::setlocale(LC_ALL, Saved.c_str());
  EXPECT_EQ(A, 2.5);
  EXPECT_EQ(B, 0.01);
}

TEST(X3DLexer, LexerErrors) {
  // The reported column is the one after the last character consumed. In "  1ex" two blanks and
  // three characters are read, which gives column 6, and the quoted text shows that the x was
  // taken as part of the number.
  const std::pair<std::string, std::string> Cases[] = {
      {"\"abc", "Error at line 1 column 5: Unexpected end of file in the middle of string token"},
      {"\"abc\\", "Error at line 1 column 6: Unexpected end of file in the middle of string token"},
      {"1e", "Error at line 1 column 3: Unexpected end of file in the middle of real constant"},
      {"  1ex", "Error at line 1 column 6: \"1ex\" is an invalid float"},
      {"- 1", "Error at line 1 column 2: Trying to treat \"-\" as 64-bit integer failed (\"-\" is an invalid "
              "integer), trying to treat it as a float also failed (\"-\" is an invalid float)"},
      {"0x", "Error at line 1 column 3: \"\" is not a valid hexadecimal number"},
      {"\n  '", "Error at line 2 column 4: Illegal character in stream : ' (#39)"},
  };
  for (const auto& [Text, Message] : Cases) {
    const std::string Got = ThrownMessage<EX3DLexerError>([&] { LexerFor(Text); });
    // For the empty hexadecimal number only the position is compared; the wording after it is left
    // open.
    if (Text == "0x")
      EXPECT_EQ(Got.rfind("Error at line 1 column 3: ", 0), 0u) << Got;
    else
      EXPECT_EQ(Got, Message) << Text;
  }
}

TEST(X3DLexer, Strings) {
  // The collector must exist before the lexer, because the first string, and any warning about it,
  // is read during construction.
  TWarnings W;
  auto L = LexerFor("\"a\\\"b\\\\c\"");
  EXPECT_EQ(L->Token, tokString);
  EXPECT_EQ(L->TokenString, "a\"b\\c");
  EXPECT_EQ(W.Count(), 0u);
  // An unknown escape is not an error: the backslash and the n both stay in the value and one
  // warning is given. In the second string # starts no comment and the line break is kept.
  auto N = LexerFor("\"a\\nb\" \"x # y\n z\"");
  EXPECT_EQ(N->TokenString, "a\\nb");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].first, "X3D");
  EXPECT_EQ(W.Items[0].second, "Invalid X3D file: Invalid sequence in a string: \"\\n\". Backslash must be followed "
                               "by another backslash or double quote, for SFString and MFString (in X3D classic "
                               "(VRML) encoding) and for MFString (in X3D XML encoding).");
  N->NextToken();
  EXPECT_EQ(N->TokenString, "x # y\n z");
}

TEST(X3DLexer, ForcedReading) {
  // Forced reading overrides the normal token rules. As a name, "1.5:x" is taken whole although it
  // starts like a number, and it stops before the bracket. TRUE becomes a name instead of a
  // keyword.
  auto L = LexerFor("DEF 1.5:x[ TRUE \"q s\" abc]d");
  L->NextTokenAsName();
  EXPECT_EQ(L->TokenName, "1.5:x");
  L->NextToken();
  EXPECT_EQ(L->Token, tokOpenSquare);
  L->NextTokenAsName();
  EXPECT_EQ(L->TokenName, "TRUE");
  L->NextTokenAsString();
  EXPECT_EQ(L->TokenString, "q s");
  // Without quotes, a forced string runs on through the bracket, so "abc]d" is one value. That
  // uses up the 27 characters, hence column 28 in the error below.
  L->NextTokenAsString();
  EXPECT_EQ(L->TokenString, "abc]d");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { L->NextTokenAsName(); }),
            "Error at line 1 column 28: Expected name, got end of stream");
}

TEST(X3DLexer, RequireAndDescribe) {
  // The Require calls check the current token without moving on, so the three failures below
  // describe the same "foo" at the same column.
  auto L = LexerFor("foo");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { L->RequireToken(tokOpenCurly); }),
            "Error at line 1 column 4: Expected \"{\", got identifier (unquoted in X3D file) \"foo\"");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { L->RequireKeyword(kwPROTO); }),
            "Error at line 1 column 4: Expected keyword \"PROTO\", got identifier (unquoted in X3D file) \"foo\"");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { L->RequireTokenIn({tokFloat, tokInteger}, "float number"); }),
            "Error at line 1 column 4: Expected float number, got identifier (unquoted in X3D file) \"foo\"");
  const std::pair<std::string, std::string> Descriptions[] = {
      {"DEF", "keyword \"DEF\""}, {"2.5", "float 2.5"},  {"-12", "integer -12"}, {"\"a b\"", "string \"a b\""},
      {"[", "\"[\""},             {"", "end of stream"}, {":", "\":\""},         {"0.1", "float 0.1"}};
  for (const auto& [Text, Description] : Descriptions) EXPECT_EQ(LexerFor(Text)->DescribeToken(), Description);
  // An encoded name is turned back into the X3D one: $32$ stands for character 32, the space.
  EXPECT_EQ(LexerFor("TavrelEncoded_my$32$box")->TokenX3DName(), "my box");
}

TEST(X3DLexer, TokenEndRepeats) {
  auto L = LexerFor("  # only a comment");
  EXPECT_EQ(L->Token, tokEnd);
  EXPECT_EQ(L->NextToken(), tokEnd);
}

TEST(X3DLexer, GenericStream) {
  // A stream that is not the buffered one is read byte by byte with the same result.
  class TByteStream : public TPeekCharStream {
   public:
    // The test keeps the stream on its stack and hands it to the lexer with false, so the lexer
    // must not delete it.
    explicit TByteStream(std::string S) : TPeekCharStream(nullptr, false), FText(std::move(S)) {}
    // Returning 0 means that block reads deliver nothing, so the tokens can only come through
    // PeekChar and ReadChar.
    int64_t Read(void*, int64_t) override { return 0; }
    // The cast to an unsigned byte keeps bytes from 0x80 up positive, so that none of them can be
    // mistaken for the -1 that marks the end.
    int32_t PeekChar() override { return FPos < FText.size() ? static_cast<uint8_t>(FText[FPos]) : -1; }
    int32_t ReadChar() override {
      if (FPos >= FText.size()) return -1;
      // Only consuming a character counts it; PeekChar must not, or the position would advance
      // twice for one character.
      CountChar(static_cast<uint8_t>(FText[FPos]));
      return static_cast<uint8_t>(FText[FPos++]);
    }

   private:
    std::string FText;
    size_t FPos = 0;
  };
  TByteStream S("#X3D V3.0 utf8\nTransform { translation 1 2.5e1 \"s\" }");
  TX3DLexer L(&S, false);
  std::vector<TX3DToken> K{L.Token};
  while (L.Token != tokEnd) K.push_back(L.NextToken());
  EXPECT_EQ(K, (std::vector<TX3DToken>{tokName, tokOpenCurly, tokName, tokInteger, tokFloat, tokString, tokCloseCurly,
                                       tokEnd}));
}

TEST(X3DLexer, ValueParsers) {
  TWarnings W;
  auto L = LexerFor("7 \"s\"");
  // ReadFloat accepts an integer token and moves on to the next one, which is why the second call
  // meets the string.
  EXPECT_EQ(L->ReadFloat(), 7.0);
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { L->ReadFloat(); }),
            "Error at line 1 column 6: Expected float number, got string \"s\"");
  struct TCase {
    std::string Text;
    uint32_t Value;
    bool Warns;
  };
  // Values outside the range keep their low 32 bits and give a warning: 4294967296 is 2 to the
  // power 32 and becomes 0, and -1 becomes 4294967295. The largest value that fits passes
  // silently.
  const TCase Cases[] = {{"4294967296", 0, true}, {"-1", 4294967295u, true}, {"0xFF", 255, false}, {"4294967295", 4294967295u, false}};
  for (const TCase& C : Cases) {
    // Clearing gives the case its own count; warnings of earlier rows would otherwise add up.
    W.Clear();
    auto U = LexerFor(C.Text);
    EXPECT_EQ(U->ReadUnsigned32(), C.Value) << C.Text;
    EXPECT_EQ(W.Count(), C.Warns ? 1u : 0u) << C.Text;
    if (C.Warns) {
      EXPECT_EQ(W.Items[0].second, "Expected unsigned 32-bit integer, but got " + C.Text);
    }
  }
  auto F = LexerFor("1.5");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { F->ReadUnsigned32(); }),
            "Error at line 1 column 4: Expected integer, got float 1.5");
}

TEST(X3DLexer, Quoting) {
  // The flag decides whether the surrounding quotes are written; the escaping with backslashes is
  // done either way.
  EXPECT_EQ(X3DStringClassic("a\"b", true), "\"a\\\"b\"");
  EXPECT_EQ(X3DStringClassic("a\\b", false), "a\\\\b");
  EXPECT_EQ(X3DStringXml("<a>"), "\"&lt;a&gt;\"");
  // Outside a list the backslash has no special meaning in XML and stays single. Line breaks and
  // tabs are written as character references, since an XML reader turns the raw ones in an
  // attribute into spaces.
  EXPECT_EQ(X3DStringXml("&\"'\n\r\\"), "\"&amp;&quot;&apos;&#xA;&#xD;\\\"");
  // In a list two layers apply: the quote first gets its backslash, then its XML entity, giving
  // a\&quot;b.
  EXPECT_EQ(X3DStringXmlInList("a\"b"), "\"a\\&quot;b\"");
  EXPECT_EQ(X3DStringXmlInList("a\\b"), "\"a\\\\b\"");
  EXPECT_EQ(X3DStringXml("a\tb"), "\"a&#x9;b\"");
  EXPECT_EQ(X3DStringXmlInList("\t"), "\"&#x9;\"");
}

// "-0" is -0.0 as "-0.0" is, on every way a number is read: token by token, in runs of a
// classic value, and in XML attribute values (long enough for the wide forms).
TEST(X3DLexer, NegativeZeroKeepsItsSign) {
  // "-0" and "-0x0" are integers, and an integer has no negative zero, so the sign can survive
  // only in TokenFloat. Comparing with 0 cannot show it, because -0.0 equals 0, hence signbit.
  for (const char* Text : {"-0", "-0x0", "-0.0", "-000"}) {
    auto L = LexerFor(Text);
    EXPECT_TRUE(std::signbit(L->TokenFloat)) << Text;
    EXPECT_EQ(L->TokenFloat, 0) << Text;
  }
  EXPECT_FALSE(std::signbit(LexerFor("0")->TokenFloat));
  std::string Many;
  // Integer and decimal spellings alternate, 20 of each, so a run cannot be handled by one number
  // format alone.
  for (int I = 0; I < 40; ++I) Many += I % 2 ? "-0.0 " : "-0 ";
  TMFFloat Classic(nullptr, false, "f", std::vector<float>{});
  ParseClassic(Classic, "[ " + Many + "]");
  TMFFloat Plain(nullptr, false, "f", std::vector<float>{});
  TMFDouble PlainDouble(nullptr, false, "d", std::vector<double>{});
  TX3DReader Reader("", V3());
  ASSERT_TRUE(Plain.ReadXmlAttributePlain(Many, Reader));
  ASSERT_TRUE(PlainDouble.ReadXmlAttributePlain(Many, Reader));
  for (const TMFFloat* F : {&Classic, &Plain}) {
    ASSERT_EQ(F->Items().Count(), 40);
    for (int64_t I = 0; I < 40; ++I) EXPECT_TRUE(std::signbit(F->Items()[I])) << I;
  }
  ASSERT_EQ(PlainDouble.Items().Count(), 40);
  for (int64_t I = 0; I < 40; ++I) EXPECT_TRUE(std::signbit(PlainDouble.Items()[I])) << I;
}

// Seconds decide first and the second number only breaks ties, so {1.0, 5} is later than {0.5,
// 100}. Equal stamps are not later than one another, and a NaN time is never later in the case
// shown.
TEST(X3DTime, Order) {
  EXPECT_TRUE(X3DTimeIsLater({1.0, 5}, {1.0, 4}));
  EXPECT_TRUE(X3DTimeIsLater({1.0, 5}, {0.5, 100}));
  EXPECT_FALSE(X3DTimeIsLater({1.0, 5}, {1.0, 5}));
  EXPECT_TRUE(X3DTimeIsLater({-1e300, 0}, OldestX3DTime()));
  EXPECT_FALSE(X3DTimeIsLater(OldestX3DTime(), OldestX3DTime()));
  // The tie-breaker is compared as unsigned; as a signed number 4294967295 would be -1 and lose to
  // 0.
  EXPECT_TRUE(X3DTimeIsLater({2.0, 4294967295u}, {2.0, 0}));
  EXPECT_FALSE(X3DTimeIsLater({std::nan(""), 1}, {1.0, 0}));
  uint64_t Bits;
  const double S = OldestX3DTime().Seconds;
  // The bits are compared to pin the exact value: the most negative finite double, not minus
  // infinity. That is why -1e300 above still counts as later.
  std::memcpy(&Bits, &S, 8);
  EXPECT_EQ(Bits, 0xFFEFFFFFFFFFFFFFull);
  TX3DTimeList List;
  List.Add({1, 2});
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(ThrownMessage<Exception>([&] { List.AssignLerp(0.5f, List, List); }),
            "AssignLerpRange not implemented for TX3DTimeList");
}

// Numbers convert to the nearest double whatever path the lexer takes: in place in the buffer
// or across buffer ends, byte by byte.
TEST(X3DLexer, NumberConversionProperty) {
  // The fixed seed gives the same sequence of random draws in each run, so a failing number can be
  // found again.
  std::mt19937 Random(4711);
  std::string Text;
  std::vector<std::string> Numbers;
  for (int I = 0; I < 3000; ++I) {
    std::string N;
    if (Random() % 3 == 0) N += "-";
    const int IntDigits = static_cast<int>(Random() % 12);
    for (int D = 0; D < IntDigits; ++D) N += static_cast<char>('0' + Random() % 10);
    // With no digits before the point, a point and at least one digit after it are forced, since
    // "-" or "." alone would be no number. Otherwise the point is left out about half the time,
    // which also yields integers.
    if (IntDigits == 0 || Random() % 2) {
      N += ".";
      const int Frac = static_cast<int>(Random() % 20) + (IntDigits == 0 ? 1 : 0);
      for (int D = 0; D < Frac; ++D) N += static_cast<char>('0' + Random() % 10);
    }
    if (Random() % 4 == 0) N += (Random() % 2 ? "e-" : "E+") + std::to_string(Random() % 40);
    Numbers.push_back(N);
    // The "\n," separator works because a comma counts as white space in version 2, the version
    // used below.
    Text += N + (Random() % 2 ? " " : "\n,");
  }
  // With one byte per buffer, numbers of several characters cross buffer ends; seven mixes both
  // situations; the largest buffer holds the whole text, so numbers can be read in place.
  for (uint32_t BufferSize : {1u, 7u, 1048576u}) {
    // The stream is created here and handed over with true, so the lexer deletes it.
    auto* Stream = new TBufferedReadStream(MemoryStreamFromString(Text), BufferSize);
    TX3DLexer L(Stream, true, V2());
    for (const std::string& N : Numbers) {
      double Expected = 0;
      ASSERT_TRUE(TryStrToFloatWithDot(N, Expected)) << N;
      ASSERT_TRUE(L.Token == tokFloat || L.Token == tokInteger) << N;
      // The comparison is exact. A last-bit difference between the lexer and the reference
      // conversion fails, and the buffer size in the message tells which path differed.
      EXPECT_EQ(L.TokenFloat, Expected) << N << " buffer " << BufferSize;
      L.NextToken();
    }
    EXPECT_EQ(L.Token, tokEnd);
  }
}

// Random bytes end in tokEnd or a lexer error, never in a crash or a hang.
TEST(X3DLexer, RandomBytes) {
  std::mt19937 Random(3);
  for (int N = 0; N < 500; ++N) {
    // Odd rounds start with a valid signature, so the random bytes reach the token rules through
    // FileLexer. Even rounds have no signature and use major version 0 or 2.
    std::string Text = N % 2 ? "#X3D V3.0 utf8\n" : "";
    const int Length = static_cast<int>(Random() % 64);
    for (int I = 0; I < Length; ++I) Text.push_back(static_cast<char>(Random() % 256));
    try {
      std::unique_ptr<TX3DLexer> L = N % 2 ? FileLexer(Text) : LexerFor(Text, TX3DVersion{static_cast<int32_t>(N % 4), 0});
      for (int Steps = 0; L->Token != tokEnd; ++Steps) {
        // At most 63 random bytes follow the signature and a token needs at least one of them, so
        // reaching 100 steps means that the lexer no longer advances.
        ASSERT_LT(Steps, 100);
        L->NextToken();
      }
    } catch (const EX3DLexerError&) {
    }
  }
}
