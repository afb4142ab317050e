// The AI brain of one character: a behaviour attached to the character's transform (its actor)
// that holds the profile, the alert state, attitudes, guard duties, home, patrol, schedule,
// scripted rules and the counters of the current turn, and answers the host's steps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/TavrelDelegates.h"
#include "game/ai/TavrelAIAdapters.h"
#include "game/ai/TavrelAICore.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TAIProfile;
class TAISquad;
class TAIDirector;
class TAIAgent;
struct TAIMemoryEntry;

// What the host carries out for one step.
struct TAIDecision {
  bool Valid = false;
  TAIDecisionKind Kind = dkNone;
  TAITile Tile;
  bool HasAbility = false;
  TAIAbilityInfo Ability;
  TAIActor* Target = nullptr;
  float Score = 0.0f;
  std::string Text;
  TAIFactorValues Factors{};
};
using TAIDecisionList = std::vector<TAIDecision>;

struct TAIGrudge {
  TAIActor* Actor = nullptr;
  std::string Name;
  float Value = 0.0f;  // at most 1
  bool Permanent = false;
};

// A scripted rule: matched against the agent, builds a decision when it fires.
class TAIRule {
 public:
  TAIRule() = default;
  virtual ~TAIRule() = default;
  TAIRule(const TAIRule&) = delete;
  TAIRule& operator=(const TAIRule&) = delete;

  virtual bool Matches(TAIAgent& Agent) = 0;
  virtual void BuildDecision(TAIDecision& Decision, TAIAgent& Agent) = 0;
  // Not once-fired, and Round - LastFired >= Cooldown.
  bool IsReady(int32_t Round) const;

  int32_t Priority = 0;
  bool Once = false;
  int32_t Cooldown = 0;
  int32_t LastFired = -1000000;
  bool Fired = false;
  std::string Name;
};

struct TAIPatrol {
  // Place names or tile texts.
  std::vector<std::string> Points;
  int32_t WaitRounds = 1;
  int32_t Index = 0;
  int32_t WaitLeft = 0;
  // The tile of point Index: a place of World, else the parsed tile text; false otherwise.
  bool PointTile(TAIWorld* World, int32_t PointIndex, TAITile& Tile) const;
};

struct TAIScheduleEntry {
  int32_t FromMinute = 0;
  std::string Activity;
  std::string Place;
};

struct TAISchedule {
  std::vector<TAIScheduleEntry> Entries;  // ascending start
  void AddEntry(int32_t FromMinute, const std::string& Activity, const std::string& Place);
  // The last entry started by Minute, else the day's last entry; false when empty.
  bool EntryAt(int32_t Minute, TAIScheduleEntry& Entry) const;
  void Clear() { Entries.clear(); }
};

using TAIDecisionEvent = TDelegate<void(TAIAgent* Agent, const TAIDecision& Decision)>;
using TAIPhaseChangeEvent = TDelegate<void(TAIAgent* Agent, int32_t Phase)>;
using TAIAgentEvent = TDelegate<void(TAIAgent* Agent)>;
using TAIAlertChangeEvent = TDelegate<void(TAIAgent* Agent, TAIAlertLevel OldLevel, TAIAlertLevel NewLevel)>;

class TAIAgent : public TTavrelBehavior {
  TAVREL_COMPONENT(TAIAgent, TTavrelBehavior)

 public:
  explicit TAIAgent(TComponent* Owner);
  ~TAIAgent() override;

  // --- Published
  TAIProfile* Profile() const { return FProfile; }
  void SetProfile(TAIProfile* Value);
  float DecisionInterval() const { return FDecisionInterval; }
  void SetDecisionInterval(float Value) { FDecisionInterval = Value; }
  float BusyTimeout() const { return FBusyTimeout; }
  void SetBusyTimeout(float Value) { FBusyTimeout = Value; }
  int32_t MaxActionsPerTurn() const { return FMaxActionsPerTurn; }
  void SetMaxActionsPerTurn(int32_t Value) { FMaxActionsPerTurn = Value; }
  std::string HomeText() const;
  void SetHomeText(const std::string& Value);
  std::string AnchorText() const;
  void SetAnchorText(const std::string& Value);
  std::string GetHomeText() const { return HomeText(); }
  std::string GetAnchorText() const { return AnchorText(); }

