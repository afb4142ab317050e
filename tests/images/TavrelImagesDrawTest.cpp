// Drawing images into images: the formulas of the modes, the dispatch by class, clipping and the
// errors.
#include <gtest/gtest.h>

#include "ImagesTestUtils.h"

using namespace tavrel;
using namespace imagestest;

namespace {

// Picks both the class and the flags of a source pixel. sRGBAPremultiplied and sGrayAsAlpha share
// their class with sRGBA and sGray and differ only in what MakeSource sets afterwards, so a class
// pointer, as used for the destination, could not tell them apart.
enum TSource { sRGB, sRGBA, sRGBAPremultiplied, sGray, sGrayAsAlpha, sGrayAlpha };

// Builds a 1 x 1 source that the caller owns. Pixel must hold one value per component of the
// chosen class: 3 for sRGB, 4 for the RGBA kinds, 1 for the gray kinds and 2 for sGrayAlpha.
std::unique_ptr<TTavrelImage> MakeSource(TSource Kind, const std::vector<float>& Pixel) {
  switch (Kind) {
    case sRGB: return MakeImage(TRGBImage::StaticClass(), 1, 1, Pixel);
    case sRGBA: return MakeImage(TRGBAlphaImage::StaticClass(), 1, 1, Pixel);
    case sRGBAPremultiplied: {
      std::unique_ptr<TTavrelImage> S = MakeImage(TRGBAlphaImage::StaticClass(), 1, 1, Pixel);
      // The flag changes how drawing reads the pixel, not the stored values: ModeFormulas later
      // expects the components to equal the ones passed in.
      static_cast<TRGBAlphaImage&>(*S).SetPremultiplied(true);
      return S;
    }
    case sGray: return MakeImage(TGrayscaleImage::StaticClass(), 1, 1, Pixel);
    case sGrayAsAlpha: {
      // The fixed colour (200, 100, 50), luminance (10800 + 18300 + 950) shr 8 = 117.
      std::unique_ptr<TTavrelImage> S = MakeImage(TGrayscaleImage::StaticClass(), 1, 1, Pixel);
      // The cast relies on the image having just been made from TGrayscaleImage::StaticClass().
      TGrayscaleImage& G = static_cast<TGrayscaleImage&>(*S);
      G.SetValuesAsAlpha(true);
      // From here on the stored gray value acts as the opacity and this colour supplies the
      // channels. With value 128, dmAdd onto black gives (100, 50, 25), that is each channel * 128
      // div 255.
      G.SetAlphaColor({200, 100, 50});
      return S;
    }
    case sGrayAlpha: return MakeImage(TGrayscaleAlphaImage::StaticClass(), 1, 1, Pixel);
  }
  // Reached only for a value outside the enumerators, since each case above returns.
  return nullptr;
}

}  // namespace

