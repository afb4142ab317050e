// Thinking: master loss, boss phases, perception into the squad memory, noises and the alert
// state machine.
#include <algorithm>

#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"

namespace tavrel {

// Master loss comes first because it can change the agent's squad and faction, which perception
// relies on. Perceive precedes UpdateAlert so that alert changes rest on fresh sightings.
void TAIAgent::Think() {
  if (!FDirector || !FProfile || !Actor()) return;
  if (MasterLost || (FMaster && (!FMaster->Actor() || !Rules() || !Rules()->IsAlive(FMaster->Actor()))))
    HandleMasterLoss();
  UpdatePhase();
  Perceive();
  UpdateAlert();
}

void TAIAgent::SetAlertLevel(TAIAlertLevel Level) {
  if (Level == Alert) return;
  const TAIAlertLevel Old = Alert;
  Alert = Level;
  // Moves only on a real change, so the timeouts in UpdateAlert count from entry into the level.
  if (FDirector) AlertSince = FDirector->Round;
  if (Level == alCombat || Level == alFleeing) CalmActedRound = -1000000;
  if (OnAlertChange) OnAlertChange(this, Old, Level);
}

void TAIAgent::Perceive() {
  if (!FSquad || !FProfile || !World() || !Rules() || !Actor()) return;
  TAIWorld& W = *World();
  TAIRulesAdapter& R = *Rules();
  const TAITile Own = CurrentTile();
  const TAIProfile& P = *FProfile;
  // One query with the widest sense gathers the candidates; each sense then checks its own range.
  const float Radius = std::max({P.TelepathyRange(), P.SensesMagicRange(), P.SightRange()});
  W.ActorsNear(Own, Radius, FNear);
  for (TAIActor* Other : FNear) {
    if (Other == Actor() || !R.IsAlive(Other) || !IsEnemy(Other)) continue;
    const TAITile T = W.ActorTile(Other);
    const float D = R.Distance(Own, T);
    bool Seen = false;
    // Sight needs range, view cone, line of sight and a visible target. Telepathy ignores all but
    // range: with sight 12 and telepathy 5, an enemy behind a wall is noticed at 4 but not at 8,
    // unless it is magical and within magic range.
    if (D <= P.SightRange() && (P.SightAngle() >= 360.0f || W.InViewCone(Actor(), T, P.SightAngle())) &&
        W.HasLineOfSight(Own, T) && (P.SeesInvisible() || !R.IsInvisible(Other)))
      Seen = true;
    else if (P.TelepathyRange() > 0.0f && D <= P.TelepathyRange())
      Seen = true;
    else if (P.SensesMagicRange() > 0.0f && D <= P.SensesMagicRange() && R.IsMagical(Other))
      Seen = true;
    if (Seen) FSquad->Remember(Other, T, this);
  }
  // FNear is a reused buffer; emptying it leaves no actor pointers behind.
  FNear.clear();
}

void TAIAgent::HearNoise(const TAITile& Tile, float Loudness) {
  if (!FProfile || !FDirector || !Actor() || !World() || !Rules()) return;
  const TAITile Own = CurrentTile();
  const float D = Rules()->Distance(Own, Tile);
  // Loudness scales the range: hearing 10 at loudness 0.5 reaches a distance of 5.
  if (FProfile->HearingRange() * Loudness < D) return;
  // An agent at alSearching or above keeps the goal it already has.
  if (Alert >= alSearching) return;
  Investigate = Tile;
  HasInvestigate = true;
  if (FProfile->IsAnimal() && FProfile->Fear() >= 0.7f) {
    // The vector points from the noise to the animal, so the whole squad runs away from it. A
    // noise on the animal's own tile gives a zero vector, and Panic keeps its earlier direction.
    if (FSquad)
      FSquad->Panic(static_cast<float>(static_cast<int64_t>(Own.X) - Tile.X),
                    static_cast<float>(static_cast<int64_t>(Own.Y) - Tile.Y), FProfile->PanicRounds());
    return;
  }
  SetAlertLevel(alSuspicious);
}

bool TAIAgent::WantsToFlee() const {
  if (!FProfile || FProfile->Fearless() || Berserk || FProfile->FleeLifeFraction() <= 0.0f) return false;
  return LifeFraction() < FProfile->FleeLifeFraction();
}

void TAIAgent::UpdateAlert() {
  if (!FProfile || FProfile->IsAnimal() || !FDirector) return;
  const bool Known = KnownEnemyCount() > 0;
  const int64_t Since = static_cast<int64_t>(FDirector->Round) - AlertSince;
  // Low life alone does not start a flight; it takes a known enemy or ongoing combat.
  if (WantsToFlee() && (Known || Alert == alCombat)) {
    SetAlertLevel(alFleeing);
    return;
  }
  switch (Alert) {
    case alCalm:
      if (Known) {
        SetAlertLevel(alCombat);
        if (FSquad) FSquad->AlertAll();
      }
      break;
    case alSuspicious:
      if (Known) {
        SetAlertLevel(alCombat);
        if (FSquad) FSquad->AlertAll();
      } else if (Since > FProfile->SuspicionRounds()) {
        HasInvestigate = false;
        SetAlertLevel(alCalm);
      }
      break;
    case alSearching:
      if (Known)
        SetAlertLevel(alCombat);
      else if (Since > FProfile->SearchRounds())
        SetAlertLevel(alSuspicious);
      break;
    case alCombat:
      if (Known) break;
      if (const TAIMemoryEntry* E = FSquad ? FSquad->LatestMemory() : nullptr) {
        Investigate = E->Tile;
        SearchCenter = E->Tile;
        HasInvestigate = true;
        SetAlertLevel(alSearching);
      } else {
        SetAlertLevel(alSuspicious);
      }
      break;
    case alFleeing:
      // Recovery needs twice the life that triggers flight, so an agent does not flicker between
      // the two: fleeing below 0.3 ends at 0.6. The cap lets a fraction of 0.7 end at full life.
      if (FProfile->Fearless() || Berserk || LifeFraction() >= std::min(2.0f * FProfile->FleeLifeFraction(), 1.0f)) {
        SetAlertLevel(Known ? alCombat : alSuspicious);
      } else if (!Known && Since > FProfile->SuspicionRounds()) {
        SetAlertLevel(alSuspicious);
      }
      break;
  }
}

void TAIAgent::UpdatePhase() {
  if (!FProfile || FProfile->PhaseThresholdCount() == 0 || !Rules() || !Actor()) return;
  const float Life = LifeFraction();
  int32_t P = 0;
  // The last threshold at or above the current life decides. With thresholds 0.7 and 0.4, life 0.5
  // gives phase 1 and 0.35 gives phase 2. Healing does not lower the phase, and a large hit can
  // skip one with a single event.
  for (int32_t I = 0; I < FProfile->PhaseThresholdCount(); ++I)
    if (FProfile->PhaseThreshold(I) >= Life) P = I + 1;
  if (P > Phase) {
    Phase = P;
    if (OnPhaseChange) OnPhaseChange(this, P);
  }
}

void TAIAgent::HandleMasterLoss() {
  MasterLost = false;
  SetMaster(nullptr);
  if (!FProfile || FProfile->Bond() == bdNone) return;
  switch (FProfile->OnMasterDeath()) {
    case mdVanish:
      RequestDismiss();
      break;
    case mdBerserk: {
      Berserk = true;
      // A faction built from the actor's name, with a new squad to match, cuts the agent off from
      // its former side's shared memory.
      FactionOverride = std::string(1, '!');
      if (Rules()) FactionOverride += Rules()->ActorName(Actor());
      if (FSquad) FSquad->RemoveMember(this);
      if (FDirector) FDirector->CreateSquad(FactionOverride)->AddMember(this);
      SetAlertLevel(alCombat);
      break;
    }
    case mdFlee:
      SetAlertLevel(alFleeing);
      break;
    case mdFree:
      break;
  }
}

void TAIAgent::RequestDismiss() {
  if (Dismiss) return;
  Dismiss = true;
  // Queued instead of finished here, because Think is still running on this agent and will go on
  // using it.
  if (FDirector) FDirector->QueueDismissal(this);
}

void TAIAgent::FinishDismiss() {
  // Cleared before the handler, since nothing may touch the agent afterwards if the handler
  // destroys it.
  Dismiss = false;
  if (OnDismiss) OnDismiss(this);
}

}  // namespace tavrel
