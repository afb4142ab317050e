// The base of the sensors that the pointing device drives: activation by a press on their
// geometry, deactivation by the release, and registration in the traverse state. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

#include "math/TavrelVectors.h"

namespace tavrel {

class TX3DGraphTraverseState;

class TAbstractPointingDeviceSensorNode : public TAbstractPointingDeviceSensorNodeGen {
  TAVREL_X3D_NODE(TAbstractPointingDeviceSensorNode, TAbstractPointingDeviceSensorNodeGen)
 public:
  using TAbstractPointingDeviceSensorNodeGen::TAbstractPointingDeviceSensorNodeGen;

  // The press: sends isActive TRUE. SensorToScene and SceneToSensor map between the sensor's
  // and the scene's coordinates; HitPoint is in scene coordinates. Overrides call this first.
  virtual void Activate(const TX3DTime& Time, const TMatrix4& SensorToScene, const TMatrix4& SceneToSensor,
                        const TVector3& HitPoint);
  // The release: sends isActive FALSE. Overrides call this last.
  virtual void Deactivate(const TX3DTime& Time);
  // Adds the sensor to the state's pointing-device sensors; the first sensor of a group
  // (SensorsReplaced false, then set) empties the list and records the state's transformation.
  void RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) override;
};

}  // namespace tavrel
