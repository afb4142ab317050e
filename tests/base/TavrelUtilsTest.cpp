/*
 * Checks the general helpers: exceptions and their texts, platform names, number parsing and
 * formatting, integer and angle arithmetic, memory, byte order, file names and messages to the
 * user. Most tests run a table of inputs and expected results through one function or a pair of
 * related ones. Number texts must keep the dot whatever the process locale is, so one test runs
 * under TCommaLocale, which restores the classic locale when it goes out of scope. The message
 * test installs a hook for the whole process and has to remove it again.
 */
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale>
#include <stdexcept>

#include <cstdlib>

#include "base/PlatformTestUtils.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"

using namespace tavrel;

namespace {

// Switches the process to a locale whose decimal separator is a comma, for one test.
class TCommaLocale {
 public:
  TCommaLocale() {
    // The switch alone is not enough: the locale counts as active only if the C library now
    // reports a comma as its decimal point.
    if (tavrel::testing::SetCommaDecimalLocale()) FActive = std::localeconv()->decimal_point[0] == ',';
  }
  // Runs on every way out of the test, also when GTEST_SKIP returns early, so later tests don't
  // inherit the comma.
  ~TCommaLocale() { tavrel::testing::RestoreClassicLocale(); }
  bool Active() const { return FActive; }

 private:
  bool FActive = false;
};

}  // namespace

TEST(Utils, ExceptionsAndChecks) {
  EXPECT_EQ(std::string(EInternalError("x").what()),
            "Internal error occured. Please submit a bugreport providing this information to the developers: x");
  EXPECT_EQ(EInternalError::CreateCode(42).Message(),
            "Internal error occured. Please submit a bugreport providing this information to the developers: 42");
  EXPECT_EQ(EInternalError::CreateFormat("bad %d of %s", 3, "y").Message(),
            "Internal error occured. Please submit a bugreport providing this information to the developers: bad 3 of y");

  EXPECT_NO_THROW(CheckCondition(true, "never"));
  try {
    CheckCondition(false, "It failed");
    // FAIL records the failure and returns, so a check that throws nothing can't pass unnoticed.
    FAIL();
  } catch (const ECheckFailed& E) {
    EXPECT_EQ(E.Message(), "It failed");
  }

  // CheckOSResult with the system's own error code: tests/base/TavrelUtils{Posix,Win32}Test.cpp.
  EXPECT_NO_THROW(CheckOSResult(true));
}

TEST(Utils, ExceptionMessageText) {
  // This class shows its message alone, without the class name or the "Exception" prefix that the
  // others get.
  EXPECT_EQ(ExceptionMessageText(EShortErrorMessage("Just this")), "Just this");
  // An empty short message falls back to the class-name form.
  EXPECT_EQ(ExceptionMessageText(EShortErrorMessage("")), "Exception \"EShortErrorMessage\"");
  EXPECT_EQ(ExceptionMessageText(ECheckFailed("Wrong")), "Exception \"ECheckFailed\":\r\nWrong");
  EXPECT_EQ(ExceptionMessageText(Exception("")), "Exception \"Exception\"");
  // Exceptions from the standard library are named too, with their namespace.
  EXPECT_EQ(ExceptionMessageText(std::runtime_error("std")), "Exception \"std::runtime_error\":\r\nstd");
  // Input/output errors: the run-time's texts, the OS texts, none for other codes.
  EXPECT_EQ(ExceptionMessageText(EInOutError("I/O error", 100)), "Exception \"EInOutError\":\r\nI/O error (End of File)");
  EXPECT_EQ(ExceptionMessageText(EInOutError("I/O error", 107)),
            "Exception \"EInOutError\":\r\nI/O error (File already open)");
  // Code 2 takes its text from the operating system, codes 100 and 107 from the run-time's own
  // list. Code 500 is in neither, so the brackets are left out altogether.
  EXPECT_EQ(ExceptionMessageText(EInOutError("I/O error", 2)),
            "Exception \"EInOutError\":\r\nI/O error (" + SysErrorMessage(2) + ")");
  EXPECT_EQ(ExceptionMessageText(EInOutError("I/O error", 500)), "Exception \"EInOutError\":\r\nI/O error");
  EXPECT_EQ(ExceptionMessageText(std::make_exception_ptr(ECheckFailed("P"))), "Exception \"ECheckFailed\":\r\nP");
  // A thrown int is no exception object, so there is neither a class name nor a message to show.
  EXPECT_EQ(ExceptionMessageText(std::make_exception_ptr(7)), "Exception \"(unknown)\"");
}

