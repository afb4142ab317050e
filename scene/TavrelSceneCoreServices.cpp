// The scene's other services: the light that casts shadow volumes, the whole-scene manifold
// check, preparing resources, the X3D transforms exposed as child transforms, the scene's own
// X3D description for an export, and the deprecated "Spatial" design value.
#include <cmath>
#include <memory>
#include <string>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelTimeUtils.h"
#include "files/TavrelUriUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "scene/TavrelInternalShadowVolumes.h"
#include "scene/TavrelInternalShapeOctree.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The light of the shadow volumes

void TTavrelSceneCore::ComputeMainLightForShadows() {
  // This matrix was stored by MainLightForShadows when it found the light, so the node's location
  // or direction, given in its local space, comes out in the space of the scene.
  const TMatrix4& T = FMainLightForShadowsTransform;
  if (auto* Positional = dynamic_cast<TAbstractPositionalLightNode*>(FMainLightForShadowsNode)) {
    // The fourth component tells the two kinds of light apart: 1 marks a point, 0 below marks a
    // direction. A light at (0, 0, 0) under a translation of (1, 2, 3) gives (1, 2, 3, 1).
    FMainLightForShadows = Vector4FromVector3(T.TransformPoint(Positional->FdLocation->Value()), 1);
  } else if (auto* Directional = dynamic_cast<TAbstractDirectionalLightNode*>(FMainLightForShadowsNode)) {
    TVector3 Direction = T.TransformDirection(Directional->FdDirection->Value());
    // A zero vector has no length to divide by and is passed on as it is. Otherwise (0, -2, 0)
    // becomes (0, -1, 0), stored with 0 as the fourth component.
    if (Direction.Length() != 0) Direction = Direction.Normalize();
    FMainLightForShadows = Vector4FromVector3(Direction, 0);
  } else {
    // The exception leaves MainLightForShadows before its validity flag is set, so the next call
    // searches the graph again.
    throw EInternalError(Format("TTavrelSceneCore.MainLightForShadows: light node \"%s\" cannot be used to cast "
                                "shadows, it has no position and no direction",
                                FMainLightForShadowsNode->X3DType()));
  }
}

// Answers from the cached search while fvMainLightForShadows is set. When there is no such light
// the result is false and AMainLightPosition keeps what the caller had in it.
bool TTavrelSceneCore::MainLightForShadows(TVector4& AMainLightPosition) {
  if (!FValidities.Contains(fvMainLightForShadows)) {
    // Cleared before the search because the callback writes it only on success; a light found by
    // an earlier search would otherwise still count.
    FMainLightForShadowsExists = false;
    if (FRootNode)
      FRootNode->Traverse(
          TAbstractPunctualLightNode::StaticClassInfo(),
          TTraversingFunc::FromCallable(
              this, [this](TX3DNode* Node, TX3DGraphTraverseStateStack* StateStack, const TTraverseParentInfo*,
                           bool&) -> void* {
                auto* Light = static_cast<TAbstractPunctualLightNode*>(Node);
                // A light must have both fields on to be taken: casting shadow volumes is not
                // enough without being marked as the main one.
                if (!Light->FdShadowVolumes->Value() || !Light->FdShadowVolumesMain->Value()) return nullptr;
                FMainLightForShadowsNode = Light;
                // The matrix is copied from the top of the traversal state, which describes this
                // light only while it is being visited. Node and matrix must both be stored before
                // ComputeMainLightForShadows, which takes no parameters and reads them from the
                // fields.
                FMainLightForShadowsTransform = StateStack->Top()->Transformation.Transform;
                FMainLightForShadowsExists = true;
                ComputeMainLightForShadows();
                return Light;
              }));
    // Set even when no light was found, so a scene without one is not traversed again on each
    // call.
    FValidities.Include(fvMainLightForShadows);
  }
  if (FMainLightForShadowsExists) AMainLightPosition = FMainLightForShadows;
  return FMainLightForShadowsExists;
}

// ---------------------------------------------------------------------------------------------
// Whole-scene manifold

