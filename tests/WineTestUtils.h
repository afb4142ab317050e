// What the Windows tests need of wine (tests/WineTestUtilsWin32.cpp, compiled apart so that no test
// source meets windows.h): telling wine from Windows, the Unix names of Windows files, and commands
// of a Unix shell started from a Windows process. Under wine a Windows program's Unix libraries
// (Mesa among them) read the Unix environment that wine started with: a child that must see other
// variables there is started as a new wine from such a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavrel::testing {

// A word of a POSIX shell command line: Text in single quotes.
inline std::string ShellQuoted(const std::string& Text) {
  std::string Result = "'";
  for (const char C : Text) {
    if (C == '\'')
      Result += "'\\''";
    else
      Result += C;
  }
  return Result + "'";
}

#if defined(_WIN32)

// Whether this Windows process runs under wine (its ntdll exports wine_get_version).
bool RunningUnderWine();

// The Unix name of a Windows file or folder name (UTF-8, either delimiter) under wine; "" when
// not under wine or wine has none.
std::string UnixFileName(const std::string& WindowsName);

// A command of /bin/sh on wine's Unix side, started from this Windows process by CreateProcessW.
// Wine gives no handle to wait on a Unix process: the shell writes the command's exit code into a
// file of a temporary folder of its own, which Ended() looks for. The folder goes with the object.
// A command still running after TimeLimitSeconds (or when the running test's time is up, see
// tests/TestWatchdog.h) is ended by timeout(1), its exit code 124 (137 when it had to be killed).
class TUnixShellCommand {
 public:
  explicit TUnixShellCommand(const std::string& Command, int TimeLimitSeconds = 300);
  ~TUnixShellCommand();
  TUnixShellCommand(const TUnixShellCommand&) = delete;
  TUnixShellCommand& operator=(const TUnixShellCommand&) = delete;

  // Whether the shell started (false also when not under wine).
  bool Started() const { return Started_; }
  // Whether the command has ended; ExitCode() then gives its exit code.
  bool Ended();
  // The exit code once ended, else -1.
  int ExitCode() const { return ExitCode_; }
  // Waits until the command ends, at most TimeoutMs, calling Idle (when given) every 10 ms
  // meanwhile: the exit code, or -1 when it did not start or end in time.
  int Wait(uint32_t TimeoutMs, const std::function<void()>& Idle = nullptr);

 private:
  std::string Folder_;
  bool Started_ = false;
  int ExitCode_ = -1;
};

#endif

}  // namespace tavrel::testing
