// Tiled maps: the model of a TMX document with its tilesets (inline or TSX), tile, object and
// image layers, read from XML; the geometry of cells; and the two components that show a map:
// TTavrelTiledMapControl draws it in the user interface, TTavrelTiledMap places its X3D graph
// in a world.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelPropertyAccess.h"
#include "base/TavrelSets.h"
#include "files/TavrelFileMonitor.h"
#include "files/TavrelXmlUtils.h"
#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"
#include "math/TavrelVectorsPersistent.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TStream;
class TSprite;
class TTavrelScene;

// The index of one of the first 31 layers of a map.
enum TLayerIndex : int32_t {};
inline const TEnumTypeInfo& TavrelEnumTypeInfo(TLayerIndex*) {
  static const TEnumTypeInfo Info("TLayerIndex", 31);
  return Info;
}
using TLayers = TEnumSet<TLayerIndex>;
// Every index 0 .. 30.
constexpr TLayers AllLayers() { return TLayers::FromBits((uint64_t{1} << 31) - 1); }


// A Tiled map. Cells are (column from the left, row from the BOTTOM row); object coordinates keep
// the file's convention (Y down from the top edge). The model is complete after construction;
// consumers only write the RendererData and ConversionNode slots (never freed here).
class TTavrelTiledMapData {
 public:
  enum TMapOrientation { moOrthogonal, moIsometric, moStaggered, moHexagonal };
  enum TMapRenderOrder { mroRightDown, mroRightUp, mroLeftDown, mroLeftUp };
  enum TStaggerAxis { saX, saY };
  enum TStaggerIndex { siOdd, siEven };
  enum TObjectsDrawOrder { odIndex, odTopDown };
  enum TTiledObjectPrimitive { topRectangle, topPoint, topEllipse, topPolygon, topPolyline };
  enum TEncodingType { etNone, etBase64, etCSV };
  enum TCompressionType { ctNone, ctGZip, ctZLib };

  // GID flag bits and the tile index mask.
  static constexpr uint32_t HorizontalFlipGid = 0x80000000u;
  static constexpr uint32_t VerticalFlipGid = 0x40000000u;
  static constexpr uint32_t DiagonalFlipGid = 0x20000000u;
  static constexpr uint32_t GidIndexMask = 0x1FFFFFFFu;

  struct TProperty {
    std::string Name, Value, Type;
  };

  class TPropertyList {
   public:
    void Load(TDOMElement Element);
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    TProperty& operator[](int32_t I) { return *Items[static_cast<size_t>(I)]; }
    const TProperty& operator[](int32_t I) const { return *Items[static_cast<size_t>(I)]; }
    std::vector<std::unique_ptr<TProperty>> Items;
  };

  class TData {
   public:
    void Load(TDOMElement Element, const std::string& BaseUrl);
    TEncodingType Encoding = etNone;
    TCompressionType Compression = ctNone;
    std::vector<uint32_t> Data;  // GIDs row by row from the top row
    // The most GIDs that compressed content may inflate to.
    uint64_t MaxGids = 0;

   private:
    void ReadBase64(const std::string& Text);
  };

  class TImage {
   public:
    void Load(TDOMElement Element, const std::string& BaseUrl);
    // Width and Height from the image file when the file gave neither.
    void DetermineSize();
    std::string Format;
    std::string Source;  // absolute URL
    TTavrelColorRGB Trans{1, 0, 1};
    uint32_t Width = 0, Height = 0;
    std::unique_ptr<TData> Data;
  };

  struct TFrame {
    int32_t TileId = 0;
    int32_t Duration = 0;  // milliseconds
  };

