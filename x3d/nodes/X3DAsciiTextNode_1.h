// The VRML 1.0 AsciiText: its box from the text layout with the size and font of the state's
// VRML 1.0 FontStyle. Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it
// builds on; include that.
#pragma once

namespace tavrel {

class TAsciiTextNode_1 : public TAsciiTextNode_1Gen {
  TAVREL_X3D_NODE(TAsciiTextNode_1, TAsciiTextNode_1Gen)
 public:
  using TAsciiTextNode_1Gen::TAsciiTextNode_1Gen;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
};

}  // namespace tavrel
