// Drawing a rectangle of one image into another: clipping, and one tight loop per destination
// class, source kind and mode. The loops are templates over small reader types of the source and
// the destination, so every combination compiles to its own loop over raw bytes with no call
// per pixel.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/TavrelFormat.h"
#include "images/TavrelImages.h"
#include "images/TavrelImagesInternal.h"

namespace tavrel {

using namespace imagesinternal;

namespace {

constexpr const char* MessageClassMismatch =
    "Blend mode for this source/destination combination may be not implemented. Cannot draw pixels from image "
    "class %s to %s";
constexpr const char* MessageBaseMode =
    "Blend mode for this source/destination combination may be not implemented. Base TTavrelImage.DrawFromCore "
    "cannot draw pixels with Mode <> dmBlend or dmOverwrite, override DrawFromCore to implement this correctly, "
    "from image class %s to %s";
constexpr const char* MessageModeNotImplemented = "Blend mode not implemented (drawing from image class %s to %s)";

// Message must hold two %s, filled with the source's class name first and the destination's
// second. Being noreturn, it can end functions such as DrawWith where no mode matched.
[[noreturn]] void RaiseDrawError(const char* Message, const TTavrelImage& Source, const TTavrelImage& Dest) {
  throw EImageDrawError(Format(Message, Source.ClassName(), Dest.ClassName()));
}

// --- Source readers: the colour value s in the destination's colour space (3 channels, or
// 1 for a gray destination) and the alpha a.

struct TSourceRGB {
  static constexpr uint32_t Size = 3;
  // Compile-time flag that DrawPixel and DrawWith test with if constexpr, so the alpha arithmetic
  // is left out of the loops for this reader.
  static constexpr bool HasAlpha = false;
  static constexpr bool Premultiplied = false;
  template <int Channels>
  void Color(const uint8_t* P, uint8_t* S) const {
    if constexpr (Channels == 3) {
      S[0] = P[0];
      S[1] = P[1];
      S[2] = P[2];
    } else {
      // A gray destination gets one luminance byte: (200, 100, 50) gives (10800 + 18300 + 950) shr
      // 8 = 117.
      S[0] = GrayscaleValue(P[0], P[1], P[2]);
    }
  }
  // Needed although HasAlpha is false: the dmOverwrite branch of DrawPixel picks the alpha with an
  // ordinary conditional expression, so this call must compile for every reader.
  uint8_t Alpha(const uint8_t*) const { return 255; }
};

// The flag is a template argument so that it costs no test per pixel. It changes dmAdd alone,
// where premultiplied colours are added without a second multiplication by alpha.
template <bool APremultiplied>
struct TSourceRGBA {
  static constexpr uint32_t Size = 4;
  static constexpr bool HasAlpha = true;
  static constexpr bool Premultiplied = APremultiplied;
  template <int Channels>
  void Color(const uint8_t* P, uint8_t* S) const {
    if constexpr (Channels == 3) {
      S[0] = P[0];
      S[1] = P[1];
      S[2] = P[2];
    } else {
      S[0] = GrayscaleValue(P[0], P[1], P[2]);
    }
  }
  uint8_t Alpha(const uint8_t* P) const { return P[3]; }
};

struct TSourceGrayAlpha {
  static constexpr uint32_t Size = 2;
  static constexpr bool HasAlpha = true;
  static constexpr bool Premultiplied = false;
  template <int Channels>
  void Color(const uint8_t* P, uint8_t* S) const {
    // The one luminance byte is repeated over the destination's channels, so a gray 90 becomes
    // (90, 90, 90) in an RGB destination and stays 90 in a gray one.
    for (int K = 0; K < Channels; ++K) S[K] = P[0];
  }
  uint8_t Alpha(const uint8_t* P) const { return P[1]; }
};

struct TSourceGray {
  static constexpr uint32_t Size = 1;
  static constexpr bool HasAlpha = false;
  static constexpr bool Premultiplied = false;
  template <int Channels>
  void Color(const uint8_t* P, uint8_t* S) const {
    for (int K = 0; K < Channels; ++K) S[K] = P[0];
  }
  uint8_t Alpha(const uint8_t*) const { return 255; }
};

// A gray image read as the alpha of one fixed colour.
struct TSourceGrayAsAlpha {
  static constexpr uint32_t Size = 1;
  static constexpr bool HasAlpha = true;
  static constexpr bool Premultiplied = false;
  // Filled by position in DrawFromEightBit, so the order of these two fields matters. Both hold
  // for the whole drawing; the source bytes supply nothing but alpha.
  TVector3Byte C;
  // Luminance of C, already computed by SetAlphaColor, so a gray destination needs no conversion
  // per pixel.
  uint8_t Cl;
  template <int Channels>
  void Color(const uint8_t*, uint8_t* S) const {
    if constexpr (Channels == 3) {
      S[0] = C.X;
      S[1] = C.Y;
      S[2] = C.Z;
    } else {
      S[0] = Cl;
    }
  }
  uint8_t Alpha(const uint8_t* P) const { return P[0]; }
};

// --- Destinations: pixel size, colour channels, alpha.

template <uint32_t ASize, int AChannels, bool AHasAlpha>
struct TDestination {
  static constexpr uint32_t Size = ASize;
  // Count of colour bytes, and also the index of the alpha byte where HasAlpha is true: DrawPixel
  // addresses alpha as D[N], which is D[3] for RGBA and D[1] for gray with alpha. A destination
  // with alpha must therefore store it directly after its colours.
  static constexpr int Channels = AChannels;
  static constexpr bool HasAlpha = AHasAlpha;
};
using TDestRGBA = TDestination<4, 3, true>;
using TDestRGB = TDestination<3, 3, false>;
using TDestGray = TDestination<1, 1, false>;
using TDestGrayAlpha = TDestination<2, 1, true>;

inline uint8_t Cap255(uint32_t V) { return static_cast<uint8_t>(V > 255 ? 255 : V); }

// One destination pixel D from one source pixel S.
template <class TDst, class TSrc, TDrawMode Mode>
inline void DrawPixel(uint8_t* D, const uint8_t* S, const TSrc& Src) {
  constexpr int N = TDst::Channels;
  uint8_t C[N];
  // The colour is read into C, already in the destination's colour space, before any byte of D is
  // written; the modes below then work on N matching channels.
  Src.template Color<N>(S, C);
  // Without a destination alpha there is nothing to composite against, so dmBlendOver becomes the
  // same integer mix as dmBlend.
  if constexpr (Mode == dmBlend || (Mode == dmBlendOver && !TDst::HasAlpha)) {
    if constexpr (TSrc::HasAlpha) {
      const uint32_t A = Src.Alpha(S);
      // Both products are truncated separately, so the result can fall slightly below the exact
      // mix: D = 100, C = 200, A = 128 gives 49 + 100 = 149, not 150. The ends are exact: A = 0
      // keeps D and A = 255 gives C. A destination alpha is not touched.
      for (int K = 0; K < N; ++K) D[K] = Cap255((D[K] * (255 - A)) / 255 + (C[K] * A) / 255);
    } else {
      // An opaque source replaces the colours but leaves a destination alpha as it was, whereas
      // dmOverwrite sets it to 255.
      for (int K = 0; K < N; ++K) D[K] = C[K];
    }
  } else if constexpr (Mode == dmBlendOver) {
    // Floating-point composite of a source with alpha over a destination with alpha.
    const float SA = ByteToFloat(Src.Alpha(S));
    const float DA = ByteToFloat(D[N]);
    // Share of the old destination colour that still shows through the source. SA + WD equals
    // OutA, so the division below yields a weighted average of the two colours.
    const float WD = (1 - SA) * DA;
    const float OutA = (1 - DA) * SA + DA;
    // OutA is 0 when both pixels are fully transparent; skipping them avoids a division by zero
    // and keeps the destination bytes. With SA = DA = 0.5, C = 200 and D = 100, WD is 0.25 and
    // OutA 0.75, so the colour is 125 / 0.75, about 166.7, and the alpha 191.25 before rounding.
    if (OutA > 0) {
      for (int K = 0; K < N; ++K)
        D[K] = RoundLow8((static_cast<float>(C[K]) * SA + static_cast<float>(D[K]) * WD) / OutA);
      D[N] = RoundLow8(255 * OutA);
    }
  } else if constexpr (Mode == dmMultiply) {
    if constexpr (TSrc::HasAlpha) {
      const uint32_t A = Src.Alpha(S);
      if constexpr (TDst::HasAlpha) {
        // With alpha on both sides the source alpha does not weight the colours; it only scales
        // the destination alpha below. 200 times 128 gives 25600 / 255 = 100; a white source keeps
        // the colour and a black one gives 0.
        for (int K = 0; K < N; ++K) D[K] = static_cast<uint8_t>((D[K] * uint32_t(C[K])) / 255);
        D[N] = static_cast<uint8_t>((D[N] * A) / 255);
      } else {
        // Here the source alpha mixes the old colour with the product: D = 200, C = 128, A = 128
        // has the product 100 and gives 99 + 50 = 149.
        for (int K = 0; K < N; ++K)
          D[K] = Cap255((D[K] * (255 - A)) / 255 + (((D[K] * uint32_t(C[K])) / 255) * A) / 255);
      }
    } else {
      for (int K = 0; K < N; ++K) D[K] = static_cast<uint8_t>((D[K] * uint32_t(C[K])) / 255);
    }
  } else if constexpr (Mode == dmOverwrite) {
    for (int K = 0; K < N; ++K) D[K] = C[K];
    // The source alpha is copied, not combined; sources without alpha make the pixel opaque.
    if constexpr (TDst::HasAlpha) D[N] = TSrc::HasAlpha ? Src.Alpha(S) : 255;
  } else if constexpr (Mode == dmAdd) {
    if constexpr (TSrc::HasAlpha && !TSrc::Premultiplied) {
      const uint32_t A = Src.Alpha(S);
      // D = 200, C = 100, A = 128 adds 50 and gives 250; with A = 255 the sum 300 is capped at
      // 255. The destination alpha stays.
      for (int K = 0; K < N; ++K) D[K] = Cap255(D[K] + (C[K] * A) / 255);
    } else {
      // Reached by opaque sources and by premultiplied RGBA, whose colours already carry the
      // weight.
      for (int K = 0; K < N; ++K) D[K] = Cap255(uint32_t(D[K]) + C[K]);
    }
  }
}

// The rectangle: Height rows, each Width pixels, row start addresses once per row.
template <class TDst, class TSrc, TDrawMode Mode>
void DrawRows(TTavrelImage& Dest, const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
              int32_t Width, int32_t Height, const TSrc& Src) {
  for (int32_t K = 0; K < Height; ++K) {
    // Dest and Source are typed as the base class, so PixelPtr returns byte pointers and the steps
    // below count bytes. The casts rely on DrawFrom having clipped the coordinates to non-negative
    // values.
    uint8_t* D = Dest.PixelPtr(uint32_t(X), uint32_t(Y + K));
    const uint8_t* S = Source.PixelPtr(uint32_t(SourceX), uint32_t(SourceY + K));
    for (int32_t I = 0; I < Width; ++I) {
      DrawPixel<TDst, TSrc, Mode>(D, S, Src);
      D += TDst::Size;
      S += TSrc::Size;
    }
  }
}

// Chooses the loop by mode; raises before drawing for a mode the pair does not handle.
template <class TDst, class TSrc>
void DrawWith(TTavrelImage& Dest, const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
              int32_t Width, int32_t Height, TDrawMode Mode, const TSrc& Src) {
  // Turns the run-time mode into a template argument once per rectangle, which keeps the mode test
  // out of the pixel loops.
  switch (Mode) {
    case dmBlend:
      DrawRows<TDst, TSrc, dmBlend>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Src);
      return;
    case dmBlendOver:
      // A source without alpha has no dmBlendOver loop, whatever the destination; it falls through
      // to the error at the end.
      if constexpr (TSrc::HasAlpha) {
        DrawRows<TDst, TSrc, dmBlendOver>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Src);
        return;
      }
      break;
    case dmMultiply:
      DrawRows<TDst, TSrc, dmMultiply>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Src);
      return;
    case dmOverwrite:
      DrawRows<TDst, TSrc, dmOverwrite>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Src);
      return;
    case dmAdd:
      DrawRows<TDst, TSrc, dmAdd>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Src);
      return;
  }
  RaiseDrawError(MessageModeNotImplemented, Source, Dest);
}

