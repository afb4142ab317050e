// The user-interface control tree: the base control TTavrelUserInterface (its children, its
// attachment to a container, its published properties and layout), the child list, and the
// container TTavrelContainer that receives a window's input and passes it through the tree,
// updates and draws the controls, keeps focus, tooltips, the UI scale and the view stack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelTimeUtils.h"
#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"
#include "ui/TavrelKeysMouse.h"

namespace tavrel {

class TBorder;
class TTavrelColorPersistent;
class TTavrelVector2Persistent;
class TTavrelTheme;
class TTavrelContainer;
class TTavrelUserInterface;
class TTavrelView;
class TTavrelViewList;
class TTavrelAbstractFont;
class TTavrelAbstractPointerLock;
class TInputInspector;
class TRGBImage;
class TEnumTypeInfo;
class TMemoryStream;

// The kinds of change a control reports through VisibleChange.
enum TUiChange : uint8_t { ucRender, ucRectangle, ucCursor, ucExists, ucChildren, ucChildrenExists };
using TUiChanges = TEnumSet<TUiChange>;

using TUiUpdateEvent = TDelegate<void(TTavrelUserInterface* Sender, float SecondsPassed, bool& HandleInput)>;
using TUiPressReleaseEvent =
    TDelegate<void(TTavrelUserInterface* Sender, const TInputPressRelease& Event, bool& Handled)>;
using TUiMotionEvent = TDelegate<void(TTavrelUserInterface* Sender, const TInputMotion& Event, bool& Handled)>;
using TUiNotifyEvent = TDelegate<void(TTavrelUserInterface* Sender)>;
using TUiVisibleChangeEvent =
    TDelegate<void(TTavrelUserInterface* Sender, TUiChanges Changes, bool ChangeInitiatedByChildren)>;

// The controls of one list: a control's children or a container's top-level controls, back to
// front (index 0 is drawn first and gets input last). Holds references only; a member that is
// deleted leaves the list by itself.
class TInternalChildrenControls {
 public:
  // ParentControl: the owning control, null for a container's list.
  explicit TInternalChildrenControls(TTavrelUserInterface* ParentControl);
  ~TInternalChildrenControls();
  TInternalChildrenControls(const TInternalChildrenControls&) = delete;
  TInternalChildrenControls& operator=(const TInternalChildrenControls&) = delete;

  TTavrelUserInterface* ParentControl() const { return FParentControl; }
  TTavrelContainer* Container() const { return FContainer; }
  int Count() const { return static_cast<int>(FList.size()); }
  // EListError outside 0 .. Count - 1.
  TTavrelUserInterface* Items(int Index) const;
  TTavrelUserInterface* operator[](int Index) const { return Items(Index); }
  int IndexOf(const TTavrelUserInterface* Control) const;

  // At the end, subject to the KeepInFront rule.
  void InsertFront(TTavrelUserInterface* Control);
  // At index 0, unconditionally.
  void InsertBack(TTavrelUserInterface* Control);
  // At Index (clamped to 0 .. Count); a control without KeepInFront goes below the members with
  // it. Inserting a control under itself or one of its descendants raises EInvalidOperation.
  void Insert(int Index, TTavrelUserInterface* Control);
  void Remove(TTavrelUserInterface* Control);
  void Clear();
  void Assign(const TInternalChildrenControls& Source);
  void SetContainer(TTavrelContainer* Value);
  void BeginDisableContextOpenClose();
  void EndDisableContextOpenClose();

  std::vector<TTavrelUserInterface*>::const_iterator begin() const { return FList.begin(); }
  std::vector<TTavrelUserInterface*>::const_iterator end() const { return FList.end(); }

 private:
  class TCaptureFreeNotifications;
  friend class TCaptureFreeNotifications;
  void InsertRaw(int Index, TTavrelUserInterface* Control);
  void Added(TTavrelUserInterface* Control);
  void Removed(TTavrelUserInterface* Control);
  void AfterChange(TTavrelUserInterface* Control);
  void RemoveAt(int Index);

