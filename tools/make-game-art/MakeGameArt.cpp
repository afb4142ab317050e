// Draws the game's pictures in code:
//
//   make-game-art --data DIR          writes them into the data folder DIR: the icons of the HUD, the
//                                     panels and the set-up (DIR/images/ui/<name>.png), the equipment
//                                     dolls, the silhouette, the demo pointer, the portraits
//                                     (DIR/images/portraits/<race>_<m|f>_<n>.png), a picture of every
//                                     item and spell of DIR/dorvek/ (DIR/images/items/, spells/) and
//                                     the loading and result pictures of each era (.jpg)
//   make-game-art --check DIR         compares DIR's pictures with what --data would write, by their
//                                     pixels; exit code 1 when something differs or is missing
//   make-game-art --sheet DIR OUT     a contact sheet of every picture, for looking at them together
//
// The glyphs come from DejaVu Sans (fonts-dejavu-core). The pictures are committed (remade by
// "make-game-art --data data"); tools/test runs --check.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameArtContent.h"
#include "base/TavrelUnicode.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelTextureFontData.h"

#ifndef GAME_ART_FONT
#error GAME_ART_FONT names the TrueType font of the glyphs
#endif

namespace {

using namespace gameart;
using namespace tavrel;

std::unique_ptr<TTextureFontData> ArtFont() {
  TUnicodeCharSet Characters;
  Characters.Add(ArtCharacters());
  return std::make_unique<TTextureFontData>(FilenameToFileUrl(GAME_ART_FONT), 96, true, &Characters);
}

void Save(const TTavrelImage& Image, const std::string& Path) {
  std::filesystem::create_directories(Path.substr(0, Path.rfind('/')));
  SaveImage(Image, FilenameToFileUrl(Path));
}

bool SamePixels(const TTavrelImage& A, const TTavrelImage& B) {
  if (typeid(A) != typeid(B) || A.Width() != B.Width() || A.Height() != B.Height()) return false;
  const size_t Bytes = static_cast<size_t>(A.Width()) * A.Height() * (dynamic_cast<const TRGBImage*>(&A) ? 3 : 4);
  return std::memcmp(A.RawPixels(), B.RawPixels(), Bytes) == 0;
}

int WriteData(const std::string& Folder) {
  auto Font = ArtFont();
  for (const TArtPicture& P : ArtPictures(Folder, *Font)) Save(*P.Image, Folder + "/" + P.Path);
  return 0;
}

// A new empty folder in the system's temporary folder.
std::string NewTempFolder() {
  std::random_device Random;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    const std::filesystem::path Dir =
        std::filesystem::temp_directory_path() / ("make-game-art-" + std::to_string(Random()));
    std::error_code Error;
    if (std::filesystem::create_directory(Dir, Error)) return Dir.generic_string();
  }
  throw std::runtime_error("Cannot create a temporary folder");
}

int CheckData(const std::string& Folder) {
  auto Font = ArtFont();
  // A JPEG is compared as its encoder writes it: the fresh picture goes through a file too.
  const std::string Temp = NewTempFolder();
  int Differences = 0;
  for (const TArtPicture& P : ArtPictures(Folder, *Font)) {
    bool Same = false;
    try {
      std::unique_ptr<TTavrelImage> Fresh;
      if (P.Path.ends_with(".jpg")) {
        Save(*P.Image, std::string(Temp) + "/" + P.Path);
        Fresh = LoadImage(FilenameToFileUrl(std::string(Temp) + "/" + P.Path));
      }
      Same = SamePixels(*LoadImage(FilenameToFileUrl(Folder + "/" + P.Path)), Fresh ? *Fresh : *P.Image);
    } catch (const std::exception&) {
    }
    if (!Same) {
      std::fprintf(stderr, "%s/%s differs from what make-game-art writes\n", Folder.c_str(), P.Path.c_str());
      ++Differences;
    }
  }
  std::filesystem::remove_all(Temp);
  if (Differences > 0) std::fprintf(stderr, "Remake them with: make-game-art --data %s\n", Folder.c_str());
  return Differences > 0 ? 1 : 0;
}

// Every picture scaled into a cell of 132 × 132 on a mid-grey sheet, 12 to a row.
int WriteSheet(const std::string& Folder, const std::string& Out) {
  auto Font = ArtFont();
  const std::vector<TArtPicture> Pictures = ArtPictures(Folder, *Font);
  constexpr uint32_t Cell = 132, Columns = 12;
  const uint32_t Rows = static_cast<uint32_t>((Pictures.size() + Columns - 1) / Columns);
  TRGBImage Sheet(Cell * Columns, Cell * Rows);
  for (uint32_t Y = 0; Y < Sheet.Height(); ++Y)
    for (uint32_t X = 0; X < Sheet.Width(); ++X) {
      const bool Check = ((X / 8) + (Y / 8)) % 2 == 0;
      *Sheet.PixelPtr(X, Y) = Check ? TVector3Byte{96, 96, 100} : TVector3Byte{80, 80, 84};
    }
  for (size_t I = 0; I < Pictures.size(); ++I) {
    const TTavrelImage& P = *Pictures[I].Image;
    const float Scale = std::min(1.0f, std::min(128.0f / static_cast<float>(P.Width()), 128.0f / static_cast<float>(P.Height())));
    const auto W = static_cast<uint32_t>(static_cast<float>(P.Width()) * Scale);
    const auto H = static_cast<uint32_t>(static_cast<float>(P.Height()) * Scale);
    const std::unique_ptr<TTavrelImage> Small = P.MakeResized(W, H, riBilinear);
    const uint32_t Left = static_cast<uint32_t>(I % Columns) * Cell + (Cell - W) / 2;
    const uint32_t Top = static_cast<uint32_t>(I / Columns) * Cell + (Cell - H) / 2;  // from the sheet's top
    for (uint32_t Y = 0; Y < H; ++Y)
      for (uint32_t X = 0; X < W; ++X) {
        const TTavrelColor C = Small->GetColor(X, Y, 0);
        TVector3Byte& D = *Sheet.PixelPtr(Left + X, Sheet.Height() - 1 - (Top + (H - 1 - Y)));
        const float A = C.W;
        const auto Mixed = [A](float Source, uint8_t Dest) {
          return static_cast<uint8_t>(std::lround(Source * 255 * A + static_cast<float>(Dest) * (1 - A)));
        };
        D = {Mixed(C.X, D.X), Mixed(C.Y, D.Y), Mixed(C.Z, D.Z)};
      }
  }
  SaveImage(Sheet, FilenameToFileUrl(Out));
  for (size_t I = 0; I < Pictures.size(); ++I) std::printf("%zu %s\n", I, Pictures[I].Path.c_str());
  return 0;
}

}  // namespace

int main(int ArgC, char** ArgV) {
  const std::string Mode = ArgC > 1 ? ArgV[1] : "";
  if (!((ArgC == 3 && (Mode == "--data" || Mode == "--check")) || (ArgC == 4 && Mode == "--sheet"))) {
    std::fprintf(stderr, "Usage: make-game-art --data DIR | --check DIR | --sheet DIR OUT.png\n");
    return 2;
  }
  try {
    if (Mode == "--data") return WriteData(ArgV[2]);
    if (Mode == "--check") return CheckData(ArgV[2]);
    return WriteSheet(ArgV[2], ArgV[3]);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "make-game-art: %s\n", E.what());
    return 1;
  }
}
