// Geometry kernels: frustum culling of 1,000,000 boxes, and ray-triangle tests side by side with
// glm's intersectRayTriangle (the yardstick).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtx/intersect.hpp>

#include "math/TavrelBoxes.h"
#include "math/TavrelFrustum.h"
#include "math/TavrelProjection.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelTriangles.h"

using namespace tavrel;

namespace {

// Measures two geometry tests over a million random inputs each. The culling benchmarks share
// RunCulling(), which passes a view frustum and the boxes to one of two kernels that count the
// boxes not rejected. The ray benchmarks feed the same triangles and rays to the engine and to
// glm, and report their hits so that the two can be compared. Inputs are built on first use from
// fixed seeds and kept in function-level statics, outside the timed loops.
constexpr size_t BoxCount = 1000000;
constexpr size_t RayCount = 1000000;

// Keeps a kernel a real function call, so its loop is not merged into the benchmark that times it.
#define KERNEL __attribute__((noinline))

const std::vector<TBox3D>& Boxes() {
  static const std::vector<TBox3D> B = [] {
    std::mt19937 Rng(4242);
    std::uniform_real_distribution<float> P(-100, 100), S(0.1f, 5);
    std::vector<TBox3D> R(BoxCount);
    for (TBox3D& X : R) X = Box3DAroundPoint({P(Rng), P(Rng), P(Rng)}, {S(Rng), S(Rng), S(Rng)});
    return R;
  }();
  return B;
}

// The camera stands at (5, 3, 40) and looks mostly along -Z, into the cloud of boxes around the
// origin. Far = 0 is what the infinite-far benchmark passes.
TFrustum ViewFrustum(float Far) {
  TFrustum F;
  F.Init(PerspectiveProjectionMatrixRad(1.0f, 16.f / 9, 0.1f, Far),
         LookDirMatrix({5, 3, 40}, Vector3(0.2f, -0.1f, -1).Normalize(), {0, 1, 0}));
  return F;
}

KERNEL size_t CullBoxes(const TFrustum& F, const TBox3D* Boxes, size_t N) {
  size_t Visible = 0;
  // The comparison adds 0 or 1, so each result other than foOutside counts as visible, including a
  // box that is only partly inside.
  for (size_t I = 0; I < N; ++I) Visible += F.Box3DCollisionPossible(Boxes[I]) != foOutside;
  return Visible;
}

KERNEL size_t CullBoxesSimple(const TFrustum& F, const TBox3D* Boxes, size_t N) {
  size_t Visible = 0;
  for (size_t I = 0; I < N; ++I) Visible += F.Box3DCollisionPossibleSimple(Boxes[I]);
  return Visible;
}

template <class TKernel>
void RunCulling(benchmark::State& State, float Far, TKernel&& Kernel) {
  const TFrustum F = ViewFrustum(Far);
  const std::vector<TBox3D>& B = Boxes();
  size_t Visible = 0;
  for (auto _ : State) {
    // Overwritten on each pass, not summed, so the counter reports the visible boxes of one pass
    // however many iterations run.
    Visible = Kernel(F, B.data(), B.size());
    benchmark::DoNotOptimize(Visible);
  }
  State.counters["visible"] = static_cast<double>(Visible);
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(B.size()));
}

void BM_FrustumCullBoxes(benchmark::State& State) { RunCulling(State, 150, CullBoxes); }
void BM_FrustumCullBoxes_InfiniteFar(benchmark::State& State) { RunCulling(State, 0, CullBoxes); }
void BM_FrustumCullBoxesSimple(benchmark::State& State) { RunCulling(State, 150, CullBoxesSimple); }
BENCHMARK(BM_FrustumCullBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrustumCullBoxes_InfiniteFar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrustumCullBoxesSimple)->Unit(benchmark::kMillisecond);

// --- ray-triangle: one ray per triangle, aimed so that about half of them hit

struct TRayCase {
  TVector3 Origin, Direction;
};

struct TRayData {
  std::vector<TTriangleGeometry> Triangles;  // with the plane, as the octrees keep them
  std::vector<TRayCase> Rays;
};

