// TarGA images: our own reader (the writer is stb_image_write's).
//
// Colour-mapped (8- or 16-bit indexes into 15-, 16-, 24- or 32-bit entries), true-colour (15, 16,
// 24 and 32 bits) and grayscale (8 bits, 16 bits as gray and alpha), raw or run-length encoded
// (packets may cross rows), with any of the four origins. 16-bit pixels keep their alpha bit
// when the descriptor gives one alpha bit; 32-bit pixels always carry alpha. The run-length
// stream is walked once before the image is allocated, so a cut file is refused first.
#include <cstring>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "images/TavrelImagesInternal.h"
#include "base/TavrelUtils.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

using imagesinternal::MulSat;

namespace {

constexpr TFormatErrors TgaErrors{"TGA"};

uint8_t Scale5(uint32_t V) { return uint8_t((V * 255 * 2 + 31) / 62); }

// A pixel of 15 to 32 bits in the file's byte order (B, G, R, A) as R, G, B, A.
TVector4Byte ColorOf(const uint8_t* P, uint32_t Bits, bool AlphaBit) {
  switch (Bits) {
    case 15:
    case 16: {
      const uint32_t V = Le16(P);
      return TVector4Byte{Scale5((V >> 10) & 31), Scale5((V >> 5) & 31), Scale5(V & 31),
                          uint8_t(!AlphaBit || (V & 0x8000) ? 255 : 0)};
    }
    case 24: return TVector4Byte{P[2], P[1], P[0], 255};
    default: return TVector4Byte{P[2], P[1], P[0], P[3]};
  }
}

}  // namespace

