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
  std::string Key;         // the name with its first letter lowered
  std::string PrintedKey;  // Key as the text prints it (PrintedIfcJsonKey)
  TPropertyValueKind Kind;
  TIfcValueClass Declared;  // for object-valued properties; vcOther: known only from the value
  // The object's own GlobalId, read in place.
  bool IsGlobalId = false;
  // For enumerations: the names of the values in capitals, by ordinal.
  std::vector<std::string> UpperNames;
};

// What the writer needs of one class, made at its first object.
struct TIfcWriterClass {
  std::string IfcType;
  // The published properties but events, in byte order of their names.
  std::vector<TIfcWriterProperty> Properties;
};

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
  // What the run knows of each object it meets. The walk that collects the top-level instances
  // makes a row for each object when it meets it first and numbers the rows in that order.
  struct TObjectState {
    TIfcPersistent* Object = nullptr;
    uint32_t Row = 0;
    // The rows of the IFC objects that the object's stored properties hold (FEdges), in the
    // order the writing meets them.
    uint32_t EdgesBegin = 0, EdgesEnd = 0;
    // A hash of its GlobalId, when it has one (noted when visited).
    size_t IdHash = 0;
    bool HasId = false;
    bool Visited = false;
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
  std::optional<TIfcObjectTable<TObjectState>> FStates;
  // The open arrays and objects around the object being written.
  int32_t FDepth = 0;

 private:
  // The top-level instances, as TIfcFile::CollectDataInstances finds them, and the rows of the
  // objects met on the way with their edges.
  void CollectTopLevel();
  TObjectState& StateOf(TIfcPersistent& Obj) {
    if (TObjectState* State = FStates->Find(Obj)) return *State;
    const auto Row = static_cast<uint32_t>(FRows.size());
    TObjectState& State = (*FStates)[Obj];
    State.Object = &Obj;
    State.Row = Row;
    FRows.push_back(&State);
    return State;
  }
  void GiveSharedObjectsGlobalIds();

  // Notes the GlobalId of the object of State.
  static void NoteId(TObjectState& State) {
    State.HasId = !State.Object->GlobalId().empty();
    if (State.HasId) State.IdHash = std::hash<std::string_view>{}(State.Object->GlobalId());
  }

  // The rows by number; the rows of the top-level instances; their edges.
  std::vector<TObjectState*> FRows;
  std::vector<uint32_t> FTopLevelRows;
  std::vector<uint32_t> FEdges;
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
      // A property never stored is never written.
      if (Prop.Storage() == psNever) continue;
      const TIfcValueClass Declared =
          Prop.Kind() == tkClass && Prop.ClassType() ? IfcValueClassOf(*Prop.ClassType()) : vcOther;
      TIfcWriterProperty& W = Result->Properties.emplace_back();
      W.Prop = &Prop;
      W.PrintedKey = PrintedIfcJsonKey(Key);
      W.Key = std::move(Key);
      W.Kind = PropertyValueKind(Prop);
      W.Declared = Declared;
      W.IsGlobalId = Prop.Name() == "GlobalId" && Prop.DeclaringClass() == &TIfcPersistent::StaticClassInfo();
      if (W.Kind == pkEnumeration && Prop.EnumType())
        for (int32_t I = 0; I < Prop.EnumType()->Count(); ++I)
          W.UpperNames.push_back(UpperCase(Prop.EnumType()->Names(I)));
    }
  }
  return *Result;
}

void TIfcWriterRun::Prepare() {
  FStates.emplace();
  CollectTopLevel();
  GiveSharedObjectsGlobalIds();
}

