/*
 * Ties a navigation to its parent viewport and moves that viewport's camera. Permission comes
 * first: CanOperate looks at the viewport, its mode and its camera, and EffectiveInput hands out
 * an empty input set when the answer is no. Movement runs from MoveBy through MoveTo, which
 * converts to world coordinates, to MoveAllowed, which asks the viewport and then OnMoveCheck.
 * Zoom either resizes an orthographic view or makes such a move. Mouse button presses record a
 * drag in FDragFinger and FDragStartPosition, and a release clears the finger.
 */
#include "viewport/navigation/TavrelNavigation.h"

#include <cmath>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelComponentSerialize.h"
#include "transform/TavrelCamera.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelUIContainer.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelExamineNavigation.h"
#include "viewport/navigation/TavrelWalkNavigation.h"

namespace tavrel {

namespace {

// The shortcut gets the navigation as its owner, which is why the raw pointers kept in
// FInputZoomIn and FInputZoomOut are not deleted by this class.
TInputShortcut* MakeWheelShortcut(TTavrelNavigation* Owner, const char* Name, TMouseWheelDirection Wheel) {
  auto* S = new TInputShortcut(Owner);
  S->SetSubComponent(true);
  S->SetName(Name);
  S->Assign(keyNone, keyNone, std::string(), false, buttonLeft, Wheel);
  return S;
}

}  // namespace

TTavrelNavigation::TTavrelNavigation(TComponent* Owner) : TTavrelUserInterface(Owner) {
  FRadius = 0.25f;
  FInput = AllNavigationInputs();
  FNavigationBox = TBox3D::Empty();
  FCheckCollisions = true;
  FDragFinger = -1;
  SetFullSize(true);
  SetEditorSelectOnHover(false);
  FInputZoomIn = MakeWheelShortcut(this, "Input_ZoomIn", mwUp);
  FInputZoomOut = MakeWheelShortcut(this, "Input_ZoomOut", mwDown);
}

TTavrelNavigation::~TTavrelNavigation() = default;

void TTavrelNavigation::Publish(TPropertyTable& T) {
  T.Bool("FullSize", &TTavrelNavigation::FullSize, &TTavrelNavigation::SetFullSize, true);
  T.Bool("EditorSelectOnHover", &TTavrelNavigation::EditorSelectOnHover, &TTavrelNavigation::SetEditorSelectOnHover,
         false);
  T.Bool("ZoomEnabled", &TTavrelNavigation::ZoomEnabled, &TTavrelNavigation::SetZoomEnabled, false);
  T.Bool("CheckCollisions", &TTavrelNavigation::CheckCollisions, &TTavrelNavigation::SetCheckCollisions, true);
}

// ---------------------------------------------------------------------------------------------
// The viewport and camera

TTavrelViewport* TTavrelNavigation::InternalViewport() const {
  TTavrelUserInterface* P = Parent();
  return P && P->InheritsFrom(TTavrelViewport::StaticClassInfo()) ? static_cast<TTavrelViewport*>(P) : nullptr;
}

TTavrelViewport* TTavrelNavigation::GetViewport() const {
  TTavrelUserInterface* P = Parent();
  if (!P) return nullptr;
  if (P->InheritsFrom(TTavrelViewport::StaticClassInfo())) return static_cast<TTavrelViewport*>(P);
  // The flag is set before the throw, so the second call falls through to null. It is mutable
  // because this lookup is const.
  if (!FWarningViewportIncorrectDone) {
    FWarningViewportIncorrectDone = true;
    throw Exception(
        "TTavrelNavigation should be only added as an immediate child of TTavrelViewport, otherwise it does not do "
        "anything");
  }
  return nullptr;
}

TTavrelCamera* TTavrelNavigation::Camera() const {
  TTavrelViewport* V = GetViewport();
  if (!V)
    throw EViewportNotAssigned(
        Format("Viewport not assigned, cannot get Camera properties (from %s %s)", Name(), ClassName()));
  return V->InternalDesignMode() ? V->InternalDesignCamera() : V->Camera();
}

bool TTavrelNavigation::CanOperate() const {
  TTavrelViewport* V = GetViewport();
  if (!V) return false;
  if (V->InternalDesignMode()) {
    // In design mode a paused world does not matter, but a navigation that is not the design
    // navigation must stay still.
    if (V->InternalDesignNavigation() != this) return false;
  } else if (V->Items()->Paused()) {
    return false;
  }
  // The viewport is known here, so Camera cannot raise for want of one. Callers rely on true
  // meaning that both viewport and camera exist.
  TTavrelCamera* C = Camera();
  return C && !C->Animation();
}

TNavigationInputs TTavrelNavigation::EffectiveInput() const { return CanOperate() ? FInput : TNavigationInputs{}; }

TBox3D TTavrelNavigation::EffectiveModelBox() const {
  if (!FNavigationBox.IsEmpty()) return FNavigationBox;
  if (TTavrelViewport* V = GetViewport()) return V->ItemsBoundingBox();
  return FNavigationBox;
}

bool TTavrelNavigation::MouseDraggingAllowed() const {
  if (!EffectiveInput().Contains(niMouseDragging)) return false;
  TTavrelViewport* V = InternalViewport();
  return !(V && V->SensorDragging());
}

// ---------------------------------------------------------------------------------------------
// Moving

bool TTavrelNavigation::MoveAllowed(const TVector3& OldPosition, const TVector3& ProposedNewPosition,
                                    TVector3& NewPosition, bool BecauseOfGravity, bool /*CheckClimbHeight*/) {
  // Set first, so a move that neither the viewport nor the handler looks at goes through
  // unchanged.
  NewPosition = ProposedNewPosition;
  bool Result = true;
  TVector3 Proposal = ProposedNewPosition;
  if (CanOperate() && FCheckCollisions) {
    Result = GetViewport()->NavigationMoveAllowed(this, OldPosition, Proposal, NewPosition, FRadius,
                                                   BecauseOfGravity);
    // The handler is offered the corrected position: if the viewport turns a proposed Z of -5 into
    // -3, OnMoveCheck sees -3 as the proposal. A refusal by the viewport skips the handler.
    if (Result) Proposal = NewPosition;
  }
  if (Result && OnMoveCheck) Result = OnMoveCheck(this, OldPosition, Proposal, NewPosition, FRadius, BecauseOfGravity);
  return Result;
}

void TTavrelNavigation::HeightAboveGround(const TVector3& Position, bool& HasGround, float& GroundDistance,
                                          const TTriangle*& GroundTriangle) {
  HasGround = false;
  GroundDistance = std::numeric_limits<float>::max();
  GroundTriangle = nullptr;
  if (!(CanOperate() && FCheckCollisions)) return;
  HasGround = GetViewport()->NavigationHeight(this, Position, GroundDistance, GroundTriangle);
  if (!HasGround) {
    GroundDistance = std::numeric_limits<float>::max();
    GroundTriangle = nullptr;
  }
}

bool TTavrelNavigation::MoveTo(const TVector3& NewPosition, bool BecauseOfGravity, bool CheckClimbHeight) {
  TTavrelCamera* C = Camera();
  if (!C) return false;
  TTavrelTransform* P = C->UncheckedParent();
  // Collisions are checked in world coordinates, while the camera stores its translation relative
  // to its parent. With a parent shifted by 10 along X, a local X of 1 is checked as 11, and a
  // correction to 10.5 is stored as 0.5. Without a parent in a world the numbers are used as they
  // are.
  const bool InWorld = P && P->World() && P->HasWorldTransform();
  const TVector3 OldWorld = InWorld ? P->LocalToWorld(C->Translation()) : C->Translation();
  const TVector3 NewWorld = InWorld ? P->LocalToWorld(NewPosition) : NewPosition;
  TVector3 Corrected;
  if (!MoveAllowed(OldWorld, NewWorld, Corrected, BecauseOfGravity, CheckClimbHeight)) return false;
  C->SetTranslation(InWorld ? P->WorldToLocal(Corrected) : Corrected);
  return true;
}

bool TTavrelNavigation::MoveBy(const TVector3& Delta, bool BecauseOfGravity, bool CheckClimbHeight) {
  TTavrelCamera* C = Camera();
  if (!C) return false;
  return MoveTo(C->Translation() + Delta, BecauseOfGravity, CheckClimbHeight);
}

bool TTavrelNavigation::Zoom(float Factor) {
  if (!CanOperate()) return false;
  TTavrelCamera* C = Camera();
  // This element is 0 in an orthographic projection and non-zero in a perspective one. Moving an
  // orthographic camera along its direction would not change the size of things on screen, so the
  // view size is scaled instead.
  if (C->ProjectionMatrix().Data[2][3] == 0) {
    TTavrelOrthographic* O = C->Orthographic();
    // One zero size is accepted, as it stays 0 when multiplied; with both zero there is nothing to
    // scale.
    if (O->Width() == 0 && O->Height() == 0) {
      LogWarningNoCategory(
          "Scaling orthographic view is not possible without setting Camera.Orthographic.Width / "
          "Camera.Orthographic.Height to non-zero");
      return false;
    }
    // The exponential keeps the sign of the size and makes opposite steps cancel: factor 3
    // multiplies by about 0.905, factor -3 by about 1.105, and the product is 1.
    const double Scale = std::exp(-static_cast<double>(Factor) / 30.0);
    O->SetWidth(static_cast<float>(O->Width() * Scale));
    O->SetHeight(static_cast<float>(O->Height() * Scale));
    return true;
  }
  const TBox3D Box = EffectiveModelBox();
  if (Box.IsEmptyOrZero()) return false;
  // Zooming out never collides (it cannot get stuck behind what it came through).
  const bool SavedCheckCollisions = FCheckCollisions;
  if (Factor < 0) FCheckCollisions = false;
  bool Result;
  // The flag must come back even when the move raises, for instance from an OnMoveCheck handler;
  // otherwise collisions would stay off after a zoom out.
  try {
    // The step grows with the model: an average size of 10 and factor 3 give 10 * 3 / 30 = 1 unit.
    // OnMoveCheck can still veto a zoom out, since MoveAllowed asks it with collisions off too.
    Result = MoveBy(C->Direction() * (Box.AverageSize() * Factor * (1.0f / 30.0f)), false, false);
  } catch (...) {
    FCheckCollisions = SavedCheckCollisions;
    throw;
  }
  FCheckCollisions = SavedCheckCollisions;
  return Result;
}

void TTavrelNavigation::Assign(TObject* Source) {
  auto* S = Source && Source->InheritsFrom(TTavrelNavigation::StaticClassInfo())
                ? static_cast<TTavrelNavigation*>(Source)
                : nullptr;
  if (!S)
    throw EConvertError(Format("Cannot assign a %s to a %s", Source ? Source->ClassName() : "nil", ClassName()));
  FRadius = S->FRadius;
  FInput = S->FInput;
  SetCursor(S->Cursor());
  FNavigationBox = S->FNavigationBox;
}

// ---------------------------------------------------------------------------------------------
// Input

bool TTavrelNavigation::Press(const TInputPressRelease& Event) {
  if (TTavrelUserInterface::Press(Event)) return true;
  if (Event.EventType == itMouseButton && MouseDraggingAllowed()) {
    if (TTavrelContainer* C = Container()) {
      FDragStartPosition = C->MousePosition();
      C->SetFingerCapture(Event.FingerIndex, this);
    } else {
      FDragStartPosition = Event.Position;
    }
    FDragFinger = static_cast<int32_t>(Event.FingerIndex);
    return false;
  }
  if (Event.EventType == itMouseWheel && FZoomEnabled) return Zoom(Event.MouseWheelScroll);
  return false;
}

bool TTavrelNavigation::Release(const TInputPressRelease& Event) {
  // Cleared before the inherited release, so code run from there already sees DragFinger as -1.
  if (Event.EventType == itMouseButton) FDragFinger = -1;
  return TTavrelUserInterface::Release(Event);
}

TPropertyGroups TTavrelNavigation::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "CheckCollisions" || PropertyName == "ZoomEnabled") return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterNavigations() {
  // Walk and fly come first in the designer's menu.
  RegisterWalkNavigations();
  RegisterSerializableComponent(TTavrelExamineNavigation::StaticClassInfo(),
                                std::vector<std::string>{"Navigation", "Examine"});
  RegisterSerializableComponent(TTavrel2DNavigation::StaticClassInfo(), std::vector<std::string>{"Navigation", "2D"});
}

}  // namespace tavrel
