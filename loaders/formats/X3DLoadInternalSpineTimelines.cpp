// Spine timelines: bone translate, scale and rotate keys relative to the setup pose, built into
// (cubic Bezier or linear) interpolators routed into the bones; slot attachment and colour keys,
// built into a sequencer and interpolators routed into the slot's Switch and materials; and the
// draw-order keys, one stepped interpolator per moved slot routed into its depth.

#include <algorithm>
#include <map>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelColors.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "loaders/formats/X3DLoadInternalSpine.h"
#include "loaders/formats/X3DLoadInternalSpineUtils.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesEventUtilities.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesInterpolation.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace tavrel {

// Collects one time, one value and one stepped flag per object key, then runs the curve pass and
// the hold pass over the finished lists. The order matters: curves need the value of the following
// key, and they pair Json entries with Time by index, which holds only until keys are inserted.
// Json that is not an array leaves the timeline empty.
void TBoneTimeline::Parse(const TSpineJson& Json, bool Spine4Format) {
  Curve = false;
  if (!Json.is_array()) return;
  std::vector<bool> Stepped;
  for (const TSpineJson& Key : Json) {
    if (!Key.is_object()) continue;
    const float T = SpineFloat(Key, "time", 0);
    // Equal neighbouring times pass; only a step backwards throws. A missing time reads as 0, so
    // such a key is accepted at the start but throws after a key with a positive time.
    if (Time.Count() != 0 && Time.Last() > T) throw ESpineReadError("Timeline must have increasing time values");
    Time.Add(T);
    // Times never decrease, so the last key read leaves the largest time here.
    MaxTime = T;
    // A single key with an array curve switches the whole timeline to Bezier. Curves of any other
    // kind do not set the flag.
    if (!Curve) {
      const TSpineJson* C = SpineMember(Key, "curve");
      Curve = C && C->is_array();
    }
    Stepped.push_back(SpineKeyStepped(Key));
    ParseSingleValue(Key);
  }
  if (Curve) ParseCurves(Json, Spine4Format);
  // Runs even without Bezier curves, because stepped keys matter for linear timelines too. The
  // callback lets each subclass extend its own value list, keeping it in step with Time.
  SpineHoldSteppedKeys(Time, Stepped, Curves, [this](int64_t I) { InsertHeldKey(I); });
}

// Shared last part of the subclass versions. They must have set Node first, because this fills its
// key list and hands it to Container. Duration must not be zero, since it divides each time.
void TBoneTimeline::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  (void)BaseUrl;
  TSingleList& Keys = Node->FdKey->Items();
  Keys.Clear();
  Keys.SetCapacity(Time.Count());
  // Keys are fractions of the animation: a key at 0.5 s in a 2 s animation becomes 0.25.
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

// Only for nodes created while Curve was true: the static_cast is unchecked, and a linear node
// here would be undefined behaviour. The control points have to be set before they can be
// optimized.
void FinishBezierNode(TAbstractInterpolatorNode* Node, const TVector4List& Curves) {
  auto* B = static_cast<TAbstractCubicBezierInterpolatorNode*>(Node);
  B->SetControlPointsFromList(Curves);
  B->OptimizeControlPoints();
}

}  // namespace

// Reads one set of control points per pair of neighbouring keys, with X and Y as the two curve
// channels. Any failure clears Curve, which makes BuildNodes fall back to the linear interpolator
// while keeping the keys.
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
  // No segment follows the last key, so it gets a straight-line filler. Three keys give two curves
  // read from Json plus this one, matching the key count.
  Curves.Add(TVector4(0, 0, 1, 1));
}

// Keeps the first snapshot: repeated calls before RestoreKeys do nothing, so edited keys cannot
// overwrite the saved ones.
void TBoneTimelineVector2::BackupKeys() {
  if (BackedUp) return;
  BackupTime.Assign(Time);
  BackupValues.Assign(Values);
  BackedUp = true;
}

