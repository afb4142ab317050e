// The shape tree: what a scene keeps of its node graph at run time. Groups whose children can be
// switched off (Switch, LOD), transform groups whose matrix changes without a rebuild, the shapes
// themselves and leaf items remembering where a sensor, light, bindable node or viewpoint sits.
// Cached flat lists answer "all active / visible / collidable shapes" in one comparison when
// nothing changed; each X3D node points back at the items built from it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelSets.h"
#include "images/TavrelImages.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelTriangles.h"
#include "math/TavrelVectors.h"
#include "scene/TavrelInternalTriangleOctree.h"
#include "x3d/fields/X3DBlockPool.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DTraverseState.h"

namespace tavrel {

class TTavrelSceneCore;
class TShape;
class TShapeTreeGroup;
class TAbstractGeometryNode;
class TAbstractTextureNode;
class TAbstractLightNode;
class TAbstractBindableNode;
class TAbstractViewpointNode;
class TSwitchNode;
class TLODNode;
class TProximitySensorNode;
class TVisibilitySensorNode;
class TGeometryArrays;
class TShapeShadowVolumes;

// ---------------------------------------------------------------------------------------------
// Lists

// A growable array of shapes that does not own them: a raw item array with 32-bit capacity
// and count.
class TShapeList {
 public:
  TShapeList() = default;
  explicit TShapeList(int32_t InitialCapacity) { SetCapacity(InitialCapacity); }
  ~TShapeList() { std::free(FItems); }
  TShapeList(const TShapeList&) = delete;
  TShapeList& operator=(const TShapeList&) = delete;

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  // Reallocates only when Value is above the current capacity.
  void SetCapacity(int32_t Value);
  TShape* Items(int32_t Index) const { return FItems[Index]; }
  TShape* operator[](int32_t Index) const { return FItems[Index]; }
  // Grows, when full, to the larger of capacity + 4 and capacity * 1.5.
  void Add(TShape* Shape) {
    if (FCount == FCapacity) Grow();
    FItems[FCount++] = Shape;
  }
  void AddRange(const TShapeList& Source);
  // Count 0; the storage stays.
  void Clear() { FCount = 0; }
  int32_t IndexOf(const TShape* Shape) const;

  TShape* const* begin() const { return FItems; }
  TShape* const* end() const { return FItems + FCount; }

 private:
  void Grow();
  TShape** FItems = nullptr;
  int32_t FCapacity = 0;
  int32_t FCount = 0;
};

using TShapeTraverseFunc = TDelegate<void(TShape* Shape)>;
// The first non-nil result stops the enumeration.
using TEnumerateShapeTexturesFunction = TDelegate<void*(TShape* Shape, TAbstractTextureNode* Texture)>;

// ---------------------------------------------------------------------------------------------
// The tree

class TShapeTree : public TObject {
  TAVREL_CLASS(TShapeTree, TObject)
 public:
  explicit TShapeTree(TTavrelSceneCore* ParentScene);
  ~TShapeTree() override;
  TShapeTree(const TShapeTree&) = delete;
  TShapeTree& operator=(const TShapeTree&) = delete;

  // A rebuild frees a whole tree and makes the next one: the items live in blocks of the graph's
  // pool (x3d/fields/X3DBlockPool.h), as the nodes they name do, so that the new tree takes the
  // old one's memory back instead of sending tens of thousands of blocks through malloc.
  TAVREL_X3D_POOLED_OBJECT(TShapeTree)

  // Asks the processor for what deleting the item reads (a hint for a caller deleting many
  // items one after another; changes nothing). Stage 0: what the item points to; stages 1 and 2,
  // asked later each: what those point to in turn (down to the nodes whose association the
  // item drops).
  virtual void PrefetchForDelete(int Stage) const {}

  TTavrelSceneCore* ParentScene() const { return FParentScene; }
  TShapeTreeGroup* Parent() const { return FParent; }
  int32_t Depth() const { return FDepth; }

  // --- virtual operations

