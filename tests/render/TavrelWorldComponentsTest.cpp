// The world components: primitives and their material, the design primitives of the physics
// gizmos and the joint tool, the image transform, background, fog, editor gizmo and lights.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "base/TavrelUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelFileMonitor.h"
#include "files/TavrelUriUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/RenderTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "render/TavrelBackground.h"
#include "render/TavrelImageTransform.h"
#include "render/TavrelLights.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"
#include "transform/TavrelCamera.h"
#include "transform/TavrelPhysics.h"
#include "ui/TavrelFonts.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel::testing {
namespace {

// Components are made with new and handed to Owner, so the tests keep plain pointers and call
// delete just where the deletion itself is under test. SetUp registers the nodes, the scene and
// the renderer before a test body runs. Registering again is harmless to the design registry, as
// CaptionsOfTheDesignRegistry checks.
class WorldComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterX3DNodes();
    RegisterScene();
    RegisterRender();
  }
  TComponent Owner{nullptr};
};

// The tolerance is absolute, 1e-5 per component. Near 600, the largest coordinate compared here,
// neighbouring floats are already about 6e-5 apart, so such a value has to come out exactly. A
// failure prints the whole vector, which shows swapped axes at once.
void ExpectVector3(const TVector3& Actual, const TVector3& Expected) {
  EXPECT_NEAR(Actual.X, Expected.X, 1e-5f) << Actual.ToString();
  EXPECT_NEAR(Actual.Y, Expected.Y, 1e-5f) << Actual.ToString();
  EXPECT_NEAR(Actual.Z, Expected.Z, 1e-5f) << Actual.ToString();
}

// ASSERT_EQ leaves just this helper, so the calling test goes on after a wrong count. The count
// still has to be compared first: with a shorter field the loop would index past its end.
void ExpectPoints(const TMFVec3f* Field, const std::vector<TVector3>& Expected) {
  ASSERT_EQ(Field->Items().Count(), static_cast<int64_t>(Expected.size()));
  for (size_t I = 0; I < Expected.size(); ++I) ExpectVector3(Field->Items()[static_cast<int64_t>(I)], Expected[I]);
}

// ---------------------------------------------------------------------------------------------
// Primitives

TEST_F(WorldComponents, ColorAlphaGivesClampedTransparency) {
  // The expected transparency is 1 minus the alpha clamped to 0..1. Alpha 0.25 gives 0.75, while
  // 1.5 counts as 1 and gives 0, and -1 counts as 0 and gives 1.
  struct TCase {
    float Alpha, Transparency;
  };
  for (const TCase C : {TCase{0.25f, 0.75f}, TCase{1.5f, 0}, TCase{-1, 1}, TCase{1, 0}}) {
    auto* Box = new TTavrelBox(&Owner);
    Box->SetColor({0.2f, 0.4f, 0.6f, C.Alpha});
    // A new box has a physical material without any SetMaterial call; for another material class
    // the cast gives null and the ASSERT below stops the test before the fields are read.
    auto* M = dynamic_cast<TPhysicalMaterialNode*>(Box->Appearance()->FdMaterial->Value());
    ASSERT_NE(M, nullptr);
    EXPECT_FLOAT_EQ(M->FdTransparency->Value(), C.Transparency) << C.Alpha;
    // The colour part reaches the node unchanged even when the alpha had to be clamped.
    ExpectVector3(M->FdBaseColor->Value(), {0.2f, 0.4f, 0.6f});
  }
}

TEST_F(WorldComponents, MaterialSwitchKeepsColourAndTextures) {
  auto* Sphere = new TTavrelSphere(&Owner);
  Sphere->SetColor({1, 0, 0, 1});
  Sphere->SetTexture("castle://tex.png");
  Sphere->SetTextureNormalMap("castle://normal.png");
  auto* Physical = dynamic_cast<TPhysicalMaterialNode*>(Sphere->Appearance()->FdMaterial->Value());
  ASSERT_NE(Physical, nullptr);
  // The pointer is kept so that later checks can tell the same texture node, moved to another
  // material, from a new node made for the same URL.
  TX3DNode* Texture = Physical->FdBaseTexture->Value();
  ASSERT_NE(Texture, nullptr);
  EXPECT_NE(Physical->FdNormalTexture->Value(), nullptr);

  // Switching the material replaces the material node, so colour and textures have to be carried
  // over. The field changes with the kind: base colour for physical, emissive colour for unlit,
  // diffuse colour for Phong, and the main texture moves to the matching texture field.
  Sphere->SetMaterial(pmUnlit);
  auto* Unlit = dynamic_cast<TUnlitMaterialNode*>(Sphere->Appearance()->FdMaterial->Value());
  ASSERT_NE(Unlit, nullptr);
  ExpectVector3(Unlit->FdEmissiveColor->Value(), {1, 0, 0});
  EXPECT_EQ(Unlit->FdEmissiveTexture->Value(), Texture);
  EXPECT_NE(Unlit->FdNormalTexture->Value(), nullptr);

  Sphere->SetMaterial(pmPhong);
  auto* Phong = dynamic_cast<TMaterialNode*>(Sphere->Appearance()->FdMaterial->Value());
  ASSERT_NE(Phong, nullptr);
  ExpectVector3(Phong->FdDiffuseColor->Value(), {1, 0, 0});
  EXPECT_EQ(Phong->FdDiffuseTexture->Value(), Texture);

  // Removing the texture empties the field and the node's URL; the held node survives.
  Sphere->SetTexture("");
  EXPECT_EQ(Phong->FdDiffuseTexture->Value(), nullptr);
  // The cast and the read are valid because the component still holds the node after its material
  // let go of it. Without that hold, Texture would dangle here.
  EXPECT_EQ(static_cast<TImageTextureNode*>(Texture)->FdUrl->Items().Count(), 0);
  Sphere->SetTexture("castle://tex.png");
  // Setting a URL again puts the old node back instead of making a second one, so a pointer taken
  // earlier stays usable.
  EXPECT_EQ(Phong->FdDiffuseTexture->Value(), Texture);
  ASSERT_EQ(static_cast<TImageTextureNode*>(Texture)->FdUrl->Items().Count(), 1);
  EXPECT_EQ(static_cast<TImageTextureNode*>(Texture)->FdUrl->Items()[0], "castle://tex.png");
  // The value 7 names no material kind and must end in an internal error, not in a silently kept
  // material. Both temporary textures live until the end of the full expression, so the references
  // made from them are valid during the call.
  EXPECT_THROW(CommonUpdateMaterialNode(static_cast<TPrimitiveMaterial>(7), {1, 1, 1, 1}, Sphere->Appearance(),
                                        *std::make_unique<TMaterialTexture>(), *std::make_unique<TMaterialTexture>()),
               EInternalError);
}

