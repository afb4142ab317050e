/*
 * Turns input into camera changes by treating the camera as a movable model. Each turning or
 * moving path loads the camera into a TExamineView with ReadView, edits it through the view's
 * setters and calls WriteView only if Changed was set. Zooming bypasses that view and goes through
 * Zoom to the base class, so a view still in hand must be written first. Keys and spinning are
 * handled per frame in Update, drags and touch gestures in Motion, and 3D mouse input in the two
 * sensor methods. FSpinVelocity is what carries a rotation over from one frame to the next.
 */
#include "viewport/navigation/TavrelExamineNavigation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "transform/TavrelCamera.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelUIContainer.h"
#include "viewport/TavrelViewport.h"

namespace tavrel {

namespace {

const TVector3 ExamineAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Axis is an unchecked index 0..2 and Angle is in radians. The side on which callers multiply the
// result matters: Q * Rotation turns around the camera's axes, Rotation * Q around the model's
// own.
TQuaternion AxisRotation(int Axis, float Angle) { return QuaternionFromAxisAngle(ExamineAxes[Axis], Angle, false); }

// Sets the default binding of a drag shortcut: Button with Ctrl and Shift looked at and Required
// held, optionally a second button the same way; then makes it current.
void AssignDrag(TInputShortcut* S, TTavrelMouseButton Button, TModifierKeys Required, bool Second = false,
                TTavrelMouseButton Button2 = buttonLeft, TModifierKeys Required2 = {}) {
  S->Assign(keyNone, keyNone, std::string(), true, Button);
  S->DefaultMouseButtonCheckModifiers = TModifierKeys{mkCtrl, mkShift};
  S->DefaultMouseButtonModifiers = Required;
  S->DefaultMouseButton2Use = Second;
  S->DefaultMouseButton2 = Button2;
  S->DefaultMouseButton2CheckModifiers = Second ? TModifierKeys{mkCtrl, mkShift} : TModifierKeys{};
  S->DefaultMouseButton2Modifiers = Required2;
  S->MakeDefault();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TInputShortcut* TTavrelExamineNavigation::MakeShortcut(const std::string& Name) {
  // The navigation is passed as the owner, so the shortcut fields are plain pointers that nothing
  // in this class deletes.
  auto* S = new TInputShortcut(this);
  S->SetSubComponent(true);
  S->SetName(Name);
  return S;
}

TTavrelExamineNavigation::TTavrelExamineNavigation(TComponent* Owner) : TTavrelNavigation(Owner) {
  SetZoomEnabled(true);
  static const char* const AxisNames[3] = {"X", "Y", "Z"};
  // The arrow keys appear in both tables on purpose: Update tells moving from rotating by whether
  // Ctrl is held. The Z shortcuts exist but start without a key.
  static const TKey MoveKeys[3][2] = {{keyArrowLeft, keyArrowRight}, {keyArrowDown, keyArrowUp}, {keyNone, keyNone}};
  static const TKey RotateKeys[3][2] = {{keyArrowUp, keyArrowDown}, {keyArrowLeft, keyArrowRight}, {keyNone, keyNone}};
  for (int Axis = 0; Axis < 3; ++Axis)
    for (int Inc = 0; Inc < 2; ++Inc) {
      const std::string Suffix = std::string(AxisNames[Axis]) + (Inc ? "Inc" : "Dec");
      FInputsMove[Axis][Inc] = MakeShortcut("Input_Move" + Suffix);
      FInputsMove[Axis][Inc]->Assign(MoveKeys[Axis][Inc]);
      FInputsRotate[Axis][Inc] = MakeShortcut("Input_Rotate" + Suffix);
      FInputsRotate[Axis][Inc]->Assign(RotateKeys[Axis][Inc]);
    }
  FInputScaleLarger = MakeShortcut("Input_ScaleLarger");
  FInputScaleLarger->Assign(keyNumpadPlus, keyNone, "+");
  FInputScaleSmaller = MakeShortcut("Input_ScaleSmaller");
  FInputScaleSmaller->Assign(keyNumpadMinus, keyNone, "-");
  FInputHome = MakeShortcut("Input_Home");
  FInputHome->Assign(keyNone);
  FInputStopRotating = MakeShortcut("Input_StopRotating");
  FInputStopRotating->Assign(keySpace, keyNone, std::string(), true, buttonLeft);

  // The three drags share the left button and differ by modifier: plain left rotates, Shift+left
  // or middle moves, Ctrl+left or right zooms. Since Ctrl and Shift are both checked, a Shift+left
  // drag does not match the rotate binding.
  FInputRotate = MakeShortcut("Input_Rotate");
  AssignDrag(FInputRotate, buttonLeft, {});
  FInputMove = MakeShortcut("Input_Move");
  AssignDrag(FInputMove, buttonMiddle, {}, true, buttonLeft, TModifierKeys{mkShift});
  FInputZoom = MakeShortcut("Input_Zoom");
  AssignDrag(FInputZoom, buttonRight, {}, true, buttonLeft, TModifierKeys{mkCtrl});

  FPinchPanGestureRecognizer = std::make_unique<TTavrelPinchPanGestureRecognizer>();
  // The callback holds a bare this, which is sound because the recognizer is owned by this object
  // and dies with it.
  FPinchPanGestureRecognizer->OnGestureChanged = {this, &TTavrelExamineNavigation::GestureChanged};
}

TTavrelExamineNavigation::~TTavrelExamineNavigation() = default;

void TTavrelExamineNavigation::Publish(TPropertyTable& T) {
  using C = TTavrelExamineNavigation;
  // The last arguments repeat the starting values of the fields (for ZoomEnabled, the one set in
  // the constructor), so a change to one must be made to the other.
  T.Bool("RotationEnabled", &C::RotationEnabled, &C::SetRotationEnabled, true);
  T.Bool("MoveEnabled", &C::MoveEnabled, &C::SetMoveEnabled, true);
  T.Bool("ZoomEnabled", &C::ZoomEnabled, &C::SetZoomEnabled, true);
  T.Bool("RotationAccelerate", &C::RotationAccelerate, &C::SetRotationAccelerate, true);
  T.Bool("ExactMovement", &C::ExactMovement, &C::SetExactMovement, true);
  T.Bool("AutoCenterOfRotation", &C::AutoCenterOfRotation, &C::SetAutoCenterOfRotation, true);
  T.Float("DragMoveSpeed", &C::DragMoveSpeed, &C::SetDragMoveSpeed, 1.0f);
  T.Float("KeysMoveSpeed", &C::KeysMoveSpeed, &C::SetKeysMoveSpeed, 1.0f);
  T.Float("RotationAccelerationSpeed", &C::RotationAccelerationSpeed, &C::SetRotationAccelerationSpeed, 5.0f);
  T.Float("RotationSpeed", &C::RotationSpeed, &C::SetRotationSpeed, 1.0f);
  T.Float("ZoomSpeed", &C::ZoomSpeed, &C::SetZoomSpeed, 1.0f);
}

void TTavrelExamineNavigation::SetRotationAccelerate(bool Value) {
  // Setting the value it already has leaves a running spin alone. A real change must clear the
  // velocity, because Update applies it without looking at FRotationAccelerate.
  if (FRotationAccelerate == Value) return;
  FRotationAccelerate = Value;
  FSpinVelocity = TVector3(0, 0, 0);
}

TTavrelMouseButton TTavrelExamineNavigation::MouseButtonMove() const { return FInputMove->MouseButton(); }
void TTavrelExamineNavigation::SetMouseButtonMove(TTavrelMouseButton Value) { FInputMove->SetMouseButton(Value); }

TPropertyGroups TTavrelExamineNavigation::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "MoveEnabled" || PropertyName == "RotationEnabled" || PropertyName == "RotationAccelerate" ||
      PropertyName == "ExactMovement")
    return TPropertyGroups{pgBasic};
  return TTavrelNavigation::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// The view

TVector3 TTavrelExamineNavigation::RotationCenter() const {
  // An empty box has no centre, so the world origin is the pivot then, as it is when automatic
  // centring is off.
  if (!FAutoCenterOfRotation) return TVector3(0, 0, 0);
  const TBox3D Box = EffectiveModelBox();
  return Box.IsEmpty() ? TVector3(0, 0, 0) : Box.Center();
}

void TTavrelExamineNavigation::ReadView(TExamineView& View) const {
  // Derives the model's transformation from the camera: the model's rotation is the inverse of the
  // camera's, and Translation is what remains once the pivot is accounted for. With no rotation,
  // Center (1, 0, 0) and Position (1, 0, 10), Translation is (0, 0, -10) - (1, 0, 0) = (-1, 0,
  // -10). Changing Rotation alone then turns the model around Center, which keeps its place in
  // front of the camera.
  TVector3 Position, Direction, Up;
  Camera()->CurrentWorldView(Position, Direction, Up);
  View.Rotation = OrientationQuaternionFromDirectionUp(Direction, Up, TVector3(0, 0, -1), TVector3(0, 1, 0))
                      .Conjugate();
  View.Center = RotationCenter();
  View.Translation = View.Rotation.Rotate(View.Center - Position) - View.Center;
  // Loading is not an edit. Clearing the flag lets callers skip WriteView when no setter altered a
  // value.
  View.Changed = false;
}

void TTavrelExamineNavigation::WriteView(const TExamineView& View) {
  // Exact inverse of ReadView, using the Center stored in the view instead of asking for it again,
  // so both directions share one pivot. For the example there, -(Translation + Center) is (0, 0,
  // 10), and adding Center gives Position (1, 0, 10) back.
  const TQuaternion Inverse = View.Rotation.Conjugate();
  const TVector3 Position = View.Center + Inverse.Rotate(-(View.Translation + View.Center));
  const TVector3 Direction = Inverse.Rotate(TVector3(0, 0, -1));
  const TVector3 Up = Inverse.Rotate(TVector3(0, 1, 0));
  Camera()->SetWorldView(Position, Direction, Up, true);
}

TVector3 TTavrelExamineNavigation::Translation() const {
  TExamineView V;
  ReadView(V);
  return V.Translation;
}

void TTavrelExamineNavigation::SetTranslation(const TVector3& Value) {
  TExamineView V;
  ReadView(V);
  V.SetTranslation(Value);
  if (V.Changed) WriteView(V);
}

// Applies ZoomSpeed in one place; the key, drag, pinch and 3D mouse callers in this class pass
// factors without it.
bool TTavrelExamineNavigation::Zoom(float Factor) { return TTavrelNavigation::Zoom(Factor * FZoomSpeed); }

bool TTavrelExamineNavigation::StopSpinning() {
  if (TVector3::PerfectlyEquals(FSpinVelocity, TVector3(0, 0, 0))) return false;
  FSpinVelocity = TVector3(0, 0, 0);
  return true;
}

void TTavrelExamineNavigation::GoHome() {
  TTavrelCamera* C = Camera();
  if (!C) return;
  TVector3 Position, Direction, Up, GravityUp;
  // Axis 2 with false is the -Z view direction, and axis 1 with true is +Y up.
  CameraViewpointForWholeScene(NavigationBox(), 2, 1, false, true, Position, Direction, Up, GravityUp);
  C->SetWorldView(Position, Direction, Up, true);
  C->SetGravityUp(GravityUp);
}

// ---------------------------------------------------------------------------------------------
// Per frame

void TTavrelExamineNavigation::RotateStep(TExamineView& View, int Axis, float Direction, float SecondsPassed) {
  // With acceleration on, a held key changes only the velocity and Update does the turning. At the
  // default 5, a key held for 0.1 s adds 0.5, and the limit of 6 is reached after 1.2 s. Without
  // acceleration the view turns directly and stops with the key.
  if (!FRotationEnabled) return;
  if (FRotationAccelerate)
    FSpinVelocity[Axis] =
        std::clamp(FSpinVelocity[Axis] + Direction * FRotationAccelerationSpeed * SecondsPassed, -6.0f, 6.0f);
  else
    View.SetRotation(AxisRotation(Axis, Direction * FRotationSpeed * SecondsPassed) * View.Rotation);
}

void TTavrelExamineNavigation::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelNavigation::Update(SecondsPassed, HandleInput);
  if (!CanOperate()) return;
  TExamineView V;
  ReadView(V);

