// The base of the nodes of which one at a time is bound in a scene (viewpoints, navigation info,
// backgrounds, fog): the transformation of its last traversal and whether it is bound. Included
// by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

#include "math/TavrelTransformMatrices.h"

namespace tavrel {

class TAbstractBindableNode : public TAbstractBindableNodeGen {
  TAVREL_X3D_NODE(TAbstractBindableNode, TAbstractBindableNodeGen)
 public:
  explicit TAbstractBindableNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TAbstractBindableNode() override;

  // The last value sent on isBound.
  bool IsBound = false;
  // The transformation of the node's coordinate system at its last traversal, and its scale.
  TMatrix4 Transform = IdentityMatrix4;
  float TransformScale = 1;

  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  // Copies Transformation's matrix and scale when either differs (exactly); true then.
  bool UpdateTransform(const TTransformation& Transformation);
  // Sends Value on set_bind at the scene's next event time; nothing outside a scene.
  void SetBound(bool Value);

 private:
  void IsBoundReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
