// Windows only: the last OS error is the system's own (GetLastError with the system's texts), not
// the C runtime's errno; a console shows the engine's UTF-8 texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>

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

TEST(UtilsWin32, ConsoleTakesUtf8) {
  if (GetConsoleOutputCP() == 0) GTEST_SKIP() << "the test runs without a console";
  EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  EXPECT_EQ(GetConsoleCP(), static_cast<UINT>(CP_UTF8));
}
