// The transform's children, world membership, existence, boxes, input, resources, design
// files, destruction and the module's registrations.
#include "transform/TavrelTransform.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelTimeUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "math/TavrelVectorGeometry.h"
#include "math/TavrelVectorsPersistent.h"
#include "transform/TavrelCamera.h"
#include "transform/TavrelPhysics.h"
#include "transform/TavrelRootTransform.h"
#include "transform/TavrelTransformDesign.h"

namespace tavrel {

TAVREL_ENUM_DEFINE(TTransformOrientation, orUpYDirectionMinusZ, orUpYDirectionZ, orUpZDirectionMinusY,
                   orUpZDirectionX)

int32_t InternalIncludeExcludedFromBoundingVolume = 0;
// The constructor copies this value, so changing it affects only transforms made afterwards. The
// first RegisterTransform call sets it again.
TTransformOrientation TTavrelTransform::DefaultOrientation = orUpYDirectionZ;

// ---------------------------------------------------------------------------------------------
// TTavrelTransformList

TTavrelTransformList::~TTavrelTransformList() {
  // The owner's steps do not run here: an owner frees its list only while it is being destroyed,
  // after its children were removed.
  FOwner = nullptr;
  // With FOwner null, RemoveAt skips ChildRemoved; it only erases each entry and frees the item
  // when FOwnsObjects is set.
  Clear();
}

TTavrelTransform* TTavrelTransformList::Items(int Index) const {
  // Valid indexes run from 0 to Count() - 1. The entry returned may be null, which is why the
  // loops over children test it.
  if (Index < 0 || Index >= Count()) throw EArgumentOutOfRange("Argument out of range");
  return FItems[static_cast<size_t>(Index)];
}

int TTavrelTransformList::IndexOf(const TTavrelTransform* Item) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I] == Item) return static_cast<int>(I);
  return -1;
}

int TTavrelTransformList::Occurrences(const TTavrelTransform* Item) const {
  // One transform may be listed several times. ChildRemoved relies on this count to know whether
  // the occurrence that leaves is the last one.
  return static_cast<int>(std::count(FItems.begin(), FItems.end(), Item));
}

int TTavrelTransformList::Add(TTavrelTransform* Item) {
  Insert(Count(), Item);
  return Count() - 1;
}

void TTavrelTransformList::Insert(int Index, TTavrelTransform* Item) {
  // Index may equal Count(), which appends; that is how Add uses it.
  if (Index < 0 || Index > Count()) throw EArgumentOutOfRange("Argument out of range");
  // The world check comes first, so that a refused child stays out of the list.
  if (FOwner && Item) FOwner->ChildCanBeAdded(Item);
  // The item is in the list before ChildAdded runs, so behaviours told there that they joined the
  // world already find the child in its place.
  FItems.insert(FItems.begin() + Index, Item);
  if (FOwner && Item) FOwner->ChildAdded(Item);
}

void TTavrelTransformList::RemoveAt(int Index, bool FreeItem) {
  TTavrelTransform* Item = Items(Index);
  // The owner's step runs while the item is still listed, so ChildRemoved counts this occurrence
  // too and compares with 1, not 0.
  if (FOwner && Item) FOwner->ChildRemoved(Item);
  // The owner's step may have changed the list (a notification removing the item).
  if (Index >= Count() || FItems[static_cast<size_t>(Index)] != Item) {
    Index = IndexOf(Item);
    // Somebody else took the item out meanwhile. It may have been freed as well, so this returns
    // without touching it.
    if (Index < 0) return;
  }
  FItems.erase(FItems.begin() + Index);
  // Freeing comes after the erase, so this entry no longer points at the item while its destructor
  // sends notifications.
  if (FreeItem && FOwnsObjects) delete Item;
}

int TTavrelTransformList::Remove(TTavrelTransform* Item) {
  // Only the first occurrence goes, and its former index is returned. On [A, B, A], Remove(A)
  // returns 0 and leaves [B, A]; an absent item gives -1 and changes nothing.
  const int I = IndexOf(Item);
  if (I >= 0) RemoveAt(I, true);
  return I;
}

void TTavrelTransformList::Delete(int Index) { RemoveAt(Index, true); }

TTavrelTransform* TTavrelTransformList::Extract(TTavrelTransform* Item) {
  const int I = IndexOf(Item);
  if (I < 0) return nullptr;
  // Passing false keeps the item alive even in a list that owns its objects, so the caller takes
  // charge of it. An item that is not listed gives null.
  RemoveAt(I, false);
  return Item;
}

int TTavrelTransformList::RemoveAll(TTavrelTransform* Item) {
  int Removed = 0;
  // Walking from the end means that a removal does not shift the entries still to be visited.
  for (int I = Count() - 1; I >= 0; --I) {
    // One removal may take out further entries through notifications. If five entries shrink to
    // two after I = 4, the next I = 3 is pulled back to 1; an emptied list gives -1 and ends the
    // loop.
    if (I >= Count()) I = Count() - 1;
    if (I < 0) break;
    if (FItems[static_cast<size_t>(I)] == Item) {
      RemoveAt(I, true);
      ++Removed;
    }
  }
  return Removed;
}

// The count is read anew for each step, so the loop copes with a removal that takes more than one
// entry along. Taking the last entry avoids moving the others.
void TTavrelTransformList::Clear() {
  while (!FItems.empty()) RemoveAt(Count() - 1, true);
}

// ---------------------------------------------------------------------------------------------
// Orientation defaults

