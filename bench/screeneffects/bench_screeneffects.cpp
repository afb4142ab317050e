// A grayscale screen effect over a 1024 x 768 capture: the control's Render (decision and
// capture) and RenderOverChildren (the effect drawn onto the screen); beside a raw-GL loop that
// draws a full-screen quad with a program of the same vertex and fragment text (the library
// and the effect, as compiled), reading the same captured texture. Both end with glFinish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "bench/BenchRawGL.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelRenderContext.h"
#include "render/ScreenEffectsTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelRendererInternalShader.h"

namespace {

using namespace tavrel;

// Times a grayscale effect drawn by the engine's control against the same shader drawn by plain GL
// calls. Both benchmarks use one TWorld, which sets up the harness, the control and the effect and
// renders one frame in advance. The raw benchmark samples the texture the control already holds,
// so the world must be ready before it runs. If setup stops early, Ok stays false and both are
// skipped. The items counted are pixels, 786,432 per iteration.
constexpr int32_t Width = 1024, Height = 768;

struct TWorld {
  std::unique_ptr<testing::TScreenEffectsHarness> Harness;
  std::unique_ptr<testing::TTestScreenEffects> Control;
  std::unique_ptr<TGLSLScreenEffect> Effect;
  bool Ok = false;

  TWorld() {
    if (!HeadlessGLAvailable()) return;
    Harness = std::make_unique<testing::TScreenEffectsHarness>(Width, Height);
    Control = std::make_unique<testing::TTestScreenEffects>(nullptr);
    Control->SetFullSize(true);
    Effect = testing::MakeScreenEffect(testing::GrayscaleEffectCode);
    if (!Effect) return;
    // The control gets a plain pointer while Effect keeps the ownership, so the destructor
    // releases the control first.
    Control->Effects.push_back(Effect.get());
    Harness->Container.Controls().InsertFront(Control.get());
    // One frame is rendered before Ok is read, so the control has been through a full render by
    // the time the benchmarks use it.
    Harness->Frame();
    Ok = Control->RenderScreenEffects();
  }
  ~TWorld() {
    Control.reset();
    Effect.reset();
    Harness.reset();
    FinalizeRender();
  }
};

TWorld* World() {
  static TWorld* W = new TWorld();
  return W;
}

void BM_GrayscaleScreenEffect(benchmark::State& State) {
  TWorld* W = World();
  // The return matters as well as the message: after a failed setup Harness, Control or Effect may
  // be null.
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL");
    return;
  }
  for (auto _ : State) {
    W->Control->Render();
    W->Control->RenderOverChildren();
    glFinish();
  }
  State.SetItemsProcessed(State.iterations() * Width * Height);
}
BENCHMARK(BM_GrayscaleScreenEffect)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RawGLGrayscaleQuad(benchmark::State& State) {
  TWorld* W = World();
  if (!W->Ok) {
    State.SkipWithError("No headless OpenGL");
    return;
  }
  // Both shader texts pass through GLSLCompiledSource, so the raw program is built from the
  // engine's form of the source and not from the bare snippet.
  const std::string Vertex = GLSLCompiledSource(stVertex, ScreenEffectVertexShader());
  const std::string Fragment =
      GLSLCompiledSource(stFragment, ScreenEffectLibrary(false) + testing::GrayscaleEffectCode);
  // The program and vertex array are set to none through the library first, because the raw calls
  // below bind their own without telling it. Binding 0 at the end brings GL back to that same
  // state.
  RenderContext()->SetCurrentProgram(nullptr);
  RenderContext()->SetCurrentVao(nullptr);
  const GLuint Program = bench::RawGLProgram(Vertex.c_str(), Fragment.c_str());
  // Each corner is four floats, position then texture coordinate, hence the stride of 16 bytes and
  // the offset of 8. The order runs round the quad, so the fan draws corners 0 1 2 and 0 2 3.
  const float Quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
  GLuint Vao = 0, Buffer = 0;
  glGenVertexArrays(1, &Vao);
  glBindVertexArray(Vao);
  glGenBuffers(1, &Buffer);
  glBindBuffer(GL_ARRAY_BUFFER, Buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(Quad), Quad, GL_STATIC_DRAW);
  const GLint VertexAttribute = glGetAttribLocation(Program, "vertex");
  const GLint TexCoordAttribute = glGetAttribLocation(Program, "tex_coord");
  glEnableVertexAttribArray(static_cast<GLuint>(VertexAttribute));
  glVertexAttribPointer(static_cast<GLuint>(VertexAttribute), 2, GL_FLOAT, GL_FALSE, 16, nullptr);
  glEnableVertexAttribArray(static_cast<GLuint>(TexCoordAttribute));
  glVertexAttribPointer(static_cast<GLuint>(TexCoordAttribute), 2, GL_FLOAT, GL_FALSE, 16,
                        reinterpret_cast<const void*>(uintptr_t{8}));
  // Uniform values stay with the program, so setting them once is enough. Sampler value 0 matches
  // the GL_TEXTURE0 unit used in the loop.
  glUniform1i(glGetUniformLocation(Program, "screen"), 0);
  glUniform1i(glGetUniformLocation(Program, "screen_width"), Width);
  glUniform1i(glGetUniformLocation(Program, "screen_height"), Height);
  glViewport(0, 0, Width, Height);
  const GLuint Texture = W->Control->TextureSrc();
  for (auto _ : State) {
    // The state is bound again in every iteration, so the peer also pays for binding and not just
    // for the draw call.
    glUseProgram(Program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glBindVertexArray(Vao);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glFinish();
  }
  State.SetItemsProcessed(State.iterations() * Width * Height);
  glBindVertexArray(0);
  glUseProgram(0);
  glDeleteBuffers(1, &Buffer);
  glDeleteVertexArrays(1, &Vao);
  glDeleteProgram(Program);
}
BENCHMARK(BM_RawGLGrayscaleQuad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Static destruction would not delete the object behind World's pointer, so it is released here,
  // once the benchmarks are done.
  delete World();
  return 0;
}
