// Finding the project of a file, collecting the top-level instances that a save writes, and the
// operations that build a model: decomposition, spatial containment, mesh bodies, units and the
// geometric context.

#include "base/TavrelLog.h"
#include "ifc/TavrelIfc.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The project and the top-level instances

TIfcProject* TIfcFile::FindProject(const TIfcPersistentList& Data) {
  // The scan goes on after the first match, since only a full pass can tell one project from two.
  // Null entries are skipped, and an instance of a derived class counts as a project.
  TIfcProject* Result = nullptr;
  for (int32_t I = 0; I < Data.Count(); ++I) {
    TIfcPersistent* Item = Data.Items(I);
    if (!Item || !Item->InheritsFrom(TIfcProject::StaticClassInfo())) continue;
    if (Result) throw EInvalidIfc("IFC file contains more than one TIfcProject");
    Result = static_cast<TIfcProject*>(Item);
  }
  if (!Result) throw EInvalidIfc("IFC file does not contain any TIfcProject");
  return Result;
}

// Gathers what can be reached from the project through object-valued properties. Objects that want
// no GlobalId are walked through but not listed, so whatever lies behind them is still found. The
// call may change the model: a listed object without an id gets a new one.
std::unique_ptr<TIfcPersistentList> TIfcFile::CollectDataInstances() {
  if (!Project()) throw EInvalidIfc("IFC file does not contain any TIfcProject");
  auto Result = std::make_unique<TIfcPersistentList>();
  TIfcObjectTable<char> Visited;  // a row for each object visited
  TIfcObjectProperties Properties;
  // A depth-first walk with a stack of its own (a model may chain many thousands of objects):
  // the objects an object reaches are pushed last first, and one already visited when it comes
  // up is skipped, which gives the order of a recursive pre-order walk.
  std::vector<TIfcPersistent*> Stack{Project()};
  std::vector<TIfcPersistent*> Reached;
  while (!Stack.empty()) {
    TIfcPersistent* Object = Stack.back();
    Stack.pop_back();
    if (Visited.Find(*Object)) continue;
    // Indexing makes the row that marks the object. It is made before the properties are followed,
    // so links that lead back, such as IsDecomposedBy and Decomposes, cannot loop.
    Visited[*Object];
    if (Object->WantsGlobalId()) {
      if (Object->GlobalId().empty()) Object->SetGlobalId(NewIfcGlobalId());
      Result->Add(Object);
    }
    Reached.clear();
    // The properties are the object's own class's, so their getters apply without checks.
    for (const TIfcObjectProperties::TItem& Item : Properties.Of(Object->ClassInfo())) {
      TObject* Value = Item.Prop->GetObject(Object);
      if (!Value) continue;
      const TIfcValueClass Kind = Properties.ValueClass(Item, *Value);
      if (Kind == vcIfcList) {
        const auto& List = *static_cast<const TObjectList*>(Value);
        for (int32_t I = 0; I < List.Count(); ++I)
          if (TObject* ListItem = List.Items(I); ListItem && Properties.ValueClassOf(*ListItem) == vcIfcObject)
            Reached.push_back(static_cast<TIfcPersistent*>(ListItem));
      } else if (Kind == vcIfcObject) {
        Reached.push_back(static_cast<TIfcPersistent*>(Value));
      }
    }
    // With A, B and C reached, C is pushed first and A last, so A and all it leads to come before
    // B. An object can be pushed twice before its turn, which is why the test after the pop is
    // still needed.
    for (auto It = Reached.rbegin(); It != Reached.rend(); ++It)
      if (!Visited.Find(**It)) Stack.push_back(*It);
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Decomposition and containment

void TIfcObjectDefinition::AddIsDecomposedBy(TIfcObjectDefinition* Child) {
  // Each call makes a relation of its own, so three children give three relations with one related
  // object each. Both ends are linked, letting a walk go from parent to child and back. Child must
  // not be null.
  auto* Rel = new TIfcRelAggregates(Owner());
  Rel->SetRelatingObject(this);
  Rel->RelatedObjects()->Add(Child);
  IsDecomposedBy()->Add(Rel);
  Child->Decomposes()->Add(Rel);
}

void TIfcSpatialElement::AddContainedElement(TIfcProduct* Product) {
  TIfcRelContainedInSpatialStructure* Rel = nullptr;
  // A relation is reused only if it is the sole one and points back to this element. The first
  // call therefore makes one and the second extends it, while an element that already has two gets
  // a further relation.
  if (ContainsElements()->Count() == 1) {
    TIfcRelContainedInSpatialStructure* Only = ContainsElements()->Items(0);
    if (Only && Only->RelatingStructure() == this) Rel = Only;
  }
  if (!Rel) {
    Rel = new TIfcRelContainedInSpatialStructure(Owner());
    Rel->SetRelatingStructure(this);
    ContainsElements()->Add(Rel);
  }
  Rel->RelatedElements()->Add(Product);
  // Only a TIfcElement has the list for the way back; another product is reachable from the
  // relation alone.
  if (Product->InheritsFrom(TIfcElement::StaticClassInfo()))
    static_cast<TIfcElement*>(Product)->ContainedInStructure()->Add(Rel);
}

// Appends to List without clearing it and without looking for duplicates: an element named by two
// relations is added twice. Only relations of this element are read, not those of its parts.
void TIfcSpatialElement::GetContainedElements(TObjectListOf<TIfcElement>& List) const {
  for (int32_t I = 0; I < ContainsElements()->Count(); ++I) {
    const TIfcRelContainedInSpatialStructure* Rel = ContainsElements()->Items(I);
    if (!Rel) continue;
    for (int32_t J = 0; J < Rel->RelatedElements()->Count(); ++J) {
      TIfcProduct* Product = Rel->RelatedElements()->Items(J);
      if (Product && Product->InheritsFrom(TIfcElement::StaticClassInfo()))
        List.Add(static_cast<TIfcElement*>(Product));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Mesh bodies

void TIfcProduct::AddMeshRepresentation(TIfcRepresentationContext* Context, std::span<const TVector3> Vertices,
                                        std::span<const int32_t> Indexes, bool Closed) {
  auto* Points = new TIfcCartesianPointList3D(Owner());
  TVector3List& Coords = Points->CoordList()->Items;
  Coords.SetCapacity(static_cast<int64_t>(Vertices.size()));
  for (const TVector3& V : Vertices) Coords.Add(V);

  auto* FaceSet = new TIfcPolygonalFaceSet(Owner());
  FaceSet->SetCoordinates(Points);
  FaceSet->SetClosed(Closed);

  const size_t N = Indexes.size();
  size_t I = 0;
  // Each round takes one run of non-negative indexes. For 0 1 2 -1 3 4 5 the runs are [0, 3) and
  // [4, 7): the last needs no -1 after it, and several negative entries in a row make no empty
  // face.
  while (true) {
    while (I < N && Indexes[I] < 0) ++I;
    if (I == N) break;
    size_t J = I;
    while (J < N && Indexes[J] >= 0) ++J;
    if (J - I < 3) {
      LogWarning("IFC", "Degenerate face with less than 3 vertices");
    } else {
      auto* Face = new TIfcIndexedPolygonalFace(Owner());
      Face->ToFaceSet()->Add(FaceSet);
      TIntegerList& CoordIndex = Face->CoordIndex()->Items;
      // Faces count vertices from 1 while Indexes counts from 0, so 0 1 2 is stored as 1 2 3.
      for (size_t K = I; K < J; ++K) CoordIndex.Add(Indexes[K] + 1);
      FaceSet->Faces()->Add(Face);
    }
    I = J;
  }

  auto* Shape = new TIfcShapeRepresentation(Owner());
  Shape->SetRepresentationIdentifier("Body");
  Shape->SetRepresentationType("Tessellation");
  Shape->SetContextOfItems(Context);
  Shape->Items()->Add(FaceSet);

  // A product that already has a representation keeps it, and the new shape joins the others
  // there.
  if (!Representation()) SetRepresentation(new TIfcProductDefinitionShape(Owner()));
  TIfcProductRepresentation* ProductShape = Representation();
  ProductShape->Representations()->Add(Shape);
  // The shape is listed in its context as well as in the product's representation, so Context must
  // not be null.
  Context->RepresentationsInContext()->Add(Shape);
  Shape->OfProductRepresentation()->Add(ProductShape);
}

// ---------------------------------------------------------------------------------------------
// The project: name, units and context

TIfcProject::TIfcProject(TComponent* Owner) : TIfcProjectGen(Owner) { SetIfcName("My Project"); }

void TIfcProject::SetupDefaultUnits() {
  struct TDefaultUnit {
    TIfcUnitEnum UnitType;
    TIfcSIUnitName Name;
    int32_t LengthExponent;
  };
  // The last column is the power of length in the unit: 0 for an angle, 2 for an area, 3 for a
  // volume.
  static constexpr TDefaultUnit DefaultUnits[] = {
      {TIfcUnitEnum::PlaneAngleUnit, TIfcSIUnitName::Radian, 0},
      {TIfcUnitEnum::LengthUnit, TIfcSIUnitName::Metre, 1},
      {TIfcUnitEnum::AreaUnit, TIfcSIUnitName::Square_Metre, 2},
      {TIfcUnitEnum::VolumeUnit, TIfcSIUnitName::Cubic_Metre, 3},
  };
  auto* Assignment = new TIfcUnitAssignment(Owner());
  for (const TDefaultUnit& D : DefaultUnits) {
    auto* Dimensions = new TIfcDimensionalExponents(Owner());
    Dimensions->SetLengthExponent(D.LengthExponent);
    auto* Unit = new TIfcSIUnit(Owner());
    Unit->SetDimensions(Dimensions);
    Unit->SetUnitType(D.UnitType);
    Unit->SetIfcName(D.Name);
    Assignment->Units()->Add(Unit);
  }
  // Set once all four units are in; an assignment the project had before is replaced, not
  // extended.
  SetUnitsInContext(Assignment);
}

// Gives the first context that has both the exact type text and three dimensions, or null if there
// is none, so SetupModelContext has to run before a caller relies on the result.
TIfcGeometricRepresentationContext* TIfcProject::FindModelContext() const {
  for (int32_t I = 0; I < RepresentationContexts()->Count(); ++I) {
    TIfcRepresentationContext* Context = RepresentationContexts()->Items(I);
    if (!Context || !Context->InheritsFrom(TIfcGeometricRepresentationContext::StaticClassInfo())) continue;
    auto* Geometric = static_cast<TIfcGeometricRepresentationContext*>(Context);
    if (Geometric->ContextType() == "Model" && Geometric->CoordinateSpaceDimension() == 3) return Geometric;
  }
  return nullptr;
}

void TIfcProject::SetupModelContext() {
  // A matching context is kept as it is, which makes a second call harmless.
  if (FindModelContext()) return;
  // Origin at zero, Z as the axis and X as the reference direction; Y follows as Z cross X, (0, 1,
  // 0), so the placement leaves coordinates unchanged.
  auto* Placement = new TIfcAxis2Placement3D(Owner());
  Placement->SetLocation(new TIfcCartesianPoint(Owner(), TVector3(0, 0, 0)));
  Placement->SetAxis(new TIfcDirection(Owner(), TVector3(0, 0, 1)));
  Placement->SetRefDirection(new TIfcDirection(Owner(), TVector3(1, 0, 0)));
  auto* Context = new TIfcGeometricRepresentationContext(Owner());
  Context->SetContextType("Model");
  Context->SetCoordinateSpaceDimension(3);
  Context->SetPrecision(0.0001f);
  Context->SetWorldCoordinateSystem(Placement);
  RepresentationContexts()->Add(Context);
}

TIfcCartesianPoint::TIfcCartesianPoint(TComponent* Owner, const TVector3& Value) : TIfcCartesianPoint(Owner) {
  // The delegated constructor has run by now, so the coordinates object can be written to.
  Coordinates()->Value = Value;
}

}  // namespace tavrel
