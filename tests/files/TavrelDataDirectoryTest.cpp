// The data directory is found next to the executable: the test copies its own program into
// temporary layouts and runs the copy, which reads tavrel-data and writes tavrel-config URLs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestWatchdog.h"
#include "base/TavrelInternalPlatform.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFilesUtils.h"

using namespace tavrel;
using tavrel::testing::MakeDirs;
using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

namespace {

// The program's own name on this platform.
#if defined(_WIN32)
const std::string ProgramSuffix = ".exe";
#else
const std::string ProgramSuffix;
#endif

void PlaceProgram(const std::string& Name) {
  MakeDirs(Name.substr(0, Name.rfind('/')));
  tavrel::testing::PlaceTestProgram(Name);
}

int RunChild(const std::string& Program, const std::string& ConfigHome, const std::string& Expect) {
  return platform::RunProgram(Program, {"--gtest_filter=DataDirectoryChild.DISABLED_Run", "--gtest_also_run_disabled_tests", "--gtest_brief=1"},
                              {{tavrel::testing::ConfigHomeVariable, ConfigHome}, {"TAVREL_FILES_CHILD_EXPECT", Expect}},
                              ConfigHome + "/child.log", tavrel::testing::TestSecondsLeft());
}

}  // namespace

// Runs only inside the copies that the test below starts.
TEST(DataDirectoryChild, DISABLED_Run) {
  const char* Expect = std::getenv("TAVREL_FILES_CHILD_EXPECT");
  ASSERT_NE(Expect, nullptr);
  tavrel::testing::TLogCapture Log;
  EXPECT_EQ(ReadUrlToString("tavrel-data:/a.txt"), Expect);
  EXPECT_EQ(Log.CountContaining("Path: Program data path detected as \"file:///"), 1);
  EXPECT_EQ(UriExists("tavrel-data:/a.txt"), uxFile);
  EXPECT_EQ(UriExists("tavrel-data:/b.txt"), uxMissing);
  WriteStringToUrl("tavrel-config:/x/y.txt", std::string("config of ") + Expect);
  EXPECT_EQ(ReadUrlToString("tavrel-config:/x/y.txt"), std::string("config of ") + Expect);
}

TEST(DataDirectory, FoundNextToTheExecutable) {
  TTempDir T;
  struct TLayout {
    std::string Program, DataFile, Contents;
  };
  const TLayout Layouts[] = {
      {T / "game/mygame" + ProgramSuffix, T / "game/data/a.txt", "beside"},
      {T / "win/win64/Release/mygame" + ProgramSuffix, T / "win/data/a.txt", "two levels up"},
      {T / "plain/bin/mygame" + ProgramSuffix, T / "plain/bin/a.txt", "own directory"},
  };
  for (const TLayout& L : Layouts) {
    PlaceProgram(L.Program);
    MakeDirs(L.DataFile.substr(0, L.DataFile.rfind('/')));
    WriteFile(L.DataFile, L.Contents);
  }
  // A data directory of its own wins over the one two levels up.
  WriteFile(T / "win/win64/Release/a.txt", "not this");
  for (const TLayout& L : Layouts) {
    const std::string Home = T / ("home-" + L.Contents.substr(0, 3));
    MakeDirs(Home);
    EXPECT_EQ(RunChild(L.Program, Home, L.Contents), 0) << L.Program << "\n" << ReadFile(Home + "/child.log");
    // The configuration directory is named after the application and made on writing.
    EXPECT_EQ(ReadFile(Home + "/mygame/x/y.txt"), "config of " + L.Contents);
  }
}