std::unique_ptr<TEncodedImage> LoadTGA(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> D = ReadRest(Stream);
  if (D.size() < 18) TgaErrors.Truncated();
  const uint32_t IdLength = D[0], MapType = D[1], Type = D[2];
  const uint32_t MapFirst = Le16(&D[3]), MapLength = Le16(&D[5]), MapBits = D[7];
  const uint32_t W = Le16(&D[12]), H = Le16(&D[14]), Bits = D[16], Descriptor = D[17];
  const uint32_t AlphaBits = Descriptor & 15;
  const bool RightToLeft = Descriptor & 0x10, TopDown = Descriptor & 0x20;
  const bool Rle = Type >= 9 && Type <= 11;
  const uint32_t Kind = Rle ? Type - 8 : Type;  // 1 colour-mapped, 2 true-colour, 3 grayscale
  if (Kind < 1 || Kind > 3) TgaErrors.Invalid(Format("unsupported image type %d", Type));
  if (W == 0 || H == 0) TgaErrors.Invalid(Format("size %d x %d", W, H));
  if (MapType > 1) TgaErrors.Invalid(Format("colour map type %d", MapType));
  if (Kind == 1 && (MapType != 1 || (Bits != 8 && Bits != 16))) TgaErrors.Invalid("colour-mapped image without a colour map");
  if (Kind == 2 && Bits != 15 && Bits != 16 && Bits != 24 && Bits != 32)
    TgaErrors.Invalid(Format("%d bits per pixel", Bits));
  if (Kind == 3 && Bits != 8 && Bits != 16) TgaErrors.Invalid(Format("grayscale with %d bits per pixel", Bits));
  if (MapType == 1 && MapBits != 15 && MapBits != 16 && MapBits != 24 && MapBits != 32)
    TgaErrors.Invalid(Format("colour map entries of %d bits", MapBits));
  size_t Pos = 18 + IdLength;
  // The colour map, also when an image that does not use it carries one.
  std::vector<TVector4Byte> Map;
  const uint32_t MapEntry = (MapBits + 7) / 8;
  if (MapType == 1) {
    if (Pos + uint64_t(MapLength) * MapEntry > D.size()) TgaErrors.Truncated();
    Map.resize(MapLength);
    for (uint32_t K = 0; K < MapLength; ++K)
      Map[K] = ColorOf(&D[Pos + K * MapEntry], MapBits, MapBits == 16 && AlphaBits == 1);
    Pos += size_t(MapLength) * MapEntry;
  }
  const uint32_t PixelBytes = (Bits + 7) / 8;
  const uint64_t Count = uint64_t(W) * H;

  // Where the pixels are: for a raw image the block itself, checked against the data; a
  // run-length stream is walked to its end.
  if (!Rle) {
    if (MulSat(Count, PixelBytes) > D.size() - std::min(Pos, D.size())) TgaErrors.Truncated();
  } else {
    size_t P = Pos;
    for (uint64_t Done = 0; Done < Count;) {
      if (P >= D.size()) TgaErrors.Truncated();
      const uint8_t Header = D[P++];
      const uint32_t N = (Header & 0x7F) + 1u;
      const uint64_t Bytes = Header & 0x80 ? PixelBytes : uint64_t(N) * PixelBytes;
      if (P + Bytes > D.size()) TgaErrors.Truncated();
      P += Bytes;
      Done += N;
    }
  }

  const TImageClass* Class;
  if (Kind == 3)
    Class = Bits == 8 ? &TGrayscaleImage::StaticClass() : &TGrayscaleAlphaImage::StaticClass();
  else {
    const uint32_t ColorBits = Kind == 1 ? MapBits : Bits;
    const bool Alpha = ColorBits == 32 || (ColorBits == 16 && AlphaBits == 1);
    Class = Alpha ? &TRGBAlphaImage::StaticClass() : &TRGBImage::StaticClass();
  }
  std::unique_ptr<TTavrelImage> Image = Class->Create(W, H);
  const uint32_t PS = Image->PixelSize();
  const bool AlphaBit = Bits == 16 && AlphaBits == 1;
  auto Store = [&](uint8_t* Out, const uint8_t* S) {
    if (Kind == 3) {
      std::memcpy(Out, S, PS);
      return;
    }
    TVector4Byte C;
    if (Kind == 1) {
      const uint32_t Index = Bits == 8 ? S[0] : Le16(S);
      C = Index >= MapFirst && Index - MapFirst < Map.size() ? Map[Index - MapFirst] : TVector4Byte{0, 0, 0, 255};
    } else {
      C = ColorOf(S, Bits, AlphaBit);
    }
    std::memcpy(Out, &C, PS);
  };
  // Pixels arrive in file order; file row R goes to image row R (bottom-up) or H - 1 - R.
  uint64_t Done = 0;
  size_t P = Pos;
  uint8_t* Out = nullptr;
  ptrdiff_t Step = 0;
  auto Next = [&]() {
    const uint32_t X = uint32_t(Done % W), R = uint32_t(Done / W);
    if (X == 0 || !Out) {
      const uint32_t Y = TopDown ? H - 1 - R : R;
      Out = Image->PixelPtr(RightToLeft ? W - 1 : 0, Y);
      Step = RightToLeft ? -ptrdiff_t(PS) : ptrdiff_t(PS);
    }
    uint8_t* Result = Out;
    Out += Step;
    ++Done;
    return Result;
  };
  if (!Rle) {
    const bool Fast = Kind == 3 && !RightToLeft;
    for (uint32_t R = 0; R < H; ++R) {
      const uint8_t* S = &D[P + size_t(R) * W * PixelBytes];
      if (Fast) {
        std::memcpy(Image->RowPtr(TopDown ? H - 1 - R : R), S, size_t(W) * PS);
        continue;
      }
      Done = uint64_t(R) * W;
      Out = nullptr;
      for (uint32_t X = 0; X < W; ++X, S += PixelBytes) Store(Next(), S);
    }
  } else {
    while (Done < Count) {
      const uint8_t Header = D[P++];
      const uint32_t N = (Header & 0x7F) + 1u;
      for (uint32_t K = 0; K < N && Done < Count; ++K) {
        Store(Next(), &D[P]);
        if (!(Header & 0x80)) P += PixelBytes;
      }
      if (Header & 0x80) P += PixelBytes;
      else if (Done >= Count) break;
    }
  }
  return Image;
}

}  // namespace tavrel::imagecodecs
