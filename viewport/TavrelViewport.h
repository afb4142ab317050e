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

namespace tavrel {

class TBackgroundRenderer;
class TTavrelBackground;
class TTavrelFog;
class TGLShadowVolumeRenderer;
class TInputShortcut;
class TShapesCollector;
class TShapesRenderer;
class TTavrelCamera;
class TTavrelColorPersistent;
class TTavrelLabel;
class TTavrelNavigation;
class TTavrelRectangleControl;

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

  // The camera that rendering and picking use.
  TTavrelCamera* GetCamera() const { return FCamera; }
  // The world's main camera; null when it does not exist in the world.
  virtual TTavrelCamera* ActiveCamera() const;
  // A camera owned by the viewport, set as Camera and added to Items.
  void CreateDefaultCamera();
  // The last child that is a navigation, or null.
  TTavrelNavigation* FindNavigation() const;
  // Removes every navigation child, then inserts Navigation (may be null) behind all others.
  void ReplaceNavigation(TTavrelNavigation* Navigation);
  void EnsureDefaultCamera();
  virtual void SetupDefaultCamera() {}
  // Design mode (inside the visual editor): the editor's own camera and the one navigation that
  // moves it; null until the design mode makes them.
  bool InternalDesignMode() const { return FDesignMode; }
  TTavrelCamera* InternalDesignCamera() const { return FInternalDesignCamera; }
  TTavrelNavigation* InternalDesignNavigation() const { return FInternalDesignNavigation; }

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
  TTavrelCamera* FInternalDesignCamera = nullptr;
  TTavrelNavigation* FInternalDesignNavigation = nullptr;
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

// The global named shortcut "interact" (left mouse button): which presses are pointing-device
// presses. Null before RegisterViewport and after FinalizeViewport.
TInputShortcut* InputInteract();

// The viewport's registrations: the "interact" shortcut and the design classes.
void RegisterViewport();
void FinalizeViewport();

}  // namespace tavrel
