/*
 * Finds files and folders by mask in local folders, in the index of the application data and in
 * places served by registered URL protocols. The public searches wrap their callback in a TSink
 * and pass through FindWithSink and FindCore to FindRecursive or FindNonRecursive, which choose
 * the method by the protocol of the path. Matches are counted on the way and handed to the sink,
 * and an empty sink leaves only the count. One StopSearch flag travels by reference through all
 * levels, so a callback that sets it ends the whole walk.
 */
#include "files/TavrelFindFiles.h"


#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelInternalPlatform.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelDataInformation.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFileFilters.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelInternalUri.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

namespace {

// Receives each entry; may be empty (then entries are only counted).
using TSink = std::function<void(const TFileInfo& FileInfo, bool& StopSearch)>;

// The state of one search: the local directories on the current recursion path (by device and
// inode), so that a symbolic link back to an ancestor does not loop.
struct TSearch {
  // Used as a stack: a folder is added before the search enters it and removed afterwards. It is
  // no record of all visited folders, so a folder reachable by two separate links is searched
  // twice.
  std::vector<std::pair<uint64_t, uint64_t>> LocalPath;
};

void Report(const TSink& Sink, const TFileInfo& Info, bool& StopSearch) {
  if (Sink) Sink(Info, StopSearch);
}

// Path inside the data of a tavrel-data URL.
std::string PathInData(const std::string& Url) {
  const TUrlParts P = ParseUrl(Url, true);
  std::string R = P.Path + P.Document;
  // FindEntry gets the path without its leading slash: the path "/maps/" with the document "a.txt"
  // is looked up as "maps/a.txt".
  if (!R.empty() && R[0] == '/') R.erase(0, 1);
  return R;
}

const TDirectoryInformation::TDirectory* IndexDirectory(const std::string& Url) {
  const TDirectoryInformation::TEntry* E = DataInformation()->FindEntry(PathInData(Url));
  // The cast gives null both for a missing entry and for one that is a file, so callers need a
  // single test.
  return dynamic_cast<const TDirectoryInformation::TDirectory*>(E);
}

// Returns a folder name that ends in a delimiter, so callers can append entry names directly. An
// empty Path means the current folder. An empty result means the URL has no local name, and
// callers then find nothing.
std::string LocalDirectory(const std::string& Path) {
  std::string Dir = Path.empty() ? std::string("./") : UrlToLocalFilename(Path);
  if (Dir.empty()) return Dir;
  // Without any delimiter find_last_of returns npos, which also differs from the last index, so
  // one is added in that case too.
  if (Dir.find_last_of(platform::PathDelimiters) != Dir.size() - 1) Dir += platform::PathDelimiter;
  return Dir;
}

// IsSymlink describes the entry itself. The other values describe what a link points to, whenever
// that can be resolved.
struct TLocalEntry {
  std::string Name;
  bool IsDirectory = false, IsSymlink = false;
  uint64_t Size = 0;
  uint64_t Device = 0;
  uint64_t Inode = 0;
};

// The entries of a local directory other than "." and "..", in byte order of their names
// (directory listings come in no defined order; sorting makes searches reproducible).
std::vector<TLocalEntry> ListLocal(const std::string& Dir) {
  std::vector<TLocalEntry> R;
  std::vector<std::string> Names;
  // A folder that cannot be listed looks like an empty one to the callers.
  if (!platform::FolderNames(Dir, Names)) return R;
  for (std::string& Name : Names) {
    TLocalEntry E;
    E.Name = std::move(Name);
    const std::string Full = Dir + E.Name;
    platform::TPathStatus L, S;
    // An entry may vanish between the listing and this query; it is then left out.
    if (!platform::PathStatus(Full, L, false)) continue;
    E.IsSymlink = L.Link;
    // The first query, made without following links, detects the link, and the second reads its
    // target. For a dangling link the second fails and L is used, so the link is listed as a plain
    // file and not lost.
    const platform::TPathStatus& T = (E.IsSymlink && platform::PathStatus(Full, S)) ? S : L;
    E.IsDirectory = T.Directory;
    E.Size = E.IsDirectory ? 0 : T.Size;
    E.Device = T.Device;
    E.Inode = T.Inode;
    R.push_back(std::move(E));
  }
  std::sort(R.begin(), R.end(), [](const TLocalEntry& A, const TLocalEntry& B) { return A.Name < B.Name; });
  return R;
}

void LogNotSearchable(const std::string& Protocol, const std::string& Path, bool Known) {
  if (Known)
    LogWrite("FindFiles", Format("Searching inside filesystem with protocol %s not possible, ignoring path \"%s\"",
                                 Protocol, AbsoluteUrlForDisplay(Path)));
  else
    LogWrite("FindFiles",
             Format("URL protocol %s not known, not searching inside \"%s\"", Protocol, AbsoluteUrlForDisplay(Path)));
}

// Hands the caller tavrel-config: URLs in place of the resolved ones.
TSink ConfigProxy(const TSink& Sink) {
  // An empty sink must stay empty. The wrapper below would make Report see a callable sink, and
  // the call to the empty function inside would throw.
  if (!Sink) return Sink;
  // Sink is captured by value, so the wrapper does not depend on the lifetime of the caller's
  // object.
  return [Sink](const TFileInfo& Info, bool& StopSearch) {
    TFileInfo Copy = Info;
    Copy.Url = TavrelConfigRelativeUrl(Info.Url);
    Sink(Copy, StopSearch);
  };
}

uint32_t FindNonRecursive(TSearch& Search, const std::string& Path, const std::string& Mask, bool FindDirectories,
                          const TSink& Sink, bool& StopSearch);

// The listing is complete before the first callback, so a callback may create or delete files in
// the folder without disturbing the loop.
uint32_t FindLocal(const std::string& Path, const std::string& Mask, bool FindDirectories, const TSink& Sink,
                   bool& StopSearch) {
  const std::string Dir = LocalDirectory(Path);
  if (Dir.empty()) return 0;
  uint32_t Count = 0;
  for (const TLocalEntry& E : ListLocal(Dir)) {
    if (StopSearch) break;
    if (E.IsDirectory && !FindDirectories) continue;
    // Local names ignore letter case where the system's file names do.
    if (!WildcardMatches(E.Name, Mask, platform::FileNamesIgnoreCase)) continue;
    // Counting comes before reporting, so the entry at which the callback stops the search is
    // included in the result.
    ++Count;
    TFileInfo Info;
    Info.Name = E.Name;
    Info.LocalFileName = Dir + E.Name;
    Info.Url = FilenameToFileUrl(Info.LocalFileName);
    Info.IsDirectory = E.IsDirectory;
    Info.IsSymlink = E.IsSymlink;
    Info.Size = E.Size;
    Report(Sink, Info, StopSearch);
  }
  return Count;
}

// Searches one folder of the index: its subfolders first, when wanted, then its files, both in
// index order. LocalFileName is not filled in. Names are matched by FindFilesMaskMatches on every
// system, unlike local names, which follow the platform's setting.
uint32_t FindInIndex(const std::string& Path, const std::string& Mask, bool FindDirectories, const TSink& Sink,
                     bool& StopSearch) {
  const TDirectoryInformation::TDirectory* D = IndexDirectory(Path);
  if (!D) return 0;
  const std::string Base = EnsureTrailingSlash(Path);
  uint32_t Count = 0;
  if (FindDirectories) {
    for (const auto& Sub : D->Directories) {
      if (StopSearch) return Count;
      if (!FindFilesMaskMatches(Sub->Name, Mask)) continue;
      ++Count;
      TFileInfo Info;
      Info.Name = Sub->Name;
      Info.IsDirectory = true;
      // Name stays plain for the mask and for display, while the part appended to the URL is
      // encoded.
      Info.Url = Base + UrlEncodePath(Sub->Name);
      Report(Sink, Info, StopSearch);
    }
  }
  for (const auto& F : D->Files) {
    if (StopSearch) return Count;
    if (!FindFilesMaskMatches(F->Name, Mask)) continue;
    ++Count;
    TFileInfo Info;
    Info.Name = F->Name;
    Info.Size = F->Size;
    Info.Url = Base + UrlEncodePath(F->Name);
    Report(Sink, Info, StopSearch);
  }
  return Count;
}

// Searches a single folder. The two application protocols are either answered from the index or
// replaced by the URL they stand for, which is then dispatched again; the rest goes to the handler
// registered for the protocol.
uint32_t FindNonRecursive(TSearch& Search, const std::string& Path, const std::string& Mask, bool FindDirectories,
                          const TSink& Sink, bool& StopSearch) {
  const std::string Protocol = GetUrlProtocol(Path);
  if (Protocol.empty() || Protocol == "file") return FindLocal(Path, Mask, FindDirectories, Sink, StopSearch);
  if (Protocol == "tavrel-data") {
    // A usable index answers without looking at the real location. Otherwise the resolved URL is
    // searched, and the callback then receives resolved URLs, since only tavrel-config has a proxy
    // that turns them back.
    if (DataInformationUsable()) return FindInIndex(Path, Mask, FindDirectories, Sink, StopSearch);
    return FindNonRecursive(Search, ResolveTavrelDataUrl(Path), Mask, FindDirectories, Sink, StopSearch);
  }
  if (Protocol == "tavrel-config")
    return FindNonRecursive(Search, ResolveTavrelConfigUrl(Path, false), Mask, FindDirectories, ConfigProxy(Sink),
                            StopSearch);
  TRegisteredProtocol* P = FindRegisteredProtocol(Protocol);
  // An unknown protocol, or one without a search handler, is logged and yields 0 matches instead
  // of an exception.
  if (!P || !P->OnFindFiles) {
    LogNotSearchable(Protocol, Path, P != nullptr);
    return 0;
  }
  uint32_t Count = 0;
  // The handler is not told about FindDirectories, so folders are dropped here before they are
  // counted. Matching against Mask is left to the handler.
  const TFoundFileEvent Adapter = TFoundFileEvent::FromCallable(&Count, [&](const TFileInfo& Info, bool& Stop) {
    if (Info.IsDirectory && !FindDirectories) return;
    ++Count;
    Report(Sink, Info, Stop);
  });
  P->OnFindFiles(Path, Mask, Adapter, StopSearch);
  return Count;
}

uint32_t FindRecursive(TSearch& Search, const std::string& Path, const std::string& Mask, bool FindDirectories,
                       const TSink& Sink, bool SubdirsFirst, bool& StopSearch);

// Enters each subfolder of Path and adds up the matches found there. Mask is not applied to the
// subfolder names: a search for "*.txt" still descends into "maps". It is passed on for the
// entries inside.
uint32_t SearchSubdirectories(TSearch& Search, const std::string& Path, const std::string& Mask,
                              bool FindDirectories, const TSink& Sink, bool SubdirsFirst, bool& StopSearch) {
  const std::string Protocol = GetUrlProtocol(Path);
  uint32_t Count = 0;
  if (Protocol.empty() || Protocol == "file") {
    const std::string Dir = LocalDirectory(Path);
    if (Dir.empty()) return 0;
    for (const TLocalEntry& E : ListLocal(Dir)) {
      if (StopSearch) break;
      if (!E.IsDirectory) continue;
      const std::pair<uint64_t, uint64_t> Id{E.Device, E.Inode};
      // If /a/b/link points to /a, the target has the device and inode of /a, which is already on
      // the stack, so the link is not entered. FindLocal can still report the link itself as a
      // match.
      if (std::find(Search.LocalPath.begin(), Search.LocalPath.end(), Id) != Search.LocalPath.end()) continue;
      Search.LocalPath.push_back(Id);
      // A callback may throw from any depth. The entry is removed on that way out as well, so
      // LocalPath again holds just the ancestors.
      try {
        Count += FindRecursive(Search, FilenameToFileUrl(Dir + E.Name), Mask, FindDirectories, Sink, SubdirsFirst,
                               StopSearch);
      } catch (...) {
        Search.LocalPath.pop_back();
        throw;
      }
      Search.LocalPath.pop_back();
    }
    return Count;
  }
  if (Protocol == "tavrel-data") {
    // FindRecursive resolves tavrel-data URLs when the index is unusable, so this branch works
    // with the index alone.
    const TDirectoryInformation::TDirectory* D = IndexDirectory(Path);
    if (!D) return 0;
    const std::string Base = EnsureTrailingSlash(Path);
    for (const auto& Sub : D->Directories) {
      if (StopSearch) break;
      Count += FindRecursive(Search, Base + UrlEncodePath(Sub->Name), Mask, FindDirectories, Sink, SubdirsFirst,
                             StopSearch);
    }
    return Count;
  }
  TRegisteredProtocol* P = FindRegisteredProtocol(Protocol);
  if (!P || !P->OnFindFiles) {
    LogNotSearchable(Protocol, Path, P != nullptr);
    return 0;
  }
  const TFoundFileEvent Adapter = TFoundFileEvent::FromCallable(&Count, [&](const TFileInfo& Info, bool& Stop) {
    if (!Info.IsDirectory) return;
    // The subfolder is searched while the handler is still listing the outer one. Passing the
    // handler's own Stop down means that a stop deep inside also ends the outer listing.
    Count += FindRecursive(Search, EnsureTrailingSlash(Info.Url), Mask, FindDirectories, Sink, SubdirsFirst, Stop);
  });
  // The mask is "*" because each subfolder has to be seen, whatever the caller's mask is.
  P->OnFindFiles(Path, "*", Adapter, StopSearch);
  return Count;
}

uint32_t FindRecursive(TSearch& Search, const std::string& Path, const std::string& Mask, bool FindDirectories,
                       const TSink& Sink, bool SubdirsFirst, bool& StopSearch) {
  const std::string Protocol = GetUrlProtocol(Path);
  if (Protocol == "tavrel-data" && !DataInformationUsable())
    return FindRecursive(Search, ResolveTavrelDataUrl(Path), Mask, FindDirectories, Sink, SubdirsFirst, StopSearch);
  // The URL is resolved at the top of the tree, and the proxy made here serves all levels below.
  // They work with resolved URLs, and each match is converted back once.
  if (Protocol == "tavrel-config")
    return FindRecursive(Search, ResolveTavrelConfigUrl(Path, false), Mask, FindDirectories, ConfigProxy(Sink),
                         SubdirsFirst, StopSearch);
  uint32_t Count = 0;
  // For a folder with a.txt and sub/b.txt, SubdirsFirst reports b.txt before a.txt; otherwise
  // a.txt comes first. StopSearch is tested between the halves so that a stop in the first keeps
  // the second from starting.
  if (SubdirsFirst) {
    Count += SearchSubdirectories(Search, Path, Mask, FindDirectories, Sink, SubdirsFirst, StopSearch);
    if (!StopSearch) Count += FindNonRecursive(Search, Path, Mask, FindDirectories, Sink, StopSearch);
  } else {
    Count += FindNonRecursive(Search, Path, Mask, FindDirectories, Sink, StopSearch);
    if (!StopSearch) Count += SearchSubdirectories(Search, Path, Mask, FindDirectories, Sink, SubdirsFirst, StopSearch);
  }
  return Count;
}

uint32_t FindCore(const std::string& Path, const std::string& Mask, bool FindDirectories, const TSink& Sink,
                  TFindFilesOptions Options, bool& StopSearch) {
  TSearch Search;
  if (Options.Contains(ffRecursive)) {
    const std::string Dir = GetUrlProtocol(Path).empty() || GetUrlProtocol(Path) == "file" ? LocalDirectory(Path) : "";
    platform::TPathStatus St;
    // The start folder is on the stack from the beginning, so a link that leads back to it is
    // recognised. For other protocols Dir is empty and nothing is added.
    if (!Dir.empty() && platform::PathStatus(Dir, St)) Search.LocalPath.push_back({St.Device, St.Inode});
    return FindRecursive(Search, Path, Mask, FindDirectories, Sink, Options.Contains(ffSubdirsFirst), StopSearch);
  }
  return FindNonRecursive(Search, Path, Mask, FindDirectories, Sink, StopSearch);
}

// Without ffGatherFirst the callback runs during the walk and can cut it short. With it, the walk
// is finished before the first callback, so the callback may change the searched folders freely.
// The count differs too: if it stops at the third of ten local matches, the result is 3 in the
// first case and 10 in the second.
uint32_t FindWithSink(const std::string& Path, const std::string& Mask, bool FindDirectories, const TSink& Sink,
                      TFindFilesOptions Options) {
  if (!Options.Contains(ffGatherFirst)) {
    bool StopSearch = false;
    return FindCore(Path, Mask, FindDirectories, Sink, Options, StopSearch);
  }
  TFileInfoList List;
  bool GatherStop = false;
  // The gathering sink never touches its stop flag, so GatherStop stays false and the list is
  // complete.
  const uint32_t Count = FindCore(
      Path, Mask, FindDirectories, [&List](const TFileInfo& Info, bool&) { List.Add(Info); }, Options, GatherStop);
  if (Sink) {
    bool StopSearch = false;
    for (const TFileInfo& Info : List) {
      Sink(Info, StopSearch);
      if (StopSearch) break;
    }
  }
  return Count;
}

}  // namespace

