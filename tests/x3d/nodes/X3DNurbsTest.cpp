// NURBS: knots, sample counts, evaluation against a direct basis sum, the proxies' checks and
// the interpolators.
#include <cmath>
#include <random>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/TavrelInternalNurbs.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesNURBS.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace x3dtest {
namespace {

// The B-spline basis N(I, Order) at U by the recursive definition (0 / 0 counts 0).
double NurbsTestBasis(const std::vector<double>& K, int I, int Order, double U) {
  // The span is half open, so at the very last knot no order-1 function is 1 and every basis value
  // is 0. Callers must keep U below the last knot. The recursion reads up to K[I + Order], so D
  // points need D + Order knots.
  if (Order == 1) return K[I] <= U && U < K[I + 1] ? 1 : 0;
  double R = 0;
  if (K[I + Order - 1] != K[I]) R += (U - K[I]) / (K[I + Order - 1] - K[I]) * NurbsTestBasis(K, I, Order - 1, U);
  if (K[I + Order] != K[I + 1])
    R += (K[I + Order] - U) / (K[I + Order] - K[I + 1]) * NurbsTestBasis(K, I + 1, Order - 1, U);
  return R;
}

// Sum of basis * point over (U index, V index) pairs, divided by the weighted basis sum when W
// has a value per point. A curve is a surface with VDimension 1 and VOrder 1.
TVector3 NurbsTestPoint(const std::vector<TVector3>& P, const std::vector<double>& W, int UD, int VD, int UO, int VO,
                        const std::vector<double>& UK, const std::vector<double>& VK, double U, double V) {
  // WS gathers only the weights. Points are not multiplied by them here, so with W given the
  // caller must pass points already multiplied by their weights.
  double S[3] = {0, 0, 0}, WS = 0;
  for (int J = 0; J < VD; ++J)
    for (int I = 0; I < UD; ++I) {
      // VO 1 skips the V basis, which lets a curve pass an empty VK.
      const double F = NurbsTestBasis(UK, I, UO, U) * (VO == 1 ? 1 : NurbsTestBasis(VK, J, VO, V));
      // Points lie row by row with U running fastest: with UD 4, the point at U 2, V 1 is P[6].
      const TVector3& Q = P[size_t(I + J * UD)];
      S[0] += F * Q.X, S[1] += F * Q.Y, S[2] += F * Q.Z;
      if (!W.empty()) WS += F * W[size_t(I + J * UD)];
    }
  const double D = W.empty() ? 1 : WS;
  return TVector3(float(S[0] / D), float(S[1] / D), float(S[2] / D));
}

std::vector<double> NurbsTestList(const TDoubleList& L) { return std::vector<double>(L.begin(), L.end()); }

// An absolute tolerance per coordinate. A NaN in either point compares false, so it fails the
// check instead of slipping through.
bool NurbsTestNear(const TVector3& A, const TVector3& B) {
  return std::fabs(A.X - B.X) < 1e-4f && std::fabs(A.Y - B.Y) < 1e-4f && std::fabs(A.Z - B.Z) < 1e-4f;
}

TCoordinateNode* NurbsTestCoord(const std::vector<TVector3>& P) {
  auto* C = new TCoordinateNode();
  C->FdPoint->Items().AssignArray(P);
  return C;
}

// A UD x VD grid of points with some height.
std::vector<TVector3> NurbsTestGrid(int UD, int VD) {
  // X is the column and Z the row, so the first and last points of a row always differ when UD is
  // above 1. The surface checks rely on such rows not closing.
  std::vector<TVector3> P;
  for (int J = 0; J < VD; ++J)
    for (int I = 0; I < UD; ++I) P.emplace_back(float(I), std::sin(float(I * 3 + J)), float(J));
  return P;
}

// A positive tessellation T gives T + 1 samples whatever the dimension is (3 gives 4 for both 4
// and 100). Zero gives 2 * dimension + 1, and a negative one gives -T * dimension + 1, so -2 with
// 5 points gives 11. The last case shows a dimension of 0 with a positive value.
TEST(X3DNurbs, ActualTessellation) {
  const struct {
    int32_t Tessellation, Dimension, Expected;
  } Cases[] = {{0, 4, 9}, {3, 4, 4}, {3, 100, 4}, {-2, 5, 11}, {1, 0, 2}};
  for (const auto& C : Cases)
    EXPECT_EQ(ActualTessellation(C.Tessellation, C.Dimension), C.Expected) << C.Tessellation << " " << C.Dimension;
}

TEST(X3DNurbs, Knots) {
  TDoubleList K;
  // Seven points of order 4 make (7 - 1) / (4 - 1) = 2 Bezier segments. The list has 7 + 4 = 11
  // knots, with the inner knot repeated order - 1 = 3 times.
  NurbsKnotIfNeeded(K, 7, 4, nkPiecewiseBezier);
  EXPECT_EQ(NurbsTestList(K), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
  K.Clear();
  // Eight knots: three equal ones at each end, and the two inner ones split 0 to 1 into thirds.
  NurbsKnotIfNeeded(K, 5, 3, nkEndpointUniform);
  EXPECT_EQ(NurbsTestList(K), (std::vector<double>{0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}));
  K.AssignArray({5, 1, 3, 0, 0, 0, 0, 2});  // count 5 + 3: kept, unsorted as it is
  NurbsKnotIfNeeded(K, 5, 3, nkEndpointUniform);
  EXPECT_EQ(NurbsTestList(K), (std::vector<double>{5, 1, 3, 0, 0, 0, 0, 2}));
  // Emptied because a list of fitting length would be kept; the next call has to build knots to
  // reach its check of the count.
  K.Clear();
  try {
    // 6 - 1 = 5 is not a multiple of 4 - 1 = 3, so the points can't be cut into whole segments.
    NurbsKnotIfNeeded(K, 6, 4, nkPiecewiseBezier);
    FAIL() << "no exception";
  } catch (const EInvalidPiecewiseBezierCount& E) {
    EXPECT_STREQ(E.what(), "Invalid NURBS curve control points count (6) for a piecewise Bezier curve with order 4");
  }
  // Orders that have no segments at all are refused the same way.
  EXPECT_THROW(NurbsKnotIfNeeded(K, 6, 1, nkPiecewiseBezier), EInvalidPiecewiseBezierCount);

  auto* Curve = new TNurbsCurveNode();
  Curve->FdOrder->SetValue(4);
  Curve->FdControlPoint->SetValue(NurbsTestCoord(NurbsTestGrid(7, 1)));
  // Two knots don't fit 7 points of order 4, which need 11. The node must end with the generated
  // list, not these values.
  Curve->FdKnot->Items().AssignArray({9, 9});
  Curve->PiecewiseBezier();
  EXPECT_EQ(NurbsTestList(Curve->FdKnot->Items()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
  delete Curve;
}

TEST(X3DNurbs, CurveProxyMatchesBasisSum) {
  const std::vector<TVector3> P = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 3, 0}, {4, 0, 2}};
  const std::vector<double> W = {1, 2, 0.5, 1, 3};
  std::vector<TVector3> Homogeneous;
  // The node takes control points already multiplied by their weights: (1, 2, 0) with weight 2 is
  // stored as (2, 4, 0).
  for (size_t I = 0; I < P.size(); ++I) Homogeneous.push_back(P[I] * float(W[I]));
  auto* Curve = new TNurbsCurveNode();
  Curve->FdControlPoint->SetValue(NurbsTestCoord(Homogeneous));
  Curve->FdWeight->Items().AssignArray(W);
  Curve->FdTessellation->SetValue(-2);  // 11 samples
  // The proxy is a new node that the test owns and deletes itself, apart from the curve.
  auto* L = dynamic_cast<TLineSetNode*>(ProxyOf(Curve));
  ASSERT_NE(L, nullptr);
  const TVector3List& Out = ProxyPoints(L);
  ASSERT_EQ(Out.Count(), 11);
  EXPECT_EQ(L->FdVertexCount->Items()[0], 11);
  TDoubleList K;
  // The curve's own knot field stays empty, so the expected points must use the same generated
  // knots: 5 points, order 3.
  NurbsKnotIfNeeded(K, 5, 3, nkEndpointUniform);
  // Only samples 0 to 9 go through the basis sum. At U = 1 the half-open spans make both the sum
  // and its weight 0, so the end point is checked on its own below.
  for (int I = 0; I < 10; ++I) {
    const TVector3 E = NurbsTestPoint(Homogeneous, W, 5, 1, 3, 1, NurbsTestList(K), {}, I / 10.0, 0);
    EXPECT_TRUE(NurbsTestNear(Out[I], E)) << I;
  }
  EXPECT_TRUE(NurbsTestNear(Out[10], P[4]));  // at the last knot: the last span
  // The box divides each stored point by its weight.
  TX3DGraphTraverseState State;
  const TBox3D B = Curve->LocalBoundingBox(State, nullptr, nullptr);
  // Undivided points would give a different box: the lowest Y would be -1 * 0.5 = -0.5 and the
  // highest X 4 * 3 = 12.
  EXPECT_TRUE(TVector3::Equals(B.Data[0], TVector3(0, -1, 0)));
  EXPECT_TRUE(TVector3::Equals(B.Data[1], TVector3(4, 3, 2)));
  // The count is that of the 5 control points, not of the 11 samples in the proxy.
  EXPECT_EQ(Curve->VerticesCount(State, nullptr, nullptr), 5u);
  delete L;

  // The position interpolator sends the same point.
  auto* Interp = new TNurbsPositionInterpolatorNode();
  Interp->FdControlPoint->SetValue(NurbsTestCoord(Homogeneous));
  Interp->FdWeight->Items().AssignArray(W);
  std::vector<TVector3> Sent;
  Interp->EventValue_changed->AddReceiver(TX3DEventReceive::FromCallable(
      Interp, [&Sent](TX3DEvent*, TX3DField* V, const TX3DTime&) { Sent.push_back(static_cast<TSFVec3f*>(V)->Value()); }));
  // The same float 0.35f goes to the expected value, so both sides start from the same rounded
  // fraction.
  Interp->EventSet_fraction->Send(0.35f, At(1));
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_TRUE(NurbsTestNear(Sent[0], NurbsTestPoint(Homogeneous, W, 5, 1, 3, 1, NurbsTestList(K), {}, 0.35f, 0)));
  delete Interp;
  delete Curve;
}

TEST(X3DNurbs, SurfaceProxyMatchesBasisSum) {
  const std::vector<TVector3> P = NurbsTestGrid(4, 3);
  auto* S = new TNurbsPatchSurfaceNode();
  S->FdControlPoint->SetValue(NurbsTestCoord(P));
  S->FdUDimension->SetValue(4);
  S->FdVDimension->SetValue(3);
  // Only the V order is set. The expected values below use order 3 for U, so mixed orders are
  // covered and a swap of U and V would show.
  S->FdVOrder->SetValue(2);
  S->FdUTessellation->SetValue(4);
  S->FdVTessellation->SetValue(3);
  auto* Q = dynamic_cast<TIndexedQuadSetNode*>(ProxyOf(S));
  ASSERT_NE(Q, nullptr);
  const TVector3List& Out = ProxyPoints(Q);
  // Tessellations 4 and 3 give 5 samples along U and 4 along V.
  ASSERT_EQ(Out.Count(), 5 * 4);
  TDoubleList UK, VK;
  NurbsKnotIfNeeded(UK, 4, 3, nkEndpointUniform);
  NurbsKnotIfNeeded(VK, 3, 2, nkEndpointUniform);
  // The last row and column are left out because the basis sum is 0 at the last knot.
  for (int B = 0; B < 3; ++B)
    for (int A = 0; A < 4; ++A) {
      // Fractions are cut to float before the basis sum. The output is stored with a stride of 5
      // samples, not of the 4 control points.
      const TVector3 E = NurbsTestPoint(P, {}, 4, 3, 3, 2, NurbsTestList(UK), NurbsTestList(VK), float(A / 4.0),
                                        float(B / 3.0));
      EXPECT_TRUE(NurbsTestNear(Out[A + B * 5], E)) << A << " " << B;
    }
  // Four indexes for each of the 4 * 3 quads.
  EXPECT_EQ(Q->FdIndex->Count(), 4 * 4 * 3);
  const std::vector<int32_t> FirstQuad(Q->FdIndex->Items().begin(), Q->FdIndex->Items().begin() + 4);
  // With 5 samples a row, this runs from row 1, column 1 to row 1, column 0, then row 0, column 0
  // and row 0, column 1. The order fixes which way the quad faces.
  EXPECT_EQ(FirstQuad, (std::vector<int32_t>{6, 5, 0, 1}));
  EXPECT_EQ(Q->FdNormal->Value(), nullptr);
  EXPECT_EQ(static_cast<TTextureCoordinateNode*>(Q->FdTexCoord->Value())->FdPoint->Count(), 20);
  TX3DGraphTraverseState State;
  // Two triangles per quad, 24 in all, which agrees with the tessellated proxy.
  EXPECT_EQ(S->TrianglesCount(State, nullptr, nullptr), 2u * 4 * 3);
  delete Q;

  auto* Interp = new TNurbsSurfaceInterpolatorNode();
  Interp->FdControlPoint->SetValue(NurbsTestCoord(P));
  Interp->FdUDimension->SetValue(4);
  Interp->FdVDimension->SetValue(3);
  Interp->FdVOrder->SetValue(2);
  std::vector<TVector3> Sent;
  Interp->EventPosition_changed->AddReceiver(TX3DEventReceive::FromCallable(
      Interp, [&Sent](TX3DEvent*, TX3DField* V, const TX3DTime&) { Sent.push_back(static_cast<TSFVec3f*>(V)->Value()); }));
  // X of the fraction is the U parameter and Y the V parameter.
  Interp->EventSet_fraction->Send(TVector2(0.3f, 0.6f), At(1));
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_TRUE(NurbsTestNear(Sent[0], NurbsTestPoint(P, {}, 4, 3, 3, 2, NurbsTestList(UK), NurbsTestList(VK), 0.3f, 0.6f)));
  delete Interp;
  delete S;
}

TEST(X3DNurbs, SurfaceChecks) {
  TWarnings W;
  auto* S = new TNurbsPatchSurfaceNode();
  S->FdControlPoint->SetValue(NurbsTestCoord(NurbsTestGrid(3, 3)));
  S->FdUDimension->SetValue(2);
  S->FdVDimension->SetValue(3);
  auto* Q = dynamic_cast<TIndexedQuadSetNode*>(ProxyOf(S));
  ASSERT_NE(Q, nullptr);
  EXPECT_EQ(W.Last(), "VRML/X3D|Number of coordinates in Nurbs[Patch]Surface.controlPoint (9) doesn't match "
                      "uDimension * vDimension (2 * 3 = 6)");
  // A failed check still gives a proxy node, but one without coordinates or indexes, so callers
  // get something they can use and delete.
  EXPECT_EQ(Q->FdCoord->Value(), nullptr);
  EXPECT_EQ(Q->FdIndex->Count(), 0);
  delete Q;

  // uClosed with rows that do not close: logged, then tessellated open.
  S->FdUDimension->SetValue(3);
  S->FdUClosed->SetValue(true);
  // Two steps along U and one along V give 3 columns and 2 rows, so indexes 0 to 2 are the first
  // row and 3 to 5 the second.
  S->FdUTessellation->SetValue(2);
  S->FdVTessellation->SetValue(1);
  TLogLines Log;
  Q = dynamic_cast<TIndexedQuadSetNode*>(ProxyOf(S));
  EXPECT_EQ(Log.CountContaining("NURBS: Checking if NURBS surface is really closed (because it's VRML 97 NurbsSurface "
                                "or NurbsPatchSurface with .xClosed is TRUE): no, ignoring (otherwise would cause "
                                "invalid geometry/normals)"),
            1);
  // The second quad's corners on the last column: 5 and 2 (the first column would be 3 and 0).
  EXPECT_EQ(Q->FdIndex->Items()[4], 5);
  EXPECT_EQ(Q->FdIndex->Items()[7], 2);
  delete Q;

  // Rows that do close: the last quads share the first column.
  std::vector<TVector3> Closed = NurbsTestGrid(3, 3);
  // Copies each row's first point over its last, for example point 3 over point 5 in the second
  // row.
  for (int J = 0; J < 3; ++J) Closed[size_t(J * 3 + 2)] = Closed[size_t(J * 3)];
  S->FdControlPoint->SetValue(NurbsTestCoord(Closed));
  Q = dynamic_cast<TIndexedQuadSetNode*>(ProxyOf(S));
  // The same log still holds the earlier refusal, but its text has no "closed: yes", so only the
  // new message counts.
  EXPECT_EQ(Log.CountContaining("Checking if NURBS surface is really closed: yes"), 1);
  // The columns wrap: 5 becomes 3 and 2 becomes 0, both in the first column.
  EXPECT_EQ(Q->FdIndex->Items()[4], 3);
  EXPECT_EQ(Q->FdIndex->Items()[7], 0);
  delete Q;

  // A CoordinateDouble counts as no control points.
  auto* D = new TCoordinateDoubleNode();
  D->FdPoint->Items().AssignArray({TVector3Double(0, 0, 0), TVector3Double(1, 1, 1)});
  S->FdControlPoint->SetValue(D);
  EXPECT_EQ(D->PointCount(), 2);
  // Drops the mismatch warning from the start of the test, so the later count of 0 speaks for the
  // CoordinateDouble alone. Its 2 points would not match 3 * 3 either, yet no warning is expected.
  W.Clear();
  Q = dynamic_cast<TIndexedQuadSetNode*>(ProxyOf(S));
  EXPECT_EQ(Q->FdCoord->Value(), nullptr);
  TX3DGraphTraverseState State;
  EXPECT_TRUE(S->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
  EXPECT_TRUE(S->BoundingBox(State, nullptr, nullptr).IsEmpty());
  EXPECT_EQ(W.Count(), 0u);
  delete Q;
  delete S;
}

TEST(X3DNurbs, DimensionBelowOrderWarnsWithoutOutput) {
  TWarnings W;
  auto* Curve = new TNurbsCurveNode();
  Curve->FdControlPoint->SetValue(NurbsTestCoord({{0, 0, 0}, {1, 1, 0}}));  // 2 points, order 3
  auto* L = dynamic_cast<TLineSetNode*>(ProxyOf(Curve));
  EXPECT_EQ(L->FdCoord->Value(), nullptr);
  EXPECT_EQ(W.Count(), 1u);
  delete L;
  delete Curve;

  auto* S = new TNurbsPatchSurfaceNode();
  // 2 * 4 = 8 points match the dimensions, so the single warning comes from U having 2 points for
  // order 3, not from the count check.
  S->FdControlPoint->SetValue(NurbsTestCoord(NurbsTestGrid(2, 4)));
  S->FdUDimension->SetValue(2);
  S->FdVDimension->SetValue(4);
  W.Clear();
  auto* Q = dynamic_cast<TIndexedQuadSetNode*>(ProxyOf(S));
  EXPECT_EQ(Q->FdCoord->Value(), nullptr);
  EXPECT_EQ(W.Count(), 1u);
  delete Q;
  delete S;

  auto* Interp = new TNurbsPositionInterpolatorNode();
  Interp->FdControlPoint->SetValue(NurbsTestCoord({{0, 0, 0}, {1, 1, 0}}));
  TEventLog Log;
  Log.Listen(Interp->EventValue_changed, "v");
  W.Clear();
  // With too few points the interpolator warns once and sends nothing, not even a zero vector.
  Interp->EventSet_fraction->Send(0.5f, At(1));
  EXPECT_TRUE(Log.Items.empty());
  EXPECT_EQ(W.Count(), 1u);
  delete Interp;
}

TEST(X3DNurbs, KnotsUsedUnchangedGiveFinitePoints) {
  // Each list has 4 + 3 = 7 knots, the fitting count, so it is used as given: all knots equal,
  // knots out of order, and one end knot repeated four times. These lead to spans of zero or
  // negative length where a plain division could give NaN or infinity.
  const std::vector<std::vector<double>> Knots = {{0, 0, 0, 0, 0, 0, 0}, {3, 1, 2, 0, 5, 4, 1}, {0, 0, 0, 1, 1, 1, 1}};
  for (const std::vector<double>& K : Knots) {
    auto* Curve = new TNurbsCurveNode();
    Curve->FdControlPoint->SetValue(NurbsTestCoord(NurbsTestGrid(4, 1)));
    Curve->FdKnot->Items().AssignArray(K);
    auto* L = dynamic_cast<TLineSetNode*>(ProxyOf(Curve));
    const TVector3List& Out = ProxyPoints(L);
    // Nine is 2 * 4 + 1, the default sampling for 4 points. Only finiteness is checked after this,
    // not where the points lie.
    ASSERT_EQ(Out.Count(), 9);
    for (const TVector3& P : Out)
      EXPECT_TRUE(std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z)) << K[0] << " " << K[1];
    delete L;
    delete Curve;
  }
}

TEST(X3DNurbs, TrimmedSurfaceWarnsAndRendersAsPatch) {
  TWarnings W;
  auto* S = new TNurbsTrimmedSurfaceNode();
  S->FdControlPoint->SetValue(NurbsTestCoord(NurbsTestGrid(3, 3)));
  S->FdUDimension->SetValue(3);
  S->FdVDimension->SetValue(3);
  S->FdTrimmingContour->Add(new TContour2DNode());
  auto* Q = dynamic_cast<TIndexedQuadSetNode*>(ProxyOf(S));
  EXPECT_EQ(W.Last(), "VRML/X3D|NurbsTrimmedSurface.trimmingContour is not implemented yet (that is, "
                      "NurbsTrimmedSurface is rendered just like NurbsPatchSurface)");
  // No tessellation is set, so each direction gets 2 * 3 + 1 = 7 samples.
  EXPECT_EQ(ProxyPoints(Q).Count(), 7 * 7);
  int Children = 0;
  S->EnumerateActiveChildren(TEnumerateChildrenFunction::FromCallable(&Children, [&Children](TX3DNode*, TX3DNode*) -> void* {
    // Returning nil keeps the enumeration going, so every active child is counted.
    ++Children;
    return nullptr;
  }));
  // The coordinate node and the trimming contour.
  EXPECT_EQ(Children, 2);
  delete Q;
  delete S;
}


// A trimming contour's active children are its curves, in order; the first non-nil answer stops.
TEST(X3DNurbs, Contour2DActiveChildrenAreItsCurves) {
  auto* C = new TContour2DNode();
  auto* Polyline = new TContourPolyline2DNode();
  auto* Curve = new TNurbsCurve2DNode();
  C->FdChildren->Add(Polyline);
  C->FdChildren->Add(Curve);
  std::vector<TX3DNode*> Seen;
  EXPECT_EQ(C->EnumerateActiveChildren(TEnumerateChildrenFunction::FromCallable(
                &Seen, [&Seen](TX3DNode*, TX3DNode* Child) -> void* {
                  Seen.push_back(Child);
                  return nullptr;
                })),
            nullptr);
  EXPECT_EQ(Seen, (std::vector<TX3DNode*>{Polyline, Curve}));
  // Here the callback answers with the child itself, so the enumeration must stop at the first
  // curve and hand that answer back.
  EXPECT_EQ(C->EnumerateActiveChildren(
                TEnumerateChildrenFunction::FromCallable(&Seen, [](TX3DNode*, TX3DNode* Child) -> void* { return Child; })),
            Polyline);
  delete C;
}

// Proxies of every Shape's geometry and a fraction sent to every interpolator under Root.
int NurbsTestExercise(TX3DRootNode* Root) {
  int Proxies = 0;
  // Visits direct children of the root only; shapes nested deeper are neither exercised nor
  // counted.
  for (int64_t I = 0; I < Root->FdChildren->Count(); ++I) {
    TX3DNode* N = Root->FdChildren->Items(I);
    if (!N) continue;
    if (auto* Shape = dynamic_cast<TShapeNode*>(N)) {
      // The cast also gives nil for an empty geometry field, so such a shape is skipped and not
      // counted.
      if (auto* G = dynamic_cast<TAbstractGeometryNode*>(Shape->FdGeometry->Value())) {
        delete ProxyOf(G);
        TX3DGraphTraverseState State;
        // The results are dropped: with damaged input there is no expected value, only that the
        // calls return.
        G->BoundingBox(State, nullptr, nullptr);
        G->TrianglesCount(State, nullptr, nullptr);
        ++Proxies;
      }
    } else if (auto* P = dynamic_cast<TNurbsPositionInterpolatorNode*>(N)) {
      TEventLog Log;
      Log.Listen(P->EventValue_changed, "v");
      P->EventSet_fraction->Send(0.4f, At(1));
    } else if (auto* O = dynamic_cast<TNurbsOrientationInterpolatorNode*>(N)) {
      TEventLog Log;
      Log.Listen(O->EventValue_changed, "v");
      O->EventSet_fraction->Send(0.4f, At(1));
    } else if (auto* S = dynamic_cast<TNurbsSurfaceInterpolatorNode*>(N)) {
      TEventLog Log;
      // One fraction drives both outputs, so both are listened to.
      Log.Listen(S->EventPosition_changed, "p");
      Log.Listen(S->EventNormal_changed, "n");
      S->EventSet_fraction->Send(TVector2(0.4f, 0.7f), At(1));
    }
  }
  return Proxies;
}

TEST(X3DNurbs, FixtureAndDamagedCopiesEndCleanly) {
  const std::string Text = FileText("nurbs.x3dv");
  {
    TWarnings W;
    TRoot Root(Text);
    // The undamaged fixture has three shapes with geometry, which shows that the exercise really
    // reaches them before the damaged copies are tried.
    EXPECT_EQ(NurbsTestExercise(Root.Node), 3);
  }
  // A fixed seed repeats the same damage on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 Random(20261216);
  TWarnings W;
  for (int I = 0; I < 200; ++I) {
    std::string Damaged = Text;
    if (I < 50) {
      // The first 50 copies are cut short. Both ends of the range are possible: length 0 gives an
      // empty text and the full length leaves it whole.
      Damaged.resize(std::uniform_int_distribution<size_t>(0, Text.size())(Random));
    } else {
      // The other 150 copies get one to four bytes overwritten. A random byte may equal the old
      // one or hit the same place twice, so a copy can change less than that.
      const int Flips = std::uniform_int_distribution<int>(1, 4)(Random);
      for (int J = 0; J < Flips; ++J)
        Damaged[std::uniform_int_distribution<size_t>(0, Damaged.size() - 1)(Random)] =
            static_cast<char>(std::uniform_int_distribution<int>(0, 255)(Random));
    }
    TX3DRootNode* Root = nullptr;
    try {
      Root = ReadText(Damaged);
    } catch (const EX3DError&) {
      // The reader refused the text, which is a fine outcome. Root was never assigned, so there is
      // nothing to delete. An exception of another type leaves the loop and fails the test.
      continue;
    } catch (const EGzipCompressed&) {
      continue;
    }
    // The number of proxies is ignored, since damage may remove or alter shapes while the text
    // still reads.
    NurbsTestExercise(Root);
    delete Root;
  }
}

}  // namespace
}  // namespace x3dtest
