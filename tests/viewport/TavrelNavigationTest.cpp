// The navigation base: its place under a viewport, when it may act, the collision-checked moves,
// zooming of perspective and orthographic cameras, the ground query and the drag start.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/TavrelUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "ui/TavrelInputs.h"
#include "viewport/ViewportTestUtils.h"

namespace tavrel {
namespace {

using testing::BoxWorld;
using testing::TNavigationHarness;

// A bare navigation that counts what reaches it.
class TPlainNavigation : public TTavrelNavigation {
 public:
  using TTavrelNavigation::TTavrelNavigation;
};

// The navigation here sits under a plain user interface instead of a viewport. The first
// CanOperate throws the complaint and later calls just answer false or null, so the throwing call
// has to stay first; the quiet expectations below depend on it having been made.
TEST(NavigationBase, MisplacedNavigationRaisesOnceThenDoesNothing) {
  TTavrelUserInterface Parent(nullptr);
  auto* N = new TPlainNavigation(&Parent);
  Parent.InsertFront(N);
  try {
    N->CanOperate();
    // Fails the test when CanOperate returns normally; without it a missing exception would slip
    // through, because the catch block would simply be skipped.
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(),
                 "TTavrelNavigation should be only added as an immediate child of TTavrelViewport, otherwise it does "
                 "not do anything");
  }
  EXPECT_FALSE(N->CanOperate());
  EXPECT_EQ(N->GetViewport(), nullptr);
  EXPECT_TRUE(N->EffectiveInput() == TNavigationInputs{});
  EXPECT_FALSE(N->Zoom(30));

