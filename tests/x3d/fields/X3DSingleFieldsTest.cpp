// The single-valued fields of numbers, vectors, matrices and rotations, and blending.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>

#include "X3DFieldsTestUtils.h"

using namespace tavrel;
using namespace x3dtest;

namespace {

// Parses Text into a new field of Class and returns its value text in Encoding.
std::string Reformat(const TX3DFieldClassInfo& Class, const std::string& Text, TX3DEncoding Encoding = encClassic) {
  std::unique_ptr<TX3DField> F = Class.CreateWithoutDefault(nullptr, false, "f");
  ParseClassic(*F, Text);
  return ValueText(*F, Encoding);
}

}  // namespace

TEST(X3DSingleFields, TextForms) {
  struct TCase {
    const TX3DFieldClassInfo* Class;
    std::string Text, Classic, Xml;
  };
  const TCase Cases[] = {
      {&TSFBool::StaticClassInfo(), "TRUE", "TRUE", "true"},
      {&TSFBool::StaticClassInfo(), "false", "FALSE", "false"},
      {&TSFFloat::StaticClassInfo(), "0.1", "0.100000001490116", "0.100000001490116"},
      {&TSFFloat::StaticClassInfo(), "7", "7", "7"},
      {&TSFFloat::StaticClassInfo(), "-2.5e3", "-2500", "-2500"},
      {&TSFDouble::StaticClassInfo(), "0.1", "0.1", "0.1"},
      {&TSFDouble::StaticClassInfo(), "0.1234567890123456789", "0.123456789012346", "0.123456789012346"},
      {&TSFDouble::StaticClassInfo(), "1e300", "1e+300", "1e+300"},
      {&TSFTime::StaticClassInfo(), "0x10", "16", "16"},
      {&TSFInt32::StaticClassInfo(), "-12", "-12", "-12"},
      {&TSFLong::StaticClassInfo(), "0xFF", "255", "255"},
      {&TSFVec2f::StaticClassInfo(), "1 0.5", "1 0.5", "1 0.5"},
      {&TSFVec3f::StaticClassInfo(), "1 0.5 0", "1 0.5 0", "1 0.5 0"},
      {&TSFColor::StaticClassInfo(), "1 2 -1", "1 2 -1", "1 2 -1"},
      {&TSFVec4f::StaticClassInfo(), "1 2 3 4", "1 2 3 4", "1 2 3 4"},
      {&TSFColorRGBA::StaticClassInfo(), "0 0 0 0.5", "0 0 0 0.5", "0 0 0 0.5"},
      {&TSFVec2d::StaticClassInfo(), "0.1 2", "0.1 2", "0.1 2"},
      {&TSFVec3d::StaticClassInfo(), "0.1 2 3", "0.1 2 3", "0.1 2 3"},
      {&TSFVec4d::StaticClassInfo(), "0.1 2 3 4", "0.1 2 3 4", "0.1 2 3 4"},
      {&TSFRotation::StaticClassInfo(), "0 1 0 1.5", "0 1 0 1.5", "0 1 0 1.5"},
      {&TSFMatrix3f::StaticClassInfo(), "1 0 0 0 1 0 0 0 1", "1 0 0\r\n\t0 1 0\r\n\t0 0 1\r\n",
       "1 0 0\r\n\t0 1 0\r\n\t0 0 1\r\n"},
      {&TSFMatrix3d::StaticClassInfo(), "1 2 3 4 5 6 7 8 9", "1 2 3\r\n\t4 5 6\r\n\t7 8 9\r\n",
       "1 2 3\r\n\t4 5 6\r\n\t7 8 9\r\n"},
      {&TSFMatrix4f::StaticClassInfo(), "1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1", "1 0 0 0\r\n\t0 1 0 0\r\n\t0 0 1 0\r\n\t5 6 7 1\r\n",
       "1 0 0 0\r\n\t0 1 0 0\r\n\t0 0 1 0\r\n\t5 6 7 1\r\n"},
      {&TSFMatrix::StaticClassInfo(), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "1 0 0 0\r\n\t0 1 0 0\r\n\t0 0 1 0\r\n\t0 0 0 1\r\n",
       "1 0 0 0\r\n\t0 1 0 0\r\n\t0 0 1 0\r\n\t0 0 0 1\r\n"},
      {&TSFMatrix4d::StaticClassInfo(), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 0.5", "1 0 0 0\r\n\t0 1 0 0\r\n\t0 0 1 0\r\n\t0 0 0 0.5\r\n",
       "1 0 0 0\r\n\t0 1 0 0\r\n\t0 0 1 0\r\n\t0 0 0 0.5\r\n"},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(Reformat(*C.Class, C.Text), C.Classic) << C.Class->X3DTypeName << " " << C.Text;
    EXPECT_EQ(Reformat(*C.Class, C.Text, encXml), C.Xml) << C.Class->X3DTypeName << " " << C.Text;
    // Round trip: the text written reads back to an equal value, in both encodings.
    for (TX3DEncoding Encoding : {encClassic, encXml}) {
      std::unique_ptr<TX3DField> A = C.Class->CreateWithoutDefault(nullptr, false, "f");
      ParseClassic(*A, C.Text);
      std::unique_ptr<TX3DField> B = C.Class->CreateWithoutDefault(nullptr, false, "f");
      TX3DReader R("", V3());
      B->ReadXmlAttribute(ValueText(*A, Encoding), R);
      // Exact unless the text has more digits than the 15 written.
      if (C.Text.size() < 16) {
        EXPECT_TRUE(B->SameValue(*A)) << C.Class->X3DTypeName << " " << C.Text;
      }
      EXPECT_TRUE(B->EqualsField(*A)) << C.Class->X3DTypeName << " " << C.Text << " " << Encoding;
    }
  }
}

