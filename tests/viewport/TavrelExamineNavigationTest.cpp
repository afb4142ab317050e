// The pinch-and-pan recognizer, the examine navigation (view round trip, spinning, key moves,
// home, trackball drags, gestures) and the 2D navigation.
#include <gtest/gtest.h>

#include <cmath>

#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelInputs.h"
#include "viewport/ViewportTestUtils.h"
#include "viewport/navigation/TavrelExamineNavigation.h"

namespace tavrel {
namespace {

using testing::BoxWorld;
using testing::TNavigationHarness;

// A finger is a left button event with its own index; one event serves for both Press and Release.
TInputPressRelease Finger(uint32_t Index, const TVector2& P) { return InputMouseButton(P, buttonLeft, Index); }

// The recognizer remembers the last step of two fingers and compares them: steps that are alike
// make a pan, opposite ones a pinch. The results of Press, Motion and Release tell whether the
// event was taken.
TEST(PinchPanGesture, PinchPanAndIgnoredFingers) {
  TTavrelPinchPanGestureRecognizer R;
  int Reports = 0;
  R.OnGestureChanged = TGestureRecognizerEvent::FromCallable(&Reports, [&](TTavrelPinchPanGestureRecognizer*) {
    ++Reports;
  });
  EXPECT_EQ(R.Gesture(), gsNone);
  // One finger alone is no gesture yet, so the first press is not taken and the second is.
  EXPECT_FALSE(R.Press(Finger(0, {100, 100})));
  EXPECT_TRUE(R.Press(Finger(1, {200, 100})));

  // One finger moving while the other rests counts as alike (a zero motion has angle 0).
  EXPECT_TRUE(R.Motion(InputMotion({100, 100}, {50, 100}, {}, 0)));
  EXPECT_EQ(R.Gesture(), gsPan);
  // The steps are -50 and 0, their mean is -25, and the offset is the negated mean.
  EXPECT_FLOAT_EQ(R.PanOffset().X, 25);
  // Apart horizontally, in opposite directions: a pinch with new distance / old distance.
  EXPECT_TRUE(R.Motion(InputMotion({200, 100}, {250, 100}, {}, 1)));
  EXPECT_EQ(R.Gesture(), gsPinch);
  // The old distance is measured between the places where the last steps began, 100 and 200, and
  // the new one between their ends, 50 and 250. That gives 200 / 100, not 200 / 150.
  EXPECT_FLOAT_EQ(R.PinchScaleFactor(), 200.0f / 100);
  // Alike: a pan with the negated mean movement.
  EXPECT_TRUE(R.Motion(InputMotion({50, 100}, {60, 110}, {}, 0)));
  EXPECT_TRUE(R.Motion(InputMotion({250, 100}, {260, 110}, {}, 1)));
  EXPECT_EQ(R.Gesture(), gsPan);
  EXPECT_FLOAT_EQ(R.PanOffset().X, -10);
  EXPECT_FLOAT_EQ(R.PanOffset().Y, -10);
  EXPECT_EQ(Reports, 4);

  // A third finger takes no part.
  EXPECT_TRUE(R.Press(Finger(2, {0, 0})));
  // The press of the third finger is taken, but its motion and release are not, and no report is
  // made.
  EXPECT_FALSE(R.Motion(InputMotion({0, 0}, {300, 300}, {}, 2)));
  EXPECT_FALSE(R.Release(Finger(2, {0, 0})));
  EXPECT_EQ(Reports, 4);

  // Lifting one of the two fingers ends the gesture. The remaining finger then counts for nothing,
  // whether released or moved.
  EXPECT_TRUE(R.Release(Finger(1, {260, 110})));
  EXPECT_FALSE(R.Release(Finger(0, {60, 110})));
  EXPECT_FALSE(R.Motion(InputMotion({60, 110}, {0, 0}, {}, 0)));
  EXPECT_EQ(Reports, 4);
}

TEST(PinchPanGesture, FingersOnOneSpotGiveNoDivisionByZero) {
  TTavrelPinchPanGestureRecognizer R;
  R.Press(Finger(0, {100, 100}));
  R.Press(Finger(1, {100, 100}));
  EXPECT_TRUE(R.Motion(InputMotion({100, 100}, {50, 100}, {}, 0)));
  EXPECT_TRUE(R.Motion(InputMotion({100, 100}, {150, 100}, {}, 1)));
  EXPECT_EQ(R.Gesture(), gsPinch);
  // The fingers go from distance 0 to 100. There is no ratio to form, so the factor stays neutral.
  EXPECT_FLOAT_EQ(R.PinchScaleFactor(), 1);
}

// Every test starts with an examine navigation in the viewport and a perspective camera at (0, 0,
// 10) looking along -Z.
class ExamineNavigation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The viewport is passed as the owner and the fixture does not delete N.
    N = new TTavrelExamineNavigation(H.V.get());
    H.V->ReplaceNavigation(N);
    H.SetPerspective();
  }
  // A division by zero or the arc cosine of a value just above one shows up as infinity or NaN
  // somewhere in the view, so all nine numbers are checked.
  void ExpectCameraFinite() {
    TVector3 P, D, U;
    H.Camera()->GetWorldView(P, D, U);
    for (int I = 0; I < 3; ++I) {
      EXPECT_TRUE(std::isfinite(P[I]));
      EXPECT_TRUE(std::isfinite(D[I]));
      EXPECT_TRUE(std::isfinite(U[I]));
    }
  }
  TVector3 Up() {
    TVector3 P, D, U;
    H.Camera()->GetWorldView(P, D, U);
    return U;
  }
  TNavigationHarness H;
  TTavrelExamineNavigation* N = nullptr;
};

