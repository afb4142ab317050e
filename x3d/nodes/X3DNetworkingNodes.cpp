// The networking component's behaviour: loading Inline and InlineGeometry content, Anchor.
#include "x3d/nodes/X3DNetworkingNodes.h"

#include <algorithm>

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelOpenDocument.h"
#include "files/TavrelUriUtils.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesGeospatial.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"
#include "x3d/nodes/generated/X3DNodesNetworking.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

// Loads what Inline and InlineGeometry name by URL, and turns an Anchor's URLs into a new world, a
// viewpoint or an opened web page. An Inline holds the loaded root as its first VRML 1.0 child and
// limits nesting with a chain of file URLs; an InlineGeometry borrows a file from the shared nodes
// cache and shows one geometry of it through a proxy copy. Both load at the latest in
// TraverseBegin and count as loaded even after a failure, so a bad URL is not retried on each
// traversal. On field changes the scene's derived state is cleared before nodes go away, and the
// scene is told afterwards.
const TX3DNodeClassInfo& TAnchorNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAnchorNode", &TAnchorNodeGen::StaticClassInfo(), &internal::CreateX3DNodeFromImage<TAnchorNode>, "Anchor");
  return Info;
}
const TX3DNodeClassInfo& TInlineNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TInlineNode", &TInlineNodeGen::StaticClassInfo(), &internal::CreateX3DNodeFromImage<TInlineNode>, "Inline");
  return Info;
}
const TX3DNodeClassInfo& TInlineLoadControlNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TInlineLoadControlNode", &TInlineLoadControlNodeGen::StaticClassInfo(),
      &internal::CreateX3DNodeFromImage<TInlineLoadControlNode>, "InlineLoadControl");
  return Info;
}
const TX3DNodeClassInfo& TInlineGeometryNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TInlineGeometryNode", &TInlineGeometryNodeGen::StaticClassInfo(),
      &internal::CreateX3DNodeFromImage<TInlineGeometryNode>, "InlineGeometry");
  return Info;
}

// The files now being loaded, outermost first. Returned by reference so that TChainScope can swap
// the list for one load; Inline nodes parsed during that load copy it in AfterParse.
std::vector<std::string>& X3DInlineLoadChain() {
  static std::vector<std::string> Chain;
  return Chain;
}

namespace {
void WarnLoadError(const Exception& E, const std::string& Url) {
  LogWarning("X3D", Format("Error %s when loading %s from URL \"%s\": %s", std::string(E.ClassName()), "inline file",
                           UrlForDisplay(Url), E.Message()));
}

// Sets the chain of Inline files and the depth of the Inline for the loads of one URL, restoring
// the previous ones.
class TChainScope {
 public:
  TChainScope(std::vector<std::string> Chain, int32_t Depth)
      : FOld(std::move(X3DInlineLoadChain())), FOldDepth(TX3DReaderNames::BaseDepth()) {
    X3DInlineLoadChain() = std::move(Chain);
    TX3DReaderNames::BaseDepth() = Depth;
  }
  // Runs also when the load raises, so a failed URL leaves no entry behind for the next one.
  ~TChainScope() {
    X3DInlineLoadChain() = std::move(FOld);
    TX3DReaderNames::BaseDepth() = FOldDepth;
  }
  TChainScope(const TChainScope&) = delete;
  TChainScope& operator=(const TChainScope&) = delete;

