// How the player's input reaches the battle: selecting a unit, the pending action and its ABP
// cost, the click on a cell that carries it out, and the run command; the gate every action
// checks first.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekGrammar.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {

using namespace tavrel;

// Selected is the unit shown and commanded, CurrentUnit the one whose turn it is. In a fight the
// turn passes to Unit if nobody is busy, the AI is not playing and CanTakeTurn agrees; while
// exploring, a living unit of ViewTeam that can act takes it. Other units are still selected, but
// CanSelectedAct refuses their actions.
void TBattle::SelectUnit(TTacticalUnit* Unit) {
  if (!Party.empty()) ClearParty();
  if (Unit && CurrentUnit && Unit != CurrentUnit && !IsAITurn() && !AIActing && !AnyUnitBusy() && CanTakeTurn(Unit)) {
    CurrentUnit = Unit;
    // OrderIndex must follow CurrentUnit. For a unit that is not in Order, std::find gives end()
    // and the index becomes Order.size().
    OrderIndex = static_cast<int32_t>(std::find(Order.begin(), Order.end(), Unit) - Order.begin());
  }
  if (Exploring() && Unit && Unit->Team == ViewTeam && Unit->IsAlive() && Unit->CanAct()) {
    CurrentUnit = Unit;
    RefreshExplorationAbp(Unit);
  }
  // Selecting the same unit again keeps its pending action, so a caller that wants the action
  // dropped must clear ActionMode itself, as HandleClick does. The turn may already have changed
  // hands above.
  if (Unit == Selected) return;
  if (Selected) Selected->SetSelected(false);
  Selected = Unit;
  ActionMode = 0;
  BeltIndex = 0;
  SpellIndex = 0;
  if (Selected) Selected->SetSelected(true);
  UpdateReachable();
  NotifyChanged();
}

// Cost 0 asks whether the unit may act at all and skips the ABP test. After a true result Selected
// and its Character are not null, which ToggleRun and the equipment commands rely on. The
// exploration refresh comes first so that the later tests read the state it leaves.
bool TBattle::CanSelectedAct(int32_t Cost) {
  if (Exploring() && Selected && Selected->Team == ViewTeam) RefreshExplorationAbp(Selected);
  if (Winner != 0 || !Started || !Selected || Selected != CurrentUnit || !Selected->CanAct()) return false;
  // In a fight one busy unit blocks everybody; while exploring, a unit is held up by its own walk
  // alone.
  if (Combat ? AnyUnitBusy() : Selected->Walking) return false;
  if (!Selected->Character) return false;
  if (Cost != 0 && !Selected->Character->CanSpendAbp(Cost)) return false;
  // The AI's actions pass the same gate, so during its turn the answer is true just while AIActing
  // is set, and player input is refused.
  return AIActing || !IsAITurn();
}

void TBattle::SetActionMode(int32_t Mode) {
  if (ActionMode == Mode) return;
  ActionMode = Mode;
  NotifyChanged();
}

// Zero stands both for no cost and for nothing to act with: no unit, no usable shot, no item or no
// spell. A caller cannot tell these apart from the number.
int32_t TBattle::ActionAbpCost(int32_t Mode) {
  if (!Selected || !Selected->Character) return 0;
  const TCharacter& C = *Selected->Character;
  switch (Mode) {
    case 1: {
      const int32_t Shot = ShootModeFor(Selected);
      return Shot == 0 ? 0 : AttackAbpCost(C, static_cast<TAttackMode>(Shot));
    }
    case 2: return AttackAbpCost(C, amMelee);
    case 3: {
      const TInventoryItem* I = ItemToThrow();
      return I && I->Def ? I->Def->Abp : 0;
    }
    case 4: {
      const TInventoryItem* I = ItemToUse();
      if (!I || !I->Def) return 0;
      // Using an item costs at least 1 ABP, and 2 more when it comes out of the pack. An item with
      // Abp 0 costs 1 from the belt and 1 + 2 = 3 from the pack.
      return std::max(I->Def->Abp, 1) + (I->Slot == SlotPack ? 2 : 0);
    }
    case 5: return 1;
    case 6: {
      const TSpellDef* S = SelectedSpell();
      return S ? SpellAbpCost(C, *S) : 0;
    }
    default: return 0;
  }
}

