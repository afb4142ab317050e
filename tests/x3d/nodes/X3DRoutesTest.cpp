// Routes: resolving ends by name and directly, the checks, forwarding with the time-stamp guard,
// freed ends, saving and copying; the name scopes they use.
#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DRoutes.h"

namespace x3dtest {
namespace {

// The downcast in Route is unchecked, so it holds only for indexes whose entry really is a
// TX3DRoute.
struct TRouteRoot : TRoot {
  using TRoot::TRoot;
  TX3DRoute* Route(int32_t I) const { return static_cast<TX3DRoute*>(Node->Routes(I)); }
};

// Text added after Head follows the two DEF nodes, so the tests find A as child 0 and B as child
// 1, and a first ROUTE statement gets position 2 in the root.
const std::string Head = "#X3D V3.3 utf8\nPROFILE Interchange\nDEF A TestEvents {}\nDEF B TestEvents {}\n";

// Flushing comes before the memory is read, so text still held by the writer is not missed. The
// result is the whole stream from its start, not just what Item wrote, so a test that compares the
// text of one item needs a fresh stream for it.
std::string Saved(TX3DFileItem& Item, TX3DWriterNames& W, TMemoryStream& S) {
  Item.SaveToStream(W);
  W.Flush();
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

TEST(X3DRoutes, PlainExposedNamesResolveToTheirEvents) {
  TWarnings W;
  // The first route gives plain field names, which resolve by side: the source to the field's
  // output event, the destination to its input event. The second names events outright and ends at
  // the same input event, hence the count of 2 routes there.
  TRouteRoot R(Head + "ROUTE A.fraction TO B.fraction\nROUTE A.value_changed TO B.set_fraction\n");
  auto* A = static_cast<TTestEventsNode*>(R.Child(0));
  auto* B = static_cast<TTestEventsNode*>(R.Child(1));
  ASSERT_EQ(R->RoutesCount(), 2);
  EXPECT_EQ(R.Route(0)->SourceEvent(), A->Fraction->EventOut());
  EXPECT_EQ(R.Route(0)->DestinationEvent(), B->Fraction->EventIn());
  EXPECT_EQ(R.Route(1)->SourceEvent(), A->ValueChanged);
  EXPECT_EQ(B->Fraction->EventIn()->RoutesCount(), 2);
  // Nodes and routes share one numbering within the parent: A has 0, B has 1, so the first route
  // has 2.
  EXPECT_EQ(R.Route(0)->PositionInParent(), 2);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  // Forwarding: every value with its stamp, and the exposed field takes it.
  TSFFloat V(nullptr, false, "v", 0.5f);
  // Only the second route starts at value_changed. The stamps rise from 1 to 2, so its guard lets
  // both sends through, and the two entries in Arrived come from that route alone.
  A->ValueChanged->Send(&V, TX3DTime{1, 0});
  A->ValueChanged->Send(&V, TX3DTime{2, 0});
  ASSERT_EQ(B->Arrived.size(), 2u);
  EXPECT_EQ(B->Arrived[1].second.Seconds, 2);
  EXPECT_FLOAT_EQ(B->Fraction->Value(), 0.5f);
  // Saving writes the output event's name of a plain exposed field.
  TMemoryStream S;
  TX3DWriterNames Writer(&S, TX3DVersion{3, 3}, encClassic);
  // Saving looks up both end nodes in NodeNames. Without these bindings the route would be refused
  // with a warning, as in SaveFailures.
  Writer.NodeNames->Bind(A, true);
  Writer.NodeNames->Bind(B, true);
  EXPECT_EQ(Saved(*R.Route(0), Writer, S), "ROUTE A.fraction_changed TO B.set_fraction\r\n");
  TMemoryStream SX;
  TX3DWriterNames WX(&SX, TX3DVersion{3, 3}, encXml);
  WX.NodeNames->Bind(A, true);
  WX.NodeNames->Bind(B, true);
  EXPECT_EQ(Saved(*R.Route(1), WX, SX),
            "<ROUTE fromNode=\"A\" fromField=\"value_changed\" toNode=\"B\" toField=\"set_fraction\" />\r\n");
}

TEST(X3DRoutes, ResolutionFailuresWarnAndLeaveTheEndUnset) {
  // Warning is null where the route must resolve silently. The two flags tell which ends must
  // still be set afterwards, since a failure at one end does not clear the other.
  struct TCase {
    const char* Route;
    const char* Warning;
    bool SourceSet, DestinationSet;
  };
  // In the first case the source is resolved already when the type mismatch shows, so only the
  // destination stays unset. The last two cases route an SFFloat and an SFTime to set_any, which
  // is declared with the base field class and so takes either type.
  const TCase Cases[] = {
      {"ROUTE A.value_changed TO B.set_time",
       "Route has different event types for source (value_changed, type SFFloat) and destination (set_time, type "
       "SFTime)",
       true, false},
      {"ROUTE A.fixed TO B.set_fraction",
       "Route source specifies field \"fixed\" (for node \"A\"), but this is not an exposed field (cannot "
       "generate/receive events)",
       false, true},
      {"ROUTE A.set_fraction TO B.set_fraction",
       "Route uses wrong event: source of the route (set_fraction, type SFFloat) can only be input event", false, true},
      {"ROUTE A.value_changed TO B.value_changed",
       "Route uses wrong event: destination of the route (value_changed, type SFFloat) can only be output event", true,
       false},
      {"ROUTE X.value_changed TO B.set_fraction", "Route source node name \"X\" not found", false, true},
      {"ROUTE A.value_changed TO B.nothing",
       "Route destination field/event name \"nothing\" (for node \"B\", type \"TestEvents\") not found", true, false},
      {"ROUTE A.value_changed TO B.set_any", nullptr, true, true},
      {"ROUTE A.startTime TO B.set_any", nullptr, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Route);
    TWarnings W;
    TRouteRoot R(Head + C.Route + "\n");
    // A route with an unresolved end is still kept in its parent, so the count is 1 for every
    // case.
    ASSERT_EQ(R->RoutesCount(), 1);
    TX3DRoute* Route = R.Route(0);
    if (C.Warning) {
      ASSERT_EQ(W.Count(), 1u);
      EXPECT_EQ(W.Last(), std::string("X3D|") + C.Warning);
    } else {
      EXPECT_EQ(W.Count(), 0u) << W.Last();
    }
    EXPECT_EQ(Route->SourceEvent() != nullptr, C.SourceSet);
    EXPECT_EQ(Route->SourceNode() != nullptr, C.SourceSet);
    EXPECT_EQ(Route->DestinationEvent() != nullptr, C.DestinationSet);
  }
}

TEST(X3DRoutes, InternalRoutesSkipTheDirectionCheck) {
  TWarnings W;
  auto* A = new TTestEventsNode("A");
  // The inner block destroys the route while both nodes are alive, so the check after it can see
  // that the route has detached itself from the source event.
  auto* B = new TTestEventsNode("B");
  {
    TX3DRoute R;
    // Internal must be set before the ends, because the direction is checked while an end is being
    // set. The source here is set_time, an input event, which an ordinary route refuses.
    R.Internal = true;
    R.SetSourceDirectly(A->SetTime);
    R.SetDestinationDirectly(B->SetTime);
    EXPECT_EQ(R.SourceEvent(), A->SetTime);
    EXPECT_EQ(R.DestinationNode(), B);
    EXPECT_EQ(W.Count(), 0u);
    TMemoryStream S;
    TX3DWriterNames Writer(&S, TX3DVersion{3, 3}, encClassic);
    EXPECT_EQ(Saved(R, Writer, S), "");
  }
  EXPECT_EQ(A->SetTime->RoutesCount(), 0);
  delete A;
  delete B;
}

TEST(X3DRoutes, SameTimeStampPassesOnce) {
  TLogLines Log;
  TRouteRoot R(Head + "ROUTE A.value_changed TO B.set_fraction\n");
  auto* A = static_cast<TTestEventsNode*>(R.Child(0));
  auto* B = static_cast<TTestEventsNode*>(R.Child(1));
  TSFFloat V(nullptr, false, "v", 1);
  // The guard drops a stamp that is not later than the last one passed. {3, 1} passes, the
  // repeated {3, 1} is equal and {2, 9} is earlier, so one event arrives and two messages are
  // logged. Seconds are compared first, so the 9 does not help {2, 9}.
  A->ValueChanged->Send(&V, TX3DTime{3, 1});
  A->ValueChanged->Send(&V, TX3DTime{3, 1});
  A->ValueChanged->Send(&V, TX3DTime{2, 9});
  EXPECT_EQ(B->Arrived.size(), 1u);
  EXPECT_EQ(Log.CountContaining("X3D: Route A.value_changed -> B.set_fraction ignored another event at <= timestamp "
                           "(3.00.1, while last event was on 3.00.1). Potential routes loop avoided"),
            1);
  EXPECT_EQ(Log.CountContaining("Potential routes loop avoided"), 2);
  // With the remembered stamp gone, the same {3, 1} passes again.
  R.Route(0)->ResetLastEventTime();
  A->ValueChanged->Send(&V, TX3DTime{3, 1});
  EXPECT_EQ(B->Arrived.size(), 2u);
}

TEST(X3DRoutes, FreedDestinationRecordsAndSendsNothing) {
  TWarnings W;
  TLogLines Log;
  RegisterTestNodeTypes();
  auto* A = new TTestEventsNode("A");
  auto* B = new TTestEventsNode("B");
  auto* Route = new TX3DRoute();
  Route->SetSourceDirectly(A->ValueChanged);
  // Given an exposed field instead of an event, the route picks the field's input event as its
  // destination.
  Route->SetDestinationDirectly(B, B->Fraction);
  EXPECT_EQ(Route->DestinationEvent(), B->Fraction->EventIn());
  // Freeing the node must clear both the destination node and its event in the route, or the sends
  // below would reach freed memory.
  delete B;
  EXPECT_EQ(Route->DestinationNode(), nullptr);
  EXPECT_EQ(Route->DestinationEvent(), nullptr);
  TSFFloat V(nullptr, false, "v", 1);
  A->ValueChanged->Send(&V, TX3DTime{4, 0});
  EXPECT_EQ(Route->LastEventTime.Seconds, 4);
  A->ValueChanged->Send(&V, TX3DTime{4, 0});
  EXPECT_EQ(Log.CountContaining("Route A.value_changed -> <none>.<none> ignored"), 1);
  TMemoryStream S;
  TX3DWriterNames Writer(&S, TX3DVersion{3, 3}, encClassic);
  Writer.NodeNames->Bind(A, true);
  EXPECT_EQ(Saved(*Route, Writer, S), "");
  EXPECT_EQ(W.Last(), "X3D|Cannot save X3D route: destination node not assigned (look for warnings when reading this "
                      "VRML file)");
  // The route goes before A so that its removal from the source event can still be checked on a
  // live node.
  delete Route;
  EXPECT_EQ(A->ValueChanged->RoutesCount(), 0);
  EXPECT_FALSE(A->ValueChanged->HasReceivers());
  delete A;
}

TEST(X3DRoutes, SaveFailures) {
  TWarnings W;
  auto* A = new TTestEventsNode("A");
  auto* Other = new TTestEventsNode("A");
  auto* Unnamed = new TTestEventsNode();
  TMemoryStream S;
  TX3DWriterNames Writer(&S, TX3DVersion{3, 3}, encClassic);
  // A and Other share the name "A" but only Other is bound, so writing the route under that name
  // would make it refer to the wrong node.
  Writer.NodeNames->Bind(Other, true);
  TX3DRoute R1;
  R1.SetSourceDirectly(A->ValueChanged);
  R1.SetDestinationDirectly(A->Fraction->EventIn());
  EXPECT_EQ(Saved(R1, Writer, S), "");
  EXPECT_EQ(W.Last(), "X3D|Cannot save X3D route: source node name \"A\" not bound (another node bound to the same "
                      "name)");
  TX3DRoute R2;
  // R2 has no destination either, yet the warning is about the source, which shows that the source
  // end is checked first.
  R2.SetSourceDirectly(Unnamed->ValueChanged);
  EXPECT_EQ(Saved(R2, Writer, S), "");
  EXPECT_EQ(W.Last(), "X3D|Cannot save X3D route: source node not named");
  R2.SetSourceDirectly(nullptr);  // releases with a warning
  // R1 is still attached to A here and is destroyed only when the function ends, so it relies on a
  // route letting go of a node that is freed.
  delete A;
  delete Other;
  delete Unnamed;
}

TEST(X3DRoutes, DeepCopyMapsTheEnds) {
  // The USE references make A and B appear twice in the graph. The copy must hold one copy of
  // each, shared by the root, the group and the route ends.
  TRouteRoot R(Head + "DEF G Group { children [ USE A USE B ] }\nROUTE A.value_changed TO B.set_fraction\n");
  TX3DNode* Copy = R->DeepCopy();
  ASSERT_EQ(Copy->RoutesCount(), 1);
  auto* CR = static_cast<TX3DRoute*>(Copy->Routes(0));
  auto* CopyRoot = static_cast<TX3DRootNode*>(Copy);
  EXPECT_EQ(CR->SourceNode(), CopyRoot->FdChildren->Items(0));
  EXPECT_EQ(CR->DestinationNode(), CopyRoot->FdChildren->Items(1));
  // An end that still pointed at the original would pass events from the copy into the source
  // graph.
  EXPECT_NE(CR->SourceNode(), R.Child(0));
  EXPECT_EQ(static_cast<TGroupNode*>(CopyRoot->FdChildren->Items(2))->FdChildren->Items(0), CR->SourceNode());
  EXPECT_EQ(CR->SourceNode()->X3DName(), "A");
  EXPECT_EQ(CR->DestinationEvent(), static_cast<TTestEventsNode*>(CR->DestinationNode())->Fraction->EventIn());
  delete Copy;
}

// A prototype body routing to and from a Script's declared events, the Script first in the body
// (the instance itself) or after the sensor: a copy of the instance has both routes, their ends
// the copied Script's own events and the copied sensor.
TEST(X3DRoutes, DeepCopyOfAnInstanceKeepsRoutesOfDeclaredEvents) {
  const std::string Script = "DEF S Script { inputOnly SFTime go outputOnly SFBool on }\n";
  const std::string Sensor = "DEF T TouchSensor { }\n";
  for (bool ScriptFirst : {true, false}) {
    SCOPED_TRACE(ScriptFirst);
    TWarnings W;
    TRouteRoot R("#X3D V3.3 utf8\nPROFILE Interactive\nPROTO P [ ] {\n" +
                 (ScriptFirst ? Script + Sensor : Sensor + Script) +
                 "ROUTE T.touchTime TO S.go\nROUTE S.on TO T.set_enabled\n}\nP { }\n");
    ASSERT_EQ(R.Count(), 1);
    TX3DNode* Instance = R.Child(0);
    ASSERT_TRUE(Instance->IsPrototypeInstance());
    std::unique_ptr<TX3DNode> Copy(Instance->DeepCopy());
    auto* Helper = dynamic_cast<TX3DRootNode*>(Copy->PrototypeHelperNode());
    // The first node of the body becomes the instance itself, so the helper root keeps only the
    // other one, along with the routes in body order. With the Script first, Copy is the Script
    // and the helper's child 0 is the sensor; otherwise they swap.
    ASSERT_TRUE(Helper && Helper->FdChildren->Count() == 1);
    TX3DNode* ScriptCopy = ScriptFirst ? Copy.get() : Helper->FdChildren->Items(0);
    TX3DNode* SensorCopy = ScriptFirst ? Helper->FdChildren->Items(0) : Copy.get();
    ASSERT_EQ(ScriptCopy->X3DType(), "Script");
    ASSERT_EQ(Helper->RoutesCount(), 2);
    auto* ToScript = static_cast<TX3DRoute*>(Helper->Routes(0));
    auto* FromScript = static_cast<TX3DRoute*>(Helper->Routes(1));
    EXPECT_EQ(ToScript->SourceNode(), SensorCopy);
    EXPECT_EQ(ToScript->DestinationNode(), ScriptCopy);
    EXPECT_EQ(ToScript->DestinationEvent(), ScriptCopy->AnyEvent("go"));
    EXPECT_EQ(FromScript->SourceNode(), ScriptCopy);
    EXPECT_EQ(FromScript->SourceEvent(), ScriptCopy->AnyEvent("on"));
    EXPECT_EQ(FromScript->DestinationNode(), SensorCopy);
    // Declared events belong to one node, so the copied Script must have its own "go", distinct
    // from the one the original's route ends at.
    EXPECT_NE(ScriptCopy->AnyEvent("go"), static_cast<TX3DRoute*>(Instance->PrototypeHelperNode()->Routes(0))
                                              ->DestinationEvent());
    EXPECT_EQ(W.Count(), 0u) << W.Last();
  }
}

TEST(X3DNodeNamesScope, BindingRules) {
  TWarnings W;
  auto* X = new TTestEventsNode("A");
  auto* Y = new TTestEventsNode("A");
  auto* Unnamed = new TTestEventsNode();
  {
    TX3DNodeNames Names(false);
    // Binding the same node again as finished only updates its entry, so there is no warning.
    Names.Bind(X, false);
    EXPECT_TRUE(Names.BoundUnfinished(X));
    Names.Bind(X, true);
    EXPECT_FALSE(Names.BoundUnfinished(X));
    EXPECT_EQ(W.Count(), 0u);
    // A different node of the same name replaces X with one warning and takes over its entry, so Y
    // has index 0 and the count stays 1.
    Names.Bind(Y, true);
    EXPECT_EQ(W.Count(), 1u);
    EXPECT_EQ(Names.Bound("A"), Y);
    EXPECT_FALSE(Names.IsBound(X));
    EXPECT_EQ(Names.IndexOfNode(Y), 0);
    Names.Bind(Unnamed, true);
    EXPECT_FALSE(Names.IsBound(Unnamed));
    EXPECT_EQ(Names.Count(), 1);
    // Names are compared case-sensitively.
    EXPECT_EQ(Names.IndexOfName("a"), -1);
  }
  {
    // A scope made with true drops the entry of a bound node when that node is freed, so Bound
    // cannot return a dangling pointer.
    TX3DNodeNames Auto(true);
    Auto.Bind(X, true);
    delete X;
    EXPECT_EQ(Auto.Bound("A"), nullptr);
    EXPECT_EQ(Auto.Count(), 0);
  }
  delete Y;
  delete Unnamed;
}

}  // namespace
}  // namespace x3dtest
