// The scene: one X3D node graph placed in the world. It loads a model by URL (or takes a ready
// root node), builds the tree of shapes from the graph and keeps everything derived from it
// current: the bindable stacks, sensor and time-dependent lists, global lights, generated
// textures, the bounding box. Fields of the graph report their changes here; a change is applied
// to exactly what it affects, or, for structural changes, by a full rebuild (ChangedAll).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelLists.h"
#include "base/TavrelSets.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelFileMonitor.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelTriangles.h"
#include "scene/TavrelInternalOctree.h"
#include "scene/TavrelSceneAffectedFields.h"
#include "scene/TavrelSceneBindable.h"
#include "scene/TavrelSceneChanges.h"
#include "scene/TavrelSceneRecords.h"
#include "x3d/nodes/X3DEventsEngine.h"
#include "x3d/nodes/X3DTraverseState.h"

namespace tavrel {

class TShape;
class TShapeTree;
class TShapeTreeGroup;
class TShapeTreeLOD;
class TShapeTreeTransform;
class TProximitySensorInstance;
class TAbstractGeometryNode;
class TAbstractBindableNode;
class TAbstractLightNode;
class TTavrelCamera;
class TTimeSensorNode;
class TX3DRootNode;
class TShapeOctree;
class TTavrelSceneCore;
class TTransformNode;

enum TSceneLoadOption : uint8_t { slDisableResetTime };
using TSceneLoadOptions = TEnumSet<TSceneLoadOption>;

// What the scene's caches hold valid.
enum TSceneValidity : uint8_t {
  fvBoundingBox,
  fvMainLightForShadows,
  fvDetectedWholeSceneManifold,
  fvShapesActiveVisibleCount
};
using TSceneValidities = TEnumSet<TSceneValidity>;

// The scene-wide structures for queries.
enum TSceneSpatialStructure : uint8_t { ssRendering, ssDynamicCollisions };
using TSceneSpatialStructures = TEnumSet<TSceneSpatialStructure>;

// What FreeResources frees.
enum TSceneFreeResource : uint8_t { frTextureDataInNodes, frShadowVolume };
using TSceneFreeResources = TEnumSet<TSceneFreeResource>;

using TSceneNotifyEvent = TDelegate<void(TTavrelSceneCore* Scene)>;
// Told once that the animation started by PlayAnimation stopped (by itself at the end of a
// cycle, or by another request or StopAnimation).
using TAnimationStopNotification = TDelegate<void(TTavrelSceneCore* Scene, TTimeSensorNode* Animation)>;
using TSceneGeometryChangedEvent = TDelegate<void(TTavrelSceneCore* Scene, bool SomeLocalGeometryChanged, TShape* Shape)>;

// What PlayAnimation starts.
class TPlayAnimationParameters : public TObject {
  TAVREL_CLASS(TPlayAnimationParameters, TObject)
 public:
  // The animation's name (case-sensitive).
  std::string Name;
  bool Loop = false;
  // The fraction runs from 0 to 1 (false: from 1 to 0).
  bool Forward = true;
  TAnimationStopNotification StopNotification;
  // Seconds of cross-fade from the animation playing before.
  double TransitionDuration = 0;
  // The time within the animation at which it starts.
  double InitialTime = 0;
};

// An X3D transform of the graph shown as a child transform of the scene: the child follows the
// node's transformation. The child's destruction removes the item from its scene.
class TExposedTransform {
 public:
  TExposedTransform(TTavrelSceneCore* ParentScene, TTransformNode* Node, TTavrelTransform* Child);
  ~TExposedTransform();
  TExposedTransform(const TExposedTransform&) = delete;
  TExposedTransform& operator=(const TExposedTransform&) = delete;

  TTransformNode* Node() const { return FNode; }
  TTavrelTransform* Child() const { return FChild; }
  TTavrelSceneCore* ParentScene() const { return FParentScene; }
  uint32_t Generation = 0;
  // Sets the child's translation, rotation and scale from the node's one place in the shape
  // tree; warns once when the node has none or several.
  void Synchronize();

 private:
  void ChildFreed(TFreeNotificationObserver* Sender);
  std::unique_ptr<TFreeNotificationObserver> FFreeObserver;
  TTransformNode* FNode;
  TTransformFunctionality* FTransformFunctionality;
  TTavrelTransform* FChild;
  TTavrelSceneCore* FParentScene;
  bool FWarningDone = false;
};

// The exposed transforms of a scene, owned, with the generation of the last update.
class TExposedTransformList {
 public:
  std::vector<std::unique_ptr<TExposedTransform>> Items;
  uint32_t Generation = 0;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // Removes (and frees) Item; nothing when it is not in the list.
  void Remove(TExposedTransform* Item);
};

class TTavrelSceneCore : public TX3DEventsEngine {
  TAVREL_COMPONENT(TTavrelSceneCore, TX3DEventsEngine)
 public:
  explicit TTavrelSceneCore(TComponent* Owner);
  ~TTavrelSceneCore() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  // --- the events engine

