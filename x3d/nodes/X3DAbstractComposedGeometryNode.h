// The base of the face, triangle and quad sets: coordinates, colours, normals, tangents, texture
// coordinates, fog depths, attributes and skinning data from their common fields.
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractComposedGeometryNode : public TAbstractComposedGeometryNodeGen {
  TAVREL_X3D_NODE(TAbstractComposedGeometryNode, TAbstractComposedGeometryNodeGen)
 public:
  using TAbstractComposedGeometryNodeGen::TAbstractComposedGeometryNodeGen;
  bool CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord) override;
  TSFNode* CoordField() const override { return FdCoord; }
  TSFNode* ColorField() const override { return FdColor; }
  TSFNode* NormalField() const override { return FdNormal; }
  TSFNode* TangentField() const override { return FdTangent; }
  TSFNode* TexCoordField() const override { return FdTexCoord; }
  TMFFloat* FogCoordValues() const override;
  TMFNode* AttribField() const override { return FdAttrib; }
  TSFBool* SolidField() const override { return FdSolid; }
  bool SkinWeightsJoints(TVector4List*& Weights, TInt32List*& Joints) override;
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
};

}  // namespace tavrel
