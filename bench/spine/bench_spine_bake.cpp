// Spine weighted-mesh baking: 1,000 vertices of 4 influences each over a chain of 6 bones, every
// bone rotated over 15 seconds (keys at 0, 5, 10 and 15 s), baked at every collected time (the
// keys and the samples between them), beside a bare loop that poses each bone once per collected
// time and sums the same weighted points.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "loaders/formats/X3DLoadInternalSpine.h"

using namespace tavrel;

namespace {

constexpr int BonesCount = 6;
constexpr int VerticesCount = 1000;
constexpr int Influences = 4;
const float KeyTimes[] = {0, 5, 10, 15};

// Degrees, with the sign alternating from key to key: bone 0 gets 0, 10, -20, 30 and bone 5 gets
// 0, 60, -120, 180.
float KeyAngle(int Bone, int Key) { return float((Bone + 1) * 10 * (Key % 2 ? 1 : -1) * Key); }

// Everything is parsed in order of dependence: the mesh refers to bones, and the animation needs
// both the bones and the skin that holds the mesh. Skin owns the attachment; Mesh is a plain
// pointer into it.
struct TBakeFixture {
  TBoneList Bones;
  TBone* Root = nullptr;
  TSkin Skin;
  TSlotList Slots;
  TSpineAnimation Animation;
  TMeshAttachment* Mesh = nullptr;
  TSingleList Times;  // the collected times, for the peer

