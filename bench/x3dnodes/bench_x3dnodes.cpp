// 100,000 nodes built, linked through MFNode fields (1,000 groups of 99 leaves under one root)
// and freed by deleting the root, beside a bare loop that makes as many allocations (counted by
// the counting allocator on the first run) and links plain objects with std::vector pushes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/rules/AllocationCounter.h"
#include "x3d/nodes/X3DNodes.h"

using namespace tavrel;

namespace {

class TBenchGroupNode : public TX3DNode {
  TAVREL_X3D_NODE(TBenchGroupNode, TX3DNode)
 public:
  TBenchGroupNode(const std::string& Name = "", const std::string& BaseUrl = "") : TX3DNode(Name, BaseUrl) {
    Children = new TMFNode(this, true, "children", {});
    AddField(Children);
  }
  TMFNode* Children;
};
TAVREL_X3D_NODE_DEFINE(TBenchGroupNode, TX3DNode, "BenchGroup")

constexpr int Groups = 1000;
constexpr int LeavesPerGroup = 99;  // with the groups and the root: 100,001 nodes

long NodeAllocations = -1;

void BuildAndFree() {
  auto* Root = new TBenchGroupNode();
  for (int G = 0; G < Groups; ++G) {
    auto* Group = new TBenchGroupNode();
    for (int L = 0; L < LeavesPerGroup; ++L) Group->Children->Add(new TBenchGroupNode());
    Root->Children->Add(Group);
  }
  delete Root;
}

void BM_NodesBuildLinkFree(benchmark::State& State) {
  quillan::test::CountAllocations = true;
  const long Before = quillan::test::Allocations.load();
  BuildAndFree();
  NodeAllocations = quillan::test::Allocations.load() - Before;
  quillan::test::CountAllocations = false;
  for (auto _ : State) BuildAndFree();
  State.counters["allocations"] = static_cast<double>(NodeAllocations);
}
BENCHMARK(BM_NodesBuildLinkFree)->Unit(benchmark::kMillisecond);

struct TBare {
  std::vector<TBare*> Children;
};

void BM_BareBuildLinkFree(benchmark::State& State) {
  if (NodeAllocations < 0) {
    State.SkipWithError("run after BM_NodesBuildLinkFree");
    return;
  }
  const int Nodes = 1 + Groups * (1 + LeavesPerGroup);
  // Per node: the object itself; the rest of the node's allocations as plain blocks.
  const long ExtraPerNode = NodeAllocations / Nodes - 1;
  for (auto _ : State) {
    std::vector<std::unique_ptr<char[]>> Extra;
    Extra.reserve(static_cast<size_t>(Nodes * ExtraPerNode));
    auto Make = [&]() {
      auto* B = new TBare();
      for (long I = 0; I < ExtraPerNode; ++I) Extra.emplace_back(new char[48]);
      return B;
    };
    TBare* Root = Make();
    for (int G = 0; G < Groups; ++G) {
      TBare* Group = Make();
      for (int L = 0; L < LeavesPerGroup; ++L) Group->Children.push_back(Make());
      Root->Children.push_back(Group);
    }
    for (TBare* G : Root->Children) {
      for (TBare* L : G->Children) delete L;
      delete G;
    }
    delete Root;
    benchmark::DoNotOptimize(Extra.data());
  }
  State.counters["allocations"] = static_cast<double>(NodeAllocations);
}
BENCHMARK(BM_BareBuildLinkFree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
