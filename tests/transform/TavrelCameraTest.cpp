// Cameras: projections and their defaults, the viewpoint helpers, matrices, animation, designs.
#include <gtest/gtest.h>

#include <cmath>

#include "files/TavrelComponentSerialize.h"
#include "math/TavrelProjection.h"
#include "transform/TransformTestUtils.h"

namespace tavrel::testing {
namespace {

// Runs TTavrelCamera through its projection, matrix, animation and design-text paths and compares
// the results with hand-worked values. The fixture gives each test a fresh root and camera that
// share one owner, and the camera joins the root just in the tests that place it in a world.
// Compute sends a viewport size and the fixture's Box through ComputeProjection, which returns the
// projection and also leaves effective values on the camera to be read afterwards. A test
// therefore sets its properties or Box first, calls Compute, and reads both places after that. Two
// tests call the free viewpoint helpers without using the camera.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTransform();
    NextFrame();
  }
  // Declared ahead of Root and Camera because members are initialised in declaration order and
  // both constructors receive this owner.
  TComponent Owner{nullptr};
  TTestRoot* Root = new TTestRoot(&Owner);
  TTavrelCamera* Camera = new TTavrelCamera(&Owner);
  TBox3D Box = TBox3D::Empty();
  // Passed to ComputeProjection as a callback, so a test can change Box between two Compute calls
  // without rebuilding anything.
  TBox3D ItemsBox() const { return Box; }
  // The default viewport is 4:3, the ratio behind the 7.5 and 13.33 sizes expected below. While
  // Box is still empty the automatic range has no content to fit and falls back to fixed values.
  TProjection Compute(float W = 800, float H = 600) {
    TProjection P;
    Camera->ComputeProjection(P, {}, TBoxEvent(this, &CameraTest::ItemsBox), W, H);
    return P;
  }
};

TEST_F(CameraTest, Defaults) {
  EXPECT_EQ(Camera->Orientation(), orUpYDirectionMinusZ);
  ExpectVector(Camera->Direction(), {0, 0, -1});
  ExpectVector(Camera->Up(), {0, 1, 0});
  EXPECT_EQ(Camera->ProjectionType(), ptPerspective);
  EXPECT_EQ(Camera->Perspective()->Name(), "Perspective");
  EXPECT_EQ(Camera->Orthographic()->Name(), "Orthographic");
  EXPECT_FLOAT_EQ(Camera->Perspective()->FieldOfView(), 0.7853982f);
  ExpectVector(Camera->GravityUp(), {0, 1, 0});
}

TEST_F(CameraTest, AutomaticPerspectiveRange) {
  TProjection P = Compute();
  EXPECT_FLOAT_EQ(P.ProjectionNear, 0.06f);
  // A far of 0 stands for no far clipping plane, as the design info text further down spells out,
  // not for a plane at distance 0.
  EXPECT_EQ(P.ProjectionFar, 0);
  EXPECT_FLOAT_EQ(Camera->EffectiveProjectionNear(), 0.06f);
  EXPECT_EQ(Camera->EffectiveProjectionFar(), 0);
  // 800 x 600 with the field of view on the smaller (vertical) side.
  EXPECT_FLOAT_EQ(P.PerspectiveAnglesRad.Y, 0.7853982f);
  // The wider side scales the tangent of the half angle, not the angle itself: 2 * atan(4/3 *
  // tan(0.3927)) is about 1.009 rad.
  EXPECT_FLOAT_EQ(P.PerspectiveAnglesRad.X, ViewAngleRadForAspectRatio(0.7853982f, 800.0f / 600.0f));
  EXPECT_FLOAT_EQ(Camera->Perspective()->EffectiveFieldOfView().Y, 0.7853982f);
  // For a perspective camera a negative near counts as unset, so the automatic 0.06 comes back.
  // The orthographic test below expects the opposite.
  Camera->SetProjectionNear(-1);
  EXPECT_FLOAT_EQ(Compute().ProjectionNear, 0.06f);
  Camera->SetProjectionNear(0.5f);
  Camera->SetProjectionFar(100);
  P = Compute();
  EXPECT_FLOAT_EQ(P.ProjectionNear, 0.5f);
  EXPECT_FLOAT_EQ(P.ProjectionFar, 100);
  TTavrelStringList Lines;
  Camera->DesignInfoLines(Lines);
  ASSERT_EQ(Lines.Count(), 2);
  EXPECT_EQ(Lines[0], "EffectiveProjectionNear: 0.50");
  EXPECT_EQ(Lines[1], "EffectiveProjectionFar: 100.00");
  Camera->SetProjectionFar(0);
  Compute();
  // Cleared so that index 1 can only be a line of the second call.
  Lines.Clear();
  Camera->DesignInfoLines(Lines);
  EXPECT_EQ(Lines[1], "EffectiveProjectionFar: 0.00 (infinity: no far clipping plane)");
}

