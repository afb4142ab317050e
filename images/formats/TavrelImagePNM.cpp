// Netpbm images: PBM, PGM and PPM, plain (ASCII) and raw.
#include <cstring>
#include <string>

#include "base/TavrelFormat.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

namespace {

// Reads and writes Netpbm pictures, whose rows go from the top down while the images keep the
// bottom row first. LoadPNM takes the kind from the second byte, parses the header with
// TPnmParser, refuses sizes the remaining data cannot hold, and then fills the image row by row.
// For raw files the parser's position stays at the first sample and rows are found by offset; for
// plain files each parsed sample moves it on. SavePNM writes the raw gray or RGB form with 8-bit
// samples.
class TPnmParser {
 public:
  explicit TPnmParser(const std::vector<uint8_t>& Data) : D(Data) {}

  // Skips white space and comments.
  void SkipSpace() {
    // A comment runs up to its line end, which the next turn then skips as white space.
    while (Pos < D.size()) {
      if (D[Pos] == '#') {
        while (Pos < D.size() && D[Pos] != '\n' && D[Pos] != '\r') ++Pos;
      } else if (D[Pos] == ' ' || D[Pos] == '\t' || D[Pos] == '\n' || D[Pos] == '\r' || D[Pos] == '\v' ||
                 D[Pos] == '\f') {
        ++Pos;
      } else {
        break;
      }
    }
  }

  // Leaves Pos on the first character after the digits, which lets LoadPNM skip exactly one
  // separator before raw samples.
  uint32_t Number(const char* What) {
    SkipSpace();
    if (Pos >= D.size() || D[Pos] < '0' || D[Pos] > '9')
      throw EInvalidImageFormat(Format("Invalid PNM image: expected a number (%s)", What));
    uint64_t V = 0;
    while (Pos < D.size() && D[Pos] >= '0' && D[Pos] <= '9') {
      V = V * 10 + (D[Pos] - '0');
      // Checked after each digit, so V is at most 0xFFFFFFFF before it is multiplied by 10 and the
      // 64-bit value cannot overflow.
      if (V > 0xFFFFFFFFull) throw EInvalidImageFormat(Format("Invalid PNM image: number too large (%s)", What));
      ++Pos;
    }
    return static_cast<uint32_t>(V);
  }

  // One plain PBM digit, which needs no separator.
  uint8_t Bit() {
    SkipSpace();
    if (Pos >= D.size() || (D[Pos] != '0' && D[Pos] != '1'))
      throw EInvalidImageFormat("Invalid PNM image: expected a bit");
    return D[Pos++] - '0';
  }

  size_t Remaining() const { return D.size() - Pos; }

  // A reference: the vector has to outlive the parser.
  const std::vector<uint8_t>& D;
  size_t Pos = 0;
};

uint8_t Scale(uint32_t V, uint32_t MaxVal) {
  if (V > MaxVal) throw EInvalidImageFormat("Invalid PNM image: sample above the maximum value");
  if (MaxVal == 255) return static_cast<uint8_t>(V);
  // Rounds to the nearest value, halves up: 1 of 2 gives (510 + 2) / 4 = 128. The check of V above
  // keeps the result within 255.
  return static_cast<uint8_t>((uint64_t(V) * 255 * 2 + MaxVal) / (2 * uint64_t(MaxVal)));
}

}  // namespace

