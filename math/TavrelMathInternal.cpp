/*
 * Parses tokens and numbers from text and does angle arithmetic. TakeNextToken walks a text
 * through a Position that the caller keeps between calls; the number readers accept a whole text
 * or fail, with nothing left over. FloatModuloPositive reduces a value to one period, and
 * InterpolateAngle applies it to its inputs and to a result that may have crossed the end of the
 * turn.
 */
#include "math/TavrelMathInternal.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/TavrelExceptions.h"

namespace tavrel::math_internal {

std::string TakeNextToken(std::string_view S, size_t& Position, std::string_view Delimiters) {
  auto IsDelimiter = [&](char C) { return Delimiters.find(C) != std::string_view::npos; };
  while (Position < S.size() && IsDelimiter(S[Position])) ++Position;
  // A token has at least one character, so an empty result means the text is used up.
  if (Position >= S.size()) return std::string();
  const size_t Start = Position;
  while (Position < S.size() && !IsDelimiter(S[Position])) ++Position;
  std::string Result(S.substr(Start, Position - Start));
  // Steps over the delimiter. After a last token Position can be S.size() + 1, which the >= test
  // above allows for: "a, b" with delimiters ", " leaves 2, then 5.
  ++Position;
  return Result;
}

namespace {

bool EqualsIgnoreCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X = static_cast<char>(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z') Y = static_cast<char>(Y - 'A' + 'a');
    if (X != Y) return false;
  }
  return true;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

}  // namespace

// Value is written only on success. Leading spaces pass, trailing ones do not.
bool TryStrToFloatWithDot(std::string_view S, double& Value) {
  if (S.empty() || S.size() >= 256) return false;
  size_t P = 0;
  while (P < S.size() && S[P] == ' ') ++P;
  bool Negative = false;
  if (P < S.size() && (S[P] == '+' || S[P] == '-')) {
    // The sign is taken off here because std::from_chars rejects a leading '+'.
    Negative = S[P] == '-';
    ++P;
  }
  const std::string_view Body = S.substr(P);
  if (EqualsIgnoreCase(Body, "inf")) {
    Value = Negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (EqualsIgnoreCase(Body, "nan")) {
    Value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // Validate the form ourselves: std::from_chars would also take "infinity", hex floats etc.
  size_t Q = 0, Digits = 0;
  while (Q < Body.size() && IsDigit(Body[Q])) ++Q, ++Digits;
  if (Q < Body.size() && Body[Q] == '.') {
    ++Q;
    while (Q < Body.size() && IsDigit(Body[Q])) ++Q, ++Digits;
  }
  // "5." and ".5" pass, "." does not.
  if (Digits == 0) return false;
  if (Q < Body.size() && (Body[Q] == 'e' || Body[Q] == 'E')) {
    ++Q;
    if (Q < Body.size() && (Body[Q] == '+' || Body[Q] == '-')) ++Q;
    size_t ExpDigits = 0;
    while (Q < Body.size() && IsDigit(Body[Q])) ++Q, ++ExpDigits;
    if (ExpDigits == 0) return false;
  }
  if (Q != Body.size()) return false;
  double V = 0;
  const auto R = std::from_chars(Body.data(), Body.data() + Body.size(), V, std::chars_format::general);
  if (R.ec == std::errc::result_out_of_range) {
    // Too large is infinite, too small is zero, as the number reader of the run-time gives them.
    const size_t E = Body.find_first_of("eE");
    // Under 256 characters, digits alone cannot leave the range of a double, so an exponent is
    // present and its sign decides: "1e-400" is 0, "1e400" infinite.
    const bool Tiny = E != std::string_view::npos && E + 1 < Body.size() && Body[E + 1] == '-';
    V = Tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (R.ec != std::errc() || R.ptr != Body.data() + Body.size()) {
    return false;
  }
  // Applied last, so "-1e400" becomes minus infinity and "-0" keeps its sign.
  Value = Negative ? -V : V;
  return true;
}

double StrToFloatWithDot(std::string_view S) {
  double V;
  if (!TryStrToFloatWithDot(S, V)) throw EConvertError("\"" + std::string(S) + "\" is an invalid float");
  return V;
}

int64_t StrHexToInt(std::string_view S) {
  size_t P = 0;
  bool Negative = false;
  if (!S.empty() && (S[0] == '-' || S[0] == '+')) {
    Negative = S[0] == '-';
    P = 1;
  }
  if (P >= S.size()) throw EConvertError("StrHexToInt found unexpected end of string: no digits");
  uint64_t V = 0;
  for (; P < S.size(); ++P) {
    const char C = S[P];
    unsigned Digit;
    if (C >= '0' && C <= '9') Digit = static_cast<unsigned>(C - '0');
    else if (C >= 'a' && C <= 'f') Digit = static_cast<unsigned>(C - 'a' + 10);
    else if (C >= 'A' && C <= 'F') Digit = static_cast<unsigned>(C - 'A' + 10);
    else throw EConvertError(std::string("Character \"") + C + "\" is not a hexadecimal digit");
    V = V * 16 + Digit;  // wraps like the 64-bit arithmetic it stands for
  }
  // Negated while still unsigned, where wrapping is defined; sixteen F digits give -1.
  return Negative ? static_cast<int64_t>(0 - V) : static_cast<int64_t>(V);
}

namespace {

// Expects A >= 0 and B > 0. A rounded quotient can put the remainder slightly below 0 or up at B,
// hence the corrections.
void FloatDivMod(double A, double B, double& Remainder) {
  const double Quotient = std::trunc(A / B);
  Remainder = A - Quotient * B;
  if (Remainder < 0) {
    Remainder = 0;
    return;
  }
  if (Remainder >= B) {
    Remainder -= B;
    if (Remainder < 0) Remainder = 0;
    if (Remainder > B) Remainder = B;
  }
}

}  // namespace

double FloatModuloPositive(double A, double B) {
  double R;
  if (A >= 0) {
    FloatDivMod(A, B, R);
    return R;
  }
  FloatDivMod(-A, B, R);
  // Mirrors the remainder of -A: -1 modulo 6 gives 6 - 1 = 5. A negative exact multiple gives B
  // rather than 0.
  float Result = static_cast<float>(B) - static_cast<float>(R);
  if (Result < 0) Result = 0;
  if (Result > static_cast<float>(B)) Result = static_cast<float>(B);
  return Result;
}

float InterpolateAngle(float Fraction, float A, float B) {
  constexpr double TwoPi = 6.283185307179586;
  A = static_cast<float>(FloatModuloPositive(A, TwoPi));
  B = static_cast<float>(FloatModuloPositive(B, TwoPi));
  // Ordering the ends leaves one wrapped case below; Fraction is flipped so that 0 still means the
  // original A.
  if (A > B) {
    Fraction = 1 - Fraction;
    const float T = A;
    A = B;
    B = T;
  }
  // Compares the direct way with the way across the turn's end. For 0.1 and 6.1 that is 6 against
  // about 0.283, so the blend runs from about 6.383 down to 6.1.
  if (B - A > (A + TwoPi) - B)
    return static_cast<float>(FloatModuloPositive((A + TwoPi) + Fraction * (B - (A + TwoPi)), TwoPi));
  return A + Fraction * (B - A);
}

}  // namespace tavrel::math_internal
