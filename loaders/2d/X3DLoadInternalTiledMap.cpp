/*
 * Converts a loaded Tiled map to an X3D graph, with a Switch and a Transform for each layer
 * converted. ConvertMap first gives the usable tilesets an appearance, kept in their RendererData,
 * then converts the layers, and finally clears those slots. Within a tile layer, quads are batched
 * into one shape per tileset and one per animation, while object groups become outlines. The
 * current layer, tileset and flip flags are members that ConvertTile sets and its helpers read, so
 * those helpers work only during its call. The graph belongs to the converter until TakeRootNode
 * hands it over.
 */
#include "loaders/2d/X3DLoadInternalTiledMap.h"

#include <memory>
#include <utility>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

using TMap = TTavrelTiledMapData;

TTavrelTiledMapConverter::TTavrelTiledMapConverter(TTavrelTiledMapData& AMap) : Map(AMap) {
  RootNode = NewLoadedModelRoot(std::string());
  MapNode = new TTransformNode(std::string(), std::string());
  RootNode->FdChildren->Add(MapNode);
}

TTavrelTiledMapConverter::~TTavrelTiledMapConverter() { delete RootNode; }

// Leaves null behind, so the destructor deletes only a graph that nobody took, such as that of a
// failed conversion.
TX3DRootNode* TTavrelTiledMapConverter::TakeRootNode() { return std::exchange(RootNode, nullptr); }

void TTavrelTiledMapConverter::ConvertMap() {
  try {
    PrepareTilesets();
    ConvertLayers();
  } catch (...) {
    // The slots are cleared on failure too, because the map may outlive the converter and must not
    // keep pointers to its nodes.
    ReleaseTilesetNodes();
    throw;
  }
  ReleaseTilesetNodes();
}

void TTavrelTiledMapConverter::PrepareTilesets() {
  for (auto& T : Map.Tilesets) {
    // TileTexCoords divides by Columns, so such a tileset gets no appearance, and ConvertTile
    // leaves out its cells.
    if (T->TileCount == 0 || T->Columns == 0) {
      LogWarningNoCategory("Empty Tileset");
      continue;
    }
    auto* Texture = new TImageTextureNode(std::string(), std::string());
    auto* Appearance = new TAppearanceNode(T->Name, std::string());
    Appearance->FdTexture->SetValue(Texture);
    // The appearance is in the slot before anything can fail, so its release frees it.
    T->RendererData = Appearance;
    if (ForceTilesetSpacing) {
      // AddSpacing also changes the tileset's margin, spacing and image size, from which
      // TileTexCoords computes, so this must come before any layer is converted.
      std::unique_ptr<TTavrelImage> Spaced = AddSpacing(*T, T->Image->Source);
      Texture->SetTextureImage(Spaced.release(), true);
    } else {
      Texture->FdUrl->Items().Add(T->Image->Source);
    }
    auto* Properties = new TTexturePropertiesNode(std::string(), std::string());
    Properties->FdMagnificationFilter->SetValue("DEFAULT");
    Properties->FdMinificationFilter->SetValue("DEFAULT");
    Properties->FdGuiTexture->SetValue(true);
    Texture->FdTextureProperties->SetValue(Properties);
  }
}

void TTavrelTiledMapConverter::ReleaseTilesetNodes() {
  for (auto& T : Map.Tilesets) {
    auto* Appearance = static_cast<TAppearanceNode*>(T->RendererData);
    // An appearance that some shape uses stays with the graph; one whose tileset no converted cell
    // used is freed here. The call clears only the local pointer, hence the separate reset of the
    // slot.
    FreeIfUnusedAndNil(Appearance);
    T->RendererData = nullptr;
  }
}

