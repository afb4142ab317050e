// The engine's general utilities: checks, exception texts, platform description, numbers as
// text with a dot whatever the locale, small arithmetic and bit routines, bytes and memory, file
// names, the program's own file name and the plain information and warning output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelSets.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Errors and checks

// Raises ECheckFailed with Message when Condition is false.
void CheckCondition(bool Condition, const std::string& Message);
// When Condition is false, raises EOSError for the calling thread's last OS error (Linux: errno;
// Windows: GetLastError).
void CheckOSResult(bool Condition);
// As above; the message gets Place and ": " in front.
void CheckOSResult(bool Condition, const std::string& Place);
// The EOSError for an OS error code: "System error, (OS Code %d):\r\n%s", or "An operating
// system call failed." for code 0.
EOSError OSError(int Code);
// The operating system's text for an error code (Windows: of its own calls, FormatMessage).
std::string SysErrorMessage(int Code);
// Text for showing any exception to a person: the message alone for an EShortErrorMessage with a
// message, else "Exception "<class name>"" followed by ":", CR LF and the message when there is one.
std::string ExceptionMessageText(const std::exception& E);
// The same for the exception currently being handled (inside a catch block) or given by Ptr.
// An object that is not a std::exception has no message.
std::string ExceptionMessageText(const std::exception_ptr& Ptr);

// Base of classes that may only be created through one of their constructors with arguments.
class TNoParameterlessContructor {
 protected:
  TNoParameterlessContructor() = default;
};

// ---------------------------------------------------------------------------------------------
// Platform and build

enum TTavrelPlatform : uint8_t { cpDesktop, cpAndroid, cpIOS, cpNintendoSwitch, cpWeb };
using TTavrelPlatforms = TEnumSet<TTavrelPlatform>;

constexpr TTavrelPlatform CurrentPlatform() { return cpDesktop; }
// "Desktop", "Android", "iOS", "Nintendo Switch", "Web".
std::string PlatformName(TTavrelPlatform Platform);
// The platform whose display name equals Name ignoring ASCII case; otherwise raises
// Exception "Invalid platform name "<Name>"".
TTavrelPlatform PlatformFromName(const std::string& Name);
// The compiler's name and version.
std::string CompilerDescription();
// "Desktop, OS: Linux, CPU: x86_64 (code compiled for 64-bit architecture)".
std::string PlatformDescription();

// Tells the C library's allocator to keep the memory that the program frees for its next
// allocations instead of handing it back to the system: no block is mapped on its own (a large
// one comes from the heap like any other), and the heap gives back free memory at its end only
// beyond KeptFreeMemoryBytes. A level loaded after another, a model loaded again, an octree
// rebuilt then reuse the pages the previous one faulted in, and the temporaries of a load reuse
// each other's. The program runs it first of all (TavrelInitialize); the benchmarks run it for
// both sides. False where the allocator refuses the setting.
inline constexpr size_t KeptFreeMemoryBytes = size_t(512) << 20;
bool KeepFreedMemory();

// 0 when the engine is not hosted by an editor (nothing in this system sets it).
extern int32_t EditorSimulationState;
// Where design mode's gizmo models and icons are: by default "tavrel-data:/" (shipped in data/).
extern std::string EditorDataUrl;
inline bool RunningInEditor() { return EditorSimulationState != 0; }

// ---------------------------------------------------------------------------------------------
// Numbers as text, always with "." and without thousands separators

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
// ffGeneral: Precision significant digits, the shortest of fixed and exponent forms;
// ffExponent: d.ddd with Precision digits and "E", sign and at least Digits exponent digits;
// ffFixed, ffNumber, ffCurrency: Digits decimals (the exponent form when the value has more
// integer digits than Precision). No thousands separator and no currency symbol.
std::string FloatToStrFormatWithDot(double Value, TFloatFormat Fmt, int Precision, int Digits);

// The accepted form: optional leading spaces, an optional "+" or "-", then digits with an
// optional "." and fraction digits (the integer or the fraction digits may be absent, not both)
// and an optional exponent ("e" or "E", an optional sign, digits); or "Inf" or "Nan" in any
// letter case. Nothing may follow; the empty text and texts of 256 characters or more are no
// numbers.
bool TryStrToFloatWithDot(std::string_view S, double& Value);
// Value is the number rounded to 32 bits.
bool TryStrToSingleWithDot(std::string_view S, float& Value);
// Raises EConvertError ""<S>" is an invalid float" when S is not a number.
double StrToFloatWithDot(std::string_view S);
double StrToFloatWithDotDef(std::string_view S, double Default);

