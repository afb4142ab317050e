// The H-Anim humanoid, joint, segment, site and motion nodes: joint matrices, moving centres and
// linear-blend skinning.
#include <algorithm>

#include "base/TavrelLog.h"
#include "base/TavrelFormat.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesHAnim.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

// Poses a skeleton and bends its skin while the scene graph is traversed. A humanoid puts itself
// into the traversal state, joints below it turn their fields into matrices relative to that
// humanoid and shift the centres of their child joints, and the end of the humanoid's traversal
// blends the skin points from those matrices. The blend depends on records built after parsing,
// once an empty joint list has been filled. Humanoid and joints keep plain pointers to each other,
// so both sides register destruction notifications to drop them in time.
TAVREL_X3D_HAND_NODE_DEFINE(THAnimHumanoidNode, "HAnimHumanoid")
TAVREL_X3D_HAND_NODE_DEFINE(THAnimJointNode, "HAnimJoint")
TAVREL_X3D_HAND_NODE_DEFINE(THAnimSegmentNode, "HAnimSegment")
TAVREL_X3D_HAND_NODE_DEFINE(THAnimSiteNode, "HAnimSite")
TAVREL_X3D_HAND_NODE_DEFINE(THAnimMotionNode, "HAnimMotion")

// ---------------------------------------------------------------------------------------------
// Humanoid

THAnimHumanoidNode::THAnimHumanoidNode(const std::string& Name, const std::string& BaseUrl)
    : THAnimHumanoidNodeGen(Name, BaseUrl) {
  // TraverseBegin calls TransformFunctionality()->ApplyTransform with no null check, so the
  // functionality has to exist from construction on.
  AddFunctionality(new THAnimHumanoidNodeTransformFunctionality(this));
}

THAnimHumanoidNode::~THAnimHumanoidNode() = default;

void THAnimHumanoidNode::PrepareDestruction() {
  // Before the children go: the joints' destruction no longer concerns this node.
  UnwatchJoints();
  THAnimHumanoidNodeGen::PrepareDestruction();
}

// Removal passes the same object and method pair that PrepareSkin registered. It runs before a
// rebuild as well as at destruction, so no joint is left reporting to records that are gone.
void THAnimHumanoidNode::UnwatchJoints() {
  for (THAnimJointNode* J : FWatchedJoints)
    J->RemoveDestructionNotification(TNodeDestructionNotification(this, &THAnimHumanoidNode::JointDestroyed));
  FWatchedJoints.clear();
}

// The weight of a lost joint is not shared among the others: with weights 0.6 and 0.4, losing the
// second leaves a sum of 0.6, and UpdateSkin then takes the other 0.4 from the rest position.
void THAnimHumanoidNode::JointDestroyed(TX3DNode* Node) {
  std::erase(FWatchedJoints, Node);
  if (!FVertexJoints) return;
  for (TVertexJoints& V : *FVertexJoints)
    for (size_t J = V.Joints.size(); J-- > 0;)
      if (V.Joints[J] == Node) {
        // Joints and Weights are parallel, so both lose the same index. The loop runs backwards
        // because erasing shifts the later entries, and a joint can occur more than once in a
        // record.
        V.Joints.erase(V.Joints.begin() + static_cast<std::ptrdiff_t>(J));
        V.Weights.erase(V.Weights.begin() + static_cast<std::ptrdiff_t>(J));
      }
}

void THAnimHumanoidNode::THAnimHumanoidNodeTransformFunctionality::ApplyTransform(
    TTransformation& Transformation) const {
  auto* N = static_cast<THAnimHumanoidNode*>(Parent());
  Transformation.MultiplyTransform(N->FdCenter->Value(), N->FdRotation->Value(), N->FdScale->Value(),
                                   N->FdScaleOrientation->Value(), N->FdTranslation->Value());
}

// A non-null result from Func ends the walk and is handed back. The "joints" list is not walked: a
// joint listed there but not reachable through the skeleton gets no traversal from here, and its
// JointMatrix stays as it was.
void* THAnimHumanoidNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = FdSkeleton->EnumerateItems(Func)) return R;
  if (void* R = FdSkin->EnumerateItems(Func)) return R;
  return FdViewpoints->EnumerateItems(Func);
}

void THAnimHumanoidNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  THAnimHumanoidNodeGen::TraverseBegin(StateStack);
  // The pushed state carries this humanoid and its transformation to the nodes below; TraverseEnd
  // pops it, so siblings do not see them. A nested humanoid replaces the outer one for its own
  // subtree.
  StateStack->Push();
  TX3DGraphTraverseState* State = StateStack->Top();
  State->Humanoid = this;
  TransformFunctionality()->ApplyTransform(State->Transformation);
}

void THAnimHumanoidNode::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  // Skinning waits until here because the joints of the skeleton have by now set their JointMatrix
  // for this traversal.
  UpdateSkin();
  StateStack->Pop();
  THAnimHumanoidNodeGen::TraverseEnd(StateStack);
}

void THAnimHumanoidNode::AfterParse(TX3DReaderNames& Reader) {
  THAnimHumanoidNodeGen::AfterParse(Reader);
  // The order matters: PrepareSkin reads only the joints listed in "joints", so an empty list must
  // be filled first or no point would follow a joint.
  FixEmptyJoints();
  PrepareSkin();
}

void THAnimHumanoidNode::FixEmptyJoints() {
  if (FdJoints->Count() != 0) return;
  TX3DNodeList Found;
  // Matches are gathered first and added to the field afterwards, so the graph is not changed
  // while it is being walked. AddIfMissing keeps a joint reachable by several paths from being
  // listed, and weighted, twice.
  EnumerateNodes(
      THAnimJointNode::StaticClassInfo(),
      TX3DNodeProc::FromCallable(&Found, [&Found](TX3DNode* Node) { Found.AddIfMissing(Node); }), false);
  int32_t Added = 0;
  for (TX3DNode* Joint : Found.Raw())
    if (FdJoints->Add(Joint)) ++Added;
  if (Added > 0) LogWarningNoCategory(Format("HAnimHumanoid.joints list was empty, fixed to list all %d joints", Added));
}

// Has to run again when the skin coordinates, the joint list or the joints' indexes and weights
// change, since UpdateSkin works from these records alone. The current points are taken as the
// rest pose, so a call after skinning has moved them would make the bent shape the new rest.
void THAnimHumanoidNode::PrepareSkin() {
  FVertexJoints.reset();
  UnwatchJoints();
  auto* Coord = dynamic_cast<TCoordinateNode*>(FdSkinCoord->Value());
  if (!Coord) return;
  const TVector3List& Points = Coord->FdPoint->Items();
  FVertexJoints = std::make_unique<std::vector<TVertexJoints>>(static_cast<size_t>(Points.Count()));
  for (int64_t I = 0; I < Points.Count(); ++I) (*FVertexJoints)[static_cast<size_t>(I)].RestPosition = Points[I];
  const int64_t PointCount = Points.Count();
  for (int32_t J = 0; J < FdJoints->Count(); ++J) {
    auto* Joint = dynamic_cast<THAnimJointNode*>(FdJoints->Items(J));
    if (!Joint) continue;
    const TInt32List& Indexes = Joint->FdSkinCoordIndex->Items();
    const TSingleList& Weights = Joint->FdSkinCoordWeight->Items();
    for (int64_t K = 0; K < Indexes.Count(); ++K) {
      const int32_t C = Indexes[K];
      // Valid indexes run from 0 to PointCount - 1. A bad one is skipped while the joint's other
      // indexes still count, and the flag on the joint limits the log to one warning per joint.
      if (C < 0 || C >= PointCount) {
        if (!Joint->SkinIndexWarned) {
          Joint->SkinIndexWarned = true;
          LogWarning("X3D", Format("\"%s\": skinCoord refers to not existing coordinate index %d (while we have only "
                                   "%d skin coordinates in HAnimHumanoid.skin)",
                                   Joint->DescriptiveName(), C, static_cast<int32_t>(PointCount)));
        }
        continue;
      }
      TVertexJoints& V = (*FVertexJoints)[static_cast<size_t>(C)];
      // One registration per joint is enough, however many points it moves, because JointDestroyed
      // cleans all records.
      if (std::find(FWatchedJoints.begin(), FWatchedJoints.end(), Joint) == FWatchedJoints.end()) {
        FWatchedJoints.push_back(Joint);
        Joint->AddDestructionNotification(TNodeDestructionNotification(this, &THAnimHumanoidNode::JointDestroyed));
      }
      V.Joints.push_back(Joint);
      // A weight list shorter than the index list is filled up with 1: indexes 4, 7, 9 with
      // weights 0.5, 0.25 give point 9 the weight 1.
      V.Weights.push_back(K < Weights.Count() ? Weights[K] : 1.0f);
    }
  }
}

