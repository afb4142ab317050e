// Quillan, a turn-based tactics game on the Tavrel engine.
#include <string>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "game/views/GameStartup.h"
#include "program/TavrelInitialize.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformSDL.h"

namespace {

using namespace tavrel;

// The game's identity first, then its main window (3/4 of the screen until the window options
// say otherwise, opened later), the standard options, the log and the release initialisation.
void ProjectInfoInitialize() {
  SetApplicationName("quillan");
  ApplicationProperties()->SetCaption("Quillan");
  ApplicationProperties()->SetVersion("0.1");
  quillan::CreateMainWindow();
  // The sound options, the window options, then the application's own (--help and --version
  // stop here). Options nobody knows stay in Parameters for the later parsers.
  Application().ParseStandardParameters();
  quillan::StartGameLog();
  ApplicationProperties()->InitializeRelease();
}

}  // namespace

int main() {
  int ExitCode = 0;
  try {
    // The arguments come from the process's command line, in UTF-8 on every platform.
    TavrelInitialize();
    // Stopping the program (--help, --version, a refused exception dialog) comes back here, so
    // that everything is finalised in order instead of by exit-time destructors.
    Application().Halt = [](int Code) { throw EApplicationHalt{Code}; };
    ProjectInfoInitialize();
    quillan::StartupUnitInit();
    quillan::ApplyTestEnvironment();
    // A "--map" that does not read: with a display the game shows why in its menu; a run without
    // one, or one that was to end by itself, ends here.
    const std::string MapProblem = quillan::StartMapProblem();
    if (!MapProblem.empty() && (!WindowDisplayAvailable() || quillan::RunEndsByItself())) {
      ShowWarning(MapProblem);
      ExitCode = 1;
    } else if (WindowDisplayAvailable() || quillan::RunEndsByItself()) {
      // Without a display the game draws offscreen (headless EGL), which only makes sense for a
      // run that ends by itself.
      Application().MainWindow()->ShowAndRunLoop();
      ExitCode = Application().ExitCode();
    } else {
      ShowWarning("Chybí displej; bez něj quillan běží jen s volbou, která běh ukončí.");
      ExitCode = 1;
    }
  } catch (const EApplicationHalt& Halt) {
    ExitCode = Halt.ExitCode;
  } catch (const std::exception& E) {
    ShowWarning(ExceptionMessageText(E));
    ExitCode = 1;
  }
  quillan::FinalizeStartup();
  TavrelFinalize();
  return ExitCode;
}
