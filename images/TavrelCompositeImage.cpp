/*
 * Holds a set of related images (mipmap levels, cube map sides, volume slices) and moves them
 * between DDS or KTX streams and memory, with the DDS reading and writing done here. Loading
 * empties the old list, picks a handler by MIME type and lets it append images in file order; the
 * cube map lookup depends on that order. The DDS reader parses the header first, since it decides
 * how many images follow and how their pixels are decoded, and then consumes the stream strictly
 * forwards. DDS data has the top row first while images in memory keep the bottom row first, so
 * both directions reverse the rows. Two free functions adapt the composite to callers that want a
 * single image.
 */
#include "images/TavrelCompositeImage.h"

#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImagesInternal.h"

namespace tavrel {

using imagesinternal::AddSat;
using imagesinternal::MulSat;

// Consulted when a DDS file has FourCC DX10 but a DXGI format of zero: with this true the data is
// read as the type below, otherwise such a file is refused.
bool TCompositeImage::AutomaticCompression = false;
TTextureCompression TCompositeImage::AutomaticCompressionType = tcDxt1_RGB;

namespace {

// Translates between a TCubeMapSide and the position of that side in the file. It only exchanges 2
// and 3, so it is its own inverse and serves both directions; an edit that breaks this symmetry
// would need a second table.
const uint32_t SidePosition[6] = {0, 1, 3, 2, 4, 5};

// Never gives null: an unknown type raises EInvalidCompositeImage. The handler refers to
// Composite, so it must not outlive it.
std::unique_ptr<TCompositeFormatHandler> CreateHandler(TCompositeImage& Composite, const std::string& MimeType) {
  if (MimeType == "image/x-dds") return std::make_unique<TDDSHandler>(Composite);
  if (MimeType == "image/ktx") return std::make_unique<TKTXHandler>(Composite);
  throw EInvalidCompositeImage(Format("Cannot recognize composite image MIME type: %s", MimeType));
}

}  // namespace

// Image 0 is left alive when OwnsFirstImage is false, because somebody else holds it. The list is
// emptied in both cases, and OwnsFirstImage keeps its value.
void TCompositeImage::ClearImages() {
  for (size_t I = 0; I < Images.size(); ++I)
    if (I != 0 || OwnsFirstImage) delete Images[I];
  Images.clear();
}

// The old images go before the type is known, so an unrecognized type or a failed read does not
// bring them back. Images read before a failure stay in the list.
void TCompositeImage::LoadFromStream(TStream& Stream, const std::string& Url, std::string MimeType,
                                     TLoadImageOptions Options) {
  ClearImages();
  if (MimeType.empty()) MimeType = MimeTypeOfUrl(Url);
  std::unique_ptr<TCompositeFormatHandler> Handler = CreateHandler(*this, MimeType);
  Handler->LoadFromStream(Stream, Url);
  // This comes on top of the row reversal the DDS reader already does, so with this option the DDS
  // images end up with the top row first.
  if (Options.Contains(liFlipVertical))
    for (TEncodedImage* I : Images) I->FlipVertical();
}

void TCompositeImage::LoadFromFile(std::string Url, TLoadImageOptions Options) {
  // The URL is processed first because the MIME type is then derived from the processed form: the
  // empty type passed below makes LoadFromStream do that.
  Url = ProcessImageUrl(Url);
  // Without a forced memory stream a local file is read straight into the images (one copy);
  // the readers check every size against the stream's size, so any stream with a size works.
  std::unique_ptr<TStream> Stream = DownloadUrl(Url);
  LoadFromStream(*Stream, Url, "", Options);
}

void TCompositeImage::SaveToStream(TStream& Stream, const std::string& MimeType) {
  CreateHandler(*this, MimeType)->SaveToStream(Stream);
}

// With mipmaps each side occupies MipmapsCount consecutive entries: with 3 levels, the side at
// file position 2 has its level 1 at 2 * 3 + 1 = 7. The formula presumes that all six sides are in
// the list. Without mipmaps Level is ignored. The composite keeps its ownership of the image.
TEncodedImage* TCompositeImage::CubeMapImage(TCubeMapSide Side, uint32_t Level) const {
  const size_t Index = Mipmaps ? size_t(SidePosition[Side]) * MipmapsCount + Level : SidePosition[Side];
  if (Index >= Images.size())
    throw ERangeError(Format("List index (%d) out of bounds", uint64_t(Index)));
  return Images[Index];
}

// CubeMapSides has its bits in file order; the result has them in TCubeMapSide order. For example
// bit 2 alone (value 4) becomes bit 3 (value 8).
TCubeMapSides TCompositeImage::CubeMapSidesPresent() const {
  TCubeMapSides R = 0;
  for (int I = 0; I < 6; ++I)
    if (CubeMapSides & (1 << I)) R |= TCubeMapSides(1 << SidePosition[I]);
  return R;
}

// Decides from the URL alone; the data is not opened.
bool TCompositeImage::MatchesMimeType(const std::string& Url) {
  const std::string M = MimeTypeOfUrl(ProcessImageUrl(Url));
  return M == "image/x-dds" || M == "image/ktx";
}

// Gives the first image in file order: the largest mipmap level, or for a cube map the first side
// present. The whole file is still read, so an error in a later image fails the call.
std::unique_ptr<TEncodedImage> LoadComposite(TStream& Stream, const TImageClasses&, const std::string& MimeType) {
  TCompositeImage Composite;
  Composite.LoadFromStream(Stream, "", MimeType);
  if (Composite.Images.empty()) throw EInvalidCompositeImage("Composite image has no images");
  // Ownership of image 0 passes to the result. The flag is cleared only after loading has
  // succeeded and the list is known not to be empty, so until then the composite still owns
  // everything it read.
  Composite.OwnsFirstImage = false;
  return std::unique_ptr<TEncodedImage>(Composite.Images[0]);
}

// Wraps Image in a composite of one entry without copying it.
void SaveComposite(const TEncodedImage& Image, TStream& Stream, const std::string& MimeType) {
  TCompositeImage Composite;
  Composite.Width = Image.Width();
  Composite.Height = Image.Height();
  Composite.CompositeType = ctTexture;
  Composite.Mipmaps = false;
  Composite.MipmapsCount = 1;
  // The list takes non-const pointers. The DDS writer only reads the image and flips a copy where
  // it must; a handler that changed its images in place would alter the caller's const object.
  Composite.Images.push_back(const_cast<TEncodedImage*>(&Image));
  Composite.OwnsFirstImage = false;
  Composite.SaveToStream(Stream, MimeType);
}

// ---------------------------------------------------------------------------------------------
// DDS

namespace {

// The prefix tells the header field a flag belongs to: DDSD_ is for Flags, DDPF_ for the pixel
// format's Flags, DDSCAPS_ for Caps and DDSCAPS2_ for Caps2. The values are fixed by the DDS
// format.
enum : uint32_t {
  DDSD_CAPS = 0x1,
  DDSD_HEIGHT = 0x2,
  DDSD_WIDTH = 0x4,
  DDSD_PITCH = 0x8,
  DDSD_PIXELFORMAT = 0x1000,
  DDSD_MIPMAPCOUNT = 0x20000,
  DDSD_LINEARSIZE = 0x80000,
  DDSD_DEPTH = 0x800000,
  DDPF_ALPHAPIXELS = 0x1,
  DDPF_FOURCC = 0x4,
  DDPF_PALETTEINDEXED8 = 0x20,
  DDPF_RGB = 0x40,
  DDPF_LUMINANCE = 0x20000,
  DDSCAPS_COMPLEX = 0x8,
  DDSCAPS_MIPMAP = 0x400000,
  DDSCAPS2_CUBEMAP = 0x200,
  DDSCAPS2_VOLUME = 0x200000
};

// 32 bytes, starting at offset 72 of the header; the writer relies on the same offsets. The masks
// apply to a pixel taken as a little-endian number.
struct TDDSPixelFormat {
  uint32_t Size, Flags;
  char FourCC[4];
  uint32_t RGBBitCount, RMask, GMask, BMask, AMask;
};

// The 124 bytes that follow the magic, in file order. Fields may not be added, reordered or
// resized, since ParseHeader fills them by position.
struct TDDSHeader {
  uint32_t Size, Flags, Height, Width, PitchOrLinearSize, Depth, MipMapCount;
  uint32_t Reserved[11];
  TDDSPixelFormat PixelFormat;
  uint32_t Caps, Caps2, Caps3, Caps4, Reserved2;
};
// ParseHeader writes 31 words of 4 bytes over the struct, so padding or a changed field would put
// values in the wrong place.
static_assert(sizeof(TDDSHeader) == 124);

// Low byte first whatever the host's byte order: 0x20000 gives the bytes 00 00 02 00.
void PutLe32(uint8_t* P, uint32_t V) {
  for (int K = 0; K < 4; ++K) P[K] = uint8_t(V >> (8 * K));
}

// Each word is decoded as little-endian into host order. FourCC is text, so its bytes are copied
// again from offset 80 (72 + 8); otherwise a big-endian host would hold the letters reversed.
TDDSHeader ParseHeader(const uint8_t* B) {
  TDDSHeader H;
  uint32_t* Fields = reinterpret_cast<uint32_t*>(&H);
  for (int K = 0; K < 31; ++K) Fields[K] = Le32(B + 4 * K);
  std::memcpy(H.PixelFormat.FourCC, B + 80, 4);
  return H;
}

// Raises the stream's read error when fewer than Bytes are left: sizes from the header are
// checked against the data before anything is allocated.
void EnsureAvailable(TStream& Stream, uint64_t Bytes) {
  // A position past the end makes Left negative; that is tested before the cast, which would turn
  // it into a huge unsigned number.
  const int64_t Left = Stream.Size() - Stream.Position();
  if (Left < 0 || uint64_t(Left) < Bytes) throw EReadError("Stream read error");
}

// Keeps error messages printable: a zero byte becomes #0 and byte 200 becomes #200. The unsigned
// cast matters where char is signed, as 200 would otherwise be negative.
std::string CharToReadable(char C) {
  const uint8_t U = uint8_t(C);
  if (U < 32 || U >= 127) return Format("#%d", U);
  return std::string(1, C);
}

// One channel of a pixel, described by its bit mask. For the mask 0x07E0 LowBit is 5 and Span is
// 6, so the raw value runs from 0 to 63 before DDSChannelToByte turns it into a byte.
struct TChannel {
  uint32_t Mask = 0, LowBit = 0, Span = 0;
  void Init(uint32_t M) {
    Mask = M;
    // A zero mask means the channel is absent. The searches below need at least one set bit to
    // stop, so they must not run for it.
    if (!M) return;
    uint32_t Low = 0;
    while (!(M & (1u << Low))) ++Low;
    uint32_t High = 31;
    while (!(M & (1u << High))) --High;
    LowBit = Low;
    Span = High - Low + 1;
  }
  // An absent channel reads as 0.
  uint8_t Get(uint32_t P) const { return Mask ? DDSChannelToByte((P & Mask) >> LowBit, Span) : 0; }
};

// Reads one file in one pass. The composite, stream and URL are held by reference and must outlive
// the reader; LoadFromStream of the handler meets this by using a temporary.
class TDDSReader {
 public:
  TDDSReader(TCompositeImage& C, TStream& S, const std::string& Url) : Composite(C), Stream(S), Url(Url) {}

