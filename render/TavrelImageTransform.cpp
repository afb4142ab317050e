/*
 * Builds a small X3D graph with one textured quad, loads it into an inner scene and keeps both in
 * step with the component's properties. The constructor fills the nodes with SetValue before
 * LoadFromNode; later changes go through Send, so that the loaded scene learns of them. URL
 * changes, from a setter or from a file watch, pass through ChangeUrl, which refreshes the
 * material and then the quad. Pivot, size, repeat and shift end in UpdateQuad, colour and material
 * kind in UpdateMaterial. Both texture nodes share one texture properties node, so filtering,
 * wrapping and mipmap settings apply to the image and to its normal map alike.
 */
#include "render/TavrelImageTransform.h"

#include <string>
#include <vector>

#include "images/TavrelImages.h"
#include "x3d/nodes/generated/X3DNodesAll.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

namespace {

// Gives the X3D alphaMode value for the appearance node; acAuto and any value not listed fall to
// AUTO.
const char* AlphaModeName(TAutoAlphaChannel Value) {
  switch (Value) {
    case acNone: return "OPAQUE";
    case acTest: return "MASK";
    case acBlending: return "BLEND";
    default: return "AUTO";
  }
}

}  // namespace

TTavrelImageTransform::TTavrelImageTransform(TComponent* Owner) : TTavrelTransform(Owner) {
  // The scene has this component as its owner, which the destructor takes into account.
  FScene = new TTavrelScene(this);
  FScene->MakeTransient();
  Add(FScene);

  FTextureProperties = new TTexturePropertiesNode();
  FTextureProperties->FdMinificationFilter->SetValue("DEFAULT");
  FTextureProperties->FdMagnificationFilter->SetValue("DEFAULT");
  FTextureProperties->FdBoundaryModeS->SetValue("CLAMP_TO_EDGE");
  FTextureProperties->FdBoundaryModeT->SetValue("CLAMP_TO_EDGE");
  // The flag is the inverse of Mipmaps; SetMipmaps sends it the same way.
  FTextureProperties->FdGuiTexture->SetValue(!FMipmaps);
  FAppearance = new TAppearanceNode();
  FAppearance->FdAlphaMode->SetValue("AUTO");
  FCoordinate = new TCoordinateNode();
  FCoordinate->FdPoint->Items().SetCount(4);
  FTextureCoordinate = new TTextureCoordinateNode();
  FTextureCoordinate->FdPoint->Items().SetCount(4);
  FGeometry = new TIndexedTriangleSetNode();
  // Two triangles over the corners in the order UpdateQuad writes them: bottom left, bottom right,
  // top right, top left. Changing that order there means changing the indexes here.
  FGeometry->FdIndex->Items().Assign({0, 1, 2, 0, 2, 3});
  FGeometry->FdCoord->SetValue(FCoordinate);
  FGeometry->FdTexCoord->SetValue(FTextureCoordinate);
  // Not solid, so the image shows from behind too.
  FGeometry->FdSolid->SetValue(false);
  FShapeNode = new TShapeNode();
  FShapeNode->FdAppearance->SetValue(FAppearance);
  FShapeNode->FdGeometry->SetValue(FGeometry);
  // Hidden until UpdateQuad finds an image with a nonzero size.
  FShapeNode->FdVisible->SetValue(false);
  FRootNode = new TX3DRootNode();
  FRootNode->AddChildren(FShapeNode);

  // The component keeps its own hold on both texture nodes, so they survive while the material
  // does not refer to them; the destructor releases the holds.
  FTexture.Node = CreateHeldTextureNode();
  FTexture.Node->FdTextureProperties->SetValue(FTextureProperties);
  FNormalMap.Node = CreateHeldTextureNode();
  FNormalMap.Node->FdTextureProperties->SetValue(FTextureProperties);
  UpdateMaterial();

  FScene->LoadFromNode(FRootNode, true);

  FUrlWatch.Init(TSimpleNotifyEvent(this, &TTavrelImageTransform::UrlFileChanged));
  FNormalMapUrlWatch.Init(TSimpleNotifyEvent(this, &TTavrelImageTransform::NormalMapFileChanged));
  using C = TTavrelImageTransform;
  // Each wrapper works on the field and its setter, so a value written through it also refreshes
  // the quad or the material.
  FPivotPersistent = internal::MakeValuePersistent<TTavrelVector2Persistent>(this, &C::FPivot, &C::SetPivot);
  FSizePersistent = internal::MakeValuePersistent<TTavrelVector2Persistent>(this, &C::FSize, &C::SetSize);
  FRepeatImagePersistent =
      internal::MakeValuePersistent<TTavrelVector2Persistent>(this, &C::FRepeatImage, &C::SetRepeatImage);
  FShiftPersistent = internal::MakeValuePersistent<TTavrelVector2Persistent>(this, &C::FShift, &C::SetShift);
  FColorPersistent = internal::MakeValuePersistent<TTavrelColorPersistent>(this, &C::FColor, &C::SetColor);
}

