#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractMetadataNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info{
      {"TAbstractMetadataNode", &TAbstractMetadataNodeGen::StaticClassInfo(), nullptr, nullptr, false}, nullptr,
      "X3DMetadataNode"};
  return Info;
}

}  // namespace tavrel
