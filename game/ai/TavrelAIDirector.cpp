/*
 * Runs the shared side of the battle AI: squads pool what their agents have sighted, while the
 * director advances rounds, passes attacks, deaths and noises on to agents, and rations thinking
 * per frame. Starting a round ages each squad's memory and clears its visibility before agents
 * perceive again, so the set of visible enemies is rebuilt from scratch. Threat values are summed
 * from that memory on demand and cached until it changes or the round turns. Agents, squads and
 * the director point at one another without ownership, so destruction and opRemove notifications
 * have to cut those links on both sides.
 */
#include "game/ai/TavrelAIDirector.h"

#include <algorithm>
#include <cmath>

#include "game/ai/TavrelAIProfile.h"

namespace tavrel {

// Compares addresses only and never dereferences Value, so Notification can pass a component that
// is being destroyed. A value that is not in the list leaves it unchanged.
template <class T>
static void EraseValue(std::vector<T*>& List, const void* Value) {
  List.erase(std::remove(List.begin(), List.end(), Value), List.end());
}

// ---------------------------------------------------------------------------------------------
// Squad

TAISquad::TAISquad(TAIDirector* Director, const std::string& Name)
    : TComponent(Director), FDirector(Director), FSquadName(Name) {}

TAISquad::~TAISquad() = default;

void TAISquad::BeforeDestruction() {
  // An agent that already belongs to another squad keeps that link.
  for (TAIAgent* A : FMembers)
    if (A->FSquad == this) A->FSquad = nullptr;
  FMembers.clear();
  // FDirector is already null when the director is torn down first, because its BeforeDestruction
  // clears the pointer before the owned squads go.
  if (FDirector) EraseValue(FDirector->FSquads, this);
  TComponent::BeforeDestruction();
}

void TAISquad::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove) return;
  if (Component == FPriorityTarget) FPriorityTarget = nullptr;
  // Walks backwards so that an erase does not shift entries still to be visited.
  for (size_t I = FMemory.size(); I-- > 0;)
    if (FMemory[I]->Actor == Component) FMemory.erase(FMemory.begin() + static_cast<std::ptrdiff_t>(I));
  EraseValue(FMembers, Component);
  for (auto& E : FMemory) EraseValue(E->SeenBy, Component);
  if (Component == FDirector) FDirector = nullptr;
  FThreatCache.Clear();
}

void TAISquad::AddMember(TAIAgent* Agent) {
  if (!Agent || Agent->FSquad == this) return;
  // Leaving the old squad first keeps an agent in one squad at a time.
  if (Agent->FSquad) Agent->FSquad->RemoveMember(Agent);
  FMembers.push_back(Agent);
  Agent->FSquad = this;
  FreeNotification(Agent);
  // The squad remembers as long as its longest-remembering member. From the default 10, a member
  // with 15 raises it to 15 and one with 6 changes nothing; removing a member does not lower it
  // again.
  if (Agent->Profile()) MemoryRounds = std::max(MemoryRounds, Agent->Profile()->MemoryRounds());
}

// Takes the agent out of the SeenBy lists but keeps the entries, so the squad still knows what the
// leaver saw.
void TAISquad::RemoveMember(TAIAgent* Agent) {
  EraseValue(FMembers, Agent);
  for (auto& E : FMemory) EraseValue(E->SeenBy, Agent);
  if (Agent && Agent->FSquad == this) Agent->FSquad = nullptr;
}

TAIMemoryEntry* TAISquad::FindMemory(TAIActor* Actor) const {
  for (const auto& E : FMemory)
    if (E->Actor == Actor) return E.get();
  return nullptr;
}

// Entries live on the heap, so the returned pointer survives growth of FMemory, but not the
// erasure of its entry by ForgetActor, StartRound or a removal notification.
TAIMemoryEntry* TAISquad::Remember(TAIActor* Actor, const TAITile& Tile, TAIAgent* Seer) {
  TAIMemoryEntry* E = FindMemory(Actor);
  if (!E) {
    auto New = std::make_unique<TAIMemoryEntry>();
    New->Actor = Actor;
    if (FDirector && FDirector->Rules) New->Name = FDirector->Rules->ActorName(Actor);
    E = New.get();
    FMemory.push_back(std::move(New));
    if (Actor) FreeNotification(Actor);
  }
  if (!E->Visible) FThreatCache.Clear();
  E->Tile = Tile;
  if (FDirector) E->Round = FDirector->Round;
  E->Visible = true;
  // Seer may be null, as when ReportAttack reveals an attacker; the entry is then visible without
  // a new name in SeenBy.
  if (Seer && std::find(E->SeenBy.begin(), E->SeenBy.end(), Seer) == E->SeenBy.end()) E->SeenBy.push_back(Seer);
  return E;
}

