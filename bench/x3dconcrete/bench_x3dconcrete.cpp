// 100,000 IndexedFaceSet nodes created (every field and event of the type, defaults included)
// and freed, beside a bare loop that makes as many allocations per node, of the same sizes
// (counted and recorded by the counting allocator on the first run), and copies default values
// into them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/rules/AllocationCounter.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"

using namespace tavrel;

namespace {

constexpr int Nodes = 100000;
long NodeAllocations = -1;

void CreateAndFree(std::vector<TX3DNode*>& Made) {
  Made.clear();
  for (int I = 0; I < Nodes; ++I) Made.push_back(new TIndexedFaceSetNode());
  for (TX3DNode* N : Made) delete N;
}

void BM_IndexedFaceSetsCreateFree(benchmark::State& State) {
  std::vector<TX3DNode*> Made;
  Made.reserve(Nodes);
  quillan::test::Allocations = 0;
  quillan::test::CountAllocations = true;
  delete new TIndexedFaceSetNode();
  quillan::test::CountAllocations = false;
  NodeAllocations = quillan::test::Allocations.load();
  for (auto _ : State) CreateAndFree(Made);
  State.counters["allocations_per_node"] = static_cast<double>(NodeAllocations);
}
BENCHMARK(BM_IndexedFaceSetsCreateFree)->Unit(benchmark::kMillisecond);

// What a node copies into its blocks: default values (flags, numbers, vectors, a name).
struct TBareDefaults {
  bool Flags[8] = {true, true, true, true, false, true, true, false};
  float Numbers[4] = {0, 0, 0, 0};
  float Vectors[4][3] = {};
  char Name[16] = "fieldname";
};

void BM_BareCreateFree(benchmark::State& State) {
  if (NodeAllocations < 0 || NodeAllocations > quillan::test::MaxRecordedSizes) {
    State.SkipWithError("run after BM_IndexedFaceSetsCreateFree");
    return;
  }
  // Per node: blocks of the sizes the node allocates, in the same order, each filled with a
  // copy of the defaults.
  const std::vector<size_t> Sizes(quillan::test::RecordedSizes, quillan::test::RecordedSizes + NodeAllocations);
  static const TBareDefaults Defaults;
  std::vector<char*> Blocks(static_cast<size_t>(Nodes) * Sizes.size());
  for (auto _ : State) {
    char** P = Blocks.data();
    for (int I = 0; I < Nodes; ++I)
      for (size_t Size : Sizes) {
        char* B = new char[Size];
        std::memcpy(B, &Defaults, Size < sizeof(Defaults) ? Size : sizeof(Defaults));
        *P++ = B;
      }
    for (char* B : Blocks) delete[] B;
    benchmark::DoNotOptimize(Blocks.data());
  }
  State.counters["allocations_per_node"] = static_cast<double>(NodeAllocations);
}
BENCHMARK(BM_BareCreateFree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