TEST(X3DSingleFields, NumbersInAnyLocale) {
  const char* Old = std::setlocale(LC_ALL, nullptr);
  const std::string Saved = Old ? Old : "C";
  // (A decimal comma: Linux's name of the locale, then the Windows runtime's.)
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "German_Germany.1252"))
    GTEST_SKIP() << "no German locale (de_DE.UTF-8, German_Germany.1252)";
  const std::string Float = Reformat(TSFFloat::StaticClassInfo(), "2.5");
  const std::string Vector = Reformat(TSFVec3d::StaticClassInfo(), "0.25 1e-7 -3.5");
  std::setlocale(LC_ALL, Saved.c_str());
  EXPECT_EQ(Float, "2.5");
  EXPECT_EQ(Vector, "0.25 1e-07 -3.5");
}

TEST(X3DSingleFields, Classes) {
  TSFColor C(nullptr, false, "c", TVector3{1, 0, 0});
  EXPECT_EQ(C.X3DType(), "SFColor");
  EXPECT_TRUE(C.InheritsFrom(TSFVec3f::StaticClassInfo()));
  EXPECT_EQ(TSFTime::StaticClassInfo().X3DType(), "SFTime");
  EXPECT_EQ(TSFMatrix::StaticClassInfo().X3DType(), "SFMatrix");
  EXPECT_EQ(TX3DField::StaticClassInfo().X3DType(), "XFAny");
  EXPECT_EQ(TX3DField::StaticClassInfo().CreateWithoutDefault(nullptr, false, "x"), nullptr);
  std::unique_ptr<TX3DField> T = TSFTime::StaticClassInfo().CreateWithoutDefault(nullptr, true, "t");
  EXPECT_NE(dynamic_cast<TSFTime*>(T.get()), nullptr);
  EXPECT_NE(dynamic_cast<TSFTimeEvent*>(T->EventIn()), nullptr);
  TSFMatrix M(nullptr, true, "m", IdentityMatrix4);
  EXPECT_NE(dynamic_cast<TSFMatrix4fEvent*>(M.EventOut()), nullptr);
  EXPECT_EQ(M.EventOut()->FieldClass(), &TSFMatrix4f::StaticClassInfo());
  TSFColorRGBA Rgba(nullptr, true, "c", TVector4{});
  EXPECT_NE(dynamic_cast<TSFColorRGBAEvent*>(Rgba.EventIn()), nullptr);
}

