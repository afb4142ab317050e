// The grouping nodes (Group, StaticGroup, Switch, Transform and their bases) and the root node.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DPrototypes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractChildNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractChildNode", &TAbstractChildNodeGen::StaticClassInfo(), nullptr, "X3DChildNode");
  return Info;
}

const TX3DNodeClassInfo& TAbstractInternalGroupingNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractInternalGroupingNode", &TAbstractInternalGroupingNodeGen::StaticClassInfo(), nullptr,
      "X3DInternalGroupingNode");
  return Info;
}

const TX3DNodeClassInfo& TAbstractGroupingNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractGroupingNode", &TAbstractGroupingNodeGen::StaticClassInfo(), nullptr, "X3DGroupingNode");
  return Info;
}

namespace {
bool FromVersion2(const TX3DVersion& Version) { return Version.Major >= 2; }
}  // namespace

const TX3DNodeClassInfo& TGroupNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TGroupNode", &TGroupNodeGen::StaticClassInfo(), &internal::CreateX3DNodeFromImage<TGroupNode>, "Group",
      &FromVersion2);
  return Info;
}

const TX3DNodeClassInfo& TStaticGroupNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TStaticGroupNode", &TStaticGroupNodeGen::StaticClassInfo(),
      &internal::CreateX3DNodeFromImage<TStaticGroupNode>, "StaticGroup");
  return Info;
}

const TX3DNodeClassInfo& TSwitchNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TSwitchNode", &TSwitchNodeGen::StaticClassInfo(), &internal::CreateX3DNodeFromImage<TSwitchNode>, "Switch",
      &FromVersion2);
  return Info;
}

const TX3DNodeClassInfo& TTransformNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TTransformNode", &TTransformNodeGen::StaticClassInfo(), &internal::CreateX3DNodeFromImage<TTransformNode>,
      "Transform", &FromVersion2);
  return Info;
}

// The root is made by the readers, not by type name.
const TX3DNodeClassInfo& TX3DRootNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TX3DRootNode", &TGroupNode::StaticClassInfo(), &internal::CreateX3DNode<TX3DRootNode>, "", &FromVersion2);
  return Info;
}

// ---------------------------------------------------------------------------------------------
// Grouping traversal

void TAbstractInternalGroupingNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TAbstractInternalGroupingNodeGen::TraverseBegin(StateStack);
  const bool Pushed = SeparateTraverseState();
  PushPushedState(Pushed);
  if (Pushed) StateStack->Push();
  TX3DGraphTraverseState* State = StateStack->Top();
  ApplyTraverseTransformation(State->Transformation);
  bool SensorsReplaced = false;
  RegisterSelfInTraverseState(State, SensorsReplaced);
  RegisterChildren(State, SensorsReplaced);
}

void TAbstractInternalGroupingNode::RegisterChildren(TX3DGraphTraverseState* State, bool& SensorsReplaced) {
  struct TRegister {
    TX3DGraphTraverseState* State;
    bool* SensorsReplaced;
    void* Child(TX3DNode* Parent, TX3DNode* Node) {
      // Known once per class instead of a dynamic_cast: this runs for every child of every group.
      if (NodeTraversalFacts(Node).ChildNode)
        static_cast<TAbstractChildNode*>(Node)->RegisterInTraverseState(State, *SensorsReplaced);
      return nullptr;
    }
  } Register{State, &SensorsReplaced};
  if (&ClassInfo() == &TTransformNode::StaticClassInfo() && internal::X3DTraverseDirectPaths) {
    // TTransformNode::EnumerateActiveChildren with the callback called directly.
    const TX3DNodeList& Items = static_cast<TTransformNode*>(this)->TraversedChildren().ItemsList();
    for (int32_t I = 0; I < Items.Count(); ++I)
      if (TX3DNode* N = Items.Raw()[static_cast<size_t>(I)]) Register.Child(this, N);
    return;
  }
  EnumerateActiveChildren(TEnumerateChildrenFunction(&Register, &TRegister::Child));
}

