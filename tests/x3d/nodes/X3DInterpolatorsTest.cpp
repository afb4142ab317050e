// The interpolators: the event path over key ranges with its checks and re-entrancy, each
// concrete class's values, routes into other nodes, the direct evaluations, and no allocation in
// steady animation.
#include <cmath>

#include "X3DNodesTestUtils.h"
#include "base/TavrelStreamUtils.h"
#include "game/rules/AllocationCounter.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesInterpolation.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace x3dtest {
namespace {

// Both overloads go through TEventLog::Num, the same number format as the expected strings in
// these tests, so a direct result and a logged one compare as the same text.
std::string S3(const TVector3& V) { return TEventLog::Num(V.X) + " " + TEventLog::Num(V.Y) + " " + TEventLog::Num(V.Z); }
std::string S3(const TVector4& V) { return S3(V.XYZ()) + " " + TEventLog::Num(V.W); }

// An interpolator with a log on value_changed, freed at the end.
template <class TNode>
struct TInterp {
  TNode* Node = new TNode();
  TEventLog Log;
  TInterp() { Log.Listen(Node->EventValue_changed, "value"); }
  // The body runs before the members are destroyed, so the node and its event go while the log
  // listening to it still exists.
  ~TInterp() { delete Node; }
  TNode* operator->() { return Node; }
  // Clearing first makes the answer belong to this send alone; without it a send that emits
  // nothing would return the value of an earlier one. "none" stands for no event at all, and with
  // nested sends the last logged value wins.
  std::string Send(float Fraction) {
    Log.Clear();
    Node->EventSet_fraction->Send(Fraction, At(1));
    return Log.Items.empty() ? "none" : Log.Of("value").back();
  }
};

TEST(X3DInterpolators, PositionLinearAndStep) {
  TInterp<TPositionInterpolatorNode> P;
  P->FdKey->Items().AssignArray({0, 1});
  P->FdKeyValue->Items().AssignArray({TVector3(0, 0, 0), TVector3(10, 0, 0)});
  // A fraction outside the keys is clamped: -1 gives the first value and 2 the last. Inside, 0.25
  // of the way from 0 to 10 is 2.5.
  const std::vector<std::pair<float, std::string>> Linear{{0.25f, "2.5 0 0"}, {-1, "0 0 0"}, {2, "10 0 0"}, {1, "10 0 0"}};
  for (const auto& [F, V] : Linear) EXPECT_EQ(P.Send(F), V) << F;
  P->FdInterpolation->SetValue("STEP");
  // STEP holds the value of the key on the left for the whole range, so 0.99 still gives 0 and the
  // jump comes exactly at key 1.
  const std::vector<std::pair<float, std::string>> Step{{0.25f, "0 0 0"}, {0.99f, "0 0 0"}, {1, "10 0 0"}};
  for (const auto& [F, V] : Step) EXPECT_EQ(P.Send(F), V) << F;
}

TEST(X3DInterpolators, TooFewKeyValuesWarnAndSendNothing) {
  TInterp<TPositionInterpolatorNode> P;
  P->SetX3DName("Mover");
  // Three keys with two key values: the range 0 to 0.5 can be computed, the range 0.5 to 1 lacks
  // its right end.
  P->FdKey->Items().AssignArray({0, 0.5f, 1});
  P->FdKeyValue->Items().AssignArray({TVector3(0, 0, 0), TVector3(10, 0, 0)});
  TWarnings W;
  // 0.25 is halfway from key 0 to key 0.5, so the result is 5, and it needs just the two values
  // that exist. The shortage is noticed per send, not when the lists are filled.
  EXPECT_EQ(P.Send(0.25f), "5 0 0");
  EXPECT_EQ(P.Send(0.7f), "none");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "Not enough key values for interpolator \"PositionInterpolator(Mover)\"");
  EXPECT_EQ(P.Send(1), "none");  // needs key value 2; warned again
  EXPECT_EQ(W.Count(), 2u);
}

TEST(X3DInterpolators, NothingComputedWithoutReceivers) {
  auto* P = new TPositionInterpolatorNode();
  P->FdKey->Items().AssignArray({0, 0.5f, 1});
  TWarnings W;
  // The key values are missing altogether, so computing at 0.7 would have to warn. With no
  // receiver on value_changed the calculation is skipped before that check. A bare node is used
  // because TInterp would add a listener.
  P->EventSet_fraction->Send(0.7f, At(1));
  EXPECT_EQ(W.Count(), 0u);
  delete P;
}

