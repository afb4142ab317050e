// The block pool of the graph: sizes and alignment, reuse of freed blocks, blocks with mappings
// of their own, and blocks made and freed on several threads at once, also freed on other
// threads than the one that made them and after that thread ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "x3d/fields/X3DBlockPool.h"

using namespace tavrel;
using namespace tavrel::internal;

namespace {

// Fills a block with a pattern of its own, so that a block handed out twice shows.
void Fill(void* Block, size_t Size, uint32_t Seed) {
  auto* Bytes = static_cast<unsigned char*>(Block);
  for (size_t I = 0; I < Size; ++I) Bytes[I] = static_cast<unsigned char>(Seed * 131 + I * 7);
}
bool Holds(const void* Block, size_t Size, uint32_t Seed) {
  const auto* Bytes = static_cast<const unsigned char*>(Block);
  for (size_t I = 0; I < Size; ++I)
    if (Bytes[I] != static_cast<unsigned char>(Seed * 131 + I * 7)) return false;
  return true;
}

struct TBlock {
  void* Memory;
  size_t Size;
  uint32_t Seed;
};

}  // namespace

TEST(X3DBlockPool, SizesAndAlignment) {
  const size_t Sizes[] = {1, 8, 15, 16, 17, 31, 48, 100, 1000, 1024, 1025, 2224, 4095, 4096, 4097, 4608, 4609,
                          10000, 32767, 32768, 32769, 70000, 300000};
  std::vector<TBlock> Blocks;
  uint32_t Seed = 1;
  for (int Round = 0; Round < 3; ++Round)
    for (const size_t Size : Sizes) {
      const size_t Capacity = X3DBlockCapacity(Size);
      EXPECT_GE(Capacity, Size);
      if (Size <= 4096) {
        EXPECT_LT(Capacity - Size, 16u) << Size;
      }
      void* Block = X3DBlockAllocate(Size);
      ASSERT_NE(Block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(Block) % 16, 0u) << Size;
      Fill(Block, Capacity, Seed);
      Blocks.push_back({Block, Capacity, Seed++});
    }
  for (const TBlock& B : Blocks) EXPECT_TRUE(Holds(B.Memory, B.Size, B.Seed)) << B.Size;
  for (const TBlock& B : Blocks) X3DBlockFree(B.Memory);
  X3DBlockFree(nullptr);
}

TEST(X3DBlockPool, FreedBlockIsReused) {
  for (const size_t Size : {size_t{24}, size_t{480}, size_t{2488}, size_t{20000}}) {
    void* Kept = X3DBlockAllocate(Size);
    void* Freed = X3DBlockAllocate(Size);
    X3DBlockFree(Freed);
    void* Again = X3DBlockAllocate(Size);
    EXPECT_EQ(Again, Freed) << Size;
    // A block of another class does not take it.
    void* Other = X3DBlockAllocate(Size + 600);
    EXPECT_NE(Other, Freed);
    X3DBlockFree(Other);
    X3DBlockFree(Again);
    X3DBlockFree(Kept);
  }
}

TEST(X3DBlockPool, NextHintIsTheNextBlock) {
  for (const size_t Size : {size_t{16}, size_t{24}, size_t{480}, size_t{2336}, size_t{20000}}) {
    SCOPED_TRACE(Size);
    std::vector<void*> Blocks;
    // Blocks cut one after another (more than a chunk holds), then blocks taken from the freed.
    for (int I = 0; I < 300; ++I) {
      const void* Hint = X3DBlockNextHint(Size);
      Blocks.push_back(X3DBlockAllocate(Size));
      if (Hint) {
        EXPECT_EQ(Hint, Blocks.back()) << I;
      }
    }
    for (size_t I = 0; I < Blocks.size(); I += 3) {
      X3DBlockFree(Blocks[I]);
      Blocks[I] = nullptr;
    }
    int Hinted = 0;
    for (size_t I = 0; I < Blocks.size(); I += 3) {
      const void* Hint = X3DBlockNextHint(Size);
      Blocks[I] = X3DBlockAllocate(Size);
      Hinted += Hint != nullptr;
      if (Hint) {
        EXPECT_EQ(Hint, Blocks[I]) << I;
      }
    }
    EXPECT_GT(Hinted, 0);
    for (void* B : Blocks) X3DBlockFree(B);
  }
  // Blocks with mappings of their own have none.
  EXPECT_EQ(X3DBlockNextHint(100000), nullptr);
}

