/*
 * Runs the path, program-search, temporary-file, deletion and whole-URL helpers, mostly against
 * real files in a temporary folder made by each test. The search tests also change PATH and the
 * current directory, which belong to the whole process, so two guard objects put them back when
 * the test ends. The guards are declared after the temporary folder and so are undone before it is
 * destroyed. Platform branches keep the same checks with the file names, delimiters and
 * permissions of each system.
 */
#include "files/TavrelFilesUtils.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>

#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalFilesPlatform.h"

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
    // The old value is copied into FOld before SetEnv runs, because the pointer from getenv may no
    // longer be valid once the variable changes.
    const char* Old = std::getenv(Name);
    // Tells an unset variable from an empty one, so the destructor removes a variable that was not
    // there before instead of leaving it empty.
    FHad = Old != nullptr;
    if (Old) FOld = Old;
    tavrel::testing::SetEnv(Name, Value);
  }
  ~TEnvVar() {
    if (FHad) tavrel::testing::SetEnv(FName, FOld);
    else tavrel::testing::UnsetEnv(FName);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass a literal.
  const char* FName;
  bool FHad;
  std::string FOld;
};

// Changes the current directory for the life of the object.
class TChangeDir {
 public:
  // The old directory is read in the initialiser, before the body changes it. A failed change is
  // reported as a test failure, not thrown, and the test goes on.
  explicit TChangeDir(const std::string& Dir) : FOld(std::filesystem::current_path()) {
    std::error_code Error;
    std::filesystem::current_path(tavrel::testing::TestPath(Dir), Error);
    EXPECT_FALSE(Error) << Dir;
  }
  ~TChangeDir() {
    // Taking the error code keeps a failed restore from throwing out of the destructor, which
    // would end the whole test program.
    std::error_code Error;
    std::filesystem::current_path(FOld, Error);
  }

 private:
  std::filesystem::path FOld;
};

#if !defined(_WIN32)
// The file is written first because chmod needs it to exist; 0755 sets the execute bits that
// FindExecutable looks for.
void MakeExecutable(const std::string& Name) {
  WriteFile(Name, "#!/bin/sh\n");
  ::chmod(Name.c_str(), 0755);
}
#endif

}  // namespace

TEST(FilesUtils, ExeNameAndRegularFiles) {
  const std::string Exe = ExeName();
  EXPECT_TRUE(tavrel::testing::IsAbsoluteTestPath(Exe)) << Exe;
#if defined(_WIN32)
  EXPECT_EQ(Exe.substr(Exe.rfind('\\') + 1), "tavrel_files_tests.exe");
#else
  EXPECT_EQ(Exe.substr(Exe.rfind('/') + 1), "tavrel_files_tests");
#endif
  EXPECT_TRUE(RegularFileExists(Exe));

  TTempDir T;
#if defined(_WIN32)
  // Here the reserved names are the system's devices: no file of such a name can be made.
  WriteFile(T / "normal.txt", "x");
#else
  // All six names are created as ordinary files, so a false result for nul.txt, com1.dat or CON
  // below comes from the name and not from a missing file. aux.txt and com5.txt are accepted here.
  for (const char* N : {"nul.txt", "com1.dat", "CON", "aux.txt", "com5.txt", "normal.txt"}) WriteFile(T / N, "x");
  EXPECT_TRUE(RegularFileExists(T / "aux.txt"));
  EXPECT_TRUE(RegularFileExists(T / "com5.txt"));
#endif
  EXPECT_FALSE(RegularFileExists(T / "nul.txt"));
  EXPECT_FALSE(RegularFileExists(T / "com1.dat"));
  EXPECT_FALSE(RegularFileExists(T / "CON"));
  EXPECT_TRUE(RegularFileExists(T / "normal.txt"));
  EXPECT_FALSE(RegularFileExists(T.Path()));
  EXPECT_FALSE(RegularFileExists(T / "missing"));
  EXPECT_FALSE(RegularFileExists(""));
  // The path is appended as it stands: the space is not escaped.
  EXPECT_EQ(TavrelConfigUrl("saves/a b.json"), "tavrel-config:/saves/a b.json");
}

