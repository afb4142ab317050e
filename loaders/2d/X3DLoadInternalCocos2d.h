// Cocos2d sprite sheets (XML property lists, frame formats 2 and 3) straight to X3D: one textured
// quad of two triangles (a TriangleSet with the Coordinate "coord" and the TextureCoordinate
// "texcoord") switched frame by frame by linear interpolators with doubled keys, and per animation
// a TimeSensor named as the animation with <name>_Coord and <name>_TexCoord. A frame's animation
// is its name without the extension, the trailing digits and one separator before them
// (hero/walk_0001.png belongs to hero/walk). The URL's anchor may set "fps".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "base/TavrelExceptions.h"
#include "math/TavrelVectors.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TStream;
class TX3DRootNode;
class TCoordinateNode;
class TTextureCoordinateNode;
class TTimeSensorNode;
class TCoordinateInterpolatorNode;
class TCoordinateInterpolator2DNode;

// A property list that is not a Cocos2d sprite sheet of a supported version.
TAVREL_EXCEPTION(EInvalidCocos2dPlist, Exception);

class TCocos2dLoader {
 public:
  // The frame being read; one object serves every frame, so what a frame does not set stays from
  // the one before.
  class TCocosFrame {
   public:
    std::string DisplayUrl;
    int32_t Format = 3;
    std::string AnimationName;
    // Atlas pixels from the top-left corner; the sprite's size.
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    // From the sprite's left and top edges to its pivot, as fractions of its size.
    float AnchorX = 0.5f, AnchorY = 0.5f;
    bool Rotated = false;
    TVector2 Offset;
    // Top-left, top-right, bottom-right, bottom-left of the sprite.
    TVector2 TexCoords[4];

    // 2 or 3; other versions are read as 3, with a warning.
    void SetFormat(int32_t AFormat);
    void ReadFrame(const pugi::xml_node& KeyElement, const pugi::xml_node& ValueElement, int32_t ImageWidth,
                   int32_t ImageHeight);
    void ParseFormat2(const pugi::xml_node& Dict);
    void ParseFormat3(const pugi::xml_node& Dict);
    void SetAnimationName(const std::string& KeyText);
    void CalculateTexCoords(int32_t ImageWidth, int32_t ImageHeight);
  };

  TCocos2dLoader(TStream& AStream, const std::string& AUrl);
  virtual ~TCocos2dLoader();
  TCocos2dLoader(const TCocos2dLoader&) = delete;
  TCocos2dLoader& operator=(const TCocos2dLoader&) = delete;

  // The graph, owned by the caller. EInvalidCocos2dPlist for a document of another structure.
  TX3DRootNode* Load();

  TStream& Stream;
  std::string Url;
  std::string DisplayUrl;
  float FramesPerSecond = 8.0f;
  int32_t ImageWidth = 0, ImageHeight = 0;
  std::string ImageUrl;
  int32_t Format = 0;
  TCocosFrame Frame;
  TX3DRootNode* Root = nullptr;
  TCoordinateNode* Coord = nullptr;
  TTextureCoordinateNode* TexCoord = nullptr;
  TVector3 Coords[6];
  TVector2 TexCoords[6];
  // The animations started so far, lower-cased (names compare without letter case).
  std::unordered_set<std::string> AnimationNames;

 private:
  void ReadAnchorSettings();
  void ReadMetadata(const pugi::xml_node& Dict);
  void ReadFrames(const pugi::xml_node& Dict);
  void CalculateFrameGeometry();
  void CreateShape();
  void AddFrameKeys();
  void FinishAnimation(int32_t FrameCount);
  void AddAnimationRoutes();
  // Whether the name starts a new animation; false (with a warning) for one met before.
  bool RegisterAnimationName(const std::string& Name);
  void FreePendingNodes();

  TTimeSensorNode* FTimeSensor = nullptr;
  TCoordinateInterpolatorNode* FCoordInterpolator = nullptr;
  TCoordinateInterpolator2DNode* FTexCoordInterpolator = nullptr;
};

TX3DRootNode* LoadCocos2d(TStream& Stream, const std::string& BaseUrl);

// Row 13 of the formats table: ".cocos2d-plist" and ".plist".
void RegisterCocos2dModelFormat();

}  // namespace tavrel
