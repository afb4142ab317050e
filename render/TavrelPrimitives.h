// Ready-made shapes of a world: a box, a sphere, a plane, a cone, a cylinder and a 3D text. Each
// is a transform that builds a small X3D graph in code (a shape with an appearance and one
// geometry node) and shows it through an inner, transient TTavrelScene, so rendering, collisions
// and picking are the scene's. CommonUpdateMaterialNode turns a material kind, a colour and two
// texture slots into the appearance's material node (the image transform uses it too).
//
// The render layer also registers a design-primitive factory and styler over these classes, so
// the physics gizmos of the transform layer get real shapes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelStringUtils.h"
#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"
#include "math/TavrelVectorsPersistent.h"
#include "render/TavrelScene.h"
#include "transform/TavrelDesignGizmos.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TAppearanceNode;
class TBoxNode;
class TConeNode;
class TCoordinateNode;
class TCylinderNode;
class TFontStyleNode;
class TImageTextureNode;
class TQuadSetNode;
class TShapeNode;
class TSphereNode;
class TTavrelAbstractFont;
class TTextNode;
class TTextureTransformNode;
class TX3DRootNode;
class TFreeNotificationObserver;

// One texture slot of a material.
struct TMaterialTexture {
  // Made once by the owner and held, so that leaving the material field does not free it.
  TImageTextureNode* Node = nullptr;
  // Empty: no texture.
  std::string Url;
  // The slot counts as set even with an empty Url, and Url is not written to the node.
  bool ImageAssigned = false;
};

// Makes or updates the material node of Appearance: a PhysicalMaterial, Material or
// UnlitMaterial by Material (reused when of that class), with the colour (RGB, and
// "transparency" 1 - alpha clamped), the main texture and the normal map. EInternalError
// "CommonUpdateMaterialNode:Material?" for another Material value.
void CommonUpdateMaterialNode(TPrimitiveMaterial Material, const TTavrelColor& Color, TAppearanceNode* Appearance,
                              TMaterialTexture& Texture, TMaterialTexture& NormalMap);

// Makes an ImageTexture node for a texture slot and holds it.
TImageTextureNode* CreateHeldTextureNode();

namespace internal {
// A persistent wrapper (one of the component's published properties) over the member Field of
// Owner, written through Setter, with the member's current value as its default.
template <class TWrapper, class TOwner, class V>
std::unique_ptr<TWrapper> MakeValuePersistent(TOwner* Owner, V TOwner::*Field, void (TOwner::*Setter)(const V&)) {
  auto Result = std::make_unique<TWrapper>(nullptr);
  Result->OnGetValue = TDelegate<V()>::FromCallable(Owner, [Owner, Field] { return Owner->*Field; });
  Result->OnSetValue =
      TDelegate<void(const V&)>::FromCallable(Owner, [Owner, Setter](const V& Value) { (Owner->*Setter)(Value); });
  Result->DefaultValue = Owner->*Field;
  return Result;
}
}  // namespace internal

// The axis a plane faces: 0 X, 1 Y, 2 Z.
using T3DAxis = int32_t;

class TTavrelAbstractPrimitive : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelAbstractPrimitive, TTavrelTransform)

 public:
  explicit TTavrelAbstractPrimitive(TComponent* Owner);
  ~TTavrelAbstractPrimitive() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  TPrimitiveMaterial Material() const { return FMaterial; }
  void SetMaterial(TPrimitiveMaterial Value);
  const std::string& Texture() const { return FTexture.Url; }
  void SetTexture(const std::string& Value);
  const std::string& TextureNormalMap() const { return FNormalMap.Url; }
  void SetTextureNormalMap(const std::string& Value);
  bool PreciseCollisions() const { return FPreciseCollisions; }
  void SetPreciseCollisions(bool Value);
  const TTavrelColor& Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value);
  const TVector2& TextureScale() const { return FTextureScale; }
  void SetTextureScale(const TVector2& Value);
  TTavrelRenderOptions* RenderOptions() const;
  TTavrelColorPersistent* ColorPersistent() const { return FColorPersistent.get(); }
  TTavrelVector2Persistent* TextureScalePersistent() const { return FTextureScalePersistent.get(); }

  // A copy of the shape node, owned by the caller.
  TX3DNode* InternalBuildNodeInside() override;
  bool HasColliderMesh() const override { return true; }
  void EnumerateColliderMesh(const TEnumerateTriangleFunc& TriangleEvent) override;

  // The inner scene and graph (read by tests and tools).
  TTavrelScene* Scene() const { return FScene; }
  TX3DRootNode* RootNode() const { return FRootNode; }
  TShapeNode* ShapeNode() const { return FShapeNode; }
  TAppearanceNode* Appearance() const { return FAppearance; }
  TTextureTransformNode* TextureTransformNode() const { return FTextureTransformNode; }

 protected:
  // A collider attached to this transform recomputes its size and physics shape.
  void ShapeChanged();
  void UpdateMaterial();

 private:
  TTavrelScene* FScene = nullptr;
  TX3DRootNode* FRootNode = nullptr;
  TAppearanceNode* FAppearance = nullptr;
  TShapeNode* FShapeNode = nullptr;
  TMaterialTexture FTexture, FNormalMap;
  TTextureTransformNode* FTextureTransformNode = nullptr;
  TTavrelColor FColor{1, 1, 1, 1};
  TPrimitiveMaterial FMaterial = pmPhysical;
  bool FPreciseCollisions = false;
  TVector2 FTextureScale{1, 1};
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent;
  std::unique_ptr<TTavrelVector2Persistent> FTextureScalePersistent;
};

