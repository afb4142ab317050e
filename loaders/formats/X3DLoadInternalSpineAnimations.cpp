// Spine deform timelines (absolute vertex data per key, built into a CoordinateInterpolator of the
// mesh), the baking of weighted meshes (the skeleton posed at every key and sample time, the
// vertices computed in skeleton space) and the animations: one TimeSensor per animation, routed
// into every node its timelines build.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelCurves.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "loaders/formats/X3DLoadInternalSpineUtils.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h"
#include "x3d/nodes/generated/X3DNodesEventUtilities.h"
#include "x3d/nodes/generated/X3DNodesInterpolation.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesTime.h"

namespace tavrel {

namespace {

// Index of T in the ascending list L, or where it would go (-1 in Found when absent).
int64_t SpineSortedFind(const TSingleList& L, float T, bool& Found) {
  // The returned position is where T can be inserted without breaking the ascending order: for 0,
  // 1, 2 and T = 1.5 it is 2, with Found false. A T past the last item gives L.Count(), so a
  // caller has to test Found before it reads the list at that position.
  const float* Begin = L.begin();
  const float* End = Begin + L.Count();
  const float* P = std::lower_bound(Begin, End, T);
  Found = P != End && *P == T;
  return P - Begin;
}

bool SpineIsSorted(const TSingleList& L) { return std::is_sorted(L.begin(), L.begin() + L.Count()); }

// The eased fraction F of a segment whose easing curve has the control points C, through a
// table of 20 points of the curve.
struct TSpineEasedTable {
  TVector2 Points[20];
  // The points are taken at even steps of the curve parameter, not of X, so their X values are
  // unevenly spaced and Ease has to search for the right interval. C supplies the two inner
  // control points as (X, Y) and (Z, W); the ends are fixed at (0, 0) and (1, 1).
  void Build(const TVector4& C) {
    const TVector2 Control[4] = {TVector2(0, 0), TVector2(C.X, C.Y), TVector2(C.Z, C.W), TVector2(1, 1)};
    for (int32_t J = 0; J < 20; ++J) Points[J] = CubicBezier2D(static_cast<float>(J) / 19, Control);
  }
  // Takes the first table point to the right of F and interpolates linearly from the point before
  // it. For F from 0 up the two X values differ, because F is at least the left one and below the
  // right one, so the division has no zero divisor. An F at or past the last point is returned
  // unchanged.
  float Ease(float F) const {
    for (int32_t J = 1; J < 20; ++J)
      if (F < Points[J].X)
        return Points[J - 1].Y + (Points[J].Y - Points[J - 1].Y) * (F - Points[J - 1].X) / (Points[J].X - Points[J - 1].X);
    return F;
  }
};

// List access shared by the key types of the bone and deform timelines.
template <class T>
int64_t SpineKeysCount(const TStructList<T>& L) {
  return L.Count();
}
template <class T>
void SpineKeysInsert(TStructList<T>& L, int64_t I, const T& V) {
  L.Insert(I, V);
}
template <class T>
const T& SpineKeysAt(const TStructList<T>& L, int64_t I) {
  return L[I];
}
int64_t SpineKeysCount(const std::vector<TDeformVertices>& L) { return static_cast<int64_t>(L.size()); }
void SpineKeysInsert(std::vector<TDeformVertices>& L, int64_t I, const TDeformVertices& V) {
  if (I < 0 || I > SpineKeysCount(L)) RaiseArgumentOutOfRange();
  L.insert(L.begin() + I, V);
}
const TDeformVertices& SpineKeysAt(const std::vector<TDeformVertices>& L, int64_t I) {
  if (I < 0 || I >= SpineKeysCount(L)) RaiseArgumentOutOfRange();
  return L[size_t(I)];
}

float SpineKeyLerp(float A, float B, float F) { return A + (B - A) * F; }
TVector2 SpineKeyLerp(const TVector2& A, const TVector2& B, float F) {
  return TVector2(A.X + (B.X - A.X) * F, A.Y + (B.Y - A.Y) * F);
}
// Both lists must have the same length. That holds for the keys of one deform timeline, since
// Parse starts each of them as a copy of the same Base. The result is a new list, so neither
// source key changes.
TDeformVertices SpineKeyLerp(const TDeformVertices& A, const TDeformVertices& B, float F) {
  auto R = std::make_shared<TSingleList>();
  R->SetCapacity(A->Count());
  for (int64_t I = 0; I < A->Count(); ++I) R->Add((*A)[I] + ((*B)[I] - (*A)[I]) * F);
  return R;
}
float SpineKeyCopy(float V) { return V; }
TVector2 SpineKeyCopy(const TVector2& V) { return V; }
// TDeformVertices is a shared pointer, so returning V would give two keys the same list. The copy
// makes the added key independent of the key it came from.
TDeformVertices SpineKeyCopy(const TDeformVertices& V) { return std::make_shared<TSingleList>(*V); }

// Gives a timeline one key at each of Times that its Time lacks: before the first or after the
// last key a copy of that key (kept in the saved keys too), between keys a value interpolated
// from the saved keys (eased when the timeline has curves) or from its working neighbours.
template <class TList>
void SpineAddMissingKeys(const TSingleList& Times, TSingleList& Time, TSingleList& BackupTime, TList& Values,
                         TList& BackupValues, TVector4List& Curves, bool Curve) {
  TSpineEasedTable Table;
  // Index of the saved segment the table was last built for. Neighbouring times often fall into
  // the same segment, and the 20 points are then reused instead of being computed again for each
  // added key.
  int64_t TablePrev = -1;
  bool Sorted = SpineIsSorted(Time);
  for (int64_t J = 0; J < Times.Count(); ++J) {
    const float T = Times[J];
    if (!Sorted) {
      if (Time.Contains(T)) continue;
      Time.Sort();
      Sorted = true;
    }
    bool Found = false;
    const int64_t C = SpineSortedFind(Time, T, Found);
    if (Found) continue;
    // An added key is a copy of an end key or a blend of two neighbours, so a timeline without
    // values has nothing to derive one from.
    if (SpineKeysCount(Values) == 0) RaiseArgumentOutOfRange();
    // From here on Time is one longer than Values, until the branch chosen below inserts the value
    // at the same position.
    Time.Insert(C, T);
    if (C == 0) {
      // An end key also goes into the saved lists and into Curves. This keeps BackupTime,
      // BackupValues and Curves parallel, and makes the saved keys span the same range as the
      // working ones, which the segment search in the curve branch relies on.
      BackupTime.Insert(0, T);
      const auto V = SpineKeyCopy(SpineKeysAt(Values, 0));
      SpineKeysInsert(Values, 0, V);
      SpineKeysInsert(BackupValues, 0, V);
      // Control points on the diagonal mean a linear segment. The new key and the old first key
      // hold the same value, so the timeline stands still between them.
      Curves.Insert(0, TVector4(0, 0, 1, 1));
    } else if (C == Time.Count() - 1) {
      BackupTime.Add(T);
      const auto V = SpineKeyCopy(SpineKeysAt(Values, SpineKeysCount(Values) - 1));
      SpineKeysInsert(Values, SpineKeysCount(Values), V);
      SpineKeysInsert(BackupValues, SpineKeysCount(BackupValues), V);
      // The former last key now opens a segment between two equal values, so the curve it carries
      // has no effect on the result.
      Curves.Add(TVector4(0, 0, 1, 1));
    } else if (Curve) {
      // Searches the saved segment around T from the end backwards; starting at Count - 2 keeps
      // Prev + 1 a valid index. With saved keys at 0, 1 and 3 and T = 2 it stops at K = 1, so the
      // segment runs from 1 to 3.
      int64_t Prev = 0;
      for (int64_t K = BackupTime.Count() - 2; K >= 0; --K)
        if (BackupTime[K] < T) {
          Prev = K;
          break;
        }
      const int64_t Next = Prev + 1;
      if (Prev != TablePrev) {
        Table.Build(Prev < Curves.Count() ? Curves[Prev] : TVector4(0, 0, 1, 1));
        TablePrev = Prev;
      }
      // Works from the saved keys only. Blending from keys that were themselves inserted would
      // apply the easing again to a part of the segment. For saved times 1 and 3, T = 2 is the
      // fraction 0.5 before easing.
      const float F = Table.Ease((T - BackupTime[Prev]) / (BackupTime[Next] - BackupTime[Prev]));
      SpineKeysInsert(Values, C, SpineKeyLerp(SpineKeysAt(BackupValues, Prev), SpineKeysAt(BackupValues, Next), F));
    } else {
      // Time already holds T at C, so the following key is at C + 1 there, while Values has not
      // grown yet and still has that key at C. For neighbours at 1 and 3, T = 1.5 gives F = 0.25.
      const float F = (T - Time[C - 1]) / (Time[C + 1] - Time[C - 1]);
      SpineKeysInsert(Values, C, SpineKeyLerp(SpineKeysAt(Values, C - 1), SpineKeysAt(Values, C), F));
    }
  }
}

const char* SpineAttachmentClassName(const TAttachment* A) {
  // The first cast that succeeds names the class, so the more specific mesh types have to be
  // tested before TRegionAttachment, whose parsing they extend.
  if (dynamic_cast<const TSkinnedMeshAttachment*>(A)) return "TSkinnedMeshAttachment";
  if (dynamic_cast<const TMeshAttachment*>(A)) return "TMeshAttachment";
  if (dynamic_cast<const TAbstractMeshAttachment*>(A)) return "TAbstractMeshAttachment";
  if (dynamic_cast<const TRegionAttachment*>(A)) return "TRegionAttachment";
  if (dynamic_cast<const TPathAttachment*>(A)) return "TPathAttachment";
  if (dynamic_cast<const TClippingAttachment*>(A)) return "TClippingAttachment";
  return "TAttachment";
}

void SpineRouteFraction(TX3DRootNode* Container, TTimeSensorNode* Sensor, TX3DNode* Node, TX3DEvent* SetFraction) {
  // The sensor's name in front keeps equal timeline names of two animations apart: sensor "walk"
  // and node "DeformTimeline_arm" give "walk_DeformTimeline_arm". The node must therefore be built
  // and the sensor named before this call.
  Node->SetX3DName(Sensor->X3DName() + "_" + Node->X3DName());
  AddRouteFromTo(Container, Sensor->EventFraction_changed, SetFraction);
}

}  // namespace

// Bone timelines: the keys the baking adds and the pose of one key ------------------------------

void TBoneTimelineVector2::AddMissingKeys(const TSingleList& Times) {
  SpineAddMissingKeys(Times, Time, BackupTime, Values, BackupValues, Curves, Curve);
}

// The key is an offset from the setup pose and is added to what the bone holds now. The caller has
// to save the setup pose before and restore it afterwards, or the offsets would pile up from one
// key to the next.
void TBoneTimelineTranslate::ApplyKey(TBone& Target, int64_t I) const {
  Target.X += Values[I].X;
  Target.Y += Values[I].Y;
}

// Scale keys are factors of the setup scale: a setup scale of 2 with a key of 1.5 gives 3, and a
// key of 1 changes nothing.
void TBoneTimelineScale::ApplyKey(TBone& Target, int64_t I) const {
  Target.ScaleX *= Values[I].X;
  Target.ScaleY *= Values[I].Y;
}

void TBoneTimelineRotate::AddMissingKeys(const TSingleList& Times) {
  SpineAddMissingKeys(Times, Time, BackupTime, Values, BackupValues, Curves, Curve);
}

// Adds degrees to the local rotation. As with the other ApplyKey methods the world matrix stays as
// it was until UpdateWorldTransform runs.
void TBoneTimelineRotate::ApplyKey(TBone& Target, int64_t I) const { Target.Rotation += Values[I]; }

// Deform timelines -------------------------------------------------------------------------------

void TDeformTimeline::Parse(const TSpineJson& Json, bool Spine4Format) {
  Curve = false;
  const TMeshAttachment& Mesh = *Attachment;
  // The setup data every key starts from.
  TSingleList Base;
  if (!Mesh.Weights.empty()) {
    const TMeshVertex& Last = Mesh.Weights.back();
    // Weighted data has one XY pair per bone influence, not per vertex, and the last vertex gives
    // the total. Two vertices with 2 and 1 influences have the offsets 0 and 4, so the count is 4
    // + 2 * 1 = 6.
    const int64_t Count = int64_t(Last.DeformOffset) + 2 * static_cast<int64_t>(Last.Bones.size());
    if (Count < 0) RaiseArgumentOutOfRange();
    Base.SetCount(Count);
    for (int64_t I = 0; I < Count; ++I) Base[I] = 0;
    for (const TMeshVertex& V : Mesh.Weights)
      for (size_t K = 0; K < V.Bones.size(); ++K) {
        Base[V.DeformOffset + 2 * int64_t(K)] = V.Bones[K].Position.X;
        Base[V.DeformOffset + 2 * int64_t(K) + 1] = V.Bones[K].Position.Y;
      }
  } else {
    Base.SetCapacity(2 * Mesh.Vertices.Count());
    for (int64_t I = 0; I < Mesh.Vertices.Count(); ++I) {
      Base.Add(Mesh.Vertices[I].X);
      Base.Add(Mesh.Vertices[I].Y);
    }
  }

  std::vector<bool> Stepped;
  for (const TSpineJson& Key : Json) {
    if (!Key.is_object())
      throw EInvalidCast(Format("Spine deform key is a JSON %s, not an object", std::string(Key.type_name())));
    Time.Add(SpineFloat(Key, "time", 0));
    const int64_t Offset = SpineInteger(Key, "offset", 0);
    // A single key with a curve array is enough to switch the whole timeline to eased
    // interpolation.
    if (!Curve) {
      const TSpineJson* C = SpineMember(Key, "curve");
      Curve = C && C->is_array();
    }
    auto Data = std::make_shared<TSingleList>(Base);
    if (const TSpineJson* Offsets = SpineArray(Key, "vertices")) {
      const int64_t Count = static_cast<int64_t>(Offsets->size());
      // Checked whole before anything is read; the lists' own range error.
      if (Count != 0) {
        if (Offset < 0) RaiseArgumentOutOfRange();
        // With 6 numbers of setup data, offset 4 leaves room for 2 values; a third one raises the
        // error instead of writing past the list.
        if (Offset + Count > Data->Count()) RaiseArgumentOutOfRange();
      }
      for (int64_t I = 0; I < Count; ++I) (*Data)[Offset + I] += SpineToFloat((*Offsets)[size_t(I)]);
    }
    Vertices.push_back(std::move(Data));
    Stepped.push_back(SpineKeyStepped(Key));
  }
  MaxTime = Time.Last();
  // Has to come before the stepped keys are handled, because ParseCurves pairs Time with the JSON
  // keys by index and requires equal counts.
  if (Curve) ParseCurves(Json, Spine4Format);
  SpineHoldSteppedKeys(Time, Stepped, Curves, [this](int64_t I) {
    Vertices.insert(Vertices.begin() + I + 1, std::make_shared<TSingleList>(*Vertices[size_t(I)]));
  });
}

void TDeformTimeline::ParseCurves(const TSpineJson& Json, bool Spine4Format) {
  if (!Json.is_array() || static_cast<int64_t>(Json.size()) != Time.Count()) {
    LogWarningNoCategory("Invalid Spine JSON: Curve support requires that timeline JSON count is correct");
    // With the flag off BuildNodes picks the linear interpolator and the baking blends linearly,
    // so the timeline still plays, just without easing.
    Curve = false;
    return;
  }
  for (int64_t I = 0; I + 1 < Time.Count(); ++I) {
    const TSpineJson& Key = Json[size_t(I)];
    if (!Key.is_object()) {
      LogWarningNoCategory("Invalid Spine JSON: Curve support requires that all JSON timeline chldren are object");
      Curve = false;
      return;
    }
    TVector4 C;
    ReadCurveSimple(C, Key, Spine4Format, Time[I], Time[I + 1]);
    Curves.Add(C);
  }
  // The last key opens no segment; this linear entry only fills the list up to the length of Time.
  // Three keys give two curves that were read and this one.
  Curves.Add(TVector4(0, 0, 1, 1));
}

// A second call before RestoreKeys does nothing, so keys added by the baking cannot replace the
// saved ones. Only the shared pointers of the vertex lists are copied, which is enough because the
// baking inserts new lists and leaves the existing ones alone.
void TDeformTimeline::BackupKeys() {
  if (BackedUp) return;
  BackupTime.Assign(Time);
  BackupVertices = Vertices;
  BackedUp = true;
}

// The saved keys can be more than the parsed ones: copies of end keys made by SpineAddMissingKeys
// stay, and so do their entries in Curves, which therefore still match after the restore.
void TDeformTimeline::RestoreKeys() {
  if (!BackedUp) return;
  Time.Assign(BackupTime);
  Vertices = BackupVertices;
  BackedUp = false;
}

// Each branch sets Keys, KeyValue and Out from its own node type, so the loop that writes the keys
// does not depend on which interpolator was created.
void TDeformTimeline::BuildNodes(float Duration, TX3DRootNode* Container) {
  const std::string Name = "DeformTimeline_" + Slot->Name;
  TSingleList* Keys = nullptr;
  TVector3List* KeyValue = nullptr;
  TX3DEvent* Out = nullptr;
  if (Curve) {
    auto* N = SpineNewNode<TCubicBezierCoordinateInterpolatorNode>(Name, std::string());
    Keys = &N->FdKey->Items();
    KeyValue = &N->FdKeyValue->Items();
    Out = N->EventValue_changed;
    Node = N;
  } else {
    auto* N = SpineNewNode<TCoordinateInterpolatorNode>(Name, std::string());
    Keys = &N->FdKey->Items();
    KeyValue = &N->FdKeyValue->Items();
    Out = N->EventValue_changed;
    Node = N;
  }
  for (int64_t I = 0; I < Time.Count(); ++I) {
    // Keys are fractions of the whole animation, not of this timeline: 0.5 s in an animation of 2
    // s becomes 0.25.
    Keys->Add(Time[I] / Duration);
    const TSingleList& Data = *SpineKeysAt(Vertices, I);
    // The points of all keys form one flat list, key after key: 3 keys of 4 vertices give 12
    // points.
    for (int64_t J = 0; J + 1 < Data.Count(); J += 2) KeyValue->Add(TVector3(Data[J], Data[J + 1], 0));
  }
  if (Curve) {
    auto* B = static_cast<TAbstractCubicBezierInterpolatorNode*>(Node);
    B->SetControlPointsFromList(Curves);
    B->OptimizeControlPoints();
  }
  NodeUsedAsChild = true;
  Container->FdChildren->Add(Node);
  // Coord is set when the mesh geometry is built, so the nodes of the skin have to exist before
  // those of the animations. Without it the interpolator is still created but moves nothing.
  if (Attachment->Coord) AddRouteFromTo(Container, Out, Attachment->Coord->FdPoint->EventIn());
}

namespace {

void ReadDeformTimelines(const std::string& SlotName, const TSpineJson& SlotJson, const TSlotList& Slots,
                         const TSkin& CurrentSkin, bool Spine4Format, TDeformTimelineList& Timelines) {
  for (const auto& [AttachmentName, Value] : SlotJson.items()) {
    // The last argument asks for null instead of an exception, so a deform of an unknown
    // attachment costs a warning and the rest is still read.
    TAttachment* Found = CurrentSkin.Attachments.Find(SlotName, AttachmentName, nullptr, true);
    if (!Found) {
      LogWarningFormatNoCategory("Cannot find attachment \"%s\" in slot \"%s\" to animate using deformation",
                                 AttachmentName, SlotName);
      continue;
    }
    auto* Mesh = dynamic_cast<TMeshAttachment*>(Found);
    if (!Mesh) {
      LogWarningFormatNoCategory(
          "Attachment \"%s\" in slot \"%s\" cannot be animated using deformation, as it is not a mesh attachment, it is %s",
          AttachmentName, SlotName, std::string(SpineAttachmentClassName(Found)));
      continue;
    }
    if (!Value.is_array()) {
      LogWarningFormatNoCategory("Attachment \"%s\" in slot \"%s\" cannot be animated: JSON error, expected array",
                                 AttachmentName, SlotName);
      continue;
    }
    auto Timeline = std::make_unique<TDeformTimeline>();
    // Unlike the attachment lookup above, this one throws when the slot does not exist.
    Timeline->Slot = Slots.Find(SlotName);
    Timeline->Attachment = Mesh;
    Timeline->Parse(Value, Spine4Format);
    Timelines.push_back(std::move(Timeline));
  }
}

}  // namespace

// Weighted meshes ----------------------------------------------------------------------------------

void CreateWeightedMeshTimelines(TSpineAnimation& Animation, const TSkin& CurrentSkin) {
  // The bone timelines are shared by all meshes of the animation. Their keys are saved before each
  // mesh and restored after it; otherwise the sample keys added for one mesh would carry over to
  // the next and into the bone interpolators.
  const auto& Items = CurrentSkin.Attachments.Items;
  for (size_t I = 0; I < Items.size(); ++I) {
    auto* Mesh = dynamic_cast<TMeshAttachment*>(Items[I].get());
    if (!Mesh || !Mesh->IsWeightedMesh()) continue;
    for (const auto& B : Animation.BoneTimelines) B->BackupKeys();
    TDeformTimeline* Deform = nullptr;
    for (const auto& D : Animation.DeformTimelines)
      if (D->Attachment->Name == Mesh->Name) {
        Deform = D.get();
        break;
      }
    if (Deform) {
      // The deform goes into the baked vertices, and TSpineAnimation::BuildNodes skips a timeline
      // with this flag, so the same coordinates are not driven by two interpolators.
      Deform->UsedByWeightedMesh = true;
      Deform->BackupKeys();
    }
    // Without a bone timeline and without a deform nothing moves the vertices, and the mesh keeps
    // its setup coordinates.
    if (!Animation.BoneTimelines.empty() || Deform) {
      auto Timeline = std::make_unique<TWeightedMeshTimeline>();
      Timeline->DeformTimeline = Deform;
      // The position in the attachment list serves as the name, which keeps the timelines of
      // equally named meshes apart.
      Timeline->Name = std::to_string(I);
      Timeline->Attachment = Mesh;
      Timeline->BoneTimelines = &Animation.BoneTimelines;
      Timeline->Calculate();
      Animation.WeightedMeshTimelines.push_back(std::move(Timeline));
    }
    for (const auto& B : Animation.BoneTimelines) B->RestoreKeys();
  }
}

void TWeightedMeshTimeline::Calculate() {
  CollectTimes();
  AddMissingKeys();
  ComputeVertices();
}

void TWeightedMeshTimeline::CollectTimes() {
  bool AnyCurve = false;
  std::vector<float> All;
  for (const auto& B : *BoneTimelines) {
    All.insert(All.end(), B->Time.begin(), B->Time.begin() + B->Time.Count());
    AnyCurve = AnyCurve || B->Curve;
  }
  if (DeformTimeline) {
    const TSingleList& D = DeformTimeline->Time;
    All.insert(All.end(), D.begin(), D.begin() + D.Count());
    AnyCurve = AnyCurve || DeformTimeline->Curve;
  }
  std::sort(All.begin(), All.end());
  All.erase(std::unique(All.begin(), All.end()), All.end());
  Time.AssignArray(All);
  Time.Sort();
  // With resting bones and a linear deform the skinned vertices move in straight lines between the
  // keys, so the key times alone are exact. Turning bones swing vertices along arcs and curves
  // ease them, and linear interpolation between distant keys would miss both, hence the samples.
  if ((BoneTimelines->empty() && !AnyCurve) || Time.Count() == 0) return;

  // Samples every 0.15 s, skipping those closer than that to a key or an earlier sample. The
  // keys are searched in the sorted copy; the samples grow, so the last one is the nearest.
  const TSingleList Keys(Time);
  TSingleList Samples;
  const float Last = Time.Last();
  float T = 0;
  int32_t Tried = 0;
  // The float nearest to 0.15 is slightly above the double 0.15, so times 0 and 0.15 do not count
  // as near and a sample one step after a key at 0 is kept.
  auto Near = [](float A, float B) { return std::abs(double(float(A - B))) < 0.15; };
  while (Last > T) {
    // Counts the steps tried, not the samples kept, so it limits the loop even when most steps are
    // skipped.
    if (Tried == MaxSamples) {
      LogWarningFormat("Spine", "Weighted mesh animation too long to sample, stopped after %d samples at time %g",
                       MaxSamples, double(T));
      break;
    }
    ++Tried;
    bool Found = false;
    const int64_t P = SpineSortedFind(Keys, T, Found);
    // In a sorted list the nearest key is at P or just before it. Keys at 0 and 0.5 give samples
    // at 0.15 and 0.3; 0.45 is dropped for being only 0.05 away from the key at 0.5.
    bool Close = Found || (P < Keys.Count() && Near(Keys[P], T)) || (P > 0 && Near(Keys[P - 1], T)) ||
                 (Samples.Count() != 0 && Near(Samples.Last(), T));
    if (!Close) Samples.Add(T);
    const float NextT = static_cast<float>(double(T) + 0.15);
    if (NextT == T) break;  // too far from 0 for the step to count
    T = NextT;
  }
  Time.AddList(Samples);
  Time.Sort();
}

void TWeightedMeshTimeline::AddMissingKeys() {
  // The keys must have been backed up before this, because eased values are computed from the
  // saved keys and copies of end keys are written to them.
  for (const auto& B : *BoneTimelines) B->AddMissingKeys(Time);
  if (DeformTimeline)
    SpineAddMissingKeys(Time, DeformTimeline->Time, DeformTimeline->BackupTime, DeformTimeline->Vertices,
                        DeformTimeline->BackupVertices, DeformTimeline->Curves, DeformTimeline->Curve);
}

// For each time the bones are posed, their matrices copied and the bones put back; each vertex is
// then the weighted sum of its local positions transformed by its bones. The skeleton is changed
// only in between and ends in its setup pose.
void TWeightedMeshTimeline::ComputeVertices() {
  // Each bone of an influence and its ancestors, parents first, with the timelines that pose it.
  // Posing all of them once per time gives every influence the world transform it would get from
  // posing its own chain.
  struct TPosedBone {
    TBone* Bone;
    std::vector<const TBoneTimeline*> Timelines;
    std::array<float, 4> Matrix;
    TVector2 Position;
  };
  std::vector<TPosedBone> Posed;
  std::unordered_map<const TBone*, size_t> Index;
  std::vector<TBone*> Chain;
  for (const TMeshVertex& V : Attachment->Weights)
    for (const TMeshVertexBone& Influence : V.Bones) {
      Chain.clear();
      // Climbs from the bone until it meets one that is listed already. For a chain root, arm,
      // hand an influence of hand collects hand, arm, root, which the reversed loop appends as
      // root, arm, hand; a later influence of arm adds nothing.
      for (TBone* B = Influence.Bone; B && !Index.count(B); B = B->Parent) Chain.push_back(B);
      for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
        Index.emplace(*It, Posed.size());
        TPosedBone P{*It, {}, {}, TVector2(0, 0)};
        for (const auto& T : *BoneTimelines)
          if (T->Bone->Name == (*It)->Name) P.Timelines.push_back(T.get());
        Posed.push_back(std::move(P));
      }
    }
  // Flat list in the same vertex and influence order as the loops below, which step through it
  // with one running counter. It spares a map lookup per influence at each time.
  std::vector<size_t> InfluenceBone;
  for (const TMeshVertex& V : Attachment->Weights)
    for (const TMeshVertexBone& Influence : V.Bones) InfluenceBone.push_back(Index.at(Influence.Bone));

