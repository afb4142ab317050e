// Map texts for the battle view's tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillan::test {

// Size bytes of a fixed generator, read as a map the way any file is (every byte a cell, the line
// breaks among them end rows); the digits after the first Units ones become floor, so that the
// map holds at most Units units.
inline std::string NoiseMapText(size_t Size, int32_t Units) {
  std::string Text(Size, '\0');
  uint32_t State = 2463534242u;
  for (char& C : Text) {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    C = static_cast<char>(State >> 24);
    if (C >= '1' && C <= '9' && Units-- <= 0) C = '.';
  }
  return Text;
}

}  // namespace quillan::test
