// The scene component of a world: TTavrelScene, the scene runtime plus everything that draws it.
// Each render walk, a scene culls itself (frustum, distance) and its shapes (octree or per-shape
// frustum and distance tests) and hands the survivors to the shapes collector of the render
// parameters, which sorts and draws them later. It also draws its stencil shadow volumes, keeps
// its generated textures (rendered textures, generated shadow maps and cube maps) up to date
// once per frame from Update, prepares its renderer resources ahead of time on request and
// exposes the screen effects of its model.
//
// TTavrelRootTransform is the world of a viewport: the abstract root plus the optional main
// scene, the choice of headlight and the scenes whose lights light the whole world.
//
// TBasicRenderParams are render parameters that own their list of global lights.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelPropertyAccess.h"
#include "glbase/TavrelRenderOptions.h"
#include "render/TavrelRenderer.h"
#include "scene/TavrelSceneCore.h"
#include "transform/TavrelRootTransform.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TAbstractBackgroundNode;
class TBackgroundRenderer;
class TDirectionalLightNode;
class TFogFunctionality;
class TGLShape;
class TShapesCollector;
class TTavrelScene;

// Whether collected shapes treat their scene's transformation as static or dynamic.
enum TTransformOptimization : uint8_t { toAutomatic, toStatic, toDynamic };
TAVREL_ENUM(TTransformOptimization, toAutomatic, toStatic, toDynamic)

// Where a world's headlight comes from.
enum TUseHeadlight : uint8_t { hlOn, hlOff, hlMainScene };
TAVREL_ENUM(TUseHeadlight, hlOn, hlOff, hlMainScene)

// Scenes render while this is set (true at start).
inline bool InternalEnableRendering = true;

// Render parameters with their own list of global lights.
class TBasicRenderParams : public TRenderParams {
 public:
  TBasicRenderParams();
  ~TBasicRenderParams() override;
  TLightInstancesList* GlobalLights() const override { return FGlobalLights.get(); }

 private:
  std::unique_ptr<TLightInstancesList> FGlobalLights;
};

class TTavrelScene : public TTavrelSceneCore {
  TAVREL_COMPONENT(TTavrelScene, TTavrelSceneCore)

 public:
  // The render options of a scene: a change that needs the GL resources rebuilt releases the
  // scene's rendering resources first.
  class TSceneRenderOptions : public TTavrelRenderOptions {
    TAVREL_COMPONENT(TSceneRenderOptions, TTavrelRenderOptions)
   public:
    TSceneRenderOptions(TTavrelScene* AOwnerScene);

   protected:
    void BeforeChange() override;

   private:
    TTavrelScene* FOwnerScene;
  };

  explicit TTavrelScene(TComponent* Owner);
  // Out of line: the background renderer is only declared here.
  ~TTavrelScene() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  // --- properties

  bool ShapeFrustumCulling() const { return FShapeFrustumCulling; }
  void SetShapeFrustumCulling(bool Value) { FShapeFrustumCulling = Value; }
  bool SceneFrustumCulling() const { return FSceneFrustumCulling; }
  void SetSceneFrustumCulling(bool Value) { FSceneFrustumCulling = Value; }
  bool ReceiveShadowVolumes() const { return FReceiveShadowVolumes; }
  void SetReceiveShadowVolumes(bool Value) { FReceiveShadowVolumes = Value; }
  // Above 0: neither the scene nor its shapes render farther from the camera than this.
  float DistanceCulling() const { return FDistanceCulling; }
  void SetDistanceCulling(float Value) { FDistanceCulling = Value; }
  TSceneRenderOptions* RenderOptions() const { return FRenderOptions; }
  // The scene's lights also light every other scene of its world.
  bool CastGlobalLights() const { return FCastGlobalLights; }
  void SetCastGlobalLights(bool Value);
  TTransformOptimization TransformOptimization() const { return FTransformOptimization; }
  void SetTransformOptimization(TTransformOptimization Value) { FTransformOptimization = Value; }

  // --- the scene runtime's hooks