  // The spin is applied before the keys are read, so velocity gained in this frame shows in the
  // next one. Nothing here slows it down: it runs until it is stopped or countered by the opposite
  // key.
  if (FRotationEnabled && !TVector3::PerfectlyEquals(FSpinVelocity, TVector3(0, 0, 0))) {
    const float R = SecondsPassed * FRotationSpeed;
    TQuaternion Rotation = V.Rotation;
    if (FSpinVelocity.X != 0) Rotation = AxisRotation(0, FSpinVelocity.X * R) * Rotation;
    if (FSpinVelocity.Y != 0) {
      const TQuaternion Q = AxisRotation(1, FSpinVelocity.Y * R);
      // In turntable mode the Y turn goes on the right, around the model's own Y axis, so that
      // axis keeps its direction on screen.
      Rotation = FTurntableMode ? Rotation * Q : Q * Rotation;
    }
    if (FSpinVelocity.Z != 0) Rotation = AxisRotation(2, FSpinVelocity.Z * R) * Rotation;
    // Products of quaternions drift from unit length through rounding, and a spin multiplies again
    // every frame.
    V.SetRotation(Rotation.LazyNormalize());
  }

  TTavrelContainer* C = Container();
  if (HandleInput && EffectiveInput().Contains(niNormal) && C) {
    // The step grows with the model, so large and small models cross the view at a similar pace:
    // an average size of 10 at speed 1 gives 0.2 units in a 0.02 s frame.
    const float MoveStep = FKeysMoveSpeed * EffectiveModelBox().AverageSizeOr(false, 1) * SecondsPassed;
    const TModifierKeys Modifiers = ModifiersDown(C->Pressed());
    // The modifiers must match exactly: Ctrl alone moves, none rotates, and Ctrl+Shift does
    // neither.
    if (FMoveEnabled && Modifiers == TModifierKeys{mkCtrl}) {
      for (int Axis = 0; Axis < 3; ++Axis)
        for (int Inc = 0; Inc < 2; ++Inc)
          if (FInputsMove[Axis][Inc]->IsPressed(C)) {
            // Starts from the value the previous key left in V, so two keys held together, such as
            // right and up, add up to a diagonal move. Clearing HandleInput does not end the
            // loops; it keeps the zoom keys below from acting in the same frame.
            TVector3 T = V.Translation;
            T[Axis] += Inc ? MoveStep : -MoveStep;
            V.SetTranslation(T);
            HandleInput = false;
          }
    } else if (FRotationEnabled && Modifiers == TModifierKeys{}) {
      for (int Axis = 0; Axis < 3; ++Axis)
        for (int Inc = 0; Inc < 2; ++Inc)
          if (FInputsRotate[Axis][Inc]->IsPressed(C)) {
            RotateStep(V, Axis, Inc ? 1.0f : -1.0f, SecondsPassed);
            HandleInput = false;
          }
    }
  }
  // Must come before Zoom, which changes the camera itself; writing V afterwards would put back
  // the state read before the zoom.
  if (V.Changed) WriteView(V);

