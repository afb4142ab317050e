// Model formats (the model loaders register theirs), LoadNode by URL through them, and the nodes
// cache that shares models loaded by URL (Inline, external prototypes, scenes) with reference
// counts, refusing a model that loads itself.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "images/TavrelTextureImageCache.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TStream;

// A model file format: its MIME types and extensions (with the dot, lower case) and the reader,
// which returns a new root node that the caller owns.
struct TModelFormat {
  std::vector<std::string> MimeTypes;
  std::vector<std::string> Extensions;
  std::string FileFilterName;
  std::function<TX3DNode*(TStream& Stream, const std::string& BaseUrl)> Load;
  // The writer; empty when the format is only read.
  std::function<void(TX3DNode* Node, TStream& Stream)> Save;
  // The loader reads the whole URL into memory before calling Load.
  bool ForceMemoryStream = false;
};

// EInternalError when a MIME type is already taken by another format or the reader is missing.
void RegisterModelFormat(const TModelFormat& Format);
// Forgets the format that owns MimeType (tests restore the registry with it).
void UnregisterModelFormat(const std::string& MimeType);
// The format reading MimeType; nullptr when none.
const TModelFormat* FindModelFormat(const std::string& MimeType);
// Every registered format, in registration order.
const std::vector<TModelFormat>& ModelFormats();
// Writes Node with the writer of MimeType's format; EX3DError when it has none.
void SaveNode(TX3DNode* Node, TStream& Stream, const std::string& MimeType);
// Downloads Url and reads it with the format of its MIME type: a new root node owned by the
// caller. EX3DError when no format reads the file.
TX3DNode* LoadNode(const std::string& Url);

class TX3DNodesCache : public TTexturesVideosCache {
 public:
  struct TCachedNode {
    std::string Url;
    int32_t References = 1;
    TX3DNode* Node = nullptr;  // owned
  };
  // Nested loads through the cache deeper than this end with EX3DError.
  static constexpr size_t MaxLoadDepth = 64;

  TX3DNodesCache() = default;
  ~TX3DNodesCache() override;

  // The root node for Url, shared with every other user of the URL; give it back with FreeNode.
  // EX3DError for a model that loads itself (through other files too) or nests too deep.
  TX3DNode* LoadNode(const std::string& Url);
  // Gives one reference back; nothing for nullptr; EInternalError for a node not from here.
  void FreeNode(TX3DNode*& Node);
  bool Contains(const std::string& Url) const { return FNodes.count(Url) != 0; }
  // A deep copy of the cached node of Url (the caller owns it); nullptr when none.
  TX3DNode* CopyCachedNode(const std::string& Url) const;
  bool Empty() const override { return TTexturesVideosCache::Empty() && FNodes.empty(); }
  bool Log = false;

  // Runs Cleanup at once when empty, else when the cache becomes empty.
  void FinalizeWhenEmpty(std::function<void()> Cleanup);

 private:
  std::map<std::string, std::unique_ptr<TCachedNode>> FNodes;
  // The URLs being loaded through this cache.
  std::vector<std::string> FLoadingUrls;
};

}  // namespace tavrel
