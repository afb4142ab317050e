// The process log.
//
// One log per process. Lines written before LogStart are kept (the last ten) and written right
// after the header when the log starts. Every line that reaches the log also goes to the
// application's log listeners, every warning to its warning listeners. Lines are UTF-8 and end
// with CR LF. Any thread may write; lines from other threads reach the listeners through the
// main thread's call queue.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/TavrelFormat.h"

namespace tavrel {

class TStream;

// Writes one line: the time prefix, "Category: " when Category is not empty, the message.
void LogWrite(const std::string& Category, const std::string& Message);
void LogWriteNoCategory(const std::string& Message);
// Writes a framed block of several lines.
void LogWriteMultiline(const std::string& Category, const std::string& Text);
// Writes "Warning: Category: Message" (or "Warning: Message") and tells the warning listeners.
void LogWarning(const std::string& Category, const std::string& Message);
void LogWarningNoCategory(const std::string& Message);
// LogWarning with the message the parts joined, made without allocating once the thread has
// written such a warning: for warnings a reader may give for every item of a large file.
void LogWarningParts(const std::string& Category, std::initializer_list<std::string_view> MessageParts);
// LogWarningNoCategory once: only while Done is false, which it then sets.
void LogWarningOnce(bool& Done, const std::string& Message);

template <class... TArgs>
void LogWriteFormat(const std::string& Category, std::string_view Fmt, const TArgs&... Args) {
  LogWrite(Category, Format(Fmt, Args...));
}
template <class... TArgs>
void LogWriteFormatNoCategory(std::string_view Fmt, const TArgs&... Args) {
  LogWrite(std::string(), Format(Fmt, Args...));
}
template <class... TArgs>
void LogWarningFormat(const std::string& Category, std::string_view Fmt, const TArgs&... Args) {
  LogWarning(Category, Format(Fmt, Args...));
}
template <class... TArgs>
void LogWarningFormatNoCategory(std::string_view Fmt, const TArgs&... Args) {
  LogWarning(std::string(), Format(Fmt, Args...));
}
template <class... TArgs>
void LogWarningFormatOnce(bool& Done, std::string_view Fmt, const TArgs&... Args) {
  if (!Done) LogWarningOnce(Done, Format(Fmt, Args...));
}

// Lines kept from the most recent ones (0 is the newest).
int LogRingCount();
std::string LogRingLine(int Index);

// Settings, set before LogStart.
enum TLogTimePrefix { ltNone, ltTime, ltDateTime };
// An explicit log file (the option --log-file).
std::string LogFileName();
void SetLogFileName(const std::string& Value);
// Whether the log may go to the standard output at all (default true).
bool LogAllowStandardOutput();
void SetLogAllowStandardOutput(bool Value);
// What LogTimePrefix puts before each line (default ltNone).
TLogTimePrefix LogTimePrefixMode();
void SetLogTimePrefixMode(TLogTimePrefix Value);
// Debugging switch: append the call stack to every line (default false).
bool LogAppendCallStack();
void SetLogAppendCallStack(bool Value);
// Whether the process counts as a console process, whose log goes by default to the standard
// output (default true). A program with a window clears it, so that its log goes by default to
// <configuration directory>/<ApplicationName>.log.
bool LogConsoleProcess();
void SetLogConsoleProcess(bool Value);

// Starts the log once: to Stream when given (the caller keeps owning it), else to the standard
// output when TAVREL_LOG is "stdout", else to LogFileName, else to the standard output of a
// console process, else to the default file. When the file cannot be created it warns and
// stays not started (a later call tries again). Raises Exception when the configuration
// directory cannot be created.
void LogStart(TStream* Stream = nullptr);
bool LogInitialized();
// "<custom-stream>", "<stdout>" or the log file's name; empty before the start.
std::string LogOutput();
// "" in mode ltNone, else the local time (with the date in ltDateTime) and "> ".
std::string LogTimePrefix();
// The per-user configuration directory of the application, with a trailing "/", created with
// its parents: $XDG_CONFIG_HOME/<ApplicationName>/, else ~/.config/<ApplicationName>/, else
// the executable's directory.
std::string LogConfigDirectory();

// Module finalisation: closes a log file the log opened (the log is then no longer started),
// forgets LogFileName, LogOutput and the ring. A stream not owned stays the log's target.
void LogFinalize();
// For tests: back to the state before the first LogStart, every setting at its default.
void LogInternalReset();

}  // namespace tavrel
