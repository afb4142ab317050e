// The base of the nodes of which one at a time is bound in a scene (viewpoints, navigation info,
// backgrounds, fog): the transformation of its last traversal and whether it is bound. Included
// by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

#include "math/TavrelTransformMatrices.h"

namespace tavrel {

class TAbstractBindableNode;

// One of the scene's stacks of bindable nodes of a kind (viewpoints, navigation infos,
// backgrounds, fogs): the nodes, not owned, the last item on top (bound). The scene runtime
// gives the rules of binding.
class TX3DBindableStackBasic : public TX3DNodeList {
 public:
  TX3DBindableStackBasic() : TX3DNodeList(false) {}
  virtual ~TX3DBindableStackBasic() = default;
  // The node's set_bind: Value true binds it, false unbinds it.
  virtual void Set_Bind(TAbstractBindableNode* Node, bool Value) = 0;
  // The bound node, nullptr when the stack is empty.
  TAbstractBindableNode* Top() const;
};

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

  // The stack of Scene that binds nodes of this kind; nullptr for kinds bound by no stack.
  virtual TX3DBindableStackBasic* BindableStack(TX3DEventsEngine* Scene) const { return nullptr; }

 protected:
  // After the scene's stack received this node's set_bind (Value); nothing by default.
  virtual void BindReceived(TX3DEventsEngine* Scene, bool Value) {}

 private:
  void SetBindReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void IsBoundReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
