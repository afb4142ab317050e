// The scene's events: ProcessEvents, key sensors, the pointing device driving TouchSensor and
// Anchor (picks are triangles of the scene's shapes), the camera driving ProximitySensor, and
// the pointer state across a rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/TavrelSceneTestUtils.h"
#include "ui/TavrelKeysMouse.h"
#include "x3d/nodes/X3DNodesTestUtils.h"

namespace scenecoretest {
namespace {

using x3dtest::TEventLog;
using Strings = std::vector<std::string>;

// Listens on Node's event Event, logged as Label.
void ListenAs(TEventLog& Log, TX3DNode* Node, const std::string& Event, const std::string& Label) {
  // The name may belong to a plain event or to an exposed field. A field is no TX3DEvent, so the
  // cast gives null and the field's out event is used instead. The node must have the name, as
  // neither result is checked.
  TX3DFieldOrEvent* F = Node->FieldOrEvent(Event);
  auto* E = dynamic_cast<TX3DEvent*>(F);
  Log.Listen(E ? E : static_cast<TX3DField*>(F)->EventOut(), Label);
}

// The values sent on a time event.
struct TTimes {
  std::vector<double> Values;
  void Listen(TX3DNode* Node, const std::string& Event) {
    // Works only for names that are events themselves, such as enterTime, because the cast is
    // unchecked. The receiver captures this, so the object must stay at its address for as long as
    // the node can send.
    static_cast<TX3DEvent*>(Node->FieldOrEvent(Event))
        ->AddReceiver(TX3DEventReceive::FromCallable(this, [this](TX3DEvent*, TX3DField* V, const TX3DTime&) {
          Values.push_back(static_cast<TSFTime*>(V)->Value());
        }));
  }
};

// The scene of sensors.x3dv in a world with a main camera, events on.
struct SceneEventsTest : SceneClockTestBase {
  TSceneTestWorld World{nullptr};
  TTavrelSceneCore* Scene = nullptr;
  TTavrelCamera* Camera = nullptr;
  void SetUp() override {
    // The base installs the fixed timer first, so the load and every later step run on the
    // injected clock.
    SceneClockTestBase::SetUp();
    Camera = new TTavrelCamera(&World);
    World.SetMainCamera(Camera);
    Scene = new TTavrelSceneCore(&World);
    World.Add(Scene);
    Scene->Load(SceneDataUrl("sensors.x3dv"));
    Scene->SetProcessEvents(true);
  }
  template <class T = TX3DNode>
  T* Node(const std::string& Name) {
    // Gives null both for an unknown name and for a node of another type than T. The pointer is
    // good only until the next load, which builds a new graph.
    return NamedNode<T>(*Scene, Name);
  }
  TPickTriangle TriangleOf(const std::string& GeometryName) {
    TShape* Shape = ShapeOf(*Scene, Node(GeometryName));
    // A missing shape is reported but does not end the test. Callers must keep the returned object
    // alive while its picks are in use, since a pick points at the triangle inside it.
    EXPECT_NE(Shape, nullptr) << GeometryName;
    return TPickTriangle(Shape);
  }
  // The next frame sees the camera at Position (before its time step); the scene time then.
  double MoveCamera(const TVector3& Position) {
    Camera->SetView(Position, TVector3(0, 0, -1), TVector3(0, 1, 0));
    // Step updates only the scene and not the world, so the camera change is announced by hand.
    World.InternalIncreaseCameraChangeStamp();
    // Read before the step adds its 0.1 s. Proximity events carry this earlier time, which is what
    // the callers compare with enterTime and exitTime.
    const double Time = Scene->Time().Seconds;
    Step(*Scene, 0.1f);
    return Time;
  }
};

// --- Events off

TEST_F(SceneEventsTest, WithEventsOffNothingReachesTheGraph) {
  Scene->SetProcessEvents(false);
  TEventLog Log;
  for (const char* E : {"isOver", "isActive", "touchTime", "hitPoint_changed"}) Log.Listen(Node("Touch"), E);
  Log.Listen(Node("Keys"), "keyPress");
  // Labelled apart, because Touch has an isActive event too and both go into one log.
  ListenAs(Log, Node("Near"), "isActive", "Near.isActive");
  TPickTriangle Box = TriangleOf("TouchBox");
  // The same actions run twice, with events off and then on. The second run shows that the picks
  // and moves do hit the sensors, so the empty log of the first run is not due to bad input.
  auto Act = [&] {
    TInputPressRelease Key;
    Key.Key = keyA;
    Key.KeyString = "a";
    Scene->Press(Key);
    Scene->Release(Key);
    const TRayCollisionNode Pick = TPickTriangle::Pick(*Scene, &Box, TVector3(5, 10.5f, 0));
    Scene->PointingDeviceMove(Pick, 1);
    Scene->PointingDevicePress(Pick, 1);
    Scene->PointingDeviceRelease(Pick, 1, false);
    // Into Near's box and out again, which gives one TRUE and one FALSE when events are on.
    MoveCamera(TVector3(0, 0, -10.5f));
    MoveCamera(TVector3(0, 0, 0));
  };
  Act();
  EXPECT_EQ(Log.Items, Strings{});
  EXPECT_EQ(Scene->PointingDeviceOverItem(), nullptr);

  // The same with events on reaches every sensor.
  Scene->SetProcessEvents(true);
  Act();
  EXPECT_EQ(Log.Of("keyPress"), Strings{"a"});
  EXPECT_EQ(Log.Of("touchTime").size(), 1u);
  EXPECT_EQ(Log.Of("isActive"), (Strings{"TRUE", "FALSE"}));
  EXPECT_EQ(Log.Of("Near.isActive"), (Strings{"TRUE", "FALSE"}));
}

// --- TouchSensor

TEST_F(SceneEventsTest, TouchSensorSendsOverActiveAndTouchInOrder) {
  // m: move, p: press, r: release, c: release with the cancel flag; on the named geometry, or
  // on nothing ("").
  struct TAct {
    char Kind;
    const char* On;
    TVector3 Point;
  };
  struct TCase {
    const char* What;
    std::vector<TAct> Acts;
    Strings Expected;
  };
  // Scene coordinates. The sensor reports points in its own, 10 lower in Y: (5, 10.5, 0) is sent
  // as "5 0.5 0" and (0, 10, 1) as "0 0 1".
  const TVector3 BoxPoint(5, 10.5f, 0), SpherePoint(0, 10, 1), Elsewhere(0, 0, 0);
  // A press repeats hitPoint_changed before isActive, hence the pairs after a move and a press at
  // the same point; a release sends none. touchTime needs a release that is not cancelled and is
  // still over the sensor, though not necessarily on the same triangle.
  const TCase Cases[] = {
      {"over, press, release",
       {{'m', "TouchBox", BoxPoint}, {'p', "TouchBox", BoxPoint}, {'r', "TouchBox", BoxPoint}},
       {"isOver=TRUE", "hitPoint_changed=5 0.5 0", "hitPoint_changed=5 0.5 0", "isActive=TRUE", "isActive=FALSE",
        "touchTime"}},
      {"another triangle of the same sensor",
       {{'m', "TouchBox", BoxPoint}, {'m', "TouchSphere", SpherePoint}},
       {"isOver=TRUE", "hitPoint_changed=5 0.5 0", "hitPoint_changed=0 0 1"}},
      {"press, move off, release",
       {{'m', "TouchBox", BoxPoint}, {'p', "TouchBox", BoxPoint}, {'m', "PlainCone", Elsewhere},
        {'r', "PlainCone", Elsewhere}},
       {"isOver=TRUE", "hitPoint_changed=5 0.5 0", "hitPoint_changed=5 0.5 0", "isActive=TRUE", "isOver=FALSE",
        "isActive=FALSE"}},
      {"press, move to the sensor's other triangle, release",
       {{'m', "TouchBox", BoxPoint}, {'p', "TouchBox", BoxPoint}, {'m', "TouchSphere", SpherePoint},
        {'r', "TouchSphere", SpherePoint}},
       {"isOver=TRUE", "hitPoint_changed=5 0.5 0", "hitPoint_changed=5 0.5 0", "isActive=TRUE",
        "hitPoint_changed=0 0 1", "isActive=FALSE", "touchTime"}},
      {"release cancelled",
       {{'m', "TouchBox", BoxPoint}, {'p', "TouchBox", BoxPoint}, {'c', "TouchBox", BoxPoint}},
       {"isOver=TRUE", "hitPoint_changed=5 0.5 0", "hitPoint_changed=5 0.5 0", "isActive=TRUE", "isActive=FALSE"}},
      {"off the sensor onto nothing",
       {{'m', "TouchBox", BoxPoint}, {'m', "PlainCone", Elsewhere}, {'m', "", Elsewhere}},
       {"isOver=TRUE", "hitPoint_changed=5 0.5 0", "isOver=FALSE"}},
      {"a disabled sensor",
       {{'m', "OffBox", Elsewhere}, {'p', "OffBox", Elsewhere}, {'r', "OffBox", Elsewhere}},
       {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // A new graph for each case, so neither the pointer state nor the receivers of the previous
    // case carry over. The nodes must be looked up again after this.
    Scene->Load(SceneDataUrl("sensors.x3dv"));
    TEventLog Log;
    for (const char* E : {"isOver", "isActive", "hitPoint_changed"}) {
      Log.Listen(Node("Touch"), E);
      ListenAs(Log, Node("Disabled"), E, std::string("Disabled.") + E);
    }
    // The log gets only the name, as the value depends on the clock. The value is checked here, at
    // the moment of sending.
    Node<TTouchSensorNode>("Touch")->EventTouchTime->AddReceiver(
        TX3DEventReceive::FromCallable(&Log, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
          Log.Items.push_back("touchTime");
          EXPECT_EQ(static_cast<TSFTime*>(V)->Value(), Scene->Time().Seconds);
        }));
    std::vector<TPickTriangle> Triangles;
    // Picks point into this vector. With room for one triangle per act it never reallocates, so
    // the pointers given to the scene earlier in the case stay valid.
    Triangles.reserve(C.Acts.size());
    for (const TAct& A : C.Acts) {
      const TPickTriangle* On = nullptr;
      if (*A.On) {
        Triangles.push_back(TriangleOf(A.On));
        On = &Triangles.back();
      }
      const TRayCollisionNode Pick = TPickTriangle::Pick(*Scene, On, A.Point);
      if (A.Kind == 'm') Scene->PointingDeviceMove(Pick, 1);
      if (A.Kind == 'p') {
        // Press returns whether something handled it; a disabled sensor does not.
        EXPECT_EQ(Scene->PointingDevicePress(Pick, 1), std::string(A.On) != "OffBox");
      }
      if (A.Kind == 'r' || A.Kind == 'c') Scene->PointingDeviceRelease(Pick, 1, A.Kind == 'c');
    }
    EXPECT_EQ(Log.Items, C.Expected);
    EXPECT_EQ(Scene->PointingDeviceActiveSensors().Count(), 0);
  }
}

TEST_F(SceneEventsTest, SensorsFreedByARebuildAreForgotten) {
  TPickTriangle Box = TriangleOf("TouchBox");
  const TRayCollisionNode Pick = TPickTriangle::Pick(*Scene, &Box, TVector3(5, 10.5f, 0));
  // No move comes first: the press alone must make the sensor active, or the rest of the test
  // would prove nothing.
  ASSERT_TRUE(Scene->PointingDevicePress(Pick, 1));
  ASSERT_EQ(Scene->PointingDeviceActiveSensors().Count(), 1);
  auto* Touch = Node("Touch");
  bool Freed = false;
  Touch->AddDestructionNotification(TNodeDestructionNotification::FromCallable(&Freed, [&Freed](TX3DNode*) {
    Freed = true;
  }));
  // The sensor leaves its group, and nothing else holds it.
  auto* Group = static_cast<TTransformNode*>(Scene->RootNode()->FdChildren->Items(0));
  // Relies on Touch being a direct child of the root's first child. Removing it drops the last
  // reference, so Touch dangles from here on and must not be used.
  Group->FdChildren->Remove(Touch);
  ASSERT_TRUE(Freed);
  Scene->ChangedAll();
  EXPECT_EQ(Scene->PointingDeviceOverItem(), nullptr);
  EXPECT_EQ(Scene->PointingDeviceOverSensors().Count(), 0);
  EXPECT_EQ(Scene->PointingDeviceActiveSensors().Count(), 0);
  // Moving and releasing reach no freed sensor (ASan).
  TPickTriangle Cone = TriangleOf("PlainCone");
  const TRayCollisionNode ConePick = TPickTriangle::Pick(*Scene, &Cone, TVector3(0, 0, 0));
  Scene->PointingDeviceMove(ConePick, 1);
  // False, because no active sensor is left to take the release.
  EXPECT_FALSE(Scene->PointingDeviceRelease(ConePick, 1, false));
}

// --- Anchor

TEST_F(SceneEventsTest, AnchorLoadsItsWorldKeepingTheTime) {
  // Moves the scene time away from the time at load. A plain load would reset it, so the equality
  // below shows that the anchor kept it.
  Step(*Scene, 3);
  const double Time = Scene->Time().Seconds;
  TPickTriangle Link = TriangleOf("LinkBox");
  // The new world is loaded by the time the press returns, so the nodes can be checked without
  // another step.
  EXPECT_TRUE(Scene->PointingDevicePress(TPickTriangle::Pick(*Scene, &Link, TVector3(0, 0, 1)), 1));
  ASSERT_NE(Node("TargetSphere"), nullptr);
  EXPECT_EQ(Node("Touch"), nullptr);
  EXPECT_EQ(Scene->Time().Seconds, Time);
  ASSERT_NE(Scene->ViewpointStackTop(), nullptr);
  EXPECT_EQ(Scene->ViewpointStackTop()->X3DName(), "Far");
  EXPECT_TRUE(Scene->ProcessEvents());
  // The pressed item belonged to the replaced graph, so the load must drop it.
  EXPECT_EQ(Scene->PointingDeviceOverItem(), nullptr);
}

// --- Keys and the camera

TEST_F(SceneEventsTest, KeySensorHearsPressesAndReleases) {
  TEventLog Log;
  Log.Listen(Node("Keys"), "keyPress");
  Log.Listen(Node("Keys"), "keyRelease");
  TInputPressRelease Key;
  Key.Key = keyA;
  Key.KeyString = "a";
  // Key sensors never mark the event handled.
  EXPECT_FALSE(Scene->Press(Key));
  EXPECT_FALSE(Scene->Release(Key));
  TInputPressRelease Mouse;
  Mouse.EventType = itMouseButton;
  // Goes through the same Press call as a key, but must add nothing to the log.
  Scene->Press(Mouse);
  EXPECT_EQ(Log.Items, (Strings{"keyPress=a", "keyRelease=a"}));
}

TEST_F(SceneEventsTest, ProximitySensorEntersAndExitsOnceAndNeverWithZeroSize) {
  TEventLog Log;
  for (const char* Name : {"Near", "Flat"}) {
    ListenAs(Log, Node(Name), "isActive", std::string(Name) + ".isActive");
    ListenAs(Log, Node(Name), "position_changed", std::string(Name) + ".position");
  }
  TTimes Enter, Exit;
  Enter.Listen(Node("Near"), "enterTime");
  Exit.Listen(Node("Near"), "exitTime");
  // Near spans z = -10.5, which it reports as -0.5. The second move stays inside and sends only a
  // position; z = 5 leaves, and z = 6 sends nothing more.
  const double Entered = MoveCamera(TVector3(0, 0, -10.5f));
  MoveCamera(TVector3(0.5f, 0, -10.5f));
  const double Exited = MoveCamera(TVector3(0, 0, 5));
  MoveCamera(TVector3(0, 0, 6));
  // Flat (size 2 0 2) holds the camera's place at (0 0 0) but is never entered.
  MoveCamera(TVector3(0, 0, 0));
  // The positions are in the sensor's own coordinates, sent while inside.
  EXPECT_EQ(Log.Items, (Strings{"Near.isActive=TRUE", "Near.position=0 0 -0.5", "Near.position=0.5 0 -0.5",
                                "Near.isActive=FALSE"}));
  EXPECT_EQ(Enter.Values, std::vector<double>{Entered});
  EXPECT_EQ(Exit.Values, std::vector<double>{Exited});
}

// --- Rendering

class TSceneRenderParams : public TRenderParams {
 public:
  TLightInstancesList* GlobalLights() const override { return nullptr; }
};

TEST_F(SceneEventsTest, RenderChoosesLodLevelsAndSendsTheCameraMatrices) {
  tavrel::testing::TTempDir Dir;
  const std::string File = Dir / "render.x3dv";
  tavrel::testing::WriteFile(File,
                             "#X3D V3.3 utf8\nPROFILE Interchange\n"
                             "DEF V Viewpoint { }\n"
                             "DEF L LOD { range [ 5 ] children [ Shape { geometry Box { } } Shape { geometry Sphere { } } ] }\n");
  Scene->Load(FilenameToFileUrl(File));
  TEventLog Log;
  Log.Listen(Node("V"), "cameraMatrix");
  Log.Listen(Node("V"), "cameraRotationInverseMatrix");
  Log.Listen(Node<TLODNode>("L")->EventLevel_changed, "level_changed");
  TRenderingCamera Camera;
  TSceneRenderParams Params;
  // Params keeps a pointer, so the changes made to Camera in the loop reach each render.
  Params.RenderingCamera = &Camera;
  struct TCase {
    const char* What;
    int32_t Target;
    float Distance;
    bool Events;
    Strings Expected;
  };
  // The order matters, as the level carries over: the second case leaves it at 1, so the third
  // really changes it back to 0 while sending nothing. Matrices go out only for target 0.
  const TCase Cases[] = {
      {"on screen, near", 0, 1, true, {"level_changed=0", "cameraMatrix=?", "cameraRotationInverseMatrix=?"}},
      {"into a shadow map, far", 3, 10, true, {"level_changed=1"}},
      {"events off, near", 0, 1, false, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    Scene->SetProcessEvents(C.Events);
    // Cleared after switching events, so that only what the render sends is compared.
    Log.Clear();
    Camera.Target = C.Target;
    Camera.View.Position = TVector3(0, 0, C.Distance);
    const uint64_t Hash = Scene->StateHash();
    const int32_t Level = Scene->ShapeLODs()[0]->Level;
    Scene->RenderLocal(Params);
    EXPECT_EQ(Log.Items, C.Expected);
    EXPECT_EQ(Scene->ShapeLODs()[0]->Level, C.Distance < 5 ? 0 : 1);
    // The hash must change exactly when the level does, even with events off, as in the last case,
    // where the level goes from 1 to 0.
    EXPECT_EQ(Scene->StateHash() != Hash, Scene->ShapeLODs()[0]->Level != Level);
  }
}

}  // namespace
}  // namespace scenecoretest
