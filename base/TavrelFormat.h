// Locale-independent message formatting and number texts.
//
// Format fills a message template with typed arguments. Placeholders follow the engine's
// rules, not C's: %s (any argument as text), %d, %u, %x (upper-case hex; %.Nx pads to N digits),
// %e, %f (bare %f gives two decimals), %g, %n (as %f), %p, %%; each may carry an argument index
// "N:", a "-" for left alignment, a width (or "*") and a precision (".N" or ".*").
// Numbers always use "." and no thousands separator, whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavrel {

// One argument of Format, by kind. Strings are referenced, not copied: a TFormatArg lives only
// for the call it is made for.
struct TFormatArg {
  enum TKind : uint8_t { fkNone, fkInt, fkUInt, fkFloat, fkString, fkPointer };
  TKind Kind = fkNone;
  uint8_t Bits = 64;  // width of an integer argument, for %x of negative values
  union {
    int64_t I;
    uint64_t U;
    double F;
    const void* P;
  };
  std::string_view S;

  TFormatArg() : I(0) {}
  TFormatArg(bool V) : Kind(fkInt), Bits(32), I(V ? 1 : 0) {}
  TFormatArg(char V) : Kind(fkString), I(0), S() { Ch = V; S = std::string_view(&Ch, 1); }
  TFormatArg(const char* V) : Kind(fkString), I(0), S(V ? V : "") {}
  TFormatArg(const std::string& V) : Kind(fkString), I(0), S(V) {}
  TFormatArg(std::string_view V) : Kind(fkString), I(0), S(V) {}
  TFormatArg(float V) : Kind(fkFloat), F(V) {}
  TFormatArg(double V) : Kind(fkFloat), F(V) {}
  TFormatArg(long double V) : Kind(fkFloat), F(static_cast<double>(V)) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                          !std::is_same_v<T, char>, int> = 0>
  TFormatArg(T V) : Bits(sizeof(T) <= 4 ? 32 : 64) {
    if constexpr (std::is_signed_v<T>) {
      Kind = fkInt;
      I = V;
    } else {
      Kind = fkUInt;
      U = V;
    }
  }
  template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  TFormatArg(T V) : TFormatArg(static_cast<std::underlying_type_t<T>>(V)) {}
  template <class T, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>, int> = 0>
  TFormatArg(T* V) : Kind(fkPointer), P(V) {}
  TFormatArg(const TFormatArg& O) : Kind(O.Kind), Bits(O.Bits), U(O.U), S(O.S), Ch(O.Ch) {
    if (Kind == fkString && O.S.data() == &O.Ch) S = std::string_view(&Ch, 1);
  }
  TFormatArg& operator=(const TFormatArg&) = delete;

 private:
  char Ch = 0;
};

// Formats Args into Fmt (see the file comment). Raises EConvertError for a placeholder that
// has no argument or does not fit its argument.
std::string FormatArgs(std::string_view Fmt, const TFormatArg* Args, size_t Count);

template <class... TArgs>
std::string Format(std::string_view Fmt, const TArgs&... Args) {
  if constexpr (sizeof...(TArgs) == 0) {
    return FormatArgs(Fmt, nullptr, 0);
  } else {
    const TFormatArg Arr[] = {TFormatArg(Args)...};
    return FormatArgs(Fmt, Arr, sizeof...(TArgs));
  }
}

// The engine's name for the same formatter: printf-like, always with ".".
template <class... TArgs>
std::string FormatWithDot(std::string_view Fmt, const TArgs&... Args) {
  return Format(Fmt, Args...);
}

// Integer and float texts, locale-independent.
std::string IntToStr(int64_t Value);
std::string UIntToStr(uint64_t Value);
// Upper-case hexadecimal, zero-padded to at least Digits digits.
std::string IntToHex(uint64_t Value, int Digits);
// Fixed notation with Decimals decimals ("." separator, halves as the C library rounds them).
std::string FloatToStrFixed(double Value, int Decimals);
// General notation with Precision significant digits (shortest of fixed and exponent forms).
std::string FloatToStrGeneral(double Value, int Precision);
// General format with 15 significant digits.
std::string FloatToStrWithDot(double Value);
// Fixed notation with Digits decimals, then trailing zeros and a trailing "." removed.
std::string FloatToStrTrimmed(double Value, int Digits);

}  // namespace tavrel