// One pixel drawn onto one pixel.
TEST(ImagesDraw, ModeFormulas) {
  // D, S and Expected list components in the order of their class, alpha last. D is the
  // destination before the draw and Expected the same pixel after it.
  struct Case {
    const char* Name;
    const TImageClass* Dest;
    std::vector<float> D;
    TSource Source;
    std::vector<float> S;
    TDrawMode Mode;
    std::vector<float> Expected;
  };
  const TImageClass* RGBA = &TRGBAlphaImage::StaticClass();
  const TImageClass* RGB = &TRGBImage::StaticClass();
  const TImageClass* Gray = &TGrayscaleImage::StaticClass();
  const TImageClass* GrayA = &TGrayscaleAlphaImage::StaticClass();
  // The byte formulas mostly truncate, but dmBlendOver rounds. In "over half and half" the result
  // alpha is 0.502 + 0.502 * 0.498 = 0.752, or 191.75, which gives 192; red is 200 * 0.502 / 0.752
  // = 133.5, which gives 134. For gray destinations the luminance is taken first and blended
  // second: "blend gray as alpha into gray" is (100 * 127) div 255 = 49 plus (117 * 128) div 255 =
  // 58, so 107. A premultiplied source is added without scaling by its alpha, so it still
  // contributes when that alpha is 0.
  const Case Cases[] = {
      // dmBlend: (100 * 127) div 255 = 49 plus (200 * 128) div 255 = 100; the alpha stays.
      {"blend rgba", RGBA, {100, 100, 100, 77}, sRGBA, {200, 0, 255, 128}, dmBlend, {149, 49, 177, 77}},
      {"blend rgba into rgb", RGB, {100, 100, 100}, sRGBA, {200, 0, 255, 128}, dmBlend, {149, 49, 177}},
      {"blend rgb into rgba", RGBA, {1, 2, 3, 4}, sRGB, {10, 20, 30}, dmBlend, {10, 20, 30, 4}},
      {"blend gray-alpha into rgba", RGBA, {100, 0, 255, 9}, sGrayAlpha, {200, 128}, dmBlend, {149, 100, 227, 9}},
      {"blend gray as alpha into rgb", RGB, {100, 100, 100}, sGrayAsAlpha, {128}, dmBlend, {149, 99, 74}},
      {"blend gray as alpha into gray", Gray, {100}, sGrayAsAlpha, {128}, dmBlend, {107}},
      {"blend rgba into gray", Gray, {100}, sRGBA, {255, 0, 0, 255}, dmBlend, {53}},
      {"blend gray into gray-alpha", GrayA, {100, 50}, sGray, {30}, dmBlend, {30, 50}},
      // dmBlendOver: onto alpha 0 the source is copied; both alphas 0 leave the pixel.
      {"over onto transparent", RGBA, {10, 20, 30, 0}, sRGBA, {200, 100, 50, 128}, dmBlendOver, {200, 100, 50, 128}},
      {"over both transparent", RGBA, {10, 20, 30, 0}, sRGBA, {200, 100, 50, 0}, dmBlendOver, {10, 20, 30, 0}},
      {"over half and half", RGBA, {0, 0, 255, 128}, sRGBA, {200, 0, 0, 128}, dmBlendOver, {134, 0, 85, 192}},
      {"over opaque source", RGBA, {1, 2, 3, 77}, sRGBA, {90, 0, 0, 255}, dmBlendOver, {90, 0, 0, 255}},
      {"over gray-alpha", GrayA, {200, 200}, sGrayAlpha, {100, 64}, dmBlendOver, {170, 214}},
      {"over rgba into gray-alpha", GrayA, {200, 200}, sRGBA, {100, 100, 100, 64}, dmBlendOver, {170, 214}},
      // Without a destination alpha dmBlendOver is dmBlend.
      {"over into rgb", RGB, {100, 100, 100}, sRGBA, {200, 0, 255, 128}, dmBlendOver, {149, 49, 177}},
      {"over into gray", Gray, {100}, sGrayAlpha, {200, 128}, dmBlendOver, {149}},
      // dmMultiply.
      {"multiply rgba", RGBA, {200, 100, 255, 200}, sRGBA, {128, 255, 0, 128}, dmMultiply, {100, 100, 0, 100}},
      {"multiply rgb into rgba", RGBA, {200, 100, 255, 200}, sRGB, {128, 255, 0}, dmMultiply, {100, 100, 0, 200}},
      // (200 * 127) div 255 = 99, ((200 * 128) div 255) * 128 div 255 = 50.
      {"multiply rgba into rgb", RGB, {200, 200, 200}, sRGBA, {128, 128, 128, 128}, dmMultiply, {149, 149, 149}},
      {"multiply rgb into rgb", RGB, {200, 100, 10}, sRGB, {128, 128, 255}, dmMultiply, {100, 50, 10}},
      {"multiply gray into gray", Gray, {200}, sGray, {128}, dmMultiply, {100}},
      // dmOverwrite.
      {"overwrite rgb into rgba", RGBA, {1, 2, 3, 4}, sRGB, {10, 20, 30}, dmOverwrite, {10, 20, 30, 255}},
      {"overwrite rgba into rgba", RGBA, {1, 2, 3, 4}, sRGBA, {10, 20, 30, 40}, dmOverwrite, {10, 20, 30, 40}},
      {"overwrite gray-alpha into rgb", RGB, {1, 2, 3}, sGrayAlpha, {70, 0}, dmOverwrite, {70, 70, 70}},
      {"overwrite gray as alpha into rgb", RGB, {1, 2, 3}, sGrayAsAlpha, {9}, dmOverwrite, {200, 100, 50}},
      {"overwrite gray as alpha into rgba", RGBA, {1, 2, 3, 4}, sGrayAsAlpha, {9}, dmOverwrite, {200, 100, 50, 9}},
      {"overwrite gray as alpha into gray", Gray, {1}, sGrayAsAlpha, {9}, dmOverwrite, {117}},
      {"overwrite gray into gray-alpha", GrayA, {1, 2}, sGray, {70}, dmOverwrite, {70, 255}},
      {"overwrite rgba into gray-alpha", GrayA, {1, 2}, sRGBA, {0, 255, 0, 40}, dmOverwrite, {182, 40}},
      // dmAdd saturates and keeps the destination alpha.
      {"add rgba", RGBA, {200, 10, 0, 33}, sRGBA, {100, 100, 255, 128}, dmAdd, {250, 60, 128, 33}},
      {"add premultiplied", RGBA, {200, 10, 0, 33}, sRGBAPremultiplied, {100, 100, 255, 128}, dmAdd, {255, 110, 255, 33}},
      {"add premultiplied into rgb", RGB, {200, 10, 0}, sRGBAPremultiplied, {100, 100, 255, 0}, dmAdd, {255, 110, 255}},
      {"add rgb into rgb", RGB, {200, 10, 0}, sRGB, {100, 100, 255}, dmAdd, {255, 110, 255}},
      {"add gray into gray-alpha", GrayA, {250, 3}, sGray, {10}, dmAdd, {255, 3}},
      {"add gray as alpha into rgba", RGBA, {0, 0, 0, 3}, sGrayAsAlpha, {128}, dmAdd, {100, 50, 25, 3}},
      // RGB into gray through the integer luminance.
      {"lum red", Gray, {0}, sRGB, {255, 0, 0}, dmOverwrite, {53}},
      {"lum green", Gray, {0}, sRGB, {0, 255, 0}, dmBlend, {182}},
      {"lum blue", Gray, {0}, sRGB, {0, 0, 255}, dmOverwrite, {18}},
      {"lum white", Gray, {0}, sRGB, {255, 255, 255}, dmOverwrite, {255}},
      // Equal classes without alpha copy in the base routine.
      {"rgb into rgb", RGB, {1, 2, 3}, sRGB, {4, 5, 6}, dmBlend, {4, 5, 6}},
      {"gray into gray", Gray, {1}, sGray, {4}, dmBlend, {4}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both images are rebuilt for each row, so no result leaks into the next case.
    std::unique_ptr<TTavrelImage> Dest = MakeImage(*C.Dest, 1, 1, C.D);
    std::unique_ptr<TTavrelImage> Source = MakeSource(C.Source, C.S);
    Dest->DrawFrom(*Source, 0, 0, 0, 0, 1, 1, C.Mode);
    EXPECT_EQ(Components(*Dest), C.Expected);
    // Drawing must leave the source as it was, including sources with a flag set: neither the
    // alpha scaling nor the fixed colour may be written back into its pixels.
    EXPECT_EQ(Components(*Source), C.S);
  }
}

TEST(ImagesDraw, Errors) {
  // The three templates tell apart the places where a draw can be refused. In each, the first %s
  // is the source class and the second the destination class.
  const std::string ClassMismatch =
      "Blend mode for this source/destination combination may be not implemented. Cannot draw pixels from image "
      "class %s to %s";
  const std::string BaseMode =
      "Blend mode for this source/destination combination may be not implemented. Base TTavrelImage.DrawFromCore "
      "cannot draw pixels with Mode <> dmBlend or dmOverwrite, override DrawFromCore to implement this correctly, "
      "from image class %s to %s";
  const std::string NotImplemented = "Blend mode not implemented (drawing from image class %s to %s)";
  // Message points at one of the local strings above, so the table must not outlive this test
  // body.
  struct Case {
    const TImageClass* Source;
    const TImageClass* Dest;
    TDrawMode Mode;
    const std::string* Message;
  };
  // The expected message depends on the pair of classes. Equal classes without their own routine,
  // the float ones included, end in BaseMode; byte classes that do have a routine for the pair
  // report NotImplemented for a mode it lacks; a float class paired with a different class gives
  // ClassMismatch even for dmBlend and dmOverwrite, which the base routine accepts for equal
  // classes.
  const Case Cases[] = {
      {&TRGBImage::StaticClass(), &TRGBImage::StaticClass(), dmBlendOver, &BaseMode},
      {&TRGBImage::StaticClass(), &TRGBAlphaImage::StaticClass(), dmBlendOver, &NotImplemented},
      {&TGrayscaleImage::StaticClass(), &TGrayscaleImage::StaticClass(), dmBlendOver, &BaseMode},
      {&TGrayscaleImage::StaticClass(), &TRGBImage::StaticClass(), dmBlendOver, &NotImplemented},
      {&TRGBImage::StaticClass(), &TGrayscaleAlphaImage::StaticClass(), dmBlendOver, &NotImplemented},
      {&TRGBAlphaImage::StaticClass(), &TRGBAlphaImage::StaticClass(), TDrawMode(7), &NotImplemented},
      {&TGrayscaleAlphaImage::StaticClass(), &TGrayscaleImage::StaticClass(), TDrawMode(5), &NotImplemented},
      {&TRGBImage::StaticClass(), &TRGBImage::StaticClass(), TDrawMode(9), &BaseMode},
      {&TRGBFloatImage::StaticClass(), &TRGBImage::StaticClass(), dmBlend, &ClassMismatch},
      {&TRGBImage::StaticClass(), &TRGBFloatImage::StaticClass(), dmOverwrite, &ClassMismatch},
      {&TRGBAlphaFloatImage::StaticClass(), &TRGBAlphaImage::StaticClass(), dmBlend, &ClassMismatch},
      {&TGrayscaleFloatImage::StaticClass(), &TRGBAlphaFloatImage::StaticClass(), dmOverwrite, &ClassMismatch},
      {&TRGBFloatImage::StaticClass(), &TRGBFloatImage::StaticClass(), dmMultiply, &BaseMode},
      {&TRGBAlphaFloatImage::StaticClass(), &TRGBAlphaFloatImage::StaticClass(), dmBlendOver, &BaseMode},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Source->Name) + " into " + C.Dest->Name + " mode " + std::to_string(int(C.Mode)));
    std::unique_ptr<TTavrelImage> Source = C.Source->Create(2, 2), Dest = C.Dest->Create(2, 2);
    // One white source pixel differs from the destination's, so a copy made before the error would
    // show up at (0, 0).
    Source->SetColor(0, 0, 0, {1, 1, 1, 1});
    // Every destination pixel gets a known value, which makes the comparison with Before
    // meaningful.
    for (uint32_t Y = 0; Y < 2; ++Y)
      for (uint32_t X = 0; X < 2; ++X) Dest->SetColor(X, Y, 0, {0.5f, 0.25f, 0, 0.5f});
    // Taken after filling and read back through Components, so rounding of 0.5 and 0.25 in byte
    // classes does not matter.
    const std::vector<float> Before = Components(*Dest);
    // Format takes the names in the order source, destination, the reverse of the call, where the
    // destination is the object drawn on.
    EXPECT_EQ(ThrownMessage<EImageDrawError>([&] { Dest->DrawFrom(*Source, 0, 0, 0, 0, 2, 2, C.Mode); }),
              Format(*C.Message, C.Source->Name, C.Dest->Name));
    // A refused draw has to fail before it writes any pixel.
    EXPECT_EQ(Components(*Dest), Before);
  }
  // Equal float classes copy in dmBlend and dmOverwrite.
  std::unique_ptr<TTavrelImage> F1 = MakeImage(TGrayscaleAlphaFloatImage::StaticClass(), 1, 1, {0.5f, 2});
  // Starts at zero so that the copy is visible. The second component, 2, must arrive unchanged:
  // float values are neither clamped to 1 nor weighted by alpha here.
  std::unique_ptr<TTavrelImage> F2 = MakeImage(TGrayscaleAlphaFloatImage::StaticClass(), 1, 1, {0, 0});
  F2->DrawFrom(*F1, 0, 0, 0, 0, 1, 1, dmBlend);
  EXPECT_EQ(Components(*F2), (std::vector<float>{0.5f, 2}));
}

