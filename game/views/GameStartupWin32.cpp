// The start-up's requests on Windows: the process's power throttling switched off, the 1 ms
// timer resolution, and the words that make hybrid-graphics drivers run the program on the
// discrete GPU, exported from the executable (this object is linked for DisablePowerThrottling).
#include "game/views/GameStartup.h"

#include "base/TavrelLog.h"
#include "window/platform/TavrelWindowPlatformWin32.h"

extern "C" {
__declspec(dllexport) int32_t NvOptimusEnablement = 1;
__declspec(dllexport) int32_t AmdPowerXpressRequestHighPerformance = 1;
}

namespace quillan {

void DisablePowerThrottling() {
  if (tavrel::SwitchOffPowerThrottling() == tavrel::psFailed)
    tavrel::LogWriteNoCategory("Úsporné omezování Windows se nepodařilo vypnout.");
}

void RequestTimerResolution() { tavrel::RequestMillisecondTimer(); }

}  // namespace quillan
