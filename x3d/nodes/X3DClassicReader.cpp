// The classic-encoding reader: header statements, the statement list, node statements with DEF
// and USE, node bodies and the items allowed in them.
#include "x3d/nodes/X3DClassicReader.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DRoutes.h"

namespace tavrel {

namespace {
TX3DParsePrototypeFunc GParsePrototype = nullptr;

// Counts the nodes being read inside each other; past the limit the reading fails cleanly.
class TClassicDepthGuard {
 public:
  TClassicDepthGuard(TX3DLexer& Lexer, TX3DReaderNames& Reader) : FReader(Reader) {
    if (Reader.Depth >= TX3DReaderNames::MaxNestingDepth)
      throw EX3DParserError(Lexer, Format("Nodes nested more than %d levels deep", TX3DReaderNames::MaxNestingDepth));
    ++Reader.Depth;
  }
  ~TClassicDepthGuard() { --FReader.Depth; }
  TClassicDepthGuard(const TClassicDepthGuard&) = delete;
  TClassicDepthGuard& operator=(const TClassicDepthGuard&) = delete;

 private:
  TX3DReaderNames& FReader;
};

}  // namespace

// The names of the fields a node of one class is made with, each alternative name too, with the
// index of the first field answering to it. Every node a class makes has the same fields in the
// same order, so one table made from the first new node serves all of them; fields a node gains
// later (interface declarations) come after these and are searched one by one.
struct TX3DClassFieldNames {
  struct TEntry {
    internal::TX3DShortNameKey Key;
    int32_t Index;
    // The X3DName object of the field that gave the entry, when the name is that field's X3DName
    // and the object is shared (a field of another node of the class that refers to this same
    // object has this name); nullptr otherwise.
    const std::string* SharedName;
    std::string Name;
  };
  int32_t Count = 0;            // the fields of a new node
  bool PrototypeNodeClass = false;  // the class of prototype instances (instantiated after reading)
  std::vector<int32_t> Slots;   // open addressing into Entries (-1 free), a power of two long
  std::vector<TEntry> Entries;

