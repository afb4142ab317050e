/*
 * Checks quaternions against rotation matrices built from the same axis and angle, and against
 * values worked out by hand. The vector part holds the axis times the sine of half the angle and W
 * the cosine, so a quaternion and its negation describe one rotation; several tests depend on
 * that. A tolerance of 0 in Near asks for an exact result.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "MathTestUtils.h"
#include "math/TavrelQuaternions.h"
#include "math/TavrelTransformMatrices.h"

using namespace tavrel;
using namespace mathtest;

TEST(Quaternions, FromAxisAngle) {
  // A zero axis cannot be normalized, so the result is the identity instead of NaN, whatever the
  // angle.
  EXPECT_TRUE(Near(QuaternionFromAxisAngle({0, 0, 0}, 1, true), QuaternionIdentity(), 0));
  // Half of Pi has sine 1 and cosine 0. With normalization off, the axis length 2 passes straight
  // into the vector part, so such a caller must supply a unit axis to get a unit quaternion.
  EXPECT_TRUE(Near(QuaternionFromAxisAngle({0, 0, 2}, Pi, true), TQuaternion{0, 0, 1, 0}, 1e-6f));
  EXPECT_TRUE(Near(QuaternionFromAxisAngle({0, 0, 2}, Pi, false), TQuaternion{0, 0, 2, 0}, 1e-6f));
  // The four-component form carries the axis in X, Y, Z and the angle in radians in W.
  EXPECT_TRUE(Near(QuaternionFromAxisAngleVector4({0, 1, 0, Pi / 2}, false),
                   TQuaternion{0, std::sin(Pi / 4), 0, std::cos(Pi / 4)}, 1e-7f));
}

TEST(Quaternions, RotateAndMatrix) {
  const TQuaternion Q = QuaternionFromAxisAngle({0, 0, 1}, Pi / 2, true);
  EXPECT_TRUE(Near(Q.Rotate({1, 0, 0}), Vector3(0, 1, 0), 1e-6f));
  EXPECT_TRUE(Near(Q.ToRotationMatrix(), RotationMatrixRad(Pi / 2, {0, 0, 1}), 1e-6f));
  const TVector3 Axis = Vector3(1, -2, 0.5f).Normalize();
  const TQuaternion Q2 = QuaternionFromAxisAngle(Axis, 2.1f, true);
  EXPECT_TRUE(Near(Q2.ToRotationMatrix(), RotationMatrixRad(2.1f, Axis), 1e-6f));
  EXPECT_TRUE(Near(Q2.Rotate({3, 1, -1}), RotationMatrixRad(2.1f, Axis).TransformPoint({3, 1, -1}), 1e-5f));
  // The product is the right factor first.
  const TQuaternion AB = Q * Q2;
  EXPECT_TRUE(Near(AB.ToRotationMatrix(), Q.ToRotationMatrix() * Q2.ToRotationMatrix(), 1e-6f));
  // The quaternion argument is treated as a vector in X, Y, Z with W = 0: the quarter turn about Z
  // takes X to Y.
  EXPECT_TRUE(Near(TQuaternion::RotateQuaternion(Q, {1, 0, 0, 0}), TQuaternion{0, 1, 0, 0}, 1e-6f));
  // The conjugate undoes the rotation because Q is unit; for other lengths the product would not
  // be the identity.
  EXPECT_TRUE(Near(Q * Q.Conjugate(), QuaternionIdentity(), 1e-7f));
  const TQuaternion C = Q2.Copy();
  // Comparing bytes is stricter than comparing values: even the sign of a zero must survive the
  // copy.
  EXPECT_EQ(std::memcmp(&C, &Q2, sizeof(C)), 0);
}

TEST(Quaternions, ToAxisAngle) {
  struct Case {
    TQuaternion Q;
    TVector3 Axis;
    float Angle;
  };
  // With no vector part there is no axis to recover, so (0, 0, 1) stands in. The angle is 2 *
  // acos(W): W = -1 gives 2 * Pi, and 1.5 must be clamped to 1 first because acos would return
  // NaN.
  const Case Cases[] = {
      {{0, 0, 0, 1}, {0, 0, 1}, 0},
      {{0, 0, 0, -1}, {0, 0, 1}, 2 * Pi},
      {{0, 0, 0, 1.5f}, {0, 0, 1}, 0},  // W clamped
      {{0, 1, 0, 0}, {0, 1, 0}, Pi},
      {{0, 0, std::sin(Pi / 8), std::cos(Pi / 8)}, {0, 0, 1}, Pi / 4},
  };
  for (const Case& C : Cases) {
    TVector3 Axis;
    float Angle;
    C.Q.ToAxisAngle(Axis, Angle);
    EXPECT_TRUE(Near(Axis, C.Axis, 1e-5f)) << C.Q.AsVector4().ToString();
    EXPECT_NEAR(Angle, C.Angle, 1e-5) << C.Q.AsVector4().ToString();
    EXPECT_TRUE(Near(C.Q.ToAxisAngleVector4(), Vector4FromVector3(Axis, Angle), 0));
  }
}

TEST(Quaternions, Normalize) {
  // Length 2 is normalized, but 1.0004 and also 0.5 come back unchanged, so callers of
  // LazyNormalize cannot count on a unit result.
  EXPECT_TRUE(Near(TQuaternion{0, 0, 0, 2}.LazyNormalize(), TQuaternion{0, 0, 0, 1}, 0));
  EXPECT_TRUE(Near(TQuaternion{0, 0, 0, 1.0004f}.LazyNormalize(), TQuaternion{0, 0, 0, 1.0004f}, 0));
  EXPECT_TRUE(Near(TQuaternion{0, 0, 0, 0.5f}.LazyNormalize(), TQuaternion{0, 0, 0, 0.5f}, 0));
  EXPECT_TRUE(Near(TQuaternion{0, 3, 0, 4}.Normalize(), TQuaternion{0, 0.6f, 0, 0.8f}, 1e-7f));
  // The zero quaternion has no direction; it stays zero rather than becoming NaN through a
  // division by its length.
  EXPECT_TRUE(Near(TQuaternion{0, 0, 0, 0}.Normalize(), TQuaternion{0, 0, 0, 0}, 0));
}

TEST(Quaternions, FromRotationMatrix) {
  EXPECT_TRUE(Near(QuaternionFromRotationMatrix(TMatrix3::Identity()), QuaternionIdentity(), 0));
  // For a half turn the trace is -1, so W = sqrt(1 + trace) / 2 is 0 and cannot serve as a
  // divisor. Moving the 1 along the diagonal, as in RotY and RotZ below, makes a different
  // component the largest.
  TMatrix3 RotX = TMatrix3::Identity();  // by pi about X: diagonal 1, -1, -1, the second branch
  RotX.Data[1][1] = RotX.Data[2][2] = -1;
  EXPECT_TRUE(Near(QuaternionFromRotationMatrix(RotX), TQuaternion{1, 0, 0, 0}, 0));
  TMatrix3 RotY = TMatrix3::Identity();
  RotY.Data[0][0] = RotY.Data[2][2] = -1;
  EXPECT_TRUE(Near(QuaternionFromRotationMatrix(RotY), TQuaternion{0, 1, 0, 0}, 0));
  TMatrix3 RotZ = TMatrix3::Identity();
  RotZ.Data[0][0] = RotZ.Data[1][1] = -1;
  EXPECT_TRUE(Near(QuaternionFromRotationMatrix(RotZ), TQuaternion{0, 0, 1, 0}, 0));
  // A round trip through a general rotation (possibly with the opposite sign).
  const TQuaternion Q = QuaternionFromAxisAngle({0.3f, -0.5f, 0.8f}, 2.5f, true);
  const TMatrix4 M = Q.ToRotationMatrix();
  // Copies the upper left 3x3 part; Data is indexed by column first in both matrices, so no
  // transposition takes place.
  TMatrix3 M3;
  for (int C = 0; C < 3; ++C)
    for (int R = 0; R < 3; ++R) M3.Data[C][R] = M.Data[C][R];
  const TQuaternion Back = QuaternionFromRotationMatrix(M3);
  const float Dot = Back.X * Q.X + Back.Y * Q.Y + Back.Z * Q.Z + Back.W * Q.W;
  // The absolute value accepts both Q and its negation, which are the same rotation.
  EXPECT_NEAR(std::fabs(Dot), 1, 1e-6);
}

TEST(Quaternions, SLerp) {
  // The target is a half turn about Z, so the midpoint is a quarter turn, with sin(Pi / 4) =
  // cos(Pi / 4) = 0.7071.
  const TQuaternion Half = QuaternionSLerp(0.5f, QuaternionIdentity(), {0, 0, 1, 0});
  EXPECT_TRUE(Near(Half, TQuaternion{0, 0, 0.70710678f, 0.70710678f}, 1e-6f));
  const TQuaternion Q = QuaternionFromAxisAngle({1, 2, 3}, 0.8f, true);
  const TQuaternion MinusQ{-Q.X, -Q.Y, -Q.Z, -Q.W};
  // The ends are one rotation with opposite signs, so the shorter arc has length zero. The sign of
  // the target wins, even at T = 0.
  for (float T : {0.0f, 0.3f, 1.0f}) EXPECT_TRUE(Near(QuaternionSLerp(T, Q, MinusQ), MinusQ, 1e-6f)) << T;
  // Equal ends make the angle between them 0, where the usual division by its sine would fail.
  EXPECT_TRUE(Near(QuaternionSLerp(0.25f, Q, Q), Q, 1e-6f));
  // The shorter arc: from the identity to -Rz(pi/2) goes by +pi/4 about Z.
  const TQuaternion Rz = QuaternionFromAxisAngle({0, 0, 1}, Pi / 2, true);
  const TQuaternion Short = QuaternionSLerp(0.5f, QuaternionIdentity(), {-Rz.X, -Rz.Y, -Rz.Z, -Rz.W});
  EXPECT_TRUE(Near(Short.ToRotationMatrix(), RotationMatrixRad(Pi / 4, {0, 0, 1}), 1e-6f));

  // Equal axes blend the angles alone: 0.1 and 0.3 give 0.2. For 0.1 and 6.2 the gap exceeds Pi,
  // so 6.2 counts as 6.2 - 2 * Pi = -0.0832, and the midpoint is 0.0084.
  EXPECT_TRUE(Near(SLerpAxisAngle(0.5f, {0, 1, 0, 0.1f}, {0, 1, 0, 0.3f}), Vector4(0, 1, 0, 0.2f), 1e-6f));
  // Along the shorter arc, modulo 2 pi.
  EXPECT_TRUE(Near(SLerpAxisAngle(0.5f, {0, 1, 0, 0.1f}, {0, 1, 0, 6.2f}), Vector4(0, 1, 0, 0.00840735f), 1e-5f));
  // Through quaternions: the axis comes back by a division by sin(0.1), so float error grows.
  EXPECT_TRUE(Near(SLerpAxisAngle(0.5f, {0, 1, 0, 0.1f}, {0, 2, 0, 0.3f}), Vector4(0, 1, 0, 0.2f), 1e-4f));
}
