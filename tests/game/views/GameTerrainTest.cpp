/*
 * Checks how terrain tiles are found, loaded, shaded and replaced, using small quad glTF files
 * written into a test data folder. TerrainFolder maps an era to a folder, and constructing
 * TTerrainModels only decides whether that folder has enough tiles. ModelFor then loads a tile on
 * first request, keeps it for later requests and derives the shaded variants from it. Files must
 * therefore be written before the models are constructed, and a log or warning collector must be
 * alive before the call it observes. Scenes and overlay boxes belong to the fixture's Owner, whose
 * component count shows what has been created so far.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/views/GameTerrain.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace quillan {
namespace {

using test::QuadGltf;
using test::TViewsDataFolder;
using tavrel::testing::TLogCollector;
using tavrel::testing::TWarningCollector;

// The physically based materials and appearances of a scene's graph.
std::vector<tavrel::TPhysicalMaterialNode*> Materials(tavrel::TTavrelScene* Scene) {
  std::vector<tavrel::TPhysicalMaterialNode*> R;
  // A tile that failed to load has a null root node, so it yields an empty list here instead of a
  // crash.
  if (Scene && Scene->RootNode())
    Scene->RootNode()->EnumerateNodes(
        tavrel::TPhysicalMaterialNode::StaticClassInfo(),
        tavrel::TX3DNodeProc::FromCallable(
            &R, [&R](tavrel::TX3DNode* N) { R.push_back(static_cast<tavrel::TPhysicalMaterialNode*>(N)); }),
        false);
  return R;
}

// Returns -1 when the graph has no appearance; with several, the last one visited wins. Unlike
// Materials, it needs a scene with a root node.
int32_t AppearanceAlphaMode(tavrel::TTavrelScene* Scene) {
  int32_t Mode = -1;
  Scene->RootNode()->EnumerateNodes(
      tavrel::TAppearanceNode::StaticClassInfo(),
      tavrel::TX3DNodeProc::FromCallable(
          &Mode, [&Mode](tavrel::TX3DNode* N) { Mode = static_cast<tavrel::TAppearanceNode*>(N)->GetAlphaMode(); }),
      false);
  return Mode;
}

class GameTerrain : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterViewsServices(); }
  // The tiles of the modern era's folder, each a quad of its own colour.
  void WriteTiles(TViewsDataFolder& Data, const std::vector<std::string>& Files) {
    // The red channel depends on a file's position in the list: with {"floor", "wall"} the floor
    // gets 0.2 and the wall 0.3. Reordering the list changes the colours the variant test expects.
    float Shade = 0.2f;
    for (const std::string& F : Files) {
      Data.Write("models/terrain/moderna/" + F + ".gltf", QuadGltf({-0.5f, 0, -0.5f}, {0.5f, 0.1f, 0.5f}, {Shade, 0.5f, 0.5f, 1}));
      Shade += 0.1f;
    }
  }
  // As a fixture member it outlives the TTerrainModels locals of a test body, which hold pointers
  // to components it owns.
  tavrel::TComponent Owner{nullptr};
};

TEST_F(GameTerrain, TheEraFolderAndWhetherItHasTheBasicTiles) {
  EXPECT_EQ(TerrainFolder(0), "tavrel-data:/models/terrain/fantasy/");
  EXPECT_EQ(TerrainFolder(1), "tavrel-data:/models/terrain/stredovek/");
  EXPECT_EQ(TerrainFolder(2), "tavrel-data:/models/terrain/moderna/");
  EXPECT_EQ(TerrainFolder(3), "tavrel-data:/models/terrain/moderna/");
  // An era outside the known ones falls back to the fantasy folder.
  EXPECT_EQ(TerrainFolder(7), "tavrel-data:/models/terrain/fantasy/");

  TViewsDataFolder Data;
  {
    TLogCollector Log;
    TTerrainModels Missing(&Owner, 3);
    EXPECT_FALSE(Missing.Available);
    EXPECT_EQ(Log.CountContaining("Modely terénu chybí ("), 1);
    EXPECT_EQ(Log.CountContaining("moderna/), použijí se primitiva."), 1);
  }
  WriteTiles(Data, {"floor"});
  // A floor alone is not enough; the wall is needed too. Each check constructs new models because
  // Available is set during construction.
  EXPECT_FALSE(TTerrainModels(&Owner, 3).Available);
  WriteTiles(Data, {"floor", "wall"});
  TLogCollector Log;
  TTerrainModels Models(&Owner, 3);
  EXPECT_TRUE(Models.Available);
  EXPECT_EQ(Models.Folder, "tavrel-data:/models/terrain/moderna/");
  EXPECT_EQ(Log.CountContaining("Modely terénu: "), 1);
  // Nothing is loaded before it is asked for.
  EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST_F(GameTerrain, AMissingTileShowsItsFallbackWithOneWarning) {
  TViewsDataFolder Data;
  WriteTiles(Data, {"floor", "wall", "fence"});
  TTerrainModels Models(&Owner, 2);
  struct TCase {
    TTerrainPiece Piece;
    const char* Shown;    // the file the scene shows
    const char* Warning;  // empty: none
  };
  // Only floor, wall and fence exist here, so both doors fall back to the wall, and stairs and
  // rough ground to the floor.
  const TCase Cases[] = {{tpFence, "fence.gltf", ""},
                         {tpDoorOpen, "wall.gltf", "Chybí door_open.gltf, používám wall"},
                         {tpDoorClosed, "wall.gltf", "Chybí door_closed.gltf, používám wall"},
                         {tpStairs, "floor.gltf", "Chybí stairs.gltf, používám floor"},
                         {tpRough, "floor.gltf", "Chybí rough.gltf, používám floor"}};
  for (const TCase& C : Cases) {
    // A new collector for each case also covers the repeated request below, so a second warning
    // for the same piece would fail the count.
    TWarningCollector Warnings;
    tavrel::TTavrelScene* Scene = Models.ModelFor(C.Piece, 0);
    ASSERT_NE(Scene, nullptr);
    EXPECT_NE(Scene->Url().find(C.Shown), std::string::npos) << Scene->Url();
    EXPECT_EQ(Models.ModelFor(C.Piece, 0), Scene);
    EXPECT_EQ(Scene->Owner(), &Owner);
    EXPECT_FALSE(Scene->Pickable());
    ASSERT_EQ(Warnings.Items.size(), std::string(C.Warning).empty() ? 0u : 1u) << TerrainPieceFiles[C.Piece];
    if (!Warnings.Items.empty()) {
      EXPECT_EQ(Warnings.Items[0].Category, "Terrain");
      EXPECT_EQ(Warnings.Items[0].Message, C.Warning);
    }
  }
  // An out-of-range piece or variant gives null; valid variants are 0 to 3.
  EXPECT_EQ(Models.ModelFor(static_cast<TTerrainPiece>(8), 0), nullptr);
  EXPECT_EQ(Models.ModelFor(tpWall, 4), nullptr);
}

// The variants are clones with their own materials; asking for one first loads the tile.
TEST_F(GameTerrain, VariantsShadeClonesOfTheLoadedTile) {
  TViewsDataFolder Data;
  WriteTiles(Data, {"floor", "wall"});
  TTerrainModels Models(&Owner, 2);
  tavrel::TTavrelScene* SeeThrough = Models.ModelFor(tpWall, 2);
  // Read only after the variant request above, which is what fills slot 0 with the unshaded tile.
  tavrel::TTavrelScene* Loaded = Models.Tiles[tpWall][0];
  ASSERT_NE(Loaded, nullptr);
  EXPECT_NE(SeeThrough, Loaded);
  EXPECT_EQ(Models.ModelFor(tpWall, 0), Loaded);
  ASSERT_EQ(Materials(Loaded).size(), 1u);
  // Copied before the loop as the reference for every factor. The wall is the second file written,
  // hence red 0.3.
  const tavrel::TVector3 Base = Materials(Loaded)[0]->GetBaseColor();
  EXPECT_NEAR(Base.X, 0.3f, 1e-5f);

  struct TCase {
    int32_t Variant;
    float Factor, Transparency;
    bool Shadows;
  };
  // Variant 1 darkens red from 0.3 to 0.126 and variant 3 to 0.048, the latter also without a
  // shadow. Variant 2 keeps the colour and changes only transparency.
  const TCase Cases[] = {{0, 1, 0, true}, {1, 0.42f, 0, true}, {2, 1, 0.72f, true}, {3, 0.16f, 0, false}};
  for (const TCase& C : Cases) {
    tavrel::TTavrelScene* Scene = Models.ModelFor(tpWall, C.Variant);
    ASSERT_EQ(Materials(Scene).size(), 1u);
    tavrel::TPhysicalMaterialNode* M = Materials(Scene)[0];
    EXPECT_TRUE(tavrel::TVector3::Equals(M->GetBaseColor(), Base * C.Factor)) << C.Variant;
    EXPECT_FLOAT_EQ(M->GetTransparency(), C.Transparency);
    // Compares two booleans, so mode 3 must appear on variant 2 and on no other.
    EXPECT_EQ(AppearanceAlphaMode(Scene) == 3, C.Variant == 2);
    EXPECT_EQ(Scene->CastShadows(), C.Shadows) << C.Variant;
    EXPECT_FALSE(Scene->Pickable());
  }
  // Only walls cast shadows.
  EXPECT_FALSE(Models.ModelFor(tpFloor, 0)->CastShadows());
  EXPECT_FALSE(Models.ModelFor(tpFloor, 1)->CastShadows());
}

// A tile file that exists but cannot be read: one warning, an empty scene, and no exception.
TEST_F(GameTerrain, ABrokenTileWarnsOnceAndShowsNothing) {
  TViewsDataFolder Data;
  WriteTiles(Data, {"floor"});
  Data.Write("models/terrain/moderna/wall.gltf", "{\"asset\": broken");
  TTerrainModels Models(&Owner, 2);
  // Availability depends on the files being present, not on their content, so the broken wall
  // still counts.
  EXPECT_TRUE(Models.Available);
  TWarningCollector Warnings;
  tavrel::TTavrelScene* Wall = nullptr;
  EXPECT_NO_THROW(Wall = Models.ModelFor(tpWall, 0));
  ASSERT_NE(Wall, nullptr);
  EXPECT_EQ(Wall->RootNode(), nullptr);
  EXPECT_NO_THROW(Models.ModelFor(tpWall, 0));
  // A variant of the failed tile has no material to shade; it must neither throw nor warn again.
  EXPECT_NO_THROW(Models.ModelFor(tpWall, 1));
  ASSERT_EQ(Warnings.Items.size(), 1u);
  EXPECT_EQ(Warnings.Items[0].Category, "Terrain");
  EXPECT_EQ(Warnings.CountContaining("wall.gltf nejde načíst: "), 1) << Warnings.Items[0].Message;
  EXPECT_NE(Models.ModelFor(tpFloor, 0)->RootNode(), nullptr);
}

TEST_F(GameTerrain, OverlayTilesAreMadeOnFirstUse) {
  // Overlay tiles are plain boxes, so this test writes no tile files.
  TTerrainModels Models(&Owner, 0);
  EXPECT_EQ(Models.OverlayTile(4), nullptr);
  Models.SetOverlayColor(4, {0.25f, 0.85f, 0.4f}, 0.4f);
  tavrel::TTavrelBox* Tile = Models.OverlayTile(4);
  ASSERT_NE(Tile, nullptr);
  EXPECT_TRUE(tavrel::TVector3::PerfectlyEquals(Tile->Size(), {1, 0.02f, 1}));
  EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Tile->Color(), {0.25f, 0.85f, 0.4f, 0.4f}));
  EXPECT_EQ(Tile->Material(), tavrel::pmUnlit);
  EXPECT_FALSE(Tile->Pickable());
  EXPECT_FALSE(Tile->CastShadows());
  // Recolouring changes the existing box in place, so pointers already handed out stay valid.
  Models.SetOverlayColor(4, {1, 0, 0}, 1);
  EXPECT_EQ(Models.OverlayTile(4), Tile);
  EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Tile->Color(), {1, 0, 0, 1}));
  Models.SetOverlayColor(12, {1, 0, 0}, 1);
  Models.SetOverlayColor(-1, {1, 0, 0}, 1);
  EXPECT_EQ(Models.OverlayTile(12), nullptr);
  // Two colour changes and two rejected indices, 12 and -1, leave just the one box.
  EXPECT_EQ(Owner.ComponentCount(), 1);
}

}  // namespace
}  // namespace quillan
