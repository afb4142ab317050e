// Inline: loads another model file (LoadNode) and holds its root as its only VRML 1.0 child,
// which traversal and copies follow and saving leaves out. Included by
// x3d/nodes/generated/X3DNodesNetworking.h after the class it builds on; include that.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

class TX3DRootNode;
class TX3DNodeNames;

class TInlineNode : public TInlineNodeGen {
  TAVREL_X3D_NODE(TInlineNode, TInlineNodeGen)
 public:
  // Chains of Inline files (each file loaded through an Inline of the one before) longer than
  // this end with a warning and an empty Inline.
  static constexpr size_t MaxInlineDepth = 32;

  explicit TInlineNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TInlineNode() override;
  // Whether any Inline node exists in the process (a scene without looks for none).
  static bool AnyExists() { return Existing.load(std::memory_order_relaxed) > 0; }

  class TInlineNodeBoundedFunctionality : public TBoundedNodeFunctionality {
    TAVREL_CLASS(TInlineNodeBoundedFunctionality, TBoundedNodeFunctionality)
   public:
    using TBoundedNodeFunctionality::TBoundedNodeFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override { return new TInlineNodeBoundedFunctionality(Parent); }
    TBox3D BBox() const;
    bool BBoxDisplay() const;
    bool Visible() const;
  };

  bool Loaded() const { return FLoaded; }
  // The loaded root, or nullptr.
  TX3DRootNode* Inlined() const { return FInlined; }
  // The URLs of the files whose Inlines led to this node's file, this file last.
  const std::vector<std::string>& LoadChain() const { return FLoadChain; }

  // Loads the first URL that loads (every failure a warning); nothing when loaded, unless
  // CanReload. ExportedNames (emptied first) gets the loaded file's exports.
  void LoadInlined(bool CanReload, double LengthConversionFactor = 1.0, TX3DNodeNames* ExportedNames = nullptr);
  void UnloadInlined();
  // Marks the node loaded, its first VRML 1.0 child (if any) as the content: it never loads its
  // url itself then (in-between frames of baked animations are made this way).
  void MarkLoaded();
  // Whether the node is loaded and its url or load was written since (also without telling):
  // what it holds is then not what its fields name.
  bool LoadedOtherFields() const;
  // Loads anew what the url and load name now, when LoadedOtherFields (the scene's derived
  // state of the old content cleared first by the caller).
  void ReloadIfWritten();
  // After every successful load.
  virtual void NotifyChildrenLoaded() {}

  void AfterParse(TX3DReaderNames& Reader) override;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;
  bool SaveChildren() const override { return false; }
  TX3DNode* DeepCopyContents(TX3DNodeDeepCopyState* CopyState) override;

 protected:
  // Puts Node in place of the loaded content (Inlined then answers Node when it is a root).
  void ReplaceInlined(TX3DNode* Node);

 private:
  void LoadChanged(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void UrlChanged(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void ReloadInScene(bool Unload, bool Load);

  // Keeps the url and load that the content was loaded with.
  void KeepLoadedFields();

  static inline std::atomic<int64_t> Existing{0};

  bool FLoaded = false;
  TX3DRootNode* FInlined = nullptr;
  std::vector<std::string> FLoadedUrl;
  bool FLoadedLoad = true;
  std::vector<std::string> FLoadChain;
  bool FChainRecorded = false;
  // How deep the node lies in the nodes read with it (its file's and the files' around it): its
  // content's nodes nest below (0 for a node that was not read).
  int32_t FLoadDepth = 0;
};

// The chain of Inline files being read at this moment (outermost first); empty outside Inline
// loads.
std::vector<std::string>& X3DInlineLoadChain();

}  // namespace tavrel
