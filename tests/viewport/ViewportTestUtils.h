// Helpers of the viewport tests: a viewport whose protected steps the tests reach, a navigation
// that records its presses, worlds of X3D classic text and a headless context with a container.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/ScreenEffectsTestUtils.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelNavigation.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel::testing {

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
  Scene->LoadFromNode(ReadX3DClassicStream(S, std::string("file://") + TAVREL_TEST_DATA + "/viewport/scene.x3dv"),
                      true);
  Scene->SetProcessEvents(true);
  Scene->SetSpatial(TSceneSpatialStructures{ssRendering, ssDynamicCollisions});
  return Scene;
}

}  // namespace tavrel::testing
