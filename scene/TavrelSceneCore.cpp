/*
 * Turns an X3D node graph into a tree of shapes, lights, sensors and transform items, and keeps
 * the lists, stacks and caches derived from that graph. Loading ends in ChangedAll, as do requests
 * for a full rebuild: it takes the old tree apart, walks the graph from the root with
 * TChangedAllTraverser, and takes back old shapes and transform items whose place is met again.
 * The traverser writes straight into the scene's lists, so these are emptied before the walk, and
 * the steps that need them complete (global lights, named animations, shadow maps, headlight) come
 * after it. Nodes point at their scene and tree items point at nodes, so freeing a node, a shape
 * or the whole graph first removes the pointers that would dangle.
 */
#include "scene/TavrelSceneCore.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "scene/TavrelInternalShapeOctree.h"
#include "scene/TavrelShapes.h"
#include "transform/TavrelRootTransform.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// What the rebuild asks of a node's class, found once per class

namespace {

// The bits are not exclusive, and the traversal relies on that: a fog node reaches its own branch
// only if nkBindable is set beside nkFog, and VRML 1.0 geometry carries nkGeometry and
// nkGeometryVrml1 together, 1 | 2 = 3.
enum TNodeKindFlag : uint32_t {
  nkGeometry = 1u << 0,
  nkGeometryVrml1 = 1u << 1,
  nkShapeNode = 1u << 2,
  nkLight = 1u << 3,
  nkSwitch = 1u << 4,
  nkLOD = 1u << 5,
  nkBillboard = 1u << 6,
  nkBackground = 1u << 7,
  nkFog = 1u << 8,
  nkNavigationInfo = 1u << 9,
  nkViewpoint = 1u << 10,
  nkBindable = 1u << 11,
  nkProximitySensor = 1u << 12,
  nkVisibilitySensor = 1u << 13,
  nkScreenEffect = 1u << 14,
  nkInline = 1u << 15,
  nkRoot = 1u << 16,
  nkTimeSensor = 1u << 17,
  nkKeySensor = 1u << 18
};

// Runs one inheritance test per flag, 19 in all, which is why the result is cached by class. A new
// flag needs its row in the table below, or it is never set.
uint32_t ComputeNodeKind(const TClassInfo& C) {
  const std::pair<const TClassInfo*, uint32_t> Classes[] = {
      {&TAbstractGeometryNode::StaticClassInfo(), nkGeometry},
      {&TAbstractGeometryNode_1::StaticClassInfo(), nkGeometryVrml1},
      {&TShapeNode::StaticClassInfo(), nkShapeNode},
      {&TAbstractLightNode::StaticClassInfo(), nkLight},
      {&TSwitchNode::StaticClassInfo(), nkSwitch},
      {&TLODNode::StaticClassInfo(), nkLOD},
      {&TBillboardNode::StaticClassInfo(), nkBillboard},
      {&TAbstractBackgroundNode::StaticClassInfo(), nkBackground},
      {&TFogNode::StaticClassInfo(), nkFog},
      {&TNavigationInfoNode::StaticClassInfo(), nkNavigationInfo},
      {&TAbstractViewpointNode::StaticClassInfo(), nkViewpoint},
      {&TAbstractBindableNode::StaticClassInfo(), nkBindable},
      {&TProximitySensorNode::StaticClassInfo(), nkProximitySensor},
      {&TVisibilitySensorNode::StaticClassInfo(), nkVisibilitySensor},
      {&TScreenEffectNode::StaticClassInfo(), nkScreenEffect},
      {&TInlineNode::StaticClassInfo(), nkInline},
      {&TX3DRootNode::StaticClassInfo(), nkRoot},
      {&TTimeSensorNode::StaticClassInfo(), nkTimeSensor},
      {&TAbstractKeyDeviceSensorNode::StaticClassInfo(), nkKeySensor},
  };
  // A class that matches no row keeps 0. Such a node still passes through the traversal, where its
  // transform or bounded functionality may give it an item.
  uint32_t Kind = 0;
  for (const auto& [Class, Flag] : Classes)
    if (C.InheritsFrom(*Class)) Kind |= Flag;
  return Kind;
}

// The kinds of the classes met so far (a graph has few classes), the recent ones in a small
// table by class address: a traversal meets its few classes in turn.
class TNodeKindCache {
 public:
  // Looks in the small table first, then in the full list, and computes the flags only for a class
  // met for the first time. Both later ways refresh the small table's slot.
  uint32_t Kind(const TX3DNode* Node) {
    const TClassInfo* C = &Node->ClassInfo();
    // The low four address bits are dropped and the rest is taken modulo 64. A class at 0x1230
    // gives 0x123 = 291, slot 35; one at 0x1630 gives 355, also slot 35. The two then displace
    // each other, so the stored address has to be compared before the flags are used. The
    // reference stays valid while FKinds grows, because FRecent is a fixed array.
    std::pair<const TClassInfo*, uint32_t>& Recent = FRecent[(reinterpret_cast<uintptr_t>(C) >> 4) % RecentCount];
    if (Recent.first == C) return Recent.second;
    for (const auto& [Class, K] : FKinds)
      if (Class == C) {
        Recent = {C, K};
        return K;
      }
    // The class goes into both stores: the list keeps it for good, the slot only until another
    // class with the same slot number comes by.
    const uint32_t K = ComputeNodeKind(*C);
    FKinds.emplace_back(C, K);
    Recent = {C, K};
    return K;
  }

