// Every loadable image file as a model: one flat, unlit, textured rectangle at z = 0 facing +Z,
// centred on the origin, as large in model units as the image (or the part of it that the URL's
// anchor chooses) is in pixels. The anchor settings "left", "bottom", "width" and "height"
// (pixels, any letter case) pick a part of the image, so one atlas gives several models:
// sheet.png#left:64,bottom:0,width:32,height:32.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "math/TavrelVectors.h"

namespace tavrel {

class TStream;
class TEncodedImage;
class TX3DRootNode;

// One load.
class TImageAsX3DModelLoader {
 public:
  // Decodes the image of MimeType; the image layer's errors pass through.
  TImageAsX3DModelLoader(TStream& Stream, const std::string& ABaseUrl, const std::string& MimeType);
  ~TImageAsX3DModelLoader();
  TImageAsX3DModelLoader(const TImageAsX3DModelLoader&) = delete;
  TImageAsX3DModelLoader& operator=(const TImageAsX3DModelLoader&) = delete;
  // The graph (owned by the caller); the image goes to its texture. Exception for an image
  // without pixels.
  TX3DRootNode* Load();

  std::unique_ptr<TEncodedImage> Image;
  // The URL unchanged, anchor included, and its form for messages.
  std::string BaseUrl;
  std::string DisplayUrl;
  int32_t Left = 0, Bottom = 0, Width = 0, Height = 0;
  TVector3 Coords[4];
  TVector2 TexCoords[4];

 private:
  void ReadAnchorSettings();
};

// The format's reader: the image type comes from BaseUrl's own MIME type (not from the type under
// which the registry chose the format); a type that no image format loads raises
// "Unsupported image MIME type ...".
TX3DRootNode* LoadImageAsNode(TStream& Stream, const std::string& BaseUrl);

// Registers the format (row 12 of the formats table): every MIME type and extension that the
// image layer loads, each once.
void RegisterImageModelFormat();

}  // namespace tavrel
