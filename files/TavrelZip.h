// ZIP archives: TTavrelZip opens an archive through libzip (reading from one of our streams),
// lists its files, extracts single files into memory and can register itself as a URL protocol,
// so that reading, existence tests and file search work on files inside it. The packed data
// directory (the application name + "_data.zip" next to the program) is served this way as the
// protocol tavrel-internal-data-packed.
//
// Entry names are compared exactly (letter case significant), as Linux file names are.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"

struct zip;  // libzip's archive

namespace tavrel {

struct TFileInfo;

// Reading from or writing to an archive that is not open for it.
TAVREL_EXCEPTION(EZipNotOpen, Exception);
// Not a ZIP archive, or damaged data.
TAVREL_EXCEPTION(EZipError, Exception);

class TTavrelZip {
 public:
  TTavrelZip();
  ~TTavrelZip();
  TTavrelZip(const TTavrelZip&) = delete;
  TTavrelZip& operator=(const TTavrelZip&) = delete;

  // Opens the archive read from Url (DownloadUrl); the stream is owned.
  void Open(const std::string& Url);
  // Opens an archive for reading from a seekable stream, owned or not (a stream not owned must
  // outlive the opening). Raises EZipError when it is not a readable archive; the archive is
  // then closed.
  void Open(std::unique_ptr<TStream> Stream);
  void Open(TStream& Stream);
  void Close();
  bool IsOpenForReading() const { return FArchive != nullptr; }
  // Archives are never opened for writing here.
  bool IsOpenForWriting() const { return false; }

  // Names of the file entries as stored (UTF-8, "/" separated) in archive order, duplicates
  // kept, directory entries (ending in "/") left out.
  const std::vector<std::string>& Files() const { return FFiles; }

  // A new memory stream with the entry's bytes, at position 0. Raises EZipNotOpen when not
  // open, EDownloadError when the archive has no such entry, EZipError for damaged data.
  std::unique_ptr<TMemoryStream> Read(const std::string& PathInZip);
  // Raises EZipNotOpen: no archive is open for writing.
  void Write(const std::string& PathInZip, TStream& Stream);

  // Registers the archive as a URL protocol; raises Exception when it is registered already.
  void RegisterUrlProtocol(const std::string& Protocol);
  void UnregisterUrlProtocol();
  const std::string& RegisteredUrlProtocol() const { return FRegisteredUrlProtocol; }

  // The path inside the archive that a URL of the protocol names (percent-decoded, without the
  // leading "/"; the root URL names the empty path).
  static std::string UrlToPathInZip(const std::string& Url);

 private:
  struct TSource;
  void OpenSource(TStream* Stream, std::unique_ptr<TStream> Owned);
  void RebuildFiles();

  std::unique_ptr<TStream> ReadUrl(const std::string& Url, std::string& MimeType);
  std::unique_ptr<TStream> WriteUrl(const std::string& Url);
  TUrlExistence ExistsUrl(const std::string& Url);
  void FindFilesUrl(const std::string& Url, const std::string& Mask,
                    const TDelegate<void(const TFileInfo&, bool&)>& FoundFile, bool& StopSearch);

  ::zip* FArchive = nullptr;
  std::unique_ptr<TSource> FSource;
  std::vector<std::string> FFiles;
  std::vector<int64_t> FFileIndexes;                  // archive index of each name of FFiles
  std::unordered_map<std::string, int64_t> FIndexOf;  // name -> archive index (first entry)
  std::string FRegisteredUrlProtocol;
};

// Module initialisation: lets the data directory use a packed data archive, opened and
// registered as tavrel-internal-data-packed.
void RegisterPackedDataDirectory();
// The archive of the packed data directory, or null when none is mounted.
TTavrelZip* PackedDataZip();

}  // namespace tavrel
