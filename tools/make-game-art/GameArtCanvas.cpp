/*
 * Paints float colours onto a canvas by testing pixel centres against signed distance functions,
 * then converts the result to byte images. The shape builders return a TShape holding a distance
 * function and a bounding box; Union, Subtract and Rotated wrap such shapes again, so one test
 * walks the whole nest. Fill turns distance into coverage, and Fill, Paint, Text and Over all end
 * in Blend, which holds the compositing rule for straight alpha and does no bounds check. Later
 * calls lie over earlier ones, except DropShadow, which works underneath what is already drawn.
 * Canvas rows run from the top; RGBA and RGB flip them.
 */
#include "GameArtCanvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/TavrelUnicode.h"
#include "images/TavrelImages.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace gameart {

using namespace tavrel;

// T is not clamped: a value outside 0..1 runs past A or B, so callers with an open range clamp it
// first.
TRgba Mix(const TRgba& A, const TRgba& B, float T) {
  return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T};
}

// F above 1 brightens and may push a channel over 1; nothing is cut off until ToByte.
TRgba Shade(const TRgba& C, float F) { return {C.R * F, C.G * F, C.B * F, C.A}; }

TRgba Hsv(float H, float S, float V, float A) {
  // Wraps the hue, so 1.25 means 0.25, then scales it to six sectors: 1.5 is sector 1, halfway
  // through. The % 6 below catches a tiny negative hue whose wrapped value rounds up to exactly 1.
  H = (H - std::floor(H)) * 6;
  const int I = static_cast<int>(H) % 6;
  const float F = H - std::floor(H), P = V * (1 - S), Q = V * (1 - S * F), T = V * (1 - S * (1 - F));
  switch (I) {
    case 0: return {V, T, P, A};
    case 1: return {Q, V, P, A};
    case 2: return {P, V, T, A};
    case 3: return {P, Q, V, A};
    case 4: return {T, P, V, A};
    default: return {V, P, Q, A};
  }
}

uint32_t Hash(std::string_view Text) {
  uint32_t H = 2166136261u;
  for (const char C : Text) {
    // The cast keeps the bytes of UTF-8 text from being sign-extended where char is signed, so the
    // hash is the same on each platform.
    H ^= static_cast<uint8_t>(C);
    H *= 16777619u;
  }
  return H;
}

float HashUnit(uint32_t H, int Salt) {
  // Salt picks one of many unrelated numbers from the same hash, so a picture can vary several
  // features independently. Reusing a salt with the same H gives the same number again.
  uint32_t X = H ^ (static_cast<uint32_t>(Salt) * 0x9E3779B9u);
  X ^= X >> 16;
  X *= 0x7FEB352Du;
  X ^= X >> 15;
  X *= 0x846CA68Bu;
  X ^= X >> 16;
  // A float holds 24 bits exactly, so the result stays strictly below 1 and HashUnit * 6 cast to
  // int can't reach 6.
  return static_cast<float>(X & 0xFFFFFF) / static_cast<float>(0x1000000);
}

TShape Circle(float X, float Y, float R) {
  return {[=](float PX, float PY) { return std::hypot(PX - X, PY - Y) - R; }, X - R, Y - R, X + R, Y + R};
}

TShape Ellipse(float X, float Y, float RX, float RY) {
  // A scaled circle: close enough to a distance near the edge for a one-pixel soft edge.
  const float M = std::min(RX, RY);
  // RX and RY must not be zero. Along the longer axis the value comes out too small: with radii 50
  // and 36, a point 1 pixel outside the long end gives 0.72.
  return {[=](float PX, float PY) {
            const float DX = (PX - X) / RX, DY = (PY - Y) / RY;
            return (std::sqrt(DX * DX + DY * DY) - 1) * M;
          },
          X - RX, Y - RY, X + RX, Y + RY};
}

// Round should not exceed the smaller half size, or the sides no longer match HalfW and HalfH. For
// Box(32, 32, 30, 30, 9) the corner (62, 62) gives hypot(9, 9) - 9 = 3.7, so it lies outside the
// rounded corner.
TShape Box(float X, float Y, float HalfW, float HalfH, float Round) {
  return {[=](float PX, float PY) {
            const float QX = std::abs(PX - X) - HalfW + Round, QY = std::abs(PY - Y) - HalfH + Round;
            return std::hypot(std::max(QX, 0.0f), std::max(QY, 0.0f)) + std::min(std::max(QX, QY), 0.0f) - Round;
          },
          X - HalfW, Y - HalfH, X + HalfW, Y + HalfH};
}

