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
//
// Lists of floating-point numbers are read token by token: the separators of 64 bytes at a time
// make one bit mask, whose edges give where each token starts and ends, and each token is then
// read on its own (the common short forms without a loop over their digits). Nothing links the
// reading of one number to the next, so the processor reads several at once.
#pragma once

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAVREL_X3D_PLAIN_AVX2 1
#endif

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
  // becomes the double of its 64-bit value, with the sign of a minus kept for zero: "-0" is
  // -0.0). False, nothing consumed, for anything else.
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
      const auto I = static_cast<double>(M);
      Value = Negative ? -I : I;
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

// ---------------------------------------------------------------------------------------------
// Tokens

namespace token {
inline constexpr bool LittleEndian = std::endian::native == std::endian::little;

// Eight bytes from P as one little-endian word; bytes at or past End read as zero.
inline uint64_t Load8(const char* P, const char* End) {
  if (End - P >= 8) [[likely]] {
    uint64_t V;
    std::memcpy(&V, P, sizeof(V));
    return V;
  }
  uint64_t V = 0;
  for (int I = 0; P + I < End; ++I) V |= static_cast<uint64_t>(static_cast<unsigned char>(P[I])) << (8 * I);
  return V;
}

// How many of the eight bytes of V, from the first, are decimal digits (0 to 8).
inline int LeadingDigits(uint64_t V) {
  const uint64_t T = V ^ 0x3030303030303030ull;  // digits become 0 to 9
  // The high bit of a byte set when it is 10 or more (a carry out of a byte reaches only bytes
  // after the first non-digit, which do not count).
  const uint64_t NonDigit = ((T + 0x7676767676767676ull) | T) & 0x8080808080808080ull;
  return NonDigit ? std::countr_zero(NonDigit) >> 3 : 8;
}

// The value of the first N (1 to 8) bytes of V, all decimal digits.
inline uint32_t DigitsValue(uint64_t V, int N) {
  // The digits minus '0' (no borrow leaves a digit byte) moved to the top; the zero bytes
  // shifted in are leading zeros.
  uint64_t D = (V - 0x3030303030303030ull) << (8 * (8 - N));
  D = D * 10 + (D >> 8);
  D = (((D & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((D >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  return static_cast<uint32_t>(D);
}

// Bit I set when byte I of the 64 bytes at P is a separator.
inline uint64_t SeparatorMask64(const char* P) {
#if defined(__SSE2__)
  const __m128i Space = _mm_set1_epi8(' '), Comma = _mm_set1_epi8(','), Tab = _mm_set1_epi8('\t'),
                Lf = _mm_set1_epi8('\n'), Cr = _mm_set1_epi8('\r');
  uint64_t M = 0;
  for (int I = 0; I < 4; ++I) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * I));
    const __m128i S = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(V, Space), _mm_cmpeq_epi8(V, Comma)),
                                   _mm_or_si128(_mm_cmpeq_epi8(V, Tab),
                                                _mm_or_si128(_mm_cmpeq_epi8(V, Lf), _mm_cmpeq_epi8(V, Cr))));
    M |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(S))) << (16 * I);
  }
  return M;
#else
  uint64_t M = 0;
  for (int I = 0; I < 64; ++I) M |= static_cast<uint64_t>(IsSeparator(P[I])) << I;
  return M;
#endif
}

// The same for the last N (below 64) bytes of a text, the bits past them set.
inline uint64_t SeparatorMaskTail(const char* P, size_t N) {
  char Block[64];
  std::memset(Block, ' ', sizeof(Block));
  if (N > 0) std::memcpy(Block, P, N);
  return SeparatorMask64(Block);
}

// Calls OnToken(Start, Length) for each run of non-separators of Text, in order, until it
// returns false; false then.
template <class TOnToken>
[[gnu::always_inline]] inline bool ForEach(std::string_view Text, TOnToken&& OnToken) {
  const char* const B = Text.data();
  const size_t Size = Text.size();
  uint64_t PreviousNonSeparator = 0;  // the byte before the block (bit 0)
  bool InToken = false;
  size_t Start = 0;
  // Past the end, the bytes count as separators: a text whose size is a multiple of 64 gets one
  // more block, all separators, to end its last token.
  for (size_t Base = 0; Base <= Size; Base += 64) {
    const uint64_t S = Size - Base >= 64 ? SeparatorMask64(B + Base) : SeparatorMaskTail(B + Base, Size - Base);
    const uint64_t NonSeparator = ~S;
    const uint64_t BeforeIsNonSeparator = (NonSeparator << 1) | PreviousNonSeparator;
    // Token starts and the separators ending tokens; they alternate.
    uint64_t Edges = (NonSeparator & ~BeforeIsNonSeparator) | (S & BeforeIsNonSeparator);
    PreviousNonSeparator = NonSeparator >> 63;
    // A token is read when its end is found (its start may lie in an earlier block).
    while (Edges) {
      if (!InToken) {
        Start = Base + static_cast<size_t>(std::countr_zero(Edges));
        Edges &= Edges - 1;
        if (!Edges) {
          InToken = true;
          break;
        }
      }
      const size_t TokenEnd = Base + static_cast<size_t>(std::countr_zero(Edges));
      Edges &= Edges - 1;
      InToken = false;
      if (!OnToken(B + Start, TokenEnd - Start)) return false;
    }
  }
  return true;
}

// The forms the fast path below leaves, out of line.
template <class T>
struct TRead {
  bool Ok;
  T Value;
};
[[gnu::noinline]] inline TRead<double> FloatGeneral(const char* T, size_t Length) {
  TScanner S(std::string_view(T, Length));
  TRead<double> R{};
  R.Ok = S.Float(R.Value);
  return R;
}