// Through the event an interpolator without keys neither sends nor warns, while a direct call of
// Interpolate on one does warn, as DirectInterpolate shows.
TEST(X3DInterpolators, EmptyKeyIsSilent) {
  TInterp<TScalarInterpolatorNode> S;
  TWarnings W;
  EXPECT_EQ(S.Send(0.5f), "none");
  EXPECT_EQ(W.Count(), 0u);
}

TEST(X3DInterpolators, CoordinateGroupsPerKey) {
  auto* C = new TCoordinateInterpolatorNode();
  C->FdKey->Items().AssignArray({0, 0.5f, 1});
  // Seven values over three keys make groups of 7 / 3 = 2, so the groups are {0, 1}, {2, 3} and
  // {4, 5}, and one value is left over.
  for (int I = 0; I < 7; ++I) C->FdKeyValue->Items().Add(TVector3(float(I), 0, 0));
  EXPECT_EQ(C->KeyValueCount(), 3);
  std::vector<TVector3List> Got;
  C->EventValue_changed->AddReceiver(TX3DEventReceive::FromCallable(&Got, [&Got](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    Got.emplace_back();
    // The items are copied inside the callback, so the results of both sends can be compared after
    // they are over.
    Got.back().Assign(static_cast<TMFVec3f*>(V)->Items());
  }));
  C->EventSet_fraction->Send(0.25f, At(1));
  // Past the last key the whole last group is sent, here 4 and 5.
  C->EventSet_fraction->Send(2.0f, At(2));
  ASSERT_EQ(Got.size(), 2u);
  ASSERT_EQ(Got[0].Count(), 2);
  EXPECT_FLOAT_EQ(Got[0][0].X, 1);  // halfway between 0 and 2
  EXPECT_FLOAT_EQ(Got[0][1].X, 2);
  ASSERT_EQ(Got[1].Count(), 2);  // the seventh value is never used
  EXPECT_FLOAT_EQ(Got[1][0].X, 4);
  EXPECT_FLOAT_EQ(Got[1][1].X, 5);
  delete C;
}

TEST(X3DInterpolators, ColorThroughHsv) {
  TInterp<TColorInterpolatorNode> C;
  C->FdKey->Items().AssignArray({0, 1});
  C->FdKeyValue->Items().AssignArray({TVector3(1, 0, 0), TVector3(0, 0, 1)});
  TX3DField* Sent = nullptr;
  // The log keeps text, which can't tell a colour from a plain vector, so a second receiver keeps
  // the field itself to check its class.
  C->EventValue_changed->AddReceiver(
      TX3DEventReceive::FromCallable(&Sent, [&Sent](TX3DEvent*, TX3DField* V, const TX3DTime&) { Sent = V; }));
  // Red has hue 0 and blue hue 240 degrees; the short way round passes 300, which is full magenta.
  // Mixing the RGB components directly would give 0.5 0 0.5.
  EXPECT_EQ(C.Send(0.5f), "1 0 1");
  ASSERT_NE(Sent, nullptr);
  EXPECT_EQ(&Sent->FieldClass(), &TSFColor::StaticClassInfo());
}

TEST(X3DInterpolators, ColorRoutedIntoMaterialAnimatesIt) {
  RegisterX3DNodes();
  const std::string Text =
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Shape { appearance Appearance { material DEF M Material { } } }\n"
      "DEF C ColorInterpolator { key [0 1] keyValue [1 0 0, 0 0 1] }\n"
      "ROUTE C.value_changed TO M.set_diffuseColor\n";
  auto Stream = MemoryStreamFromString(Text);
  // The root owns the nodes found below, so they aren't deleted by hand.
  std::unique_ptr<TX3DRootNode> Root(ReadX3DClassicStream(*Stream, ""));
  auto* C = Root->FindNode<TColorInterpolatorNode>();
  auto* M = Root->FindNode<TMaterialNode>();
  ASSERT_NE(C, nullptr);
  ASSERT_NE(M, nullptr);
  // The route delivers within Send, so the material already has the new colour when the call
  // returns.
  C->EventSet_fraction->Send(0.5f, At(1));
  EXPECT_TRUE(TVector3::Equals(M->FdDiffuseColor->Value(), TVector3(1, 0, 1)));
  C->EventSet_fraction->Send(1.0f, At(2));
  EXPECT_TRUE(TVector3::Equals(M->FdDiffuseColor->Value(), TVector3(0, 0, 1)));
}

