/*
 * Pins the dice layer to exact numbers: the seeded generator, the text hash, the dice-text parser,
 * and the rolls and averages built on that parser. Rolls depend only on the seed and the number of
 * draws so far, so the tests check State and Calls as well as results. A change in draw order or
 * draw count shifts every later roll from the same generator.
 */
#include <gtest/gtest.h>

#include "game/rules/DorvekDice.h"

namespace quillan {
namespace {

TEST(DorvekRandom, ReferenceSequence) {
  TDorvekRandom R(1);
  // These are the values of 32-bit xorshift with shifts 13, 17 and 5. From 1, the left shift by 13
  // gives 8193, the right shift by 17 changes nothing, and the left shift by 5 gives 8193 ^ 262176
  // = 270369.
  const uint32_t Expected[] = {270369u, 67634689u, 2647435461u, 307599695u, 2398689233u};
  for (const uint32_t E : Expected) EXPECT_EQ(R.Next(), E);
  EXPECT_EQ(R.Calls, 5);

  TDorvekRandom Other(12345);
  EXPECT_EQ(Other.Next(), 3336926330u);
  EXPECT_EQ(Other.Next(), 1697253807u);
}

TEST(DorvekRandom, SeedZeroAndReseeding) {
  TDorvekRandom Zero(0), Golden(2654435769u);
  // Xorshift can never leave state 0, so seed 0 is replaced by this nonzero constant.
  EXPECT_EQ(Zero.State, 2654435769u);
  for (int I = 0; I < 20; ++I) EXPECT_EQ(Zero.Next(), Golden.Next());

  TDorvekRandom R(0);
  EXPECT_EQ(R.RollD6(), 6);
  EXPECT_EQ(R.RollD6(), 1);
  EXPECT_EQ(R.RollD6(), 3);
  // Reseeding restarts both the sequence and the call counter, so the 6 and 1 come up again.
  R.SetSeed(0);
  EXPECT_EQ(R.Calls, 0);
  int32_t Total = 0;
  EXPECT_EQ(R.Roll2D6(Total), 7);  // 6 then 1
  EXPECT_EQ(Total, 7);
  EXPECT_EQ(R.Calls, 2);
}

TEST(DorvekRandom, BelowDrawsOnlyForPositiveN) {
  TDorvekRandom R(7);
  const uint32_t State = R.State;
  EXPECT_EQ(R.Below(0), 0);
  EXPECT_EQ(R.Below(-5), 0);
  EXPECT_EQ(R.State, State);
  EXPECT_EQ(R.Calls, 0);
  // One possible result still costs a draw, unlike n of 0 or less.
  EXPECT_EQ(R.Below(1), 0);
  EXPECT_EQ(R.Calls, 1);
  EXPECT_NE(R.State, State);

  // The remainder is taken from the unsigned value.
  TDorvekRandom A(1), B(1);
  EXPECT_EQ(static_cast<uint32_t>(A.Below(1000000007)), B.Next() % 1000000007u);
}

TEST(DorvekDice, HashText) {
  // The expected values are those of 32-bit FNV-1a.
  EXPECT_EQ(HashText(""), 2166136261u);
  EXPECT_EQ(HashText("a"), 3826002220u);
  EXPECT_EQ(HashText("foobar"), 3214735720u);
  EXPECT_EQ(HashText("gen|les|3|42"), 1777826402u);
  EXPECT_EQ(HashText("Příliš"), 2720368208u);  // the UTF-8 bytes, no case folding
  EXPECT_NE(HashText("A"), HashText("a"));
}

struct TDiceCase {
  const char* Text;
  bool Ok;
  int32_t Count, Sides, Bonus;
};

TEST(DorvekDice, ParseDiceTable) {
  // A missing or unreadable count becomes 1 and missing faces become 6, while text without a die
  // letter is summed as a bonus: "5-2" gives 3.
  const TDiceCase Cases[] = {
      {"2k6+3", true, 2, 6, 3},
      {"2K6+3", true, 2, 6, 3},
      {"2D6+3", true, 2, 6, 3},
      {"2d6+3", true, 2, 6, 3},
      {"  2k6+3  ", true, 2, 6, 3},
      {" 2 k 6 + 3 ", true, 2, 6, 3},
      {"\t2k6+3\r\n", true, 2, 6, 3},
      {"1k6-1", true, 1, 6, -1},
      {"k", true, 1, 6, 0},
      {"d", true, 1, 6, 0},
      {"3k", true, 3, 6, 0},
      {"k8", true, 1, 8, 0},
      {"5", true, 0, 0, 5},
      {"-3", true, 0, 0, -3},
      {"+3", true, 0, 0, 3},
      {"5-2", true, 0, 0, 3},
      {"abc", true, 0, 0, 0},
      {"xk6", true, 1, 6, 0},
      {"2kx", true, 2, 6, 0},
      {"1k6+1k4", true, 1, 6, 0},
      {"1k6+99999999999", true, 1, 6, 0},
      {"-2k6", true, -2, 6, 0},
      {"1000k1000000", true, 1000, 1000000, 0},
      {"", false, 0, 0, 0},
      {"   ", false, 0, 0, 0},
      {"\t\n", false, 0, 0, 0},
      {"2k0", false, 2, 0, 0},
      {"2k-1", true, 2, 6, -1},
      {"2k0+1", false, 2, 0, 1},
      // Too many dice or faces fail with all outputs 0, whatever else the text holds.
      {"1001k6", false, 0, 0, 0},
      {"2000000000k6", false, 0, 0, 0},
      {"2000000000k6+4", false, 0, 0, 0},
      {"1k1000001", false, 0, 0, 0},
  };
  for (const TDiceCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // The 99s show that every output is written, even when parsing fails.
    int32_t Count = 99, Sides = 99, Bonus = 99;
    EXPECT_EQ(ParseDice(C.Text, Count, Sides, Bonus), C.Ok);
    EXPECT_EQ(Count, C.Count);
    EXPECT_EQ(Sides, C.Sides);
    EXPECT_EQ(Bonus, C.Bonus);
  }
}

TEST(DorvekDice, RollAndAverage) {
  EXPECT_FLOAT_EQ(DiceAverage("2k6+1"), 8.0f);
  EXPECT_FLOAT_EQ(DiceAverage("1k6"), 3.5f);
  EXPECT_FLOAT_EQ(DiceAverage("5"), 5.0f);
  EXPECT_FLOAT_EQ(DiceAverage("2k0"), 0.0f);
  EXPECT_FLOAT_EQ(DiceAverage(""), 0.0f);
  EXPECT_FLOAT_EQ(DiceAverage("2000000000k6"), 0.0f);
  // 1000 * 1000001 / 2 + 2147483647 = 2647484147, which is beyond int32_t.
  EXPECT_FLOAT_EQ(DiceAverage("1000k1000000+2147483647"), static_cast<float>(2647484147.0));

  TDorvekRandom R(99);
  EXPECT_EQ(R.RollDice("5"), 5);
  // A negative count rolls nothing and leaves the bonus.
  EXPECT_EQ(R.RollDice("-2k6+4"), 4);
  EXPECT_EQ(R.RollDice("2k0"), 0);
  EXPECT_EQ(R.RollDice("2000000000k6"), 0);
  EXPECT_EQ(R.Calls, 0);

  // The dice are drawn in order, one value each.
  TDorvekRandom A(42), B(42);
  const int32_t Roll = A.RollDice("3k8+2");
  int32_t Expected = 2;
  for (int I = 0; I < 3; ++I) Expected += B.Below(8) + 1;
  EXPECT_EQ(Roll, Expected);
  EXPECT_EQ(A.Calls, 3);

  // A bonus near the limit does not overflow.
  TDorvekRandom C(5);
  // The dice add at least 1000, so the total is held at the int32_t maximum.
  EXPECT_EQ(C.RollDice("1000k1000000+2147483647"), 2147483647);
  for (int I = 0; I < 1000; ++I) {
    const int32_t V = R.RollDice("2k6");
    ASSERT_GE(V, 2);
    ASSERT_LE(V, 12);
  }
}

}  // namespace
}  // namespace quillan
