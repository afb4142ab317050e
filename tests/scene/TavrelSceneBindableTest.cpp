// The bindable stacks' events, the camera set from the bound viewpoint and navigation info, its
// transitions, and the navigation settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "scene/TavrelSceneTestUtils.h"
#include "scene/TavrelShapesTestUtils.h"
#include "transform/TavrelCamera.h"

namespace scenecoretest {
namespace {

using SceneBindableTest = SceneTestBase;

// A scene showing a classic text (X3D 3.3 unless Header says otherwise).
std::unique_ptr<TTavrelSceneCore> BindScene(const std::string& Body, const std::string& Header = "#X3D V3.3 utf8\n") {
  auto Scene = std::make_unique<TTavrelSceneCore>(nullptr);
  // release() gives up the reader's ownership before the call, so the node tree is not deleted
  // when this helper returns.
  Scene->LoadFromNode(scenetest::ReadClassic(Body, Header).release(), true);
  return Scene;
}

::testing::AssertionResult BindNear(const TVector3& A, const TVector3& B) {
  // The tolerance is absolute and per component. Near 100, neighbouring floats lie about 7.6e-6
  // apart, so there it allows a single step. A NaN component fails every comparison and ends in
  // the failure branch.
  if (std::fabs(A.X - B.X) <= 1e-5f && std::fabs(A.Y - B.Y) <= 1e-5f && std::fabs(A.Z - B.Z) <= 1e-5f)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << VecText(A) << " vs " << VecText(B);
}

// "Name isBound TRUE" / "Name bindTime" lines of the bindable nodes' output events, in order,
// with their time stamps' ticks.
struct TBindEvents {
  std::vector<std::string> Lines;
  std::vector<uint32_t> Ticks;
  // The receivers keep this object's address, so it must stay where it is and outlive the last
  // event the node sends. Both events go to the same handler, which makes the order of Lines the
  // order of sending.
  void Watch(TAbstractBindableNode* Node) {
    Node->EventIsBound->AddReceiver(TX3DEventReceive(this, &TBindEvents::Receive));
    Node->EventBindTime->AddReceiver(TX3DEventReceive(this, &TBindEvents::Receive));
  }
  // The event's own name is added to its node's name. A node without a name gives a line that
  // starts with a space, such as " transitionComplete TRUE".
  void Receive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) {
    std::string Line = Event->ParentNode()->AsX3DNode()->X3DName() + " " + Event->X3DName();
    // Only a boolean value adds a suffix, so isBound reads "B isBound TRUE" while bindTime stays
    // "B bindTime" and needs no clock value in the expectation.
    if (auto* B = dynamic_cast<TSFBool*>(Value)) Line += B->Value() ? " TRUE" : " FALSE";
    Lines.push_back(Line);
    Ticks.push_back(Time.PlusTicks);
  }
};

// The navigation stand-in: records each setting as "Name value".
class TRecordingNavigation : public TSceneNavigation {
 public:
  explicit TRecordingNavigation(TSceneNavigationKind AKind) : Kind(AKind) {}
  TSceneNavigationKind Kind;
  std::vector<std::string> Calls;
  // The scene chooses which setters to call by this answer, so one class can stand for walking,
  // examining and other navigations.
  TSceneNavigationKind SceneNavigationKind() const override { return Kind; }
  void SetRadius(float Value) override { Add("Radius", Value); }
  void SetPreferredHeight(float Value) override { Add("PreferredHeight", Value); }
  // Recorded although it carries no value, because its place matters: the tests expect it directly
  // after the preferred height is set.
  void ClampPreferredHeight() override { Calls.push_back("ClampPreferredHeight"); }
  void SetClimbHeight(float Value) override { Add("ClimbHeight", Value); }
  void SetHeadBobbing(float Value) override { Add("HeadBobbing", Value); }
  void SetHeadBobbingTime(float Value) override { Add("HeadBobbingTime", Value); }
  void SetMoveSpeed(float Value) override { Add("MoveSpeed", Value); }
  void SetAutoCenterOfRotation(bool Value) override { Calls.push_back(Value ? "AutoCenterOfRotation TRUE" : "AutoCenterOfRotation FALSE"); }
  void SetCenterOfRotation(const TVector3& Value) override {
    Calls.push_back(Format("CenterOfRotation %.2f %.2f %.2f", Value.X, Value.Y, Value.Z));
  }

