// The viewport's ambient occlusion over a 1200 x 675 frame of boxes at many depths: the viewport's
// frame (the world captured into the colour and depth textures, the effect drawn onto the
// screen); beside raw-GL full-screen quads over the same captured textures, one running the
// viewport's linked program (the pass alone) and one the form with two nested loops over the
// rings, which computes the same pixels. Each ends with glFinish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "base/TavrelStreams.h"
#include "bench/BenchRawGL.h"
#include "glbase/TavrelGLShaders.h"
#include "render/ScreenEffectsTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "viewport/AmbientOcclusionTestUtils.h"
#include "viewport/TavrelViewport.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace {

using namespace tavrel;

constexpr int32_t Width = 1200, Height = 675;

// A wall with 16 x 9 boxes before it, each turned and set at its own depth.
std::string BoxesText() {
  std::string T = "#X3D V4.0 utf8\nPROFILE Interchange\n"
                  "Transform { translation 0 0 -8 children Shape { appearance Appearance { material UnlitMaterial { "
                  "emissiveColor 0.5 0.5 0.5 } } geometry Box { size 30 18 0.1 } } }\n";
  for (int Y = 0; Y < 9; ++Y)
    for (int X = 0; X < 16; ++X) {
      const int I = Y * 16 + X;
      T += "Transform { translation " + std::to_string(-7.5 + X) + " " + std::to_string(-4 + Y) + " " +
           std::to_string(-(I * 7 % 11) * 0.5) + " rotation 1 1 0 " + std::to_string((I % 5) * 0.3) +
           " children Shape { appearance Appearance { material UnlitMaterial { emissiveColor " +
           std::to_string(0.3 + (I % 3) * 0.2) + " 0.6 " + std::to_string(0.9 - (I % 4) * 0.15) +
           " } } geometry Box { size 0.7 0.7 0.7 } } }\n";
    }
  return T;
}

struct TWorld {
  std::unique_ptr<testing::TScreenEffectsHarness> Harness;
  std::unique_ptr<TTavrelViewport> Viewport;
  GLuint Quad = 0, QuadArray = 0;
  bool Ok = false;

  TWorld() {
    if (!HeadlessGLAvailable()) return;
    Harness = std::make_unique<testing::TScreenEffectsHarness>(Width, Height);
    RegisterX3DNodes();
    RegisterScene();
    RegisterRender();
    Viewport = std::make_unique<TTavrelViewport>(nullptr);
    Viewport->SetFullSize(true);
    Harness->Container.Controls().InsertFront(Viewport.get());
    TTavrelCamera* Camera = Viewport->Camera();
    Camera->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
    Camera->SetProjectionNear(1);
    Camera->SetProjectionFar(1000);
    const std::string Text = BoxesText();
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    auto* Scene = new TTavrelScene(Viewport->Items());
    Scene->LoadFromNode(ReadX3DClassicStream(S, "file:///boxes.x3dv"), true);
    Viewport->Items()->Add(Scene);
    Viewport->Items()->SetMainScene(Scene);
    Viewport->SetScreenSpaceAmbientOcclusion(true);
    for (int I = 0; I < 3; ++I) Frame();
    Ok = Viewport->RenderScreenEffects() && Viewport->SSAOEffect() && Viewport->TextureDepth() != 0;
  }
  ~TWorld() {
    if (Quad) glDeleteBuffers(1, &Quad);
    if (QuadArray) glDeleteVertexArrays(1, &QuadArray);
    Viewport.reset();
    Harness.reset();
    FinalizeRender();
  }
  void Frame() {
    bool HandleInput = true;
    Viewport->Update(0.01f, HandleInput);
    Viewport->BeforeRender();
    TTavrelUserInterface::RenderControl(Viewport.get(), Harness->Container.Rect());
    glFinish();
  }
  // Draws a full-screen quad with Program over the captured colour (unit 0) and depth (unit 1).
  void RawPass(GLuint Program) {
    if (!QuadArray) {
      RenderContext()->SetCurrentProgram(nullptr);
      RenderContext()->SetCurrentVao(nullptr);
      const float Data[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
      glGenVertexArrays(1, &QuadArray);
      glBindVertexArray(QuadArray);
      glGenBuffers(1, &Quad);
      glBindBuffer(GL_ARRAY_BUFFER, Quad);
      glBufferData(GL_ARRAY_BUFFER, sizeof(Data), Data, GL_STATIC_DRAW);
    }
    glUseProgram(Program);
    glBindVertexArray(QuadArray);
    glBindBuffer(GL_ARRAY_BUFFER, Quad);
    for (const char* Name : {"vertex", "tex_coord"}) {
      const GLint Location = glGetAttribLocation(Program, Name);
      if (Location < 0) continue;
      glEnableVertexAttribArray(static_cast<GLuint>(Location));
      glVertexAttribPointer(static_cast<GLuint>(Location), 2, GL_FLOAT, GL_FALSE, 16,
                            reinterpret_cast<const void*>(uintptr_t{Name[0] == 'v' ? 0u : 8u}));
    }
    glViewport(0, 0, Width, Height);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, Viewport->TextureDepth());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Viewport->TextureSrc());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glFinish();
  }
};

TWorld* World() {
  static TWorld* W = new TWorld();
  return W;
}

// The world after one more frame, or null with the benchmark skipped when it has nothing to draw.
TWorld* ReadyWorld(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL (or no ambient occlusion)");
    return nullptr;
  }
  W->Frame();
  return W;
}

// Times full-screen passes of Program over the captured textures.
void RawPasses(benchmark::State& State, TWorld* W, GLuint Program) {
  for (auto _ : State) W->RawPass(Program);
  State.SetItemsProcessed(State.iterations() * Width * Height);
  glUseProgram(0);
}

void BM_ViewportAmbientOcclusionFrame(benchmark::State& State) {
  TWorld* W = ReadyWorld(State);
  if (!W) return;
  for (auto _ : State) W->Frame();
  State.SetItemsProcessed(State.iterations() * Width * Height);
}
BENCHMARK(BM_ViewportAmbientOcclusionFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The viewport's program as the last frame left it (its uniforms set).
void BM_RawGLAmbientOcclusionPass(benchmark::State& State) {
  TWorld* W = ReadyWorld(State);
  if (!W) return;
  RawPasses(State, W, W->Viewport->SSAOEffect()->ProgramId());
}
BENCHMARK(BM_RawGLAmbientOcclusionPass)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RawGLAmbientOcclusionLoops(benchmark::State& State) {
  TWorld* W = ReadyWorld(State);
  if (!W) return;
  const std::string Vertex = GLSLCompiledSource(stVertex, ScreenEffectVertexShader());
  const std::string Fragment = GLSLCompiledSource(stFragment, ScreenEffectLibrary(true) + testing::PlainOcclusionCode);
  RenderContext()->SetCurrentProgram(nullptr);
  const GLuint Program = bench::RawGLProgram(Vertex.c_str(), Fragment.c_str());
  glUniform1i(glGetUniformLocation(Program, "screen"), 0);
  glUniform1i(glGetUniformLocation(Program, "screen_depth"), 1);
  glUniform1i(glGetUniformLocation(Program, "screen_width"), Width);
  glUniform1i(glGetUniformLocation(Program, "screen_height"), Height);
  glUniform1f(glGetUniformLocation(Program, "near"), 1.0f);
  glUniform1f(glGetUniformLocation(Program, "far"), 1000.0f);
  RawPasses(State, W, Program);
  glDeleteProgram(Program);
}
BENCHMARK(BM_RawGLAmbientOcclusionLoops)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete World();
  return 0;
}
