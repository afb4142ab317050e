// Resizing, rotation, flipping, extraction and colour bleeding of TTavrelImage. These move whole
// pixels of PixelSize bytes and mix through the class's MixColors, so they serve every class.
#include <cmath>
#include <cstring>

#include "base/TavrelFormat.h"
#include "images/TavrelImages.h"

namespace tavrel {

namespace {

// Relies on the declaration order of the enum: every value from riMitchell on is sent to
// FilteredResize, so a new interpolation has to be placed accordingly.
bool IsFilter(TResizeInterpolation Interpolation) { return Interpolation >= riMitchell; }

// Copies PixelSize bytes; fixed sizes for the classes that exist, so that the copy is inlined.
template <uint32_t N>
inline void CopyPixelN(uint8_t* D, const uint8_t* S) {
  std::memcpy(D, S, N);
}

inline void CopyPixel(uint32_t PixelSize, uint8_t* D, const uint8_t* S) {
  switch (PixelSize) {
    case 1: *D = *S; break;
    case 2: CopyPixelN<2>(D, S); break;
    case 3: CopyPixelN<3>(D, S); break;
    case 4: CopyPixelN<4>(D, S); break;
    case 8: CopyPixelN<8>(D, S); break;
    case 12: CopyPixelN<12>(D, S); break;
    case 16: CopyPixelN<16>(D, S); break;
    default: std::memcpy(D, S, PixelSize);
  }
}

// N is the pixel size known at compile time, or 0 to use PixelSize at run time. Positions are
// scaled by the whole image sizes, while the rectangles only select the destination pixels and
// clamp the source index. Widening 3 pixels to 6 reads sources 0, 0, 1, 1, 2, 2.
template <uint32_t N>
void ResizeNearestRows(const uint8_t* Source, int64_t SLeft, int64_t SBottom, int64_t SRight, int64_t STop,
                       uint64_t SW, uint64_t SH, uint8_t* Dest, int64_t DLeft, int64_t DBottom, int64_t DRight,
                       int64_t DTop, uint64_t DW, uint64_t DH, uint32_t PixelSize) {
  for (int64_t Y = DBottom; Y < DTop; ++Y) {
    // The product is formed in 64 bits before dividing, so it truncates only once. Y is cast to
    // unsigned, so the destination rectangle must not start below 0.
    int64_t SY = static_cast<int64_t>((uint64_t(Y) * SH) / DH);
    if (SY < SBottom) SY = SBottom;
    if (SY > STop - 1) SY = STop - 1;
    // Rows are addressed by the full image width, not by the width of the rectangle.
    const uint8_t* SRow = Source + uint64_t(SY) * SW * PixelSize;
    uint8_t* DRow = Dest + uint64_t(Y) * DW * PixelSize;
    for (int64_t X = DLeft; X < DRight; ++X) {
      int64_t SX = static_cast<int64_t>((uint64_t(X) * SW) / DW);
      if (SX < SLeft) SX = SLeft;
      if (SX > SRight - 1) SX = SRight - 1;
      if constexpr (N != 0)
        CopyPixelN<N>(DRow + X * N, SRow + SX * N);
      else
        std::memcpy(DRow + X * PixelSize, SRow + SX * PixelSize, PixelSize);
    }
  }
}

// The integer product A * B divided by C in double precision, stored as single.
inline float ScaledPosition(uint64_t A, uint64_t B, uint64_t C) {
  return static_cast<float>(static_cast<double>(A * B) / static_cast<double>(C));
}

// The fractional part of a non-negative single, computed in double precision, stored as single.
inline float Fraction(float F, int64_t Truncated) {
  return static_cast<float>(static_cast<double>(F) - static_cast<double>(Truncated));
}

}  // namespace

// The scale comes from the full widths and heights, not from the rectangles, so a part of the
// destination gets the same pixels as it would in a complete resize. DestRect is not clipped here
// and has to lie inside the destination. Source and Dest must be separate blocks, because the
// source is still read while the destination is written.
void InternalResize(uint32_t PixelSize, const void* Source, const TRectangle& SourceRect, uint32_t SourceWidth,
                    uint32_t SourceHeight, void* Dest, const TRectangle& DestRect, uint32_t DestWidth,
                    uint32_t DestHeight, TResizeInterpolation Interpolation, TMixColorsFunction MixColors) {
  const uint8_t* S = static_cast<const uint8_t*>(Source);
  uint8_t* D = static_cast<uint8_t*>(Dest);
  const int64_t SLeft = SourceRect.Left, SBottom = SourceRect.Bottom;
  const int64_t SRight = SLeft + SourceRect.Width, STop = SBottom + SourceRect.Height;
  const int64_t DLeft = DestRect.Left, DBottom = DestRect.Bottom;
  const int64_t DRight = DLeft + DestRect.Width, DTop = DBottom + DestRect.Height;
  const uint64_t SW = SourceWidth, SH = SourceHeight, DW = DestWidth, DH = DestHeight;
  // Leaves before the divisions by DW and DH, and before the index clamps, which need at least one
  // source row and column.
  if (DestRect.IsEmpty() || SourceRect.IsEmpty() || DW == 0 || DH == 0) return;

  if (Interpolation == riNearest) {
    // The size is chosen once per call rather than per pixel, so the inner loop runs with a
    // constant copy size.
    switch (PixelSize) {
#define TAVREL_NEAREST_CASE(N)                                                                                   \
  case N:                                                                                                        \
    ResizeNearestRows<N>(S, SLeft, SBottom, SRight, STop, SW, SH, D, DLeft, DBottom, DRight, DTop, DW, DH, N); \
    return;
      TAVREL_NEAREST_CASE(1)
      TAVREL_NEAREST_CASE(2)
      TAVREL_NEAREST_CASE(3)
      TAVREL_NEAREST_CASE(4)
      TAVREL_NEAREST_CASE(8)
      TAVREL_NEAREST_CASE(12)
      TAVREL_NEAREST_CASE(16)
#undef TAVREL_NEAREST_CASE
      default:
        ResizeNearestRows<0>(S, SLeft, SBottom, SRight, STop, SW, SH, D, DLeft, DBottom, DRight, DTop, DW, DH,
                             PixelSize);
        return;
    }
  }

  // Filter kernels do not come through here: Resize and MakeResized test IsFilter first and call
  // FilteredResize.
  if (Interpolation != riBilinear) throw EInternalError("InternalResize handles only riNearest and riBilinear");

  const uint64_t RowBytes = SW * PixelSize;
  for (int64_t Y = DBottom; Y < DTop; ++Y) {
    // There is no half-pixel shift here, unlike in Contributions: destination 0 maps exactly to
    // source 0. From 2 to 4 rows, Y = 1 gives 0.5, an even mix of rows 0 and 1, and Y = 3 gives
    // 1.5, where Y1 falls back to row 1.
    const float FY = ScaledPosition(uint64_t(Y), SH, DH);
    const int64_t TruncY = static_cast<int64_t>(FY);
    int64_t Y0 = TruncY;
    if (Y0 < SBottom) Y0 = SBottom;
    int64_t Y1 = Y0 + 1;
    if (Y1 > STop - 1) Y1 = STop - 1;
    // The fraction is taken against the unclamped TruncY; against a raised Y0 it could become
    // negative.
    const float TY = Fraction(FY, TruncY);
    const uint8_t* Row0 = S + uint64_t(Y0) * RowBytes;
    const uint8_t* Row1 = S + uint64_t(Y1) * RowBytes;
    uint8_t* DRow = D + uint64_t(Y) * DW * PixelSize;
    for (int64_t X = DLeft; X < DRight; ++X) {
      const float FX = ScaledPosition(SW, uint64_t(X), DW);
      const int64_t TruncX = static_cast<int64_t>(FX);
      int64_t X0 = TruncX;
      if (X0 < SLeft) X0 = SLeft;
      int64_t X1 = X0 + 1;
      if (!(X1 < SRight)) X1 = SRight - 1;
      const float TX = Fraction(FX, TruncX);
      // Weights and Colors share one order: (X1, Y1), (X0, Y1), (X0, Y0), (X1, Y0). The weights
      // add up to 1: TX = 0.25 and TY = 0.5 give 0.125, 0.375, 0.375, 0.125. Reordering one list
      // without the other would mirror the mix.
      const TVector4 Weights{TX * TY, (1 - TX) * TY, (1 - TY) * (1 - TX), (1 - TY) * TX};
      const void* const Colors[4] = {Row1 + X1 * PixelSize, Row1 + X0 * PixelSize, Row0 + X0 * PixelSize,
                                     Row0 + X1 * PixelSize};
      MixColors(DRow + X * PixelSize, Weights, Colors);
    }
  }
}

// Resizes in place; a size of 0 keeps the current one. The new pixels are complete before
// FRawPixels is replaced, so an exception on the way leaves the image as it was. Pointers into the
// old block are invalid afterwards.
void TTavrelImage::Resize(uint32_t ResizeWidth, uint32_t ResizeHeight, TResizeInterpolation Interpolation) {
  if ((ResizeWidth == 0 || ResizeWidth == FWidth) && (ResizeHeight == 0 || ResizeHeight == FHeight)) return;
  // An empty image has nothing to filter: it only takes the new size below.
  if (IsFilter(Interpolation) && !IsEmpty()) {
    // Every slice, as below.
    std::unique_ptr<TTavrelImage> Resized = ClassType().Create(ResizeWidth == 0 ? FWidth : ResizeWidth,
                                                               ResizeHeight == 0 ? FHeight : ResizeHeight, FDepth);
    if (!Resized->IsEmpty()) FilteredResize(*this, *Resized, Interpolation);
    // Takes over the block instead of copying it; the sizes have to follow at once, since they
    // describe that block.
    FRawPixels = std::move(Resized->FRawPixels);
    FWidth = Resized->FWidth;
    FHeight = Resized->FHeight;
    FDepth = Resized->FDepth;
    return;
  }
  if (ResizeWidth == 0) ResizeWidth = FWidth;
  if (ResizeHeight == 0) ResizeHeight = FHeight;
  // Every slice is resized, so that the block always holds Width x Height x Depth pixels; an
  // empty image without depth becomes a 2D image of the new size.
  const uint32_t NewDepth = FDepth == 0 ? 1 : FDepth;
  // Runs after the zeros have been replaced, so it sees the final sizes, and before the allocation
  // that depends on them.
  CheckImageSize(ResizeWidth, ResizeHeight, NewDepth, PixelSize(), ClassName());
  const uint32_t PS = PixelSize();
  std::unique_ptr<uint8_t[]> NewPixels;
  // When a size is still 0, because the image had none to keep, NewPixels stays null and only the
  // sizes are stored.
  if (ResizeWidth != 0 && ResizeHeight != 0)
    NewPixels.reset(new uint8_t[size_t(ResizeWidth) * ResizeHeight * NewDepth * PS]);
  if (!IsEmpty() && NewPixels) {
    const size_t SourceSlice = size_t(FWidth) * FHeight * PS, DestSlice = size_t(ResizeWidth) * ResizeHeight * PS;
    // Slices lie one after another in the block, so slice Z starts at Z times the slice size,
    // which differs between source and destination.
    for (uint32_t Z = 0; Z < FDepth; ++Z)
      InternalResize(PS, FRawPixels.get() + Z * SourceSlice, Rect(), FWidth, FHeight, NewPixels.get() + Z * DestSlice,
                     Rectangle(0, 0, ResizeWidth, ResizeHeight), ResizeWidth, ResizeHeight, Interpolation,
                     ClassType().MixColors);
  }
  // Replaced only now, because the loop above reads the old block with the old sizes.
  FRawPixels = std::move(NewPixels);
  FWidth = ResizeWidth;
  FHeight = ResizeHeight;
  FDepth = NewDepth;
}

// Leaves this image untouched and returns a new one of the same class. Unlike Resize, it does not
// carry the depth over.
std::unique_ptr<TTavrelImage> TTavrelImage::MakeResized(uint32_t ResizeWidth, uint32_t ResizeHeight,
                                                        TResizeInterpolation Interpolation) const {
  if (ResizeWidth == 0) ResizeWidth = FWidth;
  if (ResizeHeight == 0) ResizeHeight = FHeight;
  if (IsFilter(Interpolation)) {
    // A 2D image of slice 0, like the other interpolations.
    std::unique_ptr<TTavrelImage> Result = ClassType().Create(ResizeWidth, ResizeHeight);
    Result->SetURL(FURL);
    // FilteredResize stops at the smaller of the two depths, so a deeper source contributes just
    // its first slice.
    if (!IsEmpty() && !Result->IsEmpty()) FilteredResize(*this, *Result, Interpolation);
    Result->CopyExtraProperties(*this);
    return Result;
  }
  std::unique_ptr<TTavrelImage> Result = ClassType().Create(ResizeWidth, ResizeHeight);
  Result->SetURL(FURL);
  // The source pointer is the start of the block, which is slice 0.
  if (!IsEmpty() && !Result->IsEmpty())
    InternalResize(PixelSize(), FRawPixels.get(), Rect(), FWidth, FHeight, Result->RawPixels(), Result->Rect(),
                   ResizeWidth, ResizeHeight, Interpolation, ClassType().MixColors);
  Result->CopyExtraProperties(*this);
  return Result;
}

// Angle counts quarter turns and may be negative or above 3: -1 % 4 is -1 in C++, so 4 is added
// and it becomes 3, the same as Angle 3 or 7.
std::unique_ptr<TTavrelImage> TTavrelImage::MakeRotated(int32_t Angle) const {
  int32_t R = Angle % 4;
  if (R < 0) R += 4;
  if (R == 0) return MakeCopy();
  const uint32_t W = FWidth, H = FHeight;
  // Quarter turns swap width and height; a half turn keeps them.
  std::unique_ptr<TTavrelImage> Result =
      R == 2 ? ClassType().Create(W, H) : ClassType().Create(H, W);
  Result->SetURL(FURL + "[rotated]");
  if (!IsEmpty()) {
    const uint32_t PS = PixelSize();
    for (uint32_t Y = 0; Y < H; ++Y) {
      const uint8_t* SRow = RowPtr(Y);
      for (uint32_t X = 0; X < W; ++X) {
        uint8_t* D;
        switch (R) {
          // In a 3 x 2 image, pixel (0, 0) goes to (0, 2) for R = 1, to (2, 1) for R = 2 and to
          // (1, 0) for R = 3. Cases 1 and 3 undo each other.
          case 1: D = Result->PixelPtr(Y, W - 1 - X); break;
          case 2: D = Result->PixelPtr(W - 1 - X, H - 1 - Y); break;
          default: D = Result->PixelPtr(H - 1 - Y, X); break;
        }
        CopyPixel(PS, D, SRow + size_t(X) * PS);
      }
    }
  }
  Result->CopyExtraProperties(*this);
  return Result;
}

void TTavrelImage::FlipVertical() {
  if (FHeight < 2 || IsEmpty()) return;
  const size_t RowBytes = size_t(FWidth) * PixelSize();
  std::unique_ptr<uint8_t[]> Temp(new uint8_t[RowBytes]);
  // Stops at half the height, since going on would swap the rows back. With 5 rows it swaps 0 with
  // 4 and 1 with 3, and row 2 stays.
  for (uint32_t Y = 0; Y < FHeight / 2; ++Y) {
    uint8_t* A = RowPtr(Y);
    uint8_t* B = RowPtr(FHeight - 1 - Y);
    std::memcpy(Temp.get(), A, RowBytes);
    std::memcpy(A, B, RowBytes);
    std::memcpy(B, Temp.get(), RowBytes);
  }
}

std::unique_ptr<TTavrelImage> TTavrelImage::MakeExtracted(uint32_t X0, uint32_t Y0, uint32_t ExtractWidth,
                                                          uint32_t ExtractHeight) const {
  // The sum is made in 64 bits: X0 = 4294967295 with a width of 2 would wrap to 1 in 32 bits and
  // pass the test.
  if (uint64_t(X0) + ExtractWidth > FWidth) throw EImagePosOutOfRange("x0 in MakeExtracted out of range");
  if (uint64_t(Y0) + ExtractHeight > FHeight) throw EImagePosOutOfRange("y0 in MakeExtracted out of range");
  std::unique_ptr<TTavrelImage> Result = ClassType().Create(ExtractWidth, ExtractHeight);
  if (!Result->IsEmpty()) {
    const size_t RowBytes = size_t(ExtractWidth) * PixelSize();
    // Copies row by row, because consecutive rows are FWidth pixels apart in the source but
    // ExtractWidth apart in the result.
    for (uint32_t Y = 0; Y < ExtractHeight; ++Y) std::memcpy(Result->RowPtr(Y), PixelPtr(X0, Y0 + Y), RowBytes);
  }
  Result->CopyExtraProperties(*this);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Colour bleeding

namespace {

// The colour of the nearest opaque pixel along eight directions from (X, Y) in slice Z of
// Source; false when none is found.
bool FindOpaqueNeighbour(const TRGBAlphaImage& Source, int64_t X, int64_t Y, uint32_t Z, TVector4Byte& Found) {
  // The order of DX and DY decides ties: at equal A the straight neighbours win over the diagonal
  // ones, and X - 1 comes first.
  const int64_t W = Source.Width(), H = Source.Height();
  static constexpr int DX[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
  static constexpr int DY[8] = {0, 0, -1, 1, -1, 1, -1, 1};
  // A counts steps, so a diagonal step is as near as a straight one. Positions outside are clamped
  // and still tested: from (1, 0), A = 2 towards (-1, 1) tests (0, 2). The search ends after the
  // first round in which all eight positions were outside.
  for (int64_t A = 1;; ++A) {
    bool AnyInside = false;
    for (int K = 0; K < 8; ++K) {
      int64_t PX = X + DX[K] * A, PY = Y + DY[K] * A;
      bool Inside = true;
      if (PX < 0) { PX = 0; Inside = false; }
      if (PX > W - 1) { PX = W - 1; Inside = false; }
      if (PY < 0) { PY = 0; Inside = false; }
      if (PY > H - 1) { PY = H - 1; Inside = false; }
      AnyInside = AnyInside || Inside;
      const TVector4Byte& P = *Source.PixelPtr(uint32_t(PX), uint32_t(PY), Z);
      if (P.W == 255) {
        Found = P;
        return true;
      }
    }
    if (!AnyInside) return false;
  }
}

}  // namespace

// Only X, Y and Z are replaced and W stays: (10, 20, 30, 0) beside (200, 100, 50, 255) becomes
// (200, 100, 50, 0). A pixel without an opaque neighbour keeps its colour.
std::unique_ptr<TTavrelImage> TRGBAlphaImage::MakeBleedColorsIntoTransparent() const {
  std::unique_ptr<TTavrelImage> Result = MakeCopy();
  // The cast relies on MakeCopy returning an image of this same class.
  TRGBAlphaImage& R = static_cast<TRGBAlphaImage&>(*Result);
  for (uint32_t X = 0; X < FWidth; ++X)
    for (uint32_t Y = 0; Y < FHeight; ++Y)
      for (uint32_t Z = 0; Z < FDepth; ++Z) {
        // Anything below 255 counts as transparent, so partly transparent pixels lose their own
        // colour too.
        if (PixelPtr(X, Y, Z)->W == 255) continue;
        TVector4Byte Opaque;
        if (FindOpaqueNeighbour(*this, X, Y, Z, Opaque)) {
          TPixel& P = *R.PixelPtr(X, Y, Z);
          P.X = Opaque.X;
          P.Y = Opaque.Y;
          P.Z = Opaque.Z;
        }
      }
  return Result;
}

// Needs memory for a second image while it runs. The result is copied back into the existing
// block, so pointers to the pixels stay valid, unlike after Resize.
void TRGBAlphaImage::BleedColorsIntoTransparent() {
  std::unique_ptr<TTavrelImage> Result = MakeBleedColorsIntoTransparent();
  if (!IsEmpty()) std::memcpy(FRawPixels.get(), Result->RawPixels(), Size());
}

}  // namespace tavrel