  void RunCompiledScriptHandler(const std::string& HandlerName, TX3DField* ReceivedValue) override;
  void ReassociateNode(TX3DNode* OldNode, TX3DNode* NewNode, void* Associations) override;
  TObject* EffectiveRenderOptions() override { return nullptr; }
  TX3DBindableStackBasic* GetBackgroundStack() override { return FBackgroundStack.get(); }
  TX3DBindableStackBasic* GetFogStack() override { return FFogStack.get(); }
  TX3DBindableStackBasic* GetNavigationInfoStack() override { return FNavigationInfoStack.get(); }
  TX3DBindableStackBasic* GetViewpointStack() override { return FViewpointStack.get(); }
  double GetTime() override { return FTime.Seconds; }
  TX3DTime NextEventTime() override;
  // The full rebuild of everything derived from the graph.
  void ChangedAll(bool OnlyAdditions = false) override;
  void ClearNodeDerivedState(bool KeepShapes) override;
  void InternalChangedField(TX3DField* Field, TX3DChangeKind ChangeKind) override;
  bool CastsShadowVolumes() override { return false; }
  // A node of the graph is being freed (a field write let it go): the lists, stacks and states
  // naming it forget it, so that nothing reads it until the next rebuild (which finds the graph
  // as it is).
  void InternalNodeFreeing(TX3DNode* Node) override;
  // The transformation in effect at Node (before its own) recorded by its transform items.
  const TTransformation* NodeTransformation(const TX3DNode* Node, int32_t& Count) override;

  // --- loading and the root node

  // Loads the model at Url (empty: no model). A loading error propagates and leaves the scene as
  // it was.
  void Load(const std::string& Url, TSceneLoadOptions Options = {});
  // Shows a ready graph; with AOwnsRootNode the scene frees it.
  void LoadFromNode(TX3DRootNode* Root, bool AOwnsRootNode, TSceneLoadOptions Options = {});
  void SetRootNodeAndChangedAll(TX3DRootNode* Root, TX3DNode* CacheOrigin, bool AOwnsRootNode,
                                TSceneLoadOptions Options = {});
  // Frees (when owned) or forgets the root node, with everything derived from it.
  void FreeRootNode();
  TX3DRootNode* RootNode() const { return FRootNode; }
  // A different root frees the old one and schedules a rebuild; ownership stays as it was.
  void SetRootNode(TX3DRootNode* Value);
  bool OwnsRootNode() const { return FOwnsRootNode; }
  void SetOwnsRootNode(bool Value) { FOwnsRootNode = Value; }
  // The cached graph the root was copied from (given back to the node cache), or nullptr.
  TX3DNode* RootNodeCacheOrigin() const { return FRootNodeCacheOrigin; }
  const std::string& Url() const { return FUrl; }
  // Loads the new URL (while loading from a design: after the design is loaded).
  void SetUrl(const std::string& Value);
  // Load through the shared node cache: scenes of one URL share the cached graph.
  bool Cache() const { return FCache; }
  void SetCache(bool Value) { FCache = Value; }
  // A new scene of the same class showing a copy of this one's graph.
  virtual TTavrelSceneCore* Clone(TComponent* AOwner);

  // --- the shape tree

  // The root of the shape tree (owned), replaced by every full rebuild.
  TShapeTreeGroup* Shapes() const { return FShapes.get(); }
  // Makes the shape of a geometry met by a traversal; takes over State.
  virtual TShape* CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                              const TTraverseParentInfo* ParentInfo);
  // Shapes whose nodes were torn down since the last rebuild (TShape::InternalDetach): out of
  // the tree, owned, read by nothing but the release of their GL resources; the next rebuild
  // frees them.
  const std::vector<TShape*>& DetachedShapes() const { return FDetachedShapes; }
  // Shape detaches from its nodes: it leaves the tree (when in it) for DetachedShapes, and what
  // the scene made of the tree's shapes (box, octrees, counts) is made again.
  void InternalShapeDetached(TShape* Shape);
  // A shape's parent nodes (TShape::GeometryParentNode and above) were set or the shape goes.
  void InternalShapeAncestorsChanged() { FShapesByAncestorValid = false; }
  // Active, visible shapes (cached).
  int32_t ShapesActiveVisibleCount();
  const std::vector<TShapeTreeLOD*>& ShapeLODs() const { return FShapeLODs; }

