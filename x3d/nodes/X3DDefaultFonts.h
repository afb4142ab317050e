// The text nodes' default fonts: one font data per family (serif, sans, typewriter), bold and
// italic. The scene font module fills the table at start-up through the setters (tests set their
// own); the data stays its owner's. Beside it, one font object per entry, made on first use.
#pragma once

#include <cstdint>

namespace tavrel {

class TTextureFontData;
class TTavrelFont;

// In the order of FontStyle's family names.
enum TX3DFontFamily : uint8_t { ffSerif, ffSans, ffTypewriter };

// nullptr until set.
TTextureFontData* DefaultFontData(TX3DFontFamily Family, bool Bold, bool Italic);
// A font object already made for the entry follows the new data at once.
void SetDefaultFontData(TX3DFontFamily Family, bool Bold, bool Italic, TTextureFontData* Font);
// Every entry to Font (nullptr empties the table, as the node module's finalisation does).
void SetAllDefaultFontData(TTextureFontData* Font);

// The font object of the entry: made without owner on first use, loaded from the entry's data
// (not loaded while the entry is nullptr), kept until FreeDefaultFonts.
TTavrelFont* DefaultFontObject(TX3DFontFamily Family, bool Bold, bool Italic);
// Frees the font objects (the node module's finalisation).
void FreeDefaultFonts();

}  // namespace tavrel
