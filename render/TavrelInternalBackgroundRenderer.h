// The background renderer: an X3D background node turned once into geometry (sky and ground
// colour rings on a sphere and the six skybox sides, or one image over the viewport) held in a
// private rendered scene, drawn first, with its own projection and no depth test, through the
// shapes collector and the shapes renderer that draw the world.
#pragma once

#include <cstdint>
#include <memory>

#include "math/TavrelColors.h"
#include "math/TavrelProjection.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TAbstractTexture2DNode;
class TAbstract3DBackgroundNode;
class TBasicRenderParams;
class TImageBackgroundNode;
class TIndexedFaceSetNode;
class TRenderingCamera;
class TShapeNode;
class TShapesCollector;
class TShapesRenderer;
class TTavrelRenderOptions;
class TTavrelScene;
class TTextureCoordinateNode;
class TTransformNode;
class TUnlitMaterialNode;
class TX3DNode;

// The radius of the sky sphere: between the near (1) and far (100) planes of the background's
// projection, (sqrt(3) + 100) / 2.
float BackgroundSkySphereRadius();

class TBackgroundRenderer {
 public:
  virtual ~TBackgroundRenderer() = default;
  // Draws the background (the view of RenderingCamera is the one prepared for backgrounds: its
  // rotation only) before the world: its shapes go into ShapesCollector (cleared first), each
  // pass selects its own into PassCollector, and ShapesRenderer draws them.
  virtual void Render(TRenderingCamera& RenderingCamera, bool Wireframe, const TFloatRectangle& RenderRect,
                      const TProjection& Projection, TShapesCollector& ShapesCollector,
                      TShapesCollector& PassCollector, TShapesRenderer& ShapesRenderer) {}
  // Rotation: axis and angle in radians.
  virtual void UpdateRotation(const TVector4& Rotation) {}
  virtual void FreeResources() {}
  virtual void Update(float SecondsPassed) {}
};

// A TBackground3D for a 3D background node, a TBackground2D for an ImageBackground, else null.
std::unique_ptr<TBackgroundRenderer> CreateBackgroundRenderer(TX3DNode* Node);

// A background whose geometry is in its own rendered scene.
class TBackgroundScene : public TBackgroundRenderer {
 public:
  TBackgroundScene();
  ~TBackgroundScene() override;

  // Clears the colour buffer when ClearColorNeeded, then collects the scene's shapes and draws
  // the opaque ones, then the blended ones, unsorted and without occlusion culling.
  void Render(TRenderingCamera& RenderingCamera, bool Wireframe, const TFloatRectangle& RenderRect,
              const TProjection& Projection, TShapesCollector& ShapesCollector, TShapesCollector& PassCollector,
              TShapesRenderer& ShapesRenderer) override;
  // The scene's GL resources and the texture data its nodes hold.
  void FreeResources() override;
  void Update(float SecondsPassed) override;

  // Without depth test; its nodes may also belong to the scene of the background node.
  TTavrelScene* Scene() const { return FScene.get(); }
  TTavrelRenderOptions* RenderOptions() const;
  TBasicRenderParams* Params() const { return FParams.get(); }
  TTavrelColor ClearColor{0, 0, 0, 0};
  bool ClearColorNeeded = false;

 private:
  std::unique_ptr<TTavrelScene> FScene;
  std::unique_ptr<TBasicRenderParams> FParams;
};

class TBackground3D : public TBackgroundScene {
 public:
  explicit TBackground3D(TAbstract3DBackgroundNode* Node);
  void Render(TRenderingCamera& RenderingCamera, bool Wireframe, const TFloatRectangle& RenderRect,
              const TProjection& Projection, TShapesCollector& ShapesCollector, TShapesCollector& PassCollector,
              TShapesRenderer& ShapesRenderer) override;
  void UpdateRotation(const TVector4& Rotation) override;
  // Carries the rotation; the only child of the scene's root.
  TTransformNode* TransformNode() const { return FTransformNode; }
  // The shape of the sky and ground rings (null when neither has any).
  TShapeNode* SkyGroundShape() const { return FSkyGroundShape; }

 private:
  class TRings;
  TTransformNode* FTransformNode = nullptr;
  TShapeNode* FSkyGroundShape = nullptr;
};

class TBackground2D : public TBackgroundScene {
 public:
  explicit TBackground2D(TImageBackgroundNode* Node);
  void Render(TRenderingCamera& RenderingCamera, bool Wireframe, const TFloatRectangle& RenderRect,
              const TProjection& Projection, TShapesCollector& ShapesCollector, TShapesCollector& PassCollector,
              TShapesRenderer& ShapesRenderer) override;
  TAbstractTexture2DNode* Texture() const { return FTexture; }
  TUnlitMaterialNode* Material() const { return FMaterial; }
  TTextureCoordinateNode* TextureCoordinate() const { return FTextureCoordinate; }

 private:
  TImageBackgroundNode* FNode;
  TShapeNode* FShape = nullptr;
  TAbstractTexture2DNode* FTexture = nullptr;
  TTextureCoordinateNode* FTextureCoordinate = nullptr;
  TIndexedFaceSetNode* FGeometry = nullptr;
  TUnlitMaterialNode* FMaterial = nullptr;
};

}  // namespace tavrel