// The source reader chosen by the source's class; false for a class without one.
template <class TDst>
bool DrawFromEightBit(TTavrelImage& Dest, const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX,
                      int32_t SourceY, int32_t Width, int32_t Height, TDrawMode Mode) {
  if (Source.InheritsFrom(TRGBImage::StaticClass())) {
    DrawWith<TDst>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Mode, TSourceRGB{});
  } else if (Source.InheritsFrom(TRGBAlphaImage::StaticClass())) {
    // Premultiplied is read once here and fixed into the reader type.
    if (static_cast<const TRGBAlphaImage&>(Source).Premultiplied())
      DrawWith<TDst>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Mode, TSourceRGBA<true>{});
    else
      DrawWith<TDst>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Mode, TSourceRGBA<false>{});
  } else if (Source.InheritsFrom(TGrayscaleAlphaImage::StaticClass())) {
    DrawWith<TDst>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Mode, TSourceGrayAlpha{});
  } else if (Source.InheritsFrom(TGrayscaleImage::StaticClass())) {
    const TGrayscaleImage& G = static_cast<const TGrayscaleImage&>(Source);
    if (G.ValuesAsAlpha()) {
      DrawWith<TDst>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Mode,
                     TSourceGrayAsAlpha{G.AlphaColor(), G.AlphaColorGray()});
    } else {
      // A plain gray image into a plain gray image is the one copy between equal classes that
      // has its own routine; in dmBlendOver it fails as the base routine would.
      if (std::is_same_v<TDst, TDestGray> && Mode == dmBlendOver) RaiseDrawError(MessageBaseMode, Source, Dest);
      // Gray counts as an opaque colour here, so dmBlendOver into the other destinations raises
      // the error in DrawWith.
      DrawWith<TDst>(Dest, Source, X, Y, SourceX, SourceY, Width, Height, Mode, TSourceGray{});
    }
  } else {
    // Float images end here. Callers then use the base routine, which raises the class mismatch
    // error because the classes differ.
    return false;
  }
  return true;
}

}  // namespace