TEST_F(CameraTest, AutomaticOrthographicRange) {
  Camera->SetProjectionType(ptOrthographic);
  TProjection P = Compute();
  // With an empty Box the orthographic range is symmetric around the camera, so near is negative
  // here.
  EXPECT_FLOAT_EQ(P.ProjectionNear, -10);
  EXPECT_FLOAT_EQ(P.ProjectionFar, 10);
  Root->Add(Camera);
  // Looking along -Z from Z = 10, the camera has the box (Z from -1 to 1) between 9 and 11 units
  // ahead. The expected 8 to 13.2 encloses that with room on both sides.
  Camera->SetTranslation({0, 0, 10});
  Box = Box3D({-1, -1, -1}, {1, 1, 1});
  P = Compute();
  EXPECT_NEAR(P.ProjectionNear, 8, 1e-4);
  EXPECT_NEAR(P.ProjectionFar, 13.2, 1e-4);
  // A negative near of an orthographic camera stays.
  Camera->SetProjectionNear(-1);
  // Only near was fixed by hand; far is still fitted to the box, so the two ends are settled
  // independently.
  P = Compute();
  EXPECT_FLOAT_EQ(P.ProjectionNear, -1);
  EXPECT_NEAR(P.ProjectionFar, 13.2, 1e-4);
}

TEST_F(CameraTest, OrthographicRectangle) {
  TTavrelOrthographic* O = Camera->Orthographic();
  // Width alone is given, so height follows the viewport: 10 * 600 / 800 = 7.5. Origin is a
  // fraction of the size, so 0.5 puts the corner at -5 and -3.75.
  O->SetWidth(10);
  O->SetOrigin({0.5f, 0.5f});
  TProjection P = Compute();
  EXPECT_FLOAT_EQ(P.Dimensions.Left, -5);
  EXPECT_FLOAT_EQ(P.Dimensions.Bottom, -3.75f);
  EXPECT_FLOAT_EQ(P.Dimensions.Width, 10);
  EXPECT_FLOAT_EQ(P.Dimensions.Height, 7.5f);
  EXPECT_FLOAT_EQ(O->EffectiveRect().Height, 7.5f);
  // Both given: widened to 4:3 around the centre, unless stretched.
  O->SetHeight(10);
  // With origin 0 the requested square spans 0 to 10 and its centre is 5. Widening to 13.33 keeps
  // that centre, so the left edge moves to 5 - 6.67 = -1.67.
  O->SetOrigin({0, 0});
  P = Compute();
  EXPECT_NEAR(P.Dimensions.Width, 40.0f / 3, 1e-4);
  EXPECT_FLOAT_EQ(P.Dimensions.Height, 10);
  EXPECT_NEAR(P.Dimensions.Left, 5 - 20.0f / 3, 1e-4);
  O->SetStretch(true);
  P = Compute();
  EXPECT_FLOAT_EQ(P.Dimensions.Width, 10);
  // Only height: width from the viewport.
  O->SetWidth(0);
  // A width of 0 means not given. Stretch is still on from the step before, yet it changes nothing
  // when one size has to be derived.
  P = Compute();
  EXPECT_NEAR(P.Dimensions.Width, 40.0f / 3, 1e-4);
  // Neither: the viewport's pixels.
  O->SetHeight(0);
  P = Compute();
  EXPECT_FLOAT_EQ(P.Dimensions.Width, 800);
  EXPECT_FLOAT_EQ(P.Dimensions.Height, 600);
}