 private:
  // Two decimals turn floats into stable text: 0.1f becomes "0.10". Comparing the whole list then
  // also catches an extra, missing or reordered call.
  void Add(const char* Name, float Value) { Calls.push_back(Format("%s %.2f", Name, Value)); }
};

// --- Stacks: the events of binding and unbinding

TEST_F(SceneBindableTest, BindingAndUnbindingSendIsBoundThenBindTimeInOrder) {
  auto Scene = BindScene("DEF A Viewpoint {} DEF B Viewpoint {} DEF C Viewpoint {} DEF D Viewpoint {}");
  TViewpointStack& Stack = *Scene->ViewpointStack();
  TAbstractViewpointNode* V[4];
  for (int I = 0; I < 4; ++I) V[I] = NamedNode<TAbstractViewpointNode>(*Scene, std::string(1, char('A' + I)));
  // Starts at B because loading has already bound A, the first viewpoint. Each bind puts its node
  // on top, giving A, B, C, D.
  for (int I = 1; I < 4; ++I) Stack.Set_Bind(V[I], true);
  TBindEvents Events;
  // Watching starts only now, so the events of the three binds above are not in the list.
  for (TAbstractViewpointNode* N : V) Events.Watch(N);

  Stack.Set_Bind(V[1], true);  // B in A, B, C, D
  Stack.Set_Bind(V[1], true);  // already bound: nothing
  // The stack is A, C, D, B at this point. A leaves from the bottom, and since the top stays B, no
  // event is due.
  Stack.Set_Bind(V[0], false);  // below the top: removed silently
  Stack.Set_Bind(V[1], false);  // the top: D becomes bound
  // The node losing the top reports first, then the one gaining it, each as an isBound and
  // bindTime pair. The first four lines come from binding B, the last four from unbinding it.
  EXPECT_EQ(Events.Lines, (std::vector<std::string>{"D isBound FALSE", "D bindTime", "B isBound TRUE", "B bindTime",
                                                     "B isBound FALSE", "B bindTime", "D isBound TRUE", "D bindTime"}));
  // Strictly rising ticks mean that no two events share a time stamp, not even the two of one
  // pair.
  for (size_t I = 1; I < Events.Ticks.size(); ++I) EXPECT_GT(Events.Ticks[I], Events.Ticks[I - 1]) << I;
  // An assertion rather than an expectation, so that Items(0) is not read from a stack of the
  // wrong size.
  ASSERT_EQ(Stack.Count(), 2);
  EXPECT_EQ(Stack.Items(0), V[2]);
  EXPECT_EQ(Stack.Top(), V[3]);

  // Unbinding the last one leaves nothing bound and sends only its own events.
  Stack.Set_Bind(V[3], false);
  // Drops what unbinding D sent, including C becoming bound, so that the list below holds only C's
  // own unbinding.
  Events.Lines.clear();
  Stack.Set_Bind(V[2], false);
  EXPECT_EQ(Stack.Count(), 0);
  EXPECT_EQ(Events.Lines, (std::vector<std::string>{"C isBound FALSE", "C bindTime"}));
}

TEST_F(SceneBindableTest, ChangesScheduleTellsOfTheTopOnceAtItsEnd) {
  auto Scene = BindScene("DEF A Fog {} DEF B Fog {}");
  TFogStack& Stack = *Scene->FogStack();
  int Changed = 0;
  Stack.OnBoundChanged = TDelegate<void(TX3DEventsEngine*)>::FromCallable(&Changed, [&](TX3DEventsEngine* S) {
    // The sender handed to the callback is the scene itself, not the stack or the bound node.
    EXPECT_EQ(S, Scene.get());
    ++Changed;
  });
  Stack.BeginChangesSchedule();
  // Schedules nest: two begins need two ends, and the first end must stay quiet.
  Stack.BeginChangesSchedule();
  Stack.Set_Bind(NamedNode<TFogNode>(*Scene, "B"), true);
  Stack.Set_Bind(NamedNode<TFogNode>(*Scene, "A"), true);
  Stack.EndChangesSchedule();
  EXPECT_EQ(Changed, 0);
  Stack.EndChangesSchedule();
  EXPECT_EQ(Changed, 1);
  // Loading bound A, then B went above it, then A moved back to the top, leaving B, A.
  EXPECT_EQ(Stack.Top()->X3DName(), "A");
  // Outside a schedule: at once; and the rebuild tells once, though it empties and refills.
  Stack.Set_Bind(NamedNode<TFogNode>(*Scene, "A"), false);
  // Removing A uncovers B, which is a change of the top and is told immediately.
  EXPECT_EQ(Changed, 2);
  Scene->RootNode()->FdChildren->Remove(NamedNode<TFogNode>(*Scene, "B"));
  Scene->ChangedAll();
  // One more for the removal and the rebuild together.
  EXPECT_EQ(Changed, 3);
  // With B gone from the tree, the rebuild starts over and binds the first fog it finds, which is
  // A.
  EXPECT_EQ(Stack.Top()->X3DName(), "A");
}

// --- Headlight and radius

TEST_F(SceneBindableTest, HeadlightFollowsTheBoundNavigationInfo) {
  auto Scene = BindScene(
      "DEF N1 NavigationInfo { headlight FALSE headlightNode DEF L SpotLight {} avatarSize [0.25, 2] } "
      "DEF N2 NavigationInfo { avatarSize [0, 1] }");
  int Told = 0;
  Scene->OnHeadlightOnChanged = TSceneNotifyEvent::FromCallable(&Told, [&](TTavrelSceneCore*) { ++Told; });
  auto* N1 = NamedNode<TNavigationInfoNode>(*Scene, "N1");
  auto* N2 = NamedNode<TNavigationInfoNode>(*Scene, "N2");
  EXPECT_FALSE(Scene->HeadlightOn());
  EXPECT_EQ(Scene->HeadlightNode(), NamedNode(*Scene, "L"));
  // Starts with the opposite of the expected answer, so the check below fails if the call leaves
  // it unwritten.
  bool IsDefault = true;
  EXPECT_FLOAT_EQ(Scene->NavigationRadius(IsDefault), 0.25f);
  EXPECT_FALSE(IsDefault);
  // Setting the flag reaches the bound node's field; binding another one reads its field.
  Scene->SetHeadlightOn(true);
  EXPECT_TRUE(N1->FdHeadlight->Value());
  // Back to FALSE, so that binding N2, whose headlight has the default TRUE, is a visible change
  // of the flag.
  Scene->SetHeadlightOn(false);
  Scene->NavigationInfoStack()->Set_Bind(N2, true);
  EXPECT_TRUE(Scene->HeadlightOn());
  // The flag went FALSE, TRUE, FALSE, TRUE: two changes by the setter and one by binding N2.
  EXPECT_EQ(Told, 3);
  // N2 names no headlightNode, so N1's spot light must not linger.
  EXPECT_EQ(Scene->HeadlightNode(), nullptr);
  // A radius of 0 is the default one.
  EXPECT_FLOAT_EQ(Scene->NavigationRadius(IsDefault), 0.1f);
  EXPECT_TRUE(IsDefault);
  Scene->NavigationInfoStack()->Set_Bind(N2, false);
  // Unbinding N2 brought N1 back with its FALSE headlight. Once N1 goes too, the stack is empty
  // and the flag returns to TRUE instead of keeping N1's value.
  Scene->NavigationInfoStack()->Set_Bind(N1, false);
  EXPECT_TRUE(Scene->HeadlightOn());
  EXPECT_FLOAT_EQ(Scene->NavigationRadius(IsDefault), 0.1f);
  EXPECT_TRUE(IsDefault);
}

TEST_F(SceneBindableTest, RebuildReadsTheHeadlightOfTheBoundNavigationInfo) {
  // The field written without telling the scene: the rebuild gives what a fresh scene reads.
  auto Scene = BindScene("DEF N NavigationInfo { headlight TRUE }");
  NamedNode<TNavigationInfoNode>(*Scene, "N")->FdHeadlight->SetValue(false);
  Scene->ChangedAll();
  EXPECT_FALSE(Scene->HeadlightOn());
  // Without a navigation info the flag is the program's own: the rebuild keeps it.
  auto Bare = BindScene("Shape { geometry Box {} }");
  Bare->SetHeadlightOn(false);
  Bare->ChangedAll();
  EXPECT_FALSE(Bare->HeadlightOn());
}

// --- The camera from the bound viewpoint

TEST_F(SceneBindableTest, NoViewpointAndNoNavigationInfoGiveTheDefaults) {
  auto Scene = BindScene("Shape { geometry Box {} }");
  TTavrelCamera Camera(nullptr);
  // The camera first gets values that differ from the defaults, so each check below shows that the
  // call really wrote that property.
  Camera.SetProjectionType(ptOrthographic);
  Camera.SetProjectionFar(7);
  Camera.Perspective()->SetFieldOfView(1);
  Camera.Orthographic()->SetWidth(5);
  Camera.Orthographic()->SetStretch(true);
  const TBox3D Box{{TVector3(-1, -1, -1), TVector3(1, 1, 1)}};
  Scene->ApplyViewpointToCamera(&Camera, Box, false);
  EXPECT_EQ(Camera.ProjectionNear(), 0.0f);
  EXPECT_EQ(Camera.ProjectionFar(), 0.0f);
  EXPECT_EQ(Camera.ProjectionType(), ptPerspective);
  EXPECT_FLOAT_EQ(Camera.Perspective()->FieldOfView(), 0.7853982f);
  EXPECT_EQ(Camera.Perspective()->FieldOfViewAxis(), faSmallest);
  EXPECT_EQ(Camera.Orthographic()->Width(), 0.0f);
  EXPECT_FALSE(Camera.Orthographic()->Stretch());
  TVector3 P, D, U, G;
  // Only the position is taken from this helper. The direction and the up vectors are compared
  // with literal axes, so an error shared with the helper would still show there.
  CameraViewpointForWholeScene(Box, 2, 1, false, true, P, D, U, G);
  EXPECT_TRUE(BindNear(Camera.Translation(), P));
  EXPECT_TRUE(BindNear(Camera.Direction(), TVector3(0, 0, -1)));
  EXPECT_TRUE(BindNear(Camera.Up(), TVector3(0, 1, 0)));
  EXPECT_TRUE(BindNear(Camera.GravityUp(), TVector3(0, 1, 0)));

  TRecordingNavigation Walk(snWalk);
  Scene->ApplyNavigationInfo(&Walk);
  // Without a navigation info the speed is 2, whereas a bound one that leaves out its speed gives
  // 1, as the next test shows.
  EXPECT_EQ(Walk.Calls, (std::vector<std::string>{"Radius 0.10", "PreferredHeight 1.60", "ClampPreferredHeight",
                                                   "ClimbHeight 0.00", "HeadBobbing 0.02", "HeadBobbingTime 0.50",
                                                   "MoveSpeed 2.00"}));
  TRecordingNavigation Examine(snExamine);
  Scene->ApplyNavigationInfo(&Examine);
  // An examining navigation gets the rotation centre in place of the walking settings. With no
  // viewpoint bound that centre is the origin and automatic centring is on.
  EXPECT_EQ(Examine.Calls, (std::vector<std::string>{"Radius 0.10", "AutoCenterOfRotation TRUE",
                                                      "CenterOfRotation 0.00 0.00 0.00"}));
  TRecordingNavigation Other(snOther);
  Scene->ApplyNavigationInfo(&Other);
  // Any other kind receives the radius alone.
  EXPECT_EQ(Other.Calls, (std::vector<std::string>{"Radius 0.10"}));
}

TEST_F(SceneBindableTest, NavigationInfoAndViewpointGiveTheirSettings) {
  struct TCase {
    const char* NavigationInfo;
    const char* Viewpoint;
    // Near is nearDistance if the viewpoint has one, otherwise 0.6 of the radius: 0.25 gives 0.15
    // and 2 gives 1.2. Far is farDistance first, then visibilityLimit, then 0, so 80 wins over 50
    // in the third case.
    float Near, Far;
    // A missing height is 1.6, but with radius 2 that would be below the radius, and 8, four times
    // the radius, is used. A height that is given stays as it is, even 0.5 with radius 1. A
    // negative or missing climb height becomes 0.
    std::vector<std::string> Walk;
  };
  const TCase Cases[] = {
      {"avatarSize [0.25]", "", 0.15f, 0,
       {"Radius 0.25", "PreferredHeight 1.60", "ClampPreferredHeight", "ClimbHeight 0.00", "HeadBobbing 0.02",
        "HeadBobbingTime 0.50", "MoveSpeed 1.00"}},
      {"avatarSize [0.5, 2, -1] speed 3 headBobbing 0.1 headBobbingTime 2 visibilityLimit 50", "nearDistance 0.3",
       0.3f, 50,
       {"Radius 0.50", "PreferredHeight 2.00", "ClampPreferredHeight", "ClimbHeight 0.00", "HeadBobbing 0.10",
        "HeadBobbingTime 2.00", "MoveSpeed 3.00"}},
      {"avatarSize [1, 0.5, 0.75] visibilityLimit 50", "farDistance 80", 0.6f, 80,
       {"Radius 1.00", "PreferredHeight 0.50", "ClampPreferredHeight", "ClimbHeight 0.75", "HeadBobbing 0.02",
        "HeadBobbingTime 0.50", "MoveSpeed 1.00"}},
      {"avatarSize [2]", "", 1.2f, 0,
       {"Radius 2.00", "PreferredHeight 8.00", "ClampPreferredHeight", "ClimbHeight 0.00", "HeadBobbing 0.02",
        "HeadBobbingTime 0.50", "MoveSpeed 1.00"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.NavigationInfo) + " / " + C.Viewpoint);
    auto Scene = BindScene(std::string("NavigationInfo { ") + C.NavigationInfo + " } Viewpoint { " + C.Viewpoint + " }");
    TTavrelCamera Camera(nullptr);
    // An empty box leaves the scene's size out of it, so the distances can come only from the two
    // nodes.
    Scene->ApplyViewpointToCamera(&Camera, TBox3D::Empty(), false);
    EXPECT_FLOAT_EQ(Camera.ProjectionNear(), C.Near);
    EXPECT_FLOAT_EQ(Camera.ProjectionFar(), C.Far);
    TRecordingNavigation Walk(snWalk);
    Scene->ApplyNavigationInfo(&Walk);
    EXPECT_EQ(Walk.Calls, C.Walk);
  }
}

TEST_F(SceneBindableTest, ViewpointClassesGiveTheirProjections) {
  struct TCase {
    const char* Header;
    const char* Body;
    TProjectionType Type;
    float FieldOfView;
    TFieldOfViewAxis Axis;
    // Width is the right edge minus the left and the origin is the negated lower edge divided by
    // the size: [-1, -1, 3, 1] gives 4 by 2 and 1/4, 1/2. Where the upper edge is missing, the
    // size is 2 whatever the lower edge is, so [-2] gives width 2 and origin 2/2 = 1, and [-1, -3,
    // 1] gives a vertical origin of 3/2.
    float Width, Height;
    TVector2 Origin;
  };
  const char* const X3D = "#X3D V3.3 utf8\n";
  const char* const Vrml1 = "#VRML V1.0 ascii\n";
  const float Pi4 = 0.7853982f;
  const TCase Cases[] = {
      {X3D, "Viewpoint { fieldOfView 0.5 }", ptPerspective, 0.5f, faSmallest, 0, 0, {0, 0}},
      {X3D, "Viewpoint { fieldOfView 0.5 fieldOfViewForceVertical TRUE }", ptPerspective, 0.5f, faVertical, 0, 0, {0, 0}},
      {X3D, "OrthoViewpoint { fieldOfView [-1, -1, 3, 1] }", ptOrthographic, Pi4, faSmallest, 4, 2, {0.25f, 0.5f}},
      {X3D, "OrthoViewpoint { }", ptOrthographic, Pi4, faSmallest, 2, 2, {0.5f, 0.5f}},
      {X3D, "OrthoViewpoint { fieldOfView [] }", ptOrthographic, Pi4, faSmallest, 2, 2, {0.5f, 0.5f}},
      {X3D, "OrthoViewpoint { fieldOfView [-2] }", ptOrthographic, Pi4, faSmallest, 2, 2, {1, 0.5f}},
      {X3D, "OrthoViewpoint { fieldOfView [-1, -3, 1] }", ptOrthographic, Pi4, faSmallest, 2, 2, {0.5f, 1.5f}},
      // No extent: the camera stays in the middle rather than at a division by zero.
      {X3D, "OrthoViewpoint { fieldOfView [1, 0, 1, 0] }", ptOrthographic, Pi4, faSmallest, 0, 0, {0.5f, 0.5f}},
      {Vrml1, "Separator { PerspectiveCamera { heightAngle 0.6 } }", ptPerspective, 0.6f, faSmallest, 0, 0, {0, 0}},
      {Vrml1, "Separator { OrthographicCamera { height 3 } }", ptOrthographic, Pi4, faSmallest, 3, 3, {0.5f, 0.5f}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    auto Scene = BindScene(C.Body, C.Header);
    // Without a bound viewpoint the camera would get the default perspective, and the failures
    // below would hide the real cause.
    ASSERT_NE(Scene->ViewpointStack()->Top(), nullptr);
    TTavrelCamera Camera(nullptr);
    Scene->ApplyViewpointToCamera(&Camera, TBox3D::Empty(), false);
    EXPECT_EQ(Camera.ProjectionType(), C.Type);
    // Checked for orthographic cases too: the perspective angle must fall back to a quarter of pi,
    // just as the orthographic size is 0 in the perspective cases.
    EXPECT_FLOAT_EQ(Camera.Perspective()->FieldOfView(), C.FieldOfView);
    EXPECT_EQ(Camera.Perspective()->FieldOfViewAxis(), C.Axis);
    EXPECT_FLOAT_EQ(Camera.Orthographic()->Width(), C.Width);
    EXPECT_FLOAT_EQ(Camera.Orthographic()->Height(), C.Height);
    EXPECT_FLOAT_EQ(Camera.Orthographic()->Origin().X, C.Origin.X);
    EXPECT_FLOAT_EQ(Camera.Orthographic()->Origin().Y, C.Origin.Y);
    EXPECT_TRUE(std::isfinite(Camera.Orthographic()->Origin().X) && std::isfinite(Camera.Orthographic()->Origin().Y));
  }
}

TEST_F(SceneBindableTest, ViewIsTakenIntoTheWorldAndTheCenterOfRotationUnderTheViewpoint) {
  auto Scene = BindScene(
      "Transform { translation 10 0 0 children Viewpoint { position 0 0 5 orientation 0 1 0 1.5707963 "
      "autoCenterOfRotation FALSE centerOfRotation 1 2 3 } }");
  TTavrelCamera Camera(nullptr);
  Scene->ApplyViewpointToCamera(&Camera, TBox3D::Empty(), false);
  // The transform adds 10 to the x of the position 0 0 5.
  EXPECT_TRUE(BindNear(Camera.Translation(), TVector3(10, 0, 5)));
  // A quarter turn about Y takes the default direction 0 0 -1 to -1 0 0.
  EXPECT_TRUE(BindNear(Camera.Direction(), TVector3(-1, 0, 0)));
  TRecordingNavigation Examine(snExamine);
  Scene->ApplyNavigationInfo(&Examine);
  // The centre 1 2 3 is moved by the transform to 11 2 3. The viewpoint's own position and
  // orientation do not affect it.
  EXPECT_EQ(Examine.Calls, (std::vector<std::string>{"Radius 0.10", "AutoCenterOfRotation FALSE",
                                                      "CenterOfRotation 11.00 2.00 3.00"}));

  // A scene placed in the world: its world matrix moves the view, and turns the vectors.
  TSceneTestWorld World(nullptr);
  // The scene is held by a plain pointer from here on, and this test deletes it by hand at the
  // end.
  TTavrelSceneCore* Placed = Scene.release();
  World.Add(Placed);
  Placed->SetTranslation(TVector3(0, 100, 0));
  Placed->SetRotation(TVector4(0, 0, 1, 3.14159265f));
  Placed->ApplyViewpointToCamera(&Camera, TBox3D::Empty(), false);
  // Half a turn about Z takes 10 0 5 to -10 0 5, then the translation lifts it by 100. The vectors
  // below are turned but not lifted.
  EXPECT_TRUE(BindNear(Camera.Translation(), TVector3(-10, 100, 5)));
  EXPECT_TRUE(BindNear(Camera.Direction(), TVector3(1, 0, 0)));
  EXPECT_TRUE(BindNear(Camera.Up(), TVector3(0, -1, 0)));
  EXPECT_TRUE(BindNear(Camera.GravityUp(), TVector3(0, -1, 0)));
  // Taken out before the deletion, so the world is not left with a pointer to a deleted scene.
  World.Remove(Placed);
  delete Placed;
}

// --- Transitions

TEST_F(SceneBindableTest, TransitionTypeAndTimeChooseAnimationOrTeleport) {
  struct TCase {
    const char* NavigationInfo;  // nullptr: none
    bool Animates;
    int Warnings;
  };
  // The first recognised word decides and each unknown one before it costs a warning, so "X",
  // "TELEPORT" teleports with one warning. If no word is recognised, the camera animates. A
  // transition time of 0 or less teleports whatever the type says.
  const TCase Cases[] = {
      {nullptr, true, 0},
      {"transitionType []", true, 0},
      {"transitionType \"LINEAR\"", true, 0},
      {"transitionType [\"ANIMATE\", \"TELEPORT\"]", true, 0},
      {"transitionType \"TELEPORT\"", false, 0},
      {"transitionType [\"X\", \"TELEPORT\"]", false, 1},
      {"transitionType [\"X\", \"Y\"]", true, 2},
      {"transitionTime 0", false, 0},
      {"transitionTime -1 transitionType \"LINEAR\"", false, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.NavigationInfo ? C.NavigationInfo : "no NavigationInfo");
    auto Scene = BindScene(std::string(C.NavigationInfo ? "NavigationInfo { " + std::string(C.NavigationInfo) + " }" : "") +
                           " Viewpoint { position 1 2 3 }");
    TBindEvents Complete;
    // Only a scene with a navigation info has a node to send transitionComplete, so in the first
    // case nothing is watched.
    if (TNavigationInfoNode* N = Scene->NavigationInfoStack()->Top())
      N->EventTransitionComplete->AddReceiver(TX3DEventReceive(&Complete, &TBindEvents::Receive));
    TWarnings Warnings;
    TTavrelCamera Camera(nullptr);
    Scene->ApplyViewpointToCamera(&Camera, TBox3D::Empty(), true);
    EXPECT_EQ(static_cast<int>(Warnings.Count()), C.Warnings);
    if (C.Warnings > 0) {
      EXPECT_EQ(Warnings.Items[0].first + "|" + Warnings.Items[0].second, "X3D|Unrecognized transitionType \"X\"");
    }
    EXPECT_EQ(Camera.Animation(), C.Animates);
    if (C.Animates) {
      // Starting an animation leaves the camera where it was; only Update moves it.
      EXPECT_TRUE(BindNear(Camera.Translation(), TVector3(0, 0, 0)));
      EXPECT_TRUE(Complete.Lines.empty());
      TRemoveRequest Remove = rtNone;
      // None of the animating cases sets a transitionTime, and one step of 1.01 seconds carries
      // each of them past its end.
      Camera.Update(1.01f, Remove);
    } else {
      // A teleport reports completion during the call itself, with no Update needed.
      EXPECT_EQ(Complete.Lines, std::vector<std::string>{" transitionComplete TRUE"});
    }
    EXPECT_FALSE(Camera.Animation());
    EXPECT_TRUE(BindNear(Camera.Translation(), TVector3(1, 2, 3)));
  }
}

TEST_F(SceneBindableTest, NoTransitionWhenNotAllowedOrWhileTheFirstViewpointIsPlaced) {
  // Binding during the rebuild after a load places the camera at once, whatever it asks.
  TTavrelCamera Camera(nullptr);
  auto Scene = std::make_unique<TTavrelSceneCore>(nullptr);
  int Applied = 0;
  // Set before loading, because the bind under test happens inside LoadFromNode. The camera is
  // declared ahead of the scene for the same reason: the callback writes to it.
  Scene->ViewpointStack()->OnBoundChanged = TDelegate<void(TX3DEventsEngine*)>::FromCallable(
      &Applied, [&](TX3DEventsEngine*) {
        ++Applied;
        Scene->ApplyViewpointToCamera(&Camera, TBox3D::Empty(), true);
      });
  Scene->LoadFromNode(scenetest::ReadClassic("Viewpoint { position 1 2 3 }").release(), true);
  // The whole load tells of the bound viewpoint once, so the camera is placed a single time.
  EXPECT_EQ(Applied, 1);
  EXPECT_FALSE(Camera.Animation());
  EXPECT_TRUE(BindNear(Camera.Translation(), TVector3(1, 2, 3)));
  // Afterwards transitions animate, unless not allowed; no transitionComplete without one.
  auto* Other = new TViewpointNode("Other");
  Other->FdPosition->Send(TVector3(4, 5, 6));
  Scene->RootNode()->FdChildren->Add(Other);
  // Runs the callback a second time, now outside a load, so its request for a transition is
  // honoured.
  Scene->ViewpointStack()->Set_Bind(Other, true);
  EXPECT_TRUE(Camera.Animation());
  // Placing the camera at once ends that animation: it would take the camera back.
  Scene->ViewpointStack()->Set_Bind(Other, false);
  // Uncovering the first viewpoint ran the callback again and started a transition back to it.
  EXPECT_EQ(Applied, 3);
  Scene->ApplyViewpointToCamera(&Camera, TBox3D::Empty(), false);
  EXPECT_FALSE(Camera.Animation());
  TRemoveRequest Remove = rtNone;
  // A surviving animation would move the camera on this step, so the position is checked after it
  // and not before.
  Camera.Update(0.5f, Remove);
  EXPECT_TRUE(BindNear(Camera.Translation(), TVector3(1, 2, 3)));
  // The callback refers to locals of this test, and Applied is destroyed before the scene, so it
  // is detached while everything it uses still exists.
  Scene->ViewpointStack()->OnBoundChanged = {};
}

}  // namespace
}  // namespace scenecoretest
