// NodeClassByType over every registered type name, beside a bare std::unordered_map from the
// same names to the same classes.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

using namespace tavrel;

namespace {

struct TSetup {
  TNodesManager Manager;
  std::unordered_map<std::string, TX3DNodeClass> Bare;
  std::vector<std::string> Names;
  TSetup() {
    for (const TX3DGeneratedNodeType& T : X3DNodesAbstractTypes()) {
      if (!*T.Class->X3DTypeName) continue;
      Manager.RegisterNodeClass(T.Class);
      Bare.emplace(T.Class->X3DTypeName, T.Class);
      Names.emplace_back(T.Class->X3DTypeName);
    }
  }
};

TSetup& Setup() {
  static TSetup S;
  return S;
}

void BM_NodeClassByType(benchmark::State& State) {
  TSetup& S = Setup();
  const TX3DVersion Version{3, 3};
  for (auto _ : State)
    for (const std::string& Name : S.Names) benchmark::DoNotOptimize(S.Manager.NodeClassByType(Name, Version));
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(S.Names.size()));
}
BENCHMARK(BM_NodeClassByType);

void BM_BareUnorderedMap(benchmark::State& State) {
  TSetup& S = Setup();
  for (auto _ : State)
    for (const std::string& Name : S.Names) {
      const auto It = S.Bare.find(Name);
      benchmark::DoNotOptimize(It == S.Bare.end() ? nullptr : It->second);
    }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(S.Names.size()));
}
BENCHMARK(BM_BareUnorderedMap);

}  // namespace

BENCHMARK_MAIN();