// The walk of TIfcFile::CollectDataInstances (every object reachable from the project through
// its object-valued properties, stored or not, visited once, depth-first in pre-order; those
// that want a GlobalId get one and are the top-level instances), noting on the way what the
// writing will meet: each object's stored properties' IFC objects.
void TIfcWriterRun::CollectTopLevel() {
  if (!FFile.Project()) throw EInvalidIfc("IFC file does not contain any TIfcProject");
  FTopLevelList = std::make_unique<TIfcPersistentList>();
  std::vector<uint32_t> Stack{StateOf(*FFile.Project()).Row};
  std::vector<uint32_t> Reached;
  const auto Reach = [&](TIfcPersistent& Value, bool Stored) {
    const uint32_t Row = StateOf(Value).Row;
    Reached.push_back(Row);
    if (Stored) FEdges.push_back(Row);
  };
  while (!Stack.empty()) {
    TObjectState& State = *FRows[Stack.back()];
    Stack.pop_back();
    if (State.Visited) continue;
    State.Visited = true;
    TIfcPersistent& Object = *State.Object;
    if (Object.WantsGlobalId()) {
      if (Object.GlobalId().empty()) Object.SetGlobalId(NewIfcGlobalId());
      // "data" holds one project, the file's: another one (nested in a relation, or a reference
      // that found nothing) is written in full where it is met, as the reader takes it.
      if (&Object == FFile.Project() || !Object.InheritsFrom(TIfcProject::StaticClassInfo())) {
        FTopLevelList->Add(&Object);
        FTopLevelRows.push_back(State.Row);
        State.TopLevel = true;
      }
    }
    NoteId(State);
    Reached.clear();
    const auto EdgesBegin = static_cast<uint32_t>(FEdges.size());
    // The properties are the object's own class's, so their getters apply without checks.
    for (const TIfcObjectProperties::TItem& Item : FObjectProperties.Of(Object.ClassInfo())) {
      TObject* Value = Item.Prop->GetObject(&Object);
      if (!Value) continue;
      const TIfcValueClass Kind = FObjectProperties.ValueClass(Item, *Value);
      if (Kind != vcIfcList && Kind != vcIfcObject) continue;
      const bool Stored = Item.Prop->IsStored(&Object);
      if (Kind == vcIfcObject) {
        Reach(*static_cast<TIfcPersistent*>(Value), Stored);
        continue;
      }
      const auto& List = *static_cast<const TObjectList*>(Value);
      for (int32_t I = 0; I < List.Count(); ++I)
        if (TObject* ListItem = List.Items(I); ListItem && FObjectProperties.ValueClassOf(*ListItem) == vcIfcObject)
          Reach(*static_cast<TIfcPersistent*>(ListItem), Stored);
    }
    // Rows stay where they are while the table grows.
    State.EdgesBegin = EdgesBegin;
    State.EdgesEnd = static_cast<uint32_t>(FEdges.size());
    for (auto It = Reached.rbegin(); It != Reached.rend(); ++It)
      if (!FRows[*It]->Visited) Stack.push_back(*It);
  }
}

