// The XML-encoding reader.
#include "x3d/nodes/X3DXmlReader.h"

#include <pugixml.hpp>

#include <cstring>
#include <memory>

#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DPrototypes.h"
#include "x3d/nodes/X3DRoutes.h"

namespace tavrel {

namespace {
// Set just before TX3DNode::ParseXml of a node that its class has just made (so its first fields
// are those the class makes), and taken at its start: the table of field names of its class,
// through which the node's field names are then found, as the classic reader finds them.
thread_local const TX3DClassFieldNames* XmlNewNodeFieldNames = nullptr;

// Node->IndexOfField(Name), through the class's table Names when there is one.
int32_t XmlFieldIndex(const TX3DNode& Node, std::string_view Name, const TX3DClassFieldNames* Names) {
  return Names ? internal::ClassicReaderFieldIndex(Node, *Names, Name) : Node.IndexOfField(Name);
}

bool NameIs(const pugi::xml_node& N, const char* Name) { return std::strcmp(N.name(), Name) == 0; }

std::string Attr(const pugi::xml_node& N, const char* Name) { return N.attribute(Name).value(); }

TX3DNode* ReadNodeElement(const pugi::xml_node& Element, std::string* ContainerField, TX3DReaderNames& Reader,
                          bool NilIfUnresolvedUse, bool AllowCycleAsWeakLink, bool& WasCycle);

class TXmlDepthGuard {
 public:
  explicit TXmlDepthGuard(TX3DReaderNames& Reader) : FReader(Reader) {
    if (Reader.Depth >= TX3DReaderNames::MaxNestingDepth)
      throw EX3DXmlError(Format("X3D XML: nodes nested more than %d levels deep", TX3DReaderNames::MaxNestingDepth));
    ++Reader.Depth;
  }
  ~TXmlDepthGuard() { --FReader.Depth; }
  TXmlDepthGuard(const TXmlDepthGuard&) = delete;
  TXmlDepthGuard& operator=(const TXmlDepthGuard&) = delete;

