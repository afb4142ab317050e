// NURBS evaluation (the Cox-de Boor triangle over a bisection span search) and the NURBS proxies.
#include "x3d/nodes/TavrelInternalNurbs.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

// Fills Knot in place unless it already holds Dimension + Order entries. Worked case for
// nkEndpointUniform with 5 points of order 3: the first three entries are 0, the last three are 5
// - 3 + 1 = 3, the middle ones 1 and 2, and dividing by 3 gives 0 0 0 1/3 2/3 1 1 1.
void NurbsKnotIfNeeded(TDoubleList& Knot, int32_t Dimension, int32_t Order, TNurbsKnotKind Kind) {
  const int64_t N = Dimension, K = Order;
  // Only the count decides. A knot of the right length is kept even if its values are unsorted,
  // and one of any other length, empty included, is replaced entirely.
  if (Knot.Count() == N + K) return;
  // Neighbouring Bezier segments share an end point, so N - 1 must be a multiple of K - 1: order 4
  // accepts 4, 7 or 10 points and throws for 6. K < 2 is tested first to keep the modulo from
  // dividing by zero.
  if (Kind == nkPiecewiseBezier && (K < 2 || N < 1 || (N - 1) % (K - 1) != 0))
    throw EInvalidPiecewiseBezierCount(
        Format("Invalid NURBS curve control points count (%d) for a piecewise Bezier curve with order %d", Dimension,
               Order));
  // Both throws come before SetCount, so a refused call leaves the caller's knot as it was.
  if (Kind != nkUniform && Kind != nkEndpointUniform && Kind != nkPiecewiseBezier)
    throw EInternalError("NurbsKnotIfNeeded 594");
  Knot.SetCount(std::max<int64_t>(0, N + K));
  double* Kn = Knot.begin();
  switch (Kind) {
    case nkUniform:
      for (int64_t I = 0; I < N + K; ++I) Kn[I] = double(I);
      break;
    case nkEndpointUniform: {
      // A curve with fewer points than its order has no positive length to divide by: such
      // input is refused by the nodes before it gets here, the knot then stays undivided.
      for (int64_t I = 0; I < K && I < N + K; ++I) Kn[I] = 0;
      for (int64_t I = 0; I < K && N + I >= 0 && N + I < N + K; ++I) Kn[N + I] = double(N - K + 1);
      for (int64_t I = K; I < N; ++I) Kn[I] = double(I - K + 1);
      const double Length = double(N - K + 1);
      if (Length > 0)
        for (int64_t I = 0; I < N + K; ++I) Kn[I] /= Length;
      break;
    }
    case nkPiecewiseBezier: {
      // With 7 points of order 4 there are 2 segments and the knot is 0 0 0 0 1 1 1 2 2 2 2. It is
      // not scaled to 1, so the parameter runs from 0 to Segments.
      const int64_t Segments = (N - 1) / (K - 1);
      for (int64_t I = 0; I < K; ++I) {
        Kn[I] = 0;
        Kn[N + I] = double(Segments);
      }
      // The integer division repeats each inner knot K - 1 times, which is what separates the
      // Bezier segments.
      for (int64_t I = K; I < N; ++I) Kn[I] = double((I - K) / (K - 1) + 1);
      break;
    }
  }
}

// Returns the number of samples along one direction, not of segments. A positive value is a
// segment count, a negative one counts segments per control point, and 0 acts like -2. For 5
// control points, 10 gives 11 samples, -3 gives 16 and 0 gives 11.
int32_t ActualTessellation(int32_t Tessellation, int32_t Dimension) {
  // In 64 bits, clamped: a file cannot overflow the sample count.
  int64_t R;
  if (Tessellation > 0)
    R = int64_t(Tessellation) + 1;
  else if (Tessellation < 0)
    R = -int64_t(Tessellation) * Dimension + 1;
  else
    R = 2 * int64_t(Dimension) + 1;
  return int32_t(std::clamp<int64_t>(R, INT32_MIN, INT32_MAX));
}

// TNurbsBasisCalculator ----------------------------------------------------------------------

TNurbsBasisCalculator::TNurbsBasisCalculator(int32_t ControlPointsCount, int32_t Order, const TDoubleList& Knot)
    : FControlPointsCount(ControlPointsCount),
      FOrder(Order),
      FKnot(Knot.begin()),
      FBasis(size_t(std::max(Order, 1))),
      FLeft(size_t(std::max(Order, 1))),
      FRight(size_t(std::max(Order, 1))) {}

