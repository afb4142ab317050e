// The examine navigation turns, moves and zooms the model in front of the camera (keys, mouse
// drags, the wheel, pinch and pan gestures, a 3D mouse; rotation may keep spinning), and the 2D
// navigation is the same control set up for flat views. Both move only the camera.
#pragma once

#include <memory>

#include "math/TavrelQuaternions.h"
#include "viewport/navigation/TavrelInternalCameraGestures.h"
#include "viewport/navigation/TavrelNavigation.h"

namespace tavrel {

// The camera as a transformation of the model: the world seen by the camera is the world rotated
// by Rotation around Center, then moved by Translation.
struct TExamineView {
  TVector3 Translation;
  TQuaternion Rotation;
  TVector3 Center;
  bool Changed = false;

  void SetTranslation(const TVector3& Value) {
    if (TVector3::PerfectlyEquals(Translation, Value)) return;
    Translation = Value;
    Changed = true;
  }
  void SetRotation(const TQuaternion& Value) {
    if (Rotation.X == Value.X && Rotation.Y == Value.Y && Rotation.Z == Value.Z && Rotation.W == Value.W) return;
    Rotation = Value;
    Changed = true;
  }
};

class TTavrelExamineNavigation : public TTavrelNavigation {
  TAVREL_COMPONENT(TTavrelExamineNavigation, TTavrelNavigation)

 public:
  explicit TTavrelExamineNavigation(TComponent* Owner);
  ~TTavrelExamineNavigation() override;
  static void Publish(TPropertyTable& T);

  // --- properties
  bool RotationEnabled() const { return FRotationEnabled; }
  void SetRotationEnabled(bool Value) { FRotationEnabled = Value; }
  bool MoveEnabled() const { return FMoveEnabled; }
  void SetMoveEnabled(bool Value) { FMoveEnabled = Value; }
  bool RotationAccelerate() const { return FRotationAccelerate; }
  // A change also stops spinning.
  void SetRotationAccelerate(bool Value);
  bool ExactMovement() const { return FExactMovement; }
  void SetExactMovement(bool Value) { FExactMovement = Value; }
  bool AutoCenterOfRotation() const { return FAutoCenterOfRotation; }
  void SetAutoCenterOfRotation(bool Value) override { FAutoCenterOfRotation = Value; }
  // The bound viewpoint's centre of rotation, as the scene gives it (kept, not used to rotate).
  const TVector3& CenterOfRotation() const { return FCenterOfRotation; }
  void SetCenterOfRotation(const TVector3& Value) override { FCenterOfRotation = Value; }
  float DragMoveSpeed() const { return FDragMoveSpeed; }
  void SetDragMoveSpeed(float Value) { FDragMoveSpeed = Value; }
  float KeysMoveSpeed() const { return FKeysMoveSpeed; }
  void SetKeysMoveSpeed(float Value) { FKeysMoveSpeed = Value; }
  float RotationAccelerationSpeed() const { return FRotationAccelerationSpeed; }
  void SetRotationAccelerationSpeed(float Value) { FRotationAccelerationSpeed = Value; }
  float RotationSpeed() const { return FRotationSpeed; }
  void SetRotationSpeed(float Value) { FRotationSpeed = Value; }
  float ZoomSpeed() const { return FZoomSpeed; }
  void SetZoomSpeed(float Value) { FZoomSpeed = Value; }
  // The mouse button of "Input_Move".
  TTavrelMouseButton MouseButtonMove() const;
  void SetMouseButtonMove(TTavrelMouseButton Value);

  // Angular velocities around X, Y and Z (radians per second before RotationSpeed).
  const TVector3& SpinVelocity() const { return FSpinVelocity; }
  bool TurntableMode() const { return FTurntableMode; }
  void SetTurntableMode(bool Value) { FTurntableMode = Value; }

  // --- shortcuts (Axis 0..2, Increase: the "Inc" one)
  TInputShortcut* MoveInput(int Axis, bool Increase) const { return FInputsMove[Axis][Increase ? 1 : 0]; }
  TInputShortcut* RotateInput(int Axis, bool Increase) const { return FInputsRotate[Axis][Increase ? 1 : 0]; }
  TInputShortcut* Input_ScaleLarger() const { return FInputScaleLarger; }
  TInputShortcut* Input_ScaleSmaller() const { return FInputScaleSmaller; }
  TInputShortcut* Input_Home() const { return FInputHome; }
  TInputShortcut* Input_StopRotating() const { return FInputStopRotating; }
  TInputShortcut* Input_Rotate() const { return FInputRotate; }
  TInputShortcut* Input_Move() const { return FInputMove; }
  TInputShortcut* Input_Zoom() const { return FInputZoom; }

  // --- the view
  void ReadView(TExamineView& View) const;
  void WriteView(const TExamineView& View);
  TVector3 RotationCenter() const;
  TVector3 Translation() const;
  void SetTranslation(const TVector3& Value);
  // Stops spinning; false when it was not spinning.
  bool StopSpinning();
  // The view of the whole NavigationBox along -Z with +Y up, with its gravity up.
  void GoHome();

  bool Zoom(float Factor) override;

  // --- TSceneNavigation
  TSceneNavigationKind SceneNavigationKind() const override { return snExamine; }

  // --- the control
  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  bool SensorRotation(float X, float Y, float Z, float Angle, float SecondsPassed) override;
  bool SensorTranslation(float X, float Y, float Z, float Length, float SecondsPassed) override;
  void Update(float SecondsPassed, bool& HandleInput) override;
  bool AllowSuspendForInput() const override { return false; }
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 private:
  TInputShortcut* MakeShortcut(const std::string& Name);
  void RotateStep(TExamineView& View, int Axis, float Direction, float SecondsPassed);
  void DragRotation(TExamineView& View, const TVector2& OldPosition, const TVector2& NewPosition, float Dpi);
  void DragMove(TExamineView& View, const TVector2& OldPosition, const TVector2& NewPosition, float Dpi);
  void GestureChanged(TTavrelPinchPanGestureRecognizer* Sender);

  bool FRotationEnabled = true;
  bool FMoveEnabled = true;
  bool FRotationAccelerate = true;
  bool FExactMovement = true;
  bool FAutoCenterOfRotation = true;
  TVector3 FCenterOfRotation;
  float FDragMoveSpeed = 1;
  float FKeysMoveSpeed = 1;
  float FRotationAccelerationSpeed = 5;
  float FRotationSpeed = 1;
  float FZoomSpeed = 1;
  TVector3 FSpinVelocity;
  bool FTurntableMode = false;

  TInputShortcut* FInputsMove[3][2] = {};
  TInputShortcut* FInputsRotate[3][2] = {};
  TInputShortcut* FInputScaleLarger = nullptr;
  TInputShortcut* FInputScaleSmaller = nullptr;
  TInputShortcut* FInputHome = nullptr;
  TInputShortcut* FInputStopRotating = nullptr;
  TInputShortcut* FInputRotate = nullptr;
  TInputShortcut* FInputMove = nullptr;
  TInputShortcut* FInputZoom = nullptr;
  std::unique_ptr<TTavrelPinchPanGestureRecognizer> FPinchPanGestureRecognizer;
};

// The examine navigation for flat 2D views: a plain left drag moves, the wheel zooms, nothing
// rotates.
class TTavrel2DNavigation : public TTavrelExamineNavigation {
  TAVREL_COMPONENT(TTavrel2DNavigation, TTavrelExamineNavigation)

 public:
  explicit TTavrel2DNavigation(TComponent* Owner);
  static void Publish(TPropertyTable& T);
};

}  // namespace tavrel
