// Traps in play: a walking unit's notice rolls near its path and its stop in front of a trap it
// knows, the unknown floor trap a walk ends on, a trap that goes off (an explosion over its
// radius, or a hit on its victim alone) and the attempt to disarm a known one.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameBattleInternal.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// Price of one attempt; it is charged before the roll, so a failed attempt costs as much as a
// successful one.
constexpr int32_t DisarmAbp = 4;
// Where a ray to a trap on the floor ends.
constexpr float TrapRayHeight = 0.3f;

}  // namespace

// Compares addresses only and never reads through Trap, so a pointer kept across frames can be
// tested after its trap was removed, as Update does with PendingTrap.
bool TBattle::HasTrap(const TTrap* Trap) const {
  if (!Trap || !Objects) return false;
  return std::any_of(Objects->Traps.begin(), Objects->Traps.end(), [Trap](const auto& T) { return T.get() == Trap; });
}

// Goes by the knowledge of ViewTeam: an armed trap that only another team knows gives null, the
// same as an empty cell.
TTrap* TBattle::KnownTrapAt(int32_t X, int32_t Y, int32_t Floor) const {
  TTrap* T = Objects ? Objects->ArmedTrapAt(X, Y, Floor) : nullptr;
  return T && T->IsKnownBy(ViewTeam) ? T : nullptr;
}

// True only when this call makes the trap known to the unit's team; a trap known before gives
// false without a roll.
bool TBattle::NoticeTrap(TTacticalUnit* Unit, TTrap* Trap, bool Searching) {
  if (!Unit || !Unit->Character || !Trap || !Trap->Armed || Trap->IsKnownBy(Unit->Team)) return false;
  if (!Searching) {
    // A unit passing by gets one roll per trap. The name is recorded before the dice fall, so a
    // failure is final too; a deliberate search skips this list and may be repeated.
    if (Trap->Checked.Contains(Unit->Name)) return false;
    Trap->Checked.Add(Unit->Name);
  }
  TRollParts Parts;
  const int32_t Value = SearchCheckValue(*Unit->Character, Searching, Trap->Def && Trap->Def->Magic, Parts);
  TDorvekRandom Random = NewRandom(Unit->Name, Format("past %d,%d,%d", Trap->X, Trap->Y, Trap->Level));
  int32_t Dice = 0, Total = 0;
  const bool Found = RollCheck(Value, Trap->DetectDifficulty, Random, Dice, Total);
  if (Found) {
    Trap->MarkKnown(Unit->Team);
    if (Objects) ++Objects->ChangeCount;
    // The knowledge is stored for whichever team noticed, but the log tells only what ViewTeam
    // found, or it would give away the trap to the other side.
    if (Unit->Team == ViewTeam) {
      Log(Format("%s si %s pasti: %s (%s [%d,%d]).", Unit->DisplayName(), ByGender(Unit->Character.get(), "všiml", "všimla"),
                 TrapName(*Trap), Trap->PlaceName(), Trap->X, Trap->Y));
      LogRoll(Format("všimnutí: %d = %s + 2k6 %d proti náročnosti %d", Total, FormatRollParts(Parts), Dice,
                     Trap->DetectDifficulty));
    }
  }
  return Found;
}