TEST(Utils, Platforms) {
  EXPECT_EQ(CurrentPlatform(), cpDesktop);
  EXPECT_EQ(PlatformName(cpNintendoSwitch), "Nintendo Switch");
  EXPECT_EQ(PlatformName(cpIOS), "iOS");
  // Names are matched without regard to case. An unknown name throws and is quoted in the message,
  // instead of falling back to some default platform.
  EXPECT_EQ(PlatformFromName("nintendo switch"), cpNintendoSwitch);
  EXPECT_EQ(PlatformFromName("WEB"), cpWeb);
  try {
    PlatformFromName("Linux");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Invalid platform name \"Linux\"");
  }
  TTavrelPlatforms Mobile{cpAndroid, cpIOS};
  EXPECT_TRUE(Mobile.Contains(cpIOS));
  EXPECT_FALSE(Mobile.Contains(CurrentPlatform()));
#if defined(__x86_64__)
  EXPECT_EQ(PlatformDescription(), std::string("Desktop, OS: ") + tavrel::testing::TestOsName +
                                       ", CPU: x86_64 (code compiled for 64-bit architecture)");
#endif
  EXPECT_FALSE(CompilerDescription().empty());
  EXPECT_FALSE(RunningInEditor());
}

TEST(Utils, StrToFloatWithDotAcceptedForms) {
  struct Case {
    const char* Text;
    bool Valid;
    double Value;
  };
  // Leading spaces are accepted, but a tab or a trailing space is not. Too large a number is still
  // valid and gives infinity, too small a one gives 0. The word "Infinity" is refused, while the
  // short form "Inf" is read in the loop further down.
  const Case Cases[] = {
      {"1.5", true, 1.5},       {"  -2", true, -2},      {"+3.25", true, 3.25},   {".5", true, 0.5},
      {"5.", true, 5},          {"1e3", true, 1000},     {"1.5E-2", true, 0.015}, {"-1e+2", true, -100},
      {"1e400", true, INFINITY}, {"-1e400", true, -INFINITY}, {"1e-400", true, 0},
      {"", false, 0},           {" ", false, 0},         {".", false, 0},         {"1,5", false, 0},
      {"1.5 ", false, 0},       {"\t1", false, 0},       {"1e", false, 0},        {"e5", false, 0},
      {"0x10", false, 0},       {"+-1", false, 0},       {"1.2.3", false, 0},     {"Infinity", false, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    // No case expects -777, so a parser that reports success without writing V is caught.
    double V = -777;
    EXPECT_EQ(TryStrToFloatWithDot(C.Text, V), C.Valid);
    if (C.Valid) {
      EXPECT_EQ(V, C.Value);
    }
    EXPECT_EQ(StrToFloatWithDotDef(C.Text, 42), C.Valid ? C.Value : 42);
  }
  for (const char* Word : {"Inf", "inf", "-INF", "+iNf"}) {
    SCOPED_TRACE(Word);
    const double V = StrToFloatWithDot(Word);
    EXPECT_TRUE(std::isinf(V));
    EXPECT_EQ(V < 0, Word[0] == '-');
  }
  EXPECT_TRUE(std::isnan(StrToFloatWithDot("NaN")));
  EXPECT_TRUE(std::isnan(StrToFloatWithDot("-nan")));
  // 256 characters or more are never a number.
  const std::string Long255 = "1" + std::string(254, '0');
  double V = 0;
  EXPECT_TRUE(TryStrToFloatWithDot(Long255, V));
  EXPECT_EQ(V, 1e254);
  EXPECT_FALSE(TryStrToFloatWithDot(Long255 + "0", V));

  float F = 0;
  EXPECT_TRUE(TryStrToSingleWithDot("0.1", F));
  EXPECT_EQ(F, 0.1f);
  // 1e39 is beyond the largest float, about 3.4e38, so it becomes infinity but still counts as a
  // valid number.
  EXPECT_TRUE(TryStrToSingleWithDot("1e39", F));
  EXPECT_TRUE(std::isinf(F));
  // The suffix of a C++ float literal is not part of the accepted syntax.
  EXPECT_FALSE(TryStrToSingleWithDot("0.1f", F));
}

TEST(Utils, StrToFloatWithDotError) {
  try {
    StrToFloatWithDot("abc");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "\"abc\" is an invalid float");
  }
}

