// Windows only: the last OS error is the system's own (GetLastError with the system's texts), not
// the C runtime's errno; a console shows the engine's UTF-8 texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/ProcessTestUtils.h"
#include "base/TavrelUtils.h"
#include "base/TavrelWin32.h"

using namespace tavrel;

TEST(UtilsWin32, CheckOSResultReadsTheSystemsLastError) {
  // errno says something else: the system's own code is the one.
  errno = ENOENT;
  SetLastError(ERROR_ACCESS_DENIED);
  try {
    CheckOSResult(false, "Opening");
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode(), static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WindowsErrorText(ERROR_ACCESS_DENIED).empty());
    EXPECT_EQ(E.Message(), "Opening: System error, (OS Code 5):\r\n" + WindowsErrorText(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(SysErrorMessage(ERROR_FILE_NOT_FOUND), WindowsErrorText(ERROR_FILE_NOT_FOUND));
  errno = ENOENT;
  SetLastError(ERROR_SUCCESS);
  try {
    CheckOSResult(false);
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode(), 0);
    EXPECT_EQ(E.Message(), "An operating system call failed.");
  }
}

// In a console (the tests' own output goes to a pipe: the test runs again in a console of its
// own), the program reads and writes UTF-8; a program that shares the console gives it back its
// code pages when it ends.
TEST(UtilsWin32, ConsoleTakesUtf8) {
  const char* Stage = std::getenv("TAVREL_CONSOLE_STAGE");
  if (!Stage) {
    wchar_t Exe[MAX_PATH + 1] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, Exe, MAX_PATH), 0u);
    std::wstring Line = L"\"" + std::wstring(Exe) + L"\" --gtest_filter=UtilsWin32.ConsoleTakesUtf8";
    _putenv_s("TAVREL_CONSOLE_STAGE", "console");
    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Process{};
    const bool Started = CreateProcessW(Exe, Line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                        nullptr, &Startup, &Process);
    _putenv_s("TAVREL_CONSOLE_STAGE", "");
    ASSERT_TRUE(Started);
    const DWORD Waited = WaitForSingleObject(Process.hProcess, 120000);
    DWORD Code = 1;
    if (Waited == WAIT_OBJECT_0) GetExitCodeProcess(Process.hProcess, &Code);
    else TerminateProcess(Process.hProcess, 1);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
    EXPECT_EQ(Waited, WAIT_OBJECT_0) << "the run in a console did not end";
    EXPECT_EQ(Code, 0u) << "the run in a console failed";
    return;
  }
  ASSERT_NE(GetConsoleOutputCP(), 0u) << "no console";
  EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  EXPECT_EQ(GetConsoleCP(), static_cast<UINT>(CP_UTF8));
  if (std::string(Stage) == "console") {
    SetConsoleOutputCP(852);
    SetConsoleCP(852);
    EXPECT_EQ(tavrel::testing::RunSelf("UtilsWin32.ConsoleTakesUtf8", {{"TAVREL_CONSOLE_STAGE", "shared"}}), 0);
    EXPECT_EQ(GetConsoleOutputCP(), 852u);
    EXPECT_EQ(GetConsoleCP(), 852u);
  }
}
