/*
 * Converts rotations between axis-angle, matrix and quaternion form, combines them, applies them
 * to points and interpolates between them. Rotating a point wraps it as a quaternion with W 0 and
 * runs it through Multiply twice. Products and interpolations are not renormalised, so a caller
 * that chains many of them has to deal with the drift in length.
 */
#include "math/TavrelQuaternions.h"

#include "base/TavrelUtils.h"

namespace tavrel {

TQuaternion QuaternionFromAxisAngle(const TVector3& Axis, float AngleRad, bool NormalizeAxis) {
  float S = std::sin(AngleRad / 2);
  const float C = std::cos(AngleRad / 2);
  if (NormalizeAxis) {
    if (Axis.IsZero()) return QuaternionIdentity();
    // Dividing the sine scales all three components at once: axis (0, 0, 2) and a quarter turn
    // give 0.7071 / 2, and Z comes out as 0.7071.
    S /= Axis.Length();
  }
  return {Axis.X * S, Axis.Y * S, Axis.Z * S, C};
}

TQuaternion QuaternionFromAxisAngleVector4(const TVector4& AxisAngle, bool NormalizeAxis) {
  return QuaternionFromAxisAngle(AxisAngle.XYZ(), AxisAngle.W, NormalizeAxis);
}

TQuaternion QuaternionFromRotationMatrix(const TMatrix3& M) {
  // m(r, c): row r, column c.
  auto m = [&](int R, int C) { return M.Data[C][R]; };
  // For a rotation the trace is 4 W * W - 1, so a positive one means |W| > 1/2 and W can be a
  // divisor. Otherwise the largest diagonal element tells which of X, Y and Z is largest, and that
  // one is used. S is 4 times the chosen component, which keeps the divisions away from 0.
  const float Trace = m(0, 0) + m(1, 1) + m(2, 2);
  TQuaternion Q;
  if (Trace > 0) {
    const float S = 2 * std::sqrt(Trace + 1);
    Q.W = S / 4;
    Q.X = (m(2, 1) - m(1, 2)) / S;
    Q.Y = (m(0, 2) - m(2, 0)) / S;
    Q.Z = (m(1, 0) - m(0, 1)) / S;
  } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
    // A half turn around X has the diagonal 1, -1, -1: S = 2 * sqrt(4) = 4, so X = 1 and W = 0.
    const float S = 2 * std::sqrt(1 + m(0, 0) - m(1, 1) - m(2, 2));
    Q.W = (m(2, 1) - m(1, 2)) / S;
    Q.X = S / 4;
    Q.Y = (m(0, 1) + m(1, 0)) / S;
    Q.Z = (m(0, 2) + m(2, 0)) / S;
  } else if (m(1, 1) > m(2, 2)) {
    const float S = 2 * std::sqrt(1 + m(1, 1) - m(0, 0) - m(2, 2));
    Q.W = (m(0, 2) - m(2, 0)) / S;
    Q.X = (m(0, 1) + m(1, 0)) / S;
    Q.Y = S / 4;
    Q.Z = (m(1, 2) + m(2, 1)) / S;
  } else {
    const float S = 2 * std::sqrt(1 + m(2, 2) - m(0, 0) - m(1, 1));
    Q.W = (m(1, 0) - m(0, 1)) / S;
    Q.X = (m(0, 2) + m(2, 0)) / S;
    Q.Y = (m(1, 2) + m(2, 1)) / S;
    Q.Z = S / 4;
  }
  return Q.Normalize();
}

void TQuaternion::ToAxisAngle(TVector3& Axis, float& AngleRad) const {
  // Rounding can leave W slightly outside [-1, 1], where acos would return NaN.
  const float ClampedW = W < -1 ? -1 : (W > 1 ? 1 : W);
  const float Half = std::acos(ClampedW);
  AngleRad = 2 * Half;
  const float S = std::sin(Half);
  // Near angles 0 and 2 pi the vector part vanishes and holds no usable direction, so a fixed axis
  // stands in.
  if (FloatIsZero(S)) {
    Axis = {0, 0, 1};
  } else {
    const float Inv = 1 / S;
    Axis = {X * Inv, Y * Inv, Z * Inv};
  }
}

