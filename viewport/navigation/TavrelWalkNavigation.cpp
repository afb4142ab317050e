/*
 * Translates pointer, key, wheel and 3D mouse input into camera turns and steps, and takes or
 * gives back the container's pointer lock as mouse look becomes possible or impossible. Each frame
 * Update first settles the lock, then applies held keys and a walking drag, and last runs the
 * gravity step on the position they leave. Single events arrive through Press and Motion and end
 * in the same turning and stepping methods. Turns are computed in world space and go through
 * SetViewChecked, while steps go through MoveBy. FBobbingDone and FMovedThisFrame are shared
 * between the steps of one frame, so Update must clear them before any step.
 */
#include "viewport/navigation/TavrelWalkNavigation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelVectorGeometry.h"
#include "transform/TavrelCamera.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIPointerLock.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelTouchNavigation.h"

namespace tavrel {

namespace {
// One switch shared by all navigations. It only decides whether taking and releasing the lock is
// logged; the conflict warning in SyncPointerLock does not depend on it.
bool GLogPointerLock = false;

// The angle between two vectors; 0 when either is (nearly) zero, so that no NaN comes out.
float SafeAngleBetween(const TVector3& A, const TVector3& B) {
  // The limit is on the product of the squared lengths, so a unit vector with one of length
  // 0.00005 gives 2.5e-9 and counts as zero, while a length of 0.001 gives 1e-6 and is measured.
  if (A.LengthSqr() * B.LengthSqr() <= 1e-8f) return 0;
  return AngleRadBetweenVectors(A, B);
}
}  // namespace

bool LogPointerLock() { return GLogPointerLock; }
void SetLogPointerLock(bool Value) { GLogPointerLock = Value; }

// ---------------------------------------------------------------------------------------------
// TTavrelMouseLookNavigation

TTavrelMouseLookNavigation::TTavrelMouseLookNavigation(TComponent* Owner) : TTavrelNavigation(Owner) {}

// Covers a destruction in which csDestroying was not set; otherwise the release is left to
// BeforeDestruction. LeavePointerLock may run twice without harm, because the first run clears
// FListenedContainer and gives up control of the lock.
TTavrelMouseLookNavigation::~TTavrelMouseLookNavigation() {
  if (!ComponentState().Contains(csDestroying)) LeavePointerLock(false);
}

// The release comes before the base class starts its own teardown, while Container() can still
// lead to the lock and the listener can still be removed.
void TTavrelMouseLookNavigation::BeforeDestruction() {
  LeavePointerLock(false);
  TTavrelNavigation::BeforeDestruction();
}

void TTavrelMouseLookNavigation::Publish(TPropertyTable& T) {
  // The last argument of each entry repeats the initial value of the field in the class, so a
  // changed default has to be changed in both places.
  T.Bool("MouseLook", &TTavrelMouseLookNavigation::MouseLook, &TTavrelMouseLookNavigation::SetMouseLook, false);
  T.Float("MouseLookHorizontalSensitivity", &TTavrelMouseLookNavigation::MouseLookHorizontalSensitivity,
          &TTavrelMouseLookNavigation::SetMouseLookHorizontalSensitivity, 0.0017453292f);
  T.Float("MouseLookVerticalSensitivity", &TTavrelMouseLookNavigation::MouseLookVerticalSensitivity,
          &TTavrelMouseLookNavigation::SetMouseLookVerticalSensitivity, 0.0017453292f);
  T.Bool("InvertVerticalMouseLook", &TTavrelMouseLookNavigation::InvertVerticalMouseLook,
         &TTavrelMouseLookNavigation::SetInvertVerticalMouseLook, false);
}

// The flag is only a wish. SyncPointerLock decides whether the lock can be taken now, and Update
// asks again each frame, so setting it before there is a container works too.
void TTavrelMouseLookNavigation::SetMouseLook(bool Value) {
  if (FMouseLook == Value) return;
  FMouseLook = Value;
  SyncPointerLock(false);
}

bool TTavrelMouseLookNavigation::MouseLookInUse() const {
  // Container() is tested before the size and is part of the result, so callers may use
  // Container() without a null check once this returned true.
  return FMouseLook && EffectiveInput().Contains(niNormal) && Container() && ContainerSizeKnown() && CanOperate();
}

// Brings the lock in line with the wanted state and acts only on a change. With ForceRelease the
// wanted state is off, whatever MouseLookInUse says.
void TTavrelMouseLookNavigation::SyncPointerLock(bool ForceRelease) {
  const bool Active = MouseLookInUse() && !ForceRelease;
  if (Active == FLookLocked) return;
  // Stored before the lock is examined, so a conflict with another owner is logged once per change
  // and not in every frame. It also means that this flag alone does not prove control of the lock,
  // which is why Motion asks the lock itself.
  FLookLocked = Active;
  TTavrelContainer* C = Container();
  if (!C) return;
  TTavrelAbstractPointerLock& Lock = C->PointerLock();
  TTavrelUserInterface* Owner = Lock.Control();
  // Only a free lock or one already held here is touched. Releasing while another component
  // controls it would take the pointer away from that component.
  if (!Owner || Owner == this) {
    Lock.SetControl(Active ? this : nullptr);
    Lock.SetLocked(Active);
    if (GLogPointerLock)
      LogWriteFormatNoCategory(Active ? "Pointer lock (MouseLook) activation by %s(%s)"
                                      : "Pointer lock (MouseLook) release by %s(%s)",
                               Name(), ClassName());
  } else if (Active) {
    LogWarningFormatNoCategory(
        "Multiple components try to control pointer lock at the same time, this is not possible: %s(%s) and %s(%s)",
        Owner->Name(), Owner->ClassName(), Name(), ClassName());
  }
}

void TTavrelMouseLookNavigation::LeavePointerLock(bool DueToContainerChange) {
  // Cleared first, so that a later SyncPointerLock sees the state as off and can take the lock of
  // the next container.
  FLookLocked = false;
  // A container being destroyed takes its pointer lock with it.
  TTavrelContainer* C = Container();
  if (C && C->ComponentState().Contains(csDestroying)) C = nullptr;
  // Control is compared again because another component may hold this lock; then only our listener
  // is removed below.
  if (C && C->PointerLock().Control() == this) {
    C->PointerLock().SetControl(nullptr);
    C->PointerLock().SetLocked(false);
    if (GLogPointerLock)
      LogWriteFormatNoCategory(DueToContainerChange
                                   ? "Pointer lock (MouseLook) release by %s(%s) due to Container change"
                                   : "Pointer lock (MouseLook) release by %s(%s)",
                               Name(), ClassName());
  }
  // The container that got the listener is remembered apart from Container(), so the listener is
  // removed from the same lock it was added to. One that is being destroyed is just forgotten.
  if (FListenedContainer && FListenedContainer->ComponentState().Contains(csDestroying)) FListenedContainer = nullptr;
  if (FListenedContainer) {
    FListenedContainer->PointerLock().RemoveListener(
        TNotifyEvent(this, &TTavrelMouseLookNavigation::PointerLockListener));
    FListenedContainer = nullptr;
  }
}

void TTavrelMouseLookNavigation::SetContainer(TTavrelContainer* Value) {
  // Setting the same container again must not pass through LeavePointerLock, or an active mouse
  // look would lose the lock and have to take it anew.
  if (Value == Container()) {
    TTavrelNavigation::SetContainer(Value);
    return;
  }
  // The order matters: Container() must still be the old one while its lock is left, and must
  // already be the new one when SyncPointerLock looks for a lock to take.
  LeavePointerLock(true);
  TTavrelNavigation::SetContainer(Value);
  if (Value && !Value->ComponentState().Contains(csDestroying)) {
    Value->PointerLock().AddListener(TNotifyEvent(this, &TTavrelMouseLookNavigation::PointerLockListener));
    FListenedContainer = Value;
  }
  SyncPointerLock(false);
}

// A notification from the lock switches the mouse look wish itself off, and SetMouseLook then
// releases the lock. When mouse look is already off, SetMouseLook returns at once.
void TTavrelMouseLookNavigation::PointerLockListener(TObject*) { SetMouseLook(false); }

// Unlike the listener, this keeps FMouseLook set. The lock is given up now, and the next Update
// takes it again if MouseLookInUse still holds.
void TTavrelMouseLookNavigation::PointerLockLost() { SyncPointerLock(true); }

bool TTavrelMouseLookNavigation::Motion(const TInputMotion& Event) {
  if (TTavrelNavigation::Motion(Event)) return true;
  // MouseLookInUse stands before the uses of Container() because it guarantees a container. The
  // lock must be controlled by this object, otherwise the movement belongs to someone else and
  // stays unhandled.
  if (Event.FingerIndex != 0 || !MouseLookInUse() || !Container()->Focused() ||
      Container()->PointerLock().Control() != this)
    return false;
  TVector2 Delta = Event.Delta;
  if (Delta.X == 0 && Delta.Y == 0) return false;
  if (FInvertVerticalMouseLook) Delta.Y = -Delta.Y;
  // Sensitivity is radians per unit of movement. At the default 0.0017453292 a movement of 100
  // gives about 0.1745 radians, which is 10 degrees.
  Delta.X *= FMouseLookHorizontalSensitivity;
  Delta.Y *= FMouseLookVerticalSensitivity;
  ApplyLookDelta(Delta);
  return true;
}

void TTavrelMouseLookNavigation::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelNavigation::Update(SecondsPassed, HandleInput);
  // Focus of input, container size and the ability to operate can change without a call to this
  // class, so the lock is compared with them in every frame.
  SyncPointerLock(false);
}

