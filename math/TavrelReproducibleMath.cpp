#include "math/TavrelReproducibleMath.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tavrel {

namespace {

// pi / 2 in three parts, the first two with trailing zero bits, so that a multiple of up to 2^20
// of them is exact; and 2 / pi.
constexpr double HalfPi1 = 1.57079632673412561417e+00, HalfPi2 = 6.07710050630396597660e-11,
                 HalfPi3 = 2.02226624871116645580e-21;
constexpr double TwoOverPi = 6.36619772367581382433e-01;

// The polynomial of the coefficients C, highest power first, at X (Horner's scheme).
template <size_t N>
double Polynomial(double X, const double (&C)[N]) {
  double S = C[0];
  for (size_t I = 1; I < N; ++I) S = S * X + C[I];
  return S;
}

// The Taylor series of cos and sin up to the 16th and 17th power, for |R| <= pi / 4, where the
// next term is below 2e-18 (the coefficients are 1 / n!, n = 16, 14 .. 0 and 17, 15 .. 3).
double CosSeries(double R) {
  constexpr double C[] = {1.0 / 20922789888000.0, -1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0,
                          1.0 / 40320.0, -1.0 / 720.0, 1.0 / 24.0, -0.5, 1.0};
  return Polynomial(R * R, C);
}

double SinSeries(double R) {
  constexpr double C[] = {1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
                          -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0};
  const double R2 = R * R;
  return R + R * (Polynomial(R2, C) * R2);
}

}  // namespace

double ReproducibleCos(double X) {
  if (!(std::abs(X) <= std::numeric_limits<double>::max())) return std::numeric_limits<double>::quiet_NaN();
  X = std::abs(X);
  // X = N pi / 2 + R with |R| <= pi / 4 (a hair more where N was rounded).
  const double N = std::floor(X * TwoOverPi + 0.5);
  double R = X - N * HalfPi1;
  R -= N * HalfPi2;
  R -= N * HalfPi3;
  switch (static_cast<int64_t>(std::fmod(N, 4.0))) {
    case 0: return CosSeries(R);
    case 1: return -SinSeries(R);
    case 2: return -CosSeries(R);
    default: return SinSeries(R);
  }
}

double ReproducibleExp(double X) {
  if (X != X) return X;
  if (X > 709.782712893383973096) return std::numeric_limits<double>::infinity();
  if (X < -745.133219101941108420) return 0;
  // X = K ln 2 + R with |R| <= ln 2 / 2; ln 2 as a double with few bits and the rest.
  constexpr double Ln2Hi = 6.93147180369123816490e-01, Ln2Lo = 1.90821492927058770002e-10;
  constexpr double InvLn2 = 1.44269504088896338700e+00;
  const double K = std::floor(X * InvLn2 + 0.5);
  const double R = (X - K * Ln2Hi) - K * Ln2Lo;
  // The Taylor series up to the 13th power: the next term is below 5e-18 for |R| <= 0.35.
  constexpr double C[] = {1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                          1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0};
  const double S = Polynomial(R, C);
  // Scaling by a power of two is exact (rounded once where the result is subnormal).
  return std::ldexp(S, static_cast<int>(K));
}

}  // namespace tavrel
