// Viewport picking and pointer input on the headless context: touch sensors under the
// "interact" press, the navigation behind them, approximate activation, the drag hand-over,
// releases after the captured item died, items freed by their own handlers, the collision-ignored
// item, the "not part of World" warning and the position conversions.
#include <gtest/gtest.h>

#include <memory>

#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "ui/TavrelInputs.h"
#include "viewport/ViewportTestUtils.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {
namespace {

using testing::MakeScene;
using testing::TScreenEffectsHarness;
using testing::TTestNavigation;
using testing::TTestViewport;
using testing::TWarningCollector;

// A box of Size x Size (thin in Z) at X, under a touch sensor.
std::string TouchBox(float Size, float X = 0) {
  const std::string S = std::to_string(Size), P = std::to_string(X);
  return "#X3D V4.0 utf8\nPROFILE Interchange\nTransform { translation " + P +
         " 0 0 children [ DEF Touch TouchSensor { } Shape { appearance Appearance { material UnlitMaterial { } } "
         "geometry Box { size " +
         S + " " + S + " 0.01 } } ] }\n";
}

// A scene that frees itself in its own press handler.
class TSelfFreeingScene : public TTavrelScene {
 public:
  using TTavrelScene::TTavrelScene;
  bool PointingDevicePress(const TRayCollisionNode& Pick, float Distance) override {
    delete this;
    return true;
  }
};

// A scene that counts the releases it receives.
class TReleaseCountingScene : public TTavrelScene {
 public:
  using TTavrelScene::TTavrelScene;
  int Releases = 0;
  bool PointingDeviceRelease(const TRayCollisionNode& Pick, float Distance, bool CancelAction) override {
    ++Releases;
    return TTavrelScene::PointingDeviceRelease(Pick, Distance, CancelAction);
  }
};

class ViewportPicking : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    RegisterRender();
    RegisterViewport();
  }
  void TearDown() override {
    V.reset();
    Harness.reset();
  }
  // A 100 x 100 container and viewport, the camera at (0, 0, 10) looking along -Z, a navigation.
  void Open() {
    Harness = std::make_unique<TScreenEffectsHarness>(100, 100);
    V = std::make_unique<TTestViewport>(nullptr);
    V->SetFullSize(true);
    Harness->Container.Controls().InsertFront(V.get());
    V->Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
    Navigation = new TTestNavigation(V.get());
    V->ReplaceNavigation(Navigation);
  }
  TTavrelScene* AddScene(const std::string& Text) {
    TTavrelScene* Scene = MakeScene(V->Items(), Text);
    V->Items()->Add(Scene);
    V->Items()->SetMainScene(Scene);
    return Scene;
  }
  void Frame() {
    Harness->Container.EventUpdate();
    Harness->Frame();
  }
  bool Press(const TVector2& P, TTavrelMouseButton Button = buttonLeft) {
    return Harness->Container.EventPress(InputMouseButton(P, Button, 0));
  }
  bool Release(const TVector2& P, TTavrelMouseButton Button = buttonLeft) {
    return Harness->Container.EventRelease(InputMouseButton(P, Button, 0));
  }
  void Move(const TVector2& From, const TVector2& To) {
    Harness->Container.EventMotion(InputMotion(From, To, TTavrelMouseButtons{buttonLeft}, 0));
    Harness->Container.EventUpdate();
  }
  std::unique_ptr<TScreenEffectsHarness> Harness;
  std::unique_ptr<TTestViewport> V;
  TTestNavigation* Navigation = nullptr;
  const TVector2 Centre{50, 50};
};

