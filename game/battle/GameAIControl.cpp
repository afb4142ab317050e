// The AI controller: set-up of the agents and behaviours, difficulty, the battle's reports to the
// director, and the frame-by-frame play of a computer unit's turn.
#include "game/battle/GameAIControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "game/ai/TavrelAIBehaviorLibrary.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"
#include "game/battle/GameAIBridge.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameJsonInternal.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;

namespace {

// Update drives a computer unit's turn as a state machine, one step per call. StartTurn arms it,
// StepTurn opens the agent's turn, PlanStep settles on a decision, a walk is waited out if there
// is one, and ExecuteDecision carries out the rest before planning starts again. The loop ends
// when no useful decision is left or too many steps have failed; TakeFiringStance then closes the
// agent and the battle is told that the unit is done. State, CurrentAgent, LastDecision,
// ActionCount and Delay carry the turn from frame to frame. A unit that SetupAgents gave no agent
// simply runs out its turn.
struct TDifficultyRow {
  bool ShareKnowledge;
  float JitterScale, ReactionScale;
};
// Indexed by Difficulty, which SetDifficulty keeps within 0 to 2. Row 1 leaves jitter and reaction
// unscaled, row 0 raises both and switches shared knowledge off, row 2 lowers both.
constexpr std::array<TDifficultyRow, 3> DifficultyRows = {{{false, 1.5f, 2.0f}, {true, 1.0f, 1.0f}, {true, 0.3f, 0.5f}}};

// The kinds whose Tile is a destination. Attack and support belong here because the chosen tile
// may differ from the unit's cell: PlanStep walks there first and the action follows on arrival.
// Kinds under default, such as dkWarn or dkSay, are played where the unit stands.
bool MoveKind(TAIDecisionKind K) {
  switch (K) {
    case dkMove:
    case dkAttack:
    case dkSupport:
    case dkFlee:
    case dkReturnHome:
    case dkInvestigate:
    case dkSchedule:
    case dkPatrol:
    case dkFollow: return true;
    default: return false;
  }
}

// Holding counts as not acting, so PlanStep still tries a cornered attack or an advance before it
// gives up on the unit.
bool Acting(const TAIDecision& D) {
  return D.Valid && D.Kind != dkNone && D.Kind != dkEndTurn && D.Kind != dkHold;
}

// The floor counts too: the same column and row one floor up is still a move.
bool OnUnitCell(const TAITile& T, const TTacticalUnit& U) { return T.X == U.X && T.Y == U.Y && T.Z == U.Floor; }

// The agent's bark for the key, the key itself without one.
std::string BarkOr(const TAIAgent& Agent, const std::string& Key) {
  const std::string B = Agent.Bark(Key);
  return B.empty() ? Key : B;
}

}  // namespace

// Runs Call on behalf of the unit, with AIActing raised and the unit selected, since the battle's
// commands work on the selected unit. The guard lowers the flag on return and on an exception
// alike. Calls must not be nested: the inner guard would lower the flag while the outer call is
// still running. The unit stays selected afterwards.
template <class F>
auto TAIController::Act(TTacticalUnit& Unit, F Call) {
  struct TGuard {
    TBattle& B;
    ~TGuard() { B.AIActing = false; }
  } Guard{*Battle};
  Battle->AIActing = true;
  Battle->SelectUnit(&Unit);
  return Call();
}

// ---------------------------------------------------------------------------------------------
// Creation

TAIController::TAIController(TBattle* ABattle, const std::string& ABehaviorsUrl, uint32_t ASeed)
    : Battle(ABattle),
      World(std::make_unique<TQuillanAIWorld>(ABattle)),
      Rules(std::make_unique<TQuillanAIRules>(ABattle)),
      Director(std::make_unique<TAIDirector>(nullptr)),
      Library(std::make_unique<TAIBehaviorLibrary>()),
      BehaviorsUrl(ABehaviorsUrl),
      Seed(ASeed) {
  // The director holds plain pointers to the world and the rules, so both have to outlive it; the
  // destructor keeps to that order.
  Director->World = World.get();
  Director->Rules = Rules.get();
  Director->SetMode(dmTurnBased);
  Director->Random().SetSeed(Seed);
  Director->RecordCandidates = true;
  Director->MaxCandidates = 12;
  Director->OnDecision = TAIDirectorDecisionEvent(this, &TAIController::HandleDecision);
  // A null battle only means that no handlers are attached here; SetupAgents and StartTurn need a
  // real one.
  if (Battle) {
    Battle->OnAttack = TBattleUnitPairEvent(this, &TAIController::HandleAttack);
    Battle->OnUnitDied = TBattleUnitPairEvent(this, &TAIController::HandleDeath);
    Battle->OnNoise = TBattleNoiseEvent(this, &TAIController::HandleNoise);
    Battle->OnUnitTurn = TBattleUnitEvent(this, &TAIController::HandleTurn);
  }
}