TPropertyGroups TTavrelMouseLookNavigation::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "MouseLook" || PropertyName == "MouseLookHorizontalSensitivity" ||
      PropertyName == "MouseLookVerticalSensitivity" || PropertyName == "InvertVerticalMouseLook")
    return TPropertyGroups{pgBasic};
  return TTavrelNavigation::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// TTavrelWalkNavigation: construction and properties

TTavrelWalkNavigation::TTavrelWalkNavigation(TComponent* Owner) : TTavrelMouseLookNavigation(Owner) {
  // Shortcuts made with keyNone exist from the start but have no key until one is assigned, so
  // callers can use all sixteen pointers without a null check.
  FInputForward = MakeShortcut("Input_Forward", keyW, keyArrowUp);
  FInputBackward = MakeShortcut("Input_Backward", keyS, keyArrowDown);
  FInputLeftRotate = MakeShortcut("Input_LeftRotate", keyArrowLeft);
  FInputRightRotate = MakeShortcut("Input_RightRotate", keyArrowRight);
  FInputLeftStrafe = MakeShortcut("Input_LeftStrafe", keyA);
  FInputRightStrafe = MakeShortcut("Input_RightStrafe", keyD);
  FInputUpRotate = MakeShortcut("Input_UpRotate", keyNone);
  FInputDownRotate = MakeShortcut("Input_DownRotate", keyNone);
  FInputIncreasePreferredHeight = MakeShortcut("Input_IncreasePreferredHeight", keyNone);
  FInputDecreasePreferredHeight = MakeShortcut("Input_DecreasePreferredHeight", keyNone);
  FInputGravityUp = MakeShortcut("Input_GravityUp", keyNone);
  FInputMoveSpeedInc = MakeShortcut("Input_MoveSpeedInc", keyNumpadPlus, keyNone, "+");
  FInputMoveSpeedDec = MakeShortcut("Input_MoveSpeedDec", keyNumpadMinus, keyNone, "-");
  FInputJump = MakeShortcut("Input_Jump", keySpace);
  FInputCrouch = MakeShortcut("Input_Crouch", keyC);
  FInputRun = MakeShortcut("Input_Run", keyShift);
  // Mixing in the address gives navigations that live at the same time different states. The shift
  // drops low bits that alignment usually leaves equal, and a result of zero is replaced by 1.
  FRandomState ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this) >> 4);
  if (FRandomState == 0) FRandomState = 1;
}

