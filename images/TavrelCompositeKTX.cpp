// KTX 1.1 files.
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "images/TavrelCompositeImage.h"
#include "images/TavrelImagesInternal.h"

namespace tavrel {

using imagesinternal::MulSat;

bool KtxDebugLog = false;

namespace {

// Compared in full before any header number is read, and written unchanged by SaveToStream. It is
// handled as bytes, so the byte order of the file does not affect it.
const uint8_t KtxIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

enum : uint32_t {
  GL_UNSIGNED_BYTE = 0x1401, GL_UNSIGNED_SHORT = 0x1403, GL_FLOAT = 0x1406, GL_HALF_FLOAT = 0x140B,
  GL_RED = 0x1903, GL_RGB = 0x1907, GL_RGBA = 0x1908, GL_LUMINANCE = 0x1909, GL_LUMINANCE8 = 0x8040,
  GL_RG = 0x8227, GL_RG8 = 0x822B, GL_RGB8 = 0x8051, GL_SRGB8 = 0x8C41, GL_RGBA8 = 0x8058, GL_SRGB8_ALPHA8 = 0x8C43,
  GL_BGR = 0x80E0, GL_BGRA = 0x80E1, GL_RED_INTEGER = 0x8D94, GL_R16UI = 0x8234, GL_R16 = 0x822A,
  GL_RG_INTEGER = 0x8228, GL_RG16UI = 0x823A, GL_RG16 = 0x822C, GL_RGB_INTEGER = 0x8D98, GL_RGB16UI = 0x8D77,
  GL_RGB16 = 0x8054, GL_RGBA_INTEGER = 0x8D99, GL_RGBA16UI = 0x8D76, GL_RGBA16 = 0x805B, GL_R32F = 0x822E,
  GL_RG32F = 0x8230, GL_RGB32F = 0x8815, GL_RGBA32F = 0x8814
};

// How samples get from the file into the image: skStored keeps the bytes as they are, skSwapRB
// exchanges components 0 and 2 of each pixel after reading, and sk16ToFloat turns 16-bit samples
// into floats. With sk16ToFloat a row in the file is therefore smaller than the same row in
// memory.
enum TSampleKind { skStored, skSwapRB, sk16ToFloat };

struct TUncompressedFormat {
  uint32_t Type, TypeSize, Format, InternalFormat, BaseFormat;
  const TImageClass& (*Class)();
  TSampleKind Kind;
};

// A file is readable as uncompressed only when its five header numbers all equal those of one row,
// so sized and unsized internal formats need separate rows. The sRGB rows use the same class and
// kind as the linear ones: their bytes are stored without any colour conversion.
const TUncompressedFormat UncompressedFormats[] = {
    {GL_UNSIGNED_BYTE, 1, GL_LUMINANCE, GL_LUMINANCE8, GL_LUMINANCE, &TGrayscaleImage::StaticClass, skStored},
    {GL_UNSIGNED_BYTE, 1, GL_RG, GL_RG8, GL_RG, &TGrayscaleAlphaImage::StaticClass, skStored},
    {GL_UNSIGNED_BYTE, 1, GL_RGB, GL_RGB, GL_RGB, &TRGBImage::StaticClass, skStored},
    {GL_UNSIGNED_BYTE, 1, GL_RGB, GL_RGB8, GL_RGB, &TRGBImage::StaticClass, skStored},
    {GL_UNSIGNED_BYTE, 1, GL_RGB, GL_SRGB8, GL_RGB, &TRGBImage::StaticClass, skStored},
    {GL_UNSIGNED_BYTE, 1, GL_RGBA, GL_RGBA, GL_RGBA, &TRGBAlphaImage::StaticClass, skStored},
    {GL_UNSIGNED_BYTE, 1, GL_RGBA, GL_RGBA8, GL_RGBA, &TRGBAlphaImage::StaticClass, skStored},
    {GL_UNSIGNED_BYTE, 1, GL_RGBA, GL_SRGB8_ALPHA8, GL_RGBA, &TRGBAlphaImage::StaticClass, skStored},
    {GL_UNSIGNED_BYTE, 1, GL_BGRA, GL_BGRA, GL_BGRA, &TRGBAlphaImage::StaticClass, skSwapRB},
    {GL_UNSIGNED_BYTE, 1, GL_BGR, GL_BGR, GL_BGR, &TRGBImage::StaticClass, skSwapRB},
    {GL_UNSIGNED_SHORT, 2, GL_RED_INTEGER, GL_R16UI, GL_RED_INTEGER, &TGrayscaleFloatImage::StaticClass, sk16ToFloat},
    {GL_UNSIGNED_SHORT, 2, GL_RED, GL_R16, GL_RED, &TGrayscaleFloatImage::StaticClass, sk16ToFloat},
    {GL_UNSIGNED_SHORT, 2, GL_RG_INTEGER, GL_RG16UI, GL_RG_INTEGER, &TGrayscaleAlphaFloatImage::StaticClass, sk16ToFloat},
    {GL_UNSIGNED_SHORT, 2, GL_RG, GL_RG16, GL_RG, &TGrayscaleAlphaFloatImage::StaticClass, sk16ToFloat},
    {GL_UNSIGNED_SHORT, 2, GL_RGB_INTEGER, GL_RGB16UI, GL_RGB_INTEGER, &TRGBFloatImage::StaticClass, sk16ToFloat},
    {GL_UNSIGNED_SHORT, 2, GL_RGB, GL_RGB16, GL_RGB, &TRGBFloatImage::StaticClass, sk16ToFloat},
    {GL_UNSIGNED_SHORT, 2, GL_RGBA_INTEGER, GL_RGBA16UI, GL_RGBA_INTEGER, &TRGBAlphaFloatImage::StaticClass, sk16ToFloat},
    {GL_UNSIGNED_SHORT, 2, GL_RGBA, GL_RGBA16, GL_RGBA, &TRGBAlphaFloatImage::StaticClass, sk16ToFloat},
    {GL_FLOAT, 4, GL_RED, GL_R32F, GL_RED, &TGrayscaleFloatImage::StaticClass, skStored},
    {GL_FLOAT, 4, GL_RG, GL_RG32F, GL_RG, &TGrayscaleAlphaFloatImage::StaticClass, skStored},
    {GL_FLOAT, 4, GL_RGB, GL_RGB32F, GL_RGB, &TRGBFloatImage::StaticClass, skStored},
    {GL_FLOAT, 4, GL_RGBA, GL_RGBA32F, GL_RGBA, &TRGBAlphaFloatImage::StaticClass, skStored},
};

std::string Hex4(uint32_t V) {
  std::string S = IntToHex(V, 4);
  for (char& C : S)
    if (C >= 'A' && C <= 'F') C = char(C - 'A' + 'a');
  return "0x" + S;
}

// Reverses the four bytes: 0x01020304 becomes 0x04030201, which is how Read turns the header of an
// opposite-endian file into the expected marker.
uint32_t Swap32(uint32_t V) { return (V >> 24) | ((V >> 8) & 0xFF00) | ((V << 8) & 0xFF0000) | (V << 24); }

// Builds the number from single bytes, lowest first, so the result does not depend on the byte
// order of the host. Swap is for files whose endianness field came out reversed.
uint32_t ReadU32(TStream& S, bool Swap) {
  uint8_t B[4];
  S.ReadBuffer(B, 4);
  const uint32_t V = uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24;
  return Swap ? Swap32(V) : V;
}

void WriteU32(TStream& S, uint32_t V) {
  uint8_t B[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
  S.WriteBuffer(B, 4);
}

// Bytes left in the stream, or 0 when the position is at or past the end, so that the difference
// never turns into a huge unsigned number.
uint64_t Remaining(TStream& S) {
  const int64_t L = S.Size() - S.Position();
  return L > 0 ? uint64_t(L) : 0;
}

// Compares without regard to the case of A to Z only; other bytes must be equal. The length test
// comes first, which also keeps the loop inside B.
bool SameTextAscii(const std::string& A, const char* B) {
  if (A.size() != std::strlen(B)) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X = char(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z') Y = char(Y - 'A' + 'a');
    if (X != Y) return false;
  }
  return true;
}

// Reads one file into the composite, strictly front to back. Read stores the header's format
// numbers in members, ReadKeyValues sets the orientation flags, and then for each level ImageBytes
// checks the format and the size before ReadImage consumes the data. The flags and format members
// are what ReadImage works from, so this order cannot change. An instance serves a single Read, as
// nothing resets the flags.
class TKTXReader {
 public:
  TKTXReader(TCompositeImage& C, TStream& S) : Composite(C), Stream(S) {}

  void Read() {
    uint8_t Id[12];
    Stream.ReadBuffer(Id, 12);
    if (std::memcmp(Id, KtxIdentifier, 12) != 0) throw EInvalidKTX("Invalid KTX file header");
    uint32_t F[13];
    // Read without swapping, because the byte order is known only once the first of these fields
    // has been seen. If it shows the reversed marker, the whole array is swapped afterwards.
    for (uint32_t& V : F) V = ReadU32(Stream, false);
    SwapEndian = F[0] == 0x01020304;
    if (SwapEndian) {
      for (uint32_t& V : F) V = Swap32(V);
    }
    if (F[0] != 0x04030201) throw EInvalidKTX("Invalid KTX endianess");
    GlType = F[1], GlTypeSize = F[2], GlFormat = F[3], GlInternalFormat = F[4], GlBaseInternalFormat = F[5];
    if (SwapEndian && GlTypeSize > 1)
      LogWarningNoCategory(
          "We need to swap for endianess the texture data (GlTypeSize > 1) but this is not implemented yet.");
    // Every image has at least one column: a width of 0 would make images of no data, as many as
    // the array count asks for.
    if (F[6] == 0) throw EInvalidKTX("Invalid KTX pixel width 0");
    Composite.Width = F[6];
    // A 1D or 2D file stores 0 for the dimensions it lacks. Here they become 1, so that the size
    // products and row loops below work; SaveToStream does the reverse.
    Composite.Height = std::max(F[7], 1u);
    Composite.Depth = std::max(F[8], 1u);
    const uint32_t ArrayElements = F[9], Faces = F[10];
    uint32_t Levels = F[11];
    const uint32_t KeyValueBytes = F[12];
    // Has to come before the images: it moves the stream past the metadata and finds out whether
    // rows and slices must be reversed while reading.
    ReadKeyValues(KeyValueBytes);
    if (Levels == 0) {
      LogWarningNoCategory(
          "TODO: Not supported KTX numberOfMipmapLevels = 0 (indicates we should generate mipmaps at KTX loading)");
      Levels = 1;
    }
    if (Faces != 1 && Faces != 6 && Faces != 0)
      throw EInvalidKTX(Format("Invalid KTX number of faces: %d (must be 1 or 6)", Faces));
    if (Faces == 6 && (ArrayElements > 1 || Composite.Depth != 1 || Composite.Width != Composite.Height))
      throw EInvalidKTX("Invalid KTX cube map: faces must be square 2D images without array elements");
    // More levels than halvings of the largest side cannot be in a valid file.
    if (Levels > 32) throw EInvalidKTX(Format("Invalid KTX number of mipmap levels: %d", Levels));
    Composite.Mipmaps = Levels > 1;
    Composite.MipmapsCount = Levels;
    if (Composite.Mipmaps && (!IsExactPowerOfTwo(Composite.Width) || !IsExactPowerOfTwo(Composite.Height))) {
      LogWarningFormat("",
                       "KTX image has mipmaps, but width or height are not a power of 2: %d x %d. We will ignore "
                       "these mipmaps, since we cannot determine their size",
                       Composite.Width, Composite.Height);
      Composite.Mipmaps = false;
    }
    // Images stored per level: six faces, or the array elements, where a count of 0 means the file
    // is not an array and has one image.
    const uint32_t Elements = Faces == 6 ? 6 : (ArrayElements > 1 ? ArrayElements : 1);
    // The file holds all faces of level 0, then all faces of level 1, while the composite wants
    // each side with its levels together. With two levels the file order +X0, -X0, ... +X1, -X1,
    // ... has to become +X0, +X1, -X0, -X1, so images wait here by face until all levels are read.
    std::vector<std::vector<std::unique_ptr<TEncodedImage>>> FaceLevels(Faces == 6 ? 6 : 0);
    uint32_t W = Composite.Width, H = Composite.Height, D = Composite.Depth;
    for (uint32_t L = 0; L < Levels; ++L) {
      const uint32_t ImageSize = ReadU32(Stream, SwapEndian);
      // Also raises for a format that cannot be read, so this happens before any image is created.
      const uint64_t One = ImageBytes(W, H, D);
      // imageSize counts one face of a cube map, all elements of an array.
      const uint64_t All = MulSat(One, Elements);
      const uint64_t Expected = Faces == 6 ? One : All;
      if (ImageSize != Expected)
        throw EInvalidKTX(Format("Invalid KTX image size %d at mipmap level %d, expected %d", ImageSize, L, Expected));
      // Tested before ReadImage allocates, so a short file that claims large dimensions fails
      // without reserving memory for them. The multiplication above saturates, so an enormous size
      // fails here or in the comparison instead of wrapping to a small one.
      if (Remaining(Stream) < All) throw EReadError("Stream read error");
      for (uint32_t E = 0; E < Elements; ++E) {
        auto Image = ReadImage(W, H, D);
        if (Faces == 6) {
          FaceLevels[E].push_back(std::move(Image));
          // Each face is padded to 4 bytes (cubePadding); face sizes here are already multiples of 4
          // for uncompressed rows; compressed blocks are multiples of 8.
        } else {
          Composite.AddImage(std::move(Image));
        }
      }
      // Each side halves, rounding down, but stays at least 1: 8 x 2 is followed by 4 x 1, 2 x 1
      // and 1 x 1.
      W = std::max(W / 2, 1u);
      H = std::max(H / 2, 1u);
      D = std::max(D / 2, 1u);
    }
    if (Faces == 6) {
      // Cube maps: each side followed by its levels. KTX's faces are +X, -X, +Y, -Y, +Z, -Z.
      Composite.CompositeType = ctCubeMap;
      Composite.CubeMapSides = 63;
      for (auto& Face : FaceLevels)
        for (auto& Image : Face) Composite.AddImage(std::move(Image));
    }
  }

 private:
  // Walks entries made of a 4-byte size, that many bytes, and padding up to a multiple of 4. Left
  // counts down to exactly 0; since every entry is checked against it first, the subtraction at
  // the end cannot wrap. Keys other than the orientation are read and dropped.
  void ReadKeyValues(uint32_t Bytes) {
    if (Remaining(Stream) < Bytes) throw EReadError("Stream read error");
    uint64_t Left = Bytes;
    while (Left != 0) {
      if (Left < 4) throw EInvalidKTX("Invalid KTX key/value data: entry does not fit in its block");
      const uint32_t Size = ReadU32(Stream, SwapEndian);
      // Size 23 gives 3 - 26 % 4 = 1 byte of padding, and size 24 gives 3 - 27 % 4 = 0.
      const uint32_t Padding = Size > 0 ? 3 - ((Size + 3) % 4) : 0;
      // Summed in 64 bits, since a Size near the 32-bit limit would otherwise wrap and pass. It
      // also bounds the string allocated below by the bytes really present in the stream.
      if (uint64_t(Size) + Padding + 4 > Left)
        throw EInvalidKTX("Invalid KTX key/value data: entry does not fit in its block");
      if (Size > 0) {
        std::string Entry(Size, '\0');
        Stream.ReadBuffer(Entry.data(), Size);
        uint8_t Pad[3];
        if (Padding) Stream.ReadBuffer(Pad, Padding);
        const size_t Nul = Entry.find('\0');
        const std::string Key = Entry.substr(0, Nul);
        if (Nul != std::string::npos && SameTextAscii(Key, "KTXorientation")) {
          std::string Value = Entry.substr(Nul + 1);
          // The value may end with a NUL that is counted in Size; it is removed so that the text
          // equals the literals in SetOrientation.
          if (!Value.empty() && Entry.back() == '\0') Value.pop_back();
          SetOrientation(Value);
        }
      }
      Left -= uint64_t(Size) + Padding + 4;
    }
  }

  // T=d means that the first row in the file is the top one, and R=i that slices run the opposite
  // way to the default. An unknown value gives a warning and leaves both flags as they were, so
  // reading goes on.
  void SetOrientation(const std::string& V) {
    if (V == "S=r,T=d" || V == "S=r,T=d,R=o") RowsTopToBottom = true, SlicesFrontToBack = false;
    else if (V == "S=r,T=u" || V == "S=r,T=u,R=o") RowsTopToBottom = false, SlicesFrontToBack = false;
    else if (V == "S=r,T=u,R=i") RowsTopToBottom = false, SlicesFrontToBack = true;
    else if (V == "S=r,T=d,R=i") RowsTopToBottom = true, SlicesFrontToBack = true;
    else LogWarning("KTX", "Unrecognized KTX orientation \"" + V + "\"");
    LogWrite("KTX", "Got KTX orientation \"" + V + "\"" +
                        Format(". RowsTopToBottom: %s, SlicesFrontToBack: %s.", RowsTopToBottom ? "True" : "False",
                               SlicesFrontToBack ? "True" : "False"));
  }

  const TUncompressedFormat* Uncompressed() const {
    for (const TUncompressedFormat& U : UncompressedFormats)
      if (U.Type == GlType && U.TypeSize == GlTypeSize && U.Format == GlFormat && U.InternalFormat == GlInternalFormat &&
          U.BaseFormat == GlBaseInternalFormat)
        return &U;
    return nullptr;
  }

  // Bytes of one image in the file, with row padding; raises for unreadable formats.
  uint64_t ImageBytes(uint32_t W, uint32_t H, uint32_t D) {
    if (const TUncompressedFormat* U = Uncompressed()) {
      const TImageClass& C = U->Class();
      // For 16-bit samples PixelSize would be wrong, as it describes the float image in memory. An
      // RGB row 3 pixels wide is 3 * 3 * 2 = 18 bytes, padded to 20, though it fills 36 bytes as
      // floats. The padding must agree with what ReadImage skips.
      const uint64_t Row = U->Kind == sk16ToFloat ? uint64_t(W) * C.ColorComponentsCount * 2 : uint64_t(W) * C.PixelSize;
      return MulSat(MulSat(Row + (4 - Row % 4) % 4, H), D);
    }
    CheckFormat();
    return TextureCompressionDataSize(W, H, D, Compression);
  }

  // Called when no table row matches. It either sets Compression from the internal format or
  // raises, so Compression is meaningful only after it returns. Zero type and format together mark
  // compressed data; the last two exceptions differ only in which details are useful to report.
  void CheckFormat() {
    if (GlType == GL_HALF_FLOAT) throw EInvalidKTX("Cannot handle KTX with half-float (16-bit floats) data");
    if (GlType == 0 && GlFormat == 0 && (GlBaseInternalFormat == GL_RGBA || GlBaseInternalFormat == GL_RGB)) {
      if (!GLToTextureCompression(GlInternalFormat, Compression))
        throw EInvalidKTX("GPU compression " + Hex4(GlInternalFormat) + " not supported");
      return;
    }
    if (GlType != 0 || GlFormat != 0)
      throw EInvalidKTX("Cannot read data from this KTX (uncompressed) format.\r\nDetails:\r\n  glType " + Hex4(GlType) +
                        "\r\n  glTypeSize " + Format("%d", GlTypeSize) + "\r\n  glFormat " + Hex4(GlFormat) +
                        "\r\n  glInternalFormat " + Hex4(GlInternalFormat) + "\r\n  glBaseInternalFormat " +
                        Hex4(GlBaseInternalFormat));
    throw EInvalidKTX("Cannot read data from this KTX (compressed) format.\r\nDetails:\r\n  glTypeSize " +
                      Format("%d", GlTypeSize) + "\r\n  glInternalFormat " + Hex4(GlInternalFormat) +
                      "\r\n  glBaseInternalFormat " + Hex4(GlBaseInternalFormat));
  }

  std::unique_ptr<TEncodedImage> ReadImage(uint32_t W, uint32_t H, uint32_t D) {
    const TUncompressedFormat* U = Uncompressed();
    if (!U) {
      CheckFormat();
      auto Image = std::make_unique<TGPUCompressedImage>(W, H, D, Compression);
      Stream.ReadBuffer(Image->RawPixels(), Image->Size());
      // Compressed rows cannot be redirected while reading, as one block covers several of them,
      // so the finished image is flipped in place.
      if (RowsTopToBottom) Image->FlipVertical();
      return Image;
    }
    std::unique_ptr<TTavrelImage> Image = U->Class().Create(W, H, D);
    // Maps a slice and row of the file to its place in the image, whose row 0 is the one a T=u
    // file stores first. With H = 4 and rows from the top, file row 0 goes to row 3.
    auto TargetRow = [&](uint32_t S, uint32_t R) {
      return Image->RowPtr(RowsTopToBottom ? H - 1 - R : R, SlicesFrontToBack ? D - 1 - S : S);
    };
    uint8_t Pad[4];
    if (U->Kind == sk16ToFloat) {
      const size_t Samples = size_t(W) * Image->ColorComponentsCount();
      const uint32_t P = uint32_t((4 - (Samples * 2) % 4) % 4);
      std::vector<uint16_t> Row(Samples);
      for (uint32_t S = 0; S < D; ++S)
        for (uint32_t R = 0; R < H; ++R) {
          Stream.ReadBuffer(Row.data(), int64_t(Samples * 2));
          float* Out = reinterpret_cast<float*>(TargetRow(S, R));
          // Scales 0..65535 to 0..1, so 65535 becomes exactly 1.0. The integer formats are scaled
          // in the same way as the normalized ones.
          for (size_t K = 0; K < Samples; ++K) Out[K] = static_cast<float>(Row[K] / 65535.0);
          if (P) Stream.ReadBuffer(Pad, P);
        }
    } else {
      const size_t RowBytes = size_t(Image->PixelSize()) * W;
      const uint32_t P = uint32_t((4 - RowBytes % 4) % 4);
      // Without padding or reversal the file has the same layout as the image memory, so one read
      // takes it all. Otherwise each row is placed separately and its padding is discarded.
      if (P == 0 && !RowsTopToBottom && !SlicesFrontToBack) {
        Stream.ReadBuffer(Image->RawPixels(), Image->Size());
      } else {
        for (uint32_t S = 0; S < D; ++S)
          for (uint32_t R = 0; R < H; ++R) {
            Stream.ReadBuffer(TargetRow(S, R), int64_t(RowBytes));
            if (P) Stream.ReadBuffer(Pad, P);
          }
      }
      // Done after the rows are in place, so it runs over the whole image at once whichever way it
      // was read. Alpha, when present, is component 3 and stays.
      if (U->Kind == skSwapRB) {
        const uint32_t PS = Image->PixelSize();
        uint8_t* Px = static_cast<uint8_t*>(Image->RawPixels());
        for (size_t K = 0, N = Image->PixelCount(); K < N; ++K, Px += PS) std::swap(Px[0], Px[2]);
      }
    }
    return Image;
  }

  TCompositeImage& Composite;
  TStream& Stream;
  bool SwapEndian = false, RowsTopToBottom = false, SlicesFrontToBack = false;
  uint32_t GlType = 0, GlTypeSize = 0, GlFormat = 0, GlInternalFormat = 0, GlBaseInternalFormat = 0;
  TTextureCompression Compression = tcDxt1_RGB;
};

}  // namespace

void TKTXHandler::LoadFromStream(TStream& Stream, const std::string&) { TKTXReader(Composite, Stream).Read(); }

void TKTXHandler::SaveToStream(TStream& Stream) {
  if (Composite.Images.empty())
    throw EInvalidCompositeImage("Cannot save to KTX format, no images (TCompositeImage.Images.Count = 0)");
  if (Composite.Images.size() > 1)
    LogWarningNoCategory(
        "Saving to KTX more than 1 image not supported yet, only the 1st image in TCompositeImage.Images will be "
        "saved");
  const TEncodedImage* E = Composite.Images[0];
  // Type and format stay 0 with type size 1 for a compressed image, which is how CheckFormat
  // recognizes one on reading.
  uint32_t T = 0, TS = 1, F = 0, IF = 0, BF = 0;
  const auto* I = dynamic_cast<const TTavrelImage*>(E);
  if (E->InheritsFrom(TGrayscaleImage::StaticClass())) T = GL_UNSIGNED_BYTE, TS = 1, F = GL_LUMINANCE, IF = GL_LUMINANCE8, BF = GL_LUMINANCE;
  else if (E->InheritsFrom(TGrayscaleAlphaImage::StaticClass())) T = GL_UNSIGNED_BYTE, TS = 1, F = GL_RG, IF = GL_RG8, BF = GL_RG;
  else if (E->InheritsFrom(TRGBImage::StaticClass())) T = GL_UNSIGNED_BYTE, TS = 1, F = GL_RGB, IF = GL_RGB8, BF = GL_RGB;
  else if (E->InheritsFrom(TRGBAlphaImage::StaticClass())) T = GL_UNSIGNED_BYTE, TS = 1, F = GL_RGBA, IF = GL_RGBA8, BF = GL_RGBA;
  else if (E->InheritsFrom(TGrayscaleFloatImage::StaticClass())) T = GL_FLOAT, TS = 4, F = GL_RED, IF = GL_R32F, BF = GL_RED;
  else if (E->InheritsFrom(TGrayscaleAlphaFloatImage::StaticClass())) T = GL_FLOAT, TS = 4, F = GL_RG, IF = GL_RG32F, BF = GL_RG;
  else if (E->InheritsFrom(TRGBFloatImage::StaticClass())) T = GL_FLOAT, TS = 4, F = GL_RGB, IF = GL_RGB32F, BF = GL_RGB;
  else if (E->InheritsFrom(TRGBAlphaFloatImage::StaticClass())) T = GL_FLOAT, TS = 4, F = GL_RGBA, IF = GL_RGBA32F, BF = GL_RGBA;
  else if (const auto* G = dynamic_cast<const TGPUCompressedImage*>(E)) {
    IF = TextureCompressionToGL(G->Compression());
    BF = TextureCompressionInfo(G->Compression()).AlphaChannel == acNone ? GL_RGB : GL_RGBA;
  } else
    throw EInvalidCompositeImage(Format("Cannot save to KTX format, unsupported image class %s", E->ClassName()));
  Stream.WriteBuffer(KtxIdentifier, 12);
  // Height and depth of 1 are written as 0, the mark of an absent dimension. Then come no array,
  // one face, one level and 28 bytes of key/value data: the 4-byte size written next plus 24 bytes
  // of entry.
  const uint32_t Fields[13] = {0x04030201, T, TS, F, IF, BF, E->Width(), E->Height() == 1 ? 0 : E->Height(),
                               E->Depth() == 1 ? 0 : E->Depth(), 0, 1, 1, 28};
  for (uint32_t V : Fields) WriteU32(Stream, V);
  // 14 characters of key, a NUL, 7 of value and a NUL make 23; the 24th byte written below is
  // padding. T=u matches the order in which the rows are stored, so they are saved without
  // flipping.
  WriteU32(Stream, 23);
  Stream.WriteBuffer("KTXorientation\0S=r,T=u\0\0", 24);
  if (!I) {
    WriteU32(Stream, E->Size());
    Stream.WriteBuffer(E->RawPixels(), E->Size());
    return;
  }
  const size_t RowBytes = size_t(I->PixelSize()) * I->Width();
  const uint32_t P = uint32_t((4 - RowBytes % 4) % 4);
  // The size includes row padding, as ImageBytes expects: an RGB image 3 wide and 2 high has rows
  // of 9 + 3 bytes, so 24 is written.
  WriteU32(Stream, uint32_t((RowBytes + P) * I->Height() * I->Depth()));
  if (P == 0) {
    Stream.WriteBuffer(I->RawPixels(), I->Size());
    return;
  }
  const uint8_t Zeros[4] = {};
  for (uint32_t Z = 0; Z < I->Depth(); ++Z)
    for (uint32_t Y = 0; Y < I->Height(); ++Y) {
      Stream.WriteBuffer(I->RowPtr(Y, Z), int64_t(RowBytes));
      Stream.WriteBuffer(Zeros, P);
    }
}

}  // namespace tavrel