  // Shapes below: 0 here, 1 for a shape, the sum of the children for a group.
  virtual int32_t ShapesCount();
  // Func for every shape below that passes the filters; nothing here.
  virtual void Traverse(const TShapeTraverseFunc& Func, bool OnlyActive, bool OnlyVisible = false,
                        bool OnlyCollidable = false) {}
  // Pushes a new transformation into the subtree; Changed becomes true when anything took it.
  virtual void ApplyTransformation(bool& Changed, const TTransformation& Transformation) {}
  // Func(shape, texture) for the textures used below; the first non-nil result.
  virtual void* EnumerateTextures(const TEnumerateShapeTexturesFunction& Func) { return nullptr; }
  // Indent + DebugDescription + CR LF (groups add their children).
  virtual std::string DebugInfo(const std::string& Indent = std::string());
  // One line; the class name here.
  virtual std::string DebugDescription() const;
  // Node, which names this item, is being torn down (still whole): the item lets go of it and of
  // what it reaches through it. Nothing here.
  virtual void NodeFreed(TX3DNode* Node) {}
  // A field of a node naming this item is about to hold NewNode in place of OldNode (either may
  // be nullptr; the associations are moved already). Nothing here.
  virtual void NodeReplaced(TX3DNode* OldNode, TX3DNode* NewNode) {}

  // --- counts and cached lists

  int32_t ShapesCountCached() {
    if (FShapesCountCache == -1) FShapesCountCache = ShapesCount();
    return FShapesCountCache;
  }
  void InvalidateShapesCount() { FShapesCountCache = -1; }

  // The cached flat list of the shapes passing the filters, owned by this item and valid until
  // the scene's state hash moves on.
  const TShapeList& TraverseList(bool OnlyActive, bool OnlyVisible = false, bool OnlyCollidable = false) {
    const int I = (OnlyActive ? 4 : 0) + (OnlyVisible ? 2 : 0) + (OnlyCollidable ? 1 : 0);
    const TShapeList* L = FTraverseListCache[I];
    if (L && FTraverseListHash[I] == *FStateHash) [[likely]]
      return *L;
    return RebuildTraverseList(I, OnlyActive, OnlyVisible, OnlyCollidable);
  }
  void TraverseCached(const TShapeTraverseFunc& Func, bool OnlyActive, bool OnlyVisible = false,
                      bool OnlyCollidable = false);
  int32_t ShapesCountFiltered(bool OnlyActive, bool OnlyVisible = false, bool OnlyCollidable = false) {
    return TraverseList(OnlyActive, OnlyVisible, OnlyCollidable).Count();
  }
  // Whether EnumerateTextures meets TextureNode.
  bool UsesTexture(TAbstractTextureNode* TextureNode);

  // --- node association

  // Makes Node name this item (too).
  void AssociateNode(TX3DNode* Node);
  // Makes Node stop naming this item. A slot naming another item is left as it is (with a
  // warning): that item keeps getting the node's changes.
  void UnAssociateNode(TX3DNode* Node);
  static int32_t GetNodeAssociationCount(const TX3DNode* Node);
  static TShapeTree* GetNodeAssociation(const TX3DNode* Node, int32_t Index);
  // The items Node names, read from its slot once.
  class TNodeAssociations {
   public:
    int32_t Count() const { return FList ? static_cast<int32_t>(FList->size()) : (FSingle ? 1 : 0); }
    TShapeTree* operator[](int32_t Index) const { return FList ? (*FList)[static_cast<size_t>(Index)] : FSingle; }

   private:
    friend class TShapeTree;
    TShapeTree* FSingle = nullptr;
    const std::vector<TShapeTree*>* FList = nullptr;
  };
  static TNodeAssociations NodeAssociations(const TX3DNode* Node);

  // --- reuse across rebuilds

  // The item belongs to a tree that a rebuild took apart (TShapeTreeGroup::InternalTakeApart):
  // it has no parent and waits to be met again by the rebuild's traversal, or to be freed.
  bool InternalAwaitingReuse() const { return FAwaitingReuse; }
  // The rebuild met the item again: it goes into the new tree.
  void InternalReuseTaken() { FAwaitingReuse = false; }
  // The item is a TShape.
  bool InternalIsShape() const { return FIsShape; }

 protected:
  // Set by TShape.
  bool FIsShape = false;

 private:
  friend class TShapeTreeGroup;
  friend class TShapeTreeChildren;
  [[gnu::noinline]] const TShapeList& RebuildTraverseList(int Index, bool OnlyActive, bool OnlyVisible,
                                                         bool OnlyCollidable);
  // A group takes its subtree apart (TShapeTreeGroup::InternalTakeApart); nothing here.
  virtual void TakeApartBelow(std::vector<TShapeTree*>& Items) {}

