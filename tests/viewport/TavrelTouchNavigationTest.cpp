// Touch navigation: the controls of each touch interface, drags turned into sensor input, the
// automatic interface following the navigation kind, and rings without room for the knob.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/TavrelExceptions.h"
#include "glbase/TavrelImagePersistent.h"
#include "images/TavrelImages.h"
#include "render/TavrelRenderModule.h"
#include "viewport/ViewportTestUtils.h"
#include "viewport/navigation/TavrelExamineNavigation.h"
#include "viewport/navigation/TavrelTouchNavigation.h"
#include "viewport/navigation/TavrelWalkNavigation.h"

namespace tavrel {
namespace {

using testing::TTestViewport;
using TTouchControl = TTavrelTouchNavigation::TTavrelTouchControl;

struct TSensorInput {
  float X, Y, Z, Amount;
};

// A navigation of a chosen kind that records its sensor input.
class TSensorNavigation : public TTavrelNavigation {
  TAVREL_COMPONENT(TSensorNavigation, TTavrelNavigation)

 public:
  explicit TSensorNavigation(TComponent* Owner) : TTavrelNavigation(Owner) {}
  static void Publish(TPropertyTable&) {}
  TSceneNavigationKind SceneNavigationKind() const override { return Kind; }
  bool SensorTranslation(float X, float Y, float Z, float Length, float SecondsPassed) override {
    // The arguments are stored as they come, and returning true reports the input as handled.
    // Entries are added for a control at rest too, with zero values, so the tests index the lists
    // by the number of updates made.
    Translations.push_back({X, Y, Z, Length});
    return true;
  }
  bool SensorRotation(float X, float Y, float Z, float Angle, float SecondsPassed) override {
    Rotations.push_back({X, Y, Z, Angle});
    return true;
  }
  TSceneNavigationKind Kind = snOther;
  std::vector<TSensorInput> Translations, Rotations;
};

// Half the difference of the outer and inner ring widths of a mode: the drag radius at scale 1.
float RingRoom(TTouchControl* C) {
  // The fly mode has its own pair of ring images, so the room has to be computed from the images
  // of the current mode.
  const bool Fly = C->TouchMode() == ctcmFlyUpdown;
  TTavrelTheme* Theme = C->GetTheme();
  const float Outer = Theme->Images(Fly ? tiTouchCtlFlyOuter : tiTouchCtlOuter)->Image()->Width();
  const float Inner = Theme->Images(Fly ? tiTouchCtlFlyInner : tiTouchCtlInner)->Image()->Width();
  // Half the difference is the gap on one side: an outer ring 100 wide around an inner one 40 wide
  // would leave 30.
  return (Outer - Inner) * 0.5f;
}

// Finger Finger presses Control and moves by Delta.
void Drag(TTouchControl* Control, const TVector2& Delta, uint32_t Finger = 0) {
  // Calls the control directly, so the point (100, 100) need not lie on it; only the difference to
  // the later position matters. A failed ASSERT leaves just this helper, and the calling test goes
  // on.
  ASSERT_TRUE(Control->Press(InputMouseButton(TVector2{100, 100}, buttonLeft, Finger, {})));
  // A motion of a neighbouring finger is sent first and must be refused, which shows that the
  // control follows the finger that pressed it.
  EXPECT_FALSE(Control->Motion(InputMotion(TVector2{100, 100}, TVector2{100, 100} + Delta, {}, Finger + 1)));
  EXPECT_TRUE(Control->Motion(InputMotion(TVector2{100, 100}, TVector2{100, 100} + Delta, {}, Finger)));
}

class TouchNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUIControls();
    RegisterViewport();
    // Made in SetUp and not in an initializer, since it is inserted into Viewport and Touch is
    // connected to that same viewport right after.
    Navigation = new TSensorNavigation(&Owner);
    Viewport->InsertBack(Navigation);
    Touch->SetViewport(Viewport);
  }
  // One update; the last sensor input.
  void Step() {
    // Update wants a variable to write to; the tests ignore what it leaves there.
    bool HandleInput = true;
    Touch->Update(0.1f, HandleInput);
  }

