// "OrthoViewpoint": an orthographic camera over the fieldOfView rectangle.
#pragma once

#include "math/TavrelRectangles.h"

// Included by x3d/nodes/generated/X3DNodesNavigation.h after the class it builds on; include that.

namespace tavrel {

class TOrthoViewpointNode : public TOrthoViewpointNodeGen {
  TAVREL_X3D_NODE(TOrthoViewpointNode, TOrthoViewpointNodeGen)
 public:
  using TOrthoViewpointNodeGen::TOrthoViewpointNodeGen;
  TSFVec3f* PositionField() const override { return FdPosition; }
  TProjectionType ProjectionType() const override { return ptOrthographic; }
  // Orthographic over OrthoFieldOfView, near 1, far 100.
  TMatrix4 ProjectionMatrix() const override;
  // From (-1, -1, 2, 2): items 0 and 1 are left and bottom, items 2 and 3 right and top.
  TFloatRectangle OrthoFieldOfView() const;
  // Rectangle grown around its middle to the aspect ratio Width / Height.
  static TFloatRectangle AdjustFieldOfViewToAspect(const TFloatRectangle& Rectangle, float Width, float Height);
};

}  // namespace tavrel