  // The counter that cached per-scene data is compared with: 1 after construction, moving on at
  // every change of what the shape tree answers.
  uint64_t StateHash() const { return FStateHash; }
  const uint64_t& StateHashRef() const { return FStateHash; }
  // Wraps to 1 (with a warning) at the largest value.
  void IncreaseStateHash();
  // For tests of the wrap-around.
  void InternalSetStateHash(uint64_t Value) { FStateHash = Value; }

  // --- change processing

  void BeginChangesSchedule();
  void EndChangesSchedule();
  // ChangedAll now, or at the end of the outermost changes schedule.
  void ScheduleChangedAll(bool OnlyAdditions);
  int32_t ChangesScheduleDepth() const { return FChangesSchedule.Depth(); }
  bool ChangedAllScheduled() const { return FChangesSchedule.Scheduled(); }
  // Records that the transform of Functionality's node changed: its shape-tree items are
  // updated by the next ProcessDelayedChanges.
  void TransformationChanged(TTransformFunctionality* Functionality);
  // The transform items waiting, by depth in the transform hierarchy.
  const std::vector<std::unique_ptr<std::vector<TShapeTreeTransform*>>>& TransformationDirty() const {
    return FTransformationDirty;
  }
  // Applies the recorded transform changes, outer transforms first.
  void ProcessDelayedChanges();
  // Invalidates the geometry caches (Shape: the shape whose geometry changed, or nullptr).
  virtual void DoGeometryChanged(TGeometryChanges Changes, TShape* Shape);
  TSceneGeometryChangedEvent OnGeometryChanged;
  // How many DoGeometryChanged calls reported changed local geometry.
  int32_t GeometryChangedCount() const { return FGeometryChangedCount; }
  TSceneValidities Validities() const { return FValidities; }
  // Above 0 while ChangedAll runs (it nests).
  int32_t InsideChangedAllCount() const { return FInsideChangedAllCount; }
  // When set on either scene, a node found in two scenes is not reported.
  bool InternalNodeSharing = false;

  // --- what the rebuild collects

  TBackgroundStack* BackgroundStack() const { return FBackgroundStack.get(); }
  TFogStack* FogStack() const { return FFogStack.get(); }
  TNavigationInfoStack* NavigationInfoStack() const { return FNavigationInfoStack.get(); }
  TViewpointStack* ViewpointStack() const { return FViewpointStack.get(); }
  // The bound viewpoint, or nullptr.
  TAbstractBindableNode* ViewpointStackTop() const;
  // Every viewpoint met by the last rebuild, in traversal order.
  const TX3DNodeList& Viewpoints() const { return FViewpoints; }
  TLightInstancesList& GlobalLights() { return FGlobalLights; }
  TGeneratedTextureList& GeneratedTextures() { return FGeneratedTextures; }
  const TX3DNodeList& KeySensorNodes() const { return FKeySensorNodes; }
  const TTimeDependentList& TimeDependentList() const { return FTimeDependentList; }
  const std::vector<TProximitySensorInstance*>& ProximitySensors() const { return FProximitySensors; }
  const TVisibilitySensors& VisibilitySensors() const { return FVisibilitySensors; }
  const TX3DNodeList& BillboardNodes() const { return FBillboardNodes; }
  const TX3DNodeList& ScreenEffectNodes() const { return FScreenEffectNodes; }
  const TX3DNodeList& ScheduledSkinUpdates() const { return FScheduledSkinUpdates; }
  const TX3DNodeList& ScheduledHumanoidUpdates() const { return FScheduledHumanoidUpdates; }
  // The names of the animations (time sensors), each with its TTimeSensorNode as object.
  const TTavrelStringList& AnimationsList() const { return *FAnimationsList; }
  // The fields that animations of time sensors with detectAffectedFields can change.
  const TX3DFieldPtrList& AnimationAffectedFields() const { return FAnimationAffectedFields; }
  TCompiledScriptHandlerInfoList& CompiledScriptHandlers() { return FCompiledScriptHandlers; }

  // --- the local bounding box: the scene's own shapes and the children

  TBox3D LocalBoundingBox() const override;
  // The union of the active shapes' boxes (cached); empty when the scene does not exist.
  TBox3D ShapesLocalBoundingBox() const;

  // --- collisions, octrees and other services