TEST_F(WorldComponents, TextureScaleAddsTheTextureTransformOnlyWhenNotOne) {
  auto* Box = new TTavrelBox(&Owner);
  // A scale of (1, 1) needs no transform, and the appearance then has a null field instead of an
  // identity node. The last check of the test comes back to this state, so the node has to be
  // detached again, not merely reset.
  EXPECT_EQ(Box->Appearance()->FdTextureTransform->Value(), nullptr);
  Box->SetTextureScale({2, 1});
  ASSERT_EQ(Box->Appearance()->FdTextureTransform->Value(), Box->TextureTransformNode());
  EXPECT_FLOAT_EQ(Box->TextureTransformNode()->FdScale->Value().X, 2);
  Box->SetTextureScale({1, 1});
  EXPECT_EQ(Box->Appearance()->FdTextureTransform->Value(), nullptr);
}

TEST_F(WorldComponents, PlaneCornersFollowAxisAndSize) {
  auto* Plane = new TTavrelPlane(&Owner);
  // The default plane lies in XZ: Size.X spans Z, Size.Y spans X.
  ExpectPoints(Plane->CoordinateNode()->FdPoint, {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}});
  // With axis 2 the plane lies in XY, and Size.X spans X while Size.Y spans Y: a size of (4, 2)
  // gives corners at 2 and 1 on either side of the origin. In both layouts the corners run
  // counterclockwise seen from the positive end of the axis, so changing their order would turn
  // the face round.
  Plane->SetAxis(2);
  Plane->SetSize({4, 2});
  ExpectPoints(Plane->CoordinateNode()->FdPoint, {{-2, -1, 0}, {2, -1, 0}, {2, 1, 0}, {-2, 1, 0}});
  EXPECT_THROW(Plane->SetAxis(3), EInternalError);
}

TEST_F(WorldComponents, TextCaptionLinesAndJustification) {
  auto* Text = new TTavrelText(&Owner);
  // Text starts out unlit, unlike the box and the sphere, whose first material is the physical
  // one.
  EXPECT_TRUE(dynamic_cast<TUnlitMaterialNode*>(Text->Appearance()->FdMaterial->Value()) != nullptr);
  Text->SetCaption("Ahoj\nsvěte");
  // The caption is split at the newline into one string per line, and Caption() joins the lines
  // again without adding a newline at the end.
  ASSERT_EQ(Text->TextNode()->FdString->Items().Count(), 2);
  EXPECT_EQ(Text->TextNode()->FdString->Items()[0], "Ahoj");
  EXPECT_EQ(Text->TextNode()->FdString->Items()[1], "světe");
  EXPECT_EQ(Text->Caption(), "Ahoj\nsvěte");
  // Item 0 is the horizontal justification and item 1 the vertical one. The field is fetched anew
  // after the setters below, so the test does not depend on this reference still showing the
  // current list.
  const TTavrelStringList& Justify = Text->FontStyleNode()->FdJustify->Items();
  EXPECT_EQ(Justify[0], "BEGIN");
  EXPECT_EQ(Justify[1], "END");
  Text->SetAlignment(hpMiddle);
  Text->SetVerticalAlignment(vpTop);
  EXPECT_EQ(Text->FontStyleNode()->FdJustify->Items()[0], "MIDDLE");
  EXPECT_EQ(Text->FontStyleNode()->FdJustify->Items()[1], "BEGIN");
  // A position outside the enumeration has no X3D word to stand for it, so the setter throws.
  EXPECT_THROW(Text->SetAlignment(static_cast<THorizontalPosition>(9)), EInternalError);
  EXPECT_EQ(Text->FontStyleNode()->FdFamily->Items()[0], "SANS");
}

