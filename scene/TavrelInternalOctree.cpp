#include "scene/TavrelInternalOctree.h"

#include <algorithm>

#include "base/TavrelFormat.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TOctreeNode

TOctreeNode::TOctreeNode(const TBox3D& Box, TOctree* ParentTree, TOctreeNode* ParentNode, int32_t Depth, bool AsLeaf)
    : FBox(Box), FDepth(Depth), FParentTree(ParentTree), FParentNode(ParentNode) {
  if (Box.IsEmpty() && !AsLeaf)
    throw EInternalError("TOctreeNode.Create error: attempt to create non-leaf node with empty bounding box");
  FMiddlePoint = Box.IsEmpty() ? TVector3() : Box.Center();
  Box.BoundingSphere(FBoundingSphereCenter, FBoundingSphereRadiusSqr);
  FIsLeaf = AsLeaf;
  if (AsLeaf) {
    FItemsIndices = std::make_unique<TIntegerList>();
    FItemsIndices->SetCapacity(std::max(ParentTree->LeafCapacity() / 4, 4));
  } else {
    if (ParentTree->ItemsInNonLeafNodes()) FItemsIndices = std::make_unique<TIntegerList>();
    CreateTreeSubNodes();
  }
  RegisterInStatistics();
}

TOctreeNode::~TOctreeNode() {
  for (auto& X : FTreeSubNodes)
    for (auto& Y : X)
      for (TOctreeNode*& Z : Y) {
        delete Z;
        Z = nullptr;
      }
}

void TOctreeNode::CreateTreeSubNodes() {
  const TOctreeNodeClass NodeClass = FParentTree->OctreeNodeFinalClass();
  for (int X = 0; X < 2; ++X)
    for (int Y = 0; Y < 2; ++Y)
      for (int Z = 0; Z < 2; ++Z) {
        const int Index[3] = {X, Y, Z};
        TBox3D Child = FBox;
        for (int A = 0; A < 3; ++A)
          (Index[A] ? Child.Data[0][A] : Child.Data[1][A]) = FMiddlePoint[A];
        FTreeSubNodes[X][Y][Z] = NodeClass(Child, FParentTree, this, FDepth + 1, true);
      }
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
  const int32_t* Items = FItemsIndices->ItemsPointer();
  const int64_t Count = FItemsIndices->Count();
  for (int64_t I = 0; I < Count; ++I)
    if (!ItemBox(Items[I]).Contains(FMiddlePoint)) return true;
  FSubdivisionUseless = true;
  return false;
}

void TOctreeNode::AddItem(int32_t ItemIndex) {
  if (FIsLeaf && ItemsCount() == FParentTree->LeafCapacity() && FDepth < FParentTree->MaxDepth() &&
      SubdivisionUseful()) {
    FParentTree->CheckDuplication();
    SetLeaf(false);
  }
  if (!FIsLeaf) {
    if (FParentTree->ItemsInNonLeafNodes()) FItemsIndices->Add(ItemIndex);
    PutItemIntoSubNodes(ItemIndex);
  } else {
    if (FRegisteredInStatistics) ++FParentTree->TotalItemsInLeafs;
    FItemsIndices->Add(ItemIndex);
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
  const int32_t* Items = FItemsIndices->ItemsPointer();
  const int64_t Count = FItemsIndices->Count();
  for (int64_t I = 0; I < Count; ++I) PutItemIntoSubNodes(Items[I]);
  if (!FParentTree->ItemsInNonLeafNodes()) FItemsIndices.reset();
  RegisterInStatistics();
}

void TOctreeNode::EnumerateCollidingOctreeItems(const TFrustum& Frustum, const TEnumerateOctreeItemsFunc& Callback) {
  if (!Frustum.SphereCollisionPossible(FBoundingSphereCenter, FBoundingSphereRadiusSqr)) return;
  const TFrustumOverlap Overlap = Frustum.Box3DCollisionPossible(FBox);
  if (Overlap == foOutside) return;
  if (Overlap == foInside) {
    if (FItemsIndices)
      for (int32_t Item : *FItemsIndices) Callback(Item, true);
    return;
  }
  if (FIsLeaf) {
    for (int32_t Item : *FItemsIndices) Callback(Item, false);
    return;
  }
  for (auto& X : FTreeSubNodes)
    for (auto& Y : X)
      for (TOctreeNode* Z : Y) Z->EnumerateCollidingOctreeItems(Frustum, Callback);
}

// ---------------------------------------------------------------------------------------------
// TOctree

TOctree::TOctree(const TOctreeLimits& Limits, const TBox3D& RootBox, TOctreeNodeClass NodeClass,
                 bool ItemsInNonLeafNodes)
    : FOctreeNodeFinalClass(NodeClass),
      FItemsInNonLeafNodes(ItemsInNonLeafNodes),
      FMaxDepth(Limits.MaxDepth),
      FLeafCapacity(Limits.LeafCapacity) {
  FTreeRoot.reset(NodeClass(RootBox, this, nullptr, 0, true));
}

TOctree::~TOctree() = default;

void TOctree::CheckDuplication() {
  const int32_t Total = TotalItemsInOctree();
  if (Total <= 0) return;
  const double Current = static_cast<double>(TotalItemsInLeafs) / Total;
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
