// Quillan, a turn-based tactics game on the Tavrel engine.
#include <memory>
#include <string>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "program/TavrelInitialize.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformSDL.h"

namespace {

using namespace tavrel;

// The game's identity first, then its main window (configured by the window options, opened
// later), the standard options, the log and the release initialisation.
void ProjectInfoInitialize(std::unique_ptr<TTavrelWindow>& MainWindow) {
  SetApplicationName("quillan");
  ApplicationProperties()->SetCaption("Quillan");
  ApplicationProperties()->SetVersion("0.1");
  MainWindow = std::make_unique<TTavrelWindow>();
  Application().SetMainWindow(MainWindow.get());
  // The sound options, the window options, then the application's own (--help and --version
  // stop here). Options nobody knows stay in Parameters for the later parsers.
  Application().ParseStandardParameters();
  LogStart();
  LogStart();  // does nothing once the first succeeded
  // The log file could not be created: its warning waits in the log's ring, so show it.
  if (!LogInitialized() && LogRingCount() > 0) ShowWarning(StripTrailingNewline(LogRingLine(0)));
  ApplicationProperties()->InitializeRelease();
}

}  // namespace

int main(int argc, char** argv) {
  int ExitCode = 0;
  std::unique_ptr<TTavrelWindow> MainWindow;
  try {
    TavrelInitialize(argc, argv);
    ProjectInfoInitialize(MainWindow);
    // With a display the game runs in its window until it is closed; without one there is
    // nothing to show.
    if (WindowDisplayAvailable()) {
      MainWindow->ShowAndRunLoop();
      ExitCode = Application().ExitCode();
    }
  } catch (const std::exception& E) {
    ShowWarning(ExceptionMessageText(E));
    ExitCode = 1;
  }
  MainWindow.reset();
  TavrelFinalize();
  return ExitCode;
}
