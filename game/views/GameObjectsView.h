// What the battle world shows of the object layer and of the windows, beside the terrain the view
// builds itself: furniture and ground piles of items, the armed traps the viewing team knows of,
// rubble where furniture was destroyed, and the frames and glass of windows and firing slits. It
// follows the fog of war: nothing on cells the viewing team never saw, and what is only
// remembered is darker. Refresh rebuilds only when a state key (the layer's change count and the
// visibility of every object and rubble cell) changed, so an unchanged scene costs the key alone.
//
// Every transform made here belongs to Owner and sits under the root of its floor; the object
// visuals never free Owner's transforms on their own destruction.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelBox;
class TTavrelScene;
class TTavrelTransform;
class TTavrelTransformReference;
}  // namespace tavrel

namespace quillan {

class TTerrainModels;

inline constexpr tavrel::TTavrelColor WindowGlassColor{0.65f, 0.82f, 0.95f, 0.35f};
inline constexpr tavrel::TTavrelColor RubbleColor{0.38f, 0.33f, 0.28f, 1};
inline constexpr tavrel::TTavrelColor TrapMarkerColor{0.95f, 0.18f, 0.12f, 1};
inline constexpr tavrel::TTavrelColor OpenedContainerColor{0.95f, 0.82f, 0.4f, 1};
inline constexpr tavrel::TTavrelColor PileItemColor{0.7f, 0.68f, 0.6f, 1};
inline constexpr tavrel::TTavrelColor PileItemExploredColor{0.42f, 0.408f, 0.36f, 1};
inline constexpr tavrel::TTavrelColor PileSackColor{0.42f, 0.36f, 0.24f, 1};
inline constexpr tavrel::TTavrelColor PileSackExploredColor{0.252f, 0.216f, 0.144f, 1};

// The items' models are the units' weapon models (ItemModelsUrl of GameUnits).
inline constexpr const char* FurnitureModelsUrl = "tavrel-data:/models/furniture/";

class TObjectVisuals : public tavrel::TObject {
 public:
  // Stores the arguments, takes the terrain kinds of the map as they are now and builds the
  // windows; the objects wait for the first Refresh. TerrainModels may be null (primitive walls).
  TObjectVisuals(tavrel::TComponent* AOwner, TGridMap* AMap, TBattle* ABattle, TTerrainModels* ATerrainModels,
                 const std::vector<tavrel::TTavrelTransform*>& AFloorRoots, const tavrel::TTavrelColor& AWallColor);

  // Brings windows, objects, rubble and trap markers up to date.
  void Refresh();

  // A box that casts no shadows and is not pickable, owned by Owner, added to Parent.
  tavrel::TTavrelBox* MakeBox(tavrel::TTavrelTransform* Parent, const tavrel::TVector3& Position,
                              const tavrel::TVector3& Size, const tavrel::TTavrelColor& Color);
  // The visual of one object for its cell's visibility V: null when hidden or on no floor of
  // the map.
  tavrel::TTavrelTransform* BuildObjectVisual(const TMapObject& Object, TVisibilityState V);

  tavrel::TComponent* Owner = nullptr;
  TGridMap* Map = nullptr;
  TBattle* Battle = nullptr;
  TTerrainModels* TerrainModels = nullptr;
  std::vector<tavrel::TTavrelTransform*> FloorRoots;
  // Per cell: the window structure of a window or slit cell and the glass of a window cell.
  std::vector<tavrel::TTavrelTransform*> WindowRoots;
  std::vector<tavrel::TTavrelTransform*> GlassRoots;
  // Wall tiles above and below window openings; each one's tag is its cell index.
  std::vector<tavrel::TTavrelTransformReference*> WallPieces;
  std::vector<uint8_t> WindowDimmed;
  std::vector<TTerrainKind> InitialKinds;
  // The holder of each floor's rubble and trap markers.
  std::vector<tavrel::TTavrelTransform*> FloorExtras;
  // Per object of the layer, in its order: the visual (or null) and the visibility it shows.
  std::vector<tavrel::TTavrelTransform*> ObjectNodes;
  std::vector<TVisibilityState> ObjectStates;
  std::string StateKey;
  tavrel::TTavrelColor WallColor;

 private:
  tavrel::TTavrelTransform* NewTransform(tavrel::TTavrelTransform* Parent, const tavrel::TVector3& Position);
  // Frees the transform and, depth first, its children of the same owner; Node becomes null.
  void FreeVisual(tavrel::TTavrelTransform*& Node);
  void BuildWindows();
  void BuildWindow(int32_t X, int32_t Y, int32_t Floor);
  void RefreshWindows();
  // The state key of the layer and the visibility as they are now, into FKey.
  void BuildKey();
  void RebuildAll();
  void BuildRubble(int32_t Floor);
  void BuildTraps();
  void BuildPile(tavrel::TTavrelTransform* Root, const TMapObject& Object, bool ExploredOnly);
  void BuildFurniture(tavrel::TTavrelTransform* Root, const TMapObject& Object, bool ExploredOnly);
  // A scene through the node cache, not pickable, casting no shadows; null when the file is
  // missing or cannot be loaded.
  tavrel::TTavrelScene* LoadModel(const std::string& Url);

  // The window and slit cells, and the cells that were floor at creation, in index order.
  std::vector<int32_t> FWindowCells;
  std::vector<int32_t> FInitialFloorCells;
  // Where the letters of the objects start in the key.
  size_t FKeyObjectsAt = 0;
  std::string FKey;
  // Model files that exist but could not be loaded (warned about once, then left alone).
  std::set<std::string, std::less<>> FFailedModels;
};

}  // namespace quillan
