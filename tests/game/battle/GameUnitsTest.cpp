#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameUnits.h"
#include "transform/TavrelTransform.h"

namespace quillan {
namespace {

using tavrel::TVector3;
using test::MapOf;

// A headless unit without an owner, on a map that the fixture makes the battle's.
class GameUnits : public ::testing::Test {
 protected:
  void TearDown() override { ActiveGridMap = nullptr; }
  TTacticalUnit Unit{nullptr, nullptr, "Jan", 1, {0.2f, 0.4f, 0.9f, 1}};
};

TGridPointList PathOf(std::initializer_list<TGridPoint> Points) {
  TGridPointList L;
  for (const TGridPoint& P : Points) L.Add(P);
  return L;
}

void ExpectAt(const TTacticalUnit& U, const TVector3& P) {
  ASSERT_NE(U.Root(), nullptr);
  const TVector3 T = U.Root()->Translation();
  EXPECT_NEAR(T.X, P.X, 1e-5);
  EXPECT_NEAR(T.Y, P.Y, 1e-5);
  EXPECT_NEAR(T.Z, P.Z, 1e-5);
}

TEST_F(GameUnits, NameHashFacingAndDefaults) {
  EXPECT_EQ(UnitNameHash(""), 2166136261u);
  EXPECT_EQ(UnitNameHash("a"), 3826002220u);
  EXPECT_EQ(Unit.NameHash, UnitNameHash("Jan"));
  EXPECT_EQ(Unit.Kind, "soldier");
  EXPECT_EQ(Unit.Ap, 12);
  EXPECT_EQ(Unit.MaxHealth, 30);
  EXPECT_EQ(Unit.SightRange, 14.0f);
  EXPECT_EQ(Unit.ViewAngle, 140.0f);
  EXPECT_TRUE(Unit.Armed);
  EXPECT_EQ(Unit.Grenades, 2);

  struct TCase {
    int32_t Given, Stored;
  };
  for (const TCase C : {TCase{9, 1}, {-1, 7}, {8, 0}, {-9, 7}, {7, 7}, {-2147483647 - 1, 0}}) {
    Unit.SetFacing(C.Given);
    EXPECT_EQ(Unit.Facing, C.Stored) << C.Given;
  }
  Unit.FaceToward(5, -3);
  EXPECT_EQ(Unit.Facing, 5);
  // The root turns so that its +Z points along the facing's step (1, -1).
  const tavrel::TVector4 R = Unit.Root()->Rotation();
  EXPECT_NEAR(R.W * R.Y, std::atan2(1.0f, -1.0f), 1e-5);
  EXPECT_NEAR(Unit.FacingVector().X, std::numbers::sqrt2_v<float> / 2, 1e-6);
  EXPECT_NEAR(Unit.FacingVector().Y, -std::numbers::sqrt2_v<float> / 2, 1e-6);
  Unit.FaceToward(0, 0);
  EXPECT_EQ(Unit.Facing, 5);
  Unit.TakeCover(-3);
  EXPECT_TRUE(Unit.InCover);
  EXPECT_EQ(Unit.CoverDir, 5);
}

TEST_F(GameUnits, Kinds) {
  struct TCase {
    const char* Kind;
    int32_t MaxAp, MaxHealth, Grenades, Healing;
    float ViewAngle, Speed;
    bool Animal, Civilian, Armed;
  };
  const TCase Cases[] = {
      {"horse", 18, 12, 0, 0, 300, 6, true, false, false},
      {"guard", 12, 30, 0, 1, 140, 4, false, false, true},
      {"soldier_sniper", 12, 30, 1, 1, 140, 4, false, false, true},
      {"civilian", 12, 30, 2, 1, 140, 4, false, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Kind);
    TTacticalUnit U(nullptr, nullptr, "U", 2, {1, 0, 0, 1});
    U.Ap = 3;
    U.Health = 4;
    U.SetKind(C.Kind);
    EXPECT_EQ(U.MaxAp, C.MaxAp);
    EXPECT_EQ(U.Ap, C.MaxAp);
    EXPECT_EQ(U.MaxHealth, C.MaxHealth);
    EXPECT_EQ(U.Health, C.MaxHealth);
    EXPECT_EQ(U.Grenades, C.Grenades);
    EXPECT_EQ(U.HealingItems, C.Healing);
    EXPECT_EQ(U.ViewAngle, C.ViewAngle);
    EXPECT_EQ(U.WalkSpeed, C.Speed);
    EXPECT_EQ(U.IsAnimal, C.Animal);
    EXPECT_EQ(U.IsCivilian, C.Civilian);
    EXPECT_EQ(U.IsAnimalOrCivilian(), C.Animal || C.Civilian);
    EXPECT_EQ(U.Armed, C.Armed);
  }
}

TEST_F(GameUnits, StandsOnACrateAndDropsFromIt) {
  TGridMap M = MapOf({"...."});
  M.SetObstacle(1, 0, 0, 1.0f, true);
  ActiveGridMap = &M;
  EXPECT_EQ(CellStandPosition(1, 0, 0).Y, 1.0f);
  Unit.PlaceAt(1, 0, 0);
  ExpectAt(Unit, {1, 1.0f, 0});

  // Down to the plain floor beside it: a drop of 0.75 s whatever the walking speed.
  Unit.MoveAlongPath(PathOf({{2, 0, 0}}));
  EXPECT_EQ(Unit.Facing, 6);
  Unit.Update(0.3f);
  EXPECT_TRUE(Unit.Walking);
  ExpectAt(Unit, StepPosition(5, {1, 1, 0}, {2, 0, 0}, 0.3f / 0.75f));
  Unit.Update(0.44f);
  EXPECT_TRUE(Unit.Walking);
  Unit.Update(0.02f);
  EXPECT_FALSE(Unit.Walking);
  EXPECT_EQ(Unit.X, 2);
  EXPECT_TRUE(Unit.Path.Empty());
  ExpectAt(Unit, {2, 0, 0});

  // Without the battle's map there is no height: the same cells are one ordinary step.
  ActiveGridMap = nullptr;
  Unit.PlaceAt(1, 0, 0);
  ExpectAt(Unit, {1, 0, 0});
  Unit.MoveAlongPath(PathOf({{2, 0, 0}}));
  Unit.Update(0.25f);
  EXPECT_FALSE(Unit.Walking);
}

TEST_F(GameUnits, PassesSeveralCellsInOneFrame) {
  TGridMap M = MapOf({"........"});
  ActiveGridMap = &M;
  Unit.PlaceAt(0, 0, 0);
  Unit.MoveAlongPath(PathOf({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}));
  Unit.Update(1.0f);  // 4 cells at 4 per second
  EXPECT_TRUE(Unit.Walking);
  EXPECT_EQ(Unit.X, 4);
  EXPECT_EQ(Unit.PathIndex, 4);
  EXPECT_EQ(Unit.StepProgress, 0.0f);
  ExpectAt(Unit, {4, 0, 0});
  Unit.Update(0.25f);
  EXPECT_FALSE(Unit.Walking);
  EXPECT_EQ(Unit.X, 5);

  // A walk turns at each corner; placing the unit ends a walk at once.
  Unit.SetFacing(2);
  Unit.MoveAlongPath(PathOf({{5, 0, 0}, {6, 0, 0}, {7, 0, 0}}));
  EXPECT_TRUE(Unit.Walking);
  EXPECT_EQ(Unit.Facing, 2);
  Unit.Update(0.25f);  // the unit's own cell first: a step of length 1
  EXPECT_EQ(Unit.PathIndex, 1);
  EXPECT_EQ(Unit.Facing, 6);
  Unit.PlaceAt(2, 0, 0);
  EXPECT_FALSE(Unit.Walking);
  EXPECT_TRUE(Unit.Path.Empty());

  // An empty path neither walks nor turns.
  Unit.SetFacing(3);
  Unit.MoveAlongPath(TGridPointList());
  EXPECT_FALSE(Unit.Walking);
  EXPECT_EQ(Unit.Facing, 3);
}

TEST_F(GameUnits, StepCurves) {
  // From A to B one column on and two up, every curve at its start, middle and end.
  const TVector3 A{0, 0, 0}, B{1, 2, 0};
  const auto S = [](float X) { return X * X * (3 - 2 * X); };
  struct TCase {
    int32_t Kind;
    float T;
    TVector3 P;
  };
  const float LeapF = 0.15f / 0.4f, DropF = 0.15f / 0.65f;
  const TCase Cases[] = {
      {0, 0, A}, {0, 0.5f, {0.5f, 1, 0}}, {0, 1, B}, {1, 0.5f, {0.5f, 1, 0}},
      // a vault is an arc one unit high at mid-step, over one floor
      {2, 0, A}, {2, 0.5f, {0.5f, 1, 0}}, {2, 1, {1, 0, 0}},
      {3, 0, A}, {3, 0.5f, {0.35f, 1, 0}}, {3, 1, B},
      {4, 0, A}, {4, 0.5f, {0.5f + 0.25f * LeapF, 1 + S(LeapF), 0}}, {4, 1, B},
      {5, 0, A}, {5, 0.5f, {0.5f + 0.5f * DropF, 2 * DropF * DropF, 0}}, {5, 1, B},
      {6, 0, A}, {6, 0.5f, {0.5f, 2 * S(0.7f) + 0.3f, 0}}, {6, 1, B},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Kind) + " at " + std::to_string(C.T));
    const TVector3 P = StepPosition(C.Kind, A, B, C.T);
    EXPECT_NEAR(P.X, C.P.X, 1e-5);
    EXPECT_NEAR(P.Y, C.P.Y, 1e-5);
    EXPECT_NEAR(P.Z, C.P.Z, 1e-5);
  }
}

