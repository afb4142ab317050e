/*
 * Drives the log through its whole life: lines kept before the start, the header, the choice of
 * output, listeners, and the end. Lines go into a ring of the ten newest entries, and once the log
 * has started also to its output and to the line listeners; a successful start writes the header
 * and then replays the ring. The log, the application properties and the environment are shared by
 * the whole process, so the fixture resets them around each test. Expected texts hold the CR LF
 * endings, which the log writes on each platform.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/PlatformTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelInternalPlatform.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "base/TavrelUtils.h"

using namespace tavrel;
using namespace tavrel::testing;

namespace {

// Binary mode keeps the CR LF pairs as they are in the file. A file that cannot be opened reads as
// an empty text.
std::string ReadFile(const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

bool FileExists(const std::string& Name) { return std::filesystem::exists(Name); }

// Each line with its CR LF.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  size_t Start = 0;
  while (Start < Text.size()) {
    const size_t End = Text.find("\r\n", Start);
    // A tail without CR LF is kept as a last item, so an unfinished line shows up in a comparison:
    // "a", CR LF, "b" gives two items, the second without an ending.
    if (End == std::string::npos) {
      Result.push_back(Text.substr(Start));
      break;
    }
    Result.push_back(Text.substr(Start, End + 2 - Start));
    Start = End + 2;
  }
  return Result;
}

// S with every run of digits replaced by one "9", to compare texts holding times and versions.
std::string Shape(const std::string& S) {
  std::string R;
  for (size_t I = 0; I < S.size(); ++I) {
    const bool Digit = S[I] >= '0' && S[I] <= '9';
    if (!Digit)
      R += S[I];
    else if (I == 0 || !(S[I - 1] >= '0' && S[I - 1] <= '9'))
      R += '9';
  }
  return R;
}

bool StartsEnds(const std::string& S, const std::string& Start, const std::string& End) {
  // The length test keeps the two parts from overlapping: "aba" does not count as starting with
  // "ab" and ending with "ba".
  return S.size() >= Start.size() + End.size() && S.compare(0, Start.size(), Start) == 0 &&
         S.compare(S.size() - End.size(), End.size(), End) == 0;
}

std::string StreamText(TMemoryStream& S) {
  // The length comes from the stream, as nothing here relies on a terminating zero after its
  // bytes.
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// Collects what the log listeners hear.
struct TCollector {
  std::vector<std::string> Lines;
  std::vector<std::string> Warnings;
  int OffMainThread = 0;
  void OnLog(const std::string& Line) {
    Lines.push_back(Line);
    // The thread is counted here and compared later, so a line delivered on a worker thread is
    // noticed even though its text is right.
    if (!IsMainThread()) ++OffMainThread;
  }
  void OnWarning(const std::string& Category, const std::string& Message) {
    Warnings.push_back("[" + Category + "] " + Message);
  }
  // The delegates keep the address of this collector, so it must not move or go away while lines
  // are being written.
  void Subscribe() {
    ApplicationProperties()->OnLog().Add(TLogEvent(this, &TCollector::OnLog));
    ApplicationProperties()->OnWarning().Add(TWarningEvent(this, &TCollector::OnWarning));
  }
};

// Runs each test in a temporary home and configuration directory.
class LogTest : public ::testing::Test {
 protected:
  std::string Dir, SavedHome, SavedXdg;
  bool HadHome = false, HadXdg = false;

  // The environment is changed before the log can start, because the folder of the log is taken
  // from it. The properties are dropped before the application name is set, so the name applies to
  // the fresh state.
  void SetUp() override {
    Dir = MakeTempDir("tavrel_log");
    // The flags tell an unset variable from one set to an empty text, and TearDown must restore
    // the two differently.
    if (const char* H = getenv("HOME")) HadHome = true, SavedHome = H;
    if (const char* X = getenv(ConfigHomeVariable)) HadXdg = true, SavedXdg = X;
    std::filesystem::create_directories(Dir + "/home");
    SetEnv("HOME", Dir + "/home");
    SetEnv(ConfigHomeVariable, Dir + "/config");
    UnsetEnv("TAVREL_LOG");
    LogInternalReset();
    ApplicationPropertiesFinalize();
    SetApplicationName("quillan");
    SetLogConsoleProcess(false);  // as the program does: the default log is the file
  }
  // The log is reset first: that closes its file, which some platforms require before the folder
  // can be removed.
  void TearDown() override {
    LogInternalReset();
    ApplicationPropertiesFinalize();
    UnsetEnv("TAVREL_LOG");
    HadHome ? SetEnv("HOME", SavedHome) : UnsetEnv("HOME");
    HadXdg ? SetEnv(ConfigHomeVariable, SavedXdg) : UnsetEnv(ConfigHomeVariable);
    std::filesystem::remove_all(Dir);
  }
  // A file of the configuration folder, named as the log names it (the platform's delimiter after
  // the folder of the variable).
  std::string ConfigFile(const std::string& Name) const {
    return Dir + "/config" + TestPathDelimiter + "quillan" + TestPathDelimiter + Name;
  }
  std::string DefaultFile() const { return ConfigFile("quillan.log"); }

  // The six header lines of a log of "quillan" version 0.1.
  static void ExpectHeader(const std::vector<std::string>& L) {
    // A fatal assertion in a helper leaves only the helper, so the tests check the number of lines
    // themselves before they call it.
    ASSERT_GE(L.size(), 6u);
    EXPECT_EQ(L[0], "Log for \"quillan\".\r\n");
    EXPECT_EQ(L[1], "  Version: 0.1.\r\n");
    EXPECT_EQ(Shape(L[2]), "  Started on 9-9-9 at 9:9:9.\r\n");
    // The shape hides how many digits each number has; the fixed length shows that they are padded
    // with zeros.
    EXPECT_EQ(L[2].size(), std::string("  Started on 2024-03-05 at 14:07:09.\r\n").size());
    EXPECT_EQ(L[3], "  Tavrel Game Engine version: 0.1.0.\r\n");
    EXPECT_EQ(L[4], "  Compiled with " + CompilerDescription() + ".\r\n");
    EXPECT_EQ(L[5], "  Platform: " + PlatformDescription() + ".\r\n");
    EXPECT_TRUE(StartsEnds(L[5], std::string("  Platform: Desktop, OS: ") + TestOsName + ", CPU: ",
                           " (code compiled for 64-bit architecture).\r\n"))
        << L[5];
  }
};

}  // namespace

TEST_F(LogTest, LinesBeforeTheStartFollowTheHeader) {
  ApplicationProperties()->SetVersion("0.1");
  TCollector C;
  C.Subscribe();
  for (int I = 1; I <= 12; ++I) LogWrite("", "line " + std::to_string(I));
  EXPECT_TRUE(C.Lines.empty());  // nothing reaches the listeners before the start
  EXPECT_FALSE(LogInitialized());
  LogStart();
  ASSERT_TRUE(LogInitialized());
  EXPECT_EQ(LogOutput(), DefaultFile());
  LogWrite("", "later");

  const std::vector<std::string> L = Lines(ReadFile(DefaultFile()));
  ASSERT_EQ(L.size(), 6u + 10u + 1u);
  ExpectHeader(L);
  for (int I = 3; I <= 12; ++I) EXPECT_EQ(L[static_cast<size_t>(6 + I - 3)], "line " + std::to_string(I) + "\r\n");
  EXPECT_EQ(L.back(), "later\r\n");
  // The listeners and the file must get the same lines in the same order, header included.
  EXPECT_EQ(C.Lines, L);  // the listeners heard the header and the replayed lines too

  LogStart();  // started already: nothing more
  EXPECT_EQ(Lines(ReadFile(DefaultFile())).size(), L.size());

  LogFinalize();  // closes the file the log opened
  EXPECT_FALSE(LogInitialized());
  // After the end a line no longer reaches the file, whose line count stays the same.
  LogWrite("", "after the end");
  EXPECT_EQ(Lines(ReadFile(DefaultFile())).size(), L.size());
}

TEST_F(LogTest, AConfigDirectoryThatCannotBeCreated) {
  std::ofstream(Dir + "/plain-file") << "x";
  // The configuration home is a plain file here, so no folder can be made beneath it. This raises,
  // unlike a log file that cannot be created, which only gives a warning.
  SetEnv(ConfigHomeVariable, Dir + "/plain-file");
  try {
    LogStart();
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Cannot create directory for config file: \"" + Dir + "/plain-file" + TestPathDelimiter +
                               "quillan" + TestPathDelimiter + "\"");
  }
  EXPECT_FALSE(LogInitialized());
}

TEST_F(LogTest, TavrelLogStdout) {
  const std::string Captured = Dir + "/stdout.txt";
  const int Saved = SaveStdout();
  RedirectStdout(Captured);
  SetEnv("TAVREL_LOG", "stdout");
  ApplicationProperties()->SetVersion("0.1");
  LogWrite("", "before");
  LogStart();
  LogWrite("Cat", "after");
  // Nothing is checked while the output is redirected, since gtest reports failures on standard
  // output and they would end up in the captured text.
  const std::string Output = LogOutput();
  RestoreStdout(Saved);

  EXPECT_EQ(Output, "<stdout>");
  const std::vector<std::string> L = Lines(ReadFile(Captured));
  ASSERT_EQ(L.size(), 8u);
  ExpectHeader(L);
  EXPECT_EQ(L[6], "before\r\n");
  EXPECT_EQ(L[7], "Cat: after\r\n");
  EXPECT_FALSE(FileExists(DefaultFile()));

  // The value is compared case-sensitively.
  LogInternalReset();
  SetLogConsoleProcess(false);
  // "STDOUT" is not recognized, so the log goes to the default file as if the variable were not
  // set.
  SetEnv("TAVREL_LOG", "STDOUT");
  LogStart();
  EXPECT_EQ(LogOutput(), DefaultFile());
}

TEST_F(LogTest, TavrelLogStdoutWithoutStandardOutput) {
  ApplicationProperties()->SetVersion("0.1");
  SetEnv("TAVREL_LOG", "stdout");
  const int Saved = SaveStdout();
  // With descriptor 1 free, the next file opened could get that number, and whatever is printed to
  // standard output would then go into the log.
  CloseStdout();
  LogWrite("", "early");
  LogStart();
  // The log file did not take the free standard-output descriptor.
  const bool StdoutStillClosed = !platform::HandleValid(1);
  LogInternalReset();  // closes the log file before the standard output comes back
  RestoreStdout(Saved);
  EXPECT_TRUE(StdoutStillClosed);

  const std::vector<std::string> L = Lines(ReadFile(DefaultFile()));
  // Six header lines, the early line and the warning that explains why the file is used after all.
  ASSERT_EQ(L.size(), 8u);
  ExpectHeader(L);
  EXPECT_EQ(L[6], "early\r\n");
  EXPECT_EQ(L[7],
            "Warning: Cannot send logs through pipes. TAVREL_LOG=stdout defined but run as a GUI application. "
            "TAVREL_LOG=stdout should only be used internally, when running from the TVL editor or TVL build "
            "tool.\r\n");
}

TEST_F(LogTest, LogFileInAMissingFolder) {
  ApplicationProperties()->SetVersion("0.1");
  TCollector C;
  C.Subscribe();
  const std::string Missing = Dir + "/missing/game.log";
  SetLogFileName(Missing);
  LogWrite("", "kept");
  LogStart();
  // Start returns normally but leaves the log not started, so both lines stay in the ring for a
  // later attempt.
  EXPECT_FALSE(LogInitialized());
  EXPECT_EQ(LogRingLine(0), "Warning: Log: Cannot create log file \"" + Missing + "\"\r\n");
  EXPECT_EQ(LogRingLine(1), "kept\r\n");
  EXPECT_FALSE(FileExists(Missing));
  EXPECT_FALSE(FileExists(DefaultFile()));
  // The two kinds of listener differ before the start: the line listener hears nothing, while the
  // warning listener is told at once.
  EXPECT_TRUE(C.Lines.empty());
  EXPECT_EQ(C.Warnings, (std::vector<std::string>{"[Log] Cannot create log file \"" + Missing + "\""}));

  // A later start that succeeds loses nothing.
  SetLogFileName(Dir + "/game.log");
  LogStart();
  ASSERT_TRUE(LogInitialized());
  const std::vector<std::string> L = Lines(ReadFile(Dir + "/game.log"));
  // The replay keeps the order of writing, the early line before the warning of the failed start.
  // The line listener, silent until now, hears all eight.
  ASSERT_EQ(L.size(), 8u);
  ExpectHeader(L);
  EXPECT_EQ(L[6], "kept\r\n");
  EXPECT_EQ(L[7], "Warning: Log: Cannot create log file \"" + Missing + "\"\r\n");
  EXPECT_EQ(C.Lines, L);
}

// Another instance of the program writes the default log (it holds the file's lock): this one
// takes the next free numbered name and leaves that file whole; the lock goes with the log.
TEST_F(LogTest, AnInstanceBesideAnotherWritesTheNextNumberedLog) {
  ApplicationProperties()->SetVersion("0.1");
  std::filesystem::create_directories(Dir + "/config/quillan");
  const std::string Second = ConfigFile("quillan-2.log");
  const std::string Other = "the other instance's line\r\n";
  {
    std::ofstream(DefaultFile(), std::ios::binary) << Other;
  }
  bool Busy = false;
  // The test plays the other instance inside its own process, so the log must find the file taken
  // even when the same process holds the lock.
  const int Held = platform::FileLockExclusive(DefaultFile(), Busy);
  ASSERT_GE(Held, 0);
  LogStart();
  ASSERT_TRUE(LogInitialized());
  EXPECT_EQ(LogOutput(), Second);
  LogWrite("", "mine");
  // The lock has to be tried before the file is emptied, or the other instance's text would
  // already be lost.
  EXPECT_EQ(ReadFile(DefaultFile()), Other);
  const std::vector<std::string> L = Lines(ReadFile(Second));
  ASSERT_EQ(L.size(), 7u);
  ExpectHeader(L);
  EXPECT_EQ(L[6], "mine\r\n");
  // While this log runs, its file is locked for the next instance.
  EXPECT_LT(platform::FileLockExclusive(Second, Busy), 0);
  // A lock held elsewhere shows as a negative handle with Busy set.
  EXPECT_TRUE(Busy);
  LogFinalize();
  const int Probe = platform::FileLockExclusive(Second, Busy);
  // Ending the log must give up the lock as well as the file, so the same name can be locked
  // again.
  EXPECT_GE(Probe, 0);
  platform::FileUnlock(Probe);
  platform::FileUnlock(Held);
}

// The numbered name goes before the extension of the file's own name.
TEST_F(LogTest, AnExplicitLogFileIsNumberedBeforeItsExtension) {
  // Only a dot inside the file's own name starts an extension. The dot in the folder "a.b" is not
  // one, and neither is the leading dot of ".log", where the number goes at the end.
  const struct {
    const char* Name;
    const char* Second;
  } Cases[] = {{"game.log", "game-2.log"}, {"game", "game-2"}, {"a.b/game", "a.b/game-2"}, {".log", ".log-2"}};
  for (const auto& C : Cases) {
    // Each round starts the log anew, so the state of the round before is dropped first.
    LogInternalReset();
    const std::string Name = Dir + "/" + C.Name;
    std::filesystem::create_directories(std::filesystem::path(Name).parent_path());
    { std::ofstream(Name) << "x"; }
    bool Busy = false;
    const int Held = platform::FileLockExclusive(Name, Busy);
    ASSERT_GE(Held, 0);
    SetLogFileName(Name);
    LogStart();
    EXPECT_EQ(LogOutput(), Dir + "/" + C.Second) << C.Name;
    LogFinalize();
    platform::FileUnlock(Held);
  }
}

TEST_F(LogTest, LineForms) {
  TMemoryStream Stream;
  LogStart(&Stream);
  EXPECT_EQ(LogOutput(), "<custom-stream>");
  // The header varies with time and platform, so its length is taken here and the comparison
  // starts after it.
  const size_t HeaderSize = StreamText(Stream).size();

  // An empty category leaves out its colon as well. In the block rows a final line break in the
  // text, LF or CR LF, is not doubled, and a missing one is added before the end line.
  const struct {
    std::function<void()> Write;
    const char* Line;
  } Cases[] = {
      {[] { LogWrite("", "x"); }, "x\r\n"},
      {[] { LogWrite("A", "x"); }, "A: x\r\n"},
      {[] { LogWriteNoCategory("y"); }, "y\r\n"},
      {[] { LogWriteFormat("A", "%d and %f", 3, 1.5); }, "A: 3 and 1.50\r\n"},
      {[] { LogWarning("Sound", "m"); }, "Warning: Sound: m\r\n"},
      {[] { LogWarningNoCategory("m"); }, "Warning: m\r\n"},
      {[] { LogWarningFormat("", "%s!", "m"); }, "Warning: m!\r\n"},
      {[] { LogWriteMultiline("Profile", "a\n"); },
       "-------------------- Profile begin\r\na\r\n-------------------- Profile end\r\n"},
      {[] { LogWriteMultiline("Profile", "a\r\nb\r\n"); },
       "-------------------- Profile begin\r\na\r\nb\r\n-------------------- Profile end\r\n"},
      {[] { LogWriteMultiline("P", "a"); }, "-------------------- P begin\r\na\r\n-------------------- P end\r\n"},
  };
  std::string Expected;
  for (const auto& C : Cases) {
    const int Before = LogRingCount();
    C.Write();
    EXPECT_EQ(LogRingLine(0), C.Line);
    // The count grows by one for each call until the ring is full at 10, after which the oldest
    // entry makes room.
    EXPECT_EQ(LogRingCount(), std::min(Before + 1, 10));  // a block is one entry
    Expected += C.Line;
  }
  EXPECT_EQ(StreamText(Stream).substr(HeaderSize), Expected);

  bool Done = false;
  // The caller's flag decides: the first call sets it and writes, the second writes nothing. The
  // entry before the warning is therefore still the last row of the table.
  LogWarningOnce(Done, "once");
  LogWarningOnce(Done, "once");
  EXPECT_TRUE(Done);
  EXPECT_EQ(LogRingLine(0), "Warning: once\r\n");
  EXPECT_EQ(LogRingLine(1), Cases[9].Line);

  SetLogTimePrefixMode(ltTime);
  LogWrite("A", "x");
  EXPECT_EQ(Shape(LogRingLine(0)), "9:9:9> A: x\r\n");
  // Eight characters of time, "> ", "A: x" and the line ending make 16, which shows that the time
  // is padded.
  EXPECT_EQ(LogRingLine(0).size(), 16u);
  LogWriteMultiline("M", "t");
  // For a block the time is an entry of its own, ahead of the block, so that the begin and end
  // marks stay at the start of their lines.
  EXPECT_EQ(Shape(LogRingLine(1)), "9:9:9> \r\n");
  EXPECT_EQ(LogRingLine(0), "-------------------- M begin\r\nt\r\n-------------------- M end\r\n");
  SetLogTimePrefixMode(ltDateTime);
  LogWrite("", "x");
  EXPECT_EQ(Shape(LogRingLine(0)), "9-9-9 9:9:9> x\r\n");
  // Ten characters of date, a space, eight of time, "> ", one letter and the line ending.
  EXPECT_EQ(LogRingLine(0).size(), 24u);
  SetLogTimePrefixMode(ltNone);

  for (int I = 1; I <= 25; ++I) LogWrite("", std::to_string(I));
  EXPECT_EQ(LogRingCount(), 10);
  EXPECT_EQ(LogRingLine(0), "25\r\n");
  // Of 25 lines the ring keeps the newest ten, from 25 down to 16.
  EXPECT_EQ(LogRingLine(9), "16\r\n");

  LogFinalize();  // a stream the log does not own stays its target
  EXPECT_TRUE(LogInitialized());
}

TEST_F(LogTest, WritersOnSeveralThreads) {
  ApplicationProperties()->SetVersion("0.1");
  TMemoryStream Stream;
  TCollector C;
  C.Subscribe();
  LogStart(&Stream);
  constexpr int PerThread = 200;
  std::vector<std::thread> Workers;
  for (int W = 0; W < 3; ++W)
    Workers.emplace_back([W] {
      for (int I = 0; I < PerThread; ++I) LogWarning("Worker", "w" + std::to_string(W) + " line " + std::to_string(I));
    });
  for (int I = 0; I < PerThread; ++I) LogWrite("Main", "line " + std::to_string(I));
  // The stream is read only after the workers have ended, since they write to it as well.
  for (std::thread& T : Workers) T.join();

  const std::vector<std::string> L = Lines(StreamText(Stream));
  // Six header lines and 200 lines from each of four threads, 806 in all, so a lost line changes
  // the count.
  ASSERT_EQ(L.size(), 6u + 4u * PerThread);
  // The order between threads is open, so only the form of each line is checked; a line torn by
  // another writer would match neither form.
  for (size_t I = 6; I < L.size(); ++I)
    EXPECT_TRUE(Shape(L[I]) == "Main: line 9\r\n" || Shape(L[I]) == "Warning: Worker: w9 line 9\r\n") << L[I];
  // The main thread's listeners hear the workers' lines when it runs the queued calls.
  EXPECT_EQ(C.Lines.size(), 6u + PerThread);
  // The main thread itself writes no warnings, so until the queued calls run the listener has
  // none.
  EXPECT_TRUE(C.Warnings.empty());
  RunQueuedMainThreadCalls();
  EXPECT_EQ(C.Lines.size(), 6u + 4u * PerThread);
  EXPECT_EQ(C.Warnings.size(), 3u * PerThread);
  // Even the lines that the workers wrote were delivered on the main thread.
  EXPECT_EQ(C.OffMainThread, 0);
}

// A warning made of parts reads as LogWarning with the joined message; lines written by a
// listener while it hears another line, and long lines after short ones, come out whole.
TEST_F(LogTest, WarningPartsAndLinesWrittenByListeners) {
  TMemoryStream Stream;
  TCollector C;
  C.Subscribe();
  LogStart(&Stream);
  const size_t HeaderSize = StreamText(Stream).size();
  const std::string Long(300, 'x');
  const struct {
    std::function<void()> Write;
    const char* Line;
    const char* Warning;
  } Cases[] = {
      {[] { LogWarningParts("VRML/X3D", {"Node \"", "Layer", "\" is not allowed"}); },
       "Warning: VRML/X3D: Node \"Layer\" is not allowed\r\n", "[VRML/X3D] Node \"Layer\" is not allowed"},
      {[] { LogWarningParts("", {"a", "", "b"}); }, "Warning: ab\r\n", "[] ab"},
      {[] { LogWarningParts("A", {}); }, "Warning: A: \r\n", "[A] "},
      {[&Long] { LogWarningParts("A", {Long, "!"}); }, nullptr, nullptr},
      {[] { LogWarningParts("A", {"short"}); }, "Warning: A: short\r\n", "[A] short"},
      {[] { LogWrite("B", "after"); }, "B: after\r\n", nullptr},
  };
  std::string Expected;
  // A row without a Line is the long one, whose expected texts are built from Long. A row with a
  // Line but no Warning is a plain line, which must not reach the warning listener.
  for (const auto& Case : Cases) {
    const size_t Warnings = C.Warnings.size();
    Case.Write();
    const std::string Line = Case.Line ? Case.Line : "Warning: A: " + Long + "!\r\n";
    EXPECT_EQ(LogRingLine(0), Line);
    EXPECT_EQ(C.Lines.back(), Line);
    if (Case.Line && !Case.Warning) {
      EXPECT_EQ(C.Warnings.size(), Warnings);
    } else {
      ASSERT_EQ(C.Warnings.size(), Warnings + 1);
      EXPECT_EQ(C.Warnings.back(), Case.Warning ? std::string(Case.Warning) : "[A] " + Long + "!");
    }
    Expected += Line;
  }
  EXPECT_EQ(StreamText(Stream).substr(HeaderSize), Expected);

  // A listener writing lines (and warnings of parts) while it hears one: its lines go first, the
  // heard one stays whole for every listener, the stream and the ring.
  std::vector<std::string> Heard;
  int Depth = 0;
  const auto Listener = [&](const std::string& Line) {
    Heard.push_back(Line);
    // Writing from inside the listener calls it again. Depth lets those inner lines be recorded
    // but not answered, or the calls would go on without end if an inner line held "outer".
    if (Depth > 0 || Line.find("outer") == std::string::npos) return;
    ++Depth;
    // The length shows that the heard line was complete: "Warning: Outer: outer parts" with its
    // ending is 29 characters, and "Outer: outer line" with its ending is 19.
    LogWrite("Inner", "line while hearing " + std::to_string(Line.size()));
    LogWarningParts("Inner", {"warning ", "while hearing"});
    --Depth;
  };
  ApplicationProperties()->OnLog().Add(TLogEvent::FromCallable(&Heard, Listener));
  const size_t Before = StreamText(Stream).size();
  LogWarningParts("Outer", {"outer ", "parts"});
  LogWrite("Outer", "outer line");
  // The token alone identifies the delegate, so an empty callable with the same address removes
  // the listener.
  ApplicationProperties()->OnLog().Remove(TLogEvent::FromCallable(&Heard, [](const std::string&) {}));
  EXPECT_EQ(StreamText(Stream).substr(Before),
            "Inner: line while hearing 29\r\n"
            "Warning: Inner: warning while hearing\r\n"
            "Warning: Outer: outer parts\r\n"
            "Inner: line while hearing 19\r\n"
            "Warning: Inner: warning while hearing\r\n"
            "Outer: outer line\r\n");
  // This order differs from the stream. The listener records the outer line first and then causes
  // the inner ones, while the stream receives the outer line only after its listeners have
  // returned.
  const std::vector<std::string> ExpectedHeard = {
      "Warning: Outer: outer parts\r\n",  "Inner: line while hearing 29\r\n", "Warning: Inner: warning while hearing\r\n",
      "Outer: outer line\r\n",            "Inner: line while hearing 19\r\n", "Warning: Inner: warning while hearing\r\n"};
  EXPECT_EQ(Heard, ExpectedHeard);
  EXPECT_EQ(LogRingLine(0), "Outer: outer line\r\n");
  // The ring follows the stream: before the last outer line come its two inner lines, and before
  // those the outer warning.
  EXPECT_EQ(LogRingLine(3), "Warning: Outer: outer parts\r\n");
  ASSERT_GE(C.Warnings.size(), 3u);
  // Line listeners run before warning listeners, so the inner warning, written while the outer
  // line is being heard, is reported before the outer one. The last item is the inner warning
  // caused by the second outer line.
  EXPECT_EQ(C.Warnings[C.Warnings.size() - 3], "[Inner] warning while hearing");
  EXPECT_EQ(C.Warnings[C.Warnings.size() - 2], "[Outer] outer parts");

  SetLogTimePrefixMode(ltTime);
  LogWarningParts("A", {"t", "p"});
  EXPECT_EQ(Shape(LogRingLine(0)), "9:9:9> Warning: A: tp\r\n");
  SetLogTimePrefixMode(ltNone);
  SetLogAppendCallStack(true);
  LogWarningParts("A", {"s"});
  // The call stack follows the line in the same ring entry and varies from run to run, so only the
  // start is compared.
  EXPECT_TRUE(LogRingLine(0).rfind("Warning: A: s\r\n", 0) == 0) << LogRingLine(0);
  SetLogAppendCallStack(false);
  LogWarningParts("A", {"s"});
  // With the option off, the entry ends right after the line again, with nothing left of the
  // longer entry before it.
  EXPECT_EQ(LogRingLine(0), "Warning: A: s\r\n");
}
