#include "WineTestUtils.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestWatchdog.h"
#include "base/PlatformTestUtils.h"
#include "base/TavrelWin32.h"

namespace tavrel::testing {

bool RunningUnderWine() {
  const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
  return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

std::string UnixFileName(const std::string& WindowsName) {
  // kernel32's own export under wine: the name in memory of the process heap.
  using TGetUnixFileName = char*(CDECL*)(const wchar_t*);
  const HMODULE Kernel = GetModuleHandleW(L"kernel32.dll");
  const auto Get = Kernel ? reinterpret_cast<TGetUnixFileName>(
                                reinterpret_cast<void*>(GetProcAddress(Kernel, "wine_get_unix_file_name")))
                          : nullptr;
  if (!Get) return "";
  std::string Name = WindowsName;
  std::replace(Name.begin(), Name.end(), '/', '\\');
  char* Unix = Get(Utf8ToWide(Name).c_str());
  if (!Unix) return "";
  std::string Result = Unix;
  HeapFree(GetProcessHeap(), 0, Unix);
  return Result;
}

namespace {

// One argument of a command line as CreateProcessW's callee splits it (wine too, for a Unix
// program): in quotes, backslashes doubled before a quote and the quote escaped.
std::wstring QuotedArgument(const std::wstring& Arg) {
  std::wstring Line = L"\"";
  size_t Backslashes = 0;
  for (const wchar_t C : Arg) {
    if (C == L'\\') {
      ++Backslashes;
      continue;
    }
    Line.append(C == L'"' ? Backslashes * 2 + 1 : Backslashes, L'\\');
    Backslashes = 0;
    Line += C;
  }
  Line.append(Backslashes * 2, L'\\');
  return Line + L'"';
}

std::filesystem::path WindowsPath(const std::string& Name) { return std::filesystem::path(Utf8ToWide(Name)); }

}  // namespace

TUnixShellCommand::TUnixShellCommand(const std::string& Command, int TimeLimitSeconds) {
  if (!RunningUnderWine()) return;
  Folder_ = MakeTempDir("tavrel-unix-shell-");
  const std::string UnixFolder = UnixFileName(Folder_);
  if (UnixFolder.empty()) return;
  // The code is written under another name and then renamed: a file seen holds all of it.
  const std::string Part = ShellQuoted(UnixFolder + "/exit-code.part");
  const std::string Script = "timeout -k 5 " + std::to_string(WithinTestTime(TimeLimitSeconds)) + " /bin/sh -c " +
                             ShellQuoted(Command) + " </dev/null; echo $? > " + Part + " && mv " + Part + " " +
                             ShellQuoted(UnixFolder + "/exit-code");
  std::wstring Line = L"/bin/sh -c " + QuotedArgument(Utf8ToWide(Script));
  STARTUPINFOW Startup{};
  Startup.cb = sizeof(Startup);
  PROCESS_INFORMATION Process{};
  Started_ = CreateProcessW(L"Z:\\bin\\sh", Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                            &Process);
  if (!Started_) return;
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
}

TUnixShellCommand::~TUnixShellCommand() {
  if (Folder_.empty()) return;
  std::error_code Error;
  std::filesystem::remove_all(WindowsPath(Folder_), Error);
}

bool TUnixShellCommand::Ended() {
  if (ExitCode_ >= 0) return true;
  if (!Started_) return false;
  std::ifstream In(WindowsPath(Folder_ + "/exit-code"));
  int Code = -1;
  if (!(In >> Code)) return false;
  ExitCode_ = Code;
  return true;
}

int TUnixShellCommand::Wait(uint32_t TimeoutMs, const std::function<void()>& Idle) {
  const ULONGLONG End = GetTickCount64() + TimeoutMs;
  while (Started_ && !Ended() && GetTickCount64() < End) {
    if (Idle) Idle();
    ::Sleep(10);
  }
  return ExitCode_;
}

}  // namespace tavrel::testing
