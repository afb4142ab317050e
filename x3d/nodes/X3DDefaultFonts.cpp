/*
 * Keeps two static tables, font data and font objects, under the same family, bold and italic
 * indices. Entry and ObjectEntry check the family and return references, so callers write straight
 * into the tables. The setters store the data first, then let Follow reload objects that already
 * exist; an object made later picks up its data on creation.
 */
#include "x3d/nodes/X3DDefaultFonts.h"

#include "base/TavrelLists.h"
#include "ui/TavrelFonts.h"

namespace tavrel {

namespace {
TTextureFontData* FDefaultFonts[3][2][2] = {};
TTavrelFont* FDefaultFontObjects[3][2][2] = {};

void CheckFamily(TX3DFontFamily Family) {
  // The enum's underlying type is unsigned, so this one comparison keeps the index within 0..2.
  if (Family > ffTypewriter) RaiseArgumentOutOfRange();
}

TTextureFontData*& Entry(TX3DFontFamily Family, bool Bold, bool Italic) {
  CheckFamily(Family);
  return FDefaultFonts[Family][Bold ? 1 : 0][Italic ? 1 : 0];
}

TTavrelFont*& ObjectEntry(TX3DFontFamily Family, bool Bold, bool Italic) {
  CheckFamily(Family);
  return FDefaultFontObjects[Family][Bold ? 1 : 0][Italic ? 1 : 0];
}

// Loads Data into the font object when it holds other data.
void Follow(TTavrelFont* Object, TTextureFontData* Data) {
  // Setting the same data again costs no reload.
  if (Object && Object->FontData() != Data) Object->LoadFontData(Data, false, true);
}
}  // namespace

TTextureFontData* DefaultFontData(TX3DFontFamily Family, bool Bold, bool Italic) { return Entry(Family, Bold, Italic); }

void SetDefaultFontData(TX3DFontFamily Family, bool Bold, bool Italic, TTextureFontData* Font) {
  Entry(Family, Bold, Italic) = Font;
  Follow(ObjectEntry(Family, Bold, Italic), Font);
}

void SetAllDefaultFontData(TTextureFontData* Font) {
  for (auto& ByBold : FDefaultFonts)
    for (auto& ByItalic : ByBold)
      for (TTextureFontData*& F : ByItalic) F = Font;
  for (auto& ByBold : FDefaultFontObjects)
    for (auto& ByItalic : ByBold)
      for (TTavrelFont* Object : ByItalic) Follow(Object, Font);
}

TTavrelFont* DefaultFontObject(TX3DFontFamily Family, bool Bold, bool Italic) {
  TTavrelFont*& Object = ObjectEntry(Family, Bold, Italic);
  if (!Object) {
    Object = new TTavrelFont(nullptr);
    if (TTextureFontData* Data = Entry(Family, Bold, Italic)) Object->LoadFontData(Data, false, true);
  }
  return Object;
}

void FreeDefaultFonts() {
  for (auto& ByBold : FDefaultFontObjects)
    for (auto& ByItalic : ByBold)
      for (TTavrelFont*& Object : ByItalic) {
        delete Object;
        // The null makes a later DefaultFontObject call build a new object instead of returning a
        // deleted one.
        Object = nullptr;
      }
}

}  // namespace tavrel
