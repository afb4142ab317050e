// Number conversions shared by the image sources: bytes to floats and back with the images'
// rounding (nearest, halves to even), luminances, safe float-to-integer conversions.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "math/TavrelVectors.h"

namespace tavrel::imagesinternal {

// b / 255 in double precision, stored as single, for every byte.
inline constexpr std::array<float, 256> ByteToFloatTable = [] {
  std::array<float, 256> T{};
  for (int I = 0; I < 256; ++I) T[I] = static_cast<float>(I / 255.0);
  return T;
}();

inline float ByteToFloat(uint8_t B) { return ByteToFloatTable[B]; }

// Rounds to nearest, halves to even, and clamps to 0..255 (NaN gives 0).
inline uint8_t RoundClampByte(float X) {
  const float R = std::nearbyint(X);
  if (!(R > 0)) return 0;
  if (R >= 255) return 255;
  return static_cast<uint8_t>(R);
}

// X * 255 (in single precision) rounded and clamped.
inline uint8_t FloatToByte(float X) { return RoundClampByte(X * 255.0f); }

// Rounds to nearest, halves to even, and keeps the low 8 bits of the integer. Values far outside
// the byte range (and NaN) are first limited, so that the conversion to an integer is defined.
inline uint8_t RoundLow8(float X) {
  float R = std::nearbyint(X);
  if (!(R > -1e9f)) R = R != R ? 0 : -1e9f;
  if (R > 1e9f) R = 1e9f;
  return static_cast<uint8_t>(static_cast<int64_t>(R) & 0xFF);
}

// The low 8 bits of Trunc(X), with the same limiting as RoundLow8.
inline uint8_t TruncLow8(float X) {
  float R = std::trunc(X);
  if (!(R > -1e9f)) R = R != R ? 0 : -1e9f;
  if (R > 1e9f) R = 1e9f;
  return static_cast<uint8_t>(static_cast<int64_t>(R) & 0xFF);
}

// Rounds to nearest, halves to even, limited to a range that every scan of an image can use.
inline int64_t RoundToInt(float X) {
  const float R = std::nearbyint(X);
  if (!(R > -4e9f)) return R != R ? 0 : -4000000000LL;
  if (R > 4e9f) return 4000000000LL;
  return static_cast<int64_t>(R);
}

// Float luminance of byte RGB: (54 R + 183 G + 19 B) / 65536.
inline float LuminanceOfBytes(uint8_t R, uint8_t G, uint8_t B) {
  return static_cast<float>((54 * R + 183 * G + 19 * B) / 65536.0);
}

// Float luminance of float RGB, in double precision ((R term + G term) + B term).
inline float LuminanceOfFloats(float R, float G, float B) {
  return static_cast<float>((0.212671 * R + 0.71516 * G) + 0.072169 * B);
}

// A * B, or UINT64_MAX when the product does not fit: sizes computed from file headers stay
// comparable with the data instead of wrapping around.
inline uint64_t MulSat(uint64_t A, uint64_t B) {
  uint64_t R;
  return __builtin_mul_overflow(A, B, &R) ? UINT64_MAX : R;
}
inline uint64_t AddSat(uint64_t A, uint64_t B) {
  uint64_t R;
  return __builtin_add_overflow(A, B, &R) ? UINT64_MAX : R;
}

}  // namespace tavrel::imagesinternal
