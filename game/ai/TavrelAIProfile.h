// A character's behaviour profile: the weights, senses and traits that the AI's decisions read,
// three response curves, and the fifteen named archetype presets.
#pragma once

#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "game/ai/TavrelAICore.h"

namespace tavrel {

// Unscoped, so the names share the namespace with the ck constants of the rule conditions and must
// not collide with them. The order matches the list given to TAVREL_ENUM_DEFINE, and a new kind
// also needs a case in Evaluate.
enum TAICurveKind : uint8_t { ckLinear, ckQuadratic, ckInverseQuadratic, ckLogistic, ckStep };
// The pointer parameter serves to select the overload by enum type; the generic enum parser of the
// rules passes a null pointer to its overloads in the same way.
const TEnumTypeInfo& TavrelEnumTypeInfo(TAICurveKind*);

// Maps an input in 0..1 to a response in 0..1.
class TAICurve : public TObject {
  TAVREL_CLASS(TAICurve, TObject)

 public:
  TAICurve() = default;

  TAICurveKind Kind() const { return FKind; }
  void SetKind(TAICurveKind Value) { FKind = Value; }
  float Midpoint() const { return FMidpoint; }
  // Not limited to 0..1. Above 1, a step curve gives 0 for every input, before inversion, because
  // the input is clamped to at most 1.
  void SetMidpoint(float Value) { FMidpoint = Value; }
  float Steepness() const { return FSteepness; }
  // 0 flattens the logistic curve to a constant 0.5, and a negative value makes it fall instead of
  // rise.
  void SetSteepness(float Value) { FSteepness = Value; }
  bool Invert() const { return FInvert; }
  void SetInvert(bool Value) { FInvert = Value; }

  // Copies Kind, Midpoint, Steepness and Invert from another curve; EConvertError for any
  // other class.
  void Assign(const TObject* Source);
  // Input outside 0..1 counts as the nearer end, so a ratio of 1.3 gives the same result as 1.
  float Evaluate(float X) const;

  static void Publish(TPropertyTable& T);

