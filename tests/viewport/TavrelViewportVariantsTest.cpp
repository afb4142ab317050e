// The default camera, the navigation type of NavigationInfo nodes, the auto-navigation viewport,
// the scene manager and its viewport list, design mode and its keys in design files, the
// creation templates and the "scene" warm-up cache.
#include <gtest/gtest.h>

#include "files/TavrelUriUtils.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelTimeUtils.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "base/TavrelUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "render/RenderTestUtils.h"
#include "transform/TransformTestUtils.h"
#include "render/TavrelBackground.h"
#include "render/TavrelLights.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelRenderModule.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelInternalSettings.h"
#include "ui/TavrelUIContainer.h"
#include "ui/UITestUtils.h"
#include "viewport/TavrelInternalDesignNavigations.h"
#include "viewport/ViewportTestUtils.h"
#include "viewport/navigation/TavrelExamineNavigation.h"
#include "viewport/navigation/TavrelWalkNavigation.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {
namespace {

using testing::ExpectVector;
using testing::MakeScene;
using testing::TDesignModeScope;
using testing::TLogCollector;
using testing::TWarningCollector;

// Compares without tolerance, so it suits values that are assigned as they are, such as 0.25 or
// 200, and not results of a calculation. ExpectVector is used for most of the vectors.
template <class T>
bool Same(const T& A, const T& B) {
  return T::PerfectlyEquals(A, B);
}

// Tests can be run singly or in any order within one process, so each one that needs the
// registries calls this itself. The registrations therefore have to bear being repeated.
void RegisterAll() {
  RegisterComponentSerialize();
  RegisterUIControls();
  RegisterTransform();
  RegisterX3DNodes();
  RegisterX3DModelFormats();
  RegisterScene();
  RegisterViewport();
}

// The caller supplies the quotes around each type, so "ANY" "WALK" ends up as type [ "ANY" "WALK"
// ]. An empty argument gives an empty list, not a missing field.
std::string NavigationInfoWorld(const std::string& Types) {
  return "#X3D V4.0 utf8\nPROFILE Interchange\nNavigationInfo { type [ " + Types +
         " ] }\nShape { geometry Box { } }\n";
}

// ---------------------------------------------------------------------------------------------
// NavigationInfo types

TEST(ViewportVariants, NavigationTypeOfNavigationInfo) {
  RegisterAll();
  struct TCase {
    std::string Types;
    TNavigationType Expected;
    int Warnings;
  };
  // The list is read from left to right and the first type that decides wins. ANY is passed over
  // silently, an unknown name is passed over with a warning, and case matters, so Walk is unknown.
  // LOOKAT warns too but settles on examine, so the WALK after it is not reached. If nothing
  // decides, the result is examine.
  const TCase Cases[] = {
      {"\"ANY\" \"WALK\"", ntWalk, 0},
      {"\"Walk\" \"EXAMINE\"", ntExamine, 1},
      {"\"FLY\"", ntFly, 0},
      {"\"NONE\" \"WALK\"", ntNone, 0},
      {"\"TURNTABLE\"", ntTurntable, 0},
      {"\"ARCHITECTURE\"", ntTurntable, 0},
      {"\"PLANE\"", nt2D, 0},
      {"\"2D\"", nt2D, 0},
      {"\"LOOKAT\" \"WALK\"", ntExamine, 1},
      {"\"ANY\"", ntExamine, 0},
      {"", ntExamine, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Types);
    // Declared inside the loop, so the scene of one case is freed before the next begins.
    TComponent Owner(nullptr);
    TTavrelScene* Scene = MakeScene(&Owner, NavigationInfoWorld(C.Types));
    // Created only after the scene is loaded, so that messages from parsing are not counted as
    // warnings of the function under test.
    TWarningCollector Warnings;
    EXPECT_EQ(NavigationTypeOfNavigationInfo(Scene->NavigationInfoStack()->Top()), C.Expected);
    EXPECT_EQ(static_cast<int>(Warnings.Items.size()), C.Warnings);
    for (const auto& W : Warnings.Items) EXPECT_EQ(W.Category, "X3D");
  }
  TWarningCollector Warnings;
  TComponent Owner(nullptr);
  NavigationTypeOfNavigationInfo(MakeScene(&Owner, NavigationInfoWorld("\"Walk\""))->NavigationInfoStack()->Top());
  // The unknown name is quoted as it was written, which lets the author of a scene find it.
  EXPECT_EQ(Warnings.CountContaining("Unknown NavigationInfo.type \"Walk\""), 1);
  // A world with no bound NavigationInfo passes null here, which counts as having no preference.
  EXPECT_EQ(NavigationTypeOfNavigationInfo(nullptr), ntExamine);
}

TEST(ViewportVariants, SetNavigationTypeOutsideTheEnumerationIsAnInternalError) {
  RegisterAll();
  TTavrelAutoNavigationViewport V(nullptr);
  try {
    // The number must stay beyond the last enumerator. If the enumeration grows, this cast may
    // become a valid type and the test needs a larger value.
    V.SetNavigationType(static_cast<TNavigationType>(6));
    FAIL() << "no error";
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find("TTavrelViewport.SetNavigationType: Value?"), std::string::npos) << E.what();
  }
}

// An auto-navigation viewport whose main scene has a NavigationInfo of these types.
struct TAutoWorld {
  // No navigation is chosen here. Each test triggers that itself, through AssignDefaultNavigation
  // or SetNavigationType, and can set up its warning collector or event handler before.
  explicit TAutoWorld(const std::string& Types) {
    V = new TTavrelAutoNavigationViewport(&Owner);
    V->SetName("V");
    V->SetAutoNavigation(true);
    // The scene is owned by the viewport's Items, which in turn goes with the viewport, so freeing
    // Owner is enough to clean up.
    Scene = MakeScene(V->Items(), NavigationInfoWorld(Types));
    V->Items()->Add(Scene);
    V->Items()->SetMainScene(Scene);
  }
  // Owns the viewport; the two pointers below only refer to objects and free nothing.
  TComponent Owner{nullptr};
  TTavrelAutoNavigationViewport* V = nullptr;
  TTavrelScene* Scene = nullptr;
};

