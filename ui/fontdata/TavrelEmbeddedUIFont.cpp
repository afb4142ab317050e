/*
 * Builds the default UI font from compiled-in glyph records and a run-length-compressed atlas. One
 * static holder goes through two stages: first the decoded image alone, then font data that has
 * taken the image over. EmbeddedUIFontImage and EmbeddedUIFontData build what is absent and return
 * pointers the holder still owns, valid until FinalizeEmbeddedUIFont.
 */
#include "ui/fontdata/TavrelEmbeddedUIFont.h"

#include "images/TavrelInternalDataCompression.h"
#include "ui/fontdata/TavrelInternalEmbeddedUIFontData.h"

namespace tavrel {

namespace {

// At most one member is set between calls: Image before the font data exists, Data afterwards.
struct TEmbeddedUIFont {
  std::unique_ptr<TGrayscaleImage> Image;
  std::unique_ptr<TTextureFontData> Data;
};

TEmbeddedUIFont& Holder() {
  static TEmbeddedUIFont H;
  return H;
}

std::unique_ptr<TTextureFontData> CreateEmbeddedUIFontData(std::unique_ptr<TGrayscaleImage> Image) {
  TTextureFontDataInformation Info;
  Info.Size = 20;
  Info.AntiAliased = true;
  Info.FamilyName = "DejaVu Sans";
  Info.StyleName = "Book";
  Info.Bold = false;
  Info.Italic = false;
  return CreateEmbeddedFontData(embedded_ui_font::Glyphs, embedded_ui_font::GlyphsCount, std::move(Image), Info,
                                "embedded-font:/DejaVu%20Sans");
}

}  // namespace

// Takes over the atlas but only reads Records, copying each into a new glyph. If a code point
// occurs twice, the later record wins.
std::unique_ptr<TTextureFontData> CreateEmbeddedFontData(const TEmbeddedGlyphRecord* Records, uint32_t Count,
                                                         std::unique_ptr<TGrayscaleImage> Atlas,
                                                         const TTextureFontDataInformation& Info,
                                                         const std::string& Url) {
  Atlas->SetValuesAsAlpha(true);
  Atlas->SetURL(Url);
  auto Glyphs = std::make_unique<TTextureFontData::TGlyphDictionary>();
  Glyphs->Reserve(Count);
  for (uint32_t I = 0; I < Count; ++I) {
    const TEmbeddedGlyphRecord& R = Records[I];
    auto G = std::make_unique<TTextureFontData::TGlyph>();
    G->X = R.X;
    G->Y = R.Y;
    G->AdvanceX = R.AdvanceX;
    G->AdvanceY = R.AdvanceY;
    G->Width = R.Width;
    G->Height = R.Height;
    G->ImageX = R.ImageX;
    G->ImageY = R.ImageY;
    Glyphs->AddOrSetValue(R.CodePoint, std::move(G));
  }
  return TTextureFontData::CreateFromData(std::move(Glyphs), std::move(Atlas), Info);
}

// Needs one stream per channel and an image already allocated at its final size. With 4 channels
// and a Size of 400, each stream decodes to 100 bytes before the channels are interleaved.
void DecodeEmbeddedImagePixels(TTavrelImage& Image, const uint8_t* const Streams[], const uint32_t StreamSizes[]) {
  const uint32_t Channels = Image.ClassType().PixelSize;
  const uint32_t Size = Image.Size();
  if (Channels == 1) {
    // DataChannelsCombine of one channel is a copy: decode in place, into the one atlas.
    DecompressRunLength(Streams[0], StreamSizes[0], Image.RawPixels(), Size);
    return;
  }
  TChannelsSplit Split;
  Split.Channels.resize(Channels);
  Split.ChannelSize = Size / Channels;
  Split.AllocateChannels();
  for (uint32_t C = 0; C < Channels; ++C)
    DecompressRunLength(Streams[C], StreamSizes[C], Split.Channels[C].get(), Split.ChannelSize);
  DataChannelsCombine(Image.RawPixels(), Size, static_cast<int32_t>(Channels), Split);
}

TGrayscaleImage* EmbeddedUIFontImage() {
  TEmbeddedUIFont& H = Holder();
  // Checked first: once the data exists H.Image is null, and going on would decode a second atlas.
  if (H.Data) return H.Data->Image();
  if (!H.Image) {
    auto I = std::make_unique<TGrayscaleImage>(embedded_ui_font::AtlasWidth, embedded_ui_font::AtlasHeight, 1);
    const uint8_t* const Streams[] = {embedded_ui_font::AtlasRunLength};
    const uint32_t Sizes[] = {embedded_ui_font::AtlasRunLengthSize};
    DecodeEmbeddedImagePixels(*I, Streams, Sizes);
    I->SetURL("embedded-image:/FontImage");
    H.Image = std::move(I);
  }
  return H.Image.get();
}

TTextureFontData* EmbeddedUIFontData() {
  TEmbeddedUIFont& H = Holder();
  if (!H.Data) {
    // Called only to fill H.Image, which the next line moves into the data.
    EmbeddedUIFontImage();
    H.Data = CreateEmbeddedUIFontData(std::move(H.Image));
  }
  return H.Data.get();
}

// Pointers handed out earlier become invalid; a later call decodes everything again.
void FinalizeEmbeddedUIFont() {
  Holder().Data.reset();
  Holder().Image.reset();
}

}  // namespace tavrel
