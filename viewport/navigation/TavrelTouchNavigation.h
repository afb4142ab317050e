// Touch navigation: up to two on-screen thumb controls whose drags become the 3D-mouse-style
// sensor input of a viewport's navigation every frame, optionally chosen from the kind of
// navigation the viewport uses.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelPropertyAccess.h"
#include "math/TavrelVectors.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIControls.h"
#include "viewport/navigation/TavrelNavigation.h"

namespace tavrel {

class TTavrelContainer;
class TTavrelViewport;

// The kind of Viewport's current navigation: none for no navigation or one without input; an
// examine one (turntable in turntable mode; a 2D navigation is 2D); a walk one (walk with its
// published "Gravity", fly without); none for another kind.
TNavigationType ViewportNavigationType(const TTavrelViewport* Viewport);

enum TTouchInterface : uint8_t { tiNone, tiWalk, tiWalkRotate, tiFlyWalk, tiPan };
TAVREL_ENUM(TTouchInterface, tiNone, tiWalk, tiWalkRotate, tiFlyWalk, tiPan)

enum TTavrelTouchCtlMode : uint8_t { ctcmWalking, ctcmWalkWithSideRot, ctcmHeadRotation, ctcmFlyUpdown, ctcmPanXY };
TAVREL_ENUM(TTavrelTouchCtlMode, ctcmWalking, ctcmWalkWithSideRot, ctcmHeadRotation, ctcmFlyUpdown, ctcmPanXY)

enum TTavrelTouchPosition : uint8_t { tpManual, tpLeft, tpRight };
TAVREL_ENUM(TTavrelTouchPosition, tpManual, tpLeft, tpRight)

class TTavrelTouchNavigation : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelTouchNavigation, TTavrelUserInterface)

 public:
  // One thumb control: a ring with a knob dragged by one finger.
  class TTavrelTouchControl : public TTavrelUserInterface {
    TAVREL_COMPONENT(TTavrelTouchControl, TTavrelUserInterface)

   public:
    explicit TTavrelTouchControl(TComponent* Owner);

    static void Publish(TPropertyTable& T) {
      using C = TTavrelTouchControl;
      T.Enum("TouchMode", &C::TouchMode, &C::SetTouchMode, ctcmWalking);
      T.Enum("Position", &C::Position, &C::SetPosition, tpManual);
      T.Float("Scale", &C::Scale, &C::SetScale, 1.0f);
    }

    TTavrelTouchCtlMode TouchMode() const { return FTouchMode; }
    void SetTouchMode(TTavrelTouchCtlMode Value);
    TTavrelTouchPosition Position() const { return FPosition; }
    void SetPosition(TTavrelTouchPosition Value);
    // On top of the UI scale.
    float Scale() const { return FScale; }
    void SetScale(float Value);

    // The finger dragging it (-1: none) and the drag offset in screen pixels.
    int64_t FingerIndex() const { return FFingerIndex; }
    const TVector2& Offset() const { return FOffset; }
    // UI scale times Scale.
    float EffectiveScale() const { return UIScale() * FScale; }
    // How far the knob is drawn from the centre at most.
    float MaxOffsetDist() const;

    // Write the components this control's mode drives (nothing while the radius is 0).
    void GetSensorTranslation(double& X, double& Y, double& Z, double& Length) const;
    void GetSensorRotation(double& X, double& Y, double& Z, double& Angle) const;

    void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
    bool Press(const TInputPressRelease& Event) override;
    bool Release(const TInputPressRelease& Event) override;
    bool Motion(const TInputMotion& Event) override;
    void Render() override;

   private:
    TThemeImage OuterImage() const { return FTouchMode == ctcmFlyUpdown ? tiTouchCtlFlyOuter : tiTouchCtlOuter; }
    TThemeImage InnerImage() const { return FTouchMode == ctcmFlyUpdown ? tiTouchCtlFlyInner : tiTouchCtlInner; }

    TTavrelTouchCtlMode FTouchMode = ctcmWalking;
    TTavrelTouchPosition FPosition = tpManual;
    float FScale = 1;
    int64_t FFingerIndex = -1;
    TVector2 FOffset;
  };

  explicit TTavrelTouchNavigation(TComponent* Owner);
  ~TTavrelTouchNavigation() override;

  static void Publish(TPropertyTable& T);

  // Whose navigation is driven (cleared when it is destroyed).
  TTavrelViewport* Viewport() const { return FViewport; }
  void SetViewport(TTavrelViewport* Value);
  // Which controls exist; EInternalError "TouchInterface?" for a value outside the enumeration.
  TTouchInterface TouchInterface() const { return FTouchInterface; }
  void SetTouchInterface(TTouchInterface Value);
  bool AutoTouchInterface() const { return FAutoTouchInterface; }
  void SetAutoTouchInterface(bool Value);
  TTouchInterface AutoWalkTouchInterface() const { return FAutoWalkTouchInterface; }
  void SetAutoWalkTouchInterface(TTouchInterface Value);
  TTouchInterface AutoExamineTouchInterface() const { return FAutoExamineTouchInterface; }
  void SetAutoExamineTouchInterface(TTouchInterface Value);
  // Passed to both controls.
  float Scale() const { return FScale; }
  void SetScale(float Value);

  TTavrelTouchControl* LeftTouchCtl() const { return FLeftTouchCtl; }
  TTavrelTouchControl* RightTouchCtl() const { return FRightTouchCtl; }

  // With a viewport and AutoTouchInterface: TouchInterface from the kind of its navigation.
  void UpdateAutoTouchInterface();
  // Whether a touch control is under the pointer of Container.
  static bool MouseOverTouchGizmo(const TTavrelContainer* Container);

  void Update(float SecondsPassed, bool& HandleInput) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  bool IsTouchInterfaceStored() const { return !FAutoTouchInterface; }
  // Makes, reconfigures or frees Control for the wanted mode.
  void UpdateTouchController(bool Wanted, TTavrelTouchControl*& Control, TTavrelTouchCtlMode Mode,
                             TTavrelTouchPosition Position);

  TTavrelViewport* FViewport = nullptr;
  TTouchInterface FTouchInterface = tiNone;
  bool FAutoTouchInterface = false;
  TTouchInterface FAutoWalkTouchInterface = tiWalk;
  TTouchInterface FAutoExamineTouchInterface = tiPan;
  float FScale = 1;
  TTavrelTouchControl* FLeftTouchCtl = nullptr;
  TTavrelTouchControl* FRightTouchCtl = nullptr;
  TNavigationType FLastSeenNavigationType = ntNone;
};

}  // namespace tavrel