void TAbstractInternalGroupingNode::PrefetchChildren(const TMFNode* Children, bool WithChildren) {
  if (!Children) return;
  if (WithChildren) {
    for (const TX3DNode* N : Children->ItemsList())
      if (N) N->PrefetchTraverseData(false);
  } else {
    // Only the field and its item storage: reading the items here would wait for the storage,
    // which is what the prefetch is for.
    Children->PrefetchItems();
    const TX3DNodeList& Items = Children->ItemsList();
    if (Items.Count() != 0) __builtin_prefetch(&*Items.begin());
  }
}

void TAbstractInternalGroupingNode::ApplyTraverseTransformation(TTransformation& Transformation) {
  if (TTransformFunctionality* T = TransformFunctionality()) T->ApplyTransform(Transformation);
}

void TAbstractInternalGroupingNode::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  if (PopPushedState()) StateStack->Pop();
  TAbstractInternalGroupingNodeGen::TraverseEnd(StateStack);
}

void TAbstractInternalGroupingNode::PushPushedMore(bool Pushed) { FPushedMore.push_back(Pushed); }

bool TAbstractInternalGroupingNode::PopPushedMore() {
  const bool Pushed = FPushedMore.back();
  FPushedMore.pop_back();
  return Pushed;
}

// ---------------------------------------------------------------------------------------------
// TAbstractGroupingNode

TAbstractGroupingNode::TAbstractGroupingNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractGroupingNodeGen(Name, BaseUrl) {
  FdVisible->SetAlternativeName("render", 0);
  EventAddChildren->AddReceiver(TX3DEventReceive(this, &TAbstractGroupingNode::EventAddChildrenReceive));
  EventRemoveChildren->AddReceiver(TX3DEventReceive(this, &TAbstractGroupingNode::EventRemoveChildrenReceive));
  AddFunctionality(new TAbstractGroupingNodeBoundedFunctionality(this));
}

TBox3D TAbstractGroupingNode::TAbstractGroupingNodeBoundedFunctionality::BBox() const {
  auto* N = static_cast<TAbstractGroupingNode*>(Parent());
  return TBox3D::FromCenterSize(N->FdBboxCenter->Value(), N->FdBboxSize->Value());
}

bool TAbstractGroupingNode::TAbstractGroupingNodeBoundedFunctionality::BBoxDisplay() const {
  return static_cast<TAbstractGroupingNode*>(Parent())->FdBboxDisplay->Value();
}

bool TAbstractGroupingNode::TAbstractGroupingNodeBoundedFunctionality::Visible() const {
  return static_cast<TAbstractGroupingNode*>(Parent())->FdVisible->Value();
}

void TAbstractGroupingNode::AddChildren(TX3DNode* Node, bool AllowDuplicates) {
  AddChildrenArray({Node}, AllowDuplicates);
}

void TAbstractGroupingNode::AddChildrenArray(const std::vector<TX3DNode*>& Nodes, bool AllowDuplicates) {
  for (TX3DNode* N : Nodes)
    if (N && (AllowDuplicates || !FdChildren->Contains(N))) FdChildren->Add(N);
  if (Scene()) Scene()->InternalChangedField(FdChildren, chChildrenAdded);
}

void TAbstractGroupingNode::RemoveChildren(TX3DNode* Node) { RemoveChildrenArray({Node}); }

void TAbstractGroupingNode::RemoveChildrenArray(const std::vector<TX3DNode*>& Nodes) {
  if (Scene()) Scene()->ClearNodeDerivedState(false);
  for (TX3DNode* N : Nodes) FdChildren->Remove(N);
  FdChildren->Changed();
}

namespace {
// The nodes of an addChildren/removeChildren value, or false (with the warning) when one is not
// a child node.
bool ChildNodesOf(TX3DField* Value, std::vector<TX3DNode*>& Nodes) {
  const TX3DNodeList& Items = static_cast<TMFNode*>(Value)->ItemsList();
  for (TX3DNode* N : Items) {
    if (!dynamic_cast<TAbstractChildNode*>(N)) {
      LogWarning("X3D", "Node on addChildren or removeChildren list is not a TAbstractChildNode, ignoring event");
      return false;
    }
    Nodes.push_back(N);
  }
  return true;
}
}  // namespace

