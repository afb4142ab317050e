// Interface declarations in both encodings, their copies and their saving; the unknown node.
#include "x3d/nodes/X3DInterfaceDeclaration.h"

#include <pugixml.hpp>

#include "base/TavrelLog.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DNodeNames.h"

namespace tavrel {

// Access is written only when the result is true, so a caller has to test the result before
// reading it. Both dialects map to the same four values: exposedField and inputOutput each give
// atInputOutput.
bool X3DAccessTypeOfKeyword(TX3DKeyword Keyword, TX3DAccessType& Access) {
  switch (Keyword) {
    case kwEventIn:
    case kwInputOnly: Access = atInputOnly; return true;
    case kwEventOut:
    case kwOutputOnly: Access = atOutputOnly; return true;
    case kwField:
    case kwInitializeOnly: Access = atInitializeOnly; return true;
    case kwExposedField:
    case kwInputOutput: Access = atInputOutput; return true;
    default: return false;
  }
}

namespace {
const char* Vrml2AccessName(TX3DAccessType Access) {
  switch (Access) {
    case atInputOnly: return "eventIn";
    case atOutputOnly: return "eventOut";
    case atInitializeOnly: return "field";
    case atInputOutput: return "exposedField";
  }
  return "";
}
}  // namespace

// Holds the same eight keywords that X3DAccessTypeOfKeyword accepts; a word added to one belongs
// in the other as well.
TX3DKeywords X3DAccessTypeKeywords() {
  return TX3DKeywords{kwEventIn, kwEventOut, kwField, kwExposedField, kwInputOnly, kwOutputOnly, kwInitializeOnly,
                      kwInputOutput};
}

const char* X3DAccessTypeName(TX3DAccessType Access) {
  switch (Access) {
    case atInputOnly: return "inputOnly";
    case atOutputOnly: return "outputOnly";
    case atInitializeOnly: return "initializeOnly";
    case atInputOutput: return "inputOutput";
  }
  // Reached only by a value outside the four enumerators.
  return "";
}

// ---------------------------------------------------------------------------------------------
// TX3DInterfaceDeclaration

TX3DInterfaceDeclaration::TX3DInterfaceDeclaration(TX3DNode* ParentNode) : FParentNode(ParentNode) {}

TX3DInterfaceDeclaration::~TX3DInterfaceDeclaration() = default;

// The old item is deleted here, so pointers taken earlier from Field or Event dangle afterwards.
// Value must not be the item already held, because reset would delete it and keep its address.
// FField and FEvent are plain views into the owned object, found by its dynamic type.
void TX3DInterfaceDeclaration::SetFieldOrEvent(TX3DFieldOrEvent* Value) {
  FFieldOrEvent.reset(Value);
  FField = dynamic_cast<TX3DField*>(Value);
  FEvent = dynamic_cast<TX3DEvent*>(Value);
}

// Nothing stores the access type; it is worked out from the item on each call. An empty
// declaration also answers atInitializeOnly, so callers that care must check FieldOrEvent first.
TX3DAccessType TX3DInterfaceDeclaration::AccessType() const {
  if (FEvent) return FEvent->InEvent() ? atInputOnly : atOutputOnly;
  if (FField && FField->Exposed()) return atInputOutput;
  return atInitializeOnly;
}

void TX3DInterfaceDeclaration::Parse(TX3DLexer& Lexer, TX3DReaderNames& Reader, bool FieldValue,
                                     bool IsClauseAllowed) {
  // The old item goes first, so an error in the checks below leaves the declaration empty instead
  // of holding its former content.
  SetFieldOrEvent(nullptr);
  TX3DAccessType Access;
  if (Lexer.Token != tokKeyword || !X3DAccessTypeOfKeyword(Lexer.TokenKeyword, Access))
    throw EX3DParserError(Lexer, "Expected interface declaration (for VRML 2.0: eventIn, eventOut, field or "
                                 "exposedField keyword; for X3D: inputOnly, outputOnly, initializeOnly or inputOutput "
                                 "keyword) but found " +
                                     Lexer.DescribeToken());
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "field type (for interface declaration)");
  // The type is looked up while its token is still current; the next NextToken replaces it. The
  // name below is copied to a local string for the same reason.
  const TX3DFieldClass Class = X3DFieldsManager().FieldClassByType(Lexer.TokenName);
  if (!Class) throw EX3DParserError(Lexer, "Expected field type name (like SFVec2f etc.) but found " + Lexer.TokenName);
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "name (for interface declaration)");
  const std::string Name = Lexer.TokenX3DName();
  TX3DNodeInterface* Parent = FParentNode;
  // For "exposedField SFFloat x" Access is atInputOutput, so the else branch creates an exposed
  // SFFloat field named x; "eventIn SFFloat x" would make an input event instead. Ownership passes
  // from the factory's pointer to this declaration.
  if (Access == atInputOnly || Access == atOutputOnly)
    SetFieldOrEvent(Class->MakeEvent(Parent, Name, Access == atInputOnly).release());
  else
    SetFieldOrEvent(Class->CreateWithoutDefault(Parent, Access == atInputOutput, Name).release());
  Lexer.NextToken();
  // An event has no value, so at most an IS clause follows its name. For a field, FieldValue
  // decides whether a value is read; with both flags false the token after the name is left for
  // the caller.
  if (FEvent) {
    if (IsClauseAllowed) FEvent->ParseIsClause(Lexer);
  } else if (FieldValue) {
    // Switched on before the value is read, so that it is already in force while the field parses
    // its node. Only single-node fields are matched by this cast.
    if (auto* SF = dynamic_cast<TSFNode*>(FField)) SF->SetAutomaticWeakLink(true);
    FField->Parse(Lexer, Reader, IsClauseAllowed);
  } else if (IsClauseAllowed) {
    FField->ParseIsClause(Lexer);
  }
  FFieldOrEvent->SetParentInterfaceDeclaration(this);
}

