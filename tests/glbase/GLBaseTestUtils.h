// Helpers of the GL base tests: warnings collected while a test runs, a headless GL context
// per test, and running one test again in a child process with other environment variables
// (Mesa reads some of them only once per process).
#pragma once

#include <gtest/gtest.h>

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
// (MESA_GL_VERSION_OVERRIDE). Under wine it does not: Mesa runs on wine's Unix side, whose
// environment is the one wine was started with, whatever the Windows environment of the child.
inline bool ChildSeesDriverVariables(std::string* Reason) {
#if defined(_WIN32)
  if (Reason)
    *Reason = "Mesa under wine reads MESA_GL_VERSION_OVERRIDE from the environment wine was started with, "
              "not from a child process's";
  return false;
#else
  return true;
#endif
}

struct TChildResult {
  int ExitCode = -1;
  std::string Output;
};

// Runs this test executable again with only the current test, the given variables added to the
// environment, and its output collected.
inline TChildResult RunCurrentTestInChild(const std::vector<std::pair<std::string, std::string>>& Variables) {
  const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string Filter = std::string("--gtest_filter=") + Info->test_suite_name() + "." + Info->name();
  TChildResult R;
  const std::string Dir = MakeTempDir("tavrel-gl-child-");
  const std::string OutputName = Dir + "/output.txt";
  R.ExitCode = platform::RunProgram(platform::ExecutableFileName(), {Filter}, Variables, OutputName);
  {
    std::ifstream In(OutputName, std::ios::binary);
    std::stringstream SS;
    SS << In.rdbuf();
    R.Output = SS.str();
  }
  std::error_code Error;
  std::filesystem::remove_all(Dir, Error);
  return R;
}

}  // namespace tavrel::testing
