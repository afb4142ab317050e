// The base of every material node: the material information the renderer and the scene read
// instead of the node's fields. Included by x3d/nodes/generated/X3DNodesAbstract.h after the
// class it builds on; include that.
#pragma once

namespace tavrel {

class TMaterialInfo;

class TAbstractMaterialNode : public TAbstractMaterialNodeGen {
  TAVREL_X3D_NODE(TAbstractMaterialNode, TAbstractMaterialNodeGen)
 public:
  using TAbstractMaterialNodeGen::TAbstractMaterialNodeGen;
  // The node's material information: made on the first call, the same object afterwards, owned
  // by the node (freed with it). The abstract base has none.
  virtual TMaterialInfo* MaterialInfo() { return nullptr; }
};

}  // namespace tavrel
