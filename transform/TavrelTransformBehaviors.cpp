// Behaviours: attaching, detaching, finding and enumerating them with their notifications, and
// the transform's hooks for the physics behaviours.
#include <algorithm>
#include <cstring>

#include "base/TavrelLog.h"
#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelColors.h"
#include "transform/TavrelPhysics.h"
#include "transform/TavrelRootTransform.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelBehavior

void TTavrelBehavior::BeforeRender(const TViewVectors& CameraView, const TTransformation& ParentTransformation) {}

// The world is read through the parent, so an unattached behaviour gets null.
TTavrelAbstractRootTransform* TTavrelBehavior::World() const { return FParent ? FParent->World() : nullptr; }

// Setting the same value again changes nothing. Without a parent just the flag is stored, and
// InsertBehavior reads it later to register the behaviour.
void TTavrelBehavior::SetListenWorldChange(bool Value) {
  if (FListenWorldChange == Value) return;
  FListenWorldChange = Value;
  if (!FParent) return;
  if (Value)
    FParent->InternalAddWorldListeningBehavior(this);
  else
    FParent->InternalRemoveWorldListeningBehavior(this);
}

// Detaching comes before the inherited step, while the parent can still pass this object to its
// listeners and clear its own pointers to it.
void TTavrelBehavior::BeforeDestruction() {
  if (FParent) FParent->InternalDetachBehaviorOnDestruction(this);
  TTavrelComponent::BeforeDestruction();
}

namespace {

// The behaviour kept for the whole run whose BeforeRender is the base's empty one.
TTavrelBehavior* GPlainBehavior = nullptr;

// Created on first use, since the comparison in OverridesBeforeRender needs a real object whose
// table of virtual functions can be read.
TTavrelBehavior* PlainBehavior() {
  if (!GPlainBehavior) GPlainBehavior = new TTavrelBehavior(nullptr);
  return GPlainBehavior;
}

// The implementation of BeforeRender that Behavior's class uses. Virtual member pointers hold
// their slot, so the function is looked up in the object's own table of virtual functions.
void* BeforeRenderImplementation(const TTavrelBehavior* Behavior) {
  using TBeforeRender = void (TTavrelBehavior::*)(const TViewVectors&, const TTransformation&);
  struct TMemberPointer {
    uintptr_t Pointer;
    ptrdiff_t Adjustment;
  };
  // The layout read below is valid just for this ABI, so a differently sized member pointer stops
  // the build.
  static_assert(sizeof(TBeforeRender) == sizeof(TMemberPointer), "member pointers of the Itanium C++ ABI");
  const TBeforeRender Member = &TTavrelBehavior::BeforeRender;
  TMemberPointer Raw;
  std::memcpy(&Raw, &Member, sizeof(Raw));
  // A clear low bit means the field holds a plain function address. A set bit marks a virtual
  // function, with the field holding the byte offset in the table plus one.
  if ((Raw.Pointer & 1) == 0) return reinterpret_cast<void*>(Raw.Pointer);
  const char* Object = reinterpret_cast<const char*>(Behavior) + Raw.Adjustment;
  const char* Table = *reinterpret_cast<const char* const*>(Object);
  // Subtracting one restores the byte offset. A stored 17, for example, means the entry 16 bytes
  // into the table, which is the third one with 8-byte pointers.
  return *reinterpret_cast<void* const*>(Table + (Raw.Pointer - 1));
}

}  // namespace

// A negative field means not yet worked out. The answer is then cached for the object's life, so
// the first call must come after construction has finished: inside a base constructor the object
// still has the base's table, and a wrong 0 would stick.
bool TTavrelBehavior::OverridesBeforeRender() {
  if (FOverridesBeforeRender < 0)
    FOverridesBeforeRender = BeforeRenderImplementation(this) != BeforeRenderImplementation(PlainBehavior()) ? 1 : 0;
  return FOverridesBeforeRender == 1;
}

