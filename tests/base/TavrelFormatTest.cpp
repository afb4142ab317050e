/*
 * Compares formatted text, enum sets and delegates with exact expected results. The Format tests
 * go from ordinary placeholders to extreme precisions, capped widths, malformed templates and a
 * locale with a decimal comma. For huge numbers the expected digits are computed here by separate
 * integer arithmetic, so that Format is not checked against itself.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>
#include <locale>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/PlatformTestUtils.h"
#include "base/TavrelFormat.h"
#include "base/TavrelSets.h"

using namespace tavrel;

TEST(Format, Placeholders) {
  struct Case {
    std::string Got, Want;
  };
  // Several defaults differ from C printf: %x gives upper case, %f without a precision shows two
  // decimals, and %e shows 15 digits with a three-digit exponent. For %d and %x a precision is a
  // minimum digit count, so 5 with .3 gives 005; for %s it cuts the text, so abc with .2 gives ab.
  // Argument indexes such as %1:s count from 0.
  const Case Cases[] = {
      {Format("%s and %s", "a", std::string("b")), "a and b"},
      {Format("%d", -42), "-42"},
      {Format("%u", 42u), "42"},
      {Format("%x", 255), "FF"},
      {Format("%.4x", 255), "00FF"},
      {Format("%.8x", -1), "FFFFFFFF"},
      {Format("%f", 1.0), "1.00"},
      {Format("%.3f", 2.5), "2.500"},
      {Format("%g", 0.5), "0.5"},
      {Format("%e", 1.5), "1.50000000000000E+000"},
      {Format("%5d|%-5d|", 7, 7), "    7|7    |"},
      {Format("%.3d", 5), "005"},
      {Format("%1:s %0:s", "a", "b"), "b a"},
      {Format("100%%"), "100%"},
      {Format("%s", 3), "3"},
      {Format("%s", 'c'), "c"},
      {Format("%.2s", "abc"), "ab"},
      {Format("%*d", 4, 1), "   1"},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.Got, C.Want);
}

namespace {

// The exact decimal digits of a double that is an integer, by repeated doubling of its mantissa.
std::string ExactIntegerDigits(double Value) {
  int Exponent = 0;
  const double Mantissa = std::frexp(Value, &Exponent);
  // The mantissa lies in [0.5, 1), so scaling by 2^53 makes it an exact integer, and Value equals
  // M times 2^(Exponent - 53). The loop can only double, so Value must be at least 2^52; there
  // Exponent is 53 and no doubling is needed.
  auto M = static_cast<uint64_t>(std::ldexp(Mantissa, 53));
  std::string Digits = std::to_string(M);  // most significant first
  for (int I = 0; I < Exponent - 53; ++I) {
    int Carry = 0;
    for (auto It = Digits.rbegin(); It != Digits.rend(); ++It) {
      // Works from the last digit to the first: a 7 with a carry of 1 gives 15, so 5 stays and 1
      // moves on. The carry is at most 1, since 9 * 2 + 1 is 19.
      const int D = (*It - '0') * 2 + Carry;
      *It = static_cast<char>('0' + D % 10);
      Carry = D / 10;
    }
    // The number grows by a digit when a carry is left over, as when 64 becomes 128.
    if (Carry) Digits.insert(Digits.begin(), static_cast<char>('0' + Carry));
  }
  return Digits;
}

}  // namespace

TEST(Format, LongPrecisionsGiveExactDigits) {
  // The double nearest to 0.1, exactly. (The precision of %e counts all digits shown.)
  const std::string Tenth = "1000000000000000055511151231257827021181583404541015625";
  // In the %e row the 700 digits are 1 before the point, the other 54 of Tenth and 645 zeros. The
  // %g rows expect no padding zeros, however large the precision.
  const struct {
    std::string Got, Want;
  } Cases[] = {
      {Format("%.600f", 1.0), "1." + std::string(600, '0')},
      {Format("%.250f", 1e300), ExactIntegerDigits(1e300) + "." + std::string(250, '0')},
      {Format("%.700e", 0.1), Tenth.substr(0, 1) + "." + Tenth.substr(1) + std::string(699 - 54, '0') + "E-001"},
      {Format("%.800g", 0.1), "0." + Tenth},
      {Format("%.400g", 1e300), ExactIntegerDigits(1e300)},
      {Format("%.1100f", -5e-324).substr(0, 8), "-0.00000"},
      {Format("%*.*f", 0, 520, 0.5), "0.5" + std::string(519, '0')},
  };
  for (const auto& C : Cases) EXPECT_EQ(C.Got, C.Want);
  EXPECT_EQ(ExactIntegerDigits(1e300).size(), 301u);
  EXPECT_NE(ExactIntegerDigits(1e300), "1" + std::string(300, '0'));  // the digits are the double's own
  const std::string Tiny = Format("%.1100f", 5e-324);
  EXPECT_EQ(Tiny.size(), 1102u);
  // The first significant digit comes after "0." and 323 zeros.
  EXPECT_EQ(Tiny.substr(2 + 323, 4), "4940");  // 4.940656...E-324
}

TEST(Format, HugeWidthsAndPrecisionsAreLimited) {
  // Widths and precisions from arguments or the template beyond 65536 are taken as 65536; the
  // sign of a negative width (INT_MIN included) means left alignment.
  EXPECT_EQ(Format("%*d", INT32_MIN, 5), "5" + std::string(65535, ' '));
  EXPECT_EQ(Format("%*d", INT64_MIN, 5), "5" + std::string(65535, ' '));
  EXPECT_EQ(Format("%*d|", INT32_MAX, 5), std::string(65535, ' ') + "5|");
  // The argument must be read as unsigned; taken as -1 it would give a text of one character.
  EXPECT_EQ(Format("%*d", UINT64_MAX, 5).size(), 65536u);
  EXPECT_EQ(Format("%99999999999999999999d", 5).size(), 65536u);
  EXPECT_EQ(Format("%.*d", INT32_MIN, 5), "5");  // a negative precision is none
  EXPECT_EQ(Format("%.*s", -1, "abc"), "abc");
  EXPECT_EQ(Format("%.*f", -3, 1.5), "1.50");
  // One digit and the point come on top of the 65536 decimals.
  EXPECT_EQ(Format("%.*f", INT32_MAX, 1.0).size(), 65538u);
  EXPECT_EQ(Format("%.99999999999x", 1).size(), 65536u);
}

// In order: no argument for the placeholder, an argument of the wrong type, an unknown conversion
// letter, and a percent sign that ends the template.
TEST(Format, BadTemplatesRaise) {
  EXPECT_THROW(Format("%d"), EConvertError);
  EXPECT_THROW(Format("%d", "text"), EConvertError);
  EXPECT_THROW(Format("%q", 1), EConvertError);
  EXPECT_THROW(Format("50%", 1), EConvertError);
}

TEST(Format, DotUnderCommaLocale) {
  if (!tavrel::testing::SetCommaDecimalLocale()) GTEST_SKIP() << "no comma-decimal locale installed";
  EXPECT_EQ(Format("%f %g %s", 1.5, 2.25, 0.125), "1.50 2.25 0.125");
  EXPECT_EQ(FloatToStrTrimmed(1.5, 5), "1.5");
  // The locale outlives the test, so it is put back for the tests that follow.
  tavrel::testing::RestoreClassicLocale();
}

TEST(Format, FloatToStrTrimmed) {
  EXPECT_EQ(FloatToStrTrimmed(-0.25, 5), "-0.25");
  EXPECT_EQ(FloatToStrTrimmed(100, 5), "100");
  EXPECT_EQ(FloatToStrTrimmed(1.123456, 5), "1.12346");
  EXPECT_EQ(FloatToStrTrimmed(2.0, 5), "2");
  EXPECT_EQ(FloatToStrTrimmed(0.000001, 5), "0");
  // The value rounds to zero at five decimals, and the minus sign must go with the digits.
  EXPECT_EQ(FloatToStrTrimmed(-0.000001, 5), "0");
}

enum TColorKind { ckRed, ckGreen, ckBlue };

TEST(EnumSet, Operations) {
  TEnumSet<TColorKind> S{ckRed, ckBlue};
  EXPECT_TRUE(S.Contains(ckRed));
  EXPECT_FALSE(S.Contains(ckGreen));
  EXPECT_EQ(S.Count(), 2);
  S -= ckRed;
  EXPECT_EQ(S, TEnumSet<TColorKind>{ckBlue});
  // The operator tests for a subset: {ckBlue} is contained in {ckGreen, ckBlue}.
  EXPECT_TRUE(TEnumSet<TColorKind>{ckBlue} <= (S + ckGreen));
}

struct TFormatListener {
  int Calls = 0;
  void Hit() { ++Calls; }
  void Other() {}
};

TEST(Delegate, IdentityAndCall) {
  TFormatListener A, B;
  TSimpleNotifyEvent DA(&A, &TFormatListener::Hit), DA2(&A, &TFormatListener::Hit), DB(&B, &TFormatListener::Hit),
      DO(&A, &TFormatListener::Other);
  // Two delegates are equal when both the object and the method match; a different one of either
  // makes them differ.
  EXPECT_EQ(DA, DA2);
  EXPECT_FALSE(DA == DB);
  EXPECT_FALSE(DA == DO);
  DA();
  EXPECT_EQ(A.Calls, 1);
  int Token = 0, N = 0;
  auto L1 = TSimpleNotifyEvent::FromCallable(&Token, [&] { ++N; });
  auto L2 = TSimpleNotifyEvent::FromCallable(&Token, [&] { N += 10; });
  // A delegate made from a callable is identified by its token address alone. L1 and L2 are
  // therefore equal although their bodies differ, and calling L2 still runs its own body, which
  // gives 10 and not 1.
  EXPECT_EQ(L1, L2);
  L2();
  EXPECT_EQ(N, 10);
  EXPECT_FALSE(TSimpleNotifyEvent());
}
