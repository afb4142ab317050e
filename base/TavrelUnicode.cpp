/*
 * Decodes, counts, cuts and encodes UTF-8 text. The reading routines all step through Decode,
 * which reports a length of at least 1 whenever bytes are available, so their loops move forward
 * even over malformed input. Counting and cutting use only that length, while TUtf8Iterator also
 * stops at a decoded 0. TUnicodeCharSet fills itself through the iterator and turns back into text
 * through the encoder.
 */
#include "base/TavrelUnicode.h"

#include <limits>

namespace tavrel {

namespace {

// Continuation bytes have 10 as their top two bits: 0xA9 & 0xC0 is 0x80.
inline bool IsContinuation(uint8_t B) { return (B & 0xC0) == 0x80; }

// The decoding rules over at most Available bytes at P.
uint32_t Decode(const uint8_t* P, size_t Available, int32_t& Length) {
  if (!P || Available == 0) {
    Length = 0;
    return 0;
  }
  const uint8_t B0 = P[0];
  Length = 1;
  if (B0 < 0xC0) return B0;
  // Continuation bytes are tested in order, so a zero terminator stops the reading.
  const auto Cont = [&](size_t I) {
    for (size_t J = 1; J <= I; ++J)
      if (J >= Available || !IsContinuation(P[J])) return false;
    return true;
  };
  if ((B0 & 0xE0) == 0xC0 && Cont(1)) {
    Length = 2;
    // For the bytes C3 A9 this is (3 << 6) | 0x29 = 0xE9.
    const uint32_t V = (uint32_t(B0 & 0x1F) << 6) | (P[1] & 0x3F);
    // An overlong form keeps its full Length with the value 0, so counting steps over it as one
    // unit while TUtf8Iterator ends there.
    return V < 0x80 ? 0 : V;
  }
  if ((B0 & 0xF0) == 0xE0 && Cont(2)) {
    Length = 3;
    const uint32_t V = (uint32_t(B0 & 0x0F) << 12) | (uint32_t(P[1] & 0x3F) << 6) | (P[2] & 0x3F);
    return V < 0x800 ? 0 : V;
  }
  if ((B0 & 0xF8) == 0xF0 && Cont(3)) {
    Length = 4;
    const uint32_t V = (uint32_t(B0 & 0x07) << 18) | (uint32_t(P[1] & 0x3F) << 12) |
                       (uint32_t(P[2] & 0x3F) << 6) | (P[3] & 0x3F);
    return V < 0x10000 ? 0 : V;
  }
  // A lead byte without its continuation bytes stands alone with Length 1, and the next call
  // starts at the following byte: E2 82 at the end of the text reads as 0xE2, then 0x82.
  return B0;
}

inline const uint8_t* Bytes(const char* P) { return reinterpret_cast<const uint8_t*>(P); }

// Byte offset of code point Index (from 0) in S, or S.size() + 1 when S has fewer code points
// than Index.
size_t CodePointOffset(std::string_view S, int64_t Index) {
  size_t Pos = 0;
  for (int64_t I = 0; I < Index; ++I) {
    // Reaching the end exactly gives S.size(), going beyond it one more. In a three-byte text of
    // two code points, Index 2 gives 3 and Index 3 gives 4.
    if (Pos >= S.size()) return S.size() + 1;
    int32_t L;
    Decode(Bytes(S.data()) + Pos, S.size() - Pos, L);
    Pos += static_cast<size_t>(L);
  }
  return Pos;
}

}  // namespace

int32_t Utf8CharacterLength(const char* P) {
  int32_t L;
  // With no real limit on Available, only the zero terminator keeps Decode inside the text.
  Decode(Bytes(P), std::numeric_limits<size_t>::max(), L);
  return L;
}

uint32_t Utf8CharacterToUnicode(const char* P, int32_t& Length) {
  return Decode(Bytes(P), std::numeric_limits<size_t>::max(), Length);
}

uint32_t Utf8CharacterToUnicode(const char* P, size_t Available, int32_t& Length) {
  return Decode(Bytes(P), Available, Length);
}

int32_t Utf8Length(std::string_view S) {
  int32_t Count = 0;
  size_t Pos = 0;
  while (Pos < S.size()) {
    int32_t L;
    Decode(Bytes(S.data()) + Pos, S.size() - Pos, L);
    Pos += static_cast<size_t>(L);
    ++Count;
  }
  return Count;
}

const char* Utf8CharStart(const char* P, int32_t ByteLength, int32_t Index) {
  if (Index <= 0) return P;
  if (!P || ByteLength <= 0) return nullptr;
  int64_t Pos = 0;
  for (int32_t I = 0; I < Index; ++I) {
    if (Pos >= ByteLength) return nullptr;
    int32_t L;
    // Like Utf8CharacterLength: a sequence may reach past ByteLength, which the result then refuses.
    Decode(Bytes(P) + Pos, std::numeric_limits<size_t>::max(), L);
    Pos += L;
  }
  // Landing exactly on ByteLength is allowed and gives the end pointer, so Index may equal the
  // number of code points.
  if (Pos > ByteLength) return nullptr;
  return P + Pos;
}

std::string Utf8Copy(std::string_view S, int32_t StartChar, int32_t CharCount) {
  if (StartChar < 1 || CharCount < 1) return {};
  const size_t Begin = CodePointOffset(S, StartChar - 1);
  if (Begin >= S.size()) return {};
  const std::string_view Rest = S.substr(Begin);
  const size_t End = CodePointOffset(Rest, CharCount);
  // End may be one past the size of Rest; substr cuts the count to what is there.
  return std::string(Rest.substr(0, End));
}

std::string Utf8CopyToEnd(std::string_view S, int32_t StartChar) {
  return Utf8Copy(S, StartChar, std::numeric_limits<int32_t>::max());
}

// No terminator is written. 0x20AC takes the three-byte branch and gives E2 82 AC.
int32_t UnicodeToUtf8Buffer(uint32_t C, char Buffer[4]) {
  if (C < 0x80) {
    Buffer[0] = static_cast<char>(C);
    return 1;
  }
  if (C < 0x800) {
    Buffer[0] = static_cast<char>(0xC0 | (C >> 6));
    Buffer[1] = static_cast<char>(0x80 | (C & 0x3F));
    return 2;
  }
  if (C < 0x10000) {
    Buffer[0] = static_cast<char>(0xE0 | (C >> 12));
    Buffer[1] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Buffer[2] = static_cast<char>(0x80 | (C & 0x3F));
    return 3;
  }
  if (C <= 0x10FFFF) {
    Buffer[0] = static_cast<char>(0xF0 | (C >> 18));
    Buffer[1] = static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Buffer[2] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Buffer[3] = static_cast<char>(0x80 | (C & 0x3F));
    return 4;
  }
  return 0;
}

std::string UnicodeToUtf8(uint32_t C) {
  if (C == 0) return {};
  char Buffer[4];
  return std::string(Buffer, static_cast<size_t>(UnicodeToUtf8Buffer(C, Buffer)));
}

bool TUtf8Iterator::GetNext() {
  if (FPos >= FText.size()) return false;
  int32_t L;
  const uint32_t C = Decode(Bytes(FText.data()) + FPos, FText.size() - FPos, L);
  // Current and FPos are left alone on failure, so further calls keep returning false at the same
  // place.
  if (C == 0 || L <= 0) return false;
  Current = C;
  FPos += static_cast<size_t>(L);
  return true;
}

void TUnicodeCharSet::Add(uint32_t CodePoint) {
  // The qualified name reaches the list's own append; a plain Add would call this method again.
  if (!Contains(CodePoint)) TCardinalList::Add(CodePoint);
}

void TUnicodeCharSet::Add(std::string_view S) {
  TUtf8Iterator I;
  I.Start(S);
  while (I.GetNext()) Add(I.Current);
}

void TUnicodeCharSet::Add(const TSetOfChars& Characters) {
  // The counter is wider than a byte, since a uint8_t could never reach 256 and end the loop.
  for (unsigned B = 0; B < 256; ++B)
    if (Characters.Contains(static_cast<uint8_t>(B))) Add(static_cast<uint32_t>(B));
}

std::string TUnicodeCharSet::ToString() const {
  std::string R;
  // Code points that UnicodeToUtf8 turns into empty text, such as 0, leave no trace here.
  for (uint32_t C : *this) R += UnicodeToUtf8(C);
  return R;
}

}  // namespace tavrel
