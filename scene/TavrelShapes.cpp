// The shape tree: lists, groups, transform groups, Switch and LOD groups, leaf instances, node
// associations and the placeholder-name rules. The shape itself is in TavrelShapesShape.cpp.
#include "scene/TavrelShapes.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "scene/TavrelSceneCore.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {
// The hash read by items without a scene.
const uint64_t NoSceneStateHash = 0;
}  // namespace

// ---------------------------------------------------------------------------------------------
// TShapeList

void TShapeList::SetCapacity(int32_t Value) {
  // Capacity only grows, so a smaller request is a no-op. When realloc fails the old block is
  // still valid and still held by FItems, which is why the result goes to a separate variable
  // first.
  if (Value <= FCapacity) return;
  auto* NewItems = static_cast<TShape**>(std::realloc(FItems, sizeof(TShape*) * static_cast<size_t>(Value)));
  if (!NewItems) throw std::bad_alloc();
  FItems = NewItems;
  FCapacity = Value;
}

void TShapeList::Grow() {
  // The step of 4 carries small lists, the factor 1.5 larger ones: from 0 the capacity goes 4, 8,
  // 12, 18.
  SetCapacity(std::max(FCapacity + 4, static_cast<int32_t>(FCapacity * 1.5)));
}

void TShapeList::AddRange(const TShapeList& Source) {
  if (Source.FCount == 0) return;
  // Source.FItems is read only after this call, which may move the block, so a list can also be
  // appended to itself.
  SetCapacity(FCount + Source.FCount);
  std::copy(Source.FItems, Source.FItems + Source.FCount, FItems + FCount);
  FCount += Source.FCount;
}

