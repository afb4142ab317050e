// Helpers of the shape-renderer tests (and of its benchmark): a scene whose shapes are renderer
// shapes, loaded from X3D text; the textures of its shapes prepared; one frame of its shapes
// drawn by a TRenderer from a camera on +Z looking at the origin; and a fixture with a small
// headless context in either pipeline.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "images/TavrelImages.h"
#include "math/TavrelProjection.h"
#include "render/TavrelRenderer.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelSceneModule.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel::testing {

// A scene whose shapes are the renderer's.
class TRendererTestScene : public TTavrelSceneCore {
 public:
  using TTavrelSceneCore::TTavrelSceneCore;
  TShape* CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                      const TTraverseParentInfo* ParentInfo) override {
    return new TX3DRendererShape(this, Geometry, State, ParentInfo);
  }
  // The visible shapes, in the order of the graph.
  std::vector<TX3DRendererShape*> RendererShapes() {
    std::vector<TX3DRendererShape*> R;
    for (TShape* S : Shapes()->TraverseList(true, true)) R.push_back(static_cast<TX3DRendererShape*>(S));
    return R;
  }
  template <class T>
  T* Named(const std::string& Name) {
    return dynamic_cast<T*>(RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false));
  }
};

// The scene of an X3D classic text (its base URL: a file in tests/data/render/).
inline std::unique_ptr<TRendererTestScene> LoadRendererScene(const std::string& Text) {
  RegisterX3DNodes();
  RegisterScene();
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  auto Scene = std::make_unique<TRendererTestScene>(nullptr);
  const std::string BaseUrl = FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/render/scene.x3dv");
  Scene->LoadFromNode(ReadX3DClassicStream(S, BaseUrl), true);
  return Scene;
}

// Gives every texture of the shape its renderer resource (what the rendered scene does before
// the first frame).
inline void PrepareShapeTextures(TX3DRendererShape* Shape, TTavrelRenderOptions* Options) {
  Shape->EnumerateTextures(TEnumerateShapeTexturesFunction::FromCallable(
      Shape, [Options](TShape*, TAbstractTextureNode* Texture) -> void* {
        TTextureResources::Prepare(Options, Texture);
        return nullptr;
      }));
}

// A camera at (0, 0, 3) looking at -Z, with an orthographic projection of -1..1 (the render
// context's projection becomes it).
class TFrontCamera {
 public:
  TFrontCamera() {
    Projection = OrthoProjection(FloatRectangle(-1, -1, 2, 2), 0.1f, 100);
    Camera.FromViewVectors({0, 0, 3}, {0, 0, -1}, {0, 1, 0}, Projection);
  }
  TMatrix4 Projection;
  TRenderingCamera Camera;
};

// Draws the shapes with Renderer in one pass.
inline void RenderShapes(TRenderer& Renderer, const std::vector<TX3DRendererShape*>& Shapes,
                         TTavrelRenderOptions& Options, TRenderingCamera& Camera, TRenderStatistics* Statistics,
                         const TLightInstancesList* BaseLights = nullptr) {
  Renderer.RenderBegin(BaseLights, &Camera, TLightRenderEvent(), 0, 0, 0, Statistics);
  for (TX3DRendererShape* S : Shapes) Renderer.RenderShape(S, &Options, TMatrix4::Identity(), false, drFull);
  Renderer.RenderEnd();
}

// A headless context of Size x Size pixels, fixed-function when FixedFunction is set before
// SetUp, with render options, a renderer and a front camera.
class RendererTest : public HeadlessGLTest {
 protected:
  static constexpr int32_t Size = 32;
  RendererTest() { Width = Height = Size; }
  void SetUp() override {
    if (FixedFunction) TGLFeatures::SetRequestCapabilities(rcForceFixedFunction);
    HeadlessGLTest::SetUp();
    if (!Context) return;
    Options = std::make_unique<TTavrelRenderOptions>(nullptr);
    Renderer = std::make_unique<TRenderer>(nullptr);
    Camera = std::make_unique<TFrontCamera>();
  }
  void TearDown() override {
    // The scenes give their GL resources back while the context is open.
    Scenes.clear();
    Renderer.reset();
    Options.reset();
    HeadlessGLTest::TearDown();
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
  }
  TRendererTestScene& Load(const std::string& Text) {
    Scenes.push_back(LoadRendererScene(Text));
    return *Scenes.back();
  }
  // Prepares the textures of the scene's shapes and draws them over a black background.
  void Draw(TRendererTestScene& Scene, TRenderStatistics* Statistics = nullptr) {
    const std::vector<TX3DRendererShape*> Shapes = Scene.RendererShapes();
    for (TX3DRendererShape* S : Shapes) PrepareShapeTextures(S, Options.get());
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth}, TTavrelColor{0, 0, 0, 1});
    RenderShapes(*Renderer, Shapes, *Options, Camera->Camera, Statistics);
  }
  std::unique_ptr<TRGBImage> Read() const {
    auto Image = std::make_unique<TRGBImage>(static_cast<uint32_t>(Size), static_cast<uint32_t>(Size));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Size, Size, GL_RGB, GL_UNSIGNED_BYTE, Image->PixelPtr(0, 0));
    return Image;
  }

  bool FixedFunction = false;
  std::unique_ptr<TTavrelRenderOptions> Options;
  std::unique_ptr<TRenderer> Renderer;
  std::unique_ptr<TFrontCamera> Camera;
  std::vector<std::unique_ptr<TRendererTestScene>> Scenes;
};

// A quad covering the viewport (-1..1 at z = 0), with texture coordinates 0..1 unless TexCoord
// gives others: the geometry text of the tests (Extra: more fields).
inline std::string QuadGeometry(const std::string& Extra = std::string(),
                                const std::string& TexCoord = "TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }") {
  return "IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } coordIndex [ 0 1 2 3 -1 ] "
         "texCoord " +
         TexCoord + " " + Extra + " }";
}

}  // namespace tavrel::testing
