// Exploration parties: the marked party that one move order sends together, and the three stored
// parties whose followers walk after their leader. The members spread over free reachable cells
// near the destination.
#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"

namespace quillan {

using namespace tavrel;

namespace {

// The formation search looks at most 4 cells from the target in each direction, a block of 9 by 9
// cells. A member that finds nothing there gets no move order.
constexpr int32_t StoredParties = 3, FormationRings = 4;
// How far behind its leader's destination a stored party gathers.
constexpr float FollowDistance = 1.6f;

// Text form of a cell, for example "4,7,0". Entries of Taken are both written and looked up
// through this function, so the two sides must keep using the same format.
std::string CellKey(int32_t X, int32_t Y, int32_t Floor) { return Format("%d,%d,%d", X, Y, Floor); }

}  // namespace

// Selected keeps its mark, because the same SetSelected flag shows both the selected unit and the
// marked members.
void TBattle::ClearParty() {
  for (TTacticalUnit* U : Party)
    if (U != Selected) U->SetSelected(false);
  Party.clear();
}

void TBattle::SelectAllInParty() {
  if (!Exploring() || Winner != 0) return;
  const auto Able = [this](const TTacticalUnit* U) {
    return U && U->IsAlive() && U->Team == ViewTeam && U->CanAct() && U->Character;
  };
  // A selection that cannot lead is replaced by the first able unit in Units. The test after this
  // block is still needed, since there may be no such unit.
  if (!Selected || Selected->Team != ViewTeam || !Selected->CanAct()) {
    const auto It = std::find_if(Units.begin(), Units.end(), [&Able](const auto& U) { return Able(U.get()); });
    if (It != Units.end()) SelectUnit(It->get());
  }
  if (!Selected || Selected->Team != ViewTeam) return;
  // The old marks go only after the leader is settled; Party is then rebuilt from empty, so nobody
  // is entered twice.
  ClearParty();
  for (const auto& U : Units)
    if (U.get() != Selected && Able(U.get())) {
      Party.push_back(U.get());
      U->SetSelected(true);
    }
  if (!Party.empty())
    Log(Format("Označena celá družina (%d). Kliknutím na pole jdou všichni; klik na jednu postavu výběr zruší.",
               Party.size() + 1));
  NotifyChanged();
}

// Handles three cases: with nothing selected the unit simply becomes the selection, the selected
// unit hands its place over, and another unit is added to or removed from Party.
void TBattle::ToggleInParty(TTacticalUnit* Unit) {
  if (!Exploring() || !Unit || Unit->Team != ViewTeam || !Unit->IsAlive() || !Unit->Character) return;
  if (!Selected) {
    SelectUnit(Unit);
    return;
  }
  if (Unit == Selected) {
    // The last marked unit cannot be toggled off, so a selection remains.
    if (Party.empty()) return;
    Unit->SetSelected(false);
    // The first member moves out of Party into Selected, so it is not held in both places. With A
    // selected and Party {B, C}, toggling A leaves B selected and Party {C}. B needs no new mark,
    // having received one when it joined.
    TTacticalUnit* First = Party.front();
    Party.erase(Party.begin());
    Selected = CurrentUnit = First;
    RefreshExplorationAbp(First);
    UpdateReachable();
    NotifyChanged();
    return;
  }
  // A member can be taken out even when it can no longer act; only joining requires CanAct.
  if (const auto It = std::find(Party.begin(), Party.end(), Unit); It != Party.end()) {
    Party.erase(It);
    Unit->SetSelected(false);
  } else if (Unit->CanAct()) {
    Party.push_back(Unit);
    Unit->SetSelected(true);
  }
  NotifyChanged();
}

// Stores the marked units under number N, with Selected as leader. A unit carries a single
// PartyNumber, so saving it here takes it out of the party it belonged to before.
void TBattle::SaveParty(int32_t N) {
  if (!Exploring() || N < 1 || N > StoredParties || !Selected || Selected->Team != ViewTeam) return;
  const auto Marked = [this](const TTacticalUnit* U) {
    return U == Selected || std::find(Party.begin(), Party.end(), U) != Party.end();
  };
  // Former members of N that are not marked now are released first; otherwise they would go on
  // following the new leader.
  for (const auto& U : Units)
    if (U->PartyNumber == N && !Marked(U.get())) {
      U->PartyNumber = 0;
      U->IsPartyLeader = false;
      U->IsPartyMember = false;
      U->RefreshVisuals();
    }
  std::string Followers;
  for (const auto& U : Units) {
    if (!Marked(U.get())) continue;
    U->PartyNumber = N;
    U->IsPartyLeader = U.get() == Selected;
    U->IsPartyMember = true;
    U->RefreshVisuals();
    if (U.get() == Selected) continue;
    if (!Followers.empty()) Followers += ", ";
    Followers += U->DisplayName();
  }
  if (Followers.empty()) Followers = "zatím nikdo (Shift + klik přidá, Ctrl+A označí všechny)";
  Log(Format("Družina %d: vede %s, za vůdcem jdou %s. Shift+%d ji vybere.", N, Selected->DisplayName(), Followers, N));
  // Party is emptied only at the end, because Marked reads it throughout both loops.
  ClearParty();
  NotifyChanged();
}

void TBattle::RecallParty(int32_t N) {
  if (!Exploring()) return;
  TTacticalUnit* Leader = nullptr;
  if (N >= 1 && N <= StoredParties)
    for (const auto& U : Units) {
      if (U->PartyNumber != N || !U->IsAlive() || !U->CanAct()) continue;
      U->IsPartyMember = true;
      // The first able member leads until one with the leader flag turns up. If the flagged leader
      // is dead or cannot act, that first member keeps the post.
      if (!Leader || (U->IsPartyLeader && !Leader->IsPartyLeader)) Leader = U.get();
    }
  if (!Leader) {
    Log(Format("Družina %d neexistuje – označ postavy a stiskni Ctrl+%d.", N, N));
    return;
  }
  // This pass also covers members that cannot act, so a former leader loses the flag and the party
  // is left with exactly one.
  for (const auto& U : Units)
    if (U->PartyNumber == N) {
      U->IsPartyLeader = U.get() == Leader;
      U->RefreshVisuals();
    }
  SelectUnit(Leader);
}

// Searches square rings outward from X, Y and returns the best cell of the first ring that has a
// free one, so the preferred point decides only within a ring. The move costs in Grid must already
// belong to the unit being placed. On failure CellX and CellY hold X and Y.
bool TBattle::FindFormationCell(int32_t X, int32_t Y, int32_t Floor, float PreferredX, float PreferredY,
                                const TTavrelStringList& Taken, int32_t& CellX, int32_t& CellY) const {
  CellX = X;
  CellY = Y;
  if (!Grid) return false;
  for (int32_t R = 0; R <= FormationRings; ++R) {
    bool Found = false;
    float Best = 0;
    for (int32_t DY = -R; DY <= R; ++DY)
      for (int32_t DX = -R; DX <= R; ++DX) {
        // Only the rim of the square counts, since the inner cells were tried with smaller R. For
        // R = 1 that leaves 8 of the 9 cells.
        if (std::max(std::abs(DX), std::abs(DY)) != R) continue;
        // The sum is made in 64 bits, so a target near the limit of int32_t cannot overflow before
        // the bounds test.
        const int64_t WX = int64_t(X) + DX, WY = int64_t(Y) + DY;
        if (WX < 0 || WY < 0 || WX >= Grid->Width || WY >= Grid->Height) continue;
        const int32_t CX = static_cast<int32_t>(WX), CY = static_cast<int32_t>(WY);
        if (Grid->MoveCostAt(CX, CY, Floor) <= 0 || UnitAt(CX, CY, Floor) || Taken.Contains(CellKey(CX, CY, Floor)))
          continue;
        const float FX = static_cast<float>(CX) - PreferredX, FY = static_cast<float>(CY) - PreferredY;
        // The lowest score wins, and a tie goes to the cell scanned first. With target (10,10) and
        // preferred point (8.4,10), cell (9,10) scores 0.3 + 0.36 = 0.66, while (9,9) scores 0.6 +
        // 0.36 + 1 = 1.96.
        const float Score = 0.3f * static_cast<float>(DX * DX + DY * DY) + FX * FX + FY * FY;
        if (!Found || Score < Best) {
          Found = true;
          Best = Score;
          CellX = CX;
          CellY = CY;
        }
      }
    if (Found) return true;
  }
  return false;
}

// Moves the members one by one, each becoming Selected and CurrentUnit for the moment because
// MoveSelectedTo works on the selection. Earlier members get the better cells.
void TBattle::MoveIntoFormation(const TUnitRefs& Members, TTacticalUnit* Restore, int32_t X, int32_t Y, int32_t Floor,
                                float PreferredX, float PreferredY, TTavrelStringList& Taken) {
  for (TTacticalUnit* M : Members) {
    if (!M->IsAlive() || !M->CanAct() || M->Walking) continue;
    Selected = CurrentUnit = M;
    RefreshExplorationAbp(M);
    // Must run for each member before the search, which reads the move costs to tell which cells
    // this unit can reach.
    UpdateReachable();
    int32_t CX, CY;
    if (FindFormationCell(X, Y, Floor, PreferredX, PreferredY, Taken, CX, CY) && MoveSelectedTo(CX, CY, Floor) &&
        !Path.Empty())
      Taken.Add(CellKey(Path.Last().X, Path.Last().Y, Path.Last().Floor));
  }
  // The borrowed selection is given back, and the move costs are cleared because they describe the
  // last member handled, not Restore.
  Selected = CurrentUnit = Restore;
  RefreshExplorationAbp(Restore);
  if (Grid) Grid->ClearMoveCosts();
  NotifyChanged();
}

void TBattle::MovePartyTo(int32_t X, int32_t Y, int32_t Floor) {
  if (!Selected) return;
  // Selected comes first in the list and so has first choice, the target cell itself if it is free
  // and reachable.
  TUnitRefs Members{Selected};
  Members.insert(Members.end(), Party.begin(), Party.end());
  TTavrelStringList Taken;
  MoveIntoFormation(Members, Selected, X, Y, Floor, static_cast<float>(X), static_cast<float>(Y), Taken);
}

// Expects Path to still hold the leader's route and FromX, FromY to be where it began. Dest is
// copied because the followers' moves replace Path.
void TBattle::FollowLeader(TTacticalUnit* Leader, int32_t FromX, int32_t FromY) {
  if (!Leader || Leader->PartyNumber == 0 || Path.Empty()) return;
  const TGridPoint Dest = Path.Last();
  const float DX = static_cast<float>(int64_t(Dest.X) - FromX), DY = static_cast<float>(int64_t(Dest.Y) - FromY);
  // The lower bound avoids dividing by zero when start and destination share X and Y; the
  // preferred point is then the destination itself.
  const float D = std::max(std::sqrt(DX * DX + DY * DY), 0.001f);
  // Steps back from the destination along the straight line of travel. From (0,0) to (6,8) D is
  // 10, so the followers gather around (5.04, 6.72).
  const float PX = static_cast<float>(Dest.X) - DX / D * FollowDistance;
  const float PY = static_cast<float>(Dest.Y) - DY / D * FollowDistance;
  TTavrelStringList Taken;
  // The leader may not have arrived yet, so its destination is reserved before any follower
  // chooses.
  Taken.Add(CellKey(Dest.X, Dest.Y, Dest.Floor));
  TUnitRefs Followers;
  for (const auto& U : Units)
    if (U.get() != Leader && U->PartyNumber == Leader->PartyNumber && U->IsPartyMember) Followers.push_back(U.get());
  MoveIntoFormation(Followers, Leader, Dest.X, Dest.Y, Dest.Floor, PX, PY, Taken);
}

}  // namespace quillan
