// The mouse-look and walk navigations: walking, running and blocked moves, key turns, the limit
// of looking up, speed changes, flying, the drag dead zone, the pointer lock shared by two
// navigations; the body model: standing, jumping, falling with its acceleration and report,
// the climb limit, the preferred-height clamp; and no NaN in the camera from odd input.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/LogTestUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelVectorGeometry.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelUIPointerLock.h"
#include "viewport/ViewportTestUtils.h"
#include "viewport/navigation/TavrelTouchNavigation.h"
#include "viewport/navigation/TavrelWalkNavigation.h"

namespace tavrel {
namespace {

using testing::BoxWorld;
using testing::TLogLines;
using testing::TNavigationHarness;


// A flat ground whose top is y = 0, optionally a ledge of height LedgeHeight over z in [-3, -1].
std::string GroundWorld(float LedgeHeight = 0) {
  if (LedgeHeight == 0) return BoxWorld({{{0, -0.5f, 0}, {200, 1, 200}}});
  return BoxWorld({{{0, -0.5f, 0}, {200, 1, 200}}, {{0, LedgeHeight / 2, -2}, {200, LedgeHeight, 2}}});
}

class WalkNavigation : public ::testing::Test {
 protected:
  // A walk navigation in the harness's viewport, the camera at Eye looking along -Z.
  TTavrelWalkNavigation* Open(const std::string& World, const TVector3& Eye = {0, 1.6f, 0}) {
    if (!World.empty()) H.AddScene(World);
    auto* N = new TTavrelWalkNavigation(H.V.get());
    H.V->ReplaceNavigation(N);
    H.Camera()->SetWorldView(Eye, {0, 0, -1}, {0, 1, 0});
    return N;
  }
  TVector3 Direction() const {
    TVector3 P, D, U;
    H.Camera()->GetWorldView(P, D, U);
    return D;
  }
  // Holds Key (with the modifier keys Mods held first) for Seconds of 1/60 s frames.
  void Hold(TTavrelUserInterface* N, std::initializer_list<TKey> Keys, float Seconds) {
    for (TKey K : Keys) H.Container.Pressed()->KeyDown(K, std::string());
    H.Step(N, Seconds);
    for (TKey K : Keys) {
      std::string S;
      H.Container.Pressed()->KeyUp(K, S);
    }
  }
  static bool Finite(const TVector3& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }
  TNavigationHarness H;
};

TEST_F(WalkNavigation, DefaultsShortcutsAndRegistration) {
  TTavrelWalkNavigation N(nullptr);
  EXPECT_FLOAT_EQ(N.Radius(), 0.25f);
  EXPECT_FLOAT_EQ(N.PreferredHeight(), 1.6f);
  EXPECT_FLOAT_EQ(N.MoveSpeed(), 1);
  EXPECT_TRUE(N.Gravity());
  EXPECT_EQ(N.MouseDragMode(), mdWalkRotate);
  EXPECT_FLOAT_EQ(N.MinAngleFromGravityUp(), 0.17453292f);
  EXPECT_FALSE(N.AllowSuspendForInput());
  EXPECT_EQ(N.SceneNavigationKind(), snWalk);
  EXPECT_EQ(N.Input_Forward()->Name(), "Input_Forward");
  EXPECT_EQ(N.Input_Forward()->Key1(), keyW);
  EXPECT_EQ(N.Input_Forward()->Key2(), keyArrowUp);
  EXPECT_EQ(N.Input_MoveSpeedInc()->KeyString(), "+");
  EXPECT_EQ(N.Input_Run()->Key1(), keyShift);
  EXPECT_EQ(N.Input_Run()->Modifiers(), TModifierKeys{mkShift});
  EXPECT_EQ(N.Input_GravityUp()->Key1(), keyNone);
  EXPECT_TRUE(N.PropertyGroups("MouseDragMode") == TPropertyGroups{pgBasic});
  EXPECT_TRUE(N.PropertyGroups("MouseLook") == TPropertyGroups{pgBasic});
  EXPECT_TRUE(N.PropertyGroups("CheckCollisions") == TPropertyGroups{pgBasic});

  // Walk is registered twice, the fly entry switching gravity off.
  int Entries = 0;
  for (const auto& R : RegisteredComponents()) {
    if (R->ComponentClass != &TTavrelWalkNavigation::StaticClassInfo()) continue;
    ++Entries;
    if (R->Caption.back() == "Fly (Walk with Gravity=false)") {
      ASSERT_TRUE(R->OnCreate.Assigned());
      R->OnCreate(&N);
      EXPECT_FALSE(N.Gravity());
    } else {
      EXPECT_EQ(R->Caption, (std::vector<std::string>{"Navigation", "Walk"}));
    }
  }
  EXPECT_EQ(Entries, 2);

  // The published properties round-trip through a design; defaults are not written.
  TTavrelWalkNavigation Saved(nullptr);
  Saved.SetMoveSpeed(3);
  Saved.SetGravity(false);
  Saved.SetMouseDragMode(mdRotate);
  Saved.SetMouseLook(true);
  const std::string Text = ComponentToDesignText(&Saved);
  EXPECT_EQ(Text.find("PreferredHeight"), std::string::npos) << Text;
  TComponent Owner(nullptr);
  auto* Loaded = dynamic_cast<TTavrelWalkNavigation*>(LoadDesignFromString(Text, &Owner));
  ASSERT_NE(Loaded, nullptr);
  EXPECT_FLOAT_EQ(Loaded->MoveSpeed(), 3);
  EXPECT_FALSE(Loaded->Gravity());
  EXPECT_EQ(Loaded->MouseDragMode(), mdRotate);
  EXPECT_TRUE(Loaded->MouseLook());
  EXPECT_FLOAT_EQ(Loaded->PreferredHeight(), 1.6f);
}

TEST_F(WalkNavigation, WalkRunAndModifierBlockedMoves) {
  TTavrelWalkNavigation* N = Open(GroundWorld());
  struct TCase {
    std::vector<TKey> Keys;
    float Distance;
  } Cases[] = {{{keyW}, 1}, {{keyW, keyShift}, 2}, {{keyW, keyCtrl}, 0}, {{keyS}, -1}};
  for (const TCase& C : Cases) {
    H.Camera()->SetWorldView({0, 1.6f, 0}, {0, 0, -1}, {0, 1, 0});
    for (TKey K : C.Keys) H.Container.Pressed()->KeyDown(K, std::string());
    H.Step(N, 1);
    for (TKey K : C.Keys) {
      std::string S;
      H.Container.Pressed()->KeyUp(K, S);
    }
    const TVector3 P = H.Position();
    // Level with gravity: forward along -Z, nothing sideways, the height kept near the eye height.
    EXPECT_NEAR(-P.Z, C.Distance, 1e-3f) << C.Keys.size();
    EXPECT_NEAR(P.X, 0, 1e-5f);
    EXPECT_NEAR(P.Y, 1.6f, 0.05f);
  }

  // A tilted camera still walks level: its gravity component is removed.
  H.Camera()->SetWorldView({0, 1.6f, 0}, TVector3{0, -1, -1}.Normalize(), TVector3{0, 1, -1}.Normalize());
  N->SetGravity(false);
  Hold(N, {keyW}, 1);
  EXPECT_NEAR(H.Position().Y, 1.6f, 1e-4f);
  EXPECT_NEAR(-H.Position().Z, 1, 1e-3f);
}

TEST_F(WalkNavigation, KeyTurnsAndCtrlAtATenth) {
  TTavrelWalkNavigation* N = Open(GroundWorld());
  const float Full = N->RotationHorizontalSpeed() * 0.5f;  // half a second
  for (bool Ctrl : {false, true}) {
    H.Camera()->SetWorldView({0, 1.6f, 0}, {0, 0, -1}, {0, 1, 0});
    if (Ctrl)
      Hold(N, {keyCtrl, keyArrowRight}, 0.5f);
    else
      Hold(N, {keyArrowRight}, 0.5f);
    const TVector3 D = Direction();
    EXPECT_NEAR(AngleRadBetweenVectors(D, {0, 0, -1}), Ctrl ? Full / 10 : Full, 1e-3f);
    EXPECT_GT(D.X, 0);  // turned right
    EXPECT_NEAR(H.Position().Z, 0, 1e-5f);
  }
}

TEST_F(WalkNavigation, LookingUpStopsShortOfGravityAxis) {
  TTavrelWalkNavigation* N = Open(std::string());
  for (float Min : {0.17453292f, 0.0f}) {
    N->SetMinAngleFromGravityUp(Min);
    for (float Sign : {1.0f, -1.0f}) {
      H.Camera()->SetWorldView({0, 1.6f, 0}, {0, 0, -1}, {0, 1, 0});
      // Turn in small steps well past the axis.
      for (int I = 0; I < 40; ++I) N->TurnVertically(Sign * 0.05f);
      const float A = AngleRadBetweenVectors(Direction(), {0, Sign, 0});
      if (Min != 0)
        EXPECT_NEAR(A, Min, 1e-3f) << Sign;
      else
        EXPECT_GT(A, 0.25f) << Sign;  // went over the top
    }
  }
  // Mouse look turns the same way: up by the vertical delta, no further than the limit.
  N->SetMinAngleFromGravityUp(0.17453292f);
  H.Camera()->SetWorldView({0, 1.6f, 0}, {0, 0, -1}, {0, 1, 0});
  N->TurnVertically(10);
  EXPECT_NEAR(AngleRadBetweenVectors(Direction(), {0, 1, 0}), 0.17453292f, 1e-3f);
}

TEST_F(WalkNavigation, MoveSpeedIncreaseAndItsBounds) {
  TTavrelWalkNavigation* N = Open(GroundWorld());
  H.Container.Pressed()->KeyDown(keyNumpadPlus, "+");
  H.Step(N, 1);
  EXPECT_NEAR(N->MoveSpeed(), 10, 0.01f);
  N->SetMoveSpeed(5000);
  H.Step(N, 1);
  EXPECT_FLOAT_EQ(N->MoveSpeed(), 10000);
  std::string S;
  H.Container.Pressed()->KeyUp(keyNumpadPlus, S);
  N->SetMoveSpeed(0.02f);
  Hold(N, {keyNumpadMinus}, 1);
  EXPECT_FLOAT_EQ(N->MoveSpeed(), 0.01f);
}

TEST_F(WalkNavigation, FlyingRisesWithSpaceSinksWithC) {
  TTavrelWalkNavigation* N = Open(GroundWorld(), {0, 5, 0});
  N->SetGravity(false);
  Hold(N, {keySpace}, 1);
  EXPECT_NEAR(H.Position().Y, 6, 1e-3f);
  Hold(N, {keyC}, 1);
  EXPECT_NEAR(H.Position().Y, 5, 1e-3f);
  Hold(N, {keySpace, keyShift}, 0.5f);
  EXPECT_NEAR(H.Position().Y, 6, 1e-3f);  // doubled by the run key
  EXPECT_FALSE(N->IsFalling());
  EXPECT_FALSE(N->IsCrouching());
  // With gravity Space is a jump, not a rise.
  N->SetGravity(true);
  H.Camera()->SetWorldView({0, 1.6f, 0}, {0, 0, -1}, {0, 1, 0});
  H.Step(N, 0.5f);
  EXPECT_TRUE(H.KeyDown(keySpace, " "));
  EXPECT_TRUE(N->IsJumping());
}

TEST_F(WalkNavigation, WalkingDragDeadZone) {
  TTavrelWalkNavigation* N = Open(GroundWorld());
  H.Step(N, 0.5f);  // settle on the ground
  const TVector3 Start = H.Position(), StartDirection = Direction();
  EXPECT_FALSE(H.MouseDown({400, 300}));
  ASSERT_EQ(N->DragFinger(), 0);
  H.Container.StoreMousePosition({404, 296});
  H.Step(N, 1);
  EXPECT_NEAR(H.Position().Z, Start.Z, 1e-5f);
  EXPECT_NEAR(H.Position().X, Start.X, 1e-5f);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Direction(), StartDirection));

