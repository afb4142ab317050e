// glTF skins: registered while meshes are read (equal skins share one record), made into Skin
// nodes that take the skeleton root's place, and the bounding box each skinned Shape reaches in
// each animation, sampled from the animation and sent by a ValueTrigger when it starts.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelTimeUtils.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "loaders/gltf/X3DLoadInternalGltfImport.h"
#include "math/TavrelBoxes.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace tavrel {

namespace {

// Two skins count as equal when the skeleton root, the joints in the same order and the inverse
// bind matrices match. Joint order matters because the joint numbers stored in a mesh are
// positions in that list.
bool GltfSkinsEquivalent(const TGltfImport::TSkinToInitialize& A, const TGltfImport::TSkinToInitialize& B) {
  if (A.Skin == B.Skin) return true;
  if (A.Skin->Skeleton != B.Skin->Skeleton || A.Skin->Joints.Count() != B.Skin->Joints.Count()) return false;
  for (int64_t I = 0; I < A.Skin->Joints.Count(); ++I)
    if (A.Skin->Joints[I] != B.Skin->Joints[I]) return false;
  // The same accessor index means the same decoded data. Different indices may still hold equal
  // matrices, so those are compared byte by byte: 0.0 and -0.0 then differ, which only keeps two
  // records where one would do. An absent accessor matches one that spells out identity matrices,
  // since both lists were filled beforehand.
  if (A.Skin->InverseBindMatrices == B.Skin->InverseBindMatrices) return true;
  return A.InverseBindMatrices.size() == B.InverseBindMatrices.size() &&
         (A.InverseBindMatrices.empty() ||
          std::memcmp(A.InverseBindMatrices.data(), B.InverseBindMatrices.data(),
                      A.InverseBindMatrices.size() * sizeof(TMatrix4)) == 0);
}

// The Skin node among the nodes holding Node, nullptr when none.
TSkinNode* GltfFindSkinParent(TX3DNode* Node) {
  for (int32_t I = 0; I < Node->ParentFieldsCount(); ++I)
    if (auto* Skin = dynamic_cast<TSkinNode*>(Node->ParentFieldNode(I))) return Skin;
  return nullptr;
}

// Matrix += Weight * Other.
void GltfAddWeighted(TMatrix4& Matrix, const TMatrix4& Other, float Weight) {
  float* M = Matrix.Ptr();
  const float* O = Other.Ptr();
  for (int K = 0; K < 16; ++K) M[K] += Weight * O[K];
}

}  // namespace