int32_t TShapeList::IndexOf(const TShape* Shape) const {
  for (int32_t I = 0; I < FCount; ++I)
    if (FItems[I] == Shape) return I;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TShapeTree

TShapeTree::TShapeTree(TTavrelSceneCore* ParentScene)
    : FParentScene(ParentScene), FStateHash(ParentScene ? &ParentScene->StateHashRef() : &NoSceneStateHash) {}

// The cached lists are owned by the item; the shapes they point to are not.
TShapeTree::~TShapeTree() {
  for (TShapeList*& L : FTraverseListCache) {
    delete L;
    L = nullptr;
  }
}

int32_t TShapeTree::ShapesCount() { return 0; }

std::string TShapeTree::DebugInfo(const std::string& Indent) { return Indent + DebugDescription() + "\r\n"; }

std::string TShapeTree::DebugDescription() const { return ClassName(); }

const TShapeList& TShapeTree::RebuildTraverseList(int Index, bool OnlyActive, bool OnlyVisible,
                                                  bool OnlyCollidable) {
  // The old list is deleted at once, so references to it obtained earlier become invalid. The slot
  // is cleared as well: if the traversal below throws, the destructor must not delete the list a
  // second time.
  delete FTraverseListCache[Index];
  FTraverseListCache[Index] = nullptr;
  auto List = std::make_unique<TShapeList>(ShapesCountCached());
  TShapeList* L = List.get();
  Traverse(TShapeTraverseFunc::FromCallable(L, [L](TShape* Shape) { L->Add(Shape); }), OnlyActive, OnlyVisible,
           OnlyCollidable);
  FTraverseListCache[Index] = List.release();
  // The list belongs to the state the hash has now. FStateHash points to the scene's own counter,
  // so a later increase there leaves this stored value behind and marks the list as outdated.
  FTraverseListHash[Index] = *FStateHash;
  return *L;
}

void TShapeTree::TraverseCached(const TShapeTraverseFunc& Func, bool OnlyActive, bool OnlyVisible,
                                bool OnlyCollidable) {
  // Func runs while the cached list is being iterated, so it must not cause this item to rebuild
  // the same list: RebuildTraverseList deletes the old one.
  for (TShape* Shape : TraverseList(OnlyActive, OnlyVisible, OnlyCollidable)) Func(Shape);
}

bool TShapeTree::UsesTexture(TAbstractTextureNode* TextureNode) {
  TUsesTextureHelper Helper(TextureNode);
  // The enumeration stops at the first non-null result of the helper, so the remaining textures
  // are not visited after a match.
  return EnumerateTextures(TEnumerateShapeTexturesFunction(&Helper, &TUsesTextureHelper::HandleTexture)) != nullptr;
}

// The association slot holds nullptr, one item, or a TShapeTreeList; both kinds are stored as
// TObject pointers, so that the object's class tells them apart.
namespace {
TObject* ShapeTreeSlot(const TX3DNode* Node) { return static_cast<TObject*>(Node->ShapeTreeAssociation); }
// The list class has no descendants: its class record tells it apart (this runs for every
// changed field of every animated node).
TShapeTreeList* ShapeTreeSlotList(TObject* Association) {
  return Association && &Association->ClassInfo() == &TShapeTreeList::StaticClassInfo()
             ? static_cast<TShapeTreeList*>(Association)
             : nullptr;
}
}  // namespace

// Tells every item associated with Node to drop its pointer, then empties the slot. It expects a
// node whose slot is in use, since the branch for a single item takes the slot's content as it
// stands.
void ShapeTreeNodeFreed(TX3DNode* Node) {
  // The items let go of the node, leaving its slot as they do (a copy: they change the list).
  std::vector<TShapeTree*> Items;
  TObject* A = ShapeTreeSlot(Node);
  if (TShapeTreeList* List = ShapeTreeSlotList(A))
    Items = List->Items;
  else
    Items.push_back(static_cast<TShapeTree*>(A));
  // An item listed twice for the node is told twice; the NodeFreed methods in this file ignore the
  // second call, as their pointer is already cleared.
  for (TShapeTree* Item : Items) Item->NodeFreed(Node);
  // Items that do not let go of nodes (they read none in their destructors) leave the slot.
  A = ShapeTreeSlot(Node);
  if (TShapeTreeList* List = ShapeTreeSlotList(A)) delete List;
  Node->ShapeTreeAssociation = nullptr;
}

// The slot grows on demand: the first item is stored directly, the second replaces it with a list
// of both, later ones are appended. Duplicates are not filtered, so an item that associates itself
// twice is recorded twice and has to call UnAssociateNode twice.
void TShapeTree::AssociateNode(TX3DNode* Node) {
  TObject* A = ShapeTreeSlot(Node);
  if (!A) {
    Node->ShapeTreeAssociation = static_cast<TObject*>(this);
  } else if (TShapeTreeList* List = ShapeTreeSlotList(A)) {
    List->Items.push_back(this);
  } else {
    auto* NewList = new TShapeTreeList;
    NewList->Items.push_back(static_cast<TShapeTree*>(A));
    NewList->Items.push_back(this);
    Node->ShapeTreeAssociation = static_cast<TObject*>(NewList);
  }
}

// Removes one association of this item with Node. A slot that does not name the item only causes a
// warning and stays unchanged.
void TShapeTree::UnAssociateNode(TX3DNode* Node) {
  TObject* A = ShapeTreeSlot(Node);
  if (A == static_cast<TObject*>(this)) {
    Node->ShapeTreeAssociation = nullptr;
    return;
  }
  if (!A) {
    LogWarningFormatNoCategory(
        "Calling %s.UnAssociateNode on X3D node that is already not associated with anything: %s. This can happen "
        "when you manually change nodes.",
        ClassName(), Node->DescriptiveName());
    return;
  }
  if (TShapeTreeList* List = ShapeTreeSlotList(A)) {
    auto It = std::find(List->Items.begin(), List->Items.end(), this);
    if (It != List->Items.end()) {
      // An empty list is not left in the slot. With two items, the first removal leaves a list of
      // one, which is not turned back into a direct pointer; the second removal deletes the list
      // and clears the slot.
      if (List->Items.size() == 1) {
        delete List;
        Node->ShapeTreeAssociation = nullptr;
      } else {
        List->Items.erase(It);
      }
      return;
    }
  }
  // The slot names other items only: they stay, and keep receiving the node's changes.
  LogWarningFormatNoCategory(
      "TODO: Calling %s.UnAssociateNode on X3D node that is associated with something unexpected: %s.", ClassName(),
      Node->DescriptiveName());
}

int32_t TShapeTree::GetNodeAssociationCount(const TX3DNode* Node) {
  TObject* A = ShapeTreeSlot(Node);
  if (!A) return 0;
  if (TShapeTreeList* List = ShapeTreeSlotList(A)) return static_cast<int32_t>(List->Items.size());
  return 1;
}

// The result refers to the list inside the slot without copying it. It must not be used after an
// AssociateNode or UnAssociateNode call on the same node, which can reallocate or delete that
// list.
TShapeTree::TNodeAssociations TShapeTree::NodeAssociations(const TX3DNode* Node) {
  TNodeAssociations Result;
  TObject* A = ShapeTreeSlot(Node);
  if (TShapeTreeList* List = ShapeTreeSlotList(A))
    Result.FList = &List->Items;
  else
    Result.FSingle = static_cast<TShapeTree*>(A);
  return Result;
}

TShapeTree* TShapeTree::GetNodeAssociation(const TX3DNode* Node, int32_t Index) {
  TObject* A = ShapeTreeSlot(Node);
  // A bad index throws either way, but with different types: std::out_of_range from a list (-1
  // becomes a huge unsigned value), EListError from a single item or an empty slot.
  if (TShapeTreeList* List = ShapeTreeSlotList(A)) return List->Items.at(static_cast<size_t>(Index));
  if (!A || Index != 0) throw EListError(Format("Shape tree association index %d out of bounds", Index));
  return static_cast<TShapeTree*>(A);
}

// ---------------------------------------------------------------------------------------------
// TShapeTreeChildren

void TShapeTreeChildren::Insert(int32_t Index, TShapeTree* Item) {
  // Index may equal Count(), which appends. The group owns Item from here on.
  if (Index < 0 || Index > Count()) throw EListError(Format("Shape tree child index %d out of bounds", Index));
  FItems.insert(FItems.begin() + Index, Item);
  Added(Item);
}

void TShapeTreeChildren::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Format("Shape tree child index %d out of bounds", Index));
  TShapeTree* Item = FItems[static_cast<size_t>(Index)];
  // The item leaves the list and loses its parent before it is deleted, so nothing reached through
  // the group during its destructor can lead back to it.
  FItems.erase(FItems.begin() + Index);
  Removed(Item);
  delete Item;
}

