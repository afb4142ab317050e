// Reading the plain numbers of an XML attribute value in place, without a lexer.
//
// Attribute values of numeric fields are nearly always plain decimal numbers separated by
// whitespace and commas. The scanner below accepts exactly the forms for which the classic lexer
// (VRML 2.0 and later, where the comma is whitespace) makes the same tokens with the same values:
// an optional sign, digits with an optional "." and fraction, an optional exponent with digits,
// followed by a separator or the end. Anything else (comments, hexadecimal, names, quotes,
// numbers running into other characters, out-of-range or very long numbers) makes it give up, so
// that the caller reads the whole value again through the lexer, with the lexer's warnings and
// errors.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace tavrel::x3dplain {

// Whitespace of VRML 2.0 and X3D, the comma included.
struct TSeparators {
  bool Table[256] = {};
  constexpr TSeparators() {
    Table[static_cast<unsigned char>(' ')] = true;
    Table[static_cast<unsigned char>('\t')] = true;
    Table[static_cast<unsigned char>('\n')] = true;
    Table[static_cast<unsigned char>('\r')] = true;
    Table[static_cast<unsigned char>(',')] = true;
  }
};
inline constexpr TSeparators Separators{};

inline bool IsSeparator(char C) { return Separators.Table[static_cast<unsigned char>(C)]; }
inline bool IsDigit(char C) { return static_cast<unsigned>(C - '0') < 10; }

// A cursor over the value text.
struct TScanner {
  const char* P;
  const char* E;

  explicit TScanner(std::string_view Text) : P(Text.data()), E(Text.data() + Text.size()) {}

  // Skips separators; true when nothing follows.
  bool AtEnd() {
    while (P < E && IsSeparator(*P)) ++P;
    return P == E;
  }

  // After the separators: an integer token of 32 bits (the lexer's integer within the range
  // that integer fields take without a warning). False, nothing consumed, for anything else.
  bool Int32(int32_t& Value) {
    const char* Q = P;
    if (Q == E) return false;
    const bool Negative = *Q == '-';
    if (*Q == '-' || *Q == '+') ++Q;
    const char* const Digits = Q;
    uint64_t M = 0;
    while (Q < E && IsDigit(*Q) && Q - Digits < 12) M = M * 10 + static_cast<unsigned>(*Q++ - '0');
    if (Q == Digits || (Q < E && !IsSeparator(*Q))) return false;
    if (Negative ? M > 2147483648ull : M > 2147483647ull) return false;
    Value = static_cast<int32_t>(Negative ? -static_cast<int64_t>(M) : static_cast<int64_t>(M));
    P = Q;
    return true;
  }

  // After the separators: a float or integer token as the lexer's float value (an integer
  // becomes the double of its 64-bit value, so "-0" is +0). False, nothing consumed, for
  // anything else.
  bool Float(double& Value) {
    const char* Q = P;
    if (Q == E) return false;
    const char* const Start = Q;
    const bool Negative = *Q == '-';
    if (*Q == '-' || *Q == '+') ++Q;
    const char* const IntStart = Q;
    uint64_t M = 0;
    while (Q < E && IsDigit(*Q)) M = M * 10 + static_cast<unsigned>(*Q++ - '0');
    ptrdiff_t Digits = Q - IntStart;
    bool IsFloat = false;
    int Exponent10 = 0;
    if (Q < E && *Q == '.') {
      IsFloat = true;
      const char* const Fraction = ++Q;
      while (Q < E && IsDigit(*Q)) M = M * 10 + static_cast<unsigned>(*Q++ - '0');
      Digits += Q - Fraction;
      Exponent10 = -static_cast<int>(Q - Fraction < 100000 ? Q - Fraction : 100000);
    }
    if (Digits == 0) return false;
    bool General = Digits > 19;
    if (Q < E && (*Q == 'e' || *Q == 'E')) {
      IsFloat = true;
      ++Q;
      bool NegativeExponent = false;
      if (Q < E && (*Q == '+' || *Q == '-')) NegativeExponent = *Q++ == '-';
      const char* const ExponentDigits = Q;
      int X = 0;
      while (Q < E && IsDigit(*Q)) {
        if (Q - ExponentDigits < 5) X = X * 10 + (*Q - '0');
        ++Q;
      }
      if (Q == ExponentDigits) return false;
      if (Q - ExponentDigits > 4) General = true;
      Exponent10 += NegativeExponent ? -X : X;
    }
    if (Q < E && !IsSeparator(*Q)) return false;
    if (!IsFloat) {
      // The lexer's integers: at most 18 digits are sure to fit in 64 bits.
      if (Digits > 18) return false;
      const auto I = static_cast<int64_t>(M);
      Value = static_cast<double>(Negative ? -I : I);
    } else if (!General && M <= (uint64_t(1) << 53) && Exponent10 >= -22 && Exponent10 <= 22) {
      // Both operands exact: one correctly rounded operation.
      static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      double D = static_cast<double>(M);
      D = Exponent10 < 0 ? D / Powers[-Exponent10] : D * Powers[Exponent10];
      Value = Negative ? -D : D;
    } else {
      const char* const From = *Start == '+' ? Start + 1 : Start;
      const auto R = std::from_chars(From, Q, Value, std::chars_format::general);
      if (R.ec != std::errc() || R.ptr != Q) return false;
    }
    P = Q;
    return true;
  }
};