TEST(ViewportVariants, AnyThenWalkGivesWalkSilently) {
  RegisterAll();
  TAutoWorld W("\"ANY\" \"WALK\"");
  // Set up after the world is loaded, so it hears only what choosing the navigation reports.
  TWarningCollector Warnings;
  W.V->AssignDefaultNavigation();
  auto* N = dynamic_cast<TTavrelWalkNavigation*>(W.V->FindNavigation());
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N, W.V->InternalWalkNavigation());
  // These flags are what tells walking from flying, since both types use the same navigation
  // object.
  EXPECT_TRUE(N->Gravity());
  EXPECT_TRUE(N->TurnAroundGravityUp());
  EXPECT_TRUE(N->MoveLevelWithGravity());
  // The full input set matters because an empty one is how the type ntNone is expressed.
  EXPECT_EQ(N->Input(), AllNavigationInputs());
  EXPECT_EQ(W.V->NavigationType(), ntWalk);
  EXPECT_TRUE(Warnings.Items.empty());
}

TEST(ViewportVariants, UnknownThenExamineGivesExamineAfterOneWarning) {
  RegisterAll();
  TAutoWorld W("\"Walk\" \"EXAMINE\"");
  TWarningCollector Warnings;
  W.V->AssignDefaultNavigation();
  TTavrelNavigation* N = W.V->FindNavigation();
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N, W.V->InternalExamineNavigation());
  EXPECT_EQ(W.V->NavigationType(), ntExamine);
  // An assertion, because the next lines index the first element and must not run on an empty
  // list.
  ASSERT_EQ(Warnings.Items.size(), 1u);
  EXPECT_EQ(Warnings.Items[0].Category, "X3D");
  EXPECT_EQ(Warnings.Items[0].Message, "Unknown NavigationInfo.type \"Walk\"");
}

TEST(ViewportVariants, NavigationTypesRoundTripThroughTheCurrentNavigation) {
  RegisterAll();
  TAutoWorld W("\"EXAMINE\"");
  // The order mixes changes of the navigation object with changes of its settings only, such as
  // walk to fly. It comes to nt2D from two different predecessors and ends at ntTurntable after
  // ntNone, so the emptied input must not linger.
  for (TNavigationType T : {ntTurntable, ntWalk, nt2D, ntExamine, ntFly, nt2D, ntNone, ntTurntable}) {
    SCOPED_TRACE(static_cast<int>(T));
    W.V->SetNavigationType(T);
    EXPECT_EQ(W.V->NavigationType(), T);
  }
  // The 2D navigation takes the settings of the one it replaces.
  W.V->InternalExamineNavigation()->SetRadius(0.75f);
  // The loop ended at the turntable, which runs on the examine object. That object is the one
  // being replaced, so its radius of 0.75 is the value to be carried over.
  W.V->SetNavigationType(nt2D);
  EXPECT_EQ(W.V->FindNavigation(), W.V->Internal2DNavigation());
  EXPECT_FLOAT_EQ(W.V->Internal2DNavigation()->Radius(), 0.75f);
  // Exactly one navigation child at a time.
  int Navigations = 0;
  // Counts by class among the children, so a replaced navigation that was left attached would be
  // noticed even if FindNavigation returned the right one.
  for (int I = 0; I < W.V->ChildrenCount(); ++I)
    if (W.V->GetChild(I)->InheritsFrom(TTavrelNavigation::StaticClassInfo())) ++Navigations;
  EXPECT_EQ(Navigations, 1);
}

TEST(ViewportVariants, WithoutMainSceneTheDefaultIsExamineOfRadius01) {
  RegisterAll();
  TComponent Owner(nullptr);
  auto* V = new TTavrelAutoNavigationViewport(&Owner);
  V->AssignDefaultNavigation();
  ASSERT_EQ(V->FindNavigation(), V->InternalExamineNavigation());
  // With no scene there is no avatar size to derive a radius from, so this is the fallback value.
  EXPECT_FLOAT_EQ(V->FindNavigation()->Radius(), 0.1f);
}

// Opens BoundNavigationInfoChanged to the test, which can then announce a newly bound node without
// running the container's event loop.
class TExposedAutoViewport : public TTavrelAutoNavigationViewport {
 public:
  using TTavrelAutoNavigationViewport::TTavrelAutoNavigationViewport;
  using TTavrelAutoNavigationViewport::BoundNavigationInfoChanged;
};

TEST(ViewportVariants, TheFirstProjectionAssignsTheDefaultNavigation) {
  std::string Reason;
  // Projection happens only in a real frame, so the test needs a graphics context and is skipped
  // where none can be made.
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  RegisterRender();
  RegisterAll();
  testing::TScreenEffectsHarness Harness(32, 32);
  // Both settings go through the same steps, so the run without automatic navigation shows that
  // the navigation in the other run comes from the setting and not from the frame itself.
  for (bool Auto : {false, true}) {
    auto V = std::make_unique<TTavrelAutoNavigationViewport>(nullptr);
    V->SetFullSize(true);
    V->SetAutoNavigation(Auto);
    TTavrelScene* Scene = MakeScene(V->Items(), NavigationInfoWorld("\"FLY\""));
    V->Items()->Add(Scene);
    V->Items()->SetMainScene(Scene);
    Harness.Container.Controls().InsertFront(V.get());
    Harness.Container.EventUpdate();
    Harness.Frame();
    if (Auto) {
      // Flying is carried out by the walk navigation, so the object is the walk one while the
      // reported type is ntFly.
      ASSERT_EQ(V->FindNavigation(), V->InternalWalkNavigation());
      EXPECT_EQ(V->NavigationType(), ntFly);
    } else {
      EXPECT_EQ(V->FindNavigation(), nullptr);
    }
    // The viewport is destroyed at the end of each round while the container lives on, so it is
    // taken out of the controls first.
    Harness.Container.Controls().Remove(V.get());
  }
}

