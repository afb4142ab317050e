// A generated file of 10,000 nodes of the parsed-only types (each with one field given), read
// by the classic reader beside the bare lexer, and by the XML reader beside pugixml's parse of
// the same bytes; beside them, making the same nodes without reading anything.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DXmlReader.h"

using namespace tavrel;

namespace {

constexpr int Nodes = 10000;

struct TSample {
  const char* Type;
  const char* Field;
  const char* Classic;
  const char* Xml;
};

const TSample Samples[] = {
    {"GeoOrigin", "geoCoords", "1 2 3.5", "1 2 3.5"},
    {"GeoLocation", "geoCoords", "4 5 6", "4 5 6"},
    {"GeoCoordinate", "point", "[1 2 3, 4 5 6, 7 8 9]", "1 2 3, 4 5 6, 7 8 9"},
    {"GeoViewpoint", "position", "1 2 3", "1 2 3"},
    {"ScalarChaser", "duration", "2.5", "2.5"},
    {"EspduTransform", "address", "\"host\"", "host"},
    {"Layer", "visible", "FALSE", "false"},
    {"BiquadFilter", "type", "\"HIGHPASS\"", "HIGHPASS"},
    {"ProjectionVolumeStyle", "type", "\"AVERAGE\"", "AVERAGE"},
    {"TextureProjector", "nearDistance", "1.5", "1.5"},
};

const std::string& ClassicFile() {
  static const std::string S = [] {
    std::string T = "#X3D V4.0 utf8\nPROFILE Full\n";
    for (int I = 0; I < Nodes; ++I) {
      const TSample& X = Samples[I % std::size(Samples)];
      T += std::string(X.Type) + " { " + X.Field + " " + X.Classic + " }\n";
    }
    return T;
  }();
  return S;
}

const std::string& XmlFile() {
  static const std::string S = [] {
    std::string T = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Full\" version=\"4.0\">\n<Scene>\n";
    for (int I = 0; I < Nodes; ++I) {
      const TSample& X = Samples[I % std::size(Samples)];
      T += std::string("<") + X.Type + " " + X.Field + "='" + X.Xml + "'/>\n";
    }
    return T + "</Scene>\n</X3D>\n";
  }();
  return S;
}

void BM_ClassicLexer(benchmark::State& State) {
  const std::string& Text = ClassicFile();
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
}

void BM_ClassicReader(benchmark::State& State) {
  RegisterX3DNodes();
  const std::string& Text = ClassicFile();
  for (auto _ : State) {
    TReadOnlyMemoryStream Source(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = ReadX3DClassicStream(Source, "file:///bench.x3dv");
    benchmark::DoNotOptimize(Root);
    State.PauseTiming();
    if (Root->FdChildren->Count() != Nodes) State.SkipWithError("not read whole");
    delete Root;
    State.ResumeTiming();
  }
}

// What making the nodes alone costs, nothing read: the same 10,000 nodes through their classes'
// virtual constructors (as the readers make them), and as many nodes of the base class, which
// have no fields at all.
void MakeNodes(benchmark::State& State, bool Typed) {
  RegisterX3DNodes();
  TX3DNodeClass Classes[std::size(Samples)];
  for (size_t I = 0; I < std::size(Samples); ++I)
    Classes[I] = NodeClassRegistry().NodeClassByType(Samples[I].Type, TX3DVersion{4, 0});
  const std::string Name, Url = "file:///bench.x3dv";
  std::vector<TX3DNode*> Made;
  Made.reserve(Nodes);
  for (auto _ : State) {
    for (int I = 0; I < Nodes; ++I)
      Made.push_back(Typed ? Classes[I % std::size(Samples)]->CreateNodeFn(Name, Url) : new TX3DNode(Name, Url));
    benchmark::DoNotOptimize(Made.data());
    State.PauseTiming();
    for (TX3DNode* Node : Made) delete Node;
    Made.clear();
    State.ResumeTiming();
  }
}

void BM_MakeNodesOnly(benchmark::State& State) { MakeNodes(State, true); }
void BM_MakeBareNodesOnly(benchmark::State& State) { MakeNodes(State, false); }

void BM_XmlPugixml(benchmark::State& State) {
  const std::string& Text = XmlFile();
  for (auto _ : State) {
    pugi::xml_document Doc;
    pugi::xml_parse_result R = Doc.load_buffer(Text.data(), Text.size());
    benchmark::DoNotOptimize(R);
  }
}

void BM_XmlReader(benchmark::State& State) {
  RegisterX3DNodes();
  const std::string& Text = XmlFile();
  for (auto _ : State) {
    TReadOnlyMemoryStream Source(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = ReadX3DXmlStream(Source, "file:///bench.x3d");
    benchmark::DoNotOptimize(Root);
    State.PauseTiming();
    if (Root->FdChildren->Count() != Nodes) State.SkipWithError("not read whole");
    delete Root;
    State.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_ClassicLexer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ClassicReader)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MakeNodesOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MakeBareNodesOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_XmlPugixml)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_XmlReader)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
