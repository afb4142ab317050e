// The classic-encoding reader: header statements, the statement list, node statements with DEF
// and USE, node bodies and the items allowed in them.
#include "x3d/nodes/X3DClassicReader.h"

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
class TDepthGuard {
 public:
  TDepthGuard(TX3DLexer& Lexer, TX3DReaderNames& Reader) : FReader(Reader) {
    if (Reader.Depth >= TX3DReaderNames::MaxNestingDepth)
      throw EX3DParserError(Lexer, Format("Nodes nested more than %d levels deep", TX3DReaderNames::MaxNestingDepth));
    ++Reader.Depth;
  }
  ~TDepthGuard() { --FReader.Depth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  TX3DReaderNames& FReader;
};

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
    auto* I = new TX3DImport();
    Node->AddImport(I);
    I->Parse(Lexer, Reader);
    return I;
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
  auto* Names = dynamic_cast<TX3DReaderNames*>(&Reader);
  if (!Names) {
    Own = std::make_unique<TX3DReaderNames>(false, Reader.BaseUrl(), Reader.Version());
    Names = Own.get();
  }
  AcceptedAncestor = false;
  if (NilAllowed) return ReadNodeStatementClassic(Lexer, *Names, true, AutomaticWeakLink, AcceptedAncestor);
  auto* MF = dynamic_cast<TMFNode*>(Field);
  const int32_t Position = MF ? static_cast<int32_t>(MF->Count()) : 0;
  if (IsStatementKeyword(Lexer)) {
    if (!ParentNode) throw EX3DParserError(Lexer, "Statements cannot be read here: no node to hold them");
    ReadNonNodeStatement(Lexer, *Names, ParentNode)->SetPositionInParent(Position);
    return nullptr;
  }
  TX3DNode* Node = ReadNodeStatementClassic(Lexer, *Names, false);
  Node->SetPositionInParent(Position);
  return Node;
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
  TX3DReaderNames Reader(false, BaseUrl, Lexer.Version());
  TX3DRootNode* Root = ReadX3DClassicFile(Lexer, Reader, tokEnd, true);
  TX3DPrototypeNames* Prototypes;
  TX3DExportList* Exported;
  TX3DNodeNames* Imported;
  Reader.ExtractNames(Prototypes, Exported, Imported);
  Root->SetNames(Prototypes, Exported, Imported);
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
  } else {
    TX3DNode* Node = ReadNodeStatementClassic(Lexer, Reader, false);
    Node->SetPositionInParent(Position);
    if (auto* Root = dynamic_cast<TX3DRootNode*>(ParentNode); Root && !ParentField) {
      Root->AddRootNode(Node, TopLevel);
    } else if (ParentField) {
      ParentField->Add(Node);
    }
    Item = Node;
    if (Node->IsUnused()) {  // refused as a cycle: nothing holds it
      delete Node;
      Item = nullptr;
    }
  }
  if (Item) Item->SetPositionInParent(Position);
  ++Position;
  return Item;
}

TX3DNode* ReadNodeStatementClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader, bool NilIfUnresolvedUse) {
  bool WasCycle;
  return ReadNodeStatementClassic(Lexer, Reader, NilIfUnresolvedUse, false, WasCycle);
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
    const std::string Name = DecodeX3DName(Lexer.TokenName);
    bool Finished = false;
    TX3DNode* Node = Reader.FindNode(Name, Finished, true);
    std::string Message;
    if (Node && !Finished) {
      if (AllowCycleAsWeakLink)
        WasCycle = true;
      else
        Message = Format("Cycles in VRML/X3D graph: USE clause inside node \"%s\" refers to the same node", Name);
    } else if (!Node) {
      Message = Format("Incorrect USE clause: node name \"%s\" undefined (possibly the USE clause appears before the "
                       "DEF for this node name)",
                       Name);
    }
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
  TDepthGuard Depth(Lexer, Reader);
  const std::string Type = Lexer.TokenName;
  Lexer.NextToken();
  TX3DNode* Node = nullptr;
  TX3DPrototypeHooks& Hooks = X3DPrototypeHooks();
  if (TX3DPrototypeBase* P = Reader.Prototypes() ? Reader.Prototypes()->Bound(Type) : nullptr; P && Hooks.CreateNode)
    Node = Hooks.CreateNode(P, NodeName, Reader.BaseUrl());
  if (!Node) {
    TX3DNodeClass Class = NodeClassRegistry().NodeClassByType(Type, Reader.Version());
    if (Class && Class->CreateNodeFn)
      Node = Class->CreateNodeFn(NodeName, Reader.BaseUrl());
    else
      Node = new TX3DUnknownNode(NodeName, Reader.BaseUrl(), Type);
  }
  try {
    Reader.Nodes()->Bind(Node, false, NodeName);
    Node->ParseClassic(Lexer, Reader);
    if (Hooks.Instantiate && std::string_view(Node->ClassName()) == "TX3DPrototypeNode") {
      try {
        Node = Hooks.Instantiate(Node);
      } catch (const EX3DPrototypeInstantiateError& E) {
        LogWarning("VRML/X3D", E.Message());
      }
    }
    Reader.Nodes()->Bind(Node, true, NodeName);
  } catch (...) {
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
    ~TParentSlot() { Reader.ParentNode = Old; }
  } Slot{Reader, Reader.ParentNode};
  Reader.ParentNode = this;
  Lexer.RequireToken(tokOpenCurly);
  Lexer.NextToken();
  int32_t Index = 0;
  while (Lexer.Token != tokCloseCurly) {
    if (!ParseBodyItem(Lexer, Reader, Index)) {
      if (!Vrml1ChildrenParsingAllowed())
        throw EX3DParserError(Lexer, Format("Invalid X3D node content (probably unknown or not allowed field, "
                                            "prototype or VRML 1.0-style children) inside \"%s\": got %s",
                                            X3DType(), Lexer.DescribeToken()));
      TX3DNode* Child = ReadNodeStatementClassic(Lexer, Reader, false);
      Child->SetPositionInParent(Index);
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
    const int32_t I = IndexOfField(Lexer.TokenName);
    if (I >= 0) {
      TX3DField* F = Fields(I);
      if (Lexer.Version().Major <= 1 && dynamic_cast<TSFString*>(F))
        Lexer.NextTokenAsString();
      else
        Lexer.NextToken();
      F->Parse(Lexer, Reader, true);
      F->SetPositionInParent(Position);
      return true;
    }
    if (TX3DEvent* E = AnyEvent(Lexer.TokenName, false)) {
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
    ReadNonNodeStatement(Lexer, Reader, this)->SetPositionInParent(Position);
    return true;
  }
  return false;
}

}  // namespace tavrel
