// Teapot: the classic teapot as an IndexedFaceSet proxy, in two built-in meshes (a quick one whose
// parts only touch, and one whose parts are closed where they can be). Included by
// x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTeapotNode : public TTeapotNodeGen {
  TAVREL_X3D_NODE(TTeapotNode, TTeapotNodeGen)
 public:
  explicit TTeapotNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  TSFBool* SolidField() const override { return FdSolid; }
  TSFNode* TexCoordField() const override { return FdTexCoord; }
  bool AutoGeneratesTexCoords() const override;
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

// The built-in meshes, both spanning -1.5 .. 1.5 in X with Y up; every face (quad or triangle)
// ends with -1. Made on first use.
const TVector3List& TeapotCoords();
const TInt32List& TeapotCoordIndex();
const TVector3List& TeapotManifoldCoords();
const TInt32List& TeapotManifoldCoordIndex();

}  // namespace tavrel
