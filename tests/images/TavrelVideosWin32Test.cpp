// The video converter on Windows: a child process made by CreateProcessW, each argument quoted so
// that it arrives whole, no shell between; played by this test program itself and by cmd.exe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "VideosTestUtils.h"
#include "base/TavrelUtils.h"
#include "files/FilesTestUtils.h"

using namespace tavrel;
using namespace imagestest;
using tavrel::testing::TTempDir;

// Run as the converter by the test below (TAVREL_CONVERTER_ARGUMENTS names the file for its
// arguments); in the test run itself it has nothing to do.
TEST(VideosWin32, ConverterChild) {
  const char* Out = std::getenv("TAVREL_CONVERTER_ARGUMENTS");
  if (!Out || !*Out) return;
  std::ofstream F(Out, std::ios::binary);
  const std::vector<std::string> Args = ::testing::internal::GetArgvs();
  for (size_t I = 2; I < Args.size(); ++I) F << Args[I] << '\n';
}

TEST(VideosWin32, ConverterArgumentsArriveWhole) {
  TTempDir T;
  const std::string Out = T / "args.txt";
  TScopedEnv Arguments("TAVREL_CONVERTER_ARGUMENTS", Out);
  ExecuteFfmpeg(ExecutableFileName(), {"--gtest_filter=VideosWin32.ConverterChild", "a b", "x\"y z", "tail\\",
                                       "back\\\\\"slash", "*", "%PATH%", "x & del pwned", ""});
  EXPECT_EQ(tavrel::testing::ReadFile(Out), "a b\nx\"y z\ntail\\\nback\\\\\"slash\n*\n%PATH%\nx & del pwned\n\n");
}

TEST(VideosWin32, ConverterFailuresAndBatchFiles) {
  const std::string Message = imagestest::ThrownMessage<EVideoConverterError>(
      [] { ExecuteFfmpeg("C:\\windows\\system32\\cmd.exe", {"/c", "exit", "3"}); });
  EXPECT_NE(Message.find("exit status 3"), std::string::npos) << Message;
  ExecuteFfmpeg("C:\\windows\\system32\\cmd.exe", {"/c", "exit", "0"});
  TTempDir T;
  EXPECT_THROW(ExecuteFfmpeg(T / "does-not-exist.exe", {}), EVideoConverterError);
  // Batch files would run through the command interpreter: never.
  for (const char* Batch : {"convert.bat", "convert.CMD"}) {
    tavrel::testing::WriteFile(T / Batch, "exit 0\r\n");
    EXPECT_THROW(ExecuteFfmpeg(T / Batch, {}), EVideoConverterError) << Batch;
  }
}