  // Beyond it the drag walks forward (pointer above the press point) and turns.
  H.Container.StoreMousePosition({420, 405});
  H.Step(N, 1);
  EXPECT_LT(H.Position().Z, Start.Z - 0.5f);
  EXPECT_GT(Direction().X, 0);
  H.MouseUp({420, 405});
  EXPECT_EQ(N->DragFinger(), -1);

  // A thumb control of a touch navigation holding the pointer keeps the drag from walking.
  EXPECT_FALSE(H.MouseDown({400, 300}));
  ASSERT_EQ(N->DragFinger(), 0);
  TTavrelTouchNavigation::TTavrelTouchControl Thumb(nullptr);
  H.Container.SetFingerCapture(0, &Thumb);
  const TVector3 Before = H.Position();
  H.Container.StoreMousePosition({400, 405});
  H.Step(N, 1);
  EXPECT_NEAR(H.Position().Z, Before.Z, 1e-5f);
  H.Container.ReleaseCapture(&Thumb);
  H.MouseUp({400, 405});
}

TEST_F(WalkNavigation, SecondMouseLookNavigationWarnsAndTakesNoLock) {
  TTavrelWalkNavigation* First = Open(GroundWorld());
  First->SetName("First");
  auto Other = std::make_unique<testing::TTestViewport>(nullptr);
  Other->SetFullSize(true);
  H.Container.Controls().InsertFront(Other.get());
  auto* Second = new TTavrelWalkNavigation(Other.get());
  Second->SetName("Second");
  Other->ReplaceNavigation(Second);

  First->SetMouseLook(true);
  EXPECT_TRUE(First->LookLocked());
  EXPECT_EQ(H.Container.PointerLock().Control(), First);
  EXPECT_TRUE(H.Container.PointerLock().Locked());
  {
    TLogLines Log;
    Second->SetMouseLook(true);
    EXPECT_EQ(Log.CountContaining("Multiple components try to control pointer lock at the same time, this is not "
                                  "possible: First(TTavrelWalkNavigation) and Second(TTavrelWalkNavigation)"),
              1);
  }
  EXPECT_EQ(H.Container.PointerLock().Control(), First);

  // Mouse look turns the locking navigation by the motion's delta; a drag is not allowed then.
  EXPECT_FALSE(First->MouseDraggingAllowed());
  const TVector3 Before = Direction();
  TInputMotion M = InputMotion({400, 300}, {390, 300}, {}, 0);
  EXPECT_TRUE(First->Motion(M));
  EXPECT_NEAR(AngleRadBetweenVectors(Before, Direction()), 10 * First->MouseLookHorizontalSensitivity(), 1e-4f);
  EXPECT_LT(Direction().X, 0);  // moved left, turned left

  // The pick aims at the viewport's centre while mouse look is in use.
  First->SetMouseLook(false);
  EXPECT_FALSE(First->LookLocked());
  EXPECT_EQ(H.Container.PointerLock().Control(), nullptr);
  EXPECT_FALSE(H.Container.PointerLock().Locked());
  // The pointer-lock listener switches mouse look off.
  First->SetMouseLook(true);
  const_cast<TNotifyEventList&>(H.Container.PointerLock().Listeners()).CallAll(&H.Container);
  EXPECT_FALSE(First->MouseLook());
  EXPECT_FALSE(First->LookLocked());

  // With the pointer-lock log on, activation and the release by a container change are logged.
  SetLogPointerLock(true);
  {
    TLogLines Log;
    First->SetMouseLook(true);
    EXPECT_EQ(Log.CountContaining("Pointer lock (MouseLook) activation by First(TTavrelWalkNavigation)"), 1);
    H.Container.Controls().Remove(H.V.get());
    EXPECT_EQ(Log.CountContaining("Pointer lock (MouseLook) release by First(TTavrelWalkNavigation) due to Container "
                                  "change"),
              1);
  }
  SetLogPointerLock(false);
  EXPECT_FALSE(First->LookLocked());
  EXPECT_EQ(H.Container.PointerLock().Control(), nullptr);
  EXPECT_FALSE(H.Container.PointerLock().Locked());
  Other.reset();
}

