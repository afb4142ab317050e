// The base layer's operating-system calls on Windows: every text crosses to the system as UTF-16.
#include "base/TavrelInternalPlatform.h"

#include <windows.h>
#include <fcntl.h>
#include <pthread.h>
#include <io.h>
#include <share.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "base/TavrelWin32.h"

namespace tavrel {

std::wstring Utf8ToWide(std::string_view Text) {
  if (Text.empty()) return std::wstring();
  const int Size = static_cast<int>(std::min<size_t>(Text.size(), INT_MAX));
  const int N = MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, nullptr, 0);
  std::wstring Result(static_cast<size_t>(std::max(N, 0)), L'\0');
  if (N > 0) MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, Result.data(), N);
  return Result;
}

std::string WideToUtf8(std::wstring_view Text) {
  if (Text.empty()) return std::string();
  const int Size = static_cast<int>(std::min<size_t>(Text.size(), INT_MAX));
  const int N = WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr);
  std::string Result(static_cast<size_t>(std::max(N, 0)), '\0');
  if (N > 0) WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, Result.data(), N, nullptr, nullptr);
  return Result;
}

std::string WindowsErrorText(unsigned long Code) {
  wchar_t* Buffer = nullptr;
  const DWORD N = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  std::string Result = N && Buffer ? WideToUtf8(std::wstring_view(Buffer, N)) : std::string();
  if (Buffer) LocalFree(Buffer);
  while (!Result.empty() && (Result.back() == '\n' || Result.back() == '\r' || Result.back() == ' ')) Result.pop_back();
  return Result;
}

}  // namespace tavrel

// Destructors of thread_local objects at the end of their thread. The C runtime of mingw-w64 runs
// them from the thread's detach notification, after the thread's key destructors, which have
// freed the storage of every thread_local object already (GCC keeps them in emulated TLS): a
// destructor would then run on freed memory. Here they run from a thread key made before any
// other, so before the storage goes. (The main thread's run no destructors at exit, as before.)
namespace {

struct TThreadExitCall {
  void (*Destructor)(void*);
  void* Object;
  TThreadExitCall* Next;
};

pthread_key_t GThreadExitKey;
bool GThreadExitKeyMade = false;

void RunThreadExitCalls(void* List) {
  // The newest first; a destructor may register another, which the next round of the thread's
  // key destructors runs.
  for (auto* Call = static_cast<TThreadExitCall*>(List); Call;) {
    TThreadExitCall* Next = Call->Next;
    Call->Destructor(Call->Object);
    delete Call;
    Call = Next;
  }
}

__attribute__((constructor(101))) void MakeThreadExitKey() {
  GThreadExitKeyMade = pthread_key_create(&GThreadExitKey, RunThreadExitCalls) == 0;
}

}  // namespace

extern "C" int __cxa_thread_atexit(void (*Destructor)(void*), void* Object, void*) {
  if (!GThreadExitKeyMade) return 0;
  auto* Call = new TThreadExitCall{Destructor, Object, static_cast<TThreadExitCall*>(pthread_getspecific(GThreadExitKey))};
  pthread_setspecific(GThreadExitKey, Call);
  return 0;
}

namespace tavrel::platform {

namespace {

// The C runtime reads and writes at most INT_MAX bytes a call.
unsigned int RuntimeCount(int64_t Count) {
  return static_cast<unsigned int>(std::min<int64_t>(Count, int64_t(1) << 30));
}

// A file of the C runtime opened through the wide call, shared for reading and writing with
// other processes (a log that another program reads while it grows).
int OpenShared(const std::string& FileName, int Flags) {
  int Handle = -1;
  const std::wstring Name = Utf8ToWide(FileName);
  if (_wsopen_s(&Handle, Name.c_str(), Flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
    return -1;
  // A descriptor among 0..2 moves higher: in a process started with standard input, output or
  // error closed, whatever is printed there would land in the file otherwise.
  int Below[3];
  int Held = 0;
  while (Handle >= 0 && Handle <= 2 && Held < 3) {
    Below[Held++] = Handle;
    Handle = _dup(Handle);
  }
  for (int I = 0; I < Held; ++I) _close(Below[I]);
  return Handle;
}

HANDLE SystemHandle(int Handle) { return reinterpret_cast<HANDLE>(_get_osfhandle(Handle)); }

}  // namespace

void* LibraryOpen(const std::string& Name) {
  // A missing library is an answer, not a dialog for the user.
  DWORD OldMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &OldMode);
  HMODULE Module = LoadLibraryW(Utf8ToWide(Name).c_str());
  SetThreadErrorMode(OldMode, nullptr);
  return reinterpret_cast<void*>(Module);
}

bool LibraryClose(void* Handle) { return FreeLibrary(reinterpret_cast<HMODULE>(Handle)) != 0; }

void* LibrarySymbol(void* Handle, const char* SymbolName, bool& Found) {
  void* Result = reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(Handle), SymbolName));
  Found = Result != nullptr;
  return Result;
}

