// The game program on the data it ships with (the data folder the build puts beside it), run as
// children side by side without a display, once per screen with the option that saves it and
// quits: the menu, the team set-up, the hand-made map, a generated battle of each era, the
// character lab, the loading and the result screen. Each run ends by itself, saves its picture
// and logs nothing about a file that is missing or cannot be read. The menu, the set-up and a
// generated battle at noon match their reviewed pictures, the same files for the Linux program
// (without a display) and the Windows one (a real window, under wine on Xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "game/rules/DorvekData.h"
#include "files/TavrelUriUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "program/QuillanProgramTestUtils.h"
#include "render/RenderTestUtils.h"

namespace {

using namespace tavrel;
using namespace tavrel::testing;
using quillan::EraCount;
using quillan::EraIds;
using quillan::EraNames;

// The children's fixed seeds and frame step.
const std::vector<std::pair<std::string, std::string>> ShippedRunEnv = {{"QUILLAN_RANDOM_SEED", "7"},
                                                                        {"QUILLAN_FRAME_STEP", "0.0333"}};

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
  for (const std::string& L : ProgramLines(Output)) {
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
  std::string Reference = {};  // the reviewed picture in the views' test data; empty: none
};

TEST(QuillanProgramViews, EveryScreenOnTheShippedDataSavesItsPictureWithoutAMissingFile) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  const std::vector<std::string> Generated = {"--gen", "--gen-seed", "5", "--gen-size", "16x12"};
  const std::string Map02 = "tavrel-data:/maps/map02.txt";
  std::vector<TScreenRun> Runs = {
      {"menu", {"--screenshot-menu"}, "", "", "program-menu"},
      {"setup", {"--screenshot-setup"}, "", "", "program-setup"},
      {"lab", {"--screenshot-lab"}, "", ""},
      {"map02", {"--map", Map02, "--screenshot"}, "Fantasy", "fantasy"},
      {"loading", {"--map", Map02, "--screenshot-loading"}, "Fantasy", "fantasy"},
      {"gen-noon", {"--gen", "--gen-seed", "7", "--time", "noon", "--screenshot"}, "Fantasy", "fantasy",
       "program-gen-noon"},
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
    Pids.push_back(StartQuillan(Dir / Run.Name, A, ShippedRunEnv));
  }
  for (size_t I = 0; I < Runs.size(); ++I) {
    const TScreenRun& Run = Runs[I];
    SCOPED_TRACE(Run.Name);
    const TProgramRun R = WaitQuillan(Pids[I], Dir / Run.Name, 600);
    const int ExitCode = R.ExitCode;
    const std::string& Output = R.Output;
    const std::string Tail = Output.substr(Output.size() > 4000 ? Output.size() - 4000 : 0);
    EXPECT_EQ(ExitCode, 0) << Tail;
    for (const std::string& L : MissingFileLines(Output)) ADD_FAILURE() << L;
    if (!Run.Era.empty()) {
      EXPECT_NE(Output.find("Battle: Bitva začíná (" + Run.Era + ")"), std::string::npos) << Tail;
      const std::vector<std::string> Lines = ProgramLines(Output);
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
    if (!Run.Reference.empty())
      tavrel::testing::ExpectMatchesReference(dynamic_cast<const TRGBImage&>(*Shot), Run.Reference, "views");
  }
}

}  // namespace