// A token (a run of non-separators, within a text ending at End) as the lexer's float value (see
// TScanner::Float); false for anything else.
[[gnu::always_inline]] inline bool Float(const char* T, size_t Length, const char* End, double& Value) {
  if constexpr (LittleEndian) {
    const char* const TokenEnd = T + Length;
    const bool Negative = *T == '-';
    const char* const Q = T + (Negative || *T == '+');
    const uint64_t V = Load8(Q, End);
    const int N = LeadingDigits(V);
    const size_t Rest = static_cast<size_t>(TokenEnd - Q);
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (static_cast<size_t>(N) == Rest && N > 0) {
      // An integer of up to eight digits.
      const auto M = static_cast<double>(DigitsValue(V, N));
      Value = Negative ? -M : M;
      return true;
    }
    if (Rest <= 8 && static_cast<size_t>(N) < Rest && ((V >> (8 * N)) & 0xFF) == '.' && Rest > 1) {
      // Up to seven digits around a ".", all in V: the digits after the "." moved down one
      // byte make one number; both operands exact, one correctly rounded operation.
      const uint64_t Low = (uint64_t(1) << (8 * N)) - 1;
      const uint64_t Digits = (V & Low) | ((V >> 8) & ~Low);
      const int Count = static_cast<int>(Rest) - 1;
      if (LeadingDigits(Digits) >= Count) {
        const double D = static_cast<double>(DigitsValue(Digits, Count)) / Powers[Count - N];
        Value = Negative ? -D : D;
        return true;
      }
    } else if (static_cast<size_t>(N) < Rest && N < 8 && Q[N] == '.') {
      const uint64_t F = Load8(Q + N + 1, End);
      const int NF = LeadingDigits(F);
      if (Q + N + 1 + NF == TokenEnd && N + NF > 0) {
        // Up to fifteen digits: both operands exact, one correctly rounded operation.
        static constexpr uint64_t IntPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        uint64_t M = N > 0 ? DigitsValue(V, N) : 0;
        if (NF > 0) M = M * IntPowers[NF] + DigitsValue(F, NF);
        const double D = static_cast<double>(M) / Powers[NF];
        Value = Negative ? -D : D;
        return true;
      }
    }
  }
  const TRead<double> R = FloatGeneral(T, Length);
  Value = R.Value;
  return R.Ok;
}

// Tokens of up to eight bytes after an optional sign, each read from one word with no loop over
// its bytes and no branch on its form: digits (the lexer's integers), or digits with one "."
// (its floats without exponent). True with Value set; false leaves the token to the exact
// reading.

