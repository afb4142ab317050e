// Text: lines laid out with the font, size, spacing and justification of its FontStyle, shown
// through a proxy of one textured quad per glyph over the font's glyph atlas (a texture node
// of the shared font-texture cache). A Text in a scene reports its layout on "origin",
// "lineBounds" and "textBounds" when it builds its proxy.
// Included by x3d/nodes/generated/X3DNodesText.h after the class it builds on; include that.
#pragma once

#include <string>

namespace tavrel {

class TPixelTextureNode;
class TTextureFontData;
class TTavrelAbstractFont;
class TTavrelStringList;

// What lays out a text: size in local units, line spacing, the justifications and the lines.
struct TX3DTextLayout {
  float Size = 1;
  float Spacing = 1;
  TX3DFontJustify Justify = fjBegin;
  TX3DFontJustify JustifyMinor = fjFirst;
  TTavrelAbstractFont* Font = nullptr;
  const TTavrelStringList* Lines = nullptr;
};

// The local box of the laid out text (Z 0), measured with the font at its current size.
TBox3D TextLocalBoundingBox(const TX3DTextLayout& Layout);

class TTextNode : public TTextNodeGen {
  TAVREL_X3D_NODE(TTextNode, TTextNodeGen)
 public:
  using TTextNodeGen::TTextNodeGen;
  ~TTextNode() override;

  // The Font of the FontStyle in "fontStyle", else the plain serif default font.
  TTavrelAbstractFont* Font() const;
  // The layout values: from the FontStyle in "fontStyle", else size 1, spacing 1, "BEGIN",
  // "FIRST"; the lines of "string".
  TX3DTextLayout Layout() const;

  // The font's atlas texture from the shared cache (one reference held by this node until
  // FreeFontTexture), nullptr when the font has no loaded data or there is no shared cache (a
  // warning, once per node: the text would be drawn as plain glyph boxes).
  TX3DNode* FontTextureNode() override;
  // Gives the reference back (when the font changed, and at destruction).
  void FreeFontTexture();

  TSFNode* TexCoordField() const override { return FdTexCoord; }
  TSFBool* SolidField() const override { return FdSolid; }
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                          const TX3DGraphTraverseState* ProxyState) override;
  TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                     const TX3DGraphTraverseState* ProxyState) override;
  // A QuadSet of one quad per visible glyph; the first texture coordinates address the atlas.
  TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State) override;

 private:
  TPixelTextureNode* FFontTexture = nullptr;
  // What FFontTexture was made for.
  const TTextureFontData* FFontTextureData = nullptr;
  bool FFontTextureBlending = true;
  bool FWarnedNoFontTextureCache = false;
};

}  // namespace tavrel
