// Grouping: a traversal of the node pushes its own copy of the state, applies the node's
// transformation and lets the active children register themselves in the state. Included by
// x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TAbstractInternalGroupingNode : public TAbstractInternalGroupingNodeGen {
  TAVREL_X3D_NODE(TAbstractInternalGroupingNode, TAbstractInternalGroupingNodeGen)
 public:
  using TAbstractInternalGroupingNodeGen::TAbstractInternalGroupingNodeGen;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;
  // Whether a traversal pushes a state of its own (true here).
  virtual bool SeparateTraverseState() const { return true; }
  // Nothing to register: the parent's traversal calls this before it traverses this node, so it
  // prefetches what this node's traversal will read.
  void RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) override {
    PrefetchTraverseData(true);
  }
  // The header and the traversal's own state of the node; the node types add their fields and
  // children.
  void PrefetchTraverseData(bool WithChildren) const override {
    PrefetchTraverseHeader();
    __builtin_prefetch(&FPushedBits);
  }

 protected:
  // Called after the state is pushed and transformed, before the children register (Anchor
  // registers itself here).
  virtual void RegisterSelfInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) {}
  // Applies the node's transform functionality (when it has one) to the pushed state's
  // transformation; a node type may apply the same transformation directly.
  virtual void ApplyTraverseTransformation(TTransformation& Transformation);
  // The last part of TraverseBegin: the active children register themselves in State.
  void RegisterChildren(TX3DGraphTraverseState* State, bool& SensorsReplaced);
  // Prefetch hints: the value of Field, the children in Children (their own data or headers).
  template <class TField>
  static void PrefetchValue(const TField* Field) {
    if (Field) __builtin_prefetch(&Field->Value());
  }
  static void PrefetchValue(const TSFRotation* Field) {
    if (Field) __builtin_prefetch(&Field->Axis());
  }
  static void PrefetchChildren(const TMFNode* Children, bool WithChildren);

 private:
  // Inline: every traversal of a grouping node does both.
  void PushPushedState(bool Pushed) {
    if (FPushedDepth < 64) {
      const uint64_t Bit = uint64_t(1) << FPushedDepth;
      FPushedBits = Pushed ? (FPushedBits | Bit) : (FPushedBits & ~Bit);
    } else {
      PushPushedMore(Pushed);
    }
    ++FPushedDepth;
  }
  bool PopPushedState() {
    if (FPushedDepth == 0) return false;
    --FPushedDepth;
    if (FPushedDepth < 64) return (FPushedBits >> FPushedDepth) & 1;
    return PopPushedMore();
  }
  void PushPushedMore(bool Pushed);
  bool PopPushedMore();
  // Whether each traversal in progress pushed a state (nested traversals of one node stack
  // up): the first 64 as bits, deeper ones in the vector.
  uint64_t FPushedBits = 0;
  uint32_t FPushedDepth = 0;
  std::vector<bool> FPushedMore;
};

}  // namespace tavrel
