#include "TestWatchdogPlatform.h"

#include <windows.h>
#include <tlhelp32.h>

namespace tavrel::testing {

namespace {

std::string Utf8(const wchar_t* Text) {
  const int N = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  if (N <= 1) return "";
  std::string Result(static_cast<size_t>(N - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, -1, Result.data(), N, nullptr, nullptr);
  return Result;
}

// A thread's description (SetThreadDescription), looked up at run time: older systems lack it.
std::string Description(DWORD Id) {
  using TGetThreadDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  static const auto Get = [] {
    const HMODULE Kernel = GetModuleHandleW(L"kernelbase.dll");
    return Kernel ? reinterpret_cast<TGetThreadDescription>(
                        reinterpret_cast<void*>(GetProcAddress(Kernel, "GetThreadDescription")))
                  : nullptr;
  }();
  if (!Get) return "";
  const HANDLE Thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, Id);
  if (!Thread) return "";
  std::string Result;
  PWSTR Text = nullptr;
  if (SUCCEEDED(Get(Thread, &Text)) && Text) {
    Result = Utf8(Text);
    LocalFree(Text);
  }
  CloseHandle(Thread);
  return Result;
}

}  // namespace

// The threads of this process in the system's snapshot (Windows tells no state of them).
std::vector<TSystemThread> SystemThreads() {
  std::vector<TSystemThread> Threads;
  const HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (Snapshot == INVALID_HANDLE_VALUE) return Threads;
  THREADENTRY32 E{};
  E.dwSize = sizeof(E);
  const DWORD Process = GetCurrentProcessId();
  for (BOOL More = Thread32First(Snapshot, &E); More; More = Thread32Next(Snapshot, &E)) {
    if (E.th32OwnerProcessID != Process) continue;
    TSystemThread T;
    T.Id = E.th32ThreadID;
    T.Name = Description(E.th32ThreadID);
    Threads.push_back(T);
    E.dwSize = sizeof(E);
  }
  CloseHandle(Snapshot);
  return Threads;
}

uint64_t CurrentSystemThreadId() { return GetCurrentThreadId(); }

// (ExitProcess would wait for the loader's lock, which a hung thread may hold.)
void EndProcessWithFailure() {
  TerminateProcess(GetCurrentProcess(), 1);
  ExitProcess(1);
}

}  // namespace tavrel::testing
