/*
 * Connects a bindable node to its scene's stack. A set_bind event goes to the stack that
 * BindableStack picks, while IsBound follows the isBound events instead. SetBound enters by the
 * same path, sending set_bind rather than touching the stack. Separately, TraverseBegin stores the
 * matrix and scale of the current traversal state in the node.
 */
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractBindableNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractBindableNode", &TAbstractBindableNodeGen::StaticClassInfo(), nullptr, "X3DBindableNode");
  return Info;
}

TAbstractBindableNode::TAbstractBindableNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractBindableNodeGen(Name, BaseUrl) {
  EventIsBound->AddReceiver(TX3DEventReceive(this, &TAbstractBindableNode::IsBoundReceive));
  EventSet_bind->AddReceiver(TX3DEventReceive(this, &TAbstractBindableNode::SetBindReceive));
}

TAbstractBindableNode* TX3DBindableStackBasic::Top() const {
  return Count() == 0 ? nullptr : static_cast<TAbstractBindableNode*>(Items(Count() - 1));
}

// BindReceived runs after Set_Bind, so an override finds the stack already updated. Without a
// scene or a stack for this kind the event is dropped and BindReceived is not called.
void TAbstractBindableNode::SetBindReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) {
  TX3DEventsEngine* S = Scene();
  if (!S) return;
  TX3DBindableStackBasic* Stack = BindableStack(S);
  if (!Stack) return;
  const bool Bind = static_cast<TSFBool*>(Value)->Value();
  Stack->Set_Bind(this, Bind);
  BindReceived(S, Bind);
}

TAbstractBindableNode::~TAbstractBindableNode() = default;

void TAbstractBindableNode::IsBoundReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) {
  IsBound = static_cast<TSFBool*>(Value)->Value();
}

void TAbstractBindableNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TAbstractBindableNodeGen::TraverseBegin(StateStack);
  UpdateTransform(StateStack->Top()->Transformation);
}

// The comparison has no tolerance: a slow drift is stored at each step instead of being skipped as
// too small.
bool TAbstractBindableNode::UpdateTransform(const TTransformation& Transformation) {
  if (TMatrix4::PerfectlyEquals(Transformation.Transform, Transform) && Transformation.Scale == TransformScale)
    return false;
  Transform = Transformation.Transform;
  TransformScale = Transformation.Scale;
  return true;
}

void TAbstractBindableNode::SetBound(bool Value) {
  if (Scene()) EventSet_bind->SendAtSceneTime(Value);
}

}  // namespace tavrel