void TTavrelTiledMapConverter::ConvertLayers() {
  float Z = 0;
  for (size_t I = 0; I < Map.Layers.size(); ++I) {
    TMap::TLayer& L = *Map.Layers[I];
    // Layers can exclude indices 0 to 30 only: layer 31 and those after it are converted whenever
    // they are visible. A skipped layer does not advance Z, so it leaves no gap in depth.
    if (!L.Visible || (I <= 30 && !Layers.Contains(static_cast<TLayerIndex>(I)))) continue;
    auto* Transform = new TTransformNode(std::string(), std::string());
    auto* Switch = new TSwitchNode(std::string(), std::string());
    // Choice 0 is the Transform, so the layer starts visible; -1 would hide it without touching
    // its content.
    Switch->FdWhichChoice->SetValue(0);
    Switch->FdChildren->Add(Transform);
    MapNode->FdChildren->Add(Switch);
    L.ConversionNode = Switch;
    // Goes into the sensor names. It counts skipped layers too, so a name keeps to the layer's
    // place in the map.
    LayerIndex = static_cast<int32_t>(I);
    // Every layer that is not an object group takes the tile path, where one without Data just
    // yields an empty Transform.
    if (auto* Objects = dynamic_cast<TMap::TObjectGroupLayer*>(&L))
      ConvertObjectGroup(Transform, *Objects);
    else
      ConvertTileLayer(Transform, L);
    // Y is negated because layer offsets point down in Tiled and up in X3D.
    Transform->FdTranslation->SetValue(TVector3(L.Offset.X, -L.Offset.Y, Z));
    Z += LayersZDistance;
  }
}

void TTavrelTiledMapConverter::ConvertTileLayer(TTransformNode* LayerNode, const TMap::TLayer& ALayer) {
  // The shapes and sensors are looked up per layer, so layers never share a quad set and each can
  // be moved or hidden by itself.
  TLayerConversion C;
  Conversion = &C;
  LayerTransform = LayerNode;
  Layer = &ALayer;
  ZOffset = 0;
  // The cells that the data holds (a short or unread layer has fewer than the map claims).
  const size_t DataCount = ALayer.Data ? ALayer.Data->Data.size() : 0;
  if (Map.Width != 0 && DataCount != 0) {
    const int64_t Rows = static_cast<int64_t>(Map.Height);
    // Y counts up from the bottom of the map while the data starts with the top row, so the loop
    // begins at the highest Y to follow the data.
    for (int64_t Y = Rows - 1; Y >= 0; --Y) {
      // Rows wholly past the data hold nothing.
      if (static_cast<uint64_t>(Rows - 1 - Y) * Map.Width >= DataCount) break;
      const uint64_t RowStart = static_cast<uint64_t>(Rows - 1 - Y) * Map.Width;
      // With 25 cells and a width of 10, the rows start at 0, 10 and 20, the third ends after 5
      // cells, and a fourth is never read.
      const uint64_t RowEnd = DataCount - RowStart < Map.Width ? DataCount - RowStart : Map.Width;
      for (uint32_t X = 0; X < RowEnd; ++X)
        ConvertTile(TVector2Integer{static_cast<int32_t>(X), static_cast<int32_t>(Y)});
    }
  }
  // Conversion points to a local object, so it must not be kept past this call.
  Conversion = nullptr;
  LayerTransform = nullptr;
  Layer = nullptr;
}

// Adds an empty quad set to the current layer. Each node is attached to its parent as soon as it
// is made, so the graph frees it if a later step throws. The tileset must have its appearance by
// now, which ConvertTile checks.
TTavrelTiledMapConverter::TTilesetNodes TTavrelTiledMapConverter::NewQuadShape(TMap::TTileset& T) {
  auto* Shape = new TShapeNode(std::string(), std::string());
  LayerTransform->FdChildren->Add(Shape);
  Shape->FdAppearance->SetValue(static_cast<TAppearanceNode*>(T.RendererData));
  auto* Quads = new TQuadSetNode(std::string(), std::string());
  Shape->FdGeometry->SetValue(Quads);
  TTilesetNodes Nodes;
  Nodes.Coord = new TCoordinateNode(std::string(), std::string());
  Quads->FdCoord->SetValue(Nodes.Coord);
  Nodes.TexCoord = new TTextureCoordinateNode(std::string(), std::string());
  Quads->FdTexCoord->SetValue(Nodes.TexCoord);
  return Nodes;
}

