// The POSIX calls of the safe file writer and of the file-size limit.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/TavrelDownload.h"
#include "files/TavrelInternalSafeFile.h"

namespace tavrel {

namespace {

// Whether the name still names the open file (no other writer has removed it).
bool NamesOpenFile(const char* Name, int Handle) {
  struct stat Open, Named;
  return ::fstat(Handle, &Open) == 0 && ::stat(Name, &Named) == 0 && Open.st_dev == Named.st_dev &&
         Open.st_ino == Named.st_ino;
}

// The lock is held while the writer has the file open (and released by the system when the
// writer dies), so a later write tells a stale temporary file from one being written. Between
// the file's creation and its lock another writer may take it for a stale one: it then holds the
// lock or has removed the name, and a new name is made.
int PosixCreateTemporary(char* Template) {
  const std::string Pattern = Template;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    Pattern.copy(Template, Pattern.size());
    const int Handle = ::mkostemp(Template, O_CLOEXEC);
    if (Handle < 0) return -1;
    if (::flock(Handle, LOCK_EX | LOCK_NB) != 0) {
      // A file system without locks: nothing tells writers apart there, and no cleanup removes it.
      if (errno != EWOULDBLOCK) return Handle;
    } else if (NamesOpenFile(Template, Handle)) {
      return Handle;
    }
    ::close(Handle);
  }
  errno = EEXIST;
  return -1;
}

ssize_t PosixWrite(int Handle, const void* Buffer, size_t Count) { return ::write(Handle, Buffer, Count); }

int PosixSyncFile(int Handle) {
  for (;;) {
    const int R = ::fsync(Handle);
    if (R == 0 || errno != EINTR) return R;
  }
}

// The duplicate shares the lock, which lasts until both are closed.
int PosixKeep(int Handle) { return ::fcntl(Handle, F_DUPFD_CLOEXEC, 0); }

int PosixClose(int Handle) { return ::close(Handle); }

int PosixRename(const char* From, const char* To) { return ::rename(From, To); }

int PosixSyncFolder(const char* Folder) {
  const int Handle = ::open(Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return -1;
  int R = ::fsync(Handle);
  // Some file systems cannot flush a folder; their rename is then as durable as it gets.
  if (R != 0 && (errno == EINVAL || errno == EBADF)) R = 0;
  const int Saved = errno;
  ::close(Handle);
  errno = Saved;
  return R;
}

int PosixRemove(const char* Name) { return ::unlink(Name); }

constexpr TSafeFileCalls PosixCalls{&PosixCreateTemporary, &PosixWrite,  &PosixSyncFile,   &PosixKeep,
                                    &PosixClose,           &PosixRename, &PosixSyncFolder, &PosixRemove};

}  // namespace

const TSafeFileCalls& PlatformSafeFileCalls() { return PosixCalls; }

void RemoveStaleSafeFileTemporaries(const std::string& Target) {
  const size_t Slash = Target.rfind('/');
  const std::string Folder = Slash == std::string::npos ? "." : Target.substr(0, Slash + 1);
  DIR* D = ::opendir(Folder.c_str());
  if (!D) return;
  while (const dirent* E = ::readdir(D)) {
    const std::string Name = Slash == std::string::npos ? std::string(E->d_name) : Folder + E->d_name;
    if (!IsSafeFileTemporaryOf(Target, Name)) continue;
    const int Handle = ::open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Handle < 0) continue;
    struct stat St;
    // A regular file that no writer holds, still under its name: its writer ended before the rename.
    if (::fstat(Handle, &St) == 0 && S_ISREG(St.st_mode) && ::flock(Handle, LOCK_EX | LOCK_NB) == 0 &&
        NamesOpenFile(Name.c_str(), Handle))
      ::unlink(Name.c_str());
    ::close(Handle);
  }
  ::closedir(D);
}

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tavrel
