/*
 * Builds 4x4 transformation matrices, inverts and decomposes them, and accumulates a chain of them
 * with its inverse. Elements are addressed as Data[column][row] and points are column vectors, so
 * the rightmost factor of a product acts on a point first. TTransformation puts each new factor on
 * the right of Transform and its inverse on the left of InverseTransform, mostly from pairs known
 * by formula; Multiply alone inverts an arbitrary matrix. Scale and UniformScale are kept up along
 * the way and tell RemoveScaling whether it must decompose.
 */
#include "math/TavrelTransformMatrices.h"

#include "base/TavrelLog.h"
#include "math/TavrelQuaternions.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Builders

TMatrix4 TranslationMatrix(const TVector3& T) {
  TMatrix4 M = IdentityMatrix4;
  M.Data[3][0] = T.X;
  M.Data[3][1] = T.Y;
  M.Data[3][2] = T.Z;
  return M;
}

TMatrix4 ScalingMatrix(const TVector3& S) {
  TMatrix4 M = IdentityMatrix4;
  M.Data[0][0] = S.X;
  M.Data[1][1] = S.Y;
  M.Data[2][2] = S.Z;
  return M;
}

void ScalingMatrices(const TVector3& S, bool InvertedMatrixIdentityIfNotExists, TMatrix4& M, TMatrix4& MInverse) {
  M = ScalingMatrix(S);
  MInverse = IdentityMatrix4;
  // One zero component gives up the whole inverse: S = (2, 0, 4) with the flag yields the
  // identity, not a partial 0.5 and 0.25.
  if (InvertedMatrixIdentityIfNotExists && (FloatIsZero(S.X) || FloatIsZero(S.Y) || FloatIsZero(S.Z))) return;
  MInverse.Data[0][0] = 1 / S.X;
  MInverse.Data[1][1] = 1 / S.Y;
  MInverse.Data[2][2] = 1 / S.Z;
}

namespace {

// The 3x3 part of the rotation about the unit axis U by the angle with sine S and cosine C.
void FillRotation(TMatrix4& M, const TVector3& U, float S, float C) {
  const float T = 1 - C;
  // The identity supplies the fourth row and column. For U = (0, 0, 1) and a quarter turn (S = 1,
  // C = 0), column 0 becomes (0, 1, 0), so +X turns to +Y.
  M = IdentityMatrix4;
  M.Data[0][0] = C + T * U.X * U.X;
  M.Data[1][0] = T * U.X * U.Y - S * U.Z;
  M.Data[2][0] = T * U.X * U.Z + S * U.Y;
  M.Data[0][1] = T * U.X * U.Y + S * U.Z;
  M.Data[1][1] = C + T * U.Y * U.Y;
  M.Data[2][1] = T * U.Y * U.Z - S * U.X;
  M.Data[0][2] = T * U.X * U.Z - S * U.Y;
  M.Data[1][2] = T * U.Y * U.Z + S * U.X;
  M.Data[2][2] = C + T * U.Z * U.Z;
}

}  // namespace

TMatrix4 RotationMatrixRad(float Angle, const TVector3& Axis) {
  const float L = Axis.Length();
  if (L == 0) return IdentityMatrix4;
  TMatrix4 M;
  FillRotation(M, TVector3::DivideScalar(Axis, L), std::sin(Angle), std::cos(Angle));
  return M;
}

TMatrix4 RotationMatrixRadXYZ(float Angle, float AxisX, float AxisY, float AxisZ) {
  return RotationMatrixRad(Angle, {AxisX, AxisY, AxisZ});
}

TMatrix4 RotationMatrixRadFromVector4(const TVector4& AxisAngle) {
  return RotationMatrixRad(AxisAngle.W, AxisAngle.XYZ());
}

void RotationMatricesRad(float Angle, const TVector3& Axis, TMatrix4& M, TMatrix4& MInverse) {
  const float L = Axis.Length();
  if (L == 0) {
    M = MInverse = IdentityMatrix4;
    return;
  }
  const TVector3 U = TVector3::DivideScalar(Axis, L);
  const float S = std::sin(Angle), C = std::cos(Angle);
  FillRotation(M, U, S, C);
  // Cosine is even and sine odd, so negating S alone gives the rotation by -Angle without a second
  // sin and cos.
  FillRotation(MInverse, U, -S, C);
}

void RotationMatrices(const TVector4& AxisAngle, TMatrix4& M, TMatrix4& MInverse) {
  RotationMatricesRad(AxisAngle.W, AxisAngle.XYZ(), M, MInverse);
}

