// Placement axes, Cartesian transformation operators and the font size and box alignment of text.
#include <gtest/gtest.h>

#include <cmath>

#include "base/TavrelExceptions.h"
#include "ifc/IfcTestUtils.h"
#include "ifc/TavrelIfc.h"

namespace tavrel {
namespace {

// Tests the geometry computed from IFC attributes: the axes of placements, the translation,
// rotation and scale of transformation operators, and the font size and box alignment of text
// literals. Directions, points and styles are separate objects that the tested object refers to,
// so most tests let a TIfcFile own them all. Results that are copied or snapped to a fixed value
// are compared exactly through Comps, while computed axes and angles get a tolerance, the axes
// through ExpectVector.
void ExpectVector(const TVector3& Actual, const TVector3& Expected) {
  EXPECT_NEAR(Actual.X, Expected.X, 1e-6f);
  EXPECT_NEAR(Actual.Y, Expected.Y, 1e-6f);
  EXPECT_NEAR(Actual.Z, Expected.Z, 1e-6f);
}

TEST(IfcGeometry, Axis2Placement3DAxes) {
  // Z is the normalised axis, X the reference without its part along Z, and Y is Z cross X. In
  // "both", (0, 0, 2) gives Z (0, 0, 1), and (3, 0, 1) loses its Z part and becomes X (1, 0, 0).
  // An axis along X leaves no room for the usual X, so (0, 1, 0) takes its place. A zero reference
  // gives zero X and Y and raises no error.
  const struct {
    const char* Name;
    bool HasAxis, HasRef;
    TVector3 Axis, Ref, X, Y, Z;
  } Cases[] = {
      {"none", false, false, {}, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"axis along X", true, false, {1, 0, 0}, {}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"both", true, true, {0, 0, 2}, {3, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"zero reference", false, true, {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TIfcFile File(nullptr);
    auto* Placement = new TIfcAxis2Placement3D(&File);
    if (C.HasAxis) Placement->SetAxis(new TIfcDirection(&File, C.Axis));
    if (C.HasRef) Placement->SetRefDirection(new TIfcDirection(&File, C.Ref));
    ExpectVector(Placement->P(0), C.X);
    ExpectVector(Placement->P(1), C.Y);
    ExpectVector(Placement->P(2), C.Z);
  }
}

TEST(IfcGeometry, StandardAxesGiveExactlyTheZeroRotation) {
  TIfcAxis2Placement3D Placement(nullptr);
  const TVector3 Axes[3] = {Placement.P(0), Placement.P(1), Placement.P(2)};
  const TVector4 R = AxesToRotation(Axes);
  EXPECT_EQ(Comps(R), Comps(TVector4(0, 0, 1, 0)));
  // Within tolerance counts as standard too.
  const TVector3 Near[3] = {{1.00005f, 0, 0}, {0, 1, 0.00005f}, {0, 0, 1}};
  EXPECT_EQ(Comps(AxesToRotation(Near)), Comps(TVector4(0, 0, 1, 0)));
}

TEST(IfcGeometry, Axis2Placement2DAxes) {
  TIfcFile File(nullptr);
  auto* Placement = new TIfcAxis2Placement2D(&File);
  EXPECT_EQ(Comps(Placement->P(0)), Comps(TVector2(1, 0)));
  EXPECT_EQ(Comps(Placement->P(1)), Comps(TVector2(0, 1)));
  // The third component is ignored: (0, 2, 5) counts as (0, 2) and is normalised to (0, 1). The
  // second axis is the first turned by a quarter, (-1, 0).
  Placement->SetRefDirection(new TIfcDirection(&File, TVector3(0, 2, 5)));
  EXPECT_EQ(Comps(Placement->P(0)), Comps(TVector2(0, 1)));
  EXPECT_EQ(Comps(Placement->P(1)), Comps(TVector2(-1, 0)));
}

TEST(IfcGeometry, AxisOutOfRangeIsAnInternalError) {
  TIfcAxis2Placement3D Placement3D(nullptr);
  TIfcAxis2Placement2D Placement2D(nullptr);
  // The whole message is compared, so this text must match the one that EInternalError builds,
  // letter by letter.
  const std::string Prefix =
      "Internal error occured. Please submit a bugreport providing this information to the developers: ";
  try {
    Placement3D.P(3);
    // Without this line the test would pass when no exception is raised.
    ADD_FAILURE() << "P(3) raised nothing";
  } catch (const EInternalError& E) {
    EXPECT_EQ(std::string(E.what()), Prefix + "TIfcAxis2Placement3D.P: Invalid AxisCoord");
  }
  try {
    Placement2D.P(2);
    ADD_FAILURE() << "P(2) raised nothing";
  } catch (const EInternalError& E) {
    EXPECT_EQ(std::string(E.what()), Prefix + "TIfcAxis2Placement2D.P: Invalid Axis");
  }
  EXPECT_THROW(Placement3D.P(-1), EInternalError);
  EXPECT_THROW(Placement2D.P(-1), EInternalError);
}

TEST(IfcGeometry, OperatorScalesAndTransformation) {
  TIfcFile File(nullptr);
  auto* Op = new TIfcCartesianTransformationOperator3DnonUniform(&File);
  Op->SetScale(2);
  Op->SetScale3(3);
  TVector3 Translation, Scale;
  TVector4 Rotation;
  Op->GetTransformation(Translation, Rotation, Scale);
  // The second scale was never set and follows Scale, which gives (2, 2, 3).
  EXPECT_EQ(Comps(Scale), Comps(TVector3(2, 2, 3)));
  EXPECT_EQ(Comps(Translation), Comps(TVector3(0, 0, 0)));
  EXPECT_EQ(Comps(Rotation), Comps(TVector4(0, 0, 1, 0)));
  Op->SetScale(0);
  Op->GetTransformation(Translation, Rotation, Scale);
  // A Scale of 0 counts as 1, and the second scale follows it; the third keeps its own 3.
  EXPECT_EQ(Comps(Scale), Comps(TVector3(1, 1, 3)));
  Op->SetScale(-2);  // negative scales pass unchanged
  EXPECT_EQ(Op->Scl2(), -2);

  // A 2D operator: axes stored as they are, the third (0, 0, 1); a quarter turn about +Z.
  auto* Op2D = new TIfcCartesianTransformationOperator2D(&File);
  Op2D->SetAxis1(new TIfcDirection(&File, TVector3(0, 1, 0)));
  Op2D->SetAxis2(new TIfcDirection(&File, TVector3(-1, 0, 0)));
  auto* Origin = new TIfcCartesianPoint(&File);
  Origin->Coordinates()->Value = TVector3(1, 2, 3);
  Op2D->SetLocalOrigin(Origin);
  Op2D->GetTransformation(Translation, Rotation, Scale);
  EXPECT_EQ(Comps(Translation), Comps(TVector3(1, 2, 3)));
  EXPECT_EQ(Comps(Scale), Comps(TVector3(1, 1, 1)));
  EXPECT_NEAR(Rotation.X, 0, 1e-5f);
  EXPECT_NEAR(Rotation.Y, 0, 1e-5f);
  EXPECT_NEAR(Rotation.Z, 1, 1e-5f);
  // W is the angle in radians. The axes (0, 1, 0) and (-1, 0, 0) are X and Y after a turn of about
  // 1.5708 around +Z.
  EXPECT_NEAR(Rotation.W, static_cast<float>(M_PI / 2), 1e-4f);

  // A 3D operator reads Axis3 as stored (not normalised).
  auto* Op3D = new TIfcCartesianTransformationOperator3D(&File);
  EXPECT_EQ(Comps(Op3D->Axis3Value()), Comps(TVector3(0, 0, 1)));
  Op3D->SetAxis3(new TIfcDirection(&File, TVector3(0, 0, 4)));
  EXPECT_EQ(Comps(Op3D->Axis3Value()), Comps(TVector3(0, 0, 4)));
  EXPECT_EQ(Comps(Op3D->Axis1Value()), Comps(TVector3(1, 0, 0)));
}

// A styled text literal: a text style whose font model has a measure of Value.
template <class TMeasure>
TIfcTextStyle* AddTextStyle(TIfcFile& File, TIfcStyledItem* Styled, float Value) {
  // TMeasure needs a constructor that takes the file and a SetValue. The three objects made here
  // belong to File; the styled item only refers to the style.
  auto* Measure = new TMeasure(&File);
  Measure->SetValue(Value);
  auto* Font = new TIfcTextStyleFontModel(&File);
  Font->SetFontSize(Measure);
  auto* Style = new TIfcTextStyle(&File);
  Style->SetTextFontStyle(Font);
  Styled->Styles()->Add(Style);
  return Style;
}

TEST(IfcGeometry, FontSizeOfATextLiteral) {
  TIfcFile File(nullptr);
  auto* Literal = new TIfcTextLiteral(&File);
  // No measure here has the value -7, so the check further down shows that a failed search leaves
  // Size untouched.
  float Size = -7;
  EXPECT_FALSE(Literal->FindFontSize(Size));
  auto* Styled = new TIfcStyledItem(&File);
  Literal->SetStyledByItem(Styled);
  EXPECT_FALSE(Literal->FindFontSize(Size));
  // Styles that do not count: another style class, a font style of another class, an area measure.
  Styled->Styles()->Add(new TIfcSurfaceStyle(&File));
  auto* Other = new TIfcTextStyle(&File);
  Other->SetTextFontStyle(new TIfcTextStyleForDefinedFont(&File));
  Styled->Styles()->Add(Other);
  AddTextStyle<TIfcAreaMeasure_Boxed>(File, Styled, 9);
  EXPECT_FALSE(Literal->FindFontSize(Size));
  EXPECT_EQ(Size, -7);
  AddTextStyle<TIfcPositiveLengthMeasure_Boxed>(File, Styled, 0.5f);
  AddTextStyle<TIfcLengthMeasure_Boxed>(File, Styled, 2);
  EXPECT_TRUE(Literal->FindFontSize(Size));
  // Both length measures would qualify; the one added first wins, so the result is 0.5 and not 2.
  EXPECT_EQ(Size, 0.5f);
  // A length measure counts too, unchanged even when negative.
  TIfcTextStyleFontModel Font(nullptr);
  TIfcLengthMeasure_Boxed Length(nullptr);
  Length.SetValue(-1);
  Font.SetFontSize(&Length);
  EXPECT_TRUE(Font.FindFontSize(Size));
  EXPECT_EQ(Size, -1);
}

TEST(IfcGeometry, BoxAlignment) {
  TIfcTextLiteral Plain(nullptr);
  EXPECT_EQ(Plain.GetBoxAlignment(), "");
  TIfcTextLiteralWithExtent WithExtent(nullptr);
  WithExtent.SetBoxAlignment("top-left");
  // The call through a base reference shows that GetBoxAlignment is virtual: a caller that knows
  // only TIfcTextLiteral still gets the alignment of the derived class, and an empty string for a
  // plain literal.
  const TIfcTextLiteral& AsLiteral = WithExtent;
  EXPECT_EQ(AsLiteral.GetBoxAlignment(), "top-left");
}

}  // namespace
}  // namespace tavrel
