/*
 * Builds a textured rectangle from one decoded image. LoadImageAsNode takes the MIME type from the
 * URL and creates the loader, whose constructor decodes the stream; Load then reads the anchor
 * into the pixel fields, derives corners and texture coordinates from them, and links the nodes.
 * Load gives the image away to the texture, so a loader object serves a single Load call.
 */
#include "loaders/formats/X3DLoadInternalImage.h"

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

TImageAsX3DModelLoader::TImageAsX3DModelLoader(TStream& Stream, const std::string& ABaseUrl,
                                               const std::string& MimeType)
    : Image(LoadEncodedImage(Stream, MimeType, TImageClasses())),
      BaseUrl(ABaseUrl),
      DisplayUrl(UrlForDisplay(ABaseUrl)) {}

// Defined here because the header only forward-declares TEncodedImage, and the unique_ptr needs
// the complete type to delete it.
TImageAsX3DModelLoader::~TImageAsX3DModelLoader() = default;

void TImageAsX3DModelLoader::ReadAnchorSettings() {
  TStringStringMap Settings;
  UrlAnchorToSettings(BaseUrl, Settings);
  for (const auto& [Name, Value] : Settings) {
    // Only the name is lowered. A value that is no integer raises the conversion error and ends
    // the load, while an unknown name just logs a warning.
    const std::string L = LowerCase(Name);
    if (L == "left")
      Left = FormatTokenToInt(Value);
    else if (L == "bottom")
      Bottom = FormatTokenToInt(Value);
    else if (L == "width")
      Width = FormatTokenToInt(Value);
    else if (L == "height")
      Height = FormatTokenToInt(Value);
    else
      LogWarning("LoadNode(Image)", Format("Unknown setting (%s) in \"%s\" anchor.", Name, DisplayUrl));
  }
}

TX3DRootNode* TImageAsX3DModelLoader::Load() {
  // Texture coordinates are pixels divided by the image size: an image without pixels has none.
  if (Image->Width() == 0 || Image->Height() == 0)
    throw EImageLoadError(Format("Image \"%s\" has no pixels (size %dx%d), it cannot be shown as a model", DisplayUrl,
                                 Image->Width(), Image->Height()));
  // Held by a unique_ptr until the return, so that an exception on the way, for instance from a
  // bad anchor number, frees the root.
  std::unique_ptr<TX3DRootNode> Root(NewLoadedModelRoot(BaseUrl));
  // Zero stands for "not given": a width or height still 0 after the anchor is read becomes the
  // full image size, also when the anchor says 0 itself.
  Left = Bottom = Width = Height = 0;
  ReadAnchorSettings();
  if (Width == 0) Width = static_cast<int32_t>(Image->Width());
  if (Height == 0) Height = static_cast<int32_t>(Image->Height());

  // The halves are taken in floating point, so odd sizes stay centred: a width of 33 runs from
  // -16.5 to 16.5.
  const float X0 = -static_cast<float>(Width) / 2, X1 = static_cast<float>(Width) / 2;
  const float Y0 = -static_cast<float>(Height) / 2, Y1 = static_cast<float>(Height) / 2;
  Coords[0] = TVector3(X0, Y0, 0);
  Coords[1] = TVector3(X1, Y0, 0);
  Coords[2] = TVector3(X1, Y1, 0);
  Coords[3] = TVector3(X0, Y1, 0);
  // Texture coordinates are fractions of the whole image: left 64 and width 32 in an image 256
  // pixels wide give 64 / 256 = 0.25 to 96 / 256 = 0.375. The sums are made in double because Left
  // + Width could overflow int32_t.
  const double IW = Image->Width(), IH = Image->Height();
  const float ULeft = static_cast<float>(Left / IW);
  const float URight = static_cast<float>((static_cast<double>(Left) + Width) / IW);
  const float VBottom = static_cast<float>(Bottom / IH);
  const float VTop = static_cast<float>((static_cast<double>(Bottom) + Height) / IH);
  TexCoords[0] = TVector2(ULeft, VBottom);
  TexCoords[1] = TVector2(URight, VBottom);
  TexCoords[2] = TVector2(URight, VTop);
  TexCoords[3] = TVector2(ULeft, VTop);

  auto* Shape = new TShapeNode(std::string(), BaseUrl);
  Root->FdChildren->Add(Shape);
  auto* Appearance = new TAppearanceNode(std::string(), BaseUrl);
  Shape->FdAppearance->SetValue(Appearance);
  Appearance->FdMaterial->SetValue(new TUnlitMaterialNode(std::string(), BaseUrl));
  auto* Texture = new TImageTextureNode(std::string(), BaseUrl);
  Appearance->FdTexture->SetValue(Texture);
  Texture->SetTextureImage(Image.release(), true, BaseUrl);
  auto* Properties = new TTexturePropertiesNode(std::string(), BaseUrl);
  Texture->FdTextureProperties->SetValue(Properties);
  Properties->FdMagnificationFilter->SetValue("DEFAULT");
  Properties->FdMinificationFilter->SetValue("DEFAULT");
  // A chosen part may reach past the image, giving coordinates outside 0 to 1; clamping repeats
  // the border pixels there instead of wrapping to the opposite side.
  Properties->FdBoundaryModeS->SetValue("CLAMP_TO_EDGE");
  Properties->FdBoundaryModeT->SetValue("CLAMP_TO_EDGE");
  Properties->FdGuiTexture->SetValue(true);

  auto* Triangles = new TIndexedTriangleSetNode(std::string(), BaseUrl);
  Shape->FdGeometry->SetValue(Triangles);
  // Corners run counter-clockwise seen from +Z, starting at the lower left; both triangles keep
  // that order and share the diagonal from corner 0 to corner 2.
  Triangles->FdIndex->Items().AssignArray({0, 1, 2, 0, 2, 3});
  Triangles->FdSolid->SetValue(false);
  auto* Coordinate = new TCoordinateNode("coord", BaseUrl);
  Triangles->FdCoord->SetValue(Coordinate);
  Coordinate->FdPoint->Items().AddArray(Coords, 4);
  auto* TexCoordinate = new TTextureCoordinateNode("texcoord", BaseUrl);
  Triangles->FdTexCoord->SetValue(TexCoordinate);
  TexCoordinate->FdPoint->Items().AddArray(TexCoords, 4);
  return Root.release();
}

TX3DRootNode* LoadImageAsNode(TStream& Stream, const std::string& BaseUrl) {
  const std::string MimeType = MimeTypeOfUrl(BaseUrl);
  // Uses the same two flags as RegisterImageModelFormat, so a type is judged here by the same
  // choice as at registration.
  if (!IsImageMimeType(MimeType, true, false))
    throw Exception(Format("Unsupported image MIME type \"%s\" for loading image \"%s\"", MimeType, BaseUrl));
  TImageAsX3DModelLoader Loader(Stream, BaseUrl, MimeType);
  return Loader.Load();
}

void RegisterImageModelFormat() {
  TTavrelStringList MimeTypes, Extensions;
  AddImageMimeTypes(MimeTypes, true, false);
  AddImageExtensions(Extensions, true, false);
  std::vector<std::string> Mimes, Exts;
  for (int32_t I = 0; I < MimeTypes.Count(); ++I) Mimes.push_back(MimeTypes[I]);
  for (int32_t I = 0; I < Extensions.Count(); ++I) Exts.push_back(Extensions[I]);
  RegisterLoaderModelFormat(12, std::move(Mimes), "Images", std::move(Exts), &LoadImageAsNode, true);
}

}  // namespace tavrel