TEST(ViewportVariants, ABoundNavigationInfoChangesTheNavigation) {
  RegisterAll();
  TComponent Owner(nullptr);
  auto* V = new TExposedAutoViewport(&Owner);
  // In X3D the first NavigationInfo of a file is bound at the start, so the world begins with
  // EXAMINE and the WALK node waits until it is bound.
  TTavrelScene* Scene = MakeScene(V->Items(), R"(#X3D V4.0 utf8
PROFILE Interchange
NavigationInfo { type "EXAMINE" }
DEF Walking NavigationInfo { type "WALK" avatarSize [ 0.5 2 0.75 ] speed 3 }
Shape { geometry Box { } }
)");
  V->Items()->Add(Scene);
  V->Items()->SetMainScene(Scene);
  V->SetAutoNavigation(true);
  V->AssignDefaultNavigation();
  EXPECT_EQ(V->FindNavigation(), V->InternalExamineNavigation());

  auto* Walking = static_cast<TNavigationInfoNode*>(Scene->RootNode()->FindNodeByName(
      TNavigationInfoNode::StaticClassInfo(), "Walking", TFindNodeOptions{}));
  ASSERT_NE(Walking, nullptr);
  // Binding puts the node on top of the stack, and the call after it makes the viewport read the
  // top again. The order matters, since the other way round would read the old node.
  Scene->NavigationInfoStack()->Set_Bind(Walking, true);
  V->BoundNavigationInfoChanged();
  auto* Walk = dynamic_cast<TTavrelWalkNavigation*>(V->FindNavigation());
  ASSERT_NE(Walk, nullptr);
  EXPECT_TRUE(Walk->Gravity());
  // The first avatarSize number, 0.5, is the collision distance and becomes the radius. The speed
  // field of 3 becomes the move speed.
  EXPECT_FLOAT_EQ(Walk->Radius(), 0.5f);
  EXPECT_FLOAT_EQ(Walk->MoveSpeed(), 3);
  // The other internal navigations took the settings too.
  EXPECT_FLOAT_EQ(V->InternalExamineNavigation()->Radius(), 0.5f);
}

TEST(ViewportVariants, FlyAndNoneKeepTheWalkObject) {
  RegisterAll();
  TAutoWorld W("\"WALK\"");
  int Events = 0;
  // The counter is a local captured by reference, so it has to outlive every call of the event. W
  // is declared before it, but nothing in the test changes the navigation after the last check.
  W.V->OnBoundNavigationInfoChanged = TNotifyEvent::FromCallable(&Events, [&Events](TObject*) { ++Events; });
  W.V->SetNavigationType(ntWalk);
  TTavrelNavigation* Walk = W.V->FindNavigation();
  ASSERT_NE(Walk, nullptr);
  // The first switch creates and configures the navigation, so only a lower bound is asked for.
  // The count is then stored, and the next switch is measured against it.
  EXPECT_GE(Events, 1);
  const int Before = Events;
  W.V->SetNavigationType(ntFly);
  EXPECT_EQ(Events, Before + 1);
  // Same pointer as before: going from walk to fly changes flags on the object and creates
  // nothing.
  ASSERT_EQ(W.V->FindNavigation(), Walk);
  auto* N = static_cast<TTavrelWalkNavigation*>(Walk);
  EXPECT_FALSE(N->Gravity());
  EXPECT_TRUE(N->TurnAroundGravityUp());
  // When flying, movement follows the view direction and not the horizontal plane, while turning
  // still goes around the gravity axis.
  EXPECT_FALSE(N->MoveLevelWithGravity());
  EXPECT_EQ(W.V->NavigationType(), ntFly);
  W.V->SetNavigationType(ntNone);
  EXPECT_EQ(W.V->FindNavigation(), Walk);
  // ntNone keeps the navigation attached but takes away all its inputs, so switching back needs no
  // new object.
  EXPECT_TRUE(N->Input().Empty());
  EXPECT_EQ(W.V->NavigationType(), ntNone);
  // A freed internal navigation is forgotten and made again.
  delete Walk;
  // The viewport has to learn of the deletion by itself, since nothing here detaches the
  // navigation first.
  EXPECT_EQ(W.V->FindNavigation(), nullptr);
  W.V->SetNavigationType(ntWalk);
  ASSERT_NE(W.V->FindNavigation(), nullptr);
  EXPECT_EQ(W.V->FindNavigation(), W.V->InternalWalkNavigation());
}

// ---------------------------------------------------------------------------------------------
// The default camera

TEST(ViewportVariants, DefaultCameraOfAnEmptyWorldAndOfABox) {
  RegisterAll();
  TTavrelViewport V(nullptr);
  V.SetupDefaultCamera();
  TVector3 P, D, U;
  V.Camera()->GetWorldView(P, D, U);
  // The whole-scene view of the empty box.
  ExpectVector(P, TVector3(0, 0, 10));
  ExpectVector(D, TVector3(0, 0, -1));
  ExpectVector(U, TVector3(0, 1, 0));
  ExpectVector(V.Camera()->GravityUp(), TVector3(0, 1, 0));

  // A box (not a main scene): looking along -Z from in front of it.
  TTavrelScene* Scene = MakeScene(V.Items(), "#X3D V4.0 utf8\nShape { geometry Box { size 2 2 2 } }\n");
  // The scene is added but not made the main one, so no viewpoint node can supply the camera and
  // the bounding box has to.
  V.Items()->Add(Scene);
  V.SetupDefaultCamera();
  V.Camera()->GetWorldView(P, D, U);
  EXPECT_FLOAT_EQ(P.X, 0);
  EXPECT_FLOAT_EQ(P.Y, 0);
  // The front of the box is at z = 1, so the camera must lie beyond it. The exact distance depends
  // on the projection and is left open.
  EXPECT_GT(P.Z, 1);
  ExpectVector(D, TVector3(0, 0, -1));
}