TEST_F(CameraTest, NonPositiveOrthographicSizeWarnsOnce) {
  // The missing height is derived from the negative width, -2 * 600 / 800 = -1.5, which is the
  // second number in the expected message.
  Camera->Orthographic()->SetWidth(-2);
  TLogCapture Log;
  // Computed twice because the warning must appear once per camera setup and not once per frame.
  // The capture has to exist before the first call.
  Compute();
  Compute();
  EXPECT_EQ(Log.CountContaining("Orthographic projection effective width and height (calculated based on "
                                "Camera.Orthographic.Width,Height,Scale and viewport size) should be > 0, but are "
                                "-2.00 x -1.50 (further warnings about it will be supressed, to not spam log)"),
            1);
  // The bad size is reported but not corrected, so the effective rectangle still carries -2.
  EXPECT_FLOAT_EQ(Camera->Orthographic()->EffectiveRect().Width, -2);
}

TEST_F(CameraTest, ViewpointAngleOfView) {
  // faSmallest clamps.
  TVector2 A = ViewpointAngleOfView(4, faSmallest, 100, 100);
  // The upper limit is pi - 0.01 and the lower one, checked next, is 0.01. This keeps the half
  // angle away from pi/2, where its tangent grows without bound.
  EXPECT_FLOAT_EQ(A.X, 3.1315928f);
  EXPECT_FLOAT_EQ(A.Y, 3.1315928f);
  A = ViewpointAngleOfView(0.001f, faSmallest, 100, 100);
  EXPECT_FLOAT_EQ(A.Y, 0.01f);
  A = ViewpointAngleOfView(1, faSmallest, 200, 100);
  EXPECT_FLOAT_EQ(A.Y, 1);
  // The viewport is twice as wide as high, so the horizontal angle is 2 * atan(2 * tan(0.5)),
  // about 1.66.
  EXPECT_FLOAT_EQ(A.X, 2 * std::atan(2 * std::tan(0.5f)));
  A = ViewpointAngleOfView(1, faSmallest, 100, 200);
  EXPECT_FLOAT_EQ(A.X, 1);
  // The other rules do not clamp.
  A = ViewpointAngleOfView(4, faHorizontal, 100, 100);
  EXPECT_FLOAT_EQ(A.X, 4);
  A = ViewpointAngleOfView(1, faVertical, 200, 100);
  EXPECT_FLOAT_EQ(A.Y, 1);
  A = ViewpointAngleOfView(1, faLargest, 200, 100);
  EXPECT_FLOAT_EQ(A.X, 1);
  A = ViewpointAngleOfView(1, faLargest, 100, 200);
  EXPECT_FLOAT_EQ(A.Y, 1);
  // 9 lies outside the enumerators used above; such a value must raise an error instead of falling
  // into one of the rules.
  EXPECT_THROW(ViewpointAngleOfView(1, static_cast<TFieldOfViewAxis>(9), 1, 1), EInternalError);
}

TEST_F(CameraTest, AdjustFieldOfViewToAspect) {
  // The arguments are left, bottom, width and height. A 4 x 2 area in a square viewport grows in
  // height to 4 around its centre at Y = 0, so the bottom moves from -1 to -2.
  TFloatRectangle R = AdjustFieldOfViewToAspect({-2, -1, 4, 2}, 100, 100);
  EXPECT_FLOAT_EQ(R.Left, -2);
  EXPECT_FLOAT_EQ(R.Bottom, -2);
  EXPECT_FLOAT_EQ(R.Height, 4);
  R = AdjustFieldOfViewToAspect({0, 0, 2, 2}, 200, 100);
  EXPECT_FLOAT_EQ(R.Left, -1);
  EXPECT_FLOAT_EQ(R.Width, 4);
  TLogCapture Log;
  // A zero width gives no aspect ratio to work from, so the rectangle is expected back as it was,
  // with one warning.
  R = AdjustFieldOfViewToAspect({1, 2, 0, 5}, 200, 100);
  EXPECT_FLOAT_EQ(R.Left, 1);
  EXPECT_FLOAT_EQ(R.Width, 0);
  EXPECT_EQ(Log.CountContaining("OrthoViewpoint: OrthoViewpoint.fieldOfView extent (max-min) is zero"), 1);
}

