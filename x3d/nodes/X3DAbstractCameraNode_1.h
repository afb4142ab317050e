// The base of the VRML 1.0 cameras: the viewpoint at "position".
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractCameraNode_1 : public TAbstractCameraNode_1Gen {
  TAVREL_X3D_NODE(TAbstractCameraNode_1, TAbstractCameraNode_1Gen)
 public:
  using TAbstractCameraNode_1Gen::TAbstractCameraNode_1Gen;
  TSFVec3f* PositionField() const override { return FdPosition; }
};

}  // namespace tavrel
