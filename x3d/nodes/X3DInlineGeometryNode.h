// InlineGeometry: loads a model file through the nodes cache and uses one geometry node of it
// (named by the URL's anchor, else the first). Included by
// x3d/nodes/generated/X3DNodesNetworking.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TX3DRootNode;

class TInlineGeometryNode : public TInlineGeometryNodeGen {
  TAVREL_X3D_NODE(TInlineGeometryNode, TInlineGeometryNodeGen)
 public:
  explicit TInlineGeometryNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TInlineGeometryNode() override;

  bool Loaded() const { return FLoaded; }
  // The root from the nodes cache (one reference held), or nullptr.
  TX3DNode* Inlined() const { return FInlined; }
  // The geometry found in it (not owned), or nullptr.
  TAbstractGeometryNode* Geometry() const { return FGeometry; }

  void LoadInlined(bool CanReload);
  void UnloadInlined();

  // A deep copy of Geometry with "smooth" applied (creaseAngle 4 or 0, or normalPerVertex of a
  // composed geometry without normals); nullptr without Geometry. Boxes and counts are the proxy's.
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  uint32_t VerticesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                         const TX3DGraphTraverseState* ProxyState) override;
  uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;

  void AfterParse(TX3DReaderNames& Reader) override;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;

 private:
  void LoadChanged(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void UrlChanged(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void GeometryDestroyed(TX3DNode* Node);

  bool FLoaded = false;
  TX3DNode* FInlined = nullptr;
  TAbstractGeometryNode* FGeometry = nullptr;
};

}  // namespace tavrel
