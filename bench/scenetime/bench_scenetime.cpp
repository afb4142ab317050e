// Update of a scene with 1,000 animated Transforms: each frame the time sensors run, their
// fractions go through PositionInterpolators and routes to the Transforms' translations, and the
// scene moves the shape-tree items of the changed Transforms. The peer is a bare loop that sends
// the same fractions on the same time sensors' fraction_changed, in a graph outside any scene, so
// that they reach the same interpolators and the same translations through the X3D layer's events
// and routes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "base/TavrelTimeUtils.h"
#include "scene/TavrelSceneCore.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

using namespace tavrel;

namespace {

constexpr int TransformCount = 1000;
constexpr float FrameSeconds = 1.0f / 60;

double CycleOf(int I) { return 1 + (I % 7) * 0.25; }

std::unique_ptr<TX3DRootNode> AnimatedGraph() {
  RegisterX3DNodes();
  std::string Text = "#X3D V3.2 utf8\nPROFILE Interchange\n";
  for (int I = 0; I < TransformCount; ++I) {
    const std::string N = std::to_string(I);
    Text += "DEF T" + N + " Transform { children Shape { geometry Box { } } }\n"
            "DEF S" + N + " TimeSensor { loop TRUE cycleInterval " + std::to_string(CycleOf(I)) + " }\n"
            "DEF P" + N + " PositionInterpolator { key [0 0.5 1] keyValue [0 0 0, " + N + " 1 0, 0 0 0] }\n"
            "ROUTE S" + N + ".fraction_changed TO P" + N + ".set_fraction\n"
            "ROUTE P" + N + ".value_changed TO T" + N + ".set_translation\n";
  }
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return std::unique_ptr<TX3DRootNode>(ReadX3DClassicStream(S, "file:///bench-scenetime.x3dv"));
}

void BM_SceneUpdateAnimatedTransforms(benchmark::State& State) {
  std::unique_ptr<TX3DRootNode> Root = AnimatedGraph();
  auto Scene = std::make_unique<TTavrelSceneCore>(nullptr);
  Scene->LoadFromNode(Root.get(), false);
  Scene->SetProcessEvents(true);
  TFramesPerSecond Fps;
  auto* First = static_cast<TTransformNode*>(Root->SearchNodeByName(TX3DNode::StaticClassInfo(), "T999", false));
  TRemoveRequest RemoveMe = rtNone;
  for (auto _ : State) {
    Fps.UpdateBegin();
    Scene->Update(FrameSeconds, RemoveMe);
    benchmark::DoNotOptimize(First->FdTranslation->Value());
  }
  if (First->FdTranslation->Value().Y == 0) State.SkipWithError("the Transforms did not move");
  Scene.reset();
}
BENCHMARK(BM_SceneUpdateAnimatedTransforms)->Unit(benchmark::kMicrosecond);

void BM_BareFractionsThroughInterpolators(benchmark::State& State) {
  std::unique_ptr<TX3DRootNode> Root = AnimatedGraph();
  std::vector<TSFFloatEvent*> Fractions;
  for (int I = 0; I < TransformCount; ++I) {
    const std::string Name = std::string("S").append(std::to_string(I));
    Fractions.push_back(
        static_cast<TTimeSensorNode*>(Root->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false))
            ->EventFraction_changed);
  }
  auto* First = static_cast<TTransformNode*>(Root->SearchNodeByName(TX3DNode::StaticClassInfo(), "T999", false));
  double Time = 1.8e9;
  for (auto _ : State) {
    Time += FrameSeconds;
    TX3DTime Stamp{Time, 0};
    for (int I = 0; I < TransformCount; ++I) {
      const double Cycle = CycleOf(I);
      const auto Fraction = static_cast<float>(std::fmod(Time, Cycle) / Cycle);
      ++Stamp.PlusTicks;
      Fractions[static_cast<size_t>(I)]->Send(Fraction, Stamp);
    }
    benchmark::DoNotOptimize(First->FdTranslation->Value());
  }
  if (First->FdTranslation->Value().Y == 0) State.SkipWithError("the Transforms did not move");
}
BENCHMARK(BM_BareFractionsThroughInterpolators)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
