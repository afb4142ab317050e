// Local and world matrices, their caches and ids, direction and up, world views.
#include <gtest/gtest.h>

#include <cmath>

#include "math/TavrelQuaternions.h"
#include "math/TavrelVectorGeometry.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Checks how a transform turns its translation, centre, rotation, scale and orientation into
// matrices, and how directions, ups and whole views are read back from them. Tests set properties
// first and then read, because the matrices are brought up to date on reading. Local results need
// no parent, while the tests of world results first put the transform under Root, which itself
// stays at the identity. Expected vectors are small enough to work out by hand, and the id test
// alone changes state shared by all transforms, so it puts that back at its end.
constexpr float HalfPi = 3.14159265f / 2;

// Owner is declared before Root because Root's initializer already passes its address to a
// constructor. Transforms from Make belong to Owner but are in no world until a test adds them.
class OrientationTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTransform(); }
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
  TTavrelTransform* Make() { return new TTavrelTransform(&Owner); }
};

TEST_F(OrientationTest, TranslationCentreAndRotation) {
  TTavrelTransform* T = Make();
  T->SetTranslation({1, 2, 3});
  T->SetCenter({1, 0, 0});
  T->SetRotation({0, 0, 1, HalfPi});
  // The centre is taken off, the rotation applied, then centre and translation added: (2,0,0)
  // becomes (1,0,0), (0,1,0), (1,1,0) and finally (2,3,3).
  ExpectVector(T->LocalTransform().TransformPoint({2, 0, 0}), {2, 3, 3});
  ExpectVector(T->LocalInverseTransform().TransformPoint({2, 3, 3}), {2, 0, 0});
  Root->Add(T);
  ExpectVector(T->LocalToWorld({2, 0, 0}), {2, 3, 3});
  ExpectVector(T->WorldToLocal({2, 3, 3}), {2, 0, 0});
  // A direction takes only the quarter turn; translation and centre must not shift it.
  ExpectVector(T->LocalToWorldDirection({1, 0, 0}), {0, 1, 0});
  // With a centre set, the world translation is the image of the local origin, here (2,1,3), and
  // not the Translation property (1,2,3).
  ExpectVector(T->WorldTranslation(), T->LocalTransform().TransformPoint({0, 0, 0}));
}

TEST_F(OrientationTest, OnlyTranslationIsNeverRestored) {
  TTavrelTransform* T = Make();
  EXPECT_TRUE(T->OnlyTranslation());
  T->SetTranslation({1, 2, 3});
  EXPECT_TRUE(T->OnlyTranslation());
  T->SetRotation({0, 1, 0, 1});
  EXPECT_FALSE(T->OnlyTranslation());
  // A zero angle brings the matrix back to a pure translation, but the flag stays false. So false
  // means "may hold more than a translation", and only true can be relied on for a shortcut.
  T->SetRotation({0, 1, 0, 0});
  EXPECT_FALSE(T->OnlyTranslation());
  EXPECT_TRUE(TMatrix4::Equals(T->LocalTransform(), TranslationMatrix({1, 2, 3})));
  // The setters that keep it.
  TTavrelTransform* U = Make();
  // Values equal to the defaults, and a scale orientation with a zero angle, must not clear the
  // flag.
  U->SetScale({1, 1, 1});
  U->SetCenter({0, 0, 0});
  U->SetScaleOrientation({1, 0, 0, 0});
  EXPECT_TRUE(U->OnlyTranslation());
  U->SetScale({2, 1, 1});
  EXPECT_FALSE(U->OnlyTranslation());
}

TEST_F(OrientationTest, ScaleOrientationMattersOnlyWithScale) {
  TTavrelTransform* A = Make();
  TTavrelTransform* B = Make();
  A->SetRotation({0, 1, 0, 0.5f});
  B->SetRotation({0, 1, 0, 0.5f});
  B->SetScaleOrientation({1, 0, 0, 0.7f});
  // Exact equality, without a tolerance: under a unit scale the scale orientation has to leave no
  // trace, not even rounding from turning there and back.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(A->LocalTransform(), B->LocalTransform()));
  A->SetScale({1, 2, 3});
  B->SetScale({1, 2, 3});
  EXPECT_FALSE(TMatrix4::Equals(A->LocalTransform(), B->LocalTransform()));
  // Inverse stays the inverse.
  EXPECT_TRUE(TMatrix4::Equals(B->LocalTransform() * B->LocalInverseTransform(), IdentityMatrix4));
}