void TAbstractGroupingNode::EventAddChildrenReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) {
  std::vector<TX3DNode*> Nodes;
  if (ChildNodesOf(Value, Nodes)) AddChildrenArray(Nodes, false);
}

void TAbstractGroupingNode::EventRemoveChildrenReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) {
  std::vector<TX3DNode*> Nodes;
  if (ChildNodesOf(Value, Nodes)) RemoveChildrenArray(Nodes);
}

// ---------------------------------------------------------------------------------------------
// Group, StaticGroup, Switch, Transform

void TGroupNode::PrefetchTraverseData(bool WithChildren) const {
  TGroupNodeGen::PrefetchTraverseData(WithChildren);
  PrefetchChildren(FdChildren, WithChildren);
}

void* TGroupNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TX3DNode::EnumerateActiveChildren(Func)) return R;
  return FdChildren->EnumerateItems(Func);
}

void* TStaticGroupNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdChildren->EnumerateItems(Func);
}

TSwitchNode::TSwitchNode(const std::string& Name, const std::string& BaseUrl) : TSwitchNodeGen(Name, BaseUrl) {
  FdChildren->SetAlternativeName("choice", 2);
}

void* TSwitchNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  const int32_t Choice = FdWhichChoice->Value();
  if (Choice >= 0 && Choice < FdChildren->Count()) {
    TX3DNode* N = FdChildren->Items(Choice);
    if (N) return Func(this, N);
  }
  return nullptr;
}

TTransformNode::TTransformNode(const std::string& Name, const std::string& BaseUrl) : TTransformNodeGen(Name, BaseUrl) {
  AddFunctionality(new TTransformNodeTransformFunctionality(this));
  for (TX3DField* F : std::initializer_list<TX3DField*>{FdCenter, FdRotation, FdScale, FdScaleOrientation, FdTranslation})
    F->SetNotifiesValueWrites(true);
}

void TTransformNode::TTransformNodeTransformFunctionality::ApplyTransform(TTransformation& Transformation) const {
  // The traversal's copy of the fields, with its shortcut for a plain translation (the same
  // bits as MultiplyTransform): an animated translation takes no rotation or scaling steps.
  static_cast<TTransformNode*>(Parent())->TTransformNode::ApplyTraverseTransformation(Transformation);
}

void TTransformNode::PrefetchTraverseData(bool WithChildren) const {
  // The five transformation fields live in objects of their own: ask for them all at once, so
  // their loads overlap each other and the state push instead of following one another.
  // The record of pushed states only when a traversal reads it (see TraverseBeginPushed).
  if (internal::X3DTraverseDirectPaths)
    PrefetchTraverseHeader();
  else
    TTransformNodeGen::PrefetchTraverseData(WithChildren);
  __builtin_prefetch(&FLocal);
  PrefetchChildren(&FStoreFdChildren, WithChildren);
}

void TTransformNode::UpdateLocal() {
  FLocal.Translation = FdTranslation->Value();
  FLocal.Center = FdCenter->Value();
  FLocal.Rotation = FdRotation->Value();
  FLocal.Scale = FdScale->Value();
  FLocal.ScaleOrientation = FdScaleOrientation->Value();
  // What MultiplyTransform leaves out for these values.
  const TVector3& S = FLocal.Scale;
  FLocal.CenterZero = FLocal.Center.IsPerfectlyZero();
  FLocal.Kind = FLocal.Rotation.W == 0 && S.X == 1 && S.Y == 1 && S.Z == 1 ? lkTranslation : lkGeneral;
}

void TTransformNode::ApplyTraverseTransformation(TTransformation& Transformation) {
  if (FLocal.Kind == lkStale) UpdateLocal();
  if (FLocal.Kind == lkTranslation) {
    // MultiplyTransform's steps for these values, to the same bits.
    Transformation.Translate(FLocal.Translation + FLocal.Center);
    // Translating by a zero centre changes nothing (but the sign of zero entries).
    if (!FLocal.CenterZero) Transformation.Translate(-FLocal.Center);
    return;
  }
  Transformation.MultiplyTransform(FLocal.Center, FLocal.Rotation, FLocal.Scale, FLocal.ScaleOrientation,
                                   FLocal.Translation);
}