  const int64_t VertexCount = static_cast<int64_t>(Attachment->Weights.size());
  Vertices.reserve(size_t(Time.Count()));
  for (int64_t I = 0; I < Time.Count(); ++I) {
    for (TPosedBone& P : Posed) {
      P.Bone->SaveSetupPose();
      for (const TBoneTimeline* T : P.Timelines) T->ApplyKey(*P.Bone, I);
      // Reads the matrix of the parent, which is already posed for this time because parents come
      // first in Posed.
      P.Bone->UpdateWorldTransform();
      P.Matrix = P.Bone->Matrix;
      P.Position = P.Bone->WorldPosition;
    }
    // This has to be a second pass. Restoring a bone right after posing it would make its children
    // compute their transforms from the setup pose of the parent.
    for (TPosedBone& P : Posed) {
      P.Bone->RestoreSetupPose();
      P.Bone->UpdateWorldTransform();
    }
    const TSingleList* Deform = nullptr;
    if (DeformTimeline) Deform = SpineKeysAt(DeformTimeline->Vertices, I).get();

    TSingleList Result;
    Result.SetCount(2 * VertexCount);
    size_t Influence = 0;
    for (int64_t V = 0; V < VertexCount; ++V) {
      const TMeshVertex& Vertex = Attachment->Weights[size_t(V)];
      float X = 0, Y = 0;
      for (size_t K = 0; K < Vertex.Bones.size(); ++K, ++Influence) {
        const TMeshVertexBone& B = Vertex.Bones[K];
        // The deform lists hold complete local positions, setup plus offset, so they replace
        // B.Position instead of being added to it. The index follows the layout that
        // TDeformTimeline::Parse builds.
        const TVector2 Local = Deform ? TVector2((*Deform)[Vertex.DeformOffset + 2 * int64_t(K)],
                                                 (*Deform)[Vertex.DeformOffset + 2 * int64_t(K) + 1])
                                      : B.Position;
        const TPosedBone& P = Posed[InfluenceBone[Influence]];
        const float WX = P.Matrix[0] * Local.X + P.Matrix[1] * Local.Y + P.Position.X;
        const float WY = P.Matrix[2] * Local.X + P.Matrix[3] * Local.Y + P.Position.Y;
        // The weights are used as read, without normalising: world X values of 10 and 20 with
        // weights 0.75 and 0.25 add up to 12.5.
        X += B.Weight * WX;
        Y += B.Weight * WY;
      }
      Result[2 * V] = X;
      Result[2 * V + 1] = Y;
    }
    Vertices.push_back(std::move(Result));
  }
}

