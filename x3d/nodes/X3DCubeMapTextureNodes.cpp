// Cube-map textures: six 2D sides, a DDS or KTX cube map, or one the renderer generates.
#include <algorithm>
#include <memory>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelCompositeImage.h"
#include "images/TavrelGPUCompressed.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/generated/X3DNodesCubeMapTexturing.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

TAVREL_X3D_HAND_NODE_DEFINE(TComposedCubeMapTextureNode, "ComposedCubeMapTexture")
TAVREL_X3D_HAND_NODE_DEFINE(TGeneratedCubeMapTextureNode, "GeneratedCubeMapTexture")
TAVREL_X3D_HAND_NODE_DEFINE(TImageCubeMapTextureNode, "ImageCubeMapTexture")

// ---------------------------------------------------------------------------------------------
// ComposedCubeMapTexture

bool TComposedCubeMapTextureNode::ReadsAlternativeName(const TX3DField& Field, std::string_view Name,
                                                       const TX3DVersion& Version) const {
  // Only the name for the file's major version matches; the minor version plays no part.
  return Field.NameForVersion(Version.Major) == Name;
}

// Succeeds only when all six sides hold a 2D texture whose image is not GPU-compressed. The first
// unusable side ends the loop, so on false FAlphaChannelData covers just the sides before it.
bool TComposedCubeMapTextureNode::LoadSides() {
  // The loop only raises this value, so without the reset a reload would keep the alpha of the
  // previous sides.
  FAlphaChannelData = acNone;
  for (TSFNode* Side : {FdBack, FdBottom, FdFront, FdLeft, FdRight, FdTop}) {
    auto* Texture = dynamic_cast<TAbstractTexture2DNode*>(Side->Value());
    // An empty side, another kind of node and a texture without an image end here with no warning.
    // The test must precede GetTextureImage below.
    if (!Texture || !Texture->IsTextureImage()) return false;
    if (Texture->GetTextureImage()->InheritsFrom(TGPUCompressedImage::StaticClass())) {
      LogWarning("VRML/X3D",
                 "ComposedCubeMapTexture cannot contain images compressed GPU-compression algorithms, as we have to "
                 "rotate images within, and we cannot do this (fast) with compressed textures");
      return false;
    }
    // std::max goes by the order of the enumerators: one side with a higher alpha mode sets it for
    // the whole cube.
    FAlphaChannelData = std::max(FAlphaChannelData, Texture->AlphaChannelData());
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// ImageCubeMapTexture

TCompositeImage* TImageCubeMapTextureNode::LoadImage() {
  // One object serves the URLs in turn; the first complete cube map wins and release() hands it to
  // the caller.
  auto Composite = std::make_unique<TCompositeImage>();
  const TTavrelStringList& Urls = FdUrl->Items();
  for (int32_t I = 0; I < Urls.Count(); ++I) {
    const std::string FullUrl = PathFromBaseUrl(Urls[I]);
    if (!TCompositeImage::MatchesMimeType(FullUrl)) {
      LogWarning("VRML/X3D", Format("Only composite (DDS, KTX...) format is supported for ImageCubeMapTexture node, "
                                    "but URL is \"%s\"",
                                    UrlForDisplay(FullUrl)));
      continue;
    }
    try {
      Composite->LoadFromFile(FullUrl);
      // The first image alone decides the alpha for the cube; the empty test keeps index 0 valid.
      FAlphaChannelData = Composite->Images.empty() ? acNone : Composite->Images[0]->AlphaChannel(5);
      if (Composite->CompositeType == ctCubeMap) {
        // 63 is 1 + 2 + 4 + 8 + 16 + 32, a bit for each of the six sides, so one absent side makes
        // the comparison fail.
        if (Composite->CubeMapSidesPresent() == 63) return Composite.release();
        LogWarning("VRML/X3D",
                   Format("Composite image \"%s\" given for ImageCubeMapTexture doesn't contain all cube map sides",
                          UrlForDisplay(FullUrl)));
      } else {
        LogWarning("VRML/X3D",
                   Format("Composite image \"%s\" given for ImageCubeMapTexture doesn't describe a cube map texture",
                          UrlForDisplay(FullUrl)));
      }
      // Drops the rejected images before the next URL is loaded into the same object.
      Composite->ClearImages();
    } catch (const std::exception& E) {
      // A failed load may leave some images behind. Catching inside the loop lets the remaining
      // URLs still be tried.
      Composite->ClearImages();
      LogWarning("VRML/X3D", Format("Error when loading composite file \"%s\": %s", UrlForDisplay(FullUrl), E.what()));
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// GeneratedCubeMapTexture

TGeneratedCubeMapTextureNode::TGeneratedCubeMapTextureNode(const std::string& Name, const std::string& BaseUrl)
    : TGeneratedCubeMapTextureNodeGen(Name, BaseUrl) {
  // Update and SetUpdate cast Parent() back to this class without a check, so the functionality
  // must be created with a node of this type.
  AddFunctionality(new TGenCubeMapGenTex(this));
}

TTextureUpdate TGeneratedCubeMapTextureNode::TGenCubeMapGenTex::Update() const {
  return UpdateOfField(*static_cast<TGeneratedCubeMapTextureNode*>(Parent())->FdUpdate);
}

void TGeneratedCubeMapTextureNode::TGenCubeMapGenTex::SetUpdate(TTextureUpdate Value) {
  SetUpdateOfField(*static_cast<TGeneratedCubeMapTextureNode*>(Parent())->FdUpdate, Value);
}

}  // namespace tavrel