void TTransformNode::TraverseBeginPushed(TX3DGraphTraverseStateStack* StateStack) {
  TX3DNode::TraverseBegin(StateStack);
  StateStack->Push();
  TX3DGraphTraverseState* State = StateStack->Top();
  TTransformNode::ApplyTraverseTransformation(State->Transformation);
  bool SensorsReplaced = false;
  RegisterChildren(State, SensorsReplaced);
}

void TTransformNode::TraverseEndPushed(TX3DGraphTraverseStateStack* StateStack) {
  StateStack->Pop();
  TX3DNode::TraverseEnd(StateStack);
}

void* TTransformNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FStoreFdChildren.EnumerateItems(Func);
}

// ---------------------------------------------------------------------------------------------
// TX3DRootNode

TX3DRootNode::TX3DRootNode(const std::string& Name, const std::string& BaseUrl) : TGroupNode(Name, BaseUrl) {
  AddFunctionality(new TX3DRootNodeTransformFunctionality(this));
}

TX3DRootNode::~TX3DRootNode() {
  delete FPrototypeNames;
  delete FExportedNames;
  delete FImportedNames;
}

void TX3DRootNode::SetNames(TX3DPrototypeNames* PrototypeNames, TX3DExportList* ExportedNames,
                            TX3DNodeNames* ImportedNames) {
  delete FPrototypeNames;
  delete FExportedNames;
  delete FImportedNames;
  FPrototypeNames = PrototypeNames;
  FExportedNames = ExportedNames;
  FImportedNames = ImportedNames;
}

void TX3DRootNode::TX3DRootNodeTransformFunctionality::ApplyTransform(TTransformation& Transformation) const {
  const float S = static_cast<TX3DRootNode*>(Parent())->Scale;
  if (S == 1) return;
  Transformation.Transform = Transformation.Transform * ScalingMatrix(TVector3(S, S, S));
  if (S != 0) Transformation.InverseTransform = ScalingMatrix(TVector3(1 / S, 1 / S, 1 / S)) * Transformation.InverseTransform;
  Transformation.Scale *= S;
}

void TX3DRootNode::ForceSaveAsX3D(int32_t Major, int32_t Minor, const std::string& AProfile) {
  if (Major < 3)
    throw EInternalError("ForceSaveAsX3D requires AMajor >= 3, since this is X3D version and X3D version numbering "
                         "starts at 3.0");
  if (HasForceVersion && ForceVersion.Major <= 1) {
    LogWarningNoCategory("Converting VRML 1.0 or Inventor to X3D is not implemented. You will get VRML 1.0/Inventor "
                         "nodes encoded like for X3D, which is not much useful, nothing will be able to read this "
                         "combination.");
    return;
  }
  if (HasForceVersion && ForceVersion.Major >= 3) return;
  HasForceVersion = true;
  ForceVersion = TX3DVersion{Major, Minor};
  Profile = AProfile;
}


void TX3DRootNode::AddRootNode(TX3DNode* Node, bool CheckTopLevel) {
  if (!CheckTopLevel) {
    FdChildren->Add(Node);
    return;
  }
  // Told apart by the class chain (a failing dynamic_cast walks the whole hierarchy by names),
  // the answer kept per class.
  enum TTopLevelKind : uint8_t { tkMetadata, tkAllowed, tkOther };
  struct TKnown {
    const TClassInfo* Class = nullptr;
    TTopLevelKind Kind = tkOther;
  };
  constexpr size_t KnownSize = 64;
  thread_local TKnown Known[KnownSize];
  const TClassInfo* Class = &Node->ClassInfo();
  TKnown& K = Known[(reinterpret_cast<uintptr_t>(Class) >> 4) & (KnownSize - 1)];
  if (K.Class != Class) {
    K.Kind = Class->InheritsFrom(TAbstractMetadataNode::StaticClassInfo()) ? tkMetadata
             : Class->InheritsFrom(TAbstractChildNode::StaticClassInfo()) ||
                     Class->InheritsFrom(TAbstractGeometryNode_1::StaticClassInfo())
                 ? tkAllowed
                 : tkOther;
    K.Class = Class;
  }
  if (K.Kind == tkMetadata) {
    FdMetadata->SetValue(Node);
    return;
  }
  FdChildren->Add(Node);
  if (K.Kind == tkAllowed) return;
  const std::string Type = Node->X3DType();
  if (Type != "LayerSet" && Type != "GeoOrigin") {
    static const std::string Category = "VRML/X3D";
    LogWarningParts(Category, {"Node \"", Type, "\" is not allowed at the top level of the X3D file"});
  }
}