 private:
  std::vector<std::string> FOld;
  int32_t FOldDepth;
};

// Raises when Url closes a loop of Inline files or the chain is too long.
void CheckChain(const std::vector<std::string>& Chain, const std::string& Url, size_t MaxDepth) {
  // An exact string comparison, so callers must pass the URL without its anchor: two anchors into
  // one file then count as the same file. Tested before the depth, so that a loop gets its own
  // message.
  if (std::find(Chain.begin(), Chain.end(), Url) != Chain.end())
    throw EX3DError(Format("Inline file \"%s\" includes itself (directly or through other files), not loaded",
                           UrlForDisplay(Url)));
  // With MaxDepth 3, a chain of two files accepts one more and a chain of three refuses.
  if (Chain.size() >= MaxDepth)
    throw EX3DError(Format("Inline files nested deeper than %d levels, not loaded", static_cast<int>(MaxDepth)));
}

// For an Inline in a.x3d, opened directly, the chain is empty and becomes [a.x3d]. While that
// Inline loads b.x3d the shared chain is [a.x3d, b.x3d], so an Inline inside b.x3d finds its own
// file already listed and adds nothing.
std::vector<std::string> ChainOf(const std::vector<std::string>& Recorded, bool Recorded_, const std::string& BaseUrl) {
  std::vector<std::string> Chain = Recorded_ ? Recorded : X3DInlineLoadChain();
  const std::string Own = UrlWithoutAnchor(BaseUrl);
  if (!Own.empty() && std::find(Chain.begin(), Chain.end(), Own) == Chain.end()) Chain.push_back(Own);
  return Chain;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Inline

TInlineNode::TInlineNode(const std::string& Name, const std::string& BaseUrl) : TInlineNodeGen(Name, BaseUrl) {
  // Relaxed order is enough for a plain count: no other data is published through it.
  Existing.fetch_add(1, std::memory_order_relaxed);
  // LoadInlined attaches the loaded root with AddVrml1Child, which needs this permission.
  SetVrml1ChildrenAllowed(true);
  AddFunctionality(new TInlineNodeBoundedFunctionality(this));
  FdLoad->AddChangedReceiver(TX3DEventReceive(this, &TInlineNode::LoadChanged));
  FdUrl->AddChangedReceiver(TX3DEventReceive(this, &TInlineNode::UrlChanged));
}

TInlineNode::~TInlineNode() { Existing.fetch_sub(1, std::memory_order_relaxed); }

// Built from the declared centre and size alone, so the box does not depend on whether the content
// is loaded. Centre (1, 0, 0) with size (2, 2, 2) spans 0 to 2 in X.
TBox3D TInlineNode::TInlineNodeBoundedFunctionality::BBox() const {
  auto* N = static_cast<TInlineNode*>(Parent());
  return TBox3D::FromCenterSize(N->FdBboxCenter->Value(), N->FdBboxSize->Value());
}
bool TInlineNode::TInlineNodeBoundedFunctionality::BBoxDisplay() const {
  return static_cast<TInlineNode*>(Parent())->FdBboxDisplay->Value();
}
bool TInlineNode::TInlineNodeBoundedFunctionality::Visible() const {
  return static_cast<TInlineNode*>(Parent())->FdVisible->Value();
}

// Tries the URLs in order and keeps the first that loads. An Inline already loaded is left alone
// unless CanReload is true. ExportedNames may be null; otherwise it is filled with the names the
// loaded file exports and stays the caller's.
void TInlineNode::LoadInlined(bool CanReload, double LengthConversionFactor, TX3DNodeNames* ExportedNames) {
  if (FLoaded) {
    if (!CanReload) return;
    UnloadInlined();
  }
  TX3DNode* Loaded = nullptr;
  if (FdLoad->Value()) {
    const std::vector<std::string> Chain = ChainOf(FLoadChain, FChainRecorded, BaseUrl());
    for (int32_t I = 0; I < FdUrl->Items().Count() && !Loaded; ++I) {
      const std::string S = FdUrl->Items().Strings(I);
      if (S.empty()) continue;
      const std::string Url = PathFromBaseUrl(S);
      // The try block is inside the loop so that a refused chain or a failed load costs only this
      // URL; the next one still gets its turn.
      try {
        CheckChain(Chain, UrlWithoutAnchor(Url), MaxInlineDepth);
        // A fresh copy for each URL, so that alternatives that failed do not count as nesting. The
        // URL itself is included so that Inlines inside the file can detect a loop back to it.
        std::vector<std::string> Inner = Chain;
        Inner.push_back(UrlWithoutAnchor(Url));
        TChainScope Scope(std::move(Inner), FLoadDepth);
        Loaded = ::tavrel::LoadNode(Url);
      } catch (const Exception& E) {
        WarnLoadError(E, Url);
      }
    }
  }
  if (Loaded) {
    auto* Root = dynamic_cast<TX3DRootNode*>(Loaded);
    if (!Root) {
      // A format giving another node: wrap it, so that the Inline always holds a root.
      Root = new TX3DRootNode(std::string(), Loaded->BaseUrl());
      Root->FdChildren->Add(Loaded);
    }
    // Done while the root certainly exists, as it may be deleted below. An export with an alias is
    // bound under the alias, one without under the node's own name; an export without a node is
    // skipped.
    if (ExportedNames && Root->ExportedNames())
      for (TX3DExport* E : *Root->ExportedNames())
        if (TX3DNode* N = E->ExportedNode())
          ExportedNames->Bind(N, true, E->ExportedAlias.empty() ? N->X3DName() : E->ExportedAlias);
    Root->SaveAsRootNode = false;
    // Cancels the length conversion for the loaded content: with factor 0.01 a scale of 1 becomes
    // 100. A factor of 0 is skipped, since it cannot be divided by.
    if (LengthConversionFactor != 1.0 && LengthConversionFactor != 0.0)
      Root->Scale = static_cast<float>(Root->Scale / LengthConversionFactor);
    AddVrml1Child(Root);
    // A root still unused after the attempt to attach it has no owner, so it is deleted here and
    // FInlined is not set.
    if (Root->IsUnused()) {
      delete Root;
    } else {
      FInlined = Root;
      NotifyChildrenLoaded();
    }
  }
  // Reached also when "load" is FALSE or no URL worked.
  FLoaded = true;
  KeepLoadedFields();
}

// Keeps copies of the values this load was based on, for LoadedOtherFields to compare with later.
void TInlineNode::KeepLoadedFields() {
  FLoadedUrl.clear();
  for (int32_t I = 0; I < FdUrl->Items().Count(); ++I) FLoadedUrl.push_back(FdUrl->Items().Strings(I));
  FLoadedLoad = FdLoad->Value();
}

bool TInlineNode::LoadedOtherFields() const {
  if (!FLoaded) return false;
  // Comparing the sizes first keeps the index into FLoadedUrl valid in the loop below. The order
  // of URLs matters: the same two URLs swapped count as a change.
  if (FLoadedLoad != FdLoad->Value() || FLoadedUrl.size() != static_cast<size_t>(FdUrl->Items().Count())) return true;
  for (int32_t I = 0; I < FdUrl->Items().Count(); ++I)
    if (FLoadedUrl[static_cast<size_t>(I)] != FdUrl->Items().Strings(I)) return true;
  return false;
}

// Does nothing for an Inline not loaded yet; its first load reads the current fields anyway.
// Unlike ReloadInScene it does not tell the scene.
void TInlineNode::ReloadIfWritten() {
  if (!LoadedOtherFields()) return;
  UnloadInlined();
  LoadInlined(false);
}

void TInlineNode::UnloadInlined() {
  // Cleared before the children are removed, since the removal can destroy the root it points to.
  FInlined = nullptr;
  RemoveAllVrml1Children();
  FLoaded = false;
}

// Accepts the child already in place as the loaded content. Recording the current fields keeps
// LoadedOtherFields from reporting a difference at once.
void TInlineNode::MarkLoaded() {
  FInlined = Vrml1ChildrenCount() > 0 ? dynamic_cast<TX3DRootNode*>(Vrml1Child(0)) : nullptr;
  FLoaded = true;
  KeepLoadedFields();
}

// Node is attached whatever its class, but Inlined content is recorded only for a root node; for
// another class FInlined becomes null. The loaded flag and the recorded fields stay as they are.
void TInlineNode::ReplaceInlined(TX3DNode* Node) {
  FInlined = dynamic_cast<TX3DRootNode*>(Node);
  if (Vrml1ChildrenCount() > 0)
    ReplaceVrml1Child(0, Node);
  else
    AddVrml1Child(Node);
}

void TInlineNode::AfterParse(TX3DReaderNames& Reader) {
  TInlineNodeGen::AfterParse(Reader);
  // Passing false takes the shared chain, which is right only during this parse. A load started
  // later by TraverseBegin runs after that chain has been restored, so it needs the recorded copy.
  FLoadChain = ChainOf(FLoadChain, false, BaseUrl());
  FChainRecorded = true;
  FLoadDepth = Reader.Depth;
  // An Inline with a name is loaded at once, because its exports have to be known to the reader
  // under that name. One without a name waits for its first traversal.
  if (X3DName().empty()) return;
  auto Names = std::make_unique<TX3DNodeNames>(false);
  LoadInlined(false, Reader.LengthConversionFactor(), Names.get());
  // Bind receives the released list, so the reader's names take it over; a list without exports is
  // freed here by its unique_ptr.
  if (Names->Count() > 0) Reader.Importable()->Bind(X3DName(), Names.release());
}

void TInlineNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TInlineNodeGen::TraverseBegin(StateStack);
  // Must come before the children are enumerated, or the first traversal would miss the content.
  // Later calls return at once.
  LoadInlined(false);
  ++StateStack->Top()->InsideInline;
}

void TInlineNode::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  // Reverses TraverseBegin step by step: the counter is lowered before the base class ends its
  // part, so that it is the same state that was raised.
  --StateStack->Top()->InsideInline;
  TInlineNodeGen::TraverseEnd(StateStack);
}

