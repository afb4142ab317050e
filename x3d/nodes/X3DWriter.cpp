// The writer: file headers of both encodings and the saving of nodes.
#include "x3d/nodes/X3DWriter.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/TavrelLog.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DPrototypes.h"
#include "x3d/nodes/X3DRoutes.h"

namespace tavrel {

namespace {
// The saver of node-valued fields. In the classic encoding a node that continues the field's
// line (the field asked to skip its indentation) leaves the line to the field; a node of a
// bracketed list is a line of its own.
void SaveNodeWithContainer(TX3DNode* Node, TX3DWriter& Writer, const std::string& ContainerField) {
  // Saves a node graph as classic text or XML. SaveX3DToStream picks the version, lets NameCycles
  // name unnamed nodes that contain themselves, then calls the header function of the encoding,
  // which writes the file's prologue and hands over to the node's SaveToStream. From there
  // SaveWithContainerField writes a node and its items, and node-valued fields come back to it
  // through the function installed by RegisterX3DWriter. The TX3DWriterNames object is shared
  // along the way: it knows which nodes are already bound, the made names and the current parent.
  // The names must be made before the first node is written.
  const bool ContinuesLine = Writer.SkipIndentOnce();
  Node->SaveWithContainerField(Writer, ContainerField);
  if (Writer.Encoding() == encClassic && !ContinuesLine) Writer.WriteLineBreak();
}

// The node names of the writing; a writer that is not a TX3DWriterNames (saving a single field
// in code) gets a scope of its own for that save.
TX3DWriterNames* WriterNames(TX3DWriter& Writer) { return dynamic_cast<TX3DWriterNames*>(&Writer); }

// Used for text placed in a "#" comment, where a line break would end the comment and the rest
// would be read as content.
std::string Blanked(std::string S) {
  for (char& C : S)
    if (C == '\r' || C == '\n') C = ' ';
  return S;
}

// True when the classic lexer reads Name back as a name (a word of name characters, no keyword).
bool IsClassicName(const std::string& Name, const TX3DVersion& Version) {
  return !Name.empty() && IsValidX3DName(Name) && !IsX3DKeyword(Name, Version);
}

// The profile to write: one that is no name (no reader takes it back as written) is written as
// Interchange, with a warning.
std::string ProfileToWrite(const TX3DRootNode* Root, const TX3DVersion& Version) {
  if (!Root || Root->Profile.empty()) return "Interchange";
  if (!IsClassicName(Root->Profile, Version)) {
    LogWarning("X3D", "Profile \"" + Root->Profile + "\" is no valid profile name: saved as profile Interchange");
    return "Interchange";
  }
  return Root->Profile;
}

// With "generator" holding A, storing B leaves generator B and generator-previous A. Storing A
// again adds no previous entry, and an existing one is overwritten by a newer change.
void SetKeepingPrevious(TX3DOrderedMap<std::string>& Map, const std::string& Key, const std::string& Value) {
  if (const std::string* Old = Map.Find(Key); Old && *Old != Value) Map.Put(Key + "-previous", *Old);
  Map.Put(Key, Value);
}

// Writes into the root's own Meta, so the entries stay in the model after the save. It has to run
// before Meta is written out.
void ApplyOptions(TX3DRootNode* Root, const TX3DSaveOptions* Options) {
  if (!Options) return;
  if (!Options->Generator.empty()) SetKeepingPrevious(Root->Meta, "generator", Options->Generator);
  if (!Options->Source.empty()) SetKeepingPrevious(Root->Meta, "source", Options->Source);
}

// The unit to write for a root whose Scale is not 1: the name and factor read, while they
// still give that scale. A name that is no name is written as "scaled", with a warning.
bool LengthUnit(const TX3DRootNode* Root, const TX3DVersion& Version, std::string& Name, double& Factor) {
  if (Root->Scale == 1) return false;
  // The factor is narrowed to float for the comparison: 0.0254 as a double differs from the float
  // of 0.0254, and a direct test would fail. On a match the double is written, which keeps the
  // digits that were read.
  if (!Root->LengthUnitName.empty() && static_cast<float>(Root->LengthUnitFactor) == Root->Scale) {
    Name = Root->LengthUnitName;
    Factor = Root->LengthUnitFactor;
  } else {
    // The scale was changed since reading, or had no name: the name is kept if there is one, but
    // the factor is now Scale.
    Name = Root->LengthUnitName.empty() ? "scaled" : Root->LengthUnitName;
    Factor = Root->Scale;
  }
  if (!IsClassicName(Name, Version)) {
    LogWarning("X3D", "Unit name \"" + Name + "\" is no valid name: saved as \"scaled\"");
    Name = "scaled";
  }
  return true;
}

// A component whose name is no name is not written, with a warning.
bool ComponentToWrite(const std::string& Name, const TX3DVersion& Version) {
  if (IsClassicName(Name, Version)) return true;
  LogWarning("X3D", "Component name \"" + Name + "\" is no valid name: component not saved");
  return false;
}

void WriteClassicHeader(TX3DWriterNames& W, TX3DNode* Node, const TX3DSaveOptions* Options) {
  const TX3DVersion V = W.Version();
  // The first line tells a reader which grammar follows, so it must agree with the version the
  // nodes are written in.
  if (V.Major <= 1)
    W.Writeln("#VRML V1.0 ascii");
  else if (V.Major == 2)
    W.Writeln("#VRML V2.0 utf8");
  else
    W.Writeln(Format("#X3D V%d.%d utf8", V.Major, V.Minor));
  W.WriteLineBreak();
  auto* Root = dynamic_cast<TX3DRootNode*>(Node);
  // The statements stand in the order the classic encoding asks for: PROFILE, COMPONENT, UNIT,
  // META.
  if (V.Major >= 3 && Root) {
    ApplyOptions(Root, Options);
    W.Writeln("PROFILE " + ProfileToWrite(Root, V));
    W.WriteLineBreak();
    // Components may all be skipped for their names, so the blank line depends on what was written
    // and not on the list's size.
    bool AnyComponent = false;
    for (const auto& [Name, Level] : Root->Components)
      if (ComponentToWrite(Name, V)) {
        W.Writeln(Format("COMPONENT %s:%d", Name, Level));
        AnyComponent = true;
      }
    if (AnyComponent) W.WriteLineBreak();
    std::string UnitName;
    double Factor;
    if (LengthUnit(Root, V, UnitName, Factor)) {
      W.Writeln("UNIT length " + UnitName + " " + X3DFloatToStr(Factor));
      W.WriteLineBreak();
    }
    for (const auto& [Key, Value] : Root->Meta)
      W.Writeln("META " + X3DStringClassic(Key, true) + " " + X3DStringClassic(Value, true));
    if (Root->Meta.Count() > 0) W.WriteLineBreak();
  } else if (V.Major >= 3) {
    // A node saved alone has no root to hold the statements, so the profile is fixed and the
    // options are written directly as META.
    W.Writeln("PROFILE Interchange");
    if (Options && !Options->Generator.empty())
      W.Writeln("META \"generator\" " + X3DStringClassic(Options->Generator, true));
    if (Options && !Options->Source.empty()) W.Writeln("META \"source\" " + X3DStringClassic(Options->Source, true));
    W.WriteLineBreak();
  } else {
    // VRML files have no place for the scale or for META: the scale is only reported, and the
    // options become comments.
    if (Root && Root->Scale != 1)
      LogWarning("X3D", Format("VRML has no UNIT statement: the model's length scale %s is not saved",
                               X3DFloatToStr(Root->Scale)));
    const bool G = Options && !Options->Generator.empty();
    const bool S = Options && !Options->Source.empty();
    if (G) W.Writeln("# Generated by " + Blanked(Options->Generator));
    if (S) W.Writeln("# Source model: " + Blanked(Options->Source));
    if (G || S) W.WriteLineBreak();
  }
  Node->SaveToStream(W);
}

// The published address of the X3D DTD and schema of each version (validators fetch them from here).
std::string X3DSchemaUrl(const TX3DVersion& V, const char* Extension) {
  return Format("https://www.web3d.org/specifications/x3d-%d.%d.%s", V.Major, V.Minor, Extension);
}

void WriteXmlHeader(TX3DWriterNames& W, TX3DNode* Node, const TX3DSaveOptions* Options) {
  const TX3DVersion V = W.Version();
  auto* Root = dynamic_cast<TX3DRootNode*>(Node);
  const std::string Profile = ProfileToWrite(Root, V);
  W.Writeln("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  W.Writeln(Format("<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D %d.%d//EN\" \"%s\">", V.Major, V.Minor,
                   X3DSchemaUrl(V, "dtd")));
  // The tag is left open here; the next two lines add its remaining attributes, and the last one
  // closes it.
  W.Writeln(Format("<X3D profile=%s version=\"%d.%d\"", X3DStringXml(Profile), V.Major, V.Minor));
  W.Writeln("     xmlns:xsd=\"http://www.w3.org/2001/XMLSchema-instance\"");
  W.Writeln(Format("     xsd:noNamespaceSchemaLocation=\"%s\">", X3DSchemaUrl(V, "xsd")));
  W.Writeln("<head>");
  W.IncIndent();
  if (Root) {
    // Comes before the loop over Meta below, which would otherwise miss the generator and source
    // of the options.
    ApplyOptions(Root, Options);
    for (const auto& [Name, Level] : Root->Components)
      if (ComponentToWrite(Name, V))
        W.WritelnIndent(Format("<component name=%s level=\"%d\" />", X3DStringXml(Name), Level));
    std::string UnitName;
    double Factor;
    if (LengthUnit(Root, V, UnitName, Factor))
      W.WritelnIndent(Format("<unit category=\"length\" name=%s conversionFactor=\"%s\" />", X3DStringXml(UnitName),
                             X3DFloatToStr(Factor)));
    for (const auto& [Key, Value] : Root->Meta)
      W.WritelnIndent(Format("<meta name=%s content=%s />", X3DStringXml(Key), X3DStringXml(Value)));
  } else {
    if (Options && !Options->Generator.empty())
      W.WritelnIndent("<meta name=\"generator\" content=" + X3DStringXml(Options->Generator) + " />");
    if (Options && !Options->Source.empty())
      W.WritelnIndent("<meta name=\"source\" content=" + X3DStringXml(Options->Source) + " />");
  }
  W.DecIndent();
  W.Write("</head>\r\n<Scene>");
  W.WriteLineBreak();
  W.IncIndent();
  // The scene is written one indentation level deeper, between the opening tags above and the
  // closing ones below.
  Node->SaveToStream(W);
  W.DecIndent();
  W.Write("</Scene>\r\n</X3D>");
  W.WriteLineBreak();
}

// A root saved as a whole file: its statements.
bool SavesAsFile(const TX3DNode* Node) {
  // A root without SaveAsRootNode is written like an ordinary node, as a Group.
  auto* Root = dynamic_cast<const TX3DRootNode*>(Node);
  return Root && Root->SaveAsRootNode;
}

void CheckNotVrml1(TX3DNode* Node) {
  if (auto* Root = dynamic_cast<TX3DRootNode*>(Node); Root && Root->HasForceVersion && Root->ForceVersion.Major <= 1)
    throw EX3DError("Cannot save a VRML 1.0 or Inventor model as X3D: converting its nodes is not possible");
}

// The saved items of a node in file order; VRML 1.0 children keep the order of the node's list.
void SortSavedItems(TX3DFileItemList& Items, bool WithChildren) {
  // Children are told apart as the items that are nodes. They keep their list order because in
  // VRML 1.0 the order of siblings carries meaning: a property affects what follows it.
  if (WithChildren)
    Items.SortPositionInParentKeepingOrder(
        [](const TX3DFileItem* Item) { return dynamic_cast<const TX3DNode*>(Item) != nullptr; });
  else
    Items.SortPositionInParent();
}

void WriteAsX3D(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options, TX3DEncoding Encoding) {
  // Checked before the version is changed below, since a forced new version would hide that the
  // model was VRML 1.0. Nothing has been written when it raises.
  CheckNotVrml1(Node);
  // A VRML 2.0 root is switched to X3D 4.1 in the model itself; SaveX3DToStream takes the version
  // from there and would otherwise write a VRML header.
  if (auto* Root = dynamic_cast<TX3DRootNode*>(Node); Root && Root->HasForceVersion && Root->ForceVersion.Major <= 2)
    Root->ForceSaveAsX3D(4, 1, "Interchange");
  SaveX3DToStream(Node, Stream, Options, Encoding);
}
// The nodes the writer will meet below Node, as it meets them (a prototype instance is written as
// its source node), walked once each: an unnamed node met again while it is being written gets a
// name made for it, so that the repeat is written as USE and not once more, without end.
class TCycleNamer {
 public:
  explicit TCycleNamer(TX3DWriterNames& W) : FW(W) {}
  // Collects names and cycles in one pass. For an unnamed A holding B, which holds A again, the
  // second visit finds A on the path and records it. A node merely shared by two parents is not on
  // the path the second time and is not recorded.
  void Walk(TX3DNode* Node) {
    if (!Node) return;
    if (Node->IsPrototypeInstance() && !IsPrototypeNode(Node) && Node->PrototypeSourceNode())
      Node = Node->PrototypeSourceNode();
    if (Node->X3DName().empty()) {
      if (FOnPath.count(Node)) {
        FCycles.push_back(Node);
        return;
      }
    } else {
      // Names are gathered so that a made one cannot clash with them.
      FNames.insert(Node->X3DName());
    }
    // The children of a node are walked once however often it is met; this also ends the recursion
    // for cycles through named nodes.
    if (!FDone.insert(Node).second) return;
    const bool Unnamed = Node->X3DName().empty();
    // Only unnamed nodes are tracked, as a named one can already be written as USE.
    if (Unnamed) FOnPath.insert(Node);
    for (int32_t I = 0; I < Node->SFNodeFieldsCount(); ++I) Walk(Node->SFNodeFields(I)->Value());
    for (int32_t I = 0; I < Node->MFNodeFieldsCount(); ++I) {
      const TMFNode* F = Node->MFNodeFields(I);
      for (int32_t K = 0; K < F->Count(); ++K) Walk(F->Items(K));
    }
    if (Node->SaveChildren())
      for (int32_t I = 0; I < Node->Vrml1ChildrenCount(); ++I) Walk(Node->Vrml1Child(I));
    // Taken off when its subtree is finished, otherwise a later use beside it would look like a
    // cycle.
    if (Unnamed) FOnPath.erase(Node);
  }
  // Gives each node met again inside itself a name no node of the walk has ("DirectionalLight_1").
  void MakeNames() {
    for (TX3DNode* Node : FCycles) {
      // The same node is recorded once for each way back to it, but must get a single name.
      if (FW.MadeNames.count(Node)) continue;
      std::string Type = Node->X3DType();
      if (!IsClassicName(Type, FW.Version())) Type = "Node";
      std::string Name;
      // The number runs on across types: after Group_1 the next may be Transform_2. Numbers whose
      // name is taken are passed over.
      do Name = Type + "_" + std::to_string(++FNumber);
      while (FNames.count(Name));
      FNames.insert(Name);
      // The name is kept with the writer, so the node in the model stays unnamed.
      FW.MadeNames.emplace(Node, Name);
    }
  }

