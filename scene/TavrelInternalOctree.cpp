/*
 * Grows the tree from a single root leaf and keeps its counters current while items arrive.
 * AddItem drives the growth: a full leaf first passes the duplication guard, then SetLeaf builds
 * its children and hands the items down through PutItemIntoSubNodes, which leads back to AddItem
 * one level lower. Nodes add themselves to the counters of the tree, and CheckDuplication reads
 * those counters to stop a wasteful split. Each inner node owns the memory block of its children,
 * so destroying the root releases the whole tree.
 */
#include "scene/TavrelInternalOctree.h"

#include <algorithm>
#include <new>

#include "base/TavrelFormat.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TOctreeNode

namespace {

// Nodes live in blocks made by NewOctreeNodes: constructed in place, destroyed in place.
void* AllocateOctreeNodes(const TOctreeNodeClass& Class, int Count) {
  return ::operator new(Class.Size * static_cast<size_t>(Count));
}

// Destroys the nodes in the slots below Count that Slots names (bit I: slot I made).
void FreeOctreeNodes(TOctreeNode* Block, size_t Size, int Count, uint32_t Slots = 0xFF) {
  // Size is the byte stride of the concrete node class, so slots are found by byte offsets;
  // indexing Block as a TOctreeNode array would use the size of the base class. The virtual
  // destructor runs the concrete one.
  for (int I = 0; I < Count; ++I)
    if ((Slots >> I) & 1) reinterpret_cast<TOctreeNode*>(reinterpret_cast<char*>(Block) + I * Size)->~TOctreeNode();
  ::operator delete(static_cast<void*>(Block));
}

}  // namespace

TOctreeNode::TOctreeNode(const TBox3D& Box, TOctree* ParentTree, TOctreeNode* ParentNode, int32_t Depth, bool AsLeaf)
    : FDepth(Depth),
      FBox(Box),
      FNodeSize(static_cast<uint32_t>(ParentTree->OctreeNodeFinalClass().Size)),
      FParentTree(ParentTree),
      FParentNode(ParentNode) {
  if (Box.IsEmpty() && !AsLeaf)
    throw EInternalError("TOctreeNode.Create error: attempt to create non-leaf node with empty bounding box");
  // This must be set before CreateTreeSubNodes, which cuts the child boxes at the middle point.
  FMiddlePoint = Box.IsEmpty() ? TVector3() : Box.Center();
  Box.BoundingSphere(FBoundingSphereCenter, FBoundingSphereRadiusSqr);
  FIsLeaf = AsLeaf;
  if (AsLeaf) {
    FHasItemsIndices = true;
    // Reserves a quarter of the capacity but at least 4: a capacity of 32 reserves 8, a capacity
    // of 10 reserves 4.
    FItemsIndices.SetCapacity(std::max(ParentTree->LeafCapacity() / 4, 4));
  } else {
    FHasItemsIndices = ParentTree->ItemsInNonLeafNodes();
    CreateTreeSubNodes();
  }
  RegisterInStatistics();
}

TOctreeNode::~TOctreeNode() {
  if (FTreeSubNodes) FreeOctreeNodes(FTreeSubNodes, FNodeSize, 8, MadeSlots());
  FTreeSubNodes = nullptr;
}

// Slot numbers use bit 4 for X, 2 for Y and 1 for Z; a slot exists only if it has no upper-half
// bit on an unsplit axis. With FSplitAxes 6 (X and Y) these are slots 0, 2, 4 and 6, giving 0x55.
uint32_t TOctreeNode::MadeSlots() const {
  uint32_t Slots = 0;
  for (int I = 0; I < 8; ++I)
    if ((I & ~FSplitAxes) == 0) Slots |= 1u << I;
  return Slots;
}