  // The order of reads follows the file: magic, header, the optional DX10 extension, then pixels.
  // Composite is filled in along the way, so a file refused midway leaves it partly updated.
  void Read() {
    uint8_t Magic[4];
    Stream.ReadBuffer(Magic, 4);
    CheckCondition(std::memcmp(Magic, "DDS ", 4) == 0,
                   "DDS file beginning (magic number) invalid, maybe this is not really a DDS file");
    uint8_t Raw[124];
    Stream.ReadBuffer(Raw, 124);
    H = ParseHeader(Raw);
    CheckCondition(H.Size == 124, "DDS header size incorrect");
    CheckCondition(H.Flags & DDSD_CAPS, "Missing DDSD_CAPS");
    CheckCondition(H.Flags & DDSD_HEIGHT, "Missing DDSD_HEIGHT");
    CheckCondition(H.Flags & DDSD_WIDTH, "Missing DDSD_WIDTH");
    CheckCondition(H.Flags & DDSD_PIXELFORMAT, "Missing DDSD_PIXELFORMAT");
    Composite.Height = H.Height;
    Composite.Width = H.Width;
    // The caps bit decides, not the count: a mipmap count in a header without this bit is ignored
    // and a single level is read.
    Composite.Mipmaps = (H.Caps & DDSCAPS_MIPMAP) != 0;
    if (Composite.Mipmaps) {
      CheckCondition(H.Flags & DDSD_MIPMAPCOUNT, "Missing DDSD_MIPMAPCOUNT, but caps indicate that this DDS image has mipmaps");
      CheckCondition(H.Caps & DDSCAPS_COMPLEX, "Missing DDSCAPS_COMPLEX, but caps indicate that this DDS image has mipmaps");
      Composite.MipmapsCount = H.MipMapCount;
      CheckCondition(Composite.MipmapsCount > 0, "Specified mipmaps, but mipmap count is zero");
      // A chain halves a side of at most 2^32 down to 1: more levels cannot be meant, and each
      // would cost an image object for a few bytes of data.
      if (Composite.MipmapsCount > 32)
        throw EInvalidDDS(Format("Invalid DDS mipmap count %d: a mipmap chain has at most 32 levels",
                                 Composite.MipmapsCount));
      // A chain of one level is the same as a plain image, so it is treated as one and escapes the
      // power of two test below.
      if (Composite.MipmapsCount == 1) Composite.Mipmaps = false;
    } else {
      Composite.MipmapsCount = 1;
    }
    Composite.Depth = 1;
    CheckCondition(!((H.Caps2 & DDSCAPS2_CUBEMAP) && (H.Caps2 & DDSCAPS2_VOLUME)),
                   "DDS capabilities indicate CUBEMAP and VOLUME texture at the same time");
    if (H.Caps2 & DDSCAPS2_CUBEMAP) {
      Composite.CompositeType = ctCubeMap;
      // Bits 10 to 15 of Caps2 are the six sides. A full cube map has 0xFE00 there: bit 9 is
      // DDSCAPS2_CUBEMAP itself and the shift leaves 63.
      Composite.CubeMapSides = TCubeMapSides((H.Caps2 >> 10) & 63);
      CheckCondition(Composite.CubeMapSides != 0, "DDS file is a cube map, but all six sides of the cube are missing");
    } else if (H.Caps2 & DDSCAPS2_VOLUME) {
      Composite.CompositeType = ctVolume;
      CheckCondition(H.Flags & DDSD_DEPTH, "Missing DDSD_DEPTH, but DDS is a VOLUME texture");
      // A volume without slices holds nothing: refused rather than read as images of no pixels.
      if (H.Depth == 0) throw EInvalidDDS("Invalid DDS volume texture: depth is 0");
      Composite.Depth = H.Depth;
    } else {
      Composite.CompositeType = ctTexture;
    }
    // Tolerated with a warning, unlike the same missing flag on an image with mipmaps, which is an
    // error above.
    if (Composite.CompositeType != ctTexture && !(H.Caps & DDSCAPS_COMPLEX))
      LogWarning("DDS image", "Missing DDSCAPS_COMPLEX, but caps indicate that this DDS image has cube map or volume");
    CheckCondition(H.PixelFormat.Size == 32, "Incorrect size of DDS pixel format record");

    const TDDSPixelFormat& PF = H.PixelFormat;
    // These 20 bytes lie between the header and the pixels, so they must be consumed here, once,
    // before any image is read. Their first word is the DXGI format.
    if ((PF.Flags & DDPF_FOURCC) && std::memcmp(PF.FourCC, "DX10", 4) == 0) {
      uint8_t Dx[20];
      Stream.ReadBuffer(Dx, 20);
      DxgiFormat = Le32(Dx);
    }

    if (Composite.Mipmaps && (!IsExactPowerOfTwo(Composite.Width) || !IsExactPowerOfTwo(Composite.Height))) {
      LogWarningFormat("",
                       "DDS image has mipmaps, but width or height are not a power of 2: %d x %d. We will ignore "
                       "these mipmaps, since we cannot determine their size",
                       Composite.Width, Composite.Height);
      // ReadLevels now reads only level 0. MipmapsCount keeps the number from the header, so code
      // must test Mipmaps before using the count.
      Composite.Mipmaps = false;
    }
    const uint32_t W = Composite.Width, Ht = Composite.Height;
    // Cube map data goes side by side, each with its whole mipmap chain, and CubeMapImage counts
    // on this order. A volume goes level by level, each with all its slices.
    switch (Composite.CompositeType) {
      case ctTexture: ReadLevels(W, Ht, 1, false); break;
      case ctCubeMap:
        for (int Side = 0; Side < 6; ++Side)
          if (Composite.CubeMapSides & (1 << Side)) ReadLevels(W, Ht, 1, false);
        break;
      case ctVolume: ReadLevels(W, Ht, Composite.Depth, true); break;
      default: throw EInternalError("CompositeType?");
    }
  }

