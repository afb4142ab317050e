// COLLADA: a generated document of one grid mesh of 200,000 triangles with positions, normals
// and texture coordinates (triangles with three inputs, about 18 MB) read from memory by
// ReadColladaStream, beside assimp's ReadFileFromMemory of the same bytes without
// post-processing.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <charconv>
#include <cmath>
#include <string>

#include "base/TavrelStreams.h"
#include "loaders/formats/X3DLoadInternalCollada.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

using namespace tavrel;

namespace {

// Both benchmarks time a reader on the same in-memory COLLADA text, which Document builds once and
// keeps for the whole run. MakeDocument fills separate strings with positions, normals, texture
// coordinates and triangle indices, then joins them with the XML around them through AppendSource.
// The two loops differ in the reader called, and each frees its result inside the timed loop. The
// grid size set here fixes the vertex count, the index count and the text size together.
constexpr int GridX = 400, GridY = 250;  // quads: 2 x 400 x 250 = 200,000 triangles

void AppendFloat(std::string& S, double V) {
  char Buffer[32];
  // to_chars writes no terminating zero, so R.ptr marks the end of the digits. The values passed
  // here lie between -2 and 2, so at most nine characters, as in -2.000000, go into the 32.
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), V, std::chars_format::fixed, 6);
  S.append(Buffer, R.ptr);
  S += ' ';
}

void AppendInt(std::string& S, int V) {
  char Buffer[16];
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), V);
  S.append(Buffer, R.ptr);
  S += ' ';
}

// Count is the number of vertices, not of floats: the array's count is Count * Stride, the
// accessor's is Count. For the positions that is 301,953 floats for 100,651 vertices.
void AppendSource(std::string& S, const std::string& Id, int Count, int Stride, const char* Params,
                  const std::string& Floats) {
  S += "<source id=\"" + Id + "\"><float_array id=\"" + Id + "-array\" count=\"" + std::to_string(Count * Stride) +
       "\">" + Floats + "</float_array><technique_common><accessor source=\"#" + Id + "-array\" count=\"" +
       std::to_string(Count) + "\" stride=\"" + std::to_string(Stride) + "\">";
  // Each letter of Params names one component, so its length must equal Stride: XYZ for 3, ST for
  // 2.
  for (const char* P = Params; *P; ++P) S += std::string("<param name=\"") + *P + "\" type=\"float\"/>";
  S += "</accessor></technique_common></source>\n";
}

std::string MakeDocument() {
  const int VX = GridX + 1, VY = GridY + 1, Vertices = VX * VY;
  std::string Positions, Normals, Uvs, P;
  for (int Y = 0; Y < VY; ++Y)
    for (int X = 0; X < VX; ++X) {
      const double H = 0.25 * std::sin(X * 0.05) * std::cos(Y * 0.07);
      AppendFloat(Positions, X * 0.01 - 2);
      AppendFloat(Positions, H);
      AppendFloat(Positions, Y * 0.01 - 1.25);
      // The middle component is 1 before scaling, so L is at least 1 and the divisions are
      // defined. At X = 0, Y = 0 the normal is written as -0.196116 0.980581 0.000000.
      const double NX = -0.2 * std::cos(X * 0.05), NZ = 0.3 * std::sin(Y * 0.07), L = std::sqrt(NX * NX + 1 + NZ * NZ);
      AppendFloat(Normals, NX / L);
      AppendFloat(Normals, 1 / L);
      AppendFloat(Normals, NZ / L);
      AppendFloat(Uvs, double(X) / GridX);
      AppendFloat(Uvs, double(Y) / GridY);
    }
  for (int Y = 0; Y < GridY; ++Y)
    for (int X = 0; X < GridX; ++X) {
      // Vertices were appended row by row, so the one to the right is 1 further and the one in the
      // next row VX further. The first quad has A = 0, B = 1, C = 401, D = 402.
      const int A = Y * VX + X, B = A + 1, C = A + VX, D = C + 1;
      for (int V : {A, C, B, B, C, D})
        for (int K = 0; K < 3; ++K) AppendInt(P, V);
    }
  std::string S =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
      "version=\"1.4.1\">\n<asset><up_axis>Y_UP</up_axis></asset>\n<library_geometries><geometry id=\"Grid\" "
      "name=\"Grid\"><mesh>\n";
  // The ids given here must match the source references in the inputs below.
  AppendSource(S, "Grid-pos", Vertices, 3, "XYZ", Positions);
  AppendSource(S, "Grid-normal", Vertices, 3, "XYZ", Normals);
  AppendSource(S, "Grid-uv", Vertices, 2, "ST", Uvs);
  S += "<vertices id=\"Grid-vertices\"><input semantic=\"POSITION\" source=\"#Grid-pos\"/></vertices>\n"
       "<triangles count=\"" +
       std::to_string(2 * GridX * GridY) +
       "\"><input semantic=\"VERTEX\" source=\"#Grid-vertices\" offset=\"0\"/><input semantic=\"NORMAL\" "
       "source=\"#Grid-normal\" offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#Grid-uv\" offset=\"2\" "
       "set=\"0\"/><p>" +
       P +
       "</p></triangles>\n</mesh></geometry></library_geometries>\n<library_visual_scenes><visual_scene "
       "id=\"Scene\"><node id=\"GridNode\"><instance_geometry url=\"#Grid\"/></node></visual_scene>"
       "</library_visual_scenes>\n<scene><instance_visual_scene url=\"#Scene\"/></scene>\n</COLLADA>\n";
  return S;
}

const std::string& Document() {
  static const std::string D = MakeDocument();
  return D;
}

void BM_ReadCollada(benchmark::State& State) {
  RegisterX3DNodes();
  const std::string& D = Document();
  for (auto _ : State) {
    // A new stream each time starts reading at the first byte again.
    TReadOnlyMemoryStream Stream(D.data(), static_cast<int64_t>(D.size()));
    TX3DRootNode* Root = ReadColladaStream(Stream, "file:///bench/grid.dae");
    benchmark::DoNotOptimize(Root);
    delete Root;
  }
  State.counters["MB"] = double(D.size()) / 1e6;
}
BENCHMARK(BM_ReadCollada)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The peer: assimp reading the same bytes, no post-processing.
void BM_ReadColladaAssimp(benchmark::State& State) {
  const std::string& D = Document();
  for (auto _ : State) {
    Assimp::Importer Importer;
    // The bytes carry no file name, so the dae hint tells assimp the format. The importer owns the
    // scene and frees it at the end of the iteration.
    const aiScene* Scene = Importer.ReadFileFromMemory(D.data(), D.size(), 0, "dae");
    if (!Scene || Scene->mNumMeshes != 1) State.SkipWithError(Importer.GetErrorString());
    benchmark::DoNotOptimize(Scene);
  }
}
BENCHMARK(BM_ReadColladaAssimp)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