// A linear interpolator is enough even if the source timelines have curves, because the easing is
// already contained in the sampled vertices.
void TWeightedMeshTimeline::BuildNodes(float Duration, TX3DRootNode* Container) {
  Node = SpineNewNode<TCoordinateInterpolatorNode>("WeightedMeshTimeline_" + Name, std::string());
  TSingleList& Keys = Node->FdKey->Items();
  TVector3List& KeyValue = Node->FdKeyValue->Items();
  Keys.SetCapacity(Time.Count());
  for (int64_t I = 0; I < Time.Count(); ++I) {
    Keys.Add(Time[I] / Duration);
    const TSingleList& Data = Vertices[size_t(I)];
    for (int64_t J = 0; J + 1 < Data.Count(); J += 2) KeyValue.Add(TVector3(Data[J], Data[J + 1], 0));
  }
  NodeUsedAsChild = true;
  Container->FdChildren->Add(Node);
  if (Attachment->Coord) AddRouteFromTo(Container, Node->EventValue_changed, Attachment->Coord->FdPoint->EventIn());
}

// Animations --------------------------------------------------------------------------------------

TSpineAnimation::~TSpineAnimation() {
  // Once BuildNodes has added the sensor to the container, the graph keeps it and the pointer is
  // merely dropped. Otherwise it is freed here if nothing else uses it.
  if (NodeUsedAsChild)
    TimeSensor = nullptr;
  else
    FreeIfUnusedAndNil(TimeSensor);
}