// Takes its input from the attributes accessType, type and name, and a missing or unknown one
// raises EX3DXmlError. Unlike the classic parser it accepts only the four X3D access words, so
// accessType="eventIn" is an error here.
void TX3DInterfaceDeclaration::ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader, bool FieldValue) {
  SetFieldOrEvent(nullptr);
  const pugi::xml_attribute AccessAttr = Element.attribute("accessType");
  if (!AccessAttr) throw EX3DXmlError("Missing access type in X3D interface declaration");
  const std::string AccessText = AccessAttr.value();
  TX3DAccessType Access;
  if (AccessText == "inputOnly")
    Access = atInputOnly;
  else if (AccessText == "outputOnly")
    Access = atOutputOnly;
  else if (AccessText == "initializeOnly")
    Access = atInitializeOnly;
  else if (AccessText == "inputOutput")
    Access = atInputOutput;
  else
    throw EX3DXmlError(Format("Access type \"%s\" unknown", AccessText));
  const pugi::xml_attribute TypeAttr = Element.attribute("type");
  if (!TypeAttr) throw EX3DXmlError("Missing field type in X3D interface declaration");
  const TX3DFieldClass Class = X3DFieldsManager().FieldClassByType(TypeAttr.value());
  if (!Class) throw EX3DXmlError(Format("Field type \"%s\" unknown", std::string(TypeAttr.value())));
  const pugi::xml_attribute NameAttr = Element.attribute("name");
  if (!NameAttr) throw EX3DXmlError("Missing name in X3D interface declaration");
  const std::string Name = DecodeX3DName(NameAttr.value());
  TX3DNodeInterface* Parent = FParentNode;
  if (Access == atInputOnly || Access == atOutputOnly)
    SetFieldOrEvent(Class->MakeEvent(Parent, Name, Access == atInputOnly).release());
  else
    SetFieldOrEvent(Class->CreateWithoutDefault(Parent, Access == atInputOutput, Name).release());
  if (FField && FieldValue) {
    if (auto* SF = dynamic_cast<TSFNode*>(FField)) SF->SetAutomaticWeakLink(true);
    const pugi::xml_attribute Value = Element.attribute("value");
    // The test is for the attribute's presence, not its content: value="" is still read as an
    // attribute, and the child elements are then not looked at. They are read only when there is
    // no value attribute.
    if (Value)
      FField->ReadXmlAttribute(Value.value(), Reader);
    else
      FField->ReadXmlElement(Element, Reader);
  }
  FFieldOrEvent->SetParentInterfaceDeclaration(this);
}

