// The battle's per-frame step: the exploration watch, the walks, the reactions of the enemies
// each time a walking unit enters a new cell (every cell it passes, also several in one frame) (a braced spear against a charging beast, one
// reaction shot per watcher and mover and round), and what a walk left pending once every unit
// has stopped (a fall, a trap). A frame in which nobody enters a new cell allocates nothing.
#include <algorithm>
#include <charconv>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameBattleInternal.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

constexpr float ContactPeriod = 0.25f;

// Whether the unit's entry of LastCells ("name=x,y,floor") records the cell; no entry: no.
bool LastCellIs(const TTavrelStringList& List, std::string_view Name, int32_t X, int32_t Y, int32_t Floor) {
  char Text[40];
  char* const End = Text + sizeof(Text);
  char* P = Text;
  for (const int32_t V : {X, Y, Floor}) {
    if (P != Text) *P++ = ',';
    P = std::to_chars(P, End - 1, V).ptr;  // three numbers of 32 bits always fit with their commas
  }
  const std::string_view Cell(Text, static_cast<size_t>(P - Text));
  for (const std::string& Entry : List) {
    const std::string_view E(Entry);
    if (E.size() <= Name.size() || E[Name.size()] != '=' || E.substr(0, Name.size()) != Name) continue;
    return E.substr(Name.size() + 1) == Cell;
  }
  return false;
}

bool RefsHold(const TUnitRefs& List, const TTacticalUnit* Unit) {
  return std::find(List.begin(), List.end(), Unit) != List.end();
}

}  // namespace

void TBattle::Update(float DeltaTime) {
  const bool Busy = AnyUnitBusy();

  if (Started && !Combat && Winner == 0 && Vision) {
    ContactTimer -= DeltaTime;
    if (ContactTimer <= 0) {
      ContactTimer = ContactPeriod;
      for (int32_t T = 1; T <= TeamCount; ++T)
        if (IsTeamAI(T)) Vision->UpdateTeam(T, Units);
      DetectContact();
    }
  }

  FWalkers.clear();
  for (const auto& U : Units)
    if (U->Walking) FWalkers.push_back(U.get());
  for (const auto& U : Units) U->Advance(DeltaTime);
  for (TTacticalUnit* U : FWalkers)
    if (!U->Walking) AutoFace(U);

  // Every cell a walk reaches in this frame, in order, gets the checks of a cell entered before
  // the walk goes on: the same battle whatever the frame's length. The reactions change units,
  // never the list. A walk begun without its first cell recorded has that cell checked first.
  for (TTacticalUnit* U : FWalkers) {
    if (U->Walking) EnteredCell(U);
    while (U->IsAlive() && U->EnterNextCell()) {
      if (!U->Walking) AutoFace(U);  // arrived: it turns before it looks around
      EnteredCell(U);
    }
  }

  if (Busy && !AnyUnitBusy()) {
    if (TTacticalUnit* F = FallenUnit) {
      FallenUnit = nullptr;
      if (F->IsAlive() && !F->Walking) {
        F->SetStance(2);
        F->SyncFromCharacter();
        F->PlayAction("fall", 0);
      }
    }
    if (PendingTrap && PendingTrapUnit) {
      TTrap* Trap = PendingTrap;
      TTacticalUnit* Victim = PendingTrapUnit;
      PendingTrap = nullptr;
      PendingTrapUnit = nullptr;
      // Another unit may have disarmed it or set it off meanwhile: then it is gone.
      if (HasTrap(Trap) && Victim->IsAlive() && Victim->X == Trap->X && Victim->Y == Trap->Y &&
          Victim->Floor == Trap->Level)
        TriggerTrap(Trap, Victim);
    }
    if (Selected) Selected->RefreshVisuals();
    UpdateVision();
    UpdateReachable();
    NotifyChanged();
  }
}

void TBattle::EnteredCell(TTacticalUnit* U) {
  // The cell already recorded: nothing new.
  if (!U->IsAlive() || LastCellIs(LastCells, U->Name, U->X, U->Y, U->Floor)) return;
  LastCells.SetValues(U->Name, Format("%d,%d,%d", U->X, U->Y, U->Floor));
  if (Vision) {
    Vision->UpdateTeam(U->Team, Units);
    if (U->Team != ViewTeam) Vision->UpdateTeam(ViewTeam, Units);
    RefreshSpotted();
    AlertTeamsThatSeeEnemies();
  }
  if (Combat)
    ReactToMovement(U);
  else
    DetectContact();
  NotifyChanged();
}