  // The transform's local queries: the scene's own geometry answers through its collision
  // octree when Spatial has ssDynamicCollisions, else by its box; the children as each query
  // says.
  bool HeightCollisionLocal(const TVector3& Position, const TVector3& GravityUp,
                            const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, float& AboveHeight,
                            const TTriangle*& AboveGround) override;
  bool MoveCollisionLocal(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos, bool IsRadius,
                          float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                          const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) override;
  bool MoveAllowedLocal(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                        const TBox3D& OldBox, const TBox3D& NewBox,
                        const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) override;
  bool SegmentCollisionLocal(const TVector3& Pos1, const TVector3& Pos2, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc,
                             bool ALineOfSight) override;
  bool SphereCollisionLocal(const TVector3& Pos, float Radius, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) override;
  bool SphereCollision2DLocal(const TVector2& Pos, float Radius, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc,
                              TCollisionDetails* Details) override;
  bool PointCollision2DLocal(const TVector2& Point, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) override;
  bool BoxCollisionLocal(const TBox3D& Box, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) override;
  std::unique_ptr<TRayCollision> RayCollisionLocal(const TVector3& RayOrigin, const TVector3& RayDirection,
                                                   const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) override;

  // Spatial from PreciseCollisions: both structures, or none.
  void UpdateSpatial();
  void SetSpatial(TSceneSpatialStructures Value);
  // The octree of the active visible shapes (for rendering) and of the active collidable ones
  // (for collisions), built on first use while Spatial asks for it, else nullptr.
  TShapeOctree* OctreeRendering();
  TShapeOctree* OctreeDynamicCollisions();
  // A new octree of the active visible (or collidable) shapes, owned by the caller.
  std::unique_ptr<TShapeOctree> CreateShapeOctree(const TOctreeLimits& Limits, bool ForCollisions);
  // The light that casts shadow volumes (the first with "shadowVolumes" and "shadowVolumesMain"),
  // as a position (w = 1) or direction (w = 0) in the scene's coordinates; false when none.
  bool MainLightForShadows(TVector4& AMainLightPosition);
  // Whether the border edges of all shapes close up together (cached; Force checks again).
  bool DetectedWholeSceneManifold(bool Force = false);
  void PrepareResources(TPrepareResourcesOptions Options, TPrepareParams& Params) override;
  // The Inline of this scene's URL (with an IMPORT of the auto-animation when the model exports
  // it), owned by the caller; nullptr without a URL.
  TX3DNode* InternalBuildNodeInside() override;
  void SerializeExtra(TSerializationProcess& SerializationProcess) override;

  const TExposedTransformList& ExposedTransforms() const { return FExposedTransforms; }
  // The child name for an X3D transform name: ExposeTransformsPrefix and the name with every
  // character other than ASCII letters, digits and "_" made "_" (and "_" in front of a name that
  // would not begin with a letter or "_").
  std::string ExposedTransformChildName(const std::string& X3DName) const;
  // Makes the exposed transforms match ExposeTransforms (the list's change does it too).
  virtual void UpdateExposedTransforms();
  // Moves every exposed child to its node's current transformation.
  void SynchronizeExposedTransforms();
  // Frees an item of ExposedTransforms (its child was freed).
  void InternalRemoveExposedTransform(TExposedTransform* Item);

  // --- properties

  bool TimePlaying() const { return FTimePlaying; }
  void SetTimePlaying(bool Value) { FTimePlaying = Value; }
  float TimePlayingSpeed() const { return FTimePlayingSpeed; }
  void SetTimePlayingSpeed(float Value) { FTimePlayingSpeed = Value; }
  bool PreciseCollisions() const { return FPreciseCollisions; }
  void SetPreciseCollisions(bool Value);
  bool ProcessEvents() const { return FProcessEvents; }
  virtual void SetProcessEvents(bool Value);
  // Whether the last set-up gave some shape a shadow map.
  bool ShadowMapsUsed() const { return FShadowMapsUsed; }
  bool ShadowMaps() const { return FShadowMaps; }
  void SetShadowMaps(bool Value);
  uint32_t ShadowMapsDefaultSize() const { return FShadowMapsDefaultSize; }
  void SetShadowMapsDefaultSize(uint32_t Value);
  uint32_t InitialViewpointIndex() const { return FInitialViewpointIndex; }
  void SetInitialViewpointIndex(uint32_t Value) { FInitialViewpointIndex = Value; }
  const std::string& InitialViewpointName() const { return FInitialViewpointName; }
  void SetInitialViewpointName(const std::string& Value) { FInitialViewpointName = Value; }
  bool AnimateOnlyWhenVisible() const { return FAnimateOnlyWhenVisible; }
  void SetAnimateOnlyWhenVisible(bool Value) { FAnimateOnlyWhenVisible = Value; }
  uint32_t AnimateSkipTicks() const { return FAnimateSkipTicks; }
  // A new value also starts the counter at a random step from 0 to Value.
  void SetAnimateSkipTicks(uint32_t Value);
  const std::string& AutoAnimation() const { return FAutoAnimation; }
  void SetAutoAnimation(const std::string& Value);
  bool AutoAnimationLoop() const { return FAutoAnimationLoop; }
  void SetAutoAnimationLoop(bool Value);
  float DefaultAnimationTransition() const { return FDefaultAnimationTransition; }
  void SetDefaultAnimationTransition(float Value) { FDefaultAnimationTransition = Value; }
  const TTavrelStringList& ExposeTransforms() const { return FExposeTransforms; }
  void SetExposeTransforms(const TTavrelStringList& Value);
  const std::string& ExposeTransformsPrefix() const { return FExposeTransformsPrefix; }
  // Renames the children of the exposed transforms.
  void SetExposeTransformsPrefix(const std::string& Value);
  TSceneSpatialStructures Spatial() const { return FSpatial; }
  // Maximum depth 5, leaf capacity 10 at the start.
  TOctreeLimits* ShapeOctreeLimits() { return &FShapeOctreeLimits; }

