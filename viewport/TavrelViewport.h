// The viewport: the user-interface control through which a world is shown. It owns the world
// root (Items), renders it through a camera (one traversal per frame, then an opaque and a
// blended pass), turns pointer input into pointing-device events on the picked object, advances
// the world in time once per frame, moves the sound listener with the main camera, keeps at most
// one navigation as its back-most child and adds its own two screen effects (screen-space
// ambient occlusion and reflections) in front of those of the main scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelPropertyAccess.h"
#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelProjection.h"
#include "render/TavrelGLShapes.h"
#include "render/TavrelScene.h"
#include "render/TavrelScreenEffects.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelKeysMouse.h"
#include "viewport/navigation/TavrelNavigation.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TBackgroundRenderer;
class TWarmupCache;
class TTavrelBackground;
class TTavrelFog;
class TGLShadowVolumeRenderer;
class TInternalTavrelEditorGizmo;
class TInputShortcut;
class TShapesCollector;
class TShapesRenderer;
class TTavrelCamera;
class TTavrelColorPersistent;
class TTavrelLabel;
class TTavrelNavigation;
class TTavrelRectangleControl;

// Which editing navigation the viewport uses in design mode.
enum TInternalDesignNavigationType : uint8_t { dnFly, dnExamine, dn2D };
TAVREL_ENUM(TInternalDesignNavigationType, dnFly, dnExamine, dn2D)

// May change the projection after the viewport computed it.
using TProjectionEvent = TDelegate<void(TProjection& Projection)>;

class TTavrelViewport : public TTavrelScreenEffects {
  TAVREL_COMPONENT(TTavrelViewport, TTavrelScreenEffects)

 public:
  // Render parameters whose global lights are the frame's list (headlight and scene lights).
  class TViewportRenderParams : public TRenderParams {
   public:
    TViewportRenderParams();
    ~TViewportRenderParams() override;
    TLightInstancesList* GlobalLights() const override { return FGlobalLights.get(); }

   private:
    std::unique_ptr<TLightInstancesList> FGlobalLights;
  };

  class TSSAOScreenEffect;
  class TSSRScreenEffect;

  // Owner deletes it; nullptr = caller owns. Made in code (no design being read) the viewport
  // has a camera of its own in Items.
  explicit TTavrelViewport(TComponent* Owner);
  ~TTavrelViewport() override;
  static void Publish(TPropertyTable& T);

  // --- properties

  // The world shown; never null (a null value or a freed root is replaced by a new empty root).
  TTavrelRootTransform* Items() const { return FItems; }
  void SetItems(TTavrelRootTransform* Value);
  TTavrelCamera* Camera() const { return FCamera; }
  void SetCamera(TTavrelCamera* Value);
  // Background and fog components; when none, the main scene's bound background and fog serve.
  TTavrelBackground* Background() const { return FBackground; }
  void SetBackground(TTavrelBackground* Value);
  TTavrelFog* Fog() const { return FFog; }
  void SetFog(TTavrelFog* Value);
  bool ShadowVolumes() const { return FShadowVolumes; }
  void SetShadowVolumes(bool Value) { FShadowVolumes = Value; }
  bool ShadowVolumesRender() const { return FShadowVolumesRender; }
  void SetShadowVolumesRender(bool Value) { FShadowVolumesRender = Value; }
  bool BackgroundWireframe() const { return FBackgroundWireframe; }
  void SetBackgroundWireframe(bool Value) { FBackgroundWireframe = Value; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value) { FTransparent = Value; }
  bool ClearDepth() const { return FClearDepth; }
  void SetClearDepth(bool Value) { FClearDepth = Value; }
  bool UseGlobalLights() const { return FUseGlobalLights; }
  void SetUseGlobalLights(bool Value) { FUseGlobalLights = Value; }
  bool UseGlobalFog() const { return FUseGlobalFog; }
  void SetUseGlobalFog(bool Value) { FUseGlobalFog = Value; }
  bool ApproximateActivation() const { return FApproximateActivation; }
  void SetApproximateActivation(bool Value) { FApproximateActivation = Value; }
  bool EnableParentDragging() const { return FEnableParentDragging; }
  void SetEnableParentDragging(bool Value) { FEnableParentDragging = Value; }
  bool AutoCamera() const { return FAutoCamera; }
  void SetAutoCamera(bool Value);
  bool PreventInfiniteFallingDown() const { return FPreventInfiniteFallingDown; }
  void SetPreventInfiniteFallingDown(bool Value) { FPreventInfiniteFallingDown = Value; }
  bool DynamicBatching() const { return FDynamicBatching; }
  void SetDynamicBatching(bool Value);
  bool OcclusionCulling() const { return FOcclusionCulling; }
  void SetOcclusionCulling(bool Value);
  TShapeSort OcclusionSort() const { return FOcclusionSort; }
  void SetOcclusionSort(TShapeSort Value) { FOcclusionSort = Value; }
  TShapeSort BlendingSort() const { return FBlendingSort; }
  void SetBlendingSort(TShapeSort Value) { FBlendingSort = Value; }
  bool UpdateSoundListener() const { return FUpdateSoundListener; }
  void SetUpdateSoundListener(bool Value) { FUpdateSoundListener = Value; }
  const TTavrelColor& BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(const TTavrelColor& Value) { FBackgroundColor = Value; }
  TTavrelColor BackgroundColorValue() const { return FBackgroundColor; }
  TTavrelColorPersistent* BackgroundColorPersistent() const { return FBackgroundColorPersistent.get(); }

