/*
 * Turns a URL or stream into an X3D root node by looking up its MIME type in a shared registry of
 * formats, and keeps loaded nodes in a reference-counted cache. A load by URL is put on the load
 * path, goes to the sequence loader if it has a counter pattern, or else is downloaded and passed
 * through LoadNodeFromStream to the format's Load function. Formats must be registered before the
 * first load or filter list is requested. The registry, the sequence loader and the load path are
 * process-wide statics, while each cache has its own entries and its own list of URLs being
 * loaded.
 */
#include "x3d/nodes/X3DNodesCache.h"

#include <algorithm>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "x3d/fields/X3DLexer.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

namespace {
// The list stays null until the first registration and is null again after FreeModelFormats, so
// users of it must test for null. Being a function-local static, it is ready even when another
// file's static initializer registers a format.
std::unique_ptr<TModelFormatList>& FormatRegistry() {
  static std::unique_ptr<TModelFormatList> List;
  return List;
}

TLoadNodeSequenceFunction& SequenceLoader() {
  static TLoadNodeSequenceFunction Function = nullptr;
  return Function;
}

// The URLs (without anchors) inside LoadNode now, outermost first.
std::vector<std::string>& LoadPath() {
  static std::vector<std::string> Path;
  return Path;
}

const char* const NoFormatsForLoadNode =
    "No model formats registered, you try to LoadNode too early, before initialization of Tavrel Game Engine "
    "units that register model formats";

// Separates "nothing registered yet" from "type unknown" so that the error points to the right
// cause. The reference returned points into the registry and dies when that format is removed.
const TModelFormat& FormatOrFail(const std::string& MimeType, const std::string& DisplayUrl) {
  if (!FormatRegistry()) throw Exception(NoFormatsForLoadNode);
  const TModelFormat* F = FormatRegistry()->FindByMime(MimeType);
  if (!F) throw Exception(Format("Unrecognized file type \"%s\" for scene with base URL \"%s\"", MimeType, DisplayUrl));
  return *F;
}

// "*" and each extension of the format, joined by ";".
void AppendPattern(std::string& S, const TModelFormat& F) {
  // Extensions ".wrl" and ".wrz" append "*.wrl;*.wrz"; the separator goes before each item but the
  // first, so none trails.
  for (size_t I = 0; I < F.Extensions.size(); ++I) {
    if (I > 0) S += ';';
    S += '*';
    S += F.Extensions[I];
  }
}

// Downloads Url once and loads it; a classic model found to be gzip-compressed (a .wrl that is
// compressed without saying so) is decompressed from the bytes already read, not fetched again.
TX3DRootNode* DownloadAndLoadNode(const std::string& Url, const std::string& MimeType, TUrlReadOptions Options) {
  // The format lookup comes before the download, so an unknown MIME type fails without fetching
  // anything.
  if (FormatOrFail(MimeType, UrlForDisplay(Url)).ForceMemoryStream) Options.Include(uroForceMemoryStream);
  // The anchor is dropped for fetching only; LoadNodeFromStream still gets the full Url as its
  // base.
  const std::string Location = UrlWithoutAnchor(Url);
  std::unique_ptr<TStream> Stream = DownloadUrl(Location, Options);
  // With decompression already on there is no second try: an EGzipCompressed thrown here goes to
  // the caller.
  if (Options.Contains(uroGunzip)) return LoadNodeFromStream(*Stream, Url, MimeType);
  try {
    return LoadNodeFromStream(*Stream, Url, MimeType);
  } catch (const EGzipCompressed&) {
  }
  Options.Include(uroGunzip);
  bool Rewound = false;  // a stream that cannot go back (a decoder) is read again
  try {
    Rewound = Stream->Seek(0, soBeginning) == 0;
  } catch (const Exception&) {
  }
  // When rewound, the open stream is handed over and wrapped for decompression. If Seek threw or
  // did not return 0, its position is unknown and a new download replaces it.
  Stream = Rewound ? ApplyUrlReadOptions(std::move(Stream), Options, Location) : DownloadUrl(Location, Options);
  return LoadNodeFromStream(*Stream, Url, MimeType);
}

// Keeps Url on the load path while it lives.
class TLoadPathEntry {
 public:
  explicit TLoadPathEntry(const std::string& Url) {
    // Both checks throw before push_back. A constructor that throws gets no destructor call, so a
    // refused URL never pops somebody else's entry.
    std::vector<std::string>& Path = LoadPath();
    // Comparing without the anchor makes "a.wrl#X" and "a.wrl#Y" the same file, so a file that
    // reaches itself through another anchor is caught too.
    const std::string Key = UrlWithoutAnchor(Url);
    if (std::find(Path.begin(), Path.end(), Key) != Path.end())
      throw Exception(Format("Model \"%s\" loads itself (directly or through other files), cannot load",
                             UrlForDisplay(Url)));
    if (Path.size() >= MaxLoadNodeDepth)
      throw Exception(Format("Models nested deeper than %d levels, cannot load \"%s\"",
                             static_cast<int>(MaxLoadNodeDepth), UrlForDisplay(Url)));
    Path.push_back(Key);
  }
  // Entries are scoped locals, so they leave in reverse order and the last element is this
  // object's own, also when a load throws.
  ~TLoadPathEntry() { LoadPath().pop_back(); }
  // A copy would pop the path a second time.
  TLoadPathEntry(const TLoadPathEntry&) = delete;
  TLoadPathEntry& operator=(const TLoadPathEntry&) = delete;
};
}  // namespace

