// Loading a numbered model sequence ("f@counter(4).x3dv": 300 classic X3D frames, each a
// Transform moving along X above an IndexedFaceSet of 10,000 triangles) and baking it into one
// animation, beside loading the same 300 files with LoadNode alone and freeing them. Baking adds
// the comparison of consecutive frames and the sharing of their equal geometry.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "files/TavrelUriUtils.h"
#include "loaders/X3DLoad.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

using namespace tavrel;

namespace {

constexpr int FrameCount = 300;
// A grid of 101 x 51 points: 100 x 50 quads, two triangles each.
constexpr int GridX = 101, GridY = 51;

std::string FrameText(int Frame) {
  std::string S = "#X3D V3.2 utf8\nPROFILE Interchange\nDEF Mover Transform {\n  translation " +
                  std::to_string(Frame * 0.01) + " 0 0\n  children Shape {\n    geometry IndexedFaceSet {\n"
                  "      coord DEF Points Coordinate { point [\n";
  for (int Y = 0; Y < GridY; ++Y)
    for (int X = 0; X < GridX; ++X)
      S += "        " + std::to_string(X * 0.1) + " " + std::to_string(Y * 0.1) + " " +
           std::to_string((X * 7 + Y * 3) % 11 * 0.01) + ",\n";
  S += "      ] }\n      coordIndex [\n";
  for (int Y = 0; Y + 1 < GridY; ++Y)
    for (int X = 0; X + 1 < GridX; ++X) {
      const int A = Y * GridX + X, B = A + 1, C = A + GridX, D = C + 1;
      S += "        " + std::to_string(A) + " " + std::to_string(B) + " " + std::to_string(D) + " -1 " +
           std::to_string(A) + " " + std::to_string(D) + " " + std::to_string(C) + " -1\n";
    }
  S += "      ]\n    }\n  }\n}\n";
  return S;
}

// The frames in a temporary directory, written once, removed at exit.
struct TFrames {
  std::string Dir;
  TFrames() {
    char T[] = "/tmp/tavrel_bench_loaders_XXXXXX";
    Dir = ::mkdtemp(T);
    for (int I = 0; I < FrameCount; ++I) {
      char Name[32];
      std::snprintf(Name, sizeof(Name), "/f%04d.x3dv", I);
      std::ofstream(Dir + Name, std::ios::binary) << FrameText(I);
    }
  }
  ~TFrames() {
    for (int I = 0; I < FrameCount; ++I) std::remove(FrameUrl(I, false).c_str());
    ::rmdir(Dir.c_str());
  }
  std::string FrameUrl(int I, bool AsUrl = true) const {
    char Name[32];
    std::snprintf(Name, sizeof(Name), "/f%04d.x3dv", I);
    return AsUrl ? FilenameToFileUrl(Dir + Name) : Dir + Name;
  }
};

const TFrames& Frames() {
  static const TFrames F;
  return F;
}

void Register() {
  RegisterX3DNodes();
  RegisterModelLoaders();
}

void BM_SequenceLoadedAndBaked(benchmark::State& State) {
  Register();
  const std::string Url = FilenameToFileUrl(Frames().Dir + "/f@counter(4).x3dv");
  for (auto _ : State) {
    TX3DRootNode* Root = LoadNode(Url);
    benchmark::DoNotOptimize(Root);
    delete Root;
  }
}
BENCHMARK(BM_SequenceLoadedAndBaked)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

// The peer: the same frames through LoadNode alone.
void BM_FramesLoadedAlone(benchmark::State& State) {
  Register();
  const TFrames& F = Frames();
  for (auto _ : State) {
    for (int I = 0; I < FrameCount; ++I) {
      TX3DRootNode* Root = LoadNode(F.FrameUrl(I));
      benchmark::DoNotOptimize(Root);
      delete Root;
    }
  }
}
BENCHMARK(BM_FramesLoadedAlone)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
