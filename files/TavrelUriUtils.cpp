/*
 * Splits, escapes, rebuilds and resolves URLs, and maps between URLs and local file names. Many
 * functions first ask GetUrlProtocol whether the text is a URL or a plain name; those that need
 * more split it with ParseUrl into decoded parts, change these and let BuildUrl escape them again.
 * Relative references go through the uriparser library. The tavrel-data and tavrel-config
 * protocols are replaced by real base URLs, taken from the global overrides or else found near the
 * executable and in the user's configuration folder; the data location is cached until
 * ResetDataDirectoryDetection.
 */
#include "files/TavrelUriUtils.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "base/TavrelLog.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelInternalDataUri.h"
#include "base/TavrelApplicationProperties.h"
#include "files/TavrelInternalUri.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "base/TavrelInternalPlatform.h"

namespace tavrel {



// When set, it replaces detection and is put directly before the escaped path. No separator is
// added, so a folder URL has to end with a slash here. It must not use the tavrel-data protocol
// itself, or UrlToLocalFilename raises an error.
std::string ApplicationDataOverride;
std::string ApplicationConfigOverride;
// A second place to look for configuration files, used just when ResolveTavrelConfigUrl is asked
// to prefer existing files and both locations are file URLs. Like the overrides, it is joined to
// the path without a separator.
std::string ApplicationConfigFallback;
bool TavrelDataIgnoreCase = false;

// While this is null, a packed data file beside the executable is ignored by DataIn.
TMountPackedDataFunc MountPackedDataHook = nullptr;
TDataIndexLookupFunc DataIndexLookupHook = nullptr;

namespace {

bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsProtocolChar(char C) { return IsLetter(C) || IsDigit(C) || C == '+' || C == '-' || C == '.'; }
// What protocol detection skips before a protocol.
bool IsBlankBeforeProtocol(char C) { return C == '\t' || C == '\n' || C == '\r' || C == ' '; }

// Characters that stay unescaped. "%", "?" and "#" are not among them, so a file name holding them
// cannot be read back as an escape, params or an anchor. The parameter is unsigned so that bytes
// of 128 and above (UTF-8 sequences) compare correctly and end up escaped.
bool IsPathSafe(unsigned char C) {
  if ((C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z')) return true;
  switch (C) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case ';': case '=': case '@': case '_': case '~':
      return true;
    default:
      return false;
  }
}

// The value 0 to 15 of a hex digit in either letter case, or -1, which UrlDecode uses to recognise
// text that is no escape.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Position of the protocol's colon after algorithm "protocol detection", or npos. Start
// receives the position of the first non-blank character.
size_t ProtocolColon(const std::string& Url, size_t& Start) {
  // The first colon decides: in "a/b:c" the slash before it is no protocol character, so the text
  // counts as a plain name. Start is written just on success, which is why callers initialise it.
  const size_t Colon = Url.find(':');
  if (Colon == std::string::npos) return std::string::npos;
  size_t B = 0;
  while (B < Colon && IsBlankBeforeProtocol(Url[B])) ++B;
  if (B >= Colon || !IsLetter(Url[B])) return std::string::npos;
  for (size_t I = B; I < Colon; ++I)
    if (!IsProtocolChar(Url[I])) return std::string::npos;
  // A single letter at position 1 followed by the colon is a Windows drive letter.
  if (B == 0 && Colon == 1) return std::string::npos;
  Start = B;
  return Colon;
}

bool IsDataUri(const std::string& Url) { return GetUrlProtocol(Url) == "data"; }

}  // namespace

// Protocols ---------------------------------------------------------------------------------------

std::string GetUrlProtocol(const std::string& Url) {
  size_t Start = 0;
  const size_t Colon = ProtocolColon(Url, Start);
  if (Colon == std::string::npos) return std::string();
  return LowerCase(Url.substr(Start, Colon - Start));
}

bool UrlHasProtocol(const std::string& Url, const std::string& Protocol) {
  // An empty Protocol matches text that has no protocol, such as a plain file name or "c:/x".
  return GetUrlProtocol(Url) == LowerCase(Protocol);
}

std::string UrlDeleteProtocol(const std::string& Url) {
  size_t Start = 0;
  const size_t Colon = ProtocolColon(Url, Start);
  if (Colon == std::string::npos) return Url;
  // Blanks in front of the protocol go with it; without a protocol the text comes back unchanged,
  // blanks included.
  return Url.substr(Colon + 1);
}

bool URIValidProtocol(const std::string& Name) {
  if (Name.empty() || !IsLetter(Name[0])) return false;
  for (char C : Name)
    if (!IsProtocolChar(C)) return false;
  return true;
}

// Escaping ----------------------------------------------------------------------------------------

std::string UrlEncodePath(const std::string& S) {
  // A first pass finds out whether anything needs escaping; when nothing does, the input is
  // returned as it is.
  bool AllSafe = true;
  for (unsigned char C : S)
    if (!IsPathSafe(C)) {
      AllSafe = false;
      break;
    }
  if (AllSafe) return S;
  static const char Hex[] = "0123456789ABCDEF";
  std::string R;
  R.reserve(S.size() + 16);
  for (unsigned char C : S) {
    if (IsPathSafe(C)) {
      R += static_cast<char>(C);
    } else {
      R += '%';
      // High four bits first, then the low four: a space (0x20) becomes "%20". The unsigned C
      // keeps the table index within 0 to 15.
      R += Hex[C >> 4];
      R += Hex[C & 15];
    }
  }
  return R;
}

std::string UrlDecode(const std::string& S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    // Both digits must exist, so "100%" and "%4" stay literal, as does "%zz" after the digit test
    // below. Decoding is a single pass: "%2541" gives "%41", not "A", so decoding a string twice
    // changes its meaning.
    if (S[I] == '%' && I + 2 < S.size()) {
      const int Hi = HexValue(S[I + 1]);
      const int Lo = HexValue(S[I + 2]);
      if (Hi >= 0 && Lo >= 0) {
        R += static_cast<char>(Hi * 16 + Lo);
        I += 2;
        continue;
      }
    }
    R += S[I];
  }
  return R;
}

// Splitting ---------------------------------------------------------------------------------------

TUrlParts ParseUrl(const std::string& Url, bool Decode) {
  TUrlParts P;
  std::string Rest = Url;
  // 1. Protocol, after the blanks that protocol detection skips (so " http://h/a" is split as
  // GetUrlProtocol reads it).
  {
    size_t Start = 0;
    while (Start < Rest.size() && IsBlankBeforeProtocol(Rest[Start])) ++Start;
    size_t I = Start;
    while (I < Rest.size() && IsProtocolChar(Rest[I])) ++I;
    // A protocol starts with a letter: "12:30.png" and "2024-01-01T10:00.png" are names.
    if (I > Start && I < Rest.size() && Rest[I] == ':' && IsLetter(Rest[Start])) {
      // The protocol keeps its letter case here; BuildUrl and CanonicalUrl lower it. Erasing up to
      // the colon removes the leading blanks as well.
      P.Protocol = Rest.substr(Start, I - Start);
      Rest.erase(0, I + 1);
    }
  }
  // 2. Anchor, 3. params.
  const size_t Hash = Rest.rfind('#');
  // The last "#" counts, so an earlier one stays in the path or params. Taking the anchor first
  // means that a "?" behind the "#" belongs to the anchor: "a#b?c" has anchor "b?c" and no params.
  if (Hash != std::string::npos) {
    P.Anchor = Rest.substr(Hash + 1);
    Rest.resize(Hash);
  }
  const size_t Question = Rest.rfind('?');
  if (Question != std::string::npos) {
    P.Params = Rest.substr(Question + 1);
    Rest.resize(Question);
  }
  // 4. Authority.
  std::string Authority;
  if (Rest.size() >= 2 && Rest[0] == '/' && Rest[1] == '/') {
    const size_t Slash = Rest.find('/', 2);
    Authority = Rest.substr(2, Slash == std::string::npos ? std::string::npos : Slash - 2);
    Rest.erase(0, Slash == std::string::npos ? Rest.size() : Slash);
    P.HasAuthority = true;
  }
  // 5. Document and path.
  const size_t LastSlash = Rest.rfind('/');
  if (LastSlash != std::string::npos) {
    const std::string Doc = Rest.substr(LastSlash + 1);
    // "." and ".." name folders, and a last component with a colon is not split off either; in
    // both cases the whole rest goes to Path and Document stays empty. Joining Path and Document
    // gives the full path in every case.
    if (Doc.find(':') != std::string::npos || Doc == "." || Doc == "..") {
      P.Path = Rest;
    } else {
      P.Document = Doc;
      P.Path = Rest.substr(0, LastSlash + 1);
    }
  } else if (Rest.find(':') != std::string::npos) {
    P.Path = Rest;
  } else {
    P.Document = Rest;
  }
  // 6. Port.
  if (P.HasAuthority) {
    // Searching for the last of both characters keeps a numeric password from being taken for a
    // port: in "u:1234@h" the last separator is "@", so there is no port.
    const size_t Sep = Authority.find_last_of(":@");
    if (Sep != std::string::npos && Authority[Sep] == ':') {
      const std::string Digits = Authority.substr(Sep + 1);
      bool AllDigits = true;
      for (char C : Digits)
        if (!IsDigit(C)) AllDigits = false;
      // Text other than digits after the colon leaves the authority whole, colon included. No text
      // at all still counts as all digits, so "h:" goes on to the check below and raises.
      if (AllDigits) {
        unsigned Value = 0;
        const auto Res = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
        if (Digits.empty() || Res.ec != std::errc() || Value > 65535)
          throw EConvertError("\"" + Digits + "\" is an invalid integer");
        P.Port = static_cast<uint16_t>(Value);
        Authority.resize(Sep);
      }
    }
    // 7. User and host.
    const size_t At = Authority.find('@');
    if (At != std::string::npos) {
      P.Host = Authority.substr(At + 1);
      const std::string UserInfo = Authority.substr(0, At);
      const size_t Colon = UserInfo.find(':');
      // Without a colon the length is npos, and the whole text is the user name.
      P.User = UserInfo.substr(0, Colon);
      if (Colon != std::string::npos) P.Password = UserInfo.substr(Colon + 1);
    } else {
      P.Host = Authority;
    }
  }
  // Decoding waits until all cuts are made, so that an escaped "%2F", "%3F" or "%23" becomes a
  // character of its part and never a separator. User, password and host stay as written.
  if (Decode) {
    P.Path = UrlDecode(P.Path);
    P.Document = UrlDecode(P.Document);
    P.Params = UrlDecode(P.Params);
    P.Anchor = UrlDecode(P.Anchor);
  }
  return P;
}

std::string BuildUrl(const TUrlParts& P) {
  // Path, document, params and anchor are expected unescaped, as ParseUrl gives them with Decode;
  // parts still escaped would get their "%" turned into "%25". User, password and host are written
  // as they stand, matching ParseUrl. Port 0 means that no port is written.
  std::string R;
  if (!P.Protocol.empty()) R = LowerCase(P.Protocol) + ':';
  if (P.HasAuthority) {
    R += "//";
    if (!P.User.empty() || !P.Password.empty()) {
      R += P.User;
      if (!P.Password.empty()) R += ':' + P.Password;
      R += '@';
    }
    R += P.Host;
    if (P.Port != 0) R += ':' + IntToStr(P.Port);
  }
  R += UrlEncodePath(P.Path);
  if (!P.Document.empty()) {
    // A separator is added when the path lacks one, so path "a" and document "b" give "a/b"
    // instead of "ab".
    if (!P.Path.empty() && P.Path.back() != '/') R += '/';
    R += UrlEncodePath(P.Document);
  }
  if (!P.Params.empty()) R += '?' + UrlEncodePath(P.Params);
  if (!P.Anchor.empty()) R += '#' + UrlEncodePath(P.Anchor);
  return R;
}

// Anchors -----------------------------------------------------------------------------------------

void UrlSplitAnchor(std::string& Url, std::string& Anchor) {
  // Url and Anchor must be two different strings, because Anchor is cleared before Url is read. It
  // is also empty when there is nothing to split off.
  Anchor.clear();
  // A "#" inside a data URI is left as part of its content.
  if (IsDataUri(Url)) return;
  const size_t Hash = Url.rfind('#');
  if (Hash == std::string::npos) return;
  Anchor = Url.substr(Hash + 1);
  Url.resize(Hash);
}

std::string UrlAnchor(const std::string& Url) {
  std::string U = Url, A;
  UrlSplitAnchor(U, A);
  return A;
}

std::string UrlWithoutAnchor(const std::string& Url) {
  std::string U = Url, A;
  UrlSplitAnchor(U, A);
  return U;
}

void UrlAnchorToSettings(const std::string& Url, TStringStringMap& Settings) {
  // The anchor is a comma-separated list of name:value pairs. "#a:1,b:2:3,,c" puts a = "1" and b =
  // "2:3" (the first colon splits), skips the empty piece, and stores c with an empty value after
  // a warning. Earlier contents of the map are dropped even if Url has no anchor. Escapes in names
  // and values are not decoded.
  Settings.Clear();
  const std::string Anchor = UrlAnchor(Url);
  size_t Start = 0;
  // Start reaches size + 1 after the last piece, because each round moves one past a comma or past
  // the end; that ends the loop for an empty anchor too.
  while (Start <= Anchor.size()) {
    size_t Comma = Anchor.find(',', Start);
    if (Comma == std::string::npos) Comma = Anchor.size();
    const std::string Piece = Anchor.substr(Start, Comma - Start);
    if (!Piece.empty()) {
      const size_t Colon = Piece.find(':');
      if (Colon == std::string::npos) {
        LogWarningNoCategory(Format("Empty setting (%s) in anchor of \"%s\"", Piece, UrlForDisplay(Url, false)));
        Settings.PutValue(Piece, std::string());
      } else {
        Settings.PutValue(Piece.substr(0, Colon), Piece.substr(Colon + 1));
      }
    }
    Start = Comma + 1;
  }
}

// Resolution --------------------------------------------------------------------------------------

namespace {

// The parts rebuilt with every part escaped, so that the result is a valid RFC 3986 reference.
std::string CanonicalUrl(const TUrlParts& P) {
  std::string R;
  if (!P.Protocol.empty()) R = LowerCase(P.Protocol) + ':';
  if (P.HasAuthority) {
    R += "//";
    if (!P.User.empty() || !P.Password.empty()) {
      R += UrlEncodePath(P.User);
      if (!P.Password.empty()) R += ':' + UrlEncodePath(P.Password);
      R += '@';
    }
    // Host characters beyond the path-safe set, ":" and "@" included, are escaped.
    std::string H;
    // UrlEncodePath leaves ":" and "@" alone, which in a host would be read as the start of a port
    // or the end of user information, hence this second step.
    for (char C : UrlEncodePath(P.Host)) {
      if (C == ':') H += "%3A";
      else if (C == '@') H += "%40";
      else H += C;
    }
    R += H;
    if (P.Port != 0) R += ':' + IntToStr(P.Port);
  }
  std::string Path = P.Path;
  if (!P.Document.empty() && !Path.empty() && Path.back() != '/') Path += '/';
  Path += P.Document;
  // A first segment with a colon would read as a scheme in a reference without one.
  std::string EncodedPath = UrlEncodePath(Path);
  if (P.Protocol.empty() && !P.HasAuthority) {
    const size_t FirstSlash = EncodedPath.find('/');
    const size_t FirstColon = EncodedPath.find(':');
    // "a:b.png" becomes "./a:b.png", while "d/a:b.png" needs nothing because its slash comes
    // first. Without any slash FirstSlash is npos, which is greater than every colon position.
    if (FirstColon != std::string::npos && FirstColon < FirstSlash) EncodedPath = "./" + EncodedPath;
  }
  R += EncodedPath;
  if (!P.Params.empty()) R += '?' + UrlEncodePath(P.Params);
  if (!P.Anchor.empty()) R += '#' + UrlEncodePath(P.Anchor);
  return R;
}

// Owns the members that uriparser allocates and frees them once, if Parsed is set. Do not copy a
// holder, as both copies would free the same members, and parse at most once with each. The parsed
// ranges point into the text given to Parse, so that string must outlive the holder; in
// Rfc3986Resolve the two parameters do.
struct TUriHolder {
  UriUriA Uri{};
  bool Parsed = false;
  ~TUriHolder() {
    if (Parsed) uriFreeUriMembersA(&Uri);
  }
  bool Parse(const std::string& Text) {
    const char* ErrorPos = nullptr;
    Parsed = uriParseSingleUriA(&Uri, Text.c_str(), &ErrorPos) == URI_SUCCESS;
    return Parsed;
  }
};

// RFC 3986 section 5.2 through the URI library; empty on failure.
bool Rfc3986Resolve(const std::string& Base, const std::string& Relative, std::string& Result) {
  TUriHolder B, R, A;
  if (!B.Parse(Base) || !R.Parse(Relative)) return false;
  // The arguments are destination, relative reference, base. The strict option keeps a reference
  // that has its own scheme absolute, even when the scheme equals that of the base.
  if (uriAddBaseUriExA(&A.Uri, &R.Uri, &B.Uri, URI_RESOLVE_STRICTLY) != URI_SUCCESS) return false;
  // A is filled by the call above and not by Parse, so the flag is set by hand to have its members
  // freed, on the failing returns below as well.
  A.Parsed = true;
  int Chars = 0;
  if (uriToStringCharsRequiredA(&A.Uri, &Chars) != URI_SUCCESS) return false;
  // The required count leaves out the terminating zero, so both the buffer and the limit passed to
  // uriToStringA are one larger.
  std::vector<char> Buf(static_cast<size_t>(Chars) + 1);
  if (uriToStringA(Buf.data(), &A.Uri, Chars + 1, nullptr) != URI_SUCCESS) return false;
  Result = Buf.data();
  return true;
}

}  // namespace

std::string ResolveRelativeUrl(const std::string& Base, const std::string& Relative) {
  std::string BaseUrl = Base;
  if (GetUrlProtocol(BaseUrl) == "tavrel-data" && Relative.size() >= 3 && Relative.compare(0, 3, "../") == 0)
    BaseUrl = ResolveTavrelDataUrl(BaseUrl);
  // A reference with its own protocol is returned exactly as given, without escaping it anew.
  if (!GetUrlProtocol(Relative).empty()) return Relative;

  const std::string AbsBase = MakeAbsoluteUrl(BaseUrl);
  const TUrlParts B = ParseUrl(AbsBase, true);
  const TUrlParts R = ParseUrl(Relative, true);
  if (B.Protocol.empty() && R.Protocol.empty())
    throw EInternalError(Format("Failed to resolve relative URI \"%s\" with base \"%s\"", Relative, Base));

  if (R.Path.empty() && R.Document.empty() && R.Protocol.empty() && R.Host.empty() && !R.HasAuthority) {
    TUrlParts Res = B;
    if (!R.Params.empty()) Res.Params = R.Params;
    Res.Anchor = R.Anchor;
    return BuildUrl(Res);
  }
  std::string Resolved;
  if (!Rfc3986Resolve(CanonicalUrl(B), CanonicalUrl(R), Resolved))
    throw EInternalError(Format("Failed to resolve relative URI \"%s\" with base \"%s\"", Relative, Base));
  // Splitting and building once more gives the result the same escaping as other URLs made here.
  return BuildUrl(ParseUrl(Resolved, true));
}

std::string MakeAbsoluteUrl(const std::string& S) {
  // Having a protocol is enough, so "tavrel-data:/x" comes back as it is and is not resolved to a
  // real location.
  if (!GetUrlProtocol(S).empty()) return S;
  return FilenameToFileUrl(S);
}

bool IsAbsoluteLocalPath(const std::string& S) {
  if (!GetUrlProtocol(S).empty()) return false;
  // Drive letters and leading backslashes count on every platform, not just on Windows.
  return (S.size() >= 2 && S[1] == ':') || (!S.empty() && (S[0] == '/' || S[0] == '\\'));
}

namespace {

std::string CurrentDirectory() { return platform::WorkingFolder(); }

// The absolute form of a local file name: relative names are taken against the current
// directory; "." and ".." components and repeated slashes are removed. A trailing slash stays.
std::string ExpandFileName(const std::string& Name) {
  // Works on the text alone: the file need not exist and symbolic links are not followed.
  // "/a/./b//../c/" becomes "/a/c/".
  std::string Full = (!Name.empty() && Name[0] == '/') ? Name : CurrentDirectory() + "/" + Name;
  // Names ending in "." or ".." mean folders, so they get a slash like names written with one.
  // Full holds at least one slash, which makes back() valid.
  const bool TrailingSlash = Full.back() == '/' ||
                             (Full.size() >= 2 && Full.compare(Full.size() - 2, 2, "/.") == 0) ||
                             (Full.size() >= 3 && Full.compare(Full.size() - 3, 3, "/..") == 0);
  std::vector<std::string> Parts;
  size_t Start = 0;
  while (Start <= Full.size()) {
    size_t Slash = Full.find('/', Start);
    if (Slash == std::string::npos) Slash = Full.size();
    const std::string Seg = Full.substr(Start, Slash - Start);
    if (Seg == "..") {
      // A ".." at the root has nothing to remove and is dropped: "/../a" gives "/a".
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Seg.empty() && Seg != ".") {
      Parts.push_back(Seg);
    }
    Start = Slash + 1;
  }
  std::string R;
  for (const std::string& Seg : Parts) R += "/" + Seg;
  if (R.empty() || TrailingSlash) R += '/';
  return R;
}

}  // namespace

std::string WindowsFileUrl(const std::string& AbsoluteName) {
  std::string Path = AbsoluteName;
  std::replace(Path.begin(), Path.end(), '\\', '/');
  return (AbsoluteName.rfind("\\", 0) == 0 ? "file://" : "file:///") + UrlEncodePath(Path);
}

std::string WindowsNameOfUrlPath(const std::string& Path) {
  // Undoes WindowsFileUrl: "/c:/d" loses its first slash and becomes "c:\d", while "//srv/s" keeps
  // both and becomes "\\srv\s".
  std::string Name = Path.size() >= 3 && Path[0] == '/' && Path[2] == ':' ? Path.substr(1) : Path;
  std::replace(Name.begin(), Name.end(), '/', '\\');
  return Name;
}

std::string FilenameToFileUrl(const std::string& FileName) {
  if (platform::PathDelimiter == '\\') {
    // Windows: the system expands the name (drive, current folder, "." and "..").
    const std::string Abs = platform::AbsoluteFileName(FileName.empty() ? std::string(".\\") : FileName);
    return WindowsFileUrl(Abs);
  }
  const std::string Abs = FileName.empty() ? EnsureTrailingSlash(CurrentDirectory()) : ExpandFileName(FileName);
  return "file://" + UrlEncodePath(Abs);
}

std::string UrlToLocalFilename(const std::string& Url) {
  const std::string Protocol = GetUrlProtocol(Url);
  // A plain name is returned untouched, neither decoded nor made absolute. An empty result means
  // that the URL names no local file: another protocol, or a file URL that was refused below.
  if (Protocol.empty()) return Url;
  if (Protocol == "file") {
    TUrlParts P;
    try {
      P = ParseUrl(Url, true);
    } catch (const EConvertError&) {
      LogWarning("URL", Format("Error when parsing URL. This usually indicates an incorrect Windows \"file:\" URL "
                               "(it should have *three* slashes, like \"file:///c:/blah...\"): \"%s\"",
                               Url));
      return std::string();
    }
    // The host of a file URL is not looked at; the name comes from the decoded path and document,
    // without params and anchor.
    std::string Name = P.Path + P.Document;
    if (platform::PathDelimiter == '\\') Name = WindowsNameOfUrlPath(Name);
    if (Name.find('\0') != std::string::npos) {
      // A NUL byte would cut the name at the system boundary and name another file.
      LogWarning("URL", Format("File URL contains an escaped NUL character, which cannot name a file: \"%s\"",
                               UrlForDisplay(Url, false)));
      return std::string();
    }
    return Name;
  }
  if (Protocol == "tavrel-data") {
    const std::string R = ResolveTavrelDataUrl(Url);
    // The call below would meet the same protocol again and recurse without end, so this case is
    // stopped with an error. The config branch has the same guard.
    if (GetUrlProtocol(R) == "tavrel-data")
      throw EInternalError(Format(
          "ResolveTavrelDataUrl cannot return URL with tavrel-data protocol. This probably indicates that "
          "ApplicationDataOverride (%s) contains tavrel-data protocol, which it should not.",
          ApplicationDataOverride));
    return UrlToLocalFilename(R);
  }
  if (Protocol == "tavrel-config") {
    // With false the fallback folder is not consulted, so the name lies in the main configuration
    // location whether or not the file exists.
    const std::string R = ResolveTavrelConfigUrl(Url, false);
    if (GetUrlProtocol(R) == "tavrel-config")
      throw EInternalError(Format(
          "ResolveTavrelConfigUrl cannot return URL with tavrel-config protocol. This probably indicates that "
          "ApplicationConfigOverride (%s) contains tavrel-config protocol, which it should not.",
          ApplicationConfigOverride));
    return UrlToLocalFilename(R);
  }
  return std::string();
}

// MIME types --------------------------------------------------------------------------------------

TStringStringMap& MimeTypesByExtension() {
  // Filled on the first call and then shared by reference, so entries that a caller adds or
  // replaces affect later lookups. Keys need the leading dot and lower case, because
  // MimeTypeFromUrlExtension looks up a lower-cased extension.
  static std::unique_ptr<TStringStringMap> Table;
  if (!Table) {
    Table = std::make_unique<TStringStringMap>();
    static const char* const Entries[][2] = {
        {".wrl", "model/vrml"}, {".wrz", "model/vrml"},
        {".x3dv", "model/x3d+vrml"}, {".x3dvz", "model/x3d+vrml"},
        {".x3d", "model/x3d+xml"}, {".x3dz", "model/x3d+xml"},
        {".x3db", "model/x3d+binary"},
        {".dae", "model/vnd.collada+xml"},
        {".3ds", "image/x-3ds"}, {".max", "image/x-3ds"},
        {".iv", "application/x-inventor"},
        {".md3", "application/x-md3"},
        {".obj", "application/x-wavefront-obj"},
        {".geo", "application/x-geo"},
        {".vanim", "application/x-tavrel-anim-frames"}, {".tavrel-anim-frames", "application/x-tavrel-anim-frames"},
        {".json", "application/json"},
        {".ply", "model/ply"},
        {".stl", "model/stl"},
        {".glb", "model/gltf-binary"},
        {".gltf", "model/gltf+json"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".icns", "image/icns"},
        {".tavrel-sprite-sheet", "application/x-tavrel-sprite-sheet"},
        {".starling-xml", "application/x-starling-sprite-sheet"},
        {".cocos2d-plist", "application/x-cocos2d-sprite-sheet"},
        {".plist", "application/x-plist"},
        {".htm", "text/html"}, {".html", "text/html"}, {".shtml", "text/html"},
        {".css", "text/css"},
        {".php", "text/php"},
        {".txt", "text/plain"}, {".pas", "text/plain"}, {".pp", "text/plain"}, {".inc", "text/plain"},
        {".c", "text/plain"}, {".cpp", "text/plain"}, {".java", "text/plain"}, {".log", "text/plain"},
        {".md", "text/plain"},
        {".mp4", "video/mp4"},
        {".avi", "video/x-msvideo"},
        {".mpeg", "video/mpeg"}, {".mpg", "video/mpeg"}, {".mpe", "video/mpeg"},
        {".ogv", "video/ogg"},
        {".mov", "video/quicktime"},
        {".flv", "video/x-flv"},
        {".swf", "application/x-shockwave-flash"}, {".swfl", "application/x-shockwave-flash"},
        {".mp3", "audio/mpeg"}, {".mp2", "audio/mpeg"},
        {".ogg", "audio/ogg"}, {".oga", "audio/ogg"},
        {".wav", "audio/wav"},
        {".mid", "audio/midi"}, {".midi", "audio/midi"},
        {".au", "audio/basic"}, {".snd", "audio/basic"},
        {".flac", "audio/flac"},
        {".rtf", "text/rtf"},
        {".eps", "application/postscript"}, {".ps", "application/postscript"},
        {".pdf", "application/pdf"},
        {".csv", "application/csv"},
        {".xls", "application/vnd.ms-excel"},
        {".doc", "application/msword"},
        {".ppt", "application/vnd.ms-powerpoint"},
        {".odt", "application/vnd.oasis.opendocument.text"},
        {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {".odp", "application/vnd.oasis.opendocument.presentation"},
        {".odg", "application/vnd.oasis.opendocument.graphics"},
        {".odc", "application/vnd.oasis.opendocument.chart"},
        {".odf", "application/vnd.oasis.opendocument.formula"},
        {".odi", "application/vnd.oasis.opendocument.image"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".zip", "application/zip"},
        {".tar", "application/x-tar"},
        {".rar", "application/x-rar-compressed"},
        {".gz", "application/gzip"},
        {".xml", "application/xml"},
        {".tavrelscript", "text/x-tavrelscript"}, {".vscript", "text/x-tavrelscript"},
        {".js", "application/javascript"},
        {".tavrel-user-interface", "text/x-tavrel-user-interface"},
        {".tavrel-transform", "text/x-tavrel-transform"},
        {".tavrel-component", "text/x-tavrel-component"},
        {".tmx", "application/x-tiled-map"},
    };
    for (const auto& E : Entries) Table->PutValue(E[0], E[1]);
  }
  return *Table;
}

void MimeTypeFromUrlExtension(const std::string& Url, std::string& MimeType, bool& Gzipped) {
  // Both results are reset first, so a URL that cannot be split gives an empty type and false.
  MimeType.clear();
  Gzipped = false;
  std::string Doc;
  try {
    Doc = LowerCase(ParseUrl(Url, true).Document);
  } catch (const EConvertError&) {
    return;
  }
  if (Doc == ".gitignore") {
    MimeType = "text/plain";
    return;
  }
  auto ExtensionOf = [](const std::string& Name) {
    const size_t Dot = Name.rfind('.');
    return Dot == std::string::npos ? std::string() : Name.substr(Dot);
  };
  const std::string Ext = ExtensionOf(Doc);
  const TStringStringMap& Table = MimeTypesByExtension();
  // The extension below ".gz" is tried first: "a.wrl.gz" gives "model/vrml" with Gzipped set.
  // "a.gz" has no inner extension and "a.foo.gz" an unknown one; both go on to the plain lookup,
  // which finds "application/gzip" for ".gz".
  if (Ext == ".gz") {
    const std::string Inner = ExtensionOf(Doc.substr(0, Doc.size() - 3));
    if (!Inner.empty()) {
      if (Table.TryGetValue(Inner, MimeType)) {
        Gzipped = true;
        return;
      }
    }
  }
  if (Table.TryGetValue(Ext, MimeType)) {
    // These extensions imply gzip compression, so the type describes the content after unpacking,
    // except for a bare ".gz".
    Gzipped = Ext == ".wrz" || Ext == ".x3dvz" || Ext == ".x3dz" || Ext == ".gz";
  }
}

std::string MimeTypeOfUrl(const std::string& Url) {
  bool Gzipped = false;
  return MimeTypeQueryOfUrl(Url, Gzipped);
}

std::string MimeTypeOfUrlGzipped(const std::string& Url, bool& Gzipped) { return MimeTypeQueryOfUrl(Url, Gzipped); }

// Display and parts -------------------------------------------------------------------------------

namespace {

// Url without the user name and password of its authority. The authority is bounded as
// ParseUrl bounds it (the anchor starts at the last "#", the params at the last "?" before it,
// the authority ends at the next slash), so a "#" or "?" inside a password hides nothing; the
// user information reaches to the authority's last "@", so an "@" inside a password shows
// nothing of it either.
std::string WithoutUserInfo(const std::string& Url) {
  size_t Start = 0;
  const size_t Colon = ProtocolColon(Url, Start);
  if (Colon == std::string::npos || Url.compare(Colon + 1, 2, "//") != 0) return Url;
  const size_t AuthStart = Colon + 3;
  size_t RestEnd = Url.size();
  const size_t Hash = Url.rfind('#');
  if (Hash != std::string::npos && Hash > Colon) RestEnd = Hash;
  const size_t Question = Url.substr(0, RestEnd).rfind('?');
  if (Question != std::string::npos && Question > Colon) RestEnd = Question;
  // The "?" may stand right after the colon or between the slashes of the authority mark, leaving
  // no authority to search.
  if (RestEnd < AuthStart) return Url;
  size_t AuthEnd = Url.find('/', AuthStart);
  if (AuthEnd == std::string::npos || AuthEnd > RestEnd) AuthEnd = RestEnd;
  if (AuthEnd == AuthStart) return Url;
  const size_t At = Url.rfind('@', AuthEnd - 1);
  if (At == std::string::npos || At < AuthStart) return Url;
  return Url.substr(0, AuthStart) + Url.substr(At + 1);
}

}  // namespace

std::string UrlForDisplay(const std::string& Url, bool Short) {
  const std::string U = Trim(Url);
  // Data URIs come first, since their content may be long or hold line breaks; just the header is
  // shown. One that is not valid goes through the steps below like other text.
  if (IsDataUri(U)) {
    TDataURI D;
    D.SetQuiet(true);
    D.SetUriText(U);
    if (D.IsValid()) return D.Header() + ",...";
  }
  // Text with line breaks is cut to its first line, even when the short form was asked for, so the
  // result fits on one line.
  const size_t Break = U.find_first_of("\r\n");
  if (Break != std::string::npos) return WithoutUserInfo(U.substr(0, Break)) + "...";
  if (Short) {
    try {
      const std::string Doc = Trim(ParseUrl(U, true).Document);
      // A URL ending in a slash has no document; it is then shown whole, without user information.
      if (!Doc.empty()) return Doc;
    } catch (const EConvertError&) {
      LogWarning("URL", Format("Error when parsing Uri. This usually indicates an incorrect Windows \"file:\" URL "
                               "(it should have *three* slashes, like \"file:///c:/blah...\"): \"%s\"",
                               WithoutUserInfo(U)));
      // UrlFileName searches for separators and reads no port, so it still finds a name where
      // ParseUrl raised.
      return UrlFileName(U);
    }
  }
  return WithoutUserInfo(U);
}

std::string AbsoluteUrlForDisplay(const std::string& Url) {
  // Without this, an empty URL would be shown as the current directory.
  if (Url.empty()) return std::string();
  return UrlForDisplay(MakeAbsoluteUrl(Url), true);
}

std::string ChangeUrlExtension(const std::string& Url, const std::string& NewExtension) {
  auto Change = [&](const std::string& Doc) {
    const size_t Dot = Doc.rfind('.');
    // A dot in first place starts a name, not an extension: ".conf" with ".png" gives ".conf.png".
    // Otherwise the part from the last dot on is replaced, so "a.tar.gz" gives "a.tar.png".
    // NewExtension has to bring its own dot.
    if (Dot == std::string::npos || Dot == 0) return Doc + NewExtension;
    return Doc.substr(0, Dot) + NewExtension;
  };
  // Plain names, drive letters included, skip ParseUrl, so a "#" or "?" in them stays part of the
  // name. URLs keep their params and anchor but are escaped anew by BuildUrl.
  if (GetUrlProtocol(Url).empty()) {
    // A plain file name keeps its form: only the extension of its last component changes.
    const size_t Sep = Url.find_last_of("/\\");
    const size_t DocStart = Sep == std::string::npos ? 0 : Sep + 1;
    return Url.substr(0, DocStart) + Change(Url.substr(DocStart));
  }
  TUrlParts P = ParseUrl(Url, true);
  P.Document = Change(P.Document);
  return BuildUrl(P);
}

std::string UrlWithoutExtension(const std::string& Url) { return ChangeUrlExtension(Url, std::string()); }

std::string UrlFileName(const std::string& Url) {
  std::string U = MakeAbsoluteUrl(Url);
  if (!IsDataUri(U)) {
    const size_t Hash = U.rfind('#');
    if (Hash != std::string::npos) U.resize(Hash);
  }
  const size_t Question = U.rfind('?');
  if (Question != std::string::npos) U.resize(Question);
  const size_t Slash = U.rfind('/');
  if (Slash != std::string::npos) return U.substr(Slash + 1);
  return UrlDeleteProtocol(U);
}

std::string UrlDirectory(const std::string& Url) {
  if (!GetUrlProtocol(Url).empty() || (Url.size() >= 2 && Url[1] == ':')) {
    TUrlParts P = ParseUrl(MakeAbsoluteUrl(Url), true);
    P.Document.clear();
    P.Params.clear();
    P.Anchor.clear();
    return BuildUrl(P);
  }
  const std::string U = UrlWithoutAnchor(Url);
  const size_t Sep = U.find_last_of("/\\");
  return Sep == std::string::npos ? std::string() : U.substr(0, Sep + 1);
}

std::string EnsureTrailingSlash(const std::string& S) {
  // An empty string stays empty, as a slash would turn "no folder" into the root.
  if (S.empty()) return S;
  if (S.back() == '/') return S;
  if (S.back() == '\\') return S.substr(0, S.size() - 1) + '/';
  return S + '/';
}

TUrlExistence UriExists(const std::string& Url) {
  if (Url.empty()) return uxMissing;
  TRegisteredProtocol* P = FindRegisteredProtocol(GetUrlProtocol(Url));
  if (!P) return uxMissing;
  // A registered protocol without an existence check cannot tell, which differs from missing.
  if (!P->OnExists) return uxUnknown;
  return P->OnExists(Url);
}

bool UrlIsExistingFile(const std::string& Url) {
  const TUrlExistence E = UriExists(Url);
  // Unknown counts as existing, so true does not prove that the file can be opened.
  return E == uxFile || E == uxUnknown;
}

// Data and configuration directories --------------------------------------------------------------

namespace {

// Whether DataUrl holds a detected location. DetectData sets both and ResetDataDirectoryDetection
// clears both; change them together.
bool DataDetected = false;
std::string DataUrl;

bool DirectoryExists(const std::string& Name) {
  platform::TPathStatus St;
  return platform::PathStatus(Name, St) && St.Directory;
}

// (A directory of the system, with its delimiters: on Windows "\\" and "/".)
std::string LastComponent(const std::string& DirWithSlash) {
  std::string D = DirWithSlash;
  // The final delimiter is removed first, since otherwise the last component would be empty:
  // "/a/b/" gives "b".
  if (!D.empty() && std::strchr(platform::PathDelimiters, D.back())) D.pop_back();
  const size_t Slash = D.find_last_of(platform::PathDelimiters);
  return Slash == std::string::npos ? D : D.substr(Slash + 1);
}

std::string ParentDirectory(const std::string& DirWithSlash) {
  std::string D = DirWithSlash;
  if (!D.empty() && std::strchr(platform::PathDelimiters, D.back())) D.pop_back();
  const size_t Slash = D.find_last_of(platform::PathDelimiters);
  // "/a/b/" gives "/a/", with the delimiter kept so that names can be appended. The root, or a
  // single relative component, has no parent and gives an empty string.
  return Slash == std::string::npos ? std::string() : D.substr(0, Slash + 1);
}

// The data URL found in directory D (with a trailing slash), or empty.
std::string DataIn(const std::string& D) {
  // A "data" folder wins over the packed file. The zip is mounted only if the hook is set and the
  // file exists; if the hook then returns false, the directory counts as having no data.
  if (DirectoryExists(D + "data/")) return FilenameToFileUrl(D + "data/");
  const std::string Zip = D + ApplicationName() + "_data.zip";
  if (MountPackedDataHook && RegularFileExists(Zip) && MountPackedDataHook(FilenameToFileUrl(Zip)))
    return "tavrel-internal-data-packed:/";
  return std::string();
}

void DetectData() {
  const std::string Exe = ExeName();
  const size_t Slash = Exe.find_last_of(platform::PathDelimiters);
  const std::string D = Slash == std::string::npos ? std::string("./") : Exe.substr(0, Slash + 1);
  DataUrl = DataIn(D);
  if (DataUrl.empty()) {
    const std::string Last = LowerCase(LastComponent(D));
    const std::string Above = ParentDirectory(D);
    // For "/app/win64/Debug/x.exe" the executable's folder is tried first, then "/app/", two
    // levels up. Letter case of the two folder names does not matter.
    if ((Last == "debug" || Last == "release") && LowerCase(LastComponent(Above)) == "win64") {
      const std::string G = ParentDirectory(Above);
      DataUrl = DataIn(G);
    }
  }
  // The last resort is the executable's own folder.
  if (DataUrl.empty()) DataUrl = FilenameToFileUrl(D);
  DataDetected = true;
  LogWrite("Path", Format("Program data path detected as \"%s\"", DataUrl));
}

// Names in the local directory DirUrl, for the case correction.
std::vector<std::string> ListDirectory(const std::string& DirUrl) {
  std::vector<std::string> Names;
  const std::string Dir = UrlToLocalFilename(DirUrl);
  // A location that is no local folder gives no names, so FixDataPathCase then finds no match in
  // it.
  if (Dir.empty()) return Names;
  platform::FolderNames(Dir, Names);
  return Names;
}

}  // namespace

// Carries the sought name and the name found so far through a directory listing.
class TFixCaseHandler {
 public:
  TFixCaseHandler(std::string Sought, std::string DirUrl) : FSought(std::move(Sought)), FDirUrl(std::move(DirUrl)) {}
  void Found(const std::string& Name) {
    if (!SameText(Name, FSought)) return;
    // Two names differing just in letter case are an error, even if one matches exactly, so the
    // choice never depends on the order of the listing.
    if (!FFound.empty())
      throw Exception(Format("Ambiguous files found in directory \"%s\": \"%s\" and \"%s\" (and "
                             "TavrelDataIgnoreCase was used)",
                             FDirUrl, Name, FFound));
    FFound = Name;
  }
  const std::string& Result() const { return FFound; }

 private:
  std::string FSought, FDirUrl, FFound;
};

namespace {

std::string FixDataPathCase(const std::string& RelativePath) {
  // Goes down one component at a time, because each folder must be listed under its real spelling
  // before the next name can be sought. With "textures/wall.png" on disk, "Textures/WALL.png"
  // gives "textures" and then "textures/wall.png". Dir is a URL and takes escaped names, while
  // Result stays unescaped for ApplicationDataCore to escape.
  std::string Dir = EnsureTrailingSlash(ApplicationDataCore(std::string()));
  const std::string Decoded = UrlDecode(RelativePath);
  std::string Result;
  size_t Start = 0;
  while (Start < Decoded.size()) {
    size_t Slash = Decoded.find('/', Start);
    const bool Last = Slash == std::string::npos;
    if (Last) Slash = Decoded.size();
    const std::string Component = Decoded.substr(Start, Slash - Start);
    if (!Component.empty()) {
      TFixCaseHandler H(Component, Dir);
      for (const std::string& N : ListDirectory(Dir)) H.Found(N);
      if (H.Result().empty())
        throw Exception(Format("Cannot find file \"%s\" in directory \"%s\" (even with case-insensitive search, "
                               "because TavrelDataIgnoreCase was used)",
                               Component, Dir));
      if (!Result.empty()) Result += '/';
      Result += H.Result();
      Dir += UrlEncodePath(H.Result()) + "/";
    }
    Start = Slash + 1;
  }
  // The loop drops empty components, so a trailing slash has to be put back.
  if (!Decoded.empty() && Decoded.back() == '/') Result += '/';
  return Result;
}

}  // namespace

void ResetDataDirectoryDetection() {
  // The next ApplicationDataCore call without an override searches again, for instance after the
  // mount hook was set.
  DataDetected = false;
  DataUrl.clear();
}

std::string ApplicationDataCore(const std::string& Path) {
  // Path is taken unescaped, so a "%20" passed in would come out as "%2520". With an override
  // neither detection nor the backslash warning takes place.
  if (!ApplicationDataOverride.empty()) return ApplicationDataOverride + UrlEncodePath(Path);
  if (Path.find('\\') != std::string::npos)
    LogWarning("ResolveTavrelDataUrl",
               "Do not use backslashes (or a PathDelim constant) in the ApplicationDataCore parameter. The "
               "ApplicationDataCore parameter should be a relative URL, with components separated by slash (\"/\"), "
               "regardless of the OS. Path given was: " +
                   Path);
  if (!DataDetected) DetectData();
  return DataUrl + UrlEncodePath(Path);
}

namespace {

std::string RelativePathOf(const std::string& Url) {
  const TUrlParts P = ParseUrl(Url, true);
  // "tavrel-data:/a/b.png" and "tavrel-data:a/b.png" both give "a/b.png", decoded. Params and
  // anchor are left out, so they are lost when such a URL is resolved.
  std::string Rel = P.Path + P.Document;
  if (!Rel.empty() && Rel[0] == '/') Rel.erase(0, 1);
  return Rel;
}

}  // namespace

std::string ResolveTavrelDataUrl(const std::string& Url) {
  // URLs with other protocols and plain names pass through, so callers need not test first.
  if (GetUrlProtocol(Url) != "tavrel-data") return Url;
  std::string Rel = RelativePathOf(Url);
  // (Only where file names are case-sensitive: Windows finds them without letter case itself.)
  if (TavrelDataIgnoreCase && !platform::FileNamesIgnoreCase) Rel = FixDataPathCase(Rel);
  return ApplicationDataCore(Rel);
}

std::string ApplicationConfig(const std::string& Path) {
  if (!ApplicationConfigOverride.empty()) return ApplicationConfigOverride + UrlEncodePath(Path);
  // This just warns; the path is still worked out below.
  if (!ApplicationProperties()->FilesAccessible())
    LogWarningNoCategory(Format(
        "Using tavrel-config with path \"%s\" before the Application.OnInitialize was called. This is not reliable "
        "on mobile platforms (Android, iOS). This usually happens if you open a file from the \"initialization\" "
        "section of a unit. You should do it in Application.OnInitialize instead.",
        Path));
  std::string Dir = platform::UserConfigBase();
  if (!Dir.empty()) {
    Dir = Dir + platform::PathDelimiter + ApplicationName() + platform::PathDelimiter;
  } else {
    const std::string Exe = ExeName();
    // The executable's folder stands in when the system reports no user folder. If its name has no
    // delimiter, npos + 1 wraps to 0 and Dir is empty, which FilenameToFileUrl takes as the
    // current directory.
    Dir = Exe.substr(0, Exe.find_last_of(platform::PathDelimiters) + 1);
  }
  return FilenameToFileUrl(Dir) + UrlEncodePath(Path);
}

std::string ResolveTavrelConfigUrl(const std::string& Url, bool PreferExisting) {
  if (GetUrlProtocol(Url) != "tavrel-config") return Url;
  const std::string Rel = RelativePathOf(Url);
  const std::string Result = ApplicationConfig(Rel);
  // The fallback is returned when the file is missing in the main location and present in the
  // other one. If it is in neither, the main location is the answer, so a new file is named there.
  if (PreferExisting && !ApplicationConfigFallback.empty() && GetUrlProtocol(Result) == "file" &&
      GetUrlProtocol(ApplicationConfigFallback) == "file") {
    const std::string Local = UrlToLocalFilename(Result);
    const std::string Fallback = ApplicationConfigFallback + UrlEncodePath(Rel);
    if (!RegularFileExists(Local) && RegularFileExists(UrlToLocalFilename(Fallback))) return Fallback;
  }
  return Result;
}

std::string TavrelConfigRelativeUrl(const std::string& Url) {
  const std::string P = ResolveTavrelConfigUrl("tavrel-config:/", false);
  // (Without letter case where the system's file names have none.)
  const std::string Start = Url.substr(0, P.size());
  // The size test rejects a URL shorter than the prefix, for which substr returned less.
  if (Start.size() == P.size() && (platform::FileNamesIgnoreCase ? SameText(Start, P) : Start == P))
    return "tavrel-config:/" + Url.substr(P.size());
  return Url;
}

}  // namespace tavrel