// Clearing the pointer lets a later PlainBehavior call create a new object instead of returning a
// deleted one.
void InternalFreePlainBehavior() {
  delete GPlainBehavior;
  GPlainBehavior = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Attaching and detaching

void TTavrelTransform::AddBehavior(TTavrelBehavior* Behavior) { InsertBehavior(BehaviorsCount(), Behavior); }

void TTavrelTransform::InsertBehavior(int Index, TTavrelBehavior* Behavior) {
  // A behaviour already on this transform is left where it is, so inserting it again does not move
  // it to Index.
  if (!Behavior || Behavior->FParent == this) return;
  std::string Reason;
  // Both checks run before anything is changed, so when one throws, the behaviour stays with its
  // previous parent.
  if (!Behavior->CanAttachToParent(this, Reason))
    throw Exception(Format("Cannot add behavior %s (%s) to %s (%s) because: %s", Behavior->Name(),
                           Behavior->ClassName(), Name(), ClassName(), Reason));
  // Index may equal the count, which appends; AddBehavior relies on this.
  if (Index < 0 || Index > BehaviorsCount()) throw EArgumentOutOfRange("Argument out of range");
  if (Behavior->FParent) {
    Behavior->FParent->RemoveBehavior(Behavior);
    // Detaching may have notified listeners that changed this transform's list.
    Index = std::min(Index, BehaviorsCount());
  }
  FBehaviors.insert(FBehaviors.begin() + Index, Behavior);
  // The parent and the caches are set before the callbacks below, so those already see the
  // behaviour as attached.
  Behavior->FParent = this;
  FreeNotification(Behavior);
  UpdateRigidBodyAndColliderCache();
  Behavior->AttachedToParent();
  Behavior->ParentChanged();
  // Listening behaviours are told about the world here only if this transform is already in one.
  if (Behavior->FListenWorldChange) {
    InternalAddWorldListeningBehavior(Behavior);
    if (FWorld) Behavior->AttachedToWorld();
  }
  if (FBehaviorAddedListeners) FBehaviorAddedListeners->CallAll(Behavior);
  UpdateBehaviorsNeedBeforeRender();
}

void TTavrelTransform::RemoveBehavior(TTavrelBehavior* Behavior) {
  if (!Behavior || Behavior->FParent != this) return;
  const auto It = std::find(FBehaviors.begin(), FBehaviors.end(), Behavior);
  if (It == FBehaviors.end()) {
    LogWarningNoCategory(Format("Internal Error: Behavior %s %s has our parent, but is not present on FBehaviors list",
                                Behavior->Name(), Behavior->ClassName()));
    return;
  }
  RemoveBehaviorIndex(static_cast<int>(It - FBehaviors.begin()));
}

// Index must be valid, as it is not checked here. Listeners and the Detaching calls run first,
// while FParent and the list still hold the behaviour; ParentChanged runs after both are updated.
void TTavrelTransform::RemoveBehaviorIndex(int Index) {
  TTavrelBehavior* Behavior = FBehaviors[static_cast<size_t>(Index)];
  if (FBehaviorRemovedListeners) FBehaviorRemovedListeners->CallAll(Behavior);
  if (Behavior->FListenWorldChange && FWorld) Behavior->DetachingFromWorld();
  Behavior->DetachingFromParent();
  Behavior->FParent = nullptr;
  // The position is searched for again because the callbacks above may have changed the list. If
  // one removed the entry at 0, a behaviour that was at 2 is now at 1, and erasing by Index would
  // hit the wrong one.
  const auto It = std::find(FBehaviors.begin(), FBehaviors.end(), Behavior);
  if (It != FBehaviors.end()) FBehaviors.erase(It);
  RemoveFreeNotification(Behavior);
  // This must follow the erase, or the search would find the removed behaviour again.
  UpdateRigidBodyAndColliderCache();
  Behavior->ParentChanged();
  InternalRemoveWorldListeningBehavior(Behavior);
  UpdateBehaviorsNeedBeforeRender();
}

void TTavrelTransform::InternalDetachBehaviorOnDestruction(TTavrelBehavior* Behavior) {
  if (FBehaviorRemovedListeners) FBehaviorRemovedListeners->CallAll(Behavior);
  if (Behavior->FListenWorldChange && FWorld) Behavior->DetachingFromWorld();
  Behavior->DetachingFromParent();
  Behavior->FParent = nullptr;
  InternalRemoveWorldListeningBehavior(Behavior);
  // The cached pointers are compared and cleared directly. UpdateRigidBodyAndColliderCache would
  // search FBehaviors, which still contains the dying behaviour, and could store it again.
  if (static_cast<TTavrelBehavior*>(FCollider) == Behavior) FCollider = nullptr;
  if (static_cast<TTavrelBehavior*>(FRigidBody) == Behavior) FRigidBody = nullptr;
  // FBehaviors drops it when its free notification arrives.
}

void TTavrelTransform::InternalAddWorldListeningBehavior(TTavrelBehavior* Behavior) {
  if (!FWorldListeningBehaviors) FWorldListeningBehaviors = std::make_unique<std::vector<TTavrelBehavior*>>();
  // Duplicates are skipped because two paths lead here. If AttachedToParent turns listening on,
  // SetListenWorldChange adds the behaviour, and InsertBehavior then tries to add it a second
  // time.
  if (std::find(FWorldListeningBehaviors->begin(), FWorldListeningBehaviors->end(), Behavior) ==
      FWorldListeningBehaviors->end())
    FWorldListeningBehaviors->push_back(Behavior);
}

void TTavrelTransform::InternalRemoveWorldListeningBehavior(TTavrelBehavior* Behavior) {
  if (!FWorldListeningBehaviors) return;
  auto& L = *FWorldListeningBehaviors;
  L.erase(std::remove(L.begin(), L.end(), Behavior), L.end());
}

// Recomputed from the whole list after each insertion or removal, since removing one overriding
// behaviour says nothing about the others.
void TTavrelTransform::UpdateBehaviorsNeedBeforeRender() {
  FBehaviorsNeedBeforeRender = false;
  for (TTavrelBehavior* B : FBehaviors)
    if (B->OverridesBeforeRender()) {
      FBehaviorsNeedBeforeRender = true;
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// Finding

TTavrelBehavior* TTavrelTransform::Behaviors(int Index) const {
  // With three behaviours the valid indexes are 0 to 2; unlike in InsertBehavior, the count itself
  // is rejected.
  if (Index < 0 || Index >= BehaviorsCount()) throw EArgumentOutOfRange("Argument out of range");
  return FBehaviors[static_cast<size_t>(Index)];
}

// Returns the first match in list order, descendants of the class included, or null when there is
// none.
TTavrelBehavior* TTavrelTransform::FindBehavior(const TClassInfo& BehaviorClass) const {
  for (TTavrelBehavior* B : FBehaviors)
    if (B->InheritsFrom(BehaviorClass)) return B;
  return nullptr;
}

// Appends to Result without clearing it, which lets the recursion share one vector. A transform's
// own behaviours come before those of its children, depth first.
void TTavrelTransform::CollectBehaviors(const TClassInfo& BehaviorClass, std::vector<TTavrelBehavior*>& Result) const {
  for (TTavrelBehavior* B : FBehaviors)
    if (B->InheritsFrom(BehaviorClass)) Result.push_back(B);
  for (const TTavrelTransform* Child : *FList)
    if (Child) Child->CollectBehaviors(BehaviorClass, Result);
}

std::vector<TTavrelBehavior*> TTavrelTransform::FindAllBehaviors(const TClassInfo& BehaviorClass) const {
  std::vector<TTavrelBehavior*> Result;
  CollectBehaviors(BehaviorClass, Result);
  return Result;
}

void TTavrelTransform::AddBehaviorAddedListener(const TComponentEvent& Callback) {
  // The list is created with the first listener, so code that calls or removes listeners must test
  // it for null.
  if (!FBehaviorAddedListeners) FBehaviorAddedListeners = std::make_unique<TTavrelComponentNotification>(nullptr);
  FBehaviorAddedListeners->Add(Callback);
}

void TTavrelTransform::RemoveBehaviorAddedListener(const TComponentEvent& Callback) {
  if (FBehaviorAddedListeners) FBehaviorAddedListeners->Remove(Callback);
}

void TTavrelTransform::AddBehaviorRemovedListener(const TComponentEvent& Callback) {
  if (!FBehaviorRemovedListeners) FBehaviorRemovedListeners = std::make_unique<TTavrelComponentNotification>(nullptr);
  FBehaviorRemovedListeners->Add(Callback);
}

void TTavrelTransform::RemoveBehaviorRemovedListener(const TComponentEvent& Callback) {
  if (FBehaviorRemovedListeners) FBehaviorRemovedListeners->Remove(Callback);
}

// ---------------------------------------------------------------------------------------------
// Physics hooks

void TTavrelTransform::UpdateRigidBodyAndColliderCache() {
  FRigidBody = FindBehavior<TTavrelRigidBody>();
  FCollider = FindBehavior<TTavrelCollider>();
  // The flags describe descendants, so marking starts at the parent: a collider on a grandchild
  // marks its parent and grandparent but not the grandchild itself. This method only raises the
  // flags and does not clear them.
  if (FCollider)
    for (TTavrelTransform* A = FParent; A; A = A->FParent) A->FSubtreeHasCollider = true;
  if (FRigidBody)
    for (TTavrelTransform* A = FParent; A; A = A->FParent) A->FSubtreeHasRigidBody = true;
}

void TTavrelTransform::SyncRigidBodyTransforms() { SyncRigidBodyTransformsFrom(FSubtreeHasRigidBody); }

void TTavrelTransform::SyncRigidBodyTransformsFrom(bool StartHasRigidBody) {
  // A body that is writing the transform itself is skipped, so its own change is not sent back to
  // it.
  if (FRigidBody && !FRigidBody->InternalWritingTransform() && HasWorldTransform())
    FRigidBody->InternalTransformChanged(WorldTransform());
  if (StartHasRigidBody)
    for (TTavrelTransform* Child : *FList)
      if (Child) Child->SyncRigidBodyTransformsFrom(StartHasRigidBody);
}

void TTavrelTransform::RefreshColliderScales() {
  if (FCollider) FCollider->InternalRefreshScale();
  // Each level tests its own flag, so branches with no collider marked below them are not walked.
  if (FSubtreeHasCollider)
    for (TTavrelTransform* Child : *FList)
      if (Child) Child->RefreshColliderScales();
}

void TTavrelTransform::RefreshRigidBodyFlags() {
  if (FWorld && FWorld->HasPhysicsWorld() && FRigidBody) FRigidBody->InternalRefreshEnabled();
}

void TTavrelTransform::DesignWarningLines(TTavrelStringList& Lines) const {
  TTavrelComponent::DesignWarningLines(Lines);
  const bool HasCollider = FindBehavior<TTavrelCollider>() != nullptr;
  const bool HasBody = FRigidBody != nullptr;
  // Warns when exactly one of the two is present; having neither is fine here.
  if (HasBody != HasCollider)
    Lines.Add("Both TTavrelRigidBody and TTavrelCollider behaviors are required for physics to affect this component.");
  if (HasBody && HasCollider) {
    // A scale of (2, 2, 2) passes, while (2, 2, 3) and (-1, -1, -1) both give the warning.
    const bool Uniform = FScale.X > 0 && FScale.Y > 0 && FScale.Z > 0 && FloatsEqual(FScale.X, FScale.Y) &&
                         FloatsEqual(FScale.X, FScale.Z);
    if (!Uniform)
      Lines.Add("Physics engine only supports a uniform scale: all 3 scale components must be equal and posititive.");
  }
  // A joint beside a body but no collider gets this line as well as the first warning; a joint
  // alone gets just this one.
  if (!(HasBody && HasCollider) && FindBehavior<TTavrelAbstractJoint>())
    Lines.Add("Physics joint only works if also TTavrelRigidBody and TTavrelCollider behaviors are present.");
}


// ---------------------------------------------------------------------------------------------
// Collider visualisation

void StyleColliderVisualization(TTavrelTransform* Primitive) {
  MakeDesignVisualization(Primitive);
  TPrimitiveStyler* Styler = PrimitiveStyler();
  // Without a styler, or for a transform it does not treat as a primitive, only the design marking
  // above is applied.
  if (!Styler || !Styler->IsPrimitive(Primitive)) return;
  TTavrelColor Color = HexToColor("FC9C2D");
  Color.W = 0.8f;
  Styler->SetColor(Primitive, Color);
  Styler->SetMaterial(Primitive, pmUnlit);
  if (TTavrelRenderOptions* Options = Styler->RenderOptions(Primitive)) {
    Options->SetLineWidth(3);
    Options->SetWireframeColor(HexToColorRGB("FC9C2D"));
    Options->SetWireframeEffect(weWireframeOnly);
  }
}

}  // namespace tavrel
