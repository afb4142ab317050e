// One frame of a world holding a rendered scene of 10,000 shapes (each its own quad, one lit
// textured appearance): the render walk collecting the visible shapes (scene and octree-less
// per-shape frustum culling), the opaque pass selecting, sorting (front to back) and drawing
// them, and the empty blended pass; beside the raw-GL loop drawing the same triangles with the
// same buffers, program and texture. Both end with glFinish. The benchmark also checks that a
// frame after the first makes no GL program.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "RawShapesPeer.h"
#include "base/TavrelStreams.h"
#include "base/TavrelTimeUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelProjection.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"
#include "render/TavrelShapesRenderer.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace {

using namespace tavrel;

// Compares the engine's whole frame with a bare GL loop over the same shapes. Both benchmarks
// share one TWorld, built on first use, which opens the context, loads the grid and draws three
// trial frames. If a trial fails, Ok stays false and both benchmarks are skipped. The raw loop
// takes its shapes and camera matrix from that world, so it depends on the trial frames having
// run. The world is deleted by main and not by static destruction.
constexpr int Side = 100;  // Side x Side shapes

// Camera and Scene are plain pointers that the destructor does not delete itself; both are built
// with Root as an argument and added to it. Params holds pointers to Frustum, RenderingCamera and
// the collector, so those must stay in place while frames are drawn.
struct TWorld {
  TGLContextEGL Context;
  std::unique_ptr<TTavrelRootTransform> Root;
  TTavrelCamera* Camera = nullptr;
  TTavrelScene* Scene = nullptr;
  std::unique_ptr<TShapesCollector> Collector, PassCollector;
  std::unique_ptr<TShapesRenderer> ShapesRenderer;
  std::unique_ptr<TBasicRenderParams> Params;
  TRenderingCamera RenderingCamera;
  TFrustum Frustum;
  std::vector<TGLShape*> Shapes;
  bool Ok = false;

  TWorld() {
    if (!HeadlessGLAvailable()) return;
    Context.Width = Context.Height = 256;
    Context.Open();
    RegisterX3DNodes();
    RegisterScene();
    RegisterRender();
    Root = std::make_unique<TTavrelRootTransform>(nullptr);
    Camera = new TTavrelCamera(Root.get());
    Root->Add(Camera);
    Root->SetMainCamera(Camera);
    // The camera stands at z = 3 and looks along negative z. With the depth range 0.1 to 100 it
    // sees z from 2.9 down to -97, and the whole grid must fall inside, as Ok demands that every
    // shape is drawn.
    Camera->SetWorldView({0, 0, 3}, {0, 0, -1}, {0, 1, 0});
    const TMatrix4 Projection = OrthoProjection(FloatRectangle(-1, -1, 2, 2), 0.1f, 100);
    Camera->SetProjectionMatrix(Projection);
    const std::string Text = bench::QuadGridSceneText(Side);
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    Scene = new TTavrelScene(Root.get());
    Scene->LoadFromNode(ReadX3DClassicStream(S, "file:///bench.x3dv"), true);
    Root->Add(Scene);
    Collector = std::make_unique<TShapesCollector>(true);
    PassCollector = std::make_unique<TShapesCollector>(false);
    ShapesRenderer = std::make_unique<TShapesRenderer>();
    ShapesRenderer->OcclusionSort = sort3D;
    Params = std::make_unique<TBasicRenderParams>();
    // The cast is unchecked and relies on this scene making its shapes as TGLShape.
    for (TShape* Shape : Scene->Shapes()->TraverseList(true, true)) Shapes.push_back(static_cast<TGLShape*>(Shape));
    // Two frames let programs be made; the third must leave the cache size unchanged, or making
    // programs would end up in the measured time.
    for (int I = 0; I < 2; ++I) Frame();
    const size_t Programs = RendererCache()->ProgramCaches().size();
    Frame();
    if (RendererCache()->ProgramCaches().size() != Programs) {
      std::fprintf(stderr, "A frame after the first made a GL program\n");
      return;
    }
    // For Side = 100 both counts must be 10,000, so a scene that is partly culled or not fully
    // loaded is not measured.
    Ok = Shapes.size() == size_t{Side} * Side && Params->Statistics.ShapesRendered == Side * Side;
  }
  ~TWorld() {
    // The collectors, the scene tree and the renderer go while the context is still open, and
    // FinalizeRender comes last. When no context was opened the pointers are null and the resets
    // do nothing.
    Collector.reset();
    PassCollector.reset();
    Root.reset();
    ShapesRenderer.reset();
    if (Context.IsOpen()) Context.Close();
    FinalizeRender();
  }
  void Pass(bool Blending) {
    TRenderOnePassParams P;
    P.Init();
    P.UsingBlending = Blending;
    PassCollector->Clear();
    // The mask picks one group of the collected shapes: 1 for the opaque pass, 2 for the blended
    // one.
    PassCollector->CollectFrom(*Collector, static_cast<uint8_t>(1 << (Blending ? 1 : 0)), 3);
    ShapesRenderer->Render(*PassCollector, *Params, P);
  }
  void Frame() {
    Collector->Clear();
    // Cleared every frame, so ShapesRendered counts one frame and can be compared with the number
    // of shapes.
    Params->Statistics = TRenderStatistics{};
    RenderingCamera.FromCamera(Camera);
    Frustum = RenderingCamera.Frustum;
    Params->Frustum = &Frustum;
    Params->RenderingCamera = &RenderingCamera;
    Params->Collector = Collector.get();
    Params->Renderer = ShapesRenderer.get();
    Root->Render(*Params);
    Pass(false);
    Pass(true);
    // GL may queue commands and return early; waiting here puts the drawing itself into the
    // measured time.
    glFinish();
  }
};

TWorld* World() {
  static TWorld* W = new TWorld();
  return W;
}

void BM_SceneFrame10000(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL (or a frame made a program)");
    return;
  }
  for (auto _ : State) W->Frame();
  State.SetItemsProcessed(State.iterations() * Side * Side);
}
BENCHMARK(BM_SceneFrame10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SceneRawGL10000(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL (or a frame made a program)");
    return;
  }
  bench::TRawShapesPeer Peer(W->Shapes, W->RenderingCamera.Matrix);
  for (auto _ : State) Peer.Frame();
  State.SetItemsProcessed(State.iterations() * Side * Side);
}
BENCHMARK(BM_SceneRawGL10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Deleting here, after the last benchmark, runs the GL cleanup before static objects are
  // destroyed. World must not be called again afterwards, as its pointer is not cleared.
  delete World();
  return 0;
}
