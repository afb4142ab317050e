// The root of every loaded file: a Group that also carries the file-level information (profile,
// components, meta data, the version to save with, the unit scale, the prototype names, exports
// and imported names handed over by the reader), saves itself as a whole file and can make node
// names unique before saving.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "x3d/nodes/generated/X3DNodesGrouping.h"

namespace tavrel {

class TX3DPrototypeNames;
class TX3DExportList;
class TX3DNodeNames;
class TX3DExport;

// A map keeping its keys in insertion order (a repeated key keeps its place, takes the value).
template <class TValue>
class TX3DOrderedMap {
 public:
  using TItem = std::pair<std::string, TValue>;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void Clear() { FItems.clear(); }
  void Put(const std::string& Key, const TValue& Value) {
    for (TItem& I : FItems)
      if (I.first == Key) {
        I.second = Value;
        return;
      }
    FItems.emplace_back(Key, Value);
  }
  bool ContainsKey(const std::string& Key) const { return Find(Key) != nullptr; }
  // nullptr when missing.
  const TValue* Find(const std::string& Key) const {
    for (const TItem& I : FItems)
      if (I.first == Key) return &I.second;
    return nullptr;
  }
  const TValue& operator[](const std::string& Key) const {
    const TValue* V = Find(Key);
    if (!V) throw EListError("Key not found: " + Key);
    return *V;
  }
  void Assign(const TX3DOrderedMap& Source) { FItems = Source.FItems; }
  typename std::vector<TItem>::const_iterator begin() const { return FItems.begin(); }
  typename std::vector<TItem>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<TItem> FItems;
};

class TX3DRootNode : public TGroupNode {
  TAVREL_X3D_NODE(TX3DRootNode, TGroupNode)
 public:
  explicit TX3DRootNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TX3DRootNode() override;

  class TX3DRootNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(TX3DRootNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    void ApplyTransform(TTransformation& Transformation) const override;
  };

  bool HasForceVersion = false;
  TX3DVersion ForceVersion;
  std::string Profile;
  // COMPONENT statements: name to level.
  TX3DOrderedMap<int32_t> Components;
  // META statements: name to content.
  TX3DOrderedMap<std::string> Meta;
  // Save as a whole file (top-level statements) rather than as a Group.
  bool SaveAsRootNode = true;
  // The file's length unit factor (UNIT statement).
  float Scale = 1;
  // The length unit as read (UNIT length): its name and exact factor; the writer uses them while
  // Scale still equals the factor.
  std::string LengthUnitName;
  double LengthUnitFactor = 1;

  TX3DPrototypeNames* PrototypeNames() const { return FPrototypeNames; }
  TX3DExportList* ExportedNames() const { return FExportedNames; }
  TX3DNodeNames* ImportedNames() const { return FImportedNames; }
  // Takes ownership of the three (the reader's scopes at the end of reading).
  void SetNames(TX3DPrototypeNames* PrototypeNames, TX3DExportList* ExportedNames, TX3DNodeNames* ImportedNames);

  bool SeparateTraverseState() const override { return false; }
  // EInternalError below major 3; a forced X3D version already set stays.
  void ForceSaveAsX3D(int32_t Major, int32_t Minor, const std::string& Profile);
  // CheckTopLevel: metadata nodes become the root's metadata, other nodes not allowed at the
  // top level of a file are warned about (and kept).
  void AddRootNode(TX3DNode* Node, bool CheckTopLevel);
  // Exception for a node without a name.
  void ExportNodeAs(TX3DNode* Node, const std::string& ExportName);
  void ExportNode(TX3DNode* Node) { ExportNodeAs(Node, Node->X3DName()); }
  // Makes node names unique (an instance shares its prototype node's), the file's own first; names route ends.
  void FixNames();

  // The root's own statements in file order (the writer saves them).
  void CollectFileItems(TX3DFileItemList& Items) const;
  TX3DNode* DeepCopyContents(TX3DNodeDeepCopyState* CopyState) override;

 private:
  TX3DPrototypeNames* FPrototypeNames = nullptr;
  TX3DExportList* FExportedNames = nullptr;
  TX3DNodeNames* FImportedNames = nullptr;
};

}  // namespace tavrel
