// Physics properties and collision layers.
#include "transform/TavrelPhysicsProperties.h"

#include <cmath>

#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "transform/TavrelPhysics.h"
#include "transform/TavrelRootTransform.h"

namespace tavrel {

namespace {
void CheckLayer(TPhysicsLayer Layer) {
  if (Layer < 0 || Layer >= PhysicsLayersCount) throw EArgumentOutOfRange("Argument out of range");
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TTavrelLayerCollisions

TTavrelLayerCollisions::TTavrelLayerCollisions(TComponent* Owner) : TTavrelComponent(Owner) {
  for (TPhysicsLayer I = 0; I < PhysicsLayersCount; ++I) FCollides[I] = DefaultCollides(I);
}

uint32_t TTavrelLayerCollisions::Collides(TPhysicsLayer Layer) const {
  CheckLayer(Layer);
  return FCollides[Layer];
}

void TTavrelLayerCollisions::SetCollides(TPhysicsLayer Layer, uint32_t Mask) {
  CheckLayer(Layer);
  if (FCollides[Layer] == Mask) return;
  FCollides[Layer] = Mask;
  RefreshLayerFiltersOfWorld(this);
}

void TTavrelLayerCollisions::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TTavrelComponent::SerializeExtra(SerializationProcess);
  bool Changed = false;
  for (TPhysicsLayer I = 0; I < PhysicsLayersCount; ++I) {
    int32_t Value = static_cast<int32_t>(FCollides[I]);
    SerializationProcess.ReadWriteInteger("Collides" + std::to_string(I), Value, FCollides[I] != DefaultCollides(I));
    if (static_cast<uint32_t>(Value) != FCollides[I]) {
      FCollides[I] = static_cast<uint32_t>(Value);
      Changed = true;
    }
  }
  for (TPhysicsLayer I = 0; I < PhysicsLayersCount; ++I)
    for (TPhysicsLayer J = 0; J < PhysicsLayersCount; ++J)
      if (((FCollides[I] >> J) & 1) != ((FCollides[J] >> I) & 1)) {
        FCollides[I] |= uint32_t(1) << J;
        FCollides[J] |= uint32_t(1) << I;
        Changed = true;
      }
  if (Changed) RefreshLayerFiltersOfWorld(this);
}

// ---------------------------------------------------------------------------------------------
// TTavrelLayerNames

const std::string& TTavrelLayerNames::Names(TPhysicsLayer Layer) const {
  CheckLayer(Layer);
  return FNames[Layer];
}

void TTavrelLayerNames::SetNames(TPhysicsLayer Layer, const std::string& Value) {
  CheckLayer(Layer);
  FNames[Layer] = Value;
}

const std::string& TTavrelLayerNames::Descriptions(TPhysicsLayer Layer) const {
  CheckLayer(Layer);
  return FDescriptions[Layer];
}

void TTavrelLayerNames::SetDescriptions(TPhysicsLayer Layer, const std::string& Value) {
  CheckLayer(Layer);
  FDescriptions[Layer] = Value;
}

void TTavrelLayerNames::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TTavrelComponent::SerializeExtra(SerializationProcess);
  for (TPhysicsLayer I = 0; I < PhysicsLayersCount; ++I) {
    SerializationProcess.ReadWriteString("Name" + std::to_string(I), FNames[I], !FNames[I].empty());
    SerializationProcess.ReadWriteString("Description" + std::to_string(I), FDescriptions[I],
                                         !FDescriptions[I].empty());
  }
}

// ---------------------------------------------------------------------------------------------
// TPhysicsProperties

TPhysicsProperties::TPhysicsProperties(TComponent* Owner) : TComponent(Owner) {
  FPhysicsTimeStep = static_cast<double>(1.0f / FFrequency);
  FLayerCollisions = new TTavrelLayerCollisions(this);
  FLayerCollisions->SetName("LayerCollisions");
  FLayerCollisions->SetSubComponent(true);
  FLayerNames = new TTavrelLayerNames(this);
  FLayerNames->SetName("LayerNames");
  FLayerNames->SetSubComponent(true);
}

void TPhysicsProperties::Publish(TPropertyTable& T) {
  using C = TPhysicsProperties;
  T.Bool("AngularVelocityRK4Integration", &C::AngularVelocityRK4Integration, &C::SetAngularVelocityRK4Integration,
         false);
  T.Bool("LinearVelocityRK4Integration", &C::LinearVelocityRK4Integration, &C::SetLinearVelocityRK4Integration, false);
  T.Float("Frequency", &C::Frequency, &C::SetFrequency, DefaultFrequency);
  T.Float("GravityStrength", &C::GravityStrength, &C::SetGravityStrength, DefaultGravityStrength);
  T.Integer("MaxPhysicsTicksPerUpdate", &C::MaxPhysicsTicksPerUpdate, &C::SetMaxPhysicsTicksPerUpdate,
            static_cast<int32_t>(DefaultMaxPhysicsTicksPerUpdate));
  T.Bool("ContinuousCollisionDetection", &C::ContinuousCollisionDetection, &C::SetContinuousCollisionDetection, true);
  T.Object("LayerCollisions", &C::LayerCollisions);
  T.Object("LayerNames", &C::LayerNames);
}

void TPhysicsProperties::SetAngularVelocityRK4Integration(bool Value) {
  if (FAngularVelocityRK4Integration == Value) return;
  FAngularVelocityRK4Integration = Value;
  EngineSettingsChanged();
}

void TPhysicsProperties::SetLinearVelocityRK4Integration(bool Value) {
  if (FLinearVelocityRK4Integration == Value) return;
  FLinearVelocityRK4Integration = Value;
  EngineSettingsChanged();
}

void TPhysicsProperties::SetFrequency(float Value) {
  if (FFrequency == Value) return;
  if (!(Value > 0) || !std::isfinite(Value)) {
    LogWarning("Physics", Format("TPhysicsProperties.Frequency must be positive and finite, ignoring %g (keeping %g)",
                                 Value, FFrequency));
    return;
  }
  FFrequency = Value;
  FPhysicsTimeStep = static_cast<double>(1.0f / Value);
  EngineSettingsChanged();
}

void TPhysicsProperties::SetContinuousCollisionDetection(bool Value) {
  if (FContinuousCollisionDetection == Value) return;
  FContinuousCollisionDetection = Value;
  EngineSettingsChanged();
}

void TPhysicsProperties::EngineSettingsChanged() {
  if (FRoot) FRoot->InternalPhysicsPropertiesChanged();
}

void RefreshLayerFiltersOfWorld(TComponent* LayerComponent) {
  auto* Properties = dynamic_cast<TPhysicsProperties*>(LayerComponent ? LayerComponent->Owner() : nullptr);
  if (!Properties || !Properties->Root()) return;
  for (TTavrelBehavior* B : Properties->Root()->FindAllBehaviors(TTavrelRigidBody::StaticClassInfo()))
    static_cast<TTavrelRigidBody*>(B)->InternalRefreshCollisionFilter();
}

}  // namespace tavrel