// Does nothing without a snapshot. Clearing the flag afterwards lets the next BackupKeys take a
// new one.
void TBoneTimelineVector2::RestoreKeys() {
  if (!BackedUp) return;
  Time.Assign(BackupTime);
  Values.Assign(BackupValues);
  BackedUp = false;
}

void TBoneTimelineTranslate::ParseSingleValue(const TSpineJson& Key) {
  // Values are offsets from the setup position, so a missing coordinate means no shift on that
  // axis.
  Values.Add(TVector2(SpineFloat(Key, "x", 0), SpineFloat(Key, "y", 0)));
}

// Compares exactly with zero, the neutral offset. A timeline without keys also reports no effect.
bool TBoneTimelineTranslate::HasEffect() const {
  for (int64_t I = 0; I < Values.Count(); ++I)
    if (Values[I].X != 0 || Values[I].Y != 0) return true;
  return false;
}

void TBoneTimelineTranslate::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  TVector3List* KeyValue = nullptr;
  Node = NewBoneVectorInterpolator<TPositionInterpolatorNode, TCubicBezierPositionInterpolatorNode>(
      *this, "BoneTimeline_translate_" + Bone->Name, BaseUrl, KeyValue);
  // The setup pose is read from the bone's node at this moment, so the node must still hold it
  // when this runs. With a setup X of 10, a key X of 5 gives 15.
  const TVector3 Setup = Bone->Node->FdTranslation->Value();
  KeyValue->SetCapacity(Values.Count());
  for (int64_t I = 0; I < Values.Count(); ++I)
    KeyValue->Add(TVector3(Setup.X + Values[I].X, Setup.Y + Values[I].Y, 0));
  if (Curve) FinishBezierNode(Node, Curves);
  TBoneTimeline::BuildNodes(BaseUrl, Duration, Container);
  // The two node classes are cast separately to reach their output event; the test must match the
  // one that chose the class above.
  TX3DEvent* Out = Curve ? static_cast<TCubicBezierPositionInterpolatorNode*>(Node)->EventValue_changed
                         : static_cast<TPositionInterpolatorNode*>(Node)->EventValue_changed;
  AddRouteFromTo(Container, Out, Bone->Node->FdTranslation->EventIn());
}

void TBoneTimelineScale::ParseSingleValue(const TSpineJson& Key) {
  // Scale keys are factors, so a missing coordinate defaults to 1 rather than 0, which would
  // collapse the bone on that axis.
  Values.Add(TVector2(SpineFloat(Key, "x", 1), SpineFloat(Key, "y", 1)));
}

// The neutral value here is 1 on both axes, unlike the zero used for translation and rotation.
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
  // Keys multiply the setup scale: a setup X of 2 with a key X of 1.5 gives 3. Z stays at 1.
  for (int64_t I = 0; I < Values.Count(); ++I)
    KeyValue->Add(TVector3(Setup.X * Values[I].X, Setup.Y * Values[I].Y, 1));
  if (Curve) FinishBezierNode(Node, Curves);
  TBoneTimeline::BuildNodes(BaseUrl, Duration, Container);
  TX3DEvent* Out = Curve ? static_cast<TCubicBezierPositionInterpolatorNode*>(Node)->EventValue_changed
                         : static_cast<TPositionInterpolatorNode*>(Node)->EventValue_changed;
  AddRouteFromTo(Container, Out, Bone->Node->FdScale->EventIn());
}

void TBoneTimelineRotate::ParseSingleValue(const TSpineJson& Key) {
  // The angle may be stored under either name; "angle" wins when both are present, and with
  // neither the key means no rotation.
  Values.Add(SpineMember(Key, "angle") ? SpineFloat(Key, "angle", 0) : SpineFloat(Key, "value", 0));
}

bool TBoneTimelineRotate::HasEffect() const {
  for (int64_t I = 0; I < Values.Count(); ++I)
    if (Values[I] != 0) return true;
  return false;
}

