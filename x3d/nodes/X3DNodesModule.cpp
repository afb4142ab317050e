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
  for (const TX3DGeneratedNodeType& T : Types)
    if (T.Class->CreateNodeFn && *T.Class->X3DTypeName) NodeClassRegistry().RegisterNodeClass(T.Class);
}
}  // namespace

TX3DFontTexturesCache* SharedNodesCache() { return FSharedNodesCache; }

void RegisterX3DModelFormats() {
  auto Add = [](const char* Mime, const char* Filter, std::vector<std::string> Extensions,
                std::function<TX3DNode*(TStream&, const std::string&)> Load,
                std::function<void(TX3DNode*, TStream&)> Save, bool Memory) {
    if (FindModelFormat(Mime)) return;
    TModelFormat F;
    F.MimeTypes.push_back(Mime);
    F.FileFilterName = Filter;
    F.Extensions = std::move(Extensions);
    F.Load = std::move(Load);
    F.Save = std::move(Save);
    F.ForceMemoryStream = Memory;
    RegisterModelFormat(F);
  };
  auto Classic = [](TStream& S, const std::string& BaseUrl) -> TX3DNode* { return ReadX3DClassicStream(S, BaseUrl); };
  Add("application/x-inventor", "Inventor (*.iv)", {".iv"}, Classic, nullptr, false);
  Add("model/vrml", "VRML (*.wrl, *.wrl.gz, *.wrz)", {".wrl", ".wrl.gz", ".wrz"}, Classic,
      [](TX3DNode* N, TStream& S) { WriteVrmlStream(N, S); }, false);
  Add("model/x3d+vrml", "X3D classic (*.x3dv, *.x3dvz, *.x3dv.gz)", {".x3dv", ".x3dvz", ".x3dv.gz"}, Classic,
      [](TX3DNode* N, TStream& S) { WriteX3DClassicStream(N, S); }, false);
  Add("model/x3d+xml", "X3D XML (*.x3d, *.x3dz, *.x3d.gz)", {".x3d", ".x3dz", ".x3d.gz"},
      [](TStream& S, const std::string& BaseUrl) -> TX3DNode* { return ReadX3DXmlStream(S, BaseUrl); },
      [](TX3DNode* N, TStream& S) { WriteX3DXmlStream(N, S); }, true);
}

void RegisterX3DNodes() {
  if (NodeClassRegistry().Count() == 0) {
    for (const TX3DGeneratedNodeGroup& Group : X3DNodesGeneratedGroups())
      if (!IsParsedOnlyGroup(Group.Name)) RegisterGroup(Group.Types());
    RegisterParsedOnlyNodes();
  }
  RegisterX3DClassicReader();
  RegisterX3DPrototypes();
  RegisterX3DWriter();
  if (!FSharedNodesCache) FSharedNodesCache = new TX3DFontTexturesCache();
  DefaultVrml1State();
  RegisterX3DModelFormats();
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
    FreeDefaultFonts();
  });
}

}  // namespace tavrel