TEST(X3DSingleFields, Booleans) {
  TWarnings W;
  TSFBool B(nullptr, false, "on", false);
  ParseClassic(B, "TRUE", V1());
  EXPECT_TRUE(B.Value());
  ParseClassic(B, "0", V1());
  EXPECT_FALSE(B.Value());
  ParseClassic(B, "1", V1());
  EXPECT_TRUE(B.Value());
  EXPECT_EQ(W.Count(), 0u);
  ParseClassic(B, "0", V3());
  EXPECT_FALSE(B.Value());
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "X3D|In X3D and VRML >= 2.0 you cannot express boolean values as 0 (instead of FALSE) or 1 "
                      "(instead of TRUE)");
  ParseClassic(B, "true", V3());
  EXPECT_TRUE(B.Value());
  TX3DReader R("", V3());
  auto Two = LexerFor("2");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { B.ReadValue(*Two, R); }),
            "Error at line 1 column 2: Expected boolean constant (TRUE, FALSE), got integer 2");
  auto Def = LexerFor("DEF");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { B.ReadValue(*Def, R); }),
            "Error at line 1 column 4: Expected boolean constant (TRUE, FALSE), got keyword \"DEF\"");
  auto Name = LexerFor("yes");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { B.ReadValue(*Name, R); }),
            "Error at line 1 column 4: Expected boolean constant (TRUE, FALSE), got identifier (unquoted in X3D file) "
            "\"yes\"");
  EXPECT_FALSE(B.CanAssignLerp());
  TSFBool X(nullptr, false, "x", false), Y(nullptr, false, "y", true);
  B.SetValue(true);
  B.AssignLerp(0.5, X, Y);
  EXPECT_TRUE(B.Value());
}

TEST(X3DSingleFields, NonNegative) {
  TWarnings W;
  TFakeNode Node(nullptr, "Sphere");
  TSFFloat F(&Node, false, "radius", -1);
  EXPECT_EQ(F.Value(), -1);
  F.SetMustBeNonnegative(true);
  EXPECT_EQ(F.Value(), 1);
  EXPECT_EQ(W.Last(), "|Float field Sphere.radius cannot have value < 0 (has: -1.00), fixing");
  ParseClassic(F, "-2");
  EXPECT_EQ(F.Value(), 2);
  EXPECT_EQ(W.Last(), "|Setting float field Sphere.radius to value < 0 (given: -2.00) is invalid");
  F.SetMustBeNonnegative(false);
  F.SetValue(-3);
  F.SetMustBeNonnegative(true);
  EXPECT_EQ(F.Value(), 3);
  const float NaN = std::nanf("");
  F.SetValue(NaN);
  EXPECT_TRUE(std::isnan(F.Value()));

  TSFInt32 I(&Node, false, "count", 0);
  I.SetMustBeNonnegative(true);
  I.SetValue(-5);
  EXPECT_EQ(I.Value(), 5);
  EXPECT_EQ(W.Last(), "|Setting int32 field Sphere.count to value < 0 (given: -5.00) is invalid");
  I.SetValue(INT32_MIN);
  EXPECT_EQ(I.Value(), INT32_MAX);
  TSFInt32 J(&Node, false, "count", -4);
  J.SetMustBeNonnegative(true);
  EXPECT_EQ(J.Value(), 4);
  EXPECT_EQ(W.Last(), "|Int32 field Sphere.count cannot have value < 0 (has: -4.00), fixing");
  // A temporary field of a typed send has no rule.
  TSFFloatEvent E(nullptr, "e", false);
  float Got = 0;
  E.AddReceiver(TX3DEventReceive::FromCallable(&Got, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    Got = static_cast<TSFFloat*>(V)->Value();
  }));
  E.Send(-7.0f, {});
  EXPECT_EQ(Got, -7.0f);
}

TEST(X3DSingleFields, Angles) {
  TX3DReader R("", V3());
  R.UnitConversion("angle", "degree", 0.017453292519943295);
  TSFFloat A(nullptr, false, "angle", 0);
  A.SetAngle(true);
  ParseClassic(A, "90", V3(), &R);
  EXPECT_NEAR(A.Value(), 1.5708, 1e-4);
  TSFFloat Plain(nullptr, false, "x", 0);
  ParseClassic(Plain, "90", V3(), &R);
  EXPECT_EQ(Plain.Value(), 90);
  TSFDouble D(nullptr, false, "d", 0);
  D.SetAngle(true);
  ParseClassic(D, "180", V3(), &R);
  EXPECT_NEAR(D.Value(), 3.14159265358979, 1e-12);
  TSFRotation Rot(nullptr, false, "rotation", TVector4{0, 0, 1, 0});
  ParseClassic(Rot, "0 1 0 90", V3(), &R);
  EXPECT_NEAR(Rot.Angle(), 1.5708, 1e-4);
  TSFFloat Copy(nullptr, false, "c", 0);
  Copy.Assign(A);
  EXPECT_FALSE(Copy.Angle());
}

