// The base of the bindable backgrounds: the rotation the renderer turns the sky by, and the
// effects and shaders among the active children. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractBackgroundNode : public TAbstractBackgroundNodeGen {
  TAVREL_X3D_NODE(TAbstractBackgroundNode, TAbstractBackgroundNodeGen)
 public:
  using TAbstractBackgroundNodeGen::TAbstractBackgroundNodeGen;

  // The rotation (axis, angle) of Transform; its translation and scale do not apply to a sky.
  TVector4 TransformRotation() const;
  // The VRML 1.0 children, then the nodes of "effects", then those of "shaders".
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  // The scene's background stack.
  TX3DBindableStackBasic* BindableStack(TX3DEventsEngine* Scene) const override;

 protected:
  // The scene shows a change that is not one of geometry.
  void BindReceived(TX3DEventsEngine* Scene, bool Value) override;
};

}  // namespace tavrel