// The value of the first Count (1 to 8) bytes of D, each a digit value 0 to 9.
inline uint32_t DigitValues(uint64_t D, size_t Count) {
  D <<= 8 * (8 - Count);  // the zero bytes shifted in are leading zeros
  D = D * 10 + (D >> 8);
  D = (((D & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((D >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  return static_cast<uint32_t>(D);
}

// The token's digit values (its bytes XOR "0", the bytes past it zero) and the high bit of each
// of its bytes that is no digit.
struct TShort {
  uint64_t Values;
  uint64_t NonDigits;
};
[[gnu::always_inline]] inline TShort ShortDigits(const char* Q, size_t Rest, const char* End) {
  const uint64_t Keep = ~uint64_t(0) >> (64 - 8 * Rest);
  const uint64_t D = (Load8(Q, End) ^ 0x3030303030303030ull) & Keep;
  // A carry out of a byte comes only from a byte that is neither a digit nor "." (0x1E here),
  // and such a token is refused whatever the bytes after it show.
  return {D, ((D + 0x7676767676767676ull) | D) & 0x8080808080808080ull & Keep};
}

[[gnu::always_inline]] inline bool ShortInt32(const char* T, size_t Length, const char* End, int32_t& Value) {
  const bool Negative = *T == '-';
  const size_t Sign = Negative || *T == '+';
  const size_t Rest = Length - Sign;
  if (Rest - 1 >= 8) return false;
  const TShort S = ShortDigits(T + Sign, Rest, End);
  const auto M = static_cast<int32_t>(DigitValues(S.Values, Rest));
  Value = Negative ? -M : M;
  return S.NonDigits == 0;
}

[[gnu::always_inline]] inline bool ShortFloat(const char* T, size_t Length, const char* End, double& Value) {
  static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  const bool Negative = *T == '-';
  const size_t Sign = Negative || *T == '+';
  const size_t Rest = Length - Sign;
  if (Rest - 1 >= 8) return false;
  const TShort S = ShortDigits(T + Sign, Rest, End);
  const uint64_t ND = S.NonDigits;
  const bool Dot = ND != 0;
  // The "." (when there is one non-digit): the bytes before it kept, those after it moved down
  // one byte.
  const uint64_t Before = (ND >> 7) - 1;
  const size_t DotAt = Dot ? static_cast<size_t>(std::countr_zero(ND) >> 3) : Rest;
  const uint64_t Digits = (S.Values & Before) | ((S.Values >> 8) & ~Before);
  const size_t Count = Rest - Dot;
  if ((ND & (ND - 1)) != 0 || Count == 0 || (Dot && ((S.Values >> ((8 * DotAt) & 63)) & 0xFF) != ('.' ^ '0')))
    return false;
  // Both operands exact: one correctly rounded division. "-0" is -0.0, as the lexer reads it.
  const uint32_t M = DigitValues(Digits, Count);
  const double D = static_cast<double>(M) / Powers[Dot ? Rest - 1 - DotAt : 0];
  Value = Negative ? -D : D;
  return true;
}
}  // namespace token

// A scratch list reused between attributes of one thread: the values are collected here and
// copied once, at their final count, into the field. Tag tells apart scratch lists of one item
// type kept for different uses.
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

template <class T, class Tag = void>
TScratch<T>& ScratchFor() {
  thread_local TScratch<T> Scratch;
  return Scratch;
}

// One token as a component: the short forms first, then the exact reading (see TScanner).
template <class TComponent>
[[gnu::always_inline]] inline bool Component(const char* T, size_t Length, const char* End, TComponent& C) {
  if constexpr (std::is_same_v<TComponent, int32_t>) {
    if (!token::ShortInt32(T, Length, End, C)) [[unlikely]] {
      TScanner S(std::string_view(T, Length));
      if (!S.Int32(C)) return false;
    }
  } else {
    double D;
    if (!token::ShortFloat(T, Length, End, D)) [[unlikely]]
      if (!token::Float(T, Length, End, D)) return false;
    C = static_cast<TComponent>(D);
  }
  return true;
}

// Reads groups of N numbers of type TComponent (int32_t, float or double), token by token, until
// the end of Text, each group stored through Store(Group) in a scratch item list of TItem; Finish(Items,
// Count) receives the items. False when Text holds anything but such groups.
template <class TItem, int N, class TComponent, class TStore, class TFinish>
bool ReadGroupsByToken(std::string_view Text, TStore&& Store, TFinish&& Finish) {
  TScratch<TItem>& Scratch = ScratchFor<TItem>();
  // Every number takes at least one byte and a separator, but the last.
  const size_t MaxItems = Text.size() / (2 * N) + 1;
  TItem* Items = Scratch.Reserve(MaxItems);
  size_t Count = 0;
  TComponent Group[N];
  int InGroup = 0;
  const char* const End = Text.data() + Text.size();
  const bool Read = token::ForEach(Text, [&](const char* T, size_t Length) {
    if (!Component(T, Length, End, Group[InGroup])) return false;
    if (++InGroup == N) {
      Store(Items[Count++], static_cast<const TComponent*>(Group));
      InGroup = 0;
    }
    return true;
  });
  if (!Read || InGroup != 0) return false;
  Finish(static_cast<const TItem*>(Items), static_cast<int64_t>(Count));
  Scratch.Trim();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lists

namespace list {
struct TStartsTag;
struct TValuesTag;

// How lists are read: 0 token by token, 1 with AVX2 where the processor has it, 2 (the default)
// also with AVX-512 where it has that. Tests change it to compare the ways.
inline int& VectorLevel() {
  static int Level = 2;
  return Level;
}

// The processor's instruction sets the lists use, asked once.
struct TCpuFeatures {
  bool Avx2 = false, Avx512F = false, Avx512Bw = false, Avx512Cd = false, Avx512Dq = false, Avx512Vbmi = false,
       Avx512Vbmi2 = false;
};
inline const TCpuFeatures& CpuFeatures() {
  static const TCpuFeatures Features = [] {
    TCpuFeatures F;
#if defined(TAVREL_X3D_PLAIN_AVX2)
    F.Avx2 = __builtin_cpu_supports("avx2");
    F.Avx512F = __builtin_cpu_supports("avx512f");
    F.Avx512Bw = __builtin_cpu_supports("avx512bw");
    F.Avx512Cd = __builtin_cpu_supports("avx512cd");
    F.Avx512Dq = __builtin_cpu_supports("avx512dq");
    F.Avx512Vbmi = __builtin_cpu_supports("avx512vbmi");
    F.Avx512Vbmi2 = __builtin_cpu_supports("avx512vbmi2");
#endif
    return F;
  }();
  return Features;
}

inline bool HasAvx2() { return CpuFeatures().Avx2; }

inline bool HasAvx512Compress() {
  const TCpuFeatures& F = CpuFeatures();
  return F.Avx2 && F.Avx512F && F.Avx512Bw && F.Avx512Vbmi2;
}

inline bool HasAvx512Lzcnt() {
  const TCpuFeatures& F = CpuFeatures();
  return F.Avx2 && F.Avx512F && F.Avx512Bw && F.Avx512Cd && F.Avx512Vbmi;
}

inline bool HasAvx512() {
  const TCpuFeatures& F = CpuFeatures();
  return F.Avx2 && F.Avx512F && F.Avx512Bw && F.Avx512Dq && F.Avx512Vbmi;
}

// Whether a text of Size bytes is read by ReadComponents (offsets are kept in 32 bits).
inline bool Usable(size_t Size) { return Size < (size_t(1) << 31) && VectorLevel() >= 1 && HasAvx2(); }

// Room the array of token starts needs for a text of Size bytes.
inline size_t TokensRoom(size_t Size) { return Size / 2 + 1 + 16; }

// Appends Base plus the index of each set bit of Bits to Out[N...], lowest first, writing up to
// 16 items (some past the new end) with no branch on the count for up to 16 bits.
[[gnu::always_inline]] inline void AppendBits(uint32_t* Out, size_t& N, uint32_t Base, uint64_t Bits) {
  const int Count = std::popcount(Bits);
  uint32_t* const P = Out + N;
  for (int K = 0; K < 8; ++K) {
    P[K] = Base + static_cast<uint32_t>(std::countr_zero(Bits));
    Bits &= Bits - 1;
  }
  if (Count > 8) [[unlikely]] {
    for (int K = 8; K < 16; ++K) {
      P[K] = Base + static_cast<uint32_t>(std::countr_zero(Bits));
      Bits &= Bits - 1;
    }
    for (int K = 16; K < Count; ++K) {
      P[K] = Base + static_cast<uint32_t>(std::countr_zero(Bits));
      Bits &= Bits - 1;
    }
  }
  N += static_cast<size_t>(Count);
}

// Tokens From to To (given by their starts) one by one; false at the first that is no number.
template <class TComponent>
bool ComponentsFrom(const char* B, size_t Size, const uint32_t* Starts, size_t From, size_t To, TComponent* Out) {
  for (size_t I = From; I < To; ++I) {
    size_t E = Starts[I];
    while (E < Size && !IsSeparator(B[E])) ++E;
    if (!Component(B + Starts[I], E - Starts[I], B + Size, Out[I])) return false;
  }
  return true;
}

// Whether the group of Width tokens from I exists and the eight bytes from each start lie within
// the text.
inline bool GroupFits(size_t I, size_t Width, size_t Count, const uint32_t* Starts, size_t Size) {
  return I + Width <= Count && Starts[I + Width - 1] + 8 <= Size;
}

#if defined(TAVREL_X3D_PLAIN_AVX2)
// GCC 12 takes the undefined lanes some AVX-512 intrinsics start from for uninitialized values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Keeps the constants of a loop in registers: the compiler otherwise makes some of them again
// in each round, on the port the shuffles need.
template <class T>
[[gnu::always_inline, gnu::target("avx2,avx512f")]] inline void KeepInRegister(T& Value) {
  asm("" : "+v"(Value));
}
template <class... T>
[[gnu::always_inline, gnu::target("avx2,avx512f")]] inline void KeepInRegisters(T&... Values) {
  (KeepInRegister(Values), ...);
}

// The separators among the bytes 0 to 63 as bytes of all ones, the rest zero.
[[gnu::target("avx2,avx512f,avx512bw,avx512vbmi")]] inline __m512i SeparatorTableAvx512() {
  alignas(64) char Table[64] = {};
  for (const char C : {' ', ',', '\t', '\n', '\r'}) Table[static_cast<unsigned char>(C)] = -1;
  return _mm512_load_si512(Table);
}

// The separator bytes of V as bytes of all ones.
[[gnu::target("avx2")]] inline __m256i SeparatorBytesAvx2(__m256i V) {
  const __m256i S = _mm256_or_si256(_mm256_cmpeq_epi8(V, _mm256_set1_epi8(' ')), _mm256_cmpeq_epi8(V, _mm256_set1_epi8(',')));
  const __m256i C = _mm256_or_si256(_mm256_cmpeq_epi8(V, _mm256_set1_epi8('\t')),
                                    _mm256_or_si256(_mm256_cmpeq_epi8(V, _mm256_set1_epi8('\n')),
                                                    _mm256_cmpeq_epi8(V, _mm256_set1_epi8('\r'))));
  return _mm256_or_si256(S, C);
}

// Bit I set when byte I of the 64 bytes at P is a separator.
[[gnu::target("avx2")]] inline uint64_t SeparatorMaskAvx2(const char* P) {
  const __m256i A = SeparatorBytesAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)));
  const __m256i B = SeparatorBytesAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + 32)));
  return static_cast<uint32_t>(_mm256_movemask_epi8(A)) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(B))) << 32);
}

