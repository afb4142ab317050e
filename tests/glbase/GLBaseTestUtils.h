// Helpers of the GL base tests: warnings collected while a test runs, a headless GL context
// per test, and running one test again in a child process with other environment variables
// (Mesa reads some of them only once per process).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/PlatformTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelInternalPlatform.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "glbase/TavrelGLContextEGL.h"
#include "TestWatchdog.h"
#include "WineTestUtils.h"

namespace tavrel::testing {

// Collects the warnings that go through the log while it lives.
class TWarningCollector {
 public:
  TWarningCollector() { ApplicationProperties()->OnWarning().Add({this, &TWarningCollector::Warning}); }
  ~TWarningCollector() { ApplicationProperties()->OnWarning().Remove({this, &TWarningCollector::Warning}); }
  TWarningCollector(const TWarningCollector&) = delete;
  TWarningCollector& operator=(const TWarningCollector&) = delete;

  struct TItem {
    std::string Category, Message;
  };
  std::vector<TItem> Items;

  int CountContaining(const std::string& Text) const {
    int N = 0;
    for (const TItem& I : Items)
      if (I.Message.find(Text) != std::string::npos) ++N;
    return N;
  }

 private:
  void Warning(const std::string& Category, const std::string& Message) { Items.push_back({Category, Message}); }
};

// Collects the log lines written while it lives.
// The log is started (into memory) when it was not, since only a started log tells listeners.
class TLogCollector {
 public:
  TLogCollector() {
    if (!LogInitialized()) {
      static TMemoryStream LogStream;
      LogStart(&LogStream);
    }
    ApplicationProperties()->OnLog().Add({this, &TLogCollector::Log});
  }
  ~TLogCollector() { ApplicationProperties()->OnLog().Remove({this, &TLogCollector::Log}); }
  TLogCollector(const TLogCollector&) = delete;
  TLogCollector& operator=(const TLogCollector&) = delete;
  std::vector<std::string> Lines;
  int CountContaining(const std::string& Text) const {
    int N = 0;
    for (const std::string& L : Lines)
      if (L.find(Text) != std::string::npos) ++N;
    return N;
  }

 private:
  void Log(const std::string& Line) { Lines.push_back(Line); }
};

// A test with an open headless GL context (compatibility profile unless the test changes
// Profile in its constructor); skipped when this machine has no EGL display.
class HeadlessGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    Context = std::make_unique<TGLContextEGL>();
    Context->Profile = Profile;
    Context->Width = Width;
    Context->Height = Height;
    Context->Open();
  }
  void TearDown() override {
    if (Context) Context->Close();
    Context.reset();
  }
  TGLContextProfile Profile = cpCompatibility;
  int32_t Width = 256, Height = 256;
  std::unique_ptr<TGLContextEGL> Context;
};

// The value of the variable, or "" when not set.
inline std::string EnvironmentValue(const char* Name) {
  const char* V = std::getenv(Name);
  return V ? V : "";
}

// Whether a child process started by RunCurrentTestInChild sees Mesa's variables
// (MESA_GL_VERSION_OVERRIDE): on Linux, and under wine, where the child is a new wine started
// with them. On Windows itself the driver is not Mesa.
inline bool ChildSeesDriverVariables(std::string* Reason) {
#if defined(_WIN32)
  if (RunningUnderWine()) return true;
  if (Reason) *Reason = "not under wine: the Windows GL driver is not Mesa, which reads MESA_GL_VERSION_OVERRIDE";
  return false;
#else
  (void)Reason;
  return true;
#endif
}

// What a child process wrote into OutputName, read once the child has ended; Dir, the temporary
// folder of that file, is removed.
inline std::string TakeChildOutput(const std::string& OutputName, const std::string& Dir) {
  std::string Output;
  {
    std::ifstream In(OutputName, std::ios::binary);
    std::stringstream SS;
    SS << In.rdbuf();
    Output = SS.str();
  }
  std::error_code Error;
  std::filesystem::remove_all(Dir, Error);
  return Output;
}

struct TChildResult {
  int ExitCode = -1;
  std::string Output;
};

// How long a child under wine may run (no handle tells when it hangs).
inline constexpr uint32_t WineChildTimeoutMs = 300000;

// Runs this test executable again with only the current test, the given variables added to the
// environment (an empty value removes the variable), and its output collected. Under wine the
// child is a new wine that a Unix shell starts through tools/wine-run (the same wine prefix), so
// that the variables reach wine's Unix side too: Mesa reads its variables there.
inline TChildResult RunCurrentTestInChild(const std::vector<std::pair<std::string, std::string>>& Variables) {
  const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string Filter = std::string("--gtest_filter=") + Info->test_suite_name() + "." + Info->name();
  TChildResult R;
  const std::string Dir = MakeTempDir("tavrel-gl-child-");
  const std::string OutputName = Dir + "/output.txt";
#if defined(_WIN32)
  if (RunningUnderWine()) {
    std::string Unset, Set;
    for (const auto& [Name, Value] : Variables) {
      if (Value.empty())
        Unset += "unset " + Name + "; ";
      else
        Set += Name + "=" + ShellQuoted(Value) + " ";
    }
    std::string Command = Unset + Set;
    Command += "bash " + ShellQuoted(UnixFileName(std::string(TAVREL_SOURCE_DIR) + "/tools/wine-run")) + " " +
               ShellQuoted(UnixFileName(platform::ExecutableFileName())) + " " + ShellQuoted(Filter) + " > " +
               ShellQuoted(UnixFileName(OutputName)) + " 2>&1";
    TUnixShellCommand Child(Command, WineChildTimeoutMs / 1000);
    R.ExitCode = Child.Wait(WineChildTimeoutMs);
    if (!Child.Started())
      R.Output = "The Unix shell did not start.\n";
    else if (!Child.Ended())
      R.Output = "The child did not end in " + std::to_string(WineChildTimeoutMs / 1000) + " s.\n";
  } else
#endif
    R.ExitCode = platform::RunProgram(platform::ExecutableFileName(), {Filter}, Variables, OutputName,
                                      WithinTestTime(WineChildTimeoutMs / 1000));
  R.Output += TakeChildOutput(OutputName, Dir);
  return R;
}

}  // namespace tavrel::testing
