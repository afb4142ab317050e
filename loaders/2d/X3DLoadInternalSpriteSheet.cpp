/*
 * Converts a sprite sheet to an X3D graph in which one quad serves all animations. For each
 * animation that has frames, ExportToX3D creates a sensor and interpolators, appends a block of
 * corners and texture coordinates per frame, then writes the keys and routes. CalculateFrameCoords
 * leaves its result in Coords and TexCoords, which CreateShape and AddFrameKeys read, so it must
 * run before both. The nodes of the current animation stay outside the graph until FinishAnimation
 * adds them, so a failure has to free them separately.
 */
#include "loaders/2d/X3DLoadInternalSpriteSheet.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImages.h"
#include "loaders/2d/TavrelInternalSpriteSheet.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

const char* const SpriteSheetGenerator = "Tavrel Game Engine, https://tavrel.org/";

// The frame rate an export divides by: 8 (with a warning) in place of one that is not positive.
float ExportFramesPerSecond(const TTavrelSpriteSheetAnimation& Animation) {
  const float Fps = Animation.FramesPerSecond();
  // NaN and infinity are refused as well: an infinite rate would make the cycle interval zero.
  if (std::isfinite(Fps) && Fps > 0) return Fps;
  LogWarning("Starling", Format("Invalid frames per second (%g) of sprite sheet animation \"%s\", using %g instead.",
                                Fps, Animation.Name(), DefaultSpriteSheetFramesPerSecond));
  return DefaultSpriteSheetFramesPerSecond;
}

}  // namespace

void TTavrelSpriteSheetX3DExporter::PrepareAnimation(const TTavrelSpriteSheetAnimation& Animation) {
  TimeSensor = new TTimeSensorNode(Animation.Name(), std::string());
  CoordInterpolator = new TCoordinateInterpolatorNode(Animation.Name() + "_Coord", std::string());
  // STEP holds a frame's corners until the next key; a linear interpolator would slide the quad
  // between frames.
  CoordInterpolator->FdInterpolation->SetValue("STEP");
  TexCoordInterpolator = new TCoordinateInterpolator2DNode(Animation.Name() + "_TexCoord", std::string());
  TexCoordInterpolator->FdInterpolation->SetValue("STEP");
}

void TTavrelSpriteSheetX3DExporter::FreePendingNodes() {
  FreeIfUnusedAndNil(CoordInterpolator);
  FreeIfUnusedAndNil(TexCoordInterpolator);
  FreeIfUnusedAndNil(TimeSensor);
}

void TTavrelSpriteSheetX3DExporter::CalculateFrameCoords(const TTavrelSpriteSheetFrame& Frame) {
  float AX = 0.5f, AY = 0.5f;
  // The pivot of a trimmed frame is the centre of the full frame as a fraction of the trimmed
  // size, so it may lie outside 0..1. With Width 40, FrameX -10 and FrameWidth 100, AX is (-10 +
  // 50) / 40 = 1 and the quad spans -40 to 0, which is pixels 10 to 50 of a frame centred at 50. A
  // zero size keeps 0.5, as it cannot be divided by.
  if (Frame.Trimmed() && Frame.Width() != 0 && Frame.Height() != 0) {
    AX = static_cast<float>(static_cast<double>(int64_t{Frame.FrameX()} + Frame.FrameWidth() / 2) / Frame.Width());
    AY = static_cast<float>(static_cast<double>(int64_t{Frame.FrameY()} + Frame.FrameHeight() / 2) / Frame.Height());
  }
  const float W = static_cast<float>(Frame.Width()), H = static_cast<float>(Frame.Height());
  // AY counts down from the top edge: with AY 0.75 and H 60 the quad spans -15 to 45.
  const float Left = -AX * W, Right = (1 - AX) * W, Bottom = -(1 - AY) * H, Top = AY * H;
  Coords[0] = TVector3(Left, Bottom, 0);
  Coords[1] = TVector3(Right, Bottom, 0);
  Coords[2] = TVector3(Right, Top, 0);
  Coords[3] = TVector3(Left, Top, 0);
  const double RW = 1.0 / SpriteSheet.AtlasWidth, RH = 1.0 / SpriteSheet.AtlasHeight;
  const float UL = static_cast<float>(Frame.X() * RW);
  // The sum is made in double so that it cannot overflow an integer. In an atlas 256 wide, X 64
  // and Width 32 give U from 0.25 to 0.375.
  const float UR = static_cast<float>((static_cast<double>(Frame.X()) + Frame.Width()) * RW);
  const float VB = static_cast<float>(Frame.Y() * RH);
  const float VT = static_cast<float>((static_cast<double>(Frame.Y()) + Frame.Height()) * RH);
  TexCoords[0] = TVector2(UL, VB);
  TexCoords[1] = TVector2(UR, VB);
  TexCoords[2] = TVector2(UR, VT);
  TexCoords[3] = TVector2(UL, VT);
}