bool TTavrelSceneCore::DetectedWholeSceneManifold(bool Force) {
  // Forcing just drops the validity flag; the block below then computes and stores the answer as
  // on a first call.
  if (Force) FValidities.Exclude(fvDetectedWholeSceneManifold);
  if (!FValidities.Contains(fvDetectedWholeSceneManifold)) {
    const TTavrelProfilerTime Measure =
        Profiler().Start(Format("Calculate DetectedWholeSceneManifold \"%s\" (%s)", Name(), UrlForDisplay(FUrl)));
    // Timed apart from the profiler, since the number of seconds decides below whether anything is
    // logged: a detection of 0.05 s stays silent, one of 0.2 s is reported.
    const TTimerValue Start = ReadTimer();
    FDetectedWholeSceneManifold = DetectWholeSceneManifold(FShapes->TraverseList(false));
    const double Seconds = TimerSecondsSince(Start);
    Profiler().Stop(Measure);
    if (Seconds > 0.1) {
      LogWriteNoCategory(Format("Auto-detecting WholeSceneManifold on scene %s %s took %f seconds.", Name(),
                                UrlForDisplay(FUrl), Seconds));
      if (FDetectedWholeSceneManifold)
        LogWriteNoCategory(
            "  Moreover, the detection was successfull. Consider setting RenderOptions.WholeSceneManifold to skip "
            "this detection in the future.");
    }
    FValidities.Include(fvDetectedWholeSceneManifold);
  }
  return FDetectedWholeSceneManifold;
}

// ---------------------------------------------------------------------------------------------
// Resources

void TTavrelSceneCore::PrepareResources(TPrepareResourcesOptions Options, TPrepareParams& Params) {
  TX3DEventsEngine::PrepareResources(Options, Params);
  // The returned box is dropped here, as are the octrees below: the calls are made for the work
  // they do, so that it is done during preparation.
  if (Options.Contains(prBoundingBox)) ShapesLocalBoundingBox();
  if (Options.Contains(prShadowVolume))
    for (TShape* Shape : FShapes->TraverseList(false)) Shape->InternalShadowVolumes()->PrepareResources();
  if (Options.Contains(prSpatial)) {
    OctreeRendering();
    OctreeDynamicCollisions();
    for (TShape* Shape : FShapes->TraverseList(false)) Shape->InternalOctreeTriangles();
  }
}

// ---------------------------------------------------------------------------------------------
// Exposed transforms

TExposedTransform::TExposedTransform(TTavrelSceneCore* ParentScene, TTransformNode* Node, TTavrelTransform* Child)
    : FFreeObserver(std::make_unique<TFreeNotificationObserver>(nullptr)),
      FNode(Node),
      FTransformFunctionality(Node->TransformFunctionality()),
      FChild(Child),
      FParentScene(ParentScene) {
  FFreeObserver->SetEnableFreeingFromNotification(true);
  FFreeObserver->OnFreeNotification =
      TFreeNotificationObserver::TFreeNotificationEvent(this, &TExposedTransform::ChildFreed);
  // Observing starts last, when the callback and the permission to free the observer from inside
  // it are already in place.
  FFreeObserver->SetObserved(Child);
}

// The observer goes with the item, but the child transform does not: it belongs to its owner
// component and stays in the scene's list.
TExposedTransform::~TExposedTransform() = default;

// The removal destroys this object, so no member may be touched after it.
void TExposedTransform::ChildFreed(TFreeNotificationObserver* Sender) {
  (void)Sender;
  // Frees this item (and its observer, which allows it from its notification).
  FParentScene->InternalRemoveExposedTransform(this);
}

