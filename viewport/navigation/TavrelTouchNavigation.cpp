/*
 * Turns finger drags on up to two on-screen thumb controls into sensor input for the viewport's
 * navigation. Press, Motion and Release of a control keep its finger and offset; in each frame
 * Update lets both controls write into one set of translation and rotation values and passes these
 * on. SetTouchInterface decides which controls exist and in which mode, creating or freeing them
 * through UpdateTouchController. With the automatic choice on, UpdateAutoTouchInterface picks that
 * interface from ViewportNavigationType, and Update calls it again when the kind of navigation
 * changes.
 */
#include "viewport/navigation/TavrelTouchNavigation.h"

#include "base/TavrelExceptions.h"
#include "glbase/TavrelImagePersistent.h"
#include "images/TavrelImages.h"
#include "ui/TavrelUIContainer.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelExamineNavigation.h"
#include "viewport/navigation/TavrelNavigation.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The navigation kind

namespace {

// The published Boolean Name of Object; Default when it has none.
bool PublishedBoolean(const TObject* Object, std::string_view Name, bool Default) {
  const TPropInfo* P = FindPropertyInfo(Object, Name);
  return P ? PropertyGetBoolean(Object, *P) : Default;
}

// The theme's image of this kind: width and height, 0 when it has none.
void ThemeImageSize(const TTavrelUserInterface* Control, TThemeImage Kind, float& Width, float& Height) {
  // Zeros go in first, so a missing theme or image counts as size 0. Without a ring image the
  // radius in MaxOffsetDist is then not positive and the control sends no input.
  Width = Height = 0;
  TTavrelTheme* Theme = Control->GetTheme();
  TTavrelImagePersistent* Images = Theme ? Theme->Images(Kind) : nullptr;
  if (!Images || !Images->DrawableImage() || !Images->Image()) return;
  Width = static_cast<float>(Images->Image()->Width());
  Height = static_cast<float>(Images->Image()->Height());
}

}  // namespace

TNavigationType ViewportNavigationType(const TTavrelViewport* Viewport) {
  const TTavrelNavigation* Navigation = Viewport ? Viewport->FindNavigation() : nullptr;
  // No navigation, or one without input, is the "none" kind.
  if (!Navigation || Navigation->Input().Empty()) return ntNone;
  switch (Navigation->SceneNavigationKind()) {
    case snExamine:
      // A 2D navigation reports the examine kind as well, so it is told apart by class before the
      // turntable test.
      if (Navigation->InheritsFrom(TTavrel2DNavigation::StaticClassInfo())) return nt2D;
      if (Navigation->InheritsFrom(TTavrelExamineNavigation::StaticClassInfo()) &&
          static_cast<const TTavrelExamineNavigation*>(Navigation)->TurntableMode())
        return ntTurntable;
      return ntExamine;
    case snWalk:
      // Gravity is read by its published name, so the walk class need not be known here; a
      // navigation that does not publish it counts as walking.
      return PublishedBoolean(Navigation, "Gravity", true) ? ntWalk : ntFly;
    default:
      return ntNone;
  }
}

// ---------------------------------------------------------------------------------------------
// TTavrelTouchControl

using TTavrelTouchControl = TTavrelTouchNavigation::TTavrelTouchControl;

TTavrelTouchControl::TTavrelTouchControl(TComponent* Owner) : TTavrelUserInterface(Owner) {}