// Deletes Item as well; returns the index it had, or -1 when it is not a child, in which case it
// is not deleted.
int32_t TShapeTreeChildren::Remove(TShapeTree* Item) {
  const int32_t I = IndexOf(Item);
  if (I >= 0) Delete(I);
  return I;
}

// Unlike Remove, hands Item over undeleted: the caller owns it afterwards. For an item that is not
// a child the result is nullptr.
TShapeTree* TShapeTreeChildren::Extract(TShapeTree* Item) {
  const int32_t I = IndexOf(Item);
  if (I < 0) return nullptr;
  FItems.erase(FItems.begin() + I);
  Removed(Item);
  return Item;
}

namespace {
// Deletes every item. Each item's memory and nodes are asked for a few items ahead: a tree being
// freed left the caches long ago, and its items and nodes lie all over memory.
void DeleteShapeTreeItems(const std::vector<TShapeTree*>& Items) {
  const size_t Count = Items.size();
  for (size_t I = 0; I < Count; ++I) {
    // The distances make each stage arrive before the next one reads its data. Item 8 is fetched
    // at I = 0, runs stage 0 at I = 2, stage 1 at I = 4, stage 2 at I = 6 and is deleted at I = 8.
    // The stages call methods of items further on, so deleting one item must not delete another of
    // the same list.
    if (I + 8 < Count) __builtin_prefetch(Items[I + 8]);
    if (I + 6 < Count) Items[I + 6]->PrefetchForDelete(0);
    if (I + 4 < Count) Items[I + 4]->PrefetchForDelete(1);
    if (I + 2 < Count) Items[I + 2]->PrefetchForDelete(2);
    delete Items[I];
  }
}
}  // namespace

void TShapeTreeChildren::Clear() {
  if (FItems.empty()) return;
  std::vector<TShapeTree*> Old;
  // The group is already empty when it reports the change and when the destructors run, and it
  // reports once instead of once per child.
  Old.swap(FItems);
  for (TShapeTree* Item : Old) Item->FParent = nullptr;
  FGroup->ChildrenChanged();
  DeleteShapeTreeItems(Old);
}

// Completes what TakeApartBelow starts: an item whose reuse mark is gone has a new owner and is
// only dropped from the list, the others are deleted. Items ends up empty.
void FreeShapeTreeItemsNotReused(std::vector<TShapeTree*>& Items) {
  // The items taken back leave the list first: the deletion asks for the memory of the others
  // only.
  Items.erase(
      std::remove_if(Items.begin(), Items.end(), [](TShapeTree* Item) { return !Item->InternalAwaitingReuse(); }),
      Items.end());
  DeleteShapeTreeItems(Items);
  Items.clear();
}

int32_t TShapeTreeChildren::IndexOf(const TShapeTree* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : static_cast<int32_t>(It - FItems.begin());
}