TTavrelWalkNavigation::~TTavrelWalkNavigation() = default;

TInputShortcut* TTavrelWalkNavigation::MakeShortcut(const char* AName, TKey Key1, TKey Key2,
                                                    const std::string& KeyString) {
  // Passing this as the owner hands the shortcut's lifetime to the navigation, so the destructor
  // deletes nothing by hand.
  auto* S = new TInputShortcut(this);
  S->SetSubComponent(true);
  S->Assign(Key1, Key2, KeyString);
  S->SetName(AName);
  return S;
}

void TTavrelWalkNavigation::Publish(TPropertyTable& T) {
  using W = TTavrelWalkNavigation;
  T.Float("Radius", &W::Radius, &W::SetRadius, 0.25f);
  T.Float("RotationHorizontalSpeed", &W::RotationHorizontalSpeed, &W::SetRotationHorizontalSpeed, 2.6179938f);
  T.Float("RotationVerticalSpeed", &W::RotationVerticalSpeed, &W::SetRotationVerticalSpeed, 1.7453293f);
  T.Float("MoveHorizontalSpeed", &W::MoveHorizontalSpeed, &W::SetMoveHorizontalSpeed, 1.0f);
  T.Float("MoveVerticalSpeed", &W::MoveVerticalSpeed, &W::SetMoveVerticalSpeed, 1.0f);
  T.Float("MoveSpeed", &W::MoveSpeed, &W::SetMoveSpeed, 1.0f);
  T.Float("MoveSpeedMin", &W::MoveSpeedMin, &W::SetMoveSpeedMin, 0.01f);
  T.Float("MoveSpeedMax", &W::MoveSpeedMax, &W::SetMoveSpeedMax, 10000.0f);
  T.Float("MouseDraggingHorizontalRotationSpeed", &W::MouseDraggingHorizontalRotationSpeed,
          &W::SetMouseDraggingHorizontalRotationSpeed, 0.0017453292f);
  T.Float("MouseDraggingVerticalRotationSpeed", &W::MouseDraggingVerticalRotationSpeed,
          &W::SetMouseDraggingVerticalRotationSpeed, 0.0017453292f);
  T.Float("MouseDraggingMoveSpeed", &W::MouseDraggingMoveSpeed, &W::SetMouseDraggingMoveSpeed, 0.01f);
  T.Enum("MouseDragMode", &W::MouseDragMode, &W::SetMouseDragMode, mdWalkRotate);
  T.Bool("Gravity", &W::Gravity, &W::SetGravity, true);
  T.Float("PreferredHeight", &W::PreferredHeight, &W::SetPreferredHeight, 1.6f);
  T.Float("CrouchHeight", &W::CrouchHeight, &W::SetCrouchHeight, 0.5f);
  T.Float("GrowSpeed", &W::GrowSpeed, &W::SetGrowSpeed, 1.0f);
  T.Float("JumpMaxHeight", &W::JumpMaxHeight, &W::SetJumpMaxHeight, 1.0f);
  T.Float("JumpHorizontalSpeedMultiply", &W::JumpHorizontalSpeedMultiply, &W::SetJumpHorizontalSpeedMultiply, 2.0f);
  T.Float("JumpTime", &W::JumpTime, &W::SetJumpTime, 0.125f);
  T.Float("RunMultiplier", &W::RunMultiplier, &W::SetRunMultiplier, 2.0f);
  T.Bool("AllowSlowerRotations", &W::AllowSlowerRotations, &W::SetAllowSlowerRotations, true);
  T.Bool("CheckModsDown", &W::CheckModsDown, &W::SetCheckModsDown, true);
  T.Float("HeadBobbing", &W::HeadBobbing, &W::SetHeadBobbing, 0.02f);
  T.Float("HeadBobbingTime", &W::HeadBobbingTime, &W::SetHeadBobbingTime, 0.5f);
  T.Float("ClimbHeight", &W::ClimbHeight, &W::SetClimbHeight, 0.0f);
}

