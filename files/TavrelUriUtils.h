// URLs: splitting, escaping, relative resolution, conversion to and from local file names,
// MIME types from extensions, and the tavrel-data and tavrel-config locations.
//
// Every file of the engine is named by a URL (a UTF-8 string). A plain file name, without a
// protocol, is a valid URL for every function here and means a local file.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelStringUtils.h"

namespace tavrel {

// Result of UriExists.
enum TUrlExistence { uxMissing, uxFile, uxDirectory, uxUnknown };

// Protocols --------------------------------------------------------------------------------------

// The URL's protocol in lower case, or empty (a Windows drive letter is not a protocol).
std::string GetUrlProtocol(const std::string& Url);
// True when the URL's protocol equals Protocol, ignoring ASCII case.
bool UrlHasProtocol(const std::string& Url, const std::string& Protocol);
// The text after the first colon when the URL has a protocol, else Url.
std::string UrlDeleteProtocol(const std::string& Url);
// A letter, then letters, digits, "+", "-" or "."; empty is invalid.
bool URIValidProtocol(const std::string& Name);

// Escaping ---------------------------------------------------------------------------------------

// S with every byte outside the path-safe set written as %XX (upper-case hex).
std::string UrlEncodePath(const std::string& S);
// S with every %XX escape replaced by its byte. A percent sign that is not followed by two
// hexadecimal digits stays as it is.
std::string UrlDecode(const std::string& S);

// Anchors ----------------------------------------------------------------------------------------

std::string UrlAnchor(const std::string& Url);
std::string UrlWithoutAnchor(const std::string& Url);
void UrlSplitAnchor(std::string& Url, std::string& Anchor);
// Fills Settings from the anchor: comma-separated name:value pieces.
void UrlAnchorToSettings(const std::string& Url, TStringStringMap& Settings);

// Resolution and file names ----------------------------------------------------------------------

// The absolute URL of Relative against Base.
std::string ResolveRelativeUrl(const std::string& Base, const std::string& Relative);
// S when it has a protocol, else FilenameToFileUrl(S).
std::string MakeAbsoluteUrl(const std::string& S);
// True when S has no protocol and its second character is a colon or its first a slash or
// backslash.
bool IsAbsoluteLocalPath(const std::string& S);
// The local file name of a URL, or empty for protocols without one.
std::string UrlToLocalFilename(const std::string& Url);
// A file URL of the expanded absolute file name.
std::string FilenameToFileUrl(const std::string& FileName);

// MIME types -------------------------------------------------------------------------------------

// MIME type through the URL's registered protocol.
std::string MimeTypeOfUrl(const std::string& Url);
std::string MimeTypeOfUrlGzipped(const std::string& Url, bool& Gzipped);
// The MIME type from the URL's extension (the callback of file-like protocols).
void MimeTypeFromUrlExtension(const std::string& Url, std::string& MimeType, bool& Gzipped);
// The table from lower-case extension (with its dot) to MIME type, filled on first use.
// Other modules add their own extensions to it.
TStringStringMap& MimeTypesByExtension();

// Display and parts ------------------------------------------------------------------------------

// Text for messages and logs. Never shows a user name or password of the URL.
std::string UrlForDisplay(const std::string& Url, bool Short = false);
// Empty for an empty URL, else UrlForDisplay of MakeAbsoluteUrl, short form.
std::string AbsoluteUrlForDisplay(const std::string& Url);
std::string ChangeUrlExtension(const std::string& Url, const std::string& NewExtension);
std::string UrlWithoutExtension(const std::string& Url);
// The escaped document part of the absolute URL.
std::string UrlFileName(const std::string& Url);
// The URL up to and including its last slash.
std::string UrlDirectory(const std::string& Url);
// S ending in a slash (empty stays empty, a final backslash becomes a slash).
std::string EnsureTrailingSlash(const std::string& S);

// Existence through the registered protocol.
TUrlExistence UriExists(const std::string& Url);
// True for uxFile or uxUnknown.
bool UrlIsExistingFile(const std::string& Url);

// Data and configuration directories -------------------------------------------------------------

// When non-empty (a URL ending with a slash), replaces the detected data directory.
extern std::string ApplicationDataOverride;
// When non-empty (a URL ending with a slash), replaces the per-user configuration directory.
extern std::string ApplicationConfigOverride;
// A second configuration location that reading consults.
extern std::string ApplicationConfigFallback;
// Case-insensitive lookup of data files (only where file names are case-sensitive).
extern bool TavrelDataIgnoreCase;

// The absolute URL of a data file (Path relative, slash-separated).
std::string ApplicationDataCore(const std::string& Path);
// A tavrel-data URL turned into an absolute URL; other URLs unchanged.
std::string ResolveTavrelDataUrl(const std::string& Url);
// The absolute URL of a file in the per-user configuration directory.
std::string ApplicationConfig(const std::string& Path);
// A tavrel-config URL turned into an absolute URL; other URLs unchanged.
std::string ResolveTavrelConfigUrl(const std::string& Url, bool PreferExisting);
// An absolute URL inside the configuration directory rewritten as tavrel-config:/...
std::string TavrelConfigRelativeUrl(const std::string& Url);

}  // namespace tavrel