void TShapeTreeChildren::Added(TShapeTree* Item) {
  Item->FParent = FGroup;
  // Only Item's own depth is set; items already below it keep the depth they have.
  Item->FDepth = FGroup->Depth() + 1;
  FGroup->ChildrenChanged();
}

void TShapeTreeChildren::Removed(TShapeTree* Item) {
  Item->FParent = nullptr;
  FGroup->ChildrenChanged();
}

// ---------------------------------------------------------------------------------------------
// TShapeTreeGroup

TShapeTreeGroup::TShapeTreeGroup(TTavrelSceneCore* ParentScene) : TShapeTree(ParentScene), FChildren(this) {}

TShapeTreeGroup::~TShapeTreeGroup() {
  // Set before anything else, so that the Clear below does not reach the scene through
  // ChildrenChanged.
  FDestroying = true;
  if (FGroupNode) UnAssociateNode(FGroupNode);
  FChildren.Clear();
}

void TShapeTreeGroup::SetGroupNode(TX3DNode* Node) {
  // The old association goes first, so setting the same node again still leaves exactly one.
  // nullptr only releases the old node.
  if (FGroupNode) UnAssociateNode(FGroupNode);
  FGroupNode = Node;
  if (Node) AssociateNode(Node);
}

// The group outlives its node: it stays in the tree with its children, but without a node, and the
// shapes below are detached.
void TShapeTreeGroup::NodeFreed(TX3DNode* Node) {
  if (Node != FGroupNode) return;
  UnAssociateNode(Node);
  FGroupNode = nullptr;
  // Traverse asks this functionality for visibility, so it must not be kept beyond the node.
  BoundedFunctionality = nullptr;
  GroupNodeFreeing();
  // Comes last, after this group and, through GroupNodeFreeing, its descendant class have dropped
  // their pointers.
  DetachShapesBelow();
}

// Each stage reads only what the previous one asked for: stage 0 fetches the array of child
// pointers, stage 1 the child objects, stage 2 lets the children start their own stage 0.
void TShapeTreeGroup::PrefetchForDelete(int Stage) const {
  // The first children (most groups of a model have one or two).
  const int32_t N = std::min(FChildren.Count(), 2);
  if (N == 0) return;
  if (Stage == 0)
    __builtin_prefetch(&*FChildren.begin());
  else
    for (int32_t I = 0; I < N; ++I)
      if (Stage == 1)
        __builtin_prefetch(FChildren.Items(I));
      else
        FChildren.Items(I)->PrefetchForDelete(0);
}

// Flattens the subtree into Items, each parent before its children: a group holding A (with
// children B and C) and D yields A, B, C, D. Whoever holds Items owns them all afterwards. The
// scene's state hash is not increased here.
void TShapeTreeGroup::TakeApartBelow(std::vector<TShapeTree*>& Items) {
  InvalidateShapesCount();
  std::vector<TShapeTree*>& Children = FChildren.FItems;
  for (TShapeTree* Child : Children) {
    Child->FParent = nullptr;
    Child->FAwaitingReuse = true;
    Items.push_back(Child);
    Child->TakeApartBelow(Items);
  }
  // Without this a group's destructor would delete children that are also listed in Items.
  Children.clear();
}

void TShapeTreeGroup::DetachShapesBelow() {
  std::vector<TShape*> Below;
  // OnlyActive is false, so shapes in unchosen Switch and LOD children are detached too. They are
  // collected first, so the traversal is over before the first one changes.
  Traverse(TShapeTraverseFunc::FromCallable(&Below, [&Below](TShape* Shape) { Below.push_back(Shape); }), false);
  for (TShape* Shape : Below) Shape->InternalDetach();
}

void TShapeTreeGroup::InvalidateShapesCountUp() {
  // Every ancestor's count includes this group's shapes, so the whole path to the root becomes
  // outdated.
  for (TShapeTree* T = this; T; T = T->Parent()) T->InvalidateShapesCount();
}

void TShapeTreeGroup::ChildrenChanged() {
  // A group being torn down tells no scene (the scene may be going too).
  if (FDestroying) return;
  InvalidateShapesCountUp();
  // The increased hash outdates the traverse lists cached by all items of this scene, not only
  // those of this group.
  if (ParentScene()) ParentScene()->IncreaseStateHash();
}

int32_t TShapeTreeGroup::ShapesCount() {
  int32_t Result = 0;
  for (TShapeTree* Child : FChildren) Result += Child->ShapesCountCached();
  return Result;
}

