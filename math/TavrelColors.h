// Colours as float vectors: hexadecimal colour texts, opacity, RGB and HSV, interpolation
// through HSV.
//
// HSV colours are TVector3: X = hue in sectors from 0 up to (not including) 6 (0 red, 2 green,
// 4 blue), Y = saturation 0..1, Z = value 0..1.
#pragma once

#include <string_view>

#include "math/TavrelVectors.h"

namespace tavrel {

// Red, green, blue, alpha (opacity; 1 is opaque), each nominally 0..1.
using TTavrelColor = TVector4;
// Red, green, blue, each nominally 0..1.
using TTavrelColorRGB = TVector3;

// Two hexadecimal digits (either case) per component, red, green, blue and optionally alpha,
// no prefix: 6 or 8 characters. Another length raises EConvertError
// "Invalid color hex string: "<text>""; a character that is no hex digit its own EConvertError.
TTavrelColor HexToColor(std::string_view S);
// The same texts; with 8 characters the alpha pair is ignored.
TTavrelColorRGB HexToColorRGB(std::string_view S);
// Color with its alpha replaced by Opacity (not clamped).
inline TTavrelColor ColorOpacity(const TTavrelColor& Color, float Opacity) {
  return {Color.X, Color.Y, Color.Z, Opacity};
}
// 1 - Opacity with Opacity limited to [0, 1]; values clearly outside are warned about once.
float TransparencyFromOpacity(float Opacity);

TVector3 RgbToHsv(const TVector3& Rgb);
TVector3 HsvToRgb(const TVector3& Hsv);
// Interpolates through HSV along the shorter way around the hue circle.
TVector3 LerpRgbInHsv(float Fraction, const TVector3& C1, const TVector3& C2);

}  // namespace tavrel