TEST(X3DInterpolators, OrientationShortWayAndQuaternionSlerp) {
  TInterp<TOrientationInterpolatorNode> O;
  O->FdKey->Items().AssignArray({0, 1});
  // 6.2 is about -0.083 once a full turn is taken off, so the short way from 0.1 passes an angle
  // near 0.01. The long way would be halfway at 3.15, about half a turn.
  O->FdKeyValue->Items().AssignArray({TVector4(0, 1, 0, 0.1f), TVector4(0, 1, 0, 6.2f)});
  TVector4 R;
  O->EventValue_changed->AddReceiver(TX3DEventReceive::FromCallable(&R, [&R](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    R = static_cast<TSFRotation*>(V)->Value();
  }));
  O.Send(0.5f);
  // The result may come out near 0 or near a full turn, which are the same rotation; the folding
  // makes both compare near 0.
  const double Angle = std::fmod(double(R.W) + M_PI, 2 * M_PI) - M_PI;  // into -pi .. pi
  EXPECT_NEAR(Angle, 0, 0.05);
  EXPECT_EQ(S3(R.XYZ()), "0 1 0");
  // One radian about Y and one about -Y are opposite turns, so halfway there is no rotation left.
  // The zero rotation is reported with the Z axis and angle 0.
  O->FdKeyValue->Items().AssignArray({TVector4(0, 1, 0, 1), TVector4(0, -1, 0, 1)});
  EXPECT_EQ(O.Send(0.5f), "0 0 1 0");
  // Quaternion items: (0, 0, sin 45, cos 45) is 90 degrees about Z.
  O->FdKeyValueQuaternions->SetValue(true);
  const float S = std::sqrt(0.5f);
  // The items are now read as x, y, z, w of a quaternion, but the event still carries axis and
  // angle: 2 * acos(0.7071) is pi / 2.
  O->FdKeyValue->Items().AssignArray({TVector4(0, 0, 0, 1), TVector4(0, 0, S, S)});
  O.Send(1);
  EXPECT_NEAR(R.Z, 1, 1e-5);
  EXPECT_NEAR(R.W, M_PI / 2, 1e-5);
}

TEST(X3DInterpolators, ScalarVectorAnd2D) {
  TInterp<TScalarInterpolatorNode> S;
  S->FdKey->Items().AssignArray({0, 1});
  S->FdKeyValue->Items().AssignArray({2, 4});
  EXPECT_EQ(S.Send(0.5f), "3");
  TInterp<TPositionInterpolator2DNode> P2;
  P2->FdKey->Items().AssignArray({0, 1});
  P2->FdKeyValue->Items().AssignArray({TVector2(0, 0), TVector2(2, 4)});
  EXPECT_EQ(P2.Send(0.5f), "1 2");
  TInterp<TOrientationInterpolator2DNode> O2;
  O2->FdKey->Items().AssignArray({0, 1});
  // The key values are plain angles; the event carries a full rotation, here about Z.
  O2->FdKeyValue->Items().AssignArray({0, 1});
  EXPECT_EQ(O2.Send(0.5f), "0 0 1 0.5");
}

TEST(X3DInterpolators, NormalsNormalised) {
  auto* N = new TNormalInterpolatorNode();
  N->FdKey->Items().AssignArray({0, 1});
  N->FdKeyValue->Items().AssignArray({TVector3(1, 0, 0), TVector3(0, 1, 0)});
  TVector3 Got;
  N->EventValue_changed->AddReceiver(TX3DEventReceive::FromCallable(&Got, [&Got](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    Got = static_cast<TMFVec3f*>(V)->Items()[0];
  }));
  // The plain mean of the two normals is (0.5, 0.5, 0) with length 0.707; scaled back to length 1
  // each component becomes 0.7071.
  N->EventSet_fraction->Send(0.5f, At(1));
  EXPECT_NEAR(Got.Length(), 1, 1e-6);
  EXPECT_NEAR(Got.X, std::sqrt(0.5f), 1e-6);
  delete N;
}