TEST_F(WalkNavigation, MouseLookPicksAtTheViewportCentre) {
  TTavrelWalkNavigation* N = Open(BoxWorld({{{0, 1.6f, -5}, {1, 1, 1}}}));
  H.Container.StoreMousePosition({10, 10});  // over nothing
  H.V->ClearMouseRayHit();
  EXPECT_EQ(H.V->MouseRayHit(), nullptr);
  N->SetMouseLook(true);
  ASSERT_TRUE(N->MouseLookInUse());
  H.V->ClearMouseRayHit();
  EXPECT_NE(H.V->MouseRayHit(), nullptr);
  N->SetMouseLook(false);
}

TEST_F(WalkNavigation, StandingStillDoesNotMove) {
  TTavrelWalkNavigation* N = Open(GroundWorld());
  H.Step(N, 1);
  const TVector3 Settled = H.Position();
  EXPECT_NEAR(Settled.Y, N->EyeHeight(), 0.02f);
  H.Step(N, 1);
  EXPECT_TRUE(TVector3::PerfectlyEquals(H.Position(), Settled));
  EXPECT_TRUE(N->IsOnGround());
  EXPECT_FALSE(N->IsFalling());
}

TEST_F(WalkNavigation, JumpRisesPreferredHeightInJumpTimeNotWhileFalling) {
  TTavrelWalkNavigation* N = Open(GroundWorld());
  H.Step(N, 1);
  const float Y0 = H.Position().Y;
  EXPECT_TRUE(H.KeyDown(keySpace, " "));
  H.KeyUp(keySpace);
  ASSERT_TRUE(N->IsJumping());
  // Constant speed 1.6 / 0.125 = 12.8 per second while rising.
  std::vector<float> Heights;
  for (int I = 0; I < 12; ++I) {
    H.Step(N, 1.0f / 60);
    Heights.push_back(H.Position().Y - Y0);
  }
  EXPECT_NEAR(Heights[0], 12.8f / 60, 1e-3f);
  EXPECT_NEAR(Heights[6], 7 * 12.8f / 60, 1e-3f);
  // Seven steps reach 1.49; the eighth would pass 1.6 and ends the jump without moving.
  EXPECT_NEAR(Heights[7], Heights[6], 1e-5f);
  EXPECT_FALSE(N->IsJumping());
  // Falling now: Space does nothing.
  EXPECT_TRUE(N->IsFalling());
  EXPECT_FALSE(N->StartJump());
  EXPECT_FALSE(H.KeyDown(keySpace, " "));
  H.KeyUp(keySpace);
  EXPECT_FALSE(N->IsJumping());
  // A jump in the air is refused too (not standing).
  H.Camera()->SetWorldView({0, 5, 0}, {0, 0, -1}, {0, 1, 0});
  H.Step(N, 2);  // lands
  EXPECT_TRUE(N->StartJump());
  EXPECT_FALSE(N->StartJump());  // already jumping
}

