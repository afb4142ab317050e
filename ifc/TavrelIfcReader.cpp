// Reading an IFC model from the JSON tree of an IFC-JSON document: the members of each object
// matched to its class's published properties, nested and referenced objects, and the pass that
// puts every object read later in the places that referred to its GlobalId before.
#include <optional>
#include <unordered_map>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "ifc/TavrelIfc.h"
#include "ifc/TavrelInternalIfcJson.h"

namespace tavrel {

namespace {

// Member names match property names ignoring ASCII case.
struct TIfcNoCaseHash {
  size_t operator()(std::string_view S) const noexcept {
    uint64_t H = 14695981039346656037ull;
    // Folds case with the same function as the equality below; names that compare equal must hash
    // alike or a lookup would miss them. The cast to unsigned char keeps bytes above 127 from
    // spreading their sign bit over the whole hash.
    for (const char C : S) H = (H ^ static_cast<unsigned char>(LowerCaseChar(C))) * 1099511628211ull;
    return static_cast<size_t>(H);
  }
};
struct TIfcNoCaseEqual {
  bool operator()(std::string_view A, std::string_view B) const noexcept {
    // Equal lengths are settled first, which keeps B[I] in range in the loop.
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
      if (LowerCaseChar(A[I]) != LowerCaseChar(B[I])) return false;
    return true;
  }
};

// What the reader needs of one class, made at its first object.
struct TIfcReaderClass {
  // First part of the field paths that messages show.
  std::string IfcType;
  // Every published property by name ignoring case; the keys view the names in the class's
  // property table, which lives as long as the program.
  std::unordered_map<std::string_view, const TPropInfo*, TIfcNoCaseHash, TIfcNoCaseEqual> ByName;
  // The object-valued properties in name order, for the resolution pass.
  std::vector<const TPropInfo*> ObjectProperties;
};

// Reads in two passes over one file. ReadIfcProperties goes down the JSON tree, makes objects and
// notes their GlobalIds, and leaves a placeholder wherever an id is not known yet.
// ResolveIfcReferences then walks the finished objects and swaps the placeholders for the real
// ones. The second pass needs the complete GUID table, so it must follow the first.
class TIfcJsonReader {
 public:
  explicit TIfcJsonReader(TIfcFile& File) : FFile(File) { FPaths.resize(IfcJsonMaxDepth); }

  void ReadIfcProperties(const TIfcJson& Json, TIfcPersistent& Obj);
  void ResolveIfcReferences();

 private:
  // Keeps the nesting of objects being read within what a parsed text can hold.
  class TDepthGuard {
   public:
    explicit TDepthGuard(int32_t& Depth) : FDepth(Depth) {
      if (++FDepth > IfcJsonMaxDepth) {
        // The destructor does not run for a guard whose constructor raises, so the count is put
        // back here.
        --FDepth;
        throw EInvalidIfc(Format("IFC objects nested deeper than %d levels", IfcJsonMaxDepth));
      }
    }
    ~TDepthGuard() { --FDepth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

   private:
    int32_t& FDepth;
  };

  const TIfcReaderClass& ReaderClass(const TClassInfo& Class);
  TIfcValueClass ValueClass(const TObject& Value) { return FValueClasses.ValueClassOf(Value); }
  void ReadMember(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& V, const std::string& Path);
  void ReadEnumeration(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& V, const std::string& Path);
  void ReadObjectProperty(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& V, const std::string& Path);
  void ReadObjectIntoProperty(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& V, const std::string& Path);
  void ReadObjectIntoList(TIfcPersistent& Obj, const TPropInfo& Prop, TObject* Current, const TIfcJson& V,
                          const std::string& Path);
  TObjectList& GetListProperty(const TIfcPersistent& Obj, const TPropInfo& Prop, TObject* Current);
  void ReadIfcList(TObjectList& List, const TIfcJson& Array, const std::string& Path);
  void ReadIfcData(const TIfcJson& Array, const std::string& Path);
  void ReadCompoundPlaneAngle(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& Array,
                              const std::string& Path);
  TIfcPersistent* ReadIfcObject(const TIfcJson& Json, TIfcPersistentClass Guess, const std::string& Path);
  TIfcPersistent* NewIfcObject(TIfcPersistentClass Class);
  TIfcPersistent* FindOrCreateReference(const std::string& GlobalId, TIfcPersistentClass Class);