  // Without any parent: no viewport, and asking for the camera names the navigation.
  TPlainNavigation Alone(nullptr);
  // The name set here is what the expected message repeats before the class. The class part reads
  // TTavrelNavigation although the object is a TPlainNavigation.
  Alone.SetName("Nav");
  EXPECT_FALSE(Alone.CanOperate());
  try {
    Alone.Camera();
    FAIL() << "no exception";
  } catch (const EViewportNotAssigned& E) {
    EXPECT_STREQ(E.what(), "Viewport not assigned, cannot get Camera properties (from Nav TTavrelNavigation)");
  }
}

TEST(NavigationBase, DefaultsAndPublishedProperties) {
  TPlainNavigation N(nullptr);
  EXPECT_TRUE(N.FullSize());
  EXPECT_FALSE(N.EditorSelectOnHover());
  EXPECT_FALSE(N.ZoomEnabled());
  EXPECT_TRUE(N.CheckCollisions());
  EXPECT_FLOAT_EQ(N.Radius(), 0.25f);
  EXPECT_TRUE(N.Input() == AllNavigationInputs());
  EXPECT_TRUE(N.NavigationBox().IsEmpty());
  EXPECT_EQ(N.DragFinger(), -1);
  ASSERT_NE(N.Input_ZoomIn(), nullptr);
  EXPECT_EQ(N.Input_ZoomIn()->Name(), "Input_ZoomIn");
  EXPECT_EQ(N.Input_ZoomIn()->MouseWheel(), mwUp);
  EXPECT_EQ(N.Input_ZoomOut()->MouseWheel(), mwDown);
  EXPECT_TRUE(N.PropertyGroups("CheckCollisions") == TPropertyGroups{pgBasic});
  EXPECT_TRUE(N.PropertyGroups("ZoomEnabled") == TPropertyGroups{pgBasic});

  // The source gets values that differ from the defaults checked above, so a Copy that Assign left
  // untouched cannot pass.
  TPlainNavigation Copy(nullptr);
  N.SetRadius(2);
  N.SetInput(TNavigationInputs{niNormal});
  N.SetNavigationBox(TBox3D{{{0, 0, 0}, {1, 2, 3}}});
  N.SetCursor(mcHand);
  Copy.Assign(&N);
  EXPECT_FLOAT_EQ(Copy.Radius(), 2);
  EXPECT_TRUE(Copy.Input() == TNavigationInputs{niNormal});
  EXPECT_EQ(Copy.Cursor(), mcHand);
  EXPECT_FLOAT_EQ(Copy.NavigationBox().Data[1].Z, 3);
  // Assign accepts another navigation but refuses a plain user interface with EConvertError.
  TTavrelUserInterface Other(nullptr);
  EXPECT_THROW(Copy.Assign(&Other), EConvertError);
}

TEST(NavigationBase, PausedWorldOrAnimatingCameraIgnoresInput) {
  TNavigationHarness H;
  auto* N = new TPlainNavigation(H.V.get());
  N->SetZoomEnabled(true);
  H.V->ReplaceNavigation(N);
  H.SetPerspective();
  // The box gives the zoom at the end of the test something to work on; the refused inputs before
  // it must fail because of the pause or the animation, not because the scene is empty.
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  EXPECT_TRUE(N->CanOperate());

  H.V->Items()->SetPaused(true);
  EXPECT_FALSE(N->CanOperate());
  EXPECT_TRUE(N->EffectiveInput() == TNavigationInputs{});
  EXPECT_FALSE(H.Wheel(1));
  // A press during the pause is refused and must not start a drag either, hence the check that
  // DragFinger is still -1. The release that follows keeps the button from staying down for the
  // steps after it.
  EXPECT_FALSE(H.MouseDown({400, 300}, buttonRight));
  EXPECT_EQ(N->DragFinger(), -1);
  H.MouseUp({400, 300}, buttonRight);
  H.V->Items()->SetPaused(false);

  // No time passes between starting and stopping this one-second animation, so the camera must
  // still be at Z = 10 afterwards, not at the target Z = 20.
  H.Camera()->AnimateTo({0, 0, 20}, {0, 0, -1}, {0, 1, 0}, 1);
  EXPECT_FALSE(N->CanOperate());
  EXPECT_FALSE(H.Wheel(1));
  H.Camera()->StopAnimation();
  EXPECT_NEAR(H.Position().Z, 10, 1e-5);

  // Unpaused: the wheel zooms toward the box.
  EXPECT_TRUE(H.Wheel(1));
  EXPECT_LT(H.Position().Z, 10);
  // ZoomEnabled false: the wheel is not handled.
  N->SetZoomEnabled(false);
  EXPECT_FALSE(H.Wheel(1));
}

TEST(NavigationBase, DesignModeActsOnlyThroughTheDesignNavigation) {
  // The simulation state is a global shared with the other tests. It is restored only at the end
  // of the body, so use EXPECT and not ASSERT in between: a failed ASSERT returns early and would
  // leave the changed value behind. The inner block destroys the viewport before the value is put
  // back.
  const int32_t Saved = EditorSimulationState;
  EditorSimulationState = 1;
  {
    TTavrelViewport V(nullptr);
    auto* N = new TPlainNavigation(&V);
    V.ReplaceNavigation(N);
    EXPECT_TRUE(V.InternalDesignMode());
    EXPECT_FALSE(N->CanOperate());
  }
  EditorSimulationState = Saved;
}

TEST(NavigationBase, ZoomOrthographicScalesWidthAndHeight) {
  TNavigationHarness H;
  auto* N = new TPlainNavigation(H.V.get());
  H.V->ReplaceNavigation(N);
  H.Camera()->SetProjectionType(ptOrthographic);
  H.Camera()->SetProjectionMatrix(IdentityMatrix4);

  {
    testing::TWarningCollector W;
    // Width and height have not been set yet, so there is nothing to scale: the zoom returns false
    // and warns exactly once.
    EXPECT_FALSE(N->Zoom(30));
    EXPECT_EQ(W.CountContaining("Scaling orthographic view is not possible without setting "
                                "Camera.Orthographic.Width / Camera.Orthographic.Height to non-zero"),
              1);
  }
  H.Camera()->Orthographic()->SetWidth(10);
  H.Camera()->Orthographic()->SetHeight(4);
  EXPECT_TRUE(N->Zoom(30));
  // Zooming by 30 divides both sizes by e: 10 becomes about 3.68 and 4 about 1.47, which keeps
  // their ratio. Zooming by -30 multiplies by e again and returns to 10, with a wider tolerance
  // for the rounding of two steps.
  EXPECT_NEAR(H.Camera()->Orthographic()->Width(), 10 / std::exp(1.0), 1e-5);
  EXPECT_NEAR(H.Camera()->Orthographic()->Height(), 4 / std::exp(1.0), 1e-5);
  EXPECT_TRUE(N->Zoom(-30));
  EXPECT_NEAR(H.Camera()->Orthographic()->Width(), 10, 1e-4);
}

TEST(NavigationBase, ZoomOutPassesWallsZoomInCollides) {
  TNavigationHarness H;
  auto* N = new TPlainNavigation(H.V.get());
  H.V->ReplaceNavigation(N);
  H.SetPerspective();
  // A wall at Z = 0 behind a camera at Z = -0.5 looking along -Z.
  H.AddScene(BoxWorld({{{0, 0, 0}, {4, 4, 0.1f}}}));
  H.Camera()->SetWorldView({0, 0, -0.5f}, {0, 0, -1}, {0, 1, 0});
  // An empty, zero-size box: nothing to zoom by.
  N->SetNavigationBox(TBox3D{{{1, 1, 1}, {1, 1, 1}}});
  EXPECT_FALSE(N->Zoom(-30));
  // With the box set back to Empty, the zoom takes its step from the scene, as the expected
  // distance below shows.
  N->SetNavigationBox(TBox3D::Empty());

  // The step of a zoom by 30 is the mean side of the scene's box, (4 + 4 + 0.1) / 3 = 2.7. Zooming
  // out therefore goes from -0.5 to 2.2, straight through the wall around Z = 0.
  const float Average = (4 + 4 + 0.1f) / 3;
  EXPECT_TRUE(N->Zoom(-30));
  EXPECT_NEAR(H.Position().Z, -0.5f + Average, 1e-4);
  // Passing the wall must not leave the collision setting switched off; the blocked zoom that
  // follows relies on it.
  EXPECT_TRUE(N->CheckCollisions());
  // Back through the wall: the collision query stops it.
  N->Zoom(30);
  EXPECT_GT(H.Position().Z, 0);
  // Without collisions it passes.
  N->SetCheckCollisions(false);
  // Ending at -0.5 after a step of 2.7 means this zoom started at 2.2, so the blocked one before
  // it did not move the camera at all.
  EXPECT_TRUE(N->Zoom(30));
  EXPECT_NEAR(H.Position().Z, -0.5f, 1e-4);
}

TEST(NavigationBase, HeightAboveGroundAndMoveCheck) {
  TNavigationHarness H;
  auto* N = new TPlainNavigation(H.V.get());
  H.V->ReplaceNavigation(N);
  // The floor is centred at Y = -0.5 and is 1 high, so its top lies at Y = 0 and a point at Y = 2
  // is 2 above it.
  H.AddScene(BoxWorld({{{0, -0.5f, 0}, {10, 1, 10}}}));

  // These are left uninitialised on purpose of neither call: HeightAboveGround has to write all
  // three, also when it finds no ground.
  bool HasGround;
  float Distance;
  const TTriangle* Triangle;
  N->HeightAboveGround({0, 2, 0}, HasGround, Distance, Triangle);
  EXPECT_TRUE(HasGround);
  EXPECT_NEAR(Distance, 2, 1e-4);
  EXPECT_NE(Triangle, nullptr);
  N->SetCheckCollisions(false);
  N->HeightAboveGround({0, 2, 0}, HasGround, Distance, Triangle);
  EXPECT_FALSE(HasGround);
  // Without ground the distance is the largest finite float, so a test such as "closer than" fails
  // without a look at HasGround.
  EXPECT_EQ(Distance, 3.4028235e38f);
  EXPECT_EQ(Triangle, nullptr);

  // The move check may veto or correct a move; positions are world ones.
  H.Camera()->SetWorldView({0, 2, 0}, {0, 0, -1}, {0, 1, 0});
  TVector3 SeenOld, SeenProposed;
  // The handler captures Allow by reference, so changing it between the moves changes the verdict
  // of the same handler.
  bool Allow = false;
  N->OnMoveCheck = TNavigationMoveCheckEvent::FromCallable(&Allow, [&](TTavrelNavigation*, const TVector3& Old, const TVector3& Proposed,
                                                 TVector3& NewPosition, float, bool) {
    SeenOld = Old;
    SeenProposed = Proposed;
    // The corrected position is written even when the move is then refused. The veto wins: the
    // first move leaves X at 0 although a new position was supplied.
    NewPosition = Proposed + TVector3(0, 1, 0);
    return Allow;
  });
  EXPECT_FALSE(N->MoveBy({1, 0, 0}, false, false));
  EXPECT_NEAR(H.Position().X, 0, 1e-6);
  EXPECT_NEAR(SeenProposed.X, 1, 1e-6);
  Allow = true;
  // The target has Y = 2 and the handler raises it by 1, so the camera ends at Y = 3: the
  // corrected position is used, not the proposed one.
  EXPECT_TRUE(N->MoveTo({2, 2, 0}, false, false));
  EXPECT_NEAR(H.Position().X, 2, 1e-6);
  EXPECT_NEAR(H.Position().Y, 3, 1e-6);
}

TEST(NavigationBase, MousePressForDraggingIsNotHandled) {
  TNavigationHarness H;
  auto* N = new TPlainNavigation(H.V.get());
  H.V->ReplaceNavigation(N);
  EXPECT_TRUE(N->MouseDraggingAllowed());
  // The press reports false, yet it starts the drag and captures finger 0, so a false result does
  // not mean that nothing happened.
  EXPECT_FALSE(H.MouseDown({100, 200}, buttonRight));
  EXPECT_EQ(N->DragFinger(), 0);
  EXPECT_FLOAT_EQ(N->DragStartPosition().X, 100);
  EXPECT_EQ(H.Container.FingerCapture(0), N);
  H.MouseUp({100, 200}, buttonRight);
  EXPECT_EQ(N->DragFinger(), -1);

  // Dragging needs more than niNormal in the input set; with that alone it is off.
  N->SetInput(TNavigationInputs{niNormal});
  EXPECT_FALSE(N->MouseDraggingAllowed());
}

}  // namespace
}  // namespace tavrel