  class TAnimation {
   public:
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }
    TFrame& operator[](int32_t I) { return *Items[static_cast<size_t>(I)]; }
    const TFrame& operator[](int32_t I) const { return *Items[static_cast<size_t>(I)]; }
    std::vector<std::unique_ptr<TFrame>> Items;
  };

  class TObjectGroupLayer;

  class TTile {
   public:
    TTile();
    ~TTile();
    void Load(TDOMElement Element, const std::string& BaseUrl);
    bool Animated() const { return Animation->Count() != 0; }
    int32_t Id = 0;
    std::string Type;
    int32_t Terrain[4] = {0, 0, 0, 0};
    float Probability = 1;
    std::unique_ptr<TPropertyList> Properties;
    std::unique_ptr<TImage> Image;
    std::unique_ptr<TObjectGroupLayer> ObjectGroup;
    std::unique_ptr<TAnimation> Animation;
  };

  class TTileset {
   public:
    TTileset();
    ~TTileset();
    // Depth counts the external tileset files followed so far.
    void Load(TDOMElement Element, const std::string& BaseUrl, int32_t Depth = 0);
    int32_t TileCountInList() const { return static_cast<int32_t>(Tiles.size()); }
    uint32_t FirstGid = 1;
    std::string SourceUrl;
    std::string Name;
    uint32_t TileWidth = 0, TileHeight = 0;
    uint32_t Spacing = 0, Margin = 0;
    uint32_t TileCount = 0, Columns = 0;
    TVector2Integer TileOffset;
    std::unique_ptr<TPropertyList> Properties;
    std::unique_ptr<TImage> Image;
    std::vector<std::unique_ptr<TTile>> Tiles;
    void* RendererData = nullptr;  // the consumer's, not owned
  };

  class TLayer {
   public:
    TLayer();
    virtual ~TLayer();
    virtual void Load(TDOMElement Element, const std::string& BaseUrl);
    bool Visible = true;
    int32_t Id = 0;
    std::string Name, Class;
    float Opacity = 1;
    bool Locked = false;
    TVector2 Offset;
    std::unique_ptr<TPropertyList> Properties;
    std::unique_ptr<TData> Data;
    TTavrelColorRGB Color{0, 0, 0};
    void* ConversionNode = nullptr;  // the converter's, not owned
    // The most GIDs compressed data may give: the map's cell count, set by the map.
    uint64_t MaxDataGids = 0;
  };

  class TTiledObject {
   public:
    TTiledObject();
    ~TTiledObject();
    void Load(TDOMElement Element, const std::string& BaseUrl);
    int32_t Id = 0;
    std::string Name, Type;
    TVector2 Position;
    float Width = 0, Height = 0, Rotation = 0;
    uint32_t Gid = 0;
    bool Visible = true;
    std::unique_ptr<TPropertyList> Properties;
    std::unique_ptr<TVector2List> Points;
    TTiledObjectPrimitive Primitive = topRectangle;
    std::unique_ptr<TImage> Image;

   private:
    void ReadPoints(TDOMElement Element);
  };

  class TObjectGroupLayer : public TLayer {
   public:
    void Load(TDOMElement Element, const std::string& BaseUrl) override;
    TObjectsDrawOrder DrawOrder = odTopDown;
    std::vector<std::unique_ptr<TTiledObject>> Objects;
  };

  class TImageLayer : public TLayer {
   public:
    void Load(TDOMElement Element, const std::string& BaseUrl) override;
    std::unique_ptr<TImage> Image;
  };

  // Reads the map from the URL (gunzipped when it names a gzipped variant).
  explicit TTavrelTiledMapData(const std::string& Url);
  // Reads the map from the stream; BaseUrl resolves relative references.
  TTavrelTiledMapData(TStream& Stream, const std::string& ABaseUrl);
  virtual ~TTavrelTiledMapData();
  TTavrelTiledMapData(const TTavrelTiledMapData&) = delete;
  TTavrelTiledMapData& operator=(const TTavrelTiledMapData&) = delete;

  // The map-pixel position of the cell's bottom-left corner, Y up.
  TVector2 TileRenderPosition(TVector2Integer TilePosition) const;
  // The tileset, frame and flips of the cell of Layer; false for an empty cell, a cell outside the
  // map and a cell past the layer's data (the outputs are then undefined).
  bool TileRenderData(TVector2Integer TilePosition, const TLayer& Layer, TTileset*& Tileset, int32_t& Frame,
                      bool& HorizontalFlip, bool& VerticalFlip, bool& DiagonalFlip) const;
  // The tileset of a tile index (GID without its flag bits). EListError below the first tileset's
  // first GID or without tilesets.
  TTileset* GidToTileset(uint32_t Gid) const;

  std::string Version;
  TMapOrientation Orientation = moOrthogonal;
  uint32_t Width = 0, Height = 0;
  uint32_t TileWidth = 0, TileHeight = 0;
  uint32_t HexSideLength = 0;
  TStaggerAxis StaggerAxis = saX;
  TStaggerIndex StaggerIndex = siOdd;
  TTavrelColor BackgroundColor{0, 0, 0, 0};
  TMapRenderOrder RenderOrder = mroRightDown;
  std::string BaseUrl;
  std::vector<std::unique_ptr<TTileset>> Tilesets;
  std::unique_ptr<TPropertyList> Properties;
  std::vector<std::unique_ptr<TLayer>> Layers;

 private:
  void LoadFromStream(TStream& Stream);
  void LoadMap(TDOMElement Element);
};