  // Owner has to be declared before the members below, because their initializers already pass its
  // address, and members are initialized in the order of declaration.
  TComponent Owner{nullptr};
  TTestViewport* Viewport = new TTestViewport(&Owner);
  TTavrelTouchNavigation* Touch = new TTavrelTouchNavigation(&Owner);
  TSensorNavigation* Navigation = nullptr;
};

TEST_F(TouchNavigationTest, InterfacesMakeKeepAndFreeTheControls) {
  EXPECT_EQ(Touch->TouchInterface(), tiNone);
  EXPECT_EQ(Touch->LeftTouchCtl(), nullptr);
  EXPECT_EQ(Touch->RightTouchCtl(), nullptr);
  // A mode counts only when the flag before it is true; for an absent control the table just holds
  // a filler.
  struct TCase {
    TTouchInterface Interface;
    bool Left;
    TTavrelTouchCtlMode LeftMode;
    bool Right;
    TTavrelTouchCtlMode RightMode;
  };
  // The order matters, as each case starts from the controls of the one before. The left control
  // appears at tiWalkRotate, changes its mode at tiFlyWalk and goes at tiPan, and tiNone takes
  // away the right one as well.
  for (const TCase& C : {TCase{tiWalk, false, ctcmWalking, true, ctcmWalking},
                         TCase{tiWalkRotate, true, ctcmWalking, true, ctcmHeadRotation},
                         TCase{tiFlyWalk, true, ctcmFlyUpdown, true, ctcmWalking},
                         TCase{tiPan, false, ctcmWalking, true, ctcmPanXY}, TCase{tiNone, false, ctcmWalking, false,
                                                                                   ctcmWalking}}) {
    Touch->SetTouchInterface(C.Interface);
    // ASSERT and not EXPECT, because the mode checks below dereference the control.
    ASSERT_EQ(Touch->LeftTouchCtl() != nullptr, C.Left) << int(C.Interface);
    ASSERT_EQ(Touch->RightTouchCtl() != nullptr, C.Right) << int(C.Interface);
    if (C.Left) {
      EXPECT_EQ(Touch->LeftTouchCtl()->TouchMode(), C.LeftMode);
    }
    if (C.Right) {
      EXPECT_EQ(Touch->RightTouchCtl()->TouchMode(), C.RightMode);
    }
  }
  EXPECT_EQ(Touch->ChildrenCount(), 0);

  // From walk-rotate to fly-walk both controls stay and only change their modes.
  Touch->SetScale(1.5f);
  Touch->SetTouchInterface(tiWalkRotate);
  TTouchControl* Left = Touch->LeftTouchCtl();
  TTouchControl* Right = Touch->RightTouchCtl();
  // The controls are made from the interface value and owned by the touch navigation; the
  // transient style marks them as not being part of the saved design.
  EXPECT_TRUE(Left->ComponentStyle().Contains(csTransient));
  EXPECT_EQ(Left->Owner(), Touch);
  EXPECT_EQ(Left->Position(), tpLeft);
  EXPECT_EQ(Right->Position(), tpRight);
  EXPECT_FLOAT_EQ(Left->Scale(), 1.5f);
  Touch->SetTouchInterface(tiFlyWalk);
  EXPECT_EQ(Touch->LeftTouchCtl(), Left);
  EXPECT_EQ(Touch->RightTouchCtl(), Right);
  EXPECT_EQ(Left->TouchMode(), ctcmFlyUpdown);
  EXPECT_EQ(Right->TouchMode(), ctcmWalking);
  EXPECT_EQ(Touch->ChildrenCount(), 2);
  Touch->SetScale(2);
  EXPECT_FLOAT_EQ(Right->Scale(), 2);

  try {
    // A value outside the named interfaces must throw before anything is changed: the interface is
    // still tiFlyWalk after the catch.
    Touch->SetTouchInterface(static_cast<TTouchInterface>(7));
    ADD_FAILURE() << "no exception";
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find("TouchInterface?"), std::string::npos) << E.what();
  }
  EXPECT_EQ(Touch->TouchInterface(), tiFlyWalk);
}