TAIController::~TAIController() {
  if (Battle) {
    // Each handler is cleared only while it is still this controller's own, so a listener that has
    // since replaced it stays attached.
    if (Battle->OnAttack == TBattleUnitPairEvent(this, &TAIController::HandleAttack)) Battle->OnAttack = nullptr;
    if (Battle->OnUnitDied == TBattleUnitPairEvent(this, &TAIController::HandleDeath)) Battle->OnUnitDied = nullptr;
    if (Battle->OnNoise == TBattleNoiseEvent(this, &TAIController::HandleNoise)) Battle->OnNoise = nullptr;
    if (Battle->OnUnitTurn == TBattleUnitEvent(this, &TAIController::HandleTurn)) Battle->OnUnitTurn = nullptr;
  }
  Candidates.clear();
  TurnAgents.clear();
  Library.reset();
  // The agents let go of the profiles and of the director as these go.
  ProfileOwner.reset();
  // Goes before the rules and the world, which it points to.
  Director.reset();
  Rules.reset();
  World.reset();
}

// ---------------------------------------------------------------------------------------------
// Services

TTacticalUnit* TAIController::UnitOfAgent(const TAIAgent* Agent) const {
  return Agent && Battle ? Battle->UnitByActor(Agent->Actor()) : nullptr;
}

// Null for a unit without root as well as for one not set up yet; SetupAgents relies on the latter
// to tell new units from old ones.
TAIAgent* TAIController::AgentOfUnit(const TTacticalUnit* Unit) const {
  return Unit && Unit->Root() ? Director->AgentOf(Unit->Root()) : nullptr;
}

// The test of Active matters: when the battle is won, Update drops Active but leaves CurrentAgent
// set.
TTacticalUnit* TAIController::ActiveUnit() const { return Active ? UnitOfAgent(CurrentAgent) : nullptr; }

void TAIController::Log(const std::string& Text) {
  // QuietLog silences the log alone; OnMessage listeners still get the text.
  if (!QuietLog) LogWrite("AI", Text);
  if (OnMessage) OnMessage(Text);
}

void TAIController::NotifyChanged() {
  if (OnChanged) OnChanged(this);
}

// ---------------------------------------------------------------------------------------------
// Set-up, behaviours and difficulty

void TAIController::SetupAgents() {
  for (const auto& U : Battle->Units) {
    // Units that already have an agent are passed over, so a repeated call only adds agents for
    // new units.
    if (!U->Root() || AgentOfUnit(U.get())) continue;
    auto* Agent = new TAIAgent(U->Root());
    U->Root()->AddBehavior(Agent);
    Agent->SetDirector(Director.get());
    Agent->OnDecision = TAIDecisionEvent(this, &TAIController::HandleAgentDecision);
    Agent->OnAlertChange = TAIAlertChangeEvent(this, &TAIController::HandleAlertChange);
    // Squads go by faction, not by team: the first unit of a faction creates the squad and later
    // ones join it, sharing its memory.
    TAISquad* Squad = Director->FindSquad(U->Faction);
    if (!Squad) Squad = Director->CreateSquad(U->Faction);
    Squad->AddMember(Agent);
    Agent->SetHome(UnitTile(*U));
  }
  std::string Error;
  // A failed load does not stop the set-up. The agents stay in place, the difficulty is applied
  // and the error is only reported.
  if (!LoadBehaviors(Error)) Log("Data chování se nepodařilo načíst: " + Error);
  ApplyDifficulty();
  Log(Format("AI připravena: %s, semínko %u, obtížnost %s.",
             CzechCount(int64_t(Director->Agents().size()), "agent", "agenti", "agentů"), Seed,
             AIDifficultyNames[static_cast<size_t>(Difficulty)]));
}

// Fills a new library on the side and puts it in place of the current one at the end. An
// unreadable file, failed validation or a missing kind is found before any agent is touched; the
// result is then false with the reason in ErrorText, and the current library stays.
bool TAIController::LoadBehaviors(std::string& ErrorText) {
  ErrorText.clear();
  auto New = std::make_unique<TAIBehaviorLibrary>();
  try {
    New->LoadFromFile(BehaviorsUrl);
    TTavrelStringList Messages;
    if (!New->Validate(Messages)) {
      ErrorText = "Chyby v datech chování: ";
      for (int32_t I = 0; I < Messages.Count(); ++I) ErrorText += (I > 0 ? "\n" : "") + Messages[I];
      return false;
    }
    // Every kind first, so that a missing one changes no agent.
    for (const auto& U : Battle->Units)
      if (AgentOfUnit(U.get()) && !New->HasBehavior(U->Kind)) {
        ErrorText = Format("Chování \"%s\" neexistuje (jednotka %s)", U->Kind, U->DisplayName());
        return false;
      }
    for (const auto& U : Battle->Units)
      if (TAIAgent* A = AgentOfUnit(U.get())) New->ApplyBehavior(*A, U->Kind);
    New->ApplyFactions(Director->Factions());
  } catch (const std::exception& E) {
    ErrorText = E.what();
    return false;
  }
  Library = std::move(New);
  // Comes after the new behaviours are applied, because replacing the owner drops the profile
  // copies made by an earlier load.
  ProfileOwner = std::make_unique<TComponent>(nullptr);
  for (const auto& U : Battle->Units) {
    TAIAgent* A = AgentOfUnit(U.get());
    // Picks characters that have no shooting mode but whose profile wants to keep a distance. With
    // a preferred range of 6 such a unit would hang back without an attack to make, so it gets 1;
    // a range of 1.5 or less is left alone. This is judged at load time, by the weapon the unit
    // has then.
    if (!A || !A->Profile() || U->IsAnimalOrCivilian() || !U->Character || Battle->ShootModeFor(U.get()) != 0 ||
        !(A->Profile()->PreferredRange() > 1.5f))
      continue;
    // The range is changed on a copy, so that the change stays with this one unit and does not
    // reach others through the library's profile.
    auto* Copy = new TAIProfile(ProfileOwner.get());
    Copy->Assign(A->Profile());
    Copy->SetPreferredRange(1.0f);
    A->SetProfile(Copy);
  }
  return true;
}

