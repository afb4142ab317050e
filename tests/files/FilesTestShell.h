// The Linux tools some file-layer tests use to make or check their files (zip, gzip, msgfmt,
// openssl), run through the shell: on Linux directly, under wine as Unix programs, which wine
// starts from CreateProcessW. One implementation per platform (FilesTestShellPosix.cpp,
// FilesTestShellWin32.cpp), so that no test source meets windows.h.
#pragma once

#include <string>

namespace tavrel::testing {

// Whether this is the Windows program under wine.
bool UnderWine();
// Whether the shell and the tool of that name are there.
bool HaveShellTool(const std::string& Tool);
// A file name of the tests (UTF-8) as the shell sees it: under wine the Unix name of the
// Windows one ("C:/users/..." is a folder of the wine prefix).
std::string ShellPath(const std::string& Name);
// Runs the script with /bin/sh and waits for it, at most two minutes: its exit status, or -1 when
// it could not run or did not end in time.
int RunShell(const std::string& Script);

}  // namespace tavrel::testing
