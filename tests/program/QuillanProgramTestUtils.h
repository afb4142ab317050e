// Running the game program as a child without a display, on the headless EGL platform, and
// reading what it logged.
#pragma once

#if defined(_WIN32)
#include <sys/types.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestWatchdog.h"
#include "base/TavrelInternalPlatform.h"
#include "files/FilesTestUtils.h"

namespace tavrel::testing {

struct TProgramRun {
  int ExitCode = -1;  // -1: killed after the time limit, or did not exit normally
  std::string Output;  // standard output and error together
};

#if defined(_WIN32)
// On Windows the child runs through the platform's process call (CreateProcessW), which waits
// for it: StartQuillan runs the game to its end, in Folder (the child inherits the current
// folder), and hands back an id under which WaitQuillan finds its exit code. The time limit is
// what the test has left (tests/TestWatchdog.h). A Launcher has no Windows meaning and is left out.
inline std::map<pid_t, int>& FinishedQuillans() {
  static std::map<pid_t, int> Codes;
  return Codes;
}

inline pid_t StartQuillan(const std::string& Folder, const std::vector<std::string>& Arguments,
                          const std::vector<std::pair<std::string, std::string>>& Env,
                          const std::vector<std::string>& = {}) {
  std::vector<std::pair<std::string, std::string>> All = {
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"QUILLAN_FRAME_STEP", ""},
      {"TAVREL_LOG", "stdout"}, {"HOME", Folder}, {"LOCALAPPDATA", Folder + "/config"},
      {"ALSOFT_DRIVERS", "null"}};
  All.insert(All.end(), Env.begin(), Env.end());
  const std::filesystem::path Old = std::filesystem::current_path();
  std::filesystem::current_path(Folder);
  const int Code = platform::RunProgram(QUILLAN_PROGRAM, Arguments, All, Folder + "/quillan-output.txt",
                                        TestSecondsLeft());
  std::filesystem::current_path(Old);
  const pid_t Id = static_cast<pid_t>(FinishedQuillans().size() + 1);
  FinishedQuillans()[Id] = Code;
  return Id;
}

inline TProgramRun WaitQuillan(pid_t Pid, const std::string& Folder, int) {
  TProgramRun R;
  R.ExitCode = std::max(-1, FinishedQuillans()[Pid]);
  R.Output = ReadFile(Folder + "/quillan-output.txt");
  return R;
}
#else
// Starts the game in Folder with Arguments and the log on standard output (into
// Folder/quillan-output.txt), without a display and with its own home and configuration folders;
// Env is added to the environment. Launcher (a program with its arguments, such as xvfb-run)
// starts the game when given. The child's process id.
inline pid_t StartQuillan(const std::string& Folder, const std::vector<std::string>& Arguments,
                          const std::vector<std::pair<std::string, std::string>>& Env,
                          const std::vector<std::string>& Launcher = {}) {
  const std::string OutputFile = Folder + "/quillan-output.txt";
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    if (::chdir(Folder.c_str()) != 0) ::_exit(126);
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "QUILLAN_FRAME_STEP"}) ::unsetenv(Name);
    ::setenv("TAVREL_LOG", "stdout", 1);
    ::setenv("HOME", Folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    for (const auto& [K, V] : Env) ::setenv(K.c_str(), V.c_str(), 1);
    const int Out = ::open(OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Out < 0) ::_exit(126);
    ::dup2(Out, 1);
    ::dup2(Out, 2);
    ::close(Out);
    std::vector<std::string> Copy = Launcher;
    Copy.push_back(QUILLAN_PROGRAM);
    Copy.insert(Copy.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    for (std::string& A : Copy) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    ::execv(Argv[0], Argv.data());
    ::_exit(127);
  }
  return Pid;
}

// Waits for the child started in Folder, killing it after TimeLimitSeconds (or when the test's
// own time is up).
inline TProgramRun WaitQuillan(pid_t Pid, const std::string& Folder, int TimeLimitSeconds) {
  TProgramRun R;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(WithinTestTime(TimeLimitSeconds));
  int Status = 0;
  while (true) {
    const pid_t Done = ::waitpid(Pid, &Status, WNOHANG);
    if (Done == Pid) {
      if (WIFEXITED(Status)) R.ExitCode = WEXITSTATUS(Status);
      break;
    }
    if (Done < 0 || std::chrono::steady_clock::now() > Deadline) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &Status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  R.Output = ReadFile(Folder + "/quillan-output.txt");
  return R;
}

#endif

// Where a run's "--bench" report lands, relative to the run's folder: there, and on Windows in the
// configuration folder (the run's LOCALAPPDATA is its "config").
#if defined(_WIN32)
inline constexpr const char* BenchReportOfRun = "config/quillan/bench.txt";
#else
inline constexpr const char* BenchReportOfRun = "bench.txt";
#endif

inline TProgramRun RunQuillan(const std::string& Folder, const std::vector<std::string>& Arguments,
                              const std::vector<std::pair<std::string, std::string>>& Env, int TimeLimitSeconds,
                              const std::vector<std::string>& Launcher = {}) {
  return WaitQuillan(StartQuillan(Folder, Arguments, Env, Launcher), Folder, TimeLimitSeconds);
}

inline std::vector<std::string> ProgramLines(const std::string& Text) {
  std::vector<std::string> R;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    R.push_back(Line);
    Start = End + 1;
  }
  return R;
}

// The lines of the log with that category ("Battle: ..."), without the category.
inline std::vector<std::string> CategoryLines(const std::string& Output, const std::string& Category) {
  std::vector<std::string> R;
  for (const std::string& L : ProgramLines(Output))
    if (L.rfind(Category + ": ", 0) == 0) R.push_back(L.substr(Category.size() + 2));
  return R;
}

}  // namespace tavrel::testing
