// TEnumSet: a small set of enumeration values, stored as bits.
#pragma once

#include <cstdint>
#include <initializer_list>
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
    TBits B = FBits;
    while (B) {
      const int I = __builtin_ctzll(B);
      Fn(static_cast<E>(I));
      B &= B - 1;
    }
  }

 private:
  static constexpr TBits Bit(E V) {
    return TBits(1) << static_cast<unsigned>(static_cast<std::underlying_type_t<E>>(V));
  }
  TBits FBits = 0;
};

}  // namespace tavrel