// Works like the two-axis version, but with the angle as the single curve channel.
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
  // In an X3D rotation, W is the angle in radians. Only that is taken from the setup pose, as keys
  // turn the bone in the XY plane.
  const double Setup = Bone->Node->FdRotation->Value().W;
  TSingleList* KeyValue = nullptr;
  TX3DEvent* Out = nullptr;
  if (Curve) {
    auto* N = SpineNewNode<TCubicBezier2DOrientationInterpolatorNode>(Name, BaseUrl);
    // The Bezier node is given Z as its rotation axis, so its angles turn the bone within the XY
    // plane.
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
    // Key angles are in degrees and are converted to radians before being added: 90 becomes about
    // 1.5708. The sum is done in double and narrowed once at the end.
    KeyValue->Add(static_cast<float>(Setup + static_cast<double>(Values[I]) * 0.017453292519943295));
    // Builds exactly one control point set per value, filling any shortfall with a straight line,
    // so the node's two lists have equal length.
    if (Curve) Points.Add(I < Curves.Count() ? Curves[I] : TVector4(0, 0, 1, 1));
  }
  if (Curve) FinishBezierNode(Node, Points);
  TBoneTimeline::BuildNodes(BaseUrl, Duration, Container);
  AddRouteFromTo(Container, Out, Bone->Node->FdRotation->EventIn());
}

// Slot timelines ------------------------------------------------------------------------------------

void TSlotTimeline::Parse(const TSpineJson& Json, bool Spine4Format) {
  Curve = false;
  if (!Json.is_array()) return;
  std::vector<bool> Stepped;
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
    Stepped.push_back(SpineKeyStepped(Key));
    ParseSingleValue(Key);
  }
  if (Curve) ParseCurves(Json, Spine4Format);
  // Must come after ParseCurves, since inserted keys have no entry in Json and would break the
  // index match.
  HoldSteppedKeys(Stepped);
}

// Writes the same key fractions to one or two nodes. The subclass must fill FirstNode, and
// SecondNode together with HasSecondNode, before calling this.
void TSlotTimeline::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  (void)BaseUrl;
  TSlotTimelineNode* Groups[2] = {&FirstNode, HasSecondNode ? &SecondNode : nullptr};
  for (TSlotTimelineNode* G : Groups) {
    if (!G) continue;
    TSingleList& Keys = G->FdKey->Items();
    Keys.Clear();
    Keys.SetCapacity(Time.Count());
    for (int64_t I = 0; I < Time.Count(); ++I) Keys.Add(Time[I] / Duration);
    G->NodeUsedAsChild = true;
    Container->FdChildren->Add(G->Node);
  }
}

void TSlotTimelineAttachment::ParseSingleValue(const TSpineJson& Key) {
  const std::string Name = SpineString(Key, "name", std::string());
  // The name goes to the slot as well as to this timeline, because BuildNodes later looks up each
  // key's name in the slot's list. Repeated names are appended as they come.
  Slot->AttachmentNames.push_back(Name);
  AttachmentNames.push_back(Name);
}

void TSlotTimelineAttachment::ParseCurves(const TSpineJson& Json, bool Spine4Format) {
  (void)Json;
  (void)Spine4Format;
  // Attachments are switched, not blended, so a curve only causes a warning and the keys that were
  // read stay in use.
  LogWarningNoCategory("Invalid Spine JSON: Curve interpolation for slot attachments animation is not possible");
}

