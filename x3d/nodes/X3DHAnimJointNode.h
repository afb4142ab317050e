// HAnimJoint: one joint of a humanoid skeleton. Its centre is given in humanoid coordinates; its
// matrix maps joint to humanoid coordinates and moves the skin; the centres of its child joints
// follow its motion. Included by x3d/nodes/generated/X3DNodesHAnim.h after the class it builds
// on; include that.
#pragma once

namespace tavrel {

class THAnimHumanoidNode;

class THAnimJointNode : public THAnimJointNodeGen {
  TAVREL_X3D_NODE(THAnimJointNode, THAnimJointNodeGen)
 public:
  explicit THAnimJointNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  class THAnimJointNodeTransformFunctionality : public TTransformFunctionality {
    TAVREL_CLASS(THAnimJointNodeTransformFunctionality, TTransformFunctionality)
   public:
    using TTransformFunctionality::TTransformFunctionality;
    void ApplyTransform(TTransformation& Transformation) const override;
  };

  // Joint coordinates to humanoid coordinates, as of the last traversal.
  TMatrix4 JointMatrix = IdentityMatrix4;
  // The humanoid met at the last traversal (the next traversal uses it); nullptr once it is freed.
  THAnimHumanoidNode* Humanoid() const { return FHumanoid; }
  void SetHumanoid(THAnimHumanoidNode* Value);
  // The centre as read from the file.
  TVector3 RestCenter;

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void AfterParse(TX3DReaderNames& Reader) override;
  TVector3 TransformToHumanoid(const TVector3& Point) const { return JointMatrix.TransformPoint(Point); }
  // The humanoid's transformation in the scene (its shape-tree item's), identity when unknown.
  TTransformation HumanoidTransformation();

  bool HumanoidMissingWarned = false;
  bool HumanoidSeveralWarned = false;
  bool SkinIndexWarned = false;

 protected:
  void PrepareDestruction() override;

 private:
  void ApplyJointTransform(TTransformation& Transformation);
  void HumanoidDestroyed(TX3DNode* Node) { FHumanoid = nullptr; }

  THAnimHumanoidNode* FHumanoid = nullptr;
};

}  // namespace tavrel
