// Writing an IFC model as an IFC-JSON document, as text printed while the model is walked or as
// a JSON tree: the header, the top-level instances in "data", every object in full once and as a
// reference by GlobalId elsewhere.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "ifc/TavrelIfc.h"
#include "ifc/TavrelInternalIfcJson.h"

namespace tavrel {

namespace {

struct TIfcWriterProperty {
  const TPropInfo* Prop;
  std::string Key;  // the name with its first letter lowered
  TPropertyValueKind Kind;
  TIfcValueClass Declared;  // for object-valued properties; vcOther: known only from the value
};

// What the writer needs of one class, made at its first object.
struct TIfcWriterClass {
  std::string IfcType;
  // The published properties but events, in byte order of their names.
  std::vector<TIfcWriterProperty> Properties;
};

// Whether a property that is not object-valued holds its declared default (see
// PropertyIsAtDefault; the getter is called directly).
bool IsAtDeclaredDefault(const TObject& Obj, const TIfcWriterProperty& W) {
  const TPropInfo& Prop = *W.Prop;
  if (!Prop.HasDefault()) return false;
  switch (Prop.Kind()) {
    case tkInteger:
    case tkEnumeration:
    case tkSet: return static_cast<int32_t>(Prop.GetOrdinal(&Obj)) == Prop.Default();
    case tkInt64:
    case tkQWord: return Prop.GetOrdinal(&Obj) == static_cast<int64_t>(Prop.Default());
    case tkFloat: return Prop.GetFloat(&Obj) == static_cast<double>(Prop.DefaultFloat());
    case tkString: return Prop.GetString(&Obj).empty();
    case tkBool: return (Prop.GetOrdinal(&Obj) != 0) == (Prop.Default() != 0);
    default: return PropertyIsAtDefault(&Obj, Prop, false);
  }
}

// What a writer run decides, whatever it writes into: which objects are top-level instances,
// which get a GlobalId, which are written in full and which as references, and the classes'
// properties in their order. The text and the tree writers below share it.
class TIfcWriterRun {
 protected:
  explicit TIfcWriterRun(TIfcFile& File) : FFile(File) {}
  // The top-level instances, and a GlobalId for every object written in full that is met twice.
  void Prepare();
  const TIfcWriterClass& WriterClass(const TClassInfo& Class);
  TIfcValueClass ValueClass(const TObject& Value) { return FObjectProperties.ValueClassOf(Value); }
  TIfcValueClass ValueClass(const TIfcWriterProperty& W, const TObject& Value) {
    return W.Declared != vcOther ? W.Declared : ValueClass(Value);
  }
  // What the run knows of each object it meets.
  struct TObjectState {
    bool TopLevel = false;
    bool Written = false;
    int32_t Places = 0;  // where it is written, for objects that are not top-level instances
  };
  enum TObjectForm { ofReference, ofFull };
  // How Obj is written where it is met now; ofFull marks it written (and gives it the GlobalId
  // it wants). EInvalidIfc for an object met again that cannot be referred to, or one nested too
  // deep to read back.
  TObjectForm BeginObject(TIfcPersistent& Obj, bool AtTopLevel);
  bool IsFileObject(const TIfcPersistent& Obj) const {
    return &Obj == &FFile || Obj.InheritsFrom(TIfcFile::StaticClassInfo());
  }

  TIfcFile& FFile;
  std::unique_ptr<TIfcPersistentList> FTopLevelList;
  // Made once the top-level instances are collected (their walk keeps a table of its own).
  std::optional<TIfcObjectTable<TObjectState>> FStates;
  // The open arrays and objects around the object being written.
  int32_t FDepth = 0;

 private:
  void GiveSharedObjectsGlobalIds();

