// Quillan, a turn-based tactics game on the Tavrel engine.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/TavrelSoundEngine.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "base/TavrelUtils.h"
#include "program/TavrelInitialize.h"

namespace {

using namespace tavrel;

enum TStandardOption { soHelp, soVersion, soLogFile };

const std::vector<TCommandLineOption> StandardOptions = {
    {'h', "help", NoArgument},
    {'v', "version", NoArgument},
    {0, "log-file", RequiredArgument},
};

std::string HelpText() {
  const std::string Options = OptionDescription("-h / --help", "Print this help message and exit.") + "\r\n" +
                              OptionDescription("-v / --version", "Print the version number and exit.") + "\r\n" +
                              OptionDescription("--log-file FILE-NAME", "Write log to given file.");
  return ApplicationName() + "\r\n\r\nAvailable command-line options:\r\n" + Options + "\r\n" +
         SoundEngine().ParseParametersHelp();
}

void StandardOptionProc(int32_t OptionNum, bool, const std::string& Argument, const TSeparateArgs&, void*) {
  switch (OptionNum) {
    case soHelp:
      ShowInformation(HelpText());
      std::exit(0);
    case soVersion:
    {
      const std::string Banner = ApplicationProperties()->VersionBanner() + "\n";
      std::fwrite(Banner.data(), 1, Banner.size(), stdout);
      std::exit(0);
    }
    case soLogFile:
      SetLogFileName(Argument);
      break;
    default:
      throw EInternalError("ApplicationOptionProc: unhandled OptionNum");
  }
}

// The game's identity first, then the standard options, the log and the release
// initialisation.
void ProjectInfoInitialize() {
  SetApplicationName("quillan");
  ApplicationProperties()->SetCaption("Quillan");
  ApplicationProperties()->SetVersion("0.1");
  // The sound engine takes its options first (the context opens only at the first sound).
  // Options nobody knows stay in Parameters for the later parsers.
  SoundEngine().ParseParameters();
  Parameters().ParseOptions(StandardOptions, StandardOptionProc, nullptr, true);
  LogStart();
  LogStart();  // does nothing once the first succeeded
  // The log file could not be created: its warning waits in the log's ring, so show it.
  if (!LogInitialized() && LogRingCount() > 0) ShowWarning(StripTrailingNewline(LogRingLine(0)));
  ApplicationProperties()->InitializeRelease();
}

}  // namespace

int main(int argc, char** argv) {
  int ExitCode = 0;
  try {
    TavrelInitialize(argc, argv);
    ProjectInfoInitialize();
  } catch (const std::exception& E) {
    ShowWarning(ExceptionMessageText(E));
    ExitCode = 1;
  }
  TavrelFinalize();
  return ExitCode;
}
