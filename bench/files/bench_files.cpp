// Reading a gzip file through TGZFileStream, beside zlib's own gzread on the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files/TavrelGzip.h"

using namespace tavrel;

namespace {

// Two read loops decompress the same temporary file in blocks of equal size and check the total
// against DataSize. GzipFile creates that file on first use, outside the timed loops, and
// registers its removal at exit.
constexpr int64_t DataSize = 64 << 20;
constexpr int64_t BlockSize = 65536;

// 64 MiB of data that compresses like typical model and text files, written once.
const std::string& GzipFile() {
  static std::string Name;
  if (!Name.empty()) return Name;
  char T[] = "/tmp/tavrel_bench_files_XXXXXX.gz";
  // The 3 is the length of the .gz suffix, which mkstemps leaves in place while it replaces the
  // six X characters. The descriptor is closed at once because the file is opened again by name
  // below.
  const int Fd = ::mkstemps(T, 3);
  ::close(Fd);
  Name = T;
  // A fixed seed gives the same bytes in every run.
  std::mt19937 R(1);
  std::vector<char> Block(1 << 20);
  TGZFileStream G(std::make_unique<TFileStream>(Name, fmCreate), true);
  static const char* const Words[] = {"vertex ", "normal ", "0.125 ", "-3.5 ", "face ", "\n", "texture "};
  for (int64_t Done = 0; Done < DataSize; Done += static_cast<int64_t>(Block.size())) {
    size_t I = 0;
    while (I < Block.size()) {
      // About one step in four adds a random byte, the others a word, which is cut off where the
      // block ends.
      if (R() % 4 == 0) {
        Block[I++] = static_cast<char>(R());
      } else {
        for (const char* W = Words[R() % 7]; *W && I < Block.size(); ++W) Block[I++] = *W;
      }
    }
    G.WriteBuffer(Block.data(), static_cast<int64_t>(Block.size()));
  }
  G.Finish();
  // Name was constructed before this handler was registered, so at exit the handler runs first and
  // can still read it.
  std::atexit([] { std::remove(Name.c_str()); });
  return Name;
}

void BM_TGZFileStreamRead(benchmark::State& State) {
  const std::string& Name = GzipFile();
  std::vector<char> Buf(BlockSize);
  for (auto _ : State) {
    TGZFileStream G(std::make_unique<TFileStream>(Name, fmOpenRead), false);
    int64_t Total = 0;
    for (;;) {
      const int64_t N = G.Read(Buf.data(), BlockSize);
      if (N <= 0) break;
      Total += N;
    }
    if (Total != DataSize) State.SkipWithError("wrong size");
  }
  State.SetBytesProcessed(State.iterations() * DataSize);
}

void BM_ZlibGzread(benchmark::State& State) {
  const std::string& Name = GzipFile();
  std::vector<char> Buf(BlockSize);
  for (auto _ : State) {
    gzFile F = gzopen(Name.c_str(), "rb");
    int64_t Total = 0;
    for (;;) {
      const int N = gzread(F, Buf.data(), BlockSize);
      // gzread returns 0 at the end and -1 on an error. Both leave the loop, and the size check
      // then catches a short read.
      if (N <= 0) break;
      Total += N;
    }
    gzclose(F);
    if (Total != DataSize) State.SkipWithError("wrong size");
  }
  State.SetBytesProcessed(State.iterations() * DataSize);
}

}  // namespace

BENCHMARK(BM_TGZFileStreamRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibGzread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
