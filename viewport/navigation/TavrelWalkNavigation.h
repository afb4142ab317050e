// First-person navigations. TTavrelMouseLookNavigation turns the camera by pointer movement while
// it holds the container's pointer lock. TTavrelWalkNavigation walks, strafes, turns, runs and
// (without gravity) flies with keys, drags, the wheel and a 3D mouse; with gravity it keeps the
// eye at a preferred height above the ground, falls, jumps, crouches and bobs the head.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelDelegates.h"
#include "base/TavrelPropertyAccess.h"
#include "math/TavrelVectors.h"
#include "viewport/navigation/TavrelNavigation.h"

namespace tavrel {

// Only pointers to these types appear below, so the declarations are enough and users of this
// header need not include theirs.
class TInputShortcut;
struct TTriangle;

// The global switch of the pointer-lock log lines (off by default).
bool LogPointerLock();
// Applies to all mouse look navigations at once, not to a single object.
void SetLogPointerLock(bool Value);

// What a mouse drag does in the walk navigation: walk and turn continuously away from the press
// point, turn by each movement's pixels, or nothing.
enum TMouseDragMode : uint8_t { mdWalkRotate, mdRotate, mdNone };
// Repeats the enumerators for the property table, which publishes MouseDragMode as an enum; a new
// mode has to be added in both lists.
TAVREL_ENUM(TMouseDragMode, mdWalkRotate, mdRotate, mdNone)

class TTavrelMouseLookNavigation : public TTavrelNavigation {
  TAVREL_COMPONENT(TTavrelMouseLookNavigation, TTavrelNavigation)

 public:
  explicit TTavrelMouseLookNavigation(TComponent* Owner);
  ~TTavrelMouseLookNavigation() override;
  static void Publish(TPropertyTable& T);

  bool MouseLook() const { return FMouseLook; }
  // Setting the value it already has does nothing. A change tries to take or release the pointer
  // lock at once.
  void SetMouseLook(bool Value);
  float MouseLookHorizontalSensitivity() const { return FMouseLookHorizontalSensitivity; }
  // Radians per unit of pointer movement. The value is not checked; a negative one reverses the
  // direction and zero stops the turn.
  void SetMouseLookHorizontalSensitivity(float Value) { FMouseLookHorizontalSensitivity = Value; }
  float MouseLookVerticalSensitivity() const { return FMouseLookVerticalSensitivity; }
  void SetMouseLookVerticalSensitivity(float Value) { FMouseLookVerticalSensitivity = Value; }
  bool InvertVerticalMouseLook() const { return FInvertVerticalMouseLook; }
  // Flips only the vertical part of mouse look; drags and keys keep their direction.
  void SetInvertVerticalMouseLook(bool Value) { FInvertVerticalMouseLook = Value; }

  // This navigation holds the container's pointer lock for mouse look.
  bool LookLocked() const { return FLookLocked; }
  // Mouse look is wanted and can work now (then the viewport picks at its centre).
  bool MouseLookInUse() const;

  // Returns true only if the base class handled the event or the camera was asked to turn. A
  // movement of zero stays unhandled.
  bool Motion(const TInputMotion& Event) override;
  void Update(float SecondsPassed, bool& HandleInput) override;
  // Moves the lock and the listener from the old container to the new one. An override in a
  // subclass must call this one, or the listener stays behind on the old container.
  void SetContainer(TTavrelContainer* Value) override;
  void PointerLockLost() override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  // Turns the camera by Delta radians (X horizontal, Y vertical); nothing here.
  virtual void ApplyLookDelta(const TVector2& Delta) {}
  // Call it after any change that may affect MouseLookInUse. Repeated calls without a change cost
  // only the comparison.
  void SyncPointerLock(bool ForceRelease);
  void BeforeDestruction() override;

 private:
  void PointerLockListener(TObject* Sender);
  // Gives up control and removes the listener, unlike SyncPointerLock, which leaves the listener
  // in place. The argument changes nothing but the log text.
  void LeavePointerLock(bool DueToContainerChange);

