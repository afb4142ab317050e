// The controller that plays the computer's units of a battle: it builds the AI (the world and
// rules adapters, a turn-based director seeded from the AI seed, the behaviour library, one agent
// per unit, a squad per faction), passes the battle's attacks, deaths and noises to the director,
// and while a computer unit is on turn steps it frame by frame: plan with the agent, walk when
// the plan needs another cell, carry the plan out as the player's own battle actions, pause, up
// to three actions, then a firing stance or cover, and the end of the turn.
//
// The controller must go before its battle (it takes its callbacks off the battle).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "game/ai/TavrelAIAgent.h"

namespace tavrel {
class TAIDirector;
class TAIBehaviorLibrary;
}  // namespace tavrel

namespace quillan {

class TBattle;
class TTacticalUnit;
class TQuillanAIWorld;
class TQuillanAIRules;

inline constexpr const char* DefaultBehaviorsUrl = "tavrel-data:/ai/behaviors.json";
// The difficulties 0 easy, 1 normal, 2 hard as shown.
inline constexpr std::array<std::string_view, 3> AIDifficultyNames = {"lehká", "normální", "těžká"};
// The alert levels of the agents as logged.
inline constexpr std::array<std::string_view, 5> AIAlertNames = {"klid", "podezření", "pátrání", "boj", "útěk"};
// Actions (carried out or failed) of one unit in one turn.
inline constexpr int32_t AIActionsPerTurn = 3;

using TAIControllerTextEvent = tavrel::TDelegate<void(const std::string& Text)>;
using TAIControllerEvent = tavrel::TDelegate<void(tavrel::TObject* Sender)>;

// The step states of the controller.
enum TAIStepState : int32_t {
  asIdle,         // before the first computer turn
  asNextAgent,    // StepTurn
  asPlan,         // PlanStep
  asMoving,       // waiting for the walk
  asAct,          // ExecuteDecision
  asAfterAction,  // the pause after an action
  asFinishAgent,  // TakeFiringStance
  asEndOfTurn     // the pause before the turn ends
};

class TAIController : public tavrel::TObject {
 public:
  TAIController(TBattle* ABattle, const std::string& ABehaviorsUrl, uint32_t ASeed);
  ~TAIController() override;
  TAIController(const TAIController&) = delete;
  TAIController& operator=(const TAIController&) = delete;

  // Once the battle's units are made: an agent for every unit that has none, the behaviours,
  // the difficulty.
  void SetupAgents();
  // Reads the behaviour file anew and gives every agent the behaviour of its unit's kind; false
  // with the reason when the file cannot be read, has errors or lacks a kind's behaviour (then
  // no agent is changed and the old behaviours stay).
  bool LoadBehaviors(std::string& ErrorText);
  // 0 easy, 1 normal, 2 hard (other values are taken as the nearest).
  void SetDifficulty(int32_t Index);
  // Begins the play of the unit on turn when it is the computer's.
  void StartTurn();
  // One frame: the director's bookkeeping, then one step of the state table.
  void Update(float FrameSeconds);
  // One plan step while paused.
  void StepOnce() { StepRequested = true; }
  // Stops playing the unit on turn when it stands between two actions (before its plan, paused
  // at it, at its stance or at the end of its turn), so that the player can take it over; the
  // unit keeps the turn and what it has left. False while an action is still under way (a
  // walk, the decision after it, the pause after an action): the next plan is the moment.
  // True also when it plays no unit.
  bool ReleaseTurn();

  TTacticalUnit* ActiveUnit() const;
  tavrel::TAIAgent* AgentOfUnit(const TTacticalUnit* Unit) const;
  TTacticalUnit* UnitOfAgent(const tavrel::TAIAgent* Agent) const;
  // The log under "AI" (unless QuietLog), then OnMessage.
  void Log(const std::string& Text);
  // A controller made only to be checked (the trial restore before a load) tells the log nothing.
  bool QuietLog = false;
  void NotifyChanged();

  // -- the steps (public for the view's panel and the tests)

