// The base of the 3D backgrounds with ground and sky colours and six side textures. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractTextureNode;

// The sides of a background box.
enum TBackgroundSide : uint8_t { bsBack, bsBottom, bsFront, bsLeft, bsRight, bsTop };
inline constexpr int32_t BackgroundSideCount = 6;

class TAbstract3DBackgroundNode : public TAbstract3DBackgroundNodeGen {
  TAVREL_X3D_NODE(TAbstract3DBackgroundNode, TAbstract3DBackgroundNodeGen)
 public:
  using TAbstract3DBackgroundNodeGen::TAbstract3DBackgroundNodeGen;

  // The texture of a side (0 back, 1 bottom, 2 front, 3 left, 4 right, 5 top), or nullptr. A
  // side outside 0 .. 5 raises EInternalError. Whether the caller owns the result is the
  // subclass's rule. Here (no sides of its own): nullptr.
  virtual TAbstractTextureNode* Texture(int32_t Side);

 protected:
  // Raises EInternalError for a side outside 0 .. 5.
  static void CheckSide(int32_t Side);
};

}  // namespace tavrel
