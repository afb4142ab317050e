// What the game tells a player whose files fail it, in Czech, from its own run: a configuration
// folder with a file in its place ends the start and names both; a log file that cannot be made
// leaves the game without its log and says so; a "--load" file that does not exist starts the
// default map and says which file is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/FilesTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "program/QuillanProgramTestUtils.h"

namespace {

using namespace tavrel;
using namespace tavrel::testing;

// The engine's English of the same failures, which the player is not to meet.
void ExpectNoEngineEnglish(const std::string& Output) {
  for (const char* English : {"Exception \"", "Cannot create", "Error when downloading", "Warning: Log:"})
    EXPECT_EQ(Output.find(English), std::string::npos) << English << " in:\n" << Output;
}

TEST(QuillanProgramMessages, TheStartTellsInCzechWhatKeepsItsConfigurationFolderOrLogFromBeingMade) {
  struct TCase {
    const char* What;
    const char* InTheWay;              // made under the configuration folder "config"
    bool IsFolder;                     // a folder there, else a file
    std::vector<std::string> Message;  // the parts of the Czech message, in order
    int ExitCode;                      // the run's, after a screenshot of the menu when it goes on
  };
  const TCase Cases[] = {
      {"a file where the folder belongs", "quillan", false,
       {"Složku nastavení „", "quillan", "“ nelze vytvořit: „",
        "“ je soubor, ne složka. Quillan do ní ukládá svůj záznam a uložené hry."},
       1},
      // The game goes on without its log.
      {"a folder where the log file belongs", "quillan/quillan.log", true,
       {"Záznam hry nelze zapsat do souboru „", "quillan.log“; hra poběží bez záznamu."}, 0},
  };
  std::string NoGL;
  const bool HaveGL = HeadlessGLAvailable(&NoGL);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    if (C.ExitCode == 0 && !HaveGL) continue;
    TTempDir Dir;
    const std::string InTheWay = Dir / (std::string("config/") + C.InTheWay);
    std::filesystem::create_directories(C.IsFolder ? InTheWay : Dir / "config");
    if (!C.IsFolder) WriteFile(InTheWay, "");
    // The log to its file, as a player's game writes it.
    const TProgramRun R =
        RunQuillan(Dir.Path(), {"--screenshot-menu", "m.png", "--geometry", "320x180"}, {{"TAVREL_LOG", ""}}, 600);
    EXPECT_EQ(R.ExitCode, C.ExitCode) << R.Output;
    size_t At = 0;
    for (const std::string& Part : C.Message) {
      At = R.Output.find(Part, At);
      if (At == std::string::npos) {
        ADD_FAILURE() << Part << " in:\n" << R.Output;
        break;
      }
    }
    ExpectNoEngineEnglish(R.Output);
  }
  if (!HaveGL) GTEST_SKIP() << "No headless OpenGL: " << NoGL << ": the run that goes on was left out";
}

TEST(QuillanProgramMessages, ALoadOfAMissingFileSaysItIsMissingAndStartsTheDefaultMap) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  TTempDir Dir;
  const TProgramRun R =
      RunQuillan(Dir.Path(), {"--load", "missing.json", "--screenshot", "s.png", "--geometry", "320x180"},
                 {{"QUILLAN_RANDOM_SEED", "7"}}, 600);
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_NE(R.Output.find("Save: Načtení selhalo: soubor „missing.json“ neexistuje\r\n"), std::string::npos)
      << R.Output;
  EXPECT_NE(R.Output.find("Map: Načtena mapa tavrel-data:/maps/map02.txt"), std::string::npos) << R.Output;
  ExpectNoEngineEnglish(R.Output);
}

}  // namespace
