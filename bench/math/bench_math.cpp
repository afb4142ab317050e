// The same work with the engine's math and with glm, side by side: 4x4 products, transforming
// points, 4x4 inverses, quaternion to matrix. glm serves only as the yardstick here.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "math/TavrelQuaternions.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectors.h"

using namespace tavrel;

namespace {

// Runs four matrix, point and quaternion operations through paired kernels, one for the engine and
// one for glm. The inputs are generated once with the engine's types and converted for glm before
// timing starts, so both sides compute on the same values. Run() allocates the output, times the
// kernel over the whole array and reports the items processed.
constexpr size_t MatrixCount = 4096;
constexpr size_t PointCount = 1000000;

// Guards the memcpy conversions below. It compares sizes only; they also depend on both libraries
// storing the elements in the same order.
static_assert(sizeof(glm::mat4) == sizeof(TMatrix4) && sizeof(glm::vec3) == sizeof(TVector3));

// Random affine transforms with a perspective-free bottom row, invertible.
const std::vector<TMatrix4>& Matrices() {
  static const std::vector<TMatrix4> M = [] {
    std::mt19937 Rng(12345);
    // Scale factors of at least 0.5 keep the determinant at 0.125 or more, so an inverse exists.
    // Adding 1.5 to the axis Z puts it in 0.5..2.5, which rules out a zero axis.
    std::uniform_real_distribution<float> D(-1, 1), S(0.5f, 4);
    std::vector<TMatrix4> R(MatrixCount);
    for (TMatrix4& X : R)
      X = TranslationMatrix({D(Rng) * 10, D(Rng) * 10, D(Rng) * 10}) *
          RotationMatrixRad(D(Rng) * 3, {D(Rng), D(Rng), D(Rng) + 1.5f}) * ScalingMatrix({S(Rng), S(Rng), S(Rng)});
    return R;
  }();
  return M;
}

// T must have the size of TMatrix4, because the byte count comes from the source type while the
// storage is made of T.
template <class T>
std::vector<T> AsGlm(const std::vector<TMatrix4>& M) {
  std::vector<T> R(M.size());
  std::memcpy(static_cast<void*>(R.data()), M.data(), M.size() * sizeof(TMatrix4));
  return R;
}

const std::vector<TVector3>& Points() {
  static const std::vector<TVector3> P = [] {
    std::mt19937 Rng(54321);
    std::uniform_real_distribution<float> D(-100, 100);
    std::vector<TVector3> R(PointCount);
    for (TVector3& X : R) X = {D(Rng), D(Rng), D(Rng)};
    return R;
  }();
  return P;
}

// As many quaternions as matrices. The 1.5 added to Z again keeps the axis away from zero length.
const std::vector<TQuaternion>& Quaternions() {
  static const std::vector<TQuaternion> Q = [] {
    std::mt19937 Rng(999);
    std::uniform_real_distribution<float> D(-1, 1);
    std::vector<TQuaternion> R(MatrixCount);
    for (TQuaternion& X : R) X = QuaternionFromAxisAngle({D(Rng), D(Rng), D(Rng) + 1.5f}, D(Rng) * 3, true);
    return R;
  }();
  return Q;
}

// The kernels: one loop each, kept out of line so that both libraries get the same treatment.
#define KERNEL __attribute__((noinline))

// Each product needs a right neighbour, so 4096 inputs give 4095 products and the last output is
// not written. Writing the bound as I + 1 < N also keeps N = 0 from wrapping around, as N - 1
// would.
KERNEL void ProductsTavrel(const TMatrix4* A, TMatrix4* C, size_t N) {
  for (size_t I = 0; I + 1 < N; ++I) C[I] = A[I] * A[I + 1];
}
KERNEL void ProductsGlm(const glm::mat4* A, glm::mat4* C, size_t N) {
  for (size_t I = 0; I + 1 < N; ++I) C[I] = A[I] * A[I + 1];
}
KERNEL void PointsTavrel(const TMatrix4& M, const TVector3* P, TVector3* Out, size_t N) {
  for (size_t I = 0; I < N; ++I) Out[I] = M.TransformPoint(P[I]);
}
KERNEL void PointsGlm(const glm::mat4& M, const glm::vec3* P, glm::vec3* Out, size_t N) {
  // With w = 1 the translation takes part. The resulting w is dropped without a division, which is
  // right only for affine matrices such as those from Matrices().
  for (size_t I = 0; I < N; ++I) Out[I] = glm::vec3(M * glm::vec4(P[I], 1.0f));
}
KERNEL void InversesTavrel(const TMatrix4* A, TMatrix4* C, size_t N) {
  // The result of TryInverse() is ignored, since the inputs are built to be invertible.
  for (size_t I = 0; I < N; ++I) A[I].TryInverse(C[I]);
}
KERNEL void InversesGlm(const glm::mat4* A, glm::mat4* C, size_t N) {
  for (size_t I = 0; I < N; ++I) C[I] = glm::inverse(A[I]);
}
KERNEL void QuaternionsTavrel(const TQuaternion* Q, TMatrix4* C, size_t N) {
  for (size_t I = 0; I < N; ++I) C[I] = Q[I].ToRotationMatrix();
}
KERNEL void QuaternionsGlm(const glm::quat* Q, glm::mat4* C, size_t N) {
  for (size_t I = 0; I < N; ++I) C[I] = glm::mat4_cast(Q[I]);
}

// TIn and TOut are named by the caller and only the kernel type is deduced. Out is allocated once,
// before the loop, so allocation is not timed; DoNotOptimize() and ClobberMemory() together keep
// the compiler from discarding the writes to it.
template <class TIn, class TOut, class TFn>
void Run(benchmark::State& State, const std::vector<TIn>& In, TFn&& Kernel) {
  std::vector<TOut> Out(In.size());
  for (auto _ : State) {
    Kernel(In.data(), Out.data(), In.size());
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(In.size()));
}

// --- 4x4 products: C[i] = A[i] * A[i + 1]

void BM_MatrixProduct_Tavrel(benchmark::State& State) { Run<TMatrix4, TMatrix4>(State, Matrices(), ProductsTavrel); }
void BM_MatrixProduct_Glm(benchmark::State& State) {
  // The converted vector is a temporary that lives until Run() returns, so the pointers the kernel
  // receives stay valid.
  Run<glm::mat4, glm::mat4>(State, AsGlm<glm::mat4>(Matrices()), ProductsGlm);
}
BENCHMARK(BM_MatrixProduct_Tavrel);
BENCHMARK(BM_MatrixProduct_Glm);

// --- transforming 1,000,000 points by one affine matrix

void BM_TransformPoints_Tavrel(benchmark::State& State) {
  // Both point benchmarks take matrix 7, so they apply the same transform. The lambda binds it,
  // because Run() calls a kernel with only input, output and count.
  const TMatrix4 M = Matrices()[7];
  Run<TVector3, TVector3>(State, Points(),
                          [&](const TVector3* P, TVector3* Out, size_t N) { PointsTavrel(M, P, Out, N); });
}
void BM_TransformPoints_Glm(benchmark::State& State) {
  std::vector<glm::vec3> P(Points().size());
  std::memcpy(static_cast<void*>(P.data()), Points().data(), P.size() * sizeof(glm::vec3));
  glm::mat4 M;
  std::memcpy(static_cast<void*>(&M), &Matrices()[7], sizeof(M));
  Run<glm::vec3, glm::vec3>(State, P, [&](const glm::vec3* In, glm::vec3* Out, size_t N) { PointsGlm(M, In, Out, N); });
}
BENCHMARK(BM_TransformPoints_Tavrel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformPoints_Glm)->Unit(benchmark::kMillisecond);

// --- 4x4 inverses

void BM_MatrixInverse_Tavrel(benchmark::State& State) { Run<TMatrix4, TMatrix4>(State, Matrices(), InversesTavrel); }
void BM_MatrixInverse_Glm(benchmark::State& State) {
  Run<glm::mat4, glm::mat4>(State, AsGlm<glm::mat4>(Matrices()), InversesGlm);
}
BENCHMARK(BM_MatrixInverse_Tavrel);
BENCHMARK(BM_MatrixInverse_Glm);

// --- quaternion to rotation matrix

void BM_QuaternionToMatrix_Tavrel(benchmark::State& State) {
  Run<TQuaternion, TMatrix4>(State, Quaternions(), QuaternionsTavrel);
}
void BM_QuaternionToMatrix_Glm(benchmark::State& State) {
  std::vector<glm::quat> Q(Quaternions().size());
  for (size_t I = 0; I < Q.size(); ++I) {
    const TQuaternion& S = Quaternions()[I];
    // Built component by component, as this glm constructor takes W first; a byte copy would
    // depend on how each library orders the four values in memory.
    Q[I] = glm::quat(S.W, S.X, S.Y, S.Z);
  }
  Run<glm::quat, glm::mat4>(State, Q, QuaternionsGlm);
}
BENCHMARK(BM_QuaternionToMatrix_Tavrel);
BENCHMARK(BM_QuaternionToMatrix_Glm);

}  // namespace

// Expands to a main() that runs the benchmarks registered in the program, so nothing linked with
// this file may define another one.
BENCHMARK_MAIN();
