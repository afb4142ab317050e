// File search: the entries of a directory named by a URL whose names match a wildcard mask,
// optionally in all subdirectories, over local files, the data directory (through its index
// when the data is packed), the per-user configuration directory and every URL protocol that
// offers a find-files event (ZIP archives).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelSets.h"

namespace tavrel {

struct TFileInfo {
  std::string Name;           // without directory
  std::string LocalFileName;  // absolute; empty when the entry is not a local file
  std::string Url;
  bool IsDirectory = false;
  bool IsSymlink = false;     // local files only
  uint64_t Size = 0;          // 0 for directories and where the source does not know it
};

// The found entries in report order.
class TFileInfoList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const TFileInfo& Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  const TFileInfo& operator[](int Index) const { return Items(Index); }
  void Add(const TFileInfo& Info) { FItems.push_back(Info); }
  void Clear() { FItems.clear(); }
  // Sorts by Url, case-sensitively, in byte order (the order of the C locale, the same on
  // every machine).
  void SortUrls();
  std::vector<TFileInfo>::const_iterator begin() const { return FItems.begin(); }
  std::vector<TFileInfo>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<TFileInfo> FItems;
};

// Setting StopSearch ends the whole search.
using TFoundFileProc = void (*)(const TFileInfo& FileInfo, void* Data, bool& StopSearch);
using TFoundFileMethod = TDelegate<void(const TFileInfo& FileInfo, bool& StopSearch)>;

enum TFindFilesOption {
  ffRecursive,     // also search subdirectories, at any depth
  ffSubdirsFirst,  // with ffRecursive: a directory's subdirectories before its own entries
  ffGatherFirst    // collect every result, then call the callback for each
};
using TFindFilesOptions = TEnumSet<TFindFilesOption>;

// The number of entries found. Without FindDirectories directories are not reported (with
// ffRecursive they are still searched). FileProc may be null.
uint32_t FindFiles(const std::string& Path, const std::string& Mask, bool FindDirectories, TFoundFileProc FileProc,
                   void* Data, TFindFilesOptions Options);
uint32_t FindFilesByMethod(const std::string& Path, const std::string& Mask, bool FindDirectories,
                           const TFoundFileMethod& FileMethod, TFindFilesOptions Options);
// Splits at the last "/" or "\" (the path keeps it), percent-decodes the mask, and searches.
uint32_t FindFilesByPathAndMask(const std::string& PathAndMask, bool FindDirectories,
                                const TFoundFileMethod& FileMethod, TFindFilesOptions Options);
void SplitPathAndMask(const std::string& S, std::string& Path, std::string& Mask);
// The first entry found.
bool FindFirstFile(const std::string& Path, const std::string& Mask, bool FindDirectories, TFindFilesOptions Options,
                   TFileInfo& FileInfo);
std::unique_ptr<TFileInfoList> FindFilesList(const std::string& Path, const std::string& Mask, bool FindDirectories,
                                             TFindFilesOptions Options);
// Whether a file Name exists in the directory, with FoundName its name as stored (letter case
// ignored when it is not found exactly).
bool SearchFileIgnoringCase(const std::string& DirPath, const std::string& Name, std::string& FoundName);

// Wildcard rule of the search: "*" any run (also none), "?" one character; an empty mask
// matches nothing. Letter case counts: so the index and archives match on every platform (a
// local search ignores it where the system's file names do).
bool FindFilesMaskMatches(const std::string& Name, const std::string& Mask);

}  // namespace tavrel