// Both platforms' rules as text, on every platform; CombinePaths takes this platform's. They
// differ only in the delimiter that joins: "\" on Windows, "/" elsewhere unless the base has
// backslashes alone.
TEST(FilesUtils, CombinePaths) {
  // In "/a/b" + "./../../c" the "." is dropped and each ".." removes one folder, leaving "/" and
  // so "/c". That base already ends in a delimiter, so both platforms agree. A rooted "\x" keeps
  // the drive of "C:\a" but replaces the whole of "\\srv\a".
  const struct {
    const char* Base;
    const char* Rel;
    const char* Linux;
    const char* Windows;
  } Cases[] = {
      {"C:\\a\\b", "..\\c", "C:\\a\\c", "C:\\a\\c"},
      {"C:\\a", "\\x", "C:\\x", "C:\\x"},
      {"", ".\\y", "y", "y"},
      {"x", "D:\\y", "D:\\y", "D:\\y"},
      {"\\\\srv\\a", "\\x", "\\x", "\\x"},
      {"C:\\a\\b", "x", "C:\\a\\b\\x", "C:\\a\\b\\x"},
      {"/a/b", "../c", "/a/c", "/a\\c"},
      {"/a/b/", "./c", "/a/b/c", "/a/b/c"},
      {"/a/b", "./../../c", "/c", "/c"},
      {"/a", "/b", "/b", "/b"},
      {"rel/dir", "f.txt", "rel/dir/f.txt", "rel/dir\\f.txt"},
      {"C:/Hry/Uložené", "hra.json", "C:/Hry/Uložené/hra.json", "C:/Hry/Uložené\\hra.json"},
      {"C:\\Hry/data", "x", "C:\\Hry/data/x", "C:\\Hry/data\\x"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Base) + " + " + C.Rel);
    EXPECT_EQ(CombinePathsByRules(C.Base, C.Rel, false), C.Linux);
    EXPECT_EQ(CombinePathsByRules(C.Base, C.Rel, true), C.Windows);
#if defined(_WIN32)
    EXPECT_EQ(CombinePaths(C.Base, C.Rel), C.Windows);
#else
    EXPECT_EQ(CombinePaths(C.Base, C.Rel), C.Linux);
#endif
  }
}

#if defined(_WIN32)
// Windows: ";" between the entries, programs by their extensions, the current folder searched too.
TEST(FilesUtils, SearchPathAndFindExecutable) {
  using tavrel::testing::SystemFileName;
  TTempDir T;
  for (const char* D : {"bin one", "bin2", "cwd"}) tavrel::testing::MakeDir(T / D);
  WriteFile(T / "bin2/tool.bat", "@echo off\r\n");
  WriteFile(T / "bin one/data.txt", "d");
  WriteFile(T / "bin one/tool", "not a program");
  WriteFile(T / "cwd/tool", "not a program");
  WriteFile(T / "cwd/onlyhere.cmd", "@echo off\r\n");
  TChangeDir Cd(T / "cwd");
  // Empty entries, a quoted folder with a space and a relative entry together: the quotes must be
  // stripped for "bin one" to be found.
  TEnvVar Path("PATH", ";;\"" + SystemFileName(T / "bin one") + "\";" + T / "bin2" + ";relative");

  EXPECT_EQ(SearchPathForFile("data.txt", false), SystemFileName(T / "bin one/data.txt"));
  EXPECT_EQ(SearchPathForFile("tool", true), "tool");  // the current folder first, when asked
  // This search goes by name alone, so it stops at the first "tool" although that is no program.
  // FindExecutable below passes over it and reaches tool.bat in the next folder.
  EXPECT_EQ(SearchPathForFile("tool", false), SystemFileName(T / "bin one/tool"));
  EXPECT_EQ(SearchPathForFile("nothing", true), "");
  EXPECT_EQ(SearchPathForFile("", true), "");

  EXPECT_EQ(FindExecutable("tool"), SystemFileName(T / "bin2/tool.bat"));
  EXPECT_EQ(FindExecutable("onlyhere"), SystemFileName(T / "cwd/onlyhere.cmd"));  // made absolute
  // A name with a folder part gives nothing, even though onlyhere.cmd can be reached by that path.
  EXPECT_EQ(FindExecutable("..\\cwd\\onlyhere"), "");
  EXPECT_EQ(FindExecutable(""), "");
}
#else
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
  // The empty entries, "." and "relative" could lead to the current directory, where onlyhere is
  // executable; FindExecutable must still not find it.
  TEnvVar Path("PATH", "::\"" + T / "bin one" + "\":" + T / "bin2" + ":.:relative");

  EXPECT_EQ(SearchPathForFile("data.txt", false), T / "bin one/data.txt");
  EXPECT_EQ(SearchPathForFile("tool", true), "tool");  // the current directory first, when asked
  // Without the current directory the first PATH folder wins, and the execute bit is not asked
  // for.
  EXPECT_EQ(SearchPathForFile("tool", false), T / "bin one/tool");
  EXPECT_EQ(SearchPathForFile("nothing", true), "");
  EXPECT_EQ(SearchPathForFile("", true), "");

  // Only absolute PATH entries, executable files; never the current directory by itself.
  EXPECT_EQ(FindExecutable("tool"), T / "bin2/tool");
  EXPECT_EQ(FindExecutable("onlyhere"), "");
  EXPECT_EQ(FindExecutable("../cwd/tool"), "");
  EXPECT_EQ(FindExecutable(""), "");
}
#endif