void TX3DRootNode::ExportNodeAs(TX3DNode* Node, const std::string& ExportName) {
  if (Node->X3DName().empty()) throw Exception("You cannot export nodes with empty names");
  auto* E = new TX3DExport();
  AddExport(E);
  E->SetExportedNode(Node);
  if (ExportName != Node->X3DName()) E->ExportedAlias = ExportName;
  if (!FExportedNames) FExportedNames = new TX3DExportList(false);
  FExportedNames->Add(E);
}

void TX3DRootNode::CollectFileItems(TX3DFileItemList& Items) const {
  int32_t LastPrototype = -1;
  for (int32_t I = 0; I < PrototypesCount(); ++I) {
    Items.Add(Prototypes(I));
    LastPrototype = std::max(LastPrototype, Prototypes(I)->PositionInParent());
  }
  for (int32_t I = 0; I < FdChildren->Count(); ++I)
    if (FdChildren->Items(I)) Items.Add(FdChildren->Items(I));
  for (int32_t I = 0; I < RoutesCount(); ++I) Items.Add(Routes(I));
  for (int32_t I = 0; I < ImportsCount(); ++I) Items.Add(Imports(I));
  for (int32_t I = 0; I < ExportsCount(); ++I) Items.Add(Exports(I));
  // A node has one position, also when it stands at the top level more than once: the nodes
  // keep the order of the children list. One without a position follows the prototypes.
  Items.SortPositionInParentKeepingOrder(
      [](const TX3DFileItem* Item) { return dynamic_cast<const TX3DNode*>(Item) != nullptr; }, LastPrototype);
}

TX3DNode* TX3DRootNode::DeepCopyContents(TX3DNodeDeepCopyState* CopyState) {
  auto* Copy = static_cast<TX3DRootNode*>(TGroupNode::DeepCopyContents(CopyState));
  Copy->HasForceVersion = HasForceVersion;
  Copy->ForceVersion = ForceVersion;
  Copy->Scale = Scale;
  Copy->LengthUnitName = LengthUnitName;
  Copy->LengthUnitFactor = LengthUnitFactor;
  Copy->Profile = Profile;
  Copy->Components.Assign(Components);
  Copy->Meta.Assign(Meta);
  Copy->KeepExistingBegin();
  try {
    if (FExportedNames) Copy->FExportedNames = FExportedNames->DeepCopy(CopyState);
    if (FImportedNames) Copy->FImportedNames = FImportedNames->DeepCopy(CopyState);
  } catch (...) {
    Copy->KeepExistingEnd();
    Copy->FreeIfUnused();
    throw;
  }
  Copy->KeepExistingEnd();
  return Copy;
}

// ---------------------------------------------------------------------------------------------
// FixNames

