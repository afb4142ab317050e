// ComposedTexture3D: a volume glued from the 2D textures in "texture", one per layer.
// Included by x3d/nodes/generated/X3DNodesTexturing3D.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TComposedTexture3DNode : public TComposedTexture3DNodeGen {
  TAVREL_X3D_NODE(TComposedTexture3DNode, TComposedTexture3DNodeGen)
 public:
  using TComposedTexture3DNodeGen::TComposedTexture3DNodeGen;
  // Destruction notifications see the whole node.
  ~TComposedTexture3DNode() override { Teardown(); }

 protected:
  void LoadTextureData() override;
};

}  // namespace tavrel