void TAISquad::ForgetActor(TAIActor* Actor) {
  for (size_t I = FMemory.size(); I-- > 0;)
    if (FMemory[I]->Actor == Actor) FMemory.erase(FMemory.begin() + static_cast<std::ptrdiff_t>(I));
  if (FPriorityTarget == Actor) FPriorityTarget = nullptr;
  FThreatCache.Clear();
}

void TAISquad::StartRound() {
  const int64_t R = FDirector ? FDirector->Round : 0;
  for (size_t I = FMemory.size(); I-- > 0;) {
    TAIMemoryEntry& E = *FMemory[I];
    E.Visible = false;
    E.SeenBy.clear();
    // With MemoryRounds 10, an enemy last seen in round 5 is kept through round 15 and dropped in
    // round 16. The 64-bit R keeps the subtraction from overflowing.
    if (R - E.Round > MemoryRounds) FMemory.erase(FMemory.begin() + static_cast<std::ptrdiff_t>(I));
  }
  FReserved.clear();
  FThreatCache.Clear();
}

void TAISquad::VisibleEnemies(TAIActorList& List) const {
  List.clear();
  for (const auto& E : FMemory)
    if (E->Visible) List.push_back(E->Actor);
}

int32_t TAISquad::VisibleCount() const {
  int32_t N = 0;
  for (const auto& E : FMemory)
    if (E->Visible) ++N;
  return N;
}

// Considers entries no longer visible too. On equal rounds the entry remembered first wins; an
// empty memory gives null.
TAIMemoryEntry* TAISquad::LatestMemory() const {
  TAIMemoryEntry* Best = nullptr;
  for (const auto& E : FMemory)
    if (!Best || E->Round > Best->Round) Best = E.get();
  return Best;
}

void TAISquad::AlertAll() {
  // Indexed rather than range-based, because SetAlertLevel runs OnAlertChange and a handler that
  // changes FMembers would invalidate iterators.
  for (size_t I = 0; I < FMembers.size(); ++I) {
    TAIAgent* A = FMembers[I];
    if (!A->IsAlive() || A->Alert == alFleeing) continue;
    if (A->Profile() && A->Profile()->IsAnimal()) continue;
    A->SetAlertLevel(alCombat);
  }
}

void TAISquad::Panic(float DX, float DY, int32_t Rounds) {
  const float Len = std::sqrt(DX * DX + DY * DY);
  // A direction of (3, 4) is stored as (0.6, 0.8). A near-zero vector has no direction, so the
  // previous one stays.
  if (Len > 0.0001f) {
    FleeDirX = DX / Len;
    FleeDirY = DY / Len;
  }
  if (FDirector) {
    const int64_t Until = static_cast<int64_t>(FDirector->Round) + Rounds;
    // A new panic can extend a running one but not shorten it: 5 rounds from round 10 lasts until
    // 15, and 2 more from round 12 would end at 14, so 15 stays. IsPanicking counts round 15
    // itself.
    PanicUntilRound = std::max<int64_t>(PanicUntilRound, std::clamp<int64_t>(Until, INT32_MIN, INT32_MAX));
  }
  for (size_t I = 0; I < FMembers.size(); ++I) {
    TAIAgent* A = FMembers[I];
    if (!A->IsAlive()) continue;
    if (A->Profile() && A->Profile()->Fearless()) continue;
    A->SetAlertLevel(alFleeing);
  }
}

bool TAISquad::IsPanicking() const { return FDirector && PanicUntilRound >= FDirector->Round; }

// Reservations last until the squad's next StartRound; a duplicate does no harm to the lookup.
void TAISquad::ReserveTile(const TAITile& Tile) { FReserved.push_back(TileKey(Tile)); }

