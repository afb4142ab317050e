// Design mode's grid gizmo with the model that the engine ships in data/, drawn on the headless
// context, the light icons that data/ ships, and the editing state that a copy of a viewport still
// being edited takes from it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "files/FilesTestUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelUriUtils.h"
#include "loaders/X3DLoad.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelBackground.h"
#include "render/TavrelImageTransform.h"
#include "render/TavrelLights.h"
#include "render/TavrelRenderModule.h"
#include "transform/TransformTestUtils.h"
#include "viewport/TavrelInternalDesignNavigations.h"
#include "viewport/ViewportTestUtils.h"
#include "x3d/nodes/X3DAppearanceNode.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {
namespace {

using testing::ExpectVector;
using testing::TDesignModeScope;
using testing::TWarningCollector;

void RegisterForDesign() {
  RegisterComponentSerialize();
  RegisterUIControls();
  RegisterTransform();
  RegisterX3DNodes();
  RegisterScene();
  RegisterViewport();
}

// The source tree's data/ as the data directory and every model format registered (the grid is
// glTF), both given back when it ends.
class TShippedDataScope {
 public:
  TShippedDataScope() : FOldData(ApplicationDataOverride), FOldFormats(ExchangeModelFormats(nullptr)) {
    ApplicationDataOverride = FilenameToFileUrl(std::string(TAVREL_SOURCE_DIR) + "/data/");
    RegisterModelLoaders();
  }
  ~TShippedDataScope() {
    FinalizeModelLoaders();
    ExchangeModelFormats(std::move(FOldFormats));
    ApplicationDataOverride = FOldData;
  }
  TShippedDataScope(const TShippedDataScope&) = delete;
  TShippedDataScope& operator=(const TShippedDataScope&) = delete;

 private:
  std::string FOldData;
  std::unique_ptr<TModelFormatList> FOldFormats;
};

// EditorDataUrl replaced while it lives.
class TEditorDataScope {
 public:
  explicit TEditorDataScope(const std::string& Url) : FOld(EditorDataUrl) { EditorDataUrl = Url; }
  ~TEditorDataScope() { EditorDataUrl = FOld; }
  TEditorDataScope(const TEditorDataScope&) = delete;
  TEditorDataScope& operator=(const TEditorDataScope&) = delete;

 private:
  std::string FOld;
};

// The colour of a shape's unlit material, or (-1, -1, -1).
TVector3 UnlitColorOf(TShape* Shape) {
  auto* Appearance = dynamic_cast<TAppearanceNode*>(Shape->Node()->FdAppearance->Value());
  auto* Unlit = Appearance ? dynamic_cast<TUnlitMaterialNode*>(Appearance->FdMaterial->Value()) : nullptr;
  return Unlit ? Unlit->FdEmissiveColor->Value() : TVector3(-1, -1, -1);
}

// A viewport with the grid on, filling a headless screen of W x H (made in design mode, it has its
// design camera); taken apart in order when it ends.
struct TDesignScreen {
  TDesignScreen(int32_t W, int32_t H)
      : Harness(std::make_unique<testing::TScreenEffectsHarness>(W, H)), V(std::make_unique<TTavrelViewport>(nullptr)) {
    V->SetFullSize(true);
    Harness->Container.Controls().InsertFront(V.get());
    V->SetInternalGridAxis(true);
  }
  ~TDesignScreen() {
    Harness->Container.Controls().Remove(V.get());
    V.reset();
    Harness.reset();
  }
  TDesignScreen(const TDesignScreen&) = delete;
  TDesignScreen& operator=(const TDesignScreen&) = delete;
  std::unique_ptr<TRGBImage> Frame() {
    Harness->Container.EventUpdate();
    return Harness->Frame();
  }

