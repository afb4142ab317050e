// The settings of a world's rigid-body simulation: the fixed step frequency, gravity, the cap
// on steps per frame, continuous collision detection, the integration method, and the 20
// collision layers with their collision matrix and names.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelComponents.h"

namespace tavrel {

class TTavrelAbstractRootTransform;
class TPhysicsProperties;

// A collision layer, 0 .. 19.
using TPhysicsLayer = int32_t;
inline constexpr int32_t PhysicsLayersCount = 20;

// Which layers collide: bit j of Collides(i) set means that bodies on layers i and j collide.
class TTavrelLayerCollisions : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelLayerCollisions, TTavrelComponent)

 public:
  // Each layer collides only with itself.
  explicit TTavrelLayerCollisions(TComponent* Owner);

  // EArgumentOutOfRange outside 0 .. 19.
  uint32_t Collides(TPhysicsLayer Layer) const;
  void SetCollides(TPhysicsLayer Layer, uint32_t Mask);
  static uint32_t DefaultCollides(TPhysicsLayer Layer) { return uint32_t(1) << Layer; }

  // "Collides0" .. "Collides19", each stored when not at its default; the matrix is made
  // symmetric afterwards (by union), and a change reaches the rigid bodies of the world.
  void SerializeExtra(TSerializationProcess& SerializationProcess) override;

 private:
  uint32_t FCollides[PhysicsLayersCount];
};

// Labels of the layers for editing tools.
class TTavrelLayerNames : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelLayerNames, TTavrelComponent)

 public:
  using TTavrelComponent::TTavrelComponent;
  // EArgumentOutOfRange outside 0 .. 19.
  const std::string& Names(TPhysicsLayer Layer) const;
  void SetNames(TPhysicsLayer Layer, const std::string& Value);
  const std::string& Descriptions(TPhysicsLayer Layer) const;
  void SetDescriptions(TPhysicsLayer Layer, const std::string& Value);
  // "Name0" .. "Name19", "Description0" .. "Description19", each stored when not empty.
  void SerializeExtra(TSerializationProcess& SerializationProcess) override;

 private:
  std::string FNames[PhysicsLayersCount];
  std::string FDescriptions[PhysicsLayersCount];
};

class TPhysicsProperties : public TComponent {
  TAVREL_COMPONENT(TPhysicsProperties, TComponent)

 public:
  static constexpr float DefaultFrequency = 60;
  static constexpr float DefaultGravityStrength = 9.81f;
  static constexpr uint32_t DefaultMaxPhysicsTicksPerUpdate = 5;

  explicit TPhysicsProperties(TComponent* Owner);
  static void Publish(TPropertyTable& T);

  bool AngularVelocityRK4Integration() const { return FAngularVelocityRK4Integration; }
  void SetAngularVelocityRK4Integration(bool Value);
  bool LinearVelocityRK4Integration() const { return FLinearVelocityRK4Integration; }
  void SetLinearVelocityRK4Integration(bool Value);
  // Physics steps per simulated second. A value that is not positive and finite is refused
  // with a warning (the step loop could never end), keeping the old one.
  float Frequency() const { return FFrequency; }
  void SetFrequency(float Value);
  // 1 / Frequency, computed in single precision.
  double PhysicsTimeStep() const { return FPhysicsTimeStep; }
  float GravityStrength() const { return FGravityStrength; }
  void SetGravityStrength(float Value) { FGravityStrength = Value; }
  // 0: no limit.
  uint32_t MaxPhysicsTicksPerUpdate() const { return FMaxPhysicsTicksPerUpdate; }
  void SetMaxPhysicsTicksPerUpdate(uint32_t Value) { FMaxPhysicsTicksPerUpdate = Value; }
  bool ContinuousCollisionDetection() const { return FContinuousCollisionDetection; }
  void SetContinuousCollisionDetection(bool Value);
  TTavrelLayerCollisions* LayerCollisions() const { return FLayerCollisions; }
  TTavrelLayerNames* LayerNames() const { return FLayerNames; }

  // The world root whose settings these are, or null.
  TTavrelAbstractRootTransform* Root() const { return FRoot; }
  void InternalSetRoot(TTavrelAbstractRootTransform* Value) { FRoot = Value; }

 private:
  // Passes the settings that the engine world holds to it, when it exists.
  void EngineSettingsChanged();

  bool FAngularVelocityRK4Integration = false;
  bool FLinearVelocityRK4Integration = false;
  float FFrequency = DefaultFrequency;
  double FPhysicsTimeStep;
  float FGravityStrength = DefaultGravityStrength;
  uint32_t FMaxPhysicsTicksPerUpdate = DefaultMaxPhysicsTicksPerUpdate;
  bool FContinuousCollisionDetection = true;
  TTavrelLayerCollisions* FLayerCollisions = nullptr;
  TTavrelLayerNames* FLayerNames = nullptr;
  TTavrelAbstractRootTransform* FRoot = nullptr;
};

// After a change of the layer collisions or names: when LayerComponent belongs to the physics
// properties of a world root, every rigid body of that world re-applies its collision filter.
void RefreshLayerFiltersOfWorld(TComponent* LayerComponent);

}  // namespace tavrel