// The caller owns the returned object. Until release a unique_ptr holds it, so an exception during
// assignment does not leak it. Without a CopyState the plain Assign is used.
TX3DFieldOrEvent* TX3DInterfaceDeclaration::CopyFieldOrEvent(TX3DNode* NewParentNode,
                                                              TX3DNodeDeepCopyState* CopyState) const {
  if (FField) {
    std::unique_ptr<TX3DField> F =
        FField->FieldClass().CreateWithoutDefault(NewParentNode, FField->Exposed(), FField->X3DName());
    if (CopyState)
      F->AssignWithCopyState(*FField, CopyState);
    else
      F->Assign(*FField);
    // Has to follow the assignment, because it is the copied value that becomes the default.
    F->StoreValueAsDefault();
    // The copy must not name the source's declaration as its parent. CreateCopy sets the new
    // declaration afterwards, while AddCopyToNode leaves it null.
    F->SetParentInterfaceDeclaration(nullptr);
    return F.release();
  }
  if (FEvent) {
    std::unique_ptr<TX3DEvent> E = FEvent->FieldClass()->MakeEvent(NewParentNode, FEvent->X3DName(), FEvent->InEvent());
    if (CopyState)
      E->AssignWithCopyState(*FEvent, CopyState);
    else
      E->Assign(*FEvent);
    E->SetParentInterfaceDeclaration(nullptr);
    return E.release();
  }
  // An empty declaration cannot be copied, so CreateCopy and AddCopyToNode throw for it too,
  // whereas AddFieldOrEvent and saving just do nothing.
  throw EInternalError("interface declaration but no Field or Event");
}

TX3DInterfaceDeclaration* TX3DInterfaceDeclaration::CreateCopy(TX3DNode* NewParentNode,
                                                                TX3DNodeDeepCopyState* CopyState) const {
  auto Result = std::make_unique<TX3DInterfaceDeclaration>(NewParentNode);
  Result->SetFieldOrEvent(CopyFieldOrEvent(NewParentNode, CopyState));
  Result->FFieldOrEvent->SetParentInterfaceDeclaration(Result.get());
  // Carries over the place among the parent's items, which a newly built declaration does not
  // know.
  Result->SetPositionInParent(PositionInParent());
  return Result.release();
}

// Node receives the very object that this declaration still holds in FFieldOrEvent, with its
// parent declaration set. AddCopyToNode differs on both points: its object is held by no
// declaration and has no parent declaration.
void TX3DInterfaceDeclaration::AddFieldOrEvent(TX3DNode* Node) {
  if (FField)
    Node->AddField(FField);
  else if (FEvent)
    Node->AddEvent(FEvent);
}

void TX3DInterfaceDeclaration::AddCopyToNode(TX3DNode* Node) {
  TX3DFieldOrEvent* Copy = CopyFieldOrEvent(Node, nullptr);
  if (auto* F = dynamic_cast<TX3DField*>(Copy))
    Node->AddField(F);
  else
    Node->AddEvent(static_cast<TX3DEvent*>(Copy));
}

