// IMPORT and EXPORT statements: a file publishes some of its DEF-named nodes, and a file that
// inlines it brings them into its own name scope. Both are resolved once, while their file is
// read.
#pragma once

#include <string>

#include "x3d/nodes/X3DNodes.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TX3DReaderNames;

class TX3DImport : public TX3DFileItem {
  TAVREL_CLASS(TX3DImport, TX3DFileItem)
 public:
  std::string InlineNodeName;
  std::string ImportedNodeName;
  // The name in the importing file; ImportedNodeName when no AS was given.
  std::string ImportedNodeAlias;

  // The current token is the keyword IMPORT; resolves the import. False (with one warning)
  // for an import that is to be dropped: without the Inline's name or the imported name (in
  // XML also an element without its attributes). An empty alias counts as none.
  bool Parse(TX3DLexer& Lexer, TX3DReaderNames& Reader);
  bool ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader);
  // An import without one of the two names is not written, with a warning.
  void SaveToStream(TX3DWriter& Writer) override;
  TX3DImport* DeepCopy(TX3DNodeDeepCopyState* CopyState) const;
};

class TX3DExport : public TX3DFileItem {
  TAVREL_CLASS(TX3DExport, TX3DFileItem)
 public:
  ~TX3DExport() override;

  // A weak reference: nullptr once the node is destroyed.
  TX3DNode* ExportedNode() const { return FExportedNode; }
  void SetExportedNode(TX3DNode* Value);
  // Empty: the node is exported under its own name.
  std::string ExportedAlias;

  // The current token is the keyword EXPORT; resolves the export.
  void Parse(TX3DLexer& Lexer, TX3DReaderNames& Reader);
  void ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader);
  void SaveToStream(TX3DWriter& Writer) override;
  // The copy already made within CopyState, else a new one recorded there.
  TX3DExport* DeepCopy(TX3DNodeDeepCopyState* CopyState);

 private:
  void DestructionNotification(TX3DNode* Node);
  TX3DNode* FExportedNode = nullptr;
};

// The resolved exports of a file (owning or not).
class TX3DExportList : public TX3DObjectList<TX3DExport> {
 public:
  using TX3DObjectList::TX3DObjectList;
  // A list of the same ownership with each export copied through CopyState.
  TX3DExportList* DeepCopy(TX3DNodeDeepCopyState* CopyState) const;
};

}  // namespace tavrel
