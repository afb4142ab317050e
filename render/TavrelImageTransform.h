// TTavrelImageTransform: one image file shown as a flat textured rectangle in a world, sized from
// the image's pixels or a requested size, placed by a pivot, optionally repeated and shifted.
// Like the primitives it builds its X3D graph in code behind an inner, transient scene; it
// watches its image URLs through the file monitor and reloads an image when its file changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/TavrelFileMonitor.h"
#include "glbase/TavrelImagePersistent.h"
#include "render/TavrelPrimitives.h"

namespace tavrel {

class TIndexedTriangleSetNode;
class TTextureCoordinateNode;
class TTexturePropertiesNode;

class TTavrelImageTransform : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelImageTransform, TTavrelTransform)

 public:
  explicit TTavrelImageTransform(TComponent* Owner);
  ~TTavrelImageTransform() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const std::string& Url() const { return FTexture.Url; }
  void SetUrl(const std::string& Value);
  const std::string& UrlNormalMap() const { return FNormalMap.Url; }
  void SetUrlNormalMap(const std::string& Value);
  bool SmoothScaling() const { return FSmoothScaling; }
  void SetSmoothScaling(bool Value);
  TAutoAlphaChannel AlphaChannel() const { return FAlphaChannel; }
  void SetAlphaChannel(TAutoAlphaChannel Value);
  bool Mipmaps() const { return FMipmaps; }
  void SetMipmaps(bool Value);
  bool PreciseCollisions() const { return FPreciseCollisions; }
  void SetPreciseCollisions(bool Value);
  TPrimitiveMaterial Material() const { return FMaterial; }
  void SetMaterial(TPrimitiveMaterial Value);
  TTavrelRenderOptions* RenderOptions() const;
  const TVector2& Pivot() const { return FPivot; }
  void SetPivot(const TVector2& Value);
  // (0, 0): the image's pixel size; one component 0: that side follows the image's aspect.
  const TVector2& Size() const { return FSize; }
  void SetSize(const TVector2& Value);
  const TVector2& RepeatImage() const { return FRepeatImage; }
  void SetRepeatImage(const TVector2& Value);
  const TVector2& Shift() const { return FShift; }
  void SetShift(const TVector2& Value);
  const TTavrelColor& Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value);
  TTavrelVector2Persistent* PivotPersistent() const { return FPivotPersistent.get(); }
  TTavrelVector2Persistent* SizePersistent() const { return FSizePersistent.get(); }
  TTavrelVector2Persistent* RepeatImagePersistent() const { return FRepeatImagePersistent.get(); }
  TTavrelVector2Persistent* ShiftPersistent() const { return FShiftPersistent.get(); }
  TTavrelColorPersistent* ColorPersistent() const { return FColorPersistent.get(); }

  // The loaded image's size in pixels; 0 without an image.
  uint32_t ImageWidth() const { return FImageWidth; }
  uint32_t ImageHeight() const { return FImageHeight; }

  // A copy of the inner scene's root node, owned by the caller.
  TX3DNode* InternalBuildNodeInside() override;

  // The inner scene and graph (read by tests and tools).
  TTavrelScene* Scene() const { return FScene; }
  TShapeNode* ShapeNode() const { return FShapeNode; }
  TAppearanceNode* Appearance() const { return FAppearance; }
  TTexturePropertiesNode* TextureProperties() const { return FTextureProperties; }
  TCoordinateNode* Coordinate() const { return FCoordinate; }
  TTextureCoordinateNode* TextureCoordinate() const { return FTextureCoordinate; }
  TImageTextureNode* TextureNode() const { return FTexture.Node; }

 protected:
  void BeforeDestruction() override;

 private:
  void UpdateMaterial();
  void UpdateQuad();
  void ChangeUrl(TMaterialTexture& Slot, TUrlWatch& Watch, const std::string& Value);
  void UrlFileChanged();
  void NormalMapFileChanged();
  void FinishWatches();

  TTavrelScene* FScene = nullptr;
  bool FPreciseCollisions = false;
  TX3DRootNode* FRootNode = nullptr;
  TAppearanceNode* FAppearance = nullptr;
  TShapeNode* FShapeNode = nullptr;
  TMaterialTexture FTexture, FNormalMap;
  TTexturePropertiesNode* FTextureProperties = nullptr;
  TCoordinateNode* FCoordinate = nullptr;
  TTextureCoordinateNode* FTextureCoordinate = nullptr;
  TIndexedTriangleSetNode* FGeometry = nullptr;
  TVector2 FPivot{0.5f, 0.5f}, FSize{0, 0}, FRepeatImage{1, 1}, FShift{0, 0};
  TTavrelColor FColor{1, 1, 1, 1};
  bool FSmoothScaling = true;
  TAutoAlphaChannel FAlphaChannel = acAuto;
  bool FMipmaps = false;
  TPrimitiveMaterial FMaterial = pmUnlit;
  TUrlWatch FUrlWatch, FNormalMapUrlWatch;
  bool FWatchesFinished = false;
  uint32_t FImageWidth = 0, FImageHeight = 0;
  std::unique_ptr<TTavrelVector2Persistent> FPivotPersistent, FSizePersistent, FRepeatImagePersistent,
      FShiftPersistent;
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent;
};

}  // namespace tavrel