  TTavrelSceneCore* FParentScene;
  // The scene's state hash (a zero for items without a scene).
  const uint64_t* FStateHash;
  int32_t FShapesCountCache = -1;
  TShapeList* FTraverseListCache[8] = {};
  uint64_t FTraverseListHash[8] = {};
  TShapeTreeGroup* FParent = nullptr;
  int32_t FDepth = 0;
  bool FAwaitingReuse = false;
};

// Frees the items of a tree taken apart that no rebuild took back (a group among them has no
// children left); empties Items, keeping its storage.
void FreeShapeTreeItemsNotReused(std::vector<TShapeTree*>& Items);

// The hook the nodes call as one naming shape-tree items is torn down (set by every scene).
void ShapeTreeNodeFreed(TX3DNode* Node);

// The items a node names when it names more than one (the list does not own them).
class TShapeTreeList final : public TObject {
  TAVREL_CLASS(TShapeTreeList, TObject)
 public:
  std::vector<TShapeTree*> Items;
};

// The children of a group, owned: adding sets the child's parent and depth, removing clears the
// parent; each change resets the shape counts from the group up and moves the scene's state hash.
class TShapeTreeChildren {
 public:
  explicit TShapeTreeChildren(TShapeTreeGroup* Group) : FGroup(Group) {}
  ~TShapeTreeChildren() { Clear(); }
  TShapeTreeChildren(const TShapeTreeChildren&) = delete;
  TShapeTreeChildren& operator=(const TShapeTreeChildren&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TShapeTree* Items(int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }
  TShapeTree* operator[](int32_t Index) const { return Items(Index); }
  // Takes ownership.
  void Add(TShapeTree* Item) {
    FItems.push_back(Item);
    Added(Item);
  }
  void Insert(int32_t Index, TShapeTree* Item);
  // Frees the item.
  void Delete(int32_t Index);
  // Removes and frees Item; -1 when it is not a child, else its former index.
  int32_t Remove(TShapeTree* Item);
  // Removes Item without freeing it (the caller owns it); nullptr when not a child.
  TShapeTree* Extract(TShapeTree* Item);
  // Frees every child.
  void Clear();
  int32_t IndexOf(const TShapeTree* Item) const;

  std::vector<TShapeTree*>::const_iterator begin() const { return FItems.begin(); }
  std::vector<TShapeTree*>::const_iterator end() const { return FItems.end(); }

 private:
  friend class TShapeTreeGroup;
  void Added(TShapeTree* Item);
  void Removed(TShapeTree* Item);
  TShapeTreeGroup* FGroup;
  std::vector<TShapeTree*> FItems;
};

class TShapeTreeGroup : public TShapeTree {
  TAVREL_CLASS(TShapeTreeGroup, TShapeTree)
 public:
  explicit TShapeTreeGroup(TTavrelSceneCore* ParentScene);
  ~TShapeTreeGroup() override;
  void PrefetchForDelete(int Stage) const override;

  TShapeTreeChildren& Children() { return FChildren; }
  const TShapeTreeChildren& Children() const { return FChildren; }
  // The bounded functionality of the grouping node the group stands for, or nullptr; its
  // "visible" hides the subtree from visible traversals.
  TBoundedNodeFunctionality* BoundedFunctionality = nullptr;

  int32_t ShapesCount() override;
  void Traverse(const TShapeTraverseFunc& Func, bool OnlyActive, bool OnlyVisible = false,
                bool OnlyCollidable = false) override;
  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  void* EnumerateTextures(const TEnumerateShapeTexturesFunction& Func) override;
  std::string DebugInfo(const std::string& Indent = std::string()) override;
  // Narrows the children visited [StartIndex, EndIndex]; all children here.
  virtual void TraverseRange(bool OnlyActive, int32_t& StartIndex, int32_t& EndIndex) {}

  // The shape counts of this group and every ancestor become unknown.
  void InvalidateShapesCountUp();
  // Takes every item below apart, depth first, parents before their children: each goes to the
  // end of Items without parent or children, awaiting reuse. The group keeps the storage of its
  // children lists; no scene is told.
  void InternalTakeApart(std::vector<TShapeTree*>& Items) { TakeApartBelow(Items); }
  // The place the group stands for went from the graph (its node torn down): every shape below
  // detaches (TShape::InternalDetach), their nodes living on elsewhere or not.
  void DetachShapesBelow();
  // The node (Switch, LOD, an Inline or a hidden group) the group stands for, naming it (its
  // fields' values are read by the group); nullptr for the groups of children and the root.
  TX3DNode* GroupNode() const { return FGroupNode; }
  void SetGroupNode(TX3DNode* Node);
  // The group's node torn down: the group lets go of it, of its bounds, and of the shapes below.
  void NodeFreed(TX3DNode* Node) override;

 protected:
  // The group's node is being torn down (it is still whole): what the class keeps of it goes.
  virtual void GroupNodeFreeing() {}