 private:
  // Each side is halved, rounding down, but never below 1: an 8 x 2 image with 4 levels is read as
  // 8 x 2, 4 x 1, 2 x 1 and 1 x 1. HalveDepth is set for volumes, whose slices shrink in number
  // too.
  void ReadLevels(uint32_t W, uint32_t Ht, uint32_t D, bool HalveDepth) {
    if (!Composite.Mipmaps) {
      ReadImage(W, Ht, D, 0);
      return;
    }
    for (uint32_t L = 0; L < Composite.MipmapsCount; ++L) {
      ReadImage(W, Ht, D, L);
      W = std::max(W / 2, 1u);
      Ht = std::max(Ht / 2, 1u);
      if (HalveDepth) D = std::max(D / 2, 1u);
    }
  }

  // Reads the next image from the stream position and appends it to the composite, which takes
  // ownership. The order of the flag tests matters, as contradictory combinations are refused in
  // the branch of the flag found first.
  void ReadImage(uint32_t W, uint32_t Ht, uint32_t D, uint32_t Level) {
    const TDDSPixelFormat& PF = H.PixelFormat;
    std::unique_ptr<TEncodedImage> Image;
    if (PF.Flags & DDPF_RGB) {
      CheckCondition(!(PF.Flags & DDPF_FOURCC),
                     "Invalid DDS pixel format: both uncompressed (DDPF_RGB) and compressed (DDPF_FOURCC) flags specified");
      CheckCondition(!(PF.Flags & DDPF_PALETTEINDEXED8),
                     "Invalid DDS pixel format: both non-palette (DDPF_RGB) and palette (DDPF_PALETTEINDEXED8) flags "
                     "specified");
      Image = ReadUncompressed(ukRGB, W, Ht, D, Level);
    } else if (PF.Flags & DDPF_PALETTEINDEXED8) {
      CheckCondition(!(PF.Flags & DDPF_FOURCC),
                     "Invalid DDS pixel format: both uncompressed (palette, DDPF_PALETTEINDEXED8) and compressed "
                     "(DDPF_FOURCC) flags specified");
      throw EInvalidDDS(
          "TODO: Unsupported pixel format for DDS: palette images not supported now, please report with sample image");
    } else if (PF.Flags & DDPF_FOURCC) {
      Image = ReadFourCC(W, Ht, D, Level);
    } else if (PF.Flags & DDPF_LUMINANCE) {
      CheckCondition(PF.RMask != 0,
                     "Invalid DDS pixel format: luminance image (DDPF_LUMINANCE flag) specified, but Red mask is zero");
      CheckCondition((PF.RMask == PF.GMask && PF.RMask == PF.BMask) || (PF.GMask == 0 && PF.BMask == 0),
                     "Invalid DDS pixel format: luminance image (DDPF_LUMINANCE flag) specified, so Red = Green = Blue "
                     "masks should be equal or Green = Blue = should be zero, but they are not");
      Image = ReadUncompressed(ukLuminance, W, Ht, D, Level);
    } else {
      // Only a warning, because the masks still decide: the colour masks must be zero here, and
      // ReadUncompressed insists on a nonzero alpha mask.
      if (!(PF.Flags & DDPF_ALPHAPIXELS))
        LogWarning("DDS image",
                   "Invalid DDS pixel format: no flag specified, even not DDPF_ALPHAPIXELS. We will assume this is "
                   "alpha-only image, as GIMP-DDS plugin can write such files");
      CheckCondition(PF.RMask == 0 && PF.GMask == 0 && PF.BMask == 0,
                     "Invalid DDS pixel format: pure alpha image (only DDPF_ALPHAPIXELS flag) specified, but Red / "
                     "Green / Blue makss are not zero");
      Image = ReadUncompressed(ukAlpha, W, Ht, D, Level);
    }
    Image->SetURL(Url + "[subimage]");
    Composite.AddImage(std::move(Image));
  }

