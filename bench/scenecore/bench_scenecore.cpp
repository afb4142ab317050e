// ChangedAll of a generated file of 10,000 shapes (a Transform, a Shape with a Material and a Box
// each), beside the X3D layer's own traversal of the same graph that collects the same shapes:
// each geometry met below a Shape with a copy of the traverse state there, as a shape keeps it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchFreshMemory.h"
#include "base/TavrelStreams.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

using namespace tavrel;

namespace {

// Measures rebuilding a scene's shapes against walking the same node graph by hand. Both
// benchmarks parse the graph from generated text before timing starts, and both report through
// TFreshMemory. Each checks that it found 10,000 shapes, so that the two figures cover the same
// work.
constexpr int ShapeCount = 10000;

std::unique_ptr<TX3DRootNode> GeneratedGraph() {
  RegisterX3DNodes();
  std::string Text = "#X3D V3.2 utf8\nPROFILE Interchange\n";
  for (int I = 0; I < ShapeCount; ++I) {
    // The shapes form a 100 by 100 grid. Shape 1234 has X = 34 and Z = 12 and is moved to 68 0 24;
    // a spacing of 2 leaves a gap of 1 between the unit boxes.
    const int X = I % 100, Z = I / 100;
    Text += "Transform { translation " + std::to_string(X * 2) + " 0 " + std::to_string(Z * 2) +
            " children Shape { appearance Appearance { material Material { diffuseColor 1 0.5 0 } } "
            "geometry Box { size 1 1 1 } } }\n";
  }
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return std::unique_ptr<TX3DRootNode>(ReadX3DClassicStream(S, "file:///bench-scenecore.x3dv"));
}

void BM_SceneChangedAll(benchmark::State& State) {
  std::unique_ptr<TX3DRootNode> Root = GeneratedGraph();
  auto Scene = std::make_unique<TTavrelSceneCore>(nullptr);
  // The graph stays owned by Root in this function, so it has to outlive the scene.
  Scene->LoadFromNode(Root.get(), false);
  if (Scene->Shapes()->ShapesCountFiltered(true) != ShapeCount) State.SkipWithError("wrong shape count");
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    Scene->ChangedAll();
    benchmark::DoNotOptimize(Scene->Shapes());
  }
  Memory.Report(State);
  // Frees the scene before Memory and Root; left to the end of the function, it would go after
  // Memory.
  Scene.reset();
}
BENCHMARK(BM_SceneChangedAll)->Unit(benchmark::kMillisecond);

// Geometry points into the graph without owning it, so a collected entry must not outlive the root
// node. State is a copy of its own.
struct TCollected {
  TAbstractGeometryNode* Geometry;
  std::unique_ptr<TX3DGraphTraverseState> State;
};

void BM_X3DTraverseCollectingShapes(benchmark::State& State) {
  std::unique_ptr<TX3DRootNode> Root = GeneratedGraph();
  std::vector<TCollected> Shapes;
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    // Frees the previous iteration's states inside the timed loop but keeps the vector's capacity.
    // Clearing first also leaves the last set in place for the count check after the loop.
    Shapes.clear();
    Root->Traverse(TAbstractGeometryNode::StaticClassInfo(),
                   TTraversingFunc::FromCallable(&Shapes, [&](TX3DNode* Node, TX3DGraphTraverseStateStack* Stack,
                                                              const TTraverseParentInfo* ParentInfo, bool&) -> void* {
                     // ParentInfo is tested before use, and only geometry directly below a Shape
                     // counts. The top state is copied because the stack changes as the walk goes
                     // on.
                     if (ParentInfo && dynamic_cast<TShapeNode*>(ParentInfo->Node))
                       Shapes.push_back({static_cast<TAbstractGeometryNode*>(Node),
                                         std::make_unique<TX3DGraphTraverseState>(*Stack->Top())});
                     return nullptr;
                   }));
    benchmark::DoNotOptimize(Shapes.data());
  }
  Memory.Report(State);
  if (Shapes.size() != ShapeCount) State.SkipWithError("wrong shape count");
}
BENCHMARK(BM_X3DTraverseCollectingShapes)->Unit(benchmark::kMillisecond);

}  // namespace

TAVREL_BENCHMARK_MAIN()