// Works in stages: find what is visible on the cell, let a click on a teammate change the
// selection, start a fight if the action is an attack made outside one, then carry out the action.
// With no action pending, the click selects, describes or moves.
void TBattle::HandleClick(int32_t X, int32_t Y, int32_t Floor) {
  if (Combat && AnyUnitBusy()) return;
  if (!Grid || !Grid->InBounds(X, Y, Floor) || Winner != 0) return;

  TTacticalUnit* Target = UnitAt(X, Y, Floor);
  // An unseen unit is treated as absent, so the click neither describes it nor targets it
  // directly. Throwing, interacting and casting receive the cell instead of Target and do not
  // depend on this.
  if (Target && !IsUnitVisible(Target)) Target = nullptr;
  TMapObject* Object = Objects ? Objects->ObjectAt(X, Y, Floor) : nullptr;
  if (Object && CellVisibility(X, Y, Floor) == vsHidden) Object = nullptr;

  if (Target && Target->Team == CurrentTeam && (ActionMode == 1 || ActionMode == 2)) {
    // Cleared before SelectUnit, which returns early for the unit already selected and would leave
    // the attack pending.
    ActionMode = 0;
    SelectUnit(Target);
    UpdateReachable();
    NotifyChanged();
    return;
  }

  // Attacking furniture does not start a fight; it skips the block below and goes straight to
  // AttackObject.
  const bool FurnitureAttack = !Target && Object && (ActionMode == 1 || ActionMode == 2);
  bool Attack = ActionMode == 1 || ActionMode == 2 || ActionMode == 3;
  if (ActionMode == 6) {
    const TSpellDef* Spell = SelectedSpell();
    // rfind with position 0 is a prefix test: each combat kind that begins with "damage" counts as
    // an attack, while other spells are cast without starting a fight.
    Attack = Spell && Spell->CombatKind().rfind("damage", 0) == 0;
  }
  // The attack is checked before StartCombat, so one that cannot be made is refused with a log
  // line and leaves the units exploring.
  if (!Combat && Selected && Selected == CurrentUnit && !FurnitureAttack && Attack) {
    if (Selected->Walking) return;
    std::string Reason;
    int32_t Chance = 0;
    bool Passed = false;
    switch (ActionMode) {
      case 1: Passed = Target && Target->Team != Selected->Team && CheckShot(Target, Chance, Reason); break;
      case 2: Passed = Target && Target->Team != Selected->Team && CheckMeleeAttack(Target, Chance, Reason); break;
      case 3: Passed = CheckThrowTarget(X, Y, Floor, Reason); break;
      default: Passed = CheckSpellCast(X, Y, Floor, Chance, Reason); break;
    }
    if (Passed && (ActionMode == 1 || ActionMode == 2) && Selected->Character) {
      const TCharacter& C = *Selected->Character;
      const int32_t Shot = ShootModeFor(Selected);
      const int32_t Cost =
          AttackAbpCost(C, ActionMode == 1 && Shot != 0 ? static_cast<TAttackMode>(Shot) : amMelee);
      // One action may cost up to twice the ABP of a round. With 5 per round a cost of 10 passes
      // and 11 is refused. The doubling is done in 64 bits so that it cannot overflow.
      if (2 * int64_t(C.AbpPerRound()) < Cost) {
        Passed = false;
        Reason = Format("%s na útok nemá dost ABP ani v boji (potřeba %d, má %d za kolo)", Selected->DisplayName(), Cost,
                        C.AbpPerRound());
      }
    }
    if (!Passed) {
      // Reason is still empty when Target was missing or on the same team, because && then skips
      // the check that would fill it in; the general text covers that case.
      Log("Útok nejde: " + (Reason.empty() ? std::string("cíl není vidět nebo není v dosahu") : Reason) + ".");
      return;
    }
    // The new round gives the attacker its turn afresh, which clears the choices it attacks with.
    const int32_t Mode = ActionMode, Belt = BeltIndex, Spell = SpellIndex, Aim = Aimed;
    TTacticalUnit* Attacker = Selected;
    StartCombat(Attacker, Format("%s útočí – začíná boj!", Attacker->DisplayName()));
    // Once the fight has begun, the turn may belong to someone else. The attack is then dropped
    // and the saved choices are not restored.
    if (!Selected || Selected != Attacker || Selected != CurrentUnit) return;
    ActionMode = Mode;
    BeltIndex = Belt;
    SpellIndex = Spell;
    Aimed = Aim;
    UpdateReachable();
  }

  switch (ActionMode) {
    case 0: break;
    case 1:
      if (Target)
        Shoot(Target);
      else if (Object)
        AttackObject(Object, false);
      else
        Log("Střelba: klikni na viditelného nepřítele (nebo na nábytek, který chceš rozstřílet).");
      return;
    case 2:
      if (Target)
        MeleeAttack(Target);
      else if (Object)
        AttackObject(Object, true);
      else
        Log("Boj zblízka: klikni na nepřítele v dosahu zbraně.");
      return;
    case 3: Throw(X, Y, Floor); return;
    case 4:
      if (Target)
        UseItem(Target);
      else
        Log("Předmět: klikni na sebe nebo sousedícího spolubojovníka.");
      return;
    case 5: Interact(X, Y, Floor); return;
    case 6: CastSpell(X, Y, Floor); return;
    default: return;
  }

  if (Target) {
    if (Target->Team == CurrentTeam) {
      SelectUnit(Target);
    } else {
      Log(Format("%s (%s): životy %d/%d, %s. %s", Target->DisplayName(), TeamName(Target->Team), Target->Health,
                 Target->MaxHealth, StanceNames[static_cast<size_t>(std::clamp(Target->Stance, 0, 2))],
                 UnitDetailsText(*Target)));
    }
    return;
  }
  if (Exploring() && !Party.empty()) {
    MovePartyTo(X, Y, Floor);
    return;
  }
  if (Exploring() && Selected && Selected->IsPartyLeader && Selected->PartyNumber > 0) {
    TTacticalUnit* Leader = Selected;
    // The starting cell is read before the move, since FollowLeader needs to know where the leader
    // set out from.
    const int32_t FromX = Leader->X, FromY = Leader->Y;
    if (MoveSelectedTo(X, Y, Floor)) FollowLeader(Leader, FromX, FromY);
    return;
  }
  // A numbered party unit that is not the leader and is sent off alone stops being a member. The
  // flag is cleared before the move and whatever its result.
  if (Exploring() && Selected && Selected->PartyNumber > 0) Selected->IsPartyMember = false;
  MoveSelectedTo(X, Y, Floor);
}