TTavrelImageTransform::~TTavrelImageTransform() {
  // A component on the stack is destroyed without BeforeDestruction.
  FinishWatches();
  // The wrappers point back into this object, so they go before the rest is taken apart.
  FPivotPersistent.reset();
  FSizePersistent.reset();
  FRepeatImagePersistent.reset();
  FShiftPersistent.reset();
  FColorPersistent.reset();
  // With csDestroying set, the scene is left to the destruction of owned components, and deleting
  // it here would free it twice. Without the flag, as on the stack, it is deleted here.
  if (!ComponentState().Contains(csDestroying)) delete FScene;
  FScene = nullptr;
  TX3DNode* Node = FTexture.Node;
  NodeRelease(Node);
  Node = FNormalMap.Node;
  NodeRelease(Node);
}

void TTavrelImageTransform::BeforeDestruction() {
  FinishWatches();
  TTavrelTransform::BeforeDestruction();
}

// Reached from BeforeDestruction and again from the destructor; the flag makes the second call do
// nothing, so each watch is finished once, with the URL it last had.
void TTavrelImageTransform::FinishWatches() {
  if (FWatchesFinished) return;
  FWatchesFinished = true;
  FUrlWatch.Finish(FTexture.Url);
  FNormalMapUrlWatch.Finish(FNormalMap.Url);
}

// The last argument of the Bool and Enum entries repeats the initial value of the matching field
// in the class, so the two have to be changed together.
void TTavrelImageTransform::Publish(TPropertyTable& T) {
  using C = TTavrelImageTransform;
  T.String("Url", &C::Url, &C::SetUrl);
  T.String("UrlNormalMap", &C::UrlNormalMap, &C::SetUrlNormalMap);
  T.Bool("SmoothScaling", &C::SmoothScaling, &C::SetSmoothScaling, true);
  T.Enum("AlphaChannel", &C::AlphaChannel, &C::SetAlphaChannel, acAuto);
  T.Bool("Mipmaps", &C::Mipmaps, &C::SetMipmaps, false);
  T.Bool("PreciseCollisions", &C::PreciseCollisions, &C::SetPreciseCollisions, false);
  T.Enum("Material", &C::Material, &C::SetMaterial, pmUnlit);
  T.Object("RenderOptions", &C::RenderOptions);
  T.Object("PivotPersistent", &C::PivotPersistent);
  T.Object("SizePersistent", &C::SizePersistent);
  T.Object("RepeatImagePersistent", &C::RepeatImagePersistent);
  T.Object("ShiftPersistent", &C::ShiftPersistent);
  T.Object("ColorPersistent", &C::ColorPersistent);
}

TPropertyGroups TTavrelImageTransform::PropertyGroups(const std::string& PropertyName) const {
  // The same names as in Publish. A property added there but not here gets the group that the base
  // class answers.
  static const char* const Basic[] = {"Url",
                                      "UrlNormalMap",
                                      "SmoothScaling",
                                      "AlphaChannel",
                                      "Mipmaps",
                                      "PreciseCollisions",
                                      "Material",
                                      "RenderOptions",
                                      "PivotPersistent",
                                      "SizePersistent",
                                      "RepeatImagePersistent",
                                      "ShiftPersistent",
                                      "ColorPersistent"};
  for (const char* Name : Basic)
    if (PropertyName == Name) return TPropertyGroups{pgBasic};
  return TTavrelTransform::PropertyGroups(PropertyName);
}

