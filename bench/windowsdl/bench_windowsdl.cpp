// One frame of an idle game window: every queued event taken (one pointer motion is queued per
// frame) and the buffers swapped. Through the SDL2 platform, and in a bare SDL loop with the same
// window and context attributes.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformSDL.h"

using namespace tavrel;

namespace {

// Serves as both the window's side and the modulus that keeps queued pointer positions inside it.
constexpr int Size = 256;

void QueueMotion(Uint32 WindowId, int I) {
  SDL_Event E{};
  E.type = SDL_MOUSEMOTION;
  E.motion.windowID = WindowId;
  E.motion.x = I % Size;
  E.motion.y = (I / Size) % Size;
  SDL_PushEvent(&E);
}

void BM_PlatformPumpAndSwap(benchmark::State& State) {
  auto* P = new TWindowPlatformSDL;
  // The platform is owned by the unique_ptr from here on; P is only borrowed and must not be used
  // after SetWindowPlatform(nullptr) below.
  SetWindowPlatform(std::unique_ptr<TWindowPlatform>(P));
  TPlatformWindowRequest R;
  R.Width = R.Height = Size;
  R.Title = "bench";
  const TPlatformWindowHandle H = P->CreateNativeWindow(R);
  P->MakeCurrent(H);
  int I = 0;
  for (auto _ : State) {
    QueueMotion(static_cast<Uint32>(H), ++I);
    TPlatformMessage M;
    // Drains the queue before the swap, so events never pile up from frame to frame. A quit
    // message is taken but not dispatched, and does not end the loop.
    while (P->PeekMessage(M))
      if (!M.Quit) P->DispatchMessage(M);
    P->SwapBuffers(H);
  }
  P->DestroyNativeWindow(H);
  ApplicationFinalize();
  SetWindowPlatform(nullptr);
}
BENCHMARK(BM_PlatformPumpAndSwap)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareSDLPumpAndSwap(benchmark::State& State) {
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // The attributes the platform sets for a default window.
  SDL_GL_ResetAttributes();
  // SDL reads these attributes when it creates the window and context, so they have to be set
  // before both. The colour sizes are minimums, and zero asks for nothing in particular.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_Window* W = SDL_CreateWindow("bare", 0, 0, Size, Size, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN |
                                                          SDL_WINDOW_RESIZABLE);
  SDL_GLContext C = SDL_GL_CreateContext(W);
  SDL_GL_MakeCurrent(W, C);
  const Uint32 Id = SDL_GetWindowID(W);
  int I = 0;
  for (auto _ : State) {
    QueueMotion(Id, ++I);
    SDL_Event E;
    while (SDL_PollEvent(&E)) benchmark::DoNotOptimize(E);
    SDL_GL_SwapWindow(W);
  }
  // The context goes before its window, and both before SDL_Quit.
  SDL_GL_DeleteContext(C);
  SDL_DestroyWindow(W);
  PinLoadedModules();
  SDL_Quit();
}
BENCHMARK(BM_BareSDLPumpAndSwap)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Without a display, run again under a virtual X server.
  if (!WindowDisplayAvailable() && !std::getenv("TAVREL_BENCH_XVFB")) {
    // Marks the child process, so that one which still finds no display goes on instead of
    // launching itself again without end.
    setenv("TAVREL_BENCH_XVFB", "1", 1);
    std::string Args[3] = {"-a", "-s", "-screen 0 1280x1024x24"};
    std::vector<char*> V = {const_cast<char*>("xvfb-run"), Args[0].data(), Args[1].data(), Args[2].data()};
    // The full command line is passed on, which is why this comes before benchmark::Initialize, as
    // that removes the flags it knows from argv.
    for (int I = 0; I < argc; ++I) V.push_back(argv[I]);
    V.push_back(nullptr);
    // Returns only on failure.
    execvp("xvfb-run", V.data());
    std::perror("xvfb-run");
    return 1;
  }
  // The final 0 keeps a value that is already set.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
