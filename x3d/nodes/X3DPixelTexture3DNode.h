// PixelTexture3D: a volume written in the node's "image" (components, sizes, pixels).
// Included by x3d/nodes/generated/X3DNodesTexturing3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TPixelTexture3DNode : public TPixelTexture3DNodeGen {
  TAVREL_X3D_NODE(TPixelTexture3DNode, TPixelTexture3DNodeGen)
 public:
  using TPixelTexture3DNodeGen::TPixelTexture3DNodeGen;
  // Destruction notifications see the whole node.
  ~TPixelTexture3DNode() override { Teardown(); }

 protected:
  void LoadTextureData() override;
};

}  // namespace tavrel