// Walks the path in thought and shortens it. Either it ends short of a known trap and Trap stays
// null, or it ends on an unknown floor trap, which is handed back in Trap for when the walk is
// over.
void TBattle::StopBeforeTrap(TTacticalUnit* Unit, TGridPointList& Path, TTrap*& Trap) {
  Trap = nullptr;
  if (!Unit || Path.Empty() || !Objects || Objects->Traps.empty() || !Grid) return;
  TGridPoint Current = MakeGridPoint(Unit->X, Unit->Y, Unit->Floor);
  const auto KnownFloorTrap = [this, Unit](const TTrap* T) {
    return T && T->Armed && T->Place == tplFloor && T->IsKnownBy(Unit->Team);
  };
  // Current is the cell the unit stands on before step F. On a path of three cells the rolls are
  // made from the start, Path[0] and Path[1], not from the last cell.
  for (int32_t F = 0; F < Path.Count(); ++F) {
    bool Noticed = false;
    // By index: a notice roll changes no list.
    for (size_t I = 0; I < Objects->Traps.size(); ++I) {
      TTrap* T = Objects->Traps[I].get();
      if (!T->Armed || T->Level != Current.Floor || T->IsKnownBy(Unit->Team)) continue;
      const int64_t D = ChebyshevCells(T->X, T->Y, Current.X, Current.Y);
      if (D > 2) continue;
      // A trap on the unit's own cell or a neighbouring one needs no line; at two cells the ray
      // from the eyes must reach it.
      if (D == 2 && !Grid->HasLineOfFire(Current.X, Current.Y, Current.Floor, Unit->EyeHeight(), T->X, T->Y, T->Level,
                                         TrapRayHeight))
        continue;
      // The loop goes on after a success, so each trap in range gets its roll from this cell.
      if (NoticeTrap(Unit, T, false)) Noticed = true;
    }
    // The path ahead is searched only after a fresh notice, but the search then counts floor traps
    // the team knew earlier as well. A noticed trap that is off the path or not on the floor stops
    // nobody.
    if (Noticed) {
      bool Ahead = false;
      for (int32_t G = F; G < Path.Count() && !Ahead; ++G)
        for (const auto& T : Objects->Traps)
          if (KnownFloorTrap(T.get()) && T->X == Path[G].X && T->Y == Path[G].Y && T->Level == Path[G].Floor) {
            Ahead = true;
            break;
          }
      if (Ahead) {
        // Keeps the cells before step F, so the unit halts where it noticed the trap, not next to
        // it. With F = 2 and the trap on Path[3] it stops on Path[1]; with F = 0 the path becomes
        // empty.
        Path.SetCount(F);
        if (Unit->Team == ViewTeam) Log(Format("%s se zastavuje před pastí.", Unit->DisplayName()));
        return;
      }
    }
    const TGridPoint& P = Path[F];
    TTrap* T = Objects->ArmedTrapAt(P.X, P.Y, P.Floor);
    if (T && T->Place == tplFloor && !T->IsKnownBy(Unit->Team)) {
      Trap = T;
      // F + 1 keeps the cell of the trap itself as the last one.
      Path.SetCount(F + 1);
      return;
    }
    Current = P;
  }
}

// Frees the trap, so callers must not use their pointer afterwards. Victim may be null: the log
// then names nobody, and a trap without a radius hurts no one.
void TBattle::TriggerTrap(TTrap* Trap, TTacticalUnit* Victim) {
  if (!HasTrap(Trap) || !Trap->Armed) return;
  // Def is still read after the trap is freed, so the definition has to outlive it; the name,
  // place and cell are copied for the same reason.
  const TTrapDef* Def = Trap->Def;
  const std::string Name = TrapName(*Trap);
  const std::string Place(Trap->PlaceName());
  const int32_t X = Trap->X, Y = Trap->Y, L = Trap->Level;
  // Gone before any damage is dealt: if the effects lead back here, HasTrap fails and the trap
  // can't go off twice.
  Trap->Armed = false;
  Objects->RemoveTrap(Trap);  // frees it
  Trap = nullptr;

  Log(Format("%s %s past: %s (%s [%d,%d])!", Victim ? Victim->DisplayName() : std::string("Někdo"),
             ByGender(Victim ? Victim->Character.get() : nullptr, "spustil", "spustila"), Name, Place, X, Y));
  if (Def && Def->Radius > 0) {
    ResolveExplosion(X, Y, L, Name, Def->Radius, Def->Dice, Def->DamageType, Def->ProneHalf, Def->ArmorApplies,
                     nullptr, Def->Gender);
  } else if (Def && Victim && Victim->Character) {
    ShowEffect(1, GridToWorld(X, Y, L) + TVector3{0, 0.5f, 0}, UnitEffectPoint(*Victim), 0, 1);
    // Loudness 0.5 alerts living units of any team within a distance of 2 (4 × 0.5 in MakeNoise).
    MakeNoise(X, Y, L, 0.5f, nullptr);
    TDorvekRandom Random = NewRandom("past " + Def->Id, Victim->Name);
    THitResult Hit;
    ApplyDiceDamage(Hit, *Victim->Character, Def->Dice, Def->DamageType, Def->ArmorApplies, 1.0f, Random);
    Log(Format("%s: %s – %s", Name, Victim->DisplayName(), Hit.Text));
    Victim->Alerted = true;
    AfterAction(Victim, nullptr);
  }
  // UpdateReachable looks at Winner, so the victory check has to come first.
  CheckVictory();
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
}

