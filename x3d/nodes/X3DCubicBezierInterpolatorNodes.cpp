// The three cubic Bezier interpolators: key values, easing of each interval, sending.
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "x3d/nodes/generated/X3DNodesCubicBezierInterpolators.h"

namespace tavrel {

TAVREL_X3D_NODE_DEFINE(TCubicBezier2DOrientationInterpolatorNode, TCubicBezier2DOrientationInterpolatorNodeGen,
                       "CubicBezier2DOrientationInterpolator")
TAVREL_X3D_NODE_DEFINE(TCubicBezierPositionInterpolatorNode, TCubicBezierPositionInterpolatorNodeGen,
                       "CubicBezierPositionInterpolator")
TAVREL_X3D_NODE_DEFINE(TCubicBezierCoordinateInterpolatorNode, TCubicBezierCoordinateInterpolatorNodeGen,
                       "CubicBezierCoordinateInterpolator")

// --- 2D orientation

TCubicBezier2DOrientationInterpolatorNode::TCubicBezier2DOrientationInterpolatorNode(const std::string& Name,
                                                                                     const std::string& BaseUrl)
    : TCubicBezier2DOrientationInterpolatorNodeGen(Name, BaseUrl) {
  // Sending set_fraction now runs the handler below, which does the whole evaluation; nothing is
  // kept between events.
  EventSet_fraction->AddReceiver(
      TX3DEventReceive(this, &TCubicBezier2DOrientationInterpolatorNode::SetFractionReceive));
}

// KeyRange picks the interval. Range 0 sends the first angle, Range equal to KeyCount the last,
// and a value between blends the neighbours: with 3 keys, Range 2 blends angles 1 and 2, while
// Range 3 sends angle 2 as it is.
void TCubicBezier2DOrientationInterpolatorNode::SetFractionReceive(TX3DEvent*, TX3DField* Value,
                                                                    const TX3DTime& Time) {
  // Without listeners the result would be lost, so the search and the easing are skipped.
  if (!EventValue_changed->HasReceivers()) return;
  const int32_t KeyCount = static_cast<int32_t>(FdKey->Count());
  // With no keys nothing is sent. The return also keeps KeyCount - 1 from becoming -1 further
  // down.
  if (KeyCount == 0) return;
  const TSingleList& Angles = FdKeyValue->Items();
  // A missing key value is 0.
  auto Angle = [&Angles](int32_t I) { return I < Angles.Count() ? Angles[I] : 0.0f; };
  float T = 0;
  const int32_t Range = KeyRange(static_cast<const TSFFloat*>(Value)->Value(), T);
  float Result;
  if (Range == 0)
    Result = Angle(0);
  else if (Range == KeyCount)
    Result = Angle(KeyCount - 1);
  else
    Result = InterpolateAngle(EasedIntervalFraction(Range, T), Angle(Range - 1), Angle(Range));
  // The axis is read at each event, so a change to it shows from the next fraction on. It goes out
  // as stored, with the angle in the fourth component.
  const TVector3& Axis = FdAxis->Value();
  EventValue_changed->Send(TVector4(Axis.X, Axis.Y, Axis.Z, Result), Time, Value->PartialSend());
}

// --- position

TCubicBezierPositionInterpolatorNode::TCubicBezierPositionInterpolatorNode(const std::string& Name,
                                                                           const std::string& BaseUrl)
    : TCubicBezierPositionInterpolatorNodeGen(Name, BaseUrl) {
  EventSet_fraction->AddReceiver(TX3DEventReceive(this, &TCubicBezierPositionInterpolatorNode::SetFractionReceive));
}

// Same three cases as the orientation handler, with a point missing from keyValue counting as the
// origin.
void TCubicBezierPositionInterpolatorNode::SetFractionReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  if (!EventValue_changed->HasReceivers()) return;
  const int32_t KeyCount = static_cast<int32_t>(FdKey->Count());
  if (KeyCount == 0) return;
  const TVector3List& Points = FdKeyValue->Items();
  auto Point = [&Points](int32_t I) { return I < Points.Count() ? Points[I] : TVector3(0, 0, 0); };
  float T = 0;
  const int32_t Range = KeyRange(static_cast<const TSFFloat*>(Value)->Value(), T);
  TVector3 Result;
  if (Range == 0) {
    Result = Point(0);
  } else if (Range == KeyCount) {
    Result = Point(KeyCount - 1);
  } else {
    const float Eased = EasedIntervalFraction(Range, T);
    const TVector3 A = Point(Range - 1), B = Point(Range);
    // With A = (0, 0, 0), B = (10, 0, 0) and Eased = 0.25 this gives (2.5, 0, 0). Eased is not
    // clamped here, so a value above 1 would land beyond B.
    Result = A + (B - A) * Eased;
  }
  EventValue_changed->Send(Result, Time, Value->PartialSend());
}

