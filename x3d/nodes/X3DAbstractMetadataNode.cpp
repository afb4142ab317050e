/*
 * Supplies the class description of the abstract metadata type, built once and shared by later
 * calls.
 */
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractMetadataNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractMetadataNode", &TAbstractMetadataNodeGen::StaticClassInfo(), nullptr, "X3DMetadataNode");
  return Info;
}

}  // namespace tavrel
