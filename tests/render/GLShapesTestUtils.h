// Helpers of the tests of GL shapes, sorting, blending, occlusion queries, batching and shadow
// volumes: a scene whose shapes are GL shapes (with its own render options), loaded from X3D
// text; collecting its shapes into a list; and a fixture with a small headless context, a
// renderer and a front camera.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/RendererTestUtils.h"
#include "render/TavrelGLShapes.h"
#include "render/TavrelInternalBatchShapes.h"
#include "render/TavrelInternalBlending.h"
#include "render/TavrelInternalOcclusionCulling.h"
#include "transform/TavrelTransform.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelSceneModule.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel::testing {

// A scene whose shapes are GL shapes, with render options of its own.
class TGLShapesTestScene : public TTavrelSceneCore {
 public:
  explicit TGLShapesTestScene(TComponent* Owner) : TTavrelSceneCore(Owner) {
    Options = std::make_unique<TTavrelRenderOptions>(nullptr);
  }
  ~TGLShapesTestScene() override {
    // The shapes give back their GL objects while the options are still there.
    for (TGLShape* S : GLShapes(false)) S->GLContextClose();
  }
  TShape* CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                      const TTraverseParentInfo* ParentInfo) override {
    auto* S = new TGLShape(this, Geometry, State, ParentInfo);
    S->ParentPreparedShapesResources = &PreparedShapesResources;
    return S;
  }
  TObject* EffectiveRenderOptions() override { return Options.get(); }
  // The shapes in the order of the graph (the active, visible ones by default).
  std::vector<TGLShape*> GLShapes(bool OnlyActiveVisible = true) {
    std::vector<TGLShape*> R;
    if (!Shapes()) return R;
    for (TShape* S : Shapes()->TraverseList(OnlyActiveVisible, OnlyActiveVisible)) R.push_back(static_cast<TGLShape*>(S));
    return R;
  }
  template <class T>
  T* Named(const std::string& Name) {
    return dynamic_cast<T*>(RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false));
  }
  std::unique_ptr<TTavrelRenderOptions> Options;
  bool PreparedShapesResources = true;
};

inline std::unique_ptr<TGLShapesTestScene> LoadGLShapesScene(const std::string& Text) {
  RegisterX3DNodes();
  RegisterScene();
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  auto Scene = std::make_unique<TGLShapesTestScene>(nullptr);
  const std::string BaseUrl = FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/render/scene.x3dv");
  Scene->LoadFromNode(ReadX3DClassicStream(S, BaseUrl), true);
  return Scene;
}

// Appends the shapes to an owning list, with the scene's options and Transform.
inline void CollectShapes(TCollectedShapeList& List, TGLShapesTestScene& Scene,
                          const TMatrix4& Transform = IdentityMatrix4) {
  for (TGLShape* S : Scene.GLShapes()) {
    TCollectedShape* C = List.AddNew();
    C->Shape = S;
    C->RenderOptions = Scene.Options.get();
    C->SceneTransform = Transform;
  }
}

// Render parameters without global lights.
class TTestRenderParams : public TRenderParams {
 public:
  TLightInstancesList* GlobalLights() const override { return nullptr; }
};

// One pass of collected shapes drawn as the shapes renderer draws them: sorted (opaque front to
// back, blended back to front), through occlusion queries when asked for, with blending in the
// blended pass; counts the shapes drawn.
class TPassHarness {
 public:
  TPassHarness(TRenderer& ARenderer, TRenderingCamera& ACamera) : Renderer(ARenderer), Camera(ACamera) {
    Params.RenderingCamera = &Camera;
  }
  TRenderer& Renderer;
  TRenderingCamera& Camera;
  TTestRenderParams Params;
  TRenderOnePassParams PassParams;
  TBlendingRenderer Blending;
  TOcclusionCullingRenderer Occlusion;
  bool OcclusionCulling = false;
  // Batching when set (not owned).
  TBatchShapes* Batch = nullptr;
  TShapeSort Sort = sort3D;
  int32_t Drawn = 0;