TVector3 DefaultDirectionOf(TTransformOrientation Orientation) {
  switch (Orientation) {
    case orUpYDirectionMinusZ: return {0, 0, -1};
    case orUpYDirectionZ: return {0, 0, 1};
    case orUpZDirectionMinusY: return {0, -1, 0};
    case orUpZDirectionX: return {1, 0, 0};
  }
  // Reached only for a value outside the enumeration; it answers as for orUpYDirectionZ.
  return {0, 0, 1};
}

TVector3 DefaultUpOf(TTransformOrientation Orientation) {
  // The up vector depends only on the first half of the orientation's name, so the four values
  // share two answers.
  switch (Orientation) {
    case orUpYDirectionMinusZ:
    case orUpYDirectionZ: return {0, 1, 0};
    case orUpZDirectionMinusY:
    case orUpZDirectionX: return {0, 0, 1};
  }
  return {0, 1, 0};
}

// ---------------------------------------------------------------------------------------------
// Construction and publishing

namespace {

// Builds a persistent wrapper whose get and set events call the transform's own accessors, so
// edits through the wrapper pass through the setter. It has no component owner because the
// transform's unique_ptr frees it.
template <class W, class V>
std::unique_ptr<W> MakeWrapper(TTavrelTransform* Owner, V (TTavrelTransform::*Get)() const,
                               void (TTavrelTransform::*Set)(const V&), const V& Default) {
  auto Result = std::make_unique<W>(nullptr);
  Result->OnGetValue = {Owner, Get};
  Result->OnSetValue = {Owner, Set};
  Result->DefaultValue = Default;
  return Result;
}

}  // namespace

TTavrelTransform::TTavrelTransform(TComponent* Owner) : TTavrelComponent(Owner) {
  FOrientation = DefaultOrientation;
  // No rotation or scale has been set yet, so BoundingBox may take its cheaper path, which only
  // moves the box.
  FOnlyTranslation = true;
}

// The wrapper is made on first use and kept, so transforms whose properties are never looked at
// pay nothing. The const_cast is needed because the getter is const while the wrapper's setter
// changes the transform. The other wrappers below work the same way.
TTavrelVector3Persistent* TTavrelTransform::CenterPersistent() const {
  if (!FCenterPersistent)
    FCenterPersistent = MakeWrapper<TTavrelVector3Persistent>(const_cast<TTavrelTransform*>(this),
                                                              &TTavrelTransform::GetCenterForPersistent,
                                                              &TTavrelTransform::SetCenterForPersistent, TVector3{});
  return FCenterPersistent.get();
}

TTavrelVector4RotationPersistent* TTavrelTransform::RotationPersistent() const {
  if (!FRotationPersistent)
    FRotationPersistent = MakeWrapper<TTavrelVector4RotationPersistent>(
        const_cast<TTavrelTransform*>(this), &TTavrelTransform::GetRotationForPersistent,
        &TTavrelTransform::SetRotationForPersistent, TVector4{});
  return FRotationPersistent.get();
}

// The default here is NoScale rather than a zero vector, so an unscaled transform counts as having
// the default value.
TTavrelVector3Persistent* TTavrelTransform::ScalePersistent() const {
  if (!FScalePersistent)
    FScalePersistent = MakeWrapper<TTavrelVector3Persistent>(const_cast<TTavrelTransform*>(this),
                                                             &TTavrelTransform::GetScaleForPersistent,
                                                             &TTavrelTransform::SetScaleForPersistent, NoScale);
  return FScalePersistent.get();
}

TTavrelVector4Persistent* TTavrelTransform::ScaleOrientationPersistent() const {
  if (!FScaleOrientationPersistent)
    FScaleOrientationPersistent = MakeWrapper<TTavrelVector4Persistent>(
        const_cast<TTavrelTransform*>(this), &TTavrelTransform::GetScaleOrientationForPersistent,
        &TTavrelTransform::SetScaleOrientationForPersistent, TVector4{});
  return FScaleOrientationPersistent.get();
}

TTavrelVector3Persistent* TTavrelTransform::TranslationPersistent() const {
  if (!FTranslationPersistent)
    FTranslationPersistent = MakeWrapper<TTavrelVector3Persistent>(
        const_cast<TTavrelTransform*>(this), &TTavrelTransform::GetTranslationForPersistent,
        &TTavrelTransform::SetTranslationForPersistent, TVector3{});
  return FTranslationPersistent.get();
}

// The default direction follows this transform's FOrientation as it is at the first call, so two
// transforms of different orientation have different defaults. UpPersistent does the same with the
// up vector.
TTavrelVector3Persistent* TTavrelTransform::DirectionPersistent() const {
  if (!FDirectionPersistent)
    FDirectionPersistent = MakeWrapper<TTavrelVector3Persistent>(
        const_cast<TTavrelTransform*>(this), &TTavrelTransform::GetDirectionForPersistent,
        &TTavrelTransform::SetDirectionForPersistent, DefaultDirectionOf(FOrientation));
  return FDirectionPersistent.get();
}

TTavrelVector3Persistent* TTavrelTransform::UpPersistent() const {
  if (!FUpPersistent)
    FUpPersistent = MakeWrapper<TTavrelVector3Persistent>(const_cast<TTavrelTransform*>(this),
                                                          &TTavrelTransform::GetUpForPersistent,
                                                          &TTavrelTransform::SetUpForPersistent,
                                                          DefaultUpOf(FOrientation));
  return FUpPersistent.get();
}

