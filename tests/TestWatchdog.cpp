/*
 * Runs the tests beside a thread that ends the process when one of them exceeds its time limit.
 * GoogleTest's events reach the listener, which stores what runs, since when and with what limit
 * in one shared state; the watchdog's loop wakes four times a second and compares. Helper threads
 * register their names in the same state, so that a report can put them next to the system's
 * thread list. A helper that finds a hang itself takes the same way out through EndHungTest. The
 * state's mutex is not recursive, so no function here may call another that locks it while holding
 * it.
 */
#include "TestWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "TestWatchdogPlatform.h"

namespace tavrel::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultLimitSeconds = 120;

struct TWatchdogState {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Stop = false;
  // What runs (a test's full name, or the set-up or tear-down of a suite), since when, and its
  // limit; nothing between the suites.
  std::string Running;
  Clock::time_point Since;
  int LimitSeconds = 0;
  // The limit of every test (TAVREL_TEST_TIMEOUT), 0: none.
  int DefaultSeconds = DefaultLimitSeconds;
  // The helpers' threads by their registration: the system's id and the name.
  std::map<int, std::pair<uint64_t, std::string>> Threads;
  int NextThread = 0;
};

// Never freed: helper threads may register and the report may run while the process ends.
TWatchdogState& State() {
  static TWatchdogState* S = new TWatchdogState;
  return *S;
}

// The state's lock, taken within a fraction of a second or not at all: a report must come also
// when a hung helper holds it.
std::unique_lock<std::mutex> LockSoon() {
  // At most 40 tries with 5 ms between them, about 200 ms. The caller must ask owns_lock() before
  // it reads the state.
  std::unique_lock<std::mutex> G(State().Lock, std::defer_lock);
  for (int I = 0; I < 40 && !G.try_lock(); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return G;
}

// Starts the clock anew, so a limit raised by AllowTestSeconds ends with the test that raised it.
// An empty What or a limit of 0 makes the loop skip its check.
void Watch(const std::string& What, int LimitSeconds) {
  TWatchdogState& S = State();
  std::lock_guard<std::mutex> G(S.Lock);
  S.Running = What;
  S.Since = Clock::now();
  S.LimitSeconds = LimitSeconds;
}

// The report of a hang: Why, then the threads of the process with the names the helpers gave.
void Report(const std::string& Why) {
  // Keyed by system id. Registrations are walked in rising order, so for a thread with nested
  // names the innermost, registered last, overwrites the outer ones. Without the lock the report
  // still comes, just without these names.
  std::map<uint64_t, std::string> Names;
  {
    const std::unique_lock<std::mutex> G = LockSoon();
    if (G.owns_lock())
      for (const auto& [Id, Thread] : State().Threads) Names[Thread.first] = Thread.second;
  }
  std::string Text = "\n[ TIMEOUT  ] " + Why + "\nThreads of the process (system id, state, what names it):\n";
  for (const TSystemThread& T : SystemThreads()) {
    Text += "  " + std::to_string(T.Id) + (T.State.empty() ? "" : " " + T.State);
    const auto Named = Names.find(T.Id);
    if (Named != Names.end()) {
      Text += " \"" + Named->second + "\"";
      // What stays in Names after the loop is registered but missing from the system's list, and
      // is printed below as not listed.
      Names.erase(Named);
    }
    if (!T.Name.empty()) Text += " (" + T.Name + ")";
    Text += "\n";
  }
  for (const auto& [Id, Name] : Names) Text += "  " + std::to_string(Id) + " \"" + Name + "\" (not listed)\n";
  // Flushed by hand, because the process is ended right after the report without the usual
  // flushing of the streams.
  std::fflush(stdout);
  std::fputs(Text.c_str(), stdout);
  std::fflush(stdout);
  std::fputs(Text.c_str(), stderr);
  std::fflush(stderr);
}

std::string Running(int* ElapsedSeconds = nullptr) {
  TWatchdogState& S = State();
  const std::unique_lock<std::mutex> G = LockSoon();
  // ElapsedSeconds is left untouched here, so the caller must set it beforehand, as EndHungTest
  // does with 0.
  if (!G.owns_lock() || S.Running.empty()) return "no test";
  if (ElapsedSeconds)
    *ElapsedSeconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - S.Since).count());
  return S.Running;
}

// The listener that tells the watchdog what runs.
class TWatchdogListener : public ::testing::EmptyTestEventListener {
  void OnTestSuiteStart(const ::testing::TestSuite& Suite) override {
    Watch(std::string("the set-up of the suite ") + Suite.name(), State().DefaultSeconds);
  }
  void OnTestStart(const ::testing::TestInfo& Test) override {
    std::string Name = std::string(Test.test_suite_name()) + "." + Test.name();
    if (Test.value_param()) Name += std::string(" (GetParam() = ") + Test.value_param() + ")";
    Watch(Name, State().DefaultSeconds);
  }
  // The time between two tests gets a limit of its own, so a hang in the suite's tear-down is
  // reported as such and not charged to the finished test.
  void OnTestEnd(const ::testing::TestInfo& Test) override {
    Watch(std::string("the suite ") + Test.test_suite_name() + " after " + Test.name() +
              " (its next test or its tear-down)",
          State().DefaultSeconds);
  }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { Watch("", 0); }
};