TEST(X3DBlockPool, ManyBlocksComeBack) {
  // More blocks than a chunk holds, freed in a shuffled order and made again: nothing is lost
  // or handed out twice.
  std::mt19937 Random(5);
  for (const size_t Size : {size_t{16}, size_t{1104}, size_t{9000}}) {
    std::vector<TBlock> Blocks;
    for (uint32_t I = 0; I < 3000; ++I) {
      void* B = X3DBlockAllocate(Size);
      Fill(B, Size, I);
      Blocks.push_back({B, Size, I});
    }
    std::shuffle(Blocks.begin(), Blocks.end(), Random);
    for (size_t I = 0; I < Blocks.size() / 2; ++I) {
      ASSERT_TRUE(Holds(Blocks[I].Memory, Size, Blocks[I].Seed));
      X3DBlockFree(Blocks[I].Memory);
    }
    for (size_t I = 0; I < Blocks.size() / 2; ++I) {
      Blocks[I].Memory = X3DBlockAllocate(Size);
      Fill(Blocks[I].Memory, Size, Blocks[I].Seed);
    }
    for (const TBlock& B : Blocks) ASSERT_TRUE(Holds(B.Memory, Size, B.Seed));
    for (const TBlock& B : Blocks) X3DBlockFree(B.Memory);
  }
}

TEST(X3DBlockPool, FourThreadsMakeAndFreeAcrossThreads) {
  // Each thread makes blocks of several sizes, frees some itself and hands the others to the
  // next thread, which frees them; blocks are checked for their pattern before every free.
  constexpr int Threads = 4;
  const size_t Sizes[] = {16, 40, 480, 1104, 2488, 5000, 40000};
  std::mutex Lock;
  std::vector<TBlock> Handed[Threads];
  std::atomic<int> Bad{0};
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T)
    Workers.emplace_back([&, T] {
      std::mt19937 Random(static_cast<uint32_t>(T) + 1);
      std::vector<TBlock> Own;
      for (int Round = 0; Round < 40; ++Round) {
        for (int I = 0; I < 60; ++I) {
          const size_t Size = Sizes[Random() % std::size(Sizes)];
          const uint32_t Seed = static_cast<uint32_t>(T * 1000003 + Round * 1000 + I);
          void* B = X3DBlockAllocate(Size);
          Fill(B, Size, Seed);
          Own.push_back({B, Size, Seed});
        }
        std::shuffle(Own.begin(), Own.end(), Random);
        const size_t Keep = Own.size() / 3;
        std::vector<TBlock> Given(Own.begin() + static_cast<std::ptrdiff_t>(Keep), Own.begin() + static_cast<std::ptrdiff_t>(2 * Keep));
        for (size_t I = 2 * Keep; I < Own.size(); ++I) {
          if (!Holds(Own[I].Memory, Own[I].Size, Own[I].Seed)) ++Bad;
          X3DBlockFree(Own[I].Memory);
        }
        Own.resize(Keep);
        std::vector<TBlock> Received;
        {
          std::lock_guard<std::mutex> Guard(Lock);
          auto& Next = Handed[(T + 1) % Threads];
          Next.insert(Next.end(), Given.begin(), Given.end());
          Received.swap(Handed[T]);
        }
        for (const TBlock& B : Received) {
          if (!Holds(B.Memory, B.Size, B.Seed)) ++Bad;
          X3DBlockFree(B.Memory);
        }
      }
      for (const TBlock& B : Own) {
        if (!Holds(B.Memory, B.Size, B.Seed)) ++Bad;
        X3DBlockFree(B.Memory);
      }
    });
  for (std::thread& W : Workers) W.join();
  // What was handed to threads that had already finished is freed here, after they ended.
  for (auto& List : Handed)
    for (const TBlock& B : List) {
      if (!Holds(B.Memory, B.Size, B.Seed)) ++Bad;
      X3DBlockFree(B.Memory);
    }
  EXPECT_EQ(Bad.load(), 0);
}

TEST(X3DBlockPool, BlocksOfEndedThreadsAreFreedAndReused) {
  // Blocks made on a thread that ends are freed here; later threads take its chunks over and
  // keep making and freeing blocks of the same sizes.
  for (int Round = 0; Round < 6; ++Round) {
    std::vector<TBlock> Made;
    std::thread([&] {
      for (uint32_t I = 0; I < 500; ++I) {
        const size_t Size = I % 2 ? 64 : 1512;
        void* B = X3DBlockAllocate(Size);
        Fill(B, Size, I + static_cast<uint32_t>(Round) * 1000);
        Made.push_back({B, Size, I + static_cast<uint32_t>(Round) * 1000});
      }
      // Some freed on the thread itself, at its end.
      for (size_t I = 0; I < 100; ++I) X3DBlockFree(Made[I].Memory);
      Made.erase(Made.begin(), Made.begin() + 100);
    }).join();
    for (const TBlock& B : Made) {
      ASSERT_TRUE(Holds(B.Memory, B.Size, B.Seed));
      X3DBlockFree(B.Memory);
    }
  }
}