void TTavrelTransform::Publish(TPropertyTable& T) {
  using C = TTavrelTransform;
  // Exists goes through its setter because a change must also update FExistsInRoot down the tree.
  // The settings below that are bound straight to their fields have no such follow-up work.
  T.Bool("Exists", &C::Exists, &C::SetExists, true);
  T.Bool("Collides", &C::FCollides, &C::FCollides, true);
  T.Bool("Pickable", &C::FPickable, &C::FPickable, true);
  T.Bool("Visible", &C::FVisible, &C::FVisible, true);
  T.Float("CollisionSphereRadius", &C::FCollisionSphereRadius, &C::FCollisionSphereRadius, 0.0f);
  T.Bool("CastShadows", &C::FCastShadows, &C::FCastShadows, true);
  PublishRenderLayer(T);
  T.Object("CenterPersistent", &C::CenterPersistent);
  T.Object("RotationPersistent", &C::RotationPersistent);
  T.Object("ScalePersistent", &C::ScalePersistent);
  T.Object("ScaleOrientationPersistent", &C::ScaleOrientationPersistent);
  T.Object("TranslationPersistent", &C::TranslationPersistent);
  // Direction and Up can be seen and edited as properties but are not stored; RotationPersistent
  // is the stored one.
  T.Object("DirectionPersistent", &C::DirectionPersistent).NotStored();
  T.Object("UpPersistent", &C::UpPersistent).NotStored();
}