void THAnimHumanoidNode::UpdateSkin() {
  auto* Coord = dynamic_cast<TCoordinateNode*>(FdSkinCoord->Value());
  if (!Coord || !FVertexJoints) return;
  TVector3List& Points = Coord->FdPoint->Items();
  // The records match the points by position, so after a change in the number of points the skin
  // is left alone until PrepareSkin runs again.
  if (static_cast<int64_t>(FVertexJoints->size()) != Points.Count()) return;
  TVector3* P = Points.ItemsPointer();
  // Each pass starts from RestPosition, not from the point's present value, so motion does not
  // pile up between traversals. For example, a rest x of 2 that a single joint of weight 0.75
  // moves to 4 gives 4 * 0.75 + 2 * 0.25 = 3.5.
  for (const TVertexJoints& V : *FVertexJoints) {
    TVector3 Sum(0, 0, 0);
    float WeightSum = 0;
    for (size_t J = 0; J < V.Joints.size(); ++J) {
      Sum = Sum + V.Joints[J]->JointMatrix.TransformPoint(V.RestPosition) * V.Weights[J];
      WeightSum += V.Weights[J];
    }
    // Weights are not normalised: a total below 1 keeps part of the rest position.
    *P++ = Sum + V.RestPosition * (1 - WeightSum);
  }
  // The points were written through a raw pointer, which bypasses the field, so the change is
  // announced once here.
  Coord->FdPoint->Changed();
}

// ---------------------------------------------------------------------------------------------
// Joint

THAnimJointNode::THAnimJointNode(const std::string& Name, const std::string& BaseUrl)
    : THAnimJointNodeGen(Name, BaseUrl) {
  AddFunctionality(new THAnimJointNodeTransformFunctionality(this));
}

void* THAnimJointNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdChildren->EnumerateItems(Func);
}

// The old humanoid must be unregistered before the pointer is overwritten. The early return keeps
// repeated traversals under one humanoid from registering again.
void THAnimJointNode::SetHumanoid(THAnimHumanoidNode* Value) {
  if (Value == FHumanoid) return;
  const TNodeDestructionNotification Notification(this, &THAnimJointNode::HumanoidDestroyed);
  if (FHumanoid) FHumanoid->RemoveDestructionNotification(Notification);
  FHumanoid = Value;
  if (FHumanoid) FHumanoid->AddDestructionNotification(Notification);
}

void THAnimJointNode::PrepareDestruction() {
  // Unregisters from the humanoid, which may outlive this joint and would otherwise notify a freed
  // object.
  SetHumanoid(nullptr);
  THAnimJointNodeGen::PrepareDestruction();
}

void THAnimJointNode::AfterParse(TX3DReaderNames& Reader) {
  THAnimJointNodeGen::AfterParse(Reader);
  // Kept apart from the "center" field because the parent joint overwrites that field as it moves.
  RestCenter = FdCenter->Value();
}

void THAnimJointNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  // The grouping begin applies the transformation with the humanoid of the previous traversal.
  THAnimJointNodeGen::TraverseBegin(StateStack);
  // At the first traversal FHumanoid is still null when the transformation is applied, so
  // ApplyJointTransform does nothing and the joint starts to act at the next one.
  SetHumanoid(StateStack->Top()->Humanoid);
}

// Needs FHumanoid to be set; ApplyJointTransform checks that before calling. With several
// placements of the humanoid in the scene, the first one reported is used.
TTransformation THAnimJointNode::HumanoidTransformation() {
  TTransformation Result;
  TX3DEventsEngine* S = FHumanoid->Scene() ? FHumanoid->Scene() : Scene();
  int32_t Count = 0;
  const TTransformation* First = S ? S->NodeTransformation(FHumanoid, Count) : nullptr;
  if (Count == 0 || !First) {
    if (!HumanoidMissingWarned) {
      HumanoidMissingWarned = true;
      LogWarningNoCategory(Format("HAnimHumanoid %s is not present in the scene, cannot determine transformation",
                                  FHumanoid->X3DName()));
    }
    return Result;
  }
  if (Count > 1 && !HumanoidSeveralWarned) {
    HumanoidSeveralWarned = true;
    LogWarningNoCategory(Format("HAnimHumanoid %s is present in the scene more than once, using random transformation",
                                FHumanoid->X3DName()));
  }
  return *First;
}