// The offsets where the tokens of the part From to To (a multiple of 64, or the end) of Text
// start, appended from Starts[N] (room for TokensRoom(To - From) more items); returns the new
// number. Previous carries the last byte's state to the next part.
[[gnu::target("avx2")]] inline size_t FindTokenStartsAvx2(std::string_view Text, size_t From, size_t To,
                                                         uint32_t* Starts, size_t N, uint64_t& Previous) {
  const char* const B = Text.data();
  const size_t Size = Text.size();
  uint64_t PreviousNonSeparator = Previous;  // the byte before the block (bit 0)
  for (size_t Base = From; Base < To; Base += 64) {
    uint64_t S;
    if (Size - Base >= 64) [[likely]] {
      S = SeparatorMaskAvx2(B + Base);
    } else {
      char Block[64];
      std::memset(Block, ' ', sizeof(Block));
      std::memcpy(Block, B + Base, Size - Base);
      S = SeparatorMaskAvx2(Block);
    }
    const uint64_t NonSeparator = ~S;
    AppendBits(Starts, N, static_cast<uint32_t>(Base), NonSeparator & ~((NonSeparator << 1) | PreviousNonSeparator));
    PreviousNonSeparator = NonSeparator >> 63;
  }
  Previous = PreviousNonSeparator;
  return N;
}

// The same with AVX-512 (and its byte compression).
[[gnu::target("avx2,avx512f,avx512bw,avx512vbmi2")]] inline size_t FindTokenStartsAvx512(
    std::string_view Text, size_t From, size_t To, uint32_t* Starts, size_t N, uint64_t& Previous) {
  const char* const B = Text.data();
  const size_t Size = Text.size();
  uint64_t PreviousNonSeparator = Previous;  // the byte before the block (bit 0)
  const __m512i Space = _mm512_set1_epi8(' '), Comma = _mm512_set1_epi8(','), Tab = _mm512_set1_epi8('\t'),
                Lf = _mm512_set1_epi8('\n'), Cr = _mm512_set1_epi8('\r');
  const __m512i Iota = _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44,
                                       43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24,
                                       23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,
                                       1, 0);
  for (size_t Base = From; Base < To; Base += 64) {
    // Past the end the bytes count as separators.
    const __mmask64 Inside = Size - Base >= 64 ? ~__mmask64(0) : (__mmask64(1) << (Size - Base)) - 1;
    const __m512i V = _mm512_maskz_loadu_epi8(Inside, B + Base);
    const uint64_t NonSeparator = Inside & ~(_mm512_cmpeq_epi8_mask(V, Space) | _mm512_cmpeq_epi8_mask(V, Comma) |
                                             _mm512_cmpeq_epi8_mask(V, Tab) | _mm512_cmpeq_epi8_mask(V, Lf) |
                                             _mm512_cmpeq_epi8_mask(V, Cr));
    const uint64_t TokenStarts = NonSeparator & ~((NonSeparator << 1) | PreviousNonSeparator);
    PreviousNonSeparator = NonSeparator >> 63;
    const int Count = std::popcount(TokenStarts);
    const __m512i Offsets = _mm512_maskz_compress_epi8(TokenStarts, Iota);
    const __m512i BaseV = _mm512_set1_epi32(static_cast<int>(Base));
    uint32_t* const P = Starts + N;
    _mm512_storeu_si512(P, _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(Offsets)), BaseV));
    if (Count > 16) [[unlikely]] {
      _mm512_storeu_si512(P + 16, _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(Offsets, 1)), BaseV));
      // Never more than 15 items past the new end.
      if (Count > 32)
        _mm512_storeu_si512(P + 32, _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(Offsets, 2)), BaseV));
      if (Count > 48)
        _mm512_storeu_si512(P + 48, _mm512_add_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(Offsets, 3)), BaseV));
    }
    N += static_cast<size_t>(Count);
  }
  Previous = PreviousNonSeparator;
  return N;
}