TShape Segment(float AX, float AY, float BX, float BY, float R) {
  return {[=](float PX, float PY) {
            const float VX = BX - AX, VY = BY - AY, WX = PX - AX, WY = PY - AY;
            const float L = VX * VX + VY * VY;
            // T is the nearest point along the segment; clamping it to the ends gives the round
            // caps. With both ends equal L is 0 and the shape becomes a disc of radius R.
            const float T = L > 0 ? std::clamp((WX * VX + WY * VY) / L, 0.0f, 1.0f) : 0;
            return std::hypot(WX - VX * T, WY - VY * T) - R;
          },
          std::min(AX, BX) - R, std::min(AY, BY) - R, std::max(AX, BX) + R, std::max(AY, BY) + R};
}

TShape Polygon(std::vector<float> Points) {
  if (Points.size() < 6 || Points.size() % 2 != 0) throw std::runtime_error("A polygon needs three points or more");
  // The bounds are gathered before the points are moved into the function below.
  float X0 = 1e9f, Y0 = 1e9f, X1 = -1e9f, Y1 = -1e9f;
  for (size_t I = 0; I < Points.size(); I += 2) {
    X0 = std::min(X0, Points[I]);
    X1 = std::max(X1, Points[I]);
    Y0 = std::min(Y0, Points[I + 1]);
    Y1 = std::max(Y1, Points[I + 1]);
  }
  return {[P = std::move(Points)](float PX, float PY) {
    const size_t N = P.size() / 2;
    float D = 1e30f;
    bool Inside = false;
    for (size_t I = 0, J = N - 1; I < N; J = I++) {
      const float AX = P[2 * J], AY = P[2 * J + 1], BX = P[2 * I], BY = P[2 * I + 1];
      const float VX = BX - AX, VY = BY - AY, WX = PX - AX, WY = PY - AY;
      const float L = VX * VX + VY * VY;
      const float T = L > 0 ? std::clamp((WX * VX + WY * VY) / L, 0.0f, 1.0f) : 0;
      D = std::min(D, std::hypot(WX - VX * T, WY - VY * T));
      // Even-odd test: each edge that crosses the ray to the right of the point flips Inside, so
      // concave outlines work. The first condition also rules out BY == AY and with it a division
      // by zero.
      if ((AY > PY) != (BY > PY) && PX < AX + (PY - AY) / (BY - AY) * (BX - AX)) Inside = !Inside;
    }
    return Inside ? -D : D;
  },
          X0, Y0, X1, Y1};
}

// The band reaches W / 2 to both sides of R: Ring(32, 32, 15, 4) covers radii 13 to 17. The
// bounding box is a little wider than needed.
TShape Ring(float X, float Y, float R, float W) {
  return {[=](float PX, float PY) { return std::abs(std::hypot(PX - X, PY - Y) - R) - W / 2; }, X - R - W, Y - R - W,
          X + R + W, Y + R + W};
}

TShape Union(TShape A, TShape B) {
  // Read before the captures below move A and B away.
  const float X0 = std::min(A.X0, B.X0), Y0 = std::min(A.Y0, B.Y0), X1 = std::max(A.X1, B.X1), Y1 = std::max(A.Y1, B.Y1);
  return {[A = std::move(A), B = std::move(B)](float X, float Y) { return std::min(A(X, Y), B(X, Y)); }, X0, Y0, X1, Y1};
}

// The larger of A and the negated B is inside only where A is and B is not. Cutting can't enlarge
// A, so its box still holds; the order of the arguments matters.
TShape Subtract(TShape A, TShape B) {
  const float X0 = A.X0, Y0 = A.Y0, X1 = A.X1, Y1 = A.Y1;
  return {[A = std::move(A), B = std::move(B)](float X, float Y) { return std::max(A(X, Y), -B(X, Y)); }, X0, Y0, X1, Y1};
}

