// 3D textures: loading and releasing their data; volumes glued from 2D slices, read from DDS
// or KTX files, or written in the node.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelCompositeImage.h"
#include "images/TavrelGPUCompressed.h"
#include "images/TavrelTextureImageCache.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesTexturing3D.h"

namespace tavrel {

// The info is a function-local static, so it is built on the first call and the parent's info is
// ready by then, whatever the order in which other files initialize their statics.
const TX3DNodeClassInfo& TAbstractTexture3DNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractTexture3DNode", &TAbstractTexture3DNodeGen::StaticClassInfo(), nullptr, "X3DTexture3DNode");
  return Info;
}

TAVREL_X3D_HAND_NODE_DEFINE(TComposedTexture3DNode, "ComposedTexture3D")
TAVREL_X3D_HAND_NODE_DEFINE(TImageTexture3DNode, "ImageTexture3D")
TAVREL_X3D_HAND_NODE_DEFINE(TPixelTexture3DNode, "PixelTexture3D")

// ---------------------------------------------------------------------------------------------
// Loading and releasing

TAbstractTexture3DNode::TAbstractTexture3DNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractTexture3DNodeGen(Name, BaseUrl) {}

// Unloading here goes through SetTextureLoaded, so a node that was not loaded releases nothing.
// Calls made from this destructor can't reach a subclass, whose part is already destroyed, so the
// release must work from this class's own fields.
TAbstractTexture3DNode::~TAbstractTexture3DNode() { SetTextureLoaded(false); }

// Loads or releases on a change of state; asking for the current state does nothing.
void TAbstractTexture3DNode::SetTextureLoaded(bool Value) {
  if (Value == FTextureLoaded) return;
  if (Value)
    LoadTextureData();
  else
    FreeTextureData();
  // Set after the work, whether or not the load produced an image: the loaders report most
  // failures with a warning and return normally. A failed load is therefore not tried again until
  // the node has been set to unloaded. An exception that leaves a loader skips this line and keeps
  // the old state.
  FTextureLoaded = Value;
}

// FTextureCache records where the data came from: it is set for an image referenced through the
// shared cache and null for one the node made itself. It has to reach the release call together
// with the image and is cleared only afterwards.
void TAbstractTexture3DNode::FreeTextureData() {
  ReleaseTextureImage(FTextureCache, FTextureImage, FTextureComposite);
  FTextureCache = nullptr;
}

// ---------------------------------------------------------------------------------------------
// ComposedTexture3D

void TComposedTexture3DNode::LoadTextureData() {
  const int32_t Count = static_cast<int32_t>(FdTexture->Count());
  if (Count == 0) {
    LogWarning("X3D", "ComposedTexture3D has no textures");
    return;
  }
  // Starts at acNone and is raised slice by slice. An early return below leaves FTextureImage
  // untouched, and the partly filled Result is freed by its unique_ptr.
  FAlphaChannelData = acNone;
  std::unique_ptr<TTavrelImage> Result;
  for (int32_t I = 0; I < Count; ++I) {
    auto* Slice = dynamic_cast<TAbstractTexture2DNode*>(FdTexture->Items(I));
    if (!Slice) {
      LogWarning("X3D", Format("ComposedTexture3D slice %d is not a valid 2D texture node", I));
      return;
    }
    TEncodedImage* Encoded = Slice->GetTextureImage();
    // A slice with no image to give ends the whole load without a warning here, since a volume
    // with a missing layer is not built.
    if (!Encoded || Encoded->IsEmpty()) return;
    if (Encoded->InheritsFrom(TGPUCompressedImage::StaticClass())) {
      LogWarning("X3D", Format("ComposedTexture3D slice %d is a GPU-compressed texture, not allowed (we need to be "
                               "able to glue 2D textures for 3D texture)",
                               I));
      return;
    }
    auto* Image = dynamic_cast<TTavrelImage*>(Encoded);
    if (!Image) return;
    // The volume takes the greatest value among its slices in the order of the enumeration, so one
    // slice above acNone is enough to raise the whole texture.
    FAlphaChannelData = std::max(FAlphaChannelData, Slice->AlphaChannelData());
    // The first slice decides class, width and height, and the depth is the number of slices.
    // Later slices must match all three, because their pixels are copied as raw bytes without
    // conversion.
    if (!Result) {
      try {
        Result = Image->ClassType().Create(Image->Width(), Image->Height(), static_cast<uint32_t>(Count));
      } catch (const std::exception& E) {
        LogWarning("X3D", Format("ComposedTexture3D cannot make its image: %s", E.what()));
        return;
      }
    } else if (Image->Width() != Result->Width() || Image->Height() != Result->Height() ||
               !(Image->ClassType() == Result->ClassType())) {
      LogWarning("X3D", Format("ComposedTexture3D slice %d doesn't have matching size/type (%d x %d of %s), all slices "
                               "must have the same size/type (first slice had %d x %d of %s)",
                               I, Image->Width(), Image->Height(), Image->ClassName(), Result->Width(),
                               Result->Height(), Result->ClassName()));
      return;
    }
    const size_t LayerBytes = size_t(Image->Width()) * Image->Height() * Image->PixelSize();
    if (LayerBytes != 0) std::memcpy(Result->PixelPtr(0, 0, static_cast<uint32_t>(I)), Image->PixelPtr(0, 0), LayerBytes);
  }
  FTextureImage = Result.release();
}