TEST_F(ExamineNavigation, DefaultsShortcutsAndRegistration) {
  EXPECT_TRUE(N->ZoomEnabled());
  EXPECT_TRUE(N->RotationAccelerate());
  EXPECT_FALSE(N->AllowSuspendForInput());
  EXPECT_EQ(N->SceneNavigationKind(), snExamine);
  // The first argument is the axis, 0 to 2 for X to Z, and the second tells increase from
  // decrease.
  EXPECT_EQ(N->MoveInput(0, false)->Name(), "Input_MoveXDec");
  EXPECT_EQ(N->MoveInput(1, true)->Key1(), keyArrowUp);
  EXPECT_EQ(N->RotateInput(1, true)->Name(), "Input_RotateYInc");
  // This is the same key as for moving up on Y. The modifiers decide between the two: the plain
  // arrow turns and Ctrl with the arrow moves.
  EXPECT_EQ(N->RotateInput(0, false)->Key1(), keyArrowUp);
  // Turning around Z has no key by default.
  EXPECT_EQ(N->RotateInput(2, true)->Key1(), keyNone);
  EXPECT_EQ(N->Input_ScaleLarger()->KeyString(), "+");
  EXPECT_EQ(N->Input_Move()->MouseButton(), buttonMiddle);
  EXPECT_TRUE(N->Input_Move()->MouseButton2Modifiers() == TModifierKeys{mkShift});
  EXPECT_TRUE(N->Input_Zoom()->MouseButton2Modifiers() == TModifierKeys{mkCtrl});
  EXPECT_TRUE(N->PropertyGroups("ExactMovement") == TPropertyGroups{pgBasic});

  int Found = 0;
  for (const auto& E : RegisteredComponents())
    if (E->Caption == std::vector<std::string>{"Navigation", "Examine"} ||
        E->Caption == std::vector<std::string>{"Navigation", "2D"})
      ++Found;
  // The count has to be exact, so a doubled registration fails as well as a missing one.
  EXPECT_EQ(Found, 2);
}

