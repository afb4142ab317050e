// Transform designs loaded by URL and references to other transforms.
#include "transform/TavrelTransformDesign.h"

#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

TAVREL_ENUM_DEFINE(TReferenceTransformation, rtIgnoreTransform, rtIgnoreTranslation, rtDoNotIgnore)

TTavrelTransform* LoadTransformDesign(const std::string& Url, TComponent* Owner) {
  // Owner may already hold components. Their number is the mark down to which a failed load is
  // undone, so with 3 before and 8 after, only the last 5 are deleted.
  const int Before = Owner ? Owner->ComponentCount() : 0;
  TComponent* Root = LoadDesignFromUrl(Url, Owner);
  // The class is checked at run time before the static cast, which checks nothing itself. A null
  // root falls through to the error below.
  if (Root && Root->InheritsFrom(TTavrelTransform::StaticClassInfo())) return static_cast<TTavrelTransform*>(Root);
  // The name is copied now, because Root is deleted before the message is built.
  const std::string ClassName = Root ? Root->ClassName() : "nil";
  // Free what the load made: the new components of Owner (from the last), or the lone root.
  if (Owner) {
    while (Owner->ComponentCount() > Before) delete Owner->Components(Owner->ComponentCount() - 1);
  } else {
    // Without an owner the root is the only handle on what was loaded. For a null root the delete
    // does nothing.
    delete Root;
  }
  throw EInvalidCast(Format("Invalid class typecast: the root of the design \"%s\" is %s, not TTavrelTransform",
                            UrlForDisplay(Url), ClassName));
}

// ---------------------------------------------------------------------------------------------
// TTavrelTransformDesign

namespace {
// How many designs are being loaded inside each other now.
int GDesignDepth = 0;
}  // namespace

// The container is made once and stays for the life of this object; SetUrl() only changes what is
// inside it. It is owned by this component and marked transient, so saving the surrounding design
// skips the loaded content.
TTavrelTransformDesign::TTavrelTransformDesign(TComponent* Owner) : TTavrelTransform(Owner) {
  FDesignRootObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FDesignRootObserver->OnFreeNotification = {this, &TTavrelTransformDesign::DesignRootFreed};
  FContainer = new TTavrelTransform(this);
  FContainer->MakeTransient();
  Add(FContainer);
}

TTavrelTransformDesign::~TTavrelTransformDesign() = default;

void TTavrelTransformDesign::Publish(TPropertyTable& T) {
  using C = TTavrelTransformDesign;
  T.String("Url", &C::Url, &C::SetUrl);
  T.String("RevertUrl", &C::RevertUrl, &C::SetRevertUrl);
}

// Runs when the root is freed, whether by SetUrl() or by someone else, so DesignRoot() never
// returns a dangling pointer.
void TTavrelTransformDesign::DesignRootFreed(TFreeNotificationObserver* Sender) { FDesignRoot = nullptr; }

// Replaces the content in a fixed order: free the old, store the URL, load, and only then set the
// fields. When loading throws, the old content is already gone, FUrl holds the new value, and
// DesignRoot() is null. Setting the same URL again then returns at the first test, without another
// attempt.
void TTavrelTransformDesign::SetUrl(const std::string& Value) {
  if (Value == FUrl) return;
  if (FDesignOwner) {
    TComponent* OldOwner = FDesignOwner;
    // Cleared before the delete, so code that runs while the components are being freed finds no
    // pointer to a dying owner.
    FDesignOwner = nullptr;
    delete OldOwner;  // frees the loaded components; the observer clears the root
  }
  FUrl = Value;
  if (Value.empty()) return;
  // Loading a design can set the Url of a nested design and so enter this method again before the
  // outer call ends. The outermost call sees 0 and the 64th level sees 63, so the 65th is refused.
  // Without the limit, a design that includes itself would recurse until the stack ran out.
  if (GDesignDepth >= MaxDesignDepth)
    throw EMaximumTransformDesignDepth(
        Format("Exceeded maximum depth (%d) when loading TTavrelTransformDesign within TTavrelTransformDesign. It is "
               "possible that TTavrelTransformDesign references its own design",
               MaxDesignDepth));
  ++GDesignDepth;
  // A separate owner holds everything from this load, so one delete removes it all without
  // touching the container or other components of this object.
  auto* NewOwner = new TComponent(this);
  TTavrelTransform* Root = nullptr;
  try {
    Root = LoadTransformDesign(Value, NewOwner);
  } catch (...) {
    // The count must go down on the error path as well, or each failed load would leave less depth
    // for later ones. Deleting NewOwner frees whatever was already made, and FDesignOwner has not
    // been set yet.
    --GDesignDepth;
    delete NewOwner;
    throw;
  }
  --GDesignDepth;
  FDesignOwner = NewOwner;
  FDesignRoot = Root;
  // Observing starts before the root joins the container, so FDesignRoot is already guarded when
  // the content becomes part of the tree.
  FDesignRootObserver->SetObserved(Root);
  FContainer->Add(Root);
}

// ---------------------------------------------------------------------------------------------
// TTavrelTransformReference

TTavrelTransformReference::TTavrelTransformReference(TComponent* Owner) : TTavrelTransform(Owner) {
  FReferenceObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FReferenceObserver->OnFreeNotification = {this, &TTavrelTransformReference::ReferenceFreed};
  FRevertReferenceObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FRevertReferenceObserver->OnFreeNotification = {this, &TTavrelTransformReference::RevertReferenceFreed};
  FContainer = new TTavrelTransform(this);
  FContainer->MakeTransient();
  // The target is listed here a second time while it stays a child of its real parent. If the
  // container took over as its parent, its world matrix would follow this reference instead.
  FContainer->SetChildrenTakeParent(false);
  Add(FContainer);
}

