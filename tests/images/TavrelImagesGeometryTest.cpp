// Resizing, rotation, flipping, extraction and colour bleeding.
#include <gtest/gtest.h>

#include "ImagesTestUtils.h"

using namespace tavrel;
using namespace imagestest;

TEST(ImagesGeometry, ResizeToTheSameSizeChangesNothing) {
  std::unique_ptr<TTavrelImage> Image = MakeImage(TRGBImage::StaticClass(), 2, 1, {1, 2, 3, 4, 5, 6});
  const void* Block = Image->RawPixels();
  Image->Resize(0, 0, riNearest);
  Image->Resize(2, 1, riBilinear);
  Image->Resize(0, 1, riBilinear);
  EXPECT_EQ(Image->RawPixels(), Block);
  Image->SetURL("a.png");
  const std::unique_ptr<TTavrelImage> Copy = Image->MakeResized(0, 0, riBilinear);
  EXPECT_NE(Copy->RawPixels(), Block);
  EXPECT_EQ(Components(*Copy), Components(*Image));
  EXPECT_EQ(Copy->URL(), "a.png");
}

TEST(ImagesGeometry, ResizeSamples) {
  struct Case {
    const char* Name;
    uint32_t SourceWidth;
    std::vector<float> Source;  // one gray row
    uint32_t DestWidth;
    TResizeInterpolation Interpolation;
    std::vector<float> Expected;
  };
  const Case Cases[] = {
      // No half-pixel offset: halving takes columns 0 and 2.
      {"nearest 4 to 2", 4, {10, 20, 30, 40}, 2, riNearest, {10, 30}},
      {"nearest 2 to 4", 2, {10, 20}, 4, riNearest, {10, 10, 20, 20}},
      {"nearest 3 to 2", 3, {10, 20, 30}, 2, riNearest, {10, 20}},
      // Samples at 0, 0.5, 1, 1.5; the last column mixes column 1 with itself.
      {"bilinear 2 to 4", 2, {0, 100}, 4, riBilinear, {0, 50, 100, 100}},
      {"bilinear 4 to 2", 4, {10, 20, 30, 40}, 2, riBilinear, {10, 30}},
      {"bilinear 1 to 3", 1, {77}, 3, riBilinear, {77, 77, 77}},
      // 0.75: 75.75; 1.5: 50.5 to even; 2.25: column 2 mixed with itself.
      {"bilinear 3 to 4", 3, {0, 101, 0}, 4, riBilinear, {0, 76, 50, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TTavrelImage> Image = MakeImage(TGrayscaleImage::StaticClass(), C.SourceWidth, 1, C.Source);
    EXPECT_EQ(Components(*Image->MakeResized(C.DestWidth, 0, C.Interpolation)), C.Expected);
    Image->Resize(C.DestWidth, 1, C.Interpolation);
    EXPECT_EQ(Components(*Image), C.Expected);
  }
  // Vertically the same rules, here on RGBA pixels (every component mixed, alpha included).
  std::unique_ptr<TTavrelImage> Column =
      MakeImage(TRGBAlphaImage::StaticClass(), 1, 2, {0, 0, 0, 0, 200, 100, 50, 255});
  EXPECT_EQ(Components(*Column->MakeResized(1, 4, riBilinear)),
            (std::vector<float>{0, 0, 0, 0, 100, 50, 25, 128, 200, 100, 50, 255, 200, 100, 50, 255}));
  // A one-pixel image fills the enlargement.
  std::unique_ptr<TTavrelImage> One = MakeImage(TRGBImage::StaticClass(), 1, 1, {7, 100, 255});
  EXPECT_TRUE(One->MakeResized(3, 5, riBilinear)->IsClear({7, 100, 255, 0}));
}

// A 3D image keeps its depth through Resize, so every slice is resized: the block always holds
// Width x Height x Depth pixels.
TEST(ImagesGeometry, ResizeEverySliceAndEmptyImages) {
  std::unique_ptr<TTavrelImage> Volume = MakeImage(TGrayscaleImage::StaticClass(), 2, 1, {1, 2, 3, 4}, 2);
  Volume->Resize(4, 1, riNearest);
  EXPECT_EQ(Volume->Depth(), 2u);
  EXPECT_EQ(Volume->Size(), 8u);
  EXPECT_EQ(Components(*Volume), (std::vector<float>{1, 1, 2, 2, 3, 3, 4, 4}));
  // MakeResized gives a 2D image of slice 0.
  EXPECT_EQ(Components(*Volume->MakeResized(2, 1, riNearest)), (std::vector<float>{1, 2}));

  TRGBImage Empty;
  EXPECT_EQ(Empty.MakeResized(3, 2, riBilinear)->Size(), 18u);
  Empty.Resize(3, 2, riBilinear);
  EXPECT_EQ(Empty.Width(), 3u);
  EXPECT_EQ(Empty.Height(), 2u);
  EXPECT_EQ(Empty.Depth(), 1u);
  EXPECT_EQ(Empty.Size(), 18u);
  EXPECT_FALSE(Empty.IsEmpty());
  // The filters resample too.
  Empty.Resize(5, 5, riLanczos);
  EXPECT_EQ(Empty.Size(), 75u);
}

TEST(ImagesGeometry, InternalResizeIntoPartOfTheDestination) {
  // Source rectangle: columns 1 and 2 of a 4 x 1 row; destination rectangle: columns 2 and 3 of
  // a 4 x 1 row. Positions are still computed with the whole widths.
  const uint8_t Source[4] = {10, 20, 30, 40};
  uint8_t Dest[4] = {0, 0, 0, 0};
  InternalResize(1, Source, Rectangle(1, 0, 2, 1), 4, 1, Dest, Rectangle(2, 0, 2, 1), 4, 1, riNearest,
                 TGrayscaleImage::MixColors);
  // Columns 2 and 3 sample 2 and 3; 3 is clamped into the source rectangle.
  EXPECT_EQ(std::vector<int>(Dest, Dest + 4), (std::vector<int>{0, 0, 30, 30}));
  // Bilinear: only raised to the rectangle's left side and x1 lowered to its last column, so
  // column 0 samples 1 (20) and column 3 takes x0 = 3 with the whole weight (40).
  uint8_t Mixed[4] = {0, 0, 0, 0};
  InternalResize(1, Source, Rectangle(1, 0, 2, 1), 4, 1, Mixed, Rectangle(0, 0, 4, 1), 4, 1, riBilinear,
                 TGrayscaleImage::MixColors);
  EXPECT_EQ(std::vector<int>(Mixed, Mixed + 4), (std::vector<int>{20, 20, 30, 40}));
}

TEST(ImagesGeometry, Rotate) {
  // A 3 x 2 image; pixel (X, Y) holds 10 * Y + X.
  std::unique_ptr<TTavrelImage> Image = MakeImage(TGrayscaleImage::StaticClass(), 3, 2, {0, 1, 2, 10, 11, 12});
  Image->SetURL("a.png");
  struct Case {
    int32_t Angle;
    uint32_t Width, Height;
    std::vector<float> Expected;
  };
  const Case Cases[] = {
      {1, 2, 3, {2, 12, 1, 11, 0, 10}},  // a quarter turn clockwise: (X, Y) to (Y, W - 1 - X)
      {2, 3, 2, {12, 11, 10, 2, 1, 0}},  //
      {3, 2, 3, {10, 0, 11, 1, 12, 2}},  // counter-clockwise: (X, Y) to (H - 1 - Y, X)
      {-1, 2, 3, {10, 0, 11, 1, 12, 2}},
      {-3, 2, 3, {2, 12, 1, 11, 0, 10}},
      {5, 2, 3, {2, 12, 1, 11, 0, 10}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Angle);
    const std::unique_ptr<TTavrelImage> R = Image->MakeRotated(C.Angle);
    EXPECT_EQ(R->Width(), C.Width);
    EXPECT_EQ(R->Height(), C.Height);
    EXPECT_EQ(Components(*R), C.Expected);
    EXPECT_EQ(R->URL(), "a.png[rotated]");
  }
  for (int32_t Angle : {0, 4, -4, 8}) {
    const std::unique_ptr<TTavrelImage> R = Image->MakeRotated(Angle);
    EXPECT_EQ(Components(*R), Components(*Image));
    EXPECT_EQ(R->URL(), "a.png");
  }
  // 2 x 1 with A on the left and B on the right: a quarter turn puts A on top (row 1).
  std::unique_ptr<TTavrelImage> AB = MakeImage(TRGBAlphaImage::StaticClass(), 2, 1, {1, 1, 1, 1, 2, 2, 2, 2});
  const std::unique_ptr<TTavrelImage> Turned = AB->MakeRotated(1);
  EXPECT_EQ(PixelBytes(*Turned, 0, 1), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(PixelBytes(*Turned, 0, 0), (std::vector<int>{2, 2, 2, 2}));
}

TEST(ImagesGeometry, FlipVertical) {
  std::unique_ptr<TTavrelImage> Image =
      MakeImage(TGrayscaleAlphaImage::StaticClass(), 1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2);
  Image->FlipVertical();
  // Slice 0 turns over; slice 1 stays.
  EXPECT_EQ(Components(*Image), (std::vector<float>{5, 6, 3, 4, 1, 2, 7, 8, 9, 10, 11, 12}));
  std::unique_ptr<TTavrelImage> OneRow = MakeImage(TRGBImage::StaticClass(), 1, 1, {1, 2, 3});
  OneRow->FlipVertical();
  EXPECT_EQ(Components(*OneRow), (std::vector<float>{1, 2, 3}));
  TRGBImage Empty;
  Empty.FlipVertical();
  std::unique_ptr<TTavrelImage> Four = MakeImage(TGrayscaleImage::StaticClass(), 2, 2, {1, 2, 3, 4});
  Four->FlipVertical();
  EXPECT_EQ(Components(*Four), (std::vector<float>{3, 4, 1, 2}));
}

TEST(ImagesGeometry, Extract) {
  std::unique_ptr<TTavrelImage> Image = MakeImage(TGrayscaleImage::StaticClass(), 3, 3, {0, 1, 2, 10, 11, 12, 20, 21, 22});
  Image->SetURL("a.png");
  const std::unique_ptr<TTavrelImage> Part = Image->MakeExtracted(1, 1, 2, 2);
  EXPECT_EQ(Components(*Part), (std::vector<float>{11, 12, 21, 22}));
  EXPECT_EQ(Part->URL(), "");
  EXPECT_TRUE(Image->MakeExtracted(3, 3, 0, 0)->IsEmpty());
  EXPECT_EQ(Image->MakeExtracted(0, 2, 3, 0)->Width(), 3u);
  struct Case {
    uint32_t X0, Y0, Width, Height;
    const char* Message;
  };
  const Case Cases[] = {
      {2, 0, 2, 1, "x0 in MakeExtracted out of range"},
      {0, 2, 1, 2, "y0 in MakeExtracted out of range"},
      {4, 0, 0, 1, "x0 in MakeExtracted out of range"},
      // Sums that would wrap around in 32 bits.
      {0xFFFFFFFFu, 0, 2, 1, "x0 in MakeExtracted out of range"},
      {1, 1, 0xFFFFFFFFu, 1, "x0 in MakeExtracted out of range"},
      {0, 0xFFFFFFFEu, 1, 3, "y0 in MakeExtracted out of range"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ThrownMessage<EImagePosOutOfRange>([&] { Image->MakeExtracted(C.X0, C.Y0, C.Width, C.Height); }),
              C.Message);
}

TEST(ImagesGeometry, BleedColorsIntoTransparent) {
  struct Case {
    const char* Name;
    uint32_t Width, Height;
    std::vector<float> Source, Expected;
  };
  const Case Cases[] = {
      // The left probe comes first: blue wins over green; the alpha stays.
      {"left before right", 3, 1, {0, 0, 255, 255, 9, 9, 9, 10, 0, 255, 0, 255}, {0, 0, 255, 255, 0, 0, 255, 10, 0, 255, 0, 255}},
      // Pixel 2 finds pixel 0 at distance 2; pixel 1 at distance 1.
      {"distance two", 3, 1, {1, 2, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 255, 1, 2, 3, 0, 1, 2, 3, 0}},
      // (0, 0) finds (1, 1) along the diagonal.
      {"diagonal", 2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 255}, {7, 7, 7, 0, 7, 7, 7, 0, 7, 7, 7, 0, 7, 7, 7, 255}},
      {"all transparent", 2, 1, {1, 2, 3, 0, 4, 5, 6, 254}, {1, 2, 3, 0, 4, 5, 6, 254}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TTavrelImage> Image = MakeImage(TRGBAlphaImage::StaticClass(), C.Width, C.Height, C.Source);
    EXPECT_EQ(Components(*Image->MakeBleedColorsIntoTransparent()), C.Expected);
    EXPECT_EQ(Components(*Image), C.Source);
    Image->BleedColorsIntoTransparent();
    EXPECT_EQ(Components(*Image), C.Expected);
  }
  // A 3 x 3 image whose only opaque pixel is the corner (0, 0): the centre reaches it along the
  // diagonal, (2, 2) at distance 2, and (2, 1) only through the clamped probe (0, -1) at
  // distance 2: every pixel gets its colour.
  std::vector<float> Corner(36, 0);
  Corner[0] = 50;
  Corner[3] = 255;
  std::unique_ptr<TTavrelImage> Grid = MakeImage(TRGBAlphaImage::StaticClass(), 3, 3, Corner);
  const std::unique_ptr<TTavrelImage> Bled = Grid->MakeBleedColorsIntoTransparent();
  for (uint32_t Y = 0; Y < 3; ++Y)
    for (uint32_t X = 0; X < 3; ++X) EXPECT_EQ(PixelBytes(*Bled, X, Y)[0], 50) << X << " " << Y;
  // Other classes: a plain copy, and nothing in place.
  std::unique_ptr<TTavrelImage> GrayAlpha = MakeImage(TGrayscaleAlphaImage::StaticClass(), 2, 1, {1, 255, 2, 0});
  EXPECT_EQ(Components(*GrayAlpha->MakeBleedColorsIntoTransparent()), (std::vector<float>{1, 255, 2, 0}));
  GrayAlpha->BleedColorsIntoTransparent();
  EXPECT_EQ(Components(*GrayAlpha), (std::vector<float>{1, 255, 2, 0}));
}