void TTavrelImageTransform::UpdateMaterial() {
  CommonUpdateMaterialNode(FMaterial, FColor, FAppearance, FTexture, FNormalMap);
}

// Shared path of both URL setters. An equal URL returns at once, so repeating a URL does not
// reload its image; the file-change handlers have to work around this.
void TTavrelImageTransform::ChangeUrl(TMaterialTexture& Slot, TUrlWatch& Watch, const std::string& Value) {
  if (Slot.Url == Value) return;
  // The slot takes its new URL in this call, which has to come before UpdateMaterial because that
  // reads the slot.
  Watch.ChangeUrl(Slot.Url, Value);
  Slot.ImageAssigned = false;
  UpdateMaterial();
  // The node loads the new image at once (also when it was outside the scene while its URL
  // changed).
  Slot.Node->SetTextureLoaded(false);
  UpdateQuad();
}

void TTavrelImageTransform::SetUrl(const std::string& Value) { ChangeUrl(FTexture, FUrlWatch, Value); }

void TTavrelImageTransform::SetUrlNormalMap(const std::string& Value) {
  ChangeUrl(FNormalMap, FNormalMapUrlWatch, Value);
}

// Setting the current URL again would stop at the equality test in ChangeUrl, so the URL is
// cleared and then set back, which reloads the image. The copy is needed because the first call
// overwrites FTexture.Url.
void TTavrelImageTransform::UrlFileChanged() {
  const std::string Saved = FTexture.Url;
  SetUrl(std::string());
  SetUrl(Saved);
}

void TTavrelImageTransform::NormalMapFileChanged() {
  const std::string Saved = FNormalMap.Url;
  SetUrlNormalMap(std::string());
  SetUrlNormalMap(Saved);
}

// Recomputes visibility, corners, texture coordinates and wrapping from the loaded image and the
// fields. It loads the image if needed, since the size in pixels comes from it.
void TTavrelImageTransform::UpdateQuad() {
  FTexture.Node->SetTextureLoaded(true);
  TEncodedImage* Image = FTexture.Node->IsTextureImage() ? FTexture.Node->GetTextureImage() : nullptr;
  const bool HasImage = Image && Image->Width() > 0 && Image->Height() > 0;
  FShapeNode->FdVisible->Send(HasImage);

  std::vector<TVector3> Points(4);
  std::vector<TVector2> TexPoints(4);
  // Returning here also keeps a zero width or height out of the aspect divisions below.
  if (!HasImage) {
    FImageWidth = 0;
    FImageHeight = 0;
    FCoordinate->FdPoint->Send(Points);
    FTextureCoordinate->FdPoint->Send(TexPoints);
    return;
  }
  FImageWidth = Image->Width();
  FImageHeight = Image->Height();
  const float IW = static_cast<float>(FImageWidth), IH = static_cast<float>(FImageHeight);
  float W, H;
  // For an image of 200x100, size (0, 0) gives 200x100, (50, 0) gives 50x25, (0, 50) gives 100x50,
  // and (50, 50) stretches it to 50x50.
  if (FSize.X != 0 && FSize.Y != 0) {
    W = FSize.X;
    H = FSize.Y;
  } else if (FSize.X != 0) {
    W = FSize.X;
    H = IH * FSize.X / IW;
  } else if (FSize.Y != 0) {
    W = IW * FSize.Y / IH;
    H = FSize.Y;
  } else {
    W = IW;
    H = IH;
  }
  // W and H are the size of one repetition, and the pivot is a fraction of that, not of the whole
  // quad. With W 200, pivot 0.5 and repeat 2, the quad runs from -100 to 300.
  const float Left = -W * FPivot.X, Bottom = -H * FPivot.Y;
  const float Right = (FRepeatImage.X - FPivot.X) * W, Top = (FRepeatImage.Y - FPivot.Y) * H;
  Points = {{Left, Bottom, 0}, {Right, Bottom, 0}, {Right, Top, 0}, {Left, Top, 0}};
  // One unit is one whole image: shift 0.25 with repeat 2 runs from 0.25 to 2.25.
  TexPoints = {{FShift.X, FShift.Y},
               {FShift.X + FRepeatImage.X, FShift.Y},
               {FShift.X + FRepeatImage.X, FShift.Y + FRepeatImage.Y},
               {FShift.X, FShift.Y + FRepeatImage.Y}};
  FCoordinate->FdPoint->Send(Points);
  FTextureCoordinate->FdPoint->Send(TexPoints);
  // Without a shift and with a repeat from 0 to 1 the coordinates stay inside the image, and
  // clamping keeps filtering from mixing in the opposite edge. Each axis is decided separately.
  FTextureProperties->FdBoundaryModeS->Send(
      std::string(FShift.X != 0 || FRepeatImage.X > 1 ? "REPEAT" : "CLAMP_TO_EDGE"));
  FTextureProperties->FdBoundaryModeT->Send(
      std::string(FShift.Y != 0 || FRepeatImage.Y > 1 ? "REPEAT" : "CLAMP_TO_EDGE"));
}