  // --- headlight and navigation

  bool HeadlightOn() const { return FHeadlightOn; }
  // Also sends the value to the bound navigation info's "headlight".
  void SetHeadlightOn(bool Value);
  // HeadlightOn from the bound navigation info's "headlight" (true when none is bound).
  void UpdateHeadlightOnFromNavigationInfo();
  // The light in the bound navigation info's "headlightNode", or nullptr.
  TAbstractLightNode* HeadlightNode() const;
  // The bound navigation info's first "avatarSize" when above 0, else 0.1 with IsDefault.
  float NavigationRadius(bool& IsDefault) const;
  float NavigationRadius() const;
  // Sets Camera's projection, view and gravity up from the bound viewpoint and navigation info;
  // without a viewpoint, a view of WorldBox along -Z. The view animates (CameraTransition) when
  // AllowTransition and the scene is not placing its first viewpoint after a load.
  void ApplyViewpointToCamera(TTavrelCamera* Camera, const TBox3D& WorldBox, bool AllowTransition);
  // Moves Camera to the view (world space) as the bound navigation info's "transitionType" and
  // "transitionTime" say: animated, or at once with "transitionComplete".
  void CameraTransition(TTavrelCamera* Camera, const TVector3& Position, const TVector3& Direction,
                        const TVector3& Up);
  // Sets the navigation's radius and, by its kind, its walking or examining settings.
  void ApplyNavigationInfo(TSceneNavigation* Navigation);
  TSceneNotifyEvent OnHeadlightOnChanged;
  TSceneNotifyEvent OnViewpointsChanged;
  TSceneNotifyEvent OnBoundViewpointVectorsChanged;
  // Tells OnBoundViewpointVectorsChanged that the bound viewpoint's view changed (its fields or
  // its transformation), and remembers the view told: a rebuild that finds another view (fields
  // or transformations written without telling) tells it again.
  void NotifyBoundViewpointVectorsChanged();
  TSceneNotifyEvent OnNavigationInfoChanged;
  TSceneNotifyEvent OnPointingDeviceSensorsChange;

  // --- services

  // Re-evaluates a proximity sensor against the current camera (with events on).
  virtual void ProximitySensorUpdate(TProximitySensorInstance* PSI);
  // Gives the camera to the proximity sensors and billboards (with events on).
  virtual void ApplyCameraChange();
  // The renderer's resources (a background); nothing here.
  virtual void FreeRendererResources() {}
  virtual void NotifyPointingDeviceSensorsChanged();
  virtual void NotifyNavigationInfoChanged();
  virtual void FreeResources(TSceneFreeResources Resources);

  // --- time and named animations (TavrelSceneCoreTime.cpp)

  // Advances the time by the seconds passed (times TimePlayingSpeed), once per update frame.
  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override;
  // The scene time with the ticks of the events made in the current step.
  const TX3DTime& Time() const { return FTime; }
  // Nothing for an increase of 0 or less.
  void IncreaseTime(double TimeIncrease);
  // One time step: the time-dependent nodes run to NewTime (with events on).
  void SetTime(double NewTime, double TimeIncrease, bool ResetTime);
  // Lets events of any time stamp through the routes again, then a reset step to NewTime.
  void ResetTime(double NewTime);
  // The time chosen by the last ResetTimeAtLoad.
  double TimeAtLoad() const { return FTimeAtLoad; }
  bool HasAnimation(const std::string& Name) const;
  // The cycleInterval of the animation, 0 when there is none of that name.
  double AnimationDuration(const std::string& Name) const;
  // Asks for the animation from the next time step; false (with a warning) when there is none
  // of that name. Switches events on.
  bool PlayAnimation(const TPlayAnimationParameters& Parameters);
  // With DefaultAnimationTransition when an animation is playing.
  bool PlayAnimation(const std::string& Name, bool Loop, bool Forward = true);
  // No animation from the next time step.
  void StopAnimation(bool DisableStopNotification = false);
  // Shows the first frame of the animation asked for, without waiting for a time step.
  void ForceInitialAnimationPose();
  // Every field that animations change gets its value from before the animations back.
  void ResetAnimationState();
  // The animation last asked for by PlayAnimation (nullptr after StopAnimation).
  TTimeSensorNode* CurrentAnimation() const { return FCurrentAnimation; }
  // The animation running now (the asked one takes over at the next time step).
  TTimeSensorNode* PlayingAnimationNode() const { return FPlayingAnimationNode; }
  // Set by the renderer when it drew the scene; each time step clears it.
  bool IsVisibleNow() const { return FIsVisibleNow; }
  void SetIsVisibleNow(bool Value) { FIsVisibleNow = Value; }
  // The time saved for nodes that did not advance (AnimateOnlyWhenVisible, AnimateSkipTicks).
  double AnimateGatheredTime() const { return FAnimateGatheredTime; }