  // The code does not tell whether alpha is meant, so DXT1, PTC2 and PTC4 are read as their RGBA
  // variants. An image saved as tcDxt1_RGB therefore comes back as tcDxt1_RGBA.
  std::unique_ptr<TEncodedImage> ReadFourCC(uint32_t W, uint32_t Ht, uint32_t D, uint32_t Level) {
    const TDDSPixelFormat& PF = H.PixelFormat;
    // FourCC has no terminating zero, hence the comparison of exactly 4 bytes; the trailing space
    // in the code "ATC " counts.
    auto Is = [&](const char* S) { return std::memcmp(PF.FourCC, S, 4) == 0; };
    if (Is("DXT1")) return ReadCompressed(tcDxt1_RGBA, W, Ht, D, Level);
    if (Is("DXT3")) return ReadCompressed(tcDxt3, W, Ht, D, Level);
    if (Is("DXT5")) return ReadCompressed(tcDxt5, W, Ht, D, Level);
    if (Is("ATC ")) return ReadCompressed(tcATITC_RGB, W, Ht, D, Level);
    if (Is("ATCA")) return ReadCompressed(tcATITC_RGBA_ExplicitAlpha, W, Ht, D, Level);
    if (Is("ATCI")) return ReadCompressed(tcATITC_RGBA_InterpolatedAlpha, W, Ht, D, Level);
    if (Is("PTC2")) return ReadCompressed(tcPvrtc1_2bpp_RGBA, W, Ht, D, Level);
    if (Is("PTC4")) return ReadCompressed(tcPvrtc1_4bpp_RGBA, W, Ht, D, Level);
    if (Is("DX10")) {
      if (DxgiFormat == 0) {
        if (TCompositeImage::AutomaticCompression)
          return ReadCompressed(TCompositeImage::AutomaticCompressionType, W, Ht, D, Level);
        throw EInvalidDDS(
            "Unknown texture compression format in DDS: FourCC is DX10 and DxgiFormat is zero (unknown). You need to "
            "assign TCompositeImage.AutomaticCompression and TCompositeImage.AutomaticCompressionType in the engine "
            "to override this.");
      }
      // Read as four bytes per pixel straight into the RGBA image; the header's masks are not
      // consulted for this format.
      if (DxgiFormat == 28) {
        EnsureAvailable(Stream, RowsBytes(W, Ht, D, 4, RowPadding(Level, 4, W)));
        auto Image = std::make_unique<TRGBAlphaImage>(W, Ht, D);
        ReadDirect(*Image, RowPadding(Level, 4, W));
        return Image;
      }
      throw EInvalidDDS(Format(
          "Unsupported texture compression format in DDS: FourCC is DX10 and DxgiFormat is %d. Please report this "
          "(as Tavrel Game Engine issue), with the affected DDS file, we can possibly fix this DxgiFormat handling.",
          DxgiFormat));
    }
    // FourCC may hold a plain number instead of letters. It is tested as one first, since its
    // bytes would make a poor message as text.
    const uint32_t Number = Le32(reinterpret_cast<const uint8_t*>(PF.FourCC));
    if (Number >= 111 && Number <= 116)
      throw EInvalidDDS("Unsupported texture compression for DDS: FourCC indicates float texture, not supported yet");
    std::string Text;
    for (char C : PF.FourCC) Text += CharToReadable(C);
    throw EInvalidDDS("Unsupported texture compression for DDS: FourCC is \"" + Text + "\"");
  }