void TTavrelImageTransform::SetSmoothScaling(bool Value) {
  if (FSmoothScaling == Value) return;
  FSmoothScaling = Value;
  const std::string Filter = Value ? "DEFAULT" : "NEAREST_PIXEL";
  FTextureProperties->FdMinificationFilter->Send(Filter);
  FTextureProperties->FdMagnificationFilter->Send(Filter);
  FScene->ChangedAll();
}

void TTavrelImageTransform::SetAlphaChannel(TAutoAlphaChannel Value) {
  if (FAlphaChannel == Value) return;
  FAlphaChannel = Value;
  FAppearance->FdAlphaMode->Send(std::string(AlphaModeName(Value)));
  FScene->ChangedAll();
}

void TTavrelImageTransform::SetMipmaps(bool Value) {
  if (FMipmaps == Value) return;
  FMipmaps = Value;
  FTextureProperties->FdGuiTexture->Send(!Value);
  FScene->ChangedAll();
}

// Passed on to the inner scene; the graph itself does not change, so nothing is rebuilt.
void TTavrelImageTransform::SetPreciseCollisions(bool Value) {
  if (FPreciseCollisions == Value) return;
  FPreciseCollisions = Value;
  FScene->SetPreciseCollisions(Value);
}

void TTavrelImageTransform::SetMaterial(TPrimitiveMaterial Value) {
  if (FMaterial == Value) return;
  FMaterial = Value;
  UpdateMaterial();
}

// The options belong to the inner scene, so they last as long as it does.
TTavrelRenderOptions* TTavrelImageTransform::RenderOptions() const { return FScene->RenderOptions(); }

// The comparison is exact, here and in the setters below, so even a tiny difference is applied
// while an equal value sends nothing.
void TTavrelImageTransform::SetPivot(const TVector2& Value) {
  if (TVector2::PerfectlyEquals(FPivot, Value)) return;
  FPivot = Value;
  UpdateQuad();
}

void TTavrelImageTransform::SetSize(const TVector2& Value) {
  if (TVector2::PerfectlyEquals(FSize, Value)) return;
  FSize = Value;
  UpdateQuad();
}

void TTavrelImageTransform::SetRepeatImage(const TVector2& Value) {
  if (TVector2::PerfectlyEquals(FRepeatImage, Value)) return;
  FRepeatImage = Value;
  UpdateQuad();
}

void TTavrelImageTransform::SetShift(const TVector2& Value) {
  if (TVector2::PerfectlyEquals(FShift, Value)) return;
  FShift = Value;
  UpdateQuad();
}

// Colour lives in the material, so the quad is left as it is.
void TTavrelImageTransform::SetColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FColor, Value)) return;
  FColor = Value;
  UpdateMaterial();
}

// Copying keeps the caller's changes away from the nodes that this component goes on editing
// through its own pointers.
TX3DNode* TTavrelImageTransform::InternalBuildNodeInside() {
  return FScene->RootNode() ? FScene->RootNode()->DeepCopy() : nullptr;
}

}  // namespace tavrel