// --- coordinates

TCubicBezierCoordinateInterpolatorNode::TCubicBezierCoordinateInterpolatorNode(const std::string& Name,
                                                                               const std::string& BaseUrl)
    : TCubicBezierCoordinateInterpolatorNodeGen(Name, BaseUrl) {
  EventSet_fraction->AddReceiver(TX3DEventReceive(this, &TCubicBezierCoordinateInterpolatorNode::SetFractionReceive));
}

// Index1 and Index2 are positions of single points, not key numbers; the caller has already
// multiplied by the group size.
void TCubicBezierCoordinateInterpolatorNode::InterpolateKeyValues(TMFVec3f& Output, float T, const TMFVec3f& Source1,
                                                                  const TMFVec3f& Source2, int64_t Index1,
                                                                  int64_t Index2, int64_t Count) {
  Output.Items().AssignLerpRange(T, Source1.Items(), Source2.Items(), Index1, Index2, Count);
}

void TCubicBezierCoordinateInterpolatorNode::SetFractionReceive(TX3DEvent*, TX3DField* Value, const TX3DTime& Time) {
  if (!EventValue_changed->HasReceivers()) return;
  const int32_t KeyCount = static_cast<int32_t>(FdKey->Count());
  if (KeyCount == 0) return;
  // Whole points per key: 12 items for 3 keys give 4, and 13 items also give 4, leaving the last
  // one unused. With fewer items than keys N is 0 and an empty list is sent. The division relies
  // on the KeyCount test above.
  const int64_t N = FdKeyValue->Count() / KeyCount;
  // A temporary field on the stack, sent by address below, so it must not be referred to after
  // this handler returns.
  TMFVec3f Output(this, false, std::string());
  // Group I is there when keyValue holds (I + 1) * N items.
  auto GroupPresent = [&](int32_t I) {
    if (FdKeyValue->Count() >= (I + 1) * N) return true;
    LogWarning("VRML/X3D", "Not enough keyValue items for " + X3DType() + " interpolator");
    return false;
  };
  auto CopyGroup = [&](int32_t I) {
    if (GroupPresent(I)) Output.Items().AddSubRange(FdKeyValue->Items(), I * N, N);
  };
  float T = 0;
  const int32_t Range = KeyRange(static_cast<const TSFFloat*>(Value)->Value(), T);
  if (Range == 0) {
    CopyGroup(0);
  } else if (Range == KeyCount) {
    CopyGroup(KeyCount - 1);
  } else if (GroupPresent(Range)) {
    // With N = 4 and Range = 2, points 4..7 are blended with points 8..11. Both sources are the
    // same field; the two offsets tell the groups apart.
    InterpolateKeyValues(Output, EasedIntervalFraction(Range, T), *FdKeyValue, *FdKeyValue, (Range - 1) * N,
                         Range * N, N);
  }
  // Here the partial-send mark travels on the field itself, so it has to be set before Send; the
  // other two handlers pass it as an argument.
  Output.SetPartialSend(Value->PartialSend());
  EventValue_changed->Send(&Output, Time);
}

}  // namespace tavrel
