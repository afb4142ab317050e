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

// The fields of a DDS header that the tests vary (the defaults: a 2 x 2 RGB texture), and the
// data after the header.
struct TDDSFields {
  uint32_t Flags = 0x1007, Height = 2, Width = 2, Pitch = 0, Depth = 0, MipMaps = 0;
  uint32_t PFFlags = 0x40;
  const char* FourCC = "\0\0\0\0";
  uint32_t BitCount = 24, R = 0xFF0000, G = 0xFF00, B = 0xFF, A = 0;
  uint32_t Caps = 0, Caps2 = 0;
  std::string Payload;
};

inline void PutLe32(std::string& S, uint32_t V) {
  for (int K = 0; K < 4; ++K) S += char(V >> (8 * K));
}

// A DDS file: the header of D, then its payload.
inline std::string BuildDDS(const TDDSFields& D) {
  std::string S = "DDS ";
  PutLe32(S, 124);
  PutLe32(S, D.Flags);
  PutLe32(S, D.Height);
  PutLe32(S, D.Width);
  PutLe32(S, D.Pitch);
  PutLe32(S, D.Depth);
  PutLe32(S, D.MipMaps);
  for (int K = 0; K < 11; ++K) PutLe32(S, 0);
  PutLe32(S, 32);
  PutLe32(S, D.PFFlags);
  S.append(D.FourCC, 4);
  PutLe32(S, D.BitCount);
  PutLe32(S, D.R);
  PutLe32(S, D.G);
  PutLe32(S, D.B);
  PutLe32(S, D.A);
  PutLe32(S, D.Caps);
  PutLe32(S, D.Caps2);
  for (int K = 0; K < 3; ++K) PutLe32(S, 0);
  return S + D.Payload;
}

}  // namespace imagestest
