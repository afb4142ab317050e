// The main thread of a child made by fork: Linux only.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "base/TavrelApplicationProperties.h"

TEST(TavrelMainThread, MainThreadAnswerFollowsFork) {
  bool InWorker = true, ForkedChildIsMain = false;
  std::thread Worker([&] {
    InWorker = tavrel::IsMainThread();
    // A child forked by this thread has it as its main thread.
    const pid_t Pid = ::fork();
    if (Pid == 0) _exit(tavrel::IsMainThread() ? 0 : 1);
    int Status = 0;
    if (Pid > 0 && ::waitpid(Pid, &Status, 0) == Pid) ForkedChildIsMain = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    InWorker = InWorker || tavrel::IsMainThread();
  });
  Worker.join();
  EXPECT_FALSE(InWorker);
  EXPECT_TRUE(ForkedChildIsMain);
  EXPECT_TRUE(tavrel::IsMainThread());
}