namespace {
// The node that a prototype instance is saved as (its prototype node), or nullptr when Node is
// no expanded instance.
TX3DNode* InstanceSourceOf(TX3DNode* Node) {
  return Node->IsPrototypeInstance() && !IsPrototypeNode(Node) ? Node->PrototypeSourceNode() : nullptr;
}

void CollectChildNodes(TX3DNode* Node, std::vector<TX3DNode*>& Out) {
  struct TCollect {
    std::vector<TX3DNode*>* Out;
    void* Child(TX3DNode*, TX3DNode* C) {
      Out->push_back(C);
      return nullptr;
    }
  } Collect{&Out};
  Node->EnumerateChildren(TEnumerateChildrenFunction(&Collect, &TCollect::Child), false);
}

// Names made unique in two passes. The file's own nodes come first, the ones that a save writes
// (an expanded prototype instance counts as its prototype node, whose name it shares): each keeps
// its name unless a node met before holds it. Then the nodes that prototype instances expanded
// into, which no save writes, with numbering of their own, so that reading a saved file gives
// them the names they had. A new name is one that no node of the graph, of a prototype body or
// of a prototype interface has.
class TFixNames {
 public:
  void Run(TX3DRootNode* Root) {
    CollectTaken(Root);
    std::vector<TX3DNode*> Expanded;
    Walk({Root}, &Expanded);
    FLastNumber.clear();
    Walk(Expanded, nullptr);
  }

 private:
  // Every name of the graph, prototype bodies and interface values included.
  void CollectTaken(TX3DNode* Root) {
    std::unordered_set<TX3DNode*> Seen;
    std::vector<TX3DNode*> Pending{Root};
    std::vector<TX3DNode*> Children;
    auto Values = [&Children](TX3DField* F) {
      struct TCollect {
        std::vector<TX3DNode*>* Out;
        void* Child(TX3DNode*, TX3DNode* C) {
          Out->push_back(C);
          return nullptr;
        }
      } Collect{&Children};
      const TEnumerateChildrenFunction Func(&Collect, &TCollect::Child);
      if (auto* SF = dynamic_cast<TSFNode*>(F)) SF->EnumerateValue(Func);
      if (auto* MF = dynamic_cast<TMFNode*>(F)) MF->EnumerateItems(Func);
    };
    while (!Pending.empty()) {
      TX3DNode* N = Pending.back();
      Pending.pop_back();
      if (!Seen.insert(N).second) continue;
      if (!N->X3DName().empty()) FTaken.insert(N->X3DName());
      Children.clear();
      CollectChildNodes(N, Children);
      for (int32_t I = 0; I < N->PrototypesCount(); ++I) {
        auto* P = dynamic_cast<TX3DPrototypeBase*>(N->Prototypes(I));
        if (!P) continue;
        for (TX3DFileItem* Item : P->InterfaceDeclarations())
          if (auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Item); D && D->Field()) Values(D->Field());
        if (auto* Body = dynamic_cast<TX3DPrototype*>(P); Body && Body->Node()) Children.push_back(Body->Node());
      }
      Pending.insert(Pending.end(), Children.begin(), Children.end());
    }
  }

  // Depth-first in the order of the children's enumeration. With Expanded, the walk keeps to the
  // file's own nodes and hands the expansions of prototype instances there.
  void Walk(const std::vector<TX3DNode*>& Start, std::vector<TX3DNode*>* Expanded) {
    std::vector<TX3DNode*> Pending(Start.rbegin(), Start.rend());
    std::vector<TX3DNode*> Children;
    std::vector<bool> Own;
    while (!Pending.empty()) {
      TX3DNode* N = Pending.back();
      Pending.pop_back();
      if (!FVisited.insert(N).second) continue;
      Visit(N);
      Children.clear();
      CollectChildNodes(N, Children);
      Own.assign(Children.size(), true);
      if (Expanded && N->IsPrototypeInstance()) {
        // An instance is saved as its prototype node: the rest of it is the prototype's, and so
        // is the expansion that a prototype node has when its body began with another instance.
        TX3DNode* Source = InstanceSourceOf(N);
        for (size_t I = 0; I < Children.size(); ++I) {
          TX3DNode* C = Children[I];
          Own[I] = Source ? C == Source : C != N->PrototypeSourceNode() && C != N->PrototypeHelperNode();
          if (!Own[I]) Expanded->push_back(C);
        }
      }
      for (size_t I = Children.size(); I-- > 0;)
        if (Own[I]) Pending.push_back(Children[I]);
    }
  }