  // The entry answering to Name (with Key), nullptr when none.
  const TEntry* Find(std::string_view Name, const internal::TX3DShortNameKey& Key) const {
    const size_t Mask = Slots.size() - 1;
    for (size_t I = Key.Hash() & Mask;; I = (I + 1) & Mask) {
      const int32_t E = Slots[I];
      if (E < 0) return nullptr;
      const TEntry& Entry = Entries[static_cast<size_t>(E)];
      if (Key.Same(Name.data(), Entry.Key, Entry.Name.data())) return &Entry;
    }
  }
  void Add(const std::string& Name, int32_t Index, const std::string* SharedName) {
    if (Name.empty()) return;  // never a field's name
    const internal::TX3DShortNameKey Key(Name);
    const size_t Mask = Slots.size() - 1;
    size_t I = Key.Hash() & Mask;
    for (; Slots[I] >= 0; I = (I + 1) & Mask)
      if (Entries[static_cast<size_t>(Slots[I])].Name == Name) return;  // an earlier field has it
    Slots[I] = static_cast<int32_t>(Entries.size());
    Entries.push_back(TEntry{Key, Index, SharedName, Name});
  }
  explicit TX3DClassFieldNames(const TX3DNode& Node)
      : Count(Node.FieldsCount()), PrototypeNodeClass(std::strcmp(Node.ClassName(), "TX3DPrototypeNode") == 0) {
    size_t Names = 0;
    for (int32_t I = 0; I < Count; ++I)
      if (const TX3DField* F = Node.Fields(I)) Names += 1 + F->AlternativeNames().size();
    Slots.assign(std::bit_ceil(std::max<size_t>(8, Names * 2)), -1);
    Entries.reserve(Names);
    for (int32_t I = 0; I < Count; ++I) {
      const TX3DField* F = Node.Fields(I);
      if (!F) continue;
      Add(F->X3DName(), I, F->X3DNameShared() ? &F->X3DName() : nullptr);
      for (const std::string& A : F->AlternativeNames()) Add(A, I, nullptr);
    }
  }
};

namespace {

// The table of Class, made from Node (just made by Class, nothing changed yet) when missing.
const TX3DClassFieldNames* ClassFieldNames(TX3DNodeClass Class, const TX3DNode& Node) {
  static std::mutex Lock;
  static std::unordered_map<TX3DNodeClass, std::unique_ptr<const TX3DClassFieldNames>> Tables;
  // The classes met last on this thread, without the lock.
  struct TRecent {
    TX3DNodeClass Class = nullptr;
    const TX3DClassFieldNames* Names = nullptr;
  };
  constexpr size_t RecentSize = 64;
  thread_local TRecent Recent[RecentSize];
  TRecent& R = Recent[(reinterpret_cast<uintptr_t>(Class) >> 4) & (RecentSize - 1)];
  if (R.Class == Class) return R.Names;
  const TX3DClassFieldNames* Names;
  {
    std::lock_guard<std::mutex> Guard(Lock);
    std::unique_ptr<const TX3DClassFieldNames>& Slot = Tables[Class];
    if (!Slot) Slot = std::make_unique<const TX3DClassFieldNames>(Node);
    Names = Slot.get();
  }
  R.Class = Class;
  R.Names = Names;
  return Names;
}

bool IsStatementKeyword(const TX3DLexer& Lexer) {
  return Lexer.TokenIsKeywordIn({kwPROTO, kwEXTERNPROTO, kwROUTE, kwIMPORT, kwEXPORT});
}

// PROTO, EXTERNPROTO, ROUTE, IMPORT or EXPORT at the current token, placed in Node's lists.
TX3DFileItem* ReadNonNodeStatement(TX3DLexer& Lexer, TX3DReaderNames& Reader, TX3DNode* Node) {
  if (Lexer.TokenIsKeywordIn({kwPROTO, kwEXTERNPROTO})) {
    if (!GParsePrototype) throw EX3DParserError(Lexer, "Prototypes cannot be read here: the prototype reader is not available");
    TX3DPrototypeBase* P = GParsePrototype(Lexer, Reader);
    Node->AddPrototype(P);
    return P;
  }
  if (Lexer.TokenIsKeyword(kwROUTE)) {
    auto* R = new TX3DRoute();
    Node->AddRoute(R);
    R->Parse(Lexer, Reader);
    return R;
  }
  if (Lexer.TokenIsKeyword(kwIMPORT)) {
    auto I = std::make_unique<TX3DImport>();
    if (!I->Parse(Lexer, Reader)) return nullptr;  // dropped
    Node->AddImport(I.get());
    return I.release();
  }
  auto* E = new TX3DExport();
  Node->AddExport(E);
  E->Parse(Lexer, Reader);
  return E;
}

// The node reader of node-valued fields.
TX3DNode* ParseFieldNode(TX3DLexer& Lexer, TX3DReader& Reader, TX3DNode* ParentNode, TX3DField* Field, bool NilAllowed,
                         bool AutomaticWeakLink, bool& AcceptedAncestor) {
  std::unique_ptr<TX3DReaderNames> Own;
  // The reader is nearly always exactly the classic reader's state: no cast through the hierarchy.
  auto* Names = typeid(Reader) == typeid(TX3DReaderNames) ? static_cast<TX3DReaderNames*>(&Reader)
                                                          : dynamic_cast<TX3DReaderNames*>(&Reader);
  if (!Names) {
    Own = std::make_unique<TX3DReaderNames>(true, Reader.BaseUrl(), Reader.Version());
    Names = Own.get();
  }
  AcceptedAncestor = false;
  if (NilAllowed) return ReadNodeStatementClassic(Lexer, *Names, true, AutomaticWeakLink, AcceptedAncestor);
  const int32_t Position = Field && Field->FieldClass().InheritsFrom(TMFNode::StaticClassInfo())
                               ? static_cast<int32_t>(static_cast<TMFNode*>(Field)->Count())
                               : 0;
  if (IsStatementKeyword(Lexer)) {
    if (!ParentNode) throw EX3DParserError(Lexer, "Statements cannot be read here: no node to hold them");
    if (TX3DFileItem* Item = ReadNonNodeStatement(Lexer, *Names, ParentNode)) Item->SetPositionInParent(Position);
    return nullptr;
  }
  // The node's own position is the one among the statements of a file (or the children of a
  // VRML 1.0 node): in a field value only the field has a position.
  return ReadNodeStatementClassic(Lexer, *Names, false);
}

void ReadHeader(TX3DLexer& Lexer, TX3DReaderNames& Reader, TX3DRootNode* Root) {
  if (Reader.Version().Major >= 3) {
    if (Lexer.TokenIsKeyword(kwPROFILE)) {
      Lexer.NextToken();
      Lexer.RequireToken(tokName, "X3D profile name");
      Root->Profile = Lexer.TokenName;
      Lexer.NextToken();
    } else {
      LogWarning("VRML/X3D", "X3D PROFILE statement missing");
    }
    while (Lexer.TokenIsKeyword(kwCOMPONENT)) {
      Lexer.NextToken();
      Lexer.RequireToken(tokName, "X3D component name");
      const std::string Name = Lexer.TokenName;
      Lexer.NextToken();
      Lexer.RequireToken(tokColon);
      Lexer.NextToken();
      Lexer.RequireToken(tokInteger, "X3D component level");
      const int64_t Level = Lexer.TokenInteger;
      Lexer.NextToken();
      Root->Components.Put(Name, static_cast<int32_t>(std::clamp<int64_t>(Level, INT32_MIN, INT32_MAX)));
    }
    while (Lexer.TokenIsKeyword(kwUNIT)) {
      Lexer.NextToken();
      Lexer.RequireToken(tokName, "X3D unit category");
      const std::string Category = Lexer.TokenName;
      Lexer.NextToken();
      Lexer.RequireToken(tokName, "X3D unit name");
      const std::string Name = Lexer.TokenName;
      Lexer.NextToken();
      Lexer.RequireTokenIn({tokFloat, tokInteger}, "X3D unit conversion factor (double-precision float)");
      const double Factor = Lexer.TokenFloat;
      Lexer.NextToken();
      Reader.UnitConversion(Category, Name, Factor);
      if (Category == "length") {
        Root->LengthUnitName = Name;
        Root->LengthUnitFactor = Factor;
      }
    }
    Root->Scale = static_cast<float>(Reader.LengthConversionFactor());
  }
  bool MetaWarned = false;
  while (Lexer.TokenIsKeyword(kwMETA)) {
    if (Reader.Version().Major < 3 && !MetaWarned) {
      LogWarning("VRML/X3D", "META is not allowed in VRML, you should use X3D instead");
      MetaWarned = true;
    }
    Lexer.NextToken();
    Lexer.RequireToken(tokString, "X3D meta key");
    const std::string Key = Lexer.TokenString;
    Lexer.NextToken();
    Lexer.RequireToken(tokString, "X3D meta value");
    const std::string Value = Lexer.TokenString;
    Lexer.NextToken();
    Root->Meta.Put(Key, Value);
  }
}
}  // namespace

void SetX3DParsePrototypeFunc(TX3DParsePrototypeFunc Func) { GParsePrototype = Func; }

TX3DPrototypeHooks& X3DPrototypeHooks() {
  static TX3DPrototypeHooks Hooks;
  return Hooks;
}

void RegisterX3DClassicReader() {
  RegisterX3DNodeFieldClasses();
  if (X3DParseNodeFunc() != &ParseFieldNode) SetX3DParseNodeFunc(&ParseFieldNode);
}

// ---------------------------------------------------------------------------------------------
// Files and statements

TX3DRootNode* ReadX3DClassicStream(TStream& Stream, const std::string& BaseUrl) {
  RegisterX3DClassicReader();
  TBufferedReadStream Buffered(&Stream, false, TBufferedReadStream::DefaultBufferSize);
  TX3DLexer Lexer(&Buffered, false);
  // A node-valued field given twice frees the nodes of its first value while the file is read:
  // their names leave the scope with them.
  TX3DReaderNames Reader(true, BaseUrl, Lexer.Version());
  return internal::FinishReadRoot(ReadX3DClassicFile(Lexer, Reader, tokEnd, true), Reader);
}

TX3DRootNode* internal::FinishReadRoot(TX3DRootNode* Root, TX3DReaderNames& Reader) {
  TX3DPrototypeNames* Prototypes;
  TX3DExportList* Exported;
  TX3DNodeNames* Imported;
  Reader.ExtractNames(Prototypes, Exported, Imported);
  Root->SetNames(Prototypes, Exported, Imported);
  // Only the copies of prototype bodies have names that the file does not write.
  if (!Prototypes || Prototypes->Count() == 0) return Root;
  try {
    Root->FixNames();
  } catch (...) {
    delete Root;
    throw;
  }
  return Root;
}

TX3DRootNode* ReadX3DClassicFile(TX3DLexer& Lexer, TX3DReaderNames& Reader, TX3DToken EndToken, bool TopLevel) {
  RegisterX3DClassicReader();
  auto* Root = new TX3DRootNode(std::string(), Reader.BaseUrl());
  Root->HasForceVersion = true;
  Root->ForceVersion = Reader.Version();
  try {
    if (TopLevel) ReadHeader(Lexer, Reader, Root);
    int32_t Position = 0;
    if (EndToken == tokEnd) {
      try {
        while (Lexer.Token != tokEnd) ReadStatementClassic(Lexer, Reader, Root, nullptr, TopLevel, Position);
      } catch (const EX3DClassicReadError& E) {
        LogWarning("VRML/X3D", "Error when reading, will skip the rest of X3D file: " + E.Message());
      }
    } else {
      while (Lexer.Token != EndToken) ReadStatementClassic(Lexer, Reader, Root, nullptr, TopLevel, Position);
    }
  } catch (...) {
    delete Root;
    throw;
  }
  return Root;
}

TX3DFileItem* ReadStatementClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, TX3DNode* ParentNode,
                                   TMFNode* ParentField, bool TopLevel, int32_t& Position) {
  TX3DFileItem* Item;
  if (IsStatementKeyword(Lexer)) {
    Item = ReadNonNodeStatement(Lexer, Reader, ParentNode);
    if (Item) Item->SetPositionInParent(Position);
  } else {
    const bool Use = Lexer.TokenIsKeyword(kwUSE);
    TX3DNode* Node = ReadNodeStatementClassic(Lexer, Reader, false);
    internal::KeepFirstPosition(Node, Use, Position);
    if (ParentNode && !ParentField && ParentNode->NodeClass()->InheritsFrom(TX3DRootNode::StaticClassInfo())) {
      static_cast<TX3DRootNode*>(ParentNode)->AddRootNode(Node, TopLevel);
    } else if (ParentField) {
      ParentField->Add(Node);
    }
    Item = Node;
    if (Node->IsUnused()) {  // refused as a cycle: nothing holds it
      delete Node;
      Item = nullptr;
    }
  }
  ++Position;
  return Item;
}

