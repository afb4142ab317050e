// Writing an IFC model as the JSON tree of an IFC-JSON document: the header, the top-level
// instances in "data", every object in full once and as a reference by GlobalId elsewhere.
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
};

// What the writer needs of one class, made at its first object.
struct TIfcWriterClass {
  std::string IfcType;
  // The published properties but events, in byte order of their names.
  std::vector<TIfcWriterProperty> Properties;
};

TIfcJson IfcJsonNumber(float Value) { return TIfcJson(static_cast<double>(Value)); }

class TIfcJsonWriter {
 public:
  explicit TIfcJsonWriter(TIfcFile& File) : FFile(File) {}
  TIfcJson Write();

 private:
  const TIfcWriterClass& WriterClass(const TClassInfo& Class);
  TIfcJson IfcObjectToJson(TIfcPersistent& Obj, bool AtTopLevel);
  TIfcJson IfcListToJson(const TObjectList& List, bool AtTopLevel);
  // Adds Key with the value of the object-valued property, or nothing.
  void AddObjectValue(TIfcJson& Result, const std::string& Key, TObject* Value, const TIfcWriterClass& Class,
                      const TPropInfo& Prop);
  void GiveSharedObjectsGlobalIds();

  TIfcFile& FFile;
  std::unique_ptr<TIfcPersistentList> FTopLevelList;
  std::unordered_set<const TIfcPersistent*> FTopLevel;
  std::unordered_set<const TIfcPersistent*> FWritten;
  std::unordered_map<const TClassInfo*, std::unique_ptr<TIfcWriterClass>> FClasses;
  // The open arrays and objects around the object being written.
  int32_t FDepth = 0;
};

const TIfcWriterClass& TIfcJsonWriter::WriterClass(const TClassInfo& Class) {
  std::unique_ptr<TIfcWriterClass>& Result = FClasses[&Class];
  if (!Result) {
    Result = std::make_unique<TIfcWriterClass>();
    Result->IfcType = TIfcPersistent::IfcType(Class);
    for (const TPropInfo& Prop : Class.Properties()) {
      if (Prop.Kind() == tkMethod) continue;
      std::string Key = Prop.Name();
      if (!Key.empty() && Key[0] >= 'A' && Key[0] <= 'Z') Key[0] = static_cast<char>(Key[0] - 'A' + 'a');
      Result->Properties.push_back({&Prop, std::move(Key), PropertyValueKind(Prop)});
    }
  }
  return *Result;
}

TIfcJson TIfcJsonWriter::Write() {
  FTopLevelList = FFile.CollectDataInstances();
  for (int32_t I = 0; I < FTopLevelList->Count(); ++I) FTopLevel.insert(FTopLevelList->Items(I));
  GiveSharedObjectsGlobalIds();
  TIfcJson Header = IfcObjectToJson(FFile, false);
  ++FDepth;
  TIfcJson Data = IfcListToJson(*FTopLevelList, true);
  --FDepth;
  Header.Add("data", std::move(Data));
  return Header;
}

