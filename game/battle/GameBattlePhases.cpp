// The phases of a battle: set-up, exploration (units walk freely until someone is spotted),
// combat in rounds, and the end when at most one team has fighters left; every transition
// between them.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"

namespace quillan {

using namespace tavrel;

namespace {

// Living, neither animal nor civilian, and not put out of the fight.
bool AbleToFight(const TTacticalUnit& U) {
  if (!U.IsAlive() || U.IsAnimalOrCivilian()) return false;
  const TCharacter* C = U.Character.get();
  // A unit without a character counts as able, since it has no status that could rule it out.
  return !C || (!C->Incapacitated && !C->HasStatus("sleep") && !C->HasStatus("petrify"));
}

}  // namespace

bool TBattle::IsCombatant(const TTacticalUnit* Unit) const {
  // Decides whose sight can start or prolong a fight. Animals count only in the faction "selmy",
  // and the civilian flag excludes a unit whatever its faction.
  return Unit && !Unit->IsCivilian && (!Unit->IsAnimal || Unit->Faction == "selmy");
}

// Gives the unit the fixed exploration allowance and wipes carry, debt, readiness and spending, so
// nothing left from combat affects free walking. The sync comes last to pass the new values to the
// unit.
void TBattle::RefreshExplorationAbp(TTacticalUnit* Unit) {
  if (!Unit || !Unit->Character) return;
  TCharacter& C = *Unit->Character;
  C.AbpPool = ExplorationAbp;
  C.AbpCarry = 0;
  C.AbpDebt = 0;
  C.ReadinessAbp = 0;
  C.AbpSpent = 0;
  C.Running = false;
  Unit->SyncFromCharacter();
}

void TBattle::StartExploration() {
  if (Started) return;
  Started = true;
  for (const auto& U : Units) Stats->StatsOf(U.get());
  ViewTeam = FirstHumanTeam(ViewTeam);
  PlayerTeam = ViewTeam;
  // BeginRound raises Turn before using it, so starting from 0 makes the first combat round number
  // 1.
  Turn = 0;
  if (!ExploreStart) {
    Combat = true;
    NewRound();
  } else {
    EnterExploration("Průzkum: jednotky chodí volně. Boj začne útokem, když vás nepřítel zahlédne, nebo ručně (F9).");
  }
}

void TBattle::EnterExploration(const std::string& Message) {
  // Has to be read before Combat is cleared on the next line.
  const bool BackFromCombat = Combat && Turn > 0;
  Combat = false;
  Initiator = nullptr;
  InitiatorTeam = 0;
  Order.clear();
  Done.clear();
  RoundUnits.clear();
  Surprised.clear();
  SurpriseRound = false;
  TeamOrder.clear();
  ReactionPairs.Clear();
  FRoundsWithoutTurn = 0;
  CurrentTeam = ViewTeam;
  for (const auto& U : Units)
    if (U->IsAlive()) RefreshExplorationAbp(U.get());
  const auto Controllable = [this](const TTacticalUnit* U) {
    return U && U->IsAlive() && U->Team == ViewTeam && U->CanAct();
  };
  // The current selection is kept if it can still act for the viewed team; otherwise the first
  // such unit takes over. Control stays null when there is none.
  TTacticalUnit* Control = Controllable(Selected) ? Selected : nullptr;
  if (!Control)
    for (const auto& U : Units)
      if (Controllable(U.get())) {
        Control = U.get();
        break;
      }
  CurrentUnit = Control;
  ActionMode = 0;
  SelectUnit(nullptr);
  SelectUnit(Control);
  if (!Message.empty()) Log(Message);
  // The computer does not play exploration: the team the player gave it comes back, or nobody
  // would move it.
  if (BackFromCombat && IsTeamAI(ViewTeam)) {
    TeamAI[static_cast<size_t>(ViewTeam)] = false;
    Log(Format("V průzkumu AI nehraje – tým %s nyní řídí hráč.", TeamName(ViewTeam)));
  }
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
  // Comes last because it may start combat at once, and StartCombat accepts only a finished
  // exploration state.
  DetectContact();
}

// Only units of computer-run teams do the spotting here. The first pair found starts the fight
// with the spotter as initiator, and the search stops there.
void TBattle::DetectContact() {
  if (!Exploring() || Winner != 0 || !Vision) return;
  for (const auto& A : Units) {
    if (!A->IsAlive() || !IsTeamAI(A->Team) || !IsCombatant(A.get()) || !A->CanAct()) continue;
    for (const auto& B : Units) {
      if (!B->IsAlive() || B->Team == A->Team || !IsCombatant(B.get()) || !B->CanAct()) continue;
      if (!Vision->CanSpot(*A, *B)) continue;
      if (B->Team == ViewTeam)
        StartCombat(A.get(), "Nepřítel vás zahlédl – začíná boj!");
      else
        StartCombat(A.get(), Format("%s a %s se střetli – začíná boj.", TeamName(A->Team), TeamName(B->Team)));
      return;
    }
  }
}

// Refreshes the sight of every team first, then tries each ordered pair, so one side seeing the
// other is enough. Two computer teams in sight of each other also count.
bool TBattle::AnyEnemyInSight() {
  if (!Vision) return false;
  for (int32_t T = 1; T <= TeamCount; ++T) Vision->UpdateTeam(T, Units);
  for (const auto& A : Units) {
    if (!A->IsAlive() || !IsCombatant(A.get()) || !A->CanAct()) continue;
    for (const auto& B : Units)
      if (B->IsAlive() && B->Team != A->Team && IsCombatant(B.get()) && B->CanAct() && Vision->CanSpot(*A, *B))
        return true;
  }
  return false;
}

void TBattle::StartCombat(TTacticalUnit* AInitiator, const std::string& Message) {
  if (!Exploring() || Winner != 0) return;
  Combat = true;
  ClearParty();
  Initiator = AInitiator;
  // Without an initiator the viewed team gets the first turn, which BeginRound grants by moving
  // InitiatorTeam to the front.
  InitiatorTeam = AInitiator ? AInitiator->Team : ViewTeam;
  for (const auto& U : Units)
    if (U->Walking) U->PlaceAt(U->X, U->Y, U->Floor);
  for (const auto& U : Units)
    if (U->IsAlive() && U->Character) {
      // The exploration allowance is removed so that it does not add to the points of the first
      // round.
      U->Character->AbpPool = 0;
      U->Character->Running = false;
      U->SyncFromCharacter();
    }
  CurrentUnit = nullptr;
  Log(Message);
  Turn = 0;
  NewRound();
}

// Starting by hand needs no contact, but ending a fight requires a person's turn and no enemies in
// sight of each other.
void TBattle::ToggleCombat() {
  if (!Started || Winner != 0 || AnyUnitBusy()) return;
  if (!Combat) {
    StartCombat(nullptr, "Boj zahájen ručně: váš tým jedná první.");
  } else if (IsAITurn()) {
    Log("Boj lze ukončit jen v tahu hráče.");
  } else if (AnyEnemyInSight()) {
    Log("Boj nelze ukončit: někdo stále vidí nepřítele.");
  } else {
    EnterExploration("Boj ukončen: nepřítel není v dohledu. Průzkum.");
  }
}

void TBattle::CheckVictory() {
  if (Winner != 0) return;
  // Teams are numbered from 1, so the array has one extra slot and index 0 stays unused.
  std::vector<uint8_t> Marked(static_cast<size_t>(std::max(TeamCount, 0)) + 1, 0);
  for (const auto& U : Units)
    if (U->Team >= 1 && U->Team <= TeamCount && AbleToFight(*U)) Marked[static_cast<size_t>(U->Team)] = 1;
  int32_t Count = 0, Last = 0;
  for (int32_t T = 1; T <= TeamCount; ++T)
    if (Marked[static_cast<size_t>(T)]) {
      ++Count;
      Last = T;
    }
  // A battle set up with a single team is never decided here.
  if (Count >= 2 || TeamCount <= 1) return;
  // With teams 1 and 2, losing all of team 2's fighters makes team 1 the winner. If neither has
  // any left, the team whose turn it is wins.
  Winner = Last != 0 ? Last : CurrentTeam;
  Log(Format("Bitva skončila - vítězí tým %s!", TeamName(Winner)));
  if (Grid) Grid->ClearMoveCosts();
}

}  // namespace quillan