// Finds the knot interval around U. The result S means that control points S - Order + 1 to S
// shape the curve there. The knot is read through a raw pointer taken in the constructor, so the
// list must not be resized or destroyed while the calculator is in use.
int32_t TNurbsBasisCalculator::FindSpan(double U) {
  const double* Kn = FKnot;
  // Successive samples mostly fall in the same span, so the previous one is tried first. Both ends
  // are inclusive: with knot 0 0 0 1 2 3 3 3 and order 3, U = 1 gives span 2 after a call with 0.5
  // but span 3 after one with 1.5.
  if (FLastSpan != -1 && Kn[FLastSpan] <= U && U <= Kn[FLastSpan + 1]) return FLastSpan;
  int32_t Span;
  // U is not clamped itself: beyond the last knot, the polynomial of the last span is simply
  // continued.
  if (U >= Kn[FControlPointsCount + FOrder - 1]) {
    Span = FControlPointsCount - 1;
  } else {
    // Example with knot 0 0 0 1 2 3 3 3, order 3, 5 points and U = 0.5: Low 2, High 5, Mid 3.
    // Since Kn[3] = 1 is above U, High becomes 3, the gap is 1 and the span is 2.
    int32_t Low = FOrder - 1, High = FControlPointsCount, Mid = (Low + High) / 2;
    for (;;) {
      if (Kn[Mid] <= U && U <= Kn[Mid + 1]) {
        Span = Mid;
        break;
      }
      if (Kn[Mid] > U)
        High = Mid;
      else
        Low = Mid;
      // Once Low and High are neighbours, Mid rounds down to Low and the range could stop
      // shrinking, so the loop has to end here.
      if (High - Low <= 1) {
        Span = Kn[High] < U ? High : Low;
        break;
      }
      Mid = (Low + High) / 2;
    }
  }
  // Unsorted knots can lead the bisection outside the spans that have Order control points.
  Span = std::clamp(Span, FOrder - 1, FControlPointsCount - 1);
  // Stored after the clamp, so the shortcut at the top reads Kn[FLastSpan + 1] inside the knot on
  // the next call.
  FLastSpan = Span;
  return Span;
}

// Computes the Order basis values that can be nonzero at U and returns their span; N[I] belongs to
// control point Span - Order + 1 + I. The values stay in FBasis until a call with another U
// overwrites them.
int32_t TNurbsBasisCalculator::BasisFunctions(double U) {
  // A surface sampled row by row asks for the same V at every point of a row.
  if (FBasisSpan != -1 && U == FBasisU) return FBasisSpan;
  const int32_t Span = FindSpan(U);
  FBasisSpan = Span;
  FBasisU = U;
  const double* Kn = FKnot;
  double* N = FBasis.data();
  double* Left = FLeft.data();
  double* Right = FRight.data();
  N[0] = 1;
  // Pass J raises the degree from J - 1 to J in place. For knot 0 0 0 1 2 3 3 3, order 3 and U =
  // 0.5, the values go from 1 to 0.5 0.5 and then to 0.25 0.625 0.125, which again sum to 1.
  for (int32_t J = 1; J < FOrder; ++J) {
    Left[J] = U - Kn[Span + 1 - J];
    Right[J] = Kn[Span + J] - U;
    double Saved = 0;
    for (int32_t R = 0; R < J; ++R) {
      // A term over equal knots (a zero-length interval) contributes nothing.
      const double Denominator = Right[R + 1] + Left[J - R];
      const double Temp = Denominator != 0 ? N[R] / Denominator : 0;
      N[R] = Saved + Right[R + 1] * Temp;
      // Each old value splits between two neighbours. Saved carries the second share into the next
      // round, because N[R] has just been overwritten.
      Saved = Left[J - R] * Temp;
    }
    N[J] = Saved;
  }
  return Span;
}

namespace {

// The tangent of rule "forward difference in the first half, backward in the second" over a
// knot range; normalised unless exactly zero.
template <typename TEval>
TVector3 NurbsDifferenceTangent(double U, double First, double Last, const TEval& Eval) {
  // The step is 1% of the knot range, and its direction keeps the second sample inside that range:
  // over 0 to 1, U = 0.2 compares 0.2 with 0.21, and U = 0.9 compares 0.89 with 0.9.
  const double D = (Last - First) * 0.01, M = (First + Last) / 2;
  const TVector3 T = U < M ? Eval(U + D) - Eval(U) : Eval(U) - Eval(U - D);
  return T.IsPerfectlyZero() ? T : T.Normalize();
}

}  // namespace