// Turns each key's name into its position in the slot's list, which drives whichChoice. The order
// of that list must therefore agree with the order of the Switch children.
void TSlotTimelineAttachment::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  auto* N = SpineNewNode<TIntegerSequencerNode>("SlotTimeline_attachment_" + Slot->Name, BaseUrl);
  N->FdForceContinuousValue_changed->SetValue(true);
  TInt32List& KeyValue = N->FdKeyValue->Items();
  KeyValue.SetCapacity(static_cast<int64_t>(AttachmentNames.size()));
  for (const std::string& Name : AttachmentNames) {
    // Stays -1 when the name is not found, and an X3D Switch with whichChoice -1 shows no child.
    int32_t Index = -1;
    for (size_t I = 0; I < Slot->AttachmentNames.size(); ++I)
      if (SameText(Slot->AttachmentNames[I], Name)) {
        Index = static_cast<int32_t>(I);
        // The first match wins, so repeated names all resolve to one index: with names a, b, b, a
        // key for b gives 1.
        break;
      }
    KeyValue.Add(Index);
  }
  FirstNode.EventSet_fraction = N->EventSet_fraction;
  FirstNode.FdKey = N->FdKey;
  FirstNode.Node = N;
  TSlotTimeline::BuildNodes(BaseUrl, Duration, Container);
  AddRouteFromTo(Container, N->EventValue_changed, Slot->SwitchNode->FdWhichChoice->EventIn());
}

void TSlotTimelineColor::ParseSingleValue(const TSpineJson& Key) {
  // A key without a colour counts as opaque white.
  Colors.Add(HexToColor(SpineString(Key, "color", "ffffffff")));
}

void TSlotTimelineColor::ParseCurves(const TSpineJson& Json, bool Spine4Format) {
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
    // All four colour channels take part, so the colours are passed whole, alpha included.
    ReadCurve(C, "slot(color)", Key, Spine4Format, 4, Time[I], Time[I + 1], Colors[I], Colors[I + 1]);
    Curves.Add(C);
  }
  Curves.Add(TVector4(0, 0, 1, 1));
}

void TSlotTimelineColor::HoldSteppedKeys(const std::vector<bool>& Stepped) {
  SpineHoldSteppedKeys(Time, Stepped, Curves, [this](int64_t I) { Colors.Insert(I + 1, Colors[I]); });
}

// Splits each colour between two nodes, because X3D materials keep colour and transparency in
// separate fields. Both lists get one entry per colour and share the times written by the base
// method.
void TSlotTimelineColor::BuildNodes(const std::string& BaseUrl, float Duration, TX3DRootNode* Container) {
  auto* ColorNode = SpineNewNode<TColorInterpolatorNode>("SlotTimeline_color_" + Slot->Name, BaseUrl);
  auto* AlphaNode = SpineNewNode<TScalarInterpolatorNode>("SlotTimeline_alpha_" + Slot->Name, BaseUrl);
  TVector3List& Rgb = ColorNode->FdKeyValue->Items();
  TSingleList& Transparency = AlphaNode->FdKeyValue->Items();
  Rgb.SetCapacity(Colors.Count());
  Transparency.SetCapacity(Colors.Count());
  for (int64_t I = 0; I < Colors.Count(); ++I) {
    Rgb.Add(TVector3(Colors[I].X, Colors[I].Y, Colors[I].Z));
    // Transparency is the inverse of alpha: an alpha of 0.25 becomes 0.75.
    Transparency.Add(1 - Colors[I].W);
  }
  FirstNode.EventSet_fraction = ColorNode->EventSet_fraction;
  FirstNode.FdKey = ColorNode->FdKey;
  FirstNode.Node = ColorNode;
  SecondNode.EventSet_fraction = AlphaNode->EventSet_fraction;
  SecondNode.FdKey = AlphaNode->FdKey;
  SecondNode.Node = AlphaNode;
  HasSecondNode = true;
  TSlotTimeline::BuildNodes(BaseUrl, Duration, Container);
  // One pair of interpolators feeds each of the slot's materials, so they change together.
  // Materials added to the slot after this point get no route.
  for (TUnlitMaterialNode* Material : Slot->Materials) {
    AddRouteFromTo(Container, ColorNode->EventValue_changed, Material->FdEmissiveColor->EventIn());
    AddRouteFromTo(Container, AlphaNode->EventValue_changed, Material->FdTransparency->EventIn());
  }
}

// Draw order --------------------------------------------------------------------------------------

TDrawOrderTimeline* TDrawOrderTimelineList::FindBySlot(const TSlot* Slot) const {
  for (const auto& T : Items)
    if (T->Slot == Slot) return T.get();
  return nullptr;
}