// Gives the first match in list order, or null. The formats are held by unique_ptr, so a result
// stays valid while other formats are inserted.
const TModelFormat* TModelFormatList::FindByMime(std::string_view MimeType) const {
  for (const auto& F : FItems)
    for (const std::string& M : F->MimeTypes)
      if (SameText(M, MimeType)) return F.get();
  return nullptr;
}

void TModelFormatList::Insert(std::unique_ptr<TModelFormat> Format) {
  // A Row of zero or less counts as the largest value, which puts such formats after the ones with
  // a positive Row.
  auto Key = [](const TModelFormat& F) { return F.Row > 0 ? F.Row : std::numeric_limits<int32_t>::max(); };
  const int32_t NewKey = Key(*Format);
  // The strict comparison keeps equal rows in registration order. With rows 10, 20, 0, a new 10
  // goes between 10 and 20, and a new 0 goes to the end.
  auto It = std::find_if(FItems.begin(), FItems.end(), [&](const auto& F) { return Key(*F) > NewKey; });
  FItems.insert(It, std::move(Format));
}

void TModelFormatList::Remove(std::string_view MimeType) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                              [&](const auto& F) {
                                // One matching MIME type removes the whole format, along with its
                                // other types.
                                return std::any_of(F->MimeTypes.begin(), F->MimeTypes.end(),
                                                   [&](const std::string& M) { return SameText(M, MimeType); });
                              }),
               FItems.end());
}

const TModelFormatList* ModelFormatRegistry() { return FormatRegistry().get(); }

// Falls back to a static empty list, so callers can iterate without a null test;
// ModelFormatRegistry is the one to use for telling whether a registry exists.
const TModelFormatList& ModelFormats() {
  static const TModelFormatList Empty;
  return FormatRegistry() ? *FormatRegistry() : Empty;
}

void FreeModelFormats() { FormatRegistry().reset(); }

// Ownership passes both ways and either side may be null. Passing the result back in later
// restores the earlier registry.
std::unique_ptr<TModelFormatList> ExchangeModelFormats(std::unique_ptr<TModelFormatList> NewRegistry) {
  std::unique_ptr<TModelFormatList> Old = std::move(FormatRegistry());
  FormatRegistry() = std::move(NewRegistry);
  return Old;
}

// The checks come before Insert, so a rejected format leaves the registered ones as they were. The
// registry stores its own copy of NewFormat.
void RegisterModelFormat(const TModelFormat& NewFormat) {
  if (NewFormat.MimeTypes.empty())
    throw Exception("RegisterModelFormat: ModelFormat.MimeTypes must be non-empty at registration");
  if (NewFormat.FileFilterName.empty())
    throw Exception("RegisterModelFormat: ModelFormat.FileFilters must be non-empty at registration");
  if (NewFormat.Extensions.empty())
    throw Exception("RegisterModelFormat: ModelFormat.Extensions must be non-empty at registration");
  for (const std::string& Ext : NewFormat.Extensions)
    if (!HasPrefix(".", Ext, false))
      throw Exception(
          Format("RegisterModelFormat: ModelFormat.Extensions must start with a dot, but \"%s\" does not", Ext));
  if (!FormatRegistry()) FormatRegistry() = std::make_unique<TModelFormatList>();
  // Keeps a MIME type from belonging to two formats, where lookup would find only the one listed
  // first.
  for (const std::string& Mime : NewFormat.MimeTypes)
    if (FormatRegistry()->FindByMime(Mime))
      throw Exception(Format("RegisterModelFormat: MIME type \"%s\" is already registered", Mime));
  FormatRegistry()->Insert(std::make_unique<TModelFormat>(NewFormat));
}

void UnregisterModelFormat(const std::string& MimeType) {
  if (FormatRegistry()) FormatRegistry()->Remove(MimeType);
}

const TModelFormat* FindModelFormat(const std::string& MimeType) {
  return FormatRegistry() ? FormatRegistry()->FindByMime(MimeType) : nullptr;
}

// An unknown type and a format without a Save function give the same error, before anything is
// written to Stream.
void SaveNode(TX3DNode* Node, TStream& Stream, const std::string& MimeType, const TModelSaveGenerator* Generator) {
  const TModelFormat* F = FindModelFormat(MimeType);
  if (!F || !F->Save) throw EX3DError(Format("Saving models as \"%s\" is not possible", MimeType));
  F->Save(Node, Stream, Generator);
}

void SetLoadNodeSequenceFunction(TLoadNodeSequenceFunction Function) { SequenceLoader() = Function; }

