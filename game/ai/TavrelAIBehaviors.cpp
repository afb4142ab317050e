// One decision step: scripted rules first, then the behaviour of the agent's situation (the
// warning behaviour of animals, investigation, idling, the combat and flee scorers), and the
// small decision builders that rules also use.
#include <algorithm>
#include <cmath>

#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"

namespace tavrel {

std::string TAIAgent::Bark(const std::string& Occasion) const {
  const int32_t I = Barks.IndexOfName(Occasion);
  return I < 0 ? std::string() : Barks.ValueFromIndex(I);
}

// Earlier checks win: a missing collaborator, dismissal or death leaves the reset decision, then
// come the action cap, the rules in list order, the animal branch and at last the alert level. A
// berserk animal skips DecideWarning and is handled by its alert level like other agents.
void TAIAgent::DecideStep(TAIDecision& Decision) {
  Decision = TAIDecision{};
  if (!FDirector || !World() || !Rules() || !FProfile || !Actor() || Dismiss || !IsAlive()) return;
  if (FDirector->Mode() == dmTurnBased && TurnActions >= FMaxActionsPerTurn) {
    Decision = DecideWait();
    return;
  }
  const int32_t Round = FDirector->Round;
  for (size_t I = 0; I < RuleList.size(); ++I) {
    TAIRule& Rule = *RuleList[I];
    if (!Rule.IsReady(Round) || !Rule.Matches(*this)) continue;
    TAIDecision D;
    Rule.BuildDecision(D, *this);
    // A rule that matches but builds no valid decision is not marked as fired, and the next one
    // gets its chance.
    if (!D.Valid) continue;
    Rule.Fired = true;
    Rule.LastFired = Round;
    if (D.Text.empty()) D.Text = Rule.Name;
    Decision = std::move(D);
    return;
  }
  if (FProfile->IsAnimal() && !Berserk) {
    DecideWarning(Decision);
    return;
  }
  switch (Alert) {
    case alSuspicious:
    case alSearching:
      DecideInvestigate(Decision);
      break;
    case alCombat:
      ChooseAction(Decision, nullptr, std::string());
      if (!Decision.Valid) Decision = DecideWait();
      break;
    case alFleeing: {
      ChooseFleeAction(Decision);
      // The flee scorer returns a wait when its best tile is the one the agent stands on. With an
      // enemy within 1.5 the combat scorer is then asked, but only an attack replaces the wait; a
      // move or support result is dropped.
      if (Decision.Kind == dkEndTurn || Decision.Kind == dkHold) {
        float Dist = 0;
        if (NearestEnemy(Dist) && Dist <= 1.5f) {
          TAIDecision A;
          ChooseAction(A, nullptr, std::string());
          if (A.Valid && A.Kind == dkAttack) Decision = std::move(A);
        }
      }
      break;
    }
    case alCalm:
      DecideIdle(Decision);
      break;
  }
}

// With sight range 10 and distance 4 the curve is read at 0.6; a visible count of 4 doubles the
// result, and body size 0.5 doubles it again. The floors of 1 and 0.1 keep both divisions away
// from zero.
float TAIAgent::ThreatOf(TAIActor* Other) {
  const TAIProfile& P = *FProfile;
  const float D = Rules()->Distance(CurrentTile(), KnownTile(Other));
  const float Closeness = std::clamp(1.0f - D / std::max(P.SightRange(), 1.0f), 0.0f, 1.0f);
  const int32_t N = FSquad ? FSquad->VisibleCount() : 1;
  return std::sqrt(static_cast<float>(std::max(N, 1))) * P.ThreatCurve()->Evaluate(Closeness) *
         (Rules()->ThreatFactor(Other) / std::max(P.BodySize(), 0.1f));
}

void TAIAgent::DecideSay(TAIDecision& Decision, const std::string& Text) {
  Decision = MakeDecision(dkSay, CurrentTile());
  Decision.Text = Text;
}

void TAIAgent::DecideCallForHelp(TAIDecision& Decision) {
  if (FSquad) FSquad->AlertAll();
  Decision = MakeDecision(dkCallForHelp, CurrentTile());
  Decision.Text = Bark("callForHelp");
}

void TAIAgent::DecideMoveToPlace(TAIDecision& Decision, const std::string& PlaceName) {
  Decision = TAIDecision{};
  TAITile Place, Tile;
  // ClosestReachable also fails when no tile is nearer than the present one, so an agent already
  // at the place gets no decision, and a rule built on this lets DecideStep go on to the next
  // rule.
  if (!World()->FindPlace(PlaceName, Place) || !ClosestReachable(Place, Tile)) return;
  Decision = MakeDecision(dkMove, Tile);
  Decision.Text = PlaceName;
}

// The checks run in order of priority, and a branch sets the alert level before it picks the
// decision. An attack attempt that yields nothing falls through, and a later branch then replaces
// the alCombat it left behind.
void TAIAgent::DecideWarning(TAIDecision& Decision) {
  const TAIProfile& P = *FProfile;
  TAIWorld& W = *World();
  TAIRulesAdapter& R = *Rules();
  const TAITile Own = CurrentTile();
  const int32_t Round = FDirector->Round;
  // Passes the vector pointing from the enemy to the agent: own tile (5,5) and enemy (2,5) give
  // (3,0). Subtracting in 64 bits keeps far-apart coordinates from overflowing. Without a squad it
  // does nothing.
  auto PanicAway = [&](const TAITile& From) {
    if (FSquad)
      FSquad->Panic(static_cast<float>(static_cast<int64_t>(Own.X) - From.X),
                    static_cast<float>(static_cast<int64_t>(Own.Y) - From.Y), P.PanicRounds());
  };
  // 1. Hit and run: off after the blow.
  if (HitAndRun) {
    HitAndRun = false;
    float D = 0;
    if (TAIActor* E = NearestEnemy(D); E && FSquad) PanicAway(KnownTile(E));
    SetAlertLevel(alFleeing);
    ChooseFleeAction(Decision);
    return;
  }
  float Dist = 0;
  TAIActor* Nearest = NearestEnemy(Dist);
  // 3. The herd panics: flee unless cornered next to the enemy.
  if (FSquad && FSquad->IsPanicking() && !P.Fearless()) {
    // Panic leads to flight even with no enemy known; testing Nearest first also keeps KnownTile
    // from getting a null actor.
    if (!Nearest || Dist > P.AttackRange() || W.CanRetreat(Actor(), KnownTile(Nearest))) {
      SetAlertLevel(alFleeing);
      ChooseFleeAction(Decision);
      return;
    }
  }
  if (!Nearest) {
    SetAlertLevel(alCalm);
    DecideIdle(Decision);
    return;
  }
  const TAITile EnemyTile = KnownTile(Nearest);
  float Aggression = std::max(GrudgeValue(Nearest), P.Aggression());
  bool Protecting = false;
  if (P.ProtectRadius() > 0.0f)
    for (TAIActor* A : Protect)
      if (R.Distance(W.ActorTile(A), EnemyTile) <= P.ProtectRadius()) {
        Protecting = true;
        break;
      }
  if (Protecting) Aggression = std::max(Aggression, P.ProtectAggression());
  if (Protecting && Aggression >= P.AttackThreshold()) {
    SetAlertLevel(alCombat);
    TAIDecision D;
    Decide(D, Nearest, std::string());
    if (D.Valid) {
      Decision = std::move(D);
      return;
    }
  }
  // Placed ahead of the fear test, so an animal with no way out fights whatever its aggression or
  // fear.
  if (P.CorneredAttacks() && Dist <= std::max(P.AttackRange(), P.WarnRange()) && !W.CanRetreat(Actor(), EnemyTile)) {
    SetAlertLevel(alCombat);
    TAIDecision D;
    Decide(D, Nearest, std::string());
    if (D.Valid) {
      Decision = std::move(D);
      return;
    }
  }
  // Threat 0.8, life curve 0.4 and Fear 0.5 make 0.6, so aggression 0.5 flees and 0.7 stands its
  // ground.
  const float Fear = ThreatOf(Nearest) * P.Fear() + P.LifeCurve()->Evaluate(1.0f - LifeFraction()) * P.Fear();
  if (!P.Fearless() && (Aggression < Fear || WantsToFlee())) {
    // The panic comes first because ChooseFleeAction reads the squad's panic state and flee
    // direction.
    PanicAway(EnemyTile);
    SetAlertLevel(alFleeing);
    ChooseFleeAction(Decision);
    return;
  }
  if (Dist <= P.AttackRange() && Aggression >= P.AttackThreshold()) {
    SetAlertLevel(alCombat);
    TAIDecision D;
    Decide(D, Nearest, std::string());
    if (D.Valid) {
      if (P.LeashRange() > 0.0f && HasGuardPoint()) {
        const TAITile G = GuardPoint();
        // The tile of the chosen action is measured, not the agent's: a chase that would end
        // beyond the leash becomes a walk home.
        if (R.Distance(D.Tile, G) > P.LeashRange()) {
          Decision = MakeDecision(dkReturnHome, G);
          return;
        }
      }
      Decision = std::move(D);
      return;
    }
  }
  if (Dist <= P.WarnRange()) {
    SetAlertLevel(alSuspicious);
    // Shares LookedRound with DecideInvestigate: after a warning or a look around in this round,
    // further steps wait here.
    if (LookedRound != Round) {
      LookedRound = Round;
      Decision = MakeDecision(dkWarn, Own);
      Decision.Target = Nearest;
      Decision.Text = Bark("warn");
    } else {
      Decision = DecideWait();
    }
    return;
  }
  SetAlertLevel(alSuspicious);
  DecideIdle(Decision);
}

void TAIAgent::DecideInvestigate(TAIDecision& Decision) {
  const TAITile Own = CurrentTile();
  const int32_t Round = FDirector->Round;
  TAIRulesAdapter& R = *Rules();
  if (!HasInvestigate) {
    SetAlertLevel(alCalm);
    DecideIdle(Decision);
    return;
  }
  if (R.Distance(Own, Investigate) > 1.5f) {
    TAITile T;
    if (ClosestReachable(Investigate, T)) {
      Decision = MakeDecision(dkInvestigate, T);
      return;
    }
  } else if (Alert == alSearching && LookedRound == Round) {
    // After the look around a searching agent picks a new spot: up to eight random draws from the
    // reachable tiles, the first inside the search radius becoming the new investigation point. If
    // none fits, it waits.
    GatherReachable(R.ActionPoints(Actor()));
    for (int Try = 0; Try < 8; ++Try) {
      if (Reachable.empty()) break;
      const TAITile T = Reachable[static_cast<size_t>(FDirector->Random().Below(static_cast<int32_t>(Reachable.size())))].Tile;
      if (R.Distance(T, SearchCenter) <= FProfile->SearchRadius()) {
        Investigate = T;
        Decision = MakeDecision(dkInvestigate, T);
        return;
      }
    }
  }
  if (LookedRound != Round) {
    LookedRound = Round;
    Decision = MakeDecision(dkLookAround, Own);
  } else {
    Decision = DecideWait();
  }
}

void TAIAgent::DecideIdle(TAIDecision& Decision) {
  const TAIProfile& P = *FProfile;
  TAIWorld& W = *World();
  TAIRulesAdapter& R = *Rules();
  const TAITile Own = CurrentTile();
  const int32_t Round = FDirector->Round;
  // One calm action per round: Act stores the round, and later steps of the same round stop here.
  if (CalmActedRound == Round) {
    Decision = DecideWait();
    return;
  }
  auto Act = [&](TAIDecisionKind Kind, const TAITile& Tile) {
    CalmActedRound = Round;
    Decision = MakeDecision(Kind, Tile);
  };
  // 2. Follow the master.
  if (FMaster && FMaster->Actor()) {
    const TAITile M = W.ActorTile(FMaster->Actor());
    if (R.Distance(M, Own) > 2.0f) {
      Act(dkFollow, M);
      Decision.Target = FMaster->Actor();
      return;
    }
  }
  // 3. The leash.
  if (P.LeashRange() > 0.0f && HasGuardPoint()) {
    const TAITile G = GuardPoint();
    if (R.Distance(G, Own) > P.LeashRange()) {
      Act(dkReturnHome, G);
      return;
    }
  }
  // 4. Rest outside the active time.
  if ((P.ActiveTime() == atDay && W.IsNight()) || (P.ActiveTime() == atNight && !W.IsNight())) {
    Act(dkSchedule, HasHome ? Home : Own);
    Decision.Text = "rest";
    return;
  }
  // 5. Follow a patrolling leader.
  if (FSquad) {
    TAIAgent* L = FSquad->Leader();
    if (L && L != this && !L->Patrol.Points.empty() && L->Actor()) {
      const TAITile LT = W.ActorTile(L->Actor());
      if (R.Distance(LT, Own) > 3.0f) {
        Act(dkFollow, LT);
        Decision.Target = L->Actor();
        return;
      }
    }
  }
  // 6. Patrol.
  TAITile Point;
  if (!Patrol.Points.empty() && Patrol.PointTile(&W, Patrol.Index, Point)) {
    if (R.Distance(Own, Point) <= 1.0f) {
      if (Patrol.WaitLeft > 0) {
        --Patrol.WaitLeft;
        // Marking the round makes the pause count down once a round, not once a step.
        CalmActedRound = Round;
        Decision = DecideWait();
        return;
      }
      // After the last point the patrol starts over: with three points, index 2 becomes 0. The
      // pause loaded below is for the arrival at the new point.
      Patrol.Index = static_cast<int32_t>((static_cast<int64_t>(Patrol.Index) + 1) %
                                          static_cast<int64_t>(Patrol.Points.size()));
      Patrol.WaitLeft = Patrol.WaitRounds;
      if (!Patrol.PointTile(&W, Patrol.Index, Point)) {
        Decision = DecideWait();
        return;
      }
    }
    TAITile T;
    Act(dkPatrol, ClosestReachable(Point, T) ? T : Point);
    Decision.Text = Patrol.Points[static_cast<size_t>(Patrol.Index)];
    return;
  }
  // 7. The day's schedule.
  TAIScheduleEntry Entry;
  if (Schedule.EntryAt(W.TimeOfDayMinutes(), Entry)) {
    TAITile T = Own;
    bool Found = false;
    if (!Entry.Place.empty()) Found = W.FindPlace(Entry.Place, T);
    if (!Found) T = Own;
    const std::string Key = Entry.Activity + "@" + Entry.Place;
    // Acts when the entry changed or the agent has strayed more than 1.0 from a known place;
    // otherwise it waits. An unknown place leaves T at the agent's own tile, so the activity is
    // issued once and on the spot.
    if (Key != ScheduleKey || (Found && R.Distance(T, Own) > 1.0f)) {
      ScheduleKey = Key;
      Act(dkSchedule, T);
      Decision.Text = Entry.Activity;
      return;
    }
    Decision = DecideWait();
    return;
  }
  Decision = DecideWait();
}

}  // namespace tavrel
