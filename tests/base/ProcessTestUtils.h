// Running the test executable again in a child process: for tests that need a fresh process
// (libraries that read their variables once, a second run that must give the same result).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::testing {

// Runs this test executable again with the given test filter and the environment changed as
// Env says (an empty value removes the variable); its exit status (0 when the child's tests
// passed, 128 when it did not exit normally).
inline int RunSelf(const std::string& Filter, const std::vector<std::pair<std::string, std::string>>& Env) {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    for (const auto& [K, V] : Env) {
      if (V.empty())
        ::unsetenv(K.c_str());
      else
        ::setenv(K.c_str(), V.c_str(), 1);
    }
    const std::string FilterArg = "--gtest_filter=" + Filter;
    char Self[4096];
    const ssize_t N = ::readlink("/proc/self/exe", Self, sizeof(Self) - 1);
    if (N <= 0) ::_exit(127);
    Self[N] = 0;
    ::execl(Self, Self, FilterArg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128;
}

}  // namespace tavrel::testing