// Running can be switched on or off just while AbpSpent is 0, which keeps it the sole activity of
// the round. True means that the state changed; each refusal after the first gate logs its reason.
bool TBattle::ToggleRun() {
  if (!CanSelectedAct(0)) return false;
  TCharacter& C = *Selected->Character;
  const std::string Name = Selected->DisplayName();
  if (!C.Running) {
    if (C.AbpSpent > 0) {
      Log(Format("%s: běžet lze jen jako jedinou činnost v kole (už %s).", Name, ByGender(&C, "jednal", "jednala")));
      return false;
    }
    if (!C.Incapacitated && !C.LegDisabled() && Selected->Stance == 0) {
      C.Running = true;
      Log(Format("%s běží: 4 dlaždice za 1 ABP, v tomto kole už nic jiného.", Name));
      UpdateReachable();
      NotifyChanged();
      return true;
    }
    Log(Format("%s: běžet může jen stojící postava se zdravýma nohama.", Name));
    return false;
  }
  if (C.AbpSpent > 0) {
    Log(Format("%s už běží - v tomto kole nelze přepnout zpět.", Name));
    return false;
  }
  C.Running = false;
  Log(Format("%s: běh zrušen.", Name));
  UpdateReachable();
  NotifyChanged();
  return true;
}

}  // namespace quillan
