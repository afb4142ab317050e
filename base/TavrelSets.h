// TEnumSet: a small set of enumeration values, stored as bits.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace tavrel {

// A set of values of the enumeration E, whose values lie in 0 .. 63.
template <class E>
class TEnumSet {
 public:
  using TBits = uint64_t;
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> Values) {
    for (E V : Values) FBits |= Bit(V);
  }
  // Takes the bits as they are, bit N standing for the value N: FromBits(5) holds the values 0 and
  // 2. Bits that match no enumerator are kept, and Count, ForEach and == see them.
  static constexpr TEnumSet FromBits(TBits Bits) {
    TEnumSet S;
    S.FBits = Bits;
    return S;
  }
  constexpr TBits Bits() const { return FBits; }

  constexpr bool Contains(E V) const { return (FBits & Bit(V)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr int Count() const { return __builtin_popcountll(FBits); }
  constexpr TEnumSet& Include(E V) {
    FBits |= Bit(V);
    return *this;
  }
  constexpr TEnumSet& Exclude(E V) {
    FBits &= ~Bit(V);
    return *this;
  }
  constexpr void Clear() { FBits = 0; }

  constexpr TEnumSet operator+(TEnumSet O) const { return FromBits(FBits | O.FBits); }
  // Values of O that this set lacks have no effect: bits 13 (values 0, 2, 3) minus bits 36 (values
  // 2, 5) leave 9, the values 0 and 3.
  constexpr TEnumSet operator-(TEnumSet O) const { return FromBits(FBits & ~O.FBits); }
  constexpr TEnumSet operator*(TEnumSet O) const { return FromBits(FBits & O.FBits); }
  constexpr TEnumSet operator+(E V) const { return FromBits(FBits | Bit(V)); }
  constexpr TEnumSet operator-(E V) const { return FromBits(FBits & ~Bit(V)); }
  constexpr TEnumSet& operator+=(TEnumSet O) {
    FBits |= O.FBits;
    return *this;
  }
  constexpr TEnumSet& operator-=(TEnumSet O) {
    FBits &= ~O.FBits;
    return *this;
  }
  constexpr TEnumSet& operator*=(TEnumSet O) {
    FBits &= O.FBits;
    return *this;
  }
  constexpr TEnumSet& operator+=(E V) { return Include(V); }
  constexpr TEnumSet& operator-=(E V) { return Exclude(V); }
  constexpr bool operator==(const TEnumSet&) const = default;
  // Subset test: every value of this set is in O.
  constexpr bool operator<=(TEnumSet O) const { return (FBits & ~O.FBits) == 0; }

  template <class F>
  void ForEach(F&& Fn) const {
    // The loop runs on a copy of the bits, so Fn may change this set without disturbing the walk.
    // Values come in ascending order.
    TBits B = FBits;
    while (B) {
      // The index of the lowest set bit. The loop condition keeps B nonzero, which this builtin
      // needs, as its result for 0 is undefined.
      const int I = __builtin_ctzll(B);
      Fn(static_cast<E>(I));
      // Clears the lowest set bit, so there is one round per member: 12 (1100) & 11 (1011) gives 8
      // (1000).
      B &= B - 1;
    }
  }

 private:
  // The one must be 64 bits wide before the shift, or a value such as 40 would shift past the end
  // of an int. A value outside 0 .. 63 makes the shift undefined.
  static constexpr TBits Bit(E V) {
    return TBits(1) << static_cast<unsigned>(static_cast<std::underlying_type_t<E>>(V));
  }
  TBits FBits = 0;
};

// A set of byte characters (a 256-bit set of byte values), as the string routines and the
// character readers take them.
class TSetOfChars {
 public:
  constexpr TSetOfChars() = default;
  constexpr TSetOfChars(std::initializer_list<char> Chars) {
    for (char C : Chars) Include(C);
  }
  // The set of the bytes of Chars.
  static constexpr TSetOfChars FromString(std::string_view Chars) {
    TSetOfChars S;
    for (char C : Chars) S.Include(C);
    return S;
  }
  // The bytes First .. Last inclusive.
  static constexpr TSetOfChars Range(uint8_t First, uint8_t Last) {
    TSetOfChars S;
    // C is wider than a byte so that it can pass 255; a uint8_t counter would wrap to 0 and
    // Range(0, 255) would never end. First above Last gives the empty set.
    for (unsigned C = First; C <= Last; ++C) S.Include(static_cast<uint8_t>(C));
    return S;
  }
  static constexpr TSetOfChars All() { return Range(0, 255); }

  // The top two bits of C choose the word and the low six the bit in it: 'a' (97) is bit 33 of
  // word 1.
  constexpr bool Contains(uint8_t C) const { return (FWords[C >> 6] >> (C & 63)) & 1; }
  // Where char is signed, bytes from 128 up are negative; the cast brings them back to 128 .. 255
  // before they index FWords.
  constexpr bool Contains(char C) const { return Contains(static_cast<uint8_t>(C)); }
  constexpr bool Empty() const { return (FWords[0] | FWords[1] | FWords[2] | FWords[3]) == 0; }
  constexpr int Count() const {
    return __builtin_popcountll(FWords[0]) + __builtin_popcountll(FWords[1]) + __builtin_popcountll(FWords[2]) +
           __builtin_popcountll(FWords[3]);
  }
  constexpr TSetOfChars& Include(uint8_t C) {
    FWords[C >> 6] |= uint64_t(1) << (C & 63);
    return *this;
  }
  constexpr TSetOfChars& Include(char C) { return Include(static_cast<uint8_t>(C)); }
  constexpr TSetOfChars& Exclude(uint8_t C) {
    FWords[C >> 6] &= ~(uint64_t(1) << (C & 63));
    return *this;
  }
  constexpr TSetOfChars& Exclude(char C) { return Exclude(static_cast<uint8_t>(C)); }

  constexpr TSetOfChars operator+(const TSetOfChars& O) const {
    TSetOfChars S;
    for (int I = 0; I < 4; ++I) S.FWords[I] = FWords[I] | O.FWords[I];
    return S;
  }
  constexpr TSetOfChars operator-(const TSetOfChars& O) const {
    TSetOfChars S;
    for (int I = 0; I < 4; ++I) S.FWords[I] = FWords[I] & ~O.FWords[I];
    return S;
  }
  constexpr TSetOfChars operator*(const TSetOfChars& O) const {
    TSetOfChars S;
    for (int I = 0; I < 4; ++I) S.FWords[I] = FWords[I] & O.FWords[I];
    return S;
  }
  constexpr TSetOfChars operator+(char C) const { return TSetOfChars(*this).Include(C); }
  constexpr TSetOfChars operator-(char C) const { return TSetOfChars(*this).Exclude(C); }
  // The sum is complete in a temporary before it is assigned, so O may be this same set.
  constexpr TSetOfChars& operator+=(const TSetOfChars& O) { return *this = *this + O; }
  constexpr TSetOfChars& operator-=(const TSetOfChars& O) { return *this = *this - O; }
  constexpr TSetOfChars& operator+=(char C) { return Include(C); }
  constexpr TSetOfChars& operator-=(char C) { return Exclude(C); }
  constexpr bool operator==(const TSetOfChars&) const = default;

 private:
  uint64_t FWords[4] = {};
};

}  // namespace tavrel
