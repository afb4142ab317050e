// Making 100,000 walls in one IFC file and freeing them with it (each wall makes the twenty lists
// that its classes declare), beside as many bare components that own twenty integer lists each,
// under one owner.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "base/TavrelComponents.h"
#include "base/TavrelLists.h"
#include "ifc/TavrelIfc.h"

using namespace tavrel;

namespace {

constexpr int WallCount = 100000;

void BM_IfcWallsInFile(benchmark::State& State) {
  for (auto _ : State) {
    auto File = std::make_unique<TIfcFile>(nullptr);
    for (int I = 0; I < WallCount; ++I) benchmark::DoNotOptimize(new TIfcWall(File.get()));
    File.reset();
  }
  State.SetItemsProcessed(State.iterations() * WallCount);
}
BENCHMARK(BM_IfcWallsInFile)->Unit(benchmark::kMillisecond);

// The peer: a plain component with twenty owned lists.
class TBareListsComponent : public TComponent {
 public:
  using TComponent::TComponent;
  std::array<std::unique_ptr<TIntegerList>, 20> Lists{
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>(),
      std::make_unique<TIntegerList>(), std::make_unique<TIntegerList>()};
};

void BM_BareComponentsWithLists(benchmark::State& State) {
  for (auto _ : State) {
    auto Owner = std::make_unique<TComponent>(nullptr);
    for (int I = 0; I < WallCount; ++I) benchmark::DoNotOptimize(new TBareListsComponent(Owner.get()));
    Owner.reset();
  }
  State.SetItemsProcessed(State.iterations() * WallCount);
}
BENCHMARK(BM_BareComponentsWithLists)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
