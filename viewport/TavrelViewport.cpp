// TTavrelViewport: construction, properties, the camera and its hooks, Items, observers, the
// navigation child, the per-frame update, loading from designs and the registrations.
#include "viewport/TavrelViewport.h"

#include "audio/TavrelSoundEngine.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelVectorsPersistent.h"
#include "render/TavrelGLShadowVolumeRenderer.h"
#include "render/TavrelBackground.h"
#include "render/TavrelInternalBackgroundRenderer.h"
#include "render/TavrelShapesRenderer.h"
#include "transform/TavrelCamera.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelInternalSettings.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "viewport/TavrelViewportEffects.h"
#include "viewport/behaviors/TavrelBehaviors.h"
#include "viewport/inspector/TavrelInternalInspector.h"
#include "viewport/navigation/TavrelNavigation.h"
#include "viewport/navigation/TavrelTouchNavigation.h"
#include "x3d/nodes/X3DSoundSources.h"
#include "x3d/nodes/X3DTraverseState.h"

namespace tavrel {

namespace {
// Set by RegisterViewport and forgotten again by FinalizeViewport; nullptr at other times.
TInputShortcut* GInputInteract = nullptr;
// Keeps a second RegisterViewport from creating another shortcut and registering everything twice.
bool GViewportRegistered = false;
}  // namespace

// Gives nullptr until RegisterViewport has run, so callers that may come earlier have to test it.
TInputShortcut* InputInteract() { return GInputInteract; }

// ---------------------------------------------------------------------------------------------
// TViewportRenderParams

TTavrelViewport::TViewportRenderParams::TViewportRenderParams()
    : FGlobalLights(std::make_unique<TLightInstancesList>()) {}
TTavrelViewport::TViewportRenderParams::~TViewportRenderParams() = default;

// ---------------------------------------------------------------------------------------------
// Construction

TTavrelViewport::TTavrelViewport(TComponent* Owner) : TTavrelScreenEffects(Owner) {
  // Set before the persistent color at the end of the constructor, which takes this value as its
  // default.
  FBackgroundColor = {0.1f, 0.1f, 0.1f, 1};
  FUseGlobalLights = true;
  FUseGlobalFog = true;
  FRenderParams = std::make_unique<TViewportRenderParams>();
  FPrepareParams = std::make_unique<TPrepareParams>();
  FRenderingCamera = std::make_unique<TRenderingCamera>();
  // The starting values of published properties must agree with the defaults listed in Publish.
  FShadowVolumes = true;
  FScreenSpaceReflectionsSurfaceGlossiness = 0.5f;
  FClearDepth = true;
  FCollector = std::make_unique<TShapesCollector>(true);
  FPassCollector = std::make_unique<TShapesCollector>(false);
  FShapesRenderer = std::make_unique<TShapesRenderer>();
  FUpdateSoundListener = true;

  // One observer for each pointer to an object that may be freed elsewhere. They have to exist
  // before SetItems and SetCamera are called below, since both hand their new value to an observer
  // without testing it.
  FItemsObserver = new TFreeNotificationObserver(this);
  FItemsObserver->OnFreeNotification = {this, &TTavrelViewport::ItemsFreed};
  FCameraObserver = new TFreeNotificationObserver(this);
  FCameraObserver->OnFreeNotification = {this, &TTavrelViewport::CameraFreed};
  FCapturedItemObserver = new TFreeNotificationObserver(this);
  FCapturedItemObserver->OnFreeNotification = {this, &TTavrelViewport::CapturedItemFreed};
  FBackgroundObserver = new TFreeNotificationObserver(this);
  FBackgroundObserver->OnFreeNotification = {this, &TTavrelViewport::BackgroundFreed};
  FFogObserver = new TFreeNotificationObserver(this);
  FFogObserver->OnFreeNotification = {this, &TTavrelViewport::FogFreed};

  auto* Root = new TTavrelRootTransform(this);
  Root->SetSubComponent(true);
  Root->SetName("Items");
  // Going through the setter, instead of assigning FItems, connects the root's callback and starts
  // observing it.
  SetItems(Root);

  // The notice for a viewport without a camera: a rectangle covering the whole viewport with the
  // text in its middle. It starts hidden and lies behind the other children.
  FNoCameraRectangle = new TTavrelRectangleControl(this);
  FNoCameraRectangle->MakeTransient();
  FNoCameraRectangle->SetFullSize(true);
  FNoCameraRectangle->SetExists(false);
  InsertBack(FNoCameraRectangle);
  FNoCameraLabel = new TTavrelLabel(this);
  FNoCameraLabel->MakeTransient();
  FNoCameraLabel->SetCaption("No camera selected.\r\n\r\nTo see the viewport contents,\r\nset TTavrelViewport.Camera.");
  FNoCameraLabel->SetAlignment(hpMiddle);
  FNoCameraLabel->SetFontSize(20);
  FNoCameraLabel->AnchorHorizontal(hpMiddle);
  FNoCameraLabel->AnchorVertical(vpMiddle);
  FNoCameraRectangle->InsertFront(FNoCameraLabel);

  FDesignMode = RunningInEditor();
  // Neither the editor nor a design being read gets a camera here, because the design can bring
  // its own through the Camera property. This has to follow SetItems, as the new camera is added
  // to FItems.
  if (!FDesignMode && DesignReadersCount() == 0) CreateDefaultCamera();
  if (FDesignMode) CreateDesignInternals();

  FBackgroundColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  // The persistent object holds no color of its own: it reads and writes through the two
  // callbacks, and the default is the color set at the top of the constructor.
  FBackgroundColorPersistent->DefaultValue = FBackgroundColor;
  FBackgroundColorPersistent->OnGetValue = {this, &TTavrelViewport::BackgroundColorValue};
  FBackgroundColorPersistent->OnSetValue = {this, &TTavrelViewport::SetBackgroundColor};
}

TTavrelViewport::~TTavrelViewport() {
  // Made on the stack: no BeforeDestruction ran, and the owned components die after this.
  if (!ComponentState().Contains(csDestroying)) Teardown();
}

void TTavrelViewport::BeforeDestruction() {
  // Comes before the base class's part, because Teardown still uses the observers, the items and
  // the camera.
  Teardown();
  TTavrelScreenEffects::BeforeDestruction();
}

// Cuts each link by which another object could call back into this viewport or be reached from it.
// It runs once: from BeforeDestruction, or from the destructor when BeforeDestruction was skipped.
void TTavrelViewport::Teardown() {
  SetPick(nullptr);
  FMouseRayHitValid = false;
  SetCollisionIgnoredItem(nullptr);
  for (TFreeNotificationObserver* O :
       {FItemsObserver, FCameraObserver, FCapturedItemObserver, FBackgroundObserver, FFogObserver}) {
    // The callback is removed before the observation ends, so a late notice cannot run ItemsFreed,
    // which could otherwise make a new root in the middle of the teardown.
    O->OnFreeNotification = {};
    O->SetObserved(nullptr);
  }
  // These three are only forgotten, not freed; the viewport merely refers to them.
  FCapturedItem = nullptr;
  FBackground = nullptr;
  FFog = nullptr;
  // The hooks carry a pointer to this viewport. A camera or root that lives longer would otherwise
  // call into a destroyed object.
  if (FCamera) InstallCameraHooks(FCamera, false);
  if (FItems) ConnectItems(FItems, false);
  if (FShapesRenderer) FShapesRenderer->GLContextClose();
  FShadowVolumeRenderer.reset();
  FreeScreenSpaceEffects();
}

void TTavrelViewport::Publish(TPropertyTable& T) {
  // Published without a setter, so the root cannot be replaced through this table, unlike Camera,
  // Background and Fog.
  T.Object("Items", &TTavrelViewport::Items);
  T.Object("Camera", &TTavrelViewport::Camera, &TTavrelViewport::SetCamera);
  T.Object("Background", &TTavrelViewport::Background, &TTavrelViewport::SetBackground);
  T.Object("Fog", &TTavrelViewport::Fog, &TTavrelViewport::SetFog);
  T.Bool("ShadowVolumes", &TTavrelViewport::ShadowVolumes, &TTavrelViewport::SetShadowVolumes, true);
  T.Bool("ShadowVolumesRender", &TTavrelViewport::ShadowVolumesRender, &TTavrelViewport::SetShadowVolumesRender,
         false);
  T.Bool("BackgroundWireframe", &TTavrelViewport::BackgroundWireframe, &TTavrelViewport::SetBackgroundWireframe,
         false);
  T.Bool("Transparent", &TTavrelViewport::Transparent, &TTavrelViewport::SetTransparent, false);
  T.Bool("ClearDepth", &TTavrelViewport::ClearDepth, &TTavrelViewport::SetClearDepth, true);
  T.Bool("UseGlobalLights", &TTavrelViewport::UseGlobalLights, &TTavrelViewport::SetUseGlobalLights, true);
  T.Bool("UseGlobalFog", &TTavrelViewport::UseGlobalFog, &TTavrelViewport::SetUseGlobalFog, true);
  T.Bool("ApproximateActivation", &TTavrelViewport::ApproximateActivation,
         &TTavrelViewport::SetApproximateActivation, false);
  T.Event("OnProjection", &TTavrelViewport::OnProjection);
  T.Bool("EnableParentDragging", &TTavrelViewport::EnableParentDragging, &TTavrelViewport::SetEnableParentDragging,
         false);
  T.Bool("AutoCamera", &TTavrelViewport::AutoCamera, &TTavrelViewport::SetAutoCamera, false);
  T.Event("OnBoundViewpointChanged", &TTavrelViewport::OnBoundViewpointChanged);
  T.Event("OnBoundNavigationInfoChanged", &TTavrelViewport::OnBoundNavigationInfoChanged);
  T.Bool("PreventInfiniteFallingDown", &TTavrelViewport::PreventInfiniteFallingDown,
         &TTavrelViewport::SetPreventInfiniteFallingDown, false);
  T.Bool("DynamicBatching", &TTavrelViewport::DynamicBatching, &TTavrelViewport::SetDynamicBatching, false);
  T.Bool("OcclusionCulling", &TTavrelViewport::OcclusionCulling, &TTavrelViewport::SetOcclusionCulling, false);
  T.Enum("OcclusionSort", &TTavrelViewport::OcclusionSort, &TTavrelViewport::SetOcclusionSort, sortAuto);
  T.Enum("BlendingSort", &TTavrelViewport::BlendingSort, &TTavrelViewport::SetBlendingSort, sortAuto);
  T.Event("OnCustomShapeSort", &TTavrelViewport::OnCustomShapeSort);
  T.Bool("UpdateSoundListener", &TTavrelViewport::UpdateSoundListener, &TTavrelViewport::SetUpdateSoundListener,
         true);
  T.Object("BackgroundColorPersistent", &TTavrelViewport::BackgroundColorPersistent);
}

// ---------------------------------------------------------------------------------------------
// Properties

void TTavrelViewport::SetAutoCamera(bool Value) {
  if (FAutoCamera == Value) return;
  FAutoCamera = Value;
  // In the editor, switching this on lets EnsureDefaultCamera set up the camera once more.
  // Elsewhere the flag is left alone, so a camera that was already dealt with is not moved by a
  // late change.
  if (Value && FDesignMode) FDefaultCameraApplied = false;
}

void TTavrelViewport::SetDynamicBatching(bool Value) {
  if (FDynamicBatching == Value) return;
  FDynamicBatching = Value;
  // The renderer has its own copy of the setting, which must follow the one kept here.
  if (FShapesRenderer) FShapesRenderer->DynamicBatching = Value;
}

void TTavrelViewport::SetOcclusionCulling(bool Value) {
  if (FOcclusionCulling == Value) return;
  FOcclusionCulling = Value;
  if (FShapesRenderer) FShapesRenderer->SetOcclusionCulling(Value);
}

void TTavrelViewport::SetScreenSpaceAmbientOcclusion(bool Value) {
  if (FScreenSpaceAmbientOcclusion == Value) return;
  FScreenSpaceAmbientOcclusion = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelViewport::SetScreenSpaceReflections(bool Value) {
  if (FScreenSpaceReflections == Value) return;
  FScreenSpaceReflections = Value;
  VisibleChange(TUiChanges{ucRender});
}

// ---------------------------------------------------------------------------------------------
// Items

void TTavrelViewport::ConnectItems(TTavrelRootTransform* Value, bool Connect) {
  // Delegates compare by object and method, so this value also serves to recognize this viewport's
  // own callback. A root has a single slot for it: the viewport connected last holds the slot, and
  // disconnecting leaves a callback set by another one in place.
  const TDelegate<void(TTavrelTransform*)> Callback{this, &TTavrelViewport::ItemsNodesFree};
  if (Connect) {
    Value->InternalOnNodesFree = Callback;
  } else if (Value->InternalOnNodesFree == Callback) {
    Value->InternalOnNodesFree = {};
    if (Value->InternalRenderEverythingEvent.Object() == this) Value->InternalRenderEverythingEvent = {};
  }
}

// The remembered mouse hit may refer to the nodes about to go, so it is dropped and has to be
// found anew.
void TTavrelViewport::ItemsNodesFree(TTavrelTransform*) { ClearMouseRayHit(); }

// Outside destruction FItems is never left null: a null Value is replaced by a fresh, empty root
// owned by the viewport. The old root is disconnected but not freed here.
void TTavrelViewport::SetItems(TTavrelRootTransform* Value) {
  if (FItems == Value && Value) return;
  if (!Value && !ComponentState().Contains(csDestroying)) {
    Value = new TTavrelRootTransform(this);
    Value->SetSubComponent(true);
  }
  // Catches null set over null while the viewport is being destroyed, the case that the first test
  // lets through.
  if (FItems == Value) return;
  // The pick refers to items of the old world and must go while that world is still the current
  // one.
  SetPick(nullptr);
  if (FItems) ConnectItems(FItems, false);
  // The design camera belongs to the viewport, not to the design, so it moves along from the old
  // root to the new one. Its world is checked first, as it may not stand in the old root.
  if (FDesignCamera && FItems && FDesignCamera->World() == FItems) FItems->Remove(FDesignCamera);
  FItems = Value;
  if (FDesignCamera && FItems) FItems->Add(FDesignCamera);
  FItemsObserver->SetObserved(Value);
  if (FItems) ConnectItems(FItems, true);
  // The counter belongs to the root. Had the old root been seen at 50 and the new one stood at 3,
  // Update would find 3 > 50 false and ask for no redraw; against 0 the change is noticed.
  FLastSeenVisibleChange = 0;
}

void TTavrelViewport::ItemsFreed(TFreeNotificationObserver*) {
  // Cleared first, so that SetItems does not try to disconnect the dying root or take the design
  // camera out of it. SetItems then puts an empty root in its place.
  FItems = nullptr;
  SetPick(nullptr);
  SetItems(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Camera

void TTavrelViewport::CreateDefaultCamera() {
  auto* C = new TTavrelCamera(this);
  // In a new world both the main camera and FCamera are null, which SetCamera counts as a match,
  // so this camera also becomes the main camera of Items.
  SetCamera(C);
  FItems->Add(C);
}

// Sets or clears the four callbacks together; SetCamera insists on finding all of them still
// pointing to this viewport. A camera has one slot for each, so installing overwrites whatever was
// there.
void TTavrelViewport::InstallCameraHooks(TTavrelCamera* C, bool Install) {
  const TNotifyEvent Changed{this, &TTavrelViewport::CameraChanged};
  const TTavrelCamera::TBoundViewpointChangedEvent Bound{this, &TTavrelViewport::CameraBoundViewpointChanged};
  const TTavrelCamera::TBoundViewpointChangedEvent Vectors{this,
                                                           &TTavrelViewport::CameraBoundViewpointVectorsChanged};
  const TTavrelCamera::TBoundViewpointChangedEvent NavInfo{this, &TTavrelViewport::CameraBoundNavigationInfoChanged};
  if (Install) {
    C->InternalOnCameraChanged = Changed;
    C->InternalOnBoundViewpointChanged = Bound;
    C->InternalOnBoundViewpointFieldsChanged = Vectors;
    C->InternalOnBoundNavigationInfoChanged = NavInfo;
  } else {
    C->InternalOnCameraChanged = {};
    C->InternalOnBoundViewpointChanged = {};
    C->InternalOnBoundViewpointFieldsChanged = {};
    C->InternalOnBoundNavigationInfoChanged = {};
  }
}

void TTavrelViewport::SetCamera(TTavrelCamera* Value) {
  if (FCamera == Value) return;
  // A world without a main camera counts as having the (missing) old camera as main.
  const bool OldWasMain = FItems && FItems->MainCamera() == FCamera;
  if (FCamera) {
    // Tested before anything is changed, so when this throws, the viewport still has its old
    // camera with the hooks as they were found.
    if (FCamera->InternalOnCameraChanged.Object() != this || FCamera->InternalOnBoundViewpointChanged.Object() != this ||
        FCamera->InternalOnBoundViewpointFieldsChanged.Object() != this ||
        FCamera->InternalOnBoundNavigationInfoChanged.Object() != this)
      throw ECheckFailed(
          "Inconsistent values of internal TTavrelCamera callbacks; do not modify TTavrelCamera.InternalXxx callbacks "
          "manually.");
    InstallCameraHooks(FCamera, false);
  }
  FCamera = Value;
  // From here on CameraFreed is told when the camera goes; a null Value ends the observation.
  FCameraObserver->SetObserved(Value);
  if (FCamera) InstallCameraHooks(FCamera, true);
  // The world's main camera follows only when it was this viewport's camera before. If the program
  // had made another camera the main one, that choice stays.
  if (OldWasMain) FItems->SetMainCamera(FCamera);
}

void TTavrelViewport::CameraFreed(TFreeNotificationObserver*) {
  // The freed camera's hooks die with it.
  FCamera = nullptr;
  FCameraObserver->SetObserved(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Background and fog

void TTavrelViewport::SetBackground(TTavrelBackground* Value) {
  // The viewport refers to the background without owning it, and the observer resets the property
  // when the background is freed. Fog works the same way.
  FBackground = Value;
  FBackgroundObserver->SetObserved(Value);
}

void TTavrelViewport::SetFog(TTavrelFog* Value) {
  FFog = Value;
  FFogObserver->SetObserved(Value);
}

// Uses the setter, so the pointer and the observation are cleared together.
void TTavrelViewport::BackgroundFreed(TFreeNotificationObserver*) { SetBackground(nullptr); }

void TTavrelViewport::FogFreed(TFreeNotificationObserver*) { SetFog(nullptr); }

void TTavrelViewport::CameraChanged(TObject* Sender) {
  auto* C = static_cast<TTavrelCamera*>(Sender);
  // Only the world's main camera moves the stamps, the headlight and the listener. A viewport
  // showing the world through some other camera leaves them alone.
  if (!FItems || FItems->MainCamera() != C) return;
  FItems->InternalIncreaseCameraChangeStamp();
  FItems->InternalVisibleChange(TVisibleChanges{});
  // The headlight goes with the camera, so moving the camera counts as a change of the light, but
  // only when there is one.
  if (FItems->HeadlightNode()) FItems->InternalIncreaseHeadlightChangeCounter();
  // There is one sound engine for the program, so with several viewports the last camera to move
  // sets the listener. Turning UpdateSoundListener off keeps a viewport out of this.
  if (FUpdateSoundListener) {
    TVector3 Position, Direction, Up;
    C->GetWorldView(Position, Direction, Up);
    SoundEngine().UpdateListener(Position, Direction, Up);
  }
}

void TTavrelViewport::CameraBoundViewpointChanged(TObject*) {
  // Without AutoCamera the camera stays where it was put, and the event for a newly bound
  // viewpoint is not raised either.
  if (!FAutoCamera) return;
  if (FItems && FItems->MainScene() && FCamera)
    FItems->MainScene()->ApplyViewpointToCamera(FCamera, ItemsBoundingBox(), true);
  // Raised even when there was no main scene or no camera to apply the viewpoint to.
  BoundViewpointChanged();
}

// Like CameraBoundViewpointChanged, but for changed fields of the viewpoint: it passes false as
// the last argument and raises no event.
void TTavrelViewport::CameraBoundViewpointVectorsChanged(TObject*) {
  if (!FAutoCamera) return;
  if (FItems && FItems->MainScene() && FCamera)
    FItems->MainScene()->ApplyViewpointToCamera(FCamera, ItemsBoundingBox(), false);
}

// Passed on whatever AutoCamera says, unlike the viewpoint notices.
void TTavrelViewport::CameraBoundNavigationInfoChanged(TObject*) { BoundNavigationInfoChanged(); }

void TTavrelViewport::BoundNavigationInfoChanged() {
  if (OnBoundNavigationInfoChanged) OnBoundNavigationInfoChanged(this);
}

void TTavrelViewport::BoundViewpointChanged() {
  if (OnBoundViewpointChanged) OnBoundViewpointChanged(this);
}

// Asks for the camera to stand in this viewport's own Items, where ActiveCamera is content with a
// camera in some world.
bool TTavrelViewport::CameraUsable() const {
  return FCamera && FCamera->World() == FItems && FCamera->Exists() && FCamera->ExistsInRoot();
}

TTavrelCamera* TTavrelViewport::ActiveCamera() const {
  // The editor looks at the camera chosen for this viewport. Otherwise the world's main camera
  // counts, which can differ from the Camera property when the program has set another one.
  TTavrelCamera* C = FDesignMode ? FCamera : (FItems ? FItems->MainCamera() : nullptr);
  // A camera outside a world, or hidden itself or through a parent, counts as none.
  if (!C || !C->World() || !C->Exists() || !C->ExistsInRoot()) return nullptr;
  return C;
}

void TTavrelViewport::EnsureDefaultCamera() {
  // Returns without setting the flag, so a camera assigned later still gets its default setup.
  if (!FCamera) return;
  if (FAutoCamera && !FDefaultCameraApplied) SetupDefaultCamera();
  // Set even when AutoCamera is off: the one chance has then passed, until Update sees a new main
  // scene in the editor or SetAutoCamera clears the flag there.
  FDefaultCameraApplied = true;
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool TTavrelViewport::IsNavigationChild(const TTavrelUserInterface* Child) const {
  // This test is what allows FindNavigation to cast the child to a navigation.
  if (!Child->InheritsFrom(TTavrelNavigation::StaticClassInfo())) return false;
  // The design navigations stay, whatever navigation the design has.
  for (const TTavrelNavigation* D : FDesignNavigations)
    if (Child == D) return false;
  return true;
}

TTavrelNavigation* TTavrelViewport::FindNavigation() const {
  // Searches from the highest index down, so with several navigations the one with the highest
  // index is found.
  for (int I = ChildrenCount() - 1; I >= 0; --I)
    if (IsNavigationChild(GetChild(I))) return static_cast<TTavrelNavigation*>(GetChild(I));
  return nullptr;
}

void TTavrelViewport::ReplaceNavigation(TTavrelNavigation* Navigation) {
  // Counts down, because removing a child shifts those after it. The navigations are only taken
  // out of the children, not freed here, and a null argument leaves the viewport without one.
  for (int I = ChildrenCount() - 1; I >= 0; --I)
    if (IsNavigationChild(GetChild(I))) RemoveChild(GetChild(I));
  if (Navigation) InsertBack(Navigation);
}

// ---------------------------------------------------------------------------------------------
// Update

void TTavrelViewport::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelScreenEffects::Update(SecondsPassed, HandleInput);
  // The items or the pointer may have moved since the last frame, so the hit is not carried over.
  // This stands before the pause test and thus also happens in a paused world.
  ClearMouseRayHit();
  if (!FItems || FItems->Paused()) return;
  // A frame of 0.02 seconds at a time scale of 0.5 advances the world by 0.01. The background
  // below gets the same scaled time.
  const float Scaled = SecondsPassed * FItems->TimeScale();
  // Zero stands for a projection not calculated yet, as in an update that comes before the first
  // drawing. The items need usable near and far values below.
  if (FProjection.ProjectionNear == 0 || FProjection.ProjectionFar == 0) FProjection = CalculateProjection();
  // Set again in each update, so a root shown by several viewports gets the drawing method and the
  // projection of the one updating it now.
  FItems->InternalRenderEverythingEvent = {this, &TTavrelViewport::RenderView};
  FItems->InternalProjectionNear = FProjection.ProjectionNear;
  FItems->InternalProjectionFar = FProjection.ProjectionFar;
  if (FItems->Exists()) {
    // The items' update requires this variable, but the answer is not used: a root is not removed
    // on its own request.
    TRemoveRequest RemoveMe = rtNone;
    FItems->Update(Scaled, RemoveMe);
  }
  // FItems is tested again, because code run by the items' update may have replaced or freed the
  // root. However many changes the counter took in, they lead to one request to redraw.
  if (FItems && FItems->VisibleChangeCounter() > FLastSeenVisibleChange) {
    FLastSeenVisibleChange = FItems->VisibleChangeCounter();
    VisibleChange(TUiChanges{ucRender});
  }
  if (FDesignMode && FItems && FItems->MainScene() != FLastMainScene) {
    FLastMainScene = FItems->MainScene();
    // A new main scene in the editor has its own extent and viewpoints, so the default camera may
    // be set up again for it.
    FDefaultCameraApplied = false;
  }
  if (TBackgroundRenderer* Background = EffectiveBackgroundRenderer()) Background->Update(Scaled);
}

// While the items are paused, Update does nothing with them, so the program may wait for input
// instead of drawing on.
bool TTavrelViewport::AllowSuspendForInput() const { return FItems && FItems->Paused(); }

void TTavrelViewport::Notification(TComponent* Component, TOperation Operation) {
  TTavrelScreenEffects::Notification(Component, Operation);
  // Only the end of a component's life matters here; one that is merely removed can still be used,
  // so pointers to it are kept.
  if (Operation != opRemove || !Component->ComponentState().Contains(csDestroying)) return;
  // IsNavigationChild compares children with these pointers, and a later navigation could be given
  // the same address.
  for (TTavrelNavigation*& D : FDesignNavigations)
    if (Component == D) D = nullptr;
  if (Component->InheritsFrom(TTavrelTransform::StaticClassInfo())) {
    auto* T = static_cast<TTavrelTransform*>(Component);
    // The item may stand anywhere in the hit's chain, not just at its front, and one destroyed
    // member spoils the whole hit.
    if (FMouseRayHit && FMouseRayHit->IndexOfItem(T) >= 0) {
      SetPick(nullptr, T);
      FMouseRayHitValid = false;
    }
    // The pointers from here on have no observer of their own, so this is where they are cleared.
    // FLastMainScene would otherwise hide a change of scene in Update if a new scene got the
    // address of the old one.
    if (T == FCollisionIgnoredItem) FCollisionIgnoredItem = nullptr;
    if (T == FDesignCamera) FDesignCamera = nullptr;
    if (T == FGridGizmo) FGridGizmo = nullptr;
    if (T == FLastMainScene) FLastMainScene = nullptr;
    std::erase(FWarnedNotInWorld, T);
  }
}

void TTavrelViewport::GLContextClose() {
  // The shadow volume renderer is freed outright, while the shapes renderer stays and only gives
  // up what belongs to the context. The base class comes last.
  FShadowVolumeRenderer.reset();
  FreeScreenSpaceEffects();
  if (FShapesRenderer) FShapesRenderer->GLContextClose();
  TTavrelScreenEffects::GLContextClose();
}

void TTavrelViewport::PointingDevicePressFailed() {
  // The sound is optional: without one, a failed press stays silent.
  if (TTavrelSound* Sound = SoundEngine().InteractionFailedSound()) SoundEngine().Play(Sound);
}

// ---------------------------------------------------------------------------------------------
// Loading from designs

void TTavrelViewport::Loaded() {
  TTavrelScreenEffects::Loaded();
  // A design can name a camera that stands in no world, and ActiveCamera would then ignore it.
  // Only a camera with the same owner as the viewport is moved into Items, so one belonging
  // elsewhere is left where it is.
  if (FCamera && !FCamera->World() && FCamera->Owner() == Owner()) {
    FItems->Add(FCamera);
    LogWriteFormatNoCategory("Camera in viewport \"%s\" was not part of Viewport.Items, adding it to Viewport.Items",
                             Name());
  }
  // Done after the camera has found its place, so the editor's part sees it inside Items.
  if (FDesignMode) AfterLoadDesign();
  if (FAutoCamera)
    LogWarningFormatNoCategory(
        "AutoCamera is deprecated (on TTavrelViewport named \"%s\"). Instead: It is simpler to set camera at "
        "design-time explicitly, or use CameraViewpointForWholeScene from code to auto-adjust camera. If you want "
        "to animate the camera, attach TTavrelCamera to a bone transformation exposed by Scene.ExposeTransforms",
        Name());
  // True is the default, so this warning reaches only viewports where the property was turned off;
  // the same goes for UseGlobalLights below.
  if (!FUseGlobalFog)
    LogWarningFormatNoCategory(
        "UseGlobalFog is deprecated (on TTavrelViewport named \"%s\"). Instead: Assign TTavrelViewport.Fog to use "
        "fog, and leave deprecated MyViewport.Items.MainScene = nil",
        Name());
  if (!FUseGlobalLights)
    LogWarningFormatNoCategory(
        "UseGlobalLights is deprecated (on TTavrelViewport named \"%s\"). Instead: If you need to tweak lighting, "
        "then use regular TTavrelScene and set CastGlobalLights as needed; leave deprecated "
        "MyViewport.Items.MainScene = nil",
        Name());
}

// ---------------------------------------------------------------------------------------------
// Registrations

void RegisterViewport() {
  // Stands before the guard, so it is called each time, even when the viewport part is already
  // registered.
  RegisterComponentSerialize();
  if (GViewportRegistered) return;
  GViewportRegistered = true;
  GInputInteract = new TInputShortcut(nullptr, "Interact (press, open door)", "interact", sgGlobal3);
  // Bound to the left mouse button without a key. The shortcut is made only once, so changes the
  // program makes to it later are not overwritten by another call.
  GInputInteract->Assign(keyNone, keyNone, std::string(), true, buttonLeft, mwNone);
  RegisterViewportClasses();
  WarmupCacheFormats().RegisterFormat("scene", &WarmupScene);
  RegisterNavigations();
  RegisterBehaviors();
  // Sound sources in X3D reach the behaviors through this factory; FinalizeViewport takes it away
  // again.
  SetX3DSoundSourceFactory(&BehaviorsSoundSourceFactory());
  SetInspectorFactory(TDelegate<TTavrelUserInterface*(TTavrelContainer*)>(&CreateInspector));
}

void FinalizeViewport() {
  // The global shortcut list frees the shortcut.
  GInputInteract = nullptr;
  // Only this module's own factory is withdrawn; one installed since then by other code stays.
  if (X3DSoundSourceFactory() == &BehaviorsSoundSourceFactory()) SetX3DSoundSourceFactory(nullptr);
  // Lets a later RegisterViewport run in full and make a new shortcut.
  GViewportRegistered = false;
  SetInspectorFactory(TDelegate<TTavrelUserInterface*(TTavrelContainer*)>());
}

}  // namespace tavrel