void TX3DInterfaceDeclaration::IDeclSaveToStream(TX3DWriter& Writer, bool FieldValue) {
  if (!FFieldOrEvent) return;
  const TX3DAccessType Access = AccessType();
  // XML has only the X3D words, whatever the version. In classic encoding the major version
  // decides: an exposed field is written as "exposedField" for 2 and as "inputOutput" for 3.
  const bool X3DWords = Writer.Encoding() == encXml || Writer.Version().Major > 2;
  const std::string AccessWord = X3DWords ? X3DAccessTypeName(Access) : Vrml2AccessName(Access);
  const std::string Name = FFieldOrEvent->NameForVersion(Writer);
  const std::string Type = FField ? FField->X3DType() : FEvent->FieldClass()->X3DType();
  switch (Writer.Encoding()) {
    case encClassic:
      Writer.WriteIndent(AccessWord + " " + Type + " ");
      // A value is written only if the caller wants it and it does not stem from an IS clause;
      // otherwise the clause is saved, or the bare name. SkipNextIndent keeps the following output
      // on the line begun above.
      if (FField && FieldValue && !FField->ValueFromIsClause() && FField->IsClauseNamesCount() == 0) {
        Writer.SkipNextIndent();
        FField->FieldSaveToStream(Writer, true, false);
      } else if (FFieldOrEvent->IsClauseNamesCount() > 0) {
        Writer.SkipNextIndent();
        FFieldOrEvent->SaveIsClauses(Writer);
      } else {
        Writer.Writeln(X3DClassicName(Name, Writer.Version()));
      }
      break;
    case encXml:
      if (FEvent) {
        Writer.WritelnIndent(Format("<field accessType=%s type=%s name=%s />", X3DStringXml(AccessWord),
                                    X3DStringXml(Type), X3DStringXml(Name)));
      } else {
        Writer.WriteIndent(Format("<field accessType=%s type=%s name=%s", X3DStringXml(AccessWord), X3DStringXml(Type),
                                  X3DStringXml(Name)));
        // The same condition as in the classic branch, so a value that came through an IS clause
        // is not written out as if it were the field's own.
        if (FieldValue && !FField->ValueFromIsClause() && FField->IsClauseNamesCount() == 0) {
          const TX3DXmlSaveMode M = FField->XmlValueSaveMode();
          // In xsmAttributeOwnQuotes mode the value text brings its quotes along, so they are
          // added only for xsmAttribute. Other modes put the value between an opening and a
          // closing field tag.
          if (M == xsmAttribute || M == xsmAttributeOwnQuotes) {
            Writer.Write(" value=");
            if (M == xsmAttribute) Writer.Write("\"");
            FField->SaveToStreamValue(Writer);
            if (M == xsmAttribute) Writer.Write("\"");
            Writer.Writeln(" />");
          } else {
            Writer.Writeln(">");
            Writer.IncIndent();
            FField->SaveToStreamValue(Writer);
            Writer.DecIndent();
            Writer.WritelnIndent("</field>");
          }
        } else {
          Writer.Writeln(" />");
        }
      }
      break;
    default: throw EInternalError("TX3DInterfaceDeclaration.IDeclSaveToStream Encoding?");
  }
}

// Names are compared exactly, and the first match in list order wins when a name is declared
// twice. The field returned still belongs to its declaration.
TX3DField* FindDeclaredField(const TX3DFileItemList& List, std::string_view Name) {
  for (TX3DFileItem* Item : List)
    if (auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Item))
      if (D->Field() && D->Field()->X3DName() == Name) return D->Field();
  return nullptr;
}

// Items that are not interface declarations are ignored silently. The node gets the declared
// object itself, not a copy.
void TX3DNode::AddInterfaceDeclaration(TX3DFileItem* Declaration) {
  if (auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Declaration)) D->AddFieldOrEvent(this);
}

// ---------------------------------------------------------------------------------------------
// TX3DUnknownNode

TAVREL_X3D_ABSTRACT_NODE_DEFINE(TX3DUnknownNode, TX3DNode)

TX3DUnknownNode::TX3DUnknownNode(const std::string& Name, const std::string& BaseUrl) : TX3DNode(Name, BaseUrl) {
  throw Exception("You cannot create Unknown node using default constructor");
}

TX3DUnknownNode::TX3DUnknownNode(const std::string& Name, const std::string& BaseUrl, const std::string& X3DType)
    : TX3DNode(Name, BaseUrl), FX3DType(X3DType) {}

// Passes the type name on explicitly, since the constructor without it throws.
TX3DNode* TX3DUnknownNode::CreateCopyInstance() const { return new TX3DUnknownNode(X3DName(), BaseUrl(), FX3DType); }

void TX3DUnknownNode::ParseClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  Lexer.RequireToken(tokOpenCurly);
  Lexer.NextToken();
  // Braces starts at 1 for the opening brace consumed above. In "{ a [ 1 ] b { } }" Brackets goes
  // 1, 0 and Braces 2, 1, 0, and the skip ends at the last brace.
  int64_t Braces = 1, Brackets = 0;
  while (true) {
    switch (Lexer.Token) {
      case tokOpenCurly: ++Braces; break;
      case tokCloseCurly: --Braces; break;
      case tokOpenSquare: ++Brackets; break;
      case tokCloseSquare: --Brackets; break;
      // Without this case an unclosed body would keep the loop running at the end of the stream.
      case tokEnd: throw EX3DParserError(Lexer, "Unexpected end of stream");
      default: break;
    }
    Lexer.NextToken();
    // Tested after NextToken, so on return the current token is the one after the closing brace. A
    // closing brace does not end the skip while a square bracket is still open.
    if (Braces == 0 && Brackets == 0) break;
  }
  SetBaseUrl(Reader.BaseUrl());
  LogWarning("VRML/X3D", Format("Unknown node of type \"%s\" (named \"%s\")", FX3DType, X3DName()));
}

}  // namespace tavrel
