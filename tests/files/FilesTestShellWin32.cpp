#include "files/FilesTestShell.h"

#include <cstdlib>
#include <string>

#include "base/TavrelWin32.h"

#include <windows.h>

namespace tavrel::testing {

namespace {

// Wine's own call for the Unix name of a Windows file name (nullptr outside wine).
using TUnixName = char* (*)(const wchar_t*);
TUnixName UnixNameCall() {
  static const TUnixName Call =
      reinterpret_cast<TUnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  return Call;
}

bool Exists(const std::wstring& Name) { return GetFileAttributesW(Name.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool UnderWine() { return UnixNameCall() != nullptr; }

bool HaveShellTool(const std::string& Tool) {
  return UnixNameCall() && Exists(L"Z:\\bin\\sh") &&
         (Exists(L"Z:\\usr\\bin\\" + Utf8ToWide(Tool)) || Exists(L"Z:\\bin\\" + Utf8ToWide(Tool)));
}

std::string ShellPath(const std::string& Name) {
  const TUnixName Call = UnixNameCall();
  if (!Call) return Name;
  char* Unix = Call(Utf8ToWide(Name).c_str());
  if (!Unix) return Name;
  const std::string Result = Unix;
  HeapFree(GetProcessHeap(), 0, Unix);
  return Result;
}

int RunShell(const std::string& Script) {
  if (!UnixNameCall()) return -1;
  // Wine gives no handle of a Unix process to wait on: the script is a file of its own, and it
  // leaves its exit status in another one when it ends.
  static int Counter = 0;
  const std::string Base = "Z:/tmp/tavrel-files-shell-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++Counter);
  const std::string ScriptFile = Base + ".sh", Status = Base + ".status";
  const std::wstring StatusW = Utf8ToWide(Status);
  DeleteFileW(StatusW.c_str());
  const std::string Text = "export PATH=/usr/local/bin:/usr/bin:/bin\n(\n" + Script + "\n)\necho $? > '" +
                           ShellPath(Status) + ".part' && mv '" + ShellPath(Status) + ".part' '" + ShellPath(Status) + "'\n";
  const HANDLE F = CreateFileW(Utf8ToWide(ScriptFile).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (F == INVALID_HANDLE_VALUE) return -1;
  DWORD Written = 0;
  WriteFile(F, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
  CloseHandle(F);
  std::wstring Line = L"/bin/sh " + Utf8ToWide(ShellPath(ScriptFile));
  STARTUPINFOW S{};
  S.cb = sizeof(S);
  PROCESS_INFORMATION P{};
  if (!CreateProcessW(L"Z:\\bin\\sh", Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &S, &P)) {
    DeleteFileW(Utf8ToWide(ScriptFile).c_str());
    return -1;
  }
  CloseHandle(P.hThread);
  CloseHandle(P.hProcess);
  int Result = -1;
  for (const ULONGLONG End = GetTickCount64() + 120000; GetTickCount64() < End; Sleep(20)) {
    const HANDLE R = CreateFileW(StatusW.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (R == INVALID_HANDLE_VALUE) continue;
    char Buffer[16] = {};
    DWORD Read = 0;
    ReadFile(R, Buffer, sizeof(Buffer) - 1, &Read, nullptr);
    CloseHandle(R);
    Result = std::atoi(Buffer);
    break;
  }
  DeleteFileW(StatusW.c_str());
  DeleteFileW(Utf8ToWide(ScriptFile).c_str());
  return Result;
}

}  // namespace tavrel::testing
