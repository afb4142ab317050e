#include "files/TavrelOpenDocument.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/TavrelStringUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

namespace {

// What may be passed to xdg-open, or empty.
std::string DocumentArgument(const std::string& S) {
  std::string Protocol = GetUrlProtocol(S);
  if (Protocol == "http" || Protocol == "https" || Protocol == "mailto") return S;
  std::string Name;
  if (Protocol == "tavrel-data") {
    const std::string R = ResolveTavrelDataUrl(S);
    if (GetUrlProtocol(R) != "file") return std::string();
    Name = UrlToLocalFilename(R);
  } else if (Protocol == "file") {
    Name = UrlToLocalFilename(S);
  } else if (Protocol.empty()) {
    Name = UrlToLocalFilename(FilenameToFileUrl(S));  // absolute, so never taken for an option
  } else {
    return std::string();
  }
  if (Name.empty() || Name[0] != '/') return std::string();
  struct stat St;
  if (::stat(Name.c_str(), &St) != 0) return std::string();
  if (S_ISDIR(St.st_mode)) return Name;
  if (!S_ISREG(St.st_mode)) return std::string();
  // A launcher would run these instead of showing them.
  if ((St.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return std::string();
  if (HasSuffix(".desktop", Name, true)) return std::string();
  return Name;
}

// Runs Program with one argument and waits (at most TimeoutSeconds) for its exit status.
// xdg-open normally hands over and exits at once; one that keeps running counts as success and
// is left to run, reparented, so that no zombie stays behind.
bool RunAndWait(const std::string& Program, const std::string& Argument, int TimeoutSeconds) {
  std::vector<char*> Argv{const_cast<char*>(Program.c_str()), const_cast<char*>(Argument.c_str()), nullptr};
  const pid_t Child = ::fork();
  if (Child < 0) return false;
  if (Child == 0) {
    // Intermediate process: start the program, report its status or, after the timeout, success.
    const pid_t Grandchild = ::fork();
    if (Grandchild < 0) ::_exit(127);
    if (Grandchild == 0) {
      ::execv(Program.c_str(), Argv.data());
      ::_exit(127);
    }
    for (int Step = 0; Step < TimeoutSeconds * 20; ++Step) {
      int Status = 0;
      const pid_t R = ::waitpid(Grandchild, &Status, WNOHANG);
      if (R == Grandchild) ::_exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 126);
      if (R < 0) ::_exit(126);
      const timespec Pause{0, 50 * 1000 * 1000};
      ::nanosleep(&Pause, nullptr);
    }
    ::_exit(0);
  }
  int Status = 0;
  while (::waitpid(Child, &Status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

}  // namespace

bool OpenDocument(const std::string& FileNameOrUrl) {
  if (FileNameOrUrl.empty()) return false;
  const std::string Argument = DocumentArgument(FileNameOrUrl);
  if (Argument.empty()) return false;
  const std::string Program = FindExecutable("xdg-open");
  if (Program.empty()) return false;
  return RunAndWait(Program, Argument, 10);
}

}  // namespace tavrel
