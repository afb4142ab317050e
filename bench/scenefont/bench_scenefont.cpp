// The first request of the embedded text font after a finalisation (restoring the atlas, making
// the 2047 glyphs, and freeing it all again) against a bare loop that decodes the same run-length
// stream into a newly allocated 4 MiB buffer and frees it.
#include <benchmark/benchmark.h>

#include <memory>

#include "images/TavrelInternalDataCompression.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "scene/embedded/TavrelInternalEmbeddedTextFontData.h"

using namespace tavrel;

namespace {

void BM_EmbeddedTextFontFirstBuild(benchmark::State& State) {
  for (auto _ : State) {
    benchmark::DoNotOptimize(EmbeddedTextFont());
    FinalizeEmbeddedTextFont();
  }
}

void BM_BareDecompressRunLength(benchmark::State& State) {
  using namespace embedded_text_font;
  const uint32_t Size = AtlasWidth * AtlasHeight;
  for (auto _ : State) {
    std::unique_ptr<uint8_t[]> Pixels(new uint8_t[Size]);
    DecompressRunLength(AtlasRunLength, AtlasRunLengthSize, Pixels.get(), Size);
    benchmark::DoNotOptimize(Pixels.get());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_EmbeddedTextFontFirstBuild)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareDecompressRunLength)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
