// The game played through its real window as a new player plays it, with xdotool's keys and clicks
// only: on Linux the SDL window on a display of xvfb-run, on Windows the Win32 window under wine on
// the X display of the Windows step. One table of steps serves both; only starting the game, running
// xdotool and the place of the window's client area differ. Each step waits for a line of the
// game's log (TAVREL_LOG=stdout), and a step whose input may come too early (while the battle
// loads, or a unit still walks, every press is dropped) sends it again until the line comes.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestWatchdog.h"
#include "base/TavrelInternalPlatform.h"
#include "files/FilesTestUtils.h"
#include "program/QuillanProgramTestUtils.h"
#include "WineTestUtils.h"

namespace {

using namespace tavrel;
using namespace tavrel::testing;
using Clock = std::chrono::steady_clock;

// The screens are laid out for 1600 x 900: in a window of that size a UI unit is a pixel, and the
// places below are those of the screenshots at that size (--screenshot-menu and the others).
const std::vector<std::string> WindowSize = {"--geometry", "1600x900"};

// One input of a step, in the window's client area: a click at (X, Y), keys (xdotool's names), or
// a pause of so many seconds (for what the log does not tell, such as the camera's turn).
struct TInput {
  int X = -1, Y = -1;
  std::string Keys;
  double Pause = 0;
};
TInput Click(int X, int Y) { return TInput{X, Y, "", 0}; }
TInput Keys(const std::string& K) { return TInput{-1, -1, K, 0}; }
TInput Pause(double Seconds) { return TInput{-1, -1, "", Seconds}; }

struct TStep {
  const char* What;
  std::vector<TInput> Input;
  // The step is done when a new line of the log contains Expect (none: at once) and no later line
  // contains Undone (a second toggle that took the first back).
  std::string Expect;
  int RetrySeconds;  // the input again after so many seconds without the line (0: once)
  int TimeLimit;
  std::string Undone;
  TStep(const char* W, std::vector<TInput> I, std::string E = "", int Retry = 0, int Limit = 60, std::string U = "")
      : What(W), Input(std::move(I)), Expect(std::move(E)), RetrySeconds(Retry), TimeLimit(Limit), Undone(std::move(U)) {}
};

// The folder of a play: the game's home and configuration, its output and the xdotool scripts.
// (Under wine the shell needs the Unix name: the folder is made in /tmp, drive Z:.)
struct TPlayFolder {
  std::string Path, UnixPath;
  TPlayFolder() {
#if defined(_WIN32)
    // (Not named by the process id: the Windows processes of another wine server, such as a
    // second test run beside this one, have the same ids.)
    Path = MakeTempDir("quillan-play-", TestPath("Z:/tmp"));
    UnixPath = Path.substr(2);
#else
    Path = UnixPath = Temp.Path();
#endif
  }
  ~TPlayFolder() {
#if defined(_WIN32)
    RemoveTree(Path);
#endif
  }
#if !defined(_WIN32)
  TTempDir Temp;
#endif
};

// What a play needs and the platform lacks, or empty.
std::string MissingForPlay() {
#if defined(_WIN32)
  if (GetFileAttributesW(L"Z:\\usr\\bin\\xdotool") == INVALID_FILE_ATTRIBUTES) return "not under wine with xdotool";
  const char* Display = std::getenv("DISPLAY");
  if (!Display || !*Display) return "no X display for wine (the Windows step gives its Xvfb's)";
#else
  for (const char* P : {"/usr/bin/xvfb-run", "/usr/bin/xdotool"})
    if (::access(P, X_OK) != 0) return std::string("no ") + P;
#endif
  return "";
}

// The game running in its window, started in the play's folder with fixed random seeds.
class TRunningGame {
 public:
  TRunningGame(const TPlayFolder& F, const std::vector<std::string>& Arguments) : Folder(F) {
    std::remove((Folder.Path + "/display.txt").c_str());
    std::remove((Folder.Path + "/quillan-output.txt").c_str());
#if defined(_WIN32)
    // The game keeps the X display of wine; RunProgram waits for the game, in a thread of its own.
    const std::vector<std::pair<std::string, std::string>> Env = {
        {"TAVREL_LOG", "stdout"}, {"HOME", Folder.Path}, {"LOCALAPPDATA", Folder.Path + "/config"},
        {"ALSOFT_DRIVERS", "null"}, {"QUILLAN_RANDOM_SEED", "7"}, {"QUILLAN_FRAME_STEP", ""}};
    Runner = std::thread([this, Arguments, Env, Limit = TestSecondsLeft()] {
      ExitCode = platform::RunProgram(QUILLAN_PROGRAM, Arguments, Env, Folder.Path + "/quillan-output.txt",
                                      Limit);
      Ended = true;
    });
#else
    // xvfb-run's display (and its authority file) for xdotool, and the game's process id.
    Pid = StartQuillan(Folder.Path, Arguments,
                       {{"QUILLAN_RANDOM_SEED", "7"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillan-play"}},
                       {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "/bin/sh", "-c",
                        "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" $$ > display.txt && exec \"$@\"", "sh"});
#endif
  }
  ~TRunningGame() { Finish(1); }

  std::string Output() const { return ReadFile(Folder.Path + "/quillan-output.txt"); }

  // Waits for the end of the game: its exit code, -1 when it had to be ended (closed from outside
  // after the time limit).
  int Finish(int TimeLimitSeconds) {
#if defined(_WIN32)
    const auto Deadline = Clock::now() + std::chrono::seconds(TimeLimitSeconds);
    while (!Ended && Clock::now() < Deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool InTime = Ended;
    if (!Ended)
      if (HWND W = ::FindWindowW(nullptr, L"Quillan")) PostMessageW(W, WM_CLOSE, 0, 0);
    if (Runner.joinable()) Runner.join();
    return InTime ? ExitCode.load() : -1;
#else
    if (Pid <= 0) return Code;
    const auto Wait = [this](int Seconds) {
      const auto Deadline = Clock::now() + std::chrono::seconds(Seconds);
      int Status = 0;
      while (Clock::now() < Deadline) {
        if (::waitpid(Pid, &Status, WNOHANG) == Pid) return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return -2;
    };
    Code = Wait(TimeLimitSeconds);
    if (Code == -2) {
      // The game itself ends on SIGTERM, and xvfb-run with it takes its display away.
      const std::vector<std::string> Lines = ProgramLines(ReadFile(Folder.Path + "/display.txt"));
      if (Lines.size() >= 3 && std::atoi(Lines[2].c_str()) > 0) ::kill(std::atoi(Lines[2].c_str()), SIGTERM);
      if (Wait(30) == -2) {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
      }
      Code = -1;
    }
    Pid = -1;
    return Code;
#endif
  }

  // Runs the shell script with xdotool on the game's display; its exit code and its output.
  std::pair<int, std::string> Shell(const std::string& Script, int TimeLimitSeconds) {
    // Each step has files of its own: the shell of the step before may still read its script (a
    // shell reads on after the last line) or write its output when this step begins.
    const std::string Step = "/step-" + std::to_string(++Steps);
    const std::string Name = Step + ".sh";
    const std::string Out = Folder.Path + Step + "-output.txt", Done = Folder.Path + Step + "-done.txt";
    // The code is written under another name and then renamed: a file seen holds all of it (on a
    // busy machine it is read between its making and its writing otherwise).
    const std::string Part = ShellQuoted(Folder.UnixPath + Step + "-done.part");
    WriteFile(Folder.Path + Name,
              Script + "\necho $? > " + Part + " && mv " + Part + " " + ShellQuoted(Folder.UnixPath + Step + "-done.txt") + "\n");
#if defined(_WIN32)
    // Wine gives no waitable handle of a Unix process: the script leaves a file when done.
    TUnixShellCommand Command("sh " + ShellQuoted(Folder.UnixPath + Name) + " > " +
                                  ShellQuoted(Folder.UnixPath + Step + "-output.txt") + " 2>&1",
                              TimeLimitSeconds);
    if (!Command.Started()) return {-1, "/bin/sh cannot be started"};
    const auto Deadline = Clock::now() + std::chrono::seconds(TimeLimitSeconds);
    while (!FileExists(Done) && Clock::now() < Deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The shell ends right after; its folder goes only then.
    Command.Wait(10000);
#else
    std::vector<std::string> Lines = ProgramLines(ReadFile(Folder.Path + "/display.txt"));
    Lines.resize(2);
    platform::RunProgram("/bin/sh", {Folder.Path + Name}, {{"DISPLAY", Lines[0]}, {"XAUTHORITY", Lines[1]}}, Out,
                         WithinTestTime(TimeLimitSeconds));
#endif
    const std::string Code = ReadFile(Done);
    return {Code.empty() ? -1 : std::atoi(Code.c_str()), ReadFile(Out)};
  }

  // Finds the game's window (once shown); false, with the reason, when it does not come.
  bool WaitForWindow(std::string& Why) {
#if !defined(_WIN32)
    // xvfb-run's display comes first.
    const auto Deadline = Clock::now() + std::chrono::seconds(60);
    while (ProgramLines(ReadFile(Folder.Path + "/display.txt")).size() < 2 && Clock::now() < Deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
#endif
    const auto [Code, Out] = Shell("timeout 60 xdotool search --sync --onlyvisible --name '^Quillan$' | head -n 1", 90);
    WindowId = Out.substr(0, Out.find_first_of("\r\n"));
    if (Code != 0 || WindowId.empty()) {
      Why = "no visible window \"Quillan\": " + Out;
      return false;
    }
#if defined(_WIN32)
    // xdotool's places are in the X window of the whole native window, wine's frame with it. (On a
    // busy machine the X window may show before wine's window list has it.)
    HWND W = ::FindWindowW(nullptr, L"Quillan");
    for (const auto Until = Clock::now() + std::chrono::seconds(10); !W && Clock::now() < Until;
         W = ::FindWindowW(nullptr, L"Quillan"))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RECT Outer{};
    POINT Client{0, 0};
    if (!W || !GetWindowRect(W, &Outer) || !ClientToScreen(W, &Client)) {
      Why = "the Win32 window \"Quillan\" is not found";
      return false;
    }
    OffsetX = Client.x - Outer.left;
    OffsetY = Client.y - Outer.top;
#endif
    return true;
  }

  // The step's input into the focused window (Xvfb has no window manager to focus it).
  bool Send(const std::vector<TInput>& Input, std::string& Why) {
    // (No xdotool call waits for ever on a window that has gone.)
    const std::string X = "timeout 30 xdotool ";
    std::string Script = X + "windowfocus --sync " + WindowId;
    for (const TInput& I : Input) {
      if (I.X >= 0)
        Script += " && " + X + "mousemove --window " + WindowId + " " + std::to_string(I.X + OffsetX) + " " +
                  std::to_string(I.Y + OffsetY) + " && sleep 0.1 && " + X + "click 1 && sleep 0.2";
      else if (!I.Keys.empty())
        Script += " && " + X + "key --delay 80 " + I.Keys + " && sleep 0.2";
      else
        Script += " && sleep " + std::to_string(I.Pause);
    }
    const auto [Code, Out] = Shell(Script, 60);
    if (Code != 0) Why = "xdotool failed (" + std::to_string(Code) + "): " + Out;
    return Code == 0;
  }

  // Plays the step: false, with the reason, when its line did not come in time.
  bool Play(const TStep& S, std::string& Why) {
    const auto Count = [this](const std::string& Text) {
      int N = 0, Last = -1, I = 0;
      for (const std::string& L : ProgramLines(Output())) {
        if (L.find(Text) != std::string::npos) {
          ++N;
          Last = I;
        }
        ++I;
      }
      return std::pair<int, int>(N, Last);
    };
    const int Before = S.Expect.empty() ? 0 : Count(S.Expect).first;
    const auto Deadline = Clock::now() + std::chrono::seconds(S.TimeLimit);
    while (true) {
      if (!Send(S.Input, Why)) return false;
      if (S.Expect.empty()) return true;
      const auto Again = S.RetrySeconds > 0 ? Clock::now() + std::chrono::seconds(S.RetrySeconds) : Deadline;
      while (Clock::now() < std::min(Again, Deadline)) {
        const auto [N, Last] = Count(S.Expect);
        if (N > Before && (S.Undone.empty() || Count(S.Undone).second < Last)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (Clock::now() >= Deadline) {
        Why = "no line \"" + S.Expect + "\" in " + std::to_string(S.TimeLimit) + " s";
        return false;
      }
    }
  }

 private:
  const TPlayFolder& Folder;
  int Steps = 0;
  std::string WindowId;
  int OffsetX = 0, OffsetY = 0;
#if defined(_WIN32)
  std::thread Runner;
  std::atomic<bool> Ended{false};
  std::atomic<int> ExitCode{-1};
#else
  pid_t Pid = -1;
  int Code = -1;
#endif
};

std::string Tail(const std::string& S) { return S.substr(S.size() > 4000 ? S.size() - 4000 : 0); }

// Plays the steps in a new run of the game and quits it with Ctrl+Q, which ends it with exit code 0.
void PlayAndQuit(const TPlayFolder& Folder, const std::vector<TStep>& Steps) {
  TRunningGame Game(Folder, WindowSize);
  std::string Why;
  ASSERT_TRUE(Game.WaitForWindow(Why)) << Why << "\n" << Tail(Game.Output());
  // The menu takes input once the game has started (the rules database is its last work).
  const auto Deadline = Clock::now() + std::chrono::seconds(60);
  while (Game.Output().find("Dorvek: Načteno ") == std::string::npos && Clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_NE(Game.Output().find("Dorvek: Načteno "), std::string::npos) << Tail(Game.Output());
  for (const TStep& S : Steps) ASSERT_TRUE(Game.Play(S, Why)) << S.What << ": " << Why << "\n" << Tail(Game.Output());
  // (The game may end, and with it on Linux its display, before xdotool has released the keys.)
  Why.clear();
  Game.Send({Keys("ctrl+q")}, Why);
  EXPECT_EQ(Game.Finish(60), 0) << Why << "\n" << Tail(Game.Output());
}

// From the main menu through the team set-up into a battle on a generated map; a walk, the combat
// begun by hand, a unit chosen and moved, its turn ended, the game saved (Ctrl+S) and the program
// ended (Ctrl+Q). A new run loads the save through the menu's button: the battle comes back as it
// was saved, which a second save of the loaded battle shows (the same file but for its time).
TEST(QuillanProgramPlay, AGameThroughTheWindowIsSavedAndLoadedAgain) {
  tavrel::testing::AllowTestSeconds(600);  // (half a minute, more under wine)
  const std::string Missing = MissingForPlay();
  if (!Missing.empty()) GTEST_SKIP() << Missing;
  TPlayFolder Folder;
  const std::string Save = Folder.Path + "/config/quillan/save.json";
  const std::string Saved = "Save: Hra uložena do tavrel-config:/save.json";
  // The menu's places (at 1600 x 900): the seed's edit, the sliders' left ends (their least values),
  // the set-up's button. The battle's camera looks at the selected unit, at (800, 450); the clicks
  // at (640, 470) and (700, 520) beside it are on the cells [18,4] and [20,5] of this map: the units
  // going there show that a click lands where the player clicked.
  const std::vector<TStep> FirstRun = {
      {"the map's seed 5", {Click(940, 607), Keys("BackSpace BackSpace 5")}},
      {"one enemy and no animals, guards or civilians",
       {Click(736, 331), Click(736, 385), Click(736, 433), Click(736, 481), Click(736, 529)}},
      {"the team's set-up and its Enter (\"Do boje!\")", {Click(352, 712), Keys("Return")},
       "Setup: Do boje: 3 postavy, éra fantasy, mapa 5"},
      // (While the battle loads, the clicks are dropped.)
      // (Modří 1 is Ťapka, Modří 2 Brunna: the lines name the units by their characters' names.)
      {"a walk of the selected unit", {Click(640, 470)}, "Battle: Ťapka jde na [18,4].", 3},
      {"the combat begun by hand (F9, not while a unit walks)", {Keys("F9")},
       "Battle: Boj zahájen ručně: váš tým jedná první.", 4, 60, "Battle: Boj ukončen"},
      {"the next unit (Tab: the camera turns to it), a click on it and on a cell",
       {Keys("Tab"), Pause(1.5), Click(800, 450), Click(700, 520)}, "Battle: Brunna: pohyb na [20,5] ", 4},
      {"the unit's turn ended (Enter, not while it walks)", {Keys("Return")}, "Battle: Na řadě: Ťapka (Modří, ABP 5).", 4},
      {"the game saved (Ctrl+S)", {Keys("ctrl+s")}, Saved, 4},
  };
  PlayAndQuit(Folder, FirstRun);
  if (HasFatalFailure()) return;
  const std::string First = ReadFile(Save);
  nlohmann::json A = nlohmann::json::parse(First, nullptr, false);
  ASSERT_FALSE(A.is_discarded()) << First.substr(0, 400);
  // The save holds the battle as played: in combat, the walk and the move, the first unit on turn.
  const nlohmann::json& Battle = A.at("battle");
  EXPECT_TRUE(Battle.at("combat").get<bool>());
  EXPECT_EQ(Battle.at("currentUnit"), "Modří 1");
  std::vector<std::string> Cells;
  for (const nlohmann::json& U : A.at("units"))
    if (U.at("team") == 1) Cells.push_back(U.at("name").get<std::string>() + " [" + std::to_string(U.at("x").get<int>()) +
                                           "," + std::to_string(U.at("y").get<int>()) + "]");
  EXPECT_NE(std::find(Cells.begin(), Cells.end(), "Modří 1 [18,4]"), Cells.end()) << ::testing::PrintToString(Cells);
  EXPECT_NE(std::find(Cells.begin(), Cells.end(), "Modří 2 [20,5]"), Cells.end()) << ::testing::PrintToString(Cells);
  // The unit on turn by its character's name, as every line names it.
  std::string OnTurn;
  for (const nlohmann::json& U : A.at("units"))
    if (U.at("name") == Battle.at("currentUnit")) OnTurn = U.at("character").at("name").get<std::string>();
  const std::string Loaded =
      "Battle: Hra načtena: kolo " + std::to_string(Battle.at("turn").get<int>()) + ", na řadě " + OnTurn + ".";

  const std::vector<TStep> SecondRun = {
      {"the menu's \"Načíst uloženou hru\"", {Click(866, 770)}, Loaded},
      {"the loaded game saved again (Ctrl+S, not while it loads)", {Keys("ctrl+s")}, Saved, 4},
  };
  PlayAndQuit(Folder, SecondRun);
  if (HasFatalFailure()) return;
  nlohmann::json B = nlohmann::json::parse(ReadFile(Save), nullptr, false);
  ASSERT_FALSE(B.is_discarded());
  A.erase("savedAt");
  B.erase("savedAt");
  for (const auto& [Key, Value] : A.items()) EXPECT_EQ(Value, B[Key]) << Key;
  EXPECT_EQ(A.size(), B.size());
}

}  // namespace
