#include "x3d/nodes/X3DDefaultFonts.h"

#include "base/TavrelLists.h"

namespace tavrel {

namespace {
TTextureFontData* FDefaultFonts[3][2][2] = {};

TTextureFontData*& Entry(TX3DFontFamily Family, bool Bold, bool Italic) {
  if (Family > ffTypewriter) RaiseArgumentOutOfRange();
  return FDefaultFonts[Family][Bold ? 1 : 0][Italic ? 1 : 0];
}
}  // namespace

TTextureFontData* DefaultFontData(TX3DFontFamily Family, bool Bold, bool Italic) { return Entry(Family, Bold, Italic); }

void SetDefaultFontData(TX3DFontFamily Family, bool Bold, bool Italic, TTextureFontData* Font) {
  Entry(Family, Bold, Italic) = Font;
}

void SetAllDefaultFontData(TTextureFontData* Font) {
  for (auto& ByBold : FDefaultFonts)
    for (auto& ByItalic : ByBold)
      for (TTextureFontData*& F : ByItalic) F = Font;
}

}  // namespace tavrel
