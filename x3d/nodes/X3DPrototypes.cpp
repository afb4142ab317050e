// Prototypes: reading and saving PROTO and EXTERNPROTO, loading external prototypes, and the
// expansion of instances.
#include "x3d/nodes/X3DPrototypes.h"

#include <pugixml.hpp>

#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DNetworkingNodes.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DXmlReader.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The interface

void TX3DPrototypeInterface::ParseInterfaceClassic(TX3DPrototypeBase& Prototype, bool ExternalProto,
                                                   TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  // The caller must have moved past the opening bracket already. A declaration joins the
  // prototype's list before it is parsed, so if Parse throws, the half-read object is still
  // reachable from the prototype and not lost. The flag handed to Parse is the inverse of
  // ExternalProto, because a PROTO declaration carries default values and an EXTERNPROTO one does
  // not.
  while (Lexer.Token != tokCloseSquare) {
    auto* D = new TX3DInterfaceDeclaration(nullptr);
    Prototype.InterfaceDeclarations().Add(D);
    D->Parse(Lexer, Reader, !ExternalProto, false);
  }
  // Stepping past the closing bracket here leaves the lexer on what follows the interface: the
  // opening brace of a PROTO body, or the URL value of an EXTERNPROTO.
  Lexer.NextToken();
  Prototype.BaseUrl = Reader.BaseUrl();
}

void TX3DPrototypeInterface::ParseInterfaceXml(TX3DPrototypeBase& Prototype, bool ExternalProto,
                                               const pugi::xml_node& Element, TX3DReaderNames& Reader) {
  for (pugi::xml_node Child = Element.first_child(); Child; Child = Child.next_sibling()) {
    // Comments and text between the elements are skipped silently, while an element other than
    // field gives a warning and reading goes on.
    if (Child.type() != pugi::node_element) continue;
    if (std::string_view(Child.name()) == "field") {
      auto* D = new TX3DInterfaceDeclaration(nullptr);
      Prototype.InterfaceDeclarations().Add(D);
      D->ParseXml(Child, Reader, !ExternalProto);
    } else {
      LogWarning("VRML/X3D", "X3D XML: only <field> elements expected in prototype interface");
    }
  }
}

void TX3DPrototypeInterface::SaveInterfaceToStream(TX3DPrototypeBase& Prototype, TX3DWriter& Writer,
                                                   bool ExternalProto) {
  // The brackets exist in the classic encoding alone. In XML the caller has written the enclosing
  // element, so just the indented declarations come from here.
  if (Writer.Encoding() == encClassic) Writer.Writeln("[");
  Writer.IncIndent();
  for (TX3DFileItem* Item : Prototype.InterfaceDeclarations())
    static_cast<TX3DInterfaceDeclaration*>(Item)->IDeclSaveToStream(Writer, !ExternalProto);
  Writer.DecIndent();
  if (Writer.Encoding() == encClassic) Writer.WritelnIndent("]");
}

