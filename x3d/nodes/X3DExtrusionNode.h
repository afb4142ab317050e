// Extrusion: a cross-section swept along a spine; its proxy is an IndexedFaceSet.
// Included by x3d/nodes/generated/X3DNodesGeometry3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TExtrusionNode : public TExtrusionNodeGen {
  TAVREL_X3D_NODE(TExtrusionNode, TExtrusionNodeGen)
 public:
  explicit TExtrusionNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  TSFNode* TexCoordField() const override { return FdTexCoord; }
  TSFBool* SolidField() const override { return FdSolid; }
  TSFBool* ConvexField() const override { return FdConvex; }
  bool AutoGeneratesTexCoords() const override;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  bool SpineClosed() const;
  bool CrossSectionClosed() const;

 private:
  // Assigns "set_crossSection", "set_orientation", "set_scale", "set_spine" to their fields and reports the change.
  void FieldEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
};

// One computation over an Extrusion's fields: which spine points are usable and the frame that
// places the cross-section at each.
class TExtrusionUtility {
 public:
  // High is -1 when the extrusion cannot be built (no spine, scale or orientation).
  int32_t High = -1;
  TExtrusionNode* Node = nullptr;
  bool SpineClosed = false;
  bool CrossSectionClosed = false;
  int32_t CrossSectionOmit = 0;
  bool BeginEndCapsMatching = false;

  void SetNode(TExtrusionNode* ANode);
  TVector2 ScaleAt(int32_t I) const;
  TVector4 OrientationAt(int32_t I) const;
  TMatrix4 SpineTransform(int32_t I, TVector3& LastY, TVector3& LastZ) const;
  bool CrossSectionEmpty() const;
};

}  // namespace tavrel
