/*
 * Reads hexadecimal colour texts into float components, turns opacity into transparency, and
 * blends RGB colours through hue, saturation and value. Both hex readers check the length first,
 * which lets HexPair index the text without a bounds test. LerpRgbInHsv takes both ends through
 * RgbToHsv, mixes them there and returns through HsvToRgb.
 */
#include "math/TavrelColors.h"

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"

namespace tavrel {

namespace {

void CheckHexLength(std::string_view S) {
  if (S.size() != 6 && S.size() != 8)
    throw EConvertError(Format("Invalid color hex string: \"%s\"", S));
}

// A sign is no hexadecimal digit here (the hex reader skips a leading sign, so "+1" or "-1"
// would pass as 1).
float HexPair(std::string_view S, size_t Position) {
  // Testing the first character is enough: in "1-" the sign reaches the digit loop of StrHexToInt
  // and raises there.
  const char First = S[Position];
  if (First == '-' || First == '+')
    throw EConvertError(std::string("Character \"") + First + "\" is not a hexadecimal digit");
  return static_cast<float>(StrHexToInt(S.substr(Position, 2))) / 255;
}

bool OpacityBelowZeroWarningDone = false;
bool OpacityAboveOneWarningDone = false;

}  // namespace

TTavrelColor HexToColor(std::string_view S) {
  CheckHexLength(S);
  TTavrelColor C;
  C.W = S.size() == 8 ? HexPair(S, 6) : 1;
  C.X = HexPair(S, 0);
  C.Y = HexPair(S, 2);
  C.Z = HexPair(S, 4);
  return C;
}

TTavrelColorRGB HexToColorRGB(std::string_view S) {
  CheckHexLength(S);
  return {HexPair(S, 0), HexPair(S, 2), HexPair(S, 4)};
}

float TransparencyFromOpacity(float Opacity) {
  if (Opacity < 0) {
    // Rounding noise such as -0.0005 is clamped silently.
    if (Opacity < -0.001f)
      LogWarningFormatOnce(OpacityBelowZeroWarningDone,
                           "Opacity %f is < 0.0, which is invalid. Clamping to 0.0 and not emitting further warnings "
                           "about this.",
                           Opacity);
    Opacity = 0;
  }
  const float T = 1 - Opacity;
  // NaN fails this test and the next, so it ends as 0 without a warning.
  if (T >= 0) return T;
  if (T < -0.001f)
    LogWarningFormatOnce(OpacityAboveOneWarningDone,
                         "Opacity %f is > 1.0, which is invalid. Clamping to 1.0 and not emitting further warnings "
                         "about this.",
                         Opacity);
  return 0;
}

TVector3 RgbToHsv(const TVector3& Rgb) {
  const float R = Rgb.X, G = Rgb.Y, B = Rgb.Z;
  const float V = Rgb.Max();
  const float D = V - Rgb.Min();
  // Grey has no hue; leaving here also avoids dividing by D, and by V for black.
  if (D == 0) return {0, 0, V};
  float H;
  if (R == V) {
    H = (G - B) / D;
    // (1, 0, 0.5) gives -0.5, stored as 5.5.
    if (H < 0) H += 6;
  } else if (G == V) {
    H = (B - R) / D + 2;
  } else {
    H = (R - G) / D + 4;
  }
  return {H, D / V, V};
}

TVector3 HsvToRgb(const TVector3& Hsv) {
  const float H = Hsv.X, S = Hsv.Y, V = Hsv.Z;
  // A tiny negative hue plus 6 can round to 6 itself in RgbToHsv, so 6 is taken as red, like 0.
  const float I = std::floor(H);
  const float F = H - I;
  const float P = V * (1 - S), Q = V * (1 - S * F), T = V * (1 - S * (1 - F));
  // Compared as floats: a huge or NaN hue takes the last case instead of overflowing an int.
  if (I == 0 || I == 6) return {V, T, P};
  if (I == 1) return {Q, V, P};
  if (I == 2) return {P, V, T};
  if (I == 3) return {P, Q, V};
  if (I == 4) return {T, P, V};
  return {V, P, Q};
}

TVector3 LerpRgbInHsv(float Fraction, const TVector3& C1, const TVector3& C2) {
  const TVector3 A = RgbToHsv(C1), B = RgbToHsv(C2);
  float H;
  // A grey end has no hue of its own, so the other end's is used throughout.
  if (A.Y == 0) {
    H = B.X;
  } else if (B.Y == 0) {
    H = A.X;
  } else {
    const float Dh = B.X - A.X;
    // From 0.5 to 5.5 the target becomes -0.5, so the midpoint is 0 (red) instead of 3 (cyan).
    if (Dh > 3) {
      H = A.X + Fraction * ((B.X - 6) - A.X);
      if (H < 0) H += 6;
    } else if (Dh < -3) {
      H = A.X + Fraction * ((B.X + 6) - A.X);
      if (H > 6) H -= 6;
    } else {
      H = A.X + Fraction * Dh;
    }
  }
  return HsvToRgb({H, A.Y + Fraction * (B.Y - A.Y), A.Z + Fraction * (B.Z - A.Z)});
}

}  // namespace tavrel