namespace {
// Copies the part that both kinds of prototype share. The declarations are copied through the
// caller's CopyState, the same one that TX3DPrototype::CopyWithState uses afterwards for the body.
void CopyInterface(const TX3DPrototypeBase& Source, TX3DPrototypeBase& Target, TX3DNodeDeepCopyState* CopyState) {
  Target.SetX3DName(Source.X3DName());
  Target.BaseUrl = Source.BaseUrl;
  Target.SetPositionInParent(Source.PositionInParent());
  for (TX3DFileItem* Item : Source.InterfaceDeclarations())
    Target.InterfaceDeclarations().Add(static_cast<TX3DInterfaceDeclaration*>(Item)->CreateCopy(nullptr, CopyState));
}

// Prototype bodies inside bodies (and inside the nodes of bodies) count towards the nodes'
// nesting limit: each body is one level.
bool BodyTooDeep(const TX3DReaderNames& Reader) { return Reader.Depth >= TX3DReaderNames::MaxNestingDepth; }
// The text is kept apart from the throw because the classic and the XML reader raise different
// exception classes with the same message.
std::string BodyTooDeepMessage() {
  return Format("Prototypes nested more than %d levels deep", TX3DReaderNames::MaxNestingDepth);
}

// The nested state of a prototype body: the outer prototypes are known inside.
std::unique_ptr<TX3DReaderNames> BodyReader(TX3DReaderNames& Reader) {
  // Prototypes declared inside the body bind into the nested reader's list, which starts with the
  // outer ones and goes away with the nested reader. They therefore do not become known to the
  // statements after the body.
  auto Nested = std::make_unique<TX3DReaderNames>(true, Reader);
  Nested->Prototypes()->Assign(*Reader.Prototypes());
  // With the check in BodyTooDeep, a reader one below MaxNestingDepth may still open a body, which
  // is then read at exactly that depth. A prototype inside that body is refused.
  Nested->Depth = Reader.Depth + 1;
  return Nested;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TX3DPrototype

TX3DPrototype::~TX3DPrototype() { SetNode(nullptr); }

// Setting the same node again must return early, or the body just stored would be offered for
// freeing. The member is switched before the old body is released, so it does not point at a freed
// node in the meantime. The destructor relies on this by passing null.
void TX3DPrototype::SetNode(TX3DRootNode* Value) {
  if (FNode == Value) return;
  TX3DRootNode* Old = FNode;
  FNode = Value;
  if (Old) FreeIfUnusedAndNil(Old);
}

void TX3DPrototype::ParseClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "prototype name");
  SetX3DName(Lexer.TokenX3DName());
  Lexer.NextToken();
  Lexer.RequireToken(tokOpenSquare);
  Lexer.NextToken();
  TX3DPrototypeInterface::ParseInterfaceClassic(*this, false, Lexer, Reader);
  Lexer.RequireToken(tokOpenCurly);
  // The depth is tested before the body is opened, so deeply nested input ends in a parser error
  // and not in unbounded recursion.
  if (BodyTooDeep(Reader)) throw EX3DParserError(Lexer, BodyTooDeepMessage());
  Lexer.NextToken();
  // A body from an earlier parse is dropped first. If reading the new one throws, the prototype is
  // left without a body and not with a stale one.
  SetNode(nullptr);
  std::unique_ptr<TX3DReaderNames> Nested = BodyReader(Reader);
  SetNode(ReadX3DClassicFile(Lexer, *Nested, tokCloseCurly, false));
  Nested.reset();
  Lexer.NextToken();
  // Binding comes last, after the body has been read, so the prototype's own name is not known
  // inside its body and the body cannot instantiate the prototype being declared. A body that
  // fails to parse leaves the name unbound as well.
  Reader.Prototypes()->Bind(this);
}

void TX3DPrototype::ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader) {
  // The base URL is set here because ProtoInterface may be absent, in which case ParseInterfaceXml
  // is not called at all. The classic path leaves this to ParseInterfaceClassic.
  BaseUrl = Reader.BaseUrl();
  const pugi::xml_attribute NameAttr = Element.attribute("name");
  if (!NameAttr) throw EX3DXmlError("Missing \"name\" for <ProtoDeclare> element");
  SetX3DName(DecodeX3DName(NameAttr.value()));
  // A missing interface simply means a prototype without fields or events. A missing body is an
  // error, raised below.
  if (pugi::xml_node Interface = Element.child("ProtoInterface"))
    TX3DPrototypeInterface::ParseInterfaceXml(*this, false, Interface, Reader);
  const pugi::xml_node Body = Element.child("ProtoBody");
  if (!Body)
    throw EX3DXmlError(Format("Missing <ProtoBody> inside <ProtoDeclare> element of prototype \"%s\"", X3DName()));
  if (BodyTooDeep(Reader)) throw EX3DXmlError("X3D XML: " + BodyTooDeepMessage());
  SetNode(nullptr);
  std::unique_ptr<TX3DReaderNames> Nested = BodyReader(Reader);
  SetNode(ReadX3DXmlScene(Body, false, pugi::xml_node(), *Nested));
  Nested.reset();
  Reader.Prototypes()->Bind(this);
}