  TProjectionEvent OnProjection;
  TNotifyEvent OnBoundViewpointChanged;
  TNotifyEvent OnBoundNavigationInfoChanged;
  TShapeSortEvent OnCustomShapeSort;

  bool ScreenSpaceAmbientOcclusion() const { return FScreenSpaceAmbientOcclusion; }
  void SetScreenSpaceAmbientOcclusion(bool Value);
  bool ScreenSpaceReflections() const { return FScreenSpaceReflections; }
  void SetScreenSpaceReflections(bool Value);
  float ScreenSpaceReflectionsSurfaceGlossiness() const { return FScreenSpaceReflectionsSurfaceGlossiness; }
  void SetScreenSpaceReflectionsSurfaceGlossiness(float Value) { FScreenSpaceReflectionsSurfaceGlossiness = Value; }

  // The projection of the last computation.
  const TProjection& Projection() const { return FProjection; }
  // Copies the statistics of the last rendering.
  void Statistics(TRenderStatistics& Result) const { Result = FRenderParams->Statistics; }
  TRenderStatistics Statistics() const { return FRenderParams->Statistics; }

  // --- camera and navigation

  // The camera that navigations move: the design camera in design mode, else Camera.
  TTavrelCamera* GetCamera() const { return FDesignMode && FDesignCamera ? FDesignCamera : FCamera; }
  // The world's main camera; null when it does not exist in the world.
  virtual TTavrelCamera* ActiveCamera() const;
  // A camera owned by the viewport, set as Camera and added to Items.
  void CreateDefaultCamera();
  // The last child that is a navigation, or null.
  TTavrelNavigation* FindNavigation() const;
  // Removes every navigation child, then inserts Navigation (may be null) behind all others.
  void ReplaceNavigation(TTavrelNavigation* Navigation);
  void EnsureDefaultCamera();
  // Puts the camera where the whole world (or the main scene's bound viewpoint) is seen.
  virtual void SetupDefaultCamera();
  // An orthographic camera at (0, 0, 500) looking along -Z, with AutoCamera off.
  void Setup2DCamera();
  // A camera owned by the viewport's owner, named after its class, set as Camera and added to
  // Items (the design templates use it).
  void CreateNamedCamera();

  // --- design mode (only inside the visual editor; the keys are read and written always)

  bool InternalDesignMode() const { return FDesignMode; }
  // The design camera (design mode only, else null).
  TTavrelCamera* InternalDesignCamera() const { return FDesignCamera; }
  TInternalDesignNavigationType InternalDesignNavigationType() const { return FDesignNavigationType; }
  void SetInternalDesignNavigationType(TInternalDesignNavigationType Value);
  // The design navigation of the current type, the one that moves the design camera (design
  // mode only, else null).
  TTavrelNavigation* InternalDesignNavigation() const { return FDesignNavigations[FDesignNavigationType]; }
  // The design navigation of a type (design mode only, else null).
  TTavrelNavigation* InternalDesignNavigation(TInternalDesignNavigationType Value) const {
    return FDesignNavigations[Value];
  }
  bool InternalGridAxis() const { return FGridAxis; }
  void SetInternalGridAxis(bool Value);
  // The grid gizmo (design mode only, else null): it exists while InternalGridAxis is true and
  // shows the model InternalGridAxisModelPath under EditorDataUrl (when that is set).
  TInternalTavrelEditorGizmo* InternalGridGizmo() const { return FGridGizmo; }
  static constexpr const char* InternalGridAxisModelPath = "gizmos/grid_axis/grid_axis.gltf";

