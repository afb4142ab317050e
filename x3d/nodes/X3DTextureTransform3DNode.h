// TextureTransform3D: translation, rotation and scale about a centre of 3D texture
// coordinates. Included by x3d/nodes/generated/X3DNodesTexturing3D.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class TTextureTransform3DNode : public TTextureTransform3DNodeGen {
  TAVREL_X3D_NODE(TTextureTransform3DNode, TTextureTransform3DNodeGen)
 public:
  using TTextureTransform3DNodeGen::TTextureTransform3DNodeGen;

  // T(center + translation) x R(rotation) x S(scale) x T(-center).
  TMatrix4 TransformMatrix() const override;
};

}  // namespace tavrel
