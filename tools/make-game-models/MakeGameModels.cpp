// Writes the game's own models and pictures, built in code:
//
//   make-game-models --data DIR       the game art of the data folder: DIR/images/ui/team_ring.png,
//                                     unit_shadow.png, edge_fade.png and edge_fade_r.png, and the
//                                     terrain tiles
//                                     DIR/models/terrain/<era>/<name>.gltf with the pictures of
//                                     their ground (<name>.png), the unit figures
//                                     DIR/models/units/*.glb, the default weapons and
//                                     those of the rules' weapons
//                                     DIR/models/items/*.glb and the furniture
//                                     DIR/models/furniture/<id>.glb
//   make-game-models --check DIR      compares DIR with what --data would write (pictures by
//                                     their pixels); exit code 1 when something differs
//   make-game-models --fixtures DIR   the models of the units' tests: DIR/units/figure*.glb and
//                                     DIR/items/{ak47,glock,nuz}.glb
//
// The data folder's files are committed (remade by "make-game-models --data data"); the fixtures
// are made by the build into its own tree.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "GameModelsBuilder.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"

namespace {

using namespace gamemodels;
using namespace tavrel;

void WriteOutput(const std::string& Folder, const TOutputFile& File) {
  const std::string Path = Folder + "/" + File.Path;
  std::filesystem::create_directories(Path.substr(0, Path.rfind('/')));
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(File.Bytes.data(), static_cast<std::streamsize>(File.Bytes.size()));
  if (!Out) throw std::runtime_error("Cannot write " + Path);
}

bool ReadInput(const std::string& Path, std::string& Bytes) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::stringstream S;
  S << In.rdbuf();
  Bytes = S.str();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pictures: white or black with a soft alpha, tinted by the material that shows them.

float SmoothStep(float E0, float E1, float X) {
  const float T = std::clamp((X - E0) / (E1 - E0), 0.0f, 1.0f);
  return T * T * (3 - 2 * T);
}

// Size × Size pixels of one colour whose alpha is Alpha(distance from the centre, 1 at the edge's
// middle), sampled at 4 × 4 points per pixel.
std::unique_ptr<TRGBAlphaImage> RoundPicture(uint32_t Size, uint8_t Grey, const std::function<float(float)>& Alpha) {
  auto Image = std::make_unique<TRGBAlphaImage>(Size, Size);
  for (uint32_t Y = 0; Y < Size; ++Y)
    for (uint32_t X = 0; X < Size; ++X) {
      float Sum = 0;
      for (int SY = 0; SY < 4; ++SY)
        for (int SX = 0; SX < 4; ++SX) {
          const float PX = (static_cast<float>(X) + (static_cast<float>(SX) + 0.5f) / 4) / static_cast<float>(Size) * 2 - 1;
          const float PY = (static_cast<float>(Y) + (static_cast<float>(SY) + 0.5f) / 4) / static_cast<float>(Size) * 2 - 1;
          Sum += Alpha(std::sqrt(PX * PX + PY * PY));
        }
      *Image->PixelPtr(X, Y) = {Grey, Grey, Grey, static_cast<uint8_t>(std::lround(std::clamp(Sum / 16, 0.0f, 1.0f) * 255))};
    }
  return Image;
}

// Width × 4 pixels of the screens' dark background whose alpha falls smoothly from 1 at the left
// edge (Left) or at the right edge to 0 at the other: the soft sides of a full-screen picture.
std::unique_ptr<TRGBAlphaImage> EdgePicture(uint32_t Width, bool Left) {
  auto Image = std::make_unique<TRGBAlphaImage>(Width, 4);
  for (uint32_t X = 0; X < Width; ++X) {
    const float T = (static_cast<float>(X) + 0.5f) / static_cast<float>(Width);
    const float A = 1 - SmoothStep(0, 1, Left ? T : 1 - T);
    for (uint32_t Y = 0; Y < 4; ++Y)
      *Image->PixelPtr(X, Y) = {8, 8, 10, static_cast<uint8_t>(std::lround(A * 255))};
  }
  return Image;
}

std::vector<TOutputPicture> Pictures() {
  std::vector<TOutputPicture> Result = TilePictures();
  // The team ring: a soft band near the edge.
  Result.push_back({"images/ui/team_ring.png", RoundPicture(128, 255, [](float R) {
                      return SmoothStep(0.68f, 0.78f, R) * (1 - SmoothStep(0.9f, 0.98f, R));
                    })});
  // The blob shadow: dark in the middle, fading to nothing at the edge.
  Result.push_back({"images/ui/unit_shadow.png", RoundPicture(128, 0, [](float R) {
                      return 0.85f * (1 - SmoothStep(0.25f, 0.97f, R));
                    })});
  // The soft left and right sides of the loading and result pictures.
  Result.push_back({"images/ui/edge_fade.png", EdgePicture(64, true)});
  Result.push_back({"images/ui/edge_fade_r.png", EdgePicture(64, false)});
  return Result;
}

bool SamePixels(const TTavrelImage& A, const TTavrelImage& B) {
  if (typeid(A) != typeid(B) || A.Width() != B.Width() || A.Height() != B.Height()) return false;
  return std::memcmp(A.RawPixels(), B.RawPixels(), static_cast<size_t>(B.Width()) * B.Height() * B.PixelSize()) == 0;
}

// ---------------------------------------------------------------------------------------------

int WriteData(const std::string& Folder) {
  for (const TOutputFile& File : DataFiles()) WriteOutput(Folder, File);
  for (const TOutputPicture& P : Pictures()) {
    const std::string Path = Folder + "/" + P.Path;
    std::filesystem::create_directories(Path.substr(0, Path.rfind('/')));
    SaveImage(*P.Image, FilenameToFileUrl(Path));
  }
  return 0;
}

int CheckData(const std::string& Folder) {
  int Differences = 0;
  for (const TOutputFile& File : DataFiles()) {
    std::string Bytes;
    if (!ReadInput(Folder + "/" + File.Path, Bytes) || Bytes != File.Bytes) {
      std::fprintf(stderr, "%s/%s differs from what make-game-models writes\n", Folder.c_str(), File.Path.c_str());
      ++Differences;
    }
  }
  for (const TOutputPicture& P : Pictures()) {
    bool Same = false;
    try {
      Same = SamePixels(*LoadImage(FilenameToFileUrl(Folder + "/" + P.Path)), *P.Image);
    } catch (const std::exception&) {
    }
    if (!Same) {
      std::fprintf(stderr, "%s/%s differs from what make-game-models writes\n", Folder.c_str(), P.Path.c_str());
      ++Differences;
    }
  }
  if (Differences > 0) std::fprintf(stderr, "Remake them with: make-game-models --data %s\n", Folder.c_str());
  return Differences > 0 ? 1 : 0;
}

int WriteFixtures(const std::string& Folder) {
  for (const TOutputFile& File : FigureFiles()) WriteOutput(Folder, File);
  for (const TOutputFile& File : WeaponFiles()) WriteOutput(Folder, File);
  return 0;
}

}  // namespace

int main(int ArgC, char** ArgV) {
  if (ArgC != 3) {
    std::fprintf(stderr, "Usage: make-game-models --data DIR | --check DIR | --fixtures DIR\n");
    return 2;
  }
  const std::string Mode = ArgV[1], Folder = ArgV[2];
  try {
    if (Mode == "--data") return WriteData(Folder);
    if (Mode == "--check") return CheckData(Folder);
    if (Mode == "--fixtures") return WriteFixtures(Folder);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "make-game-models: %s\n", E.what());
    return 1;
  }
  std::fprintf(stderr, "make-game-models: unknown mode %s\n", Mode.c_str());
  return 2;
}
