/*
 * Builds common file tasks on the platform layer: testing, deleting, joining names, searching PATH
 * and creating temporary files, and also moves whole strings to and from URLs. PATH searches share
 * one loop that hands each candidate to a test based on RegularFileExists. Temporary files come
 * from NewFileBeside, which tries random names until the platform creates one exclusively.
 * Searches report a miss as an empty string, while failures to create or save are thrown as
 * exceptions.
 */
#include "files/TavrelFilesUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "base/TavrelInternalPlatform.h"
#include "base/TavrelApplicationProperties.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

std::string ExeName() {
  // The name is looked up once, on the first call. An empty result is kept as well, so each later
  // call throws again.
  static const std::string Name = ExecutableFileName();
  if (Name.empty()) throw EExeNameNotAvailable("ExeName: Cannot obtain FileName of executable of this program");
  return Name;
}

bool RegularFileExists(const std::string& FileName) {
  platform::TPathStatus St;
  if (FileName.empty() || !platform::PathStatus(FileName, St) || !St.Regular) return false;
  static const char* const Reserved[] = {"CON",  "PRN",  "NUL",  "LPT1", "LPT2", "LPT3",
                                         "LPT4", "COM1", "COM2", "COM3", "COM4"};
  // The reserved names are compared on every system and in any letter case, so a regular file
  // called "nul" is reported as absent on Linux too.
  const std::string Bare = UpperCase(BareFileName(FileName));
  for (const char* R : Reserved)
    if (Bare == R) return false;
  return true;
}

std::string TavrelConfigUrl(const std::string& Path) { return "tavrel-config:/" + Path; }