TMatrix4 TransformToCoordsMatrix(const TVector3& Origin, const TVector3& X, const TVector3& Y, const TVector3& Z) {
  TMatrix4 M;
  M.SetColumn(0, Vector4FromVector3(X, 0));
  M.SetColumn(1, Vector4FromVector3(Y, 0));
  M.SetColumn(2, Vector4FromVector3(Z, 0));
  M.SetColumn(3, Vector4FromVector3(Origin, 1));
  return M;
}

TMatrix4 TransformToCoordsRotationMatrix(const TVector3& X, const TVector3& Y, const TVector3& Z) {
  return TransformToCoordsMatrix(ZeroVector3, X, Y, Z);
}

namespace {

// Rows R0, R1, R2 with translation T, bottom row (0, 0, 0, 1).
TMatrix4 MatrixFromRows(const TVector3& R0, const TVector3& R1, const TVector3& R2, const TVector3& T) {
  TMatrix4 M;
  const TVector3 Rows[3] = {R0, R1, R2};
  for (int R = 0; R < 3; ++R) {
    M.Data[0][R] = Rows[R].X;
    M.Data[1][R] = Rows[R].Y;
    M.Data[2][R] = Rows[R].Z;
    M.Data[3][R] = T[R];
  }
  // Only this element of the bottom row is written; the other three rely on TMatrix4 starting out
  // as zeros.
  M.Data[3][3] = 1;
  return M;
}

}  // namespace

TMatrix4 TransformFromCoordsMatrix(const TVector3& Origin, const TVector3& X, const TVector3& Y, const TVector3& Z) {
  return MatrixFromRows(
      X, Y, Z,
      {-TVector3::DotProduct(Origin, X), -TVector3::DotProduct(Origin, Y), -TVector3::DotProduct(Origin, Z)});
}

TMatrix4 TransformFromCoordsRotationMatrix(const TVector3& X, const TVector3& Y, const TVector3& Z) {
  return MatrixFromRows(X, Y, Z, ZeroVector3);
}

void TransformCoordsMatrices(const TVector3& X, const TVector3& Y, const TVector3& Z, TMatrix4& ToCoords,
                             TMatrix4& FromCoords) {
  ToCoords = TransformToCoordsRotationMatrix(X, Y, Z);
  FromCoords = TransformFromCoordsRotationMatrix(X, Y, Z);
}

// The third row is -Dir, which flips the sign of its translation. With Eye = (0, 0, 10) and Dir =
// (0, 0, -1) that element is -10, so the world origin lies ten units ahead, along -Z.
TMatrix4 LookDirMatrixFromAxes(const TVector3& Eye, const TVector3& Dir, const TVector3& Side, const TVector3& Up) {
  return MatrixFromRows(
      Side, Up, -Dir,
      {-TVector3::DotProduct(Eye, Side), -TVector3::DotProduct(Eye, Up), TVector3::DotProduct(Eye, Dir)});
}

// Dir and Up need neither unit length nor a right angle between them, but they must not be
// parallel, or their cross product gives no side. NewUp needs no normalising, as Side and D are
// unit and perpendicular.
TMatrix4 LookDirMatrix(const TVector3& Eye, const TVector3& Dir, const TVector3& Up) {
  const TVector3 Side = TVector3::CrossProduct(Dir, Up).Normalize();
  const TVector3 D = Dir.Normalize();
  const TVector3 NewUp = TVector3::CrossProduct(Side, D);
  return LookDirMatrixFromAxes(Eye, D, Side, NewUp);
}

TMatrix4 LookAtMatrix(const TVector3& Eye, const TVector3& Center, const TVector3& Up) {
  return LookDirMatrix(Eye, Center - Eye, Up);
}

TMatrix4 LookDirMatrixFromViewVectors(const TViewVectors& V) { return LookDirMatrix(V.Position, V.Direction, V.Up); }

TMatrix4 LookDirRotationMatrix(const TViewVectors& V) { return LookDirMatrix(ZeroVector3, V.Direction, V.Up); }

TMatrix4 OrthonormalLookDirMatrix(const TVector3& Dir, const TVector3& Up) {
  return MatrixFromRows(TVector3::CrossProduct(Dir, Up), Up, -Dir, ZeroVector3);
}

// Keeps normals perpendicular to surfaces under uneven scale: a scale of (2, 1, 1) becomes (0.5,
// 1, 1) here, so transformed normals may need normalising.
TMatrix3 ModelViewToNormalMatrix(const TMatrix4& M) {
  TMatrix3 M3;
  for (int C = 0; C < 3; ++C)
    for (int R = 0; R < 3; ++R) M3.Data[C][R] = M.Data[C][R];
  const float Det = M3.Determinant();
  if (Det == 0) return M3;
  return M3.Inverse(Det).Transpose();
}

