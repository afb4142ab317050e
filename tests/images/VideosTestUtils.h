// Helpers of the video tests: frames, their values, files in a folder, a variable set for a scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ImagesTestUtils.h"
#include "base/PlatformTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelVideos.h"

namespace imagestest {

using namespace tavrel;

// A 2x2 grayscale frame whose pixels all hold Value.
inline void WriteFrame(const std::string& FileName, int Value) {
  auto Image = imagestest::MakeImage(TGrayscaleImage::StaticClass(), 2, 2,
                                     std::vector<float>(4, static_cast<float>(Value)));
  SaveImage(*Image, FileName);
}

inline int FrameValue(const TVideo& Video, int Index) { return Video.Items(Index)->PixelPtr(0, 0)[0]; }

inline size_t FileCount(const std::string& Dir) {
  size_t N = 0;
  for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Dir)) ++N;
  return N;
}

// Sets an environment variable for the scope.
class TScopedEnv {
 public:
  TScopedEnv(const char* Name, const std::string& Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) {
      FHad = true;
      FOld = Old;
    }
    tavrel::testing::SetEnv(Name, Value);
  }
  ~TScopedEnv() {
    if (FHad) tavrel::testing::SetEnv(FName, FOld);
    else tavrel::testing::UnsetEnv(FName);
  }

 private:
  const char* FName;
  bool FHad = false;
  std::string FOld;
};



}  // namespace imagestest