TEST_F(WalkNavigation, FallAcceleratesEndsNearTheGroundAndReportsHeight) {
  TTavrelWalkNavigation* N = Open(GroundWorld(), {0, 11.6f, 0});
  std::vector<float> Fallen;
  float EndY = 0;
  N->OnFallen = TTavrelWalkNavigation::TFallNotifyEvent::FromCallable(this, [&](TTavrelWalkNavigation*, float Height) {
    Fallen.push_back(Height);
    EndY = H.Position().Y;
  });
  const TVector3 StartDirection = Direction();
  H.Step(N, 1.0f / 60);
  ASSERT_TRUE(N->IsFalling());
  const float Speed0 = N->FallSpeed();
  H.Step(N, 1);
  ASSERT_TRUE(N->IsFalling());
  EXPECT_NEAR(N->FallSpeed() / Speed0, std::pow(13.0 / 12, 50), 0.5);
  H.Step(N, 3);
  EXPECT_FALSE(N->IsFalling());
  ASSERT_EQ(Fallen.size(), 1u);
  EXPECT_LT(EndY, 1.1f * 1.6f * 1.02f);
  EXPECT_GE(EndY, 1.6f * 0.98f - 1e-3f);
  EXPECT_NEAR(Fallen[0], 11.6f - EndY, 1e-3f);
  // The fast fall turned the camera around gravity-up, and nothing else.
  EXPECT_GT(AngleRadBetweenVectors(StartDirection, Direction()), 0.01f);
  EXPECT_NEAR(Direction().Y, 0, 1e-4f);
  EXPECT_EQ(N->FallTurnSign(), 0);

  // Without acceleration the fall speed stays the start speed.
  N->SetFallAcceleration(1);
  H.Camera()->SetWorldView({0, 11.6f, 0}, {0, 0, -1}, {0, 1, 0});
  H.Step(N, 0.5f);
  EXPECT_TRUE(N->IsFalling());
  EXPECT_FLOAT_EQ(N->FallSpeed(), N->FallStartSpeed());
  // Gravity off ends the fall.
  N->SetGravity(false);
  H.Step(N, 1.0f / 60);
  EXPECT_FALSE(N->IsFalling());
}