void TX3DPrototype::SaveToStream(TX3DWriter& Writer) {
  // The cast is to a reference, so a writer that is not a TX3DWriterNames raises std::bad_cast
  // before anything is written.
  auto& W = dynamic_cast<TX3DWriterNames&>(Writer);
  switch (Writer.Encoding()) {
    case encClassic: Writer.WriteIndent("PROTO " + X3DClassicName(X3DName(), Writer.Version()) + " "); break;
    case encXml:
      Writer.WritelnIndent("<ProtoDeclare name=" + X3DStringXml(X3DName()) + ">");
      Writer.IncIndent();
      Writer.WritelnIndent("<ProtoInterface>");
      Writer.IncIndent();
      break;
    default: throw EInternalError("TX3DPrototype.SaveToStream Encoding?");
  }
  if (Writer.Encoding() == encClassic) {
    Writer.Writeln("[");
    Writer.IncIndent();
    for (TX3DFileItem* Item : InterfaceDeclarations())
      static_cast<TX3DInterfaceDeclaration*>(Item)->IDeclSaveToStream(Writer, true);
    Writer.DecIndent();
    Writer.WritelnIndent("]");
  } else {
    for (TX3DFileItem* Item : InterfaceDeclarations())
      static_cast<TX3DInterfaceDeclaration*>(Item)->IDeclSaveToStream(Writer, true);
    Writer.DecIndent();
    Writer.WritelnIndent("</ProtoInterface>");
  }
  // A prototype body is a name scope of its own, so its nodes are written against a fresh set of
  // names and the outer set is put back afterwards. BodyNames lives on this stack frame, which is
  // why the pointer has to be restored on the exception path too: otherwise the writer would keep
  // a dangling pointer.
  TX3DNodeNames* OldNames = W.NodeNames;
  TX3DNodeNames BodyNames(false);
  W.NodeNames = &BodyNames;
  try {
    Writer.WritelnIndent(Writer.Encoding() == encClassic ? "{" : "<ProtoBody>");
    Writer.IncIndent();
    // Without a body the surrounding braces or ProtoBody element are still written, so the output
    // keeps its structure.
    if (FNode) FNode->SaveToStream(Writer);
    Writer.DecIndent();
    Writer.WritelnIndent(Writer.Encoding() == encClassic ? "}" : "</ProtoBody>");
  } catch (...) {
    W.NodeNames = OldNames;
    throw;
  }
  W.NodeNames = OldNames;
  if (Writer.Encoding() == encXml) {
    Writer.DecIndent();
    Writer.WritelnIndent("</ProtoDeclare>");
  }
}

// The copy is held by a unique_ptr until it is complete, so an exception while copying the
// interface or the body frees it. A prototype without a body gives a copy without one.
TX3DPrototypeBase* TX3DPrototype::CopyWithState(TX3DNodeDeepCopyState* CopyState) const {
  auto Result = std::make_unique<TX3DPrototype>();
  CopyInterface(*this, *Result, CopyState);
  if (FNode) Result->SetNode(static_cast<TX3DRootNode*>(CopyState->DeepCopy(FNode)));
  return Result.release();
}

// ---------------------------------------------------------------------------------------------
// TX3DExternalPrototype

TX3DExternalPrototype::TX3DExternalPrototype() : FURLList(std::make_unique<TMFString>(nullptr, false, "")) {}

TX3DExternalPrototype::~TX3DExternalPrototype() { UnloadReferenced(); }

void TX3DExternalPrototype::ParseClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "external prototype name");
  SetX3DName(Lexer.TokenX3DName());
  Lexer.NextToken();
  Lexer.RequireToken(tokOpenSquare);
  Lexer.NextToken();
  TX3DPrototypeInterface::ParseInterfaceClassic(*this, true, Lexer, Reader);
  // The URL list directly follows the closing bracket of the interface, where
  // ParseInterfaceClassic has left the lexer.
  FURLList->ReadValue(Lexer, Reader);
  // The name is bound before loading is tried. URLs that cannot be loaded give warnings, and the
  // declaration stays usable for parsing instances; the error then comes from
  // TX3DPrototypeNode::Instantiate.
  Reader.Prototypes()->Bind(this);
  LoadReferenced(Reader.Version());
}

void TX3DExternalPrototype::ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader) {
  BaseUrl = Reader.BaseUrl();
  const pugi::xml_attribute NameAttr = Element.attribute("name");
  if (!NameAttr) throw EX3DXmlError("Missing \"name\" for <ExternProtoDeclare> element");
  SetX3DName(DecodeX3DName(NameAttr.value()));
  TX3DPrototypeInterface::ParseInterfaceXml(*this, true, Element, Reader);
  const pugi::xml_attribute UrlAttr = Element.attribute("url");
  if (!UrlAttr) throw EX3DXmlError("Missing \"url\" for <ExternProtoDeclare> element");
  FURLList->ReadXmlAttribute(UrlAttr.value(), Reader);
  Reader.Prototypes()->Bind(this);
  LoadReferenced(Reader.Version());
}

void TX3DExternalPrototype::SaveToStream(TX3DWriter& Writer) {
  switch (Writer.Encoding()) {
    case encClassic:
      Writer.WriteIndent("EXTERNPROTO " + X3DClassicName(X3DName(), Writer.Version()) + " ");
      TX3DPrototypeInterface::SaveInterfaceToStream(*this, Writer, true);
      FURLList->FieldSaveToStream(Writer, true, true);
      break;
    case encXml:
      Writer.WriteIndent("<ExternProtoDeclare name=" + X3DStringXml(X3DName()) + " url=");
      FURLList->SaveToStreamValue(Writer);
      Writer.Writeln(">");
      // The fields are written as direct children of ExternProtoDeclare, with no ProtoInterface
      // around them, which is the layout that ParseXml reads back.
      TX3DPrototypeInterface::SaveInterfaceToStream(*this, Writer, true);
      Writer.WritelnIndent("</ExternProtoDeclare>");
      break;
    default: throw EInternalError("TX3DExternalPrototype.SaveToStream Encoding?");
  }
}

