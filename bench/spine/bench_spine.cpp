// Spine: a generated skeleton of 300 bones in a chain of short branches, 300 slots each showing
// a region of its own, and an atlas of 300 regions on one page (with its size, so no image is
// read) loaded by LoadSpine from memory, beside ReadX3DClassicStream reading the classic X3D
// text of the graph LoadSpine returns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DWriter.h"

using namespace tavrel;

namespace {

// The atlas grid in MakeAtlas limits this number: at 20 regions to a row and 40 pixels to a row,
// 300 regions take 15 rows (600 of the page's 1024 pixels), and 500 would still fit.
constexpr int Count = 300;

// Names tie the generated parts together: slot s7 sits on bone b7 and shows attachment r7, which
// MakeAtlas must also use as the name of a region.
std::string MakeSkeleton() {
  std::string S = "{\"skeleton\": {\"spine\": \"3.8.99\"}, \"bones\": [{\"name\": \"root\"}";
  // Numbers that leave 1 when divided by 10 hang from the root, the others from the bone before:
  // b11 starts a branch and b12 to b20 continue it. A parent is thus listed before its children.
  for (int I = 1; I < Count; ++I)
    S += ",\n{\"name\": \"b" + std::to_string(I) + "\", \"parent\": \"" +
         (I % 10 == 1 ? std::string("root") : "b" + std::to_string(I - 1)) +
         "\", \"x\": 12.5, \"y\": " + std::to_string(I % 7) + ", \"rotation\": " + std::to_string(I % 45) +
         ", \"length\": 20}";
  S += "],\n\"slots\": [";
  // Bone 0 is named root, so slot 0 cannot use the b-number pattern.
  for (int I = 0; I < Count; ++I)
    S += std::string(I ? ",\n" : "") + "{\"name\": \"s" + std::to_string(I) + "\", \"bone\": \"" +
         (I == 0 ? std::string("root") : "b" + std::to_string(I)) + "\", \"attachment\": \"r" + std::to_string(I) +
         "\", \"color\": \"ffffffff\"}";
  S += "],\n\"skins\": [{\"name\": \"default\", \"attachments\": {";
  for (int I = 0; I < Count; ++I)
    S += std::string(I ? ",\n" : "") + "\"s" + std::to_string(I) + "\": {\"r" + std::to_string(I) +
         "\": {\"x\": 1.5, \"y\": -2, \"rotation\": 90, \"width\": 40, \"height\": 30}}";
  S += "}}],\n\"animations\": {}}\n";
  return S;
}

std::string MakeAtlas() {
  std::string S = "\nbench.png\nsize: 1024,1024\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
  for (int I = 0; I < Count; ++I)
  {
    S += "r";
    S += std::to_string(I);
    // Regions 0, 3, 6 and so on are marked as rotated, so both orientations are loaded.
    S += I % 3 == 0 ? "\n  rotate: true\n  xy: " : "\n  rotate: false\n  xy: ";
    S += std::to_string((I % 20) * 50);
    S += ", ";
    S += std::to_string((I / 20) * 40);
    S += "\n  size: 40, 30\n  orig: 40, 30\n  offset: 0, 0\n  index: -1\n";
  }
  return S;
}

struct TSpineFixture {
  std::string Json = MakeSkeleton();
  std::string Url;
  std::string Classic;
  TSpineFixture() {
    const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "tavrel_bench_spine";
    std::filesystem::create_directories(Dir);
    // The temporary stream closes at the end of this statement, so the atlas is complete on disk
    // before LoadSpine runs. The skeleton stays in memory: bench.json is just the name that places
    // it beside bench.atlas.
    std::ofstream(Dir / "bench.atlas", std::ios::binary) << MakeAtlas();
    Url = FilenameToFileUrl((Dir / "bench.json").string());
    TReadOnlyMemoryStream Stream(Json.data(), static_cast<int64_t>(Json.size()));
    TX3DRootNode* Root = LoadSpine(Stream, Url);
    TMemoryStream Out;
    WriteX3DClassicStream(Root, Out);
    Classic.assign(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size()));
    delete Root;
  }
};

// Node registration comes first because building the fixture already loads a graph. The static is
// built on the first call and shared by both benchmarks, which call this before their timed loops.
const TSpineFixture& Fixture() {
  RegisterX3DNodes();
  static const TSpineFixture F;
  return F;
}

void BM_LoadSpine(benchmark::State& State) {
  const TSpineFixture& F = Fixture();
  for (auto _ : State) {
    // A new stream per iteration starts again at the first byte; it reads from the fixture's
    // string without owning it.
    TReadOnlyMemoryStream Stream(F.Json.data(), static_cast<int64_t>(F.Json.size()));
    TX3DRootNode* Root = LoadSpine(Stream, F.Url);
    benchmark::DoNotOptimize(Root);
    // Freeing the graph is part of the measured time, here and in the peer.
    delete Root;
  }
  State.counters["KB"] = double(F.Json.size()) / 1e3;
}
BENCHMARK(BM_LoadSpine)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The peer: the classic X3D reader reading the same graph as text.
void BM_ReadClassicOfSpineGraph(benchmark::State& State) {
  const TSpineFixture& F = Fixture();
  for (auto _ : State) {
    TReadOnlyMemoryStream Stream(F.Classic.data(), static_cast<int64_t>(F.Classic.size()));
    TX3DRootNode* Root = ReadX3DClassicStream(Stream, F.Url);
    benchmark::DoNotOptimize(Root);
    delete Root;
  }
  // The two texts differ in length, so each benchmark reports its own input size, in units of 1000
  // bytes.
  State.counters["KB"] = double(F.Classic.size()) / 1e3;
}
BENCHMARK(BM_ReadClassicOfSpineGraph)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
