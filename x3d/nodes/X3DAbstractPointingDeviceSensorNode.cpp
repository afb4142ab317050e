/*
 * Sends a press and a release on the same isActive event, stamped with the time the caller gives,
 * and lets a sensor met in a traversal join the state's list under the transformation in force
 * there.
 */
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractPointingDeviceSensorNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractPointingDeviceSensorNode", &TAbstractPointingDeviceSensorNodeGen::StaticClassInfo(), nullptr,
      "X3DPointingDeviceSensorNode");
  return Info;
}

// The matrices and the hit point are unnamed because this base needs none of them.
void TAbstractPointingDeviceSensorNode::Activate(const TX3DTime& Time, const TMatrix4&, const TMatrix4&,
                                                 const TVector3&) {
  EventIsActive->Send(true, Time);
}

void TAbstractPointingDeviceSensorNode::Deactivate(const TX3DTime& Time) { EventIsActive->Send(false, Time); }

void TAbstractPointingDeviceSensorNode::RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) {
  State->PointingDeviceSensors().AddSensor(this, State->Transformation, SensorsReplaced);
}

}  // namespace tavrel