TEST(X3DSingleFields, Integers) {
  TWarnings W;
  TSFInt32 I(nullptr, false, "i", 0);
  ParseClassic(I, "3000000000");
  EXPECT_EQ(I.Value(), -1);
  EXPECT_EQ(W.Last(), "X3D|Integer in the file is out of 32-bit range: 3000000000");
  W.Clear();
  ParseClassic(I, "2147483647");
  EXPECT_EQ(I.Value(), 2147483647);
  ParseClassic(I, "-2147483648");
  EXPECT_EQ(I.Value(), INT32_MIN);
  EXPECT_EQ(W.Count(), 0u);
  TX3DReader R("", V3());
  auto F = LexerFor("1.5");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { I.ReadValue(*F, R); }),
            "Error at line 1 column 4: Expected integer, got float 1.5");
  TSFLong L(nullptr, false, "i", 0);
  L.CopyValueFrom(I);
  EXPECT_EQ(L.Value(), INT32_MIN);
  EXPECT_TRUE(L.EqualsField(I));
  L.SetMustBeNonnegative(true);
  EXPECT_FALSE(L.EqualsField(I));
}

TEST(X3DSingleFields, ShortValuesRaise) {
  TSFVec3f V(nullptr, false, "v", TVector3{9, 9, 9});
  TX3DReader R("", V3());
  auto L = LexerFor("1 2 }");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { V.ReadValue(*L, R); }),
            "Error at line 1 column 6: Expected float number, got \"}\"");
  EXPECT_EQ(V.Value().X, 1);
  EXPECT_EQ(V.Value().Y, 2);
  EXPECT_EQ(V.Value().Z, 9);
}

TEST(X3DSingleFields, FamiliesAndComparison) {
  TSFVec3f V(nullptr, false, "c", TVector3{0, 0, 0});
  TSFColor C(nullptr, false, "c", TVector3{1, 0.5f, 0});
  V.CopyValueFrom(C);
  EXPECT_TRUE(TVector3::PerfectlyEquals(V.Value(), TVector3{1, 0.5f, 0}));
  EXPECT_TRUE(V.EqualsField(C));
  EXPECT_TRUE(C.EqualsField(V));
  TSFVec3d D(nullptr, false, "c", TVector3Double{1, 0.5, 0});
  EXPECT_FALSE(V.EqualsField(D));
  EXPECT_THROW(V.CopyValueFrom(D), EX3DFieldAssignInvalidClass);
  TSFDouble Dbl(nullptr, false, "t", 0);
  TSFTime T(nullptr, false, "t", 5);
  Dbl.CopyValueFrom(T);
  EXPECT_EQ(Dbl.Value(), 5);
  TSFVec4f V4(nullptr, false, "r", TVector4{0, 1, 0, 1});
  TSFRotation Rot(nullptr, false, "r", TVector4{0, 1, 0, 1});
  EXPECT_FALSE(Rot.EqualsField(V4));
  EXPECT_THROW(Rot.CopyValueFrom(V4), EX3DFieldAssignInvalidClass);

  // Tolerances: single 1e-4, double 1e-12; SameValue is exact.
  TSFFloat A(nullptr, false, "x", 1.0f), B(nullptr, false, "x", 1.00005f), Far(nullptr, false, "x", 1.0002f);
  EXPECT_TRUE(A.EqualsField(B));
  EXPECT_FALSE(A.SameValue(B));
  EXPECT_FALSE(A.EqualsField(Far));
  TSFFloat OtherName(nullptr, false, "y", 1.0f);
  EXPECT_FALSE(A.EqualsField(OtherName));
  EXPECT_TRUE(A.SameValue(OtherName));
  TSFDouble E1(nullptr, false, "x", 1.0), E2(nullptr, false, "x", 1.0 + 1e-13), E3(nullptr, false, "x", 1.0 + 1e-11);
  EXPECT_TRUE(E1.EqualsField(E2));
  EXPECT_FALSE(E1.EqualsField(E3));

  TSFMatrix4f M1(nullptr, false, "m", IdentityMatrix4);
  TMatrix4 Near = IdentityMatrix4;
  Near.Data[3][0] = 0.00001f;
  TSFMatrix4f M2(nullptr, false, "m", Near);
  EXPECT_TRUE(M1.EqualsField(M2));
  EXPECT_FALSE(M1.SameValue(M2));
}

