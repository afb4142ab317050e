// Unicode code points in UTF-8 strings: decoding and encoding single code points, and the set of
// code points that a font must contain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/TavrelLists.h"

namespace tavrel {

// The UTF-8 bytes of CodePoint (1 to 4); empty for a code point above 0x10FFFF.
std::string UnicodeToUtf8(uint32_t CodePoint);

// Walks the code points of a UTF-8 string. A well-formed two-, three- or four-byte sequence
// gives its code point; any other byte gives the code point equal to the byte's value. The walk
// ends at the end of the string, at a zero byte and at an overlong sequence.
class TUtf8Iterator {
 public:
  void Start(std::string_view S) {
    FText = S;
    FPos = 0;
    Current = 0;
  }
  // Decodes the next code point into Current; false at the end.
  bool GetNext();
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

  // Appends CodePoint unless the set already contains it.
  void Add(uint32_t CodePoint);
  // Adds every code point of the UTF-8 string S, as TUtf8Iterator decodes it.
  void AddString(std::string_view S);
  // The code points as UTF-8, concatenated in their order.
  std::string ToString() const;
};

}  // namespace tavrel
