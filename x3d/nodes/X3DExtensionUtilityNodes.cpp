// Engine extension nodes of a few lines each: Converter, Toggler, Plane and MatrixTransform.
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesGeometry2D.h"

namespace tavrel {

TAVREL_X3D_HAND_NODE_DEFINE(TConverterNode, "Converter")
TAVREL_X3D_HAND_NODE_DEFINE(TTogglerNode, "Toggler")
TAVREL_X3D_HAND_NODE_DEFINE(TPlaneNode, "Plane")
TAVREL_X3D_HAND_NODE_DEFINE(TMatrixTransformNode, "MatrixTransform")

// ---------------------------------------------------------------------------------------------
// Converter

TConverterNode::TConverterNode(const std::string& Name, const std::string& BaseUrl) : TConverterNodeGen(Name, BaseUrl) {
  EventIn->AddReceiver(TX3DEventReceive(this, &TConverterNode::EventInReceive));
}

void TConverterNode::EventInReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  if (FdEnabled->Value() && Value) EventOut->Send(Value, Time);
}

// ---------------------------------------------------------------------------------------------
// Toggler

TTogglerNode::TTogglerNode(const std::string& Name, const std::string& BaseUrl) : TTogglerNodeGen(Name, BaseUrl) {
  EventToggle->AddReceiver(TX3DEventReceive(this, &TTogglerNode::EventToggleReceive));
  EventSet->AddReceiver(TX3DEventReceive(this, &TTogglerNode::EventSetReceive));
  EventReset->AddReceiver(TX3DEventReceive(this, &TTogglerNode::EventResetReceive));
  FdStatus->AddChangedReceiver(TX3DEventReceive(this, &TTogglerNode::StatusReceive));
  FdNotStatus->AddChangedReceiver(TX3DEventReceive(this, &TTogglerNode::NotStatusReceive));
  FdStatus->OnInputIgnore = TX3DFieldInputIgnore(this, &TTogglerNode::IgnoreWhileDisabled);
  FdNotStatus->OnInputIgnore = TX3DFieldInputIgnore(this, &TTogglerNode::IgnoreWhileDisabled);
}

bool TTogglerNode::IgnoreWhileDisabled(TX3DEvent*, TX3DField*, const TX3DTime&) { return !FdEnabled->Value(); }

void TTogglerNode::SendStatus(bool Value, const TX3DTime& Time) {
  TSFBool V(nullptr, false, "status", Value);
  FdStatus->EventIn()->Send(&V, Time);
}

void TTogglerNode::EventToggleReceive(TX3DEvent*, TX3DField*, const TX3DTime& Time) {
  if (FdEnabled->Value()) SendStatus(!FdStatus->Value(), Time);
}

void TTogglerNode::EventSetReceive(TX3DEvent*, TX3DField*, const TX3DTime& Time) {
  if (FdEnabled->Value()) SendStatus(true, Time);
}

void TTogglerNode::EventResetReceive(TX3DEvent*, TX3DField*, const TX3DTime& Time) {
  if (FdEnabled->Value()) SendStatus(false, Time);
}

void TTogglerNode::Report(bool Status, const TX3DTime& Time) {
  EventChanged->Send(true, Time);
  if (Status)
    EventOn->Send(true, Time);
  else
    EventOff->Send(true, Time);
}

void TTogglerNode::StatusReceive(TX3DEvent*, TX3DField*, const TX3DTime& Time) {
  const bool Status = FdStatus->Value();
  if (FdNotStatus->Value() == !Status) return;
  TSFBool V(nullptr, false, "notStatus", !Status);
  FdNotStatus->EventIn()->Send(&V, Time);
  Report(Status, Time);
}

void TTogglerNode::NotStatusReceive(TX3DEvent*, TX3DField*, const TX3DTime& Time) {
  const bool NotStatus = FdNotStatus->Value();
  if (FdStatus->Value() == !NotStatus) return;
  TSFBool V(nullptr, false, "status", !NotStatus);
  FdStatus->EventIn()->Send(&V, Time);
  Report(!NotStatus, Time);
}

// ---------------------------------------------------------------------------------------------
// Plane

TAbstractGeometryNode* TPlaneNode::Proxy(TX3DGraphTraverseState*&) {
  return CreateRectangleQuadSet(this, FdSize->Value(), FdSolid->Value());
}

// ---------------------------------------------------------------------------------------------
// MatrixTransform

TMatrixTransformNode::TMatrixTransformNode(const std::string& Name, const std::string& BaseUrl)
    : TMatrixTransformNodeGen(Name, BaseUrl) {
  FdMatrix->SetChangeKind(chTransform);
  AddFunctionality(new TMatrixTransformNodeTransformFunctionality(this));
}

void TMatrixTransformNode::TMatrixTransformNodeTransformFunctionality::ApplyTransform(
    TTransformation& Transformation) const {
  Transformation.Multiply(static_cast<TMatrixTransformNode*>(Parent())->FdMatrix->Value());
}

void* TMatrixTransformNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdChildren->EnumerateItems(Func);
}

}  // namespace tavrel
