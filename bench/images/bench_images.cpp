// Conversions between image classes beside a memcpy of the same byte count (the source's), and
// alpha-blended drawing of one RGBA image onto another. The conversions should stay within 4x
// of the memcpy; the drawing reports megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "images/TavrelImages.h"

using namespace tavrel;

namespace {

// An RGBA image of this side takes 4096 * 4096 * 4 = 67108864 bytes and an RGB one 50331648.
constexpr uint32_t Side = 4096;
constexpr uint32_t DrawSide = 1024;

// Pseudo-random bytes, so that no conversion meets constant data.
void FillNoise(TTavrelImage& Image) {
  // Treats the pixels as plain bytes, whatever the image class. The seed is fixed, so runs are
  // repeatable and two images of the same class and size get identical content. The top byte of
  // the generator is used because its low bits repeat quickly.
  uint8_t* P = static_cast<uint8_t*>(Image.RawPixels());
  uint32_t Seed = 12345;
  for (uint32_t I = 0; I < Image.Size(); ++I) {
    Seed = Seed * 1664525u + 1013904223u;
    P[I] = uint8_t(Seed >> 24);
  }
}

// Made once, on the first call, and shared afterwards. Benchmarks must only read it, or later runs
// would measure different data.
TRGBAlphaImage& RgbaSource() {
  static std::unique_ptr<TRGBAlphaImage> I = [] {
    auto R = std::make_unique<TRGBAlphaImage>(Side, Side);
    FillNoise(*R);
    return R;
  }();
  return *I;
}

TRGBImage& RgbSource() {
  static std::unique_ptr<TRGBImage> I = [] {
    auto R = std::make_unique<TRGBImage>(Side, Side);
    FillNoise(*R);
    return R;
  }();
  return *I;
}

// Both vectors are filled on construction, so their memory is already touched when timing starts.
// DoNotOptimize exposes the destination pointer and ClobberMemory makes the compiler assume the
// memory is read; without them the copy could be dropped.
void Memcpy(benchmark::State& State, size_t Bytes) {
  std::vector<uint8_t> Source(Bytes, 1), Dest(Bytes, 0);
  for (auto _ : State) {
    std::memcpy(Dest.data(), Source.data(), Bytes);
    benchmark::DoNotOptimize(Dest.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes));
}

void BM_MemcpyRGBABytes(benchmark::State& State) { Memcpy(State, size_t(Side) * Side * 4); }
BENCHMARK(BM_MemcpyRGBABytes)->Unit(benchmark::kMillisecond);

void BM_AssignRGBAToRGB(benchmark::State& State) {
  const TRGBAlphaImage& Source = RgbaSource();
  TRGBImage Dest(Side, Side);  // allocated once: the conversion alone is measured
  for (auto _ : State) {
    Dest.Assign(Source);
    benchmark::DoNotOptimize(Dest.RawPixels());
    benchmark::ClobberMemory();
  }
  // Counts source bytes, the same number the matching memcpy reports, so the two rates compare
  // directly.
  State.SetBytesProcessed(int64_t(State.iterations()) * Source.Size());
}
BENCHMARK(BM_AssignRGBAToRGB)->Unit(benchmark::kMillisecond);

void BM_MemcpyRGBBytes(benchmark::State& State) { Memcpy(State, size_t(Side) * Side * 3); }
BENCHMARK(BM_MemcpyRGBBytes)->Unit(benchmark::kMillisecond);

void BM_AssignRGBToGrayscale(benchmark::State& State) {
  const TRGBImage& Source = RgbSource();
  // Allocated before the loop, as in the RGBA conversion. The rate below counts the three source
  // bytes of each pixel, not the size of the result.
  TGrayscaleImage Dest(Side, Side);
  for (auto _ : State) {
    Dest.Assign(Source);
    benchmark::DoNotOptimize(Dest.RawPixels());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Source.Size());
}
BENCHMARK(BM_AssignRGBToGrayscale)->Unit(benchmark::kMillisecond);

// Dest is not restored between iterations: each draw blends onto the result of the one before. A
// reset would add a copy to the measured time.
void BM_DrawRGBABlend(benchmark::State& State) {
  TRGBAlphaImage Source(DrawSide, DrawSide), Dest(DrawSide, DrawSide);
  FillNoise(Source);
  FillNoise(Dest);
  for (auto _ : State) {
    Dest.DrawFrom(Source, 0, 0, 0, 0, DrawSide, DrawSide, dmBlend);
    benchmark::DoNotOptimize(Dest.RawPixels());
    benchmark::ClobberMemory();
  }
  // One iteration draws 1024 * 1024 = 1048576 pixels, about 1.05 megapixels. kIsRate divides the
  // total by the measured time, so 100 iterations in 0.5 s show about 210.
  State.counters["MPixels/s"] =
      benchmark::Counter(double(State.iterations()) * DrawSide * DrawSide / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawRGBABlend)->Unit(benchmark::kMillisecond);

// Same setup as BM_DrawRGBABlend with dmBlendOver as the mode, so the difference between the two
// is the cost of the mode.
void BM_DrawRGBABlendOver(benchmark::State& State) {
  TRGBAlphaImage Source(DrawSide, DrawSide), Dest(DrawSide, DrawSide);
  FillNoise(Source);
  FillNoise(Dest);
  for (auto _ : State) {
    Dest.DrawFrom(Source, 0, 0, 0, 0, DrawSide, DrawSide, dmBlendOver);
    benchmark::DoNotOptimize(Dest.RawPixels());
    benchmark::ClobberMemory();
  }
  State.counters["MPixels/s"] =
      benchmark::Counter(double(State.iterations()) * DrawSide * DrawSide / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawRGBABlendOver)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and, at the end, each conversion's time relative to its memcpy.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  // The library calls this repeatedly as benchmarks finish, so times are gathered across calls. A
  // later run with the same name replaces the earlier time.
  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& R : Reports) Times[R.benchmark_name()] = R.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Reports);
  }
  // Runs once after the last benchmark, when both halves of a pair can be known. The ratio is only
  // printed and does not change the exit code.
  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::pair<const char*, const char*> Pairs[] = {{"BM_AssignRGBAToRGB", "BM_MemcpyRGBABytes"},
                                                         {"BM_AssignRGBToGrayscale", "BM_MemcpyRGBBytes"}};
    for (const auto& [Name, Base] : Pairs) {
      const auto A = Times.find(Name), B = Times.find(Base);
      // A command-line filter may have left out one half of a pair; that pair is skipped, as is a
      // zero base time, which would divide by zero. With 24 ms against 10 ms the ratio is 2.4.
      if (A == Times.end() || B == Times.end() || B->second <= 0) continue;
      std::fputs((std::string(Name) + " / " + Base + " = " + FloatToStrFixed(A->second / B->second, 2) +
                  " (limit 4)\n").c_str(), stdout);
    }
  }

 private:
  // Time per iteration by benchmark name, in the unit of each benchmark. A ratio makes sense only
  // while both halves of a pair are registered with the same unit, here milliseconds.
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // An unknown option ends the program here, before the large source images are built.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RgbaSource();
  RgbSource();
  // Passed explicitly, it takes the place of the default console reporter, hence the calls to the
  // base class that keep the usual table.
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