void TShapeTreeGroup::Traverse(const TShapeTraverseFunc& Func, bool OnlyActive, bool OnlyVisible, bool OnlyCollidable) {
  // An invisible grouping node hides its whole subtree, but only from traversals that ask for
  // visible shapes.
  if (OnlyVisible && BoundedFunctionality) {
    using TGroupingBounds = TAbstractGroupingNode::TAbstractGroupingNodeBoundedFunctionality;
    auto* Grouping = dynamic_cast<TGroupingBounds*>(BoundedFunctionality);
    if (Grouping && !Grouping->Visible()) return;
  }
  int32_t StartIndex = 0;
  int32_t EndIndex = FChildren.Count() - 1;
  // Descendant classes narrow the range here; both ends are inclusive, so 0 and -1 mean no child
  // at all.
  TraverseRange(OnlyActive, StartIndex, EndIndex);
  // Goes through the cached lists of the children, so after a change an item can be assembled from
  // lists that are still valid.
  for (int32_t I = StartIndex; I <= EndIndex; ++I)
    for (TShape* Shape : FChildren[I]->TraverseList(OnlyActive, OnlyVisible, OnlyCollidable)) Func(Shape);
}

void TShapeTreeGroup::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  // Reaches all children, including those a Switch or LOD does not choose now, so their
  // transformations are right when they are chosen later.
  for (TShapeTree* Child : FChildren) Child->ApplyTransformation(Changed, Transformation);
}

void* TShapeTreeGroup::EnumerateTextures(const TEnumerateShapeTexturesFunction& Func) {
  for (TShapeTree* Child : FChildren)
    if (void* R = Child->EnumerateTextures(Func)) return R;
  return nullptr;
}

std::string TShapeTreeGroup::DebugInfo(const std::string& Indent) {
  std::string Result = TShapeTree::DebugInfo(Indent);
  // The prefix accumulates on the way down, so each line shows the path of child indexes that
  // leads to the item.
  for (int32_t I = 0; I < FChildren.Count(); ++I) Result += FChildren[I]->DebugInfo(Indent + Format("  %3d:", I));
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Switch, transform, LOD

namespace {
std::string TreeItemNodeName(const TX3DNode* Node) { return Node ? Node->X3DName() : std::string(); }
std::string TreeItemNodeDescription(const TX3DNode* Node) {
  return Node ? Node->DescriptiveName() : std::string("nil");
}
}  // namespace

std::string TShapeTreeSwitch::DebugDescription() const { return "Switch (" + TreeItemNodeName(SwitchNode) + ")"; }

void TShapeTreeSwitch::TraverseRange(bool OnlyActive, int32_t& StartIndex, int32_t& EndIndex) {
  if (!OnlyActive) return;
  // A missing node counts as choice -1, which selects nothing. With three children, choice 1 gives
  // the range 1 to 1, while 3 gives the empty range 0 to -1.
  const int32_t Choice = SwitchNode ? SwitchNode->FdWhichChoice->Value() : -1;
  if (Choice >= 0 && Choice < Children().Count()) {
    StartIndex = Choice;
    EndIndex = Choice;
  } else {
    StartIndex = 0;
    EndIndex = -1;
  }
}

TShapeTreeTransform::TShapeTreeTransform(TTavrelSceneCore* ParentScene)
    : TShapeTreeGroup(ParentScene), FTransformState(std::make_unique<TX3DGraphTraverseState>()) {}

TShapeTreeTransform::~TShapeTreeTransform() {
  // Releases the transform node only; the group node, if set, is released by the base destructor.
  if (TX3DNode* Node = TransformNode()) UnAssociateNode(Node);
}

void TShapeTreeTransform::PrefetchForDelete(int Stage) const {
  TShapeTreeGroup::PrefetchForDelete(Stage);
  if (!FTransformFunctionality) return;
  if (Stage == 0)
    __builtin_prefetch(FTransformFunctionality);
  else if (Stage == 1)
    __builtin_prefetch(&FTransformFunctionality->Parent()->ShapeTreeAssociation, 1);
}

void TShapeTreeTransform::NodeFreed(TX3DNode* Node) {
  if (TransformNode() != Node) return;
  // TransformNode() reads the node through the functionality, so both pointers are cleared only
  // after the association is gone.
  UnAssociateNode(Node);
  FTransformFunctionality = nullptr;
  BoundedFunctionality = nullptr;
  DetachShapesBelow();
}

TX3DNode* TShapeTreeTransform::TransformNode() const {
  return FTransformFunctionality ? FTransformFunctionality->Parent() : nullptr;
}

void TShapeTreeTransform::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  // The state keeps the transformation received from above, without this node's own part, so that
  // ProcessTransformChange can restart here without asking the ancestors. If the parents move by 5
  // along X and this node by 2, the state keeps 5 and the children get 7.
  FTransformState->Transformation = Transformation;
  TTransformation Own = Transformation;
  if (FTransformFunctionality) FTransformFunctionality->ApplyTransform(Own);
  // Everything below is about to be recalculated, so a pending change of this node is settled too.
  TransformChanged = false;
  TShapeTreeGroup::ApplyTransformation(Changed, Own);
}

