// The game program run as a child without a display, on the headless EGL platform (the saved
// game's screenshot also in a window under xvfb-run), each run with
// an option that ends it: the frame benchmark, a recording, a screenshot of a saved game, a
// dumped first state loaded and saved again, the README's example demo, and a demo that plays a
// battle of computer teams to its winner. Seeds come from the options and
// QUILLAN_RANDOM_SEED, the frame step from QUILLAN_FRAME_STEP (a recording fixes its own).
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestWatchdog.h"
#include "files/FilesTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "render/RenderTestUtils.h"
#include "program/QuillanProgramTestUtils.h"

namespace {

using namespace tavrel;
using namespace tavrel::testing;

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
  const std::vector<std::string> Lines = ProgramLines(tavrel::testing::ReadFile(Dir / BenchReportOfRun));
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

// The same picture without a display and in a real window (Windows: always; Linux: the SDL
// window under xvfb-run when it is there). The window opens in the middle of the display, where
// the display's pointer rests: the desktop's pointer must not reach a picture the game takes by
// itself (it once refreshed the AI banner a step early through the hovered cell).
TEST_F(QuillanProgram, ScreenshotOfASavedGameAtNoon) {
  const std::string Save = std::string(TAVREL_TEST_DATA) + "/views/program/battle-save.json";
  std::vector<std::vector<std::string>> Launchers = {{}};
#if !defined(_WIN32)
  if (::access("/usr/bin/xvfb-run", X_OK) == 0)
    Launchers.push_back({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"});
#endif
  for (const std::vector<std::string>& Launcher : Launchers) {
    SCOPED_TRACE(Launcher.empty() ? "without a display" : "under xvfb-run");
    const std::string Folder = Dir / (Launcher.empty() ? "plain" : "xvfb");
    std::filesystem::create_directory(Folder);
    const TProgramRun R = RunQuillan(
        Folder, {"--load", Save, "--time", "noon", "--screenshot", "s.png", "--geometry", "480x270"},
        {{"QUILLAN_RANDOM_SEED", "7"}, {"QUILLAN_FRAME_STEP", "0.0333"},
         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillan-test-bus"}},
        600, Launcher);
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_NE(R.Output.find("Screenshot: Uložen do s.png"), std::string::npos);
    const std::unique_ptr<TTavrelImage> Shot =
        LoadImage(FilenameToFileUrl(Folder + "/s.png"), TImageClasses{&TRGBImage::StaticClass()});
    ASSERT_NE(Shot, nullptr);
    tavrel::testing::ExpectMatchesReference(dynamic_cast<const TRGBImage&>(*Shot), "program-load-noon", "views");
  }
}

// The first state that "--dump-save" writes, loaded as a saved game, is a battle under way as the
// one it was written from would be: exploring, or in combat with a unit on turn and its ABP. The
// loaded battle saves itself (the demo's Ctrl+S) for the test to read its state; no team is the
// computer's, whose turn would refuse the save.
TEST_F(QuillanProgram, ADumpedBattleLoadsAsAPlayableOne) {
  const struct {
    const char* Name;
    std::vector<std::string> Options;
    bool Combat;
  } Cases[] = {{"explore", {"--ai-teams", "0"}, false}, {"combat", {"--combat", "--ai-teams", "0"}, true}};
  const std::vector<std::pair<std::string, std::string>> Env = {{"QUILLAN_RANDOM_SEED", "7"},
                                                                {"QUILLAN_FRAME_STEP", "0.0333"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Folder = Dir / C.Name;
    std::filesystem::create_directory(Folder);
    const std::string Dump = Folder + "/dump.json", Demo = Folder + "/demo.json";
    TProgramRun R = RunQuillan(Folder, With(With(SmallBattle, C.Options), {"--dump-save", Dump}), Env, 600);
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    tavrel::testing::WriteFile(
        Demo, R"([{"do":"wait","s":0.3},{"do":"key","key":"ctrl+s","hold":0.3},{"do":"key","key":"ctrl+q"}])");
    R = RunQuillan(Folder, {"--load", Dump, "--geometry", "320x180", "--demo", Demo}, Env, 600);
    ASSERT_EQ(R.ExitCode, 0) << R.Output;
    const nlohmann::json Saved = nlohmann::json::parse(tavrel::testing::ReadFile(Folder + "/config/quillan/save.json"));
    const nlohmann::json& Battle = Saved.at("battle");
    EXPECT_TRUE(Battle.at("started").get<bool>());
    EXPECT_EQ(Battle.at("combat").get<bool>(), C.Combat);
    ASSERT_TRUE(Battle.contains("currentUnit")) << Battle.dump(1);
    const std::string Current = Battle.at("currentUnit").get<std::string>();
    int32_t Ap = -1;
    for (const nlohmann::json& U : Saved.at("units"))
      if (U.at("name").get<std::string>() == Current) Ap = U.at("ap").get<int32_t>();
    EXPECT_GT(Ap, 0) << Current;
    EXPECT_EQ(Battle.at("turn").get<int32_t>(), C.Combat ? 1 : 0);
  }
}

// The README's example, its command line and its demo script, plays every step of the script in
// the generated battle (none unknown or skipped), walks, starts the combat and ends the program
// with its Ctrl+Q.
TEST_F(QuillanProgram, TheReadmesDemoScriptPlaysAndQuits) {
  const std::string Readme = tavrel::testing::ReadFile(std::string(TAVREL_SOURCE_DIR) + "/README.md");
  const size_t From = Readme.find("```json\n");
  ASSERT_NE(From, std::string::npos) << "no example script in the README";
  const size_t To = Readme.find("\n```", From + 8);
  ASSERT_NE(To, std::string::npos);
  const std::string Script = Readme.substr(From + 8, To - From - 8);
  tavrel::testing::WriteFile(Dir / "demo.json", Script);
  // The command: the last "`quillan ...`" before the script, its words split at blanks (the
  // README's text wraps between them).
  const size_t Command = Readme.rfind("`quillan ", From);
  ASSERT_NE(Command, std::string::npos) << "no example command in the README";
  const size_t CommandEnd = Readme.find('`', Command + 1);
  ASSERT_LT(CommandEnd, From);
  std::vector<std::string> Arguments;
  std::istringstream Words(Readme.substr(Command + 9, CommandEnd - Command - 9));
  for (std::string W; Words >> W;) Arguments.push_back(W);
  ASSERT_NE(std::find(Arguments.begin(), Arguments.end(), "demo.json"), Arguments.end());
  const TProgramRun R = RunQuillan(Dir.Path(), With(Arguments, {"--geometry", "320x180"}),
                                   {{"QUILLAN_RANDOM_SEED", "7"}, {"QUILLAN_FRAME_STEP", "0.0333"}}, 600);
  ASSERT_EQ(R.ExitCode, 0) << R.Output.substr(R.Output.size() > 4000 ? R.Output.size() - 4000 : 0);
  for (const std::string& L : CategoryLines(R.Output, "Demo")) ADD_FAILURE() << L;
  // The click walked the selected unit; F9 started the combat.
  const std::vector<std::string> Battle = CategoryLines(R.Output, "Battle");
  EXPECT_TRUE(std::any_of(Battle.begin(), Battle.end(),
                          [](const std::string& L) { return L.find(" jde na [") != std::string::npos; }));
  EXPECT_NE(std::find(Battle.begin(), Battle.end(), "Boj zahájen ručně: váš tým jedná první."), Battle.end());
}

#if !defined(_WIN32)
// Ctrl+S past the process's file-size limit ("ulimit -f") does not end the game by its signal:
// the save fails, the old save stays whole and no temporary file is left. The same run without
// the limit saves (51 kB, more than the limit of 32 KiB; the output before is 10 kB).
// (Windows has no file-size limit of a process.)
TEST_F(QuillanProgram, ASavePastTheFileSizeLimitFailsAndKeepsTheOldSave) {
  tavrel::testing::WriteFile(
      Dir / "demo.json", R"([{"do":"wait","s":0.3},{"do":"key","key":"ctrl+s","hold":0.3},{"do":"key","key":"ctrl+q"}])");
  for (const char* Limit : {"32", "unlimited"}) {
    SCOPED_TRACE(Limit);
    const std::string Config = Dir / "config/quillan";
    std::filesystem::create_directories(Config);
    tavrel::testing::WriteFile(Config + "/save.json", "old");
    const TProgramRun R =
        RunQuillan(Dir.Path(), With(SmallBattle, {"--ai-teams", "0", "--demo", "demo.json"}),
                   {{"QUILLAN_RANDOM_SEED", "7"}, {"QUILLAN_FRAME_STEP", "0.0333"}}, 600,
                   {"/bin/sh", "-c", std::string("ulimit -f ") + Limit + " && exec \"$@\"", "sh"});
    ASSERT_EQ(R.ExitCode, 0) << R.Output.substr(R.Output.size() > 4000 ? R.Output.size() - 4000 : 0);
    const bool Saved = R.Output.find("Save: Hra uložena do tavrel-config:/save.json") != std::string::npos;
    EXPECT_EQ(Saved, Limit == std::string("unlimited"));
    const std::string Contents = tavrel::testing::ReadFile(Config + "/save.json");
    if (Saved) EXPECT_GT(Contents.size(), 32768u);
    else EXPECT_EQ(Contents, "old");
    std::vector<std::string> Left;
    for (const auto& E : std::filesystem::directory_iterator(Config)) Left.push_back(E.path().filename().string());
    EXPECT_EQ(Left, std::vector<std::string>{"save.json"});
  }
}
#endif

// A saved game whose map has no cell is damaged: "--load" says so and starts the default map, as
// for any save that cannot be read.
TEST_F(QuillanProgram, ASavedGameOnAMapWithoutCellsStartsTheDefaultMap) {
  tavrel::testing::WriteFile(Dir / "save.json", R"({"format": 1, "map": ["; nic"], "units": [], "battle": {}})");
  const TProgramRun R = RunQuillan(Dir.Path(), {"--load", "save.json", "--screenshot", "s.png", "--geometry", "320x180"},
                                   {{"QUILLAN_RANDOM_SEED", "7"}}, 600);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_NE(R.Output.find("Save: Načtení selhalo: Uložená hra je poškozená: mapa nemá žádné pole\r\n"),
            std::string::npos)
      << R.Output;
  EXPECT_NE(R.Output.find("Map: Načtena mapa tavrel-data:/maps/map02.txt (28x18, pater: 2)"), std::string::npos);
  EXPECT_NE(R.Output.find("Screenshot: Uložen do s.png"), std::string::npos);
}

// Computer teams play to a winner while the demo waits; its Ctrl+Q ends the program. Two runs
// with the same seeds, side by side, tell the same battle. Each idle step gives up after two
// minutes of game time and ends at once when there is a winner; Ctrl+Q has to come before the
// result screen (which takes every press) 2 s after the winner, so at half-second frames there
// are as many idle steps as this battle needs and at most two more: map 7's battle is won in the
// eighth.
TEST_F(QuillanProgram, DemoPlaysAComputerBattleToItsWinner) {
  tavrel::testing::AllowTestSeconds(1200);  // (minutes under the sanitizers; each run may take 540 s)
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