  void StepTurn();
  void PlanStep();
  void ExecuteDecision();
  void TakeFiringStance();
  void TurnTowardMemory(TTacticalUnit& Unit);
  void TryUseItem(TTacticalUnit& Unit);
  void TryOpenDoor(TTacticalUnit& Unit);
  // A melee-only unit's non-attack plan becomes a close attack on the best visible enemy.
  void FallbackMelee(TTacticalUnit& Unit, tavrel::TAIDecision& D);
  // A fleeing unit with ABP that the agent would make attack; true with the attack in D.
  bool CorneredDecision(TTacticalUnit& Unit, tavrel::TAIDecision& D);
  // A move toward a distant enemy goes to the reachable cell nearest to it by walking.
  void AdvanceTowardEnemy(TTacticalUnit& Unit, tavrel::TAIDecision& D);
  // In a battle begun in combat, a unit in combat that would wait while its team sees no enemy
  // goes toward the nearest enemy it knows of instead, so that two sides out of each other's
  // sight do not wait for ever; true with the move in D.
  bool SeekUnseenEnemy(TTacticalUnit& Unit, tavrel::TAIDecision& D);
  void ApplyDifficulty();
  // A battle begun in combat starts without contact and never falls back to exploration: at a
  // round's start every squad of a computer team whose members are all calm or suspicious and
  // that sees no enemy learns where the enemy fighters stand, as sightings nobody made (no seer);
  // its agents then go and fight them with their own play, and search on their own once they
  // lose them, until they give up again.
  void ShareCombatStartKnowledge();

  // What the controller keeps from one computer turn to the next, for the saved game: the round
  // of the director's last round start ("lastRound"). A state without a key keeps the field.
  nlohmann::ordered_json StateToJson() const;
  void StateFromJson(const nlohmann::ordered_json& Object);

  // -- state

  TBattle* Battle;  // not owned
  std::unique_ptr<TQuillanAIWorld> World;
  std::unique_ptr<TQuillanAIRules> Rules;
  std::unique_ptr<tavrel::TAIDirector> Director;
  std::unique_ptr<tavrel::TAIBehaviorLibrary> Library;
  // Owns the profile copies of melee-only units.
  std::unique_ptr<tavrel::TComponent> ProfileOwner;
  std::string BehaviorsUrl;
  std::vector<tavrel::TAIAgent*> TurnAgents;  // not owned
  int32_t Index = 0;
  int32_t State = asIdle;
  float Delay = 0;
  bool Paused = false;
  bool StepRequested = false;
  tavrel::TAIAgent* CurrentAgent = nullptr;
  tavrel::TAIDecision LastDecision;
  int32_t LastRound = -1;
  int32_t Difficulty = 1;
  uint32_t Seed = 0;
  bool Active = false;
  int32_t ActionCount = 0;
  TAIControllerTextEvent OnMessage;
  TAIControllerEvent OnChanged;
  tavrel::TAIAgent* DecisionAgent = nullptr;
  tavrel::TAIDecision ScoredDecision;
  tavrel::TAIDecisionList Candidates;
  float StepDelay = 0.4f;
  bool AdvanceEnabled = true;

 private:
  void HandleAttack(TTacticalUnit* Attacker, TTacticalUnit* Victim);
  void HandleDeath(TTacticalUnit* Victim, TTacticalUnit* Killer);
  void HandleNoise(int32_t X, int32_t Y, int32_t Floor, float Radius, TTacticalUnit* Source);
  void HandleTurn(TTacticalUnit* Unit);
  void HandleAgentDecision(tavrel::TAIAgent* Agent, const tavrel::TAIDecision& Decision);
  void HandleAlertChange(tavrel::TAIAgent* Agent, tavrel::TAIAlertLevel Old, tavrel::TAIAlertLevel New);
  void HandleDecision(tavrel::TAIAgent* Agent, const tavrel::TAIDecision& Decision,
                      const tavrel::TAIDecisionList& List);
  // The unit selected and AIActing set around one battle call.
  template <class F>
  auto Act(TTacticalUnit& Unit, F Call);
  // D's tile becomes the reachable cell nearest to T by walking (at least 1.5 from it) when that
  // cell is nearer than the unit; false when there is none.
  bool ApproachTile(TTacticalUnit& Unit, const tavrel::TAITile& T, tavrel::TAIDecision& D);
  // The walking distance from the enemy of the last advance, one entry per cell.
  std::vector<int32_t> FEnemyDistance;
};

}  // namespace quillan