TEST(Utils, NumbersUnderCommaLocale) {
  // Has to stay alive to the end of the test: the locale changes back when this object is
  // destroyed.
  TCommaLocale Locale;
  if (!Locale.Active()) GTEST_SKIP() << "no comma-decimal locale installed";
  EXPECT_EQ(StrToFloatWithDot("1.5"), 1.5);
  // The comma must be refused even where the locale itself would read it as the decimal point.
  EXPECT_THROW(StrToFloatWithDot("1,5"), EConvertError);
  float F = 0;
  EXPECT_TRUE(TryStrToSingleWithDot("2.25", F));
  EXPECT_EQ(F, 2.25f);
  EXPECT_EQ(StrToFloatWithDot("1e-400"), 0);  // the out-of-range path reads in the C locale too
  EXPECT_EQ(StrToFloatWithDotDef("0,5", -1), -1);
  EXPECT_EQ(FloatToStrWithDot(0.125), "0.125");
  EXPECT_EQ(FloatToStrFormatWithDot(1234.5, ffFixed, 15, 2), "1234.50");
  EXPECT_EQ(FloatToStrTrimmed(-0.25, 5), "-0.25");
}

TEST(Utils, FloatTexts) {
  struct Case {
    std::string Got, Want;
  };
  // FloatToStrTrimmed rounds to the given number of decimals, then drops trailing zeros and a bare
  // point: 0.000001 at 5 decimals becomes "0", yet 120 keeps its own zero. In the exponent form 4
  // is the number of significant digits, so 1234.5678 gives 1.235E+03. The ffNumber form shows no
  // thousands separator.
  const Case Cases[] = {
      {FloatToStrTrimmed(-0.25, 5), "-0.25"},
      {FloatToStrTrimmed(100, 5), "100"},
      {FloatToStrTrimmed(1.123456, 5), "1.12346"},
      {FloatToStrTrimmed(1.5, 5), "1.5"},
      {FloatToStrTrimmed(2.0, 5), "2"},
      {FloatToStrTrimmed(0.000001, 5), "0"},
      {FloatToStrTrimmed(120, 0), "120"},
      {FloatToStrWithDot(1.0 / 3), "0.333333333333333"},
      {FloatToStrFormatWithDot(1234.5678, ffFixed, 15, 2), "1234.57"},
      {FloatToStrFormatWithDot(1234.5678, ffNumber, 15, 1), "1234.6"},
      {FloatToStrFormatWithDot(1234.5678, ffExponent, 4, 2), "1.235E+03"},
      {FloatToStrFormatWithDot(0.5, ffGeneral, 15, 0), "0.5"},
      {FormatWithDot("%.2f|%d", 2.5, 7), "2.50|7"},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.Got, C.Want);
}

TEST(Utils, ChoicesAndArrays) {
  EXPECT_EQ(ChooseString(true, "a", "b"), "a");
  EXPECT_EQ(ChooseInteger(false, 1, -2), -2);
  EXPECT_EQ(ChooseCardinal(true, 4000000000u, 1), 4000000000u);
  EXPECT_EQ(ChooseFloat(false, 1.5, 2.5), 2.5);
  // With duplicates the first index wins. Comparison is by exact case unless the third argument of
  // the OptCase form is true.
  EXPECT_EQ(IndexOfStringInArray("b", {"a", "b", "b"}), 1);
  EXPECT_EQ(IndexOfStringInArray("B", {"a", "b"}), -1);
  EXPECT_EQ(IndexOfStringInArrayOptCase("B", {"a", "b"}, true), 1);
  EXPECT_EQ(IndexOfStringInArray("x", std::vector<std::string>{}), -1);
  EXPECT_TRUE(StringInArray("Name", {"Caption", "Name"}));
  EXPECT_FALSE(StringInArray("name", {"Caption", "Name"}));
}

