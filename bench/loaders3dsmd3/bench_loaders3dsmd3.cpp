// 3D Studio: a generated file of 100 meshes of 10,000 faces each (4 materials, texture
// coordinates) loaded through LoadNode, beside assimp's ReadFile of the same file without
// post-processing. MD3: a model of one surface of 5,000 vertices in 200 frames converted by
// LoadMd3 from memory, beside a bare loop decoding the same vertices into one coordinate list
// per frame.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchFreshMemory.h"
#include "files/TavrelUriUtils.h"
#include "loaders/BinaryModelsTestUtils.h"
#include "loaders/X3DLoad.h"
#include "loaders/formats/X3DLoadInternalMD3.h"
#include "math/TavrelVectorLists.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

using namespace tavrel;
using namespace loaderstest;

namespace {

constexpr int Meshes3ds = 100, FacesPerMesh = 10000;
constexpr int Md3Frames = 200, Md3Vertices = 5000;

// The 3DS file in a temporary directory, written once, removed at exit.
struct T3dsFile {
  std::string Dir, File;
  T3dsFile() {
    char T[] = "/tmp/tavrel_bench_3ds_XXXXXX";
    Dir = ::mkdtemp(T);
    T3dsChunk Editor(0x3D3D);
    for (int M = 0; M < 4; ++M)
      Editor.Add(Material3ds("Mat" + std::to_string(M), {ColorF3ds(0xA020, 0.2f * M, 0.5f, 0.5f), Map3ds(0xA200, "t.png")}));
    for (int I = 0; I < Meshes3ds; ++I)
      Editor.Add(GridTrimesh3ds("Mesh" + std::to_string(I), FacesPerMesh, "Mat" + std::to_string(I % 4)));
    File = Dir + "/bench.3ds";
    std::ofstream(File, std::ios::binary) << T3dsChunk(0x4D4D, {T3dsChunk(0x0002).U32(3), Editor}).Bytes();
  }
  ~T3dsFile() {
    std::remove(File.c_str());
    ::rmdir(Dir.c_str());
  }
};

const T3dsFile& File3ds() {
  static const T3dsFile F;
  return F;
}

// The MD3 model in memory; its URL names a directory without side files.
struct TMd3Model {
  std::string Dir, Bytes;
  size_t VerticesOffset = 0;
  TMd3Model() {
    char T[] = "/tmp/tavrel_bench_md3_XXXXXX";
    Dir = ::mkdtemp(T);
    TMd3TestFile F;
    F.Name = "bench";
    F.Frames = Md3Frames;
    F.Surfaces.push_back(GridMd3Surface("body", Md3Frames, Md3Vertices));
    Bytes = F.Bytes();
    // The vertex block ends the only surface, which ends the file.
    VerticesOffset = Bytes.size() - size_t(8) * Md3Frames * Md3Vertices;
  }
  ~TMd3Model() { ::rmdir(Dir.c_str()); }
};

const TMd3Model& Md3Model() {
  static const TMd3Model M;
  return M;
}

void Register() {
  RegisterX3DNodes();
  RegisterModelLoaders();
}

void BM_Load3ds(benchmark::State& State) {
  Register();
  const std::string Url = FilenameToFileUrl(File3ds().File);
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    TX3DRootNode* Root = LoadNode(Url);
    benchmark::DoNotOptimize(Root);
    delete Root;
  }
  Memory.Report(State);
}
BENCHMARK(BM_Load3ds)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The peer: assimp reading the same file, no post-processing.
void BM_Load3dsAssimp(benchmark::State& State) {
  const std::string& File = File3ds().File;
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    Assimp::Importer Importer;
    const aiScene* Scene = Importer.ReadFile(File, 0);
    if (!Scene) State.SkipWithError(Importer.GetErrorString());
    benchmark::DoNotOptimize(Scene);
  }
  Memory.Report(State);
}
BENCHMARK(BM_Load3dsAssimp)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_ConvertMd3(benchmark::State& State) {
  Register();
  const TMd3Model& M = Md3Model();
  const std::string Url = FilenameToFileUrl(M.Dir + "/bench.md3");
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    TReadOnlyMemoryStream Stream(M.Bytes.data(), static_cast<int64_t>(M.Bytes.size()));
    TX3DRootNode* Root = LoadMd3(Stream, Url);
    benchmark::DoNotOptimize(Root);
    delete Root;
  }
  Memory.Report(State);
}
BENCHMARK(BM_ConvertMd3)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The peer: the same vertices decoded into a coordinate list per frame.
void BM_DecodeMd3VerticesBare(benchmark::State& State) {
  const TMd3Model& M = Md3Model();
  const auto* Data = reinterpret_cast<const uint8_t*>(M.Bytes.data()) + M.VerticesOffset;
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    std::vector<TVector3List> Frames(Md3Frames);
    for (int Frame = 0; Frame < Md3Frames; ++Frame) {
      TVector3List& Points = Frames[size_t(Frame)];
      Points.SetCount(Md3Vertices);
      TVector3* P = Points.ItemsPointer();
      const uint8_t* V = Data + size_t(8) * Md3Vertices * Frame;
      for (int I = 0; I < Md3Vertices; ++I, V += 8)
        P[I] = TVector3(static_cast<float>(int16_t(V[0] | V[1] << 8) * (1.0 / 64)),
                        static_cast<float>(int16_t(V[2] | V[3] << 8) * (1.0 / 64)),
                        static_cast<float>(int16_t(V[4] | V[5] << 8) * (1.0 / 64)));
    }
    benchmark::DoNotOptimize(Frames.data());
  }
  Memory.Report(State);
}
BENCHMARK(BM_DecodeMd3VerticesBare)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

TAVREL_BENCHMARK_MAIN()