TEST_F(OrientationTest, ChildSeesUntoldParentMoveOnNextRead) {
  TTavrelTransform* Parent = Make();
  TTavrelTransform* Child = Make();
  Root->Add(Parent);
  Parent->Add(Child);
  Child->SetTranslation({0, 1, 0});
  ExpectVector(Child->WorldTranslation(), {0, 1, 0});
  const uint32_t ChildId = Child->WorldTransformId();
  // Only the parent is touched here. The child must notice the change by itself at the next read,
  // and take a new id with it.
  Parent->SetTranslation({10, 0, 0});
  ExpectVector(Child->WorldTranslation(), {10, 1, 0});
  EXPECT_NE(Child->WorldTransformId(), ChildId);
  // Reading again without changes keeps the ids.
  const uint32_t Again = Child->WorldTransformId();
  ExpectVector(Child->WorldTranslation(), {10, 1, 0});
  EXPECT_EQ(Child->WorldTransformId(), Again);
  // Through rotation and scale of the parent.
  Parent->SetRotation({0, 0, 1, HalfPi});
  Parent->SetScale({2, 2, 2});
  // The child's (0,1,0) is scaled to (0,2,0), turned to (-2,0,0) and moved by 10 along X, which
  // gives (8,0,0).
  ExpectVector(Child->WorldTranslation(), {8, 0, 0});
  EXPECT_NEAR(Child->LocalToWorldDistance(1), 2, 1e-4);
  EXPECT_NEAR(Child->WorldToLocalDistance(1), 0.5, 1e-4);
  EXPECT_TRUE(TMatrix4::Equals(Child->WorldTransform() * Child->WorldInverseTransform(), IdentityMatrix4));
}

TEST_F(OrientationTest, TransformationIdsWrapSkippingZero) {
  TTavrelTransform* T = Make();
  Root->Add(T);
  // The counter is static, so other tests share it; it is saved here for the last line of the
  // test.
  const uint32_t Saved = TTavrelTransform::InternalNextTransformId();
  TTavrelTransform::InternalSetNextTransformId(UINT32_MAX - 1);
  TLogCapture Log;
  T->SetTranslation({1, 0, 0});
  // The read is what takes a new id, so each setter is followed by one. Three rounds starting at
  // UINT32_MAX - 1 are enough to pass the end of the range.
  T->WorldTransform();  // may renew the root's id too
  T->SetTranslation({2, 0, 0});
  T->WorldTransform();
  T->SetTranslation({3, 0, 0});
  T->WorldTransform();
  EXPECT_NE(T->WorldTransformId(), 0u);
  // A small bound and not an exact id, as the number of ids used depends on whether the root's is
  // renewed too.
  EXPECT_LT(T->WorldTransformId(), 10u);
  EXPECT_EQ(Log.CountContaining("Watch out, UpdateWorldTransformation overflows the NextTransformId"), 1);
  ExpectVector(T->WorldTranslation(), {3, 0, 0});
  // After the wrap the current counter is small, so the maximum normally picks Saved and ids given
  // out before this test are not repeated.
  TTavrelTransform::InternalSetNextTransformId(std::max(Saved, TTavrelTransform::InternalNextTransformId()));
}

TEST_F(OrientationTest, DirectionAndUpFollowTheOrientation) {
  struct TCase {
    TTransformOrientation Orientation;
    TVector3 Direction, Up;
  };
  const TCase Cases[] = {{orUpYDirectionMinusZ, {0, 0, -1}, {0, 1, 0}},
                         {orUpYDirectionZ, {0, 0, 1}, {0, 1, 0}},
                         {orUpZDirectionMinusY, {0, -1, 0}, {0, 0, 1}},
                         {orUpZDirectionX, {1, 0, 0}, {0, 0, 1}}};
  for (const TCase& C : Cases) {
    TTavrelTransform* T = Make();
    T->SetOrientation(C.Orientation);
    // No rotation is set yet, so these are the bare axes that the orientation names.
    ExpectVector(T->Direction(), C.Direction);
    ExpectVector(T->Up(), C.Up);
    T->SetDirection({1, 0, 0});
    ExpectVector(T->Direction(), {1, 0, 0});
    // SetDirection leaves the choice of up open; the test asks only that it stays perpendicular.
    EXPECT_NEAR(TVector3::DotProduct(T->Direction(), T->Up()), 0, 1e-4);
  }
  EXPECT_EQ(TTavrelTransform::DefaultOrientation, orUpYDirectionZ);
  EXPECT_EQ(Make()->Orientation(), orUpYDirectionZ);
}

TEST_F(OrientationTest, SetDirectionParallelToUpStaysOrthonormal) {
  TTavrelTransform* T = Make();
  // The default orientation has up on +Y, so the new direction equals it and the old up cannot be
  // kept.
  T->SetDirection({0, 1, 0});  // parallel to the current up
  ExpectVector(T->Direction(), {0, 1, 0});
  EXPECT_NEAR(T->Up().Length(), 1, 1e-4);
  EXPECT_NEAR(TVector3::DotProduct(T->Direction(), T->Up()), 0, 1e-4);
  T->SetUp({0, 0, 1});
  ExpectVector(T->Up(), {0, 0, 1});
  EXPECT_NEAR(TVector3::DotProduct(T->Direction(), T->Up()), 0, 1e-4);
}

