// The saved game "save.json": one battle in progress with its map lines, units, battle state (the
// object layer inside), the AI director's state with the AI seed and difficulty, and the camera
// view; written with two-blank indentation, checked on reading, and the one restore of a battle
// from it (the battle view and the tests both use it).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/TavrelExceptions.h"
#include "base/TavrelStringUtils.h"
#include "game/rules/DorvekData.h"

namespace tavrel {
class TComponent;
class TTavrelTransform;
}  // namespace tavrel

namespace quillan {

class TGridMap;
class TBattle;
class TAIController;
class TOrbitCamera;

// A saved game that cannot be restored: not a JSON object, another version, a missing part, or
// a damaged one (Czech messages).
using tavrel::Exception;
TAVREL_EXCEPTION(ESavedGameError, Exception);

inline constexpr int32_t SaveFormatVersion = 1;
// "tavrel-config:/save.json".
std::string SaveFileUrl();
bool SaveGameExists();
// The saved game's file as the player reads it: its name, "save.json" (the folder is the
// configuration folder, the log's).
std::string SaveFileDisplayName();

// The operating system's reason in an error of the file layer, whose messages name the file in
// double quotes and put the reason after them ("Cannot write file "…": Permission denied" gives
// "Permission denied"); empty when the message names none.
std::string FileErrorCause(const std::exception& Error);
// The player's text of a file that could not be written: "soubor „Name“ nelze zapsat", then the
// system's reason in parentheses when the error names one.
std::string FileWriteProblem(const std::string& Name, const std::exception& Error);
// The player's text of a file at Url that could not be read: "soubor „Url“ neexistuje", "„Url“ je
// složka, ne soubor", else "soubor „Url“ nelze přečíst" with the system's reason in parentheses.
std::string FileReadProblem(const std::string& Url, const std::exception& Error);

// What the battle's look was chosen from, kept in the "view" object ("lookSeed", "time"), so that
// a loaded battle has the time of day, the lights and the darkness it was saved with.
struct TSavedLook {
  uint32_t Seed = 0;  // the seed of the time of day and of the night lights
  std::string Time;  // the time of day's option name ("noon"); empty: chosen from Seed
};

// The document (the caller owns it). AI, Camera and Look may be nil: their keys are left out.
TDorvekJson BuildSaveJson(const TGridMap& Map, const TBattle& Battle, const TAIController* AI, int32_t Level,
                          const TOrbitCamera* Camera, const TSavedLook* Look = nullptr);
// Builds, formats and writes the document (a failed write keeps the old file and raises the URL
// layer's error), then logs "Hra uložena do " + Url under "Save".
void SaveGameToFile(const std::string& Url, const TGridMap& Map, const TBattle& Battle, const TAIController* AI,
                    int32_t Level, const TOrbitCamera* Camera, const TSavedLook* Look = nullptr);
// The look of the document's "view"; false for a save without it (one written before the look
// was kept), which leaves Look as it is.
bool SavedLookFromJson(const TDorvekJson& Document, TSavedLook& Look);
// Reads and checks a saved game before anything is built from it: ESavedGameError for a file that
// cannot be read (FileReadProblem) and for a document that is no object, of another format,
// incomplete or damaged (a map without a cell, team numbers
// outside 1..9, a unit outside the saved map, a number beyond the range of a double, text that is no
// JSON or is cut off, with its line and column).
TDorvekJson LoadSaveFile(const std::string& Url);
// Reads the saved game at Url and restores it once without a view (nothing of a running battle is
// touched), so that a save that cannot be restored is found before the player's game is given
// up. A save that is damaged anywhere raises ESavedGameError "Uložená hra je poškozená: ...".
void CheckSavedGame(const std::string& Url);
// The document's "map" lines (none when "map" is not an array).
void SaveMapLines(const TDorvekJson& Document, tavrel::TTavrelStringList& Lines);
// ESavedGameError "Uložená hra je poškozená: ..." for team numbers outside 1..9 ("winner"
// 0..9) or a unit whose cell lies outside the map of the saved lines.
void CheckSavedBattle(const TDorvekJson& Document, const TGridMap& Map);

// A battle rebuilt from a saved game; the members go in reverse order (controller, battle, map).
struct TRestoredBattle {
  TRestoredBattle();
  ~TRestoredBattle();
  TRestoredBattle(TRestoredBattle&&) noexcept;
  TRestoredBattle& operator=(TRestoredBattle&&) noexcept;

  std::unique_ptr<TGridMap> Map;
  std::unique_ptr<TBattle> Battle;
  std::unique_ptr<TAIController> AI;
  int32_t Era = 0;
  int32_t Level = 0;  // the floor the view shows
};

struct TRestoreOptions {
  // The era when the saved battle names none.
  int32_t Era = 0;
  // The start-up option's AI seed; 0: the saved "aiSeed", else a fresh one.
  uint32_t AISeed = 0;
  std::string BehaviorsUrl = "tavrel-data:/ai/behaviors.json";
  // Restored from the "view" object when it has "yaw"; may be nil.
  TOrbitCamera* Camera = nullptr;
  // The map and the battle are made (the battle's era set): the caller builds its world, installs
  // its callbacks and settings, and names the owner and parent of the units (both may stay nil).
  std::function<void(TRestoredBattle& Restored, tavrel::TComponent*& Owner, tavrel::TTavrelTransform*& Parent)>
      OnBattleMade;
  // The units are made (before the agents and the battle state).
  std::function<void(TRestoredBattle& Restored)> OnUnitsMade;
  // A trial (the check before a load): the battle and its AI write nothing into the log, which
  // would tell of a load that has not happened.
  bool Quiet = false;
};

// Map, battle, units, agents, battle state, AI state, difficulty, view, in this order. A failure
// frees what was built and raises (ESavedGameError, the rules' or the AI's error).
TRestoredBattle RestoreSavedBattle(const TDorvekJson& Document, const TRestoreOptions& Options);

}  // namespace quillan