void TTavrelImage::DrawFrom(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
                            int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode) {
  // 64-bit copies, so that no step of the clipping overflows.
  int64_t DX = X, DY = Y, SX = SourceX, SY = SourceY, SW = SourceWidth, SH = SourceHeight;
  // Cutting columns on the left moves the source start along and shrinks the width: X = -3,
  // SourceX = 0, width 10 becomes DX = 0, SX = 3, SW = 7.
  if (DX < 0) {
    SX -= DX;
    SW += DX;
    DX = 0;
  }
  if (DY < 0) {
    SY -= DY;
    SH += DY;
    DY = 0;
  }
  // Runs after the destination step, which may already have raised SX. It can only increase DX, so
  // DX stays non-negative: X = -3, SourceX = -5, width 10 first gives SX = -2, SW = 7, then DX =
  // 2, SX = 0, SW = 5.
  if (SX < 0) {
    DX -= SX;
    SW += SX;
    SX = 0;
  }
  if (SY < 0) {
    DY -= SY;
    SH += SY;
    SY = 0;
  }
  // The width left after both images' right edges are applied. It is zero or negative when the
  // rectangles miss each other or the requested size is not positive.
  const int64_t W = std::min({SW, int64_t(Width()) - DX, int64_t(Source.Width()) - SX});
  const int64_t H = std::min({SH, int64_t(Height()) - DY, int64_t(Source.Height()) - SY});
  // An empty result draws nothing and raises nothing, even for a mode or class pair that
  // DrawFromCore would refuse. The casts back to 32 bits lose nothing, since image sides are at
  // most 65535.
  if (W > 0 && H > 0 && SX < int64_t(Source.Width()) && SY < int64_t(Source.Height()))
    DrawFromCore(Source, int32_t(DX), int32_t(DY), int32_t(SX), int32_t(SY), int32_t(W), int32_t(H), Mode);
}

