// Tiled maps as X3D: per layer a Switch over a Transform stacked along Z; per tileset met in a
// tile layer one textured QuadSet of all its static cells, per animated tile kind a QuadSet whose
// texture coordinates a CoordinateInterpolator2D steps, driven by a TimeSensor shared per total
// duration; object layers as Polyline2D outlines. One unit is one map pixel, Y up. Also the
// ".tmx" model format.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "loaders/2d/TavrelTiledMap.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TStream;
class TTavrelImage;
class TX3DRootNode;
class TTransformNode;
class TCoordinateNode;
class TTextureCoordinateNode;
class TCoordinateInterpolator2DNode;
class TTimeSensorNode;

class TTavrelTiledMapConverter {
 public:
  struct TTilesetNodes {
    TCoordinateNode* Coord = nullptr;
    TTextureCoordinateNode* TexCoord = nullptr;
  };
  struct TAnimationNodes : TTilesetNodes {
    TCoordinateInterpolator2DNode* Interpolator = nullptr;
    int32_t DurationMs = 0;
  };
  // The state of one tile layer's conversion.
  struct TLayerConversion {
    std::map<const TTavrelTiledMapData::TTileset*, TTilesetNodes> Tilesets;
    std::map<uint32_t, TTimeSensorNode*> TimeSensors;
    std::map<const TTavrelTiledMapData::TAnimation*, TAnimationNodes> AnimationNodes;
  };

  explicit TTavrelTiledMapConverter(TTavrelTiledMapData& AMap);
  // Frees RootNode unless the caller took it (see TakeRootNode).
  virtual ~TTavrelTiledMapConverter();
  TTavrelTiledMapConverter(const TTavrelTiledMapConverter&) = delete;
  TTavrelTiledMapConverter& operator=(const TTavrelTiledMapConverter&) = delete;

  // Converts the map into RootNode; settings go before.
  void ConvertMap();
  // RootNode, handed to the caller.
  TX3DRootNode* TakeRootNode();

  TTavrelTiledMapData& Map;
  TX3DRootNode* RootNode = nullptr;
  TTransformNode* MapNode = nullptr;
  bool SmoothScalingSafeBorder = false;
  bool ForceTilesetSpacing = false;
  TLayers Layers = AllLayers();
  float LayersZDistance = 10;

 private:
  void PrepareTilesets();
  void ConvertLayers();
  void ReleaseTilesetNodes();
  void ConvertTileLayer(TTransformNode* LayerNode, const TTavrelTiledMapData::TLayer& Layer);
  void ConvertTile(TVector2Integer Position);
  void ConvertObjectGroup(TTransformNode* LayerNode, const TTavrelTiledMapData::TObjectGroupLayer& Layer);
  TTilesetNodes NewQuadShape(TTavrelTiledMapData::TTileset& Tileset);
  TAnimationNodes& AnimationNodesFor(TTavrelTiledMapData::TTileset& Tileset, const TTavrelTiledMapData::TTile& Tile);
  // Texture coordinates of Frame of the current tileset with the current cell's flips.
  void TileTexCoords(int32_t Frame, TVector2 (&Result)[4]) const;

  // The layer being converted.
  TLayerConversion* Conversion = nullptr;
  TTransformNode* LayerTransform = nullptr;
  const TTavrelTiledMapData::TLayer* Layer = nullptr;
  int32_t LayerIndex = 0;
  float ZOffset = 0;
  // The cell being converted.
  TTavrelTiledMapData::TTileset* Tileset = nullptr;
  bool HorizontalFlip = false, VerticalFlip = false, DiagonalFlip = false;
};

// A copy of the tileset's image with margin 1 and spacing 2, each tile's border pixels repeated
// one pixel outward (so filtering never reaches the next tile); the tileset's Margin, Spacing and
// image size follow. EDivByZero when TileWidth + Spacing or TileHeight + Spacing is 0.
std::unique_ptr<TTavrelImage> AddSpacing(TTavrelTiledMapData::TTileset& Tileset, const std::string& ImageUrl);

// The ".tmx" model load function: a new root owned by the caller.
TX3DRootNode* LoadTiledMap(TStream& Stream, const std::string& BaseUrl);

// Row 16 of the formats table: ".tmx".
void RegisterTiledMapModelFormat();

}  // namespace tavrel
