// Model formats (the X3D module and the model loaders register theirs), LoadNode by URL through
// them, and the nodes cache that shares models loaded by URL (Inline, external prototypes,
// scenes) with reference counts, refusing a model that loads itself.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "images/TavrelTextureImageCache.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

class TStream;

// Reads a stream into a new node graph that the caller owns. BaseUrl is the model's absolute URL,
// anchor included: relative URLs inside the model resolve against it, and some formats read
// settings from its anchor.
using TModelLoadFunction = std::function<TX3DRootNode*(TStream& Stream, const std::string& BaseUrl)>;

// What a writer takes from the program that saves: its name (recorded in the file where the
// format has a place for it) and whether text formats are written indented.
struct TModelSaveGenerator {
  std::string Generator;
  bool Formatted = true;
};
// Writes a node graph to a stream. Generator may be nullptr (the writer's defaults).
using TModelSaveFunction = std::function<void(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator)>;

// A model file format: its MIME types (compared ignoring ASCII case), its extensions (each with
// its leading dot, case-sensitive), its caption in file dialogs, the reader and the writer (either
// may be empty).
struct TModelFormat {
  std::vector<std::string> MimeTypes;
  std::vector<std::string> Extensions;
  std::string FileFilterName;
  TModelLoadFunction Load;
  TModelSaveFunction Save;
  // The reader needs a seekable stream held wholly in memory.
  bool ForceMemoryStream = false;
  // The format's row in the table of the engine's formats (1 for animation frames ... 21 for X3D
  // XML): the registry lists the formats in row order, whatever order their libraries register
  // them in. 0 (formats outside the table) lists after every row, in registration order.
  int32_t Row = 0;
};

// The registered formats, in row order.
class TModelFormatList {
 public:
  using TItems = std::vector<std::unique_ptr<TModelFormat>>;
  class TIterator {
   public:
    explicit TIterator(TItems::const_iterator It) : FIt(It) {}
    const TModelFormat& operator*() const { return **FIt; }
    const TModelFormat* operator->() const { return FIt->get(); }
    TIterator& operator++() {
      ++FIt;
      return *this;
    }
    bool operator==(const TIterator& Other) const { return FIt == Other.FIt; }

   private:
    TItems::const_iterator FIt;
  };

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TModelFormat& Items(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  TIterator begin() const { return TIterator(FItems.begin()); }
  TIterator end() const { return TIterator(FItems.end()); }
  // The first format, in list order, serving MimeType (ASCII case ignored); nullptr when none.
  const TModelFormat* FindByMime(std::string_view MimeType) const;
  // Inserts after every format of a lower or equal row (rows of 0 count as the highest).
  void Insert(std::unique_ptr<TModelFormat> Format);
  // Forgets the format serving MimeType, if any.
  void Remove(std::string_view MimeType);

 private:
  TItems FItems;
};

// Checks and adds a copy of Format (module initialisation only). Exception at the first failed
// check, the format not registered then: no MIME type, no caption, no extension, an extension
// without its leading dot, a MIME type (ignoring case) that a registered format serves. The
// first registration makes the registry.
void RegisterModelFormat(const TModelFormat& Format);
// Forgets the format that serves MimeType (tests restore the registry with it).
void UnregisterModelFormat(const std::string& MimeType);
// The registry; nullptr before the first registration and after FreeModelFormats.
const TModelFormatList* ModelFormatRegistry();
// The registered formats (an empty list when there is no registry).
const TModelFormatList& ModelFormats();
// Frees the registry and every format in it (the model loaders' finalisation).
void FreeModelFormats();
// Puts Registry in place of the current one and gives that back (nullptr for none): tests run
// with a registry of their own this way.
std::unique_ptr<TModelFormatList> ExchangeModelFormats(std::unique_ptr<TModelFormatList> Registry);
// The format reading MimeType (ASCII case ignored); nullptr when none or without registry.
const TModelFormat* FindModelFormat(const std::string& MimeType);
// Writes Node with the writer of MimeType's format; EX3DError when it has none. Generator may be
// nullptr.
void SaveNode(TX3DNode* Node, TStream& Stream, const std::string& MimeType, const TModelSaveGenerator* Generator = nullptr);

// Loads the numbered sequence of models that a URL with a counter pattern ("@counter(4)") names.
// The model loaders install theirs; without one such URLs cannot be loaded.
using TLoadNodeSequenceFunction = TX3DRootNode* (*)(const std::string& Url);
void SetLoadNodeSequenceFunction(TLoadNodeSequenceFunction Function);

// The model at Url as a new graph owned by the caller, read by the registered format of the
// URL's MIME type (told by its protocol: for files, by the extension) from the URL without its
// anchor; the reader gets the whole URL as its base. A URL with a counter pattern loads the
// numbered sequence through the sequence loader. A compressed variant (".x3dv.gz") is read
// decompressed, and a stream that turns out to be gzip data is read again decompressed. Node
// names come back unique. Exception before anything is read when no format is registered or
// none serves the MIME type; a URL already being loaded (a model loading itself, through other
// files too) or loads nested deeper than MaxLoadNodeDepth raise too.
TX3DRootNode* LoadNode(const std::string& Url);
constexpr size_t MaxLoadNodeDepth = 64;
// A new graph read from Stream (the caller keeps it) by the format of MimeType; BaseUrl made
// absolute is the reader's base. Names come back unique.
TX3DRootNode* LoadNodeFromStream(TStream& Stream, const std::string& BaseUrl, const std::string& MimeType);
// The file-dialog filters of the formats that load (ForLoading) or save: "All Files|*|*All
// Scenes|" and the pattern of every registered format's extensions, then "|" caption "|"
// pattern per format. Exception without registry.
std::string LoadNodeFileFilters(bool ForLoading);
inline std::string LoadNodeLoadFilters() { return LoadNodeFileFilters(true); }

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