// How deep external tilesets may name further tileset files.
constexpr int32_t MaxTiledTilesetNesting = 16;

// A map drawn directly in the user interface: each cell of each visible tile layer as a frame of
// its tileset's sprite, and the outlines of objects. Origin is the map pixel at the control's
// bottom-left corner; Scale gives control pixels per map pixel.
class TTavrelTiledMapControl : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelTiledMapControl, TTavrelUserInterface)

 public:
  explicit TTavrelTiledMapControl(TComponent* Owner);
  ~TTavrelTiledMapControl() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const std::string& Url() const { return FUrl; }
  // Loads the map (errors propagate; the control then has no map but keeps the URL).
  void SetUrl(const std::string& Value);
  float Scale() const { return FScale; }
  void SetScale(float Value);
  const TVector2& Origin() const { return FOrigin; }
  void SetOrigin(const TVector2& Value);
  bool ObjectsVisible() const { return FObjectsVisible; }
  void SetObjectsVisible(bool Value) { FObjectsVisible = Value; }
  bool SmoothScaling() const { return FSmoothScaling; }
  void SetSmoothScaling(bool Value);
  bool SmoothScalingSafeBorder() const { return FSmoothScalingSafeBorder; }
  void SetSmoothScalingSafeBorder(bool Value);
  TTavrelVector2Persistent* OriginPersistent() const { return FOriginPersistent.get(); }

  // The map, none while Url is empty.
  TTavrelTiledMapData* Map() const { return FMap.get(); }
  // The screen rectangle of a cell of the given size; empty without a map.
  TFloatRectangle TileRectangle(TVector2Integer Position, float Width, float Height) const;
  void Render() override;

 private:
  void FreeMap();
  void LoadTilesetsImages();
  TVector2 MapToScreen(const TVector2& P) const;
  void RenderMap();

  std::string FUrl;
  float FScale = 1;
  TVector2 FOrigin;
  bool FObjectsVisible = true;
  bool FSmoothScaling = false, FSmoothScalingSafeBorder = false;
  std::unique_ptr<TTavrelTiledMapData> FMap;
  std::vector<std::unique_ptr<TSprite>> FSprites;
  std::unique_ptr<TTavrelVector2Persistent> FOriginPersistent;
};

// A map placed in a world: converted to X3D with this component's settings and shown through an
// inner transient scene, its tile animations playing in a loop. A change of a conversion setting,
// or of the file behind Url (with the file monitor on), reloads it.
class TTavrelTiledMap : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelTiledMap, TTavrelTransform)

 public:
  explicit TTavrelTiledMap(TComponent* Owner);
  ~TTavrelTiledMap() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const std::string& Url() const { return FUrl; }
  void SetUrl(const std::string& Value);
  bool SmoothScaling() const { return FSmoothScaling; }
  void SetSmoothScaling(bool Value);
  bool SmoothScalingSafeBorder() const { return FSmoothScalingSafeBorder; }
  void SetSmoothScalingSafeBorder(bool Value);
  bool ForceTilesetSpacing() const { return FForceTilesetSpacing; }
  void SetForceTilesetSpacing(bool Value);
  TLayers Layers() const { return FLayers; }
  void SetLayers(TLayers Value);
  float LayersZDistance() const { return FLayersZDistance; }
  void SetLayersZDistance(float Value);

  TTavrelTiledMapData* Map() const { return FMap.get(); }
  TTavrelScene* Scene() const { return FScene; }
  // How many times the map was read (for tests and tools).
  int32_t LoadCount() const { return FLoadCount; }

  // A copy of the inner scene's root node, owned by the caller; none for an empty scene.
  TX3DNode* InternalBuildNodeInside() override;

 protected:
  void BeforeDestruction() override;

 private:
  void ReloadMap();
  void UpdateSmoothScaling();
  void FinishWatch();
  bool IsLayersZDistanceStored() const { return FLayersZDistance != 10; }

  std::string FUrl;
  bool FSmoothScaling = false, FSmoothScalingSafeBorder = false, FForceTilesetSpacing = false;
  TLayers FLayers = AllLayers();
  float FLayersZDistance = 10;
  std::unique_ptr<TTavrelTiledMapData> FMap;
  TTavrelScene* FScene = nullptr;
  TUrlWatch FUrlWatch;
  bool FWatchFinished = false;
  int32_t FLoadCount = 0;
};

// Both components for design files, once ("Tiled Map Control" marked deprecated: kept so that
// old designs load).
void RegisterTiledMapComponents();

}  // namespace tavrel