  TBakeFixture() {
    std::string B = "{\"bones\": [{\"name\": \"b0\"}";
    for (int I = 1; I < BonesCount; ++I)
      B += ", {\"name\": \"b" + std::to_string(I) + "\", \"parent\": \"b" + std::to_string(I - 1) +
           "\", \"x\": 10, \"rotation\": 5}";
    B += "]}";
    Bones.Parse(TSpineJson::parse(B), Root, false);

    // The vertices array is flat: an influence count, then bone index, x, y and weight for each
    // influence. Vertex 40 gets bones 4, 5, 0, 1, x = 3 and y from -7 to -4. Four weights of 0.25
    // add up to 1, so the weighted sums need no division.
    std::string V = "{\"uvs\": [0, 0], \"triangles\": [0, 0, 0], \"vertices\": [";
    for (int I = 0; I < VerticesCount; ++I) {
      V += std::string(I ? ", " : "") + std::to_string(Influences);
      for (int K = 0; K < Influences; ++K)
        V += ", " + std::to_string((I + K) % BonesCount) + ", " + std::to_string(I % 37) + ", " +
             std::to_string(K - I % 11) + ", 0.25";
    }
    V += "]}";
    auto M = std::make_unique<TMeshAttachment>();
    M->SlotName = "s";
    M->AttachmentName = "m";
    M->Parse(TSpineJson::parse(V), Bones);
    // The pointer is taken before the move, which leaves M empty.
    Mesh = M.get();
    Skin.Attachments.Add(std::move(M));

    std::string A = "{\"bones\": {";
    for (int I = 0; I < BonesCount; ++I) {
      A += std::string(I ? ", " : "") + "\"b" + std::to_string(I) + "\": {\"rotate\": [";
      for (int K = 0; K < 4; ++K)
        A += std::string(K ? ", " : "") + "{\"time\": " + std::to_string(KeyTimes[K]) +
             ", \"angle\": " + std::to_string(KeyAngle(I, K)) + "}";
      A += "]}";
    }
    A += "}}";
    Animation.Parse(TSpineJson::parse(A), Bones, Slots, Skin, false);
    // This relies on the parse having made a weighted mesh timeline for the mesh; the peer then
    // works through the same times as the bake.
    Times = Animation.WeightedMeshTimelines.at(0)->Time;
  }
};

// Not const, because the bake backs up and restores the keys of the shared bone timelines.
TBakeFixture& Fixture() {
  static TBakeFixture F;
  return F;
}

void BM_BakeWeightedMesh(benchmark::State& State) {
  TBakeFixture& F = Fixture();
  for (auto _ : State) {
    // Backup and restore enclose Calculate so that each iteration starts from the same keys. Both
    // count in the measured time.
    for (const auto& B : F.Animation.BoneTimelines) B->BackupKeys();
    TWeightedMeshTimeline T;
    T.Name = "0";
    T.Attachment = F.Mesh;
    T.BoneTimelines = &F.Animation.BoneTimelines;
    T.Calculate();
    for (const auto& B : F.Animation.BoneTimelines) B->RestoreKeys();
    benchmark::DoNotOptimize(T.Vertices.data());
  }
  State.counters["times"] = double(F.Times.Count());
}
BENCHMARK(BM_BakeWeightedMesh)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The peer: each bone's angle interpolated from its keys once per time, the chain's world
// transforms, then every vertex summed from its influences.
void BM_BareWeightedLoop(benchmark::State& State) {
  TBakeFixture& F = Fixture();
  struct TInfluence {
    int Bone;
    float X, Y, W;
  };
  // Influences are flattened once, outside the timed loop, with bone pointers turned into indexes.
  // The search has no end check, so each bone must be in the fixture's list.
  std::vector<TInfluence> Points;
  for (const TMeshVertex& V : F.Mesh->Weights)
    for (const TMeshVertexBone& B : V.Bones) {
      int Index = 0;
      while (F.Bones.Items[size_t(Index)].get() != B.Bone) ++Index;
      Points.push_back({Index, B.Position.X, B.Position.Y, B.Weight});
    }
  for (auto _ : State) {
    std::vector<TSingleList> Result;
    Result.reserve(size_t(F.Times.Count()));
    for (int64_t I = 0; I < F.Times.Count(); ++I) {
      const float T = F.Times[I];
      // Finds the key interval; the limit of 2 keeps K + 1 inside the four keys. A time equal to a
      // key stays in the earlier interval: 5 gives K = 0 and Fraction 1, while 7.5 gives K = 1 and
      // Fraction 0.5.
      int K = 0;
      while (K < 2 && T > KeyTimes[K + 1]) ++K;
      const float Fraction = (T - KeyTimes[K]) / (KeyTimes[K + 1] - KeyTimes[K]);
      std::array<std::array<float, 6>, BonesCount> World;  // m00 m01 m10 m11 x y
      double ParentAngle = 0;
      for (int B = 0; B < BonesCount; ++B) {
        const TBone& Bone = *F.Bones.Items[size_t(B)];
        const float A0 = KeyAngle(B, K), A1 = KeyAngle(B, K + 1);
        // Angles can simply be added down the chain because the bones here only rotate and shift,
        // without scale. At time 5, b1 adds its own 5 degrees and the key's 20 to the angle of b0.
        const double Angle = ParentAngle + Bone.Rotation + (A0 + (A1 - A0) * Fraction);
        const float S = float(std::sin(Angle * 0.017453292519943295)), C = float(std::cos(Angle * 0.017453292519943295));
        float X = Bone.X, Y = Bone.Y;
        if (B > 0) {
          // The entry before is the parent only because the bones form one chain; it was filled in
          // the previous step.
          const auto& P = World[size_t(B - 1)];
          X = P[0] * Bone.X + P[1] * Bone.Y + P[4];
          Y = P[2] * Bone.X + P[3] * Bone.Y + P[5];
        }
        World[size_t(B)] = {C, -S, S, C, X, Y};
        ParentAngle = Angle;
      }
      TSingleList Out;
      Out.SetCount(2 * VerticesCount);
      // P runs on across vertices without a reset, so Points must hold exactly 4 influences for
      // each of the 1000 vertices, in vertex order.
      size_t P = 0;
      for (int V = 0; V < VerticesCount; ++V) {
        float X = 0, Y = 0;
        for (int N = 0; N < Influences; ++N, ++P) {
          const TInfluence& In = Points[P];
          const auto& M = World[size_t(In.Bone)];
          X += In.W * (M[0] * In.X + M[1] * In.Y + M[4]);
          Y += In.W * (M[2] * In.X + M[3] * In.Y + M[5]);
        }
        // Coordinates are interleaved: x at 2 * V, y right after it.
        Out[2 * V] = X;
        Out[2 * V + 1] = Y;
      }
      Result.push_back(std::move(Out));
    }
    benchmark::DoNotOptimize(Result.data());
  }
  State.counters["times"] = double(F.Times.Count());
}
BENCHMARK(BM_BareWeightedLoop)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
