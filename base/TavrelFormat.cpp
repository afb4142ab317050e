#include "base/TavrelFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/TavrelExceptions.h"

namespace tavrel {

namespace {

// Widths and precisions beyond this are taken as this: a template or an argument cannot make
// Format allocate without bound (and a width of INT_MIN is never negated).
constexpr int64_t MaxWidthOrPrecision = 65536;

std::string ToCharsFloat(double Value, std::chars_format Style, int Precision) {
  if (std::isnan(Value)) return "Nan";
  if (std::isinf(Value)) return Value < 0 ? "-Inf" : "+Inf";
  char Small[512];
  auto R = std::to_chars(Small, Small + sizeof(Small), Value, Style, Precision);
  if (R.ec == std::errc()) return std::string(Small, R.ptr);
  // A long precision: the digits, exponent and sign fit in the precision and 400 more bytes
  // (a fixed double has at most 309 digits before the point).
  std::string Big(static_cast<size_t>(Precision) + 400, '\0');
  R = std::to_chars(Big.data(), Big.data() + Big.size(), Value, Style, Precision);
  if (R.ec != std::errc()) throw EConvertError("Cannot format a floating-point value");
  Big.resize(static_cast<size_t>(R.ptr - Big.data()));
  return Big;
}

// Exponent form with an upper-case "E", a sign and at least three exponent digits.
std::string ExponentText(double Value, int Precision) {
  if (Precision < 1) Precision = 1;
  std::string S = ToCharsFloat(Value, std::chars_format::scientific, Precision - 1);
  const size_t E = S.find('e');
  if (E == std::string::npos) return S;
  std::string Mantissa = S.substr(0, E);
  char Sign = S[E + 1];
  std::string Digits = S.substr(E + 2);
  while (Digits.size() < 3) Digits.insert(Digits.begin(), '0');
  return Mantissa + "E" + Sign + Digits;
}

[[noreturn]] void Invalid(std::string_view Fmt) {
  throw EConvertError("Format \"" + std::string(Fmt) + "\" invalid or incompatible with argument");
}

}  // namespace

std::string IntToStr(int64_t Value) {
  char Buf[32];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), Value);
  return std::string(Buf, R.ptr);
}

std::string UIntToStr(uint64_t Value) {
  char Buf[32];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), Value);
  return std::string(Buf, R.ptr);
}

std::string IntToHex(uint64_t Value, int Digits) {
  char Buf[32];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), Value, 16);
  std::string S(Buf, R.ptr);
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  if (Digits > static_cast<int>(S.size())) S.insert(0, static_cast<size_t>(Digits) - S.size(), '0');
  return S;
}

std::string FloatToStrFixed(double Value, int Decimals) {
  if (Decimals < 0) Decimals = 0;
  return ToCharsFloat(Value, std::chars_format::fixed, Decimals);
}

std::string FloatToStrGeneral(double Value, int Precision) {
  if (Precision < 1) Precision = 1;
  return ToCharsFloat(Value, std::chars_format::general, Precision);
}

std::string FloatToStrWithDot(double Value) { return FloatToStrGeneral(Value, 15); }

std::string FloatToStrTrimmed(double Value, int Digits) {
  if (Digits < 0) Digits = 0;
  if (Digits > 255) Digits = 255;
  std::string S;
  // At most 20 significant digits: beyond that, the fixed text is the general one.
  if (std::isfinite(Value) && std::fabs(Value) >= 1e20)
    S = FloatToStrGeneral(Value, 20);
  else
    S = FloatToStrFixed(Value, Digits);
  if (S.find('.') != std::string::npos && S.find('e') == std::string::npos) {
    while (!S.empty() && S.back() == '0') S.pop_back();
    if (!S.empty() && S.back() == '.') S.pop_back();
  }
  if (S == "-0") S = "0";
  return S;
}