 private:
  TX3DWriterNames& FW;
  std::unordered_set<const TX3DNode*> FOnPath, FDone;
  std::unordered_set<std::string> FNames;
  std::vector<TX3DNode*> FCycles;
  int32_t FNumber = 0;
};

void NameCycles(TX3DWriterNames& W, TX3DNode* Node) {
  TCycleNamer Namer(W);
  // A root saved as a file writes its items and not itself, so the walk starts at the same items.
  // MakeNames waits until all walks are done, because a name may first turn up in the last item.
  if (SavesAsFile(Node)) {
    TX3DFileItemList Items(false);
    static_cast<TX3DRootNode*>(Node)->CollectFileItems(Items);
    for (TX3DFileItem* Item : Items)
      if (auto* N = dynamic_cast<TX3DNode*>(Item)) Namer.Walk(N);
  } else {
    Namer.Walk(Node);
  }
  Namer.MakeNames();
}
}  // namespace

void RegisterX3DWriter() { SetX3DSaveNodeFunc(&SaveNodeWithContainer); }

void SaveX3DToStream(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options, TX3DEncoding Encoding) {
  // Repeating the registration on each save is harmless and spares callers from having to do it
  // first.
  RegisterX3DWriter();
  TX3DVersion Version{4, 1};
  // Version 4.1 applies unless the root forces another one.
  if (auto* Root = dynamic_cast<TX3DRootNode*>(Node); Root && Root->HasForceVersion) Version = Root->ForceVersion;
  TX3DWriterNames Writer(&Stream, Version, Encoding);
  NameCycles(Writer, Node);
  switch (Encoding) {
    case encClassic: WriteClassicHeader(Writer, Node, Options); break;
    case encXml: WriteXmlHeader(Writer, Node, Options); break;
    default: throw EInternalError("Saving Encoding?");
  }
  Writer.Flush();
}