// An object that is written in full and met in a second place needs a GlobalId for the second
// place to refer to it. Walks what the writing will walk, the way it will (stored properties,
// top-level instances as references), over the edges that the collecting walk noted, counting
// the places of each object that is not a top-level instance.
void TIfcWriterRun::GiveSharedObjectsGlobalIds() {
  std::vector<uint32_t> Found;  // in order of discovery
  std::vector<uint32_t> Stack(FTopLevelRows.rbegin(), FTopLevelRows.rend());
  while (!Stack.empty()) {
    const TObjectState& State = *FRows[Stack.back()];
    Stack.pop_back();
    for (uint32_t E = State.EdgesBegin; E < State.EdgesEnd; ++E) {
      TObjectState& Met = *FRows[FEdges[E]];
      if (Met.TopLevel) continue;
      if (++Met.Places == 1) {
        Found.push_back(Met.Row);
        Stack.push_back(Met.Row);
      }
    }
  }
  for (const uint32_t Row : Found) {
    TObjectState& State = *FRows[Row];
    if (State.Places < 2 || State.HasId) continue;
    TIfcPersistent* P = State.Object;
    P->SetGlobalId(NewIfcGlobalId());
    NoteId(State);
    LogWarningFormat("IFC",
                     "IFC object of class %s is used in more than one place, but has no GlobalId; writing it once "
                     "with the new GlobalId \"%s\" and referring to it elsewhere",
                     P->ClassName(), P->GlobalId());
  }

  // A GlobalId names one object of the written file: the reader resolves every reference to a
  // GlobalId to one object, so a second object holding it (read from a file that gave one id
  // twice, or made so) gets a new one. The top-level instances keep theirs first, then the
  // others in the order they were found, then the file. The holders of ids are sorted by the
  // hashes noted while collecting, then by the ids themselves, which are read only for equal
  // hashes; a repeated id's holder names the object that keeps the id (whose id does not change
  // while the others get new ones), so that the order stays sorted.
  struct TIdHolder {
    size_t Hash;
    uint32_t Order;
    TIfcPersistent* Object;  // whose GlobalId is the id; null for a probe
    std::string_view Probe;
    std::string_view Id() const { return Object ? std::string_view(Object->GlobalId()) : Probe; }
  };
  std::vector<TIdHolder> Holders;
  Holders.reserve(FTopLevelRows.size() + Found.size() + 1);
  const auto Hold = [&](const TObjectState& State) {
    if (State.HasId) Holders.push_back({State.IdHash, static_cast<uint32_t>(Holders.size()), State.Object, {}});
  };
  for (const uint32_t Row : FTopLevelRows) Hold(*FRows[Row]);
  for (const uint32_t Row : Found) Hold(*FRows[Row]);
  TObjectState FileState;
  FileState.Object = &FFile;
  NoteId(FileState);
  Hold(FileState);
  const auto ById = [](const TIdHolder& A, const TIdHolder& B) {
    return A.Hash != B.Hash ? A.Hash < B.Hash : A.Id() < B.Id();
  };
  std::sort(Holders.begin(), Holders.end(), [](const TIdHolder& A, const TIdHolder& B) {
    if (A.Hash != B.Hash) return A.Hash < B.Hash;
    const int Order = A.Id().compare(B.Id());
    return Order != 0 ? Order < 0 : A.Order < B.Order;
  });
  std::vector<TIdHolder> Repeated;
  for (size_t I = 1; I < Holders.size(); ++I)
    if (Holders[I].Hash == Holders[I - 1].Hash && Holders[I].Id() == Holders[I - 1].Id()) {
      Repeated.push_back(Holders[I]);
      Holders[I].Object = Holders[I - 1].Object;
    }
  if (Repeated.empty()) return;
  std::sort(Repeated.begin(), Repeated.end(), [](const TIdHolder& A, const TIdHolder& B) { return A.Order < B.Order; });
  std::unordered_set<std::string> Given;
  const auto Taken = [&](const std::string& Id) {
    const TIdHolder Probe{std::hash<std::string_view>{}(Id), 0, nullptr, Id};
    return std::binary_search(Holders.begin(), Holders.end(), Probe, ById) || Given.contains(Id);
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
  TObjectState& State = StateOf(Obj);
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
  // The member of a string property, left out when empty (its default) or not stored.
  void WriteString(const TIfcWriterProperty& W, const TIfcPersistent& Obj, const std::string& Value) {
    if ((W.Prop->HasDefault() && Value.empty()) || !W.Prop->IsStored(&Obj)) return;
    FOut.Key(W.Key, W.PrintedKey);
    FOut.String(Value);
  }
  // The member of the object-valued property W with its value, or nothing.
  void WriteObjectValue(const TIfcWriterProperty& W, TObject* Value, TIfcValueClass Kind, const TIfcWriterClass& Class);

  TOut& FOut;
};

template <class TOut>
void TIfcJsonWriter<TOut>::Write() {
  Prepare();
  // Room for the text of a typical object per object met, so that the text seldom moves.
  FOut.Reserve(256 * FStates->Count());
  FOut.StartObject();
  WriteObjectMembers(FFile, false);
  FOut.Key("data", "\"data\": ");
  ++FDepth;
  WriteList(*FTopLevelList, true);
  --FDepth;
  FOut.End();
}

template <class TOut>
void TIfcJsonWriter<TOut>::WriteObjectMembers(TIfcPersistent& Obj, bool AtTopLevel) {
  const TIfcWriterClass& Class = WriterClass(Obj.ClassInfo());
  FOut.Key("type", "\"type\": ");
  if (IsFileObject(Obj))
    FOut.String("IFC.JSON");
  else
    FOut.String(Class.IfcType);
  if (BeginObject(Obj, AtTopLevel) == ofReference) {
    FOut.Key("ref", "\"ref\": ");
    FOut.String(Obj.GlobalId());
    return;
  }
  ++FDepth;
  // The properties are Obj's own class's, so their getters apply without checks. Each value is
  // read once: a property at its declared default is left out, then one not stored for Obj.
  for (const TIfcWriterProperty& W : Class.Properties) {
    const TPropInfo& Prop = *W.Prop;
    switch (W.Kind) {
      case pkObject:
        if (!Prop.IsStored(&Obj)) break;
        if (TObject* Value = Prop.GetObject(&Obj)) WriteObjectValue(W, Value, ValueClass(W, *Value), Class);
        break;
      case pkInteger: {
        const int64_t Value = Prop.GetOrdinal(&Obj);
        if (Prop.HasDefault() && (Prop.Kind() == tkInteger ? static_cast<int32_t>(Value) == Prop.Default()
                                                           : Value == static_cast<int64_t>(Prop.Default())))
          break;
        if (!Prop.IsStored(&Obj)) break;
        FOut.Key(W.Key, W.PrintedKey);
        FOut.Integer(Value);
        break;
      }
      case pkFloat: {
        const double Value = Prop.GetFloat(&Obj);
        if ((Prop.HasDefault() && Value == static_cast<double>(Prop.DefaultFloat())) || !Prop.IsStored(&Obj)) break;
        FOut.Key(W.Key, W.PrintedKey);
        WriteFloat(static_cast<float>(Value), Class, Prop);
        break;
      }
      case pkString:
        if (W.IsGlobalId) {
          WriteString(W, Obj, Obj.GlobalId());
        } else {
          WriteString(W, Obj, Prop.GetString(&Obj));
        }
        break;
      case pkBoolean: {
        const bool Value = Prop.GetOrdinal(&Obj) != 0;
        if ((Prop.HasDefault() && Value == (Prop.Default() != 0)) || !Prop.IsStored(&Obj)) break;
        FOut.Key(W.Key, W.PrintedKey);
        FOut.Boolean(Value);
        break;
      }
      case pkEnumeration: {
        const int64_t Ordinal = Prop.GetOrdinal(&Obj);
        if ((Prop.HasDefault() && static_cast<int32_t>(Ordinal) == Prop.Default()) || !Prop.IsStored(&Obj)) break;
        FOut.Key(W.Key, W.PrintedKey);
        if (Ordinal >= 0 && static_cast<uint64_t>(Ordinal) < W.UpperNames.size())
          FOut.String(W.UpperNames[static_cast<size_t>(Ordinal)]);
        else
          FOut.String("");
        break;
      }
      default:  // pkOther
        if (Prop.IsStored(&Obj))
          LogWarningFormat("IFC", "IFC field \"%s.%s\" with unhandled type, ignoring", Class.IfcType, Prop.Name());
    }
  }
  --FDepth;
}

template <class TOut>
void TIfcJsonWriter<TOut>::WriteObjectValue(const TIfcWriterProperty& W, TObject* Value, TIfcValueClass Kind,
                                            const TIfcWriterClass& Class) {
  const TPropInfo& Prop = *W.Prop;
  switch (Kind) {
    case vcStringList: {
      const TTavrelStringList& Items = static_cast<const TStringListHolder*>(Value)->Items;
      FOut.Key(W.Key, W.PrintedKey);
      FOut.StartArray();
      for (int32_t I = 0; I < Items.Count(); ++I) FOut.String(Items[I]);
      FOut.End();
      break;
    }
    case vcIntegerList: {
      const TIntegerList& Items = static_cast<const TIntegerListHolder*>(Value)->Items;
      FOut.Key(W.Key, W.PrintedKey);
      FOut.StartArray();
      for (int64_t I = 0; I < Items.Count(); ++I) FOut.Integer(Items[I]);
      FOut.End();
      break;
    }
    case vcVector2List: {
      const TVector2List& Items = static_cast<const TVector2ListHolder*>(Value)->Items;
      FOut.Key(W.Key, W.PrintedKey);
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
      FOut.Key(W.Key, W.PrintedKey);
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
      FOut.Key(W.Key, W.PrintedKey);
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
      FOut.Key(W.Key, W.PrintedKey);
      FOut.StartArray();
      for (int C = 0; C < 3; ++C) WriteFloat(Vector[C], Class, Prop);
      FOut.End();
      break;
    }
    case vcVector4: {
      const TVector4 Vector = static_cast<const TTavrelVector4Persistent*>(Value)->GetValue();
      FOut.Key(W.Key, W.PrintedKey);
      FOut.StartArray();
      for (int C = 0; C < 4; ++C) WriteFloat(Vector[C], Class, Prop);
      FOut.End();
      break;
    }
    case vcIfcObject:
      FOut.Key(W.Key, W.PrintedKey);
      WriteObject(*static_cast<TIfcPersistent*>(Value), false);
      break;
    case vcIfcList: {
      const auto& List = *static_cast<const TObjectList*>(Value);
      if (List.Count() > 0) {
        FOut.Key(W.Key, W.PrintedKey);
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
