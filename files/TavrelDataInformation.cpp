/*
 * Reads the XML index of the data directory into a tree of directories and files, and answers path
 * and size questions from it. LoadFromFile builds the tree, FindEntry walks it one path component
 * at a time, and Sum adds it up recursively. Below that, one process-wide index is loaded on first
 * use by DataInformation and remembered through GlobalLoaded, even when there is none.
 * LoadingCount marks a load in progress, so that URL lookups made by the load itself bypass the
 * index. RegisterDataInformation hooks IndexLookup into the existence test of data URLs.
 */
#include "files/TavrelDataInformation.h"

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelInternalUri.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"

namespace tavrel {

void TDirectoryInformation::TFile::LoadFromElement(const pugi::xml_node& Element) {
  Name = XmlRequiredAttribute(Element, "name");
  Size = XmlRequiredAttributeQWord(Element, "size");
}

void TDirectoryInformation::TFile::SaveToElement(const pugi::xml_node& ParentElement) const {
  TDOMElement E = XmlCreateChild(ParentElement, "file");
  XmlSetAttribute(E, "name", Name);
  XmlSetAttributeQWord(E, "size", Size);
}

void TDirectoryInformation::TFile::Sum(uint64_t&, uint64_t& FilesCount, uint64_t& TotalSize) const {
  ++FilesCount;
  TotalSize += Size;
}

void TDirectoryInformation::TDirectory::LoadFromElement(const pugi::xml_node& Element) { Load(Element, 0); }

// Depth counts from 0 at the root, so with MaxDepth 256 a directory at depth 256 still loads and
// one at 257 raises. The limit bounds the recursion, and with it the stack that a deeply nested
// file can use.
void TDirectoryInformation::TDirectory::Load(const pugi::xml_node& Element, int Depth) {
  if (Depth > MaxDepth)
    throw Exception(Format("Cannot load TDirectoryInformation, directories nested deeper than %d", MaxDepth));
  Name = XmlAttributeDef(Element, "name", "");
  {
    // Directories and files are gathered in two passes, so each list keeps the file's order but
    // the order between the two kinds is lost; SaveToElement writes directories first.
    TXMLElementFilteringIterator I(Element, "directory");
    while (I.Advance()) {
      Directories.push_back(std::make_unique<TDirectory>());
      Directories.back()->Load(I.Current(), Depth + 1);
    }
  }
  TXMLElementFilteringIterator I(Element, "file");
  while (I.Advance()) {
    Files.push_back(std::make_unique<TFile>());
    Files.back()->LoadFromElement(I.Current());
  }
}

void TDirectoryInformation::TDirectory::SaveToElement(const pugi::xml_node& ParentElement) const {
  TDOMElement E = XmlCreateChild(ParentElement, "directory");
  if (!Name.empty()) XmlSetAttribute(E, "name", Name);
  for (const auto& D : Directories) D->SaveToElement(E);
  for (const auto& F : Files) F->SaveToElement(E);
}

void TDirectoryInformation::TDirectory::Sum(uint64_t& DirectoriesCount, uint64_t& FilesCount,
                                            uint64_t& TotalSize) const {
  ++DirectoriesCount;
  for (const auto& D : Directories) D->Sum(DirectoriesCount, FilesCount, TotalSize);
  for (const auto& F : Files) F->Sum(DirectoriesCount, FilesCount, TotalSize);
}

const TDirectoryInformation::TEntry* TDirectoryInformation::TDirectory::FindChild(const std::string& ChildName) const {
  for (const auto& D : Directories)
    if (platform::SameFileName(D->Name, ChildName)) return D.get();
  for (const auto& F : Files)
    if (platform::SameFileName(F->Name, ChildName)) return F.get();
  return nullptr;
}

void TDirectoryInformation::LoadFromFile(const std::string& Url) {
  Root.reset();
  const std::unique_ptr<TXMLDocument> Doc = LoadXmlFromUrl(Url);
  const TDOMElement RootElement = Doc->document_element();
  if (XmlNodeName(RootElement) != "directory_information")
    throw Exception("Cannot load TDirectoryInformation from file, XML root element must be <directory_information>");
  const TDOMElement D = XmlChildElement(RootElement, "directory", true, true);
  // The tree is built aside and moved into Root when it is complete; an exception halfway leaves
  // Root null from the reset above, not a partial index.
  auto NewRoot = std::make_unique<TDirectory>();
  NewRoot->LoadFromElement(D);
  Root = std::move(NewRoot);
}

const TDirectoryInformation::TEntry* TDirectoryInformation::FindEntry(const std::string& PathInData) const {
  if (!Root) throw Exception("Cannot search for entries in TDirectoryInformation, no information loaded");
  const TEntry* Current = Root.get();
  size_t Start = 0;
  // Empty pieces are skipped, so leading, doubled and trailing separators do not matter: "a//b/"
  // looks up "a", then "b". The empty path runs the loop once, finds no piece and returns the
  // root.
  while (Start <= PathInData.size()) {
    size_t End = PathInData.find_first_of("/\\", Start);
    if (End == std::string::npos) End = PathInData.size();
    if (End > Start) {
      const auto* Dir = dynamic_cast<const TDirectory*>(Current);
      if (!Dir) return nullptr;  // the path goes on below a file
      Current = Dir->FindChild(PathInData.substr(Start, End - Start));
      if (!Current) return nullptr;
    }
    Start = End + 1;
  }
  return Current;
}

void TDirectoryInformation::Sum(uint64_t& DirectoriesCount, uint64_t& FilesCount, uint64_t& TotalSize) const {
  // TEntry::Sum adds to what it is given, so the totals start from zero here. A root with one
  // subdirectory and two files of 10 and 20 bytes gives 2, 2 and 30.
  DirectoriesCount = 0;
  FilesCount = 0;
  TotalSize = 0;
  if (Root) Root->Sum(DirectoriesCount, FilesCount, TotalSize);
}

// The global index ----------------------------------------------------------------------------------

namespace {

std::unique_ptr<TDirectoryInformation> GlobalInformation;
bool GlobalLoaded = false;
int LoadingCount = 0;

struct TLoadingGuard {
  TLoadingGuard() { ++LoadingCount; }
  ~TLoadingGuard() { --LoadingCount; }
};

// Result codes for DataIndexLookupHook: -1 the index cannot answer, 0 no such entry, 1 a file, 2 a
// directory. DataExists depends on these numbers.
int IndexLookup(const std::string& RelativePath) {
  if (!DataInformationUsable()) return -1;
  const TDirectoryInformation::TEntry* E = DataInformation()->FindEntry(RelativePath);
  if (!E) return 0;
  return dynamic_cast<const TDirectoryInformation::TDirectory*>(E) ? 2 : 1;
}

}  // namespace

TDirectoryInformation* DataInformation() {
  if (GlobalLoaded) return GlobalInformation.get();
  // A check of tavrel-data: URLs made while loading must not start a second load.
  if (LoadingCount > 0) return nullptr;
  const std::string Url = ResolveTavrelDataUrl("tavrel-data:/auto_generated/TavrelDataInformation.xml");
  const std::string Protocol = GetUrlProtocol(Url);
  {
    TLoadingGuard Guard;
    if (Protocol.empty() || Protocol == "file" || Protocol == "tavrel-nx-contents" ||
        Protocol == "tavrel-internal-web-data-packed") {
      // For these protocols an absent index is normal and found by a test, while a malformed one
      // raises before GlobalLoaded is set.
      if (UrlIsExistingFile(Url)) {
        auto Info = std::make_unique<TDirectoryInformation>();
        Info->LoadFromFile(Url);  // errors reach the caller; the next call tries again
        GlobalInformation = std::move(Info);
      }
    } else {
      // No test beforehand here: a failed read is logged, then counts as having no index until
      // ResetDataInformation.
      auto Info = std::make_unique<TDirectoryInformation>();
      try {
        Info->LoadFromFile(Url);
        GlobalInformation = std::move(Info);
      } catch (const std::exception& E) {
        LogWriteNoCategory("Cannot read TavrelDataInformation.xml: " + ExceptionMessageText(E));
      }
    }
  }
  GlobalLoaded = true;
  if (GlobalInformation) {
    uint64_t Dirs, Files, Total;
    GlobalInformation->Sum(Dirs, Files, Total);
    LogWriteNoCategory(Format(
        "Loaded TavrelDataInformation.xml information. Data contains %d directories, %d files, total (uncompressed) "
        "size %s.",
        Dirs, Files, SizeToText(static_cast<int64_t>(Total))));
  }
  return GlobalInformation.get();
}

bool DataInformationUsable() {
  if (LoadingCount > 0) return false;
  return DataInformation() != nullptr && ApplicationDataOverride.empty();
}

void RegisterDataInformation() { DataIndexLookupHook = &IndexLookup; }

void ResetDataInformation() {
  // Pointers got earlier from DataInformation, and entries found through them, dangle after this.
  GlobalInformation.reset();
  GlobalLoaded = false;
}

}  // namespace tavrel
