// The VRML 1.0 AsciiText: its box from the text layout with the size and font of the state's
// VRML 1.0 FontStyle, and a proxy of one textured quad per glyph. Included by
// x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPixelTextureNode;

class TAsciiTextNode_1 : public TAsciiTextNode_1Gen {
  TAVREL_X3D_NODE(TAsciiTextNode_1, TAsciiTextNode_1Gen)
 public:
  using TAsciiTextNode_1Gen::TAsciiTextNode_1Gen;
  ~TAsciiTextNode_1() override;
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  // An IndexedFaceSet of one quad per visible glyph. State becomes a new state (the caller owns
  // it) whose own Coordinate3 and TextureCoordinate2 hold the quads' corners and their places in
  // the font's glyph atlas.
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;
  // The atlas texture loaded by the last Proxy (one reference of the shared cache held until
  // the node is destroyed), nullptr before and without the shared cache (warned once per node).
  TX3DNode* FontTextureNode() override;

 private:
  TPixelTextureNode* FFontTexture = nullptr;
  bool FWarnedNoFontTextureCache = false;
};

}  // namespace tavrel
