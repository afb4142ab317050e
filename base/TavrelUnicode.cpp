#include "base/TavrelUnicode.h"

namespace tavrel {

std::string UnicodeToUtf8(uint32_t C) {
  std::string R;
  if (C < 0x80) {
    R += static_cast<char>(C);
  } else if (C < 0x800) {
    R += static_cast<char>(0xC0 | (C >> 6));
    R += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    R += static_cast<char>(0xE0 | (C >> 12));
    R += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    R += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C <= 0x10FFFF) {
    R += static_cast<char>(0xF0 | (C >> 18));
    R += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    R += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    R += static_cast<char>(0x80 | (C & 0x3F));
  }
  return R;
}

bool TUtf8Iterator::GetNext() {
  if (FPos >= FText.size()) return false;
  const auto Byte = [this](size_t I) { return static_cast<uint8_t>(FText[FPos + I]); };
  const auto IsContinuation = [&](size_t I) { return FPos + I < FText.size() && (Byte(I) & 0xC0) == 0x80; };
  const uint8_t B = Byte(0);
  uint32_t Value = B;
  size_t Length = 1;
  if (B >= 0xC0 && B <= 0xDF && IsContinuation(1)) {
    Value = (uint32_t(B & 0x1F) << 6) | (Byte(1) & 0x3F);
    Length = 2;
    if (Value < 0x80) Value = 0;  // overlong
  } else if (B >= 0xE0 && B <= 0xEF && IsContinuation(1) && IsContinuation(2)) {
    Value = (uint32_t(B & 0x0F) << 12) | (uint32_t(Byte(1) & 0x3F) << 6) | (Byte(2) & 0x3F);
    Length = 3;
    if (Value < 0x800) Value = 0;
  } else if (B >= 0xF0 && B <= 0xF7 && IsContinuation(1) && IsContinuation(2) && IsContinuation(3)) {
    const uint32_t V = (uint32_t(B & 0x07) << 18) | (uint32_t(Byte(1) & 0x3F) << 12) |
                       (uint32_t(Byte(2) & 0x3F) << 6) | (Byte(3) & 0x3F);
    if (V < 0x10000) {
      Value = 0;
      Length = 4;
    } else if (V <= 0x10FFFF) {
      Value = V;
      Length = 4;
    }  // beyond Unicode: the lead byte stands for itself
  }
  if (Value == 0) {  // a zero byte or an overlong sequence ends the text
    FPos = FText.size();
    return false;
  }
  FPos += Length;
  Current = Value;
  return true;
}

void TUnicodeCharSet::Add(uint32_t CodePoint) {
  if (!Contains(CodePoint)) TCardinalList::Add(CodePoint);
}

void TUnicodeCharSet::AddString(std::string_view S) {
  TUtf8Iterator I;
  I.Start(S);
  while (I.GetNext()) Add(I.Current);
}

std::string TUnicodeCharSet::ToString() const {
  std::string R;
  for (uint32_t C : *this) R += UnicodeToUtf8(C);
  return R;
}

}  // namespace tavrel
