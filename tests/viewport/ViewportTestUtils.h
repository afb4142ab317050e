// Helpers of the viewport tests: a viewport whose protected steps the tests reach, a navigation
// that records its presses, worlds of X3D classic text and a headless context with a container.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelGLUtils.h"
#include "render/ScreenEffectsTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "ui/UITestUtils.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelNavigation.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel::testing {

// Design mode (the engine running inside the visual editor) while it lives.
class TDesignModeScope {
 public:
  TDesignModeScope() : FOld(EditorSimulationState) { EditorSimulationState = 1; }
  ~TDesignModeScope() { EditorSimulationState = FOld; }
  TDesignModeScope(const TDesignModeScope&) = delete;
  TDesignModeScope& operator=(const TDesignModeScope&) = delete;

 private:
  int32_t FOld;
};

class TTestViewport : public TTavrelViewport {
 public:
  using TTavrelViewport::TTavrelViewport;
  using TTavrelViewport::Loaded;
  using TTavrelViewport::RenderContent;
  int PressesFailed = 0;

 protected:
  void PointingDevicePressFailed() override {
    ++PressesFailed;
    TTavrelViewport::PointingDevicePressFailed();
  }
};

class TTestNavigation : public TTavrelNavigation {
 public:
  using TTavrelNavigation::TTavrelNavigation;
  int Presses = 0;
  bool Press(const TInputPressRelease& Event) override {
    ++Presses;
    return true;
  }
};

// A transform that records the seconds of its updates.
class TTimeRecorder : public TTavrelTransform {
 public:
  using TTavrelTransform::TTavrelTransform;
  std::vector<float> Seconds;
  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override {
    Seconds.push_back(SecondsPassed);
    TTavrelTransform::Update(SecondsPassed, RemoveMe);
  }
};

// A scene of X3D classic text (base URL in tests/data/viewport/), owned by Owner.
inline TTavrelScene* MakeScene(TComponent* Owner, const std::string& Text) {
  RegisterX3DNodes();
  RegisterScene();
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  auto* Scene = new TTavrelScene(Owner);
  const std::string BaseUrl = FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/viewport/scene.x3dv");
  Scene->LoadFromNode(ReadX3DClassicStream(S, BaseUrl), true);
  Scene->SetProcessEvents(true);
  Scene->SetSpatial(TSceneSpatialStructures{ssRendering, ssDynamicCollisions});
  return Scene;
}

// A box world of X3D classic text: boxes "size X Y Z" at "translation X Y Z", one per entry.
struct TBoxSpec {
  TVector3 Center, Size;
};
inline std::string BoxWorld(std::initializer_list<TBoxSpec> Boxes) {
  std::string Text = "#X3D V4.0 utf8\nPROFILE Interchange\n";
  auto V = [](const TVector3& P) {
    return std::to_string(P.X) + " " + std::to_string(P.Y) + " " + std::to_string(P.Z);
  };
  for (const TBoxSpec& B : Boxes)
    Text += "Transform { translation " + V(B.Center) +
            " children Shape { appearance Appearance { material UnlitMaterial { } } geometry Box { size " + V(B.Size) +
            " } } }\n";
  return Text;
}

// A viewport filling a container (reporting its size; no rendering context is made), its camera at (0, 0, 10) looking
// along -Z, for navigation tests that send input events and step time by fixed 1/60 s frames.
class TNavigationHarness {
 public:
  explicit TNavigationHarness(int32_t W = 800, int32_t H = 600) : Container(W, H, true) {
    RegisterViewport();
    V = std::make_unique<TTestViewport>(nullptr);
    V->SetFullSize(true);
    Container.Controls().InsertFront(V.get());
    V->Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  }
  ~TNavigationHarness() {
    V.reset();
    Container.Controls().Clear();
  }
  TNavigationHarness(const TNavigationHarness&) = delete;
  TNavigationHarness& operator=(const TNavigationHarness&) = delete;

