// One frame of 10,000 prepared shapes (each its own quad, one lit textured appearance): the
// renderer's RenderBegin, RenderShape per shape and RenderEnd, also with one shape's material
// colour changed before each frame; beside a raw-GL loop that, per
// shape, binds the same program and texture and a vertex array over the same buffers (set up
// once, as a bare program would keep it), sets the shape's modelview and normal matrices and
// draws the same triangles. Both end with glFinish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "RawShapesPeer.h"
#include "base/TavrelStreams.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelProjection.h"
#include "math/TavrelTransformMatrices.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelRenderer.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace {

using namespace tavrel;

constexpr int Side = 100;  // Side x Side shapes

class TBenchScene : public TTavrelSceneCore {
 public:
  using TTavrelSceneCore::TTavrelSceneCore;
  TShape* CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                      const TTraverseParentInfo* ParentInfo) override {
    return new TX3DRendererShape(this, Geometry, State, ParentInfo);
  }
};

// The context, the scene with its shapes prepared and drawn once, and the renderer.
struct TWorld {
  TGLContextEGL Context;
  std::unique_ptr<TTavrelRenderOptions> Options;
  std::unique_ptr<TRenderer> Renderer;
  std::unique_ptr<TBenchScene> Scene;
  TRenderingCamera Camera;
  std::vector<TX3DRendererShape*> Shapes;
  bool Ok = false;

  TWorld() {
    if (!HeadlessGLAvailable()) return;
    Context.Width = Context.Height = 256;
    Context.Open();
    RegisterX3DNodes();
    RegisterScene();
    Options = std::make_unique<TTavrelRenderOptions>(nullptr);
    Renderer = std::make_unique<TRenderer>(nullptr);
    const std::string Text = bench::QuadGridSceneText(Side);
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    Scene = std::make_unique<TBenchScene>(nullptr);
    Scene->LoadFromNode(ReadX3DClassicStream(S, "file:///bench.x3dv"), true);
    for (TShape* Shape : Scene->Shapes()->TraverseList(true, true)) {
      auto* R = static_cast<TX3DRendererShape*>(Shape);
      R->EnumerateTextures(TEnumerateShapeTexturesFunction::FromCallable(
          this, [this](TShape*, TAbstractTextureNode* Texture) -> void* {
            TTextureResources::Prepare(Options.get(), Texture);
            return nullptr;
          }));
      Shapes.push_back(R);
    }
    const TMatrix4 Projection = OrthoProjection(FloatRectangle(-1, -1, 2, 2), 0.1f, 100);
    Camera.FromViewVectors({0, 0, 3}, {0, 0, -1}, {0, 1, 0}, Projection);
    for (int I = 0; I < 2; ++I) Frame();
    Ok = Shapes.size() == size_t{Side} * Side;
  }
  ~TWorld() {
    Scene.reset();
    Renderer.reset();
    Options.reset();
    if (Context.IsOpen()) Context.Close();
    FinalizeRender();
  }
  void Frame() {
    Renderer->RenderBegin(nullptr, &Camera, TLightRenderEvent(), 0, 0, 0, nullptr);
    for (TX3DRendererShape* S : Shapes) Renderer->RenderShape(S, Options.get(), TMatrix4::Identity(), false, drFull);
    Renderer->RenderEnd();
    glFinish();
  }
};

TWorld* World() {
  static TWorld* W = new TWorld();
  return W;
}

void BM_RenderShape10000(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL");
    return;
  }
  bench::TFreshMemory Memory;
  for (auto _ : State) W->Frame();
  Memory.Report(State);
  State.SetItemsProcessed(State.iterations() * Side * Side);
}
BENCHMARK(BM_RenderShape10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same frame after one shape (the last) got another material colour.
void BM_RenderShape10000OneMaterialChanged(benchmark::State& State) {
  bench::FramesWithOneMaterialChanged(State, World(), Side, "No headless OpenGL");
}
BENCHMARK(BM_RenderShape10000OneMaterialChanged)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RawGL10000(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL");
    return;
  }
  bench::TRawShapesPeer Peer(W->Shapes, W->Camera.Matrix);
  bench::TFreshMemory Memory;
  for (auto _ : State) Peer.Frame();
  Memory.Report(State);
  State.SetItemsProcessed(State.iterations() * Side * Side);
}
BENCHMARK(BM_RawGL10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete World();
  return 0;
}
