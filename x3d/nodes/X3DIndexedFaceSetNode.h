// IndexedFaceSet: faces along "coordIndex" runs.
// Included by x3d/nodes/generated/X3DNodesGeometry3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TIndexedFaceSetNode : public TIndexedFaceSetNodeGen {
  TAVREL_X3D_NODE(TIndexedFaceSetNode, TIndexedFaceSetNodeGen)
 public:
  explicit TIndexedFaceSetNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  TMFInt32* CoordIndexField() const override { return FdCoordIndex; }
  TSFBool* ConvexField() const override { return FdConvex; }
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  void Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& PolygonHandler) override;
 private:
  // Assigns "set_...Index" to its field and reports the change.
  void FieldEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

}  // namespace tavrel
