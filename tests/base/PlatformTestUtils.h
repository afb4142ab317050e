// What the tests ask of the system, for Linux and Windows alike: environment variables, a fresh
// temporary folder, and the platform's names.
#pragma once

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <filesystem>
#include <random>
#include <string>

namespace tavrel::testing {

#if defined(_WIN32)
// The variable that moves the folder of the user's configuration.
inline constexpr const char* ConfigHomeVariable = "LOCALAPPDATA";
inline constexpr const char* TestOsName = "Win64";
inline constexpr char TestPathDelimiter = '\\';
// A library every test machine has, and a name no library has.
inline constexpr const char* TestLibraryName = "zlib1.dll";
inline constexpr const char* MissingLibraryName = "tavrel-does-not-exist.dll";
// A full file name as the system gives it: "C:\\..." or "\\\\server\\...".
inline bool IsAbsoluteTestPath(const std::string& Name) {
  return (Name.size() > 2 && Name[1] == ':' && Name[2] == '\\') || Name.rfind("\\\\", 0) == 0;
}
inline bool IsExecutableTestFile(const std::string& Name) {
  return Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".exe") == 0 && _access(Name.c_str(), 0) == 0;
}
inline void SetEnv(const std::string& Name, const std::string& Value) { _putenv_s(Name.c_str(), Value.c_str()); }
// (An empty value removes the variable.)
inline void UnsetEnv(const std::string& Name) { _putenv_s(Name.c_str(), ""); }
// Standard output: a copy of its descriptor, sent into a file, closed, and given back.
inline int SaveStdout() {
  std::fflush(stdout);
  return _dup(1);
}
inline void RedirectStdout(const std::string& FileName) {
  const int F = _open(FileName.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  _dup2(F, 1);
  _close(F);
}
inline void CloseStdout() { _close(1); }
inline void RestoreStdout(int Saved) {
  _dup2(Saved, 1);
  _close(Saved);
}
#else
inline constexpr const char* ConfigHomeVariable = "XDG_CONFIG_HOME";
inline constexpr const char* TestOsName = "Linux";
inline constexpr char TestPathDelimiter = '/';
inline constexpr const char* TestLibraryName = "libz.so.1";
inline constexpr const char* MissingLibraryName = "libtavrel-does-not-exist.so.9";
inline bool IsAbsoluteTestPath(const std::string& Name) { return !Name.empty() && Name[0] == '/'; }
inline bool IsExecutableTestFile(const std::string& Name) { return ::access(Name.c_str(), X_OK) == 0; }
inline void SetEnv(const std::string& Name, const std::string& Value) { ::setenv(Name.c_str(), Value.c_str(), 1); }
inline void UnsetEnv(const std::string& Name) { ::unsetenv(Name.c_str()); }
inline int SaveStdout() {
  std::fflush(stdout);
  return ::dup(1);
}
inline void RedirectStdout(const std::string& FileName) {
  const int F = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(F, 1);
  ::close(F);
}
inline void CloseStdout() { ::close(1); }
inline void RestoreStdout(int Saved) {
  ::dup2(Saved, 1);
  ::close(Saved);
}
#endif

// A new empty folder in the system's temporary folder (or in Base), named from Prefix, with "/"
// delimiters. The folder is claimed by its creation, so processes that share the folder (also
// those of other wine servers, whose process ids repeat) never take the same one.
inline std::string MakeTempDir(const std::string& Prefix,
                               const std::filesystem::path& Base = std::filesystem::temp_directory_path()) {
  std::random_device Random;
  for (;;) {
    const std::filesystem::path Dir = Base / (Prefix + std::to_string(Random()));
    std::error_code Error;
    if (std::filesystem::create_directory(Dir, Error)) return Dir.generic_string();
    if (Error) throw std::filesystem::filesystem_error("Cannot create a temporary folder", Dir, Error);
  }
}

// A file name in the form the system shows its users: with the platform's delimiters.
inline std::string SystemFileName(std::string Name) {
  std::replace(Name.begin(), Name.end(), '/', TestPathDelimiter);
  return Name;
}

// Sets a locale whose decimal separator is a comma (Linux's names, then the Windows runtime's
// own): its name, or nullptr when the system has none. The C++ global locale follows where the
// library knows the name.
inline const char* SetCommaDecimalLocale() {
  for (const char* Name : {"cs_CZ.UTF-8", "de_DE.UTF-8", "Czech_Czechia.1250"}) {
    const char* Set = std::setlocale(LC_ALL, Name);
    if (!Set) continue;
    try {
      std::locale::global(std::locale(Set));
    } catch (const std::runtime_error&) {
      // (The Windows C++ library knows only the "C" locale by name; printf follows setlocale.)
    }
    return Set;
  }
  return nullptr;
}

inline void RestoreClassicLocale() {
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

}  // namespace tavrel::testing
