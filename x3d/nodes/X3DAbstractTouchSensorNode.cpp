/*
 * Passes each touchTime the node sends to the OnTouch callback, through a receiver the constructor
 * attaches to the node's own event.
 */
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractTouchSensorNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractTouchSensorNode", &TAbstractTouchSensorNodeGen::StaticClassInfo(), nullptr, "X3DTouchSensorNode");
  return Info;
}

TAbstractTouchSensorNode::TAbstractTouchSensorNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractTouchSensorNodeGen(Name, BaseUrl) {
  EventTouchTime->AddReceiver(TX3DEventReceive(this, &TAbstractTouchSensorNode::TouchTimeReceive));
}

void TAbstractTouchSensorNode::TouchTimeReceive(TX3DEvent*, TX3DField*, const TX3DTime&) {
  // OnTouch is tested at each event, so an unset one makes the event pass without effect.
  if (OnTouch) OnTouch(this);
}

}  // namespace tavrel
