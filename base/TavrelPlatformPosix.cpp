// The base layer's operating-system calls on Linux.
#include "base/TavrelInternalPlatform.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <locale.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/TavrelLists.h"
#include "base/TavrelUtils.h"

extern char** environ;

namespace tavrel::platform {

namespace {

// A descriptor among 0..2 moves higher: in a process started with standard input, output or
// error closed, the file would take that descriptor, and whatever is printed there would land in
// the file (and a later restoring of that standard stream would close the file under us).
int AboveStandardDescriptors(int Fd) {
  if (Fd < 0 || Fd > 2) return Fd;
  const int Moved = ::fcntl(Fd, F_DUPFD_CLOEXEC, 3);
  if (Moved < 0) return Fd;
  ::close(Fd);
  return Moved;
}

// Advanced in a child process after fork, whose forking thread becomes its main thread.
std::atomic<uint32_t> GForkGeneration{0};

}  // namespace

void* LibraryOpen(const std::string& Name) { return dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL); }

bool LibraryClose(void* Handle) { return dlclose(Handle) == 0; }

void* LibrarySymbol(void* Handle, const char* SymbolName, bool& Found) {
  dlerror();
  void* Result = dlsym(Handle, SymbolName);
  // A symbol may legitimately have the address 0; only an error from the loader means missing.
  Found = Result || !dlerror();
  return Result;
}

int FileOpen(const std::string& FileName, TFileMode Mode, std::string& Reason) {
  int Flags = O_CLOEXEC;
  switch (Mode) {
    case fmOpenRead: Flags |= O_RDONLY; break;
    case fmOpenWrite: Flags |= O_WRONLY; break;
    case fmOpenReadWrite: Flags |= O_RDWR; break;
    case fmCreate: Flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int Handle = ::open(FileName.c_str(), Flags, 0644);
  if (Handle >= 0 && Mode != fmCreate) {
    struct stat St;
    if (::fstat(Handle, &St) == 0 && S_ISDIR(St.st_mode)) {
      ::close(Handle);
      Handle = -1;
      errno = EISDIR;
    }
  }
  if (Handle < 0) {
    Reason = std::strerror(errno);
    return -1;
  }
  return AboveStandardDescriptors(Handle);
}

bool FileClose(int Handle) { return ::close(Handle) == 0; }

int64_t FileRead(int Handle, void* Buffer, int64_t Count) {
  for (;;) {
    const ssize_t N = ::read(Handle, Buffer, static_cast<size_t>(Count));
    if (N < 0 && errno == EINTR) continue;
    return N;
  }
}

int64_t FileWrite(int Handle, const void* Buffer, int64_t Count) {
  for (;;) {
    const ssize_t N = ::write(Handle, Buffer, static_cast<size_t>(Count));
    if (N < 0 && errno == EINTR) continue;
    return N;
  }
}

int64_t FileSeek(int Handle, int64_t Offset, TSeekOrigin Origin) {
  const int W = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t R = ::lseek(Handle, Offset, W);
  return R < 0 ? -1 : R;
}

int64_t FileSize(int Handle) {
  struct stat St;
  if (::fstat(Handle, &St) != 0) return 0;
  return St.st_size;
}

bool FileTruncate(int Handle, int64_t Size) { return ::ftruncate(Handle, Size) == 0; }

bool HandleValid(int Handle) { return ::fcntl(Handle, F_GETFD) != -1; }

int FileLockExclusive(const std::string& FileName, bool& Busy) {
  Busy = false;
  // A free standard descriptor stays free (standard output may come back).
  const int Fd = AboveStandardDescriptors(::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (Fd < 0) return -1;
  if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) return Fd;
  ::close(Fd);
  Busy = true;
  return -1;
}

void FileUnlock(int Lock) {
  if (Lock >= 0) ::close(Lock);
}

uint64_t PerformanceFrequency() {
  // The monotonic clock serves as the performance counter when the platform gives it a resolution.
  timespec Resolution;
  return clock_getres(CLOCK_MONOTONIC, &Resolution) == 0 ? 1000000000u : 0;
}

uint64_t PerformanceCounter() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return static_cast<uint64_t>(T.tv_sec) * 1000000000u + static_cast<uint64_t>(T.tv_nsec);
}

