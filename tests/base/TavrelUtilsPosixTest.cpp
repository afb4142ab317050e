// Linux only: the last OS error is errno; keeping freed memory, a setting of glibc's allocator.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/TavrelUtils.h"

using namespace tavrel;

namespace {

long UtilsMinorFaults() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_minflt;
}

// The minor page faults of writing every page of a new block of Bytes, freeing it, then doing
// the same with a second one.
long UtilsFaultsOfSecondBlock(size_t Bytes) {
  auto Touch = [Bytes] {
    auto* P = static_cast<volatile char*>(std::malloc(Bytes));
    for (size_t I = 0; I < Bytes; I += 4096) P[I] = 1;
    std::free(const_cast<char*>(P));
  };
  Touch();
  const long Before = UtilsMinorFaults();
  Touch();
  return UtilsMinorFaults() - Before;
}

}  // namespace

// In a child of its own, as the setting lasts for the process: once the allocator keeps freed
// memory, a second large block reuses the pages of the first (beyond the default, which maps
// such a block afresh each time).
TEST(Utils, CheckOSResultReadsErrno) {
  errno = ENOENT;
  try {
    CheckOSResult(false, "Opening");
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode(), ENOENT);
    EXPECT_EQ(E.Message(), "Opening: System error, (OS Code 2):\r\n" + SysErrorMessage(ENOENT));
  }
  errno = 0;
  try {
    CheckOSResult(false);
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.Message(), "An operating system call failed.");
  }
}

TEST(Utils, KeepFreedMemoryReusesThePagesOfFreedBlocks) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocator takes no such setting";
#endif
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    const bool Kept = KeepFreedMemory();
    ::_exit(Kept && UtilsFaultsOfSecondBlock(size_t(64) << 20) < 100 ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
}
