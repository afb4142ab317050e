/*
 * Builds the sensor type's class description on first request and, for each new node, marks
 * changes of the enabled field with their own kind, chDragSensorEnabled.
 */
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractDragSensorNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractDragSensorNode", &TAbstractDragSensorNodeGen::StaticClassInfo(), nullptr, "X3DDragSensorNode");
  return Info;
}

TAbstractDragSensorNode::TAbstractDragSensorNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractDragSensorNodeGen(Name, BaseUrl) {
  FdEnabled->SetChangeKind(chDragSensorEnabled);
}

}  // namespace tavrel