 private:
  friend class TShapeTreeChildren;
  void TakeApartBelow(std::vector<TShapeTree*>& Items) override;
  void ChildrenChanged();
  bool FDestroying = false;
  TX3DNode* FGroupNode = nullptr;
  TShapeTreeChildren FChildren;
};

class TShapeTreeSwitch : public TShapeTreeGroup {
  TAVREL_CLASS(TShapeTreeSwitch, TShapeTreeGroup)
 public:
  using TShapeTreeGroup::TShapeTreeGroup;
  TSwitchNode* SwitchNode = nullptr;
  std::string DebugDescription() const override;
  // Active traversals see only the "whichChoice" child (none when it is out of range).
  void TraverseRange(bool OnlyActive, int32_t& StartIndex, int32_t& EndIndex) override;

 protected:
  void GroupNodeFreeing() override { SwitchNode = nullptr; }
};

class TShapeTreeTransform : public TShapeTreeGroup {
  TAVREL_CLASS(TShapeTreeTransform, TShapeTreeGroup)
 public:
  explicit TShapeTreeTransform(TTavrelSceneCore* ParentScene);
  // Disassociates the transforming node.
  ~TShapeTreeTransform() override;
  void PrefetchForDelete(int Stage) const override;

  // The transform of the transforming node (the node is its parent).
  TTransformFunctionality* TransformFunctionality() const { return FTransformFunctionality; }
  void SetTransformFunctionality(TTransformFunctionality* Value) { FTransformFunctionality = Value; }
  TX3DNode* TransformNode() const;
  // The traversal state met at the node, before its own transform (owned).
  TX3DGraphTraverseState* TransformState() const { return FTransformState.get(); }
  // The node's transform fields changed since the transformation was last applied.
  bool TransformChanged = false;

  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  std::string DebugDescription() const override;
  // When TransformChanged: applies the node's current fields to the last transformation
  // received from above.
  virtual void ProcessTransformChange(bool& Changed);
  void NodeFreed(TX3DNode* Node) override;

 private:
  TTransformFunctionality* FTransformFunctionality = nullptr;
  std::unique_ptr<TX3DGraphTraverseState> FTransformState;
};

class TShapeTreeLOD : public TShapeTreeGroup {
  TAVREL_CLASS(TShapeTreeLOD, TShapeTreeGroup)
 public:
  using TShapeTreeGroup::TShapeTreeGroup;
  TLODNode* LODNode = nullptr;
  // The active child.
  int32_t Level = 0;
  bool WasLevelChangedSend = false;
  // The inverse transformation in effect at the LOD node.
  TMatrix4 InverseTransform = IdentityMatrix4;

  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  std::string DebugDescription() const override;
  void TraverseRange(bool OnlyActive, int32_t& StartIndex, int32_t& EndIndex) override;
  // The level for a camera at CameraPosition (scene space).
  int32_t CalculateLevel(const TVector3& CameraPosition);
  // Sets Level from CameraPosition; true when it changed. With SendEvents, sends
  // "level_changed" at a change and at the first call.
  bool UpdateLevel(const TVector3& CameraPosition, bool SendEvents);

 protected:
  void GroupNodeFreeing() override { LODNode = nullptr; }
};

class TProximitySensorInstance : public TShapeTree {
  TAVREL_CLASS(TProximitySensorInstance, TShapeTree)
 public:
  using TShapeTree::TShapeTree;
  // Lets go of Node's name.
  ~TProximitySensorInstance() override;
  TProximitySensorNode* Node = nullptr;
  // Names this item once set (Node's tear-down makes it nullptr).
  void SetNode(TProximitySensorNode* Value);
  void NodeFreed(TX3DNode* Freed) override;
  TMatrix4 InverseTransform = IdentityMatrix4;
  // The camera was inside the sensor's box at the last evaluation.
  bool IsActive = false;
  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  std::string DebugDescription() const override;

 private:
  bool FNamed = false;
};

class TVisibilitySensorInstance : public TShapeTree {
  TAVREL_CLASS(TVisibilitySensorInstance, TShapeTree)
 public:
  using TShapeTree::TShapeTree;
  // Lets go of Node's name.
  ~TVisibilitySensorInstance() override;
  TVisibilitySensorNode* Node = nullptr;
  // Names this item once set (Node's tear-down makes it nullptr).
  void SetNode(TVisibilitySensorNode* Value);
  void NodeFreed(TX3DNode* Freed) override;
  // The sensor's box in scene coordinates.
  TBox3D Box = TBox3D::Empty();
  TMatrix4 Transform = IdentityMatrix4;
  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  std::string DebugDescription() const override;

