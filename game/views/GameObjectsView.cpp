/*
 * Keeps the scene nodes of windows, furniture, item piles, rubble and known traps in step with the
 * battle. The constructor records the starting cell kinds and builds the windows once; after that
 * Refresh does the updating. It adjusts the windows in place, then packs the object layer's change
 * count and the visibilities of objects and rubble into a text key, and a key that differs from
 * the last one rebuilds everything but the windows. Nodes hang below the floor roots but belong to
 * Owner, so they are replaced by freeing them through FreeVisual.
 */
#include "game/views/GameObjectsView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <utility>

#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "game/views/GameTerrain.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "transform/TavrelTransform.h"
#include "transform/TavrelTransformDesign.h"

namespace quillan {

using tavrel::TTavrelBox;
using tavrel::TTavrelColor;
using tavrel::TTavrelScene;
using tavrel::TTavrelTransform;
using tavrel::TVector3;

namespace {

constexpr float HalfPi = 1.5707963f;
constexpr float QuarterPi = 0.78539816f;

// The kinds beside which a window's wall runs.
bool RunsBeside(TTerrainKind Kind) {
  switch (Kind) {
    case tkWall:
    case tkDoorClosed:
    case tkDoorOpen:
    case tkWindow:
    case tkWindowBroken:
    case tkSlit:
      return true;
    default:
      return false;
  }
}

bool IsWindowKind(TTerrainKind Kind) { return Kind == tkWindow || Kind == tkWindowBroken || Kind == tkSlit; }

// The values furniture without a definition is shown with.
const TFurnitureDef& DefaultFurniture() {
  static const TFurnitureDef Default;
  return Default;
}

}  // namespace

TObjectVisuals::TObjectVisuals(tavrel::TComponent* AOwner, TGridMap* AMap, TBattle* ABattle,
                               TTerrainModels* ATerrainModels, const std::vector<TTavrelTransform*>& AFloorRoots,
                               const TTavrelColor& AWallColor)
    : Owner(AOwner), Map(AMap), Battle(ABattle), TerrainModels(ATerrainModels), FloorRoots(AFloorRoots),
      WallColor(AWallColor) {
  // Without a map there are no floors and no nodes, and Refresh returns at once. The roots passed
  // in are cut or padded with null to the floor count, so each level of the map has an entry;
  // nodes made for a null root stay unattached.
  const int32_t Floors = Map ? Map->Floors : 0;
  FloorRoots.resize(static_cast<size_t>(Floors), nullptr);
  FloorExtras.assign(static_cast<size_t>(Floors), nullptr);
  if (!Map) return;
  const size_t N = Map->Cells.size();
  InitialKinds.resize(N);
  for (size_t I = 0; I < N; ++I) {
    // This snapshot tells rubble from ground that was rough all along, so it has to be taken
    // before floor cells start to break.
    InitialKinds[I] = Map->Cells[I].Kind;
    if (InitialKinds[I] == tkFloor) FInitialFloorCells.push_back(static_cast<int32_t>(I));
  }
  WindowRoots.assign(N, nullptr);
  GlassRoots.assign(N, nullptr);
  WindowDimmed.assign(N, 0);
  // Comes last, as BuildWindow writes into the arrays sized above. The dimmed flags start at 0 to
  // match tile variant 0, with which the wall pieces are built.
  BuildWindows();
}

// ---------------------------------------------------------------------------------------------
// Shapes

TTavrelTransform* TObjectVisuals::NewTransform(TTavrelTransform* Parent, const TVector3& Position) {
  auto* T = new TTavrelTransform(Owner);
  T->SetTranslation(Position);
  if (Parent) Parent->Add(T);
  return T;
}

TTavrelBox* TObjectVisuals::MakeBox(TTavrelTransform* Parent, const TVector3& Position, const TVector3& Size,
                                    const TTavrelColor& Color) {
  auto* Box = new TTavrelBox(Owner);
  Box->SetSize(Size);
  Box->SetTranslation(Position);
  Box->SetColor(Color);
  Box->SetCastShadows(false);
  Box->SetPickable(false);
  if (Parent) Parent->Add(Box);
  return Box;
}

// Frees the subtree from the leaves up and clears the caller's pointer, so a slot already freed or
// never filled may be passed again.
void TObjectVisuals::FreeVisual(TTavrelTransform*& Node) {
  if (!Node) return;
  // Children of another owner (the inner scenes of primitives, shared tiles) are not ours.
  for (int I = Node->Count() - 1; I >= 0; --I) {
    // The list can shrink while children are freed: counting down keeps the remaining indices
    // valid, and this check covers the loss of more than one entry.
    if (I >= Node->Count()) continue;
    TTavrelTransform* Child = Node->Items(I);
    if (Child && Child->Owner() == Owner) FreeVisual(Child);
  }
  delete Node;
  Node = nullptr;
}

// Returns an unattached scene that the caller must add to a node or delete, or null, for which the
// callers draw plain shapes. A missing file gives null silently and is looked up again next time;
// one that fails to load is remembered in FFailedModels, so it is tried and logged once.
TTavrelScene* TObjectVisuals::LoadModel(const std::string& Url) {
  if (FFailedModels.count(Url) || tavrel::UriExists(Url) == tavrel::uxMissing) return nullptr;
  auto* Scene = new TTavrelScene(Owner);
  Scene->SetCache(true);
  Scene->SetPickable(false);
  Scene->SetCastShadows(false);
  try {
    Scene->Load(Url);
  } catch (const std::exception& E) {
    delete Scene;
    FFailedModels.insert(Url);
    tavrel::LogWarning("Objects", tavrel::UrlForDisplay(Url) + " nejde načíst: " + E.what());
    return nullptr;
  }
  return Scene;
}

// ---------------------------------------------------------------------------------------------
// Windows

void TObjectVisuals::BuildWindows() {
  for (int32_t F = 0; F < Map->Floors; ++F)
    for (int32_t Y = 0; Y < Map->Height; ++Y)
      for (int32_t X = 0; X < Map->Width; ++X)
        if (IsWindowKind(Map->Cell(X, Y, F).Kind)) BuildWindow(X, Y, F);
}

// Fills one cell of a wall 2 high around an opening: wall below and above, posts at the sides, and
// glass unless it is a slit. A window is open from 0.9 to 1.9, a slit from 1.15 to 1.6.
void TObjectVisuals::BuildWindow(int32_t X, int32_t Y, int32_t Floor) {
  const int32_t Index = Map->CellIndex(X, Y, Floor);
  const TTerrainKind Kind = Map->Cell(X, Y, Floor).Kind;
  const bool Slit = Kind == tkSlit;
  const float Bottom = Slit ? 1.15f : 0.9f, Top = Slit ? 1.6f : 1.9f;
  const float Height = Top - Bottom, Middle = (Bottom + Top) / 2;
  TTavrelTransform* Root = NewTransform(FloorRoots[static_cast<size_t>(Floor)], GridToWorld(X, Y, Floor));
  WindowRoots[static_cast<size_t>(Index)] = Root;
  FWindowCells.push_back(Index);

  // The wall below and above the opening.
  const bool Tiles = TerrainModels && TerrainModels->Available;
  const std::pair<float, float> Segments[2] = {{0.0f, Bottom}, {Top, 2.0f}};
  for (const auto& [From, To] : Segments) {
    if (To - From <= 0) continue;
    if (Tiles) {
      auto* Piece = new tavrel::TTavrelTransformReference(Owner);
      Piece->SetReference(TerrainModels->ModelFor(tpWall, 0));
      // The tile is squeezed to the segment's share of the 2 high wall: for 0 to 0.9 the scale is
      // 0.45. The tag set below is how RefreshWindows finds the pieces of a cell.
      Piece->SetScale({1, (To - From) / 2, 1});
      Piece->SetTranslation({0, From, 0});
      Piece->SetTag(Index);
      Root->Add(Piece);
      WallPieces.push_back(Piece);
    } else {
      MakeBox(Root, {0, (From + To) / 2 - 0.05f, 0}, {1, To - From, 1}, WallColor);
    }
  }

  // Boxes placed along the run of the wall: an offset and a length along it, a depth across.
  const bool AlongX = RunsBeside(Map->KindAt(X - 1, Y, Floor)) || RunsBeside(Map->KindAt(X + 1, Y, Floor));
  // The run follows x when a wall-like cell lies on either side in x, and otherwise z, even for a
  // window without such a neighbour.
  const auto AlongRun = [this, AlongX, Height, Middle](TTavrelTransform* Parent, float Offset, float Length,
                                                       float Depth, const TTavrelColor& Color) {
    if (AlongX)
      MakeBox(Parent, {Offset, Middle, 0}, {Length, Height, Depth}, Color);
    else
      MakeBox(Parent, {0, Middle, Offset}, {Depth, Height, Length}, Color);
  };
  for (const float Side : {-1.0f, 1.0f}) AlongRun(Root, Side * 0.42f, 0.16f, 1.0f, WallColor);
  if (Slit) {
    // These fill 0.1 to 0.4 on each side of the centre and overlap the posts, which begin at 0.34,
    // so the slit is 0.2 wide.
    for (const float Side : {-1.0f, 1.0f}) AlongRun(Root, Side * 0.25f, 0.3f, 1.0f, WallColor);
  } else {
    TTavrelTransform* Glass = NewTransform(Root, {0, 0, 0});
    GlassRoots[static_cast<size_t>(Index)] = Glass;
    AlongRun(Glass, 0, 0.7f, 0.04f, WindowGlassColor);
    Glass->SetExists(Kind == tkWindow);
  }
}

void TObjectVisuals::RefreshWindows() {
  const size_t CellCount = Map->Cells.size();
  for (const int32_t Index : FWindowCells) {
    if (static_cast<size_t>(Index) >= CellCount) continue;
    const TGridPoint P = Map->CellPoint(Index);
    const TVisibilityState V = Battle ? Battle->CellVisibility(P.X, P.Y, P.Floor) : vsVisible;
    TTavrelTransform* Root = WindowRoots[static_cast<size_t>(Index)];
    // A window's own cell may be hidden while a neighbouring one is seen; the window then still
    // shows, with its wall tiles in the dimmed variant.
    const bool Seen = V != vsHidden || (Battle && Battle->CellOrNeighbourVisibility(P.X, P.Y, P.Floor));
    if (Root) Root->SetExists(Seen);
    if (TTavrelTransform* Glass = GlassRoots[static_cast<size_t>(Index)])
      Glass->SetExists(Map->Cells[static_cast<size_t>(Index)].Kind == tkWindow);
    // A hidden cell counts as remembered.
    const uint8_t Dimmed = V != vsVisible ? 1 : 0;
    if (Dimmed == WindowDimmed[static_cast<size_t>(Index)]) continue;
    WindowDimmed[static_cast<size_t>(Index)] = Dimmed;
    // Without the era's tiles the walls are boxes: no tile to switch, none to load.
    if (!TerrainModels || !TerrainModels->Available) continue;
    TTavrelScene* Tile = TerrainModels->ModelFor(tpWall, Dimmed ? 1 : 0);
    for (tavrel::TTavrelTransformReference* Piece : WallPieces)
      if (Piece->Tag() == Index) Piece->SetReference(Tile);
  }
}

// ---------------------------------------------------------------------------------------------
// The key and the rebuilds

void TObjectVisuals::BuildKey() {
  FKey.clear();
  const TObjectLayer* Layer = Battle ? Battle->Objects.get() : nullptr;
  char Digits[16];
  const auto End = std::to_chars(Digits, Digits + sizeof(Digits), Layer ? Layer->ChangeCount : 0).ptr;
  FKey.append(Digits, End);
  FKeyObjectsAt = FKey.size();
  if (Layer)
    for (const auto& Object : Layer->Objects)
      FKey.push_back(static_cast<char>('a' + Battle->CellVisibility(Object->X, Object->Y, Object->Level)));
  // Rubble: the cells that were floor at the start (in index order) and are rough now.
  const size_t N = Map->Cells.size();
  for (const int32_t I : FInitialFloorCells) {
    if (static_cast<size_t>(I) >= N || Map->Cells[static_cast<size_t>(I)].Kind != tkRough) continue;
    const TGridPoint P = Map->CellPoint(I);
    FKey.push_back(static_cast<char>('A' + (Battle ? Battle->CellVisibility(P.X, P.Y, P.Floor) : vsVisible)));
  }
}

void TObjectVisuals::Refresh() {
  if (!Map) return;
  RefreshWindows();
  // Must come before the comparison and RebuildAll, which both read the objects' visibilities out
  // of FKey instead of asking the battle again.
  BuildKey();
  const TObjectLayer* Layer = Battle ? Battle->Objects.get() : nullptr;
  const size_t Count = Layer ? Layer->Objects.size() : 0;
  if (FKey == StateKey && ObjectNodes.size() == Count) {
    for (size_t I = 0; I < Count; ++I) {
      const auto V = static_cast<TVisibilityState>(FKey[FKeyObjectsAt + I] - 'a');
      if (V == ObjectStates[I]) continue;
      FreeVisual(ObjectNodes[I]);
      ObjectStates[I] = V;
      ObjectNodes[I] = BuildObjectVisual(*Layer->Objects[I], V);
    }
    return;
  }
  StateKey = FKey;
  RebuildAll();
}

void TObjectVisuals::RebuildAll() {
  for (size_t F = 0; F < FloorExtras.size(); ++F) {
    // Rubble heaps and trap markers hang below this node, so freeing it clears them together;
    // BuildRubble and BuildTraps need the new one in place.
    FreeVisual(FloorExtras[F]);
    FloorExtras[F] = NewTransform(FloorRoots[F], {0, 0, 0});
  }
  // Has to happen before the array is reset: the nodes belong to Owner, and dropping the pointers
  // alone would leave the old visuals in the scene.
  for (TTavrelTransform*& Node : ObjectNodes) FreeVisual(Node);
  const TObjectLayer* Layer = Battle ? Battle->Objects.get() : nullptr;
  const size_t Count = Layer ? Layer->Objects.size() : 0;
  ObjectNodes.assign(Count, nullptr);
  ObjectStates.assign(Count, vsHidden);
  for (size_t I = 0; I < Count; ++I) {
    const auto V = static_cast<TVisibilityState>(FKey[FKeyObjectsAt + I] - 'a');
    ObjectStates[I] = V;
    ObjectNodes[I] = BuildObjectVisual(*Layer->Objects[I], V);
  }
  for (int32_t F = 0; F < static_cast<int32_t>(FloorExtras.size()); ++F) BuildRubble(F);
  BuildTraps();
}

void TObjectVisuals::BuildRubble(int32_t Floor) {
  for (int32_t Y = 0; Y < Map->Height; ++Y)
    for (int32_t X = 0; X < Map->Width; ++X) {
      const auto I = static_cast<size_t>(Map->CellIndex(X, Y, Floor));
      if (I >= InitialKinds.size() || InitialKinds[I] != tkFloor || Map->Cells[I].Kind != tkRough) continue;
      if (Battle && Battle->CellVisibility(X, Y, Floor) == vsHidden) continue;
      TTavrelTransform* Heap = NewTransform(FloorExtras[static_cast<size_t>(Floor)], GridToWorld(X, Y, Floor));
      for (int32_t K = 0; K < 4; ++K) {
        // K runs over a 2 x 2 pattern, each box higher, narrower and deeper than the one before: K
        // = 3 sits at (0.2, 0.13, 0.2) and measures 0.18 x 0.08 x 0.27.
        const float Kf = static_cast<float>(K);
        MakeBox(Heap, {static_cast<float>(K % 2) * 0.45f - 0.25f, 0.04f + 0.03f * Kf, static_cast<float>(K / 2) * 0.4f - 0.2f},
                {0.3f - 0.04f * Kf, 0.08f, 0.18f + 0.03f * Kf}, RubbleColor);
      }
    }
}

void TObjectVisuals::BuildTraps() {
  const TObjectLayer* Layer = Battle ? Battle->Objects.get() : nullptr;
  if (!Layer) return;
  for (const auto& Trap : Layer->Traps) {
    // Armed traps that the viewing team does not know stay unmarked, or the markers would betray
    // them.
    if (!Trap->Armed || !Trap->IsKnownBy(Battle->ViewTeam)) continue;
    if (Trap->Level < 0 || Trap->Level >= Map->Floors) continue;
    if (Battle->CellVisibility(Trap->X, Trap->Y, Trap->Level) == vsHidden) continue;
    TTavrelTransform* Marker =
        NewTransform(FloorExtras[static_cast<size_t>(Trap->Level)], GridToWorld(Trap->X, Trap->Y, Trap->Level));
    Marker->SetRotation({0, 1, 0, QuarterPi});
    const float H = Trap->Place == tplFloor ? 0.03f : (Trap->Place == tplDoor ? 1.9f : 1.05f);
    MakeBox(Marker, {0, H, 0}, {0.7f, 0.03f, 0.12f}, TrapMarkerColor);
    MakeBox(Marker, {0, H, 0}, {0.12f, 0.03f, 0.7f}, TrapMarkerColor);
  }
}

// ---------------------------------------------------------------------------------------------
// One object

TTavrelTransform* TObjectVisuals::BuildObjectVisual(const TMapObject& Object, TVisibilityState V) {
  // Null is a normal result: an object has no node while it is hidden or its level is outside the
  // map, and FreeVisual accepts that.
  if (V == vsHidden || !Map || Object.Level < 0 || Object.Level >= Map->Floors) return nullptr;
  TTavrelTransform* Root =
      NewTransform(FloorRoots[static_cast<size_t>(Object.Level)], GridToWorld(Object.X, Object.Y, Object.Level));
  if (Object.Kind == okPile)
    BuildPile(Root, Object, V == vsExplored);
  else
    BuildFurniture(Root, Object, V == vsExplored);
  return Root;
}

void TObjectVisuals::BuildPile(TTavrelTransform* Root, const TMapObject& Object, bool ExploredOnly) {
  bool ModelPlaced = false;
  // At most three items are shown. Those without a model become small bars, and if no model was
  // placed at all, as with an empty pile, a sack is added.
  const size_t Shown = std::min<size_t>(3, Object.Items.size());
  for (size_t I = 0; I < Shown; ++I) {
    const float If = static_cast<float>(I);
    const TInventoryItem* Item = Object.Items[I].get();
    TTavrelScene* Model =
        Item && Item->Def ? LoadModel(std::string(ItemModelsUrl) + Item->Def->Id + ".glb") : nullptr;
    if (!Model) {
      MakeBox(Root, {0.12f * If - 0.15f, 0.04f, 0.08f * If - 0.12f}, {0.28f, 0.06f, 0.08f},
              ExploredOnly ? PileItemExploredColor : PileItemColor);
      continue;
    }
    float Lift = 0;
    const tavrel::TBox3D Box = Model->LocalBoundingBox();
    // Raises a model that reaches below its origin: a lowest point of -0.2 gives a lift of 0.2,
    // while up to 0.01 is ignored.
    if (!Box.IsEmpty() && Box.Min().Y < -0.01f) Lift = -Box.Min().Y;
    Model->SetTranslation({0.18f * If - 0.18f, Lift, 0.1f * If - 0.12f});
    // The angle, in radians, depends only on the item's position in the list and the cell, so the
    // pose survives a rebuild: item 1 on cell (4, 2) gets 2.1 + 28 + 6 = 36.1.
    Model->SetRotation(
        {0, 1, 0, 2.1f * If + 7.0f * static_cast<float>(Object.X) + 3.0f * static_cast<float>(Object.Y)});
    Root->Add(Model);
    ModelPlaced = true;
  }
  if (!ModelPlaced)
    MakeBox(Root, {0.18f, 0.08f, 0.15f}, {0.34f, 0.16f, 0.28f}, ExploredOnly ? PileSackExploredColor : PileSackColor);
}

void TObjectVisuals::BuildFurniture(TTavrelTransform* Root, const TMapObject& Object, bool ExploredOnly) {
  const TFurnitureDef& Def = Object.Def ? *Object.Def : DefaultFurniture();
  float W = Def.Size[0], D = Def.Size[1];
  const float H = Def.Height;
  const int32_t X = Object.X, Y = Object.Y, F = Object.Level;
  // Against a wall north or south the piece keeps its footprint; against one east or west only,
  // it turns across.
  bool Swapped = false;
  if (!Map->IsFullHeightBlock(X, Y - 1, F) && !Map->IsFullHeightBlock(X, Y + 1, F) &&
      (Map->IsFullHeightBlock(X - 1, Y, F) || Map->IsFullHeightBlock(X + 1, Y, F))) {
    std::swap(W, D);
    Swapped = true;
  }
  // Damage darkens the plain shapes down to 0.55: half the hit points give 0.775, and about 0.43
  // when the piece is only remembered. A piece without a maximum stays at 1, and a loaded model
  // ignores the shade.
  float Shade = 1;
  if (Object.MaxHp() > 0)
    Shade = 0.55f + 0.45f * static_cast<float>(std::max(0, Object.Hp)) / static_cast<float>(Object.MaxHp());
  if (ExploredOnly) Shade *= 0.55f;
  const TTavrelColor Color{Def.Color[0] * Shade, Def.Color[1] * Shade, Def.Color[2] * Shade, 1};

  TTavrelScene* Model = LoadModel(std::string(FurnitureModelsUrl) + Def.Id + ".glb");
  tavrel::TBox3D Box;
  if (Model) {
    Box = Model->LocalBoundingBox();
    // An empty box gives no size to scale by, so the model is discarded and a plain shape takes
    // its place.
    if (Box.IsEmpty()) {
      delete Model;
      Model = nullptr;
    }
  }
  if (Model) {
    // The model is sized to the definition's footprint in its own axes; the turn swaps them.
    const TVector3 S = Box.Size();
    // Undoes the swap, because scaling acts before the turn: a 1.2 x 0.5 piece is scaled to just
    // that, and the rotation then makes it 0.5 x 1.2. The minimum of 0.01 below prevents a
    // division by zero for a flat model.
    const float ModelW = Swapped ? D : W, ModelD = Swapped ? W : D;
    Model->SetScale({ModelW / std::max(S.X, 0.01f), H / std::max(S.Y, 0.01f), ModelD / std::max(S.Z, 0.01f)});
    Model->SetTranslation({0, -0.05f, 0});
    if (Swapped) Model->SetRotation({0, 1, 0, HalfPi});
    Root->Add(Model);
  } else if (Def.Round) {
    auto* Cylinder = new tavrel::TTavrelCylinder(Owner);
    Cylinder->SetRadius(std::min(W, D) / 2);
    Cylinder->SetHeight(H);
    Cylinder->SetTranslation({0, H / 2 - 0.05f, 0});
    Cylinder->SetColor(Color);
    Cylinder->SetCastShadows(false);
    Cylinder->SetPickable(false);
    Root->Add(Cylinder);
  } else if (Def.Id == "stul") {
    MakeBox(Root, {0, H - 0.04f, 0}, {W, 0.08f, D}, Color);
    const float Leg = H - 0.08f;
    for (const float SX : {-1.0f, 1.0f})
      for (const float SZ : {-1.0f, 1.0f})
        MakeBox(Root, {SX * (W / 2 - 0.06f), Leg / 2 - 0.05f, SZ * (D / 2 - 0.06f)}, {0.07f, Leg, 0.07f}, Color);
  } else {
    MakeBox(Root, {0, H / 2 - 0.05f, 0}, {W, H, D}, Color);
  }
  // Applies to models and plain shapes alike. The plate spans H - 0.035 to H - 0.005, so it shows
  // above a plain box, whose top lies at H - 0.05.
  if (Object.IsContainer() && Object.Opened)
    MakeBox(Root, {0, H - 0.02f, 0}, {0.8f * W, 0.03f, 0.8f * D}, OpenedContainerColor);
}

}  // namespace quillan
