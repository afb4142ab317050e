// ImageTexture3D: a volume read from a DDS or KTX file of "url".
// Included by x3d/nodes/generated/X3DNodesTexturing3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TImageTexture3DNode : public TImageTexture3DNodeGen {
  TAVREL_X3D_NODE(TImageTexture3DNode, TImageTexture3DNodeGen)
 public:
  using TImageTexture3DNodeGen::TImageTexture3DNodeGen;
  // Destruction notifications see the whole node.
  ~TImageTexture3DNode() override { Teardown(); }

 protected:
  void LoadTextureData() override;
};

}  // namespace tavrel