TX3DNode* ReadNodeStatementClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, bool NilIfUnresolvedUse) {
  bool WasCycle;
  return ReadNodeStatementClassic(Lexer, Reader, NilIfUnresolvedUse, false, WasCycle);
}

std::string internal::UseClauseProblem(std::string_view Name, const TX3DNode* Node, bool Finished,
                                       bool AllowCycleAsWeakLink, bool& WasCycle) {
  if (!Node)
    return Format("Incorrect USE clause: node name \"%s\" undefined (possibly the USE clause appears before the DEF "
                  "for this node name)",
                  Name);
  if (Finished) return std::string();
  if (AllowCycleAsWeakLink) {
    WasCycle = true;
    return std::string();
  }
  return Format("Cycles in VRML/X3D graph: USE clause inside node \"%s\" refers to the same node", Name);
}

TX3DNode* ReadNodeStatementClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, bool NilIfUnresolvedUse,
                                   bool AllowCycleAsWeakLink, bool& WasCycle) {
  WasCycle = false;
  if (Lexer.TokenIsKeyword(kwDEF)) {
    Lexer.NextTokenAsName();
    const std::string Name = DecodeX3DName(Lexer.TokenName);
    Lexer.NextToken();
    return ReadNodeClassic(Lexer, Reader, Name);
  }
  if (Lexer.TokenIsKeyword(kwUSE)) {
    Lexer.NextTokenAsName();
    // A plain name is looked up where the lexer holds it.
    std::string Decoded;
    std::string_view Name = Lexer.TokenName;
    if (IsEncodedX3DName(Name)) {
      Decoded = DecodeX3DName(Lexer.TokenName);
      Name = Decoded;
    }
    bool Finished = false;
    TX3DNode* Node = Reader.FindNode(Name, Finished, true);
    if (Node) Node->PrefetchParentFields();  // its new parent holds it soon
    const std::string Message = internal::UseClauseProblem(Name, Node, Finished, AllowCycleAsWeakLink, WasCycle);
    if (!Message.empty()) {
      if (!NilIfUnresolvedUse) throw EX3DParserError(Lexer, Message);
      LogWarning("VRML/X3D", Message);
      Node = nullptr;
    }
    Lexer.NextToken();
    return Node;
  }
  if (Lexer.Token != tokName) throw EX3DParserError(Lexer, "Expected node type or DEF or USE, got " + Lexer.DescribeToken());
  return ReadNodeClassic(Lexer, Reader, std::string());
}