TEST(ViewportVariants, Setup2DCamera) {
  RegisterAll();
  TTavrelViewport V(nullptr);
  // Turned on first, so that the last check can see Setup2DCamera turn it off. Left on, the
  // automatic setup could replace the 2D camera.
  V.SetAutoCamera(true);
  V.Setup2DCamera();
  TVector3 P, D, U;
  V.Camera()->GetWorldView(P, D, U);
  ExpectVector(P, TVector3(0, 0, 500));
  ExpectVector(D, TVector3(0, 0, -1));
  ExpectVector(U, TVector3(0, 1, 0));
  EXPECT_EQ(V.Camera()->ProjectionType(), ptOrthographic);
  EXPECT_FALSE(V.AutoCamera());
}

// ---------------------------------------------------------------------------------------------
// The scene manager

TEST(ViewportVariants, SceneManagerDefaults) {
  RegisterAll();
  TComponent Owner(nullptr);
  auto* S = new TTavrelSceneManager(&Owner);
  EXPECT_TRUE(S->DefaultViewport());
  EXPECT_TRUE(S->FullSize());
  EXPECT_TRUE(S->AutoCamera());
  EXPECT_TRUE(S->AutoNavigation());
  ASSERT_EQ(S->Viewports().Count(), 1);
  // The manager is a viewport too and lists itself while DefaultViewport is on.
  EXPECT_EQ(S->Viewports()[0], S);
  bool Found = false;
  for (const auto& E : RegisteredComponents())
    if (E->ComponentClass == &TTavrelSceneManager::StaticClassInfo()) {
      Found = true;
      EXPECT_EQ(E->Caption, std::vector<std::string>{"Scene Manager"});
      EXPECT_TRUE(E->IsDeprecated);
    }
  EXPECT_TRUE(Found);
}

TEST(ViewportVariants, SceneManagerViewportsShareItemsAndFreedOnesLeave) {
  RegisterAll();
  TComponent Owner(nullptr);
  auto* S = new TTavrelSceneManager(&Owner);
  auto* V = new TTavrelViewport(&Owner);
  // Kept only to compare addresses later and not to be dereferenced, because joining the manager's
  // list makes the viewport give up this world.
  TTavrelRootTransform* OwnItems = V->Items();
  S->Viewports().Add(V);
  EXPECT_EQ(V->Items(), S->Items());
  S->SetDefaultViewport(false);
  // Turning the default viewport off removes only the manager itself; the other viewports stay and
  // keep showing its items.
  EXPECT_EQ(S->Viewports().IndexOf(S), -1);
  EXPECT_EQ(V->Items(), S->Items());
  S->Viewports().Remove(V);
  // A viewport that leaves the list does not keep the shared world and does not get its first one
  // back. It receives a new world, so Items is not null at any point checked here.
  EXPECT_NE(V->Items(), S->Items());
  EXPECT_NE(V->Items(), nullptr);
  EXPECT_NE(V->Items(), OwnItems);
  S->Viewports().Add(V);
  delete V;
  // The manager had already left the list, so deleting V without removing it first leaves the list
  // empty.
  EXPECT_EQ(S->Viewports().Count(), 0);
  S->SetDefaultViewport(true);
  EXPECT_EQ(S->Viewports().Count(), 1);
}

// Counts the render walks that reach it.
class TVariantsRenderCounter : public TTavrelTransform {
 public:
  using TTavrelTransform::TTavrelTransform;
  // Adds up over all frames of all viewports, which lets the test tell from one number which of
  // them drew the shared world.
  int Renders = 0;
  void Render(TRenderParams& Params) override {
    ++Renders;
    TTavrelTransform::Render(Params);
  }
};

TEST(ViewportVariants, SceneManagerWithoutDefaultViewportDrawsNothingButSharesItems) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  RegisterRender();
  RegisterAll();
  testing::TScreenEffectsHarness Harness(64, 64);
  auto S = std::make_unique<TTavrelSceneManager>(nullptr);
  // Automatic camera and navigation are off, so the view set below stays and nothing extra is
  // created during the frames.
  S->SetAutoCamera(false);
  S->SetAutoNavigation(false);
  S->Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  auto V = std::make_unique<TTavrelViewport>(nullptr);
  V->SetFullSize(true);
  S->Viewports().Add(V.get());
  auto* Counter = new TVariantsRenderCounter(S->Items());
  S->Items()->Add(Counter);
  // Done after V has joined the list, since only then is the manager's camera part of V's Items. A
  // camera from another world raises an error when the viewport is drawn.
  V->SetCamera(S->Camera());
  Harness.Container.Controls().InsertFront(S.get());
  Harness.Container.EventUpdate();
  Harness.Frame();
  // V is in the manager's list but not among the container's controls, so only the manager draws.
  EXPECT_EQ(Counter->Renders, 1);
  S->SetDefaultViewport(false);
  Harness.Container.EventUpdate();
  Harness.Frame();
  // The count is unchanged although a frame was drawn: without its default viewport the manager
  // stays in the container and renders nothing.
  EXPECT_EQ(Counter->Renders, 1);
  Harness.Container.Controls().InsertFront(V.get());
  Harness.Container.EventUpdate();
  Harness.Frame();
  // Now V is a control as well and draws the shared world once, while the manager still adds
  // nothing.
  EXPECT_EQ(Counter->Renders, 2);
  Harness.Container.Controls().Remove(V.get());
  Harness.Container.Controls().Remove(S.get());
  // V goes first, while the manager whose world it shares is still alive.
  V.reset();
}

// ---------------------------------------------------------------------------------------------
// Design mode and design files