// Runs once per export, with the corners of the first frame found, so the quad shows that frame
// until a sensor runs.
void TTavrelSpriteSheetX3DExporter::CreateShape() {
  Root->Meta.Put("generator", SpriteSheetGenerator);
  Root->Meta.Put("source", UrlFileName(SpriteSheet.Url()));

  auto* Shape = new TShapeNode(std::string(), std::string());
  Root->FdChildren->Add(Shape);
  auto* Appearance = new TAppearanceNode(std::string(), std::string());
  Shape->FdAppearance->SetValue(Appearance);
  Appearance->FdMaterial->SetValue(new TUnlitMaterialNode(std::string(), std::string()));

  TAbstractTexture2DNode* Texture;
  if (SpriteSheet.EditMode() && SpriteSheet.GeneratedAtlas) {
    auto* Pixel = new TPixelTextureNode(std::string(), std::string());
    // The graph gets its own copy because the sheet keeps its atlas and may be gone before the
    // graph.
    Pixel->FdImage->SetValue(SpriteSheet.GeneratedAtlas->MakeCopy());
    Texture = Pixel;
  } else {
    auto* Image = new TImageTextureNode(std::string(), std::string());
    // The image path is relative to the sheet, so it is joined to the sheet's directory; a sheet
    // without a URL has no directory and uses ImageUrl as it is.
    Image->FdUrl->Items().Add(SpriteSheet.Url().empty() ? SpriteSheet.ImageUrl
                                                        : UrlDirectory(SpriteSheet.Url()) + SpriteSheet.RelativeImagePath);
    Texture = Image;
  }
  Appearance->FdTexture->SetValue(Texture);
  auto* Properties = new TTexturePropertiesNode(std::string(), std::string());
  Texture->FdTextureProperties->SetValue(Properties);
  Properties->FdMagnificationFilter->SetValue("DEFAULT");
  Properties->FdMinificationFilter->SetValue("DEFAULT");
  // Clamping keeps filtering at the atlas border from blending in the opposite edge.
  Properties->FdBoundaryModeS->SetValue("CLAMP_TO_EDGE");
  Properties->FdBoundaryModeT->SetValue("CLAMP_TO_EDGE");
  Properties->FdGuiTexture->SetValue(true);

  auto* Triangles = new TIndexedTriangleSetNode(std::string(), std::string());
  Shape->FdGeometry->SetValue(Triangles);
  // Both triangles share the diagonal from corner 0 to corner 2. The index never changes; the
  // interpolators replace the four points it refers to.
  Triangles->FdIndex->Items().AssignArray({0, 1, 2, 0, 2, 3});
  Triangles->FdSolid->SetValue(false);
  Coord = new TCoordinateNode(std::string(), std::string());
  Triangles->FdCoord->SetValue(Coord);
  Coord->FdPoint->Items().AddArray(Coords, 4);
  TexCoord = new TTextureCoordinateNode(std::string(), std::string());
  Triangles->FdTexCoord->SetValue(TexCoord);
  TexCoord->FdPoint->Items().AddArray(TexCoords, 4);
}

// Appends four values to each list per frame. FinishAnimation must add exactly one key per such
// block, or keys and values no longer match.
void TTavrelSpriteSheetX3DExporter::AddFrameKeys() {
  CoordInterpolator->FdKeyValue->Items().AddArray(Coords, 4);
  TexCoordInterpolator->FdKeyValue->Items().AddArray(TexCoords, 4);
}

