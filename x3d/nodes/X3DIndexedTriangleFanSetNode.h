// IndexedTriangleFanSet: fans along "index" runs.
// Included by x3d/nodes/generated/X3DNodesRendering.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TIndexedTriangleFanSetNode : public TIndexedTriangleFanSetNodeGen {
  TAVREL_X3D_NODE(TIndexedTriangleFanSetNode, TIndexedTriangleFanSetNodeGen)
 public:
  explicit TIndexedTriangleFanSetNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  TX3DField* FieldOfInputEvent(const TX3DEvent* Event) const override;
  TMFInt32* CoordIndexField() const override { return FdIndex; }
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& PolygonHandler) override;
 private:
  // Sends "set_index" to "index".
  void FieldEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