// The copy is marked as loaded so that it does not read the file again, and it takes over the
// chain and depth because it was not parsed itself.
TX3DNode* TInlineNode::DeepCopyContents(TX3DNodeDeepCopyState* CopyState) {
  auto* Copy = static_cast<TInlineNode*>(TInlineNodeGen::DeepCopyContents(CopyState));
  Copy->FLoaded = FLoaded;
  Copy->FLoadedUrl = FLoadedUrl;
  Copy->FLoadedLoad = FLoadedLoad;
  Copy->FLoadChain = FLoadChain;
  Copy->FChainRecorded = FChainRecorded;
  Copy->FLoadDepth = FLoadDepth;
  // Taken from the copy's own child; the source's pointer would lead into the other tree.
  Copy->FInlined = Copy->Vrml1ChildrenCount() > 0 ? dynamic_cast<TX3DRootNode*>(Copy->Vrml1Child(0)) : nullptr;
  return Copy;
}

// The scene drops what it derived from the nodes while they still exist, and ChangedAll comes
// last, when the new content is in place. Without a scene only the node itself changes.
void TInlineNode::ReloadInScene(bool Unload, bool Load) {
  TX3DEventsEngine* S = Scene();
  if (S) S->ClearNodeDerivedState(false);
  if (Unload) UnloadInlined();
  if (Load) LoadInlined(false);
  if (S) S->ChangedAll();
}

