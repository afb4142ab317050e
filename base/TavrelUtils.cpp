/*
 * Collects the helpers the rest of the library leans on: error checks and texts, platform names,
 * number parsing and formatting, arithmetic, raw memory, file names and messages to the user.
 * Failed system calls pass from CheckOSResult through OSError to the platform's error text, and
 * ExceptionMessageText turns a caught exception into something to display. Number parsing first
 * checks the grammar and only then converts. Nearly everything works on its arguments alone; the
 * message hook and the std::rand generator are the process-wide state to keep in mind.
 */
#include "base/TavrelUtils.h"

#include "base/TavrelInternalPlatform.h"
#include "base/TavrelLog.h"

#include <cxxabi.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace tavrel {

int32_t EditorSimulationState = 0;
// Short enough to be a constant (kept inside the string object).
constinit std::string EditorDataUrl = "tavrel-data:/";

namespace {

// Changes only a to z and ignores the locale, so bytes of multi-byte UTF-8 characters pass through
// and compare exactly.
char UpCaseAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

bool SameTextAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (UpCaseAscii(A[I]) != UpCaseAscii(B[I])) return false;
  return true;
}

std::string DemangledName(const std::type_info& Info) {
  int Status = 0;
  // The demangler allocates its result with malloc, hence the std::free below, which also accepts
  // the null pointer of a failed call. On failure the raw type name is used.
  char* Name = abi::__cxa_demangle(Info.name(), nullptr, nullptr, &Status);
  std::string Result = (Status == 0 && Name) ? std::string(Name) : std::string(Info.name());
  std::free(Name);
  return Result;
}

// The description of a run-time input/output error code, empty when there is none.
std::string InOutErrorDescription(int Code) {
  // Indexed by code minus 100, so the order matters: 103 picks entry 3, "File not open". A new
  // entry also needs the upper bound below raised.
  static const char* const RunTimeTexts[] = {
      "End of File",          "Disk Full",
      "File variable not assigned", "File not open",
      "File not open for input",    "File not open for output",
      "Error in formatted input",   "File already open"};
  // Codes 1 to 99 are looked up as operating system errors; anything outside both ranges has no
  // description.
  if (Code >= 1 && Code <= 99) return SysErrorMessage(Code);
  if (Code >= 100 && Code <= 107) return RunTimeTexts[Code - 100];
  return std::string();
}

TShowMessageHook GShowMessageHook = nullptr;

