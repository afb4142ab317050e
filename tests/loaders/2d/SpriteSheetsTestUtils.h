// Helpers of the sprite-sheet tests: the formats registered, fixtures copied into a temporary
// directory beside an atlas written by the test, sheets read from text, and lookups in the graphs.
#pragma once

#include <memory>
#include <string>

#include "files/TavrelXmlUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "loaders/2d/TavrelInternalSpriteSheet.h"
#include "loaders/2d/X3DLoad2D.h"
#include "loaders/2d/X3DLoadInternalCocos2d.h"
#include "loaders/2d/X3DLoadInternalSpriteSheet.h"
#include "loaders/formats/FormatsTestUtils.h"

namespace spritestest {

using namespace loaderstest;
using namespace tavrel;

inline std::string SpriteFixture(const std::string& Name) { return LoadersDataFile("2d/" + Name); }

// The colour of atlas pixel (X, Y) (Y from the bottom) that the tests draw: each 16 x 16 block has
// its own colour, opaque.
inline TVector4Byte AtlasColor(uint32_t X, uint32_t Y) {
  const uint32_t B = (X / 16) + 7 * (Y / 16);
  return TVector4Byte{uint8_t(40 + 53 * B % 200), uint8_t(30 + 97 * B % 210), uint8_t(60 + 31 * B % 190), 255};
}

inline std::unique_ptr<TRGBAlphaImage> MakeAtlas(uint32_t Width, uint32_t Height) {
  auto Image = std::make_unique<TRGBAlphaImage>(Width, Height);
  for (uint32_t Y = 0; Y < Height; ++Y)
    for (uint32_t X = 0; X < Width; ++X) *Image->PixelPtr(X, Y) = AtlasColor(X, Y);
  return Image;
}

struct SpriteSheetTest : LoadersTest {
  static void SetUpTestSuite() {
    LoadersTest::SetUpTestSuite();
    RegisterLoaders2D();
  }
  // An atlas PNG of that size in the temporary directory.
  void WriteAtlas(uint32_t Width, uint32_t Height, const std::string& Name = "atlas.png") {
    SaveImage(*MakeAtlas(Width, Height), Url(Name));
  }
  // The URL of the file Name of the temporary directory, with the anchor that Name may have.
  std::string SheetUrl(const std::string& Name) const {
    const size_t Hash = Name.find('#');
    return Hash == std::string::npos ? Url(Name) : Url(Name.substr(0, Hash)) + Name.substr(Hash);
  }
  // A sheet read from Text as the file Name of the temporary directory (anchor allowed).
  std::unique_ptr<TTavrelSpriteSheet> Read(const std::string& Text, const std::string& Name, bool EditMode = false) {
    auto Sheet = std::make_unique<TTavrelSpriteSheet>(EditMode);
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    Sheet->Load(S, SheetUrl(Name));
    return Sheet;
  }
  // A graph of the registered format of BaseUrl read from Text.
  static std::unique_ptr<TX3DRootNode> LoadText(const std::string& Text, const std::string& BaseUrl) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    return std::unique_ptr<TX3DRootNode>(LoadNodeFromStream(S, BaseUrl, MimeTypeOfUrl(BaseUrl)));
  }
};

// A sheet document of the given SubTexture elements, atlas 256 x 128 unless said otherwise.
inline std::string SheetText(const std::string& SubTextures, const std::string& AtlasAttributes =
                                                                 "imagePath=\"atlas.png\" width=\"256\" height=\"128\"") {
  return "<TextureAtlas " + AtlasAttributes + ">" + SubTextures + "</TextureAtlas>";
}
inline std::string SubTexture(const std::string& Name, int X, int Y, int W, int H, const std::string& Extra = "") {
  return "<SubTexture name=\"" + Name + "\" x=\"" + std::to_string(X) + "\" y=\"" + std::to_string(Y) + "\" width=\"" +
         std::to_string(W) + "\" height=\"" + std::to_string(H) + "\" " + Extra + "/>";
}

// "x y z, ..." of points.
template <class TList>
std::string Points(const TList& List) {
  std::string S;
  for (const auto& P : List) S += (S.empty() ? "" : ", ") + P.ToString();
  return S;
}
template <class TList>
std::string Numbers(const TList& List) {
  std::string S;
  for (float F : List) S += (S.empty() ? "" : " ") + FloatToStrWithDot(F);
  return S;
}

}  // namespace spritestest