TEST(X3DInterpolators, RouteBackIntoItselfKeepsEachLevelsValue) {
  auto* S = new TScalarInterpolatorNode();
  S->FdKey->Items().AssignArray({0, 1});
  S->FdKeyValue->Items().AssignArray({0.5f, 0.25f});
  TEventLog Log;
  Log.Listen(S->EventValue_changed, "v");
  auto* Route = new TX3DRoute();
  // The receivers run as log, route, After. The log therefore sees the outer value before the
  // nested send starts, and After sees it once the nested send is over.
  Route->SetSourceDirectly(S->EventValue_changed);
  Route->SetDestinationDirectly(S->EventSet_fraction);
  // After the route's nested send, the outer level still sees its own value.
  std::vector<float> After;
  S->EventValue_changed->AddReceiver(TX3DEventReceive::FromCallable(&After, [&After](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    After.push_back(static_cast<TSFFloat*>(V)->Value());
  }));
  TWarnings W;
  S->EventSet_fraction->Send(0.0f, At(1));
  // Fraction 0 gives 0.5; the route sends that back as a fraction and gets 0.5 + 0.5 * (0.25 -
  // 0.5) = 0.375. There is no third entry, because the route doesn't pass the nested value on
  // again within the same event time.
  EXPECT_EQ(Log.Of("v"), (std::vector<std::string>{"0.5", "0.375"}));
  // The inner level finishes first. If both levels shared one value field, the outer call would
  // read 0.375 here as well.
  EXPECT_EQ(After, (std::vector<float>{0.375f, 0.5f}));
  delete Route;
  delete S;
}

TEST(X3DInterpolators, DirectInterpolate) {
  auto* P = new TPositionInterpolatorNode();
  TWarnings W;
  EXPECT_EQ(S3(P->Interpolate(0.5f)), "0 0 0");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "TPositionInterpolatorNode has no keys, cannot interpolate, returning position = zero");
  P->FdKey->Items().AssignArray({0, 0.5f, 1});
  EXPECT_EQ(S3(P->Interpolate(0.75f)), "0 0 0");  // no key values: zero
  P->FdKeyValue->Items().AssignArray({TVector3(0, 0, 0), TVector3(10, 0, 0)});
  EXPECT_EQ(S3(P->Interpolate(0.25f)), "5 0 0");
  // Here the direct call differs from the event path: it falls back to the last value present,
  // where set_fraction warns and sends nothing.
  EXPECT_EQ(S3(P->Interpolate(0.75f)), "10 0 0");  // the missing third value: the last present
  EXPECT_EQ(S3(P->Interpolate(3)), "10 0 0");
  EXPECT_EQ(S3(P->Interpolate(-3)), "0 0 0");
  delete P;
  auto* O = new TOrientationInterpolatorNode();
  W.Clear();
  EXPECT_EQ(S3(O->Interpolate(0.5f)), "0 0 0 0");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "TOrientationInterpolatorNode has no keys, cannot interpolate, returning rotation = zero");
  O->FdKey->Items().AssignArray({0, 1});
  O->FdKeyValue->Items().AssignArray({TVector4(0, 1, 0, 0), TVector4(0, 1, 0, 1)});
  EXPECT_NEAR(O->Interpolate(0.5f).W, 0.5f, 1e-6);
  delete O;
}

TEST(X3DInterpolators, SteadyAnimationAllocatesNothing) {
  auto* P = new TPositionInterpolatorNode();
  for (int I = 0; I < 1000; ++I) {
    // Dividing by 999 makes the 1000 keys run from exactly 0 to exactly 1.
    P->FdKey->Items().Add(I / 999.0f);
    P->FdKeyValue->Items().Add(TVector3(float(I), 0, 0));
  }
  double Sum = 0;
  // The receiver must be there, since without one nothing would be computed and the count would
  // prove nothing.
  P->EventValue_changed->AddReceiver(TX3DEventReceive::FromCallable(&Sum, [&Sum](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    Sum += static_cast<TSFVec3f*>(V)->Value().X;
  }));
  // These sends come before the counting so that whatever is made on first use exists already.
  for (int I = 0; I < 10; ++I) P->EventSet_fraction->Send(I / 10.0f, At(I));
  const long Allocations = quillan::test::AllocationsDuring([&] {
    for (int I = 0; I < 10000; ++I) P->EventSet_fraction->Send(float(I % 1000) / 1000.0f, At(100 + I));
  });
  EXPECT_EQ(Allocations, 0);
  // A positive sum shows that values really arrived, so the zero above isn't that of an idle node.
  EXPECT_GT(Sum, 0);
  delete P;
}

}  // namespace
}  // namespace x3dtest