  // What the user asked for; FLookLocked below is the state last applied. They differ, for
  // example, while the container has no known size.
  bool FMouseLook = false;
  float FMouseLookHorizontalSensitivity = 0.0017453292f;
  float FMouseLookVerticalSensitivity = 0.0017453292f;
  bool FInvertVerticalMouseLook = false;
  bool FLookLocked = false;
  // The container whose pointer lock lists our listener.
  TTavrelContainer* FListenedContainer = nullptr;
};

// Adds walking, flying and gravity to mouse look. Input methods end in TurnHorizontally,
// TurnVertically, StepHorizontally and StepVertically, so a new input device should call these to
// get the angle limit, running, bobbing and levelling. FGravity decides whether vertical keys move
// the camera directly or leave the height to the gravity step.
class TTavrelWalkNavigation : public TTavrelMouseLookNavigation {
  TAVREL_COMPONENT(TTavrelWalkNavigation, TTavrelMouseLookNavigation)

 public:
  using TFallNotifyEvent = TDelegate<void(TTavrelWalkNavigation* Sender, float Height)>;

  explicit TTavrelWalkNavigation(TComponent* Owner);
  ~TTavrelWalkNavigation() override;
  static void Publish(TPropertyTable& T);

  // --- published
  float RotationHorizontalSpeed() const { return FRotationHorizontalSpeed; }
  void SetRotationHorizontalSpeed(float Value) { FRotationHorizontalSpeed = Value; }
  float RotationVerticalSpeed() const { return FRotationVerticalSpeed; }
  void SetRotationVerticalSpeed(float Value) { FRotationVerticalSpeed = Value; }
  float MoveHorizontalSpeed() const { return FMoveHorizontalSpeed; }
  void SetMoveHorizontalSpeed(float Value) { FMoveHorizontalSpeed = Value; }
  float MoveVerticalSpeed() const { return FMoveVerticalSpeed; }
  void SetMoveVerticalSpeed(float Value) { FMoveVerticalSpeed = Value; }
  float MoveSpeed() const { return FMoveSpeed; }
  // Stores the value as given. The minimum and maximum are applied only by SpeedUp and SlowDown,
  // so code may set a speed outside them.
  void SetMoveSpeed(float Value) override { FMoveSpeed = Value; }
  float MoveSpeedMin() const { return FMoveSpeedMin; }
  void SetMoveSpeedMin(float Value) { FMoveSpeedMin = Value; }
  float MoveSpeedMax() const { return FMoveSpeedMax; }
  void SetMoveSpeedMax(float Value) { FMoveSpeedMax = Value; }
  float MouseDraggingHorizontalRotationSpeed() const { return FMouseDraggingHorizontalRotationSpeed; }
  void SetMouseDraggingHorizontalRotationSpeed(float Value) { FMouseDraggingHorizontalRotationSpeed = Value; }
  float MouseDraggingVerticalRotationSpeed() const { return FMouseDraggingVerticalRotationSpeed; }
  void SetMouseDraggingVerticalRotationSpeed(float Value) { FMouseDraggingVerticalRotationSpeed = Value; }
  float MouseDraggingMoveSpeed() const { return FMouseDraggingMoveSpeed; }
  void SetMouseDraggingMoveSpeed(float Value) { FMouseDraggingMoveSpeed = Value; }
  TMouseDragMode MouseDragMode() const { return FMouseDragMode; }
  void SetMouseDragMode(TMouseDragMode Value) { FMouseDragMode = Value; }
  bool Gravity() const { return FGravity; }
  void SetGravity(bool Value) { FGravity = Value; }
  float PreferredHeight() const { return FPreferredHeight; }
  // Does not clamp. Call ClampPreferredHeight afterwards when the height, the radius, the crouch
  // height or the bobbing has changed.
  void SetPreferredHeight(float Value) override { FPreferredHeight = Value; }
  float CrouchHeight() const { return FCrouchHeight; }
  void SetCrouchHeight(float Value) { FCrouchHeight = Value; }
  float GrowSpeed() const { return FGrowSpeed; }
  void SetGrowSpeed(float Value) { FGrowSpeed = Value; }
  float JumpMaxHeight() const { return FJumpMaxHeight; }
  void SetJumpMaxHeight(float Value) { FJumpMaxHeight = Value; }
  float JumpHorizontalSpeedMultiply() const { return FJumpHorizontalSpeedMultiply; }
  void SetJumpHorizontalSpeedMultiply(float Value) { FJumpHorizontalSpeedMultiply = Value; }
  float JumpTime() const { return FJumpTime; }
  void SetJumpTime(float Value) { FJumpTime = Value; }
  float RunMultiplier() const { return FRunMultiplier; }
  void SetRunMultiplier(float Value) { FRunMultiplier = Value; }
  bool AllowSlowerRotations() const { return FAllowSlowerRotations; }
  void SetAllowSlowerRotations(bool Value) { FAllowSlowerRotations = Value; }
  bool CheckModsDown() const { return FCheckModsDown; }
  void SetCheckModsDown(bool Value) { FCheckModsDown = Value; }
  float HeadBobbing() const { return FHeadBobbing; }
  void SetHeadBobbing(float Value) override { FHeadBobbing = Value; }
  float HeadBobbingTime() const { return FHeadBobbingTime; }
  void SetHeadBobbingTime(float Value) override { FHeadBobbingTime = Value; }
  float ClimbHeight() const { return FClimbHeight; }
  void SetClimbHeight(float Value) override { FClimbHeight = Value; }

