/*
 * Keeps the choices for the next battle in one function-local record, beside view pointers and
 * hooks that start empty. The reset functions clear its members in place, so references obtained
 * from StartOptions stay valid.
 */
#include "game/views/GameStartOptions.h"

#include "base/TavrelParameters.h"

namespace quillan {

using namespace tavrel;

TViewMain* ViewMain = nullptr;
TTavrelView* ViewMenu = nullptr;
TTavrelView* ViewSetup = nullptr;
TTavrelView* ViewLab = nullptr;

std::function<void()> QuitHook;
std::function<void(const std::string& FileName)> ScreenshotHook;

TStartOptions& StartOptions() {
  static TStartOptions Options = [] {
    TStartOptions O;
    DefaultMapGenParams(O.GenParams);
    return O;
  }();
  return Options;
}

void ResetStartOptions() {
  TStartOptions& O = StartOptions();
  O.GeneratedMap.reset();
  O.MapFile.clear();
  O.LoadFile.clear();
  O.MapSeed = 0;
}

void FreeTeam() { StartOptions().Team.reset(); }

void FinalizeStartOptions() {
  ResetStartOptions();
  FreeTeam();
}

void RequestQuit() {
  if (QuitHook) QuitHook();
}

void RequestScreenshot(const std::string& FileName) {
  if (ScreenshotHook) ScreenshotHook(FileName);
}

bool OptionPresent(std::string_view Name) { return Parameters().IndexOf(Name) > 0; }

bool OptionValue(std::string_view Name, std::string& Value) {
  const int32_t I = Parameters().IndexOf(Name);
  // Position 0 is the program itself. With four arguments, a name at 2 takes argument 3, while one
  // at 3 has no value. On failure Value is left unchanged.
  if (I <= 0 || I >= Parameters().Count() - 1) return false;
  Value = Parameters()[I + 1];
  return true;
}

}  // namespace quillan