std::string TShapeTreeTransform::DebugDescription() const {
  return std::string(ClassName()) + " (" + TreeItemNodeDescription(TransformNode()) + ")";
}

void TShapeTreeTransform::ProcessTransformChange(bool& Changed) {
  if (TransformChanged) {
    if (LogChanges)
      LogWriteFormat("X3D changes", "Processing transform changes within %s at depth %d",
                     TreeItemNodeDescription(TransformNode()), Depth());
    // A copy, because ApplyTransformation assigns its argument to this very member.
    const TTransformation Received = FTransformState->Transformation;
    ApplyTransformation(Changed, Received);
  } else if (LogChanges) {
    LogWriteFormat("X3D changes", "Avoided processing transform changes within %s at depth %d",
                   TreeItemNodeDescription(TransformNode()), Depth());
  }
}

void TShapeTreeLOD::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  TShapeTreeGroup::ApplyTransformation(Changed, Transformation);
  // Kept for CalculateLevel, which brings the camera into the node's local space. The level itself
  // is not recalculated here; Changed is raised because the distance to the camera may now differ.
  InverseTransform = Transformation.InverseTransform;
  Changed = true;
}

std::string TShapeTreeLOD::DebugDescription() const { return "LOD (" + TreeItemNodeName(LODNode) + ")"; }

void TShapeTreeLOD::TraverseRange(bool OnlyActive, int32_t& StartIndex, int32_t& EndIndex) {
  if (!OnlyActive) return;
  // A level without a matching child, as with no children at all, gives an empty range.
  if (Level < Children().Count()) {
    StartIndex = Level;
    EndIndex = Level;
  } else {
    StartIndex = 0;
    EndIndex = -1;
  }
}

// Chooses the child by the camera's distance to the node's center in local space. Without
// children, node or ranges, or when the camera position cannot be transformed, the level is 0.
int32_t TShapeTreeLOD::CalculateLevel(const TVector3& CameraPosition) {
  if (Children().Count() == 0 || !LODNode || LODNode->FdRange->ConstItems().Count() == 0) return 0;
  try {
    const TVector3 Local = InverseTransform.TransformPoint(CameraPosition);
    const float Distance = (Local - LODNode->FdCenter->Value()).Length();
    const TSingleList& Range = LODNode->FdRange->ConstItems();
    const int32_t N = static_cast<int32_t>(Range.Count());
    // 0 at or below the first range, N at or above the last, else the first range above.
    int32_t Result;
    if (Distance <= Range[0]) {
      Result = 0;
    } else if (Distance >= Range[N - 1]) {
      Result = N;
    } else {
      // With ranges 10 and 20, a distance of 15 is below Range[1] and gives 1. The bound on Result
      // also ends the loop when the distance is not a number, since all comparisons with it fail.
      Result = 1;
      while (Result < N && !(Distance < Range[Result])) ++Result;
    }
    // There may be fewer children than levels: with ranges 10 and 20 and two children, a distance
    // of 25 gives 2, reduced to the last child, 1.
    return std::min(Result, Children().Count() - 1);
  } catch (const ETransformedResultInvalid& E) {
    LogWarningFormat("VRML/X3D",
                     "Cannot transform camera position %s to LOD node local coordinate space, transformation results "
                     "in direction (not point): %s",
                     Format("%g %g %g", CameraPosition.X, CameraPosition.Y, CameraPosition.Z), E.what());
    return 0;
  }
}

bool TShapeTreeLOD::UpdateLevel(const TVector3& CameraPosition, bool SendEvents) {
  const int32_t OldLevel = Level;
  Level = CalculateLevel(CameraPosition);
  const bool Changed = Level != OldLevel;
  // The first call that may send events announces the level even if it has not changed; later
  // calls send only changes. The return value reports the change whether or not an event went out.
  if (SendEvents && (Changed || !WasLevelChangedSend) && Children().Count() > 0 && LODNode) {
    WasLevelChangedSend = true;
    if (ParentScene())
      LODNode->EventLevel_changed->Send(Level, ParentScene()->NextEventTime());
    else
      LODNode->EventLevel_changed->SendAtSceneTime(Level);
  }
  return Changed;
}