  // The amount to read is calculated from the dimensions and the compression; the size stated in
  // the header never controls it.
  std::unique_ptr<TEncodedImage> ReadCompressed(TTextureCompression C, uint32_t W, uint32_t Ht, uint32_t D,
                                                uint32_t Level) {
    EnsureAvailable(Stream, TextureCompressionDataSize(W, Ht, D, C));
    auto Image = std::make_unique<TGPUCompressedImage>(W, Ht, D, C);
    const uint32_t Linear = H.PitchOrLinearSize;
    // The stated size is compared for level 0 only, and 0 or all ones count as not given. A
    // mismatch is at most a warning.
    if ((H.Flags & DDSD_LINEARSIZE) && Linear != 0 && Linear != 0xFFFFFFFFu && Level == 0 &&
        Image->Size() != Linear) {
      // These ranges depend on the order of the TTextureCompression enumerators: the DXT types
      // must come first, up to tcDxt5, and the PVRTC1 types must be adjacent.
      const bool Dxt = C <= tcDxt5;
      const bool Pvrtc1 = C >= tcPvrtc1_4bpp_RGB && C <= tcPvrtc1_2bpp_RGBA;
      if (Dxt || (Pvrtc1 && !Composite.Mipmaps))
        LogWarning("DDS", Format("Incorrect size for GPU compressed texture (DDS says %d, calculated should be %d, "
                                 "compression is %s)",
                                 Linear, Image->Size(), TextureCompressionToString(C)));
    }
    Stream.ReadBuffer(Image->RawPixels(), Image->Size());
    Image->FlipVertical();
    return Image;
  }

  enum TUncompressedKind { ukRGB, ukLuminance, ukAlpha };

