#include "TestWatchdogPlatform.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavrel::testing {

namespace {

std::string FirstLine(const std::string& Name) {
  std::ifstream In(Name);
  std::string Line;
  std::getline(In, Line);
  return Line;
}

}  // namespace

// The threads of /proc/self/task: the state of each (R, S, D...) and the kernel function it sleeps in.
std::vector<TSystemThread> SystemThreads() {
  std::vector<TSystemThread> Threads;
  DIR* D = ::opendir("/proc/self/task");
  if (!D) return Threads;
  while (const dirent* E = ::readdir(D)) {
    const uint64_t Id = std::strtoull(E->d_name, nullptr, 10);
    if (Id == 0) continue;
    const std::string Folder = std::string("/proc/self/task/") + E->d_name;
    TSystemThread T;
    T.Id = Id;
    // "pid (comm) state ...": the state follows the last parenthesis.
    const std::string Stat = FirstLine(Folder + "/stat");
    const size_t Close = Stat.rfind(')');
    if (Close != std::string::npos && Close + 2 < Stat.size()) T.State = Stat.substr(Close + 2, 1);
    const std::string Wait = FirstLine(Folder + "/wchan");
    if (!Wait.empty() && Wait != "0") T.State += " in " + Wait;
    T.Name = FirstLine(Folder + "/comm");
    Threads.push_back(T);
  }
  ::closedir(D);
  return Threads;
}

uint64_t CurrentSystemThreadId() { return static_cast<uint64_t>(::syscall(SYS_gettid)); }

void EndProcessWithFailure() { ::_exit(1); }

}  // namespace tavrel::testing
