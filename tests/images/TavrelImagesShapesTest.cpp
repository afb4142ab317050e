// Soft-edged shapes drawn into images, checked at chosen pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ImagesTestUtils.h"

using namespace tavrel;
using namespace imagestest;

namespace {

const TTavrelColor White{1, 1, 1, 1};

std::unique_ptr<TTavrelImage> Filled(const TImageClass& Class, uint32_t Size, const TVector4Byte& Pixel) {
  std::unique_ptr<TTavrelImage> Image = Class.Create(Size, Size);
  Image->Clear(Pixel);
  return Image;
}

// Pixel (X, Y) with the expected bytes; an empty list means "as before the drawing".
struct TProbe {
  uint32_t X, Y;
  std::vector<int> Bytes;
};

void ExpectProbes(const TTavrelImage& Image, const std::vector<int>& Before, const std::vector<TProbe>& Probes) {
  for (const TProbe& P : Probes)
    EXPECT_EQ(PixelBytes(Image, P.X, P.Y), P.Bytes.empty() ? Before : P.Bytes) << "pixel " << P.X << " " << P.Y;
}

}  // namespace

TEST(ImagesShapes, FillEllipse) {
  std::unique_ptr<TTavrelImage> Rgba = Filled(TRGBAlphaImage::StaticClass(), 100, {0, 0, 0, 255});
  Rgba->FillEllipse(50, 50, 10, 10, White);
  // Full inside; on the border band a = h / (1/10 + 1/10): (59, 50) has h = 0.19, a = 0.95,
  // 242.25; (57, 57) has h = 0.02, a = 0.1, 25.50001; h = 0 at (60, 50) gives a = 0.
  ExpectProbes(*Rgba, {0, 0, 0, 255},
               {{50, 50, {255, 255, 255, 255}},
                {55, 52, {255, 255, 255, 255}},
                {59, 50, {242, 242, 242, 255}},
                {41, 50, {242, 242, 242, 255}},
                {50, 59, {242, 242, 242, 255}},
                {57, 57, {26, 26, 26, 255}},
                {60, 50, {}},
                {61, 50, {}},
                {58, 58, {}},
                {0, 0, {}}});
  // The same geometry in the other 8-bit classes and the float classes.
  std::unique_ptr<TTavrelImage> Rgb = Filled(TRGBImage::StaticClass(), 100, {0, 0, 0, 0});
  Rgb->FillEllipse(50, 50, 10, 10, White);
  ExpectProbes(*Rgb, {0, 0, 0}, {{50, 50, {255, 255, 255}}, {59, 50, {242, 242, 242}}, {61, 50, {}}});
  std::unique_ptr<TTavrelImage> Gray = Filled(TGrayscaleImage::StaticClass(), 100, {0, 0, 0, 0});
  Gray->FillEllipse(50, 50, 10, 10, White);
  ExpectProbes(*Gray, {0}, {{50, 50, {255}}, {59, 50, {242}}, {57, 57, {26}}, {61, 50, {}}});
  std::unique_ptr<TTavrelImage> GrayAlpha = Filled(TGrayscaleAlphaImage::StaticClass(), 100, {0, 0, 0, 255});
  GrayAlpha->FillEllipse(50, 50, 10, 10, White);
  ExpectProbes(*GrayAlpha, {0, 255}, {{50, 50, {255, 255}}, {59, 50, {242, 255}}, {61, 50, {}}});
  TRGBAlphaFloatImage Floats(100, 100);
  for (uint32_t Y = 0; Y < 100; ++Y)
    for (uint32_t X = 0; X < 100; ++X) Floats.SetColor(X, Y, 0, {0, 0, 0, 1});
  Floats.FillEllipse(50, 50, 10, 10, White);
  EXPECT_TRUE(TVector4::PerfectlyEquals(Floats.GetColor(50, 50, 0), White));
  EXPECT_NEAR(Floats.GetColor(59, 50, 0).X, 0.95f, 1e-6f);
  EXPECT_TRUE(TVector4::PerfectlyEquals(Floats.GetColor(61, 50, 0), Vector4(0, 0, 0, 1)));
}

TEST(ImagesShapes, DrawEllipse) {
  std::unique_ptr<TTavrelImage> Rgb = Filled(TRGBImage::StaticClass(), 100, {0, 0, 0, 0});
  Rgb->DrawEllipse(50, 50, 10, 10, 2, White);
  // The ring between radius 8 and 10, fading over about a pixel on both sides: at (57, 50) the
  // inner h is 0.234375 against an inner edge of 0.25, a = 0.0625, 15.94.
  ExpectProbes(*Rgb, {0, 0, 0},
               {{58, 50, {255, 255, 255}},
                {50, 42, {255, 255, 255}},
                {59, 50, {242, 242, 242}},
                {57, 50, {16, 16, 16}},
                {50, 50, {}},
                {56, 50, {}},
                {61, 50, {}}});
}