  void ResolveFrom(TIfcPersistent* Object, TObjectList* List);
  TIfcPersistent* ResolveIfcReference(TIfcPersistent& Placeholder);

  // Owner of everything the reader creates; an object left out of a property or list still goes
  // with the file.
  TIfcFile& FFile;
  // The GUID table: the first object that finished reading with each GlobalId.
  std::unordered_map<std::string, TIfcPersistent*> FGuids;
  // Held by pointer so that an entry keeps its address while nested objects add others:
  // ReadIfcProperties and the frames of the resolution pass keep references into entries.
  std::unordered_map<const TClassInfo*, std::unique_ptr<TIfcReaderClass>> FClasses;
  TIfcObjectProperties FValueClasses;
  // One field path per nesting level, reused from object to object (sized once: the paths of
  // the levels being read stay where they are).
  std::vector<std::string> FPaths;
  // Number of objects being read at the moment; the innermost one uses path FDepth - 1.
  int32_t FDepth = 0;
  // The objects the resolution pass has walked (a row each), while it runs.
  std::optional<TIfcObjectTable<char>> FVisited;
};

const TIfcReaderClass& TIfcJsonReader::ReaderClass(const TClassInfo& Class) {
  // Indexing inserts a null pointer for a class not met before, which the test below takes as the
  // sign to build the entry.
  std::unique_ptr<TIfcReaderClass>& Result = FClasses[&Class];
  if (!Result) {
    Result = std::make_unique<TIfcReaderClass>();
    Result->IfcType = TIfcPersistent::IfcType(Class);
    for (const TPropInfo& Prop : Class.Properties()) {
      if (Prop.Kind() == tkClass) Result->ObjectProperties.push_back(&Prop);
      // Two names that differ in case only: the one a descendant declares wins.
      const auto [It, Inserted] = Result->ByName.try_emplace(Prop.Name(), &Prop);
      // If an ancestor declares Name and a descendant NAME, the descendant's property ends up in
      // the map in whichever order the table lists them: it replaces an ancestor's entry and is
      // not replaced by one.
      if (!Inserted && Prop.DeclaringClass() && It->second->DeclaringClass() &&
          Prop.DeclaringClass()->InheritsFrom(*It->second->DeclaringClass()))
        It->second = &Prop;
    }
  }
  return *Result;
}

// ---------------------------------------------------------------------------------------------
// Members

void TIfcJsonReader::ReadIfcProperties(const TIfcJson& Json, TIfcPersistent& Obj) {
  // Members are taken in document order, and a property without a member keeps the value its
  // constructor gave it. Nested objects come back here through ReadIfcObject, so the guard counts
  // real nesting.
  const TDepthGuard Guard(FDepth);
  // The outermost object uses path 0, an object inside it path 1. The outer path therefore still
  // names the right member when a nested read returns or an error is reported.
  std::string& Path = FPaths[static_cast<size_t>(FDepth - 1)];
  const TIfcReaderClass& Class = ReaderClass(Obj.ClassInfo());
  const int32_t Count = Json.Count();
  for (int32_t I = 0; I < Count; ++I) {
    const TIfcJsonMember& Member = Json.Members(I);
    if (Member.Name == "type") continue;
    Path.assign(Class.IfcType);
    Path += '.';
    Path += Member.Name;
    // Only the file object itself takes its array this way; in another object a member of this
    // name is looked up like the rest.
    if (Member.Name == "data" && Member.Value.IsArray() && &Obj == &FFile) {
      ReadIfcData(Member.Value, Path);
      continue;
    }
    const auto It = Class.ByName.find(Member.Name);
    // A member without a matching property is passed over without a warning.
    if (It == Class.ByName.end()) continue;
    // A value that cannot be converted names the innermost member; the errors of the members
    // nested below are already EInvalidIfc and pass through.
    try {
      ReadMember(Obj, *It->second, Member.Value, Path);
    } catch (const EJsonError& E) {
      throw EInvalidIfc(Format("%s (field \"%s\")", E.what(), Path));
    } catch (const EConvertError& E) {
      throw EInvalidIfc(Format("%s (field \"%s\")", E.what(), Path));
    } catch (const EPropertyError& E) {
      throw EInvalidIfc(Format("%s (field \"%s\")", E.what(), Path));
    }
  }
  // Noted only after the members are read, so a reference to the object from inside itself gets a
  // placeholder first. The first entry for an id stays: of two objects with one id the one that
  // finishes first wins, which for nested objects is the inner one.
  if (!Obj.GlobalId().empty()) FGuids.try_emplace(Obj.GlobalId(), &Obj);
}

void TIfcJsonReader::ReadMember(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& V,
                                const std::string& Path) {
  // The kind of the property, not that of the JSON value, picks the conversion; a value that does
  // not fit is for the called reader to deal with.
  switch (PropertyValueKind(Prop)) {
    case pkInteger: PropertySetInteger(&Obj, Prop, ReadIfcInteger(V, Path)); break;
    case pkFloat: PropertySetFloat(&Obj, Prop, ReadIfcSingle(V, Path)); break;
    case pkString: {
      const std::string S = ReadIfcString(V, Path);
      if (Prop.DeclaringClass() == &TComponent::StaticClassInfo()) {
        // The component's own name: one that is no identifier, or that another object of the
        // file has, is left out.
        try {
          PropertySetString(&Obj, Prop, S);
        } catch (const EComponentError& E) {
          LogWarningFormat("IFC", "IFC field \"%s\" cannot be the component name: %s, ignoring", Path, E.what());
        }
      } else {
        PropertySetString(&Obj, Prop, S);
      }
      break;
    }
    case pkBoolean: PropertySetBoolean(&Obj, Prop, ReadIfcLogical(V, Path)); break;
    case pkObject: ReadObjectProperty(Obj, Prop, V, Path); break;
    case pkEnumeration: ReadEnumeration(Obj, Prop, V, Path); break;
    default:
      LogWarningFormat("IFC", "IFC field \"%s\" is a published property of class %s, but with unhandled type, ignoring",
                       Path, Obj.ClassName());
  }
}

// An unknown identifier costs a warning, not the load. The fallback is an index into the
// enumeration's names and is stored as an ordinal: without a NotDefined the search gives -1, which
// becomes 0.
void TIfcJsonReader::ReadEnumeration(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& V,
                                     const std::string& Path) {
  const std::string Identifier = V.AsString();
  const TEnumTypeInfo& Enum = *Prop.EnumType();
  if (Enum.IndexOf(Identifier) >= 0) {
    PropertySetEnumName(&Obj, Prop, Identifier);
    return;
  }
  // An identifier of a newer schema, or a typing error: the enumeration's "not defined" value,
  // else its first (its default).
  int32_t Fallback = Enum.IndexOf("NotDefined");
  if (Fallback < 0) Fallback = 0;
  LogWarningFormat("IFC", "IFC field \"%s\" has the value \"%s\" that the enumeration %s does not have, using %s",
                   Path, Identifier, Enum.TypeName(), Enum.Names(Fallback));
  PropertySetOrdinal(&Obj, Prop, Fallback);
}

// ---------------------------------------------------------------------------------------------
// Object-valued attributes

void TIfcJsonReader::ReadObjectProperty(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& V,
                                        const std::string& Path) {
  // What the property holds now decides how the value is read. Lists and vectors that already
  // exist are filled in place, while an IFC object is replaced by the one read. JSON that is no
  // object, array or usable string falls through to the warning at the end, and the property keeps
  // its value.
  TObject* Current = PropertyGetObject(&Obj, Prop);
  const TIfcValueClass Holds = Current ? ValueClass(*Current) : vcOther;
  const TClassInfo& Declared = *Prop.ClassType();
  // Goes by the declared class because the angle property may still be null, which leaves nothing
  // to tell from Holds.
  const bool DeclaredAngle = Declared.InheritsFrom(TIfcCompoundPlaneAngleMeasure::StaticClassInfo());
  const TIfcJson* Value = &V;

  // A single object given as an array of none or one.
  if (Value->IsArray() && Holds > vcVector4 && !DeclaredAngle && !IsIfcListClassName(Declared.Name)) {
    // The test above relies on the order of TIfcValueClass: kinds up to vcVector4 are not
    // unwrapped. For the rest, [] clears the property, [x] is read as x, and [x, y] is reported
    // and changes nothing.
    if (Value->Count() == 0) {
      PropertySetObject(&Obj, Prop, nullptr);
      return;
    }
    if (Value->Count() > 1) {
      LogWarningFormat("IFC", "IFC field \"%s\" is a JSON array with more than 1 item, ignoring", Path);
      return;
    }
    // The item takes the same branches below as a bare value would, so an array of one string is
    // read as a reference.
    Value = &Value->Items(0);
  }

  if (Value->IsObject()) {
    // A vector object ({"type": "IfcCartesianPoint", "coordinates": [...]} ...) for a vector.
    if (Holds == vcVector3)
      static_cast<TTavrelVector3Persistent*>(Current)->SetValue(ReadIfcVector3(*Value, Path));
    else if (Holds == vcVector4)
      static_cast<TTavrelVector4Persistent*>(Current)->SetValue(ReadIfcVector4(*Value, Path));
    else if (Current && IsIfcListClassName(Current->ClassName()))
      ReadObjectIntoList(Obj, Prop, Current, *Value, Path);
    else
      ReadObjectIntoProperty(Obj, Prop, *Value, Path);
    return;
  }

  if (Value->IsArray()) {
    const int32_t N = Value->Count();
    // Tested before the switch: an angle is built anew from its parts, whether or not the property
    // already holds one.
    if (DeclaredAngle) {
      ReadCompoundPlaneAngle(Obj, Prop, *Value, Path);
      return;
    }
    switch (Holds) {
      case vcStringList: {
        TTavrelStringList& Items = static_cast<TStringListHolder*>(Current)->Items;
        // The value lists in this switch are emptied first, so a member that occurs twice leaves
        // the later values. The object lists read by ReadIfcList are not emptied and grow instead.
        Items.Clear();
        for (int32_t I = 0; I < N; ++I) Items.Add(ReadIfcString(Value->Items(I), Path));
        break;
      }
      case vcIntegerList: {
        TIntegerList& Items = static_cast<TIntegerListHolder*>(Current)->Items;
        Items.Clear();
        // The casts keep the low 32 bits: -1 stays -1, and a wider number would lose its upper
        // part.
        for (int32_t I = 0; I < N; ++I)
          Items.Add(static_cast<int32_t>(static_cast<uint64_t>(ReadIfcInteger(Value->Items(I), Path))));
        break;
      }
      case vcVector2List: {
        TVector2List& Items = static_cast<TVector2ListHolder*>(Current)->Items;
        Items.Clear();
        for (int32_t I = 0; I < N; ++I) Items.Add(ReadIfcVector2(Value->Items(I), Path));
        break;
      }
      case vcVector3List: {
        TVector3List& Items = static_cast<TVector3ListHolder*>(Current)->Items;
        Items.Clear();
        for (int32_t I = 0; I < N; ++I) Items.Add(ReadIfcVector3(Value->Items(I), Path));
        break;
      }
      case vcVector3IntegerList: {
        TVector3IntegerList& Items = static_cast<TVector3IntegerListHolder*>(Current)->Items;
        Items.Clear();
        for (int32_t I = 0; I < N; ++I) Items.Add(ReadIfcVector3Integer(Value->Items(I), Path));
        break;
      }
      case vcVector3: static_cast<TTavrelVector3Persistent*>(Current)->SetValue(ReadIfcVector3(*Value, Path)); break;
      case vcVector4: static_cast<TTavrelVector4Persistent*>(Current)->SetValue(ReadIfcVector4(*Value, Path)); break;
      // Everything else has to be a list of objects. A property that is null or holds another kind
      // of object raises in GetListProperty instead of being skipped with a warning.
      default: ReadIfcList(GetListProperty(Obj, Prop, Current), *Value, Path);
    }
    return;
  }

  if (Value->IsString() && Declared.InheritsFrom(TIfcPersistent::StaticClassInfo())) {
    // The declared class goes along because a placeholder has to be made as something the property
    // can hold. If the id belongs to an object of another class the result is null, and the
    // property is cleared.
    PropertySetObject(&Obj, Prop, FindOrCreateReference(Value->AsString(), &Declared));
    return;
  }
  LogWarningFormat("IFC",
                   "IFC type \"%s\" expected to be a JSON object or array (because the property holds an object of "
                   "class %s), ignoring",
                   Path, Declared.Name);
}

void TIfcJsonReader::ReadObjectIntoProperty(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& V,
                                            const std::string& Path) {
  const TClassInfo& Declared = *Prop.ClassType();
  // An object without a type is taken to be of the declared class; if that is no IFC class there
  // is no guess, and the object must name its type.
  const TIfcPersistentClass Guess = Declared.InheritsFrom(TIfcPersistent::StaticClassInfo()) ? &Declared : nullptr;
  TIfcPersistent* R = ReadIfcObject(V, Guess, Path);
  if (R && !R->InheritsFrom(Declared)) {
    LogWarningFormat("IFC", "IFC field \"%s\" holds an object of class %s, but expects class %s, ignoring", Path,
                     R->ClassName(), Declared.Name);
    // The rejected object remains with the file, and its GlobalId stays in the table, so
    // references elsewhere can still reach it. The property itself is set to null below, as it is
    // for an unknown type.
    R = nullptr;
  }
  // A list or vector that the class owns cannot be replaced: after the warning it stays as it is.
  if (Prop.CanWrite()) PropertySetObject(&Obj, Prop, R);
}

void TIfcJsonReader::ReadObjectIntoList(TIfcPersistent& Obj, const TPropInfo& Prop, TObject* Current,
                                        const TIfcJson& V, const std::string& Path) {
  // Checked before the object is read, so a property that holds no list raises before anything is
  // created for it.
  TObjectList& List = GetListProperty(Obj, Prop, Current);
  // No class is guessed for a list: an object without a type is reported and left out.
  TIfcPersistent* R = ReadIfcObject(V, nullptr, Path);
  if (!R) return;
  const TIfcPersistentClass ItemClass = IfcListItemClass(List);
  if (R->InheritsFrom(*ItemClass))
    List.Add(R);
  else
    LogWarningFormatNoCategory(
        "IFC array item of class %s (inside IFC field \"%s\") is not of the expected class (%s), ignoring",
        R->ClassName(), Path, ItemClass->Name);
}

// Two tests have to pass: the value must be a TObjectList, and its class name must be one that
// IsIfcListClassName accepts. The callers depend on both, as they add to the result and ask
// IfcListItemClass for its item class.
TObjectList& TIfcJsonReader::GetListProperty(const TIfcPersistent& Obj, const TPropInfo& Prop, TObject* Current) {
  if (!Current)
    throw EInvalidIfc(Format("%s.%s is supposed to be a list, but it is nil", Obj.ClassName(), Prop.Name()));
  auto* List = dynamic_cast<TObjectList*>(Current);
  if (!List || !IsIfcListClassName(Current->ClassName()))
    throw EInvalidIfc(Format("%s.%s is supposed to be a list, but the class name does not end with \"List\": %s",
                             Obj.ClassName(), Prop.Name(), Current->ClassName()));
  return *List;
}

void TIfcJsonReader::ReadIfcList(TObjectList& List, const TIfcJson& Array, const std::string& Path) {
  TIfcPersistentClass ItemClass = nullptr;  // found at the first item that needs it
  const int32_t Count = Array.Count();
  for (int32_t I = 0; I < Count; ++I) {
    const TIfcJson& Item = Array.Items(I);
    TIfcPersistent* R;
    if (Item.IsObject()) {
      R = ReadIfcObject(Item, nullptr, Path);
    } else if (Item.IsString()) {
      if (!ItemClass) ItemClass = IfcListItemClass(List);
      // A placeholder made here has the item class, so it passes the check below and holds its
      // position until the resolution pass puts the real object at the same index.
      R = FindOrCreateReference(Item.AsString(), ItemClass);
    } else {
      LogWarningFormat("IFC", "IFC array item %d (inside IFC field \"%s\") not a JSON object or string, ignoring", I,
                       Path);
      continue;
    }
    // Items that yield nothing leave no gap: with an unknown type in the middle of three, the list
    // gets two entries. The index in the messages counts JSON items, not list entries.
    if (!R) continue;
    if (!ItemClass) ItemClass = IfcListItemClass(List);
    if (R->InheritsFrom(*ItemClass))
      List.Add(R);
    else
      LogWarningFormatNoCategory(
          "IFC array item of class %s (index %d, inside IFC field \"%s\") is not of the expected class (%s), ignoring",
          R->ClassName(), I, Path, ItemClass->Name);
  }
}

void TIfcJsonReader::ReadIfcData(const TIfcJson& Array, const std::string& Path) {
  // A list that is already there means the member came a second time.
  if (FFile.Data()) throw EInvalidIfc("Duplicate \"data\" field in IFC file");
  FFile.SetData(std::make_unique<TIfcPersistentList>());
  ReadIfcList(*FFile.Data(), Array, Path);
  // Has to wait until the list is complete; FindProject raises when it finds no project or more
  // than one, which ends the load.
  FFile.SetProject(TIfcFile::FindProject(*FFile.Data()));
}

void TIfcJsonReader::ReadCompoundPlaneAngle(TIfcPersistent& Obj, const TPropInfo& Prop, const TIfcJson& Array,
                                            const std::string& Path) {
  // Starts from a new angle owned by the file, so parts that the array lacks keep their initial
  // values and nothing is left from an earlier angle.
  auto* Angle = new TIfcCompoundPlaneAngleMeasure(&FFile);
  const int32_t N = Array.Count();
  const auto Part = [&](int32_t I) { return static_cast<int32_t>(static_cast<uint64_t>(ReadIfcInteger(Array.Items(I), Path))); };
  // The parts count from the front: [48, 30] sets 48 degrees and 30 minutes and leaves the other
  // two alone. Items after the fourth are ignored.
  if (N >= 1) Angle->SetDegrees(Part(0));
  if (N >= 2) Angle->SetMinutes(Part(1));
  if (N >= 3) Angle->SetSeconds(Part(2));
  if (N >= 4) Angle->SetMicroSeconds(Part(3));
  PropertySetObject(&Obj, Prop, Angle);
}

// ---------------------------------------------------------------------------------------------
// Objects and references

TIfcPersistent* TIfcJsonReader::ReadIfcObject(const TIfcJson& Json, TIfcPersistentClass Guess,
                                              const std::string& Path) {
  // A type given in the JSON takes precedence over the guess, even when it is unknown: the result
  // is then null, not an object of the guessed class. The guess counts only if the type is absent,
  // empty or no string.
  const TIfcJson* TypeValue = Json.Find("type");
  TIfcPersistentClass Class = Guess;
  if (TypeValue && TypeValue->IsString() && !TypeValue->AsString().empty()) {
    const std::string Type = TypeValue->AsString();
    Class = IfcClasses().FindIfcType(Type);
    if (!Class) {
      LogWarningFormat("IFC", "IFC type \"%s\" (inside IFC field \"%s\") not implemented as a registered IFC class, ignoring",
                       Type, Path);
      return nullptr;
    }
  } else if (!Class) {
    LogWarningFormat("IFC",
                     "IFC class (inside IFC field \"%s\") does not have \"type\" specified and none could be guessed, "
                     "ignoring",
                     Path);
    return nullptr;
  }
  // A non-empty ref makes the whole object a reference, and its remaining members are not read.
  const TIfcJson* Ref = Json.Find("ref");
  if (Ref && Ref->IsString() && !Ref->AsString().empty())
    return FindOrCreateReference(Ref->AsString(), Class);
  // The file owns the object from its creation on, so nothing has to be undone here if reading its
  // members raises.
  TIfcPersistent* Result = NewIfcObject(Class);
  ReadIfcProperties(Json, *Result);
  return Result;
}

TIfcPersistent* TIfcJsonReader::NewIfcObject(TIfcPersistentClass Class) {
  // A class without a Create function cannot be instantiated; the second test is what makes the
  // cast below valid.
  if (!Class->Create || !Class->InheritsFrom(TIfcPersistent::StaticClassInfo()))
    throw EInvalidIfc(Format("IFC class %s cannot be created", Class->Name));
  return static_cast<TIfcPersistent*>(Class->Create(&FFile));
}

// An id read earlier gives the object itself, shared by all who refer to it, provided its class
// fits; otherwise the result is null after a warning. An id not known yet gives a new object of
// the wanted class.
TIfcPersistent* TIfcJsonReader::FindOrCreateReference(const std::string& GlobalId, TIfcPersistentClass Class) {
  const auto It = FGuids.find(GlobalId);
  if (It == FGuids.end()) {
    // Each reference not known yet gets a placeholder of its own, replaced by the resolution pass.
    TIfcPersistent* Placeholder = NewIfcObject(Class);
    // The id is kept apart from GlobalId and not entered in the GUID table, so a later lookup
    // cannot take the placeholder for the real object.
    Placeholder->SetUnresolvedRef(GlobalId);
    return Placeholder;
  }
  if (It->second->InheritsFrom(*Class)) return It->second;
  LogWarningFormat("IFC", "IFC reference \"%s\" to class %s is not of the expected class, ignoring", GlobalId,
                   Class->Name);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Resolution pass

void TIfcJsonReader::ResolveIfcReferences() {
  // One table serves the three walks below, so an object reached from the file or its data is not
  // walked again from the project.
  FVisited.emplace();
  ResolveFrom(&FFile, nullptr);
  if (FFile.Data()) ResolveFrom(nullptr, FFile.Data());
  // The project form has no "data": its objects are reached from the project.
  if (FFile.Project()) ResolveFrom(FFile.Project(), nullptr);
  FVisited.reset();
}

// Walks the objects reachable from Object (or from the items of List) depth-first, in the
// order of a recursive walk, with a stack of its own: a chain of references may be as long as
// the file. Each object is walked once; a placeholder met on the way is replaced where it stands,
// and the object put there is walked where it stands itself.
void TIfcJsonReader::ResolveFrom(TIfcPersistent* Object, TObjectList* List) {
  // One level of the walk: an object with the next property to look at and, while one of its lists
  // is being walked, the next item of that list. The positions let the loop carry on where it
  // stopped once the frames above are gone.
  struct TFrame {
    TIfcPersistent* Object;  // null for the frame of a bare list
    const std::vector<const TPropInfo*>* Properties;
    size_t NextProperty;
    TObjectList* List;  // the list property being walked, or null
    int32_t NextItem;
  };
  std::vector<TFrame> Stack;
  const auto Enter = [&](TIfcPersistent* O) {
    // Marked when entered, not when finished, so a cycle of references ends at the first object
    // met again.
    if (FVisited->Find(*O)) return;
    (*FVisited)[*O];
    Stack.push_back({O, &ReaderClass(O->ClassInfo()).ObjectProperties, 0, nullptr, 0});
  };
  if (Object) Enter(Object);
  if (List) Stack.push_back({nullptr, nullptr, 0, List, 0});

  while (!Stack.empty()) {
    // The frame is reached by index because Enter may push, and a growing vector moves its frames.
    const size_t Top = Stack.size() - 1;
    if (TObjectList* L = Stack[Top].List) {
      if (Stack[Top].NextItem < L->Count()) {
        // Moved on before the item is handled, so the walk continues with the next item after the
        // item's own frame is done.
        const int32_t Index = Stack[Top].NextItem++;
        TObject* ItemObject = L->Items(Index);
        if (!ItemObject || ValueClass(*ItemObject) != vcIfcObject) continue;
        auto* Item = static_cast<TIfcPersistent*>(ItemObject);
        if (!Item->UnresolvedRef().empty())
          L->SetItems(Index, ResolveIfcReference(*Item));
        else
          Enter(Item);
        continue;
      }
      // With the list cleared, the frame goes on with the object's next property; a bare list has
      // no object to go on with and is dropped.
      Stack[Top].List = nullptr;
      if (!Stack[Top].Object) {
        Stack.pop_back();
        continue;
      }
    }
    // This reference holds only until something is pushed; below, Enter comes last in its branch
    // and F is not used after it.
    TFrame& F = Stack[Top];
    if (F.NextProperty == F.Properties->size()) {
      Stack.pop_back();
      continue;
    }
    const TPropInfo& Prop = *(*F.Properties)[F.NextProperty++];
    TIfcPersistent* Owner = F.Object;
    TObject* Value = PropertyGetObject(Owner, Prop);
    if (!Value) continue;
    const TIfcValueClass Kind = ValueClass(*Value);
    if (Kind == vcIfcList) {
      // Nothing is pushed for a list: the same frame walks its items in the coming rounds.
      F.List = static_cast<TObjectList*>(Value);
      F.NextItem = 0;
    } else if (Kind == vcIfcObject) {
      auto* P = static_cast<TIfcPersistent*>(Value);
      if (!P->UnresolvedRef().empty())
        PropertySetObject(Owner, Prop, ResolveIfcReference(*P));
      else
        Enter(P);
    }
  }
}

// The result is not null: either the real object or the placeholder itself, so the caller can
// store it without a check. The class compared against is the placeholder's, which is the one that
// was wanted where the reference stood.
TIfcPersistent* TIfcJsonReader::ResolveIfcReference(TIfcPersistent& Placeholder) {
  const std::string GlobalId = Placeholder.UnresolvedRef();
  const auto It = FGuids.find(GlobalId);
  if (It == FGuids.end()) {
    LogWarningFormat("IFC", "IFC reference \"%s\" (class \"%s\") not found, leaving unresolved", GlobalId,
                     Placeholder.ClassName());
    // Clearing the id turns the placeholder into an ordinary object without data, so it no longer
    // counts as pending if it is met again.
    Placeholder.SetUnresolvedRef(std::string());
    return &Placeholder;
  }
  if (It->second->InheritsFrom(Placeholder.ClassInfo())) return It->second;
  LogWarningFormat("IFC", "IFC reference \"%s\" to class %s is not of the expected class, ignoring", GlobalId,
                   Placeholder.ClassName());
  Placeholder.SetUnresolvedRef(std::string());
  return &Placeholder;
}

}  // namespace

std::unique_ptr<TIfcFile> JsonToIfc(const TIfcJson& Json) {
  // Owns all that is read below, so an exception frees the partly built model.
  auto File = std::make_unique<TIfcFile>(nullptr);
  if (!Json.IsObject()) throw EInvalidIfc("Top-level JSON object expected");
  TIfcJsonReader Reader(*File);
  const std::string Type = Json.GetString("type", std::string());
  // Two forms are accepted: a project as the top object, or a file object with the instances in
  // its data array. Another type is reported and read as the second form.
  if (Type == "IfcProject") {
    auto* Project = new TIfcProject(File.get());
    // Set by hand because the data array, from which ReadIfcData would find the project, does not
    // exist in this form.
    File->SetProject(Project);
    Reader.ReadIfcProperties(Json, *Project);
  } else {
    if (Type != "IFC.JSON" && Type != "ifcJSON")
      LogWarningFormat("IFC", "Top-level JSON object should have \"type\" = \"IfcProject\", \"IFC.JSON\", \"ifcJSON\", but is \"%s\"",
                       Type);
    Reader.ReadIfcProperties(Json, *File);
  }
  // Possible only now: a reference may point to an object that stands anywhere later in the
  // document.
  Reader.ResolveIfcReferences();
  // The pass above still starts from this list, so it goes afterwards; saving collects its
  // instances anew from the project.
  File->SetData(nullptr);
  return File;
}

}  // namespace tavrel