  // With DisableShadowVolumeCastingLights: the lights that cast shadow volumes are off.
  void LightEvent(TShape*, const TLightInstance& Light, bool, bool& Render) {
    if (auto* L = dynamic_cast<TAbstractLightNode*>(Light.Node); L && L->FdShadowVolumes->Value()) Render = false;
  }
  void RenderShape(TCollectedShape& C) {
    Occlusion.Utils.RestoreState(false);
    Blending.BeforeRenderShape(C.Shape, C.RenderOptions);
    Renderer.RenderShape(C.Shape, C.RenderOptions, C.SceneTransform, C.SceneTransformDynamic, C.DepthRange);
    ++Drawn;
  }
  void Pass(TCollectedShapeList& List, bool UsingBlending = false) {
    PassParams.UsingBlending = UsingBlending;
    if (UsingBlending)
      List.SortBackToFront(Camera.View, Sort);
    else
      List.SortFrontToBack(Camera.View, Sort);
    if (UsingBlending) Blending.RenderBegin();
    Occlusion.Utils.ProjectionMatrix = RenderContext()->ProjectionMatrix();
    Occlusion.Utils.CameraMatrix = Camera.Matrix;
    Renderer.RenderBegin(nullptr, &Camera,
                         PassParams.DisableShadowVolumeCastingLights ? TLightRenderEvent(this, &TPassHarness::LightEvent)
                                                                     : TLightRenderEvent(),
                         Params.Pass, 0, 0, &Params.Statistics);
    if (Batch) Batch->BlendedPass = UsingBlending;
    for (TCollectedShape* C : List) {
      C->Shape->PrepareResources();
      if (Batch && Batch->Collect(C)) continue;
      if (OcclusionCulling)
        Occlusion.Render(*C, Params, PassParams, {this, &TPassHarness::RenderShape});
      else
        RenderShape(*C);
    }
    if (Batch) {
      Batch->Commit();
      for (TCollectedShape* C : Batch->Collected) {
        C->Shape->PrepareResources();
        RenderShape(*C);
      }
      Batch->FreeCollected();
    }
    if (UsingBlending) Blending.RenderEnd();
    Occlusion.Utils.RestoreState(true);
    Renderer.RenderEnd();
  }
};

inline const std::string X3DHeader = "#X3D V4.0 utf8\nPROFILE Interchange\n";

// A headless context of Size x Size pixels (with stencil) with a renderer and a front camera;
// scenes made by Load live until TearDown.
class GLShapesTest : public HeadlessGLTest {
 protected:
  static constexpr int32_t Size = 32;
  GLShapesTest() { Width = Height = Size; }
  void SetUp() override {
    HeadlessGLTest::SetUp();
    if (!Context) return;
    Renderer = std::make_unique<TRenderer>(nullptr);
    Camera = std::make_unique<TFrontCamera>();
    RenderContext()->SetProjectionMatrix(Camera->Projection);
  }
  void TearDown() override {
    Scenes.clear();
    Renderer.reset();
    HeadlessGLTest::TearDown();
  }
  TGLShapesTestScene& Load(const std::string& Text) {
    Scenes.push_back(LoadGLShapesScene(X3DHeader + Text));
    return *Scenes.back();
  }
  std::unique_ptr<TRGBImage> Read() const {
    auto Image = std::make_unique<TRGBImage>(static_cast<uint32_t>(Size), static_cast<uint32_t>(Size));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Size, Size, GL_RGB, GL_UNSIGNED_BYTE, Image->PixelPtr(0, 0));
    return Image;
  }

  std::unique_ptr<TRenderer> Renderer;
  std::unique_ptr<TFrontCamera> Camera;
  std::vector<std::unique_ptr<TGLShapesTestScene>> Scenes;
};

}  // namespace tavrel::testing
