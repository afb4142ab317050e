// LineSet: lines of "vertexCount" points each ("mode" PAIR: one range of all points).
// Included by x3d/nodes/generated/X3DNodesRendering.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TLineSetNode : public TLineSetNodeGen {
  TAVREL_X3D_NODE(TLineSetNode, TLineSetNodeGen)
 public:
  using TLineSetNodeGen::TLineSetNodeGen;
  bool CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) override;
  TSFNode* CoordField() const override { return FdCoord; }
  TSFNode* ColorField() const override { return FdColor; }
  TSFNode* NormalField() const override { return FdNormal; }
  TMFFloat* FogCoordValues() const override;
  TMFNode* AttribField() const override { return FdAttrib; }
  bool SkinWeightsJoints(TVector4List*& Weights, TInt32List*& Joints) override;
  bool Lit() const override;
  bool InternalCoordRangesCounts(const TInt32List*& Counts, std::string& PrimitiveNoun, std::string& CountCaption,
                                 int32_t& MinCount) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;

 private:
  TInt32List FPairModeCounts;
};

}  // namespace tavrel