void WriteLineTo(FILE* F, const std::string& Message) {
  // Written by length, so percent signs and zero bytes in the message go out unchanged. The flush
  // makes the line appear at once.
  std::fwrite(Message.data(), 1, Message.size(), F);
  std::fputc('\n', F);
  std::fflush(F);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors and checks

void CheckCondition(bool Condition, const std::string& Message) {
  if (!Condition) throw ECheckFailed(Message);
}

std::string SysErrorMessage(int Code) {
  return platform::SystemErrorText(Code);
}

// Returns the exception instead of throwing it, which lets CheckOSResult add the place before the
// throw.
EOSError OSError(int Code) {
  // Code 0 means the system recorded no error, so there is no text to look up.
  if (Code == 0) return EOSError("An operating system call failed.", 0);
  return EOSError(Format("System error, (OS Code %d):\r\n%s", Code, SysErrorMessage(Code)), Code);
}

void CheckOSResult(bool Condition) {
  if (!Condition) throw OSError(platform::LastSystemError());
}

void CheckOSResult(bool Condition, const std::string& Place) {
  if (Condition) return;
  // The error code is fetched as the first step after the failed check, because later system calls
  // may overwrite it.
  EOSError E = OSError(platform::LastSystemError());
  E.SetMessage(Place + ": " + E.Message());
  throw E;
}

std::string ExceptionMessageText(const std::exception& E) {
  const auto* TE = dynamic_cast<const Exception*>(&E);
  // The library's own exceptions supply their stored message, any other standard exception its
  // what() text.
  std::string Message = TE ? TE->Message() : std::string(E.what());
  if (const auto* IO = dynamic_cast<const EInOutError*>(&E)) {
    // The description is added to the message: "Cannot read" with code 103 becomes "Cannot read
    // (File not open)".
    const std::string Description = InOutErrorDescription(IO->ErrorCode());
    if (!Description.empty()) Message += " (" + Description + ")";
  }
  // Exceptions that also derive from this marker type are shown without the class name. With an
  // empty message they fall through to the named form, so the result is not empty.
  if (dynamic_cast<const EShortErrorMessage*>(&E) && !Message.empty()) return Message;
  // E is a reference to a polymorphic type, so typeid gives the class actually thrown, not
  // std::exception.
  const std::string Name = TE ? std::string(TE->ClassName()) : DemangledName(typeid(E));
  std::string Result = "Exception \"" + Name + "\"";
  if (!Message.empty()) Result += ":\r\n" + Message;
  return Result;
}

std::string ExceptionMessageText(const std::exception_ptr& Ptr) {
  if (!Ptr) return std::string();
  try {
    // Throwing again is the way to reach the object behind an exception_ptr; both handlers return,
    // so nothing escapes from the rethrow.
    std::rethrow_exception(Ptr);
  } catch (const std::exception& E) {
    return ExceptionMessageText(E);
  } catch (...) {
    return "Exception \"(unknown)\"";
  }
}

// ---------------------------------------------------------------------------------------------
// Platform and build

std::string PlatformName(TTavrelPlatform Platform) {
  // Without a default branch the compiler can warn when a new platform is not handled; the throw
  // below catches values outside the enumeration.
  switch (Platform) {
    case cpDesktop: return "Desktop";
    case cpAndroid: return "Android";
    case cpIOS: return "iOS";
    case cpNintendoSwitch: return "Nintendo Switch";
    case cpWeb: return "Web";
  }
  throw EInternalError::CreateCode(static_cast<int>(Platform));
}

TTavrelPlatform PlatformFromName(const std::string& Name) {
  // Compares without regard to ASCII case, so "ios" gives cpIOS. A new platform has to be added to
  // this list as well as to PlatformName.
  for (TTavrelPlatform P : {cpDesktop, cpAndroid, cpIOS, cpNintendoSwitch, cpWeb})
    if (SameTextAscii(PlatformName(P), Name)) return P;
  throw Exception("Invalid platform name \"" + Name + "\"");
}

std::string CompilerDescription() {
#if defined(__clang__)
  // Clang is tested first because it usually defines __GNUC__ too and would otherwise be reported
  // as GNU C++.
  return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("GNU C++ ") + __VERSION__;
#else
  return "Unknown C++ compiler";
#endif
}

bool KeepFreedMemory() { return platform::KeepFreedMemory(); }

std::string PlatformDescription() {
#if defined(__x86_64__)
  const char* Cpu = "x86_64";
#elif defined(__aarch64__)
  const char* Cpu = "aarch64";
#elif defined(__i386__)
  const char* Cpu = "i386";
#elif defined(__arm__)
  const char* Cpu = "arm";
#else
  const char* Cpu = "unknown";
#endif
  // The CPU above is the one the program was compiled for, known at compile time, while the system
  // name is asked for at run time.
  const char* Os = platform::OsName();
  return PlatformName(CurrentPlatform()) + ", OS: " + Os + ", CPU: " + Cpu + " (code compiled for " +
         IntToStr(static_cast<int64_t>(sizeof(void*) * 8)) + "-bit architecture)";
}

// ---------------------------------------------------------------------------------------------
// Numbers as text

namespace {

std::string ExponentForm(double Value, int Precision, int ExponentDigits) {
  // Handled first because to_chars writes these values without an exponent and in another
  // spelling.
  if (std::isnan(Value)) return "Nan";
  if (std::isinf(Value)) return Value < 0 ? "-Inf" : "+Inf";
  if (Precision < 1) Precision = 1;
  if (Precision > 17) Precision = 17;
  char Buf[64];
  // Precision counts all significant digits, and to_chars wants those after the point, hence the
  // minus 1.
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), Value, std::chars_format::scientific, Precision - 1);
  std::string S(Buf, R.ptr);
  const size_t E = S.find('e');
  if (E == std::string::npos) return S;
  std::string Mantissa = S.substr(0, E);
  const char Sign = S[E + 1];
  // The exponent is stripped to its shortest form, then padded with zeros. 1234.5 with Precision 3
  // gives "1.23e+03" and ends as "1.23E+03" for ExponentDigits 2, or "1.23E+3" for 0.
  std::string Digits = S.substr(E + 2);
  while (Digits.size() > 1 && Digits[0] == '0') Digits.erase(0, 1);
  while (static_cast<int>(Digits.size()) < ExponentDigits) Digits.insert(Digits.begin(), '0');
  return Mantissa + "E" + Sign + Digits;
}

}  // namespace