  TObject* EffectiveRenderOptions() override { return FRenderOptions; }
  TShape* CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                      const TTraverseParentInfo* ParentInfo) override;
  TTavrelScene* Clone(TComponent* AOwner) override;
  bool CastsShadowVolumes() override;
  void ClearNodeDerivedState(bool KeepShapes) override;
  void ApplyCameraChange() override;
  void FreeRendererResources() override;
  void FreeResources(TSceneFreeResources Resources) override;

  // --- the transform's hooks

  void RenderLocal(TRenderParams& Params) override;
  void RenderShadowVolumeLocal(TRenderParams& Params, TBaseShadowVolumeRenderer& ShadowVolumeRenderer) override;
  bool HasColliderMesh() const override { return true; }
  void EnumerateColliderMesh(const TEnumerateTriangleFunc& TriangleEvent) override;
  void PrepareResources(TPrepareResourcesOptions Options, TPrepareParams& Params) override;
  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override;
  void GLContextClose() override;

  // --- screen effects

  // How many screen effects of the model have a ready shader (their resources prepared).
  int32_t ScreenEffectsCount();
  // The program of the Index-th ready screen effect; EInternalError "TTavrelScene.ScreenEffects:
  // Invalid index" past them.
  TX3DGLSLProgram* ScreenEffects(int32_t Index);
  bool ScreenEffectsNeedDepth();

  // --- background

  // The renderer of the bound background (with the node's transformation), or nullptr.
  TBackgroundRenderer* InternalBackgroundRenderer();

  // --- render state (read by tests and the viewport)

  // The fog of Shape: its LocalFog, else the scene's bound fog, else GlobalFog; nullptr when none.
  TFogFunctionality* ShapeFog(TShape* Shape, TFogNode* GlobalFog);
  const TVector3& CameraPositionLocal() const { return FCameraPositionLocal; }
  int64_t LastRenderedFrameId() const { return FLastRenderedFrameId; }
  bool PreparedShapesResources() const { return FPreparedShapesResources; }
  // Cleared by a shape whose textures must be prepared again.
  void InternalSetPreparedShapesResources(bool Value) { FPreparedShapesResources = Value; }
  bool PreparedRender() const { return FPreparedRender; }
  const TShapeList& FilteredShapes() const { return *FFilteredShapes; }

 protected:
  void SetWorld(TTavrelAbstractRootTransform* Value) override;
  void BeforeDestruction() override;

 private:
  // The filter of one render: 0 none, 1 the octree marks, 2 the per-shape test.
  enum TShapeFilter : uint8_t { sfNone, sfOctreeMarks, sfPerShape };

  // While ChangedAll or PrepareResources runs the scene neither renders nor prepares.
  bool Blocked() const { return InsideChangedAllCount() > 0 || FInsidePrepareCount > 0; }
  bool ShapeCullingFunc(TShape* Shape, bool IgnoreFrustum);
  bool DistanceCullingCheckShape(TShape* Shape);
  bool DistanceCullingCheckScene();
  bool SceneManifold();
  // The scene can render, casts shadows and is not drawn as wireframe only.
  bool CastsShadowVolumesNow();
  void OctreeCollidingItem(int32_t ItemIndex, bool CollidesForSure);
  void RenderWithPrepare(TShapeFilter Filter);
  void LocalRender(TShapeFilter Filter);
  void CollectShapeIfAllowed(TGLShape* Shape);
  void CollectShape(TGLShape* Shape);
  void UpdateVisibilitySensors();
  void PrepareBackground();
  void UpdateGeneratedTextures(const TTavrelAbstractRootTransform::TRenderFromViewFunction& RenderFunction,
                               float ProjectionNear, float ProjectionFar);
  void RegisterAtWorld(TTavrelAbstractRootTransform* World, bool Register);

  TSceneRenderOptions* FRenderOptions = nullptr;
  bool FShapeFrustumCulling = true;
  bool FSceneFrustumCulling = true;
  bool FReceiveShadowVolumes = true;
  float FDistanceCulling = 0;
  bool FCastGlobalLights = false;
  TTransformOptimization FTransformOptimization = toAutomatic;

  std::unique_ptr<TPrepareParams> FPrepareParams;
  TVector3 FCameraPositionLocal;
  bool FUsingShadowVolumes = false;
  int64_t FLastRenderedFrameId = 0;
  std::unique_ptr<TShapeList> FFilteredShapes;
  TFrustum* FFrustumForShapes = nullptr;
  TRenderParams* FRenderParams = nullptr;
  TShapesCollector* FCollector = nullptr;
  TShape* FAvoidShapeRendering = nullptr;
  bool FAvoidNonShadowCasterRendering = false;
  bool FPreparedShapesResources = false;
  bool FPreparedRender = false;
  int32_t FInsidePrepareCount = 0;
  TAbstractBackgroundNode* FBackgroundNode = nullptr;
  std::unique_ptr<TBackgroundRenderer> FBackgroundRenderer;
  bool FBackgroundValid = false;
  int64_t FGeneratedTexturesUpdateFrameId = -1;
  // A word of the change counters of the active shapes and what they hold.
  uint64_t GeneratedTexturesShapesWord();
  // The world change counter each generated texture's functionality last saw, and the word of
  // the nodes it was made from.
  struct TSeenCounter {
    TGeneratedTextureFunctionality* Functionality = nullptr;
    uint64_t Counter = 0;
    uint64_t Word = 0;
  };
  std::vector<TSeenCounter> FSeenCounters;
  // A number that moves when the scene's render options differ from those the generated
  // textures were last looked at with (a copy of them, and the options' change counter then).
  uint64_t GeneratedTexturesOptionsWord();
  std::unique_ptr<TTavrelRenderOptions> FGeneratedTexturesOptions;
  uint64_t FGeneratedTexturesOptionsCounter = 0;
  uint64_t FGeneratedTexturesOptionsSerial = 0;
};

