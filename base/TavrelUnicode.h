// Unicode code points in UTF-8 strings: decoding, encoding, counting and cutting UTF-8 text, and
// the set of code points that a font must contain.
//
// The routines are lenient: malformed UTF-8 never raises. A byte that does not begin a
// well-formed sequence stands for the code point of its own value, one byte long. Positions of
// Utf8Copy are 1-based code point positions; Utf8CharStart counts from 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/TavrelLists.h"
#include "base/TavrelSets.h"

namespace tavrel {

// Byte length of the UTF-8 sequence at P, which is followed somewhere by a zero byte (as the
// bytes of a std::string are): 0 for nullptr; 1 for a byte below 192; 2, 3 or 4 for a lead byte
// of that form followed by enough continuation bytes (128 to 191); 1 in every other case.
int32_t Utf8CharacterLength(const char* P);

// The code point at P (zero-terminated, as above) and its byte length in Length. A two-, three-
// or four-byte sequence whose value is below the smallest value of its length (an overlong form)
// gives 0. No pointer gives 0 with Length 0.
uint32_t Utf8CharacterToUnicode(const char* P, int32_t& Length);
// The same within the first Available bytes at P (no zero byte needed): bytes past Available
// count as absent continuation bytes. Available 0 gives 0 with Length 0.
uint32_t Utf8CharacterToUnicode(const char* P, size_t Available, int32_t& Length);

// Number of code points of S (a sequence cut off by the end of S counts as one).
int32_t Utf8Length(std::string_view S);

// Pointer to the code point Index (counted from 0) of the ByteLength bytes at P; nullptr when
// the text ends first or the last step runs past ByteLength. P itself for Index 0.
const char* Utf8CharStart(const char* P, int32_t ByteLength, int32_t Index);

// The code points StartChar .. StartChar + CharCount - 1 of S (StartChar counted from 1); fewer
// when S ends first; empty when StartChar is below 1 or past the end, or CharCount below 1.
std::string Utf8Copy(std::string_view S, int32_t StartChar, int32_t CharCount);
// Utf8Copy from StartChar to the end of S.
std::string Utf8CopyToEnd(std::string_view S, int32_t StartChar);

// Writes the UTF-8 bytes of CodePoint to Buffer and gives their number: 1 up to 127, 2 up to
// 2047, 3 up to 65535, 4 up to 0x10FFFF; 0 above (nothing written). Surrogates are encoded like
// any other three-byte value.
int32_t UnicodeToUtf8Buffer(uint32_t CodePoint, char Buffer[4]);

// The UTF-8 text of CodePoint; empty for 0 and for a code point above 0x10FFFF.
std::string UnicodeToUtf8(uint32_t CodePoint);

// Walks the code points of a UTF-8 string as Utf8CharacterToUnicode decodes them. The walk ends
// at the end of the string, at a zero byte and at an overlong sequence (both decode to 0).
class TUtf8Iterator {
 public:
  // Places the iterator at the first byte of S. S must outlive the walk.
  void Start(std::string_view S) {
    FText = S;
    FPos = 0;
    Current = 0;
  }
  // Decodes at the position: a code point other than 0 goes to Current, the position moves past
  // it and the result is true; otherwise false and the position stays.
  bool GetNext();
  // Byte position of the next code point to read (0-based).
  size_t Position() const { return FPos; }

  // The code point last read.
  uint32_t Current = 0;

 private:
  std::string_view FText;
  size_t FPos = 0;
};

// A set of code points in the order they were first added, without duplicates.
class TUnicodeCharSet : public TCardinalList {
 public:
  TUnicodeCharSet() = default;
  const char* ClassName() const override { return "TUnicodeCharSet"; }

  // Appends CodePoint unless the set already contains it (linear search).
  void Add(uint32_t CodePoint);
  // Adds every code point of the UTF-8 string S in text order, as TUtf8Iterator reads them.
  void Add(std::string_view S);
  void Add(const char* S) {
    if (S) Add(std::string_view(S));
  }
  void Add(const std::string& S) { Add(std::string_view(S)); }
  // Adds the members of Characters in increasing order, each byte value b as the code point b.
  void Add(const TSetOfChars& Characters);
  // The same as Add(S).
  void AddString(std::string_view S) { Add(S); }
  // The code points as UTF-8, concatenated in their order.
  std::string ToString() const;
};

}  // namespace tavrel