  // Bytes to skip after each row, from the pitch in the header. A pitch of 16 with 5 pixels of 3
  // bytes gives 16 - 15 = 1. The pitch describes level 0, so smaller levels are taken as tightly
  // packed, and a pitch shorter than the row counts as no padding.
  uint32_t RowPadding(uint32_t Level, uint32_t BytesPerPixel, uint32_t W) const {
    if (Level != 0 || !(H.Flags & DDSD_PITCH) || H.PitchOrLinearSize == 0) return 0;
    const int64_t P = int64_t(H.PitchOrLinearSize) - int64_t(W) * BytesPerPixel;
    return P > 0 ? uint32_t(P) : 0;
  }

  // Bytes of D slices of Ht rows of W pixels of B bytes, each row followed by Padding bytes.
  static uint64_t RowsBytes(uint32_t W, uint32_t Ht, uint32_t D, uint32_t B, uint32_t Padding) {
    // For 5 pixels of 3 bytes with 1 byte of padding, 4 rows and 2 slices this is (15 + 1) * 4 * 2
    // = 128.
    return MulSat(MulSat(AddSat(uint64_t(W) * B, Padding), Ht), D);
  }

  // Skips the padding after a row; it was checked to be in the stream.
  void SkipPadding(uint32_t Padding) {
    if (Padding) Stream.Seek(Padding, soCurrent);
  }

  // Usable only when a pixel in the file has the same bytes, in the same order, as one in Image,
  // except for a red and blue exchange done afterwards. The first row of the file goes to the
  // highest Y.
  void ReadDirect(TTavrelImage& Image, uint32_t Padding) {
    const size_t RowBytes = size_t(Image.PixelSize()) * Image.Width();
    for (uint32_t Z = 0; Z < Image.Depth(); ++Z)
      for (uint32_t Y = Image.Height(); Y-- > 0;) {
        Stream.ReadBuffer(Image.RowPtr(Y, Z), int64_t(RowBytes));
        SkipPadding(Padding);
      }
  }

  // Needs pixels of at least 3 bytes; the alpha of a 4-byte pixel stays in place.
  static void SwapRedBlue(TTavrelImage& Image) {
    const uint32_t PS = Image.PixelSize();
    uint8_t* P = static_cast<uint8_t*>(Image.RawPixels());
    const size_t N = Image.PixelCount();
    for (size_t I = 0; I < N; ++I, P += PS) std::swap(P[0], P[2]);
  }