// ---------------------------------------------------------------------------------------------
// Choices and arrays

inline std::string ChooseString(bool Condition, const std::string& A, const std::string& B) {
  return Condition ? A : B;
}
inline uint32_t ChooseCardinal(bool Condition, uint32_t A, uint32_t B) { return Condition ? A : B; }
inline int32_t ChooseInteger(bool Condition, int32_t A, int32_t B) { return Condition ? A : B; }
inline double ChooseFloat(bool Condition, double A, double B) { return Condition ? A : B; }

// Index of the first item equal to Value, -1 if none.
int32_t IndexOfStringInArray(std::string_view Value, std::initializer_list<std::string_view> Items);
int32_t IndexOfStringInArray(std::string_view Value, const std::vector<std::string>& Items);
inline bool StringInArray(std::string_view Value, std::initializer_list<std::string_view> Items) {
  return IndexOfStringInArray(Value, Items) != -1;
}
inline bool StringInArray(std::string_view Value, const std::vector<std::string>& Items) {
  return IndexOfStringInArray(Value, Items) != -1;
}
// With IgnoreCase both sides are compared upper-cased (ASCII letters).
int32_t IndexOfStringInArrayOptCase(std::string_view Value, std::initializer_list<std::string_view> Items,
                                    bool IgnoreCase);
int32_t IndexOfStringInArrayOptCase(std::string_view Value, const std::vector<std::string>& Items,
                                    bool IgnoreCase);

// ---------------------------------------------------------------------------------------------
// Arithmetic

inline float Lerp(float Fraction, float A, float B) { return A + Fraction * (B - A); }
inline double Lerp(double Fraction, double A, double B) { return A + Fraction * (B - A); }
// Interpolates between two angles (radians) along the shorter arc; result in [0, 2 pi).
float InterpolateAngle(float Fraction, float A, float B);
// DestLow + (DestHigh - DestLow) * ((Value - SourceLow) / (SourceHigh - SourceLow)).
double RemapValue(double Value, double SourceLow, double SourceHigh, double DestLow, double DestHigh);
double RemapInteger(int32_t Value, int32_t SourceLow, int32_t SourceHigh, int32_t DestLow, int32_t DestHigh);
double RemapInt64(int64_t Value, int64_t SourceLow, int64_t SourceHigh, int64_t DestLow, int64_t DestHigh);
// RemapValue limited to the destination range.
double RemapValueClamped(double Value, double SourceLow, double SourceHigh, double DestLow, double DestHigh);
// Quotient truncated toward zero, remainder kept in [0, B] (a quotient beyond 64 bits saturates).
void FloatDivMod(double A, double B, int64_t& Quotient, double& Remainder);
// A modulo B in [0, B], also for negative A (a negative exact multiple of B gives B).
double FloatModuloPositive(double A, double B);
// Truncating division; for a negative dividend the results of the positive one, negated.
// Raises EDivByZero for Divisor 0.
void DivModTowardZero(int32_t Dividend, uint16_t Divisor, int16_t& Quotient, int16_t& Remainder);
// As DivModTowardZero, with the remainder moved into 0 .. Divisor - 1.
void DivModFloor(int32_t Dividend, uint16_t Divisor, int16_t& Quotient, uint16_t& Remainder);
// (A + B - 1) div B without overflow. Raises EDivByZero for B 0.
uint32_t DivRoundUp(uint32_t A, uint32_t B);
// Base to the Exponent, 32-bit wrapping; 1 for Exponent 0.
int32_t IntegerPower(int32_t Base, uint32_t Exponent);
// Index of the highest set bit, -1 for 0.
int32_t HighestBitIndex(uint32_t Value);
inline bool IsExactPowerOfTwo(uint32_t Value) { return Value != 0 && (Value & (Value - 1)) == 0; }
void MinMaxOf3(float A, float B, float C, float& Min, float& Max);
void MinMaxOf3(double A, double B, double C, double& Min, double& Max);
float Cot(float X);
double ArcCot(double X);
// From the C run-time's pseudo-random generator (seeded with std::srand).
bool RandomBoolean();
int32_t RandomSign();
// The two other axes in rising order.
void OtherAxes(int32_t Axis, int32_t& First, int32_t& Second);
// The two other axes in cyclic order.
void OtherAxesCyclic(int32_t Axis, int32_t& First, int32_t& Second);