// TNurbsCurveCalculator ----------------------------------------------------------------------

TNurbsCurveCalculator::TNurbsCurveCalculator(const TVector3List& Points, int32_t Order, const TDoubleList& Knot,
                                             const TDoubleList& Weight)
    : FPoints(Points),
      FOrder(Order),
      FKnot(Knot),
      FWeight(Weight),
      FRational(Weight.Count() == Points.Count()),
      FBasis(int32_t(Points.Count()), Order, Knot) {}

// Needs at least FOrder control points and a knot of point count + FOrder entries, since nothing
// is checked here.
TVector3 TNurbsCurveCalculator::Point(double U) {
  const int32_t Span = FBasis.BasisFunctions(U);
  const double* N = FBasis.Basis();
  const int32_t First = Span - (FOrder - 1);
  const TVector3* P = FPoints.begin() + First;
  TVector3 R(0, 0, 0);
  for (int32_t I = 0; I < FOrder; ++I) R = R + P[I] * float(N[I]);
  // The points were summed without their weights, so a weighted list is taken as already
  // multiplied: a stored (4, 0, 0) with weight 2 stands for (2, 0, 0). NurbsBoxOf divides by the
  // same convention.
  if (FRational) {
    const double* W = FWeight.begin() + First;
    double Sum = 0;
    for (int32_t I = 0; I < FOrder; ++I) Sum += N[I] * W[I];
    // A zero weight sum has no point to divide to: the sum stays as it is.
    if (Sum != 0) R = R * float(1 / Sum);
  }
  return R;
}

TVector3 TNurbsCurveCalculator::GetPoint(float U, TVector3* Tangent) {
  const TVector3 R = Point(double(U));
  // The tangent samples go through the same basis buffer as the point, so R is finished first. X
  // is rounded to float to match the precision of U.
  if (Tangent)
    *Tangent = NurbsDifferenceTangent(double(U), FKnot.First(), FKnot.Last(),
                                      [this](double X) { return Point(double(float(X))); });
  return R;
}

// TNurbsSurfaceCalculator --------------------------------------------------------------------

TNurbsSurfaceCalculator::TNurbsSurfaceCalculator(const TVector3List& Points, int32_t UDimension, int32_t VDimension,
                                                 int32_t UOrder, int32_t VOrder, const TDoubleList& UKnot,
                                                 const TDoubleList& VKnot, const TDoubleList& Weight)
    : FPoints(Points),
      FUDimension(UDimension),
      FVDimension(VDimension),
      FUOrder(UOrder),
      FVOrder(VOrder),
      FUKnot(UKnot),
      FVKnot(VKnot),
      FWeight(Weight),
      FRational(Weight.Count() == int64_t(UDimension) * VDimension),
      FUBasis(UDimension, UOrder, UKnot),
      FVBasis(VDimension, VOrder, VKnot) {}

TVector3 TNurbsSurfaceCalculator::Point(double U, double V) {
  // U and V have separate basis calculators, so both sets of values stay valid together and each
  // keeps its own cached parameter.
  const int32_t SU = FUBasis.BasisFunctions(U) - FUOrder + 1;
  const int32_t SV = FVBasis.BasisFunctions(V) - FVOrder + 1;
  const double* NU = FUBasis.Basis();
  const double* NV = FVBasis.Basis();
  const TVector3* P = FPoints.begin();
  TVector3 R(0, 0, 0);
  double Sum = 0;
  const double* W = FRational ? FWeight.begin() : nullptr;
  for (int32_t J = 0; J < FVOrder; ++J) {
    // Points are stored row by row with U running fastest: with FUDimension 4, row 2 and column 1
    // is point 9.
    const int64_t Row = int64_t(SV + J) * FUDimension + SU;
    for (int32_t I = 0; I < FUOrder; ++I) {
      const double F = NU[I] * NV[J];
      R = R + P[Row + I] * float(F);
      if (W) Sum += F * W[Row + I];
    }
  }
  if (W && Sum != 0) R = R * float(1 / Sum);
  return R;
}

