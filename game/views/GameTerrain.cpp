#include "game/views/GameTerrain.h"

#include <exception>

#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "game/rules/DorvekData.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace quillan {

using tavrel::TTavrelBox;
using tavrel::TTavrelScene;
using tavrel::TX3DNode;

namespace {

std::string TileUrl(const std::string& Folder, std::string_view File) {
  return Folder + std::string(File) + ".gltf";
}

// Changes every physically based material (and, see-through, every appearance) of a clone.
void ShadeVariant(TTavrelScene& Scene, int32_t Variant) {
  tavrel::TX3DRootNode* Root = Scene.RootNode();
  if (!Root) return;
  Root->EnumerateNodes(tavrel::TPhysicalMaterialNode::StaticClassInfo(),
                       tavrel::TX3DNodeProc::FromCallable(&Scene,
                                                          [Variant](TX3DNode* Node) {
                                                            auto* M = static_cast<tavrel::TPhysicalMaterialNode*>(Node);
                                                            if (Variant == 2)
                                                              M->SetTransparency(0.72f);
                                                            else
                                                              M->SetBaseColor(M->GetBaseColor() *
                                                                              (Variant == 1 ? 0.42f : 0.16f));
                                                          }),
                       false);
  if (Variant == 2)
    Root->EnumerateNodes(tavrel::TAppearanceNode::StaticClassInfo(),
                         tavrel::TX3DNodeProc::FromCallable(
                             &Scene, [](TX3DNode* Node) { static_cast<tavrel::TAppearanceNode*>(Node)->SetAlphaMode(3); }),
                         false);
}

}  // namespace

std::string TerrainFolder(int32_t Era) {
  const int32_t Folder = Era == 3 ? 2 : (Era >= 0 && Era < 3 ? Era : 0);
  return "tavrel-data:/models/terrain/" + std::string(EraIds[static_cast<size_t>(Folder)]) + "/";
}

TTerrainModels::TTerrainModels(tavrel::TComponent* AOwner, int32_t Era) : Owner(AOwner), Folder(TerrainFolder(Era)) {
  Available = tavrel::UrlIsExistingFile(TileUrl(Folder, TerrainPieceFiles[tpFloor])) &&
              tavrel::UrlIsExistingFile(TileUrl(Folder, TerrainPieceFiles[tpWall]));
  if (Available)
    tavrel::LogWrite("Terrain", "Modely terénu: " + tavrel::UrlForDisplay(Folder));
  else
    tavrel::LogWrite("Terrain", "Modely terénu chybí (" + tavrel::UrlForDisplay(Folder) + "), použijí se primitiva.");
}

TTavrelScene* TTerrainModels::LoadTile(TTerrainPiece Piece) {
  const std::string_view File = TerrainPieceFiles[static_cast<size_t>(Piece)];
  std::string Url = TileUrl(Folder, File);
  if (tavrel::UriExists(Url) == tavrel::uxMissing) {
    const std::string_view Fallback =
        Piece == tpWall || Piece == tpDoorClosed || Piece == tpDoorOpen ? TerrainPieceFiles[tpWall]
                                                                        : TerrainPieceFiles[tpFloor];
    tavrel::LogWarning("Terrain", "Chybí " + std::string(File) + ".gltf, používám " + std::string(Fallback));
    Url = TileUrl(Folder, Fallback);
  }
  auto* Scene = new TTavrelScene(Owner);
  Scene->SetPickable(false);
  Scene->SetCastShadows(Piece == tpWall);
  // A tile that cannot be read stays an empty scene: the battle goes on without it.
  try {
    Scene->Load(Url);
  } catch (const std::exception& E) {
    tavrel::LogWarning("Terrain", tavrel::UrlForDisplay(Url) + " nejde načíst: " + E.what());
  }
  return Scene;
}

TTavrelScene* TTerrainModels::MakeVariant(TTerrainPiece Piece, int32_t Variant) {
  TTavrelScene* Loaded = ModelFor(Piece, 0);
  TTavrelScene* Scene = Loaded->Clone(Owner);
  Scene->SetPickable(false);
  Scene->SetCastShadows(Loaded->CastShadows() && Variant != 3);
  ShadeVariant(*Scene, Variant);
  return Scene;
}

TTavrelScene* TTerrainModels::ModelFor(TTerrainPiece Piece, int32_t Variant) {
  if (Piece < 0 || Piece >= TerrainPieceCount || Variant < 0 || Variant >= TerrainVariantCount) return nullptr;
  TTavrelScene*& Slot = Tiles[static_cast<size_t>(Piece)][static_cast<size_t>(Variant)];
  if (!Slot) Slot = Variant == 0 ? LoadTile(Piece) : MakeVariant(Piece, Variant);
  return Slot;
}

void TTerrainModels::SetOverlayColor(int32_t Index, const tavrel::TTavrelColorRGB& Color, float Alpha) {
  if (Index < 0 || Index >= OverlayTileCount) return;
  TTavrelBox*& Tile = OverlayTiles[static_cast<size_t>(Index)];
  if (!Tile) {
    Tile = new TTavrelBox(Owner);
    Tile->SetSize({1, 0.02f, 1});
    Tile->SetMaterial(tavrel::pmUnlit);
    Tile->SetPickable(false);
    Tile->SetCastShadows(false);
  }
  Tile->SetColor({Color.X, Color.Y, Color.Z, Alpha});
}

TTavrelBox* TTerrainModels::OverlayTile(int32_t Index) const {
  return Index >= 0 && Index < OverlayTileCount ? OverlayTiles[static_cast<size_t>(Index)] : nullptr;
}

}  // namespace quillan