// ---------------------------------------------------------------------------------------------
// ImageTexture3D

void TImageTexture3DNode::LoadTextureData() {
  // The URLs are tried in order and the first that yields a volume wins. A failed or unsuitable
  // one gets a warning and the loop goes on; if none fits, the node is left without an image.
  const TTavrelStringList& Urls = FdUrl->Items();
  for (int32_t I = 0; I < Urls.Count(); ++I) {
    const std::string FullUrl = PathFromBaseUrl(Urls[I]);
    TTexturesVideosCache* Cache = SharedNodesCache();
    TEncodedImage* Image = nullptr;
    TCompositeImage* Composite = nullptr;
    TAutoAlphaChannel Alpha = acNone;
    try {
      if (Cache) {
        // Composite and Alpha are filled in by the call. The reference taken here is given back
        // through FreeTextureData.
        Image = Cache->TextureImage_IncReference(FullUrl, Composite, Alpha);
      } else {
        // Outside the node module's lifetime there is no shared cache: the node owns its data.
        std::unique_ptr<TCompositeImage> OwnComposite;
        std::unique_ptr<TEncodedImage> OwnImage = LoadImageForTexture(FullUrl, OwnComposite);
        // Computed while both unique_ptrs still own the data, so an exception here frees them;
        // ownership passes to the raw pointers only after the last step that may fail.
        Alpha = OwnImage->AlphaChannel(5);
        Image = OwnImage.release();
        Composite = OwnComposite.release();
      }
    } catch (const std::exception& E) {
      LogWarning("X3D", Format("Error when loading ImageTexture3D file \"%s\": %s", UrlForDisplay(FullUrl), E.what()));
      continue;
    }
    if (Composite && Composite->CompositeType == ctVolume) {
      FTextureImage = Image;
      FTextureComposite = Composite;
      FTextureCache = Cache;
      FAlphaChannelData = Alpha;
      return;
    }
    // Noted before the release below, after which Composite must not be relied on.
    const bool HadComposite = Composite != nullptr;
    FTextureImage = Image;
    FTextureComposite = Composite;
    FTextureCache = Cache;
    // The unsuitable image was put into the fields first so that it is released by the same path
    // as a normal unload, whether it is cached or owned.
    FreeTextureData();
    if (HadComposite)
      LogWarning("X3D", Format("Composite image \"%s\" given for ImageTexture3D doesn't describe a volume (3d) texture",
                               UrlForDisplay(FullUrl)));
    else
      LogWarning("X3D", Format("Only composite formats (DDS, KTX...) are supported for ImageTexture3D node, but URL is "
                               "\"%s\"",
                               UrlForDisplay(FullUrl)));
  }
}

