// Photoshop PSD images: our own reader of the merged (composite) picture.
//
// Colour modes bitmap (1 bit), grayscale, indexed (the 768-byte table of the colour mode data),
// RGB and CMYK, in 8 or 16 bits per sample (and 32-bit floats for grayscale and RGB), raw or
// PackBits-compressed. The channel after the colour channels is alpha. 8-bit pictures give the
// byte classes, deeper ones the float classes (16-bit samples as s / 65535). CMYK is stored with
// 0 for full ink and becomes R = C' K' / 255 (C' and K' the stored values), like JPEG's.
// The sizes of all channels (and of every compressed row) are checked against the data before
// the image is allocated.
#include <cstring>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelUtils.h"
#include "images/TavrelImagesInternal.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

using imagesinternal::MulSat;

namespace {

constexpr TFormatErrors PsdErrors{"PSD"};

}  // namespace

std::unique_ptr<TEncodedImage> LoadPSD(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> D = ReadRest(Stream);
  if (D.size() < 26 || std::memcmp(D.data(), "8BPS", 4) != 0) PsdErrors.Invalid("not a PSD file");
  if (Be16(&D[4]) != 1) PsdErrors.Invalid(Format("unsupported version %d", Be16(&D[4])));
  const uint32_t Channels = Be16(&D[12]), H = Be32(&D[14]), W = Be32(&D[18]), Depth = Be16(&D[22]),
                 Mode = Be16(&D[24]);
  if (Channels < 1 || Channels > 56) PsdErrors.Invalid(Format("%d channels", Channels));
  if (W == 0 || H == 0) PsdErrors.Invalid(Format("size %d x %d", W, H));
  uint32_t Colors;
  switch (Mode) {
    case 0: Colors = 1; break;  // bitmap
    case 1: Colors = 1; break;  // grayscale
    case 2: Colors = 1; break;  // indexed
    case 3: Colors = 3; break;  // RGB
    case 4: Colors = 4; break;  // CMYK
    default: PsdErrors.Invalid(Format("unsupported colour mode %d", Mode));
  }
  if ((Mode == 0) != (Depth == 1)) PsdErrors.Invalid(Format("colour mode %d with %d bits", Mode, Depth));
  if (Depth != 1 && Depth != 8 && Depth != 16 && Depth != 32) PsdErrors.Invalid(Format("%d bits per sample", Depth));
  if (Depth == 32 && Mode != 1 && Mode != 3) PsdErrors.Invalid("32-bit samples in this colour mode");
  if (Mode == 2 && Depth != 8) PsdErrors.Invalid("indexed colour with more than 8 bits");
  if (Channels < Colors) PsdErrors.Invalid(Format("%d channels for colour mode %d", Channels, Mode));
  size_t Pos = 26;
  // The colour mode data, the image resources and the layers: each a 32-bit length and its bytes.
  const uint8_t* ModeData = nullptr;
  uint32_t ModeDataLength = 0;
  for (int Section = 0; Section < 3; ++Section) {
    if (Pos + 4 > D.size()) PsdErrors.Truncated();
    const uint32_t Length = Be32(&D[Pos]);
    Pos += 4;
    if (Length > D.size() - Pos) PsdErrors.Truncated();
    if (Section == 0) ModeData = &D[Pos], ModeDataLength = Length;
    Pos += Length;
  }
  if (Mode == 2 && ModeDataLength < 768) PsdErrors.Invalid("indexed colour without a colour table");
  if (Pos + 2 > D.size()) PsdErrors.Truncated();
  const uint32_t Compression = Be16(&D[Pos]);
  Pos += 2;
  const uint32_t Used = std::min(Channels, Colors + (Mode == 0 ? 0u : 1u));
  const bool Alpha = Used > Colors;
  const uint64_t RowBytes = Depth == 1 ? (uint64_t(W) + 7) / 8 : uint64_t(W) * (Depth / 8);
  const uint64_t Rows = uint64_t(H) * Channels;
  // Where each row of each used channel starts, and its compressed length.
  std::vector<size_t> RowStart, RowLength;
  if (Compression == 0) {
    if (MulSat(Rows, RowBytes) > D.size() - Pos) PsdErrors.Truncated();
  } else if (Compression == 1) {
    if (MulSat(Rows, 2) > D.size() - Pos) PsdErrors.Truncated();
    const uint64_t MinRow = 2 * ((RowBytes + 127) / 128);
    uint64_t Total = 0;
    const size_t Table = Pos;
    for (uint64_t R = 0; R < Rows; ++R) {
      const uint32_t L = Be16(&D[Table + 2 * R]);
      if (L < MinRow) PsdErrors.Invalid("compressed row too short");
      Total += L;
    }
    Pos += size_t(Rows) * 2;
    if (Total > D.size() - Pos) PsdErrors.Truncated();
    RowStart.resize(size_t(H) * Used);
    RowLength.resize(RowStart.size());
    size_t P = Pos;
    for (uint64_t R = 0; R < uint64_t(H) * Used; ++R) {
      RowStart[R] = P;
      RowLength[R] = Be16(&D[Table + 2 * R]);
      P += RowLength[R];
    }
  } else {
    PsdErrors.Invalid(Format("unsupported compression %d", Compression));
  }

  const TImageClass* Class;
  const bool Float = Depth > 8;
  if (Mode == 3 || Mode == 4 || Mode == 2) {
    if (Float)
      Class = Alpha ? &TRGBAlphaFloatImage::StaticClass() : &TRGBFloatImage::StaticClass();
    else
      Class = Alpha ? &TRGBAlphaImage::StaticClass() : &TRGBImage::StaticClass();
  } else if (Float) {
    Class = Alpha ? &TGrayscaleAlphaFloatImage::StaticClass() : &TGrayscaleFloatImage::StaticClass();
  } else {
    Class = Alpha ? &TGrayscaleAlphaImage::StaticClass() : &TGrayscaleImage::StaticClass();
  }
  std::unique_ptr<TTavrelImage> Image = Class->Create(W, H);
  const uint32_t Components = Image->ColorComponentsCount();
  // One row of every used channel, decoded to bytes (or big-endian samples).
  std::vector<std::vector<uint8_t>> Row(Used, std::vector<uint8_t>(static_cast<size_t>(RowBytes)));
  auto DecodeRow = [&](uint32_t Channel, uint32_t Y) {
    std::vector<uint8_t>& Out = Row[Channel];
    if (Compression == 0) {
      std::memcpy(Out.data(), &D[Pos + (size_t(Channel) * H + Y) * RowBytes], Out.size());
      return;
    }
    const size_t Index = size_t(Channel) * H + Y;
    size_t P = RowStart[Index];
    const size_t End = P + RowLength[Index];
    size_t N = 0;
    while (N < Out.size()) {
      if (P >= End) PsdErrors.Invalid("compressed row too short");
      const int8_t C = int8_t(D[P++]);
      if (C >= 0) {
        const size_t Count = size_t(C) + 1;
        if (P + Count > End || N + Count > Out.size()) PsdErrors.Invalid("compressed row does not match the width");
        std::memcpy(&Out[N], &D[P], Count);
        P += Count, N += Count;
      } else if (C != -128) {
        const size_t Count = size_t(1 - C);
        if (P >= End || N + Count > Out.size()) PsdErrors.Invalid("compressed row does not match the width");
        std::memset(&Out[N], D[P++], Count);
        N += Count;
      }
    }
  };
  auto Sample = [&](uint32_t Channel, uint32_t X) -> float {
    const uint8_t* S = Row[Channel].data();
    if (Depth == 16) return static_cast<float>(Be16(S + 2 * size_t(X)) / 65535.0);
    const uint32_t Bits = Be32(S + 4 * size_t(X));
    float F;
    std::memcpy(&F, &Bits, 4);
    return F;
  };
  for (uint32_t Y = 0; Y < H; ++Y) {
    for (uint32_t C = 0; C < Used; ++C) DecodeRow(C, Y);
    uint8_t* Out = Image->RowPtr(H - 1 - Y);
    if (!Float) {
      for (uint32_t X = 0; X < W; ++X, Out += Components) {
        switch (Mode) {
          case 0: Out[0] = (Row[0][X / 8] >> (7 - X % 8)) & 1 ? 0 : 255; break;
          case 1: Out[0] = Row[0][X]; break;
          case 2: {
            const uint8_t I = Row[0][X];
            Out[0] = ModeData[I], Out[1] = ModeData[256 + I], Out[2] = ModeData[512 + I];
            break;
          }
          case 3: Out[0] = Row[0][X], Out[1] = Row[1][X], Out[2] = Row[2][X]; break;
          default: {
            const uint8_t K = Row[3][X];
            Out[0] = MulDiv255(Row[0][X], K), Out[1] = MulDiv255(Row[1][X], K), Out[2] = MulDiv255(Row[2][X], K);
            break;
          }
        }
        if (Alpha) Out[Components - 1] = Row[Colors][X];
      }
    } else {
      float* F = reinterpret_cast<float*>(Out);
      for (uint32_t X = 0; X < W; ++X, F += Components) {
        if (Mode == 4) {
          const float K = Sample(3, X);
          for (uint32_t C = 0; C < 3; ++C) F[C] = Sample(C, X) * K;
        } else {
          for (uint32_t C = 0; C < Colors; ++C) F[C] = Sample(C, X);
        }
        if (Alpha) F[Components - 1] = Sample(Colors, X);
      }
    }
  }
  return Image;
}

}  // namespace tavrel::imagecodecs