int FileOpen(const std::string& FileName, TFileMode Mode, std::string& Reason) {
  int Flags = 0;
  switch (Mode) {
    case fmOpenRead: Flags = _O_RDONLY; break;
    case fmOpenWrite: Flags = _O_WRONLY; break;
    case fmOpenReadWrite: Flags = _O_RDWR; break;
    case fmCreate: Flags = _O_RDWR | _O_CREAT | _O_TRUNC; break;
  }
  const int Handle = OpenShared(FileName, Flags);
  if (Handle < 0) {
    const DWORD Attributes = GetFileAttributesW(Utf8ToWide(FileName).c_str());
    const bool Folder = Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
    Reason = Folder ? std::string("Is a directory") : ErrorText(errno);
  }
  return Handle;
}

bool FileClose(int Handle) { return _close(Handle) == 0; }

int64_t FileRead(int Handle, void* Buffer, int64_t Count) { return _read(Handle, Buffer, RuntimeCount(Count)); }

int64_t FileWrite(int Handle, const void* Buffer, int64_t Count) {
  return _write(Handle, Buffer, RuntimeCount(Count));
}

int64_t FileSeek(int Handle, int64_t Offset, TSeekOrigin Origin) {
  const int W = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  const int64_t R = _lseeki64(Handle, Offset, W);
  return R < 0 ? -1 : R;
}

int64_t FileSize(int Handle) {
  const int64_t R = _filelengthi64(Handle);
  return R < 0 ? 0 : R;
}

bool FileTruncate(int Handle, int64_t Size) { return _chsize_s(Handle, Size) == 0; }

bool HandleValid(int Handle) {
  const intptr_t H = _get_osfhandle(Handle);
  // -2: the descriptor has no stream (a program without a console).
  return H != -1 && H != -2 && H != 0;
}

namespace {
// The standard output and error carry the engine's bytes as they are, as on Linux: its texts end
// their lines with "\r\n" already, which the C runtime's text mode would write as "\r\r\n".
const bool StandardOutputIsBinary = [] {
  for (const int Handle : {1, 2})
    if (HandleValid(Handle)) _setmode(Handle, _O_BINARY);
  return true;
}();

// A console reads what the program writes, and gives what is typed, in UTF-8 (the engine's texts,
// Czech letters among them), whatever code page it had. The console is shared with the shell
// that started the program: its own code pages come back when the program ends. (Without a
// console there is nothing to set.)
UINT GConsoleOutputCodePage = 0, GConsoleInputCodePage = 0;
const bool ConsoleIsUtf8 = [] {
  GConsoleOutputCodePage = GetConsoleOutputCP();
  GConsoleInputCodePage = GetConsoleCP();
  if (GConsoleOutputCodePage != 0 && GConsoleOutputCodePage != CP_UTF8) SetConsoleOutputCP(CP_UTF8);
  if (GConsoleInputCodePage != 0 && GConsoleInputCodePage != CP_UTF8) SetConsoleCP(CP_UTF8);
  std::atexit([] {
    if (GConsoleOutputCodePage != 0 && GConsoleOutputCodePage != CP_UTF8) SetConsoleOutputCP(GConsoleOutputCodePage);
    if (GConsoleInputCodePage != 0 && GConsoleInputCodePage != CP_UTF8) SetConsoleCP(GConsoleInputCodePage);
  });
  return true;
}();
}  // namespace

