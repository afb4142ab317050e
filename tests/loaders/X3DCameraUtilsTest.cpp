// Viewpoints for loaded models: the nodes for both versions with and without the gravity
// wrapper, and the eight text forms against reviewed texts in tests/data/loaders
// (TAVREL_UPDATE_REFERENCES=1 writes them anew, to be reviewed before committing).
#include <cmath>
#include <cstdlib>

#include "LoadersTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "loaders/X3DCameraUtils.h"

namespace loaderstest {
namespace {

// Takes the node registration from LoadersTest, which the casts to concrete node classes below
// rely on.
struct CameraUtils : LoadersTest {};

TEST_F(CameraUtils, DefaultsGiveABareViewpoint) {
  TMakeX3DViewpoint Maker;
  TAbstractViewpointNode* Viewpoint = nullptr;
  // Top owns the whole result. Viewpoint only points into it and must not be deleted or used after
  // Top is gone.
  std::unique_ptr<TX3DNode> Top(Maker.MakeCameraNode(Viewpoint));
  auto* V = dynamic_cast<TViewpointNode*>(Top.get());
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(Viewpoint, V);
  EXPECT_EQ(Vec(V->FdPosition->Value()), "0 0 10");
  EXPECT_FLOAT_EQ(V->FdOrientation->Angle(), 0);
  // A quarter of pi. The node holds this default, while the text form below leaves the field out.
  EXPECT_FLOAT_EQ(V->FdFieldOfView->Value(), 0.7853982f);
  EXPECT_FALSE(V->FdAutoCenterOfRotation->Value());
  EXPECT_EQ(Maker.ToString().find("fieldOfView"), std::string::npos);
}

TEST_F(CameraUtils, GravityUpOffTheYAxisWrapsTheViewpointAndDownwardIsTheDefault) {
  TMakeX3DViewpoint Maker;
  // Gravity along +Z needs a wrapper, since a viewpoint's own up for gravity is +Y in its local
  // coordinates.
  Maker.Position = TVector3(1, 2, 3);
  Maker.Direction = TVector3(0, 1, 0);
  Maker.Up = TVector3(0, 0, 1);
  Maker.GravityUp = TVector3(0, 0, 1);
  Maker.CenterOfRotation = TVector3(4, 5, 6);
  Maker.AutoCenterOfRotation = true;
  TAbstractViewpointNode* Viewpoint = nullptr;
  std::unique_ptr<TX3DNode> Top(Maker.MakeCameraNode(Viewpoint));
  auto* T = dynamic_cast<TTransformNode*>(Top.get());
  ASSERT_NE(T, nullptr);
  // The position moves to the wrapper, which is why the viewpoint inside it stands at 0 0 0.
  EXPECT_EQ(Vec(T->FdTranslation->Value()), "1 2 3");
  EXPECT_EQ(Vec(T->FdRotation->Axis()), "1 0 0");
  // A quarter turn around +X takes +Y to +Z, the wanted gravity up, and -Z to +Y, the wanted
  // direction.
  EXPECT_NEAR(T->FdRotation->Angle(), M_PI / 2, 1e-6);
  ASSERT_EQ(T->FdChildren->Count(), 1);
  auto* V = dynamic_cast<TViewpointNode*>(T->FdChildren->Items(0));
  ASSERT_EQ(Viewpoint, V);
  EXPECT_EQ(Vec(V->FdPosition->Value()), "0 0 0");
  // Rotated back by the wrapper, the camera looks along -Z with +Y up.
  EXPECT_NEAR(V->FdOrientation->Angle(), 0, 1e-5);
  EXPECT_EQ(Vec(V->FdCenterOfRotation->Value()), "4 5 6");
  EXPECT_TRUE(V->FdAutoCenterOfRotation->Value());

  // Straight down is still on the Y axis, so no wrapper is made and the position stays in the
  // camera itself.
  Maker.GravityUp = TVector3(0, -1, 0);
  Maker.Version = 0;
  // The call sets Viewpoint again, so from here on it no longer points into Top.
  std::unique_ptr<TX3DNode> Simple(Maker.MakeCameraNode(Viewpoint));
  auto* Camera = dynamic_cast<TPerspectiveCameraNode_1*>(Simple.get());
  ASSERT_NE(Camera, nullptr);
  EXPECT_EQ(Vec(Camera->FdPosition->Value()), "1 2 3");
  EXPECT_FLOAT_EQ(Camera->FdHeightAngle->Value(), 0.7853982f);
  Maker.GravityUp = TVector3(0, 0, 1);
  std::unique_ptr<TX3DNode> Wrapped(Maker.MakeCameraNode(Viewpoint));
  auto* Separator = dynamic_cast<TSeparatorNode_1*>(Wrapped.get());
  ASSERT_NE(Separator, nullptr);
  // A VRML 1.0 Transform has no children but acts on the siblings after it. It must come before
  // the camera, and the Separator keeps its effect from reaching further nodes.
  ASSERT_EQ(Separator->Vrml1ChildrenCount(), 2);
  EXPECT_NE(dynamic_cast<TTransformNode_1*>(Separator->Vrml1Child(0)), nullptr);
  EXPECT_EQ(Separator->Vrml1Child(1), Viewpoint);
}

TEST_F(CameraUtils, TextFormsEqualTheReviewedTexts) {
  // The name is global to the program. It is fixed before any text is made and put back at the
  // end, so that other tests see the old one.
  const std::string OldName = ApplicationName();
  SetApplicationName("quillan");
  // The first test guards against a null pointer, the second makes a variable that is set but
  // empty count as off.
  const bool Update = std::getenv("TAVREL_UPDATE_REFERENCES") && *std::getenv("TAVREL_UPDATE_REFERENCES");
  for (int32_t Version : {0, 1})
    for (bool Rotated : {false, true})
      for (bool Xml : {false, true}) {
        TMakeX3DViewpoint Maker;
        Maker.Version = Version;
        Maker.XmlEncoding = Xml;
        Maker.Position = TVector3(1, 2, 3.5f);
        // The rotated variants have gravity along +Z and so get the wrapper; the others keep +Y
        // and give a bare viewpoint.
        Maker.Direction = Rotated ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
        Maker.Up = Rotated ? TVector3(0, 0, 1) : TVector3(0, 1, 0);
        Maker.GravityUp = Rotated ? TVector3(0, 0, 1) : TVector3(0, 1, 0);
        Maker.CenterOfRotation = TVector3(0.5f, 0, 0);
        // Far from the default, so that the field of view gets its line in the text.
        Maker.FieldOfView = 1;
        Maker.AutoCenterOfRotation = true;
        // Version 1, rotated and XML gives "viewpoint-v1-rotated.x3d.txt", for example.
        const std::string Name = "viewpoint-v" + std::to_string(Version) + (Rotated ? "-rotated" : "-simple") +
                                 (Xml ? ".x3d.txt" : ".x3dv.txt");
        const std::string Text = Maker.ToString();
        // Written before the comparison, so in an update run the check below compares the text
        // with itself.
        if (Update) WriteFile(LoadersDataFile(Name), Text);
        EXPECT_EQ(Text, tavrel::testing::ReadFile(LoadersDataFile(Name))) << Name;
      }
  SetApplicationName(OldName);
}

TEST_F(CameraUtils, NearlyDefaultFieldOfViewWritesNoLineButReachesTheNode) {
  TMakeX3DViewpoint Maker;
  Maker.XmlEncoding = false;
  // About 0.0001 from the default of 0.7853982: close enough for the text to leave it out, but the
  // node must get the exact number.
  Maker.FieldOfView = 0.7855f;
  EXPECT_EQ(Maker.ToString().find("fieldOfView"), std::string::npos);
  std::unique_ptr<TX3DNode> Top(Maker.MakeCameraNode());
  EXPECT_EQ(static_cast<TViewpointNode*>(Top.get())->FdFieldOfView->Value(), 0.7855f);
  Maker.FieldOfView = 1;
  // Pins the form of the line as well: two spaces of indent, two decimals and CR LF line ends.
  EXPECT_NE(Maker.ToString().find("\r\n  fieldOfView 1.00\r\n"), std::string::npos);
}

TEST_F(CameraUtils, UnsupportedVersionIsAnInternalError) {
  TMakeX3DViewpoint Maker;
  Maker.Version = 2;
  // Versions 0 and 1 are the ones accepted. The delete matters only if no exception comes.
  const std::string Message = ThrownMessage<EInternalError>([&] { delete Maker.MakeCameraNode(); });
  EXPECT_NE(Message.find("MakeCameraNode Version incorrect"), std::string::npos) << Message;
}

TEST_F(CameraUtils, ViewAndWholeSceneFunctionsSetBaseUrlAndAutoCenter) {
  TAbstractViewpointNode* Viewpoint = nullptr;
  std::unique_ptr<TX3DNode> Top(MakeCameraNodeFromView(1, "file:///m/a.3ds", TVector3(1, 0, 0), TVector3(-1, 0, 0),
                                                       TVector3(0, 1, 0), TVector3(0, 1, 0), &Viewpoint));
  EXPECT_EQ(Top->BaseUrl(), "file:///m/a.3ds");
  // Gravity is along +Y, so there is no wrapper and the viewpoint is itself the top node.
  EXPECT_EQ(Viewpoint, Top.get());
  EXPECT_FALSE(Viewpoint->FdAutoCenterOfRotation->Value());
  std::unique_ptr<TX3DNode> Whole(CameraNodeForWholeScene(1, "file:///m/b.md3",
                                                          TBox3D::FromCenterSize(TVector3(0, 0, 0), TVector3(2, 2, 2)),
                                                          2, 1, false, true));
  auto* V = dynamic_cast<TViewpointNode*>(Whole.get());
  ASSERT_NE(V, nullptr);
  EXPECT_TRUE(V->FdAutoCenterOfRotation->Value());
  EXPECT_EQ(V->BaseUrl(), "file:///m/b.md3");
  // The box reaches from -1 to 1 on each axis, so the camera must stand outside it on the +Z side.
  EXPECT_GT(V->FdPosition->Value().Z, 1);
}

}  // namespace
}  // namespace loaderstest
