/*
 * Checks the matrix builders, camera matrices, inverses and decomposition, and then
 * TTransformation, which carries a matrix together with its inverse, a scale factor and two flags.
 * Expected values are worked out by hand or rebuilt from the simpler builders, so a fault in
 * TranslationMatrix, ScalingMatrix or RotationMatrixRad shows up in many tests at once. Matrices
 * act on column vectors: in a product the rightmost factor reaches the point first. The two
 * property tests at the end feed random transforms from a fixed seed through the same calls and
 * bound the float error.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <random>

#include "MathTestUtils.h"
#include "math/TavrelQuaternions.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorGeometry.h"

using namespace tavrel;
using namespace mathtest;

namespace {

TMatrix4 ScaleMatrix(float S) { return ScalingMatrix({S, S, S}); }

// The largest element-wise distance of M from the identity.
float DistanceFromIdentity(const TMatrix4& M) {
  // Data is indexed by column, then row; the identity test is symmetric, but the translation
  // checks below depend on this order.
  float D = 0;
  for (int C = 0; C < 4; ++C)
    for (int R = 0; R < 4; ++R) D = std::max(D, std::fabs(M.Data[C][R] - (C == R ? 1.0f : 0.0f)));
  return D;
}

}  // namespace

TEST(TransformMatrices, Builders) {
  // The translation sits in the fourth column, so Data[3][0] is its X and Data[3][2] its Z.
  const TMatrix4 T = TranslationMatrix({1, 2, 3});
  EXPECT_EQ(T.Data[3][0], 1);
  EXPECT_EQ(T.Data[3][2], 3);
  EXPECT_TRUE(TVector3::PerfectlyEquals(MatrixTranslationPart(T), Vector3(1, 2, 3)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(ScalingMatrix({2, 3, 4}).TransformPoint({1, 1, 1}), Vector3(2, 3, 4)));
  TMatrix4 M, MInverse;
  ScalingMatrices({2, 0.5f, 4}, true, M, MInverse);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(M * MInverse, TMatrix4::Identity()));
  // With the flag set, one scale component near zero (5e-5) makes the whole inverse the identity,
  // not just that axis. With the flag clear, as in the next call, the zero component is divided by
  // and gives an infinity.
  ScalingMatrices({2, 5e-5f, 4}, true, M, MInverse);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(MInverse, TMatrix4::Identity()));
  ScalingMatrices({2, 0, 4}, false, M, MInverse);
  EXPECT_TRUE(std::isinf(MInverse.Data[1][1]));

  // Counter-clockwise seen from the tip of the axis.
  EXPECT_TRUE(Near(RotationMatrixRad(Pi / 2, {0, 0, 1}).TransformPoint({1, 0, 0}), Vector3(0, 1, 0), 1e-6f));
  EXPECT_TRUE(Near(RotationMatrixRadXYZ(Pi / 2, 1, 0, 0).TransformPoint({0, 1, 0}), Vector3(0, 0, 1), 1e-6f));
  // The axis has length 3, so this also checks that the builder normalizes it; an unnormalized
  // axis would stretch the result.
  EXPECT_TRUE(Near(RotationMatrixRadFromVector4({0, 3, 0, Pi / 2}).TransformPoint({0, 0, 1}), Vector3(1, 0, 0), 1e-6f));
  // A zero axis has no direction to normalize, and the result is exactly the identity whatever the
  // angle.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(RotationMatrixRad(1, {0, 0, 0}), TMatrix4::Identity()));
  RotationMatricesRad(0.7f, {1, 2, 3}, M, MInverse);
  EXPECT_TRUE(Near(M * MInverse, TMatrix4::Identity(), 1e-6f));
  // The inverse of a pure rotation is its transpose, which gives a check that does not depend on
  // the product above.
  EXPECT_TRUE(Near(MInverse, M.Transpose(), 1e-7f));
  RotationMatrices({0, 0, 0, 1}, M, MInverse);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(M, TMatrix4::Identity()) && TMatrix4::PerfectlyEquals(MInverse, M));

  const TVector3 O{1, 2, 3}, X{0, 1, 0}, Y{-1, 0, 0}, Z{0, 0, 1};
  // The local point (1, 0, 0) goes to O + X = (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
  const TMatrix4 To = TransformToCoordsMatrix(O, X, Y, Z);
  EXPECT_TRUE(Near(To.TransformPoint({1, 0, 0}), Vector3(1, 3, 3)));
  EXPECT_TRUE(Near(To * TransformFromCoordsMatrix(O, X, Y, Z), TMatrix4::Identity()));
  TMatrix4 ToR, FromR;
  TransformCoordsMatrices(X, Y, Z, ToR, FromR);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(ToR, TransformToCoordsRotationMatrix(X, Y, Z)));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(FromR, TransformFromCoordsRotationMatrix(X, Y, Z)));
  EXPECT_TRUE(Near(ToR * FromR, TMatrix4::Identity()));
}

TEST(TransformMatrices, CameraMatrices) {
  // Looking along -Z with +Y up is the camera's own orientation, so only the move by minus the eye
  // position remains.
  EXPECT_TRUE(Near(LookDirMatrix({0, 0, 5}, {0, 0, -1}, {0, 1, 0}), TranslationMatrix({0, 0, -5})));
  // Looking along +X from (1, 2, 3) with up +Y: the point ahead lands on -Z.
  const TMatrix4 V = LookAtMatrix({1, 2, 3}, {11, 2, 3}, {0, 7, 0});
  // The target is 10 units from the eye, so it lands at depth -10. The up vector of length 7 must
  // not scale anything, which the next check shows: one unit up stays one unit.
  EXPECT_TRUE(Near(V.TransformPoint({11, 2, 3}), Vector3(0, 0, -10), 1e-5f));
  EXPECT_TRUE(Near(V.TransformPoint({1, 3, 3}), Vector3(0, 1, 0), 1e-5f));
  EXPECT_TRUE(Near(V.TransformPoint({1, 2, 4}), Vector3(1, 0, 0), 1e-5f));  // +Z of the world is to the right
  const TViewVectors VV{{1, 2, 3}, {10, 0, 0}, {0, 1, 0}};
  EXPECT_TRUE(Near(LookDirMatrixFromViewVectors(VV), V, 1e-6f));
  // The rotation-only form drops the eye position but still normalizes the direction of length 10,
  // so it matches the matrix built from unit vectors.
  const TMatrix4 R = LookDirRotationMatrix(VV);
  EXPECT_TRUE(TVector3::PerfectlyEquals(MatrixTranslationPart(R), ZeroVector3));
  EXPECT_TRUE(Near(R, OrthonormalLookDirMatrix({1, 0, 0}, {0, 1, 0}), 1e-6f));

  // Normals need the inverse transpose of the model-view matrix: a stretch by 2 along X shrinks
  // the X part of a normal to 1 / 2.
  const TMatrix3 N = ModelViewToNormalMatrix(ScalingMatrix({2, 1, 1}));
  EXPECT_EQ(N.Data[0][0], 0.5f);
  EXPECT_EQ(N.Data[1][1], 1);
  EXPECT_EQ(N.Data[2][2], 1);
  EXPECT_EQ(N.Data[1][0], 0);
  // This matrix has no inverse, yet the result must stay finite: 0 on the flattened axis and 1 on
  // Y.
  const TMatrix3 Flat = ModelViewToNormalMatrix(ScalingMatrix({0, 1, 1}));
  EXPECT_EQ(Flat.Data[0][0], 0);
  EXPECT_EQ(Flat.Data[1][1], 1);
}

TEST(TransformMatrices, HighPrecisionInverse) {
  TMatrix4 Inv;
  // The determinant is 0.01 cubed, about 1e-6, which the plain inverse already refuses. The
  // high-precision one accepts it, and also 2e-4 per axis (about 8e-12), but refuses 1e-5 per axis
  // (about 1e-15).
  EXPECT_FALSE(ScaleMatrix(0.01f).TryInverse(Inv));
  ASSERT_TRUE(TryInverseHighPrecision(ScaleMatrix(0.01f), Inv));
  EXPECT_NEAR(Inv.Data[0][0], 100, 1e-3);
  EXPECT_NEAR(Inv.Data[2][2], 100, 1e-3);
  // Down to about 1e-4 per axis, with a rotation and a translation too.
  const TMatrix4 M = TranslationMatrix({3, -2, 7}) * RotationMatrixRad(0.6f, {1, 1, 0}) * ScaleMatrix(2e-4f);
  ASSERT_TRUE(TryInverseHighPrecision(M, Inv));
  EXPECT_LT(DistanceFromIdentity(M * Inv), 1e-4f);
  EXPECT_FALSE(TryInverseHighPrecision(ScaleMatrix(1e-5f), Inv));
  EXPECT_FALSE(TryInverseHighPrecision(TMatrix4::Zero(), Inv));
}

TEST(TransformMatrices, ApproximateScale) {
  struct Case {
    TVector3 S;
    float Want;
  };
  // The result is the mean of the absolute components, negated only when all of them are negative:
  // (0, 1, -1) gives (0 + 1 + 1) / 3, (-2, -2, -2) gives -2, and (-1, 1, 1) stays at 1.
  const Case Cases[] = {
      {{0, 1, -1}, 2.0f / 3}, {{-2, -2, -2}, -2}, {{2, 2, 2}, 2}, {{1, 2, 1}, 4.0f / 3}, {{-1, 1, 1}, 1},
  };
  for (const Case& C : Cases) EXPECT_FLOAT_EQ(ApproximateScale3D(C.S), C.Want) << C.S.ToString();
  EXPECT_FLOAT_EQ(ApproximateScale2D({-2, 4}), 3);
  EXPECT_FLOAT_EQ(ApproximateScale2D({-2, -4}), -3);
  EXPECT_FLOAT_EQ(ApproximateScaleOfMatrix(ScalingMatrix({-2, 2, 2}) * RotationMatrixRad(1, {0, 1, 0})), 2);
  // The scaling must be the right-hand factor: it then multiplies whole columns, which the
  // rotation leaves at lengths 2, 3 and 4. In the other order the rotation would mix the Y and Z
  // scales.
  EXPECT_TRUE(Near(MatrixAxisLengths(RotationMatrixRad(1, {1, 0, 0}) * ScalingMatrix({2, 3, 4})), Vector3(2, 3, 4),
                   1e-6f));
}

TEST(TransformMatrices, Decompose) {
  TVector3 T, S;
  TVector4 R;
  // The parts come back in the order translation, rotation as axis and angle, scale, and they
  // match only a product built as T * R * S.
  MatrixDecompose(TranslationMatrix({1, 2, 3}) * RotationMatrixRad(Pi / 2, {0, 1, 0}) * ScalingMatrix({2, 3, 4}), T,
                  R, S);
  EXPECT_TRUE(Near(T, Vector3(1, 2, 3), 0));
  EXPECT_TRUE(Near(S, Vector3(2, 3, 4), 1e-6f));
  EXPECT_TRUE(Near(R, Vector4(0, 1, 0, Pi / 2), 1e-5f));
  // Without a rotation any axis would do; the function settles on a zero angle about +Z, and the
  // exact comparison pins that choice.
  MatrixDecompose(TMatrix4::Identity(), T, R, S);
  EXPECT_TRUE(TVector4::PerfectlyEquals(R, Vector4(0, 0, 1, 0)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(S, NoScale));
  // A flattened axis still gives the rotation of the other two.
  MatrixDecompose(RotationMatrixRad(Pi / 2, {0, 0, 1}) * ScalingMatrix({1, 0, 1}), T, R, S);
  EXPECT_TRUE(Near(S, Vector3(1, 0, 1), 1e-6f));
  EXPECT_TRUE(Near(R, Vector4(0, 0, 1, Pi / 2), 1e-5f));
  // With two axes flattened a single direction is left, too little to fix a rotation, so the zero
  // rotation about +Z is returned.
  MatrixDecompose(ScalingMatrix({0, 0, 1}), T, R, S);
  EXPECT_TRUE(TVector4::PerfectlyEquals(R, Vector4(0, 0, 1, 0)));
}

TEST(Transformation, InitAndTranslate) {
  TTransformation X;
  // Init has to overwrite these values; on a fresh object the checks could pass even if it did
  // nothing.
  X.Transform = TMatrix4::Zero();
  X.Scale = 5;
  X.UniformScale = false;
  X.InverseValid = false;
  X.Init();
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(X.Transform, TMatrix4::Identity()));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(X.InverseTransform, TMatrix4::Identity()));
  EXPECT_EQ(X.Scale, 1);
  EXPECT_TRUE(X.UniformScale && X.InverseValid);
  X.Multiply(RotationMatrixRad(0.5f, {1, 2, 3}) * ScalingMatrix({2, 3, 1}));
  TTransformation Y = X;
  X.Translate({4, -5, 6});
  // Translate applies the move before the existing transform, so it multiplies on the right. The
  // inverse takes the opposite move on the left, because (M * T)^-1 = T^-1 * M^-1.
  Y.Transform = Y.Transform * TranslationMatrix({4, -5, 6});
  Y.InverseTransform = TranslationMatrix({-4, 5, -6}) * Y.InverseTransform;
  EXPECT_TRUE(Near(X.Transform, Y.Transform, 1e-5f));
  EXPECT_TRUE(Near(X.InverseTransform, Y.InverseTransform, 1e-5f));
}

TEST(Transformation, MultiplyTransform) {
  TTransformation X;
  // The arguments are center, rotation, scale, scale orientation and translation. A quarter turn
  // about Z around (1, 0, 0) takes (2, 0, 0) to the offset (1, 0, 0), turns that to (0, 1, 0) and
  // adds the center back: (1, 1, 0).
  X.MultiplyTransform({1, 0, 0}, {0, 0, 1, Pi / 2}, NoScale, {0, 0, 1, 0}, ZeroVector3);
  EXPECT_TRUE(Near(X.Transform.TransformPoint({2, 0, 0}), Vector3(1, 1, 0), 1e-6f));
  EXPECT_TRUE(Near(X.InverseTransform.TransformPoint({1, 1, 0}), Vector3(2, 0, 0), 1e-6f));

  // The X3D order T * C * R * SO * S * SO^-1 * C^-1.
  const TVector3 Center{1, -2, 0.5f}, Scale{2, 0.5f, 3}, Translation{4, 5, 6};
  const TVector4 Rotation{0, 1, 1, 0.9f}, ScaleOrientation{1, 0, 0, 0.4f};
  X.Init();
  X.MultiplyTransform(Center, Rotation, Scale, ScaleOrientation, Translation);
  const TMatrix4 Want = TranslationMatrix(Translation) * TranslationMatrix(Center) *
                        RotationMatrixRadFromVector4(Rotation) * RotationMatrixRadFromVector4(ScaleOrientation) *
                        ScalingMatrix(Scale) *
                        RotationMatrixRad(-ScaleOrientation.W, ScaleOrientation.XYZ()) * TranslationMatrix(-Center);
  EXPECT_TRUE(Near(X.Transform, Want, 1e-5f));
  EXPECT_LT(DistanceFromIdentity(X.Transform * X.InverseTransform), 1e-5f);
  EXPECT_FALSE(X.UniformScale);

  struct Case {
    TVector3 S;
    float Factor;
    bool Uniform;
  };
  const Case Cases[] = {
      {{2, 2, 2}, 2, true}, {{1, 2, 1}, 4.0f / 3, false}, {{-1, 1, 1}, 1, false}, {{1, 1, 1}, 1, true},
  };
  for (const Case& C : Cases) {
    X.Init();
    // Starting from 3 rather than 1 shows that the factor is multiplied in, not assigned: a scale
    // of (1, 2, 1) gives 3 * 4 / 3 = 4. The case (-1, 1, 1) has factor 1 and still counts as
    // non-uniform, since one axis is mirrored.
    X.Scale = 3;
    X.MultiplyTransform(ZeroVector3, {0, 0, 1, 0}, C.S, {0, 0, 1, 0}, ZeroVector3);
    EXPECT_FLOAT_EQ(X.Scale, 3 * C.Factor) << C.S.ToString();
    EXPECT_EQ(X.UniformScale, C.Uniform) << C.S.ToString();
    EXPECT_TRUE(X.InverseValid);
  }
}

TEST(Transformation, SingularFactorsAreRecorded) {
  // A zero scale component flattens the transform; its inverse cannot follow.
  TTransformation X;
  // The point (5, 1, 1) is flattened to (0, 1, 1) and then moved to (1, 3, 4). The inverse leaves
  // the scale out and holds just the opposite translation, so InverseValid has to be read before
  // relying on it.
  X.MultiplyTransform(ZeroVector3, {0, 0, 1, 0}, {0, 1, 1}, {0, 0, 1, 0}, {1, 2, 3});
  EXPECT_TRUE(TVector3::PerfectlyEquals(X.Transform.TransformPoint({5, 1, 1}), Vector3(1, 3, 4)));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(X.InverseTransform, TranslationMatrix({-1, -2, -3})));
  EXPECT_FLOAT_EQ(X.Scale, 2.0f / 3);
  EXPECT_FALSE(X.UniformScale);
  EXPECT_FALSE(X.InverseValid);

  // A singular matrix: the transform takes it, the inverse keeps the old value, one log block.
  X.Init();
  X.Translate({1, 0, 0});
  const TMatrix4 OldInverse = X.InverseTransform;
  // The marker goes right before the failing call, so that the count below covers only its output.
  // The message spans several text lines but counts as one log line.
  LogMarker();
  X.Multiply(TMatrix4::Zero());
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(X.Transform, TMatrix4::Zero()));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(X.InverseTransform, OldInverse));
  EXPECT_FALSE(X.UniformScale);
  EXPECT_FALSE(X.InverseValid);
  EXPECT_EQ(X.Scale, 0);
  ASSERT_EQ(LinesSinceMarker(), 1);
  const std::string Block = LogRingLine(0);
  EXPECT_NE(Block.find("Matrix"), std::string::npos) << Block;
  EXPECT_NE(Block.find("Cannot invert matrix:\r\n  0 0 0 0\r\n  0 0 0 0\r\n  0 0 0 0\r\n  0 0 0 0"), std::string::npos)
      << Block;
  // Further good factors do not make the inverse valid again; Init does.
  X.Multiply(TranslationMatrix({1, 1, 1}));
  EXPECT_FALSE(X.InverseValid);
  X.Init();
  EXPECT_TRUE(X.InverseValid);

  // A near-singular but invertible matrix goes through the high-precision inverse.
  X.Multiply(ScaleMatrix(0.01f));
  EXPECT_TRUE(X.InverseValid);
  EXPECT_NEAR(X.InverseTransform.Data[1][1], 100, 1e-3);
}

TEST(Transformation, RemoveScaling) {
  TTransformation X;
  X.MultiplyTransform(ZeroVector3, {0, 1, 0, 0.5f}, {2, 2, 2}, {0, 0, 1, 0}, {1, 2, 3});
  EXPECT_EQ(X.Scale, 2);
  X.RemoveScaling();
  // Only the scale goes: the translation and the turn of 0.5 about Y must survive, and the inverse
  // is brought along so that the product below is still the identity.
  EXPECT_TRUE(Near(MatrixTranslationPart(X.Transform), Vector3(1, 2, 3), 1e-6f));
  EXPECT_TRUE(Near(MatrixAxisLengths(X.Transform), NoScale, 1e-6f));
  EXPECT_TRUE(Near(X.Transform.TransformDirection({1, 0, 0}), RotationMatrixRad(0.5f, {0, 1, 0}).TransformPoint({1, 0, 0}),
                   1e-6f));
  EXPECT_EQ(X.Scale, 1);
  EXPECT_TRUE(X.UniformScale);
  EXPECT_LT(DistanceFromIdentity(X.Transform * X.InverseTransform), 1e-5f);
  // Nothing to remove: the record stays bit for bit.
  X.Init();
  X.Translate({1, 2, 3});
  const TTransformation Before = X;
  X.RemoveScaling();
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(X.Transform, Before.Transform));
}

namespace {

struct TRandomTransform {
  TVector3 Translation, Scale, Center;
  TVector4 Rotation, ScaleOrientation;
};

TRandomTransform RandomTransform(std::mt19937& Rng) {
  // The ranges keep the comparisons well defined. Scales of at least 0.05 keep the matrix
  // invertible, and angles stay 0.1 away from 0, where the axis is lost, and from pi, where an
  // axis and its opposite mean the same rotation.
  std::uniform_real_distribution<float> Pos(-10, 10), Unit(-1, 1), Angle(0.1f, Pi - 0.1f), ScaleD(0.05f, 20);
  auto Axis = [&] {
    TVector3 A;
    // Very short vectors are drawn again, because normalizing them would magnify rounding errors
    // or divide by zero.
    do A = {Unit(Rng), Unit(Rng), Unit(Rng)};
    while (A.Length() < 0.1f);
    return A.Normalize();
  };
  TRandomTransform T;
  T.Translation = {Pos(Rng), Pos(Rng), Pos(Rng)};
  T.Center = {Pos(Rng), Pos(Rng), Pos(Rng)};
  T.Scale = {ScaleD(Rng), ScaleD(Rng), ScaleD(Rng)};
  T.Rotation = Vector4FromVector3(Axis(), Angle(Rng));
  T.ScaleOrientation = Vector4FromVector3(Axis(), Angle(Rng));
  return T;
}

// The same rotation as axis-angle with the angle in [0, pi].
TVector4 CanonicalRotation(TVector4 R) {
  // Turning by W about an axis equals turning by 2 pi - W about the opposite axis: an angle of 4
  // about +Y becomes about 2.283 about -Y.
  if (R.W > Pi) R = {-R.X, -R.Y, -R.Z, 2 * Pi - R.W};
  return R;
}

}  // namespace

TEST(TransformationProperty, TransformTimesInverseIsIdentity) {
  // The fixed seed lets a failing case number be reproduced by running the test again.
  std::mt19937 Rng(20240501);
  float Worst = 0;
  for (int I = 0; I < 10000; ++I) {
    const TRandomTransform R = RandomTransform(Rng);
    TTransformation X;
    X.MultiplyTransform(R.Center, R.Rotation, R.Scale, R.ScaleOrientation, R.Translation);
    ASSERT_TRUE(X.InverseValid);
    // Both orders are measured, since with rounding one product can be close to the identity while
    // the other is further off.
    const float D = std::max(DistanceFromIdentity(X.Transform * X.InverseTransform),
                             DistanceFromIdentity(X.InverseTransform * X.Transform));
    Worst = std::max(Worst, D);
    ASSERT_LT(D, 1e-3f) << "case " << I;
    // The general inverse agrees.
    TMatrix4 Inv;
    ASSERT_TRUE(TryInverseHighPrecision(X.Transform, Inv)) << "case " << I;
    ASSERT_LT(DistanceFromIdentity(X.Transform * Inv), 1e-3f) << "case " << I;
  }
  // Puts the largest error in the test report, to show how much room is left below 1e-3. A failed
  // ASSERT leaves the test before this point.
  RecordProperty("WorstDistance", std::to_string(Worst));
}

TEST(TransformationProperty, DecomposeRecoversParts) {
  std::mt19937 Rng(777);
  for (int I = 0; I < 10000; ++I) {
    const TRandomTransform R = RandomTransform(Rng);
    TTransformation X;
    // Center and ScaleOrientation stay out: a scale along turned axes generally shears the matrix,
    // and it could then not be split back into one rotation and one scale per axis.
    X.MultiplyTranslationRotationScale(R.Rotation, R.Scale, R.Translation);
    TVector3 T, S;
    TVector4 Rot;
    MatrixDecompose(X.Transform, T, Rot, S);
    ASSERT_TRUE(Near(T, R.Translation, 1e-3f)) << "case " << I;
    ASSERT_TRUE(Near(S, R.Scale, 1e-3f)) << "case " << I;
    // Only the decomposed rotation needs the canonical form, as the generated angles already lie
    // below pi.
    ASSERT_TRUE(Near(CanonicalRotation(Rot), R.Rotation, 1e-3f)) << "case " << I;
  }
}
