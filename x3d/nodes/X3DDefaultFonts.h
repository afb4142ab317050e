// The text nodes' default fonts: one font data per family (serif, sans, typewriter), bold and
// italic. The scene font module fills the table at start-up through the setters (tests set their
// own); the data stays its owner's.
#pragma once

#include <cstdint>

namespace tavrel {

class TTextureFontData;

// In the order of FontStyle's family names.
enum TX3DFontFamily : uint8_t { ffSerif, ffSans, ffTypewriter };

// nullptr until set.
TTextureFontData* DefaultFontData(TX3DFontFamily Family, bool Bold, bool Italic);
void SetDefaultFontData(TX3DFontFamily Family, bool Bold, bool Italic, TTextureFontData* Font);
// Every entry to Font (nullptr empties the table, as the node module's finalisation does).
void SetAllDefaultFontData(TTextureFontData* Font);

}  // namespace tavrel