std::string FormatArgs(std::string_view Fmt, const TFormatArg* Args, size_t Count) {
  std::string Out;
  Out.reserve(Fmt.size() + 16 * Count);
  size_t NextArg = 0;
  size_t I = 0;
  const size_t N = Fmt.size();
  auto TakeArg = [&](size_t Index) -> const TFormatArg& {
    if (Index >= Count)
      throw EConvertError("Invalid argument index in format \"" + std::string(Fmt) + "\"");
    return Args[Index];
  };
  // A width, precision or index, written or taken from an argument ("*"), limited to
  // -MaxWidthOrPrecision .. MaxWidthOrPrecision.
  auto ReadNumber = [&](int& Value) -> bool {
    int64_t V = 0;
    if (I < N && Fmt[I] == '*') {
      const TFormatArg& A = TakeArg(NextArg++);
      if (A.Kind == TFormatArg::fkInt) V = std::clamp<int64_t>(A.I, -MaxWidthOrPrecision, MaxWidthOrPrecision);
      else if (A.Kind == TFormatArg::fkUInt) V = static_cast<int64_t>(std::min<uint64_t>(A.U, MaxWidthOrPrecision));
      else Invalid(Fmt);
      ++I;
      Value = static_cast<int>(V);
      return true;
    }
    bool Any = false;
    while (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
      V = std::min<int64_t>(V * 10 + (Fmt[I] - '0'), MaxWidthOrPrecision);
      ++I;
      Any = true;
    }
    Value = static_cast<int>(V);
    return Any;
  };

  while (I < N) {
    const char C = Fmt[I];
    if (C != '%') {
      const size_t Next = Fmt.find('%', I);
      const size_t End = Next == std::string_view::npos ? N : Next;
      Out.append(Fmt.substr(I, End - I));
      I = End;
      continue;
    }
    ++I;
    if (I >= N) Invalid(Fmt);
    if (Fmt[I] == '%') {
      Out.push_back('%');
      ++I;
      continue;
    }
    // [index:] [-] [width] [.precision] type
    const size_t SpecStart = I;
    int Number = 0;
    if (I < N && Fmt[I] != '*' && ReadNumber(Number) && I < N && Fmt[I] == ':') {
      NextArg = static_cast<size_t>(Number);
      ++I;
    } else {
      I = SpecStart;
    }
    bool Left = false;
    if (I < N && Fmt[I] == '-') {
      Left = true;
      ++I;
    }
    int Width = 0;
    ReadNumber(Width);
    if (Width < 0) {
      Left = true;
      Width = -Width;
    }
    int Precision = -1;
    if (I < N && Fmt[I] == '.') {
      ++I;
      if (!ReadNumber(Precision)) Precision = 0;
      if (Precision < 0) Precision = -1;  // a negative precision from "*" means none
    }
    if (I >= N) Invalid(Fmt);
    const char Type = static_cast<char>(std::tolower(static_cast<unsigned char>(Fmt[I])));
    ++I;
    const TFormatArg& A = TakeArg(NextArg++);
    std::string Piece;
    auto AsDouble = [&]() -> double {
      switch (A.Kind) {
        case TFormatArg::fkFloat: return A.F;
        case TFormatArg::fkInt: return static_cast<double>(A.I);
        case TFormatArg::fkUInt: return static_cast<double>(A.U);
        default: Invalid(Fmt);
      }
    };
    switch (Type) {
      case 'd':
      case 'u': {
        if (A.Kind == TFormatArg::fkInt) {
          if (Type == 'u' && A.I < 0)
            Piece = UIntToStr(A.Bits == 32 ? static_cast<uint32_t>(A.I) : static_cast<uint64_t>(A.I));
          else
            Piece = IntToStr(A.I);
        } else if (A.Kind == TFormatArg::fkUInt) {
          Piece = UIntToStr(A.U);
        } else {
          Invalid(Fmt);
        }
        if (Precision > 0) {
          const bool Neg = !Piece.empty() && Piece[0] == '-';
          const size_t Digits = Piece.size() - (Neg ? 1 : 0);
          if (static_cast<size_t>(Precision) > Digits)
            Piece.insert(Neg ? 1 : 0, static_cast<size_t>(Precision) - Digits, '0');
        }
        break;
      }
      case 'x': {
        uint64_t V;
        if (A.Kind == TFormatArg::fkInt)
          V = A.Bits == 32 ? static_cast<uint32_t>(A.I) : static_cast<uint64_t>(A.I);
        else if (A.Kind == TFormatArg::fkUInt)
          V = A.U;
        else
          Invalid(Fmt);
        Piece = IntToHex(V, Precision > 0 ? Precision : 0);
        break;
      }
      case 'p':
        if (A.Kind != TFormatArg::fkPointer) Invalid(Fmt);
        Piece = IntToHex(reinterpret_cast<uintptr_t>(A.P), 16);
        break;
      case 'f':
      case 'n':
      case 'm':
        Piece = FloatToStrFixed(AsDouble(), Precision >= 0 ? Precision : 2);
        break;
      case 'g':
        Piece = FloatToStrGeneral(AsDouble(), Precision > 0 ? Precision : 15);
        break;
      case 'e':
        Piece = ExponentText(AsDouble(), Precision > 0 ? Precision : 15);
        break;
      case 's':
        switch (A.Kind) {
          case TFormatArg::fkString: Piece.assign(A.S); break;
          case TFormatArg::fkInt: Piece = IntToStr(A.I); break;
          case TFormatArg::fkUInt: Piece = UIntToStr(A.U); break;
          case TFormatArg::fkFloat: Piece = FloatToStrWithDot(A.F); break;
          case TFormatArg::fkPointer: Piece = IntToHex(reinterpret_cast<uintptr_t>(A.P), 16); break;
          default: Invalid(Fmt);
        }
        if (Precision >= 0 && static_cast<size_t>(Precision) < Piece.size()) Piece.resize(static_cast<size_t>(Precision));
        break;
      default:
        Invalid(Fmt);
    }
    if (static_cast<size_t>(Width) > Piece.size()) {
      const size_t Pad = static_cast<size_t>(Width) - Piece.size();
      if (Left) Piece.append(Pad, ' ');
      else Piece.insert(0, Pad, ' ');
    }
    Out += Piece;
  }
  return Out;
}

}  // namespace tavrel
