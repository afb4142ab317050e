#include "base/TavrelLog.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelInternalPlatform.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelTimeUtils.h"
#include "base/TavrelUtils.h"

namespace tavrel {

namespace {

constexpr int RingSize = 10;

// Everything the log keeps. The lock guards the ring, the target and the settings; the
// listeners are always called without it, so they may write to the log themselves.
struct TLogState {
  std::mutex Lock;
  std::string FileName;
  bool AllowStandardOutput = true;
  // Read for every line, so read without the lock.
  std::atomic<TLogTimePrefix> TimePrefixMode{ltNone};
  std::atomic<bool> AppendCallStack{false};
  bool ConsoleProcess = true;

  std::atomic<bool> Initialized{false};
  TStream* Stream = nullptr;
  std::unique_ptr<TStream> OwnedStream;
  int FileLock = -1;  // the descriptor that holds the lock on the log file, or -1
  std::string Output;

  std::array<std::string, RingSize> Ring;
  int RingHead = 0;
  int RingCount = 0;

  void RingPush(const std::string& S) {
    RingHead = RingHead == 0 ? RingSize - 1 : RingHead - 1;
    Ring[static_cast<size_t>(RingHead)] = S;
    if (RingCount < RingSize) ++RingCount;
  }
  const std::string& RingLine(int Index) const {
    return Ring[static_cast<size_t>((RingHead + Index) % RingSize)];
  }
};

// Never destroyed, so that lines written during the process's exit still find it.
TLogState& State() {
  static TLogState* S = new TLogState();
  return *S;
}

// This process is a program, not a library loaded by another one.
constexpr bool IsLibrary = false;

void NotifyLogListeners(const std::string& Line) {
  if (IsMainThread()) {
    if (TTavrelApplicationProperties* P = ApplicationProperties(false)) P->NotifyLog(Line);
  } else {
    QueueMainThreadCall([Line] {
      if (TTavrelApplicationProperties* P = ApplicationProperties(false)) P->NotifyLog(Line);
    });
  }
}

void NotifyWarningListeners(const std::string& Category, const std::string& Message) {
  if (IsMainThread()) {
    if (TTavrelApplicationProperties* P = ApplicationProperties(false)) P->NotifyWarning(Category, Message);
  } else {
    QueueMainThreadCall([Category, Message] {
      if (TTavrelApplicationProperties* P = ApplicationProperties(false)) P->NotifyWarning(Category, Message);
    });
  }
}

// The single path of every line the writing operations make.
void LogEmitLine(const std::string& Line) {
  TLogState& L = State();
  std::string WithCallStack;
  if (L.AppendCallStack.load(std::memory_order_relaxed)) WithCallStack = Line + CallStackToText() + "\r\n";
  const std::string& S = WithCallStack.empty() ? Line : WithCallStack;
  if (L.Initialized) NotifyLogListeners(S);
  std::lock_guard<std::mutex> G(L.Lock);
  if (L.Initialized && L.Stream) StreamWriteString(*L.Stream, S);
  L.RingPush(S);
}

// Texts made for a line (the line itself, a warning's message), each in a buffer its thread
// reuses, so that a line allocates nothing once the buffers have grown. A text made while the
// thread's buffer is in use (a listener writing to the log while told of an outer line) or after
// the thread's buffers are gone gets a buffer of its own.
enum TThreadText { ttLine, ttMessage, ttCount };
thread_local bool GThreadTextsGone = false;
struct TThreadTexts {
  std::string Text[ttCount];
  bool Busy[ttCount] = {};
  ~TThreadTexts() { GThreadTextsGone = true; }
};
thread_local TThreadTexts GThreadTexts;

template <class TMake, class TUse>
void WithThreadText(TThreadText Kind, TMake&& Make, TUse&& Use) {
  if (GThreadTextsGone || GThreadTexts.Busy[Kind]) {
    std::string Own;
    Make(Own);
    Use(static_cast<const std::string&>(Own));
    return;
  }
  struct TRelease {
    TThreadText Kind;
    ~TRelease() { GThreadTexts.Busy[Kind] = false; }
  } Release{Kind};
  GThreadTexts.Busy[Kind] = true;
  std::string& Text = GThreadTexts.Text[Kind];
  Text.clear();
  Make(Text);
  Use(static_cast<const std::string&>(Text));
}

// The line of LogWrite: the time prefix, Lead + Category + ": " when Category is not empty (Lead
// alone otherwise), the message.
void LogWriteLine(std::string_view Lead, std::string_view Category, std::string_view Message) {
  WithThreadText(
      ttLine,
      [&](std::string& Line) {
        if (LogTimePrefixMode() != ltNone) Line += LogTimePrefix();
        Line += Lead;
        if (!Category.empty()) {
          Line += Category;
          Line += ": ";
        }
        Line += Message;
        Line += "\r\n";
      },
      [](const std::string& Line) { LogEmitLine(Line); });
}

std::string ExecutableDirectory() {
  const std::string Path = ExecutableFileName();
  const size_t Slash = Path.find_last_of(platform::PathDelimiters);
  return Slash == std::string::npos ? std::string(".") + platform::PathDelimiter : Path.substr(0, Slash + 1);
}

// The standard output when the process has a valid handle for it now.
TStream* ValidStdOutStream() {
  THandleStream* S = StdOutStream();
  return S && platform::HandleValid(S->Handle()) ? S : nullptr;
}

// "quillan.log" as the Number-th log of its name: "quillan-2.log" (the number before the
// extension of the file's name).
std::string NumberedLogName(const std::string& FileName, int Number) {
  const size_t Slash = FileName.rfind('/');
  const size_t Dot = FileName.rfind('.');
  const size_t At = Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash) || Dot == Slash + 1
                        ? FileName.size()
                        : Dot;
  return FileName.substr(0, At) + "-" + std::to_string(Number) + FileName.substr(At);
}

// Closes the file target and lets go of its lock (the caller holds the state's lock).
void LogCloseFile(TLogState& L) {
  L.OwnedStream.reset();
  platform::FileUnlock(L.FileLock);
  L.FileLock = -1;
}

// Creates or truncates the file and makes it the target (the caller holds the lock). False
// when the file cannot be created. The process holds a lock on the file while it writes it:
// when another process (a second instance of the program) holds it, the next free numbered name
// is taken instead ("quillan-2.log" up to "-9"), so that neither cuts the other's file short.
bool LogOpenFile(TLogState& L, const std::string& FileName) {
  constexpr int MaxInstances = 9;
  std::string Name = FileName;
  int Lock = -1;
  for (int Number = 1; Number <= MaxInstances; ++Number) {
    const std::string Candidate = Number == 1 ? FileName : NumberedLogName(FileName, Number);
    bool Busy = false;
    Lock = platform::FileLockExclusive(Candidate, Busy);
    if (Lock >= 0) Name = Candidate;
    if (!Busy) break;
  }
  try {
    L.OwnedStream = std::make_unique<TFileStream>(Name, fmCreate);
  } catch (const EFCreateError&) {
    platform::FileUnlock(Lock);
    return false;
  }
  platform::FileUnlock(L.FileLock);
  L.FileLock = Lock;
  L.Stream = L.OwnedStream.get();
  L.Output = Name;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void LogWrite(const std::string& Category, const std::string& Message) { LogWriteLine({}, Category, Message); }

void LogWriteNoCategory(const std::string& Message) { LogWrite(std::string(), Message); }

void LogWriteMultiline(const std::string& Category, const std::string& Text) {
  if (LogTimePrefixMode() != ltNone) LogEmitLine(LogTimePrefix() + "\r\n");
  LogEmitLine("-------------------- " + Category + " begin\r\n" + StripTrailingNewline(Text) +
              "\r\n-------------------- " + Category + " end\r\n");
}

void LogWarning(const std::string& Category, const std::string& Message) {
  if (Category.empty())
    LogWriteLine({}, "Warning", Message);
  else
    LogWriteLine("Warning: ", Category, Message);
  NotifyWarningListeners(Category, Message);
}

void LogWarningParts(const std::string& Category, std::initializer_list<std::string_view> MessageParts) {
  WithThreadText(
      ttMessage,
      [MessageParts](std::string& Message) {
        for (const std::string_view Part : MessageParts) Message += Part;
      },
      [&Category](const std::string& Message) { LogWarning(Category, Message); });
}

void LogWarningNoCategory(const std::string& Message) { LogWarning(std::string(), Message); }

void LogWarningOnce(bool& Done, const std::string& Message) {
  if (Done) return;
  LogWarningNoCategory(Message);
  Done = true;
}

int LogRingCount() {
  TLogState& L = State();
  std::lock_guard<std::mutex> G(L.Lock);
  return L.RingCount;
}

std::string LogRingLine(int Index) {
  TLogState& L = State();
  std::lock_guard<std::mutex> G(L.Lock);
  if (Index < 0 || Index >= L.RingCount) return std::string();
  return L.RingLine(Index);
}

// ---------------------------------------------------------------------------------------------
// Settings

namespace {
// A setting read or written under the log's lock.
template <class T>
T GetSetting(T TLogState::*Member) {
  TLogState& L = State();
  std::lock_guard<std::mutex> G(L.Lock);
  return L.*Member;
}
template <class T, class V>
void SetSetting(T TLogState::*Member, V&& Value) {
  TLogState& L = State();
  std::lock_guard<std::mutex> G(L.Lock);
  L.*Member = std::forward<V>(Value);
}
}  // namespace

std::string LogFileName() { return GetSetting(&TLogState::FileName); }
void SetLogFileName(const std::string& Value) { SetSetting(&TLogState::FileName, Value); }
bool LogAllowStandardOutput() { return GetSetting(&TLogState::AllowStandardOutput); }
void SetLogAllowStandardOutput(bool Value) { SetSetting(&TLogState::AllowStandardOutput, Value); }
TLogTimePrefix LogTimePrefixMode() { return State().TimePrefixMode.load(std::memory_order_relaxed); }
void SetLogTimePrefixMode(TLogTimePrefix Value) { State().TimePrefixMode.store(Value, std::memory_order_relaxed); }
bool LogAppendCallStack() { return State().AppendCallStack.load(std::memory_order_relaxed); }
void SetLogAppendCallStack(bool Value) { State().AppendCallStack.store(Value, std::memory_order_relaxed); }
bool LogConsoleProcess() { return GetSetting(&TLogState::ConsoleProcess); }
void SetLogConsoleProcess(bool Value) { SetSetting(&TLogState::ConsoleProcess, Value); }

bool LogInitialized() { return State().Initialized; }

std::string LogOutput() {
  TLogState& L = State();
  std::lock_guard<std::mutex> G(L.Lock);
  return L.Output;
}

std::string LogTimePrefix() {
  const TLogTimePrefix Mode = LogTimePrefixMode();
  if (Mode == ltNone) return std::string();
  const TDateTime Now = LocalNow();
  if (Mode == ltTime) return TimeToLongText(Now) + "> ";
  return DateToIsoText(Now) + " " + TimeToLongText(Now) + "> ";
}

std::string LogConfigDirectory() {
  const std::string Base = platform::UserConfigBase();
  std::string Dir = Base.empty() ? ExecutableDirectory() : Base + platform::PathDelimiter + ApplicationName();
  if (Dir.back() != platform::PathDelimiter) Dir += platform::PathDelimiter;
  if (!platform::ForceDirectories(Dir))
    throw Exception(Format("Cannot create directory for config file: \"%s\"", Dir));
  return Dir;
}

// ---------------------------------------------------------------------------------------------
// Start and finish

void LogStart(TStream* Stream) {
  TLogState& L = State();
  std::vector<std::string> Written;  // for the listeners, told after the lock is released
  bool WarnPipes = false;
  std::string FailedFile;
  {
    std::lock_guard<std::mutex> G(L.Lock);
    if (L.Initialized) return;
    LogCloseFile(L);
    L.Stream = nullptr;
    L.Output.clear();

    const char* Env = getenv("TAVREL_LOG");
    const bool WantStdout = Env && std::strcmp(Env, "stdout") == 0;
    const bool StdoutAllowed = L.AllowStandardOutput && !IsLibrary;
    TStream* StdOut = ValidStdOutStream();

    bool Opened = true;
    if (Stream) {
      L.Stream = Stream;
      L.Output = "<custom-stream>";
    } else if (StdoutAllowed && WantStdout && StdOut) {
      L.Stream = StdOut;
      L.Output = "<stdout>";
    } else if (!L.FileName.empty()) {
      Opened = LogOpenFile(L, L.FileName);
      if (!Opened) FailedFile = L.FileName;
    } else if (StdoutAllowed && L.ConsoleProcess) {
      L.Stream = StdOut;  // may be null: then lines reach only the listeners
      L.Output = "<stdout>";
    } else {
      const std::string FileName = LogConfigDirectory() + ApplicationName() + ".log";
      Opened = LogOpenFile(L, FileName);
      if (!Opened) FailedFile = FileName;
    }

    if (Opened) {
      const auto Raw = [&](const std::string& S) {
        if (L.Stream) StreamWriteString(*L.Stream, S);
        Written.push_back(S);
      };
      const TTavrelApplicationProperties* Properties = ApplicationProperties(false);
      Raw("Log for \"" + ApplicationName() + "\".\r\n");
      if (Properties && !Properties->Version().empty()) Raw("  Version: " + Properties->Version() + ".\r\n");
      Raw("  Started on " + DateTimeToLogText(LocalNow()) + ".\r\n");
      Raw(std::string("  Tavrel Game Engine version: ") + TavrelEngineVersion + ".\r\n");
      Raw("  Compiled with " + CompilerDescription() + ".\r\n");
      Raw("  Platform: " + PlatformDescription() + ".\r\n");
      for (int I = L.RingCount - 1; I >= 0; --I) Raw(L.RingLine(I));
      L.Initialized = true;
      WarnPipes = StdoutAllowed && WantStdout && !StdOut;
    }
  }
  if (!FailedFile.empty()) {
    LogWarning("Log", "Cannot create log file \"" + FailedFile + "\"");
    return;
  }
  for (const std::string& S : Written) NotifyLogListeners(S);
  if (WarnPipes)
    LogWarningNoCategory(
        "Cannot send logs through pipes. TAVREL_LOG=stdout defined but run as a GUI application. TAVREL_LOG=stdout "
        "should only be used internally, when running from the TVL editor or TVL build tool.");
}

void LogFinalize() {
  TLogState& L = State();
  std::lock_guard<std::mutex> G(L.Lock);
  if (L.OwnedStream) {
    L.Initialized = false;
    L.Stream = nullptr;
    LogCloseFile(L);
  }
  L.FileName.clear();
  L.Output.clear();
  for (std::string& S : L.Ring) S.clear();
  L.RingHead = 0;
  L.RingCount = 0;
}

void LogInternalReset() {
  TLogState& L = State();
  std::lock_guard<std::mutex> G(L.Lock);
  L.Initialized = false;
  L.Stream = nullptr;
  LogCloseFile(L);
  L.FileName.clear();
  L.AllowStandardOutput = true;
  L.TimePrefixMode.store(ltNone, std::memory_order_relaxed);
  L.AppendCallStack.store(false, std::memory_order_relaxed);
  L.ConsoleProcess = true;
  L.Output.clear();
  for (std::string& S : L.Ring) S.clear();
  L.RingHead = 0;
  L.RingCount = 0;
}

}  // namespace tavrel