TVector3 TNurbsSurfaceCalculator::GetPoint(float U, float V, TVector3* Normal) {
  const TVector3 R = Point(double(U), double(V));
  if (Normal) {
    const TVector3 TV = NurbsDifferenceTangent(double(V), FVKnot.First(), FVKnot.Last(),
                                               [&](double X) { return Point(double(U), double(float(X))); });
    const TVector3 TU = NurbsDifferenceTangent(double(U), FUKnot.First(), FUKnot.Last(),
                                               [&](double X) { return Point(double(float(X)), double(V)); });
    // The operand order decides which side the normal points to. The result stays zero where a
    // tangent vanishes or both are parallel, for example where a whole row of control points
    // collapses into one point.
    const TVector3 C = TVector3::CrossProduct(TU, TV);
    *Normal = C.IsPerfectlyZero() ? C : C.Normalize();
  }
  return R;
}

// One-off evaluation: the calculator and its caches are rebuilt on every call, so loops over many
// samples should hold a calculator as the proxies do. Knot must already be complete, because it is
// not filled in here.
TVector3 NurbsCurvePoint(const TVector3List& Points, float U, int32_t Order, const TDoubleList& Knot,
                         const TDoubleList& Weight, TVector3* Tangent) {
  TNurbsCurveCalculator C(Points, Order, Knot, Weight);
  return C.GetPoint(U, Tangent);
}

TVector3 NurbsSurfacePoint(const TVector3List& Points, int32_t UDimension, int32_t VDimension, float U, float V,
                           int32_t UOrder, int32_t VOrder, const TDoubleList& UKnot, const TDoubleList& VKnot,
                           const TDoubleList& Weight, TVector3* Normal) {
  TNurbsSurfaceCalculator C(Points, UDimension, VDimension, UOrder, VOrder, UKnot, VKnot, Weight);
  return C.GetPoint(U, V, Normal);
}

// Boxes --------------------------------------------------------------------------------------

namespace {

// Bounds the control points instead of the sampled shape. With positive weights and sorted knots
// the shape lies within their convex hull, so the box encloses it but can be larger. An empty list
// gives the empty box.
template <typename TMap>
TBox3D NurbsBoxOf(const TVector3List& Points, const TDoubleList& Weight, const TMap& Map) {
  TBox3D Box = TBox3D::Empty();
  const bool Divide = Weight.Count() == Points.Count();
  for (int64_t I = 0; I < Points.Count(); ++I) {
    TVector3 P = Points.begin()[I];
    if (Divide) {
      const double W = Weight.begin()[I];
      if (W != 0) P = P * float(1 / W);
    }
    // Map is applied to each point before it is included, which gives a tighter box than
    // transforming a finished one.
    Box.IncludePoint(Map(P));
  }
  return Box;
}

}  // namespace

TBox3D NurbsBoundingBox(const TVector3List& Points, const TDoubleList& Weight) {
  return NurbsBoxOf(Points, Weight, [](const TVector3& P) { return P; });
}

TBox3D NurbsBoundingBox(const TVector3List& Points, const TDoubleList& Weight, const TMatrix4& Transform) {
  return NurbsBoxOf(Points, Weight, [&](const TVector3& P) { return Transform.TransformPoint(P); });
}

// Proxies ------------------------------------------------------------------------------------

namespace internal {

// Every span needs Order control points. With fewer, the clamp in FindSpan would get a lower bound
// above its upper one, such as 3 and 2 for 3 points of order 4, which std::clamp does not allow.
bool NurbsDimensionFitsOrder(int32_t Dimension, int32_t Order) {
  if (Dimension >= Order) return true;
  LogWarning("VRML/X3D", Format("NURBS needs at least as many control points as its order, but there are %d "
                                "control points for order %d",
                                Dimension, Order));
  return false;
}

}  // namespace internal

namespace {

// Takes 64 bits because the product of two sample counts can exceed 32 bits, as 50000 * 50000
// does.
bool NurbsSamplesFit(int64_t Samples) {
  if (Samples <= X3DProxyMaxVertices) return true;
  LogWarning("VRML/X3D", Format("NURBS tessellation would need %d vertices, more than the limit %d: not built",
                                Samples, X3DProxyMaxVertices));
  return false;
}

TCoordinateNode* NurbsNewCoord(TX3DNode* Owner, TSFNode* Field) {
  auto* C = new TCoordinateNode("", Owner->BaseUrl());
  Field->SetValue(C);
  return C;
}

}  // namespace

