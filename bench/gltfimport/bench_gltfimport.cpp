// Importing a generated GLB through LoadNode, beside assimp reading the same file (ReadFile
// without post-processing flags, the scene freed by the importer): 100 meshes, each a wavy grid
// of 100 x 50 quads (10,000 triangles, 5,151 vertices with positions, normals and texture
// coordinates, 16-bit indices), one node per mesh, one material: 10^6 triangles in all. The
// file is written once to a temporary directory and removed at exit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef TAVREL_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "bench/BenchFreshMemory.h"
#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "loaders/X3DLoad.h"
#include "loaders/gltf/TavrelGltfModel.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

using namespace tavrel;

namespace {

// The grid sizes keep every vertex index within 16 bits: 101 x 51 = 5,151 vertices per mesh, so
// the highest index is 5,150.
constexpr int MeshCount = 100;
constexpr int QuadsX = 100, QuadsY = 50;
constexpr int VertsX = QuadsX + 1, VertsY = QuadsY + 1;

// Appends the values as one buffer view with its accessor; the accessor's index.
template <class T>
int64_t AddBlock(TGltfDocument& D, const std::vector<T>& Values, TGltfAccessor::TComponentType ComponentType,
                 TGltfAccessor::TType Type, TGltfBufferView::TTargetType Target, const float* Min = nullptr,
                 const float* Max = nullptr) {
  // Everything goes into buffer 0, so the document must already hold a buffer before the first
  // call.
  TMemoryStream& Data = D.Buffers[0]->Data;
  const int64_t Offset = Data.Size();
  // Writing starts at the stream's position, so it is moved to the end to append after the earlier
  // blocks.
  Data.SetPosition(Offset);
  Data.WriteBuffer(Values.data(), static_cast<int64_t>(Values.size() * sizeof(T)));
  while (Data.Size() % 4 != 0) Data.WriteBuffer("\0", 1);
  TGltfBufferView& V = *D.BufferViews[D.BufferViews.Add(std::make_unique<TGltfBufferView>(&D))];
  V.Buffer = 0;
  V.ByteOffset = static_cast<uint64_t>(Offset);
  // The length leaves out the zero padding that aligns the next block to four bytes.
  V.ByteLength = Values.size() * sizeof(T);
  V.Target = Target;
  TGltfAccessor& A = *D.Accessors[D.Accessors.Add(std::make_unique<TGltfAccessor>(&D))];
  A.BufferView = D.BufferViews.Count() - 1;
  A.ComponentType = ComponentType;
  A.Type_ = Type;
  // Counts whole elements, not single numbers: 15,453 position floats of type Vec3 give 5,151.
  A.Count = Values.size() / static_cast<size_t>(TGltfAccessor::ComponentsOf(Type));
  // Three values are read from each array, so bounds may only be passed with three-component data.
  // glTF requires them for POSITION.
  if (Min && Max)
    for (int K = 0; K < 3; ++K) {
      A.MinArray.Add(Min[K]);
      A.MaxArray.Add(Max[K]);
    }
  return D.Accessors.Count() - 1;
}

// Builds the whole document in memory and returns it as GLB bytes. Each mesh gets four blocks
// through AddBlock (positions, normals, texture coordinates, indices) and one node listed in the
// scene.
std::string GlbBytes() {
  TGltfDocument D;
  D.Buffers.Add(std::make_unique<TGltfBuffer>(&D));
  TGltfScene& Scene = *D.Scenes[D.Scenes.Add(std::make_unique<TGltfScene>(&D))];
  D.Scene = 0;
  TGltfMaterial& Material = *D.Materials[D.Materials.Add(std::make_unique<TGltfMaterial>(&D))];
  Material.Name = "Ground";
  Material.PBRMetallicRoughness->BaseColorFactor = TVector4(0.4f, 0.6f, 0.3f, 1);
  std::vector<uint16_t> Indices;
  for (int Y = 0; Y < QuadsY; ++Y)
    for (int X = 0; X < QuadsX; ++X) {
      // Corners of one quad, with C and E one row further on. The first quad has A=0, B=1, C=101,
      // E=102 and gives the triangles 0, 1, 102 and 0, 102, 101.
      const uint16_t A = static_cast<uint16_t>(Y * VertsX + X), B = A + 1, C = A + VertsX, E = C + 1;
      Indices.insert(Indices.end(), {A, B, E, A, E, C});
    }
  for (int M = 0; M < MeshCount; ++M) {
    std::vector<float> Positions, Normals, Uvs;
    // The start values lie far outside the coordinates, which reach about 100, so the first vertex
    // replaces all of them.
    float Min[3] = {1e9f, 1e9f, 1e9f}, Max[3] = {-1e9f, -1e9f, -1e9f};
    for (int Y = 0; Y < VertsY; ++Y)
      for (int X = 0; X < VertsX; ++X) {
        // Mesh M covers x from M to M + 1, so the tiles lie side by side. M also shifts the sine,
        // so the heights differ between meshes.
        const float P[3] = {X * 0.01f + M, Y * 0.01f, 0.1f * std::sin(X * 0.05f + M) * std::cos(Y * 0.07f)};
        for (int K = 0; K < 3; ++K) {
          Positions.push_back(P[K]);
          Min[K] = std::min(Min[K], P[K]);
          Max[K] = std::max(Max[K], P[K]);
        }
        Normals.insert(Normals.end(), {0, P[2], 1});
        Uvs.insert(Uvs.end(), {X / float(QuadsX), Y / float(QuadsY)});
      }
    TGltfMesh& Mesh = *D.Meshes[D.Meshes.Add(std::make_unique<TGltfMesh>(&D))];
    Mesh.Name = "Tile" + std::to_string(M);
    TGltfMeshPrimitive& P = *Mesh.Primitives[Mesh.Primitives.Add(std::make_unique<TGltfMeshPrimitive>(&D))];
    P.Material = 0;
    P.Attributes.Add("POSITION", AddBlock(D, Positions, TGltfAccessor::TComponentType::Float, TGltfAccessor::TType::Vec3,
                                          TGltfBufferView::TTargetType::ArrayBuffer, Min, Max));
    P.Attributes.Add("NORMAL", AddBlock(D, Normals, TGltfAccessor::TComponentType::Float, TGltfAccessor::TType::Vec3,
                                        TGltfBufferView::TTargetType::ArrayBuffer));
    P.Attributes.Add("TEXCOORD_0", AddBlock(D, Uvs, TGltfAccessor::TComponentType::Float, TGltfAccessor::TType::Vec2,
                                            TGltfBufferView::TTargetType::ArrayBuffer));
    // The index values are the same for all meshes, but each mesh stores its own copy, so the file
    // holds 100 index blocks.
    P.Indices = AddBlock(D, Indices, TGltfAccessor::TComponentType::UnsignedShort, TGltfAccessor::TType::Scalar,
                         TGltfBufferView::TTargetType::ElementArrayBuffer);
    TGltfNode& Node = *D.Nodes[D.Nodes.Add(std::make_unique<TGltfNode>(&D))];
    Node.Name = "Tile" + std::to_string(M);
    Node.Mesh = D.Meshes.Count() - 1;
    Scene.Nodes.Add(static_cast<uint64_t>(D.Nodes.Count() - 1));
  }
  // Set only after the last block, when the buffer has its final size, and before saving.
  D.Buffers[0]->ByteLength = static_cast<uint64_t>(D.Buffers[0]->Data.Size());
  TMemoryStream S;
  D.SaveToBinary(S);
  // Copies the bytes out, since the stream is destroyed on return.
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// Owns the temporary directory and the GLB in it: the constructor creates both and the destructor
// deletes both.
struct TModelFile {
  std::string Dir, Glb;
  TModelFile() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char T[] = "/tmp/tavrel_bench_gltfimport_XXXXXX";
    Dir = ::mkdtemp(T);
    Glb = Dir + "/tiles.glb";
    // The unnamed stream is closed at the end of this statement, so the file is fully written
    // before anyone reads it.
    std::ofstream(Glb, std::ios::binary) << GlbBytes();
  }
  ~TModelFile() {
    // The file goes first, as rmdir removes only empty directories.
    std::remove(Glb.c_str());
    ::rmdir(Dir.c_str());
  }
};

// The file is made on the first call and shared by later ones. The static's destructor removes it
// at normal exit.
const TModelFile& File() {
  static const TModelFile F;
  return F;
}

void BM_GlbLoadNode(benchmark::State& State) {
  RegisterX3DNodes();
  RegisterModelLoaders();
  // Calling File() here keeps generating the GLB out of the timed loop.
  const std::string Url = FilenameToFileUrl(File().Glb);
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    TX3DRootNode* Root = LoadNode(Url);
    benchmark::DoNotOptimize(Root);
    // Freeing the graph is timed too, matching the assimp run, where the importer frees its scene
    // in each iteration.
    delete Root;
  }
  Memory.Report(State);
}
BENCHMARK(BM_GlbLoadNode)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

#ifdef TAVREL_BENCH_ASSIMP
void BM_GlbAssimp(benchmark::State& State) {
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    // A new importer per iteration owns the scene and frees it when the iteration ends, so Scene
    // must not be used after that.
    Assimp::Importer Importer;
    const aiScene* Scene = Importer.ReadFile(File().Glb, 0);
    // A failed read gives a null scene. The benchmark is then reported as an error and the loop
    // stops after this pass.
    if (!Scene) State.SkipWithError(Importer.GetErrorString());
    benchmark::DoNotOptimize(Scene);
  }
  Memory.Report(State);
}
BENCHMARK(BM_GlbAssimp)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
#endif

}  // namespace

TAVREL_BENCHMARK_MAIN()
