// Handlers of the scalar built-in functions.
#include "script/TavrelScriptCoreFunctions.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "script/TavrelInternalScriptCompiler.h"
#include "ui/TavrelInputs.h"

namespace tavrel {

// Implements the script's scalar built-ins as small free functions and binds them to function
// classes by argument type. The macro gives each class its constant ClassInfo;
// RegisterTavScriptCoreFunctions later attaches handlers to those ClassInfo objects, so one class
// can have separate integer, float, boolean and string versions. A handler reads payloads from its
// argument array and either writes a result object through a Set helper or hands back an existing
// object through PassThrough. Many operations are also given to the compile step as plain typed
// functions, and both routes share the same operation so that their results agree. String addition
// has its own code class, which tries to grow an existing string before building a new one.
#define TAVSCRIPT_DEFINE_FUNCTION(NAME, SCRIPT, DISPLAY, OP)                                        \
  constinit const TTavScriptClassInfo NAME::ClassInfo = {#NAME, &TTavScriptFunctionRoot::ClassInfo, \
                                                         nullptr, CreateTavScriptFunction<NAME>, SCRIPT, DISPLAY, OP}

// The macro arguments after the class are the script name, the display name and the operator
// symbol. The display name is what error texts such as the string length check print.
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptAdd, "", "add (+)", "+");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptSubtract, "", "subtract (-)", "-");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptMultiply, "", "multiply (*)", "*");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptFloatDivide, "", "float division (/)", "/");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptIntDivide, "", "int division (div)", "div");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptNegate, "", "negate (unary -)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptModulo, "", "modulo (%)", "%");
// The one entry here with both a script name and an operator symbol, so both spellings belong to
// the same class and reach the same handlers.
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptPower, "Power", "power", "^");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptSqr, "Sqr", "sqr (square)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptSqrt, "Sqrt", "sqrt (square root)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptMax, "max", "max", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptMin, "min", "min", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptSgn, "Sgn", "signum", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptAbs, "Abs", "abs (absolute value)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptLerp, "lerp", "lerp", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptRandom, "random", "random", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptSin, "Sin", "sinus", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptCos, "Cos", "cosinus", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptTan, "Tan", "tangens", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptCotan, "Cotan", "cotangens", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptArcSin, "ArcSin", "arcSinus", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptArcCos, "ArcCos", "arcCosinus", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptArcTan, "ArcTan", "arcTangens", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptArcCotan, "ArcCotan", "arcCotangens", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptSinh, "Sinh", "sinh", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptCosh, "Cosh", "cosh", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptTanh, "Tanh", "tanh", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptCotanh, "Cotanh", "cotanh", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptLog2, "Log2", "logarithm (base 2)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptLn, "Ln", "logarithm (base e)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptLog, "Log", "logarithm", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptPower2, "Power2", "power (base 2)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptExp, "Exp", "power (base enat)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptDeg, "deg", "deg", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptCeil, "Ceil", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptFloor, "Floor", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptRound, "round", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptInt, "int", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptFloatFun, "float", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptBool, "bool", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptStringFun, "string", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptGreater, "", "greater (>)", ">");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptLesser, "", "lesser (<)", "<");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptGreaterEq, "", "greater/equal (>=)", ">=");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptLesserEq, "", "lesser/equal (<=)", "<=");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptEqual, "", "equal (=)", "=");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptNotEqual, "", "not equal (<>)", "<>");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptOr, "Or", "or (alternative)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptAnd, "And", "and (conjunction)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptNot, "Not", "not (logical negation)", "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptWriteln, "writeln", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptCharacterFromCode, "character_from_code", nullptr, "");
TAVSCRIPT_DEFINE_FUNCTION(TTavScriptShortcut, "shortcut", nullptr, "");

// A length of exactly 268435456 bytes passes; one byte more throws. Callers must add the lengths
// as uint64_t and call this before they build the text, otherwise the memory is already taken when
// the limit is applied.
void CheckTavScriptStringLength(uint64_t Length, const TTavScriptFunction& Node) {
  if (Length > MaxTavScriptStringBytes)
    throw ETavScriptError(Format("Invalid length %d for %s (the string would take more than 256 MiB)",
                                 static_cast<int64_t>(Length), Node.DisplayName()));
}

// Returns a reference to one process-wide object created at the first call, so a caller installs a
// handler by assigning its fields. StringWriteln looks at it again on each call, and a change
// takes effect with the next writeln.
TTavScriptMessageHandler& ScriptMessageHandler() {
  static TTavScriptMessageHandler H;
  return H;
}