TTavrelTransformReference::~TTavrelTransformReference() = default;

void TTavrelTransformReference::Publish(TPropertyTable& T) {
  using C = TTavrelTransformReference;
  T.Object("Reference", &C::Reference, &C::SetReference);
  T.Object("RevertReference", &C::RevertReference, &C::SetRevertReference);
  // The default given here has to match the initial value of FReferenceTransformation in the
  // class.
  T.Enum("ReferenceTransformation", &C::ReferenceTransformation, &C::SetReferenceTransformation, rtIgnoreTransform);
}

TPropertyGroups TTavrelTransformReference::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Reference" || PropertyName == "ReferenceTransformation") return TPropertyGroups{pgBasic};
  return TTavrelTransform::PropertyGroups(PropertyName);
}

void TTavrelTransformReference::ReferenceFreed(TFreeNotificationObserver* Sender) {
  FReference = nullptr;
  FCachedInverseValid = false;
}

void TTavrelTransformReference::RevertReferenceFreed(TFreeNotificationObserver* Sender) { FRevertReference = nullptr; }

namespace {

// Walks depth first through everything below Root, but does not compare Root itself, which is why
// SetReference() tests for that separately. The container of a reference lists its target, so the
// walk follows other references too: if A holds a reference to B, and B holds this one, choosing A
// is found and refused.
bool SubtreeContains(const TTavrelTransform* Root, const TTavrelTransform* Item) {
  for (const TTavrelTransform* Child : Root->List())
    if (Child && (Child == Item || SubtreeContains(Child, Item))) return true;
  return false;
}

}  // namespace

// All checks come before the first change, so an exception leaves the previous target in place.
// Null is accepted and clears the reference.
void TTavrelTransformReference::SetReference(TTavrelTransform* Value) {
  if (Value == FReference) return;
  if (Value) {
    if (Value == this)
      throw Exception(Format("TTavrelTransformReference (%s) cannot have a Reference set to itself", Name()));
    // A reference to an ancestor would put the ancestor inside itself, and drawing or measuring it
    // would never end.
    if (SubtreeContains(Value, this))
      throw Exception(Format("Cannot make a reference to %s (%s), as it is a parent of %s (TTavrelTransformReference)",
                             Value->Name(), Value->ClassName(), Name()));
    // Worlds are compared only when both are known, so a reference can be set while one side is
    // not in a world yet, as happens during loading.
    if (Value->World() && World() && Value->World() != World())
      throw Exception(Format(
          "Cannot make a reference to %s (%s), as it is in a different viewport than %s (TTavrelTransformReference)",
          Value->Name(), Value->ClassName(), Name()));
  }
  // The old target has to leave the container while FReference still points to it.
  if (FReference) FContainer->Remove(FReference);
  FReference = Value;
  FCachedInverseValid = false;
  FReferenceObserver->SetObserved(Value);
  if (Value) FContainer->Add(Value);
}

void TTavrelTransformReference::SetRevertReference(TTavrelTransform* Value) {
  if (Value == FRevertReference) return;
  FRevertReference = Value;
  FRevertReferenceObserver->SetObserved(Value);
}

// Gives the container the transformation that cancels the chosen part of the target's own. It is
// const because LocalBoundingBox() needs it; it changes the child and the mutable cache only.
void TTavrelTransformReference::UpdateContainer() const {
  if (!FReference) {
    FCachedInverseValid = false;
    return;
  }
  switch (FReferenceTransformation) {
    // The container gets the inverse of the target's local matrix, so the two multiply to identity
    // and the content appears at this reference's own place. A target at (5, 0, 0) puts the
    // container at (-5, 0, 0).
    case rtIgnoreTransform: {
      const TMatrix4& M = FReference->LocalInverseTransform();
      // An unchanged inverse means the container is already set, which saves decomposing the
      // matrix on each draw. The comparison is exact, so even a tiny move of the target is
      // followed.
      if (FCachedInverseValid && TMatrix4::PerfectlyEquals(M, FCachedInverse)) return;
      FCachedInverse = M;
      TVector3 T, S;
      TVector4 R;
      MatrixDecompose(M, T, R, S);
      FContainer->SetTranslation(T);
      FContainer->SetRotation(R);
      FContainer->SetScale(S);
      FCachedInverseValid = true;
      break;
    }
    case rtIgnoreTranslation:
      // Only the position is cancelled; the target's rotation and scale still show.
      FContainer->SetTranslation(-FReference->Translation());
      FContainer->SetRotation(TVector4{});
      FContainer->SetScale(TVector3{1, 1, 1});
      // The container no longer matches the cached inverse. Without this, switching back to
      // rtIgnoreTransform with an unmoved target would take the early return and leave these
      // values in place.
      FCachedInverseValid = false;
      break;
    case rtDoNotIgnore:
      FContainer->SetTranslation(TVector3{});
      FContainer->SetRotation(TVector4{});
      FContainer->SetScale(TVector3{1, 1, 1});
      FCachedInverseValid = false;
      break;
  }
}

// The container is brought up to date at the moment of use, since the target may have moved since
// the last draw and nothing here is notified of that.
void TTavrelTransformReference::RenderLocal(TRenderParams& Params) {
  UpdateContainer();
  TTavrelTransform::RenderLocal(Params);
}

TBox3D TTavrelTransformReference::LocalBoundingBox() const {
  UpdateContainer();
  return TTavrelTransform::LocalBoundingBox();
}

}  // namespace tavrel
