// Sprite sheets as X3D: one textured quad (an IndexedTriangleSet "coord" / "texcoord") whose
// corners and texture coordinates step from frame to frame, driven per animation by a TimeSensor
// named as the animation (so a scene plays it by name) and by the interpolators <name>_TexCoord
// and <name>_Coord. One unit is one atlas pixel; the full frame's centre is at the origin.
// Also the model formats of the own sprite sheets and of Starling texture atlases.
#pragma once

#include <string>
#include <vector>

#include "math/TavrelVectors.h"

namespace tavrel {

class TStream;
class TX3DRootNode;
class TCoordinateNode;
class TTextureCoordinateNode;
class TTimeSensorNode;
class TCoordinateInterpolatorNode;
class TCoordinateInterpolator2DNode;
class TTavrelSpriteSheet;
class TTavrelSpriteSheetAnimation;
class TTavrelSpriteSheetFrame;

// One export of a sheet.
class TTavrelSpriteSheetX3DExporter {
 public:
  explicit TTavrelSpriteSheetX3DExporter(TTavrelSpriteSheet& ASpriteSheet) : SpriteSheet(ASpriteSheet) {}
  virtual ~TTavrelSpriteSheetX3DExporter() = default;
  TTavrelSpriteSheetX3DExporter(const TTavrelSpriteSheetX3DExporter&) = delete;
  TTavrelSpriteSheetX3DExporter& operator=(const TTavrelSpriteSheetX3DExporter&) = delete;

  // The graph, owned by the caller: empty when no animation has frames. The texture is a copy of
  // the generated atlas of an edited sheet, else the atlas file by URL.
  TX3DRootNode* ExportToX3D();

  TTavrelSpriteSheet& SpriteSheet;
  TX3DRootNode* Root = nullptr;
  TCoordinateNode* Coord = nullptr;
  TTextureCoordinateNode* TexCoord = nullptr;
  TVector3 Coords[4];
  TVector2 TexCoords[4];
  TTimeSensorNode* TimeSensor = nullptr;
  TCoordinateInterpolatorNode* CoordInterpolator = nullptr;
  TCoordinateInterpolator2DNode* TexCoordInterpolator = nullptr;

 private:
  void PrepareAnimation(const TTavrelSpriteSheetAnimation& Animation);
  void CalculateFrameCoords(const TTavrelSpriteSheetFrame& Frame);
  void CreateShape();
  void AddFrameKeys();
  void FinishAnimation(const TTavrelSpriteSheetAnimation& Animation);
  // Frees the nodes of the animation being processed that the graph does not hold yet.
  void FreePendingNodes();
};

// The load function of both kinds: a read-only sheet read from Stream and converted.
TX3DRootNode* LoadSpriteSheet(TStream& Stream, const std::string& BaseUrl);

// Rows 14 and 15 of the formats table: ".tavrel-sprite-sheet" and ".starling-xml".
void RegisterSpriteSheetModelFormats();

}  // namespace tavrel