  void SerializeExtra(TSerializationProcess& SerializationProcess) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  // --- picking and pointer input

  bool SensorDragging() const { return FSensorDragging; }
  TTavrelTransform* CollisionIgnoredItem() const { return FCollisionIgnoredItem; }
  void SetCollisionIgnoredItem(TTavrelTransform* Value);
  // The item that handled the last pointing-device press, or null.
  TTavrelTransform* CapturedItem() const { return FCapturedItem; }
  // The pick under the pointer (computed on first use after the cache was cleared); null when
  // nothing is hit.
  const TRayCollision* MouseRayHit();
  void ClearMouseRayHit();

  void PositionToRay(const TVector2& Position, bool ContainerCoordinates, TVector3& RayOrigin,
                     TVector3& RayDirection);
  bool PositionToWorldPlane(const TVector2& Position, bool ContainerCoordinates, int PlaneAxis, float PlaneValue,
                            TVector3& PlanePosition);
  TVector2 PositionTo2DWorld(const TVector2& Position, bool ContainerCoordinates);
  TVector2 PositionFromWorld(const TVector3& WorldPosition);

  bool NavigationMoveAllowed(TTavrelNavigation* Navigation, const TVector3& OldPosition,
                             const TVector3& ProposedNewPosition, TVector3& NewPosition, float Radius,
                             bool BecauseOfGravity);
  bool NavigationHeight(TTavrelNavigation* Navigation, const TVector3& Position, float& AboveHeight,
                        const TTriangle*& AboveGround);
  // The nearest pickable hit with CollisionIgnoredItem left out; the caller owns it.
  std::unique_ptr<TRayCollision> PickRay(const TVector3& RayOrigin, const TVector3& RayDirection);

  // --- the control

