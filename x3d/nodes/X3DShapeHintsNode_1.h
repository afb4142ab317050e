// The VRML 1.0 ShapeHints: also reads the older "hints" bit mask (SOLID, ORDERED, CONVEX) into
// the three enumerations.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TShapeHintsNode_1 : public TShapeHintsNode_1Gen {
  TAVREL_X3D_NODE(TShapeHintsNode_1, TShapeHintsNode_1Gen)
 public:
  using TShapeHintsNode_1Gen::TShapeHintsNode_1Gen;
  bool ParseBodyItem(TX3DLexer& Lexer, TX3DReaderNames& Reader, int32_t Position) override;
};

}  // namespace tavrel