// Two states block the input: a paused world and a camera in the middle of an animation. In both,
// the camera must stay at (0, 0, 10).
TEST_F(ExamineNavigation, PausedWorldOrAnimatingCameraIgnoresKeysAndDrags) {
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  H.V->Items()->SetPaused(true);
  H.KeyDown(keyArrowRight);
  H.Step(N, 1);
  H.KeyUp(keyArrowRight);
  EXPECT_FLOAT_EQ(N->SpinVelocity().Y, 0);
  H.MouseDown({400, 300});
  H.Drag({400, 300}, {500, 350});
  H.MouseUp({500, 350});
  EXPECT_NEAR((H.Position() - TVector3(0, 0, 10)).Length(), 0, 1e-6);
  H.V->Items()->SetPaused(false);

  H.Camera()->AnimateTo({0, 0, 20}, {0, 0, -1}, {0, 1, 0}, 1);
  // With Ctrl held, the arrow would move the camera directly, so input wrongly let through would
  // show in the position.
  H.KeyDown(keyCtrl);
  H.KeyDown(keyArrowRight);
  H.Step(N, 1);
  H.KeyUp(keyArrowRight);
  H.KeyUp(keyCtrl);
  EXPECT_FALSE(N->SensorRotation(0, 1, 0, 1, 0.1f));
  H.Camera()->StopAnimation();
  // Step is given N alone and does not advance the camera's animation, so after the stop the
  // camera is still at its start.
  EXPECT_NEAR((H.Position() - TVector3(0, 0, 10)).Length(), 0, 1e-6);
}

// The text holds the properties that differ from their defaults. Those left out must come back
// with the default value on loading.
TEST_F(ExamineNavigation, DesignFileKeepsChangedProperties) {
  N->SetName("Nav");
  N->SetRotationSpeed(2);
  N->SetZoomEnabled(false);
  const std::string Text = ComponentToDesignText(N);
  EXPECT_NE(Text.find("\"RotationSpeed\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"ZoomEnabled\""), std::string::npos) << Text;
  EXPECT_EQ(Text.find("\"MoveEnabled\""), std::string::npos) << Text;
  EXPECT_EQ(Text.find("\"FullSize\""), std::string::npos) << Text;
  TComponent Owner(nullptr);
  auto* Loaded = dynamic_cast<TTavrelExamineNavigation*>(LoadDesignFromString(Text, &Owner));
  ASSERT_NE(Loaded, nullptr);
  EXPECT_FLOAT_EQ(Loaded->RotationSpeed(), 2);
  EXPECT_FALSE(Loaded->ZoomEnabled());
  EXPECT_TRUE(Loaded->MoveEnabled());

  TTavrel2DNavigation TwoD(nullptr);
  // RotationEnabled is false here by default, unlike in the examine navigation. The default of the
  // 2D class itself has to decide, or each saved 2D navigation would carry the property.
  EXPECT_EQ(ComponentToDesignText(&TwoD).find("\"RotationEnabled\""), std::string::npos);
}

TEST_F(ExamineNavigation, ReadViewWriteViewRoundTrip) {
  H.AddScene(BoxWorld({{{1, 2, 3}, {2, 2, 2}}}));
  const TVector3 Direction = TVector3(0.3f, -0.4f, -0.8f).Normalize();
  TVector3 Up(0, 1, 0);
  // The part of Up along Direction is taken out, leaving a perpendicular pair. Otherwise the
  // camera could correct Up itself and the comparison at the end would fail without any fault in
  // the round trip.
  Up = (Up - Direction * TVector3::DotProduct(Up, Direction)).Normalize();
  H.Camera()->SetWorldView({4, 5, 6}, Direction, Up);
  TExamineView View;
  N->ReadView(View);
  EXPECT_FALSE(View.Changed);
  // The centre to turn around is the middle of the world's box, here (1, 2, 3).
  EXPECT_NEAR(View.Center.Y, 2, 1e-5);
  N->WriteView(View);
  TVector3 P, D, U;
  H.Camera()->GetWorldView(P, D, U);
  EXPECT_NEAR(P.X, 4, 1e-4);
  EXPECT_NEAR(P.Y, 5, 1e-4);
  EXPECT_NEAR(P.Z, 6, 1e-4);
  EXPECT_NEAR(D.X, Direction.X, 1e-5);
  EXPECT_NEAR(U.Y, Up.Y, 1e-5);
}