  TTavrelUserInterface* FParentControl;
  TTavrelContainer* FContainer = nullptr;
  std::vector<TTavrelUserInterface*> FList;
  std::unique_ptr<TCaptureFreeNotifications> FCaptureFreeNotifications;
};

// Inserting a control where it cannot go (under itself or its own descendant).
TAVREL_EXCEPTION(EInvalidOperation, Exception);

// The base of every visible element of the user interface.
class TTavrelUserInterface : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelUserInterface, TTavrelComponent)

 public:
  explicit TTavrelUserInterface(TComponent* Owner);
  ~TTavrelUserInterface() override;

  static void Publish(TPropertyTable& T);

  // -------------------------------------------------------------------------------------------
  // Tree

  TTavrelContainer* Container() const { return FContainer; }
  TTavrelUserInterface* Parent() const { return FParent; }
  void InsertFront(TTavrelUserInterface* Child);
  void InsertBack(TTavrelUserInterface* Child);
  void InsertControl(int Index, TTavrelUserInterface* Child);
  void RemoveChild(TTavrelUserInterface* Child);
  void ClearChildren();
  int ChildrenCount() const;
  TTavrelUserInterface* GetChild(int Index) const;
  TTavrelUserInterface* Controls(int Index) const { return GetChild(Index); }
  // The child list, null before the first insertion.
  TInternalChildrenControls* ChildrenList() const { return FChildren.get(); }
  std::vector<TTavrelUserInterface*>::const_iterator begin() const;
  std::vector<TTavrelUserInterface*>::const_iterator end() const;
  bool ExistsWithAncestors() const;
  // CustomTheme, else the global Theme.
  TTavrelTheme* GetTheme() const;
  std::string NameForMessages() const;

  // -------------------------------------------------------------------------------------------
  // Published properties

  TMouseCursor Cursor() const { return FCursor; }
  void SetCursor(TMouseCursor Value);
  bool Exists() const { return FExists; }
  void SetExists(bool Value);
  float Left() const { return FLeft; }
  void SetLeft(float Value);
  float Bottom() const { return FBottom; }
  void SetBottom(float Value);
  THorizontalPosition HorizontalAnchorSelf() const { return FHorizontalAnchorSelf; }
  void SetHorizontalAnchorSelf(THorizontalPosition Value);
  THorizontalPosition HorizontalAnchorParent() const { return FHorizontalAnchorParent; }
  void SetHorizontalAnchorParent(THorizontalPosition Value);
  TVerticalPosition VerticalAnchorSelf() const { return FVerticalAnchorSelf; }
  void SetVerticalAnchorSelf(TVerticalPosition Value);
  TVerticalPosition VerticalAnchorParent() const { return FVerticalAnchorParent; }
  void SetVerticalAnchorParent(TVerticalPosition Value);
  TVector2 Translation() const { return FTranslation; }
  void SetTranslation(const TVector2& Value);
  float Width() const { return FWidth; }
  void SetWidth(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  float WidthFraction() const { return FWidthFraction; }
  void SetWidthFraction(float Value);
  float HeightFraction() const { return FHeightFraction; }
  void SetHeightFraction(float Value);
  bool FullSize() const { return FFullSize; }
  void SetFullSize(bool Value);
  TBorder* Border() const { return FBorder; }
  TTavrelColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(const TTavrelColor& Value);
  bool AutoSizeToChildren() const { return FAutoSizeToChildren; }
  void SetAutoSizeToChildren(bool Value);
  float AutoSizeToChildrenPaddingRight() const { return FAutoSizeToChildrenPaddingRight; }
  void SetAutoSizeToChildrenPaddingRight(float Value);
  float AutoSizeToChildrenPaddingTop() const { return FAutoSizeToChildrenPaddingTop; }
  void SetAutoSizeToChildrenPaddingTop(float Value);
  bool Culling() const { return FCulling; }
  void SetCulling(bool Value);
  bool ClipChildren() const { return FClipChildren; }
  void SetClipChildren(bool Value);
  TTavrelTheme* CustomTheme() const { return FCustomTheme; }
  void SetCustomTheme(TTavrelTheme* Value);
  TTavrelUserInterface* TooltipControl() const { return FTooltipControl; }
  void SetTooltipControl(TTavrelUserInterface* Value);
  bool EditorSelectOnHover() const { return FEditorSelectOnHover; }
  void SetEditorSelectOnHover(bool Value) { FEditorSelectOnHover = Value; }
  TTavrelColorPersistent* BorderColorPersistent() const { return FBorderColorPersistent.get(); }
  TTavrelVector2Persistent* TranslationPersistent() const { return FTranslationPersistent.get(); }

  // Not published.
  bool UIScaleEnabled() const { return FUIScaleEnabled; }
  void SetUIScaleEnabled(bool Value);
  // A control inserted later without this flag is placed behind this one.
  bool KeepInFront() const { return FKeepInFront; }
  void SetKeepInFront(bool Value) { FKeepInFront = Value; }
  bool CapturesEvents() const { return FCapturesEvents; }
  void SetCapturesEvents(bool Value) { FCapturesEvents = Value; }
  bool Focused() const { return FFocused; }
  bool GLInitialized() const { return FGLInitialized; }
  bool CullingVisible() const { return FCullingVisible; }
  int32_t DisableContextOpenClose() const { return FDisableContextOpenClose; }

  TUiVisibleChangeEvent OnVisibleChange;
  TNotifyEvent OnCursorChange;
  TUiUpdateEvent OnUpdate;
  TUiPressReleaseEvent OnPress;
  TUiPressReleaseEvent OnRelease;
  TUiMotionEvent OnMotion;
  TUiNotifyEvent OnRender;
  TNotifyEvent OnFocusGained;
  TNotifyEvent OnFocusLost;

  // Sets both horizontal anchors to Position and Translation.X to Delta.
  void AnchorHorizontal(THorizontalPosition Position, float Delta = 0);
  void AnchorVertical(TVerticalPosition Position, float Delta = 0);

  // -------------------------------------------------------------------------------------------
  // Virtual operations

  virtual void RenderChildren(const TRectangle& ViewportRect);
  virtual void SetTooltipShown(bool Value);
  virtual uint32_t ContainerWidth() const;
  virtual uint32_t ContainerHeight() const;
  virtual TRectangle ContainerRect() const;
  virtual bool ContainerSizeKnown() const;
  virtual void CursorChange();
  virtual void UIScaleChanged() {}
  // Called with the size in container pixels without the border; a control with a natural
  // size replaces the values.
  virtual void PreferredSize(float& PreferredWidth, float& PreferredHeight) const {}
  virtual void BeforeSizing() const {}
  virtual void FocusGained();
  virtual void FocusLost();
  virtual void PointerLockLost() {}
  virtual void SetContainer(TTavrelContainer* Value);
  virtual bool Press(const TInputPressRelease& Event);
  virtual bool Release(const TInputPressRelease& Event);
  virtual bool PreviewPress(const TInputPressRelease&) { return false; }
  virtual bool PreviewRelease(const TInputPressRelease&) { return false; }
  virtual bool Motion(const TInputMotion& Event);
  virtual bool SensorRotation(float X, float Y, float Z, float Angle, float SecondsPassed) { return false; }
  virtual bool SensorTranslation(float X, float Y, float Z, float Length, float SecondsPassed) { return false; }
  virtual void Update(float SecondsPassed, bool& HandleInput);
  virtual void VisibleChange(TUiChanges Changes, bool ChangeInitiatedByChildren = false);
  virtual bool AllowSuspendForInput() const { return true; }
  virtual void Resize() {}
  virtual bool CapturesEventsAtPosition(const TVector2& Position) const;
  virtual void BeforeRender() {}
  virtual void Render() {}
  virtual void RenderOverChildren() {}
  virtual bool TooltipExists() const { return FTooltipControl != nullptr; }
  virtual void TooltipRender(const TVector2& TooltipPosition) {}
  virtual void GLContextOpen();
  virtual void GLContextClose();
  virtual void SetFocused(bool Value);
  virtual float UIScale() const { return FCachedUIScale; }
  virtual void EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const;

  // -------------------------------------------------------------------------------------------
  // Layout

  void CheckUIScaleChanged();
  void CheckResize();
  TFloatRectangle ComputeRect() const;
  TFloatRectangle CachedRect() const;
  bool EffectiveFullSize() const { return FFullSize && !FAutoSizeToChildren; }
  TFloatRectangle ParentRect() const;
  TFloatRectangle RectWithAnchors(bool CalculateEvenWithoutContainer = false) const;
  TVector2 ScreenLeftBottom() const;
  TFloatRectangle RenderRectWithBorder() const;
  TFloatRectangle RenderRectangle() const;
  TVector2 ContentScreenLeftBottom() const;
  TVector2 ContainerToLocalPosition(TVector2 Position, bool ContainerPositionScaled = true) const;
  TVector2 LocalToContainerPosition(const TVector2& Position, bool ContainerPositionScaled = true) const;
  TFloatRectangle EffectiveRect() const;
  float EffectiveWidth() const;
  float EffectiveHeight() const;
  float EffectiveWidthForChildren() const;
  float EffectiveHeightForChildren() const;

  // Draws Control and its subtree (the container and RenderChildren call it).
  static void RenderControl(TTavrelUserInterface* Control, const TRectangle& ViewportRect);

  // -------------------------------------------------------------------------------------------
  // Design files and editors

  void SerializeExtra(TSerializationProcess& SerializationProcess) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void DesignInfoLines(TTavrelStringList& Lines) const override;
  void DesignWarningLines(TTavrelStringList& Lines) const override;

  // Used by the container while it runs this control's handlers.
  int32_t InsideEventCount = 0;
  const char* InsideEventName = "";
  uint64_t LastUpdateFrameId = 0;

 protected:
  void Loaded() override;
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  friend class TInternalChildrenControls;
  friend class TTavrelContainer;

  void EnsureChildren();
  void CalculateAutoSize() const;
  void BorderChange(TObject* Sender);
  void CustomThemeFreed(TFreeNotificationObserver* Sender);
  void TooltipControlFreed(TFreeNotificationObserver* Sender);
  void ChildrenEnumerate(const TListEnumerateAddEvent& Add);
  void ChildrenAdd(TComponent* Component);
  void ChildrenClear();
  void RectangleChanged();
  bool LeftIsStored() const { return false; }


  TTavrelContainer* FContainer = nullptr;
  float FCachedUIScale = 1.0f;
  TMouseCursor FCursor = mcDefault;
  bool FCullingVisible = true;
  int32_t FDisableContextOpenClose = 0;
  bool FFocused = false;
  bool FGLInitialized = false;
  bool FExists = true;
  std::unique_ptr<TInternalChildrenControls> FChildren;
  // Layout.
  float FLeft = 0, FBottom = 0;
  THorizontalPosition FHorizontalAnchorSelf = hpLeft, FHorizontalAnchorParent = hpLeft;
  TVector2 FTranslation;
  TVerticalPosition FVerticalAnchorSelf = vpBottom, FVerticalAnchorParent = vpBottom;
  bool FUIScaleEnabled = true;
  bool FKeepInFront = false;
  bool FCapturesEvents = true;
  float FWidth = 100, FHeight = 100;
  float FWidthFraction = 0, FHeightFraction = 0;
  bool FFullSize = false;
  TBorder* FBorder = nullptr;
  TTavrelColor FBorderColor{0, 0, 0, 0};
  bool FAutoSizeToChildren = false;
  float FAutoSizeToChildrenPaddingRight = 0, FAutoSizeToChildrenPaddingTop = 0;
  mutable bool FAutoSizeComputed = false;
  mutable float FAutoSizeWidth = 0, FAutoSizeHeight = 0;
  mutable TFloatRectangle FRectCache;
  mutable int32_t FRectCacheCount = 0;
  mutable bool FInsideComputeRect = false;
  bool FCulling = false;
  bool FClipChildren = false;
  TTavrelTheme* FCustomTheme = nullptr;
  TTavrelUserInterface* FTooltipControl = nullptr;
  bool FEditorSelectOnHover = true;
  TTavrelUserInterface* FParent = nullptr;
  int32_t FLastContainerWidth = 0, FLastContainerHeight = 0;
  TFreeNotificationObserver* FCustomThemeObserver = nullptr;
  TFreeNotificationObserver* FTooltipControlObserver = nullptr;
  std::unique_ptr<TTavrelColorPersistent> FBorderColorPersistent;
  std::unique_ptr<TTavrelVector2Persistent> FTranslationPersistent;
};

using TTavrelUserInterfaceList = TTavrelObjectList<TTavrelUserInterface>;

// Loads a design file whose root is a control; EInvalidCast when the root is something else.
TTavrelUserInterface* LoadUserInterfaceDesign(const std::string& Url, TComponent* Owner);
// The same through a component factory's CreateInstance.
class TTavrelComponentFactory;
TTavrelUserInterface* CreateUserInterfaceFromFactory(TTavrelComponentFactory* Factory, TComponent* Owner);

// The container of the application's main window, through the callback that the application
// object installs; null without one.
using TGetMainContainerEvent = TDelegate<TTavrelContainer*()>;
TTavrelContainer* GetMainContainer();
void SetOnGetMainContainer(const TGetMainContainerEvent& Event);

// Registers the user-interface classes for design files and creates the module's global state.
void RegisterUIControls();
void FinalizeUIControls();

}  // namespace tavrel