// Copies the node's current transformation to the child: the one accumulated above the node, then
// the node's own, split into translation, rotation and scale.
void TExposedTransform::Synchronize() {
  int32_t Count = 0;
  const TTransformation* Above = FParentScene->NodeTransformation(FNode, Count);
  // One occurrence is needed for a definite answer. With 0 there is nothing to read, with 2 or
  // more there is no telling which one to follow; in both cases the child keeps its last
  // transformation.
  if (Count != 1 || !Above) {
    // This can be reached on each synchronization, so the flag limits the message to one per item.
    if (!FWarningDone) {
      FWarningDone = true;
      LogWarningNoCategory(
          Format(Count == 0 ? "Exposed transformation (bone) \"%s\" is not present in the shapes tree (which usually "
                              "means it has no shapes), transformation is not updated"
                            : "Exposed transformation (bone) \"%s\" is present mutliple times in the shapes tree, it "
                              "has no single transformation",
                 FNode->X3DName()));
    }
    return;
  }
  // Worked on as a copy, because Above points to data of the scene that must not take in the
  // node's own transformation.
  TTransformation T = *Above;
  if (FTransformFunctionality) FTransformFunctionality->ApplyTransform(T);
  TVector3 Translation, Scale;
  TVector4 Rotation;
  MatrixDecompose(T.Transform, Translation, Rotation, Scale);
  FChild->SetTranslation(Translation);
  FChild->SetRotation(Rotation);
  FChild->SetScale(Scale);
}

// Finds the item by address. Erasing it destroys it and invalidates the iterator, hence the
// immediate return; an item not in the list is ignored.
void TExposedTransformList::Remove(TExposedTransform* Item) {
  for (auto It = Items.begin(); It != Items.end(); ++It)
    if (It->get() == Item) {
      Items.erase(It);
      return;
    }
}

void TTavrelSceneCore::InternalRemoveExposedTransform(TExposedTransform* Item) { FExposedTransforms.Remove(Item); }

// Turns an X3D name into a component name of ASCII letters, digits and underscores. With an empty
// prefix "Bone.001" becomes "Bone_001" and "3rd" becomes "_3rd".
std::string TTavrelSceneCore::ExposedTransformChildName(const std::string& X3DName) const {
  std::string Name = X3DName;
  for (char& C : Name) {
    const bool Letter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
    // The test is made byte by byte, so a UTF-8 letter of two bytes becomes two underscores.
    if (!Letter && !(C >= '0' && C <= '9') && C != '_') C = '_';
  }
  std::string Result = FExposeTransformsPrefix + Name;
  // Checked after the prefix is added, as the prefix may supply the valid first letter. When
  // prefix and name are both empty the result is "_".
  const char First = Result.empty() ? '\0' : Result[0];
  if (!((First >= 'A' && First <= 'Z') || (First >= 'a' && First <= 'z') || First == '_')) Result = "_" + Result;
  return Result;
}

// Brings the items in line with FExposeTransforms by mark and sweep: items still wanted get the
// new generation number, new ones are made with it, and the rest are dropped at the end.
void TTavrelSceneCore::UpdateExposedTransforms() {
  const uint32_t Generation = ++FExposedTransforms.Generation;
  if (!FRootNode) {
    FExposedTransforms.Items.clear();
    return;
  }
  for (int32_t I = 0; I < FExposeTransforms.Count(); ++I) {
    const std::string& X3DName = FExposeTransforms[I];
    if (X3DName.empty()) continue;
    const std::string ChildName = ExposedTransformChildName(X3DName);
    bool Known = false;
    for (const auto& Item : FExposedTransforms.Items)
      if (Item->Child()->Name() == ChildName) {
        // Stamping the item keeps it from the sweep below. A name listed twice also ends here the
        // second time, so it gets one item.
        Item->Generation = Generation;
        Known = true;
        break;
      }
    if (Known) continue;
    // With fnNilOnMissing a missing name gives null, so one wrong name costs a warning and the
    // remaining names are still handled.
    auto* Node = static_cast<TTransformNode*>(
        FRootNode->FindNodeByName(TTransformNode::StaticClassInfo(), X3DName, TFindNodeOptions{fnNilOnMissing}));
    if (!Node) {
      LogWarningNoCategory(Format("No TTransformNode (bone) named \"%s\" found in model", X3DName));
      continue;
    }
    TTavrelTransform* Child = nullptr;
    // A child of that name may already be there, for example one left behind when its item was
    // dropped, and is reused instead of doubled. The list can hold null entries.
    for (TTavrelTransform* C : List())
      if (C && C->Name() == ChildName) {
        Child = C;
        break;
      }
    if (!Child) {
      // Owned by the scene's owner; a scene without one owns the child itself (else nothing
      // would free it).
      Child = new TTavrelTransform(Owner() ? Owner() : static_cast<TComponent*>(this));
      Child->SetName(ChildName);
      Add(Child);
    }
    auto Item = std::make_unique<TExposedTransform>(this, Node, Child);
    Item->Generation = Generation;
    // Gives the child its pose at once, without waiting for the next SynchronizeExposedTransforms.
    Item->Synchronize();
    FExposedTransforms.Items.push_back(std::move(Item));
  }
  // Going backwards, an erase shifts only entries already checked. The test comes before the
  // decrement, so with 3 items the unsigned index takes 2, 1, 0 and stops. The child transforms
  // themselves stay in the scene.
  for (size_t I = FExposedTransforms.Items.size(); I-- > 0;)
    if (FExposedTransforms.Items[I]->Generation != Generation)
      FExposedTransforms.Items.erase(FExposedTransforms.Items.begin() + static_cast<std::ptrdiff_t>(I));
}

