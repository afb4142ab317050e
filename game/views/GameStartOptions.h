// The parameters that the menu, the squad set-up and the battle view hand to each other between
// battles, the four views, the quit and screenshot hooks through which a view ends the program or
// saves the window without knowing the window, and the lookup of the game's command-line options.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/TavrelStringUtils.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekCharacter.h"

namespace tavrel {
class TTavrelView;
}

namespace quillan {

class TViewMain;

struct TStartOptions {
  // Lines of a generated map in the map text format; preferred over MapFile by the battle.
  std::unique_ptr<tavrel::TTavrelStringList> GeneratedMap;
  // Map to load when no generated map is set; empty: the default map.
  std::string MapFile;
  // The seed that the generator used; 0: no generated map.
  uint32_t MapSeed = 0;
  // Saved game to load when the battle view starts; empty: a new battle.
  std::string LoadFile;
  TMapGenParams GenParams;
  // Era index 0 .. 3 (fantasy, medieval, modern, sci-fi).
  int32_t Era = 0;
  // The player's team made by the set-up view, or null.
  std::unique_ptr<TOwnedList<TCharacter>> Team;
  // Code of the character tier of new characters.
  std::string Tier = "pokrocily";
};

// The one record, made on first use with its defaults.
TStartOptions& StartOptions();

// Frees the generated map and forgets the map, the saved game and the map seed; the generator's
// parameters, the era, the team and the tier stay.
void ResetStartOptions();
// Frees the prepared team.
void FreeTeam();
// Module end: ResetStartOptions and FreeTeam.
void FinalizeStartOptions();

// The four views, made by ApplicationInitialize (null before).
extern TViewMain* ViewMain;
extern tavrel::TTavrelView* ViewMenu;
extern tavrel::TTavrelView* ViewSetup;
extern tavrel::TTavrelView* ViewLab;

// Set by the start-up: ends the program, saves the window's picture to a file.
extern std::function<void()> QuitHook;
extern std::function<void(const std::string& FileName)> ScreenshotHook;
// Call the hooks when they are set.
void RequestQuit();
void RequestScreenshot(const std::string& FileName);

// The game's options in Parameters() (after the standard parsers took theirs): a switch counts
// as a whole argument at a position above 0; an option with a value takes the following argument
// and counts only when it is not the last one. The first occurrence is taken.
bool OptionPresent(std::string_view Name);
bool OptionValue(std::string_view Name, std::string& Value);

}  // namespace quillan