// Difficulty must be a valid row index here. The values go straight to the director, so a change
// in mid-battle applies to all its agents at once.
void TAIController::ApplyDifficulty() {
  const TDifficultyRow& R = DifficultyRows[static_cast<size_t>(Difficulty)];
  Director->ShareKnowledge = R.ShareKnowledge;
  Director->JitterScale = R.JitterScale;
  Director->ReactionScale = R.ReactionScale;
}

void TAIController::SetDifficulty(int32_t AIndex) {
  // Out-of-range input is pulled in, -1 to 0 and 7 to 2, because the value indexes both the rows
  // and the names.
  Difficulty = std::clamp(AIndex, 0, 2);
  ApplyDifficulty();
  Log("Obtížnost AI: " + std::string(AIDifficultyNames[static_cast<size_t>(Difficulty)]) + ".");
  NotifyChanged();
}

// ---------------------------------------------------------------------------------------------
// Callbacks

void TAIController::HandleAttack(TTacticalUnit* Attacker, TTacticalUnit* Victim) {
  if (Attacker && Victim) Director->ReportAttack(Attacker->Root(), Victim->Root());
}

void TAIController::HandleDeath(TTacticalUnit* Victim, TTacticalUnit* Killer) {
  // A death without a known killer is still reported, unlike an attack, which needs both sides.
  if (Victim) Director->ReportDeath(Victim->Root(), Killer ? Killer->Root() : nullptr);
}

void TAIController::HandleNoise(int32_t X, int32_t Y, int32_t Floor, float Radius, TTacticalUnit* Source) {
  Director->ReportNoise(MakeAITile(X, Y, Floor), Radius, Source ? Source->Root() : nullptr);
}

// The unit passed in is ignored; StartTurn reads the battle's current unit itself.
void TAIController::HandleTurn(TTacticalUnit*) { StartTurn(); }

// The last round is all that is stored. Without it, a battle loaded in mid-round would start the
// director's round a second time.
nlohmann::ordered_json TAIController::StateToJson() const {
  nlohmann::ordered_json O = nlohmann::ordered_json::object();
  O["lastRound"] = LastRound;
  return O;
}

void TAIController::StateFromJson(const nlohmann::ordered_json& Object) {
  LastRound = battle_internal::JsonInt(Object, "lastRound", LastRound);
}

// Writes to the log directly, so these lines do not reach OnMessage.
void TAIController::HandleAgentDecision(TAIAgent* Agent, const TAIDecision& D) {
  LogWrite("AI", Format("%s: %s -> [%d,%d] %s %s", Rules->ActorName(Agent ? Agent->Actor() : nullptr),
                        AIDecisionKindText(D.Kind), D.Tile.X, D.Tile.Y, D.HasAbility ? D.Ability.Id : std::string(),
                        D.Text));
}

void TAIController::HandleAlertChange(TAIAgent* Agent, TAIAlertLevel Old, TAIAlertLevel New) {
  const TTacticalUnit* U = UnitOfAgent(Agent);
  // Every unit has its agent, ready for the moment the computer takes its team over; the alert of
  // a unit that the player plays is not the computer's to tell.
  if (!U || !Battle->IsTeamAI(U->Team)) return;
  const auto Name = [](TAIAlertLevel L) {
    // A level beyond the name table gives an empty name instead of reading past its end.
    return std::string(L < AIAlertNames.size() ? AIAlertNames[L] : std::string_view());
  };
  Log(Format("%s: %s -> %s", U->DisplayName(), Name(Old), Name(New)));
}

// Keeps the director's latest scoring. ScoredDecision can differ from LastDecision, since PlanStep
// may swap the agent's choice for a melee attack or an advance.
void TAIController::HandleDecision(TAIAgent* Agent, const TAIDecision& D, const TAIDecisionList& List) {
  DecisionAgent = Agent;
  ScoredDecision = D;
  Candidates = List;
}

