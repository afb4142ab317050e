// The base of the controls that move a viewport's camera (examine, walk, fly, 2D). It sits as
// the viewport's back-most child, so the viewport's other children get input first, and takes
// the settings of the main scene's bound navigation info through TSceneNavigation. The base
// binds the navigation to its viewport and camera, decides whether it may act at all, filters
// input by category, moves the camera through the viewport's collision queries, zooms, and
// starts and ends mouse drags.
#pragma once

#include <cstdint>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelPropertyAccess.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelTriangles.h"
#include "scene/TavrelSceneBindable.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TInputShortcut;
class TTavrelCamera;
class TTavrelNavigation;
class TTavrelViewport;

// The categories of input a navigation reacts to.
enum TNavigationInput : uint8_t {
  niNormal,         // keys and ordinary shortcuts
  niMouseDragging,  // drags with a held mouse button
  niGesture,        // touch gestures
  ni3dMouse         // 3D-mouse rotation and translation
};
TAVREL_ENUM(TNavigationInput, niNormal, niMouseDragging, niGesture, ni3dMouse)
using TNavigationInputs = TEnumSet<TNavigationInput>;

inline constexpr TNavigationInputs AllNavigationInputs() {
  return TNavigationInputs{niNormal, niMouseDragging, niGesture, ni3dMouse};
}

// The navigation kinds that a viewport tells apart (numbered as written): examine, examine in
// turntable mode, walk (with gravity), fly (walk without gravity), 2D and none (no input).
enum TNavigationType : uint8_t { ntExamine, ntTurntable, ntWalk, ntFly, nt2D, ntNone };
TAVREL_ENUM(TNavigationType, ntExamine, ntTurntable, ntWalk, ntFly, nt2D, ntNone)

// Asking a navigation without a viewport for its camera.
TAVREL_EXCEPTION(EViewportNotAssigned, Exception);

// Called after the collision query of a camera move: may veto it (false) or correct NewPosition.
using TNavigationMoveCheckEvent =
    TDelegate<bool(TTavrelNavigation* Sender, const TVector3& OldPosition, const TVector3& ProposedNewPosition,
                   TVector3& NewPosition, float Radius, bool BecauseOfGravity)>;

class TTavrelNavigation : public TTavrelUserInterface, public TSceneNavigation {
  TAVREL_COMPONENT(TTavrelNavigation, TTavrelUserInterface)

 public:
  explicit TTavrelNavigation(TComponent* Owner);
  ~TTavrelNavigation() override;
  static void Publish(TPropertyTable& T);

  // --- the viewport and camera

  // The parent when it is a viewport; null without a parent. Under another control the first
  // call raises Exception (once per navigation); later calls answer null silently.
  TTavrelViewport* GetViewport() const;
  // The parent when it is a viewport, else null; never raises.
  TTavrelViewport* InternalViewport() const;
  // The camera the viewport renders with (the design camera in design mode); may be null.
  // EViewportNotAssigned without a viewport.
  TTavrelCamera* Camera() const;
  // Whether the navigation may act now: a viewport, in design mode being its current design
  // navigation, outside it an unpaused world, a camera that runs no view animation.
  bool CanOperate() const;
  // Input when CanOperate, else empty.
  TNavigationInputs EffectiveInput() const;
  // NavigationBox, or the box of the viewport's Items when that is empty.
  TBox3D EffectiveModelBox() const;

  // --- properties

  bool ZoomEnabled() const { return FZoomEnabled; }
  void SetZoomEnabled(bool Value) { FZoomEnabled = Value; }
  bool CheckCollisions() const { return FCheckCollisions; }
  void SetCheckCollisions(bool Value) { FCheckCollisions = Value; }
  TNavigationInputs Input() const { return FInput; }
  void SetInput(TNavigationInputs Value) { FInput = Value; }
  float Radius() const { return FRadius; }
  // The size of what is navigated; examine and walk speeds scale with it.
  const TBox3D& NavigationBox() const { return FNavigationBox; }
  void SetNavigationBox(const TBox3D& Value) { FNavigationBox = Value; }
  // The finger of the mouse drag in progress, -1 when none.
  int32_t DragFinger() const { return FDragFinger; }
  // The container's pointer position when that drag started.
  TVector2 DragStartPosition() const { return FDragStartPosition; }
  TInputShortcut* Input_ZoomIn() const { return FInputZoomIn; }
  TInputShortcut* Input_ZoomOut() const { return FInputZoomOut; }

  TNavigationMoveCheckEvent OnMoveCheck;

  // --- moving

  // Whether a mouse drag may start: dragging input is effective and no pointing-device sensor
  // is being dragged in the viewport.
  virtual bool MouseDraggingAllowed() const;
  // The collision check of one camera move in world coordinates. CheckClimbHeight is for the
  // walk navigation.
  virtual bool MoveAllowed(const TVector3& OldPosition, const TVector3& ProposedNewPosition, TVector3& NewPosition,
                           bool BecauseOfGravity, bool CheckClimbHeight);
  // Zooms by Factor (positive: closer); whether anything changed.
  virtual bool Zoom(float Factor);
  // The ground under Position (world coordinates) through the viewport; no ground, distance
  // MaxSingle and no triangle when the navigation cannot operate or collisions are off.
  void HeightAboveGround(const TVector3& Position, bool& HasGround, float& GroundDistance,
                         const TTriangle*& GroundTriangle);
  // Moves the camera to NewPosition in its parent's coordinates when MoveAllowed agrees.
  bool MoveTo(const TVector3& NewPosition, bool BecauseOfGravity, bool CheckClimbHeight);
  bool MoveBy(const TVector3& Delta, bool BecauseOfGravity, bool CheckClimbHeight);

  // Copies Radius, Input, Cursor and NavigationBox of another navigation; EConvertError for
  // another source.
  virtual void Assign(TObject* Source);

  // --- TSceneNavigation
  TSceneNavigationKind SceneNavigationKind() const override { return snOther; }
  void SetRadius(float Value) override { FRadius = Value; }

  // --- the control
  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void SetDragFinger(int32_t Value) { FDragFinger = Value; }

 private:
  float FRadius = 0.25f;
  TNavigationInputs FInput = AllNavigationInputs();
  TBox3D FNavigationBox;
  bool FZoomEnabled = false;
  bool FCheckCollisions = true;
  int32_t FDragFinger = -1;
  TVector2 FDragStartPosition;
  TInputShortcut* FInputZoomIn = nullptr;
  TInputShortcut* FInputZoomOut = nullptr;
  mutable bool FWarningViewportIncorrectDone = false;
};

// The design-file registrations of the navigation classes (done by RegisterViewport).
void RegisterNavigations();

}  // namespace tavrel