TX3DPrototypeBase* TX3DExternalPrototype::CopyWithState(TX3DNodeDeepCopyState* CopyState) const {
  auto Result = std::make_unique<TX3DExternalPrototype>();
  CopyInterface(*this, *Result, CopyState);
  // The URLs are copied but not what they resolved to. The copy has no referenced prototype, node
  // or class until LoadReferenced is called on it.
  Result->FURLList->Assign(*FURLList);
  return Result.release();
}

// FReferencedPrototype points to an object found through the loaded node, so it is cleared before
// that node is given up. A node obtained from the cache goes back through the cache, and is
// deleted directly when no cache exists. Calling this with nothing loaded does no harm, which
// LoadReferenced and the destructor depend on.
void TX3DExternalPrototype::UnloadReferenced() {
  FReferencedPrototype = nullptr;
  if (FReferencedPrototypeNode) {
    TX3DNode* N = FReferencedPrototypeNode;
    FReferencedPrototypeNode = nullptr;
    if (TX3DNodesCache* Cache = SharedNodesCache())
      Cache->FreeNode(N);
    else
      delete N;
  }
  FReferencedClass = nullptr;
}

namespace {
// Gives the fields of the external declaration the values that the real PROTO declares, since an
// EXTERNPROTO states none itself. Declarations without a field, such as plain events, are skipped.
// A field that is missing or cannot be assigned gives a warning and the others are still linked.
void LinkExternalFields(TX3DExternalPrototype& External, TX3DPrototype& Referenced) {
  for (TX3DFileItem* Item : External.InterfaceDeclarations()) {
    TX3DField* F = static_cast<TX3DInterfaceDeclaration*>(Item)->Field();
    if (!F) continue;
    TX3DField* Source = FindDeclaredField(Referenced.InterfaceDeclarations(), F->X3DName());
    if (!Source) {
      LogWarning("VRML/X3D", Format("Prototype \"%s\" referenced by external prototype \"%s\" doesn't have field \"%s\"",
                                    Referenced.X3DName(), External.X3DName(), F->X3DName()));
      continue;
    }
    try {
      F->Assign(*Source);
    } catch (const EX3DFieldAssign& E) {
      LogWarning("VRML/X3D", Format("Error when linking external prototype \"%s\" with prototype \"%s\": ",
                                    External.X3DName(), Referenced.X3DName()) +
                                 E.Message());
    }
  }
}
}  // namespace

// The first entry that resolves ends the search, so the order of the list is the order of
// preference. An entry that fails is reported and the next one is tried; when none works, the
// three referenced members stay null.
void TX3DExternalPrototype::LoadReferenced(const TX3DVersion& Version) {
  UnloadReferenced();
  for (int32_t I = 0; I < FURLList->Items().Count(); ++I) {
    const std::string S = FURLList->Items().Strings(I);
    if (HasPrefix("urn:", S, true)) {
      FReferencedClass = NodeClassRegistry().NodeClassByUrn(S, Version);
      // A URN leads to a node class of the program and not to a PROTO, so FReferencedPrototype
      // remains null here and CreateInstanceNode makes the node from the class.
      if (FReferencedClass) return;
      LogWarning("VRML/X3D", Format("Unknown node URN \"%s\"", S));
      continue;
    }
    std::string Url = S.empty() ? S : ResolveRelativeUrl(BaseUrl.empty() ? S : BaseUrl, S);
    std::string Anchor;
    // The anchor is split off before loading, so the cache is asked for the file alone. For
    // example, "lib.x3dv#Foo" loads "lib.x3dv" and then looks for the PROTO named "Foo" in it.
    UrlSplitAnchor(Url, Anchor);
    const std::string Prefix = Format("Cannot load external prototype from URL \"%s\": ", Url);
    TX3DNodesCache* Cache = SharedNodesCache();
    if (!Cache) {
      LogWarning("VRML/X3D", Prefix + "the nodes cache is not available");
      continue;
    }
    try {
      TX3DNode* Loaded = Cache->LoadNode(Url);
      auto* Root = dynamic_cast<TX3DRootNode*>(Loaded);
      if (!Root) {
        // The cast also fails when the file's node is of some other class. The node was not stored
        // in the member yet, so UnloadReferenced would not return it to the cache and it is handed
        // back here.
        Cache->FreeNode(Loaded);
        LogWarning("VRML/X3D", Prefix + "No PROTO found");
        continue;
      }
      FReferencedPrototypeNode = Root;
    } catch (const Exception& E) {
      LogWarning("VRML/X3D", Prefix + E.Message());
      continue;
    }
    TX3DPrototype* Found = nullptr;
    // Without an anchor the first PROTO wins; EXTERNPROTO entries do not match the cast and are
    // passed over. If a file declares EXTERNPROTO A, PROTO B and PROTO C, no anchor gives B, the
    // anchor C gives C, and the anchor A finds nothing.
    if (TX3DPrototypeNames* Names = FReferencedPrototypeNode->PrototypeNames())
      for (int32_t J = 0; J < Names->Count() && !Found; ++J)
        if (auto* P = dynamic_cast<TX3DPrototype*>(Names->Items(J)); P && (Anchor.empty() || P->X3DName() == Anchor))
          Found = P;
    if (Found) {
      FReferencedPrototype = Found;
      LinkExternalFields(*this, *Found);
      return;
    }
    // The file was loaded but has no matching PROTO, so it is given back before the next URL is
    // tried, which would otherwise overwrite the pointer.
    UnloadReferenced();
    LogWarning("VRML/X3D", Prefix + (Anchor.empty() ? std::string("No PROTO found")
                                                    : Format("No PROTO named \"%s\" found", Anchor)));
  }
}

