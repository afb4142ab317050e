// The utility scorer of combat steps and the flee scorer: candidates built from the reachable
// tiles, the known targets and the actor's abilities, each a vector of weighted factors whose
// sum is its score; the first candidate of the highest score wins.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"

namespace tavrel {

namespace {
constexpr float HighestSingle = 3.4028235e38f;

bool InList(const TAIReachableTileList& L, const TAITile& T) {
  for (const TAIReachableTile& R : L)
    if (SameTile(R.Tile, T)) return true;
  return false;
}
}  // namespace

float TAIAgent::CoverSkill() const {
  const TAIIntelligence I = FProfile->Intelligence();
  return (I == aiInstinct || I == aiBeast) ? 0.25f : 1.0f;
}

// Scales danger and threat in TileFactors, so an instinct-driven agent feels a quarter of them.
// The elemental penalty and the flee scorer's danger are not scaled.
float TAIAgent::HazardSkill() const {
  switch (FProfile->Intelligence()) {
    case aiInstinct:
      return 0.25f;
    case aiBeast:
      return 0.5f;
    default:
      return 1.0f;
  }
}

// Takes one number from the director's generator, so adding, removing or reordering candidates
// changes the rolls that follow.
float TAIAgent::JitterRoll() { return FDirector->Random().NextSingle() * FDirector->JitterScale; }

// Gives the neutral factor 1 for a missing, empty or malformed entry. The parse must consume the
// whole value: "=1.5" gives 1.5, "=1.5x" gives 1.
float TAIAgent::PreferenceOf(const std::string& AbilityId) const {
  const int32_t I = Preferences.IndexOfName(AbilityId);
  if (I < 0) return 1.0f;
  const std::string& Line = Preferences[I];
  const size_t Eq = Line.find('=');
  if (Eq == std::string::npos || Eq + 1 >= Line.size()) return 1.0f;
  const char* B = Line.data() + Eq + 1;
  const char* E = Line.data() + Line.size();
  if (*B == '+') ++B;
  float V = 1.0f;
  const auto R = std::from_chars(B, E, V, std::chars_format::general);
  if (R.ec != std::errc() || R.ptr != E) return 1.0f;
  return V;
}

float TAIAgent::HazardPenalty(const TAITile& Tile) {
  const TAIElementSet Elements = World()->HazardElementsAt(Tile);
  if (Elements.Empty()) return 0.0f;
  float Sum = 0.0f;
  for (int E = 0; E < AIElementCount; ++E) {
    const auto El = static_cast<TAIElement>(E);
    if (!Elements.Contains(El)) continue;
    const float R = FProfile->ResistAt(El);
    // Resistance 0.25 with danger weight 2 adds 1.5; resistance of 1 or more adds nothing, and a
    // negative one counts for more than the full weight.
    if (R < 1.0f) Sum += (1.0f - R) * FProfile->DangerWeight();
  }
  return Sum;
}

// A helping aura is worth its weight for each other living squad member in reach, the other kind
// for each visible enemy in reach; weight 2 and three of them give 6.
float TAIAgent::AuraValue(const TAITile& Tile) {
  if (FProfile->AuraRadius() <= 0.0f || !FSquad) return 0.0f;
  TAIRulesAdapter& R = *Rules();
  float V = 0.0f;
  if (FProfile->AuraHelpsAllies()) {
    for (TAIAgent* M : FSquad->Members())
      if (M != this && M->IsAlive() && R.Distance(M->CurrentTile(), Tile) <= FProfile->AuraRadius())
        V += FProfile->AuraWeight();
  } else {
    for (const auto& E : FSquad->Memory())
      if (E->Visible && R.Distance(E->Tile, Tile) <= FProfile->AuraRadius()) V += FProfile->AuraWeight();
  }
  return V;
}

// Fills the factors that depend on the tile and the focus, not on a candidate's own target. It
// clears F, so it must run before TargetTileFactors, which writes only cover, flank, range and
// visibility; ChooseAction relies on this to compute a tile once and copy it for its targets.
void TAIAgent::TileFactors(TAIFactorValues& F, const TAITile& Tile, const TAITile& FocusTile, bool HasFocus) {
  ClearFactors(F);
  TAIWorld& W = *World();
  TAIRulesAdapter& R = *Rules();
  const TAIProfile& P = *FProfile;
  const float Hazard = HazardSkill();
  F[fcDanger] = Hazard * (-P.DangerWeight() * W.DangerAt(Tile));
  if (FSquad) F[fcThreat] = Hazard * (-P.ThreatWeight() * FSquad->ThreatAt(Tile));
  F[fcElement] = -HazardPenalty(Tile);
  F[fcAura] = AuraValue(Tile);
  if (P.LeashRange() > 0.0f && HasGuardPoint())
    if (R.Distance(Tile, GuardPoint()) > P.LeashRange()) F[fcLeash] = -100.0f;
  // Falls off linearly: with leash range 8, a tile 2 from the anchor gets 0.75 of the weight and
  // one at 8 or more gets none.
  if (HasAnchor && P.AnchorWeight() > 0.0f)
    F[fcAnchor] = (1.0f - std::min(R.Distance(Tile, Anchor) / std::max(P.LeashRange(), 1.0f), 1.0f)) * P.AnchorWeight();
  if (P.Bond() == bdGuardian && FMaster && FMaster->Actor() && HasFocus && P.GuardWeight() > 0.0f) {
    const TAITile M = W.ActorTile(FMaster->Actor());
    // Rewards standing near the master and nearer to the focus than the master is, which puts the
    // guardian roughly between them.
    if (R.Distance(Tile, M) <= 2.0f && R.Distance(M, FocusTile) > R.Distance(Tile, FocusTile))
      F[fcGuard] = P.GuardWeight();
  }
  if (FSquad) {
    for (TAIAgent* M : FSquad->Members()) {
      if (M == this || !M->Actor() || !M->IsAlive()) continue;
      if (R.Distance(M->CurrentTile(), Tile) < P.MinSpacing()) {
        F[fcSpacing] = -P.SpacingWeight();
        break;
      }
    }
    // The tile under the agent is exempt, so a reservation on it does not push the agent away.
    if (!SameTile(Tile, CurrentTile()) && FSquad->IsReserved(Tile)) F[fcReservation] = -P.ReservationPenalty();
  }
}

void TAIAgent::TargetTileFactors(TAIFactorValues& F, const TAITile& Tile, const TAITile& TargetTile) {
  TAIWorld& W = *World();
  const TAIProfile& P = *FProfile;
  const float D = Rules()->Distance(Tile, TargetTile);
  F[fcCover] = CoverSkill() * (W.CoverAt(Tile, TargetTile) * P.CoverWeight());
  const float Tactics = (P.Intelligence() == aiTactician || P.Intelligence() == aiGenius) ? 1.0f : 0.5f;
  // The arguments are swapped against fcCover: this is the target's cover from this tile, so an
  // exposed target earns the full weight, halved for the two lower intelligences.
  F[fcFlank] = (1.0f - W.CoverAt(TargetTile, Tile)) * P.FlankWeight() * Tactics;
  const float E = P.RangeCurve()->Evaluate(std::fabs(D - P.PreferredRange()) / std::max(P.PreferredRange(), 1.0f));
  F[fcRange] = (1.0f - E) * P.RangeWeight();
  F[fcVisibility] = W.HasLineOfSight(Tile, TargetTile) ? P.VisibilityWeight() : 0.0f;
}

// Returns zero when the ability is out of range, blocked or without effect from this tile. Killing
// tells ChooseAction to waive the reserve penalty.
float TAIAgent::AbilityValue(const TAIAbilityInfo& Ability, const TAITile& FromTile, TAIActor* Target,
                             const TAITile& TargetTile, bool& Killing) {
  Killing = false;
  TAIWorld& W = *World();
  TAIRulesAdapter& R = *Rules();
  const TAIProfile& P = *FProfile;
  const float D = R.Distance(FromTile, TargetTile);
  if (D < Ability.MinRange || D > Ability.MaxRange || !W.HasLineOfSight(FromTile, TargetTile)) return 0.0f;
  const float Chance = R.CanUseAbility(Actor(), FromTile, Ability, Target);
  const float Effect = R.ExpectedEffect(Actor(), Ability, Target);
  if (Chance <= 0.0f || Effect <= 0.0f) return 0.0f;
  const float Hp = std::max(R.Health(Target), 1.0f);
  // The value is the expected share of remaining health, so overkill earns nothing extra: effect
  // 15 against health 10 at chance 0.8 gives 0.8. A possible kill then adds 0.8 times the bonus.
  float Value = std::min(Effect, Hp) * Chance / Hp;
  if (Effect >= Hp && R.CanBeKilled(Target)) {
    Value += Chance * P.KillBonus();
    Killing = true;
  }
  // For an area ability, one squad member in the radius costs as much as four further visible
  // enemies bring in. The result can turn negative, and ChooseAction then skips the attack.
  if (Ability.Radius > 0.0f && FSquad) {
    for (const auto& E : FSquad->Memory())
      if (E->Visible && E->Actor && E->Actor != Target && R.Distance(E->Tile, TargetTile) <= Ability.Radius)
        Value += 0.5f * Chance;
    for (TAIAgent* M : FSquad->Members())
      if (M->IsAlive() && R.Distance(M->CurrentTile(), TargetTile) <= Ability.Radius) Value -= 2.0f * Chance;
    if (R.Distance(FromTile, TargetTile) <= Ability.Radius) Value -= 2.0f * Chance;
  }
  const float Pref = Ability.Spell ? P.SpellRatio() : 1.0f - P.SpellRatio();
  Value = PreferenceOf(Ability.Id) * ((0.5f + Pref) * Value);
  if (P.Intelligence() == aiGenius) Value += R.TargetPriority(Target) * P.PriorityWeight() * Chance;
  return Value;
}

// Guarantees that the agent's own tile is in the list, added at cost 0 when the world leaves it
// out, so the scorers also weigh acting without a step. The list is a shared member that a later
// call replaces.
void TAIAgent::GatherReachable(float Budget) {
  Reachable.clear();
  World()->ReachableTiles(Actor(), std::max(Budget, 0.0f), FProfile->Mobility(), Reachable);
  const TAITile Own = CurrentTile();
  if (!InList(Reachable, Own)) Reachable.insert(Reachable.begin(), TAIReachableTile{Own, 0.0f});
}

// Uses a cheap estimate without line of sight or abilities. The agent's own tile is kept on top of
// the limit, so a limit of 20 can leave 21 tiles.
void TAIAgent::PruneCandidates(const TAITile& FocusTile, bool HasFocus) {
  const size_t Limit = static_cast<size_t>(std::max(FProfile->CandidateLimit(), 1));
  if (Reachable.size() <= Limit) return;
  TAIWorld& W = *World();
  TAIRulesAdapter& R = *Rules();
  const TAIProfile& P = *FProfile;
  const TAITile Own = CurrentTile();
  std::vector<float>& Scores = FPruneScores;
  std::vector<uint8_t>& Kept = FPruneKept;
  Scores.resize(Reachable.size());
  Kept.assign(Reachable.size(), 0);
  for (size_t I = 0; I < Reachable.size(); ++I) {
    const TAITile& T = Reachable[I].Tile;
    float S = -P.ThreatWeight() * (FSquad ? FSquad->ThreatAt(T) : 0.0f) - W.DangerAt(T) * P.DangerWeight();
    if (HasFocus)
      S += W.CoverAt(T, FocusTile) * P.CoverWeight() -
           std::fabs(R.Distance(T, FocusTile) - P.PreferredRange()) * P.RangeWeight() / std::max(P.PreferredRange(), 1.0f);
    Scores[I] = S;
    if (SameTile(T, Own)) Kept[I] = 1;
  }
  for (size_t N = 0; N < Limit; ++N) {
    size_t Best = Reachable.size();
    for (size_t I = 0; I < Reachable.size(); ++I)
      if (!Kept[I] && (Best == Reachable.size() || Scores[I] > Scores[Best])) Best = I;
    if (Best == Reachable.size()) break;
    Kept[Best] = 1;
  }
  // Compacts in place and keeps the original order, on which ties and jitter draws in ChooseAction
  // depend.
  size_t Out = 0;
  for (size_t I = 0; I < Reachable.size(); ++I)
    if (Kept[I]) Reachable[Out++] = Reachable[I];
  Reachable.resize(Out);
}

// Returns false with the agent's own tile when nothing is nearer by more than 0.01, a margin that
// prevents steps gained by rounding alone. It also replaces Reachable.
bool TAIAgent::ClosestReachable(const TAITile& TargetTile, TAITile& Tile) {
  GatherReachable(Rules()->ActionPoints(Actor()));
  const TAITile Own = CurrentTile();
  Tile = Own;
  float Best = Rules()->MoveDistance(Own, TargetTile);
  bool Found = false;
  for (const TAIReachableTile& R : Reachable) {
    const float D = Rules()->MoveDistance(R.Tile, TargetTile);
    if (D < Best - 0.01f) {
      Tile = R.Tile;
      Best = D;
      Found = true;
    }
  }
  return Found;
}

void TAIAgent::RecordCandidate(const TAIDecision& Decision) {
  if (!FDirector || !FDirector->RecordCandidates) return;
  const size_t Max = static_cast<size_t>(std::max(FDirector->MaxCandidates, 0));
  // The list stays sorted from best to worst, equal scores in order of arrival. With Max 2 and
  // scores 5 and 3, a new 4 goes between them and the 3 drops out.
  size_t I = 0;
  while (I < Candidates.size() && !(Candidates[I].Score < Decision.Score)) ++I;
  if (I < Max) {
    Candidates.insert(Candidates.begin() + static_cast<std::ptrdiff_t>(I), Decision);
    if (Candidates.size() > Max) Candidates.resize(Max);
  }
}

void TAIAgent::ConsiderCandidate(TAIDecision& Best, const TAIDecision& Decision) {
  RecordCandidate(Decision);
  if (!Best.Valid || Decision.Score > Best.Score) Best = Decision;
}

// Besides choosing, it reserves the winning tile and, for the squad leader, sets the shared
// target, so a call is not a free query. A null target or an empty id means no restriction.
// Targets are checked against squad memory, hence the plain wait without a squad.
void TAIAgent::ChooseAction(TAIDecision& Decision, TAIActor* ForcedTarget, const std::string& AbilityId) {
  Decision = TAIDecision{};
  Candidates.clear();
  if (!FSquad) {
    Decision = DecideWait();
    return;
  }
  TAIRulesAdapter& R = *Rules();
  const TAIProfile& P = *FProfile;
  const float Ap = R.ActionPoints(Actor());
  const TAITile Own = CurrentTile();

  // Targets.
  Targets.clear();
  if (ForcedTarget) {
    Targets.push_back(ForcedTarget);
  } else if (P.Intelligence() != aiInstinct) {
    FSquad->VisibleEnemies(Targets);
  } else {
    float D = 0;
    if (TAIActor* N = NearestEnemy(D)) Targets.push_back(N);
  }
  // Runs backwards so that erasing does not skip an entry. A forced target must pass too, which
  // can leave no targets at all.
  for (size_t I = Targets.size(); I-- > 0;)
    if (!IsEnemy(Targets[I]) || !KnowsAbout(FSquad->FindMemory(Targets[I])))
      Targets.erase(Targets.begin() + static_cast<std::ptrdiff_t>(I));

  // Focus: the nearest known target.
  bool HasFocus = false;
  TAITile FocusTile = Own;
  float FocusDistance = 0.0f;
  for (TAIActor* X : Targets) {
    const TAITile T = KnownTile(X);
    const float D = R.Distance(Own, T);
    if (!HasFocus || D < FocusDistance) {
      HasFocus = true;
      FocusTile = T;
      FocusDistance = D;
    }
  }

  // Abilities.
  Abilities.clear();
  R.GetAbilities(Actor(), Abilities);
  if (!AbilityId.empty())
    Abilities.erase(std::remove_if(Abilities.begin(), Abilities.end(),
                                   [&](const TAIAbilityInfo& A) { return A.Id != AbilityId; }),
                    Abilities.end());

  GatherReachable(Ap);
  PruneCandidates(FocusTile, HasFocus);
  const float Reserve = R.UsesReactionReserve() ? R.MaxActionPoints(Actor()) * P.ReactionReserve() : 0.0f;

  // Baseline: waiting where the agent stands, without jitter.
  TAIDecision B = DecideWait();
  TileFactors(B.Factors, Own, FocusTile, HasFocus);
  if (HasFocus) TargetTileFactors(B.Factors, Own, FocusTile);
  B.Score = SumFactors(B.Factors);
  // The baseline comes first and only a strictly higher score replaces it, so a tie means waiting.
  Decision = B;
  RecordCandidate(B);

  TAIDecision C;
  TAIFactorValues Base;
  // RT and T refer into Reachable, so nothing called in this loop may gather it again.
  for (const TAIReachableTile& RT : Reachable) {
    const TAITile& T = RT.Tile;
    const float Cost = RT.Cost;
    TileFactors(Base, T, FocusTile, HasFocus);
    for (TAIActor* X : Targets) {
      const TAITile V = KnownTile(X);
      if (Cost > 0.0f) {
        C = MakeDecision(dkMove, T);
        C.Target = X;
        C.Factors = Base;
        TargetTileFactors(C.Factors, T, V);
        float Best = 0.0f;
        bool Killing = false;
        for (const TAIAbilityInfo& A : Abilities)
          if (!A.Support && Cost + A.Cost <= Ap + 0.001f) Best = std::max(Best, AbilityValue(A, T, X, V, Killing));
        // The best affordable non-support ability counts at 0.8: value 1 and weight 10 give a move
        // 8 and the attack itself 10, so attacking is preferred to only getting into position.
        C.Factors[fcAction] = Best * (P.ActionWeight() * 0.8f);
        C.Factors[fcJitter] = JitterRoll() * P.RandomJitter();
        C.Score = SumFactors(C.Factors);
        ConsiderCandidate(Decision, C);
      }
      for (const TAIAbilityInfo& A : Abilities) {
        if (A.Support || !(Cost + A.Cost <= Ap + 0.001f)) continue;
        bool Killing = false;
        const float Value = AbilityValue(A, T, X, V, Killing);
        if (!(Value > 0.0f)) continue;
        C = MakeDecision(dkAttack, T);
        C.HasAbility = true;
        C.Ability = A;
        C.Target = X;
        C.Factors = Base;
        TargetTileFactors(C.Factors, T, V);
        C.Factors[fcAction] = P.ActionWeight() * Value;
        if (X == FSquad->PriorityTarget()) C.Factors[fcFocus] = P.FocusFireWeight();
        // With a reserve of 3, an attack that leaves 2 points is penalised, unless it may kill the
        // target.
        if (Reserve > 0.0f && Ap - Cost - A.Cost < Reserve && !Killing) C.Factors[fcReserve] = -P.ReservePenalty();
        C.Factors[fcJitter] = JitterRoll() * P.RandomJitter();
        C.Score = SumFactors(C.Factors);
        ConsiderCandidate(Decision, C);
      }
    }
    if (P.HealWeight() > 0.0f && !Berserk) {
      for (size_t MI = 0; MI < FSquad->Members().size(); ++MI) {
        TAIAgent* M = FSquad->Members()[MI];
        if (!M->IsAlive()) continue;
        const float Lf = R.LifeFraction(M->Actor());
        if (!(Lf < 0.95f)) continue;
        const TAITile MP = M->CurrentTile();
        for (const TAIAbilityInfo& A : Abilities) {
          if (!A.Support || !(Cost + A.Cost <= Ap + 0.001f)) continue;
          const float D = R.Distance(T, MP);
          if (D < A.MinRange || D > A.MaxRange) continue;
          const float Chance = R.CanUseAbility(Actor(), T, A, M->Actor());
          const float Effect = R.ExpectedEffect(Actor(), A, M->Actor());
          if (!(Chance > 0.0f) || !(Effect > 0.0f)) continue;
          C = MakeDecision(dkSupport, T);
          C.HasAbility = true;
          C.Ability = A;
          C.Target = M->Actor();
          C.Factors = Base;
          // Need grows with lost life: a member at 0.4 of full life gives the factor 0.6.
          C.Factors[fcAction] = PreferenceOf(A.Id) * ((1.0f - Lf) * (P.ActionWeight() * P.HealWeight()) * Chance);
          C.Factors[fcJitter] = JitterRoll() * P.RandomJitter();
          C.Score = SumFactors(C.Factors);
          ConsiderCandidate(Decision, C);
        }
      }
    }
  }

  // Lets other squad members see this choice through the reservation factor; waiting reserves
  // nothing.
  if (Decision.Valid && (Decision.Kind == dkMove || Decision.Kind == dkAttack || Decision.Kind == dkSupport))
    FSquad->ReserveTile(Decision.Tile);
  if (Decision.Valid && Decision.Kind == dkAttack && FSquad->Leader() == this) FSquad->SetPriorityTarget(Decision.Target);
  if (FDirector->RecordCandidates && FDirector->OnDecision) FDirector->OnDecision(this, Decision, Candidates);
}

// Discards a winning wait or support action, so DecideWarning can go on to its next check.
void TAIAgent::Decide(TAIDecision& Decision, TAIActor* Target, const std::string& AbilityId) {
  ChooseAction(Decision, Target, AbilityId);
  if (!(Decision.Valid && (Decision.Kind == dkMove || Decision.Kind == dkAttack))) Decision = TAIDecision{};
}

void TAIAgent::DecideFlee(TAIDecision& Decision) {
  SetAlertLevel(alFleeing);
  ChooseFleeAction(Decision);
}

void TAIAgent::ChooseFleeAction(TAIDecision& Decision) {
  Candidates.clear();
  const TAITile Own = CurrentTile();
  GatherReachable(Rules()->ActionPoints(Actor()));
  const bool Panicking = FSquad && FSquad->IsPanicking();
  TAIWorld& W = *World();
  TAIRulesAdapter& R = *Rules();
  const TAIProfile& P = *FProfile;
  Decision = DecideWait();
  // Lets the first real candidate replace the placeholder, even with a negative score.
  Decision.Score = -HighestSingle;
  TAIDecision C;
  for (const TAIReachableTile& RT : Reachable) {
    const TAITile& T = RT.Tile;
    // The own tile becomes a wait, which DecideStep uses to notice that flight leads nowhere.
    C = SameTile(T, Own) ? DecideWait() : MakeDecision(dkFlee, T);
    TAIFactorValues& F = C.Factors;
    ClearFactors(F);
    float Nearest = 0.0f;
    if (FSquad) {
      Nearest = HighestSingle;
      for (const auto& E : FSquad->Memory()) {
        if (!IsEnemy(E->Actor)) continue;
        Nearest = std::min(Nearest, R.Distance(T, E->Tile));
        F[fcCover] += W.CoverAt(T, E->Tile) * (0.5f * P.CoverWeight());
      }
      // Without a remembered enemy the huge starting mark must not enter the score.
      if (Nearest == HighestSingle) Nearest = 0.0f;
    }
    F[fcFleeDistance] = Nearest;
    F[fcDanger] = W.DangerAt(T) * -P.DangerWeight();
    F[fcElement] = -HazardPenalty(T);
    if (Panicking && P.HerdAlignWeight() > 0.0f) {
      const float DX = static_cast<float>(static_cast<int64_t>(T.X) - Own.X);
      const float DY = static_cast<float>(static_cast<int64_t>(T.Y) - Own.Y);
      // The direction is made unit length and then scaled back by the distance: step (3,4), flee
      // direction (1,0) and weight 1 give 0.6 * 5 = 3. The test below avoids dividing by zero on
      // the own tile.
      const float Len = std::sqrt(DX * DX + DY * DY);
      if (Len > 0.0001f)
        F[fcHerd] = (DY / Len * FSquad->FleeDirY + DX / Len * FSquad->FleeDirX) * (P.HerdAlignWeight() * Len);
    }
    // Fear widens the spread: 0.5 multiplies the jitter by 2.5, so timid agents run less
    // predictably.
    F[fcJitter] = (P.Fear() * 3.0f + 1.0f) * (JitterRoll() * P.RandomJitter());
    C.Score = SumFactors(F);
    ConsiderCandidate(Decision, C);
  }
  if (FDirector->RecordCandidates && FDirector->OnDecision) FDirector->OnDecision(this, Decision, Candidates);
}

}  // namespace tavrel