  bool PreviewPress(const TInputPressRelease& Event) override;
  bool PreviewRelease(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  void Update(float SecondsPassed, bool& HandleInput) override;
  bool AllowSuspendForInput() const override;
  void BeforeRender() override;
  void GLContextClose() override;

  // The box of Items (gizmos count as empty), and the same including excluded transforms.
  TBox3D ItemsBoundingBox() const;
  TBox3D ItemsBoundingBoxWithExcluded() const;
  // The world's main light for shadow volumes in world space.
  bool MainLightForShadows(TVector4& LightPosition) const;

  // The effect programs (null until made, or without shader support).
  TGLSLProgram* SSAOEffect() const;
  TGLSLProgram* SSREffect() const;

  // The renderer of the passes (its sort settings are those of the last pass).
  TShapesRenderer* InternalShapesRenderer() const { return FShapesRenderer.get(); }

  // The no-camera notice (exists exactly while nothing can be rendered).
  TTavrelRectangleControl* NoCameraRectangle() const { return FNoCameraRectangle; }
  TTavrelLabel* NoCameraLabel() const { return FNoCameraLabel; }

 protected:
  virtual void ApplyProjection();
  // A control whose size is used for the projection instead of the viewport's; none here.
  virtual TTavrelUserInterface* ProjectionOverride() { return nullptr; }
  virtual TProjection CalculateProjection();
  virtual void AddHeadlight(TLightInstancesList& List);
  virtual void RenderView(TRenderingCamera* RenderingCamera);
  virtual void RenderItems(TRenderParams& Params);
  virtual void RenderOnePass(TRenderParams& Params, const TRenderOnePassParams& PassParams);
  virtual void PointingDevicePressFailed();
  virtual void BoundNavigationInfoChanged();
  virtual void BoundViewpointChanged();
  virtual void PrepareResources(TTavrelTransform* Item, TPrepareResourcesOptions Options);

  void RenderContent() override;
  TGLSLProgram* InternalExtraGetScreenEffects(int32_t Index) override;
  int32_t InternalExtraScreenEffectsCount() override;
  bool InternalExtraScreenEffectsNeedDepth() override;

  void Loaded() override;
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  friend void WarmupScene(TWarmupCache* Cache, const pugi::xml_node& Element, const std::string& BaseUrl);
  // What destruction undoes while the whole object exists.
  void Teardown();
  // Camera hooks.
  void CameraChanged(TObject* Sender);
  void CameraBoundViewpointChanged(TObject* Sender);
  void CameraBoundViewpointVectorsChanged(TObject* Sender);
  void CameraBoundNavigationInfoChanged(TObject* Sender);
  void InstallCameraHooks(TTavrelCamera* Camera, bool Install);

  void CameraFreed(TFreeNotificationObserver* Sender);
  void ItemsFreed(TFreeNotificationObserver* Sender);
  void CapturedItemFreed(TFreeNotificationObserver* Sender);
  void BackgroundFreed(TFreeNotificationObserver* Sender);
  void FogFreed(TFreeNotificationObserver* Sender);
  void ItemsNodesFree(TTavrelTransform* Scene);
  void ConnectItems(TTavrelRootTransform* Value, bool Connect);

  void PreparePrepareParams();
  // The renderer of the background drawn behind the world: none when Transparent, else the
  // main scene's.
  TBackgroundRenderer* EffectiveBackgroundRenderer();
  void RenderShadowVolumes(TRenderParams& Params);
  // Flushes the GL commands given so far (see the definition).
  void HandOverDrawn();
  void AppendGlobalLights(TTavrelScene* Scene, TLightInstancesList& List);
  TFogNode* EffectiveGlobalFog() const;
  bool ShadowVolumesPossible() const;
  bool CameraUsable() const;
  void UpdateNoCameraNotice(bool Show);

  // Picking.
  void CheckPositionUsable();
  bool PointerPosition(TVector2& Position) const;
  void ComputeMouseRayHit();
  // Replaces the pick, moving the free notifications (never touching Dying's, which is being
  // freed).
  void SetPick(std::unique_ptr<TRayCollision> Pick, TTavrelTransform* Dying = nullptr);
  bool PointingDevicePress();
  bool PressAlong(const TRayCollision* Pick);
  bool PointingDeviceRelease();
  bool PointingDeviceMove();
  TRayCollisionNode NodeFor(TTavrelTransform* Item);
  void SetCapturedItem(TTavrelTransform* Value);
  bool FallOutOfWorld(const TVector3& OldPosition, const TVector3& NewPosition) const;
  template <class TQuery>
  auto WithCollisionIgnoredItemHidden(TQuery Query);

  void EnsureSsaoEffect();
  void EnsureSsrEffect();
  void FreeScreenSpaceEffects();

  TTavrelRootTransform* FItems = nullptr;
  TTavrelCamera* FCamera = nullptr;
  bool FShadowVolumes = true;
  bool FShadowVolumesRender = false;
  bool FBackgroundWireframe = false;
  bool FTransparent = false;
  bool FClearDepth = true;
  bool FUseGlobalLights = true;
  bool FUseGlobalFog = true;
  bool FApproximateActivation = false;
  bool FEnableParentDragging = false;
  bool FAutoCamera = false;
  bool FPreventInfiniteFallingDown = false;
  bool FDynamicBatching = false;
  bool FOcclusionCulling = false;
  TShapeSort FOcclusionSort = sortAuto;
  TShapeSort FBlendingSort = sortAuto;
  bool FUpdateSoundListener = true;
  TTavrelColor FBackgroundColor{0.1f, 0.1f, 0.1f, 1};
  std::unique_ptr<TTavrelColorPersistent> FBackgroundColorPersistent;

  bool FScreenSpaceAmbientOcclusion = false;
  bool FScreenSpaceReflections = false;
  float FScreenSpaceReflectionsSurfaceGlossiness = 0.5f;
  std::unique_ptr<TSSAOScreenEffect> FSSAOEffect;
  std::unique_ptr<TSSRScreenEffect> FSSREffect;
  bool FSSAOEffectCreated = false;
  bool FSSREffectCreated = false;

  TProjection FProjection{};
  std::unique_ptr<TViewportRenderParams> FRenderParams;
  std::unique_ptr<TPrepareParams> FPrepareParams;
  std::unique_ptr<TRenderingCamera> FRenderingCamera;
  std::unique_ptr<TShapesCollector> FCollector;
  std::unique_ptr<TShapesCollector> FPassCollector;
  std::unique_ptr<TShapesRenderer> FShapesRenderer;
  // Made on the first frame with shadow volumes, freed with the context.
  std::unique_ptr<TGLShadowVolumeRenderer> FShadowVolumeRenderer;
  TFrustum FFrustum;

  TFreeNotificationObserver* FCameraObserver = nullptr;
  TFreeNotificationObserver* FItemsObserver = nullptr;
  TFreeNotificationObserver* FCapturedItemObserver = nullptr;
  TFreeNotificationObserver* FBackgroundObserver = nullptr;
  TFreeNotificationObserver* FFogObserver = nullptr;
  TTavrelBackground* FBackground = nullptr;
  TTavrelFog* FFog = nullptr;

  TTavrelRectangleControl* FNoCameraRectangle = nullptr;
  TTavrelLabel* FNoCameraLabel = nullptr;

  bool FDesignMode = false;
  TTavrelCamera* FDesignCamera = nullptr;
  TInternalDesignNavigationType FDesignNavigationType = dnFly;
  TTavrelNavigation* FDesignNavigations[3] = {nullptr, nullptr, nullptr};
  bool FGridAxis = false;
  TInternalTavrelEditorGizmo* FGridGizmo = nullptr;
  // The design state was copied from the viewport that a design being read was copied from:
  // loading keeps it.
  bool FDesignStateCopied = false;
  TTavrelTransform* FLastMainScene = nullptr;
  // Design mode: the design camera, the editing navigations and the grid gizmo.
  void CreateDesignInternals();
  void CreateDesignNavigations();
  // A navigation child other than the design navigations.
  bool IsNavigationChild(const TTavrelUserInterface* Child) const;
  void AfterLoadDesign();
  void TakeDesignViewFromCamera(TTavrelCamera& C);
  // The grid gizmo's model, when EditorDataUrl is set; a model that cannot be loaded is a
  // warning and leaves the gizmo empty.
  void LoadGridAxisModel();
  // The design camera, navigation type, navigations and grid flag of Source.
  void CopyDesignState(const TTavrelViewport& Source);
  bool FDefaultCameraApplied = false;
  bool FResourcesPrepared = false;
  bool FWarningZFarInfinityDone = false;
  uint64_t FLastSeenVisibleChange = 0;

  // The pick cache.
  std::unique_ptr<TRayCollision> FMouseRayHit;
  bool FMouseRayHitValid = false;
  TVector3 FMouseRayOrigin, FMouseRayDirection;
  TTavrelTransform* FCapturedItem = nullptr;
  TInputPressRelease FLastPressEvent;
  bool FSensorDragging = false;
  TTavrelTransform* FCollisionIgnoredItem = nullptr;
  // Items already warned about as not part of the world (each once).
  std::vector<TTavrelTransform*> FWarnedNotInWorld;
};

class TTavrelSceneManager;
class TTavrelExamineNavigation;
class TTavrelWalkNavigation;
class TTavrel2DNavigation;
class TNavigationInfoNode;

// The navigation type that a NavigationInfo asks for: its type strings in order, the first one
// recognised deciding (examine for none, or no NavigationInfo). Unknown strings warn ("X3D").
TNavigationType NavigationTypeOfNavigationInfo(TNavigationInfoNode* NavigationInfo);

// The class name without its "T" and "Tavrel" prefixes, followed by the first number 1, 2 ...
// that no component of Owner uses as a name.
std::string ProposeComponentName(const TClassInfo& ComponentClass, const TComponent* Owner);

// A viewport that chooses its navigation from the main scene's bound NavigationInfo.
class TTavrelAutoNavigationViewport : public TTavrelViewport {
  TAVREL_COMPONENT(TTavrelAutoNavigationViewport, TTavrelViewport)

