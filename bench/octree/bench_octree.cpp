// The triangle octree of a 10^6-triangle mesh: building it and 10^5 random rays with the closest
// hit, beside Bullet's BVH triangle mesh built over the same triangles and ray-tested with the
// same rays (the closest hit through its triangle ray callback). Two meshes: a bumpy closed
// sphere (argument 0) and a wavy terrain of 707 x 707 quads (argument 1), flat: the hard case
// for an octree, whose cells split every axis of the box alike.
#include <benchmark/benchmark.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchFreshMemory.h"
#include "scene/TavrelInternalTriangleOctree.h"

using namespace tavrel;

namespace {

constexpr int Cells = 707;  // terrain: 2 * 707^2 = 999698 triangles
constexpr int Rings = 500, Segments = 1000;  // sphere: 2 * 500 * 1000 - 2 * 1000 = 998000 triangles
constexpr int Rays = 100000;

// Box grows with every vertex pushed, so it bounds the mesh exactly; it serves as the octree's
// root box, the range of ray origins and the basis of the ray length.
struct TMesh {
  std::vector<TVector3> Vertices;
  std::vector<int32_t> Indices;  // three per triangle
  TBox3D Box = TBox3D::Empty();
};

// Lays out Rings + 1 rows of Segments vertices from pole to pole. A pole row holds 1000 copies of
// practically one point, which keeps the index arithmetic uniform.
TMesh MakeSphere() {
  TMesh R;
  for (int I = 0; I <= Rings; ++I)
    for (int J = 0; J < Segments; ++J) {
      const float Theta = 3.14159265f * I / Rings, Phi = 6.2831853f * J / Segments;
      // The radius stays within 9.7 to 10.3. At both poles sin(7 * Theta) vanishes, so the bump
      // cannot pull the copies of the pole apart.
      const float Radius = 10 + 0.3f * std::sin(7 * Theta) * std::cos(11 * Phi);
      const TVector3 P{Radius * std::sin(Theta) * std::cos(Phi), Radius * std::sin(Theta) * std::sin(Phi),
                       Radius * std::cos(Theta)};
      R.Vertices.push_back(P);
      R.Box.IncludePoint(P);
    }
  for (int I = 0; I < Rings; ++I)
    for (int J = 0; J < Segments; ++J) {
      // The modulo joins the last column to the first, so the seam needs no duplicate vertices:
      // for I = 1, J = 999 the corners are A = 1999, B = 1000, C = 2999, D = 2000.
      const int32_t A = I * Segments + J, B = I * Segments + (J + 1) % Segments;
      const int32_t C = A + Segments, D = B + Segments;
      // At the first pole A and B coincide, and at the last one C and D do, so one triangle of
      // each quad there would have no area and is left out.
      if (I > 0) R.Indices.insert(R.Indices.end(), {A, C, B});
      if (I < Rings - 1) R.Indices.insert(R.Indices.end(), {B, C, D});
    }
  return R;
}

TMesh MakeTerrain() {
  TMesh R;
    const int N = Cells + 1;
    R.Vertices.reserve(static_cast<size_t>(N) * N);
    for (int Y = 0; Y < N; ++Y)
      for (int X = 0; X < N; ++X) {
        // A grid step of 0.1 makes the terrain 70.7 wide each way, while its height stays within
        // 2.5 of zero.
        const float FX = X * 0.1f, FY = Y * 0.1f;
        const TVector3 P{FX, FY, 2 * std::sin(FX * 0.37f) * std::cos(FY * 0.23f) + 0.5f * std::sin(FX * 2.1f + FY)};
        R.Vertices.push_back(P);
        R.Box.IncludePoint(P);
      }
    R.Indices.reserve(static_cast<size_t>(Cells) * Cells * 6);
    for (int Y = 0; Y < Cells; ++Y)
      for (int X = 0; X < Cells; ++X) {
        // Rows are N = Cells + 1 vertices long, not Cells. For X = 0, Y = 1 the corners are 708,
        // 709, 1417 and 1416, and both triangles share the diagonal 708 to 1417.
        const int32_t I = Y * N + X;
        for (int32_t V : {I, I + 1, I + N + 1, I, I + N + 1, I + N}) R.Indices.push_back(V);
      }
  return R;
}

// The first call builds both meshes, whichever Kind is asked for, and they then live until the
// program exits. Bullet's index array relies on that, as it points into them.
const TMesh& Mesh(int Kind) {
  static const TMesh Sphere = MakeSphere();
  static const TMesh Terrain = MakeTerrain();
  return Kind == 0 ? Sphere : Terrain;
}

struct TRay {
  TVector3 Origin, Direction;
};

// Origins anywhere in the mesh's box raised by 10 above it, directions uniform on the sphere
// (a fixed generator, so both peers meet the same rays).
std::vector<TRay> MakeRays(int Kind) {
  std::vector<TRay> R;
    uint64_t State = 12345;
    auto Next = [&State] {
      // The unsigned multiplication wraps modulo 2^64, which is the modulus of this linear
      // congruential generator.
      State = State * 6364136223846793005ULL + 1442695040888963407ULL;
      // Takes the top 24 bits, as many as a float holds exactly, so the quotient is at least 0 and
      // stays below 1 without rounding up to it.
      return static_cast<float>((State >> 40) & 0xFFFFFF) / 16777216.0f;
    };
    const TBox3D& B = Mesh(Kind).Box;
    for (int I = 0; I < Rays; ++I) {
      // Braced initializers are evaluated left to right, so the draws go to X, Y and Z in that
      // fixed order; moving them into function arguments would lose this guarantee.
      const TVector3 O{B.Data[0].X + Next() * B.SizeX(), B.Data[0].Y + Next() * B.SizeY(),
                       B.Data[0].Z + Next() * (B.SizeZ() + 10)};
      // A uniform Z with a uniform angle around the axis gives a uniform direction of unit length.
      // A draw of 0.25 gives Z = -0.5 and S = 0.866; Z never leaves -1 to 1, so the root stays
      // real.
      const float Z = 2 * Next() - 1, A = 6.2831853f * Next(), S = std::sqrt(1 - Z * Z);
      R.push_back({O, {S * std::cos(A), S * std::sin(A), Z}});
    }
  return R;
}

const std::vector<TRay>& RandomRays(int Kind) {
  static const std::vector<TRay> Sphere = MakeRays(0);
  static const std::vector<TRay> Terrain = MakeRays(1);
  return Kind == 0 ? Sphere : Terrain;
}

// Inserts the triangles one at a time, so the build benchmark measures incremental insertion into
// a tree whose root box is known beforehand.
std::unique_ptr<TTriangleOctree> BuildOctree(int Kind) {
  const TMesh& M = Mesh(Kind);
  auto Octree = std::make_unique<TTriangleOctree>(TOctreeLimits{}, M.Box);
  const size_t Count = M.Indices.size() / 3;
  Octree->Triangles().SetCapacity(static_cast<int64_t>(Count));
  // All triangles share these value-initialized normals and texture coordinates; only their
  // positions differ.
  const TTriangle3 Normal{};
  const TTriangle4 TexCoord{};
  for (size_t T = 0; T < Count; ++T) {
    const int32_t* I = &M.Indices[T * 3];
    Octree->AddItemTriangle(nullptr, Triangle3(M.Vertices[I[0]], M.Vertices[I[1]], M.Vertices[I[2]]), Normal,
                            TexCoord, TFaceIndex{});
  }
  return Octree;
}

// The shape keeps a plain pointer to the array, so the array must outlive it. Members are
// destroyed in reverse order, hence Shape is declared last.
struct TBulletMesh {
  std::unique_ptr<btTriangleIndexVertexArray> Array;
  std::unique_ptr<btBvhTriangleMeshShape> Shape;
};

TBulletMesh BuildBullet(int Kind) {
  const TMesh& M = Mesh(Kind);
  TBulletMesh R;
  // Bullet reads the mesh's own vectors in place through the two strides; the casts only satisfy
  // its non-const parameters. Passing X as btScalar requires a Bullet built with single precision.
  R.Array = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(M.Indices.size() / 3), const_cast<int*>(M.Indices.data()), 3 * static_cast<int>(sizeof(int32_t)),
      static_cast<int>(M.Vertices.size()), const_cast<btScalar*>(&M.Vertices[0].X), static_cast<int>(sizeof(TVector3)));
  // The two flags ask for quantized node boxes and for building the tree right in the constructor,
  // so this line holds most of the work being timed.
  R.Shape = std::make_unique<btBvhTriangleMeshShape>(R.Array.get(), true, true);
  return R;
}