std::string FloatToStrFormatWithDot(double Value, TFloatFormat Fmt, int Precision, int Digits) {
  // Out-of-range arguments are pulled into range, not refused; 17 significant digits are enough to
  // tell any two doubles apart.
  if (Precision < 1) Precision = 1;
  if (Precision > 17) Precision = 17;
  if (Digits < 0) Digits = 0;
  switch (Fmt) {
    case ffGeneral: return FloatToStrGeneral(Value, Precision);
    case ffExponent: return ExponentForm(Value, Precision, Digits > 4 ? 4 : Digits);
    case ffFixed:
    case ffNumber:
    case ffCurrency:
      // Counts the digits before the point. 123456 has 6, so with Precision 5 it is written as
      // "1.2346E+5". Zero and non-finite values skip the logarithm.
      if (std::isfinite(Value) && Value != 0 && std::floor(std::log10(std::fabs(Value))) + 1 > Precision)
        return ExponentForm(Value, Precision, 0);
      return FloatToStrFixed(Value, Digits > 18 ? 18 : Digits);
  }
  // Reached only by a Fmt value outside the enumeration.
  return FloatToStrGeneral(Value, Precision);
}

namespace {

// Checks the accepted number form; sets Begin to the first character of the number (after the
// leading spaces and a "+", which std::from_chars does not take) and Special to 'i' or 'n' for
// the words Inf and Nan.
bool ValidFloatText(std::string_view S, size_t& Begin, bool& Negative, char& Special) {
  Special = 0;
  Negative = false;
  // Texts of 256 bytes or more are refused before any scanning.
  if (S.empty() || S.size() >= 256) return false;
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) {
    Negative = S[I] == '-';
    ++I;
  }
  // Begin points after the sign: for "-2.5e1" preceded by two spaces it is 3, with Negative set.
  Begin = I;
  const std::string_view Rest = S.substr(I);
  if (SameTextAscii(Rest, "inf")) {
    Special = 'i';
    return true;
  }
  if (SameTextAscii(Rest, "nan")) {
    Special = 'n';
    return true;
  }
  auto IsDigit = [&](size_t J) { return J < S.size() && S[J] >= '0' && S[J] <= '9'; };
  size_t Digits = 0;
  while (IsDigit(I)) ++I, ++Digits;
  if (I < S.size() && S[I] == '.') {
    ++I;
    while (IsDigit(I)) ++I, ++Digits;
  }
  // One digit on either side of the point is enough, so "5." and ".5" pass and "." does not.
  if (Digits == 0) return false;
  if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
    ++I;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    if (!IsDigit(I)) return false;
    while (IsDigit(I)) ++I;
  }
  // The whole text must be used up; even a trailing space makes it invalid.
  return I == S.size();
}

template <class T>
bool ParseFloat(std::string_view S, T& Value) {
  size_t Begin = 0;
  bool Negative = false;
  char Special = 0;
  // Value is written only on success, so after a false result the caller's variable still holds
  // what it had.
  if (!ValidFloatText(S, Begin, Negative, Special)) return false;
  if (Special == 'i') {
    Value = Negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }
  if (Special == 'n') {
    Value = std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  // Skip the sign: from_chars reads the "-" but not the "+"; the sign is applied below.
  const char* First = S.data() + Begin;
  const char* Last = S.data() + S.size();
  T Result{};
  // Reads directly into T, so a float is rounded once and not first to double. The general format
  // takes plain and exponent notation alike.
  const auto R = std::from_chars(First, Last, Result, std::chars_format::general);
  if (R.ec == std::errc::result_out_of_range) {
    // Beyond the type's range: infinity or (a denormal or) zero, as the C reader rounds them,
    // read in the "C" locale.
    const std::string Text(First, static_cast<size_t>(Last - First));
    if constexpr (std::is_same_v<T, float>)
      Result = platform::ReadFloatC(Text);
    else
      Result = platform::ReadDoubleC(Text);
  } else if (R.ec != std::errc() || R.ptr != Last) {
    return false;
  }
  // Negating the finished result keeps the sign of zero: "-0" gives negative zero.
  Value = Negative ? -Result : Result;
  return true;
}

}  // namespace

