// TriangleFanSet: fans of "fanCount" coordinates each.
// Included by x3d/nodes/generated/X3DNodesRendering.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTriangleFanSetNode : public TTriangleFanSetNodeGen {
  TAVREL_X3D_NODE(TTriangleFanSetNode, TTriangleFanSetNodeGen)
 public:
  using TTriangleFanSetNodeGen::TTriangleFanSetNodeGen;
  bool InternalCoordRangesCounts(const TInt32List*& Counts, std::string& PrimitiveNoun, std::string& CountCaption,
                                 int32_t& MinCount) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& PolygonHandler) override;
};

}  // namespace tavrel
