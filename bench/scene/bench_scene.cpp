// 10^6 TraverseList calls on an unchanged shape tree (the hot path of rendering and collision:
// one hash comparison when nothing changed), beside a bare loop doing exactly that comparison
// and returning a pointer.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

using namespace tavrel;

namespace {

constexpr int Calls = 1000000;

void BM_TraverseListUnchanged(benchmark::State& State) {
  RegisterX3DNodes();
  std::vector<std::unique_ptr<TBoxNode>> Boxes;
  auto Scene = std::make_unique<TTavrelSceneCore>(nullptr);
  // Ten groups of ten box shapes.
  for (int G = 0; G < 10; ++G) {
    auto* Group = new TShapeTreeGroup(Scene.get());
    Scene->Shapes()->Children().Add(Group);
    for (int I = 0; I < 10; ++I) {
      Boxes.push_back(std::make_unique<TBoxNode>());
      Group->Children().Add(new TShape(Scene.get(), Boxes.back().get(), new TX3DGraphTraverseState, nullptr));
    }
  }
  TShapeTreeGroup* Root = Scene->Shapes();
  if (Root->TraverseList(true, true, false).Count() != 100) State.SkipWithError("wrong shape count");
  for (auto _ : State)
    for (int I = 0; I < Calls; ++I) {
      const TShapeList* L = &Root->TraverseList(true, true, false);
      benchmark::DoNotOptimize(L);
    }
  Scene.reset();
}
BENCHMARK(BM_TraverseListUnchanged)->Unit(benchmark::kMicrosecond);

// The same cache reduced to its essence: a recorded hash, the scene's hash and the list.
struct TBareCache {
  const uint64_t* Hash;
  uint64_t Recorded;
  const void* List;
};

[[gnu::noinline]] const void* BareRebuild(TBareCache& C) {
  C.Recorded = *C.Hash;
  return C.List;
}

inline const void* BareGet(TBareCache& C) {
  if (C.List && C.Recorded == *C.Hash) [[likely]]
    return C.List;
  return BareRebuild(C);
}

void BM_BareHashLoop(benchmark::State& State) {
  static int Target = 0;
  const uint64_t Hash = 1;
  TBareCache C{&Hash, 1, &Target};
  for (auto _ : State)
    for (int I = 0; I < Calls; ++I) {
      const void* L = BareGet(C);
      benchmark::DoNotOptimize(L);
    }
}
BENCHMARK(BM_BareHashLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