TEST(ViewportVariants, DesignKeysRoundTrip) {
  RegisterAll();
  // In place before the viewport is made, because a viewport gets its design camera only in design
  // mode.
  TDesignModeScope Design;
  TComponent Owner(nullptr);
  auto* V = new TTavrelViewport(&Owner);
  V->SetName("V");
  ASSERT_NE(V->InternalDesignCamera(), nullptr);
  EXPECT_EQ(V->Items()->MainCamera(), V->InternalDesignCamera());
  // In design mode the design camera stands in for the one the design names, both as the view and
  // as the main camera of the world.
  EXPECT_EQ(V->GetCamera(), V->InternalDesignCamera());
  EXPECT_EQ(V->InternalDesignNavigationType(), dnFly);
  EXPECT_FALSE(V->InternalGridAxis());
  // Three values away from their defaults, since keys at their defaults are left out of the text
  // and could not be seen to survive.
  V->SetInternalGridAxis(true);
  V->SetInternalDesignNavigationType(dn2D);
  V->InternalDesignCamera()->SetTranslation({1, 2, 3});
  const std::string Text = ComponentToDesignText(V);
  EXPECT_NE(Text.find("\"InternalDesignNavigationType\" : \"dn2D\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"InternalGridAxis\" : true"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"InternalDesignCamera\""), std::string::npos) << Text;

  // A separate owner, so the loaded copy can have the name V without clashing with the original.
  TComponent Owner2(nullptr);
  auto* R = dynamic_cast<TTavrelViewport*>(LoadDesignFromString(Text, &Owner2));
  ASSERT_NE(R, nullptr);
  EXPECT_TRUE(R->InternalGridAxis());
  EXPECT_EQ(R->InternalDesignNavigationType(), dn2D);
  ExpectVector(R->InternalDesignCamera()->Translation(), TVector3(1, 2, 3));

  // At their defaults the keys are not written; outside design mode none is.
  V->SetInternalGridAxis(false);
  V->SetInternalDesignNavigationType(dnFly);
  const std::string Defaults = ComponentToDesignText(V);
  // Finding nothing is the expected result, so a design that does not use these settings carries
  // no keys for them.
  EXPECT_EQ(Defaults.find("InternalDesignNavigationType"), std::string::npos);
  EXPECT_EQ(Defaults.find("InternalGridAxis"), std::string::npos);
}

TEST(ViewportVariants, DesignKeysAreNotWrittenOutsideDesignMode) {
  RegisterAll();
  TComponent Owner(nullptr);
  auto* V = new TTavrelViewport(&Owner);
  V->SetName("V");
  // The counterpart of design mode: there is no design camera, and GetCamera falls back to the
  // viewport's own.
  EXPECT_EQ(V->InternalDesignCamera(), nullptr);
  EXPECT_EQ(V->GetCamera(), V->Camera());
  const std::string Text = ComponentToDesignText(V);
  EXPECT_EQ(Text.find("InternalDesign"), std::string::npos) << Text;
  // Read from a design made in the editor, they are ignored.
  TComponent Owner2(nullptr);
  auto* R = dynamic_cast<TTavrelViewport*>(LoadDesignFromString(
      R"({"$$ClassName" : "TTavrelViewport", "Name" : "V", "InternalGridAxis" : true,
          "InternalDesignNavigationType" : "dn2D"})",
      &Owner2));
  // The design still loads, so the unused keys neither fail the load nor change the values.
  ASSERT_NE(R, nullptr);
  EXPECT_FALSE(R->InternalGridAxis());
  EXPECT_EQ(R->InternalDesignNavigationType(), dnFly);
}

TEST(ViewportVariants, PropertyGroups) {
  TTavrelViewport V(nullptr);
  for (const char* Name : {"Transparent", "Camera", "Navigation", "Background", "Fog", "BackgroundColorPersistent",
                           "DynamicBatching", "Items", "OcclusionSort", "OcclusionCulling", "BlendingSort", "Name"})
    EXPECT_TRUE(V.PropertyGroups(Name).Contains(pgBasic)) << Name;
  // The counterexample: without it, a function that answers basic for every name would pass.
  EXPECT_FALSE(V.PropertyGroups("ShadowVolumes").Contains(pgBasic));
}

TEST(ViewportVariants, AutoNavigationKeyWarns) {
  RegisterAll();
  TComponent Owner(nullptr);
  // The collector lives through all three loads, so the later checks compare with a running total.
  TWarningCollector Warnings;
  LoadDesignFromString(R"({"$$ClassName" : "TTavrelViewport", "Name" : "V", "AutoNavigation" : true})", &Owner);
  EXPECT_EQ(Warnings.CountContaining(
                "Viewport named \"V\" uses AutoNavigation, this is no longer supported. Instead: 1. (Advised) Add "
                "explicit navigation instance to viewport. 2. (Eventually, a temporary solution) Use "
                "TTavrelAutoNavigationViewport."),
            1);
  TComponent Owner2(nullptr);
  LoadDesignFromString(R"({"$$ClassName" : "TTavrelViewport", "Name" : "W", "AutoNavigation" : false})", &Owner2);
  // Still one, so the key with the value false loads in silence.
  EXPECT_EQ(Warnings.CountContaining("uses AutoNavigation"), 1);
  // The scene manager stores it as its own property.
  TComponent Owner3(nullptr);
  auto* S = dynamic_cast<TTavrelSceneManager*>(
      LoadDesignFromString(R"({"$$ClassName" : "TTavrelSceneManager", "Name" : "S", "AutoNavigation" : false})",
                           &Owner3));
  ASSERT_NE(S, nullptr);
  // The property is true by default on a scene manager, so false shows that the key was really
  // read, and the unchanged total shows that it did so without a warning.
  EXPECT_FALSE(S->AutoNavigation());
  EXPECT_EQ(Warnings.CountContaining("uses AutoNavigation"), 1);
}