bool TAISquad::IsReserved(const TAITile& Tile) const {
  const uint64_t K = TileKey(Tile);
  return std::find(FReserved.begin(), FReserved.end(), K) != FReserved.end();
}

// Each visible enemy in range with a line of sight adds one minus the cover the tile gives against
// it. Two such enemies with cover 0.25 and 0 give 0.75 + 1 = 1.75.
float TAISquad::ThreatAt(const TAITile& Tile) {
  const uint64_t K = TileKey(Tile);
  if (const float* Cached = FThreatCache.Find(K)) return *Cached;
  float Value = 0.0f;
  if (FDirector && FDirector->World && FDirector->Rules) {
    TAIWorld& W = *FDirector->World;
    TAIRulesAdapter& R = *FDirector->Rules;
    for (const auto& E : FMemory) {
      if (!E->Visible) continue;
      // Written as a negation so that a NaN distance is skipped as well.
      if (!(R.Distance(E->Tile, Tile) <= ThreatRange)) continue;
      if (!W.HasLineOfSight(E->Tile, Tile)) continue;
      Value += 1.0f - W.CoverAt(Tile, E->Tile);
    }
  }
  FThreatCache.Insert(K, Value);
  return Value;
}

TAIAgent* TAISquad::Leader() const {
  for (TAIAgent* A : FMembers)
    if (A->IsAlive()) return A;
  return nullptr;
}

int32_t TAISquad::AliveCount() const {
  int32_t N = 0;
  for (TAIAgent* A : FMembers)
    if (A->IsAlive()) ++N;
  return N;
}

void TAISquad::SetPriorityTarget(TAIActor* Actor) {
  FPriorityTarget = Actor;
  if (Actor) FreeNotification(Actor);
}

// ---------------------------------------------------------------------------------------------
// Director

TAIDirector::TAIDirector(TComponent* Owner) : TComponent(Owner), FFactions(std::make_unique<TAIFactions>()) {}

TAIDirector::~TAIDirector() = default;

void TAIDirector::BeforeDestruction() {
  for (TAIAgent* A : FAgents) A->FDirector = nullptr;
  // Must come before the base teardown, or each dying squad would reach back into FSquads from its
  // own BeforeDestruction.
  for (TAISquad* S : FSquads) S->FDirector = nullptr;
  FAgents.clear();
  FDismissals.clear();
  TComponent::BeforeDestruction();
  // The squads are owned components and go with the component teardown.
  FSquads.clear();
}

void TAIDirector::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove) return;
  EraseValue(FAgents, Component);
  EraseValue(FDismissals, Component);
  EraseValue(FSquads, Component);
}

void TAIDirector::SetMode(TAIDirectorMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  // Time gathered in one mode must not trigger a round or a decision in the other.
  RoundTimer = 0.0f;
  for (TAIAgent* A : FAgents) {
    A->RtTimer = 0.0f;
    A->TurnActions = 0;
  }
}

void TAIDirector::AddAgent(TAIAgent* Agent) {
  if (!Agent || std::find(FAgents.begin(), FAgents.end(), Agent) != FAgents.end()) return;
  FAgents.push_back(Agent);
  FreeNotification(Agent);
  // Spreads agents over eight starting offsets so that those added together do not all share one
  // phase. With an interval of 2, the third agent starts at 3 * 0.125 * 2 = 0.75 and the eighth at
  // 0.
  Agent->RtTimer = static_cast<float>(FAgents.size() % 8) * 0.125f * Agent->DecisionInterval();
}

void TAIDirector::RemoveAgent(TAIAgent* Agent) {
  EraseValue(FAgents, Agent);
  EraseValue(FDismissals, Agent);
}

TAISquad* TAIDirector::CreateSquad(const std::string& Name) {
  auto* S = new TAISquad(this, Name);
  FSquads.push_back(S);
  return S;
}

TAISquad* TAIDirector::FindSquad(const std::string& Name) const {
  for (TAISquad* S : FSquads)
    if (S->FSquadName == Name) return S;
  return nullptr;
}

