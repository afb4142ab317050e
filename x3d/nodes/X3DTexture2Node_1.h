// The VRML 1.0 Texture2: a 2D texture from the file "filename" (through the shared texture cache)
// or from the inline "image"; "wrapS" and "wrapT" give the repeat flags once, after reading.
// Included by x3d/nodes/generated/X3DNodesVrml10.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTexture2Node_1 : public TTexture2Node_1Gen {
  TAVREL_X3D_NODE(TTexture2Node_1, TTexture2Node_1Gen)
 public:
  using TTexture2Node_1Gen::TTexture2Node_1Gen;
  // "repeatS" and "repeatT" from "wrapS" and "wrapT" (later changes of those do not follow).
  void AfterParse(TX3DReaderNames& Reader) override;
  // file "<url>" (with " (and <inline>)" when "image" is set too), the inline description
  // alone, or "none".
  std::string TextureDescription() const override;

 protected:
  void LoadTextureData(bool& WasCacheUsed) override;

 private:
  std::string InlineDescription() const;
};

}  // namespace tavrel