TX3DNode* ReadNodeClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, const std::string& NodeName) {
  Lexer.RequireToken(tokName, "node type");
  TClassicDepthGuard Depth(Lexer, Reader);
  // The name's slot arrives while the node is made.
  const size_t NameHash = NodeName.empty() ? 0 : Reader.Nodes()->Prefetch(NodeName);
  // Both lookups are made before the lexer moves on, on the token's own text; a type that the
  // classic encoding cannot hold as a name (a prototype's, an unknown node's) comes in the name
  // encoding.
  TX3DPrototypeHooks& Hooks = X3DPrototypeHooks();
  const std::string Decoded = IsEncodedX3DName(Lexer.TokenName) ? Lexer.TokenX3DName() : std::string();
  const std::string& TypeName = Decoded.empty() ? Lexer.TokenName : Decoded;
  TX3DPrototypeBase* Prototype = Reader.Prototypes() && Hooks.CreateNode ? Reader.Prototypes()->Bound(TypeName) : nullptr;
  TX3DNodeClass Class = Reader.NodeClassByType(TypeName);
  if (Class && !Class->CreateNodeFn) Class = nullptr;
  std::string Type;
  if (Prototype || !Class) Type = TypeName;
  Lexer.NextToken();
  TX3DNode* Node = nullptr;
  if (Prototype) Node = Hooks.CreateNode(Prototype, NodeName, Reader.BaseUrl());
  const TX3DClassFieldNames* FieldNames = nullptr;
  if (!Node) {
    if (Class) {
      Node = Class->CreateNodeFn(NodeName, Reader.BaseUrl());
      if (Node->NodeClass() == Class) FieldNames = ClassFieldNames(Class, *Node);
    } else {
      Node = new TX3DUnknownNode(NodeName, Reader.BaseUrl(), Type);
    }
  }
  try {
    const int32_t Record = Reader.Nodes()->BindHashed(Node, false, NodeName, NameHash);
    Reader.NewNodeFieldNames = FieldNames;
    Node->ParseClassic(Lexer, Reader);
    Reader.NewNodeFieldNames = nullptr;
    if (Hooks.Instantiate && (FieldNames ? FieldNames->PrototypeNodeClass
                                         : std::strcmp(Node->ClassName(), "TX3DPrototypeNode") == 0)) {
      try {
        Node = Hooks.Instantiate(Node);
      } catch (const EX3DPrototypeInstantiateError& E) {
        LogWarning("VRML/X3D", E.Message());
      }
    }
    Reader.Nodes()->BindHashed(Node, true, NodeName, NameHash, Record);
  } catch (...) {
    Reader.NewNodeFieldNames = nullptr;
    Node->FreeIfUnused();
    throw;
  }
  return Node;
}

