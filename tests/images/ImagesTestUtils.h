// Building small images from pixel lists and reading their components back, for the image tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "images/TavrelImages.h"

namespace imagestest {

using namespace tavrel;

// The image fixtures.
inline const std::string DataDir = std::string(TAVREL_TEST_DATA) + "/images/";

// True for the classes whose components are singles.
inline bool IsFloatClass(const TTavrelImage& Image) {
  return Image.PixelSize() == 4 * Image.ColorComponentsCount();
}

// Every component of every pixel, in memory order (bytes as their integer values).
inline std::vector<float> Components(const TTavrelImage& Image) {
  std::vector<float> Result;
  const size_t N = Image.PixelCount() * Image.ColorComponentsCount();
  if (Image.IsEmpty()) return Result;
  if (IsFloatClass(Image)) {
    const float* P = static_cast<const float*>(Image.RawPixels());
    Result.assign(P, P + N);
  } else {
    const uint8_t* P = static_cast<const uint8_t*>(Image.RawPixels());
    for (size_t I = 0; I < N; ++I) Result.push_back(P[I]);
  }
  return Result;
}

// An image of Class, Width x Height x Depth, filled from Values (components in memory order).
inline std::unique_ptr<TTavrelImage> MakeImage(const TImageClass& Class, uint32_t Width, uint32_t Height,
                                               const std::vector<float>& Values, uint32_t Depth = 1) {
  std::unique_ptr<TTavrelImage> Image = Class.Create(Width, Height, Depth);
  const size_t N = Image->PixelCount() * Image->ColorComponentsCount();
  EXPECT_EQ(Values.size(), N) << Class.Name;
  if (IsFloatClass(*Image)) {
    float* P = static_cast<float*>(Image->RawPixels());
    for (size_t I = 0; I < N && I < Values.size(); ++I) P[I] = Values[I];
  } else {
    uint8_t* P = static_cast<uint8_t*>(Image->RawPixels());
    for (size_t I = 0; I < N && I < Values.size(); ++I) P[I] = static_cast<uint8_t>(Values[I]);
  }
  return Image;
}

// The bytes of one pixel of an 8-bit image.
inline std::vector<int> PixelBytes(const TTavrelImage& Image, uint32_t X, uint32_t Y, uint32_t Z = 0) {
  const uint8_t* P = Image.PixelPtr(X, Y, Z);
  return std::vector<int>(P, P + Image.PixelSize());
}

// b / 255 as the images compute it.
inline float B(int Value) { return static_cast<float>(Value / 255.0); }

// Runs F, which must throw E, and returns the message.
template <class E, class F>
std::string ThrownMessage(F&& Fn) {
  try {
    Fn();
  } catch (const E& Ex) {
    return Ex.Message();
  }
  return "<nothing thrown>";
}

inline const std::string InternalPrefix =
    "Internal error occured. Please submit a bugreport providing this information to the developers: ";

// The eight pixel classes.
inline const TImageClass* const AllClasses[] = {
    &TRGBImage::StaticClass(),      &TRGBAlphaImage::StaticClass(),       &TGrayscaleImage::StaticClass(),
    &TGrayscaleAlphaImage::StaticClass(), &TRGBFloatImage::StaticClass(), &TGrayscaleFloatImage::StaticClass(),
    &TGrayscaleAlphaFloatImage::StaticClass(), &TRGBAlphaFloatImage::StaticClass()};

}  // namespace imagestest
