// URL splitting and rebuilding, and the hooks through which later modules (ZIP archives, the
// data-directory index) plug into the data directory. Internal to the file layer.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

// The parts of a URL as the engine splits it.
struct TUrlParts {
  std::string Protocol;  // as written (callers lower-case it)
  std::string User;
  std::string Password;
  std::string Host;
  uint16_t Port = 0;
  std::string Path;      // up to and including the last slash
  std::string Document;  // the last path segment
  std::string Params;
  std::string Anchor;
  bool HasAuthority = false;
};

// Splits Url; Decode decodes the escapes of path, document, params and anchor. Blanks before a
// protocol are skipped as GetUrlProtocol skips them. An unparsable port raises EConvertError.
TUrlParts ParseUrl(const std::string& Url, bool Decode);
// Windows file names and file URLs (pure text rules, the same on every platform): the URL of an
// absolute name ("C:\\Hry\\a b.txt" gives "file:///C:/Hry/a%20b.txt", the UNC name
// "\\\\srv\\share\\x" gives "file:////srv/share/x"), and the name of a file URL's decoded path
// ("/C:/Hry/a b.txt" gives "C:\\Hry\\a b.txt", "//srv/share/x" gives "\\\\srv\\share\\x").
std::string WindowsFileUrl(const std::string& AbsoluteName);
std::string WindowsNameOfUrlPath(const std::string& Path);

// Rebuilds a URL from its parts: lower-case protocol, authority, port, then path, document,
// params and anchor escaped with the path-safe set.
std::string BuildUrl(const TUrlParts& P);

// Opens the archive at ZipUrl, registers it as the protocol tavrel-internal-data-packed and
// returns true; set by the ZIP archive module. While unset, a packed data directory is not used.
using TMountPackedDataFunc = bool (*)(const std::string& ZipUrl);
extern TMountPackedDataFunc MountPackedDataHook;

// Looks a path (relative to the data directory, slash-separated, without a leading slash) up in
// the data-directory index: returns 0 missing, 1 file, 2 directory, or -1 when no index is usable.
// Set by the data-directory index module; while unset there is no index.
using TDataIndexLookupFunc = int (*)(const std::string& RelativePath);
extern TDataIndexLookupFunc DataIndexLookupHook;

// Forgets the detected data directory, so that the next use detects it again (for tests).
void ResetDataDirectoryDetection();

}  // namespace tavrel
