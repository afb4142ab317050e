// VRML 1.0 geometry that takes its points from the traverse state: the indexed base and PointSet.
#include <algorithm>

#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

namespace {

// The points of the state's current Coordinate3, nullptr when it holds none.
TMFVec3f* StateCoordinate3Points(const TX3DGraphTraverseState& State) {
  // Answers for VRML 1.0 geometry that names no points itself: the current Coordinate3, Normal,
  // NormalBinding and TextureCoordinate2 are looked up in the traverse state passed to each call.
  // The indexed base hands on the state's nodes unchanged, while the point set may cut a range out
  // of the points and keep that copy in itself.
  auto* C = dynamic_cast<TCoordinate3Node_1*>(State.Vrml1State().Coordinate3());
  return C ? C->FdPoint : nullptr;
}

}  // namespace

const TX3DNodeClassInfo& TAbstractIndexedNode_1::StaticClassInfo() {
  // The null factory argument marks a class that is not created by name; the version test is taken
  // over from the generated base.
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractIndexedNode_1", &TAbstractIndexedNode_1Gen::StaticClassInfo(), nullptr, "AbstractVrml1Indexed",
      TAbstractIndexedNode_1Gen::StaticClassInfo().SuitsVersionFn);
  return Info;
}

// The result is true even when the state has no Coordinate3, so callers must test Coord for null.
bool TAbstractIndexedNode_1::CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) {
  Coord = StateCoordinate3Points(State);
  return true;
}

bool TAbstractIndexedNode_1::TexCoordNode(const TX3DGraphTraverseState& State, TX3DNode*& TexCoord) {
  TexCoord = State.Vrml1State().TextureCoordinate2();
  return true;
}

TAVREL_X3D_HAND_NODE_DEFINE(TIndexedLineSetNode_1, "IndexedLineSet")

bool TIndexedLineSetNode_1::LitInState(const TX3DGraphTraverseState& State) const {
  // Lines are lit only when normals exist and the binding can assign them: a binding such as
  // OVERALL is enough alone, the indexed ones and DEFAULT also need a normalIndex.
  auto* Normal = dynamic_cast<TNormalNode*>(State.Vrml1State().Normal());
  if (!Normal || Normal->FdVector->Count() == 0) return false;
  // Without an index of normals the indexed bindings give no normals to these lines.
  if (auto* Binding = dynamic_cast<TNormalBindingNode_1*>(State.Vrml1State().NormalBinding())) {
    const std::string Name = Binding->FdValue->EnumName(Binding->FdValue->Value());
    if (Name != "DEFAULT" && Name != "PER_PART_INDEXED" && Name != "PER_FACE_INDEXED" && Name != "PER_VERTEX_INDEXED")
      return true;
  }
  // A first index of -1 counts as no index. This test also decides when the state has no
  // NormalBinding.
  return FdNormalIndex->Count() > 0 && FdNormalIndex->Items()[0] >= 0;
}

uint32_t TIndexedLineSetNode_1::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                               const TX3DGraphTraverseState*) {
  return 0;
}

TAVREL_X3D_HAND_NODE_DEFINE(TPointSetNode_1, "PointSet")

TPointSetNode_1::~TPointSetNode_1() = default;

uint32_t TPointSetNode_1::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                         const TX3DGraphTraverseState*) {
  return 0;
}

// Fits the range into the points. With 10 points, start 8 and count 5 give 8 and 2; start -2 and
// count 5 give 0 and 3, as the two points before the first are lost; count -1 means up to the end.
void TPointSetNode_1::PointRange(int64_t CoordCount, int64_t& StartIndex, int64_t& NumPoints) const {
  StartIndex = FdStartIndex->Value();
  NumPoints = FdNumPoints->Value();
  if (StartIndex >= CoordCount) {
    StartIndex = 0;
    NumPoints = 0;
    return;
  }
  if (StartIndex < 0) {
    if (NumPoints >= 0) NumPoints += StartIndex;
    StartIndex = 0;
  }
  if (NumPoints < 0 || StartIndex + NumPoints > CoordCount) NumPoints = CoordCount - StartIndex;
}

// The whole range is given as the state's own field, without a copy. A part is copied to
// FRangePoints, which this node owns and refills on the next such call, so the pointer must not be
// kept across calls.
bool TPointSetNode_1::CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) {
  Coord = StateCoordinate3Points(State);
  if (!Coord) return true;
  int64_t Start, Count;
  PointRange(Coord->Count(), Start, Count);
  if (Start == 0 && Count == Coord->Count()) return true;
  if (!FRangePoints) FRangePoints = std::make_unique<TMFVec3f>(nullptr, false, std::string(), std::vector<TVector3>{});
  // Emptied first, since the sub-range is added to what an earlier call left.
  FRangePoints->Items().Clear();
  FRangePoints->Items().AddSubRange(Coord->Items(), Start, Count);
  Coord = FRangePoints.get();
  return true;
}

}  // namespace tavrel
