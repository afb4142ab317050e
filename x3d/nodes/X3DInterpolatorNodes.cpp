// The ten interpolators that act: how each counts, copies and interpolates its key values.
#include "base/TavrelLog.h"
#include "math/TavrelColors.h"
#include "math/TavrelQuaternions.h"
#include "x3d/nodes/X3DKeyRange.h"
#include "base/TavrelUtils.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesInterpolation.h"

namespace tavrel {

// Turns a key index, or two indexes and a position T between them, into the output value of each
// interpolator class. KeyValueCount tells the caller how many key values can be addressed;
// CopyKeyValue then writes one of them, or InterpolateValue blends two, so indexes must stay below
// that count. The single-valued classes read one item per key, while the multi-valued ones read
// keyValue as consecutive groups of PerKey items and fill a whole list. TPositionInterpolatorNode
// and TOrientationInterpolatorNode also have a const Interpolate, which finds the key pair itself
// through FindKeyRange and returns the value without writing an output field.
TAVREL_X3D_NODE_DEFINE(TColorInterpolatorNode, TColorInterpolatorNodeGen, "ColorInterpolator")
TAVREL_X3D_NODE_DEFINE(TColorSetInterpolatorNode, TColorSetInterpolatorNodeGen, "ColorSetInterpolator")
TAVREL_X3D_NODE_DEFINE(TCoordinateInterpolatorNode, TCoordinateInterpolatorNodeGen, "CoordinateInterpolator")
TAVREL_X3D_NODE_DEFINE(TCoordinateInterpolator2DNode, TCoordinateInterpolator2DNodeGen, "CoordinateInterpolator2D")
TAVREL_X3D_NODE_DEFINE(TNormalInterpolatorNode, TNormalInterpolatorNodeGen, "NormalInterpolator")
TAVREL_X3D_NODE_DEFINE(TOrientationInterpolatorNode, TOrientationInterpolatorNodeGen, "OrientationInterpolator")
TAVREL_X3D_NODE_DEFINE(TPositionInterpolatorNode, TPositionInterpolatorNodeGen, "PositionInterpolator")
TAVREL_X3D_NODE_DEFINE(TPositionInterpolator2DNode, TPositionInterpolator2DNodeGen, "PositionInterpolator2D")
TAVREL_X3D_NODE_DEFINE(TScalarInterpolatorNode, TScalarInterpolatorNodeGen, "ScalarInterpolator")
TAVREL_X3D_NODE_DEFINE(TVectorInterpolatorNode, TVectorInterpolatorNodeGen, "VectorInterpolator")

namespace {

// The multi-valued interpolators: one key stands for ValuesPerKey values.
template <class TNode>
int64_t PerKey(const TNode& Node) {
  // Worked out from the current counts at each call, so there is no stored group size to refresh
  // when key or keyValue changes.
  return InterpolatorValuesPerKey(Node.FdKeyValue->Count(), Node.FdKey->Count());
}
template <class TNode>
int32_t GroupCount(const TNode& Node) {
  return InterpolatorGroupCount(Node.FdKeyValue->Count(), Node.FdKey->Count());
}
// Output := group Index (its storage kept, so steady animation allocates nothing).
template <class TNode, class TOutput>
void CopyGroup(const TNode& Node, TOutput& Output, int32_t Index) {
  // The group size is 64-bit, which makes Index * N a 64-bit product too. With N = 4, group 2 is
  // items 8 to 11.
  const int64_t N = PerKey(Node);
  // AddSubRange appends, so the previous output has to be dropped first or the list would grow at
  // each copy.
  Output.Items().SetCount(0);
  Output.Items().AddSubRange(Node.FdKeyValue->Items(), Index * N, N);
}

// T is not clamped here. T = 0 gives exactly A, and a T outside 0..1 would extrapolate beyond the
// two values.
TVector3 Lerp3(float T, const TVector3& A, const TVector3& B) { return A + (B - A) * T; }
TVector2 Lerp2(float T, const TVector2& A, const TVector2& B) { return A + (B - A) * T; }

// Item Index of Values, the last one when the list is shorter, zero when it is empty.
template <class TList>
auto ItemOrLast(const TList& Values, int32_t Index) {
  using T = std::remove_cvref_t<decltype(Values[0])>;
  // Keeps the index below from becoming -1 on an empty list. T is the bare item type, so both
  // returns deduce the same type for auto.
  if (Values.Count() == 0) return T{};
  // With 3 values, index 4 reads item 2. Only the upper end is limited, so Index must not be
  // negative.
  return Values[std::min<int64_t>(Index, Values.Count() - 1)];
}

}  // namespace

// --- single-valued

int32_t TColorInterpolatorNode::KeyValueCount() { return static_cast<int32_t>(FdKeyValue->Count()); }
void TColorInterpolatorNode::InterpolateValue(TSFVec3f& Output, float T, int32_t Index1, int32_t Index2) {
  // The blend runs in HSV, so the colour halfway is in general not the average of the two RGB
  // values.
  Output.SetValue(LerpRgbInHsv(T, FdKeyValue->Items()[Index1], FdKeyValue->Items()[Index2]));
}
void TColorInterpolatorNode::CopyKeyValue(TSFVec3f& Output, int32_t Index) { Output.SetValue(FdKeyValue->Items()[Index]); }
// The interface deals in TSFVec3f, but the object made is a TSFColor, so the output stays a colour
// field behind the base pointer.
std::unique_ptr<TSFVec3f> TColorInterpolatorNode::CreateOutputValue() {
  return std::make_unique<TSFColor>(this, false, std::string());
}

int32_t TPositionInterpolatorNode::KeyValueCount() { return static_cast<int32_t>(FdKeyValue->Count()); }
void TPositionInterpolatorNode::InterpolateValue(TSFVec3f& Output, float T, int32_t Index1, int32_t Index2) {
  // Both indexes are below KeyValueCount (checked by the caller).
  const TVector3* V = FdKeyValue->Items().ItemsPointer();
  Output.SetValue(Lerp3(T, V[Index1], V[Index2]));
}
void TPositionInterpolatorNode::CopyKeyValue(TSFVec3f& Output, int32_t Index) {
  Output.SetValue(FdKeyValue->Items()[Index]);
}

// Evaluates the curve at any fraction, without events. Unlike InterpolateValue it has no caller to
// check the indexes, so it reads through ItemOrLast and accepts a keyValue list that is shorter
// than key or empty.
TVector3 TPositionInterpolatorNode::Interpolate(float Fraction) const {
  const int32_t KeyCount = static_cast<int32_t>(FdKey->Count());
  if (KeyCount == 0) {
    LogWarningNoCategory("TPositionInterpolatorNode has no keys, cannot interpolate, returning position = zero");
    return TVector3(0, 0, 0);
  }
  const TVector3List& Values = FdKeyValue->Items();
  // FindKeyRange leaves T alone at both ends of the curve, so T has a meaning only in the last
  // return.
  float T = 0;
  const int32_t Range = FindKeyRange(FdKey->Items(), Fraction, T);
  if (Range == 0) return ItemOrLast(Values, 0);
  if (Range == KeyCount) return ItemOrLast(Values, KeyCount - 1);
  // With keys 0, 0.5, 1 and fraction 0.75, Range is 2 and T is 0.5, giving the middle of values 1
  // and 2. If there are only two values, both reads give value 1 and the position holds still.
  return Lerp3(T, ItemOrLast(Values, Range - 1), ItemOrLast(Values, Range));
}

int32_t TPositionInterpolator2DNode::KeyValueCount() { return static_cast<int32_t>(FdKeyValue->Count()); }
void TPositionInterpolator2DNode::InterpolateValue(TSFVec2f& Output, float T, int32_t Index1, int32_t Index2) {
  Output.SetValue(Lerp2(T, FdKeyValue->Items()[Index1], FdKeyValue->Items()[Index2]));
}
void TPositionInterpolator2DNode::CopyKeyValue(TSFVec2f& Output, int32_t Index) {
  Output.SetValue(FdKeyValue->Items()[Index]);
}

int32_t TScalarInterpolatorNode::KeyValueCount() { return static_cast<int32_t>(FdKeyValue->Count()); }
void TScalarInterpolatorNode::InterpolateValue(TSFFloat& Output, float T, int32_t Index1, int32_t Index2) {
  const float A = FdKeyValue->Items()[Index1], B = FdKeyValue->Items()[Index2];
  // For A = 2, B = 6 and T = 0.25 this gives 3.
  Output.SetValue((B - A) * T + A);
}
void TScalarInterpolatorNode::CopyKeyValue(TSFFloat& Output, int32_t Index) { Output.SetValue(FdKeyValue->Items()[Index]); }

// --- orientation

namespace {
// Reads the four components as a quaternion, W being the real part, and returns the axis with the
// angle as the fourth component.
TVector4 QuaternionItemAsAxisAngle(const TVector4& Q) { return TQuaternion{Q.X, Q.Y, Q.Z, Q.W}.ToAxisAngleVector4(); }
// Blends two items stored in either form; both branches return axis and angle, so callers need no
// conversion of their own. Both items must be in the form that the flag names.
TVector4 OrientationLerp(bool Quaternions, float T, const TVector4& A, const TVector4& B) {
  if (!Quaternions) return SLerpAxisAngle(T, A, B);
  return QuaternionSLerp(T, TQuaternion{A.X, A.Y, A.Z, A.W}, TQuaternion{B.X, B.Y, B.Z, B.W}).ToAxisAngleVector4();
}
}  // namespace

int32_t TOrientationInterpolatorNode::KeyValueCount() { return static_cast<int32_t>(FdKeyValue->Count()); }
void TOrientationInterpolatorNode::InterpolateValue(TSFRotation& Output, float T, int32_t Index1, int32_t Index2) {
  Output.SetValue(
      OrientationLerp(FdKeyValueQuaternions->Value(), T, FdKeyValue->Items()[Index1], FdKeyValue->Items()[Index2]));
}
void TOrientationInterpolatorNode::CopyKeyValue(TSFRotation& Output, int32_t Index) {
  const TVector4& Item = FdKeyValue->Items()[Index];
  // A quaternion item is converted even for a plain copy, so the output has the same form at a key
  // as it has between keys.
  Output.SetValue(FdKeyValueQuaternions->Value() ? QuaternionItemAsAxisAngle(Item) : Item);
}

// Follows the same path as the position variant, with the stored form of the items taken into
// account at the ends and between keys.
TVector4 TOrientationInterpolatorNode::Interpolate(float Fraction) const {
  const int32_t KeyCount = static_cast<int32_t>(FdKey->Count());
  if (KeyCount == 0) {
    LogWarningNoCategory("TOrientationInterpolatorNode has no keys, cannot interpolate, returning rotation = zero");
    return TVector4(0, 0, 0, 0);
  }
  const TVector4List& Values = FdKeyValue->Items();
  const bool Quaternions = FdKeyValueQuaternions->Value();
  // Must come before the reads below: ItemOrLast would supply an all-zero item, which in
  // quaternion mode would then go through the axis-angle conversion although it is no rotation.
  if (Values.Count() == 0) return TVector4(0, 0, 0, 0);
  float T = 0;
  const int32_t Range = FindKeyRange(FdKey->Items(), Fraction, T);
  if (Range == 0 || Range == KeyCount) {
    // The end values skip OrientationLerp, so the quaternion conversion has to be done here.
    const TVector4 Item = ItemOrLast(Values, Range == 0 ? 0 : KeyCount - 1);
    return Quaternions ? QuaternionItemAsAxisAngle(Item) : Item;
  }
  return OrientationLerp(Quaternions, T, ItemOrLast(Values, Range - 1), ItemOrLast(Values, Range));
}

// --- multi-valued

int32_t TColorSetInterpolatorNode::KeyValueCount() { return GroupCount(*this); }
void TColorSetInterpolatorNode::InterpolateValue(TMFColor& Output, float T, int32_t Index1, int32_t Index2) {
  const int64_t N = PerKey(*this);
  // Source and target groups are given as start offsets into the same keyValue list: with N = 3,
  // keys 1 and 2 blend items 3 to 5 with items 6 to 8, item by item and in HSV.
  Output.Items().AssignLerpRgbInHsv(T, FdKeyValue->Items(), FdKeyValue->Items(), Index1 * N, Index2 * N, N);
}
void TColorSetInterpolatorNode::CopyKeyValue(TMFColor& Output, int32_t Index) { CopyGroup(*this, Output, Index); }

int32_t TCoordinateInterpolatorNode::KeyValueCount() { return GroupCount(*this); }
void TCoordinateInterpolatorNode::InterpolateValue(TMFVec3f& Output, float T, int32_t Index1, int32_t Index2) {
  const int64_t N = PerKey(*this);
  // Each point moves on a straight line between its places in the two groups, so the order of
  // points must be the same in every group.
  Output.Items().AssignLerpRange(T, FdKeyValue->Items(), FdKeyValue->Items(), Index1 * N, Index2 * N, N);
}
void TCoordinateInterpolatorNode::CopyKeyValue(TMFVec3f& Output, int32_t Index) { CopyGroup(*this, Output, Index); }

int32_t TCoordinateInterpolator2DNode::KeyValueCount() { return GroupCount(*this); }
void TCoordinateInterpolator2DNode::InterpolateValue(TMFVec2f& Output, float T, int32_t Index1, int32_t Index2) {
  const int64_t N = PerKey(*this);
  Output.Items().AssignLerpRange(T, FdKeyValue->Items(), FdKeyValue->Items(), Index1 * N, Index2 * N, N);
}
void TCoordinateInterpolator2DNode::CopyKeyValue(TMFVec2f& Output, int32_t Index) { CopyGroup(*this, Output, Index); }

int32_t TNormalInterpolatorNode::KeyValueCount() { return GroupCount(*this); }
void TNormalInterpolatorNode::InterpolateValue(TMFVec3f& Output, float T, int32_t Index1, int32_t Index2) {
  const int64_t N = PerKey(*this);
  // Uses the normalizing variant because a plain blend of unit vectors gets shorter: halfway
  // between (1, 0, 0) and (0, 1, 0) lies (0.5, 0.5, 0), of length about 0.71.
  Output.Items().AssignNormalizedLerpRange(T, FdKeyValue->Items(), FdKeyValue->Items(), Index1 * N, Index2 * N, N);
}
void TNormalInterpolatorNode::CopyKeyValue(TMFVec3f& Output, int32_t Index) { CopyGroup(*this, Output, Index); }

int32_t TVectorInterpolatorNode::KeyValueCount() { return GroupCount(*this); }
void TVectorInterpolatorNode::InterpolateValue(TMFFloat& Output, float T, int32_t Index1, int32_t Index2) {
  // N counts single floats here, not vectors.
  const int64_t N = PerKey(*this);
  Output.Items().AssignLerpRange(T, FdKeyValue->Items(), FdKeyValue->Items(), Index1 * N, Index2 * N, N);
}
void TVectorInterpolatorNode::CopyKeyValue(TMFFloat& Output, int32_t Index) { CopyGroup(*this, Output, Index); }

}  // namespace tavrel

// --- the engine's 2D orientation

namespace tavrel {

TAVREL_X3D_NODE_DEFINE(TOrientationInterpolator2DNode, TOrientationInterpolator2DNodeGen, "OrientationInterpolator2D")

int32_t TOrientationInterpolator2DNode::KeyValueCount() { return static_cast<int32_t>(FdKeyValue->Count()); }
// Only the angle is interpolated. The axis comes from its own field and is read at each output, so
// a changed axis shows from the next value on.
void TOrientationInterpolator2DNode::InterpolateValue(TSFRotation& Output, float T, int32_t Index1, int32_t Index2) {
  Output.SetValue(Vector4FromVector3(
      FdAxis->Value(), InterpolateAngle(T, FdKeyValue->Items()[Index1], FdKeyValue->Items()[Index2])));
}
void TOrientationInterpolator2DNode::CopyKeyValue(TSFRotation& Output, int32_t Index) {
  Output.SetValue(Vector4FromVector3(FdAxis->Value(), FdKeyValue->Items()[Index]));
}

}  // namespace tavrel
