// The file layer's operating-system calls on Linux.
#include "files/TavrelInternalFilesPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavrel::platform {

// Link can only come out true when FollowLinks is false, because stat reports the target and lstat
// the link itself. A dangling link therefore fails with FollowLinks and succeeds without it.
bool PathStatus(const std::string& Name, TPathStatus& Status, bool FollowLinks) {
  struct stat St;
  if ((FollowLinks ? ::stat(Name.c_str(), &St) : ::lstat(Name.c_str(), &St)) != 0) return false;
  Status.Directory = S_ISDIR(St.st_mode);
  Status.Regular = S_ISREG(St.st_mode);
  Status.Link = S_ISLNK(St.st_mode);
  // access follows links in both modes and also succeeds for a folder that may be entered, so
  // Executable means a program only together with Regular.
  Status.Executable = ::access(Name.c_str(), X_OK) == 0;
  Status.Size = static_cast<uint64_t>(St.st_size);
  Status.Device = St.st_dev;
  Status.Inode = St.st_ino;
  Status.Modified = static_cast<double>(St.st_mtim.tv_sec) + static_cast<double>(St.st_mtim.tv_nsec) / 1e9;
  return true;
}

bool FolderNames(const std::string& Dir, std::vector<std::string>& Names) {
  DIR* H = ::opendir(Dir.c_str());
  if (!H) return false;
  while (dirent* E = ::readdir(H)) {
    const std::string N = E->d_name;
    if (N != "." && N != "..") Names.push_back(N);
  }
  ::closedir(H);
  return true;
}

bool RemoveFileName(const std::string& Name) { return ::unlink(Name.c_str()) == 0; }

// An existing name counts as success, so the call can be repeated. The umask narrows the mode
// 0777.
bool CreateFolder(const std::string& Name) { return ::mkdir(Name.c_str(), 0777) == 0 || errno == EEXIST; }

std::string LinkText(const std::string& Name) {
  struct stat St;
  if (::lstat(Name.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return std::string();
  std::string Buf(PATH_MAX + 1, '\0');
  const ssize_t N = ::readlink(Name.c_str(), Buf.data(), Buf.size());
  // readlink cuts a long target silently and adds no terminator. A completely filled buffer may
  // thus hold a cut target and is answered with an empty string.
  if (N <= 0 || static_cast<size_t>(N) >= Buf.size()) return std::string();
  Buf.resize(static_cast<size_t>(N));
  return Buf;
}

bool SameFileName(const std::string& A, const std::string& B) { return A == B; }

std::string AbsoluteFileName(const std::string& Name) { return Name; }

std::string WorkingFolder() {
  char Buf[PATH_MAX + 1];
  if (::getcwd(Buf, sizeof(Buf)) == nullptr) return "/";
  return Buf;
}

std::string EnvironmentValue(const char* Name) {
  const char* V = ::getenv(Name);
  return V ? std::string(V) : std::string();
}

std::string TemporaryFolder() {
  const char* T = ::getenv("TMPDIR");
  // A relative or empty TMPDIR is ignored, so D is never empty and back() below is valid.
  std::string D = (T && T[0] == '/') ? T : "/tmp";
  if (D.back() != '/') D += '/';
  return D;
}

int CreateNewFile(const std::string& Name, const std::string& Like, std::string& Reason) {
  // O_EXCL makes the call fail when the name exists, which NewFileBeside relies on to try another
  // name. The file starts with mode 0600 and gets wider permissions only through
  // GivePermissionsOf.
  const int Fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (Fd < 0) {
    Reason = std::strerror(errno);
    return -1;
  }
  // Beside a file Like: the new file gets its permissions. Without one the file stays the owner's alone.
  if (!Like.empty()) GivePermissionsOf(Fd, Like);
  return Fd;
}

void GivePermissionsOf(int Handle, const std::string& Like) {
  struct stat St;
  mode_t Mode;
  if (::stat(Like.c_str(), &St) == 0) {
    Mode = St.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so the second call puts it back. With a mask of
    // 022 the mode becomes 0666 & ~022 = 0644.
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    Mode = 0666 & ~Mask;
  }
  ::fchmod(Handle, Mode);
}

std::string CreateUniqueFolder(const std::string& Prefix) {
  // mkdtemp writes the chosen characters over the six X in place, so Buf holds the real name
  // afterwards.
  std::string Buf = Prefix + "XXXXXX";
  if (!::mkdtemp(Buf.data())) return std::string();
  return Buf;
}

}  // namespace tavrel::platform
