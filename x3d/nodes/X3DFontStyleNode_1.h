// The VRML 1.0 FontStyle: size, family and style of the AsciiText nodes after it.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTavrelAbstractFont;

class TFontStyleNode_1 : public TFontStyleNode_1Gen {
  TAVREL_X3D_NODE(TFontStyleNode_1, TFontStyleNode_1Gen)
 public:
  using TFontStyleNode_1Gen::TFontStyleNode_1Gen;
  bool Bold() const { return FdStyle->GetFlag(0); }
  bool Italic() const { return FdStyle->GetFlag(1); }
  // The default font of "family" and the "BOLD" and "ITALIC" flags of "style", as FontStyle
  // finds it.
  TTavrelAbstractFont* Font() const;
};

}  // namespace tavrel
