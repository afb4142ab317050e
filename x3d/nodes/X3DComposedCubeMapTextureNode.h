// ComposedCubeMapTexture: a cube map of six 2D textures, one per side. Included by
// x3d/nodes/generated/X3DNodesCubeMapTexturing.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TComposedCubeMapTextureNode : public TComposedCubeMapTextureNodeGen {
  TAVREL_X3D_NODE(TComposedCubeMapTextureNode, TComposedCubeMapTextureNodeGen)
 public:
  using TComposedCubeMapTextureNodeGen::TComposedCubeMapTextureNodeGen;
  // Destruction notifications see the whole node.
  ~TComposedCubeMapTextureNode() override { Teardown(); }

  TAutoAlphaChannel AlphaChannelData() const override { return FAlphaChannelData; }
  // Loads the six sides (back, bottom, front, left, right, top; stops at the first that fails);
  // true when all are 2D textures with images that are not GPU-compressed. Sets the alpha kind.
  bool LoadSides();
  // The X3D 4 names of the sides ("frontTexture"...) are read only in files of that version.
  bool ReadsAlternativeName(const TX3DField& Field, std::string_view Name, const TX3DVersion& Version) const override;

 private:
  TAutoAlphaChannel FAlphaChannelData = acNone;
};

}  // namespace tavrel
