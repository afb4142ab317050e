/*
 * Lets a Windows program under wine use the Unix shell, finding tools through drive Z:.
 */
#include "files/FilesTestShell.h"

#include <string>

#include "WineTestUtils.h"
#include "base/TavrelWin32.h"

#include <windows.h>

namespace tavrel::testing {

namespace {

bool Exists(const std::wstring& Name) { return GetFileAttributesW(Name.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool UnderWine() { return RunningUnderWine(); }

bool HaveShellTool(const std::string& Tool) {
  // Outside wine the first test fails and no path is probed.
  return RunningUnderWine() && Exists(L"Z:\\bin\\sh") &&
         (Exists(L"Z:\\usr\\bin\\" + Utf8ToWide(Tool)) || Exists(L"Z:\\bin\\" + Utf8ToWide(Tool)));
}

std::string ShellPath(const std::string& Name) {
  const std::string Unix = UnixFileName(Name);
  return Unix.empty() ? Name : Unix;
}

int RunShell(const std::string& Script) {
  TUnixShellCommand Command("export PATH=/usr/local/bin:/usr/bin:/bin\n" + Script, 120);
  // 130000 ms outlasts the command's own 120 s by 10 s, so that limit is reached first.
  return Command.Wait(130000);
}

}  // namespace tavrel::testing
