// The shader of a lit (two lights), textured, fogged shape: Clear, the feature calls, the hash
// and the assembly of the GLSL text, as the renderer does on a program-cache miss; beside a bare
// loop appending the same finished parts to one std::string (kept between iterations, like the
// shader's own storage). Also the feature calls and the hash alone, what a draw with a cached
// program costs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "render/TavrelRendererInternalShader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"

using namespace tavrel;

namespace {

struct TShape {
  TDirectionalLightNode Sun;
  TPointLightNode Lamp;
  TLightInstance Lights[2];
  TTextureEnv Env;

  TShape() {
    Sun.CreateLightInstance(Lights[0], TTransformation());
    Lamp.CreateLightInstance(Lights[1], TTransformation());
    Env.Init(0);
  }
  // The feature calls and the hash.
  void Fill(TShader& S) {
    S.Clear();
    S.Initialize(true);
    S.EnableLighting();
    S.EnableLight(0, Lights[0]);
    S.EnableLight(1, Lights[1]);
    S.EnableTexture(0, tt2D, nullptr, Env);
    S.EnableFog(ftLinear, fcDepth, {0.5f, 0.5f, 0.5f}, 20);
    benchmark::DoNotOptimize(S.CodeHash());
  }
};

// The finished parts of the shape's shader.
std::vector<std::string> FinishedParts(TShape& Shape) {
  TShader S;
  Shape.Fill(S);
  S.AssembleSource();
  std::vector<std::string> R;
  for (TShaderType T : {stVertex, stGeometry, stFragment})
    for (int32_t I = 0; I < S.Source[T].Count(); ++I) R.push_back(S.Source[T][I].Text());
  return R;
}

void BM_AssembleAndHash(benchmark::State& State) {
  RegisterX3DNodes();
  TShape Shape;
  TShader S;
  for (auto _ : State) {
    Shape.Fill(S);
    S.AssembleSource();
    // The finished text of every part, as linking reads it.
    for (TShaderType T : {stVertex, stGeometry, stFragment})
      for (int32_t I = 0; I < S.Source[T].Count(); ++I) benchmark::DoNotOptimize(S.Source[T][I].Text().data());
  }
}
BENCHMARK(BM_AssembleAndHash)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What every draw of a shape costs when its program is cached: the feature calls and the hash.
void BM_ClearToCodeHash(benchmark::State& State) {
  RegisterX3DNodes();
  TShape Shape;
  TShader S;
  for (auto _ : State) Shape.Fill(S);
}
BENCHMARK(BM_ClearToCodeHash)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareAppendFinishedParts(benchmark::State& State) {
  RegisterX3DNodes();
  TShape Shape;
  const std::vector<std::string> Parts = FinishedParts(Shape);
  std::string Text;
  for (auto _ : State) {
    Text.clear();
    for (const std::string& P : Parts) Text += P;
    benchmark::DoNotOptimize(Text.data());
  }
  size_t Bytes = 0;
  for (const std::string& P : Parts) Bytes += P.size();
  State.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_BareAppendFinishedParts)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