TEST(ViewportVariants, DesignModeAfterLoadTakesTheCameraAndRenamesCamera) {
  RegisterAll();
  TDesignModeScope Design;
  TComponent Owner(nullptr);
  // The renaming is reported as a log message, so a log collector is used here and not the one for
  // warnings.
  TLogCollector Log;
  auto* V = dynamic_cast<TTavrelViewport*>(LoadDesignFromString(R"({"$$ClassName" : "TTavrelViewport",
    "Name" : "V", "Camera" : "Camera",
    "Items" : {"$$ClassName" : "TTavrelRootTransform", "$Children" : [ {"$$ClassName" : "TTavrelCamera",
      "Name" : "Camera", "ProjectionType" : "ptOrthographic", "TranslationPersistent" : {"Z" : 50}} ]}})",
                                                                &Owner));
  ASSERT_NE(V, nullptr);
  ASSERT_NE(V->Camera(), nullptr);
  // The reference to the camera is stored by name, yet it still leads to the same object after the
  // renaming.
  EXPECT_EQ(V->Camera()->Name(), "Camera1");
  EXPECT_EQ(Log.CountContaining("Camera in viewport \"V\" renamed to \"Camera1\" to not conflict with other components"),
            1);
  TTavrelCamera* D = V->InternalDesignCamera();
  // The design camera takes over the projection of the design's camera, and an orthographic one
  // also selects the 2D design navigation.
  EXPECT_EQ(D->ProjectionType(), ptOrthographic);
  EXPECT_EQ(V->InternalDesignNavigationType(), dn2D);
  TVector3 P, Dir, U;
  D->GetWorldView(P, Dir, U);
  // The design camera stands 100 behind the design's camera, corrected by its near distance. With
  // the camera at 50 that gives 150 less the near distance.
  EXPECT_FLOAT_EQ(P.Z, 50 + 100 - V->Camera()->EffectiveProjectionNear());
}

// A global, because the timer source is a plain function pointer and cannot capture a local.
TTimerValue GVariantsFakeTime = 1;
TTimerValue VariantsFakeTimer() { return GVariantsFakeTime; }

TEST(ViewportVariants, DesignNavigations) {
  RegisterAll();
  TDesignModeScope Design;
  TComponent Owner(nullptr);
  auto* V = new TTavrelViewport(&Owner);
  // With an argument the method returns the navigation of that type, current or not; without one
  // it returns the current one. The casts check that each type has its own design class.
  auto* Fly = dynamic_cast<TTavrelWalkNavigationDesign*>(V->InternalDesignNavigation(dnFly));
  auto* Examine = dynamic_cast<TTavrelExamineNavigationDesign*>(V->InternalDesignNavigation(dnExamine));
  auto* Nav2D = dynamic_cast<TTavrel2DNavigationDesign*>(V->InternalDesignNavigation(dn2D));
  ASSERT_NE(Fly, nullptr);
  ASSERT_NE(Examine, nullptr);
  ASSERT_NE(Nav2D, nullptr);
  // Behind all other children, in order; only the current one exists.
  EXPECT_EQ(V->GetChild(0), Fly);
  EXPECT_EQ(V->GetChild(1), Examine);
  EXPECT_EQ(V->GetChild(2), Nav2D);
  EXPECT_EQ(V->InternalDesignNavigation(), Fly);
  EXPECT_TRUE(Fly->Exists());
  EXPECT_FALSE(Examine->Exists());
  EXPECT_FALSE(Nav2D->Exists());
  // Switching changes which navigation exists and leaves all three attached, so their settings
  // survive.
  V->SetInternalDesignNavigationType(dnExamine);
  EXPECT_FALSE(Fly->Exists());
  EXPECT_TRUE(Examine->Exists());
  EXPECT_EQ(V->InternalDesignNavigation(), Examine);
  V->SetInternalDesignNavigationType(dnFly);
  // Another navigation of the design does not replace them.
  EXPECT_EQ(V->FindNavigation(), nullptr);
  auto* Walk = new TTavrelWalkNavigation(&Owner);
  // ReplaceNavigation handles the navigation that belongs to the design, and FindNavigation sees
  // only that one. The null assignment below therefore removes Walk and leaves the design
  // navigations in place.
  V->ReplaceNavigation(Walk);
  EXPECT_EQ(V->FindNavigation(), Walk);
  V->ReplaceNavigation(nullptr);
  EXPECT_EQ(V->InternalDesignNavigation(dnFly), Fly);
  // Checks the parent as well, since the viewport could still remember a navigation that is no
  // longer its child.
  EXPECT_EQ(Fly->Parent(), V);

  // Their defaults.
  EXPECT_EQ(Fly->Input(), (TNavigationInputs{niNormal, ni3dMouse}));
  EXPECT_FALSE(Fly->Gravity());
  EXPECT_EQ(Fly->MoveSpeed(), 10);
  EXPECT_EQ(Fly->MinAngleFromGravityUp(), 0);
  EXPECT_FALSE(Fly->CheckCollisions());
  EXPECT_EQ(Fly->Input_Jump()->Key1(), keyE);
  EXPECT_EQ(Fly->Input_Crouch()->Key1(), keyQ);
  EXPECT_FALSE(Examine->RotationAccelerate());
  EXPECT_FALSE(Examine->CheckCollisions());
  EXPECT_EQ(Examine->Input_Rotate()->MouseButton(), buttonRight);
  EXPECT_TRUE(Examine->Input_Move()->MouseButtonModifiers() == TModifierKeys{mkShift});
  EXPECT_EQ(Nav2D->MouseButtonMove(), buttonRight);
  // Zoom has neither a key nor a mouse button here, so a button press cannot start it.
  EXPECT_TRUE(Nav2D->Input_Zoom()->Bindings().Count() == 0 && !Nav2D->Input_Zoom()->MouseButtonUse());

  // The fly navigation looks with the right button held, and shows a new speed for a second.
  EXPECT_TRUE(Fly->Press(InputMouseButton({10, 10}, buttonRight, 0)));
  EXPECT_TRUE(Fly->MouseLook());
  // While looking around, the wheel and the plus key change the speed, so zooming is off to keep
  // one wheel step from doing both.
  EXPECT_FALSE(Fly->ZoomEnabled());
  EXPECT_EQ(Fly->Input_MoveSpeedInc()->KeyString(), "+");
  EXPECT_EQ(Fly->Input_MoveSpeedInc()->MouseWheel(), mwUp);
  // The false clock is installed before the speed changes, so the moment of the change is taken
  // from it and the fading can be checked at chosen times.
  SetTimerSource(&VariantsFakeTimer);
  GVariantsFakeTime = 1000;
  // One step up of the wheel, which the binding made by the button press turns into a higher
  // speed.
  Fly->Press(InputMouseWheel({10, 10}, 1, true));
  bool HandleInput = true;
  Fly->Update(1.0f / 60, HandleInput);
  EXPECT_TRUE(Fly->SpeedRectangle()->Exists());
  EXPECT_EQ(Fly->SpeedLabel()->Caption(), Format("Speed %f", Fly->MoveSpeed()));
  EXPECT_FLOAT_EQ(Fly->SpeedLabel()->Color().W, 1);
  // Five eighths of a second after the change, the label is at half its opacity and the rectangle
  // at 0.125, a quarter of the label's value.
  GVariantsFakeTime = 1000 + TimerFrequency() * 5 / 8;
  Fly->Update(1.0f / 60, HandleInput);
  EXPECT_NEAR(Fly->SpeedLabel()->Color().W, 0.5f, 1e-3f);
  EXPECT_NEAR(Fly->SpeedRectangle()->Color().W, 0.125f, 1e-3f);
  // Two seconds are past the display time, so the rectangle stops existing instead of remaining
  // with zero opacity.
  GVariantsFakeTime = 1000 + TimerFrequency() * 2;
  Fly->Update(1.0f / 60, HandleInput);
  EXPECT_FALSE(Fly->SpeedRectangle()->Exists());
  // Back to the real clock; otherwise later tests in the same process would run with time standing
  // still.
  SetTimerSource(nullptr);
  EXPECT_TRUE(Fly->Release(InputMouseButton({10, 10}, buttonRight, 0)));
  EXPECT_FALSE(Fly->MouseLook());
  EXPECT_TRUE(Fly->ZoomEnabled());
  // The speed keys are bound only while the button is held, so after the release the plus key is
  // free again.
  EXPECT_EQ(Fly->Input_MoveSpeedInc()->KeyString(), "");
}

