// What the base layer asks of the operating system, one implementation per platform
// (TavrelPlatformPosix.cpp, TavrelPlatformWin32.cpp). File names and texts are UTF-8 here; the
// Windows implementation converts them to UTF-16 at every call. Files are descriptors of the C
// runtime on both platforms.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/TavrelStreams.h"

namespace tavrel::platform {

// The separator of folders in the file names this platform gives, and every character it reads
// as one.
#if defined(_WIN32)
inline constexpr char PathDelimiter = '\\';
inline constexpr const char* PathDelimiters = "/\\";
#else
inline constexpr char PathDelimiter = '/';
inline constexpr const char* PathDelimiters = "/";
#endif

// Dynamic libraries: the handle or nullptr; Found says whether a symbol exists (its address may be 0).
void* LibraryOpen(const std::string& Name);
bool LibraryClose(void* Handle);
void* LibrarySymbol(void* Handle, const char* SymbolName, bool& Found);

// Files. FileOpen answers -1 and the system's reason when the file cannot be opened (a folder
// cannot be opened as a file). Read and Write answer -1 on an error.
int FileOpen(const std::string& FileName, TFileMode Mode, std::string& Reason);
bool FileClose(int Handle);
int64_t FileRead(int Handle, void* Buffer, int64_t Count);
int64_t FileWrite(int Handle, const void* Buffer, int64_t Count);
int64_t FileSeek(int Handle, int64_t Offset, TSeekOrigin Origin);
int64_t FileSize(int Handle);
bool FileTruncate(int Handle, int64_t Size);
// The descriptor is open now (a process may start with standard output closed).
bool HandleValid(int Handle);
// Opens (creating) the file and locks it for this process alone: the lock's handle, or -1 when the
// file cannot be opened; Busy when another process holds the lock. FileUnlock closes the handle.
int FileLockExclusive(const std::string& FileName, bool& Busy);
void FileUnlock(int Lock);

// Clocks: the performance counter's frequency (0 when there is none) and value; the millisecond
// tick count; the local time now.
uint64_t PerformanceFrequency();
uint64_t PerformanceCounter();
uint64_t TickCount();
void LocalTime(int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second, int& MilliSecond);

// The folder under which the user's configuration lives (Linux: $XDG_CONFIG_HOME or ~/.config;
// Windows: the local application-data folder), without a final delimiter; empty when the system
// names none.
std::string UserConfigBase();
// Creates the folder with every missing parent: whether it exists afterwards.
bool ForceDirectories(const std::string& Dir);

// The process.
std::string ExecutableFileName();
// The program's path and its arguments as the system gives them, in UTF-8.
std::vector<std::string> CommandLine();
bool IsMainThread();
// The system's text for an error code of the C runtime (errno).
std::string ErrorText(int Code);
// The calling thread's last error code of the system's own calls (Linux: errno; Windows:
// GetLastError, which the C runtime's errno does not follow) and the system's text for such a code.
int LastSystemError();
std::string SystemErrorText(int Code);
// One line per frame of the current call stack, the first Skip frames left out.
std::string CallStack(int Skip);
// A code address as a call-stack line shows it where the system has no name for it: "0x" and
// sixteen upper-case hexadecimal digits.
inline std::string AddressText(const void* Address) {
  static const char Digits[] = "0123456789ABCDEF";
  const auto Value = reinterpret_cast<uintptr_t>(Address);
  std::string Text = "0x";
  for (int D = 0; D < 16; ++D) Text += Digits[(Value >> (60 - 4 * D)) & 15];
  return Text;
}
// The operating system's name for PlatformDescription.
const char* OsName();
bool KeepFreedMemory();
void AdviseLargeBlock(void* Block, size_t Bytes);
// Memory of Bytes straight from the system (mmap, VirtualAlloc), its address a multiple of
// Alignment (a power of two, a multiple of the system's allocation granularity), zero-filled;
// nullptr when there is none. UnmapAligned gives back a whole such mapping.
void* MapAligned(size_t Bytes, size_t Alignment);
void UnmapAligned(void* Block, size_t Bytes);
// The value of Text read in the "C" locale (the reader for values beyond a type's range).
double ReadDoubleC(const std::string& Text);
float ReadFloatC(const std::string& Text);
// Whether the process has a console (standard output for the user) rather than only windows.
bool ConsoleProcess();
// Whether what the process writes to its standard output (1) or error (2) is read: in a console
// process, and in a windowed one whose stream goes to a file, a pipe or a terminal.
bool StandardStreamRead(int StreamNumber);
// A message box without an owner window, modal for the whole task (Warning: the warning icon,
// otherwise the information one).
void ShowMessageBox(const std::string& Caption, const std::string& Text, bool Warning);

// Runs Program with Arguments (each passed as one argument, no shell between) and the environment
// changed as Environment says (an empty value removes the variable), and waits for it: its exit
// code, or -1 when it cannot be started. With OutputFile, its standard output and error go into
// that file (created or emptied). With a TimeLimitSeconds above 0 it waits that long at most: a
// child still running then is killed (on Linux with the processes it started) and the result is
// ProgramTimedOut.
inline constexpr int ProgramTimedOut = -2;
// The variables that the changes of RunProgram's Environment set, in their order: a name changed
// more than once takes its last change, and an empty value sets nothing (names compared as the
// system compares them: without letter case on Windows).
inline std::vector<std::pair<std::string, std::string>> VariablesSetByChanges(
    const std::vector<std::pair<std::string, std::string>>& Environment) {
  const auto SameName = [](const std::string& A, const std::string& B) {
#if defined(_WIN32)
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
             return (X >= 'a' && X <= 'z' ? X - 32 : X) == (Y >= 'a' && Y <= 'z' ? Y - 32 : Y);
           });
#else
    return A == B;
#endif
  };
  std::vector<std::pair<std::string, std::string>> Set;
  for (size_t I = 0; I < Environment.size(); ++I) {
    const auto& Change = Environment[I];
    const bool ChangedLater = std::any_of(Environment.begin() + static_cast<std::ptrdiff_t>(I) + 1, Environment.end(),
                                          [&](const auto& Later) { return SameName(Later.first, Change.first); });
    if (!Change.second.empty() && !ChangedLater) Set.push_back(Change);
  }
  return Set;
}
int RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
               const std::vector<std::pair<std::string, std::string>>& Environment,
               const std::string& OutputFile = std::string(), int TimeLimitSeconds = 0);

}  // namespace tavrel::platform