// Samples the curve evenly over its knot range into a single polyline. The coordinate node is
// created only after all checks have passed, so refused input leaves LineSet unchanged.
void NurbsCurveProxy(TLineSetNode* LineSet, const TVector3List& ControlPoints, int32_t Tessellation, int32_t Order,
                     const TDoubleList& Knot, const TDoubleList& Weight) {
  if (ControlPoints.Count() == 0) return;
  if (Order < 2) {
    LogWarning("VRML/X3D", "NURBS order must be >= 2");
    return;
  }
  const int32_t Count = int32_t(std::min<int64_t>(ControlPoints.Count(), INT32_MAX));
  if (!internal::NurbsDimensionFitsOrder(Count, Order)) return;
  // Works on a copy, so a generated knot does not end up in the caller's list. It must be complete
  // before the calculator takes its pointer to it.
  TDoubleList K;
  K.AssignArray(std::vector<double>(Knot.begin(), Knot.end()));
  NurbsKnotIfNeeded(K, Count, Order, nkEndpointUniform);
  const int32_t N = ActualTessellation(Tessellation, Count);
  if (N < 2 || !NurbsSamplesFit(N)) return;
  const double First = K.First(), Step = (K.Last() - First) / double(N - 1);
  TNurbsCurveCalculator Calculator(ControlPoints, Order, K, Weight);
  TVector3List& P = NurbsNewCoord(LineSet, LineSet->FdCoord)->FdPoint->Items();
  P.SetCount(N);
  for (int32_t I = 0; I < N; ++I) P.begin()[I] = Calculator.GetPoint(float(First + I * Step));
  LineSet->FdVertexCount->Items().Add(N);
}

namespace {

// The tolerance is absolute, whatever the size of the model, and a NaN coordinate counts as not
// near.
bool NurbsNear(const TVector3& A, const TVector3& B) {
  return std::fabs(A.X - B.X) <= 1e-6f && std::fabs(A.Y - B.Y) <= 1e-6f && std::fabs(A.Z - B.Z) <= 1e-6f;
}

void NurbsLogClosed(bool Closed) {
  if (Closed)
    LogWrite("NURBS", "Checking if NURBS surface is really closed: yes");
  else
    LogWrite("NURBS",
             "Checking if NURBS surface is really closed (because it's VRML 97 NurbsSurface or NurbsPatchSurface "
             "with .xClosed is TRUE): no, ignoring (otherwise would cause invalid geometry/normals)");
}

}  // namespace

