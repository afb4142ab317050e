// Spine bone timelines: translate, scale and rotate keys of one bone, relative to its setup pose,
// built into (cubic Bezier or linear) interpolators routed into the bone's Transform.

#include "base/TavrelLog.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "loaders/formats/X3DLoadInternalSpineUtils.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesInterpolation.h"

namespace tavrel {

void TBoneTimeline::Parse(const TSpineJson& Json, bool Spine4Format) {
  Curve = false;
  if (!Json.is_array()) return;
  for (const TSpineJson& Key : Json) {
    if (!Key.is_object()) continue;
    const float T = SpineFloat(Key, "time", 0);
    if (Time.Count() != 0 && Time.Last() > T) throw ESpineReadError("Timeline must have increasing time values");
    Time.Add(T);
    MaxTime = T;
    if (!Curve) {
      const TSpineJson* C = SpineMember(Key, "curve");
      Curve = C && C->is_array();
    }
    ParseSingleValue(Key);
  }
  if (Curve) ParseCurves(Json, Spine4Format);
}

void TBoneTimeline::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  (void)BaseUrl;
  TSingleList& Keys = Node->FdKey->Items();
  Keys.Clear();
  Keys.SetCapacity(Time.Count());
  for (int64_t I = 0; I < Time.Count(); ++I) Keys.Add(Time[I] / Duration);
  NodeUsedAsChild = true;
  Container->FdChildren->Add(Node);
}

namespace {

// The checks shared by both curve readers; false (with the warning) when the curves cannot serve.
bool SpineTimelineCurvesUsable(const TSpineJson& Json, int64_t KeysCount) {
  if (!Json.is_array() || static_cast<int64_t>(Json.size()) != KeysCount) {
    LogWarningNoCategory("Invalid Spine JSON: Curve support requires that timeline JSON count is correct");
    return false;
  }
  return true;
}

void SpineTimelineWarnNonObject() {
  LogWarningNoCategory("Invalid Spine JSON: Curve support requires that all JSON timeline chldren are object");
}

// The key values, one per key, for the linear or the Bezier interpolator of 3D vectors.
template <class TLinear, class TBezier>
TAbstractInterpolatorNode* NewBoneVectorInterpolator(TBoneTimeline& Timeline, const std::string& Name,
                                                     const std::string& BaseUrl, TVector3List*& KeyValue) {
  if (Timeline.Curve) {
    auto* N = SpineNewNode<TBezier>(Name, BaseUrl);
    KeyValue = &N->FdKeyValue->Items();
    return N;
  }
  auto* N = SpineNewNode<TLinear>(Name, BaseUrl);
  KeyValue = &N->FdKeyValue->Items();
  return N;
}

void FinishBezierNode(TAbstractInterpolatorNode* Node, const TVector4List& Curves) {
  auto* B = static_cast<TAbstractCubicBezierInterpolatorNode*>(Node);
  B->SetControlPointsFromList(Curves);
  B->OptimizeControlPoints();
}

}  // namespace

void TBoneTimelineVector2::ParseCurves(const TSpineJson& Json, bool Spine4Format) {
  if (!SpineTimelineCurvesUsable(Json, Time.Count())) {
    Curve = false;
    return;
  }
  for (int64_t I = 0; I + 1 < Time.Count(); ++I) {
    const TSpineJson& Key = Json[size_t(I)];
    if (!Key.is_object()) {
      SpineTimelineWarnNonObject();
      Curve = false;
      return;
    }
    TVector4 C;
    ReadCurve(C, "bone(2D)", Key, Spine4Format, 2, Time[I], Time[I + 1], TVector4(Values[I].X, Values[I].Y, 0, 0),
              TVector4(Values[I + 1].X, Values[I + 1].Y, 0, 0));
    Curves.Add(C);
  }
  Curves.Add(TVector4(0, 0, 1, 1));
}

void TBoneTimelineVector2::BackupKeys() {
  if (BackedUp) return;
  BackupTime.Assign(Time);
  BackupValues.Assign(Values);
  BackedUp = true;
}

void TBoneTimelineVector2::RestoreKeys() {
  if (!BackedUp) return;
  Time.Assign(BackupTime);
  Values.Assign(BackupValues);
  BackedUp = false;
}

void TBoneTimelineTranslate::ParseSingleValue(const TSpineJson& Key) {
  Values.Add(TVector2(SpineFloat(Key, "x", 0), SpineFloat(Key, "y", 0)));
}

bool TBoneTimelineTranslate::HasEffect() const {
  for (int64_t I = 0; I < Values.Count(); ++I)
    if (Values[I].X != 0 || Values[I].Y != 0) return true;
  return false;
}