// A scratch list reused between attributes of one thread: the values are collected here and
// copied once, at their final count, into the field.
template <class T>
class TScratch {
 public:
  T* Data() { return FItems.data(); }
  // Room for N items from the start.
  T* Reserve(size_t N) {
    if (FItems.size() < N) FItems.resize(N);
    return FItems.data();
  }
  // Frees a very large scratch after use.
  void Trim() {
    if (FItems.size() * sizeof(T) > (size_t(4) << 20)) std::vector<T>().swap(FItems);
  }

 private:
  std::vector<T> FItems;
};

template <class T>
TScratch<T>& ScratchFor() {
  thread_local TScratch<T> Scratch;
  return Scratch;
}

// Reads groups of N numbers of type TComponent (int32_t, float or double) until the end of
// Text, each group stored through Store(Group) in a scratch item list of TItem; Finish(Items,
// Count) receives the items. False when Text holds anything but such groups.
template <class TItem, int N, class TComponent, class TStore, class TFinish>
bool ReadGroups(std::string_view Text, TStore&& Store, TFinish&& Finish) {
  TScratch<TItem>& Scratch = ScratchFor<TItem>();
  TScanner S(Text);
  // Every number takes at least one byte and a separator, but the last.
  const size_t MaxItems = Text.size() / (2 * N) + 1;
  TItem* Items = Scratch.Reserve(MaxItems);
  size_t Count = 0;
  TComponent Group[N];
  while (!S.AtEnd()) {
    for (int I = 0; I < N; ++I) {
      if (I > 0 && S.AtEnd()) return false;
      if constexpr (std::is_same_v<TComponent, int32_t>) {
        if (!S.Int32(Group[I])) return false;
      } else {
        double D;
        if (!S.Float(D)) return false;
        Group[I] = static_cast<TComponent>(D);
      }
    }
    Store(Items[Count++], Group);
  }
  Finish(static_cast<const TItem*>(Items), static_cast<int64_t>(Count));
  Scratch.Trim();
  return true;
}

// Reads exactly N numbers followed by nothing but separators into Group (components as the
// lexer's doubles). False for anything else.
template <int N>
bool ReadExactly(std::string_view Text, double (&Group)[N]) {
  TScanner S(Text);
  for (int I = 0; I < N; ++I)
    if (S.AtEnd() || !S.Float(Group[I])) return false;
  return S.AtEnd();
}

inline bool ReadExactlyInt32(std::string_view Text, int32_t& Value) {
  TScanner S(Text);
  if (S.AtEnd() || !S.Int32(Value)) return false;
  return S.AtEnd();
}

}  // namespace tavrel::x3dplain