TEST(Utils, AngleAndModulo) {
  // The short way through 0: 0.1 and 6.2 are 0.183 apart across 2 pi.
  EXPECT_NEAR(InterpolateAngle(0.5f, 0.1f, 6.2f), 0.0084f, 1e-4);
  // 6.2 is the same direction as about -0.0832, and halfway from there to 0.1 lies 0.0084.
  // Swapping the ends must not change the midpoint.
  EXPECT_NEAR(InterpolateAngle(0.5f, 6.2f, 0.1f), 0.0084f, 1e-4);
  EXPECT_NEAR(InterpolateAngle(0.25f, 1.0f, 2.0f), 1.25f, 1e-6);
  EXPECT_NEAR(InterpolateAngle(0.5f, -1.0f, 1.0f), 0.0f, 1e-6);  // -1 is 2 pi - 1
  // The short way from 5.0 to 0.5 leads up through 2 pi and is about 1.783 long; 0.3 of it gives
  // about 5.535. The result has to stay from 0 up to, but not including, 2 pi.
  const float Result = InterpolateAngle(0.3f, 5.0f, 0.5f);
  EXPECT_GE(Result, 0.0f);
  EXPECT_LT(Result, 6.2831855f);

  struct Case {
    double A, B, Want;
  };
  // A negative exact multiple gives the divisor itself: -3 mod 3 is 3, whereas 0 mod 3 and 6 mod 3
  // are 0. A caller therefore can't rely on a result strictly below B.
  const Case Mods[] = {{-1, 3, 2}, {7, 3, 1}, {-3, 3, 3}, {0, 3, 0}, {6, 3, 0}, {-7.5, 2, 0.5}, {2.5, 1, 0.5}};
  for (const Case& C : Mods) EXPECT_DOUBLE_EQ(FloatModuloPositive(C.A, C.B), C.Want) << C.A << " mod " << C.B;

  int64_t Q;
  double R;
  FloatDivMod(7, 3, Q, R);
  EXPECT_EQ(Q, 2);
  EXPECT_DOUBLE_EQ(R, 1);
  FloatDivMod(-1, 3, Q, R);  // a negative remainder is clamped to 0
  // Because of the clamping, Q * 3 + R gives 0 here and not the -1 that was divided; the two
  // results restore the input only when it isn't negative.
  EXPECT_EQ(Q, 0);
  EXPECT_EQ(R, 0);
  FloatDivMod(1e300, 1e-300, Q, R);  // a quotient beyond 64 bits saturates instead of overflowing
  EXPECT_EQ(Q, INT64_MAX);
}

