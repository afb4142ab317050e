// Windows and OS/2 bitmaps: our own reader and writer.
//
// Read: OS/2 1.x (12-byte header) and 2.x (16 to 64 bytes) headers, BITMAPINFOHEADER and its V2
// to V5 extensions; 1, 2, 4 and 8 bits through a colour table, 16 and 32 bits through bit-field
// masks of any width (5-5-5 by default, 5-6-5, 11-11-10, 10-10-10-2 ...), 24 bits; RLE4 and RLE8;
// rows bottom-up or top-down (negative height). A colour table beside 16, 24 or 32 bits is
// skipped. Embedded JPEG and PNG data (compressions 4 and 5) go to those readers. Channels
// narrower than 8 bits repeat their bits, wider ones are rounded from their top 16 bits. Pixels
// that a run-length file leaves out (deltas, early ends of a line or of the picture) take colour
// 0 of the table; a very large run-length picture needs a stream of one byte per 128 pixels. A
// file that ends before its pixels do is refused, before the image is
// allocated.
//
// Written: 24 bits (BITMAPINFOHEADER) without alpha, 32 bits with alpha (BITMAPV4HEADER with
// bit-field masks), rows bottom-up.
#include <cstring>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelUtils.h"
#include "images/TavrelImagesInternal.h"
#include "images/formats/TavrelImageCodecs.h"
#include "images/formats/TavrelImagePng.h"

namespace tavrel::imagecodecs {

using imagesinternal::MulSat;

namespace {

constexpr TFormatErrors BmpErrors{"BMP"};

// Run-length pictures up to this many pixels may be coded by streams of any length (skipping
// codes leave pixels out); larger ones need a stream of at least one byte per 128 pixels.
constexpr uint64_t MaxSparseRlePixels = uint64_t(1) << 24;

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5, BI_ALPHABITFIELDS = 6 };

// One channel of a bit-field mask, scaled to a byte: a narrower channel repeats its bits (5-bit
// 16 is 132), a wider one takes its top 16 bits, rounded to 8 (11-bit 1024 is 128).
struct TMaskChannel {
  uint32_t Mask = 0, Shift = 0, Bits = 0;
  uint8_t Table[256] = {};
  void Init(uint32_t M) {
    Mask = M;
    if (!M) return;
    Shift = uint32_t(__builtin_ctz(M));
    Bits = 32 - uint32_t(__builtin_clz(M)) - Shift;
    if (Bits <= 8)
      for (uint32_t V = 0; V < (1u << Bits); ++V) {
        uint32_t Out = 0, Filled = 0;
        while (Filled < 8) Out = Out << Bits | V, Filled += Bits;
        Table[V] = uint8_t(Out >> (Filled - 8));
      }
  }
  uint8_t Get(uint32_t P) const {
    if (!Mask) return 0;
    const uint32_t V = (P & Mask) >> Shift;
    if (Bits <= 8) return Table[V];
    const uint32_t Top16 = Bits <= 16 ? V << (16 - Bits) : V >> (Bits - 16);
    return uint8_t((Top16 + 128) / 257);
  }
};

struct TBmpInfo {
  int64_t Width = 0, Height = 0;
  bool TopDown = false, Os2Core = false, Os2 = false;
  uint32_t HeaderSize = 0, Bpp = 0, Compression = 0, ColorsUsed = 0;
  uint32_t RMask = 0, GMask = 0, BMask = 0, AMask = 0;
  bool HasMasks = false;
};

class TBmpReader {
 public:
  explicit TBmpReader(const std::vector<uint8_t>& Data) : D(Data) {}