void TTavrelTouchControl::SetTouchMode(TTavrelTouchCtlMode Value) {
  if (FTouchMode == Value) return;
  FTouchMode = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelTouchControl::SetScale(float Value) {
  if (FScale == Value) return;
  FScale = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelTouchControl::SetPosition(TTavrelTouchPosition Value) {
  if (FPosition == Value) return;
  FPosition = Value;
  switch (Value) {
    case tpManual:
      AnchorHorizontal(hpLeft, 0);
      AnchorVertical(vpBottom, 0);
      break;
    case tpLeft:
      AnchorHorizontal(hpLeft, 24);
      AnchorVertical(vpBottom, 24);
      break;
    case tpRight:
      AnchorHorizontal(hpRight, -24);
      AnchorVertical(vpBottom, 24);
      break;
  }
}

// Half the difference of the image widths: a ring 120 wide, a knob 40 wide and an effective scale
// of 1.5 allow 1.5 * 80 * 0.5 = 60 pixels. The sensor methods measure the drag against this radius
// too.
float TTavrelTouchControl::MaxOffsetDist() const {
  float OuterWidth, OuterHeight, InnerWidth, InnerHeight;
  ThemeImageSize(this, OuterImage(), OuterWidth, OuterHeight);
  ThemeImageSize(this, InnerImage(), InnerWidth, InnerHeight);
  return EffectiveScale() * (OuterWidth - InnerWidth) * 0.5f;
}

void TTavrelTouchControl::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  TTavrelUserInterface::PreferredSize(PreferredWidth, PreferredHeight);
  float W, H;
  ThemeImageSize(this, OuterImage(), W, H);
  PreferredWidth = W * EffectiveScale();
  PreferredHeight = H * EffectiveScale();
}

bool TTavrelTouchControl::Press(const TInputPressRelease& Event) {
  if (TTavrelUserInterface::Press(Event)) return true;
  if (Event.EventType != itMouseButton) return false;
  FFingerIndex = Event.FingerIndex;
  // The offset counts from where the finger lands, not from the centre of the ring, so a press by
  // itself moves nothing.
  FOffset = TVector2{0, 0};
  return true;
}

bool TTavrelTouchControl::Release(const TInputPressRelease& Event) {
  if (TTavrelUserInterface::Release(Event)) return true;
  if (Event.EventType != itMouseButton) return false;
  if (static_cast<int64_t>(Event.FingerIndex) != FFingerIndex) return false;
  FFingerIndex = -1;
  // Without this reset Update would go on sending the last movement after the finger has lifted.
  FOffset = TVector2{0, 0};
  VisibleChange(TUiChanges{ucRender});
  return true;
}

bool TTavrelTouchControl::Motion(const TInputMotion& Event) {
  if (TTavrelUserInterface::Motion(Event)) return true;
  if (static_cast<int64_t>(Event.FingerIndex) != FFingerIndex) return false;
  // The sum is not limited here; Render limits a copy of it. With a radius of 50, an offset of 100
  // sends twice the input of one at the edge.
  FOffset = FOffset + (Event.Position - Event.OldPosition);
  VisibleChange(TUiChanges{ucRender});
  return true;
}

void TTavrelTouchControl::Render() {
  TTavrelUserInterface::Render();
  if (!GetTheme()) return;
  const TFloatRectangle Rect = RenderRectangle();
  GetTheme()->Draw(Rect, OuterImage(), UIScale());
  // Only the drawn knob stays within the ring; the input uses the whole offset.
  TVector2 Knob = FOffset;
  const float MaxDist = MaxOffsetDist();
  if (Knob.Length() > MaxDist) Knob = MaxDist > 0 ? Knob.Normalize() * MaxDist : TVector2{0, 0};
  // Dropped after the clamp, so sideways movement counts towards the length: with a radius of 50,
  // (80, 60) becomes (40, 30) and is drawn at (0, 30).
  if (FTouchMode == ctcmFlyUpdown) Knob.X = 0;
  float W, H;
  ThemeImageSize(this, InnerImage(), W, H);
  W *= EffectiveScale();
  H *= EffectiveScale();
  const TVector2 Middle = Rect.Center();
  GetTheme()->Draw(TFloatRectangle{Middle.X - W / 2 + Knob.X, Middle.Y - H / 2 + Knob.Y, W, H}, InnerImage(),
                   UIScale());
}

// Components that a mode does not drive keep the caller's values, so two controls can fill one set
// of variables. Values are assigned, not added: the later control wins where both write.
void TTavrelTouchControl::GetSensorTranslation(double& X, double& Y, double& Z, double& Length) const {
  const float MaxDist = MaxOffsetDist();
  // Rings without room for the knob give no input.
  if (!(MaxDist > 0)) return;
  // Dividing by the radius makes the result independent of scale and image size. With a radius of
  // 50, C is 4, and walking with an offset of (30, 50) gives X = 30 * 4 / 1.5 = 80 and Z = -200.
  const double C = 200.0 / MaxDist;
  const double Dx = FOffset.X, Dy = FOffset.Y;
  switch (FTouchMode) {
    case ctcmWalking:
      X = Dx * C / 1.5;
      Z = -Dy * C;
      Length = 20;
      break;
    case ctcmWalkWithSideRot:
      Z = -Dy * C;
      Length = 20;
      break;
    case ctcmFlyUpdown:
      Y = Dy * C;
      Length = 20;
      break;
    case ctcmPanXY:
      X = -Dx * C;
      Y = -Dy * C;
      Length = 5;
      break;
    case ctcmHeadRotation:
      break;
  }
}

void TTavrelTouchControl::GetSensorRotation(double& X, double& Y, double& Z, double& Angle) const {
  const float MaxDist = MaxOffsetDist();
  if (!(MaxDist > 0)) return;
  // The edge of the ring stands for 10 here: with a radius of 50, K is 0.2, and an offset of (25,
  // -50) in head rotation gives X = -10 and Y = -5.
  const double K = 10.0 / MaxDist;
  const double Dx = FOffset.X, Dy = FOffset.Y;
  switch (FTouchMode) {
    case ctcmHeadRotation:
      X = Dy * K;
      Y = -Dx * K;
      Angle = 0.017453292519943295;
      break;
    case ctcmWalkWithSideRot:
      Y = -Dx * K;
      Angle = 0.017453292519943295;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// TTavrelTouchNavigation

TTavrelTouchNavigation::TTavrelTouchNavigation(TComponent* Owner) : TTavrelUserInterface(Owner) {}

TTavrelTouchNavigation::~TTavrelTouchNavigation() = default;

void TTavrelTouchNavigation::Publish(TPropertyTable& T) {
  using C = TTavrelTouchNavigation;
  T.Object("Viewport", &C::Viewport, &C::SetViewport);
  // With the automatic choice on, the value follows from the navigation, so it is not stored.
  T.Enum("TouchInterface", &C::TouchInterface, &C::SetTouchInterface, tiNone).StoredWhen(&C::IsTouchInterfaceStored);
  T.Bool("AutoTouchInterface", &C::AutoTouchInterface, &C::SetAutoTouchInterface, false);
  T.Enum("AutoWalkTouchInterface", &C::AutoWalkTouchInterface, &C::SetAutoWalkTouchInterface, tiWalk);
  T.Enum("AutoExamineTouchInterface", &C::AutoExamineTouchInterface, &C::SetAutoExamineTouchInterface, tiPan);
  T.Float("Scale", &C::Scale, &C::SetScale, 1.0f);
}

void TTavrelTouchNavigation::UpdateTouchController(bool Wanted, TTavrelTouchControl*& Control,
                                                   TTavrelTouchCtlMode Mode, TTavrelTouchPosition Position) {
  if (!Wanted) {
    // The field is emptied before the delete, so nothing that runs during destruction finds the
    // dying control through it. Deleting null does nothing when there was none.
    TTavrelTouchControl* Old = Control;
    Control = nullptr;
    delete Old;
    return;
  }
  if (Control) {
    // The control is kept rather than rebuilt, so a drag in progress, with its finger and offset,
    // survives the change of mode.
    Control->SetTouchMode(Mode);
    return;
  }
  Control = new TTavrelTouchControl(this);
  Control->MakeTransient();
  Control->SetScale(FScale);
  Control->SetTouchMode(Mode);
  Control->SetPosition(Position);
  InsertFront(Control);
}

void TTavrelTouchNavigation::SetTouchInterface(TTouchInterface Value) {
  if (FTouchInterface == Value) return;
  bool Left, Right;
  // Walking stays in place unless a case names another mode. tiFlyWalk, for example, gives up and
  // down on the left and walking on the right.
  TTavrelTouchCtlMode LeftMode = ctcmWalking, RightMode = ctcmWalking;
  switch (Value) {
    case tiNone:
      Left = Right = false;
      break;
    case tiWalk:
      Left = false;
      Right = true;
      break;
    case tiWalkRotate:
      Left = Right = true;
      RightMode = ctcmHeadRotation;
      break;
    case tiFlyWalk:
      Left = Right = true;
      LeftMode = ctcmFlyUpdown;
      break;
    case tiPan:
      Left = false;
      Right = true;
      RightMode = ctcmPanXY;
      break;
    default:
      throw EInternalError("TouchInterface?");
  }
  // Stored after the switch, so a value that raises leaves both the property and the controls as
  // they were.
  FTouchInterface = Value;
  UpdateTouchController(Left, FLeftTouchCtl, LeftMode, tpLeft);
  UpdateTouchController(Right, FRightTouchCtl, RightMode, tpRight);
}

void TTavrelTouchNavigation::SetAutoTouchInterface(bool Value) {
  if (FAutoTouchInterface == Value) return;
  // Switching it off keeps the controls that are shown, because the update then returns at once.
  FAutoTouchInterface = Value;
  UpdateAutoTouchInterface();
}

void TTavrelTouchNavigation::SetAutoWalkTouchInterface(TTouchInterface Value) {
  if (FAutoWalkTouchInterface == Value) return;
  FAutoWalkTouchInterface = Value;
  UpdateAutoTouchInterface();
}

void TTavrelTouchNavigation::SetAutoExamineTouchInterface(TTouchInterface Value) {
  if (FAutoExamineTouchInterface == Value) return;
  FAutoExamineTouchInterface = Value;
  UpdateAutoTouchInterface();
}

void TTavrelTouchNavigation::SetViewport(TTavrelViewport* Value) {
  if (FViewport == Value) return;
  if (FViewport) RemoveFreeNotification(FViewport);
  FViewport = Value;
  // This request is what lets Notification clear FViewport when the viewport is destroyed. After a
  // change to null the present controls stay, since the update below needs a viewport.
  if (FViewport) FreeNotification(FViewport);
  UpdateAutoTouchInterface();
}

void TTavrelTouchNavigation::SetScale(float Value) {
  if (FScale == Value) return;
  FScale = Value;
  if (FLeftTouchCtl) FLeftTouchCtl->SetScale(Value);
  if (FRightTouchCtl) FRightTouchCtl->SetScale(Value);
}

void TTavrelTouchNavigation::Notification(TComponent* Component, TOperation Operation) {
  TTavrelUserInterface::Notification(Component, Operation);
  if (Operation != opRemove || !Component->ComponentState().Contains(csDestroying)) return;
  if (Component == FViewport) FViewport = nullptr;
  if (Component == FLeftTouchCtl) FLeftTouchCtl = nullptr;
  if (Component == FRightTouchCtl) FRightTouchCtl = nullptr;
}

void TTavrelTouchNavigation::UpdateAutoTouchInterface() {
  if (!FViewport || !FAutoTouchInterface) return;
  FLastSeenNavigationType = ViewportNavigationType(FViewport);
  switch (FLastSeenNavigationType) {
    case ntExamine:
    case ntTurntable:
      SetTouchInterface(FAutoExamineTouchInterface);
      break;
    case ntWalk:
      SetTouchInterface(FAutoWalkTouchInterface);
      break;
    case ntFly:
      SetTouchInterface(tiFlyWalk);
      break;
    case nt2D:
    case ntNone:
      SetTouchInterface(tiNone);
      break;
    default:
      throw EInternalError("TTavrelTouchNavigation.UpdateAutoTouchInterface not implemented for this NavigationType value");
  }
}

void TTavrelTouchNavigation::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterface::Update(SecondsPassed, HandleInput);
  if (FLeftTouchCtl || FRightTouchCtl) {
    double Tx = 0, Ty = 0, Tz = 0, Length = 0, Rx = 0, Ry = 0, Rz = 0, Angle = 0;
    // The left control writes first. In tiFlyWalk it sets Y and the right one X and Z; in
    // tiWalkRotate the left translates and the right rotates, so neither overwrites the other's
    // axes.
    for (TTavrelTouchControl* C : {FLeftTouchCtl, FRightTouchCtl})
      if (C) {
        C->GetSensorTranslation(Tx, Ty, Tz, Length);
        C->GetSensorRotation(Rx, Ry, Rz, Angle);
      }
    if (FViewport)
      if (TTavrelNavigation* Navigation = FViewport->FindNavigation()) {
        Navigation->SensorTranslation(static_cast<float>(Tx), static_cast<float>(Ty), static_cast<float>(Tz),
                                      static_cast<float>(Length), SecondsPassed);
        Navigation->SensorRotation(static_cast<float>(Rx), static_cast<float>(Ry), static_cast<float>(Rz),
                                   static_cast<float>(Angle), SecondsPassed);
      }
  }
  // The kind is polled, as the navigation can change without a call to this class. With the
  // automatic choice off the two kinds may go on differing, and the update then returns at once.
  if (FViewport && ViewportNavigationType(FViewport) != FLastSeenNavigationType) UpdateAutoTouchInterface();
}

bool TTavrelTouchNavigation::MouseOverTouchGizmo(const TTavrelContainer* Container) {
  if (!Container) return false;
  // Any touch control in the focus list counts, whichever touch navigation it belongs to.
  for (const TTavrelUserInterface* C : Container->Focus())
    if (C->InheritsFrom(TTavrelTouchControl::StaticClassInfo())) return true;
  return false;
}

TPropertyGroups TTavrelTouchNavigation::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Viewport" || PropertyName == "TouchInterface" || PropertyName == "AutoTouchInterface" ||
      PropertyName == "Scale")
    return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

}  // namespace tavrel
