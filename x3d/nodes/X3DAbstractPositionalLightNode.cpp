#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractPositionalLightNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractPositionalLightNode", &TAbstractPositionalLightNodeGen::StaticClassInfo(), nullptr,
      "X3DPositionalLightNode");
  return Info;
}

TAbstractPositionalLightNode::TAbstractPositionalLightNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractPositionalLightNodeGen(Name, BaseUrl) {
  // The value only: the default stays FALSE, so a saved light writes "global TRUE".
  FdGlobal->SetValue(true);
}

}  // namespace tavrel
