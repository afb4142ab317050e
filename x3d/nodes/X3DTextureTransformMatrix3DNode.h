// TextureTransformMatrix3D: a texture-coordinate matrix given as it is. Included by
// x3d/nodes/generated/X3DNodesTexturing3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTextureTransformMatrix3DNode : public TTextureTransformMatrix3DNodeGen {
  TAVREL_X3D_NODE(TTextureTransformMatrix3DNode, TTextureTransformMatrix3DNodeGen)
 public:
  using TTextureTransformMatrix3DNodeGen::TTextureTransformMatrix3DNodeGen;

  // "matrix".
  TMatrix4 TransformMatrix() const override;
};

}  // namespace tavrel
