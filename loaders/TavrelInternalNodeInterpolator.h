// Animations given as complete models, one per key frame (numbered model sequences,
// animation-frames files), baked into one X3D graph that plays them with standard nodes: the
// frames of each animation are children of a Switch that an IntegerSequencer, driven by a
// TimeSensor named after the animation, walks through; a top Switch "ChooseAnimation" shows the
// animation whose TimeSensor started last. Consecutive key frames of the same structure get
// interpolated frames in between, and the subtrees they have in common are shared.
//
// Node lifetime: the lists here never own their nodes. The key nodes handed to
// AnimationsToX3D or BakeToSequence are consumed by them (they end in the result or are freed),
// also when they fail; FreeKeyNodesContents and FreeNodesContents free what a list still holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelLists.h"
#include "math/TavrelBoxes.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TX3DRootNode;

class TNodeInterpolator {
 public:
  // Every gap between two key frames, and the whole baked animation, has at most this many
  // baked frames.
  static constexpr int32_t MaxBakedFrames = 1 << 20;

  // One animation given by key frames.
  class TAnimation {
   public:
    // The key frames (roots) in time order; not owned.
    TX3DNodeList KeyNodes{false};
    // The time of each key frame in seconds, strictly increasing.
    TSingleList KeyTimes;
    // Becomes the TimeSensor's name.
    std::string Name = "animation";
    int32_t ScenesPerTime = 30;
    // Kept with the animation; the comparisons use each field type's own tolerance.
    float EqualityEpsilon = 0.001f;
    bool Loop = false;
    // After playing forward, the animation plays backward in the same cycle.
    bool Backwards = false;
    // The collision proxy of the animation (none when empty).
    TBox3D BoundingBox = TBox3D::Empty();
    // Frees every key node and clears the list.
    void FreeKeyNodesContents();
  };

  // The result of baking one animation.
  class TBakedAnimation {
   public:
    // One node per baked frame; one node may fill several consecutive entries. Not owned.
    TX3DNodeList Nodes{false};
    float TimeBegin = 0;
    float TimeEnd = 0;
    std::string Name;
    bool Loop = false;
    bool Backwards = false;
    TBox3D BoundingBox = TBox3D::Empty();
    float Duration() const { return TimeEnd - TimeBegin; }
    // Frees every node (each once) and clears the list.
    void FreeNodesContents();
  };

  // Owning lists of animations.
  template <class T>
  class TOwningList {
   public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    T* Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
    T* Add(std::unique_ptr<T> Item) {
      FItems.push_back(std::move(Item));
      return FItems.back().get();
    }
    typename std::vector<std::unique_ptr<T>>::const_iterator begin() const { return FItems.begin(); }
    typename std::vector<std::unique_ptr<T>>::const_iterator end() const { return FItems.end(); }

   private:
    std::vector<std::unique_ptr<T>> FItems;
  };
  class TAnimationList : public TOwningList<TAnimation> {
   public:
    void FreeKeyNodesContents();
  };
  class TBakedAnimationList : public TOwningList<TBakedAnimation> {
   public:
    void FreeNodesContents();
  };

  // The key node and its time for an index 0 .. count - 1.
  using TGetKeyNodeWithTime = std::function<void(int32_t Index, TX3DNode*& KeyNode, float& Time)>;

  // Bakes every animation, then BakedToX3D: the new graph, owned by the caller. The key nodes of
  // every animation are consumed (the KeyNodes lists come back empty); the caller keeps the list.
  static TX3DRootNode* AnimationsToX3D(TAnimationList& Animations);
  // Bakes the key frames at ScenesPerTime frames per second: the first key frame, then for each
  // next one as many entries as its distance in time takes (at least one), holding interpolated
  // frames, or the earlier frame where the two differ in structure (logged), or the earlier frame
  // alone where they are equal (the later one is freed). Fails before changing anything when a
  // gap or the whole would take more than MaxBakedFrames frames; consumes the key nodes.
  static std::unique_ptr<TBakedAnimation> BakeToSequence(const TGetKeyNodeWithTime& GetKeyNode,
                                                         int32_t KeyNodesCount, int32_t ScenesPerTime);
  // The graph playing the baked animations; their nodes belong to it then (the list's node lists
  // are cleared).
  static TX3DRootNode* BakedToX3D(TBakedAnimationList& BakedAnimations);

  // Same classes, names, directories, children and fields, where interpolable values may differ
  // (multiple values only in count).
  static bool NodesStructurallyEqual(TX3DNode* Node1, TX3DNode* Node2);
  // For structurally equal nodes: whether they are entirely equal; on the way Node1 takes
  // Node2's subtrees where these are entirely equal.
  static bool NodesMerge(TX3DNode* Node1, TX3DNode* Node2);
  // The node at fraction A between structurally equal Node1 (0) and Node2 (1): Node1 itself for
  // one shared node, else a new node (unused; the caller owns it) sharing the subtrees that both
  // hold. A node whose class its virtual constructor does not rebuild whole (user-defined fields)
  // is kept as Node1.
  static TX3DNode* NodesLerp(float A, TX3DNode* Node1, TX3DNode* Node2);
};

using TAnimation = TNodeInterpolator::TAnimation;
using TAnimationList = TNodeInterpolator::TAnimationList;

}  // namespace tavrel