namespace {

using TArgs = TTavScriptArguments;
using I64 = int64_t;
using U64 = uint64_t;

// These four readers cast without checking the class. A handler may use one only on an argument
// whose registered class matches; a wrong class list in AddHandler would make the cast read a
// different kind of object.
I64 IntOf(const TTavScriptValue* V) { return static_cast<const TTavScriptInteger*>(V)->Value(); }
double FloatOf(const TTavScriptValue* V) { return static_cast<const TTavScriptFloat*>(V)->Value(); }
bool BoolOf(const TTavScriptValue* V) { return static_cast<const TTavScriptBoolean*>(V)->Value(); }
const std::string& StrOf(const TTavScriptValue* V) { return static_cast<const TTavScriptString*>(V)->Value(); }

// The value parameter is complete before PrepareResultOf runs, so a handler that computes its
// value in the call has finished reading its arguments by the time the result object is prepared.
inline void SetInt(TTavScriptValue*& R, bool& Owned, I64 V) { PrepareResultOf<TTavScriptInteger>(R, Owned)->SetValue(V); }
void SetFloat(TTavScriptValue*& R, bool& Owned, double V) { PrepareResultOf<TTavScriptFloat>(R, Owned)->SetValue(V); }
void SetBool(TTavScriptValue*& R, bool& Owned, bool V) { PrepareResultOf<TTavScriptBoolean>(R, Owned)->SetValue(V); }
void SetStr(TTavScriptValue*& R, bool& Owned, std::string V) {
  PrepareResultOf<TTavScriptString>(R, Owned)->SetValue(std::move(V));
}
// Makes the result the very object V, not a copy of it. The former result is released first,
// because R is the pointer to it and is overwritten on the next line.
void PassThrough(TTavScriptValue*& R, bool& Owned, TTavScriptValue* V) {
  ReleaseResult(R, Owned);
  R = V;
}

// Signed 64-bit arithmetic wrapping around, through unsigned operations.
I64 WrapAdd(I64 A, I64 B) noexcept { return static_cast<I64>(static_cast<U64>(A) + static_cast<U64>(B)); }
I64 WrapSub(I64 A, I64 B) noexcept { return static_cast<I64>(static_cast<U64>(A) - static_cast<U64>(B)); }
I64 WrapMul(I64 A, I64 B) noexcept { return static_cast<I64>(static_cast<U64>(A) * static_cast<U64>(B)); }
// The lowest 64-bit value has no positive counterpart and maps to itself here, where a plain
// signed negation would be undefined behaviour.
I64 WrapNeg(I64 A) noexcept { return static_cast<I64>(U64(0) - static_cast<U64>(A)); }

// Shared by div and modulo, and must run before the machine operation: both a zero divisor and the
// lowest value divided by -1 are undefined in C++, for the remainder as well as for the quotient.
// Unlike add, subtract and multiply, this overflow raises an exception instead of wrapping.
void CheckIntDivision(I64 A, I64 B) {
  if (B == 0) throw EDivByZero("Division by zero");
  if (B == -1 && A == std::numeric_limits<I64>::min()) throw EIntOverflow("Arithmetic overflow");
}

// Values beyond the signed 32-bit range are clamped, NaN gives 0.
int32_t ClampInt32(double X) {
  if (std::isnan(X)) return 0;
  if (X >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (X <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(X);
}
// The same rules as ClampInt32 for 64 bits. The upper constant is not representable as a double
// and becomes 2^63, so the >= test also catches 2^63 itself, which would be undefined to cast.
I64 ClampInt64(double X) {
  if (std::isnan(X)) return 0;
  if (X >= 9223372036854775807.0) return std::numeric_limits<I64>::max();
  if (X <= -9223372036854775808.0) return std::numeric_limits<I64>::min();
  return static_cast<I64>(X);
}

// 32 bits from the process-wide generator (std::rand gives 31).
uint32_t RandomDraw32() {
  const uint32_t A = static_cast<uint32_t>(std::rand()), B = static_cast<uint32_t>(std::rand());
  return (A << 16) ^ B;
}

// ----- Integer handlers

template <I64 (*Op)(I64, I64)>
void IntFold(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  // Folds from left to right and needs at least one argument. With 10, 3, 2 and WrapSub the
  // running value goes 10, 7, 5; a single argument comes back unchanged.
  const size_t N = A.size();
  I64 V = IntOf(A[0]);
  if (N == 2) {
    V = Op(V, IntOf(A[1]));  // the operators' case
  } else {
    for (size_t I = 1; I < N; ++I) V = Op(V, IntOf(A[I]));
  }
  SetInt(R, Owned, V);
}
// The quotient is cut toward zero: -7 div 2 gives -3.
I64 IntDivOp(I64 A, I64 B) {
  CheckIntDivision(A, B);
  return A / B;
}
I64 IntMaxOp(I64 A, I64 B) { return B > A ? B : A; }
I64 IntMinOp(I64 A, I64 B) { return B < A ? B : A; }

void IntNegate(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetInt(R, Owned, WrapNeg(IntOf(A[0])));
}
// The remainder takes the sign of the dividend: -7 % 2 gives -1. FloatModOp rounds the quotient
// down instead, so the two differ for operands of opposite sign.
I64 IntModOp(I64 A, I64 B) {
  CheckIntDivision(A, B);
  return A % B;
}
// Negative operands are refused, since a negative exponent has no integer result in general. An
// exponent of 0 gives 1, also for base 0.
void IntPower(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const I64 B = IntOf(A[0]), E = IntOf(A[1]);
  if (B < 0 || E < 0) throw ETavScriptError("Power function on integer operands expects both arguments to be >= 0");
  uint32_t Base = static_cast<uint32_t>(B), Exp = static_cast<uint32_t>(E), Result = 1;
  // Square and multiply: each round uses the lowest exponent bit and squares the base for the next
  // one. For 3^5 (binary 101) Result becomes 3, the base goes 9 then 81, the middle bit is
  // skipped, and 81 * 3 gives 243.
  while (Exp != 0) {
    if (Exp & 1) Result *= Base;
    Base *= Base;
    Exp >>= 1;
  }
  SetInt(R, Owned, static_cast<I64>(Result));
}
void IntSqr(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetInt(R, Owned, WrapMul(IntOf(A[0]), IntOf(A[0])));
}
// The two comparisons yield 0 or 1 each, so their difference is 1, 0 or -1 without a branch.
void IntSgn(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const I64 V = IntOf(A[0]);
  SetInt(R, Owned, (V > 0) - (V < 0));
}
// The lowest 64-bit value stays negative, because WrapNeg maps it to itself.
void IntAbs(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const I64 V = IntOf(A[0]);
  SetInt(R, Owned, V < 0 ? WrapNeg(V) : V);
}
// Returns a value from 0 up to but not including the magnitude of N: random(6) gives 0 to 5. A
// negative N gives the same range as its positive counterpart, because the remainder follows the
// sign of V, which is not negative.
void IntRandom(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const I64 N = IntOf(A[0]);
  // Two draws form 63 bits; the mask clears the top bit of the upper half so that V cannot become
  // negative.
  const uint64_t Low = RandomDraw32(), High = RandomDraw32() & 0x7FFFFFFFu;
  const I64 V = static_cast<I64>(Low | (High << 32));
  // Zero is handled apart because a remainder by 0 is undefined; the script gets 0 and no
  // exception, unlike with the modulo operator.
  SetInt(R, Owned, N == 0 ? 0 : V % N);
}

// ----- Comparisons

enum TCompareOp { coGreater, coLesser, coGreaterEq, coLesserEq, coEqual, coNotEqual };
// The value type behind a script class, without reference and const. PayloadOf appears only inside
// decltype, which is not evaluated, so the null pointer is never used.
template <class T>
using TPayload = std::remove_cvref_t<decltype(PayloadOf<T>(nullptr))>;
// Op is a template argument, so each instance is one fixed comparison with the plain signature
// that typed code needs. With a NaN on either side of a float comparison only coNotEqual is true.
// Strings compare byte by byte and case-sensitively, so "B" is lesser than "a"; for booleans false
// is lesser than true.
template <class T, TCompareOp Op>
bool ComparePayloads(const TPayload<T>& X, const TPayload<T>& Y) {
  switch (Op) {
    case coGreater: return X > Y;
    case coLesser: return X < Y;
    case coGreaterEq: return X >= Y;
    case coLesserEq: return X <= Y;
    case coEqual: return X == Y;
    case coNotEqual: return X != Y;
  }
  return false;
}
// Both arguments are read as the same class T; a mixed pair, such as an integer with a float, has
// no handler of its own here.
template <class T, TCompareOp Op>
void Compare(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetBool(R, Owned, ComparePayloads<T, Op>(PayloadOf<T>(A[0]), PayloadOf<T>(A[1])));
}
// The interpreted handler and the typed code both use ComparePayloads, so a change to a comparison
// reaches both. The result class is boolean whatever T is.
template <class T, TCompareOp Op>
void AddComparison(TTavScriptFunctionHandlers& H, TTavScriptClass FunctionClass) {
  H.AddHandler(Compare<T, Op>, FunctionClass, {T::StaticClass(), T::StaticClass()}, false, nullptr,
               TypedTraits<TTavScriptBoolean, ComparePayloads<T, Op>, T, T>(&TTavScriptBoolean::ClassInfo));
}
// Called once per scalar class at registration, which gives all four the same six operators.
template <class T>
void AddComparisons(TTavScriptFunctionHandlers& H) {
  AddComparison<T, coGreater>(H, &TTavScriptGreater::ClassInfo);
  AddComparison<T, coLesser>(H, &TTavScriptLesser::ClassInfo);
  AddComparison<T, coGreaterEq>(H, &TTavScriptGreaterEq::ClassInfo);
  AddComparison<T, coLesserEq>(H, &TTavScriptLesserEq::ClassInfo);
  AddComparison<T, coEqual>(H, &TTavScriptEqual::ClassInfo);
  AddComparison<T, coNotEqual>(H, &TTavScriptNotEqual::ClassInfo);
}

// ----- Conversions

void ArgumentItself(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  PassThrough(R, Owned, A[0]);
}
void IntOfFloat(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetInt(R, Owned, ClampInt32(std::trunc(FloatOf(A[0]))));
}
void IntOfBool(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetInt(R, Owned, BoolOf(A[0]) ? 1 : 0);
}
void IntOfString(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetInt(R, Owned, StrToInt64(StrOf(A[0])));
}
// A double holds integers exactly up to 2^53; beyond that the value is rounded, so
// 9007199254740993 becomes 9007199254740992.
void FloatOfInt(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetFloat(R, Owned, static_cast<double>(IntOf(A[0])));
}
void FloatOfBool(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetFloat(R, Owned, BoolOf(A[0]) ? 1.0 : 0.0);
}
void FloatOfString(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetFloat(R, Owned, StrToFloatWithDot(StrOf(A[0])));
}
void BoolOfInt(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetBool(R, Owned, IntOf(A[0]) != 0);
}
void BoolOfFloat(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetBool(R, Owned, FloatOf(A[0]) != 0.0);  // NaN counts as non-zero
}
// Accepts the two words in any letter case, so "TRUE" works. Spaces are not trimmed and numbers
// are not understood: " true", "1" and an empty text all raise the error, which quotes the text as
// it was given.
void BoolOfString(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const std::string L = LowerCase(StrOf(A[0]));
  if (L != "false" && L != "true")
    throw ETavScriptError(Format(
        "Error when converting string \"%s\" to boolean: invalid value, must be \"false\" or \"true\"", StrOf(A[0])));
  SetBool(R, Owned, L == "true");
}
void StringOfInt(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetStr(R, Owned, Format("%d", IntOf(A[0])));
}
void StringOfFloat(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetStr(R, Owned, FloatToStrWithDot(FloatOf(A[0])));
}
void StringOfBool(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetStr(R, Owned, BoolOf(A[0]) ? "true" : "false");
}

// ----- Float handlers

template <double (*Op)(double, double)>
void FloatFold(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  double V = FloatOf(A[0]);
  for (size_t I = 1; I < A.size(); ++I) V = Op(V, FloatOf(A[I]));
  SetFloat(R, Owned, V);
}
double FloatAddOp(double A, double B) noexcept { return A + B; }
double FloatSubOp(double A, double B) noexcept { return A - B; }
double FloatMulOp(double A, double B) noexcept { return A * B; }
// Nothing is raised for a zero divisor: 1 / 0 gives infinity and 0 / 0 gives NaN, while the
// integer div throws.
double FloatDivOp(double A, double B) noexcept { return A / B; }
// When either side is NaN the newer argument wins, so a NaN survives the fold only in last place:
// 3, NaN, 2 runs through 3, NaN and ends at 2. FloatMinOp follows the same rule.
double FloatMaxOp(double Running, double A) {
  return (A >= Running || std::isnan(A) || std::isnan(Running)) ? A : Running;
}
double FloatMinOp(double Running, double A) {
  return (A <= Running || std::isnan(A) || std::isnan(Running)) ? A : Running;
}

// Adapts a one-argument math function to the handler signature. Arguments outside the function's
// domain raise no script error by themselves; the square root of -1, for example, becomes NaN.
template <double (*Fn)(double)>
void FloatUnary(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetFloat(R, Owned, Fn(FloatOf(A[0])));
}
// Template arguments need a function with a single signature, and std::sin and its relatives are
// overloaded, so each one gets a thin wrapper.
double FSin(double X) { return std::sin(X); }
double FCos(double X) { return std::cos(X); }
double FTan(double X) { return std::tan(X); }
// The argument and the result pass through single precision here, so this one carries about 7
// significant digits, unlike its neighbours.
double FCotan(double X) { return static_cast<double>(Cot(static_cast<float>(X))); }
double FArcSin(double X) { return std::asin(X); }
double FArcCos(double X) { return std::acos(X); }
double FArcTan(double X) { return std::atan(X); }
double FArcCotan(double X) { return ArcCot(X); }
double FSinh(double X) { return std::sinh(X); }
double FCosh(double X) { return std::cosh(X); }
double FTanh(double X) { return std::tanh(X); }
// At 0 the hyperbolic tangent is 0, so the result is an infinity with the sign of that zero.
double FCotanh(double X) { return 1.0 / std::tanh(X); }
double FLog2(double X) { return std::log2(X); }
double FLn(double X) { return std::log(X); }
double FPower2(double X) { return std::exp2(X); }
double FExp(double X) { return std::exp(X); }
double FNegate(double X) noexcept { return -X; }
double FSqr(double X) { return X * X; }
double FSqrt(double X) { return std::sqrt(X); }
double FAbs(double X) { return std::fabs(X); }
// Multiplies by pi / 180, turning degrees into radians: deg(180) gives about 3.14159, ready for
// Sin or Cos.
double FDeg(double X) { return X * 0.017453292519943295; }

// Registers Fn twice over, as a handler through FloatUnary and as typed code, so both use one
// formula. It fits only functions that take one float and return a float; FloatSgn and the
// rounding functions return integers and are registered by hand.
template <double (*Fn)(double)>
void AddFloatUnary(TTavScriptFunctionHandlers& H, TTavScriptClass FunctionClass) {
  const TTavScriptClass F = &TTavScriptFloat::ClassInfo;
  H.AddHandler(FloatUnary<Fn>, FunctionClass, {F}, false, nullptr, TypedTraits<TTavScriptFloat, Fn, TTavScriptFloat>(F));
}

// Rounds the quotient down, so the result takes the sign of Y: -1 % 3 has the quotient -0.33,
// floored to -1, and gives -1 + 3 = 2. With Y = 0 the quotient is infinite or NaN, ClampInt32
// makes it finite, the product is 0 and X comes back unchanged.
double FloatModOp(double X, double Y) { return X - static_cast<double>(ClampInt32(std::floor(X / Y))) * Y; }
// The base comes first: Log(2, 8) is ln 8 / ln 2, which is 3 up to rounding.
double FloatLogOp(double Base, double X) { return std::log(X) / std::log(Base); }
double FloatPowerOp(double X, double Y) { return std::pow(X, Y); }
double FloatLerpOp(double T, double A, double B) { return Lerp(T, A, B); }

// A handler computing Op of its arguments' payloads, for a fixed number of arguments.
template <class TResult, auto Op, class... TArgsClasses, size_t... I>
void ComputeWith(TTavScriptValue*& R, bool& Owned, const TArgs& A, std::index_sequence<I...>) {
  PrepareResultOf<TResult>(R, Owned)->SetValue(Op(PayloadOf<TArgsClasses>(A[I])...));
}
// Numbers the argument classes and lets ComputeWith expand the call: for FloatLerpOp with three
// floats the sequence 0, 1, 2 yields Op(A[0], A[1], A[2]). The class list must match the one given
// to AddHandler, since each index is read without a check on the array's size.
template <class TResult, auto Op, class... TArgsClasses>
void Compute(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  ComputeWith<TResult, Op, TArgsClasses...>(R, Owned, A, std::index_sequence_for<TArgsClasses...>{});
}
// The result is an integer although the argument is a float. NaN fails both comparisons and gives
// 0.
void FloatSgn(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const double V = FloatOf(A[0]);
  SetInt(R, Owned, V > 0 ? 1 : (V < 0 ? -1 : 0));
}
// Dividing a 32-bit draw by 2^32 keeps the result at 0 or above and strictly below 1; the largest
// draw gives 4294967295 / 4294967296.
void FloatRandom(void*, TTavScriptFunction&, const TArgs&, TTavScriptValue*& R, bool& Owned) {
  SetFloat(R, Owned, static_cast<double>(RandomDraw32()) / 4294967296.0);
}
// Rounds toward positive infinity, so -1.5 gives -1, then clamps to 32 bits like FloatFloor and
// IntOfFloat.
void FloatCeil(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetInt(R, Owned, ClampInt32(std::ceil(FloatOf(A[0]))));
}
void FloatFloor(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetInt(R, Owned, ClampInt32(std::floor(FloatOf(A[0]))));
}
// Uses the current floating-point rounding mode, by default nearest with ties to even: 2.5 gives 2
// and 3.5 gives 4. The clamp is the 64-bit one, so results beyond 32 bits are kept, unlike with
// ceil, floor and int.
void FloatRound(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetInt(R, Owned, ClampInt64(std::nearbyint(FloatOf(A[0]))));
}

// ----- Booleans and strings

void BoolOr(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  bool V = false;
  for (TTavScriptValue* X : A) V = V || BoolOf(X);
  SetBool(R, Owned, V);
}
void BoolAnd(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  bool V = true;
  for (TTavScriptValue* X : A) V = V && BoolOf(X);
  SetBool(R, Owned, V);
}
void BoolNot(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  SetBool(R, Owned, !BoolOf(A[0]));
}
// The payloads of strings for AppendInPlace.
struct TStringPayloads {
  // Counts bytes, not characters, the same unit as the limit in CheckTavScriptStringLength.
  static uint64_t Count(const std::string& S) { return S.size(); }
  // Appends at most the first N bytes of Source. std::string allows Source to be S itself, so a
  // text can be doubled in place.
  static void Append(std::string& S, const std::string& Source, uint64_t N) { S.append(Source, 0, N); }
  static void Clear(std::string& S) { S.clear(); }
};
// x + y grown in place into the assignment's target where the call may (x := x + y,
// x := x + y + z, x := when(c, x) + y ...): the target, else nullptr.
TTavScriptValue* AddStringsInPlace(TTavScriptFunction& Node, TTavScriptValue* X, TTavScriptValue* Y) {
  TTavScriptValue* const Args[2] = {X, Y};
  // The lambda applies the length limit to growth in place too, so this route cannot get past the
  // check that the ordinary concatenation makes.
  return AppendInPlace<TTavScriptString, TStringPayloads>(
      Node, &TTavScriptString::ClassInfo, Args, [&Node](uint64_t Total) { CheckTavScriptStringLength(Total, Node); });
}

// Tries growth in place first, which avoids copying x for each step of a loop such as s := s +
// "a". The object returned then is the assignment's target itself, so it is passed through and not
// copied into a result.
void StringAdd(void*, TTavScriptFunction& Node, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  if (TTavScriptValue* Target = AddStringsInPlace(Node, A[0], A[1])) {
    PassThrough(R, Owned, Target);
    return;
  }
  const std::string &X = StrOf(A[0]), &Y = StrOf(A[1]);
  // One length is widened before the addition so that the sum cannot wrap where size_t has 32
  // bits.
  CheckTavScriptStringLength(uint64_t(X.size()) + Y.size(), Node);
  // The sum is a finished temporary before SetStr prepares the result, so X and Y are no longer
  // needed when the old result object is touched.
  SetStr(R, Owned, X + Y);
}

// x + y of two strings into a slot: the code's own result object, or the target of an
// assignment, which may be y itself (so the text grows there, without a new one); grown in place
// as the handler grows it where the call may.
class TStringAddCode final : public TTavScriptCode {
 public:
  // Result points to a slot, not to a string: Run follows it anew each time and thus writes to
  // whatever object the slot holds at that moment. Node is kept by reference and must outlive this
  // code.
  TStringAddCode(TTavScriptFunction& Node, TTavScriptValue* const* Result, const TTavScriptOperand& X,
                 const TTavScriptOperand& Y, bool IntoTarget = false)
      : FNode(Node), FResult(Result), FX(X), FY(Y), FIntoTarget(IntoTarget) {}
  // Callers must use the returned pointer, because growth in place can return a different object
  // than the one in the result slot. Both operands are fetched before anything is written.
  TTavScriptValue* Run() override {
    TTavScriptValue* X = FX.Fetch();
    TTavScriptValue* Y = FY.Fetch();
    if (TTavScriptValue* Target = AddStringsInPlace(FNode, X, Y)) return Target;
    const std::string &XText = StrOf(X), &YText = StrOf(Y);
    CheckTavScriptStringLength(uint64_t(XText.size()) + YText.size(), FNode);
    // The slot must already hold a string object; the cast does not check this.
    auto* R = static_cast<TTavScriptString*>(*FResult);
    std::string& Text = R->ValueRef();
    // The target may be an operand, and overwriting it first would destroy text still needed. For
    // x := x + y the left text is already in place and only y is added. This test comes first, so
    // x := x + x also lands here and "ab" becomes "abab".
    if (R == X) {
      Text.append(YText);
    } else if (R == Y) {
      // For y := x + y the old text must end up last, so the left one is put in front: with x "ab"
      // and y "cd" the target changes from "cd" to "abcd".
      Text.insert(0, XText);
    } else {
      // The target is neither operand here, so it can be overwritten at once; assigning into the
      // existing string can reuse its buffer from an earlier run.
      Text.assign(XText);
      Text.append(YText);
    }
    // The text was changed through a reference and not through SetValue, so the change is marked
    // explicitly.
    R->SetModified(true);
    return R;
  }
  // Offers a second code object that computes the same sum straight into the assignment's target,
  // saving the copy from an intermediate result.
  TTavScriptCode* Into(TTavScriptCompiler& Compiler, const TTavScriptOperand& Target) override {
    // Code that already writes to a target is not redirected again; nullptr declines the request.
    if (FIntoTarget) return nullptr;
    return Compiler.Make<TStringAddCode>(FNode, Target.Slot, FX, FY, true);
  }

 private:
  TTavScriptFunction& FNode;
  // The address of the slot holding the result object, read again at every Run.
  TTavScriptValue* const* FResult;
  TTavScriptOperand FX, FY;
  bool FIntoTarget;  // FResult is an assignment's target, not this code's own result
};
// The compile step's entry for string addition, named in the StringAdd registration. The code
// starts out with a result slot of its own; Into can later replace it by a version bound to an
// assignment's target.
TTavScriptCode* CompileStringAdd(TTavScriptCompileCall& Call) {
  Call.ResultClass = &TTavScriptString::ClassInfo;
  return Call.Compiler.Make<TStringAddCode>(Call.Node, Call.Compiler.ResultSlot(Call.ResultClass), Call.Args[0],
                                            Call.Args[1]);
}
// Sends the text to the installed handler, or to the log when none is set, and returns the
// argument itself, so writeln can stand inside a larger expression.
void StringWriteln(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const TTavScriptMessageHandler& H = ScriptMessageHandler();
  if (H.Proc)
    H.Proc(H.Context, StrOf(A[0]));
  else
    LogWrite("TavrelScript", "Writeln: " + StrOf(A[0]));
  PassThrough(R, Owned, A[0]);
}
// Makes one byte, not an encoded Unicode character: 65 gives "A", and 0 gives a string of length 1
// holding a zero byte. Codes outside 0 to 255 give an empty string without an error.
void CharacterFromCode(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const I64 C = IntOf(A[0]);
  SetStr(R, Owned, (C >= 0 && C <= 255) ? std::string(1, static_cast<char>(C)) : std::string());
}
// Does not raise for an unknown name or a missing shortcut list; a readable explanation takes the
// place of the description, so a script showing the text keeps running.
void ShortcutDescription(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  const std::string& Name = StrOf(A[0]);
  std::string Text;
  // The list pointer can be null, so it is tested before the lookup.
  if (TInputShortcutList* L = GlobalShortcuts()) {
    if (TInputShortcut* S = L->FindName(Name))
      Text = S->Description();
    else
      Text = Format("(shortcut name \"%s\" undefined)", Name);
  } else {
    Text = "input names not available (finalization of TavrelInputs unit is already done)";
  }
  SetStr(R, Owned, std::move(Text));
}

}  // namespace

// Each line ties a handler to a function class, its argument classes and what the compile step may
// know. The flag after the classes is true for handlers that loop over A.size() and false for
// those with a fixed argument list. The class list, the readers used in the handler and the traits
// must agree, since the handlers cast unchecked.
void RegisterTavScriptCoreFunctions(TTavScriptFunctionHandlers& H) {
  using TI = TTavScriptInteger;
  using TF = TTavScriptFloat;
  using TB = TTavScriptBoolean;
  using TS = TTavScriptString;
  const TTavScriptClass I = &TI::ClassInfo, F = &TF::ClassInfo, B = &TB::ClassInfo, S = &TS::ClassInfo;
  // What the compile step knows: the result's class, or the argument itself, and typed code.
  const TTavScriptHandlerTraits GivesI{I}, GivesF{F}, GivesB{B}, GivesS{S}, GivesArgument{nullptr, 0};
  // Integers.
  H.AddHandler(IntFold<WrapAdd>, &TTavScriptAdd::ClassInfo, {I}, true, nullptr, TypedTraits<TI, WrapAdd, TI, TI>(I));
  // The fold handler accepts a whole list, while its typed code takes exactly two operands, the
  // form of the operator.
  H.AddHandler(IntFold<WrapSub>, &TTavScriptSubtract::ClassInfo, {I}, true, nullptr, TypedTraits<TI, WrapSub, TI, TI>(I));
  H.AddHandler(IntNegate, &TTavScriptNegate::ClassInfo, {I}, false, nullptr, TypedTraits<TI, WrapNeg, TI>(I));
  H.AddHandler(IntFold<WrapMul>, &TTavScriptMultiply::ClassInfo, {I}, true, nullptr, TypedTraits<TI, WrapMul, TI, TI>(I));
  // The div operator has an integer handler only, and the / operator below a float handler only,
  // so the choice of operator decides the kind of division.
  H.AddHandler(IntFold<IntDivOp>, &TTavScriptIntDivide::ClassInfo, {I}, true, nullptr,
               TypedTraits<TI, IntDivOp, TI, TI>(I));
  H.AddHandler(Compute<TI, IntModOp, TI, TI>, &TTavScriptModulo::ClassInfo, {I, I}, false, nullptr,
               TypedTraits<TI, IntModOp, TI, TI>(I));
  // Only the result class is passed on here, without typed code, so calls go through the handler.
  H.AddHandler(IntPower, &TTavScriptPower::ClassInfo, {I, I}, false, nullptr, GivesI);
  H.AddHandler(IntFold<IntMaxOp>, &TTavScriptMax::ClassInfo, {I}, true, nullptr, GivesI);
  H.AddHandler(IntFold<IntMinOp>, &TTavScriptMin::ClassInfo, {I}, true, nullptr, GivesI);
  H.AddHandler(IntSqr, &TTavScriptSqr::ClassInfo, {I}, false, nullptr, GivesI);
  H.AddHandler(IntSgn, &TTavScriptSgn::ClassInfo, {I}, false, nullptr, GivesI);
  H.AddHandler(IntAbs, &TTavScriptAbs::ClassInfo, {I}, false, nullptr, GivesI);
  // The argument list separates the two forms: random(N) gives an integer below N, while random()
  // is registered with the floats and gives a fraction.
  H.AddHandler(IntRandom, &TTavScriptRandom::ClassInfo, {I}, false, nullptr, GivesI);
  AddComparisons<TI>(H);
  H.AddHandler(ArgumentItself, &TTavScriptInt::ClassInfo, {I}, false, nullptr, GivesArgument);
  H.AddHandler(IntOfFloat, &TTavScriptInt::ClassInfo, {F}, false, nullptr, GivesI);
  H.AddHandler(IntOfBool, &TTavScriptInt::ClassInfo, {B}, false, nullptr, GivesI);
  H.AddHandler(IntOfString, &TTavScriptInt::ClassInfo, {S}, false, nullptr, GivesI);
  // Floats.
  H.AddHandler(FloatFold<FloatAddOp>, &TTavScriptAdd::ClassInfo, {F}, true, nullptr,
               TypedTraits<TF, FloatAddOp, TF, TF>(F));
  H.AddHandler(FloatFold<FloatSubOp>, &TTavScriptSubtract::ClassInfo, {F}, true, nullptr,
               TypedTraits<TF, FloatSubOp, TF, TF>(F));
  H.AddHandler(FloatFold<FloatMulOp>, &TTavScriptMultiply::ClassInfo, {F}, true, nullptr,
               TypedTraits<TF, FloatMulOp, TF, TF>(F));
  H.AddHandler(FloatFold<FloatDivOp>, &TTavScriptFloatDivide::ClassInfo, {F}, true, nullptr,
               TypedTraits<TF, FloatDivOp, TF, TF>(F));
  H.AddHandler(Compute<TF, FloatLerpOp, TF, TF, TF>, &TTavScriptLerp::ClassInfo, {F, F, F}, false, nullptr,
               TypedTraits<TF, FloatLerpOp, TF, TF, TF>(F));
  H.AddHandler(FloatUnary<FNegate>, &TTavScriptNegate::ClassInfo, {F}, false, nullptr, TypedTraits<TF, FNegate, TF>(F));
  H.AddHandler(Compute<TF, FloatModOp, TF, TF>, &TTavScriptModulo::ClassInfo, {F, F}, false, nullptr,
               TypedTraits<TF, FloatModOp, TF, TF>(F));
  AddFloatUnary<FSin>(H, &TTavScriptSin::ClassInfo);
  AddFloatUnary<FCos>(H, &TTavScriptCos::ClassInfo);
  AddFloatUnary<FTan>(H, &TTavScriptTan::ClassInfo);
  AddFloatUnary<FCotan>(H, &TTavScriptCotan::ClassInfo);
  AddFloatUnary<FArcSin>(H, &TTavScriptArcSin::ClassInfo);
  AddFloatUnary<FArcCos>(H, &TTavScriptArcCos::ClassInfo);
  AddFloatUnary<FArcTan>(H, &TTavScriptArcTan::ClassInfo);
  AddFloatUnary<FArcCotan>(H, &TTavScriptArcCotan::ClassInfo);
  AddFloatUnary<FSinh>(H, &TTavScriptSinh::ClassInfo);
  AddFloatUnary<FCosh>(H, &TTavScriptCosh::ClassInfo);
  AddFloatUnary<FTanh>(H, &TTavScriptTanh::ClassInfo);
  AddFloatUnary<FCotanh>(H, &TTavScriptCotanh::ClassInfo);
  AddFloatUnary<FLog2>(H, &TTavScriptLog2::ClassInfo);
  AddFloatUnary<FLn>(H, &TTavScriptLn::ClassInfo);
  H.AddHandler(Compute<TF, FloatLogOp, TF, TF>, &TTavScriptLog::ClassInfo, {F, F}, false, nullptr,
               TypedTraits<TF, FloatLogOp, TF, TF>(F));
  AddFloatUnary<FPower2>(H, &TTavScriptPower2::ClassInfo);
  AddFloatUnary<FExp>(H, &TTavScriptExp::ClassInfo);
  // Unlike the integer version, this one accepts negative operands: 2.0 ^ -1.0 gives 0.5, and a
  // negative base with a fractional exponent gives NaN.
  H.AddHandler(Compute<TF, FloatPowerOp, TF, TF>, &TTavScriptPower::ClassInfo, {F, F}, false, nullptr,
               TypedTraits<TF, FloatPowerOp, TF, TF>(F));
  AddFloatUnary<FSqr>(H, &TTavScriptSqr::ClassInfo);
  AddFloatUnary<FSqrt>(H, &TTavScriptSqrt::ClassInfo);
  H.AddHandler(FloatFold<FloatMaxOp>, &TTavScriptMax::ClassInfo, {F}, true, nullptr, GivesF);
  H.AddHandler(FloatFold<FloatMinOp>, &TTavScriptMin::ClassInfo, {F}, true, nullptr, GivesF);
  // The traits name the integer class although the argument is a float; they must match what the
  // handler stores, as with ceil, floor and round below.
  H.AddHandler(FloatSgn, &TTavScriptSgn::ClassInfo, {F}, false, nullptr, GivesI);
  AddFloatUnary<FAbs>(H, &TTavScriptAbs::ClassInfo);
  H.AddHandler(FloatRandom, &TTavScriptRandom::ClassInfo, {}, false, nullptr, GivesF);
  H.AddHandler(FloatCeil, &TTavScriptCeil::ClassInfo, {F}, false, nullptr, GivesI);
  H.AddHandler(FloatFloor, &TTavScriptFloor::ClassInfo, {F}, false, nullptr, GivesI);
  H.AddHandler(FloatRound, &TTavScriptRound::ClassInfo, {F}, false, nullptr, GivesI);
  AddComparisons<TF>(H);
  H.AddHandler(FloatOfInt, &TTavScriptFloatFun::ClassInfo, {I}, false, nullptr, GivesF);
  H.AddHandler(ArgumentItself, &TTavScriptFloatFun::ClassInfo, {F}, false, nullptr, GivesArgument);
  H.AddHandler(FloatOfBool, &TTavScriptFloatFun::ClassInfo, {B}, false, nullptr, GivesF);
  H.AddHandler(FloatOfString, &TTavScriptFloatFun::ClassInfo, {S}, false, nullptr, GivesF);
  // Booleans.
  H.AddHandler(BoolOr, &TTavScriptOr::ClassInfo, {B}, true, nullptr, GivesB);
  H.AddHandler(BoolAnd, &TTavScriptAnd::ClassInfo, {B}, true, nullptr, GivesB);
  H.AddHandler(BoolNot, &TTavScriptNot::ClassInfo, {B}, false, nullptr, GivesB);
  AddComparisons<TB>(H);
  H.AddHandler(BoolOfInt, &TTavScriptBool::ClassInfo, {I}, false, nullptr, GivesB);
  H.AddHandler(BoolOfFloat, &TTavScriptBool::ClassInfo, {F}, false, nullptr, GivesB);
  H.AddHandler(ArgumentItself, &TTavScriptBool::ClassInfo, {B}, false, nullptr, GivesArgument);
  H.AddHandler(BoolOfString, &TTavScriptBool::ClassInfo, {S}, false, nullptr, GivesB);
  // Strings.
  H.AddHandler(StringAdd, &TTavScriptAdd::ClassInfo, {S, S}, false, nullptr, {S, -1, CompileStringAdd});
  AddComparisons<TS>(H);
  H.AddHandler(StringOfInt, &TTavScriptStringFun::ClassInfo, {I}, false, nullptr, GivesS);
  H.AddHandler(StringOfFloat, &TTavScriptStringFun::ClassInfo, {F}, false, nullptr, GivesS);
  H.AddHandler(StringOfBool, &TTavScriptStringFun::ClassInfo, {B}, false, nullptr, GivesS);
  H.AddHandler(ArgumentItself, &TTavScriptStringFun::ClassInfo, {S}, false, nullptr, GivesArgument);
  // GivesArgument fits because StringWriteln passes its argument through; a handler that made a
  // new string would need GivesS.
  H.AddHandler(StringWriteln, &TTavScriptWriteln::ClassInfo, {S}, false, nullptr, GivesArgument);
  H.AddHandler(CharacterFromCode, &TTavScriptCharacterFromCode::ClassInfo, {I}, false, nullptr, GivesS);
  H.AddHandler(ShortcutDescription, &TTavScriptShortcut::ClassInfo, {S}, false, nullptr, GivesS);
  AddFloatUnary<FDeg>(H, &TTavScriptDeg::ClassInfo);
}

}  // namespace tavrel