  static void Publish(TPropertyTable& T);

  // --- Links
  TAIActor* Actor() const { return Parent(); }
  TAIDirector* Director() const { return FDirector; }
  void SetDirector(TAIDirector* Value);
  TAISquad* Squad() const { return FSquad; }
  TAIAgent* Master() const { return FMaster; }
  void SetMaster(TAIAgent* Value);
  void SetHome(const TAITile& Tile);
  void SetAnchor(const TAITile& Tile);
  void ClearHome() { HasHome = false; }
  void ClearAnchor() { HasAnchor = false; }
  // Keeps the list in descending priority, equal priorities in insertion order; takes ownership.
  void AddRule(std::unique_ptr<TAIRule> Rule);
  void AddProtected(TAIActor* Actor);
  void RemoveProtected(TAIActor* Actor);

  // --- Adapters and self
  TAIWorld* World() const;
  TAIRulesAdapter* Rules() const;
  TAITile CurrentTile() const;
  bool IsAlive() const;
  float LifeFraction() const;

  // --- Attitude
  std::string MyFaction() const;
  bool IsHostileTo(TAIActor* Other) const;
  bool IsAlliedTo(TAIActor* Other) const;
  bool IsEnemy(TAIActor* Other) const;
  void AddGrudge(TAIActor* Other, float Value, bool Permanent);
  float GrudgeValue(TAIActor* Other) const;
  void DecayGrudges();

  // --- Knowledge through the squad's memory
  bool KnowsAbout(const TAIMemoryEntry* Entry) const;
  int32_t KnownEnemyCount() const;
  TAIActor* NearestEnemy(float& Distance) const;
  TAIActor* WeakestEnemy() const;
  TAITile KnownTile(TAIActor* Other) const;

  // --- Guarding
  bool HasGuardPoint() const;
  TAITile GuardPoint() const;

  // --- Perception and alert
  void Think();
  void SetAlertLevel(TAIAlertLevel Level);
  void Perceive();
  void HearNoise(const TAITile& Tile, float Loudness);
  void UpdateAlert();
  bool WantsToFlee() const;
  void UpdatePhase();
  void HandleMasterLoss();
  void RequestDismiss();
  void FinishDismiss();

  // --- Stepping
  bool StartTurn();
  void NextAction(TAIDecision& Decision);
  void SetLastDecision(const TAIDecision& Decision);
  void EndTurn();
  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override;
  // One step of behaviour selection.
  void DecideStep(TAIDecision& Decision);
  TAIDecision MakeDecision(TAIDecisionKind Kind, const TAITile& Tile) const;
  TAIDecision DecideWait() const;

  // --- Decision making
  void ChooseAction(TAIDecision& Decision, TAIActor* ForcedTarget, const std::string& AbilityId);
  void Decide(TAIDecision& Decision, TAIActor* Target, const std::string& AbilityId);
  void DecideFlee(TAIDecision& Decision);
  void ChooseFleeAction(TAIDecision& Decision);
  void GatherReachable(float Budget);
  void PruneCandidates(const TAITile& FocusTile, bool HasFocus);
  bool ClosestReachable(const TAITile& TargetTile, TAITile& Tile);
  void TileFactors(TAIFactorValues& Factors, const TAITile& Tile, const TAITile& FocusTile, bool HasFocus);
  void TargetTileFactors(TAIFactorValues& Factors, const TAITile& Tile, const TAITile& TargetTile);
  float AbilityValue(const TAIAbilityInfo& Ability, const TAITile& FromTile, TAIActor* Target,
                     const TAITile& TargetTile, bool& Killing);
  float HazardPenalty(const TAITile& Tile);
  float AuraValue(const TAITile& Tile);
  float PreferenceOf(const std::string& AbilityId) const;
  float JitterRoll();
  float CoverSkill() const;
  float HazardSkill() const;
  void RecordCandidate(const TAIDecision& Decision);
  void ConsiderCandidate(TAIDecision& Best, const TAIDecision& Decision);

