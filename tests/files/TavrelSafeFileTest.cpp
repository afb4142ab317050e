// The safe file writer on every platform: the order of its system calls, a failure at each of
// them, and the temporary files of writers that died, in a folder with Czech letters (on Windows
// the names cross the wide calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ProcessTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelInternalSafeFile.h"
#include "files/TavrelUriUtils.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

namespace {

// The safe writer's calls for one test: each is recorded by name, and every call of the name
// FailCall fails with FailErrno.
struct TSafeFileCallsScope {
  static inline std::vector<std::string> Calls;
  static inline std::string FailCall;
  static inline int FailErrno = 0;
  static bool Fails(const char* Name) {
    Calls.push_back(Name);
    if (FailCall != Name) return false;
    errno = FailErrno;
    return true;
  }
  TSafeFileCallsScope() {
    Calls.clear();
    FailCall.clear();
    SafeFileCalls() = {
        [](char* T) { return Fails("create") ? -1 : PlatformSafeFileCalls().CreateTemporary(T); },
        [](int H, const void* B, size_t N) -> ssize_t {
          return Fails("write") ? -1 : PlatformSafeFileCalls().Write(H, B, N);
        },
        [](int H) { return Fails("sync") ? -1 : PlatformSafeFileCalls().SyncFile(H); },
        [](int H) { return Fails("keep") ? -1 : PlatformSafeFileCalls().Keep(H); },
        // A failed close still closes (as the system's does).
        [](int H) { return PlatformSafeFileCalls().Close(H) != 0 || Fails("close") ? -1 : 0; },
        [](const char* F, const char* T) { return Fails("rename") ? -1 : PlatformSafeFileCalls().Rename(F, T); },
        [](const char* F) { return Fails("sync folder") ? -1 : PlatformSafeFileCalls().SyncFolder(F); },
        [](const char* N) { return Fails("remove") ? -1 : PlatformSafeFileCalls().Remove(N); },
    };
  }
  ~TSafeFileCallsScope() { SafeFileCalls() = PlatformSafeFileCalls(); }
};

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& Dir) {
  std::vector<std::string> Names;
  platform::FolderNames(Dir, Names);
  std::sort(Names.begin(), Names.end());
  return Names;
}

// A folder with Czech letters in a new temporary folder, and the URL of its "save.json".
struct TSaveFolder {
  TTempDir Temp;
  std::string Path = Temp / "Uložené hry";
  std::string Url;
  TSaveFolder() {
    platform::CreateFolder(Path);
    Url = FilenameToFileUrl(Path + "/save.json");
  }
  std::string Target() const { return UrlToLocalFilename(Url); }
};

constexpr const char* KilledWriterVariable = "TAVREL_SAFE_FILE_KILLED_WRITER";
constexpr const char* SideBySideVariable = "TAVREL_SAFE_FILE_SIDE_BY_SIDE";
constexpr const char* WriterNameVariable = "TAVREL_SAFE_FILE_WRITER_NAME";

}  // namespace

// A save that fails at any step leaves the old file whole and no temporary file, and its error
// names the system's cause.
TEST(SafeFile, WritesFailingAtEachStepKeepTheOldFile) {
  const struct {
    const char* Call;
    int Errno;
  } Cases[] = {{"create", EROFS}, {"create", EACCES}, {"write", ENOSPC}, {"write", EFBIG},
               {"sync", EIO},     {"keep", EMFILE},   {"close", ENOSPC},  {"rename", EACCES}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Call);
    TSaveFolder F;
    WriteFile(F.Target(), "old");
    TSafeFileCallsScope Scope;
    Scope.FailCall = C.Call;
    Scope.FailErrno = C.Errno;
    const std::string Error = tavrel::testing::Message([&] { WriteStringToUrl(F.Url, "new contents"); });
    EXPECT_NE(Error.find(std::strerror(C.Errno)), std::string::npos) << Error;
    EXPECT_NE(Error.find(F.Target()), std::string::npos) << Error;
    EXPECT_EQ(ReadFile(F.Target()), "old");
    EXPECT_EQ(FolderEntries(F.Path), std::vector<std::string>{"save.json"});
  }
}

// The data reaches the disk before the rename makes it the file, and the folder after it (a
// no-op where the system has no such flush): a power cut leaves the old file or the new one,
// never an empty one. A second handle keeps the file claimed from its close to the rename.
TEST(SafeFile, WritesFlushBeforeTheRename) {
  TSaveFolder F;
  WriteFile(F.Target(), "old");
  TSafeFileCallsScope Scope;
  WriteStringToUrl(F.Url, "new");
  EXPECT_EQ(Scope.Calls, (std::vector<std::string>{"create", "write", "sync", "keep", "close", "rename", "close",
                                                   "sync folder"}));
  EXPECT_EQ(ReadFile(F.Target()), "new");
  EXPECT_EQ(FolderEntries(F.Path), std::vector<std::string>{"save.json"});
}