bool TryStrToFloatWithDot(std::string_view S, double& Value) { return ParseFloat(S, Value); }

bool TryStrToSingleWithDot(std::string_view S, float& Value) { return ParseFloat(S, Value); }

double StrToFloatWithDot(std::string_view S) {
  double Value = 0;
  if (!ParseFloat(S, Value)) throw EConvertError("\"" + std::string(S) + "\" is an invalid float");
  return Value;
}

double StrToFloatWithDotDef(std::string_view S, double Default) {
  double Value = 0;
  return ParseFloat(S, Value) ? Value : Default;
}

// ---------------------------------------------------------------------------------------------
// Choices and arrays

namespace {
template <class TItems>
int32_t IndexOfIn(std::string_view Value, const TItems& Items, bool IgnoreCase) {
  int32_t I = 0;
  // A linear search that stops at the first match, so of duplicate items the lowest index is
  // returned.
  for (const auto& Item : Items) {
    // The template serves both item types, string_view and std::string; each is compared as a
    // view, without a copy.
    if (IgnoreCase ? SameTextAscii(Value, Item) : std::string_view(Item) == Value) return I;
    ++I;
  }
  return -1;
}
}  // namespace

int32_t IndexOfStringInArray(std::string_view Value, std::initializer_list<std::string_view> Items) {
  return IndexOfIn(Value, Items, false);
}
int32_t IndexOfStringInArray(std::string_view Value, const std::vector<std::string>& Items) {
  return IndexOfIn(Value, Items, false);
}
int32_t IndexOfStringInArrayOptCase(std::string_view Value, std::initializer_list<std::string_view> Items,
                                    bool IgnoreCase) {
  return IndexOfIn(Value, Items, IgnoreCase);
}
int32_t IndexOfStringInArrayOptCase(std::string_view Value, const std::vector<std::string>& Items,
                                    bool IgnoreCase) {
  return IndexOfIn(Value, Items, IgnoreCase);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

namespace {
constexpr double TwoPi = 6.283185307179586;
}

float InterpolateAngle(float Fraction, float A, float B) {
  A = static_cast<float>(FloatModuloPositive(A, TwoPi));
  B = static_cast<float>(FloatModuloPositive(B, TwoPi));
  // Ordering the angles leaves one case to handle below; mirroring Fraction keeps 0 at the
  // caller's A and 1 at the caller's B.
  if (A > B) {
    Fraction = 1 - Fraction;
    std::swap(A, B);
  }
  const double AUp = static_cast<double>(A) + TwoPi;
  // Takes the way through 0 when it is shorter. For 0.1 and 6.2 the direct distance is 6.1 and the
  // other about 0.18, so the halfway angle is about 0.0084. A tie goes the direct way.
  if (static_cast<double>(B) - A > AUp - B)
    return static_cast<float>(FloatModuloPositive(AUp + Fraction * (B - AUp), TwoPi));
  return A + Fraction * (B - A);
}

double RemapValue(double Value, double SourceLow, double SourceHigh, double DestLow, double DestHigh) {
  // Nothing is clamped: values outside the source range extrapolate. 5 in 0..10 mapped to 100..200
  // gives 150. SourceLow and SourceHigh must differ, as their difference is the divisor.
  return DestLow + (DestHigh - DestLow) * ((Value - SourceLow) / (SourceHigh - SourceLow));
}

double RemapInteger(int32_t Value, int32_t SourceLow, int32_t SourceHigh, int32_t DestLow, int32_t DestHigh) {
  // The arguments become doubles before any subtraction, so even the widest int32_t ranges cannot
  // overflow.
  return RemapValue(Value, SourceLow, SourceHigh, DestLow, DestHigh);
}

double RemapInt64(int64_t Value, int64_t SourceLow, int64_t SourceHigh, int64_t DestLow, int64_t DestHigh) {
  // A double represents every integer exactly only up to 2^53, so larger values may be rounded
  // here.
  return RemapValue(static_cast<double>(Value), static_cast<double>(SourceLow), static_cast<double>(SourceHigh),
                    static_cast<double>(DestLow), static_cast<double>(DestHigh));
}

double RemapValueClamped(double Value, double SourceLow, double SourceHigh, double DestLow, double DestHigh) {
  const double R = RemapValue(Value, SourceLow, SourceHigh, DestLow, DestHigh);
  // The destination may run downwards, so its ends are sorted first. 15 in 0..10 mapped to 100..0
  // gives -50, clamped to 0.
  const double Lo = DestLow < DestHigh ? DestLow : DestHigh;
  const double Hi = DestLow < DestHigh ? DestHigh : DestLow;
  return R < Lo ? Lo : (R > Hi ? Hi : R);
}

void FloatDivMod(double A, double B, int64_t& Quotient, double& Remainder) {
  const double Q = std::trunc(A / B);
  // Saturate instead of the undefined conversion of a quotient beyond 64 bits (or NaN).
  if (std::isnan(Q))
    Quotient = 0;
  else if (Q >= 9223372036854775807.0)
    Quotient = std::numeric_limits<int64_t>::max();
  else if (Q <= -9223372036854775808.0)
    Quotient = std::numeric_limits<int64_t>::min();
  else
    Quotient = static_cast<int64_t>(Q);
  // Uses the unsaturated Q, so a quotient beyond 64 bits does not distort the remainder. For 7.5
  // and 2, Q is 3 and the remainder 1.5.
  Remainder = A - Q * B;
  // Rounding in Q * B can push the difference slightly below 0. A negative A ends here with 0 as
  // well, so FloatModuloPositive passes its absolute value.
  if (Remainder < 0) {
    Remainder = 0;
    return;
  }
  // Rounding can also leave a whole B in the remainder; it moves into the quotient, which stays
  // put if already saturated.
  if (Remainder >= B) {
    Remainder -= B;
    if (Quotient != std::numeric_limits<int64_t>::max()) ++Quotient;
    if (Remainder < 0) Remainder = 0;
    else if (Remainder > B) Remainder = B;
  }
}

double FloatModuloPositive(double A, double B) {
  int64_t Q;
  double R;
  if (A >= 0) {
    FloatDivMod(A, B, Q, R);
    return R;
  }
  // A negative A is measured down from B: -1 with B 6 has the remainder 1 and gives 5.
  FloatDivMod(-A, B, Q, R);
  // This branch calculates in float, so its result is coarser than that of the branch above; the
  // clamps keep it within 0 and BS.
  const float BS = static_cast<float>(B);
  float Result = BS - static_cast<float>(R);
  if (Result < 0) Result = 0;
  else if (Result > BS) Result = BS;
  return Result;
}

void DivModTowardZero(int32_t Dividend, uint16_t Divisor, int16_t& Quotient, int16_t& Remainder) {
  if (Divisor == 0) throw EDivByZero("Division by zero");
  // In 64 bits so that the negation of the smallest dividend is defined.
  const int64_t D = Dividend;
  // C++ division drops the fraction, so the remainder takes the sign of the dividend: -7 by 2
  // gives -3 and -1.
  const int64_t Q = D / Divisor;
  const int64_t R = D % Divisor;
  Quotient = static_cast<int16_t>(Q);  // callers keep the quotient within 16 bits
  Remainder = static_cast<int16_t>(R);
}

void DivModFloor(int32_t Dividend, uint16_t Divisor, int16_t& Quotient, uint16_t& Remainder) {
  int16_t R;
  DivModTowardZero(Dividend, Divisor, Quotient, R);
  // Moves a truncated result down to the floor: for -7 by 2, -3 and -1 become -4 and 1, which
  // still satisfy -4 * 2 + 1 = -7.
  if (R < 0) {
    Quotient = static_cast<int16_t>(Quotient - 1);
    Remainder = static_cast<uint16_t>(R + Divisor);
  } else {
    Remainder = static_cast<uint16_t>(R);
  }
}

uint32_t DivRoundUp(uint32_t A, uint32_t B) {
  if (B == 0) throw EDivByZero("Division by zero");
  // Testing the remainder avoids the sum A + B - 1, which could wrap for large A. 7 by 3 gives 2 +
  // 1 = 3.
  return A / B + (A % B != 0 ? 1 : 0);
}

int32_t IntegerPower(int32_t Base, uint32_t Exponent) {
  // Works in unsigned arithmetic, where overflow wraps by definition; the result is the power
  // modulo 2^32.
  uint32_t Result = 1;
  uint32_t B = static_cast<uint32_t>(Base);
  while (Exponent != 0) {
    // Squares B for each bit of Exponent and multiplies in those that are set. For 3 to the 5th,
    // bits 0 and 2 contribute 3 * 81 = 243. Exponent 0 gives 1 for every Base.
    if (Exponent & 1) Result *= B;
    B *= B;
    Exponent >>= 1;
  }
  return static_cast<int32_t>(Result);
}

// Zero is handled apart because __builtin_clz is undefined for it. 40 has 26 leading zero bits, so
// its highest bit is 5.
int32_t HighestBitIndex(uint32_t Value) { return Value == 0 ? -1 : 31 - __builtin_clz(Value); }

void MinMaxOf3(float A, float B, float C, float& Min, float& Max) {
  // Comparisons with NaN are false, so a NaN in B or C is ignored while one in A remains in both
  // results.
  Min = A;
  Max = A;
  if (B < Min) Min = B;
  if (B > Max) Max = B;
  if (C < Min) Min = C;
  if (C > Max) Max = C;
}

void MinMaxOf3(double A, double B, double C, double& Min, double& Max) {
  Min = A;
  Max = A;
  if (B < Min) Min = B;
  if (B > Max) Max = B;
  if (C < Min) Min = C;
  if (C > Max) Max = C;
}

float Cot(float X) { return std::cos(X) / std::sin(X); }

// Results lie between -pi/2 and pi/2, with the sign of X. For X = 0 the division gives infinity
// and the result pi/2.
double ArcCot(double X) { return std::atan(1.0 / X); }

// Draws from the shared std::rand generator, which InitializeTimeUtils seeds; each call advances
// it for all its users.
bool RandomBoolean() { return std::rand() % 2 == 1; }

int32_t RandomSign() { return RandomBoolean() ? 1 : -1; }

void OtherAxes(int32_t Axis, int32_t& First, int32_t& Second) {
  // Gives the remaining axes in increasing order.
  switch (Axis) {
    case 0: First = 1; Second = 2; break;
    case 1: First = 0; Second = 2; break;
    case 2: First = 0; Second = 1; break;
    default: throw EInternalError::CreateFormat("OtherAxes: invalid axis %d", Axis);
  }
}

void OtherAxesCyclic(int32_t Axis, int32_t& First, int32_t& Second) {
  // Differs from OtherAxes only for axis 1, which gives 2, 0 instead of 0, 2. First, Second and
  // Axis thus keep the same handedness for all three axes.
  switch (Axis) {
    case 0: First = 1; Second = 2; break;
    case 1: First = 2; Second = 0; break;
    case 2: First = 0; Second = 1; break;
    default: throw EInternalError::CreateFormat("OtherAxesCyclic: invalid axis %d", Axis);
  }
}

// ---------------------------------------------------------------------------------------------
// Bytes and memory

float SwapEndianSingle(float V) { return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(V))); }