// Arrow keys build up a spin velocity that is limited to 6 and outlasts the key. A click or a
// change of RotationAccelerate sets it to zero.
TEST_F(ExamineNavigation, HoldingArrowSpinsUpToClampAndClickStops) {
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  H.KeyDown(keyArrowRight);
  H.Step(N, 2);
  H.KeyUp(keyArrowRight);
  EXPECT_FLOAT_EQ(N->SpinVelocity().Y, 6);
  // Spinning goes on after the key is released: the camera turns around the box.
  const TVector3 Before = H.Position();
  H.Step(N, 0.1f);
  EXPECT_GT((H.Position() - Before).Length(), 0.1f);
  // The box is centred at the origin, so turning around it must keep the camera's distance of 10.
  EXPECT_NEAR(H.Position().Length(), 10, 1e-3);

  // The press is taken because it stops the spin. With nothing spinning, the same press further
  // down is not taken.
  EXPECT_TRUE(H.MouseDown({400, 300}));
  H.MouseUp({400, 300});
  EXPECT_FLOAT_EQ(N->SpinVelocity().Y, 0);
  EXPECT_FALSE(H.MouseDown({400, 300}));
  H.MouseUp({400, 300});

  // Changing RotationAccelerate also stops; without it a key turns by the angle directly.
  H.KeyDown(keyArrowLeft);
  H.Step(N, 0.5f);
  EXPECT_LT(N->SpinVelocity().Y, 0);
  // The left arrow stays down across this change, so the next Step turns directly, without
  // building up any velocity.
  N->SetRotationAccelerate(false);
  EXPECT_FLOAT_EQ(N->SpinVelocity().Y, 0);
  const TVector3 Start = H.Position();
  H.Step(N, 0.5f);
  H.KeyUp(keyArrowLeft);
  EXPECT_FLOAT_EQ(N->SpinVelocity().Y, 0);
  // Both positions are seen from the origin, which is the centre of the box, so the angle between
  // them is the angle turned. Half a second at one radian per second gives 0.5.
  const float Angle = std::acos(TVector3::DotProduct(Start.Normalize(), H.Position().Normalize()));
  EXPECT_NEAR(Angle, 0.5f, 1e-3);
  ExpectCameraFinite();
}

TEST_F(ExamineNavigation, CtrlArrowsMoveByBoxSizeCtrlShiftNothing) {
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  H.KeyDown(keyCtrl);
  H.KeyDown(keyArrowRight);
  H.Step(N, 1);
  // The model moves right by KeysMoveSpeed x average box size per second: the camera left.
  EXPECT_NEAR(H.Position().X, -2, 1e-3);
  EXPECT_NEAR(H.Position().Z, 10, 1e-4);
  N->SetKeysMoveSpeed(0.5f);
  // Ctrl and Shift together match neither the moving nor the turning keys, so the camera stays
  // although the arrow is still down.
  H.KeyDown(keyShift);
  H.Step(N, 1);
  EXPECT_NEAR(H.Position().X, -2, 1e-3);
  H.KeyUp(keyShift);
  H.Step(N, 1);
  // At half speed a second makes 0.5 * 2 = 1 unit, from -2 to -3.
  EXPECT_NEAR(H.Position().X, -3, 1e-3);
  H.KeyUp(keyArrowRight);
  H.KeyUp(keyCtrl);
  EXPECT_FLOAT_EQ(N->SpinVelocity().Y, 0);
}

