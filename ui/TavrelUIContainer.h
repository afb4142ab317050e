// TTavrelContainer: the root of the user interface of one window. It holds the top-level
// controls, passes every input event through the control tree front-most first, runs the
// per-frame update, keeps the pointer state and the captures, computes the UI scale, focus,
// cursor and tooltips, draws the tree, passes the rendering context's opening and closing to
// every control, and keeps the stack of views.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelTimeUtils.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TTavrelStringList;

// How a container turns UI units into pixels.
enum TUIScaling : uint8_t {
  usNone,
  usEncloseReferenceSize,
  usEncloseReferenceSizeAutoOrientation,
  usFitReferenceSize,
  usExplicitScale,
  usDpiScale
};
const TEnumTypeInfo& TavrelEnumTypeInfo(TUIScaling*);

struct TTouch {
  uint32_t FingerIndex = 0;
  TVector2 Position;
};

class TTouchList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TTouch& operator[](int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  // The index of the first entry of that finger, -1 when none.
  int32_t FindFingerIndex(uint32_t FingerIndex) const;
  void SetFingerIndexPosition(uint32_t FingerIndex, const TVector2& Position);
  void RemoveFingerIndex(uint32_t FingerIndex);

 private:
  std::vector<TTouch> FItems;
};

// One 3D-mouse device as the container polls it.
class T3DMouseDevice {
 public:
  virtual ~T3DMouseDevice() = default;
  virtual bool Loaded() const = 0;
  virtual void GetSensorTranslation(double& X, double& Y, double& Z, double& Length) = 0;
  virtual void GetSensorRotation(double& X, double& Y, double& Z, double& Angle) = 0;
};

class TTavrelContainer : public TComponent {
  TAVREL_COMPONENT(TTavrelContainer, TComponent)

 public:
  explicit TTavrelContainer(TComponent* Owner);
  ~TTavrelContainer() override;

  // -------------------------------------------------------------------------------------------
  // What the window supplies

  virtual void SetInternalCursor(TMouseCursor Value) {}
  virtual void SetMousePosition(const TVector2& Value) {}
  virtual bool MousePositionAllowed() const { return true; }
  virtual std::unique_ptr<TTavrelAbstractPointerLock> CreatePointerLock();
  virtual void Invalidate() {}
  virtual bool GLInitialized() const { return true; }
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual TRectangle Rect() const;
  virtual bool Focused() const { return true; }
  // Renders a frame and reads Rect of the colour buffer.
  virtual std::unique_ptr<TRGBImage> SaveScreen(const TRectangle& SaveRect);

  // -------------------------------------------------------------------------------------------
  // Entry points of the window

  bool EventPress(const TInputPressRelease& Event);
  bool EventRelease(const TInputPressRelease& Event);
  void EventMotion(const TInputMotion& Event);
  void EventUpdate();
  void EventOpen(int32_t OpenWindowsCount);
  void EventClose(int32_t OpenWindowsCount);
  void EventResize();
  void EventBeforeRender();
  void EventRender();
  bool EventSensorRotation(double X, double Y, double Z, double Angle, float SecondsPassed);
  bool EventSensorTranslation(double X, double Y, double Z, double Length, float SecondsPassed);
  bool AllowSuspendForInput();

  // -------------------------------------------------------------------------------------------
  // Controls, pointer and keys

  TInternalChildrenControls& Controls() { return *FControls; }
  TKeysPressed* Pressed() const { return FPressed.get(); }
  TTavrelMouseButtons MousePressed() const { return FMousePressed; }
  void SetMousePressed(TTavrelMouseButtons Value) { FMousePressed = Value; }
  TVector2 MousePosition() const { return FMousePosition; }
  void ChangeMousePosition(const TVector2& Value);
  void StoreMousePosition(const TVector2& Value) { FMousePosition = Value; }
  const TTouchList& Touches() const { return FTouches; }
  int32_t TouchesCount() const { return FTouches.Count(); }
  TTavrelUserInterface* ForceCaptureInput() const { return FForceCaptureInput; }
  void SetForceCaptureInput(TTavrelUserInterface* Value);
  void SetFingerCapture(uint32_t FingerIndex, TTavrelUserInterface* Control);
  void ReleaseCapture(TTavrelUserInterface* Control);
  // The control that captured this finger, null when none.
  TTavrelUserInterface* FingerCapture(uint32_t FingerIndex) const;
  void ControlsVisibleChange(TTavrelUserInterface* Sender, TUiChanges Changes, bool ChangeInitiatedByChildren);
  void DetachNotification(TTavrelUserInterface* Control);
  int32_t EventDepth() const { return FEventDepth; }
  TFramesPerSecond& Fps() { return FFps; }
  TTavrelAbstractPointerLock& PointerLock() { return *FPointerLock; }
  T3DMouseDevice* Mouse3d() const { return FMouse3d.get(); }
  // Replaces the 3D mouse (null for none); the container owns it.
  void SetMouse3d(std::unique_ptr<T3DMouseDevice> Value);
  float Mouse3dPollTimer() const { return FMouse3dPollTimer; }

