/*
 * Pins the exact behaviour of the string list, the string map and the free string functions,
 * mostly with literal inputs and results. List tests change a list or its settings and compare the
 * contents as a plain vector, so that comparison does not depend on the list's own case setting.
 * Larger sets of cases are tables run in a loop. Character positions are 1-based with 0 for not
 * found, while list indexes start at 0 with -1 for not found.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/TavrelStringUtils.h"

using namespace tavrel;

namespace {
std::vector<std::string> Strings(const TTavrelStringList& L) { return L.ToArray(); }
using TStrings = std::vector<std::string>;
}  // namespace

TEST(StringList, CaseSensitiveByDefault) {
  TTavrelStringList L;
  L.Add("abc");
  EXPECT_EQ(L.IndexOf("abc"), 0);
  EXPECT_EQ(L.IndexOf("ABC"), -1);
  TTavrelStringList A{"a"}, B{"A"};
  EXPECT_FALSE(A.Equals(B));
  L.SetCaseSensitive(false);
  EXPECT_EQ(L.IndexOf("ABC"), 0);
  A.SetCaseSensitive(false);
  EXPECT_TRUE(A.Equals(B));        // under this list's comparison
  EXPECT_FALSE(A.EqualsExactly(B));  // byte for byte
  EXPECT_FALSE(A.Equals(TTavrelStringList{"a", "b"}));
}

TEST(StringList, CountAndArrays) {
  TTavrelStringList L{"a", "b", "c"};
  L.SetCount(1);
  EXPECT_EQ(Strings(L), TStrings{"a"});
  // Growing after a cut adds empty strings; the old "b" and "c" do not come back.
  L.SetCount(3);
  EXPECT_EQ(Strings(L), (TStrings{"a", "", ""}));
  L.AssignArray({"x", "y"});
  L.AddArray({"z"});
  TTavrelStringList Other{"1"};
  L.AddRange(Other);
  EXPECT_EQ(Strings(L), (TStrings{"x", "y", "z", "1"}));
  // Appending a list to itself must add only the 4 strings it had at the start, giving 8; index 8
  // is then the first invalid one.
  L.AddRange(L);
  EXPECT_EQ(L.Count(), 8);
  EXPECT_THROW((void)L[8], EStringListError);
  EXPECT_THROW(L.Delete(-1), EStringListError);
  EXPECT_THROW(L.SetCount(-1), EStringListError);
  int Seen = 0;
  for (const std::string& S : L) Seen += static_cast<int>(S.size());
  EXPECT_EQ(Seen, 8);
}

TEST(StringList, TextAndAddMultiLine) {
  TTavrelStringList L;
  // CR LF, CR and LF are each one line end, and the last one closes "d" instead of adding an empty
  // line. Text writes LF after each string, so the original line ends are not kept.
  L.SetText("a\r\nb\rc\nd\n");
  EXPECT_EQ(Strings(L), (TStrings{"a", "b", "c", "d"}));
  EXPECT_EQ(L.Text(), "a\nb\nc\nd\n");
  L.SetText("");
  EXPECT_EQ(L.Count(), 0);
  L.SetText("\n\nx");
  EXPECT_EQ(Strings(L), (TStrings{"", "", "x"}));
  L.Clear();
  // An empty text adds one empty string here, while SetText with the same text leaves the list
  // empty.
  L.AddMultiLine("");
  EXPECT_EQ(Strings(L), TStrings{""});
  L.AddMultiLine("p\r\nq\r\n");
  EXPECT_EQ(Strings(L), (TStrings{"", "p", "q"}));
}

TEST(StringList, DelimitedTextAndValues) {
  TTavrelStringList L{"plain", "with space", "quo\"te", ""};
  // Strings with a blank or a quote are quoted, and inner quotes doubled. The final empty string
  // shows only as the trailing comma, but a list holding just one empty string is written as two
  // quotes, which sets it apart from an empty list.
  EXPECT_EQ(L.CommaText(), "plain,\"with space\",\"quo\"\"te\",");
  TTavrelStringList Back;
  Back.SetCommaText(L.CommaText());
  EXPECT_EQ(Strings(Back), Strings(L));
  // Without the strict setting blanks separate too, and those around a comma are dropped; two
  // commas in a row make an empty string. With the setting, "a b" stays whole.
  Back.SetCommaText("a b, c ,,\"d,e\"");
  EXPECT_EQ(Strings(Back), (TStrings{"a", "b", "c", "", "d,e"}));
  Back.SetDelimiter(';');
  Back.SetStrictDelimiter(true);
  Back.SetDelimitedText("a b;c");
  EXPECT_EQ(Strings(Back), (TStrings{"a b", "c"}));
  EXPECT_EQ(Back.DelimitedText(), "a b;c");
  EXPECT_EQ(TTavrelStringList{""}.CommaText(), "\"\"");

  TTavrelStringList V{"name=value", "x=a=b", "novalue"};
  EXPECT_EQ(V.Values("x"), "a=b");
  EXPECT_EQ(V.Names(0), "name");
  EXPECT_EQ(V.Names(2), "");
  EXPECT_EQ(V.IndexOfName("novalue"), -1);
  // An existing name is changed in place, a new one is appended, and an empty value removes the
  // entry, so x disappears.
  V.SetValues("name", "other");
  V.SetValues("new", "1");
  V.SetValues("x", "");
  EXPECT_EQ(Strings(V), (TStrings{"name=other", "novalue", "new=1"}));
}

TEST(StringList, SortedAndObjects) {
  TTavrelStringList L;
  L.SetSorted(true);
  L.Add("b");
  L.Add("a");
  L.Add("B");
  EXPECT_EQ(L.Add("a"), 1);  // dupIgnore: the existing index
  // The order is case-sensitive with upper case first. Insert at a chosen index could break it and
  // is refused.
  EXPECT_EQ(Strings(L), (TStrings{"B", "a", "b"}));
  EXPECT_EQ(L.IndexOf("b"), 2);
  EXPECT_THROW(L.Insert(0, "x"), EStringListError);
  L.SetDuplicates(dupError);
  EXPECT_THROW(L.Add("a"), EStringListError);

  int First = 1, Second = 2;
  TTavrelStringList O;
  O.AddObject("one", &First);
  O.AddObject("one", &Second);  // duplicates allowed in an unsorted list
  EXPECT_EQ(O.Objects(1), &Second);
  EXPECT_EQ(O.IndexOf("one"), 0);
  EXPECT_EQ(O.IndexOfObject(&Second), 1);
  TTavrelStringList Copy;
  Copy.Assign(O);
  EXPECT_EQ(Copy.Objects(0), &First);

  int Changes = 0;
  TTavrelStringList C;
  C.OnChange = TSimpleNotifyEvent::FromCallable(&Changes, [&] { ++Changes; });
  C.Add("x");
  C.AddArray({"y", "z"});  // one change for the whole array
  EXPECT_EQ(Changes, 2);
}

TEST(StringStringMap, PutAssignAndKeepPrevious) {
  TStringStringMap M;
  M.PutValue("k", "v1");
  M.PutValue("k", "v2");
  EXPECT_EQ(M.Count(), 1);
  EXPECT_EQ(M.Items("k"), "v2");
  EXPECT_THROW(M.Items("K"), EListError);  // keys are exact
  EXPECT_THROW(M.Add("k", "x"), EListError);

  // The old value goes to the key plus "-previous" only when the key existed and the value
  // differs: v2 over v2 keeps nothing, v3 over v2 keeps v2.
  M.SetKeepingPrevious("k", "v2");
  EXPECT_FALSE(M.ContainsKey("k-previous"));  // same value: nothing kept
  M.SetKeepingPrevious("k", "v3");
  EXPECT_EQ(M.Items("k"), "v3");
  EXPECT_EQ(M.Items("k-previous"), "v2");
  M.SetKeepingPrevious("new", "n");
  EXPECT_FALSE(M.ContainsKey("new-previous"));

  TStringStringMap Copy;
  Copy.PutValue("gone", "1");
  Copy.Assign(M);
  EXPECT_EQ(Copy.Count(), 3);
  EXPECT_FALSE(Copy.ContainsKey("gone"));
  std::string V;
  EXPECT_TRUE(Copy.TryGetValue("new", V));
  EXPECT_EQ(V, "n");
}

TEST(StringUtils, CounterPatterns) {
  struct Case {
    const char* S;
    int32_t Counter;
    bool Percent;
    const char* Want;
    int32_t Done;
  };
  // The number in parentheses is a minimum width: 4 turns 7 into 0007, while 123 at width 1 is not
  // cut. Done counts replacements, so turning %% into % leaves it at 0. Forms without digits or a
  // closing parenthesis stay as text.
  const Case Cases[] = {
      {"frame.png", 7, false, "frame.png", 0},
      {"shot_@counter(4).png", 7, false, "shot_0007.png", 1},
      {"@counter(1)", 123, false, "123", 1},
      {"@counter(0)", 5, false, "5", 1},
      {"@counter(2)_@counter(3)", 4, false, "04_004", 2},
      {"@counter()x@counter(2", 4, false, "@counter()x@counter(2", 0},
      {"@@counter(2)", 4, false, "@04", 1},
      {"", 1, true, "", 0},
      {"img%d.png", 3, true, "img3.png", 1},
      {"img%4d.png", 3, true, "img0003.png", 1},
      {"100%%_%x_%", 3, true, "100%_%x_%", 0},
      {"img%d.png", 3, false, "img%d.png", 0},
      {"@counter(2)%d", 3, true, "03%d", 1},  // the percent form only when nothing else matched
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.S);
    // Starts at -1 so that a call that failed to set Done could not pass in the cases expecting 0.
    int32_t Done = -1;
    EXPECT_EQ(ApplyCounterPatternEx(C.S, C.Counter, C.Percent, Done), C.Want);
    EXPECT_EQ(Done, C.Done);
    EXPECT_EQ(ApplyCounterPattern(C.S, C.Counter, C.Percent), C.Want);
  }
  try {
    ApplyCounterPattern("@counter(99999999999)", 1, false);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "\"99999999999\" is an invalid integer");
  }
  EXPECT_TRUE(HasCounterPattern("a@counter(3).png", false));
  EXPECT_FALSE(HasCounterPattern("a@counter.png", false));
  EXPECT_FALSE(HasCounterPattern("a%d.png", true));  // no "@counter" at all
  EXPECT_TRUE(HasCounterPattern("@counter %d", true));
}

TEST(StringUtils, PrefixesAndSuffixes) {
  EXPECT_TRUE(HasPrefix("", "abc", false));
  EXPECT_TRUE(HasPrefix("AB", "abc", true));
  EXPECT_FALSE(HasPrefix("AB", "abc", false));
  EXPECT_FALSE(HasPrefix("abcd", "abc", false));
  EXPECT_TRUE(HasSuffix(".PNG", "a.png", true));
  EXPECT_EQ(StripPrefix("tavrel-data:", "tavrel-data:/a", false), "/a");
  EXPECT_EQ(StripPrefix("x", "abc", false), "abc");
  EXPECT_EQ(StripSuffix("}", "{id}", false), "{id");
  // Prefix and suffix may touch but not share characters: "{}" has the needed 1 + 1, while "aba"
  // has 3 where "ab" and "ba" need 4, so stripping returns it unchanged.
  EXPECT_TRUE(HasPrefixAndSuffix("{", "}", "{}", false));
  EXPECT_FALSE(HasPrefixAndSuffix("ab", "ba", "aba", false));  // overlapping is not enough
  EXPECT_EQ(StripPrefixAndSuffix("{", "}", "{x}", false), "x");
  EXPECT_EQ(StripPrefixAndSuffix("ab", "ba", "aba", false), "aba");
}

TEST(StringUtils, PositionsAndCharacters) {
  const TSetOfChars Digits = TSetOfChars::Range('0', '9');
  EXPECT_EQ(StrFromPos("abcdef", 3), "cdef");
  EXPECT_EQ(StrFromPos("abc", 4), "");
  EXPECT_EQ(StrFromPos("abc", 0), "abc");
  EXPECT_EQ(StrRange("abcdef", 2, 4), "bcd");
  EXPECT_EQ(StrRange("abc", 2, 10), "bc");
  EXPECT_EQ(StrRange("abc", 3, 2), "");
  EXPECT_EQ(LastChars("abcdef", 2), "ef");
  EXPECT_EQ(LastChars("ab", 5), "ab");
  EXPECT_TRUE(CharAtPosIs("abc", 3, 'c'));
  // Positions outside 1 to the length, including 0 and negative ones, give false and not an error.
  EXPECT_FALSE(CharAtPosIs("abc", 0, 'a'));
  EXPECT_FALSE(CharAtPosIs("abc", -1, 'a'));
  EXPECT_FALSE(CharAtPosIs("abc", 4, 'c'));
  EXPECT_TRUE(CharAtPosInSet("a1", 2, Digits));
  EXPECT_FALSE(CharAtPosInSet("a1", 3, Digits));
  EXPECT_EQ(FirstPosOfChars(Digits, "ab1c2"), 3);
  EXPECT_EQ(LastPosOfChars(Digits, "ab1c2"), 5);
  EXPECT_EQ(FirstPosOfChars(Digits, "abc"), 0);
  EXPECT_EQ(LastPosOfChar('/', "a/b/c"), 4);
  EXPECT_EQ(LastPosOfChar('/', "abc"), 0);
  EXPECT_EQ(CountCharsInSet("a1b22", Digits), 3);
  EXPECT_EQ(DeleteChars("a1b22", Digits), "ab");
  EXPECT_EQ(ReplaceCharsInSet("a1b2", Digits, '_'), "a_b_");
  EXPECT_EQ(ReplaceChar("a\\b\\c", '\\', '/'), "a/b/c");
}

TEST(StringUtils, Replacing) {
  std::string S = "aXbxc";
  ReplaceInPlace(S, "x", "yx", true);
  EXPECT_EQ(S, "ayxbyxc");  // replaced text is not scanned again
  S = "aaa";
  // Matches are taken from the left without overlap: the first two letters become b, and the a
  // left over is no match.
  ReplaceInPlace(S, "aa", "b", false);
  EXPECT_EQ(S, "ba");
  ReplaceInPlace(S, "", "z", false);
  EXPECT_EQ(S, "ba");
  // Replacing one pattern after the other would first give "a_b_c" and then "a-b-c".
  EXPECT_EQ(ReplaceAllPatterns("a-b_c", {"-", "_"}, {"_", "-"}, false), "a_b-c");  // one pass, no rescans
  EXPECT_EQ(ReplaceAllPatterns("ABab", {"ab"}, {"x"}, true), "xx");
  EXPECT_EQ(ReplaceAllPatterns("ab", {"", "a"}, {"Q", "1"}, false), "1b");  // empty patterns never match
  try {
    ReplaceAllPatterns("x", {"a"}, {}, false);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Amount of search and replace strings don't match");
  }
}

TEST(StringUtils, Tokens) {
  const TSetOfChars Space{' '};
  const std::string S = "  a  b";
  // Pos is 1-based and moves on past each token returned; at the end further calls keep returning
  // an empty string.
  int64_t Pos = 1;
  EXPECT_EQ(TakeNextToken(S, Pos, Space), "a");
  EXPECT_EQ(TakeNextToken(S, Pos, Space), "b");
  EXPECT_EQ(TakeNextToken(S, Pos, Space), "");
  EXPECT_EQ(TakeNextToken(S, Pos, Space), "");
  EXPECT_EQ(TakeTokenFrom(S, 4, Space), "b");
  // Runs of separators yield no empty tokens here, while SplitString below returns one string more
  // than there are separators, so an empty input gives one empty string.
  EXPECT_EQ(Strings(*SplitIntoTokens(" x,, y ", TSetOfChars{' ', ','})), (TStrings{"x", "y"}));
  EXPECT_EQ(SplitIntoTokens("   ", Space)->Count(), 0);

  struct Case {
    const char* S;
    TStrings Want;
  };
  const Case Splits[] = {
      {"a,b", {"a", "b"}}, {"a,", {"a", ""}}, {"", {""}}, {",a", {"", "a"}}, {"/a//b", {"", "a", "", "b"}},
  };
  for (const Case& C : Splits) {
    SCOPED_TRACE(C.S);
    // A case that starts with a slash is split at slashes. For the empty string C.S[0] is the
    // closing NUL, so the comma is used.
    EXPECT_EQ(Strings(*SplitString(C.S, C.S[0] == '/' ? '/' : ',')), C.Want);
  }
  EXPECT_EQ(JoinStrings({"a", "b", "c"}, ','), "a,b,c");
  EXPECT_EQ(JoinStrings(std::vector<std::string>{}, ','), "");
  EXPECT_EQ(JoinStringList(TTavrelStringList{"x", "y"}, ", "), "x, y");
  EXPECT_EQ(JoinStringList(TTavrelStringList(), ", "), "");
  EXPECT_EQ(AppendWithSeparator("", ", ", "a"), "a");
  EXPECT_EQ(AppendWithSeparator("a", ", ", "b"), "a, b");
}

TEST(StringUtils, LineEndsAndPadding) {
  // Removes one line end at most, with CR LF counted as one. A lone CR is not a line end here,
  // unlike in SetText.
  EXPECT_EQ(StripTrailingNewline("a\r\n\r\n"), "a\r\n");
  EXPECT_EQ(StripTrailingNewline("a\n"), "a");
  EXPECT_EQ(StripTrailingNewline("a\r"), "a\r");
  EXPECT_EQ(StripFromHash("value # comment"), "value ");
  EXPECT_EQ(StripFromHash("none"), "none");
  EXPECT_EQ(PadLeft("7", 3, ' '), "  7");
  EXPECT_EQ(PadLeft("1234", 3, ' '), "1234");
  EXPECT_EQ(ZeroPad("42", 5), "00042");
  EXPECT_EQ(LowerCaseChar('Q'), 'q');
  EXPECT_EQ(LowerCaseChar('\xC9'), '\xC9');
  EXPECT_EQ(DigitToChar(7), '7');
  EXPECT_EQ(CharToDigit('9'), 9);
  // The sign counts toward the width and the zeros go in front of it: "-5" is padded to 4
  // characters like other text.
  EXPECT_EQ(IntToStrZeroPad(-5, 4), "00-5");
  EXPECT_EQ(IntToStrZeroPad(123, 2), "123");
  EXPECT_EQ(IntToStrBase(0, 2), "0");
  EXPECT_EQ(IntToStrBase(255, 2), "11111111");
  EXPECT_EQ(IntToStrBase(35, 36), "Z");
  EXPECT_EQ(IntToStrBase(5, 2, 8), "00000101");
  EXPECT_EQ(IntToStrBase(UINT64_MAX, 16), "FFFFFFFFFFFFFFFF");
  EXPECT_THROW(IntToStrBase(5, 1), EConvertError);
  EXPECT_EQ(IntToStrHex(0xAB, 4), "00AB");
  EXPECT_EQ(PointerToHex(nullptr), "0x0000000000000000");
  EXPECT_EQ(PointerToHex(reinterpret_cast<void*>(uintptr_t(0xBEEF))), "0x000000000000BEEF");
}

TEST(StringUtils, StrHexToInt) {
  struct Case {
    const char* S;
    int64_t Want;
  };
  const Case Valid[] = {
      {"0", 0},
      {"ff", 255},
      {"FF", 255},
      {"+1A", 26},
      {"-1A", 26},  // the sign is skipped, it does not negate
      {"7FFFFFFFFFFFFFFF", INT64_MAX},
      {"FFFFFFFFFFFFFFFF", -1},  // 16 digits: the 64-bit pattern
      {"8000000000000000", INT64_MIN},
      {"0000000000000000000001", 1},  // leading zeros are not significant
  };
  for (const Case& C : Valid) EXPECT_EQ(StrHexToInt(C.S), C.Want) << C.S;

  struct ErrorCase {
    const char* S;
    const char* Message;
  };
  // The limit is 16 digits after leading zeros: a 1 followed by 16 zeros is 2^64, the first value
  // that does not fit.
  const ErrorCase Errors[] = {
      {"", "StrHexToInt found unexpected end of string: no digits"},
      {"-", "StrHexToInt found unexpected end of string: no digits"},
      {"+", "StrHexToInt found unexpected end of string: no digits"},
      {"1g", "Character \"g\" is not a hexadecimal digit"},
      {"--1", "Character \"-\" is not a hexadecimal digit"},
      {"0x10", "Character \"x\" is not a hexadecimal digit"},
      {"10000000000000000", "StrHexToInt: hexadecimal number \"10000000000000000\" does not fit in 64 bits"},
  };
  for (const ErrorCase& C : Errors) {
    SCOPED_TRACE(C.S);
    try {
      StrHexToInt(C.S);
      FAIL();
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

TEST(StringUtils, ReadableAndSizes) {
  // Tab and the byte 0xC8, which is 200, are shown as # with the decimal code, but 0x7F is left as
  // it is.
  EXPECT_EQ(ReadableChar('\t'), "#9");
  EXPECT_EQ(ReadableChar('\xC8'), "#200");
  EXPECT_EQ(ReadableChar('A'), "A");
  EXPECT_EQ(ReadableChar('\x7F'), "\x7F");
  EXPECT_EQ(ReadableString("a\r\nb"), "a#13#10b");
  struct Case {
    int64_t N;
    const char* Want;
  };
  // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it is divided
  // by 1024, and 1023.999 is shown as 1024.00 KB. The size -1 is printed without a unit.
  const Case Sizes[] = {
      {0, "0 bytes"},           {1023, "1023 bytes"},          {1024, "1.00 KB"},   {1536, "1.50 KB"},
      {1048576, "1.00 MB"},     {1073741824, "1.00 GB"},       {-1, "-1"},          {5368709120LL, "5.00 GB"},
      {1048575, "1024.00 KB"},
  };
  for (const Case& C : Sizes) EXPECT_EQ(SizeToText(C.N), C.Want) << C.N;
}

TEST(StringUtils, JsonNestingDepth) {
  struct TCase {
    std::string Text;
    int32_t Limit, Depth;
  };
  // Depth is the largest number of brackets open at once: in the third case { [ { [ makes 4. For
  // 100000 braces and limit 256 the result is 257, which shows that the limit is exceeded but not
  // by how much.
  for (const TCase& C : {
           TCase{"", 10, 0},
           TCase{"5", 10, 0},
           TCase{R"({"a": [1, {"b": []}], "c": {}})", 10, 4},
           TCase{R"(["[[[", "\"{{", "\\", [], "]]"])", 10, 2},  // brackets and escapes inside strings
           TCase{"]]]}}[", 10, 1},                                 // stray closers do not go below 0
           TCase{std::string(1000, '[') + std::string(1000, ']'), 1000, 1000},
           TCase{std::string(100000, '{'), 256, 257},                // counting stops past the limit
           TCase{"\"[[[", 1, 0},                                     // an unterminated string
       })
    EXPECT_EQ(JsonNestingDepth(C.Text, C.Limit), C.Depth) << C.Text.substr(0, 40);
}

TEST(StringUtils, WrapLines) {
  const TSetOfChars Breaks{'\t', '\n', '\r', ' '};
  const std::string Indent(24, ' ');
  const std::string Word(60, 'w');
  // With no blank among the first 51 letters the word is cut there, and the other 9 follow the
  // indent.
  EXPECT_EQ(WrapLines(Word, 51, Breaks, "\r\n", Indent), std::string(51, 'w') + "\r\n" + Indent + std::string(9, 'w'));
  // A break at a space drops the space.
  EXPECT_EQ(WrapLines("aaaa bbbb cccc", 9, Breaks, "|", ">"), "aaaa bbbb|>cccc");
  EXPECT_EQ(WrapLines("short", 51, Breaks, "\r\n", Indent), "short");
  // Line ends in the text are kept and followed by the indent (CR LF and LF CR are one break).
  EXPECT_EQ(WrapLines("a\r\nb\n\rc\nd", 51, Breaks, "|", ">"), "a\r\n>b\n\r>c\n>d");
  EXPECT_EQ(WrapLines("", 51, Breaks, "|", ">"), "");
}

TEST(StringUtils, Utf8AndUtf16) {
  const std::string S = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro, emoji
  const std::u16string W = Utf8ToUtf16(S);
  // The four characters take 1, 2, 3 and 4 bytes in UTF-8. The last, U+1F600, lies above U+FFFF
  // and needs the pair D83D DE00, so there are 5 units.
  EXPECT_EQ(W, (std::u16string{u'a', u'\u00E9', u'\u20AC', char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(Utf16ToUtf8(W), S);
  // Broken input becomes U+FFFD, never a crash or a read past the end.
  EXPECT_EQ(Utf8ToUtf16("\xC3"), std::u16string(1, char16_t(0xFFFD)));
  // Rejected bytes are replaced one by one, so the encoded surrogate gives 3 replacements and the
  // overlong form 2.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), std::u16string(3, char16_t(0xFFFD)));  // an encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), std::u16string(2, char16_t(0xFFFD)));     // overlong
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(StrOrNilPointer(std::string()), nullptr);
  const std::string NotEmpty = "x";
  EXPECT_EQ(StrOrNilPointer(NotEmpty), NotEmpty.c_str());
  EXPECT_EQ(StrOrNilPointer(std::u16string()), nullptr);
}

TEST(StringUtils, BasicConversions) {
  EXPECT_EQ(UpperCase("aBc1"), "ABC1");
  EXPECT_EQ(LowerCase("aBc1"), "abc1");
  EXPECT_TRUE(SameText("Quillan", "QUILLAN"));
  EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
  int32_t V = 0;
  // Leading blanks and one sign are accepted, trailing blanks are not. 2147483648 is one above the
  // 32-bit maximum.
  EXPECT_TRUE(TryStrToInt(" -12", V));
  EXPECT_EQ(V, -12);
  EXPECT_TRUE(TryStrToInt("+7", V));
  EXPECT_FALSE(TryStrToInt("7 ", V));
  EXPECT_FALSE(TryStrToInt("2147483648", V));
  EXPECT_FALSE(TryStrToInt("", V));
  EXPECT_FALSE(TryStrToInt("+-1", V));
  EXPECT_EQ(StrToIntDef("x", 3), 3);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_THROW(StrToInt("1.5"), EConvertError);
}