// An object that is written in full and met in a second place needs a GlobalId for the second
// place to refer to it. Walks what the writing will walk, the way it will (stored properties,
// top-level instances as references), counting the places of each object that is not a
// top-level instance.
void TIfcJsonWriter::GiveSharedObjectsGlobalIds() {
  std::unordered_map<const TIfcPersistent*, int32_t> Places;
  std::vector<TIfcPersistent*> Found;  // in order of discovery
  std::vector<TIfcPersistent*> Stack(FTopLevelList->Count());
  for (int32_t I = 0; I < FTopLevelList->Count(); ++I)
    Stack[static_cast<size_t>(FTopLevelList->Count() - 1 - I)] = FTopLevelList->Items(I);
  const auto Meet = [&](TObject* Value) {
    auto* P = dynamic_cast<TIfcPersistent*>(Value);
    if (!P || FTopLevel.contains(P)) return;
    if (++Places[P] == 1) {
      Found.push_back(P);
      Stack.push_back(P);
    }
  };
  while (!Stack.empty()) {
    TIfcPersistent* Obj = Stack.back();
    Stack.pop_back();
    for (const TIfcWriterProperty& W : WriterClass(Obj->ClassInfo()).Properties) {
      if (W.Kind != pkObject || !W.Prop->IsStored(Obj)) continue;
      TObject* Value = PropertyGetObject(Obj, *W.Prop);
      if (!Value) continue;
      if (Value->InheritsFrom(TIfcPersistent::StaticClassInfo())) {
        Meet(Value);
      } else if (IsIfcListClassName(Value->ClassName())) {
        if (const auto* List = dynamic_cast<const TObjectList*>(Value))
          for (int32_t I = 0; I < List->Count(); ++I) Meet(List->Items(I));
      }
    }
  }
  for (TIfcPersistent* P : Found) {
    if (Places[P] < 2 || !P->GlobalId().empty()) continue;
    P->SetGlobalId(NewIfcGlobalId());
    LogWarningFormat("IFC",
                     "IFC object of class %s is used in more than one place, but has no GlobalId; writing it once "
                     "with the new GlobalId \"%s\" and referring to it elsewhere",
                     P->ClassName(), P->GlobalId());
  }
}

TIfcJson TIfcJsonWriter::IfcObjectToJson(TIfcPersistent& Obj, bool AtTopLevel) {
  const TIfcWriterClass& Class = WriterClass(Obj.ClassInfo());
  TIfcJson Result = TIfcJson::Object();
  Result.Add("type", TIfcJson(&Obj == &FFile || Obj.InheritsFrom(TIfcFile::StaticClassInfo()) ? std::string("IFC.JSON")
                                                                                              : Class.IfcType));
  const bool Written = FWritten.contains(&Obj);
  if ((Written && !Obj.GlobalId().empty()) || (!AtTopLevel && FTopLevel.contains(&Obj))) {
    Result.Add("ref", TIfcJson(Obj.GlobalId()));
    return Result;
  }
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
  FWritten.insert(&Obj);
  ++FDepth;
  for (const TIfcWriterProperty& W : Class.Properties) {
    const TPropInfo& Prop = *W.Prop;
    if (W.Kind != pkObject && W.Kind != pkOther && PropertyIsAtDefault(&Obj, Prop, false)) continue;
    if (!Prop.IsStored(&Obj)) continue;
    switch (W.Kind) {
      case pkInteger: Result.Add(W.Key, TIfcJson(PropertyGetInteger(&Obj, Prop))); break;
      case pkFloat: Result.Add(W.Key, IfcJsonNumber(PropertyGetFloat(&Obj, Prop))); break;
      case pkString: Result.Add(W.Key, TIfcJson(PropertyGetString(&Obj, Prop))); break;
      case pkBoolean: Result.Add(W.Key, TIfcJson(PropertyGetBoolean(&Obj, Prop))); break;
      case pkEnumeration: Result.Add(W.Key, TIfcJson(UpperCase(PropertyGetEnumName(&Obj, Prop)))); break;
      case pkObject: AddObjectValue(Result, W.Key, PropertyGetObject(&Obj, Prop), Class, Prop); break;
      default:
        LogWarningFormat("IFC", "IFC field \"%s.%s\" with unhandled type, ignoring", Class.IfcType, Prop.Name());
    }
  }
  --FDepth;
  return Result;
}