uint64_t TickCount() { return PerformanceCounter() / 1000000u; }

void LocalTime(int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second, int& MilliSecond) {
  timespec T;
  clock_gettime(CLOCK_REALTIME, &T);
  tm Local;
  const time_t Seconds = T.tv_sec;
  localtime_r(&Seconds, &Local);
  Year = Local.tm_year + 1900;
  Month = Local.tm_mon + 1;
  Day = Local.tm_mday;
  Hour = Local.tm_hour;
  Minute = Local.tm_min;
  Second = Local.tm_sec;
  MilliSecond = static_cast<int>(T.tv_nsec / 1000000);
}

std::string UserConfigBase() {
  const char* Xdg = getenv("XDG_CONFIG_HOME");
  const char* Home = getenv("HOME");
  if (Xdg && Xdg[0] == '/') return Xdg;
  if (Home && Home[0] != 0) return std::string(Home) + "/.config";
  return std::string();
}

bool ForceDirectories(const std::string& Dir) {
  std::error_code Error;
  std::filesystem::create_directories(Dir, Error);
  return std::filesystem::is_directory(Dir, Error);
}

std::string ExecutableFileName() {
  // readlink does not say when it cut the name: grow the buffer until the name fits.
  std::string Buf(256, '\0');
  for (;;) {
    const ssize_t N = readlink("/proc/self/exe", Buf.data(), Buf.size());
    if (N < 0) return std::string();
    if (static_cast<size_t>(N) < Buf.size()) {
      Buf.resize(static_cast<size_t>(N));
      return Buf;
    }
    if (Buf.size() > (size_t(1) << 24)) return std::string();
    Buf.resize(Buf.size() * 2);
  }
}

