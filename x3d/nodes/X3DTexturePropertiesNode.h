// TextureProperties: the texture filters by their X3D names. Included by
// x3d/nodes/generated/X3DNodesTexturing.h after the class it builds on; include that.
#pragma once

namespace tavrel {

// Defined by glbase/TavrelRenderOptions.h.
enum TAutoMinificationFilter : uint8_t;
enum TAutoMagnificationFilter : uint8_t;

class TTexturePropertiesNode : public TTexturePropertiesNodeGen {
  TAVREL_X3D_NODE(TTexturePropertiesNode, TTexturePropertiesNodeGen)
 public:
  using TTexturePropertiesNodeGen::TTexturePropertiesNodeGen;

  // "minificationFilter" (any case) as a filter; an unknown or non-standard name warns.
  TAutoMinificationFilter MinificationFilter() const;
  // "magnificationFilter" (any case) as a filter; an unknown or non-standard name warns.
  TAutoMagnificationFilter MagnificationFilter() const;
  // Send the filter's X3D name to the field.
  void SetMinificationFilter(TAutoMinificationFilter Value);
  void SetMagnificationFilter(TAutoMagnificationFilter Value);
};

}  // namespace tavrel