void TFileInfoList::SortUrls() {
  // URLs are compared byte by byte, so "B" sorts before "a". Entries with equal URLs keep the
  // order in which they were found.
  std::stable_sort(FItems.begin(), FItems.end(), [](const TFileInfo& A, const TFileInfo& B) { return A.Url < B.Url; });
}

bool FindFilesMaskMatches(const std::string& Name, const std::string& Mask) {
  return WildcardMatches(Name, Mask, false);
}

uint32_t FindFiles(const std::string& Path, const std::string& Mask, bool FindDirectories, TFoundFileProc FileProc,
                   void* Data, TFindFilesOptions Options) {
  TSink Sink;
  if (FileProc) Sink = [FileProc, Data](const TFileInfo& Info, bool& StopSearch) { FileProc(Info, Data, StopSearch); };
  return FindWithSink(Path, Mask, FindDirectories, Sink, Options);
}

uint32_t FindFilesByMethod(const std::string& Path, const std::string& Mask, bool FindDirectories,
                           const TFoundFileMethod& FileMethod, TFindFilesOptions Options) {
  TSink Sink;
  // Capturing by reference is enough, because FindWithSink has made its last call before this
  // function returns.
  if (FileMethod) Sink = [&FileMethod](const TFileInfo& Info, bool& StopSearch) { FileMethod(Info, StopSearch); };
  return FindWithSink(Path, Mask, FindDirectories, Sink, Options);
}