  // --- further state
  float MinAngleFromGravityUp() const { return FMinAngleFromGravityUp; }
  // In radians, measured from both gravity-up and its opposite. Zero switches the limit off in
  // TurnVertically.
  void SetMinAngleFromGravityUp(float Value) { FMinAngleFromGravityUp = Value; }
  bool TurnAroundGravityUp() const { return FTurnAroundGravityUp; }
  // When false, turns follow the camera's own axes: the camera may tip over, and the angle limit
  // is not applied.
  void SetTurnAroundGravityUp(bool Value) { FTurnAroundGravityUp = Value; }
  bool MoveLevelWithGravity() const { return FMoveLevelWithGravity; }
  // When false, a step follows the view direction, so walking forward while looking up also rises.
  void SetMoveLevelWithGravity(bool Value) { FMoveLevelWithGravity = Value; }
  float FallStartSpeed() const { return FFallStartSpeed; }
  void SetFallStartSpeed(float Value) { FFallStartSpeed = Value; }
  float FallAcceleration() const { return FFallAcceleration; }
  void SetFallAcceleration(float Value) { FFallAcceleration = Value; }
  bool FallTurnEffect() const { return FFallTurnEffect; }
  void SetFallTurnEffect(bool Value) { FFallTurnEffect = Value; }

  // --- body state (read-only)
  bool IsCrouching() const { return FIsCrouching; }
  bool IsJumping() const { return FIsJumping; }
  bool IsFalling() const { return FIsFalling; }
  // Cleared by each Update that can operate and set anew by the gravity step, so read it after
  // Update and not in the middle of one.
  bool IsOnGround() const { return FIsOnGround; }
  bool IsWalkingOnGround() const { return FIsWalkingOnGround; }
  bool HasGround() const { return FHasGround; }
  float GroundDistance() const { return FGroundDistance; }
  // A plain pointer that this class does not delete; it may be null.
  const TTriangle* GroundTriangle() const { return FGroundTriangle; }
  float FallSpeed() const { return FFallSpeed; }
  float FallTurnAngle() const { return FFallTurnAngle; }
  int32_t FallTurnSign() const { return FFallTurnSign; }
  float BobbingPhase() const { return FBobbingPhase; }
  float JumpRisen() const { return FJumpRisen; }

  // Called when a downward fall ends, with the height fallen along gravity-up.
  TFallNotifyEvent OnFallen;

  // --- the sixteen shortcuts (owned)
  TInputShortcut* Input_Forward() const { return FInputForward; }
  TInputShortcut* Input_Backward() const { return FInputBackward; }
  TInputShortcut* Input_LeftRotate() const { return FInputLeftRotate; }
  TInputShortcut* Input_RightRotate() const { return FInputRightRotate; }
  TInputShortcut* Input_LeftStrafe() const { return FInputLeftStrafe; }
  TInputShortcut* Input_RightStrafe() const { return FInputRightStrafe; }
  TInputShortcut* Input_UpRotate() const { return FInputUpRotate; }
  TInputShortcut* Input_DownRotate() const { return FInputDownRotate; }
  TInputShortcut* Input_IncreasePreferredHeight() const { return FInputIncreasePreferredHeight; }
  TInputShortcut* Input_DecreasePreferredHeight() const { return FInputDecreasePreferredHeight; }
  TInputShortcut* Input_GravityUp() const { return FInputGravityUp; }
  TInputShortcut* Input_MoveSpeedInc() const { return FInputMoveSpeedInc; }
  TInputShortcut* Input_MoveSpeedDec() const { return FInputMoveSpeedDec; }
  TInputShortcut* Input_Jump() const { return FInputJump; }
  TInputShortcut* Input_Crouch() const { return FInputCrouch; }
  TInputShortcut* Input_Run() const { return FInputRun; }