void TOctreeNode::CreateTreeSubNodes() {
  const TOctreeNodeClass& NodeClass = FParentTree->OctreeNodeFinalClass();
  FSplitAxes = 7;
  if (FParentTree->SplitLongAxesOnly) {
    const float Longest = std::max({FBox.SizeX(), FBox.SizeY(), FBox.SizeZ()});
    // A box of 100 x 80 x 10 loses only Z, as 2 * 10 < 100, leaving FSplitAxes 6 and four
    // children. The longest axis never fails this test, so a node always gets at least two.
    for (int A = 0; A < 3; ++A)
      if (2 * FBox.Size()[A] < Longest) FSplitAxes &= static_cast<uint8_t>(~(4 >> A));
  }
  const uint32_t Slots = MadeSlots();
  // Room for eight is taken even when fewer are made, so a slot number maps straight to an
  // address. The unused slots stay raw memory and must never be touched as nodes.
  char* Block = static_cast<char*>(AllocateOctreeNodes(NodeClass, 8));
  int Made = 0;
  try {
    for (; Made < 8; ++Made) {
      if (!((Slots >> Made) & 1)) continue;
      const int Index[3] = {Made >> 2, (Made >> 1) & 1, Made & 1};
      TBox3D Child = FBox;
      // The upper half raises the child's minimum to the middle, the lower half brings its maximum
      // down to it; an unsplit axis keeps the full extent.
      for (int A = 0; A < 3; ++A)
        if (SplitsAxis(A)) (Index[A] ? Child.Data[0][A] : Child.Data[1][A]) = FMiddlePoint[A];
      NodeClass.Construct(Block + Made * NodeClass.Size, Child, FParentTree, this, FDepth + 1, true);
    }
  } catch (...) {
    // Made is the slot whose construction failed, so only the finished ones below it are
    // destroyed. FTreeSubNodes is still unset, and the destructor cannot free the block again.
    FreeOctreeNodes(reinterpret_cast<TOctreeNode*>(Block), NodeClass.Size, Made, Slots);
    throw;
  }
  FTreeSubNodes = reinterpret_cast<TOctreeNode*>(Block);
}

void TOctreeNode::RegisterInStatistics() {
  if (FIsLeaf) {
    ++FParentTree->TotalLeafNodes;
    FParentTree->TotalItemsInLeafs += ItemsCount();
  } else {
    ++FParentTree->TotalNonLeafNodes;
  }
  FRegisteredInStatistics = true;
}

// Must run while the node's kind and item count are still those in the counters, so before FIsLeaf
// or the list changes.
void TOctreeNode::UnregisterFromStatistics() {
  if (FIsLeaf) {
    --FParentTree->TotalLeafNodes;
    FParentTree->TotalItemsInLeafs -= ItemsCount();
  } else {
    --FParentTree->TotalNonLeafNodes;
  }
  FRegisteredInStatistics = false;
}

bool TOctreeNode::SubdivisionUseful() {
  if (FSubdivisionUseless) return false;
  const int32_t* Items = FItemsIndices.ItemsPointer();
  const int64_t Count = FItemsIndices.Count();
  for (int64_t I = 0; I < Count; ++I)
    if (!ItemBox(Items[I]).Contains(FMiddlePoint)) return true;
  FSubdivisionUseless = true;
  return false;
}

void TOctreeNode::AddItem(int32_t ItemIndex) {
  // With a capacity of 32 the 33rd item triggers the split. A leaf that takes that item unsplit,
  // being too deep or not worth dividing, has passed the exact count and just keeps growing.
  if (FIsLeaf && ItemsCount() == FParentTree->LeafCapacity() && FDepth < FParentTree->MaxDepth() &&
      SubdivisionUseful()) {
    // Checked before anything changes, so a refusal leaves the node a leaf with its old items.
    FParentTree->CheckDuplication();
    SetLeaf(false);
  }
  // Tested afresh rather than as an else, because a leaf split just above must now pass the new
  // item on to its children.
  if (!FIsLeaf) {
    if (FParentTree->ItemsInNonLeafNodes()) FItemsIndices.Add(ItemIndex);
    PutItemIntoSubNodes(ItemIndex);
  } else {
    // A leaf not yet registered is counted whole by RegisterInStatistics; counting here too would
    // add the item twice.
    if (FRegisteredInStatistics) ++FParentTree->TotalItemsInLeafs;
    FItemsIndices.Add(ItemIndex);
  }
}

void TOctreeNode::SetLeaf(bool Value) {
  if (Value == FIsLeaf) return;
  if (Value)
    throw EInternalError("TODO -- setting from not-leaf back to leaf not implemented yet (because not used anywhere)");
  UnregisterFromStatistics();
  FSubdivisionUseless = false;
  CreateTreeSubNodes();
  // The node is not a leaf while its items move, so that nothing counts them here.
  FIsLeaf = false;
  const int32_t* Items = FItemsIndices.ItemsPointer();
  const int64_t Count = FItemsIndices.Count();
  // Items points into this node's own list, so PutItemIntoSubNodes must not alter that list during
  // the loop.
  for (int64_t I = 0; I < Count; ++I) PutItemIntoSubNodes(Items[I]);
  if (!FParentTree->ItemsInNonLeafNodes()) {
    FItemsIndices.Clear();
    FHasItemsIndices = false;
  }
  RegisterInStatistics();
}

