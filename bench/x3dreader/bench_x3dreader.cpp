// Reading a generated classic X3D file of about 20 MB (100,000 DEF names, each used again)
// through ReadX3DClassicStream beside the bare lexer tokenizing the same bytes, and the same
// for a file twice as large (the reader must scale linearly: hash-mapped name scopes).
#include <benchmark/benchmark.h>

#include <string>

#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DNodesManager.h"

using namespace tavrel;

namespace {

// Blocks of one Transform and one Coordinate, both named; every Transform after the first uses
// the one of half its index (so sharing nests only logarithmically) and its own coordinates.
std::string MakeFile(int Blocks) {
  std::string S = "#X3D V3.3 utf8\nPROFILE Interchange\n";
  S.reserve(static_cast<size_t>(Blocks) * 440);
  uint32_t Seed = 11;
  auto Next = [&] {
    Seed = Seed * 1664525u + 1013904223u;
    return Seed >> 8;
  };
  for (int I = 0; I < Blocks; ++I) {
    const std::string N = std::to_string(I);
    S += "DEF T_" + N + " Transform {\n  translation " + std::to_string(Next() % 1000) + ".5 " +
         std::to_string(Next() % 100) + ".25 -3\n  children [\n    Shape { geometry IndexedFaceSet {\n      coordIndex [";
    for (int J = 0; J < 16; ++J) S += ' ' + std::to_string(Next() % 1000) + (J % 4 == 3 ? " -1" : "");
    S += " ]\n      coord DEF C_" + N + " Coordinate { point [";
    for (int J = 0; J < 8; ++J)
      S += ' ' + std::to_string(Next() % 100) + '.' + std::to_string(Next() % 1000) + ' ' +
           std::to_string(Next() % 10) + ".5 -" + std::to_string(Next() % 100) + ".125,";
    S += " ] } } }\n    Shape { geometry IndexedFaceSet { coord USE C_" + N + " } }\n";
    if (I > 0) S += "    USE T_" + std::to_string(I / 2) + "\n";
    S += "  ]\n}\n";
  }
  return S;
}

const std::string& File(int Scale) {
  static const std::string One = MakeFile(50000);
  static const std::string Two = MakeFile(100000);
  return Scale == 1 ? One : Two;
}

void BM_Lexer(benchmark::State& State) {
  const std::string& Text = File(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    TReadOnlyMemoryStream Source(Text.data(), static_cast<int64_t>(Text.size()));
    TBufferedReadStream Stream(&Source, false);
    TX3DLexer Lexer(&Stream, false);
    int64_t Tokens = 0;
    while (Lexer.Token != tokEnd) {
      ++Tokens;
      Lexer.NextToken();
    }
    benchmark::DoNotOptimize(Tokens);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}

void BM_Reader(benchmark::State& State) {
  RegisterX3DNodes();
  const std::string& Text = File(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    TReadOnlyMemoryStream Source(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = ReadX3DClassicStream(Source, "file:///bench.x3dv");
    benchmark::DoNotOptimize(Root);
    State.PauseTiming();
    if (Root->FdChildren->Count() != (State.range(0) == 1 ? 50000 : 100000)) State.SkipWithError("not read whole");
    delete Root;
    State.ResumeTiming();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}

// Freeing the graph read from the file (the reading is not timed).
void BM_Free(benchmark::State& State) {
  RegisterX3DNodes();
  const std::string& Text = File(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    State.PauseTiming();
    TReadOnlyMemoryStream Source(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = ReadX3DClassicStream(Source, "file:///bench.x3dv");
    State.ResumeTiming();
    delete Root;
  }
}

}  // namespace

BENCHMARK(BM_Lexer)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Reader)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Free)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