TEST(Utils, IntegerArithmetic) {
  int16_t Q, R;
  uint16_t UR;
  struct Case {
    int32_t Dividend;
    uint16_t Divisor;
    // TzQ and TzR are expected from DivModTowardZero, FlQ and FlR from DivModFloor. For -7 / 3 the
    // first gives -2 with remainder -1, the second -3 with remainder 2. The floor remainder is
    // never negative, which is why it has an unsigned type.
    int16_t TzQ, TzR, FlQ;
    uint16_t FlR;
  };
  const Case Cases[] = {
      {-7, 3, -2, -1, -3, 2}, {7, 3, 2, 1, 2, 1}, {-6, 3, -2, 0, -2, 0}, {0, 5, 0, 0, 0, 0}, {-1, 60, 0, -1, -1, 59},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Dividend);
    DivModTowardZero(C.Dividend, C.Divisor, Q, R);
    EXPECT_EQ(Q, C.TzQ);
    EXPECT_EQ(R, C.TzR);
    DivModFloor(C.Dividend, C.Divisor, Q, UR);
    EXPECT_EQ(Q, C.FlQ);
    EXPECT_EQ(UR, C.FlR);
  }
  EXPECT_THROW(DivModFloor(5, 0, Q, UR), EDivByZero);

  EXPECT_EQ(DivRoundUp(10, 3), 4u);
  EXPECT_EQ(DivRoundUp(9, 3), 3u);
  // 4294967295 / 2 is 2147483647.5, which rounds up to 2147483648, or 0x80000000.
  EXPECT_EQ(DivRoundUp(0xFFFFFFFFu, 2), 0x80000000u);  // no overflow in A + B - 1
  EXPECT_THROW(DivRoundUp(1, 0), EDivByZero);
  EXPECT_EQ(IntegerPower(3, 4), 81);
  EXPECT_EQ(IntegerPower(-2, 3), -8);
  EXPECT_EQ(IntegerPower(7, 0), 1);
  // Only the low 32 bits are kept: 2 to the power 32 leaves 0, and 2 to the power 31 sets just the
  // sign bit.
  EXPECT_EQ(IntegerPower(2, 32), 0);  // wraps
  EXPECT_EQ(IntegerPower(2, 31), INT32_MIN);
  // Zero has no set bit, so the answer is -1 and must be checked before it is used as a shift
  // count.
  EXPECT_EQ(HighestBitIndex(0), -1);
  EXPECT_EQ(HighestBitIndex(1), 0);
  EXPECT_EQ(HighestBitIndex(255), 7);
  EXPECT_EQ(HighestBitIndex(0x80000000u), 31);
  // Zero needs its own case: the usual test X & (X - 1) == 0 would let it through.
  EXPECT_FALSE(IsExactPowerOfTwo(0));
  EXPECT_TRUE(IsExactPowerOfTwo(1));
  EXPECT_TRUE(IsExactPowerOfTwo(0x80000000u));
  EXPECT_FALSE(IsExactPowerOfTwo(6));
}

