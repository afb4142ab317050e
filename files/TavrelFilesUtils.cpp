#include "files/TavrelFilesUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "files/TavrelDownload.h"
#include "base/TavrelApplicationProperties.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

std::string ExeName() {
  static const std::string Name = ExecutableFileName();
  if (Name.empty()) throw EExeNameNotAvailable("ExeName: Cannot obtain FileName of executable of this program");
  return Name;
}

bool RegularFileExists(const std::string& FileName) {
  struct stat St;
  if (FileName.empty() || ::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return false;
  static const char* const Reserved[] = {"CON",  "PRN",  "NUL",  "LPT1", "LPT2", "LPT3",
                                         "LPT4", "COM1", "COM2", "COM3", "COM4"};
  const std::string Bare = UpperCase(BareFileName(FileName));
  for (const char* R : Reserved)
    if (Bare == R) return false;
  return true;
}

std::string TavrelConfigUrl(const std::string& Path) { return "tavrel-config:/" + Path; }

void DeleteFileChecked(const std::string& FileName, bool Warn, bool RetryWhenLocked) {
  if (::unlink(FileName.c_str()) == 0) return;
  if (RetryWhenLocked) {
    static const int Delays[] = {10, 20, 50, 100, 200, 400, 800};
    for (int K = 1; K <= 7; ++K) {
      std::this_thread::sleep_for(std::chrono::milliseconds(Delays[K - 1]));
      if (::unlink(FileName.c_str()) == 0) {
        LogWrite("File", Format("Deleted file \"%s\" only after %d retries (it was temporarily locked, e.g. by "
                                "anti-virus or OS finishing process teardown)",
                                FileName, K));
        return;
      }
    }
  }
  const std::string Message = Format("Cannot delete file \"%s\"", FileName);
  if (Warn) LogWarning("File", Message);
  else throw ERemoveFailed(Message);
}

std::string CombinePaths(const std::string& BasePath, const std::string& RelPath) {
  auto IsDelim = [](char C) { return C == '/' || C == '\\'; };
  if (RelPath.size() >= 2 && RelPath[1] == ':') return RelPath;
  if (!RelPath.empty() && IsDelim(RelPath[0])) {
    if (BasePath.size() >= 2 && BasePath[1] == ':') return BasePath.substr(0, 2) + RelPath;
    return RelPath;
  }
  std::string Base = BasePath, Rel = RelPath;
  for (;;) {
    if (Rel.size() >= 2 && Rel[0] == '.' && IsDelim(Rel[1])) {
      Rel.erase(0, 2);
    } else if (Rel.size() >= 3 && Rel[0] == '.' && Rel[1] == '.' && IsDelim(Rel[2])) {
      Rel.erase(0, 3);
      // One level up: the directory part of the base, without its trailing delimiter.
      std::string B = Base;
      const size_t Sep = B.find_last_of("/\\");
      B = Sep == std::string::npos ? std::string() : B.substr(0, Sep + 1);
      if (B.size() > 1 && IsDelim(B.back()) && !(B.size() == 3 && B[1] == ':')) B.pop_back();
      Base = B;
    } else {
      break;
    }
  }
  if (Base.empty()) return Rel;
  if (!IsDelim(Base.back())) {
    const bool Backslashes = Base.find('\\') != std::string::npos && Base.find('/') == std::string::npos;
    Base += Backslashes ? '\\' : '/';
  }
  return Base + Rel;
}

namespace {

// The first "PATH-ENTRY/FileName" that Accept takes, in the order of PATH. Empty entries (the
// current directory) are always skipped; relative ones too when AbsoluteOnly.
template <class TAccept>
std::string SearchPath(const std::string& FileName, bool AbsoluteOnly, TAccept Accept) {
  const char* Env = ::getenv("PATH");
  const std::string Path = Env ? Env : "";
  size_t Start = 0;
  while (Start <= Path.size()) {
    size_t Sep = Path.find(':', Start);
    if (Sep == std::string::npos) Sep = Path.size();
    std::string Entry = Path.substr(Start, Sep - Start);
    Start = Sep + 1;
    if (Entry.size() >= 2 && Entry.front() == '"' && Entry.back() == '"') Entry = Entry.substr(1, Entry.size() - 2);
    if (Entry.empty() || (AbsoluteOnly && Entry[0] != '/')) continue;
    if (Entry.back() != '/') Entry += '/';
    const std::string Candidate = Entry + FileName;
    if (Accept(Candidate)) return Candidate;
  }
  return std::string();
}

}  // namespace

std::string SearchPathForFile(const std::string& FileName, bool IncludeCurrentDir) {
  if (FileName.empty()) return std::string();
  if (IncludeCurrentDir && RegularFileExists(FileName)) return FileName;
  return SearchPath(FileName, false, [](const std::string& C) { return RegularFileExists(C); });
}

std::string FindExecutable(const std::string& Name) {
  if (Name.empty() || Name.find('/') != std::string::npos) return std::string();
  // Only absolute entries: a relative one would search the current directory.
  return SearchPath(Name, true, [](const std::string& C) {
    return RegularFileExists(C) && ::access(C.c_str(), X_OK) == 0;
  });
}

namespace {

std::string TempDirectory() {
  const char* T = ::getenv("TMPDIR");
  std::string D = (T && T[0] == '/') ? T : "/tmp";
  if (D.back() != '/') D += '/';
  return D;
}

}  // namespace

std::string UniqueTempFileName() {
  std::string Template = TempDirectory() + ApplicationName() + "XXXXXX.tmp";
  std::vector<char> Buf(Template.begin(), Template.end());
  Buf.push_back('\0');
  const int Fd = ::mkstemps(Buf.data(), 4);
  if (Fd < 0) throw Exception(Format("Cannot create temporary file \"%s\"", Template));
  ::close(Fd);
  return std::string(Buf.data());
}

std::string TempFilePrefix() {
  std::string Template = TempDirectory() + ApplicationName() + "_XXXXXX";
  std::vector<char> Buf(Template.begin(), Template.end());
  Buf.push_back('\0');
  if (!::mkdtemp(Buf.data())) throw Exception(Format("Cannot create temporary directory \"%s\"", Template));
  return std::string(Buf.data()) + "/" + ApplicationName() + "_";
}

std::string ReadUrlToStringWithMime(const std::string& Url, std::string& MimeType) {
  std::unique_ptr<TStream> S = DownloadUrlWithMime(Url, {}, MimeType);
  std::string Result;
  if (dynamic_cast<TFileStream*>(S.get()) || dynamic_cast<TMemoryStream*>(S.get()) ||
      dynamic_cast<TReadOnlyMemoryStream*>(S.get())) {
    const int64_t Size = S->Size() - S->Position();
    if (Size > 0) {
      Result.resize(static_cast<size_t>(Size));
      S->ReadBuffer(Result.data(), Size);
    }
  } else {
    Result = ReadStreamToString(*S);
  }
  return Result;
}

std::string ReadUrlToString(const std::string& Url) {
  std::string Mime;
  return ReadUrlToStringWithMime(Url, Mime);
}

void WriteStringToUrl(const std::string& Url, const std::string& Contents) {
  std::unique_ptr<TStream> S = OpenUrlForWriting(Url, {});
  try {
    if (!Contents.empty()) S->WriteBuffer(Contents.data(), static_cast<int64_t>(Contents.size()));
    FinishUrlWriting(*S);
  } catch (const ESaveError&) {
    throw;
  } catch (const std::exception& E) {
    throw ESaveError(Format("Error when saving \"%s\": %s", UrlForDisplay(Url, false), E.what()));
  }
}

}  // namespace tavrel
