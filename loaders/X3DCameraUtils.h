// Viewpoint nodes for loaded models: a camera given as vectors (position, direction, up and
// gravity up) as an X3D Viewpoint or a VRML 1.0 PerspectiveCamera, or as the equivalent source
// text. X3D viewpoints have no gravity-up vector: a gravity up off the Y axis wraps the viewpoint
// in a transform rotating +Y onto it.
#pragma once

#include <cstdint>
#include <string>

#include "math/TavrelBoxes.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TX3DNode;
class TAbstractViewpointNode;

class TMakeX3DViewpoint {
 public:
  // 0: VRML 1.0 nodes (PerspectiveCamera in a Separator); 1: VRML 2.0 / X3D (Viewpoint in a
  // Transform). Other values are refused by MakeCameraNode.
  int32_t Version = 1;
  // Text form: XML encoding, else classic.
  bool XmlEncoding = true;
  TVector3 Position{0, 0, 10};
  TVector3 Direction{0, 0, -1};
  TVector3 Up{0, 1, 0};
  TVector3 GravityUp{0, 1, 0};
  TVector3 CenterOfRotation{0, 0, 0};
  // Radians: fieldOfView of a Viewpoint, heightAngle of a PerspectiveCamera.
  float FieldOfView = 0.7853982f;
  bool AutoCenterOfRotation = false;

  // The top node to insert into a scene (owned by the caller); ViewpointNode is the viewpoint
  // itself (the same node when it needs no wrapper). EInternalError for an unsupported Version.
  TX3DNode* MakeCameraNode(TAbstractViewpointNode*& ViewpointNode) const;
  TX3DNode* MakeCameraNode() const;
  // The text form: a header comment with the vectors, then the node text; lines end in CR LF.
  std::string ToString() const;
};

// A viewpoint for the view (other settings at their defaults), its top node's base URL set.
// ViewpointNode, when given, receives the viewpoint itself.
TX3DNode* MakeCameraNodeFromView(int32_t Version, const std::string& BaseUrl, const TVector3& Position,
                                 const TVector3& Direction, const TVector3& Up, const TVector3& GravityUp,
                                 TAbstractViewpointNode** ViewpointNode = nullptr);
// A viewpoint showing the whole Box, looking along axis WantedDirection (0, 1, 2 = X, Y, Z) with
// axis WantedUp as up, each in the positive or negative sense; its autoCenterOfRotation is TRUE.
TX3DNode* CameraNodeForWholeScene(int32_t Version, const std::string& BaseUrl, const TBox3D& Box, int32_t WantedDirection,
                                  int32_t WantedUp, bool WantedDirectionPositive, bool WantedUpPositive);

}  // namespace tavrel