// Round goes up first because Remember stamps entries with it. All squads are reset before the
// first agent perceives, otherwise a reset could wipe fresh sightings. Perception here does not
// draw on the thinking budget.
void TAIDirector::StartRound() {
  if (Round < INT32_MAX) ++Round;
  for (size_t I = 0; I < FSquads.size(); ++I) FSquads[I]->StartRound();
  for (size_t I = 0; I < FAgents.size(); ++I) FAgents[I]->DecayGrudges();
  for (size_t I = 0; I < FAgents.size(); ++I) {
    TAIAgent* A = FAgents[I];
    if (A->Profile() && A->Actor() && World && Rules && A->IsAlive()) A->Perceive();
  }
  ProcessDismissals();
}

void TAIDirector::Update(float SecondsPassed) {
  ThinkBudget = MaxThinksPerFrame;
  ProcessDismissals();
  // In turn-based mode a call still refills the budget and finishes dismissals, but rounds advance
  // only through direct StartRound calls.
  if (FMode != dmRealTime) return;
  RoundTimer += SecondsPassed;
  // A round length of 0 or less would never end the loop.
  if (!(RoundLength > 0.0f)) return;
  // Each round perceives for every agent, so one update starts at most MaxRoundsPerUpdate of
  // them; a longer frame keeps only what is left of the current round.
  auto DropWholeRounds = [this] {
    // fmod of an infinite timer is NaN, which would fail every later comparison and stop the
    // rounds, hence the reset to 0.
    RoundTimer = std::isfinite(RoundTimer) ? std::fmod(RoundTimer, RoundLength) : 0.0f;
  };
  for (int32_t Started = 0; RoundTimer >= RoundLength; ++Started) {
    // With a round length of 1 and a timer of 10.5, eight rounds run, 2.5 is left, and dropping
    // whole rounds leaves 0.5.
    if (Started == MaxRoundsPerUpdate) {
      DropWholeRounds();
      break;
    }
    const float Left = RoundTimer - RoundLength;
    // So far past the round length that taking one round off leaves the timer unchanged (a
    // round length below the timer's precision, an infinite timer): this round is the last.
    if (Left < RoundTimer)
      RoundTimer = Left;
    else
      DropWholeRounds();
    StartRound();
  }
}

// Takes one unit of the budget that Update refills. With 8 per frame the ninth call gets false; a
// limit of 0 or less means no limit.
bool TAIDirector::TryThink() {
  if (MaxThinksPerFrame <= 0) return true;
  if (ThinkBudget > 0) {
    --ThinkBudget;
    return true;
  }
  return false;
}

void TAIDirector::QueueDismissal(TAIAgent* Agent) {
  if (Agent && std::find(FDismissals.begin(), FDismissals.end(), Agent) == FDismissals.end())
    FDismissals.push_back(Agent);
}

void TAIDirector::ProcessDismissals() {
  while (!FDismissals.empty()) {
    TAIAgent* A = FDismissals.front();
    // The agent leaves the queue before its handler runs, and the front is read anew each time, so
    // the handler may queue or remove agents.
    FDismissals.erase(FDismissals.begin());
    A->FinishDismiss();
  }
}

TAIAgent* TAIDirector::AgentOf(TAIActor* Actor) const {
  if (!Actor) return nullptr;
  return Actor->FindBehavior<TAIAgent>();
}

std::string TAIDirector::FactionOf(TAIActor* Actor) const {
  // The override comes first so that an agent gone berserk no longer counts under the faction the
  // host reports.
  if (TAIAgent* A = AgentOf(Actor); A && !A->FactionOverride.empty()) return A->FactionOverride;
  if (Rules) return Rules->FactionOf(Actor);
  return std::string();
}

void TAIDirector::ReportAttack(TAIActor* Attacker, TAIActor* Victim) {
  if (!Attacker || !Victim || Attacker == Victim) return;
  const std::string FA = FactionOf(Attacker), FV = FactionOf(Victim);
  // Applies even if the victim has no agent. Once the factions are hostile, further attacks do not
  // lower the relation.
  if (FA != FV && !FFactions->IsHostile(FA, FV)) FFactions->AdjustRelation(FA, FV, -AttackRelationDrop);
  TAIAgent* V = AgentOf(Victim);
  if (!V || !V->Profile() || !World || !Rules) return;
  if (V->IsAlliedTo(Attacker) && !V->Berserk) return;
  if (V->Profile()->Retaliation() != rmIgnore) V->AddGrudge(Attacker, 1.0f, false);
  // A victim that cannot see its attacker searches from its own tile, and the squad learns nothing
  // of the attacker.
  if (Rules->IsInvisible(Attacker) && !V->Profile()->SeesInvisible()) {
    if (V->Alert < alSearching) {
      V->Investigate = World->ActorTile(Victim);
      V->HasInvestigate = true;
      V->SetAlertLevel(alSearching);
    }
  } else if (V->Squad() && V->IsEnemy(Attacker)) {
    V->Squad()->Remember(Attacker, World->ActorTile(Attacker), nullptr);
    if (!V->Profile()->IsAnimal()) V->Squad()->AlertAll();
  }
}

