// MultiTextureTransform: one texture transform per texture unit. Included by
// x3d/nodes/generated/X3DNodesTexturing.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TMultiTextureTransformNode : public TMultiTextureTransformNodeGen {
  TAVREL_X3D_NODE(TMultiTextureTransformNode, TMultiTextureTransformNodeGen)
 public:
  using TMultiTextureTransformNodeGen::TMultiTextureTransformNodeGen;

  // EInternalError: take the transforms of "textureTransform" one by one.
  TMatrix4 TransformMatrix() const override;
};

}  // namespace tavrel
