// The arrays generator over an IndexedFaceSet of 10^6 triangles (a 1000 x 500 grid of quads cut
// into two triangles each) with per-vertex Normal, Color and TextureCoordinate nodes and empty
// normalIndex, colorIndex and texCoordIndex. A face set with a colour node and its own colorIndex
// field draws expanded, one vertex per index entry; beside it a bare loop writes the same
// interleaved blocks (position and normal; colour and texture coordinate) for every entry into
// std::vectors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "scene/TavrelInternalArraysGenerator.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

using namespace tavrel;

namespace {

// Measures how long it takes to expand an indexed grid into plain vertex arrays, once through the
// generator and once by hand. Both sides build the same 501,501 points, with the same normals,
// colours, texture coordinates and index list, before timing starts. Each iteration then
// allocates, fills and frees 3,000,000 expanded vertices. The grid formulas appear in both
// TBenchGrid and BM_BareInterleavedLoop, so a change to one must be made in the other.
constexpr int32_t Columns = 1000, Rows = 500;
constexpr int32_t VerticesX = Columns + 1, VerticesY = Rows + 1;

TVector3 GridPoint(int32_t X, int32_t Y) {
  return TVector3(float(X), float(Y), std::sin(float(X) * 0.01f) * std::cos(float(Y) * 0.02f));
}

// The grid as an IndexedFaceSet inside a Shape, and a shape of it.
struct TBenchGrid {
  TBenchGrid() {
    auto* Geometry = TAbstractGeometryNode::CreateWithShape<TIndexedFaceSetNode>("", "", ShapeNode);
    auto* Coord = new TCoordinateNode();
    auto* Normal = new TNormalNode();
    auto* Color = new TColorNode();
    auto* TexCoord = new TTextureCoordinateNode();
    for (int32_t Y = 0; Y < VerticesY; ++Y)
      for (int32_t X = 0; X < VerticesX; ++X) {
        Coord->FdPoint->Items().Add(GridPoint(X, Y));
        Normal->FdVector->Items().Add(TVector3(0, 0, 1));
        Color->FdColor->Items().Add(TVector3(float(X) / Columns, float(Y) / Rows, 0.5f));
        TexCoord->FdPoint->Items().Add(TVector2(float(X) / Columns, float(Y) / Rows));
      }
    TInt32List& Index = Geometry->FdCoordIndex->Items();
    // Eight entries per quad, 4,000,000 in all, reserved at once so that the list need not grow
    // while it is filled.
    Index.SetCapacity(int64_t(Columns) * Rows * 8);
    for (int32_t Y = 0; Y < Rows; ++Y)
      for (int32_t X = 0; X < Columns; ++X) {
        // A to D go round one quad, and a row of vertices is 1001 long, one more than the quads.
        // For X = 2, Y = 1 they are 1003, 1004, 2005 and 2004, giving triangles 1003 1004 2005 and
        // 1003 2005 2004, each closed by -1.
        const int32_t A = X + Y * VerticesX, B = A + 1, C = A + 1 + VerticesX, D = A + VerticesX;
        Index.AddRange({A, B, C, -1, A, C, D, -1});
      }
    Geometry->FdCoord->SetValue(Coord);
    Geometry->FdNormal->SetValue(Normal);
    Geometry->FdColor->SetValue(Color);
    Geometry->FdTexCoord->SetValue(TexCoord);
    Scene = std::make_unique<TTavrelSceneCore>(nullptr);
    auto* State = new TX3DGraphTraverseState;
    State->ShapeNode = ShapeNode;
    Shape = std::make_unique<TShape>(Scene.get(), Geometry, State, nullptr);
  }
  // The shape refers to the geometry and so goes before the node tree. Scene is a member and is
  // destroyed after this body, when both are gone.
  ~TBenchGrid() {
    Shape.reset();
    delete ShapeNode;
  }
  TShapeNode* ShapeNode = nullptr;
  std::unique_ptr<TTavrelSceneCore> Scene;
  std::unique_ptr<TShape> Shape;
};

void BM_ArraysGeneratorIndexedFaceSet(benchmark::State& State) {
  TBenchGrid Grid;
  for (auto _ : State) {
    auto Generator = ArraysGeneratorClass(Grid.Shape->Geometry())->Create(Grid.Shape.get());
    // Set before GenerateArrays, asking for one set of texture coordinates, as many as the bare
    // loop writes.
    Generator->TexCoordsNeeded = 1;
    std::unique_ptr<TGeometryArrays> Arrays = Generator->GenerateArrays();
    // Two triangles of three vertices per quad make 3,000,000, without an index. Any other result
    // means the generator took another path, and the comparison with the bare loop would not hold.
    if (Arrays->Count() != Columns * Rows * 6 || Arrays->HasIndexes())
      State.SkipWithError("unexpected arrays");
    benchmark::DoNotOptimize(Arrays->CoordinateArray());
  }
  State.SetItemsProcessed(State.iterations() * int64_t(Columns) * Rows * 2);
}
BENCHMARK(BM_ArraysGeneratorIndexedFaceSet)->Unit(benchmark::kMillisecond);

void BM_BareInterleavedLoop(benchmark::State& State) {
  std::vector<TVector3> Points, Normals, Colors;
  std::vector<TVector2> TexCoords;
  std::vector<int32_t> Index;
  for (int32_t Y = 0; Y < VerticesY; ++Y)
    for (int32_t X = 0; X < VerticesX; ++X) {
      Points.push_back(GridPoint(X, Y));
      Normals.push_back(TVector3(0, 0, 1));
      Colors.push_back(TVector3(float(X) / Columns, float(Y) / Rows, 0.5f));
      TexCoords.push_back(TVector2(float(X) / Columns, float(Y) / Rows));
    }
  for (int32_t Y = 0; Y < Rows; ++Y)
    for (int32_t X = 0; X < Columns; ++X) {
      const int32_t A = X + Y * VerticesX, B = A + 1, C = A + 1 + VerticesX, D = A + VerticesX;
      Index.insert(Index.end(), {A, B, C, -1, A, C, D, -1});
    }
  for (auto _ : State) {
    const size_t N = size_t(Columns) * Rows * 6;
    // Six floats per vertex in one block and five in the other. The vectors are zero-filled before
    // the loop writes them, and that, like their release, is part of the measured time.
    std::vector<float> Coordinate(N * 6), Attribute(N * 5);
    size_t V = 0;
    for (size_t I = 0; I < Index.size(); ++I) {
      // The -1 ends a triangle and yields no vertex, so V falls behind I: in the first quad, entry
      // 4 becomes vertex 3 and its position starts at float 18.
      if (Index[I] < 0) continue;
      const size_t C = size_t(Index[I]);
      // The copies of 12 and 8 bytes rely on the vector types being three and two packed floats.
      std::memcpy(&Coordinate[V * 6], &Points[C], 12);
      std::memcpy(&Coordinate[V * 6 + 3], &Normals[C], 12);
      std::memcpy(&Attribute[V * 5], &Colors[C], 12);
      std::memcpy(&Attribute[V * 5 + 3], &TexCoords[C], 8);
      ++V;
    }
    benchmark::DoNotOptimize(Coordinate.data());
    benchmark::DoNotOptimize(Attribute.data());
  }
  State.SetItemsProcessed(State.iterations() * int64_t(Columns) * Rows * 2);
}
BENCHMARK(BM_BareInterleavedLoop)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