// ---------------------------------------------------------------------------------------------
// Node bodies

void TX3DNode::ParseClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  RemoveAllVrml1Children();
  struct TParentSlot {
    TX3DReaderNames& Reader;
    TX3DNode* Old;
    const TX3DClassFieldNames* OldNames;
    ~TParentSlot() {
      Reader.ParentNode = Old;
      Reader.ParentFieldNames = OldNames;
    }
  } Slot{Reader, Reader.ParentNode, Reader.ParentFieldNames};
  Reader.ParentNode = this;
  Reader.ParentFieldNames = Reader.NewNodeFieldNames;
  Reader.NewNodeFieldNames = nullptr;
  Lexer.RequireToken(tokOpenCurly);
  Lexer.NextToken();
  int32_t Index = 0;
  while (Lexer.Token != tokCloseCurly) {
    if (!ParseBodyItem(Lexer, Reader, Index)) {
      if (!Vrml1ChildrenParsingAllowed())
        throw EX3DParserError(Lexer, Format("Invalid X3D node content (probably unknown or not allowed field, "
                                            "prototype or VRML 1.0-style children) inside \"%s\": got %s",
                                            X3DType(), Lexer.DescribeToken()));
      const bool Use = Lexer.TokenIsKeyword(kwUSE);
      TX3DNode* Child = ReadNodeStatementClassic(Lexer, Reader, false);
      internal::KeepFirstPosition(Child, Use, Index);
      AddVrml1Child(Child);
      Child->FreeIfUnused();  // refused as a cycle: nothing holds it
    }
    ++Index;
  }
  Lexer.NextToken();
  SetBaseUrl(Reader.BaseUrl());
  AfterParse(Reader);
}

