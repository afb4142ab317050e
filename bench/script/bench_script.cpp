// for(i, 1, 1000000, s := s + i * 2) run through CallFunction, beside a C++ loop doing the same
// 64-bit arithmetic into a volatile sum; and v := lerp(0.5, v, w) + u * 2.0 over 3-component
// vectors, a million times, beside the same TVector3 arithmetic in C++ into a volatile vector.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/rules/AllocationCounter.h"
#include "math/TavrelVectors.h"
#include "script/TavrelScript.h"
#include "script/TavrelScriptVectors.h"

namespace {

using namespace tavrel;

constexpr int64_t LoopCount = 1000000;

void BM_ScriptForLoop(benchmark::State& State) {
  RegisterTavrelScript();
  TTavScriptInteger S(true), I(true);
  S.SetName("s");
  I.SetName("i");
  auto Program = ParseProgram("function run() for(i, 1, 1000000, s := s + i * 2)", {&S, &I});
  const TTavScriptArguments NoArguments;
  Program->CallFunction("run", NoArguments);  // the first run makes the result objects
  long Allocs = 0;
  for (auto _ : State) {
    S.SetValue(0);
    quillan::test::CountAllocations = true;
    const long Before = quillan::test::Allocations.load();
    Program->CallFunction("run", NoArguments);
    Allocs = quillan::test::Allocations.load() - Before;
    quillan::test::CountAllocations = false;
    benchmark::DoNotOptimize(S.Value());
  }
  if (S.Value() != LoopCount * (LoopCount + 1)) State.SkipWithError("wrong sum");
  State.SetItemsProcessed(State.iterations() * LoopCount);
  State.counters["allocs/run"] = static_cast<double>(Allocs);
}
BENCHMARK(BM_ScriptForLoop)->Unit(benchmark::kMillisecond);

void BM_CppLoop(benchmark::State& State) {
  for (auto _ : State) {
    volatile int64_t Sum = 0;
    for (int64_t I = 1; I <= LoopCount; ++I) Sum = Sum + I * 2;
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_CppLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptVectorLoop(benchmark::State& State) {
  RegisterTavrelScript();
  TTavScriptVec3f V(true), W(true, TVector3{1, 2, 3}), U(true, TVector3{0.5f, -0.25f, 0.125f});
  TTavScriptInteger I(true);
  V.SetName("v");
  W.SetName("w");
  U.SetName("u");
  I.SetName("i");
  auto Program =
      ParseProgram("function run() for(i, 1, 1000000, v := lerp(0.5, v, w) + u * 2.0)", {&V, &W, &U, &I});
  const TTavScriptArguments NoArguments;
  Program->CallFunction("run", NoArguments);  // the first run makes the result objects
  long Allocs = 0;
  for (auto _ : State) {
    V.SetValue(TVector3{});
    quillan::test::CountAllocations = true;
    const long Before = quillan::test::Allocations.load();
    Program->CallFunction("run", NoArguments);
    Allocs = quillan::test::Allocations.load() - Before;
    quillan::test::CountAllocations = false;
    benchmark::DoNotOptimize(V.Value());
  }
  State.SetItemsProcessed(State.iterations() * LoopCount);
  State.counters["allocs/run"] = static_cast<double>(Allocs);
}
BENCHMARK(BM_ScriptVectorLoop)->Unit(benchmark::kMillisecond);

void BM_CppVectorLoop(benchmark::State& State) {
  const TVector3 W{1, 2, 3}, U{0.5f, -0.25f, 0.125f};
  for (auto _ : State) {
    volatile float Out[3] = {0, 0, 0};
    for (int64_t I = 1; I <= LoopCount; ++I) {
      const TVector3 V{Out[0], Out[1], Out[2]};
      const TVector3 R = TVector3::Lerp(0.5f, V, W) + U * 2.0f;
      Out[0] = R.X;
      Out[1] = R.Y;
      Out[2] = R.Z;
    }
    benchmark::DoNotOptimize(Out[0]);
  }
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_CppVectorLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