TEST_F(TouchNavigationTest, DragsBecomeSensorInput) {
  Touch->SetTouchInterface(tiWalk);
  TTouchControl* Walk = Touch->RightTouchCtl();
  // A drag radius of 50.
  Touch->SetScale(50 / RingRoom(Walk));
  ASSERT_NEAR(Walk->MaxOffsetDist(), 50, 1e-3);
  // The offset (30, 100) is about 104 long, more than twice the radius, so cutting it to the ring
  // would show in the numbers below.
  Drag(Walk, TVector2{30, 100});
  Step();
  ASSERT_EQ(Navigation->Translations.size(), 1u);
  // The whole offset counts, not only the part the knob can show.
  EXPECT_NEAR(Navigation->Translations[0].Z, -400, 1e-2);
  EXPECT_NEAR(Navigation->Translations[0].X, 30 * 4 / 1.5, 1e-2);
  EXPECT_FLOAT_EQ(Navigation->Translations[0].Amount, 20);
  EXPECT_FLOAT_EQ(Navigation->Rotations[0].Amount, 0);
  // Another finger's release leaves it dragged; its own springs it back.
  EXPECT_FALSE(Walk->Release(InputMouseButton(TVector2{0, 0}, buttonLeft, 3, {})));
  EXPECT_TRUE(Walk->Release(InputMouseButton(TVector2{0, 0}, buttonLeft, 0, {})));
  EXPECT_EQ(Walk->FingerIndex(), -1);
  Step();
  // An update at rest still sends a translation, a zero one, so the second entry exists and can be
  // checked.
  EXPECT_FLOAT_EQ(Navigation->Translations[1].Z, 0);

  // Fly-walk: the left control moves only up and down, the right one walks.
  Touch->SetTouchInterface(tiFlyWalk);
  TTouchControl* Fly = Touch->LeftTouchCtl();
  // Read from the control and not taken as 50, because the fly rings are other images while the
  // scale stays as it was.
  const float Radius = Fly->MaxOffsetDist();
  ASSERT_GT(Radius, 0);
  Drag(Fly, TVector2{40, 10}, 1);
  Step();
  // A reference into the vector: the next Step may reallocate it, so T must not be used after the
  // following one.
  const TSensorInput& T = Navigation->Translations.back();
  EXPECT_FLOAT_EQ(T.X, 0);
  // Only the vertical 10 counts, scaled by 200 over the radius; the sideways 40 is dropped.
  EXPECT_NEAR(T.Y, 10 * 200 / Radius, 1e-3);
  EXPECT_FLOAT_EQ(T.Z, 0);

  // Head rotation turns by the offset.
  Touch->SetTouchInterface(tiWalkRotate);
  TTouchControl* Head = Touch->RightTouchCtl();
  // Finger 1 was not released above, so this drag takes finger 2.
  Drag(Head, TVector2{-20, 5}, 2);
  Step();
  const TSensorInput& R = Navigation->Rotations.back();
  // With a radius of 50, K would be 0.2: the vertical 5 turns about X by 1 and the horizontal -20
  // about Y by 4, with the sign reversed.
  const float K = 10 / Head->MaxOffsetDist();
  EXPECT_NEAR(R.X, 5 * K, 1e-4);
  EXPECT_NEAR(R.Y, 20 * K, 1e-4);
  // The value is pi / 180, one degree in radians. The tolerance leaves room for little more than
  // rounding to float.
  EXPECT_NEAR(R.Amount, 0.017453292519943295, 1e-9);
}

