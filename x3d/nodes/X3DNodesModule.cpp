/*
 * Starts up and shuts down the node module. Start-up fills the class registry, installs the
 * readers, prototypes and writer, and creates the shared font and texture cache; the model formats
 * are registered by a separate call. Shutdown is tied to that cache: the remaining global data is
 * released when the cache is empty, which may be after the finalizing call.
 */
#include "x3d/nodes/X3DNodesModule.h"

#include "x3d/nodes/X3DDefaultFonts.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DNodesUnsupported.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DPrototypes.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesGroups.h"

namespace tavrel {

namespace {
TX3DFontTexturesCache* FSharedNodesCache = nullptr;

// The generated groups in registration order; abstract classes (no constructor) stay out.
void RegisterGroup(const TX3DGeneratedNodeTypes& Types) {
  // The name is dereferenced here, so a class that can be created must have a non-null
  // X3DTypeName.
  for (const TX3DGeneratedNodeType& T : Types)
    if (T.Class->CreateNodeFn && *T.Class->X3DTypeName) NodeClassRegistry().RegisterNodeClass(T.Class);
}
}  // namespace

bool EngineX3DExtensions = true;
int32_t SkinnedBoundingBoxFrameStep = 30;

TX3DFontTexturesCache* SharedNodesCache() { return FSharedNodesCache; }

void RegisterX3DModelFormats() {
  auto Add = [](int32_t Row, const char* Mime, const char* Filter, std::vector<std::string> Extensions,
                TModelLoadFunction Load, TModelSaveFunction Save, bool Memory) {
    // A format whose MIME type is already known is left as it is, so repeated calls add no
    // duplicates.
    if (FindModelFormat(Mime)) return;
    TModelFormat F;
    F.MimeTypes.push_back(Mime);
    F.FileFilterName = Filter;
    F.Extensions = std::move(Extensions);
    F.Load = std::move(Load);
    F.Save = std::move(Save);
    F.ForceMemoryStream = Memory;
    F.Row = Row;
    RegisterModelFormat(F);
  };
  auto Classic = [](TStream& S, const std::string& BaseUrl) { return ReadX3DClassicStream(S, BaseUrl); };
  // The writers record the generating program's name.
  auto Options = [](const TModelSaveGenerator* Generator) {
    TX3DSaveOptions O;
    // Without a generator the options keep their defaults.
    if (Generator) O.Generator = Generator->Generator;
    return O;
  };
  // The null save function makes this format load-only.
  Add(18, "application/x-inventor", "Inventor (*.iv)", {".iv"}, Classic, nullptr, false);
  Add(19, "model/vrml", "VRML (*.wrl, *.wrl.gz, *.wrz)", {".wrl", ".wrl.gz", ".wrz"}, Classic,
      [Options](TX3DNode* N, TStream& S, const TModelSaveGenerator* G) {
        // The writer gets a pointer to this local, which is valid just for the duration of the
        // call.
        const TX3DSaveOptions O = Options(G);
        WriteVrmlStream(N, S, &O);
      },
      false);
  Add(20, "model/x3d+vrml", "X3D classic (*.x3dv, *.x3dvz, *.x3dv.gz)", {".x3dv", ".x3dvz", ".x3dv.gz"}, Classic,
      [Options](TX3DNode* N, TStream& S, const TModelSaveGenerator* G) {
        const TX3DSaveOptions O = Options(G);
        WriteX3DClassicStream(N, S, &O);
      },
      false);
  Add(21, "model/x3d+xml", "X3D XML (*.x3d, *.x3dz, *.x3d.gz)", {".x3d", ".x3dz", ".x3d.gz"},
      [](TStream& S, const std::string& BaseUrl) { return ReadX3DXmlStream(S, BaseUrl); },
      [Options](TX3DNode* N, TStream& S, const TModelSaveGenerator* G) {
        const TX3DSaveOptions O = Options(G);
        WriteX3DXmlStream(N, S, &O);
      },
      true);
}

void RegisterX3DNodes() {
  // RegisterNodeClass throws on a class it already has, so a second call must not repeat this
  // block. The steps after it run on each call.
  if (NodeClassRegistry().Count() == 0) {
    SkinnedBoundingBoxFrameStep = 30;
    for (const TX3DGeneratedNodeGroup& Group : X3DNodesGeneratedGroups())
      if (!IsParsedOnlyGroup(Group.Name)) RegisterGroup(Group.Types());
    RegisterParsedOnlyNodes();
  }
  RegisterX3DClassicReader();
  RegisterX3DPrototypes();
  RegisterX3DWriter();
  // Also recreates the cache when the module is started again after FinalizeX3DNodes.
  if (!FSharedNodesCache) FSharedNodesCache = new TX3DFontTexturesCache();
  DefaultVrml1State();
}

void FinalizeX3DNodes() {
  // Without a cache there is nothing to finalize, so a call before start-up or after a completed
  // shutdown does nothing.
  if (!FSharedNodesCache) return;
  TX3DFontTexturesCache* Cache = FSharedNodesCache;
  // Cache is captured by value, as the callback may run after this function has returned and it
  // clears the global pointer itself.
  Cache->FinalizeWhenEmpty([Cache] {
    // May run inside the cache's own empty check, which allows freeing it (it calls a copy).
    FSharedNodesCache = nullptr;
    delete Cache;
    FinalizeX3DTraverseState();
    SetAllDefaultFontData(nullptr);
    FreeDefaultFonts();
  });
}

}  // namespace tavrel
