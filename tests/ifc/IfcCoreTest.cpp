// The base of the IFC classes, class references, the file object, ownership, and the published
// attributes of a few classes with rules of their own.
#include <gtest/gtest.h>

#include "base/TavrelApplicationProperties.h"
#include "ifc/IfcTestUtils.h"
#include "ifc/TavrelIfc.h"

namespace tavrel {
namespace {

// Tests the ground rules that the IFC classes share: how a class name becomes an IFC type name and
// is found again, what a new file holds, who frees what, and how published attributes behave.
// Ownership runs through the file, while attributes and lists only refer to objects, so many tests
// create their objects with a TIfcFile as owner and never delete them. Most attribute checks write
// through the property information and read back through the C++ accessor, or the other way round,
// which shows that both reach the same value.
TEST(IfcCore, IfcTypeDropsThePrefixAndOneOfEachSuffix) {
  // Only the endings _Boxed and _Spec are cut. TIfcSIUnit_Temp keeps its ending, so its type name
  // differs from that of TIfcSIUnit.
  const struct {
    const TClassInfo& Class;
    const char* Expected;
  } Cases[] = {
      {TIfcProject::StaticClassInfo(), "IfcProject"},
      {TIfcReal_Boxed::StaticClassInfo(), "IfcReal"},
      {TIfcCartesianPointList_Spec::StaticClassInfo(), "IfcCartesianPointList"},
      {TIfcSIUnit_Temp::StaticClassInfo(), "IfcSIUnit_Temp"},
      {TIfcFile::StaticClassInfo(), "IfcFile"},
      {TIfcPersistent::StaticClassInfo(), "IfcPersistent"},
  };
  for (const auto& C : Cases) EXPECT_EQ(TIfcPersistent::IfcType(C.Class), C.Expected);
  // The rule itself, on names of no class: a lower-case "t" goes, any other first letter stays; each
  // suffix goes once, in any case, "_Boxed" first.
  const TClassInfo Odd{"tIfcX_spec_BOXED", nullptr, nullptr, nullptr, false};
  // Step by step: the "t" goes and leaves IfcX_spec_BOXED, then "_BOXED" goes and leaves
  // IfcX_spec, then "_spec" goes and leaves IfcX.
  EXPECT_EQ(TIfcPersistent::IfcType(Odd), "IfcX");
  const TClassInfo NoPrefix{"IfcY_Spec_Boxed_Boxed", nullptr, nullptr, nullptr, false};
  // Only the last "_Boxed" goes. The name then ends in the other "_Boxed", so "_Spec" is not at
  // the end and stays.
  EXPECT_EQ(TIfcPersistent::IfcType(NoPrefix), "IfcY_Spec_Boxed");
}

TEST(IfcCore, FindIfcTypeMatchesCaseExactlyAndTakesTheFirst) {
  TIfcPersistentClassList List;
  List.Add(&TIfcWall::StaticClassInfo());
  List.Add(&TIfcSIUnit::StaticClassInfo());
  List.Add(&TIfcWall::StaticClassInfo());
  // Its type name is IfcSIUnit as well. It is added after TIfcSIUnit, so the search must stop at
  // the earlier entry; with the two swapped, this one would be the result.
  const TClassInfo SameType{"TIfcSIUnit_Boxed", nullptr, nullptr, nullptr, false};
  List.Add(&SameType);
  EXPECT_EQ(List.FindIfcType("IfcWall"), &TIfcWall::StaticClassInfo());
  EXPECT_EQ(List.FindIfcType("IfcSIUnit"), &TIfcSIUnit::StaticClassInfo());
  EXPECT_EQ(List.FindIfcType("IFCWALL"), nullptr);
  EXPECT_EQ(List.FindIfcType("ifcWall"), nullptr);
  EXPECT_EQ(List.FindIfcType("IfcProject"), nullptr);
}

TEST(IfcCore, NewFileHasTheHeaderDefaults) {
  TIfcFile File(nullptr);
  EXPECT_EQ(File.EncodingType(), "IFC.JSON");
  EXPECT_EQ(File.Version(), "0.0.1");
  EXPECT_EQ(File.SchemaIdentifier(), "IFC4");
  EXPECT_EQ(File.OriginatingSystem(), std::string("Tavrel Game Engine ") + TavrelEngineVersion);
  EXPECT_EQ(File.PreprocessorVersion(), "");
  EXPECT_EQ(File.TimeStamp(), "");
  EXPECT_EQ(File.Project(), nullptr);
  EXPECT_EQ(File.Data(), nullptr);
  EXPECT_FALSE(File.WantsGlobalId());
  EXPECT_EQ(File.GlobalId(), "");
  // The six header strings are published and stored; Project and Data are not published.
  const TPropInfoList Props(&File, tkProperties);
  std::vector<std::string> Names;
  for (const TPropInfo* P : Props) Names.push_back(P->Name());
  // GlobalId, Name and Tag come on top of the six header strings. The vectors are compared in
  // order, so the test also fixes that the list is sorted by name.
  EXPECT_EQ(Names, (std::vector<std::string>{"EncodingType", "GlobalId", "Name", "OriginatingSystem",
                                             "PreprocessorVersion", "SchemaIdentifier", "Tag", "TimeStamp",
                                             "Version"}));
}

TEST(IfcCore, WantsGlobalIdOnlyForTopLevelClasses) {
  TIfcFile File(nullptr);
  // The two loops hold close relatives of the IFC schema with opposite answers, such as
  // TIfcLocalPlacement here and TIfcObjectPlacement below, or TIfcPolygonalFaceSet and
  // TIfcTriangulatedFaceSet. A new class therefore needs its own decision and cannot count on that
  // of its neighbours. The created objects belong to File and go with it.
  for (const TClassInfo* C : {&TIfcRoot::StaticClassInfo(), &TIfcRelVoidsElement::StaticClassInfo(),
                              &TIfcWall::StaticClassInfo(), &TIfcLocalPlacement::StaticClassInfo(),
                              &TIfcShapeRepresentation::StaticClassInfo(), &TIfcProductDefinitionShape::StaticClassInfo(),
                              &TIfcPolygonalFaceSet::StaticClassInfo(),
                              &TIfcGeometricRepresentationSubContext::StaticClassInfo()})
    EXPECT_TRUE(static_cast<TIfcPersistent*>(C->Create(&File))->WantsGlobalId()) << C->Name;
  for (const TClassInfo* C : {&TIfcCartesianPoint::StaticClassInfo(), &TIfcObjectPlacement::StaticClassInfo(),
                              &TIfcRepresentation::StaticClassInfo(), &TIfcTriangulatedFaceSet::StaticClassInfo(),
                              &TIfcSIUnit::StaticClassInfo()})
    EXPECT_FALSE(static_cast<TIfcPersistent*>(C->Create(&File))->WantsGlobalId()) << C->Name;
}

// Freeing the file frees every object of the model, however they refer to each other (ASan and
// LSan check it); lists of IFC objects leave their items to the file.
TEST(IfcCore, FreeingTheFileFreesTheWholeModel) {
  auto File = std::make_unique<TIfcFile>(nullptr);
  auto* Wall = new TIfcWall(File.get());
  auto* Voids = new TIfcRelVoidsElement(File.get());
  auto* Opening = new TIfcOpeningElement(File.get());
  Voids->SetRelatingBuildingElement(Wall);
  Voids->SetRelatedOpeningElement(Opening);
  // From here the references form cycles: wall and relation, opening and relation, and further
  // down person and address. If an attribute or a list freed what it refers to, an object would be
  // freed twice.
  Wall->HasOpenings()->Add(Voids);
  Opening->VoidsElements()->Add(Voids);
  auto* Person = new TIfcPerson(File.get());
  auto* Role = new TIfcActorRole(File.get());
  auto* Address = new TIfcPostalAddress(File.get());
  Person->Roles()->Add(Role);
  Person->Addresses()->Add(Address);
  Person->MiddleNames()->Items.Add("Q.");
  Address->OfPerson()->Add(Person);
  Address->AddressLines()->Items.Add("Main Street 1");
  // A read that failed leaves Data set: it goes with the file, its items with the model.
  File->SetData(std::make_unique<TIfcPersistentList>());
  File->Data()->Add(Wall);
  File->Data()->Add(Person);
  // The six are the wall, the relation, the opening, the person, the role and the address. The
  // list in Data is no component of the file and does not count.
  EXPECT_EQ(File->ComponentCount(), 6);
  File.reset();
}

// An element's twelve lists and a person's six go with their object; the listed objects stay.
TEST(IfcCore, ListAttributesGoWithTheirObjectNotTheirItems) {
  TIfcFile File(nullptr);
  auto* Element = new TIfcWall(&File);
  const char* const ElementLists[] = {"FillsVoids",      "ConnectedTo",          "IsInterferedByElements",
                                      "InterferesElements", "HasProjections",   "HasOpenings",
                                      "IsConnectionRealization", "ProvidesBoundaries", "ConnectedFrom",
                                      "ContainedInStructure", "HasCoverings",       "HasSurfaceFeatures"};
  auto* Rel = new TIfcRelConnectsElements(&File);
  // The lists are reached by their published names, so the test also shows that each one is
  // readable as a property. The same relation goes into all twelve: a list that freed its items
  // would free it when the element is deleted, and the checks at the end would read freed memory.
  for (const char* Name : ElementLists) {
    const TPropInfo* P = FindPropertyInfo(Element, Name);
    ASSERT_NE(P, nullptr) << Name;
    auto* List = static_cast<TObjectList*>(PropertyGetObject(Element, *P));
    ASSERT_NE(List, nullptr) << Name;
    // A new element already has its list objects, empty but not null, so callers can add without
    // creating a list first.
    EXPECT_EQ(List->Count(), 0) << Name;
    List->Add(Rel);
  }
  auto* Person = new TIfcPerson(&File);
  auto* Role = new TIfcActorRole(&File);
  auto* Engagement = new TIfcPersonAndOrganization(&File);
  Person->Roles()->Add(Role);
  Person->EngagedIn()->Add(Engagement);
  for (auto* Strings : {Person->MiddleNames(), Person->PrefixTitles(), Person->SuffixTitles()}) {
    EXPECT_EQ(Strings->Items.Count(), 0);
    Strings->Items.Add("x");
  }
  EXPECT_EQ(Person->Addresses()->Count(), 0);
  // Deleting an owned component by hand is allowed: it leaves its owner's list, and the file does
  // not free it again.
  delete Element;
  delete Person;
  // Five components were made. Without the element and the person, the relation, the role and the
  // engagement remain.
  EXPECT_EQ(File.ComponentCount(), 3);
  // None of the remaining objects was given a component name, and an empty name must not find
  // them.
  EXPECT_EQ(File.FindComponent(""), nullptr);
  EXPECT_EQ(Rel->Owner(), &File);
  EXPECT_EQ(Role->Owner(), &File);
  EXPECT_EQ(Engagement->Owner(), &File);
}

TEST(IfcCore, ListsHaveTheirClassNamesAndCopyOnAssignment) {
  TIfcFile File(nullptr);
  auto* Element = new TIfcWall(&File);
  auto* Fills = new TIfcRelFillsElement(&File);
  // FillsVoids has a named list class whose parent is the generic list, HasCoverings uses the
  // generic list directly, and AssignedItems below is a plain TObjectList. The names matter
  // because the catalogue records them as the declared classes of the properties.
  EXPECT_STREQ(Element->FillsVoids()->ClassName(), "TIfcRelFillsElementList");
  EXPECT_STREQ(Element->FillsVoids()->ClassInfo().Parent->Name, "TObjectList<TavrelIfc.TIfcRelFillsElement>");
  EXPECT_STREQ(Element->HasCoverings()->ClassName(), "TObjectList<TavrelIfc.TIfcRelCoversBldgElements>");
  EXPECT_TRUE(Element->HasCoverings()->InheritsFrom(TObjectList::StaticClassInfo()));
  auto* Layer = new TIfcPresentationLayerAssignment(&File);
  EXPECT_STREQ(Layer->AssignedItems()->ClassName(), "TObjectList");
  EXPECT_STREQ(TIfcPersistentList::StaticClassInfo().Name, "TIfcPersistentList");
  EXPECT_STREQ(TIfcPersistentList::StaticClassInfo().Parent->Name, "TObjectList<TavrelIfc.TIfcPersistent>");

  // A writable list takes a copy of another list's items and keeps its own list object.
  TIfcRelFillsElementList Other;
  Other.Add(Fills);
  TObjectList* Own = Element->FillsVoids();
  // Other is a local that is destroyed before File, so an element that kept its address would be
  // left with a dangling list. Own is fetched beforehand to show that the list object stays the
  // same and only its content changes.
  PropertySetObject(Element, *FindPropertyInfo(Element, "FillsVoids"), &Other);
  EXPECT_EQ(Element->FillsVoids(), Own);
  ASSERT_EQ(Own->Count(), 1);
  EXPECT_EQ(Own->Items(0), Fills);
  // A list holding an object of another class is refused, the attribute unchanged.
  TObjectList Mixed;
  // The first item would fit the list; the second, of another class, makes the whole assignment
  // fail.
  Mixed.Add(Fills);
  Mixed.Add(Layer);
  EXPECT_THROW(Element->SetFillsVoids(&Mixed), EInvalidIfc);
  EXPECT_EQ(Own->Count(), 1);
  // Assigning null empties the list but keeps the list object, so Own stays valid for the checks
  // that follow.
  PropertySetObject(Element, *FindPropertyInfo(Element, "FillsVoids"), nullptr);
  EXPECT_EQ(Own->Count(), 0);
  // The untyped list takes anything.
  Layer->AssignedItems()->Assign(&Mixed);
  EXPECT_EQ(Layer->AssignedItems()->Count(), 2);

  // Value lists: a copy of another holder's values; an object of another class is refused.
  auto* Texture = new TIfcSurfaceTexture(&File);
  TStringListHolder Parameters;
  Parameters.Items.Add("scale");
  PropertySetObject(Texture, *FindPropertyInfo(Texture, "Parameter"), &Parameters);
  ASSERT_EQ(Texture->Parameter()->Items.Count(), 1);
  EXPECT_EQ(Texture->Parameter()->Items[0], "scale");
  EXPECT_THROW(Texture->SetParameter(&Mixed), EInvalidIfc);
  EXPECT_EQ(Texture->Parameter()->Items.Count(), 1);
  // Read-only lists refuse an assignment through the property access.
  EXPECT_ANY_THROW(PropertySetObject(Element, *FindPropertyInfo(Element, "HasCoverings"), &Other));
  // Own was emptied by the null assignment above, so even index 0 is out of range and must raise
  // an error instead of returning null.
  EXPECT_THROW(Own->Items(0), EArgumentOutOfRange);
}

TEST(IfcProperties, WallPropertiesInByteOrderWithAStringTag) {
  TIfcWall Wall(nullptr);
  const TPropInfoList Props(&Wall, tkProperties);
  std::vector<std::string> Names;
  for (const TPropInfo* P : Props) Names.push_back(P->Name());
  // Inherited and own properties are merged into one list sorted by name, so a property added to
  // an ancestor of the wall changes this list too.
  const std::vector<std::string> Expected{
      "ConnectedFrom",
      "ConnectedTo",
      "ContainedInStructure",
      "Declares",
      "Decomposes",
      "Description",
      "FillsVoids",
      "GlobalId",
      "HasAssociations",
      "HasContext",
      "HasCoverings",
      "HasOpenings",
      "HasProjections",
      "HasSurfaceFeatures",
      "InterferesElements",
      "IsConnectionRealization",
      "IsDeclaredBy",
      "IsDecomposedBy",
      "IsDefinedBy",
      "IsInterferedByElements",
      "IsTypedBy",
      "Name",
      "ObjectPlacement",
      "ObjectType",
      "OwnerHistory",
      "PositionedRelativeTo",
      "PredefinedType",
      "ProvidesBoundaries",
      "ReferencedInStructures",
      "Representation",
      "Tag",
  };
  EXPECT_EQ(Names, Expected);
  const TPropInfo* Tag = FindPropertyInfo(&Wall, "Tag");
  ASSERT_NE(Tag, nullptr);
  EXPECT_EQ(Tag->Kind(), tkString);
  // The published name Tag leads to the accessor IfcTag, because the C++ name Tag already belongs
  // to the component's number. Name and IfcName are paired in the same way below.
  PropertySetString(&Wall, *Tag, "W-01");
  EXPECT_EQ(Wall.IfcTag(), "W-01");
  EXPECT_EQ(Wall.Tag(), 0);  // the component's own number is another thing
  const TPropInfo* Name = FindPropertyInfo(&Wall, "Name");
  ASSERT_NE(Name, nullptr);
  EXPECT_TRUE(Name->IsStored(&Wall));
  PropertySetString(&Wall, *Name, "Wall 1 (north)");  // no identifier: the IFC name, not the component's
  EXPECT_EQ(Wall.IfcName(), "Wall 1 (north)");
  EXPECT_EQ(Wall.TComponent::Name(), "");
  // PredefinedType declares its default, NotDefined, which a new wall holds.
  const TPropInfo* Type = FindPropertyInfo(&Wall, "PredefinedType");
  EXPECT_EQ(PropertyGetEnumName(&Wall, *Type), "NotDefined");
  EXPECT_TRUE(PropertyIsAtDefault(&Wall, *Type, false));
  TIfcDoor Door(nullptr);
  // A new door's PredefinedType does not count as being at its default, unlike the wall's, so the
  // attribute cannot be treated alike in all classes that have it.
  EXPECT_FALSE(PropertyIsAtDefault(&Door, *FindPropertyInfo(&Door, "PredefinedType"), false));
}

TEST(IfcProperties, RedeclaredAttributes) {
  // ElementType of a flow terminal type is its own value; the element type's stays empty.
  TIfcAirTerminalType Terminal(nullptr);
  PropertySetString(&Terminal, *FindPropertyInfo(&Terminal, "ElementType"), "Grille 600");
  EXPECT_EQ(Terminal.ElementType(), "Grille 600");
  // The cast selects the ancestor's accessor, which is hidden and not overridden. One object holds
  // two separate values, and code that works with a TIfcElementType reference sees the empty one.
  EXPECT_EQ(static_cast<TIfcElementType&>(Terminal).ElementType(), "");
  // A lookup by name yields the redeclared property, not the ancestor's, although the terminal's
  // own class is not the one that declares it.
  EXPECT_EQ(FindPropertyInfo(&Terminal, "ElementType")->DeclaringClass(), &TIfcFlowTerminalType::StaticClassInfo());

  // The sub-context keeps the context's four values but stores none of them.
  TIfcGeometricRepresentationSubContext Sub(nullptr);
  for (const char* Name : {"CoordinateSpaceDimension", "Precision", "WorldCoordinateSystem", "TrueNorth"}) {
    const TPropInfo* P = FindPropertyInfo(&Sub, Name);
    ASSERT_NE(P, nullptr) << Name;
    EXPECT_FALSE(P->IsStored(&Sub)) << Name;
    EXPECT_TRUE(P->CanWrite()) << Name;
    TIfcGeometricRepresentationContext Context(nullptr);
    // Whether a value is stored belongs to the property information of each class, so the same
    // name gives false for the sub-context and true for the context.
    EXPECT_TRUE(FindPropertyInfo(&Context, Name)->IsStored(&Context)) << Name;
  }
  // Not being stored does not mean being ignored: a value written through the property can be read
  // back from the object.
  PropertySetFloat(&Sub, *FindPropertyInfo(&Sub, "Precision"), 0.001f);
  PropertySetInteger(&Sub, *FindPropertyInfo(&Sub, "CoordinateSpaceDimension"), 3);
  EXPECT_EQ(Sub.Precision(), 0.001f);
  EXPECT_EQ(Sub.CoordinateSpaceDimension(), 3);

  // Tessellated items have a list of layer assignments and a styled item of their own.
  TIfcTriangulatedFaceSet FaceSet(nullptr);
  TIfcStyledItem Styled(nullptr);
  PropertySetObject(&FaceSet, *FindPropertyInfo(&FaceSet, "StyledByItem"), &Styled);
  EXPECT_EQ(FaceSet.StyledByItem(), &Styled);
  // As with ElementType, the redeclared attribute is a value of its own, so code that goes through
  // TIfcRepresentationItem still gets null.
  EXPECT_EQ(static_cast<TIfcRepresentationItem&>(FaceSet).StyledByItem(), nullptr);
  EXPECT_STREQ(FindPropertyInfo(&FaceSet, "LayerAssignment")->ClassType()->Name, "TIfcPresentationLayerAssignmentList");

  // Description is a second name of Specification; only the second is stored.
  TIfcPropertySingleValue Property(nullptr);
  const TPropInfo* Description = FindPropertyInfo(&Property, "Description");
  const TPropInfo* Specification = FindPropertyInfo(&Property, "Specification");
  // Writing one name and reading the other, in both directions, shows that there is a single value
  // behind them. Storing just one of the two keeps the same text from being written twice.
  PropertySetString(&Property, *Description, "fire rating");
  EXPECT_EQ(PropertyGetString(&Property, *Specification), "fire rating");
  PropertySetString(&Property, *Specification, "EI 30");
  EXPECT_EQ(PropertyGetString(&Property, *Description), "EI 30");
  EXPECT_FALSE(Description->IsStored(&Property));
  EXPECT_TRUE(Specification->IsStored(&Property));
}

TEST(IfcProperties, ValuesThatConstructorsSet) {
  TIfcTextLiteral Literal(nullptr);
  const TPropInfo* Path = FindPropertyInfo(&Literal, "Path");
  // The constructor sets Right while the property declares Unknown as its default. A new literal
  // is therefore not at its default, and leaving the value out on that ground would be wrong.
  EXPECT_EQ(Literal.Path(), TIfcTextPath::Right);
  EXPECT_EQ(Path->EnumType()->Names(Path->Default()), "Unknown");
  EXPECT_FALSE(PropertyIsAtDefault(&Literal, *Path, false));
  TIfcSurfaceTexture Texture(nullptr);
  EXPECT_TRUE(Texture.RepeatS());
  EXPECT_TRUE(Texture.RepeatT());
  EXPECT_TRUE(PropertyIsAtDefault(&Texture, *FindPropertyInfo(&Texture, "RepeatS"), false));
  TIfcSIUnit Unit(nullptr);
  EXPECT_EQ(PropertyGetEnumName(&Unit, *FindPropertyInfo(&Unit, "Prefix")), "NotDefined");
  // Name of an SI unit is an enumeration, not a string like the Name of a wall, and a new unit
  // already holds Ampere there. A reader cannot tell from the value alone whether it was set.
  EXPECT_EQ(PropertyGetEnumName(&Unit, *FindPropertyInfo(&Unit, "Name")), "Ampere");
  EXPECT_EQ(PropertyGetEnumName(&Unit, *FindPropertyInfo(&Unit, "UnitType")), "UserDefined");
  // The vector has length 2 and is kept as given; a direction does not normalise its ratios.
  TIfcDirection Direction(nullptr, TVector3(0, 0, 2));
  EXPECT_EQ(Comps(Direction.DirectionRatios()->Value), Comps(TVector3(0, 0, 2)));
}

TEST(IfcProperties, ClassTreeDifferences) {
  TIfcSIUnit_Temp Temp(nullptr);
  // Despite its name the class is no descendant of TIfcSIUnit, so it must not be cast to it;
  // TIfcNamedUnit is an ancestor of it.
  EXPECT_FALSE(Temp.InheritsFrom(TIfcSIUnit::StaticClassInfo()));
  EXPECT_TRUE(Temp.InheritsFrom(TIfcNamedUnit::StaticClassInfo()));
  TIfcRelVoidsElement Voids(nullptr);
  EXPECT_TRUE(Voids.InheritsFrom(TIfcRoot::StaticClassInfo()));
  // Code that picks out relationships by InheritsFrom(TIfcRelationship) does not get this class
  // and has to ask for it separately.
  EXPECT_FALSE(Voids.InheritsFrom(TIfcRelationship::StaticClassInfo()));
  TIfcMaterialLayerSetUsage LayerUsage(nullptr);
  EXPECT_TRUE(LayerUsage.InheritsFrom(TIfcMaterialDefinition::StaticClassInfo()));
  TIfcMaterialProfileSetUsage ProfileUsage(nullptr);
  // A check against TIfcMaterialDefinition finds the layer set usage but not the profile set
  // usage, although both are usages.
  EXPECT_FALSE(ProfileUsage.InheritsFrom(TIfcMaterialDefinition::StaticClassInfo()));
  EXPECT_TRUE(ProfileUsage.InheritsFrom(TIfcMaterialUsageDefinition::StaticClassInfo()));
}

}  // namespace
}  // namespace tavrel