TEST_F(GameUnits, SyncFromCharacter) {
  Unit.Character = std::make_unique<TCharacter>();
  TCharacter& C = *Unit.Character;
  C.Attributes = {10, 9, 10, 10};
  C.MaxHp = 20;
  C.Hp = 7;
  C.AbpPool = 3;
  C.Incapacitated = true;
  Unit.SyncFromCharacter();
  EXPECT_EQ(Unit.MaxHealth, 20);
  EXPECT_EQ(Unit.Health, 7);
  EXPECT_EQ(Unit.MaxAp, C.AbpPerRound());
  EXPECT_EQ(Unit.Ap, 3);
  EXPECT_EQ(Unit.Stance, 2);
  EXPECT_TRUE(Unit.IsAlive());
  EXPECT_FALSE(Unit.CanAct());

  // A dead sheet ends the unit whatever life it still shows.
  Unit.TakeCover(2);
  Unit.MoveAlongPath(PathOf({{1, 0, 0}}));
  C.Dead = true;
  Unit.SyncFromCharacter();
  EXPECT_EQ(Unit.Health, 0);
  EXPECT_EQ(Unit.Ap, 0);
  EXPECT_FALSE(Unit.Walking);
  EXPECT_TRUE(Unit.Path.Empty());
  EXPECT_FALSE(Unit.InCover);
  EXPECT_FALSE(Unit.IsAlive());
  C.Name = "Jana";
  EXPECT_EQ(Unit.DisplayName(), "Jana");
}

TEST_F(GameUnits, RootUnderParentAndOwner) {
  tavrel::TComponent Owner(nullptr);
  tavrel::TTavrelTransform* Parent = std::make_unique<tavrel::TTavrelTransform>(&Owner).release();  // Owner frees it
  {
    TTacticalUnit U(&Owner, Parent, "A", 1, {1, 1, 1, 1});
    ASSERT_NE(U.Root(), nullptr);
    EXPECT_EQ(Parent->Count(), 1);
    EXPECT_EQ(U.Root()->UncheckedParent(), Parent);
  }
  // The owner keeps the root of a freed unit; a unit outliving its owner forgets the root.
  EXPECT_EQ(Parent->Count(), 1);
  auto Owner2 = std::make_unique<tavrel::TComponent>(nullptr);
  TTacticalUnit U(Owner2.get(), nullptr, "B", 1, {1, 1, 1, 1});
  Owner2.reset();
  EXPECT_EQ(U.Root(), nullptr);
  U.SetFacing(2);
  U.PlaceAt(1, 1, 0);
  EXPECT_EQ(U.X, 1);
}

}  // namespace
}  // namespace quillan
