// Small components of the world layer: TTavrelBackground (a sky and ground gradient or a skybox,
// drawn by a viewport that references it through its background renderer), TTavrelFog (the fog
// node a viewport uses as the global fog) and TInternalTavrelEditorGizmo (the design-time icon,
// selection box and lines of a camera or light, never stored in design files).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/TavrelImageTransform.h"
#include "render/TavrelInternalBackgroundRenderer.h"
#include "render/TavrelPrimitives.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

TAVREL_ENUM(TFogType, ftLinear, ftExponential)

class TTavrelBackground : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelBackground, TTavrelComponent)

 public:
  explicit TTavrelBackground(TComponent* Owner);
  ~TTavrelBackground() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const TTavrelColorRGB& SkyTopColor() const { return FSkyTopColor; }
  void SetSkyTopColor(const TTavrelColorRGB& Value);
  const TTavrelColorRGB& SkyEquatorColor() const { return FSkyEquatorColor; }
  void SetSkyEquatorColor(const TTavrelColorRGB& Value);
  const TTavrelColorRGB& GroundBottomColor() const { return FGroundBottomColor; }
  void SetGroundBottomColor(const TTavrelColorRGB& Value);
  const TTavrelColorRGB& GroundEquatorColor() const { return FGroundEquatorColor; }
  void SetGroundEquatorColor(const TTavrelColorRGB& Value);
  const std::string& TextureNegativeZ() const { return FTextures[0]; }
  void SetTextureNegativeZ(const std::string& Value) { SetTextureUrl(0, Value); }
  const std::string& TexturePositiveZ() const { return FTextures[1]; }
  void SetTexturePositiveZ(const std::string& Value) { SetTextureUrl(1, Value); }
  const std::string& TextureNegativeX() const { return FTextures[2]; }
  void SetTextureNegativeX(const std::string& Value) { SetTextureUrl(2, Value); }
  const std::string& TexturePositiveX() const { return FTextures[3]; }
  void SetTexturePositiveX(const std::string& Value) { SetTextureUrl(3, Value); }
  const std::string& TextureNegativeY() const { return FTextures[4]; }
  void SetTextureNegativeY(const std::string& Value) { SetTextureUrl(4, Value); }
  const std::string& TexturePositiveY() const { return FTextures[5]; }
  void SetTexturePositiveY(const std::string& Value) { SetTextureUrl(5, Value); }
  // Radians; the width of the band in which sky and ground meet.
  float SmoothEquator() const { return FSmoothEquator; }
  void SetSmoothEquator(float Value);
  // Axis and angle (radians).
  const TVector4& Rotation() const { return FRotation; }
  void SetRotation(const TVector4& Value);
  TTavrelColorRGBPersistent* SkyTopColorPersistent() const { return FSkyTopColorPersistent.get(); }
  TTavrelColorRGBPersistent* SkyEquatorColorPersistent() const { return FSkyEquatorColorPersistent.get(); }
  TTavrelColorRGBPersistent* GroundBottomColorPersistent() const { return FGroundBottomColorPersistent.get(); }
  TTavrelColorRGBPersistent* GroundEquatorColorPersistent() const { return FGroundEquatorColorPersistent.get(); }
  TTavrelVector4RotationPersistent* RotationPersistent() const { return FRotationPersistent.get(); }

  // What a viewport draws; remade by every rebuild.
  TBackgroundRenderer* InternalBackgroundRenderer() const { return FRenderer.get(); }
  TBackgroundNode* BackgroundNode() const { return FBackgroundNode; }

 protected:
  void Loaded() override;

 private:
  void SetColor(TTavrelColorRGB& Field, const TTavrelColorRGB& Value);
  void SetTextureUrl(int32_t Index, const std::string& Value);
  void Changed();
  void Rebuild();
  void ClearEffectsScenes();

  TBackgroundNode* FBackgroundNode = nullptr;
  std::unique_ptr<TBackgroundRenderer> FRenderer;
  bool FRebuildPending = false;
  TTavrelColorRGB FSkyTopColor{0.33f, 0.33f, 1.0f}, FSkyEquatorColor{1, 1, 1}, FGroundBottomColor{0, 0, 0},
      FGroundEquatorColor{0.5f, 0.5f, 0.5f};
  // -Z, +Z, -X, +X, -Y, +Y.
  std::string FTextures[6];
  float FSmoothEquator = 0.025f;
  TVector4 FRotation{0, 1, 0, 0};
  std::unique_ptr<TTavrelColorRGBPersistent> FSkyTopColorPersistent, FSkyEquatorColorPersistent,
      FGroundBottomColorPersistent, FGroundEquatorColorPersistent;
  std::unique_ptr<TTavrelVector4RotationPersistent> FRotationPersistent;
};