void SplitPathAndMask(const std::string& S, std::string& Path, std::string& Mask) {
  const size_t P = S.find_last_of("/\\");
  if (P == std::string::npos) {
    Path.clear();
    Mask = S;
  } else {
    Path = S.substr(0, P + 1);
    Mask = S.substr(P + 1);
  }
}

uint32_t FindFilesByPathAndMask(const std::string& PathAndMask, bool FindDirectories,
                                const TFoundFileMethod& FileMethod, TFindFilesOptions Options) {
  std::string Path, Mask;
  SplitPathAndMask(PathAndMask, Path, Mask);
  // Only the mask is decoded, since it is compared with plain names: "my%20*.txt" becomes "my
  // *.txt". The path stays a URL and is interpreted later.
  return FindFilesByMethod(Path, UrlDecode(Mask), FindDirectories, FileMethod, Options);
}

// FileInfo is left untouched when nothing matches, so the result must be tested first. With
// ffGatherFirst the complete search still runs before the first match is delivered.
bool FindFirstFile(const std::string& Path, const std::string& Mask, bool FindDirectories, TFindFilesOptions Options,
                   TFileInfo& FileInfo) {
  bool Found = false;
  FindWithSink(
      Path, Mask, FindDirectories,
      [&](const TFileInfo& Info, bool& StopSearch) {
        FileInfo = Info;
        Found = true;
        StopSearch = true;
      },
      Options);
  return Found;
}