TEST_F(WorldComponents, TextTranslationAndDistanceFieldFonts) {
  auto* Text = new TTavrelText(&Owner);
  Text->SetName("Sign");
  // The newline at the end closes the line and does not open an empty second one, so the caption
  // reads back as "Hello".
  Text->SetCaption("Hello\n");
  EXPECT_EQ(Text->Caption(), "Hello");
  std::vector<std::string> Asked;
  // The event gets the property name and the current text, and whatever it leaves in Value becomes
  // the caption. Recording the pair before overwriting it shows what the component offered for
  // translation.
  const auto Translate = TTranslatePropertyEvent::FromCallable(
      &Owner, [&Asked](TTavrelComponent*, const std::string& Name, std::string& Value) {
        Asked.push_back(Name + "=" + Value);
        Value = "Ahoj";
      });
  Text->TranslateTexts(Translate);
  EXPECT_EQ(Asked, std::vector<std::string>{"Caption=Hello"});
  EXPECT_EQ(Text->TextNode()->FdString->Items()[0], "Ahoj");
  // With translation off the event is not called at all, so Asked keeps its single entry from the
  // first round.
  Text->SetCaptionTranslate(false);
  Text->TranslateTexts(Translate);
  EXPECT_EQ(Asked.size(), 1u);

  auto* Font = new TTavrelFont(&Owner);
  Font->SetName("Runes");
  // The flag is set before the font is assigned, because it is the assignment that finds the
  // unsupported combination, warns and switches the flag off on the font itself. The collector has
  // to exist before that call to catch the warning.
  Font->SetDistanceField(true);
  TWarningCollector Warnings;
  Text->SetCustomFont(Font);
  EXPECT_FALSE(Font->DistanceField());
  EXPECT_EQ(Warnings.CountContaining("TODO: Distance field font rendering not supported by TTavrelText (only "
                                     "TTavrelLabel), on component \"Sign\" using font \"Runes\". Forcing "
                                     "\"Runes.DistanceField\" to false, otherwise rendering result would be nonsense."),
            1);
  EXPECT_EQ(Text->FontStyleNode()->CustomFont(), Font);
  // The font is deleted while Text still refers to it. Both the component and its font style node
  // must drop their pointers, or the next use of the text would read freed memory.
  delete Font;
  EXPECT_EQ(Text->CustomFont(), nullptr);
  EXPECT_EQ(Text->FontStyleNode()->CustomFont(), nullptr);
}

TEST_F(WorldComponents, BoxResizedUnderASelfSizingColliderResizesIt) {
  auto* Box = new TTavrelBox(&Owner);
  auto* Collider = new TTavrelBoxCollider(&Owner);
  Box->AddBehavior(Collider);
  // The collider takes its size from the box it is attached to, which starts at (2, 2, 2). The
  // later SetSize on the box has to reach the collider without a second CalculateSize.
  Collider->CalculateSize();
  ExpectVector3(Collider->Size(), {2, 2, 2});
  Box->SetSize({4, 1, 3});
  ExpectVector3(Collider->Size(), {4, 1, 3});
}

TEST_F(WorldComponents, SphereRadiusIsTheCollisionSphereAndBuildsAnIndependentCopy) {
  auto* Sphere = new TTavrelSphere(&Owner);
  Sphere->SetRadius(3);
  EXPECT_FLOAT_EQ(Sphere->CollisionSphereRadius(), 3);
  EXPECT_FLOAT_EQ(Sphere->SphereNode()->FdRadius->Value(), 3);
  Sphere->SetDoubleSided(true);
  // Double sided is the opposite of the X3D solid field, so switching it on has to write false.
  EXPECT_FALSE(Sphere->SphereNode()->FdSolid->Value());

  auto* Box = new TTavrelBox(&Owner);
  Box->SetSize({1, 2, 3});
  // The caller owns the built node, hence the unique_ptr. The box is resized further down to prove
  // a deep copy: a geometry node shared with the box would show (5, 5, 5) instead of (1, 2, 3).
  std::unique_ptr<TX3DNode> Copy(Box->InternalBuildNodeInside());
  auto* Shape = dynamic_cast<TShapeNode*>(Copy.get());
  ASSERT_NE(Shape, nullptr);
  ASSERT_NE(Shape, Box->ShapeNode());
  auto* CopiedBox = dynamic_cast<TBoxNode*>(Shape->FdGeometry->Value());
  ASSERT_NE(CopiedBox, nullptr);
  Box->SetSize({5, 5, 5});
  ExpectVector3(CopiedBox->FdSize->Value(), {1, 2, 3});
}

