// Axis-aligned 2D rectangles: TRectangle (integer position, unsigned size: pixels of a window,
// an image or a viewport) and TFloatRectangle (single precision: UI layout, texture regions,
// orthographic projection dimensions), with the alignment enumerations.
//
// Both are left, bottom, width, height with Y growing upwards.
// - A TRectangle is empty when Width or Height is 0; operations produce the all-zero rectangle
//   as the empty result. Right and Top are exclusive edges.
// - A TFloatRectangle is empty when Width < 0 or Height < 0; a zero width or height is a line or
//   a point, not empty. The canonical empty value is Empty() = (0, 0, -1, -1), also the value of
//   a default-constructed TFloatRectangle. Right and Top are included in containment.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelComponents.h"
#include "base/TavrelLists.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TVector2List;
class TVector3List;

enum THorizontalPosition : uint8_t { hpLeft, hpMiddle, hpRight };
enum TVerticalPosition : uint8_t { vpBottom, vpMiddle, vpTop };
// Their value names, for published properties.
class TEnumTypeInfo;
const TEnumTypeInfo& TavrelEnumTypeInfo(THorizontalPosition*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TVerticalPosition*);

// ---------------------------------------------------------------------------------------------

struct TRectangle {
  int32_t Left = 0;
  int32_t Bottom = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;

  bool IsEmpty() const { return Width == 0 || Height == 0; }
  // Left + Width, Bottom + Height in 32-bit signed arithmetic (wrapping, never undefined).
  int32_t Right() const { return static_cast<int32_t>(static_cast<uint32_t>(Left) + Width); }
  int32_t Top() const { return static_cast<int32_t>(static_cast<uint32_t>(Bottom) + Height); }
  TVector2Integer LeftBottom() const { return {Left, Bottom}; }

  // X moved into the columns of the rectangle: below Left gives Left, at or past Right gives
  // Right - 1 (the sums in 64 bits).
  int32_t ClampX(int32_t X) const;
  int32_t ClampY(int32_t Y) const;

  // "TRectangle: Empty" or "TRectangle: <Left>x<Bottom> <Width>x<Height>".
  std::string ToString() const;

  // Each non-zero size times Factor (single precision, rounded half to even, limited to the
  // uint32 range with a negative or NaN product giving 0), the position moved so that the
  // centre stays (to integer division).
  TRectangle ScaleAroundCenter(float Factor) const;

  // A copy with Left (Bottom) placed so that ThisSide of this rectangle lies at OtherSide of
  // Other, moved by X (Y).
  TRectangle AlignHorizontal(THorizontalPosition ThisSide, const TRectangle& Other, THorizontalPosition OtherSide,
                             int32_t X = 0) const;
  TRectangle AlignVertical(TVerticalPosition ThisSide, const TRectangle& Other, TVerticalPosition OtherSide,
                           int32_t Y = 0) const;

  // The common part; all zeros when either is empty or they only touch or are apart.
  static TRectangle Intersect(const TRectangle& A, const TRectangle& B);
  // Two empty rectangles are equal wherever they are; else all four fields must be equal.
  static bool Equals(const TRectangle& A, const TRectangle& B);
};

inline TRectangle Rectangle(int32_t Left, int32_t Bottom, uint32_t Width, uint32_t Height) {
  return {Left, Bottom, Width, Height};
}

// ---------------------------------------------------------------------------------------------

struct TFloatRectangle {
  float Left = 0;
  float Bottom = 0;
  float Width = -1;
  float Height = -1;

  static constexpr TFloatRectangle Empty() { return {0, 0, -1, -1}; }

  bool IsEmpty() const { return Width < 0 || Height < 0; }
  float Right() const { return Left + Width; }
  float Top() const { return Bottom + Height; }
  TVector2 LeftBottom() const { return {Left, Bottom}; }
  // Changes Left and Bottom of this rectangle.
  void SetLeftBottom(const TVector2& V) {
    Left = V.X;
    Bottom = V.Y;
  }
  TVector2 Center() const { return {Left + Width * 0.5f, Bottom + Height * 0.5f}; }

  // Borders included; any NaN gives false.
  bool Contains(const TVector2& P) const {
    return Left <= P.X && P.X <= Left + Width && Bottom <= P.Y && P.Y <= Bottom + Height;
  }
  // True for an empty R; else false when this one is empty; else R lies within this one.
  bool ContainsRectangle(const TFloatRectangle& R) const;
  // False when either is empty; touching edges collide.
  bool Collides(const TFloatRectangle& R) const;

  // Each side moved outwards by Delta (DeltaX, DeltaY); a size that would become negative
  // collapses to the centre on that axis. Applied to empty rectangles too.
  TFloatRectangle Grow(float Delta) const { return GrowXY(Delta, Delta); }
  TFloatRectangle GrowXY(float DeltaX, float DeltaY) const;

  // Cut a strip off one side; an amount larger than the size is lowered to the size (a
  // negative one is not clamped).
  TFloatRectangle RemoveLeft(float W) const;
  TFloatRectangle RemoveBottom(float H) const;
  TFloatRectangle RemoveRight(float W) const;
  TFloatRectangle RemoveTop(float H) const;