// Finds or creates the shape shared by all cells of the layer that show this animation, and
// extends its interpolator by the current cell's quad. It must run before ConvertTile appends that
// quad's points, because it takes the number of earlier quads from them. The flip flags of the
// current cell go into the texture corners, so differently flipped cells can share one
// interpolator.
TTavrelTiledMapConverter::TAnimationNodes& TTavrelTiledMapConverter::AnimationNodesFor(TMap::TTileset& T,
                                                                                       const TMap::TTile& Tile) {
  const TMap::TAnimation& Animation = *Tile.Animation;
  auto Found = Conversion->AnimationNodes.find(&Animation);
  TVector2 Corners[4];
  if (Found == Conversion->AnimationNodes.end()) {
    TAnimationNodes Nodes;
    static_cast<TTilesetNodes&>(Nodes) = NewQuadShape(T);
    Nodes.Interpolator = new TCoordinateInterpolator2DNode(std::string(), std::string());
    Nodes.Interpolator->FdInterpolation->SetValue("STEP");
    int64_t Total = 0;
    for (const auto& Frame : Animation.Items) Total += Frame->Duration;
    // Fits, and is not zero: ConvertTile sends only totals from 1 to INT32_MAX here.
    Nodes.DurationMs = static_cast<int32_t>(Total);
    // Animations of equal total length share one sensor and so run in step. In layer 2, a total of
    // 600 ms gives TimeSensor_2_600 with a cycle of 0.6 seconds.
    TTimeSensorNode*& Sensor = Conversion->TimeSensors[static_cast<uint32_t>(Nodes.DurationMs)];
    if (!Sensor) {
      Sensor = new TTimeSensorNode(Format("TimeSensor_%d_%d", LayerIndex, Nodes.DurationMs), std::string());
      LayerTransform->FdChildren->Add(Sensor);
      Sensor->FdCycleInterval->SetValue(Nodes.DurationMs / 1000.0);
      Sensor->FdLoop->SetValue(true);
    }
    int64_t Time = 0;
    for (const auto& Frame : Animation.Items) {
      TileTexCoords(Frame->TileId, Corners);
      Nodes.Interpolator->FdKeyValue->Items().AddArray(Corners, 4);
      // Durations of 100, 200 and 300 ms give the keys 0, 0.167 and 0.5, each being the time at
      // which its frame starts.
      Nodes.Interpolator->FdKey->Items().Add(static_cast<float>(static_cast<double>(Time) / Nodes.DurationMs));
      Time += Frame->Duration;
    }
    // After the sensor that drives it (which a first animation of its duration adds).
    LayerTransform->FdChildren->Add(Nodes.Interpolator);
    AddRouteFromTo(LayerTransform, Sensor->EventFraction_changed, Nodes.Interpolator->EventSet_fraction);
    AddRouteFromTo(LayerTransform, Nodes.Interpolator->EventValue_changed, Nodes.TexCoord->FdPoint);
    return Conversion->AnimationNodes.emplace(&Animation, Nodes).first->second;
  }
  TAnimationNodes& Nodes = Found->second;
  // Each key's block gets this quad's 4 coordinates at its end.
  const int64_t Quads = Nodes.Coord->FdPoint->Items().Count() / 4;
  TVector2List& Values = Nodes.Interpolator->FdKeyValue->Items();
  for (int32_t I = 0; I < Animation.Count(); ++I) {
    TileTexCoords(Animation[I].TileId, Corners);
    // The offset counts on the blocks before this one having grown already, so the keys must be
    // visited in ascending order. With 2 quads present, key 0 inserts at 8 and key 1 at 12 + 8 =
    // 20.
    const int64_t End = int64_t{I} * 4 * (Quads + 1) + 4 * Quads;
    for (int K = 0; K < 4; ++K) Values.Insert(End + K, Corners[K]);
  }
  return Nodes;
}

