// Reading a generated X3D XML file of about 20 MB (Transforms with meshes of 400 points and 300
// faces, named and used again) through ReadX3DXmlStream, beside the bare peer: pugixml parsing the same
// bytes into a document and nothing more.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>

#include "base/TavrelStreams.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DXmlReader.h"

using namespace tavrel;

namespace {

// The text comes from a fixed seed and grows by whole Transforms, so the result reaches TargetSize
// or passes it by less than one Transform and the closing tags.
std::string MakeFile(size_t TargetSize) {
  std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Interchange\" version=\"4.0\">\n<head>"
                  "<meta name=\"generator\" content=\"bench\"/></head>\n<Scene>\n";
  S.reserve(TargetSize + 4096);
  uint32_t Seed = 7;
  auto Next = [&] {
    // The multiplication wraps modulo 2^32, and the shift drops the low 8 bits, which repeat
    // soonest in such a generator.
    Seed = Seed * 1664525u + 1013904223u;
    return Seed >> 8;
  };
  for (int I = 0; S.size() < TargetSize; ++I) {
    const std::string N = std::to_string(I);
    S += "<Transform DEF=\"T_" + N + "\" translation=\"" + std::to_string(Next() % 1000) + ".5 " +
         std::to_string(Next() % 100) + ".25 -3\">\n <Shape>\n  <Appearance><Material diffuseColor=\"0.5 0." +
         std::to_string(Next() % 10) + " 0.25\"/></Appearance>\n  <IndexedFaceSet coordIndex=\"";
    // A -1 closes each group of four indices, so 1200 numbers make 300 faces; J = 3 writes its
    // number followed by " -1 ".
    for (int J = 0; J < 1200; ++J) S += std::to_string(Next() % 1000) + (J % 4 == 3 ? " -1 " : " ");
    S += "\">\n   <Coordinate DEF=\"C_" + N + "\" point=\"";
    for (int J = 0; J < 400; ++J)
      S += std::to_string(Next() % 100) + '.' + std::to_string(Next() % 1000) + ' ' + std::to_string(Next() % 10) +
           ".5 -" + std::to_string(Next() % 100) + ".125, ";
    S += "\"/>\n  </IndexedFaceSet>\n </Shape>\n";
    // Every Transform but the first uses the points of the one before it: number 5 refers to C_4,
    // which the parser has already met.
    if (I > 0) S += " <Shape><IndexedFaceSet><Coordinate USE=\"C_" + std::to_string(I - 1) + "\"/></IndexedFaceSet></Shape>\n";
    S += "</Transform>\n";
  }
  S += "</Scene>\n</X3D>\n";
  return S;
}

// The text is built on the first call and shared by both benchmarks, which call this before their
// timed loops.
const std::string& File() {
  static const std::string Text = MakeFile(20u * 1024 * 1024);
  return Text;
}

void BM_PugixmlParse(benchmark::State& State) {
  const std::string& Text = File();
  for (auto _ : State) {
    // The document lives inside the loop, so freeing it is timed too, like the delete of Root in
    // the other benchmark.
    pugi::xml_document Doc;
    pugi::xml_parse_result R = Doc.load_buffer(Text.data(), Text.size());
    benchmark::DoNotOptimize(R);
    benchmark::DoNotOptimize(Doc.first_child());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_X3DXmlReader(benchmark::State& State) {
  // Node registration stays ahead of the loop and out of the measured time.
  RegisterX3DNodes();
  const std::string& Text = File();
  for (auto _ : State) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = ReadX3DXmlStream(S, "file:///bench.x3d");
    benchmark::DoNotOptimize(Root);
    delete Root;
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

}  // namespace

// The CPU time is that of the whole process, so work on other threads would count as well.
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_X3DXmlReader)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
