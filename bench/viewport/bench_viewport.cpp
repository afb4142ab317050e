// One viewport frame of a world holding a rendered scene of 10,000 shapes (the viewport's update,
// the render walk into the collector, the opaque and blended passes), also with one shape's
// material colour changed before each frame, beside the raw-GL loop
// drawing the same triangles; and 1,000 pick rays through the viewport (the collision-ignored
// item hidden around each) beside a bare loop calling the world's ray query with the same rays.
// Frames end with glFinish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "RawShapesPeer.h"
#include "base/TavrelStreams.h"
#include "glbase/TavrelGLContextEGL.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "ui/TavrelUIContainer.h"
#include "viewport/TavrelViewport.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace {

using namespace tavrel;

// Renders a grid of shapes through a viewport and times whole frames and pick rays against barer
// versions of the same work. TWorld builds the context, container, viewport and scene once, and
// World() shares them among the benchmarks. Its constructor also prepares the rays, the shape list
// and a camera copy, so the bare loops work from the same inputs. Each benchmark checks Ok first,
// since without headless GL the world stays mostly empty.
constexpr int Side = 100;  // Side x Side shapes
constexpr int Rays = 1000;

class TBenchContainer : public TTavrelContainer {
 public:
  TBenchContainer() : TTavrelContainer(nullptr) {}
  int32_t Width() const override { return 256; }
  int32_t Height() const override { return 256; }
  // Reports GL as ready because TWorld opens the context itself before it creates the container.
  bool GLInitialized() const override { return true; }
  void Invalidate() override {}
};

struct TWorld {
  TGLContextEGL Context;
  std::unique_ptr<TBenchContainer> Container;
  std::unique_ptr<TTavrelViewport> Viewport;
  TTavrelScene* Scene = nullptr;
  std::vector<TGLShape*> Shapes;
  std::vector<TVector3> RayOrigins, RayDirections;
  TRenderingCamera RenderingCamera;
  // Stays false when the constructor returns early, and is set at its end only if the full grid
  // was both listed and rendered.
  bool Ok = false;

  TWorld() {
    if (!HeadlessGLAvailable()) return;
    // The context has the same 256 x 256 size as the container.
    Context.Width = Context.Height = 256;
    Context.Open();
    RegisterX3DNodes();
    RegisterScene();
    RegisterRender();
    RegisterViewport();
    Container = std::make_unique<TBenchContainer>();
    Viewport = std::make_unique<TTavrelViewport>(nullptr);
    Viewport->SetFullSize(true);
    Container->Controls().InsertFront(Viewport.get());
    TTavrelCamera* Camera = Viewport->Camera();
    Camera->SetWorldView({0, 0, 3}, {0, 0, -1}, {0, 1, 0});
    Camera->SetProjectionType(ptOrthographic);
    // With a width and height of 2 and the origin in the middle, the view spans -1 to 1 both ways,
    // the range the rays are spread over.
    Camera->Orthographic()->SetWidth(2);
    Camera->Orthographic()->SetHeight(2);
    Camera->Orthographic()->SetOrigin({0.5f, 0.5f});
    const std::string Text = bench::QuadGridSceneText(Side);
    // The stream is given a pointer into Text, so Text has to live until the scene has been read.
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    // Created with the viewport's items as owner, so Scene is a plain pointer that this struct
    // doesn't delete.
    Scene = new TTavrelScene(Viewport->Items());
    Scene->LoadFromNode(ReadX3DClassicStream(S, "file:///bench.x3dv"), true);
    // Asks for a structure for rendering and one for collisions, matching the two kinds of work
    // timed here: frames and rays.
    Scene->SetSpatial(TSceneSpatialStructures{ssRendering, ssDynamicCollisions});
    Viewport->Items()->Add(Scene);
    Viewport->SetOcclusionSort(sort3D);
    for (TShape* Shape : Scene->Shapes()->TraverseList(true, true)) Shapes.push_back(static_cast<TGLShape*>(Shape));
    // Frames before the check below, which needs rendering statistics; they also keep first-frame
    // work out of the timed loops.
    for (int I = 0; I < 3; ++I) Frame();
    RenderingCamera.FromCamera(Camera);
    for (int I = 0; I < Rays; ++I) {
      // A grid of 40 columns by 25 rows. Ray 85 is column 5, row 2, so X = -1 + 10/40 = -0.75 and
      // Y = -1 + 4/25 = -0.84. X ends at 0.95 and Y at 0.92.
      const float X = -1 + 2 * float(I % 40) / 40, Y = -1 + 2 * float(I / 40) / 25;
      RayOrigins.push_back({X, Y, 3});
      RayDirections.push_back({0, 0, -1});
    }
    // Side is widened to size_t before multiplying, to match the type of size(). Both counts must
    // be 10,000, so a frame that culled or missed shapes isn't timed as a full one.
    Ok = Shapes.size() == size_t{Side} * Side && Viewport->Statistics().ShapesRendered == Side * Side;
    if (!Ok)
      std::fprintf(stderr, "Shapes %zu, rendered %d\n", Shapes.size(), Viewport->Statistics().ShapesRendered);
  }
  // The viewport, with its scene, and then the container go while the context is still open. After
  // an early return in the constructor the pointers are null and the context isn't open, so those
  // steps do nothing.
  ~TWorld() {
    Viewport.reset();
    Container.reset();
    if (Context.IsOpen()) Context.Close();
    FinalizeRender();
  }
  // Runs the steps in the order update, prepare, render. The fixed 0.01 step makes the frames
  // alike whatever the real speed.
  void Frame() {
    bool HandleInput = true;
    Viewport->Update(0.01f, HandleInput);
    Viewport->BeforeRender();
    TTavrelUserInterface::RenderControl(Viewport.get(), Container->Rect());
    glFinish();
  }
};