void TTavrelTiledMapConverter::ConvertTile(TVector2Integer Position) {
  int32_t Frame = 0;
  // Besides answering whether the cell holds a tile, this sets Tileset and the flip flags, which
  // TileTexCoords reads later.
  if (!Map.TileRenderData(Position, *Layer, Tileset, Frame, HorizontalFlip, VerticalFlip, DiagonalFlip)) return;
  TMap::TTileset& T = *Tileset;
  if (T.Columns == 0) {
    LogWarningNoCategory(Format(
        "Tileset \"%s\" has zero columns, likely because the tileset does not specify the image with all tiles "
        "packed. This is not supported now, skipping the tileset.",
        T.Name));
    return;
  }
  if (Frame < 0 || Frame >= T.TileCountInList()) {
    LogWarningNoCategory(Format(
        "Invalid tile index %d requested to be shown at map position (%s). This may happen if your \".tsx\" file "
        "has incorrect (outdated, too small) \"tilecount\".",
        Frame, Position.ToString()));
    return;
  }
  // A tileset skipped as empty has no appearance: its cells are not drawn.
  if (!T.RendererData) return;
  // Each drawn tile lies slightly in front of the one before, so tiles that overlap have a
  // definite order. On a 10 x 10 map the step is 0.01, and a full layer spans about 1 in Z.
  ZOffset = static_cast<float>(static_cast<double>(ZOffset) + 1.0 / (static_cast<double>(Map.Width) * Map.Height));

  const TMap::TTile& Tile = *T.Tiles[static_cast<size_t>(Frame)];
  int64_t Duration = 0;
  for (const auto& F : Tile.Animation->Items) Duration += F->Duration;
  // An animation that takes no time shows its tile as it stands.
  const bool Animated = Tile.Animated() && Duration > 0 && Duration <= INT32_MAX;
  TTilesetNodes Nodes;
  if (Animated) {
    Nodes = AnimationNodesFor(T, Tile);
  } else {
    auto Found = Conversion->Tilesets.find(&T);
    if (Found == Conversion->Tilesets.end()) Found = Conversion->Tilesets.emplace(&T, NewQuadShape(T)).first;
    Nodes = Found->second;
  }

  const TVector2 P = Map.TileRenderPosition(Position);
  // The tile's offset points down in Tiled, hence the minus for Y. A tile larger than its cell
  // extends up and to the right from this corner.
  const float Left = P.X + static_cast<float>(T.TileOffset.X), Bottom = P.Y - static_cast<float>(T.TileOffset.Y);
  const float Right = Left + static_cast<float>(T.TileWidth), Top = Bottom + static_cast<float>(T.TileHeight);
  const TVector3 Corners[4] = {TVector3(Left, Bottom, ZOffset), TVector3(Right, Bottom, ZOffset),
                               TVector3(Right, Top, ZOffset), TVector3(Left, Top, ZOffset)};
  Nodes.Coord->FdPoint->Items().AddArray(Corners, 4);
  TVector2 TexCorners[4];
  // An animated quad also gets its own tile's corners, which show until the interpolator sends its
  // first value and keep the point counts equal.
  TileTexCoords(Frame, TexCorners);
  Nodes.TexCoord->FdPoint->Items().AddArray(TexCorners, 4);
}

void TTavrelTiledMapConverter::TileTexCoords(int32_t Frame, TVector2 (&Result)[4]) const {
  const TMap::TTileset& T = *Tileset;
  float Left, Bottom, Width, Height;
  if (Frame >= 0 && Frame < T.TileCountInList()) {
    // The place in the image follows from the tile's Id, not from its position in the list.
    const uint32_t Id = static_cast<uint32_t>(T.Tiles[static_cast<size_t>(Frame)]->Id);
    // Linear filtering reads up to half a pixel beyond a sample, so an inset of 0.51 keeps it
    // within the tile; 0.01 only absorbs rounding.
    const double Shrink = SmoothScalingSafeBorder ? 0.51 : 0.01;
    // For Id 5 with 4 columns, tiles of 16, spacing 2 and margin 1, the column is 1 and L is 18 +
    // 1 + 0.01 = 19.01.
    const double L = double(Id % T.Columns) * (double(T.TileWidth) + T.Spacing) + T.Margin + Shrink;
    const double TopOffset = double(Id / T.Columns) * (double(T.TileHeight) + T.Spacing) + T.Margin + Shrink;
    const double W = double(T.TileWidth) - 2 * Shrink, H = double(T.TileHeight) - 2 * Shrink;
    const double IW = T.Image->Width, IH = T.Image->Height;
    Left = static_cast<float>(L / IW);
    Width = static_cast<float>(W / IW);
    Height = static_cast<float>(H / IH);
    // TopOffset is measured down from the top of the image but V grows upwards: in an image 72
    // high, an offset of 19.01 and H of 15.98 give 1 - 34.99 / 72, about 0.514.
    Bottom = static_cast<float>(1 - TopOffset / IH - H / IH);
  } else {
    // Reached by animation frames that name a tile the tileset lacks; the cell's own index was
    // checked in ConvertTile.
    LogWarningFormat("Tiled", "Invalid frame id %d", Frame);
    Left = 0;
    Bottom = 0;
    Width = static_cast<float>(T.TileWidth);
    Height = static_cast<float>(T.TileHeight);
  }
  Result[0] = TVector2(Left, Bottom);
  Result[1] = TVector2(Left + Width, Bottom);
  Result[2] = TVector2(Left + Width, Bottom + Height);
  Result[3] = TVector2(Left, Bottom + Height);
  // The diagonal flip must come first. Followed by the horizontal one it turns the tile 90 degrees
  // clockwise; in the other order the turn would be counterclockwise.
  if (DiagonalFlip) std::swap(Result[0], Result[2]);
  if (HorizontalFlip) {
    std::swap(Result[0], Result[1]);
    std::swap(Result[2], Result[3]);
  }
  if (VerticalFlip) {
    std::swap(Result[0], Result[3]);
    std::swap(Result[1], Result[2]);
  }
}