// False means that no attempt was made and nothing was spent; true says only that the dice were
// rolled, not that the trap is gone.
bool TBattle::DisarmTrap(TTrap* Trap) {
  if (!Selected || !Trap || !HasTrap(Trap) || !Trap->Armed || !CanSelectedAct(DisarmAbp)) return false;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  int32_t Kit = 0;
  // The best tool counts, not the sum: bonuses of 1 and 3 give 3.
  for (const auto& I : C.Inventory)
    if (I->Def && I->Def->Kind == ikTool && I->Def->Category == "pasti") Kit = std::max(Kit, I->Def->TrapBonus);
  C.SpendAbp(DisarmAbp);
  U->SyncFromCharacter();

  TRollParts Parts;
  const int32_t Value = DisarmCheckValue(C, Trap->Def && Trap->Def->Electronic, Trap->Def && Trap->Def->Magic, Kit, Parts);
  TDorvekRandom Random = NewRandom(U->Name, Format("zneškodnění %d,%d,%d", Trap->X, Trap->Y, Trap->Level));
  int32_t Dice = 0, Total = 0;
  // A roll of 2 springs the trap whatever the total.
  const bool Done = RollCheck(Value, Trap->DisarmDifficulty, Random, Dice, Total) && Dice != 2;
  // The notch is given whatever the roll, but only to a unit that has the skill and holds no notch
  // for it from this battle.
  if (C.SkillLevel("pacani_zamku") > 0 && C.BattleNotches("pacani_zamku") == 0) C.AddNotches("pacani_zamku", 1);
  const int32_t Difficulty = Trap->DisarmDifficulty;
  const std::string Roll =
      Format("zneškodnění: %d = %s + 2k6 %d proti náročnosti %d", Total, FormatRollParts(Parts), Dice, Difficulty);
  if (Done) {
    Log(Format("%s %s past: %s (−%d ABP).", U->DisplayName(), ByGender(U->Character.get(), "zneškodnil", "zneškodnila"),
               TrapName(*Trap), DisarmAbp));
    LogRoll(Roll + " – úspěch");
    Objects->RemoveTrap(Trap);  // frees it; nothing fires
    UpdateReachable();
    NotifyChanged();
  } else if (Dice == 2 || int64_t(Total) <= int64_t(Difficulty) - 5) {
    // The dice showed 2 or the total missed by 5 or more: against 12, a total of 7 springs the
    // trap and 8 leaves it armed for another try.
    Log(Format("%s: zneškodnění selhalo a past sklapla!", U->DisplayName()));
    LogRoll(Roll + " – past spustila");
    // Refreshes vision and range and notifies by itself, so nothing follows here; Trap is dangling
    // after the call.
    TriggerTrap(Trap, U);
  } else {
    Log(Format("%s: past se zneškodnit nepodařilo, lze to zkusit znovu (−%d ABP).", U->DisplayName(), DisarmAbp));
    LogRoll(Roll + " – neúspěch");
    NotifyChanged();
  }
  return true;
}

}  // namespace quillan