  void Visit(TX3DNode* N) {
    if (TX3DNode* Source = InstanceSourceOf(N)) {
      // The instance and its prototype node go by one name: the one the save writes.
      FInstances[Source] = N;
      if (N->X3DName().empty()) N->SetX3DName(Source->X3DName());
      if (Source->X3DName().empty()) Source->SetX3DName(N->X3DName());
      Record(N->X3DName() == Source->X3DName() ? Source : N);
    } else {
      Record(N);
    }
    for (int32_t I = 0; I < N->RoutesCount(); ++I) {
      auto* R = dynamic_cast<TX3DRoute*>(N->Routes(I));
      if (!R || R->Internal) continue;
      for (TX3DNode* End : {R->SourceNode(), R->DestinationNode()})
        if (End && End->X3DName().empty()) {
          const std::string Type = End->X3DType();
          SetName(End, Type.empty() ? "Node" : Type);
          if (FTaken.count(End->X3DName())) Rename(End);
          FTaken.insert(End->X3DName());
          FUsed.emplace(End->X3DName(), End);
        }
    }
  }

  void Record(TX3DNode* Node) {
    if (Node->X3DName().empty()) return;
    auto It = FUsed.find(Node->X3DName());
    if (It == FUsed.end()) {
      FTaken.insert(Node->X3DName());
      FUsed.emplace(Node->X3DName(), Node);
      return;
    }
    if (It->second == Node) return;
    if (Partner(Node) == It->second) {  // the instance and its prototype node, one name
      It->second = Node;
      return;
    }
    Rename(Node);
    FTaken.insert(Node->X3DName());
    FUsed.emplace(Node->X3DName(), Node);
  }

  // The instance saved as this prototype node, or the prototype node this instance is saved as.
  TX3DNode* Partner(TX3DNode* Node) const {
    if (TX3DNode* Source = InstanceSourceOf(Node)) return Source;
    auto It = FInstances.find(Node);
    return It == FInstances.end() ? nullptr : It->second;
  }

  // The node's name, and that of its partner (the instance saved as this prototype node, or the
  // prototype node this instance is saved as) when it had the same: a name the save writes.
  void SetName(TX3DNode* Node, const std::string& Name) {
    TX3DNode* Other = InstanceSourceOf(Node);
    if (!Other) {
      auto It = FInstances.find(Node);
      if (It != FInstances.end()) Other = It->second;
    }
    if (Other && Other->X3DName() == Node->X3DName()) Other->SetX3DName(Name);
    Node->SetX3DName(Name);
  }

  // A name that no node has: after the last underscore a number one higher than the one there
  // (or _2 when there is none), and higher than the last one given with the same beginning.
  void Rename(TX3DNode* Node) {
    const std::string& Name = Node->X3DName();
    std::string Base;
    int64_t Number = 2;
    const size_t U = Name.rfind('_');
    bool HasNumber = false;
    if (U != std::string::npos && U + 1 < Name.size() && Name.size() - U - 1 <= 9) {
      HasNumber = std::all_of(Name.begin() + static_cast<std::ptrdiff_t>(U) + 1, Name.end(),
                              [](char C) { return C >= '0' && C <= '9'; });
    }
    if (HasNumber) {
      Base = Name.substr(0, U + 1);
      Number = std::stoll(Name.substr(U + 1)) + 1;
    } else {
      Base = Name + "_";
    }
    auto Last = FLastNumber.find(Base);
    if (Last != FLastNumber.end()) Number = std::max(Number, Last->second + 1);
    while (FTaken.count(Base + std::to_string(Number))) ++Number;
    FLastNumber[Base] = Number;
    SetName(Node, Base + std::to_string(Number));
  }

  std::unordered_set<std::string> FTaken;
  std::unordered_map<std::string, TX3DNode*> FUsed;
  std::unordered_set<TX3DNode*> FVisited;
  std::unordered_map<TX3DNode*, TX3DNode*> FInstances;  // prototype node -> the instance saved as it
  std::map<std::string, int64_t> FLastNumber;
};
}  // namespace

void TX3DRootNode::FixNames() {
  TFixNames Fix;
  Fix.Run(this);
}

}  // namespace tavrel
