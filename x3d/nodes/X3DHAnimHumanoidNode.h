// HAnimHumanoid: a skeleton of joints with an optional skin whose points follow the joints
// listing them, with their weights (linear-blend skinning, redone at every traversal). Included
// by x3d/nodes/generated/X3DNodesHAnim.h after the class it builds on; include that.
#pragma once

#include <memory>
#include <vector>

namespace tavrel {

class THAnimJointNode;

class THAnimHumanoidNode : public THAnimHumanoidNodeGen {
  TAVREL_X3D_NODE(THAnimHumanoidNode, THAnimHumanoidNodeGen)
 public:
  explicit THAnimHumanoidNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~THAnimHumanoidNode() override;

  class THAnimHumanoidNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(THAnimHumanoidNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    void ApplyTransform(TTransformation& Transformation) const override;
  };

  // One point of the skin: its rest position and the joints moving it, with their weights.
  struct TVertexJoints {
    TVector3 RestPosition;
    std::vector<THAnimJointNode*> Joints;
    std::vector<float> Weights;
  };
  // One record per skin point after PrepareSkin, nullptr before (or without a Coordinate skin).
  const std::vector<TVertexJoints>* VertexJoints() const { return FVertexJoints.get(); }

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;
  void AfterParse(TX3DReaderNames& Reader) override;

  // An empty "joints" gets every joint of the subgraph (with a warning).
  void FixEmptyJoints();
  // Builds VertexJoints from skinCoord and the joints' skin indexes and weights.
  void PrepareSkin();
  // Moves the skin points by the joints' current matrices.
  void UpdateSkin();

 protected:
  void PrepareDestruction() override;

 private:
  // A joint of VertexJoints is going: it leaves every record.
  void JointDestroyed(TX3DNode* Node);
  void UnwatchJoints();

  std::unique_ptr<std::vector<TVertexJoints>> FVertexJoints;
  // The joints of VertexJoints, each once, told to report their destruction here.
  std::vector<THAnimJointNode*> FWatchedJoints;
};

}  // namespace tavrel
