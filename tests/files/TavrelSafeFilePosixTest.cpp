// The safe file writer past the process's file-size limit: Linux alone has such a limit
// (RLIMIT_FSIZE) and the signal that ends a process at it (SIGXFSZ); Windows has neither, and
// IgnoreFileSizeLimitSignal does nothing there.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelUriUtils.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

// Past the process's file-size limit a save fails with the cause (the program ignores the
// signal that would end it) and leaves the old file whole.
TEST(SafeFilePosix, FileSizeLimitIsASaveError) {
  TTempDir T;
  WriteFile(T / "save.json", "old");
  const auto Entries = [&] {
    std::vector<std::string> Names;
    platform::FolderNames(T.Path(), Names);
    return Names.size();
  };
  const pid_t Child = ::fork();
  if (Child == 0) {
    rlimit L{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &L);
    IgnoreFileSizeLimitSignal();
    std::string Error;
    try {
      WriteStringToUrl(FilenameToFileUrl(T / "save.json"), std::string(65536, 'x'));
    } catch (const ESaveError& E) {
      Error = E.what();
    }
    const bool Ok = Error.find(std::strerror(EFBIG)) != std::string::npos && ReadFile(T / "save.json") == "old" &&
                    Entries() == 1;
    ::_exit(Ok ? 0 : 3);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  EXPECT_EQ(ReadFile(T / "save.json"), "old");
  EXPECT_EQ(Entries(), 1u);
}
