// Running the test executable again in a child process: for tests that need a fresh process
// (libraries that read their variables once, a second run that must give the same result).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "TestWatchdog.h"
#include "base/TavrelInternalPlatform.h"

namespace tavrel::testing {

// Runs this test executable again with the given test filter and the environment changed as
// Env says (an empty value removes the variable); its exit status (0 when the child's tests
// passed, 128 when it did not exit normally, -1 when it could not start, ProgramTimedOut when it
// was still running when this test's time ran out). On Windows the child is made by
// CreateProcessW, its arguments quoted.
inline int RunSelf(const std::string& Filter, const std::vector<std::pair<std::string, std::string>>& Env,
                   const std::vector<std::string>& MoreArguments = {}) {
  std::vector<std::string> Arguments{"--gtest_filter=" + Filter};
  Arguments.insert(Arguments.end(), MoreArguments.begin(), MoreArguments.end());
  return platform::RunProgram(platform::ExecutableFileName(), Arguments, Env, std::string(), TestSecondsLeft());
}

}  // namespace tavrel::testing
