/*
 * Checks the behaviour that the two AI adapter base classes supply themselves: default answers,
 * the life fraction and the two distance measures. TBareWorld and TBareRules stub the remaining
 * methods with constants, so that the base class code is what the assertions reach. A new abstract
 * method in either base class has to be stubbed here before the tests compile again.
 */
#include <gtest/gtest.h>

#include "game/ai/TavrelAIAdapters.h"

namespace tavrel {
namespace {

// Overrides only what is abstract.
class TBareWorld : public TAIWorld {
 public:
  TAITile ActorTile(TAIActor*) override { return {}; }
  void ReachableTiles(TAIActor*, float, TAIMobilitySet, TAIReachableTileList& Tiles) override { Tiles.clear(); }
  float CoverAt(const TAITile&, const TAITile&) override { return 0; }
  bool HasLineOfSight(const TAITile&, const TAITile&) override { return true; }
  void ActorsNear(const TAITile&, float, TAIActorList& Actors) override { Actors.clear(); }
};

class TBareRules : public TAIRulesAdapter {
 public:
  // Health and its maximum are variable so that LifeFraction can be fed different pairs; the other
  // answers are constants.
  float H = 10, M = 10;
  bool IsAlive(TAIActor*) override { return true; }
  float Health(TAIActor*) override { return H; }
  float MaxHealth(TAIActor*) override { return M; }
  float ActionPoints(TAIActor*) override { return 0; }
  float MaxActionPoints(TAIActor*) override { return 0; }
  void GetAbilities(TAIActor*, TAIAbilityInfoList&) override {}
  float CanUseAbility(TAIActor*, const TAITile&, const TAIAbilityInfo&, TAIActor*) override { return 0; }
  float ExpectedEffect(TAIActor*, const TAIAbilityInfo&, TAIActor*) override { return 0; }
  std::string FactionOf(TAIActor*) override { return ""; }
  std::string ActorName(TAIActor*) override { return ""; }
  TAIActor* FindActor(const std::string&) override { return nullptr; }
};

TEST(AIAdapters, Defaults) {
  TBareWorld W;
  TBareRules R;
  EXPECT_TRUE(W.InViewCone(nullptr, MakeAITile(5, 5, 0), 10));
  EXPECT_EQ(W.DangerAt({}), 0.0f);
  EXPECT_TRUE(W.HazardElementsAt({}).Empty());
  EXPECT_TRUE(W.CanRetreat(nullptr, {}));
  EXPECT_FALSE(W.IsNight());
  EXPECT_EQ(W.TimeOfDayMinutes(), 720);
  // Starts away from zero so that the check below can see FindPlace reset the tile even though it
  // reports failure.
  TAITile T = MakeAITile(4, 4, 4);
  EXPECT_FALSE(W.FindPlace("tavern", T));
  EXPECT_EQ(T, MakeAITile(0, 0, 0));
  EXPECT_FALSE(R.UsesReactionReserve());
  EXPECT_TRUE(R.CanBeKilled(nullptr));
  EXPECT_FALSE(R.IsMagical(nullptr));
  EXPECT_FALSE(R.IsInvisible(nullptr));
  EXPECT_EQ(R.ThreatFactor(nullptr), 1.0f);
  EXPECT_EQ(R.TargetPriority(nullptr), 0.0f);
}

TEST(AIAdapters, LifeFraction) {
  TBareRules R;
  struct TCase {
    float H, M, Expected;
  };
  // A maximum of 0 or less counts as full life whatever the health, which avoids a division by
  // zero. Otherwise the quotient is clamped to 0..1: 15/10 gives 1, -3/10 gives 0 and 4/10 stays
  // 0.4.
  for (const TCase& C : {TCase{5, 0, 1}, TCase{15, 10, 1}, TCase{-3, 10, 0}, TCase{4, 10, 0.4f}, TCase{1, -2, 1}}) {
    R.H = C.H;
    R.M = C.M;
    EXPECT_FLOAT_EQ(R.LifeFraction(nullptr), C.Expected) << C.H << "/" << C.M;
  }
}

TEST(AIAdapters, Distances) {
  TBareRules R;
  const TAITile O = MakeAITile(0, 0, 0);
  // One diagonal step at 1.5 and two straight ones make 3.5. Below, two diagonals make 3 and the
  // change of level adds 1, giving 4.
  EXPECT_EQ(R.MoveDistance(O, MakeAITile(3, 1, 0)), 3.5f);
  EXPECT_EQ(R.MoveDistance(O, MakeAITile(2, 2, 1)), 4.0f);
  EXPECT_EQ(R.MoveDistance(O, MakeAITile(-4, 0, 0)), 4.0f);
  EXPECT_EQ(R.Distance(O, MakeAITile(3, 4, 0)), 5.0f);
  EXPECT_EQ(R.Distance(MakeAITile(1, 1, 1), MakeAITile(1, 1, 3)), 2.0f);
  // The differences are 64-bit: opposite ends of the 32-bit range do not overflow.
  const TAITile Lo = MakeAITile(INT32_MIN, 0, 0), Hi = MakeAITile(INT32_MAX, 0, 0);
  // As a float, 4294967295 rounds to 4294967296 on both sides, so the exact comparison holds.
  EXPECT_EQ(R.MoveDistance(Lo, Hi), 4294967295.0f);
  EXPECT_EQ(R.Distance(Lo, Hi), 4294967295.0f);
  // The diagonal of that range is about 1.414 * 4.29e9 = 6.07e9, just above the bound.
  EXPECT_GT(R.Distance(MakeAITile(INT32_MIN, INT32_MIN, 0), MakeAITile(INT32_MAX, INT32_MAX, 0)), 6e9f);
}

}  // namespace
}  // namespace tavrel