// ---------------------------------------------------------------------------------------------
// Turns

void TAIController::StartTurn() {
  if (!Battle->IsAITurn() || !Battle->Combat || Battle->Winner != 0) return;
  TTacticalUnit* U = Battle->CurrentUnit;
  if (!U || !U->CanAct()) return;
  // Units take turns one by one, so this runs only for the first computer unit of a round.
  // LastRound is what keeps the later ones from starting the round again.
  if (Battle->Turn != LastRound) {
    Director->StartRound();
    LastRound = Battle->Turn;
    ShareCombatStartKnowledge();
  }
  TurnAgents.clear();
  // The list holds one agent at most. Left empty, it makes StepTurn go straight to the end of the
  // turn, so the battle does not get stuck on the unit.
  if (TAIAgent* A = AgentOfUnit(U)) TurnAgents.push_back(A);
  Index = 0;
  Active = true;
  State = asNextAgent;
  Delay = 0;
  StepRequested = false;
  Log(Format("Tah AI: %s (%s).", U->DisplayName(), TBattle::TeamName(U->Team)));
  NotifyChanged();
}

void TAIController::Update(float FrameSeconds) {
  // Runs on the player's turns too, before the test of Active.
  Director->Update(FrameSeconds);
  if (!Active) return;
  // A decided battle stops the turn where it is, without ending the unit's turn.
  if (Battle->Winner != 0) {
    Active = false;
    return;
  }
  switch (State) {
    case asNextAgent: StepTurn(); break;
    case asPlan: PlanStep(); break;
    case asMoving:
      // Once the walk is over, the same decision goes on to its action, such as the shot for which
      // the unit took up the cell.
      if (!Battle->AnyUnitBusy()) State = asAct;
      break;
    case asAct: ExecuteDecision(); break;
    case asAfterAction:
      Delay -= FrameSeconds;
      // Both have to be over, the pause and the animations, before the next decision is made.
      if (Delay <= 0 && !Battle->AnyUnitBusy()) {
        if (CurrentAgent) CurrentAgent->EndTurn();
        State = asPlan;
      }
      break;
    case asFinishAgent: TakeFiringStance(); break;
    case asEndOfTurn:
      Delay -= FrameSeconds;
      if (Delay <= 0 && !Battle->AnyUnitBusy()) {
        // Cleared before EndUnitTurn, not after: if the battle announces the next unit from within
        // that call, StartTurn sets Active again, and a later reset would cancel the new turn.
        Active = false;
        CurrentAgent = nullptr;
        {
          struct TGuard {
            TBattle& B;
            ~TGuard() { B.AIActing = false; }
          } Guard{*Battle};
          // Act is not used here, as no unit is to be selected any more.
          Battle->AIActing = true;
          Battle->EndUnitTurn();
        }
        NotifyChanged();
      }
      break;
    default: break;
  }
}

// Gives up the turn without ending it for the battle, so the unit remains the current one. While a
// move or an action is under way it refuses with false and the caller has to ask again later; with
// no turn running it returns true at once.
bool TAIController::ReleaseTurn() {
  if (!Active) return true;
  if (State == asMoving || State == asAct || State == asAfterAction) return false;
  if (CurrentAgent) CurrentAgent->EndTurn();
  Active = false;
  CurrentAgent = nullptr;
  State = asIdle;
  StepRequested = false;
  NotifyChanged();
  return true;
}

// Tells each idle computer squad where its enemies stand, so that it sets out instead of waiting
// to be found. It runs at the start of every round in which a computer unit acts, so a squad that
// stays idle is told again with fresh positions.
void TAIController::ShareCombatStartKnowledge() {
  if (Battle->ExploreStart || !Battle->Combat || Battle->Winner != 0) return;
  for (TAISquad* Squad : Director->Squads()) {
    // The squad's computer-played members; one of them busy with the enemy (fighting, searching
    // or fleeing) keeps the squad to its own knowledge.
    TAIAgent* Member = nullptr;
    TTacticalUnit* MemberUnit = nullptr;
    bool Engaged = false;
    for (TAIAgent* A : Squad->Members()) {
      TTacticalUnit* U = UnitOfAgent(A);
      if (!U || !U->IsAlive() || !Battle->IsTeamAI(U->Team)) continue;
      if (!Member) {
        Member = A;
        MemberUnit = U;
      }
      // Relies on the order of the alert levels: searching and all levels above it count as
      // engaged.
      Engaged = Engaged || A->Alert >= alSearching;
    }
    if (!Member || Engaged) continue;
    const bool Sees = std::any_of(Squad->Memory().begin(), Squad->Memory().end(),
                                  [&](const auto& E) { return E->Visible && E->Actor && Member->IsEnemy(E->Actor); });
    // A squad that already sees an enemy needs no telling.
    if (Sees) continue;
    int32_t Told = 0;
    for (const auto& U : Battle->Units)
      if (U->IsAlive() && U->Team != MemberUnit->Team && Battle->IsCombatant(U.get()) && Member->IsEnemy(U->Root())) {
        Squad->Remember(U->Root(), UnitTile(*U), nullptr);
        ++Told;
      }
    if (Told > 0) Log(Format("%s vyrážejí proti nepříteli.", TBattle::TeamName(MemberUnit->Team)));
  }
}

