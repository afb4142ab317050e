// The node types that are read, kept and written but not carried out: DIS, geospatial, layering,
// layout, rigid-body physics, picking sensors, followers, particle systems, texture projectors,
// the audio graph and volume rendering. Their enumerations index the names of their fields
// limited to names; RegisterParsedOnlyNodes registers the types after every implemented one.
#pragma once

#include <cstdint>
#include <string>

namespace tavrel {

enum class TDISNetworkMode : int32_t { nmStandAlone, nmNetworkReader, nmNetworkWriter };
enum class TPickSensorIntersectionType : int32_t { piGeometry, piBounds };
enum class TPickSensorRange : int32_t { prAny, prClosest, prAll, prAllSorted };
enum class TParticlesGeometry : int32_t { pgLine, pgPoint, pgQuad, pgSprite, pgTriangle, pgGeometry };
enum class TChannelCountMode : int32_t { ccmMax, ccmClampedMax, ccmExplicit };
enum class TChannelInterpretation : int32_t { ciSpeakers, ciDiscrete };
enum class TDistanceModel : int32_t { dmLinear, dmInverse, dmExponential };
enum class TPeriodicWaveType : int32_t { pwtSine, pwtSquare, pwtSawtooth, pwtTriangle, pwtCustom };
enum class TBiquadFilterType : int32_t {
  bftLowpass, bftHighpass, bftBandpass, bftLowshelf, bftHighshelf, bftPeaking, bftNotch, bftAllpass
};
enum class TOversample : int32_t { osNone, os2x, os4x };
enum class TWeightFunction : int32_t {
  wfConstant, wfAlpha1, wfAlpha2, wfTable, wfOneMinusAlpha1, wfOneMinusAlpha2
};
enum class TProjectionVolumeType : int32_t { ptMax, ptMin, ptAverage };

// The X3D names of each enumeration, in the order of its values.
extern const std::string DISNetworkModeNames[3];
extern const std::string PickSensorIntersectionTypeNames[2];
extern const std::string PickSensorRangeNames[4];
extern const std::string ParticlesGeometryNames[6];
extern const std::string ChannelCountModeNames[3];
extern const std::string ChannelInterpretationNames[2];
extern const std::string DistanceModelNames[3];
extern const std::string PeriodicWaveTypeNames[5];
extern const std::string BiquadFilterTypeNames[8];
extern const std::string OversampleNames[3];
extern const std::string WeightFunctionNames[6];
extern const std::string ProjectionVolumeTypeNames[3];

// One registration per component, each passing its classes in order.
void RegisterDISNodes();
void RegisterGeospatialNodes();
void RegisterLayeringNodes();
void RegisterLayoutNodes();
void RegisterRigidBodyPhysicsNodes();
void RegisterPickingSensorNodes();
void RegisterFollowersNodes();
void RegisterParticleSystemsNodes();
void RegisterTextureProjectionNodes();
void RegisterAudioGraphNodes();
void RegisterVolumeRenderingNodes();
// All of the above in that order; the node module calls it after every other registration.
void RegisterParsedOnlyNodes();
// Whether the generated group of this name belongs to the parsed-only types.
bool IsParsedOnlyGroup(const std::string& GroupName);

}  // namespace tavrel
