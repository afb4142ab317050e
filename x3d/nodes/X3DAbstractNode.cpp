/*
 * Keeps key-value metadata as a tree of nodes under the metadata field. The setters look the key
 * up through FindMetadata, create and attach a node of the wanted type when the search finds
 * nothing, then write one item of its list. Reading uses the same search but creates nothing, so
 * asking for an unknown key leaves the tree unchanged.
 */
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesCore.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractNode", &TAbstractNodeGen::StaticClassInfo(), nullptr, "X3DNode");
  return Info;
}

namespace {
// The first match in depth-first order wins, so a later node with the same key stays hidden. A set
// is only searched, its own name is not compared, and null entries count as no match.
TX3DNode* FindIn(TX3DNode* Node, const std::string& Key) {
  if (!Node) return nullptr;
  if (auto* Set = dynamic_cast<TMetadataSetNode*>(Node)) {
    for (int32_t I = 0; I < Set->FdValue->Count(); ++I)
      if (TX3DNode* Found = FindIn(Set->FdValue->Items(I), Key)) return Found;
    return nullptr;
  }
  auto* Meta = dynamic_cast<TAbstractMetadataNode*>(Node);
  return Meta && Meta->FdName->Value() == Key ? Node : nullptr;
}

template <class TList, class TValue>
void PutItem(TList& Items, int32_t Index, const TValue& Value) {
  if (Index < 0) RaiseArgumentOutOfRange();
  // With one item stored, Index 2 grows the list to 3 and writes the last; a smaller Index
  // overwrites in place and never shortens the list.
  if (Items.Count() <= Index) Items.SetCount(Index + 1);
  Items[Index] = Value;
}

// The metadata node of Key, made when missing; Exception when it is not a TNode.
template <class TNode>
TNode* MetadataOfType(TAbstractNode& Owner, const std::string& Key, const char* TypeWord) {
  TX3DNode* M = Owner.FindMetadata(Key);
  if (!M) {
    auto* Node = new TNode();
    Node->FdName->SetValue(Key);
    Owner.AddMetadata(Node);
    return Node;
  }
  if (auto* Typed = dynamic_cast<TNode*>(M)) return Typed;
  throw Exception(Format("Cannot add %s metadata with key \"%s\", there is already metadata of type %s", TypeWord,
                         Key, M->X3DType()));
}
}  // namespace

TX3DNode* TAbstractNode::FindMetadata(const std::string& Key) const { return FindIn(FdMetadata->Value(), Key); }

void TAbstractNode::AddMetadata(TX3DNode* MetadataNode) {
  if (auto* Set = dynamic_cast<TMetadataSetNode*>(FdMetadata->Value())) {
    Set->FdValue->Add(MetadataNode);
    return;
  }
  auto* Set = new TMetadataSetNode();
  Set->FdName->SetValue("ContainerForAllMetadataValues");
  // Old must be read before SetValue puts the set in the field, as afterwards the field would
  // return the set itself.
  if (TX3DNode* Old = FdMetadata->Value()) Set->FdValue->Add(Old);
  FdMetadata->SetValue(Set);
  Set->FdValue->Add(MetadataNode);
}

void TAbstractNode::SetMetadataBoolean(const std::string& Key, int32_t Index, bool Value) {
  PutItem(MetadataOfType<TMetadataBooleanNode>(*this, Key, "Boolean")->FdValue->Items(), Index, Value);
}

void TAbstractNode::SetMetadataString(const std::string& Key, int32_t Index, const std::string& Value) {
  TTavrelStringList& Items = MetadataOfType<TMetadataStringNode>(*this, Key, "String")->FdValue->Items();
  if (Index < 0) RaiseArgumentOutOfRange();
  if (Items.Count() <= Index) Items.SetCount(Index + 1);
  Items.SetStrings(Index, Value);
}

void TAbstractNode::SetMetadataDouble(const std::string& Key, int32_t Index, double Value) {
  // Checked first because MetadataOfType would throw for a key held by a MetadataFloat node.
  if (auto* Float = dynamic_cast<TMetadataFloatNode*>(FindMetadata(Key))) {
    PutItem(Float->FdValue->Items(), Index, static_cast<float>(Value));
    LogWarning("", "Storing double-precision metadata in single-precision MetadataFloat, some precision may be lost");
    return;
  }
  PutItem(MetadataOfType<TMetadataDoubleNode>(*this, Key, "Double")->FdValue->Items(), Index, Value);
}

std::string TAbstractNode::MetadataString(const std::string& Key, int32_t Index) const {
  // Casting a null result gives null, so a missing key and one of another type share the test
  // below.
  auto* M = dynamic_cast<TMetadataStringNode*>(FindMetadata(Key));
  if (!M || Index < 0 || Index >= M->FdValue->Count()) return std::string();
  return M->FdValue->Items()[Index];
}

}  // namespace tavrel