TPropertyGroups TTavrelTransform::PropertyGroups(const std::string& PropertyName) const {
  // The tests run from top to bottom and the first match decides. Names not listed here are passed
  // on to the base class.
  if (PropertyName == "Exists" || PropertyName == "CastShadows" || PropertyName == "RenderLayer")
    return TPropertyGroups{pgBasic};
  if (PropertyName == "CenterPersistent" || PropertyName == "ScaleOrientationPersistent")
    return TPropertyGroups{pgLayout};
  if (PropertyName == "RotationPersistent" || PropertyName == "ScalePersistent" ||
      PropertyName == "TranslationPersistent" || PropertyName == "DirectionPersistent" ||
      PropertyName == "UpPersistent")
    return TPropertyGroups{pgBasic, pgLayout};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// Context-close registration

namespace {

// The transforms that wait for the rendering context to close. One entry of the application's
// context-close listeners (a group) stands for the transforms registered one after another while
// it was the last entry, and calls them from the last registered to the first. So the listeners
// are called in the order they would be with one entry per transform, and a transform leaves in
// constant time however many are registered: a world of tens of thousands of transforms is freed
// in linear time, in any order.
class TContextCloseGroup : public TObject {
 public:
  // nullptr: a transform that left.
  std::vector<TTavrelTransform*> Members;
  // The number of entries in Members that are not null. At zero the group can be dropped.
  size_t Live = 0;
  // How many Close calls are running in this group, nested ones included. While it is above zero,
  // Members must not be compacted and the group must not be freed.
  int Calling = 0;
  // Events made from the same group compare equal, which is how the group's entry is recognised in
  // the application's list.
  TNotifyEvent Event() { return TNotifyEvent(this, &TContextCloseGroup::Close); }
  void Close(TObject* Sender);
};

struct TContextCloseRegistry {
  // Each registered transform: its group and its index in the group's members.
  std::unordered_map<const TTavrelTransform*, std::pair<TContextCloseGroup*, size_t>> Where;
  // Held by pointer, so a group keeps its address when this vector grows; the listener's event and
  // Where both refer to that address. Only the last group takes new transforms.
  std::vector<std::unique_ptr<TContextCloseGroup>> Groups;
  // Groups whose transforms all left: they leave the listeners at the next registration, never
  // while the listeners may be being called.
  std::vector<TContextCloseGroup*> Empty;
};

// Never freed: it outlives every transform, also those that other statics free at the exit.
TContextCloseRegistry& ContextCloseRegistry() {
  static auto* const Registry = new TContextCloseRegistry();
  return *Registry;
}

void TContextCloseGroup::Close(TObject*) {
  // Members that join meanwhile are not called now, those that leave are skipped.
  ++Calling;
  for (size_t I = Members.size(); I-- > 0;)
    if (I < Members.size() && Members[I]) Members[I]->GLContextClose();
  --Calling;
  // A group that empties while it is being called is not queued by LeaveContextClose, so it is
  // queued here, once the calls are over.
  if (Live == 0) ContextCloseRegistry().Empty.push_back(this);
}

void DropEmptyContextCloseGroups(TContextCloseRegistry& R, TNotifyEventList* List) {
  for (TContextCloseGroup* G : R.Empty) {
    const auto It = std::find_if(R.Groups.begin(), R.Groups.end(), [G](const auto& P) { return P.get() == G; });
    // The search result must be tested first: a group can be queued twice, and after its first
    // turn G points to freed memory, which may be compared but not read. A group that gained
    // members again or is being called stays.
    if (It == R.Groups.end() || G->Live > 0 || G->Calling > 0) continue;
    if (List)
      for (int I = List->Count() - 1; I >= 0; --I)
        if (List->Items(I) == G->Event()) {
          // Each group has one entry in the list, so the search stops at the first match.
          List->Delete(I);
          break;
        }
    // This frees the group, so it comes after its event has left the list; otherwise the next
    // context close would call into a freed object.
    R.Groups.erase(It);
  }
  R.Empty.clear();
}

void JoinContextClose(TTavrelTransform* T) {
  TContextCloseRegistry& R = ContextCloseRegistry();
  TNotifyEventList& List = ApplicationProperties()->OnGLContextCloseNotify();
  // Emptied groups go before a group is chosen, so that the new transform does not join one that
  // is queued for dropping.
  DropEmptyContextCloseGroups(R, &List);
  TContextCloseGroup* G = R.Groups.empty() ? nullptr : R.Groups.back().get();
  // The last group is reused only while its entry is also the last listener. If T1 and T2 join,
  // then some other listener registers, then T3 joins, T3 opens a second group; in the first one
  // it would be called after that listener instead of before it.
  if (!G || List.Count() == 0 || !(List.Items(List.Count() - 1) == G->Event())) {
    R.Groups.push_back(std::make_unique<TContextCloseGroup>());
    G = R.Groups.back().get();
    List.Add(G->Event());
  }
  // The size before push_back is the index that T is about to get, so this line has to come first.
  R.Where[T] = {G, G->Members.size()};
  G->Members.push_back(T);
  ++G->Live;
}

void LeaveContextClose(const TTavrelTransform* T) {
  TContextCloseRegistry& R = ContextCloseRegistry();
  const auto It = R.Where.find(T);
  if (It == R.Where.end()) return;
  TContextCloseGroup* G = It->second.first;
  // The slot is emptied rather than erased, so the indexes that Where keeps for the other members
  // stay right and leaving needs no search or shifting.
  G->Members[It->second.second] = nullptr;
  R.Where.erase(It);
  // The last member has left. While the group is being called, Close queues it at its end, so it
  // is not queued here.
  if (--G->Live == 0) {
    if (G->Calling == 0) R.Empty.push_back(G);
    return;
  }
  // Mostly freed: the members that stay move together.
  if (G->Calling > 0 || G->Members.size() < 64 || G->Live * 2 > G->Members.size()) return;
  // Reached with at least 64 slots of which at most half are in use, for example 32 live out of
  // 64. J never overtakes the member being read, so moving in place is possible; the order is kept
  // and each new index is written back to Where. Because many departures pay for one such pass,
  // leaving stays constant time on average.
  size_t J = 0;
  for (TTavrelTransform* M : G->Members)
    if (M) {
      R.Where[M].second = J;
      G->Members[J++] = M;
    }
  G->Members.resize(J);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Destruction

TTavrelTransform::~TTavrelTransform() {
  // A transform that was not deleted through `delete` (one on the stack) has not been torn
  // down yet.
  if (!FTornDown) {
    // A stack object does not pass through BeforeDestruction, so the teardown happens here, and
    // the parent's list is told directly to drop it.
    TransformTeardown();
    if (FParent) FParent->FList->RemoveAll(this);
  }
  ++InternalGeneration;
  // The hot data goes last, because the teardown still writes to it and the children's ParentHot
  // pointed to it until they were removed.
  internal::FreeTransformHot(FHot);
}

void TTavrelTransform::BeforeDestruction() {
  // Runs while the object is still whole, before the base class continues with the destruction, so
  // behaviours and children that are let go can still use this transform.
  TransformTeardown();
  TTavrelComponent::BeforeDestruction();
}

void TTavrelTransform::TransformTeardown() {
  if (FTornDown) return;
  // Set before the work starts, so that a call arriving again through a notification, and later
  // the destructor, return at once.
  FTornDown = true;
  while (FList->Count() > 0) {
    // Each round must leave fewer children. From 3, Delete(0) should give 2; if a destructor adds
    // one back, the count is 3 again and the loop gives up instead of running forever.
    const int Before = FList->Count();
    FList->Delete(0);
    if (FList->Count() >= Before) {
      LogWarningNoCategory(
          "During TTavrelTransform.BeforeDestruction, the number of children does not decrease -- this means that "
          "some TTavrelTransform destructor adds new TTavrelTransform instances. We break infinite loop by aborting "
          "normal destruction, but expect further problems. To avoid this warning, make sure your TTavrelTransform "
          "destructor does not create new TTavrelTransform instances.");
      break;
    }
  }
  // The world is left before the behaviours are removed, so those that listen to the world still
  // get their DetachingFromWorld call.
  SetWorld(nullptr);
  for (int I = BehaviorsCount() - 1; I >= 0; --I) {
    if (I >= BehaviorsCount()) continue;
    RemoveBehaviorIndex(I);
  }
  // Leaving the registry clears this transform's slot, so a later context close does not call a
  // freed object. Its own context resources are released directly just below.
  if (FContextCloseRegistered) {
    FContextCloseRegistered = false;
    LeaveContextClose(this);
  }
  GLContextClose();
}

// ---------------------------------------------------------------------------------------------
// Children

void TTavrelTransform::Add(TTavrelTransform* Child) { FList->Add(Child); }
// These methods only forward. The checks and the world bookkeeping sit in the list, so changes
// made through the list itself have the same effect.
void TTavrelTransform::Insert(int Index, TTavrelTransform* Child) { FList->Insert(Index, Child); }
void TTavrelTransform::Remove(TTavrelTransform* Child) { FList->Remove(Child); }
void TTavrelTransform::Delete(int Index) { FList->Delete(Index); }
void TTavrelTransform::Clear() { FList->Clear(); }

namespace {

[[noreturn]] void RaiseAnotherWorld() {
  throw ECannotAddToAnotherWorld(
      "Cannot add object existing in one TTavrelRootTransform to another. This usually means that your object is "
      "part of \"Viewport1.Items\", and you are adding it to \"Viewport2.Items\". You have to remove it from "
      "\"Viewport1.Items\" first, or set both \"Viewport1.Items\" and \"Viewport2.Items\" to be equal.");
}

// Whether Transform or a descendant belongs to a world other than World.
bool SubtreeInAnotherWorld(const TTavrelTransform* Transform, const TTavrelAbstractRootTransform* World) {
  // The whole subtree is searched, since a transform outside any world may still hold a descendant
  // that belongs to one. Being in World already is fine: a transform may occur in it more than
  // once.
  if (Transform->World() && Transform->World() != World) return true;
  for (const TTavrelTransform* Child : Transform->List())
    if (Child && SubtreeInAnotherWorld(Child, World)) return true;
  return false;
}

}  // namespace

void TTavrelTransform::ChildCanBeAdded(TTavrelTransform* Child) const {
  // Outside a world any child is accepted here. The check is made up for when this transform is
  // itself added below a parent that has a world, because the whole subtree is then searched.
  if (FWorld && SubtreeInAnotherWorld(Child, FWorld)) RaiseAnotherWorld();
}

void TTavrelTransform::ChildAdded(TTavrelTransform* Child) {
  // The parent is the last one that added the child. A transform with FChildrenTakeParent off
  // lists children without becoming their parent. Link and existence are set before the world is
  // joined, so behaviours called from there see both.
  if (FChildrenTakeParent) {
    Child->SetParentLink(this);
    Child->SetParentExistsInRoot(FExistsInRoot);
  }
  // Every path of this transform into the world continues through the new child.
  if (FWorld) Child->AddToWorld(FWorld, FWorldReferences);
  // Asks to be told when the child is destroyed; Notification then takes it out of the list.
  FreeNotification(Child);
}

void TTavrelTransform::ChildRemoved(TTavrelTransform* Child) {
  // The child loses the paths it had through this occurrence: as many as this transform has.
  if (FWorld && FWorld == Child->FWorld) Child->RemoveFromWorld(FWorld, FWorldReferences);
  // A child that meanwhile took another parent keeps that link. One left without a parent is
  // treated as if its parent existed, so its FExistsInRoot then depends on its own FExists alone.
  if (Child->FParent == this) {
    Child->SetParentLink(nullptr);
    Child->SetParentExistsInRoot(true);
  }
  // The link stays while the child occurs in the list once more.
  if (FList->Occurrences(Child) <= 1) RemoveFreeNotification(Child);
}

// WorldReferences is the number of paths from the world root down the children lists to this
// transform (a transform listed twice by one parent counts twice). A subtree that gains or loses
// Paths paths at its top gains or loses them at every occurrence below, whatever the order in
// which the parents joined.
void TTavrelTransform::AddToWorld(TTavrelAbstractRootTransform* Value, uint32_t Paths) {
  // Already in this world through another path, so only the count grows. If the root lists P twice
  // and C is added to P, C receives 2 paths, one for each occurrence of P.
  if (FWorld == Value) {
    FWorldReferences += Paths;
  } else {
    if (FWorld) RaiseAnotherWorld();
    SetWorld(Value);
    // SetWorld sets the count to 1, so the real number of paths must be written after it.
    FWorldReferences = Paths;
  }
  for (TTavrelTransform* Child : *FList)
    if (Child) Child->AddToWorld(Value, Paths);
}

void TTavrelTransform::RemoveFromWorld(TTavrelAbstractRootTransform* Value, uint32_t Paths) {
  if (Value != FWorld) {
    // This subtree did not come into Value through this path; its counts stay.
    LogWarningNoCategory(
        "TTavrelTransform.RemoveFromWorld: Removing from World you were not part of. This probably means that you "
        "added one TTavrelTransform instance to multiple TTavrelRootTransform trees, which is not allowed. Always "
        "remove TTavrelTransform from previous viewport (e.g. by \"Viewport1.Items.Remove(xxx)\") before adding to "
        "the new viewport.");
    return;
  }
  // With 2 paths, losing 1 leaves 1 and the transform stays in the world; losing 2 takes it out,
  // and SetWorld brings the count to 0.
  if (FWorldReferences <= Paths)
    SetWorld(nullptr);
  else
    FWorldReferences -= Paths;
  for (TTavrelTransform* Child : *FList)
    if (Child) Child->RemoveFromWorld(Value, Paths);
}

void TTavrelTransform::SetWorld(TTavrelAbstractRootTransform* Value) {
  // Joining the same world again changes nothing, so behaviours are not told twice and the path
  // count is kept.
  if (Value == FWorld) return;
  if (FWorld) {
    // Both steps need the old world, so they come before FWorld is replaced; the behaviours can
    // still reach it while they detach.
    if (FListenPressRelease) FWorld->UnregisterPressRelease(this);
    if (FWorldListeningBehaviors) {
      // Iterates over a copy, because a behaviour may change the listening list from within its
      // call.
      const std::vector<TTavrelBehavior*> Listening = *FWorldListeningBehaviors;
      for (TTavrelBehavior* B : Listening) B->DetachingFromWorld();
    }
  }
  // No free notification with the world: every transform of a world is reached through the
  // children lists from its root, and a root that is freed first removes its children, which
  // takes the whole tree out of the world. (A link per transform would make joining a world
  // of n transforms cost n * n.)
  FWorld = Value;
  // One path is the starting value; AddToWorld overwrites it when there are more.
  FWorldReferences = Value ? 1 : 0;
  FHot->IsRoot = static_cast<TTavrelTransform*>(Value) == this;
  ++InternalGeneration;
  // FWorld is already set at this point, so the behaviours find the new world when they are told
  // about it.
  if (Value) {
    if (FWorldListeningBehaviors) {
      const std::vector<TTavrelBehavior*> Listening = *FWorldListeningBehaviors;
      for (TTavrelBehavior* B : Listening) B->AttachedToWorld();
    }
    if (FListenPressRelease) Value->RegisterPressRelease(this);
  }
}

void TTavrelTransform::SetListenPressRelease(bool Value) {
  if (FListenPressRelease == Value) return;
  FListenPressRelease = Value;
  // Outside a world only the flag changes; SetWorld registers the transform when it joins one.
  if (FWorld) {
    if (Value)
      FWorld->RegisterPressRelease(this);
    else
      FWorld->UnregisterPressRelease(this);
  }
}

void TTavrelTransform::Notification(TComponent* Component, TOperation Operation) {
  TTavrelComponent::Notification(Component, Operation);
  if (Operation != opRemove || !Component) return;
  if (static_cast<TComponent*>(FWorld) == Component) SetWorld(nullptr);
  // Compared as components: the freed object may no longer answer as a transform.
  if (FList)
    for (int I = FList->Count() - 1; I >= 0; --I) {
      // Deleting an entry may remove others too, so the index is checked against the current count
      // before it is used.
      if (I >= FList->Count()) continue;
      if (static_cast<TComponent*>(FList->Items(I)) == Component) FList->Delete(I);
    }
  // A freed behaviour drops out of the list by itself.
  const auto It = std::remove(FBehaviors.begin(), FBehaviors.end(), Component);
  // The flag derived from the behaviours is worked out again only if one really left.
  if (It != FBehaviors.end()) {
    FBehaviors.erase(It, FBehaviors.end());
    UpdateBehaviorsNeedBeforeRender();
  }
}

void TTavrelTransform::SetParentLink(TTavrelTransform* Value) {
  if (FParent == Value) return;
  FParent = Value;
  // FHot repeats the parent link and must change together with FParent. ParentHot leads straight
  // to the parent's hot data and is null without a parent.
  FHot->Parent = Value;
  FHot->ParentHot = Value ? Value->FHot : nullptr;
  ++InternalGeneration;
}

TTavrelTransform* TTavrelTransform::Parent() const {
  // The root is tested first, because it has no parent by design and deserves its own message.
  // Callers that cannot be sure of a parent should ask HasWorldTransform before calling, since
  // this throws instead of returning null.
  if (static_cast<const TTavrelTransform*>(FWorld) == this)
    throw ETransformParentUndefined(
        Format("Parent not available: This is the root node (%s %s).", Name(), ClassName()));
  if (!FParent)
    throw ETransformParentUndefined(Format(
        "Parent (and WorldTransform) not available for %s %s.\r\n\r\nThis instance is not part of "
        "TTavrelRootTransform (Viewport.Items).\r\nOr it was (at some point in time) added multiple times to "
        "TTavrelRootTransform (Viewport.Items). References through TTavrelTransformReference are not counted "
        "here.\r\n\r\nTo have a Parent (and WorldTransform), add it exactly once to TTavrelRootTransform "
        "(Viewport.Items). You can still use TTavrelTransformReference to have more instances.",
        Name(), ClassName()));
  return FParent;
}

bool TTavrelTransform::HasWorldTransform() const {
  // The root needs no parent; every other transform needs both a world and a parent link.
  return FWorld && (static_cast<const TTavrelTransform*>(FWorld) == this || FParent);
}

// ---------------------------------------------------------------------------------------------
// Existence

void TTavrelTransform::SetExists(bool Value) {
  if (FExists == Value) return;
  FExists = Value;
  UpdateExistsInRoot();
  // Only a warning: the change above has already been made. Switching Exists off and on again
  // within frame 120 records 120 the first time and warns the second time.
  if (FRigidBody && FRigidBody->Exists()) {
    const int64_t Frame = UpdateFrameId();
    if (FLastExistsChangeFrame == Frame)
      LogWarningNoCategory(Format(
          "%s:%s: The existence of this TTavrelTransform changed multiple times in a single frame and it uses "
          "physics (has TTavrelRigidBody and TTavrelCollider behaviors). This is not good for performance and right "
          "now can even cause physics simulation crashes, esp. when TTavrelCollider.AutoSize=true and animation may "
          "change LocalBoundingBox. Avoid changing the Exists of physical objects multiple times in a single Update.",
          Name(), ClassName()));
    FLastExistsChangeFrame = Frame;
  }
}

void TTavrelTransform::SetParentExistsInRoot(bool Value) {
  if (FParentExistsInRoot == Value) return;
  FParentExistsInRoot = Value;
  UpdateExistsInRoot();
}

void TTavrelTransform::UpdateExistsInRoot() {
  // A transform exists in the root only if it and its chain of parents exist.
  const bool NewValue = FParentExistsInRoot && FExists;
  // Stopping here keeps the cost low: toggling Exists below a parent that does not exist gives
  // false before and after, so neither the children nor the rigid body are visited.
  if (NewValue == FExistsInRoot) return;
  FExistsInRoot = NewValue;
  // Children that do not take this transform as their parent keep their own chain.
  if (FChildrenTakeParent)
    for (int I = FList->Count() - 1; I >= 0; --I)
      if (TTavrelTransform* Child = FList->Items(I)) Child->SetParentExistsInRoot(NewValue);
  // Runs only when the combined value changed, after the children have received theirs.
  RefreshRigidBodyFlags();
}

// ---------------------------------------------------------------------------------------------
// Change notification, boxes, middle point

void TTavrelTransform::VisibleChange(TVisibleChanges Changes) {
  // Without a world there are no counters to move, so the change goes unrecorded.
  if (FWorld) FWorld->InternalVisibleChange(Changes);
}

TBox3D TTavrelTransform::LocalBoundingBox() const {
  // A transform that does not exist, or has no children, gives the empty box, which adds nothing
  // to its parent's box.
  if (!FExists || FList->Count() == 0) return TBox3D::Empty();
  TBox3D Result = TBox3D::Empty();
  // A counter rather than a flag, so nested users can raise and lower it independently; excluded
  // children take part while it is above zero.
  const bool IncludeExcluded = InternalIncludeExcludedFromBoundingVolume > 0;
  for (const TTavrelTransform* Child : *FList)
    if (Child && (IncludeExcluded || !Child->FExcludeFromParentBoundingVolume)) Result.Add(Child->BoundingBox());
  return Result;
}

TBox3D TTavrelTransform::BoundingBox() const {
  const TBox3D Local = LocalBoundingBox();
  // Without rotation or scale the box just moves, so the matrix need not be used.
  if (FOnlyTranslation) return Local.Translate(FTranslation);
  return Local.Transform(LocalTransform());
}

TBox3D TTavrelTransform::WorldBoundingBox() const { return LocalBoundingBox().Transform(WorldTransform()); }

namespace {

// The axis is 1 (Y) outside a world, matching the (0, 1, 0) that a world without a main camera
// uses.
int GravityAxisOf(const TTavrelTransform* T) { return T->World() ? T->World()->GravityCoordinate() : 1; }

}  // namespace

float TTavrelTransform::MiddleHeight() const {
  const int A = GravityAxisOf(this);
  const TBox3D B = LocalBoundingBox();
  if (B.IsEmpty()) return 0;
  // Half of the box's extent along the gravity axis, scaled. A box from -1 to 3 with scale 2 gives
  // 2 * 4 * 0.5 = 4. The absolute value keeps the height positive for a mirroring, negative scale.
  return std::fabs(ApproximateScale3D(FScale)) * (B.Data[1][A] - B.Data[0][A]) * 0.5f;
}

TVector3 TTavrelTransform::MiddlePoint() const {
  const int A = GravityAxisOf(this);
  const TBox3D B = LocalBoundingBox();
  const float BoxMin = B.IsEmpty() ? 0.0f : B.Data[0][A];
  TVector3 Result = FTranslation;
  // Goes to the scaled bottom of the box and then up by half its height. With translation 10, a
  // box from -1 to 3 and scale 2, this is 10 - 2 + 4 = 12. The other two coordinates stay those of
  // the translation.
  Result[A] += std::fabs(ApproximateScale3D(FScale)) * BoxMin + MiddleHeight();
  return Result;
}

bool TTavrelTransform::CollisionSphere(float& Radius) const {
  Radius = FCollisionSphereRadius;
  // A radius of 0 means that no sphere is used. Radius is written in either case.
  return Radius != 0;
}

// ---------------------------------------------------------------------------------------------
// Input and resources

bool TTavrelTransform::Press(const TInputPressRelease& Event) {
  if (!FExists) return false;
  // Children are asked in list order, and the first that answers true keeps the event from the
  // rest. The count is read each time because a handler may change the list.
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I); Child && Child->Press(Event)) return true;
  return false;
}

bool TTavrelTransform::Release(const TInputPressRelease& Event) {
  if (!FExists) return false;
  // Release searches on its own and does not remember who took the press, so a different child may
  // answer it.
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I); Child && Child->Release(Event)) return true;
  return false;
}