void TOctreeNode::EnumerateCollidingOctreeItems(const TFrustum& Frustum, const TEnumerateOctreeItemsFunc& Callback) {
  // The sphere test is a quick rejection before the box test, which makes the final decision.
  if (!Frustum.SphereCollisionPossible(FBoundingSphereCenter, FBoundingSphereRadiusSqr)) return;
  const TFrustumOverlap Overlap = Frustum.Box3DCollisionPossible(FBox);
  if (Overlap == foOutside) return;
  if (Overlap == foInside) {
    if (FHasItemsIndices)
      for (int32_t Item : FItemsIndices) Callback(Item, true);
    return;
  }
  if (FIsLeaf) {
    for (int32_t Item : FItemsIndices) Callback(Item, false);
    return;
  }
  // Slots not made must be skipped: TreeSubNodes answers them with the lower half, so the same
  // child would be walked twice.
  for (int I = 0; I < 8; ++I)
    if ((I & ~FSplitAxes) == 0)
      TreeSubNodes(I >> 2, (I >> 1) & 1, I & 1)->EnumerateCollidingOctreeItems(Frustum, Callback);
}

// ---------------------------------------------------------------------------------------------
// TOctree

TOctree::TOctree(const TOctreeLimits& Limits, const TBox3D& RootBox, TOctreeNodeClass NodeClass,
                 bool ItemsInNonLeafNodes)
    : FOctreeNodeFinalClass(NodeClass),
      FItemsInNonLeafNodes(ItemsInNonLeafNodes),
      FMaxDepth(Limits.MaxDepth),
      FLeafCapacity(Limits.LeafCapacity) {
  // The root's constructor reads the node size and leaf capacity from this tree, which is why they
  // are set in the initialiser list. If it throws, no node exists, and only the raw memory is
  // released.
  void* Memory = AllocateOctreeNodes(NodeClass, 1);
  try {
    FTreeRoot = NodeClass.Construct(Memory, RootBox, this, nullptr, 0, true);
  } catch (...) {
    ::operator delete(Memory);
    throw;
  }
}

TOctree::~TOctree() { FreeOctreeNodes(FTreeRoot, FOctreeNodeFinalClass.Size, 1); }

void TOctree::CheckDuplication() {
  const int32_t Total = TotalItemsInOctree();
  // Without items there is no ratio, and the division below would be by zero.
  if (Total <= 0) return;
  const double Current = static_cast<double>(TotalItemsInLeafs) / Total;
  // 100 distinct items stored 250 times in leaves give 2.5; a limit of 2.5 still passes, a limit
  // of 2 throws.
  if (MaxLeafItemsDuplication >= Current) return;
  throw EOctreeMaxDuplicationError(Format(
      "Too much duplication in octree. Refusing to construct octree further, as it would likely only waste memory "
      "and loading time.\r\n"
      "In game, avoid using PreciseCollisions=true for this scene. Use physics and simple colliders to detect "
      "collisions with this object.\r\n"
      "This can happen when you have items that span multiple octree subnodes, but not zero and not all of them "
      "(like very thin triangles long in only 1 axis)\r\n"
      "Details:\r\n"
      "- TotalItemsInOctree = %d\r\n"
      "- TotalItemsInLeafs = %d\r\n"
      "- Current Duplication = TotalItemsInLeafs / TotalItemsInOctree = %f\r\n"
      "- Maximum Duplication = %f",
      Total, TotalItemsInLeafs, Current, static_cast<double>(MaxLeafItemsDuplication)));
}

std::string TOctree::Statistics() {
  return Format("Octree: %d leaf nodes, %d non-leaf nodes, %d items in leafs (limits: max depth %d, leaf capacity %d).",
                TotalLeafNodes, TotalNonLeafNodes, TotalItemsInLeafs, FMaxDepth, FLeafCapacity) +
         StatisticsBonus();
}

}  // namespace tavrel