void WatchdogLoop() {
  // Made before the lock is taken and destroyed after it is released, since its constructor and
  // destructor lock the same mutex.
  const TTestThreadName Named("the test watchdog");
  TWatchdogState& S = State();
  std::unique_lock<std::mutex> G(S.Lock);
  while (!S.Stop) {
    S.Wake.wait_for(G, std::chrono::milliseconds(250));
    if (S.Stop || S.Running.empty() || S.LimitSeconds <= 0) continue;
    if (Clock::now() - S.Since < std::chrono::seconds(S.LimitSeconds)) continue;
    const std::string Why = S.Running + " ran longer than " + std::to_string(S.LimitSeconds) +
                            " s (the test's time limit; TAVREL_TEST_TIMEOUT sets it): the process ends";
    // Report takes this lock itself through LockSoon; held here, the names could not be read.
    G.unlock();
    Report(Why);
    EndProcessWithFailure();
  }
}

}  // namespace

int TestTimeLimitSeconds() {
  TWatchdogState& S = State();
  std::lock_guard<std::mutex> G(S.Lock);
  return S.LimitSeconds;
}

int TestSecondsLeft() {
  TWatchdogState& S = State();
  std::lock_guard<std::mutex> G(S.Lock);
  if (S.LimitSeconds <= 0 || S.Running.empty()) return 0;
  // Five seconds are kept back for the report: with a limit of 120 and 30 s gone, 85 are left.
  // After 118 s the result would be -3 and is raised to 1, because 0 means no limit.
  const auto Left = std::chrono::seconds(S.LimitSeconds) - (Clock::now() - S.Since) - std::chrono::seconds(5);
  return std::max(1, static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Left).count()));
}

void AllowTestSeconds(int Seconds) {
  TWatchdogState& S = State();
  std::lock_guard<std::mutex> G(S.Lock);
  if (S.LimitSeconds <= 0 || S.Running.empty()) return;
  const auto Elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - S.Since).count();
  // The limit counts from the test's start, so the elapsed time is added: 300 more seconds asked
  // for after 10 give 310, while asking for 60 then leaves a limit of 120 as it is.
  S.LimitSeconds = std::max(S.LimitSeconds, static_cast<int>(Elapsed) + Seconds);
}

void EndHungTest(const std::string& Why) {
  int Elapsed = 0;
  const std::string Test = Running(&Elapsed);
  Report(Why + ", in " + Test + " (after " + std::to_string(Elapsed) + " s): the process ends");
  EndProcessWithFailure();
}

namespace {
// The registration of this thread's current name, -1 for none; real ones count up from 0. With
// FOuter it forms a stack, so names must be destroyed on the thread that made them, the innermost
// first.
thread_local int InnermostName = -1;
}  // namespace

TTestThreadName::TTestThreadName(const std::string& Name) : FOuter(InnermostName) {
  TWatchdogState& S = State();
  std::lock_guard<std::mutex> G(S.Lock);
  FId = S.NextThread++;
  S.Threads[FId] = {CurrentSystemThreadId(), Name};
  InnermostName = FId;
}

TTestThreadName::~TTestThreadName() {
  TWatchdogState& S = State();
  std::lock_guard<std::mutex> G(S.Lock);
  S.Threads.erase(FId);
  InnermostName = FOuter;
}

void RenameTestThread(const std::string& Name) {
  TWatchdogState& S = State();
  std::lock_guard<std::mutex> G(S.Lock);
  // A thread without a name looks up -1, finds nothing and changes nothing.
  const auto It = S.Threads.find(InnermostName);
  if (It != S.Threads.end()) It->second.second = Name;
}

TTestThread::TTestThread(const std::string& Name, std::function<void()> Body) : FName(Name) {
  // The thread uses this object's members, so the object must outlive it; the destructor's Join
  // sees to that.
  FThread = std::thread([this, Body = std::move(Body)] {
    {
      // The inner block takes the name out of the state before FEnded is set.
      TTestThreadName Named(FName);
      Body();
    }
    FEnded = true;
  });
}

TTestThread::~TTestThread() { Join(); }

void TTestThread::Join(int Seconds) {
  // Already joined: this lets the destructor run after an explicit Join.
  if (!FThread.joinable()) return;
  const auto End = Clock::now() + std::chrono::seconds(Seconds);
  while (!FEnded && Clock::now() < End) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Does not return, so the join below is reached only when the body has finished and has next to
  // nothing to wait for.
  if (!FEnded) EndHungTest("The thread \"" + FName + "\" did not end within " + std::to_string(Seconds) + " s");
  FThread.join();
}

}  // namespace tavrel::testing

// The main of every test executable: GoogleTest's, with the watchdog's thread beside the tests.
int main(int argc, char** argv) {
  using namespace tavrel::testing;
  ::testing::InitGoogleTest(&argc, argv);
  // The default limit is set before the watchdog's thread starts and not changed later, so the
  // listener reads it without the lock. An empty variable keeps 120; a negative number or text
  // without a leading number gives 0, no limit.
  TWatchdogState& S = State();
  if (const char* Limit = std::getenv("TAVREL_TEST_TIMEOUT"); Limit && *Limit)
    S.DefaultSeconds = std::max(0, std::atoi(Limit));
  ::testing::UnitTest::GetInstance()->listeners().Append(new TWatchdogListener);
  std::thread Watchdog(WatchdogLoop);
  int Result = 0;
  {
    const TTestThreadName Named("the tests (the main thread)");
    Result = RUN_ALL_TESTS();
  }
  {
    // Set under the lock, as the loop reads Stop while holding it. The thread must be joined
    // before main returns, since destroying a joinable std::thread terminates the process.
    std::lock_guard<std::mutex> G(S.Lock);
    S.Stop = true;
  }
  S.Wake.notify_all();
  Watchdog.join();
  return Result;
}