  std::unique_ptr<TEncodedImage> Read() {
    if (D.size() < 18 || D[0] != 'B' || D[1] != 'M') BmpErrors.Invalid("not a bitmap file");
    ReadHeader();
    if (I.Compression == BI_JPEG || I.Compression == BI_PNG) return ReadEmbedded();
    ReadPalette();
    const uint32_t W = uint32_t(I.Width), H = uint32_t(I.Height);
    const bool Rle = I.Compression == BI_RLE8 || I.Compression == BI_RLE4;
    if (Rle) {
      // The whole run-length stream is walked once before anything is allocated. Its codes give
      // at most 255 pixels per two bytes, apart from those that skip pixels; a large picture that
      // is mostly skipped by a stream far shorter than those codes could fill is refused.
      const uint64_t StreamBytes = DecodeRle(nullptr);
      const uint64_t Pixels = uint64_t(W) * H;
      if (Pixels > MaxSparseRlePixels && Pixels / 128 > StreamBytes)
        BmpErrors.Invalid(Format("run-length data of %d bytes for a picture of %d x %d", StreamBytes, W, H));
    } else {
      const uint64_t Stride = (uint64_t(W) * I.Bpp + 31) / 32 * 4;
      if (MulSat(Stride, H) > D.size() - BitsOffset) BmpErrors.Truncated();
    }
    const bool Alpha = I.Bpp >= 16 && I.AMask != 0;
    std::unique_ptr<TTavrelImage> Image =
        (Alpha ? TRGBAlphaImage::StaticClass() : TRGBImage::StaticClass()).Create(W, H);
    if (Rle)
      DecodeRle(Image.get());
    else
      DecodeRows(*Image);
    return Image;
  }

 private:
  void ReadHeader() {
    I.HeaderSize = Le32(&D[14]);
    const uint64_t HeaderEnd = 14 + uint64_t(I.HeaderSize);
    if (I.HeaderSize < 12 || HeaderEnd > D.size()) {
      if (I.HeaderSize >= 12 && I.HeaderSize <= 124) BmpErrors.Truncated();
      BmpErrors.Invalid(Format("unsupported header size %d", I.HeaderSize));
    }
    const uint8_t* P = &D[14];
    uint32_t Planes;
    if (I.HeaderSize == 12) {
      I.Os2Core = true;
      I.Width = Le16(P + 4);
      I.Height = Le16(P + 6);
      Planes = Le16(P + 8);
      I.Bpp = Le16(P + 10);
    } else {
      if (I.HeaderSize < 16) BmpErrors.Invalid(Format("unsupported header size %d", I.HeaderSize));
      // OS/2 2.x headers are 16 to 64 bytes, the fields after the first four optional.
      I.Os2 = I.HeaderSize != 40 && I.HeaderSize != 52 && I.HeaderSize != 56 && I.HeaderSize != 108 &&
              I.HeaderSize != 124;
      if (I.HeaderSize > 124 || (I.Os2 && I.HeaderSize > 64))
        BmpErrors.Invalid(Format("unsupported header size %d", I.HeaderSize));
      auto Field = [&](uint32_t Offset) { return Offset + 4 <= I.HeaderSize ? Le32(P + Offset) : 0u; };
      I.Width = int32_t(Le32(P + 4));
      I.Height = int32_t(Le32(P + 8));
      Planes = Le16(P + 12);
      I.Bpp = Le16(P + 14);
      I.Compression = Field(16);
      I.ColorsUsed = Field(32);
      if (I.Os2 && I.Compression >= BI_BITFIELDS)
        BmpErrors.Invalid(Format("unsupported OS/2 compression %d", I.Compression));
      if (!I.Os2 && I.HeaderSize >= 52) {
        I.RMask = Field(40), I.GMask = Field(44), I.BMask = Field(48);
        I.HasMasks = true;
      }
      if (!I.Os2 && I.HeaderSize >= 56) I.AMask = Field(52);
    }
    if (I.Height < 0) {
      I.TopDown = true;
      I.Height = -I.Height;
    }
    if (I.Width <= 0 || I.Height <= 0) BmpErrors.Invalid(Format("size %d x %d", I.Width, I.Height));
    if (Planes != 1) BmpErrors.Invalid(Format("%d planes", Planes));
    uint64_t PaletteStart = HeaderEnd;
    switch (I.Compression) {
      case BI_RGB:
        if (I.Bpp != 1 && I.Bpp != 2 && I.Bpp != 4 && I.Bpp != 8 && I.Bpp != 16 && I.Bpp != 24 && I.Bpp != 32)
          BmpErrors.Invalid(Format("%d bits per pixel", I.Bpp));
        // Without bit fields the masks of a V3 to V5 header are not in force.
        I.RMask = I.GMask = I.BMask = I.AMask = 0;
        if (I.Bpp == 16) I.RMask = 0x7C00, I.GMask = 0x3E0, I.BMask = 0x1F;
        if (I.Bpp == 32) I.RMask = 0xFF0000, I.GMask = 0xFF00, I.BMask = 0xFF;
        break;
      case BI_RLE8:
      case BI_RLE4:
        if (I.Bpp != (I.Compression == BI_RLE8 ? 8u : 4u))
          BmpErrors.Invalid(Format("run-length compression with %d bits per pixel", I.Bpp));
        if (I.TopDown) BmpErrors.Invalid("top-down rows with run-length compression");
        break;
      case BI_BITFIELDS:
      case BI_ALPHABITFIELDS:
        if (I.Bpp != 16 && I.Bpp != 32) BmpErrors.Invalid(Format("bit fields with %d bits per pixel", I.Bpp));
        if (!I.HasMasks) {
          // A plain BITMAPINFOHEADER: the masks follow it.
          const uint32_t Count = I.Compression == BI_ALPHABITFIELDS ? 4 : 3;
          if (HeaderEnd + 4 * Count > D.size()) BmpErrors.Truncated();
          I.RMask = Le32(&D[HeaderEnd]);
          I.GMask = Le32(&D[HeaderEnd + 4]);
          I.BMask = Le32(&D[HeaderEnd + 8]);
          if (Count == 4) I.AMask = Le32(&D[HeaderEnd + 12]);
          PaletteStart += 4 * Count;
        }
        if (I.Bpp == 16) {
          I.RMask &= 0xFFFF, I.GMask &= 0xFFFF, I.BMask &= 0xFFFF, I.AMask &= 0xFFFF;
        }
        break;
      case BI_JPEG:
      case BI_PNG: break;  // a whole JPEG or PNG file at the offset
      default: BmpErrors.Invalid(Format("unknown compression %d", I.Compression));
    }
    this->PaletteStart = PaletteStart;
    const uint32_t Offset = Le32(&D[10]);
    // An offset inside the headers is broken: the pixels then follow the colour table.
    BitsOffset = Offset >= PaletteStart ? Offset : 0;
    if (BitsOffset > D.size()) BmpErrors.Truncated();
  }

