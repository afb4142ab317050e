// Walking with gravity over a generated ElevationGrid terrain of 224 x 224 heights (99,458
// triangles): 600 frames of 1/60 s of the walk navigation's update with the forward key held
// (a horizontal move, the ground query and the growing or falling move of each frame), beside a
// bare loop asking the world the same queries: the horizontal move, the height, the vertical
// move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/TavrelStreams.h"
#include "math/TavrelBoxes.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "ui/TavrelUIContainer.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelWalkNavigation.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace {

using namespace tavrel;

constexpr int GridSide = 224;
constexpr float Spacing = 0.45f;
constexpr int Frames = 600;
constexpr float Dt = 1.0f / 60;
const TVector3 Start{-5, 3, 0};

class TBenchContainer : public TTavrelContainer {
 public:
  TBenchContainer() : TTavrelContainer(nullptr) {}
  int32_t Width() const override { return 256; }
  int32_t Height() const override { return 256; }
  bool GLInitialized() const override { return false; }
};

std::string TerrainText() {
  std::string Heights;
  for (int Z = 0; Z < GridSide; ++Z)
    for (int X = 0; X < GridSide; ++X) {
      const float H = 0.3f * std::sin(X * 0.21f) + 0.25f * std::cos(Z * 0.17f);
      Heights += std::to_string(H);
      Heights += ' ';
    }
  const float Half = (GridSide - 1) * Spacing / 2;
  return "#X3D V4.0 utf8\nPROFILE Interchange\nTransform { translation " + std::to_string(-Half) + " 0 " +
         std::to_string(-Half) + " children Shape { geometry ElevationGrid { xDimension " +
         std::to_string(GridSide) + " zDimension " + std::to_string(GridSide) + " xSpacing " +
         std::to_string(Spacing) + " zSpacing " + std::to_string(Spacing) + " height [ " + Heights + "] } } }\n";
}

struct TWorld {
  std::unique_ptr<TBenchContainer> Container;
  std::unique_ptr<TTavrelViewport> Viewport;
  TTavrelWalkNavigation* Walk = nullptr;

  TWorld() {
    RegisterX3DNodes();
    RegisterScene();
    RegisterViewport();
    Container = std::make_unique<TBenchContainer>();
    Viewport = std::make_unique<TTavrelViewport>(nullptr);
    Viewport->SetFullSize(true);
    Container->Controls().InsertFront(Viewport.get());
    const std::string Text = TerrainText();
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    auto* Scene = new TTavrelScene(Viewport->Items());
    Scene->LoadFromNode(ReadX3DClassicStream(S, "file:///terrain.x3dv"), true);
    Scene->SetSpatial(TSceneSpatialStructures{ssDynamicCollisions});
    Viewport->Items()->Add(Scene);
    Viewport->Items()->SetMainScene(Scene);
    Walk = new TTavrelWalkNavigation(Viewport.get());
    // The peer neither bobs nor turns while falling.
    Walk->SetHeadBobbing(0);
    Walk->SetFallTurnEffect(false);
    Viewport->ReplaceNavigation(Walk);
    Container->Pressed()->KeyDown(keyW, "w");
    // The octree is built on the first query.
    Reset();
  }
  ~TWorld() {
    Viewport.reset();
    Container->Controls().Clear();
  }
  void Reset() {
    Viewport->Camera()->SetWorldView(Start, {1, 0, 0}, {0, 1, 0});
    bool HandleInput = true;
    Walk->Update(Dt, HandleInput);  // the first fall or growth
  }
};

TWorld& World() {
  static TWorld* W = new TWorld;
  return *W;
}

void BM_WalkUpdateWithGravity(benchmark::State& State) {
  TWorld& W = World();
  for (auto _ : State) {
    W.Reset();
    for (int I = 0; I < Frames; ++I) {
      bool HandleInput = true;
      W.Walk->Update(Dt, HandleInput);
    }
    benchmark::DoNotOptimize(W.Viewport->Camera()->Translation());
  }
}
BENCHMARK(BM_WalkUpdateWithGravity)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The same queries without the navigation: forward at 1 unit per second level, the ground
// below, then rising or falling toward the eye height at the walk's speeds; the camera is
// placed once per frame.
void BM_BarePeerQueries(benchmark::State& State) {
  TWorld& W = World();
  TTavrelRootTransform* Items = W.Viewport->Items();
  const float Radius = 0.25f, Eye = 1.6f;
  for (auto _ : State) {
    W.Reset();
    TTavrelCamera* Camera = W.Viewport->Camera();
    TVector3 P = Camera->Translation();
    float FallSpeed = 0.5f;
    for (int I = 0; I < Frames; ++I) {
      // The camera shows where the last frame ended, as the navigation leaves it.
      Camera->SetTranslation(P);
      TVector3 New;
      const TVector3 Proposed = P + TVector3{Dt, 0, 0};
      if (Items->WorldMoveAllowed(P, Proposed, New, true, Radius, Box3DAroundPointCube(P, 2 * Radius),
                                  Box3DAroundPointCube(Proposed, 2 * Radius), false))
        P = New;
      float Height = 0;
      const TTriangle* Ground = nullptr;
      if (!Items->WorldHeight(P, Height, Ground)) continue;
      float D = 0;
      if (Height < Eye * 0.99f) {
        D = std::min(Eye - Height, Dt);
        FallSpeed = 0.5f;
      } else if (Height > Eye * 1.01f) {
        D = -std::min(FallSpeed * Dt, Height - Eye);
        // Near the ground a fall ends each frame and starts again at the start speed.
        if (Height < 1.1f * Eye)
          FallSpeed = 0.5f;
        else
          FallSpeed *= static_cast<float>(std::pow(13.0 / 12, Dt * 50.0));
      }
      if (D != 0) {
        const TVector3 V = P + TVector3{0, D, 0};
        if (Items->WorldMoveAllowed(P, V, New, true, Radius, Box3DAroundPointCube(P, 2 * Radius),
                                    Box3DAroundPointCube(V, 2 * Radius), true))
          P = New;
        }
    }
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK(BM_BarePeerQueries)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete &World();
  return 0;
}
