#include "x3d/nodes/X3DNodesModule.h"

#include "x3d/nodes/X3DDefaultFonts.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesGroups.h"

namespace tavrel {

namespace {
TX3DFontTexturesCache* FSharedNodesCache = nullptr;

// The generated groups in registration order; abstract classes (no constructor) stay out.
void RegisterGroup(const TX3DGeneratedNodeTypes& Types) {
  for (const TX3DGeneratedNodeType& T : Types)
    if (T.Class->CreateNodeFn && *T.Class->X3DTypeName) NodeClassRegistry().RegisterNodeClass(T.Class);
}
}  // namespace

TX3DFontTexturesCache* SharedNodesCache() { return FSharedNodesCache; }

void RegisterX3DNodes() {
  if (NodeClassRegistry().Count() == 0)
    for (const TX3DGeneratedNodeGroup& Group : X3DNodesGeneratedGroups()) RegisterGroup(Group.Types());
  RegisterX3DClassicReader();
  if (!FSharedNodesCache) FSharedNodesCache = new TX3DFontTexturesCache();
  DefaultVrml1State();
}

void FinalizeX3DNodes() {
  if (!FSharedNodesCache) return;
  TX3DFontTexturesCache* Cache = FSharedNodesCache;
  Cache->FinalizeWhenEmpty([Cache] {
    // May run inside the cache's own empty check, which allows freeing it (it calls a copy).
    FSharedNodesCache = nullptr;
    delete Cache;
    FinalizeX3DTraverseState();
    SetAllDefaultFontData(nullptr);
  });
}

}  // namespace tavrel