TEST_F(TouchNavigationTest, RingsWithoutRoomGiveNoInput) {
  Touch->SetTouchInterface(tiPan);
  TTouchControl* Pan = Touch->RightTouchCtl();
  // Scale 0 makes the drag radius 0. Dividing the offset by it would yield infinity or NaN, so the
  // control must send exact zeros; that is why the checks use EXPECT_EQ without a tolerance.
  Touch->SetScale(0);
  EXPECT_EQ(Pan->MaxOffsetDist(), 0);
  Drag(Pan, TVector2{10, 10});
  Step();
  ASSERT_EQ(Navigation->Translations.size(), 1u);
  const TSensorInput& T = Navigation->Translations[0];
  EXPECT_EQ(T.X, 0);
  EXPECT_EQ(T.Y, 0);
  EXPECT_EQ(T.Amount, 0);
  // No viewport: the controls still track the finger.
  Touch->SetViewport(nullptr);
  // With no viewport there is no navigation to receive input, so the list must not grow, while the
  // control keeps its offset of 10.
  Step();
  EXPECT_EQ(Navigation->Translations.size(), 1u);
  EXPECT_EQ(Pan->Offset().X, 10);
}

TEST_F(TouchNavigationTest, AutoInterfaceFollowsTheNavigationAtTheNextUpdate) {
  auto* Examine = new TTavrelExamineNavigation(&Owner);
  Viewport->ReplaceNavigation(Examine);
  // Switching the automatic choice on takes effect at once, without an update, and so does a new
  // interface for examine below. Only a change in the viewport's navigation waits for Update.
  Touch->SetAutoTouchInterface(true);
  EXPECT_EQ(Touch->TouchInterface(), tiPan);
  Examine->SetTurntableMode(true);
  Touch->SetAutoExamineTouchInterface(tiWalkRotate);
  EXPECT_EQ(Touch->TouchInterface(), tiWalkRotate);
  Touch->SetAutoExamineTouchInterface(tiPan);
  // A walk navigation replaces the examine one: the controls change at the next update.
  auto* Walk = new TTavrelWalkNavigation(&Owner);
  Viewport->ReplaceNavigation(Walk);
  // Nothing tells the touch navigation about the replacement; it compares at its next update, so
  // the old interface is still in place here.
  EXPECT_EQ(Touch->TouchInterface(), tiPan);
  Step();
  EXPECT_EQ(Touch->TouchInterface(), tiWalk);
  EXPECT_EQ(Touch->LeftTouchCtl(), nullptr);
  ASSERT_NE(Touch->RightTouchCtl(), nullptr);
  EXPECT_EQ(Touch->RightTouchCtl()->TouchMode(), ctcmWalking);
  // Without gravity it flies; without input it is none.
  Walk->SetGravity(false);
  Step();
  EXPECT_EQ(Touch->TouchInterface(), tiFlyWalk);
  Walk->SetInput({});
  Step();
  EXPECT_EQ(Touch->TouchInterface(), tiNone);
  Walk->SetInput(TNavigationInputs{niNormal});
  Step();
  EXPECT_EQ(Touch->TouchInterface(), tiFlyWalk);
  Viewport->ReplaceNavigation(new TTavrel2DNavigation(&Owner));
  Step();
  EXPECT_EQ(Touch->TouchInterface(), tiNone);
  // Walk was replaced but not freed, as Owner owns it. It still has gravity off and normal input,
  // so the answer is tiFlyWalk and not tiWalk.
  Viewport->ReplaceNavigation(Walk);
  Step();
  EXPECT_EQ(Touch->TouchInterface(), tiFlyWalk);
  Viewport->ReplaceNavigation(nullptr);
  Step();
  EXPECT_EQ(Touch->TouchInterface(), tiNone);
  // The stored interface is written only while it is chosen by hand.
  const TPropInfo* P = FindPropertyInfo(Touch, "TouchInterface");
  ASSERT_NE(P, nullptr);
  // While the choice is automatic the interface follows from the navigation, so it is not stored.
  EXPECT_FALSE(P->IsStored(Touch));
  // A freed viewport is forgotten.
  delete Viewport;
  EXPECT_EQ(Touch->Viewport(), nullptr);
  Step();
}

// ---------------------------------------------------------------------------------------------
// Drawn on the headless context

