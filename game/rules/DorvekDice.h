// The seeded random generator of the Dorvek rules and the dice-expression language of the
// rules data ("1k6+2", "2k6", "5").
#pragma once

#include <cstdint>
#include <string_view>

namespace quillan {

// A small xorshift32 generator whose sequence depends on its seed alone. Every random rule draws
// from one that its owner (a battle, a map generator, a set-up screen) passes in.
class TDorvekRandom {
 public:
  explicit TDorvekRandom(uint32_t Seed) { SetSeed(Seed); }

  // Restarts the sequence; seed 0 stands for 0x9E3779B9.
  void SetSeed(uint32_t Seed) {
    State = Seed == 0 ? 0x9E3779B9u : Seed;
    Calls = 0;
  }
  // Advances one step and returns the new state.
  uint32_t Next() {
    uint32_t X = State;
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    State = X;
    Calls = static_cast<int32_t>(static_cast<uint32_t>(Calls) + 1u);
    return X;
  }
  // 0 .. N-1; for N <= 0 returns 0 without drawing.
  int32_t Below(int32_t N) {
    if (N <= 0) return 0;
    return static_cast<int32_t>(Next() % static_cast<uint32_t>(N));
  }
  int32_t RollD6() { return Below(6) + 1; }
  // Two dice, the first drawn first; the sum goes to Total and is returned.
  int32_t Roll2D6(int32_t& Total) {
    const int32_t A = RollD6();
    const int32_t B = RollD6();
    Total = A + B;
    return Total;
  }
  int32_t Roll2D6() {
    int32_t T;
    return Roll2D6(T);
  }
  // Bonus plus Count dice of Sides faces; 0 when Text does not parse (see ParseDice).
  int32_t RollDice(std::string_view Text);

  uint32_t State = 0;  // never 0 after seeding
  int32_t Calls = 0;   // values drawn since the last seeding (wraps)
};

// Upper limits of a usable dice expression: more dice or faces make ParseDice fail.
inline constexpr int32_t DiceMaxCount = 1000;
inline constexpr int32_t DiceMaxSides = 1000000;

// 32-bit FNV-1a over the bytes of Text.
uint32_t HashText(std::string_view Text);

// Parses "CountkSides+Bonus" ("d" is the same as "k"; case, spaces and surrounding control
// characters do not matter; a plain number is a constant). Returns true when the text is a usable
// expression. The outputs are 0 on every early failure; an expression with Sides <= 0 fails with
// Count and Sides left in the outputs; one with more than DiceMaxCount dice or DiceMaxSides faces
// fails with all outputs 0.
bool ParseDice(std::string_view Text, int32_t& Count, int32_t& Sides, int32_t& Bonus);

// The expected value of the expression, 0 when it does not parse.
float DiceAverage(std::string_view Text);

}  // namespace quillan