  if (HandleInput && EffectiveInput().Contains(niNormal) && C) {
    if (FInputScaleLarger->IsPressed(C)) {
      Zoom(300 * SecondsPassed);
      HandleInput = false;
    }
    if (FInputScaleSmaller->IsPressed(C)) {
      Zoom(-300 * SecondsPassed);
      HandleInput = false;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Input

bool TTavrelExamineNavigation::Press(const TInputPressRelease& Event) {
  if (TTavrelNavigation::Press(Event)) return true;
  // The container's pressed keys are preferred, and the event's own modifiers serve when there is
  // no container. With any modifier held the press is not taken here; the Shift and Ctrl drags are
  // recognized later, in Motion.
  const TModifierKeys Modifiers = Container() ? ModifiersDown(Container()->Pressed()) : Event.ModifiersDown;
  if (!CanOperate() || Modifiers != TModifierKeys{}) return false;
  const TNavigationInputs Inputs = EffectiveInput();
  if (Inputs.Contains(niGesture) && Event.EventType == itMouseButton && FPinchPanGestureRecognizer->Press(Event))
    return true;
  if (!Inputs.Contains(niNormal)) return false;
  // By default this is also the plain left button, which starts a drag. The press is reported as
  // handled only if it really stopped a spin.
  if (FInputStopRotating->IsEvent(Event)) return StopSpinning();
  if (FInputHome->IsEvent(Event)) {
    GoHome();
    return true;
  }
  return false;
}

bool TTavrelExamineNavigation::Release(const TInputPressRelease& Event) {
  if (TTavrelNavigation::Release(Event)) return true;
  // Other event types must not reach the recognizer, which would take their FingerIndex for a
  // lifted finger. The result is true only for the release that ends a two-finger gesture.
  return EffectiveInput().Contains(niGesture) && Event.EventType == itMouseButton &&
         FPinchPanGestureRecognizer->Release(Event);
}

void TTavrelExamineNavigation::DragRotation(TExamineView& View, const TVector2& O, const TVector2& N, float Dpi) {
  // Turns around Y for horizontal motion and around X for vertical motion, by Speed radians per
  // Dpi pixels: 96 pixels at 96 Dpi and Speed 1 make one radian. In turntable mode the Y turn is
  // around the model's own axis.
  auto XYRotation = [&](float Speed) {
    const TQuaternion Qy = AxisRotation(1, (N.X - O.X) * Speed / Dpi);
    const TQuaternion Qx = AxisRotation(0, (O.Y - N.Y) * Speed / Dpi);
    return FTurntableMode ? Qx * View.Rotation * Qy : Qx * Qy * View.Rotation;
  };
  // Without a usable size the formulas below would divide by zero, so the plain pixel-based
  // rotation is used.
  if (!ContainerSizeKnown() || ContainerWidth() == 0 || ContainerHeight() == 0) {
    View.SetRotation(XYRotation(FRotationSpeed));
    return;
  }
  if (FTurntableMode) {
    // Dpi cancels out against the division in XYRotation, leaving one full turn per container
    // width: at width 800 and speed 1, a drag of 200 pixels turns by a quarter. Vertical motion
    // uses the width too, so both directions turn equally fast.
    View.SetRotation(XYRotation(FRotationSpeed * Dpi * 2 * std::numbers::pi_v<float> / ContainerWidth()));
    return;
  }
  const float W = ContainerWidth() / 2.0f, H = ContainerHeight() / 2.0f;
  const float A1 = std::atan2((O.Y - H) / H, (O.X - W) / W);
  const float A2 = std::atan2((N.Y - H) / H, (N.X - W) / W);
  float T = A1 - A2;
  // Takes the short way round where atan2 jumps from pi to -pi: angles 3.0 and -3.0 differ by 6.0,
  // which becomes about -0.28 instead of nearly a full turn.
  if (T > std::numbers::pi_v<float>) T -= 2 * std::numbers::pi_v<float>;
  else if (T < -std::numbers::pi_v<float>) T += 2 * std::numbers::pi_v<float>;
  const TVector2 M = (O + N) * 0.5f;
  // R is how far the middle of the motion lies from the container's centre, capped at 1. It blends
  // two rotations: at the centre the drag only tilts the model, at the edge it only rolls it
  // around the view axis, and halfway out each counts half.
  const float R = std::min(1.0f, std::sqrt(((M.X - W) / W) * ((M.X - W) / W) + ((M.Y - H) / H) * ((M.Y - H) / H)));
  const TQuaternion Free = XYRotation((1 - R) * FRotationSpeed);
  View.SetRotation(QuaternionFromAxisAngle(TVector3(0, 0, -1), R * T, false) * Free);
}

void TTavrelExamineNavigation::DragMove(TExamineView& View, const TVector2& O, const TVector2& N, float Dpi) {
  TTavrelViewport* Viewport = InternalViewport();
  const TBox3D Box = EffectiveModelBox();
  if (FExactMovement && Viewport && !Box.IsEmpty()) {
    TTavrelCamera* C = Camera();
    // Only in this straight view do the world's X and Y match the screen's. The difference of the
    // two world positions is then the translation itself, and the grabbed point stays under the
    // pointer: from (2, 1) to (5, 1) moves by (3, 0, 0).
    if (C->ProjectionType() == ptOrthographic && TVector3::Equals(C->Direction(), TVector3(0, 0, -1)) &&
        TVector3::Equals(C->Up(), TVector3(0, 1, 0))) {
      const TVector2 OldWorld = Viewport->PositionTo2DWorld(O, true);
      const TVector2 NewWorld = Viewport->PositionTo2DWorld(N, true);
      View.SetTranslation(View.Translation +
                          TVector3(NewWorld.X - OldWorld.X, NewWorld.Y - OldWorld.Y, 0));
      return;
    }
  }
  // Otherwise the move is estimated from the model's size: with an average size of 10 and speed 1,
  // a drag of 96 pixels at 96 Dpi moves 5 units.
  const float Size = FDragMoveSpeed * Box.AverageSizeOr(false, 1);
  View.SetTranslation(View.Translation -
                      TVector3((O.X - N.X) * Size / (2 * Dpi), (O.Y - N.Y) * Size / (2 * Dpi), 0));
}

bool TTavrelExamineNavigation::Motion(const TInputMotion& Event) {
  if (TTavrelNavigation::Motion(Event)) return true;
  TTavrelContainer* C = Container();
  const float Dpi = C ? C->Dpi() : 96;
  // Asked before the drag tests, so the recognizer keeps its finger positions current during
  // one-finger motion too, and a two-finger gesture does not also drag.
  if (EffectiveInput().Contains(niGesture) && FPinchPanGestureRecognizer->Motion(Event)) return true;
  if (!C || C->MousePressed() == TTavrelMouseButtons{} || !MouseDraggingAllowed() ||
      DragFinger() != static_cast<int32_t>(Event.FingerIndex) || !CanOperate())
    return false;

  // The first enabled drag whose shortcut is pressed wins, in the order rotate, zoom, move. A
  // disabled one is passed over, so its button can serve a later one.
  if (FRotationEnabled && FInputRotate->IsPressed(C)) {
    TExamineView V;
    ReadView(V);
    DragRotation(V, Event.OldPosition, Event.Position, Dpi);
    if (V.Changed) WriteView(V);
    return true;
  }
  if (ZoomEnabled() && FInputZoom->IsPressed(C))
    return Zoom((Event.OldPosition.Y - Event.Position.Y) * 30 / (2 * Dpi));
  if (FMoveEnabled && FInputMove->IsPressed(C)) {
    TExamineView V;
    ReadView(V);
    DragMove(V, Event.OldPosition, Event.Position, Dpi);
    if (V.Changed) WriteView(V);
    return true;
  }
  return false;
}

void TTavrelExamineNavigation::GestureChanged(TTavrelPinchPanGestureRecognizer* Sender) {
  const float Dpi = Container() ? Container()->Dpi() : 100;
  if (Sender->Gesture() == gsPinch) {
    const float F = Sender->PinchScaleFactor();
    // Fingers meeting at one point give no finite zoom.
    if (!ZoomEnabled() || !(F > 0) || !std::isfinite(F)) return;
    // Makes spreading and pinching symmetric: a factor of 2 gives 1 and a factor of 0.5 gives -1,
    // while 1 gives 0.
    const float B = F > 1 ? F - 1 : -(1 / F - 1);
    Zoom(20 * B * (FTurntableMode ? 1.0f : 3.0f));
  } else if (Sender->Gesture() == gsPan) {
    const TBox3D Box = EffectiveModelBox();
    if (!FMoveEnabled || Box.IsEmptyOrZero()) return;
    const float Size = FDragMoveSpeed * Box.AverageSize();
    const TVector2 Pan = Sender->PanOffset();
    TExamineView V;
    ReadView(V);
    // PanOffset is previous minus current position, so subtracting it moves the model along with
    // the fingers.
    V.SetTranslation(V.Translation - TVector3(Size * Pan.X / (2 * Dpi), Size * Pan.Y / (2 * Dpi), 0));
    if (V.Changed) WriteView(V);
  }
}

bool TTavrelExamineNavigation::SensorTranslation(float X, float Y, float Z, float Length, float SecondsPassed) {
  if (TTavrelNavigation::SensorTranslation(X, Y, Z, Length, SecondsPassed)) return true;
  if (!EffectiveInput().Contains(ni3dMouse) || !FMoveEnabled) return false;
  const TBox3D Box = EffectiveModelBox();
  if (Box.IsEmptyOrZero()) return false;
  const float Moved = SecondsPassed * Length / 5000;
  const float Size = Box.AverageSize();
  TExamineView V;
  ReadView(V);
  bool Acted = false;
  // Deflections of 5 or less are ignored on each axis by itself, so a device at rest does not
  // creep. Beyond that the move grows with deflection, Length and time: X 50, Length 100, 0.02 s
  // and size 10 give 0.2 units.
  if (std::fabs(X) > 5) {
    V.SetTranslation(V.Translation + TVector3(Size * X * Moved, 0, 0));
    Acted = true;
  }
  if (std::fabs(Y) > 5) {
    V.SetTranslation(V.Translation + TVector3(0, Size * Y * Moved, 0));
    Acted = true;
  }
  // Written before the Z part for the same reason as in Update: Zoom works on the camera, not on
  // V.
  if (V.Changed) WriteView(V);
  if (std::fabs(Z) > 5) {
    Zoom(Z * Moved * 30 * 0.5f);
    Acted = true;
  }
  return Acted;
}

bool TTavrelExamineNavigation::SensorRotation(float X, float Y, float Z, float Angle, float SecondsPassed) {
  if (TTavrelNavigation::SensorRotation(X, Y, Z, Angle, SecondsPassed)) return true;
  if (!EffectiveInput().Contains(ni3dMouse) || !FRotationEnabled) return false;
  const float G = FRotationSpeed * SecondsPassed * Angle;
  TExamineView V;
  ReadView(V);
  bool Acted = false;
  if (std::fabs(X) > 0.4f) {
    V.SetRotation(AxisRotation(0, X * G) * V.Rotation);
    Acted = true;
  }
  if (std::fabs(Y) > 0.4f) {
    const TQuaternion Q = AxisRotation(1, Y * G);
    // Builds on the X turn already stored in V, so the turns of one call combine instead of
    // replacing each other.
    V.SetRotation(FTurntableMode ? V.Rotation * Q : Q * V.Rotation);
    Acted = true;
  }
  // A turn around the view axis would tip the model's Y axis sideways, so turntable mode ignores
  // it.
  if (std::fabs(Z) > 0.4f && !FTurntableMode) {
    V.SetRotation(AxisRotation(2, Z * G) * V.Rotation);
    Acted = true;
  }
  if (V.Changed) WriteView(V);
  return Acted;
}

// ---------------------------------------------------------------------------------------------
// 2D

TTavrel2DNavigation::TTavrel2DNavigation(TComponent* Owner) : TTavrelExamineNavigation(Owner) {
  // Turning this off disables the spin, key, drag and 3D mouse rotations at once and frees the
  // plain left drag for moving. The second move binding and the zoom drag are removed; the
  // inherited zoom keys stay.
  SetRotationEnabled(false);
  TInputShortcut* Move = Input_Move();
  Move->DefaultMouseButtonUse = true;
  Move->DefaultMouseButton = buttonLeft;
  Move->DefaultMouseButtonCheckModifiers = TModifierKeys{mkCtrl, mkShift};
  Move->DefaultMouseButtonModifiers = {};
  Move->DefaultMouseButton2Use = false;
  Move->MakeDefault();
  Input_Zoom()->Clear(false);
}

void TTavrel2DNavigation::Publish(TPropertyTable& T) {
  // Publishes the property again with false, to agree with the constructor.
  T.Bool("RotationEnabled", &TTavrel2DNavigation::RotationEnabled, &TTavrel2DNavigation::SetRotationEnabled, false);
}

}  // namespace tavrel
