// The start-up's requests on Linux: no power throttling of processes to switch off, no coarse
// system timer; the words for hybrid-graphics drivers are exported from the executable.
#include "game/views/GameStartup.h"

extern "C" {
__attribute__((visibility("default"), used)) int32_t NvOptimusEnablement = 1;
__attribute__((visibility("default"), used)) int32_t AmdPowerXpressRequestHighPerformance = 1;
}

namespace quillan {

void DisablePowerThrottling() {}

void RequestTimerResolution() {}

}  // namespace quillan