void NurbsPatchSurfaceProxy(TIndexedQuadSetNode* Geometry, const TVector3List& ControlPoints, int32_t UTessellation,
                            int32_t VTessellation, int32_t UDimension, int32_t VDimension, int32_t UOrder,
                            int32_t VOrder, const TDoubleList& UKnot, const TDoubleList& VKnot,
                            const TDoubleList& Weight, bool UClosed, bool VClosed, bool Solid, bool Ccw,
                            TX3DNode* TexCoord) {
  if (ControlPoints.Count() == 0) return;
  const int64_t Product = int64_t(UDimension) * VDimension;
  if (Product != ControlPoints.Count()) {
    LogWarning("VRML/X3D", Format("Number of coordinates in Nurbs[Patch]Surface.controlPoint (%d) doesn't match "
                                  "uDimension * vDimension (%d * %d = %d)",
                                  ControlPoints.Count(), UDimension, VDimension, Product));
    return;
  }
  // Two negative dimensions can pass the product test, as -2 * -3 = 6 does with 6 points, so the
  // sign needs its own check.
  if (UDimension < 0 || VDimension < 0) {
    LogWarning("VRML/X3D", "Nurbs[Patch]Surface.u/vDimension must be >= 0");
    return;
  }
  if (UOrder < 2 || VOrder < 2) {
    LogWarning("VRML/X3D", "NURBS order must be >= 2");
    return;
  }
  if (!internal::NurbsDimensionFitsOrder(UDimension, UOrder) || !internal::NurbsDimensionFitsOrder(VDimension, VOrder))
    return;
  const TVector3* CP = ControlPoints.begin();
  // The flag is only a claim, and one row whose first and last points differ clears it. With
  // UDimension 4, row 1 compares points 4 and 7.
  if (UClosed) {
    for (int32_t J = 0; J < VDimension && UClosed; ++J)
      UClosed = NurbsNear(CP[int64_t(J) * UDimension], CP[int64_t(J + 1) * UDimension - 1]);
    NurbsLogClosed(UClosed);
  }
  // Here the first and last rows are compared column by column.
  if (VClosed) {
    for (int32_t I = 0; I < UDimension && VClosed; ++I)
      VClosed = NurbsNear(CP[I], CP[int64_t(VDimension - 1) * UDimension + I]);
    NurbsLogClosed(VClosed);
  }
  TDoubleList UK, VK;
  UK.AssignArray(std::vector<double>(UKnot.begin(), UKnot.end()));
  VK.AssignArray(std::vector<double>(VKnot.begin(), VKnot.end()));
  NurbsKnotIfNeeded(UK, UDimension, UOrder, nkEndpointUniform);
  NurbsKnotIfNeeded(VK, VDimension, VOrder, nkEndpointUniform);
  const int32_t NU = ActualTessellation(UTessellation, UDimension);
  const int32_t NV = ActualTessellation(VTessellation, VDimension);
  // Stops before anything is allocated, and guarantees that the divisors NU - 1 and NV - 1 below
  // are not zero.
  if (NU < 2 || NV < 2 || !NurbsSamplesFit(int64_t(NU) * NV)) return;
  const double UFirst = UK.First(), UStep = (UK.Last() - UFirst) / double(NU - 1);
  const double VFirst = VK.First(), VStep = (VK.Last() - VFirst) / double(NV - 1);

  TNurbsSurfaceCalculator Calculator(ControlPoints, UDimension, VDimension, UOrder, VOrder, UK, VK, Weight);
  TVector3List& P = NurbsNewCoord(Geometry, Geometry->FdCoord)->FdPoint->Items();
  P.SetCount(int64_t(NU) * NV);
  TVector3* Out = P.begin();
  // Vertex (A, B) lands at A + B * NU; the index and texture coordinate loops below rely on this
  // order.
  for (int32_t B = 0; B < NV; ++B) {
    const float V = float(VFirst + B * VStep);
    for (int32_t A = 0; A < NU; ++A) *Out++ = Calculator.GetPoint(float(UFirst + A * UStep), V);
  }

  // On a closed surface the last column or row reuses the first one's vertices, so the quads on
  // both sides of the seam share them. With NU = 5 and UClosed, (4, 2) becomes 10 instead of 14.
  // The duplicate vertices are still stored, which keeps the numbering regular.
  auto Idx = [&](int32_t A, int32_t B) {
    if (A == NU - 1 && UClosed) A = 0;
    if (B == NV - 1 && VClosed) B = 0;
    return A + B * NU;
  };
  TInt32List& Index = Geometry->FdIndex->Items();
  Index.SetCount(int64_t(4) * (NU - 1) * (NV - 1));
  int32_t* I = Index.begin();
  // Corners run counterclockwise when U points right and V up, matching the side of the U cross V
  // normal. With NU = 3 the first quad is 4 3 0 1.
  for (int32_t A = 1; A < NU; ++A)
    for (int32_t B = 1; B < NV; ++B) {
      *I++ = Idx(A, B);
      *I++ = Idx(A - 1, B);
      *I++ = Idx(A - 1, B - 1);
      *I++ = Idx(A, B - 1);
    }

  Geometry->FdSolid->SetValue(Solid);
  Geometry->FdCcw->SetValue(Ccw);
  // A given node is attached as it is, so its coordinates have to follow the vertex order of the
  // grid.
  if (TexCoord) {
    Geometry->FdTexCoord->SetValue(TexCoord);
  } else {
    auto* T = new TTextureCoordinateNode("", Geometry->BaseUrl());
    Geometry->FdTexCoord->SetValue(T);
    TVector2List& TP = T->FdPoint->Items();
    // One coordinate per vertex, spread evenly from 0 to 1 whatever the knot range: NU = 5 gives
    // 0, 0.25, 0.5, 0.75 and 1 along U.
    TP.SetCount(int64_t(NU) * NV);
    TVector2* TO = TP.begin();
    for (int32_t B = 0; B < NV; ++B)
      for (int32_t A = 0; A < NU; ++A) *TO++ = TVector2(float(A) / float(NU - 1), float(B) / float(NV - 1));
  }
}

}  // namespace tavrel
