// The watchdog of the test executables' main (tests/TestWatchdog.h), seen from outside: this test
// executable run again as a child on tests that run too long.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestWatchdog.h"
#include "base/TavrelInternalPlatform.h"
#include "files/FilesTestUtils.h"

namespace {

using WatchdogClock = std::chrono::steady_clock;

// A helper's thread that sleeps (a minute at most) until it is told to end.
void SleepFor(int Seconds) { std::this_thread::sleep_for(std::chrono::seconds(Seconds)); }

TEST(TestWatchdog, EndsATestThatRunsTooLongAndNamesIt) {
  const struct {
    const char* Test;
    const char* Limit;  // TAVREL_TEST_TIMEOUT
    bool Passes;
    std::vector<std::string> Output;
  } Cases[] = {
      {"DISABLED_Sleeps", "2", false,
       {"[ TIMEOUT  ] TestWatchdogChild.DISABLED_Sleeps ran longer than 2 s", "\"a helper's sleeping thread\"",
        "\"the tests (the main thread)\"", "\"the test watchdog\""}},
      {"DISABLED_SleepsWithMoreTimeAllowed", "1", true, {"[       OK ] TestWatchdogChild.DISABLED_SleepsWithMoreTimeAllowed"}},
      {"DISABLED_JoinsAThreadThatGoesOn", "0", false,
       {"[ TIMEOUT  ] The thread \"a helper's sleeping thread\" did not end within 1 s, in "
        "TestWatchdogChild.DISABLED_JoinsAThreadThatGoesOn (after ",
        "\"a helper's sleeping thread\""}},
  };
  tavrel::testing::TTempDir Dir;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Test);
    const std::string Output = Dir.Path() + "/output.txt";
    const auto Before = WatchdogClock::now();
    const int Code = tavrel::platform::RunProgram(
        tavrel::platform::ExecutableFileName(),
        {std::string("--gtest_filter=TestWatchdogChild.") + C.Test, "--gtest_also_run_disabled_tests"},
        {{"TAVREL_TEST_TIMEOUT", C.Limit}}, Output, 90);
    const std::string Text = tavrel::testing::ReadFile(Output);
    EXPECT_EQ(Code == 0, C.Passes) << Code << "\n" << Text;
    EXPECT_NE(Code, tavrel::platform::ProgramTimedOut);
    for (const std::string& Line : C.Output) EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n" << Text;
    // Long before the children's sleeps of a minute end.
    EXPECT_LT(WatchdogClock::now() - Before, std::chrono::seconds(30));
  }
}

// A child still running at its time limit is ended (this executable on a test that sleeps a
// minute, its watchdog off), and on Linux with what it started.
TEST(ProgramTimeLimit, AChildStillRunningIsEnded) {
  tavrel::testing::TTempDir Dir;
  const auto Before = WatchdogClock::now();
  EXPECT_EQ(tavrel::platform::RunProgram(tavrel::platform::ExecutableFileName(),
                                         {"--gtest_filter=TestWatchdogChild.DISABLED_Sleeps", "--gtest_also_run_disabled_tests"},
                                         {{"TAVREL_TEST_TIMEOUT", "0"}}, Dir.Path() + "/output.txt", 2),
            tavrel::platform::ProgramTimedOut);
  EXPECT_LT(WatchdogClock::now() - Before, std::chrono::seconds(30));
#if !defined(_WIN32)
  const std::string PidFile = Dir.Path() + "/sleep.pid";
  EXPECT_EQ(tavrel::platform::RunProgram("/bin/sh", {"-c", "sleep 60 & echo $! > '" + PidFile + "'; wait"}, {},
                                         std::string(), 1),
            tavrel::platform::ProgramTimedOut);
  // Gone, or a zombie that nothing has reaped yet.
  const int Sleep = std::atoi(tavrel::testing::ReadFile(PidFile).c_str());
  ASSERT_GT(Sleep, 0);
  const std::string Stat = "/proc/" + std::to_string(Sleep) + "/stat";
  const auto Until = WatchdogClock::now() + std::chrono::seconds(10);
  auto Alive = [&] {
    const std::string S = tavrel::testing::ReadFile(Stat);
    return !S.empty() && S.find(") Z") == std::string::npos;
  };
  while (Alive() && WatchdogClock::now() < Until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Alive()) << Stat;
#endif
}

// A child's environment takes the last change of each name: a later empty value removes what an
// earlier change set, a later value replaces it (on Windows whatever the letter case of the name).
TEST(ProgramEnvironment, TheLastChangeOfANameHolds) {
  struct TCase {
    std::vector<std::pair<std::string, std::string>> Changes;
    const char* Seen;
  };
  std::vector<TCase> Cases = {
      {{{"TAVREL_ENV_PROBE", "first"}, {"TAVREL_ENV_PROBE", "last"}}, "probe=last"},
      {{{"TAVREL_ENV_PROBE", "set"}, {"TAVREL_ENV_PROBE", ""}}, "probe=(none)"},
      {{{"TAVREL_ENV_PROBE", ""}, {"TAVREL_ENV_PROBE", "again"}}, "probe=again"},
  };
#if defined(_WIN32)
  Cases.push_back({{{"TAVREL_ENV_PROBE", "upper"}, {"tavrel_env_probe", "lower"}}, "probe=lower"});
#endif
  tavrel::testing::TTempDir Dir;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Seen);
    const std::string Output = Dir.Path() + "/output.txt";
    EXPECT_EQ(tavrel::platform::RunProgram(tavrel::platform::ExecutableFileName(),
                                           {"--gtest_filter=TestWatchdogChild.DISABLED_PrintsTheProbe",
                                            "--gtest_also_run_disabled_tests"},
                                           C.Changes, Output, 60),
              0);
    const std::string Text = tavrel::testing::ReadFile(Output);
    EXPECT_NE(Text.find(std::string(C.Seen) + "\n"), std::string::npos) << Text;
  }
}

// The children of the tests above.
TEST(TestWatchdogChild, DISABLED_PrintsTheProbe) {
  const char* Probe = std::getenv("TAVREL_ENV_PROBE");
  std::printf("probe=%s\n", Probe ? Probe : "(none)");
  std::fflush(stdout);
}

TEST(TestWatchdogChild, DISABLED_Sleeps) {
  tavrel::testing::TTestThread Helper("a helper's sleeping thread", [] { SleepFor(60); });
  SleepFor(60);
}

TEST(TestWatchdogChild, DISABLED_SleepsWithMoreTimeAllowed) {
  tavrel::testing::AllowTestSeconds(60);
  SleepFor(2);
}

TEST(TestWatchdogChild, DISABLED_JoinsAThreadThatGoesOn) {
  tavrel::testing::TTestThread Helper("a helper's sleeping thread", [] { SleepFor(60); });
  Helper.Join(1);
}

}  // namespace