// ---------------------------------------------------------------------------------------------
// Leaf instances

namespace {
// Item's node member becomes Value, which names Item from now on (Named: whether the member
// names Item; a member set directly names nothing).
template <class T>
void SetItemNode(TShapeTree* Item, T*& Member, bool& Named, T* Value) {
  // Released before the new value is associated, so setting the same node again keeps one
  // association. A member set directly has none, and releasing it would only log a warning.
  if (Member && Named) Item->UnAssociateNode(Member);
  Member = Value;
  Named = Value != nullptr;
  if (Named) Item->AssociateNode(Value);
}
template <class T>
void ForgetItemNode(TShapeTree* Item, T*& Member, bool& Named, TX3DNode* Freed) {
  if (!Member || static_cast<TX3DNode*>(Member) != Freed) return;
  // Done while Freed is still usable, as the association slot lies in the node itself.
  if (Named) Item->UnAssociateNode(Freed);
  Member = nullptr;
  Named = false;
}
}  // namespace

// The template argument is spelled out because it cannot be deduced from nullptr. Setting nullptr
// releases the association, so the node does not keep a pointer to a destroyed item.
TProximitySensorInstance::~TProximitySensorInstance() { SetItemNode<TProximitySensorNode>(this, Node, FNamed, nullptr); }
void TProximitySensorInstance::SetNode(TProximitySensorNode* Value) { SetItemNode(this, Node, FNamed, Value); }
void TProximitySensorInstance::NodeFreed(TX3DNode* Freed) { ForgetItemNode(this, Node, FNamed, Freed); }
TVisibilitySensorInstance::~TVisibilitySensorInstance() { SetItemNode<TVisibilitySensorNode>(this, Node, FNamed, nullptr); }
void TVisibilitySensorInstance::SetNode(TVisibilitySensorNode* Value) { SetItemNode(this, Node, FNamed, Value); }
void TVisibilitySensorInstance::NodeFreed(TX3DNode* Freed) { ForgetItemNode(this, Node, FNamed, Freed); }
TLightShapeTreeInstance::~TLightShapeTreeInstance() { SetItemNode<TAbstractLightNode>(this, Node, FNamed, nullptr); }
void TLightShapeTreeInstance::SetNode(TAbstractLightNode* Value) { SetItemNode(this, Node, FNamed, Value); }
void TLightShapeTreeInstance::NodeFreed(TX3DNode* Freed) { ForgetItemNode(this, Node, FNamed, Freed); }
TBindableInstance::~TBindableInstance() { SetItemNode<TAbstractBindableNode>(this, Node, FNamed, nullptr); }
void TBindableInstance::SetNode(TAbstractBindableNode* Value) { SetItemNode(this, Node, FNamed, Value); }
void TBindableInstance::NodeFreed(TX3DNode* Freed) { ForgetItemNode(this, Node, FNamed, Freed); }

void TProximitySensorInstance::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  // Stored before the scene is asked to update the sensor, since it is handed this instance.
  // Changed is left as it was.
  InverseTransform = Transformation.InverseTransform;
  if (Node && ParentScene()) ParentScene()->ProximitySensorUpdate(this);
}

std::string TProximitySensorInstance::DebugDescription() const {
  return "ProximitySensor (" + TreeItemNodeName(Node) + ")";
}

void TVisibilitySensorInstance::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  Transform = Transformation.Transform;
  // The node's box is carried into the coordinates of the received transformation. Without a node
  // the previous box stays.
  if (Node) Box = Node->Box().Transform(Transform);
  Changed = true;
}

std::string TVisibilitySensorInstance::DebugDescription() const {
  return "VisibilitySensor (" + TreeItemNodeName(Node) + ")";
}

namespace {
// Light instances in these lists carry their own copy of the transformation, so a moved light has
// to be written into each of them. The search continues after a match, which covers a light listed
// more than once.
void UpdateTreeLightInstances(TLightInstancesList* Lights, const TAbstractLightNode* Light,
                          const TTransformation& Transformation) {
  if (!Lights) return;
  for (int64_t I = 0; I < Lights->Count(); ++I) {
    TLightInstance& Instance = (*Lights)[I];
    if (Instance.Node != Light) continue;
    Instance.Transform = Transformation.Transform;
    Instance.TransformScale = Transformation.Scale;
    Light->TransformLightInstance(Instance, Transformation);
  }
}
}  // namespace