void THAnimJointNode::THAnimJointNodeTransformFunctionality::ApplyTransform(TTransformation& Transformation) const {
  static_cast<THAnimJointNode*>(Parent())->ApplyJointTransform(Transformation);
}

// On entry T is the parent's transformation, on return the joint's. Take a humanoid at x = 10, a
// parent joint moved by 2 and a centre already shifted to 3: in the scene that is 13, and in the
// parent's coordinates 13 - 12 = 1.
void THAnimJointNode::ApplyJointTransform(TTransformation& T) {
  if (!FHumanoid) return;
  const TTransformation H = HumanoidTransformation();
  // The centre is in humanoid coordinates: expressed in the parent's coordinates.
  const TVector3 Center = T.InverseTransform.TransformPoint(H.Transform.TransformPoint(FdCenter->Value()));
  T.MultiplyTransform(Center, FdRotation->Value(), FdScale->Value(), FdScaleOrientation->Value(),
                      FdTranslation->Value());
  // Taking the humanoid's own placement out leaves joint to humanoid coordinates: with H at x = 10
  // and T at x = 13 the matrix moves by 3.
  JointMatrix = H.InverseTransform * T.Transform;
  // The centres of child joints follow this joint's motion.
  for (int32_t I = 0; I < FdChildren->Count(); ++I) {
    auto* Child = dynamic_cast<THAnimJointNode*>(FdChildren->Items(I));
    if (!Child) continue;
    // Starting from RestCenter makes this repeatable: a rest x of 1 under a motion of 2 gives 3 at
    // every traversal, not 3, 5, 7. JointMatrix already includes the motion of the joints above,
    // so one step is enough.
    const TVector3 P = JointMatrix.TransformPoint(Child->RestCenter);
    // An exact comparison, so a still skeleton sets no fields and sends no events.
    if (TVector3::PerfectlyEquals(P, Child->FdCenter->Value())) continue;
    Child->FdCenter->SetValue(P);
    if (Child->FdCenter->Exposed()) Child->FdCenter->EventOut()->SendWithSceneTime(Child->FdCenter);
  }
}

// ---------------------------------------------------------------------------------------------
// Segment, site, motion

THAnimSegmentNode::THAnimSegmentNode(const std::string& Name, const std::string& BaseUrl)
    : THAnimSegmentNodeGen(Name, BaseUrl) {
  AddFunctionality(new THAnimSegmentNodeTransformFunctionality(this));
}

void THAnimSegmentNode::THAnimSegmentNodeTransformFunctionality::ApplyTransform(TTransformation& Transformation) const {
  auto* N = static_cast<THAnimSegmentNode*>(Parent());
  // Unlike joint and site there is no centre, so rotation and scale act about the segment's own
  // origin.
  Transformation.MultiplyTranslationRotationScale(N->FdRotation->Value(), N->FdScale->Value(),
                                                  N->FdTranslation->Value());
}

void* THAnimSegmentNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdChildren->EnumerateItems(Func);
}

THAnimSiteNode::THAnimSiteNode(const std::string& Name, const std::string& BaseUrl) : THAnimSiteNodeGen(Name, BaseUrl) {
  AddFunctionality(new THAnimSiteNodeTransformFunctionality(this));
}

void THAnimSiteNode::THAnimSiteNodeTransformFunctionality::ApplyTransform(TTransformation& Transformation) const {
  auto* N = static_cast<THAnimSiteNode*>(Parent());
  Transformation.MultiplyTransform(N->FdCenter->Value(), N->FdRotation->Value(), N->FdScale->Value(),
                                   N->FdScaleOrientation->Value(), N->FdTranslation->Value());
}

void* THAnimSiteNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return FdChildren->EnumerateItems(Func);
}

std::string THAnimMotionNode::ContainerFieldForVersion(const TX3DVersion&, TX3DNode* ParentNode) const {
  // A null parent fails the cast too and gives "children".
  return dynamic_cast<THAnimHumanoidNode*>(ParentNode) ? "motions" : "children";
}

}  // namespace tavrel