TX3DRootNode* LoadNode(const std::string& Url) {
  // Must live until the function returns: files that this model loads through LoadNode are checked
  // against it, as are calls made by the sequence loader.
  const TLoadPathEntry Entry(Url);
  // The text search is a cheap first test. Only the Replaced count decides, so a URL that has
  // "@counter" but no pattern that gets replaced loads as an ordinary file.
  if (Url.find("@counter") != std::string::npos) {
    int32_t Replaced = 0;
    ApplyCounterPatternEx(Url, 0, false, Replaced);
    if (Replaced > 0) {
      if (!SequenceLoader())
        throw Exception(Format("Cannot load the model sequence \"%s\": no sequence loader is registered",
                               UrlForDisplay(Url)));
      return SequenceLoader()(Url);
    }
  }
  bool Gzipped = false;
  const std::string Mime = MimeTypeOfUrlGzipped(Url, Gzipped);
  return DownloadAndLoadNode(Url, Mime, Gzipped ? TUrlReadOptions{uroGunzip} : TUrlReadOptions{});
}

TX3DRootNode* LoadNodeFromStream(TStream& Stream, const std::string& BaseUrl, const std::string& MimeType) {
  if (!FormatRegistry()) throw Exception(NoFormatsForLoadNode);
  // The format receives the absolute URL as its base.
  const std::string Absolute = MakeAbsoluteUrl(BaseUrl);
  const TModelFormat& F = FormatOrFail(MimeType, UrlForDisplay(Absolute));
  if (!F.Load) throw Exception(Format("Cannot load model format \"%s\"", MimeType));
  TX3DRootNode* Root = F.Load(Stream, Absolute);
  if (!Root) throw EInternalError(Format("Model format \"%s\" gave no node", MimeType));
  // Until it is returned, Root is a bare pointer owned here, so a failure in FixNames has to
  // delete it.
  try {
    Root->FixNames();
  } catch (...) {
    delete Root;
    throw;
  }
  return Root;
}

std::string LoadNodeFileFilters(bool ForLoading) {
  if (!FormatRegistry())
    throw Exception(
        "No model formats registered, you try to build filters list too early, before initialization of Tavrel Game "
        "Engine units that register model formats");
  std::string S = "All Files|*|*All Scenes|";
  bool First = true;
  // The combined entry takes all formats, even those that can't do the requested operation; only
  // the second loop filters by ForLoading. A format named "N" with extension ".n" adds "*.n" here
  // and "|N|*.n" below.
  for (const TModelFormat& F : *FormatRegistry()) {
    if (!First) S += ';';
    First = false;
    AppendPattern(S, F);
  }
  for (const TModelFormat& F : *FormatRegistry()) {
    if (ForLoading ? !F.Load : !F.Save) continue;
    S += '|';
    S += F.FileFilterName;
    S += '|';
    AppendPattern(S, F);
  }
  return S;
}

// Deletes the nodes whatever their reference counts, so pointers obtained from LoadNode must not
// be used after the cache is gone.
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
  // A node enters FNodes only once fully loaded, so a model that refers to itself misses the
  // lookup above and would recurse without this check. The whole Url is compared here, anchor
  // included.
  if (std::find(FLoadingUrls.begin(), FLoadingUrls.end(), Url) != FLoadingUrls.end())
    throw EX3DError(Format("Model references itself (through EXTERNPROTO or Inline), cannot load: %s", Url));
  // A chain of distinct files nests as deep as it likes otherwise, and each level takes stack.
  if (FLoadingUrls.size() >= MaxLoadDepth)
    throw EX3DError(Format("Models nested deeper than %d levels (through EXTERNPROTO or Inline), cannot load: %s",
                           static_cast<int>(MaxLoadDepth), Url));
  FLoadingUrls.push_back(Url);
  TX3DNode* Node;
  try {
    // The qualified name is needed, since a plain LoadNode would call this method again.
    Node = ::tavrel::LoadNode(Url);
  } catch (...) {
    // The URL must come off the list on failure too, or a later attempt would be reported as a
    // self-reference. Nothing is cached then, so that attempt loads afresh.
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

// Gives back one reference from LoadNode and clears the caller's pointer. Null is ignored; a node
// not held by this cache throws and leaves the pointer unchanged.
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
    // The entry leaves the map before the node is deleted, so a destructor that calls FreeNode for
    // nested nodes finds a consistent map. The pointer is saved first because erase destroys the
    // entry.
    TX3DNode* Freed = It->second->Node;
    FNodes.erase(It);
    delete Freed;
    CheckEmpty();
    return;
  }
  throw EInternalError(Format("FreeNode: no reference found for node %p", static_cast<void*>(Node)));
}

// Never loads and takes no reference: an uncached Url gives null. The copy is unknown to the
// cache, so passing it to FreeNode would throw.
TX3DNode* TX3DNodesCache::CopyCachedNode(const std::string& Url) const {
  const auto It = FNodes.find(Url);
  return It == FNodes.end() ? nullptr : It->second->Node->DeepCopy();
}

// Runs Cleanup at once if nothing is cached. Otherwise it is stored, replacing a callback set
// earlier.
void TX3DNodesCache::FinalizeWhenEmpty(std::function<void()> Cleanup) {
  if (Empty()) {
    Cleanup();
    return;
  }
  OnEmpty = std::move(Cleanup);
}

}  // namespace tavrel