void WriteX3DClassicStream(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options) {
  WriteAsX3D(Node, Stream, Options, encClassic);
}

void WriteX3DXmlStream(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options) {
  WriteAsX3D(Node, Stream, Options, encXml);
}

void WriteVrmlStream(TX3DNode* Node, TStream& Stream, const TX3DSaveOptions* Options) {
  SaveX3DToStream(Node, Stream, Options, encClassic);
}

// ---------------------------------------------------------------------------------------------
// Nodes

std::unique_ptr<TX3DFileItemList> TX3DNode::SavedItems() {
  // The list does not own its items, which belong to the node; it must not outlive them.
  auto Items = std::make_unique<TX3DFileItemList>(false);
  if (!AllowedInterfaceAccess().Empty() && InterfaceDeclarations())
    for (TX3DFileItem* Item : *InterfaceDeclarations()) {
      if (auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Item); D && D->Field()) D->Field()->ClearDefault();
      Items->Add(Item);
    }
  for (int32_t I = 0; I < PrototypesCount(); ++I) Items->Add(Prototypes(I));
  for (int32_t I = 0; I < FFields.Count(); ++I) {
    TX3DField* F = FFields.Items(I);
    // A field that comes from an interface declaration was added above with its declaration, and
    // would be written twice.
    if (!F->ParentInterfaceDeclaration()) Items->Add(F);
    if (F->Exposed()) {
      Items->Add(F->EventIn());
      Items->Add(F->EventOut());
    }
  }
  if (SaveChildren())
    for (int32_t I = 0; I < Vrml1ChildrenCount(); ++I) Items->Add(Vrml1Child(I));
  for (int32_t I = 0; I < FEvents.Count(); ++I)
    if (!FEvents.Items(I)->ParentInterfaceDeclaration()) Items->Add(FEvents.Items(I));
  // Routes marked internal are left out of the file.
  for (int32_t I = 0; I < RoutesCount(); ++I)
    if (auto* R = dynamic_cast<TX3DRoute*>(Routes(I)); !R || !R->Internal) Items->Add(Routes(I));
  for (int32_t I = 0; I < ImportsCount(); ++I) Items->Add(Imports(I));
  for (int32_t I = 0; I < ExportsCount(); ++I) Items->Add(Exports(I));
  return Items;
}

