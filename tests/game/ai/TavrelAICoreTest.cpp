/*
 * Pins down the building blocks that agents decide with: the random generator, tile keys and
 * texts, enum names, factor sums and faction relations. The tests compare exact numbers and exact
 * messages, so a changed shift, offset, rounding or wording shows up at once. Two generators with
 * the same seed serve as subject and reference, which ties Below and NextSingle to single Next
 * draws.
 */
#include <gtest/gtest.h>

#include "base/TavrelPropertyAccess.h"
#include "game/ai/TavrelAICore.h"

namespace tavrel {
namespace {

TEST(AIRandom, StreamFromStateOne) {
  TAIRandom R(1);
  // One xorshift step from state 1: 1 ^ (1 << 13) is 8193, shifting that right by 17 adds nothing,
  // and 8193 ^ (8193 << 5) is 270369.
  EXPECT_EQ(R.Next(), 270369u);
  EXPECT_EQ(R.Next(), 67634689u);
  EXPECT_EQ(R.Next(), 2647435461u);
}

TEST(AIRandom, ZeroSeedIsReplaced) {
  TAIRandom R(5);
  // Zero is a fixed point of xorshift, so a stored zero would make the later draws zero as well;
  // SetSeed puts a nonzero state in its place.
  R.SetSeed(0);
  EXPECT_EQ(R.State, 2654435769u);
  EXPECT_EQ(R.Next(), 1359758873u);
}

TEST(AIRandom, BelowEdges) {
  TAIRandom R(77);
  // A limit of 0 or less returns 0 without a draw. A limit of 1 also returns 0 but advances the
  // state, so the two are not interchangeable in a replay.
  EXPECT_EQ(R.Below(0), 0);
  EXPECT_EQ(R.State, 77u);
  EXPECT_EQ(R.Below(-3), 0);
  EXPECT_EQ(R.State, 77u);
  EXPECT_EQ(R.Below(1), 0);
  EXPECT_NE(R.State, 77u);
  TAIRandom A(9), B(9);
  for (int I = 0; I < 100; ++I) {
    const uint32_t N = B.Next();
    EXPECT_EQ(static_cast<uint32_t>(A.Below(7)), N % 7u);
  }
}

TEST(AIRandom, NextSingleUsesTheTop24Bits) {
  TAIRandom A(1), B(1);
  const float F = A.NextSingle();
  EXPECT_FLOAT_EQ(F, static_cast<float>(B.Next() >> 8) / 16777216.0f);
  TAIRandom Max(1);
  Max.State = 0xFFFFFFFFu;  // any state: the value stays below 1
  for (int I = 0; I < 1000; ++I) EXPECT_LT(Max.NextSingle(), 1.0f);
}

TEST(AITile, Keys) {
  // Each axis is offset by 1048576 and takes 21 bits, x lowest: 2^20 + 2^41 + 2^62 gives this key.
  // Moving x by -1 and y by 2 then adds 2 * 2^21 - 1 = 4194303.
  EXPECT_EQ(TileKey(MakeAITile(0, 0, 0)), 4611688217451692032ull);
  EXPECT_EQ(TileKey(MakeAITile(-1, 2, 0)), 4611688217455886335ull);
  EXPECT_EQ(TileKey(MakeAITile(-1048576, -1048576, -1048576)), 0ull);
  EXPECT_NE(TileKey(MakeAITile(1048575, 0, 0)), TileKey(MakeAITile(-1048576, 1, 0)));
  // Far outside the distinct range the arithmetic does not overflow; bit 63 stays 0.
  EXPECT_EQ(TileKey(MakeAITile(INT32_MAX, INT32_MIN, INT32_MAX)) >> 63, 0ull);
  EXPECT_TRUE(SameTile(MakeAITile(1, 2, 3), MakeAITile(1, 2, 3)));
  EXPECT_FALSE(SameTile(MakeAITile(1, 2, 3), MakeAITile(1, 2, 4)));
}

TEST(AITile, Texts) {
  EXPECT_EQ(TileText(MakeAITile(-1, 2, 0)), "-1,2,0");
  EXPECT_EQ(ParseTileText(" 3 , 4 "), MakeAITile(3, 4, 0));
  EXPECT_EQ(ParseTileText("-5,6,7"), MakeAITile(-5, 6, 7));
  EXPECT_EQ(ParseTileText("2147483647,0"), MakeAITile(2147483647, 0, 0));
  for (const char* Bad : {"3", "1,2,3,4", ""}) {
    try {
      ParseTileText(Bad);
      FAIL() << Bad;
    } catch (const EAIError& E) {
      EXPECT_EQ(std::string(E.what()),
                std::string("Neplatné políčko \"") + Bad + "\" (čekáno \"x,y\" nebo \"x,y,z\")");
    }
  }
  // A bad part is the integer-conversion error, not an AI error.
  EXPECT_THROW(ParseTileText("1,2,"), EConvertError);
  EXPECT_THROW(ParseTileText("1,x"), EConvertError);
  EXPECT_THROW(ParseTileText("1,99999999999"), EConvertError);
  try {
    // EXPECT_THROW accepts derived types too, so it cannot tell the two errors apart if one
    // derives from the other. The EAIError handler comes first for the same reason.
    ParseTileText("1,2,");
  } catch (const EAIError&) {
    FAIL() << "the conversion error must not be an EAIError";
  } catch (const EConvertError&) {
  }
}

TEST(AIEnums, TextNames) {
  EXPECT_EQ(AITextName(dkEndTurn), "endTurn");
  EXPECT_EQ(AITextName(dkCallForHelp), "callForHelp");
  EXPECT_EQ(AITextName(alFleeing), "fleeing");
  EXPECT_EQ(AITextName(fcFleeDistance), "fleeDistance");
  EXPECT_EQ(AITextName(aiInstinct), "instinct");
  EXPECT_EQ(AITextName(mdBerserk), "berserk");
  EXPECT_EQ(AITextName(rmHitAndRun), "hitAndRun");
  EXPECT_EQ(AITextName(elLightning), "lightning");
  EXPECT_EQ(AITextName(atNight), "night");
  EXPECT_EQ(AITextName(mbBurrow), "burrow");
  EXPECT_EQ(AITextName(bdGuardian), "guardian");
  EXPECT_EQ(AIFindTextName(EnumTypeInfo<TAIDecisionKind>(), "returnHome"), dkReturnHome);
  EXPECT_EQ(AIFindTextName(EnumTypeInfo<TAIDecisionKind>(), "ReturnHome"), -1);
  EXPECT_EQ(EnumTypeInfo<TAIFactor>().Count(), AIFactorCount);
  EXPECT_EQ((TAIMobilitySet{mbWalk, mbPhase}.Bits()), 9u);
  EXPECT_EQ((TAIMobilitySet{mbWalk, mbFly}.Bits()), 3u);
}

TEST(AIFactors, ClearAndSum) {
  TAIFactorValues F;
  F.fill(7.0f);
  ClearFactors(F);
  EXPECT_EQ(SumFactors(F), 0.0f);
  // Floats near 1e8 are 8 apart, so the added 1 is lost; a double accumulator would return 1.
  F[fcCover] = 1e8f;
  F[fcFlank] = 1.0f;
  F[fcRange] = -1e8f;
  // Single precision, index order: 1e8 + 1 is 1e8 again.
  EXPECT_EQ(SumFactors(F), 0.0f);
}

TEST(AIFactions, Relations) {
  TAIFactions F;
  EXPECT_EQ(F.Relation("a", "a"), 100);
  // The leading "!" makes a faction hostile even to itself, ahead of the same-name rule that gives
  // 100.
  EXPECT_EQ(F.Relation("!x", "!x"), -100);
  EXPECT_EQ(F.Relation("!x", "a"), -100);
  EXPECT_EQ(F.Relation("a", "!x"), -100);
  EXPECT_EQ(F.Relation("a", "b"), 0);
  EXPECT_EQ(F.Relation("", ""), 0);
  F.SetRelation("b", "a", 150);
  EXPECT_EQ(F.Relation("a", "b"), 100);
  EXPECT_EQ(F.Relation("A", "B"), 100);  // keys compare without letter case
  F.SetRelation("a", "b", -500);
  EXPECT_EQ(F.Relation("b", "a"), -100);
  EXPECT_EQ(F.Count(), 1);
  EXPECT_EQ(TAIFactions::PairKey("b", "a"), "a|b");
}

TEST(AIFactions, AdjustAndThresholds) {
  TAIFactions F;
  F.AdjustRelation("x", "x", -40);
  EXPECT_EQ(F.Count(), 0);
  F.AdjustRelation("x", "y", -40);
  EXPECT_EQ(F.Relation("x", "y"), -40);
  EXPECT_TRUE(F.IsHostile("y", "x"));
  EXPECT_FALSE(F.IsAllied("y", "x"));
  F.AdjustRelation("x", "y", -100);
  EXPECT_EQ(F.Relation("x", "y"), -100);
  // Both thresholds are inclusive: exactly 30 is allied and exactly -30 is hostile.
  F.SetRelation("p", "q", 30);
  EXPECT_TRUE(F.IsAllied("p", "q"));
  F.SetRelation("p", "q", -30);
  EXPECT_TRUE(F.IsHostile("p", "q"));
  std::vector<std::string> Lines;
  F.CopyRelationsTo(Lines);
  EXPECT_EQ(Lines, (std::vector<std::string>{"p|q=-30", "x|y=-100"}));
  F.Clear();
  EXPECT_EQ(F.Relation("p", "q"), 0);
  EXPECT_EQ(F.HostileThreshold, -30);
  EXPECT_EQ(F.AllyThreshold, 30);
}

}  // namespace
}  // namespace tavrel
