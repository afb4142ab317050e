// The proxy (an IndexedQuadSet with its own Coordinate and TextureCoordinate) of a 16 x 16
// NurbsPatchSurface of order 4 tessellated 128 x 128, beside a bare loop that evaluates the same
// endpoint-uniform basis (the same Cox-de Boor triangle) over flat arrays and writes the same
// points, texture points and quad indices into std::vectors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesNURBS.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"

using namespace tavrel;

namespace {

constexpr int32_t Dim = 16, Order = 4, Samples = 128;

std::vector<TVector3> ControlPoints() {
  std::vector<TVector3> P;
  for (int32_t J = 0; J < Dim; ++J)
    for (int32_t I = 0; I < Dim; ++I)
      P.emplace_back(float(I), std::sin(float(I) * 0.7f) * std::cos(float(J) * 0.4f), float(J));
  return P;
}

void BM_NurbsPatchSurfaceProxy(benchmark::State& State) {
  auto* Surface = new TNurbsPatchSurfaceNode();
  auto* Coord = new TCoordinateNode();
  Coord->FdPoint->Items().AssignArray(ControlPoints());
  Surface->FdControlPoint->SetValue(Coord);
  Surface->FdUDimension->SetValue(Dim);
  Surface->FdVDimension->SetValue(Dim);
  Surface->FdUOrder->SetValue(Order);
  Surface->FdVOrder->SetValue(Order);
  Surface->FdUTessellation->SetValue(Samples - 1);
  Surface->FdVTessellation->SetValue(Samples - 1);
  TX3DGraphTraverseState TraverseState;
  for (auto _ : State) {
    TX3DGraphTraverseState* S = &TraverseState;
    TAbstractGeometryNode* Proxy = Surface->Proxy(S);
    benchmark::DoNotOptimize(Proxy);
    delete Proxy;
  }
  delete Surface;
}
BENCHMARK(BM_NurbsPatchSurfaceProxy)->Unit(benchmark::kMillisecond);

// The knot 0 (Order times), 1 .. Dim - Order, Dim - Order + 1 (Order times), divided to 0 .. 1.
std::vector<double> BareKnot() {
  std::vector<double> K(size_t(Dim + Order));
  const double L = double(Dim - Order + 1);
  for (int32_t I = 0; I < Dim + Order; ++I)
    K[size_t(I)] = I < Order ? 0 : I >= Dim ? 1 : double(I - Order + 1) / L;
  return K;
}

// Fills N with the Order basis values at U and returns the span.
int32_t BareBasis(const std::vector<double>& K, double U, double* N) {
  int32_t Span = Order - 1;
  if (U >= K[size_t(Dim + Order - 1)])
    Span = Dim - 1;
  else
    while (Span + 1 < Dim && K[size_t(Span + 1)] <= U) ++Span;
  double Left[Order], Right[Order];
  N[0] = 1;
  for (int32_t J = 1; J < Order; ++J) {
    Left[J] = U - K[size_t(Span + 1 - J)];
    Right[J] = K[size_t(Span + J)] - U;
    double Saved = 0;
    for (int32_t R = 0; R < J; ++R) {
      const double D = Right[R + 1] + Left[J - R];
      const double T = D != 0 ? N[R] / D : 0;
      N[R] = Saved + Right[R + 1] * T;
      Saved = Left[J - R] * T;
    }
    N[J] = Saved;
  }
  return Span;
}

void BM_BareNurbsBasis(benchmark::State& State) {
  const std::vector<TVector3> CP = ControlPoints();
  std::vector<float> Flat;
  for (const TVector3& P : CP) Flat.insert(Flat.end(), {P.X, P.Y, P.Z});
  const std::vector<double> K = BareKnot();
  for (auto _ : State) {
    std::vector<TVector3> P(size_t(Samples) * Samples);
    std::vector<TVector2> T(size_t(Samples) * Samples);
    std::vector<int32_t> I(size_t(Samples - 1) * (Samples - 1) * 4);
    const double Step = 1.0 / double(Samples - 1);
    for (int32_t B = 0; B < Samples; ++B) {
      double NV[Order];
      const int32_t SV = BareBasis(K, double(float(B * Step)), NV) - Order + 1;
      for (int32_t A = 0; A < Samples; ++A) {
        double NU[Order];
        const int32_t SU = BareBasis(K, double(float(A * Step)), NU) - Order + 1;
        float X = 0, Y = 0, Z = 0;
        for (int32_t J = 0; J < Order; ++J)
          for (int32_t Q = 0; Q < Order; ++Q) {
            const float F = float(NU[Q] * NV[J]);
            const float* C = &Flat[size_t((SU + Q) + (SV + J) * Dim) * 3];
            X += C[0] * F, Y += C[1] * F, Z += C[2] * F;
          }
        P[size_t(A + B * Samples)] = TVector3(X, Y, Z);
        T[size_t(A + B * Samples)] = TVector2(float(A) / float(Samples - 1), float(B) / float(Samples - 1));
      }
    }
    int32_t* Out = I.data();
    for (int32_t A = 1; A < Samples; ++A)
      for (int32_t B = 1; B < Samples; ++B) {
        *Out++ = A + B * Samples, *Out++ = A - 1 + B * Samples;
        *Out++ = A - 1 + (B - 1) * Samples, *Out++ = A + (B - 1) * Samples;
      }
    benchmark::DoNotOptimize(P.data());
    benchmark::DoNotOptimize(T.data());
    benchmark::DoNotOptimize(I.data());
  }
}
BENCHMARK(BM_BareNurbsBasis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