// Tokens in groups of four from From while the eight bytes from each token's start lie within
// the text, each lane doing what token::ShortInt32 or token::ShortFloat does for a token ending
// within those bytes. Returns where it stopped: at a group holding any other token (see
// GroupFits), or where too few tokens are left.
template <class TComponent>
[[gnu::target("avx2")]] size_t ComponentsAvx2(const char* B, size_t Size, const uint32_t* Starts, size_t From,
                                              size_t Count, TComponent* Out) {
  static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  const __m256i Zero = _mm256_setzero_si256(), AllOnes = _mm256_set1_epi64x(-1), One = _mm256_set1_epi64x(1);
  const __m256i LowByte = _mm256_set1_epi64x(0xFF), Minus = _mm256_set1_epi64x('-'), Plus = _mm256_set1_epi64x('+');
  const __m256i SixtyFour = _mm256_set1_epi64x(64), ByteOnes = _mm256_set1_epi64x(0x0101010101010101ll);
  const __m256i Ascii0 = _mm256_set1_epi64x(0x3030303030303030ll), Carry = _mm256_set1_epi64x(0x7676767676767676ll);
  const __m256i HighBits = _mm256_set1_epi64x(static_cast<long long>(0x8080808080808080ull));
  const __m256i Tens = _mm256_set1_epi16(0x010A), Hundreds = _mm256_set1_epi32(0x00010064);
  const __m256i TenThousand = _mm256_set1_epi64x(10000);
  size_t I = From;
  for (; GroupFits(I, 4, Count, Starts, Size); I += 4) {
    const __m256i W0 = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(B + Starts[I])),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(B + Starts[I + 1])))),
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(B + Starts[I + 2])),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(B + Starts[I + 3]))),
        1);
    // The token's bytes: those before the first separator, which must lie within the eight.
    const __m256i Separators = SeparatorBytesAvx2(W0);
    const __m256i Token = _mm256_andnot_si256(Separators, _mm256_sub_epi64(Separators, One));
    __m256i Ok = _mm256_xor_si256(_mm256_cmpeq_epi64(Separators, Zero), AllOnes);
    const __m256i L = _mm256_sad_epu8(_mm256_and_si256(Token, ByteOnes), Zero);
    const __m256i First = _mm256_and_si256(W0, LowByte);
    const __m256i Negative = _mm256_cmpeq_epi64(First, Minus);
    const __m256i SignShift =
        _mm256_slli_epi64(_mm256_srli_epi64(_mm256_or_si256(Negative, _mm256_cmpeq_epi64(First, Plus)), 63), 3);
    const __m256i W = _mm256_srlv_epi64(W0, SignShift);
    const __m256i Keep = _mm256_srlv_epi64(Token, SignShift);
    const __m256i Rest = _mm256_sub_epi64(L, _mm256_srli_epi64(SignShift, 3));
    // At least one byte after the sign.
    Ok = _mm256_and_si256(Ok, _mm256_cmpgt_epi64(Rest, Zero));
    const __m256i D = _mm256_and_si256(_mm256_xor_si256(W, Ascii0), Keep);
    const __m256i ND =
        _mm256_and_si256(_mm256_and_si256(_mm256_or_si256(_mm256_add_epi64(D, Carry), D), HighBits), Keep);
    __m256i Digits, DigitShift, HasDot = Zero, Fraction = Zero;
    if constexpr (std::is_same_v<TComponent, int32_t>) {
      Ok = _mm256_and_si256(Ok, _mm256_cmpeq_epi64(ND, Zero));
      Digits = D;
      DigitShift = _mm256_sub_epi64(SixtyFour, _mm256_slli_epi64(Rest, 3));
    } else {
      // At most one non-digit, a ".", with a digit before or after it.
      Ok = _mm256_and_si256(Ok, _mm256_cmpeq_epi64(_mm256_and_si256(ND, _mm256_sub_epi64(ND, One)), Zero));
      const __m256i DotBit = _mm256_srli_epi64(ND, 7);  // the lowest bit of the "." byte, or 0
      const __m256i Before = _mm256_sub_epi64(DotBit, One);
      HasDot = _mm256_xor_si256(_mm256_cmpeq_epi64(ND, Zero), AllOnes);
      const __m256i DotByte = _mm256_sub_epi64(_mm256_slli_epi64(ND, 1), DotBit);
      const __m256i DotValue = _mm256_sub_epi64(_mm256_slli_epi64(DotBit, 5), _mm256_slli_epi64(DotBit, 1));
      Ok = _mm256_and_si256(Ok, _mm256_cmpeq_epi64(_mm256_and_si256(D, DotByte), DotValue));
      Digits = _mm256_or_si256(_mm256_and_si256(D, Before), _mm256_andnot_si256(Before, _mm256_srli_epi64(D, 8)));
      const __m256i DigitCount = _mm256_sub_epi64(Rest, _mm256_srli_epi64(HasDot, 63));
      Ok = _mm256_and_si256(Ok, _mm256_cmpgt_epi64(DigitCount, Zero));
      const __m256i DotAt = _mm256_sad_epu8(_mm256_and_si256(Before, ByteOnes), Zero);
      Fraction = _mm256_and_si256(_mm256_and_si256(_mm256_sub_epi64(_mm256_sub_epi64(Rest, One), DotAt), HasDot),
                                  _mm256_set1_epi64x(7));
      DigitShift = _mm256_sub_epi64(SixtyFour, _mm256_slli_epi64(DigitCount, 3));
    }
    if (_mm256_movemask_pd(_mm256_castsi256_pd(Ok)) != 0xF) [[unlikely]]
      break;
    // The digits moved to the top (leading zeros below), then summed in pairs, fours and eights.
    const __m256i Word = _mm256_sllv_epi64(Digits, DigitShift);
    const __m256i Pairs = _mm256_maddubs_epi16(Word, Tens);
    const __m256i Fours = _mm256_madd_epi16(Pairs, Hundreds);
    const __m256i M = _mm256_add_epi64(_mm256_mul_epu32(Fours, TenThousand), _mm256_srli_epi64(Fours, 32));
    if constexpr (std::is_same_v<TComponent, int32_t>) {
      const __m256i V = _mm256_sub_epi64(_mm256_xor_si256(M, Negative), Negative);
      const __m256i Packed = _mm256_permutevar8x32_epi32(V, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + I), _mm256_castsi256_si128(Packed));
    } else {
      // M below 2^52 as a double, exactly; one correctly rounded division; "-0" is -0.0.
      const __m256d Exponent = _mm256_set1_pd(4503599627370496.0);
      const __m256d Md =
          _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(M, _mm256_castpd_si256(Exponent))), Exponent);
      __m256d Q = _mm256_div_pd(Md, _mm256_i64gather_pd(Powers, Fraction, 8));
      Q = _mm256_xor_pd(Q, _mm256_castsi256_pd(_mm256_slli_epi64(Negative, 63)));
      if constexpr (std::is_same_v<TComponent, float>)
        _mm_storeu_ps(Out + I, _mm256_cvtpd_ps(Q));
      else
        _mm256_storeu_pd(Out + I, Q);
    }
  }
  return I;
}