// A writer killed before its rename leaves its temporary file; the next write to the same target
// removes it, but not one that a live writer holds, nor other files.
TEST(SafeFile, StaleTemporariesOfATargetAreRemoved) {
  if (const char* Url = std::getenv(KilledWriterVariable)) {
    // The child: a writer that dies in the middle of its write, without closing anything.
    std::unique_ptr<TStream> S = OpenUrlForWriting(Url);
    S->WriteBuffer("half", 4);
    std::_Exit(9);
  }
  TSaveFolder F;
  WriteFile(F.Target(), "old");
  for (const char* Other : {"save.json.backup", "save.json.tmp-long-name", "other.json.tmp-abc123"})
    WriteFile(F.Path + "/" + Other, "keep");
  ASSERT_EQ(tavrel::testing::RunSelf("SafeFile.StaleTemporariesOfATargetAreRemoved", {{KilledWriterVariable, F.Url}}),
            9);
  ASSERT_EQ(FolderEntries(F.Path).size(), 5u);  // the dead writer's temporary file is there
  std::unique_ptr<TStream> Live = OpenUrlForWriting(F.Url);  // a writer still at work
  Live->WriteBuffer("live", 4);
  WriteStringToUrl(F.Url, "new");
  EXPECT_EQ(ReadFile(F.Target()), "new");
  std::vector<std::string> Left = FolderEntries(F.Path);
  ASSERT_EQ(Left.size(), 5u);
  const std::string Folder = F.Target().substr(0, F.Target().size() - std::strlen("save.json"));
  const auto LiveTemporary = std::find_if(Left.begin(), Left.end(), [&](const std::string& N) {
    return IsSafeFileTemporaryOf(F.Target(), Folder + N);
  });
  ASSERT_NE(LiveTemporary, Left.end());  // the live writer's
  Left.erase(LiveTemporary);
  EXPECT_EQ(Left, (std::vector<std::string>{"other.json.tmp-abc123", "save.json", "save.json.backup",
                                            "save.json.tmp-long-name"}));
  FinishUrlWriting(*Live);
  EXPECT_EQ(ReadFile(F.Target()), "live");
  EXPECT_EQ(FolderEntries(F.Path).size(), 4u);
}

// Two processes saving one file side by side (two game windows sharing one configuration folder):
// neither removes the temporary file of the other while it lives, so every save of both succeeds
// and the file is always one of them whole. Each child saves for a few seconds, and ends itself
// if it has not finished within a minute.
TEST(SafeFile, TwoProcessesSavingSideBySideBothSucceed) {
  if (const char* Url = std::getenv(SideBySideVariable)) {
    std::mutex M;
    std::condition_variable Done;
    bool Finished = false;
    std::thread Watchdog([&] {
      std::unique_lock<std::mutex> L(M);
      if (!Done.wait_for(L, std::chrono::seconds(60), [&] { return Finished; })) std::_Exit(4);
    });
    const std::string Name = std::getenv(WriterNameVariable);
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int Saves = 0, Failed = 0;
    std::string FirstError;
    while (std::chrono::steady_clock::now() < End && Failed < 5) {
      const std::string Error = tavrel::testing::Message(
          [&] { WriteStringToUrl(Url, Name + " save " + std::to_string(Saves) + " of a whole game"); });
      if (Error != "(nothing raised)") {
        if (FirstError.empty()) FirstError = Error;
        ++Failed;
      }
      ++Saves;
    }
    {
      std::lock_guard<std::mutex> L(M);
      Finished = true;
    }
    Done.notify_one();
    Watchdog.join();
    EXPECT_EQ(Failed, 0) << "of " << Saves << " saves of writer " << Name << ", the first: " << FirstError;
    return;
  }
  TSaveFolder F;
  WriteFile(F.Target(), "old");
  int Status[2] = {-1, -1};
  std::thread Writers[2];
  for (int I = 0; I < 2; ++I)
    Writers[I] = std::thread([&, I] {
      Status[I] = tavrel::testing::RunSelf("SafeFile.TwoProcessesSavingSideBySideBothSucceed",
                                           {{SideBySideVariable, F.Url}, {WriterNameVariable, I == 0 ? "A" : "B"}});
    });
  for (std::thread& W : Writers) W.join();
  EXPECT_EQ(Status[0], 0);
  EXPECT_EQ(Status[1], 0);
  const std::string Last = ReadFile(F.Target());
  EXPECT_TRUE((Last[0] == 'A' || Last[0] == 'B') && Last.find(" save ") == 1 &&
              Last.find(" of a whole game") == Last.size() - 16)
      << Last;
  EXPECT_EQ(FolderEntries(F.Path), std::vector<std::string>{"save.json"});
}