void TAIController::StepTurn() {
  // Past the last agent, a short pause comes before the turn is handed back.
  if (Index >= static_cast<int32_t>(TurnAgents.size())) {
    State = asEndOfTurn;
    Delay = 0.3f;
    return;
  }
  CurrentAgent = TurnAgents[static_cast<size_t>(Index)];
  TTacticalUnit* U = UnitOfAgent(CurrentAgent);
  // An agent that is dead or refuses its turn is passed over; the next call then goes on with the
  // following index.
  if (U && U->IsAlive() && CurrentAgent->StartTurn()) {
    ActionCount = 0;
    // The empty call is there for its side effect: it selects the unit.
    Act(*U, [] {});
    // Turning comes first, as it can bring an enemy into view and change the agent's mind. Healing
    // and opening a door follow and may spend action points before the first plan is made.
    TurnTowardMemory(*U);
    TryUseItem(*U);
    TryOpenDoor(*U);
    State = asPlan;
    NotifyChanged();
  } else {
    ++Index;
  }
}

void TAIController::TurnTowardMemory(TTacticalUnit& Unit) {
  if (!CurrentAgent || !CurrentAgent->Squad() || CurrentAgent->KnownEnemyCount() > 0) return;
  const TAIMemoryEntry* M = CurrentAgent->Squad()->LatestMemory();
  // A memory on the unit's own column and row gives no direction to turn to.
  if (!M || (M->Tile.X == Unit.X && M->Tile.Y == Unit.Y)) return;
  Unit.SetFacing(DirectionBetween(Unit.X, Unit.Y, M->Tile.X, M->Tile.Y));
  Battle->UpdateVision();
  // The agent thinks again, because the new facing may have changed what it sees.
  CurrentAgent->Think();
}

void TAIController::TryUseItem(TTacticalUnit& Unit) {
  const TInventoryItem* Item = TBattle::FindHealingItem(Unit);
  // Heals only below half of the maximum: with 30 at most, 14 qualifies (28 < 30) and 15 does not.
  // The product is taken in 64 bits so it cannot overflow. Even an item that costs nothing needs
  // one action point left.
  if (!Item || !(int64_t(2) * Unit.Health < Unit.MaxHealth) || Unit.Ap < std::max(Item->Def->Abp, 1)) return;
  const bool Used = Act(Unit, [&] {
    // The item has to be chosen first, since neither the check nor the use names it.
    Battle->ChooseBeltItem(Item);
    std::string Reason;
    if (!Battle->CanUseItemOn(&Unit, Reason)) return false;
    Battle->SetActionMode(4);
    const bool Done = Battle->UseItem(&Unit);
    Battle->SetActionMode(0);
    return Done;
  });
  if (Used && CurrentAgent) CurrentAgent->Think();
}

void TAIController::TryOpenDoor(TTacticalUnit& Unit) {
  if (Unit.Ap <= 0 || !Battle->Grid) return;
  // Looks through the 3 by 3 cells around the unit row by row and stops at the first door that
  // opens; one that cannot be opened does not end the search.
  for (int32_t DY = -1; DY <= 1; ++DY)
    for (int32_t DX = -1; DX <= 1; ++DX) {
      const int32_t X = Unit.X + DX, Y = Unit.Y + DY;
      if (Battle->Grid->KindAt(X, Y, Unit.Floor) != tkDoorClosed) continue;
      const bool Opened = Act(Unit, [&] {
        std::string Reason;
        return Battle->CanInteract(X, Y, Unit.Floor, Reason) && Battle->Interact(X, Y, Unit.Floor);
      });
      if (Opened) return;
    }
}