  std::unordered_map<const TClassInfo*, std::unique_ptr<TIfcWriterClass>> FClasses;
  TIfcObjectProperties FObjectProperties;
};

const TIfcWriterClass& TIfcWriterRun::WriterClass(const TClassInfo& Class) {
  std::unique_ptr<TIfcWriterClass>& Result = FClasses[&Class];
  if (!Result) {
    Result = std::make_unique<TIfcWriterClass>();
    Result->IfcType = TIfcPersistent::IfcType(Class);
    for (const TPropInfo& Prop : Class.Properties()) {
      if (Prop.Kind() == tkMethod) continue;
      std::string Key = Prop.Name();
      if (!Key.empty() && Key[0] >= 'A' && Key[0] <= 'Z') Key[0] = static_cast<char>(Key[0] - 'A' + 'a');
      // A property without getter cannot be written (none is published so).
      if (!Prop.CanRead()) continue;
      const TIfcValueClass Declared =
          Prop.Kind() == tkClass && Prop.ClassType() ? IfcValueClassOf(*Prop.ClassType()) : vcOther;
      Result->Properties.push_back({&Prop, std::move(Key), PropertyValueKind(Prop), Declared});
    }
  }
  return *Result;
}

void TIfcWriterRun::Prepare() {
  FTopLevelList = FFile.CollectDataInstances();
  // "data" holds one project, the file's: another one (nested in a relation, or a reference that
  // found nothing) is written in full where it is met, as the reader takes it.
  for (int32_t I = FTopLevelList->Count() - 1; I >= 0; --I)
    if (TIfcPersistent* Item = FTopLevelList->Items(I);
        Item != FFile.Project() && Item->InheritsFrom(TIfcProject::StaticClassInfo()))
      FTopLevelList->Remove(Item);
  FStates.emplace();
  for (int32_t I = 0; I < FTopLevelList->Count(); ++I) (*FStates)[*FTopLevelList->Items(I)].TopLevel = true;
  GiveSharedObjectsGlobalIds();
}

// An object that is written in full and met in a second place needs a GlobalId for the second
// place to refer to it. Walks what the writing will walk, the way it will (stored properties,
// top-level instances as references), counting the places of each object that is not a
// top-level instance.
void TIfcWriterRun::GiveSharedObjectsGlobalIds() {
  std::vector<TIfcPersistent*> Found;  // in order of discovery
  std::vector<TIfcPersistent*> Stack(FTopLevelList->Count());
  for (int32_t I = 0; I < FTopLevelList->Count(); ++I)
    Stack[static_cast<size_t>(FTopLevelList->Count() - 1 - I)] = FTopLevelList->Items(I);
  const auto Meet = [&](TObject* Value) {
    if (!Value || ValueClass(*Value) != vcIfcObject) return;
    auto* P = static_cast<TIfcPersistent*>(Value);
    TObjectState& State = (*FStates)[*P];
    if (State.TopLevel) return;
    if (++State.Places == 1) {
      Found.push_back(P);
      Stack.push_back(P);
    }
  };
  while (!Stack.empty()) {
    TIfcPersistent* Obj = Stack.back();
    Stack.pop_back();
    for (const TIfcWriterProperty& W : WriterClass(Obj->ClassInfo()).Properties) {
      if (W.Kind != pkObject || !W.Prop->IsStored(Obj)) continue;
      TObject* Value = W.Prop->GetObject(Obj);
      if (!Value) continue;
      const TIfcValueClass Kind = ValueClass(W, *Value);
      if (Kind == vcIfcObject) {
        Meet(Value);
      } else if (Kind == vcIfcList) {
        const auto& List = *static_cast<const TObjectList*>(Value);
        for (int32_t I = 0; I < List.Count(); ++I) Meet(List.Items(I));
      }
    }
  }
  for (TIfcPersistent* P : Found) {
    if ((*FStates)[*P].Places < 2 || !P->GlobalId().empty()) continue;
    P->SetGlobalId(NewIfcGlobalId());
    LogWarningFormat("IFC",
                     "IFC object of class %s is used in more than one place, but has no GlobalId; writing it once "
                     "with the new GlobalId \"%s\" and referring to it elsewhere",
                     P->ClassName(), P->GlobalId());
  }

  // A GlobalId names one object of the written file: the reader resolves every reference to a
  // GlobalId to one object, so a second object holding it (read from a file that gave one id
  // twice, or made so) gets a new one. The top-level instances keep theirs first, then the
  // others in the order they were found, then the file. The ids are sorted (views of the
  // objects' own strings, a repeated one viewing the first's, so that giving an object a new id
  // leaves every view whole) rather than hashed one by one.
  struct TIdHolder {
    std::string_view Id;
    uint32_t Order;
    TIfcPersistent* Object;
  };
  std::vector<TIdHolder> Holders;
  Holders.reserve(static_cast<size_t>(FTopLevelList->Count()) + Found.size() + 1);
  const auto Hold = [&](TIfcPersistent* P) {
    if (!P->GlobalId().empty()) Holders.push_back({P->GlobalId(), static_cast<uint32_t>(Holders.size()), P});
  };
  for (int32_t I = 0; I < FTopLevelList->Count(); ++I) Hold(FTopLevelList->Items(I));
  for (TIfcPersistent* P : Found) Hold(P);
  Hold(&FFile);
  const auto ByIdThenOrder = [](const TIdHolder& A, const TIdHolder& B) {
    return A.Id != B.Id ? A.Id < B.Id : A.Order < B.Order;
  };
  std::sort(Holders.begin(), Holders.end(), ByIdThenOrder);
  std::vector<TIdHolder> Repeated;
  for (size_t I = 1; I < Holders.size(); ++I)
    if (Holders[I].Id == Holders[I - 1].Id) {
      Holders[I].Id = Holders[I - 1].Id;
      Repeated.push_back(Holders[I]);
    }
  if (Repeated.empty()) return;
  std::sort(Repeated.begin(), Repeated.end(), [](const TIdHolder& A, const TIdHolder& B) { return A.Order < B.Order; });
  std::unordered_set<std::string> Given;
  const auto Taken = [&](const std::string& Id) {
    return std::binary_search(Holders.begin(), Holders.end(), TIdHolder{Id, 0, nullptr},
                              [](const TIdHolder& A, const TIdHolder& B) { return A.Id < B.Id; }) ||
           Given.contains(Id);
  };
  for (const TIdHolder& H : Repeated) {
    TIfcPersistent* P = H.Object;
    const std::string Old = P->GlobalId();
    do {
      P->SetGlobalId(NewIfcGlobalId());
    } while (Taken(P->GlobalId()));
    Given.insert(P->GlobalId());
    LogWarningFormat("IFC",
                     "IFC object of class %s has the GlobalId \"%s\" of another object; writing it with the new "
                     "GlobalId \"%s\"",
                     P->ClassName(), Old, P->GlobalId());
  }
}

TIfcWriterRun::TObjectForm TIfcWriterRun::BeginObject(TIfcPersistent& Obj, bool AtTopLevel) {
  TObjectState& State = (*FStates)[Obj];
  const bool Written = State.Written;
  if ((Written && !Obj.GlobalId().empty()) || (!AtTopLevel && State.TopLevel)) return ofReference;
  if (Written) {
    // Objects met twice get a GlobalId before writing begins: this is only a guard.
    throw EInvalidIfc(Format(
        "IFC instance of \"%s\" (GUID \"%s\") was already saved to IFC file.\r\n"
        "  If the GUID is empty then maybe the %s class, or one of things that contain it in IFC file, needs "
        "WantsGlobalId = true.\r\n"
        "  If GUID is not empty, then our logic to avoid writing full class more than once (and avoid infinite "
        "recursion when writing) is faulty.\r\n"
        "  Report a bug with testcase either way.",
        Obj.ClassName(), Obj.GlobalId(), Obj.ClassName()));
  }
  // A text nested deeper than the parser takes could not be read back.
  if (FDepth + 3 > IfcJsonMaxDepth)
    throw EInvalidIfc(Format("IFC model nests objects deeper than %d levels of JSON, cannot write it", IfcJsonMaxDepth));
  if (Obj.GlobalId().empty() && Obj.WantsGlobalId()) Obj.SetGlobalId(NewIfcGlobalId());
  State.Written = true;
  return ofFull;
}

// Writes the document into TOut (TIfcJsonTextWriter or TIfcJsonTreeWriter), in one walk.
template <class TOut>
class TIfcJsonWriter : TIfcWriterRun {
 public:
  TIfcJsonWriter(TIfcFile& File, TOut& Out) : TIfcWriterRun(File), FOut(Out) {}
  void Write();

