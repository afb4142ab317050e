// A small painter for the game's pictures: a canvas of float colours with the origin at the top
// left, shapes given as signed distances (negative inside, in pixels) and filled with one pixel of
// soft edge, gradients, text of a TrueType font, and conversion to the engine's images.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tavrel {
class TRGBAlphaImage;
class TRGBImage;
class TTextureFontData;
}  // namespace tavrel

namespace gameart {

struct TRgba {
  float R = 0, G = 0, B = 0, A = 1;
};

// Mixes A toward B by T (0..1), alpha too.
TRgba Mix(const TRgba& A, const TRgba& B, float T);
// The colour scaled by F (alpha kept).
TRgba Shade(const TRgba& C, float F);
// A colour of hue H (0..1), saturation S and value V.
TRgba Hsv(float H, float S, float V, float A = 1);

// Deterministic numbers from a text: FNV-1a, and a float 0..1 from its bits.
uint32_t Hash(std::string_view Text);
float HashUnit(uint32_t H, int Salt);

// A distance function: (x, y) in pixels → signed distance to the shape's edge, with the box
// outside which the shape certainly is not (unbounded for a bare function).
struct TShape {
  std::function<float(float, float)> D;
  float X0 = -1e9f, Y0 = -1e9f, X1 = 1e9f, Y1 = 1e9f;
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TShape>)
  TShape(F Function) : D(std::move(Function)) {}  // NOLINT: shapes are written as bare functions too
  TShape(std::function<float(float, float)> Function, float AX0, float AY0, float AX1, float AY1)
      : D(std::move(Function)), X0(AX0), Y0(AY0), X1(AX1), Y1(AY1) {}
  float operator()(float X, float Y) const { return D(X, Y); }
};

TShape Circle(float X, float Y, float R);
TShape Ellipse(float X, float Y, float RX, float RY);
TShape Box(float X, float Y, float HalfW, float HalfH, float Round = 0);
// A capsule around the segment from (AX, AY) to (BX, BY).
TShape Segment(float AX, float AY, float BX, float BY, float R);
// A filled polygon (points in order, x and y alternating).
TShape Polygon(std::vector<float> Points);
// The ring of width W around the circle of radius R.
TShape Ring(float X, float Y, float R, float W);
TShape Union(TShape A, TShape B);
TShape Subtract(TShape A, TShape B);
// A shape turned by Angle radians about (X, Y).
TShape Rotated(TShape S, float X, float Y, float Angle);

class TCanvas {
 public:
  TCanvas(int32_t W, int32_t H, const TRgba& Background = {0, 0, 0, 0});
  int32_t Width() const { return FW; }
  int32_t Height() const { return FH; }

  // Composites Color over the canvas where the shape covers it (soft edge of one pixel).
  void Fill(const TShape& S, const TRgba& Color);
  // The same with a colour per pixel.
  void Fill(const TShape& S, const std::function<TRgba(float, float)>& Color);
  // Every pixel composited with Color(x, y).
  void Paint(const std::function<TRgba(float, float)>& Color);
  // Text centred on (X, Y) with its cap height Height pixels, in Font (rendered large).
  void Text(tavrel::TTextureFontData& Font, std::string_view Utf8, float X, float Y, float Height,
            const TRgba& Color);
  // A soft drop shadow: the canvas's own alpha, shifted and blurred, darkened under it.
  void DropShadow(float DX, float DY, float Opacity);
  // Top (of the same size) composited over this canvas.
  void Over(const TCanvas& Top);

  std::unique_ptr<tavrel::TRGBAlphaImage> RGBA() const;
  std::unique_ptr<tavrel::TRGBImage> RGB() const;

 private:
  void Blend(int32_t X, int32_t Y, const TRgba& C, float Coverage);
  int32_t FW, FH;
  std::vector<TRgba> FPixels;
};

}  // namespace gameart
