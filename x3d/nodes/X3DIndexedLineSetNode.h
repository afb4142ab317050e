// IndexedLineSet: lines along "coordIndex" runs.
// Included by x3d/nodes/generated/X3DNodesRendering.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TIndexedLineSetNode : public TIndexedLineSetNodeGen {
  TAVREL_X3D_NODE(TIndexedLineSetNode, TIndexedLineSetNodeGen)
 public:
  explicit TIndexedLineSetNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  bool CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) override;
  TSFNode* CoordField() const override { return FdCoord; }
  TSFNode* ColorField() const override { return FdColor; }
  TSFNode* NormalField() const override { return FdNormal; }
  TMFFloat* FogCoordValues() const override;
  TMFNode* AttribField() const override { return FdAttrib; }
  bool SkinWeightsJoints(TVector4List*& Weights, TInt32List*& Joints) override;
  bool Lit() const override;
  TMFInt32* CoordIndexField() const override { return FdCoordIndex; }
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
 private:
  // Assigns "set_colorIndex" and "set_coordIndex" to their fields and reports the change.
  void FieldEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