void TTavrelTiledMapConverter::ConvertObjectGroup(TTransformNode* LayerNode, const TMap::TObjectGroupLayer& L) {
  const float MapHeightPixels = static_cast<float>(static_cast<double>(Map.Height) * Map.TileHeight);
  TAppearanceNode* Appearance = nullptr;
  for (const auto& Object : L.Objects) {
    if (!Object->Visible) continue;
    // Created for the first visible object and shared by the rest, so a group that shows nothing
    // leaves no appearance without an owner.
    if (!Appearance) {
      auto* Material = new TUnlitMaterialNode(std::string(), std::string());
      Material->FdEmissiveColor->SetValue(L.Color);
      Appearance = new TAppearanceNode(std::string(), std::string());
      Appearance->FdMaterial->SetValue(Material);
    }
    auto* Transform = new TTransformNode(std::string(), std::string());
    LayerNode->FdChildren->Add(Transform);
    // Object positions count down from the top of the map: with 10 rows of 16 pixels, a Y of 40
    // becomes 120.
    Transform->FdTranslation->SetValue(TVector3(Object->Position.X, MapHeightPixels - Object->Position.Y, 0));
    auto* Shape = new TShapeNode(std::string(), std::string());
    Transform->FdChildren->Add(Shape);
    Shape->FdAppearance->SetValue(Appearance);
    auto* Polyline = new TPolyline2DNode(std::string(), std::string());
    Shape->FdGeometry->SetValue(Polyline);
    TVector2List& Segments = Polyline->FdLineSegments->Items();
    const float W = Object->Width, H = Object->Height;
    switch (Object->Primitive) {
      case TMap::topRectangle:
        // The object's position is its top-left corner, so the outline runs down to -H; the
        // repeated first point closes it.
        Segments.AssignArray({TVector2(0, 0), TVector2(W, 0), TVector2(W, -H), TVector2(0, -H), TVector2(0, 0)});
        break;
      case TMap::topPoint:
        Segments.AssignArray({TVector2(-1, 1), TVector2(-1, -1), TVector2(1, -1), TVector2(1, 1), TVector2(-1, 1)});
        break;
      case TMap::topEllipse:
        LogWarningNoCategory("Not supported yet: Ellipse object primitive. Ignored.");
        break;
      case TMap::topPolygon:
      case TMap::topPolyline:
        if (Object->Points && Object->Points->Count() != 0) {
          // Points are relative to the object, so only their direction is turned, without the
          // map's height.
          for (const TVector2& P : *Object->Points) Segments.Add(TVector2(P.X, -P.Y));
          if (Object->Primitive == TMap::topPolygon) Segments.Add(Segments[0]);
        }
        break;
    }
  }
}

