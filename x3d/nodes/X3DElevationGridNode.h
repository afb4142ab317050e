// ElevationGrid: a height field whose proxy is an IndexedTriangleSet, cells split along the
// shorter diagonal.
// Included by x3d/nodes/generated/X3DNodesGeometry3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TElevationGridNode : public TElevationGridNodeGen {
  TAVREL_X3D_NODE(TElevationGridNode, TElevationGridNodeGen)
 public:
  explicit TElevationGridNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  TX3DField* FieldOfInputEvent(const TX3DEvent* Event) const override;
  TSFNode* ColorField() const override { return FdColor; }
  TSFNode* NormalField() const override { return FdNormal; }
  TMFFloat* FogCoordValues() const override;
  TMFNode* AttribField() const override { return FdAttrib; }
  TSFBool* SolidField() const override { return FdSolid; }
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  uint32_t VerticesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                         const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  // At least 2 x 2 points, positive spacings and enough heights.
  bool IsNotEmpty() const;
 private:
  // Sends "set_height" to "height".
  void FieldEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