TEST_F(WalkNavigation, ClimbHeightLimitsStepsOntoLedges) {
  struct TCase {
    float Climb, Ledge;
    bool Allowed;
  } Cases[] = {{0.3f, 0.5f, false}, {0.3f, 0.2f, true}, {0, 0.5f, true}};
  for (const TCase& C : Cases) {
    TNavigationHarness Local;
    Local.AddScene(GroundWorld(C.Ledge));
    auto* N = new TTavrelWalkNavigation(Local.V.get());
    Local.V->ReplaceNavigation(N);
    Local.Camera()->SetWorldView({0, 1.6f, 0}, {0, 0, -1}, {0, 1, 0});
    N->SetClimbHeight(C.Climb);
    Local.Step(N, 0.5f);  // stand
    Local.Container.Pressed()->KeyDown(keyW, "w");
    Local.Step(N, 2);
    const TVector3 P = Local.Position();
    if (C.Allowed) {
      EXPECT_LT(P.Z, -1.5f) << C.Climb << " " << C.Ledge;
      EXPECT_GT(P.Y, 1.6f + C.Ledge * 0.5f);
    } else {
      EXPECT_GT(P.Z, -1.05f) << C.Climb << " " << C.Ledge;
      EXPECT_LT(P.Z, -0.9f);
    }
  }
}