std::unique_ptr<TEncodedImage> LoadPNM(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> Data = ReadRest(Stream);
  if (Data.size() < 2 || Data[0] != 'P' || Data[1] < '1' || Data[1] > '6')
    throw EInvalidImageFormat("Invalid PNM image: unknown signature");
  const int Kind = Data[1] - '0';
  TPnmParser P(Data);
  P.Pos = 2;
  const uint32_t W = P.Number("width"), H = P.Number("height");
  const bool Bitmap = Kind == 1 || Kind == 4;
  const uint32_t MaxVal = Bitmap ? 1 : P.Number("maximum value");
  if (W == 0 || H == 0) throw EInvalidImageFormat("Invalid PNM image: empty size");
  if (MaxVal == 0 || MaxVal > 65535) throw EInvalidImageFormat("Invalid PNM image: invalid maximum value");
  const uint32_t Components = (Kind == 3 || Kind == 6) ? 3 : 1;
  // Samples of more than 8 bits keep their precision in the float classes, as v / MaxVal.
  const bool Deep = MaxVal > 255;
  const TImageClass& Class = Components == 3 ? (Deep ? TRGBFloatImage::StaticClass() : TRGBImage::StaticClass())
                                             : (Deep ? TGrayscaleFloatImage::StaticClass() : TGrayscaleImage::StaticClass());
  CheckImageSize(W, H, 1, Class.PixelSize, Class.Name);
  const bool Raw = Kind >= 4;
  if (Raw) {
    // Exactly one white-space character separates the header from the samples.
    if (P.Pos >= Data.size()) throw EInvalidImageFormat("Invalid PNM image: no pixel data");
    ++P.Pos;
  }
  const uint64_t SampleBytes = MaxVal > 255 ? 2 : 1;
  // Raw bitmap rows are padded to whole bytes, so 10 pixels take 2 bytes.
  const uint64_t RowBytes = Kind == 4 ? (uint64_t(W) + 7) / 8 : uint64_t(W) * Components * SampleBytes;
  // The data must be there before the image is allocated: raw rows exactly, plain samples take
  // at least one character each.
  const uint64_t Needed = Raw ? RowBytes * H : uint64_t(W) * H * Components;
  // For plain files this is only a lower bound; Number and Bit still throw when the text runs out.
  if (Needed > P.Remaining()) throw EInvalidImageFormat("Invalid PNM image: pixel data is truncated");

  std::unique_ptr<TTavrelImage> Image = Class.Create(W, H);
  for (uint32_t Y = 0; Y < H; ++Y) {
    uint8_t* Row = Image->RowPtr(H - 1 - Y);
    if (Deep) {
      float* F = reinterpret_cast<float*>(Row);
      const size_t N = size_t(W) * Components;
      const uint8_t* S = Raw ? Data.data() + P.Pos + Y * RowBytes : nullptr;
      for (size_t I = 0; I < N; ++I) {
        // Two-byte raw samples have the high byte first.
        const uint32_t V = Raw ? uint32_t(S[2 * I]) << 8 | S[2 * I + 1] : P.Number("sample");
        if (V > MaxVal) throw EInvalidImageFormat("Invalid PNM image: sample above the maximum value");
        F[I] = static_cast<float>(double(V) / MaxVal);
      }
    } else if (Kind == 4) {
      const uint8_t* S = Data.data() + P.Pos + Y * RowBytes;
      // The leftmost pixel is the highest bit, and a set bit is black: pixel 10 is found by
      // shifting byte 1 right by 5.
      for (uint32_t X = 0; X < W; ++X) Row[X] = (S[X / 8] >> (7 - X % 8)) & 1 ? 0 : 255;
    } else if (Raw) {
      const uint8_t* S = Data.data() + P.Pos + Y * RowBytes;
      const size_t N = size_t(W) * Components;
      for (size_t I = 0; I < N; ++I)
        Row[I] = SampleBytes == 2 ? Scale(uint32_t(S[2 * I]) << 8 | S[2 * I + 1], MaxVal) : Scale(S[I], MaxVal);
    } else if (Kind == 1) {
      for (uint32_t X = 0; X < W; ++X) Row[X] = P.Bit() ? 0 : 255;
    } else {
      const size_t N = size_t(W) * Components;
      for (size_t I = 0; I < N; ++I) Row[I] = Scale(P.Number("sample"), MaxVal);
    }
  }
  return Image;
}

void SavePNM(const TEncodedImage& Encoded, TStream& Stream) {
  const TTavrelImage* Image = &ImageToSave(Encoded);
  const TImageClass& C = Image->ClassType();
  // The four classes listed here are saved as P5, any other as P6.
  const bool Gray = C == TGrayscaleImage::StaticClass() || C == TGrayscaleAlphaImage::StaticClass() ||
                    C == TGrayscaleFloatImage::StaticClass() || C == TGrayscaleAlphaFloatImage::StaticClass();
  std::unique_ptr<TTavrelImage> Converted;
  const TTavrelImage* Source = Image;
  const TImageClass& Target = Gray ? TGrayscaleImage::StaticClass() : TRGBImage::StaticClass();
  // A TGrayscaleImage with ValuesAsAlpha() set is converted although its class already matches, so
  // its bytes are not written as they stand.
  if (!(C == Target) ||
      (C == TGrayscaleImage::StaticClass() && static_cast<const TGrayscaleImage*>(Image)->ValuesAsAlpha())) {
    Converted = ConvertForSaving(*Image, Target);
    Source = Converted.get();
  }
  const std::string Header = Format("P%d\n%d %d\n255\n", Gray ? 5 : 6, Source->Width(), Source->Height());
  Stream.WriteBuffer(Header.data(), int64_t(Header.size()));
  const size_t RowBytes = size_t(Source->Width()) * Source->PixelSize();
  // The test comes before the decrement, so the unsigned counter runs from Height - 1 to 0 and
  // sends the top row first.
  for (uint32_t Y = Source->Height(); Y-- > 0;) Stream.WriteBuffer(Source->RowPtr(Y), int64_t(RowBytes));
}

}  // namespace tavrel::imagecodecs
