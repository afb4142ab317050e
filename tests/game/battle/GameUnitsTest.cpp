/*
 * Drives a battle unit through its public calls and reads the result back from its public fields
 * and its scene nodes. One fixture uses a unit with no parent, which has a root but no figure, for
 * rules such as facing, kinds, walking and the character sheet; the other gives the unit a parent
 * so that its figure is built and can be measured. Time moves only through Update, so each walk is
 * a chosen sequence of second counts. The tests share the global ActiveGridMap, which supplies
 * cell heights while it is set. Fields written directly, such as Ap or Health, reach the figure
 * only after a refresh, while the setters used here show their effect at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameUnits.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "transform/TavrelTransform.h"
#include "viewport/behaviors/TavrelBehaviors.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace quillan {
namespace {

using tavrel::TVector3;
using test::MapOf;

// A headless unit without an owner, on a map that the fixture makes the battle's.
class GameUnits : public ::testing::Test {
 protected:
  // Tests point ActiveGridMap at a map on their own stack, which is gone by the time this runs.
  // Clearing the pointer keeps it from dangling into the unit's destruction and the next test.
  void TearDown() override { ActiveGridMap = nullptr; }
  TTacticalUnit Unit{nullptr, nullptr, "Jan", 1, {0.2f, 0.4f, 0.9f, 1}};
};

TGridPointList PathOf(std::initializer_list<TGridPoint> Points) {
  TGridPointList L;
  for (const TGridPoint& P : Points) L.Add(P);
  return L;
}

// Compares the root's translation, so it checks what the scene would show and not the cell fields
// X and Y. A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectAt(const TTacticalUnit& U, const TVector3& P) {
  ASSERT_NE(U.Root(), nullptr);
  const TVector3 T = U.Root()->Translation();
  EXPECT_NEAR(T.X, P.X, 1e-5);
  EXPECT_NEAR(T.Y, P.Y, 1e-5);
  EXPECT_NEAR(T.Z, P.Z, 1e-5);
}

TEST_F(GameUnits, NameHashFacingAndDefaults) {
  EXPECT_EQ(UnitNameHash(""), 2166136261u);
  // Literal results pin the hash itself. The check on Unit.NameHash below could not notice a
  // changed algorithm, because both of its sides would change together.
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
  // Facings wrap modulo 8 into 0 to 7, also for negative input: -9 leaves -1, which becomes 7. The
  // smallest 32-bit integer is a multiple of 8 and must give 0; code that negated it first would
  // overflow. Only the first entry names its type, which is enough for the list to deduce it.
  for (const TCase C : {TCase{9, 1}, {-1, 7}, {8, 0}, {-9, 7}, {7, 7}, {-2147483647 - 1, 0}}) {
    Unit.SetFacing(C.Given);
    EXPECT_EQ(Unit.Facing, C.Stored) << C.Given;
  }
  // Only the signs of the offset matter in this case: (5, -3) becomes the step (1, -1), which is
  // facing 5.
  Unit.FaceToward(5, -3);
  EXPECT_EQ(Unit.Facing, 5);
  // The root turns so that its +Z points along the facing's step (1, -1).
  const tavrel::TVector4 R = Unit.Root()->Rotation();
  // The rotation is an axis and an angle, so W * Y is the signed turn about the vertical axis
  // whether the axis points up or down. Here it is atan2(1, -1), or 135 degrees.
  EXPECT_NEAR(R.W * R.Y, std::atan2(1.0f, -1.0f), 1e-5);
  EXPECT_NEAR(Unit.FacingVector().X, std::numbers::sqrt2_v<float> / 2, 1e-6);
  EXPECT_NEAR(Unit.FacingVector().Y, -std::numbers::sqrt2_v<float> / 2, 1e-6);
  // A zero offset has no direction, so the facing must stay as it was.
  Unit.FaceToward(0, 0);
  EXPECT_EQ(Unit.Facing, 5);
  // Cover directions wrap in the same way as facings: -3 + 8 = 5.
  Unit.TakeCover(-3);
  EXPECT_TRUE(Unit.InCover);
  EXPECT_EQ(Unit.CoverDir, 5);
}

// Each kind replaces a whole set of values, so the table also lists those that equal the defaults.
// A civilian, for example, differs from the default soldier here only in its flag and remains
// armed.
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
    // A new unit for each row keeps one kind's values from leaking into the next.
    TTacticalUnit U(nullptr, nullptr, "U", 2, {1, 0, 0, 1});
    // Spent points and lost life are set first, so that the later checks prove SetKind refills
    // both to the new maximum instead of leaving or merely clamping them.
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
  // The map has to be active before PlaceAt, because the standing height is looked up through this
  // pointer.
  ActiveGridMap = &M;
  EXPECT_EQ(CellStandPosition(1, 0, 0).Y, 1.0f);
  Unit.PlaceAt(1, 0, 0);
  ExpectAt(Unit, {1, 1.0f, 0});

  // Down to the plain floor beside it: a drop of 0.75 s whatever the walking speed.
  Unit.MoveAlongPath(PathOf({{2, 0, 0}}));
  EXPECT_EQ(Unit.Facing, 6);
  // The three updates close in on the end of the drop: 0.3 s and 0.74 s in total are still under
  // 0.75 s, and 0.76 s is past it. At the walking speed of 4 cells per second the step would have
  // ended after 0.25 s.
  Unit.Update(0.3f);
  EXPECT_TRUE(Unit.Walking);
  // Curve 5 is the one used for a drop, and 0.3 / 0.75 puts the unit at 0.4 of it.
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
  // Placing the unit again is what makes it take the new height, 0 instead of 1. It also returns
  // the unit to the start of the step.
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
  // One long frame must carry its remaining time over from cell to cell. Four whole steps are used
  // up exactly, so the unit stands on cell 4 with no progress, and path entry 4, the cell (5, 0),
  // is the next target.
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
  // The path begins with the cell the unit already occupies. That entry gives no direction, so the
  // facing stays 2, yet it still takes a quarter of a second. The unit turns to 6 once the entry
  // (6, 0) becomes the target.
  Unit.MoveAlongPath(PathOf({{5, 0, 0}, {6, 0, 0}, {7, 0, 0}}));
  EXPECT_TRUE(Unit.Walking);
  EXPECT_EQ(Unit.Facing, 2);
  Unit.Update(0.25f);  // the unit's own cell first: a step of length 1
  EXPECT_EQ(Unit.PathIndex, 1);
  EXPECT_EQ(Unit.Facing, 6);
  // Placing must also empty the path; otherwise a later update could resume the old walk from the
  // new cell.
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
  // A smooth step that starts and ends with zero slope. S(0.375) is about 0.316 and S(0.7) is
  // 0.784, the two values used in the table.
  const auto S = [](float X) { return X * X * (3 - 2 * X); };
  struct TCase {
    int32_t Kind;
    float T;
    TVector3 P;
  };
  // Progress inside the later phase of a step at T = 0.5: 0.375 for curve 4 and about 0.231 for
  // curve 5. The middle rows of those curves are built from these fractions.
  const float LeapF = 0.15f / 0.4f, DropF = 0.15f / 0.65f;
  // Curves 0 and 1 are straight at the middle, while the others move the two axes at different
  // rates. Curve 3 has risen halfway, to 1, but has gone only 0.35 across. Curve 4 is at about
  // (0.594, 1.316), curve 5 at (0.615, 0.107) and curve 6 at (0.5, 1.868). Curve 2 ignores the
  // height of B and ends level with A.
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
  // The maximum is compared with the sheet's own AbpPerRound, so a change to that formula does not
  // break this test. The current points come from the pool, 3, and are not refilled.
  EXPECT_EQ(Unit.MaxAp, C.AbpPerRound());
  EXPECT_EQ(Unit.Ap, 3);
  // An incapacitated character is put into stance 2 and cannot act, but it still counts as alive.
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
  // The transform is registered with Owner on construction, so releasing the unique_ptr hands over
  // the only responsibility for deleting it. Keeping the pointer owned would free it twice.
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
  // Freeing the owner frees the root beneath the living unit. Root must then report null, and the
  // calls that follow must still update the unit's fields without touching a node.
  Owner2.reset();
  EXPECT_EQ(U.Root(), nullptr);
  U.SetFacing(2);
  U.PlaceAt(1, 1, 0);
  EXPECT_EQ(U.X, 1);
}

// ---------------------------------------------------------------------------------------------
// The figure of a unit made with a parent

class UnitFigure : public ::testing::Test {
 protected:
  // Runs before every test of the fixture, so the registrations have to tolerate being repeated
  // within one process.
  void SetUp() override {
    tavrel::RegisterX3DNodes();
    tavrel::RegisterEmbeddedTextFont();
    tavrel::RegisterScene();
    tavrel::RegisterRender();
  }
  void TearDown() override { ActiveGridMap = nullptr; }
  // The order of these members matters. Parent and Unit take the address of Owner while they are
  // built, and destruction runs backwards, so the unit goes first and Owner then frees the
  // transforms.
  tavrel::TComponent Owner{nullptr};
  tavrel::TTavrelTransform* Parent = std::make_unique<tavrel::TTavrelTransform>(&Owner).release();  // Owner frees it
  TTacticalUnit Unit{&Owner, Parent, "Jan", 1, {0.2f, 0.4f, 0.9f, 1}};
};

void ExpectUnitVector(const TVector3& Actual, const TVector3& Expected, const std::string& What) {
  EXPECT_NEAR(Actual.X, Expected.X, 1e-5) << What;
  EXPECT_NEAR(Actual.Y, Expected.Y, 1e-5) << What;
  EXPECT_NEAR(Actual.Z, Expected.Z, 1e-5) << What;
}

void ExpectUnitColor(const tavrel::TTavrelColor& Actual, const tavrel::TTavrelColor& Expected, const std::string& What) {
  for (int I = 0; I < 4; ++I) EXPECT_NEAR(Actual[I], Expected[I], 1e-5) << What << " component " << I;
}

TEST_F(UnitFigure, TreeInOrderWithItsSizesPlacesAndFlags) {
  using namespace tavrel;
  TTavrelTransform* Root = Unit.Root();
  ASSERT_EQ(Parent->Count(), 1);
  EXPECT_EQ(Parent->Items(0), Root);
  const auto Children = [](TTavrelTransform* T) {
    std::vector<TTavrelTransform*> L;
    for (int I = 0; I < T->Count(); ++I) L.push_back(T->Items(I));
    return L;
  };
  // The comparison covers order as well as membership, so adding or moving a part in the figure
  // means changing these lists.
  EXPECT_EQ(Children(Root), (std::vector<TTavrelTransform*>{Unit.BaseDisc, Unit.TeamRing, Unit.Body, Unit.CoverMarker,
                                                            Unit.LabelAnchor}));
  EXPECT_EQ(Children(Unit.Body), (std::vector<TTavrelTransform*>{Unit.BodyCylinder, Unit.HeadSphere, Unit.VisorBox}));
  EXPECT_EQ(Children(Unit.LabelAnchor), (std::vector<TTavrelTransform*>{Unit.LabelBack, Unit.HealthBar, Unit.AbpBar,
                                                                        Unit.LabelText, Unit.FloatingText}));
  EXPECT_EQ(Unit.BlobShadow, nullptr);
  EXPECT_EQ(Unit.ModelScene, nullptr);
  // Everything belongs to the unit's owner.
  for (TTavrelTransform* T : Children(Root)) EXPECT_EQ(T->Owner(), &Owner);

  EXPECT_EQ(Unit.BodyCylinder->Radius(), 0.26f);
  EXPECT_EQ(Unit.BodyCylinder->Height(), 0.8f);
  EXPECT_EQ(Unit.HeadSphere->Radius(), 0.2f);
  ExpectUnitVector(Unit.VisorBox->Size(), {0.12f, 0.12f, 0.2f}, "visor");
  EXPECT_EQ(Unit.BaseDisc->Radius(), 0.42f);
  EXPECT_EQ(Unit.BaseDisc->Height(), 0.06f);
  EXPECT_EQ(Unit.TeamRing->Axis(), 1);
  EXPECT_EQ(Unit.TeamRing->Size().X, 1.05f);
  EXPECT_EQ(Unit.TeamRing->Size().Y, 1.05f);
  EXPECT_EQ(Unit.TeamRing->Texture(), "tavrel-data:/images/ui/team_ring.png");
  ExpectUnitVector(Unit.CoverMarker->Size(), {0.7f, 0.5f, 0.08f}, "cover marker");
  ExpectUnitColor(Unit.CoverMarker->Color(), {0.95f, 0.9f, 0.5f, 1}, "cover marker");
  ExpectUnitVector(Unit.LabelBack->Size(), {0.9f, 0.11f, 0.02f}, "label back");
  ExpectUnitColor(Unit.LabelBack->Color(), {0.08f, 0.08f, 0.08f, 1}, "label back");
  ExpectUnitVector(Unit.AbpBar->Size(), {0.86f, 0.04f, 0.03f}, "ABP bar");
  ExpectUnitColor(Unit.AbpBar->Color(), {0.35f, 0.6f, 1, 1}, "ABP bar");
  EXPECT_EQ(Unit.LabelText->Size(), 0.16f);
  EXPECT_EQ(Unit.LabelText->Alignment(), hpMiddle);
  ExpectUnitColor(Unit.LabelText->Color(), {1, 1, 1, 1}, "label text");
  EXPECT_EQ(Unit.FloatingText->Size(), 0.26f);
  EXPECT_EQ(Unit.FloatingText->Alignment(), hpMiddle);
  ExpectUnitColor(Unit.FloatingText->Color(), {1, 0.85f, 0.3f, 1}, "floating text");
  ASSERT_EQ(Unit.LabelAnchor->BehaviorsCount(), 1);
  auto* Billboard = dynamic_cast<TTavrelBillboard*>(Unit.LabelAnchor->Behaviors(0));
  ASSERT_NE(Billboard, nullptr);
  EXPECT_TRUE(Billboard->MatchCameraDirection());

  // Places, material, picking, shadows and existence of every part.
  struct TPart {
    const char* Name;
    TTavrelTransform* T;
    TVector3 At;
    bool Unlit, Pickable, CastsShadows, Exists;
  };
  // The cast is unchecked, so every row of the table must be a primitive. The label anchor is
  // therefore checked separately after the loop.
  const auto Material = [](TTavrelTransform* T) { return static_cast<TTavrelAbstractPrimitive*>(T)->Material(); };
  const TPart Parts[] = {
      {"body cylinder", Unit.BodyCylinder, {0, 0.46f, 0}, false, true, true, true},
      {"head", Unit.HeadSphere, {0, 1.05f, 0}, false, true, true, true},
      {"visor", Unit.VisorBox, {0, 1.05f, 0.25f}, false, true, true, true},
      {"base disc", Unit.BaseDisc, {0, 0.03f, 0}, false, true, true, true},
      {"team ring", Unit.TeamRing, {0, 0.035f, 0}, true, false, false, false},
      {"cover marker", Unit.CoverMarker, {0, 0.25f, 0.42f}, false, true, true, false},
      {"label back", Unit.LabelBack, {0, 0, 0}, true, false, true, true},
      {"health bar", Unit.HealthBar, {0, 0, 0}, true, false, true, true},
      {"ABP bar", Unit.AbpBar, {0, -0.08f, 0}, true, false, true, true},
      {"label text", Unit.LabelText, {0, 0.1f, 0}, true, false, true, true},
      {"floating text", Unit.FloatingText, {0, 0.34f, 0}, true, false, true, false},
  };
  for (const TPart& P : Parts) {
    ExpectUnitVector(P.T->Translation(), P.At, P.Name);
    EXPECT_EQ(Material(P.T) == pmUnlit, P.Unlit) << P.Name;
    EXPECT_EQ(P.T->Pickable(), P.Pickable) << P.Name;
    EXPECT_EQ(P.T->CastShadows(), P.CastsShadows) << P.Name;
    EXPECT_EQ(P.T->Exists(), P.Exists) << P.Name;
  }
  ExpectUnitVector(Unit.LabelAnchor->Translation(), {0, 1.55f, 0}, "label anchor");
  EXPECT_EQ(Unit.LabelText->Caption(), "30/30  ABP 12");
  ExpectUnitVector(Unit.HealthBar->Size(), {0.86f, 0.07f, 0.03f}, "full health bar");
}

// Having an owner is not enough to get a figure; the parent decides. All part pointers stay null,
// so each call below has to cope with that.
TEST_F(UnitFigure, HeadlessUnitBuildsNothing) {
  TTacticalUnit U(&Owner, nullptr, "Headless", 2, {1, 0, 0, 1});
  ASSERT_NE(U.Root(), nullptr);
  EXPECT_EQ(U.Root()->Count(), 0);
  EXPECT_EQ(U.Body, nullptr);
  EXPECT_EQ(U.LabelAnchor, nullptr);
  // Every presentation entry point only keeps its flags.
  U.SetHovered(true);
  U.SetSelected(true);
  U.SetLabelVisible(false);
  U.ShowFloatingNumber(40);
  U.TakeCover(3);
  U.SetStance(1);
  U.RefreshVisuals();
  U.BuildModel("tavrel-data:/models/units/soldier.glb");
  U.PlayAction("shoot", 0);
  U.SetDead();
  EXPECT_TRUE(U.Hovered);
  EXPECT_TRUE(U.LabelHidden);
  EXPECT_EQ(U.FloatingNumber, 40);
  EXPECT_FALSE(U.HasModel);
  EXPECT_EQ(U.Root()->Count(), 0);
}

TEST_F(UnitFigure, StanceDeathAndAnimalForms) {
  struct TCase {
    int32_t Stance;
    TVector3 Scale;
    float LabelHeight;
  };
  // The label height follows the stance: 1.55 for stance 0, 1.15 for 1 and 0.85 for 2. Ending on
  // stance 0 restores the unscaled body for the walking check below.
  for (const TCase C : {TCase{1, {1.1f, 0.62f, 1.1f}, 1.15f}, {2, {0.9f, 0.3f, 1.7f}, 0.85f}, {0, {1, 1, 1}, 1.55f}}) {
    Unit.SetStance(C.Stance);
    ExpectUnitVector(Unit.Body->Scale(), C.Scale, "stance " + std::to_string(C.Stance));
    ExpectUnitVector(Unit.LabelAnchor->Translation(), {0, C.LabelHeight, 0}, "label of stance " + std::to_string(C.Stance));
  }
  // The primitive figure bobs while it walks and settles when it stops.
  Unit.MoveAlongPath(PathOf({{0, 1, 0}, {0, 2, 0}}));
  // Two cells take 0.5 s, so the unit is still walking after 0.1 s. The body is then raised by
  // |sin 1.4| * 0.03, about 0.0296, and the absolute value keeps it from sinking below its rest
  // height.
  Unit.Update(0.1f);
  EXPECT_NEAR(Unit.Body->Translation().Y, std::abs(std::sin(1.4f)) * 0.03f, 1e-6);
  Unit.Update(1.0f);
  EXPECT_FALSE(Unit.Walking);
  // The rest position is checked one update after the walk has ended, not in the frame that ends
  // it.
  Unit.Update(0.1f);
  ExpectUnitVector(Unit.Body->Translation(), {0, 0, 0}, "after the walk");

  Unit.SetDead();
  ExpectUnitVector(Unit.Body->Scale(), {1.1f, 0.18f, 1.8f}, "dead");
  EXPECT_FALSE(Unit.LabelAnchor->Exists());

  // Animals: a horizontal body with the head in front, the label at 1.2 whatever the stance.
  TTacticalUnit Wolf(&Owner, Parent, "Vlk", 6, {0.5f, 0.5f, 0.5f, 1});
  Wolf.SetKind("wolf");
  // Stance 1 would place a person's label at 1.15, so the 1.2 expected below shows that the animal
  // rule wins.
  Wolf.SetStance(1);
  EXPECT_EQ(Wolf.BodyCylinder->Radius(), 0.2f);
  EXPECT_EQ(Wolf.BodyCylinder->Height(), 0.5f);
  ExpectUnitVector(Wolf.BodyCylinder->Translation(), {0, 0.55f, 0}, "animal body");
  const tavrel::TVector4 R = Wolf.BodyCylinder->Rotation();
  // A quarter turn about X lays the upright cylinder along Z, the direction the unit faces.
  EXPECT_EQ(R.X, 1.0f);
  EXPECT_NEAR(R.W, std::numbers::pi_v<float> / 2, 1e-6);
  EXPECT_EQ(Wolf.HeadSphere->Radius(), 0.13f);
  ExpectUnitVector(Wolf.HeadSphere->Translation(), {0, 0.8f, 0.35f}, "animal head");
  ExpectUnitVector(Wolf.VisorBox->Size(), {0.08f, 0.08f, 0.14f}, "animal visor");
  ExpectUnitVector(Wolf.VisorBox->Translation(), {0, 0.78f, 0.5f}, "animal visor");
  EXPECT_EQ(Wolf.BaseDisc->Radius(), 0.32f);
  ExpectUnitVector(Wolf.LabelAnchor->Translation(), {0, 1.2f, 0}, "animal label");
  EXPECT_EQ(Wolf.LabelText->Caption(), "12/12  ABP 18");
}

TEST_F(UnitFigure, ColoursBySelectionHoverLifeAndAbp) {
  using tavrel::TTavrelColor;
  const TTavrelColor Team = Unit.TeamColor, White{1, 1, 1, 1};
  // Mixes all four components, alpha included. With the team colour (0.2, 0.4, 0.9), the head at
  // 0.35 toward white is (0.48, 0.61, 0.935).
  const auto Lerp = [](const TTavrelColor& A, const TTavrelColor& B, float T) {
    return TTavrelColor{A.X + (B.X - A.X) * T, A.Y + (B.Y - A.Y) * T, A.Z + (B.Z - A.Z) * T, A.W + (B.W - A.W) * T};
  };
  ExpectUnitColor(Unit.BodyCylinder->Color(), Team, "body");
  ExpectUnitColor(Unit.HeadSphere->Color(), Lerp(Team, White, 0.35f), "head");
  ExpectUnitColor(Unit.VisorBox->Color(), {0.1f, 0.1f, 0.1f, 1}, "visor");
  ExpectUnitColor(Unit.BaseDisc->Color(), Lerp(Team, {0, 0, 0, 1}, 0.5f), "disc");
  EXPECT_FALSE(Unit.TeamRing->Exists());

  // Selected: a white disc and a paler ring; hovered as well: the ring in the team colour.
  Unit.SetSelected(true);
  ExpectUnitColor(Unit.BaseDisc->Color(), White, "selected disc");
  EXPECT_TRUE(Unit.TeamRing->Exists());
  ExpectUnitColor(Unit.TeamRing->Color(), Lerp(Team, White, 0.35f), "selected ring");
  Unit.SetHovered(true);
  ExpectUnitColor(Unit.TeamRing->Color(), Team, "hovered ring");
  // The ring needs only one of the two states: it survives the loss of selection while hovered and
  // disappears when both are off.
  Unit.SetSelected(false);
  EXPECT_TRUE(Unit.TeamRing->Exists());
  Unit.SetHovered(false);
  EXPECT_FALSE(Unit.TeamRing->Exists());

  // Out of ABP: greyed toward (0.4, 0.4, 0.4).
  Unit.Ap = 0;
  Unit.RefreshVisuals();
  // The greyed body comes to (0.31, 0.4, 0.625). The head is lightened from this grey and not from
  // the team colour, so the order of the two mixes matters.
  const TTavrelColor Grey = Lerp(Team, {0.4f, 0.4f, 0.4f, 1}, 0.55f);
  ExpectUnitColor(Unit.BodyCylinder->Color(), Grey, "no ABP");
  ExpectUnitColor(Unit.HeadSphere->Color(), Lerp(Grey, White, 0.35f), "no ABP head");

  // Dead: dark grey, no ring even when hovered.
  Unit.SetDead();
  // Hovering comes after death on purpose: it updates the visuals once more, and the ring must
  // still stay hidden.
  Unit.SetHovered(true);
  ExpectUnitColor(Unit.BodyCylinder->Color(), {0.25f, 0.25f, 0.25f, 1}, "dead");
  EXPECT_FALSE(Unit.TeamRing->Exists());
}

TEST_F(UnitFigure, LabelBarsTextsAndHitChance) {
  Unit.Health = 15;
  Unit.Ap = 3;
  Unit.RefreshVisuals();
  // A bar shrinks toward its left edge. At half health it is 0.43 wide and centred at -0.215, so
  // its left edge stays at -0.43, just as when full. The ABP bar at 3 of 12 is 0.215 wide and
  // centred at -0.3225, which gives the same edge.
  ExpectUnitVector(Unit.HealthBar->Size(), {0.43f, 0.07f, 0.03f}, "half health");
  ExpectUnitVector(Unit.HealthBar->Translation(), {-0.215f, 0, 0}, "half health");
  ExpectUnitColor(Unit.HealthBar->Color(), {0.55f, 0.5f, 0.175f, 1}, "half health");
  ExpectUnitVector(Unit.AbpBar->Size(), {0.86f * 0.25f, 0.04f, 0.03f}, "quarter ABP");
  ExpectUnitVector(Unit.AbpBar->Translation(), {0.75f * -0.43f, -0.08f, 0}, "quarter ABP");

  struct TCase {
    int32_t Party;
    bool Leader;
    const char* Text;
  };
  // Party number 0 means no prefix, even for a leader. Otherwise the number comes first, with a V
  // before it when the unit leads.
  for (const TCase C : {TCase{0, true, "15/30  ABP 3"}, {2, false, "2 · 15/30  ABP 3"}, {3, true, "V3 · 15/30  ABP 3"}}) {
    Unit.PartyNumber = C.Party;
    Unit.IsPartyLeader = C.Leader;
    Unit.RefreshVisuals();
    EXPECT_EQ(Unit.LabelText->Caption(), C.Text);
  }
  // No life or ABP to speak of: the bars keep a sliver.
  Unit.MaxAp = 0;
  Unit.Health = 45;
  Unit.RefreshVisuals();
  EXPECT_EQ(Unit.AbpBar->Size().X, 0.001f);
  EXPECT_EQ(Unit.HealthBar->Size().X, 0.86f);

  struct TNumber {
    int32_t N;
    const char* Text;
    tavrel::TTavrelColor Color;
  };
  // The values sit on both sides of the two colour limits: up to 29 is red, 30 to 59 is yellow,
  // and from 60 on is green.
  for (const TNumber C : {TNumber{29, "29 %", {1, 0.4f, 0.3f, 1}}, {30, "30 %", {1, 0.85f, 0.3f, 1}},
                          {59, "59 %", {1, 0.85f, 0.3f, 1}}, {60, "60 %", {0.4f, 0.95f, 0.4f, 1}}}) {
    Unit.ShowFloatingNumber(C.N);
    EXPECT_TRUE(Unit.FloatingText->Exists());
    EXPECT_EQ(Unit.FloatingText->Caption(), C.Text);
    ExpectUnitColor(Unit.FloatingText->Color(), C.Color, C.Text);
  }
  // A negative number hides the text.
  Unit.ShowFloatingNumber(-1);
  EXPECT_FALSE(Unit.FloatingText->Exists());

  Unit.SetLabelVisible(false);
  EXPECT_FALSE(Unit.LabelAnchor->Exists());
  // A refresh must not bring back a label that was hidden on purpose; only SetLabelVisible(true)
  // does.
  Unit.RefreshVisuals();
  EXPECT_FALSE(Unit.LabelAnchor->Exists());
  Unit.SetLabelVisible(true);
  EXPECT_TRUE(Unit.LabelAnchor->Exists());
}

TEST_F(UnitFigure, CoverMarkerStandsOnTheCoverSide) {
  EXPECT_FALSE(Unit.CoverMarker->Exists());
  // Facing +Z (0) with cover to the east (6, the step (1, 0)): the marker at +X of the root.
  Unit.SetFacing(0);
  Unit.TakeCover(6);
  EXPECT_TRUE(Unit.CoverMarker->Exists());
  // At facing 0 the root is not turned, so local and world axes agree and the marker lies 0.42
  // along +X.
  ExpectUnitVector(Unit.CoverMarker->Translation(), {0.42f, 0.25f, 0}, "east of a unit facing north");
  // In the world the marker stays toward the cover whatever the facing.
  for (const int32_t F : {2, 5, 7}) {
    Unit.SetFacing(F);
    // The root turns about Y by its angle A: local (x, z) goes to (x cos A + z sin A, z cos A - x sin A).
    const TVector3 L = Unit.CoverMarker->Translation();
    const float A = Unit.Root()->Rotation().W * Unit.Root()->Rotation().Y;
    ExpectUnitVector({L.X * std::cos(A) + L.Z * std::sin(A), L.Y, L.Z * std::cos(A) - L.X * std::sin(A)}, {0.42f, 0.25f, 0},
                 "facing " + std::to_string(F));
    // The marker's own turn is the cover's angle minus the facing's, because the root already adds
    // the latter. For facing 5 this is 90 - 135 = -45 degrees.
    EXPECT_NEAR(Unit.CoverMarker->Rotation().W * Unit.CoverMarker->Rotation().Y,
                std::atan2(1.0f, 0.0f) - std::atan2(float(FacingOffsets[F][0]), float(FacingOffsets[F][1])), 1e-5);
  }
  Unit.LeaveCover();
  EXPECT_FALSE(Unit.CoverMarker->Exists());
}

}  // namespace
}  // namespace quillan
