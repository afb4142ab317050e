// The generic 2 x 2 x 2 octree that the triangle and shape octrees share: the tree with its
// limits and statistics, the node with its box, middle point, item indexes and eight children,
// the split of a full leaf, the guard against useless duplication of items, and the frustum
// walk. What an item is and how it goes into the children is up to the concrete node classes.
//
// A tree may split its inner nodes along the long axes of their boxes only (SplitLongAxesOnly):
// an axis shorter than half the longest is not halved, so a flat box (a terrain) gets four
// children side by side rather than eight, two of which every sloping triangle would reach.
// The children of the halves not made answer TreeSubNodes as the lower half of that axis.
//
// Items are 32-bit indexes into a list that the concrete tree keeps. A leaf splits only when it
// is exactly full, below the tree's maximum depth, and when some item does not cover the middle
// point (splitting items that all cover it would copy each into all eight children).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelFrustum.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// The limits of an octree: how deep it may grow and how many items a leaf holds before it
// splits. The defaults are those of a shape's triangle octree.
struct TOctreeLimits {
  int32_t MaxDepth = 10;
  int32_t LeafCapacity = 32;
};

// Adding an item would duplicate the items over the leaves beyond the tree's limit.
TAVREL_EXCEPTION(EOctreeMaxDuplicationError, Exception);

class TOctree;
class TOctreeNode;

// Per axis: false = the lower half, true = the upper half.
struct TOctreeSubnodeIndex {
  bool Upper[3] = {false, false, false};
};

// The node class of a tree: its size and how to make one in given memory. The eight children of
// a node are made together, in one block, so that siblings lie side by side in memory.
struct TOctreeNodeClass {
  size_t Size;
  TOctreeNode* (*Construct)(void* Memory, const TBox3D& Box, TOctree* ParentTree, TOctreeNode* ParentNode,
                            int32_t Depth, bool AsLeaf);
};
template <class TNode>
TOctreeNodeClass OctreeNodeClassOf() {
  return {sizeof(TNode), [](void* Memory, const TBox3D& Box, TOctree* ParentTree, TOctreeNode* ParentNode,
                            int32_t Depth, bool AsLeaf) -> TOctreeNode* {
            return ::new (Memory) TNode(Box, ParentTree, ParentNode, Depth, AsLeaf);
          }};
}

// Told of each item of a frustum walk; CollidesForSure when the item's node lies wholly inside.
using TEnumerateOctreeItemsFunc = TDelegate<void(int32_t ItemIndex, bool CollidesForSure)>;

class TOctreeNode : public TObject {
  TAVREL_CLASS(TOctreeNode, TObject)
 public:
  // An inner node (AsLeaf false) gets its eight leaf children at once; it needs a non-empty
  // Box (EInternalError otherwise).
  TOctreeNode(const TBox3D& Box, TOctree* ParentTree, TOctreeNode* ParentNode, int32_t Depth, bool AsLeaf);
  ~TOctreeNode() override;