void TAIController::PlanStep() {
  // While paused, each requested step lets exactly one plan through; its move and action then play
  // out before the turn halts here again.
  if (Paused && !StepRequested) return;
  StepRequested = false;
  TTacticalUnit* U = UnitOfAgent(CurrentAgent);
  // ActionCount grows only on failed moves and actions, so the limit ends the turn of a unit whose
  // decisions keep failing.
  if (!U || !U->IsAlive() || ActionCount >= AIActionsPerTurn) {
    State = asFinishAgent;
    return;
  }
  TAIDecision D;
  CurrentAgent->NextAction(D);
  FallbackMelee(*U, D);
  bool Sought = false;
  if (!Acting(D)) {
    D = TAIDecision{};
    if (CorneredDecision(*U, D)) {
      Log(Format("%s je %s do kouta a brání se.", U->DisplayName(), ByGender(U->Character.get(), "zahnán", "zahnána")));
    } else if (SeekUnseenEnemy(*U, D)) {
      Sought = true;
    } else {
      State = asFinishAgent;
      return;
    }
  }
  // A sought enemy already has its approach cell in D, so a second search would be wasted.
  if (!Sought) AdvanceTowardEnemy(*U, D);
  LastDecision = D;
  CurrentAgent->SetLastDecision(D);
  NotifyChanged();
  if (MoveKind(D.Kind) && !OnUnitCell(D.Tile, *U)) {
    const bool Moved = Act(*U, [&] {
      Battle->SetActionMode(0);
      // Planning may have left the map's movement result computed for something else, such as the
      // distances from an enemy, so it is rebuilt for this unit before the move.
      Battle->UpdateReachable();
      return Battle->MoveSelectedTo(D.Tile.X, D.Tile.Y, D.Tile.Z);
    });
    if (Moved) {
      State = asMoving;
    } else {
      // A refused move still goes on to the action, which is then tried from the present cell. If
      // that fails too, the decision counts twice.
      ++ActionCount;
      State = asAct;
    }
  } else {
    State = asAct;
  }
}

// Gives a unit in combat without a shooting mode a melee attack when the agent chose anything but
// an attack. D changes only if a visible hostile can be struck from the present cell, the points
// suffice and the rules offer "melee".
void TAIController::FallbackMelee(TTacticalUnit& Unit, TAIDecision& D) {
  if ((D.Valid && D.Kind == dkAttack) || Unit.IsAnimalOrCivilian() || !Unit.Character ||
      Battle->ShootModeFor(&Unit) != 0 || !Battle->Vision)
    return;
  const TAIAgent* Agent = AgentOfUnit(&Unit);
  if (!Agent || Agent->Alert != alCombat || Unit.Ap < AttackAbpCost(*Unit.Character, amMelee)) return;
  TTacticalUnit* Best = nullptr;
  float BestChance = 0;
  for (const auto& T : Battle->Units) {
    if (!T->IsAlive() || T->Team == Unit.Team || T->IsAnimalOrCivilian()) continue;
    if (!Director->Factions().IsHostile(Unit.Faction, T->Faction)) continue;
    if (!Battle->Vision->TeamSees(Unit.Team, Battle->Units, *T)) continue;
    float Chance, Damage;
    if (!Battle->EstimateAttackFrom(&Unit, Unit.X, Unit.Y, Unit.Floor, T.get(), amMelee, Chance, Damage)) continue;
    // The highest chance wins; on a tie the earlier unit in the list stays.
    if (!Best || Chance > BestChance) {
      Best = T.get();
      BestChance = Chance;
    }
  }
  if (!Best) return;
  TAIAbilityInfoList Abilities;
  Rules->GetAbilities(Unit.Root(), Abilities);
  const auto It = std::find_if(Abilities.begin(), Abilities.end(), [](const TAIAbilityInfo& A) { return A.Id == "melee"; });
  if (It == Abilities.end()) return;
  D = TAIDecision{};
  D.Valid = true;
  D.Kind = dkAttack;
  // The unit's own cell, so that PlanStep goes to the action without a walk.
  D.Tile = UnitTile(Unit);
  D.HasAbility = true;
  D.Ability = *It;
  D.Target = Best->Root();
  D.Text = "útok zblízka";
}

// Asks a fleeing agent that found nothing to do for a new decision and accepts it only if it is an
// attack. D may be overwritten even when the result is false.
bool TAIController::CorneredDecision(TTacticalUnit& Unit, TAIDecision& D) {
  TAIAgent* Agent = AgentOfUnit(&Unit);
  if (!Agent || Agent->Alert != alFleeing || Unit.Ap <= 0) return false;
  Agent->Decide(D, nullptr, std::string());
  return D.Valid && D.Kind == dkAttack;
}

// Redirects a plain move in combat toward the nearest known enemy or, without one, the squad's
// latest memory. When no better cell is found, the agent's own move stands.
void TAIController::AdvanceTowardEnemy(TTacticalUnit& Unit, TAIDecision& D) {
  TAIAgent* Agent = AgentOfUnit(&Unit);
  if (!AdvanceEnabled || D.Kind != dkMove || !Agent || !Agent->Profile() || Agent->Alert != alCombat || !Battle->Grid)
    return;
  TAITile T;
  float Distance;
  if (TAIActor* Enemy = Agent->NearestEnemy(Distance)) {
    T = Agent->KnownTile(Enemy);
  } else if (const TAIMemoryEntry* M = Agent->Squad() ? Agent->Squad()->LatestMemory() : nullptr) {
    T = M->Tile;
  } else {
    return;
  }
  // Within this distance the agent's own choice of cell is kept. A preferred range of 1 gives 4
  // cells, one of 6 gives 9.
  const float R = std::max(4.0f, 1.5f * Agent->Profile()->PreferredRange());
  if (CellDistance(Unit.X, Unit.Y, T.X, T.Y) <= R) return;
  ApproachTile(Unit, T, D);
}

