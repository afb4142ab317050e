// The CAD grouping nodes (assemblies, layers, parts placed like a Transform, faces) and the
// triangle index of QuadSet.
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"

namespace tavrel {

TAVREL_X3D_HAND_NODE_DEFINE(TCADAssemblyNode, "CADAssembly")
TAVREL_X3D_HAND_NODE_DEFINE(TCADFaceNode, "CADFace")
TAVREL_X3D_HAND_NODE_DEFINE(TCADLayerNode, "CADLayer")
TAVREL_X3D_HAND_NODE_DEFINE(TCADPartNode, "CADPart")

void* TCADAssemblyNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdChildren->EnumerateItems(Func);
}

void* TCADFaceNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdShape->EnumerateValue(Func);
}

void* TCADLayerNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  // A non-null result from the callback ends the enumeration and is returned at once; "children"
  // is visited only when the inherited pass found nothing.
  if (void* R = TX3DNode::EnumerateActiveChildren(Func)) return R;
  return FdChildren->EnumerateItems(Func);
}

TCADPartNode::TCADPartNode(const std::string& Name, const std::string& BaseUrl) : TCADPartNodeGen(Name, BaseUrl) {
  AddFunctionality(new TCADPartNodeTransformFunctionality(this));
}

void TCADPartNode::TCADPartNodeTransformFunctionality::ApplyTransform(TTransformation& Transformation) const {
  // The cast is unchecked: it relies on the functionality being attached to a TCADPartNode, as the
  // constructor does.
  auto* N = static_cast<TCADPartNode*>(Parent());
  Transformation.MultiplyTransform(N->FdCenter->Value(), N->FdRotation->Value(), N->FdScale->Value(),
                                   N->FdScaleOrientation->Value(), N->FdTranslation->Value());
}

void* TCADPartNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdChildren->EnumerateItems(Func);
}

// ---------------------------------------------------------------------------------------------
// QuadSet

TQuadSetNode::TQuadSetNode(const std::string& Name, const std::string& BaseUrl)
    : TQuadSetNodeGen(Name, BaseUrl), FInternalTrianglesCoordIndex(this, false, "internalTrianglesCoordIndex", {}) {}

// Resizes the index list kept in the node to six entries per quad and returns a pointer to that
// member, so the caller must not free it.
TMFInt32* TQuadSetNode::InternalTrianglesCoordIndex() {
  int64_t Quads = 0;
  // A missing coord, or one that is not a TCoordinateNode, counts as no quads and empties the
  // list. Points left over are ignored: 10 points give 2 quads and 12 entries.
  if (const auto* Coordinate = dynamic_cast<const TCoordinateNode*>(FdCoord->Value()))
    Quads = Coordinate->FdPoint->Count() / 4;
  TInt32List& Items = FInternalTrianglesCoordIndex.Items();
  const int64_t Wanted = Quads * 6;
  const int64_t Present = Items.Count();
  // The entries depend only on the quad's number, so an equal count means the list is already
  // right, even if points have moved.
  if (Present == Wanted) return &FInternalTrianglesCoordIndex;
  // Growing from 2 to 3 quads keeps 12 entries and starts at Q = 2, writing 8, 9, 10, 8, 10, 11.
  // When shrinking, the loop does not run.
  Items.SetCount(Wanted);
  // Quads already listed keep their entries (a partial last quad is written again).
  for (int64_t Q = Present / 6; Q < Quads; ++Q) {
    const int32_t First = static_cast<int32_t>(Q * 4);
    int32_t* Entry = &Items[Q * 6];
    // Both triangles share the diagonal from the first to the third corner and keep the quad's
    // winding.
    Entry[0] = First;
    Entry[1] = First + 1;
    Entry[2] = First + 2;
    Entry[3] = First;
    Entry[4] = First + 2;
    Entry[5] = First + 3;
  }
  return &FInternalTrianglesCoordIndex;
}

}  // namespace tavrel