TPropertyGroups TTavrelWalkNavigation::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Gravity",
                                      "MoveSpeed",
                                      "Radius",
                                      "CrouchHeight",
                                      "PreferredHeight",
                                      "MoveHorizontalSpeed",
                                      "MoveVerticalSpeed",
                                      "MouseDraggingHorizontalRotationSpeed",
                                      "MouseDraggingVerticalRotationSpeed",
                                      "MouseDraggingMoveSpeed",
                                      "MouseDragMode",
                                      "RotationHorizontalSpeed",
                                      "RotationVerticalSpeed"};
  for (const char* B : Basic)
    if (PropertyName == B) return TPropertyGroups{pgBasic};
  return TTavrelMouseLookNavigation::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// Vectors, speed, turning

void TTavrelWalkNavigation::ClampPreferredHeight() {
  // A crouch height or a bobbing of 1 would divide by zero: nothing can be kept above the
  // sphere then, so the height stays as it is.
  const float Divisor = (1 - FHeadBobbing) * FCrouchHeight;
  if (Divisor == 0 || !std::isfinite(Divisor)) return;
  // Solves PreferredHeight * CrouchHeight * (1 - HeadBobbing) >= Radius * 1.01 for the height.
  // With radius 0.25, crouch 0.5 and bobbing 0.02 the divisor is 0.49 and the smallest height is
  // 0.2525 / 0.49, about 0.515. A greater height is left alone.
  const float M = Radius() * 1.01f / Divisor;
  if (std::isfinite(M) && FPreferredHeight < M) FPreferredHeight = M;
}

TVector3 TTavrelWalkNavigation::GravityUpLocal() const {
  TTavrelCamera* C = Camera();
  const TVector3 G = C->GravityUp();
  TTavrelTransform* P = C->UncheckedParent();
  // Gravity is given in world space, but steps work with the camera's own direction, which is
  // relative to its parent. Without a usable parent transform the world vector is taken as it is.
  if (!P || !C->World() || !P->HasWorldTransform()) return G;
  return P->WorldToLocalDirection(G).Normalize();
}

TVector3 TTavrelWalkNavigation::LeftVector() const {
  TTavrelCamera* C = Camera();
  // The order of the operands picks the side: with up (0,1,0) and direction (0,0,-1) this gives
  // (-1,0,0), and RightVector, with the operands swapped, gives (1,0,0).
  return TVector3::CrossProduct(C->Up(), C->Direction());
}

TVector3 TTavrelWalkNavigation::RightVector() const {
  TTavrelCamera* C = Camera();
  return TVector3::CrossProduct(C->Direction(), C->Up());
}

// Growth is by a power of ten, so one second makes the speed ten times greater, and two steps of
// half a second give the same as one whole. A speed already at or above the maximum is not pulled
// down.
void TTavrelWalkNavigation::SpeedUp(float Seconds) {
  if (FMoveSpeed < FMoveSpeedMax)
    FMoveSpeed = std::min(FMoveSpeedMax, static_cast<float>(FMoveSpeed * std::pow(10.0, double(Seconds))));
}

void TTavrelWalkNavigation::SlowDown(float Seconds) {
  // A speed at or below the minimum is left as it is, so a zero or negative speed set from outside
  // does not jump to the minimum.
  if (FMoveSpeed > FMoveSpeedMin)
    FMoveSpeed = std::max(FMoveSpeedMin, static_cast<float>(FMoveSpeed / std::pow(10.0, double(Seconds))));
}

