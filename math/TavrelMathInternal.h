// Small text and arithmetic routines the math library needs from the general utilities.
// They follow the engine's rules for number texts, tokens and angles; once the base library
// offers them, these forward to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel::math_internal {

// The next token of S from Position (0-based here), skipping the delimiters before it;
// Position ends past the delimiter that ended the token. An empty result means no more tokens.
std::string TakeNextToken(std::string_view S, size_t& Position, std::string_view Delimiters);

// The whole text as a number with "." as decimal separator: optional leading spaces, an optional
// sign, digits with an optional fraction and exponent, or Inf / Nan in any case.
bool TryStrToFloatWithDot(std::string_view S, double& Value);
// As above; otherwise EConvertError: the text in double quotes + " is an invalid float".
double StrToFloatWithDot(std::string_view S);

// An optional sign, then one or more hexadecimal digits (either case); EConvertError otherwise.
int64_t StrHexToInt(std::string_view S);

// A modulo B in [0, B], also for negative A (a negative exact multiple of B gives B).
double FloatModuloPositive(double A, double B);
// Interpolates two angles in radians along the shorter arc; the result lies in [0, 2 pi).
float InterpolateAngle(float Fraction, float A, float B);
// The two axes other than Axis (0..2), in rising order.
inline void OtherAxes(int Axis, int& First, int& Second) {
  First = Axis == 0 ? 1 : 0;
  Second = Axis == 2 ? 1 : 2;
}

}  // namespace tavrel::math_internal
