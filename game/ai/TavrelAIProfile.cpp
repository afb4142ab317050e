/*
 * Shapes inputs with configurable response curves and fills, publishes and copies the tuning
 * values of a profile. Construction and presets start from ResetToDefaults, after which a preset
 * overwrites selected fields. The Publish table is the hub: Assign walks it to copy one profile
 * into another through the setters, so a field missing there is not copied. Phase thresholds exist
 * as text and as a sorted list, and SetPhaseThresholdsText keeps the two in step. The profile owns
 * its three curves, and settings are copied into them rather than pointers exchanged.
 */
#include "game/ai/TavrelAIProfile.h"

#include <charconv>
#include <cmath>

#include "base/TavrelStringUtils.h"
#include "base/TavrelFormat.h"
#include "base/TavrelPropertyAccess.h"
#include "math/TavrelReproducibleMath.h"

namespace tavrel {

TAVREL_ENUM_DEFINE(TAICurveKind, ckLinear, ckQuadratic, ckInverseQuadratic, ckLogistic, ckStep)

namespace {
// Clamped to 0..1 in double precision; a NaN passes.
float Clamp01(float X) {
  double D = X;
  if (D < 0.0) D = 0.0;
  if (D > 1.0) D = 1.0;
  return static_cast<float>(D);
}

// Source may be null and is then named "nil"; Dest is dereferenced and must exist. Since this does
// not return, the Assign methods can use their cast pointer right after the check.
[[noreturn]] void CannotAssign(const TObject* Source, const TObject* Dest) {
  throw EConvertError(Format("Cannot assign a %s to a %s", Source ? Source->ClassName() : "nil", Dest->ClassName()));
}

// A decimal number with '.'; false for anything else (also trailing characters).
bool ParseSingle(std::string_view S, float& Value) {
  if (S.empty()) return false;
  if (S[0] == '+') S.remove_prefix(1);
  if (S.empty() || S[0] == '+') return false;
  const auto R = std::from_chars(S.data(), S.data() + S.size(), Value, std::chars_format::general);
  // The whole text must be used up: "0,5" stops at the comma and "0.5x" at the x, so both fail, as
  // does a number too large for a float.
  return R.ec == std::errc() && R.ptr == S.data() + S.size();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Curves

void TAICurve::Publish(TPropertyTable& T) {
  T.Enum("Kind", &TAICurve::Kind, &TAICurve::SetKind, ckLinear);
  T.Float("Midpoint", &TAICurve::Midpoint, &TAICurve::SetMidpoint);
  T.Float("Steepness", &TAICurve::Steepness, &TAICurve::SetSteepness);
  T.Bool("Invert", &TAICurve::Invert, &TAICurve::SetInvert, false);
}

void TAICurve::Assign(const TObject* Source) {
  const auto* C = dynamic_cast<const TAICurve*>(Source);
  if (!C) CannotAssign(Source, this);
  FKind = C->FKind;
  FMidpoint = C->FMidpoint;
  FSteepness = C->FSteepness;
  FInvert = C->FInvert;
}

// Clamps the input, shapes it by Kind, inverts if asked and clamps again. With the initial
// Midpoint 0.5 and Steepness 10, a logistic curve maps 0.7 to 1 / (1 + e^-2), about 0.88, or about
// 0.12 when inverted.
float TAICurve::Evaluate(float X) const {
  const float T = Clamp01(X);
  float R = 0.0f;
  switch (FKind) {
    case ckLinear:
      R = T;
      break;
    case ckQuadratic:
      R = T * T;
      break;
    case ckInverseQuadratic:
      // Rises fast and then levels off: 0.5 gives 0.75, where the quadratic gives 0.25.
      R = 1.0f - (1.0f - T) * (1.0f - T);
      break;
    case ckLogistic: {
      // Zero at the midpoint, which makes the result 0.5 there. The ends stay short of 0 and 1:
      // with the initial settings, input 0 gives about 0.007 and input 1 about 0.993.
      const float Product = -FSteepness * (T - FMidpoint);
      R = static_cast<float>(1.0 / (1.0 + ReproducibleExp(static_cast<double>(Product))));
      break;
    }
    case ckStep:
      // The midpoint itself belongs to the upper side; a NaN input fails the comparison and gives
      // 0.
      R = T >= FMidpoint ? 1.0f : 0.0f;
      break;
  }
  // Inversion flips the output, not the input: an inverted step gives 1 below the midpoint and 0
  // from it upwards.
  if (FInvert) R = 1.0f - R;
  return Clamp01(R);
}

// ---------------------------------------------------------------------------------------------
// Profile

TAIProfile::TAIProfile(TComponent* Owner)
    : TTavrelComponent(Owner),
      FRangeCurve(std::make_unique<TAICurve>()),
      FLifeCurve(std::make_unique<TAICurve>()),
      FThreatCurve(std::make_unique<TAICurve>()) {
  // The curves are created in the initialiser list because the reset inside ApplyPreset already
  // writes to them.
  ApplyPreset("soldier");
}

TAIProfile::~TAIProfile() = default;

// This table also decides what Assign copies, so a new field needs an entry here as well as a
// value in ResetToDefaults. The defaults given for integers, booleans, enums and the set equal the
// values ResetToDefaults writes; change both together.
void TAIProfile::Publish(TPropertyTable& T) {
  using P = TAIProfile;
  T.Float("CoverWeight", &P::CoverWeight, &P::SetCoverWeight);
  T.Float("FlankWeight", &P::FlankWeight, &P::SetFlankWeight);
  T.Float("RangeWeight", &P::RangeWeight, &P::SetRangeWeight);
  T.Float("PreferredRange", &P::PreferredRange, &P::SetPreferredRange);
  T.Float("VisibilityWeight", &P::VisibilityWeight, &P::SetVisibilityWeight);
  T.Float("SpacingWeight", &P::SpacingWeight, &P::SetSpacingWeight);
  T.Float("MinSpacing", &P::MinSpacing, &P::SetMinSpacing);
  T.Float("DangerWeight", &P::DangerWeight, &P::SetDangerWeight);
  T.Float("ThreatWeight", &P::ThreatWeight, &P::SetThreatWeight);
  T.Float("FocusFireWeight", &P::FocusFireWeight, &P::SetFocusFireWeight);
  T.Float("ReservationPenalty", &P::ReservationPenalty, &P::SetReservationPenalty);
  T.Float("ActionWeight", &P::ActionWeight, &P::SetActionWeight);
  T.Float("KillBonus", &P::KillBonus, &P::SetKillBonus);
  T.Float("HealWeight", &P::HealWeight, &P::SetHealWeight);
  T.Float("PriorityWeight", &P::PriorityWeight, &P::SetPriorityWeight);
  T.Float("ReactionReserve", &P::ReactionReserve, &P::SetReactionReserve);
  T.Float("ReservePenalty", &P::ReservePenalty, &P::SetReservePenalty);
  T.Float("FleeLifeFraction", &P::FleeLifeFraction, &P::SetFleeLifeFraction);
  T.Float("RandomJitter", &P::RandomJitter, &P::SetRandomJitter);
  T.Float("SightRange", &P::SightRange, &P::SetSightRange);
  T.Float("SightAngle", &P::SightAngle, &P::SetSightAngle);
  T.Float("HearingRange", &P::HearingRange, &P::SetHearingRange);
  T.Float("LeashRange", &P::LeashRange, &P::SetLeashRange);
  T.Integer("MemoryRounds", &P::MemoryRounds, &P::SetMemoryRounds, 10);
  T.Integer("SuspicionRounds", &P::SuspicionRounds, &P::SetSuspicionRounds, 3);
  T.Integer("SearchRounds", &P::SearchRounds, &P::SetSearchRounds, 5);
  T.Float("SearchRadius", &P::SearchRadius, &P::SetSearchRadius);
  T.Integer("CandidateLimit", &P::CandidateLimit, &P::SetCandidateLimit, 25);
  T.Bool("IsAnimal", &P::IsAnimal, &P::SetIsAnimal, false);
  T.Float("Aggression", &P::Aggression, &P::SetAggression);
  T.Float("Fear", &P::Fear, &P::SetFear);
  T.Float("AttackThreshold", &P::AttackThreshold, &P::SetAttackThreshold);
  T.Float("WarnRange", &P::WarnRange, &P::SetWarnRange);
  T.Float("AttackRange", &P::AttackRange, &P::SetAttackRange);
  T.Float("ProtectRadius", &P::ProtectRadius, &P::SetProtectRadius);
  T.Float("ProtectAggression", &P::ProtectAggression, &P::SetProtectAggression);
  T.Bool("CorneredAttacks", &P::CorneredAttacks, &P::SetCorneredAttacks, true);
  T.Float("BodySize", &P::BodySize, &P::SetBodySize);
  T.Enum("Retaliation", &P::Retaliation, &P::SetRetaliation, rmFight);
  T.Float("GrudgeDecay", &P::GrudgeDecay, &P::SetGrudgeDecay);
  T.Bool("ThreatFromNeutral", &P::ThreatFromNeutral, &P::SetThreatFromNeutral, true);
  T.Integer("PanicRounds", &P::PanicRounds, &P::SetPanicRounds, 3);
  T.Float("HerdAlignWeight", &P::HerdAlignWeight, &P::SetHerdAlignWeight);
  T.Enum("Intelligence", &P::Intelligence, &P::SetIntelligence, aiTactician);
  T.Float("SpellRatio", &P::SpellRatio, &P::SetSpellRatio);
  T.Bool("Fearless", &P::Fearless, &P::SetFearless, false);
  T.Float("ResistPhysical", &P::ResistPhysical, &P::SetResistPhysical);
  T.Float("ResistFire", &P::ResistFire, &P::SetResistFire);
  T.Float("ResistFrost", &P::ResistFrost, &P::SetResistFrost);
  T.Float("ResistLightning", &P::ResistLightning, &P::SetResistLightning);
  T.Float("ResistLight", &P::ResistLight, &P::SetResistLight);
  T.Float("ResistShadow", &P::ResistShadow, &P::SetResistShadow);
  T.Float("ResistPoison", &P::ResistPoison, &P::SetResistPoison);
  T.Set("Mobility", &P::Mobility, &P::SetMobility, TAIMobilitySet{mbWalk});
  T.Enum("Bond", &P::Bond, &P::SetBond, bdNone);
  T.Enum("OnMasterDeath", &P::OnMasterDeath, &P::SetOnMasterDeath, mdFree);
  T.Float("AuraRadius", &P::AuraRadius, &P::SetAuraRadius);
  T.Bool("AuraHelpsAllies", &P::AuraHelpsAllies, &P::SetAuraHelpsAllies, false);
  T.Float("AuraWeight", &P::AuraWeight, &P::SetAuraWeight);
  T.Enum("ActiveTime", &P::ActiveTime, &P::SetActiveTime, atAny);
  T.Bool("SeesInvisible", &P::SeesInvisible, &P::SetSeesInvisible, false);
  T.Float("SensesMagicRange", &P::SensesMagicRange, &P::SetSensesMagicRange);
  T.Float("TelepathyRange", &P::TelepathyRange, &P::SetTelepathyRange);
  T.Float("AnchorWeight", &P::AnchorWeight, &P::SetAnchorWeight);
  T.Float("GuardWeight", &P::GuardWeight, &P::SetGuardWeight);
  // The sorted list is not published. Writing the text runs the parser, which rebuilds the list
  // and raises EAIError for a malformed text.
  T.String("PhaseThresholdsText", &P::PhaseThresholdsText, &P::SetPhaseThresholdsText);
  T.Object("RangeCurve", &P::RangeCurve, &P::SetRangeCurve);
  T.Object("LifeCurve", &P::LifeCurve, &P::SetLifeCurve);
  T.Object("ThreatCurve", &P::ThreatCurve, &P::SetThreatCurve);
}

// Value stays the caller's and no pointer to it is kept. Null is ignored, so a curve cannot be
// removed this way, and passing the profile's own curve does nothing.
void TAIProfile::SetRangeCurve(TAICurve* Value) {
  if (Value && Value != FRangeCurve.get()) FRangeCurve->Assign(Value);
}
void TAIProfile::SetLifeCurve(TAICurve* Value) {
  if (Value && Value != FLifeCurve.get()) FLifeCurve->Assign(Value);
}
void TAIProfile::SetThreatCurve(TAICurve* Value) {
  if (Value && Value != FThreatCurve.get()) FThreatCurve->Assign(Value);
}

// Parses into a local list and touches the fields at the end. "0.33; 0.66;" gives the list 0.66,
// 0.33 while the text stays as typed. An empty text gives an empty list, and equal thresholds stay
// separate entries.
void TAIProfile::SetPhaseThresholdsText(const std::string& Text) {
  std::vector<float> Values;
  size_t Start = 0;
  // One pass per part between semicolons. For "0.66;0.33" the first finds the semicolon at 4 and
  // moves Start to 5; the second finds none, handles the rest and leaves.
  for (;;) {
    const size_t Semi = Text.find(';', Start);
    const std::string_view Part =
        std::string_view(Text).substr(Start, Semi == std::string::npos ? std::string::npos : Semi - Start);
    const std::string_view Trimmed = TrimView(Part);
    // Blank parts are skipped, so doubled semicolons are accepted. After a trailing one Start
    // equals the text length, for which substr gives an empty part.
    if (!Trimmed.empty()) {
      float V = 0.0f;
      if (!ParseSingle(Trimmed, V))
        throw EAIError(Format("Práh fáze \"%s\" není číslo (použijte tečku, např. 0.5)", Part));
      // The negated form also refuses NaN, which from_chars can read from the word "nan" and which
      // would slip through separate tests for too low and too high. Exactly 0 and exactly 1 are
      // refused.
      if (!(V > 0.0f && V < 1.0f)) throw EAIError(Format("Práh fáze %s musí být mezi 0 a 1", Part));
      Values.push_back(V);
    }
    if (Semi == std::string::npos) break;
    Start = Semi + 1;
  }
  // Swaps larger later values forward until the order is descending: 0.2, 0.5, 0.4 becomes 0.5,
  // 0.2, 0.4 and then 0.5, 0.4, 0.2.
  for (size_t I = 0; I < Values.size(); ++I)
    for (size_t J = I + 1; J < Values.size(); ++J)
      if (Values[J] > Values[I]) std::swap(Values[I], Values[J]);
  // Reached once the parts have passed their checks, so a parse or range error above leaves the
  // old list and the old text in agreement.
  FPhaseThresholds = std::move(Values);
  FPhaseThresholdsText = Text;
}

// Goes through the published properties instead of naming fields, reading from S and writing
// through this profile's setters.
void TAIProfile::Assign(const TObject* Source) {
  const auto* S = dynamic_cast<const TAIProfile*>(Source);
  if (!S) CannotAssign(Source, this);
  if (S == this) return;
  for (const TPropInfo* Prop : TPropInfoList(S, tkProperties)) {
    if (Prop->Name() == "Name" || Prop->Name() == "Tag") continue;
    switch (Prop->Kind()) {
      case tkInteger:
      case tkInt64:
      case tkQWord:
      case tkEnumeration:
      case tkSet:
      case tkBool:
        if (Prop->CanWrite()) PropertySetOrdinal(this, *Prop, PropertyGetOrdinal(S, *Prop));
        break;
      case tkFloat:
        if (Prop->CanWrite()) PropertySetDouble(this, *Prop, PropertyGetDouble(S, *Prop));
        break;
      case tkString:
        // Writing PhaseThresholdsText parses it again, which is how the sorted thresholds reach
        // this profile.
        if (Prop->CanWrite()) PropertySetString(this, *Prop, PropertyGetString(S, *Prop));
        break;
      case tkClass: {
        if (!Prop->CanWrite()) break;
        TObject* Mine = PropertyGetObject(this, *Prop);
        TObject* Theirs = PropertyGetObject(S, *Prop);
        // Copies the settings into this profile's own curve, so the two profiles share no curve
        // and each remains sole owner of its three. Object properties that are not curves are
        // passed over.
        if (auto* Curve = dynamic_cast<TAICurve*>(Mine); Curve && Theirs) Curve->Assign(Theirs);
        break;
      }
      // Kinds without a case are skipped silently, so a property of a new kind needs one to be
      // copied.
      default:
        break;
    }
  }
}

// Goes into the error text of ApplyPreset. It is separate from the comparisons there, so a new
// preset has to be added in both places.
std::string TAIProfile::PresetNames() {
  return "soldier, sniper, melee, support, leader, animal_aggressive, animal_mother, animal_passive, "
         "animal_skittish, animal_predator, magic_elemental, magic_undead, magic_spirit, magic_dragon, magic_demon";
}

// These values are also the soldier preset. Other presets rely on them to wipe what an earlier
// preset set: "melee" applied after "sniper" gets SightRange 20 again, not 28.
void TAIProfile::ResetToDefaults() {
  FCoverWeight = 3;
  FFlankWeight = 2;
  FRangeWeight = 1.5f;
  FPreferredRange = 8;
  FVisibilityWeight = 2;
  FSpacingWeight = 1;
  FMinSpacing = 2;
  FDangerWeight = 3;
  FThreatWeight = 1.5f;
  FFocusFireWeight = 1;
  FReservationPenalty = 5;
  FActionWeight = 3;
  FKillBonus = 4;
  FHealWeight = 0;
  FPriorityWeight = 0;
  FReactionReserve = 0.3f;
  FReservePenalty = 1;
  FFleeLifeFraction = 0.25f;
  FRandomJitter = 0.3f;
  FSightRange = 20;
  FSightAngle = 120;
  FHearingRange = 12;
  FLeashRange = 0;
  FMemoryRounds = 10;
  FSuspicionRounds = 3;
  FSearchRounds = 5;
  FSearchRadius = 6;
  FCandidateLimit = 25;
  FIsAnimal = false;
  FAggression = 0.5f;
  FFear = 0.3f;
  FAttackThreshold = 0.5f;
  FWarnRange = 0;
  FAttackRange = 1.5f;
  FProtectRadius = 0;
  FProtectAggression = 1;
  FCorneredAttacks = true;
  FBodySize = 1;
  FRetaliation = rmFight;
  FGrudgeDecay = 0.2f;
  FThreatFromNeutral = true;
  FPanicRounds = 3;
  FHerdAlignWeight = 0;
  FIntelligence = aiTactician;
  FSpellRatio = 0;
  FFearless = false;
  for (float& R : FResist) R = 0;
  FMobility = TAIMobilitySet{mbWalk};
  FBond = bdNone;
  FOnMasterDeath = mdFree;
  FAuraRadius = 0;
  FAuraHelpsAllies = false;
  FAuraWeight = 1;
  FActiveTime = atAny;
  FSeesInvisible = false;
  FSensesMagicRange = 0;
  FTelepathyRange = 0;
  FAnchorWeight = 0;
  FGuardWeight = 0;
  // Text and parsed list are two forms of the same data and have to be emptied together.
  FPhaseThresholdsText.clear();
  FPhaseThresholds.clear();
  // Works on the curves in place, so pointers obtained from the curve getters remain valid. A
  // linear curve reads neither Midpoint nor Steepness.
  for (TAICurve* C : {FRangeCurve.get(), FLifeCurve.get(), FThreatCurve.get()}) {
    C->SetKind(ckLinear);
    C->SetInvert(false);
  }
}

// Has to run after the reset and before a preset's own lines, which may replace the values set
// here.
void TAIProfile::ApplyAnimalBase() {
  FIsAnimal = true;
  FIntelligence = aiBeast;
  FCoverWeight = 0;
  FFlankWeight = 0.5f;
  FVisibilityWeight = 0.5f;
  FRangeWeight = 2;
  FPreferredRange = 1;
  FKillBonus = 1;
  FSightAngle = 360;
  FThreatWeight = 0.5f;
  FReactionReserve = 0;
  FHerdAlignWeight = 2;
  // Makes low inputs count for more: 0.25 yields 0.4375 instead of the linear 0.25.
  FThreatCurve->SetKind(ckInverseQuadratic);
}

// The reset overwrites values set by hand before the call, so individual tuning has to come after
// the preset.
void TAIProfile::ApplyPreset(const std::string& Name) {
  // " Sniper " and "SNIPER" both become "sniper"; Name itself stays untouched for the error
  // message.
  const std::string Key = LowerCase(TrimView(Name));
  ResetToDefaults();
  if (Key == "soldier") return;
  if (Key == "sniper") {
    FFlankWeight = 1;
    FRangeWeight = 2.5f;
    FPreferredRange = 16;
    FVisibilityWeight = 3;
    FDangerWeight = 4;
    FKillBonus = 5;
    FFleeLifeFraction = 0.35f;
    FSightRange = 28;
  } else if (Key == "melee") {
    FCoverWeight = 0.5f;
    FFlankWeight = 3;
    FRangeWeight = 2;
    FPreferredRange = 1;
    FVisibilityWeight = 1;
    FSpacingWeight = 0.5f;
    FDangerWeight = 1;
    FFleeLifeFraction = 0.1f;
    FReactionReserve = 0;
  } else if (Key == "support") {
    FCoverWeight = 4;
    FFlankWeight = 0.5f;
    FRangeWeight = 1;
    FPreferredRange = 10;
    FVisibilityWeight = 1;
    FSpacingWeight = 2;
    FDangerWeight = 4;
    FKillBonus = 2;
    FHealWeight = 3;
    FFleeLifeFraction = 0.4f;
  } else if (Key == "leader") {
    FFlankWeight = 1.5f;
    FPreferredRange = 10;
    FSpacingWeight = 1.5f;
    FKillBonus = 3;
    FFocusFireWeight = 2;
    FFleeLifeFraction = 0;
    FFearless = true;
  } else if (Key == "animal_aggressive") {
    ApplyAnimalBase();
    FAggression = 0.7f;
    FFear = 0.3f;
    FWarnRange = 10;
    FAttackRange = 4;
    FFleeLifeFraction = 0.2f;
    FLeashRange = 20;
    FRetaliation = rmFight;
  } else if (Key == "animal_mother") {
    ApplyAnimalBase();
    FAggression = 0.4f;
    FFear = 0.2f;
    // Equal to the reset value, like ProtectAggression and Retaliation below; spelled out, they
    // hold this preset steady if the defaults change.
    FAttackThreshold = 0.5f;
    FWarnRange = 14;
    FAttackRange = 8;
    FProtectRadius = 10;
    FProtectAggression = 1;
    FFleeLifeFraction = 0.15f;
    FLeashRange = 15;
    FRetaliation = rmFight;
    FGrudgeDecay = 0.1f;
  } else if (Key == "animal_passive") {
    ApplyAnimalBase();
    FAggression = 0.2f;
    FFear = 0.4f;
    FWarnRange = 0;
    FAttackRange = 1;
    FFleeLifeFraction = 0.5f;
    FLeashRange = 30;
    FRetaliation = rmHitAndRun;
    FGrudgeDecay = 0.5f;
  } else if (Key == "animal_skittish") {
    ApplyAnimalBase();
    FAggression = 0;
    FFear = 0.9f;
    FWarnRange = 0;
    FAttackRange = 1;
    FFleeLifeFraction = 1;
    FRetaliation = rmIgnore;
    FSightRange = 22;
    FHearingRange = 18;
    FCorneredAttacks = true;
    FRandomJitter = 1;
  } else if (Key == "animal_predator") {
    ApplyAnimalBase();
    FAggression = 0.8f;
    FFear = 0.2f;
    FWarnRange = 6;
    FAttackRange = 3;
    FFleeLifeFraction = 0.3f;
    FLeashRange = 40;
    FRetaliation = rmFight;
    // Undoes the 2 that ApplyAnimalBase set, so it must stay after that call.
    FHerdAlignWeight = 0;
  } else if (Key == "magic_elemental") {
    // The magic presets do not call ApplyAnimalBase, so IsAnimal stays false here although
    // Intelligence has the same value as for animals.
    FIntelligence = aiBeast;
    FSpellRatio = 0.7f;
    FFearless = true;
    FResist[elFire] = 1;
    FResist[elFrost] = -0.5f;
    FBond = bdBound;
    FOnMasterDeath = mdVanish;
    FLeashRange = 12;
    FAuraRadius = 2;
    FAuraHelpsAllies = false;
    FAuraWeight = 1;
    FSensesMagicRange = 8;
  } else if (Key == "magic_undead") {
    FIntelligence = aiInstinct;
    FFearless = true;
    FFleeLifeFraction = 0;
    FResist[elLight] = -0.5f;
    FResist[elPoison] = 1;
    FCoverWeight = 0.5f;
    FLeashRange = 25;
  } else if (Key == "magic_spirit") {
    FIntelligence = aiTactician;
    // The assignment replaces the whole set, so mbWalk has to be listed again beside mbPhase.
    FMobility = TAIMobilitySet{mbWalk, mbPhase};
    FSeesInvisible = true;
    FActiveTime = atNight;
    FResist[elPhysical] = 0.5f;
    FResist[elLight] = -0.5f;
    FTelepathyRange = 6;
  } else if (Key == "magic_dragon") {
    FIntelligence = aiGenius;
    FMobility = TAIMobilitySet{mbWalk, mbFly};
    FPriorityWeight = 3;
    FSpellRatio = 0.5f;
    FKillBonus = 5;
    FFearless = true;
    FAnchorWeight = 1;
    FLeashRange = 30;
    FSightRange = 30;
    FSightAngle = 360;
    // Goes through the setter to fill the text and the parsed list together, giving the thresholds
    // 0.66 and 0.33.
    SetPhaseThresholdsText("0.66;0.33");
  } else if (Key == "magic_demon") {
    FIntelligence = aiTactician;
    FBond = bdBound;
    FOnMasterDeath = mdBerserk;
    FLeashRange = 10;
    FSpellRatio = 0.4f;
    FFleeLifeFraction = 0.1f;
    FResist[elFire] = 0.8f;
    FResist[elLight] = -0.5f;
  } else {
    throw EAIError(Format("Neznámá předvolba archetypu \"%s\". Známé: %s", Name, PresetNames()));
  }
}

}  // namespace tavrel