// The same with AVX-512, eight tokens at a time.
template <class TComponent>
[[gnu::target("avx2,avx512f,avx512bw,avx512dq,avx512vbmi")]] size_t ComponentsAvx512(const char* B, size_t Size,
                                                                                    const uint32_t* Starts,
                                                                                    size_t From, size_t Count,
                                                                                    TComponent* Out) {
  static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  __m512i Zero = _mm512_setzero_si512(), One = _mm512_set1_epi64(1), Eight = _mm512_set1_epi64(8);
  __m512i LowByte = _mm512_set1_epi64(0xFF), Minus = _mm512_set1_epi64('-'), Plus = _mm512_set1_epi64('+');
  __m512i SixtyFour = _mm512_set1_epi64(64), ByteOnes = _mm512_set1_epi64(0x0101010101010101ll);
  __m512i Ascii0 = _mm512_set1_epi64(0x3030303030303030ll), Carry = _mm512_set1_epi64(0x7676767676767676ll);
  __m512i HighBits = _mm512_set1_epi64(static_cast<long long>(0x8080808080808080ull));
  __m512i Tens = _mm512_set1_epi16(0x010A), Hundreds = _mm512_set1_epi32(0x00010064);
  __m512i TenThousand = _mm512_set1_epi64(10000);
  __m512i SeparatorTable = SeparatorTableAvx512(), Sixty4Bytes = _mm512_set1_epi8(64);
  KeepInRegisters(Zero, One, Eight, LowByte, Minus, Plus, SixtyFour, ByteOnes, Ascii0, Carry, HighBits, Tens,
                  Hundreds, TenThousand, SeparatorTable, Sixty4Bytes);
  size_t I = From;
  for (; GroupFits(I, 8, Count, Starts, Size); I += 8) {
    auto Pair = [&](size_t K) {
      return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(B + Starts[K])),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(B + Starts[K + 1])));
    };
    const __m256i Low = _mm256_inserti128_si256(_mm256_castsi128_si256(Pair(I)), Pair(I + 2), 1);
    const __m256i High = _mm256_inserti128_si256(_mm256_castsi128_si256(Pair(I + 4)), Pair(I + 6), 1);
    const __m512i W0 = _mm512_inserti64x4(_mm512_castsi256_si512(Low), High, 1);
    // The token's bytes: those before the first separator, which must lie within the eight.
    const __m512i Separators =
        _mm512_maskz_permutexvar_epi8(_mm512_cmplt_epu8_mask(W0, Sixty4Bytes), W0, SeparatorTable);
    const __m512i Token = _mm512_andnot_si512(Separators, _mm512_sub_epi64(Separators, One));
    __mmask8 Ok = _mm512_test_epi64_mask(Separators, Separators);
    const __m512i L = _mm512_sad_epu8(_mm512_and_si512(Token, ByteOnes), Zero);
    const __m512i First = _mm512_and_si512(W0, LowByte);
    const __mmask8 NegativeBits = _mm512_cmpeq_epi64_mask(First, Minus);
    const __m512i Negative = _mm512_movm_epi64(NegativeBits);
    const __m512i SignShift = _mm512_maskz_mov_epi64(NegativeBits | _mm512_cmpeq_epi64_mask(First, Plus), Eight);
    const __m512i W = _mm512_srlv_epi64(W0, SignShift);
    const __m512i Keep = _mm512_srlv_epi64(Token, SignShift);
    const __m512i Rest = _mm512_sub_epi64(L, _mm512_srli_epi64(SignShift, 3));
    // At least one byte after the sign.
    Ok &= _mm512_cmpgt_epi64_mask(Rest, Zero);
    const __m512i D = _mm512_and_si512(_mm512_xor_si512(W, Ascii0), Keep);
    const __m512i ND =
        _mm512_and_si512(_mm512_and_si512(_mm512_or_si512(_mm512_add_epi64(D, Carry), D), HighBits), Keep);
    __m512i Digits, DigitShift, Fraction = Zero;
    __mmask8 HasDot = 0;
    if constexpr (std::is_same_v<TComponent, int32_t>) {
      Ok &= _mm512_cmpeq_epi64_mask(ND, Zero);
      Digits = D;
      DigitShift = _mm512_sub_epi64(SixtyFour, _mm512_slli_epi64(Rest, 3));
    } else {
      // At most one non-digit, a ".", with a digit before or after it.
      Ok &= _mm512_cmpeq_epi64_mask(_mm512_and_si512(ND, _mm512_sub_epi64(ND, One)), Zero);
      const __m512i DotBit = _mm512_srli_epi64(ND, 7);  // the lowest bit of the "." byte, or 0
      const __m512i Before = _mm512_sub_epi64(DotBit, One);
      HasDot = _mm512_test_epi64_mask(ND, ND);
      const __m512i DotByte = _mm512_sub_epi64(_mm512_slli_epi64(ND, 1), DotBit);
      const __m512i DotValue = _mm512_sub_epi64(_mm512_slli_epi64(DotBit, 5), _mm512_slli_epi64(DotBit, 1));
      Ok &= _mm512_cmpeq_epi64_mask(_mm512_and_si512(D, DotByte), DotValue);
      Digits = _mm512_or_si512(_mm512_and_si512(D, Before), _mm512_andnot_si512(Before, _mm512_srli_epi64(D, 8)));
      const __m512i DigitCount = _mm512_mask_sub_epi64(Rest, HasDot, Rest, One);
      Ok &= _mm512_cmpgt_epi64_mask(DigitCount, Zero);
      const __m512i DotAt = _mm512_sad_epu8(_mm512_and_si512(Before, ByteOnes), Zero);
      Fraction = _mm512_maskz_sub_epi64(HasDot, _mm512_sub_epi64(Rest, One), DotAt);
      DigitShift = _mm512_sub_epi64(SixtyFour, _mm512_slli_epi64(DigitCount, 3));
    }
    if (Ok != 0xFF) [[unlikely]]
      break;
    // The digits moved to the top (leading zeros below), then summed in pairs, fours and eights.
    const __m512i Word = _mm512_sllv_epi64(Digits, DigitShift);
    const __m512i Pairs = _mm512_maddubs_epi16(Word, Tens);
    const __m512i Fours = _mm512_madd_epi16(Pairs, Hundreds);
    const __m512i M = _mm512_add_epi64(_mm512_mul_epu32(Fours, TenThousand), _mm512_srli_epi64(Fours, 32));
    if constexpr (std::is_same_v<TComponent, int32_t>) {
      const __m512i V = _mm512_sub_epi64(_mm512_xor_si512(M, Negative), Negative);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + I), _mm512_cvtepi64_epi32(V));
    } else {
      // M exactly as a double; one correctly rounded division; "-0" is -0.0.
      const __m512d Q = _mm512_div_pd(_mm512_cvtepu64_pd(M), _mm512_permutexvar_pd(Fraction, _mm512_loadu_pd(Powers)));
      const __m512i Signed = _mm512_mask_xor_epi64(_mm512_castpd_si512(Q), NegativeBits, _mm512_castpd_si512(Q),
                                                   _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ull)));
      if constexpr (std::is_same_v<TComponent, float>)
        _mm256_storeu_ps(Out + I, _mm512_cvtpd_ps(_mm512_castsi512_pd(Signed)));
      else
        _mm512_storeu_pd(Out + I, _mm512_castsi512_pd(Signed));
    }
  }
  return I;
}

