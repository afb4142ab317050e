/*
 * Supplies the name tables for the enumerated fields of node types that are read and written but
 * not carried out, and enters those types in the shared node class registry. Each component has a
 * small function that hands its generated type table to RegisterTypes, and RegisterParsedOnlyNodes
 * calls these functions in a fixed order. IsParsedOnlyGroup works from a separate list of group
 * names and does not look at the registry. The few hand-written members of three geospatial nodes
 * are here as well.
 */
#include "x3d/nodes/X3DNodesUnsupported.h"

#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/generated/X3DNodesAudioGraph.h"
#include "x3d/nodes/generated/X3DNodesDistributedInteractiveSimulation.h"
#include "x3d/nodes/generated/X3DNodesFollowers.h"
#include "x3d/nodes/generated/X3DNodesGeospatial.h"
#include "x3d/nodes/generated/X3DNodesLayering.h"
#include "x3d/nodes/generated/X3DNodesLayout.h"
#include "x3d/nodes/generated/X3DNodesParticleSystems.h"
#include "x3d/nodes/generated/X3DNodesPickingSensor.h"
#include "x3d/nodes/generated/X3DNodesRigidBodyPhysics.h"
#include "x3d/nodes/generated/X3DNodesTextureProjection.h"
#include "x3d/nodes/generated/X3DNodesVolumeRendering.h"

namespace tavrel {

// The enumeration value is the index into its table, so names and values must be reordered or
// extended together: nmNetworkReader is 1 and gives "networkReader".
const std::string DISNetworkModeNames[3] = {"standAlone", "networkReader", "networkWriter"};
const std::string PickSensorIntersectionTypeNames[2] = {"GEOMETRY", "BOUNDS"};
const std::string PickSensorRangeNames[4] = {"ANY", "CLOSEST", "ALL", "ALL_SORTED"};
const std::string ParticlesGeometryNames[6] = {"LINE", "POINT", "QUAD", "SPRITE", "TRIANGLE", "GEOMETRY"};
const std::string ChannelCountModeNames[3] = {"MAX", "CLAMPED_MAX", "EXPLICIT"};
const std::string ChannelInterpretationNames[2] = {"SPEAKERS", "DISCRETE"};
const std::string DistanceModelNames[3] = {"LINEAR", "INVERSE", "EXPONENTIAL"};
const std::string PeriodicWaveTypeNames[5] = {"SINE", "SQUARE", "SAWTOOTH", "TRIANGLE", "CUSTOM"};
const std::string BiquadFilterTypeNames[8] = {"LOWPASS",   "HIGHPASS", "BANDPASS", "LOWSHELF",
                                              "HIGHSHELF", "PEAKING",  "NOTCH",    "ALLPASS"};
// An identifier cannot begin with a digit, so the value os2x (index 1) stands for the name "2X".
const std::string OversampleNames[3] = {"NONE", "2X", "4X"};
const std::string WeightFunctionNames[6] = {"CONSTANT", "ALPHA1",           "ALPHA2",
                                            "TABLE",    "ONE_MINUS_ALPHA1", "ONE_MINUS_ALPHA2"};
const std::string ProjectionVolumeTypeNames[3] = {"MAX", "MIN", "AVERAGE"};

TAVREL_X3D_HAND_NODE_DEFINE(TGeoCoordinateNode, "GeoCoordinate")
TAVREL_X3D_HAND_NODE_DEFINE(TGeoElevationGridNode, "GeoElevationGrid")
TAVREL_X3D_HAND_NODE_DEFINE(TGeoViewpointNode, "GeoViewpoint")

int32_t TGeoCoordinateNode::PointCount() const { return FdPoint->Count(); }

void TGeoElevationGridNode::SetCreaseAngle(double Value) { FdCreaseAngle->Send(Value); }

namespace {
// The name of the single-precision position, in static storage (the field refers to it).
const std::string& GeoViewpointPositionName() {
  static const std::string Names[] = {"position"};
  return internal::StaticNames(Names)[0];
}
}  // namespace

// The single-precision position is a member of this class and starts at (0, 0, 100000). It is
// constructed after the generated base, so FPositionField can be pointed at it only in the body.
TGeoViewpointNode::TGeoViewpointNode(const std::string& Name, const std::string& BaseUrl)
    : TGeoViewpointNodeGen(Name, BaseUrl),
      FPosition(this, true, GeoViewpointPositionName(), TVector3(0.0f, 0.0f, 100000.0f)) {
  FPositionField = &FPosition;
  FPositionField->SetChangeKind(chNone);
}

// The body runs before FPosition is destroyed, so clearing the pointer here keeps it from
// referring to a dead field during the rest of the destruction.
TGeoViewpointNode::~TGeoViewpointNode() { FPositionField = nullptr; }

namespace {
// Registers the entries of one table in table order, skipping those without a creation function or
// with an empty X3D name. X3DTypeName is dereferenced, so "no name" must be an empty string and
// not a null pointer.
void RegisterTypes(const TX3DGeneratedNodeTypes& Types) {
  for (const TX3DGeneratedNodeType& T : Types)
    if (T.Class->CreateNodeFn && *T.Class->X3DTypeName) NodeClassRegistry().RegisterNodeClass(T.Class);
}

// Kept by hand beside the registration functions: a new component needs its group name here as
// well as a call in RegisterParsedOnlyNodes, as neither is derived from the other.
const char* const ParsedOnlyGroups[] = {
    "Distributed interactive simulation", "Geospatial", "Layering", "Layout", "Rigid body physics",
    "Picking sensor", "Followers", "Particle systems", "Texture projection", "Audio graph", "Volume rendering"};
}  // namespace

void RegisterDISNodes() { RegisterTypes(X3DNodesDistributedInteractiveSimulationTypes()); }
void RegisterGeospatialNodes() { RegisterTypes(X3DNodesGeospatialTypes()); }
void RegisterLayeringNodes() { RegisterTypes(X3DNodesLayeringTypes()); }
void RegisterLayoutNodes() { RegisterTypes(X3DNodesLayoutTypes()); }
void RegisterRigidBodyPhysicsNodes() { RegisterTypes(X3DNodesRigidBodyPhysicsTypes()); }
void RegisterPickingSensorNodes() { RegisterTypes(X3DNodesPickingSensorTypes()); }
void RegisterFollowersNodes() { RegisterTypes(X3DNodesFollowersTypes()); }
void RegisterParticleSystemsNodes() { RegisterTypes(X3DNodesParticleSystemsTypes()); }
void RegisterTextureProjectionNodes() { RegisterTypes(X3DNodesTextureProjectionTypes()); }
void RegisterAudioGraphNodes() { RegisterTypes(X3DNodesAudioGraphTypes()); }
void RegisterVolumeRenderingNodes() { RegisterTypes(X3DNodesVolumeRenderingTypes()); }

void RegisterParsedOnlyNodes() {
  RegisterDISNodes();
  RegisterGeospatialNodes();
  RegisterLayeringNodes();
  RegisterLayoutNodes();
  RegisterRigidBodyPhysicsNodes();
  RegisterPickingSensorNodes();
  RegisterFollowersNodes();
  RegisterParticleSystemsNodes();
  RegisterTextureProjectionNodes();
  RegisterAudioGraphNodes();
  RegisterVolumeRenderingNodes();
}

// The comparison is exact, including case and spaces: "Particle systems" is found, "Particle
// Systems" is not.
bool IsParsedOnlyGroup(const std::string& GroupName) {
  for (const char* G : ParsedOnlyGroups)
    if (GroupName == G) return true;
  return false;
}

}  // namespace tavrel