 public:
  explicit TTavrelAutoNavigationViewport(TComponent* Owner);
  ~TTavrelAutoNavigationViewport() override;
  static void Publish(TPropertyTable& T);

  bool AutoNavigation() const { return FAutoNavigation; }
  void SetAutoNavigation(bool Value) { FAutoNavigation = Value; }

  // Makes the navigation of that kind current (EInternalError outside the enumeration).
  void SetNavigationType(TNavigationType Value);
  // The kind of the current navigation (ntNone for none or one without input).
  TNavigationType NavigationType() const;

  // The internal navigations, made on first use.
  TTavrelExamineNavigation* InternalExamineNavigation();
  TTavrelWalkNavigation* InternalWalkNavigation();
  TTavrel2DNavigation* Internal2DNavigation();

  // The navigation that the main scene (or its absence) asks for.
  virtual void AssignDefaultNavigation();

 protected:
  void ApplyProjection() override;
  void BoundNavigationInfoChanged() override;
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  // Make the internal navigation of that kind current (unless the current one is of it).
  void UseExamineNavigation(bool Turntable);
  void UseWalkNavigation();
  void Use2DNavigation();
  // The internal examine and 2D navigations, made on first use.
  TTavrelNavigation* InternalExamineNavigationBase();
  TTavrelNavigation* Internal2DNavigationBase();
  void ApplyNavigationInfoToInternals(TTavrelNavigation* Except);

