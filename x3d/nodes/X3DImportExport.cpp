// IMPORT and EXPORT statements: reading in both encodings, resolving, saving and copying.
#include "x3d/nodes/X3DImportExport.h"

#include <pugixml.hpp>

#include "base/TavrelLog.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DNodeNames.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TX3DImport

namespace {
// The names of an import, or the warning that drops it.
bool ImportNamesGiven(const TX3DImport& Import) {
  // The alias is not checked, because both parsers fill it from the imported name before calling
  // this.
  if (!Import.InlineNodeName.empty() && !Import.ImportedNodeName.empty()) return true;
  LogWarning("VRML/X3D", Format("IMPORT without a name (Inline node name \"%s\", imported node name \"%s\") ignored",
                                Import.InlineNodeName, Import.ImportedNodeName));
  return false;
}
}  // namespace

// Reads "IMPORT Inline.Node AS Alias", starting on the IMPORT keyword and ending on the token
// after the statement. False means that the reader was not given this import.
bool TX3DImport::Parse(TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  // A missing name (a period at once, or no name after it) reads as empty: the import is then
  // dropped, and reading goes on after it.
  Lexer.NextToken();
  if (Lexer.Token != tokPeriod) {
    Lexer.RequireToken(tokName, "Inline node name");
    InlineNodeName = Lexer.TokenX3DName();
    Lexer.NextToken();
  }
  // Only the names may be missing; the period is required.
  Lexer.RequireToken(tokPeriod);
  Lexer.NextToken();
  if (Lexer.Token == tokName) {
    ImportedNodeName = Lexer.TokenX3DName();
    Lexer.NextToken();
  }
  // The alias is read even when the imported name was missing, so that the lexer gets past the
  // whole statement before the import is dropped.
  if (Lexer.TokenIsKeyword(kwAS)) {
    Lexer.NextToken();
    Lexer.RequireToken(tokName, "alias for imported node name");
    ImportedNodeAlias = Lexer.TokenX3DName();
    Lexer.NextToken();
  }
  // Without AS the node keeps its own name: "IMPORT I.Hand" gives the alias "Hand". This has to be
  // settled before DoImport, which receives the object as it stands.
  if (ImportedNodeAlias.empty()) ImportedNodeAlias = ImportedNodeName;
  if (!ImportNamesGiven(*this)) return false;
  Reader.DoImport(this);
  return true;
}

// A missing attribute ends the parse at once with its own warning, while one that is present but
// empty passes these tests and is caught by ImportNamesGiven.
bool TX3DImport::ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader) {
  const pugi::xml_attribute Inline = Element.attribute("inlineDEF");
  if (!Inline) {
    LogWarning("VRML/X3D", "Missing IMPORT \"inlineDEF\" attribute");
    return false;
  }
  InlineNodeName = DecodeX3DName(Inline.value());
  pugi::xml_attribute Imported = Element.attribute("importedDEF");
  if (!Imported) {
    LogWarning("VRML/X3D", "Missing IMPORT \"importedDEF\" attribute, looking for older \"exportedDEF\"");
    // The older name is tried only when importedDEF is absent, not when it is empty. SaveToStream
    // writes importedDEF in either case.
    Imported = Element.attribute("exportedDEF");
    if (!Imported) {
      LogWarning("VRML/X3D", "Missing IMPORT attribute: neighter \"importedDEF\" nor older \"exportedDEF\" found");
      return false;
    }
  }
  ImportedNodeName = DecodeX3DName(Imported.value());
  const pugi::xml_attribute As = Element.attribute("AS");
  // An absent AS and an empty one end the same way, with the imported name as alias.
  ImportedNodeAlias = As ? DecodeX3DName(As.value()) : std::string();
  if (ImportedNodeAlias.empty()) ImportedNodeAlias = ImportedNodeName;
  if (!ImportNamesGiven(*this)) return false;
  Reader.DoImport(this);
  return true;
}

void TX3DImport::SaveToStream(TX3DWriter& Writer) {
  if (InlineNodeName.empty() || ImportedNodeName.empty()) {
    LogWarningNoCategory(Format("Cannot save IMPORT statement to X3D: Inline node name \"%s\" or imported node name "
                                "\"%s\" is empty",
                                InlineNodeName, ImportedNodeName));
    return;
  }
  // An alias equal to the imported name is left out, since reading the statement back restores it:
  // "Hand" with alias "Hand" is saved without AS.
  const bool WithAlias = !ImportedNodeAlias.empty() && ImportedNodeAlias != ImportedNodeName;
  switch (Writer.Encoding()) {
    case encClassic: {
      const TX3DVersion& V = Writer.Version();
      std::string S = "IMPORT " + X3DClassicName(InlineNodeName, V) + "." + X3DClassicName(ImportedNodeName, V);
      if (WithAlias) S += " AS " + X3DClassicName(ImportedNodeAlias, V);
      Writer.WritelnIndent(S);
      break;
    }
    case encXml: {
      // EncodeX3DName is the counterpart of the DecodeX3DName calls in ParseXml. The quotes of the
      // attribute values have to come from X3DStringXml, as the literals here hold none.
      std::string S = "<IMPORT inlineDEF=" + X3DStringXml(EncodeX3DName(InlineNodeName)) +
                      " importedDEF=" + X3DStringXml(EncodeX3DName(ImportedNodeName));
      if (WithAlias) S += " AS=" + X3DStringXml(EncodeX3DName(ImportedNodeAlias));
      Writer.WritelnIndent(S + " />");
      break;
    }
    default: throw EInternalError("TX3DImport.SaveToStream Encoding?");
  }
}

