// The game's start: the main window at three quarters of the screen, and once its OpenGL context
// exists the preparation of the game (engine settings, the four views, the rules database, an
// optional generated map, the era) and the choice of the first view from the command line.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "game/battle/GameMapGen.h"

namespace quillan {
class TGridMap;
}

namespace tavrel {
class TTavrelWindow;
}

// Words that hybrid-graphics drivers look for to run the program on the discrete GPU.
extern "C" {
extern int32_t NvOptimusEnablement;
extern int32_t AmdPowerXpressRequestHighPerformance;
}

namespace quillan {

// Makes the main window, 3/4 of the screen in each dimension, the application's main window.
// Window options parsed later (--geometry, --fullscreen ...) override the size. The start-up
// keeps the window until FinalizeStartup.
tavrel::TTavrelWindow& CreateMainWindow();
// The last step of the program's initialisation: the log, the application's name and its
// initialise handler (ApplicationInitialize).
void StartupUnitInit();
// Starts the log (LogStart) and tells the player in Czech when it cannot: a configuration folder
// that cannot be made ends the start (EShortErrorMessage with the folder and, when a file stands
// in its way, that file); a log file that cannot be made is a warning, and the game goes on
// without its log.
void StartGameLog();
// The player's message of a configuration folder that cannot be made.
std::string ConfigFolderProblem(const std::string& Folder);
// The application's initialise handler, called once the main window has opened.
void ApplicationInitialize();
// Frees the views and the main window, then the start options.
void FinalizeStartup();

// "--gen-size WxH" into the generator's size: only a value with a lowercase "x" counts; a side
// that does not parse takes 28 or 18; sizes are clamped to the menu's 16..120 by 12..90.
void ApplyGenSizeOption(TMapGenParams& Params);

// What the start-up asks of the system (GameStartupPosix.cpp, GameStartupWin32.cpp): on Windows
// no power throttling of the process (a refusal is logged) and a 1 ms timer resolution; nothing
// on Linux, which has neither.
void DisablePowerThrottling();
void RequestTimerResolution();

// Whether the command line asks for a run that ends by itself (screenshots, a recording, the
// benchmark, the dump of a save, a demo script that presses Ctrl+Q): only then may the game run
// without a display.
bool RunEndsByItself();

// The player's message of a battle map that cannot be read, from the error of reading it ("Mapu
// „URL“ nelze načíst: ..."); a missing file and a folder say what "--map" wants.
std::string MapReadProblem(const std::string& Url, const std::exception& Error);
// A map without a cell (an empty file, or one of comments only, reads as 0 x 0) starts no battle:
// EGridMapError with the reason for MapReadProblem.
void CheckBattleMap(const TGridMap& Map);
// The message of the "--map" map (its last occurrence, as the battle view takes it) when it cannot
// be read; empty when there is none or it reads.
std::string StartMapProblem();

// Test variables: QUILLAN_RANDOM_SEED seeds the game's random generator in place of the clock;
// QUILLAN_FRAME_STEP makes the clock advance that many seconds per frame.
void ApplyTestEnvironment();

}  // namespace quillan