class TTavrelText : public TTavrelAbstractPrimitive {
  TAVREL_COMPONENT(TTavrelText, TTavrelAbstractPrimitive)

 public:
  explicit TTavrelText(TComponent* Owner);
  ~TTavrelText() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  // The lines joined by line breaks, without a final one.
  std::string Caption() const;
  void SetCaption(const std::string& Value);
  const TTavrelStringList& Text() const { return FText; }
  void SetText(const TTavrelStringList& Value) { FText.Assign(Value); }
  bool CaptionTranslate() const { return FCaptionTranslate; }
  void SetCaptionTranslate(bool Value) { FCaptionTranslate = Value; }
  bool DoubleSided() const { return FDoubleSided; }
  void SetDoubleSided(bool Value);
  THorizontalPosition Alignment() const { return FAlignment; }
  void SetAlignment(THorizontalPosition Value);
  TVerticalPosition VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(TVerticalPosition Value);
  float Size() const { return FSize; }
  void SetSize(float Value);
  float Spacing() const { return FSpacing; }
  void SetSpacing(float Value);
  TTavrelAbstractFont* CustomFont() const { return FCustomFont; }
  void SetCustomFont(TTavrelAbstractFont* Value);

  std::string GetMainText() const override { return Caption(); }
  void SetMainText(const std::string& Value) override { SetCaption(Value); }
  void TranslateTexts(const TTranslatePropertyEvent& Event) override;

  TTextNode* TextNode() const { return FTextNode; }
  TFontStyleNode* FontStyleNode() const { return FFontStyle; }

 protected:
  void BeforeDestruction() override;

 private:
  void TextChanged();
  void FontChanged(TObject* Sender = nullptr);
  void CustomFontFreed(TFreeNotificationObserver* Sender);
  void Unregister();

  TTavrelStringList FText;
  bool FCaptionTranslate = true;
  bool FDoubleSided = true;
  THorizontalPosition FAlignment = hpLeft;
  TVerticalPosition FVerticalAlignment = vpBottom;
  float FSize = 1, FSpacing = 1;
  TTavrelAbstractFont* FCustomFont = nullptr;
  std::unique_ptr<TFreeNotificationObserver> FCustomFontObserver;
  TTextNode* FTextNode = nullptr;
  TFontStyleNode* FFontStyle = nullptr;
};

class TTavrelBox : public TTavrelAbstractPrimitive {
  TAVREL_COMPONENT(TTavrelBox, TTavrelAbstractPrimitive)

 public:
  explicit TTavrelBox(TComponent* Owner);
  ~TTavrelBox() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const TVector3& Size() const { return FSize; }
  void SetSize(const TVector3& Value);
  bool DoubleSided() const { return FDoubleSided; }
  void SetDoubleSided(bool Value);
  TTavrelVector3Persistent* SizePersistent() const { return FSizePersistent.get(); }
  TBoxNode* BoxNode() const { return FBoxNode; }

 private:
  TVector3 FSize{2, 2, 2};
  bool FDoubleSided = false;
  TBoxNode* FBoxNode = nullptr;
  std::unique_ptr<TTavrelVector3Persistent> FSizePersistent;
};

class TTavrelSphere : public TTavrelAbstractPrimitive {
  TAVREL_COMPONENT(TTavrelSphere, TTavrelAbstractPrimitive)

 public:
  explicit TTavrelSphere(TComponent* Owner);
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  bool DoubleSided() const { return FDoubleSided; }
  void SetDoubleSided(bool Value);
  uint32_t Slices() const { return FSlices; }
  void SetSlices(uint32_t Value);
  uint32_t Stacks() const { return FStacks; }
  void SetStacks(uint32_t Value);
  TSphereNode* SphereNode() const { return FSphereNode; }

