// The hand-written part of TIfcProduct (included by ifc/generated/IfcClassesRoot.h).
#pragma once

#include <span>

namespace tavrel {

class TIfcRepresentationContext;

class TIfcProduct : public TIfcProductGen {
  TAVREL_COMPONENT(TIfcProduct, TIfcObject)

 public:
  using TIfcProductGen::TIfcProductGen;
  // Also the placement and the group of the representation (with a surface and a curve appearance
  // shared by its shapes).
  TTransformNode* BuildNode(TTavrelIfcMapping& Mapping) override;
  // Adds a tessellated "Body" shape representation of the mesh in Context to the product's
  // representation (made when there is none). Indexes count from 0; any negative index ends a
  // face; a face of fewer than 3 indexes is skipped with a warning. Indexes are not checked
  // against the vertices.
  void AddMeshRepresentation(TIfcRepresentationContext* Context, std::span<const TVector3> Vertices,
                             std::span<const int32_t> Indexes, bool Closed);
};

}  // namespace tavrel