void TInlineNode::LoadChanged(TX3DEvent*, TX3DField*, const TX3DTime&) {
  if (FdLoad->Value())
    ReloadInScene(false, true);
  else
    ReloadInScene(true, false);
}

void TInlineNode::UrlChanged(TX3DEvent*, TX3DField*, const TX3DTime&) {
  // With "load" FALSE a new URL list has no immediate effect.
  if (FdLoad->Value()) ReloadInScene(true, true);
}

// Called by LoadInlined once FInlined is set. Sends the root as the only item of a temporary
// field, which lives just for the duration of the send.
void TInlineLoadControlNode::NotifyChildrenLoaded() {
  if (!Scene() || !EventChildren->HasReceivers() || !Inlined()) return;
  TMFNode Value(nullptr, false, "children");
  Value.Add(Inlined());
  EventChildren->SendAtSceneTime(&Value);
}

// ---------------------------------------------------------------------------------------------
// InlineGeometry

TInlineGeometryNode::TInlineGeometryNode(const std::string& Name, const std::string& BaseUrl)
    : TInlineGeometryNodeGen(Name, BaseUrl) {
  FdLoad->AddChangedReceiver(TX3DEventReceive(this, &TInlineGeometryNode::LoadChanged));
  FdUrl->AddChangedReceiver(TX3DEventReceive(this, &TInlineGeometryNode::UrlChanged));
}