void TTavrelTransform::PrepareResources(TPrepareResourcesOptions Options, TPrepareParams& Params) {
  // Children are prepared first, whether or not this transform exists. They therefore usually join
  // the context-close listeners before their parent and, as those are called backwards, are closed
  // after it.
  for (int I = 0; I < FList->Count(); ++I)
    if (TTavrelTransform* Child = FList->Items(I)) Child->PrepareResources(Options, Params);
  // The flag stays set until the teardown, so preparing resources repeatedly adds only one
  // registration.
  if (!FContextCloseRegistered) {
    FContextCloseRegistered = true;
    JoinContextClose(this);
  }
}

void TTavrelTransform::GLContextCloseEvent(TObject* Sender) { GLContextClose(); }

// ---------------------------------------------------------------------------------------------
// Design files

namespace {

bool IsStoredItem(const TComponent* C) {
  // Sub-components and transient components are not items of the lists. Null entries count as not
  // stored, so callers need no test of their own.
  return C && !C->ComponentStyle().Contains(csSubComponent) && !C->ComponentStyle().Contains(csTransient);
}

}  // namespace

void TTavrelTransform::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TTavrelComponent::SerializeExtra(SerializationProcess);
  // The same three events serve both directions: the first lists what to write, the others empty
  // the list and fill it when reading.
  SerializationProcess.ReadWriteList("Children", TListEnumerateEvent(this, &TTavrelTransform::ReadWriteChildrenEnumerate),
                                     TListAddEvent(this, &TTavrelTransform::ReadWriteChildrenAdd),
                                     TListClearEvent(this, &TTavrelTransform::ReadWriteChildrenClear));
  SerializationProcess.ReadWriteList("Behaviors",
                                     TListEnumerateEvent(this, &TTavrelTransform::ReadWriteBehaviorsEnumerate),
                                     TListAddEvent(this, &TTavrelTransform::ReadWriteBehaviorsAdd),
                                     TListClearEvent(this, &TTavrelTransform::ReadWriteBehaviorsClear));
}

