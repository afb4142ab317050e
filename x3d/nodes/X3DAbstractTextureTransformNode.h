// The base of texture transforms: the matrix applied to texture coordinates. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractTextureTransformNode : public TAbstractTextureTransformNodeGen {
  TAVREL_X3D_NODE(TAbstractTextureTransformNode, TAbstractTextureTransformNodeGen)
 public:
  using TAbstractTextureTransformNodeGen::TAbstractTextureTransformNodeGen;
  // The matrix for texture coordinates as column vectors; here the identity.
  virtual TMatrix4 TransformMatrix() const { return TMatrix4::Identity(); }
};

}  // namespace tavrel
