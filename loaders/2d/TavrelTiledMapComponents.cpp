// The components that show a Tiled map: drawn in the user interface, and placed in a world.
#include <exception>

#include "base/TavrelLog.h"
#include "files/TavrelComponentSerialize.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelGLVideo.h"
#include "loaders/2d/TavrelTiledMap.h"
#include "loaders/2d/X3DLoadInternalTiledMap.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

using TMap = TTavrelTiledMapData;

// The control -----------------------------------------------------------------------------------

TTavrelTiledMapControl::TTavrelTiledMapControl(TComponent* Owner) : TTavrelUserInterface(Owner) {
  // Publish names true as the default of ClipChildren, so the constructor has to set the same
  // value for the two to agree.
  SetClipChildren(true);
  // The persistent wrapper writes through SetOrigin, so an origin that arrives this way also
  // reports the change.
  FOriginPersistent = internal::MakeValuePersistent<TTavrelVector2Persistent>(this, &TTavrelTiledMapControl::FOrigin,
                                                                              &TTavrelTiledMapControl::SetOrigin);
}

TTavrelTiledMapControl::~TTavrelTiledMapControl() {
  // The tilesets hold raw pointers to the sprites, and FreeMap clears both sides in the right
  // order.
  FreeMap();
  FOriginPersistent.reset();
}

void TTavrelTiledMapControl::Publish(TPropertyTable& T) {
  using C = TTavrelTiledMapControl;
  T.Bool("ClipChildren", &C::ClipChildren, &C::SetClipChildren, true);
  T.String("Url", &C::Url, &C::SetUrl);
  T.Float("Scale", &C::Scale, &C::SetScale, 1.0f);
  T.Bool("ObjectsVisible", &C::ObjectsVisible, &C::SetObjectsVisible, true);
  T.Bool("SmoothScaling", &C::SmoothScaling, &C::SetSmoothScaling, false);
  T.Bool("SmoothScalingSafeBorder", &C::SmoothScalingSafeBorder, &C::SetSmoothScalingSafeBorder, false);
  T.Object("OriginPersistent", &C::OriginPersistent);
}

TPropertyGroups TTavrelTiledMapControl::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Url" || PropertyName == "SmoothScaling" || PropertyName == "SmoothScalingSafeBorder")
    return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

// The old map and its sprites are gone before the new map is built, so if the TMap constructor
// throws, the control is left with no map and Render draws just its base part. An empty Value
// simply unloads.
void TTavrelTiledMapControl::SetUrl(const std::string& Value) {
  if (FUrl == Value) return;
  FUrl = Value;
  FreeMap();
  if (Value.empty()) return;
  FMap = std::make_unique<TMap>(Value);
  LoadTilesetsImages();
}