// An empty box has no size to scale by, so 1 is used instead, and a second of moving makes one
// unit.
TEST_F(ExamineNavigation, EmptyWorldMovesBySizeOneGoHomeUsesStoredBox) {
  H.KeyDown(keyCtrl);
  H.KeyDown(keyArrowUp);
  H.Step(N, 1);
  H.KeyUp(keyArrowUp);
  H.KeyUp(keyCtrl);
  EXPECT_NEAR(H.Position().Y, -1, 1e-3);

  // GoHome frames the stored box, empty even when the world is not.
  H.AddScene(BoxWorld({{{5, 0, 0}, {2, 2, 2}}}));
  N->GoHome();
  TVector3 P, D, U, G;
  // The expected place comes from the same function for an empty box. The scene at X 5 must have
  // no influence.
  CameraViewpointForWholeScene(TBox3D::Empty(), 2, 1, false, true, P, D, U, G);
  EXPECT_NEAR((H.Position() - P).Length(), 0, 1e-4);
  const TBox3D Box{{{0, 0, 0}, {4, 2, 2}}};
  N->SetNavigationBox(Box);
  // The key is assigned here, so that GoHome is also reached through the input.
  N->Input_Home()->SetKey1(keyH);
  EXPECT_TRUE(H.KeyDown(keyH));
  H.KeyUp(keyH);
  CameraViewpointForWholeScene(Box, 2, 1, false, true, P, D, U, G);
  EXPECT_NEAR((H.Position() - P).Length(), 0, 1e-4);
  EXPECT_NEAR(H.Camera()->GravityUp().Y, 1, 1e-6);
}

// The viewport is 800 by 600 with its centre at (400, 300). Drags that pass around the centre roll
// the camera, while drags straight away from it turn the camera around the model.
TEST_F(ExamineNavigation, TrackballDragRollsOnlyAroundTheCentre) {
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  // From the centre straight outward: a free turn, no roll.
  EXPECT_FALSE(H.MouseDown({400, 300}));
  H.Drag({400, 300}, {500, 300});
  EXPECT_NEAR(Up().X, 0, 1e-5);
  EXPECT_NEAR(Up().Y, 1, 1e-5);
  EXPECT_GT(std::fabs(H.Position().X), 0.1f);
  H.MouseUp({500, 300});

  // Along a circle near the edge: a roll around the view axis.
  H.Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  H.MouseDown({700, 300});
  // At 300 pixels from the centre, a step of 30 pixels along the edge is an angle of about 5.7
  // degrees.
  H.Drag({700, 300}, {700, 330});
  EXPECT_GT(std::fabs(Up().X), 0.02f);
  H.MouseUp({700, 330});

  // Across the angle seam at the left edge: the small equivalent roll, not almost a full turn.
  H.Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  H.MouseDown({100, 301});
  // Seen from the centre, the pointer goes from about 179.8 to -179.8 degrees. The plain
  // difference is nearly -360, while the real step is about 0.4 degrees, whose sine lies below the
  // limit of 0.01.
  H.Drag({100, 301}, {100, 299});
  EXPECT_LT(std::fabs(Up().X), 0.01f);
  EXPECT_GT(Up().Y, 0.999f);
  H.MouseUp({100, 299});
  ExpectCameraFinite();
}

TEST_F(ExamineNavigation, RightDragZoomsWheelZoomsShiftDragMoves) {
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  H.MouseDown({400, 300}, buttonRight);
  H.Drag({400, 300}, {400, 200});
  EXPECT_LT(H.Position().Z, 10);
  H.MouseUp({400, 200}, buttonRight);
  const float Z = H.Position().Z;
  EXPECT_TRUE(H.Wheel(-1));
  EXPECT_GT(H.Position().Z, Z);

  H.KeyDown(keyShift);
  H.MouseDown({400, 300});
  // The camera is no longer at distance 10 after the zooming, yet the result is exactly one unit:
  // a plain move depends on pixels and box size, not on distance.
  H.Drag({400, 300}, {496, 300});
  H.MouseUp({496, 300});
  H.KeyUp(keyShift);
  // Plain move: 96 pixels at 96 dpi with box size 2 is 1 unit.
  EXPECT_NEAR(H.Position().X, -1, 1e-3);
}