void TX3DNode::CollectIsClauses(const TX3DWriter& Writer, TTavrelStringList& NodeFieldNames,
                                TTavrelStringList& ProtoFieldNames) {
  const int32_t Major = Writer.Version().Major;
  const bool Classic = Writer.Encoding() == encClassic;
  auto Add = [&](const TX3DFieldOrEvent* Item) {
    const std::string Name = Item->NameForVersion(Major);
    // An item with no name in this version cannot be referred to in the file.
    if (Name.empty()) return;
    for (int32_t I = 0; I < Item->IsClauseNamesCount(); ++I) {
      NodeFieldNames.Add(Name);
      ProtoFieldNames.Add(Item->IsClauseName(I));
    }
  };
  for (int32_t I = 0; I < FFields.Count(); ++I) {
    TX3DField* F = FFields.Items(I);
    // In the classic encoding a declared field carries its IS in the declaration itself; XML needs
    // it in the IS element with the others.
    if (!Classic || !F->ParentInterfaceDeclaration()) Add(F);
    if (F->Exposed()) {
      Add(F->EventIn());
      Add(F->EventOut());
    }
  }
  for (int32_t I = 0; I < FEvents.Count(); ++I)
    if (!Classic || !FEvents.Items(I)->ParentInterfaceDeclaration()) Add(FEvents.Items(I));
}