void TTavrelWalkNavigation::SetViewChecked(const TVector3& Position, const TVector3& Direction,
                                           const TVector3& Up) {
  // A degenerate result (zero or non-finite vectors) never reaches the camera.
  auto Finite = [](const TVector3& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); };
  // Parallel direction and up vectors have a zero cross product and define no side, so they are
  // refused as well. A refused view is dropped whole and the camera keeps its last one.
  if (!Finite(Position) || !Finite(Direction) || !Finite(Up) || Direction.IsZero() || Up.IsZero() ||
      TVector3::CrossProduct(Direction, Up).IsZero())
    return;
  Camera()->SetWorldView(Position, Direction, Up, true);
}

void TTavrelWalkNavigation::AlignUpWithGravity() {
  TVector3 Pos, Dir, Up;
  Camera()->GetWorldView(Pos, Dir, Up);
  const TVector3 G = Camera()->GravityUp();
  if (G.IsZero()) return;
  // Looking straight along gravity would leave nothing after the projection below, so a sideways
  // direction is chosen instead. Otherwise the heading is kept and only its part along gravity is
  // removed.
  TVector3 NewDir = VectorsParallel(Dir, G) ? AnyOrthogonalVector(G) : Dir;
  MakeVectorOrthogonal(NewDir, G);
  SetViewChecked(Pos, NewDir, G);
}

void TTavrelWalkNavigation::ViewAndGravityAxis(TVector3& Position, TVector3& Direction, TVector3& Up,
                                               TVector3& G) const {
  Camera()->GetWorldView(Position, Direction, Up);
  G = Camera()->GravityUp();
  // Past 90 degrees between up and gravity-up the camera counts as upside down. Flipping the axis
  // keeps left and right, and up and down, as the user sees them. A zero gravity vector gives
  // angle 0 and stays zero for the callers to test.
  if (SafeAngleBetween(Up, G) > std::numbers::pi_v<float> / 2) G = -G;
}

void TTavrelWalkNavigation::TurnAroundGravity(float Angle) {
  TVector3 Pos, Dir, Up, G;
  ViewAndGravityAxis(Pos, Dir, Up, G);
  if (G.IsPerfectlyZero()) return;
  // Direction and up turn by the same angle around the same axis, so the tilt of the camera
  // against gravity does not change.
  SetViewChecked(Pos, RotatePointAroundAxisRad(Angle, Dir, G), RotatePointAroundAxisRad(Angle, Up, G));
}

// A positive angle turns left; the right-turn key passes a negative one. Around the camera's own
// up vector only the direction needs to change.
void TTavrelWalkNavigation::TurnHorizontally(float Angle) {
  if (FTurnAroundGravityUp) {
    TurnAroundGravity(Angle);
    return;
  }
  TVector3 Pos, Dir, Up;
  Camera()->GetWorldView(Pos, Dir, Up);
  SetViewChecked(Pos, RotatePointAroundAxisRad(Angle, Dir, Up), Up);
}

// A positive angle raises the view towards the gravity axis. Side points to the right and serves
// as the axis of rotation for both direction and up.
void TTavrelWalkNavigation::TurnVertically(float Angle) {
  TVector3 Pos, Dir, Up, G;
  ViewAndGravityAxis(Pos, Dir, Up, G);
  TVector3 Side = TVector3::CrossProduct(Dir, G);
  if (FTurnAroundGravityUp && !Side.IsZero()) {
    if (FMinAngleFromGravityUp != 0) {
      const float A = SafeAngleBetween(Dir, G);
      const float Pi = std::numbers::pi_v<float>;
      // A - Angle is the angle to gravity-up after the turn, kept between the minimum and pi minus
      // the minimum. With a minimum of 10 degrees, a view at 20 and a turn of 15, the result would
      // be 5, so the turn is cut to 10. A view that starts outside the range is brought back to
      // its edge.
      if (A - Angle < FMinAngleFromGravityUp)
        Angle = A - FMinAngleFromGravityUp;
      else if (A - Angle > Pi - FMinAngleFromGravityUp)
        Angle = A - (Pi - FMinAngleFromGravityUp);
    }
  } else {
    // Used when turning follows the camera itself, or when the view is parallel to gravity and the
    // cross product above gives no axis. The angle limit does not apply here.
    Side = TVector3::CrossProduct(Dir, Up);
  }
  if (Side.IsPerfectlyZero()) return;
  SetViewChecked(Pos, RotatePointAroundAxisRad(Angle, Dir, Side), RotatePointAroundAxisRad(Angle, Up, Side));
}

// ---------------------------------------------------------------------------------------------
// Steps

bool TTavrelWalkNavigation::RunHeld() const { return Container() && FInputRun->IsPressed(Container()); }

TModifierKeys TTavrelWalkNavigation::ModifiersBeyondRun(TModifierKeys Held) const {
  // With run on Shift, holding Shift leaves an empty set and movement goes on, while Ctrl remains
  // and counts as a foreign modifier.
  return Held - FInputRun->Modifiers();
}

