// The game's command line as a new player tries it: --help and --version with and without a
// display, and a "--map" that cannot be read, which ends a run without a display with a Czech
// message and a non-zero exit code instead of waiting for ever.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#include <windows.h>

#include "base/TavrelWin32.h"
#include "WineTestUtils.h"
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/FilesTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "program/QuillanProgramTestUtils.h"

namespace {

using namespace tavrel;
using namespace tavrel::testing;

constexpr const char* XvfbRun = "/usr/bin/xvfb-run";

// Whether the runs with a display can be made (Linux: xvfb-run), else why not.
bool DisplayRunsPossible(std::string& Why) {
#if defined(_WIN32)
  Why = "on Windows the desktop is always there: the runs under xvfb-run are Linux's";
  return false;
#else
  Why = std::string("No ") + XvfbRun;
  return ::access(XvfbRun, X_OK) == 0;
#endif
}

// The display of xvfb-run, with the session bus at a missing path (no D-Bus of the machine).
const std::vector<std::pair<std::string, std::string>> NoBus = {
    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillan-test-bus"}};

TEST(QuillanProgramCommandLine, HelpAndVersionEndWithExitCodeZeroWithAndWithoutADisplay) {
  std::string NoXvfb;
  const bool HaveXvfb = DisplayRunsPossible(NoXvfb);
  const struct {
    const char* Option;
    const char* Start;
  } Cases[] = {{"--help", "quillan\r\n\r\nAvailable command-line options:\r\n"},
               {"--version", "quillan version 0.1.\r\n"}};
  for (const auto& C : Cases)
    for (const bool Display : {false, true}) {
      if (Display && !HaveXvfb) continue;
      TTempDir Dir;
      const TProgramRun R = RunQuillan(Dir.Path(), {C.Option}, NoBus, 60,
                                       Display ? std::vector<std::string>{XvfbRun, "-a"} : std::vector<std::string>{});
      EXPECT_EQ(R.ExitCode, 0) << C.Option << (Display ? " with a display" : "") << "\n" << R.Output;
      EXPECT_EQ(R.Output.rfind(C.Start, 0), 0u) << C.Option << (Display ? " with a display" : "") << "\n" << R.Output;
    }
  if (!HaveXvfb) GTEST_SKIP() << NoXvfb << ": the runs with a display were left out";
}

#if defined(_WIN32)
// The message box captioned "Information" that a process shows (Pid), or under wine any process of
// the wine prefix (Pid 0: a program that a Unix shell started has no process id of ours); null
// while there is none.
HWND InformationBox(DWORD Pid) {
  struct TFind {
    DWORD Pid;
    HWND Box = nullptr;
  } Find{Pid};
  EnumWindows(
      [](HWND W, LPARAM Data) -> BOOL {
        auto& F = *reinterpret_cast<TFind*>(Data);
        DWORD Owner = 0;
        GetWindowThreadProcessId(W, &Owner);
        wchar_t Class[16] = {}, Caption[32] = {};
        GetClassNameW(W, Class, 16);
        GetWindowTextW(W, Caption, 32);
        if ((F.Pid == 0 || Owner == F.Pid) && std::wstring(Class) == L"#32770" &&
            std::wstring(Caption) == L"Information") {
          F.Box = W;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&Find));
  return Find.Box;
}

// Started where its output goes nowhere, the windowed program shows its help in a message box
// captioned "Information"; its OK ends the program with exit code 0 (with its output sent to a file
// or a pipe it writes the help there, as the test above shows). Nowhere: no standard handles (as
// from the desktop), and under wine a standard output that the Unix shell starting it has closed
// (wine hands the program a handle of a file that is not there).
TEST(QuillanProgramCommandLine, TheWindowedProgramWithoutOutputShowsItsHelpInAMessageBox) {
  for (const bool FromUnixShell : {false, true}) {
    SCOPED_TRACE(FromUnixShell ? "standard output closed by a Unix shell" : "no standard handles");
    if (FromUnixShell && !RunningUnderWine()) continue;
    TTempDir Dir;
    // Its log into the test's folder, not the user's.
    const std::wstring Folder = Utf8ToWide(Dir.Path());
    std::unique_ptr<TUnixShellCommand> Shell;
    PROCESS_INFORMATION Process{};
    if (FromUnixShell) {
      Shell = std::make_unique<TUnixShellCommand>(
          "cd " + ShellQuoted(UnixFileName(Dir.Path())) + " && LOCALAPPDATA=" + ShellQuoted(Dir.Path()) + " bash " +
          ShellQuoted(UnixFileName(std::string(TAVREL_SOURCE_DIR) + "/tools/wine-run")) + " " +
          ShellQuoted(UnixFileName(QUILLAN_PROGRAM)) + " --help >&-");
      ASSERT_TRUE(Shell->Started());
    } else {
      std::wstring Line = L"\"" + Utf8ToWide(QUILLAN_PROGRAM) + L"\" --help";
      STARTUPINFOW Startup{};
      Startup.cb = sizeof(Startup);
      Startup.dwFlags = STARTF_USESTDHANDLES;  // all three none
      ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", Folder.c_str()));
      const BOOL Started = CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, Folder.c_str(),
                                          &Startup, &Process);
      SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
      ASSERT_TRUE(Started) << GetLastError();
      CloseHandle(Process.hThread);
    }
    const auto Ended = [&] {
      return Shell ? Shell->Ended() : WaitForSingleObject(Process.hProcess, 0) == WAIT_OBJECT_0;
    };
    HWND Box = nullptr;
    for (const ULONGLONG End = GetTickCount64() + 60000; !Box && !Ended() && GetTickCount64() < End; Sleep(50))
      Box = InformationBox(Shell ? 0 : Process.dwProcessId);
    std::string Text;
    if (Box) {
      wchar_t Buffer[4096] = {};
      GetDlgItemTextW(Box, 0xFFFF, Buffer, 4096);  // the message box's text
      Text = WideToUtf8(Buffer);
      PostMessageW(Box, WM_COMMAND, IDOK, 0);
    }
    int Code = -1;
    if (Shell) {
      Code = Shell->Wait(30000);
    } else {
      if (WaitForSingleObject(Process.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(Process.hProcess, 1);
      DWORD Exit = 1;
      if (GetExitCodeProcess(Process.hProcess, &Exit)) Code = static_cast<int>(Exit);
      CloseHandle(Process.hProcess);
    }
    ASSERT_NE(Box, nullptr) << "no message box \"Information\"";
    EXPECT_EQ(Text.rfind("quillan\r\n\r\nAvailable command-line options:\r\n", 0), 0u) << Text;
    EXPECT_EQ(Code, 0);
  }
}
#endif

TEST(QuillanProgramCommandLine, AMapThatCannotBeReadEndsARunWithoutADisplayWithACzechMessage) {
  const std::string Hint = " nelze načíst: soubor neexistuje (--map čeká cestu k souboru mapy, třeba "
                           "data/maps/map02.txt).";
  const std::string NoCell = " nelze načíst: soubor neobsahuje žádné pole mapy (je prázdný, nebo má jen komentáře).";
  std::string NoXvfb;
  const bool HaveXvfb = DisplayRunsPossible(NoXvfb);
  const struct {
    std::vector<std::string> Arguments;
    std::string Message;
    bool Display = false;
  } Cases[] = {
      {{"--map", "/nonexistent/mapa.txt"}, "Mapu „/nonexistent/mapa.txt“" + Hint},
      {{"--map", "map02"}, "Mapu „map02“" + Hint},
      // A run that ends by itself would wait for a battle that never comes.
      {{"--map", "map02", "--screenshot", "shot.png"}, "Mapu „map02“" + Hint},
      {{"--map", "tavrel-data:/maps/map02.txt", "--map", "map02", "--dump-save", "save.json"}, "Mapu „map02“" + Hint},
      // A map without a cell (read as 0 x 0) starts no battle, with a display or without one.
      {{"--map", "prazdna.txt"}, "Mapu „prazdna.txt“" + NoCell},
      {{"--map", "komentare.txt", "--screenshot", "shot.png"}, "Mapu „komentare.txt“" + NoCell},
      {{"--map", "prazdna.txt", "--screenshot", "shot.png"}, "Mapu „prazdna.txt“" + NoCell, true},
      {{"--map", "slozka"}, "Mapu „slozka“ nelze načíst: je to složka, ne soubor (--map čeká cestu k souboru mapy, "
                            "třeba data/maps/map02.txt)."},
  };
  for (const auto& C : Cases) {
    if (C.Display && !HaveXvfb) continue;
#if defined(_WIN32)
    // (Windows always has a desktop: a run that does not end by itself shows the reason in its menu.)
    if (std::none_of(C.Arguments.begin(), C.Arguments.end(),
                     [](const std::string& A) { return A == "--screenshot" || A == "--dump-save"; }))
      continue;
#endif
    TTempDir Dir;
    WriteFile(Dir / "prazdna.txt", "");
    WriteFile(Dir / "komentare.txt", "; jen komentáře\n# a nic víc\n");
    ASSERT_TRUE(tavrel::testing::MakeDir(Dir / "slozka"));
    const TProgramRun R = RunQuillan(Dir.Path(), C.Arguments, NoBus, 60,
                                     C.Display ? std::vector<std::string>{XvfbRun, "-a"} : std::vector<std::string>{});
    EXPECT_EQ(R.ExitCode, 1) << C.Arguments[1] << "\n" << R.Output;
    EXPECT_NE(R.Output.find(C.Message), std::string::npos) << C.Arguments[1] << "\n" << R.Output;
  }
  if (!HaveXvfb) GTEST_SKIP() << NoXvfb << ": the run with a display was left out";
}

// Every argument reaches the game whole, Czech letters too (on Windows the system keeps the command
// line in UTF-16, of which the C runtime's narrow arguments lose every letter outside the ANSI code
// page): a map, a dumped first state and a saved game, each in a folder with Czech letters.
TEST(QuillanProgramCommandLine, CzechLettersInArgumentsReachTheGame) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
#if defined(_WIN32)
  const std::string Folder = "zkoušky\\";
#else
  const std::string Folder = "zkoušky/";
#endif
  const std::string Empty = Folder + "prázdná.txt", Saved = Folder + "uložená hra.json";
  const std::string Again = Folder + "znovu uložená.json";
  TTempDir Dir;
  ASSERT_TRUE(tavrel::testing::MakeDir(Dir / "zkoušky"));
  WriteFile(Dir / "zkoušky/prázdná.txt", "");
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;
    std::vector<std::string> Said;  // each in the output
    const char* Written;           // a file in the test's folder, or nullptr
  } Cases[] = {
      {"--map",
       {"--map", Empty, "--screenshot", "shot.png"},
       1,
       {"Mapu „" + Empty + "“ nelze načíst: soubor neobsahuje žádné pole mapy"},
       nullptr},
      {"--dump-save",
       {"--gen", "--gen-seed", "5", "--gen-size", "16x12", "--geometry", "320x180", "--dump-save", Saved},
       0,
       {"Výchozí stav uložen do " + Saved},
       "zkoušky/uložená hra.json"},
      // (After the run above, which wrote the saved game.)
      {"--load",
       {"--load", Saved, "--geometry", "320x180", "--dump-save", Again},
       0,
       {"Hra načtena", "Výchozí stav uložen do " + Again},
       "zkoušky/znovu uložená.json"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TProgramRun R = RunQuillan(Dir.Path(), C.Arguments, NoBus, 300);
    EXPECT_EQ(R.ExitCode, C.ExitCode) << R.Output;
    for (const std::string& S : C.Said) EXPECT_NE(R.Output.find(S), std::string::npos) << S << "\n" << R.Output;
    EXPECT_EQ(R.Output.find("Načtení selhalo"), std::string::npos) << R.Output;
    if (C.Written) {
      EXPECT_TRUE(std::filesystem::exists(TestPath(Dir / C.Written))) << C.Written;
    }
  }
}

// Every option that ends a run by itself ends it also without a map or a display: the battle view
// plays the default battle instead of the menu waiting for a player.
TEST(QuillanProgramCommandLine, EveryRunThatEndsByItselfEndsWithoutAMap) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  const struct {
    std::vector<std::string> Arguments;
    const char* Written;
  } Cases[] = {
      {{"--screenshot-loading", "l.png"}, "l.png"},
      {{"--screenshot-result", "r.png"}, "r.png"},
      {{"--dump-save", "s.json"}, "s.json"},
      {{"--bench", "1", "--no-vsync"}, BenchReportOfRun},
      {{"--record", "d", "--record-seconds", "0.2"}, "d/times.txt"},
      {{"--demo", "demo.json"}, nullptr},
  };
  TTempDir Dir;
  std::vector<pid_t> Pids;
  // One time limit for all the runs together.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const std::string Folder = Dir / std::to_string(I);
    ASSERT_TRUE(tavrel::testing::MakeDir(Folder));
    WriteFile(Folder + "/demo.json", R"([{"do": "wait", "s": 0.2}, {"do": "key", "key": "ctrl+q"}])");
    std::vector<std::string> A = Cases[I].Arguments;
    A.insert(A.end(), {"--geometry", "320x180"});
    Pids.push_back(StartQuillan(Folder, A, NoBus));
  }
  for (size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Cases[I].Arguments[0]);
    const std::string Folder = Dir / std::to_string(I);
    const auto Left = std::chrono::duration_cast<std::chrono::seconds>(Deadline - std::chrono::steady_clock::now());
    const TProgramRun R = WaitQuillan(Pids[I], Folder, std::max<int>(1, int(Left.count())));
    EXPECT_EQ(R.ExitCode, 0) << R.Output.substr(R.Output.size() > 4000 ? R.Output.size() - 4000 : 0);
    EXPECT_NE(R.Output.find("Battle: Bitva začíná"), std::string::npos);
    if (Cases[I].Written) {
      EXPECT_TRUE(std::filesystem::exists(Folder + "/" + Cases[I].Written));
    }
  }
}

}  // namespace