// Takes every Step-th index and adds the last one when the stride misses it, so the final pose is
// sampled too. Count 10 with Step 4 gives 0, 4, 8, 9; Count 9 gives 0, 4, 8 with no repeat. The
// early return also keeps back() from running on an empty vector.
std::vector<int64_t> GltfSampledKeyIndices(int64_t Count, int32_t Step) {
  std::vector<int64_t> Result;
  if (Count <= 0 || Step <= 0) return Result;
  for (int64_t I = 0; I < Count; I += Step) Result.push_back(I);
  if (Result.back() != Count - 1) Result.push_back(Count - 1);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Registration of skinned meshes

void TGltfImport::TSkinToInitialize::ReadInverseBindMatrices(const TGltfDocument& Document) {
  if (Skin->InverseBindMatrices == -1) {
    // Without an accessor each joint gets an identity matrix, so the list has one entry per joint
    // as the later count check demands.
    InverseBindMatrices.assign(static_cast<size_t>(Skin->Joints.Count()), TMatrix4::Identity());
  } else if (Skin->InverseBindMatrices >= 0 && Skin->InverseBindMatrices < Document.Accessors.Count()) {
    InverseBindMatrices = Document.Accessors[Skin->InverseBindMatrices]->DecodeAsMatrix4x4Array(false);
  } else {
    // The list stays empty here. A skin that has joints is then stopped in GltfInitializeSkin,
    // where the joint and matrix counts are compared.
    LogWarningFormat("glTF", "Missing glTF accessor (index %d, but we only have %d accessors)",
                     Skin->InverseBindMatrices, Document.Accessors.Count());
  }
}

// Looks only at records that have no equivalent themselves, so a link leads straight to the record
// that collects the shapes and there are no chains to follow. It must run before this record joins
// the list, or the record would match itself.
void TGltfImport::TSkinToInitialize::FindEquivalent(const std::vector<std::unique_ptr<TSkinToInitialize>>& Registered) {
  for (const auto& Other : Registered)
    if (!Other->EquivalentSkin && GltfSkinsEquivalent(*this, *Other)) {
      EquivalentSkin = Other.get();
      return;
    }
}

void TGltfImport::TSkinToInitialize::CopyInverseBindMatrices(TMatrix4List& Target) const {
  Target.SetCount(static_cast<int64_t>(InverseBindMatrices.size()));
  if (!InverseBindMatrices.empty())
    std::memcpy(Target.ItemsPointer(), InverseBindMatrices.data(), InverseBindMatrices.size() * sizeof(TMatrix4));
}

// Takes the last child of Transform, so the caller must have appended the group of the skinned
// mesh just before the call. Despite its name, the Shapes list holds these groups; the Shape nodes
// inside them are pulled out in GltfInitializeSkin.
void TGltfImport::GltfRegisterSkinnedMesh(const TGltfSkin& Skin, TTransformNode* Transform) {
  TSkinToInitialize* Record;
  if (const auto It = SkinsByGltfSkin.find(&Skin); It != SkinsByGltfSkin.end()) {
    Record = It->second;
  } else {
    auto New = std::make_unique<TSkinToInitialize>();
    New->Skin = &Skin;
    New->ReadInverseBindMatrices(*Document);
    New->FindEquivalent(SkinsToInitialize);
    Record = New.get();
    // The list owns the records through unique_ptr, so the raw pointers kept in SkinsByGltfSkin
    // and EquivalentSkin stay valid while the vector grows.
    SkinsToInitialize.push_back(std::move(New));
    SkinsByGltfSkin[&Skin] = Record;
  }
  TSkinToInitialize* Target = Record->EquivalentSkin ? Record->EquivalentSkin : Record;
  Target->Shapes.Add(Transform->FdChildren->Items(Transform->FdChildren->Count() - 1));
}

// ---------------------------------------------------------------------------------------------
// Skin nodes

void TGltfImport::GltfInitializeSkins() {
  // A record with an equivalent has no shapes of its own: registration sent them to the
  // equivalent, whose single Skin node serves them all.
  for (const auto& Record : SkinsToInitialize)
    if (!Record->EquivalentSkin) GltfInitializeSkin(*Record);
}

// Returns before AddSkinToHierarchy destroy the new node and leave the graph as it was. Returns
// after it leave the Skin in the skeleton root's place, with the shapes still under their own
// groups, because the shapes move only after all joint and matrix checks pass.
void TGltfImport::GltfInitializeSkin(TSkinToInitialize& R) {
  const TGltfSkin& Skin = *R.Skin;
  auto SkinNode = std::make_unique<TSkinNode>(Skin.Name, BaseUrl);

  TAbstractGroupingNode* SkeletonRoot;
  if (Skin.Skeleton == -1) {
    SkeletonRoot = SceneGroup;
  } else if (Skin.Skeleton >= 0 && Skin.Skeleton < ImportedNodes->Count() &&
             ImportedNodes->Items(static_cast<int32_t>(Skin.Skeleton))) {
    SkeletonRoot = static_cast<TAbstractGroupingNode*>(ImportedNodes->Items(static_cast<int32_t>(Skin.Skeleton)));
  } else {
    LogWarningFormatNoCategory("Skin \"%s\" specifies invalid skeleton root node index %d", Skin.Name, Skin.Skeleton);
    return;
  }
  // Must come before the skeleton field is set: from then on the new Skin is itself a holder of
  // the root and would be found here.
  if (TSkinNode* Other = GltfFindSkinParent(SkeletonRoot)) {
    LogWarningFormat("glTF",
                     "Skeleton \"%s\" is a root of more than one skin (named: \"%s\" and \"%s\"). This is not supported "
                     "(see KHR_skin_strict discussion).",
                     SkeletonRoot->DescriptiveName(), Other->X3DName(), Skin.Name);
    return;
  }
  // AddSkinToHierarchy reads the root from this field, so it has to be set first.
  SkinNode->FdSkeleton->SetValue(SkeletonRoot);
  AddSkinToHierarchy(SkinNode.get());
  // From here the node stays where the hierarchy took it (freed only when nothing took it).
  TSkinNode* S = SkinNode.release();
  if (S->IsUnused()) {
    delete S;
    return;
  }

  const int64_t JointsCount = Skin.Joints.Count();
  S->FdJoints->SetCount(JointsCount);
  for (int64_t I = 0; I < JointsCount; ++I) {
    const uint64_t Joint = Skin.Joints[I];
    if (Joint >= static_cast<uint64_t>(ImportedNodes->Count())) {
      LogWarningFormatNoCategory("Skin \"%s\" specifies invalid joint index %d", Skin.Name, Joint);
      return;
    }
    if (TX3DNode* Node = ImportedNodes->Items(static_cast<int32_t>(Joint)))
      S->FdJoints->Replace(static_cast<int32_t>(I), Node);
  }
  R.CopyInverseBindMatrices(S->FdInverseBindMatrices->Items());
  // With 20 joints and 18 matrices, for example, the skin gets no shapes. The box sampling relies
  // on this check, because it reads one inverse bind matrix per joint without testing the range.
  if (S->FdJoints->Count() != S->FdInverseBindMatrices->Count()) {
    LogWarningFormatNoCategory("Joints and InverseBindMatrices counts differ for skin \"%s\": %d and %d", Skin.Name,
                               S->FdJoints->Count(), S->FdInverseBindMatrices->Count());
    return;
  }

  for (TX3DNode* Node : R.Shapes) {
    auto* Group = static_cast<TAbstractGroupingNode*>(Node);
    // The shapes are collected first because removing children during the walk would shift the
    // indices and skip some.
    std::vector<TShapeNode*> Shapes;
    for (int32_t I = 0; I < Group->FdChildren->Count(); ++I)
      if (auto* Shape = dynamic_cast<TShapeNode*>(Group->FdChildren->Items(I))) Shapes.push_back(Shape);
    for (TShapeNode* Shape : Shapes) {
      Shape->FdCollision->SetValue("BOX");
      // Added to the Skin before it is removed from the group, so a field holds the shape at every
      // moment.
      S->FdShapes->Add(Shape);
      Group->FdChildren->Remove(Shape);
    }
  }
  // Runs last because it walks the shapes now listed in the Skin and needs the joints and matrices
  // checked above.
  GltfCalculateSkinnedBoundingBoxes(S, R);
}

// Puts S where the skeleton root stood in each grouping node that holds it. The root itself stays
// reachable through the skeleton field of S.
void TGltfImport::AddSkinToHierarchy(TSkinNode* S) {
  TX3DNode* Root = S->FdSkeleton->Value();
  // The holders as they are now: the replacement changes them.
  std::vector<std::pair<TX3DField*, TX3DNode*>> Holders;
  for (int32_t I = 0; I < Root->ParentFieldsCount(); ++I)
    Holders.emplace_back(Root->ParentField(I), Root->ParentFieldNode(I));
  for (const auto& [Field, Owner] : Holders) {
    if (!Owner) {
      LogWarningNoCategory(
          "AddSkinToHierarchy found unexpected state, Skin.Skeleton has no parent. Submit a bug with glTF testcase.");
    } else if (Owner->InheritsFrom(TSkinNode::StaticClassInfo())) {
      // The Skin's own "skeleton".
    } else if (Owner->InheritsFrom(TAbstractGroupingNode::StaticClassInfo())) {
      auto* Group = static_cast<TAbstractGroupingNode*>(Owner);
      const int32_t Index = Group->FdChildren->IndexOf(Root);
      if (Index >= 0)
        Group->FdChildren->Replace(Index, S);
      else
        LogWarningFormatNoCategory(
            "AddSkinToHierarchy found unexpected state, Skin.Skeleton is not a child of its parent (%s). Submit a bug "
            "with glTF testcase.",
            Group->DescriptiveName());
    } else {
      LogWarningNoCategory(
          "AddSkinToHierarchy found unexpected state, Skin.Skeleton has a parent that is not TAbstractGroupingNode. "
          "Submit a bug with glTF testcase.");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sampled bounding boxes

void TGltfImport::GltfCalculateSkinnedBoundingBoxes(TSkinNode* Skin, const TSkinToInitialize& Record) {
  // A step of zero or less turns the sampling off, and the shapes get no bounding box triggers.
  if (SkinnedBoundingBoxFrameStep <= 0) return;
  TAnimationSampler Sampler(*ImportedNodes, *Document, Record.Skin->Skeleton, CurrentScene);
  // Both counters serve the log line below and add up over shapes as well as animations: two
  // shapes in one animation of 30 distinct key times give a total of 60.
  SampledFrames = 0;
  TotalFrames = 0;
  const TTimerValue Start = ReadTimer();
  for (int32_t I = 0; I < Skin->FdShapes->Count(); ++I)
    if (auto* Shape = dynamic_cast<TShapeNode*>(Skin->FdShapes->Items(I)))
      GltfSampleShapeBoundingBoxes(Shape, Sampler, Record);
  const double Seconds = TimerSecondsSince(Start);
  if (Seconds > 0.01)
    LogWriteFormatNoCategory(
        "Calculated skinned animation bounding box in %f secs, sampling %d animation frames from total %d frames. "
        "Shapes count: %d",
        Seconds, SampledFrames, TotalFrames, Skin->FdShapes->Count());
}

// Repeats the skinning on the CPU. For each animation it poses the skeleton at the sampled key
// times, moves each usable point by its weighted joint matrices and grows one box over all those
// frames. A shape without coordinates, weights or joints gets a warning and no trigger.
void TGltfImport::GltfSampleShapeBoundingBoxes(TShapeNode* Shape, TAnimationSampler& Sampler,
                                               const TSkinToInitialize& Record) {
  TAbstractGeometryNode* G = Shape->GetGeometry();
  if (!G) return;
  if (!G->CoordField()) {
    LogWarningFormatNoCategory("Cannot animate using skin geometry %s, it does not have coordinates",
                               G->DescriptiveName());
    return;
  }
  auto* Coord = dynamic_cast<TCoordinateNode*>(G->CoordField()->Value());
  if (!Coord) {
    LogWarningFormatNoCategory("Cannot animate using skin geometry %s, the coordinates are not expressed as Coordinate node",
                               G->DescriptiveName());
    return;
  }
  TVector4List* Weights;
  TInt32List* Joints;
  if (!G->SkinWeightsJoints(Weights, Joints) || !Weights || !Joints || Weights->Count() == 0 || Joints->Count() == 0) {
    LogWarningFormatNoCategory("Cannot animate using skin geometry %s, no JOINTS_0 and WEIGHTS_0 information in the mesh",
                               G->DescriptiveName());
    return;
  }

  const TGltfSkin& Skin = *Record.Skin;
  const int64_t JointsCount = Skin.Joints.Count();
  const TVector3List& Points = Coord->FdPoint->Items();
  std::vector<TMatrix4> JointMatrices(static_cast<size_t>(JointsCount));
  bool SkippedPoints = false;

  for (const auto& Animation : ImportedAnimations) {
    // SetTime reads the interpolators through this pointer, so it must be set before the first
    // sample of each animation.
    Sampler.CurrentAnimation = Animation.get();
    TSingleList Times;
    // Merges the keys of all interpolators: 0, 0.5, 1 and 0, 0.25, 1 become 0, 0.25, 0.5, 1. NaN
    // keys are dropped because NaN has no place in an ordering and would upset the sort.
    for (const TInterpolator& I : Animation->Interpolators)
      for (const float Key : I.Node->FdKey->Items())
        if (!std::isnan(Key)) Times.Add(Key);
    Times.SortUnique();
    TBox3D Box = TBox3D::Empty();
    TotalFrames += Times.Count();
    for (const int64_t Index : GltfSampledKeyIndices(Times.Count(), SkinnedBoundingBoxFrameStep)) {
      ++SampledFrames;
      Sampler.SetTime(Times[Index]);
      // The inverse bind matrix acts first and takes a point from mesh space into the joint's
      // space; the joint's current matrix then carries it to the posed position. Computed once per
      // frame, as the points share these matrices.
      for (int64_t J = 0; J < JointsCount; ++J)
        JointMatrices[static_cast<size_t>(J)] =
            Sampler.Transformations[static_cast<size_t>(Skin.Joints[J])] * Record.InverseBindMatrices[static_cast<size_t>(J)];
      for (int64_t V = 0; V < Points.Count(); ++V) {
        // Points without their four joints and weights, or naming joints the skin has not, are
        // left out (such files are invalid; the runtime warns about them).
        if (V >= Weights->Count() || 4 * V + 3 >= Joints->Count()) {
          SkippedPoints = true;
          break;
        }
        const TVector4 W = (*Weights)[V];
        const int32_t* J = Joints->ItemPointer(4 * V);
        TMatrix4 SkinMatrix;
        // With four zero weights the sum would be a zero matrix, so the point follows the first
        // joint of the skin instead, whatever joint numbers it names.
        if (W.X == 0 && W.Y == 0 && W.Z == 0 && W.W == 0) {
          if (JointsCount == 0) {
            SkippedPoints = true;
            continue;
          }
          SkinMatrix = JointMatrices[0];
        } else {
          bool Valid = true;
          for (int K = 0; K < 4; ++K) {
            // Tested before the joint number, so an unused slot may hold an out-of-range number
            // without making the point invalid.
            if (W[K] == 0) continue;
            if (J[K] < 0 || J[K] >= JointsCount) {
              Valid = false;
              break;
            }
            GltfAddWeighted(SkinMatrix, JointMatrices[static_cast<size_t>(J[K])], W[K]);
          }
          if (!Valid) {
            SkippedPoints = true;
            continue;
          }
        }
        const TVector3& P = Points[V];
        // The matrix is stored column by column: elements 12 to 14 are the translation, and 3, 7,
        // 11 and 15 form the bottom row.
        const float* M = SkinMatrix.Ptr();
        TVector3 Result(M[0] * P.X + M[4] * P.Y + M[8] * P.Z + M[12], M[1] * P.X + M[5] * P.Y + M[9] * P.Z + M[13],
                        M[2] * P.X + M[6] * P.Y + M[10] * P.Z + M[14]);
        // The bottom row differs from 0, 0, 0, 1 when the weights do not add up to 1, among other
        // cases. Two weights of 0.25 on affine joints give M[15] = 0.5, and multiplying by 1 / 0.5
        // = 2 restores the scale. A divisor near zero would throw the point far away and ruin the
        // box, so such a point is left out.
        if (!(M[3] == 0 && M[7] == 0 && M[11] == 0 && M[15] == 1)) {
          const float PW = M[3] * P.X + M[7] * P.Y + M[11] * P.Z + M[15];
          if (std::fabs(PW) < 1e-4f) {
            SkippedPoints = true;
            continue;
          }
          Result = Result * (1 / PW);
        }
        Box.IncludePoint(Result);
      }
    }
    GltfAddBoundingBoxTrigger(Animation->TimeSensor, Shape, Box);
  }
  if (SkippedPoints)
    LogWarningFormat("glTF",
                     "Skinned geometry %s has points without valid JOINTS_0 and WEIGHTS_0 for its skin, they are left "
                     "out of its animated bounding boxes",
                     G->DescriptiveName());
}

// Builds the chain from the sensor's isActive through the trigger to the shape's bboxCenter and
// bboxSize. The box travels as the initial values of two custom fields on the trigger, so each
// pair of animation and shape needs its own trigger.
void TGltfImport::GltfAddBoundingBoxTrigger(TTimeSensorNode* TimeSensor, TShapeNode* Shape, const TBox3D& Box) {
  TVector3 Center, Size;
  Box.CenterAndSize(Center, Size);
  auto* Trigger = new TValueTriggerNode("ValueTrigger_setBBox_" + TimeSensor->X3DName() + "_" + Shape->X3DName(), BaseUrl);
  Result->AddChildren(Trigger, true);
  auto* CenterField = new TSFVec3f(Trigger, true, "bboxCenter", Center);
  AddCustomField(Trigger, CenterField);
  auto* SizeField = new TSFVec3f(Trigger, true, "bboxSize", Size);
  AddCustomField(Trigger, SizeField);
  AddRouteFromTo(Result, TimeSensor->EventIsActive, Trigger->EventTrigger);
  AddRouteFromTo(Result, CenterField, Shape->FdBboxCenter);
  AddRouteFromTo(Result, SizeField, Shape->FdBboxSize);
}

// ---------------------------------------------------------------------------------------------
// The pose at one time

TGltfImport::TAnimationSampler::TAnimationSampler(const TX3DNodeList& AImportedNodes, const TGltfDocument& ADocument,
                                                  int64_t ASkeletonRootIndex, const TGltfScene* AScene)
    : ImportedNodes(AImportedNodes), Document(ADocument), SkeletonRootIndex(ASkeletonRootIndex), Scene(AScene) {}

// Rebuilds the whole pose from the nodes on each call, so a sample does not depend on the one
// before. The order is fixed: rest values first, then the animated ones over them, then the
// matrices made from both.
void TGltfImport::TAnimationSampler::SetTime(float Time) {
  const int64_t Count = ImportedNodes.Count();
  Transformations.assign(static_cast<size_t>(Count), TMatrix4::Identity());
  RestTranslations.SetCount(Count);
  RestRotations.SetCount(Count);
  RestScales.SetCount(Count);
  OnPath.assign(static_cast<size_t>(Count), 0);
  ReadRestPose();
  ApplyInterpolators(Time);
  UpdateTransformations();
}

// Every entry that is not null must be a TTransformNode, as the cast is unchecked. A null entry
// gets values that leave its matrix an identity.
void TGltfImport::TAnimationSampler::ReadRestPose() {
  for (int32_t I = 0; I < ImportedNodes.Count(); ++I) {
    if (auto* T = static_cast<TTransformNode*>(ImportedNodes.Items(I))) {
      RestTranslations[I] = T->FdTranslation->Value();
      RestRotations[I] = T->FdRotation->Value();
      RestScales[I] = T->FdScale->Value();
    } else {
      RestTranslations[I] = TVector3(0, 0, 0);
      RestRotations[I] = TVector4(0, 0, 1, 0);
      RestScales[I] = TVector3(1, 1, 1);
    }
  }
}

// Overwrites the rest values of the animated targets, so afterwards the Rest lists hold the pose
// at Time. When two interpolators drive the same property of a node, the later one wins.
void TGltfImport::TAnimationSampler::ApplyInterpolators(float Time) {
  for (const TInterpolator& I : CurrentAnimation->Interpolators) {
    if (I.TargetIndex < 0 || I.TargetIndex >= ImportedNodes.Count())
      throw EInternalError("Interpolator.Target not on Nodes list");
    // An interpolator without keys or values sends nothing at run time: the rest pose stays.
    if (I.Node->FdKey->Count() == 0) continue;
    switch (I.Path) {
      case gsTranslation:
      case gsScale: {
        auto* Position = static_cast<TPositionInterpolatorNode*>(I.Node);
        // This continue belongs to the for loop, not the switch: it moves on to the next
        // interpolator.
        if (Position->FdKeyValue->Count() == 0) continue;
        (I.Path == gsTranslation ? RestTranslations : RestScales)[I.TargetIndex] = Position->Interpolate(Time);
        break;
      }
      case gsRotation: {
        auto* Orientation = static_cast<TOrientationInterpolatorNode*>(I.Node);
        if (Orientation->FdKeyValue->Count() == 0) continue;
        RestRotations[I.TargetIndex] = Orientation->Interpolate(Time);
        break;
      }
      default:
        throw EInternalError("Unexpected glTF Interpolator.Path value");
    }
  }
}

// Scales first, then rotates, then translates: with scale 2 and translation (1, 0, 0) the point
// (1, 0, 0) lands at (3, 0, 0). The rotation is an axis with its angle in radians in W, and a zero
// angle or unit scale skips a needless multiplication.
TMatrix4 TGltfImport::TAnimationSampler::Local(int64_t Index) const {
  TMatrix4 M = TranslationMatrix(RestTranslations[Index]);
  const TVector4& R = RestRotations[Index];
  if (R.W != 0) M = M * RotationMatrixRadFromVector4(R);
  const TVector3& S = RestScales[Index];
  if (!(S.X == 1 && S.Y == 1 && S.Z == 1)) M = M * ScalingMatrix(S);
  return M;
}

// Only nodes below the chosen roots get a matrix; the others, including a joint outside the
// skeleton root's subtree, keep the identity from SetTime.
void TGltfImport::TAnimationSampler::UpdateTransformations() {
  if (SkeletonRootIndex != -1) {
    TransformRoot(SkeletonRootIndex);
  } else if (Scene) {
    for (const uint64_t Root : Scene->Nodes)
      if (Root < Transformations.size()) TransformRoot(static_cast<int64_t>(Root));
  }
}

void TGltfImport::TAnimationSampler::TransformRoot(int64_t Index) {
  if (Index < 0 || Index >= static_cast<int64_t>(Transformations.size())) return;
  // Starting from identity leaves out the transforms above the root but includes the root's own.
  // The result is in the space of the root's parent, which is where the Skin node stands.
  TransformChild(Index, TMatrix4::Identity(), 0);
}

void TGltfImport::TAnimationSampler::TransformChild(int64_t Index, const TMatrix4& Parent, int32_t Depth) {
  if (Index < 0 || Index >= static_cast<int64_t>(Transformations.size()) || Depth >= GltfMaxNodeDepth) return;
  // OnPath marks only the nodes between the root and the current one, so a node reached through
  // two branches is not taken for a cycle; its matrix from the later visit stays. SetTime does not
  // reset CycleWarned, so a sampler warns once and not at each frame.
  if (OnPath[static_cast<size_t>(Index)]) {
    if (!CycleWarned)
      LogWarningFormat("glTF", "Node %d is its own descendant (the glTF node hierarchy has a cycle), not sampling it again",
                       Index);
    CycleWarned = true;
    return;
  }
  const TMatrix4 M = Parent * Local(Index);
  Transformations[static_cast<size_t>(Index)] = M;
  if (Index >= Document.Nodes.Count()) return;
  OnPath[static_cast<size_t>(Index)] = 1;
  for (const int64_t Child : Document.Nodes[Index]->Children) TransformChild(Child, M, Depth + 1);
  // Cleared on the way out, so that a sibling branch may still visit this node.
  OnPath[static_cast<size_t>(Index)] = 0;
}

}  // namespace tavrel
