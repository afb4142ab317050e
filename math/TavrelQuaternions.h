// Rotation quaternions in single precision.
//
// A unit quaternion (X, Y, Z, W) = (u sin(theta / 2), cos(theta / 2)) is the rotation by theta
// around the unit axis u, counter-clockwise seen from the tip of the axis. The identity is
// (0, 0, 0, 1); the product A * B is the rotation B followed by A.
#pragma once

#include "math/TavrelVectors.h"

namespace tavrel {

struct TQuaternion {
  float X = 0, Y = 0, Z = 0;  // the vector part
  float W = 1;                // the real part

  TVector3 VectorPart() const { return {X, Y, Z}; }
  TVector4 AsVector4() const { return {X, Y, Z, W}; }

  // Axis and angle in radians (angle in [0, 2 pi]; axis (0, 0, 1) for a rotation by 0).
  void ToAxisAngle(TVector3& Axis, float& AngleRad) const;
  TVector4 ToAxisAngleVector4() const;
  // Assumes a unit quaternion.
  TMatrix4 ToRotationMatrix() const;
  TQuaternion Conjugate() const { return {-X, -Y, -Z, W}; }
  // The rotation B followed by A.
  static TQuaternion Multiply(const TQuaternion& A, const TQuaternion& B);
  // Q * V * conjugate(Q).
  static TQuaternion RotateQuaternion(const TQuaternion& Q, const TQuaternion& V);
  // Point rotated by this quaternion.
  TVector3 Rotate(const TVector3& Point) const;
  // This quaternion times 1 / length; a quaternion of length exactly 0 comes back unchanged.
  TQuaternion Normalize() const;
  // Normalises only when the squared length exceeds 1 by more than 0.001.
  TQuaternion LazyNormalize() const;
  TQuaternion Copy() const { return *this; }
};

inline TQuaternion operator*(const TQuaternion& A, const TQuaternion& B) { return TQuaternion::Multiply(A, B); }

inline TQuaternion QuaternionIdentity() { return {0, 0, 0, 1}; }
// s, c = sin and cos of AngleRad / 2; result (Axis s, c). With NormalizeAxis, s is divided by
// |Axis|, and an axis that is zero within 1e-4 gives the identity.
TQuaternion QuaternionFromAxisAngle(const TVector3& Axis, float AngleRad, bool NormalizeAxis);
TQuaternion QuaternionFromAxisAngleVector4(const TVector4& AxisAngle, bool NormalizeAxis);
// M is a rotation; the result is normalised.
TQuaternion QuaternionFromRotationMatrix(const TMatrix3& M);

// The rotation matrix of the unit quaternion (X, Y, Z, W).
inline TMatrix4 QuaternionToRotationMatrixComponents(float X, float Y, float Z, float W) {
  // Built as one aggregate, column by column, so that it stays in registers.
  return TMatrix4{{{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y + W * Z), 2 * (X * Z - W * Y), 0},
                   {2 * (X * Y - W * Z), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z + W * X), 0},
                   {2 * (X * Z + W * Y), 2 * (Y * Z - W * X), 1 - 2 * (X * X + Y * Y), 0},
                   {0, 0, 0, 1}}};
}

inline TMatrix4 TQuaternion::ToRotationMatrix() const { return QuaternionToRotationMatrixComponents(X, Y, Z, W); }

// Spherical interpolation along the shorter arc; not normalised afterwards.
TQuaternion QuaternionSLerp(float T, const TQuaternion& Q1, const TQuaternion& Q2);
// Spherical interpolation of two axis-angle rotations.
TVector4 SLerpAxisAngle(float T, const TVector4& Rot1, const TVector4& Rot2);

}  // namespace tavrel
