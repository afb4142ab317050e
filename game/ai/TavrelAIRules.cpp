/*
 * Turns scripted behaviour rules from JSON into checked rule objects and runs them against an
 * agent. FromJson refuses malformed rules and names the path of the bad field, so evaluation can
 * count on known kinds and on the texts they need. Matches tests the conditions against live
 * state, reached through the agent: its squad, director, world and rules adapter. BuildDecision
 * carries out the action, either by filling a decision or by changing the agent or squad directly,
 * in which case the decision stays blank.
 */
#include "game/ai/TavrelAIRules.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelPropertyAccess.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"

namespace tavrel {

using TJson = nlohmann::ordered_json;

// The order matters: ParseByTextName casts a position in these lists straight to the enum, so the
// lists must follow the declarations, counted from 0.
TAVREL_ENUM_DEFINE(TAIConditionKind, ckLifeBelow, ckLifeAbove, ckEnemyVisible, ckEnemyCountAtLeast, ckEnemyWithin,
                   ckAllyLifeBelow, ckAlertIs, ckPhaseAtLeast, ckRoundAtLeast, ckSquadLossesAtLeast, ckAlone,
                   ckIsNight, ckHasAbility, ckNearestIsMagical, ckHasMaster, ckHasGrudge, ckRandom, ckBerserk)
TAVREL_ENUM_DEFINE(TAIActionKind, akAttack, akSupport, akFlee, akCallForHelp, akMoveTo, akSay, akHold, akEndTurn,
                   akSetAlert, akFocusTarget, akInvestigate)
TAVREL_ENUM_DEFINE(TAITargetSelector, tsAny, tsNearest, tsWeakest, tsPriority, tsGrudge)

int32_t AIRoundToInt32(double Value) {
  // NaN has to be caught first: it fails both limit tests below and would reach the integer cast,
  // which is undefined for it.
  if (std::isnan(Value)) return 0;
  // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  const double R = std::nearbyint(Value);
  // The limits are tested while the value is still a double, because casting an out-of-range one
  // is undefined; 1e12 ends as INT32_MAX.
  if (R <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  if (R >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(R);
}

namespace {

// Compares Text with the text name of each constant in turn and takes the first match. Without a
// match Value is left unwritten, so a caller may read it only after true.
template <class E>
bool ParseByTextName(std::string_view Text, E& Value) {
  const TEnumTypeInfo& Info = TavrelEnumTypeInfo(static_cast<E*>(nullptr));
  for (int32_t I = 0; I < Info.Count(); ++I)
    if (SameText(AITextName(Info, I), Text)) {
      Value = static_cast<E>(I);
      return true;
    }
  return false;
}

// round(v) of the conditions, kept inside 32 bits.
int32_t RoundValue(float V) { return AIRoundToInt32(V); }

// A key of the wrong type counts as missing: a numeric "description" gives Default and no error.
std::string StringOr(const TJson& O, const char* Key, const std::string& Default) {
  auto It = O.find(Key);
  return It != O.end() && It->is_string() ? It->get<std::string>() : Default;
}

}  // namespace

bool ParseConditionKind(std::string_view Text, TAIConditionKind& Value) { return ParseByTextName(Text, Value); }
bool ParseActionKind(std::string_view Text, TAIActionKind& Value) { return ParseByTextName(Text, Value); }
bool ParseAlertLevel(std::string_view Text, TAIAlertLevel& Value) { return ParseByTextName(Text, Value); }
bool ParseTargetSelector(std::string_view Text, TAITargetSelector& Value) { return ParseByTextName(Text, Value); }

// ---------------------------------------------------------------------------------------------
// Reading

std::unique_ptr<TAIScriptRule> TAIScriptRule::FromJson(const TJson& O, const std::string& Path) {
  // Other standard exceptions, such as those of the JSON library, leave as EAIError with the path
  // in front, so callers have one type to handle.
  try {
    auto Rule = std::make_unique<TAIScriptRule>();
    if (!O.is_object()) throw EAIError(Format("%s: má být objekt", Path));
    // Null means the key is absent. A key holding a JSON null is present and therefore fails the
    // type checks below.
    auto Find = [&O](const char* Key) -> const TJson* {
      auto It = O.find(Key);
      return It == O.end() ? nullptr : &*It;
    };
    const TJson* Priority = Find("priority");
    const TJson* Cooldown = Find("cooldown");
    const TJson* Once = Find("once");
    if (Priority && !Priority->is_number()) throw EAIError(Format("%s.priority: má být číslo", Path));
    if (Cooldown && !Cooldown->is_number()) throw EAIError(Format("%s.cooldown: má být číslo (kola)", Path));
    if (Once && !Once->is_boolean()) throw EAIError(Format("%s.once: má být true/false", Path));
    Rule->Priority = Priority ? AIRoundToInt32(Priority->get<double>()) : 0;
    Rule->Once = Once ? Once->get<bool>() : false;
    Rule->Cooldown = Cooldown ? AIRoundToInt32(Cooldown->get<double>()) : 0;
    Rule->Name = StringOr(O, "description", std::string());

    // Without "if" the condition list stays empty, and such a rule matches whenever it is tested.
    if (const TJson* If = Find("if")) {
      if (!If->is_array()) throw EAIError(Format("%s.if: má být pole podmínek", Path));
      for (size_t I = 0; I < If->size(); ++I) {
        const TJson& C = (*If)[I];
        const int64_t Index = static_cast<int64_t>(I);
        if (!C.is_object()) throw EAIError(Format("%s.if[%d]: má být objekt", Path, Index));
        TAICondition Cond;
        const std::string Kind = StringOr(C, "cond", std::string());
        if (!ParseConditionKind(Kind, Cond.Kind))
          throw EAIError(Format("%s.if[%d].cond: neznámá podmínka \"%s\"", Path, Index, Kind));
        auto Not = C.find("not");
        Cond.Negate = Not != C.end() && Not->is_boolean() && Not->get<bool>();
        if (auto V = C.find("value"); V != C.end()) {
          if (!V->is_number()) throw EAIError(Format("%s.if[%d].value: má být číslo", Path, Index));
          Cond.Value = static_cast<float>(V->get<double>());
        }
        Cond.Text = StringOr(C, "text", std::string());
        // Parsed just to refuse an unknown level at load time; the condition keeps the text, and
        // EvaluateCondition parses it again.
        TAIAlertLevel Level;
        if (Cond.Kind == ckAlertIs && !ParseAlertLevel(Cond.Text, Level))
          throw EAIError(Format("%s.if[%d].text: neznámý stupeň pohotovosti \"%s\"", Path, Index, Cond.Text));
        if (Cond.Kind == ckHasAbility && Cond.Text.empty())
          throw EAIError(Format("%s.if[%d].text: chybí id schopnosti", Path, Index));
        Rule->Conditions.push_back(std::move(Cond));
      }
    }

    const TJson* Then = Find("then");
    if (!Then || !Then->is_object()) throw EAIError(Format("%s.then: chybí akce", Path));
    const std::string Action = StringOr(*Then, "action", std::string());
    if (!ParseActionKind(Action, Rule->Action))
      throw EAIError(Format("%s.then.action: neznámá akce \"%s\"", Path, Action));
    Rule->Text = StringOr(*Then, "text", std::string());
    const std::string Target = StringOr(*Then, "target", "any");
    if (!ParseTargetSelector(Target, Rule->Target))
      throw EAIError(Format("%s.then.target: neznámý výběr cíle \"%s\"", Path, Target));
    // These two cannot work without a text. Support may leave it empty, which BuildSupportDecision
    // takes as no restriction on the ability.
    if ((Rule->Action == akMoveTo || Rule->Action == akSay) && Rule->Text.empty())
      throw EAIError(Format("%s.then.text: akce \"%s\" potřebuje text", Path, AITextName(Rule->Action)));
    TAIAlertLevel Level;
    // Checked here so that BuildDecision, which parses the same text again, finds a known level.
    if (Rule->Action == akSetAlert && !ParseAlertLevel(Rule->Text, Level))
      throw EAIError(Format("%s.then.text: neznámý stupeň pohotovosti \"%s\"", Path, Rule->Text));
    return Rule;
  } catch (const EAIError&) {
    throw;
  } catch (const std::exception& E) {
    throw EAIError(Format("%s: %s", Path, E.what()));
  }
}

// ---------------------------------------------------------------------------------------------
// Evaluation

bool TAIScriptRule::Matches(TAIAgent& Agent) {
  // Stops at the first condition that fails. The order therefore matters for ckRandom: placed
  // after a failing condition it draws no number, and every draw advances the director's
  // generator, so a second call may answer differently.
  for (const TAICondition& C : Conditions)
    if (!EvaluateCondition(Agent, C)) return false;
  return true;
}

// A missing squad, director or world makes the conditions that need it false, except ckAlone,
// which is true without a squad. The rules adapter is used without a check and must exist for the
// ally life, ability and magical enemy conditions.
bool TAIScriptRule::EvaluateCondition(TAIAgent& Agent, const TAICondition& C) {
  TAIDirector* D = Agent.Director();
  TAIRulesAdapter* R = Agent.Rules();
  TAIWorld* W = Agent.World();
  TAISquad* S = Agent.Squad();
  bool Result = false;
  switch (C.Kind) {
    case ckLifeBelow:
      // Strict, like ckLifeAbove: at a life of exactly 0.5 neither "below 0.5" nor "above 0.5"
      // holds.
      Result = Agent.LifeFraction() < C.Value;
      break;
    case ckLifeAbove:
      Result = Agent.LifeFraction() > C.Value;
      break;
    case ckEnemyVisible:
      Result = S && S->VisibleCount() >= 1;
      break;
    case ckEnemyCountAtLeast:
      // The threshold is rounded to a whole number first, so 1.5 asks for two enemies.
      Result = S && S->VisibleCount() >= RoundValue(C.Value);
      break;
    case ckEnemyWithin: {
      float Dist = 0;
      Result = Agent.NearestEnemy(Dist) && Dist <= C.Value;
      break;
    }
    case ckAllyLifeBelow:
      if (S)
        for (TAIAgent* M : S->Members())
          if (M != &Agent && M->IsAlive() && R->LifeFraction(M->Actor()) < C.Value) {
            Result = true;
            break;
          }
      break;
    case ckAlertIs: {
      TAIAlertLevel L;
      Result = ParseAlertLevel(C.Text, L) && Agent.Alert == L;
      break;
    }
    case ckPhaseAtLeast:
      Result = Agent.Phase >= RoundValue(C.Value);
      break;
    case ckRoundAtLeast:
      Result = D && D->Round >= RoundValue(C.Value);
      break;
    case ckSquadLossesAtLeast:
      Result = S && S->DeadMembers >= RoundValue(C.Value);
      break;
    case ckAlone:
      Result = !S || S->AliveCount() <= 1;
      break;
    case ckIsNight:
      Result = W && W->IsNight();
      break;
    case ckHasAbility: {
      TAIAbilityInfoList List;
      R->GetAbilities(Agent.Actor(), List);
      const float Ap = R->ActionPoints(Agent.Actor());
      // The ability must be affordable now, not merely known. The 0.001 absorbs float rounding: a
      // cost of 2 passes with 1.9995 points left.
      for (const TAIAbilityInfo& A : List)
        if (SameText(A.Id, C.Text) && A.Cost <= Ap + 0.001f) {
          Result = true;
          break;
        }
      break;
    }
    case ckNearestIsMagical: {
      float Dist = 0;
      TAIActor* N = Agent.NearestEnemy(Dist);
      Result = N && R->IsMagical(N);
      break;
    }
    case ckHasMaster:
      Result = Agent.Master() && Agent.Master()->IsAlive();
      break;
    case ckHasGrudge:
      if (S)
        for (const auto& E : S->Memory())
          if (E->Visible && Agent.GrudgeValue(E->Actor) > 0.0f) {
            Result = true;
            break;
          }
      break;
    case ckRandom:
      Result = D && D->Random().NextSingle() < C.Value;
      break;
    case ckBerserk:
      Result = Agent.Berserk;
      break;
  }
  // Negation comes last and so also flips a false that stems from a missing object: a negated
  // ckIsNight is true when there is no world.
  return C.Negate ? !Result : Result;
}

// Null has two meanings: no preference for tsAny, and nobody suitable for the other selectors.
// BuildDecision tells them apart by looking at the selector.
TAIActor* SelectRuleTarget(TAIAgent& Agent, TAITargetSelector Selector) {
  TAISquad* S = Agent.Squad();
  switch (Selector) {
    case tsAny:
      return nullptr;
    case tsNearest: {
      float D = 0;
      return Agent.NearestEnemy(D);
    }
    case tsWeakest:
      return Agent.WeakestEnemy();
    case tsPriority: {
      if (!S || !S->PriorityTarget()) return nullptr;
      const TAIMemoryEntry* E = S->FindMemory(S->PriorityTarget());
      // The squad's target counts only while its memory entry is visible.
      return E && E->Visible ? S->PriorityTarget() : nullptr;
    }
    case tsGrudge: {
      if (!S) return nullptr;
      TAIActor* Best = nullptr;
      float BestValue = 0.0f;
      for (const auto& E : S->Memory()) {
        if (!E->Visible) continue;
        const float V = Agent.GrudgeValue(E->Actor);
        // The strict comparison keeps the earlier entry on a tie: grudges 0.4, 0.9, 0.9 select the
        // second. Without a positive grudge among visible entries the result is null.
        if (V > 0.0f && V > BestValue) {
          Best = E->Actor;
          BestValue = V;
        }
      }
      return Best;
    }
  }
  return nullptr;
}

// Finds the squad member with the lowest life below 0.95 whom an affordable support ability
// reaches from the agent's current tile; the agent itself may qualify. For that member the first
// fitting ability in the list is taken. Without a squad or a fitting pair the decision stays
// blank.
void BuildSupportDecision(TAIDecision& Decision, TAIAgent& Agent, const std::string& AbilityId) {
  Decision = TAIDecision{};
  TAISquad* S = Agent.Squad();
  if (!S) return;
  TAIRulesAdapter& R = *Agent.Rules();
  TAIWorld& W = *Agent.World();
  const TAITile P = Agent.CurrentTile();
  // Above the 0.95 limit, so the first wounded member is not turned away by this comparison.
  float Best = 2.0f;
  TAIAbilityInfoList List;
  R.GetAbilities(Agent.Actor(), List);
  const float Ap = R.ActionPoints(Agent.Actor());
  for (TAIAgent* M : S->Members()) {
    if (!M->IsAlive()) continue;
    const float Lf = R.LifeFraction(M->Actor());
    if (Lf >= 0.95f || Lf >= Best) continue;
    const float D = R.Distance(P, W.ActorTile(M->Actor()));
    for (const TAIAbilityInfo& A : List) {
      if (!A.Support || (!AbilityId.empty() && !SameText(A.Id, AbilityId)) || !(A.Cost <= Ap + 0.001f)) continue;
      if (D < A.MinRange || D > A.MaxRange) continue;
      // Lowered only once an ability fits. With lives 0.6, 0.3 and 0.5 and the second out of
      // range, Best goes from 2 to 0.6 to 0.5, and the third member replaces the first.
      Best = Lf;
      Decision = Agent.MakeDecision(dkSupport, P);
      Decision.HasAbility = true;
      Decision.Ability = A;
      Decision.Target = M->Actor();
      break;
    }
  }
}

void TAIScriptRule::BuildDecision(TAIDecision& D, TAIAgent& Agent) {
  // Cleared first, so the early returns below hand back a blank decision and not the caller's old
  // one.
  D = TAIDecision{};
  TAIDirector* Director = Agent.Director();
  switch (Action) {
    case akAttack: {
      TAIActor* T = SelectRuleTarget(Agent, Target);
      // A rule that asks for a particular target gives up when there is none; with tsAny the null
      // goes on to Decide.
      if (Target != tsAny && !T) return;
      Agent.Decide(D, T, Text);
      return;
    }
    case akSupport:
      BuildSupportDecision(D, Agent, Text);
      return;
    case akFlee:
      Agent.DecideFlee(D);
      return;
    case akCallForHelp:
      Agent.DecideCallForHelp(D);
      return;
    case akMoveTo:
      Agent.DecideMoveToPlace(D, Text);
      return;
    case akSay:
      Agent.DecideSay(D, Text);
      return;
    case akHold:
      Agent.DecideHold(D);
      return;
    case akEndTurn:
      Agent.DecideEndTurn(D);
      return;
    case akSetAlert: {
      TAIAlertLevel L;
      if (ParseAlertLevel(Text, L)) {
        Agent.SetAlertLevel(L);
        // The rule records its own firing here because the decision stays blank; LastFired needs a
        // director to supply the round.
        Fired = true;
        if (Director) LastFired = Director->Round;
      }
      return;
    }
    case akFocusTarget: {
      TAIActor* T = SelectRuleTarget(Agent, Target);
      // The priority target is stored in the squad, so an agent without one changes nothing. The
      // same holds for tsAny, which yields no target.
      if (T && Agent.Squad()) {
        Agent.Squad()->SetPriorityTarget(T);
        Fired = true;
        if (Director) LastFired = Director->Round;
      }
      return;
    }
    case akInvestigate: {
      TAISquad* S = Agent.Squad();
      if (!S) return;
      if (const TAIMemoryEntry* E = S->LatestMemory()) {
        Agent.Investigate = E->Tile;
        Agent.HasInvestigate = true;
        // Raises the alert but does not lower it: an agent already at alSearching or above keeps
        // its level.
        if (Agent.Alert < alSearching) Agent.SetAlertLevel(alSearching);
      }
      return;
    }
  }
}

}  // namespace tavrel
