#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "base/TavrelScratch.h"

using namespace tavrel;

namespace {

// A reader's use of scratch: the bytes of Count items, each Seed + its index, decoded into a
// scratch list of its own and summed.
int64_t ScratchDecodeSum(int32_t Seed, int32_t Count) {
  TScratchList<int32_t> Bytes;
  int32_t* P = Bytes->AddUninitialized(Count);
  for (int32_t I = 0; I < Count; ++I) P[I] = Seed + I;
  int64_t Sum = 0;
  for (int32_t V : *Bytes) Sum += V;
  return Sum;
}

int64_t ScratchExpectedSum(int32_t Seed, int32_t Count) {
  return int64_t(Count) * Seed + int64_t(Count) * (Count - 1) / 2;
}

}  // namespace

TEST(ScratchList, ReusedStorageComesEmptyAndZeroFilledWhereItGrows) {
  const int32_t* Storage;
  {
    TScratchList<int32_t> First;
    First->AddRange({7, 8, 9, 10});
    Storage = First->ItemsPointer();
  }
  TScratchList<int32_t> Second;
  EXPECT_EQ(Second->ItemsPointer(), Storage);  // the same storage, taken again
  EXPECT_EQ(Second->Count(), 0);
  EXPECT_GE(Second->Capacity(), 4);
  Second->SetCount(3);
  EXPECT_EQ(std::vector<int32_t>(Second->begin(), Second->end()), (std::vector<int32_t>{0, 0, 0}));
}

TEST(ScratchList, NestedLeasesHoldStorageOfTheirOwn) {
  TScratchList<int32_t> Outer;
  Outer->AddRange({1, 2, 3});
  {
    TScratchList<int32_t> Inner;
    Inner->AddRange({4, 5, 6});
    EXPECT_NE(Inner->ItemsPointer(), Outer->ItemsPointer());
  }
  EXPECT_EQ(std::vector<int32_t>(Outer->begin(), Outer->end()), (std::vector<int32_t>{1, 2, 3}));
}

TEST(ScratchList, StorageBeyondTheKeptLimitIsFreedOnReturn) {
  const int64_t Items = int64_t(MaxScratchKeptBytes / sizeof(uint8_t)) + 1;
  {
    TScratchList<uint8_t> Large;
    Large->SetCapacity(Items);
  }
  TScratchList<uint8_t> Next;
  EXPECT_LT(Next->Capacity(), Items);
}

// Two threads decoding at once, each many times over in its own sizes: each sees its own
// items only (run under ThreadSanitizer too).
TEST(ScratchList, ThreadsDecodingAtOnceShareNoStorage) {
  std::vector<int64_t> Failures(2, 0);
  auto Work = [&Failures](int32_t Thread) {
    for (int32_t Round = 0; Round < 200; ++Round) {
      const int32_t Seed = Thread * 1000000 + Round, Count = 100 + (Round * 37 + Thread * 11) % 900;
      if (ScratchDecodeSum(Seed, Count) != ScratchExpectedSum(Seed, Count)) ++Failures[size_t(Thread)];
    }
  };
  std::thread A(Work, 0), B(Work, 1);
  A.join();
  B.join();
  EXPECT_EQ(Failures, (std::vector<int64_t>{0, 0}));
  const int32_t* Here;
  {
    TScratchList<int32_t> L;
    L->Add(1);
    Here = L->ItemsPointer();
  }
  const int32_t* There = nullptr;
  std::thread([&There] {
    TScratchList<int32_t> L;
    L->Add(2);
    There = L->ItemsPointer();
  }).join();
  EXPECT_NE(Here, There);  // the other thread's pool did not hand out this thread's list
}
