/*
 * Implements the integer and float rectangles and the component that publishes a float rectangle
 * as four properties. Most geometry treats the axes independently: helpers work on one position
 * and size, and the methods call them for X and then for Y. Integer positions are computed in 64
 * bits and brought back to 32 at the end. Size 0 is empty for the integer type but a line or point
 * for the float type, so conversions test for emptiness first. The component keeps a rectangle
 * only while loading and otherwise goes through its owner's callbacks.
 */
#include "math/TavrelRectangles.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelPropertyAccess.h"
#include "math/TavrelVectorLists.h"

namespace tavrel {

namespace {

// Limits instead of wrapping, so a position beyond the int32 range sticks at the nearer end.
int32_t Narrow(int64_t V) {
  return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
}

int32_t ClampAxis(int32_t Value, int32_t Low, uint32_t Size) {
  if (Value < Low) return Low;
  // Low 10 and Size 5 give End 15: 20 becomes 14, and 3 has already become 10. With Size 0, a
  // Value at or above Low gives Low - 1.
  const int64_t End = static_cast<int64_t>(Low) + Size;
  if (Value < End) return Value;
  return static_cast<int32_t>(End - 1);  // Size 0 at INT32_MIN wraps, as 32-bit code would
}

// Position 10, Size 5 and Factor 0.5: 2.5 rounds to 2, and Position moves by (5 - 2) / 2 = 1 to
// 11.
void ScaleAxisAroundCenter(int32_t& Position, uint32_t& Size, float Factor) {
  if (Size == 0) return;
  const float Scaled = std::nearbyint(static_cast<float>(Size) * Factor);
  uint32_t NewSize;
  // Written as a negation so that NaN ends here too; converting NaN or an out-of-range float to an
  // integer is undefined.
  if (!(Scaled > 0))
    NewSize = 0;
  else if (Scaled >= 4294967296.0f)
    NewSize = UINT32_MAX;
  else
    NewSize = static_cast<uint32_t>(Scaled);
  int64_t P = Position;
  // The sizes are unsigned, so the smaller is always subtracted from the larger. The halving
  // rounds down, which leaves the odd unit at the right or top edge.
  if (Size > NewSize)
    P += (Size - NewSize) / 2;
  else
    P -= (NewSize - Size) / 2;
  Position = Narrow(P);
  Size = NewSize;
}

// The sides are the ordinals of the position enumerations: 0 left or bottom, 1 middle, 2 right or
// top. Reordering those enumerations would break both align helpers.
int64_t AlignInteger(int64_t ThisSize, int64_t OtherPosition, int64_t OtherSize, int ThisSide, int OtherSide,
                     int64_t Move) {
  // Size 20 centred on an axis at 100 of size 50: 100 - 10 + 25 = 115.
  int64_t R = OtherPosition + Move;
  if (ThisSide == 1)
    R -= ThisSize / 2;
  else if (ThisSide == 2)
    R -= ThisSize;
  if (OtherSide == 1)
    R += OtherSize / 2;
  else if (OtherSide == 2)
    R += OtherSize;
  return R;
}

float AlignFloat(float ThisSize, float OtherPosition, float OtherSize, int ThisSide, int OtherSide, float Move) {
  float R = OtherPosition + Move;
  if (ThisSide == 1)
    R -= ThisSize * 0.5f;
  else if (ThisSide == 2)
    R -= ThisSize;
  if (OtherSide == 1)
    R += OtherSize * 0.5f;
  else if (OtherSide == 2)
    R += OtherSize;
  return R;
}

// Growing one axis by Delta on both sides; a negative result collapses to the centre.
void GrowAxis(float& Position, float& Size, float Delta) {
  // Position 10, Size 4 and Delta -3 give -2, so the axis collapses to 12 with size 0. Empty axes
  // get no special case: position 0, size -1 and Delta 2 become position -2, size 3.
  const float NewSize = 2 * Delta + Size;
  if (NewSize < 0) {
    Position = Position + Size * 0.5f;
    Size = 0;
  } else {
    Position = Position - Delta;
    Size = NewSize;
  }
}

void ScaleAxisAroundOrigin(float& Position, float& Size, float Factor) {
  // A negative size marks an empty axis, and scaling would change that marker. A negative Factor
  // turns a positive size negative, which makes the result empty.
  if (Size >= 0) {
    const float NewPosition = Position * Factor;
    Size = (Position + Size) * Factor - NewPosition;
    Position = NewPosition;
  }
}

void IncludeAxis(float& Position, float& Size, float P) {
  if (P >= Position) {
    const float End = Position + Size;
    if (P > End) Size += P - End;
  } else {
    // Size has to change first because it needs the old Position. Position 10, Size 5 and P 7 give
    // Size 8 and Position 7, with the end still at 15.
    Size = Position - P + Size;
    Position = P;
  }
}

int32_t RoundToInt32(float V) {
  const float R = std::nearbyint(V);
  // Only NaN differs from itself; it would slip past both range tests below.
  if (!(R == R)) return 0;
  if (R <= -2147483648.0f) return INT32_MIN;
  // The bound is 2 to the power 31 because a float cannot hold INT32_MAX exactly.
  if (R >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(R);
}

uint32_t RoundToUInt32(float V) {
  const float R = std::nearbyint(V);
  if (!(R > 0)) return 0;
  if (R >= 4294967296.0f) return UINT32_MAX;
  return static_cast<uint32_t>(R);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TRectangle

int32_t TRectangle::ClampX(int32_t X) const { return ClampAxis(X, Left, Width); }
int32_t TRectangle::ClampY(int32_t Y) const { return ClampAxis(Y, Bottom, Height); }

std::string TRectangle::ToString() const {
  if (IsEmpty()) return "TRectangle: Empty";
  return Format("TRectangle: %dx%d %dx%d", Left, Bottom, Width, Height);
}

TRectangle TRectangle::ScaleAroundCenter(float Factor) const {
  TRectangle R = *this;
  ScaleAxisAroundCenter(R.Left, R.Width, Factor);
  ScaleAxisAroundCenter(R.Bottom, R.Height, Factor);
  return R;
}

TRectangle TRectangle::AlignHorizontal(THorizontalPosition ThisSide, const TRectangle& Other,
                                       THorizontalPosition OtherSide, int32_t X) const {
  TRectangle R = *this;
  R.Left = Narrow(AlignInteger(Width, Other.Left, Other.Width, ThisSide, OtherSide, X));
  return R;
}

TRectangle TRectangle::AlignVertical(TVerticalPosition ThisSide, const TRectangle& Other, TVerticalPosition OtherSide,
                                     int32_t Y) const {
  TRectangle R = *this;
  R.Bottom = Narrow(AlignInteger(Height, Other.Bottom, Other.Height, ThisSide, OtherSide, Y));
  return R;
}

TRectangle TRectangle::Intersect(const TRectangle& A, const TRectangle& B) {
  if (A.IsEmpty() || B.IsEmpty()) return {};
  // The edges in 64 bits, so that rectangles reaching past the int32 range still intersect right.
  const int64_t L = std::max(A.Left, B.Left), Bo = std::max(A.Bottom, B.Bottom);
  const int64_t R = std::min<int64_t>(static_cast<int64_t>(A.Left) + A.Width, static_cast<int64_t>(B.Left) + B.Width);
  const int64_t T =
      std::min<int64_t>(static_cast<int64_t>(A.Bottom) + A.Height, static_cast<int64_t>(B.Bottom) + B.Height);
  // Spans 0 to 10 and 6 to 16 share 6 to 10, width 4. The common width never exceeds the smaller
  // input width, so it fits in 32 bits.
  if (R > L && T > Bo)
    return {static_cast<int32_t>(L), static_cast<int32_t>(Bo), static_cast<uint32_t>(R - L),
            static_cast<uint32_t>(T - Bo)};
  return {};
}

bool TRectangle::Equals(const TRectangle& A, const TRectangle& B) {
  if (A.IsEmpty()) return B.IsEmpty();
  if (B.IsEmpty()) return false;
  return A.Left == B.Left && A.Bottom == B.Bottom && A.Width == B.Width && A.Height == B.Height;
}

// ---------------------------------------------------------------------------------------------
// TFloatRectangle

TFloatRectangle RectangleToFloat(const TRectangle& R) {
  // Copying a size of 0 would yield a line or a point, which the float type does not count as
  // empty.
  if (R.IsEmpty()) return TFloatRectangle::Empty();
  return {static_cast<float>(R.Left), static_cast<float>(R.Bottom), static_cast<float>(R.Width),
          static_cast<float>(R.Height)};
}

bool TFloatRectangle::ContainsRectangle(const TFloatRectangle& R) const {
  // Tested before this rectangle's own emptiness, so an empty rectangle contains another empty
  // one.
  if (R.IsEmpty()) return true;
  if (IsEmpty()) return false;
  return R.Left >= Left && R.Bottom >= Bottom && R.Right() <= Right() && R.Top() <= Top();
}

bool TFloatRectangle::Collides(const TFloatRectangle& R) const {
  if (IsEmpty() || R.IsEmpty()) return false;
  // On each axis, two spans meet when neither ends before the other begins.
  return Right() >= R.Left && R.Right() >= Left && Top() >= R.Bottom && R.Top() >= Bottom;
}

TFloatRectangle TFloatRectangle::GrowXY(float DeltaX, float DeltaY) const {
  TFloatRectangle R = *this;
  GrowAxis(R.Left, R.Width, DeltaX);
  GrowAxis(R.Bottom, R.Height, DeltaY);
  return R;
}

TFloatRectangle TFloatRectangle::RemoveLeft(float W) const {
  // Left 10, Width 4 and W 6: W drops to 4, leaving a zero-width line at 14 that is not empty.
  if (W > Width) W = Width;
  return {Left + W, Bottom, Width - W, Height};
}
TFloatRectangle TFloatRectangle::RemoveBottom(float H) const {
  if (H > Height) H = Height;
  return {Left, Bottom + H, Width, Height - H};
}
TFloatRectangle TFloatRectangle::RemoveRight(float W) const {
  if (W > Width) W = Width;
  return {Left, Bottom, Width - W, Height};
}
TFloatRectangle TFloatRectangle::RemoveTop(float H) const {
  if (H > Height) H = Height;
  return {Left, Bottom, Width, Height - H};
}

TFloatRectangle TFloatRectangle::LeftPart(float W) const { return {Left, Bottom, std::min(W, Width), Height}; }
TFloatRectangle TFloatRectangle::BottomPart(float H) const { return {Left, Bottom, Width, std::min(H, Height)}; }
TFloatRectangle TFloatRectangle::RightPart(float W) const {
  const float Kept = std::min(W, Width);
  // Left is worked out from the kept width, so Left 10, Width 8 and W 3 start at 15, and a larger
  // W gives the whole rectangle.
  return {Left + Width - Kept, Bottom, Kept, Height};
}
TFloatRectangle TFloatRectangle::TopPart(float H) const {
  const float Kept = std::min(H, Height);
  return {Left, Bottom + Height - Kept, Width, Kept};
}

float TFloatRectangle::AlignHorizontalCore(THorizontalPosition ThisSide, const TFloatRectangle& Other,
                                           THorizontalPosition OtherSide, float X) const {
  return AlignFloat(Width, Other.Left, Other.Width, ThisSide, OtherSide, X);
}

float TFloatRectangle::AlignVerticalCore(TVerticalPosition ThisSide, const TFloatRectangle& Other,
                                         TVerticalPosition OtherSide, float Y) const {
  return AlignFloat(Height, Other.Bottom, Other.Height, ThisSide, OtherSide, Y);
}

TFloatRectangle TFloatRectangle::ScaleAroundOrigin(float Factor) const {
  TFloatRectangle R = *this;
  ScaleAxisAroundOrigin(R.Left, R.Width, Factor);
  ScaleAxisAroundOrigin(R.Bottom, R.Height, Factor);
  return R;
}

TFloatRectangle TFloatRectangle::Include(const TVector2& P) const {
  // The fields of an empty rectangle are no real position, so P starts a new one of size 0. That
  // result is not empty, so points can be gathered by calling this repeatedly from Empty().
  if (IsEmpty()) return {P.X, P.Y, 0, 0};
  TFloatRectangle R = *this;
  IncludeAxis(R.Left, R.Width, P.X);
  IncludeAxis(R.Bottom, R.Height, P.Y);
  return R;
}

TRectangle TFloatRectangle::Round() const {
  if (IsEmpty()) return {};
  // Position and size are rounded separately, so the far edge may differ from the rounded Right():
  // Left 0.4 and Width 0.4 both give 0, though 0.8 would round to 1. A width below 0.5 thus makes
  // an empty TRectangle.
  return {RoundToInt32(Left), RoundToInt32(Bottom), RoundToUInt32(Width), RoundToUInt32(Height)};
}

std::string TFloatRectangle::ToString() const {
  if (IsEmpty()) return "TFloatRectangle: Empty";
  return Format("TFloatRectangle: %fx%f %fx%f", Left, Bottom, Width, Height);
}

void TFloatRectangle::AddCorners2D(TVector2List& List) const {
  // The corners run counter-clockwise with Y up. Four are added even for an empty rectangle, so
  // callers can count on that number.
  const float R = Right(), T = Top();
  List.Add({Left, Bottom});
  List.Add({R, Bottom});
  List.Add({R, T});
  List.Add({Left, T});
}

void TFloatRectangle::AddCorners3D(TVector3List& List, float Z) const {
  const float R = Right(), T = Top();
  List.Add({Left, Bottom, Z});
  List.Add({R, Bottom, Z});
  List.Add({R, T, Z});
  List.Add({Left, T, Z});
}

bool TFloatRectangle::Equals(const TFloatRectangle& A, const TFloatRectangle& B) {
  const bool EA = A.IsEmpty(), EB = B.IsEmpty();
  if (EA || EB) return EA && EB;
  return A.Left == B.Left && A.Bottom == B.Bottom && A.Width == B.Width && A.Height == B.Height;
}

TAVREL_ENUM_DEFINE(THorizontalPosition, hpLeft, hpMiddle, hpRight)
TAVREL_ENUM_DEFINE(TVerticalPosition, vpBottom, vpMiddle, vpTop)

// ---------------------------------------------------------------------------------------------
// TFloatRectanglePersistent

TFloatRectangle TFloatRectanglePersistent::GetValue() const {
  if (!OnGetValue) throw EInternalError("TFloatRectanglePersistent.OnGetValue not assigned");
  return OnGetValue();
}

void TFloatRectanglePersistent::SetValue(const TFloatRectangle& Value) {
  if (!OnSetValue) throw EInternalError("TFloatRectanglePersistent.OnSetValue not assigned");
  OnSetValue(Value);
}

// The callbacks carry whole rectangles, so a single field is written by reading all four, changing
// one and writing all back.
void TFloatRectanglePersistent::SetField(int I, float Value) {
  if (IsLoading()) {
    if (!FBatchedValid) {
      // The first write of a load starts from the owner's current value, so fields the design
      // leaves out keep it. Until Loaded runs, GetValue still returns the owner's value without
      // the batched changes.
      FBatched = GetValue();
      FBatchedValid = true;
    }
    FBatched.*Fields[I] = Value;
  } else {
    // Outside loading each field write reaches the owner at once, so changing two fields calls
    // OnSetValue twice.
    TFloatRectangle R = GetValue();
    R.*Fields[I] = Value;
    SetValue(R);
  }
}

void TFloatRectanglePersistent::Loaded() {
  TTavrelComponent::Loaded();
  if (FBatchedValid) {
    // Cleared before the callback runs, so the batch is not delivered again if that call leads
    // back here.
    FBatchedValid = false;
    SetValue(FBatched);
  }
}

// Coarser than the per-field Stored test: (5, 0, -1, -1) against the default Empty() has nothing
// to store here, although Stored<0> is true.
bool TFloatRectanglePersistent::HasValueToStore() const { return !TFloatRectangle::Equals(GetValue(), DefaultValue); }

TPropertyGroups TFloatRectanglePersistent::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Left" || PropertyName == "Bottom" || PropertyName == "Width" || PropertyName == "Height")
    return TPropertyGroups{pgBasic, pgLayout};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

void TFloatRectanglePersistent::Publish(TPropertyTable& T) {
  using C = TFloatRectanglePersistent;
  // The template numbers index Fields, so each must match the property name beside it.
  T.Float("Left", &C::Get<0>, &C::Set<0>).StoredWhen(&C::Stored<0>);
  T.Float("Bottom", &C::Get<1>, &C::Set<1>).StoredWhen(&C::Stored<1>);
  T.Float("Width", &C::Get<2>, &C::Set<2>).StoredWhen(&C::Stored<2>);
  T.Float("Height", &C::Get<3>, &C::Set<3>).StoredWhen(&C::Stored<3>);
}

}  // namespace tavrel