  std::unique_ptr<testing::TScreenEffectsHarness> Harness;
  std::unique_ptr<TTavrelViewport> V;
};

TEST(ViewportDesignGrid, GizmoShowsTheShippedGridAndAxes) {
  RegisterForDesign();
  // The default points at the engine's own copy in the data directory.
  EXPECT_EQ(EditorDataUrl, "tavrel-data:/");
  TShippedDataScope Data;
  TDesignModeScope Design;
  TWarningCollector Warnings;
  TTavrelViewport V(nullptr);
  TInternalTavrelEditorGizmo* Grid = V.InternalGridGizmo();
  ASSERT_NE(Grid, nullptr);
  EXPECT_EQ(Grid->World(), V.Items());
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
  ASSERT_NE(Grid->VisualizationScene(), nullptr);

  // Line segments on the XZ plane: the grid (grey), then the X, Y and Z axes (red, green, blue),
  // X and Z each just above and just below the grid.
  const TShapeList& Shapes = Grid->VisualizationScene()->Shapes()->TraverseList(true);
  ASSERT_EQ(Shapes.Count(), 4);
  const int32_t Points[] = {80, 4, 2, 4};
  for (int32_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    auto* Lines = dynamic_cast<TLineSetNode*>(Shapes[I]->Geometry());
    ASSERT_NE(Lines, nullptr);
    EXPECT_EQ(Lines->FdMode->Value(), "PAIR");
    auto* Coordinate = dynamic_cast<TCoordinateNode*>(Lines->FdCoord->Value());
    ASSERT_NE(Coordinate, nullptr);
    EXPECT_EQ(Coordinate->FdPoint->Items().Count(), Points[I]);
  }
  const TVector3 Grey = UnlitColorOf(Shapes[0]), Red = UnlitColorOf(Shapes[1]), Green = UnlitColorOf(Shapes[2]),
                 Blue = UnlitColorOf(Shapes[3]);
  EXPECT_TRUE(Grey.X == Grey.Y && Grey.Y == Grey.Z && Grey.X > 0) << Grey.ToString();
  EXPECT_TRUE(Red.X > Red.Y && Red.X > Red.Z) << Red.ToString();
  EXPECT_TRUE(Green.Y > Green.X && Green.Y > Green.Z) << Green.ToString();
  EXPECT_TRUE(Blue.Z > Blue.X && Blue.Z > Blue.Y) << Blue.ToString();
  const TBox3D Box = Grid->VisualizationScene()->LocalBoundingBox();
  ExpectVector(Box.Data[0], TVector3(-10, -0.002f, -10), 1e-6f);
  ExpectVector(Box.Data[1], TVector3(10, 10, 10));

  // It exists with the grid flag.
  EXPECT_FALSE(Grid->Exists());
  V.SetInternalGridAxis(true);
  EXPECT_TRUE(Grid->Exists());
  V.SetInternalGridAxis(false);
  EXPECT_FALSE(Grid->Exists());
}

TEST(ViewportDesignGrid, GizmoWithoutEditorDataOrWithAModelThatDoesNotLoad) {
  RegisterForDesign();
  TShippedDataScope Data;
  TDesignModeScope Design;
  // A directory without the model, and one whose model is not glTF.
  testing::TTempDir Empty, Broken;
  std::filesystem::create_directories(Broken / "gizmos/grid_axis");
  testing::WriteFile(Broken / "gizmos/grid_axis/grid_axis.gltf", "{ this is not JSON");
  struct TCase {
    const char* Title;
    std::string Url;
    int Warnings;
  };
  const TCase Cases[] = {
      {"no editor data", "", 0},
      {"no model there", FilenameToFileUrl(Empty.Path() + "/"), 1},
      {"not a model", FilenameToFileUrl(Broken.Path() + "/"), 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    TEditorDataScope Editor(C.Url);
    TWarningCollector Warnings;
    TTavrelViewport V(nullptr);
    ASSERT_NE(V.InternalGridGizmo(), nullptr);
    EXPECT_EQ(V.InternalGridGizmo()->VisualizationScene(), nullptr);
    ASSERT_EQ(static_cast<int>(Warnings.Items.size()), C.Warnings);
    if (C.Warnings > 0) {
      EXPECT_NE(Warnings.Items[0].Message.find("gizmos/grid_axis/grid_axis.gltf"), std::string::npos)
          << Warnings.Items[0].Message;
    }
    // The flag still works, on an empty gizmo.
    V.SetInternalGridAxis(true);
    EXPECT_TRUE(V.InternalGridGizmo()->Exists());
  }
}

// A light made in design mode shows its kind's icon from data/: the picture loads (64 x 64, with
// mipmaps), without a warning.
TEST(ViewportDesignLights, EachKindShowsTheShippedIcon) {
  RegisterForDesign();
  TShippedDataScope Data;
  TDesignModeScope Design;
  struct TCase {
    const char* Icon;
    TTavrelAbstractLight* (*Make)(TComponent* Owner);
  };
  const TCase Cases[] = {
      {"light_point.png", [](TComponent* O) -> TTavrelAbstractLight* { return new TTavrelPointLight(O); }},
      {"light_directional.png", [](TComponent* O) -> TTavrelAbstractLight* { return new TTavrelDirectionalLight(O); }},
      {"light_spot.png", [](TComponent* O) -> TTavrelAbstractLight* { return new TTavrelSpotLight(O); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Icon);
    TComponent Owner(nullptr);
    TWarningCollector Warnings;
    TTavrelAbstractLight* Light = C.Make(&Owner);
    EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
    ASSERT_NE(Light->Gizmo(), nullptr);
    TTavrelImageTransform* Icon = Light->Gizmo()->Icon();
    EXPECT_EQ(Icon->Url(), std::string("tavrel-data:/gizmos/light/") + C.Icon);
    EXPECT_TRUE(Icon->Exists());
    EXPECT_TRUE(Icon->Mipmaps());
    EXPECT_EQ(Icon->ImageWidth(), 64u);
    EXPECT_EQ(Icon->ImageHeight(), 64u);
    EXPECT_TRUE(Icon->ShapeNode()->FdVisible->Value());
  }
}

// A point, a directional and a spot light in design mode above the grid, seen by the design
// camera: each shows its icon facing the camera, the directional and spot lights their lines.
TEST(ViewportDesignLights, IconsDrawnThroughTheDesignCamera) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  RegisterForDesign();
  RegisterRender();
  TShippedDataScope Data;
  TDesignModeScope Design;
  TWarningCollector Warnings;
  TDesignScreen Screen(240, 140);
  TTavrelViewport* V = Screen.V.get();
  TTavrelAbstractLight* Lights[] = {new TTavrelPointLight(V), new TTavrelDirectionalLight(V),
                                    new TTavrelSpotLight(V)};
  for (int32_t I = 0; I < 3; ++I) {
    Lights[I]->SetTranslation({float(I - 1) * 2, 1, 1});
    V->Items()->Add(Lights[I]);
  }
  // The directional light shines down and away, the spot light straight down; the icons still
  // face the camera.
  constexpr float Pi = std::numbers::pi_v<float>;
  Lights[1]->SetRotation({1, 0, 0, -Pi / 4});
  Lights[2]->SetRotation({1, 0, 0, -Pi / 2});
  const TVector3 Eye(1.2f, 2.2f, 4.2f);
  V->InternalDesignCamera()->SetWorldView(Eye, (TVector3(0, 0.9f, 0) - Eye).Normalize(), {0, 1, 0});
  std::unique_ptr<TRGBImage> Image = Screen.Frame();
  ASSERT_TRUE(Image);
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items[0].Message;
  testing::ExpectMatchesReference(*Image, "design-light-icons", "viewport");
}

// A viewport read as a copy of one that is still being edited, into the same owner, takes that
// viewport's editing state (its design camera view, navigation type, navigations and grid flag)
// instead of the stored one, also when the copy's camera is known by the time it is loaded (its
// name was free) and would otherwise give the design camera its view; read into another owner,
// the stored state and the view of the camera.
TEST(ViewportDesignCopy, AViewportBeingEditedGivesItsEditingState) {
  RegisterForDesign();
  TDesignModeScope Design;
  for (const bool CameraRenamedSince : {false, true}) {
    SCOPED_TRACE(CameraRenamedSince);
    TComponent Owner(nullptr);
    auto* V = new TTavrelViewport(&Owner);
    V->SetName("V");
    V->CreateNamedCamera();
    V->Camera()->SetTranslation({0, 2, 4});
    V->InternalDesignCamera()->SetWorldView({7, 3, 8}, TVector3(-7, -3, -8).Normalize(), {0, 1, 0});
    const std::string Text = ComponentToDesignText(V);
    // Edited after it was written.
    V->InternalDesignCamera()->SetWorldView({1, 1, 1}, {0, 0, -1}, {0, 1, 0});
    V->SetInternalDesignNavigationType(dnExamine);
    V->SetInternalGridAxis(true);
    auto* Fly = dynamic_cast<TTavrelWalkNavigationDesign*>(V->InternalDesignNavigation(dnFly));
    ASSERT_NE(Fly, nullptr);
    Fly->SetMoveSpeed(3);
    if (CameraRenamedSince) V->Camera()->SetName("Renamed");

    auto* Copy = dynamic_cast<TTavrelViewport*>(LoadDesignFromString(Text, &Owner));
    ASSERT_NE(Copy, nullptr);
    ASSERT_NE(Copy, V);
    EXPECT_EQ(Copy->Name(), "V1");
    ASSERT_NE(Copy->Camera(), nullptr);
    EXPECT_NE(Copy->Camera(), V->Camera());
    EXPECT_EQ(Copy->Camera()->Name(), CameraRenamedSince ? "Camera1" : "Camera2");
    ExpectVector(Copy->InternalDesignCamera()->Translation(), TVector3(1, 1, 1));
    EXPECT_EQ(Copy->InternalDesignNavigationType(), dnExamine);
    EXPECT_TRUE(Copy->InternalDesignNavigation(dnExamine)->Exists());
    EXPECT_FALSE(Copy->InternalDesignNavigation(dnFly)->Exists());
    EXPECT_EQ(Copy->InternalDesignNavigation(dnFly)->Parent(), Copy);
    EXPECT_EQ(static_cast<TTavrelWalkNavigationDesign*>(Copy->InternalDesignNavigation(dnFly))->MoveSpeed(), 3);
    EXPECT_TRUE(Copy->InternalGridAxis());
    EXPECT_TRUE(Copy->InternalGridGizmo()->Exists());
    // The source keeps its own.
    ExpectVector(V->InternalDesignCamera()->Translation(), TVector3(1, 1, 1));
    EXPECT_EQ(V->InternalDesignNavigationType(), dnExamine);

    TComponent Other(nullptr);
    auto* Fresh = dynamic_cast<TTavrelViewport*>(LoadDesignFromString(Text, &Other));
    ASSERT_NE(Fresh, nullptr);
    EXPECT_EQ(Fresh->Name(), "V");
    ExpectVector(Fresh->InternalDesignCamera()->Translation(), TVector3(0, 2, 4));
    EXPECT_EQ(Fresh->InternalDesignNavigationType(), dnFly);
    EXPECT_FALSE(Fresh->InternalGridAxis());
    EXPECT_EQ(static_cast<TTavrelWalkNavigationDesign*>(Fresh->InternalDesignNavigation(dnFly))->MoveSpeed(), 10);
  }
}

// Design mode with the grid on, seen by the design camera from above and aside.
TEST(ViewportDesignGrid, DrawnThroughTheDesignCamera) {
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
  RegisterForDesign();
  RegisterRender();
  TShippedDataScope Data;
  TDesignModeScope Design;
  constexpr int32_t W = 240, H = 160;
  TDesignScreen Screen(W, H);
  TTavrelViewport* V = Screen.V.get();
  V->InternalDesignCamera()->SetWorldView({8, 9, 14}, TVector3(-8, -9, -14).Normalize(), {0, 1, 0});
  std::unique_ptr<TRGBImage> Image = Screen.Frame();
  ASSERT_TRUE(Image);
  testing::ExpectMatchesReference(*Image, "design-grid-axis", "viewport");
  // Without the flag, only the background.
  V->SetInternalGridAxis(false);
  Image = Screen.Frame();
  const std::array<int, 3> Background = testing::PixelAt(*Image, 0, 0);
  for (uint32_t Y = 0; Y < uint32_t(H); ++Y)
    for (uint32_t X = 0; X < uint32_t(W); ++X)
      ASSERT_EQ(testing::PixelAt(*Image, X, Y), Background) << X << " " << Y;
}

}  // namespace
}  // namespace tavrel
