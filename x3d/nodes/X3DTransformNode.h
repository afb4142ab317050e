// Transform: translation, rotation, scale about a centre, applied to its subtree. Included by
// x3d/nodes/generated/X3DNodesGrouping.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTransformNode : public TTransformNodeGen {
  TAVREL_X3D_NODE(TTransformNode, TTransformNodeGen)
 public:
  explicit TTransformNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  class TTransformNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(TTransformNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    TNodeFunctionality* CopyForNode(TX3DNode* Parent) const override { return new TTransformNodeTransformFunctionality(Parent); }
    void ApplyTransform(TTransformation& Transformation) const;
  };

  // The field EnumerateActiveChildren enumerates the items of (a traversal reads it directly).
  const TMFNode& TraversedChildren() const { return FStoreFdChildren; }
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  // TraverseBegin and TraverseEnd as they are for a Transform, which always pushes a state of
  // its own, without recording that it did: a traversal that begins a node with the first ends
  // it with the second.
  void TraverseBeginPushed(TX3DGraphTraverseStateStack* StateStack);
  void TraverseEndPushed(TX3DGraphTraverseStateStack* StateStack);
  void PrefetchTraverseData(bool WithChildren) const override;
  // One of the five transformation fields was written: the traversal copies them again.
  void FieldValueWritten(TX3DField& Field) override { FLocal.Kind = lkStale; }

 protected:
  // The fields applied directly, without going through the functionality object: from the
  // copy below, which a traversal reads from one place instead of five fields.
  void ApplyTraverseTransformation(TTransformation& Transformation) override;

 private:
  enum TLocalKind : uint8_t {
    // Not copied since a field was written.
    lkStale,
    // No rotation and no scaling: only the translations by translation + center and -center.
    lkTranslation,
    lkGeneral
  };
  // The values of the five fields as the last traversal copied them; what a traversal reads
  // first lies first.
  struct TLocal {
    TLocalKind Kind = lkStale;
    bool CenterZero = false;
    TVector3 Translation;
    TVector3 Center;
    TVector4 Rotation;
    TVector3 Scale;
    TVector4 ScaleOrientation;
  };
  void UpdateLocal();
  TLocal FLocal;
};

}  // namespace tavrel