  // --- events and sensors (TavrelSceneCoreEvents.cpp)

  // Key presses and releases go to the key sensors (with events on).
  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  // The pick: the triangle and point hit, the ray, in the scene's coordinates.
  bool PointingDeviceMove(const TRayCollisionNode& Pick, float Distance) override;
  bool PointingDevicePress(const TRayCollisionNode& Pick, float Distance) override;
  bool PointingDeviceRelease(const TRayCollisionNode& Pick, float Distance, bool CancelAction) override;
  // The press (Active) or release over the current triangle; true when the scene handled it.
  bool PointingDeviceActivate(bool Active, float Distance, bool CancelAction = false);
  // The triangle under the pointer, or nullptr; compared, never read (it may belong to a shape
  // rebuilt since).
  const TTriangle* PointingDeviceOverItem() const { return FPointingDeviceOverItem; }
  // The pointing-device sensors of the triangle under the pointer.
  const TPointingDeviceSensorList& PointingDeviceOverSensors() const { return FPointingDeviceOverSensors; }
  const TVector3& PointingDeviceOverPoint() const { return FPointingDeviceOverPoint; }
  bool PointingDeviceActive() const { return FPointingDeviceActive; }
  const TX3DNodeList& PointingDeviceActiveSensors() const { return FPointingDeviceActiveSensors; }
  // Forgets the pointer state.
  void PointingDeviceClear();
  // The world's main camera in the scene's coordinates (direction and up not normalised);
  // false when the scene is not placed once in a world with a main camera.
  bool CameraVectors(TVector3& Position, TVector3& Direction, TVector3& Up) const;
  // Also runs the camera-dependent updates.
  void TransformationChanged() override;
  // After the children: the delayed changes, the LOD levels, the bound viewpoint's camera
  // matrices.
  void RenderLocal(TRenderParams& Params) override;

  // Runs Work between BeginChangesSchedule and EndChangesSchedule (also when it throws).
  template <class F>
  void ChangesScheduled(F&& Work) {
    BeginChangesSchedule();
    try {
      Work();
    } catch (...) {
      EndChangesSchedule();
      throw;
    }
    EndChangesSchedule();
  }

 protected:
  void BeforeDestruction() override;
  void Loaded() override;
  // Also runs the camera-dependent updates.
  void SetWorld(TTavrelAbstractRootTransform* Value) override;
  // TimeAtLoad (0 with a bound NavigationInfo of timeOriginAtLoad TRUE, else the whole UTC
  // seconds since 1970), then ResetTime to it.
  virtual void ResetTimeAtLoad();
  // Plays AutoAnimation (with its first frame at once); with StopIfPlaying and no
  // AutoAnimation, stops the animation.
  virtual void UpdateAutoAnimation(bool StopIfPlaying);
  // Fills AnimationsList with the graph's time sensors by name.
  virtual void DetectNamedAnimations();

 private:
  class TChangedAllTraverser;
  friend class TChangedAllTraverser;