  // --- operations
  TSceneNavigationKind SceneNavigationKind() const override { return snWalk; }
  // Lowers nothing, raises PreferredHeight so that the crouched, bobbing eye stays above the
  // collision sphere.
  void ClampPreferredHeight() override;
  // Gravity-up in the space of the camera's parent, the space in which Camera()->Direction() is
  // given. Needs a camera, as do the two side vectors below.
  TVector3 GravityUpLocal() const;
  TVector3 LeftVector() const;
  TVector3 RightVector() const;
  // The argument is how long the key was held; each second multiplies the speed by ten, up to
  // MoveSpeedMax.
  void SpeedUp(float Seconds);
  void SlowDown(float Seconds);
  // Straightens the camera: up becomes gravity-up and the heading is kept as far as possible. Does
  // nothing when gravity-up is zero.
  void AlignUpWithGravity();
  void TurnHorizontally(float Angle);
  // In radians, positive looks up. The turn may be shortened by MinAngleFromGravityUp.
  void TurnVertically(float Angle);
  // Strength scales the step for analog input; 1 is a fully pressed key. Dir is taken by value
  // because levelling changes it.
  void StepHorizontally(TVector3 Dir, float Seconds, float Strength);
  // Sign is +1 for up and -1 for down. Has no effect while gravity is on.
  void StepVertically(float Seconds, float Sign);
  float StandingEyeHeight() const;
  float EyeHeight() const;
  // One percent of the eye height, so an eye height of 1.6 gives a margin of 0.016.
  float EyeHeightMargin() const { return EyeHeight() * 0.01f; }
  // Starts a jump when standing on the ground with gravity; false otherwise.
  bool StartJump();