void TX3DNode::SaveToStream(TX3DWriter& Writer) {
  // A file root has no braces or element of its own; its items follow each other at the top level.
  if (SavesAsFile(this)) {
    TX3DFileItemList Items(false);
    static_cast<TX3DRootNode*>(this)->CollectFileItems(Items);
    for (TX3DFileItem* Item : Items) Item->SaveToStream(Writer);
    return;
  }
  SaveWithContainerField(Writer, std::string());
  // The classic form ends at the closing brace without a line break, whereas the XML form ends its
  // own lines.
  if (Writer.Encoding() == encClassic) Writer.WriteLineBreak();
}

// Writes the node in full the first time and as USE once Names has it bound. A prototype instance
// is replaced by its source node. The container field matters only for XML, where a child element
// must say which field of its parent it belongs to.
void TX3DNode::SaveWithContainerField(TX3DWriter& Writer, const std::string& ContainerField) {
  TX3DWriterNames* W = WriterNames(Writer);
  std::unique_ptr<TX3DNodeNames> OwnNames;
  TX3DNodeNames* Names;
  // The nodes being written by writers without names (a field saved in code, as the Logger
  // does): a node met again inside itself is written as USE of its name, or NULL without one.
  thread_local std::vector<const TX3DNode*> PlainWriting;
  // Takes the node off the list in its destructor, so that each return and exception below is
  // covered. List stays null when nothing was pushed.
  struct TPlainSlot {
    std::vector<const TX3DNode*>* List = nullptr;
    ~TPlainSlot() {
      if (List) List->pop_back();
    }
  } PlainSlot;
  if (W) {
    Names = W->NodeNames;
  } else {
    // Each call with a plain writer gets a fresh name scope, so bound names cannot reveal a
    // repeat; this list does. In XML an unnamed repeat writes nothing.
    if (std::find(PlainWriting.begin(), PlainWriting.end(), this) != PlainWriting.end()) {
      const std::string Again = FX3DName.empty() ? std::string("NULL") : "USE " + EncodeX3DName(FX3DName);
      if (Writer.Encoding() == encClassic)
        Writer.WriteIndent(Again);
      else if (!FX3DName.empty())
        Writer.WritelnIndent("<" + EncodeX3DXmlElementName(X3DType()) + " USE=" + X3DStringXml(EncodeX3DName(FX3DName)) +
                             " />");
      return;
    }
    PlainWriting.push_back(this);
    PlainSlot.List = &PlainWriting;
    OwnNames = std::make_unique<TX3DNodeNames>(false);
    Names = OwnNames.get();
  }
  if (FIsPrototypeInstance && !IsPrototypeNode(this) && PrototypeSourceNode()) {
    TX3DNode* Source = PrototypeSourceNode();
    // Written once already, the instance holds the name it shares with its prototype node: the
    // prototype node takes it back for a moment, so that it is written as USE, not once more.
    if (Names->IsBound(this) && !Names->IsBound(Source) && Source->X3DName() == FX3DName)
      Names->Bind(Source, true);
    Source->SaveWithContainerField(Writer, ContainerField);
    // The instance takes the name back, so that meeting it again leads through the branch above to
    // USE.
    Names->Bind(this, true);
    return;
  }
  const std::string& OwnName = W ? W->NameOf(this) : FX3DName;
  const std::string EncodedName = EncodeX3DName(OwnName);
  if (Writer.Encoding() == encClassic) {
    if (Names->IsBound(this)) {
      Writer.WriteIndent("USE " + EncodedName);
      return;
    }
    // Bound before its items are written, so that a reference back to this node from inside
    // becomes USE instead of endless recursion. The second call after the closing brace marks it
    // finished.
    Names->Bind(this, false, OwnName);
    TTavrelStringList NodeFields, ProtoFields;
    CollectIsClauses(Writer, NodeFields, ProtoFields);
    std::string Head = OwnName.empty() ? std::string() : "DEF " + EncodedName + " ";
    std::string Type = X3DType();
    // A root without a type name, written as a node inside something else, needs a type that
    // readers know.
    if (Type.empty() && dynamic_cast<TX3DRootNode*>(this)) Type = "Group";
    Writer.WriteIndent(Head + X3DClassicName(Type, Writer.Version()) + " {");
    Writer.WriteLineBreak();
    Writer.IncIndent();
    std::unique_ptr<TX3DFileItemList> Items = SavedItems();
    SortSavedItems(*Items, SaveChildren() && Vrml1ChildrenCount() > 1);
    for (TX3DFileItem* Item : *Items) Item->SaveToStream(Writer);
    for (int32_t I = 0; I < NodeFields.Count(); ++I)
      Writer.WritelnIndent(X3DClassicName(NodeFields.Strings(I), Writer.Version()) + " IS " +
                           X3DClassicName(ProtoFields.Strings(I), Writer.Version()));
    Writer.DecIndent();
    // No line break here: the caller may still be on the line of a field and decides itself.
    Writer.WriteIndent("}");
    Names->Bind(this, true, OwnName);
    return;
  }
  if (Writer.Encoding() != encXml) throw EInternalError("TX3DNode.SaveToStream Encoding?");

  // The parent must be read before this node takes its place below, because the default container
  // field is looked up for it.
  TX3DNode* OldParent = W ? W->ParentNode : nullptr;
  std::string ContainerAttr;
  // The attribute is written only when the field differs from the one a reader would assume
  // anyway.
  if (!ContainerField.empty() && ContainerField != ContainerFieldForVersion(Writer.Version(), OldParent))
    ContainerAttr = " containerField=" + X3DStringXml(ContainerField);
  const bool Proto = IsPrototypeNode(this);
  std::string Element = Proto ? std::string("ProtoInstance") : X3DType();
  if (Element.empty() && dynamic_cast<TX3DRootNode*>(this)) Element = "Group";
  if (!Proto) Element = EncodeX3DXmlElementName(Element);
  if (Names->IsBound(this)) {
    // USE carries the container attribute too, as the same node may sit in different fields of its
    // parents.
    Writer.WritelnIndent("<" + Element + " USE=" + X3DStringXml(EncodedName) + ContainerAttr + " />");
    return;
  }
  // Puts the old parent back on every way out, so that the next sibling is compared with the right
  // one.
  struct TParentSlot {
    TX3DWriterNames* W;
    TX3DNode* Old;
    ~TParentSlot() {
      if (W) W->ParentNode = Old;
    }
  } Slot{W, OldParent};
  if (W) W->ParentNode = this;
  Names->Bind(this, false, OwnName);
  TTavrelStringList NodeFields, ProtoFields;
  CollectIsClauses(Writer, NodeFields, ProtoFields);
  std::string Start = "<" + Element;
  if (Proto) Start += " name=" + X3DStringXml(static_cast<TX3DPrototypeNode*>(this)->X3DType());
  if (!OwnName.empty()) Start += " DEF=" + X3DStringXml(EncodedName);
  // The start tag remains open, as the first pass over the items still adds attributes to it.
  Writer.WriteIndent(Start + ContainerAttr);
  std::unique_ptr<TX3DFileItemList> Items = SavedItems();
  SortSavedItems(*Items, SaveChildren() && Vrml1ChildrenCount() > 1);
  // Tells whether the element needs a body. IS connections alone are enough for one.
  bool NonEmpty = NodeFields.Count() > 0;
  Writer.IncIndent();
  // First pass: attributes of ordinary nodes go into the open tag, and child elements are only
  // noticed. A ProtoInstance cannot carry its fields as attributes, so there each of them calls
  // for a body.
  for (TX3DFileItem* Item : *Items) {
    const TX3DXmlSaveMode M = Item->XmlSaveMode();
    if (M == xsmAttribute || M == xsmAttributeOwnQuotes) {
      if (Proto)
        NonEmpty = true;
      else
        Item->SaveToStream(Writer);
    } else if (M == xsmChildElement) {
      NonEmpty = true;
    }
  }
  // Without a body the element closes itself, and the name still has to be marked finished before
  // returning.
  if (!NonEmpty) {
    Writer.DecIndent();
    Writer.Writeln(" />");
    Names->Bind(this, true, OwnName);
    return;
  }
  Writer.Writeln(">");
  // Second pass, for the body. Attributes of ordinary nodes were written in the first pass and are
  // skipped here.
  for (TX3DFileItem* Item : *Items) {
    const TX3DXmlSaveMode M = Item->XmlSaveMode();
    if (M == xsmNone) continue;
    if (Proto) {
      auto* F = dynamic_cast<TX3DField*>(Item);
      // Items of a ProtoInstance that are not fields get no fieldValue wrapper.
      if (!F) {
        if (M == xsmChildElement) Item->SaveToStream(Writer);
        continue;
      }
      Writer.WriteIndent("<fieldValue name=" + X3DStringXml(F->X3DName()));
      // A field of nodes puts them as elements inside fieldValue; a simple one becomes its value
      // attribute on a line of its own.
      if (M == xsmChildElement) {
        Writer.Writeln(">");
        Writer.IncIndent();
        F->SaveToStreamValue(Writer);
        Writer.DecIndent();
        Writer.WritelnIndent("</fieldValue>");
      } else {
        Writer.IncIndent();
        Writer.WriteLineBreak();
        Writer.WriteIndent("value=");
        F->FieldSaveToStream(Writer, false, true);
        Writer.Writeln(" />");
        Writer.DecIndent();
      }
    } else if (M == xsmChildElement) {
      Item->SaveToStream(Writer);
    }
  }
  // Each pair becomes one connect element, so a field bound to two prototype fields gives two
  // lines.
  if (NodeFields.Count() > 0) {
    Writer.WritelnIndent("<IS>");
    Writer.IncIndent();
    for (int32_t I = 0; I < NodeFields.Count(); ++I)
      Writer.WritelnIndent(Format("<connect nodeField=%s protoField=%s />", X3DStringXml(NodeFields.Strings(I)),
                                  X3DStringXml(ProtoFields.Strings(I))));
    Writer.DecIndent();
    Writer.WritelnIndent("</IS>");
  }
  Writer.DecIndent();
  Writer.WritelnIndent("</" + Element + ">");
  Names->Bind(this, true, OwnName);
}

}  // namespace tavrel
