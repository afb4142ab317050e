// The computations that the geometry and presentation classes carry: placement axes, the parts of
// a Cartesian transformation operator, and the box alignment and font size of text literals.
#include <algorithm>
#include <cmath>

#include "ifc/TavrelIfc.h"
#include "math/TavrelQuaternions.h"

namespace tavrel {

namespace {

// Equal within the catalogue's tolerance: the difference at most max(min(|a|, |b|) * 1e-4, 1e-4).
bool IfcFloatsEqual(float A, float B) {
  // The tolerance is absolute for small values and relative for large ones: 0 and 0.00005 are
  // equal (limit 0.0001), and so are 1000 and 1000.05 (limit 0.1). A NaN equals nothing.
  return std::fabs(A - B) <= std::max(std::min(std::fabs(A), std::fabs(B)) * 0.0001f, 0.0001f);
}

bool IfcVectorsEqual(const TVector3& A, const TVector3& B) {
  return IfcFloatsEqual(A.X, B.X) && IfcFloatsEqual(A.Y, B.Y) && IfcFloatsEqual(A.Z, B.Z);
}

// Each component divided by the length; unchanged when the length is exactly 0.
TVector3 IfcNormalize(const TVector3& V) {
  const float L = std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
  // Dividing a zero vector by its length would produce NaN components.
  if (L == 0) return V;
  return {V.X / L, V.Y / L, V.Z / L};
}

TVector2 IfcNormalize2D(const TVector2& V) {
  const float L = std::sqrt(V.X * V.X + V.Y * V.Y);
  if (L == 0) return V;
  return {V.X / L, V.Y / L};
}

}  // namespace

TVector4 AxesToRotation(const TVector3 (&Axes)[3]) {
  // A zero rotation has no axis of its own, so the standard axes get a fixed answer instead of one
  // computed from the matrix.
  if (IfcVectorsEqual(Axes[0], TVector3(1, 0, 0)) && IfcVectorsEqual(Axes[1], TVector3(0, 1, 0)) &&
      IfcVectorsEqual(Axes[2], TVector3(0, 0, 1)))
    return TVector4(0, 0, 1, 0);
  TMatrix3 M;
  for (int I = 0; I < 3; ++I) M.SetColumn(I, Axes[I]);
  return QuaternionFromRotationMatrix(M).ToAxisAngleVector4();
}

// ---------------------------------------------------------------------------------------------
// Directions and placements

TIfcDirection::TIfcDirection(TComponent* Owner, const TVector3& Value) : TIfcDirection(Owner) {
  DirectionRatios()->Value = Value;
}

// The first axis is RefDirection without its Z, scaled to length 1 after Z is dropped; the second
// is the first turned 90 degrees counter-clockwise. Ratios (3, 4, 0) give (0.6, 0.8) for 0 and
// (-0.8, 0.6) for 1. Without a RefDirection the axes are the standard ones.
TVector2 TIfcAxis2Placement2D::P(int32_t Axis) const {
  TVector2 D(1, 0);
  if (RefDirection()) {
    const TVector3 R = RefDirection()->DirectionRatios()->Value;
    D = IfcNormalize2D(TVector2(R.X, R.Y));
  }
  switch (Axis) {
    case 0: return D;
    case 1: return TVector2(-D.Y, D.X);
    default: throw EInternalError("TIfcAxis2Placement2D.P: Invalid Axis");
  }
}

TVector3 TIfcAxis2Placement3D::P(int32_t AxisCoord) const {
  if (AxisCoord < 0 || AxisCoord > 2) throw EInternalError("TIfcAxis2Placement3D.P: Invalid AxisCoord");
  // Z is settled first because the other two axes are derived from it; RefDirection merely steers
  // X and need not be perpendicular to Z.
  const TVector3 Z = Axis() ? IfcNormalize(Axis()->DirectionRatios()->Value) : TVector3(0, 0, 1);
  if (AxisCoord == 2) return Z;
  TVector3 R;
  if (RefDirection())
    R = IfcNormalize(RefDirection()->DirectionRatios()->Value);
  else
    R = IfcVectorsEqual(Z, TVector3(1, 0, 0)) ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
  // Subtracting the part of R that lies along Z leaves the part perpendicular to it, which is then
  // scaled to length 1. With Z (0, 0, 1) and R (0.6, 0, 0.8), D is 0.8, the remainder is (0.6, 0,
  // 0) and X becomes (1, 0, 0).
  const float D = R.X * Z.X + R.Y * Z.Y + R.Z * Z.Z;
  const TVector3 X = IfcNormalize(TVector3(R.X - D * Z.X, R.Y - D * Z.Y, R.Z - D * Z.Z));
  if (AxisCoord == 0) return X;
  // The cross product Z x X, in this order, completes a right-handed set; X x Z would point the
  // opposite way. For perpendicular unit vectors the result already has length 1. Z (0, 0, 1) and
  // X (1, 0, 0) give (0, 1, 0).
  return TVector3(Z.Y * X.Z - Z.Z * X.Y, Z.Z * X.X - Z.X * X.Z, Z.X * X.Y - Z.Y * X.X);
}

// ---------------------------------------------------------------------------------------------
// Cartesian transformation operators

TVector3 TIfcCartesianTransformationOperator::Axis1Value() const {
  // An absent axis reads as the matching standard axis; the three defaults together take the
  // fixed-answer branch of AxesToRotation.
  return Axis1() ? Axis1()->DirectionRatios()->Value : TVector3(1, 0, 0);
}

TVector3 TIfcCartesianTransformationOperator::Axis2Value() const {
  return Axis2() ? Axis2()->DirectionRatios()->Value : TVector3(0, 1, 0);
}

TVector3 TIfcCartesianTransformationOperator3D::Axis3Value() const {
  return Axis3() ? Axis3()->DirectionRatios()->Value : TVector3(0, 0, 1);
}

void TIfcCartesianTransformationOperator::GetTransformation(TVector3& Translation, TVector4& Rotation,
                                                            TVector3& Scale) const {
  Translation = LocalOrigin() ? LocalOrigin()->Coordinates()->Value : TVector3(0, 0, 0);
  const TVector3 Axes[3] = {Axis1Value(), Axis2Value(), Axis3Value()};
  Rotation = AxesToRotation(Axes);
  Scale = TVector3(Scl(), Scl2(), Scl3());
}

// ---------------------------------------------------------------------------------------------
// Text

bool TIfcTextStyleFontModel::FindFontSize(float& Size) const {
  // Size is written just before a true return. With no measure, or one of another class than the
  // two tested, the result is false and the caller's Size keeps its value.
  TIfcMeasureValue* Measure = FontSize();
  if (!Measure) return false;
  if (Measure->InheritsFrom(TIfcPositiveLengthMeasure_Boxed::StaticClassInfo())) {
    Size = static_cast<TIfcPositiveLengthMeasure_Boxed*>(Measure)->Value();
    return true;
  }
  if (Measure->InheritsFrom(TIfcLengthMeasure_Boxed::StaticClassInfo())) {
    Size = static_cast<TIfcLengthMeasure_Boxed*>(Measure)->Value();
    return true;
  }
  return false;
}

// The first text style whose font model yields a size decides, and later styles are not looked at.
// Size is left alone when the result is false.
bool TIfcTextLiteral::FindFontSize(float& Size) const {
  // The styled item of a representation item (not the tessellated items' own attribute).
  const TIfcStyledItem* Styled = TIfcRepresentationItem::StyledByItem();
  if (!Styled) return false;
  const auto* Styles = Styled->Styles();
  for (int32_t I = 0; I < Styles->Count(); ++I) {
    TObject* Style = Styles->TObjectList::Items(I);
    // The list may hold null entries and styles of other classes; they are passed over, and the
    // class test is what makes the cast below valid.
    if (!Style || !Style->InheritsFrom(TIfcTextStyle::StaticClassInfo())) continue;
    TIfcPersistent* Font = static_cast<TIfcTextStyle*>(Style)->TextFontStyle();
    // The operands must stay in this order: null test, class test, then the cast. A font model
    // without a usable size does not end the search; the loop goes on to the next style.
    if (Font && Font->InheritsFrom(TIfcTextStyleFontModel::StaticClassInfo()) &&
        static_cast<TIfcTextStyleFontModel*>(Font)->FindFontSize(Size))
      return true;
  }
  return false;
}

}  // namespace tavrel