void TTavrelTransform::ReadWriteChildrenEnumerate(const TListEnumerateAddEvent& Add) {
  for (TTavrelTransform* Child : *FList)
    if (IsStoredItem(Child)) Add(Child);
}

void TTavrelTransform::ReadWriteChildrenAdd(TComponent* Component) {
  // The component's type comes from the file, so it is checked before the cast. A null component
  // is reported as "nil".
  if (!Component || !Component->InheritsFrom(TTavrelTransform::StaticClassInfo()))
    throw EInvalidComponentFile(Format("The list \"Children\" of %s (%s) can only hold TTavrelTransform, not %s", Name(),
                                       ClassName(), Component ? Component->ClassName() : "nil"));
  Add(static_cast<TTavrelTransform*>(Component));
}

void TTavrelTransform::ReadWriteChildrenClear() {
  for (int I = FList->Count() - 1; I >= 0; --I) {
    // Freeing one child can take others out of the list, so the index is checked before use.
    // Unstored children, such as design visualisations, survive a reload.
    if (I >= FList->Count()) continue;
    TTavrelTransform* Child = FList->Items(I);
    if (IsStoredItem(Child)) delete Child;  // the free notification removes it from the list
  }
}

void TTavrelTransform::ReadWriteBehaviorsEnumerate(const TListEnumerateAddEvent& Add) {
  for (TTavrelBehavior* B : FBehaviors)
    if (IsStoredItem(B)) Add(B);
}