namespace {
// IndexOfField(Name) of a node whose first Names.Count fields are those its class made.
int32_t FieldIndexWithTable(const TX3DNode& Node, const TX3DClassFieldNames& Names, std::string_view Name) {
  if (const TX3DClassFieldNames::TEntry* E = Names.Find(Name, internal::TX3DShortNameKey(Name))) {
    const int32_t I = E->Index;
    if (I < Node.FieldsCount())
      if (const TX3DField* F = Node.Fields(I))
        if ((E->SharedName && &F->X3DName() == E->SharedName) || F->IsName(Name)) return I;
    return Node.IndexOfField(Name);  // not as the class made it: the plain search
  }
  for (int32_t J = Names.Count; J < Node.FieldsCount(); ++J)
    if (const TX3DField* F = Node.Fields(J); F && F->IsName(Name)) return J;
  return -1;
}

}  // namespace

int32_t internal::ClassicReaderFieldIndex(const TX3DNode& Node, std::string_view Name) {
  return FieldIndexWithTable(Node, *ClassFieldNames(Node.NodeClass(), Node), Name);
}

const TX3DClassFieldNames* internal::ClassicReaderFieldNames(const TX3DNode& Node) {
  return ClassFieldNames(Node.NodeClass(), Node);
}

int32_t internal::ClassicReaderFieldIndex(const TX3DNode& Node, const TX3DClassFieldNames& Names, std::string_view Name) {
  return FieldIndexWithTable(Node, Names, Name);
}

