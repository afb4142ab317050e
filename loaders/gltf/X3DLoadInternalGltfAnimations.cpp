// glTF animations: one TimeSensor per animation, one interpolator per channel, the routes that
// drive the Transforms, keys as fractions of the cycle.
#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "loaders/gltf/X3DLoadInternalGltfImport.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace tavrel {

namespace {

// Of each (in-tangent, value, out-tangent) triple of a cubic spline the value; other counts
// warn and stay.
template <class TList>
void GltfKeepCubicSplineValues(TList& Values, int64_t KeyCount) {
  // The reads below go up to index 3 * KeyCount - 1, so a list of another length is left untouched
  // rather than read past its end.
  if (Values.Count() != 3 * KeyCount) {
    LogWarningFormatNoCategory("For \"CubicSpline\", expected 3 output values for each input time, got %d for %d",
                               Values.Count(), KeyCount);
    return;
  }
  // Packing in place works because the read index 3 * I + 1 stays ahead of the write index I. With
  // 2 keys, items 1 and 4 move to 0 and 1, and the list shrinks from 6 to 2.
  for (int64_t I = 0; I < KeyCount; ++I) Values[I] = Values[3 * I + 1];
  Values.SetCount(KeyCount);
}

}  // namespace

// Needs ImportedNodes filled, since channels name their targets by glTF node index. Channels are
// read first with keys in the file's time unit; scaling waits until the longest duration is known.
void TGltfImport::GltfReadAnimation(const TGltfAnimation& A, TX3DRootNode* Root) {
  ImportedAnimations.push_back(std::make_unique<TAnimation>());
  TAnimation& Record = *ImportedAnimations.back();
  auto* TimeSensor = new TTimeSensorNode(A.Name.empty() ? std::string("unnamed") : A.Name, BaseUrl);
  Root->AddChildren(TimeSensor, true);
  Record.TimeSensor = TimeSensor;
  const std::string& Name = TimeSensor->X3DName();

  float MaxDuration = 0;
  for (const TGltfAnimationChannel* Channel : A.Channels) {
    const int64_t N = Channel->Target->Node;
    // A channel without a target node is passed over silently; a bad index warns.
    if (N == -1) continue;
    if (N < 0 || N >= ImportedNodes->Count() || !ImportedNodes->Items(static_cast<int32_t>(N))) {
      LogWarningFormatNoCategory("Node index %d indicated by animation %s was not imported", N, Name);
      continue;
    }
    auto* Target = static_cast<TTransformNode*>(ImportedNodes->Items(static_cast<int32_t>(N)));
    if (Channel->Sampler < 0 || Channel->Sampler >= A.Samplers.Count()) {
      LogWarningFormatNoCategory("Invalid animation \"%s\" sampler index %d", Name, Channel->Sampler);
      continue;
    }
    // The path is settled before ReadSampler runs, because that call adds nodes and routes to
    // Root. A channel with another path, such as "weights", therefore leaves nothing in the graph.
    TGltfSamplerPath Path;
    const std::string& PathName = Channel->Target->Path;
    if (PathName == "translation") {
      Path = gsTranslation;
    } else if (PathName == "rotation") {
      Path = gsRotation;
    } else if (PathName == "scale") {
      Path = gsScale;
    } else {
      LogWarningFormatNoCategory("Animating \"%s\" not supported", PathName);
      continue;
    }
    float Duration;
    TAbstractInterpolatorNode* Interpolator =
        ReadSampler(*A.Samplers[Channel->Sampler], Target, Path, TimeSensor, Root, Duration);
    Record.Interpolators.push_back({Interpolator, Target, N, Path});
    if (Duration >= MaxDuration || std::isnan(Duration) || std::isnan(MaxDuration)) MaxDuration = Duration;
  }

  // A longest duration of 0 (no usable channel, or the last key at 0) keeps the sensor's own cycle
  // interval and avoids dividing by zero.
  if (MaxDuration != 0) {
    TimeSensor->FdCycleInterval->SetValue(MaxDuration);
    // All channels share one scale, so shorter ones end early: with a longest duration of 4, keys
    // 0, 1, 4 become 0, 0.25, 1, and a channel ending at 2 ends at 0.5.
    const float Scale = static_cast<float>(1.0 / static_cast<double>(MaxDuration));
    for (const TInterpolator& I : Record.Interpolators) I.Node->FdKey->Items().MultiplyAll(Scale);
  }
}