// The closest hit of a ray through Bullet's triangle ray callback.
struct TClosestCallback : btTriangleRaycastCallback {
  using btTriangleRaycastCallback::btTriangleRaycastCallback;
  bool Hit = false;
  btScalar reportHit(const btVector3&, btScalar HitFraction, int, int) override {
    Hit = true;
    return HitFraction;  // later triangles must be nearer
  }
};

// Long enough to cross the whole box from anywhere in it.
float RayLength(int Kind) {
  const TBox3D& B = Mesh(Kind).Box;
  // An origin lies at most 10 above the box, so no point of the box is farther than the diagonal
  // plus 10; doubling leaves a margin.
  return 2 * (B.Diagonal() + 10);
}

void BM_OctreeBuild(benchmark::State& State) {
  const int Kind = static_cast<int>(State.range(0));
  // Forces the meshes into existence before the memory measurement and the clock start; otherwise
  // the first repetition would pay for them.
  Mesh(Kind);
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    auto Octree = BuildOctree(Kind);
    benchmark::DoNotOptimize(Octree.get());
    State.PauseTiming();
    // Freed while the clock is stopped, so the time covers building and not tearing down.
    Octree.reset();
    State.ResumeTiming();
  }
  Memory.Report(State);
}
BENCHMARK(BM_OctreeBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void BM_BulletBvhBuild(benchmark::State& State) {
  const int Kind = static_cast<int>(State.range(0));
  Mesh(Kind);
  bench::TFreshMemory Memory;
  for (auto _ : State) {
    TBulletMesh B = BuildBullet(Kind);
    benchmark::DoNotOptimize(B.Shape.get());
    State.PauseTiming();
    B.Shape.reset();
    State.ResumeTiming();
  }
  Memory.Report(State);
}
BENCHMARK(BM_BulletBvhBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void BM_OctreeRays(benchmark::State& State) {
  const int Kind = static_cast<int>(State.range(0));
  auto Octree = BuildOctree(Kind);
  const std::vector<TRay>& R = RandomRays(Kind);
  int Hits = 0;
  for (auto _ : State) {
    // Reset on each pass, so the counter reports the hits of one pass over the rays however many
    // iterations run.
    Hits = 0;
    for (const TRay& Ray : R) {
      float Distance;
      if (Octree->RayCollision(Distance, Ray.Origin, Ray.Direction, true, nullptr, false)) ++Hits;
    }
    benchmark::DoNotOptimize(Hits);
  }
  State.counters["hits"] = Hits;
  // The counter is a running total, so the tests are taken as a difference over a second, untimed
  // pass: 2,500,000 more tests would give 25 per ray.
  const uint64_t Before = TriangleCollisionTestsCounter;
  for (const TRay& Ray : R) {
    float Distance;
    Octree->RayCollision(Distance, Ray.Origin, Ray.Direction, true, nullptr, false);
  }
  State.counters["tests_per_ray"] = static_cast<double>(TriangleCollisionTestsCounter - Before) / Rays;
  State.counters["leaves"] = static_cast<double>(Octree->TotalLeafNodes);
  State.counters["leaf_items"] = static_cast<double>(Octree->TotalItemsInLeafs);
}
BENCHMARK(BM_OctreeRays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void BM_BulletRays(benchmark::State& State) {
  const int Kind = static_cast<int>(State.range(0));
  TBulletMesh B = BuildBullet(Kind);
  const std::vector<TRay>& R = RandomRays(Kind);
  const float Length = RayLength(Kind);
  int Hits = 0;
  for (auto _ : State) {
    Hits = 0;
    for (const TRay& Ray : R) {
      const btVector3 From(Ray.Origin.X, Ray.Origin.Y, Ray.Origin.Z);
      const TVector3 End = Ray.Origin + Ray.Direction * Length;
      const btVector3 To(End.X, End.Y, End.Z);
      // A new callback for each ray, because Hit and the nearest fraction so far stay in the
      // object and would carry over to the next ray.
      TClosestCallback Callback(From, To);
      B.Shape->performRaycast(&Callback, From, To);
      if (Callback.Hit) ++Hits;
    }
    benchmark::DoNotOptimize(Hits);
  }
  State.counters["hits"] = Hits;
}
BENCHMARK(BM_BulletRays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

TAVREL_BENCHMARK_MAIN()
