// The selected unit's posture: its stance (standing, kneeling, lying), turning by eighths of a
// turn, and taking or leaving cover at a neighbouring obstacle. (The facing a unit takes by itself
// when its turn ends lives with vision, in AutoFace.)
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;

bool TBattle::SetStance(int32_t Stance) {
  if (!SelectedMayAct()) return false;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  if (Stance == U->Stance) return false;
  // The range also protects the StanceNames lookup in the message below.
  if (Stance < 0 || Stance > 2) return false;
  if (C.Incapacitated) {
    Log(Format("%s je %s a leží.", U->DisplayName(), ByGender(&C, "vyřazen", "vyřazena")));
    return false;
  }
  // Each step between stances costs one point, so going from 0 to 2 costs 2 ABP.
  const int32_t Cost = std::abs(Stance - U->Stance);
  if (!C.SpendAbp(Cost)) {
    Log(Format("%s: na změnu postoje chybí ABP (potřeba %d).", U->DisplayName(), Cost));
    return false;
  }
  U->SetStance(Stance);
  U->SyncFromCharacter();
  Log(Format("%s nyní %s%s.", U->DisplayName(), StanceNames[static_cast<size_t>(Stance)], SpentAbpText(Cost, U->Ap)));
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
  return true;
}

bool TBattle::TurnSelected(int32_t Delta) {
  if (!CanSelectedAct(0) || Delta == 0) return false;
  TTacticalUnit* U = Selected;
  // Turns of 3, 4 or 5 eighths cost 1 ABP and smaller ones are free. Delta 7 is free too, being
  // one eighth the other way. Widening before llabs keeps the lowest int32_t from overflowing.
  const int64_t Eighths = std::llabs(int64_t(Delta)) % 8;
  if (Eighths >= 3 && Eighths <= 5 && !U->Character->SpendAbp(1)) {
    Log(Format("%s: na otočení chybí ABP.", U->DisplayName()));
    return false;
  }
  // Adding 8 keeps the remainder from going negative: facing 1 with Delta -3 gives 6.
  U->SetFacing(static_cast<int32_t>((int64_t(U->Facing) + Delta % 8 + 8) % 8));
  U->SyncFromCharacter();
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
  return true;
}

bool TBattle::ToggleCover() {
  if (!Grid || !SelectedMayAct()) return false;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  // Leaving cover is free; only taking it costs a point.
  if (U->InCover) {
    U->LeaveCover();
    Log(Format("%s opouští krytí.", U->DisplayName()));
    UpdateVision();
    NotifyChanged();
    return true;
  }
  int32_t Dir;
  // Dir is used only after a nonzero result, and the point is spent only once an obstacle has been
  // found.
  if (BestCoverDirection(*Grid, *U, Dir) == 0) {
    Log(Format("%s: vedle není žádná překážka, o kterou se krýt.", U->DisplayName()));
    return false;
  }
  if (!C.SpendAbp(1)) {
    Log(Format("%s: na krytí chybí ABP.", U->DisplayName()));
    return false;
  }
  U->TakeCover(Dir);
  U->SyncFromCharacter();
  Log(Format("%s: %s (−%d ABP).", U->DisplayName(), CoverDescription(*U), 1));
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
  return true;
}

}  // namespace quillan