  // -------------------------------------------------------------------------------------------
  // UI scale, safe borders

  TUIScaling UIScaling() const { return FUIScaling; }
  void SetUIScaling(TUIScaling Value);
  float UIReferenceWidth() const { return FUIReferenceWidth; }
  void SetUIReferenceWidth(float Value);
  float UIReferenceHeight() const { return FUIReferenceHeight; }
  void SetUIReferenceHeight(float Value);
  float UIExplicitScale() const { return FUIExplicitScale; }
  void SetUIExplicitScale(float Value);
  float Dpi() const { return FDpi; }
  void SetDpi(float Value);
  float UIScale() const { return FUIScale; }
  void UpdateUIScale();
  static float CalculateUIScale(TUIScaling Scaling, float ReferenceWidth, float ReferenceHeight, float ExplicitScale,
                                float Dpi, float Width, float Height);
  float UnscaledWidth() const { return static_cast<float>(Width()) / FUIScale; }
  float UnscaledHeight() const { return static_cast<float>(Height()) / FUIScale; }
  TVector4 SafeBordersScaled() const { return FSafeBordersScaled; }
  TBorder* GetSafeBorders();
  TNotifyEvent OnSafeBordersChanged;
  // The platform-message receiver of "safe-borders"; public for the messaging service.
  bool MessageReceived(const TTavrelStringList& Received, TMemoryStream* ReceivedStream);

  // -------------------------------------------------------------------------------------------
  // Focus, cursor, tooltips

  const std::vector<TTavrelUserInterface*>& Focus() const { return FFocus; }
  TTavrelUserInterface* FocusFront() const { return FFocus.empty() ? nullptr : FFocus.back(); }
  void UpdateFocusAndMouseCursor();
  bool FocusAndMouseCursorValid() const { return FFocusAndMouseCursorValid; }
  TMouseCursor OverrideCursor() const { return FOverrideCursor; }
  void SetOverrideCursor(TMouseCursor Value);
  TMouseCursor PointerLockCursor() const { return FPointerLockCursor; }
  void SetPointerLockCursor(TMouseCursor Value);
  float TooltipDelay = 1.0f;
  uint32_t TooltipDistance = 10;
  TTavrelUserInterface* TooltipParent() const { return FTooltipParent; }
  TVector2 TooltipPosition() const { return FTooltipPosition; }

  // -------------------------------------------------------------------------------------------
  // Rendering

  // Reads the engine settings file (tavrel-data:/TavrelSettings.xml for a game) and applies its UI
  // scaling, default font and warm-up cache; see TavrelInternalSettings.h.
  void LoadSettings(const std::string& SettingsUrl);
  TTavrelAbstractFont* DefaultFont() const { return FDefaultFont; }
  void SetDefaultFont(TTavrelAbstractFont* Value) { FDefaultFont = Value; }
  bool BackgroundEnable = true;
  TTavrelColor BackgroundColor{0.1f, 0.1f, 0.1f, 1.0f};
  bool UIBatching = false;
  static void RenderControlPrepare(const TRectangle& ViewportRect);
  std::unique_ptr<TRGBImage> SaveScreenAll();
  void SaveScreenToUrl(const std::string& Url);

  // The debug overlay while shown; ToggleInspector makes or frees it.
  TTavrelUserInterface* Inspector() const { return FInspector; }
  void ToggleInspector();

  // -------------------------------------------------------------------------------------------
  // View stack

  void SetView(TTavrelView* View);
  void PopView();
  void PopView(TTavrelView* View);
  TTavrelView* FrontView() const;
  int32_t ViewStackCount() const;
  TTavrelView* ViewStack(int32_t Index) const;
  void ProcessViewChanges();

  // For tests and the inspector: whether PassEvents holds for C.
  bool PassEvents(const TTavrelUserInterface* C, const TVector2& Position, bool CheckPosition) const;
  bool ControlAttached(const TTavrelUserInterface* C) const;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  friend class TTavrelView;
  friend class TInternalChildrenControls;
  friend class TTavrelAbstractPointerLock;
 public:
  // Dispatches the pending motion, if any (the pointer lock calls it before it changes).
  void FlushMotion();

 private:
  void AttachControl(TTavrelUserInterface* Control);
  void DetachControl(TTavrelUserInterface* Control);
  // Drops every reference to Component, comparing addresses only (it may be half destroyed).
  void ForgetComponent(TComponent* Component);
  struct TMarked;
  struct TDepth;
  struct TPendingViewOperation {
    enum TKind : int32_t { voReplace, voPop } Kind;
    TTavrelView* View;
  };
  class TPressWalker;