namespace {

// Spreads each run of moved slots evenly between the setup orders of the unmoved slots around it.
void ComputeDrawOrder(const TSlotList& Slots, const std::map<int32_t, TSlot*>& IndexToSlot,
                      std::vector<std::pair<TSlot*, float>>& SlotToOrder) {
  const int32_t N = Slots.Count();
  std::vector<TSlot*> NewOrder(size_t(N), nullptr);
  // Places still null after this belong to unmoved slots, which fill them in their setup sequence.
  // The index is not checked here, so the caller must have kept it within 0 to N - 1.
  for (const auto& [Index, Slot] : IndexToSlot) NewOrder[size_t(Index)] = Slot;
  std::vector<TSlot*> Unmoved;
  Unmoved.reserve(size_t(N));
  for (TSlot* S : Slots.Items) {
    bool Moved = false;
    for (const auto& [Index, Slot] : IndexToSlot)
      if (Slot == S) Moved = true;
    if (!Moved) Unmoved.push_back(S);
  }
  // Prev starts at -1 and Next falls back to N, so runs at the very front or back still have a
  // bound on both sides.
  int32_t I = 0, Prev = -1;
  size_t J = 0;
  while (I < N) {
    while (I < N && !NewOrder[size_t(I)]) {
      // A place left empty (an index given up by a replaced entry) has no unmoved slot to take.
      if (J < Unmoved.size()) Prev = Unmoved[J]->DrawOrder;
      ++J;
      ++I;
    }
    const int32_t Start = I;
    while (I < N && NewOrder[size_t(I)]) ++I;
    const int32_t Next = J < Unmoved.size() ? Unmoved[J]->DrawOrder : N;
    for (int32_t K = Start; K < I; ++K) {
      // Dividing by the run length plus one keeps each value strictly between Prev and Next
      // whenever Next is the larger.
      const float V = static_cast<float>(Prev + double(Next - Prev) * double(K - Start + 1) / double(I - Start + 1));
      TSlot* S = NewOrder[size_t(K)];
      bool Found = false;
      // A slot placed at two indices keeps a single entry, and the later place overwrites the
      // earlier value.
      for (auto& E : SlotToOrder)
        if (E.first == S) {
          E.second = V;
          Found = true;
        }
      if (!Found) SlotToOrder.emplace_back(S, V);
    }
  }
}

}  // namespace

