/*
 * Checks that TObjectVisuals turns a battle's objects, windows, traps and rubble into the right
 * transforms, and rebuilds them only when it must. A test calls Make for the map and battle, adds
 * objects to the battle's layer, calls Build for the visuals and then Refresh, and reads the
 * resulting nodes back. Tests about fog call UseVision before Build and change what team 1 sees
 * through SetSeen. Refresh compares a key made of the layer's ChangeCount and what is seen, so a
 * test that writes an object's fields directly must raise the count itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/views/GameObjectsView.h"
#include "game/views/GameTerrain.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "transform/TavrelTransformDesign.h"

namespace quillan {
namespace {

using tavrel::TTavrelBox;
using tavrel::TTavrelTransform;
using tavrel::TVector3;
using test::GlbOf;
using test::QuadGltf;
using test::TViewsDataFolder;

constexpr float ObjectsPi = 3.14159265f;

// Compares each axis on its own, so the tolerance is a box and not a distance. A NaN in either
// vector gives false, because comparisons with NaN are false.
bool Near(const TVector3& A, const TVector3& B, float E = 1e-4f) {
  return std::fabs(A.X - B.X) <= E && std::fabs(A.Y - B.Y) <= E && std::fabs(A.Z - B.Z) <= E;
}

// The boxes among a transform's children, in order.
std::vector<TTavrelBox*> BoxesOf(const TTavrelTransform* T) {
  // A null transform gives an empty list, and children of other types are skipped, so an index
  // here counts boxes and can differ from the child's index in Items.
  std::vector<TTavrelBox*> R;
  if (T)
    for (int I = 0; I < T->Count(); ++I)
      if (auto* B = dynamic_cast<TTavrelBox*>(T->Items(I))) R.push_back(B);
  return R;
}

// A battle on a map of rows, without units, its object layer holding the definitions below;
// the visuals' owner with one root per floor.
class GameObjectsView : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterViewsServices(); }

  // Must run first: the battle keeps working on Map, and Layer, UseVision, SetSeen and Build reach
  // through Battle, which is null until then.
  void Make(std::initializer_list<std::string> Rows) {
    Map.LoadFromLines(test::LinesOf(Rows));
    Battle = std::make_unique<TBattle>(&Map);
    // The arguments after the id are footprint (X, Z), height, hit points, round and container. So
    // "bedna" is a container with 20 points, "stul" a plain piece with 10, and "sud" a round one
    // with 0.
    Layer().FurnitureDefs.push_back(Def("bedna", {0.8f, 0.5f}, 0.7f, 20, false, true));
    Layer().FurnitureDefs.push_back(Def("stul", {0.9f, 0.7f}, 0.8f, 10, false, false));
    Layer().FurnitureDefs.push_back(Def("sud", {0.6f, 0.6f}, 1.0f, 0, true, false));
    for (int32_t F = 0; F < Map.Floors; ++F) Roots.push_back(new TTavrelTransform(&Owner));
  }
  // Fog of war for team 1, nothing seen yet.
  void UseVision() {
    Battle->CreateVision();
    ASSERT_NE(Battle->Vision->TeamVision(1), nullptr);
  }
  // Sets one cell of the ground floor for team 1, and needs UseVision before it. Visible sets both
  // flags, explored only Explored, and hidden clears both. ChangeCount stays as it is, so a later
  // rebuild comes from the changed visibility alone.
  void SetSeen(int32_t X, int32_t Y, TVisibilityState V) {
    TTeamVision& T = *Battle->Vision->TeamVision(1);
    const auto I = static_cast<size_t>(Map.CellIndex(X, Y, 0));
    T.Visible[I] = V == vsVisible;
    T.Explored[I] = V != vsHidden;
  }
  // Without Models the visuals get no terrain tiles and window walls are plain boxes. Calling it
  // constructs the visuals anew from the current map and layer, so terrain and objects should be
  // in place before it.
  void Build(TTerrainModels* Models = nullptr) {
    Visuals = std::make_unique<TObjectVisuals>(&Owner, &Map, Battle.get(), Models, Roots, WallColor);
  }
  TObjectLayer& Layer() { return *Battle->Objects; }
  const TFurnitureDef* Furniture(const char* Id) { return Layer().FindFurnitureById(Id); }
  static std::unique_ptr<TFurnitureDef> Def(const char* Id, std::array<float, 2> Size, float Height, int32_t Hp,
                                            bool Round, bool Container) {
    auto D = std::make_unique<TFurnitureDef>();
    D->Id = Id;
    D->Size = Size;
    D->Height = Height;
    D->Hp = Hp;
    D->Round = Round;
    D->Container = Container;
    D->Color = {0.5f, 0.4f, 0.2f};
    return D;
  }

  // An arbitrary colour handed to the visuals, so that a test can tell a wall box painted with it
  // from the glass.
  const tavrel::TTavrelColor WallColor{0.3f, 0.31f, 0.36f, 1};
  // Members are destroyed from the last to the first: Visuals goes while the owner, the battle and
  // the map still exist, and the battle goes before the map it was given. Keep this order when
  // adding members.
  TGridMap Map;
  std::unique_ptr<TBattle> Battle;
  tavrel::TComponent Owner{nullptr};
  std::vector<TTavrelTransform*> Roots;
  std::unique_ptr<TObjectVisuals> Visuals;
};

// A piece with walls on both sides along X has its footprint's X and Z swapped: 0.8 by 0.5 becomes
// 0.5 by 0.8, while the height stays 0.7.
TEST_F(GameObjectsView, FurnitureBesideWallsEastAndWestTurnsAcross) {
  Make({".....", ".#.#.", ".#...", "....."});
  // Walls left and right; walls left, right and north: the piece keeps its footprint with one
  // north or south; out in the open too.
  Layer().AddObject(Furniture("bedna"), 2, 1, 0);
  Layer().AddObject(Furniture("bedna"), 2, 2, 0);
  // Puts a wall next to the second piece along the other axis. Its cell at X 3 is open, so it has
  // a wall on one side only along X and keeps 0.8 by 0.5. The terrain changes after the piece was
  // added but before Build.
  Map.SetTerrain(2, 3, 0, tkWall);
  Layer().AddObject(Furniture("bedna"), 4, 0, 0);
  Build();
  Visuals->Refresh();
  ASSERT_EQ(Visuals->ObjectNodes.size(), 3u);
  struct TCase {
    size_t Object;
    TVector3 Size;
  };
  const TCase Cases[] = {{0, {0.5f, 0.7f, 0.8f}}, {1, {0.8f, 0.7f, 0.5f}}, {2, {0.8f, 0.7f, 0.5f}}};
  for (const TCase& C : Cases) {
    TTavrelTransform* Node = Visuals->ObjectNodes[C.Object];
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(Node->Owner(), &Owner);
    EXPECT_EQ(Node->Parent(), Roots[0]);
    const TMapObject& O = *Layer().Objects[C.Object];
    EXPECT_TRUE(Near(Node->Translation(), GridToWorld(O.X, O.Y, 0)));
    const auto Boxes = BoxesOf(Node);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Near(Boxes[0]->Size(), C.Size)) << C.Object;
    // The box is centred at half its height less 0.05: 0.7 / 2 - 0.05 = 0.3. Its bottom therefore
    // lies 0.05 below the node's origin.
    EXPECT_TRUE(Near(Boxes[0]->Translation(), {0, 0.3f, 0}));
    EXPECT_FALSE(Boxes[0]->Pickable());
    EXPECT_FALSE(Boxes[0]->CastShadows());
  }
}

// A furniture model is sized to the definition's footprint and height, and turned across too.
TEST_F(GameObjectsView, FurnitureModelsAreSizedAndTurned) {
  TViewsDataFolder Data;
  Data.Write("models/furniture/bedna.glb", GlbOf(QuadGltf({-1, 0, -0.5f}, {1, 2, 0.5f})));
  // A valid glTF whose scene has no nodes, so its bounding box is empty and no scale can be
  // derived from it.
  Data.Write("models/furniture/sud.glb", GlbOf(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[]}]})"));
  Make({".....", ".#.#.", "....."});
  Layer().AddObject(Furniture("bedna"), 2, 1, 0);
  Layer().AddObject(Furniture("bedna"), 0, 2, 0);
  Layer().AddObject(Furniture("sud"), 4, 2, 0);
  Build();
  Visuals->Refresh();
  struct TCase {
    size_t Object;
    TVector3 Footprint;  // the world box of the visual
    bool Turned;
  };
  const TCase Cases[] = {{0, {0.5f, 0.7f, 0.8f}, true}, {1, {0.8f, 0.7f, 0.5f}, false}};
  for (const TCase& C : Cases) {
    TTavrelTransform* Node = Visuals->ObjectNodes[C.Object];
    ASSERT_EQ(Node->Count(), 1);
    auto* Model = dynamic_cast<tavrel::TTavrelScene*>(Node->Items(0));
    ASSERT_NE(Model, nullptr);
    EXPECT_TRUE(Model->Cache());
    EXPECT_FALSE(Model->Pickable());
    EXPECT_FALSE(Model->CastShadows());
    // The quad measures 2 x 2 x 1, so the scale is 0.8 / 2, 0.7 / 2 and 0.5 / 1. It is the same
    // for both pieces because it applies along the model's own axes, before the turn.
    EXPECT_TRUE(Near(Model->Scale(), {0.4f, 0.35f, 0.5f}));
    EXPECT_NEAR(Model->Translation().Y, -0.05f, 1e-6f);
    // W is the angle in radians: a quarter turn for the piece between two walls, none for the
    // other.
    EXPECT_NEAR(Model->Rotation().W, C.Turned ? ObjectsPi / 2 : 0, 1e-5f);
    // The node's box includes the child's scale and rotation, so this checks their combined
    // result. The looser tolerance leaves room for rounding in the rotation.
    EXPECT_TRUE(Near(Node->LocalBoundingBox().Size(), C.Footprint, 1e-3f)) << C.Object;
  }
  // A model without extent is dropped: the primitive cylinder stands in.
  TTavrelTransform* Barrel = Visuals->ObjectNodes[2];
  ASSERT_EQ(Barrel->Count(), 1);
  auto* Cylinder = dynamic_cast<tavrel::TTavrelCylinder*>(Barrel->Items(0));
  ASSERT_NE(Cylinder, nullptr);
  // The radius is half the 0.6 footprint, and the centre below is 1.0 / 2 - 0.05 = 0.45, the same
  // sinking as for the boxes.
  EXPECT_FLOAT_EQ(Cylinder->Radius(), 0.3f);
  EXPECT_FLOAT_EQ(Cylinder->Height(), 1.0f);
  EXPECT_TRUE(Near(Cylinder->Translation(), {0, 0.45f, 0}));
}

// A table without a model: a top and four legs, darkened by damage and by being only remembered.
TEST_F(GameObjectsView, ATableWithoutAModelShowsItsTopAndLegs) {
  Make({"....", "....", "...."});
  UseVision();
  TMapObject* Table = Layer().AddObject(Furniture("stul"), 1, 1, 0);
  Build();
  struct TCase {
    int32_t Hp;
    TVisibilityState Seen;
    float Shade;
  };
  // The shade is 0.55 + 0.45 * Hp / 10, with Hp held at 0 or above: 5 points give 0.775, while 0
  // and -3 both give 0.55. A remembered cell multiplies by 0.55 again, so 0 points give 0.3025.
  // The shade of the hidden case is not read.
  const TCase Cases[] = {{10, vsVisible, 1},        {0, vsVisible, 0.55f},   {0, vsExplored, 0.3025f},
                         {5, vsVisible, 0.775f},    {-3, vsVisible, 0.55f},  {10, vsHidden, 0}};
  for (const TCase& C : Cases) {
    Table->Hp = C.Hp;
    // Hp is written directly, which the key cannot notice. Without this, going from 10 to 0 points
    // while visible would leave the key unchanged and the old colours in place.
    ++Layer().ChangeCount;
    SetSeen(1, 1, C.Seen);
    Visuals->Refresh();
    // Fetched anew in each round, since a refresh with a changed key replaces the nodes.
    TTavrelTransform* Node = Visuals->ObjectNodes[0];
    EXPECT_EQ(Visuals->ObjectStates[0], C.Seen);
    if (C.Seen == vsHidden) {
      // A hidden object keeps its place in the list with a null node, so ObjectNodes and
      // ObjectStates stay in step with the layer's objects.
      EXPECT_EQ(Node, nullptr);
      continue;
    }
    const auto Boxes = BoxesOf(Node);
    ASSERT_EQ(Boxes.size(), 5u);
    EXPECT_TRUE(Near(Boxes[0]->Size(), {0.9f, 0.08f, 0.7f}));
    EXPECT_TRUE(Near(Boxes[0]->Translation(), {0, 0.76f, 0}));
    EXPECT_TRUE(Near(Boxes[1]->Size(), {0.07f, 0.72f, 0.07f}));
    // The leg's centre is 0.06 inside the table's edge: 0.9 / 2 - 0.06 = 0.39 along X and 0.7 / 2
    // - 0.06 = 0.29 along Z.
    EXPECT_TRUE(Near(Boxes[1]->Translation(), {-0.39f, 0.31f, -0.29f}));
    EXPECT_TRUE(Near(Boxes[4]->Translation(), {0.39f, 0.31f, 0.29f}));
    for (TTavrelBox* B : Boxes) {
      const tavrel::TTavrelColor Color = B->Color();
      EXPECT_NEAR(Color.X, 0.5f * C.Shade, 1e-5f) << C.Hp << " " << C.Seen;
      EXPECT_NEAR(Color.Z, 0.2f * C.Shade, 1e-5f);
      // Darkening scales the colour channels only; alpha must stay 1 or the table would turn
      // translucent.
      EXPECT_EQ(Color.W, 1);
    }
  }
}

TEST_F(GameObjectsView, APileShowsAtMostThreeItemsAndAnOpenedChestItsLid) {
  const TItemDef* Sword = test::FixtureDB().FindItem("mec");
  ASSERT_NE(Sword, nullptr);
  TViewsDataFolder Data;
  // A model reaching below the ground is lifted onto it.
  Data.Write("models/items/mec.glb", GlbOf(QuadGltf({-0.3f, -0.2f, -0.05f}, {0.3f, 0.1f, 0.05f})));
  Make({"....", "...."});
  TMapObject* Pile = Layer().GetOrCreatePile(1, 1, 0, "");
  // Five items without a definition, so none has a model: three are drawn as boxes and the rest is
  // hinted at by the sack.
  for (int I = 0; I < 5; ++I) Pile->Items.push_back(std::make_unique<TInventoryItem>());
  TMapObject* Swords = Layer().GetOrCreatePile(2, 0, 0, "");
  Swords->Items.push_back(TInventoryItem::CreateFor(Sword, 1, false));
  Swords->Items.push_back(std::make_unique<TInventoryItem>());
  TMapObject* Chest = Layer().AddObject(Furniture("bedna"), 3, 1, 0);
  Chest->Opened = true;
  Build();
  Visuals->Refresh();

  // Three item boxes and the sack.
  const auto Boxes = BoxesOf(Visuals->ObjectNodes[0]);
  ASSERT_EQ(Boxes.size(), 4u);
  for (size_t I = 0; I < 3; ++I) {
    const float F = static_cast<float>(I);
    EXPECT_TRUE(Near(Boxes[I]->Size(), {0.28f, 0.06f, 0.08f}));
    // Items are laid out along a diagonal: the third is at X 0.12 * 2 - 0.15 = 0.09 and Z 0.08 * 2
    // - 0.12 = 0.04.
    EXPECT_TRUE(Near(Boxes[I]->Translation(), {0.12f * F - 0.15f, 0.04f, 0.08f * F - 0.12f}));
    EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Boxes[I]->Color(), PileItemColor));
  }
  EXPECT_TRUE(Near(Boxes[3]->Size(), {0.34f, 0.16f, 0.28f}));
  EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Boxes[3]->Color(), PileSackColor));

  // The sword's model, turned and lifted, then a box for the item without one; no sack.
  TTavrelTransform* Node = Visuals->ObjectNodes[1];
  ASSERT_EQ(Node->Count(), 2);
  auto* Model = dynamic_cast<tavrel::TTavrelScene*>(Node->Items(0));
  ASSERT_NE(Model, nullptr);
  // The quad's lowest point is at -0.2, so the model is raised by 0.2. X and Z are those of the
  // first place in a pile.
  EXPECT_TRUE(Near(Model->Translation(), {-0.18f, 0.2f, -0.12f}));
  EXPECT_TRUE(Near(TVector3{Model->Rotation().X, Model->Rotation().Y, Model->Rotation().Z}, {0, 1, 0}));
  // The angle is compared as stored: 14 radians is more than two full turns and is not reduced.
  EXPECT_NEAR(Model->Rotation().W, 14.0f, 1e-4f);
  EXPECT_NE(dynamic_cast<TTavrelBox*>(Node->Items(1)), nullptr);

  // The opened chest's inner lid.
  const auto ChestBoxes = BoxesOf(Visuals->ObjectNodes[2]);
  ASSERT_EQ(ChestBoxes.size(), 2u);
  // The lid covers 0.8 of the footprint each way: 0.8 * 0.8 = 0.64 and 0.5 * 0.8 = 0.4.
  EXPECT_TRUE(Near(ChestBoxes[1]->Size(), {0.64f, 0.03f, 0.4f}));
  EXPECT_TRUE(Near(ChestBoxes[1]->Translation(), {0, 0.68f, 0}));
  EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(ChestBoxes[1]->Color(), OpenedContainerColor));
}

// Windows: the wall around the opening, its jambs and pane; a broken window loses the pane.
TEST_F(GameObjectsView, WindowsAndSlitsAndABrokenPane) {
  Make({"#%#.", "...:", "...#"});
  Build();
  // WindowRoots and GlassRoots are indexed by map cell, not by the order of the windows. Build
  // fills them, so the shapes can be checked before the first Refresh.
  const int32_t Window = Map.CellIndex(1, 0, 0), Slit = Map.CellIndex(3, 1, 0);
  TTavrelTransform* Root = Visuals->WindowRoots[static_cast<size_t>(Window)];
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->Parent(), Roots[0]);
  EXPECT_TRUE(Near(Root->Translation(), {1, 0, 0}));
  // The wall runs along X: below, above, then the two jambs.
  const auto Boxes = BoxesOf(Root);
  ASSERT_EQ(Boxes.size(), 4u);
  // Part below, opening and part above add up to a wall 2 high: 0.9 + 1 + 0.1 here, and 1.15 +
  // 0.45 + 0.4 for the slit.
  EXPECT_TRUE(Near(Boxes[0]->Size(), {1, 0.9f, 1}));
  EXPECT_TRUE(Near(Boxes[0]->Translation(), {0, 0.4f, 0}));
  EXPECT_TRUE(Near(Boxes[1]->Size(), {1, 0.1f, 1}));
  EXPECT_TRUE(Near(Boxes[1]->Translation(), {0, 1.9f, 0}));
  EXPECT_TRUE(Near(Boxes[2]->Size(), {0.16f, 1, 1}));
  EXPECT_TRUE(Near(Boxes[2]->Translation(), {-0.42f, 1.4f, 0}));
  EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Boxes[2]->Color(), WallColor));
  TTavrelTransform* Glass = Visuals->GlassRoots[static_cast<size_t>(Window)];
  ASSERT_NE(Glass, nullptr);
  const auto Pane = BoxesOf(Glass);
  ASSERT_EQ(Pane.size(), 1u);
  // The jambs of 0.16 leave 0.68 between them, so a pane 0.7 wide reaches 0.01 into each.
  EXPECT_TRUE(Near(Pane[0]->Size(), {0.7f, 1, 0.04f}));
  EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Pane[0]->Color(), WindowGlassColor));

  // The slit runs along Z (nothing beside it on its row): jambs and the two inner blocks, no glass.
  const auto SlitBoxes = BoxesOf(Visuals->WindowRoots[static_cast<size_t>(Slit)]);
  ASSERT_EQ(SlitBoxes.size(), 6u);
  EXPECT_TRUE(Near(SlitBoxes[0]->Size(), {1, 1.15f, 1}));
  EXPECT_TRUE(Near(SlitBoxes[1]->Size(), {1, 0.4f, 1}));
  EXPECT_TRUE(Near(SlitBoxes[2]->Size(), {1, 0.45f, 0.16f}));
  EXPECT_TRUE(Near(SlitBoxes[2]->Translation(), {0, 1.375f, -0.42f}));
  EXPECT_TRUE(Near(SlitBoxes[4]->Size(), {1, 0.45f, 0.3f}));
  // A block 0.3 deep centred at 0.25 spans 0.1 to 0.4, which leaves 0.1 open on its side of the
  // cell's centre.
  EXPECT_TRUE(Near(SlitBoxes[5]->Translation(), {0, 1.375f, 0.25f}));
  EXPECT_EQ(Visuals->GlassRoots[static_cast<size_t>(Slit)], nullptr);

  Visuals->Refresh();
  EXPECT_TRUE(Glass->Exists());
  Battle->BreakWindow(1, 0, 0);
  Visuals->Refresh();
  // Breaking takes the pane out through Exists and does not free it, so the pointer taken earlier
  // can still be asked.
  EXPECT_FALSE(Glass->Exists());
  EXPECT_TRUE(Root->Exists());
  EXPECT_EQ(BoxesOf(Root).size(), 4u);
}

// With terrain tiles the wall around a window is the wall tile, dimmed while only remembered; a
// window nobody saw is hidden unless a cell beside it was seen.
TEST_F(GameObjectsView, WindowWallsFollowTheFog) {
  TViewsDataFolder Data;
  for (const char* F : {"floor", "wall"})
    Data.Write(std::string("models/terrain/moderna/") + F + ".gltf", QuadGltf({-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}));
  Make({"#%#..", ".....", ".....", "....."});
  UseVision();
  TTerrainModels Models(&Owner, 2);
  Build(&Models);
  const int32_t Window = Map.CellIndex(1, 0, 0);
  // Only the parts below and above the opening are references to the wall tile, in that order.
  ASSERT_EQ(Visuals->WallPieces.size(), 2u);
  tavrel::TTavrelTransformReference* Below = Visuals->WallPieces[0];
  EXPECT_EQ(Below->Tag(), Window);
  // The tile is 2 high, so 0.45 gives the 0.9 below the opening, and 0.05 gives the 0.1 above it.
  EXPECT_TRUE(Near(Below->Scale(), {1, 0.45f, 1}));
  EXPECT_TRUE(Near(Visuals->WallPieces[1]->Translation(), {0, 1.9f, 0}));
  EXPECT_TRUE(Near(Visuals->WallPieces[1]->Scale(), {1, 0.05f, 1}));
  TTavrelTransform* Root = Visuals->WindowRoots[static_cast<size_t>(Window)];
  struct TCase {
    TVisibilityState Window, Beside;
    bool Exists;
    int32_t Variant;
  };
  // The variant follows the window's own cell: 0 while it is visible and 1 otherwise, even when
  // the other cell is visible. The other cell matters only for whether a hidden window exists at
  // all.
  const TCase Cases[] = {{vsHidden, vsHidden, false, 1},   {vsHidden, vsExplored, true, 1},
                         {vsVisible, vsVisible, true, 0},   {vsExplored, vsVisible, true, 1},
                         {vsVisible, vsHidden, true, 0}};
  for (const TCase& C : Cases) {
    SetSeen(1, 0, C.Window);
    SetSeen(3, 1, C.Beside);
    Visuals->Refresh();
    EXPECT_EQ(Root->Exists(), C.Exists) << C.Window << C.Beside;
    for (tavrel::TTavrelTransformReference* Piece : Visuals->WallPieces)
      EXPECT_EQ(Piece->Reference(), Models.ModelFor(tpWall, C.Variant)) << C.Window << C.Beside;
  }
}

// An era folder without tiles: the window walls are boxes, and the fog's changes load no tile.
TEST_F(GameObjectsView, WindowWallsWithoutTilesLoadNone) {
  TViewsDataFolder Data;
  Make({"#%#..", ".....", ".....", "....."});
  UseVision();
  TTerrainModels Models(&Owner, 2);
  ASSERT_FALSE(Models.Available);
  Build(&Models);
  EXPECT_TRUE(Visuals->WallPieces.empty());
  TTavrelTransform* Root = Visuals->WindowRoots[static_cast<size_t>(Map.CellIndex(1, 0, 0))];
  // Going to remembered and back would switch the tile variant twice, which is when a tile could
  // be loaded by mistake.
  for (const TVisibilityState V : {vsVisible, vsExplored, vsVisible}) {
    SetSeen(1, 0, V);
    Visuals->Refresh();
    EXPECT_TRUE(Root->Exists());
    EXPECT_EQ(BoxesOf(Root).size(), 4u);
  }
  for (const auto& Variants : Models.Tiles)
    for (const tavrel::TTavrelScene* Tile : Variants) EXPECT_EQ(Tile, nullptr);
}

TEST_F(GameObjectsView, TrapMarkersOnlyForTheViewingTeam) {
  Make({"..+.", "....", "...."});
  // This local hides the fixture's Def function for the rest of the test.
  TTrapDef Def;
  Def.Id = "jama";
  Layer().AddObject(Furniture("bedna"), 3, 2, 0);
  TTrap* Floor = Layer().AddTrapAt(&Def, 1, 1, 0);
  TTrap* Door = Layer().AddTrapAt(&Def, 2, 0, 0);
  TTrap* Chest = Layer().AddTrapAt(&Def, 3, 2, 0);
  TTrap* Disarmed = Layer().AddTrapAt(&Def, 0, 2, 0);
  // Known to team 2 only, so the first refresh must show team 1 no marker at all.
  for (TTrap* T : {Floor, Door, Chest, Disarmed}) T->MarkKnown(2);
  Disarmed->Armed = false;
  Build();
  Visuals->Refresh();
  EXPECT_EQ(Visuals->FloorExtras[0]->Count(), 0);

  for (TTrap* T : {Floor, Door, Chest, Disarmed}) T->MarkKnown(1);
  // Raises the key's count so that the second refresh rebuilds the markers.
  ++Layer().ChangeCount;
  Visuals->Refresh();
  TTavrelTransform* Extras = Visuals->FloorExtras[0];
  ASSERT_EQ(Extras->Count(), 3);
  // Markers come in the order the traps were added: open floor, door, chest. The disarmed trap has
  // none, though team 1 knows it.
  const float Heights[3] = {0.03f, 1.9f, 1.05f};
  for (int I = 0; I < 3; ++I) {
    TTavrelTransform* Marker = Extras->Items(I);
    // The two crossed bars are turned by 45 degrees, so they show as an X on the cell.
    EXPECT_NEAR(Marker->Rotation().W, ObjectsPi / 4, 1e-6f);
    const auto Boxes = BoxesOf(Marker);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(Near(Boxes[0]->Size(), {0.7f, 0.03f, 0.12f}));
    EXPECT_TRUE(Near(Boxes[1]->Size(), {0.12f, 0.03f, 0.7f}));
    EXPECT_NEAR(Boxes[0]->Translation().Y, Heights[I], 1e-6f);
    EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Boxes[0]->Color(), TrapMarkerColor));
  }
}

// An unchanged key rebuilds nothing; a change of the layer or of what is seen rebuilds.
TEST_F(GameObjectsView, AnUnchangedKeyTouchesNoTransform) {
  Make({".....", ".....", "....."});
  UseVision();
  for (int32_t X = 0; X < 5; ++X) SetSeen(X, 1, vsVisible);
  TMapObject* Crate = Layer().AddObject(Furniture("bedna"), 1, 1, 0);
  Layer().AddObject(Furniture("stul"), 3, 1, 0);
  Layer().GetOrCreatePile(4, 1, 0, "")->Items.push_back(std::make_unique<TInventoryItem>());
  Build();
  Visuals->Refresh();
  const std::vector<TTavrelTransform*> Nodes = Visuals->ObjectNodes;
  const std::vector<TTavrelTransform*> Extras = Visuals->FloorExtras;
  const int32_t Components = Owner.ComponentCount();
  // The key is the change count, then one letter for each object: three visible ones give "ccc".
  EXPECT_EQ(Visuals->StateKey, std::to_string(Layer().ChangeCount) + "ccc");
  Visuals->Refresh();
  EXPECT_EQ(Visuals->ObjectNodes, Nodes);
  EXPECT_EQ(Visuals->FloorExtras, Extras);
  EXPECT_EQ(Owner.ComponentCount(), Components);

  // The crate destroyed: rubble (four boxes) on its cell, the others built anew.
  Layer().DestroyObject(Crate);
  Visuals->Refresh();
  // Two objects are left, and the rubble adds a capital letter after theirs.
  EXPECT_EQ(Visuals->StateKey, std::to_string(Layer().ChangeCount) + "ccC");
  ASSERT_EQ(Visuals->ObjectNodes.size(), 2u);
  ASSERT_EQ(Visuals->FloorExtras[0]->Count(), 1);
  TTavrelTransform* Rubble = Visuals->FloorExtras[0]->Items(0);
  EXPECT_TRUE(Near(Rubble->Translation(), {1, 0, 1}));
  const auto Boxes = BoxesOf(Rubble);
  ASSERT_EQ(Boxes.size(), 4u);
  EXPECT_TRUE(Near(Boxes[3]->Translation(), {0.2f, 0.13f, 0.2f}));
  EXPECT_TRUE(Near(Boxes[3]->Size(), {0.18f, 0.08f, 0.27f}));
  EXPECT_TRUE(tavrel::TVector4::PerfectlyEquals(Boxes[3]->Color(), RubbleColor));
  // Old visuals and their shapes are gone: what the owner holds is what is shown.
  EXPECT_EQ(Owner.ComponentCount(), Components - 2 + 5);

  // Rubble and the pile out of sight; the table's cell only remembered.
  SetSeen(1, 1, vsHidden);
  SetSeen(4, 1, vsHidden);
  SetSeen(3, 1, vsExplored);
  Visuals->Refresh();
  EXPECT_EQ(Visuals->FloorExtras[0]->Count(), 0);
  // With the crate gone the table is object 0 and the pile object 1.
  EXPECT_EQ(Visuals->ObjectNodes[1], nullptr);
  ASSERT_NE(Visuals->ObjectNodes[0], nullptr);
  EXPECT_EQ(Visuals->ObjectStates[0], vsExplored);
}

}  // namespace
}  // namespace quillan
