#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/X3DIndexedFacesOrTrianglesNode_1.h"

namespace tavrel {

const TX3DNodeClassInfo& TIndexedFacesOrTrianglesNode_1::StaticClassInfo() {
  static const TX3DNodeClassInfo Info{
      {"TIndexedFacesOrTrianglesNode_1", &TAbstractIndexedNode_1::StaticClassInfo(), nullptr, nullptr, false}, nullptr,
      "AbstractVrml1Indexed", TAbstractIndexedNode_1::StaticClassInfo().SuitsVersionFn};
  return Info;
}

}  // namespace tavrel
