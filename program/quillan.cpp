#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/TavrelParameters.h"
#include "base/TavrelUtils.h"
#include "program/TavrelInitialize.h"

namespace {

using namespace tavrel;

const char* const ApplicationName = "quillan";
const char* const Version = "0.1";

enum TStandardOption { soHelp, soVersion };

const std::vector<TCommandLineOption> StandardOptions = {
    {'h', "help", NoArgument},
    {'v', "version", NoArgument},
};

std::string HelpText() {
  const std::string Options = OptionDescription("-h / --help", "Print this help message and exit.") + "\r\n" +
                              OptionDescription("-v / --version", "Print the version number and exit.");
  return std::string(ApplicationName) + "\r\n\r\nAvailable command-line options:\r\n" + Options;
}

void StandardOptionProc(int32_t OptionNum, bool, const std::string&, const TSeparateArgs&, void*) {
  switch (OptionNum) {
    case soHelp:
      ShowInformation(HelpText());
      std::exit(0);
    case soVersion:
    {
      const std::string Line = std::string(ApplicationName) + " " + Version + "\n";
      std::fwrite(Line.data(), 1, Line.size(), stdout);
      std::exit(0);
    }
    default:
      throw EInternalError("ApplicationOptionProc: unhandled OptionNum");
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    tavrel::TavrelInitialize(argc, argv);
    // Options nobody knows stay in Parameters for the later parsers.
    Parameters().ParseOptions(StandardOptions, StandardOptionProc, nullptr, true);
  } catch (const std::exception& E) {
    ShowWarning(ExceptionMessageText(E));
    return 1;
  }
  return 0;
}