  // One side moved outwards.
  TFloatRectangle GrowLeft(float W) const { return {Left - W, Bottom, Width + W, Height}; }
  TFloatRectangle GrowBottom(float H) const { return {Left, Bottom - H, Width, Height + H}; }
  TFloatRectangle GrowRight(float W) const { return {Left, Bottom, Width + W, Height}; }
  TFloatRectangle GrowTop(float H) const { return {Left, Bottom, Width, Height + H}; }

  // The strip of at most W (H) at one side.
  TFloatRectangle LeftPart(float W) const;
  TFloatRectangle BottomPart(float H) const;
  TFloatRectangle RightPart(float W) const;
  TFloatRectangle TopPart(float H) const;

  // The Left (Bottom) that places ThisSide of this rectangle at OtherSide of Other, moved by
  // X (Y).
  float AlignHorizontalCore(THorizontalPosition ThisSide, const TFloatRectangle& Other,
                            THorizontalPosition OtherSide, float X = 0) const;
  float AlignVerticalCore(TVerticalPosition ThisSide, const TFloatRectangle& Other, TVerticalPosition OtherSide,
                          float Y = 0) const;

  TFloatRectangle Translate(const TVector2& V) const { return {Left + V.X, Bottom + V.Y, Width, Height}; }
  // Both edges times Factor on every axis of non-negative size (an empty axis stays as it is).
  TFloatRectangle ScaleAroundOrigin(float Factor) const;
  // The smallest rectangle containing this one and P (P alone for an empty rectangle).
  TFloatRectangle Include(const TVector2& P) const;
  // (Left, Bottom, Right, Top).
  TVector4 ToCorners() const { return {Left, Bottom, Left + Width, Bottom + Height}; }
  // Each field rounded half to even (limited to the range of its integer type, NaN giving 0);
  // all zero for an empty rectangle.
  TRectangle Round() const;

  // "TFloatRectangle: Empty" or "TFloatRectangle: <Left>x<Bottom> <Width>x<Height>", each
  // number with two decimals and "." as separator.
  std::string ToString() const;

  // Appends (Left, Bottom), (Right, Bottom), (Right, Top), (Left, Top).
  void AddCorners2D(TVector2List& List) const;
  void AddCorners3D(TVector3List& List, float Z) const;

  // Both empty, or neither empty and all four fields exactly equal (NaN never equal).
  static bool Equals(const TFloatRectangle& A, const TFloatRectangle& B);
};

inline TFloatRectangle FloatRectangle(float Left, float Bottom, float Width, float Height) {
  return {Left, Bottom, Width, Height};
}
inline TFloatRectangle FloatRectangleFromLeftBottom(const TVector2& LeftBottom, float Width, float Height) {
  return {LeftBottom.X, LeftBottom.Y, Width, Height};
}
// TFloatRectangle::Empty() for an empty R.
TFloatRectangle RectangleToFloat(const TRectangle& R);

// A plain list of float rectangles; it cannot be interpolated.
class TFloatRectangleList : public TStructList<TFloatRectangle> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TFloatRectangleList, TFloatRectangle)
};

// Publishes a TFloatRectangle property of its owner in design files, as the four float
// properties Left, Bottom, Width and Height, each stored when it differs from DefaultValue's.
// The owner creates it (usually without owner), marks it a sub-component, sets both callbacks
// and DefaultValue (usually TFloatRectangle::Empty()). While a design is read into it, writes
// collect in a batch that reaches the owner once, in Loaded.
class TFloatRectanglePersistent : public TTavrelComponent {
  TAVREL_COMPONENT(TFloatRectanglePersistent, TTavrelComponent)

 public:
  using TTavrelComponent::TTavrelComponent;
  using TGetValueEvent = TDelegate<TFloatRectangle()>;
  using TSetValueEvent = TDelegate<void(const TFloatRectangle& Value)>;

  TGetValueEvent OnGetValue;
  TSetValueEvent OnSetValue;
  TFloatRectangle DefaultValue = TFloatRectangle::Empty();

  // EInternalError when the callback is not set.
  TFloatRectangle GetValue() const;
  void SetValue(const TFloatRectangle& Value);

  // Field I: 0 Left, 1 Bottom, 2 Width, 3 Height.
  template <int I>
  float Get() const {
    return GetValue().*Fields[I];
  }
  template <int I>
  void Set(float Value) {
    SetField(I, Value);
  }
  // Differs from the default's (exactly; NaN differs).
  template <int I>
  bool Stored() const {
    return !(GetValue().*Fields[I] == DefaultValue.*Fields[I]);
  }

  // Not TFloatRectangle::Equals to DefaultValue (two empty rectangles are equal).
  bool HasValueToStore() const override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  std::string ToString() const override { return GetValue().ToString(); }
  static void Publish(TPropertyTable& T);

 protected:
  void Loaded() override;

 private:
  static constexpr float TFloatRectangle::*Fields[4] = {&TFloatRectangle::Left, &TFloatRectangle::Bottom,
                                                        &TFloatRectangle::Width, &TFloatRectangle::Height};
  void SetField(int I, float Value);

  TFloatRectangle FBatched;
  bool FBatchedValid = false;
};

}  // namespace tavrel
