// A fixed-width font for text tests: every code point is Size * Advance wide (Size / 2 by default), the height is
// Size and the descender Size / 5; it records what it prints and draws nothing.
#pragma once

#include <string>
#include <vector>

#include "base/TavrelUnicode.h"
#include "ui/TavrelFonts.h"

namespace tavrel::test {

struct TPrintedText {
  float X, Y;
  TTavrelColor Color;
  std::string Text;
  float Size;
  std::string Font;
};

class TFixedWidthFont : public TTavrelAbstractFont {
 public:
  explicit TFixedWidthFont(std::vector<TPrintedText>* ALog = nullptr, std::string AName = "regular",
                           TComponent* Owner = nullptr)
      : TTavrelAbstractFont(Owner), Name(std::move(AName)), Log(ALog) {
    FSize = 10;
  }
  bool FontLoaded() const override { return Loaded; }
  void Print(float X, float Y, const TTavrelColor& Color, const std::string& S) override {
    if (Log) Log->push_back({X, Y, Color, S, GetSize(), Name});
  }
  float TextWidth(const std::string& S) override { return static_cast<float>(Utf8Length(S)) * GetSize() * Advance; }
  float TextHeight(const std::string&) override { return GetSize(); }
  float TextHeightBase(const std::string&) override { return GetSize() * 0.8f; }
  TVector2 TextMove(const std::string& S) override { return TVector2(TextWidth(S), 0); }
  void Measure(float& H, float& C, float& D) override {
    H = GetSize();
    C = GetSize() * 0.7f;
    D = GetSize() / 5;
  }
  bool Loaded = true;
  float Advance = 0.5f;
  std::string Name;
  std::vector<TPrintedText>* Log;
};

}  // namespace tavrel::test
