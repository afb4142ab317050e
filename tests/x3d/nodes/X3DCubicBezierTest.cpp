// The cubic Bezier interpolators: curve samples, easing per interval, the slow-path warning,
// copies, and the three value kinds.
#include "X3DNodesTestUtils.h"
#include "x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h"

namespace x3dtest {
namespace {

// The slow path test compares the whole text, so a change to the warning's wording has to be
// repeated here. The adjacent literals join into one string.
const char* const SlowWarning =
    "Using CubicBezierXxxInterpolator without calling OptimizeControlPoints beforehand, this is slow. Better call "
    "OptimizeControlPoints once the FdControlPoints is settled.";

using TCurve = TAbstractCubicBezierInterpolatorNode::TCalculatedCurve2DRec;

TEST(X3DCubicBezier, StraightLineIsLinear) {
  // The vector holds the two inner control points as x1, y1, x2, y2; the curve's ends are fixed at
  // (0, 0) and (1, 1). With both inner points on the diagonal, y equals x everywhere, apart from
  // rounding.
  const TCurve C = TAbstractCubicBezierInterpolatorNode::CalculateCurve(TVector4(0, 0, 1, 1));
  for (float X : {0.0f, 0.1f, 0.33f, 0.5f, 0.9f, 1.0f})
    EXPECT_NEAR(TAbstractCubicBezierInterpolatorNode::CurveValue(X, C), X, 1e-5) << X;
}

TEST(X3DCubicBezier, EaseInStartsSlow) {
  const TCurve C = TAbstractCubicBezierInterpolatorNode::CalculateCurve(TVector4(0.42f, 0, 1, 1));
  EXPECT_LT(TAbstractCubicBezierInterpolatorNode::CurveValue(0.5f, C), 0.5f);
  EXPECT_EQ(TAbstractCubicBezierInterpolatorNode::CurveValue(0, C), 0);
  EXPECT_EQ(TAbstractCubicBezierInterpolatorNode::CurveValue(1, C), 1);
  // Outside 0 to 1 the curve is clamped to its end values, so -1 gives 0 and 2 gives 1.
  EXPECT_EQ(TAbstractCubicBezierInterpolatorNode::CurveValue(-1, C), 0);
  EXPECT_EQ(TAbstractCubicBezierInterpolatorNode::CurveValue(2, C), 1);
}

// Two keys, 0 and 1, move x from 0 to 10, so the x sent is ten times the eased fraction. The
// destructor body deletes the node before the members go, so Log still exists while the node is
// torn down.
struct TPosition {
  TCubicBezierPositionInterpolatorNode* Node = new TCubicBezierPositionInterpolatorNode();
  TEventLog Log;
  TPosition() {
    Node->FdKey->Items().AssignArray({0, 1});
    Node->FdKeyValue->Items().AssignArray({TVector3(0, 0, 0), TVector3(10, 0, 0)});
    Log.Listen(Node->EventValue_changed, "v");
  }
  ~TPosition() { delete Node; }
  float Send(float F) {
    Log.Clear();
    Node->EventSet_fraction->Send(F, TX3DTime{1, 0});
    // std::stof stops at the first space, so only x of the sent vector is read. It needs at least
    // one logged event, as back() on an empty list is undefined.
    return std::stof(Log.Of("v").back());
  }
};

TEST(X3DCubicBezier, NoControlPointsIsLinearWithoutWarning) {
  TPosition P;
  TWarnings W;
  EXPECT_FLOAT_EQ(P.Send(0.3f), 3);
  EXPECT_EQ(W.Count(), 0u);
}

TEST(X3DCubicBezier, SlowPathWarnsOncePerNode) {
  TPosition P;
  // One control point entry serves one interval between keys, so two keys need exactly one.
  P.Node->FdControlPoints->Items().AssignArray({TVector4(0.42f, 0, 1, 1)});
  TWarnings W;
  const float Slow = P.Send(0.5f);
  EXPECT_LT(Slow, 5);
  P.Send(0.7f);
  // Two sends took the slow path but only the first warned.
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, SlowWarning);
  // Optimised: the same value, no more warnings.
  P.Node->OptimizeControlPoints();
  EXPECT_FLOAT_EQ(P.Send(0.5f), Slow);
  // Another control-point count falls back to the slow path (its warning already given).
  P.Node->FdControlPoints->Items().Add(TVector4(0, 0, 1, 1));
  // Two entries no longer match the one prepared curve, so the curve is worked out again. The only
  // interval still uses the first entry, hence the same value.
  EXPECT_FLOAT_EQ(P.Send(0.5f), Slow);
  EXPECT_EQ(W.Count(), 1u);
  TPosition Other;
  Other.Node->FdControlPoints->Items().AssignArray({TVector4(0.42f, 0, 1, 1)});
  Other.Send(0.5f);
  // The warning is remembered per node, so a second node gives its own.
  EXPECT_EQ(W.Count(), 2u);
}

TEST(X3DCubicBezier, CopyOfUnoptimisedNodeHasSamples) {
  TPosition P;
  P.Node->FdControlPoints->Items().AssignArray({TVector4(0.42f, 0, 1, 1)});
  ASSERT_EQ(P.Node->CalculatedCurves(), nullptr);
  auto* Copy = static_cast<TCubicBezierPositionInterpolatorNode*>(P.Node->DeepCopy());
  // DeepCopy prepares the curves for the copy even though the source has none, so the copy takes
  // the fast path and does not warn.
  ASSERT_NE(Copy->CalculatedCurves(), nullptr);
  EXPECT_EQ(Copy->CalculatedCurves()->size(), 1u);
  TEventLog Log;
  Log.Listen(Copy->EventValue_changed, "v");
  TWarnings W;
  Copy->EventSet_fraction->Send(0.5f, TX3DTime{1, 0});
  EXPECT_EQ(W.Count(), 0u);
  EXPECT_LT(std::stof(Log.Of("v").back()), 5);
  delete Copy;
}

TEST(X3DCubicBezier, OrientationAboutAxis) {
  auto* O = new TCubicBezier2DOrientationInterpolatorNode();
  O->FdKey->Items().AssignArray({0, 1});
  O->FdKeyValue->Items().AssignArray({0, 1});
  // The axis is sent as given, without normalising, which is why the expected texts keep "0 2 0".
  // A fraction of 3 lies past the last key and gives that key's angle, 1.
  O->FdAxis->SetValue(TVector3(0, 2, 0));
  TEventLog Log;
  Log.Listen(O->EventValue_changed, "v");
  O->EventSet_fraction->Send(0.5f, TX3DTime{1, 0});
  O->EventSet_fraction->Send(3.0f, TX3DTime{2, 0});
  O->FdKeyValue->Items().SetCount(1);  // a missing key value is 0
  O->EventSet_fraction->Send(3.0f, TX3DTime{3, 0});
  EXPECT_EQ(Log.Of("v"), (std::vector<std::string>{"0 2 0 0.5", "0 2 0 1", "0 2 0 0"}));
  delete O;
}

TEST(X3DCubicBezier, CoordinateGroups) {
  auto* C = new TCubicBezierCoordinateInterpolatorNode();
  std::vector<int64_t> Counts;
  std::vector<float> First;
  C->EventValue_changed->AddReceiver(TX3DEventReceive::FromCallable(&Counts, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    const TVector3List& L = static_cast<TMFVec3f*>(V)->Items();
    Counts.push_back(L.Count());
    // The -1 stands for an empty list, which has no first item to read.
    First.push_back(L.Count() ? L[0].X : -1);
  }));
  C->FdKey->Items().AssignArray({0, 1});
  // Values per key come from integer division: 5 / 2 = 2, so the fifth is ignored. Key 0 has x of
  // 0 and 1, key 1 has 2 and 3. Halfway, the first item is (0 + 2) / 2 = 1.
  for (int I = 0; I < 5; ++I) C->FdKeyValue->Items().Add(TVector3(float(I), 0, 0));  // 2 per key
  for (float F : {-1.0f, 0.5f, 2.0f}) C->EventSet_fraction->Send(F, TX3DTime{F, 0});
  EXPECT_EQ(Counts, (std::vector<int64_t>{2, 2, 2}));
  EXPECT_EQ(First, (std::vector<float>{0, 1, 2}));
  Counts.clear();
  First.clear();
  // Now 3 / 2 = 1, so each key has a single point, x of 0 and 1, and halfway gives 0.5.
  C->FdKeyValue->Items().SetCount(3);  // 1 per key
  for (float F : {0.5f, 2.0f}) C->EventSet_fraction->Send(F, TX3DTime{10 + F, 0});
  EXPECT_EQ(Counts, (std::vector<int64_t>{1, 1}));
  EXPECT_EQ(First, (std::vector<float>{0.5f, 1}));
  Counts.clear();
  C->FdKeyValue->Items().SetCount(1);  // fewer values than keys: no value per key, an empty list sent
  C->EventSet_fraction->Send(2.0f, TX3DTime{20, 0});
  EXPECT_EQ(Counts, (std::vector<int64_t>{0}));
  delete C;
}

}  // namespace
}  // namespace x3dtest