  // Common layouts are read a row at a time directly into the image. Anything else falls through
  // to the loop at the end, which extracts every channel by its mask into the image already
  // created for the kind.
  std::unique_ptr<TEncodedImage> ReadUncompressed(TUncompressedKind Kind, uint32_t W, uint32_t Ht, uint32_t D,
                                                  uint32_t Level) {
    const TDDSPixelFormat& PF = H.PixelFormat;
    CheckCondition(PF.RGBBitCount % 8 == 0,
                   "Invalid DDS pixel format: only RGBBitCount being multiple of 8 is supported. Please report with "
                   "sample image");
    // Zero passes the multiple of 8 test above, so it needs a check of its own.
    CheckCondition(PF.RGBBitCount != 0, "Invalid DDS pixel format: RGBBitCount must be non-zero");
    const uint32_t B = PF.RGBBitCount / 8;
    const uint32_t Padding = RowPadding(Level, B, W);
    const bool Alpha = (PF.Flags & DDPF_ALPHAPIXELS) != 0;
    if (Alpha && Kind != ukAlpha)
      CheckCondition(PF.AMask != 0,
                     "Invalid DDS pixel format: alpha channel flag specified (DDPF_ALPHAPIXELS), but alpha mask is zero");
    if (Kind == ukAlpha)
      CheckCondition(PF.AMask != 0, "Invalid DDS pixel format: pure alpha expected, but alpha mask is zero");
    // The rows must be in the file before the image is allocated.
    EnsureAvailable(Stream, RowsBytes(W, Ht, D, B, Padding));
    // The masks are for a little-endian number, so red at 0xFF0000 is the third byte: the file has
    // blue, green, red and needs SwapRedBlue. In the Rgb layout below red comes first and no
    // exchange is needed.
    const auto Bgr = [&](uint32_t Count) {
      return PF.RGBBitCount == Count && PF.RMask == 0xFF0000 && PF.GMask == 0xFF00 && PF.BMask == 0xFF;
    };
    const auto Rgb = [&](uint32_t Count) {
      return PF.RGBBitCount == Count && PF.RMask == 0xFF && PF.GMask == 0xFF00 && PF.BMask == 0xFF0000;
    };
    std::unique_ptr<TTavrelImage> Image;
    if (Kind == ukRGB && Alpha) {
      Image = std::make_unique<TRGBAlphaImage>(W, Ht, D);
      if (Bgr(32) && PF.AMask == 0xFF000000u) {
        ReadDirect(*Image, Padding);
        SwapRedBlue(*Image);
        return Image;
      }
      if (Rgb(32) && PF.AMask == 0xFF000000u) {
        ReadDirect(*Image, Padding);
        return Image;
      }
    } else if (Kind == ukRGB) {
      Image = std::make_unique<TRGBImage>(W, Ht, D);
      if (Bgr(24)) {
        ReadDirect(*Image, Padding);
        SwapRedBlue(*Image);
        return Image;
      }
      if (Rgb(24)) {
        ReadDirect(*Image, Padding);
        return Image;
      }
    } else if (Kind == ukLuminance && Alpha) {
      Image = std::make_unique<TGrayscaleAlphaImage>(W, Ht, D);
      // Green and blue need no test: ReadImage has made sure that they equal the red mask or are
      // zero.
      if (PF.RGBBitCount == 16 && PF.AMask == 0xFF00 && PF.RMask == 0xFF) {
        ReadDirect(*Image, Padding);
        return Image;
      }
    } else if (Kind == ukLuminance) {
      Image = std::make_unique<TGrayscaleImage>(W, Ht, D);
      if (PF.RGBBitCount == 8 && PF.RMask == 0xFF) {
        ReadDirect(*Image, Padding);
        return Image;
      }
    } else if (Kind == ukAlpha) {
      Image = std::make_unique<TGrayscaleAlphaImage>(W, Ht, D);
    } else {
      throw EInternalError("UncompressedType?");
    }
    // The loop below collects a pixel in a uint32_t, so it cannot take more than 4 bytes.
    if (B > 4)
      throw EInvalidDDS(Format("Unsupported DDS pixel format: more than 32 bits per pixel (RGBitCount is %d). Please "
                               "report with sample image",
                               PF.RGBBitCount));
    TChannel R, G, Bl, A;
    uint32_t LuminanceMask = PF.RMask;
    // The bits a pixel really has: 0xFFFF for 2 bytes. Four bytes are handled apart because
    // shifting a 32-bit value by 32 is undefined.
    const uint32_t PixelMask = B >= 4 ? 0xFFFFFFFFu : (1u << (8 * B)) - 1;
    // Some writers put the luminance mask of a narrow pixel in its top byte (0xFF000000 for 8
    // bits): the gray is then the pixel's bits outside the alpha mask.
    if (Kind == ukLuminance && !(LuminanceMask & PixelMask)) LuminanceMask = PixelMask & ~(Alpha ? PF.AMask : 0);
    // With 8 bits and the mask 0xFF000000, LuminanceMask is now 0xFF. With 16 bits, that same mask
    // and alpha 0xFF00, it is 0xFFFF without 0xFF00, again 0xFF.
    R.Init(Kind == ukLuminance ? LuminanceMask : PF.RMask);
    G.Init(PF.GMask);
    Bl.Init(PF.BMask);
    A.Init(PF.AMask);
    if (Image->IsEmpty()) return Image;
    std::vector<uint8_t> Row(size_t(W) * B);
    const uint32_t PS = Image->PixelSize();
    for (uint32_t Z = 0; Z < D; ++Z)
      for (uint32_t Y = Ht; Y-- > 0;) {
        Stream.ReadBuffer(Row.data(), int64_t(Row.size()));
        SkipPadding(Padding);
        uint8_t* Out = Image->RowPtr(Y, Z);
        for (uint32_t X = 0; X < W; ++X, Out += PS) {
          uint32_t P = 0;
          // Builds the number the masks refer to, low byte first: the bytes E0 07 give 0x07E0.
          for (uint32_t K = 0; K < B; ++K) P |= uint32_t(Row[size_t(X) * B + K]) << (8 * K);
          // The pixel size identifies the image class chosen above: 4 is RGB with alpha, 3 is RGB,
          // 2 is gray with alpha and 1 is gray.
          switch (PS) {
            case 4:
              Out[0] = R.Get(P);
              Out[1] = G.Get(P);
              Out[2] = Bl.Get(P);
              Out[3] = A.Get(P);
              break;
            case 3:
              Out[0] = R.Get(P);
              Out[1] = G.Get(P);
              Out[2] = Bl.Get(P);
              break;
            case 2:
              // An alpha-only file has no colour, so its gray is set to white and only the alpha
              // varies.
              Out[0] = Kind == ukAlpha ? 255 : R.Get(P);
              Out[1] = A.Get(P);
              break;
            default: Out[0] = R.Get(P); break;
          }
        }
      }
    return Image;
  }

