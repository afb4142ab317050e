// What the test watchdog (tests/TestWatchdog.cpp) needs of the system, one implementation per
// platform (TestWatchdogPosix.cpp, TestWatchdogWin32.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::testing {

// A thread of this process as the system lists it: its id, its state and what it waits in (where
// the system tells), and its name.
struct TSystemThread {
  uint64_t Id = 0;
  std::string State;
  std::string Name;
};

std::vector<TSystemThread> SystemThreads();
// The system's id of the calling thread (the one SystemThreads lists).
uint64_t CurrentSystemThreadId();
// Ends the process at once with exit code 1, whatever its other threads do.
[[noreturn]] void EndProcessWithFailure();

}  // namespace tavrel::testing