  bool Press(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  bool SensorRotation(float X, float Y, float Z, float Angle, float SecondsPassed) override;
  bool SensorTranslation(float X, float Y, float Z, float Length, float SecondsPassed) override;
  void Update(float SecondsPassed, bool& HandleInput) override;
  // Falling and held keys advance with the time passed to Update, not with events, so the
  // navigation does not agree to wait for input.
  bool AllowSuspendForInput() const override { return false; }
  // Refused during mouse look, so that one pointer movement does not turn the camera twice.
  bool MouseDraggingAllowed() const override;
  bool MoveAllowed(const TVector3& OldPosition, const TVector3& ProposedNewPosition, TVector3& NewPosition,
                   bool BecauseOfGravity, bool CheckClimbHeight) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void ApplyLookDelta(const TVector2& Delta) override;

 private:
  TInputShortcut* MakeShortcut(const char* AName, TKey Key1, TKey Key2 = keyNone, const std::string& KeyString = {});
  // Bobbing needs the ground, so flying has none, whatever HeadBobbing is set to.
  bool HeadBobbingInUse() const { return FGravity && FHeadBobbing != 0; }
  bool RunHeld() const;
  // The held modifiers outside those that the run shortcut's keys are.
  TModifierKeys ModifiersBeyondRun(TModifierKeys Held) const;
  void KeyTurns(float SecondsPassed, float Factor);
  void WalkingDrag(const TVector2& D, float SecondsPassed);
  bool WheelPress(const TInputPressRelease& Event);
  // The world view and the gravity axis, negated for an upside-down camera.
  void ViewAndGravityAxis(TVector3& Position, TVector3& Direction, TVector3& Up, TVector3& G) const;
  // Turns around the world gravity-up, whatever TurnAroundGravityUp says.
  void TurnAroundGravity(float Angle);
  // The common exit of the turning methods: an unusable view is dropped and the camera is left
  // unchanged.
  void SetViewChecked(const TVector3& Position, const TVector3& Direction, const TVector3& Up);
  int32_t RandomSign();

  // Gravity.
  void GravityStep(float SecondsPassed);
  void QueryGround();
  bool OnGroundTest() const;
  bool JumpStep(float SecondsPassed);
  bool GrowStep(float SecondsPassed);
  bool FallStep(float SecondsPassed);
  bool FallTurnFade(float SecondsPassed);
  bool BobbingReturn(float SecondsPassed);
  void FallEnded();

  // Radians per second while a key is held; this default is 150 degrees, and the vertical one is
  // 100.
  float FRotationHorizontalSpeed = 2.6179938f;
  float FRotationVerticalSpeed = 1.7453293f;
  float FMoveHorizontalSpeed = 1.0f;
  float FMoveVerticalSpeed = 1.0f;
  float FMoveSpeed = 1.0f;
  float FMoveSpeedMin = 0.01f;
  float FMoveSpeedMax = 10000.0f;
  // The unit depends on the drag mode. With mdRotate it is radians per unit moved, with
  // mdWalkRotate radians per second for each unit of offset. An offset of 100 thus turns 10
  // degrees once in the first case and 10 degrees every second in the second.
  float FMouseDraggingHorizontalRotationSpeed = 0.0017453292f;
  float FMouseDraggingVerticalRotationSpeed = 0.0017453292f;
  // Share of the key speed gained per unit of offset beyond the dead zone of 5. An offset of 105
  // gives 100 * 0.01 = 1, the speed of a held key.
  float FMouseDraggingMoveSpeed = 0.01f;
  TMouseDragMode FMouseDragMode = mdWalkRotate;
  bool FGravity = true;
  float FPreferredHeight = 1.6f;
  // A factor on the preferred height, not a height: 1.6 * 0.5 puts the crouched eye at 0.8 before
  // bobbing.
  float FCrouchHeight = 0.5f;
  float FGrowSpeed = 1.0f;
  float FJumpMaxHeight = 1.0f;
  // Applied to horizontal steps only while FIsJumping is set, and multiplied with RunMultiplier,
  // so both defaults together give four times the speed.
  float FJumpHorizontalSpeedMultiply = 2.0f;
  float FJumpTime = 0.125f;
  float FRunMultiplier = 2.0f;
  // Matters only while FCheckModsDown is true, because the slower turning of held keys is the
  // exception to that check.
  bool FAllowSlowerRotations = true;
  bool FCheckModsDown = true;
  float FHeadBobbing = 0.02f;
  // Seconds of walking in which the phase grows by 1. Zero stops the phase and avoids a division
  // by zero.
  float FHeadBobbingTime = 0.5f;
  float FClimbHeight = 0;

  float FMinAngleFromGravityUp = 0.17453292f;
  bool FTurnAroundGravityUp = true;
  bool FMoveLevelWithGravity = true;
  // These two flags last for one frame. Update clears them, and StepHorizontally sets the first
  // when the phase advances and the second when it makes a step.
  bool FBobbingDone = false;
  bool FMovedThisFrame = false;
  bool FIsCrouching = false;

  bool FHasGround = false;
  float FGroundDistance = 0;
  const TTriangle* FGroundTriangle = nullptr;
  bool FIsOnGround = false;
  bool FIsWalkingOnGround = false;
  bool FIsFalling = false;
  TVector3 FFallStartPosition;
  float FFallSpeed = 0;
  float FFallStartSpeed = 0.5f;
  float FFallAcceleration = 1.0833334f;
  bool FFallTurnEffect = true;
  int32_t FFallTurnSign = 0;
  float FFallTurnAngle = 0;
  bool FIsJumping = false;
  float FJumpRisen = 0;
  float FBobbingPhase = 0;
  // The constructor mixes the object's address into this starting value and keeps the result from
  // being zero.
  uint32_t FRandomState = 0x9E3779B9u;

  // Filled by the constructor and owned by this component, so callers may change the keys of a
  // shortcut but must not delete it.
  TInputShortcut* FInputForward = nullptr;
  TInputShortcut* FInputBackward = nullptr;
  TInputShortcut* FInputLeftRotate = nullptr;
  TInputShortcut* FInputRightRotate = nullptr;
  TInputShortcut* FInputLeftStrafe = nullptr;
  TInputShortcut* FInputRightStrafe = nullptr;
  TInputShortcut* FInputUpRotate = nullptr;
  TInputShortcut* FInputDownRotate = nullptr;
  TInputShortcut* FInputIncreasePreferredHeight = nullptr;
  TInputShortcut* FInputDecreasePreferredHeight = nullptr;
  TInputShortcut* FInputGravityUp = nullptr;
  TInputShortcut* FInputMoveSpeedInc = nullptr;
  TInputShortcut* FInputMoveSpeedDec = nullptr;
  TInputShortcut* FInputJump = nullptr;
  TInputShortcut* FInputCrouch = nullptr;
  TInputShortcut* FInputRun = nullptr;
};

// The design-file registrations "Navigation" / "Fly (Walk with Gravity=false)" and
// "Navigation" / "Walk" (called by RegisterNavigations).
void RegisterWalkNavigations();

}  // namespace tavrel
