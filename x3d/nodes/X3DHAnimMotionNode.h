// HAnimMotion: read and written; inside a humanoid it is written to "motions". Included by
// x3d/nodes/generated/X3DNodesHAnim.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class THAnimMotionNode : public THAnimMotionNodeGen {
  TAVREL_X3D_NODE(THAnimMotionNode, THAnimMotionNodeGen)
 public:
  using THAnimMotionNodeGen::THAnimMotionNodeGen;
  std::string ContainerFieldForVersion(const TX3DVersion& Version, TX3DNode* ParentNode) const override;
};

}  // namespace tavrel