// A list of scenes, not owned.
using TTavrelSceneList = std::vector<TTavrelScene*>;

class TTavrelRootTransform : public TTavrelAbstractRootTransform {
  TAVREL_COMPONENT(TTavrelRootTransform, TTavrelAbstractRootTransform)

 public:
  explicit TTavrelRootTransform(TComponent* Owner);
  ~TTavrelRootTransform() override;
  static void Publish(TPropertyTable& T);

  TTavrelScene* MainScene() const { return FMainScene; }
  void SetMainScene(TTavrelScene* Value);
  TUseHeadlight UseHeadlight() const { return FUseHeadlight; }
  void SetUseHeadlight(TUseHeadlight Value) { FUseHeadlight = Value; }

  // The light node to use as the headlight, or nullptr.
  TAbstractLightNode* HeadlightNode();

  void RegisterCastGlobalLights(TTavrelScene* Scene);
  // Warns when Scene is not on the list.
  void UnregisterCastGlobalLights(TTavrelScene* Scene);
  // Null until the first registration.
  const TTavrelSceneList* InternalScenesCastGlobalLights() const { return FScenesCastGlobalLights.get(); }

  // Triangles of transparent materials.
  bool IgnoreTriangleForCollision(TTavrelTransform* Sender, const TTriangle* Triangle) override;

 protected:
  void Loaded() override;
  void BeforeDestruction() override;

 private:
  void MainSceneFreed(TFreeNotificationObserver* Sender);
  void ConnectMainScene(TTavrelScene* Scene, bool Connect);
  void BoundViewpointChanged(TX3DEventsEngine* Scene);
  void BoundNavigationInfoChanged(TX3DEventsEngine* Scene);
  void BoundViewpointVectorsChanged(TTavrelSceneCore* Scene);
  void NavigationInfoChanged(TTavrelSceneCore* Scene);

  TTavrelScene* FMainScene = nullptr;
  TUseHeadlight FUseHeadlight = hlMainScene;
  std::unique_ptr<TFreeNotificationObserver> FMainSceneObserver;
  TDirectionalLightNode* FDefaultHeadlightNode = nullptr;
  std::unique_ptr<TTavrelSceneList> FScenesCastGlobalLights;
};

// Registers the scene family of components and the context-open handler that records the
// skinning capabilities (called by RegisterRender).
void RegisterSceneComponents();
void FinalizeSceneComponents();

}  // namespace tavrel
