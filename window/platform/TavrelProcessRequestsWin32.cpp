// What the program asks of Windows for its process at start: no power throttling, a fine timer.
#include "window/platform/TavrelWindowPlatformWin32.h"

#include <windows.h>
#include <mmsystem.h>

namespace tavrel {

namespace {
// The ProcessPowerThrottling information class and its record, as SetProcessInformation takes
// them (declared here: older headers lack them).
constexpr int ProcessPowerThrottlingClass = 4;
struct TPowerThrottlingState {
  ULONG Version;
  ULONG ControlMask;
  ULONG StateMask;
};
static_assert(sizeof(TPowerThrottlingState) == 12);
using TSetProcessInformation = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
}  // namespace

TPowerThrottlingSwitch SwitchOffPowerThrottling() {
  HMODULE Kernel = GetModuleHandleW(L"kernel32.dll");
  auto Set = Kernel ? reinterpret_cast<TSetProcessInformation>(
                          reinterpret_cast<void*>(GetProcAddress(Kernel, "SetProcessInformation")))
                    : nullptr;
  if (!Set) return psUnavailable;
  // Version 1; the execution speed (1) and the timer resolution (4) controlled, both off.
  TPowerThrottlingState State{1, 1 | 4, 0};
  return Set(GetCurrentProcess(), ProcessPowerThrottlingClass, &State, sizeof(State)) ? psSwitchedOff : psFailed;
}

bool RequestMillisecondTimer() { return timeBeginPeriod(1) == TIMERR_NOERROR; }

}  // namespace tavrel