void TTavrelTransform::ReadWriteBehaviorsAdd(TComponent* Component) {
  if (!Component || !Component->InheritsFrom(TTavrelBehavior::StaticClassInfo()))
    throw EInvalidComponentFile(Format("The list \"Behaviors\" of %s (%s) can only hold TTavrelBehavior, not %s",
                                       Name(), ClassName(), Component ? Component->ClassName() : "nil"));
  AddBehavior(static_cast<TTavrelBehavior*>(Component));
}

void TTavrelTransform::ReadWriteBehaviorsClear() {
  for (int I = BehaviorsCount() - 1; I >= 0; --I) {
    if (I >= BehaviorsCount()) continue;
    TTavrelBehavior* B = FBehaviors[static_cast<size_t>(I)];
    // Deleting is enough: Notification drops the freed behaviour from FBehaviors.
    if (IsStoredItem(B)) delete B;
  }
}

// ---------------------------------------------------------------------------------------------
// Ray collisions

TRayCollisionNode* TRayCollision::AddNode() { return ItemPointer(Add(TRayCollisionNode{})); }

int64_t TRayCollision::IndexOfItem(const TTavrelTransform* Transform) const {
  for (int64_t I = 0; I < Count(); ++I)
    if ((*this)[I].Item == Transform) return I;
  return -1;
}

