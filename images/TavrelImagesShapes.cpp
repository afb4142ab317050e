// Soft-edged shapes drawn into images: filled and outlined ellipses and rectangles, thick lines.
// The geometry (scan box, coverage weight) is written once as templates over a plotter that
// blends one pixel; the 8-bit classes plot on raw bytes with the colour converted once per call,
// the float classes through GetColor and SetColor. All geometry is in single precision; pixel
// (j, i) sits at the integer position (j, i) with no half-pixel offset.
#include <algorithm>
#include <cmath>

#include "images/TavrelImages.h"
#include "images/TavrelImagesInternal.h"

namespace tavrel {

using namespace imagesinternal;

namespace {

// The rows or columns Round(Low) .. Round(High) that lie inside 0 .. Count - 1.
struct TScanRange {
  // Signed, so an empty range can be expressed as Last below First; the loops over it then make no
  // pass.
  int64_t First, Last;
};

// Low = -2.3, High = 3.6 and Count = 3 give 0 .. 2: the ends round to -2 and 4 and are then
// clipped. Count is widened before the subtraction, since 0 - 1 in uint32_t would wrap to a huge
// last index instead of -1.
TScanRange ScanRange(float Low, float High, uint32_t Count) {
  return {std::max<int64_t>(RoundToInt(Low), 0), std::min<int64_t>(RoundToInt(High), int64_t(Count) - 1)};
}

// --- Plotters

// Float classes: the colour through the accessors, composited with the pixel's alpha.
struct TGenericPlotter {
  TTavrelImage& Image;
  TVector3 C;

  void Plot(uint32_t J, uint32_t I, float A) const {
    const TTavrelColor Cur = Image.GetColor(J, I, 0);
    // The old pixel counts with what the new colour leaves uncovered. With A = 0.5 over a pixel of
    // alpha 0.5, WD is 0.25 and OutA is 0.75, so the result is two thirds new colour and one third
    // old.
    const float WD = (1 - A) * Cur.W;
    const float OutA = (1 - Cur.W) * A + Cur.W;
    TTavrelColor New = Cur;
    // With a transparent colour on a transparent pixel OutA is 0; the test avoids dividing by it
    // and keeps the stored colour.
    if (OutA > 0) {
      New.X = (C.X * A + Cur.X * WD) / OutA;
      New.Y = (C.Y * A + Cur.Y * WD) / OutA;
      New.Z = (C.Z * A + Cur.Z * WD) / OutA;
    }
    New.W = OutA;
    Image.SetColor(J, I, 0, New);
  }
};

// 8-bit classes: Channels colour bytes, then an alpha byte when HasAlpha.
template <uint32_t PixelSize, int Channels, bool HasAlpha>
struct TBytePlotter {
  uint8_t* Pixels;
  uint32_t Width;
  float C[Channels];

