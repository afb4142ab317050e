// The game program run as a child without a display, on the headless EGL platform, each run with
// an option that ends it: the frame benchmark, a recording, a screenshot of a saved game, and a
// demo that plays a battle of computer teams to its winner. Seeds come from the options and
// QUILLAN_RANDOM_SEED, the frame step from QUILLAN_FRAME_STEP (a recording fixes its own).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/FilesTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "render/RenderTestUtils.h"

namespace {

using namespace tavrel;

struct TProgramRun {
  int ExitCode = -1;  // -1: killed after the time limit, or did not exit normally
  std::string Output;  // standard output and error together
};

// Starts the game in Folder with Arguments and the log on standard output (into
// Folder/quillan-output.txt), without a display and with its own home and configuration folders;
// Env is added to the environment. The child's process id.
pid_t StartQuillan(const std::string& Folder, const std::vector<std::string>& Arguments,
                   const std::vector<std::pair<std::string, std::string>>& Env) {
  const std::string OutputFile = Folder + "/quillan-output.txt";
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    if (::chdir(Folder.c_str()) != 0) ::_exit(126);
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "QUILLAN_FRAME_STEP"}) ::unsetenv(Name);
    ::setenv("TAVREL_LOG", "stdout", 1);
    ::setenv("HOME", Folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    for (const auto& [K, V] : Env) ::setenv(K.c_str(), V.c_str(), 1);
    const int Out = ::open(OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Out < 0) ::_exit(126);
    ::dup2(Out, 1);
    ::dup2(Out, 2);
    ::close(Out);
    std::vector<char*> Argv;
    std::string Program = QUILLAN_PROGRAM;
    Argv.push_back(Program.data());
    std::vector<std::string> Copy = Arguments;
    for (std::string& A : Copy) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    ::execv(Program.c_str(), Argv.data());
    ::_exit(127);
  }
  return Pid;
}

// Waits for the child started in Folder, killing it after TimeLimitSeconds.
TProgramRun WaitQuillan(pid_t Pid, const std::string& Folder, int TimeLimitSeconds) {
  TProgramRun R;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeLimitSeconds);
  int Status = 0;
  while (true) {
    const pid_t Done = ::waitpid(Pid, &Status, WNOHANG);
    if (Done == Pid) {
      if (WIFEXITED(Status)) R.ExitCode = WEXITSTATUS(Status);
      break;
    }
    if (Done < 0 || std::chrono::steady_clock::now() > Deadline) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &Status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  R.Output = tavrel::testing::ReadFile(Folder + "/quillan-output.txt");
  return R;
}

TProgramRun RunQuillan(const std::string& Folder, const std::vector<std::string>& Arguments,
                       const std::vector<std::pair<std::string, std::string>>& Env, int TimeLimitSeconds) {
  return WaitQuillan(StartQuillan(Folder, Arguments, Env), Folder, TimeLimitSeconds);
}

std::vector<std::string> ProgramLines(const std::string& Text) {
  std::vector<std::string> R;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    R.push_back(Line);
    Start = End + 1;
  }
  return R;
}

// The lines of the log with that category ("Battle: ..."), without the category.
std::vector<std::string> CategoryLines(const std::string& Output, const std::string& Category) {
  std::vector<std::string> R;
  for (const std::string& L : ProgramLines(Output))
    if (L.rfind(Category + ": ", 0) == 0) R.push_back(L.substr(Category.size() + 2));
  return R;
}

bool IsMilliseconds(const std::string& S) {
  const size_t Dot = S.find('.');
  if (Dot == std::string::npos || Dot == 0 || S.size() != Dot + 3) return false;
  for (size_t I = 0; I < S.size(); ++I)
    if (I != Dot && (S[I] < '0' || S[I] > '9')) return false;
  return true;
}

class QuillanProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  }
  tavrel::testing::TTempDir Dir;
};

// The generated battle of these tests: a small map, in a small window.
const std::vector<std::string> SmallBattle = {"--gen", "--gen-seed", "5", "--gen-size", "16x12", "--geometry",
                                              "320x180"};