// ---------------------------------------------------------------------------------------------
// The creation templates

const TRegisteredComponent* RegisteredWithCaption(const std::string& Caption) {
  // The whole caption path has to match, so an entry inside a submenu, whose path has more than
  // one element, is not found. The registry keeps ownership, and null means that there is no such
  // entry.
  for (const auto& E : RegisteredComponents())
    if (E->Caption == std::vector<std::string>{Caption}) return E.get();
  return nullptr;
}

TEST(ViewportVariants, Template2D) {
  RegisterAll();
  for (bool DesignMode : {false, true}) {
    SCOPED_TRACE(DesignMode);
    // The state is set by hand so that one loop covers both modes. It is restored right after the
    // template runs, so the checks below see what the template left behind and not the effect of
    // design mode.
    const int32_t Old = EditorSimulationState;
    EditorSimulationState = DesignMode ? 1 : 0;
    TComponent Owner(nullptr);
    auto* V = new TTavrelViewport(&Owner);
    const TRegisteredComponent* E = RegisteredWithCaption("Viewport (2D)");
    ASSERT_NE(E, nullptr);
    ASSERT_TRUE(E->OnCreate);
    E->OnCreate(V);
    EditorSimulationState = Old;
    EXPECT_TRUE(V->FullSize());
    TTavrelCamera* C = V->Camera();
    ASSERT_NE(C, nullptr);
    // The camera has the same owner as the viewport, so its name is unique among the components of
    // the design and it can be looked up there.
    EXPECT_EQ(C->Owner(), &Owner);
    EXPECT_EQ(C->Name(), "Camera1");
    // Owned by the design but placed in the viewport's world; a camera that is only owned would
    // not be part of Items.
    EXPECT_EQ(C->World(), V->Items());
    EXPECT_EQ(C->ProjectionType(), ptOrthographic);
    // The origin in the middle puts the world's zero point at the centre of the view, where the
    // plane is.
    EXPECT_TRUE(Same(C->Orthographic()->Origin(), TVector2(0.5f, 0.5f)));
    EXPECT_EQ(C->Orthographic()->Height(), 1000);
    ExpectVector(C->Translation(), TVector3(0, 0, 500));
    EXPECT_TRUE(Same(V->BackgroundColor(), TTavrelColor(0.25f, 0.25f, 0.25f, 1)));
    auto* Plane = dynamic_cast<TTavrelPlane*>(Owner.FindComponent("Plane1"));
    ASSERT_NE(Plane, nullptr);
    EXPECT_EQ(Plane->World(), V->Items());
    EXPECT_EQ(Plane->Axis(), 2);
    EXPECT_TRUE(Same(Plane->Size(), TVector2(200, 200)));
    EXPECT_EQ(Plane->Material(), pmUnlit);
    if (DesignMode) {
      TTavrelCamera* D = V->InternalDesignCamera();
      EXPECT_EQ(D->ProjectionType(), ptOrthographic);
      // One fifth more than the 1000 of the design's camera, so the design view shows a margin
      // around it.
      EXPECT_EQ(D->Orthographic()->Height(), 1200);
      // The same rule as for a loaded design: 100 further back, less the near distance, starting
      // here from 500.
      EXPECT_FLOAT_EQ(D->Translation().Z, 500 - C->EffectiveProjectionNear() + 100);
      EXPECT_EQ(V->InternalDesignNavigationType(), dn2D);
    }
  }
}