void TTavrelWalkNavigation::StepHorizontally(TVector3 Dir, float Seconds, float Strength) {
  // Seconds is a scale as well as a time: drags and the 3D mouse pass their own strength in it,
  // and a negative value moves against Dir. With speeds of 1 and 0.016 seconds the step is 0.016,
  // doubled by running and doubled again during a jump at the defaults.
  float M = FMoveSpeed * FMoveHorizontalSpeed * Seconds * Strength;
  if (FIsJumping) M *= FJumpHorizontalSpeedMultiply;
  if (RunHeld()) M *= FRunMultiplier;
  // Walking forward while strafing makes two steps in one frame; the flag lets the phase advance
  // only once. At a bobbing time of 0.5 seconds a frame of 0.016 adds 0.032.
  if (!FIsJumping && HeadBobbingInUse() && !FBobbingDone) {
    if (FHeadBobbingTime != 0) FBobbingPhase += Seconds / FHeadBobbingTime;
    FBobbingDone = true;
  }
  if (FMoveLevelWithGravity) {
    const TVector3 G = GravityUpLocal();
    // A direction straight along gravity has no level part, so there is nothing to step along.
    if (VectorsParallel(Dir, G)) return;
    MakeVectorOrthogonal(Dir, G);
  }
  FMovedThisFrame = true;
  MoveBy(Dir * M, false, true);
}

void TTavrelWalkNavigation::StepVertically(float Seconds, float Sign) {
  // With gravity on, height belongs to the gravity step. So the jump and crouch keys that Update
  // also sends here move the camera only when flying.
  if (FGravity) return;
  const TVector3 Up = FMoveLevelWithGravity ? GravityUpLocal() : Camera()->Up();
  float D = Sign * FMoveSpeed * FMoveVerticalSpeed * Seconds;
  if (RunHeld()) D *= 2;
  MoveBy(Up * D, false, false);
}

bool TTavrelWalkNavigation::MouseDraggingAllowed() const {
  return TTavrelMouseLookNavigation::MouseDraggingAllowed() && !MouseLookInUse();
}

void TTavrelWalkNavigation::ApplyLookDelta(const TVector2& Delta) {
  // The X sign is flipped because positive angles turn left while a positive X delta should turn
  // right.
  TurnHorizontally(-Delta.X);
  TurnVertically(Delta.Y);
}

// ---------------------------------------------------------------------------------------------
// Input

void TTavrelWalkNavigation::KeyTurns(float SecondsPassed, float Factor) {
  TTavrelContainer* C = Container();
  if (FInputRightRotate->IsPressed(C)) TurnHorizontally(-FRotationHorizontalSpeed * SecondsPassed * Factor);
  if (FInputLeftRotate->IsPressed(C)) TurnHorizontally(FRotationHorizontalSpeed * SecondsPassed * Factor);
  if (FInputUpRotate->IsPressed(C)) TurnVertically(FRotationVerticalSpeed * SecondsPassed * Factor);
  if (FInputDownRotate->IsPressed(C)) TurnVertically(-FRotationVerticalSpeed * SecondsPassed * Factor);
}

void TTavrelWalkNavigation::WalkingDrag(const TVector2& D, float SecondsPassed) {
  const float Dead = 5;
  // The dead zone is subtracted, so moving starts from zero at its edge and does not jump. An
  // offset of 25 gives (25 - 5) * 0.01 = 0.2 of the speed of a held key.
  const float MX = std::fabs(D.X) >= Dead ? (std::fabs(D.X) - Dead) * FMouseDraggingMoveSpeed : 0;
  const float MY = std::fabs(D.Y) >= Dead ? (std::fabs(D.Y) - Dead) * FMouseDraggingMoveSpeed : 0;
  const TTavrelMouseButtons Buttons = Container()->MousePressed();
  const TVector3 Dir = Camera()->Direction();
  if (Buttons.Contains(buttonLeft)) {
    if (D.Y < -Dead) StepHorizontally(Dir, -MY * SecondsPassed, 1);
    // The reversed direction and the negative time cancel, so a positive Y offset moves along the
    // view and a negative one moves back. The vertical steps of the right button use the same pair
    // of signs.
    if (D.Y > Dead) StepHorizontally(-Dir, -MY * SecondsPassed, 1);
    if (std::fabs(D.X) > Dead) TurnHorizontally(-D.X * SecondsPassed * FMouseDraggingHorizontalRotationSpeed);
  } else if (Buttons.Contains(buttonRight)) {
    if (D.X < -Dead) StepHorizontally(LeftVector(), MX * SecondsPassed, 1);
    if (D.X > Dead) StepHorizontally(RightVector(), MX * SecondsPassed, 1);
    if (D.Y < -Dead) StepVertically(-MY * SecondsPassed, +1);
    if (D.Y > Dead) StepVertically(-MY * SecondsPassed, -1);
  }
}