 private:
  bool FNamed = false;
};

class TLightShapeTreeInstance : public TShapeTree {
  TAVREL_CLASS(TLightShapeTreeInstance, TShapeTree)
 public:
  using TShapeTree::TShapeTree;
  // Lets go of Node's name.
  ~TLightShapeTreeInstance() override;
  // The light node keeps its own transformation.
  TAbstractLightNode* Node = nullptr;
  // Names this item once set (Node's tear-down makes it nullptr).
  void SetNode(TAbstractLightNode* Value);
  void NodeFreed(TX3DNode* Freed) override;
  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  std::string DebugDescription() const override;

 private:
  bool FNamed = false;
};

class TBindableInstance : public TShapeTree {
  TAVREL_CLASS(TBindableInstance, TShapeTree)
 public:
  using TShapeTree::TShapeTree;
  // Lets go of Node's name.
  ~TBindableInstance() override;
  TAbstractBindableNode* Node = nullptr;
  // Names this item once set (Node's tear-down makes it nullptr).
  void SetNode(TAbstractBindableNode* Value);
  void NodeFreed(TX3DNode* Freed) override;
  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  std::string DebugDescription() const override;

 private:
  bool FNamed = false;
};

class TViewpointInstance : public TBindableInstance {
  TAVREL_CLASS(TViewpointInstance, TBindableInstance)
 public:
  using TBindableInstance::TBindableInstance;
  // Tells the scene when the bound viewpoint moved.
  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  std::string DebugDescription() const override;
};

// Finds one texture node among those a subtree uses.
class TUsesTextureHelper {
 public:
  explicit TUsesTextureHelper(TAbstractTextureNode* Node) : Node(Node) {}
  TAbstractTextureNode* Node;
  void* HandleTexture(TShape* Shape, TAbstractTextureNode* Texture) { return Texture == Node ? Texture : nullptr; }
};

// ---------------------------------------------------------------------------------------------
// Placeholder names

// The name a shape gets under one naming rule.
using TPlaceholderName = std::string (*)(TShape* Shape);

// The naming rules by name.
class TPlaceholderNames {
 public:
  // Adds or replaces a rule.
  void Register(const std::string& RuleName, TPlaceholderName Function) { FRules[RuleName] = Function; }
  // nullptr when there is no such rule.
  TPlaceholderName Find(const std::string& RuleName) const;
  int32_t Count() const { return static_cast<int32_t>(FRules.size()); }

 private:
  std::map<std::string, TPlaceholderName> FRules;
};

// The rules "x3dshape" and "blender"; made by the scene module's start, freed by its end
// (nullptr outside).
TPlaceholderNames* PlaceholderNames();
void CreatePlaceholderNames();
void FreePlaceholderNames();

// ---------------------------------------------------------------------------------------------
// The shape

// One triangle of a shape: positions, normals and texture coordinates of its corners, and the
// polygon it comes from.
using TTriangleEvent = TDelegate<void(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal,
                                      const TTriangle4& TexCoord, const TFaceIndex& Face)>;

// Forwards triangles transformed by a matrix.
class TTriangulateRedirect {
 public:
  TTriangulateRedirect(const TMatrix4* Transform, const TTriangleEvent& Event)
      : FTransform(Transform), FEvent(Event) {}
  void LocalNewTriangle(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal,
                        const TTriangle4& TexCoord, const TFaceIndex& Face);

 private:
  const TMatrix4* FTransform;
  TTriangleEvent FEvent;
};

// The structures a shape may keep for queries.
enum TShapeSpatialStructure : uint8_t { ssTriangles };
using TShapeSpatialStructures = TEnumSet<TShapeSpatialStructure>;

using TX3DChangeKinds = TEnumSet<TX3DChangeKind>;

// The kinds of normals a shape may cache.
enum TNormalsCached : int32_t { ncSmooth, ncFlat, ncCreaseAngle };

// The validity bits of a shape's caches.
enum TShapeValidity : uint8_t {
  svLocalBBox = 0,
  svBBox = 1,
  svTrianglesCount = 3,
  svBoundingSphere = 4,
  svNormals = 5
};
using TShapeValidities = TEnumSet<TShapeValidity>;

class TShape : public TShapeTree {
  TAVREL_CLASS(TShape, TShapeTree)
 public:
  // Takes over OriginalState. ParentInfo: the chain of nodes above the geometry (may be nullptr).
  TShape(TTavrelSceneCore* ParentScene, TAbstractGeometryNode* OriginalGeometry, TX3DGraphTraverseState* OriginalState,
         const TTraverseParentInfo* ParentInfo);
  ~TShape() override;
  void PrefetchForDelete(int Stage) const override;

