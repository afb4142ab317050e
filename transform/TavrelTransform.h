// The node of every 3D and 2D world: TTavrelTransform, with its children, its membership in a
// world, its local and world matrices, its behaviours, the collision and ray queries, and the
// rendering walk; and what travels down that walk (TRenderParams, TRenderingCamera and the
// statistics).
//
// A transform places its content relative to its parent by Center, Rotation, Scale,
// ScaleOrientation and Translation. Its matrices are computed on demand and cached; the world
// matrices are cached by transformation ids, so moving a transform costs O(1) and its
// descendants see the change on their next read. A transform belongs to a world (a
// TTavrelAbstractRootTransform) once it is a child of a transform that has one; it may be a child
// of several parents, and WorldReferences counts its paths into the world.
//
// Ownership: children and behaviours are not owned by their transform (their component owner
// frees them); a freed child or behaviour drops out of the lists by itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelCallbacks.h"
#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "base/TavrelSets.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelColors.h"
#include "math/TavrelFrustum.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TEnumTypeInfo;
class TTavrelAbstractRootTransform;
class TTavrelBehavior;
class TTavrelCamera;
class TTavrelCollider;
class TTavrelRigidBody;
class TTavrelTransform;
class TTavrelRenderOptions;
class TTavrelVector3Persistent;
class TTavrelVector4Persistent;
class TTavrelVector4RotationPersistent;
struct TInputPressRelease;
struct TQuaternion;
struct TTriangle;
// What the X3D and render layers hand through the transform tree; only passed on here.
class TLightInstancesList;
class TFogNode;
class TShapesCollector;
class TShapesRenderer;
class TX3DNode;

// Declared with the render options; the transform only stores and compares them.
enum TRenderLayer : uint8_t;
enum TPrimitiveMaterial : uint8_t;
// Declared with the render context (drFull is 0).
enum TDepthRange : uint8_t;

// ---------------------------------------------------------------------------------------------
// Small types

// Which local axes are the forward direction and the up direction when Rotation is zero.
enum TTransformOrientation : uint8_t { orUpYDirectionMinusZ, orUpYDirectionZ, orUpZDirectionMinusY, orUpZDirectionX };
const TEnumTypeInfo& TavrelEnumTypeInfo(TTransformOrientation*);

// The default direction and up of an orientation.
TVector3 DefaultDirectionOf(TTransformOrientation Orientation);
TVector3 DefaultUpOf(TTransformOrientation Orientation);

// The rotation that turns DefaultDirection into Direction and DefaultUp into Up (for
// orthogonal pairs); the two-pair form uses (0, 0, -1) and (0, 1, 0) as the defaults.
TQuaternion OrientationQuaternionFromDirectionUp(TVector3 Direction, TVector3 Up, const TVector3& DefaultDirection,
                                                 const TVector3& DefaultUp);
TVector4 OrientationFromDirectionUp(const TVector3& Direction, const TVector3& Up, const TVector3& DefaultDirection,
                                    const TVector3& DefaultUp);
TVector4 OrientationFromDirectionUp(const TVector3& Direction, const TVector3& Up);

// A view of the whole Box along axis Axis (0..2) with up along UpAxis: Position outside the
// box at twice its average size; (0, 0, 10) for an empty box.
void CameraViewpointForWholeScene(const TBox3D& Box, int Axis, int UpAxis, bool DirectionPositive, bool UpPositive,
                                  TVector3& Position, TVector3& Direction, TVector3& Up, TVector3& GravityUp);

enum TVisibleChange : uint8_t { vcGeometry, vcNonGeometry };
using TVisibleChanges = TEnumSet<TVisibleChange>;

// What a child or behaviour asks its parent to do after its Update.
enum TRemoveRequest : uint8_t { rtNone, rtRemove, rtRemoveAndFree };

// What PrepareResources prepares.
enum TPrepareResourcesOption : uint8_t {
  prRenderSelf,
  prRenderClones,
  prBackground,
  prBoundingBox,
  prShadowVolume,
  prSpatial,
  prScreenEffects
};
using TPrepareResourcesOptions = TEnumSet<TPrepareResourcesOption>;

// Adding a transform of one world under a transform of another world.
TAVREL_EXCEPTION(ECannotAddToAnotherWorld, Exception);
// Asking for the world matrices (or the parent) of a transform that has no parent.
TAVREL_EXCEPTION(ETransformParentUndefined, Exception);

// ---------------------------------------------------------------------------------------------
// Children list

// A list of transforms; when it has an owner transform, every insertion and removal runs that
// transform's child-added and child-removed steps.
class TTavrelTransformList {
 public:
  explicit TTavrelTransformList(bool OwnsObjects = false, TTavrelTransform* Owner = nullptr)
      : FOwnsObjects(OwnsObjects), FOwner(Owner) {}
  ~TTavrelTransformList();
  TTavrelTransformList(const TTavrelTransformList&) = delete;
  TTavrelTransformList& operator=(const TTavrelTransformList&) = delete;