class TTavrelFog : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelFog, TTavrelComponent)

 public:
  explicit TTavrelFog(TComponent* Owner);
  ~TTavrelFog() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const TTavrelColorRGB& Color() const { return FColor; }
  void SetColor(const TTavrelColorRGB& Value);
  TFogType FogType() const { return FFogType; }
  void SetFogType(TFogType Value);
  float VisibilityRange() const { return FVisibilityRange; }
  void SetVisibilityRange(float Value);
  TTavrelColorRGBPersistent* ColorPersistent() const { return FColorPersistent.get(); }

  // The fog a viewport that references this component renders with.
  TFogNode* InternalFogNode() const { return FFogNode; }

 private:
  void UpdateNode();

  TFogNode* FFogNode = nullptr;
  TTavrelColorRGB FColor{0.5f, 0.5f, 0.5f};
  TFogType FFogType = ftExponential;
  float FVisibilityRange = 100;
  std::unique_ptr<TTavrelColorRGBPersistent> FColorPersistent;
};

// Raised by the viewport around the computation of the world box for its automatic projection:
// gizmos then have no box.
inline int32_t InternalGizmoBoundingBox = 0;

// The design-time aids of a camera or light: an icon that always faces the camera, an invisible
// selection box and optional lines. Transient; made only in design mode.
class TInternalTavrelEditorGizmo : public TTavrelTransform {
  TAVREL_COMPONENT(TInternalTavrelEditorGizmo, TTavrelTransform)

 public:
  explicit TInternalTavrelEditorGizmo(TComponent* Owner);

  // Loads Node (owned by the scene from now on) into the visualization scene, made on first
  // use, replacing what it showed.
  void LoadVisualization(TX3DNode* Node);
  // A new shape of line segments (every two points one segment) in the gizmo colour; the
  // second form also gives its coordinate node, so the caller can move the points later.
  static TShapeNode* LinesShape(const std::vector<TVector3>& Points);
  static TShapeNode* LinesShape(const std::vector<TVector3>& Points, TCoordinateNode*& Coordinate);
  void SetIconUrl(const std::string& Url);
  void SetSelectBoxTranslation(const TVector3& Value);

  TTavrelBox* SelectBox() const { return FSelectBox; }
  TTavrelImageTransform* Icon() const { return FIcon; }
  TTavrelScene* VisualizationScene() const { return FVisualizationScene; }
  bool AlwaysVisible() const { return FAlwaysVisible; }

  TBox3D LocalBoundingBox() const override;
  void RenderLocal(TRenderParams& Params) override;
  std::unique_ptr<TRayCollision> RayCollisionLocal(const TVector3& RayOrigin, const TVector3& RayDirection,
                                                   const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) override;

 private:
  static void SetupChild(TTavrelTransform* Child);
  // Turns the icon to face the rendering camera (its rotation axis is free).
  void FaceIconToCamera(const TRenderParams& Params);

  TTavrelBox* FSelectBox = nullptr;
  TTavrelImageTransform* FIcon = nullptr;
  TTavrelScene* FVisualizationScene = nullptr;
  bool FAlwaysVisible = false;
};

}  // namespace tavrel
