// Scripted if/then rules of behaviours: conditions that must all hold, one action with a text
// and a target choice, priority, cooldown and once-only firing.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/ai/TavrelAIAgent.h"

namespace tavrel {

enum TAIConditionKind : uint8_t {
  ckLifeBelow,
  ckLifeAbove,
  ckEnemyVisible,
  ckEnemyCountAtLeast,
  ckEnemyWithin,
  ckAllyLifeBelow,
  ckAlertIs,
  ckPhaseAtLeast,
  ckRoundAtLeast,
  ckSquadLossesAtLeast,
  ckAlone,
  ckIsNight,
  ckHasAbility,
  ckNearestIsMagical,
  ckHasMaster,
  ckHasGrudge,
  ckRandom,
  ckBerserk
};
enum TAIActionKind : uint8_t {
  akAttack,
  akSupport,
  akFlee,
  akCallForHelp,
  akMoveTo,
  akSay,
  akHold,
  akEndTurn,
  akSetAlert,
  akFocusTarget,
  akInvestigate
};
enum TAITargetSelector : uint8_t { tsAny, tsNearest, tsWeakest, tsPriority, tsGrudge };
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIConditionKind*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIActionKind*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAITargetSelector*);

struct TAICondition {
  TAIConditionKind Kind = ckLifeBelow;
  bool Negate = false;
  float Value = 0.0f;
  std::string Text;
};

class TAIScriptRule : public TAIRule {
 public:
  TAIScriptRule() = default;

  // A rule read from a behaviour file's rule object; EAIError with Path for anything wrong.
  static std::unique_ptr<TAIScriptRule> FromJson(const nlohmann::ordered_json& Object, const std::string& Path);

  bool Matches(TAIAgent& Agent) override;
  void BuildDecision(TAIDecision& Decision, TAIAgent& Agent) override;
  bool EvaluateCondition(TAIAgent& Agent, const TAICondition& Condition);

  std::vector<TAICondition> Conditions;
  TAIActionKind Action = akAttack;
  std::string Text;
  TAITargetSelector Target = tsAny;
};

TAIActor* SelectRuleTarget(TAIAgent& Agent, TAITargetSelector Selector);
void BuildSupportDecision(TAIDecision& Decision, TAIAgent& Agent, const std::string& AbilityId);

// The value whose text name equals Text ignoring ASCII letter case.
bool ParseConditionKind(std::string_view Text, TAIConditionKind& Value);
bool ParseActionKind(std::string_view Text, TAIActionKind& Value);
bool ParseAlertLevel(std::string_view Text, TAIAlertLevel& Value);
bool ParseTargetSelector(std::string_view Text, TAITargetSelector& Value);

// A file number rounded to the nearest integer (halves to even) and kept inside 32 bits.
int32_t AIRoundToInt32(double Value);

}  // namespace tavrel
