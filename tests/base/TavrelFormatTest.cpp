#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelSets.h"

using namespace tavrel;

TEST(Format, Placeholders) {
  struct Case {
    std::string Got, Want;
  };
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

TEST(Format, BadTemplatesRaise) {
  EXPECT_THROW(Format("%d"), EConvertError);
  EXPECT_THROW(Format("%d", "text"), EConvertError);
  EXPECT_THROW(Format("%q", 1), EConvertError);
  EXPECT_THROW(Format("50%", 1), EConvertError);
}

TEST(Format, DotUnderCommaLocale) {
  const char* Set = std::setlocale(LC_ALL, "cs_CZ.UTF-8");
  if (!Set) Set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!Set) GTEST_SKIP() << "no comma-decimal locale installed";
  std::locale::global(std::locale(Set));
  EXPECT_EQ(Format("%f %g %s", 1.5, 2.25, 0.125), "1.50 2.25 0.125");
  EXPECT_EQ(FloatToStrTrimmed(1.5, 5), "1.5");
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

TEST(Format, FloatToStrTrimmed) {
  EXPECT_EQ(FloatToStrTrimmed(-0.25, 5), "-0.25");
  EXPECT_EQ(FloatToStrTrimmed(100, 5), "100");
  EXPECT_EQ(FloatToStrTrimmed(1.123456, 5), "1.12346");
  EXPECT_EQ(FloatToStrTrimmed(2.0, 5), "2");
  EXPECT_EQ(FloatToStrTrimmed(0.000001, 5), "0");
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
  EXPECT_TRUE(TEnumSet<TColorKind>{ckBlue} <= (S + ckGreen));
}

struct TListener {
  int Calls = 0;
  void Hit() { ++Calls; }
  void Other() {}
};

TEST(Delegate, IdentityAndCall) {
  TListener A, B;
  TSimpleNotifyEvent DA(&A, &TListener::Hit), DA2(&A, &TListener::Hit), DB(&B, &TListener::Hit),
      DO(&A, &TListener::Other);
  EXPECT_EQ(DA, DA2);
  EXPECT_FALSE(DA == DB);
  EXPECT_FALSE(DA == DO);
  DA();
  EXPECT_EQ(A.Calls, 1);
  int Token = 0, N = 0;
  auto L1 = TSimpleNotifyEvent::FromCallable(&Token, [&] { ++N; });
  auto L2 = TSimpleNotifyEvent::FromCallable(&Token, [&] { N += 10; });
  EXPECT_EQ(L1, L2);
  L2();
  EXPECT_EQ(N, 10);
  EXPECT_FALSE(TSimpleNotifyEvent());
}