TShape Rotated(TShape S, float X, float Y, float Angle) {
  const float C = std::cos(Angle), Sn = std::sin(Angle);
  // The turned box's bounds: its farthest corner from the centre bounds it in every direction.
  const float R = std::max({std::hypot(S.X0 - X, S.Y0 - Y), std::hypot(S.X1 - X, S.Y0 - Y), std::hypot(S.X0 - X, S.Y1 - Y),
                            std::hypot(S.X1 - X, S.Y1 - Y)});
  // The point is turned back by Angle and tested in the shape's own space. As Y grows downward, a
  // positive Angle turns the shape clockwise on the canvas.
  return {[S = std::move(S), X, Y, C, Sn](float PX, float PY) {
            const float DX = PX - X, DY = PY - Y;
            return S(X + C * DX + Sn * DY, Y - Sn * DX + C * DY);
          },
          X - R, Y - R, X + R, Y + R};
}

TCanvas::TCanvas(int32_t W, int32_t H, const TRgba& Background)
    : FW(W), FH(H), FPixels(static_cast<size_t>(W) * static_cast<size_t>(H), Background) {}

// Source-over for straight alpha: colours are weighted by alpha and divided by the new alpha.
// Half-opaque over half-opaque gives alpha 0.75, with the new colour counting two thirds. X and Y
// must already lie on the canvas.
void TCanvas::Blend(int32_t X, int32_t Y, const TRgba& C, float Coverage) {
  const float A = std::clamp(C.A * Coverage, 0.0f, 1.0f);
  if (A <= 0) return;
  TRgba& D = FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FW) + static_cast<size_t>(X)];
  const float OutA = A + D.A * (1 - A);
  if (OutA <= 0) return;
  D.R = (C.R * A + D.R * D.A * (1 - A)) / OutA;
  D.G = (C.G * A + D.G * D.A * (1 - A)) / OutA;
  D.B = (C.B * A + D.B * D.A * (1 - A)) / OutA;
  D.A = OutA;
}

void TCanvas::Fill(const TShape& S, const TRgba& Color) {
  Fill(S, [&Color](float, float) { return Color; });
}

void TCanvas::Fill(const TShape& S, const std::function<TRgba(float, float)>& Color) {
  // Clamped while still a float, so the huge box of a bare function becomes the whole canvas.
  const auto Clip = [](float V, int32_t Max) {
    return static_cast<int32_t>(std::clamp(V, 0.0f, static_cast<float>(Max)));
  };
  const int32_t X0 = Clip(std::floor(S.X0) - 1, FW), X1 = Clip(std::ceil(S.X1) + 1, FW);
  const int32_t Y0 = Clip(std::floor(S.Y0) - 1, FH), Y1 = Clip(std::ceil(S.Y1) + 1, FH);
  for (int32_t Y = Y0; Y < Y1; ++Y)
    for (int32_t X = X0; X < X1; ++X) {
      const float PX = static_cast<float>(X) + 0.5f, PY = static_cast<float>(Y) + 0.5f;
      // An edge through the pixel's centre gives half coverage; half a pixel inside gives 1, half
      // a pixel outside gives 0. That is the one-pixel soft edge.
      const float Coverage = std::clamp(0.5f - S(PX, PY), 0.0f, 1.0f);
      if (Coverage > 0) Blend(X, Y, Color(PX, PY), Coverage);
    }
}

// The colour's own alpha still counts, so a translucent Color tints the picture instead of
// replacing it.
void TCanvas::Paint(const std::function<TRgba(float, float)>& Color) {
  for (int32_t Y = 0; Y < FH; ++Y)
    for (int32_t X = 0; X < FW; ++X)
      Blend(X, Y, Color(static_cast<float>(X) + 0.5f, static_cast<float>(Y) + 0.5f), 1);
}

