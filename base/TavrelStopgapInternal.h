// Small stand-ins, used by the component, log and profiler modules, for routines whose own
// modules (string routines, stream utilities, timers, general utilities) are not in this tree
// yet. Each is replaced by the real routine when that module arrives.
#pragma once

#include <execinfo.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/TavrelFormat.h"
#include "base/TavrelStreams.h"

namespace tavrel::stopgap {

// S without one final CR LF, or else one final LF.
inline std::string StripTrailingNewline(const std::string& S) {
  if (S.size() >= 2 && S.compare(S.size() - 2, 2, "\r\n") == 0) return S.substr(0, S.size() - 2);
  if (!S.empty() && S.back() == '\n') return S.substr(0, S.size() - 1);
  return S;
}

// Writes the bytes of S, nothing for an empty S.
inline void StreamWriteString(TStream& Stream, const std::string& S) {
  if (!S.empty()) Stream.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

using TTimerValue = uint64_t;

inline TTimerValue ReadTimer() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return static_cast<TTimerValue>(T.tv_sec) * 1000000000u + static_cast<TTimerValue>(T.tv_nsec);
}
inline uint64_t TimerFrequency() { return 1000000000u; }

inline std::string ZeroPadded(int64_t Value, size_t Digits) {
  std::string S = IntToStr(Value);
  if (S.size() < Digits) S.insert(0, Digits - S.size(), '0');
  return S;
}

// The local date as YYYY-MM-DD and the time as HH:MM:SS.
inline std::string LocalDateText(const tm& T) {
  return ZeroPadded(T.tm_year + 1900, 4) + "-" + ZeroPadded(T.tm_mon + 1, 2) + "-" + ZeroPadded(T.tm_mday, 2);
}
inline std::string LocalTimeText(const tm& T) {
  return ZeroPadded(T.tm_hour, 2) + ":" + ZeroPadded(T.tm_min, 2) + ":" + ZeroPadded(T.tm_sec, 2);
}
inline tm LocalNow() {
  const time_t Now = time(nullptr);
  tm T{};
  localtime_r(&Now, &T);
  return T;
}
// 2024-03-05 at 14:07:09
inline std::string DateTimeToLogText(const tm& T) { return LocalDateText(T) + " at " + LocalTimeText(T); }

inline std::string CompilerDescription() {
#if defined(__clang__)
  return "Clang " __clang_version__;
#elif defined(__GNUC__)
  return "GCC " + IntToStr(__GNUC__) + "." + IntToStr(__GNUC_MINOR__) + "." + IntToStr(__GNUC_PATCHLEVEL__);
#else
  return "Unknown compiler";
#endif
}

inline std::string PlatformDescription() {
  utsname U{};
  std::string Cpu = uname(&U) == 0 ? std::string(U.machine) : std::string("unknown");
  return "Desktop, OS: Linux, CPU: " + Cpu + " (code compiled for " + IntToStr(int64_t(sizeof(void*) * 8)) +
         "-bit architecture)";
}

// A stream over the standard output, or null when the process has no valid standard output.
inline TStream* StdOutStream() {
  static THandleStream Stream(1);
  return fcntl(1, F_GETFD) != -1 ? &Stream : nullptr;
}

// The current call stack, one line per frame.
inline std::string CallStackToText() {
  void* Frames[64];
  const int N = backtrace(Frames, 64);
  char** Names = backtrace_symbols(Frames, N);
  std::string Result;
  for (int I = 0; I < N; ++I) {
    Result += Names ? Names[I] : "?";
    Result += "\r\n";
  }
  free(Names);
  return Result;
}

}  // namespace tavrel::stopgap
