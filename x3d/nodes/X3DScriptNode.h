// Script: runs its script's function of the same name when a declared input event, or a declared
// input-output field, receives a value. Included by x3d/nodes/generated/X3DNodesScripting.h after
// the class it builds on; include that.
#pragma once

#include <string>

namespace tavrel {

class TScriptNode : public TScriptNodeGen {
  TAVREL_X3D_NODE(TScriptNode, TScriptNodeGen)
 public:
  explicit TScriptNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  void AddInterfaceDeclaration(TX3DFileItem* Declaration) override;

 private:
  void EventReceived(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