bool TAIController::SeekUnseenEnemy(TTacticalUnit& Unit, TAIDecision& D) {
  const TAIAgent* Agent = AgentOfUnit(&Unit);
  if (!AdvanceEnabled || Battle->ExploreStart || !Agent || !Agent->Profile() || Agent->Alert != alCombat ||
      !Battle->Grid || !Battle->Vision || Unit.IsAnimalOrCivilian() || Unit.Ap <= 0)
    return false;
  // One visible hostile is enough to leave the matter to normal planning.
  for (const auto& T : Battle->Units)
    if (T->IsAlive() && T->Team != Unit.Team && !T->IsAnimalOrCivilian() &&
        Director->Factions().IsHostile(Unit.Faction, T->Faction) &&
        Battle->Vision->TeamSees(Unit.Team, Battle->Units, *T))
      return false;
  float Distance;
  TAIActor* Enemy = Agent->NearestEnemy(Distance);
  if (!Enemy) return false;
  const TAITile T = Agent->KnownTile(Enemy);
  // Built apart from D, so that a failed approach leaves the caller's decision alone.
  TAIDecision Move = Agent->MakeDecision(dkMove, UnitTile(Unit));
  if (!ApproachTile(Unit, T, Move)) return false;
  D = Move;
  return true;
}

// Picks the cell within the unit's reach that has the cheapest path to T, using two movement
// computations: one from T, one from the unit. Walls and detours thus count, not just straight
// distance. On success only D's tile and text change; on failure D is untouched.
bool TAIController::ApproachTile(TTacticalUnit& Unit, const TAITile& T, TAIDecision& D) {
  TGridMap& M = *Battle->Grid;
  if (!M.InBounds(T.X, T.Y, T.Z)) return false;
  Act(Unit, [&] { Battle->ComputeMoveCostsFrom(T.X, T.Y, T.Z, 100000); });
  // Copied because the computation for the unit further down overwrites the same costs on the map.
  // Padding with -1 makes a cell without a cost read as unreachable.
  FEnemyDistance.assign(M.MoveCost.begin(), M.MoveCost.end());
  FEnemyDistance.resize(M.Cells.size(), -1);
  const auto E = [&](int32_t X, int32_t Y, int32_t F) { return FEnemyDistance[static_cast<size_t>(M.CellIndex(X, Y, F))]; };
  // Estimates how far the unit is from T now: the cheapest cell in the 3 by 3 around it, plus 2.
  // If none of them has a path to T, the value stays at the maximum and any cell found counts as
  // progress.
  int64_t Near = std::numeric_limits<int32_t>::max();
  for (int32_t DY = -1; DY <= 1; ++DY)
    for (int32_t DX = -1; DX <= 1; ++DX) {
      const int32_t X = Unit.X + DX, Y = Unit.Y + DY;
      if (M.InBounds(X, Y, Unit.Floor) && E(X, Y, Unit.Floor) >= 0)
        Near = std::min<int64_t>(Near, int64_t(E(X, Y, Unit.Floor)) + 2);
    }
  Act(Unit, [&] { Battle->UpdateReachable(); });
  bool Found = false;
  TAITile Best;
  int32_t BestE = 0;
  float BestCover = 0;
  for (int32_t F = 0; F < M.Floors; ++F)
    for (int32_t Y = 0; Y < M.Height; ++Y)
      for (int32_t X = 0; X < M.Width; ++X) {
        const int32_t Cost = M.MoveCostAt(X, Y, F), EC = E(X, Y, F);
        // Leaves out cells the unit cannot walk to, cells without a path to T, and those right at
        // T: distance 1 is refused, 2 allowed. Floors do not enter that distance, so a cell
        // directly above T is refused as well.
        if (Cost < 1 || EC < 0 || CellDistance(X, Y, T.X, T.Y) < 1.5f) continue;
        const TAITile Tile = MakeAITile(X, Y, F);
        if (!Found || EC < BestE) {
          Found = true;
          Best = Tile;
          BestE = EC;
          BestCover = World->CoverAt(Tile, T);
        } else if (EC == BestE) {
          // Cover only decides between cells equally close to T; with equal cover the first one
          // found stays.
          const float Cover = World->CoverAt(Tile, T);
          if (Cover > BestCover) {
            Best = Tile;
            BestCover = Cover;
          }
        }
      }
  // The move must bring the unit nearer. With a cheapest neighbour of 10 the limit is 12, so a
  // best cell of 11 is taken and one of 12 refused.
  if (!Found || BestE >= Near) return false;
  D.Tile = Best;
  D.Text = "postup k nepříteli";
  Log(Format("%s postupuje k nepříteli na [%d,%d].", Unit.DisplayName(), Best.X, Best.Y));
  return true;
}