 private:
  static constexpr size_t RecentCount = 64;
  std::vector<std::pair<const TClassInfo*, uint32_t>> FKinds;
  // Empty slots hold a null class, which can't equal the address of a real class, so a fresh table
  // gives no false hit.
  std::pair<const TClassInfo*, uint32_t> FRecent[RecentCount] = {};
};

// One cache serves all scenes of the process. A lookup writes to it without a lock, so traversals
// that use it have to run one at a time.
TNodeKindCache& NodeKinds() {
  static TNodeKindCache Cache;
  return Cache;
}

// The "visible" of a node's bounded functionality (true for the kinds without one).
bool BoundedVisible(const TBoundedNodeFunctionality* F) {
  // dynamic_cast of a null pointer gives null, so a null F falls through both tests and counts as
  // visible.
  if (auto* G = dynamic_cast<const TAbstractGroupingNode::TAbstractGroupingNodeBoundedFunctionality*>(F))
    return G->Visible();
  if (auto* I = dynamic_cast<const TInlineNode::TInlineNodeBoundedFunctionality*>(F)) return I->Visible();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The traversal of a full rebuild: makes the shape-tree items of the nodes met, in one group.

class TTavrelSceneCore::TChangedAllTraverser {
 public:
  // The traverser borrows the scene and the group. A new one is made on the stack for each group
  // that gets its own traversal, so the group that receives items follows the nesting of the
  // graph.
  TChangedAllTraverser(TTavrelSceneCore* AParentScene, TShapeTreeGroup* AShapesGroup, bool AActive)
      : ParentScene(AParentScene), ShapesGroup(AShapesGroup), Active(AActive) {}

  TTavrelSceneCore* ParentScene;
  TShapeTreeGroup* ShapesGroup;
  // False below a switch child that isn't chosen or an LOD level that isn't the current one. Items
  // are still made there, but no bindable node is pushed or listed and no global light is
  // collected.
  bool Active;

  // The returned function refers to this object, so the traverser must outlive the traversal it is
  // passed to.
  TTraversingFunc Func() { return TTraversingFunc(this, &TChangedAllTraverser::Traverse); }

  // The result is null on every path. What steers the walk is TraverseIntoChildren, set to false
  // by the branches that have handled the children themselves.
  void* Traverse(TX3DNode* Node, TX3DGraphTraverseStateStack* StateStack, const TTraverseParentInfo* ParentInfo,
                 bool& TraverseIntoChildren);

 private:
  void Add(TShapeTree* Item) { ShapesGroup->Children().Add(Item); }
  // Node's children traversed into Group (a new traverser) instead of by the outer traversal.
  void OwnTraversal(TX3DNode* Node, TShapeTreeGroup* Group, bool AActive, TX3DGraphTraverseStateStack* StateStack,
                    const TTraverseParentInfo* ParentInfo, bool& TraverseIntoChildren) {
    // The children are walked with the state stack as it stands, so they see the transformation of
    // Node. Clearing the flag afterwards keeps the outer traversal from visiting them a second
    // time and adding their items to the outer group too.
    TChangedAllTraverser Child(ParentScene, Group, AActive);
    Node->TraverseIntoChildren(StateStack, TX3DNode::StaticClassInfo(), Child.Func(), ParentInfo);
    TraverseIntoChildren = false;
  }
  // One child node traversed into Group, below Parent.
  void ChildTraversal(TX3DNode* Parent, TX3DNode* Child, TShapeTreeGroup* Group, bool AActive,
                      TX3DGraphTraverseStateStack* StateStack, const TTraverseParentInfo* ParentInfo) {
    // A null child adds nothing, but the caller has already added its group. An empty group stays
    // in its place and the numbering of the later ones is kept.
    if (!Child) return;
    TChangedAllTraverser T(ParentScene, Group, AActive);
    // The walk starts at the child itself, so Parent has to be linked in by hand. Without it the
    // chain would skip a level, and the geometry test, which looks at the direct parent, would see
    // the wrong node.
    const TTraverseParentInfo Info{Parent, ParentInfo};
    Child->TraverseWithStack(StateStack, TX3DNode::StaticClassInfo(), T.Func(), &Info);
  }
  void Bindable(TX3DNode* Node, uint32_t Kind, TX3DGraphTraverseState* State);
};

// Handles the three groups of bindable nodes differently: backgrounds and fogs go on a stack and
// get an item, navigation infos go on a stack only, viewpoints are also counted and listed.
// Inactive nodes and those inside an Inline are left out of all of it.
void TTavrelSceneCore::TChangedAllTraverser::Bindable(TX3DNode* Node, uint32_t Kind, TX3DGraphTraverseState* State) {
  if (!Active || State->InsideInline > 0) return;
  TTavrelSceneCore* S = ParentScene;
  if (Kind & (nkBackground | nkFog)) {
    if (Kind & nkBackground)
      S->FBackgroundStack->PushIfEmpty(static_cast<TAbstractBackgroundNode*>(Node), true);
    else
      S->FFogStack->PushIfEmpty(static_cast<TFogNode*>(Node), true);
    auto* Item = new TBindableInstance(S);
    Item->SetNode(static_cast<TAbstractBindableNode*>(Node));
    Add(Item);
  } else if (Kind & nkNavigationInfo) {
    S->FNavigationInfoStack->PushIfEmpty(static_cast<TNavigationInfoNode*>(Node), true);
  } else if (Kind & nkViewpoint) {
    auto* V = static_cast<TAbstractViewpointNode*>(Node);
    // An empty initial name matches every viewpoint, otherwise only those of that name are
    // counted. With no name and index 2, the viewpoints met first and second count as 0 and 1 and
    // the third is pushed. With the name "Top" and index 1, it is the second viewpoint called
    // "Top". An index past the last match pushes none here.
    if (S->FInitialViewpointName.empty() || S->FInitialViewpointName == V->X3DName()) {
      if (static_cast<uint32_t>(S->FViewpointsSeen) == S->FInitialViewpointIndex) S->FViewpointStack->PushIfEmpty(V, true);
      ++S->FViewpointsSeen;
    }
    // The list and the tree take each viewpoint that gets this far, whether or not its name
    // matched above.
    S->FViewpoints.Add(V);
    auto* Item = new TViewpointInstance(S);
    Item->SetNode(V);
    Add(Item);
  }
}

// The first matching branch wins, so the order of the tests matters. Switch and LOD nodes have
// bounded functionality as well and must be caught before the general test at the end, which would
// make a plain group of them. A node that matches nothing leaves TraverseIntoChildren alone, and
// its children's items land in the current group.
void* TTavrelSceneCore::TChangedAllTraverser::Traverse(TX3DNode* Node, TX3DGraphTraverseStateStack* StateStack,
                                                       const TTraverseParentInfo* ParentInfo,
                                                       bool& TraverseIntoChildren) {
  TTavrelSceneCore* S = ParentScene;
  TX3DGraphTraverseState* State = StateStack->Top();
  TNodeKindCache& Kinds = NodeKinds();
  const uint32_t Kind = Kinds.Kind(Node);
  // This comes before all the branches because several return early. Even geometry that makes no
  // shape has to be told which scene it belongs to.
  S->AssociateTraversed(Node, Kind);

  if (Kind & nkGeometry) {
    // VRML 1.0 geometry stands on its own in the graph; other geometry makes a shape only directly
    // below a shape node. Geometry met as the traversal's first node has no ParentInfo and, unless
    // it is VRML 1.0, is passed over.
    const bool Counts = (Kind & nkGeometryVrml1) || (ParentInfo && (Kinds.Kind(ParentInfo->Node) & nkShapeNode));
    if (!Counts) return nullptr;
    auto* Geometry = static_cast<TAbstractGeometryNode*>(Node);
    // Every skin makes its joint matrices from the joints as they stand, not only after a
    // joint's change: a fresh scene of a posed graph draws the pose.
    if (State->Skin) {
      S->FScheduledSkinUpdates.AddIfMissing(State->Skin);
      S->FSkinNodes.AddIfMissing(State->Skin);
    }
    // Triangles for collisions are wanted only if the scene keeps the dynamic collision structure
    // and no enclosing node has turned collisions off for this place.
    const bool Collides = S->FSpatial.Contains(ssDynamicCollisions) && State->InsideIgnoreCollision == 0;
    if (TShape* Reused = S->ReuseShape(Geometry, *State, ParentInfo)) {
      Add(Reused);
      // A reused shape still has the setting of its earlier place, so it is written in both cases,
      // also to switch the triangles off. A new shape below is told only when it collides.
      Reused->SetSpatial(Collides ? TShapeSpatialStructures{ssTriangles} : TShapeSpatialStructures{});
      return nullptr;
    }
    // The shape gets its own copy of the state, since the one on the stack changes as the
    // traversal goes on.
    TShape* Shape = S->CreateShape(Geometry, new TX3DGraphTraverseState(*State), ParentInfo);
    Add(Shape);
    if (Collides) Shape->SetSpatial(TShapeSpatialStructures{ssTriangles});
    return nullptr;
  }

  if (Kind & nkLight) {
    auto* Light = static_cast<TAbstractLightNode*>(Node);
    // A light casting shadows (also one whose shadows were written without telling) has its
    // shadow maps set up by this rebuild.
    if (S->FShadowMaps && Light->FdShadows->Value()) S->FShadowMapsChanged = true;
    // Only active lights of scope 0 are global. They are gathered here and added to the shapes
    // after the traversal, because shapes met before the light would otherwise miss it.
    if (Active && Light->LightScope() == 0) {
      TLightInstance Instance;
      Light->CreateLightInstance(Instance, State->Transformation);
      S->FGlobalLights.Add(Instance);
    }
    auto* Item = new TLightShapeTreeInstance(S);
    Item->SetNode(Light);
    Add(Item);
    return nullptr;
  }

  if (Kind & nkSwitch) {
    auto* Switch = static_cast<TSwitchNode*>(Node);
    auto* Item = new TShapeTreeSwitch(S);
    Item->SwitchNode = Switch;
    Item->SetGroupNode(Switch);
    Item->BoundedFunctionality = Switch->BoundedFunctionality();
    Add(Item);
    const TX3DNodeList& Children = Switch->FdChildren->ItemsList();
    const int32_t Choice = Switch->FdWhichChoice->Value();
    for (int32_t I = 0; I < Children.Count(); ++I) {
      auto* Group = new TShapeTreeGroup(S);
      Item->Children().Add(Group);
      ChildTraversal(Switch, Children.Items(I), Group, Active && Choice == I, StateStack, ParentInfo);
    }
    TraverseIntoChildren = false;
    return nullptr;
  }

  if (Kind & nkLOD) {
    auto* LOD = static_cast<TLODNode*>(Node);
    auto* Item = new TShapeTreeLOD(S);
    Item->LODNode = LOD;
    Item->SetGroupNode(LOD);
    Item->BoundedFunctionality = LOD->BoundedFunctionality();
    // Copied from the state now, because after this node the stack moves on to other
    // transformations.
    Item->InverseTransform = State->Transformation.InverseTransform;
    Add(Item);
    S->FShapeLODs.push_back(Item);
    const TX3DNodeList& Children = LOD->FdChildren->ItemsList();
    for (int32_t I = 0; I < Children.Count(); ++I) {
      auto* Group = new TShapeTreeGroup(S);
      Item->Children().Add(Group);
      // The item is new, so Level is still the value it was constructed with, and that value
      // decides which child is traversed as active in this rebuild.
      ChildTraversal(LOD, Children.Items(I), Group, Active && Item->Level == I, StateStack, ParentInfo);
    }
    TraverseIntoChildren = false;
    return nullptr;
  }

  if (TTransformFunctionality* Transform = Node->TransformFunctionality()) {
    // An item from the old tree is preferred. It already has its functionality and its link to the
    // node; everything that depends on the place in the graph is written again below for both
    // cases.
    TShapeTreeTransform* Item = S->ReuseTransformItem(Node, Transform);
    if (!Item) {
      Item = new TShapeTreeTransform(S);
      Item->SetTransformFunctionality(Transform);
      Item->AssociateNode(Node);
    }
    Item->BoundedFunctionality = Node->BoundedFunctionality();
    // The state before the node's own transformation (a root node has none).
    TX3DGraphTraverseState* Before = (Kind & nkRoot) || StateStack->Count() < 2 ? State : StateStack->PreviousTop();
    // The top of the stack already includes the node's own transformation, so the state below it
    // is stored. With an outer translation of 10 and the node's own of 5, the top holds 15 and the
    // item keeps 10, the base from which a later change of the node can be applied.
    Item->TransformState()->Assign(*Before);
    Add(Item);
    if (Kind & nkBillboard) S->FBillboardNodes.AddIfMissing(Node);
    OwnTraversal(Node, Item, Active, StateStack, ParentInfo, TraverseIntoChildren);
    return nullptr;
  }

  if (Kind & nkBindable) {
    Bindable(Node, Kind, State);
    return nullptr;
  }

  if (Kind & nkProximitySensor) {
    auto* Item = new TProximitySensorInstance(S);
    Item->SetNode(static_cast<TProximitySensorNode*>(Node));
    Item->InverseTransform = State->Transformation.InverseTransform;
    // The item is new at each rebuild, so a sensor that was active starts again as inactive.
    Item->IsActive = false;
    Add(Item);
    S->FProximitySensors.push_back(Item);
    return nullptr;
  }

  if (Kind & nkVisibilitySensor) {
    auto* Visibility = static_cast<TVisibilitySensorNode*>(Node);
    auto* Item = new TVisibilitySensorInstance(S);
    Item->SetNode(Visibility);
    Item->Transform = State->Transformation.Transform;
    // The sensor's box is moved by the transformation of this place. A sensor used at several
    // places has one instance per place, all collected under the same node below.
    Item->Box = Visibility->Box().Transform(Item->Transform);
    Add(Item);
    S->FVisibilitySensors.Instances(Visibility).push_back(Item);
    return nullptr;
  }

  if (Kind & nkScreenEffect) {
    S->FScreenEffectNodes.Add(Node);
    return nullptr;
  }

  if (Kind & nkInline) {
    auto* Inline = static_cast<TInlineNode*>(Node);
    // Set before the test, so the outer traversal stays out of the node whether or not its content
    // is there. An Inline without content adds nothing to the tree.
    TraverseIntoChildren = false;
    if (Inline->Inlined()) {
      auto* Group = new TShapeTreeGroup(S);
      Group->BoundedFunctionality = Inline->BoundedFunctionality();
      Group->SetGroupNode(Inline);
      Add(Group);
      ChildTraversal(Inline, Inline->Inlined(), Group, Active, StateStack, ParentInfo);
    }
    return nullptr;
  }

  if (TBoundedNodeFunctionality* Bounded = Node->BoundedFunctionality()) {
    // A visible grouping node gets no item: its children go straight into the surrounding group,
    // which keeps the tree shallow. An invisible one needs a group that carries its bounded
    // functionality, so that everything below can be treated as hidden. Active is passed on
    // unchanged, since visibility and activity are separate questions.
    if (!BoundedVisible(Bounded)) {
      auto* Group = new TShapeTreeGroup(S);
      Group->BoundedFunctionality = Bounded;
      Group->SetGroupNode(Node);
      Add(Group);
      OwnTraversal(Node, Group, Active, StateStack, ParentInfo, TraverseIntoChildren);
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

TTavrelSceneCore::TTavrelSceneCore(TComponent* Owner) : TX3DEventsEngine(Owner) {
  TX3DNode::SetShapeTreeNodeFreedHook(&ShapeTreeNodeFreed);
  // The tree exists from here until the destructor, empty or not, so the other methods use FShapes
  // without a null test. ReplaceShapes keeps this by putting a new tree in the old one's place.
  FShapes = std::make_unique<TShapeTreeGroup>(this);
  FBackgroundStack = std::make_unique<TBackgroundStack>(this);
  FFogStack = std::make_unique<TFogStack>(this);
  FNavigationInfoStack = std::make_unique<TNavigationInfoStack>(this);
  FViewpointStack = std::make_unique<TViewpointStack>(this);
  FAnimationsList = std::make_unique<TTavrelStringList>();
  FAnimationsList->SetCaseSensitive(true);
  FUrlWatch.Init(TSimpleNotifyEvent(this, &TTavrelSceneCore::ReloadUrl));
  UpdateSpatial();
}

TTavrelSceneCore::~TTavrelSceneCore() {
  // BeforeDestruction freed the graph; a scene torn down without it (never on the heap) does it
  // here.
  if (FRootNode || FRootNodeCacheOrigin) FreeRootNode();
  FUrlWatch.Finish(FUrl);
  // The tree first, while everything its items call back into still exists.
  FreeDetachedShapes();
  // The tree goes before the octrees and, by the rules of C++, before the remaining members, which
  // its items may still reach while they are destroyed.
  FShapes.reset();
  FreeOctrees();
}

// Each entry names a getter and a setter, so a value set through the table has the setter's side
// effects; ShadowMaps, for one, asks for a full rebuild.
void TTavrelSceneCore::Publish(TPropertyTable& T) {
  using C = TTavrelSceneCore;
  T.Float("DefaultAnimationTransition", &C::DefaultAnimationTransition, &C::SetDefaultAnimationTransition, 0.0f);
  T.Bool("TimePlaying", &C::TimePlaying, &C::SetTimePlaying, true);
  T.Float("TimePlayingSpeed", &C::TimePlayingSpeed, &C::SetTimePlayingSpeed, 1.0f);
  T.Bool("PreciseCollisions", &C::PreciseCollisions, &C::SetPreciseCollisions, false);
  T.Bool("ProcessEvents", &C::ProcessEvents, &C::SetProcessEvents, false);
  T.String("Url", &C::Url, &C::SetUrl);
  T.Bool("ShadowMaps", &C::ShadowMaps, &C::SetShadowMaps, true);
  T.Integer("ShadowMapsDefaultSize", &C::ShadowMapsDefaultSize, &C::SetShadowMapsDefaultSize, 256);
  T.Integer("InitialViewpointIndex", &C::InitialViewpointIndex, &C::SetInitialViewpointIndex, 0);
  T.String("InitialViewpointName", &C::InitialViewpointName, &C::SetInitialViewpointName);
  T.Bool("AnimateOnlyWhenVisible", &C::AnimateOnlyWhenVisible, &C::SetAnimateOnlyWhenVisible, false);
  T.Integer("AnimateSkipTicks", &C::AnimateSkipTicks, &C::SetAnimateSkipTicks, 0);
  T.String("AutoAnimation", &C::AutoAnimation, &C::SetAutoAnimation);
  T.Bool("AutoAnimationLoop", &C::AutoAnimationLoop, &C::SetAutoAnimationLoop, true);
  T.StringList("ExposeTransforms", &C::ExposeTransforms, &C::SetExposeTransforms);
  T.String("ExposeTransformsPrefix", &C::ExposeTransformsPrefix, &C::SetExposeTransformsPrefix);
  T.Bool("Cache", &C::Cache, &C::SetCache, false);
}

// The names are compared as text with those given in Publish, so a property renamed there has to
// be renamed here as well. A name that isn't listed gets its groups from the base class.
TPropertyGroups TTavrelSceneCore::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Url",
                                      "ProcessEvents",
                                      "AutoAnimation",
                                      "DefaultAnimationTransition",
                                      "PreciseCollisions",
                                      "ExposeTransforms",
                                      "TimePlaying",
                                      "TimePlayingSpeed",
                                      "Cache"};
  for (const char* N : Basic)
    if (PropertyName == N) return TPropertyGroups{pgBasic};
  return TX3DEventsEngine::PropertyGroups(PropertyName);
}

// The graph is freed while the object is still whole. Once the destructor runs, virtual calls no
// longer reach a derived class.
void TTavrelSceneCore::BeforeDestruction() {
  FreeRootNode();
  SetProcessEvents(false);
  FUrlWatch.Finish(FUrl);
  TX3DEventsEngine::BeforeDestruction();
}

void TTavrelSceneCore::Loaded() {
  TX3DEventsEngine::Loaded();
  if (!FPendingUrl.empty()) {
    // The copy is needed because SetUrl takes a reference and may itself write FPendingUrl.
    // Clearing the member first leaves no stale request behind.
    const std::string U = FPendingUrl;
    FPendingUrl.clear();
    SetUrl(U);
  }
  if (!FAutoAnimationLoop)
    LogWarningNoCategory(Format(
        "AutoAnimationLoop is deprecated, but you set it to false on \"%s\". In future engine versions, "
        "AutoAnimationLoop may behave as always = true, and AutoAnimation will be renamed to just Animation and "
        "changing it will always cause a looping animation. Use PlayAnimation('my_anim',false) from code to play "
        "animation without looping.",
        Name()));
  // Both updates come after the load above, when the graph's animations and nodes are known.
  // Exposed transforms were not updated while the component was loading, so this call catches up.
  UpdateAutoAnimation(false);
  UpdateExposedTransforms();
}

// The copy gets the URL and a deep copy of the graph, which it owns. The other published
// properties keep the values the constructor gives them. The URL is recorded without loading it,
// because the graph comes from this scene; a scene without a root gives an empty clone that still
// has the URL.
TTavrelSceneCore* TTavrelSceneCore::Clone(TComponent* AOwner) {
  auto* Result = new TTavrelSceneCore(AOwner);
  Result->FUrlWatch.ChangeUrl(Result->FUrl, FUrl);
  if (FRootNode) Result->LoadFromNode(static_cast<TX3DRootNode*>(FRootNode->DeepCopy()), true);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Loading and the root node

void TTavrelSceneCore::Load(const std::string& AUrl, TSceneLoadOptions Options) {
  const TTavrelProfilerTime Measure = Profiler().Start(Format("Loading \"%s\" (TTavrelSceneCore)", UrlForDisplay(AUrl)));
  // A local destructor stops the measurement, so that the throwing paths below end it too.
  struct TStop {
    const TTavrelProfilerTime& Time;
    ~TStop() { Profiler().Stop(Time); }
  } Stop{Measure};
  TX3DRootNode* NewRoot = nullptr;
  TX3DNode* CacheOrigin = nullptr;
  // An empty URL leaves both pointers null, and the call at the end then empties the scene.
  if (!AUrl.empty()) {
    TX3DNodesCache* NodesCache = SharedNodesCache();
    std::unique_ptr<TX3DNode> Loaded;
    if (FCache) {
      if (!NodesCache) throw EX3DError("The X3D node cache is not made (RegisterX3DNodes was not called)");
      // The cached original stays held for as long as the scene uses its copy. It is given back in
      // FreeRootNode, or below if the load fails.
      CacheOrigin = NodesCache->LoadNode(AUrl);
      try {
        Loaded.reset(CacheOrigin->DeepCopy());
      } catch (...) {
        NodesCache->FreeNode(CacheOrigin);
        throw;
      }
    } else if (NodesCache && NodesCache->Contains(AUrl)) {
      // With Cache off, an entry that is already there is only copied. CacheOrigin stays null, so
      // nothing is given back later.
      Loaded.reset(NodesCache->CopyCachedNode(AUrl));
    } else {
      Loaded.reset(LoadNode(AUrl));
    }
    NewRoot = dynamic_cast<TX3DRootNode*>(Loaded.get());
    if (!NewRoot) {
      // The scene itself hasn't been touched yet, so a failed load keeps the old graph and the old
      // URL. The copy made above is freed by its unique_ptr.
      if (CacheOrigin) NodesCache->FreeNode(CacheOrigin);
      throw EX3DError(Format("Model \"%s\" does not give a root node", UrlForDisplay(AUrl)));
    }
    Loaded.release();
  }
  FUrlWatch.ChangeUrl(FUrl, AUrl);
  SetRootNodeAndChangedAll(NewRoot, CacheOrigin, true, Options);
}

// Shows a graph made elsewhere and leaves the URL alone. AOwnsRootNode decides whether
// FreeRootNode deletes the root; a null Root empties the scene.
void TTavrelSceneCore::LoadFromNode(TX3DRootNode* Root, bool AOwnsRootNode, TSceneLoadOptions Options) {
  SetRootNodeAndChangedAll(Root, nullptr, AOwnsRootNode, Options);
}

// The common end of every load. Events are off while one graph replaces the other, and the rebuild
// runs at once, not scheduled, because resetting the time and starting the automatic animation
// need the new tree and animation list.
void TTavrelSceneCore::SetRootNodeAndChangedAll(TX3DRootNode* Root, TX3DNode* CacheOrigin, bool AOwnsRootNode,
                                                TSceneLoadOptions Options) {
  const bool OldProcessEvents = FProcessEvents;
  SetProcessEvents(false);
  FreeRootNode();
  FRootNode = Root;
  FRootNodeCacheOrigin = CacheOrigin;
  FOwnsRootNode = AOwnsRootNode;
  // These three flags are read by the rebuild below and cleared in it: shadow maps are set up
  // afresh, the headlight is taken from the new graph, and transitions count as teleports.
  FShadowMapsChanged = true;
  FHeadlightOnDirty = true;
  FForceTeleportTransitions = true;
  ChangedAll(false);
  if (!Options.Contains(slDisableResetTime)) ResetTimeAtLoad();
  SetProcessEvents(OldProcessEvents);
  UpdateAutoAnimation(false);
}

// Takes the graph away in a fixed order: first what was derived from the nodes, then the hold on
// the cached original, then the nodes' link to the scene, and the nodes themselves last. It may be
// called without a graph, and then only the derived state is cleared.
void TTavrelSceneCore::FreeRootNode() {
  ClearNodeDerivedState(false);
  PointingDeviceClear();
  if (FRootNodeCacheOrigin) {
    if (TX3DNodesCache* NodesCache = SharedNodesCache()) NodesCache->FreeNode(FRootNodeCacheOrigin);
    FRootNodeCacheOrigin = nullptr;
  }
  TX3DRootNode* Root = FRootNode;
  // The member is emptied before the nodes are deleted, so InternalNodeFreeing returns at its
  // first test for each of them and does not search the lists once per node.
  FRootNode = nullptr;
  if (!Root) return;
  // The lists that name nodes and fields of the graph; the next rebuild fills them again.
  FViewpoints.Clear();
  FGlobalLights.Clear();
  FAnimationsList->Clear();
  FAnimationAffectedFields.clear();
  FTimeSensorsSeen.clear();
  // The nodes forget this scene (a node that another scene kept stays with it): those that
  // outlive the graph (held elsewhere too) never call back into a freed scene.
  Root->EnumerateNodes(TX3DNodeProc::FromCallable(this,
                                                  [this](TX3DNode* N) {
                                                    if (N->Scene() == this) N->SetScene(nullptr);
                                                  }),
                       false);
  // A root the scene doesn't own lives on, and the stacks may go on naming its nodes until the
  // next rebuild checks them.
  if (FOwnsRootNode) {
    // The stacks would hold freed nodes until the next rebuild.
    FBackgroundStack->Clear();
    FFogStack->Clear();
    FNavigationInfoStack->Clear();
    FViewpointStack->Clear();
    delete Root;
  }
}

// Unlike a load, this keeps the time and the automatic animation as they are and only asks for a
// rebuild, which may wait for the end of a changes block.
void TTavrelSceneCore::SetRootNode(TX3DRootNode* Value) {
  if (Value == FRootNode) return;
  FreeRootNode();
  FRootNode = Value;
  ScheduleChangedAll(false);
}

void TTavrelSceneCore::SetUrl(const std::string& Value) {
  if (Value == FUrl) return;
  // While properties are being read, those that affect loading, such as Cache, may not have their
  // values yet. The URL waits for Loaded, a later one replaces an earlier one, and Url goes on
  // giving the old value until then.
  if (IsLoading() || ComponentState().Contains(csLoading)) {
    FPendingUrl = Value;
    return;
  }
  Load(Value);
}

// ---------------------------------------------------------------------------------------------
// The full rebuild

void TTavrelSceneCore::InternalShapeDetached(TShape* Shape) {
  // A shape of a tree being taken apart or freed goes with it.
  TShapeTreeGroup* Parent = Shape->Parent();
  // The second test leaves alone the shapes that a running rebuild has taken out of the old tree
  // and may still take back.
  if (!Parent || Shape->InternalAwaitingReuse()) return;
  // The triangles it had under the pointer went with its octree.
  FPointingDeviceOverItem = nullptr;
  if (TTavrelAbstractRootTransform* W = World())
    if (!W->ComponentState().Contains(csDestroying) && W->InternalOnNodesFree) W->InternalOnNodesFree(this);
  // Room is made before the shape leaves its parent. If the push after Extract had to allocate and
  // threw, the shape would belong to nobody.
  FDetachedShapes.reserve(FDetachedShapes.size() + 1);
  Parent->Children().Extract(Shape);
  // The shape isn't deleted here. It waits in this list until FreeDetachedShapes, called when the
  // derived state is cleared and in the destructor.
  FDetachedShapes.push_back(Shape);
  // Only the cached values that depend on the set of shapes become invalid; each is computed again
  // when next asked for.
  FValidities.Exclude(fvBoundingBox).Exclude(fvShapesActiveVisibleCount).Exclude(fvMainLightForShadows);
  FreeOctrees();
  VisibleChange(TVisibleChanges{vcGeometry, vcNonGeometry});
}

namespace {

// Removes every occurrence and keeps the order of the rest. Only addresses are compared, so the
// node itself isn't read.
void EraseNode(std::vector<TX3DNode*>& List, const TX3DNode* Node) {
  List.erase(std::remove(List.begin(), List.end(), Node), List.end());
}

void EraseLights(TLightInstancesList* Lights, const TX3DNode* Node) {
  if (!Lights) return;
  // Runs from the end because a deletion moves the later items down: in a list A, B, B it deletes
  // index 2, then 1, and skips none. The signed index makes an empty list start at -1 and end at
  // once.
  for (int64_t I = Lights->Count() - 1; I >= 0; --I)
    if (Lights->Items(I).Node == Node) Lights->Delete(I);
}

// The classes of the nodes a traverse state (or a shape's list of shadow maps) names besides
// its shape and appearance.
bool NamedByStates(const TX3DNode* Node) {
  // A cheap class test that spares most nodes the walk over the whole tree. It has to cover each
  // class whose nodes ForgetStateNode removes; one handled there but not listed here would leave a
  // dangling pointer in the states.
  const TClassInfo& C = Node->ClassInfo();
  return C.InheritsFrom(TAbstractLightNode::StaticClassInfo()) ||
         C.InheritsFrom(TAbstractPointingDeviceSensorNode::StaticClassInfo()) ||
         C.InheritsFrom(THAnimHumanoidNode::StaticClassInfo()) || C.InheritsFrom(TSkinNode::StaticClassInfo()) ||
         C.InheritsFrom(TClipPlaneNode::StaticClassInfo()) || C.InheritsFrom(TLocalFogNode::StaticClassInfo()) ||
         C.InheritsFrom(TEffectNode::StaticClassInfo()) || C.InheritsFrom(TGeneratedShadowMapNode::StaticClassInfo()) ||
         Vrml1StateSlotOf(Node) >= 0;
}

// State stops naming Node (a VRML 1.0 slot falls back to the slot's default node).
void ForgetStateNode(TX3DGraphTraverseState* State, TX3DNode* Node) {
  // A shape whose proxy hasn't been made has no proxy state, so null is an ordinary input.
  if (!State) return;
  EraseLights(State->Lights(), Node);
  EraseNode(State->PointingDeviceSensors().Raw(), Node);
  if (State->Humanoid == Node) State->Humanoid = nullptr;
  if (State->Skin == Node) State->Skin = nullptr;
  if (State->LocalFog == Node) State->LocalFog = nullptr;
  if (TX3DNodeList* Effects = State->Effects()) EraseNode(Effects->Raw(), Node);
  if (TClipPlaneList* Planes = State->ClipPlanes())
    for (int64_t I = Planes->Count() - 1; I >= 0; --I)
      if (Planes->Items(I).Node == Node) Planes->Delete(I);
  // The slot is negative for nodes that aren't VRML 1.0 state nodes. A slot holding another node
  // is left as it is.
  const int32_t Slot = Vrml1StateSlotOf(Node);
  if (Slot >= 0 && State->Vrml1State().Slot(Slot) == Node)
    State->Vrml1State().SetSlot(Slot, DefaultVrml1State().Slot(Slot));
}

// Func for every item of the tree below Item (Item too).
template <class F>
void ForEachTreeItem(TShapeTree* Item, const F& Func) {
  // The item comes before its children, and the children are iterated in place, so Func must not
  // add or remove items.
  Func(Item);
  if (auto* Group = dynamic_cast<TShapeTreeGroup*>(Item))
    for (TShapeTree* Child : Group->Children()) ForEachTreeItem(Child, Func);
}

}  // namespace

// Called while Node can still be read: its class and functionality decide which lists are
// searched. Each list, stack and state that may name it drops it, so that the tree can go on being
// used without a rebuild.
void TTavrelSceneCore::InternalNodeFreeing(TX3DNode* Node) {
  // Without a root there is nothing to forget; FreeRootNode clears these lists itself before it
  // deletes the graph.
  if (!FRootNode) return;
  TX3DBindableStack* Stacks[] = {FBackgroundStack.get(), FFogStack.get(), FNavigationInfoStack.get(),
                                 FViewpointStack.get()};
  for (TX3DBindableStack* Stack : Stacks) Stack->NodeFreeing(Node);
  EraseNode(FViewpoints.Raw(), Node);
  EraseLights(&FGlobalLights, Node);
  for (TX3DNodeList* List : {&FBillboardNodes, &FScreenEffectNodes, &FScheduledSkinUpdates, &FSkinNodes,
                             &FScheduledHumanoidUpdates, &FKeySensorNodes,
                             static_cast<TX3DNodeList*>(&FPointingDeviceActiveSensors),
                             static_cast<TX3DNodeList*>(&FPointingDeviceOverSensors)})
    EraseNode(List->Raw(), Node);
  for (int64_t I = FGeneratedTextures.Count() - 1; I >= 0; --I)
    if (FGeneratedTextures.Items(I).TextureNode == Node) FGeneratedTextures.Delete(I);
  if (TTimeDependentFunctionality* Time = Node->TimeFunctionality())
    FTimeDependentList.erase(std::remove(FTimeDependentList.begin(), FTimeDependentList.end(), Time),
                             FTimeDependentList.end());
  if (Node->ClassInfo().InheritsFrom(TTimeSensorNode::StaticClassInfo())) {
    FTimeSensorsSeen.erase(std::remove(FTimeSensorsSeen.begin(), FTimeSensorsSeen.end(), Node), FTimeSensorsSeen.end());
    // The same sensor can be listed under its own name and under export names, so the search
    // doesn't stop at the first hit. The list stores untyped pointers made from TTimeSensorNode*,
    // and the comparison has to go through that type, because a cast between bases may change the
    // address.
    for (int32_t I = FAnimationsList->Count() - 1; I >= 0; --I)
      if (FAnimationsList->Objects(I) == static_cast<void*>(static_cast<TTimeSensorNode*>(Node)))
        FAnimationsList->Delete(I);
    if (FCurrentAnimation == Node) FCurrentAnimation = nullptr;
    if (FNewPlayingAnimationNode == Node) FNewPlayingAnimationNode = nullptr;
    if (FPreviousPlayingAnimation == Node) FPreviousPlayingAnimation = nullptr;
  }
  // A field knows its parent as the interface type. Converting once here makes both sides of the
  // comparison point at the same part of the object.
  const auto* Parent = static_cast<const TX3DNodeInterface*>(Node);
  FAnimationAffectedFields.erase(std::remove_if(FAnimationAffectedFields.begin(), FAnimationAffectedFields.end(),
                                                [Parent](TX3DField* F) { return F->ParentNode() == Parent; }),
                                 FAnimationAffectedFields.end());
  if (Node->ClassInfo().InheritsFrom(TVisibilitySensorNode::StaticClassInfo()))
    FVisibilitySensors.Erase(static_cast<TVisibilitySensorNode*>(Node));
  // The shapes whose place lay below the node (USEd elsewhere, they live on) forget it.
  if (!FShapesByAncestorValid) {
    // The index from ancestor node to shape is built at the first need and used again while it is
    // valid, so freeing many nodes in a row doesn't walk the tree for each. A shape whose parent,
    // grandparent and great-grandparent are all set adds three entries.
    FShapesByAncestor.clear();
    ForEachTreeItem(FShapes.get(), [this](TShapeTree* Item) {
      if (!Item->InternalIsShape()) return;
      auto* Shape = static_cast<TShape*>(Item);
      for (const TX3DNode* N :
           {Shape->GeometryParentNode(), Shape->GeometryGrandParentNode(), Shape->GeometryGrandGrandParentNode()})
        if (N) FShapesByAncestor.emplace(N, Shape);
    });
    FShapesByAncestorValid = true;
  }
  // A node that is no shape's ancestor gives an empty range. An ancestor entered twice for one
  // shape makes two calls for it.
  const auto [Begin, End] = FShapesByAncestor.equal_range(Node);
  for (auto It = Begin; It != End; ++It) It->second->InternalForgetAncestor(Node);
  if (NamedByStates(Node)) {
    // The states of the shapes (and proxies) and of the transform items.
    ForEachTreeItem(FShapes.get(), [Node](TShapeTree* Item) {
      if (Item->InternalIsShape()) {
        auto* Shape = static_cast<TShape*>(Item);
        ForgetStateNode(Shape->OriginalState(), Node);
        ForgetStateNode(Shape->ProxyStateIfMade(), Node);
        if (TX3DNodeList* Maps = Shape->OriginalShadowMaps()) EraseNode(Maps->Raw(), Node);
      } else if (auto* T = dynamic_cast<TShapeTreeTransform*>(Item)) {
        ForgetStateNode(T->TransformState(), Node);
      }
    });
  }
}

void TTavrelSceneCore::FreeDetachedShapes() {
  std::vector<TShape*> Shapes;
  // The list is moved out first, so a shape detached while these are being deleted lands in the
  // empty member list, not in the vector being iterated.
  Shapes.swap(FDetachedShapes);
  for (TShape* Shape : Shapes) delete Shape;
}

void TTavrelSceneCore::ReplaceShapes() {
  // The items waiting for their transform change go with the old tree.
  FTransformationDirty.clear();
  // The assignment puts the new, empty tree in place and destroys the old one with its items.
  FShapes = std::make_unique<TShapeTreeGroup>(this);
}

void TTavrelSceneCore::FreeOctrees() {
  FOctreeRendering.reset();
  FOctreeDynamicCollisions.reset();
}

// Runs the rebuild at once, even inside a changes block. Taking the request first means that an
// outer block with a pending rebuild doesn't repeat it, unless another is asked for meanwhile.
void TTavrelSceneCore::ChangedAll(bool OnlyAdditions) {
  FChangesSchedule.Take();
  // A rebuild asked for while this one runs (say by an event that binding sends) waits for its
  // end: the tree being built must not be replaced under the traversal.
  FChangesSchedule.Begin();
  try {
    ChangedAllInside(OnlyAdditions);
  } catch (...) {
    // The depth must be lowered on this path too. A request that became due is dropped, so no new
    // rebuild starts while the exception is on its way; inside an outer block it stays pending for
    // that block's end.
    if (FChangesSchedule.End()) FChangesSchedule.Take();
    throw;
  }
  EndChangesSchedule();
}

void TTavrelSceneCore::ChangedAllInside(bool OnlyAdditions) {
  const TTavrelProfilerTime Measure = Profiler().Start("ChangedAll for " + Name() + " from " + UrlForDisplay(FUrl));
  ++FInsideChangedAllCount;
  // The destructor lowers the counter and stops the measurement on each way out, also when the
  // traversal throws.
  struct TEnd {
    int32_t& Count;
    const TTavrelProfilerTime& Time;
    ~TEnd() {
      --Count;
      Profiler().Stop(Time, true, true);
    }
  } End{FInsideChangedAllCount, Measure};

  if (LogChanges) LogWrite("X3D changes", Format("ChangedAll (OnlyAdditions: %s)", OnlyAdditions ? "True" : "False"));
  // An Inline whose url or load was written without telling loads what they name now, as after
  // a told write: the state made from the old content goes first, then the content. The outer
  // one first (its new content holds no stale Inline).
  if (FRootNode && TInlineNode::AnyExists()) {
    const auto Stale = [](TX3DNode* N) -> void* {
      auto* Inline = dynamic_cast<TInlineNode*>(N);
      return Inline && Inline->LoadedOtherFields() ? Inline : nullptr;
    };
    bool Cleared = false;
    // The search starts again from the root after each reload, because the new content replaces
    // nodes the earlier search had walked. The loop ends when no Inline is stale.
    while (auto* Inline = static_cast<TInlineNode*>(
               FRootNode->SearchNodes(TX3DNodeSearchProc::FromCallable(&Stale, Stale), false))) {
      // Done once, before the first reload frees nodes that the tree and the lists still name. It
      // also replaces the tree, so this rebuild finds no old items to take back.
      if (!Cleared) ClearNodeDerivedState(false);
      Cleared = true;
      Inline->ReloadIfWritten();
    }
  }
  // The tree is kept at this point because its items are about to be taken apart for reuse.
  ClearNodeDerivedState(true);
  DoGeometryChanged(TGeometryChanges{gcAll}, nullptr);

  TX3DBindableStack* Stacks[] = {FBackgroundStack.get(), FFogStack.get(), FNavigationInfoStack.get(),
                                 FViewpointStack.get()};
  for (TX3DBindableStack* Stack : Stacks) Stack->BeginChangesSchedule();
  try {
    // This has to come before the traversal, where PushIfEmpty depends on whether a stack still
    // holds something.
    for (TX3DBindableStack* Stack : Stacks) Stack->CheckForDeletedNodes(FRootNode, true);

    FValidities = {};
    // The old tree is taken apart instead of freed: the traversal below takes back the shapes and
    // transform items of the places it meets again, and what it does not meet goes after it.
    FTransformationDirty.clear();
    FShapes->InternalTakeApart(FOldItems);
    FOldItemsReused = 0;
    // Free is called right after a complete traversal, and the destructor covers the case where
    // the traversal throws. With 8 items taken apart and 8 taken back the list is simply emptied;
    // with 7 taken back the leftover one has to be found and freed.
    struct TFreeNotReused {
      std::vector<TShapeTree*>& Items;
      size_t& Reused;
      // Every item taken back (nothing changed): nothing to look for.
      void Free() {
        if (Reused == Items.size())
          Items.clear();
        else
          FreeShapeTreeItemsNotReused(Items);
      }
      ~TFreeNotReused() { Free(); }
    } FreeNotReused{FOldItems, FOldItemsReused};
    FShapeLODs.clear();
    FGlobalLights.Clear();
    FViewpoints.Clear();
    FAnimationsList->Clear();
    FAnimationAffectedFields.clear();
    FDetectAffectedFieldsNeeded = false;
    IncreaseStateHash();

    if (FRootNode) {
      // The traverser and the association pass count and collect into these members, so they start
      // afresh for each traversal.
      FViewpointsSeen = 0;
      FTimeSensorsSeen.clear();
      FGeneratedTexturesSeen = false;
      TChangedAllTraverser Traverser(this, FShapes.get(), true);
      // The stack is shared and may already hold states. Its depth is remembered, a clear state is
      // pushed, and afterwards it is popped to that depth: if it held 2 states and a throw leaves
      // 6, four are removed.
      TX3DGraphTraverseStateStack& Stack = GlobalTraverseStateStack();
      const int32_t Depth = Stack.Count();
      Stack.PushClear();
      try {
        FRootNode->TraverseWithStack(&Stack, TX3DNode::StaticClassInfo(), Traverser.Func(), nullptr);
      } catch (...) {
        while (Stack.Count() > Depth) Stack.Pop();
        throw;
      }
      while (Stack.Count() > Depth) Stack.Pop();

      // Only now are all global lights known. Each is added to every shape's state, inactive
      // shapes included, since a switch may activate them later.
      if (FGlobalLights.Count() != 0)
        FShapes->Traverse(TShapeTraverseFunc::FromCallable(this,
                                                           [this](TShape* Shape) {
                                                             // A proxy made during the traversal has a
                                                             // copy of the state without them.
                                                             TX3DGraphTraverseState* Proxy = Shape->ProxyStateIfMade();
                                                             for (int64_t I = 0; I < FGlobalLights.Count(); ++I) {
                                                               Shape->OriginalState()->AddLight(FGlobalLights[I]);
                                                               if (Proxy) Proxy->AddLight(FGlobalLights[I]);
                                                             }
                                                           }),
                          false);

      // A walk over the whole graph, made only if AssociateNode met a time sensor that asks for
      // it.
      if (FDetectAffectedFieldsNeeded) DetectAffectedFields(FRootNode, FAnimationAffectedFields);
    }
    // Old items stay associated with their nodes until they are freed, which is how reuse finds
    // them. They must be gone before later steps look up items by node, as NodeTransformation
    // does, or old places would be counted with the new ones.
    FreeNotReused.Free();

    // During loading this is left to Loaded, which runs the same update at its end.
    if (!IsLoading()) UpdateExposedTransforms();
    DoGeometryChanged(TGeometryChanges{gcAll}, nullptr);
    VisibleChange(TVisibleChanges{vcGeometry, vcNonGeometry});
    if (OnViewpointsChanged) OnViewpointsChanged(this);
    DetectNamedAnimations();
  } catch (...) {
    // Each stack's schedule was opened before the try, so it has to be closed on both ways out.
    for (TX3DBindableStack* Stack : Stacks) Stack->EndChangesSchedule();
    throw;
  }
  for (TX3DBindableStack* Stack : Stacks) Stack->EndChangesSchedule();

  if (FShadowMapsChanged || FShadowMapsUsed) {
    ShadowMapsSetup();
    if (FShadowMapsUsed)
      LogWriteNoCategory(Format("Scene %s (%s) is using shadow maps", Name(), UrlForDisplay(FUrl)));
    FShadowMapsChanged = false;
  }
  // The flag is set by AssociateNode, so a graph without such textures is spared the enumeration
  // of all shape textures.
  if (FGeneratedTexturesSeen)
    FShapes->EnumerateTextures(TEnumerateShapeTexturesFunction::FromCallable(
      this, [this](TShape* Shape, TAbstractTextureNode* Texture) -> void* {
        FGeneratedTextures.AddShapeTexture(Shape, Texture);
        return nullptr;
      }));
  // A bound navigation info holds the flag (the flag's setter writes it there), also when its
  // field was written without telling the scene; without one the flag stays as it was set.
  if (FHeadlightOnDirty || FNavigationInfoStack->Top()) {
    FHeadlightOnDirty = false;
    UpdateHeadlightOnFromNavigationInfo();
  }
  // The bound viewpoint seen anew: a view written without telling (its fields, the transforms
  // above it) places the camera that follows it, as in a fresh scene of the graph.
  if (FViewpointStack->Top() && BoundViewpointWord() != FBoundViewpointToldWord) NotifyBoundViewpointVectorsChanged();
  // The flag holds for one rebuild; later ones may use ordinary transitions unless a load sets it
  // again.
  FForceTeleportTransitions = false;
  ForgetFreedPointingDeviceSensors();
  if (LogShapes) LogWriteMultiline("Shapes tree", FShapes->DebugInfo());
}

// Every node of the graph, active or not, is associated: the rebuild's traversal associates the
// nodes it meets, and each of them, while the traversal is at it, the subtrees of its children
// that the traversal does not enter (a node below two parents is associated twice).
// A node whose fields hold no node (most leaves) has nothing below it; one whose traversed
// children are all the nodes its fields hold needs no walk over its fields.
void TTavrelSceneCore::AssociateTraversed(TX3DNode* Node, uint32_t Kind) {
  AssociateNode(Node, Kind);
  if (Node->AllChildrenAmong(0)) return;
  // One scratch list is enough: this method is done with it before the traversal goes on to the
  // children, and the subtree walk doesn't use it.
  FTraversedChildren.clear();
  Node->EnumerateTraversedChildren(TEnumerateChildrenFunction(this, &TTavrelSceneCore::CollectTraversedChild));
  if (Node->AllChildrenAmong(FTraversedChildren.size())) return;
  FTraversedMatched = 0;
  Node->EnumerateChildren(TEnumerateChildrenFunction(this, &TTavrelSceneCore::AssociateUntraversedChild), false);
}

// Keeps the children in the order in which the traversal will enter them;
// AssociateUntraversedChild matches against that order.
void* TTavrelSceneCore::CollectTraversedChild(TX3DNode* Parent, TX3DNode* Child) {
  FTraversedChildren.push_back(Child);
  return nullptr;
}

// Steps through both sequences together. If the fields hold A, B, C and the traversal enters A and
// C, then A matches and moves the position to C, B differs and has its subtree walked, and C
// matches.
void* TTavrelSceneCore::AssociateUntraversedChild(TX3DNode* Parent, TX3DNode* Child) {
  // The traversed children come in the order of all children; one out of that order is walked
  // here too, which only repeats its association.
  if (FTraversedMatched < FTraversedChildren.size() && FTraversedChildren[FTraversedMatched] == Child)
    ++FTraversedMatched;
  else
    AssociateSubtree(Child);
  return nullptr;
}

// No record of visited nodes is kept, so a node reached by two ways is handled twice, and
// AssociateNode has to bear repetition.
void TTavrelSceneCore::AssociateSubtree(TX3DNode* Node) {
  AssociateNode(Node);
  Node->EnumerateChildren(TEnumerateChildrenFunction(this, &TTavrelSceneCore::AssociateSubtreeChild), false);
}

void* TTavrelSceneCore::AssociateSubtreeChild(TX3DNode* Parent, TX3DNode* Child) {
  AssociateSubtree(Child);
  return nullptr;
}

void TTavrelSceneCore::AssociateNode(TX3DNode* Node) { AssociateNode(Node, NodeKinds().Kind(Node)); }

void TTavrelSceneCore::AssociateNode(TX3DNode* Node, uint32_t Kind) {
  // Noted before the scene is checked, so these two facts cover each node met, also one that stays
  // with another scene.
  if (Node->GeneratedTextureFunctionality()) FGeneratedTexturesSeen = true;
  // A sensor met twice is listed twice; DetectNamedAnimations then only sets the same sensor under
  // the same name again.
  if (Kind & nkTimeSensor) FTimeSensorsSeen.push_back(static_cast<TTimeSensorNode*>(Node));
  TX3DEventsEngine* Other = Node->Scene();
  // A node of another scene is taken over only if one of the two scenes allows sharing. Otherwise
  // it is left out of this scene's key and time lists, so it isn't driven from two sides.
  if (Other && Other != this && !InternalNodeSharing) {
    auto* OtherScene = dynamic_cast<TTavrelSceneCore*>(Other);
    if (!OtherScene || !OtherScene->InternalNodeSharing) {
      LogWarningNoCategory(Format(
          "X3D node %s is already part of another TTavrelScene instance. You cannot use the same X3D node in "
          "multiple instances of TTavrelScene. Instead you must copy the node, using \"Node.DeepCopy\". It is "
          "usually most comfortable to copy the entire scene, using \"TTavrelScene.Clone\".",
          Node->DescriptiveName()));
      // The node stays with the scene it was in first: its changes keep going there.
      return;
    }
  }
  if (Other != this) Node->SetScene(this);
  // A key sensor goes into the key list only; the else keeps it out of the time list even if it
  // has time functionality.
  if (Kind & nkKeySensor) {
    FKeySensorNodes.AddIfMissing(Node);
  } else if (TTimeDependentFunctionality* Time = Node->TimeFunctionality()) {
    FTimeDependentList.AddIfNotExists(Time);
    if ((Kind & nkTimeSensor) && static_cast<TTimeSensorNode*>(Node)->GetDetectAffectedFields())
      FDetectAffectedFieldsNeeded = true;
  }
}

// Empties what a traversal collects from nodes. With KeepShapes the tree stays for the rebuild to
// reuse; without it the tree is replaced, because the nodes its items name are about to be freed
// or exchanged.
void TTavrelSceneCore::ClearNodeDerivedState(bool KeepShapes) {
  // The world is told before anything is cleared, while the nodes it may refer to still exist. A
  // world that is itself being destroyed is not called.
  if (TTavrelAbstractRootTransform* W = World())
    if (!W->ComponentState().Contains(csDestroying) && W->InternalOnNodesFree) W->InternalOnNodesFree(this);
  FBillboardNodes.Clear();
  FGeneratedTextures.Clear();
  FProximitySensors.clear();
  FVisibilitySensors.Clear();
  FScreenEffectNodes.Clear();
  FScheduledSkinUpdates.Clear();
  FSkinNodes.Clear();
  FScheduledHumanoidUpdates.Clear();
  FKeySensorNodes.Clear();
  FTimeDependentList.clear();
  // The items go, their child transforms stay.
  FExposedTransforms.Items.clear();
  ForgetAnimationState();
  FreeDetachedShapes();
  if (!KeepShapes) {
    ReplaceShapes();
    FShapeLODs.clear();
    FTransformationDirty.clear();
    // The tree has become a different one, so anything that compares the state hash has to see a
    // new value.
    IncreaseStateHash();
  }
}

void TTavrelSceneCore::DetectNamedAnimations() {
  // The time sensors of the graph (all, active or not) as the association pass met them, a later
  // one of a name taking the name over; then the exported time sensors under their export names.
  FAnimationsList->Clear();
  if (!FRootNode) return;
  // For sensors "Walk" (first), "Run" and "Walk" (second), the list ends with two entries: "Walk",
  // in its old position but naming the second sensor, and "Run". A sensor without a name isn't
  // listed.
  auto AddAnimation = [this](const std::string& Name, TTimeSensorNode* Sensor) {
    if (Name.empty()) return;
    const int32_t I = FAnimationsList->IndexOf(Name);
    if (I < 0)
      FAnimationsList->AddObject(Name, Sensor);
    else
      FAnimationsList->SetObjects(I, Sensor);
  };
  // Exports come after this, so an export name equal to a sensor's own name wins. An exported
  // sensor also stays listed under its own name.
  for (TTimeSensorNode* Sensor : FTimeSensorsSeen) AddAnimation(Sensor->X3DName(), Sensor);
  if (const TX3DExportList* Exports = FRootNode->ExportedNames())
    for (TX3DExport* E : *Exports)
      if (auto* Sensor = dynamic_cast<TTimeSensorNode*>(E->ExportedNode()))
        AddAnimation(E->ExportedAlias.empty() ? Sensor->X3DName() : E->ExportedAlias, Sensor);
}

void TTavrelSceneCore::IncreaseStateHash() {
  if (FStateHash == std::numeric_limits<uint64_t>::max()) {
    LogWarningNoCategory(Format("Scene %s state hash reached the highest number of 64-bit value. Resetting", Name()));
    // Counting starts again at 1, so wrapping never produces 0.
    FStateHash = 1;
  } else {
    ++FStateHash;
  }
}

// Looks for a shape of the old tree that fits this place. Null means that the caller has to make a
// new one.
TShape* TTavrelSceneCore::ReuseShape(TAbstractGeometryNode* Geometry, const TX3DGraphTraverseState& State,
                                     const TTraverseParentInfo* ParentInfo) {
  if (FOldItems.empty()) return nullptr;
  // The geometry names the shapes made for it, in the order they were made: a geometry met
  // several times gives its first place the shape of its first place before.
  const TShapeTree::TNodeAssociations Items = TShapeTree::NodeAssociations(Geometry);
  for (int32_t I = 0; I < Items.Count(); ++I) {
    TShapeTree* Item = Items[I];
    // Associations can include items already placed in the new tree, items of another scene that
    // shares the node, and items that aren't shapes; none of these may be taken.
    if (!Item->InternalAwaitingReuse() || Item->ParentScene() != this || !Item->InternalIsShape()) continue;
    auto* Shape = static_cast<TShape*>(Item);
    // InternalReuse has the last word on whether state and parents fit. If it refuses, the next
    // shape of the same geometry is tried.
    if (Shape->OriginalGeometry() == Geometry && Shape->InternalReuse(State, ParentInfo)) {
      // This count tells the rebuild whether anything is left over to free, so each successful
      // reuse has to raise it exactly once.
      ++FOldItemsReused;
      return Shape;
    }
  }
  return nullptr;
}

// Finds the item that stood for this node before. Its children aren't taken with it: the traversal
// fills them in again.
TShapeTreeTransform* TTavrelSceneCore::ReuseTransformItem(TX3DNode* Node, TTransformFunctionality* Transform) {
  if (FOldItems.empty()) return nullptr;
  const TShapeTree::TNodeAssociations Items = TShapeTree::NodeAssociations(Node);
  for (int32_t I = 0; I < Items.Count(); ++I) {
    TShapeTree* Item = Items[I];
    if (!Item->InternalAwaitingReuse() || Item->ParentScene() != this || Item->InternalIsShape() ||
        &Item->ClassInfo() != &TShapeTreeTransform::StaticClassInfo())
      continue;
    auto* T = static_cast<TShapeTreeTransform*>(Item);
    if (T->TransformFunctionality() != Transform) continue;
    T->InternalReuseTaken();
    ++FOldItemsReused;
    // The list of items waiting for a transform change was emptied before the traversal, and the
    // caller writes the state anew, so no change is outstanding.
    T->TransformChanged = false;
    return T;
  }
  return nullptr;
}

// The new shape receives State as a raw pointer to a copy made for it; the caller doesn't free it.
TShape* TTavrelSceneCore::CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                                      const TTraverseParentInfo* ParentInfo) {
  return new TShape(this, Geometry, State, ParentInfo);
}

int32_t TTavrelSceneCore::ShapesActiveVisibleCount() {
  // Counted at the first call and kept until a rebuild or a detached shape clears the validity
  // flag. Code that changes which shapes are active or visible has to clear it as well.
  if (!FValidities.Contains(fvShapesActiveVisibleCount)) {
    FShapesActiveVisibleCountCache = FShapes->ShapesCountFiltered(true, true, false);
    FValidities.Include(fvShapesActiveVisibleCount);
  }
  return FShapesActiveVisibleCountCache;
}

TBox3D TTavrelSceneCore::ShapesLocalBoundingBox() const {
  // A scene that doesn't exist answers with an empty box without touching the cache, so a box
  // computed earlier is still there when it exists again.
  if (!Exists()) return TBox3D::Empty();
  if (!FValidities.Contains(fvBoundingBox)) {
    TBox3D Box = TBox3D::Empty();
    // Only active shapes count. With none the box stays empty, and that result is cached like any
    // other.
    for (TShape* Shape : FShapes->TraverseList(true)) Box.Add(Shape->BoundingBox());
    FLocalBoundingBoxCache = Box;
    FValidities.Include(fvBoundingBox);
  }
  return FLocalBoundingBoxCache;
}

TBox3D TTavrelSceneCore::LocalBoundingBox() const {
  TBox3D Result = ShapesLocalBoundingBox();
  Result.Add(TX3DEventsEngine::LocalBoundingBox());
  return Result;
}

// A node used at several places has one transform item per place. Count gives their number and the
// result is the first one's transformation: two places give Count 2, none gives 0 and null. The
// pointer leads into a tree item, so it must not be kept across a rebuild.
const TTransformation* TTavrelSceneCore::NodeTransformation(const TX3DNode* Node, int32_t& Count) {
  Count = 0;
  const TTransformation* First = nullptr;
  const int32_t N = TShapeTree::GetNodeAssociationCount(Node);
  for (int32_t I = 0; I < N; ++I)
    if (auto* Item = dynamic_cast<TShapeTreeTransform*>(TShapeTree::GetNodeAssociation(Node, I))) {
      if (!First) First = &Item->TransformState()->Transformation;
      ++Count;
    }
  return First;
}

TAbstractBindableNode* TTavrelSceneCore::ViewpointStackTop() const { return FViewpointStack->Top(); }

TX3DTime TTavrelSceneCore::NextEventTime() {
  // The tick sets apart events sent at the same time in seconds: each call gives a later time than
  // the one before, although the clock hasn't moved.
  ++FTime.PlusTicks;
  return FTime;
}

void TTavrelSceneCore::RunCompiledScriptHandler(const std::string& HandlerName, TX3DField* ReceivedValue) {
  // A name no handler has does nothing: the scene's owner registers only the handlers it uses.
  for (const TCompiledScriptHandlerInfo& H : FCompiledScriptHandlers)
    if (H.Name == HandlerName) {
      // Only the first handler of that name runs, with an event time of its own.
      H.Handler(ReceivedValue, NextEventTime());
      return;
    }
}

// Moves tree items from one node to another when a field's node is exchanged. Associations comes
// from the node as an untyped pointer to a TObject, either a list of items or a single item, and
// the dynamic_cast tells which. A null one means that no item is linked.
void TTavrelSceneCore::ReassociateNode(TX3DNode* OldNode, TX3DNode* NewNode, void* Associations) {
  if (OldNode == NewNode || !Associations) return;
  auto* Object = static_cast<TObject*>(Associations);
  if (auto* List = dynamic_cast<TShapeTreeList*>(Object)) {
    // A copy: the list changes while the items leave it.
    const std::vector<TShapeTree*> Items = List->Items;
    for (size_t I = Items.size(); I-- > 0;) {
      if (OldNode) Items[I]->UnAssociateNode(OldNode);
      if (NewNode) Items[I]->AssociateNode(NewNode);
      Items[I]->NodeReplaced(OldNode, NewNode);
    }
  } else {
    // A field emptied, or filled where it was empty, has one side only.
    auto* Item = static_cast<TShapeTree*>(Object);
    if (OldNode) Item->UnAssociateNode(OldNode);
    if (NewNode) Item->AssociateNode(NewNode);
    Item->NodeReplaced(OldNode, NewNode);
  }
}

// ---------------------------------------------------------------------------------------------
// Properties

void TTavrelSceneCore::SetPreciseCollisions(bool Value) {
  if (Value == FPreciseCollisions) return;
  FPreciseCollisions = Value;
  UpdateSpatial();
}

void TTavrelSceneCore::SetShadowMaps(bool Value) {
  if (Value == FShadowMaps) return;
  FShadowMaps = Value;
  FShadowMapsChanged = true;
  ScheduleChangedAll(false);
}

void TTavrelSceneCore::SetShadowMapsDefaultSize(uint32_t Value) {
  if (Value == FShadowMapsDefaultSize) return;
  // The size is stored in any case, but a rebuild is worth it only with shadow maps on. If they
  // are off, SetShadowMaps marks them as changed when they are turned on, and the new size is used
  // then.
  FShadowMapsDefaultSize = Value;
  if (FShadowMaps) {
    FShadowMapsChanged = true;
    ScheduleChangedAll(false);
  }
}

void TTavrelSceneCore::SetExposeTransforms(const TTavrelStringList& Value) {
  // There is no test for an equal list, so setting the same names again also updates the exposed
  // transforms.
  FExposeTransforms = Value;
  ExposeTransformsChanged();
}

void TTavrelSceneCore::ExposeTransformsChanged() {
  if (!IsLoading()) UpdateExposedTransforms();
}

// ---------------------------------------------------------------------------------------------
// Headlight, notifications, resources

void TTavrelSceneCore::SetHeadlightOn(bool Value) {
  if (Value == FHeadlightOn) return;
  // The value is stored before anyone is told. If the callback or the sent field leads back here
  // with the same value, the first test ends the round trip.
  FHeadlightOn = Value;
  if (OnHeadlightOnChanged) OnHeadlightOnChanged(this);
  if (TNavigationInfoNode* N = FNavigationInfoStack->Top()) N->FdHeadlight->Send(Value);
}

void TTavrelSceneCore::UpdateHeadlightOnFromNavigationInfo() {
  TNavigationInfoNode* N = FNavigationInfoStack->Top();
  // Without a bound navigation info the headlight is on.
  SetHeadlightOn(N ? N->FdHeadlight->Value() : true);
}

void TNavigationInfoStack::DoBoundChanged() {
  // The headlight is brought up to date before the base class passes the change on. A stack whose
  // parent isn't a TTavrelSceneCore skips this step.
  if (auto* Scene = dynamic_cast<TTavrelSceneCore*>(ParentScene())) Scene->UpdateHeadlightOnFromNavigationInfo();
  TX3DBindableStack::DoBoundChanged();
}

void TTavrelSceneCore::NotifyPointingDeviceSensorsChanged() {
  if (OnPointingDeviceSensorsChange) OnPointingDeviceSensorsChange(this);
}

void TTavrelSceneCore::NotifyNavigationInfoChanged() {
  if (OnNavigationInfoChanged) OnNavigationInfoChanged(this);
}

void TTavrelSceneCore::FreeResources(TSceneFreeResources Resources) {
  // Marks 2D and 3D textures as not loaded, for all nodes of the graph. The other kinds of
  // resource in the set need no work here, and neither does a scene without a root.
  if (Resources.Contains(frTextureDataInNodes) && FRootNode)
    FRootNode->EnumerateNodes(TX3DNodeProc::FromCallable(this,
                                                         [](TX3DNode* N) {
                                                           if (auto* T2 = dynamic_cast<TAbstractTexture2DNode*>(N))
                                                             T2->SetTextureLoaded(false);
                                                           else if (auto* T3 = dynamic_cast<TAbstractTexture3DNode*>(N))
                                                             T3->SetTextureLoaded(false);
                                                         }),
                              false);
  // Shadow-volume edge data belongs to the shadow-volume module; shapes hold none before it.
}

}  // namespace tavrel