 private:
  TX3DReaderNames& FReader;
};

// ROUTE, IMPORT, EXPORT, ProtoDeclare, ExternProtoDeclare: the item placed in Node's lists (an
// import may be dropped); false for other names.
[[gnu::noinline]] bool ReadStatementXml(const pugi::xml_node& Element, TX3DReaderNames& Reader, TX3DNode* Node, int32_t Position) {
  // Most elements are nodes: the first letter tells which statement an element can be.
  const char* const Name = Element.name();
  switch (Name[0]) {
    case 'P':
      if (std::strcmp(Name, "ProtoDeclare") != 0) return false;
      break;
    case 'E':
      if (std::strcmp(Name, "ExternProtoDeclare") != 0 && std::strcmp(Name, "EXPORT") != 0) return false;
      break;
    case 'R':
      if (std::strcmp(Name, "ROUTE") != 0) return false;
      break;
    case 'I':
      if (std::strcmp(Name, "IMPORT") != 0) return false;
      break;
    default:
      return false;
  }
  if (NameIs(Element, "ProtoDeclare")) {
    auto* P = new TX3DPrototype();
    P->SetPositionInParent(Position);
    Node->AddPrototype(P);
    P->ParseXml(Element, Reader);
    return true;
  }
  if (NameIs(Element, "ExternProtoDeclare")) {
    auto* P = new TX3DExternalPrototype();
    P->SetPositionInParent(Position);
    Node->AddPrototype(P);
    P->ParseXml(Element, Reader);
    return true;
  }
  if (NameIs(Element, "ROUTE")) {
    auto* R = new TX3DRoute();
    R->SetPositionInParent(Position);
    Node->AddRoute(R);
    R->ParseXml(Element, Reader);
    return true;
  }
  if (NameIs(Element, "IMPORT")) {
    auto I = std::make_unique<TX3DImport>();
    I->SetPositionInParent(Position);
    if (I->ParseXml(Element, Reader)) Node->AddImport(I.release());  // else dropped
    return true;
  }
  if (NameIs(Element, "EXPORT")) {
    auto* E = new TX3DExport();
    E->SetPositionInParent(Position);
    Node->AddExport(E);
    E->ParseXml(Element, Reader);
    return true;
  }
  return false;
}

TX3DNode* ReadProtoInstance(const pugi::xml_node& Element, const std::string& NodeName, TX3DReaderNames& Reader) {
  const pugi::xml_attribute NameAttr = Element.attribute("name");
  if (!NameAttr) throw EX3DXmlError("<ProtoInstance> doesn't specify \"name\" of the prototype");
  const std::string ProtoName = DecodeX3DName(NameAttr.value());
  TX3DPrototypeBase* Proto = Reader.Prototypes()->Bound(ProtoName);
  if (!Proto) throw EX3DXmlError(Format("<ProtoInstance> specifies unknown prototype name \"%s\"", ProtoName));
  TX3DNode* Node = X3DPrototypeHooks().CreateNode ? X3DPrototypeHooks().CreateNode(Proto, NodeName, Reader.BaseUrl())
                                                  : TX3DPrototypeNode::CreatePrototypeNode(NodeName, Reader.BaseUrl(), Proto);
  try {
    Reader.Nodes()->Bind(Node, false, NodeName);
    int32_t Position = 0;
    for (pugi::xml_node Child = Element.first_child(); Child; Child = Child.next_sibling()) {
      if (Child.type() != pugi::node_element) continue;
      if (NameIs(Child, "fieldValue")) {
        const pugi::xml_attribute FieldName = Child.attribute("name");
        if (!FieldName) {
          LogWarning("X3D", "X3D XML: missing \"name\" attribute for <fieldValue> element");
          continue;
        }
        const std::string Name = DecodeX3DName(FieldName.value());
        TX3DField* F = Node->Field(Name);
        if (!F) {
          if (Node->AnyEvent(Name, false))
            LogWarning("X3D", Format("X3D XML: <fieldValue> references an event name \"%s\". This is invalid, as only "
                                     "fields (not events) can have values assigned at prototype instantiation. "
                                     "Consider changing prototype definition to use \"inputOutput\" or "
                                     "\"initializeOnly\" instead.",
                                     Name));
          else
            LogWarning("X3D", Format("X3D XML: <fieldValue> references unknown field name \"%s\"", Name));
          continue;
        }
        struct TParentSlot {
          TX3DReaderNames& Reader;
          TX3DNode* Old;
          ~TParentSlot() { Reader.ParentNode = Old; }
        } Slot{Reader, Reader.ParentNode};
        Reader.ParentNode = Node;
        if (const pugi::xml_attribute Value = Child.attribute("value"))
          F->ReadXmlAttribute(Value.value(), Reader);
        else
          F->ReadXmlElement(Child, Reader);
        F->SetPositionInParent(Position);
      } else if (NameIs(Child, "IS")) {
        ReadIsElementXml(Node, Child, Position);
        continue;
      } else {
        LogWarning("X3D", Format("X3D XML: only <fieldValue> or <IS> elements expected in prototype instantiation, "
                                 "but \"%s\" found",
                                 std::string(Child.name())));
      }
      ++Position;
    }
    if (auto* P = dynamic_cast<TX3DPrototypeNode*>(Node)) {
      try {
        Node = P->Instantiate();
      } catch (const EX3DPrototypeInstantiateError& E) {
        LogWarning("X3D", E.Message());
      }
    } else {
      Node->AfterParse(Reader);
    }
  } catch (...) {
    Node->FreeIfUnused();
    throw;
  }
  return Node;
}

// The node types of elements met on this thread: per element name, the class the reader finds
// for it (for one version and one registry size) and the table of field names of that class
// (nullptr when the class makes nodes of another class), with the field index of the last few
// attribute names met in such nodes. One entry per slot, taken by the type met last; names too
// long for an entry are looked up every time.
struct TXmlTypeMemo {
  static constexpr size_t TextSize = 39;
  // An attribute name with the index of the field that a node just made by the class gives it.
  struct TAttribute {
    static constexpr size_t TextSize = 15;
    uint8_t Length = 0;  // 0: free
    char Text[TextSize];
    int32_t Index = -1;
  };
  static constexpr size_t Attributes = 4;
  TAttribute Attribute[Attributes];
  uint8_t NextAttribute = 0;  // the one replaced when all are taken
  uint64_t Hash = 0;
  TX3DNodeClass Class = nullptr;  // nullptr: a free slot
  const TX3DClassFieldNames* Names = nullptr;
  TX3DVersion Version{};
  int32_t Classes = -1;
  uint8_t Length = 0;
  char Text[TextSize];
};
constexpr size_t XmlTypeMemoSize = 256;
thread_local TXmlTypeMemo XmlTypeMemo[XmlTypeMemoSize];

// The memo of the element name Type (Length bytes) when it holds it for Reader, else nullptr;
// Slot is where the name goes (nullptr when too long).
const TXmlTypeMemo* FindXmlTypeMemo(const char* Type, size_t Length, const TX3DReaderNames& Reader,
                                    TXmlTypeMemo*& Slot) {
  Slot = nullptr;
  if (Length > TXmlTypeMemo::TextSize) return nullptr;
  const uint64_t Hash = internal::X3DShortNameHash(std::string_view(Type, Length));
  TXmlTypeMemo& M = XmlTypeMemo[Hash & (XmlTypeMemoSize - 1)];
  Slot = &M;
  if (M.Class && M.Hash == Hash && M.Length == Length && std::memcmp(M.Text, Type, Length) == 0 &&
      M.Classes == NodeClassRegistry().Count() && M.Version == Reader.Version())
    return &M;
  M.Hash = Hash;  // taken by this name once it is filled
  M.Class = nullptr;
  return nullptr;
}

void FillXmlTypeMemo(TXmlTypeMemo& M, const char* Type, size_t Length, const TX3DReaderNames& Reader,
                     TX3DNodeClass Class, const TX3DClassFieldNames* Names) {
  M.Names = Names;
  M.Version = Reader.Version();
  M.Classes = NodeClassRegistry().Count();
  M.Length = static_cast<uint8_t>(Length);
  std::memcpy(M.Text, Type, Length);
  for (TXmlTypeMemo::TAttribute& A : M.Attribute) A.Length = 0;
  M.NextAttribute = 0;
  M.Class = Class;
}

// The memo of the type of the node whose ParseXml comes next, when its attributes may be looked
// up there (set with XmlNewNodeFieldNames, taken at the start of ParseXml).
thread_local TXmlTypeMemo* XmlNewNodeMemo = nullptr;

// The field index of attribute Name in Node, a node just made by its class whose memo M is and
// whose class's table is Names: as XmlFieldIndex(Node, Name, &Names), remembered in M.
[[gnu::noinline]] int32_t XmlMemoFieldIndex(const TX3DNode& Node, std::string_view Name, const TX3DClassFieldNames& Names,
                          TXmlTypeMemo& M) {
  if (Name.empty() || Name.size() > TXmlTypeMemo::TAttribute::TextSize) return XmlFieldIndex(Node, Name, &Names);
  for (const TXmlTypeMemo::TAttribute& A : M.Attribute) {
    if (A.Length != Name.size() || std::memcmp(A.Text, Name.data(), Name.size()) != 0) continue;
    // Nodes of one class are made with the same fields: the field found for the first one answers
    // to the name in every other one (checked all the same).
    if (A.Index < Node.FieldsCount()) {
      const TX3DField* F = Node.Fields(A.Index);
      if (F && (F->X3DName() == Name || F->IsName(Name))) return A.Index;
    }
    break;
  }
  const int32_t I = XmlFieldIndex(Node, Name, &Names);
  // Kept when the table and the plain search agree on it.
  if (I >= 0 && Node.IndexOfField(Name) == I) {
    TXmlTypeMemo::TAttribute* Slot = nullptr;
    for (TXmlTypeMemo::TAttribute& A : M.Attribute)
      if (A.Length == Name.size() && std::memcmp(A.Text, Name.data(), Name.size()) == 0) Slot = &A;
    for (TXmlTypeMemo::TAttribute& A : M.Attribute)
      if (!Slot && A.Length == 0) Slot = &A;
    if (!Slot) {
      Slot = &M.Attribute[M.NextAttribute];
      M.NextAttribute = static_cast<uint8_t>((M.NextAttribute + 1) % TXmlTypeMemo::Attributes);
    }
    Slot->Length = static_cast<uint8_t>(Name.size());
    std::memcpy(Slot->Text, Name.data(), Name.size());
    Slot->Index = I;
  }
  return I;
}

// The rarely taken parts of the functions that recurse for nested nodes stand apart, so that
// the frames of the recursion stay small (nesting is limited by depth, the stack by its size).
[[gnu::noinline]] TX3DNode* ReadUnknownNodeXml(const pugi::xml_node& Element, const std::string& NodeName,
                                               TX3DReaderNames& Reader) {
  // A type that no XML name can hold comes in the element-name form of the name encoding.
  const std::string Type = DecodeX3DXmlElementName(Element.name());
  TX3DNode* Node = new TX3DUnknownNode(NodeName, Reader.BaseUrl(), Type);
  LogWarning("X3D", Format("Unknown X3D node type \"%s\"", Type));
  return Node;
}

TX3DNode* ReadNodeXml(const pugi::xml_node& Element, const std::string& NodeName, TX3DReaderNames& Reader) {
  TXmlDepthGuard Depth(Reader);
  TX3DNode* Node;
  // A name is hashed once for both of its bindings; the second finds the first's record.
  size_t NameHash = 0;
  int32_t Record = -1;
  if (Element.name()[0] == 'P' && NameIs(Element, "ProtoInstance")) {
    Node = ReadProtoInstance(Element, NodeName, Reader);
  } else {
    const char* const Type = Element.name();
    const size_t Length = std::strlen(Type);
    TXmlTypeMemo* Slot;
    const TXmlTypeMemo* const Memo = FindXmlTypeMemo(Type, Length, Reader, Slot);
    // Else through the reader, which remembers the types met.
    TX3DNodeClass Class = Memo ? Memo->Class : Reader.NodeClassByType(std::string_view(Type, Length));
    if (Class && Class->CreateNodeFn) {
      Node = Class->CreateNodeFn(NodeName, Reader.BaseUrl());
      try {
        if (!NodeName.empty()) {  // no name: nothing bound
          NameHash = Reader.Nodes()->Prefetch(NodeName);
          Record = Reader.Nodes()->BindHashed(Node, false, NodeName, NameHash);
        }
        // The class's table of field names is made from a node as its class made it: from this
        // one, if missing, before anything (interface declarations) is added to it.
        XmlNewNodeMemo = nullptr;
        if (Node->NodeClass() != Class) {
          XmlNewNodeFieldNames = nullptr;
        } else if (Memo && Memo->Names) {
          XmlNewNodeFieldNames = Memo->Names;
          XmlNewNodeMemo = Slot;
        } else {
          XmlNewNodeFieldNames = internal::ClassicReaderFieldNames(*Node);
          if (Slot) {
            FillXmlTypeMemo(*Slot, Type, Length, Reader, Class, XmlNewNodeFieldNames);
            XmlNewNodeMemo = Slot;
          }
        }
        Node->ParseXml(Element, Reader);
      } catch (...) {
        Node->FreeIfUnused();
        throw;
      }
    } else {
      Node = ReadUnknownNodeXml(Element, NodeName, Reader);
    }
  }
  if (!NodeName.empty()) {
    if (Record >= 0) {
      Reader.Nodes()->BindHashed(Node, true, NodeName, NameHash, Record);
    } else {
      Reader.Nodes()->Bind(Node, true, NodeName);
    }
  }
  return Node;
}

void ReadHead(const pugi::xml_node& Head, TX3DRootNode* Root, TX3DReaderNames& Reader) {
  for (pugi::xml_node Child = Head.first_child(); Child; Child = Child.next_sibling()) {
    if (Child.type() != pugi::node_element) continue;
    if (NameIs(Child, "meta")) {
      Root->Meta.Put(Attr(Child, "name"), Attr(Child, "content"));
    } else if (NameIs(Child, "component")) {
      const pugi::xml_attribute Name = Child.attribute("name");
      if (!Name) {
        LogWarning("X3D", "X3D XML: <component> element without required \"name\" attribute");
        continue;
      }
      int32_t Level = 1;
      XmlTryAttributeInteger(Child, "level", Level);
      Root->Components.Put(Name.value(), Level);
    } else if (NameIs(Child, "unit")) {
      const pugi::xml_attribute Category = Child.attribute("category"), Name = Child.attribute("name"),
                                Factor = Child.attribute("conversionFactor");
      if (!Category || !Name || !Factor) {
        LogWarning("X3D", "Missing <unit> category");
        continue;
      }
      double Value = 1;
      XmlTryAttributeDouble(Child, "conversionFactor", Value);
      Reader.UnitConversion(Category.value(), Name.value(), Value);
      if (std::string_view(Category.value()) == "length") {
        Root->LengthUnitName = Name.value();
        Root->LengthUnitFactor = Value;
      }
    } else {
      LogWarning("X3D", Format("X3D XML: unrecognized element \"%s\" in <head>", std::string(Child.name())));
    }
  }
  Root->Scale = static_cast<float>(Reader.LengthConversionFactor());
}

// Whether Node's field I, found for Name, may be named so in a file of Version (nullptr if not).
TX3DField* XmlFieldReadAs(const TX3DNode& Node, int32_t I, std::string_view Name, const TX3DVersion& Version) {
  TX3DField* F = I >= 0 ? Node.Fields(I) : nullptr;
  if (F && F->X3DName() != Name && !Node.ReadsAlternativeName(*F, Name, Version)) return nullptr;
  return F;
}

// Parent->Field(Name) as a file of Version names it, through its class's table Names when there
// is one.
TX3DField* XmlField(TX3DNode* Parent, std::string_view Name, const TX3DClassFieldNames* Names,
                    const TX3DVersion& Version) {
  return XmlFieldReadAs(*Parent, XmlFieldIndex(*Parent, Name, Names), Name, Version);
}

// Puts Child (read with ContainerField) into Parent's field of that name.
// Whether the field ContainerField names (as PlaceChild finds it) is a weak link, that may hold an
// ancestor still being read; an automatic one becomes weak.
bool CycleAllowed(TX3DNode* Parent, const TX3DClassFieldNames* Names, const std::string& ContainerField,
                  const TX3DVersion& Version) {
  auto* SF = dynamic_cast<TSFNode*>(XmlField(Parent, ContainerField, Names, Version));
  if (!SF || !(SF->WeakLink() || SF->AutomaticWeakLink())) return false;
  if (!SF->WeakLink()) {
    SF->SetValue(nullptr);
    SF->SetWeakLink(true);
  }
  return true;
}

// Cycle: Child is an ancestor still being read (its own parent holds it once read).
[[gnu::noinline]] void PlaceChild(TX3DNode* Parent, const TX3DClassFieldNames* Names, TX3DNode* Child, const std::string& ContainerField,
                int32_t Position, const TX3DVersion& Version, bool Cycle = false) {
  TX3DField* F = XmlField(Parent, ContainerField, Names, Version);
  if (!F && !Child->DefaultContainerField().empty() && Child->DefaultContainerField() != ContainerField) {
    F = XmlField(Parent, Child->DefaultContainerField(), Names, Version);
    if (F)
      LogWarning("X3D", Format("X3D XML: containerField indicated unknown field name (\"%s\" by node \"%s\" inside node "
                               "\"%s\"), using the default containerField value \"%s\" succeeded",
                               ContainerField, Child->X3DType(), Parent->X3DType(), Child->DefaultContainerField()));
  }
  // Told apart by the field's class information, as the node's own field lists are.
  const TClassInfo* const Class = F ? &F->FieldClass() : nullptr;
  if (Class && Class->InheritsFrom(TSFNode::StaticClassInfo())) {
    auto* SF = static_cast<TSFNode*>(F);
    if (SF->Value())
      LogWarning("X3D", "X3D XML: More than one value specified for SFNode field " + SF->DescriptiveName());
    SF->SetPositionInParent(Position);
    SF->SetValue(Child);
  } else if (Class && Class->InheritsFrom(TMFNode::StaticClassInfo())) {
    auto* MF = static_cast<TMFNode*>(F);
    if (MF->PositionInParent() < 0) MF->SetPositionInParent(Position);
    MF->Add(Child);
  } else if (F) {
    LogWarning("X3D", Format("X3D field \"%s\" is not SFNode or MFNode, but a node value (XML element) is specified",
                             ContainerField));
  } else {
    LogWarning("X3D", Format("Unknown X3D field name (indicated by containerField value) \"%s\" by node \"%s\" inside "
                             "node \"%s\"",
                             ContainerField, Child->DescriptiveName(), Parent->DescriptiveName()));
  }
  if (!Cycle && Child->IsUnused()) delete Child;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Documents

namespace {
// The document of the rest of Stream. A stream over memory is parsed where its bytes lie, with
// no copy of them first; the stream ends at its end as after reading it whole.
std::unique_ptr<TXMLDocument> ReadDocument(TStream& Stream, const std::string& Suffix) {
  const uint8_t* Data = nullptr;
  if (const auto* M = dynamic_cast<const TReadOnlyMemoryStream*>(&Stream))
    Data = M->Memory();
  else if (const auto* M = dynamic_cast<const TMemoryStream*>(&Stream))
    Data = M->Memory();
  if (Data) {
    const int64_t Position = Stream.Position(), Size = Stream.Size();
    if (Position >= 0 && Position <= Size) {
      Stream.Seek(0, soEnd);
      return ReadXmlFromMemory(Data + Position, static_cast<size_t>(Size - Position), Suffix);
    }
  }
  return ReadXmlFromStream(Stream, Suffix);
}
}  // namespace

TX3DRootNode* ReadX3DXmlStream(TStream& Stream, const std::string& BaseUrl) {
  const std::string Absolute = BaseUrl.empty() ? BaseUrl : MakeAbsoluteUrl(BaseUrl);
  std::unique_ptr<TXMLDocument> Doc;
  try {
    Doc = ReadDocument(Stream, Absolute.empty() ? std::string() : " (in file \"" + UrlForDisplay(Absolute) + "\")");
  } catch (const EXMLReadError& E) {
    throw EX3DXmlError(E.Message());
  }
  return ReadX3DXmlRoot(Doc->document_element(), Absolute);
}

TX3DRootNode* ReadX3DXmlRoot(const pugi::xml_node& Element, const std::string& BaseUrl) {
  RegisterX3DClassicReader();
  RegisterX3DPrototypes();
  if (!Element || !NameIs(Element, "X3D")) throw ECheckFailed("Root element of X3D file must be <X3D>");
  TX3DVersion Version{4, 1};
  if (const pugi::xml_attribute V = Element.attribute("version")) {
    const std::string Text = V.value();
    const size_t Dot = Text.find('.');
    if (Dot == std::string::npos)
      throw Exception(Format("Invalid X3D version number, expected at least 2 components: \"%s\"", Text));
    size_t End = Text.find('.', Dot + 1);
    if (End == std::string::npos) End = Text.size();
    const int32_t Major = StrToInt(Text.substr(0, Dot));
    const int32_t Minor = StrToInt(Text.substr(Dot + 1, End - Dot - 1));
    if (Major < 3)
      LogWarning("X3D", Format("X3D version number too low (%d.%d)", Major, Minor));
    else
      Version = TX3DVersion{Major, Minor};
  } else {
    LogWarning("X3D", Format("Missing X3D version number, assuming %d.%d", 4, 1));
  }
  const pugi::xml_node Scene = XmlChildElement(Element, "Scene", true);
  TX3DReaderNames Reader(true, BaseUrl, Version);
  return internal::FinishReadRoot(ReadX3DXmlScene(Scene, true, Element, Reader), Reader);
}

TX3DRootNode* ReadX3DXmlScene(const pugi::xml_node& SceneElement, bool TopLevel, const pugi::xml_node& X3DElement,
                              TX3DReaderNames& Reader) {
  RegisterX3DClassicReader();
  RegisterX3DPrototypes();
  auto* Root = new TX3DRootNode(std::string(), Reader.BaseUrl());
  Root->HasForceVersion = true;
  Root->ForceVersion = Reader.Version();
  try {
    if (TopLevel) {
      if (const pugi::xml_attribute P = X3DElement.attribute("profile"))
        Root->Profile = P.value();
      else
        LogWarning("X3D", "X3D \"profile\" attribute missing");
      if (const pugi::xml_node Head = XmlChildElement(X3DElement, "head", false, true)) ReadHead(Head, Root, Reader);
    }
    int32_t Position = 0;
    for (pugi::xml_node Child = SceneElement.first_child(); Child; Child = Child.next_sibling()) {
      if (Child.type() != pugi::node_element) continue;
      if (!ReadStatementXml(Child, Reader, Root, Position)) {
        // A node of the scene goes among the root nodes whatever its containerField.
        bool WasCycle;
        const bool Use = static_cast<bool>(Child.attribute("USE"));
        TX3DNode* Node = ReadNodeElement(Child, nullptr, Reader, false, false, WasCycle);
        internal::KeepFirstPosition(Node, Use, Position);
        Root->AddRootNode(Node, TopLevel);
        if (Node->IsUnused()) delete Node;
      }
      ++Position;
    }
  } catch (...) {
    delete Root;
    throw;
  }
  return Root;
}

TX3DNode* ReadNodeElementXml(const pugi::xml_node& Element, std::string& ContainerField, TX3DReaderNames& Reader,
                             bool NilIfUnresolvedUse) {
  bool WasCycle;
  return ReadNodeElementXml(Element, ContainerField, Reader, NilIfUnresolvedUse, false, WasCycle);
}

TX3DNode* ReadNodeElementXml(const pugi::xml_node& Element, std::string& ContainerField, TX3DReaderNames& Reader,
                             bool NilIfUnresolvedUse, bool AllowCycleAsWeakLink, bool& WasCycle) {
  return ReadNodeElement(Element, &ContainerField, Reader, NilIfUnresolvedUse, AllowCycleAsWeakLink, WasCycle);
}

namespace {
// The node a USE attribute names (nullptr, with a warning, when it names none and
// NilIfUnresolvedUse).
[[gnu::noinline]] TX3DNode* ReadUseXml(const pugi::xml_attribute& Use, TX3DReaderNames& Reader, bool NilIfUnresolvedUse,
                                       bool AllowCycleAsWeakLink, bool& WasCycle) {
  TX3DNode* Result;
  const std::string Name = DecodeX3DName(Use.value());
  bool Finished = false;
  Result = Reader.FindNode(Name, Finished, true);
  const std::string Message = internal::UseClauseProblem(Name, Result, Finished, AllowCycleAsWeakLink, WasCycle);
  if (!Message.empty()) {
    if (!NilIfUnresolvedUse) throw EX3DXmlNotAllowedError(Message);
    LogWarning("X3D", Message);
    Result = nullptr;
  }
  return Result;
}

// A node's name from its DEF attribute.
[[gnu::noinline]] TX3DNode* ReadDefNodeXml(const pugi::xml_node& Element, const pugi::xml_attribute& Def,
                                           TX3DReaderNames& Reader) {
  return ReadNodeXml(Element, DecodeX3DName(Def.value()), Reader);
}

TX3DNode* ReadNodeElement(const pugi::xml_node& Element, std::string* ContainerField, TX3DReaderNames& Reader,
                          bool NilIfUnresolvedUse, bool AllowCycleAsWeakLink, bool& WasCycle) {
  WasCycle = false;
  // USE, DEF and containerField in one pass over the attributes (the first of each name counts).
  pugi::xml_attribute Use, Def, Container;
  for (pugi::xml_attribute A = Element.first_attribute(); A; A = A.next_attribute()) {
    const char* Name = A.name();
    if (Name[0] == 'U' && !Use && std::strcmp(Name, "USE") == 0)
      Use = A;
    else if (Name[0] == 'D' && !Def && std::strcmp(Name, "DEF") == 0)
      Def = A;
    else if (Name[0] == 'c' && !Container && std::strcmp(Name, "containerField") == 0)
      Container = A;
  }
  TX3DNode* Result;
  if (Use) {
    Result = ReadUseXml(Use, Reader, NilIfUnresolvedUse, AllowCycleAsWeakLink, WasCycle);
  } else if (Def) {
    Result = ReadDefNodeXml(Element, Def, Reader);
  } else {
    static const std::string NoName;
    Result = ReadNodeXml(Element, NoName, Reader);
  }
  if (!ContainerField) {
    // not asked for
  } else if (Container) {
    *ContainerField = Container.value();
  } else if (Result) {
    *ContainerField = Result->ContainerFieldForVersion(Reader.Version(), Reader.ParentNode);
  } else {
    ContainerField->clear();
  }
  return Result;
}
}  // namespace

void ReadIsElementXml(TX3DNode* Node, const pugi::xml_node& IsElement, int32_t& Position) {
  for (pugi::xml_node Child = IsElement.first_child(); Child; Child = Child.next_sibling()) {
    if (Child.type() != pugi::node_element) continue;
    if (!NameIs(Child, "connect")) {
      LogWarning("X3D", "Only <connect> elements are allowed inside <IS> element");
      continue;
    }
    const pugi::xml_attribute NodeField = Child.attribute("nodeField");
    if (!NodeField) {
      LogWarning("X3D", "Missing \"nodeField\" inside <connect> element");
      continue;
    }
    const pugi::xml_attribute ProtoField = Child.attribute("protoField");
    if (!ProtoField) {
      LogWarning("X3D", "Missing \"protoField\" inside <connect> element");
      continue;
    }
    const std::string NodeFieldName = DecodeX3DName(NodeField.value());
    TX3DFieldOrEvent* Item = Node->FieldOrEvent(NodeFieldName, false);
    if (!Item) {
      LogWarning("X3D", Format("<connect> element \"nodeField\" doesn't indicate any known field/event name: \"%s\"",
                               NodeFieldName));
      continue;
    }
    Item->AddIsClauseName(DecodeX3DName(ProtoField.value()));
    Item->SetPositionInParent(Position);
    ++Position;
  }
}

// ---------------------------------------------------------------------------------------------
// Node content

namespace {
[[gnu::noinline]] void WarnUnknownAttributeXml(const TX3DNode& Node, const char* Name) {
  LogWarning("X3D", Format("Unknown X3D field name (unhandled X3D XML attribute) \"%s\" in node \"%s\"",
                           std::string(Name), Node.X3DType()));
}

// A <field> element inside a node: its interface declaration, where the node allows one.
[[gnu::noinline]] void ReadFieldElementXml(TX3DNode& Node, const pugi::xml_node& Child, TX3DReaderNames& Reader,
                                           int32_t Position) {
  auto D = std::make_unique<TX3DInterfaceDeclaration>(&Node);
  D->ParseXml(Child, Reader, true);
  D->SetPositionInParent(Position);
  if (Node.InterfaceDeclarations() && Node.AllowedInterfaceAccess().Contains(D->AccessType())) {
    TX3DInterfaceDeclaration* Declared = D.release();
    Node.InterfaceDeclarations()->Add(Declared);
    Node.AddInterfaceDeclaration(Declared);
  } else {
    LogWarning("X3D", "X3D XML: specified <field> inside node, but this node doesn't allow interface declaration "
                      "with such accessType");
  }
}

// The CDATA sections of Element, joined, into the node's code field.
[[gnu::noinline]] void ReadCDataXml(TX3DNode& Node, const pugi::xml_node& Element) {
  std::string CData;
  for (pugi::xml_node Child = Element.first_child(); Child; Child = Child.next_sibling())
    if (Child.type() == pugi::node_cdata) CData += Child.value();
  TX3DField* Target = Node.CDataField();
  if (!Target) {
    // Scripts and shader sources carry their code in the url field.
    static const char* const CodeTypes[] = {"Script", "ShaderPart", "ShaderProgram", "PackagedShader", "EffectPart"};
    const std::string Type = Node.X3DType();
    for (const char* T : CodeTypes)
      if (Type == T) Target = Node.Field("url");
  }
  if (auto* Url = dynamic_cast<TMFString*>(Target))
    Url->Items().Add(CData);
  else
    LogWarning("X3D", Format("X3D node %s doesn't allow CDATA section, but it's specified", Node.X3DType()));
}
}  // namespace

void TX3DNode::ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader) {
  const TX3DClassFieldNames* const ClassNames = XmlNewNodeFieldNames;
  TXmlTypeMemo* const Memo = ClassNames ? XmlNewNodeMemo : nullptr;
  XmlNewNodeFieldNames = nullptr;
  XmlNewNodeMemo = nullptr;
  struct TParentSlot {
    TX3DReaderNames& Reader;
    TX3DNode* Old;
    ~TParentSlot() { Reader.ParentNode = Old; }
  } Slot{Reader, Reader.ParentNode};
  Reader.ParentNode = this;
  int32_t Position = 0;
  for (pugi::xml_attribute A = Element.first_attribute(); A; A = A.next_attribute()) {
    const char* Name = A.name();
    if ((Name[0] == 'c' && std::strcmp(Name, "containerField") == 0) || (Name[0] == 'D' && std::strcmp(Name, "DEF") == 0))
      continue;
    const int32_t I = Memo ? XmlMemoFieldIndex(*this, Name, *ClassNames, *Memo) : XmlFieldIndex(*this, Name, ClassNames);
    TX3DField* F = XmlFieldReadAs(*this, I, Name, Reader.Version());
    if (!F) {
      WarnUnknownAttributeXml(*this, Name);
      continue;
    }
    F->ReadXmlAttribute(A.value(), Reader);
    F->SetPositionInParent(Position);
    ++Position;
  }
  bool HasCData = false;
  for (pugi::xml_node Child = Element.first_child(); Child; Child = Child.next_sibling()) {
    if (Child.type() == pugi::node_cdata) {
      HasCData = true;
      continue;
    }
    if (Child.type() != pugi::node_element) continue;
    if (ReadStatementXml(Child, Reader, this, Position)) {
      // placed
    } else if (NameIs(Child, "IS")) {
      ReadIsElementXml(this, Child, Position);
      continue;
    } else if (NameIs(Child, "field")) {
      ReadFieldElementXml(*this, Child, Reader, Position);
    } else {
      std::string ContainerField;
      // The position goes to the field: a node has its own only among the statements.
      bool WasCycle = false;
      TX3DNode* Child_ = ReadNodeElementXml(Child, ContainerField, Reader, true, true, WasCycle);
      if (Child_ && WasCycle && !CycleAllowed(this, ClassNames, ContainerField, Reader.Version())) {
        // An ancestor still being read may stand only in a weak link (a shadow map's light).
        LogWarning("X3D", Format("Cycles in VRML/X3D graph: USE clause inside node \"%s\" refers to the same node",
                                 Child_->X3DName()));
        Child_ = nullptr;
      }
      if (Child_) PlaceChild(this, ClassNames, Child_, ContainerField, Position, Reader.Version(), WasCycle);
    }
    ++Position;
  }
  if (HasCData) ReadCDataXml(*this, Element);
  AfterParse(Reader);
}

// ---------------------------------------------------------------------------------------------
// Node-valued fields

namespace {
TX3DReaderNames* NamesOf(TX3DReader& Reader, std::unique_ptr<TX3DReaderNames>& Own) {
  if (auto* R = dynamic_cast<TX3DReaderNames*>(&Reader)) return R;
  Own = std::make_unique<TX3DReaderNames>(true, Reader.BaseUrl(), Reader.Version());
  return Own.get();
}
}  // namespace

void TSFNode::ReadXmlElement(const pugi::xml_node& Element, TX3DReader& Reader) {
  std::unique_ptr<TX3DReaderNames> Own;
  TX3DReaderNames* Names = NamesOf(Reader, Own);
  bool Found = false;
  for (pugi::xml_node Child = Element.first_child(); Child; Child = Child.next_sibling()) {
    if (Child.type() != pugi::node_element) continue;
    if (Found) {
      LogWarning("X3D", "X3D XML: More than one value specified for SFNode field " + DescriptiveName());
    }
    std::string ContainerField;
    bool WasCycle = false;
    TX3DNode* N = ReadNodeElementXml(Child, ContainerField, *Names, true, AutomaticWeakLink() || WeakLink(), WasCycle);
    if (!N) continue;
    Found = true;
    if (WasCycle && !WeakLink()) {
      SetValue(nullptr);
      SetWeakLink(true);
    }
    SetValue(N);
    // An ancestor still being read is held by its own parent once read; a new node that a weak
    // link does not hold is nobody's.
    if (!WasCycle && N->IsUnused()) delete N;
  }
}

void TMFNode::ReadXmlElement(const pugi::xml_node& Element, TX3DReader& Reader) {
  std::unique_ptr<TX3DReaderNames> Own;
  TX3DReaderNames* Names = NamesOf(Reader, Own);
  ClearItems();
  for (pugi::xml_node Child = Element.first_child(); Child; Child = Child.next_sibling()) {
    if (Child.type() != pugi::node_element) continue;
    std::string ContainerField;
    TX3DNode* N = ReadNodeElementXml(Child, ContainerField, *Names, true);
    if (!N) continue;
    Add(N);
    if (N->IsUnused()) delete N;
  }
}

}  // namespace tavrel
