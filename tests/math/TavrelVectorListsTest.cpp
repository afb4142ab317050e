/*
 * Checks the typed lists of vectors and matrices: raw storage, interpolation, operations in place,
 * appending through a transformation, equality and conversion from double to single precision.
 * AssignLerp in the base list checks the counts and then relies on a range method that item types
 * can override, which is why types without interpolation report the range method's name. Failures
 * are followed by a look at the target list, which has to keep its former contents. Single and
 * double lists differ in tolerance and, for vectors, in how exact equality is decided.
 */
#include <gtest/gtest.h>

#include "MathTestUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorLists.h"

using namespace tavrel;
using namespace mathtest;

TEST(VectorLists, ItemSizesAndStorage) {
  // Sizes are in bytes and leave no room for padding: three floats take 12, three doubles 24.
  EXPECT_EQ(TVector2List().ItemSize(), 8);
  EXPECT_EQ(TVector3List().ItemSize(), 12);
  EXPECT_EQ(TVector4List().ItemSize(), 16);
  EXPECT_EQ(TMatrix4List().ItemSize(), 64);
  EXPECT_EQ(TVector3DoubleList().ItemSize(), 24);
  TVector3List L{{1, 2, 3}, {4, 5, 6}};
  const float* Raw = &L.ItemsPointer()->X;  // one contiguous block of floats
  // Three floats per item put the second item at 3, so index 4 is its Y.
  EXPECT_EQ(Raw[4], 5);
  TVector3List M;
  // The arguments are a start index and a count, so this takes just the second item of L; AddList
  // then appends both.
  M.AddSubRange(L, 1, 1);
  M.AddList(L);
  ASSERT_EQ(M.Count(), 3);
  EXPECT_TRUE(TVector3::PerfectlyEquals(M[0], Vector3(4, 5, 6)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(M[1], Vector3(1, 2, 3)));
}

TEST(VectorLists, AssignLerpRange) {
  const TVector3List V1{{0, 0, 0}, {1, 2, 3}, {4, 4, 4}};
  const TVector3List V2{{5, 6, 7}, {8, 8, 0}};
  // The four old items must be replaced by two, not kept or appended to.
  TVector3List R{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  // The list starts are separate: V1 from item 1, V2 from item 0, two items in all. The first pair
  // gives 1 + 0.25 * (5 - 1) = 2, and 3 and 4 likewise.
  R.AssignLerpRange(0.25f, V1, V2, 1, 0, 2);
  ASSERT_EQ(R.Count(), 2);
  EXPECT_TRUE(TVector3::PerfectlyEquals(R[0], TVector3::Lerp(0.25f, V1[1], V2[0])));
  EXPECT_TRUE(TVector3::PerfectlyEquals(R[1], TVector3::Lerp(0.25f, V1[2], V2[1])));
  EXPECT_TRUE(Near(R[0], Vector3(2, 3, 4)));

  // The inherited AssignLerp goes through the override.
  const TVector2List A{{0, 0}, {2, 2}}, B{{4, 8}, {2, 6}};
  TVector2List C;
  C.AssignLerp(0.5f, A, B);
  ASSERT_EQ(C.Count(), 2);
  EXPECT_TRUE(TVector2::PerfectlyEquals(C[0], Vector2(2, 4)));
  EXPECT_TRUE(TVector2::PerfectlyEquals(C[1], Vector2(2, 4)));
  const TVector2List Three{{1, 1}, {1, 1}, {1, 1}};
  // The counts have to be compared before the target is touched, since C still holds its earlier
  // result afterwards.
  EXPECT_EQ(ThrownMessage<EListsDifferentCount>([&] { C.AssignLerp(0.5f, A, Three); }),
            "Different lists length: 2 and 3, cannot do AssignLerp on the lists");
  EXPECT_EQ(C.Count(), 2);  // unchanged

  const TVector4List P{{0, 0, 0, 0}}, Q{{2, 4, 6, 8}};
  TVector4List PQ;
  PQ.AssignLerp(0.5f, P, Q);
  EXPECT_TRUE(TVector4::PerfectlyEquals(PQ[0], Vector4(1, 2, 3, 4)));

  TMatrix4List M1{TMatrix4::Zero()}, M2{TMatrix4::MultiplyScalar(TMatrix4::Identity(), 2)};
  TMatrix4List MR;
  MR.AssignLerp(0.5f, M1, M2);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(MR[0], TMatrix4::Identity()));
  TMatrix3List N1{TMatrix3{}}, N2{TMatrix3::Identity()};
  TMatrix3List NR;
  NR.AssignLerp(0.25f, N1, N2);
  EXPECT_EQ(NR[0].Data[2][2], 0.25f);
}

TEST(VectorLists, NormalizedAndColourLerp) {
  const TVector3List X{{1, 0, 0}, {1, 0, 0}}, Y{{-1, 0, 0}, {0, 1, 0}};
  TVector3List R;
  // Halfway between (1, 0, 0) and (-1, 0, 0) lies the zero vector, which has no direction. The
  // second pair gives (0.5, 0.5, 0), stretched to unit length.
  R.AssignNormalizedLerpRange(0.5f, X, Y, 0, 0, 2);
  EXPECT_TRUE(TVector3::PerfectlyEquals(R[0], ZeroVector3));  // left unnormalised
  EXPECT_TRUE(Near(R[1], Vector3(0.70710678f, 0.70710678f, 0)));

  const TVector3List Red{{1, 0, 0}}, Blue{{0, 0, 1}};
  // Red and blue are 120 degrees apart going through magenta and 240 going through green. The
  // shorter way is taken, giving full magenta, where a plain mix of the components would give the
  // darker (0.5, 0, 0.5).
  R.AssignLerpRgbInHsv(0.5f, Red, Blue, 0, 0, 1);
  ASSERT_EQ(R.Count(), 1);
  EXPECT_TRUE(Near(R[0], Vector3(1, 0, 1)));
}

TEST(VectorLists, InPlaceOperations) {
  // The operations build on each other's results: (0, 3, 4) becomes (0, 0.6, 0.8), is negated,
  // then multiplied to (0, -1.8, -8). The zero item must pass through Normalize without a division
  // by its length.
  TVector3List L{{0, 0, 0}, {0, 3, 4}};
  L.Normalize();
  EXPECT_TRUE(TVector3::PerfectlyEquals(L[0], ZeroVector3));
  EXPECT_TRUE(Near(L[1], Vector3(0, 0.6f, 0.8f)));
  L.Negate();
  EXPECT_TRUE(Near(L[1], Vector3(0, -0.6f, -0.8f)));
  L.MultiplyComponents({2, 3, 10});
  EXPECT_TRUE(Near(L[1], Vector3(0, -1.8f, -8)));

  TVector2List E;
  TVector2 Min{7, 7}, Max{7, 7};
  // An empty list has no bounds, and the result says so.
  EXPECT_FALSE(E.MinMax(Min, Max));
  const TVector2List P{{1, 5}, {3, -2}, {2, 7}};
  ASSERT_TRUE(P.MinMax(Min, Max));
  // Bounds are taken per component, so (1, -2) need not be an item of the list.
  EXPECT_TRUE(TVector2::PerfectlyEquals(Min, Vector2(1, -2)));
  EXPECT_TRUE(TVector2::PerfectlyEquals(Max, Vector2(3, 7)));
}

TEST(VectorLists, AddTransformed) {
  TVector3List L{{9, 9, 9}};
  const TVector3List Source{{1, 0, 0}, {0, 1, 0}};
  L.AddTransformed(Source, TranslationMatrix({10, 0, 0}));
  ASSERT_EQ(L.Count(), 3);
  EXPECT_TRUE(TVector3::PerfectlyEquals(L[1], Vector3(11, 0, 0)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(L[2], Vector3(10, 1, 0)));
  // From itself: the storage moves while the list grows.
  TVector3List Self{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  // The number of source items must be fixed before growing, or the loop would chase its own
  // output. The last result comes from the third item: (7, 8, 9) doubled.
  Self.AddTransformed(Self, ScalingMatrix({2, 2, 2}));
  ASSERT_EQ(Self.Count(), 6);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Self[5], Vector3(14, 16, 18)));

  // A point mapped to infinity half way: the list stays as it was.
  TMatrix4 Projection = TMatrix4::Identity();
  Projection.Data[2][3] = -1;  // w = 1 - z
  // The first two items give w = 1 and w = 0.5 and transform normally; the third has w = 0. The
  // error therefore comes when results already exist, and these must be taken back.
  const TVector3List Bad{{0, 0, 0}, {1, 1, 0.5f}, {1, 1, 1}, {2, 2, 2}};
  TVector3List Target{{5, 5, 5}};
  EXPECT_THROW(Target.AddTransformed(Bad, Projection), ETransformedResultInvalid);
  ASSERT_EQ(Target.Count(), 1);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Target[0], Vector3(5, 5, 5)));
  // The dropped slots are zero again, as for any list.
  EXPECT_TRUE(TVector3::PerfectlyEquals(*Target.AddNew(), ZeroVector3));
}