TEST(X3DSingleFields, DefaultsAndAssign) {
  TSFVec3f V(nullptr, false, "v", TVector3{1, 2, 3});
  EXPECT_TRUE(V.IsDefaultValue());
  V.SetValue(TVector3{1, 2, 4});
  EXPECT_FALSE(V.IsDefaultValue());
  TSFVec3f Target(nullptr, false, "w", TVector3{});
  Target.Assign(V);
  EXPECT_EQ(Target.X3DName(), "v");
  EXPECT_TRUE(TVector3::PerfectlyEquals(Target.DefaultValue(), TVector3{1, 2, 3}));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Target.Value(), TVector3{1, 2, 4}));

  TMatrix4 Two = IdentityMatrix4;
  Two.Data[0][0] = 2;
  TSFMatrix4f MA(nullptr, false, "m", Two);
  TSFMatrix4f MB(nullptr, false, "m", IdentityMatrix4);
  MB.Assign(MA);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(MB.Value(), Two));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(MB.DefaultValue(), IdentityMatrix4));
  EXPECT_FALSE(MB.IsDefaultValue());

  TSFRotation RA(nullptr, false, "r", TVector4{1, 0, 0, 2});
  TSFRotation RB(nullptr, false, "r", TVector4{0, 1, 0, 0});
  RB.Assign(RA);
  EXPECT_EQ(RB.Angle(), 2);
  EXPECT_EQ(RB.DefaultAngle, 0);
  EXPECT_TRUE(RA.IsDefaultValue());
  RA.ClearDefault();
  EXPECT_FALSE(RA.IsDefaultValue());

  // Assign keeps the exposed events, renamed.
  TSFFloat Exposed(nullptr, true, "a", 1);
  TSFFloat Source(nullptr, true, "b", 2);
  Source.SetAlternativeName("bb", 1);
  Exposed.Assign(Source);
  EXPECT_EQ(Exposed.EventIn()->X3DName(), "set_b");
  EXPECT_EQ(Exposed.EventOut()->X3DName(), "b_changed");
  EXPECT_TRUE(Exposed.EventOut()->IsName("bb_changed"));
  TSFFloat NotExposed(nullptr, false, "c", 3);
  Exposed.Assign(NotExposed);
  EXPECT_EQ(Exposed.EventIn(), nullptr);
  EXPECT_EQ(Exposed.Value(), 3);
}

TEST(X3DSingleFields, Lerp) {
  TSFVec2f A(nullptr, false, "v", TVector2{0, 0}), B(nullptr, false, "v", TVector2{2, 4}), R(nullptr, false, "v", TVector2{});
  R.AssignLerp(0.5, A, B);
  EXPECT_TRUE(TVector2::PerfectlyEquals(R.Value(), TVector2{1, 2}));
  EXPECT_TRUE(R.CanAssignLerp());
  TSFFloat F1(nullptr, false, "f", 1), F2(nullptr, false, "f", 3), F(nullptr, false, "f", 0);
  F.AssignLerp(0.25, F1, F2);
  EXPECT_EQ(F.Value(), 1.5f);
  EXPECT_THROW(F.AssignLerp(0.5, F1, A), std::bad_cast);
  TSFRotation R1(nullptr, false, "r", TVector4{0, 0, 1, 0}), R2(nullptr, false, "r", TVector4{0, 0, 1, 2});
  TSFRotation RR(nullptr, false, "r", TVector4{});
  RR.AssignLerp(0.5, R1, R2);
  EXPECT_NEAR(RR.Angle(), 1, 1e-5);
  EXPECT_NEAR(RR.Axis().Z, 1, 1e-5);
  TSFInt32 I(nullptr, false, "i", 0);
  EXPECT_FALSE(I.CanAssignLerp());
}

