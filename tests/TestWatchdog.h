// The watchdog of the test executables' own main (tests/TestMain.cpp): a test that runs longer
// than its time limit is reported by its full name, with the threads of the process (those that
// the test helpers name here among them), and the process ends with a failure, so that a hang
// names itself in minutes instead of running into CTest's timeout. The limit is 120 seconds,
// TAVREL_TEST_TIMEOUT=<seconds> sets another (0: none), and a long test raises its own with
// AllowTestSeconds. The helpers' threads are named with TTestThreadName, and TTestThread bounds
// their joins.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tavrel::testing {

// The time limit of the running test in seconds (0: none).
int TestTimeLimitSeconds();
// The seconds left to the running test before its limit, less a few for the report (at least 1;
// 0: no limit): the bound of a child that the test waits for, so that the child is ended before
// the test is.
int TestSecondsLeft();
// Seconds, or less when the running test has less left (TestSecondsLeft): the limit of a child.
inline int WithinTestTime(int Seconds) {
  const int Left = TestSecondsLeft();
  return Left > 0 && (Seconds <= 0 || Left < Seconds) ? Left : Seconds;
}
// Raises the running test's limit so that it may run Seconds more from now (a long test says so at
// its start); a longer limit, or none (TAVREL_TEST_TIMEOUT=0), stays.
void AllowTestSeconds(int Seconds);
// Reports a hang as the watchdog does (Why, the running test, the threads) and ends the process
// with a failure: for a helper whose thread or child did not end within its bound, where going on
// would free what that thread still uses.
[[noreturn]] void EndHungTest(const std::string& Why);

// The name of the calling thread in the watchdog's report while the object lives (a test
// helper's server, connection or child).
class TTestThreadName {
 public:
  explicit TTestThreadName(const std::string& Name);
  ~TTestThreadName();
  TTestThreadName(const TTestThreadName&) = delete;
  TTestThreadName& operator=(const TTestThreadName&) = delete;

 private:
  int FId, FOuter;
};
// Renames the calling thread's innermost TTestThreadName (when it has one): what it does now.
void RenameTestThread(const std::string& Name);

// A thread of a test helper, named for the watchdog while it runs, whose join is bounded: Join
// ends the process as a hang (EndHungTest) when the thread has not ended within the bound. The
// destructor joins.
class TTestThread {
 public:
  TTestThread(const std::string& Name, std::function<void()> Body);
  ~TTestThread();
  TTestThread(const TTestThread&) = delete;
  TTestThread& operator=(const TTestThread&) = delete;
  void Join(int Seconds = 30);
  bool Ended() const { return FEnded.load(); }

 private:
  std::string FName;
  std::atomic<bool> FEnded{false};
  std::thread FThread;
};

}  // namespace tavrel::testing