TEST_F(ExamineNavigation, GesturesPinchZoomsPanMovesZeroDistanceChangesNothing) {
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  // Both fingers go down on the same spot and finger 1 comes first, so the order of the indices
  // must not matter.
  H.MouseDown({300, 300}, buttonLeft, 1);
  H.MouseDown({300, 300}, buttonLeft, 0);
  // Finger 0 moves alone: a pan.
  H.Drag({300, 300}, {250, 300}, 0);
  const TVector3 Panned = H.Position();
  // Finger 0 goes left by 50, so the model follows to the left and the camera moves to the right.
  EXPECT_GT(Panned.X, 0);
  EXPECT_NEAR(Panned.Z, 10, 1e-5);
  // Finger 1 apart from where both started: no old distance to divide by, nothing changes.
  H.Drag({300, 300}, {350, 300}, 1);
  EXPECT_NEAR((H.Position() - Panned).Length(), 0, 1e-6);
  ExpectCameraFinite();
  // Apart again: a pinch of factor 3 zooms in.
  H.Drag({250, 300}, {200, 300}, 0);
  EXPECT_LT(H.Position().Z, 10);
  H.MouseUp({200, 300}, buttonLeft, 0);
  H.MouseUp({350, 300}, buttonLeft, 1);
  ExpectCameraFinite();
}

TEST_F(ExamineNavigation, SensorInputOnlyWhenEnabled) {
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  EXPECT_TRUE(N->SensorRotation(0, 1, 0, 1, 0.1f));
  EXPECT_TRUE(N->SensorTranslation(100, 0, 0, 1000, 0.1f));
  // This leaves niNormal as the single allowed kind of input, and both sensor calls then report
  // that they did nothing.
  N->SetInput(TNavigationInputs{niNormal});
  EXPECT_FALSE(N->SensorRotation(0, 1, 0, 1, 0.1f));
  EXPECT_FALSE(N->SensorTranslation(100, 0, 0, 1000, 0.1f));
}

// The 2D navigation is the examine navigation with other defaults: no turning, moving on the left
// button and no zoom by dragging.
TEST(TwoDNavigation, LeftDragMovesNothingRotatesRightDragDoesNotZoom) {
  TNavigationHarness H;
  auto* N = new TTavrel2DNavigation(H.V.get());
  H.V->ReplaceNavigation(N);
  H.AddScene(BoxWorld({{{0, 0, 0}, {2, 2, 2}}}));
  EXPECT_FALSE(N->RotationEnabled());
  EXPECT_EQ(N->MouseButtonMove(), buttonLeft);
  EXPECT_FALSE(N->Input_Zoom()->MouseButtonUse());
  // The right button is still the default of the shortcut; it is its use of the mouse that is
  // switched off.
  EXPECT_EQ(N->Input_Zoom()->DefaultMouseButton, buttonRight);
  H.Camera()->SetProjectionType(ptOrthographic);
  H.Camera()->SetProjectionMatrix(IdentityMatrix4);
  // A width of 8 and a height of 6 on 800 by 600 pixels make 100 pixels one unit on both axes, so
  // the drag of 100 pixels moves the camera by 1.
  H.Camera()->Orthographic()->SetWidth(8);
  H.Camera()->Orthographic()->SetHeight(6);

  // Exact movement: the point under the pointer stays there (800 pixels are 8 units).
  H.MouseDown({400, 300});
  H.Drag({400, 300}, {500, 300});
  H.MouseUp({500, 300});
  EXPECT_NEAR(H.Position().X, -1, 1e-3);
  TVector3 P, D, U;
  H.Camera()->GetWorldView(P, D, U);
  EXPECT_NEAR(U.Y, 1, 1e-6);
  EXPECT_NEAR(D.Z, -1, 1e-6);

  H.KeyDown(keyArrowRight);
  H.Step(N, 1);
  H.KeyUp(keyArrowRight);
  // The arrow must leave no spin behind, as turning is disabled.
  EXPECT_FLOAT_EQ(N->SpinVelocity().Y, 0);

  const TVector3 Before = H.Position();
  H.MouseDown({400, 300}, buttonRight);
  H.Drag({400, 300}, {400, 100});
  H.MouseUp({400, 100}, buttonRight);
  EXPECT_NEAR((H.Position() - Before).Length(), 0, 1e-6);
  // With an orthographic camera a zoom can show in the width as well as in the position, so both
  // have to stay unchanged.
  EXPECT_FLOAT_EQ(H.Camera()->Orthographic()->Width(), 8);
}

}  // namespace
}  // namespace tavrel