void TTavrelWalkNavigation::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelMouseLookNavigation::Update(SecondsPassed, HandleInput);
  if (!CanOperate()) return;
  TTavrelContainer* C = Container();
  const TModifierKeys M = C ? ModifiersDown(C->Pressed()) : TModifierKeys{};
  // Cleared before any step of this frame, so that the first one may advance the bobbing phase
  // again.
  FBobbingDone = false;
  FMovedThisFrame = false;

  if (HandleInput && C) {
    if (EffectiveInput().Contains(niNormal)) {
      // Input is claimed as soon as normal input is enabled, even if no key is down. The walking
      // drag below still runs, since the outer test was made before this line.
      HandleInput = false;
      FIsCrouching = FGravity && FInputCrouch->IsPressed(C);
      if (FCheckModsDown && !ModifiersBeyondRun(M).Empty()) {
        // Foreign modifiers block steps and speed keys. Ctrl on its own still allows turning, at a
        // tenth of the speed; the comparison is exact, so Ctrl with Shift does nothing here.
        if (M == TModifierKeys{mkCtrl} && FAllowSlowerRotations) KeyTurns(SecondsPassed, 0.1f);
      } else {
        KeyTurns(SecondsPassed, 1);
        float Strength = 1;
        if (FInputForward->IsPressed(C, Strength)) StepHorizontally(Camera()->Direction(), SecondsPassed, Strength);
        // IsPressed may write its own strength into the variable, so it is reset before each
        // shortcut and one key's value cannot scale the next step.
        Strength = 1;
        if (FInputBackward->IsPressed(C, Strength))
          StepHorizontally(-Camera()->Direction(), SecondsPassed, Strength);
        Strength = 1;
        if (FInputRightStrafe->IsPressed(C, Strength)) StepHorizontally(RightVector(), SecondsPassed, Strength);
        Strength = 1;
        if (FInputLeftStrafe->IsPressed(C, Strength)) StepHorizontally(LeftVector(), SecondsPassed, Strength);
        if (FInputJump->IsPressed(C)) StepVertically(SecondsPassed, +1);
        if (FInputCrouch->IsPressed(C)) StepVertically(SecondsPassed, -1);
        if (FInputMoveSpeedInc->IsPressed(C)) SpeedUp(SecondsPassed);
        if (FInputMoveSpeedDec->IsPressed(C)) SlowDown(SecondsPassed);
        if (FInputIncreasePreferredHeight->IsPressed(C)) {
          // At a move speed of 1 the height changes by 0.2 per second. The clamp after each change
          // keeps it from sinking into the collision sphere.
          FPreferredHeight += 0.2f * FMoveSpeed * SecondsPassed;
          ClampPreferredHeight();
        }
        if (FInputDecreasePreferredHeight->IsPressed(C)) {
          FPreferredHeight -= 0.2f * FMoveSpeed * SecondsPassed;
          ClampPreferredHeight();
        }
      }
    }
    // A thumb control of a touch navigation holding the pointer drives the camera itself.
    TTavrelUserInterface* Captured = C->FingerCapture(0);
    const bool TouchControlCaptures =
        Captured && Captured->InheritsFrom(TTavrelTouchNavigation::TTavrelTouchControl::StaticClassInfo());
    if (DragFinger() != -1 && MouseDraggingAllowed() && !C->MousePressed().Empty() &&
        ModifiersBeyondRun(M).Empty() && FMouseDragMode == mdWalkRotate && !TouchControlCaptures) {
      HandleInput = false;
      WalkingDrag(C->MousePosition() - DragStartPosition(), SecondsPassed);
    }
  }

  // The ground flags describe this frame only. In the editor the gravity step is skipped, so both
  // stay false there.
  FIsOnGround = false;
  FIsWalkingOnGround = false;
  if (!RunningInEditor()) GravityStep(SecondsPassed);
}

bool TTavrelWalkNavigation::WheelPress(const TInputPressRelease& Event) {
  // One wheel notch counts as a thirtieth of a second of holding the key. For speed that is a
  // factor of about 1.08, so 30 notches make ten times; for the default horizontal turn it is 5
  // degrees, or 0.5 with Ctrl.
  const float Notch = 1.0f / 30;
  bool Handled = false;
  if (FInputMoveSpeedInc->IsEvent(Event)) {
    SpeedUp(Notch);
    Handled = true;
  }
  if (FInputMoveSpeedDec->IsEvent(Event)) {
    SlowDown(Notch);
    Handled = true;
  }
  const float F = Event.ModifiersDown == TModifierKeys{mkCtrl} ? 0.1f : 1.0f;
  if (FInputRightRotate->IsEvent(Event)) {
    TurnHorizontally(-FRotationHorizontalSpeed * Notch * F);
    Handled = true;
  }
  if (FInputLeftRotate->IsEvent(Event)) {
    TurnHorizontally(FRotationHorizontalSpeed * Notch * F);
    Handled = true;
  }
  if (FInputUpRotate->IsEvent(Event)) {
    TurnVertically(FRotationVerticalSpeed * Notch * F);
    Handled = true;
  }
  if (FInputDownRotate->IsEvent(Event)) {
    TurnVertically(-FRotationVerticalSpeed * Notch * F);
    Handled = true;
  }
  return Handled;
}

