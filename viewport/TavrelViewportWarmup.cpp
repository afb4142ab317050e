// The "scene" kind of the engine settings file's warm-up cache: a model loaded once through the
// shared node cache at start-up (TSceneFromCache), so later loads of the URL are quick.
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"
#include "ui/TavrelInternalSettings.h"
#include "viewport/TavrelViewport.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

namespace {
// Numbers the warm-up scenes of the program's lifetime.
int32_t GSceneFromCacheCounter = 0;
}  // namespace

TSceneFromCache::TSceneFromCache(TComponent* Owner) : TTavrelScene(Owner) {}

TSceneFromCache::~TSceneFromCache() {
  // Made on the stack: no BeforeDestruction ran.
  if (!ComponentState().Contains(csDestroying)) ReleaseCachedNode();
}

void TSceneFromCache::BeforeDestruction() {
  ReleaseCachedNode();
  TTavrelScene::BeforeDestruction();
}

void TSceneFromCache::ReleaseCachedNode() {
  if (!FCachedNode) return;
  // The scene forgets the graph before the cache may free it.
  FreeRootNode();
  if (TX3DNodesCache* Cache = SharedNodesCache()) Cache->FreeNode(FCachedNode);
  FCachedNode = nullptr;
}

void TSceneFromCache::LoadFromCache(const std::string& Url) {
  TX3DNodesCache* Cache = SharedNodesCache();
  if (!Cache) return;
  ReleaseCachedNode();
  TX3DNode* Node = Cache->LoadNode(Url);
  if (!Node->InheritsFrom(TX3DRootNode::StaticClassInfo())) {
    Cache->FreeNode(Node);
    throw EInternalError("The node cache gave a graph without a root node for " + UrlForDisplay(Url));
  }
  FCachedNode = Node;
  LoadFromNode(static_cast<TX3DRootNode*>(Node), false);
}

void WarmupScene(TWarmupCache* Cache, const pugi::xml_node& Element, const std::string& BaseUrl) {
  std::string Url;
  try {
    Url = XmlRequiredAttributeUrl(Element, "url", BaseUrl);
  } catch (const EDOMAttributeMissing& E) {
    // One bad entry does not end the reading of the settings: the later ones still warm up.
    LogWarning("Warmup cache", E.what());
    return;
  }
  auto Owned = std::make_unique<TSceneFromCache>(nullptr);
  TSceneFromCache* Scene = Owned.get();
  Cache->OwnedObjects().push_back(std::move(Owned));
  ++GSceneFromCacheCounter;
  Scene->SetName("SceneCache" + std::to_string(GSceneFromCacheCounter));

  TX3DNodesCache* NodesCache = SharedNodesCache();
  // The first entry of a URL keeps its model warm; later ones stay empty.
  if (NodesCache && !NodesCache->Contains(Url)) {
    const TTavrelProfilerTime Time =
        Profiler().Start(Format("Loading \"%s\" (warming up cache)", UrlForDisplay(Url)));
    try {
      Scene->LoadFromCache(Url);
    } catch (...) {
      Profiler().Stop(Time);
      throw;
    }
    Profiler().Stop(Time);
  }

  TTavrelViewport Preparing(nullptr);
  Preparing.PrepareResources(Scene, TPrepareResourcesOptions{prRenderClones, prBackground, prBoundingBox,
                                                             prScreenEffects});
}

}  // namespace tavrel