  TTavrelTransform* Owner() const { return FOwner; }
  bool OwnsObjects() const { return FOwnsObjects; }
  int Count() const { return static_cast<int>(FItems.size()); }
  // EArgumentOutOfRange outside 0 .. Count - 1.
  TTavrelTransform* Items(int Index) const;
  TTavrelTransform* operator[](int Index) const { return Items(Index); }
  TTavrelTransform* Last() const { return Items(Count() - 1); }
  int IndexOf(const TTavrelTransform* Item) const;
  bool Contains(const TTavrelTransform* Item) const { return IndexOf(Item) >= 0; }
  // How many times Item occurs.
  int Occurrences(const TTavrelTransform* Item) const;

  int Add(TTavrelTransform* Item);
  // EArgumentOutOfRange outside 0 .. Count.
  void Insert(int Index, TTavrelTransform* Item);
  // Removes the first occurrence (freeing it when owning); its former index or -1.
  int Remove(TTavrelTransform* Item);
  void Delete(int Index);
  // Removes the first occurrence without freeing it; null when absent.
  TTavrelTransform* Extract(TTavrelTransform* Item);
  // Removes every occurrence; how many were removed.
  int RemoveAll(TTavrelTransform* Item);
  void Clear();

  std::vector<TTavrelTransform*>::const_iterator begin() const { return FItems.begin(); }
  std::vector<TTavrelTransform*>::const_iterator end() const { return FItems.end(); }

 private:
  void RemoveAt(int Index, bool FreeItem);

  std::vector<TTavrelTransform*> FItems;
  bool FOwnsObjects;
  TTavrelTransform* FOwner;
};

// ---------------------------------------------------------------------------------------------
// Collision queries

// One transform on a ray-hit path.
struct TRayCollisionNode {
  TTavrelTransform* Item = nullptr;
  // The hit point in the coordinates in which Item's public ray query was asked.
  TVector3 Point;
  // The hit triangle; null for the transforms above the object that was hit.
  const TTriangle* Triangle = nullptr;
  TVector3 RayOrigin, RayDirection;
};

// A ray-hit path: index 0 is the object that was hit, the last node the transform on which the
// outermost query was made.
class TRayCollision : public TStructList<TRayCollisionNode> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TRayCollision, TRayCollisionNode)
  // The distance from the ray origin to the hit, as the hit object measured it locally.
  float Distance = 0;

  // A new zero-filled node at the end.
  TRayCollisionNode* AddNode();
  int64_t IndexOfItem(const TTavrelTransform* Transform) const;
  // The first node's item (from index 0) that is not transient; null when none.
  TTavrelTransform* FirstNonTransientItem() const;
};

// The transforms met by a 2D query, innermost first.
class TCollisionDetails {
 public:
  void Add(TTavrelTransform* Transform) { FItems.push_back(Transform); }
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TTavrelTransform* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }

 private:
  std::vector<TTavrelTransform*> FItems;
};

// Answers true for triangles a query must ignore; may be empty.
using TTriangleIgnoreFunc = TDelegate<bool(TTavrelTransform* Sender, const TTriangle* Triangle)>;
// Gives the box of a viewport's items.
using TBoxEvent = TDelegate<TBox3D()>;
// Passes a collidable triangle (three points in local coordinates).
using TEnumerateTriangleFunc = TDelegate<void(TTavrelTransform* Sender, const TTriangle3& Triangle)>;

// ---------------------------------------------------------------------------------------------
// Rendering parameters

struct TRenderStatistics {
  int32_t ShapesRendered = 0;
  int32_t ShapesVisible = 0;
  int32_t ShapesRenderedBlending = 0;
  int32_t BoxesOcclusionQueried = 0;
  int32_t ScenesRendered = 0;
  int32_t ScenesVisible = 0;
  int32_t DrawCalls = 0;
};

// "Shapes 10 (with blending: 3) / 20, Scenes: 2 / 4, Draw calls: 15".
std::string FormatRenderStatistics(const TRenderStatistics& Statistics);

// The camera of the current rendering with its matrices.
class TRenderingCamera : public TObject {
 public:
  // 0: the viewport's screen rendering; 1 .. 4: the renderer's off-screen renderings.
  int32_t Target = 0;
  TTavrelCamera* Camera = nullptr;
  TViewVectors View;
  TMatrix4 Matrix = IdentityMatrix4;
  TMatrix4 RotationMatrix = IdentityMatrix4;
  // Set by the viewport while it draws the background.
  bool RotationOnly = false;
  TFrustum Frustum;

