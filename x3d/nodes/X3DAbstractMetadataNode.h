// The metadata nodes' base: written under "metadata" up to X3D 3, under "value" from X3D 4 on.
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractMetadataNode : public TAbstractMetadataNodeGen {
  TAVREL_X3D_NODE(TAbstractMetadataNode, TAbstractMetadataNodeGen)
 public:
  using TAbstractMetadataNodeGen::TAbstractMetadataNodeGen;
  std::string ContainerFieldForVersion(const TX3DVersion& Version, TX3DNode* ParentNode) const override {
    return Version.Major < 4 ? "metadata" : "value";
  }
};

}  // namespace tavrel