void TTavrelSceneCore::SynchronizeExposedTransforms() {
  for (const auto& Item : FExposedTransforms.Items) Item->Synchronize();
}

void TTavrelSceneCore::SetExposeTransformsPrefix(const std::string& Value) {
  if (Value == FExposeTransformsPrefix) return;
  FExposeTransformsPrefix = Value;
  // UpdateExposedTransforms recognizes its items by the child's name, so the children are renamed
  // along with the prefix; otherwise the next update would drop these items and add new children.
  for (const auto& Item : FExposedTransforms.Items)
    Item->Child()->SetName(ExposedTransformChildName(Item->Node()->X3DName()));
}

// ---------------------------------------------------------------------------------------------
// Export and design files

TX3DNode* TTavrelSceneCore::InternalBuildNodeInside() {
  // The result is a new node that the caller must take over, or null when there is no URL to refer
  // to.
  if (FUrl.empty()) return nullptr;
  auto Inline = std::make_unique<TInlineNode>(Name() + "_Scene");
  Inline->FdUrl->Items().Add(FUrl);
  bool Exported = false;
  if (!FAutoAnimation.empty() && FRootNode)
    if (const TX3DExportList* Exports = FRootNode->ExportedNames())
      for (int32_t I = 0; I < Exports->Count() && !Exported; ++I) {
        const TX3DExport* E = Exports->Items(I);
        // An alias replaces the node's own name for the outside: a node "Walk" exported as "W"
        // matches the auto animation "W", not "Walk". An export without alias or node compares as
        // an empty name.
        const std::string ExportName =
            !E->ExportedAlias.empty() ? E->ExportedAlias : (E->ExportedNode() ? E->ExportedNode()->X3DName() : "");
        Exported = ExportName == FAutoAnimation;
      }
  // When the animation is not exported there is nothing to import, and the Inline alone is enough.
  if (!Exported) return Inline.release();
  auto Group = std::make_unique<TGroupNode>(Name() + "_Group");
  auto Import = std::make_unique<TX3DImport>();
  // The import refers to the Inline by name, read here while the unique pointer still holds it.
  // For a scene "Hero" with "Walk" the Inline is "Hero_Scene" and the animation is imported as
  // "Hero_Walk".
  Import->InlineNodeName = Inline->X3DName();
  Import->ImportedNodeName = FAutoAnimation;
  Import->ImportedNodeAlias = Name() + "_" + FAutoAnimation;
  Group->FdChildren->Add(Inline.release());
  Group->AddImport(Import.release());
  return Group.release();
}

void TTavrelSceneCore::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TX3DEventsEngine::SerializeExtra(SerializationProcess);
  // A design that stored a non-empty "Spatial" set gets precise collisions turned on; an empty or
  // absent set leaves the property as it was.
  if (SerializationProcess.InternalHasNonEmptySet("Spatial")) {
    LogWarningNoCategory(Format("Scene %s: Spatial property is deprecated, use PreciseCollisions instead", Name()));
    SetPreciseCollisions(true);
  }
}

}  // namespace tavrel
