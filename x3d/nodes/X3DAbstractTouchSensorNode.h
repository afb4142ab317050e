// The base of the touch sensors: the scene computes their events; the owner of the scene may
// hear of each touchTime through OnTouch. Included by x3d/nodes/generated/X3DNodesAbstract.h
// after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractTouchSensorNode;
using TTouchSensorNotification = TDelegate<void(TAbstractTouchSensorNode* Node)>;

class TAbstractTouchSensorNode : public TAbstractTouchSensorNodeGen {
  TAVREL_X3D_NODE(TAbstractTouchSensorNode, TAbstractTouchSensorNodeGen)
 public:
  explicit TAbstractTouchSensorNode(const std::string& Name = std::string(),
                                    const std::string& BaseUrl = std::string());
  // Called with the node on every touchTime it sends; unset by default.
  TTouchSensorNotification OnTouch;

 private:
  void TouchTimeReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
