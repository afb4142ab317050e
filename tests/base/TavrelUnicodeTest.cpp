#include <gtest/gtest.h>

#include "base/TavrelUnicode.h"

using namespace tavrel;

TEST(UnicodeCharSet, AddsNewCodePointsInFirstOccurrenceOrder) {
  TUnicodeCharSet S;
  S.AddString("");
  EXPECT_EQ(S.Count(), 0);
  S.AddString("abca");
  S.AddString("\xC5\xBE\x61\xE2\x82\xAC\xF0\x9F\x98\x80\xC5\xBE");  // ž a € 😀 ž
  const std::vector<uint32_t> Expected{'a', 'b', 'c', 0x17E, 0x20AC, 0x1F600};
  EXPECT_EQ(std::vector<uint32_t>(S.begin(), S.end()), Expected);
  EXPECT_EQ(S.ToString(), "abc\xC5\xBE\xE2\x82\xAC\xF0\x9F\x98\x80");
  // Characters already present change nothing.
  S.AddString("cab\xE2\x82\xAC");
  EXPECT_EQ(S.Count(), 6);
}

TEST(UnicodeCharSet, MalformedBytesAndTheEnds) {
  struct TCase {
    std::string Text;
    std::vector<uint32_t> CodePoints;
  };
  const TCase Cases[] = {
      // A byte that starts no well-formed sequence stands for itself.
      {"\xC5x", {0xC5, 'x'}},
      {"\x80\xFF", {0x80, 0xFF}},
      {"\xE2\x82", {0xE2, 0x82}},             // cut short
      {"\xF8\x88\x80\x80", {0xF8, 0x88, 0x80}},  // no 5-byte forms; the repeated 0x80 is one entry
      // A zero byte and an overlong sequence end the text.
      {std::string("ab\0cd", 5), {'a', 'b'}},
      {"a\xC0\x80z", {'a'}},
      {"a\xE0\x80\xAFz", {'a'}},
      {"a\xF0\x80\x80\xAFz", {'a'}},
  };
  for (const TCase& C : Cases) {
    TUnicodeCharSet S;
    S.AddString(C.Text);
    EXPECT_EQ(std::vector<uint32_t>(S.begin(), S.end()), C.CodePoints) << testing::PrintToString(C.Text);
  }
}

TEST(UnicodeCharSet, UnicodeToUtf8) {
  EXPECT_EQ(UnicodeToUtf8('A'), "A");
  EXPECT_EQ(UnicodeToUtf8(0x7FF), "\xDF\xBF");
  EXPECT_EQ(UnicodeToUtf8(0xFFFF), "\xEF\xBF\xBF");
  EXPECT_EQ(UnicodeToUtf8(0x10FFFF), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(UnicodeToUtf8(0x110000), "");
}