  bool UseForceCaptureInput() const;
  bool IsForceCaptureInput(const TTavrelUserInterface* C) const;
  bool UsePointerLockControl() const;
  bool IsPointerLockControl(const TTavrelUserInterface* C) const;
  bool IsSpecial(const TTavrelUserInterface* C) const;
  bool IsMarked(const TTavrelUserInterface* C) const;
  bool FingerCaptureContains(const TTavrelUserInterface* C) const;
  void DispatchMotion(TInputMotion Motion);
  bool OfferPress(TTavrelUserInterface* C, const TInputPressRelease& Event);
  bool OfferRelease(TTavrelUserInterface* C, const TInputPressRelease& Event);
  bool RecursivePress(TTavrelUserInterface* C, const TInputPressRelease& Event);
  bool RecursiveRelease(TTavrelUserInterface* C, const TInputPressRelease& Event);
  bool RecursiveMotion(TTavrelUserInterface* C, const TInputMotion& Event);
  void Capture(TTavrelUserInterface* C, const TInputPressRelease& Event);
  void UpdateOnce(TTavrelUserInterface* C, bool& HandleInput);
  void RecursiveUpdate(TTavrelUserInterface* C, bool& HandleInput);
  bool RecursiveSensor(TTavrelUserInterface* C, bool Rotation, double X, double Y, double Z, double W,
                       float SecondsPassed);
  bool RecursiveAllowSuspend(TTavrelUserInterface* C);
  void RecursiveBeforeRender(TTavrelUserInterface* C);
  void RecursiveContextOpenClose(TTavrelUserInterface* C, bool Open);
  void CollectFocus(TTavrelUserInterface* C, bool& ForceNone);
  TMouseCursor CalculateMouseCursor(bool ForceNone) const;
  void UpdateTooltip();
  void Poll3dMouse();
  void PollGameControllers();
  void ForceCaptureInputFreed(TFreeNotificationObserver* Sender);
  void ApplyReplace(TTavrelView* NewView);
  void ApplyPush(TTavrelView* NewView);
  void ApplyPop(bool ResumeNext);
  void CompareViewStacks();
  void ViewFreed(TTavrelView* View);

  std::unique_ptr<TInternalChildrenControls> FControls;
  std::map<uint32_t, TTavrelUserInterface*> FCaptureInput;
  TTavrelUserInterface* FForceCaptureInput = nullptr;
  TFreeNotificationObserver* FForceCaptureInputObserver = nullptr;
  std::unique_ptr<T3DMouseDevice> FMouse3d;
  float FMouse3dPollTimer = 0;
  TFramesPerSecond FFps;
  std::unique_ptr<TKeysPressed> FPressed;
  TTavrelMouseButtons FMousePressed;
  TInputMotion FPendingMotion;
  bool FPendingMotionValid = false;
  TTouchList FTouches;
  TVector2 FMousePosition{1, 1};
  int32_t FEventDepth = 0;
  std::unique_ptr<TTavrelAbstractPointerLock> FPointerLock;

  std::vector<TTavrelUserInterface*> FFocus, FNewFocus;
  TVector2 FTooltipPosition;
  TTavrelUserInterface* FTooltipParent = nullptr;
  bool FHasLastPositionForTooltip = false;
  TVector2 FLastPositionForTooltip;
  TTimerValue FLastPositionForTooltipTime = 0;
  float FDpi = 96;
  TUIScaling FUIScaling = usNone;
  float FUIReferenceWidth = 0, FUIReferenceHeight = 0;
  float FUIExplicitScale = 1;
  float FUIScale = 1;
  bool FFocusAndMouseCursorValid = false;
  TMouseCursor FOverrideCursor = mcDefault;
  TTavrelAbstractFont* FDefaultFont = nullptr;
  TTavrelUserInterface* FInspector = nullptr;
  TVector4 FSafeBordersScaled;
  TBorder* FSafeBorders = nullptr;
  TMouseCursor FPointerLockCursor = mcDefault;
  bool FMessageReceiverAdded = false;
  // The controls whose handlers run now, innermost last; a control freed meanwhile is cleared.
  TMarked* FMarks = nullptr;

  std::vector<TPendingViewOperation> FPendingViewOperations;
  std::vector<TTavrelView*> FViewStack;
  std::vector<TTavrelView*> FExpectedViewStack;
  bool FViewStackCreated = true;
  int32_t FViewChangesDepth = 0;
};

// Makes the debug overlay that ToggleInspector shows (owned by the container); without a
// factory, an empty full-size control stands in for it.
void SetInspectorFactory(const TDelegate<TTavrelUserInterface*(TTavrelContainer*)>& Factory);

}  // namespace tavrel