TEST_F(OrientationTest, OrientationFromDirectionUp) {
  const TQuaternion Q = OrientationQuaternionFromDirectionUp({0, 0, -1}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0});
  // W means two things here: in the quaternion it is the cosine of half the angle, 1 for no turn,
  // while in the axis and angle vector below it is the angle itself, 0.
  EXPECT_NEAR(Q.W, 1, 1e-6);
  EXPECT_NEAR(OrientationFromDirectionUp({0, 0, -1}, {0, 1, 0}).W, 0, 1e-6);
  // Arbitrary pairs are reached, also opposite ones.
  const TVector3 Pairs[][2] = {{{1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                               {{0, 0, -1}, {0, -1, 0}}, {{0, -1, 0}, {1, 0, 0}}, {{1, 1, 0}, {-1, 1, 0}}};
  for (const auto& P : Pairs) {
    const TVector4 R = OrientationFromDirectionUp(P[0], P[1]);
    // The rotation is judged by where it takes the default pair, -Z and +Y. The last pair has
    // length sqrt(2), hence Normalize.
    ExpectVector(RotatePointAroundAxis(R, {0, 0, -1}), P[0].Normalize());
    ExpectVector(RotatePointAroundAxis(R, {0, 1, 0}), P[1].Normalize());
  }
}

TEST_F(OrientationTest, Views) {
  TTavrelTransform* T = Make();
  // This up leans towards the direction; dropping its 0.5 along X leaves (0,1,0).
  T->SetView({1, 2, 3}, {1, 0, 0}, {0.5f, 1, 0});
  TVector3 P, D, U;
  T->GetView(P, D, U);
  ExpectVector(P, {1, 2, 3});
  ExpectVector(D, {1, 0, 0});
  ExpectVector(U, {0, 1, 0});
  // Without adjusting up, the direction is made orthogonal instead.
  T->SetView({0, 0, 0}, {1, 1, 0}, {0, 1, 0}, false);
  T->GetView(P, D, U);
  ExpectVector(D, {1, 0, 0});
  ExpectVector(U, {0, 1, 0});
}

TEST_F(OrientationTest, SetWorldViewUnderAParent) {
  TTavrelTransform* Parent = Make();
  TTavrelTransform* Child = Make();
  Root->Add(Parent);
  Parent->Add(Child);
  Parent->SetTranslation({10, 0, 0});
  Parent->SetRotation({0, 1, 0, HalfPi});
  // The world view is converted into the parent's space: (1,2,3) less (10,0,0) is (-9,2,3), and
  // undoing the quarter turn about Y gives a local translation of (-3,2,-9).
  Child->SetWorldView({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
  TVector3 P, D, U;
  Child->GetWorldView(P, D, U);
  ExpectVector(P, {1, 2, 3});
  ExpectVector(D, {0, 0, 1});
  ExpectVector(U, {0, 1, 0});
  // A parent scaled to zero: logged, applied locally.
  Parent->SetScale({0, 0, 0});
  TLogCapture Log;
  Child->SetWorldView({4, 5, 6}, {0, 0, 1}, {0, 1, 0});
  EXPECT_EQ(Log.CountContaining("Camera under non-reversible world transformation, cannot apply camera vectors reliably."),
            1);
  ExpectVector(Child->Translation(), {4, 5, 6});
}

TEST_F(OrientationTest, CameraViewpointForWholeScene) {
  TVector3 P, D, U, G;
  CameraViewpointForWholeScene(Box3D({0, 0, 0}, {2, 2, 2}), 2, 1, false, true, P, D, U, G);
  // The camera looks along -Z from beyond the box's far Z side: 2 plus twice the side of 2 gives
  // 6, centred at 1 in X and Y.
  ExpectVector(P, {1, 1, 6});
  ExpectVector(D, {0, 0, -1});
  ExpectVector(U, {0, 1, 0});
  ExpectVector(G, {0, 1, 0});
  CameraViewpointForWholeScene(Box3D({0, 0, 0}, {2, 4, 6}), 0, 2, true, false, P, D, U, G);
  // Looking along +X, it stands before the side at X = 0, by twice 4, the mean of the sides 2, 4
  // and 6.
  ExpectVector(P, {0 - 2 * 4, 2, 3});
  ExpectVector(D, {1, 0, 0});
  ExpectVector(U, {0, 0, -1});
  CameraViewpointForWholeScene(TBox3D::Empty(), 2, 1, false, true, P, D, U, G);
  ExpectVector(P, {0, 0, 10});
}

TEST_F(OrientationTest, SettersNotifyTheWorldOnlyOnChange) {
  TTavrelTransform* T = Make();
  Root->Add(T);
  // Read after Add, so that joining the world is not counted as a change.
  const uint64_t Before = Root->GeometryChangeCounter();
  T->SetTranslation({0, 0, 0});
  T->SetScale({1, 1, 1});
  EXPECT_EQ(Root->GeometryChangeCounter(), Before);
  T->Translate({1, 0, 0});
  EXPECT_EQ(Root->GeometryChangeCounter(), Before + 1);
  ExpectVector(T->Translation(), {1, 0, 0});
  EXPECT_EQ(T->TranslationXY().X, 1);
  EXPECT_FLOAT_EQ(T->AverageScale(), 1);
}

}  // namespace
}  // namespace tavrel::testing