double SwapEndianDouble(double V) {
  // Reverses the stored bytes, not the number. A swapped value is meant for storage or a second
  // swap, and its bits may form a NaN.
  return std::bit_cast<double>(__builtin_bswap64(std::bit_cast<uint64_t>(V)));
}

void* AllocFilled(size_t Size, uint8_t Value) {
  // malloc may return null for size 0, which would look like a failure, so at least one byte is
  // requested. The caller owns the block and can release it with FreeMemAndNil.
  void* P = std::malloc(Size == 0 ? 1 : Size);
  if (!P) throw std::bad_alloc();
  std::memset(P, Value, Size);
  return P;
}

void FreeMemAndNil(void*& P) {
  // Only for memory from the malloc family. Clearing the caller's pointer makes a second call
  // harmless.
  if (P) std::free(P);
  P = nullptr;
}

bool IsMemFilledWithByte(const void* P, size_t Size, uint8_t Value) {
  const auto* B = static_cast<const uint8_t*>(P);
  // An empty block counts as filled, whatever the Value.
  for (size_t I = 0; I < Size; ++I)
    if (B[I] != Value) return false;
  return true;
}

bool IsMemFilledWithLongWord(const void* P, size_t Count, uint32_t Value) {
  const auto* B = static_cast<const uint8_t*>(P);
  for (size_t I = 0; I < Count; ++I) {
    uint32_t W;
    // Count is in 32-bit words, not bytes. Copying each word out lets P have any alignment.
    std::memcpy(&W, B + I * 4, 4);
    if (W != Value) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// File names

namespace {
bool IsPathDelimiter(char C) { return C == '/' || C == '\\'; }
}  // namespace

std::string FileNameWithoutExtension(const std::string& Name) {
  const size_t ComponentStart = [&] {
    const size_t P = Name.find_last_of("/\\:");
    return P == std::string::npos ? 0 : P + 1;
  }();
  const size_t Dot = Name.rfind('.');
  // A dot in a directory name or at the start of the file name begins no extension: "a.b/c" and
  // "dir/.profile" stay whole, while "x.tar.gz" loses only ".gz".
  if (Dot == std::string::npos || Dot <= ComponentStart) return Name;
  return Name.substr(0, Dot);
}

std::string BareFileName(const std::string& Name) {
  const size_t P = Name.find_last_of("/\\:");
  // The directory is cut off before the extension, so "dir/x.png" gives "x".
  return FileNameWithoutExtension(P == std::string::npos ? Name : Name.substr(P + 1));
}

std::string WithTrailingPathDelimiter(const std::string& Name) {
  // A trailing backslash counts as well, so no slash is added after it. An empty name becomes "/".
  if (!Name.empty() && IsPathDelimiter(Name.back())) return Name;
  return Name + "/";
}

std::string WithoutTrailingPathDelimiter(const std::string& Name) {
  // Removes a single delimiter, so "a//" becomes "a/" and "/" becomes empty.
  if (!Name.empty() && IsPathDelimiter(Name.back())) return Name.substr(0, Name.size() - 1);
  return Name;
}

bool CharAtIs(std::string_view S, int64_t Index, char C) {
  // Index counts from 1. Both bounds are tested before the access, so 0, negative and too large
  // positions simply give false.
  return Index >= 1 && Index <= static_cast<int64_t>(S.size()) && S[static_cast<size_t>(Index - 1)] == C;
}

bool CharAtIs(std::string_view S, int64_t Index, const TSetOfChars& Chars) {
  return Index >= 1 && Index <= static_cast<int64_t>(S.size()) && Chars.Contains(S[static_cast<size_t>(Index - 1)]);
}

std::string ExecutableFileName() { return platform::ExecutableFileName(); }

// ---------------------------------------------------------------------------------------------
// Messages to the user

void SetShowMessageHook(TShowMessageHook Hook) { GShowMessageHook = Hook; }

TShowMessageHook ShowMessageHook() { return GShowMessageHook; }

namespace {

// The stream when someone reads it (a console, or a windowed program's output sent to a file or a
// pipe, where a box would wait for a click nobody gives), else the system's message box; the hook,
// when set, shows it instead of that box.
void ShowMessage(TShowMessageKind Kind, const char* Caption, int StreamNumber, FILE* Stream,
                 const std::string& Message) {
  const bool Streamed = platform::StandardStreamRead(StreamNumber);
  // The stream gets the text even with a hook set; the hook replaces only the message box.
  if (Streamed) WriteLineTo(Stream, Message);
  if (GShowMessageHook)
    GShowMessageHook(Kind, Caption, Message);
  else if (!Streamed)
    platform::ShowMessageBox(Caption, Message, Kind == smWarning);
}

}  // namespace

void ShowInformation(const std::string& Message) {
  // Logged before it is shown, so the entry exists even while a box or a hook holds up the
  // program.
  LogWrite("Information", Message);
  ShowMessage(smInformation, "Information", 1, stdout, Message);
}

void ShowWarning(const std::string& Message) {
  LogWarningNoCategory(Message);
  // The stream number and the FILE must name the same stream, here 2 with stderr: the number
  // decides whether it is read, the FILE receives the text.
  ShowMessage(smWarning, "Warning", 2, stderr, Message);
}

}  // namespace tavrel