 private:
  // The members of Obj's object (its "type", then "ref" or its properties).
  void WriteObjectMembers(TIfcPersistent& Obj, bool AtTopLevel);
  void WriteObject(TIfcPersistent& Obj, bool AtTopLevel) {
    FOut.StartObject();
    WriteObjectMembers(Obj, AtTopLevel);
    FOut.End();
  }
  void WriteList(const TObjectList& List, bool AtTopLevel);
  // A float as a JSON number; one that JSON cannot hold (infinite, not a number) would be written
  // as null, which reads back as no number: refused, naming the field.
  void WriteFloat(float Value, const TIfcWriterClass& Class, const TPropInfo& Prop) {
    if (!std::isfinite(Value))
      throw EInvalidIfc(Format("IFC field \"%s.%s\" holds %s, which IFC-JSON cannot hold", Class.IfcType, Prop.Name(),
                               std::isnan(Value) ? std::string("NaN") : std::string(Value > 0 ? "infinity" : "-infinity")));
    FOut.Float(static_cast<double>(Value));
  }
  // The member Key with the value of the object-valued property, or nothing.
  void WriteObjectValue(const std::string& Key, TObject* Value, TIfcValueClass Kind, const TIfcWriterClass& Class,
                        const TPropInfo& Prop);

  TOut& FOut;
};

template <class TOut>
void TIfcJsonWriter<TOut>::Write() {
  Prepare();
  FOut.StartObject();
  WriteObjectMembers(FFile, false);
  FOut.Key("data");
  ++FDepth;
  WriteList(*FTopLevelList, true);
  --FDepth;
  FOut.End();
}

template <class TOut>
void TIfcJsonWriter<TOut>::WriteObjectMembers(TIfcPersistent& Obj, bool AtTopLevel) {
  const TIfcWriterClass& Class = WriterClass(Obj.ClassInfo());
  FOut.Key("type");
  if (IsFileObject(Obj))
    FOut.String("IFC.JSON");
  else
    FOut.String(Class.IfcType);
  if (BeginObject(Obj, AtTopLevel) == ofReference) {
    FOut.Key("ref");
    FOut.String(Obj.GlobalId());
    return;
  }
  ++FDepth;
  // The properties are Obj's own class's, so their getters apply without checks.
  for (const TIfcWriterProperty& W : Class.Properties) {
    const TPropInfo& Prop = *W.Prop;
    if (W.Kind != pkObject && W.Kind != pkOther && IsAtDeclaredDefault(Obj, W)) continue;
    if (!Prop.IsStored(&Obj)) continue;
    if (W.Kind == pkObject) {
      if (TObject* Value = Prop.GetObject(&Obj)) WriteObjectValue(W.Key, Value, ValueClass(W, *Value), Class, Prop);
      continue;
    }
    if (W.Kind == pkOther) {
      LogWarningFormat("IFC", "IFC field \"%s.%s\" with unhandled type, ignoring", Class.IfcType, Prop.Name());
      continue;
    }
    FOut.Key(W.Key);
    switch (W.Kind) {
      case pkInteger: FOut.Integer(Prop.GetOrdinal(&Obj)); break;
      case pkFloat: WriteFloat(static_cast<float>(Prop.GetFloat(&Obj)), Class, Prop); break;
      case pkString: FOut.String(Prop.GetString(&Obj)); break;
      case pkBoolean: FOut.Boolean(Prop.GetOrdinal(&Obj) != 0); break;
      default: {  // pkEnumeration
        const int64_t Ordinal = Prop.GetOrdinal(&Obj);
        FOut.String(UpperCase(Ordinal < 0 || Ordinal > INT32_MAX ? std::string()
                                                                 : Prop.EnumType()->Names(static_cast<int32_t>(Ordinal))));
      }
    }
  }
  --FDepth;
}

template <class TOut>
void TIfcJsonWriter<TOut>::WriteObjectValue(const std::string& Key, TObject* Value, TIfcValueClass Kind,
                                            const TIfcWriterClass& Class, const TPropInfo& Prop) {
  switch (Kind) {
    case vcStringList: {
      const TTavrelStringList& Items = static_cast<const TStringListHolder*>(Value)->Items;
      FOut.Key(Key);
      FOut.StartArray();
      for (int32_t I = 0; I < Items.Count(); ++I) FOut.String(Items[I]);
      FOut.End();
      break;
    }
    case vcIntegerList: {
      const TIntegerList& Items = static_cast<const TIntegerListHolder*>(Value)->Items;
      FOut.Key(Key);
      FOut.StartArray();
      for (int64_t I = 0; I < Items.Count(); ++I) FOut.Integer(Items[I]);
      FOut.End();
      break;
    }
    case vcVector2List: {
      const TVector2List& Items = static_cast<const TVector2ListHolder*>(Value)->Items;
      FOut.Key(Key);
      FOut.StartArray();
      for (int64_t I = 0; I < Items.Count(); ++I) {
        FOut.StartArray();
        WriteFloat(Items[I].X, Class, Prop);
        WriteFloat(Items[I].Y, Class, Prop);
        FOut.End();
      }
      FOut.End();
      break;
    }
    case vcVector3List: {
      const TVector3List& Items = static_cast<const TVector3ListHolder*>(Value)->Items;
      FOut.Key(Key);
      FOut.StartArray();
      for (int64_t I = 0; I < Items.Count(); ++I) {
        FOut.StartArray();
        for (int C = 0; C < 3; ++C) WriteFloat(Items[I][C], Class, Prop);
        FOut.End();
      }
      FOut.End();
      break;
    }
    case vcVector3IntegerList: {
      const TVector3IntegerList& Items = static_cast<const TVector3IntegerListHolder*>(Value)->Items;
      FOut.Key(Key);
      FOut.StartArray();
      for (int64_t I = 0; I < Items.Count(); ++I) {
        FOut.StartArray();
        for (int C = 0; C < 3; ++C) FOut.Integer(Items[I][C]);
        FOut.End();
      }
      FOut.End();
      break;
    }
    case vcVector3: {
      const TVector3 Vector = static_cast<const TTavrelVector3Persistent*>(Value)->GetValue();
      FOut.Key(Key);
      FOut.StartArray();
      for (int C = 0; C < 3; ++C) WriteFloat(Vector[C], Class, Prop);
      FOut.End();
      break;
    }
    case vcVector4: {
      const TVector4 Vector = static_cast<const TTavrelVector4Persistent*>(Value)->GetValue();
      FOut.Key(Key);
      FOut.StartArray();
      for (int C = 0; C < 4; ++C) WriteFloat(Vector[C], Class, Prop);
      FOut.End();
      break;
    }
    case vcIfcObject:
      FOut.Key(Key);
      WriteObject(*static_cast<TIfcPersistent*>(Value), false);
      break;
    case vcIfcList: {
      const auto& List = *static_cast<const TObjectList*>(Value);
      if (List.Count() > 0) {
        FOut.Key(Key);
        ++FDepth;
        WriteList(List, false);
        --FDepth;
      }
      break;
    }
    default:
      LogWarningFormat("IFC", "IFC field \"%s.%s\" has unsupported class \"%s\", ignoring", Class.IfcType,
                       Prop.Name(), Value->ClassName());
  }
}

template <class TOut>
void TIfcJsonWriter<TOut>::WriteList(const TObjectList& List, bool AtTopLevel) {
  FOut.StartArray();
  for (int32_t I = 0; I < List.Count(); ++I)
    if (TObject* Item = List.Items(I); Item && ValueClass(*Item) == vcIfcObject)
      WriteObject(*static_cast<TIfcPersistent*>(Item), AtTopLevel);
  FOut.End();
}

}  // namespace

TIfcJson IfcToJson(TIfcFile& IfcFile) {
  TIfcJsonTreeWriter Out;
  TIfcJsonWriter<TIfcJsonTreeWriter>(IfcFile, Out).Write();
  return std::move(Out.Tree());
}

std::string IfcToJsonText(TIfcFile& IfcFile) {
  TIfcJsonTextWriter Out;
  TIfcJsonWriter<TIfcJsonTextWriter>(IfcFile, Out).Write();
  return std::move(Out.Text());
}

}  // namespace tavrel
