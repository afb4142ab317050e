/*
 * Assembles numbers from stream bytes one at a time, so the result does not depend on the
 * machine's own byte order. The scalar readers share one template that gathers the bytes into an
 * unsigned integer of the same width and then reinterprets its bits; the named variants fix the
 * order or pass a flag. The vector readers fetch their components in one read, and the writers
 * split the value into bytes first.
 */
#include "files/TavrelStreamValues.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace tavrel {

namespace {

// Reads sizeof(T) bytes and takes them in the stored order.
template <class T>
T ReadOrdered(TStream& Stream, bool StoredLittleEndian) {
  using TBits = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  uint8_t B[sizeof(T)];
  // A read that raises leaves the caller's variable as it was, since the wrappers assign after
  // this returns.
  Stream.ReadBuffer(B, sizeof(T));
  TBits Bits = 0;
  for (size_t I = 0; I < sizeof(T); ++I) {
    const size_t Shift = StoredLittleEndian ? 8 * I : 8 * (sizeof(T) - 1 - I);
    // Bytes 12 34 (hex) give 0x3412 with shifts 0 and 8, or 0x1234 with shifts 8 and 0. The inner
    // cast widens first: a byte promoted to int could not be shifted by up to 56.
    Bits |= static_cast<TBits>(static_cast<TBits>(B[I]) << Shift);
  }
  return std::bit_cast<T>(Bits);
}

}  // namespace

void StreamReadWord(TStream& S, uint16_t& V) { V = ReadOrdered<uint16_t>(S, true); }
void StreamReadLongWord(TStream& S, uint32_t& V) { V = ReadOrdered<uint32_t>(S, true); }
void StreamReadSmallInt(TStream& S, int16_t& V) { V = ReadOrdered<int16_t>(S, true); }
void StreamReadLongInt(TStream& S, int32_t& V) { V = ReadOrdered<int32_t>(S, true); }
void StreamReadSingle(TStream& S, float& V) { V = ReadOrdered<float>(S, true); }
void StreamReadDouble(TStream& S, double& V) { V = ReadOrdered<double>(S, true); }

void StreamReadVector2(TStream& S, TVector2& V) {
  uint8_t B[8];
  S.ReadBuffer(B, sizeof(B));
  // The top byte is widened before its shift, because 0x80 or more shifted by 24 would not fit a
  // signed int. Bytes 00 00 80 3F give 0x3F800000, which is 1.0.
  V.X = std::bit_cast<float>(static_cast<uint32_t>(B[0] | B[1] << 8 | B[2] << 16 | static_cast<uint32_t>(B[3]) << 24));
  V.Y = std::bit_cast<float>(static_cast<uint32_t>(B[4] | B[5] << 8 | B[6] << 16 | static_cast<uint32_t>(B[7]) << 24));
}

void StreamReadVector3(TStream& S, TVector3& V) {
  uint8_t B[12];
  S.ReadBuffer(B, sizeof(B));
  for (int I = 0; I < 3; ++I) {
    const uint8_t* P = B + 4 * I;
    V[I] = std::bit_cast<float>(static_cast<uint32_t>(P[0] | P[1] << 8 | P[2] << 16 | static_cast<uint32_t>(P[3]) << 24));
  }
}

void StreamReadWordBigEndian(TStream& S, uint16_t& V) { V = ReadOrdered<uint16_t>(S, false); }
void StreamReadLongWordBigEndian(TStream& S, uint32_t& V) { V = ReadOrdered<uint32_t>(S, false); }
void StreamReadSmallIntBigEndian(TStream& S, int16_t& V) { V = ReadOrdered<int16_t>(S, false); }
void StreamReadLongIntBigEndian(TStream& S, int32_t& V) { V = ReadOrdered<int32_t>(S, false); }
void StreamReadSingleBigEndian(TStream& S, float& V) { V = ReadOrdered<float>(S, false); }
void StreamReadDoubleBigEndian(TStream& S, double& V) { V = ReadOrdered<double>(S, false); }

void StreamReadWord(TStream& S, uint16_t& V, bool L) { V = ReadOrdered<uint16_t>(S, L); }
void StreamReadLongWord(TStream& S, uint32_t& V, bool L) { V = ReadOrdered<uint32_t>(S, L); }
void StreamReadSmallInt(TStream& S, int16_t& V, bool L) { V = ReadOrdered<int16_t>(S, L); }
void StreamReadLongInt(TStream& S, int32_t& V, bool L) { V = ReadOrdered<int32_t>(S, L); }
void StreamReadSingle(TStream& S, float& V, bool L) { V = ReadOrdered<float>(S, L); }
void StreamReadDouble(TStream& S, double& V, bool L) { V = ReadOrdered<double>(S, L); }

void StreamWriteLongWord(TStream& S, uint32_t V) {
  // Each cast keeps the low 8 bits, so 0x11223344 is stored as 44 33 22 11.
  const uint8_t B[4] = {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V >> 16),
                        static_cast<uint8_t>(V >> 24)};
  S.WriteBuffer(B, 4);
}

void StreamWriteWord(TStream& S, uint16_t V) {
  const uint8_t B[2] = {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8)};
  S.WriteBuffer(B, 2);
}

}  // namespace tavrel