TInlineGeometryNode::~TInlineGeometryNode() {
  // The notification refers to this object, so it must be withdrawn before the object is gone.
  if (FGeometry) FGeometry->RemoveDestructionNotification(TNodeDestructionNotification(this, &TInlineGeometryNode::GeometryDestroyed));
  FGeometry = nullptr;
  if (FInlined) {
    TX3DNode* N = FInlined;
    FInlined = nullptr;
    if (TX3DNodesCache* Cache = SharedNodesCache(); Cache && Cache->Contains(N->BaseUrl()))
      Cache->FreeNode(N);
  }
}

// The geometry belongs to the cached file and can be destroyed from outside; with the pointer
// cleared, Proxy gives nullptr instead of copying a dead node.
void TInlineGeometryNode::GeometryDestroyed(TX3DNode*) { FGeometry = nullptr; }

// Returns a new deep copy on each call, because "smooth" is written into it and the cached
// original may be shared with other nodes. The traverse state is left unchanged; nullptr when
// there is no geometry.
TAbstractGeometryNode* TInlineGeometryNode::Proxy(TX3DGraphTraverseState*&) {
  if (!FGeometry) return nullptr;
  auto* Copy = static_cast<TAbstractGeometryNode*>(FGeometry->DeepCopy());
  const bool Smooth = FdSmooth->Value();
  TSFFloat* Crease = nullptr;
  if (auto* F = dynamic_cast<TIndexedFaceSetNode*>(Copy)) Crease = F->FdCreaseAngle;
  else if (auto* E = dynamic_cast<TElevationGridNode*>(Copy)) Crease = E->FdCreaseAngle;
  else if (auto* X = dynamic_cast<TExtrusionNode*>(Copy)) Crease = X->FdCreaseAngle;
  // A crease angle of 4 radians exceeds pi, the largest angle possible between two faces, so every
  // edge is smoothed; 0 leaves the edges sharp. Composed geometry without a crease angle switches
  // normalPerVertex instead, but only if it brings no normals of its own.
  if (auto* G = dynamic_cast<TGeoElevationGridNode*>(Copy))
    G->SetCreaseAngle(Smooth ? 4 : 0);
  else if (Crease)
    Crease->SetValue(Smooth ? 4.f : 0.f);
  else if (auto* C = dynamic_cast<TAbstractComposedGeometryNode*>(Copy); C && !C->FdNormal->Value())
    C->FdNormalPerVertex->SetValue(Smooth);
  return Copy;
}

// A null ProxyGeometry means nothing is loaded and gives an empty box. ProxyState is dereferenced,
// so it must accompany a proxy; the three methods below follow the same rule.
TBox3D TInlineGeometryNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode* ProxyGeometry,
                                             const TX3DGraphTraverseState* ProxyState) {
  return ProxyGeometry ? ProxyGeometry->LocalBoundingBox(*ProxyState, nullptr, nullptr) : TBox3D::Empty();
}

TBox3D TInlineGeometryNode::BoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode* ProxyGeometry,
                                        const TX3DGraphTraverseState* ProxyState) {
  return ProxyGeometry ? ProxyGeometry->BoundingBox(*ProxyState, nullptr, nullptr) : TBox3D::Empty();
}

uint32_t TInlineGeometryNode::VerticesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode* ProxyGeometry,
                                            const TX3DGraphTraverseState* ProxyState) {
  return ProxyGeometry ? ProxyGeometry->VerticesCount(*ProxyState, nullptr, nullptr) : 0;
}

uint32_t TInlineGeometryNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode* ProxyGeometry,
                                             const TX3DGraphTraverseState* ProxyState) {
  return ProxyGeometry ? ProxyGeometry->TrianglesCount(*ProxyState, nullptr, nullptr) : 0;
}