TEST(Utils, SmallRoutines) {
  EXPECT_EQ(Lerp(0.25f, 0.0f, 8.0f), 2.0f);
  EXPECT_EQ(Lerp(0.5, 2.0, 4.0), 3.0);
  EXPECT_EQ(RemapValue(5, 0, 10, 100, 200), 150);
  EXPECT_EQ(RemapInteger(5, 0, 10, 100, 200), 150);
  // The input is integer but the result is not: 1 of 4 steps across 0 to 1 gives 0.25, which
  // integer division would turn into 0.
  EXPECT_EQ(RemapInt64(1, 0, 4, 0, 1), 0.25);
  EXPECT_EQ(RemapValueClamped(20, 0, 10, 100, 200), 200);
  EXPECT_EQ(RemapValueClamped(20, 0, 10, 200, 100), 100);  // the larger end limits, whichever it is
  EXPECT_EQ(RemapValueClamped(-5, 0, 10, 200, 100), 200);
  float Mn, Mx;
  MinMaxOf3(3.0f, -1.0f, 2.0f, Mn, Mx);
  EXPECT_EQ(Mn, -1.0f);
  EXPECT_EQ(Mx, 3.0f);
  double DMn, DMx;
  // Two equal smallest values must still leave the third as the maximum.
  MinMaxOf3(1.0, 1.0, 5.0, DMn, DMx);
  EXPECT_EQ(DMn, 1.0);
  EXPECT_EQ(DMx, 5.0);
  EXPECT_NEAR(Cot(0.5f), 1.0f / std::tan(0.5f), 1e-5);
  EXPECT_NEAR(ArcCot(1.0), M_PI / 4, 1e-12);
  int32_t A, B;
  // The two functions differ only for axis 1: OtherAxes gives 0, 2 in rising order,
  // OtherAxesCyclic gives 2, 0, the axes that follow it in turn. Swapping one for the other there
  // would flip the orientation of the pair.
  const int32_t Rising[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  const int32_t Cyclic[3][2] = {{1, 2}, {2, 0}, {0, 1}};
  for (int32_t Axis = 0; Axis < 3; ++Axis) {
    OtherAxes(Axis, A, B);
    EXPECT_EQ(A, Rising[Axis][0]);
    EXPECT_EQ(B, Rising[Axis][1]);
    OtherAxesCyclic(Axis, A, B);
    EXPECT_EQ(A, Cyclic[Axis][0]);
    EXPECT_EQ(B, Cyclic[Axis][1]);
  }
  bool SeenTrue = false, SeenFalse = false;
  // With even odds, the chance that 200 draws all have the same sign is 2 to the power -199, so
  // the check for both signs doesn't fail by bad luck.
  for (int I = 0; I < 200; ++I) {
    const int32_t S = RandomSign();
    EXPECT_TRUE(S == 1 || S == -1);
    (S == 1 ? SeenTrue : SeenFalse) = true;
  }
  EXPECT_TRUE(SeenTrue && SeenFalse);
}

TEST(Utils, BytesAndMemory) {
  EXPECT_EQ(SwapEndianInt32(0x11223344), 0x44332211);
  EXPECT_EQ(SwapEndianInt64(0x0102030405060708LL), 0x0807060504030201LL);
  const float F = 1.2345f;
  // The bits are compared, not the floats, because a swapped pattern may be a NaN, which is
  // unequal even to itself.
  EXPECT_NE(std::bit_cast<uint32_t>(SwapEndianSingle(F)), std::bit_cast<uint32_t>(F));
  EXPECT_EQ(std::bit_cast<uint32_t>(SwapEndianSingle(SwapEndianSingle(F))), std::bit_cast<uint32_t>(F));
  const double D = -2.5e-7;
  EXPECT_EQ(SwapEndianDouble(SwapEndianDouble(D)), D);
  // 3F 80 00 00 in file order (big-endian) is 1.0.
  const unsigned char Bytes[4] = {0x3F, 0x80, 0x00, 0x00};
  float Raw;
  // Copying the bytes keeps their order in memory as a file would deliver it; assigning a number
  // would already use the order of the machine.
  std::memcpy(&Raw, Bytes, 4);
  EXPECT_EQ(FromBigEndianSingle(Raw), 1.0f);
  // Unchanged on a little-endian machine, which this line takes for granted.
  EXPECT_EQ(FromLittleEndianSingle(1.0f), 1.0f);
  const unsigned char DBytes[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  double RawD;
  std::memcpy(&RawD, DBytes, 8);
  EXPECT_EQ(FromBigEndianDouble(RawD), 1.0);

  void* P = AllocFilled(10, 0xAB);
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(IsMemFilledWithByte(P, 10, 0xAB));
  // Changing the last of the 10 bytes shows that the check reaches the end of the block.
  static_cast<uint8_t*>(P)[9] = 0;
  EXPECT_FALSE(IsMemFilledWithByte(P, 10, 0xAB));
  // A size of 0 is true for any byte value, as there is nothing that differs.
  EXPECT_TRUE(IsMemFilledWithByte(P, 0, 0x11));
  EXPECT_EQ(OffsetPointer(P, 4), static_cast<uint8_t*>(P) + 4);
  EXPECT_EQ(PointerDifference(OffsetPointer(P, 4), P), 4);
  // Frees the block and clears the caller's pointer, so the second call finds null and does
  // nothing.
  FreeMemAndNil(P);
  EXPECT_EQ(P, nullptr);
  FreeMemAndNil(P);  // harmless on nil
  const uint32_t Words[3] = {7, 7, 7};
  // The count is in 32-bit words, not bytes: 3 here covers all 12 bytes.
  EXPECT_TRUE(IsMemFilledWithLongWord(Words, 3, 7));
  EXPECT_FALSE(IsMemFilledWithLongWord(Words, 3, 8));
  EXPECT_TRUE(IsMemFilledWithLongWord(Words, 0, 8));
}

TEST(Utils, FileNames) {
  struct Case {
    const char* Name;
    const char* WithoutExtension;
    const char* Bare;
  };
  // Slash, backslash and a drive colon all end the directory part, on every platform. Only the
  // last extension is removed, so file.tar.gz becomes file.tar. A dot in a directory name doesn't
  // count, nor does one that starts the file name, so .hidden stays whole.
  const Case Cases[] = {
      {"dir/file.txt", "dir/file", "file"},
      {"dir\\file.tar.gz", "dir\\file.tar", "file.tar"},
      {"dir.d/file", "dir.d/file", "file"},
      {".hidden", ".hidden", ".hidden"},
      {"dir/.hidden", "dir/.hidden", ".hidden"},
      {"c:file.png", "c:file", "file"},
      {"noext", "noext", "noext"},
      {"", "", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(FileNameWithoutExtension(C.Name), C.WithoutExtension);
    EXPECT_EQ(BareFileName(C.Name), C.Bare);
  }
  EXPECT_EQ(WithTrailingPathDelimiter("a/"), "a/");
  EXPECT_EQ(WithTrailingPathDelimiter("a\\"), "a\\");
  // A slash is added only where neither kind of delimiter ends the path; an existing backslash is
  // left as it is.
  EXPECT_EQ(WithTrailingPathDelimiter("a"), "a/");
  // Just one delimiter is removed, not the whole run of them.
  EXPECT_EQ(WithoutTrailingPathDelimiter("a//"), "a/");
  EXPECT_EQ(WithoutTrailingPathDelimiter("a\\"), "a");
  EXPECT_EQ(WithoutTrailingPathDelimiter("a"), "a");
  EXPECT_TRUE(CharAtIs("abc", 1, 'a'));
  // Positions start at 1, so 3 is the last in "abc". Positions outside the text, such as 0 and 4,
  // give false, and callers need no length check first.
  EXPECT_FALSE(CharAtIs("abc", 4, 'c'));
  EXPECT_FALSE(CharAtIs("abc", 0, 'a'));
  EXPECT_TRUE(CharAtIs("abc", 3, TSetOfChars{'b', 'c'}));
  EXPECT_TRUE(StartsWithDriveLetter("c:\\x"));
  EXPECT_FALSE(StartsWithDriveLetter("c"));
  EXPECT_TRUE(IsAbsoluteWindowsPath("\\x"));
  EXPECT_TRUE(IsAbsoluteWindowsPath("/x"));
  // A drive letter with a colon is enough, even without a slash after it.
  EXPECT_TRUE(IsAbsoluteWindowsPath("d:x"));
  EXPECT_FALSE(IsAbsoluteWindowsPath("x/y"));
  EXPECT_TRUE(IsSpecialDirName(".."));
  EXPECT_FALSE(IsSpecialDirName("..."));
}

TEST(Utils, ExecutableFileName) {
  const std::string Name = ExecutableFileName();
  ASSERT_FALSE(Name.empty());
  EXPECT_TRUE(tavrel::testing::IsAbsoluteTestPath(Name)) << Name;
  // BareFileName drops an extension such as .exe, so one expectation serves all systems. The name
  // is that of the test program, so renaming its build target means changing this line.
  EXPECT_EQ(BareFileName(Name), "tavrel_base_tests");
  EXPECT_TRUE(tavrel::testing::IsExecutableTestFile(Name)) << Name;
}

namespace {
struct TShown {
  TShowMessageKind Kind;
  std::string Caption, Message;
};
std::vector<TShown> Shown;
// The hook is a plain function and can't carry state of its own, so it records into the variable
// above.
void RecordShown(TShowMessageKind Kind, const std::string& Caption, const std::string& Message) {
  Shown.push_back({Kind, Caption, Message});
}
}  // namespace

TEST(Utils, ShowInformationAndWarning) {
  // The first half needs a process without a hook; one left behind by another test would stop this
  // test here.
  ASSERT_EQ(ShowMessageHook(), nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  ShowInformation("Hello");
  ShowWarning("Careful");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Hello\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Careful\n");

  // The hook comes in addition to the output streams: the same texts are expected on them as
  // before.
  SetShowMessageHook(&RecordShown);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  ShowInformation("In a box");
  ShowWarning("Also in a box");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "In a box\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Also in a box\n");
  SetShowMessageHook(nullptr);
  // Both also reach the log.
  ASSERT_GE(LogRingCount(), 2);
  EXPECT_EQ(LogRingLine(0), "Warning: Also in a box\r\n");
  EXPECT_EQ(LogRingLine(1), "Information: In a box\r\n");
  // Only the two messages sent while the hook was set were recorded; "Hello" and "Careful" came
  // before it.
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0].Kind, smInformation);
  EXPECT_EQ(Shown[0].Caption, "Information");
  EXPECT_EQ(Shown[0].Message, "In a box");
  EXPECT_EQ(Shown[1].Kind, smWarning);
  EXPECT_EQ(Shown[1].Caption, "Warning");
}

