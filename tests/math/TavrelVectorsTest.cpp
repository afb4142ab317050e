/*
 * Pins down the layout, tolerances, text forms, parsing and algebra of the vector and matrix
 * types, first at compile time and then in tests that share no state. Matrix elements are
 * addressed as Data[column][row], while the text forms print row by row, so the expected strings
 * look transposed against the assignments. Equals allows a tolerance and PerfectlyEquals does not,
 * and the choice between them in a check is part of what it demands. SampleMatrix gives several
 * tests the same asymmetric affine matrix, whose results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "MathTestUtils.h"
#include "math/TavrelVectors.h"

using namespace tavrel;
using namespace mathtest;

// The sizes leave no room for padding: a TMatrix4 is exactly 16 floats, which the memcpy in
// SampleMatrix counts on.
static_assert(sizeof(TVector2) == 8 && sizeof(TVector3) == 12 && sizeof(TVector4) == 16);
static_assert(sizeof(TMatrix3) == 36 && sizeof(TMatrix4) == 64 && sizeof(TMatrix4Double) == 128);
static_assert(sizeof(TVector3Byte) == 3 && sizeof(TViewVectors) == 36);
static_assert(std::is_trivially_copyable_v<TVector3> && std::is_trivially_copyable_v<TMatrix4> &&
              std::is_trivially_copyable_v<TVector4Double> && std::is_standard_layout_v<TMatrix4>);

TEST(Tolerances, ZeroAndEquality) {
  // The literal's type picks the tolerance: a float of 1e-4 still counts as zero, while a double
  // has to be down at about 1e-12.
  EXPECT_TRUE(FloatIsZero(1e-4f));
  EXPECT_FALSE(FloatIsZero(2e-4f));
  EXPECT_TRUE(FloatIsZero(1e-12));
  EXPECT_FALSE(FloatIsZero(2e-12));
  struct Case {
    float A, B;
    bool Equal;
  };
  // The tolerance grows with the magnitude but has a floor: at 1000 a gap of 0.05 passes and 0.2
  // fails, while at 0.5 and at 0 it stays near 1e-4.
  const Case Cases[] = {
      {1000, 1000.05f, true},  // tolerance 0.1 at this magnitude
      {1000, 1000.2f, false},  {0.5f, 0.5002f, false}, {0.5f, 0.50005f, true},
      {0, 1e-4f, true},        {0, 2e-4f, false},      {-1, 1, false},
  };
  for (const Case& C : Cases) EXPECT_EQ(FloatsEqual(C.A, C.B), C.Equal) << C.A << " " << C.B;
  EXPECT_TRUE(FloatsEqual(1.0, 1.0 + 1e-13));
  EXPECT_FALSE(FloatsEqual(1.0, 1.0 + 1e-11));
  EXPECT_FALSE(FloatsEqual(std::nanf(""), std::nanf("")));
}

TEST(Vectors, TextForms) {
  struct Case {
    std::string Got, Want;
  };
  // ToString drops trailing zeros and cuts 1/3 to five decimals, while ToRawString applies the
  // given printf-style format to each component.
  const Case Cases[] = {
      {Vector3(1, 0.5f, -2).ToString(), "1 0.5 -2"},
      {Vector3(100, 0, 1.0f / 3).ToString(), "100 0 0.33333"},
      {Vector2(0.25f, 7).ToString(), "0.25 7"},
      {Vector4(1, 2, 3, 0.125f).ToString(), "1 2 3 0.125"},
      {Vector3(1, 0.5f, -2).ToRawString("%g"), "1 0.5 -2"},
      {Vector2(1, 2).ToRawString("%.2f"), "1.00 2.00"},
      {Vector4Double(0.1, 2, 3, 4).ToRawString("%g"), "0.1 2 3 4"},
      {Vector2Integer(-3, 12).ToString(), "-3 12"},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.Got, C.Want);
}

TEST(Matrices, TextForms) {
  // The indent goes before each row, and CR LF stands only between rows, so the last one ends
  // without a line break.
  EXPECT_EQ(TMatrix4::Identity().ToString("  "), "  1 0 0 0\r\n  0 1 0 0\r\n  0 0 1 0\r\n  0 0 0 1");
  TMatrix4 M = TMatrix4::Identity();
  M.Data[3][0] = 5;    // translation X: row 0, last column
  M.Data[0][1] = 0.5f;  // column 0, row 1
  EXPECT_EQ(M.ToString(), "1 0 0 5\r\n0.5 1 0 0\r\n0 0 1 0\r\n0 0 0 1");
  EXPECT_EQ(M.ToRawString("> ", "%g"), "> 1 0 0 5\r\n> 0.5 1 0 0\r\n> 0 0 1 0\r\n> 0 0 0 1");
  TMatrix3 M3 = TMatrix3::Identity();
  M3.Data[2][0] = 2;
  EXPECT_EQ(M3.ToRawString("", "%g"), "1 0 2\r\n0 1 0\r\n0 0 1");
  EXPECT_EQ(TMatrix3Double::Identity().ToRawString("\t", "%g"), "\t1 0 0\r\n\t0 1 0\r\n\t0 0 1");
}

TEST(Vectors, Parsing) {
  EXPECT_TRUE(TVector3::PerfectlyEquals(Vector3FromStr(" 1.5  2\t-3 "), Vector3(1.5f, 2, -3)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Vector3FromStr("\r\n.5 1e2 -0\n"), Vector3(0.5f, 100, 0)));
  EXPECT_TRUE(TVector4::PerfectlyEquals(Vector4FromStr("1 2 3 4"), Vector4(1, 2, 3, 4)));
  const TVector3 Special = Vector3FromStr("inf -INF +nan");
  // NaN compares equal to nothing, itself included, so the components are examined one at a time.
  EXPECT_TRUE(std::isinf(Special.X) && Special.X > 0 && std::isinf(Special.Y) && Special.Y < 0 && std::isnan(Special.Z));
  struct Case {
    const char* Text;
    const char* Message;
  };
  // Tokens end only at whitespace, so "2,5" is reported whole and "3e" is not accepted as 3. A
  // missing component is read as an empty token, which is why "1 2" and "" give the same message.
  const Case Cases[] = {
      {"1 2 3 4", "Expected end of data when reading vector from string"},
      {"1 2", "\"\" is an invalid float"},
      {"", "\"\" is an invalid float"},
      {"1 2,5 3", "\"2,5\" is an invalid float"},
      {"1 2 x", "\"x\" is an invalid float"},
      {"1 2 3e", "\"3e\" is an invalid float"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ThrownMessage<EConvertError>([&] { Vector3FromStr(C.Text); }), C.Message) << C.Text;
  EXPECT_EQ(ThrownMessage<EConvertError>([] { Vector4FromStr("1 2 3 4 5"); }),
            "Expected end of data when reading vector from string");
}

TEST(Vectors, Bytes) {
  struct Case {
    TVector3 V;
    TVector3Byte B;
  };
  // Components are scaled by 255, rounded and clamped: 0.25 gives 63.75 and so 64, 0.75 gives
  // 191.25 and so 191. NaN becomes 0. The range has to be limited before the conversion to an
  // integer, since C++ leaves an out-of-range conversion undefined.
  const Case Cases[] = {
      {{0.5f, 1.2f, -0.1f}, {128, 255, 0}},  // 127.5 goes to the even neighbour 128
      {{0.25f, 0.75f, 1}, {64, 191, 255}},
      {{1, 0, std::nanf("")}, {255, 0, 0}},
      {{1e30f, -1e30f, 0.999f}, {255, 0, 255}},
  };
  for (const Case& C : Cases) EXPECT_EQ(Vector3ToBytes(C.V), C.B) << C.V.ToString();
  const TVector3 V = BytesToVector3({255, 0, 51});
  EXPECT_TRUE(TVector3::PerfectlyEquals(V, Vector3(1, 0, static_cast<float>(51 / 255.0))));
}

TEST(Vectors, Arithmetic) {
  // A zero vector has no direction and comes back unchanged instead of as NaN from a division by
  // 0. The next check shows that a length of 1e-9, far below the zero tolerance, is still
  // normalized.
  EXPECT_TRUE(TVector3::PerfectlyEquals(ZeroVector3.Normalize(), ZeroVector3));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Vector3(1e-9f, 0, 0).Normalize(), Vector3(1, 0, 0)));
  EXPECT_TRUE(Vector3(1e-4f, -1e-4f, 0).IsZero());
  EXPECT_FALSE(Vector3(2e-4f, 0, 0).IsZero());
  // IsPerfectlyZero compares by value, so negative zero passes, but it has no tolerance, so even
  // 1e-30 fails.
  EXPECT_TRUE(Vector2(-0.0f, 0).IsPerfectlyZero());
  EXPECT_FALSE(Vector2(1e-30f, 0).IsPerfectlyZero());
  EXPECT_TRUE(Vector2(1e-5f, 0).IsZero());
  // The order of the operands matters: X cross Y is +Z, and swapping them would give -Z.
  EXPECT_TRUE(TVector3::PerfectlyEquals(TVector3::CrossProduct({1, 0, 0}, {0, 1, 0}), Vector3(0, 0, 1)));
  EXPECT_EQ(TVector3::DotProduct({1, 2, 3}, {4, 5, 6}), 32);
  EXPECT_EQ(Vector3(3, -1, 2).Min(), -1);
  EXPECT_EQ(Vector3(3, -1, 2).Max(), 3);
  EXPECT_EQ(Vector3(3, 4, 0).Length(), 5);
  EXPECT_TRUE(TVector3::PerfectlyEquals(TVector3::DivideScalar({2, 4, 6}, 2), Vector3(1, 2, 3)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Vector4(1, 2, 3, 4).XYZ(), Vector3(1, 2, 3)));
  EXPECT_TRUE(TVector2::PerfectlyEquals(Vector4(1, 2, 3, 4).ZW(), Vector2(3, 4)));
  EXPECT_EQ(Vector3(7, 8, 9)[2], 9);
  TVector2 A{1, 2}, B{3, 4};
  SwapValues(A, B);
  EXPECT_TRUE(TVector2::PerfectlyEquals(A, Vector2(3, 4)) && TVector2::PerfectlyEquals(B, Vector2(1, 2)));
}

TEST(Matrices, EqualityAndLerp) {
  TMatrix4 A = TMatrix4::Identity(), B = A;
  B.Data[3][3] = 1.00005f;
  EXPECT_TRUE(TMatrix4::Equals(A, B));
  EXPECT_FALSE(TMatrix4::PerfectlyEquals(A, B));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(A, A));
  B.Data[2][1] = 0.0002f;
  EXPECT_FALSE(TMatrix4::Equals(A, B));
  TMatrix4 Big = TMatrix4::Identity(), Big2 = Big;
  Big.Data[3][0] = 1000;
  Big2.Data[3][0] = 1000.05f;
  EXPECT_TRUE(TMatrix4::Equals(Big, Big2));
  // Negative zero differs byte-wise but not by value.
  TMatrix4 Z1, Z2;
  // Equals can hold here only because default construction fills both matrices with zeros.
  Z2.Data[1][1] = -0.0f;
  EXPECT_TRUE(TMatrix4::Equals(Z1, Z2));
  EXPECT_FALSE(TMatrix4::PerfectlyEquals(Z1, Z2));
  // The amount comes first, then the start and the end: 0 + 0.25 * 4 = 1 on the diagonal. With the
  // ends swapped it would be 3.
  const TMatrix4 L = TMatrix4::Lerp(0.25f, TMatrix4::Zero(), TMatrix4::MultiplyScalar(TMatrix4::Identity(), 4));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(L, TMatrix4::Identity()));
  TMatrix4Double D = TMatrix4Double::Identity(), D2 = D;
  D2.Data[0][0] = 1 + 1e-13;
  EXPECT_TRUE(TMatrix4Double::Equals(D, D2));
  D2.Data[0][0] = 1 + 1e-11;
  EXPECT_FALSE(TMatrix4Double::Equals(D, D2));
  const TMatrix3 L3 = TMatrix3::Lerp(0.5f, TMatrix3::Identity(), TMatrix3{});
  EXPECT_EQ(L3.Data[1][1], 0.5f);
  EXPECT_EQ(L3.Data[1][0], 0);
}

namespace {

// V lists the elements column by column, so its last four numbers are the translation (5, -2, 1)
// with w = 1, and the bottom row is 0 0 0 1.
TMatrix4 SampleMatrix() {
  TMatrix4 M;
  const float V[16] = {2, 1, 0, 0, -1, 3, 0.5f, 0, 0, 1, 4, 0, 5, -2, 1, 1};
  std::memcpy(M.Data, V, sizeof(V));
  return M;
}

}  // namespace

TEST(Matrices, ProductsAndTranspose) {
  const TMatrix4 M = SampleMatrix();
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(M * TMatrix4::Identity(), M));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(TMatrix4::Identity() * M, M));
  // A * B applied to a vector: B acts first.
  TMatrix4 T = TMatrix4::Identity(), S = TMatrix4::Identity();
  T.Data[3][0] = 10;
  S.Data[0][0] = 2;
  // S doubles X to 2 and then T adds 10, giving 12; the opposite order would give (1 + 10) * 2 =
  // 22.
  const TVector3 P = (T * S).TransformPoint({1, 0, 0});
  EXPECT_TRUE(TVector3::PerfectlyEquals(P, Vector3(12, 0, 0)));
  EXPECT_EQ(M.Transpose().Data[0][3], M.Data[3][0]);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(M.Transpose().Transpose(), M));
  TMatrix3 A = TMatrix3::Identity();
  A.Data[1][0] = 2;  // row 0 = (1, 2, 0)
  TMatrix3 B = TMatrix3::Identity();
  B.Data[0][1] = 3;  // column 0 = (1, 3, 0)
  // 1 * 1 + 2 * 3 + 0 * 0 = 7, whereas B * A would have 1 here, so the check tells the two orders
  // apart.
  EXPECT_EQ((A * B).Data[0][0], 7);  // row 0 of A times column 0 of B
  const TVector4 V = M * Vector4(1, 0, 0, 1);
  EXPECT_TRUE(TVector4::PerfectlyEquals(V, Vector4(7, -1, 1, 1)));
}

TEST(Matrices, DeterminantAndInverse) {
  const TMatrix4 M = SampleMatrix();
  TMatrix4 Inv;
  ASSERT_TRUE(M.TryInverse(Inv));
  EXPECT_TRUE(Near(M * Inv, TMatrix4::Identity(), 1e-5f));
  EXPECT_TRUE(Near(Inv * M, TMatrix4::Identity(), 1e-5f));
  // Inverse takes the determinant from the caller, and with the matrix's own determinant it must
  // match TryInverse bit for bit.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(M.Inverse(M.Determinant()), Inv));
  // The bottom row is 0 0 0 1, so the upper 3x3 part decides: 2 * (3 * 4 - 1 * 0.5) + 1 * (1 * 4 -
  // 1 * 0) = 23 + 4 = 27.
  EXPECT_FLOAT_EQ(M.Determinant(), 27);
  const TMatrix4Double MD = Matrix4SingleToDouble(M);
  EXPECT_NEAR(MD.Determinant(), M.Determinant(), 1e-4);
  TMatrix4Double InvD;
  ASSERT_TRUE(MD.TryInverse(InvD));
  EXPECT_TRUE(TMatrix4::Equals(Matrix4DoubleToSingle(InvD), Inv));

  // The rows become (2, 0, 1), (0, 1, 0) and (0, 3, 1), with determinant 2.
  TMatrix3 M3 = TMatrix3::Identity();
  M3.Data[0][0] = 2;
  M3.Data[2][0] = 1;
  M3.Data[1][2] = 3;
  const TMatrix3 I3 = M3.Inverse(M3.Determinant());
  const TMatrix3 P3 = M3 * I3;
  for (int C = 0; C < 3; ++C)
    for (int R = 0; R < 3; ++R) EXPECT_NEAR(P3.Data[C][R], C == R ? 1 : 0, 1e-6) << C << R;
}

// TryInverse judges by the size of the determinant, here Scale cubed, so even a plain uniform
// scale is refused once it is small enough. The single precision limit lies between 6.4e-5 and
// 1.25e-4, and the double one is far lower.
TEST(Matrices, NearSingularInverse) {
  struct Case {
    float Scale;
    bool Single, Double;
  };
  const Case Cases[] = {
      {0.05f, true, true},     // det 1.25e-4
      {0.04f, false, true},    // det 6.4e-5: refused in single precision
      {0.01f, false, true},    // det 1e-6
      {1e-5f, false, false},   // det 1e-15: refused in double precision too
      {0, false, false},
  };
  for (const Case& C : Cases) {
    TMatrix4 S = TMatrix4::Identity();
    S.Data[0][0] = S.Data[1][1] = S.Data[2][2] = C.Scale;
    TMatrix4 Inv = TMatrix4::Zero();
    // A marker value: if it survives a refused inverse, the output was not written.
    Inv.Data[0][0] = 42;
    EXPECT_EQ(S.TryInverse(Inv), C.Single) << C.Scale;
    if (!C.Single) {
      EXPECT_EQ(Inv.Data[0][0], 42) << "left untouched";
    }
    TMatrix4Double InvD;
    InvD.Data[0][0] = 42;
    EXPECT_EQ(Matrix4SingleToDouble(S).TryInverse(InvD), C.Double) << C.Scale;
    if (C.Double) {
      // The allowed error grows with the expected value, for example 1e-4 around 100 for a scale
      // of 0.01. The row with scale 0 never gets to this division.
      EXPECT_NEAR(InvD.Data[1][1], 1 / static_cast<double>(C.Scale), 1e-6 / C.Scale);
    } else {
      EXPECT_EQ(InvD.Data[0][0], 42);
    }
  }
}

TEST(Matrices, DoubleConversions) {
  TMatrix4Double D = TMatrix4Double::Identity();
  D.Data[3][0] = 0.1;
  // Beyond the largest float, about 3.4e38, so narrowing turns it into infinity.
  D.Data[1][2] = 1e40;
  const TMatrix4 S = Matrix4DoubleToSingle(D);
  EXPECT_EQ(S.Data[3][0], 0.1f);
  EXPECT_TRUE(std::isinf(S.Data[1][2]));
  const TMatrix4Double Back = Matrix4SingleToDouble(S);
  EXPECT_EQ(Back.Data[3][0], static_cast<double>(0.1f));
  // Widening does not bring back the digits lost in single precision.
  EXPECT_NE(Back.Data[3][0], 0.1);
  TMatrix3Double D3 = TMatrix3Double::Identity();
  D3.Data[2][1] = 1.0 / 3;
  EXPECT_EQ(Matrix3DoubleToSingle(D3).Data[2][1], 1.0f / 3);
  // An exact 0.1 shows that the product is computed in double throughout; a detour through float
  // would leave the value of 0.1f.
  EXPECT_EQ(TMatrix4Double::Multiply(D, TMatrix4Double::Identity()).Data[3][0], 0.1);
  EXPECT_EQ(D.Transpose().Data[0][3], 0.1);
}

TEST(Matrices, TransformPointAndDirection) {
  TMatrix4 Affine = SampleMatrix();
  EXPECT_TRUE(TVector3::PerfectlyEquals(Affine.TransformPoint({0, 0, 0}), Vector3(5, -2, 1)));
  // A direction ignores the translation column, so zero stays zero where the point above moved to
  // (5, -2, 1).
  EXPECT_TRUE(TVector3::PerfectlyEquals(Affine.TransformDirection({0, 0, 0}), ZeroVector3));
  // The point is taken at z = 0 and w = 1: X is 2 + 5 = 7 and Y is 1 - 2 = -1.
  EXPECT_TRUE(TVector2::PerfectlyEquals(Affine.MultPoint2D({1, 0}), Vector2(7, -1)));

  // A perspective-like matrix: w = -z.
  TMatrix4 P = TMatrix4::Identity();
  P.Data[2][3] = -1;
  P.Data[3][3] = 0;
  EXPECT_TRUE(TVector3::PerfectlyEquals(P.TransformPoint({2, 4, -2}), Vector3(1, 2, -1)));  // w = 2 halves
  // At z = 0 the divisor w is 0, so there is no point to return and the call throws. The message
  // gives the divisor with two decimals and then in short form, followed by the matrix as text.
  const std::string PointMessage = ThrownMessage<ETransformedResultInvalid>([&] { P.TransformPoint({1, 1, 0}); });
  EXPECT_EQ(PointMessage,
            "3D point transformed by 4x4 matrix to a direction, with divisor = 0.00 (0), with matrix:\r\n"
            "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 -1 0");
  // Directions orthogonal to the bottom row's first three elements pass.
  EXPECT_TRUE(TVector3::PerfectlyEquals(P.TransformDirection({1, 2, 0}), Vector3(1, 2, 0)));
  // Here w is -5e-5, within the single precision zero tolerance, so the direction is accepted and
  // its small Z is kept.
  EXPECT_TRUE(TVector3::PerfectlyEquals(P.TransformDirection({1, 2, 5e-5f}), Vector3(1, 2, 5e-5f)));
  const std::string DirMessage = ThrownMessage<ETransformedResultInvalid>([&] { P.TransformDirection({0, 0, 0.5f}); });
  EXPECT_EQ(DirMessage,
            "3D direction transformed by 4x4 matrix to a point, with divisor = -0.50 (-0.5), with matrix:\r\n"
            "1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 -1 0");
  // The class chain: catchable as EVectorInvalidOp.
  EXPECT_THROW(P.TransformPoint({0, 0, 0}), EVectorInvalidOp);
}