  const TBox3D& Box() const { return FBox; }
  // The centre of Box, (0, 0, 0) for an empty box.
  const TVector3& MiddlePoint() const { return FMiddlePoint; }
  int32_t Depth() const { return FDepth; }
  TOctree* ParentTree() const { return FParentTree; }
  TOctreeNode* ParentNode() const { return FParentNode; }
  const TVector3& BoundingSphereCenter() const { return FBoundingSphereCenter; }
  float BoundingSphereRadiusSqr() const { return FBoundingSphereRadiusSqr; }
  bool IsLeaf() const { return FIsLeaf; }
  bool RegisteredInStatistics() const { return FRegisteredInStatistics; }
  // Every item's box was found to contain the middle point: the node does not split.
  bool SubdivisionUseless() const { return FSubdivisionUseless; }
  // The items of a leaf (and of an inner node when the tree keeps them there); nullptr in the
  // inner nodes of other trees.
  const TIntegerList* ItemsIndices() const { return FHasItemsIndices ? &FItemsIndices : nullptr; }
  int32_t ItemsCount() const { return static_cast<int32_t>(FItemsIndices.Count()); }
  // Asks the processor for what the queries read of the node (a hint: changes nothing).
  void PrefetchNode() const {
    __builtin_prefetch(this);
    __builtin_prefetch(reinterpret_cast<const char*>(this) + 64);
  }
  // The children, nullptr in a leaf. On an axis the node does not split, both halves give the
  // one child there.
  TOctreeNode* TreeSubNodes(bool X, bool Y, bool Z) const {
    if (!FTreeSubNodes) return nullptr;
    return reinterpret_cast<TOctreeNode*>(reinterpret_cast<char*>(FTreeSubNodes) +
                                          SubNodeSlot(X, Y, Z) * static_cast<size_t>(FNodeSize));
  }
  // Bit A set: the node halves axis A (all three in a leaf and in the nodes of most trees).
  uint8_t SplitAxes() const { return FSplitAxes; }
  bool SplitsAxis(int Axis) const { return (FSplitAxes >> (2 - Axis)) & 1; }

  // The box of an item (the tree's coordinates).
  virtual TBox3D ItemBox(int32_t ItemIndex) = 0;
  // Puts an item into the children it belongs to (their AddItem).
  virtual void PutItemIntoSubNodes(int32_t ItemIndex) = 0;

  // Adds the item here, splitting a full leaf first when that helps. EOctreeMaxDuplicationError
  // when the split would duplicate the items beyond the tree's limit.
  void AddItem(int32_t ItemIndex);
  // Turns a leaf into an inner node (its items go to the new children). Back is not supported
  // (EInternalError).
  void SetLeaf(bool Value);

  // Per axis, the half holding Point (a point on the middle plane is in the upper half).
  TOctreeSubnodeIndex SubnodeWithPoint(const TVector3& Point) const {
    TOctreeSubnodeIndex R;
    R.Upper[0] = SplitsAxis(0) && FMiddlePoint.X <= Point.X;
    R.Upper[1] = SplitsAxis(1) && FMiddlePoint.Y <= Point.Y;
    R.Upper[2] = SplitsAxis(2) && FMiddlePoint.Z <= Point.Z;
    return R;
  }
  // Per axis the lowest and highest child index that the box reaches (a box touching the middle
  // plane from below reaches both halves, one starting on it only the upper).
  void SubnodesWithBox(const TBox3D& Box, int (&Low)[3], int (&High)[3]) const {
    for (int I = 0; I < 3; ++I) AxisRange(Box.Data[0][I], Box.Data[1][I], I, Low[I], High[I]);
  }
  // The same for X and Y; both halves on Z.
  void SubnodesWithBox2D(const TVector2& Min2D, const TVector2& Max2D, int (&Low)[3], int (&High)[3]) const {
    AxisRange(Min2D.X, Max2D.X, 0, Low[0], High[0]);
    AxisRange(Min2D.Y, Max2D.Y, 1, Low[1], High[1]);
    Low[2] = 0;
    High[2] = SplitsAxis(2) ? 1 : 0;
  }

  // The frustum walk of TOctree::EnumerateCollidingOctreeItems from this node.
  void EnumerateCollidingOctreeItems(const TFrustum& Frustum, const TEnumerateOctreeItemsFunc& Callback);

 protected:
  void AxisRange(float Min, float Max, int Axis, int& Low, int& High) const {
    if (!SplitsAxis(Axis)) {
      Low = High = 0;
      return;
    }
    const float Middle = FMiddlePoint[Axis];
    if (Min < Middle) {
      Low = 0;
      High = Max < Middle ? 0 : 1;
    } else {
      Low = 1;
      High = 1;
    }
  }
  // Whether a split would separate some items: false when every item's box contains the middle
  // point (remembered until the node changes).
  bool SubdivisionUseful();
  void RegisterInStatistics();
  void UnregisterFromStatistics();
  void CreateTreeSubNodes();
  // Bit I set: slot I of the children's block holds a node.
  uint32_t MadeSlots() const;
  // The slot of a child in the block: the halves of the axes not split fall on the lower one.
  size_t SubNodeSlot(bool X, bool Y, bool Z) const {
    return static_cast<size_t>(((X << 2) | (Y << 1) | static_cast<int>(Z)) & FSplitAxes);
  }

