// The hand-written part of TIfcRepresentationItem (included by ifc/generated/IfcClassesGeometry.h).
#pragma once

namespace tavrel {

class TTavrelIfcMapping;
class TAbstractChildNode;
class TAppearanceNode;
class TIfcProduct;
class TIfcRepresentationItem : public TIfcRepresentationItemGen {
  TAVREL_COMPONENT(TIfcRepresentationItem, TIfcPersistent)

 public:
  using TIfcRepresentationItemGen::TIfcRepresentationItemGen;
  // The X3D nodes of this item (owned by the caller), or null when it gives no geometry. Every node
  // gets the mapping's base URL and an empty name; every Shape is registered with Product (may be
  // null). SurfaceAppearance goes to filled geometry, CurveAppearance to lines and text; both may
  // be null and are shared, not copied. This base logs a warning and gives null.
  virtual TAbstractChildNode* BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                        TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance);
};

}  // namespace tavrel