// Integers of up to three bytes (a sign included), sixteen at a time: the four bytes from each
// start picked from the 128 bytes from the group's first start, each lane doing what
// token::ShortInt32 does for a token ending within those bytes. Returns where it stopped: at a
// group holding any other token or spread over more bytes, or where too few tokens are left.
[[gnu::target("avx2,avx512f,avx512bw,avx512cd,avx512vbmi")]] inline size_t ShortIntsAvx512(
    const char* B, size_t Size, const uint32_t* Starts, size_t From, size_t Count, int32_t* Out) {
  __m512i SeparatorTable = SeparatorTableAvx512(), Sixty4Bytes = _mm512_set1_epi8(64);
  // Byte 0 of each 32-bit lane repeated through the lane; 0 to 3 in each lane.
  __m512i FirstByte = _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0);
  __m512i ByteSteps = _mm512_set1_epi32(0x03020100);
  __m512i Zero = _mm512_setzero_si512(), One = _mm512_set1_epi32(1), Eight = _mm512_set1_epi32(8),
          ThirtyTwo = _mm512_set1_epi32(32), LowByte = _mm512_set1_epi32(0xFF), Minus = _mm512_set1_epi32('-'),
          Plus = _mm512_set1_epi32('+'), Ascii0 = _mm512_set1_epi32(0x30303030), Carry = _mm512_set1_epi32(0x76767676),
          HighBits = _mm512_set1_epi32(static_cast<int>(0x80808080u)), Tens = _mm512_set1_epi16(0x010A),
          Hundreds = _mm512_set1_epi32(0x00010064);
  KeepInRegisters(SeparatorTable, Sixty4Bytes, FirstByte, ByteSteps, Zero, One, Eight, ThirtyTwo, LowByte, Minus,
                  Plus, Ascii0, Carry, HighBits, Tens, Hundreds);
  size_t I = From;
  for (; I + 16 <= Count; I += 16) {
    const size_t Window = Starts[I];
    if (Starts[I + 15] + 4 - Window > 128 || Window + 128 > Size) break;
    const __m512i Relative =
        _mm512_sub_epi32(_mm512_loadu_si512(Starts + I), _mm512_set1_epi32(static_cast<int>(Window)));
    const __m512i Index = _mm512_add_epi8(_mm512_shuffle_epi8(Relative, FirstByte), ByteSteps);
    const __m512i W0 = _mm512_permutex2var_epi8(_mm512_loadu_si512(B + Window), Index, _mm512_loadu_si512(B + Window + 64));
    // The token's bytes: those before the first separator, which must lie within the four.
    const __m512i Separators =
        _mm512_maskz_permutexvar_epi8(_mm512_cmplt_epu8_mask(W0, Sixty4Bytes), W0, SeparatorTable);
    const __m512i Token = _mm512_andnot_si512(Separators, _mm512_sub_epi32(Separators, One));
    __mmask16 Ok = _mm512_test_epi32_mask(Separators, Separators);
    const __m512i LengthBits = _mm512_sub_epi32(ThirtyTwo, _mm512_lzcnt_epi32(Token));
    const __m512i First = _mm512_and_si512(W0, LowByte);
    const __mmask16 NegativeBits = _mm512_cmpeq_epi32_mask(First, Minus);
    const __m512i SignShift = _mm512_maskz_mov_epi32(NegativeBits | _mm512_cmpeq_epi32_mask(First, Plus), Eight);
    const __m512i W = _mm512_srlv_epi32(W0, SignShift);
    const __m512i Keep = _mm512_srlv_epi32(Token, SignShift);
    const __m512i RestBits = _mm512_sub_epi32(LengthBits, SignShift);
    // At least one digit after the sign, nothing but digits.
    Ok &= _mm512_cmpgt_epi32_mask(RestBits, Zero);
    const __m512i D = _mm512_and_si512(_mm512_xor_si512(W, Ascii0), Keep);
    const __m512i ND =
        _mm512_and_si512(_mm512_and_si512(_mm512_or_si512(_mm512_add_epi32(D, Carry), D), HighBits), Keep);
    Ok &= _mm512_testn_epi32_mask(ND, ND);
    if (Ok != 0xFFFF) [[unlikely]]
      break;
    // The digits moved to the top (leading zeros below), then summed in pairs and fours.
    const __m512i Word = _mm512_sllv_epi32(D, _mm512_sub_epi32(ThirtyTwo, RestBits));
    const __m512i M = _mm512_madd_epi16(_mm512_maddubs_epi16(Word, Tens), Hundreds);
    _mm512_storeu_si512(Out + I, _mm512_mask_sub_epi32(M, NegativeBits, Zero, M));
  }
  return I;
}
#pragma GCC diagnostic pop
#endif