TEST_F(ViewportPicking, InteractPressActivatesSensorRightPressReachesNavigation) {
  Open();
  TTavrelScene* Scene = AddScene(TouchBox(2));
  Frame();
  EXPECT_TRUE(Press(Centre));
  EXPECT_TRUE(Scene->PointingDeviceActive());
  EXPECT_TRUE(V->SensorDragging());
  EXPECT_EQ(V->CapturedItem(), Scene);
  EXPECT_EQ(Navigation->Presses, 0);
  EXPECT_FALSE(Navigation->MouseDraggingAllowed());
  Release(Centre);
  EXPECT_FALSE(Scene->PointingDeviceActive());
  EXPECT_FALSE(V->SensorDragging());
  EXPECT_EQ(V->CapturedItem(), nullptr);

  Press(Centre, buttonRight);
  EXPECT_FALSE(Scene->PointingDeviceActive());
  EXPECT_EQ(Navigation->Presses, 1);
  Release(Centre, buttonRight);

  // Nothing under the pointer: the press fails and goes on to the navigation.
  Press({2, 2});
  EXPECT_EQ(V->PressesFailed, 1);
  EXPECT_EQ(Navigation->Presses, 2);
}

TEST_F(ViewportPicking, PausedWorldHandlesNoPress) {
  Open();
  TTavrelScene* Scene = AddScene(TouchBox(2));
  Frame();
  V->Items()->SetPaused(true);
  Press(Centre);
  EXPECT_FALSE(Scene->PointingDeviceActive());
  EXPECT_EQ(V->PressesFailed, 0);
  EXPECT_EQ(Navigation->Presses, 1);
}

TEST_F(ViewportPicking, ApproximateActivationFindsNearbyTarget) {
  Open();
  // 12 pixels wide at distance 10 (100 pixels for 2 * 10 * tan(pi / 8)).
  TTavrelScene* Scene = AddScene(TouchBox(12 * 2 * 10 * 0.41421356f / 100));
  Frame();
  const TVector2 Off = Centre + TVector2(20, 0);
  Press(Off);
  EXPECT_FALSE(Scene->PointingDeviceActive());
  EXPECT_EQ(V->PressesFailed, 1);
  Release(Off);

  V->SetApproximateActivation(true);
  EXPECT_TRUE(Press(Off));
  EXPECT_TRUE(Scene->PointingDeviceActive());
  EXPECT_EQ(V->PressesFailed, 1);
  Release(Off);
}

TEST_F(ViewportPicking, SmallMoveKeepsSensorLargerMoveHandsDragToNavigation) {
  Open();
  TTavrelScene* Scene = AddScene(TouchBox(4));
  Frame();
  Move({49, 50}, Centre);
  Press(Centre);
  ASSERT_TRUE(Scene->PointingDeviceActive());
  Move(Centre, Centre + TVector2(4, 0));
  EXPECT_TRUE(Scene->PointingDeviceActive());
  EXPECT_EQ(Navigation->Presses, 0);
  Move(Centre + TVector2(4, 0), Centre + TVector2(6, 0));
  EXPECT_FALSE(Scene->PointingDeviceActive());
  EXPECT_EQ(Navigation->Presses, 1);
  EXPECT_EQ(V->CapturedItem(), nullptr);
}

TEST_F(ViewportPicking, ReleaseAfterCapturedItemFreedAndSelfFreeingItems) {
  Open();
  TTavrelScene* Scene = AddScene(TouchBox(2));
  Frame();
  // A second scene behind the first, on the pick path once the first is gone.
  auto* Back = new TReleaseCountingScene(V->Items());
  {
    const std::string Text = TouchBox(4);
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    Back->LoadFromNode(ReadX3DClassicStream(S, "file:///back.x3dv"), true);
  }
  Back->SetSpatial(TSceneSpatialStructures{ssRendering, ssDynamicCollisions});
  Back->SetTranslation({0, 0, -2});
  V->Items()->Add(Back);
  Frame();
  Press(Centre);
  ASSERT_EQ(V->CapturedItem(), Scene);
  delete Scene;
  EXPECT_EQ(V->CapturedItem(), nullptr);
  EXPECT_FALSE(Release(Centre));
  EXPECT_EQ(Back->Releases, 1);
  Move(Centre, Centre + TVector2(1, 1));
  delete Back;

  // A scene freed by its own press handler.
  RegisterX3DNodes();
  auto* Self = new TSelfFreeingScene(V->Items());
  {
    const std::string Text = TouchBox(2);
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    Self->LoadFromNode(ReadX3DClassicStream(S, "file:///self.x3dv"), true);
  }
  Self->SetProcessEvents(true);
  Self->SetSpatial(TSceneSpatialStructures{ssRendering, ssDynamicCollisions});
  V->Items()->Add(Self);
  Frame();
  EXPECT_TRUE(Press(Centre));
  EXPECT_EQ(V->CapturedItem(), nullptr);
  Move(Centre, Centre + TVector2(2, 0));
  EXPECT_FALSE(Release(Centre));
  Frame();
}

