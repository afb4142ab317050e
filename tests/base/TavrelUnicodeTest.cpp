/*
 * Checks UTF-8 decoding, encoding, iteration and character positions, and the character set built
 * on code points. The same rules for malformed text run through the tests: a byte that starts no
 * well-formed sequence stands for itself with length 1, while an overlong sequence decodes to 0
 * and so ends a walk just as a zero byte does. TUnicodeCharSet keeps each code point once, in the
 * order of first occurrence, and its index and text follow that order.
 */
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
  // A new set for each case keeps entries of one text from hiding those of the next. The expected
  // lists hold distinct code points, not one entry for each byte.
  for (const TCase& C : Cases) {
    TUnicodeCharSet S;
    S.AddString(C.Text);
    EXPECT_EQ(std::vector<uint32_t>(S.begin(), S.end()), C.CodePoints) << ::testing::PrintToString(C.Text);
  }
}

TEST(UnicodeCharSet, UnicodeToUtf8) {
  EXPECT_EQ(UnicodeToUtf8('A'), "A");
  // This and the next two lines take the largest code point of the two-, three- and four-byte
  // forms; one past the last of them gives an empty text.
  EXPECT_EQ(UnicodeToUtf8(0x7FF), "\xDF\xBF");
  EXPECT_EQ(UnicodeToUtf8(0xFFFF), "\xEF\xBF\xBF");
  EXPECT_EQ(UnicodeToUtf8(0x10FFFF), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(UnicodeToUtf8(0x110000), "");
}

TEST(Utf8, CharacterDecoding) {
  struct TCase {
    std::string Bytes;
    uint32_t CodePoint;
    int32_t Length;
  };
  const TCase Cases[] = {
      {"A", 'A', 1},
      {"\x80", 0x80, 1},                          // stray continuation byte
      {"\xC3\xA1", 0xE1, 2},                      // á
      {"\xC3(", 0xC3, 1},                         // lead byte without continuation
      {"\xC0\x80", 0, 2},                         // overlong
      {"\xE2\x82\xAC", 0x20AC, 3},                // €
      {"\xE0\x9F\xBF", 0, 3},                     // overlong three-byte form
      {"\xED\xA0\x80", 0xD800, 3},                // surrogates are not refused
      {"\xE2\x82", 0xE2, 1},                      // cut short
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF0\x8F\xBF\xBF", 0, 4},                 // overlong four-byte form
      {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},          // beyond U+10FFFF is not refused
      {"\xF8\x88\x80\x80", 0xF8, 1},              // no five-byte forms
      {"\xFF", 0xFF, 1},
      {std::string(1, '\0'), 0, 1},
  };
  for (const TCase& C : Cases) {
    // Starting at -1, which is no valid length, shows that the decoder writes L in every case,
    // also for malformed bytes.
    int32_t L = -1;
    EXPECT_EQ(Utf8CharacterToUnicode(C.Bytes.c_str(), L), C.CodePoint) << ::testing::PrintToString(C.Bytes);
    EXPECT_EQ(L, C.Length) << ::testing::PrintToString(C.Bytes);
    EXPECT_EQ(Utf8CharacterLength(C.Bytes.c_str()), C.Length) << ::testing::PrintToString(C.Bytes);
  }
  int32_t L = -1;
  EXPECT_EQ(Utf8CharacterToUnicode(nullptr, L), 0u);
  EXPECT_EQ(L, 0);
  EXPECT_EQ(Utf8CharacterLength(nullptr), 0);
  // A bounded read takes bytes past the bound as absent.
  EXPECT_EQ(Utf8CharacterToUnicode("\xE2\x82\xAC", 2, L), 0xE2u);
  EXPECT_EQ(L, 1);
}

TEST(Utf8, IteratorStopsAtZeroAndOverlong) {
  // Collects the code points up to the first false from GetNext. Position must then stay put, so a
  // caller may test the end again without skipping into the text behind it.
  const auto Walk = [](std::string_view S) {
    std::vector<uint32_t> R;
    TUtf8Iterator I;
    I.Start(S);
    while (I.GetNext()) R.push_back(I.Current);
    // At the stop, further calls give false and do not move.
    const size_t Stop = I.Position();
    EXPECT_FALSE(I.GetNext());
    EXPECT_EQ(I.Position(), Stop);
    return R;
  };
  EXPECT_EQ(Walk(std::string("a\0b", 3)), std::vector<uint32_t>{'a'});
  EXPECT_EQ(Walk("a\xC0\x80z"), std::vector<uint32_t>{'a'});
  // The lead byte without a continuation uses up only itself, so the bracket after it is still
  // read as a character.
  EXPECT_EQ(Walk("\xC3("), (std::vector<uint32_t>{0xC3, '('}));
  EXPECT_EQ(Walk(""), std::vector<uint32_t>{});
  EXPECT_EQ(Walk("\xC5\xBEx"), (std::vector<uint32_t>{0x17E, 'x'}));
}

TEST(Utf8, LengthCopyAndCharStart) {
  EXPECT_EQ(Utf8Length(""), 0);
  EXPECT_EQ(Utf8Length("abc"), 3);
  EXPECT_EQ(Utf8Length("\xC5\xBEluto"), 5);
  EXPECT_EQ(Utf8Length("ab\xE2"), 3);  // a cut-off three-byte lead counts as one
  // One byte more gives one more: the cut-off lead and the stray continuation byte count
  // separately.
  EXPECT_EQ(Utf8Length("ab\xE2\x82"), 4);
  // A zero byte counts as a character here, whereas the iterator stops at it; the two must not be
  // used as one measure for such texts.
  EXPECT_EQ(Utf8Length(std::string("a\0b", 3)), 3);

  const std::string Three = "a\xC5\xBE\xE2\x82\xAC";  // a ž €
  // Positions start at 1 and count characters, not bytes, and a count past the end is cut to what
  // is there. Position 0 gives an empty text instead of being moved to 1.
  EXPECT_EQ(Utf8Copy(Three, 2, 5), "\xC5\xBE\xE2\x82\xAC");
  EXPECT_EQ(Utf8Copy(Three, 0, 5), "");
  EXPECT_EQ(Utf8Copy(Three, 4, 5), "");
  EXPECT_EQ(Utf8Copy(Three, 1, 1), "a");
  EXPECT_EQ(Utf8Copy(Three, 2, 1), "\xC5\xBE");
  EXPECT_EQ(Utf8Copy(Three, 1, 0), "");
  EXPECT_EQ(Utf8Copy(Three, 1, -3), "");
  EXPECT_EQ(Utf8CopyToEnd(Three, 3), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8CopyToEnd(Three, 1), Three);
  EXPECT_EQ(Utf8CopyToEnd(Three, 4), "");

  // The characters start at bytes 0, 1 and 3 and the text ends at byte 6. Index 3, one past the
  // last character, still gives the end pointer; index 4 gives null.
  const char* P = Three.c_str();
  const int32_t N = static_cast<int32_t>(Three.size());
  EXPECT_EQ(Utf8CharStart(P, N, 0), P);
  EXPECT_EQ(Utf8CharStart(P, N, 1), P + 1);
  EXPECT_EQ(Utf8CharStart(P, N, 2), P + 3);
  EXPECT_EQ(Utf8CharStart(P, N, 3), P + 6);
  EXPECT_EQ(Utf8CharStart(P, N, 4), nullptr);
  // The last step runs past the given length.
  EXPECT_EQ(Utf8CharStart(P, 2, 2), nullptr);
}

TEST(Utf8, Encoding) {
  char B[4] = {};
  struct TCase {
    uint32_t C;
    int32_t Length;
  };
  // The values lie on both sides of each change of length: 127 and 128, 2047 and 2048, 65535 and
  // 65536, 0x10FFFF and 0x110000.
  for (const TCase& C : {TCase{0, 1}, TCase{127, 1}, TCase{128, 2}, TCase{2047, 2}, TCase{2048, 3}, TCase{65535, 3},
                         TCase{65536, 4}, TCase{0x10FFFF, 4}, TCase{0x110000, 0}, TCase{0xFFFFFFFF, 0}}) {
    EXPECT_EQ(UnicodeToUtf8Buffer(C.C, B), C.Length) << C.C;
    // Code point 0 is left out because the two functions differ on it: the buffer form writes one
    // byte, the string form gives an empty text.
    if (C.C != 0) {
      EXPECT_EQ(UnicodeToUtf8(C.C).size(), size_t(C.Length)) << C.C;
    }
    // Every encoding decodes back.
    if (C.Length > 1) {
      int32_t L;
      EXPECT_EQ(Utf8CharacterToUnicode(UnicodeToUtf8(C.C).c_str(), L), C.C);
      EXPECT_EQ(L, C.Length);
    }
  }
  EXPECT_EQ(UnicodeToUtf8(0), "");
  EXPECT_EQ(UnicodeToUtf8(1114112), "");
  // Surrogates are encoded like other three-byte values, matching the decoder, which doesn't
  // refuse them either.
  EXPECT_EQ(UnicodeToUtf8(0xD800), "\xED\xA0\x80");
}

TEST(UnicodeCharSet, AddForms) {
  TUnicodeCharSet S;
  S.Add(uint32_t('b'));
  S.Add(uint32_t('b'));
  EXPECT_EQ(S.Count(), 1);
  S.Add("abca");
  EXPECT_EQ(S.ToString(), "bac");
  // The char '\xE1' must arrive as code point 0xE1, not as a sign-extended negative number. As
  // text it then takes two bytes. The letters a, b and c are already in the set, so only d, e and
  // 0xE1 are appended.
  S.Add(TSetOfChars::Range('a', 'e') + TSetOfChars{'\xE1'});
  EXPECT_EQ((std::vector<uint32_t>(S.begin(), S.end())), (std::vector<uint32_t>{'b', 'a', 'c', 'd', 'e', 0xE1}));
  EXPECT_EQ(S.ToString(), "bacde\xC3\xA1");
  // Indexes start at 0, unlike the character positions of Utf8Copy.
  EXPECT_EQ(S.IndexOf(0xE1), 5);
}