// A false result from RemoveFileName carries no cause, so with RetryWhenLocked each kind of
// failure is retried, including a missing file. The calling thread then sleeps 1580 ms in total
// before the warning or the exception.
void DeleteFileChecked(const std::string& FileName, bool Warn, bool RetryWhenLocked) {
  if (platform::RemoveFileName(FileName)) return;
  if (RetryWhenLocked) {
    static const int Delays[] = {10, 20, 50, 100, 200, 400, 800};
    // The bound 7 must stay equal to the number of entries in Delays, since K - 1 indexes it.
    for (int K = 1; K <= 7; ++K) {
      std::this_thread::sleep_for(std::chrono::milliseconds(Delays[K - 1]));
      if (platform::RemoveFileName(FileName)) {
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
  return CombinePathsByRules(BasePath, RelPath, platform::PathDelimiter == '\\');
}

std::string CombinePathsByRules(const std::string& BasePath, const std::string& RelPath, bool WindowsRules) {
  auto IsDelim = [](char C) { return C == '/' || C == '\\'; };
  // Anything with a colon in second place counts as absolute under both sets of rules, including a
  // form without a delimiter such as "C:file".
  if (RelPath.size() >= 2 && RelPath[1] == ':') return RelPath;
  if (!RelPath.empty() && IsDelim(RelPath[0])) {
    // A rooted path without a drive stays on the drive of the base: "C:\work" with "/docs" gives
    // "C:/docs".
    if (BasePath.size() >= 2 && BasePath[1] == ':') return BasePath.substr(0, 2) + RelPath;
    return RelPath;
  }
  std::string Base = BasePath, Rel = RelPath;
  // Each pass removes one leading "./" or "../", and the loop ends at the first other part, so a
  // ".." further inside Rel is kept as written. With the base "/a/b/c" and "../../x", Base becomes
  // "/a/b", then "/a", and the result is "/a/x".
  for (;;) {
    if (Rel.size() >= 2 && Rel[0] == '.' && IsDelim(Rel[1])) {
      Rel.erase(0, 2);
    } else if (Rel.size() >= 3 && Rel[0] == '.' && Rel[1] == '.' && IsDelim(Rel[2])) {
      Rel.erase(0, 3);
      // One level up: the directory part of the base, without its trailing delimiter.
      std::string B = Base;
      const size_t Sep = B.find_last_of("/\\");
      B = Sep == std::string::npos ? std::string() : B.substr(0, Sep + 1);
      // A root keeps its delimiter. "C:\a" goes up to "C:\" and not to "C:", which would mean the
      // current folder of that drive; the size test does the same for "/".
      if (B.size() > 1 && IsDelim(B.back()) && !(B.size() == 3 && B[1] == ':')) B.pop_back();
      Base = B;
    } else {
      break;
    }
  }
  if (Base.empty()) return Rel;
  if (!IsDelim(Base.back())) {
    const bool Backslashes =
        WindowsRules || (Base.find('\\') != std::string::npos && Base.find('/') == std::string::npos);
    Base += Backslashes ? '\\' : '/';
  }
  return Base + Rel;
}

namespace {

// The first "PATH-ENTRY/FileName" that Accept takes, in the order of PATH (entries separated by
// the platform's separator, with its delimiter; on Windows "/" counts as "\\"). Empty entries (the
// current directory) are always skipped; relative ones too when AbsoluteOnly.
template <class TAccept>
std::string SearchPath(const std::string& FileName, bool AbsoluteOnly, TAccept Accept) {
  std::string Path = platform::EnvironmentValue("PATH");
  if (platform::PathDelimiter != '/') std::replace(Path.begin(), Path.end(), '/', platform::PathDelimiter);
  size_t Start = 0;
  // Start passes the end only after the last entry. For "/bin:/usr/bin", 13 characters long, the
  // entries start at 0 and 5, and Start = 14 ends the loop.
  while (Start <= Path.size()) {
    size_t Sep = Path.find(platform::SearchPathSeparator, Start);
    if (Sep == std::string::npos) Sep = Path.size();
    std::string Entry = Path.substr(Start, Sep - Start);
    Start = Sep + 1;
    // This must come before the test for an empty entry, because a pair of quotes with nothing
    // between them becomes empty here.
    if (Entry.size() >= 2 && Entry.front() == '"' && Entry.back() == '"') Entry = Entry.substr(1, Entry.size() - 2);
    if (Entry.empty() || (AbsoluteOnly && !IsAbsoluteLocalPath(Entry))) continue;
    if (Entry.back() != platform::PathDelimiter) Entry += platform::PathDelimiter;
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
  // A name that contains a folder part is refused, so the result can come only from the search
  // below.
  if (Name.empty() || Name.find_first_of(platform::PathDelimiters) != std::string::npos) return std::string();
  // Windows: the name with each extension that runs, also in the current folder, made absolute.
  // Linux: the name itself, only in absolute entries (a relative one would search the current
  // folder), when it may be executed.
  if (platform::SearchPathSeparator == ';') {
    // The extension is the outer loop: the current folder and the whole PATH are searched for
    // ".com" before ".exe" is tried. A tool.com in the last entry therefore wins over a tool.exe
    // in the first.
    for (const char* Extension : {".com", ".exe", ".bat", ".cmd"}) {
      const std::string Found = SearchPathForFile(Name + Extension, true);
      if (!Found.empty()) return UrlToLocalFilename(FilenameToFileUrl(Found));
    }
    return std::string();
  }
  return SearchPath(Name, true, [](const std::string& C) {
    platform::TPathStatus St;
    // Both tests are needed, because a folder can have Executable set. A file that may not be
    // executed does not end the search; later entries are still tried.
    return RegularFileExists(C) && platform::PathStatus(C, St) && St.Executable;
  });
}

std::string RandomNameCharacters() {
  static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Each thread seeds and uses its own generator, so no lock is needed.
  thread_local std::mt19937 Random{std::random_device{}()};
  std::string S(6, 'x');
  // sizeof counts the terminating zero, so 1 is subtracted to choose among the 62 letters and
  // digits.
  for (char& C : S) C = Letters[Random() % (sizeof(Letters) - 1)];
  return S;
}

// Returns the name and, in Handle, the open file, which the caller must close. Uniqueness rests on
// the exclusive creation, not on the random characters. When it throws, Handle is negative and
// Reason holds the text of the last attempt.
std::string NewFileBeside(const std::string& Prefix, const std::string& Suffix, const std::string& Like, int& Handle) {
  std::string Reason;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    const std::string Name = Prefix + RandomNameCharacters() + Suffix;
    Handle = platform::CreateNewFile(Name, Like, Reason);
    if (Handle >= 0) return Name;
    platform::TPathStatus St;
    // If the name exists now, it was taken and another one is tried, up to 100 times. If not, the
    // cause lies elsewhere, for example a missing folder, and further names would fail as well.
    if (!platform::PathStatus(Name, St)) break;  // failed for another reason than the name
  }
  throw EFCreateError("Cannot create file \"" + Prefix + Suffix + "\": " + Reason);
}

std::string UniqueTempFileName() {
  const std::string Prefix = platform::TemporaryFolder() + ApplicationName();
  int Handle = -1;
  std::string Name;
  try {
    Name = NewFileBeside(Prefix, ".tmp", std::string(), Handle);
  } catch (const EFCreateError&) {
    throw Exception(Format("Cannot create temporary file \"%s\"", Prefix + "XXXXXX.tmp"));
  }
  // Only the handle is given up. The empty file stays on disk and keeps the name reserved until
  // the caller removes it.
  platform::FileClose(Handle);
  return Name;
}

std::string TempFilePrefix() {
  const std::string Prefix = platform::TemporaryFolder() + ApplicationName() + "_";
  const std::string Dir = platform::CreateUniqueFolder(Prefix);
  if (Dir.empty()) throw Exception(Format("Cannot create temporary directory \"%s\"", Prefix + "XXXXXX"));
  // The result is the start of a file name inside the new folder, to which the caller adds its own
  // endings. The folder already exists at this point, and nothing here deletes it.
  return Dir + platform::PathDelimiter + ApplicationName() + "_";
}

std::string ReadUrlToStringWithMime(const std::string& Url, std::string& MimeType) {
  std::unique_ptr<TStream> S = DownloadUrlWithMime(Url, {}, MimeType);
  std::string Result;
  if (dynamic_cast<TFileStream*>(S.get()) || dynamic_cast<TMemoryStream*>(S.get()) ||
      dynamic_cast<TReadOnlyMemoryStream*>(S.get())) {
    // For these stream types the rest is read in one block of known size. Counting from the
    // current position leaves out what was already consumed: size 100 at position 20 gives 80
    // bytes.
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
    // This runs for empty contents too, and inside the try, so an error that shows up only on
    // finishing is also reported as a failed save.
    FinishUrlWriting(*S);
  } catch (const ESaveError&) {
    throw;
  } catch (const std::exception& E) {
    throw ESaveError(Format("Error when saving \"%s\": %s", UrlForDisplay(Url, false), E.what()));
  }
}

}  // namespace tavrel
