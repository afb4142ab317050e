// The packed default theme images, written at build time by tools/embed-theme.
#pragma once

#include <cstdint>

namespace tavrel::embedded_theme_images {

struct TImageRecord {
  const char* Name;
  int32_t Channels;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  int32_t Width, Height;
  const uint8_t* Streams[4];
  uint32_t StreamSizes[4];
};

constexpr int ImagesCount = 25;
extern const TImageRecord Images[ImagesCount];

}  // namespace tavrel::embedded_theme_images