// An import refers to its nodes by name only, so there is no node to copy and CopyState is not
// needed.
TX3DImport* TX3DImport::DeepCopy(TX3DNodeDeepCopyState* CopyState) const {
  (void)CopyState;
  auto* Result = new TX3DImport();
  Result->InlineNodeName = InlineNodeName;
  Result->ImportedNodeName = ImportedNodeName;
  Result->ImportedNodeAlias = ImportedNodeAlias;
  Result->SetPositionInParent(PositionInParent());
  return Result;
}

// ---------------------------------------------------------------------------------------------
// TX3DExport

TX3DExport::~TX3DExport() { SetExportedNode(nullptr); }

// Keeps exactly one registration, on the current node. The destructor passes nullptr, so a node
// that outlives the export does not call back into it.
void TX3DExport::SetExportedNode(TX3DNode* Value) {
  if (Value == FExportedNode) return;
  if (FExportedNode)
    FExportedNode->RemoveDestructionNotification(
        TNodeDestructionNotification(this, &TX3DExport::DestructionNotification));
  FExportedNode = Value;
  if (FExportedNode)
    FExportedNode->AddDestructionNotification(TNodeDestructionNotification(this, &TX3DExport::DestructionNotification));
}

// Only the pointer is cleared, since the node is already going. The alias stays, but SaveToStream
// then skips the statement with a warning.
void TX3DExport::DestructionNotification(TX3DNode* Node) {
  if (Node == FExportedNode) FExportedNode = nullptr;
}

// The node name is not stored here: it goes to DoExport together with this object, and saving asks
// the node itself for its name.
void TX3DExport::Parse(TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "exported node name");
  const std::string NodeName = Lexer.TokenX3DName();
  Lexer.NextToken();
  if (Lexer.TokenIsKeyword(kwAS)) {
    Lexer.NextToken();
    Lexer.RequireToken(tokName, "alias for exported node name");
    ExportedAlias = Lexer.TokenX3DName();
    Lexer.NextToken();
  } else {
    // Unlike an import, an export without AS keeps an empty alias instead of a copy of the name.
    ExportedAlias.clear();
  }
  Reader.DoExport(this, NodeName);
}

// Without localDEF the reader is not told of the export, and the alias is left untouched.
void TX3DExport::ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader) {
  const pugi::xml_attribute Local = Element.attribute("localDEF");
  if (!Local) {
    LogWarning("VRML/X3D", "Missing EXPORT \"localDEF\" attribute");
    return;
  }
  const pugi::xml_attribute As = Element.attribute("AS");
  ExportedAlias = As ? DecodeX3DName(As.value()) : std::string();
  Reader.DoExport(this, DecodeX3DName(Local.value()));
}

void TX3DExport::SaveToStream(TX3DWriter& Writer) {
  if (!FExportedNode) {
    LogWarningNoCategory("Cannot save EXPORT statement to X3D: Exported node not set");
    return;
  }
  // Taken from the node at the time of saving, so a rename after reading is followed. A nameless
  // node cannot be referred to by a statement, hence the check below.
  const std::string& Name = FExportedNode->X3DName();
  if (Name.empty()) {
    LogWarningNoCategory(Format("Cannot save EXPORT statement to X3D: Exported node %s has empty name",
                                FExportedNode->DescriptiveName()));
    return;
  }
  // An alias equal to the node's present name is redundant and left out, so "Hand" exported as
  // "Hand" is written as plain "EXPORT Hand".
  const bool WithAlias = !ExportedAlias.empty() && ExportedAlias != Name;
  switch (Writer.Encoding()) {
    case encClassic: {
      std::string S = "EXPORT " + X3DClassicName(Name, Writer.Version());
      if (WithAlias) S += " AS " + X3DClassicName(ExportedAlias, Writer.Version());
      Writer.WritelnIndent(S);
      break;
    }
    case encXml: {
      std::string S = "<EXPORT localDEF=" + X3DStringXml(EncodeX3DName(Name));
      if (WithAlias) S += " AS=" + X3DStringXml(EncodeX3DName(ExportedAlias));
      Writer.WritelnIndent(S + " />");
      break;
    }
    default: throw EInternalError("TX3DExport.SaveToStream Encoding?");
  }
}

// CopyState remembers the copy made for each export, so asking again during the same copy
// operation returns the same object.
TX3DExport* TX3DExport::DeepCopy(TX3DNodeDeepCopyState* CopyState) {
  auto It = CopyState->Exports.find(this);
  if (It != CopyState->Exports.end()) return static_cast<TX3DExport*>(It->second);
  auto* Result = new TX3DExport();
  // Registered before the node is copied: if copying the node leads back to this export, the
  // lookup above finds this object instead of recursing.
  CopyState->Exports[this] = Result;
  // Going through CopyState points the new export at the node's copy, not at the original, and
  // SetExportedNode registers the notification on it.
  if (FExportedNode) Result->SetExportedNode(CopyState->DeepCopy(FExportedNode));
  Result->ExportedAlias = ExportedAlias;
  Result->SetPositionInParent(PositionInParent());
  return Result;
}

TX3DExportList* TX3DExportList::DeepCopy(TX3DNodeDeepCopyState* CopyState) const {
  auto* Result = new TX3DExportList(FOwnsObjects);
  // Null entries are kept, so positions in the copy match those in the source list. The ownership
  // flag is carried over as well.
  for (TX3DExport* E : FItems) Result->Add(E ? E->DeepCopy(CopyState) : nullptr);
  return Result;
}

}  // namespace tavrel
