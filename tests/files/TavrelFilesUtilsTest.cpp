#include "files/TavrelFilesUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::TLogCapture;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

namespace {

// Sets an environment variable for the life of the object.
class TEnvVar {
 public:
  TEnvVar(const char* Name, const std::string& Value) : FName(Name) {
    const char* Old = ::getenv(Name);
    FHad = Old != nullptr;
    if (Old) FOld = Old;
    ::setenv(Name, Value.c_str(), 1);
  }
  ~TEnvVar() {
    if (FHad) ::setenv(FName, FOld.c_str(), 1);
    else ::unsetenv(FName);
  }

 private:
  const char* FName;
  bool FHad;
  std::string FOld;
};

// Changes the current directory for the life of the object.
class TChangeDir {
 public:
  explicit TChangeDir(const std::string& Dir) {
    char B[4096];
    FOld = ::getcwd(B, sizeof(B));
    EXPECT_EQ(::chdir(Dir.c_str()), 0);
  }
  ~TChangeDir() { (void)::chdir(FOld.c_str()); }

 private:
  std::string FOld;
};

void MakeExecutable(const std::string& Name) {
  WriteFile(Name, "#!/bin/sh\n");
  ::chmod(Name.c_str(), 0755);
}

}  // namespace

TEST(FilesUtils, ExeNameAndRegularFiles) {
  const std::string Exe = ExeName();
  EXPECT_EQ(Exe.substr(Exe.rfind('/') + 1), "tavrel_files_tests");
  EXPECT_TRUE(RegularFileExists(Exe));

  TTempDir T;
  for (const char* N : {"nul.txt", "com1.dat", "CON", "aux.txt", "com5.txt", "normal.txt"}) WriteFile(T / N, "x");
  EXPECT_FALSE(RegularFileExists(T / "nul.txt"));
  EXPECT_FALSE(RegularFileExists(T / "com1.dat"));
  EXPECT_FALSE(RegularFileExists(T / "CON"));
  EXPECT_TRUE(RegularFileExists(T / "aux.txt"));
  EXPECT_TRUE(RegularFileExists(T / "com5.txt"));
  EXPECT_TRUE(RegularFileExists(T / "normal.txt"));
  EXPECT_FALSE(RegularFileExists(T.Path()));
  EXPECT_FALSE(RegularFileExists(T / "missing"));
  EXPECT_FALSE(RegularFileExists(""));
  EXPECT_EQ(TavrelConfigUrl("saves/a b.json"), "tavrel-config:/saves/a b.json");
}

TEST(FilesUtils, CombinePaths) {
  const struct {
    const char* Base;
    const char* Rel;
    const char* Result;
  } Cases[] = {
      {"C:\\a\\b", "..\\c", "C:\\a\\c"},
      {"C:\\a", "\\x", "C:\\x"},
      {"", ".\\y", "y"},
      {"x", "D:\\y", "D:\\y"},
      {"\\\\srv\\a", "\\x", "\\x"},
      {"C:\\a\\b", "x", "C:\\a\\b\\x"},
      {"/a/b", "../c", "/a/c"},
      {"/a/b/", "./c", "/a/b/c"},
      {"/a/b", "./../../c", "/c"},
      {"/a", "/b", "/b"},
      {"rel/dir", "f.txt", "rel/dir/f.txt"},
  };
  for (const auto& C : Cases) EXPECT_EQ(CombinePaths(C.Base, C.Rel), C.Result) << C.Base << " + " << C.Rel;
}

