// The game program on the data it ships with (the data folder the build puts beside it), run as
// children side by side without a display, once per screen with the option that saves it and
// quits: the menu, the team set-up, the hand-made map, a generated battle of each era, the
// character lab, the loading and the result screen. Each run ends by itself, saves its picture
// and logs nothing about a file that is missing or cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/FilesTestUtils.h"
#include "game/rules/DorvekData.h"
#include "files/TavrelUriUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"

namespace {

using namespace tavrel;
using quillan::EraCount;
using quillan::EraIds;
using quillan::EraNames;

// Starts the game in Folder (its home, configuration and working folder) with Arguments, its
// log going to Folder/quillan-output.txt; fixed seeds and frame step. The child's process id.
pid_t StartShippedQuillan(const std::string& Folder, const std::vector<std::string>& Arguments) {
  const std::string OutputFile = Folder + "/quillan-output.txt";
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    if (::chdir(Folder.c_str()) != 0) ::_exit(126);
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(Name);
    ::setenv("TAVREL_LOG", "stdout", 1);
    ::setenv("HOME", Folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    ::setenv("QUILLAN_RANDOM_SEED", "7", 1);
    ::setenv("QUILLAN_FRAME_STEP", "0.0333", 1);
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

// The child's exit code, or -1 when it did not exit normally or was killed after TimeLimitSeconds.
int WaitShippedQuillan(pid_t Pid, int TimeLimitSeconds) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeLimitSeconds);
  int Status = 0;
  while (true) {
    const pid_t Done = ::waitpid(Pid, &Status, WNOHANG);
    if (Done == Pid) return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    if (Done < 0 || std::chrono::steady_clock::now() > Deadline) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &Status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::vector<std::string> LogLines(const std::string& Text) {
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

// The log's lines that tell of a file that is missing or cannot be read: the warnings of the
// URL and file layer, the textures, fonts, sounds and models of the engine and the game's own
// (terrain tiles, furniture, figures, weapons, heads, grips, HUD pictures, portraits, colour
// grading), and the terrain's switch to primitive boxes when its era folder is missing.
std::vector<std::string> MissingFileLines(const std::string& Output) {
  static const char* const Phrases[] = {
      "Chybí",           "chybí",           "nejde načíst",     "Cannot read",    "cannot be read",
      "Cannot load",     "cannot be loaded", "Failed to load",  "when loading",   "No matching sound file",
      "does not exist",  "No such file",     "Cannot use packed data", "heads.json", "grips.json"};
  std::vector<std::string> R;
  for (const std::string& L : LogLines(Output)) {
    const bool Warning = L.rfind("Warning", 0) == 0;
    if (!Warning && L.rfind("Terrain: ", 0) != 0) continue;
    for (const char* P : Phrases)
      if (L.find(P) != std::string::npos) {
        R.push_back(L);
        break;
      }
  }
  return R;
}

// The number of different colours in the picture, counted up to Enough.
size_t ColourCount(const TRGBImage& Image, size_t Enough) {
  std::set<uint32_t> Colours;
  for (uint32_t Y = 0; Y < Image.Height(); Y += 3)
    for (uint32_t X = 0; X < Image.Width() && Colours.size() < Enough; X += 3) {
      const uint8_t* P = reinterpret_cast<const uint8_t*>(Image.PixelPtr(X, Y));
      Colours.insert(uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2]);
    }
  return Colours.size();
}

struct TScreenRun {
  std::string Name;
  std::vector<std::string> Arguments;  // without the picture's file name and the window size
  std::string Era;  // a battle's era as its first message names it; empty: no battle
  std::string TerrainFolder;  // the battle's terrain models
};

TEST(QuillanProgramViews, EveryScreenOnTheShippedDataSavesItsPictureWithoutAMissingFile) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  const std::vector<std::string> Generated = {"--gen", "--gen-seed", "5", "--gen-size", "16x12"};
  const std::string Map02 = "tavrel-data:/maps/map02.txt";
  std::vector<TScreenRun> Runs = {
      {"menu", {"--screenshot-menu"}, "", ""},
      {"setup", {"--screenshot-setup"}, "", ""},
      {"lab", {"--screenshot-lab"}, "", ""},
      {"map02", {"--map", Map02, "--screenshot"}, "Fantasy", "fantasy"},
      {"loading", {"--map", Map02, "--screenshot-loading"}, "Fantasy", "fantasy"},
  };
  // Sci-fi has no tiles of its own: it builds with the modern era's.
  const std::array<std::string, EraCount> Terrain = {"fantasy", "stredovek", "moderna", "moderna"};
  for (int32_t E = 0; E < EraCount; ++E) {
    std::vector<std::string> A = Generated;
    A.insert(A.end(), {"--era", std::string(EraIds[size_t(E)]), "--screenshot"});
    Runs.push_back({"gen-" + std::string(EraIds[size_t(E)]), A, std::string(EraNames[size_t(E)]), Terrain[size_t(E)]});
  }
  {
    std::vector<std::string> A = Generated;
    A.insert(A.end(), {"--era", "scifi", "--screenshot-result"});
    Runs.push_back({"result-scifi", A, "Sci-fi", "moderna"});
  }

  tavrel::testing::TTempDir Dir;
  std::vector<pid_t> Pids;
  for (const TScreenRun& Run : Runs) {
    std::filesystem::create_directory(Dir / Run.Name);
    std::vector<std::string> A = Run.Arguments;
    A.insert(A.end(), {Run.Name + ".png", "--geometry", "480x270"});
    Pids.push_back(StartShippedQuillan(Dir / Run.Name, A));
  }
  for (size_t I = 0; I < Runs.size(); ++I) {
    const TScreenRun& Run = Runs[I];
    SCOPED_TRACE(Run.Name);
    const int ExitCode = WaitShippedQuillan(Pids[I], 600);
    const std::string Output = tavrel::testing::ReadFile(Dir / (Run.Name + "/quillan-output.txt"));
    const std::string Tail = Output.substr(Output.size() > 4000 ? Output.size() - 4000 : 0);
    EXPECT_EQ(ExitCode, 0) << Tail;
    for (const std::string& L : MissingFileLines(Output)) ADD_FAILURE() << L;
    if (!Run.Era.empty()) {
      EXPECT_NE(Output.find("Battle: Bitva začíná (" + Run.Era + ")"), std::string::npos) << Tail;
      const std::vector<std::string> Lines = LogLines(Output);
      const std::string Terrain = "Terrain: Modely terénu: tavrel-data:/models/terrain/" + Run.TerrainFolder + "/";
      EXPECT_NE(std::find(Lines.begin(), Lines.end(), Terrain), Lines.end()) << Tail;
    }
    const std::string Picture = Dir / (Run.Name + "/" + Run.Name + ".png");
    ASSERT_TRUE(std::filesystem::exists(Picture)) << Tail;
    const std::unique_ptr<TTavrelImage> Shot =
        LoadImage(FilenameToFileUrl(Picture), TImageClasses{&TRGBImage::StaticClass()});
    ASSERT_NE(Shot, nullptr);
    EXPECT_EQ(Shot->Width(), 480u);
    EXPECT_EQ(Shot->Height(), 270u);
    // A drawn screen, not a cleared window.
    EXPECT_GE(ColourCount(dynamic_cast<const TRGBImage&>(*Shot), 64), 64u);
  }
}

}  // namespace