  void FromCamera(TTavrelCamera* ACamera);
  void FromViewVectors(const TViewVectors& AView, const TMatrix4& ProjectionMatrix);
  void FromViewVectors(const TVector3& Position, const TVector3& Direction, const TVector3& Up,
                       const TMatrix4& ProjectionMatrix);
  const TMatrix4& CurrentMatrix() const { return RotationOnly ? RotationMatrix : Matrix; }
  // Computed on the first request after the matrices were set; the identity (with one log
  // line) when the matrix cannot be inverted.
  const TMatrix4& InverseMatrix();
  const TMatrix4& RotationInverseMatrix();
  TMatrix3 RotationMatrix3() const;
  TMatrix3 RotationInverseMatrix3();

 private:
  TMatrix4 FInverseMatrix = IdentityMatrix4;
  TMatrix4 FRotationInverseMatrix = IdentityMatrix4;
  bool FInverseMatrixDone = false;
  bool FRotationInverseMatrixDone = false;
};

// One object mutated and restored along the rendering walk.
class TRenderParams : public TObject {
 public:
  TRenderParams();
  // The internal pass: 0 for the first pass; statistics count only in pass 0.
  uint8_t Pass = 0;
  // The viewport's own pass number, handed to the shaders.
  uint8_t UserPass = 0;
  // Maps the current transform's local coordinates to world coordinates.
  TTransformation* Transformation;
  TRenderStatistics Statistics;
  // The frustum in the current local coordinates.
  TFrustum* Frustum = nullptr;
  bool UsingShadowVolumes = false;
  TRenderingCamera* RenderingCamera = nullptr;
  // False below a transform whose children do not take it as their parent.
  bool OnlyRealParents = true;
  TBoxEvent ItemsBoxForGizmo, ItemsBox;
  float ViewportWidth = 0, ViewportHeight = 0;
  // 0 outside any layer, 1 below a front-layer transform, 2 below a back-layer one.
  int32_t Layer = 0;
  // Where the scenes put their visible shapes (nothing is drawn during the walk).
  TShapesCollector* Collector = nullptr;
  // The renderer that prepares shapes before their first draw.
  TShapesRenderer* Renderer = nullptr;
  // The depth range of the shapes collected below the current transform.
  TDepthRange DepthRange{};
  // The fog of shapes that have none of their own and whose scene has no bound fog.
  TFogNode* GlobalFog = nullptr;

  // The lights that shine on every scene.
  virtual TLightInstancesList* GlobalLights() const = 0;
  // The camera position in the current local coordinates.
  TVector3 CameraPositionLocal() const;
};

// What the viewport hands to PrepareResources.
class TPrepareParams : public TObject {
 public:
  TLightInstancesList* GlobalLights = nullptr;
  TFogNode* GlobalFog = nullptr;
  TShapesRenderer* Renderer = nullptr;
};

// The options of one render pass.
struct TRenderOnePassParams {
  // The pass draws the blended shapes (false: the opaque ones).
  bool UsingBlending = false;
  // Which values of the scenes' ReceiveShadowVolumes the pass takes (bit 0 false, bit 1 true).
  uint8_t FilterShadowVolumesReceivers = 0;
  // Lights whose "shadowVolumes" is true are switched off for the pass.
  bool DisableShadowVolumeCastingLights = false;
  // The pass is drawn under the stencil test of shadow volumes (no occlusion queries).
  bool InsideStencilTest = false;
  void Init() {
    *this = TRenderOnePassParams{};
    FilterShadowVolumesReceivers = 0x3;
  }
};

// Shadow-volume rendering is passed down the tree through this type.
class TBaseShadowVolumeRenderer : public TObject {};

// The identity transformation that fresh rendering parameters refer to.
TTransformation& RenderingIdentityTransformation();

// ---------------------------------------------------------------------------------------------
// The transform

namespace internal {
// What reading a world matrix touches, kept apart from the rest of a transform in blocks of
// 192 bytes that lie together in creation order (three cache lines each).
struct alignas(64) TTransformHot {
  TMatrix4 WorldTransform = IdentityMatrix4;
  TMatrix4 LocalTransform = IdentityMatrix4;
  uint64_t WorldGeneration = 0;
  TTransformHot* ParentHot = nullptr;
  TTavrelTransform* Parent = nullptr;
  // Where the owning transform keeps its pointer to this block (null while the block is free).
  TTransformHot* const* OwnerSlot = nullptr;
  uint32_t WorldTransformId = 0;
  uint32_t CachedParentTransformId = 0;
  float WorldScale = 1;
  float LocalScale = 1;
  bool IsRoot = false;
  bool LocalValid = false;
  bool WorldValid = false;
  bool LocalUniformScale = true;
  bool WorldUniformScale = true;
};
static_assert(sizeof(TTransformHot) == 192);
// How many blocks ahead a world update prefetches.
constexpr int HotPrefetchDistance = 16;
TTransformHot* NewTransformHot(TTransformHot* const* OwnerSlot);
void FreeTransformHot(TTransformHot* Hot);
}  // namespace internal