  TTavrelCamera* Camera() const { return V->Camera(); }
  TVector3 Position() const {
    TVector3 P, D, U;
    Camera()->GetWorldView(P, D, U);
    return P;
  }
  // A perspective projection on the camera (a fresh camera's matrix is the identity, which the
  // navigations take for orthographic).
  void SetPerspective() {
    TProjection P;
    P.ProjectionType = ptPerspective;
    P.PerspectiveAnglesRad = {0.785398f, 0.785398f};
    P.ProjectionNear = 0.1f;
    Camera()->SetProjectionMatrix(P.Matrix(1));
  }
  TTavrelScene* AddScene(const std::string& Text) {
    TTavrelScene* Scene = MakeScene(V->Items(), Text);
    V->Items()->Add(Scene);
    V->Items()->SetMainScene(Scene);
    return Scene;
  }

  // Keys held through the container's key state, then pressed as events.
  bool KeyDown(TKey Key, const std::string& KeyString = std::string()) {
    Container.Pressed()->KeyDown(Key, KeyString);
    return Container.EventPress(InputKey(Container.MousePosition(), Key, KeyString, ModifiersDown(Container.Pressed())));
  }
  bool KeyUp(TKey Key) {
    std::string KeyString;
    Container.Pressed()->KeyUp(Key, KeyString);
    return Container.EventRelease(InputKey(Container.MousePosition(), Key, KeyString, ModifiersDown(Container.Pressed())));
  }
  bool MouseDown(const TVector2& P, TTavrelMouseButton Button = buttonLeft, uint32_t Finger = 0) {
    return Container.EventPress(InputMouseButton(P, Button, Finger, ModifiersDown(Container.Pressed())));
  }
  bool MouseUp(const TVector2& P, TTavrelMouseButton Button = buttonLeft, uint32_t Finger = 0) {
    const bool Result = Container.EventRelease(InputMouseButton(P, Button, Finger, ModifiersDown(Container.Pressed())));
    if (Finger == 0) {
      TTavrelMouseButtons B = Container.MousePressed();
      B.Exclude(Button);
      Container.SetMousePressed(B);
    }
    return Result;
  }
  bool Wheel(float Scroll) {
    return Container.EventPress(InputMouseWheel(Container.MousePosition(), Scroll, true, ModifiersDown(Container.Pressed())));
  }
  void Drag(const TVector2& From, const TVector2& To, uint32_t Finger = 0) {
    Container.EventMotion(InputMotion(From, To, Container.MousePressed(), Finger));
    Container.FlushMotion();
  }
  // Frames of 1/60 s given to Navigation (HandleInput true each frame) for Seconds.
  void Step(TTavrelUserInterface* Navigation, float Seconds) {
    const int Frames = static_cast<int>(Seconds * 60 + 0.5f);
    for (int I = 0; I < Frames; ++I) {
      bool HandleInput = true;
      Navigation->Update(1.0f / 60, HandleInput);
    }
  }

  test::TTestContainer Container;
  std::unique_ptr<TTestViewport> V;
};

// Tests of a viewport of class TViewport drawing into a headless context with a container
// (skipped without headless OpenGL): MakeHarness opens the context, MakeViewport puts a new
// full-size viewport into the container, its camera at (0, 0, 10) looking along -Z.
template <class TViewport>
class ViewportHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    RegisterRender();
  }
  void TearDown() override {
    V.reset();
    Harness.reset();
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
  }
  void MakeHarness(int32_t Width, int32_t Height, uint32_t MultiSampling = 1) {
    V.reset();
    Harness.reset();
    Harness = std::make_unique<TScreenEffectsHarness>(Width, Height, MultiSampling);
  }
  void MakeViewport() {
    V.reset();
    V = std::make_unique<TViewport>(nullptr);
    V->SetFullSize(true);
    Harness->Container.Controls().InsertFront(V.get());
    V->Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
  }
  // A scene of X3D classic text in the viewport's items, owned by them.
  TTavrelScene* AddScene(const std::string& Text) {
    TTavrelScene* Scene = MakeScene(V->Items(), Text);
    V->Items()->Add(Scene);
    return Scene;
  }
  // An update and a frame of the container.
  std::unique_ptr<TRGBImage> Frame() {
    Harness->Container.EventUpdate();
    return Harness->Frame();
  }
  std::unique_ptr<TScreenEffectsHarness> Harness;
  std::unique_ptr<TViewport> V;
};

}  // namespace tavrel::testing
