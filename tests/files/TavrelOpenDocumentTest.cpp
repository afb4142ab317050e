/*
 * Runs OpenDocument against real processes and checks what they leave on disk. On Windows a batch
 * file writes a marker file that the test waits for. Elsewhere a substitute opener logs its
 * arguments, so a test compares that log with the names it passed, and an empty log proves that
 * nothing was launched. The substitute has to be constructed before the calls it observes and stay
 * alive through them, because its destructor restores PATH.
 */
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdlib>
#include <thread>

#include "files/FilesTestUtils.h"
#include "files/TavrelOpenDocument.h"
#include "files/TavrelUriUtils.h"

using namespace tavrel;
using tavrel::testing::FileExists;
using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

#if defined(_WIN32)

// The shell's "open" verb runs a batch file: the name with Czech letters reaches it intact.
TEST(OpenDocument, TheShellOpensADocumentWithCzechLetters) {
  TTempDir T;
  ASSERT_TRUE(tavrel::testing::MakeDir(T / "run"));
  const std::string Batch = tavrel::testing::SystemFileName(T / "run/spus\xC5\xA5 m\xC4\x9B.bat");
  const std::string Marker = T / "ran.txt";
  WriteFile(Batch, "@echo off\r\necho ok> \"" + tavrel::testing::SystemFileName(Marker) + "\"\r\n");
  EXPECT_TRUE(OpenDocument(Batch));
  // The batch file runs in its own process, so the marker may appear after OpenDocument returns;
  // 400 waits of 50 ms allow about 20 seconds.
  for (int I = 0; I < 400 && !FileExists(Marker); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(FileExists(Marker));
  // The batch file is free once its command processor has ended.
  for (int I = 0; I < 200 && FileExists(T / "run"); ++I) {
    tavrel::testing::RemoveTree(T / "run");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(OpenDocument(tavrel::testing::SystemFileName(T / "missing.txt")));
  EXPECT_FALSE(OpenDocument(""));
}

#else

namespace {

// Puts a stand-in xdg-open first in PATH: it records its arguments and exits with Status.
class TFakeXdgOpen {
 public:
  explicit TFakeXdgOpen(int Status) {
    // Each argument is logged with a trailing "|" and appended, so successive launches add up in
    // call order and a name split at its spaces would show as extra fields.
    WriteFile(FDir / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + (FDir / "args") + "'\nexit " +
                                     std::to_string(Status) + "\n");
    ::chmod((FDir / "xdg-open").c_str(), 0755);
    const char* P = ::getenv("PATH");
    FOldPath = P ? P : "";
    ::setenv("PATH", (FDir.Path() + ":" + FOldPath).c_str(), 1);
  }
  ~TFakeXdgOpen() { ::setenv("PATH", FOldPath.c_str(), 1); }
  std::string Args() const { return FileExists(FDir / "args") ? ReadFile(FDir / "args") : ""; }

 private:
  // Holds both the script and its log; the destructor's body restores PATH before this member is
  // destroyed.
  TTempDir FDir;
  std::string FOldPath;
};

}  // namespace

TEST(OpenDocument, OpensWebAddressesAndLocalDocuments) {
  TTempDir T;
  const std::string Doc = T / "p\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD.txt";
  WriteFile(Doc, "text");
  TFakeXdgOpen Fake(0);
  EXPECT_FALSE(OpenDocument(""));
  EXPECT_EQ(Fake.Args(), "");
  EXPECT_TRUE(OpenDocument("https://example.com/a?b=c"));
  EXPECT_TRUE(OpenDocument("mailto:someone@example.com"));
  EXPECT_TRUE(OpenDocument(Doc));
  EXPECT_TRUE(OpenDocument(FilenameToFileUrl(Doc)));
  EXPECT_TRUE(OpenDocument(T.Path()));
  // The document appears twice because its file URL reaches the opener as the plain local name,
  // while web and mail addresses pass unchanged.
  EXPECT_EQ(Fake.Args(), "https://example.com/a?b=c|mailto:someone@example.com|" + Doc + "|" + Doc + "|" + T.Path() + "|");
}

TEST(OpenDocument, RefusesWhatCouldRunAProgram) {
  TTempDir T;
  WriteFile(T / "run.sh", "#!/bin/sh\ntouch '" + (T / "ran") + "'\n");
  ::chmod((T / "run.sh").c_str(), 0755);
  WriteFile(T / "app.desktop", "[Desktop Entry]\nExec=touch ran\n");
  TFakeXdgOpen Fake(0);
  // The script is refused both as a path and as a URL, and "-h" would reach the opener as an
  // option, not a name.
  for (const std::string& S : {T / "run.sh", FilenameToFileUrl(T / "run.sh"), T / "app.desktop", T / "missing.txt",
                               std::string("javascript:alert(1)"), std::string("ftp://example.com/x"),
                               std::string("data:text/plain,x"), std::string("-h")})
    EXPECT_FALSE(OpenDocument(S)) << S;
  EXPECT_EQ(Fake.Args(), "");
  // The empty log rules out only the opener; this catches the script being run directly.
  EXPECT_FALSE(FileExists(T / "ran"));
}

TEST(OpenDocument, FailureOfTheOpener) {
  TFakeXdgOpen Fake(3);
  EXPECT_FALSE(OpenDocument("http://example.com/"));
  // The logged address shows that the opener did start, so the false result comes from its exit
  // status 3.
  EXPECT_EQ(Fake.Args(), "http://example.com/|");
}

#endif