 private:
  TAICurveKind FKind = ckLinear;
  float FMidpoint = 0.5f;
  // Read by the logistic kind alone: the higher the value, the sharper the change around Midpoint.
  float FSteepness = 10.0f;
  bool FInvert = false;
};

// Produces a getter, an unchecked setter and a private field: CoverWeight yields CoverWeight(),
// SetCoverWeight and FCoverWeight. It ends in the private section, which is why the class writes
// public again after the last use. A field made this way still needs its line in Publish and in
// ResetToDefaults.
#define TAVREL_AI_PROFILE_PROPERTY(Type, Name)            \
 public:                                                  \
  Type Name() const { return F##Name; }                   \
  void Set##Name(Type Value) { F##Name = Value; }         \
                                                          \
 private:                                                 \
  Type F##Name{};

// Plain values come from the macro; resistances, thresholds and curves are written by hand because
// they need indexed storage, parsing or ownership. The curves sit in unique_ptr members, so the
// class has no implicit copy and Assign does that job.
class TAIProfile : public TTavrelComponent {
  TAVREL_COMPONENT(TAIProfile, TTavrelComponent)

 public:
  // Starts at the "soldier" values.
  explicit TAIProfile(TComponent* Owner);
  ~TAIProfile() override;

  // The macro's empty braces value-initialise the fields; the preset applied in the constructor
  // then overwrites them.
  TAVREL_AI_PROFILE_PROPERTY(float, CoverWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, FlankWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, RangeWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, PreferredRange)
  TAVREL_AI_PROFILE_PROPERTY(float, VisibilityWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, SpacingWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, MinSpacing)
  TAVREL_AI_PROFILE_PROPERTY(float, DangerWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, ThreatWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, FocusFireWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, ReservationPenalty)
  TAVREL_AI_PROFILE_PROPERTY(float, ActionWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, KillBonus)
  TAVREL_AI_PROFILE_PROPERTY(float, HealWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, PriorityWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, ReactionReserve)
  TAVREL_AI_PROFILE_PROPERTY(float, ReservePenalty)
  TAVREL_AI_PROFILE_PROPERTY(float, FleeLifeFraction)
  TAVREL_AI_PROFILE_PROPERTY(float, RandomJitter)
  TAVREL_AI_PROFILE_PROPERTY(float, SightRange)
  TAVREL_AI_PROFILE_PROPERTY(float, SightAngle)
  TAVREL_AI_PROFILE_PROPERTY(float, HearingRange)
  TAVREL_AI_PROFILE_PROPERTY(float, LeashRange)
  TAVREL_AI_PROFILE_PROPERTY(int32_t, MemoryRounds)
  TAVREL_AI_PROFILE_PROPERTY(int32_t, SuspicionRounds)
  TAVREL_AI_PROFILE_PROPERTY(int32_t, SearchRounds)
  TAVREL_AI_PROFILE_PROPERTY(float, SearchRadius)
  TAVREL_AI_PROFILE_PROPERTY(int32_t, CandidateLimit)
  TAVREL_AI_PROFILE_PROPERTY(bool, IsAnimal)
  TAVREL_AI_PROFILE_PROPERTY(float, Aggression)
  TAVREL_AI_PROFILE_PROPERTY(float, Fear)
  TAVREL_AI_PROFILE_PROPERTY(float, AttackThreshold)
  TAVREL_AI_PROFILE_PROPERTY(float, WarnRange)
  TAVREL_AI_PROFILE_PROPERTY(float, AttackRange)
  TAVREL_AI_PROFILE_PROPERTY(float, ProtectRadius)
  TAVREL_AI_PROFILE_PROPERTY(float, ProtectAggression)
  TAVREL_AI_PROFILE_PROPERTY(bool, CorneredAttacks)
  TAVREL_AI_PROFILE_PROPERTY(float, BodySize)
  TAVREL_AI_PROFILE_PROPERTY(TAIRetaliationMode, Retaliation)
  TAVREL_AI_PROFILE_PROPERTY(float, GrudgeDecay)
  TAVREL_AI_PROFILE_PROPERTY(bool, ThreatFromNeutral)
  TAVREL_AI_PROFILE_PROPERTY(int32_t, PanicRounds)
  TAVREL_AI_PROFILE_PROPERTY(float, HerdAlignWeight)
  TAVREL_AI_PROFILE_PROPERTY(TAIIntelligence, Intelligence)
  TAVREL_AI_PROFILE_PROPERTY(float, SpellRatio)
  TAVREL_AI_PROFILE_PROPERTY(bool, Fearless)
  TAVREL_AI_PROFILE_PROPERTY(TAIMobilitySet, Mobility)
  TAVREL_AI_PROFILE_PROPERTY(TAIBondType, Bond)
  TAVREL_AI_PROFILE_PROPERTY(TAIMasterDeath, OnMasterDeath)
  TAVREL_AI_PROFILE_PROPERTY(float, AuraRadius)
  TAVREL_AI_PROFILE_PROPERTY(bool, AuraHelpsAllies)
  TAVREL_AI_PROFILE_PROPERTY(float, AuraWeight)
  TAVREL_AI_PROFILE_PROPERTY(TAIActiveTime, ActiveTime)
  TAVREL_AI_PROFILE_PROPERTY(bool, SeesInvisible)
  TAVREL_AI_PROFILE_PROPERTY(float, SensesMagicRange)
  TAVREL_AI_PROFILE_PROPERTY(float, TelepathyRange)
  TAVREL_AI_PROFILE_PROPERTY(float, AnchorWeight)
  TAVREL_AI_PROFILE_PROPERTY(float, GuardWeight)

 public:
  // The resistances, indexed by element (1 immune, negative vulnerable).
  float GetResist(TAIElement Element) const { return FResist[Element]; }
  // Element is used as a plain array index and must lie below AIElementCount. Value is stored as
  // given, without limits.
  void SetResist(TAIElement Element, float Value) { FResist[Element] = Value; }
  float ResistAt(TAIElement Element) const { return FResist[Element]; }
  float ResistPhysical() const { return FResist[elPhysical]; }
  // The named pairs give Publish one property per element and share storage with the indexed
  // access: after SetResistFire(1), GetResist(elFire) returns 1.
  void SetResistPhysical(float V) { FResist[elPhysical] = V; }
  float ResistFire() const { return FResist[elFire]; }
  void SetResistFire(float V) { FResist[elFire] = V; }
  float ResistFrost() const { return FResist[elFrost]; }
  void SetResistFrost(float V) { FResist[elFrost] = V; }
  float ResistLightning() const { return FResist[elLightning]; }
  void SetResistLightning(float V) { FResist[elLightning] = V; }
  float ResistLight() const { return FResist[elLight]; }
  void SetResistLight(float V) { FResist[elLight] = V; }
  float ResistShadow() const { return FResist[elShadow]; }
  void SetResistShadow(float V) { FResist[elShadow] = V; }
  float ResistPoison() const { return FResist[elPoison]; }
  void SetResistPoison(float V) { FResist[elPoison] = V; }

  // Phase thresholds as text, "0.66;0.33": parsed (EAIError for a bad part, changing nothing)
  // and kept sorted in descending order; the text is kept as given.
  const std::string& PhaseThresholdsText() const { return FPhaseThresholdsText; }
  void SetPhaseThresholdsText(const std::string& Text);
  // Refers to the live list, which a new text, a preset or an Assign changes; do not hold
  // iterators or element references across those calls.
  const std::vector<float>& PhaseThresholds() const { return FPhaseThresholds; }
  int32_t PhaseThresholdCount() const { return static_cast<int32_t>(FPhaseThresholds.size()); }
  float PhaseThreshold(int32_t I) const { return FPhaseThresholds[static_cast<size_t>(I)]; }

  // The owned curves; the setters copy into them.
  TAICurve* RangeCurve() const { return FRangeCurve.get(); }
  void SetRangeCurve(TAICurve* Value);
  TAICurve* LifeCurve() const { return FLifeCurve.get(); }
  void SetLifeCurve(TAICurve* Value);
  TAICurve* ThreatCurve() const { return FThreatCurve.get(); }
  void SetThreatCurve(TAICurve* Value);

  // Copies every published property with a setter except Name and Tag from another profile;
  // EConvertError for any other class.
  void Assign(const TObject* Source);
  // "soldier, sniper, ...".
  static std::string PresetNames();
  // Resets, then applies the named archetype (case- and space-blind); EAIError for an unknown
  // name, after the reset.
  void ApplyPreset(const std::string& Name);
  void ResetToDefaults();
  // Not a preset by itself: it leaves the fields outside the animal base as they are and expects
  // ResetToDefaults to have run.
  void ApplyAnimalBase();

  static void Publish(TPropertyTable& T);

 private:
  float FResist[AIElementCount] = {};
  // Written together with FPhaseThresholds by SetPhaseThresholdsText and the reset, so the text
  // describes the list.
  std::string FPhaseThresholdsText;
  std::vector<float> FPhaseThresholds;
  // Created in the constructor and kept until destruction, so the getters do not return null.
  std::unique_ptr<TAICurve> FRangeCurve, FLifeCurve, FThreatCurve;
};

#undef TAVREL_AI_PROFILE_PROPERTY

}  // namespace tavrel
