// The data-directory index: an XML file generated with the data that lists every directory and
// file with its size, for data that cannot be listed like a local directory (a packed archive).
// The file search lists tavrel-data: directories through it, and the existence test of
// tavrel-data: URLs uses it to tell files from directories.
//
// Format: <directory_information> holding exactly one <directory> (the data directory itself);
// a <directory> has an optional "name" and any number of <directory> and <file> children; a
// <file> has a required "name" and a required unsigned 64-bit decimal "size".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace tavrel {

class TDirectoryInformation {
 public:
  class TEntry {
   public:
    virtual ~TEntry() = default;
    std::string Name;
    virtual void LoadFromElement(const pugi::xml_node& Element) = 0;
    virtual void SaveToElement(const pugi::xml_node& ParentElement) const = 0;
    virtual void Sum(uint64_t& DirectoriesCount, uint64_t& FilesCount, uint64_t& TotalSize) const = 0;
  };

  class TFile : public TEntry {
   public:
    uint64_t Size = 0;  // uncompressed, in bytes
    void LoadFromElement(const pugi::xml_node& Element) override;
    void SaveToElement(const pugi::xml_node& ParentElement) const override;
    void Sum(uint64_t& DirectoriesCount, uint64_t& FilesCount, uint64_t& TotalSize) const override;
  };

  class TDirectory : public TEntry {
   public:
    std::vector<std::unique_ptr<TDirectory>> Directories;  // in file order
    std::vector<std::unique_ptr<TFile>> Files;             // in file order
    void LoadFromElement(const pugi::xml_node& Element) override;
    void SaveToElement(const pugi::xml_node& ParentElement) const override;
    void Sum(uint64_t& DirectoriesCount, uint64_t& FilesCount, uint64_t& TotalSize) const override;
    // The child directory, else the child file, of that name by the system's comparison of file
    // names (letter case ignored on Windows), or null.
    const TEntry* FindChild(const std::string& ChildName) const;

   private:
    friend class TDirectoryInformation;
    void Load(const pugi::xml_node& Element, int Depth);
  };

  // Deepest directory nesting accepted from a file.
  static constexpr int MaxDepth = 256;

  // Replaces the tree with the file's content. On an error no tree is left.
  void LoadFromFile(const std::string& Url);
  // The entry at a path relative to the data directory ("/" or "\" separated), or null; the
  // empty path gives the root. Raises Exception when nothing is loaded.
  const TEntry* FindEntry(const std::string& PathInData) const;
  // Statistics of the whole tree (the root counts as a directory); zeros without a tree.
  void Sum(uint64_t& DirectoriesCount, uint64_t& FilesCount, uint64_t& TotalSize) const;

  std::unique_ptr<TDirectory> Root;
};

// The index of the data directory, loaded on first use from
// tavrel-data:/auto_generated/TavrelDataInformation.xml; null when there is none.
TDirectoryInformation* DataInformation();
// Whether tavrel-data: lookups go through the index.
bool DataInformationUsable();
// Module initialisation: lets the existence test of tavrel-data: URLs use the index.
void RegisterDataInformation();
// Forgets the global index, so that the next use loads it again (for tests).
void ResetDataInformation();

}  // namespace tavrel