std::vector<std::string> With(std::vector<std::string> A, const std::vector<std::string>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

TEST_F(QuillanProgram, BenchWritesItsReportAndExits) {
  const TProgramRun R = RunQuillan(Dir.Path(), With(SmallBattle, {"--bench", "3", "--no-vsync"}),
                                   {{"QUILLAN_RANDOM_SEED", "7"}}, 600);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<std::string> Lines = ProgramLines(tavrel::testing::ReadFile(Dir / "bench.txt"));
  ASSERT_GE(Lines.size(), 2u);
  int Frames = 0;
  ASSERT_EQ(std::sscanf(Lines[0].c_str(), "BENCH snímků %d za ", &Frames), 1) << Lines[0];
  EXPECT_EQ(Lines.size(), static_cast<size_t>(Frames) + 1);
  for (size_t I = 1; I < Lines.size(); ++I) EXPECT_TRUE(IsMilliseconds(Lines[I])) << I << ": " << Lines[I];
  // The summary on standard output and in the log; the swap interval went to EGL.
  EXPECT_NE(R.Output.find("\n" + Lines[0] + "\n"), std::string::npos);
  EXPECT_NE(R.Output.find("Bench: " + Lines[0]), std::string::npos);
  EXPECT_NE(R.Output.find("Bench: Interval výměny bufferů 0."), std::string::npos) << R.Output;
}

TEST_F(QuillanProgram, RecordWritesThirtyFramesPerSecondAndExits) {
  const TProgramRun R = RunQuillan(Dir.Path(), With(SmallBattle, {"--record", "d", "--record-seconds", "2"}),
                                   {{"QUILLAN_RANDOM_SEED", "7"}}, 600);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  int Bitmaps = 0;
  for (const auto& E : std::filesystem::directory_iterator(Dir / "d")) Bitmaps += E.path().extension() == ".bmp";
  EXPECT_NEAR(Bitmaps, 60, 1);
  EXPECT_TRUE(std::filesystem::exists(Dir / "d/f00000.bmp"));
  const std::vector<std::string> Times = ProgramLines(tavrel::testing::ReadFile(Dir / "d/times.txt"));
  ASSERT_EQ(Times.size(), static_cast<size_t>(Bitmaps));
  EXPECT_EQ(Times[0], "0.0333");
  EXPECT_EQ(Times[1], "0.0667");
  // A frame is a picture of the window.
  const std::unique_ptr<TEncodedImage> Frame = LoadEncodedImage(FilenameToFileUrl(Dir / "d/f00030.bmp"));
  ASSERT_NE(Frame, nullptr);
  EXPECT_EQ(Frame->Width(), 320u);
  EXPECT_EQ(Frame->Height(), 180u);
}

TEST_F(QuillanProgram, ScreenshotOfASavedGameAtNoon) {
  const std::string Save = TAVREL_TEST_DATA "/views/program/battle-save.json";
  const TProgramRun R = RunQuillan(
      Dir.Path(), {"--load", Save, "--time", "noon", "--screenshot", "s.png", "--geometry", "480x270"},
      {{"QUILLAN_RANDOM_SEED", "7"}, {"QUILLAN_FRAME_STEP", "0.0333"}}, 600);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_NE(R.Output.find("Screenshot: Uložen do s.png"), std::string::npos);
  const std::unique_ptr<TTavrelImage> Shot =
      LoadImage(FilenameToFileUrl(Dir / "s.png"), TImageClasses{&TRGBImage::StaticClass()});
  ASSERT_NE(Shot, nullptr);
  tavrel::testing::ExpectMatchesReference(dynamic_cast<const TRGBImage&>(*Shot), "program-load-noon", "views");
}

// Computer teams play to a winner while the demo waits; its Ctrl+Q ends the program. Two runs
// with the same seeds, side by side, tell the same battle. Each idle step gives up after two
// minutes of game time and ends at once when there is a winner; Ctrl+Q has to come before the
// result screen (which takes every press) 2 s after the winner, so at half-second frames there
// are as many idle steps as this battle needs and at most two more: map 7's battle is won in the
// eighth.
TEST_F(QuillanProgram, DemoPlaysAComputerBattleToItsWinner) {
  std::string Steps;
  for (int I = 0; I < 9; ++I) Steps += R"({"do":"idle","s":0.5},)";
  tavrel::testing::WriteFile(Dir / "demo.json", "[" + Steps + R"({"do":"key","key":"ctrl+q"}])");
  const std::vector<std::string> Arguments =
      {"--gen", "--gen-seed", "7", "--gen-size", "16x12", "--geometry", "320x180", "--combat", "--ai-teams",
       "123456789", "--ai-seed", "3", "--demo", Dir / "demo.json"};
  const std::vector<std::pair<std::string, std::string>> Env = {{"QUILLAN_RANDOM_SEED", "7"},
                                                                {"QUILLAN_FRAME_STEP", "0.5"}};
  const std::string Folders[2] = {Dir / "first", Dir / "second"};
  pid_t Pids[2];
  for (int Run = 0; Run < 2; ++Run) {
    std::filesystem::create_directory(Folders[Run]);
    Pids[Run] = StartQuillan(Folders[Run], Arguments, Env);
  }
  std::vector<std::string> Battles[2];
  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    const TProgramRun R = WaitQuillan(Pids[Run], Folders[Run], 540);
    EXPECT_EQ(R.ExitCode, 0) << R.Output.substr(R.Output.size() > 4000 ? R.Output.size() - 4000 : 0);
    Battles[Run] = CategoryLines(R.Output, "Battle");
    int Victories = 0;
    for (const std::string& L : Battles[Run]) Victories += L.rfind("Bitva skončila - vítězí tým ", 0) == 0;
    EXPECT_EQ(Victories, 1);
  }
  EXPECT_EQ(Battles[0], Battles[1]);
}

}  // namespace