void TBattle::ReactToMovement(TTacticalUnit* Mover) {
  if (!Mover || !Mover->IsAlive() || !Vision || Winner != 0) return;

  if (Mover->IsAnimal) {
    TUnitRefs Bracers;
    for (const auto& U : Units) Bracers.push_back(U.get());
    for (TTacticalUnit* B : Bracers) {
      if (!Mover->IsAlive()) break;
      if (!B->IsAlive() || B->Team == Mover->Team || !B->Character || !B->Character->HasStatus("brace") ||
          B->Floor != Mover->Floor || ChebyshevCells(B->X, B->Y, Mover->X, Mover->Y) > 1)
        continue;
      B->Character->RemoveStatus("brace");
      Log(Format("%s nabíhá na opřený dřevec – %s udeří první.", Mover->DisplayName(), B->DisplayName()));
      TSituation S;
      BuildSituation(S, B, Mover, amMelee, B->X, B->Y, B->Floor);
      S.Feint = "brace";
      ExecuteAttack(B, Mover, amMelee, S);
      if (Mover->IsAlive() && !Mover->CanAct()) Mover->PlaceAt(Mover->X, Mover->Y, Mover->Floor);
    }
  }

  if (!Mover->IsAlive() || Mover->IsAnimalOrCivilian()) return;
  for (size_t I = 0; I < Units.size(); ++I) {
    if (!Mover->IsAlive() || !Mover->Walking) break;
    TTacticalUnit* R = Units[I].get();
    if (!R->IsAlive() || R->Team == Mover->Team || R->IsAnimalOrCivilian() || !R->Character || !R->CanAct() ||
        !R->Alerted || R->Character->AbpPool < 1)
      continue;
    if (SurpriseRound && (RefsHold(Surprised, R) || !RefsHold(RoundUnits, R))) continue;
    const std::string Key = R->Name + ">" + Mover->Name;
    if (ReactionPairs.Contains(Key) || !Vision->CanSpot(*R, *Mover)) continue;
    ReactionPairs.Add(Key);
    if (ReactionFire(R, Mover) && Mover->IsAlive() && !Mover->CanAct()) Mover->PlaceAt(Mover->X, Mover->Y, Mover->Floor);
  }
}

bool TBattle::ReactionFire(TTacticalUnit* Shooter, TTacticalUnit* Mover) {
  if (!Shooter || !Mover || !Shooter->Character || !Mover->Character || !Grid) return false;
  TCharacter& C = *Shooter->Character;
  TAttackMode Mode;
  if (const TInventoryItem* F = WeaponForMode(C, amFirearm); F && F->Rounds >= 1 && !F->Jammed)
    Mode = amFirearm;
  else if (const TInventoryItem* B = WeaponForMode(C, amRanged); B && C.FindAmmoFor(B))
    Mode = amRanged;
  else
    return false;
  TSituation S;
  BuildSituation(S, Shooter, Mover, Mode, Shooter->X, Shooter->Y, Shooter->Floor);
  S.ReactionFire = true;
  S.AimedLocation = 0;
  S.BurstRounds = 0;
  TRollParts Parts;
  std::string Reason;
  PrepareAttack(C, Mode, S, Parts, Reason);
  if (!Reason.empty() || !(UnitVisibleFraction(*Grid, *Shooter, *Mover) > 0)) return false;
  TDorvekRandom Random = NewRandom(Shooter->Name, "reakce " + Mover->Name);
  TAttackResult R;
  ResolveAttack(R, C, *Mover->Character, Mode, S, Random);
  if (!R.Done) return false;
  Log(IsUnitRevealed(Shooter) || Shooter->Team == ViewTeam ? Format("Reakční palba: %s (−%d ABP)!", Shooter->DisplayName(), 1)
                                                           : std::string("Reakční palba z neviděné pozice!"));
  MakeNoise(Shooter->X, Shooter->Y, Shooter->Floor, 3.0f, Shooter);
  BreakWindowsOnShot(Shooter, Mover);
  Shooter->PlayAction("shoot", 0);
  if (R.Hit) Mover->PlayAction("hit", 0);
  if (OnAttack) OnAttack(Shooter, Mover);
  AfterAttack(Shooter, Mover, R);
  Shooter->SyncFromCharacter();
  return true;
}

}  // namespace quillan
