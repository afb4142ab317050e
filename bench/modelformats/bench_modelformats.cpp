// Loading big models of the simple formats through LoadNode, beside assimp reading the same files
// (ReadFile without post-processing flags, the scene freed by the importer):
// - a binary STL of 10^6 triangles (a wavy grid of 1000 x 500 quads, two triangles each);
// - an OBJ of 10^6 triangular faces over the same grid, each vertex with position, texture
//   coordinate and normal ("f 1/1/1 2/2/2 3/3/3").
// The files are written once to a temporary directory and removed at exit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef TAVREL_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "files/TavrelUriUtils.h"
#include "loaders/X3DLoad.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

using namespace tavrel;

namespace {

constexpr int GridX = 1001, GridY = 501;  // 1000 x 500 quads: 10^6 triangles

float Height(int X, int Y) { return 0.1f * std::sin(X * 0.05f) * std::cos(Y * 0.07f); }

void PutLe32(std::string& S, uint32_t V) {
  for (int B = 0; B < 4; ++B) S += static_cast<char>(V >> (8 * B));
}
void PutFloat(std::string& S, float F) {
  uint32_t Bits;
  std::memcpy(&Bits, &F, 4);
  PutLe32(S, Bits);
}

// The corners of triangle T of quad (X, Y): grid indices.
void QuadTriangles(int X, int Y, int Corners[2][3]) {
  const int A = Y * GridX + X, B = A + 1, C = A + GridX, D = C + 1;
  const int T[2][3] = {{A, B, D}, {A, D, C}};
  std::memcpy(Corners, T, sizeof(T));
}

std::string StlText() {
  std::string S(80, ' ');
  PutLe32(S, (GridX - 1) * (GridY - 1) * 2);
  S.reserve(84 + 50 * 1000000);
  for (int Y = 0; Y + 1 < GridY; ++Y)
    for (int X = 0; X + 1 < GridX; ++X) {
      int Corners[2][3];
      QuadTriangles(X, Y, Corners);
      for (const auto& T : Corners) {
        for (int K = 0; K < 3; ++K) PutFloat(S, K == 2 ? 1.0f : 0.0f);
        for (int Index : T) {
          const int PX = Index % GridX, PY = Index / GridX;
          PutFloat(S, PX * 0.01f);
          PutFloat(S, PY * 0.01f);
          PutFloat(S, Height(PX, PY));
        }
        S += std::string(2, '\0');
      }
    }
  return S;
}

std::string ObjText() {
  std::string S = "# generated grid\n";
  char Line[128];
  for (int Y = 0; Y < GridY; ++Y)
    for (int X = 0; X < GridX; ++X) {
      std::snprintf(Line, sizeof(Line), "v %.4f %.4f %.5f\n", X * 0.01, Y * 0.01, double(Height(X, Y)));
      S += Line;
    }
  for (int Y = 0; Y < GridY; ++Y)
    for (int X = 0; X < GridX; ++X) {
      std::snprintf(Line, sizeof(Line), "vt %.5f %.5f\n", X / double(GridX - 1), Y / double(GridY - 1));
      S += Line;
    }
  for (int Y = 0; Y < GridY; ++Y)
    for (int X = 0; X < GridX; ++X) {
      std::snprintf(Line, sizeof(Line), "vn 0 %.4f 1\n", double(Height(X, Y)));
      S += Line;
    }
  for (int Y = 0; Y + 1 < GridY; ++Y)
    for (int X = 0; X + 1 < GridX; ++X) {
      int Corners[2][3];
      QuadTriangles(X, Y, Corners);
      for (const auto& T : Corners) {
        std::snprintf(Line, sizeof(Line), "f %d/%d/%d %d/%d/%d %d/%d/%d\n", T[0] + 1, T[0] + 1, T[0] + 1, T[1] + 1,
                      T[1] + 1, T[1] + 1, T[2] + 1, T[2] + 1, T[2] + 1);
        S += Line;
      }
    }
  return S;
}

struct TModelFiles {
  std::string Dir, Stl, Obj;
  TModelFiles() {
    char T[] = "/tmp/tavrel_bench_modelformats_XXXXXX";
    Dir = ::mkdtemp(T);
    Stl = Dir + "/grid.stl";
    Obj = Dir + "/grid.obj";
    std::ofstream(Stl, std::ios::binary) << StlText();
    std::ofstream(Obj, std::ios::binary) << ObjText();
  }
  ~TModelFiles() {
    std::remove(Stl.c_str());
    std::remove(Obj.c_str());
    ::rmdir(Dir.c_str());
  }
};

const TModelFiles& Files() {
  static const TModelFiles F;
  return F;
}

void Register() {
  RegisterX3DNodes();
  RegisterModelLoaders();
}

void LoadThroughLoadNode(benchmark::State& State, const std::string& FileName) {
  Register();
  const std::string Url = FilenameToFileUrl(FileName);
  for (auto _ : State) {
    TX3DRootNode* Root = LoadNode(Url);
    benchmark::DoNotOptimize(Root);
    delete Root;
  }
}

void BM_StlLoadNode(benchmark::State& State) { LoadThroughLoadNode(State, Files().Stl); }
BENCHMARK(BM_StlLoadNode)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
void BM_ObjLoadNode(benchmark::State& State) { LoadThroughLoadNode(State, Files().Obj); }
BENCHMARK(BM_ObjLoadNode)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

#ifdef TAVREL_BENCH_ASSIMP
// The peer: assimp's importer, no post-processing; the scene is freed with the importer's next
// read or its destruction, inside the timed loop.
void ReadThroughAssimp(benchmark::State& State, const std::string& FileName) {
  for (auto _ : State) {
    Assimp::Importer Importer;
    const aiScene* Scene = Importer.ReadFile(FileName, 0);
    if (!Scene) State.SkipWithError(Importer.GetErrorString());
    benchmark::DoNotOptimize(Scene);
  }
}
void BM_StlAssimp(benchmark::State& State) { ReadThroughAssimp(State, Files().Stl); }
BENCHMARK(BM_StlAssimp)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
void BM_ObjAssimp(benchmark::State& State) { ReadThroughAssimp(State, Files().Obj); }
BENCHMARK(BM_ObjAssimp)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
#endif

}  // namespace

BENCHMARK_MAIN();
