// Radiance RGBE (HDR) images: our own reader (the writer is stb_image_write's).
//
// The header lines up to an empty line (FORMAT=32-bit_rle_rgbe or none), the resolution line in
// any of the four row-major orientations (-Y H +X W is the usual one), then every scanline in
// the adaptive run-length form (2, 2, width, then each component as runs) or in the old form
// (flat pixels, where a pixel 1, 1, 1, n repeats the previous one n << shift times, the shift
// growing by 8 for each run that follows another). Run counts of 0 and runs past the end of a
// scanline are refused, and so is a file that ends before its last scanline (before the image
// is allocated).
// A pixel (r, g, b, e) is (r, g, b) * 2^(e - 136), and 0 for e = 0.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "images/formats/TavrelImageCodecs.h"

namespace tavrel::imagecodecs {

namespace {

constexpr TFormatErrors RgbeErrors{"RGBE"};

class TRgbeReader {
 public:
  explicit TRgbeReader(const std::vector<uint8_t>& Data) : D(Data) {}

  std::unique_ptr<TEncodedImage> Read() {
    std::string Line = NextLine();
    if (Line.rfind("#?", 0) != 0) RgbeErrors.Invalid("missing #? signature");
    for (;;) {
      Line = NextLine();
      if (Line.empty()) break;
      if (Line.rfind("FORMAT=", 0) == 0 && Line != "FORMAT=32-bit_rle_rgbe")
        RgbeErrors.Invalid("unsupported format " + Line.substr(7));
    }
    ParseResolution(NextLine());
    // Every scanline takes at least 4 bytes.
    if (uint64_t(H) * 4 > D.size() - Pos) RgbeErrors.Truncated();
    // All scanlines are walked once before the image is allocated, so a cut or broken file is
    // refused first.
    const size_t DataStart = Pos;
    for (uint32_t R = 0; R < H; ++R) ReadScanline(nullptr);
    Pos = DataStart;
    auto Image = std::make_unique<TRGBFloatImage>(W, H);
    std::vector<uint8_t> Row(size_t(W) * 4);
    for (uint32_t R = 0; R < H; ++R) {
      ReadScanline(Row.data());
      // Y of the image grows upwards; a file whose first row is the top (-Y) fills from the top.
      TVector3* Out = Image->Pixels() + size_t(FirstRowIsTop ? H - 1 - R : R) * W;
      for (uint32_t X = 0; X < W; ++X) {
        const uint8_t* P = &Row[size_t(X) * 4];
        TVector3& O = Out[Mirrored ? W - 1 - X : X];
        if (P[3] == 0) {
          O = TVector3{0, 0, 0};
        } else {
          const float F = std::ldexp(1.0f, int(P[3]) - 136);
          O = TVector3{P[0] * F, P[1] * F, P[2] * F};
        }
      }
    }
    return Image;
  }

 private:
  std::string NextLine() {
    const size_t Start = Pos;
    while (Pos < D.size() && D[Pos] != '\n') ++Pos;
    if (Pos >= D.size()) RgbeErrors.Truncated();
    std::string Line(reinterpret_cast<const char*>(D.data()) + Start, Pos - Start);
    ++Pos;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    return Line;
  }

  void ParseResolution(const std::string& Line) {
    char A[3] = {}, B[3] = {};
    long long First = 0, Second = 0;
    int Used = 0;
    if (std::sscanf(Line.c_str(), "%2s %lld %2s %lld%n", A, &First, B, &Second, &Used) != 4 ||
        Line.find_first_not_of(" \t", size_t(Used)) != std::string::npos)
      RgbeErrors.Invalid("bad resolution line \"" + Line + "\"");
    const std::string SA = A, SB = B;
    if ((SA != "-Y" && SA != "+Y") || (SB != "+X" && SB != "-X"))
      RgbeErrors.Invalid("unsupported orientation \"" + Line + "\"");
    if (First <= 0 || Second <= 0 || First > 0x7FFFFFFF || Second > 0x7FFFFFFF)
      RgbeErrors.Invalid("bad resolution line \"" + Line + "\"");
    H = uint32_t(First);
    W = uint32_t(Second);
    FirstRowIsTop = SA == "-Y";
    Mirrored = SB == "-X";
    CheckImageSize(W, H, 1, 12, "TRGBFloatImage");
  }

  uint8_t Byte() {
    if (Pos >= D.size()) RgbeErrors.Truncated();
    return D[Pos++];
  }

  // Decodes one scanline into Row; without a Row, only checks it and moves past it.
  void ReadScanline(uint8_t* Row) {
    if (W >= 8 && W < 0x8000 && Pos + 4 <= D.size() && D[Pos] == 2 && D[Pos + 1] == 2 && !(D[Pos + 2] & 0x80)) {
      if ((uint32_t(D[Pos + 2]) << 8 | D[Pos + 3]) != W) RgbeErrors.Invalid("scanline width does not match the image width");
      Pos += 4;
      for (uint32_t C = 0; C < 4; ++C)
        for (uint32_t X = 0; X < W;) {
          uint32_t N = Byte();
          if (N > 128) {
            N -= 128;
            if (N > W - X) RgbeErrors.Invalid("run past the end of a scanline");
            const uint8_t V = Byte();
            if (!Row) {
              X += N;
              continue;
            }
            for (; N > 0; --N) Row[size_t(X++) * 4 + C] = V;
          } else {
            if (N == 0) RgbeErrors.Invalid("run of length 0");
            if (N > W - X) RgbeErrors.Invalid("run past the end of a scanline");
            if (Pos + N > D.size()) RgbeErrors.Truncated();
            if (!Row) {
              X += N, Pos += N;
              continue;
            }
            for (; N > 0; --N) Row[size_t(X++) * 4 + C] = D[Pos++];
          }
        }
      return;
    }
    // The old form.
    uint32_t Shift = 0;
    for (uint32_t X = 0; X < W;) {
      if (Pos + 4 > D.size()) RgbeErrors.Truncated();
      const uint8_t* P = &D[Pos];
      Pos += 4;
      if (P[0] == 1 && P[1] == 1 && P[2] == 1) {
        if (X == 0) RgbeErrors.Invalid("run without a pixel to repeat");
        if (Shift > 24) RgbeErrors.Invalid("run too long");
        const uint64_t N = uint64_t(P[3]) << Shift;
        if (N > W - X) RgbeErrors.Invalid("run past the end of a scanline");
        if (!Row) {
          X += uint32_t(N);
          Shift += 8;
          continue;
        }
        for (uint64_t K = 0; K < N; ++K, ++X) std::memcpy(Row + size_t(X) * 4, Row + size_t(X - 1) * 4, 4);
        Shift += 8;
      } else {
        if (Row) std::memcpy(Row + size_t(X) * 4, P, 4);
        ++X;
        Shift = 0;
      }
    }
  }

  const std::vector<uint8_t>& D;
  size_t Pos = 0;
  uint32_t W = 0, H = 0;
  bool FirstRowIsTop = true, Mirrored = false;
};

}  // namespace

std::unique_ptr<TEncodedImage> LoadRGBE(TStream& Stream, const TImageClasses&) {
  const std::vector<uint8_t> Data = ReadRest(Stream);
  return TRgbeReader(Data).Read();
}

}  // namespace tavrel::imagecodecs