// Needs the shared nodes cache; without one nothing is loaded. The first URL that loads ends the
// search, even if its file holds no suitable geometry.
void TInlineGeometryNode::LoadInlined(bool CanReload) {
  if (FLoaded) {
    if (!CanReload) return;
    UnloadInlined();
  }
  TX3DNodesCache* Cache = SharedNodesCache();
  if (FdLoad->Value() && Cache) {
    for (int32_t I = 0; I < FdUrl->Items().Count() && !FInlined; ++I) {
      const std::string S = FdUrl->Items().Strings(I);
      if (S.empty()) continue;
      std::string Url = PathFromBaseUrl(S);
      std::string Anchor;
      // Split off before loading so that shapes.x3d#Box and shapes.x3d#Ball both ask the cache for
      // shapes.x3d; the anchor then picks the geometry by name.
      UrlSplitAnchor(Url, Anchor);
      try {
        FInlined = Cache->LoadNode(Url);
      } catch (const Exception& E) {
        WarnLoadError(E, Url);
        continue;
      }
      TX3DNode* G = Anchor.empty() ? FInlined->FindNode(TAbstractGeometryNode::StaticClassInfo(), false)
                                   : FInlined->FindNodeByName(TAbstractGeometryNode::StaticClassInfo(), Anchor,
                                                              TFindNodeOptions{fnNilOnMissing, fnOnlyActive});
      FGeometry = static_cast<TAbstractGeometryNode*>(G);
      if (FGeometry)
        FGeometry->AddDestructionNotification(
            TNodeDestructionNotification(this, &TInlineGeometryNode::GeometryDestroyed));
    }
  }
  FLoaded = true;
}

// The notification is withdrawn before the file goes back to the cache, since FreeNode may destroy
// the geometry.
void TInlineGeometryNode::UnloadInlined() {
  if (FGeometry)
    FGeometry->RemoveDestructionNotification(TNodeDestructionNotification(this, &TInlineGeometryNode::GeometryDestroyed));
  FGeometry = nullptr;
  if (FInlined) {
    TX3DNode* N = FInlined;
    FInlined = nullptr;
    if (TX3DNodesCache* Cache = SharedNodesCache()) Cache->FreeNode(N);
  }
  FLoaded = false;
}

void TInlineGeometryNode::AfterParse(TX3DReaderNames& Reader) {
  TInlineGeometryNodeGen::AfterParse(Reader);
  // Loads during parsing whether or not the node has a name, unlike Inline.
  LoadInlined(false);
}

void TInlineGeometryNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TInlineGeometryNodeGen::TraverseBegin(StateStack);
  LoadInlined(false);
  ++StateStack->Top()->InsideInline;
}

void TInlineGeometryNode::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  --StateStack->Top()->InsideInline;
  TInlineGeometryNodeGen::TraverseEnd(StateStack);
}

void TInlineGeometryNode::LoadChanged(TX3DEvent*, TX3DField*, const TX3DTime&) {
  TX3DEventsEngine* S = Scene();
  if (S) S->ClearNodeDerivedState(false);
  if (FdLoad->Value())
    LoadInlined(false);
  else
    UnloadInlined();
  if (S) S->ChangedAll();
}

void TInlineGeometryNode::UrlChanged(TX3DEvent*, TX3DField*, const TX3DTime&) {
  if (!FdLoad->Value()) return;
  TX3DEventsEngine* S = Scene();
  if (S) S->ClearNodeDerivedState(false);
  UnloadInlined();
  LoadInlined(false);
  if (S) S->ChangedAll();
}

// ---------------------------------------------------------------------------------------------
// Anchor

std::function<bool(const std::string& Url)>& AnchorOpenDocument() {
  // The default hook; assigning through the returned reference replaces it. It may also be set
  // empty, which LoadAnchor checks before calling it.
  static std::function<bool(const std::string& Url)> Hook = [](const std::string& Url) { return OpenDocument(Url); };
  return Hook;
}