void TSpineAnimation::Parse(const TSpineJson& Json, const TBoneList& Bones, const TSlotList& Slots,
                            const TSkin& CurrentSkin, bool Spine4Format) {
  if (const TSpineJson* BonesJson = SpineObject(Json, "bones"))
    for (const auto& [BoneName, Value] : BonesJson->items()) {
      if (!Value.is_object()) continue;
      // Throws for an unknown name, even if the entry turns out to contain no timelines.
      TBone* Bone = Bones.Find(BoneName);
      auto Read = [&](const char* Member, std::unique_ptr<TBoneTimeline> Timeline) {
        const TSpineJson* Keys = SpineArray(Value, Member);
        if (!Keys) return;
        Timeline->Bone = Bone;
        Timeline->Parse(*Keys, Spine4Format);
        // A timeline without effect is dropped here, so it builds no nodes and does not count in
        // Duration().
        if (Timeline->HasEffect()) BoneTimelines.push_back(std::move(Timeline));
      };
      Read("translate", std::make_unique<TBoneTimelineTranslate>());
      Read("scale", std::make_unique<TBoneTimelineScale>());
      Read("rotate", std::make_unique<TBoneTimelineRotate>());
    }

  if (const TSpineJson* SlotsJson = SpineObject(Json, "slots"))
    for (const auto& [SlotName, Value] : SlotsJson->items()) {
      if (!Value.is_object()) continue;
      TSlot* Slot = Slots.Find(SlotName);
      if (const TSpineJson* Keys = SpineArray(Value, "attachment")) {
        auto Timeline = std::make_unique<TSlotTimelineAttachment>();
        Timeline->Slot = Slot;
        Timeline->Parse(*Keys, Spine4Format);
        SlotTimelines.push_back(std::move(Timeline));
      }
      const TSpineJson* Colors = SpineArray(Value, "color");
      if (!Colors) Colors = SpineArray(Value, "rgba");
      if (Colors) {
        auto Timeline = std::make_unique<TSlotTimelineColor>();
        Timeline->Slot = Slot;
        Timeline->Parse(*Colors, Spine4Format);
        SlotTimelines.push_back(std::move(Timeline));
      }
    }

  const TSpineJson* DrawOrder = SpineArray(Json, "draworder");
  if (!DrawOrder) DrawOrder = SpineArray(Json, "drawOrder");
  if (DrawOrder) DrawOrderTimelines.Parse(*DrawOrder, Slots);

  // Deforms are grouped by skin, and only the group named like the current skin is read.
  if (const TSpineJson* Deform = SpineObject(Json, "deform"))
    if (const TSpineJson* SkinDeform = SpineMember(*Deform, CurrentSkin.Name)) {
      if (!SkinDeform->is_object())
        throw EInvalidCast(Format("Spine deform of skin \"%s\" is a JSON %s, not an object", CurrentSkin.Name,
                                  std::string(SkinDeform->type_name())));
      for (const auto& [SlotName, Value] : SkinDeform->items())
        if (Value.is_object())
          ReadDeformTimelines(SlotName, Value, Slots, CurrentSkin, Spine4Format, DeformTimelines);
    }

  // Comes last because the baking needs the finished bone and deform timelines.
  CreateWeightedMeshTimelines(*this, CurrentSkin);
}