  // --- tree operations

  // A clip plane of its state torn down leaves the state. The first of its other nodes torn
  // down detaches the shape (InternalDetach).
  void NodeFreed(TX3DNode* Node) override;
  // The Shape node's appearance replaced: the state names the new one, as a traversal would.
  void NodeReplaced(TX3DNode* OldNode, TX3DNode* NewNode) override;
  // Detaches the shape from its nodes while they are whole: it lets go of everything made from
  // them or naming them (proxy, triangles, normals, shadow maps, its state's nodes), answers
  // empty boxes and no triangles, and leaves the scene's tree; the scene keeps it, unread, until
  // its next rebuild frees it.
  void InternalDetach();
  bool InternalDetached() const { return FNodesDetached; }

  int32_t ShapesCount() override { return 1; }
  // Leaves out shapes inside a Collision proxy (visible traversals) and shapes that do not
  // collide (collidable traversals).
  void Traverse(const TShapeTraverseFunc& Func, bool OnlyActive, bool OnlyVisible = false,
                bool OnlyCollidable = false) override;
  void ApplyTransformation(bool& Changed, const TTransformation& Transformation) override;
  void* EnumerateTextures(const TEnumerateShapeTexturesFunction& Func) override;
  std::string DebugDescription() const override { return DescriptiveName(); }
  // Drops what Changes invalidates; InactiveOnly: no redraw is asked for.
  virtual void ApplyChanges(bool InactiveOnly, TX3DChangeKinds Changes);
  // A rebuild met the shape's geometry again, with State and ParentInfo: when the shape can
  // stand for it (its nodes whole and naming it, State alike to its own but for the
  // transformations and lights), it takes State over as a new shape would, drops what depends on
  // what changed, and is taken for the new tree (true). False: the shape stays as it was.
  bool InternalReuse(const TX3DGraphTraverseState& State, const TTraverseParentInfo* ParentInfo);

  // --- geometry and state

  TAbstractGeometryNode* OriginalGeometry() const { return FOriginalGeometry; }
  TX3DGraphTraverseState* OriginalState() const { return FOriginalState; }
  // Whether the shape shows now (its Shape node's visible, read as it stands, and no invisible
  // group above it): what the visible traverse lists held at their last rebuild, followed also
  // through untold writes of the field.
  bool VisibleNow() const;
  // The geometry and state to use: the proxy when the geometry makes one.
  TAbstractGeometryNode* Geometry() {
    if (!FGeometryCache) ResolveProxy();
    return FGeometryCache;
  }
  TX3DGraphTraverseState* State() {
    if (!FGeometryCache) ResolveProxy();
    return FStateCache;
  }
  // The proxy geometry and state, nullptr when the geometry is used as it is.
  TAbstractGeometryNode* ProxyGeometry();
  TX3DGraphTraverseState* ProxyState();
  void FreeProxy();
  // When the nodes the proxy was made from (the geometry, the nodes it holds and theirs) were
  // written since, also by a write that told nobody: the proxy is a change of the geometry away
  // (ApplyChanges with chGeometry, telling no redraw), and the next Geometry or State makes it
  // anew. What draws or collects a shape asks this first.
  void FreeWrittenProxy() {
    if (FGeometryCache != FOriginalGeometry || FStateCache != FOriginalState) FreeWrittenProxyIfMade();
  }
  // The proxy state when one was made (nullptr when none, or not resolved yet).
  TX3DGraphTraverseState* ProxyStateIfMade() const {
    return FStateCache != FOriginalState ? FStateCache : nullptr;
  }
  // The state's Shape node (nullptr for VRML 1.0 geometry outside a Shape). A proxy state is a
  // copy of the original one and names the same Shape, so asking makes no proxy.
  TAbstractShapeNode* Node() const { return FOriginalState->ShapeNode; }
  TX3DNode* GeometryParentNode() const { return FGeometryParentNode; }
  TX3DNode* GeometryGrandParentNode() const { return FGeometryGrandParentNode; }
  TX3DNode* GeometryGrandGrandParentNode() const { return FGeometryGrandGrandParentNode; }
  // Node, one of those three, is being freed: it becomes nullptr there.
  void InternalForgetAncestor(const TX3DNode* Node);

  // --- derived values

  TBox3D LocalBoundingBox();
  TBox3D BoundingBox();
  TVector3 BoundingSphereCenter();
  float BoundingSphereRadiusSqr();
  float BoundingSphereRadius();
  // The triangles that LocalTriangulate and Triangulate deliver.
  int32_t TrianglesCount();
  TShapeValidities Validities() const { return FValidities; }

