// The default font of X3D text, compiled into the program: DejaVu Sans, style Book, 25 pixels,
// anti-aliased, as a 2048 x 2048 atlas and 2047 glyph records. It is built on the first request
// and held until FinalizeEmbeddedTextFont; every entry of the text nodes' default-font table
// points at it, so 3D labels draw without a font file. Its URL (and its atlas's) is
// "embedded-font:/DejaVu%20Sans", a name for messages: nothing loads from it.
//
// No lock guards it: the first request comes while the engine starts, before other threads run.
#pragma once

#include <memory>

#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace tavrel {

// The font, built at the first call and returned again afterwards; callers borrow it. The errors
// of restoring the atlas (DecompressRunLength's size texts) pass out, and then no font is held.
TTextureFontData* EmbeddedTextFont();
// A new font of the embedded data, the caller's: it takes over the atlas that
// EmbeddedTextFontImage restored and no font has taken yet, else restores one of its own.
std::unique_ptr<TTextureFontData> CreateEmbeddedTextFont();
// The atlas: the held font's, else the one restored for the next font (restored at the first
// call, then returned again).
TGrayscaleImage* EmbeddedTextFontImage();

// Points every entry of the default-font table at the font (building it): after the X3D nodes
// are registered.
void RegisterEmbeddedTextFont();
// Empties the default-font entries that still hold the font (entries of other fonts stay), then
// frees the font with its glyphs and atlas; a later request builds anew. After the X3D nodes'
// finalisation, which may come later still (when the last cached model is given back).
void FinalizeEmbeddedTextFont();

}  // namespace tavrel
