// The base of the sensors that map pointer motion onto a virtual shape set up when the drag
// starts (plane, cylinder, sphere). Included by x3d/nodes/generated/X3DNodesAbstract.h after the
// class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractDragSensorNode : public TAbstractDragSensorNodeGen {
  TAVREL_X3D_NODE(TAbstractDragSensorNode, TAbstractDragSensorNodeGen)
 public:
  // Disabling the sensor ends a drag in progress (its "enabled" reports chDragSensorEnabled).
  explicit TAbstractDragSensorNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // The pointer moved along the ray (scene coordinates) between Activate and Deactivate.
  virtual void Drag(const TX3DTime& Time, const TVector3& RayOrigin, const TVector3& RayDirection) {}
};

}  // namespace tavrel