namespace {
// A VRML 1.0 "fields" declaration: one "type name" pair or a list of them, discarded.
void SkipFieldsDeclaration(TX3DLexer& Lexer) {
  const bool Vrml1 = Lexer.Version().Major <= 1;
  auto Pair = [&Lexer]() {
    Lexer.RequireToken(tokName, "Field type name");
    if (!X3DFieldsManager().FieldClassByType(Lexer.TokenName))
      throw EX3DParserError(Lexer, "Expected field type name (like SFVec2f etc.) but found " + Lexer.TokenName);
    Lexer.NextToken();
    Lexer.RequireToken(tokName, "Field name");
    Lexer.NextToken();
  };
  if (Lexer.Token != tokOpenSquare) {
    Pair();
    return;
  }
  Lexer.NextToken();
  while (Lexer.Token != tokCloseSquare) {
    Pair();
    if (Vrml1 && Lexer.Token == tokComma)
      Lexer.NextToken();
    else if (Vrml1)
      Lexer.RequireToken(tokCloseSquare);
  }
  Lexer.NextToken();
}
}  // namespace

bool TX3DNode::ParseBodyItem(TX3DLexer& Lexer, TX3DReaderNames& Reader, int32_t Position) {
  if (Lexer.Token == tokName) {
    // A declared field or event whose name the classic encoding cannot hold comes in the name
    // encoding.
    const std::string Decoded = IsEncodedX3DName(Lexer.TokenName) ? Lexer.TokenX3DName() : std::string();
    const std::string& Name = Decoded.empty() ? Lexer.TokenName : Decoded;
    const int32_t I = Reader.ParentNode == this && Reader.ParentFieldNames
                          ? FieldIndexWithTable(*this, *Reader.ParentFieldNames, Name)
                          : IndexOfField(Name);
    TX3DField* F = I >= 0 ? Fields(I) : nullptr;
    if (F && F->X3DName() != Name && !ReadsAlternativeName(*F, Name, Lexer.Version())) F = nullptr;
    if (F) {
      if (Lexer.Version().Major <= 1 && dynamic_cast<TSFString*>(F))
        Lexer.NextTokenAsString();
      else
        Lexer.NextToken();
      F->Parse(Lexer, Reader, true);
      F->SetPositionInParent(Position);
      return true;
    }
    if (TX3DEvent* E = AnyEvent(Name, false)) {
      Lexer.NextToken();
      E->ParseIsClause(Lexer);
      E->SetPositionInParent(Position);
      return true;
    }
    if (Lexer.TokenName == "fields") {
      Lexer.NextToken();
      SkipFieldsDeclaration(Lexer);
      return true;
    }
    if (Lexer.TokenName == "isA") {
      Lexer.NextToken();
      TMFString Ignored(nullptr, false, "isA");
      Ignored.ReadValue(Lexer, Reader);
      return true;
    }
    return false;
  }
  if (Lexer.Token != tokKeyword) return false;
  TX3DAccessType Access;
  if (X3DAccessTypeOfKeyword(Lexer.TokenKeyword, Access)) {
    if (!AllowedInterfaceAccess().Contains(Access) || !InterfaceDeclarations()) return false;
    auto* D = new TX3DInterfaceDeclaration(this);
    InterfaceDeclarations()->Add(D);
    D->Parse(Lexer, Reader, true, true);
    D->SetPositionInParent(Position);
    AddInterfaceDeclaration(D);
    return true;
  }
  if (IsStatementKeyword(Lexer)) {
    if (TX3DFileItem* Item = ReadNonNodeStatement(Lexer, Reader, this)) Item->SetPositionInParent(Position);
    return true;
  }
  return false;
}

}  // namespace tavrel
