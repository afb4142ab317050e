#include "x3d/nodes/X3DNodesCache.h"

#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

namespace {
std::vector<TModelFormat>& Formats() {
  static std::vector<TModelFormat> List;
  return List;
}
}  // namespace

const std::vector<TModelFormat>& ModelFormats() { return Formats(); }

void SaveNode(TX3DNode* Node, TStream& Stream, const std::string& MimeType) {
  const TModelFormat* F = FindModelFormat(MimeType);
  if (!F || !F->Save) throw EX3DError(Format("Saving models as \"%s\" is not possible", MimeType));
  F->Save(Node, Stream);
}

void RegisterModelFormat(const TModelFormat& NewFormat) {
  if (!NewFormat.Load) throw EInternalError("RegisterModelFormat: the format has no reader");
  for (const std::string& Mime : NewFormat.MimeTypes)
    if (FindModelFormat(Mime)) throw EInternalError(Format("Model format for MIME type %s registered twice", Mime));
  Formats().push_back(NewFormat);
}

void UnregisterModelFormat(const std::string& MimeType) {
  auto& List = Formats();
  List.erase(std::remove_if(List.begin(), List.end(),
                               [&](const TModelFormat& F) {
                                 return std::find(F.MimeTypes.begin(), F.MimeTypes.end(), MimeType) !=
                                        F.MimeTypes.end();
                               }),
                List.end());
}

const TModelFormat* FindModelFormat(const std::string& MimeType) {
  for (const TModelFormat& F : Formats())
    if (std::find(F.MimeTypes.begin(), F.MimeTypes.end(), MimeType) != F.MimeTypes.end()) return &F;
  return nullptr;
}

TX3DNode* LoadNode(const std::string& Url) {
  std::string Mime;
  bool Gzipped = false;
  MimeTypeOfUrlGzipped(UrlWithoutAnchor(Url), Gzipped);
  TUrlReadOptions Options;
  if (Gzipped) Options.Include(uroGunzip);
  std::unique_ptr<TStream> Stream = DownloadUrlWithMime(Url, Options, Mime);
  const TModelFormat* F = FindModelFormat(Mime);
  if (!F) {
    std::string FromName;
    bool Gzipped = false;
    MimeTypeFromUrlExtension(Url, FromName, Gzipped);
    F = FindModelFormat(FromName);
  }
  if (!F) throw EX3DError(Format("Unrecognized file type \"%s\" of model \"%s\"", Mime, Url));
  if (F->ForceMemoryStream && !dynamic_cast<TMemoryStream*>(Stream.get())) {
    auto Memory = std::make_unique<TMemoryStream>();
    Memory->CopyFrom(*Stream, 0);
    Memory->SetPosition(0);
    Stream = std::move(Memory);
  }
  return F->Load(*Stream, Url);
}

TX3DNodesCache::~TX3DNodesCache() {
  for (auto& [Url, Entry] : FNodes) delete Entry->Node;
}

TX3DNode* TX3DNodesCache::LoadNode(const std::string& Url) {
  const auto It = FNodes.find(Url);
  if (It != FNodes.end()) {
    ++It->second->References;
    if (Log) LogWrite("++", Format("Node %s : %d", Url, It->second->References));
    return It->second->Node;
  }
  if (std::find(FLoadingUrls.begin(), FLoadingUrls.end(), Url) != FLoadingUrls.end())
    throw EX3DError(Format("Model references itself (through EXTERNPROTO or Inline), cannot load: %s", Url));
  // A chain of distinct files nests as deep as it likes otherwise, and each level takes stack.
  if (FLoadingUrls.size() >= MaxLoadDepth)
    throw EX3DError(Format("Models nested deeper than %d levels (through EXTERNPROTO or Inline), cannot load: %s",
                           static_cast<int>(MaxLoadDepth), Url));
  FLoadingUrls.push_back(Url);
  TX3DNode* Node;
  try {
    Node = ::tavrel::LoadNode(Url);
  } catch (...) {
    FLoadingUrls.pop_back();
    throw;
  }
  FLoadingUrls.pop_back();
  auto Entry = std::make_unique<TCachedNode>();
  Entry->Url = Url;
  Entry->Node = Node;
  FNodes.emplace(Url, std::move(Entry));
  if (Log) LogWrite("++", Format("Node %s : %d", Url, 1));
  return Node;
}

void TX3DNodesCache::FreeNode(TX3DNode*& Node) {
  if (!Node) return;
  for (auto It = FNodes.begin(); It != FNodes.end(); ++It) {
    if (It->second->Node != Node) continue;
    Node = nullptr;
    if (Log) LogWrite("--", Format("Node %s : %d", It->first, It->second->References - 1));
    if (It->second->References > 1) {
      --It->second->References;
      return;
    }
    TX3DNode* Freed = It->second->Node;
    FNodes.erase(It);
    delete Freed;
    CheckEmpty();
    return;
  }
  throw EInternalError(Format("FreeNode: no reference found for node %p", static_cast<void*>(Node)));
}

TX3DNode* TX3DNodesCache::CopyCachedNode(const std::string& Url) const {
  const auto It = FNodes.find(Url);
  return It == FNodes.end() ? nullptr : It->second->Node->DeepCopy();
}

void TX3DNodesCache::FinalizeWhenEmpty(std::function<void()> Cleanup) {
  if (Empty()) {
    Cleanup();
    return;
  }
  OnEmpty = std::move(Cleanup);
}

}  // namespace tavrel