// Works in two passes. The first creates a timeline for each slot named in any offset; the second
// adds one value per key to each of them. Knowing all slots beforehand lets a slot that first
// moves at the third key still get setup values for the first two.
void TDrawOrderTimelineList::Parse(const TSpineJson& Json, const TSlotList& Slots) {
  if (!Json.is_array()) return;
  for (const TSpineJson& Key : Json) {
    const TSpineJson* Offsets = SpineArray(Key, "offsets");
    if (!Offsets) continue;
    for (const TSpineJson& E : *Offsets) {
      if (!E.is_object()) continue;
      TSlot* S = Slots.Find(SpineString(E, "slot", std::string()));
      if (!FindBySlot(S)) {
        Items.push_back(std::make_unique<TDrawOrderTimeline>());
        Items.back()->Slot = S;
      }
    }
  }

  std::map<int32_t, TSlot*> IndexToSlot;
  std::vector<std::pair<TSlot*, float>> SlotToOrder;
  for (const TSpineJson& Key : Json) {
    if (!Key.is_object()) continue;
    const float T = SpineFloat(Key, "time", 0);
    if (Time.Count() != 0 && Time.Last() > T) throw ESpineReadError("Timeline must have increasing time values");
    Time.Add(T);
    MaxTime = T;
    // Offsets are relative to the setup order, not to the previous key, so each key starts from
    // nothing. A key without offsets returns all timelines to setup order.
    IndexToSlot.clear();
    SlotToOrder.clear();
    if (const TSpineJson* Offsets = SpineArray(Key, "offsets")) {
      for (const TSpineJson& E : *Offsets) {
        if (!E.is_object())
          throw EInvalidCast(Format("Spine draworder offset is a JSON %s, not an object", std::string(E.type_name())));
        TSlot* S = Slots.Find(SpineString(E, "slot", std::string()));
        // The sum is made in 64 bits so a huge offset cannot overflow before the range check. Draw
        // order 3 with offset -2 gives place 1.
        const int64_t NewIndex = int64_t(SpineInteger(E, "offset", 0)) + S->DrawOrder;
        if (NewIndex < 0 || NewIndex >= Slots.Count()) {
          LogWarningFormat("Spine",
                           "Animated draworder offset incorrect, goes outside draw order range: slot \"%s\" with draw order %d",
                           S->Name, NewIndex);
          // A dropped offset leaves the slot unmoved for this key, so it receives its setup order
          // below unless another entry places it.
          continue;
        }
        const auto Taken = IndexToSlot.find(int32_t(NewIndex));
        if (Taken != IndexToSlot.end())
          LogWarningFormat("Spine",
                           "Animated draworder offset incorrect, multiple slots try to take the same draw order: \"%s\" and \"%s\"",
                           Taken->second->Name, S->Name);
        // The later entry takes the place. The slot it replaces counts as unmoved, unless it also
        // holds another place.
        IndexToSlot[int32_t(NewIndex)] = S;
      }
      ComputeDrawOrder(Slots, IndexToSlot, SlotToOrder);
      for (const auto& [S, V] : SlotToOrder) {
        TDrawOrderTimeline* Timeline = FindBySlot(S);
        // Time already includes this key, so a timeline in step holds exactly one value fewer.
        if (Timeline->Values.Count() != Time.Count() - 1)
          LogWarning("Spine",
                     "draworder timeline count incorrect, it seems that the same slot name was specified multiple "
                     "times for an offset during the same time for slot: " +
                         S->Name);
        Timeline->Values.Add(V);
      }
    }
    for (const auto& Timeline : Items) {
      bool Moved = false;
      for (const auto& E : SlotToOrder)
        if (E.first == Timeline->Slot) Moved = true;
      if (!Moved) Timeline->Values.Add(static_cast<float>(Timeline->Slot->DrawOrder));
    }
  }
}

// Produces steps from a linear interpolator by doubling keys: at each change the old value and
// then the new one share a fraction. With times 0 and 1, duration 2 and values 3 and 0.5, the keys
// are 0, 0.5, 0.5 and the depths 0.03, 0.03, 0.005.
void TDrawOrderTimeline::BuildNodes(const std::string& BaseUrl, const TSingleList& Time, float Duration,
                                    TX3DRootNode* Container) {
  Node = SpineNewNode<TPositionInterpolatorNode>("DrawOrderTimeline_" + Slot->Name, BaseUrl);
  TSingleList& Keys = Node->FdKey->Items();
  TVector3List& KeyValue = Node->FdKeyValue->Items();
  // Stops at the shorter list, so neither is indexed past its end.
  const int64_t Count = std::min(Time.Count(), Values.Count());
  for (int64_t I = 0; I < Count; ++I) {
    const float Fraction = Time[I] / Duration;
    // A key at time 0 has nothing before it to hold. If the first key comes later, the slot's
    // current translation is held up to it.
    if (Time[I] != 0) {
      const TVector3 Held = KeyValue.Count() == 0 ? Slot->Node->FdTranslation->Value() : KeyValue.Last();
      Keys.Add(Fraction);
      KeyValue.Add(Held);
    }
    Keys.Add(Fraction);
    // Scales the order down to a small Z depth, keeping the sequence of the slots. X and Y are
    // written as zero, because the route replaces the whole translation.
    KeyValue.Add(TVector3(0, 0, static_cast<float>(double(Values[I]) * 0.01)));
  }
  NodeUsedAsChild = true;
  Container->FdChildren->Add(Node);
  AddRouteFromTo(Container, Node->EventValue_changed, Slot->Node->FdTranslation->EventIn());
}

}  // namespace tavrel