void TLightShapeTreeInstance::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  if (!Node) return;
  Node->Transformation = Transformation;
  if (TTavrelSceneCore* Scene = ParentScene()) {
    // All shapes are visited, inactive and invisible ones included, because each may hold
    // instances of this light in its state. Moving one light therefore costs a pass over the whole
    // scene.
    for (TShape* Shape : Scene->Shapes()->TraverseList(false, false, false)) {
      UpdateTreeLightInstances(Shape->OriginalState()->Lights(), Node, Transformation);
      // The proxy's state has a light list of its own; it is updated only if it exists already and
      // is not created for this.
      if (TX3DGraphTraverseState* P = Shape->ProxyStateIfMade())
        UpdateTreeLightInstances(P->Lights(), Node, Transformation);
    }
    UpdateTreeLightInstances(&Scene->GlobalLights(), Node, Transformation);
    // Depth seen from the light has changed with its position, so its recorded shadow maps are
    // asked to update.
    Scene->GeneratedTextures().UpdateShadowMaps(Node);
  }
  Changed = true;
}

std::string TLightShapeTreeInstance::DebugDescription() const {
  return "Light (" + TreeItemNodeDescription(Node) + ")";
}

void TBindableInstance::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  // Changed is only raised, so a change reported by an earlier item is kept.
  if (Node && Node->UpdateTransform(Transformation)) Changed = true;
}

std::string TBindableInstance::DebugDescription() const { return "Bindable (" + TreeItemNodeDescription(Node) + ")"; }

void TViewpointInstance::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  if (!Node || !Node->UpdateTransform(Transformation)) return;
  Changed = true;
  TTavrelSceneCore* Scene = ParentScene();
  // Only the viewpoint on top of the stack is the bound one; moving any other does not alter the
  // current view, so no notification is sent.
  if (Scene && Scene->ViewpointStackTop() == Node) Scene->NotifyBoundViewpointVectorsChanged();
}

std::string TViewpointInstance::DebugDescription() const { return "Viewpoint (" + TreeItemNodeDescription(Node) + ")"; }

// ---------------------------------------------------------------------------------------------
// Placeholder names

namespace {
std::unique_ptr<TPlaceholderNames> GPlaceholderNames;

std::string PlaceholderX3DShape(TShape* Shape) {
  TAbstractShapeNode* Node = Shape->OriginalState()->ShapeNode;
  return Node ? Node->X3DName() : std::string();
}

// Takes the name from the node the geometry type calls for: the direct parent for a
// TAbstractGeometryNode_1, otherwise the node three parents up. A missing node gives an empty
// name.
std::string PlaceholderBlender(TShape* Shape) {
  if (dynamic_cast<TAbstractGeometryNode_1*>(Shape->OriginalGeometry()))
    return Shape->GeometryParentNode() ? Shape->GeometryParentNode()->X3DName() : std::string();
  if (!Shape->GeometryGrandGrandParentNode()) return std::string();
  std::string Result = Shape->GeometryGrandGrandParentNode()->X3DName();
  // OB_Cube_ifs_TRANSFORM becomes Cube_ifs_TRANSFORM here and Cube below. The two parts are
  // removed independently, so a name with only one of them loses just that one.
  if (Result.starts_with("OB_")) Result.erase(0, 3);
  static const std::string Suffix = "_ifs_TRANSFORM";
  if (Result.ends_with(Suffix)) Result.erase(Result.size() - Suffix.size());
  return Result;
}
}  // namespace

// Returns nullptr for an unknown rule, so the result has to be checked before it is called.
TPlaceholderName TPlaceholderNames::Find(const std::string& RuleName) const {
  auto It = FRules.find(RuleName);
  return It == FRules.end() ? nullptr : It->second;
}

// nullptr before CreatePlaceholderNames and after FreePlaceholderNames.
TPlaceholderNames* PlaceholderNames() { return GPlaceholderNames.get(); }

void CreatePlaceholderNames() {
  // A repeated call replaces the whole table: rules added since the last one are lost, and
  // pointers obtained from PlaceholderNames() become invalid.
  GPlaceholderNames = std::make_unique<TPlaceholderNames>();
  GPlaceholderNames->Register("x3dshape", &PlaceholderX3DShape);
  GPlaceholderNames->Register("blender", &PlaceholderBlender);
}

void FreePlaceholderNames() { GPlaceholderNames.reset(); }

}  // namespace tavrel