int FileLockExclusive(const std::string& FileName, bool& Busy) {
  Busy = false;
  const int Handle = OpenShared(FileName, _O_RDWR | _O_CREAT);
  if (Handle < 0) return -1;
  // One byte far beyond any content: the lock guards the name, not the bytes the log writes
  // through its own handle.
  OVERLAPPED Where{};
  Where.Offset = 0;
  Where.OffsetHigh = 0x7FFFFFFF;
  if (LockFileEx(SystemHandle(Handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &Where))
    return Handle;
  Busy = GetLastError() == ERROR_LOCK_VIOLATION;
  _close(Handle);
  return -1;
}

void FileUnlock(int Lock) {
  if (Lock >= 0) _close(Lock);
}

uint64_t PerformanceFrequency() {
  LARGE_INTEGER Frequency;
  return QueryPerformanceFrequency(&Frequency) && Frequency.QuadPart > 0 ? static_cast<uint64_t>(Frequency.QuadPart)
                                                                          : 0;
}

uint64_t PerformanceCounter() {
  LARGE_INTEGER Value;
  QueryPerformanceCounter(&Value);
  return static_cast<uint64_t>(Value.QuadPart);
}

uint64_t TickCount() {
  // The 64-bit tick count where the system has it (looked up once, by name), else the 32-bit one.
  using TGetTickCount64 = ULONGLONG(WINAPI*)();
  static const TGetTickCount64 GetTickCount64Entry = [] {
    HMODULE Kernel = GetModuleHandleW(L"kernel32.dll");
    return Kernel ? reinterpret_cast<TGetTickCount64>(reinterpret_cast<void*>(GetProcAddress(Kernel, "GetTickCount64")))
                  : nullptr;
  }();
  return GetTickCount64Entry ? static_cast<uint64_t>(GetTickCount64Entry()) : static_cast<uint64_t>(GetTickCount());
}

void LocalTime(int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second, int& MilliSecond) {
  SYSTEMTIME T;
  GetLocalTime(&T);
  Year = T.wYear;
  Month = T.wMonth;
  Day = T.wDay;
  Hour = T.wHour;
  Minute = T.wMinute;
  Second = T.wSecond;
  MilliSecond = T.wMilliseconds;
}

std::string UserConfigBase() {
  // The variable names the same folder in every process; a test points it elsewhere.
  const wchar_t* Local = _wgetenv(L"LOCALAPPDATA");
  if (Local && Local[0] != 0) return WideToUtf8(Local);
  wchar_t Path[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, Path) != S_OK) return std::string();
  return WideToUtf8(Path);
}

bool ForceDirectories(const std::string& Dir) {
  std::wstring Path = Utf8ToWide(Dir);
  std::replace(Path.begin(), Path.end(), L'/', L'\\');
  while (Path.size() > 3 && Path.back() == L'\\') Path.pop_back();
  const auto IsFolder = [](const std::wstring& P) {
    const DWORD A = GetFileAttributesW(P.c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
  };
  if (IsFolder(Path)) return true;
  // Every parent in turn, from the first one after the drive or the UNC share.
  size_t Start = 0;
  if (Path.size() >= 2 && Path[1] == L':') {
    Start = 3;
  } else if (Path.rfind(L"\\\\", 0) == 0) {
    const size_t Server = Path.find(L'\\', 2);
    const size_t Share = Server == std::wstring::npos ? Server : Path.find(L'\\', Server + 1);
    Start = Share == std::wstring::npos ? Path.size() : Share + 1;
  }
  for (size_t At = Path.find(L'\\', Start); ; At = Path.find(L'\\', At + 1)) {
    const std::wstring Part = Path.substr(0, At);
    if (!Part.empty() && !IsFolder(Part)) CreateDirectoryW(Part.c_str(), nullptr);
    if (At == std::wstring::npos) break;
  }
  return IsFolder(Path);
}

std::string ExecutableFileName() {
  wchar_t Buffer[MAX_PATH + 1];
  const DWORD N = GetModuleFileNameW(nullptr, Buffer, MAX_PATH);
  if (N == 0) return std::string();
  Buffer[std::min<DWORD>(N, MAX_PATH)] = 0;
  return WideToUtf8(Buffer);
}

std::vector<std::string> CommandLine() {
  std::vector<std::string> Result;
  int Count = 0;
  wchar_t** Args = CommandLineToArgvW(GetCommandLineW(), &Count);
  if (!Args) return Result;
  for (int I = 0; I < Count; ++I) Result.push_back(WideToUtf8(Args[I]));
  LocalFree(Args);
  return Result;
}

bool IsMainThread() {
  // The main thread is the process's first: the one created earliest. Answered once per thread.
  static const DWORD MainThread = [] {
    DWORD Result = 0;
    ULONGLONG Earliest = ~0ull;
    HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (Snapshot == INVALID_HANDLE_VALUE) return GetCurrentThreadId();
    THREADENTRY32 Entry{};
    Entry.dwSize = sizeof(Entry);
    const DWORD Process = GetCurrentProcessId();
    for (BOOL More = Thread32First(Snapshot, &Entry); More; More = Thread32Next(Snapshot, &Entry)) {
      if (Entry.th32OwnerProcessID != Process) continue;
      HANDLE Thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, Entry.th32ThreadID);
      if (!Thread) continue;
      FILETIME Created, Exited, Kernel, User;
      if (GetThreadTimes(Thread, &Created, &Exited, &Kernel, &User)) {
        const ULONGLONG When = (ULONGLONG(Created.dwHighDateTime) << 32) | Created.dwLowDateTime;
        if (When < Earliest) {
          Earliest = When;
          Result = Entry.th32ThreadID;
        }
      }
      CloseHandle(Thread);
    }
    CloseHandle(Snapshot);
    return Result ? Result : GetCurrentThreadId();
  }();
  thread_local const bool Main = GetCurrentThreadId() == MainThread;
  return Main;
}

