// The library of glTF tiles from which the battle view, the object visuals and the character lab
// build floors, walls, fences, doors, stairs and rough ground. Each tile kind is loaded once per
// era folder and shared by reference among all cells that show it; its four shading variants (as
// loaded, dimmed, see-through, dark) are clones made on first request. Without the two basic
// tiles (floor and wall) the library reports itself unavailable and the view builds the terrain
// from primitives instead. The library also keeps the flat coloured tiles the view lays over
// cells (movement range, paths, targets).
//
// A terrain cell occupies the box centred at its ground position + CellBoxCenterOffset, of size
// CellBoxSize; tiles are modelled for one cell, origin at the cell's ground centre.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/TavrelComponents.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelBox;
class TTavrelScene;
}  // namespace tavrel

namespace quillan {

enum TTerrainPiece : int32_t {
  tpFloor,
  tpFloorAlt,
  tpWall,
  tpFence,
  tpDoorClosed,
  tpDoorOpen,
  tpStairs,
  tpRough
};
inline constexpr int32_t TerrainPieceCount = 8;
// The file base name of each piece.
inline constexpr std::array<std::string_view, TerrainPieceCount> TerrainPieceFiles = {
    "floor", "floor_alt", "wall", "fence", "door_closed", "door_open", "stairs", "rough"};
// 0 as loaded, 1 dimmed, 2 see-through, 3 dark.
inline constexpr int32_t TerrainVariantCount = 4;
inline constexpr int32_t OverlayTileCount = 12;

inline constexpr tavrel::TVector3 CellBoxCenterOffset{0, 1, 0};
inline constexpr tavrel::TVector3 CellBoxSize{1, 2.1f, 1};

// "tavrel-data:/models/terrain/" + the era's name + "/"; the sci-fi era (and any era outside the
// four) uses another era's folder: sci-fi the modern one, an unknown era the fantasy one.
std::string TerrainFolder(int32_t Era);

class TTerrainModels : public tavrel::TObject {
 public:
  // Stores the owner and the era's folder, checks for the floor and wall tiles and logs the
  // result under "Terrain". Nothing is loaded yet.
  TTerrainModels(tavrel::TComponent* AOwner, int32_t Era);

  // The shared scene of the piece's variant, loaded or made on first request; the caller shows
  // it through transform references and never frees it. A missing tile shows its fallback
  // ("wall" for walls and doors, else "floor") with one warning; a tile that cannot be loaded
  // warns once and stays empty. Null for a piece or variant out of range.
  tavrel::TTavrelScene* ModelFor(TTerrainPiece Piece, int32_t Variant);

  // Creates overlay tile Index on first use (a flat unlit box of 1 x 0.02 x 1, not pickable,
  // casting no shadows) and colours it; nothing for an index out of range.
  void SetOverlayColor(int32_t Index, const tavrel::TTavrelColorRGB& Color, float Alpha);
  // The overlay tile, or null.
  tavrel::TTavrelBox* OverlayTile(int32_t Index) const;

  tavrel::TComponent* Owner = nullptr;
  bool Available = false;
  std::string Folder;
  std::array<std::array<tavrel::TTavrelScene*, TerrainVariantCount>, TerrainPieceCount> Tiles{};
  std::array<tavrel::TTavrelBox*, OverlayTileCount> OverlayTiles{};

 private:
  tavrel::TTavrelScene* LoadTile(TTerrainPiece Piece);
  tavrel::TTavrelScene* MakeVariant(TTerrainPiece Piece, int32_t Variant);
};

}  // namespace quillan