// ---------------------------------------------------------------------------------------------
// TX3DPrototypeNode

TAVREL_X3D_NODE_DEFINE(TX3DPrototypeNode, TX3DNode, "")

TX3DPrototypeNode::TX3DPrototypeNode(const std::string& Name, const std::string& BaseUrl) : TX3DNode(Name, BaseUrl) {
  throw EInternalError("TX3DPrototypeNode node must be created using CreatePrototypeNode, never default constructor");
}

TX3DPrototypeNode::TX3DPrototypeNode(TCreating, const std::string& Name, const std::string& BaseUrl,
                                     TX3DPrototypeBase* Prototype)
    : TX3DNode(Name, BaseUrl), FPrototype(Prototype) {
  // The instance takes its fields from the referenced PROTO when there is one, with that PROTO's
  // defaults. An unresolved external prototype falls back to its own declarations, so the
  // instance's fields can still be read from the file. FPrototype keeps the external prototype in
  // both cases, and X3DType reports that name.
  TX3DPrototypeBase* Declared = Prototype;
  if (auto* E = dynamic_cast<TX3DExternalPrototype*>(Prototype); E && E->ReferencedPrototype())
    Declared = E->ReferencedPrototype();
  for (TX3DFileItem* Item : Declared->InterfaceDeclarations())
    static_cast<TX3DInterfaceDeclaration*>(Item)->AddCopyToNode(this);
}

TX3DPrototypeNode* TX3DPrototypeNode::CreatePrototypeNode(const std::string& Name, const std::string& BaseUrl,
                                                          TX3DPrototypeBase* Prototype) {
  return new TX3DPrototypeNode(TCreating{}, Name, BaseUrl, Prototype);
}

std::string TX3DPrototypeNode::X3DType() const { return FPrototype ? FPrototype->X3DName() : std::string(); }

// Goes through the factory because the public constructor throws. The copy points to the same
// prototype, which this class does not own, so the prototype must outlive both nodes.
TX3DNode* TX3DPrototypeNode::CreateCopyInstance() const { return CreatePrototypeNode(X3DName(), BaseUrl(), FPrototype); }

TX3DNode* TX3DPrototypeNode::Instantiate() {
  if (auto* P = dynamic_cast<TX3DPrototype*>(FPrototype)) return InstantiateFrom(P);
  if (auto* E = dynamic_cast<TX3DExternalPrototype*>(FPrototype)) {
    if (!E->ReferencedPrototype())
      throw EX3DPrototypeInstantiateError(
          Format("External prototype \"%s\" cannot be loaded, so cannot instantiate nodes using it", E->X3DName()));
    return InstantiateFrom(E->ReferencedPrototype());
  }
  // Reached for a prototype of another class and also for a null one, since both casts give null
  // then; the message guards against the null case.
  throw EX3DPrototypeInstantiateError(Format("Cannot instantiate prototype \"%s\": unknown prototype class %s",
                                             X3DType(), FPrototype ? std::string(FPrototype->ClassName()) : "nil"));
}

