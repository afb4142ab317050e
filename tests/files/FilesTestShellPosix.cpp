/*
 * Runs scripts with the system's own /bin/sh and passes file names on unchanged.
 */
#include "files/FilesTestShell.h"

#include <cstdlib>

#include "base/TavrelInternalPlatform.h"

namespace tavrel::testing {

bool UnderWine() { return false; }

bool HaveShellTool(const std::string& Tool) {
  return std::system(("command -v '" + Tool + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string ShellPath(const std::string& Name) { return Name; }

int RunShell(const std::string& Script) {
  const int Code = platform::RunProgram("/bin/sh", {"-c", Script}, {}, std::string(), 120);
  // Any negative result becomes -1; an exit status such as 2 passes unchanged.
  return Code < 0 ? -1 : Code;
}

}  // namespace tavrel::testing