// ---------------------------------------------------------------------------------------------
// Bytes and memory

inline int32_t SwapEndianInt32(int32_t V) {
  return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(V)));
}
inline int64_t SwapEndianInt64(int64_t V) {
  return static_cast<int64_t>(__builtin_bswap64(static_cast<uint64_t>(V)));
}
float SwapEndianSingle(float V);
double SwapEndianDouble(double V);
inline float FromLittleEndianSingle(float V) { return V; }
inline double FromLittleEndianDouble(double V) { return V; }
inline float FromBigEndianSingle(float V) { return SwapEndianSingle(V); }
inline double FromBigEndianDouble(double V) { return SwapEndianDouble(V); }

// Unsigned integers read from bytes, least (Le) or most (Be) significant byte first.
inline uint16_t Le16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }
inline uint32_t Le32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
inline uint64_t Le64(const uint8_t* P) { return Le32(P) | uint64_t(Le32(P + 4)) << 32; }
inline uint16_t Be16(const uint8_t* P) { return static_cast<uint16_t>(P[0] << 8 | P[1]); }
inline uint32_t Be32(const uint8_t* P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]);
}

inline void* OffsetPointer(void* P, ptrdiff_t Offset) { return static_cast<uint8_t*>(P) + Offset; }
inline const void* OffsetPointer(const void* P, ptrdiff_t Offset) { return static_cast<const uint8_t*>(P) + Offset; }
inline ptrdiff_t PointerDifference(const void* A, const void* B) {
  return static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(A) - reinterpret_cast<uintptr_t>(B));
}
// A new block of Size bytes, every byte Value; the caller frees it with FreeMemAndNil.
void* AllocFilled(size_t Size, uint8_t Value);
// Frees the block (when P is set) and clears P.
void FreeMemAndNil(void*& P);
bool IsMemFilledWithByte(const void* P, size_t Size, uint8_t Value);
bool IsMemFilledWithLongWord(const void* P, size_t Count, uint32_t Value);

// ---------------------------------------------------------------------------------------------
// File names ("/" and "\" both count as directory separators)

// The name without its extension (from the last "." of the last component, unless that "." is
// the component's first character).
std::string FileNameWithoutExtension(const std::string& Name);
// The part after the last separator or drive colon, without its extension.
std::string BareFileName(const std::string& Name);
// Name with "/" appended unless it already ends with "/" or "\".
std::string WithTrailingPathDelimiter(const std::string& Name);
// Name without one final "/" or "\".
std::string WithoutTrailingPathDelimiter(const std::string& Name);
// Index counts from 1; false past the end (or below 1).
bool CharAtIs(std::string_view S, int64_t Index, char C);
bool CharAtIs(std::string_view S, int64_t Index, const TSetOfChars& Chars);
inline bool StartsWithDriveLetter(std::string_view Name) { return Name.size() >= 2 && Name[1] == ':'; }
inline bool IsAbsoluteWindowsPath(std::string_view Name) {
  return StartsWithDriveLetter(Name) || (!Name.empty() && (Name[0] == '/' || Name[0] == '\\'));
}
inline bool IsSpecialDirName(std::string_view Name) { return Name == "." || Name == ".."; }
// The full file name of the running program (from /proc/self/exe, any length); empty when
// the system cannot tell.
std::string ExecutableFileName();

// ---------------------------------------------------------------------------------------------
// Messages to the user

enum TShowMessageKind { smInformation, smWarning };
// Shows a message box (set by the window layer); Caption is "Information" or "Warning".
using TShowMessageHook = void (*)(TShowMessageKind Kind, const std::string& Caption, const std::string& Message);
void SetShowMessageHook(TShowMessageHook Hook);
TShowMessageHook ShowMessageHook();
// Writes the message to the log, then with a line end to standard output (ShowInformation) or
// standard error (ShowWarning) when that stream is read: always in a console process, in a
// windowed one (Windows) when the stream goes to a file or a pipe. A hook, when set, also shows it
// (as a message box); without a hook a windowed program whose stream goes nowhere shows the
// system's message box, captioned "Information" or "Warning".
void ShowInformation(const std::string& Message);
void ShowWarning(const std::string& Message);

}  // namespace tavrel