  void ChangedAllInside(bool OnlyAdditions);
  void AssociateNode(TX3DNode* Node);
  // Kind: the node's kind flags (the traversal has them already).
  void AssociateNode(TX3DNode* Node, uint32_t Kind);
  void AssociateTraversed(TX3DNode* Node, uint32_t Kind);
  void AssociateSubtree(TX3DNode* Node);
  void* CollectTraversedChild(TX3DNode* Parent, TX3DNode* Child);
  void* AssociateUntraversedChild(TX3DNode* Parent, TX3DNode* Child);
  void* AssociateSubtreeChild(TX3DNode* Parent, TX3DNode* Child);
  void ReloadUrl() { Load(FUrl); }
  void ReplaceShapes();
  // The items of the tree before the rebuild that the rebuild's traversal meets again: the
  // first item made for that node (in that order) that can stand for it, else nullptr.
  TShape* ReuseShape(TAbstractGeometryNode* Geometry, const TX3DGraphTraverseState& State,
                     const TTraverseParentInfo* ParentInfo);
  TShapeTreeTransform* ReuseTransformItem(TX3DNode* Node, TTransformFunctionality* Transform);
  void FreeOctrees();
  // The box rules of a move when no octree answers.
  bool BoxMoveAllowed(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                      const TBox3D& OldBox, const TBox3D& NewBox) const;
  // The octree that answers the scene's own collisions, nullptr for the box answer.
  TShapeOctree* CollisionsOctree();
  void ComputeMainLightForShadows();
  // The shadow-map set-up of the graph (in the shadow-map module).
  void ShadowMapsSetup();
  void ExposeTransformsChanged();
  // The change's action (InternalChangedField without the log and the schedule).
  void ChangedFieldAction(TX3DNode* Node, TX3DField* Field, TX3DChangeKind ChangeKind);
  // Passes one change kind to every shape-tree item of Node; false when Node has none.
  bool PassToItems(TX3DNode* Node, TX3DChangeKind ChangeKind);
  // ChangeKind to the shapes whose VRML 1.0 state names Node (its coordinates, normals, hints:
  // the geometry reads them from there); whether there were any.
  bool PassToVrml1StateShapes(TX3DNode* Node, TX3DChangeKind ChangeKind);

  std::unique_ptr<TShapeTreeGroup> FShapes;
  TX3DRootNode* FRootNode = nullptr;
  TX3DNode* FRootNodeCacheOrigin = nullptr;
  bool FOwnsRootNode = true;
  std::string FPendingUrl;
  bool FTimePlaying = true;
  float FTimePlayingSpeed = 1;
  std::string FUrl;
  // Reloads from Url when the file monitor sees the file change.
  TUrlWatch FUrlWatch;
  bool FShadowMaps = true;
  uint32_t FShadowMapsDefaultSize = 256;
  bool FHeadlightOnDirty = false;
  uint64_t FLastUpdateFrameId = 0;
  uint64_t FLastCameraStamp = 0;
  float FDefaultAnimationTransition = 0;
  bool FCache = false;
  bool FDetectedWholeSceneManifold = false;
  bool FForceTeleportTransitions = false;
  // A word of the bound viewpoint's view (the node, its camera vectors and projection) as the
  // camera was last given it or told of it.
  uint64_t BoundViewpointWord() const;
  uint64_t FBoundViewpointToldWord = 0;
  TX3DNodeList FScheduledSkinUpdates{false};
  // The skins met by the last rebuild: a joint that is not in the tree (its transformation is
  // only its own) still changes their matrices.
  TX3DNodeList FSkinNodes{false};
  TX3DNodeList FScheduledHumanoidUpdates{false};
  TTimeSensorNode* FPlayingAnimationNode = nullptr;
  TTimeSensorNode* FNewPlayingAnimationNode = nullptr;
  bool FNewPlayingAnimationUse = false;
  TTimeSensorNode* FPreviousPlayingAnimation = nullptr;
  TTimeSensorNode* FCurrentAnimation = nullptr;
  std::unique_ptr<TTavrelStringList> FAnimationsList;
  double FTimeAtLoad = 0;
  bool FDetectAffectedFieldsNeeded = false;
  TX3DFieldPtrList FAnimationAffectedFields;
  std::vector<std::unique_ptr<std::vector<TShapeTreeTransform*>>> FTransformationDirty;
  std::vector<TShapeTreeLOD*> FShapeLODs;
  uint64_t FStateHash = 1;
  TTavrelStringList FExposeTransforms;
  std::string FExposeTransformsPrefix;
  TLightInstancesList FGlobalLights;
  mutable TBox3D FLocalBoundingBoxCache = TBox3D::Empty();
  mutable TSceneValidities FValidities;
  int32_t FShapesActiveVisibleCountCache = 0;
  TX3DNodeList FViewpoints{false};
  bool FProcessEvents = false;
  TX3DNodeList FKeySensorNodes{false};
  TTimeDependentList FTimeDependentList;
  std::vector<TProximitySensorInstance*> FProximitySensors;
  TVisibilitySensors FVisibilitySensors;
  TX3DNodeList FBillboardNodes{false};
  TX3DTime FTime{0, 0};
  std::unique_ptr<TBackgroundStack> FBackgroundStack;
  std::unique_ptr<TFogStack> FFogStack;
  std::unique_ptr<TNavigationInfoStack> FNavigationInfoStack;
  std::unique_ptr<TViewpointStack> FViewpointStack;
  bool FShadowMapsChanged = false;
  bool FShadowMapsUsed = false;
  TChangesSchedule FChangesSchedule;
  int32_t FViewpointsSeen = 0;
  uint32_t FInitialViewpointIndex = 0;
  std::string FInitialViewpointName;
  const TTriangle* FPointingDeviceOverItem = nullptr;
  TVector3 FPointingDeviceOverPoint;
  bool FPointingDeviceActive = false;
  TX3DNodeList FPointingDeviceActiveSensors{false};
  TCompiledScriptHandlerInfoList FCompiledScriptHandlers;
  TOctreeLimits FShapeOctreeLimits{5, 10};
  std::unique_ptr<TShapeOctree> FOctreeRendering;
  std::unique_ptr<TShapeOctree> FOctreeDynamicCollisions;
  TSceneSpatialStructures FSpatial;
  bool FPreciseCollisions = false;
  bool FMainLightForShadowsExists = false;
  TX3DNode* FMainLightForShadowsNode = nullptr;
  TMatrix4 FMainLightForShadowsTransform = IdentityMatrix4;
  TVector4 FMainLightForShadows;
  TExposedTransformList FExposedTransforms;
  std::string FAutoAnimation;
  bool FAutoAnimationLoop = true;
  bool FHeadlightOn = true;
  bool FAnimateOnlyWhenVisible = false;
  uint32_t FAnimateSkipTicks = 0;
  TX3DNodeList FScreenEffectNodes{false};
  bool FIsVisibleNow = false;
  TGeneratedTextureList FGeneratedTextures;
  int32_t FInsideChangedAllCount = 0;
  int32_t FGeometryChangedCount = 0;
  // Met by the last association pass: the time sensors in its order, and whether some node
  // has generated-texture functionality (else no shape has a generated texture to list).
  std::vector<TTimeSensorNode*> FTimeSensorsSeen;
  // The traversed children of the node being associated, and how many of them were matched.
  std::vector<TX3DNode*> FTraversedChildren;
  size_t FTraversedMatched = 0;
  // While a rebuild traverses: the items of the tree before it, awaiting reuse, and how many
  // of them were taken back.
  std::vector<TShapeTree*> FOldItems;
  size_t FOldItemsReused = 0;
  std::vector<TShape*> FDetachedShapes;
  // The shapes of the tree by their parent nodes, made when a node goes (the parents of a
  // shape's place are not its nodes: they go without the shape).
  std::unordered_multimap<const TX3DNode*, TShape*> FShapesByAncestor;
  bool FShapesByAncestorValid = false;
  void FreeDetachedShapes();
  bool FGeneratedTexturesSeen = false;