  void Plot(uint32_t J, uint32_t I, float A) const {
    // Computed in size_t, because row times width times pixel size can exceed 32 bits in a large
    // image.
    uint8_t* P = Pixels + (size_t(I) * Width + J) * PixelSize;
    if constexpr (HasAlpha) {
      const float DA = ByteToFloat(P[Channels]);
      const float WD = (1 - A) * DA;
      const float OutA = (1 - DA) * A + DA;
      if (OutA > 0)
        for (int K = 0; K < Channels; ++K) P[K] = RoundLow8((C[K] * A + static_cast<float>(P[K]) * WD) / OutA);
      P[Channels] = RoundLow8(255 * OutA);
    } else {
      // With no stored alpha the pixel counts as opaque, and the weights A and 1 - A already sum
      // to 1: colour 200 over 100 at A = 0.25 gives 50 + 75 = 125.
      for (int K = 0; K < Channels; ++K) P[K] = RoundLow8(C[K] * A + static_cast<float>(P[K]) * (1 - A));
    }
  }
};

using TRGBAlphaPlotter = TBytePlotter<4, 3, true>;
using TRGBPlotter = TBytePlotter<3, 3, false>;
using TGrayscaleAlphaPlotter = TBytePlotter<2, 1, true>;
using TGrayscalePlotter = TBytePlotter<1, 1, false>;

// The colour bytes of RGB and RGBA images: the low 8 bits of Trunc(255 * component).
template <class TPlotter>
TPlotter RGBPlotter(TTavrelImage& Image, const TTavrelColor& Color) {
  // The braces fill Pixels, Width and C in declaration order, so the fields of TBytePlotter must
  // keep that order. Color.W is not stored; it travels separately as the A of the geometry
  // templates.
  return TPlotter{static_cast<uint8_t*>(Image.RawPixels()),
                  Image.Width(),
                  {static_cast<float>(TruncLow8(255 * Color.X)), static_cast<float>(TruncLow8(255 * Color.Y)),
                   static_cast<float>(TruncLow8(255 * Color.Z))}};
}

// The colour byte of gray images: the luminance of the rounded bytes.
template <class TPlotter>
TPlotter GrayPlotter(TTavrelImage& Image, const TTavrelColor& Color) {
  return TPlotter{static_cast<uint8_t*>(Image.RawPixels()),
                  Image.Width(),
                  {static_cast<float>(GrayscaleValue(Vector3ToBytes(Color.XYZ())))}};
}

// --- Geometry

template <class TPlotter>
void FillEllipseT(const TPlotter& P, uint32_t W, uint32_t H, float X, float Y, float RadiusX, float RadiusY,
                  float A) {
  // Hv below is 1 at the centre and 0 on the outline; under Edge the shape fades. Radii of 10 give
  // Edge = 0.2, and a pixel 9 from the centre along an axis has Hv = 0.19 and gets 0.95 of A, so
  // the fade is about one pixel wide.
  const float Edge = 1 / RadiusX + 1 / RadiusY;
  const TScanRange Rows = ScanRange(Y - RadiusY, Y + RadiusY, H);
  const TScanRange Columns = ScanRange(X - RadiusX, X + RadiusX, W);
  for (int64_t I = Rows.First; I <= Rows.Last; ++I) {
    const float TY = (static_cast<float>(I) - Y) / RadiusY;
    for (int64_t J = Columns.First; J <= Columns.Last; ++J) {
      const float TX = (static_cast<float>(J) - X) / RadiusX;
      const float Hv = 1 - TY * TY - TX * TX;
      // Negated so that NaN is skipped as well: a radius of 0 makes 0 / 0 where a pixel falls on
      // the centre.
      if (!(Hv >= 0)) continue;
      const float Alpha = Hv < Edge ? A * Hv / Edge : A;
      P.Plot(uint32_t(J), uint32_t(I), Alpha);
    }
  }
}

// Draws the ring between two ellipses: Ho is positive inside the outer one, Hi inside the inner
// one. LineWidth is taken off both radii, so the stroke grows inwards and the outer size stays.
template <class TPlotter>
void DrawEllipseT(const TPlotter& P, uint32_t W, uint32_t H, float X, float Y, float RadiusX, float RadiusY,
                  float LineWidth, float A) {
  const float InnerX = RadiusX - LineWidth, InnerY = RadiusY - LineWidth;
  const float OuterEdge = 1 / RadiusX + 1 / RadiusY;
  // The inner fade lies in the hole, past the full line width. Radii of 10 with LineWidth 2 give
  // inner radii of 8 and InnerEdge = 0.25; a pixel 7 from the centre has Hi = 0.234 and keeps
  // about 0.06 of its weight.
  const float InnerEdge = 1 / InnerX + 1 / InnerY;
  const TScanRange Rows = ScanRange(Y - RadiusY, Y + RadiusY, H);
  const TScanRange Columns = ScanRange(X - RadiusX, X + RadiusX, W);
  for (int64_t I = Rows.First; I <= Rows.Last; ++I) {
    const float DY = static_cast<float>(I) - Y;
    const float TYo = DY / RadiusY, TYi = DY / InnerY;
    for (int64_t J = Columns.First; J <= Columns.Last; ++J) {
      const float DX = static_cast<float>(J) - X;
      const float TXo = DX / RadiusX, TXi = DX / InnerX;
      const float Ho = 1 - TYo * TYo - TXo * TXo;
      const float Hi = 1 - TYi * TYi - TXi * TXi;
      if (!(Ho >= 0 && Hi <= InnerEdge)) continue;
      float Alpha = Ho < OuterEdge ? A * Ho / OuterEdge : A;
      if (Hi > 0) Alpha = Alpha * (1 - Hi / InnerEdge);
      P.Plot(uint32_t(J), uint32_t(I), Alpha);
    }
  }
}

// The box of a rectangle: sorted corners, the low sides raised to 0, the high sides lowered to
// the image size.
struct TBox {
  float Left, Right, Bottom, Top;
};

// Corners may come in any order: X1 = 8, X2 = 3 gives Left 3, Right 8. Outside the image the sides
// can cross: 20 .. 30 in an image 10 wide becomes Left 20, Right 10, and the scan from 19 to 9 is
// empty.
TBox RectangleBox(float X1, float Y1, float X2, float Y2, uint32_t W, uint32_t H) {
  TBox B;
  if (X2 > X1) {
    B.Left = X1;
    B.Right = X2;
  } else {
    B.Left = X2;
    B.Right = X1;
  }
  if (Y2 > Y1) {
    B.Bottom = Y1;
    B.Top = Y2;
  } else {
    B.Bottom = Y2;
    B.Top = Y1;
  }
  // Clipping moves the side itself, so an outline that starts left of the image has its left
  // border drawn at column 0.
  if (B.Left < 0) B.Left = 0;
  if (B.Bottom < 0) B.Bottom = 0;
  if (B.Right > static_cast<float>(W)) B.Right = static_cast<float>(W);
  if (B.Top > static_cast<float>(H)) B.Top = static_cast<float>(H);
  return B;
}

template <class TPlotter>
void FillRectangleT(const TPlotter& P, uint32_t W, uint32_t H, float X1, float Y1, float X2, float Y2, float A) {
  const TBox B = RectangleBox(X1, Y1, X2, Y2, W, H);
  const TScanRange Rows = ScanRange(B.Bottom - 1, B.Top + 1, H);
  const TScanRange Columns = ScanRange(B.Left - 1, B.Right + 1, W);
  for (int64_t I = Rows.First; I <= Rows.Last; ++I) {
    const float FI = static_cast<float>(I);
    // Full weight between the sides, then a linear drop over one pixel outside them: with Bottom =
    // 2.5, row 2 gets 0.5.
    const float WY = FI < B.Bottom ? 1 - (B.Bottom - FI) : FI > B.Top ? 1 - (FI - B.Top) : 1;
    for (int64_t J = Columns.First; J <= Columns.Last; ++J) {
      const float FJ = static_cast<float>(J);
      const float WX = FJ < B.Left ? 1 - (B.Left - FJ) : FJ > B.Right ? 1 - (FJ - B.Right) : 1;
      const float Wt = std::min(WX, WY);
      // ScanRange rounds, so it can include a position more than a pixel away, such as column 1
      // for Left = 2.4, where the weight is -0.4. Such weights must be dropped before the squaring
      // below makes them positive.
      if (!(Wt > 0)) continue;
      P.Plot(uint32_t(J), uint32_t(I), Wt * Wt * A);
    }
  }
}

// The first matching test decides, so their order matters: the fade outside, the solid band, then
// a one-pixel fade into the open middle. With Left = 2.5 and LineWidth = 1, far from the other
// sides, column 2 gets 0.5, column 3 gets 1, column 4 gets 0.5 and column 5 nothing.
template <class TPlotter>
void DrawRectangleT(const TPlotter& P, uint32_t W, uint32_t H, float X1, float Y1, float X2, float Y2,
                    float LineWidth, float A) {
  const TBox B = RectangleBox(X1, Y1, X2, Y2, W, H);
  const TScanRange Rows = ScanRange(B.Bottom - 1, B.Top + 1, H);
  const TScanRange Columns = ScanRange(B.Left - 1, B.Right + 1, W);
  for (int64_t I = Rows.First; I <= Rows.Last; ++I) {
    const float FI = static_cast<float>(I);
    for (int64_t J = Columns.First; J <= Columns.Last; ++J) {
      const float FJ = static_cast<float>(J);
      float Wt;
      if (FJ < B.Left)
        Wt = 1 - (B.Left - FJ);
      else if (FI < B.Bottom)
        Wt = 1 - (B.Bottom - FI);
      else if (FJ > B.Right)
        Wt = 1 - (FJ - B.Right);
      else if (FI > B.Top)
        Wt = 1 - (FI - B.Top);
      else if (FJ < B.Left + LineWidth || FI < B.Bottom + LineWidth || FJ > B.Right - LineWidth ||
               FI > B.Top - LineWidth)
        Wt = 1;
      else if (FJ < B.Left + LineWidth + 1)
        Wt = B.Left + LineWidth + 1 - FJ;
      else if (FI < B.Bottom + LineWidth + 1)
        Wt = B.Bottom + LineWidth + 1 - FI;
      else if (FJ > B.Right - LineWidth - 1)
        Wt = FJ - (B.Right - LineWidth - 1);
      else if (FI > B.Top - LineWidth - 1)
        Wt = FI - (B.Top - LineWidth - 1);
      else
        Wt = 0;
      if (!(Wt > 0)) continue;
      P.Plot(uint32_t(J), uint32_t(I), Wt * Wt * A);
    }
  }
}

template <class TPlotter>
void DrawLineT(const TPlotter& P, uint32_t W, uint32_t H, float X1, float Y1, float X2, float Y2, float LineWidth,
               float A) {
  // These limits only bound the scan. Direction and distances use the unclipped ends, so a line
  // that leaves the image keeps its slope.
  float MinX = std::min(X1, X2), MaxX = std::max(X1, X2);
  float MinY = std::min(Y1, Y2), MaxY = std::max(Y1, Y2);
  if (MinX < 0) MinX = 0;
  if (MinY < 0) MinY = 0;
  if (MaxX > static_cast<float>(W)) MaxX = static_cast<float>(W);
  if (MaxY > static_cast<float>(H)) MaxY = static_cast<float>(H);
  // The direction follows the argument order; a segment of length 0 gives NaN here, and then
  // only the round caps below draw.
  const float DX = X2 - X1, DY = Y2 - Y1;
  const float Len = std::sqrt(DX * DX + DY * DY);
  const float UX = DX / Len, UY = DY / Len;
  const float Span = DX * UX + DY * UY;
  const float Half = LineWidth * 0.5f;
  const float Core = Half * Half;
  // Core and Soft are in squared pixels, which spares a square root per pixel. LineWidth = 4 gives
  // Core = 4 and a fade that ends at 8.5, about 2.9 pixels from the axis; Q = 6 weighs 2.5 / 4.5,
  // or 0.56.
  const float Soft = LineWidth + 0.5f;
  const auto Weight = [Core, Soft](float Q) -> float {
    if (Q < Core) return 1;
    if (Q < Core + Soft) return (Core + Soft - Q) / Soft;
    return 0;
  };
  // Half + 1 is margin enough: its square is Core + LineWidth + 1, more than the Core + Soft at
  // which the weight reaches 0.
  const TScanRange Rows = ScanRange(MinY - Half - 1, MaxY + Half + 1, H);
  const TScanRange Columns = ScanRange(MinX - Half - 1, MaxX + Half + 1, W);
  for (int64_t I = Rows.First; I <= Rows.Last; ++I) {
    const float RY = static_cast<float>(I) - Y1;
    for (int64_t J = Columns.First; J <= Columns.Last; ++J) {
      const float RX = static_cast<float>(J) - X1;
      const float D1 = RX * RX + RY * RY;
      const float T = RX * UX + RY * UY;
      float Wt;
      if (0 <= T && T <= Span) {
        // The squared distance from the axis, by Pythagoras. For a line from (0, 0) to (10, 0),
        // pixel (3, 2) has D1 = 13 and T = 3, which leaves 4. A slightly negative result from
        // rounding still counts as core.
        Wt = Weight(D1 - T * T);
      } else {
        Wt = Weight(D1);
        // The cap at the second end is tried only when the one at the first end misses the pixel.
        if (Wt == 0) {
          const float EX = static_cast<float>(J) - X2, EY = static_cast<float>(I) - Y2;
          Wt = Weight(EX * EX + EY * EY);
        }
      }
      if (!(Wt > 0)) continue;
      P.Plot(uint32_t(J), uint32_t(I), A * Wt);
    }
  }
}

}  // namespace

// --- The generic versions (float classes)

void TTavrelImage::FillEllipse(float X, float Y, float RadiusX, float RadiusY, const TTavrelColor& Color) {
  // An empty image needs no test here: a width or height of 0 gives an empty scan range, so the
  // plotter is not called.
  FillEllipseT(TGenericPlotter{*this, Color.XYZ()}, FWidth, FHeight, X, Y, RadiusX, RadiusY, Color.W);
}
void TTavrelImage::DrawEllipse(float X, float Y, float RadiusX, float RadiusY, float LineWidth,
                               const TTavrelColor& Color) {
  DrawEllipseT(TGenericPlotter{*this, Color.XYZ()}, FWidth, FHeight, X, Y, RadiusX, RadiusY, LineWidth, Color.W);
}
void TTavrelImage::FillRectangle(float X1, float Y1, float X2, float Y2, const TTavrelColor& Color) {
  FillRectangleT(TGenericPlotter{*this, Color.XYZ()}, FWidth, FHeight, X1, Y1, X2, Y2, Color.W);
}
void TTavrelImage::DrawRectangle(float X1, float Y1, float X2, float Y2, float LineWidth, const TTavrelColor& Color) {
  DrawRectangleT(TGenericPlotter{*this, Color.XYZ()}, FWidth, FHeight, X1, Y1, X2, Y2, LineWidth, Color.W);
}
// LineWidth is the full thickness, half on each side of the segment, whereas the outlines of
// ellipses and rectangles grow inwards.
void TTavrelImage::DrawLine(float X1, float Y1, float X2, float Y2, float LineWidth, const TTavrelColor& Color) {
  DrawLineT(TGenericPlotter{*this, Color.XYZ()}, FWidth, FHeight, X1, Y1, X2, Y2, LineWidth, Color.W);
}

// --- The byte-level versions

#define TAVREL_DEFINE_SHAPES(NAME, PLOTTER)                                                                    \
  void NAME::FillEllipse(float X, float Y, float RadiusX, float RadiusY, const TTavrelColor& Color) {          \
    if (IsEmpty()) return;                                                                                     \
    FillEllipseT(PLOTTER(*this, Color), FWidth, FHeight, X, Y, RadiusX, RadiusY, Color.W);                     \
  }                                                                                                            \
  void NAME::DrawEllipse(float X, float Y, float RadiusX, float RadiusY, float LineWidth,                     \
                         const TTavrelColor& Color) {                                                          \
    if (IsEmpty()) return;                                                                                     \
    DrawEllipseT(PLOTTER(*this, Color), FWidth, FHeight, X, Y, RadiusX, RadiusY, LineWidth, Color.W);          \
  }                                                                                                            \
  void NAME::FillRectangle(float X1, float Y1, float X2, float Y2, const TTavrelColor& Color) {                \
    if (IsEmpty()) return;                                                                                     \
    FillRectangleT(PLOTTER(*this, Color), FWidth, FHeight, X1, Y1, X2, Y2, Color.W);                           \
  }                                                                                                            \
  void NAME::DrawRectangle(float X1, float Y1, float X2, float Y2, float LineWidth, const TTavrelColor& Color) { \
    if (IsEmpty()) return;                                                                                     \
    DrawRectangleT(PLOTTER(*this, Color), FWidth, FHeight, X1, Y1, X2, Y2, LineWidth, Color.W);                \
  }                                                                                                            \
  void NAME::DrawLine(float X1, float Y1, float X2, float Y2, float LineWidth, const TTavrelColor& Color) {     \
    if (IsEmpty()) return;                                                                                     \
    DrawLineT(PLOTTER(*this, Color), FWidth, FHeight, X1, Y1, X2, Y2, LineWidth, Color.W);                     \
  }

// The plotter must be a single macro argument, so it may not contain a bare comma; the aliases
// hide the three template parameters. Each alias has to match the pixel layout of its class,
// because the bytes are written directly. IsEmpty is asked before the factory fetches the raw
// pixels.
TAVREL_DEFINE_SHAPES(TRGBAlphaImage, RGBPlotter<TRGBAlphaPlotter>)
TAVREL_DEFINE_SHAPES(TRGBImage, RGBPlotter<TRGBPlotter>)
TAVREL_DEFINE_SHAPES(TGrayscaleAlphaImage, GrayPlotter<TGrayscaleAlphaPlotter>)
TAVREL_DEFINE_SHAPES(TGrayscaleImage, GrayPlotter<TGrayscalePlotter>)

#undef TAVREL_DEFINE_SHAPES

}  // namespace tavrel