void TTavrelImage::DrawFromCore(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
                                int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode) {
  // Demands exactly the same class, not a descendant, so both images share one pixel size and
  // layout and rows can be copied as bytes. Both checks come before the first row, so a refused
  // draw leaves this image unchanged.
  if (!(Source.ClassType() == ClassType())) RaiseDrawError(MessageClassMismatch, Source, *this);
  if (Mode != dmBlend && Mode != dmOverwrite) RaiseDrawError(MessageBaseMode, Source, *this);
  const size_t RowBytes = size_t(SourceWidth) * PixelSize();
  // Rows are copied one by one because the two images may differ in width. memmove allows the two
  // byte ranges of a row to overlap when an image is drawn into itself.
  for (int32_t K = 0; K < SourceHeight; ++K)
    std::memmove(PixelPtr(uint32_t(X), uint32_t(Y + K)), Source.PixelPtr(uint32_t(SourceX), uint32_t(SourceY + K)),
                 RowBytes);
}

void TRGBAlphaImage::DrawFromCore(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
                                  int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode) {
  if (!DrawFromEightBit<TDestRGBA>(*this, Source, X, Y, SourceX, SourceY, SourceWidth, SourceHeight, Mode))
    TTavrelImage::DrawFromCore(Source, X, Y, SourceX, SourceY, SourceWidth, SourceHeight, Mode);
}