TTavrelTransform* TRayCollision::FirstNonTransientItem() const {
  for (int64_t I = 0; I < Count(); ++I) {
    TTavrelTransform* Item = (*this)[I].Item;
    // Skips nodes without an item and transient ones, so a hit on a helper leads to the nearest
    // following node whose item is not transient, or to null if there is none.
    if (Item && !Item->ComponentStyle().Contains(csTransient)) return Item;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Design visualisations

void MakeDesignVisualization(TTavrelTransform* Transform) {
  // Being transient keeps the helper out of saved files and out of the clearing of stored
  // children; the remaining settings keep it from colliding, being picked, casting shadows or
  // enlarging its parent's box.
  Transform->MakeTransient();
  Transform->SetCollides(false);
  Transform->SetPickable(false);
  Transform->SetCastShadows(false);
  Transform->SetExcludeFromParentBoundingVolume(true);
}

namespace {
TPrimitiveStyler* GPrimitiveStyler = nullptr;
}

// Only the pointer is kept: the previous styler is not freed, and the new one must stay alive as
// long as it is set here. Null removes it.
void SetPrimitiveStyler(TPrimitiveStyler* Styler) { GPrimitiveStyler = Styler; }
TPrimitiveStyler* PrimitiveStyler() { return GPrimitiveStyler; }

// ---------------------------------------------------------------------------------------------
// Module

namespace {
bool GTransformRegistered = false;
}

void RegisterTransform() {
  RegisterComponentSerialize();
  RenderingIdentityTransformation().Init();
  // The two calls above run every time, while the classes are registered once until
  // FinalizeTransform clears the flag.
  if (GTransformRegistered) return;
  GTransformRegistered = true;
  TTavrelTransform::DefaultOrientation = orUpYDirectionZ;
  RegisterSerializableComponent(TTavrelTransform::StaticClassInfo(), std::vector<std::string>{"Transform"});
  RegisterSerializableComponent(TTavrelTransformDesign::StaticClassInfo(),
                                std::vector<std::string>{"Transform Design (Use Another tavrel-transform File)"});
  RegisterSerializableComponent(TTavrelTransformReference::StaticClassInfo(),
                                std::vector<std::string>{"Reference Another Transform"});
  RegisterSerializableComponent(TTavrelCamera::StaticClassInfo(), std::vector<std::string>{"Camera"});
  InternalRegisterPhysicsClasses();
}

void FinalizeTransform() {
  InternalFreePlainBehavior();
  // Lets a later RegisterTransform go through the class registration again.
  GTransformRegistered = false;
}

}  // namespace tavrel