TEST(X3DSingleFields, Rotations) {
  TWarnings W;
  TFakeNode Node(nullptr, "Transform");
  TSFRotation R(&Node, false, "rotation", TVector3{0, 0, 0}, 1);
  const TVector3 P{1, 2, 3};
  EXPECT_TRUE(TVector3::PerfectlyEquals(R.RotatedPoint(P), P));
  EXPECT_EQ(W.Last(), "X3D|SFRotation field (Transform.rotation) specifies rotation around zero vector");
  R.SetValue(TVector4{0, 0, 2, 3.14159265f});
  const TVector3 Q = R.RotatedPoint(TVector3{1, 0, 0});
  EXPECT_NEAR(Q.X, -1, 1e-5);
  EXPECT_NEAR(Q.Y, 0, 1e-5);
  // The axis is kept as written.
  EXPECT_EQ(ValueText(R), "0 0 2 3.14159274101257");
  R.SetValueDegrees(TVector4{1, 0, 0, 180});
  EXPECT_NEAR(R.Angle(), 3.14159265, 1e-6);
}

TEST(X3DSingleFields, TypedSends) {
  TFakeScene Scene;
  TFakeNode Node(&Scene);
  TSFColor C(&Node, true, "color", TVector3{});
  TX3DField* Received = nullptr;
  C.AddChangedReceiver(TX3DEventReceive::FromCallable(&Received, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    Received = V;
  }));
  C.Send(TVector3{1, 0, 0});
  ASSERT_NE(Received, nullptr);
  EXPECT_EQ(C.Value().X, 1);
  TSFInt32 I(&Node, true, "i", 0);
  TX3DField* IntReceived = nullptr;
  I.AddChangedReceiver(TX3DEventReceive::FromCallable(&IntReceived, [&](TX3DEvent*, TX3DField* V, const TX3DTime&) {
    IntReceived = V;
    EXPECT_NE(dynamic_cast<TSFInt32*>(V), nullptr);
  }));
  static_cast<TSFLong&>(I).Send(5);
  EXPECT_EQ(I.Value(), 5);
  I.SendValue(6);
  EXPECT_EQ(I.Value(), 6);
  TSFTime T(&Node, true, "t", 0);
  T.Send(2.5);
  EXPECT_EQ(T.Value(), 2.5);
  TSFRotation R(&Node, true, "r", TVector4{0, 1, 0, 0});
  R.Send(TVector4{1, 0, 0, 1});
  EXPECT_EQ(R.Axis().X, 1);
  TSFBool B(&Node, true, "b", false);
  B.Send(true);
  EXPECT_TRUE(B.Value());
  EXPECT_EQ(Scene.Changes.size(), 6u);
}

// ---------------------------------------------------------------------------------------------
// Blending

TEST(X3DBlending, WeightedAverage) {
  TWarnings W;
  TSFFloat F(nullptr, false, "f", 0);
  F.SaveResetValue();
  TPartialSend P1, P2;
  P1.Partial = 0.25f;
  P2.Partial = 0.75f;
  TSFFloat A(nullptr, false, "", 2), B(nullptr, false, "", 6);
  A.SetPartialSend(&P1);
  B.SetPartialSend(&P2);
  F.Send(A);
  F.Send(B);
  EXPECT_EQ(P1.AffectedFields.Count(), 1);
  EXPECT_EQ(P2.AffectedFields[0], &F);
  F.ApplyPartials();
  EXPECT_FLOAT_EQ(F.Value(), 5.0f);
  EXPECT_EQ(F.PartialReceived()->PartialsSum, 0);
  EXPECT_EQ(W.Count(), 0u);
  // Without an accumulated value nothing happens.
  F.ApplyPartials();
  EXPECT_FLOAT_EQ(F.Value(), 5.0f);
}

TEST(X3DBlending, MissingWeightFromResetValue) {
  TWarnings W;
  TSFFloat F(nullptr, false, "f", 2);
  TPartialSend P;
  P.Partial = 0.5f;
  TSFFloat A(nullptr, false, "", 4);
  A.SetPartialSend(&P);
  F.Send(A);
  // The reset value was missing: it is the value before the first partial value.
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second,
            "Initializing field \"f\" reset value when the animation starts. It is more reliable to set "
            "TimeSensor.detectAffectedFields to TRUE to have animation blending (cross-fading) working perfectly.");
  F.ApplyPartials();
  EXPECT_FLOAT_EQ(F.Value(), 3.0f);
  F.Send(A);
  EXPECT_EQ(W.Count(), 1u);
}

