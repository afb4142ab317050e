// Helpers of the Tiled map tests: maps read from text in a temporary directory (with tile sheets
// written there), the fixtures of tests/data/loaders/2d/tiled, base64 and zlib data of GIDs.
#pragma once

#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/TavrelInternalZLib.h"
#include "loaders/2d/SpriteSheetsTestUtils.h"
#include "loaders/2d/TavrelTiledMap.h"
#include "loaders/2d/X3DLoadInternalTiledMap.h"

namespace tiledtest {

using namespace spritestest;
using TMap = TTavrelTiledMapData;

inline std::string TiledFixture(const std::string& Name) { return SpriteFixture("tiled/" + Name); }

inline std::string Base64(const std::string& Bytes) {
  static const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string S;
  size_t I = 0;
  for (; I + 2 < Bytes.size(); I += 3) {
    const uint32_t V = (uint8_t(Bytes[I]) << 16) | (uint8_t(Bytes[I + 1]) << 8) | uint8_t(Bytes[I + 2]);
    for (int K = 18; K >= 0; K -= 6) S += Alphabet[(V >> K) & 63];
  }
  if (I < Bytes.size()) {
    const bool Two = I + 1 < Bytes.size();
    const uint32_t V = (uint8_t(Bytes[I]) << 16) | (Two ? uint8_t(Bytes[I + 1]) << 8 : 0);
    S += Alphabet[(V >> 18) & 63];
    S += Alphabet[(V >> 12) & 63];
    S += Two ? Alphabet[(V >> 6) & 63] : '=';
    S += '=';
  }
  return S;
}

// The little-endian bytes of the GIDs.
inline std::string GidBytes(const std::vector<uint32_t>& Gids) {
  std::string S;
  for (uint32_t G : Gids)
    for (int K = 0; K < 4; ++K) S += static_cast<char>((G >> (8 * K)) & 0xFF);
  return S;
}

// A zlib stream (with its header) of Bytes.
inline std::string ZlibCompressed(const std::string& Bytes) {
  const TZLibApi* Z = ZLib();
  if (!Z) return std::string();
  z_stream S{};
  Z->deflateInit2_(&S, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  std::string Out(Bytes.size() + 64, '\0');
  S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
  S.avail_in = static_cast<uInt>(Bytes.size());
  S.next_out = reinterpret_cast<Bytef*>(Out.data());
  S.avail_out = static_cast<uInt>(Out.size());
  Z->deflate(&S, Z_FINISH);
  Out.resize(S.total_out);
  Z->deflateEnd(&S);
  return Out;
}

// A map document: the map element with Attributes (orthogonal 16 x 16 cells unless given) and
// Body inside.
inline std::string MapText(const std::string& Attributes, const std::string& Body) {
  return "<?xml version=\"1.0\"?>\n<map " + Attributes + ">" + Body + "</map>";
}
// An inline tileset of 16 x 16 tiles on a 32 x 32 sheet "terrain.png" (4 tiles, 2 columns).
inline std::string TerrainTileset(const std::string& Attributes = "firstgid=\"1\"", const std::string& Tiles = "") {
  return "<tileset " + Attributes +
         " name=\"terrain\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"4\" columns=\"2\">"
         "<image source=\"terrain.png\" width=\"32\" height=\"32\"/>" +
         Tiles + "</tileset>";
}
inline std::string CsvLayer(const std::string& Csv, const std::string& Attributes = "") {
  return "<layer " + Attributes + "><data encoding=\"csv\">" + Csv + "</data></layer>";
}

// The 32 x 32 sheet of the demo map's tileset: tiles red, green, blue and yellow (left to right,
// top to bottom), each with a white 5 x 5 mark in its top-left corner and a black one pixel wide
// line along its bottom, so that flips and turns show.
inline std::unique_ptr<TRGBAlphaImage> MakeTerrainSheet() {
  auto Image = std::make_unique<TRGBAlphaImage>(32, 32);
  const TVector4Byte Colors[4] = {{200, 40, 40, 255}, {40, 160, 60, 255}, {50, 70, 200, 255}, {220, 200, 40, 255}};
  for (uint32_t Y = 0; Y < 32; ++Y)
    for (uint32_t X = 0; X < 32; ++X) {
      const uint32_t Tile = (X / 16) + 2 * (1 - Y / 16), TX = X % 16, TY = 15 - Y % 16;  // TY from the top
      TVector4Byte C = Colors[Tile];
      if (TX < 5 && TY < 5) C = {255, 255, 255, 255};
      if (TY == 15) C = {0, 0, 0, 255};
      *Image->PixelPtr(X, Y) = C;
    }
  return Image;
}

struct TiledMapTest : SpriteSheetTest {
  // The map read from Text as the file Name of the temporary directory.
  std::unique_ptr<TMap> ReadMap(const std::string& Text, const std::string& Name = "map.tmx") {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    return std::make_unique<TMap>(S, Url(Name));
  }
  // The demo map and its sheet in the temporary directory.
  void WriteDemo() {
    CopyFixture("demo.tmx");
    SaveImage(*MakeTerrainSheet(), Url("terrain.png"));
  }
  // The fixture file Name copied into the temporary directory (keeping its subfolder).
  void CopyFixture(const std::string& Name) {
    std::filesystem::create_directories(std::filesystem::path(Dir / Name).parent_path());
    std::filesystem::copy_file(TiledFixture(Name), Dir / Name, std::filesystem::copy_options::overwrite_existing);
  }
};

}  // namespace tiledtest