 private:
  float FRadius = 1;
  bool FDoubleSided = false;
  uint32_t FSlices = 0, FStacks = 0;
  TSphereNode* FSphereNode = nullptr;
};

class TTavrelPlane : public TTavrelAbstractPrimitive {
  TAVREL_COMPONENT(TTavrelPlane, TTavrelAbstractPrimitive)

 public:
  explicit TTavrelPlane(TComponent* Owner);
  ~TTavrelPlane() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  T3DAxis Axis() const { return FAxis; }
  void SetAxis(T3DAxis Value);
  const TVector2& Size() const { return FSize; }
  void SetSize(const TVector2& Value);
  bool DoubleSided() const { return FDoubleSided; }
  void SetDoubleSided(bool Value);
  TTavrelVector2Persistent* SizePersistent() const { return FSizePersistent.get(); }
  TQuadSetNode* QuadSetNode() const { return FQuadSet; }
  TCoordinateNode* CoordinateNode() const { return FCoordinate; }

 private:
  void UpdateCoordinates();

  T3DAxis FAxis = 1;
  TVector2 FSize{2, 2};
  bool FDoubleSided = false;
  TQuadSetNode* FQuadSet = nullptr;
  TCoordinateNode* FCoordinate = nullptr;
  std::unique_ptr<TTavrelVector2Persistent> FSizePersistent;
};

class TTavrelCone : public TTavrelAbstractPrimitive {
  TAVREL_COMPONENT(TTavrelCone, TTavrelAbstractPrimitive)

 public:
  explicit TTavrelCone(TComponent* Owner);
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  float BottomRadius() const { return FBottomRadius; }
  void SetBottomRadius(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  bool DoubleSided() const { return FDoubleSided; }
  void SetDoubleSided(bool Value);
  bool Bottom() const { return FBottom; }
  void SetBottom(bool Value);
  bool Side() const { return FSide; }
  void SetSide(bool Value);
  uint32_t Slices() const { return FSlices; }
  void SetSlices(uint32_t Value);
  uint32_t Stacks() const { return FStacks; }
  void SetStacks(uint32_t Value);
  TConeNode* ConeNode() const { return FConeNode; }

 private:
  float FBottomRadius = 1, FHeight = 2;
  bool FDoubleSided = false, FBottom = true, FSide = true;
  uint32_t FSlices = 0, FStacks = 0;
  TConeNode* FConeNode = nullptr;
};

class TTavrelCylinder : public TTavrelAbstractPrimitive {
  TAVREL_COMPONENT(TTavrelCylinder, TTavrelAbstractPrimitive)

 public:
  explicit TTavrelCylinder(TComponent* Owner);
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  float Height() const { return FHeight; }
  void SetHeight(float Value);
  bool DoubleSided() const { return FDoubleSided; }
  void SetDoubleSided(bool Value);
  bool Bottom() const { return FBottom; }
  void SetBottom(bool Value);
  bool Side() const { return FSide; }
  void SetSide(bool Value);
  bool Top() const { return FTop; }
  void SetTop(bool Value);
  uint32_t Slices() const { return FSlices; }
  void SetSlices(uint32_t Value);
  TCylinderNode* CylinderNode() const { return FCylinderNode; }

 private:
  float FRadius = 1, FHeight = 2;
  bool FDoubleSided = false, FBottom = true, FSide = true, FTop = true;
  uint32_t FSlices = 0;
  TCylinderNode* FCylinderNode = nullptr;
};

// The primitives of design gizmos (unit box, sphere, cylinder and plane) and their styling, over
// the classes above; RegisterWorldComponents installs one.
class TRenderDesignPrimitives : public TDesignPrimitiveFactory, public TPrimitiveStyler {
 public:
  TTavrelTransform* CreatePrimitive(TComponent* Owner, TDesignPrimitive Kind) override;
  bool IsPrimitive(TTavrelTransform* Transform) const override;
  void SetColor(TTavrelTransform* Primitive, const TTavrelColor& Color) override;
  void SetMaterial(TTavrelTransform* Primitive, TPrimitiveMaterial Material) override;
  TTavrelRenderOptions* RenderOptions(TTavrelTransform* Primitive) override;
};

// Registers the world components with the design-file registry ("Box" ... "Light"/"Spot") and
// installs the design-primitive factory and styler; FinalizeWorldComponents removes them.
void RegisterWorldComponents();
void FinalizeWorldComponents();

}  // namespace tavrel
