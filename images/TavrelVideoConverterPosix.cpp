// The video converter on Linux: posix_spawnp.
#include "images/TavrelInternalVideoConverter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/TavrelFormat.h"
#include "images/TavrelVideos.h"

extern char** environ;

namespace tavrel {

void RunVideoConverter(const std::string& Executable, const std::vector<std::string>& Arguments) {
  std::vector<char*> Argv;
  Argv.push_back(const_cast<char*>(Executable.c_str()));
  for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);

  // The converter must not wait for input on our terminal.
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t Pid = 0;
  // Executable may be a bare name (looked up along PATH, no shell) or a path.
  const int Err = ::posix_spawnp(&Pid, Executable.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Err != 0)
    throw EVideoConverterError(Format("Cannot run \"%s\": %s", Executable, std::strerror(Err)));

  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0) {
    if (errno != EINTR) throw EVideoConverterError(Format("Cannot wait for \"%s\": %s", Executable, std::strerror(errno)));
  }
  if (WIFEXITED(Status)) {
    if (WEXITSTATUS(Status) != 0)
      throw EVideoConverterError(
          Format("Video converter \"%s\" failed with exit status %d", Executable, WEXITSTATUS(Status)));
  } else if (WIFSIGNALED(Status)) {
    throw EVideoConverterError(Format("Video converter \"%s\" was ended by signal %d", Executable, WTERMSIG(Status)));
  }
}

}  // namespace tavrel