class TTavrelTransform : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelTransform, TTavrelComponent)

 public:
  // The orientation every new transform takes (orUpYDirectionZ).
  static TTransformOrientation DefaultOrientation;

  explicit TTavrelTransform(TComponent* Owner);
  ~TTavrelTransform() override;
  static void Publish(TPropertyTable& T);

  // --- Virtual operations, in their historical slot order

  virtual const TTavrelTransformList& ChildrenToRender() const { return *FList; }
  virtual bool HeightCollisionLocal(const TVector3& Position, const TVector3& GravityUp,
                                    const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, float& AboveHeight,
                                    const TTriangle*& AboveGround);
  virtual bool MoveCollisionLocal(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos,
                                  bool IsRadius, float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                                  const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  virtual bool MoveAllowedLocal(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                                const TBox3D& OldBox, const TBox3D& NewBox,
                                const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  virtual bool SegmentCollisionLocal(const TVector3& Pos1, const TVector3& Pos2,
                                     const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, bool ALineOfSight);
  virtual bool SphereCollisionLocal(const TVector3& Pos, float Radius,
                                    const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  virtual bool SphereCollision2DLocal(const TVector2& Pos, float Radius,
                                      const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, TCollisionDetails* Details);
  virtual bool PointCollision2DLocal(const TVector2& Point, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  virtual bool BoxCollisionLocal(const TBox3D& Box, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  virtual std::unique_ptr<TRayCollision> RayCollisionLocal(const TVector3& RayOrigin, const TVector3& RayDirection,
                                                           const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  virtual void RenderLocal(TRenderParams& Params);
  virtual void RenderShadowVolumeLocal(TRenderParams& Params, TBaseShadowVolumeRenderer& ShadowVolumeRenderer);
  // The height of a finished fall; nothing calls it.
  virtual void Fall(float FallHeight) {}
  // After every change of this transform's own transformation.
  virtual void TransformationChanged() {}
  virtual void RefreshRigidBodyFlags();
  // An X3D node (tree) showing this transform's own content, owned by the caller; none here.
  virtual TX3DNode* InternalBuildNodeInside() { return nullptr; }
  virtual bool HasColliderMesh() const { return false; }
  virtual void EnumerateColliderMesh(const TEnumerateTriangleFunc& TriangleEvent) {}
  virtual bool EffectiveCollides() const { return FCollides && FExists; }
  virtual bool EffectivePickable() const { return FPickable && FExists; }
  virtual bool EffectiveVisible() const { return FVisible && FExists; }
  // In local coordinates: the union of the children's boxes; empty when not existing.
  virtual TBox3D LocalBoundingBox() const;
  virtual void Render(TRenderParams& Params);
  virtual void PrepareResources(TPrepareResourcesOptions Options, TPrepareParams& Params);
  virtual bool Press(const TInputPressRelease& Event);
  virtual bool Release(const TInputPressRelease& Event);
  virtual bool PointingDevicePress(const TRayCollisionNode& Pick, float Distance) { return false; }
  virtual bool PointingDeviceRelease(const TRayCollisionNode& Pick, float Distance, bool CancelAction) {
    return false;
  }
  virtual bool PointingDeviceMove(const TRayCollisionNode& Pick, float Distance) { return false; }
  // Behaviours first, then the existing children; RemoveMe is left as the caller set it.
  virtual void Update(float SecondsPassed, TRemoveRequest& RemoveMe);
  virtual void VisibleChange(TVisibleChanges Changes);
  virtual void GLContextClose() {}
  virtual TVector3 MiddlePoint() const;
  virtual bool CollisionSphere(float& Radius) const;
  virtual float MiddleHeight() const;

  // --- Children

  void Add(TTavrelTransform* Child);
  void Insert(int Index, TTavrelTransform* Child);
  void Remove(TTavrelTransform* Child);
  void Delete(int Index);
  void Clear();
  int Count() const { return FList->Count(); }
  TTavrelTransform* Items(int Index) const { return FList->Items(Index); }
  const TTavrelTransformList& List() const { return *FList; }
  std::vector<TTavrelTransform*>::const_iterator begin() const { return FList->begin(); }
  std::vector<TTavrelTransform*>::const_iterator end() const { return FList->end(); }

  // --- World and parent

  TTavrelAbstractRootTransform* World() const { return FWorld; }
  uint32_t WorldReferences() const { return FWorldReferences; }
  // ETransformParentUndefined when there is none.
  TTavrelTransform* Parent() const;
  // The parent or null.
  TTavrelTransform* UncheckedParent() const { return FParent; }
  bool ExistsInRoot() const { return FExistsInRoot; }
  bool HasWorldTransform() const;

  // --- Flags

  bool Exists() const { return FExists; }
  void SetExists(bool Value);
  bool Collides() const { return FCollides; }
  void SetCollides(bool Value) { FCollides = Value; }
  bool Pickable() const { return FPickable; }
  void SetPickable(bool Value) { FPickable = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  float CollisionSphereRadius() const { return FCollisionSphereRadius; }
  void SetCollisionSphereRadius(float Value) { FCollisionSphereRadius = Value; }
  bool CastShadows() const { return FCastShadows; }
  void SetCastShadows(bool Value) { FCastShadows = Value; }
  TRenderLayer RenderLayer() const { return FRenderLayer; }
  void SetRenderLayer(TRenderLayer Value) { FRenderLayer = Value; }
  bool ListenPressRelease() const { return FListenPressRelease; }
  bool ChildrenTakeParent() const { return FChildrenTakeParent; }
  void SetChildrenTakeParent(bool Value) { FChildrenTakeParent = Value; }
  bool IgnoreParentScale() const { return FIgnoreParentScale; }
  void SetIgnoreParentScale(bool Value) { FIgnoreParentScale = Value; }
  bool ExcludeFromParentBoundingVolume() const { return FExcludeFromParentBoundingVolume; }
  void SetExcludeFromParentBoundingVolume(bool Value) { FExcludeFromParentBoundingVolume = Value; }
  bool ContextCloseRegistered() const { return FContextCloseRegistered; }

  // --- Boxes

  // The local box in the parent's coordinates.
  TBox3D BoundingBox() const;
  // The local box through the world transformation.
  TBox3D WorldBoundingBox() const;

  // --- Transformation (local, relative to the parent)

  const TVector3& Center() const { return FCenter; }
  void SetCenter(const TVector3& Value);
  const TVector4& Rotation() const { return FRotation; }
  void SetRotation(const TVector4& Value);
  const TVector3& Scale() const { return FScale; }
  void SetScale(const TVector3& Value);
  const TVector4& ScaleOrientation() const { return FScaleOrientation; }
  void SetScaleOrientation(const TVector4& Value);
  const TVector3& Translation() const { return FTranslation; }
  void SetTranslation(const TVector3& Value);
  void Translate(const TVector3& Delta) { SetTranslation(FTranslation + Delta); }
  TVector2 TranslationXY() const { return FTranslation.XY(); }
  TTransformOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTransformOrientation Value) { FOrientation = Value; }
  // True while the local matrix is exactly the translation; never set back once cleared.
  bool OnlyTranslation() const { return FOnlyTranslation; }

  // The local matrix with its inverse, scale factor and uniform-scale flag.
  TTransformation LocalTransformation() const;
  const TMatrix4& LocalTransform() const {
    if (!FHot->LocalValid) UpdateLocalTransformation();
    return FHot->LocalTransform;
  }
  const TMatrix4& LocalInverseTransform() const {
    if (!FInverses || !FHot->LocalValid) UpdateLocalInverse();
    return FInverses->Local;
  }
  float AverageScale() const;
  float AverageScale2D() const;

  // --- World matrices (need HasWorldTransform; else ETransformParentUndefined)

  // The world matrix with its inverse, scale factor and uniform-scale flag. The inverse is
  // computed on its first request after the matrix changed.
  TTransformation WorldTransformation() const;
  const TMatrix4& WorldTransform() const {
    if (!(FHot->WorldValid && FHot->WorldGeneration == InternalGeneration)) UpdateWorldTransformation();
    return FHot->WorldTransform;
  }
  const TMatrix4& WorldInverseTransform() const {
    if (!(FHot->WorldValid && FHot->WorldGeneration == InternalGeneration)) UpdateWorldTransformation();
    if (!FInverses || FInverses->WorldId != FHot->WorldTransformId) UpdateWorldInverseTransformation();
    return FInverses->World;
  }
  uint32_t WorldTransformId() const { return FHot->WorldTransformId; }
  TVector3 LocalToWorld(const TVector3& P) const { return WorldTransform().TransformPoint(P); }
  TVector3 WorldToLocal(const TVector3& P) const { return WorldInverseTransform().TransformPoint(P); }
  TVector3 LocalToWorldDirection(const TVector3& D) const { return WorldTransform().TransformDirection(D); }
  TVector3 WorldToLocalDirection(const TVector3& D) const { return WorldInverseTransform().TransformDirection(D); }
  float LocalToWorldDistance(float D) const;
  float WorldToLocalDistance(float D) const;
  TVector3 WorldTranslation() const { return MatrixTranslationPart(WorldTransform()); }

  // --- Direction and up

  TVector3 Direction() const;
  void SetDirection(const TVector3& Value);
  TVector3 Up() const;
  void SetUp(const TVector3& Value);
  void SetDirectionAndUp(TVector3 D, TVector3 U, bool AdjustUp = true);
  TVector4 RotationFromDirectionUp(const TVector3& D, const TVector3& U) const;
  void GetView(TVector3& Position, TVector3& ADirection, TVector3& AUp) const;
  void SetView(const TVector3& Position, const TVector3& ADirection, const TVector3& AUp, bool AdjustUp = true);
  void GetWorldView(TVector3& Position, TVector3& ADirection, TVector3& AUp) const;
  void SetWorldView(const TVector3& Position, const TVector3& ADirection, const TVector3& AUp,
                    bool AdjustUp = true);

  // --- Published wrappers of the vectors

  // Made on first use (design files, editors); their defaults are the values of a new transform.
  TTavrelVector3Persistent* CenterPersistent() const;
  TTavrelVector4RotationPersistent* RotationPersistent() const;
  TTavrelVector3Persistent* ScalePersistent() const;
  TTavrelVector4Persistent* ScaleOrientationPersistent() const;
  TTavrelVector3Persistent* TranslationPersistent() const;
  TTavrelVector3Persistent* DirectionPersistent() const;
  TTavrelVector3Persistent* UpPersistent() const;

  // --- Collision queries, in the parent's coordinates

  bool HeightCollision(const TVector3& Position, const TVector3& GravityUp,
                       const TTriangleIgnoreFunc& TrianglesToIgnoreFunc, float& AboveHeight,
                       const TTriangle*& AboveGround);
  bool MoveCollision(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos, bool IsRadius,
                     float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                     const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  bool MoveAllowed(const TVector3& OldPos, const TVector3& NewPos, bool IsRadius, float Radius,
                   const TBox3D& OldBox, const TBox3D& NewBox, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  bool SegmentCollision(const TVector3& Pos1, const TVector3& Pos2, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc,
                        bool ALineOfSight);
  bool SphereCollision(const TVector3& Pos, float Radius, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  bool SphereCollision2D(const TVector2& Pos, float Radius, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc,
                         TCollisionDetails* Details = nullptr);
  bool PointCollision2D(const TVector2& Point, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  bool BoxCollision(const TBox3D& Box, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc);
  // Null when nothing is hit.
  std::unique_ptr<TRayCollision> RayCollision(const TVector3& RayOrigin, const TVector3& RayDirection,
                                              const TTriangleIgnoreFunc& TrianglesToIgnoreFunc = {});

  // --- Rendering

  void RenderShadowVolume(TRenderParams& Params, TBaseShadowVolumeRenderer& ShadowVolumeRenderer);

  // --- Behaviours

  void AddBehavior(TTavrelBehavior* Behavior);
  void InsertBehavior(int Index, TTavrelBehavior* Behavior);
  void RemoveBehavior(TTavrelBehavior* Behavior);
  int BehaviorsCount() const { return static_cast<int>(FBehaviors.size()); }
  // EArgumentOutOfRange outside 0 .. BehaviorsCount - 1.
  TTavrelBehavior* Behaviors(int Index) const;
  const std::vector<TTavrelBehavior*>& BehaviorsList() const { return FBehaviors; }
  // The first behaviour of the class or a descendant; null when none.
  TTavrelBehavior* FindBehavior(const TClassInfo& BehaviorClass) const;
  template <class T>
  T* FindBehavior() const {
    return static_cast<T*>(FindBehavior(T::StaticClassInfo()));
  }
  // Every behaviour of the class in this transform and its descendants, depth first.
  std::vector<TTavrelBehavior*> FindAllBehaviors(const TClassInfo& BehaviorClass) const;
  void AddBehaviorAddedListener(const TComponentEvent& Callback);
  void RemoveBehaviorAddedListener(const TComponentEvent& Callback);
  void AddBehaviorRemovedListener(const TComponentEvent& Callback);
  void RemoveBehaviorRemovedListener(const TComponentEvent& Callback);
  bool BehaviorsNeedBeforeRender() const { return FBehaviorsNeedBeforeRender; }

  // --- Physics hooks

  TTavrelRigidBody* RigidBody() const { return FRigidBody; }
  TTavrelCollider* Collider() const { return FCollider; }
  bool SubtreeHasCollider() const { return FSubtreeHasCollider; }
  bool SubtreeHasRigidBody() const { return FSubtreeHasRigidBody; }
  void UpdateRigidBodyAndColliderCache();
  void SyncRigidBodyTransforms();
  void RefreshColliderScales();

  // --- Design files and editors

  void SerializeExtra(TSerializationProcess& SerializationProcess) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void DesignWarningLines(TTavrelStringList& Lines) const override;

  // --- Used by the world root, behaviours and tests

  // The last change of Exists, in update frames.
  int64_t LastExistsChangeFrame() const { return FLastExistsChangeFrame; }
  void InternalDetachBehaviorOnDestruction(TTavrelBehavior* Behavior);
  void InternalAddWorldListeningBehavior(TTavrelBehavior* Behavior);
  void InternalRemoveWorldListeningBehavior(TTavrelBehavior* Behavior);
  // The counter of transformation ids (tests reach its wrap through this).
  static uint32_t InternalNextTransformId();
  static void InternalSetNextTransformId(uint32_t Value);
  // Grows with every change that may move some world matrix (a transformation, a parent); a
  // world matrix validated in the current generation needs no walk up its chain.
  static uint64_t InternalGeneration;

 protected:
  virtual void SetWorld(TTavrelAbstractRootTransform* Value);
  void SetListenPressRelease(bool Value);
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  friend class TTavrelTransformList;
  friend class TTavrelAbstractRootTransform;

  void ChildCanBeAdded(TTavrelTransform* Child) const;
  void ChildAdded(TTavrelTransform* Child);
  void ChildRemoved(TTavrelTransform* Child);
  // Paths: how many paths into Value the subtree gains or loses at its top.
  void AddToWorld(TTavrelAbstractRootTransform* Value, uint32_t Paths = 1);
  void RemoveFromWorld(TTavrelAbstractRootTransform* Value, uint32_t Paths);
  void SetParentExistsInRoot(bool Value);
  void SetParentLink(TTavrelTransform* Value);
  void UpdateExistsInRoot();
  void InvalidateTransformation(bool UpdatePhysics);
  void UpdateLocalTransformation() const;
  void UpdateLocalInverse() const;
  void UpdateWorldTransformation() const;
  void UpdateWorldInverseTransformation() const;
  void UpdateBehaviorsNeedBeforeRender();
  void RemoveBehaviorIndex(int Index);
  void CollectBehaviors(const TClassInfo& BehaviorClass, std::vector<TTavrelBehavior*>& Result) const;
  void SyncRigidBodyTransformsFrom(bool StartHasRigidBody);
  void CallBeforeRender(TRenderParams& Params);
  void TransformTeardown();
  void GLContextCloseEvent(TObject* Sender);
  static void PublishRenderLayer(TPropertyTable& T);
  void ReadWriteChildrenEnumerate(const TListEnumerateAddEvent& Add);
  void ReadWriteChildrenAdd(TComponent* Component);
  void ReadWriteChildrenClear();
  void ReadWriteBehaviorsEnumerate(const TListEnumerateAddEvent& Add);
  void ReadWriteBehaviorsAdd(TComponent* Component);
  void ReadWriteBehaviorsClear();
  // The wrappers' callbacks.
  TVector3 GetCenterForPersistent() const { return FCenter; }
  void SetCenterForPersistent(const TVector3& V) { SetCenter(V); }
  TVector4 GetRotationForPersistent() const { return FRotation; }
  void SetRotationForPersistent(const TVector4& V) { SetRotation(V); }
  TVector3 GetScaleForPersistent() const { return FScale; }
  void SetScaleForPersistent(const TVector3& V) { SetScale(V); }
  TVector4 GetScaleOrientationForPersistent() const { return FScaleOrientation; }
  void SetScaleOrientationForPersistent(const TVector4& V) { SetScaleOrientation(V); }
  TVector3 GetTranslationForPersistent() const { return FTranslation; }
  void SetTranslationForPersistent(const TVector3& V) { SetTranslation(V); }
  TVector3 GetDirectionForPersistent() const { return Direction(); }
  void SetDirectionForPersistent(const TVector3& V) { SetDirection(V); }
  TVector3 GetUpForPersistent() const { return Up(); }
  void SetUpForPersistent(const TVector3& V) { SetUp(V); }

  // Published flags.
  bool FExists = true;
  bool FCollides = true;
  bool FPickable = true;
  bool FVisible = true;
  float FCollisionSphereRadius = 0;
  bool FCastShadows = true;
  TRenderLayer FRenderLayer{};
  mutable std::unique_ptr<TTavrelVector3Persistent> FCenterPersistent;
  mutable std::unique_ptr<TTavrelVector4RotationPersistent> FRotationPersistent;
  mutable std::unique_ptr<TTavrelVector3Persistent> FScalePersistent;
  mutable std::unique_ptr<TTavrelVector4Persistent> FScaleOrientationPersistent;
  mutable std::unique_ptr<TTavrelVector3Persistent> FTranslationPersistent;
  mutable std::unique_ptr<TTavrelVector3Persistent> FDirectionPersistent;
  mutable std::unique_ptr<TTavrelVector3Persistent> FUpPersistent;

  bool FParentExistsInRoot = true;
  bool FExistsInRoot = true;
  int64_t FLastExistsChangeFrame = 0;
  uint32_t FWorldReferences = 0;
  TTavrelTransformList FListStorage{false, this};
  TTavrelTransformList* const FList = &FListStorage;
  bool FListenPressRelease = false;
  bool FContextCloseRegistered = false;

  // Transformation.
  TVector3 FCenter;
  TVector4 FRotation;
  TVector3 FScale{1, 1, 1};
  TVector4 FScaleOrientation;
  TVector3 FTranslation;
  TTransformOrientation FOrientation;
  bool FOnlyTranslation = true;
  internal::TTransformHot* const FHot = internal::NewTransformHot(&FHot);
  TTavrelAbstractRootTransform* FWorld = nullptr;
  TTavrelTransform* FParent = nullptr;
  // The inverse matrices, made on their first request (most transforms never need them).
  struct TInverses {
    TMatrix4 Local = IdentityMatrix4;
    TMatrix4 World = IdentityMatrix4;
    bool LocalValid = true;
    bool WorldValid = true;
    // The world id for which World was computed.
    uint32_t WorldId = 0;
  };
  mutable std::unique_ptr<TInverses> FInverses;

  // Behaviours and physics.
  std::unique_ptr<TTavrelComponentNotification> FBehaviorAddedListeners;
  std::unique_ptr<TTavrelComponentNotification> FBehaviorRemovedListeners;
  TTavrelRigidBody* FRigidBody = nullptr;
  TTavrelCollider* FCollider = nullptr;
  bool FSubtreeHasCollider = false;
  bool FSubtreeHasRigidBody = false;
  bool FChildrenTakeParent = true;
  std::vector<TTavrelBehavior*> FBehaviors;
  std::unique_ptr<std::vector<TTavrelBehavior*>> FWorldListeningBehaviors;
  bool FBehaviorsNeedBeforeRender = false;
  bool FIgnoreParentScale = false;
  bool FExcludeFromParentBoundingVolume = false;
  bool FTornDown = false;
};

// Raised and lowered in pairs around computations whose bounding boxes must include the
// children excluded from their parents' boxes (design-time visualisations).
extern int32_t InternalIncludeExcludedFromBoundingVolume;

// ---------------------------------------------------------------------------------------------
// Behaviours

// A component attached to one transform that adds per-frame logic or reacts to its transform
// joining or leaving a world.
class TTavrelBehavior : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelBehavior, TTavrelComponent)

 public:
  explicit TTavrelBehavior(TComponent* Owner) : TTavrelComponent(Owner) {}

  virtual void Update(float SecondsPassed, TRemoveRequest& RemoveMe) {}
  // Before the parent is rendered: the camera in world space and the transformation above the
  // parent.
  virtual void BeforeRender(const TViewVectors& CameraView, const TTransformation& ParentTransformation);
  virtual void ParentChanged() {}
  virtual void AttachedToParent() {}
  virtual void DetachingFromParent() {}
  virtual void AttachedToWorld() {}
  virtual void DetachingFromWorld() {}
  virtual bool CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const {
    ReasonWhyCannot.clear();
    return true;
  }

  TTavrelTransform* Parent() const { return FParent; }
  TTavrelAbstractRootTransform* World() const;
  bool ListenWorldChange() const { return FListenWorldChange; }
  void SetListenWorldChange(bool Value);

  // Whether this behaviour's class overrides BeforeRender (rendering calls it only then).
  bool OverridesBeforeRender();

 protected:
  void BeforeDestruction() override;

 private:
  friend class TTavrelTransform;
  bool FListenWorldChange = false;
  TTavrelTransform* FParent = nullptr;
  int8_t FOverridesBeforeRender = -1;
};

// ---------------------------------------------------------------------------------------------
// Design-time visualisations

// Marks Transform transient, not colliding, not pickable, casting no shadows and excluded from
// its parent's box.
void MakeDesignVisualization(TTavrelTransform* Transform);

// How the render layer styles one of its primitives; it registers one styler.
class TPrimitiveStyler {
 public:
  virtual ~TPrimitiveStyler() = default;
  // Whether Transform is a primitive this styler knows.
  virtual bool IsPrimitive(TTavrelTransform* Transform) const = 0;
  virtual void SetColor(TTavrelTransform* Primitive, const TTavrelColor& Color) = 0;
  virtual void SetMaterial(TTavrelTransform* Primitive, TPrimitiveMaterial Material) = 0;
  virtual TTavrelRenderOptions* RenderOptions(TTavrelTransform* Primitive) = 0;
};
// The styler in use (null: none, the default); not owned.
void SetPrimitiveStyler(TPrimitiveStyler* Styler);
TPrimitiveStyler* PrimitiveStyler();
// MakeDesignVisualization, then the colliders' look: "FC9C2D" with alpha 0.8, unlit, wireframe
// only with lines 3 wide (through the styler, when one is registered and knows Primitive).
void StyleColliderVisualization(TTavrelTransform* Primitive);

// ---------------------------------------------------------------------------------------------
// Module

// Registers the transform classes with the design-file registry and makes the module's
// shared objects; once. FinalizeTransform frees them.
void RegisterTransform();
void FinalizeTransform();
// Frees the plain behaviour that tells which behaviours override BeforeRender.
void InternalFreePlainBehavior();

}  // namespace tavrel