class TouchControlsRender : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    // GTEST_SKIP returns from SetUp with both pointers still null. TearDown runs all the same and
    // resets null pointers, which does nothing.
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    RegisterRender();
    RegisterUIControls();
    Harness = std::make_unique<testing::TScreenEffectsHarness>(256, 256);
    // Made without an owner, since the unique_ptr frees it; an owner would free it a second time.
    Touch = std::make_unique<TTavrelTouchNavigation>(nullptr);
    Touch->SetFullSize(true);
    Harness->Container.Controls().InsertFront(Touch.get());
  }
  void TearDown() override {
    // Touch is a child of the harness's container, so it goes first, while the container still
    // exists.
    Touch.reset();
    Harness.reset();
  }
  // The frame with Control dragged by Delta from rest.
  std::unique_ptr<TRGBImage> FrameDragged(TTouchControl* Control, const TVector2& Delta) {
    // Ends a drag left by an earlier frame; the result is ignored because the control may not be
    // held. For a zero Delta no press follows, so the knob is drawn at rest.
    Control->Release(InputMouseButton(TVector2{0, 0}, buttonLeft, 0, {}));
    if (!Delta.IsPerfectlyZero()) Drag(Control, Delta);
    Harness->Container.EventUpdate();
    return Harness->Frame();
  }
  static bool Same(const TRGBImage& A, const TRGBImage& B) {
    // Compares as many bytes as A has, so both images must have the same size; here they come from
    // the same 256 by 256 harness.
    return std::memcmp(A.RawPixels(), B.RawPixels(), A.Size()) == 0;
  }

  std::unique_ptr<testing::TScreenEffectsHarness> Harness;
  std::unique_ptr<TTavrelTouchNavigation> Touch;
};

TEST_F(TouchControlsRender, KnobStaysInTheRingFlyIgnoresSideways) {
  Touch->SetTouchInterface(tiFlyWalk);
  TTouchControl* Walk = Touch->RightTouchCtl();
  TTouchControl* Fly = Touch->LeftTouchCtl();
  const float R = Walk->MaxOffsetDist();
  // The radius has to be more than a few pixels, or the frames at rest and at the edge could
  // hardly differ.
  ASSERT_GT(R, 4);
  const auto Rest = FrameDragged(Walk, TVector2{0, 0});
  const auto AtEdge = FrameDragged(Walk, TVector2{0, R});
  const auto Beyond = FrameDragged(Walk, TVector2{0, 5 * R});
  // Shows that dragging changes the picture at all; without it the next check would also pass for
  // a knob that never moves.
  EXPECT_FALSE(Same(*Rest, *AtEdge));
  EXPECT_TRUE(Same(*AtEdge, *Beyond));
  // Puts the walk knob back to rest, so that the following frames differ only by the fly control.
  FrameDragged(Walk, TVector2{0, 0});

  const float FlyR = Fly->MaxOffsetDist();
  const auto Up = FrameDragged(Fly, TVector2{0, FlyR / 2});
  // The offset is about 0.71 of the radius, inside the ring, so the equal pictures come from
  // ignoring the sideways part and not from clamping.
  const auto UpAndSideways = FrameDragged(Fly, TVector2{FlyR / 2, FlyR / 2});
  EXPECT_TRUE(Same(*Up, *UpAndSideways));
}

TEST_F(TouchControlsRender, PointerOverAControlIsOverTheGizmo) {
  Touch->SetTouchInterface(tiWalk);
  // The update lays out the controls; the rectangle read below is checked to be non-empty before
  // its centre is used.
  Harness->Container.EventUpdate();
  const TFloatRectangle Rect = Touch->RightTouchCtl()->RenderRectangle();
  ASSERT_GT(Rect.Width, 0);
  Harness->Container.StoreMousePosition(Rect.Center());
  Harness->Container.UpdateFocusAndMouseCursor();
  EXPECT_TRUE(TTavrelTouchNavigation::MouseOverTouchGizmo(&Harness->Container));
  // tiWalk has only the right control, so a point at the left edge lies over none. Storing the
  // position is not enough: the focus update after it recomputes what is under the pointer.
  Harness->Container.StoreMousePosition(TVector2{1, 250});
  Harness->Container.UpdateFocusAndMouseCursor();
  EXPECT_FALSE(TTavrelTouchNavigation::MouseOverTouchGizmo(&Harness->Container));
}

}  // namespace
}  // namespace tavrel