  // After a change of the geometry in its own space.
  void LocalGeometryChanged(bool CoordinatesOnly);
  int32_t GeometryChangedCount() const { return FGeometryChangedCount; }
  // The geometry changed more than once.
  bool DynamicGeometry() const { return FDynamicGeometry; }

  // Owned by the caller.
  std::unique_ptr<TGeometryArrays> BuildGeometryArrays();
  // How many texture-coordinate sets the shape's textures need.
  int32_t TexCoordsNeeded();
  // Every triangle, in the geometry's own space / in the scene's space.
  void LocalTriangulate(const TTriangleEvent& TriangleEvent, bool FrontFaceAlwaysCcw);
  void Triangulate(const TTriangleEvent& TriangleEvent, bool FrontFaceAlwaysCcw);

  // Generated normals, owned by the shape: valid until the next request of another kind (or
  // another FromCcw or crease angle) or a change of the geometry. Flat: one per face; smooth:
  // one per coordinate; crease angle: one per coordIndex position.
  const TVector3List& NormalsSmooth(bool FromCcw);
  const TVector3List& NormalsFlat(bool FromCcw);
  const TVector3List& NormalsCreaseAngle(bool FromCcw, float CreaseAngle);

  // How the shape's alpha is treated; never acAuto.
  TAutoAlphaChannel AlphaChannel();
  // What AlphaChannel reads of the geometries themselves: whether the geometry drawn has colours
  // with alpha, and the font texture of the original one.
  struct TGeometryAlphaSources {
    bool ColorsWithAlpha = false;
    TX3DNode* FontTexture = nullptr;
  };
  TGeometryAlphaSources AlphaSources();
  // AlphaChannel for a caller that knows AlphaSources (from the last time it asked, when what
  // they come from is unchanged since).
  TAutoAlphaChannel AlphaChannel(const TGeometryAlphaSources& Sources);
  bool ShadowCaster();
  // The geometry's description, after the names of the nodes above it joined by "/".
  std::string DescriptiveName() const;

  // --- spatial structures

  TShapeSpatialStructures Spatial() const { return FSpatial; }
  void SetSpatial(TShapeSpatialStructures Value);
  TOctreeLimits* TriangleOctreeLimits() { return &FTriangleOctreeLimits; }
  // The triangle octree (built on first use when asked for by Spatial), or nullptr. A Shape
  // node with "collision" BOX or NONE gets the twelve triangles of the local box; a build that
  // fails falls back to them too (with a warning).
  TTriangleOctree* InternalOctreeTriangles();
  TShapeShadowVolumes* InternalShadowVolumes() const { return FInternalShadowVolumes.get(); }
  // The triangle octree's segment and ray queries (local coordinates) for the scene-level query
  // of tag Tag: asked again with the same tag (the shape sits in several leaves of the scene's
  // octree), the shape answers from its mailbox. Nothing without a triangle octree.
  TTriangle* SegmentCollision(int64_t Tag, TVector3& Intersection, float& IntersectionDistance, const TVector3& Pos1,
                              const TVector3& Pos2, bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore,
                              bool IgnoreMarginAtStart, const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc);
  TTriangle* RayCollision(int64_t Tag, TVector3& Intersection, float& IntersectionDistance, const TVector3& RayOrigin,
                          const TVector3& RayDirection, bool ReturnClosestIntersection,
                          const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc);

  // The generated shadow maps attached to the shape (nullptr until used).
  TX3DNodeList* OriginalShadowMaps() const { return FOriginalShadowMaps.get(); }
  TX3DNodeList& OriginalShadowMapsList();
  void FreeOriginalShadowMaps() { FOriginalShadowMaps.reset(); }

  // The last query answered (-1: none).
  int64_t MailboxSavedTag() const { return FMailboxSavedTag; }

 protected:
  // Run by FreeProxy just before it frees a proxy geometry or proxy state, both still whole:
  // whatever a derived shape keeps that names them lets go here. (The destructor's FreeProxy
  // runs this base version: the derived parts are gone by then.)
  virtual void ProxyFreeing() {}
  // Run when a rebuild took the shape back (InternalReuse): its state object now holds the new
  // place's state, so whatever a derived shape derived from the old one lets go here.
  virtual void StateTakenOver() {}
  // Run when the state names another node (NodeReplaced, a clip plane gone), as StateTakenOver.
  virtual void StateNodesReplaced() { StateTakenOver(); }
  // Run first by InternalDetach, the nodes still whole: a derived shape lets go of what names
  // them, without reading them after (they go right after).
  virtual void NodesDetaching() {}