TEST(VectorLists, Equality) {
  // The tolerance for singles lies between these two steps: a difference of 0.00001 passes, 0.001
  // does not.
  const TVector2List A{{1, 2}}, B{{1.00001f, 2}}, C{{1.001f, 2}};
  EXPECT_TRUE(A.Equals(B));
  EXPECT_FALSE(A.Equals(C));
  EXPECT_FALSE((A.Equals(TVector2List{{1, 2}, {1, 2}})));
  const TVector3List V3{{1, 2, 0}};
  // Lists of different item types are unequal, whatever their numbers.
  EXPECT_FALSE(A.Equals(V3));
  const TVector3List Z{{0, 0, 0}}, MinusZ{{-0.0f, 0, 0}};
  EXPECT_FALSE(Z.PerfectlyEquals(MinusZ));  // bytes
  EXPECT_TRUE(Z.Equals(MinusZ));
  const TVector3DoubleList DZ{{0, 0, 0}}, DMinusZ{{-0.0, 0, 0}};
  EXPECT_TRUE(DZ.PerfectlyEquals(DMinusZ));  // components
  const TVector3DoubleList DNaN{{std::nan(""), 0, 0}};
  // Even compared with itself the list is unequal, as NaN differs from itself; a shortcut for
  // identical objects or a byte comparison would break this.
  EXPECT_FALSE(DNaN.PerfectlyEquals(DNaN));
  // Doubles use a finer tolerance than singles: 1e-13 passes and 1e-11 fails.
  EXPECT_TRUE((TVector3DoubleList{{1, 2, 3}}.Equals(TVector3DoubleList{{1 + 1e-13, 2, 3}})));
  EXPECT_FALSE((TVector3DoubleList{{1, 2, 3}}.Equals(TVector3DoubleList{{1 + 1e-11, 2, 3}})));
  EXPECT_FALSE(DZ.Equals(Z));
  EXPECT_TRUE((TVector4List{{1, 2, 3, 4}}.Equals(TVector4List{{1, 2, 3, 4.00001f}})));

  EXPECT_TRUE((TVector3IntegerList{{1, 2, 3}}.Equals(TVector3IntegerList{{1, 2, 3}})));
  EXPECT_FALSE((TVector3IntegerList{{1, 2, 3}}.Equals(TVector3IntegerList{{1, 2, 4}})));

  TMatrix4 Near1 = TMatrix4::Identity();
  Near1.Data[0][0] = 1.00005f;
  EXPECT_TRUE(TMatrix4List{TMatrix4::Identity()}.Equals(TMatrix4List{Near1}));
  EXPECT_FALSE(TMatrix3List{TMatrix3::Identity()}.Equals(TMatrix3List{TMatrix3{}}));
  TMatrix4Double DM = TMatrix4Double::Identity(), DMMinus = DM;
  DMMinus.Data[1][0] = -0.0;
  // Unlike the double vector lists above, double matrix lists tell -0.0 from 0.0 here.
  EXPECT_FALSE(TMatrix4DoubleList{DM}.PerfectlyEquals(TMatrix4DoubleList{DMMinus}));  // bytes
  EXPECT_TRUE(TMatrix4DoubleList{DM}.Equals(TMatrix4DoubleList{DMMinus}));
  EXPECT_TRUE(TMatrix3DoubleList{TMatrix3Double::Identity()}.PerfectlyEquals(TMatrix3DoubleList{TMatrix3Double::Identity()}));
}