TEST_F(WalkNavigation, ClampPreferredHeight) {
  TTavrelWalkNavigation N(nullptr);
  N.ClampPreferredHeight();
  EXPECT_FLOAT_EQ(N.PreferredHeight(), 1.6f);
  N.SetRadius(1);
  N.ClampPreferredHeight();
  EXPECT_FLOAT_EQ(N.PreferredHeight(), 1.01f / (0.98f * 0.5f));
  // A zero crouch height or a bobbing of 1 leaves the height alone instead of dividing by zero.
  for (auto [Crouch, Bobbing] : {std::pair{0.0f, 0.02f}, std::pair{0.5f, 1.0f}}) {
    N.SetPreferredHeight(1.6f);
    N.SetCrouchHeight(Crouch);
    N.SetHeadBobbing(Bobbing);
    N.ClampPreferredHeight();
    EXPECT_FLOAT_EQ(N.PreferredHeight(), 1.6f);
  }
}

TEST_F(WalkNavigation, OddInputNeverPutsNaNIntoTheCamera) {
  TTavrelWalkNavigation* N = Open(GroundWorld());
  auto Check = [&](const char* What) {
    TVector3 P, D, U;
    H.Camera()->GetWorldView(P, D, U);
    EXPECT_TRUE(Finite(P) && Finite(D) && Finite(U)) << What;
    EXPECT_FALSE(D.IsZero()) << What;
  };
  // Looking straight along gravity, then walking, turning and aligning.
  H.Camera()->SetWorldView({0, 1.6f, 0}, {0, 1, 0}, {0, 0, 1});
  Hold(N, {keyW, keyArrowLeft}, 0.25f);
  N->TurnVertically(100);
  N->AlignUpWithGravity();
  Check("parallel to gravity");
  // Zero gravity-up.
  H.Camera()->SetGravityUp({0, 0, 0});
  Hold(N, {keyW, keyD, keyArrowRight}, 0.25f);
  N->TurnVertically(1);
  N->AlignUpWithGravity();
  H.Camera()->SetGravityUp({0, 1, 0});
  Check("zero gravity-up");
  // Zero times and heights, bobbing time 0 while walking, jump time 0 while jumping.
  N->SetHeadBobbingTime(0);
  N->SetJumpTime(0);
  N->SetCrouchHeight(0);
  H.Camera()->SetWorldView({0, 1.6f, 0}, {0, 0, -1}, {0, 1, 0});
  H.Step(N, 0.5f);
  H.KeyDown(keySpace, " ");
  Hold(N, {keyW, keyC}, 0.5f);
  H.KeyUp(keySpace);
  Check("zero times");
  // Huge mouse-look and 3D-mouse values, zero seconds.
  N->SetMouseLook(true);
  N->Motion(InputMotion({0, 0}, {1e30f, -1e30f}, {}, 0));
  N->SensorRotation(1, 1, 1, 1e30f, 1);
  N->SensorTranslation(1e3f, 1e3f, 1e3f, 0, 0);
  bool HandleInput = true;
  N->Update(0, HandleInput);
  Check("huge values");
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

// A container that dies while a mouse-look navigation of one of its viewports holds the pointer
// lock: the navigation lets go of the lock before the lock is gone (clean under ASan).
TEST(WalkNavigationTeardown, ContainerDyingUnderAMouseLookNavigation) {
  RegisterViewport();
  auto V = std::make_unique<testing::TTestViewport>(nullptr);
  TTavrelWalkNavigation* N = nullptr;
  {
    test::TTestContainer Container(800, 600, true);
    V->SetFullSize(true);
    Container.Controls().InsertFront(V.get());
    N = new TTavrelWalkNavigation(V.get());
    V->ReplaceNavigation(N);
    N->SetMouseLook(true);
    ASSERT_TRUE(N->LookLocked());
  }
  EXPECT_FALSE(N->LookLocked());
  V.reset();
}

}  // namespace
}  // namespace tavrel