TEST(ImagesDraw, Clipping) {
  // A 4 x 3 source whose pixel (X, Y) is 10 * Y + X + 1, drawn with dmOverwrite into a 3 x 3
  // gray image of zeros (base copy) and into an RGBA image (its own routine).
  std::vector<float> Values;
  // X runs fastest and row 0 comes first, the layout MakeImage and Components share. The values
  // are 1 to 4, 11 to 14 and 21 to 24; none is 0, so a 0 in an expected result means the pixel was
  // not touched.
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 4; ++X) Values.push_back(float(10 * Y + X + 1));
  std::unique_ptr<TTavrelImage> Source = MakeImage(TGrayscaleImage::StaticClass(), 4, 3, Values);
  // X and Y are the position in the destination, SourceX and SourceY the corner in the source. All
  // are signed, as either corner may lie outside its image.
  struct Case {
    const char* Name;
    int32_t X, Y, SourceX, SourceY, Width, Height;
    std::vector<float> Expected;  // 3 x 3, bottom row first
  };
  // Trace of "negative position": X = -1 and Y = -2 move the source corner to (1, 2) and the
  // target to (0, 0), leaving 2 x 1 pixels, 22 and 23. In "cut at the source edge" only 4 - 2 = 2
  // columns and 3 - 1 = 2 rows remain of the 5 x 5 asked for. "far away" combines the extremes of
  // a 32-bit integer, where shifting one corner by the other would overflow 32-bit arithmetic.
  const Case Cases[] = {
      {"inside", 1, 1, 0, 0, 2, 2, {0, 0, 0, 0, 1, 2, 0, 11, 12}},
      // Left of and below the destination: the source rectangle is shifted.
      {"negative position", -1, -2, 0, 0, 3, 3, {22, 23, 0, 0, 0, 0, 0, 0, 0}},
      // Negative source corner: the destination position moves instead.
      {"negative source", 0, 0, -1, -1, 3, 3, {0, 0, 0, 0, 1, 2, 0, 11, 12}},
      // Past the source's right and top edges and past the destination's.
      {"cut at the source edge", 0, 0, 2, 1, 5, 5, {13, 14, 0, 23, 24, 0, 0, 0, 0}},
      {"cut at the destination edge", 2, 2, 0, 0, 4, 3, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"no overlap", 3, 0, 0, 0, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"source outside", 0, 0, 4, 0, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"empty rectangle", 0, 0, 0, 0, 0, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"far away", -2147483647 - 1, 2147483647, 2147483647, -2147483647 - 1, 2147483647, 2147483647,
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TTavrelImage> Gray = MakeImage(TGrayscaleImage::StaticClass(), 3, 3, std::vector<float>(9, 0));
    Gray->DrawFrom(*Source, C.X, C.Y, C.SourceX, C.SourceY, C.Width, C.Height, dmOverwrite);
    EXPECT_EQ(Components(*Gray), C.Expected);
    // 36 values are 3 x 3 pixels of 4 components.
    std::unique_ptr<TTavrelImage> Rgba = MakeImage(TRGBAlphaImage::StaticClass(), 3, 3, std::vector<float>(36, 0));
    Rgba->DrawFrom(*Source, C.X, C.Y, C.SourceX, C.SourceY, C.Width, C.Height, dmOverwrite);
    std::vector<float> Reds;
    const std::vector<float> All = Components(*Rgba);
    // Gray spreads equally over red, green and blue, so every fourth value, the red one, must
    // match the gray result. The alpha is left out because dmOverwrite sets it to 255 in the drawn
    // pixels only.
    for (size_t I = 0; I < All.size(); I += 4) Reds.push_back(All[I]);
    EXPECT_EQ(Reds, C.Expected);
  }
  // The rectangle form, and Rect of an image.
  std::unique_ptr<TTavrelImage> Whole = MakeImage(TGrayscaleImage::StaticClass(), 3, 3, std::vector<float>(9, 0));
  // Same numbers as the "inside" case, so both overloads must clip alike.
  Whole->DrawFrom(*Source, 1, 1, Rectangle(0, 0, 2, 2), dmOverwrite);
  EXPECT_EQ(Components(*Whole), (std::vector<float>{0, 0, 0, 0, 1, 2, 0, 11, 12}));
  // The 4 x 3 source covers the whole 3 x 3 image and loses its fourth column, so nothing of the
  // previous draw remains.
  Whole->DrawFrom(*Source, 0, 0, Source->Rect(), dmOverwrite);
  EXPECT_EQ(Components(*Whole), (std::vector<float>{1, 2, 3, 11, 12, 13, 21, 22, 23}));
  EXPECT_TRUE(TRectangle::Equals(Source->Rect(), Rectangle(0, 0, 4, 3)));
  // The size is unsigned and exceeds the signed range. No pixels are compared afterwards; the call
  // only has to return without an exception.
  Whole->DrawFrom(*Source, 0, 0, Rectangle(-2147483647 - 1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu), dmOverwrite);
  // Only layer 0 of a 3D destination takes part.
  std::unique_ptr<TTavrelImage> Volume = MakeImage(TGrayscaleImage::StaticClass(), 1, 1, {0, 0}, 2);
  // The 4 x 4 request is cut to the single pixel of the layer, which receives source pixel (0, 0),
  // the value 1.
  Volume->DrawFrom(*Source, 0, 0, 0, 0, 4, 4, dmOverwrite);
  EXPECT_EQ(Components(*Volume), (std::vector<float>{1, 0}));
}