// The list is never null; no match gives an empty one.
std::unique_ptr<TFileInfoList> FindFilesList(const std::string& Path, const std::string& Mask, bool FindDirectories,
                                             TFindFilesOptions Options) {
  auto List = std::make_unique<TFileInfoList>();
  FindWithSink(
      Path, Mask, FindDirectories, [&List](const TFileInfo& Info, bool&) { List->Add(Info); }, Options);
  return List;
}

// DirPath must end in a delimiter, because Name is appended directly. FoundName starts as Name, so
// it holds a usable value on each return, also when the result is false.
bool SearchFileIgnoringCase(const std::string& DirPath, const std::string& Name, std::string& FoundName) {
  FoundName = Name;
  const std::string Protocol = GetUrlProtocol(DirPath);
  std::string Dir = DirPath;
  if (Protocol == "file") {
    Dir = UrlToLocalFilename(DirPath);
  } else if (Protocol == "tavrel-nx-contents" || Protocol == "tavrel-nx-save") {
    // These two protocols are tested with the exact spelling only; FoundName stays equal to Name.
    return UrlIsExistingFile(DirPath + Name);
  } else if (!Protocol.empty()) {
    // For the remaining protocols no test is made: the answer is true with the name as given.
    return true;
  }
  // An exact match wins and spares the listing of the folder.
  if (RegularFileExists(Dir + Name)) return true;
  bool Found = false;
  // Asked for "tex.png" in a folder that holds "Tex.PNG", this sets FoundName to "Tex.PNG". Local
  // entries arrive in byte order, so of "README" and "Readme" the first is taken.
  const TFoundFileMethod Compare = TFoundFileMethod::FromCallable(&Found, [&](const TFileInfo& Info, bool& Stop) {
    if (SameText(Info.Name, Name)) {
      FoundName = Info.Name;
      Found = true;
      Stop = true;
    }
  });
  // The mask "*" brings in all files of the folder, with the comparison left to Compare; folders
  // are excluded by the false argument.
  FindFilesByPathAndMask(Dir + "*", false, Compare, {});
  return Found;
}

}  // namespace tavrel