  std::unique_ptr<TEncodedImage> ReadEmbedded() {
    const uint64_t Offset = BitsOffset ? BitsOffset : PaletteStart;
    TReadOnlyMemoryStream Embedded(D.data() + Offset, int64_t(D.size() - Offset));
    std::unique_ptr<TEncodedImage> Image =
        I.Compression == BI_JPEG ? LoadJPEG(Embedded, {}) : LoadPng(Embedded, {});
    if (Image->Width() != I.Width || Image->Height() != I.Height)
      BmpErrors.Invalid(Format("embedded picture of %d x %d in a bitmap of %d x %d", Image->Width(), Image->Height(), I.Width,
                     I.Height));
    return Image;
  }

  void ReadPalette() {
    // The 12-byte header has entries of three bytes (blue, green, red); the OS/2 2.x headers of 16
    // to 64 bytes have four-byte ones like the Windows headers, though some writers put three-byte
    // entries after them: then the offset of the pixels leaves room for exactly a three-byte table.
    uint32_t EntrySize = I.Os2Core ? 3 : 4;
    uint64_t Count = 0;
    if (I.Bpp <= 8) {
      Count = I.ColorsUsed && I.ColorsUsed < (1u << I.Bpp) ? I.ColorsUsed : (1u << I.Bpp);
      if (I.Os2 && BitsOffset && BitsOffset - PaletteStart == 3 * Count) EntrySize = 3;
      // The table cannot run into the pixels.
      if (BitsOffset) Count = std::min<uint64_t>(Count, (BitsOffset - PaletteStart) / EntrySize);
      if (PaletteStart + Count * EntrySize > D.size()) BmpErrors.Truncated();
      for (uint64_t K = 0; K < Count; ++K) {
        const uint8_t* E = &D[PaletteStart + K * EntrySize];
        Palette[K] = TVector4Byte{E[2], E[1], E[0], 255};
      }
    } else if (!BitsOffset && I.ColorsUsed) {
      Count = I.ColorsUsed;
    }
    if (!BitsOffset) {
      BitsOffset = PaletteStart + Count * EntrySize;
      if (BitsOffset > D.size()) BmpErrors.Truncated();
    }
  }

