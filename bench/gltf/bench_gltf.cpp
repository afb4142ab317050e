// The glTF document model on a generated GLB of 100 MB (1,000 meshes, each with 8,334 positions
// and normals as floats: 2,000 accessors): loading it and decoding every accessor to doubles,
// beside a bare nlohmann parse of its JSON chunk plus a plain loop converting the same bytes to
// doubles; saving it, beside nlohmann's dump of the JSON plus one write of the binary data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/TavrelStreams.h"
#include "base/TavrelUtils.h"
#include "loaders/gltf/TavrelGltfModel.h"

using namespace tavrel;

namespace {

constexpr int MeshCount = 1000;
constexpr uint64_t VerticesPerMesh = 8334;  // 2 x 12 bytes each: 200,016 bytes per mesh

struct TBenchGlb {
  std::string Bytes;
  std::string Json;
  const uint8_t* Bin = nullptr;
  // Offset and float count of every accessor in the binary chunk.
  std::vector<std::pair<uint64_t, uint64_t>> Blocks;

  TBenchGlb() {
    TGltfDocument D;
    TGltfBuffer& Buffer = *D.Buffers[D.Buffers.Add(std::make_unique<TGltfBuffer>(&D))];
    std::vector<float> Values(VerticesPerMesh * 3);
    for (int M = 0; M < MeshCount; ++M) {
      TGltfMesh& Mesh = *D.Meshes[D.Meshes.Add(std::make_unique<TGltfMesh>(&D))];
      Mesh.Name = "Mesh" + std::to_string(M);
      TGltfMeshPrimitive& P = *Mesh.Primitives[Mesh.Primitives.Add(std::make_unique<TGltfMeshPrimitive>(&D))];
      for (const char* Attribute : {"POSITION", "NORMAL"}) {
        for (size_t I = 0; I < Values.size(); ++I) Values[I] = float(I % 1000) * 0.001f + float(M);
        const uint64_t Offset = static_cast<uint64_t>(Buffer.Data.Size());
        Buffer.Data.WriteBuffer(Values.data(), static_cast<int64_t>(Values.size() * 4));
        TGltfBufferView& V = *D.BufferViews[D.BufferViews.Add(std::make_unique<TGltfBufferView>(&D))];
        V.Buffer = 0;
        V.ByteOffset = Offset;
        V.ByteLength = Values.size() * 4;
        V.Target = TGltfBufferView::TTargetType::ArrayBuffer;
        TGltfAccessor& A = *D.Accessors[D.Accessors.Add(std::make_unique<TGltfAccessor>(&D))];
        A.BufferView = D.BufferViews.Count() - 1;
        A.ComponentType = TGltfAccessor::TComponentType::Float;
        A.Type_ = TGltfAccessor::TType::Vec3;
        A.Count = VerticesPerMesh;
        for (int K = 0; K < 3; ++K) {
          A.MinArray.Add(float(M));
          A.MaxArray.Add(float(M) + 0.999f);
        }
        P.Attributes.Add(Attribute, D.Accessors.Count() - 1);
        Blocks.push_back({Offset, Values.size()});
      }
    }
    Buffer.ByteLength = static_cast<uint64_t>(Buffer.Data.Size());
    TMemoryStream S;
    D.SaveToBinary(S);
    Bytes.assign(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
    const auto* B = reinterpret_cast<const uint8_t*>(Bytes.data());
    Json.assign(Bytes.data() + 20, Le32(B + 12));
    Bin = B + 20 + Json.size() + 8;
  }
};

const TBenchGlb& Glb() {
  static const TBenchGlb G;
  return G;
}

void BM_GltfLoadAndDecodeAll(benchmark::State& State) {
  const TBenchGlb& G = Glb();
  for (auto _ : State) {
    TReadOnlyMemoryStream S(G.Bytes.data(), static_cast<int64_t>(G.Bytes.size()));
    TGltfDocument D;
    D.LoadFromStream(S);
    double Sum = 0;
    for (const TGltfAccessor* A : D.Accessors) {
      const std::vector<double> Values = A->DecodeAsDoubleArray(true);
      Sum += Values.back();
    }
    benchmark::DoNotOptimize(Sum);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(G.Bytes.size()));
}
BENCHMARK(BM_GltfLoadAndDecodeAll)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The peer: the JSON chunk parsed by nlohmann, the same floats converted to doubles in a plain
// loop (one array per accessor, as the decoder gives).
void BM_PeerJsonParseAndConvert(benchmark::State& State) {
  const TBenchGlb& G = Glb();
  for (auto _ : State) {
    const nlohmann::ordered_json J = nlohmann::ordered_json::parse(G.Json);
    benchmark::DoNotOptimize(J.size());
    double Sum = 0;
    for (const auto& [Offset, Count] : G.Blocks) {
      std::vector<double> Values(Count);
      for (uint64_t I = 0; I < Count; ++I) {
        float F;
        std::memcpy(&F, G.Bin + Offset + I * 4, 4);
        Values[I] = F;
      }
      Sum += Values.back();
    }
    benchmark::DoNotOptimize(Sum);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(G.Bytes.size()));
}
BENCHMARK(BM_PeerJsonParseAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_GltfSaveGlb(benchmark::State& State) {
  const TBenchGlb& G = Glb();
  TReadOnlyMemoryStream In(G.Bytes.data(), static_cast<int64_t>(G.Bytes.size()));
  TGltfDocument D;
  D.LoadFromStream(In);
  for (auto _ : State) {
    TMemoryStream S;
    D.SaveToBinary(S);
    benchmark::DoNotOptimize(S.Memory());
  }
}
BENCHMARK(BM_GltfSaveGlb)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The peer: the parsed JSON dumped by nlohmann, then one write of the binary data.
void BM_PeerJsonDumpAndWrite(benchmark::State& State) {
  const TBenchGlb& G = Glb();
  const nlohmann::ordered_json J = nlohmann::ordered_json::parse(G.Json);
  const size_t BinSize = G.Bytes.size() - 28 - G.Json.size();
  for (auto _ : State) {
    TMemoryStream S;
    const std::string Text = J.dump();
    S.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
    S.WriteBuffer(G.Bin, static_cast<int64_t>(BinSize));
    benchmark::DoNotOptimize(S.Memory());
  }
}
BENCHMARK(BM_PeerJsonDumpAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
