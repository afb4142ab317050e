// The queue that carries log lines from other threads to the inspector on the main thread. Also
// built alone and run under ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "viewport/inspector/TavrelInternalInspectorLogQueue.h"

namespace tavrel {
namespace {

TEST(InspectorLogQueue, LinesOfManyThreadsArriveOnceAndInOrder) {
  TInspectorLogQueue Q;
  constexpr int Threads = 4, PerThread = 500;
  std::atomic<int> Done{0};
  std::vector<std::thread> Writers;
  for (int T = 0; T < Threads; ++T)
    Writers.emplace_back([&Q, &Done, T] {
      for (int N = 0; N < PerThread; ++N) EXPECT_TRUE(Q.Push(std::to_string(T) + " " + std::to_string(N)));
      Done.fetch_add(1);
    });
  // The main thread takes while they write, as the inspector's updates do.
  std::vector<int> Next(Threads, 0);
  auto TakeAll = [&] {
    for (const std::string& Line : Q.Take()) {
      const size_t Space = Line.find(' ');
      const int T = std::stoi(Line.substr(0, Space)), N = std::stoi(Line.substr(Space + 1));
      EXPECT_EQ(N, Next[static_cast<size_t>(T)]) << Line;
      Next[static_cast<size_t>(T)] = N + 1;
    }
  };
  while (Done.load() < Threads) TakeAll();
  for (std::thread& W : Writers) W.join();
  TakeAll();
  for (int T = 0; T < Threads; ++T) EXPECT_EQ(Next[static_cast<size_t>(T)], PerThread);
  EXPECT_TRUE(Q.Take().empty());
}

TEST(InspectorLogQueue, ClosingDropsKeptAndLaterLines) {
  TInspectorLogQueue Q;
  EXPECT_FALSE(Q.Closed());
  EXPECT_TRUE(Q.Push("kept"));
  std::thread Closer([&Q] { Q.Close(); });
  Closer.join();
  EXPECT_TRUE(Q.Closed());
  EXPECT_TRUE(Q.Take().empty());
  std::thread Late([&Q] { EXPECT_FALSE(Q.Push("after closing")); });
  Late.join();
  EXPECT_TRUE(Q.Take().empty());
}

}  // namespace
}  // namespace tavrel
