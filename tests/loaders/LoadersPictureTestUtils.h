// Pictures of loaded models: a headless context of AWidth x AHeight with the node classes, the
// scene, the renderer's components and the model formats registered, and a world to draw them in.
#pragma once

#include <cstdint>
#include <memory>

#include "glbase/GLBaseTestUtils.h"
#include "loaders/X3DLoad.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace tavrel::testing {

template <int32_t AWidth, int32_t AHeight>
class TLoadedModelPictureTest : public HeadlessGLTest {
 protected:
  static constexpr int32_t PictureWidth = AWidth, PictureHeight = AHeight;
  TLoadedModelPictureTest() {
    Width = AWidth;
    Height = AHeight;
  }
  void SetUp() override {
    HeadlessGLTest::SetUp();
    if (!Context) return;
    RegisterX3DNodes();
    RegisterScene();
    RegisterRender();
    RegisterModelLoaders();
    RegisterMoreFormats();
    World = std::make_unique<TRenderTestWorld>(AWidth, AHeight);
  }
  void TearDown() override {
    World.reset();
    HeadlessGLTest::TearDown();
  }
  // Formats registered after the model loaders' own.
  virtual void RegisterMoreFormats() {}

  std::unique_ptr<TRenderTestWorld> World;
};

}  // namespace tavrel::testing
