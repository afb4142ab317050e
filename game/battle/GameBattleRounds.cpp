// Rounds of combat: the round start (action points, burning, readiness, team initiative, the
// surprise round), the order of teams and units, the advance from unit to unit, team to team and
// round to round, and the round end.
//
// A round that nobody can act in ends at once and the next one starts; the advance loops over
// such rounds instead of nesting them, and after MaxRoundsWithoutTurn of them in a row starts no
// more, so a battle of lasting confusion stands still instead of running out of stack.
#include <algorithm>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;

namespace {

bool UnitListHas(const TUnitRefs& List, const TTacticalUnit* Unit) {
  return Unit && std::find(List.begin(), List.end(), Unit) != List.end();
}

// Returns -1 for a unit not in the list; SelectNextInOrder relies on that value to begin with the
// first unit.
int32_t UnitIndexIn(const TUnitRefs& List, const TTacticalUnit* Unit) {
  const auto It = std::find(List.begin(), List.end(), Unit);
  return It == List.end() ? -1 : static_cast<int32_t>(It - List.begin());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queries

bool TBattle::CanTakeTurn(const TTacticalUnit* Unit) const {
  // Belonging to the current team is enough, whatever the place in Order, which lets a player
  // choose the sequence within the team.
  return Unit && Unit->CanAct() && Unit->Team == CurrentTeam && InOrder(Unit) && !IsDone(Unit);
}

bool TBattle::IsDone(const TTacticalUnit* Unit) const { return UnitListHas(Done, Unit); }
bool TBattle::InOrder(const TTacticalUnit* Unit) const { return UnitListHas(Order, Unit); }

TTacticalUnit* TBattle::OrderUnit(int32_t Index) const {
  return Index >= 0 && Index < OrderCount() ? Order[static_cast<size_t>(Index)] : nullptr;
}

bool TBattle::AnyUnitBusy() const {
  return std::any_of(Units.begin(), Units.end(), [](const auto& U) { return U->Walking; });
}

// Counts units that have already finished their turn as well.
int32_t TBattle::OrderUnitsOfTeam(int32_t Team) const {
  return static_cast<int32_t>(std::count_if(Order.begin(), Order.end(), [Team](const TTacticalUnit* U) {
    return U->Team == Team;
  }));
}

// ---------------------------------------------------------------------------------------------
// The round start

bool TBattle::TeamHasSurprise(int32_t Team) const {
  if (!Vision) return false;
  const bool HasFighter = std::any_of(Units.begin(), Units.end(), [Team](const auto& U) {
    return U->Team == Team && U->IsAlive() && U->CanAct() && !U->IsAnimalOrCivilian();
  });
  if (!HasFighter) return false;
  // One enemy is enough for surprise: it must be visible to the team and not alerted, while its
  // own team sees none of this team's living units. Alerted enemies are skipped, so those who
  // lived through a surprise round cannot be surprised again.
  for (const auto& B : Units) {
    if (B->Team == Team || !B->IsAlive() || B->IsAnimalOrCivilian() || B->Alerted) continue;
    if (!Vision->IsCellVisible(Team, B->X, B->Y, B->Floor)) continue;
    const bool SeenBack = std::any_of(Units.begin(), Units.end(), [&](const auto& U) {
      return U->Team == Team && U->IsAlive() && Vision->IsCellVisible(B->Team, U->X, U->Y, U->Floor);
    });
    if (!SeenBack) return true;
  }
  return false;
}

// BeginRound leaves no current unit, so the advance marks nobody as done and goes straight to the
// first team.
void TBattle::NewRound() {
  BeginRound();
  AdvanceTurn();
}

void TBattle::BeginRound() {
  // A restored round number may stand at the top of its range.
  if (Turn < std::numeric_limits<int32_t>::max()) ++Turn;
  // Counts rounds begun since a unit last got a turn; NextUnit sets it back to 0.
  ++FRoundsWithoutTurn;
  Order.clear();
  Done.clear();
  RoundUnits.clear();
  Surprised.clear();
  ReactionPairs.Clear();
  CurrentUnit = nullptr;
  std::array<bool, MaxTeam + 1> Flagged{};
  SurpriseRound = false;
  // Team numbers outside the array count as not flagged instead of being read out of bounds.
  const auto IsFlagged = [&Flagged](int32_t Team) { return Team >= 0 && Team <= MaxTeam && Flagged[Team]; };

  if (Vision) {
    // The sight of all teams is brought up to date before the first surprise test, because that
    // test compares what two teams see.
    for (int32_t T = 1; T <= TeamCount; ++T) Vision->UpdateTeam(T, Units);
    for (int32_t T = 1; T <= std::min(TeamCount, MaxTeam); ++T)
      if (TeamHasSurprise(T)) {
        Flagged[static_cast<size_t>(T)] = true;
        SurpriseRound = true;
      }
  }
  if (SurpriseRound)
    for (const auto& U : Units)
      if (U->IsAlive() && !IsFlagged(U->Team) && !U->Alerted) Surprised.push_back(U.get());

  std::string Text;
  for (const auto& P : Units) {
    TTacticalUnit* U = P.get();
    // In a surprise round only the flagged teams go through the round start. The others get no
    // round points, take no burning and stay out of Order.
    if (!U->IsAlive() || !U->Character || (SurpriseRound && !IsFlagged(U->Team))) continue;
    TCharacter& C = *U->Character;
    RoundUnits.push_back(U);
    C.StartRound();
    // The same generator serves burning and then readiness, so swapping the two steps would hand
    // them different numbers.
    TDorvekRandom Rng = NewRandom(U->Name, "kolo");
    ApplyBurning(Text, C, Rng);
    if (!TrimView(Text).empty()) Log(Trim(Text));
    // Given only in round 1, so a character kept out of a surprise first round does not receive it
    // there.
    if (Turn == 1) {
      const int32_t Cry = C.SkillLevel("bojovy_pokrik");
      if (Cry > 0) C.AddStatus("battle_cry", -1, Cry, "", "bojový pokřik");
    }
    // Tested after burning, which may have left the character unable to act.
    if (C.CanAct()) {
      RollReadiness(C, Rng, Text);
      LogWrite("Dorvek", Text);
      if (C.ReadinessAbp > 0) {
        // The sum is made in 64 bits and capped at the largest int32_t. ReadinessAbp is then
        // zeroed so the bonus cannot count twice.
        C.AbpPool = static_cast<int32_t>(std::min<int64_t>(int64_t(C.AbpPool) + C.ReadinessAbp, 2147483647));
        if (U->Team == ViewTeam) Log(Format("%s je ve formě: +%d ABP.", U->DisplayName(), C.ReadinessAbp));
        C.ReadinessAbp = 0;
      }
    } else {
      C.SkipRound = true;
    }
    AfterAction(U, nullptr);
    if (!C.SkipRound) Order.push_back(U);
  }

  std::vector<int32_t> Teams;
  for (const TTacticalUnit* U : Order)
    if (std::find(Teams.begin(), Teams.end(), U->Team) == Teams.end()) Teams.push_back(U->Team);
  TeamInitiative.fill(0);
  std::vector<int32_t> Initiative(Teams.size(), 0);
  std::string RulesText;
  for (size_t I = 0; I < Teams.size(); ++I) {
    const int32_t T = Teams[I];
    TCharacterArray Characters;
    // Every initiative roll is written with LogWrite, but the player is shown only those of the
    // viewed team and of teams with a revealed unit.
    bool Revealed = T == ViewTeam;
    for (TTacticalUnit* U : Order)
      if (U->Team == T) {
        Characters.push_back(U->Character.get());
        Revealed = Revealed || IsUnitRevealed(U);
      }
    TDorvekRandom Rng = NewRandom(TeamName(T), "iniciativa");
    Initiative[I] = RollTeamInitiative(Characters, TeamName(T), Rng, Text);
    if (T >= 0 && T <= MaxTeam) TeamInitiative[static_cast<size_t>(T)] = Initiative[I];
    LogWrite("Dorvek", Text);
    if (Revealed) {
      if (!RulesText.empty()) RulesText += "\r\n";
      RulesText += Text;
    }
  }
  // Positions are sorted instead of teams, which keeps Teams and Initiative matched. Higher
  // initiative goes first and ties go to the lower number: teams 1, 2, 3 with 7, 9, 7 become 2, 1,
  // 3.
  std::vector<size_t> Index(Teams.size());
  for (size_t I = 0; I < Index.size(); ++I) Index[I] = I;
  std::stable_sort(Index.begin(), Index.end(), [&](size_t A, size_t B) {
    if (Initiative[A] != Initiative[B]) return Initiative[A] > Initiative[B];
    return Teams[A] < Teams[B];
  });
  std::vector<int32_t> Sorted;
  for (const size_t I : Index) Sorted.push_back(Teams[I]);
  if (InitiatorTeam > 0) {
    const auto It = std::find(Sorted.begin(), Sorted.end(), InitiatorTeam);
    // Brings the initiating team to the front and leaves the rest in sequence: 2, 1, 3 with
    // initiator 3 becomes 3, 2, 1. The privilege lapses after this round start, even if that team
    // has nobody in Order.
    if (It != Sorted.end()) std::rotate(Sorted.begin(), It, It + 1);
    InitiatorTeam = 0;
  }
  TeamOrder = Sorted;
  TUnitRefs Previous;
  // Order is regrouped by team sequence; within a team the units keep the sequence they have in
  // Units.
  Previous.swap(Order);
  for (const int32_t T : TeamOrder)
    for (TTacticalUnit* U : Previous)
      if (U->Team == T) Order.push_back(U);

  std::string Message;
  if (!SurpriseRound) {
    std::string List;
    // Teams without a revealed unit are left out, so the message does not give away their
    // presence.
    for (const int32_t T : TeamOrder) {
      bool Shown = T == ViewTeam;
      for (const TTacticalUnit* U : Order) Shown = Shown || (U->Team == T && IsUnitRevealed(U));
      if (!Shown) continue;
      if (!List.empty()) List += " > ";
      List += TeamName(T);
    }
    Message = Format("Kolo %d: pořadí týmů %s.", Turn, List);
  } else {
    std::string Actors;
    const bool ViewSurprised = !Surprised.empty() && Surprised.front()->Team == ViewTeam;
    for (int32_t T = 1; T <= MaxTeam; ++T) {
      if (!Flagged[static_cast<size_t>(T)]) continue;
      if (!Actors.empty()) Actors += ", ";
      Actors += T != ViewTeam && ViewSurprised ? std::string("nepřítel") : TeamName(T);
    }
    const bool AnyOwnSurprised =
        std::any_of(Surprised.begin(), Surprised.end(), [this](const TTacticalUnit* U) { return U->Team == ViewTeam; });
    if (IsFlagged(ViewTeam))
      Message = Format(
          "Kolo %d – PŘEKVAPENÍ: %s jedná dřív, než si vás nepřítel všimne. Překvapení se brání jen 2k6 a nereagují.",
          Turn, Actors);
    else if (AnyOwnSurprised)
      Message = Format("Kolo %d – PŘEPADENÍ: %s jedná, vaše nepřipravené jednotky se brání jen 2k6.", Turn, Actors);
    else
      Message = Format("Kolo %d – překvapivé kolo: jedná jen %s.", Turn, Actors);
  }
  Log(Message);
  if (!RulesText.empty()) LogRoll(RulesText);

  // One before the first team, because AdvanceTurn increments the index before reading it.
  TeamIndex = -1;
  OrderIndex = 0;
  // Burning may have removed the last fighters of a team, so callers must look at Winner after
  // BeginRound.
  CheckVictory();
}

// ---------------------------------------------------------------------------------------------
// Turns

TTacticalUnit* TBattle::FirstReadyUnitOfTeam(int32_t Team) const {
  const auto Ready = [this](const TTacticalUnit* U) { return U->IsAlive() && U->CanAct() && !IsDone(U); };
  // The unit that started the fight goes ahead of its teammates, as long as it can act and has not
  // had its turn.
  if (Initiator && Initiator->Team == Team && InOrder(Initiator) && Ready(Initiator)) return Initiator;
  for (TTacticalUnit* U : Order)
    if (U->Team == Team && Ready(U)) return U;
  return nullptr;
}

// Finishes the current unit, then looks for the next one in the same team, the following teams and
// finally new rounds. It ends by handing over a unit, entering exploration, or leaving no current
// unit when the battle is won or stuck.
void TBattle::AdvanceTurn() {
  const auto Ended = [this] {
    CurrentUnit = nullptr;
    NotifyChanged();
  };
  if (Winner != 0) {
    Ended();
    return;
  }
  if (CurrentUnit && !IsDone(CurrentUnit)) {
    AutoFace(CurrentUnit);
    Done.push_back(CurrentUnit);
  }
  const auto TeamAt = [this](int32_t I) { return I >= 0 && I < static_cast<int32_t>(TeamOrder.size()); };
  // The team at TeamIndex keeps the turn while it has a ready unit; the loop runs only when it has
  // none. Right after BeginRound the index is -1, so the loop begins with the first team.
  TTacticalUnit* Next = TeamAt(TeamIndex) ? FirstReadyUnitOfTeam(TeamOrder[static_cast<size_t>(TeamIndex)]) : nullptr;
  while (!Next) {
    ++TeamIndex;
    // Past the last team the round is over. It is closed before the checks below, since its end
    // effects can decide the battle.
    if (!TeamAt(TeamIndex)) {
      CloseRound();
      if (Winner != 0) {
        Ended();
        return;
      }
      if (ExploreStart && !AnyEnemyInSight()) {
        EnterExploration("Boj skončil: nikdo nevidí nepřítele. Průzkum – jednotky chodí volně.");
        return;
      }
      // Order still belongs to the round just closed. If nobody could act in it, each living
      // character regains one Fbu and one Pbu up to the maximum, so the next round may differ.
      if (Order.empty())
        for (const auto& U : Units)
          if (U->IsAlive() && U->Character) {
            TCharacter& C = *U->Character;
            if (C.Fbu < C.MaxFbu) ++C.Fbu;
            if (C.Pbu < C.MaxPbu) ++C.Pbu;
          }
      if (FRoundsWithoutTurn >= MaxRoundsWithoutTurn) {
        Log("Nikdo nemůže jednat – boj stojí.");
        Ended();
        return;
      }
      BeginRound();
      if (Winner != 0) {
        Ended();
        return;
      }
      // BeginRound has put TeamIndex back to -1, so the next pass takes the first team of the new
      // round.
      continue;
    }
    const int32_t Team = TeamOrder[static_cast<size_t>(TeamIndex)];
    Next = FirstReadyUnitOfTeam(Team);
    if (Next && Next->Team == ViewTeam && !IsTeamAI(Team))
      Log(Format("Tah týmu %s (%s): pořadí volíš sám – klik na jednotku nebo Tab, Enter ukončí tah jednotky.",
                 TeamName(Team), CzechCount(OrderUnitsOfTeam(Team), "jednotka", "jednotky", "jednotek")));
  }
  NextUnit(Next);
}

void TBattle::NextUnit(TTacticalUnit* Unit) {
  if (!Unit) return;
  FRoundsWithoutTurn = 0;
  // The initiator's precedence is used up with its first turn.
  if (Unit == Initiator) Initiator = nullptr;
  CurrentUnit = Unit;
  CurrentTeam = Unit->Team;
  OrderIndex = UnitIndexIn(Order, Unit);
  // The screen follows the teams that people play; the computer's turns, also when it plays the
  // player's own team, are watched from the team the player had.
  if (!IsTeamAI(Unit->Team)) ViewTeam = Unit->Team;
  ActionMode = 0;
  Aimed = 0;
  // Sight is updated for the team now viewed before the messages below ask whether the unit is
  // revealed.
  UpdateVision();
  SelectUnit(nullptr);
  SelectUnit(Unit);
  if (Unit->Team == ViewTeam)
    Log(Format("Na řadě: %s (%s, ABP %d).", Unit->DisplayName(), TeamName(Unit->Team), Unit->Ap));
  else if (!IsUnitRevealed(Unit))
    Log(Format("Na řadě: %s (neviděná jednotka).", TeamName(Unit->Team)));
  else
    Log(Format("Na řadě: %s.", Unit->Name));
  NotifyChanged();
  // Called last, when the turn, the selection and the log are already settled for whoever reacts
  // to it.
  if (OnUnitTurn) OnUnitTurn(Unit);
}

void TBattle::CloseRound() {
  for (const auto& P : Units) {
    TTacticalUnit* U = P.get();
    if (!U->IsAlive() || !U->Character) continue;
    // Fatigue is applied before EndRound closes the character's round, and AfterAction then deals
    // with the outcome of both.
    U->Character->ApplyFatigue();
    U->Character->EndRound();
    AfterAction(U, nullptr);
  }
  // After a surprise round every living unit is alerted, including those of the team that had the
  // advantage.
  if (SurpriseRound)
    for (const auto& U : Units)
      if (U->IsAlive()) U->Alerted = true;
}

void TBattle::SetTeamAI(int32_t Team, bool AI) {
  if (Team < 1 || Team > MaxTeam) return;
  TeamAI[static_cast<size_t>(Team)] = AI;
  // When a person takes over the team whose unit is on turn, the view switches to that team and
  // the unit is selected anew. In other cases only the flag changes.
  if (!AI && Started && Combat && Winner == 0 && CurrentUnit && CurrentUnit->Team == Team) {
    ViewTeam = Team;
    ActionMode = 0;
    UpdateVision();
    // The pointer is kept locally, so selecting the unit again does not depend on what clearing
    // the selection does to CurrentUnit.
    TTacticalUnit* Unit = CurrentUnit;
    SelectUnit(nullptr);
    SelectUnit(Unit);
  }
  NotifyChanged();
}

void TBattle::EndUnitTurn() {
  if (AnyUnitBusy() || Winner != 0 || !Started || !Combat) return;
  // During a computer turn only the computer's own action may end it, which keeps a player's key
  // press from cutting it short.
  if (CurrentUnit && !AIActing && IsAITurn()) return;
  AdvanceTurn();
}

void TBattle::EndTeamTurn() {
  if (AnyUnitBusy() || Winner != 0 || !Started || IsAITurn() || !Combat) return;
  // The remaining units of the team are marked as done without a turn. The current one is left to
  // AdvanceTurn, which also sets its facing before marking it.
  for (TTacticalUnit* U : Order)
    if (U->Team == CurrentTeam && U != CurrentUnit && !IsDone(U)) Done.push_back(U);
  AdvanceTurn();
}

bool TBattle::SelectNextInOrder() {
  if (IsAITurn() || Order.empty()) return false;
  const int32_t I = UnitIndexIn(Order, Selected), N = OrderCount();
  for (int32_t K = 1; K <= N; ++K) {
    TTacticalUnit* Candidate = Order[static_cast<size_t>((K + I + N) % N)];
    if (Candidate != Selected && CanTakeTurn(Candidate)) {
      SelectUnit(Candidate);
      return true;
    }
  }
  return false;
}

}  // namespace quillan
