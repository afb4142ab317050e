// Helpers of the file-layer tests: a temporary directory, file contents, and log capture.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/PlatformTestUtils.h"
#include "base/TavrelInternalPlatform.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"

namespace tavrel::testing {

// Everything left in a stream, read in blocks of Block bytes (small blocks cross a decoder's
// groups and buffers).
inline std::string ReadAll(TStream& S, int64_t Block = 4096) {
  std::string R;
  std::string B(static_cast<size_t>(Block), '\0');
  for (;;) {
    const int64_t N = S.Read(B.data(), Block);
    if (N <= 0) break;
    R.append(B.data(), static_cast<size_t>(N));
  }
  return R;
}

// (Names are UTF-8: on Windows they reach the system as UTF-16.)
inline std::filesystem::path TestPath(const std::string& Name) {
  return std::filesystem::path(std::u8string(Name.begin(), Name.end()));
}

// Makes the folder (its parent must exist): whether it was made.
inline bool MakeDir(const std::string& Name) {
  std::error_code Error;
  return std::filesystem::create_directory(TestPath(Name), Error);
}

// Makes the folder and every missing parent: whether it exists afterwards.
inline bool MakeDirs(const std::string& Name) {
  std::error_code Error;
  std::filesystem::create_directories(TestPath(Name), Error);
  return std::filesystem::is_directory(TestPath(Name), Error);
}

// The number of entries of a folder (besides "." and ".."), -1 when it cannot be listed.
inline int EntriesIn(const std::string& Dir) {
  std::error_code Error;
  int N = 0;
  for (std::filesystem::directory_iterator I(TestPath(Dir), Error), End; !Error && I != End; I.increment(Error)) ++N;
  return Error ? -1 : N;
}

inline bool RemoveFile(const std::string& Name) {
  std::error_code Error;
  return std::filesystem::remove(TestPath(Name), Error);
}

// Places this test program at Name: a hard link (or a copy across file systems). On Windows a
// copy, which can be removed while this program runs.
inline void PlaceTestProgram(const std::string& Name) {
  const std::filesystem::path Self = TestPath(platform::ExecutableFileName());
  std::error_code Error;
#if defined(_WIN32)
  Error = std::make_error_code(std::errc::not_supported);
#else
  std::filesystem::create_hard_link(Self, TestPath(Name), Error);
#endif
  if (Error) std::filesystem::copy_file(Self, TestPath(Name));
}

// (A link is removed, not what it points to.)
inline void RemoveTree(const std::string& Path) {
  std::error_code Error;
  std::filesystem::remove_all(TestPath(Path), Error);
}

// A new directory below the system's temporary directory, removed with its contents.
class TTempDir {
 public:
  TTempDir() : FPath(MakeTempDir("tavrel_files_test_")) {}
  ~TTempDir() { RemoveTree(FPath); }
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

inline void WriteFile(const std::string& Name, const std::string& Contents) {
  std::ofstream F(TestPath(Name), std::ios::binary);
  F << Contents;
}

inline std::string ReadFile(const std::string& Name) {
  std::ifstream F(TestPath(Name), std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

inline bool FileExists(const std::string& Name) {
  std::error_code Error;
  return std::filesystem::exists(TestPath(Name), Error);
}

// The log lines written while it lives (at most the log's ring of recent lines), oldest first,
// without their line ends.
class TLogCapture {
 public:
  TLogCapture() {
    static int Counter = 0;
    FMarker = "log-capture-marker-" + std::to_string(++Counter);
    LogWrite("Test", FMarker);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> R;
    for (int I = 0; I < LogRingCount(); ++I) {
      std::string L = LogRingLine(I);
      while (!L.empty() && (L.back() == '\n' || L.back() == '\r')) L.pop_back();
      if (L.find(FMarker) != std::string::npos) break;
      R.insert(R.begin(), L);
    }
    return R;
  }
  int CountContaining(const std::string& Text) const {
    int N = 0;
    for (const std::string& L : Lines())
      if (L.find(Text) != std::string::npos) ++N;
    return N;
  }

 private:
  std::string FMarker;
};

// The message of what F raises, or "(nothing raised)".
inline std::string Message(const std::function<void()>& F) {
  try {
    F();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "(nothing raised)";
}

}  // namespace tavrel::testing