void TCanvas::Text(TTextureFontData& Font, std::string_view Utf8, float X, float Y, float Height, const TRgba& Color) {
  const TGrayscaleImage& Atlas = *Font.Image();
  // The size of a capital letter at the font's size sets the scale.
  const TTextureFontData::TGlyph* Cap = Font.Glyph('H', false);
  // Height - Y is a glyph's top above the baseline and -Y its bottom: Height 20 and Y 5 mean 15
  // above and 5 below.
  const float CapHeight = Cap ? static_cast<float>(static_cast<int32_t>(Cap->Height) - Cap->Y) : static_cast<float>(Font.Size());
  const float Scale = Height / std::max(1.0f, CapHeight);
  struct TPlaced {
    const TTextureFontData::TGlyph* G;
    float PenX;
  };
  std::vector<TPlaced> Glyphs;
  float Pen = 0, Top = -1e9f, Bottom = 1e9f;
  TUtf8Iterator It;
  It.Start(Utf8);
  while (It.GetNext()) {
    const TTextureFontData::TGlyph* G = Font.Glyph(It.Current, false);
    // A missing glyph stops the drawing instead of leaving a gap, so the font must hold each
    // character of the text.
    if (!G) throw std::runtime_error("The font has no glyph for U+" + std::to_string(It.Current));
    Glyphs.push_back({G, Pen});
    Pen += static_cast<float>(G->AdvanceX);
    // Glyphs without pixels, such as a space, move the pen but don't count in the vertical
    // centring.
    if (G->Width > 0 && G->Height > 0) {
      Top = std::max(Top, static_cast<float>(static_cast<int32_t>(G->Height) - G->Y));
      Bottom = std::min(Bottom, static_cast<float>(-G->Y));
    }
  }
  // With no inked glyph Top keeps its low start value and Bottom its high one, so there is nothing
  // to draw.
  if (Glyphs.empty() || Top < Bottom) return;
  // Centred on the ink's box: horizontally on the advance, vertically on the drawn height.
  const float OriginX = X - Pen * Scale / 2, BaselineY = Y + (Top + Bottom) / 2 * Scale;
  const auto Sample = [&Atlas](float AX, float AY) {  // bilinear, atlas pixels, row 0 at the bottom
    const float FX = AX - 0.5f, FY = AY - 0.5f;
    const int32_t X0 = static_cast<int32_t>(std::floor(FX)), Y0 = static_cast<int32_t>(std::floor(FY));
    const float TX = FX - static_cast<float>(X0), TY = FY - static_cast<float>(Y0);
    // Reads outside the atlas count as empty, which lets the interpolation fade out at its border.
    const auto At = [&Atlas](int32_t PX, int32_t PY) -> float {
      if (PX < 0 || PY < 0 || PX >= static_cast<int32_t>(Atlas.Width()) || PY >= static_cast<int32_t>(Atlas.Height()))
        return 0;
      return static_cast<float>(*Atlas.PixelPtr(static_cast<uint32_t>(PX), static_cast<uint32_t>(PY))) / 255.0f;
    };
    const float A = At(X0, Y0) + (At(X0 + 1, Y0) - At(X0, Y0)) * TX;
    const float B = At(X0, Y0 + 1) + (At(X0 + 1, Y0 + 1) - At(X0, Y0 + 1)) * TX;
    return A + (B - A) * TY;
  };
  for (const TPlaced& P : Glyphs) {
    const TTextureFontData::TGlyph& G = *P.G;
    if (G.Width == 0 || G.Height == 0) continue;
    // The glyph's box on the canvas.
    const float Left = OriginX + (P.PenX - static_cast<float>(G.X)) * Scale;
    const float TopY = BaselineY - (static_cast<float>(G.Height) - static_cast<float>(G.Y)) * Scale;
    const float W = static_cast<float>(G.Width) * Scale, H = static_cast<float>(G.Height) * Scale;
    // Clipped here because Blend doesn't check its coordinates.
    const int32_t X0 = std::max(0, static_cast<int32_t>(std::floor(Left)));
    const int32_t X1 = std::min(FW, static_cast<int32_t>(std::ceil(Left + W)));
    const int32_t Y0 = std::max(0, static_cast<int32_t>(std::floor(TopY)));
    const int32_t Y1 = std::min(FH, static_cast<int32_t>(std::ceil(TopY + H)));
    for (int32_t PY = Y0; PY < Y1; ++PY)
      for (int32_t PX = X0; PX < X1; ++PX) {
        const float U = (static_cast<float>(PX) + 0.5f - Left) / Scale;
        const float V = (static_cast<float>(PY) + 0.5f - TopY) / Scale;  // from the glyph's top
        // V counts down from the glyph's top while atlas rows count up, hence the subtraction:
        // with ImageY 100 and Height 20, V = 0.5 reads 119.5, the centre of the top row.
        const float Coverage = Sample(static_cast<float>(G.ImageX) + U, static_cast<float>(G.ImageY + G.Height) - V);
        if (Coverage > 0) Blend(PX, PY, Color, Coverage);
      }
  }
}