TEST_F(WorldComponents, DesignRoundTripWritesOnlyNonDefaultsAndNoInnerScene) {
  auto* Box = new TTavrelBox(&Owner);
  Box->SetName("Crate");
  // Just X differs from the default (2, 2, 2). That makes the check for a missing "Y" below
  // meaningful, and it works because no other vector in this design is given a Y of its own.
  Box->SetSize({1, 2, 2});
  Box->SetMaterial(pmPhong);
  auto* Sphere = new TTavrelSphere(&Owner);
  Sphere->SetName("Ball");
  Sphere->SetRadius(3);
  Box->Add(Sphere);
  auto* Light = new TTavrelPointLight(&Owner);
  Light->SetName("Lamp");
  Light->SetIntensity(5);
  Box->Add(Light);
  const std::string Text = ComponentToDesignText(Box);
  EXPECT_EQ(Text.find("TTavrelScene"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("CollisionSphereRadius"), std::string::npos) << Text;
  // The text looks for the light's default radius of 100; the sphere's radius of 3 is a changed
  // value and does get stored. Its collision radius follows from the radius and is therefore left
  // out, yet has to be 3 again after loading.
  EXPECT_EQ(Text.find("\"Radius\" : 100"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("ColorPersistent"), std::string::npos) << Text;
  // Only the size component that differs from (2, 2, 2).
  EXPECT_NE(Text.find("\"X\" : 1"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("\"Y\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("pmPhong"), std::string::npos) << Text;

  // The loaded components get an owner of their own, apart from the fixture's, which is destroyed
  // at the end of the test.
  TComponent ReadOwner(nullptr);
  auto* Read = dynamic_cast<TTavrelBox*>(LoadDesignFromString(Text, &ReadOwner));
  ASSERT_NE(Read, nullptr);
  ExpectVector3(Read->Size(), {1, 2, 2});
  // The property and the node are compared separately: a loader that filled the field without
  // passing it on to the node would satisfy the line above but draw a box of the default size.
  ExpectVector3(Read->BoxNode()->FdSize->Value(), {1, 2, 2});
  EXPECT_EQ(Read->Material(), pmPhong);
  // The inner scene, then the two stored children.
  ASSERT_EQ(Read->Count(), 3);
  auto* ReadSphere = dynamic_cast<TTavrelSphere*>(Read->Items(1));
  ASSERT_NE(ReadSphere, nullptr);
  EXPECT_FLOAT_EQ(ReadSphere->Radius(), 3);
  EXPECT_FLOAT_EQ(ReadSphere->CollisionSphereRadius(), 3);
  auto* ReadLight = dynamic_cast<TTavrelPointLight*>(Read->Items(2));
  ASSERT_NE(ReadLight, nullptr);
  EXPECT_FLOAT_EQ(ReadLight->PointLightNode()->FdIntensity->Value(), 5);
}

// ---------------------------------------------------------------------------------------------
// Design primitives and the joint tool

TEST_F(WorldComponents, DesignFactoryMakesUnitPrimitives) {
  ASSERT_NE(DesignPrimitiveFactory(), nullptr);
  auto* Box = dynamic_cast<TTavrelBox*>(CreateDesignPrimitive(&Owner, dpBox));
  ASSERT_NE(Box, nullptr);
  // A design box is one unit wide, where a plain TTavrelBox starts at two, so the factory has to
  // set the size itself.
  ExpectVector3(Box->Size(), {1, 1, 1});
  auto* Cylinder = dynamic_cast<TTavrelCylinder*>(CreateDesignPrimitive(&Owner, dpCylinder));
  ASSERT_NE(Cylinder, nullptr);
  EXPECT_FLOAT_EQ(Cylinder->Radius(), 1);
  EXPECT_FLOAT_EQ(Cylinder->Height(), 1);
  auto* Sphere = dynamic_cast<TTavrelSphere*>(CreateDesignPrimitive(&Owner, dpSphere));
  ASSERT_NE(Sphere, nullptr);
  EXPECT_FLOAT_EQ(Sphere->Radius(), 1);
  auto* Plane = dynamic_cast<TTavrelPlane*>(CreateDesignPrimitive(&Owner, dpPlane));
  ASSERT_NE(Plane, nullptr);
  EXPECT_EQ(Plane->Axis(), 1);

  // The collider look through the styler.
  StyleColliderVisualization(Box);
  EXPECT_EQ(Box->Material(), pmUnlit);
  // The styler's look is unlit, an alpha of 0.8 and nothing but the wireframe.
  EXPECT_FLOAT_EQ(Box->Color().W, 0.8f);
  EXPECT_EQ(Box->RenderOptions()->WireframeEffect(), weWireframeOnly);
}

TEST_F(WorldComponents, CaptionsOfTheDesignRegistry) {
  // Classes are matched by the address of their class info, and every match is collected rather
  // than the first. A class registered twice would therefore give two paths and fail the
  // comparison with a list of one.
  const auto Path = [](const TClassInfo& Class) {
    std::vector<std::vector<std::string>> Found;
    for (const auto& E : RegisteredComponents())
      if (E->ComponentClass == &Class) Found.push_back(E->Caption);
    return Found;
  };
  using TPaths = std::vector<std::vector<std::string>>;
  // Registered once, however often the renderer registers.
  RegisterRender();
  EXPECT_EQ(Path(TTavrelBox::StaticClassInfo()), (TPaths{{"Box"}}));
  EXPECT_EQ(Path(TTavrelImageTransform::StaticClassInfo()), (TPaths{{"Image"}}));
  EXPECT_EQ(Path(TTavrelFog::StaticClassInfo()), (TPaths{{"Fog"}}));
  EXPECT_EQ(Path(TTavrelSpotLight::StaticClassInfo()), (TPaths{{"Light", "Spot"}}));
  EXPECT_EQ(Path(TTavrelDirectionalLight::StaticClassInfo()), (TPaths{{"Light", "Directional"}}));
}

TEST_F(WorldComponents, JointToolSphereIsUnlitInTheFrontLayer) {
  auto* Tool = new TTavrelJointTool(&Owner);
  auto* Sphere = dynamic_cast<TTavrelSphere*>(Tool->Sphere());
  ASSERT_NE(Sphere, nullptr);
  EXPECT_EQ(Sphere->Material(), pmUnlit);
  EXPECT_EQ(Sphere->RenderLayer(), rlFront);
  // The product is compared because the visible size depends on both factors; how it is divided
  // between radius and scale is left open.
  EXPECT_FLOAT_EQ(Sphere->Radius() * Sphere->Scale().X, 0.1f);
  EXPECT_TRUE(TVector4::PerfectlyEquals(Sphere->Color(), {1, 0, 0, 1}));
  Tool->SetColor({0, 1, 0, 1});
  EXPECT_TRUE(TVector4::PerfectlyEquals(Sphere->Color(), {0, 1, 0, 1}));
}

// ---------------------------------------------------------------------------------------------
// Image transform

class ImageTransform : public WorldComponents {
 protected:
  // The base SetUp is called by hand, since this override replaces it and nothing would be
  // registered otherwise. The image is twice as wide as high, so that a swap of width and height
  // shows. Dir is destroyed before the inherited Owner, so components still owned then outlive it.
  void SetUp() override {
    WorldComponents::SetUp();
    TRGBImage Image(200, 100);
    Image.Clear({255, 0, 0, 255});
    ImageUrl = FilenameToFileUrl(Dir.Path() + "/wide.png");
    SaveImage(Image, ImageUrl);
  }
  TTempDir Dir;
  std::string ImageUrl;
};

TEST_F(ImageTransform, PixelSizedQuadFromTheImage) {
  auto* T = new TTavrelImageTransform(&Owner);
  // Without a URL there is no image to measure, and the shape stays invisible until one has
  // loaded.
  EXPECT_FALSE(T->ShapeNode()->FdVisible->Value());
  T->SetUrl(ImageUrl);
  EXPECT_TRUE(T->ShapeNode()->FdVisible->Value());
  EXPECT_EQ(T->ImageWidth(), 200u);
  EXPECT_EQ(T->ImageHeight(), 100u);
  // With no size set, one pixel is one unit: 200 by 100 pixels around a centred pivot give corners
  // at 100 and 50. Corner 2 is the upper right one, which is why it carries texture coordinate (1,
  // 1).
  ExpectPoints(T->Coordinate()->FdPoint, {{-100, -50, 0}, {100, -50, 0}, {100, 50, 0}, {-100, 50, 0}});
  const auto& Tex = T->TextureCoordinate()->FdPoint->Items();
  ASSERT_EQ(Tex.Count(), 4);
  EXPECT_TRUE(TVector2::PerfectlyEquals(Tex[2], {1, 1}));
  EXPECT_EQ(T->TextureProperties()->FdBoundaryModeS->Value(), "CLAMP_TO_EDGE");
  EXPECT_EQ(T->TextureProperties()->FdBoundaryModeT->Value(), "CLAMP_TO_EDGE");
  EXPECT_TRUE(T->TextureProperties()->FdGuiTexture->Value());
}

TEST_F(ImageTransform, SizePivotRepeatAndShift) {
  auto* T = new TTavrelImageTransform(&Owner);
  T->SetUrl(ImageUrl);
  struct TCase {
    TVector2 Size, Pivot, Repeat, Shift;
    TVector3 LowerLeft, UpperRight;
    const char *ModeS, *ModeT;
  };
  // A zero in Size is filled in from the image's proportions: width 4 gives height 4 * 100 / 200 =
  // 2, and height 1 gives width 2. Two nonzero sizes stretch the image. Repeating three times
  // widens the quad to 3 * 200 = 600, while a shift moves just the texture. Either one needs
  // REPEAT in its direction, because the coordinates then leave 0..1.
  const TCase Cases[] = {
      {{4, 0}, {0.5f, 0.5f}, {1, 1}, {0, 0}, {-2, -1, 0}, {2, 1, 0}, "CLAMP_TO_EDGE", "CLAMP_TO_EDGE"},
      {{0, 1}, {0.5f, 0.5f}, {1, 1}, {0, 0}, {-1, -0.5f, 0}, {1, 0.5f, 0}, "CLAMP_TO_EDGE", "CLAMP_TO_EDGE"},
      {{4, 4}, {0, 0}, {1, 1}, {0, 0}, {0, 0, 0}, {4, 4, 0}, "CLAMP_TO_EDGE", "CLAMP_TO_EDGE"},
      {{0, 0}, {0, 0}, {3, 1}, {0, 0}, {0, 0, 0}, {600, 100, 0}, "REPEAT", "CLAMP_TO_EDGE"},
      {{0, 0}, {0.5f, 0.5f}, {1, 1}, {0.5f, 0}, {-100, -50, 0}, {100, 50, 0}, "REPEAT", "CLAMP_TO_EDGE"},
  };
  // One component goes through the whole table, so the four setters run for each row; a setting
  // left out would carry over from the row before.
  for (const TCase& C : Cases) {
    T->SetSize(C.Size);
    T->SetPivot(C.Pivot);
    T->SetRepeatImage(C.Repeat);
    T->SetShift(C.Shift);
    SCOPED_TRACE(C.Size.ToString() + " " + C.Repeat.ToString());
    ExpectVector3(T->Coordinate()->FdPoint->Items()[0], C.LowerLeft);
    ExpectVector3(T->Coordinate()->FdPoint->Items()[2], C.UpperRight);
    const TVector2 Tex2 = T->TextureCoordinate()->FdPoint->Items()[2];
    // The right edge of the texture lies at the shift plus the repeat count: 0 + 3 = 3 in the
    // fourth row, 0.5 + 1 = 1.5 in the fifth.
    EXPECT_FLOAT_EQ(Tex2.X, C.Shift.X + C.Repeat.X);
    EXPECT_EQ(T->TextureProperties()->FdBoundaryModeS->Value(), C.ModeS);
    EXPECT_EQ(T->TextureProperties()->FdBoundaryModeT->Value(), C.ModeT);
  }
}

TEST_F(ImageTransform, EmptyUrlHidesAndSettingsReachTheNodes) {
  auto* T = new TTavrelImageTransform(&Owner);
  T->SetUrl(ImageUrl);
  auto* Material = dynamic_cast<TUnlitMaterialNode*>(T->Appearance()->FdMaterial->Value());
  ASSERT_NE(Material, nullptr);
  EXPECT_EQ(Material->FdEmissiveTexture->Value(), T->TextureNode());
  T->SetUrl("");
  EXPECT_FALSE(T->ShapeNode()->FdVisible->Value());
  EXPECT_EQ(T->ImageWidth(), 0u);
  // Hiding also takes the texture off the material, and the quad shrinks to a point because it is
  // computed from an image of zero size.
  EXPECT_EQ(Material->FdEmissiveTexture->Value(), nullptr);
  ExpectVector3(T->Coordinate()->FdPoint->Items()[2], {0, 0, 0});

  // These settings are made while no image is loaded, so they have to be written to the nodes
  // directly and not wait for the next load.
  T->SetSmoothScaling(false);
  EXPECT_EQ(T->TextureProperties()->FdMinificationFilter->Value(), "NEAREST_PIXEL");
  EXPECT_EQ(T->TextureProperties()->FdMagnificationFilter->Value(), "NEAREST_PIXEL");
  T->SetAlphaChannel(acBlending);
  EXPECT_EQ(T->Appearance()->FdAlphaMode->Value(), "BLEND");
  T->SetMipmaps(true);
  // Mipmaps and the GUI texture flag exclude each other; the flag was on by default in
  // PixelSizedQuadFromTheImage.
  EXPECT_FALSE(T->TextureProperties()->FdGuiTexture->Value());
}

TEST_F(ImageTransform, UnreadableImageHidesWithTheImageWarning) {
  const std::string Broken = Dir.Path() + "/broken.png";
  // The file exists and has an image's extension, so the failure has to come from reading its
  // contents and not from finding it.
  WriteFile(Broken, "not a picture");
  auto* T = new TTavrelImageTransform(&Owner);
  TWarningCollector Warnings;
  T->SetUrl(FilenameToFileUrl(Broken));
  EXPECT_EQ(T->ImageWidth(), 0u);
  EXPECT_FALSE(T->ShapeNode()->FdVisible->Value());
  // This is an ASSERT because the next line takes the last warning, which an empty list does not
  // have.
  ASSERT_EQ(Warnings.CountContaining("Cannot load the texture"), 1);
  EXPECT_NE(Warnings.Items.back().Message.find("broken.png"), std::string::npos) << Warnings.Items.back().Message;
  // A missing file the same way; a good URL afterwards shows again.
  T->SetUrl(FilenameToFileUrl(Dir.Path() + "/missing.png"));
  EXPECT_EQ(T->ImageWidth(), 0u);
  T->SetUrl(ImageUrl);
  EXPECT_EQ(T->ImageWidth(), 200u);
}

TEST_F(ImageTransform, ChangedFileIsLoadedAgain) {
  // A fresh monitor, switched on (others of this process may have asked to watch already).
  FinalizeFileMonitor();
  {
    // Quiet takes up any warnings of this call and ends with the block, before the part under
    // test.
    TWarningCollector Quiet;
    FileMonitor().MakePossiblyEnabled();
  }
  FileMonitor().SetEnabled(true);
  auto* T = new TTavrelImageTransform(&Owner);
  T->SetUrl(ImageUrl);
  // The watch starts with the URL, so the monitor had to be switched on before SetUrl.
  EXPECT_EQ(FileMonitor().WatchedCount(), 1);
  TRGBImage Square(50, 50);
  Square.Clear({0, 255, 0, 255});
  SaveImage(Square, ImageUrl);
  // A modification time surely different from the first file's.
  std::error_code TimeError;
  // Both saves may fall within one step of the file clock, and the monitor could then take the
  // file for unchanged. Setting the time back 3650 days rules that out; the error code form
  // reports a failure through the ASSERT below instead of throwing.
  std::filesystem::last_write_time(tavrel::testing::TestPath(UrlToLocalFilename(ImageUrl)),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 3650),
                                   TimeError);
  ASSERT_FALSE(TimeError) << TimeError.message();
  FileMonitor().CheckChanges();
  EXPECT_EQ(T->ImageWidth(), 50u);
  ExpectVector3(T->Coordinate()->FdPoint->Items()[2], {25, 25, 0});
  // Deleting the component has to end its watch. The monitor is shared by the process, so it is
  // also switched off again for the tests that follow.
  delete T;
  EXPECT_EQ(FileMonitor().WatchedCount(), 0);
  FileMonitor().SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Background, fog, gizmo and lights

TEST_F(WorldComponents, DefaultBackgroundAndASharpEquator) {
  auto* B = new TTavrelBackground(&Owner);
  TBackgroundNode* N = B->BackgroundNode();
  const float HalfPi = std::numbers::pi_v<float> / 2;
  ASSERT_EQ(N->FdSkyColor->Items().Count(), 2);
  ExpectVector3(N->FdSkyColor->Items()[0], {0.33f, 0.33f, 1});
  ExpectVector3(N->FdSkyColor->Items()[1], {1, 1, 1});
  ASSERT_EQ(N->FdSkyAngle->Items().Count(), 1);
  // Sky angles are measured from the zenith and ground angles from the nadir, with one colour more
  // than angles. The ground's last stop, 0.0125 past the horizon, is the direction of the sky's
  // stop, 0.0125 above it, and both have the same white there. So the two halves meet without a
  // seam.
  EXPECT_FLOAT_EQ(N->FdSkyAngle->Items()[0], HalfPi - 0.0125f);
  ASSERT_EQ(N->FdGroundColor->Items().Count(), 3);
  ExpectVector3(N->FdGroundColor->Items()[0], {0, 0, 0});
  ExpectVector3(N->FdGroundColor->Items()[1], {0.5f, 0.5f, 0.5f});
  ExpectVector3(N->FdGroundColor->Items()[2], {1, 1, 1});
  ASSERT_EQ(N->FdGroundAngle->Items().Count(), 2);
  EXPECT_FLOAT_EQ(N->FdGroundAngle->Items()[0], HalfPi - 0.0125f);
  EXPECT_FLOAT_EQ(N->FdGroundAngle->Items()[1], HalfPi + 0.0125f);
  ASSERT_NE(B->InternalBackgroundRenderer(), nullptr);

  // With no smoothing the blend band has no width, so the ground loses its third colour and second
  // angle, and both halves end exactly at the horizon.
  B->SetSmoothEquator(0);
  ASSERT_EQ(N->FdGroundColor->Items().Count(), 2);
  ASSERT_EQ(N->FdSkyAngle->Items().Count(), 1);
  EXPECT_FLOAT_EQ(N->FdSkyAngle->Items()[0], HalfPi);
  ASSERT_EQ(N->FdGroundAngle->Items().Count(), 1);
  EXPECT_FLOAT_EQ(N->FdGroundAngle->Items()[0], HalfPi);

  B->SetTexturePositiveY("file:///sky-top.png");
  EXPECT_EQ(N->FdTopUrl->Items().Count(), 1);
  EXPECT_EQ(N->FdBackUrl->Items().Count(), 0);
  EXPECT_EQ(N->FdBottomUrl->Items().Count(), 0);

  // A rotation alone turns the existing renderer.
  TBackgroundRenderer* Renderer = B->InternalBackgroundRenderer();
  B->SetRotation({0, 1, 0, 1});
  EXPECT_EQ(B->InternalBackgroundRenderer(), Renderer);
  auto* B3 = dynamic_cast<TBackground3D*>(Renderer);
  ASSERT_NE(B3, nullptr);
  EXPECT_FLOAT_EQ(B3->TransformNode()->FdRotation->Value().W, 1);
}

TEST_F(WorldComponents, BackgroundFromADesignRebuildsOnceAtLoaded) {
  auto* B = new TTavrelBackground(&Owner);
  B->SetSkyTopColor({1, 0, 0});
  B->SetSmoothEquator(0.5f);
  B->SetTextureNegativeZ("file:///back.png");
  const std::string Text = ComponentToDesignText(B);
  EXPECT_EQ(Text.find("GroundBottomColorPersistent"), std::string::npos) << Text;
  TComponent ReadOwner(nullptr);
  auto* Read = dynamic_cast<TTavrelBackground*>(LoadDesignFromString(Text, &ReadOwner));
  ASSERT_NE(Read, nullptr);
  ExpectVector3(Read->BackgroundNode()->FdSkyColor->Items()[0], {1, 0, 0});
  // The smoothing is a full width, split evenly about the horizon: 0.5 puts the ground's last stop
  // 0.25 past it.
  EXPECT_FLOAT_EQ(Read->BackgroundNode()->FdGroundAngle->Items()[1], std::numbers::pi_v<float> / 2 + 0.25f);
  EXPECT_EQ(Read->BackgroundNode()->FdBackUrl->Items().Count(), 1);
}

TEST_F(WorldComponents, FogWritesItsNode) {
  auto* Fog = new TTavrelFog(&Owner);
  EXPECT_EQ(Fog->InternalFogNode()->FdFogType->Value(), "EXPONENTIAL");
  EXPECT_FLOAT_EQ(Fog->InternalFogNode()->FdVisibilityRange->Value(), 100);
  Fog->SetFogType(ftLinear);
  Fog->SetVisibilityRange(20);
  Fog->SetColor({0, 0, 1});
  EXPECT_EQ(Fog->InternalFogNode()->FdFogType->Value(), "LINEAR");
  EXPECT_FLOAT_EQ(Fog->InternalFogNode()->FdVisibilityRange->Value(), 20);
  ExpectVector3(Fog->InternalFogNode()->FdColor->Value(), {0, 0, 1});
}

TEST_F(WorldComponents, NewLightsAndTheirFields) {
  auto* Point = new TTavrelPointLight(&Owner);
  TPointLightNode* P = Point->PointLightNode();
  ASSERT_EQ(Point->LightNode(), P);
  EXPECT_FLOAT_EQ(P->FdIntensity->Value(), 100);
  EXPECT_FLOAT_EQ(P->FdRadius->Value(), 100);
  // The third attenuation factor alone is set, so the light falls with the square of the distance:
  // an intensity of 100 is 25 at distance 2. That explains the large default beside the
  // directional light's 1, which does not weaken with distance.
  ExpectVector3(P->FdAttenuation->Value(), {0, 0, 1});
  ExpectVector3(P->FdColor->Value(), {1, 1, 1});
  EXPECT_TRUE(P->FdGlobal->Value());
  EXPECT_TRUE(Point->Scene()->CastGlobalLights());
  // No gizmo is made here because the editor's simulation state is not set;
  // LightsInTheEditorShowGizmos covers the other case.
  EXPECT_EQ(Point->Gizmo(), nullptr);
  // One property drives two node fields, which have to change together in both directions.
  Point->SetShadows(true);
  EXPECT_TRUE(P->FdShadowVolumes->Value());
  EXPECT_TRUE(P->FdShadowVolumesMain->Value());
  Point->SetShadows(false);
  EXPECT_FALSE(P->FdShadowVolumes->Value());
  EXPECT_FALSE(P->FdShadowVolumesMain->Value());

  auto* Directional = new TTavrelDirectionalLight(&Owner);
  EXPECT_TRUE(Directional->DirectionalLightNode()->FdGlobal->Value());
  EXPECT_FLOAT_EQ(Directional->DirectionalLightNode()->FdIntensity->Value(), 1);

  auto* Spot = new TTavrelSpotLight(&Owner);
  Spot->SetCutOffAngle(0.5f);
  Spot->SetBeamWidth(0.25f);
  EXPECT_FLOAT_EQ(Spot->SpotLightNode()->FdCutOffAngle->Value(), 0.5f);
  std::unique_ptr<TX3DNode> Copy(Spot->InternalBuildNodeInside());
  auto* SpotCopy = dynamic_cast<TSpotLightNode*>(Copy.get());
  ASSERT_NE(SpotCopy, nullptr);
  EXPECT_NE(SpotCopy, Spot->SpotLightNode());
  EXPECT_FLOAT_EQ(SpotCopy->FdCutOffAngle->Value(), 0.5f);
  EXPECT_FLOAT_EQ(SpotCopy->FdBeamWidth->Value(), 0.25f);
  EXPECT_EQ(Spot->PropertyGroups("CastShadows"), TPropertyGroups{});
  EXPECT_EQ(Spot->PropertyGroups("Shadows"), TPropertyGroups{pgBasic});
}

TEST_F(WorldComponents, LightsInTheEditorShowGizmos) {
  // The lights look at these globals when they are constructed. The old values go back before the
  // first ASSERT, so a failing check cannot leave the editor state on for later tests.
  const int32_t SavedState = EditorSimulationState;
  const std::string SavedUrl = EditorDataUrl;
  EditorSimulationState = 1;
  EditorDataUrl = "castle-editor-data:/";
  auto* Spot = new TTavrelSpotLight(&Owner);
  auto* Point = new TTavrelPointLight(&Owner);
  EditorSimulationState = SavedState;
  EditorDataUrl = SavedUrl;

  ASSERT_NE(Spot->Gizmo(), nullptr);
  EXPECT_TRUE(Spot->Gizmo()->IgnoreParentScale());
  EXPECT_EQ(Spot->Gizmo()->Icon()->Url(), "castle-editor-data:/gizmos/light/light_spot.png");
  EXPECT_TRUE(Spot->Gizmo()->Icon()->Exists());
  ASSERT_NE(Spot->GizmoLinesCoordinate(), nullptr);
  // Four edges of length 10 at the cut-off angle.
  const auto& Lines = Spot->GizmoLinesCoordinate()->FdPoint->Items();
  ASSERT_EQ(Lines.Count(), 8);
  // The default cut-off angle is a quarter of pi, so both parts are about 7.07. Odd items of the
  // line list are the outer ends of the edges: 1 points up, 5 to the right and 7 to the left, with
  // the light shining along -Z.
  const float C = std::cos(0.7853982f) * 10, S = std::sin(0.7853982f) * 10;
  ExpectVector3(Lines[1], {0, S, -C});
  ExpectVector3(Lines[7], {-S, 0, -C});
  Spot->SetCutOffAngle(0.5f);
  ExpectVector3(Spot->GizmoLinesCoordinate()->FdPoint->Items()[5], {std::sin(0.5f) * 10, 0, -std::cos(0.5f) * 10});

  ASSERT_NE(Point->Gizmo(), nullptr);
  EXPECT_EQ(Point->Gizmo()->VisualizationScene(), nullptr);
  // A gizmo is never stored.
  const std::string Text = ComponentToDesignText(Point);
  EXPECT_EQ(Text.find("Gizmo"), std::string::npos) << Text;

  // An icon without a URL does not exist.
  Point->Gizmo()->SetIconUrl("");
  EXPECT_FALSE(Point->Gizmo()->Icon()->Exists());
}

// ---------------------------------------------------------------------------------------------
// Pixels

using WorldComponentsPixels = RenderWorldTest;

TEST_F(WorldComponentsPixels, GizmoIconFacesTheCameraAndHidesNearAPerspectiveCamera) {
  const std::string ImageUrl = FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/render/red-blue-2x2.png");
  auto* Gizmo = new TInternalTavrelEditorGizmo(World->World.get());
  Gizmo->SetIconUrl(ImageUrl);
  World->World->Add(Gizmo);
  // An icon that failed to load would be hidden anyway, and the check for zero shapes near the
  // camera would then pass for the wrong reason.
  ASSERT_GT(Gizmo->Icon()->ImageWidth(), 0u);
  World->SetView({10, 0, 0}, {-1, 0, 0}, {0, 1, 0});
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 1);
  // The camera stands at +X and looks along -X, so the icon has to look along +X to face it.
  ExpectVector3(Gizmo->Icon()->Direction(), {1, 0, 0});
  ExpectVector3(Gizmo->Icon()->Up(), {0, 1, 0});

  // Within one unit of a perspective camera nothing is drawn; an orthographic one sees it.
  World->SetView({0.5f, 0, 0}, {-1, 0, 0}, {0, 1, 0});
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 0);
  EXPECT_FALSE(Gizmo->AlwaysVisible());
  // The camera stays half a unit away and just its projection changes, which shows that the hiding
  // depends on the projection as well as on the distance.
  World->Camera->SetProjectionType(ptOrthographic);
  World->Collect();
  EXPECT_EQ(World->Collector.Shapes().Count(), 1);
  EXPECT_TRUE(Gizmo->AlwaysVisible());
}

TEST_F(WorldComponentsPixels, UnlitBoxAndABoxLitByAPointLight) {
  auto* Unlit = new TTavrelBox(World->World.get());
  Unlit->SetMaterial(pmUnlit);
  Unlit->SetColor({1, 0, 0, 1});
  Unlit->SetTranslation({-2, 0, 0});
  World->World->Add(Unlit);
  auto* Lit = new TTavrelBox(World->World.get());
  Lit->SetTranslation({2, 0, 0});
  World->World->Add(Lit);
  World->Render();
  // An unlit colour reaches the screen without shading, so it is compared exactly. The columns 20
  // and 44 lie evenly about the middle column 32, as the boxes do about x = 0.
  EXPECT_EQ(PixelAt(*World->Read(), 20, 32), (std::array<int, 3>{255, 0, 0}));
  // No light yet: the physical box is dark.
  const auto Dark = PixelAt(*World->Read(), 44, 32);
  EXPECT_LT(Dark[0], 40);

  auto* Light = new TTavrelPointLight(World->World.get());
  // The box is two units deep, so its front face is at z = 1 and the light stands 2 in front of
  // it. That leaves 100 / 4 = 25 of the intensity, ample for the bright pixel expected below.
  Light->SetTranslation({2, 0, 3});
  World->World->Add(Light);
  World->Render();
  const auto Bright = PixelAt(*World->Read(), 44, 32);
  EXPECT_GT(Bright[0], 150);
  EXPECT_GT(Bright[2], 150);
  // The unlit box stays as it was, and the background black.
  EXPECT_EQ(PixelAt(*World->Read(), 20, 32), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(PixelAt(*World->Read(), 32, 60), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace tavrel::testing
