// The base of every built-in node type: its "metadata" field, and the key-value metadata that
// model loaders keep in it (all values in one MetadataSet, one metadata node per key).
#pragma once

// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.

namespace tavrel {

class TAbstractNode : public TAbstractNodeGen {
  TAVREL_X3D_NODE(TAbstractNode, TAbstractNodeGen)
 public:
  using TAbstractNodeGen::TAbstractNodeGen;

  // The metadata node (not a set) named Key in the metadata field, searching sets depth first;
  // nullptr when none.
  TX3DNode* FindMetadata(const std::string& Key) const;
  // Appends MetadataNode to the metadata set, making the set ("ContainerForAllMetadataValues",
  // holding the earlier metadata node first) when the field holds none.
  void AddMetadata(TX3DNode* MetadataNode);
  // Item Index of the value of Key (the list grows to Index + 1 items); a new metadata node of
  // the type when the key is new. Exception when Key names metadata of another type (a double
  // may go into a MetadataFloat, with a warning).
  void SetMetadataBoolean(const std::string& Key, int32_t Index, bool Value);
  void SetMetadataBoolean(const std::string& Key, bool Value) { SetMetadataBoolean(Key, 0, Value); }
  void SetMetadataString(const std::string& Key, int32_t Index, const std::string& Value);
  void SetMetadataString(const std::string& Key, const std::string& Value) { SetMetadataString(Key, 0, Value); }
  void SetMetadataDouble(const std::string& Key, int32_t Index, double Value);
  void SetMetadataDouble(const std::string& Key, double Value) { SetMetadataDouble(Key, 0, Value); }
  // Item Index of the MetadataString named Key; "" when there is none, it has another type or
  // fewer items.
  std::string MetadataString(const std::string& Key, int32_t Index = 0) const;
};

}  // namespace tavrel