namespace {
// The direct children that the expansion walks: VRML 1.0 children, non-weak SFNode values and
// MFNode items.
template <class F>
void ForEachDirectChild(TX3DNode* Node, F&& Visit) {
  // An SFNode or MFNode value that is null is not visited, so the callback may use those nodes
  // without a test. A node used in several places is reported once for each place, and it is up to
  // the callback to detect that.
  for (int32_t I = 0; I < Node->Vrml1ChildrenCount(); ++I) Visit(Node->Vrml1Child(I));
  for (int32_t I = 0; I < Node->SFNodeFieldsCount(); ++I) {
    TSFNode* SF = Node->SFNodeFields(I);
    if (!SF->WeakLink() && SF->Value()) Visit(SF->Value());
  }
  for (int32_t I = 0; I < Node->MFNodeFieldsCount(); ++I) {
    TMFNode* MF = Node->MFNodeFields(I);
    for (int32_t J = 0; J < MF->Count(); ++J)
      if (MF->Items(J)) Visit(MF->Items(J));
  }
}

// Resolves the IS clauses in a fresh copy of a prototype body against one instance. It works in
// two passes, first collecting the nodes and then linking them. Linking can copy SFNode and MFNode
// values from the instance into the body, and those nodes come from outside the prototype. Because
// the collection is finished by then, they are not searched for IS clauses of this prototype.
class TExpansion {
 public:
  TExpansion(TX3DPrototypeNode* Instance, const std::string& PrototypeName)
      : FInstance(Instance), FProtoName(PrototypeName) {}

  // Marks every node below Root (an Inline itself, not what it loaded), then links each once.
  void Run(TX3DNode* Root) {
    std::vector<TX3DNode*> Marked;
    std::vector<TX3DNode*> Stack{Root};
    while (!Stack.empty()) {
      TX3DNode* N = Stack.back();
      Stack.pop_back();
      // What lies below an Inline is not part of this body. The Inline itself was already marked
      // when its parent was visited, so IS clauses on its own fields are still resolved.
      if (dynamic_cast<TInlineNode*>(N) || dynamic_cast<TInlineGeometryNode*>(N)) continue;
      ForEachDirectChild(N, [&](TX3DNode* C) {
        // The mark doubles as a visited flag: a node reached by several paths is collected once,
        // and a cycle cannot keep the loop running.
        if (C->PrototypeBodyMark) return;
        C->PrototypeBodyMark = true;
        Marked.push_back(C);
        Stack.push_back(C);
      });
    }
    try {
      for (TX3DNode* N : Marked) {
        if (!N->PrototypeBodyMark) continue;
        N->PrototypeBodyMark = false;
        ExpandNode(N);
      }
    } catch (...) {
      // The marks are stored in the nodes themselves. Any left over after a failure would make a
      // later walk skip those nodes as already visited.
      for (TX3DNode* N : Marked) N->PrototypeBodyMark = false;
      throw;
    }
  }

 private:
  void ExpandNode(TX3DNode* Node) {
    for (int32_t I = 0; I < Node->FieldsCount(); ++I) ExpandField(Node->Fields(I));
    for (int32_t I = 0; I < Node->EventsCount(); ++I) ExpandEvent(Node->Events(I));
  }

  // Names gathers the IS names that replace those of F, which is how nested prototypes resolve
  // step by step. Say F has "IS radius" and the instance sits in an outer body with its radius
  // field set to "IS outerSize". F then receives the current value of radius and the name list
  // ["outerSize"], to be resolved when the outer prototype is expanded. If radius has no IS
  // clause, the list of F becomes empty.
  void ExpandField(TX3DField* F) {
    if (F->IsClauseNamesCount() > 0) {
      TTavrelStringList Names;
      for (int32_t I = 0; I < F->IsClauseNamesCount(); ++I) {
        const std::string N = F->IsClauseName(I);
        const int32_t Index = FInstance->IndexOfField(N);
        if (Index >= 0) {
          TX3DField* S = FInstance->Fields(Index);
          LinkField(F, S, Names);
          // Copying the value once is not enough for two exposed fields, since later events must
          // pass as well. Routes are therefore added in both directions, and the instance field's
          // own link between its events and its value is switched off because the routes now carry
          // them.
          if (F->Exposed() && S->Exposed()) {
            S->SetExposedEventsLinked(false);
            LinkEvent(F->EventIn(), S->EventIn(), Names);
            LinkEvent(F->EventOut(), S->EventOut(), Names);
          }
          continue;
        }
        // An exposed field may also refer to a plain event of the interface. The direction of that
        // event chooses the side: an input event is linked to the field's EventIn, an output event
        // to its EventOut.
        TX3DEvent* E = F->Exposed() ? FInstance->AnyEvent(N, false) : nullptr;
        if (E) {
          LinkEvent(E->InEvent() ? F->EventIn() : F->EventOut(), E, Names);
        } else if (F->Exposed()) {
          LogWarning("VRML/X3D",
                     Format("Within prototype \"%s\", exposed field \"%s\" references (by \"IS\" clause) non-existing "
                            "field/event name \"%s\"",
                            FProtoName, F->X3DName(), N));
        } else {
          LogWarning("VRML/X3D", Format("Within prototype \"%s\", field \"%s\" references (by \"IS\" clause) "
                                        "non-existing field \"%s\"",
                                        FProtoName, F->X3DName(), N));
        }
      }
      // Names that could not be resolved were not added to the list, so they are dropped after
      // their warning and do not come up again at an outer level.
      F->IsClauseNamesAssign(&Names);
    }
    // The events inside an exposed field can have IS clauses of their own, so they are expanded
    // even if the field has none. ExpandNode covers just the node's separate events.
    if (F->Exposed()) {
      ExpandEvent(F->EventIn());
      ExpandEvent(F->EventOut());
    }
  }

