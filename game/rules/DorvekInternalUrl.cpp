/*
 * Turns a URL or plain file name into a local path and returns the file's bytes.
 * DorvekInternalReadUrl takes the protocol first, builds the path by its rules and hands it to
 * ReadLocalFile, whose errors it wraps with the URL. The data directory is one value shared by the
 * whole process and looked up again at each "tavrel-data" read, so a change affects the reads that
 * follow it.
 */
#include "game/rules/DorvekInternalUrl.h"

#include <unistd.h>

#include <climits>
#include <cstdint>

#include "base/TavrelStreams.h"

namespace quillan {

namespace {

std::string& DataDirectoryOverride() {
  // A static inside the function is built on first use, so the directory can be set even while
  // other globals are still being initialised.
  static std::string Value;
  return Value;
}

std::string ExecutableDirectory() {
  char Buffer[PATH_MAX];
  const ssize_t N = ::readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
  if (N <= 0) return ".";
  // readlink writes no terminating zero, so the length it returned has to delimit the path.
  std::string Path(Buffer, static_cast<size_t>(N));
  const size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  // For a program directly in the root, the substr below would give an empty text instead of "/".
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Decodes %XX escapes; a "%" that starts no escape stays as it is.
std::string PercentDecode(const std::string& S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    // Both digits must lie inside the text: "a%20b" becomes "a b", while a final "%2" is copied as
    // it stands.
    if (S[I] == '%' && I + 2 < S.size()) {
      const int H = HexValue(S[I + 1]), L = HexValue(S[I + 2]);
      if (H >= 0 && L >= 0) {
        R += static_cast<char>(H * 16 + L);
        I += 2;
        continue;
      }
    }
    R += S[I];
  }
  return R;
}

// The protocol of Url in lower case ("file", "tavrel-data"), empty for a plain file name.
std::string UrlProtocol(const std::string& Url) {
  const size_t Colon = Url.find(':');
  // A single letter before the colon is not taken as a protocol, so "C:x" is a plain file name,
  // and so is a text that starts with a colon.
  if (Colon == std::string::npos || Colon < 2) return std::string();
  std::string P;
  for (size_t I = 0; I < Colon; ++I) {
    char C = Url[I];
    const bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    const bool Other = (C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.';
    // A slash ends up here too, so "maps/a:b" is a plain file name rather than a URL.
    if (!Letter && !(I > 0 && Other)) return std::string();
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    P += C;
  }
  return P;
}

std::string ReadLocalFile(const std::string& FileName) {
  tavrel::TFileStream F(FileName, tavrel::fmOpenRead);
  const int64_t Size = F.Size();
  std::string Result;
  if (Size > 0) {
    Result.resize(static_cast<size_t>(Size));
    int64_t Done = 0;
    while (Done < Size) {
      const int64_t N = F.Read(Result.data() + Done, Size - Done);
      // The file can end before the size reported at opening; the resize below then cuts off the
      // unfilled zero bytes.
      if (N <= 0) break;
      Done += N;
    }
    Result.resize(static_cast<size_t>(Done));
  }
  // Files whose size the system does not report (pipes, /proc) are read to their end.
  char Chunk[16384];
  for (;;) {
    const int64_t N = F.Read(Chunk, sizeof(Chunk));
    if (N <= 0) break;
    Result.append(Chunk, static_cast<size_t>(N));
  }
  return Result;
}

}  // namespace

std::string DorvekInternalDataDirectory() {
  const std::string& O = DataDirectoryOverride();
  if (!O.empty()) return O;
  return ExecutableDirectory() + "/data";
}

void DorvekInternalSetDataDirectory(const std::string& Directory) { DataDirectoryOverride() = Directory; }

std::string DorvekInternalReadUrl(const std::string& Url) {
  const std::string Protocol = UrlProtocol(Url);
  std::string FileName;
  if (Protocol.empty()) {
    // A plain name is used unchanged: "%20" in it means these three characters.
    FileName = Url;
  } else if (Protocol == "tavrel-data") {
    std::string Path = PercentDecode(Url.substr(Url.find(':') + 1));
    size_t Start = 0;
    while (Start < Path.size() && Path[Start] == '/') ++Start;
    std::string Dir = DorvekInternalDataDirectory();
    while (Dir.size() > 1 && Dir.back() == '/') Dir.pop_back();
    FileName = Dir + "/" + Path.substr(Start);
  } else if (Protocol == "file") {
    std::string Rest = Url.substr(5);
    if (Rest.compare(0, 2, "//") == 0) {
      // file://host/path: only the local host (empty or "localhost") names a local file.
      const size_t PathStart = Rest.find('/', 2);
      // In "//localhost/tmp/a" the path starts at 11 and the host is the 9 characters from 2; in
      // "///tmp/a" the path starts at 2 and the host is empty.
      const std::string Host = Rest.substr(2, PathStart == std::string::npos ? std::string::npos : PathStart - 2);
      if (!Host.empty() && Host != "localhost")
        throw EDorvekReadError("Error when downloading \"" + Url + "\": Cannot convert URL \"" + Url +
                               "\" to filename");
      Rest = PathStart == std::string::npos ? std::string("/") : Rest.substr(PathStart);
    }
    // Decoding waits until the host is split off, so an escaped slash cannot shift the place where
    // the path begins.
    FileName = PercentDecode(Rest);
  } else {
    throw EDorvekReadError("Downloading from protocol \"" + Protocol + "\" is not supported");
  }
  // The errors raised above stay outside this block, so their texts are not wrapped a second time.
  try {
    return ReadLocalFile(FileName);
  } catch (const tavrel::Exception& E) {
    throw EDorvekReadError("Error when downloading \"" + Url + "\": " + E.Message());
  }
}

}  // namespace quillan
