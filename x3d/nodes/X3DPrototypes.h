// Prototypes: PROTO (an interface and a body of statements) and EXTERNPROTO (an interface and the
// URLs or the URN where the PROTO is found), in both encodings, their saving, the loading of
// external prototypes through the nodes cache, and the instances: a TX3DPrototypeNode carries the
// interface's fields and is replaced, once read, by the expansion of the body.
#pragma once

#include <memory>
#include <string>

#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

class TX3DPrototypeInterface {
 public:
  // After "[": declarations until "]", then the next token. The base URL becomes the reader's.
  static void ParseInterfaceClassic(TX3DPrototypeBase& Prototype, bool ExternalProto, TX3DLexer& Lexer,
                                    TX3DReaderNames& Reader);
  static void ParseInterfaceXml(TX3DPrototypeBase& Prototype, bool ExternalProto, const pugi::xml_node& Element,
                                TX3DReaderNames& Reader);
  static void SaveInterfaceToStream(TX3DPrototypeBase& Prototype, TX3DWriter& Writer, bool ExternalProto);
};

class TX3DPrototype : public TX3DPrototypeBase {
  TAVREL_CLASS(TX3DPrototype, TX3DPrototypeBase)
 public:
  ~TX3DPrototype() override;
  // The body (owned).
  TX3DRootNode* Node() const { return FNode; }
  void SetNode(TX3DRootNode* Value);

  // At the keyword PROTO; binds the prototype in the reader's prototypes.
  void ParseClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader);
  void ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader);
  void SaveToStream(TX3DWriter& Writer) override;
  TX3DPrototypeBase* CopyWithState(TX3DNodeDeepCopyState* CopyState) const override;

 private:
  TX3DRootNode* FNode = nullptr;
};

class TX3DExternalPrototype : public TX3DPrototypeBase {
  TAVREL_CLASS(TX3DExternalPrototype, TX3DPrototypeBase)
 public:
  TX3DExternalPrototype();
  ~TX3DExternalPrototype() override;

  TMFString& URLList() { return *FURLList; }
  TX3DRootNode* ReferencedPrototypeNode() const { return FReferencedPrototypeNode; }
  TX3DPrototype* ReferencedPrototype() const { return FReferencedPrototype; }
  TX3DNodeClass ReferencedClass() const { return FReferencedClass; }

  // At the keyword EXTERNPROTO; binds and loads.
  void ParseClassic(TX3DLexer& Lexer, TX3DReaderNames& Reader);
  void ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader);
  void SaveToStream(TX3DWriter& Writer) override;
  TX3DPrototypeBase* CopyWithState(TX3DNodeDeepCopyState* CopyState) const override;

  // Tries the URLs in order; every failure is a warning.
  void LoadReferenced(const TX3DVersion& Version);
  void UnloadReferenced();

 private:
  std::unique_ptr<TMFString> FURLList;
  TX3DRootNode* FReferencedPrototypeNode = nullptr;
  TX3DPrototype* FReferencedPrototype = nullptr;
  TX3DNodeClass FReferencedClass = nullptr;
};

// An instance of a prototype before (or without) its expansion.
class TX3DPrototypeNode : public TX3DNode {
  TAVREL_X3D_NODE(TX3DPrototypeNode, TX3DNode)
 public:
  // EInternalError: instances are made with CreatePrototypeNode.
  TX3DPrototypeNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  // The node with a copy of every declaration of the prototype (of the referenced PROTO for a
  // resolved external prototype).
  static TX3DPrototypeNode* CreatePrototypeNode(const std::string& Name, const std::string& BaseUrl,
                                                TX3DPrototypeBase* Prototype);
  TX3DPrototypeBase* Prototype() const { return FPrototype; }
  std::string X3DType() const override;
  TX3DNode* CreateCopyInstance() const override;
  // The node that replaces this instance: the first node of a copy of the body, its IS clauses
  // resolved against this node. EX3DPrototypeInstantiateError when it cannot be made.
  TX3DNode* Instantiate();

 private:
  struct TCreating {};
  TX3DPrototypeNode(TCreating, const std::string& Name, const std::string& BaseUrl, TX3DPrototypeBase* Prototype);
  TX3DNode* InstantiateFrom(TX3DPrototype* Proto);

  TX3DPrototypeBase* FPrototype = nullptr;
};

// True for an instance of a prototype (a node of class TX3DPrototypeNode).
inline bool IsPrototypeNode(const TX3DNode* Node) { return dynamic_cast<const TX3DPrototypeNode*>(Node) != nullptr; }

// Installs the prototype reader and the instance hooks of both readers.
void RegisterX3DPrototypes();

}  // namespace tavrel
