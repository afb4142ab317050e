// The design navigations of a viewport (design mode only) and the viewport's making of them.
#include "viewport/TavrelInternalDesignNavigations.h"

#include "base/TavrelFormat.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIPointerLock.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUITextControl.h"
#include "viewport/TavrelViewport.h"

namespace tavrel {

namespace {
// The right mouse button with Ctrl and Shift tested and Required held, no second button.
void AssignRightButton(TInputShortcut* Shortcut, TModifierKeys Required) {
  // No key is bound and the wheel is left out, so the mouse button alone can trigger the shortcut.
  Shortcut->Assign(keyNone, keyNone, std::string(), true, buttonRight, mwNone);
  // Both modifiers are tested even when Required is empty, so an empty set asks for neither to be
  // held. This keeps rotating (no modifier) and moving (Shift) apart in the examine navigation,
  // although both use the right button.
  Shortcut->SetMouseButtonCheckModifiers(TModifierKeys{mkCtrl, mkShift});
  Shortcut->SetMouseButtonModifiers(Required);
  Shortcut->SetMouseButton2Use(false);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TTavrelWalkNavigationDesign

TTavrelWalkNavigationDesign::TTavrelWalkNavigationDesign(TComponent* Owner) : TTavrelWalkNavigation(Owner) {
  // Publish gives these same values as the defaults of its properties, so a change here has to be
  // made there too.
  SetInput(TNavigationInputs{niNormal, ni3dMouse});
  SetGravity(false);
  SetMoveSpeed(10);
  SetMinAngleFromGravityUp(0);
  SetCheckCollisions(false);
  // Flying up and down.
  Input_Jump()->Assign(keyE);
  // Only the keys of jump and crouch are replaced; with gravity off, they serve to move
  // vertically.
  Input_Crouch()->Assign(keyQ);

  // The rectangle takes its size from the label inside it, so a longer caption widens the notice,
  // and the label's padding of 20 makes the margin. Both have this navigation as owner.
  FSpeedRectangle = new TTavrelRectangleControl(this);
  FSpeedRectangle->MakeTransient();
  FSpeedRectangle->SetAutoSizeToChildren(true);
  FSpeedRectangle->SetExists(false);
  FSpeedRectangle->SetColor({0, 0, 0, 0.25f});
  FSpeedRectangle->AnchorHorizontal(hpMiddle);
  FSpeedRectangle->AnchorVertical(vpMiddle);
  ApplyFallbackLook(FSpeedRectangle);
  InsertFront(FSpeedRectangle);
  FSpeedLabel = new TTavrelLabel(this);
  FSpeedLabel->MakeTransient();
  FSpeedLabel->SetColor({1, 1, 1, 1});
  FSpeedLabel->SetFontSize(50);
  FSpeedLabel->SetPadding(20);
  FSpeedLabel->AnchorHorizontal(hpMiddle);
  FSpeedLabel->AnchorVertical(vpMiddle);
  FSpeedRectangle->InsertFront(FSpeedLabel);
}

void TTavrelWalkNavigationDesign::Publish(TPropertyTable& T) {
  using C = TTavrelWalkNavigationDesign;
  T.Set("Input", &C::Input, &C::SetInput, TNavigationInputs{niNormal, ni3dMouse});
  T.Bool("Gravity", &C::Gravity, &C::SetGravity, false);
  T.Float("MoveSpeed", &C::MoveSpeed, &C::SetMoveSpeed, 10.0f);
  T.Float("MinAngleFromGravityUp", &C::MinAngleFromGravityUp, &C::SetMinAngleFromGravityUp, 0.0f);
  T.Bool("CheckCollisions", &C::CheckCollisions, &C::SetCheckCollisions, false);
  // Press and Release flip these two with the right button, so their values describe a drag in
  // progress and are kept out of saved designs.
  T.Bool("MouseLook", &C::MouseLook, &C::SetMouseLook, false).NotStored();
  T.Bool("ZoomEnabled", &C::ZoomEnabled, &C::SetZoomEnabled, false).NotStored();
}

bool TTavrelWalkNavigationDesign::Press(const TInputPressRelease& Event) {
  // The time is taken before the base class sees the event, because the base may handle the speed
  // shortcut and end this method on the next line.
  if (Input_MoveSpeedInc()->IsEvent(Event) || Input_MoveSpeedDec()->IsEvent(Event)) FSpeedChangeTime = ReadTimer();
  if (TTavrelWalkNavigation::Press(Event)) return true;
  if (!Event.IsMouseButton(buttonRight)) return false;
  // While some control holds the pointer lock, the right button is left unhandled and no mouse
  // look begins.
  if (Container() && Container()->PointerLock().Control()) return false;
  SetMouseLook(true);
  // For as long as the button is held, the wheel changes the speed, so zooming with it has to be
  // off. Release undoes both.
  SetZoomEnabled(false);
  Input_MoveSpeedInc()->Assign(keyNumpadPlus, keyNone, "+", false, buttonLeft, mwUp);
  Input_MoveSpeedDec()->Assign(keyNumpadMinus, keyNone, "-", false, buttonLeft, mwDown);
  return true;
}

bool TTavrelWalkNavigationDesign::Release(const TInputPressRelease& Event) {
  if (TTavrelWalkNavigation::Release(Event)) return true;
  if (!Event.IsMouseButton(buttonRight)) return false;
  SetMouseLook(false);
  SetZoomEnabled(true);
  // Outside a drag the wheel, plus and minus must not change the speed, so the shortcuts stay
  // empty until the next Press.
  Input_MoveSpeedInc()->Clear();
  Input_MoveSpeedDec()->Clear();
  return true;
}

void TTavrelWalkNavigationDesign::Update(float SecondsPassed, bool& HandleInput) {
  // The base runs first, so the caption below shows the speed as this update left it.
  TTavrelWalkNavigation::Update(SecondsPassed, HandleInput);
  float Value = 0;
  // A held key renews the time in each update, so the notice starts to fade only after the key is
  // let go.
  if (Container() &&
      (Input_MoveSpeedInc()->IsPressed(Container(), Value) || Input_MoveSpeedDec()->IsPressed(Container(), Value)))
    FSpeedChangeTime = ReadTimer();
  if (FSpeedChangeTime == 0) return;
  const double Since = TimerSecondsSince(FSpeedChangeTime);
  FSpeedRectangle->SetExists(Since < 1);
  if (Since >= 1) return;
  FSpeedLabel->SetCaption(Format("Speed %f", MoveSpeed()));
  // Full strength for a quarter of a second, then a linear fade that starts at 1 without a jump.
  // At 0.625 seconds, Fade is 0.375 / 0.75 = 0.5, giving the rectangle an alpha of 0.125 and the
  // label 0.5.
  const float Fade = Since < 0.25 ? 1.0f : static_cast<float>((1 - Since) / 0.75);
  FSpeedRectangle->SetColor({0, 0, 0, 0.25f * Fade});
  FSpeedLabel->SetColor({1, 1, 1, Fade});
}

// ---------------------------------------------------------------------------------------------
// TTavrelExamineNavigationDesign, TTavrel2DNavigationDesign

TTavrelExamineNavigationDesign::TTavrelExamineNavigationDesign(TComponent* Owner)
    : TTavrelExamineNavigation(Owner) {
  SetRotationAccelerate(false);
  SetCheckCollisions(false);
  AssignRightButton(Input_Rotate(), TModifierKeys{});
  AssignRightButton(Input_Move(), TModifierKeys{mkShift});
  Input_Zoom()->Clear();
}

void TTavrelExamineNavigationDesign::Publish(TPropertyTable& T) {
  using C = TTavrelExamineNavigationDesign;
  T.Bool("RotationAccelerate", &C::RotationAccelerate, &C::SetRotationAccelerate, false);
  T.Bool("CheckCollisions", &C::CheckCollisions, &C::SetCheckCollisions, false);
}

TTavrel2DNavigationDesign::TTavrel2DNavigationDesign(TComponent* Owner) : TTavrel2DNavigation(Owner) {
  AssignRightButton(Input_Move(), TModifierKeys{});
  Input_Zoom()->Clear();
}

void TTavrel2DNavigationDesign::Publish(TPropertyTable& T) {
  using C = TTavrel2DNavigationDesign;
  T.Enum("MouseButtonMove", &C::MouseButtonMove, &C::SetMouseButtonMove, buttonRight);
}

// ---------------------------------------------------------------------------------------------
// The viewport's design navigations

void TTavrelViewport::CreateDesignNavigations() {
  FDesignNavigations[dnFly] = new TTavrelWalkNavigationDesign(this);
  FDesignNavigations[dnExamine] = new TTavrelExamineNavigationDesign(this);
  FDesignNavigations[dn2D] = new TTavrel2DNavigationDesign(this);
  // Behind all other children, in this order; only the current one exists.
  for (int I = 2; I >= 0; --I) {
    // The viewport keeps using these pointers, to tell design navigations from the design's own in
    // IsNavigationChild; its Notification clears an entry when that navigation is destroyed.
    TTavrelNavigation* N = FDesignNavigations[I];
    N->MakeTransient();
    N->SetSubComponent(true);
    N->SetName(std::string("InternalDesignNavigations") + std::to_string(I));
    N->SetExists(I == FDesignNavigationType);
    // Each insertion goes behind the one before, so counting down leaves index 0 rearmost.
    InsertBack(N);
  }
}

}  // namespace tavrel
