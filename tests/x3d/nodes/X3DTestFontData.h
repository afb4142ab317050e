// A synthetic font for the text-node tests and benchmarks: data of size 10 over a 128x8 atlas.
// Every printable ASCII character has a picture 4 wide and 6 high standing on the baseline,
// one pixel right of the pen (X = -1), advance 5, at atlas column 0 for '!' and then 1 column
// further per code point (ImageX = code - 33, ImageY = 1). "g", "j", "p", "q", "y" are 8 high
// and reach 2 below the baseline (Y = 2); the space has no picture and advances 3. So the
// font's height ("AOHIypq") is 8 and its descender ("ya") 2.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelTextureFontData.h"
#include "x3d/nodes/X3DDefaultFonts.h"

namespace x3dtest {

inline std::unique_ptr<tavrel::TTextureFontData> TestGlyphFont(const std::string& Url = "test:/glyphs.png") {
  using namespace tavrel;
  auto Glyphs = std::make_unique<TTextureFontData::TGlyphDictionary>();
  for (uint32_t C = 32; C <= 126; ++C) {
    auto G = std::make_unique<TTextureFontData::TGlyph>();
    if (C == ' ') {
      G->AdvanceX = 3;
    } else {
      const bool Descends = std::string("gjpqy").find(static_cast<char>(C)) != std::string::npos;
      G->X = -1;
      G->Y = Descends ? 2 : 0;
      G->AdvanceX = 5;
      G->Width = 4;
      G->Height = Descends ? 8 : 6;
      G->ImageX = C - 33;
      G->ImageY = Descends ? 0 : 1;
    }
    Glyphs->AddOrSetValue(C, std::move(G));
  }
  auto Image = std::make_unique<TGrayscaleImage>(128, 8);
  for (uint32_t I = 0; I < 128 * 8; ++I) Image->Pixels()[I] = static_cast<uint8_t>(I % 251);
  Image->SetValuesAsAlpha(true);
  Image->SetURL(Url);
  TTextureFontDataInformation Info;
  Info.Size = 10;
  Info.AntiAliased = true;
  Info.FamilyName = "Test Glyphs";
  return TTextureFontData::CreateFromData(std::move(Glyphs), std::move(Image), Info);
}

// Fills every default-font entry with the test font for its lifetime, as the scene font module
// does at start-up; restores the table after.
class TTestDefaultFonts {
 public:
  TTestDefaultFonts() : Font(TestGlyphFont()) {
    using namespace tavrel;
    for (int F = 0; F < 3; ++F)
      for (int B = 0; B < 2; ++B)
        for (int I = 0; I < 2; ++I) FSaved[F * 4 + B * 2 + I] = DefaultFontData(TX3DFontFamily(F), B, I);
    SetAllDefaultFontData(Font.get());
  }
  ~TTestDefaultFonts() {
    using namespace tavrel;
    for (int F = 0; F < 3; ++F)
      for (int B = 0; B < 2; ++B)
        for (int I = 0; I < 2; ++I) SetDefaultFontData(TX3DFontFamily(F), B, I, FSaved[F * 4 + B * 2 + I]);
  }
  TTestDefaultFonts(const TTestDefaultFonts&) = delete;
  TTestDefaultFonts& operator=(const TTestDefaultFonts&) = delete;
  std::unique_ptr<tavrel::TTextureFontData> Font;

 private:
  std::array<tavrel::TTextureFontData*, 12> FSaved{};
};

}  // namespace x3dtest