TEST_F(CameraTest, MatricesAndRays) {
  Root->Add(Camera);
  Camera->SetView({1, 2, 3}, {0, 0, -1}, {0, 1, 0});
  const TMatrix4 M = Camera->Matrix();
  // Matrix leads from world to camera space: the eye lands on the origin and a point one unit
  // ahead on -Z. InverseMatrix leads back.
  ExpectVector(M.TransformPoint({1, 2, 3}), {0, 0, 0});
  ExpectVector(M.TransformPoint({1, 2, 2}), {0, 0, -1});
  ExpectVector(Camera->InverseMatrix().TransformPoint({0, 0, 0}), {1, 2, 3});
  // Only the rotation part is applied. The view has the default orientation, so the point stays
  // put although the camera stands at {1, 2, 3}.
  ExpectVector(Camera->RotationMatrix().TransformPoint({1, 0, 0}), {1, 0, 0});
  Camera->SetProjectionMatrix(PerspectiveProjectionMatrixRad(1, 1, 0.1f, 100));
  // Seen from Z = 3, this box lies 12 to 13 units ahead, inside the 0.1 to 100 range. The next one
  // lies 7 to 8 units behind.
  EXPECT_TRUE(Camera->Frustum().Box3DCollisionPossibleSimple(Box3D({0.5f, 1.5f, -10}, {1.5f, 2.5f, -9})));
  EXPECT_FALSE(Camera->Frustum().Box3DCollisionPossibleSimple(Box3D({0.5f, 1.5f, 10}, {1.5f, 2.5f, 11})));
  TProjection P = Compute(100, 100);
  TVector3 O, D;
  // Pixel {60, 60} is the centre of a 100 x 100 viewport that starts at {10, 10}, so the ray must
  // run straight ahead. Ignoring the viewport's corner would tilt it.
  Camera->CustomRay({10, 10, 100, 100}, {60, 60}, P, O, D);
  ExpectVector(O, {1, 2, 3});
  EXPECT_NEAR(D.Normalize().Z, -1, 1e-3);
}

