// The VRML 1.0 OrthographicCamera: an orthographic projection (PerspectiveCamera keeps the
// viewpoints' perspective one). Included by x3d/nodes/generated/X3DNodesVrml10.h after the class
// it builds on; include that.
#pragma once

namespace tavrel {

class TOrthographicCameraNode_1 : public TOrthographicCameraNode_1Gen {
  TAVREL_X3D_NODE(TOrthographicCameraNode_1, TOrthographicCameraNode_1Gen)
 public:
  using TOrthographicCameraNode_1Gen::TOrthographicCameraNode_1Gen;
  TProjectionType ProjectionType() const override { return ptOrthographic; }
};

}  // namespace tavrel