void TAIController::ExecuteDecision() {
  const TAIDecision& D = LastDecision;
  TTacticalUnit* U = UnitOfAgent(CurrentAgent);
  bool Done = false;
  // The unit may have died on its way here; that counts as a failed step.
  if (U && U->IsAlive()) {
    TTacticalUnit* Target = Battle->UnitByActor(D.Target);
    Done = Act(*U, [&] {
      const auto Face = [&] {
        if (!Target || (Target->X == U->X && Target->Y == U->Y)) return;
        U->SetFacing(DirectionBetween(U->X, U->Y, Target->X, Target->Y));
        Battle->UpdateVision();
      };
      // Turning comes before the action so that vision is up to date when the attack or the aid is
      // carried out.
      if (D.Kind == dkAttack || D.Kind == dkSupport) Face();
      const std::string Id = D.HasAbility ? D.Ability.Id : std::string();
      switch (D.Kind) {
        case dkAttack:
          if (!Target || Id.empty()) return false;
          if (Id == "shoot" || Id == "burst") {
            Battle->SetActionMode(1);
            Battle->SetBurst(Id == "burst");
            const bool R = Battle->Shoot(Target);
            // Reset right after the shot, or the next single shot would be fired as a burst.
            Battle->SetBurst(false);
            return R;
          }
          if (Id == "melee" || Id == "kick") {
            Battle->SetActionMode(2);
            return Battle->MeleeAttack(Target);
          }
          if (Id == "grenade") {
            Battle->SetActionMode(3);
            // Throw is given only a cell, so the grenade must be chosen beforehand; spells work
            // the same way.
            Battle->ChooseBeltItem(TBattle::FindGrenade(*U));
            return Battle->Throw(Target->X, Target->Y, Target->Floor);
          }
          if (Id == "spell" || Id == "spell_area") {
            Battle->SetActionMode(6);
            Battle->ChooseSpell(TBattle::BestAttackSpell(*U, Id == "spell_area"));
            return Battle->CastSpell(Target->X, Target->Y, Target->Floor);
          }
          return false;
        case dkSupport:
          if (!Target || Id.empty()) return false;
          if (Id == "medkit") {
            Battle->SetActionMode(4);
            Battle->ChooseBeltItem(TBattle::FindHealingItem(*U));
            return Battle->UseItem(Target);
          }
          if (Id == "spell_heal") {
            Battle->SetActionMode(6);
            Battle->ChooseSpell(TBattle::FindHealingSpell(*U));
            return Battle->CastSpell(Target->X, Target->Y, Target->Floor);
          }
          return false;
        case dkWarn:
          Face();
          Log(Format("%s: %s", U->DisplayName(), BarkOr(*CurrentAgent, "warn")));
          return true;
        case dkLookAround:
          U->SetFacing(U->Facing + 2);
          Battle->UpdateVision();
          Log(Format("%s se rozhlíží.", U->DisplayName()));
          return true;
        case dkCallForHelp:
          Log(Format("%s: \"%s\"", U->DisplayName(), BarkOr(*CurrentAgent, "callForHelp")));
          return true;
        case dkSay:
          Log(Format("%s: \"%s\"", U->DisplayName(), BarkOr(*CurrentAgent, D.Text)));
          return true;
        case dkMove:
        case dkFlee:
        case dkReturnHome:
        case dkInvestigate:
        case dkSchedule:
        case dkPatrol:
        // The walk was done before this step, so nothing is left to do. True is returned even
        // after a refused move, which PlanStep has already counted.
        case dkFollow: return true;
        default: return false;
      }
    });
  }
  // Leaves the attack, item or spell mode again, whichever way the action above ended.
  if (U) Act(*U, [&] { Battle->SetActionMode(0); });
  if (!Done) ++ActionCount;
  State = asAfterAction;
  Delay = StepDelay;
  NotifyChanged();
}

void TAIController::TakeFiringStance() {
  TTacticalUnit* U = UnitOfAgent(CurrentAgent);
  if (U && U->IsAlive() && !U->IsAnimal) {
    Act(*U, [&] {
      if (CurrentAgent->KnownEnemyCount() > 0) {
        int32_t Dir;
        // Cover comes first and needs one action point. A unit already in cover, or with none
        // beside it, lowers its stance instead.
        if (!U->InCover && Battle->Grid && BestCoverDirection(*Battle->Grid, *U, Dir) > 0 && U->Ap >= 1) {
          Battle->ToggleCover();
        } else if (U->Stance == 0) {
          // A sniper with 2 points takes stance 2; with only 1 it makes do with stance 1 like the
          // others.
          if (U->Kind == "soldier_sniper" && U->Ap >= 2)
            Battle->SetStance(2);
          else if (U->Ap >= 1)
            Battle->SetStance(1);
        }
      } else if (U->Stance != 0 && U->Ap >= U->Stance) {
        // With no known enemy the unit stands up again, provided it has at least as many points as
        // its stance number: 2 points from stance 2.
        Battle->SetStance(0);
      }
    });
  }
  ++Index;
  State = asNextAgent;
  NotifyChanged();
}

}  // namespace quillan