  TCompositeImage& Composite;
  TStream& Stream;
  const std::string& Url;
  TDDSHeader H{};
  uint32_t DxgiFormat = 0;
};

}  // namespace

void TDDSHandler::LoadFromStream(TStream& Stream, const std::string& Url) { TDDSReader(Composite, Stream, Url).Read(); }

// The header describes the pixel format of Images[0] alone, so the other images must have the same
// class and compression. The magic is written before the composite is checked, so it is already in
// the stream when an exception is raised.
void TDDSHandler::SaveToStream(TStream& Stream) {
  Stream.WriteBuffer("DDS ", 4);
  // Starts as zeros, so reserved and inapplicable fields need no writing. The numbers added to Raw
  // are the byte offsets of the TDDSHeader fields.
  uint8_t Raw[124] = {};
  uint32_t Flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT, Caps = 0, Caps2 = 0;
  PutLe32(Raw + 0, 124);
  PutLe32(Raw + 8, Composite.Height);
  PutLe32(Raw + 12, Composite.Width);
  if (Composite.Mipmaps) {
    Caps = DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    Flags |= DDSD_MIPMAPCOUNT;
    PutLe32(Raw + 24, Composite.MipmapsCount);
  }
  switch (Composite.CompositeType) {
    case ctCubeMap:
      Caps |= DDSCAPS_COMPLEX;
      // The reverse of the reader's shift: all six sides, 63, give 0xFC00, and with the cube map
      // flag 0xFE00.
      Caps2 = DDSCAPS2_CUBEMAP | (uint32_t(Composite.CubeMapSides & 63) << 10);
      break;
    case ctVolume:
      Caps |= DDSCAPS_COMPLEX;
      Caps2 = DDSCAPS2_VOLUME;
      Flags |= DDSD_DEPTH;
      PutLe32(Raw + 20, Composite.Depth);
      break;
    case ctTexture: break;
    default: throw EInternalError("CompositeType");
  }
  if (Composite.Images.empty()) throw Exception("Cannot save an empty composite image to DDS file");
  const TEncodedImage* First = Composite.Images[0];
  uint32_t PFFlags = 0, BitCount = 0, RM = 0, GM = 0, BM = 0, AM = 0;
  char FourCC[4] = {0, 0, 0, 0};
  if (const auto* I = dynamic_cast<const TTavrelImage*>(First)) {
    // Rows are written without padding, so the pitch is exactly one row: 15 for 5 RGB pixels.
    // RowPadding then gives 0 on reading.
    PutLe32(Raw + 16, I->PixelSize() * Composite.Width);
    Flags |= DDSD_PITCH;
    const TImageClass& C = I->ClassType();
    // The class must match exactly; an image of a derived class ends in the exception below.
    if (C == TGrayscaleImage::StaticClass()) {
      PFFlags = 0x20000, BitCount = 8, RM = GM = BM = 0xFF;
    } else if (C == TGrayscaleAlphaImage::StaticClass()) {
      PFFlags = 0x20001, BitCount = 16, RM = GM = BM = 0xFF, AM = 0xFF00;
    } else if (C == TRGBImage::StaticClass()) {
      // Red is in the lowest byte, as in memory, so the rows can be written unchanged and the
      // reader takes its direct path without exchanging channels.
      PFFlags = 0x40, BitCount = 24, RM = 0xFF, GM = 0xFF00, BM = 0xFF0000;
    } else if (C == TRGBAlphaImage::StaticClass()) {
      PFFlags = 0x41, BitCount = 32, RM = 0xFF, GM = 0xFF00, BM = 0xFF0000, AM = 0xFF000000u;
    } else {
      throw Exception(Format("Unable to save image class %s to DDS image", I->ClassName()));
    }
  } else if (const auto* G = dynamic_cast<const TGPUCompressedImage*>(First)) {
    PutLe32(Raw + 16, G->Size());
    Flags |= DDSD_LINEARSIZE;
    PFFlags = DDPF_FOURCC;
    const char* Code = nullptr;
    switch (G->Compression()) {
      case tcDxt1_RGB:
      case tcDxt1_RGBA: Code = "DXT1"; break;
      case tcDxt3: Code = "DXT3"; break;
      case tcDxt5: Code = "DXT5"; break;
      case tcPvrtc1_4bpp_RGB:
      case tcPvrtc1_4bpp_RGBA: Code = "PTC4"; break;
      case tcPvrtc1_2bpp_RGB:
      case tcPvrtc1_2bpp_RGBA: Code = "PTC2"; break;
      case tcATITC_RGB: Code = "ATC "; break;
      case tcATITC_RGBA_ExplicitAlpha: Code = "ATCA"; break;
      case tcATITC_RGBA_InterpolatedAlpha: Code = "ATCI"; break;
      default:
        throw EImageSaveError(Format("When saving DDS: Cannot save to DDS with compression %s",
                                     TextureCompressionToString(G->Compression())));
    }
    std::memcpy(FourCC, Code, 4);
  } else {
    throw Exception(Format("Cannot save image class %s to DDS file", First->ClassName()));
  }
  // Written only now because the branches above still add the depth, pitch or linear size flag.
  PutLe32(Raw + 4, Flags);
  PutLe32(Raw + 72, 32);
  PutLe32(Raw + 76, PFFlags);
  std::memcpy(Raw + 80, FourCC, 4);
  PutLe32(Raw + 84, BitCount);
  PutLe32(Raw + 88, RM);
  PutLe32(Raw + 92, GM);
  PutLe32(Raw + 96, BM);
  PutLe32(Raw + 100, AM);
  PutLe32(Raw + 104, Caps);
  PutLe32(Raw + 108, Caps2);
  Stream.WriteBuffer(Raw, 124);
  // The list order is the file order the reader expects, so the images go out one after another
  // with nothing between them.
  for (const TEncodedImage* E : Composite.Images) {
    if (const auto* I = dynamic_cast<const TTavrelImage*>(E)) {
      const size_t RowBytes = size_t(I->PixelSize()) * I->Width();
      // Mirrors ReadDirect: the highest Y is written first, which puts the top row at the start.
      for (uint32_t Z = 0; Z < I->Depth(); ++Z)
        for (uint32_t Y = I->Height(); Y-- > 0;) Stream.WriteBuffer(I->RowPtr(Y, Z), int64_t(RowBytes));
    } else {
      // Flipping works in place, so it is done on a copy: the composite's image, which may belong
      // to the caller of SaveComposite, must stay as it was.
      std::unique_ptr<TEncodedImage> Copy = E->CreateCopy();
      Copy->FlipVertical();
      Stream.WriteBuffer(Copy->RawPixels(), Copy->Size());
    }
  }
}

}  // namespace tavrel