// Scale is applied while drawing, in TileRectangle and MapToScreen, so neither the map nor the
// sprites need rebuilding.
void TTavrelTiledMapControl::SetScale(float Value) {
  if (FScale == Value) return;
  FScale = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelTiledMapControl::SetOrigin(const TVector2& Value) {
  if (FOrigin.X == Value.X && FOrigin.Y == Value.Y) return;
  FOrigin = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelTiledMapControl::SetSmoothScaling(bool Value) {
  if (FSmoothScaling == Value) return;
  FSmoothScaling = Value;
  // Sprites that already exist are switched in place. Those made later take the flag from
  // FSmoothScaling in LoadTilesetsImages.
  for (const auto& Sprite : FSprites) Sprite->SetSmoothScaling(Value);
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelTiledMapControl::SetSmoothScalingSafeBorder(bool Value) {
  if (FSmoothScalingSafeBorder == Value) return;
  FSmoothScalingSafeBorder = Value;
  for (const auto& Sprite : FSprites) Sprite->SmoothScalingSafeBorder = Value;
  VisibleChange(TUiChanges{ucRectangle});
}

void TTavrelTiledMapControl::FreeMap() {
  // RendererData points at sprites owned by FSprites without owning them, so it is cleared while
  // the tilesets still exist and before the sprites are freed. With no map loaded the method does
  // no harm, which SetUrl and the destructor rely on.
  if (FMap)
    for (auto& T : FMap->Tilesets) T->RendererData = nullptr;
  FSprites.clear();
  FMap.reset();
}

// Makes one sprite for each tileset that has tiles and hangs it on the tileset's RendererData,
// where RenderMap picks it up.
void TTavrelTiledMapControl::LoadTilesetsImages() {
  if (!FMap) return;
  for (auto& T : FMap->Tilesets) {
    // Columns is the divisor for the row count below, so a zero must not get that far. With 10
    // tiles in 4 columns the division gives 2 rows.
    if (T->TileCount == 0 || T->Columns == 0) {
      LogWarningNoCategory("Empty Tileset");
      continue;
    }
    // Full rows only: fewer tiles than columns make no row, which the sprite refuses (EDivByZero).
    auto Sprite = std::make_unique<TSprite>(T->Image->Source, T->TileCount, T->Columns, T->TileCount / T->Columns,
                                            FSmoothScaling, false, false);
    // The drawing size stays in unscaled map pixels; TileRectangle multiplies it by the scale for
    // each cell.
    Sprite->DrawingWidth = static_cast<float>(T->TileWidth);
    Sprite->DrawingHeight = static_cast<float>(T->TileHeight);
    Sprite->FrameWidth = T->TileWidth;
    Sprite->FrameHeight = T->TileHeight;
    Sprite->LeftMargin = T->Margin;
    Sprite->TopMargin = T->Margin;
    Sprite->HorizontalSpacing = T->Spacing;
    Sprite->VerticalSpacing = T->Spacing;
    Sprite->VerticalSpacingBetweenRows = true;
    Sprite->SmoothScalingSafeBorder = FSmoothScalingSafeBorder;
    // Moving the unique_ptr into FSprites does not move the sprite itself, so this raw pointer
    // stays valid until FreeMap.
    T->RendererData = Sprite.get();
    FSprites.push_back(std::move(Sprite));
  }
}

// Object coordinates run downwards from the top of the map, so Y is flipped here: in a map of 10
// rows of 16 pixels, Y = 40 becomes 160 - 40 = 120 above the bottom. Origin is subtracted before
// scaling. FMap must be set, since it is used without a check.
TVector2 TTavrelTiledMapControl::MapToScreen(const TVector2& P) const {
  const float MapHeightPixels = static_cast<float>(static_cast<double>(FMap->Height) * FMap->TileHeight);
  return LocalToContainerPosition(
      TVector2((P.X - FOrigin.X) * FScale, (MapHeightPixels - P.Y - FOrigin.Y) * FScale));
}

// Gives the place of a tile on the screen. With origin 0, FScale 2, UIScale 1 and a control at
// Left 100, Bottom 50, a tile rendered at (32, 16) and 16 pixels wide starts at (164, 82) and is
// 32 wide. Y is not flipped as in MapToScreen, because TileRenderPosition is used as a distance
// from the bottom.
TFloatRectangle TTavrelTiledMapControl::TileRectangle(TVector2Integer Position, float Width, float Height) const {
  if (!FMap) return TFloatRectangle::Empty();
  const TVector2 P = FMap->TileRenderPosition(Position);
  const float S = FScale * UIScale();
  const TFloatRectangle Screen = RenderRectangle();
  return FloatRectangle((P.X - FOrigin.X) * S + Screen.Left, (P.Y - FOrigin.Y) * S + Screen.Bottom, Width * S,
                        Height * S);
}

void TTavrelTiledMapControl::Render() {
  TTavrelUserInterface::Render();
  if (!FMap) return;
  // Each BatchingBegin needs its BatchingEnd, so an exception from RenderMap is caught just to
  // close the batch and is then passed on.
  TDrawableImage::BatchingBegin();
  try {
    RenderMap();
  } catch (...) {
    TDrawableImage::BatchingEnd();
    throw;
  }
  TDrawableImage::BatchingEnd();
}

// Draws back to front: the background, the tile layers in map order, then the objects of all
// visible object layers on top. Render calls it with FMap set.
void TTavrelTiledMapControl::RenderMap() {
  const TMap& M = *FMap;
  const TFloatRectangle R = RenderRectangle();
  if (M.BackgroundColor.W != 0) DrawRectangle(R, M.BackgroundColor);

  for (const auto& Layer : M.Layers) {
    if (!Layer->Visible || dynamic_cast<const TMap::TObjectGroupLayer*>(Layer.get()) ||
        dynamic_cast<const TMap::TImageLayer*>(Layer.get()) || !Layer->Data)
      continue;
    // Cells past the layer's data are empty: rows that have none are not visited.
    const uint64_t DataCount = Layer->Data->Data.size();
    // Data starts with the top row, which has the highest Y. With Width 20, Height 10 and 50
    // entries, Y = 9 starts at 0, Y = 8 at 20, and Y = 7 at 40 with just 10 cells; Y = 6 would
    // start at 60 and ends the loop. The signed 64-bit counter lets Y reach -1, also when Height
    // is 0.
    for (int64_t Y = static_cast<int64_t>(M.Height) - 1; Y >= 0; --Y) {
      const uint64_t RowStart = (uint64_t{M.Height} - 1 - static_cast<uint64_t>(Y)) * M.Width;
      if (RowStart >= DataCount || M.Width == 0) break;
      const uint64_t RowEnd = DataCount - RowStart < M.Width ? DataCount - RowStart : M.Width;
      for (uint32_t X = 0; X < RowEnd; ++X) {
        const TVector2Integer Cell{static_cast<int32_t>(X), static_cast<int32_t>(Y)};
        TMap::TTileset* Tileset;
        int32_t Frame;
        bool H, V, D;
        if (!M.TileRenderData(Cell, *Layer, Tileset, Frame, H, V, D)) continue;
        auto* Sprite = static_cast<TSprite*>(Tileset->RendererData);
        // A tileset that got no sprite in LoadTilesetsImages is passed over here.
        if (!Sprite) continue;
        // One sprite serves all cells of its tileset, so frame, flips and rotation are set again
        // before each draw; otherwise they would carry over from the cell before.
        Sprite->SetFrame(static_cast<uint32_t>(Frame));
        Sprite->HorizontalFlip = H;
        Sprite->VerticalFlip = V;
        // The diagonal flag becomes a quarter turn in radians, combined with the two flips above.
        Sprite->SetRotation(D ? 1.5707964f : 0);
        const TFloatRectangle Rect = TileRectangle(Cell, Sprite->DrawingWidth, Sprite->DrawingHeight);
        // Cells wholly outside the control are not drawn.
        if (Rect.Collides(R)) Sprite->Draw(Rect);
      }
    }
  }

  if (!FObjectsVisible) return;
  const TTavrelColor Orange(1, 0.65f, 0, 1);
  std::vector<TVector2> Points;
  for (const auto& Layer : M.Layers) {
    const auto* Objects = dynamic_cast<const TMap::TObjectGroupLayer*>(Layer.get());
    if (!Objects || !Objects->Visible) continue;
    for (const auto& Object : Objects->Objects) {
      if (!Object->Visible) continue;
      // Object positions are relative to their layer, so the layer's offset is added before
      // conversion to the screen.
      const TVector2 At(Object->Position.X + Objects->Offset.X, Object->Position.Y + Objects->Offset.Y);
      switch (Object->Primitive) {
        case TMap::topRectangle: {
          // Y turns over in MapToScreen, so the object's far edge, At.Y + Height, gives the bottom
          // corner A and At.Y the top corner B. This keeps the outline's height B.Y - A.Y
          // positive.
          const TVector2 A = MapToScreen(TVector2(At.X, At.Y + Object->Height));
          const TVector2 B = MapToScreen(TVector2(At.X + Object->Width, At.Y));
          DrawRectangleOutline(FloatRectangle(A.X, A.Y, B.X - A.X, B.Y - A.Y), Orange, 1);
          break;
        }
        case TMap::topPoint: {
          const TVector2 P = MapToScreen(At);
          DrawPrimitive2D(pmPoints, &P, 1, Orange, bsSrcAlpha, bdOneMinusSrcAlpha, false, 1, 1);
          break;
        }
        case TMap::topPolygon:
        case TMap::topPolyline: {
          // Without points there is nothing to draw, and Points.front() below would be undefined.
          if (!Object->Points || Object->Points->Count() == 0) break;
          Points.clear();
          for (const TVector2& P : *Object->Points) Points.push_back(MapToScreen(TVector2(At.X + P.X, At.Y + P.Y)));
          // A line strip does not close itself, so a polygon repeats its first point: a triangle
          // is drawn with 4 points. A polyline stays open.
          if (Object->Primitive == TMap::topPolygon) Points.push_back(Points.front());
          DrawPrimitive2D(pmLineStrip, Points.data(), Points.size(), Orange, bsSrcAlpha, bdOneMinusSrcAlpha, false, 1,
                          1);
          break;
        }
        case TMap::topEllipse:
          break;
      }
    }
  }
}

// The transform -------------------------------------------------------------------------------

TTavrelTiledMap::TTavrelTiledMap(TComponent* Owner) : TTavrelTransform(Owner) {
  // The scene must exist before UpdateSmoothScaling, which writes to its render options.
  FScene = new TTavrelScene(this);
  FScene->MakeTransient();
  Add(FScene);
  UpdateSmoothScaling();
  FUrlWatch.Init(TSimpleNotifyEvent(this, &TTavrelTiledMap::ReloadMap));
}

TTavrelTiledMap::~TTavrelTiledMap() {
  // A component on the stack is destroyed without BeforeDestruction.
  FinishWatch();
  // Owned by this component: already gone when it was deleted through its owner.
  if (!ComponentState().Contains(csDestroying)) delete FScene;
  FScene = nullptr;
  FMap.reset();
}

// When the component is deleted normally, the watch ends here, before the base class starts its
// own teardown.
void TTavrelTiledMap::BeforeDestruction() {
  FinishWatch();
  TTavrelTransform::BeforeDestruction();
}

// Can run twice for one object, from BeforeDestruction and then from the destructor; the flag
// makes the second call do nothing.
void TTavrelTiledMap::FinishWatch() {
  if (FWatchFinished) return;
  FWatchFinished = true;
  FUrlWatch.Finish(FUrl);
}

void TTavrelTiledMap::Publish(TPropertyTable& T) {
  using C = TTavrelTiledMap;
  T.String("Url", &C::Url, &C::SetUrl);
  T.Bool("SmoothScaling", &C::SmoothScaling, &C::SetSmoothScaling, false);
  T.Bool("SmoothScalingSafeBorder", &C::SmoothScalingSafeBorder, &C::SetSmoothScalingSafeBorder, false);
  T.Bool("ForceTilesetSpacing", &C::ForceTilesetSpacing, &C::SetForceTilesetSpacing, false);
  T.Set("Layers", &C::Layers, &C::SetLayers, AllLayers());
  T.Float("LayersZDistance", &C::LayersZDistance, &C::SetLayersZDistance, 10.0f)
      .StoredWhen(&C::IsLayersZDistanceStored);
}

TPropertyGroups TTavrelTiledMap::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Url" || PropertyName == "SmoothScaling" || PropertyName == "SmoothScalingSafeBorder" ||
      PropertyName == "Layers" || PropertyName == "ForceTilesetSpacing")
    return TPropertyGroups{pgBasic};
  return TTavrelTransform::PropertyGroups(PropertyName);
}

void TTavrelTiledMap::SetUrl(const std::string& Value) {
  if (FUrl == Value) return;
  // FUrl is not assigned in this method: ReloadMap reads it, so ChangeUrl has to have brought it
  // to Value by then.
  FUrlWatch.ChangeUrl(FUrl, Value);
  ReloadMap();
}

void TTavrelTiledMap::SetSmoothScaling(bool Value) {
  if (FSmoothScaling == Value) return;
  FSmoothScaling = Value;
  // Smoothing is just a texture filter of the scene, so no reload is needed, unlike the settings
  // below that feed the converter.
  UpdateSmoothScaling();
}

void TTavrelTiledMap::SetSmoothScalingSafeBorder(bool Value) {
  if (FSmoothScalingSafeBorder == Value) return;
  FSmoothScalingSafeBorder = Value;
  ReloadMap();
}

void TTavrelTiledMap::SetForceTilesetSpacing(bool Value) {
  if (FForceTilesetSpacing == Value) return;
  FForceTilesetSpacing = Value;
  ReloadMap();
}

void TTavrelTiledMap::SetLayers(TLayers Value) {
  // Members outside AllLayers are dropped before the comparison, so they can neither be stored nor
  // cause a reload.
  Value = Value * AllLayers();
  if (FLayers == Value) return;
  FLayers = Value;
  ReloadMap();
}

void TTavrelTiledMap::SetLayersZDistance(float Value) {
  if (FLayersZDistance == Value) return;
  FLayersZDistance = Value;
  ReloadMap();
}

void TTavrelTiledMap::UpdateSmoothScaling() {
  auto* Options = FScene->RenderOptions();
  Options->SetMinificationFilter(FSmoothScaling ? minLinear : minNearest);
  Options->SetMagnificationFilter(FSmoothScaling ? magLinear : magNearest);
}

// Rebuilds everything from FUrl and the current settings; the setters call it, and so does the URL
// watch. The scene is emptied first, so with an empty URL or a failed load no old map stays
// visible.
void TTavrelTiledMap::ReloadMap() {
  FMap.reset();
  FScene->LoadFromNode(nullptr, true);
  if (FUrl.empty()) return;
  FMap = std::make_unique<TMap>(FUrl);
  // Counted after the map has been read, so a load that throws does not raise it.
  ++FLoadCount;
  TTavrelTiledMapConverter Converter(*FMap);
  // The converter's settings have to be in place before ConvertMap runs.
  Converter.SmoothScalingSafeBorder = FSmoothScalingSafeBorder;
  Converter.ForceTilesetSpacing = FForceTilesetSpacing;
  Converter.Layers = FLayers;
  Converter.LayersZDistance = FLayersZDistance;
  Converter.ConvertMap();
  FScene->LoadFromNode(Converter.TakeRootNode(), true);
  FScene->SetProcessEvents(true);
  const TTavrelStringList& Animations = FScene->AnimationsList();
  // The animations are started here, right after loading; list entries without a sensor are
  // skipped.
  for (int32_t I = 0; I < Animations.Count(); ++I)
    if (auto* Sensor = static_cast<TTimeSensorNode*>(Animations.Objects(I))) Sensor->Start(true, true, 0);
}

TX3DNode* TTavrelTiledMap::InternalBuildNodeInside() {
  // Hands out a deep copy, so changes to the result do not reach the nodes FScene is showing. Null
  // when no map is loaded.
  return FScene->RootNode() ? FScene->RootNode()->DeepCopy() : nullptr;
}

// Registration ----------------------------------------------------------------------------------

void RegisterTiledMapComponents() {
  // Makes a repeated call harmless. TTavrelTiledMap is registered last, so finding it means the
  // control is there too.
  for (const auto& Entry : RegisteredComponents())
    if (Entry->ComponentClass == &TTavrelTiledMap::StaticClassInfo()) return;
  // The entry is filled in by hand because IsDeprecated has to be set; the transform below needs
  // just a caption.
  auto Control = std::make_unique<TRegisteredComponent>();
  Control->ComponentClass = &TTavrelTiledMapControl::StaticClassInfo();
  Control->Caption = {"Tiled Map Control"};
  Control->IsDeprecated = true;
  RegisterSerializableComponent(std::move(Control));
  RegisterSerializableComponent<TTavrelTiledMap>("Tiled Map");
}

}  // namespace tavrel
