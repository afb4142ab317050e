// Squads (agents sharing a memory of sighted enemies, reserved tiles, a threat map, panic and a
// priority target) and the director: the AI of one battle, with the host's adapters, the
// faction table, the AI's random generator, rounds, the thinking budget and the game's events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAICore.h"

namespace tavrel {

class TAIDirector;

struct TAIMemoryEntry {
  TAIActor* Actor = nullptr;
  std::string Name;
  TAITile Tile;
  int32_t Round = 0;
  bool Visible = false;
  std::vector<TAIAgent*> SeenBy;
};

class TAISquad : public TComponent {
 public:
  TAISquad(TAIDirector* Director, const std::string& Name);
  ~TAISquad() override;

  TAIDirector* Director() const { return FDirector; }
  const std::string& SquadName() const { return FSquadName; }
  const std::vector<TAIAgent*>& Members() const { return FMembers; }
  const std::vector<std::unique_ptr<TAIMemoryEntry>>& Memory() const { return FMemory; }
  TAIActor* PriorityTarget() const { return FPriorityTarget; }

  void AddMember(TAIAgent* Agent);
  void RemoveMember(TAIAgent* Agent);
  TAIMemoryEntry* FindMemory(TAIActor* Actor) const;
  TAIMemoryEntry* Remember(TAIActor* Actor, const TAITile& Tile, TAIAgent* Seer);
  void ForgetActor(TAIActor* Actor);
  void StartRound();
  void VisibleEnemies(TAIActorList& List) const;
  int32_t VisibleCount() const;
  TAIMemoryEntry* LatestMemory() const;
  void AlertAll();
  void Panic(float DX, float DY, int32_t Rounds);
  bool IsPanicking() const;
  void ReserveTile(const TAITile& Tile);
  bool IsReserved(const TAITile& Tile) const;
  float ThreatAt(const TAITile& Tile);
  TAIAgent* Leader() const;
  int32_t AliveCount() const;
  void AddDeadMember() {
    if (DeadMembers < INT32_MAX) ++DeadMembers;
  }
  void SetPriorityTarget(TAIActor* Actor);
  void ClearThreatCache() { FThreatCache.Clear(); }

  nlohmann::ordered_json ToJson() const;
  void FromJson(const nlohmann::ordered_json& Object);

  int32_t PanicUntilRound = -1000000;
  float FleeDirX = 0.0f, FleeDirY = 0.0f;
  int32_t DeadMembers = 0;
  int32_t MemoryRounds = 10;
  float ThreatRange = 20.0f;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  friend class TAIDirector;
  friend class TAIAgent;
  void DeleteEntry(size_t Index);
  TAIDirector* FDirector;
  std::string FSquadName;
  std::vector<TAIAgent*> FMembers;
  std::vector<std::unique_ptr<TAIMemoryEntry>> FMemory;
  TAIActor* FPriorityTarget = nullptr;
  std::vector<uint64_t> FReserved;
  // Tile key to threat, open addressing; cleared without giving back its memory.
  struct TThreatCache {
    std::vector<uint64_t> Keys;
    std::vector<float> Values;
    std::vector<uint8_t> Used;
    size_t Count = 0;
    void Clear();
    const float* Find(uint64_t Key) const;
    void Insert(uint64_t Key, float Value);
  };
  TThreatCache FThreatCache;
};

enum TAIDirectorMode : uint8_t { dmTurnBased, dmRealTime };

using TAIDirectorDecisionEvent =
    TDelegate<void(TAIAgent* Agent, const TAIDecision& Decision, const TAIDecisionList& Candidates)>;

class TAIDirector : public TComponent {
 public:
  explicit TAIDirector(TComponent* Owner);
  ~TAIDirector() override;

  TAIWorld* World = nullptr;            // the host's, not owned
  TAIRulesAdapter* Rules = nullptr;     // the host's, not owned
  TAIFactions& Factions() { return *FFactions; }
  const TAIFactions& Factions() const { return *FFactions; }
  TAIRandom& Random() { return FRandom; }

  TAIDirectorMode Mode() const { return FMode; }
  void SetMode(TAIDirectorMode Value);
  int32_t Round = 0;
  float RoundLength = 1.0f;
  float RoundTimer = 0.0f;
  // Update starts at most this many rounds; a longer frame loses the whole rounds beyond them.
  static constexpr int32_t MaxRoundsPerUpdate = 8;
  bool RecordCandidates = false;
  int32_t MaxCandidates = 5;
  TAIDirectorDecisionEvent OnDecision;
  int32_t AttackRelationDrop = 60;
  int32_t MaxThinksPerFrame = 8;
  int32_t ThinkBudget = 8;
  bool ShareKnowledge = true;
  float JitterScale = 1.0f;
  float ReactionScale = 1.0f;

  const std::vector<TAIAgent*>& Agents() const { return FAgents; }
  const std::vector<TAISquad*>& Squads() const { return FSquads; }
  const std::vector<TAIAgent*>& Dismissals() const { return FDismissals; }

  void AddAgent(TAIAgent* Agent);
  void RemoveAgent(TAIAgent* Agent);
  TAISquad* CreateSquad(const std::string& Name);
  TAISquad* FindSquad(const std::string& Name) const;
  void StartRound();
  void Update(float SecondsPassed);
  bool TryThink();
  void ProcessDismissals();
  void QueueDismissal(TAIAgent* Agent);
  TAIAgent* AgentOf(TAIActor* Actor) const;
  std::string FactionOf(TAIActor* Actor) const;
  void ReportAttack(TAIActor* Attacker, TAIActor* Victim);
  void ReportDeath(TAIActor* Victim, TAIActor* Killer);
  void ReportNoise(const TAITile& Tile, float Loudness, TAIActor* Source);

  nlohmann::ordered_json SaveState() const;
  // EAIError without a rules adapter, for a newer schema, or for a state whose shape is broken
  // (then nothing is changed).
  void LoadState(const nlohmann::ordered_json& Object);
  // LoadState; any other error comes out as EAIError "Poškozený uložený stav AI: ...".
  void TryLoadState(const nlohmann::ordered_json& Object);

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  friend class TAISquad;
  std::unique_ptr<TAIFactions> FFactions;
  TAIRandom FRandom{12345};
  TAIDirectorMode FMode = dmTurnBased;
  std::vector<TAIAgent*> FAgents;
  std::vector<TAISquad*> FSquads;
  std::vector<TAIAgent*> FDismissals;
};

}  // namespace tavrel