TVector4 TQuaternion::ToAxisAngleVector4() const {
  TVector3 Axis;
  float Angle;
  ToAxisAngle(Axis, Angle);
  return Vector4FromVector3(Axis, Angle);
}

TQuaternion TQuaternion::Multiply(const TQuaternion& A, const TQuaternion& B) {
  const TVector3 AV = A.VectorPart(), BV = B.VectorPart();
  // The cross product changes sign when A and B are swapped, which is why the order of the factors
  // matters.
  const TVector3 V = TVector3::CrossProduct(AV, BV) + AV * B.W + BV * A.W;
  return {V.X, V.Y, V.Z, A.W * B.W - TVector3::DotProduct(AV, BV)};
}

TQuaternion TQuaternion::RotateQuaternion(const TQuaternion& Q, const TQuaternion& V) {
  // The conjugate is the inverse only for a unit Q; a Q of length 2 would also scale the result by
  // 4.
  return Multiply(Multiply(Q, V), Q.Conjugate());
}

TVector3 TQuaternion::Rotate(const TVector3& Point) const {
  return RotateQuaternion(*this, TQuaternion{Point.X, Point.Y, Point.Z, 0}).VectorPart();
}

TQuaternion TQuaternion::Normalize() const {
  const float L = std::sqrt(X * X + Y * Y + Z * Z + W * W);
  if (L == 0) return *this;
  const float Inv = 1 / L;
  return {X * Inv, Y * Inv, Z * Inv, W * Inv};
}

TQuaternion TQuaternion::LazyNormalize() const {
  const float LengthSqr = X * X + Y * Y + Z * Z + W * W;
  if (LengthSqr - 1 > 0.001f) return Normalize();
  return *this;
}

TQuaternion QuaternionSLerp(float T, const TQuaternion& Q1, const TQuaternion& Q2) {
  float C = Q1.X * Q2.X + Q1.Y * Q2.Y + Q1.Z * Q2.Z + Q1.W * Q2.W;
  float Sign = 1;
  // Q and -Q are the same rotation, and a negative dot product means the negated one is nearer.
  // The sign goes into the weight of Q1, so T = 0 then returns -Q1 while T = 1 still returns Q2.
  if (C < 0) {
    Sign = -1;
    C = -C;
  }
  if (C > 1) C = 1;
  const float Theta = std::acos(C);
  const float SinTheta = std::sin(Theta);
  float W1, W2;
  // Theta is at most pi / 2 here, so a tiny sine means nearly equal rotations; linear weights
  // avoid dividing by it.
  if (SinTheta > 1e-6f) {
    W1 = Sign * std::sin((1 - T) * Theta) / SinTheta;
    W2 = std::sin(T * Theta) / SinTheta;
  } else {
    W1 = Sign * (1 - T);
    W2 = T;
  }
  return {Q1.X * W1 + Q2.X * W2, Q1.Y * W1 + Q2.Y * W2, Q1.Z * W1 + Q2.Z * W2, Q1.W * W1 + Q2.W * W2};
}

TVector4 SLerpAxisAngle(float T, const TVector4& Rot1, const TVector4& Rot2) {
  // The axes are compared exactly and unnormalised. Equal ones keep the axis as given and
  // interpolate just the angle, which also works where a quaternion would lose the axis, as at
  // angle 0.
  if (Rot1.X == Rot2.X && Rot1.Y == Rot2.Y && Rot1.Z == Rot2.Z)
    return {Rot1.X, Rot1.Y, Rot1.Z, InterpolateAngle(T, Rot1.W, Rot2.W)};
  return QuaternionSLerp(T, QuaternionFromAxisAngleVector4(Rot1, true), QuaternionFromAxisAngleVector4(Rot2, true))
      .ToAxisAngleVector4();
}

}  // namespace tavrel