bool TTavrelWalkNavigation::Press(const TInputPressRelease& Event) {
  if (TTavrelMouseLookNavigation::Press(Event)) return true;
  if (Event.EventType == itKey && FCheckModsDown && !ModifiersBeyondRun(Event.ModifiersDown).Empty()) return false;
  if (Event.EventType == itMouseButton && MouseDraggingAllowed() && FMouseDragMode == mdNone) {
    // Without a drag mode the press must not start a drag. Returning false leaves the button press
    // free for others.
    SetDragFinger(-1);
    return false;
  }
  if (!EffectiveInput().Contains(niNormal) || !CanOperate()) return false;
  if (FInputGravityUp->IsEvent(Event)) {
    AlignUpWithGravity();
    return true;
  }
  // A jump that cannot start does not consume the event, so it can still be handled as a wheel
  // event or passed on.
  if (FInputJump->IsEvent(Event) && StartJump()) return true;
  if (Event.EventType == itMouseWheel) return WheelPress(Event);
  return false;
}

bool TTavrelWalkNavigation::Motion(const TInputMotion& Event) {
  const bool Handled = TTavrelMouseLookNavigation::Motion(Event);
  if (Handled || Event.FingerIndex != 0) return Handled;
  // With no button held the drag is over, so the finger is dropped before the test below could
  // turn the camera.
  if (Event.Pressed.Empty()) SetDragFinger(-1);
  if (DragFinger() != -1 && FMouseDragMode == mdRotate && CanOperate() && !MouseLookInUse()) {
    // The offset is measured from the container's stored pointer position, so each event turns by
    // its own movement and not by the distance from the press point.
    const TVector2 D = Event.Position - Container()->MousePosition();
    if (D.X != 0) TurnHorizontally(-D.X * FMouseDraggingHorizontalRotationSpeed);
    if (D.Y != 0) TurnVertically(D.Y * FMouseDraggingVerticalRotationSpeed);
    return true;
  }
  return false;
}

bool TTavrelWalkNavigation::SensorTranslation(float X, float Y, float Z, float Length, float SecondsPassed) {
  if (!EffectiveInput().Contains(ni3dMouse)) return false;
  // The scaled deflection is passed as the time of a step. With 0.016 seconds, length 100 and Z =
  // -100 the value is 0.016 * 100 / 5000 * 100 = 0.032, walked forward. Deflections up to 5 on an
  // axis are ignored, yet the event still counts as handled.
  const float M = SecondsPassed * Length / 5000;
  const TVector3 Dir = Camera()->Direction();
  if (Z > 5) StepHorizontally(-Dir, M * Z, 1);
  if (Z < -5) StepHorizontally(Dir, -M * Z, 1);
  if (X > 5) StepHorizontally(RightVector(), M * X, 1);
  if (X < -5) StepHorizontally(LeftVector(), -M * X, 1);
  if (Y > 5) StepVertically(M * Y, +1);
  if (Y < -5) StepVertically(-M * Y, -1);
  return true;
}

bool TTavrelWalkNavigation::SensorRotation(float X, float Y, float Z, float Angle, float SecondsPassed) {
  if (!EffectiveInput().Contains(ni3dMouse)) return false;
  // Each axis component must exceed 0.4 to turn, so a slight slant of the device's axis does not
  // mix the two turns. Z is not used, so the device cannot roll the camera.
  if (std::fabs(X) > 0.4f) TurnVertically(X * Angle * 2 * SecondsPassed);
  if (std::fabs(Y) > 0.4f) TurnHorizontally(Y * Angle * 2 * SecondsPassed);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterWalkNavigations() {
  auto Fly = std::make_unique<TRegisteredComponent>();
  Fly->ComponentClass = &TTavrelWalkNavigation::StaticClassInfo();
  Fly->Caption = {"Navigation", "Fly (Walk with Gravity=false)"};
  // Flying is the same class with gravity switched off at creation. The cast relies on
  // ComponentClass above naming this class, so the two must be changed together.
  Fly->OnCreate = TDelegate<void(TComponent*)>([](TComponent* C) {
    static_cast<TTavrelWalkNavigation*>(C)->SetGravity(false);
  });
  // Ownership of the entry moves to the registry here; Fly is empty afterwards and must not be
  // used again.
  RegisterSerializableComponent(std::move(Fly));
  RegisterSerializableComponent(TTavrelWalkNavigation::StaticClassInfo(), std::vector<std::string>{"Navigation", "Walk"});
}

}  // namespace tavrel