  void ExpandEvent(TX3DEvent* E) {
    if (E->IsClauseNamesCount() == 0) return;
    TTavrelStringList Names;
    for (int32_t I = 0; I < E->IsClauseNamesCount(); ++I) {
      const std::string N = E->IsClauseName(I);
      const int32_t Index = FInstance->IndexOfEvent(N);
      if (Index >= 0)
        LinkEvent(E, FInstance->Events(Index), Names);
      else
        LogWarning("VRML/X3D", Format("Within prototype \"%s\", event \"%s\" references (by \"IS\" clause) "
                                      "non-existing event \"%s\"",
                                      FProtoName, E->X3DName(), N));
    }
    E->IsClauseNamesAssign(&Names);
  }

  static void AppendIsNames(const TX3DFieldOrEvent* S, TTavrelStringList& Names) {
    for (int32_t I = 0; I < S->IsClauseNamesCount(); ++I) Names.Add(S->IsClauseName(I));
  }

  void LinkField(TX3DField* D, TX3DField* S, TTavrelStringList& Names) {
    // The names are passed on before the types are compared, so a mismatch at this level does not
    // cut the link to an outer prototype.
    AppendIsNames(S, Names);
    if (&D->FieldClass() != &S->FieldClass()) {
      LogWarning("VRML/X3D",
                 Format("Within prototype \"%s\", field of type %s (named \"%s\") references (by \"IS\" clause) field "
                        "of different type %s (named \"%s\")",
                        FProtoName, D->X3DType(), D->X3DName(), S->X3DType(), S->X3DName()));
      return;
    }
    // A failed copy becomes a warning, and the rest of the body is still expanded. The field is
    // flagged as filled by an IS clause just when the copy succeeded.
    try {
      D->CopyValueFrom(*S);
      D->SetValueFromIsClause(true);
    } catch (const EX3DFieldAssignInvalidClass&) {
      LogWarning("VRML/X3D",
                 Format("Within prototype \"%s\", field of type %s (named \"%s\") references (by \"IS\" clause) field "
                        "of different type %s (named \"%s\")",
                        FProtoName, D->X3DType(), D->X3DName(), S->X3DType(), S->X3DName()));
    } catch (const Exception& E) {
      LogWarning("VRML/X3D", Format("Error when expanding prototype \"%s\": ", FProtoName) + E.Message());
    }
  }

  void LinkEvent(TX3DEvent* D, TX3DEvent* S, TTavrelStringList& Names) {
    if (!D || !S) return;
    AppendIsNames(S, Names);
    auto Dir = [](const TX3DEvent* E) { return E->InEvent() ? "input" : "output"; };
    // Both events must point the same way, as an IS clause joins the instance's input to the
    // body's input or the body's output to the instance's output.
    if (D->InEvent() != S->InEvent()) {
      LogWarning("VRML/X3D", Format("When expanding prototype \"%s\": \"%s\" event references (by \"IS\" clause) \"%s\" "
                                    "event",
                                    FProtoName, Dir(D), Dir(S)));
      return;
    }
    // The types must match unless one side is declared with the base class TX3DField, which is
    // accepted with any type.
    if (D->FieldClass() != S->FieldClass() && D->FieldClass() != &TX3DField::StaticClassInfo() &&
        S->FieldClass() != &TX3DField::StaticClassInfo()) {
      LogWarning("VRML/X3D", Format("When expanding prototype \"%s\": \"%s\" event references (by \"IS\" clause) \"%s\" "
                                    "event",
                                    FProtoName, D->FieldClass()->X3DType(), S->FieldClass()->X3DType()));
      return;
    }
    // The route is stored in the instance node and not in the copied body. InstantiateFrom
    // attaches that node to the result, so the links remain after the instance has been replaced.
    auto* R = new TX3DRoute();
    R->Internal = true;
    FInstance->AddRoute(R);
    // Input flows from the instance into the body and output flows back out. An event sent to the
    // instance's input S reaches D, and an event D sends from the body leaves through the
    // instance's output S.
    if (D->InEvent()) {
      R->SetSourceDirectly(FInstance, S);
      R->SetDestinationDirectly(D);
    } else {
      R->SetSourceDirectly(D);
      R->SetDestinationDirectly(FInstance, S);
    }
  }

