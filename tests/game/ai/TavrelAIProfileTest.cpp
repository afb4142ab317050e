/*
 * Checks behaviour profiles and their response curves, from single values up to a full save and
 * load. Curves clamp their input to 0..1, presets overwrite a profile's settings in place, and
 * phase thresholds are parsed from text as a whole or not at all. The later tests copy a profile
 * with Assign, or write it to design text and read it back; the streaming ones need the
 * registration done by the AIDesign fixture first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAIProfile.h"

namespace tavrel {
namespace {

TEST(AICurve, Kinds) {
  TAICurve C;
  EXPECT_EQ(C.Evaluate(-0.5f), 0.0f);
  EXPECT_EQ(C.Evaluate(1.7f), 1.0f);
  EXPECT_FLOAT_EQ(C.Evaluate(0.3f), 0.3f);
  C.SetKind(ckQuadratic);
  EXPECT_FLOAT_EQ(C.Evaluate(0.5f), 0.25f);
  C.SetKind(ckInverseQuadratic);
  // 1 - (1 - 0.5)^2 = 0.75, the quadratic curve turned around.
  EXPECT_FLOAT_EQ(C.Evaluate(0.5f), 0.75f);
  C.SetKind(ckStep);
  // The step switches on at the midpoint itself, so 0.5 already counts and 0.49 does not.
  EXPECT_EQ(C.Evaluate(0.5f), 1.0f);
  EXPECT_EQ(C.Evaluate(0.49f), 0.0f);
  EXPECT_EQ(C.Evaluate(std::nanf("")), 0.0f);
  C.SetKind(ckLogistic);
  // The exponent at input 0 is steepness 10 times midpoint 0.5, which is 5, so the logistic curve
  // starts near 0.0067 and not at 0.
  EXPECT_NEAR(C.Evaluate(0.0f), 1.0 / (1.0 + std::exp(5.0)), 1e-7);
  EXPECT_FLOAT_EQ(C.Evaluate(0.5f), 0.5f);
  EXPECT_NEAR(C.Evaluate(1.0f), 0.9933, 1e-4);
  TAICurve L;
  L.SetInvert(true);
  EXPECT_FLOAT_EQ(L.Evaluate(0.2f), 0.8f);
}

TEST(AICurve, AssignAndCannotAssign) {
  TAICurve A, B;
  A.SetKind(ckLogistic);
  A.SetMidpoint(0.2f);
  A.SetSteepness(3);
  A.SetInvert(true);
  B.Assign(&A);
  EXPECT_EQ(B.Kind(), ckLogistic);
  EXPECT_EQ(B.Midpoint(), 0.2f);
  EXPECT_EQ(B.Steepness(), 3.0f);
  EXPECT_TRUE(B.Invert());
  // Assign takes only an object of its own kind; a curve and a profile refuse each other in both
  // directions.
  TAIProfile P(nullptr);
  EXPECT_THROW(B.Assign(&P), EConvertError);
  EXPECT_THROW(P.Assign(&A), EConvertError);
}

TEST(AIProfile, SoldierDefaults) {
  TAIProfile P(nullptr);
  EXPECT_EQ(P.CoverWeight(), 3.0f);
  EXPECT_EQ(P.ReactionReserve(), 0.3f);
  EXPECT_EQ(P.MemoryRounds(), 10);
  EXPECT_EQ(P.CandidateLimit(), 25);
  EXPECT_TRUE(P.CorneredAttacks());
  EXPECT_EQ(P.Retaliation(), rmFight);
  EXPECT_EQ(P.Intelligence(), aiTactician);
  EXPECT_EQ(P.Mobility(), TAIMobilitySet{mbWalk});
  EXPECT_EQ(P.OnMasterDeath(), mdFree);
  EXPECT_EQ(P.AuraWeight(), 1.0f);
  EXPECT_EQ(P.PhaseThresholdCount(), 0);
  EXPECT_EQ(P.RangeCurve()->Kind(), ckLinear);
}

TEST(AIProfile, Presets) {
  TAIProfile P(nullptr);
  // Preset names are trimmed and matched without letter case.
  P.ApplyPreset("  Sniper ");
  EXPECT_EQ(P.PreferredRange(), 16.0f);
  EXPECT_EQ(P.SightRange(), 28.0f);
  P.ApplyPreset("animal_predator");
  EXPECT_TRUE(P.IsAnimal());
  EXPECT_EQ(P.HerdAlignWeight(), 0.0f);
  EXPECT_EQ(P.SightAngle(), 360.0f);
  EXPECT_EQ(P.LeashRange(), 40.0f);
  const std::vector<std::string> Names = {"soldier",          "sniper",           "melee",
                                          "support",          "leader",           "animal_aggressive",
                                          "animal_mother",    "animal_passive",   "animal_skittish",
                                          "animal_predator",  "magic_elemental",  "magic_undead",
                                          "magic_spirit",     "magic_dragon",     "magic_demon"};
  // One profile goes through the presets in turn, so a leftover from the one before would show:
  // the threat curve has to return to linear after the animals.
  for (const std::string& N : Names) {
    P.ApplyPreset(N);
    EXPECT_EQ(P.ThreatCurve()->Kind(), N.rfind("animal_", 0) == 0 ? ckInverseQuadratic : ckLinear) << N;
    EXPECT_EQ(P.IsAnimal(), N.rfind("animal_", 0) == 0) << N;
  }
  P.ApplyPreset("animal_mother");
  EXPECT_EQ(P.HerdAlignWeight(), 2.0f);
  EXPECT_EQ(P.ProtectRadius(), 10.0f);
  P.ApplyPreset("magic_spirit");
  EXPECT_EQ(P.Mobility().Bits(), 9u);
  EXPECT_EQ(P.ResistAt(elPhysical), 0.5f);
  EXPECT_EQ(P.ActiveTime(), atNight);
}

TEST(AIProfile, UnknownPresetRaisesAfterTheReset) {
  TAIProfile P(nullptr);
  P.ApplyPreset("magic_dragon");
  try {
    // The reset comes before the name is refused, so a failed call leaves soldier defaults and not
    // the dragon's settings. The message quotes the text untrimmed, with its leading space.
    P.ApplyPreset(" Wizard");
    FAIL();
  } catch (const EAIError& E) {
    EXPECT_EQ(std::string(E.what()), "Neznámá předvolba archetypu \" Wizard\". Známé: " + TAIProfile::PresetNames());
  }
  EXPECT_EQ(P.Intelligence(), aiTactician);
  EXPECT_EQ(P.PhaseThresholdCount(), 0);
  EXPECT_EQ(P.SightRange(), 20.0f);
}

TEST(AIProfile, PresetKeepsCurveMidpoint) {
  TAIProfile P(nullptr);
  TAICurve C;
  C.SetMidpoint(0.8f);
  C.SetKind(ckStep);
  C.SetInvert(true);
  P.SetRangeCurve(&C);
  // A preset resets the curve's kind and inversion but not its midpoint, which outlives a change
  // of archetype.
  P.ApplyPreset("melee");
  EXPECT_EQ(P.RangeCurve()->Midpoint(), 0.8f);
  EXPECT_EQ(P.RangeCurve()->Kind(), ckLinear);
  EXPECT_FALSE(P.RangeCurve()->Invert());
}

TEST(AIProfile, PhaseThresholds) {
  TAIProfile P(nullptr);
  P.SetPhaseThresholdsText("0.33;0.66");
  ASSERT_EQ(P.PhaseThresholdCount(), 2);
  // Thresholds are held from highest to lowest whatever the order typed, while the text stays as
  // written.
  EXPECT_EQ(P.PhaseThreshold(0), 0.66f);
  EXPECT_EQ(P.PhaseThreshold(1), 0.33f);
  EXPECT_EQ(P.PhaseThresholdsText(), "0.33;0.66");
  P.SetPhaseThresholdsText("0.5;; 0.25 ;");
  EXPECT_EQ(P.PhaseThresholdCount(), 2);
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // Both bounds are excluded, a decimal comma is refused, and messages quote the part with its
  // spaces. In "0.5;0" the first part is good, yet the old values stay, so all parts must pass
  // before any is stored.
  for (const TCase& C : {TCase{"0,5", "Práh fáze \"0,5\" není číslo (použijte tečku, např. 0.5)"},
                         TCase{"0.2; x", "Práh fáze \" x\" není číslo (použijte tečku, např. 0.5)"},
                         TCase{"1", "Práh fáze 1 musí být mezi 0 a 1"},
                         TCase{"0.5;0", "Práh fáze 0 musí být mezi 0 a 1"},
                         TCase{" -0.5", "Práh fáze  -0.5 musí být mezi 0 a 1"}}) {
    try {
      P.SetPhaseThresholdsText(C.Text);
      FAIL() << C.Text;
    } catch (const EAIError& E) {
      EXPECT_EQ(std::string(E.what()), C.Message);
    }
    // Nothing changed.
    EXPECT_EQ(P.PhaseThresholdsText(), "0.5;; 0.25 ;");
    EXPECT_EQ(P.PhaseThresholdCount(), 2);
  }
  P.SetPhaseThresholdsText("");
  EXPECT_EQ(P.PhaseThresholdCount(), 0);
}

TEST(AIProfile, AssignCopiesEverythingButTheName) {
  TAIProfile Source(nullptr), Target(nullptr);
  Source.SetName("Dragon");
  Target.SetName("Mine");
  Source.ApplyPreset("magic_dragon");
  Source.SetResistFire(0.75f);
  Source.LifeCurve()->SetKind(ckLogistic);
  Source.LifeCurve()->SetMidpoint(0.3f);
  Source.LifeCurve()->SetSteepness(4);
  Source.LifeCurve()->SetInvert(true);
  Source.SetTag(5);
  Target.Assign(&Source);
  EXPECT_EQ(Target.Name(), "Mine");
  // The tag stays behind along with the name, so Assign copies behaviour and not identity.
  EXPECT_EQ(Target.Tag(), 0);
  EXPECT_EQ(Target.PhaseThresholdCount(), 2);
  EXPECT_EQ(Target.PhaseThreshold(0), 0.66f);
  EXPECT_EQ(Target.Mobility().Bits(), 3u);
  EXPECT_EQ(Target.Intelligence(), aiGenius);
  EXPECT_EQ(Target.ResistAt(elFire), 0.75f);
  EXPECT_EQ(Target.LifeCurve()->Kind(), ckLogistic);
  EXPECT_EQ(Target.LifeCurve()->Midpoint(), 0.3f);
  EXPECT_EQ(Target.LifeCurve()->Steepness(), 4.0f);
  EXPECT_TRUE(Target.LifeCurve()->Invert());
  // The target keeps curve objects of its own; a shared pointer would let an edit of one profile
  // change the other.
  EXPECT_NE(Target.LifeCurve(), Source.LifeCurve());
}

// SetUp repeats both registrations before each test and TearDown finalizes after it, so no test
// here depends on another having run first.
class AIDesign : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterAIComponents();
  }
  void TearDown() override { FinalizeComponentSerialize(); }
};

TEST_F(AIDesign, Captions) {
  // The flags make a missing registration fail; without them the loop would simply find nothing to
  // compare.
  bool Agent = false, Profile = false;
  for (const auto& R : RegisteredComponents()) {
    if (R->ComponentClass == &TAIAgent::StaticClassInfo()) {
      Agent = true;
      EXPECT_EQ(R->Caption, (std::vector<std::string>{"AI", "Agent (mozek postavy)"}));
    }
    if (R->ComponentClass == &TAIProfile::StaticClassInfo()) {
      Profile = true;
      EXPECT_EQ(R->Caption, (std::vector<std::string>{"AI", "Profil chování"}));
    }
  }
  EXPECT_TRUE(Agent);
  EXPECT_TRUE(Profile);
}

TEST_F(AIDesign, ProfileRoundTrip) {
  TComponent Owner(nullptr);
  auto* P = new TAIProfile(&Owner);
  P->SetName("Boss");
  P->ApplyPreset("magic_dragon");
  P->SetResistShadow(-0.25f);
  P->SetRetaliation(rmHitAndRun);
  P->ThreatCurve()->SetKind(ckStep);
  P->ThreatCurve()->SetMidpoint(0.7f);
  P->SetMemoryRounds(12);
  // A value at its declared default is left out of the text, so it comes back on loading only
  // because a new profile starts with it.
  const std::string Text = ComponentToDesignText(P);
  EXPECT_NE(Text.find("\"PhaseThresholdsText\""), std::string::npos);
  EXPECT_EQ(Text.find("\"CandidateLimit\""), std::string::npos);  // at its declared default
  TComponent Owner2(nullptr);
  auto* Q = dynamic_cast<TAIProfile*>(LoadDesignFromString(Text, &Owner2));
  ASSERT_NE(Q, nullptr);
  EXPECT_EQ(Q->Name(), "Boss");
  EXPECT_EQ(Q->PhaseThresholdCount(), 2);
  EXPECT_EQ(Q->Mobility().Bits(), 3u);
  EXPECT_EQ(Q->ResistAt(elShadow), -0.25f);
  EXPECT_EQ(Q->Retaliation(), rmHitAndRun);
  EXPECT_EQ(Q->ThreatCurve()->Kind(), ckStep);
  EXPECT_EQ(Q->ThreatCurve()->Midpoint(), 0.7f);
  EXPECT_EQ(Q->MemoryRounds(), 12);
  EXPECT_EQ(Q->SightAngle(), 360.0f);
  // Writing the loaded profile again must give identical text, which also covers the written
  // properties not compared one by one.
  EXPECT_EQ(ComponentToDesignText(Q), Text);
}

}  // namespace
}  // namespace tavrel