// ---------------------------------------------------------------------------------------------
// PixelTexture3D

namespace {

// A count that may exceed 64 bits (a product of three 32-bit sizes), in decimal.
std::string Texture3DBigCountText(unsigned __int128 Value) {
  // Digits come out lowest first and are reversed at the end: 120 is collected as "021". The
  // do-while makes zero give "0" instead of an empty string.
  std::string Digits;
  do {
    Digits.push_back(static_cast<char>('0' + static_cast<int>(Value % 10)));
    Value /= 10;
  } while (Value != 0);
  std::reverse(Digits.begin(), Digits.end());
  return Digits;
}

}  // namespace

void TPixelTexture3DNode::LoadTextureData() {
  const TInt32List& Items = FdImage->ConstItems();
  const int64_t Count = Items.Count();
  if (Count < 4) {
    LogWarning("X3D", "PixelTexture3D.image has too few items (must have at least 4)");
    return;
  }
  const int32_t Components = Items[0], Width = Items[1], Height = Items[2], Depth = Items[3];
  if (Width < 0 || Height < 0 || Depth < 0) {
    LogWarning("X3D", Format("PixelTexture3D.image has a negative size (%d x %d x %d)", Width, Height, Depth));
    return;
  }
  // Three 31-bit sizes multiply to at most 93 bits: exact in 128 bits, compared before any
  // allocation with the values present.
  const unsigned __int128 Pixels =
      static_cast<unsigned __int128>(Width) * static_cast<uint32_t>(Height) * static_cast<uint32_t>(Depth);
  // Count is at least 4 here, so the subtraction can't go negative before the unsigned cast. A 2 x
  // 2 x 2 volume needs 8 values, hence 12 items; surplus items are accepted and ignored.
  if (Pixels > static_cast<unsigned __int128>(Count - 4)) {
    LogWarning("X3D", Format("PixelTexture3D.image has too few items, must have at least %s (= 4 + Width * Height * "
                             "Depth = 4 + %d * %d * %d)",
                             Texture3DBigCountText(Pixels + 4), Width, Height, Depth));
    return;
  }
  std::unique_ptr<TTavrelImage> Image;
  switch (Components) {
    // Zero components means no image, which is valid and gets no warning.
    case 0: return;
    case 1: Image = std::make_unique<TGrayscaleImage>(); break;
    case 2: Image = std::make_unique<TGrayscaleAlphaImage>(); break;
    case 3: Image = std::make_unique<TRGBImage>(); break;
    case 4: Image = std::make_unique<TRGBAlphaImage>(); break;
    default:
      LogWarning("X3D", "PixelTexture3D.image has invalid components count (must be between 0..4)");
      return;
  }
  try {
    Image->SetSize(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), static_cast<uint32_t>(Depth));
  } catch (const std::exception& E) {
    LogWarning("X3D", Format("PixelTexture3D.image is too large: %s", E.what()));
    return;
  }
  const size_t PixelCount = Image->PixelCount();
  // With a zero dimension there may be no item at index 4 and no pixel to address, so both
  // pointers are taken only when there are pixels.
  if (PixelCount != 0) {
    uint8_t* Dest = Image->PixelPtr(0, 0);
    const int32_t* Source = &Items[4];
    for (size_t I = 0; I < PixelCount; ++I, Dest += Components) {
      // Each item packs one pixel, highest used byte first: with 3 components 0xFF8000 becomes the
      // bytes FF, 80, 00. The unsigned cast keeps the bits of negative items, so -1 with 4
      // components is four bytes of FF.
      const auto Value = static_cast<uint32_t>(Source[I]);
      switch (Components) {
        case 1: StoreBigEndian8(Value, Dest); break;
        case 2: StoreBigEndian16(Value, Dest); break;
        case 3: StoreBigEndian24(Value, Dest); break;
        default: StoreBigEndian32(Value, Dest); break;
      }
    }
  }
  FAlphaChannelData = Image->AlphaChannel(5);
  FTextureImage = Image.release();
}

}  // namespace tavrel