// When Usable(Text.size()): all tokens of Text as components (int32_t, float or double) in a
// scratch list of this thread, valid until the next call; Count receives their number. Nullptr
// when a token is no number of the plain forms.
template <class TComponent>
const TComponent* ReadComponents(std::string_view Text, size_t& Count) {
#if defined(TAVREL_X3D_PLAIN_AVX2)
  const char* const B = Text.data();
  const size_t Size = Text.size();
  TScratch<uint32_t>& StartsScratch = ScratchFor<uint32_t, TStartsTag>();
  TScratch<TComponent>& OutScratch = ScratchFor<TComponent, TValuesTag>();
  uint32_t* Starts = nullptr;
  TComponent* Out = nullptr;
  const bool Wide = VectorLevel() >= 2 && HasAvx512();
  const bool ShortInts = Wide && HasAvx512Lzcnt();
  const size_t Width = Wide ? 8 : 4;
  size_t N = 0, Done = 0;
  // The groups among the tokens found so far; false when a token is no number.
  auto Convert = [&]() {
    Out = OutScratch.Reserve(N + 1);
    for (;;) {
      // Short integers sixteen at a time where they can, the next sixteen tokens otherwise as the
      // other forms.
      size_t Limit = N;
      if constexpr (std::is_same_v<TComponent, int32_t>) {
        if (ShortInts) {
          Done = ShortIntsAvx512(B, Size, Starts, Done, N, Out);
          Limit = N - Done > 16 ? Done + 16 : N;
        }
      }
      Done = Wide ? ComponentsAvx512(B, Size, Starts, Done, Limit, Out) : ComponentsAvx2(B, Size, Starts, Done, Limit, Out);
      if (GroupFits(Done, Width, Limit, Starts, Size)) {
        // Stopped at a group with a token of another form: that group one by one.
        if (!ComponentsFrom(B, Size, Starts, Done, Done + Width, Out)) return false;
        Done += Width;
        continue;
      }
      if (Limit < N && Done == Limit) continue;
      return true;
    }
  };
  // Part by part, the next part fetched while this one is converted.
  const bool Compress = VectorLevel() >= 2 && HasAvx512Compress();
  constexpr size_t Part = 2048;
  uint64_t Previous = 0;
  for (size_t From = 0; From < Size; From += Part) {
    const size_t To = Size - From > Part ? From + Part : Size;
    for (size_t Line = To; Line < Size && Line < To + Part; Line += 64) _mm_prefetch(B + Line, _MM_HINT_T0);
    Starts = StartsScratch.Reserve(N + TokensRoom(Part));
    N = Compress ? FindTokenStartsAvx512(Text, From, To, Starts, N, Previous)
                 : FindTokenStartsAvx2(Text, From, To, Starts, N, Previous);
    if (!Convert()) return nullptr;
  }
  Starts = StartsScratch.Reserve(N + 1);
  Out = OutScratch.Reserve(N + 1);
  if (!ComponentsFrom(B, Size, Starts, Done, N, Out)) return nullptr;
  Count = N;
  return Out;
#else
  (void)Text, (void)Count;
  return nullptr;
#endif
}

inline void TrimScratch() {
  ScratchFor<uint32_t, TStartsTag>().Trim();
  ScratchFor<int32_t, TValuesTag>().Trim();
  ScratchFor<float, TValuesTag>().Trim();
  ScratchFor<double, TValuesTag>().Trim();
}
}  // namespace list

// Reads groups of N numbers of type TComponent (int32_t, float or double) until the end of
// Text, each group stored through Store(Group) in a scratch item list of TItem; Finish(Items,
// Count) receives the items. False when Text holds anything but such groups.
template <class TItem, int N, class TComponent, class TStore, class TFinish>
bool ReadGroups(std::string_view Text, TStore&& Store, TFinish&& Finish) {
  if (!list::Usable(Text.size())) return ReadGroupsByToken<TItem, N, TComponent>(Text, Store, Finish);
  size_t Count = 0;
  const TComponent* const Components = list::ReadComponents<TComponent>(Text, Count);
  if (!Components || Count % N != 0) return false;
  const size_t Groups = Count / N;
  TScratch<TItem>& Scratch = ScratchFor<TItem>();
  TItem* const Items = Scratch.Reserve(Groups);
  for (size_t G = 0; G < Groups; ++G) Store(Items[G], Components + G * N);
  Finish(static_cast<const TItem*>(Items), static_cast<int64_t>(Groups));
  Scratch.Trim();
  list::TrimScratch();
  return true;
}

// ReadGroups for items that are nothing but their N components in order: Finish(Items, Count)
// receives the items read straight as components, with no copy between.
template <class TItem, int N, class TComponent, class TFinish>
bool ReadPlainGroups(std::string_view Text, TFinish&& Finish) {
  static_assert(sizeof(TItem) == N * sizeof(TComponent) && std::is_trivially_copyable_v<TItem> &&
                alignof(TItem) <= alignof(TComponent));
  auto Store = [](TItem& Item, const TComponent* Group) { std::memcpy(static_cast<void*>(&Item), Group, sizeof(TItem)); };
  if (!list::Usable(Text.size())) return ReadGroupsByToken<TItem, N, TComponent>(Text, Store, Finish);
  size_t Count = 0;
  const TComponent* const Components = list::ReadComponents<TComponent>(Text, Count);
  if (!Components || Count % N != 0) return false;
  Finish(reinterpret_cast<const TItem*>(Components), static_cast<int64_t>(Count / N));
  list::TrimScratch();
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

// ---------------------------------------------------------------------------------------------
// Quoted strings

// The items of an MFString attribute value in their plain form: double-quoted strings with no
// backslash inside, separated by nothing but separators (the lexer makes exactly these string
// tokens, their bytes unchanged). OnItem(Text) is called for each, in order, only once the whole
// value is known to be plain; false, with no call, for anything else (escapes, unquoted words,
// comments, an unterminated string), which the lexer then reads with its warnings.
template <class TOnItem>
bool ReadQuotedStrings(std::string_view Text, TOnItem&& OnItem) {
  const char* const B = Text.data();
  const char* const E = B + Text.size();
  for (int Pass = 0; Pass < 2; ++Pass) {
    const char* P = B;
    for (;;) {
      while (P < E && IsSeparator(*P)) ++P;
      if (P == E) break;
      if (*P != '"') return false;
      const char* const Start = ++P;
      while (P < E && *P != '"' && *P != '\\') ++P;
      if (P == E || *P == '\\') return false;
      if (Pass == 1) OnItem(std::string_view(Start, static_cast<size_t>(P - Start)));
      ++P;
    }
  }
  return true;
}

}  // namespace tavrel::x3dplain