TEST_F(CameraTest, AnimationEndsAtTheThirdUpdate) {
  Root->Add(Camera);
  Camera->AnimateTo({10, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1.0);
  EXPECT_TRUE(Camera->Animation());
  TRemoveRequest R = rtNone;
  Camera->Update(0.4f, R);
  EXPECT_TRUE(Camera->Animation());
  // Progress is linear in time: 0.4 of 1 second covers 4 of 10 units.
  EXPECT_NEAR(Camera->Translation().X, 4, 1e-3);
  Camera->Update(0.4f, R);
  EXPECT_TRUE(Camera->Animation());
  Camera->Update(0.4f, R);
  EXPECT_FALSE(Camera->Animation());
  // The three steps add up to 1.2 seconds, but the view stops exactly at the target and does not
  // overshoot to 12.
  ExpectVector(Camera->Translation(), {10, 0, 0});
  // The current view does not start an animation; a duration of 0 ends at the next update.
  Camera->AnimateTo({10, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1.0);
  EXPECT_FALSE(Camera->Animation());
  Camera->AnimateTo({0, 5, 0}, {1, 0, 0}, {0, 1, 0}, 0);
  EXPECT_TRUE(Camera->Animation());
  Camera->Update(0, R);
  EXPECT_FALSE(Camera->Animation());
  ExpectVector(Camera->Translation(), {0, 5, 0});
  ExpectVector(Camera->Direction(), {1, 0, 0});
  // Stopped, it stays where it was put.
  Camera->AnimateTo({10, 0, 0}, {0, 0, -1}, {0, 1, 0}, 1.0);
  Camera->StopAnimation();
  Camera->SetTranslation({1, 1, 1});
  Camera->Update(0.5f, R);
  EXPECT_FALSE(Camera->Animation());
  ExpectVector(Camera->Translation(), {1, 1, 1});
}

TEST_F(CameraTest, CameraChangedEventAndAssign) {
  int Changes = 0;
  // Counts notifications from three sources: both nested projection objects and the transform
  // itself. Each change must reach the camera's single event exactly once.
  Camera->InternalOnCameraChanged = TNotifyEvent::FromCallable(&Changes, [&](TObject*) { ++Changes; });
  Camera->Perspective()->SetFieldOfView(1);
  Camera->Orthographic()->SetWidth(3);
  Camera->SetTranslation({1, 0, 0});
  EXPECT_EQ(Changes, 3);
  auto* Copy = new TTavrelCamera(&Owner);
  Copy->Assign(Camera);
  EXPECT_FLOAT_EQ(Copy->Perspective()->FieldOfView(), 1);
  EXPECT_FLOAT_EQ(Copy->Orthographic()->Width(), 3);
  ExpectVector(Copy->Translation(), {1, 0, 0});
  // A root is not a camera, so there is nothing to copy and Assign raises an error.
  EXPECT_THROW(Copy->Assign(Root), EConvertError);
}

TEST_F(CameraTest, DesignFilesAndOldKeys) {
  Camera->SetName("Camera1");
  std::string Text = ComponentToDesignText(Camera);
  // Values equal to their defaults are left out of the text; FieldOfView shows up only after it is
  // changed to 1.
  EXPECT_EQ(Text.find("FieldOfView"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("DirectionPersistent"), std::string::npos) << Text;
  Camera->Perspective()->SetFieldOfView(1);
  Text = ComponentToDesignText(Camera);
  EXPECT_NE(Text.find("\"FieldOfView\""), std::string::npos) << Text;

  TComponent LoadOwner(nullptr);
  TLogCapture Log;
  // The two Initial keys are older names that must end up in Translation and Direction. X and Y,
  // absent from the position, become 0. Scale is folded into the sizes: 2 x 3 times 2 gives 4 x 6.
  auto* Loaded = dynamic_cast<TTavrelCamera*>(LoadDesignFromString(R"({
    "$$ClassName" : "TTavrelCamera",
    "InitialPositionPersistent" : { "$$ClassName" : "TTavrelVector3Persistent", "Z" : 7 },
    "InitialDirectionPersistent" : { "$$ClassName" : "TTavrelVector3Persistent", "X" : 1, "Z" : 0 },
    "Orthographic" : { "$$ClassName" : "TTavrelOrthographic", "Width" : 2, "Height" : 3, "Scale" : 2 },
    "Perspective" : { "$$ClassName" : "TTavrelPerspective", "FieldOfView" : 1.5 }
  })",
                                                                    &LoadOwner));
  ASSERT_NE(Loaded, nullptr);
  ExpectVector(Loaded->Translation(), {0, 0, 7});
  ExpectVector(Loaded->Direction(), {1, 0, 0});
  EXPECT_FLOAT_EQ(Loaded->Orthographic()->Width(), 4);
  EXPECT_FLOAT_EQ(Loaded->Orthographic()->Height(), 6);
  EXPECT_FLOAT_EQ(Loaded->Perspective()->FieldOfView(), 1.5f);
  EXPECT_EQ(Log.CountContaining("Upgrading deprecated TTavrelOrthographic.Scale 2.00 to just multiply "
                                "TTavrelOrthographic.Width and TTavrelOrthographic.Height. Width x Height: old 2.00 x "
                                "3.00 -> new 4.00 x 6.00."),
            1);
  // Here neither Width nor Height is stored, so there is nothing to multiply Scale into and a
  // different message has to say that it is dropped.
  LoadDesignFromString(R"({ "$$ClassName" : "TTavrelCamera",
    "Orthographic" : { "$$ClassName" : "TTavrelOrthographic", "Scale" : 3 } })",
                       &LoadOwner);
  EXPECT_EQ(Log.CountContaining("Deprecated TTavrelOrthographic.Scale value 3.00 will be lost."), 1);
}

}  // namespace
}  // namespace tavrel::testing