  // --- time, animations, events and sensors
  bool ApplyNewPlayingAnimation();
  bool ProcessPendingAnimation();
  void AdvanceAnimatedTime(bool AnimationChanged, double TimeIncrease, bool ResetTime);
  void UpdateTimeDependentNodes(double TimeIncrease, bool ResetTime);
  void SetupPartialSend(TTimeDependentFunctionality* F, double T);
  void ApplyPartialSends(TTimeDependentFunctionality* F);
  void FinishPartialSends();
  void PlayingAnimationIsActiveReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void PlayingAnimationNodeFreed(TX3DNode* Node);
  // PlayingAnimationNode := Node, moving the scene's receivers to it.
  void WatchPlayingAnimation(TTimeSensorNode* Node);
  // The animation state goes with the nodes (ClearNodeDerivedState).
  void ForgetAnimationState();
  void ProximitySensorUpdate(TProximitySensorInstance* PSI, const TViewVectors& Camera);
  void InitializeScripts(bool Value);
  // After a rebuild: the pointer state keeps only the sensors still in the graph.
  void ForgetFreedPointingDeviceSensors();

  double FAnimateGatheredTime = 0;
  int64_t FAnimateSkipTicksCounter = 0;
  bool FNewPlayingAnimationLoop = false;
  bool FNewPlayingAnimationForward = true;
  TAnimationStopNotification FNewPlayingAnimationStopNotification;
  double FNewPlayingAnimationTransition = 0;
  double FNewPlayingAnimationInitialTime = 0;
  double FPlayingAnimationTransitionStart = 0;
  double FPlayingAnimationTransitionDuration = 0;
  TAnimationStopNotification FPlayingAnimationStopNotification;
  bool FPreviousPlayingAnimationLoop = false;
  bool FPreviousPlayingAnimationForward = true;
  double FPreviousPlayingAnimationTimeInAnimation = 0;
  // The weights of the values the cross-faded animations send in one step (one step carries
  // one), and the fields that blended values in the last step.
  TPartialSend FPartialSend;
  std::vector<TX3DField*> FPartialSendFields;
  TPointingDeviceSensorList FPointingDeviceOverSensors;
};

}  // namespace tavrel