void TAIDirector::ReportDeath(TAIActor* Victim, TAIActor* Killer) {
  if (!Victim) return;
  // Squads forget the victim before agents react, so no memory or priority target still names it.
  for (size_t I = 0; I < FSquads.size(); ++I) FSquads[I]->ForgetActor(Victim);
  if (TAIAgent* VA = AgentOf(Victim); VA && VA->Squad()) VA->Squad()->AddDeadMember();
  for (size_t I = 0; I < FAgents.size(); ++I) {
    TAIAgent* A = FAgents[I];
    if (Killer && std::find(A->Protect.begin(), A->Protect.end(), Victim) != A->Protect.end()) {
      A->AddGrudge(Killer, 1.0f, true);
      A->RemoveProtected(Victim);
    }
    // Only sets a flag; the agent's next Think handles the loss.
    if (A->Master() && A->Master()->Actor() == Victim) A->MasterLost = true;
  }
}

void TAIDirector::ReportNoise(const TAITile& Tile, float Loudness, TAIActor* Source) {
  for (size_t I = 0; I < FAgents.size(); ++I) {
    TAIAgent* A = FAgents[I];
    if (!A->Actor() || A->Actor() == Source || !A->IsAlive()) continue;
    if (Source && A->IsAlliedTo(Source)) continue;
    A->HearNoise(Tile, Loudness);
  }
}

}  // namespace tavrel

namespace tavrel {

// Keeps the arrays for reuse; the early return makes clearing an empty cache cheap.
void TAISquad::TThreatCache::Clear() {
  if (Count == 0) return;
  std::fill(Used.begin(), Used.end(), uint8_t(0));
  Count = 0;
}

// The size is a power of two, so Mask wraps the probe. Insert keeps at least half the slots free,
// so an unused one is always met and the loop ends.
const float* TAISquad::TThreatCache::Find(uint64_t Key) const {
  if (Keys.empty()) return nullptr;
  const size_t Mask = Keys.size() - 1;
  for (size_t I = (Key * 0x9E3779B97F4A7C15ull >> 32) & Mask;; I = (I + 1) & Mask) {
    if (!Used[I]) return nullptr;
    if (Keys[I] == Key) return &Values[I];
  }
}

void TAISquad::TThreatCache::Insert(uint64_t Key, float Value) {
  // The first insert allocates 64 slots. These hold 32 keys; the next insert gives 33 * 2 = 66 >
  // 64 and doubles the table to 128.
  if ((Count + 1) * 2 > Keys.size()) {
    std::vector<uint64_t> OldKeys = std::move(Keys);
    std::vector<float> OldValues = std::move(Values);
    std::vector<uint8_t> OldUsed = std::move(Used);
    const size_t Size = std::max<size_t>(64, OldKeys.size() * 2);
    Keys.assign(Size, 0);
    Values.assign(Size, 0.0f);
    Used.assign(Size, 0);
    Count = 0;
    // A slot depends on the table size, so old entries are hashed again rather than copied across.
    for (size_t I = 0; I < OldKeys.size(); ++I)
      if (OldUsed[I]) Insert(OldKeys[I], OldValues[I]);
  }
  const size_t Mask = Keys.size() - 1;
  size_t I = (Key * 0x9E3779B97F4A7C15ull >> 32) & Mask;
  while (Used[I] && Keys[I] != Key) I = (I + 1) & Mask;
  if (!Used[I]) ++Count;
  Used[I] = 1;
  Keys[I] = Key;
  Values[I] = Value;
}

}  // namespace tavrel