  void DecodeRows(TTavrelImage& Image) {
    const uint32_t W = Image.Width(), H = Image.Height();
    const uint64_t Stride = (uint64_t(W) * I.Bpp + 31) / 32 * 4;
    const uint32_t PS = Image.PixelSize();
    TMaskChannel R, G, B, A;
    R.Init(I.RMask), G.Init(I.GMask), B.Init(I.BMask), A.Init(I.AMask);
    const bool Standard32 = I.Bpp == 32 && I.RMask == 0xFF0000 && I.GMask == 0xFF00 && I.BMask == 0xFF &&
                            (I.AMask == 0 || I.AMask == 0xFF000000u);
    for (uint32_t Row = 0; Row < H; ++Row) {
      const uint8_t* S = &D[BitsOffset + Row * Stride];
      uint8_t* Out = Image.RowPtr(I.TopDown ? H - 1 - Row : Row);
      switch (I.Bpp) {
        case 1:
        case 2:
        case 4:
        case 8: {
          const uint32_t Bits = I.Bpp, PerByte = 8 / Bits, Mask = (1u << Bits) - 1;
          for (uint32_t X = 0; X < W; ++X, Out += 3) {
            const uint32_t Index = (S[X / PerByte] >> (8 - Bits - Bits * (X % PerByte))) & Mask;
            std::memcpy(Out, &Palette[Index], 3);
          }
          break;
        }
        case 24:
          for (uint32_t X = 0; X < W; ++X, Out += 3, S += 3) Out[0] = S[2], Out[1] = S[1], Out[2] = S[0];
          break;
        default:
          if (Standard32) {
            for (uint32_t X = 0; X < W; ++X, Out += PS, S += 4) {
              Out[0] = S[2], Out[1] = S[1], Out[2] = S[0];
              if (PS == 4) Out[3] = S[3];
            }
            break;
          }
          for (uint32_t X = 0; X < W; ++X, Out += PS) {
            uint32_t P;
            if (I.Bpp == 16) {
              P = Le16(S), S += 2;
            } else {
              P = Le32(S), S += 4;
            }
            Out[0] = R.Get(P), Out[1] = G.Get(P), Out[2] = B.Get(P);
            if (PS == 4) Out[3] = A.Get(P);
          }
          break;
      }
    }
  }

  // Walks the run-length stream; with an image, paints it (pixels left out keep colour 0). Without
  // one, only checks that the stream is whole. Returns the bytes of the stream up to its end.
  uint64_t DecodeRle(TTavrelImage* Image) {
    const uint32_t W = uint32_t(I.Width), H = uint32_t(I.Height);
    const bool Four = I.Compression == BI_RLE4;
    if (Image)
      for (uint32_t Y = 0; Y < H; ++Y) {
        uint8_t* Out = Image->RowPtr(Y);
        for (uint32_t X = 0; X < W; ++X, Out += 3) std::memcpy(Out, &Palette[0], 3);
      }
    auto Put = [&](uint32_t X, uint32_t Y, uint32_t Index) {
      if (Image) std::memcpy(Image->PixelPtr(X, Y), &Palette[Index], 3);
    };
    size_t Pos = BitsOffset;
    uint32_t X = 0, Y = 0;
    auto Byte = [&]() -> uint8_t {
      if (Pos >= D.size()) BmpErrors.Truncated();
      return D[Pos++];
    };
    while (Y < H) {
      const uint8_t Count = Byte(), Value = Byte();
      if (Count > 0) {
        // An encoded run; what does not fit in the row is dropped.
        for (uint32_t K = 0; K < Count && X < W; ++K, ++X)
          Put(X, Y, Four ? (K % 2 ? Value & 15 : Value >> 4) : Value);
      } else if (Value == 0) {
        X = 0;
        ++Y;
      } else if (Value == 1) {
        break;
      } else if (Value == 2) {
        X += Byte();
        Y += Byte();
      } else {
        // An absolute run of Value pixels, padded to a 16-bit boundary.
        const uint32_t Bytes = Four ? (Value + 1u) / 2 : Value;
        if (Pos + Bytes + (Bytes & 1) > D.size()) BmpErrors.Truncated();
        for (uint32_t K = 0; K < Value && X < W; ++K, ++X) {
          const uint8_t B = D[Pos + (Four ? K / 2 : K)];
          Put(X, Y, Four ? (K % 2 ? B & 15 : B >> 4) : B);
        }
        Pos += Bytes + (Bytes & 1);
      }
    }
    return Pos - BitsOffset;
  }