namespace {
// The URL names a file that one of the model formats reads (by its extension).
bool IsModelFileUrl(const std::string& Url) {
  // World.X3D?v=2#Top is reduced to world.x3d, first by dropping the anchor and then the query, so
  // that the extension stands at the end.
  std::string Path = LowerCase(UrlWithoutAnchor(Url));
  const size_t Query = Path.find('?');
  if (Query != std::string::npos) Path.resize(Query);
  for (const TModelFormat& F : ModelFormats())
    for (const std::string& Ext : F.Extensions)
      if (!Ext.empty() && HasSuffix(Ext, Path, true)) return true;
  return false;
}

// Gives nullptr for a null root and for a name not found among the active viewpoints.
TAbstractViewpointNode* FindViewpoint(TX3DNode* Root, const std::string& Name) {
  if (!Root) return nullptr;
  return static_cast<TAbstractViewpointNode*>(Root->FindNodeByName(
      TAbstractViewpointNode::StaticClassInfo(), Name, TFindNodeOptions{fnNilOnMissing, fnOnlyActive}));
}
}  // namespace

void* TAnchorNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TAnchorNodeGen::EnumerateActiveChildren(Func)) return R;
  return FdChildren->EnumerateItems(Func);
}

void TAnchorNode::RegisterSelfInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) {
  // Recorded with the transformation in force at this point of the traversal.
  State->PointingDeviceSensors().AddSensor(this, State->Transformation, SensorsReplaced);
}

// Returns true at the first URL that is dealt with. A model file gives NewRootNode, which passes
// to the caller, and perhaps NewViewpoint; an anchor alone gives a viewpoint of the current world;
// an opened web page leaves both null, so true does not promise a result in either.
bool TAnchorNode::LoadAnchor(TX3DNode*& NewRootNode, TAbstractViewpointNode*& NewViewpoint, TX3DNode* CurrentRootNode) {
  NewRootNode = nullptr;
  NewViewpoint = nullptr;
  for (int32_t I = 0; I < FdUrl->Items().Count(); ++I) {
    std::string Part = FdUrl->Items().Strings(I);
    std::string Anchor;
    UrlSplitAnchor(Part, Anchor);
    NewRootNode = nullptr;
    NewViewpoint = nullptr;
    if (!Part.empty()) {
      const std::string Resolved = PathFromBaseUrl(Part);
      try {
        if (IsModelFileUrl(Resolved)) {
          NewRootNode = ::tavrel::LoadNode(Resolved);
          if (!Anchor.empty()) {
            // A missing viewpoint only logs a warning; the loaded world still counts as success.
            NewViewpoint = FindViewpoint(NewRootNode, Anchor);
            if (!NewViewpoint) LogWarning("X3D", Format("Viewpoint \"%s\" specified by Anchor not found", Anchor));
          }
          return true;
        }
        // Part has lost its anchor by now, so the field is read again to pass on the complete URL.
        const std::string Whole = PathFromBaseUrl(FdUrl->Items().Strings(I));
        const std::string Protocol = GetUrlProtocol(Whole);
        // Only web addresses leave the program: a local file or another scheme could start
        // whatever the desktop associates with it.
        if ((Protocol == "http" || Protocol == "https") && AnchorOpenDocument() && AnchorOpenDocument()(Whole))
          return true;
        LogWarning("X3D", "Cannot open browser to handle document on this URL: " + UrlForDisplay(Whole));
      } catch (const Exception& E) {
        // Reached with a root when something after the load raised; the root has no other owner
        // yet.
        if (NewRootNode) {
          delete NewRootNode;
          NewRootNode = nullptr;
        }
        LogWarning("X3D", Format("Loading world from Anchor URL \"%s\" failed: %s", UrlForDisplay(Resolved), E.Message()));
      }
      continue;
    }
    // An entry with neither file nor anchor ends the search as a success that changes nothing.
    if (Anchor.empty()) return true;
    NewViewpoint = FindViewpoint(CurrentRootNode, Anchor);
    if (NewViewpoint) return true;
    LogWarning("X3D", Format("Viewpoint \"%s\" specified by Anchor not found", Anchor));
  }
  // The list was empty or no entry worked; both outputs are null here.
  return false;
}

}  // namespace tavrel