// Builds a new interpolator for each call, so channels sharing a sampler still have separate keys
// and the caller scales each list once. Duration receives the last key, which takes the keys to be
// in ascending order, or 0 without keys.
TAbstractInterpolatorNode* TGltfImport::ReadSampler(const TGltfAnimationSampler& S, TTransformNode* Target,
                                                    TGltfSamplerPath Path, TTimeSensorNode* TimeSensor,
                                                    TX3DRootNode* Root, float& Duration) {
  // For animation "Walk" and target "Hip" the names start with "Animate_Walk_Hip_", followed by
  // the path.
  const std::string Prefix = "Animate_" + TimeSensor->X3DName() + "_" + Target->X3DName() + "_";
  TAbstractInterpolatorNode* Interpolator;
  TX3DFieldOrEvent* Value;
  TX3DFieldOrEvent* Destination;
  TX3DMultField* KeyValue;
  switch (Path) {
    case gsTranslation:
    case gsScale: {
      const bool Translation = Path == gsTranslation;
      auto* Position = new TPositionInterpolatorNode(Prefix + (Translation ? "translation" : "scale"), BaseUrl);
      Root->AddChildren(Position, true);
      GltfAccessorToMFVec3f(S.Output, Position->FdKeyValue, false);
      Interpolator = Position;
      Value = Position->EventValue_changed;
      Destination = Translation ? static_cast<TX3DFieldOrEvent*>(Target->FdTranslation) : Target->FdScale;
      KeyValue = Position->FdKeyValue;
      break;
    }
    case gsRotation: {
      auto* Orientation = new TOrientationInterpolatorNode(Prefix + "rotation", BaseUrl);
      Root->AddChildren(Orientation, true);
      // This argument and the flag set below must agree: both follow EngineX3DExtensions, so the
      // interpolator knows whether its values are quaternions or X3D rotations.
      GltfAccessorToMFRotation(S.Output, Orientation->FdKeyValue, EngineX3DExtensions, false);
      Orientation->FdKeyValueQuaternions->SetValue(EngineX3DExtensions);
      Interpolator = Orientation;
      Value = Orientation->EventValue_changed;
      Destination = Target->FdRotation;
      KeyValue = Orientation->FdKeyValue;
      break;
    }
    default:
      throw EInternalError("ReadSampler - Path?");
  }

  GltfAccessorToMFFloat(S.Input, Interpolator->FdKey, false);
  const TSingleList& Keys = Interpolator->FdKey->Items();
  Duration = Keys.Count() > 0 ? Keys.Last() : 0;

  // Each frame the sensor's fraction drives the interpolator, whose value then sets the
  // Transform's field. The fraction runs from 0 to 1, hence the later key scaling.
  AddRouteFromTo(Root, TimeSensor->EventFraction_changed, Interpolator->EventSet_fraction);
  AddRouteFromTo(Root, Value, Destination);

  switch (S.Interpolation) {
    case TGltfAnimationSampler::TSamplerType::Linear:
      break;
    case TGltfAnimationSampler::TSamplerType::Step:
      Interpolator->FdInterpolation->SetValue("STEP");
      break;
    // The tangents are dropped and the interpolation field is not touched, so a cubic spline plays
    // just like a linear sampler through its key values.
    case TGltfAnimationSampler::TSamplerType::CubicSpline:
      // KeyValue has only the base type here; the cast must match the node made for Path above.
      if (Path == gsRotation)
        GltfKeepCubicSplineValues(static_cast<TMFRotation*>(KeyValue)->Items(), Keys.Count());
      else
        GltfKeepCubicSplineValues(static_cast<TMFVec3f*>(KeyValue)->Items(), Keys.Count());
      break;
    default:
      LogWarningNoCategory("Given animation interpolation is not supported");
  }
  return Interpolator;
}

}  // namespace tavrel
