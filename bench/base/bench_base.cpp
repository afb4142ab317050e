// Byte-wise reading of a large text file through TBufferedReadStream, beside plain fread in
// 1 MiB blocks. The buffered stream should stay within 2x of the fread loop. Each benchmark runs
// five times and the ratio takes the fastest run of each, so that a busy machine disturbs it less.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"

using namespace tavrel;

namespace {

constexpr int64_t FileSize = int64_t(64) << 20;
const char* const FileName = "/tmp/tavrel_bench_base_64mib.txt";

// Text of words and numbers in lines of varying length, some ending in CR LF.
void CreateFileOnce() {
  struct stat St;
  if (stat(FileName, &St) == 0 && St.st_size == FileSize) return;
  const std::string Temp = std::string(FileName) + ".tmp";
  {
    TFileStream F(Temp, fmCreate);
    std::vector<uint8_t> Block;
    Block.reserve(1 << 20);
    uint32_t Seed = 12345;
    auto Next = [&Seed] {
      Seed = Seed * 1664525u + 1013904223u;
      return Seed >> 8;
    };
    int64_t Written = 0;
    int Column = 0;
    while (Written < FileSize) {
      Block.clear();
      while (Block.size() < (1u << 20) - 64) {
        const uint32_t R = Next();
        const int WordLength = 1 + static_cast<int>(R % 9);
        for (int I = 0; I < WordLength; ++I) Block.push_back(static_cast<uint8_t>('a' + (Next() % 26)));
        Column += WordLength + 1;
        if (Column > 20 + static_cast<int>(R % 60)) {
          if (R % 7 == 0) Block.push_back('\r');
          Block.push_back('\n');
          Column = 0;
        } else {
          Block.push_back(' ');
        }
      }
      const int64_t N = std::min<int64_t>(static_cast<int64_t>(Block.size()), FileSize - Written);
      F.WriteBuffer(Block.data(), N);
      Written += N;
    }
  }
  std::rename(Temp.c_str(), FileName);
}

uint64_t FreadSum() {
  FILE* F = std::fopen(FileName, "rb");
  if (!F) return 0;
  std::vector<uint8_t> Buffer(1 << 20);
  uint64_t Sum = 0;
  for (;;) {
    const size_t N = std::fread(Buffer.data(), 1, Buffer.size(), F);
    if (N == 0) break;
    for (size_t I = 0; I < N; ++I) Sum += Buffer[I];
  }
  std::fclose(F);
  return Sum;
}

void BM_FreadBlocks(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(FreadSum());
  State.SetBytesProcessed(State.iterations() * FileSize);
}
BENCHMARK(BM_FreadBlocks)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

void BM_BufferedReadStreamReadChar(benchmark::State& State) {
  for (auto _ : State) {
    TBufferedReadStream S(std::make_unique<TFileStream>(FileName, fmOpenRead), TBufferedReadStream::DefaultBufferSize);
    uint64_t Sum = 0;
    int32_t C;
    while ((C = S.ReadChar()) != -1) Sum += static_cast<uint32_t>(C);
    // Line and column of the end, so the counting is part of the measurement.
    Sum += static_cast<uint64_t>(S.Line() + S.Column());
    benchmark::DoNotOptimize(Sum);
  }
  State.SetBytesProcessed(State.iterations() * FileSize);
}
BENCHMARK(BM_BufferedReadStreamReadChar)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

// A lexer's pattern: peek, then consume, counting lines as it goes.
void BM_BufferedReadStreamPeekRead(benchmark::State& State) {
  for (auto _ : State) {
    TBufferedReadStream S(std::make_unique<TFileStream>(FileName, fmOpenRead), TBufferedReadStream::DefaultBufferSize);
    uint64_t Sum = 0;
    while (S.PeekChar() != -1) Sum += static_cast<uint32_t>(S.ReadChar());
    Sum += static_cast<uint64_t>(S.Line() + S.Column());
    benchmark::DoNotOptimize(Sum);
  }
  State.SetBytesProcessed(State.iterations() * FileSize);
}
BENCHMARK(BM_BufferedReadStreamPeekRead)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

void BM_BufferedReadStreamReadUptoLines(benchmark::State& State) {
  const TSetOfChars LineEnd{'\n'};
  for (auto _ : State) {
    TBufferedReadStream S(std::make_unique<TFileStream>(FileName, fmOpenRead), TBufferedReadStream::DefaultBufferSize);
    uint64_t Sum = 0;
    for (;;) {
      Sum += S.ReadUpto(LineEnd).size();
      if (S.ReadChar() == -1) break;
    }
    Sum += static_cast<uint64_t>(S.Line());
    benchmark::DoNotOptimize(Sum);
  }
  State.SetBytesProcessed(State.iterations() * FileSize);
}
BENCHMARK(BM_BufferedReadStreamReadUptoLines)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

// Prints the runs as usual and, at the end, the buffered stream's time relative to fread.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& R : Reports) {
      if (R.run_type != Run::RT_Iteration) continue;
      const std::string Name = R.benchmark_name();
      const std::string Key = Name.substr(0, Name.find('/'));
      const auto It = Times.find(Key);
      if (It == Times.end() || R.GetAdjustedRealTime() < It->second) Times[Key] = R.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(Reports);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto F = Times.find("BM_FreadBlocks");
    if (F == Times.end() || F->second <= 0) return;
    for (const char* Name : {"BM_BufferedReadStreamReadChar", "BM_BufferedReadStreamPeekRead"}) {
      const auto B = Times.find(Name);
      if (B != Times.end())
        std::fputs((std::string(Name) + " / BM_FreadBlocks = " + FloatToStrFixed(B->second / F->second, 2) +
                    " (limit 2)\n").c_str(), stdout);
    }
  }

 private:
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CreateFileOnce();
  // Warm-up: bring the file into the page cache.
  benchmark::DoNotOptimize(FreadSum());
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
