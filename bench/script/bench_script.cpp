// for(i, 1, 1000000, s := s + i * 2) run through CallFunction, beside a C++ loop doing the same
// 64-bit arithmetic into a volatile sum.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/rules/AllocationCounter.h"
#include "script/TavrelScript.h"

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

}  // namespace

BENCHMARK_MAIN();