TEST(ViewportVariants, Template3D) {
  RegisterAll();
  TDesignModeScope Design;
  TComponent Owner(nullptr);
  auto* V = new TTavrelViewport(&Owner);
  const TRegisteredComponent* E = RegisteredWithCaption("Viewport (3D)");
  ASSERT_NE(E, nullptr);
  // Runs inside the design scope, because the template also places the design camera, which exists
  // only there.
  E->OnCreate(V);
  EXPECT_TRUE(V->FullSize());
  ASSERT_NE(V->Camera(), nullptr);
  ExpectVector(V->Camera()->Translation(), TVector3(0, 2, 4));
  ExpectVector(V->InternalDesignCamera()->Translation(), TVector3(7.702346f, 3.3161113f, 8.003294f));
  // Compared exactly, so the template has to assign these very numbers and not calculate them.
  EXPECT_TRUE(Same(V->InternalDesignCamera()->Rotation(), TVector4(-0.2919945f, 0.9482162f, 0.12500145f, 0.86496735f)));
  auto* Light = dynamic_cast<TTavrelPointLight*>(Owner.FindComponent("PointLight1"));
  ASSERT_NE(Light, nullptr);
  EXPECT_EQ(Light->World(), V->Items());
  ExpectVector(Light->Translation(), TVector3(4, 3, 1));
  auto* Plane = dynamic_cast<TTavrelPlane*>(Owner.FindComponent("Plane1"));
  ASSERT_NE(Plane, nullptr);
  EXPECT_EQ(Plane->World(), V->Items());
  EXPECT_TRUE(Same(Plane->Size(), TVector2(10, 10)));
  auto* Background = dynamic_cast<TTavrelBackground*>(Owner.FindComponent("Background1"));
  ASSERT_NE(Background, nullptr);
  EXPECT_EQ(V->Background(), Background);
  // The background is no child of the viewport and not in its world, so it is kept in the list of
  // non-visual components.
  ASSERT_EQ(V->NonVisualComponentsCount(), 1);
  EXPECT_EQ(V->NonVisualComponents(0), Background);
  // The design round trip keeps what the template made.
  const std::string Text = ComponentToDesignText(V);
  // The background is written as a reference by name. The component itself is stored apart from
  // this key.
  EXPECT_NE(Text.find("\"Background\" : \"Background1\""), std::string::npos) << Text;
}

// ---------------------------------------------------------------------------------------------
// The "scene" warm-up cache

class ViewportWarmup : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAll();
    testing::WriteFile(Dir / "box.x3dv", "#X3D V4.0 utf8\nShape { geometry Box { } }\n");
  }
  // The warm-up scenes, in order.
  std::vector<TSceneFromCache*> Scenes() {
    // Walks the container's components, picks the warm-up caches and collects the scenes they own.
    // The pointers stay valid only while those caches live.
    std::vector<TSceneFromCache*> Result;
    for (int I = 0; I < C.ComponentCount(); ++I)
      if (auto* Cache = dynamic_cast<TWarmupCache*>(C.Components(I)))
        for (const auto& O : Cache->OwnedObjects())
          if (auto* S = dynamic_cast<TSceneFromCache*>(O.get())) Result.push_back(S);
    return Result;
  }
  // Writes a settings file around the entries and loads it. After goes behind the cache element,
  // which lets a test see whether reading continued beyond it.
  void Load(const std::string& Entries, const std::string& After = "") {
    testing::WriteFile(Dir / "TavrelSettings.xml",
                       "<tavrel_settings><warmup_cache>" + Entries + "</warmup_cache>" + After + "</tavrel_settings>");
    C.LoadSettings(Dir / "TavrelSettings.xml");
  }
  // Declared before the container and so destroyed after it, which keeps the files in place while
  // the container is alive.
  testing::TTempDir Dir;
  test::TTestContainer C{800, 600, false};
};

TEST_F(ViewportWarmup, TwoEntriesOfOneUrlMakeTwoScenesOnlyTheFirstLoading) {
  const std::string Url = FilenameToFileUrl(Dir / "box.x3dv");
  // The nodes cache is shared by the whole process, so this makes sure that no earlier test left
  // the model in it.
  EXPECT_FALSE(SharedNodesCache()->Contains(Url));
  // The entries use a name relative to the settings file, while the cache is asked with the full
  // file URL, so the test also covers resolving the address.
  Load("<scene url=\"box.x3dv\"/><scene url=\"box.x3dv\"/>");
  const std::vector<TSceneFromCache*> S = Scenes();
  ASSERT_EQ(S.size(), 2u);
  ASSERT_TRUE(S[0]->Name().starts_with("SceneCache"));
  ASSERT_TRUE(S[1]->Name().starts_with("SceneCache"));
  // The prefix SceneCache has 10 characters, so the rest is the number, for example 4 and then 5.
  // Only the step is checked, because the counter may have been used before.
  EXPECT_EQ(std::stoi(S[1]->Name().substr(10)), std::stoi(S[0]->Name().substr(10)) + 1);
  EXPECT_NE(S[0]->RootNode(), nullptr);
  // One scene is enough to hold the model in the cache, so the second entry gets its scene object
  // but loads nothing.
  EXPECT_EQ(S[1]->RootNode(), nullptr);
  EXPECT_TRUE(SharedNodesCache()->Contains(Url));
  // The cache keeps the model as long as the scene lives.
  for (int I = C.ComponentCount() - 1; I >= 0; --I)
    if (dynamic_cast<TWarmupCache*>(C.Components(I))) delete C.Components(I);
  // The loop above runs backwards because each deletion shortens the component list. With the
  // scenes gone, nothing holds the model any longer.
  EXPECT_FALSE(SharedNodesCache()->Contains(Url));
}

TEST_F(ViewportWarmup, EntryWithoutUrlIsSkippedWithAWarning) {
  TWarningCollector Warnings;
  Load("<scene/><scene url=\"box.x3dv\"/>", "<ui_scaling mode=\"DpiScale\"/>");
  // This setting comes after the faulty entry, so reading it correctly shows that the missing
  // attribute did not stop the file from being processed.
  EXPECT_EQ(C.UIScaling(), usDpiScale);
  EXPECT_EQ(Warnings.CountContaining("Missing required (URL) attribute \"url\" on element \"scene\""), 1);
  const std::vector<TSceneFromCache*> S = Scenes();
  // Only the entry with a URL makes a scene; the skipped one leaves no empty object behind.
  ASSERT_EQ(S.size(), 1u);
  EXPECT_NE(S[0]->RootNode(), nullptr);
}

}  // namespace
}  // namespace tavrel
