#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "math/TavrelReproducibleMath.h"

namespace tavrel {
namespace {

// The distance of A from B in units in the last place of B (of the smallest normal number near 0).
double UlpsApart(double A, double B) {
  const double Ulp = std::max(std::nextafter(std::abs(B), INFINITY) - std::abs(B), std::numeric_limits<double>::min());
  return std::abs(A - B) / Ulp;
}

TEST(TavrelReproducibleMath, WithinOneUlpOfTheCLibrary) {
  double Cos = 0, Exp = 0;
  for (double X = -744; X < 709; X += 0.00917) Exp = std::max(Exp, UlpsApart(ReproducibleExp(X), std::exp(X)));
  EXPECT_LE(Exp, 2.0);
  // Near a zero of the cosine (21 pi / 2) the correctly rounded value. The C library is the
  // reference of the sweep where it is correctly rounded: the Windows C runtime is up to 12 units
  // off near the cosine's zeros, so there the sweep leaves those points out (their bits are
  // Linux's, TheSameBitsEverywhere).
  const double NearAZero = 0x1.07e4c0591f37bp+5, CosNearAZero = 0x1.d3759438d8e17p-16;
  EXPECT_LE(UlpsApart(ReproducibleCos(NearAZero), CosNearAZero), 2.0);
  volatile double AtRunTime = NearAZero;  // (the compiler's own folding rounds correctly)
  const bool ExactNearZeros = std::cos(AtRunTime) == CosNearAZero;
  int Compared = 0;
  for (double X = -40; X < 40; X += 0.000731) {
    const double Reference = std::cos(X);
    if (!ExactNearZeros && std::abs(Reference) < 0.0625) continue;
    Cos = std::max(Cos, UlpsApart(ReproducibleCos(X), Reference));
    ++Compared;
  }
  EXPECT_GT(Compared, 100000);
  EXPECT_LE(Cos, 2.0);
}

// The bits every platform must give: the cones of the units' view angles (140 and 300 degrees)
// and of the AI's sight angles, and a few exponentials of the logistic curve.
TEST(TavrelReproducibleMath, TheSameBitsEverywhere) {
  const std::vector<std::pair<double, uint64_t>> Cos = {
      {140 * std::numbers::pi / 360, 0x3fd5e3a8748a0bf7}, {300 * std::numbers::pi / 360, 0xbfebb67ae8584cab},
      {120 * std::numbers::pi / 360, 0x3fe0000000000001}, {200 * std::numbers::pi / 360, 0xbfc63a1a7e0b7388},
      {0, 0x3ff0000000000000},
  };
  for (const auto& [X, Bits] : Cos) EXPECT_EQ(std::bit_cast<uint64_t>(ReproducibleCos(X)), Bits) << X;
  const std::vector<std::pair<double, uint64_t>> Exp = {
      {1, 0x4005bf0a8b14576a}, {-3.5, 0x3f9eec1018e4ff66}, {0.5, 0x3ffa61298e1e069c}, {10, 0x40d5829dcf950560},
      {-20, 0x3e21b48655f37267}, {0, 0x3ff0000000000000},
  };
  for (const auto& [X, Bits] : Exp) EXPECT_EQ(std::bit_cast<uint64_t>(ReproducibleExp(X)), Bits) << X;
}

TEST(TavrelReproducibleMath, EdgesOfTheRange) {
  EXPECT_EQ(ReproducibleCos(-2.5), ReproducibleCos(2.5));
  EXPECT_TRUE(std::isnan(ReproducibleCos(NAN)));
  EXPECT_TRUE(std::isnan(ReproducibleCos(INFINITY)));
  EXPECT_EQ(ReproducibleExp(710), INFINITY);
  EXPECT_EQ(ReproducibleExp(-746), 0.0);
  EXPECT_GT(ReproducibleExp(-745), 0.0);  // the smallest subnormal
  EXPECT_TRUE(std::isnan(ReproducibleExp(NAN)));
  EXPECT_EQ(ReproducibleExp(-INFINITY), 0.0);
}

}  // namespace
}  // namespace tavrel