void TRGBImage::DrawFromCore(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
                             int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode) {
  // RGB into RGB has its own routine only for the modes that change the colours; the others
  // copy (or fail) in the base routine.
  const bool RGBSource = Source.InheritsFrom(TRGBImage::StaticClass());
  // The order of the operands matters: for an RGB source in the copying modes, the left side is
  // true and DrawFromEightBit is not called, so whole rows are moved at once. dmBlendOver takes
  // the same way and raises the base routine's mode error.
  if ((RGBSource && Mode != dmMultiply && Mode != dmAdd) ||
      !DrawFromEightBit<TDestRGB>(*this, Source, X, Y, SourceX, SourceY, SourceWidth, SourceHeight, Mode))
    TTavrelImage::DrawFromCore(Source, X, Y, SourceX, SourceY, SourceWidth, SourceHeight, Mode);
}

void TGrayscaleImage::DrawFromCore(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX, int32_t SourceY,
                                   int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode) {
  // Colour sources are reduced to luminance on the way in, and dmBlendOver mixes as dmBlend does,
  // because this destination stores no alpha.
  if (!DrawFromEightBit<TDestGray>(*this, Source, X, Y, SourceX, SourceY, SourceWidth, SourceHeight, Mode))
    TTavrelImage::DrawFromCore(Source, X, Y, SourceX, SourceY, SourceWidth, SourceHeight, Mode);
}

void TGrayscaleAlphaImage::DrawFromCore(const TTavrelImage& Source, int32_t X, int32_t Y, int32_t SourceX,
                                        int32_t SourceY, int32_t SourceWidth, int32_t SourceHeight, TDrawMode Mode) {
  // Colour sources are reduced to luminance, while their alpha still takes part: dmOverwrite from
  // RGBA stores luminance and the source alpha.
  if (!DrawFromEightBit<TDestGrayAlpha>(*this, Source, X, Y, SourceX, SourceY, SourceWidth, SourceHeight, Mode))
    TTavrelImage::DrawFromCore(Source, X, Y, SourceX, SourceY, SourceWidth, SourceHeight, Mode);
}

}  // namespace tavrel
