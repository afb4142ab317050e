// The proxy (an IndexedTriangleSet with its own Coordinate and TextureCoordinate) of a 512 x 512
// ElevationGrid, beside a bare loop writing the same points, texture points and split indices into
// std::vectors. The grid's normals come from the renderer's normal generation in both cases, so
// neither side makes them here.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"

using namespace tavrel;

namespace {

constexpr int32_t Size = 512;

std::vector<float> Heights() {
  std::vector<float> H(size_t(Size) * Size);
  for (int32_t Z = 0; Z < Size; ++Z)
    for (int32_t X = 0; X < Size; ++X) H[size_t(Z) * Size + X] = std::sin(float(X) * 0.1f) * std::cos(float(Z) * 0.07f);
  return H;
}

void BM_ElevationGridProxy(benchmark::State& State) {
  auto* Grid = new TElevationGridNode();
  Grid->FdXDimension->SetValue(Size);
  Grid->FdZDimension->SetValue(Size);
  Grid->FdHeight->Items().AddRange(Heights());
  TX3DGraphTraverseState TraverseState;
  for (auto _ : State) {
    TX3DGraphTraverseState* S = &TraverseState;
    TAbstractGeometryNode* Proxy = Grid->Proxy(S);
    benchmark::DoNotOptimize(Proxy);
    delete Proxy;
  }
  delete Grid;
}
BENCHMARK(BM_ElevationGridProxy)->Unit(benchmark::kMillisecond);

void BM_BareGrid(benchmark::State& State) {
  const std::vector<float> H = Heights();
  for (auto _ : State) {
    std::vector<TVector3> P(size_t(Size) * Size);
    std::vector<TVector2> T(size_t(Size) * Size);
    std::vector<int32_t> I(size_t(Size - 1) * (Size - 1) * 6);
    for (int32_t Z = 0; Z < Size; ++Z)
      for (int32_t X = 0; X < Size; ++X) {
        const size_t K = size_t(Z) * Size + X;
        P[K] = TVector3(float(X), H[K], float(Z));
        T[K] = TVector2(float(X) / float(Size - 1), float(Z) / float(Size - 1));
      }
    int32_t* Out = I.data();
    for (int32_t Z = 1; Z < Size; ++Z)
      for (int32_t X = 1; X < Size; ++X) {
        const int32_t A = (Z - 1) * Size + X, B = A - 1, C = Z * Size + X - 1, D = C + 1;
        if ((P[size_t(A)] - P[size_t(C)]).LengthSqr() <= (P[size_t(B)] - P[size_t(D)]).LengthSqr()) {
          *Out++ = A, *Out++ = B, *Out++ = C, *Out++ = C, *Out++ = D, *Out++ = A;
        } else {
          *Out++ = A, *Out++ = B, *Out++ = D, *Out++ = B, *Out++ = C, *Out++ = D;
        }
      }
    benchmark::DoNotOptimize(P.data());
    benchmark::DoNotOptimize(T.data());
    benchmark::DoNotOptimize(I.data());
  }
}
BENCHMARK(BM_BareGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