TEST(ImagesShapes, FillRectangle) {
  for (const TImageClass* Class : {&TRGBImage::StaticClass(), &TRGBAlphaImage::StaticClass()}) {
    SCOPED_TRACE(Class->Name);
    std::unique_ptr<TTavrelImage> Image = Filled(*Class, 30, {0, 0, 0, 255});
    const std::vector<int> Before = PixelBytes(*Image, 0, 0);
    std::vector<int> Full = Before;
    Full[0] = Full[1] = Full[2] = 255;
    Image->FillRectangle(10, 10, 20, 20, White);
    for (uint32_t Y = 8; Y <= 22; ++Y)
      for (uint32_t X = 8; X <= 22; ++X) {
        const bool Inside = X >= 10 && X <= 20 && Y >= 10 && Y <= 20;
        EXPECT_EQ(PixelBytes(*Image, X, Y), Inside ? Full : Before) << X << " " << Y;
      }
    // Corners in the other order draw the same rectangle.
    std::unique_ptr<TTavrelImage> Reversed = Filled(*Class, 30, {0, 0, 0, 255});
    Reversed->FillRectangle(20, 20, 10, 10, White);
    EXPECT_EQ(Components(*Reversed), Components(*Image));
    // A left edge at 10.5: column 10 has the weight 0.5 and the alpha 0.25: 63.75.
    std::unique_ptr<TTavrelImage> Half = Filled(*Class, 30, {0, 0, 0, 255});
    Half->FillRectangle(10.5f, 10, 20, 20, White);
    std::vector<int> Quarter = Before;
    Quarter[0] = Quarter[1] = Quarter[2] = 64;
    ExpectProbes(*Half, Before, {{10, 15, Quarter}, {11, 15, Full}, {9, 15, {}}});
    // A component of 0.5 is the byte 127 (truncated).
    std::unique_ptr<TTavrelImage> Mid = Filled(*Class, 30, {0, 0, 0, 255});
    Mid->FillRectangle(0, 0, 5, 5, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(PixelBytes(*Mid, 2, 2)[0], 127);
  }
  // In gray images the colour is rounded first: 0.5 is 128.
  std::unique_ptr<TTavrelImage> Gray = Filled(TGrayscaleImage::StaticClass(), 10, {0, 0, 0, 0});
  Gray->FillRectangle(0, 0, 5, 5, {0.5f, 0.5f, 0.5f, 1});
  EXPECT_EQ(PixelBytes(*Gray, 2, 2)[0], 128);
  std::unique_ptr<TTavrelImage> GrayAlpha = Filled(TGrayscaleAlphaImage::StaticClass(), 10, {0, 0, 0, 0});
  GrayAlpha->FillRectangle(0, 0, 5, 5, {1, 0, 0, 0.5f});
  // Onto alpha 0: the colour itself (red is the luminance 53) and the alpha Round(127.5) = 128.
  EXPECT_EQ(PixelBytes(*GrayAlpha, 2, 2), (std::vector<int>{53, 128}));
  // The float classes blend through the colour accessors.
  TRGBAlphaFloatImage Floats(30, 30);
  for (uint32_t Y = 0; Y < 30; ++Y)
    for (uint32_t X = 0; X < 30; ++X) Floats.SetColor(X, Y, 0, {0, 0, 0, 1});
  Floats.FillRectangle(10.5f, 10, 20, 20, {1, 0.5f, 0.25f, 1});
  EXPECT_TRUE(TVector4::PerfectlyEquals(Floats.GetColor(10, 15, 0), Vector4(0.25f, 0.125f, 0.0625f, 1)));
  EXPECT_TRUE(TVector4::PerfectlyEquals(Floats.GetColor(12, 15, 0), Vector4(1, 0.5f, 0.25f, 1)));
  EXPECT_TRUE(TVector4::PerfectlyEquals(Floats.GetColor(9, 15, 0), Vector4(0, 0, 0, 1)));
  TGrayscaleFloatImage GrayFloats(4, 4);
  for (uint32_t Y = 0; Y < 4; ++Y)
    for (uint32_t X = 0; X < 4; ++X) GrayFloats.SetColor(X, Y, 0, {0, 0, 0, 1});
  GrayFloats.FillRectangle(0, 0, 2, 2, {1, 0, 0, 1});
  EXPECT_EQ(GrayFloats.GetColor(1, 1, 0).X, 0.212671f);
}

TEST(ImagesShapes, TransparentPixelsUnderAShapeOfAlphaZero) {
  std::unique_ptr<TTavrelImage> Rgba = Filled(TRGBAlphaImage::StaticClass(), 5, {10, 20, 30, 0});
  Rgba->FillRectangle(0, 0, 5, 5, {1, 1, 1, 0});
  Rgba->FillEllipse(2, 2, 2, 2, {1, 1, 1, 0});
  Rgba->DrawLine(0, 0, 4, 4, 2, {1, 1, 1, 0});
  EXPECT_TRUE(Rgba->IsClear({10, 20, 30, 0}));
  TRGBAlphaFloatImage Floats(5, 5);
  for (uint32_t Y = 0; Y < 5; ++Y)
    for (uint32_t X = 0; X < 5; ++X) Floats.SetColor(X, Y, 0, {0.1f, 0.2f, 0.3f, 0});
  Floats.FillRectangle(0, 0, 5, 5, {1, 1, 1, 0});
  EXPECT_TRUE(TVector4::PerfectlyEquals(Floats.GetColor(2, 2, 0), Vector4(0.1f, 0.2f, 0.3f, 0)));
}

TEST(ImagesShapes, DrawRectangle) {
  std::unique_ptr<TTavrelImage> Rgb = Filled(TRGBImage::StaticClass(), 30, {0, 0, 0, 0});
  Rgb->DrawRectangle(10, 10, 20, 20, 2, White);
  const std::vector<int> Full{255, 255, 255};
  ExpectProbes(*Rgb, {0, 0, 0},
               {{10, 15, Full},
                {11, 15, Full},
                {12, 15, Full},
                {18, 15, Full},
                {20, 15, Full},
                {15, 10, Full},
                {15, 12, Full},
                {15, 20, Full},
                {13, 15, {}},
                {15, 15, {}},
                {9, 15, {}},
                {21, 15, {}},
                {15, 21, {}}});
  // A width of 1.5: the third column in has the weight 0.5, the alpha 0.25.
  std::unique_ptr<TTavrelImage> Thin = Filled(TRGBImage::StaticClass(), 30, {0, 0, 0, 0});
  Thin->DrawRectangle(10, 10, 20, 20, 1.5f, White);
  ExpectProbes(*Thin, {0, 0, 0}, {{11, 15, Full}, {12, 15, {64, 64, 64}}, {13, 15, {}}});
}

TEST(ImagesShapes, DrawLine) {
  // Both ends equal: a round dot of diameter 4 (core 4, soft band 4.5 in squared distance).
  std::unique_ptr<TTavrelImage> Dot = Filled(TRGBImage::StaticClass(), 12, {0, 0, 0, 0});
  Dot->DrawLine(5, 5, 5, 5, 4, White);
  const std::vector<int> Full{255, 255, 255}, Soft{198, 198, 198};
  ExpectProbes(*Dot, {0, 0, 0},
               {{5, 5, Full}, {7, 5, Full}, {5, 3, Full}, {6, 6, Full}, {7, 6, Soft}, {3, 4, Soft}, {4, 7, Soft},
                {7, 7, {28, 28, 28}}, {8, 5, {}}, {5, 8, {}}, {8, 7, {}}});
  // Width 0 still draws a line one pixel wide, with the end pixels inside.
  std::unique_ptr<TTavrelImage> Hair = Filled(TRGBImage::StaticClass(), 12, {0, 0, 0, 0});
  Hair->DrawLine(2, 5, 8, 5, 0, White);
  ExpectProbes(*Hair, {0, 0, 0},
               {{2, 5, Full}, {5, 5, Full}, {8, 5, Full}, {5, 6, {}}, {5, 4, {}}, {1, 5, {}}, {9, 5, {}}});
  // A thick diagonal, drawn in either direction, and its alpha is not squared.
  std::unique_ptr<TTavrelImage> Up = Filled(TGrayscaleImage::StaticClass(), 12, {0, 0, 0, 0});
  std::unique_ptr<TTavrelImage> Down = Filled(TGrayscaleImage::StaticClass(), 12, {0, 0, 0, 0});
  Up->DrawLine(1, 1, 9, 9, 3, {1, 1, 1, 0.5f});
  Down->DrawLine(9, 9, 1, 1, 3, {1, 1, 1, 0.5f});
  EXPECT_EQ(Components(*Up), Components(*Down));
  EXPECT_EQ(PixelBytes(*Up, 5, 5)[0], 128);
  EXPECT_EQ(PixelBytes(*Up, 5, 1)[0], 0);
}

// Shapes reaching out of the image, or with coordinates far outside, touch only pixels inside.
TEST(ImagesShapes, Clipping) {
  const float Big = 1e30f, NaN = std::numeric_limits<float>::quiet_NaN();
  for (const TImageClass* Class : AllClasses) {
    SCOPED_TRACE(Class->Name);
    std::unique_ptr<TTavrelImage> Image = Class->Create(6, 4);
    for (uint32_t Y = 0; Y < 4; ++Y)
      for (uint32_t X = 0; X < 6; ++X) Image->SetColor(X, Y, 0, {0, 0, 0, 1});
    Image->FillRectangle(-5, -5, 2, 2, White);
    EXPECT_EQ(Image->GetColor(1, 1, 0).X, 1);
    EXPECT_EQ(Image->GetColor(4, 3, 0).X, 0);
    Image->FillRectangle(-Big, -Big, Big, Big, White);
    Image->DrawRectangle(-Big, 1, Big, 2, 1, White);
    Image->FillEllipse(3, 2, Big, Big, White);
    Image->DrawEllipse(-Big, Big, 10, 10, 1, White);
    Image->DrawLine(-Big, -Big, Big, Big, 3, White);
    Image->DrawLine(-10, 2, 100, 2, 1, White);
    Image->DrawLine(NaN, 0, 3, NaN, NaN, White);
    Image->FillEllipse(NaN, NaN, NaN, NaN, White);
    TRGBImage Empty;
    Empty.DrawLine(0, 0, 5, 5, 2, White);
  }
}