std::string ErrorText(int Code) {
  char Buf[512];
  Buf[0] = 0;
  if (strerror_s(Buf, sizeof(Buf), Code) != 0) return std::string();
  return Buf;
}

int LastSystemError() { return static_cast<int>(GetLastError()); }

std::string SystemErrorText(int Code) { return WindowsErrorText(static_cast<DWORD>(Code)); }

std::string CallStack(int Skip) {
  void* Frames[62];
  const USHORT Count = CaptureStackBackTrace(0, 62, Frames, nullptr);
  std::string Result;
  for (int I = std::max(Skip, 0); I < Count; ++I) {
    Result += AddressText(Frames[I]);
    Result += '\n';
  }
  return Result;
}

const char* OsName() { return "Win64"; }

// The Windows heap has no knobs for what it gives back.
bool KeepFreedMemory() { return false; }

void AdviseLargeBlock(void*, size_t) {}

void* MapAligned(size_t Bytes, size_t Alignment) {
  // A reservation cannot be given back in part: one of Bytes + Alignment finds an aligned address,
  // is released, and the aligned part alone is taken again (another thread may take the address
  // in between: then once more).
  for (int Attempt = 0; Attempt < 16; ++Attempt) {
    void* P = ::VirtualAlloc(nullptr, Bytes + Alignment, MEM_RESERVE, PAGE_NOACCESS);
    if (!P) return nullptr;
    const uintptr_t Aligned = (reinterpret_cast<uintptr_t>(P) + Alignment - 1) & ~(uintptr_t{Alignment} - 1);
    ::VirtualFree(P, 0, MEM_RELEASE);
    if (void* Q = ::VirtualAlloc(reinterpret_cast<void*>(Aligned), Bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
      return Q;
  }
  return nullptr;
}

void UnmapAligned(void* Block, size_t) { ::VirtualFree(Block, 0, MEM_RELEASE); }

namespace {
_locale_t CLocale() {
  static const _locale_t Locale = _create_locale(LC_ALL, "C");
  return Locale;
}
}  // namespace

double ReadDoubleC(const std::string& Text) { return _strtod_l(Text.c_str(), nullptr, CLocale()); }

float ReadFloatC(const std::string& Text) { return static_cast<float>(ReadDoubleC(Text)); }

bool ConsoleProcess() {
  // The executable's own mark (GetConsoleWindow is null under some hosts even in a console program).
  const auto* Base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  if (!Base) return true;
  const auto* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base);
  const auto* Nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(Base + Dos->e_lfanew);
  return Nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

bool StandardStreamRead(int StreamNumber) {
  if (ConsoleProcess()) return true;
  const HANDLE Stream = GetStdHandle(StreamNumber == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (!Stream || Stream == INVALID_HANDLE_VALUE) return false;
  const DWORD Type = GetFileType(Stream);
  if (Type == FILE_TYPE_DISK) {
    // A file that is no longer there (under wine, the stream that the starting Unix shell closed)
    // fails even a write of nothing.
    DWORD Written = 0;
    return WriteFile(Stream, "", 0, &Written, nullptr) != 0;
  }
  return Type == FILE_TYPE_PIPE || Type == FILE_TYPE_CHAR;
}

void ShowMessageBox(const std::string& Caption, const std::string& Text, bool Warning) {
  MessageBoxW(nullptr, Utf8ToWide(Text).c_str(), Utf8ToWide(Caption).c_str(),
              MB_OK | MB_TASKMODAL | (Warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

namespace {

// One argument as the C runtime's parser reads it back: quoted when it holds a space, a tab or a
// quote (or is empty), backslashes doubled before a quote.
void AppendQuoted(std::wstring& Line, const std::wstring& Arg) {
  if (!Arg.empty() && Arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    Line += Arg;
    return;
  }
  Line += L'"';
  for (size_t I = 0;; ++I) {
    size_t Backslashes = 0;
    while (I < Arg.size() && Arg[I] == L'\\') {
      ++I;
      ++Backslashes;
    }
    if (I == Arg.size()) {
      Line.append(Backslashes * 2, L'\\');
      break;
    }
    if (Arg[I] == L'"') {
      Line.append(Backslashes * 2 + 1, L'\\');
      Line += L'"';
    } else {
      Line.append(Backslashes, L'\\');
      Line += Arg[I];
    }
  }
  Line += L'"';
}

}  // namespace

int RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
               const std::vector<std::pair<std::string, std::string>>& Environment, const std::string& OutputFile,
               int TimeLimitSeconds) {
  const std::wstring Exe = Utf8ToWide(Program);
  std::wstring Line;
  AppendQuoted(Line, Exe);
  for (const std::string& A : Arguments) {
    Line += L' ';
    AppendQuoted(Line, Utf8ToWide(A));
  }
  // The environment block: this process's variables with the changes, names compared as Windows
  // does (without case).
  std::wstring Block;
  const auto Changed = [&Environment](const std::wstring& Entry) {
    const size_t Eq = Entry.find(L'=', 1);
    const std::wstring Name = Entry.substr(0, Eq);
    return std::any_of(Environment.begin(), Environment.end(), [&Name](const auto& Change) {
      return _wcsicmp(Utf8ToWide(Change.first).c_str(), Name.c_str()) == 0;
    });
  };
  if (wchar_t* Strings = GetEnvironmentStringsW()) {
    for (const wchar_t* E = Strings; *E; E += wcslen(E) + 1) {
      const std::wstring Entry = E;
      if (!Changed(Entry)) Block += Entry + L'\0';
    }
    FreeEnvironmentStringsW(Strings);
  }
  for (const auto& [Name, Value] : VariablesSetByChanges(Environment))
    Block += Utf8ToWide(Name) + L'=' + Utf8ToWide(Value) + L'\0';
  Block += L'\0';
  STARTUPINFOW Startup{};
  Startup.cb = sizeof(Startup);
  HANDLE Output = INVALID_HANDLE_VALUE;
  if (!OutputFile.empty()) {
    SECURITY_ATTRIBUTES Inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Output = CreateFileW(Utf8ToWide(OutputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherited,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Output == INVALID_HANDLE_VALUE) return -1;
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    Startup.hStdOutput = Output;
    Startup.hStdError = Output;
  }
  PROCESS_INFORMATION Process{};
  const bool Started = CreateProcessW(Exe.c_str(), Line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                      Block.data(), nullptr, &Startup, &Process);
  if (Output != INVALID_HANDLE_VALUE) CloseHandle(Output);
  if (!Started) return -1;
  CloseHandle(Process.hThread);
  if (WaitForSingleObject(Process.hProcess, TimeLimitSeconds > 0 ? static_cast<DWORD>(TimeLimitSeconds) * 1000 : INFINITE) ==
      WAIT_TIMEOUT) {
    TerminateProcess(Process.hProcess, 1);
    WaitForSingleObject(Process.hProcess, 10000);
    CloseHandle(Process.hProcess);
    return ProgramTimedOut;
  }
  DWORD Code = 0;
  const bool Known = GetExitCodeProcess(Process.hProcess, &Code);
  CloseHandle(Process.hProcess);
  return Known ? static_cast<int>(Code) : -1;
}

}  // namespace tavrel::platform
