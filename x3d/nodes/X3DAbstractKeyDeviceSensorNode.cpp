/*
 * Describes the abstract key sensor type to the node class system, linked to its generated
 * parent's description.
 */
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractKeyDeviceSensorNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractKeyDeviceSensorNode", &TAbstractKeyDeviceSensorNodeGen::StaticClassInfo(), nullptr,
      "X3DKeyDeviceSensorNode");
  return Info;
}

}  // namespace tavrel