bool TryInverseHighPrecision(const TMatrix4& M, TMatrix4& Inverse) {
  if (M.TryInverse(Inverse)) return true;
  TMatrix4Double InverseDouble;
  if (!Matrix4SingleToDouble(M).TryInverse(InverseDouble)) return false;
  Inverse = Matrix4DoubleToSingle(InverseDouble);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Scale and decomposition

float ApproximateScale3D(const TVector3& S) {
  // Opposite signs would cancel in a plain mean: (-1, 1, 1) would give 1/3, while the absolute
  // values give 1. Three negative components keep their sign, so (-2, -2, -2) gives -2.
  if (S.X * S.Y < 0 || S.X * S.Z < 0 || S.Y * S.Z < 0)
    return (std::fabs(S.X) + std::fabs(S.Y) + std::fabs(S.Z)) / 3;
  return (S.X + S.Y + S.Z) / 3;
}

float ApproximateScale2D(const TVector2& S) {
  if (S.X * S.Y < 0) return (std::fabs(S.X) + std::fabs(S.Y)) / 2;
  return (S.X + S.Y) / 2;
}

// Lengths carry no sign, so mirroring does not show: a scaling by (-2, 2, 2) measures (2, 2, 2).
TVector3 MatrixAxisLengths(const TMatrix4& M) {
  return {M.Column(0).XYZ().Length(), M.Column(1).XYZ().Length(), M.Column(2).XYZ().Length()};
}

float ApproximateScaleOfMatrix(const TMatrix4& M) { return ApproximateScale3D(MatrixAxisLengths(M)); }

void MatrixDecompose(const TMatrix4& M, TVector3& Translation, TVector4& Rotation, TVector3& Scale) {
  Translation = MatrixTranslationPart(M);
  Scale = MatrixAxisLengths(M);
  TVector3 Axes[3];
  int ZeroAxes = 0, ZeroAxis = 0;
  for (int I = 0; I < 3; ++I) {
    if (Scale[I] == 0) {
      ++ZeroAxes;
      ZeroAxis = I;
    } else {
      Axes[I] = TVector3::DivideScalar(M.Column(I).XYZ(), Scale[I]);
    }
  }
  if (ZeroAxes >= 2) {
    Rotation = {0, 0, 1, 0};
    return;
  }
  if (ZeroAxes == 1) {
    // A flattened axis: complete the basis with the right-handed cross product of the other two.
    const int A = (ZeroAxis + 1) % 3, B = (ZeroAxis + 2) % 3;
    // The cyclic order of A and B fixes the sign: for a lost Y axis A is 2 and B is 0, and Z x X
    // gives Y.
    Axes[ZeroAxis] = TVector3::CrossProduct(Axes[A], Axes[B]).Normalize();
  }
  TMatrix3 R;
  for (int I = 0; I < 3; ++I) R.SetColumn(I, Axes[I]);
  Rotation = QuaternionFromRotationMatrix(R).ToAxisAngleVector4();
}

// ---------------------------------------------------------------------------------------------
// TTransformation

void TTransformation::Init() {
  Transform = IdentityMatrix4;
  InverseTransform = IdentityMatrix4;
  Scale = 1;
  UniformScale = true;
  InverseValid = true;
}

void TTransformation::Translate(const TVector3& T) {
  auto& M = Transform.Data;
  // A translation on the right changes column 3 alone, by T expressed through the existing
  // columns. After a scale of 2, a T of (3, 0, 0) moves column 3 by 6.
  for (int R = 0; R < 4; ++R) M[3][R] += M[0][R] * T.X + M[1][R] * T.Y + M[2][R] * T.Z;
  auto& I = InverseTransform.Data;
  for (int C = 0; C < 4; ++C) {
    // Row 3 is read here and never written. In an affine inverse it is 1 in column 3 and 0
    // elsewhere, so just the translation changes.
    const float Bottom = I[C][3];
    I[C][0] -= T.X * Bottom;
    I[C][1] -= T.Y * Bottom;
    I[C][2] -= T.Z * Bottom;
  }
}

void TTransformation::Apply3x3(const TMatrix4& F, const TMatrix4& FInverse) {
  // Transform * F: columns 0..2 become combinations of columns 0..2; column 3 stays.
  auto& M = Transform.Data;
  const auto& f = F.Data;
  for (int R = 0; R < 4; ++R) {
    // The old columns are copied first, because all three are still read after the first is
    // overwritten.
    const float M0 = M[0][R], M1 = M[1][R], M2 = M[2][R];
    M[0][R] = M0 * f[0][0] + M1 * f[0][1] + M2 * f[0][2];
    M[1][R] = M0 * f[1][0] + M1 * f[1][1] + M2 * f[1][2];
    M[2][R] = M0 * f[2][0] + M1 * f[2][1] + M2 * f[2][2];
  }
  // FInverse * InverseTransform: rows 0..2 become combinations of rows 0..2; row 3 stays.
  auto& I = InverseTransform.Data;
  const auto& g = FInverse.Data;
  for (int C = 0; C < 4; ++C) {
    const float I0 = I[C][0], I1 = I[C][1], I2 = I[C][2];
    I[C][0] = g[0][0] * I0 + g[1][0] * I1 + g[2][0] * I2;
    I[C][1] = g[0][1] * I0 + g[1][1] * I1 + g[2][1] * I2;
    I[C][2] = g[0][2] * I0 + g[1][2] * I1 + g[2][2] * I2;
  }
}

void TTransformation::ApplyScale(const TVector3& ScaleVector) {
  TMatrix4 S, SInverse;
  ScalingMatrices(ScaleVector, true, S, SInverse);
  auto& M = Transform.Data;
  for (int R = 0; R < 4; ++R) {
    M[0][R] *= ScaleVector.X;
    M[1][R] *= ScaleVector.Y;
    M[2][R] *= ScaleVector.Z;
  }
  if (FloatIsZero(ScaleVector.X) || FloatIsZero(ScaleVector.Y) || FloatIsZero(ScaleVector.Z)) {
    // No inverse scaling exists: the inverse stays without this factor.
    InverseValid = false;
  } else {
    auto& I = InverseTransform.Data;
    for (int C = 0; C < 4; ++C) {
      I[C][0] *= SInverse.Data[0][0];
      I[C][1] *= SInverse.Data[1][1];
      I[C][2] *= SInverse.Data[2][2];
    }
  }
  Scale *= ApproximateScale3D(ScaleVector);
  UniformScale = UniformScale && ScaleVector.Y == ScaleVector.X && ScaleVector.Y == ScaleVector.Z;
}

void TTransformation::MultiplyTransform(const TVector3& Center, const TVector4& Rotation, const TVector3& ScaleVector,
                                        const TVector4& ScaleOrientation, const TVector3& Translation) {
  // T and C are neighbours in the product, so one translation covers both. Together with the
  // closing Translate(-Center) this keeps Center fixed under rotation and scale: it goes to 0
  // first and comes back last.
  Translate(Translation + Center);
  if (Rotation.W != 0) {
    TMatrix4 R, RInverse;
    RotationMatrices(Rotation, R, RInverse);
    Apply3x3(R, RInverse);
  }
  // SO and its inverse cancel when nothing lies between them, so a scale of exactly 1 skips the
  // orientation as well.
  if (!(ScaleVector.X == 1 && ScaleVector.Y == 1 && ScaleVector.Z == 1)) {
    TMatrix4 SO, SOInverse;
    const bool Oriented = ScaleOrientation.W != 0;
    if (Oriented) {
      RotationMatrices(ScaleOrientation, SO, SOInverse);
      Apply3x3(SO, SOInverse);
    }
    ApplyScale(ScaleVector);
    // Swapping the arguments applies the inverse orientation, whose own inverse is SO.
    if (Oriented) Apply3x3(SOInverse, SO);
  }
  Translate(-Center);
}

void TTransformation::MultiplyTranslationRotationScale(const TVector4& Rotation, const TVector3& ScaleVector,
                                                       const TVector3& Translation) {
  Translate(Translation);
  if (Rotation.W != 0) {
    TMatrix4 R, RInverse;
    RotationMatrices(Rotation, R, RInverse);
    Apply3x3(R, RInverse);
  }
  if (!(ScaleVector.X == 1 && ScaleVector.Y == 1 && ScaleVector.Z == 1)) ApplyScale(ScaleVector);
}

void TTransformation::Multiply(const TMatrix4& M) {
  Transform = Transform * M;
  TMatrix4 MInverse;
  if (TryInverseHighPrecision(M, MInverse)) {
    InverseTransform = MInverse * InverseTransform;
  } else {
    InverseValid = false;
    LogWriteMultiline("Matrix", "Cannot invert matrix:\r\n" + M.ToRawString("  ", "%g"));
  }
  Scale *= ApproximateScaleOfMatrix(M);
  // M may scale its axes unevenly or shear, so uniformity is no longer known; clearing the flag
  // makes a later RemoveScaling decompose.
  UniformScale = false;
}

void TTransformation::RemoveScaling() {
  // Scale alone is not enough: (0.5, 1, 1.5) averages to 1 although it distorts.
  if (UniformScale && FloatsEqual(Scale, 1.0f)) return;
  TVector3 Translation, ScaleVector;
  TVector4 Rotation;
  MatrixDecompose(Transform, Translation, Rotation, ScaleVector);
  // Init has to follow the decomposition, which reads Transform. It also sets InverseValid again,
  // and the inverse is rebuilt from rotation and translation.
  Init();
  MultiplyTranslationRotationScale(Rotation, NoScale, Translation);
}

}  // namespace tavrel