TEST(VectorLists, DoubleListsLerpAndToSingle) {
  const TVector3DoubleList A{{0, 0, 0}, {1, 1, 1}}, B{{1, 2, 3}, {1, 1, 1}};
  TVector3DoubleList R;
  // The fraction must stay a double all the way: 0.1 rounded to a float first would not equal 0.1
  // below. The expected Z is written as 0.1 * 3 because that product differs from the literal 0.3
  // in binary.
  R.AssignLerp(0.1, A, B);
  ASSERT_EQ(R.Count(), 2);
  EXPECT_EQ(R[0].X, 0.1);  // a 64-bit fraction
  EXPECT_EQ(R[0].Z, 0.1 * 3);
  const TVector3DoubleList Three{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(ThrownMessage<EListsDifferentCount>([&] { R.AssignLerp(0.5, A, Three); }),
            "Different lists length: 2 and 3, cannot do AssignLerp on the lists");
  EXPECT_EQ(R.Count(), 2);
  // For double lists AssignLerp works, but the range variant raises, even with valid indexes.
  EXPECT_EQ(ThrownMessage<Exception>([&] { R.AssignLerpRange(0.5f, A, B, 0, 0, 1); }),
            "AssignLerpRange not implemented for TVector3DoubleList");

  // The result is a separate list owned by the caller, with each double rounded to the nearest
  // float.
  const std::unique_ptr<TVector3List> S = R.ToSingle();
  ASSERT_EQ(S->Count(), 2);
  EXPECT_EQ(S->Items(0).X, 0.1f);
  EXPECT_EQ(TVector2DoubleList().ToSingle()->Count(), 0);
  const TVector4DoubleList D4{{1, 2, 3, 1.0 / 3}};
  EXPECT_EQ(D4.ToSingle()->Items(0).W, 1.0f / 3);
  const TVector2DoubleList D2{{0.1, 0.2}};
  EXPECT_EQ(D2.ToSingle()->Items(0).Y, 0.2f);

  TMatrix4Double D = TMatrix4Double::Identity();
  D.Data[3][1] = 0.1;
  const TMatrix4DoubleList DL{D};
  EXPECT_EQ(DL.ToSingle()->Items(0).Data[3][1], 0.1f);
  TMatrix4DoubleList DR;
  DR.AssignLerp(0.5, DL, TMatrix4DoubleList{TMatrix4Double{}});
  EXPECT_EQ(DR[0].Data[3][1], 0.05);
  TMatrix3DoubleList D3;
  D3.AssignLerp(0.5, TMatrix3DoubleList{TMatrix3Double::Identity()}, TMatrix3DoubleList{TMatrix3Double{}});
  EXPECT_EQ(D3[0].Data[1][1], 0.5);
  EXPECT_EQ(D3.ToSingle()->Items(0).Data[1][1], 0.5f);
}

TEST(VectorLists, NoInterpolation) {
  // The base AssignLerp passes on to the range method, so the message names AssignLerpRange
  // although AssignLerp was called.
  TVector3IntegerList I1{{1, 2, 3}}, I2{{4, 5, 6}}, IR;
  EXPECT_EQ(ThrownMessage<Exception>([&] { IR.AssignLerp(0.5f, I1, I2); }),
            "AssignLerpRange not implemented for TVector3IntegerList");
  TTransformationList T1, T2, TR;
  // Both lists get one item, so a difference in counts cannot be the cause of the exception.
  T1.AddNew()->Init();
  T2.AddNew()->Init();
  EXPECT_EQ(ThrownMessage<Exception>([&] { TR.AssignLerp(0.5f, T1, T2); }),
            "AssignLerpRange not implemented for TTransformationList");
  TVector3CardinalList C1{{1, 2, 3}}, C2{{1, 2, 3}}, CR;
  EXPECT_THROW(CR.AssignLerp(0.5f, C1, C2), Exception);
  EXPECT_EQ(CR.Count(), 0);
  // A list of transformations keeps its records whole.
  T1[0].Translate({1, 2, 3});
  // Assign has to carry over the matrix and the InverseValid flag together, as later use of the
  // inverse depends on the flag.
  TR.Assign(T1);
  EXPECT_TRUE(TVector3::PerfectlyEquals(MatrixTranslationPart(TR[0].Transform), Vector3(1, 2, 3)));
  EXPECT_TRUE(TR[0].InverseValid);
}
