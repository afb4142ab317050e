// Interface declarations (fields and events that a file declares itself: prototype interfaces
// and the user-defined fields of Script and shader nodes) and the node that stands for a node
// type nobody knows.
#pragma once

#include <memory>
#include <string>

#include "x3d/nodes/X3DNodes.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TX3DReaderNames;

// An error in the XML encoding.
TAVREL_EXCEPTION(EX3DXmlError, EX3DError);

// The access-type keywords of both dialects, and the X3D words.
TX3DKeywords X3DAccessTypeKeywords();
// The access type of one of those keywords; false for other keywords.
bool X3DAccessTypeOfKeyword(TX3DKeyword Keyword, TX3DAccessType& Access);
const char* X3DAccessTypeName(TX3DAccessType Access);

class TX3DInterfaceDeclaration : public TX3DFileItem {
  TAVREL_CLASS(TX3DInterfaceDeclaration, TX3DFileItem)
 public:
  // ParentNode gets the field or event; nullptr for prototype interfaces.
  explicit TX3DInterfaceDeclaration(TX3DNode* ParentNode);
  ~TX3DInterfaceDeclaration() override;

  TX3DNode* ParentNode() const { return FParentNode; }
  TX3DFieldOrEvent* FieldOrEvent() const { return FFieldOrEvent.get(); }
  // Takes ownership; sets exactly one of Field and Event (both nullptr for nullptr).
  void SetFieldOrEvent(TX3DFieldOrEvent* Value);
  TX3DField* Field() const { return FField; }
  TX3DEvent* Event() const { return FEvent; }
  TX3DAccessType AccessType() const;

  // The current token is an access-type keyword. FieldValue: a field reads its value;
  // IsClauseAllowed: an IS clause may follow.
  void Parse(TX3DLexer& Lexer, TX3DReaderNames& Reader, bool FieldValue, bool IsClauseAllowed);
  void ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader, bool FieldValue);

  // A new field or event like the declared one, for NewParentNode, its value stored as default.
  TX3DFieldOrEvent* CopyFieldOrEvent(TX3DNode* NewParentNode, TX3DNodeDeepCopyState* CopyState) const;
  TX3DInterfaceDeclaration* CreateCopy(TX3DNode* NewParentNode, TX3DNodeDeepCopyState* CopyState) const;
  // Adds the declared field or event itself to Node.
  void AddFieldOrEvent(TX3DNode* Node);
  // Adds a copy to Node (prototype instances).
  void AddCopyToNode(TX3DNode* Node);

  void SaveToStream(TX3DWriter& Writer) override { IDeclSaveToStream(Writer, true); }
  void IDeclSaveToStream(TX3DWriter& Writer, bool FieldValue);

 private:
  TX3DNode* FParentNode;
  std::unique_ptr<TX3DFieldOrEvent> FFieldOrEvent;
  TX3DField* FField = nullptr;
  TX3DEvent* FEvent = nullptr;
};

// The first declared field of that name (events skipped) among the declarations of List.
TX3DField* FindDeclaredField(const TX3DFileItemList& List, std::string_view Name);

// A node of a type that neither a prototype nor the node-class registry knows: it keeps the
// type name and has no fields; its classic body is skipped.
class TX3DUnknownNode : public TX3DNode {
  TAVREL_X3D_NODE(TX3DUnknownNode, TX3DNode)
 public:
  // Exception: an unknown node needs its type name.
  TX3DUnknownNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  TX3DUnknownNode(const std::string& Name, const std::string& BaseUrl, const std::string& X3DType);
  static TX3DUnknownNode* CreateUnknown(const std::string& Name, const std::string& BaseUrl,
                                        const std::string& X3DType) {
    return new TX3DUnknownNode(Name, BaseUrl, X3DType);
  }
  std::string X3DType() const override { return FX3DType; }
  TX3DNode* CreateCopyInstance() const override;
  void ParseClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader) override;

 private:
  std::string FX3DType;
};

}  // namespace tavrel