TEST(FilesUtils, TemporaryFiles) {
  using tavrel::testing::TestPath;
  using tavrel::testing::TestPathDelimiter;
  // Both files exist until they are removed by hand below, so the two names have to differ.
  const std::string A = UniqueTempFileName(), B = UniqueTempFileName();
  EXPECT_NE(A, B);
  // Created, exclusively, for this process only.
  EXPECT_TRUE(std::filesystem::is_regular_file(TestPath(A)));
  EXPECT_EQ(std::filesystem::file_size(TestPath(A)), 0u);
#if !defined(_WIN32)
  struct stat St;
  ASSERT_EQ(::stat(A.c_str(), &St), 0);
  // The mask 0777 leaves the permission bits alone: read and write for the owner, nothing for
  // others.
  EXPECT_EQ(St.st_mode & 0777, 0600u);
#endif
  EXPECT_NE(A.find(TestPathDelimiter + std::string("tavrel_files_tests")), std::string::npos);
  EXPECT_EQ(A.substr(A.size() - 4), ".tmp");
  tavrel::testing::RemoveFile(A);
  tavrel::testing::RemoveFile(B);

  // Unlike the call above, this one makes a folder and returns its path plus the start of a file
  // name. Cutting at the last delimiter gives the folder, which the test must remove itself.
  const std::string P = TempFilePrefix();
  const std::string Dir = P.substr(0, P.rfind(TestPathDelimiter));
  EXPECT_TRUE(std::filesystem::is_directory(TestPath(Dir)));
#if !defined(_WIN32)
  ASSERT_EQ(::stat(Dir.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
#endif
  EXPECT_EQ(P.substr(P.rfind(TestPathDelimiter) + 1), "tavrel_files_tests_");
  // A second call makes a folder of its own, hence the two removals.
  const std::string Second = TempFilePrefix();
  EXPECT_NE(Second, P);
  tavrel::testing::RemoveTree(Dir);
  tavrel::testing::RemoveTree(Second.substr(0, Second.rfind(TestPathDelimiter)));
}

TEST(FilesUtils, DeleteFileChecked) {
  TTempDir T;
  WriteFile(T / "a.txt", "x");
  DeleteFileChecked(T / "a.txt", false);
  EXPECT_FALSE(tavrel::testing::FileExists(T / "a.txt"));
  // The file is already gone, so deleting it again is the failing case: with false it throws, with
  // true it only logs a warning. ADD_FAILURE is reached only if nothing was thrown.
  try {
    DeleteFileChecked(T / "a.txt", false);
    ADD_FAILURE();
  } catch (const ERemoveFailed& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot delete file \"" + T / "a.txt" + "\"");
  }
  TLogCapture Log;
  DeleteFileChecked(T / "a.txt", true);
  // Must be an ASSERT, since the next line reads the first entry.
  ASSERT_EQ(Log.Lines().size(), 1u);
  EXPECT_EQ(Log.Lines()[0], "Warning: File: Cannot delete file \"" + T / "a.txt" + "\"");
}

TEST(FilesUtils, WholeUrlsAsStrings) {
  TTempDir T;
  WriteFile(T / "empty.txt", "");
  EXPECT_EQ(ReadUrlToString(T / "empty.txt"), "");
  // The folders "new dir" and "sub" do not exist yet; writing creates them.
  WriteStringToUrl(FilenameToFileUrl(T / "new dir/sub/x.json"), "{\"a\": 1}");
  EXPECT_EQ(ReadFile(T / "new dir/sub/x.json"), "{\"a\": 1}");
  std::string Mime;
  EXPECT_EQ(ReadUrlToStringWithMime(FilenameToFileUrl(T / "new dir/sub/x.json"), Mime), "{\"a\": 1}");
  EXPECT_EQ(Mime, "application/json");
  // A data URL carries its own type and content: the base64 text SGk= decodes to the two bytes
  // "Hi".
  EXPECT_EQ(ReadUrlToStringWithMime("data:text/plain;base64,SGk=", Mime), "Hi");
  EXPECT_EQ(Mime, "text/plain");
  // Writing an empty string still replaces the old content, leaving an empty file.
  WriteStringToUrl(T / "new dir/sub/x.json", "");
  EXPECT_EQ(ReadFile(T / "new dir/sub/x.json"), "");
  // A missing file throws, which sets it apart from the empty file that gave "" above.
  EXPECT_THROW(ReadUrlToString(T / "missing.txt"), EDownloadError);
}