  // The members the queries read come first: the flags, the middle point and the items in the
  // first cache line, the box and the children in the second.
  bool FIsLeaf = true;
  bool FHasItemsIndices = false;  // whether the node has an item list
  bool FRegisteredInStatistics = false;
  bool FSubdivisionUseless = false;
  uint8_t FSplitAxes = 7;
  int32_t FDepth;
  TVector3 FMiddlePoint;
  // Kept in the node: one indirection less on the query paths.
  TIntegerList FItemsIndices;
  // The block of the eight children ([X][Y][Z] at X * 4 + Y * 2 + Z), each FNodeSize bytes.
  TOctreeNode* FTreeSubNodes = nullptr;
  TBox3D FBox;
  uint32_t FNodeSize;
  TOctree* FParentTree;
  TOctreeNode* FParentNode;
  float FBoundingSphereRadiusSqr = 0;
  TVector3 FBoundingSphereCenter;
};

class TOctree : public TObject {
  TAVREL_CLASS(TOctree, TObject)
 public:
  // The root is a leaf of NodeClass over RootBox. ItemsInNonLeafNodes: inner nodes keep the
  // indexes of all items below them too (needed by the frustum walk).
  TOctree(const TOctreeLimits& Limits, const TBox3D& RootBox, TOctreeNodeClass NodeClass, bool ItemsInNonLeafNodes);
  ~TOctree() override;

  TOctreeNode* TreeRoot() const { return FTreeRoot; }
  const TOctreeNodeClass& OctreeNodeFinalClass() const { return FOctreeNodeFinalClass; }
  bool ItemsInNonLeafNodes() const { return FItemsInNonLeafNodes; }
  int32_t MaxDepth() const { return FMaxDepth; }
  int32_t LeafCapacity() const { return FLeafCapacity; }
  // Inner nodes halve only the axes at least half as long as the longest (false: all three).
  bool SplitLongAxesOnly = false;
  // The largest allowed TotalItemsInLeafs / TotalItemsInOctree (10000 at the start).
  float MaxLeafItemsDuplication = 10000.0f;

  // Statistics, kept by the nodes.
  int64_t TotalLeafNodes = 0;
  int64_t TotalNonLeafNodes = 0;
  int64_t TotalItemsInLeafs = 0;

  // Text appended to Statistics; empty here.
  virtual std::string StatisticsBonus() { return std::string(); }
  // The number of distinct items.
  virtual int32_t TotalItemsInOctree() = 0;
  // The node and item counts followed by StatisticsBonus.
  std::string Statistics();

  // Raises EOctreeMaxDuplicationError when the items are duplicated beyond the limit.
  void CheckDuplication();

  // Reports the items of the nodes the frustum may reach: with CollidesForSure for the items of
  // a node wholly inside (from that node's own list, so the tree must keep items in its inner
  // nodes), without it for the leaves partly inside. An item stored in several nodes may be
  // reported more than once.
  void EnumerateCollidingOctreeItems(const TFrustum& Frustum, const TEnumerateOctreeItemsFunc& Callback) {
    FTreeRoot->EnumerateCollidingOctreeItems(Frustum, Callback);
  }

 private:
  TOctreeNode* FTreeRoot = nullptr;
  TOctreeNodeClass FOctreeNodeFinalClass;
  bool FItemsInNonLeafNodes;
  int32_t FMaxDepth;
  int32_t FLeafCapacity;
};

}  // namespace tavrel