// Builds a copy of the tileset image in which each tile has a border of one pixel repeated from
// its own edge, so that filtering at an edge meets the tile's own colours. The tileset is changed
// to describe the new image.
std::unique_ptr<TTavrelImage> AddSpacing(TMap::TTileset& T, const std::string& ImageUrl) {
  const std::unique_ptr<TTavrelImage> Source = LoadImage(ImageUrl);
  const int64_t TW = T.TileWidth, TH = T.TileHeight, S = T.Spacing, M = T.Margin;
  if (TW + S == 0 || TH + S == 0) throw EDivByZero("Division by zero");
  const int64_t SW = Source->Width(), SH = Source->Height();
  // Adding S makes up for the last tile having no spacing after it: 67 pixels with tiles of 16,
  // spacing 1 and no margin give 68 / 17 = 4 columns. Margins larger than the image make the
  // result negative, which is raised to zero below.
  int64_t Columns = (SW - 2 * M + S) / (TW + S), Rows = (SH - 2 * M + S) / (TH + S);
  if (Columns < 0) Columns = 0;
  if (Rows < 0) Rows = 0;
  const int64_t NW = (TW + 2) * Columns, NH = (TH + 2) * Rows;
  // The source's own class is used, so the copy keeps its pixel format.
  std::unique_ptr<TTavrelImage> Result = Source->ClassType().Create(static_cast<uint32_t>(NW), static_cast<uint32_t>(NH));
  Result->Clear(TVector4Byte{0, 0, 0, 0});
  const auto I32 = [](int64_t V) { return static_cast<int32_t>(V); };
  for (int64_t R = 0; R < Rows; ++R)
    for (int64_t C = 0; C < Columns; ++C) {
      // Tiles count from the top but image rows from the bottom: for the first row, a source 67
      // high gives SY 51, and a result 72 high gives Y 55.
      const int64_t SX = M + (TW + S) * C, SY = SH - (M + (TH + S) * R + TH);
      const int32_t X = I32(1 + (TW + 2) * C), Y = I32(NH - (1 + (TH + 2) * R + TH));
      const int32_t W = I32(TW), H = I32(TH);
      TTavrelImage& D = *Result;
      D.DrawFrom(*Source, X, Y, I32(SX), I32(SY), W, H, dmOverwrite);
      // The borders are read back from the result, so the tile itself must be drawn first: four
      // edges here, then the four corner pixels.
      D.DrawFrom(D, X - 1, Y, X, Y, 1, H, dmOverwrite);
      D.DrawFrom(D, X + W, Y, X + W - 1, Y, 1, H, dmOverwrite);
      D.DrawFrom(D, X, Y - 1, X, Y, W, 1, dmOverwrite);
      D.DrawFrom(D, X, Y + H, X, Y + H - 1, W, 1, dmOverwrite);
      D.DrawFrom(D, X - 1, Y - 1, X, Y, 1, 1, dmOverwrite);
      D.DrawFrom(D, X + W, Y - 1, X + W - 1, Y, 1, 1, dmOverwrite);
      D.DrawFrom(D, X - 1, Y + H, X, Y + H - 1, 1, 1, dmOverwrite);
      D.DrawFrom(D, X + W, Y + H, X + W - 1, Y + H - 1, 1, 1, dmOverwrite);
    }
  LogWrite("Tiled", Format("Added spacing to tileset image \"%s\", new margin %d, new spacing %d, old size %d x %d -> "
                           "new size %d x %d",
                           UrlForDisplay(ImageUrl), 1, 2, T.Image->Width, T.Image->Height, NW, NH));
  // Two neighbouring borders make a spacing of 2, and the outer one a margin of 1. The log above
  // needs the old image size, so the update follows it.
  T.Margin = 1;
  T.Spacing = 2;
  T.Image->Width = static_cast<uint32_t>(NW);
  T.Image->Height = static_cast<uint32_t>(NH);
  return Result;
}

TX3DRootNode* LoadTiledMap(TStream& Stream, const std::string& BaseUrl) {
  TTavrelTiledMapData Map(Stream, BaseUrl);
  // The converter refers to the map, so the map is declared first and destroyed last. If the
  // conversion throws, the converter deletes the unfinished graph.
  TTavrelTiledMapConverter Converter(Map);
  Converter.ConvertMap();
  return Converter.TakeRootNode();
}

void RegisterTiledMapModelFormat() {
  RegisterLoaderModelFormat(16, {"application/x-tiled-map"}, "Tiled Map (*.tmx)", {".tmx"}, &LoadTiledMap, false);
}

}  // namespace tavrel