  // The internal navigation 0 (examine), 1 (walk) or 2 (2D), null when not made.
  TTavrelNavigation* InternalNavigationOf(int I) const { return FInternalNavigations[I]; }

  bool FAutoNavigation = false;
  TTavrelNavigation* FInternalNavigations[3] = {nullptr, nullptr, nullptr};
  bool FSettingNavigationType = false;
  bool FInBoundNavigationInfoChanged = false;
};

// Viewports sharing one scene manager's Items; the list does not own them.
class TTavrelViewportList {
 public:
  explicit TTavrelViewportList(TTavrelSceneManager* SceneManager) : FSceneManager(SceneManager) {}
  // A viewport other than the scene manager gets its Items.
  void Add(TTavrelViewport* Viewport);
  // The viewport gets a new empty world of its own (the scene manager keeps its own).
  void Remove(TTavrelViewport* Viewport);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TTavrelViewport* operator[](int32_t I) const { return FItems[static_cast<size_t>(I)]; }
  int32_t IndexOf(const TTavrelViewport* Viewport) const;

 private:
  TTavrelSceneManager* FSceneManager;
  std::vector<TTavrelViewport*> FItems;
};

// The old full-window viewport with other viewports sharing its world (kept so that old
// designs load).
class TTavrelSceneManager : public TTavrelAutoNavigationViewport {
  TAVREL_COMPONENT(TTavrelSceneManager, TTavrelAutoNavigationViewport)

 public:
  explicit TTavrelSceneManager(TComponent* Owner);
  ~TTavrelSceneManager() override;
  static void Publish(TPropertyTable& T);

  // Whether the scene manager itself shows the world (and is in Viewports).
  bool DefaultViewport() const { return FDefaultViewport; }
  void SetDefaultViewport(bool Value);
  TTavrelViewportList& Viewports() { return *FViewports; }

 protected:
  void RenderContent() override;
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  bool FDefaultViewport = true;
  std::unique_ptr<TTavrelViewportList> FViewports;
};

// A scene whose model came from the shared node cache; it gives the model back when freed.
class TSceneFromCache : public TTavrelScene {
  TAVREL_COMPONENT(TSceneFromCache, TTavrelScene)

 public:
  explicit TSceneFromCache(TComponent* Owner);
  ~TSceneFromCache() override;
  // Takes Url's model from the cache (one reference) and shows it.
  void LoadFromCache(const std::string& Url);

 protected:
  void BeforeDestruction() override;

 private:
  void ReleaseCachedNode();
  TX3DNode* FCachedNode = nullptr;
};

class TWarmupCache;
// The "scene" element of the engine settings file's warm-up cache.
void WarmupScene(TWarmupCache* Cache, const pugi::xml_node& Element, const std::string& BaseUrl);

// The global named shortcut "interact" (left mouse button): which presses are pointing-device
// presses. Null before RegisterViewport and after FinalizeViewport.
TInputShortcut* InputInteract();

// The creation templates "Viewport (3D)" and "Viewport (2D)" of a viewport just made for a
// design: a named camera, and the 3D one a light, a plane and a background.
void ViewportTemplate3D(TComponent* Component);
void ViewportTemplate2D(TComponent* Component);
// The design classes of the viewport unit.
void RegisterViewportClasses();

// The viewport's registrations: the "interact" shortcut, the design classes and the "scene"
// warm-up kind.
void RegisterViewport();
void FinalizeViewport();

}  // namespace tavrel
