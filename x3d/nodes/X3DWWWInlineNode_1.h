// The VRML 1.0 WWWInline: an Inline whose file is named by "name" in VRML 1.0 files, and whose
// traversal keeps its own state only when "separate" says so.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TWWWInlineNode_1 : public TWWWInlineNode_1Gen {
  TAVREL_X3D_NODE(TWWWInlineNode_1, TWWWInlineNode_1Gen)
 public:
  using TWWWInlineNode_1Gen::TWWWInlineNode_1Gen;
  bool SeparateTraverseState() const override { return FdSeparate->Value(); }
};

}  // namespace tavrel