  const std::vector<uint8_t>& D;
  TBmpInfo I;
  uint64_t PaletteStart = 0, BitsOffset = 0;
  // Entries the file does not give are black.
  TVector4Byte Palette[256] = {};
};

}  // namespace

std::unique_ptr<TEncodedImage> LoadBMP(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> Data = ReadRest(Stream);
  return TBmpReader(Data).Read();
}

void SaveBMP(const TEncodedImage& Encoded, TStream& Stream) {
  const TTavrelImage* Image = &ImageToSave(Encoded);
  const bool Alpha = Image->HasAlpha();
  std::unique_ptr<TTavrelImage> Converted;
  const TImageClass& Target = Alpha ? TRGBAlphaImage::StaticClass() : TRGBImage::StaticClass();
  if (!(Image->ClassType() == Target)) {
    Converted = ConvertForSaving(*Image, Target);
    Image = Converted.get();
  }
  const uint32_t W = Image->Width(), H = Image->Height();
  const uint32_t HeaderSize = Alpha ? 108 : 40;
  const uint64_t Stride = Alpha ? uint64_t(W) * 4 : (uint64_t(W) * 3 + 3) / 4 * 4;
  const uint64_t FileSize = 14 + HeaderSize + Stride * H;
  if (FileSize > 0xFFFFFFFFu) throw EImageSaveError("Image too large for BMP");
  std::vector<uint8_t> Header(14 + HeaderSize, 0);
  auto Put16 = [&](size_t O, uint32_t V) { Header[O] = uint8_t(V), Header[O + 1] = uint8_t(V >> 8); };
  auto Put32 = [&](size_t O, uint32_t V) {
    for (int K = 0; K < 4; ++K) Header[O + K] = uint8_t(V >> (8 * K));
  };
  Header[0] = 'B', Header[1] = 'M';
  Put32(2, uint32_t(FileSize));
  Put32(10, 14 + HeaderSize);
  Put32(14, HeaderSize);
  Put32(18, W);
  Put32(22, H);
  Put16(26, 1);
  Put16(28, Alpha ? 32 : 24);
  Put32(30, Alpha ? BI_BITFIELDS : BI_RGB);
  Put32(34, uint32_t(Stride * H));
  Put32(38, 2835);  // 72 dots per inch
  Put32(42, 2835);
  if (Alpha) {
    Put32(54, 0xFF0000), Put32(58, 0xFF00), Put32(62, 0xFF), Put32(66, 0xFF000000u);
    Put32(70, 0x73524742);  // 'sRGB'
  }
  Stream.WriteBuffer(Header.data(), int64_t(Header.size()));
  std::vector<uint8_t> Row(static_cast<size_t>(Stride), 0);
  const uint32_t PS = Image->PixelSize();
  for (uint32_t Y = 0; Y < H; ++Y) {
    const uint8_t* S = Image->RowPtr(Y);
    uint8_t* O = Row.data();
    for (uint32_t X = 0; X < W; ++X, S += PS, O += PS) {
      O[0] = S[2], O[1] = S[1], O[2] = S[0];
      if (Alpha) O[3] = S[3];
    }
    Stream.WriteBuffer(Row.data(), int64_t(Row.size()));
  }
}

}  // namespace tavrel::imagecodecs