// A plain pointer, so the world isn't destroyed with the static objects; main deletes it after the
// benchmarks have finished.
TWorld* World() {
  static TWorld* W = new TWorld();
  return W;
}

void BM_ViewportFrame10000(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL (or the world did not render)");
    return;
  }
  bench::TFreshMemory Memory;
  for (auto _ : State) W->Frame();
  Memory.Report(State);
  State.SetItemsProcessed(State.iterations() * Side * Side);
}
// Runs the benchmark five times and prints just the aggregates, such as mean, median and
// deviation.
BENCHMARK(BM_ViewportFrame10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same frame after one shape (the last) got another material colour.
void BM_ViewportFrame10000OneMaterialChanged(benchmark::State& State) {
  bench::FramesWithOneMaterialChanged(State, World(), Side, "No headless OpenGL (or the world did not render)");
}
BENCHMARK(BM_ViewportFrame10000OneMaterialChanged)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ViewportRawGL10000(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL (or the world did not render)");
    return;
  }
  // Built before the loop, from the world's own shapes and the camera copied at setup, so
  // preparing the peer isn't timed.
  bench::TRawShapesPeer Peer(W->Shapes, W->RenderingCamera.Matrix);
  bench::TFreshMemory Memory;
  for (auto _ : State) Peer.Frame();
  Memory.Report(State);
  State.SetItemsProcessed(State.iterations() * Side * Side);
}
BENCHMARK(BM_ViewportRawGL10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ViewportPickRays(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL (or the world did not render)");
    return;
  }
  // Set once before the loop, so the timed part is the PickRay calls.
  W->Viewport->SetCollisionIgnoredItem(W->Viewport->Camera());
  int64_t Hits = 0;
  for (auto _ : State)
    for (int I = 0; I < Rays; ++I) Hits += W->Viewport->PickRay(W->RayOrigins[I], W->RayDirections[I]) != nullptr;
  // Using the sum keeps the compiler from discarding the results of the ray queries.
  benchmark::DoNotOptimize(Hits);
  State.SetItemsProcessed(State.iterations() * Rays);
}
BENCHMARK(BM_ViewportPickRays)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareWorldRays(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL (or the world did not render)");
    return;
  }
  // Fetched once, so the loop goes straight to the world's query without passing through the
  // viewport.
  TTavrelRootTransform* Items = W->Viewport->Items();
  int64_t Hits = 0;
  for (auto _ : State)
    for (int I = 0; I < Rays; ++I) Hits += Items->WorldRay(W->RayOrigins[I], W->RayDirections[I]) != nullptr;
  benchmark::DoNotOptimize(Hits);
  State.SetItemsProcessed(State.iterations() * Rays);
}
BENCHMARK(BM_BareWorldRays)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Destroys the world, and with it the GL context, before the process's static objects go.
  delete World();
  return 0;
}