std::vector<std::string> CommandLine() {
  // The arguments as the kernel keeps them: zero-terminated, in order.
  std::ifstream F("/proc/self/cmdline", std::ios::binary);
  const std::string All((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  std::vector<std::string> Args;
  size_t Start = 0;
  while (Start < All.size()) {
    size_t End = All.find('\0', Start);
    if (End == std::string::npos) End = All.size();
    Args.push_back(All.substr(Start, End - Start));
    Start = End + 1;
  }
  return Args;
}

bool IsMainThread() {
  // Answered once per thread (and again after a fork) instead of two system calls each time:
  // every log line asks.
  static const bool AtForkRegistered =
      pthread_atfork(nullptr, nullptr, [] { GForkGeneration.fetch_add(1, std::memory_order_relaxed); }) == 0;
  (void)AtForkRegistered;
  thread_local uint32_t KnownGeneration = UINT32_MAX;
  thread_local bool Main = false;
  const uint32_t Generation = GForkGeneration.load(std::memory_order_relaxed);
  if (KnownGeneration != Generation) {
    Main = gettid() == getpid();
    KnownGeneration = Generation;
  }
  return Main;
}

std::string ErrorText(int Code) {
  char Buf[512];
  Buf[0] = 0;
  // GNU strerror_r returns the text (possibly a static one, not in Buf).
  const char* Text = strerror_r(Code, Buf, sizeof(Buf));
  return Text ? std::string(Text) : std::string();
}

int LastSystemError() { return errno; }

std::string SystemErrorText(int Code) { return ErrorText(Code); }

std::string CallStack(int Skip) {
  void* Frames[128];
  const int Count = backtrace(Frames, 128);
  char** Names = backtrace_symbols(Frames, Count);
  std::string Result;
  for (int I = std::max(Skip, 0); I < Count; ++I) {
    Result += Names ? std::string(Names[I]) : AddressText(Frames[I]);
    Result += '\n';
  }
  std::free(Names);
  return Result;
}

const char* OsName() {
#if defined(__linux__)
  return "Linux";
#else
  return "Unix";
#endif
}

bool KeepFreedMemory() {
  const bool NoMaps = mallopt(M_MMAP_MAX, 0) == 1;
  const bool KeptTop = mallopt(M_TRIM_THRESHOLD, static_cast<int>(KeptFreeMemoryBytes)) == 1;
  return NoMaps && KeptTop;
}

void* MapAligned(size_t Bytes, size_t Alignment) {
  const size_t Reserve = Bytes + Alignment;
  void* P = ::mmap(nullptr, Reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) return nullptr;
  const uintptr_t Begin = reinterpret_cast<uintptr_t>(P);
  const uintptr_t Aligned = (Begin + Alignment - 1) & ~(uintptr_t{Alignment} - 1);
  if (Aligned > Begin) ::munmap(P, Aligned - Begin);
  const uintptr_t End = Begin + Reserve;
  if (End > Aligned + Bytes) ::munmap(reinterpret_cast<void*>(Aligned + Bytes), End - Aligned - Bytes);
  return reinterpret_cast<void*>(Aligned);
}

void UnmapAligned(void* Block, size_t Bytes) { ::munmap(Block, Bytes); }

void AdviseLargeBlock(void* Block, size_t Bytes) {
  constexpr uintptr_t HugePage = uintptr_t(2) << 20;
  if (Bytes < LargeBlockBytes) return;
  const uintptr_t First = (reinterpret_cast<uintptr_t>(Block) + HugePage - 1) & ~(HugePage - 1);
  const uintptr_t Last = (reinterpret_cast<uintptr_t>(Block) + Bytes) & ~(HugePage - 1);
  // Only a hint: where the system has no such pages the block stays as it is.
  if (Last > First) ::madvise(reinterpret_cast<void*>(First), Last - First, MADV_HUGEPAGE);
}

namespace {
locale_t CLocale() {
  static const locale_t Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return Locale;
}
}  // namespace

double ReadDoubleC(const std::string& Text) { return strtod_l(Text.c_str(), nullptr, CLocale()); }

float ReadFloatC(const std::string& Text) { return strtof_l(Text.c_str(), nullptr, CLocale()); }

// Linux programs are started from a terminal or a desktop alike: standard output is the console.
bool ConsoleProcess() { return true; }

bool StandardStreamRead(int) { return true; }

// Linux shows messages through the window layer's hook only.
void ShowMessageBox(const std::string&, const std::string&, bool) {}

int RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
               const std::vector<std::pair<std::string, std::string>>& Environment, const std::string& OutputFile,
               int TimeLimitSeconds) {
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E) {
    const std::string Entry = *E;
    const bool Changed = std::any_of(Environment.begin(), Environment.end(), [&Entry](const auto& Change) {
      return Entry.size() > Change.first.size() && Entry.compare(0, Change.first.size(), Change.first) == 0 &&
             Entry[Change.first.size()] == '=';
    });
    if (!Changed) Env.push_back(Entry);
  }
  for (const auto& [Name, Value] : VariablesSetByChanges(Environment)) Env.push_back(Name + "=" + Value);
  std::vector<char*> EnvP;
  for (std::string& E : Env) EnvP.push_back(E.data());
  EnvP.push_back(nullptr);
  std::vector<std::string> Args{Program};
  Args.insert(Args.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> ArgV;
  for (std::string& A : Args) ArgV.push_back(A.data());
  ArgV.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (!OutputFile.empty()) {
    posix_spawn_file_actions_addopen(&Actions, 1, OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  }
  // A child with a time limit leads a process group of its own: what it started ends with it.
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  if (TimeLimitSeconds > 0) {
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attributes, 0);
  }
  pid_t Pid = 0;
  const int Spawned = posix_spawn(&Pid, Program.c_str(), &Actions, &Attributes, ArgV.data(), EnvP.data());
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attributes);
  if (Spawned != 0) return -1;
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(TimeLimitSeconds);
  int Status = 0;
  for (;;) {
    const pid_t Done = ::waitpid(Pid, &Status, TimeLimitSeconds > 0 ? WNOHANG : 0);
    if (Done == Pid) break;
    if (Done < 0 && errno != EINTR) return -1;
    if (Done == 0 && std::chrono::steady_clock::now() >= End) {
      ::kill(-Pid, SIGKILL);
      while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
      }
      return ProgramTimedOut;
    }
    if (Done == 0) ::usleep(10000);
  }
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128;
}

}  // namespace tavrel::platform