TEST(X3DBlending, SumAboveOne) {
  TWarnings W;
  TSFFloat F(nullptr, false, "f", 0);
  F.SaveResetValue();
  TPartialSend P;
  P.Partial = 0.6f;
  TSFFloat A(nullptr, false, "", 1), B(nullptr, false, "", 1);
  A.SetPartialSend(&P);
  B.SetPartialSend(&P);
  F.Send(A);
  F.Send(B);
  F.ApplyPartials();
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second, "During animation blending, the partials sum in > 1: 1.20 on field f");
  EXPECT_FLOAT_EQ(F.Value(), 1.2f);
}

TEST(X3DBlending, PlainValueDropsAccumulation) {
  TSFFloat F(nullptr, false, "f", 0);
  F.SaveResetValue();
  TPartialSend P;
  P.Partial = 0.5f;
  TSFFloat A(nullptr, false, "", 4), Plain(nullptr, false, "", 10), B(nullptr, false, "", 8);
  A.SetPartialSend(&P);
  B.SetPartialSend(&P);
  F.Send(A);
  F.Send(Plain);
  EXPECT_EQ(F.PartialReceived(), nullptr);
  EXPECT_EQ(F.Value(), 10);
  F.Send(B);
  F.ApplyPartials();
  // Reset 0, accumulated 8 with weight 0.5.
  EXPECT_FLOAT_EQ(F.Value(), 4.0f);
  F.ClearPartials();
  EXPECT_EQ(F.PartialReceived(), nullptr);
}

TEST(X3DBlending, BooleansIgnoreFadingOut) {
  TSFBool B(nullptr, false, "b", false);
  TPartialSend Out, In;
  Out.FadingOut = true;
  Out.Partial = In.Partial = 0.5f;
  B.Send(true, &Out);
  EXPECT_FALSE(B.Value());
  B.Send(true, &In);
  EXPECT_TRUE(B.Value());
  EXPECT_EQ(In.AffectedFields.Count(), 0);
}

TEST(X3DBlending, ResetValue) {
  TFakeScene Scene;
  TFakeNode Node(&Scene);
  TSFFloat F(&Node, false, "f", 1);
  // Without a reset value: nothing happens.
  F.RestoreResetValue();
  EXPECT_EQ(F.Value(), 1);
  EXPECT_TRUE(Scene.Changes.empty());
  F.SaveResetValue();
  F.SetValue(5);
  F.RestoreResetValue();
  EXPECT_EQ(F.Value(), 1);
  EXPECT_EQ(Scene.Changes.size(), 1u);
}

TEST(X3DBlending, ExposedFieldChangedOncePerStep) {
  TFakeScene Scene;
  TFakeNode Node(&Scene);
  TSFVec3f F(&Node, true, "translation", TVector3{});
  F.SaveResetValue();
  TPartialSend P;
  P.Partial = 0.5f;
  TSFVec3fEvent E(&Node, "value_changed", false);
  E.AddReceiver(TX3DEventReceive::FromCallable(&F, [&](TX3DEvent*, TX3DField* V, const TX3DTime& T) {
    F.EventIn()->Send(V, T);
  }));
  E.Send(TVector3{2, 0, 0}, {1, 0}, &P);
  E.Send(TVector3{4, 0, 0}, {1, 1}, &P);
  EXPECT_EQ(Scene.Changes.size(), 0u);
  const size_t Before = Scene.Changes.size();
  F.ApplyPartials();
  EXPECT_EQ(Scene.Changes.size(), Before + 1);
  EXPECT_FLOAT_EQ(F.Value().X, 3.0f);
}

// ---------------------------------------------------------------------------------------------
// Value-write notification

namespace {

// Records the value of each written field at the moment its node is told.
class TWriteWatchingNode : public TFakeNode {
 public:
  void FieldValueWritten(TX3DField& Field) override { Written.push_back(ValueText(Field)); }
  std::vector<std::string> Written;
};

}  // namespace

