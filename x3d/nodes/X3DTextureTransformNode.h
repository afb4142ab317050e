// TextureTransform: translation, rotation and scale about a centre of 2D texture coordinates.
// Included by x3d/nodes/generated/X3DNodesTexturing.h after the class it builds on; include
// that.
#pragma once

namespace tavrel {

class TTextureTransformNode : public TTextureTransformNodeGen {
  TAVREL_X3D_NODE(TTextureTransformNode, TTextureTransformNodeGen)
 public:
  using TTextureTransformNodeGen::TTextureTransformNodeGen;

  // Translation, then centre, then rotation, then scale, then the inverse centre.
  TMatrix4 TransformMatrix() const override;
};

}  // namespace tavrel