const TRayData& RayData() {
  static const TRayData D = [] {
    std::mt19937 Rng(31337);
    // W spans -0.4..1.2 so that some targets miss. A target lies in the triangle when U >= 0, V >=
    // 0 and U + V <= 1: (0.2, 0.3) does, (0.8, 0.5) does not. That region has area 0.5 out of 1.6
    // * 1.6 = 2.56, about one ray in five.
    std::uniform_real_distribution<float> C(-10, 10), E(-1, 1), W(-0.4f, 1.2f);
    TRayData R;
    R.Triangles.resize(RayCount);
    R.Rays.resize(RayCount);
    for (size_t I = 0; I < RayCount; ++I) {
      const TVector3 A{C(Rng), C(Rng), C(Rng)};
      const TTriangle3 T = Triangle3(A, A + TVector3{E(Rng), E(Rng), E(Rng)}, A + TVector3{E(Rng), E(Rng), E(Rng)});
      R.Triangles[I] = {T, T.Area(), T.Plane()};
      const TVector3 O{C(Rng), C(Rng), C(Rng)};
      const float U = W(Rng), V = W(Rng);
      // The direction runs from the origin to the target point and is not normalized; both
      // libraries receive it as it is.
      R.Rays[I] = {O, (T[0] + (T[1] - T[0]) * U + (T[2] - T[0]) * V) - O};
    }
    return R;
  }();
  return D;
}

// Uses the plane stored with each triangle, while RaysGlm() gets only the corners. Distances is
// written at hits alone, so the slots of misses keep their old content.
KERNEL size_t RaysTavrel(const TTriangleGeometry* T, const TRayCase* R, float* Distances, size_t N) {
  size_t Hits = 0;
  for (size_t I = 0; I < N; ++I) {
    TVector3 Point;
    float Distance;
    if (TryTriangleRayCollision(Point, Distance, T[I].Triangle, T[I].Plane, R[I].Origin, R[I].Direction)) {
      Distances[I] = Distance;
      ++Hits;
    }
  }
  return Hits;
}

KERNEL size_t RaysGlm(const glm::vec3* V, const glm::vec3* R, float* Distances, size_t N) {
  size_t Hits = 0;
  for (size_t I = 0; I < N; ++I) {
    glm::vec2 Bary;
    float Distance;
    if (glm::intersectRayTriangle(R[2 * I], R[2 * I + 1], V[3 * I], V[3 * I + 1], V[3 * I + 2], Bary, Distance)) {
      Distances[I] = Distance;
      ++Hits;
    }
  }
  return Hits;
}

void BM_RayTriangle_Tavrel(benchmark::State& State) {
  const TRayData& D = RayData();
  std::vector<float> Distances(RayCount);
  size_t Hits = 0;
  for (auto _ : State) {
    Hits = RaysTavrel(D.Triangles.data(), D.Rays.data(), Distances.data(), RayCount);
    benchmark::DoNotOptimize(Hits);
    // Makes the compiler assume that memory is read here, so the writes to Distances cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
  State.counters["hits"] = static_cast<double>(Hits);
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(RayCount));
}

void BM_RayTriangle_Glm(benchmark::State& State) {
  const TRayData& D = RayData();
  std::vector<glm::vec3> V(3 * RayCount), R(2 * RayCount);
  for (size_t I = 0; I < RayCount; ++I) {
    // The raw copies need TTriangle3 to be exactly three packed vectors and TRayCase two, in this
    // order. Adding a field to TRayCase would overrun the slots in R.
    std::memcpy(static_cast<void*>(&V[3 * I]), &D.Triangles[I].Triangle, sizeof(TTriangle3));
    std::memcpy(static_cast<void*>(&R[2 * I]), &D.Rays[I], sizeof(TRayCase));
  }
  std::vector<float> Distances(RayCount);
  size_t Hits = 0;
  for (auto _ : State) {
    Hits = RaysGlm(V.data(), R.data(), Distances.data(), RayCount);
    benchmark::DoNotOptimize(Hits);
    benchmark::ClobberMemory();
  }
  State.counters["hits"] = static_cast<double>(Hits);
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(RayCount));
}

BENCHMARK(BM_RayTriangle_Tavrel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayTriangle_Glm)->Unit(benchmark::kMillisecond);

}  // namespace
