// Building transformation matrices (translation, scaling, rotation, changes of coordinate
// system, camera matrices, the normal matrix), the inverse with a double-precision fallback,
// decomposition, and TTransformation: a transform accumulated with its inverse and scale.
//
// A positive rotation angle turns counter-clockwise seen from the tip of the axis. Cameras look
// along -Z of their own space, with +Y up and +X to the right.
#pragma once

#include "math/TavrelVectors.h"

namespace tavrel {

// --- Builders

TMatrix4 TranslationMatrix(const TVector3& T);
TMatrix4 ScalingMatrix(const TVector3& S);
// M = ScalingMatrix(S), MInverse its inverse; with InvertedMatrixIdentityIfNotExists set and a
// component of S zero within 1e-4, MInverse is the identity (check FloatIsZero yourself when
// the difference matters). Without the flag a zero component gives an infinite element.
void ScalingMatrices(const TVector3& S, bool InvertedMatrixIdentityIfNotExists, TMatrix4& M, TMatrix4& MInverse);
// A zero axis (length exactly 0) gives the identity.
TMatrix4 RotationMatrixRad(float Angle, const TVector3& Axis);
TMatrix4 RotationMatrixRadXYZ(float Angle, float AxisX, float AxisY, float AxisZ);
TMatrix4 RotationMatrixRadFromVector4(const TVector4& AxisAngle);
// M as RotationMatrixRad, MInverse the rotation by -Angle; both identity for a zero axis.
void RotationMatricesRad(float Angle, const TVector3& Axis, TMatrix4& M, TMatrix4& MInverse);
void RotationMatrices(const TVector4& AxisAngle, TMatrix4& M, TMatrix4& MInverse);

// Columns X, Y, Z, Origin: maps the coordinate system (Origin; X, Y, Z) into the current one.
TMatrix4 TransformToCoordsMatrix(const TVector3& Origin, const TVector3& X, const TVector3& Y, const TVector3& Z);
TMatrix4 TransformToCoordsRotationMatrix(const TVector3& X, const TVector3& Y, const TVector3& Z);
// Rows X, Y, Z and translation (-Origin.X, -Origin.Y, -Origin.Z): the inverse of
// TransformToCoordsMatrix for orthonormal X, Y, Z.
TMatrix4 TransformFromCoordsMatrix(const TVector3& Origin, const TVector3& X, const TVector3& Y, const TVector3& Z);
TMatrix4 TransformFromCoordsRotationMatrix(const TVector3& X, const TVector3& Y, const TVector3& Z);
void TransformCoordsMatrices(const TVector3& X, const TVector3& Y, const TVector3& Z, TMatrix4& ToCoords,
                             TMatrix4& FromCoords);

// The camera (view) matrix.
TMatrix4 LookDirMatrix(const TVector3& Eye, const TVector3& Dir, const TVector3& Up);
TMatrix4 LookAtMatrix(const TVector3& Eye, const TVector3& Center, const TVector3& Up);
TMatrix4 LookDirMatrixFromViewVectors(const TViewVectors& V);
// LookDirMatrix at the origin: the position is ignored.
TMatrix4 LookDirRotationMatrix(const TViewVectors& V);
// Rows Side, Up, -Dir, translation (-Eye.Side, -Eye.Up, Eye.Dir), for orthonormal axes.
TMatrix4 LookDirMatrixFromAxes(const TVector3& Eye, const TVector3& Dir, const TVector3& Side, const TVector3& Up);
// Rows Dir x Up (not normalised), Up, -Dir; no translation.
TMatrix4 OrthonormalLookDirMatrix(const TVector3& Dir, const TVector3& Up);
// Inverse transpose of the upper-left 3x3; the 3x3 itself when its determinant is exactly 0.
TMatrix3 ModelViewToNormalMatrix(const TMatrix4& M);

// The single-precision inverse, else the inverse computed in double precision (refused only at
// a determinant zero within 1e-12), narrowed back.
bool TryInverseHighPrecision(const TMatrix4& M, TMatrix4& Inverse);

// --- Scale and decomposition

// The mean of the components, of their absolute values when two of them have opposite signs.
float ApproximateScale3D(const TVector3& S);
float ApproximateScale2D(const TVector2& S);
float ApproximateScaleOfMatrix(const TMatrix4& M);
inline TVector3 MatrixTranslationPart(const TMatrix4& M) { return {M.Data[3][0], M.Data[3][1], M.Data[3][2]}; }
// The lengths of the X, Y, Z parts of the first three columns.
TVector3 MatrixAxisLengths(const TMatrix4& M);
// Splits M into translation, rotation (axis-angle) and scale; shears are not separated out.
// An axis column of length 0 takes its direction from the other two (their cross product);
// with two or more such columns the rotation is (0, 0, 1, 0).
void MatrixDecompose(const TMatrix4& M, TVector3& Translation, TVector4& Rotation, TVector3& Scale);

// --- Accumulated transformation

struct TTransformation {
  TMatrix4 Transform = IdentityMatrix4;
  TMatrix4 InverseTransform = IdentityMatrix4;
  // The product of the approximate scales of every scaling applied.
  float Scale = 1;
  // True while every scale applied so far had three equal components.
  bool UniformScale = true;
  // True while InverseTransform is the inverse of Transform. A factor that cannot be inverted
  // (a singular matrix in Multiply, a scale component zero within 1e-4) leaves InverseTransform
  // without that factor and makes this false; only Init makes it true again.
  bool InverseValid = true;

  void Init();
  // Transform := Transform * TranslationMatrix(T); InverseTransform := TranslationMatrix(-T) * InverseTransform.
  void Translate(const TVector3& T);
  // Multiplies by the X3D Transform: T * C * R * SO * S * SO^-1 * C^-1.
  void MultiplyTransform(const TVector3& Center, const TVector4& Rotation, const TVector3& ScaleVector,
                         const TVector4& ScaleOrientation, const TVector3& Translation);
  // Multiplies by T * R * S.
  void MultiplyTranslationRotationScale(const TVector4& Rotation, const TVector3& ScaleVector,
                                        const TVector3& Translation);
  // Multiplies by M; a singular M leaves InverseTransform as it was (logged, InverseValid false).
  void Multiply(const TMatrix4& M);
  // Drops all scaling, keeping position and orientation.
  void RemoveScaling();

 private:
  // Transform := Transform * F, InverseTransform := FInverse * InverseTransform, for factors
  // with only an upper-left 3x3 part.
  void Apply3x3(const TMatrix4& F, const TMatrix4& FInverse);
  void ApplyScale(const TVector3& ScaleVector);
};

}  // namespace tavrel
