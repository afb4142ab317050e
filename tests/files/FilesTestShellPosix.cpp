#include "files/FilesTestShell.h"

#include <sys/wait.h>

#include <cstdlib>

namespace tavrel::testing {

bool UnderWine() { return false; }

bool HaveShellTool(const std::string& Tool) {
  return std::system(("command -v '" + Tool + "' >/dev/null 2>&1").c_str()) == 0;
}

std::string ShellPath(const std::string& Name) { return Name; }

int RunShell(const std::string& Script) {
  const int Status = std::system(Script.c_str());
  return Status != -1 && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

}  // namespace tavrel::testing