void TCanvas::DropShadow(float DX, float DY, float Opacity) {
  // The alpha, blurred by a 5 × 5 box and moved; drawn under the picture.
  std::vector<float> Alpha(FPixels.size(), 0);
  for (int32_t Y = 0; Y < FH; ++Y)
    for (int32_t X = 0; X < FW; ++X) {
      float Sum = 0;
      for (int32_t KY = -2; KY <= 2; ++KY)
        for (int32_t KX = -2; KX <= 2; ++KX) {
          // The offset is cut to whole pixels. Looking back by DX and DY moves the shadow right
          // and down for positive values.
          const int32_t SX = X + KX - static_cast<int32_t>(DX), SY = Y + KY - static_cast<int32_t>(DY);
          if (SX >= 0 && SY >= 0 && SX < FW && SY < FH)
            Sum += FPixels[static_cast<size_t>(SY) * static_cast<size_t>(FW) + static_cast<size_t>(SX)].A;
        }
      Alpha[static_cast<size_t>(Y) * static_cast<size_t>(FW) + static_cast<size_t>(X)] = Sum / 25 * Opacity;
    }
  // A second pass, because changing alpha while the blur still reads it would feed the shadow into
  // itself.
  for (size_t I = 0; I < FPixels.size(); ++I) {
    TRgba& P = FPixels[I];
    const float S = Alpha[I];
    // The shadow is black, so it adds alpha but no colour. Alpha 0.5 over shadow 0.4 gives 0.7,
    // and the colour shrinks by 0.5 / 0.7; opaque pixels stay as they are.
    const float OutA = P.A + S * (1 - P.A);
    if (OutA <= 0) continue;
    P.R = P.R * P.A / OutA;
    P.G = P.G * P.A / OutA;
    P.B = P.B * P.A / OutA;
    P.A = OutA;
  }
}

void TCanvas::Over(const TCanvas& Top) {
  // One index serves both pixel arrays below, so the sizes must agree.
  if (Top.FW != FW || Top.FH != FH) throw std::runtime_error("Canvases of different sizes");
  for (int32_t Y = 0; Y < FH; ++Y)
    for (int32_t X = 0; X < FW; ++X)
      Blend(X, Y, Top.FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FW) + static_cast<size_t>(X)], 1);
}

namespace {
// Clamping comes first, since Shade can leave channels above 1 that would wrap round in a byte.
uint8_t ToByte(float V) { return static_cast<uint8_t>(std::lround(std::clamp(V, 0.0f, 1.0f) * 255)); }
}  // namespace

// Canvas row 0 is the top and goes to the image's last row, FH - 1. Alpha is stored straight, not
// multiplied into the colours.
std::unique_ptr<TRGBAlphaImage> TCanvas::RGBA() const {
  auto Image = std::make_unique<TRGBAlphaImage>(static_cast<uint32_t>(FW), static_cast<uint32_t>(FH));
  for (int32_t Y = 0; Y < FH; ++Y)
    for (int32_t X = 0; X < FW; ++X) {
      const TRgba& P = FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FW) + static_cast<size_t>(X)];
      *Image->PixelPtr(static_cast<uint32_t>(X), static_cast<uint32_t>(FH - 1 - Y)) = {ToByte(P.R), ToByte(P.G),
                                                                                         ToByte(P.B), ToByte(P.A)};
    }
  return Image;
}

std::unique_ptr<TRGBImage> TCanvas::RGB() const {
  auto Image = std::make_unique<TRGBImage>(static_cast<uint32_t>(FW), static_cast<uint32_t>(FH));
  for (int32_t Y = 0; Y < FH; ++Y)
    for (int32_t X = 0; X < FW; ++X) {
      const TRgba& P = FPixels[static_cast<size_t>(Y) * static_cast<size_t>(FW) + static_cast<size_t>(X)];
      // Over black.
      *Image->PixelPtr(static_cast<uint32_t>(X), static_cast<uint32_t>(FH - 1 - Y)) = {
          ToByte(P.R * P.A), ToByte(P.G * P.A), ToByte(P.B * P.A)};
    }
  return Image;
}

}  // namespace gameart