  // --- Behaviour selection
  void DecideWarning(TAIDecision& Decision);
  void DecideInvestigate(TAIDecision& Decision);
  void DecideIdle(TAIDecision& Decision);
  float ThreatOf(TAIActor* Other);
  void DecideSay(TAIDecision& Decision, const std::string& Text);
  void DecideCallForHelp(TAIDecision& Decision);
  void DecideMoveToPlace(TAIDecision& Decision, const std::string& PlaceName);
  void DecideHold(TAIDecision& Decision) { Decision = DecideWait(); }
  void DecideEndTurn(TAIDecision& Decision) { Decision = DecideWait(); }
  // The bark of an occasion ("callForHelp", "warn"), empty without one.
  std::string Bark(const std::string& Occasion) const;

  // --- Saved state
  nlohmann::ordered_json ToJson() const;
  void FromJson(const nlohmann::ordered_json& Object);

  // --- Events
  TAIDecisionEvent OnDecision;
  TAIPhaseChangeEvent OnPhaseChange;
  TAIAgentEvent OnDismiss;
  TAIAlertChangeEvent OnAlertChange;

  // --- State (the saved keys in comments)
  bool MasterLost = false;                 // masterLost
  TAIAlertLevel Alert = alCalm;            // alert
  int32_t AlertSince = 0;                  // alertSince
  TAITile Investigate;                     // investigate
  TAITile SearchCenter;                    // searchCenter
  bool HasInvestigate = false;             // hasInvestigate
  int32_t LookedRound = -1000000;          // lookedRound
  int32_t Phase = 0;                       // phase
  bool Berserk = false;                    // berserk
  bool Dismiss = false;                    // dismiss
  bool Busy = false;                       // busy
  float BusyTime = 0.0f;                   // busyTime
  float RtTimer = 0.0f;                    // rtTimer
  int32_t TurnActions = 0;                 // turnActions
  int32_t CalmActedRound = -1000000;       // calmActedRound
  bool HitAndRun = false;                  // hitAndRun
  std::string FactionOverride;             // factionOverride
  TAITile Home, Anchor;                    // home, anchor
  bool HasHome = false, HasAnchor = false;
  std::string ScheduleKey;                 // scheduleKey
  TAIActorList Protect;                    // protect
  std::vector<std::unique_ptr<TAIGrudge>> Grudges;
  std::vector<std::unique_ptr<TAIRule>> RuleList;
  TAISchedule Schedule;
  TAIPatrol Patrol;
  TTavrelStringList Preferences;  // ability id=multiplier
  TTavrelStringList Barks;
  TAIDecision LastDecision;
  // Working lists of the scorers, reused by every call.
  TAIDecisionList Candidates;
  TAIReachableTileList Reachable;
  TAIAbilityInfoList Abilities;
  TAIActorList Targets;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  friend class TAISquad;
  friend class TAIDirector;
  TAIProfile* FProfile = nullptr;
  TAIDirector* FDirector = nullptr;
  TAISquad* FSquad = nullptr;
  TAIAgent* FMaster = nullptr;
  float FDecisionInterval = 0.25f;
  float FBusyTimeout = 8.0f;
  int32_t FMaxActionsPerTurn = 8;
  // Scratch lists of Perceive and PruneCandidates.
  TAIActorList FNear;
  std::vector<float> FPruneScores;
  std::vector<uint8_t> FPruneKept;
};

}  // namespace tavrel

namespace tavrel {
// Registers TAIAgent ("AI" / "Agent (mozek postavy)") and TAIProfile ("AI" / "Profil chování")
// as classes that design files may name.
void RegisterAIComponents();
}  // namespace tavrel
