/*
 * Restores a run-length coded glyph atlas, builds a font around it and keeps both in one
 * function-local static holder. The atlas can be restored ahead of the font; building the font
 * then moves it out of the holder, and from there on it is reached through the font. Registration
 * puts the font into the default-font table as a borrowed pointer, so finalisation has to clear
 * those entries before freeing it.
 */
#include "scene/embedded/TavrelEmbeddedTextFont.h"

#include "scene/embedded/TavrelInternalEmbeddedTextFont.h"
#include "scene/embedded/TavrelInternalEmbeddedTextFontData.h"
#include "ui/fontdata/TavrelEmbeddedUIFont.h"
#include "x3d/nodes/X3DDefaultFonts.h"

#include <initializer_list>

namespace tavrel {

namespace {

struct TEmbeddedTextFont {
  // Restored by EmbeddedTextFontImage and not yet taken by a font.
  std::unique_ptr<TGrayscaleImage> Image;
  std::unique_ptr<TTextureFontData> Font;
  // The stream to restore; nullptr: the compiled-in one.
  const uint8_t* Stream = nullptr;
  uint32_t StreamSize = 0;
  uint32_t Restores = 0;
};

TEmbeddedTextFont& TextFontHolder() {
  static TEmbeddedTextFont H;
  return H;
}

std::unique_ptr<TGrayscaleImage> RestoreTextFontAtlas() {
  TEmbeddedTextFont& H = TextFontHolder();
  auto Image =
      std::make_unique<TGrayscaleImage>(embedded_text_font::AtlasWidth, embedded_text_font::AtlasHeight, 1);
  // The atlas has a single channel, hence one stream and one size; both come from the same source.
  const uint8_t* const Streams[] = {H.Stream ? H.Stream : embedded_text_font::AtlasRunLength};
  const uint32_t Sizes[] = {H.Stream ? H.StreamSize : embedded_text_font::AtlasRunLengthSize};
  // Counted before decoding, so an attempt that throws is included.
  ++H.Restores;
  DecodeEmbeddedImagePixels(*Image, Streams, Sizes);
  return Image;
}

}  // namespace

TGrayscaleImage* EmbeddedTextFontImage() {
  TEmbeddedTextFont& H = TextFontHolder();
  // Once a font is held it is asked first, since building it emptied Image.
  if (H.Font) return H.Font->Image();
  if (!H.Image) H.Image = RestoreTextFontAtlas();
  return H.Image.get();
}

std::unique_ptr<TTextureFontData> CreateEmbeddedTextFont() {
  // The module lets go of the atlas before the font takes it: whatever the build does with it,
  // no reference to it stays here.
  std::unique_ptr<TGrayscaleImage> Atlas = std::move(TextFontHolder().Image);
  if (!Atlas) Atlas = RestoreTextFontAtlas();
  TTextureFontDataInformation Info;
  Info.Size = 25;
  Info.AntiAliased = true;
  Info.FamilyName = "DejaVu Sans";
  Info.StyleName = "Book";
  Info.Bold = false;
  Info.Italic = false;
  return CreateEmbeddedFontData(embedded_text_font::Glyphs, embedded_text_font::GlyphsCount, std::move(Atlas), Info,
                                "embedded-font:/DejaVu%20Sans");
}

TTextureFontData* EmbeddedTextFont() {
  TEmbeddedTextFont& H = TextFontHolder();
  // If the build throws, Font stays null and the next call tries again.
  if (!H.Font) H.Font = CreateEmbeddedTextFont();
  return H.Font.get();
}

void RegisterEmbeddedTextFont() { SetAllDefaultFontData(EmbeddedTextFont()); }

void FinalizeEmbeddedTextFont() {
  TEmbeddedTextFont& H = TextFontHolder();
  // Entries are compared by pointer over all 12 combinations of family, bold and italic, while the
  // font still exists; none may point at it after the reset below.
  if (TTextureFontData* F = H.Font.get())
    for (const TX3DFontFamily Family : {ffSerif, ffSans, ffTypewriter})
      for (const bool Bold : {false, true})
        for (const bool Italic : {false, true})
          if (DefaultFontData(Family, Bold, Italic) == F) SetDefaultFontData(Family, Bold, Italic, nullptr);
  H.Font.reset();
  H.Image.reset();
}

void SetEmbeddedTextFontStream(const uint8_t* Data, uint32_t Size) {
  TextFontHolder().Stream = Data;
  // A null Data forces the size to 0. An atlas already restored is unaffected.
  TextFontHolder().StreamSize = Data ? Size : 0;
}

uint32_t EmbeddedTextFontAtlasRestores() { return TextFontHolder().Restores; }

bool EmbeddedTextFontHeld() { return TextFontHolder().Font != nullptr; }

}  // namespace tavrel
