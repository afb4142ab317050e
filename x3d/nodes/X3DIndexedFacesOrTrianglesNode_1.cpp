/*
 * Builds the class record of the shared VRML 1.0 face base and counts its triangles from the
 * coordIndex runs.
 */
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/X3DIndexedFacesOrTrianglesNode_1.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

const TX3DNodeClassInfo& TIndexedFacesOrTrianglesNode_1::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TIndexedFacesOrTrianglesNode_1", &TAbstractIndexedNode_1::StaticClassInfo(), nullptr, "AbstractVrml1Indexed",
      TAbstractIndexedNode_1::StaticClassInfo().SuitsVersionFn);
  return Info;
}

uint32_t TIndexedFacesOrTrianglesNode_1::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                                        const TX3DGraphTraverseState*) {
  // The coordinates serve only as a presence test; the number comes from the indexes, so a run of
  // 5 adds 3.
  return CoordPointsOrRaise(State) ? X3DIndexedRunsTrianglesCount(FdCoordIndex->Items()) : 0;
}

}  // namespace tavrel