void TTavrelSpriteSheetX3DExporter::FinishAnimation(const TTavrelSpriteSheetAnimation& Animation) {
  const int32_t N = Animation.FrameCount();
  // 12 frames at 8 per second give a cycle of 1.5 seconds.
  TimeSensor->FdCycleInterval->SetValue(static_cast<float>(N) / ExportFramesPerSecond(Animation));
  for (int32_t I = 0; I < N; ++I) {
    // Four frames get the keys 0, 0.25, 0.5 and 0.75; STEP holds the last one to the end of the
    // cycle, so all frames last equally long.
    const float Key = static_cast<float>(static_cast<double>(I) / N);
    CoordInterpolator->FdKey->Items().Add(Key);
    TexCoordInterpolator->FdKey->Items().Add(Key);
  }

  // When every frame has the corners of the first, the quad needs no coordinate interpolator, or
  // only one key when the quad starts with other corners.
  TVector3List& Corners = CoordInterpolator->FdKeyValue->Items();
  bool AllEqual = true;
  for (int32_t I = 1; I < N && AllEqual; ++I)
    AllEqual = std::memcmp(&Corners[int64_t{I} * 4], &Corners[0], sizeof(TVector3) * 4) == 0;
  if (AllEqual) {
    const TVector3List& QuadPoints = Coord->FdPoint->Items();
    if (QuadPoints.Count() == 4 && std::memcmp(&QuadPoints[0], &Corners[0], sizeof(TVector3) * 4) == 0) {
      FreeIfUnusedAndNil(CoordInterpolator);
    } else {
      // One key with its four corners is enough, as STEP holds it for the whole cycle.
      CoordInterpolator->FdKey->Items().SetCount(1);
      Corners.SetCount(4);
    }
  }

  Root->FdChildren->Add(TimeSensor);
  Root->FdChildren->Add(TexCoordInterpolator);
  AddRouteFromTo(Root, TimeSensor->EventFraction_changed, TexCoordInterpolator->EventSet_fraction);
  AddRouteFromTo(Root, TexCoordInterpolator->EventValue_changed, TexCoord->FdPoint);
  if (CoordInterpolator) {
    Root->FdChildren->Add(CoordInterpolator);
    AddRouteFromTo(Root, TimeSensor->EventFraction_changed, CoordInterpolator->EventSet_fraction);
    AddRouteFromTo(Root, CoordInterpolator->EventValue_changed, Coord->FdPoint);
  }
  // The graph holds them now.
  TimeSensor = nullptr;
  // PrepareAnimation sets these again; until then FreePendingNodes must not find nodes that belong
  // to the graph.
  TexCoordInterpolator = nullptr;
  CoordInterpolator = nullptr;
}

TX3DRootNode* TTavrelSpriteSheetX3DExporter::ExportToX3D() {
  std::unique_ptr<TX3DRootNode> Result(NewLoadedModelRoot(std::string()));
  Root = Result.get();
  Coord = nullptr;
  TexCoord = nullptr;
  bool FirstFrame = true;
  try {
    for (int32_t A = 0; A < SpriteSheet.AnimationCount(); ++A) {
      const TTavrelSpriteSheetAnimation& Animation = *SpriteSheet.Animation(A);
      // FinishAnimation divides by the frame count and reads the first block of corners, so an
      // empty animation must not reach it.
      if (Animation.FrameCount() == 0) continue;
      PrepareAnimation(Animation);
      for (int32_t F = 0; F < Animation.FrameCount(); ++F) {
        CalculateFrameCoords(*Animation.Frame(F));
        if (FirstFrame) {
          CreateShape();
          FirstFrame = false;
        }
        AddFrameKeys();
      }
      FinishAnimation(Animation);
    }
  } catch (...) {
    // Done while Result still holds the graph: were the graph destroyed first, nodes already added
    // to it would be dangling pointers here.
    FreePendingNodes();
    Root = nullptr;
    throw;
  }
  Root = nullptr;
  return Result.release();
}

TX3DRootNode* LoadSpriteSheet(TStream& Stream, const std::string& BaseUrl) {
  TTavrelSpriteSheet SpriteSheet(false);
  SpriteSheet.Load(Stream, BaseUrl);
  return SpriteSheet.ToX3D();
}

void RegisterSpriteSheetModelFormats() {
  // Both rows use one loader, which is not told which row matched; telling the formats apart is
  // left to the sheet's Load.
  RegisterLoaderModelFormat(14, {"application/x-tavrel-sprite-sheet"}, "Tavrel Sprite Sheet (*.tavrel-sprite-sheet)",
                            {".tavrel-sprite-sheet"}, &LoadSpriteSheet, false);
  RegisterLoaderModelFormat(15, {"application/x-starling-sprite-sheet"}, "Starling Sprite Sheet (*.starling-xml)",
                            {".starling-xml"}, &LoadSpriteSheet, false);
}

}  // namespace tavrel