  TX3DPrototypeNode* FInstance;
  std::string FProtoName;
};
}  // namespace

TX3DNode* TX3DPrototypeNode::InstantiateFrom(TX3DPrototype* Proto) {
  if (!Proto->Node())
    throw EX3DPrototypeInstantiateError(Format("Prototype \"%s\" has no nodes, cannot instantiate", Proto->X3DName()));
  // The expansion changes values, IS names and marks, so it works on a deep copy and the
  // prototype's body stays a reusable template for further instances.
  TX3DNodeDeepCopyState State;
  auto* Copy = static_cast<TX3DRootNode*>(State.DeepCopy(Proto->Node()));
  try {
    TExpansion(this, Proto->X3DName()).Run(Copy);
  } catch (...) {
    delete Copy;
    throw;
  }
  // A body can be present and still hold no node, for example when it contains nothing but further
  // prototype declarations. The copy is deleted before the error is raised.
  if (Copy->FdChildren->Count() == 0) {
    delete Copy;
    throw EX3DPrototypeInstantiateError(Format("Prototype \"%s\" has no nodes, cannot instantiate", Proto->X3DName()));
  }
  // Extract takes the first node out of the copy so that it can stand alone. The remaining
  // children stay in Copy, which is kept with the result below because scripts or routes among
  // them may still drive that first node.
  TX3DNode* Result = Copy->FdChildren->Extract(0);
  Result->SetX3DName(X3DName());
  TX3DNode* Source = this;
  // Suppose the body of A starts with an instance of B. Result then carries B's instance node and
  // B's helper, which move to this node, the instance of A. Result next receives the instance of A
  // and A's copy, so the chain runs from Result to A to B. Taking the inner pair off first keeps
  // it from being replaced by the call below.
  if (Result->IsPrototypeInstance()) {
    // The body began with another instance: this node takes over what Result owned.
    TX3DNode* InnerSource = nullptr;
    TX3DNode* InnerHelper = nullptr;
    Result->TakePrototypeInstance(InnerSource, InnerHelper);
    SetPrototypeInstance(InnerSource, InnerHelper);
  }
  Result->SetPrototypeInstance(Source, Copy);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Hooks

namespace {
// The caller must be at one of the two keywords, since whatever is not PROTO is read as
// EXTERNPROTO. The unique_ptr frees the prototype when parsing throws.
TX3DPrototypeBase* ParsePrototypeClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  std::unique_ptr<TX3DPrototypeBase> P;
  if (Lexer.TokenIsKeyword(kwPROTO)) {
    auto* Proto = new TX3DPrototype();
    P.reset(Proto);
    Proto->ParseClassic(Lexer, Reader);
  } else {
    auto* External = new TX3DExternalPrototype();
    P.reset(External);
    External->ParseClassic(Lexer, Reader);
  }
  return P.release();
}

TX3DNode* CreateInstanceNode(TX3DPrototypeBase* Prototype, const std::string& Name, const std::string& BaseUrl) {
  // An external prototype that resolved to a node class gives a plain node of that class, with no
  // prototype instance involved. InstantiateNode later returns such a node unchanged.
  if (auto* E = dynamic_cast<TX3DExternalPrototype*>(Prototype); E && E->ReferencedClass() && E->ReferencedClass()->CreateNodeFn)
    return E->ReferencedClass()->CreateNodeFn(Name, BaseUrl);
  return TX3DPrototypeNode::CreatePrototypeNode(Name, BaseUrl, Prototype);
}

// The result can be a different node from the argument, so the caller has to continue with the
// returned pointer. If Instantiate throws, the original node has not been replaced.
TX3DNode* InstantiateNode(TX3DNode* Node) {
  auto* P = dynamic_cast<TX3DPrototypeNode*>(Node);
  return P ? P->Instantiate() : Node;
}
}  // namespace

// Has to run before files with prototypes are read, because the readers reach the code above
// through these function pointers.
void RegisterX3DPrototypes() {
  SetX3DParsePrototypeFunc(&ParsePrototypeClassic);
  X3DPrototypeHooks().CreateNode = &CreateInstanceNode;
  X3DPrototypeHooks().Instantiate = &InstantiateNode;
}

}  // namespace tavrel