void TIfcJsonWriter::AddObjectValue(TIfcJson& Result, const std::string& Key, TObject* Value,
                                    const TIfcWriterClass& Class, const TPropInfo& Prop) {
  if (!Value) return;
  if (const auto* Strings = dynamic_cast<const TStringListHolder*>(Value)) {
    TIfcJson& A = Result.Add(Key, TIfcJson::Array());
    for (int32_t I = 0; I < Strings->Items.Count(); ++I) A.Add(TIfcJson(Strings->Items[I]));
  } else if (const auto* Integers = dynamic_cast<const TIntegerListHolder*>(Value)) {
    TIfcJson& A = Result.Add(Key, TIfcJson::Array());
    for (int64_t I = 0; I < Integers->Items.Count(); ++I) A.Add(TIfcJson(Integers->Items[I]));
  } else if (const auto* Vectors2 = dynamic_cast<const TVector2ListHolder*>(Value)) {
    TIfcJson& A = Result.Add(Key, TIfcJson::Array());
    for (int64_t I = 0; I < Vectors2->Items.Count(); ++I) {
      TIfcJson& V = A.Add(TIfcJson::Array());
      V.Add(IfcJsonNumber(Vectors2->Items[I].X));
      V.Add(IfcJsonNumber(Vectors2->Items[I].Y));
    }
  } else if (const auto* Vectors3 = dynamic_cast<const TVector3ListHolder*>(Value)) {
    TIfcJson& A = Result.Add(Key, TIfcJson::Array());
    for (int64_t I = 0; I < Vectors3->Items.Count(); ++I) {
      TIfcJson& V = A.Add(TIfcJson::Array());
      for (int C = 0; C < 3; ++C) V.Add(IfcJsonNumber(Vectors3->Items[I][C]));
    }
  } else if (const auto* Triples = dynamic_cast<const TVector3IntegerListHolder*>(Value)) {
    TIfcJson& A = Result.Add(Key, TIfcJson::Array());
    for (int64_t I = 0; I < Triples->Items.Count(); ++I) {
      TIfcJson& V = A.Add(TIfcJson::Array());
      for (int C = 0; C < 3; ++C) V.Add(TIfcJson(Triples->Items[I][C]));
    }
  } else if (const auto* V3 = dynamic_cast<const TTavrelVector3Persistent*>(Value)) {
    const TVector3 Vector = V3->GetValue();
    TIfcJson& A = Result.Add(Key, TIfcJson::Array());
    for (int C = 0; C < 3; ++C) A.Add(IfcJsonNumber(Vector[C]));
  } else if (const auto* V4 = dynamic_cast<const TTavrelVector4Persistent*>(Value)) {
    const TVector4 Vector = V4->GetValue();
    TIfcJson& A = Result.Add(Key, TIfcJson::Array());
    for (int C = 0; C < 4; ++C) A.Add(IfcJsonNumber(Vector[C]));
  } else if (Value->InheritsFrom(TIfcPersistent::StaticClassInfo())) {
    Result.Add(Key, IfcObjectToJson(*static_cast<TIfcPersistent*>(Value), false));
  } else if (IsIfcListClassName(Value->ClassName()) && dynamic_cast<const TObjectList*>(Value)) {
    const auto& List = *static_cast<const TObjectList*>(Value);
    if (List.Count() > 0) {
      ++FDepth;
      TIfcJson Items = IfcListToJson(List, false);
      --FDepth;
      Result.Add(Key, std::move(Items));
    }
  } else {
    LogWarningFormat("IFC", "IFC field \"%s.%s\" has unsupported class \"%s\", ignoring", Class.IfcType, Prop.Name(),
                     Value->ClassName());
  }
}

TIfcJson TIfcJsonWriter::IfcListToJson(const TObjectList& List, bool AtTopLevel) {
  TIfcJson Result = TIfcJson::Array();
  for (int32_t I = 0; I < List.Count(); ++I)
    if (auto* Item = dynamic_cast<TIfcPersistent*>(List.Items(I))) Result.Add(IfcObjectToJson(*Item, AtTopLevel));
  return Result;
}

}  // namespace

TIfcJson IfcToJson(TIfcFile& IfcFile) {
  TIfcJsonWriter Writer(IfcFile);
  return Writer.Write();
}

}  // namespace tavrel