 private:
  void ResolveProxy();
  // A proxy was made and the nodes it was made from were written since.
  bool ProxyWritten() const;
  void FreeWrittenProxyIfMade();
  void AssociateGeometryState(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State);
  void UnAssociateGeometryState(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State);
  void FreeOctreeTriangles();
  std::unique_ptr<TTriangleOctree> CreateTriangleOctree();
  void SaveMailbox(int64_t Tag, TTriangle* Result, const TVector3& Intersection, float Distance);
  bool CollisionBoxOrNone();
  // What the geometry-derived caches (proxy, boxes, counts, triangles, normals, shadow-volume
  // data) are made from: each node with its change counter, one value.
  uint64_t MadeFromStamp() const;
  // Drops the geometry-derived caches (a rebuild found their nodes written since).
  void DropMadeFromGeometry();
  bool NeedsBlending();
  // NeedsBlending for what is not a texture (the material's transparency, colours with alpha).
  bool NeedsBlendingBesidesTextures(bool ColorsWithAlpha);
  // AlphaChannel when the appearance's fields leave it open.
  TAutoAlphaChannel AlphaChannelBesidesAppearance(const TGeometryAlphaSources& Sources);
  bool NormalsCached(TNormalsCached Kind, bool FromCcw, float CreaseAngle) const;
  const TVector3List& CacheNormals(std::unique_ptr<TVector3List> Normals, TNormalsCached Kind, bool FromCcw,
                                   float CreaseAngle);

  TBox3D FLocalBoundingBoxCache;
  TBox3D FBoundingBoxCache;
  int32_t FTrianglesCountCache = 0;
  TShapeValidities FValidities;
  TVector3 FBoundingSphereCenter;
  float FBoundingSphereRadiusSqr = 0;
  TAbstractGeometryNode* FOriginalGeometry;
  TX3DGraphTraverseState* FOriginalState;
  TAbstractGeometryNode* FGeometryCache = nullptr;
  TX3DGraphTraverseState* FStateCache = nullptr;
  TX3DNode* FGeometryParentNode = nullptr;
  TX3DNode* FGeometryGrandParentNode = nullptr;
  TX3DNode* FGeometryGrandGrandParentNode = nullptr;
  int32_t FGeometryChangedCount = 0;
  bool FDynamicGeometry = false;
  // A node of the shape was torn down: it names none of them any more.
  bool FNodesDetached = false;
  // MadeFromStamp when the caches were last known to hold (made, or checked by a rebuild).
  uint64_t FMadeFromStamp = 0;
  std::unique_ptr<TShapeShadowVolumes> FInternalShadowVolumes;
  TOctreeLimits FTriangleOctreeLimits;
  std::unique_ptr<TTriangleOctree> FTriangleOctreeCache;
  TShapeSpatialStructures FSpatial;
  int64_t FMailboxSavedTag = -1;
  TTriangle* FMailboxResult = nullptr;
  TVector3 FMailboxIntersection;
  float FMailboxIntersectionDistance = 0;
  TNormalsCached FNormalsCachedKind = ncSmooth;
  bool FNormalsCachedFromCcw = false;
  std::unique_ptr<TVector3List> FNormalsCache;
  float FNormalsCachedCreaseAngle = 0;
  // MadeFromStamp when the normals were made.
  uint64_t FNormalsMadeFromStamp = 0;
  std::unique_ptr<TX3DNodeList> FOriginalShadowMaps;
  // The change counters of the nodes the proxy was made from, when it was made (made with the
  // first proxy: most shapes have none).
  std::unique_ptr<std::vector<uint64_t>> FProxySourceWords;
};

// Every triangle of Arrays, in their own space, as Shape's LocalTriangulate reports them.
void TriangulateGeometryArrays(const TGeometryArrays& Arrays, TShape* Shape, const TTriangleEvent& TriangleEvent,
                               bool FrontFaceAlwaysCcw);

// Triangle operations for triangles of a shape.
TX3DGraphTraverseState* TriangleState(const TTriangle& Triangle);
// World := Local transformed by the shape's state transform.
void TriangleUpdateWorld(TTriangle& Triangle);
TMaterialInfo* TriangleMaterialInfo(const TTriangle& Triangle);
// The material's transparency, 0 without material information.
float TriangleTransparency(const TTriangle& Triangle);
bool TriangleIsTransparent(const TTriangle& Triangle);

}  // namespace tavrel