// Every way of writing a vector or rotation field tells a node that asked for it, after the
// value is in place; fields that were not asked stay silent, and Assign does not pass the
// request on.
TEST(X3DSingleFields, ValueWritesNotifyTheNode) {
  struct TCase {
    const char* Path;
    std::function<void(TX3DField& Target, TX3DField& Source)> Write;
  };
  const TCase Cases[] = {
      {"SetValue",
       [](TX3DField& T, TX3DField& S) {
         if (auto* R = dynamic_cast<TSFRotation*>(&T))
           R->SetValue(static_cast<TSFRotation&>(S).Value());
         else if (auto* V3 = dynamic_cast<TSFVec3f*>(&T))
           V3->SetValue(static_cast<TSFVec3f&>(S).Value());
         else if (auto* V2 = dynamic_cast<TSFVec2f*>(&T))
           V2->SetValue(static_cast<TSFVec2f&>(S).Value());
         else
           static_cast<TSFVec3d&>(T).SetValue(static_cast<TSFVec3d&>(S).Value());
       }},
      {"Send", [](TX3DField& T, TX3DField& S) { T.Send(S); }},
      {"Assign", [](TX3DField& T, TX3DField& S) { T.Assign(S); }},
      {"CopyValueFrom", [](TX3DField& T, TX3DField& S) { T.CopyValueFrom(S); }},
      {"AssignLerp", [](TX3DField& T, TX3DField& S) { T.AssignLerp(1, S, S); }},
      {"classic", [](TX3DField& T, TX3DField& S) { ParseClassic(T, ValueText(S)); }},
      {"XML",
       [](TX3DField& T, TX3DField& S) {
         TX3DReader Reader("", V3());
         T.ReadXmlAttribute(ValueText(S), Reader);
       }},
      {"exposed event",
       [](TX3DField& T, TX3DField& S) { T.EventIn()->Send(&S, TX3DTime{1, 0}); }},
  };
  auto Make = [](int Kind, TX3DNodeInterface* Node, bool Second) -> std::unique_ptr<TX3DField> {
    const float A = Second ? 0.25f : 0.5f;
    switch (Kind) {
      case 0:
        return std::make_unique<TSFVec3f>(Node, true, "v", TVector3{A, 2, 3});
      case 1:
        return std::make_unique<TSFVec2f>(Node, true, "v", TVector2{A, 2});
      case 2:
        return std::make_unique<TSFVec3d>(Node, true, "v", TVector3Double{A, 2, 3});
      default:
        return std::make_unique<TSFRotation>(Node, true, "v", TVector4{0, 1, 0, A});
    }
  };
  for (const TCase& C : Cases)
    for (int Kind = 0; Kind < 4; ++Kind) {
      TWriteWatchingNode Node;
      std::unique_ptr<TX3DField> Target = Make(Kind, &Node, false);
      std::unique_ptr<TX3DField> Source = Make(Kind, nullptr, true);
      SCOPED_TRACE(std::string(C.Path) + " " + Target->X3DType());
      EXPECT_FALSE(Target->NotifiesValueWrites());
      C.Write(*Target, *Source);
      EXPECT_TRUE(Node.Written.empty()) << "told without asking";
      std::unique_ptr<TX3DField> Next = Make(Kind, nullptr, false);
      Target->SetNotifiesValueWrites(true);
      C.Write(*Target, *Next);
      ASSERT_FALSE(Node.Written.empty());
      // Told with the value written (a blended rotation may differ in its last digits).
      if (std::string_view(C.Path) != "AssignLerp") {
        EXPECT_EQ(Node.Written.back(), ValueText(*Next));
      }
      EXPECT_EQ(ValueText(*Target), Node.Written.back());
      // The request belongs to the field, not to its value.
      Source->Assign(*Target);
      EXPECT_FALSE(Source->NotifiesValueWrites());
      EXPECT_TRUE(Target->NotifiesValueWrites());
    }
  // SetValueDegrees too.
  TWriteWatchingNode Node;
  TSFRotation R(&Node, false, "r", TVector4{0, 1, 0, 0});
  R.SetNotifiesValueWrites(true);
  R.SetValueDegrees(TVector4{1, 0, 0, 90});
  EXPECT_EQ(Node.Written.size(), 1u);
}