TEST(FilesUtils, SearchPathAndFindExecutable) {
  TTempDir T;
  ::mkdir((T / "bin one").c_str(), 0777);
  ::mkdir((T / "bin2").c_str(), 0777);
  ::mkdir((T / "cwd").c_str(), 0777);
  MakeExecutable(T / "bin2/tool");
  WriteFile(T / "bin one/data.txt", "d");
  WriteFile(T / "bin one/tool", "not executable");
  MakeExecutable(T / "cwd/tool");
  MakeExecutable(T / "cwd/onlyhere");
  TChangeDir Cd(T / "cwd");
  TEnvVar Path("PATH", "::\"" + T / "bin one" + "\":" + T / "bin2" + ":.:relative");

  EXPECT_EQ(SearchPathForFile("data.txt", false), T / "bin one/data.txt");
  EXPECT_EQ(SearchPathForFile("tool", true), "tool");  // the current directory first, when asked
  EXPECT_EQ(SearchPathForFile("tool", false), T / "bin one/tool");
  EXPECT_EQ(SearchPathForFile("nothing", true), "");
  EXPECT_EQ(SearchPathForFile("", true), "");

  // Only absolute PATH entries, executable files; never the current directory by itself.
  EXPECT_EQ(FindExecutable("tool"), T / "bin2/tool");
  EXPECT_EQ(FindExecutable("onlyhere"), "");
  EXPECT_EQ(FindExecutable("../cwd/tool"), "");
  EXPECT_EQ(FindExecutable(""), "");
}

TEST(FilesUtils, TemporaryFiles) {
  const std::string A = UniqueTempFileName(), B = UniqueTempFileName();
  EXPECT_NE(A, B);
  struct stat St;
  ASSERT_EQ(::stat(A.c_str(), &St), 0);  // created, exclusively, for this process only
  EXPECT_TRUE(S_ISREG(St.st_mode));
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  EXPECT_EQ(St.st_size, 0);
  EXPECT_NE(A.find("/tavrel_files_tests"), std::string::npos);
  EXPECT_EQ(A.substr(A.size() - 4), ".tmp");
  ::unlink(A.c_str());
  ::unlink(B.c_str());

  const std::string P = TempFilePrefix();
  const std::string Dir = P.substr(0, P.rfind('/'));
  ASSERT_EQ(::stat(Dir.c_str(), &St), 0);
  EXPECT_TRUE(S_ISDIR(St.st_mode));
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  EXPECT_EQ(P.substr(P.rfind('/') + 1), "tavrel_files_tests_");
  EXPECT_NE(TempFilePrefix(), P);
  tavrel::testing::RemoveTree(Dir);
}

TEST(FilesUtils, DeleteFileChecked) {
  TTempDir T;
  WriteFile(T / "a.txt", "x");
  DeleteFileChecked(T / "a.txt", false);
  EXPECT_FALSE(tavrel::testing::FileExists(T / "a.txt"));
  try {
    DeleteFileChecked(T / "a.txt", false);
    ADD_FAILURE();
  } catch (const ERemoveFailed& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot delete file \"" + T / "a.txt" + "\"");
  }
  TLogCapture Log;
  DeleteFileChecked(T / "a.txt", true);
  ASSERT_EQ(Log.Lines().size(), 1u);
  EXPECT_EQ(Log.Lines()[0], "Warning: File: Cannot delete file \"" + T / "a.txt" + "\"");
}

TEST(FilesUtils, WholeUrlsAsStrings) {
  TTempDir T;
  WriteFile(T / "empty.txt", "");
  EXPECT_EQ(ReadUrlToString(T / "empty.txt"), "");
  WriteStringToUrl(FilenameToFileUrl(T / "new dir/sub/x.json"), "{\"a\": 1}");
  EXPECT_EQ(ReadFile(T / "new dir/sub/x.json"), "{\"a\": 1}");
  std::string Mime;
  EXPECT_EQ(ReadUrlToStringWithMime(FilenameToFileUrl(T / "new dir/sub/x.json"), Mime), "{\"a\": 1}");
  EXPECT_EQ(Mime, "application/json");
  EXPECT_EQ(ReadUrlToStringWithMime("data:text/plain;base64,SGk=", Mime), "Hi");
  EXPECT_EQ(Mime, "text/plain");
  WriteStringToUrl(T / "new dir/sub/x.json", "");
  EXPECT_EQ(ReadFile(T / "new dir/sub/x.json"), "");
  EXPECT_THROW(ReadUrlToString(T / "missing.txt"), EDownloadError);
}