void TBoneTimelineTranslate::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  TVector3List* KeyValue = nullptr;
  Node = NewBoneVectorInterpolator<TPositionInterpolatorNode, TCubicBezierPositionInterpolatorNode>(
      *this, "BoneTimeline_translate_" + Bone->Name, BaseUrl, KeyValue);
  const TVector3 Setup = Bone->Node->FdTranslation->Value();
  KeyValue->SetCapacity(Values.Count());
  for (int64_t I = 0; I < Values.Count(); ++I)
    KeyValue->Add(TVector3(Setup.X + Values[I].X, Setup.Y + Values[I].Y, 0));
  if (Curve) FinishBezierNode(Node, Curves);
  TBoneTimeline::BuildNodes(BaseUrl, Duration, Container);
  TX3DEvent* Out = Curve ? static_cast<TCubicBezierPositionInterpolatorNode*>(Node)->EventValue_changed
                         : static_cast<TPositionInterpolatorNode*>(Node)->EventValue_changed;
  AddRouteFromTo(Container, Out, Bone->Node->FdTranslation->EventIn());
}

void TBoneTimelineScale::ParseSingleValue(const TSpineJson& Key) {
  Values.Add(TVector2(SpineFloat(Key, "x", 1), SpineFloat(Key, "y", 1)));
}

bool TBoneTimelineScale::HasEffect() const {
  for (int64_t I = 0; I < Values.Count(); ++I)
    if (Values[I].X != 1 || Values[I].Y != 1) return true;
  return false;
}

void TBoneTimelineScale::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  TVector3List* KeyValue = nullptr;
  Node = NewBoneVectorInterpolator<TPositionInterpolatorNode, TCubicBezierPositionInterpolatorNode>(
      *this, "BoneTimeline_scale_" + Bone->Name, BaseUrl, KeyValue);
  const TVector3 Setup = Bone->Node->FdScale->Value();
  KeyValue->SetCapacity(Values.Count());
  for (int64_t I = 0; I < Values.Count(); ++I)
    KeyValue->Add(TVector3(Setup.X * Values[I].X, Setup.Y * Values[I].Y, 1));
  if (Curve) FinishBezierNode(Node, Curves);
  TBoneTimeline::BuildNodes(BaseUrl, Duration, Container);
  TX3DEvent* Out = Curve ? static_cast<TCubicBezierPositionInterpolatorNode*>(Node)->EventValue_changed
                         : static_cast<TPositionInterpolatorNode*>(Node)->EventValue_changed;
  AddRouteFromTo(Container, Out, Bone->Node->FdScale->EventIn());
}

void TBoneTimelineRotate::ParseSingleValue(const TSpineJson& Key) {
  Values.Add(SpineMember(Key, "angle") ? SpineFloat(Key, "angle", 0) : SpineFloat(Key, "value", 0));
}

bool TBoneTimelineRotate::HasEffect() const {
  for (int64_t I = 0; I < Values.Count(); ++I)
    if (Values[I] != 0) return true;
  return false;
}

void TBoneTimelineRotate::ParseCurves(const TSpineJson& Json, bool Spine4Format) {
  if (!SpineTimelineCurvesUsable(Json, Time.Count())) {
    Curve = false;
    return;
  }
  for (int64_t I = 0; I + 1 < Time.Count(); ++I) {
    const TSpineJson& Key = Json[size_t(I)];
    if (!Key.is_object()) {
      SpineTimelineWarnNonObject();
      Curve = false;
      return;
    }
    TVector4 C;
    ReadCurve(C, "bone(rotation)", Key, Spine4Format, 1, Time[I], Time[I + 1], TVector4(Values[I], 0, 0, 0),
              TVector4(Values[I + 1], 0, 0, 0));
    Curves.Add(C);
  }
  Curves.Add(TVector4(0, 0, 1, 1));
}

void TBoneTimelineRotate::BackupKeys() {
  if (BackedUp) return;
  BackupTime.Assign(Time);
  BackupValues.Assign(Values);
  BackedUp = true;
}

void TBoneTimelineRotate::RestoreKeys() {
  if (!BackedUp) return;
  Time.Assign(BackupTime);
  Values.Assign(BackupValues);
  BackedUp = false;
}

void TBoneTimelineRotate::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  const std::string Name = "BoneTimeline_rotate_" + Bone->Name;
  const double Setup = Bone->Node->FdRotation->Value().W;
  TSingleList* KeyValue = nullptr;
  TX3DEvent* Out = nullptr;
  if (Curve) {
    auto* N = SpineNewNode<TCubicBezier2DOrientationInterpolatorNode>(Name, BaseUrl);
    N->FdAxis->SetValue(TVector3(0, 0, 1));
    KeyValue = &N->FdKeyValue->Items();
    Out = N->EventValue_changed;
    Node = N;
  } else {
    auto* N = SpineNewNode<TOrientationInterpolator2DNode>(Name, BaseUrl);
    KeyValue = &N->FdKeyValue->Items();
    Out = N->EventValue_changed;
    Node = N;
  }
  TVector4List Points;
  KeyValue->SetCapacity(Values.Count());
  for (int64_t I = 0; I < Values.Count(); ++I) {
    KeyValue->Add(static_cast<float>(Setup + static_cast<double>(Values[I]) * 0.017453292519943295));
    if (Curve) Points.Add(I < Curves.Count() ? Curves[I] : TVector4(0, 0, 1, 1));
  }
  if (Curve) FinishBezierNode(Node, Points);
  TBoneTimeline::BuildNodes(BaseUrl, Duration, Container);
  AddRouteFromTo(Container, Out, Bone->Node->FdRotation->EventIn());
}

}  // namespace tavrel