// Weighted meshes need not be counted: their times are merged from bone and deform keys, and the
// samples lie before the last of those.
float TSpineAnimation::Duration() const {
  float Result = 0;
  for (const auto& T : BoneTimelines) Result = std::max(Result, T->MaxTime);
  for (const auto& T : SlotTimelines) Result = std::max(Result, T->MaxTime);
  for (const auto& T : DeformTimelines) Result = std::max(Result, T->MaxTime);
  Result = std::max(Result, DrawOrderTimelines.MaxTime);
  // Key times are divided by this value, so an animation without any length gets 1 second instead
  // of 0.
  return Result > 0 ? Result : 1.0f;
}

void TSpineAnimation::BuildNodes(const std::string& BaseUrl, TX3DRootNode* Container) {
  TimeSensor = SpineNewNode<TTimeSensorNode>(Name, BaseUrl);
  // The sensor's cycle and the key fractions of all interpolators use this one value; different
  // values would shift the timelines against each other.
  const float D = Duration();
  TimeSensor->FdCycleInterval->SetValue(D);
  NodeUsedAsChild = true;
  Container->FdChildren->Add(TimeSensor);
  for (const auto& T : BoneTimelines) {
    T->BuildNodes(BaseUrl, D, Container);
    SpineRouteFraction(Container, TimeSensor, T->Node, T->Node->EventSet_fraction);
  }
  for (const auto& T : SlotTimelines) {
    T->BuildNodes(BaseUrl, D, Container);
    SpineRouteFraction(Container, TimeSensor, T->FirstNode.Node, T->FirstNode.EventSet_fraction);
    if (T->HasSecondNode) SpineRouteFraction(Container, TimeSensor, T->SecondNode.Node, T->SecondNode.EventSet_fraction);
  }
  for (const auto& T : DrawOrderTimelines.Items) {
    T->BuildNodes(BaseUrl, DrawOrderTimelines.Time, D, Container);
    SpineRouteFraction(Container, TimeSensor, T->Node, T->Node->EventSet_fraction);
  }
  for (const auto& T : DeformTimelines) {
    if (T->UsedByWeightedMesh) continue;
    T->BuildNodes(D, Container);
    SpineRouteFraction(Container, TimeSensor, T->Node, T->Node->EventSet_fraction);
  }
  for (const auto& T : WeightedMeshTimelines) {
    T->BuildNodes(D, Container);
    SpineRouteFraction(Container, TimeSensor, T->Node, T->Node->EventSet_fraction);
  }
}

void TSpineAnimationList::Parse(const TSpineJson& Json, const TBoneList& Bones, const TSlotList& Slots,
                                const TSkin& CurrentSkin, bool Spine4Format) {
  const TSpineJson* Animations = SpineObject(Json, "animations");
  if (!Animations) return;
  for (const auto& [Name, Value] : Animations->items()) {
    if (!Value.is_object()) continue;
    Items.push_back(std::make_unique<TSpineAnimation>());
    Items.back()->Name = Name;
    Items.back()->Parse(Value, Bones, Slots, CurrentSkin, Spine4Format);
  }
}

void TSpineAnimationList::BuildNodes(const std::string& BaseUrl, TX3DRootNode* Root) {
  for (const auto& A : Items) A->BuildNodes(BaseUrl, Root);
}

void TSpineAnimationList::ExportAnimations(TX3DRootNode* Root) const {
  // The sensors exist only after BuildNodes; an animation without one is left out.
  for (const auto& A : Items)
    if (A->TimeSensor) Root->ExportNode(A->TimeSensor);
}

}  // namespace tavrel