TEST_F(ViewportPicking, CollisionIgnoredItemLeftOutOfPickRay) {
  Open();
  TTavrelScene* Scene = AddScene(TouchBox(2));
  Frame();
  std::unique_ptr<TRayCollision> Hit = V->PickRay({0, 0, 10}, {0, 0, -1});
  ASSERT_NE(Hit, nullptr);
  V->SetCollisionIgnoredItem(Scene);
  EXPECT_EQ(V->PickRay({0, 0, 10}, {0, 0, -1}), nullptr);
  EXPECT_TRUE(Scene->Exists());
  float Height;
  const TTriangle* Ground;
  V->NavigationHeight(Navigation, {0, 0, 10}, Height, Ground);
  EXPECT_TRUE(Scene->Exists());
  delete Scene;
  EXPECT_EQ(V->CollisionIgnoredItem(), nullptr);
}

TEST_F(ViewportPicking, NotPartOfWorldWarnedOncePerItem) {
  Open();
  TTavrelScene* Scene = AddScene(TouchBox(2));
  Frame();
  Press(Centre);
  ASSERT_EQ(V->CapturedItem(), Scene);
  // The captured scene leaves the world while it is dragged.
  V->Items()->Remove(Scene);
  TWarningCollector Warnings;
  for (int I = 0; I < 4; ++I) Move(Centre, Centre + TVector2(float(I % 2), 0));
  EXPECT_EQ(Warnings.CountContaining("is not part of World, or is present in the World multiple times."), 1);
  Release(Centre);
  delete Scene;
}

TEST_F(ViewportPicking, PositionConversions) {
  Open();
  AddScene(TouchBox(2));
  const TVector2 P = V->PositionFromWorld({0, 0, -5});
  EXPECT_NEAR(P.X, 50, 1e-3);
  EXPECT_NEAR(P.Y, 50, 1e-3);
  // The middle of the viewport is the corner of four pixels (rays pass through pixel centres).
  const TVector2 Middle(49.5f, 49.5f);
  TVector3 Plane;
  ASSERT_TRUE(V->PositionToWorldPlane(Middle, true, 2, 0, Plane));
  EXPECT_NEAR(Plane.X, 0, 1e-4);
  EXPECT_NEAR(Plane.Y, 0, 1e-4);
  // A ray parallel to the plane Y = 5 from a camera looking along -Z through the centre.
  EXPECT_FALSE(V->PositionToWorldPlane(Middle, true, 1, 5, Plane));

  TTestViewport Empty(nullptr);
  Empty.SetWidth(0);
  TVector3 O, D;
  try {
    Empty.PositionToRay(Centre, true, O, D);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(),
                 "Cannot use TTavrelViewport.PositionToXxx when viewport has effectively empty size. The typical "
                 "solution is to add TTavrelViewport to some UI hierarchy, like "
                 "\"Window.Container.InsertFront(MyViewport)\", although you could also set "
                 "TTavrelViewport.Width/Height explicitly.");
  }
}

}  // namespace
}  // namespace tavrel
