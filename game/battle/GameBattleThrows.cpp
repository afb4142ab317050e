// Throws and explosions. A throwing weapon thrown at a visible enemy is an attack; every other
// throw (a grenade, at a free cell, a friend or an unseen unit) rolls value + 2k6 against 11 and
// lands on the aimed cell or scatters around it. An item with an area effect explodes where it
// lands: it hurts every unit in its radius that it can reach, damages furniture and shatters
// windows (traps go off through the same explosion).
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;

namespace {

// The total has to exceed this, so exactly 11 scatters. The log texts in Throw spell the number
// out and must change along with it.
constexpr int32_t ThrowDifficulty = 11;

// The cells from Centre − R to Centre + R that lie in 0 .. Size − 1 (none for a radius that is
// not a number).
void ClampedSpan(int32_t Centre, float Radius, int32_t Size, int32_t& From, int32_t& To) {
  // Centre 5, radius 2.5 and size 7 give R = 3 and the cells 2..6. A radius that is not a number
  // gives R = -1, so From lies past To and the caller's loop doesn't run. The cap keeps an
  // infinite radius finite.
  const double R = std::isnan(Radius) ? -1.0 : std::min(std::ceil(static_cast<double>(Radius)), 1e10);
  From = static_cast<int32_t>(std::max<double>(0, Centre - R));
  To = static_cast<int32_t>(std::min<double>(double(Size) - 1, Centre + R));
}

}  // namespace

// The bonus side of a throw that is not an attack, shared by EstimateThrow and Throw so that the
// shown chance matches the roll. The unit must have a character.
int32_t TBattle::ThrowValue(const TTacticalUnit& Unit, const TItemDef& D, int32_t X, int32_t Y, int32_t Floor) const {
  const TCharacter& C = *Unit.Character;
  // Beyond three times the range in the light the band mark is no bonus: the farthest band counts.
  int32_t Range = RangeModifier(C, &D, CellDistance(Unit.X, Unit.Y, X, Y), LightLevelAt(X, Y, Floor));
  if (Range > 0) Range = -8;
  // Agility is halved rounding toward zero: agility 15, attack 2, skill 3, no fatigue or wounds
  // and a range modifier of -2 make 7 + 2 + 3 - 2 = 10. The sum is formed in 64 bits and clamped
  // so that extreme values can't wrap.
  const int64_t V = int64_t(C.EffectiveAgility()) / 2 + D.Attack + C.SkillLevel(D.Category) + C.FatiguePenalty() +
                    C.WoundPenalty() + Range;
  return static_cast<int32_t>(std::clamp<int64_t>(V, -2147483647, 2147483647));
}

// Decides between the two kinds of throw: a unit means an attack on it, null a throw at the cell.
// An item with an area is never an attack, even on an enemy's cell.
TTacticalUnit* TBattle::ThrowTargetUnit(const TItemDef* D, int32_t X, int32_t Y, int32_t Floor) const {
  TTacticalUnit* U = UnitAt(X, Y, Floor);
  if (!U || !D || D->HasArea() || !IsUnitVisible(U) || !Selected || U->Team == Selected->Team) return nullptr;
  return U;
}

bool TBattle::CheckThrowTarget(int32_t X, int32_t Y, int32_t Floor, std::string& Reason) {
  Reason.clear();
  if (!CanSelectedAct(0) || !Grid) {
    Reason = "jednotka není na řadě";
    return false;
  }
  const TInventoryItem* Item = ItemToThrow();
  if (!Item) {
    Reason = "žádný vrhací předmět (opasek / ruka)";
    return false;
  }
  TCharacter& C = *Selected->Character;
  if (C.Running) {
    Reason = "postava běží - v tomto kole už nic jiného";
    return false;
  }
  // Summed in 64 bits and capped, since an overflow would turn a huge cost into a negative one
  // that could be paid.
  const int32_t Cost =
      static_cast<int32_t>(std::min<int64_t>(int64_t(TurnCostToward(Selected, X, Y)) + Item->Def->Abp, 2147483647));
  if (!C.CanSpendAbp(Cost)) {
    Reason = Format("potřeba %d ABP (včetně otočení)", Cost);
    return false;
  }
  if (!Grid->InBounds(X, Y, Floor)) {
    Reason = "mimo mapu";
    return false;
  }
  // The limit is the weapon's maximum range, while the message names the plain range and its
  // multiple.
  if (CellDistance(Selected->X, Selected->Y, X, Y) > WeaponMaxRange(C, Item->Def)) {
    Reason = Format("příliš daleko (dostřel %.0f m, nejvýš 3×)", WeaponRange(C, Item->Def));
    return false;
  }
  if (CellVisibility(X, Y, Floor) != vsVisible && !WouldSeeCell(Selected, X, Y, Floor)) {
    Reason = "cíl není vidět";
    return false;
  }
  if (Grid->IsFullHeightBlock(X, Y, Floor)) {
    Reason = "do zdi házet nelze";
    return false;
  }
  return true;
}

// Gives a percentage, or -1 when there is nothing to throw or the attack on the unit there isn't
// valid. Cost, range and sight of a throw at a cell are left to CheckThrowTarget.
int32_t TBattle::EstimateThrow(int32_t X, int32_t Y, int32_t Floor) {
  const TInventoryItem* Item = ItemToThrow();
  if (!Item || !Selected || !Selected->Character) return -1;
  if (TTacticalUnit* Target = ThrowTargetUnit(Item->Def, X, Y, Floor)) {
    TSituation S;
    std::string Reason;
    return ValidateAttack(Selected, Target, amThrown, S, Reason) ? EstimatePercent(*Selected, *Target, amThrown, S)
                                                                   : -1;
  }
  const int32_t V = ThrowValue(*Selected, *Item->Def, X, Y, Floor);
  return static_cast<int32_t>(std::nearbyint(100.0f * OpposedRollChance(V, ThrowDifficulty, false)));
}

// Everything that can refuse the throw comes before the thrower turns or pays. An attack on a unit
// is then handed to ExecuteAttack; the rest of the method deals with throws at a cell.
bool TBattle::Throw(int32_t X, int32_t Y, int32_t Floor) {
  std::string Reason;
  if (!CheckThrowTarget(X, Y, Floor, Reason)) {
    Log("Hod: " + Reason + ".");
    return false;
  }
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  TInventoryItem* Item = ItemToThrow();
  const TItemDef* D = Item->Def;

  if (TTacticalUnit* Target = ThrowTargetUnit(D, X, Y, Floor)) {
    TSituation S;
    if (!ValidateAttack(U, Target, amThrown, S, Reason)) {
      Log("Hod: " + Reason + ".");
      return false;
    }
    if (WeaponForMode(C, amThrown) != Item) C.CanEquip(Item, SlotMainHand, Reason);  // thrown from the belt anyway
    U->PlayAction("throw", 0);
    ShowEffect(2, UnitEffectPoint(*U), UnitEffectPoint(*Target), 0, 1);
    return ExecuteAttack(U, Target, amThrown, S);
  }

  TurnTowardCell(X, Y);
  C.SpendAbp(D->Abp);
  const int32_t V = ThrowValue(*U, *D, X, Y, Floor);
  TDorvekRandom Random = NewRandom(U->Name, Format("%d,%d", X, Y));
  const int32_t N = Random.Roll2D6();
  const int32_t Total = static_cast<int32_t>(std::clamp<int64_t>(int64_t(V) + N, -2147483647, 2147483647));
  int32_t LX = X, LY = Y;
  // With a value of 5, a roll of 6 makes 11 and scatters, a roll of 7 makes 12 and lands exactly.
  if (Total > ThrowDifficulty) {
    Log(Format("%s hází %s na [%d,%d]: hod %d (%d + 2k6 %d) proti 11 – přesně.", U->DisplayName(), ItemAccusative(*D), X, Y,
               Total, V, N));
  } else {
    bool Landed = false;
    // Each axis moves 1 to 3 cells either way and never 0: from [10,10], steps of +2 and -3 land
    // on [12,7]. Draws off the map or into a full-height block are repeated; if all nine fail, LX
    // and LY still hold the aimed cell.
    for (int32_t Draw = 0; Draw < 9 && !Landed; ++Draw) {
      const int64_t DX = int64_t(Random.Below(3) + 1) * (1 - 2 * Random.Below(2));
      const int64_t DY = int64_t(Random.Below(3) + 1) * (1 - 2 * Random.Below(2));
      const int64_t AX = X + DX, AY = Y + DY;
      if (AX < 0 || AY < 0 || AX >= Grid->Width || AY >= Grid->Height) continue;
      if (Grid->IsFullHeightBlock(static_cast<int32_t>(AX), static_cast<int32_t>(AY), Floor)) continue;
      LX = static_cast<int32_t>(AX);
      LY = static_cast<int32_t>(AY);
      Landed = true;
    }
    Log(Format("%s hází %s na [%d,%d]: hod %d (%d + 2k6 %d) proti 11 – dopad na [%d,%d].", U->DisplayName(),
               ItemAccusative(*D), X, Y, Total, V, N, LX, LY));
  }
  // Throws at a cell give a notch only while the category has none in this battle, so repeating
  // them trains nothing further.
  if (C.BattleNotches(D->Category) == 0) C.AddNotches(D->Category, 1);
  // A count of 0 is taken as a single item: 3 becomes 2, while 1 and 0 both become 0 and the item
  // is removed.
  Item->Count = std::max(Item->Count, 1) - 1;
  if (Item->Count < 1) C.RemoveItem(Item);
  // The item may just have been removed, so only its definition D is used from here on.
  Item = nullptr;
  U->PlayAction("throw", 0);
  ShowEffect(2, UnitEffectPoint(*U), GridToWorld(LX, LY, Floor), 0, 1);
  // An item without an area stays on the ground where it landed; one with an area is used up by
  // the explosion.
  if (!D->HasArea()) {
    Log(D->Name + " " + std::string(ByItemGender(*D, "dopadl", "dopadla", "dopadlo", "dopadly")) + " na zem.");
    DropItemAt(D, 1, LX, LY, Floor);
  } else {
    if (Stats) Stats->RecordThrow(U, LX == X && LY == Y);
    ExplodeItemAt(LX, LY, Floor, D, U);
  }
  // The thrower is settled after the explosion, which may have hit them too.
  AfterAction(U, nullptr);
  CheckVictory();
  UpdateVision();
  UpdateReachable();
  NotifyChanged();
  return true;
}

void TBattle::ExplodeItemAt(int32_t X, int32_t Y, int32_t Floor, const TItemDef* Definition, TTacticalUnit* Attacker) {
  if (!Definition) return;
  ResolveExplosion(X, Y, Floor, Definition->Name, Definition->AreaRadius(), Definition->AreaDamageDice(),
                   Definition->AreaDamageType(), Definition->AreaProneHalf(), Definition->AreaArmorApplies(), Attacker,
                   ItemGender(*Definition));
}

// Handles units first, then furniture, then windows, so the units' lines of fire are tested before
// this blast breaks any window. Attacker may be null; the units of every team are hurt, the
// attacker included.
void TBattle::ResolveExplosion(int32_t X, int32_t Y, int32_t Floor, const std::string& Source, float Radius,
                               const std::string& DamageDice, const std::string& DamageType, bool ProneHalf,
                               bool ArmorApplies, TTacticalUnit* Attacker, std::string_view SourceGender) {
  const TVector3 Centre = GridToWorld(X, Y, Floor);
  ShowEffect(3, Centre, Centre, 0, 1);
  MakeNoise(X, Y, Floor, 3.0f, Attacker);
  // Without an attacker the source's name feeds the random generators instead.
  const std::string SeedName = Attacker ? Attacker->Name : Source;

  bool Hit = false;
  // By index: a callback may look at the list, none adds to it.
  for (size_t I = 0; I < Units.size(); ++I) {
    TTacticalUnit* U = Units[I].get();
    if (!U->IsAlive() || U->Floor != Floor || !U->Character) continue;
    const float D = CellDistance(U->X, U->Y, X, Y);
    if (!(D <= Radius)) continue;
    // A unit within half a cell of the centre is always reached. Without a grid nobody farther
    // away is hit.
    if (D > 0.5f && !(Grid && Grid->HasLineOfFire(X, Y, Floor, 0.5f, U->X, U->Y, U->Floor, 0.5f))) continue;
    const float Factor = ProneHalf && U->Stance == 2 ? 0.5f : 1.0f;
    TDorvekRandom Random = NewRandom(SeedName, U->Name);
    THitResult H;
    ApplyDiceDamage(H, *U->Character, DamageDice, DamageType, ArmorApplies, Factor, Random);
    Hit = true;
    Log(Format("%s: %s %s – %s", Source, U->DisplayName(), ByGender(U->Character.get(), "zasažen", "zasažena"), H.Text));
    if (Stats)
      Stats->RecordExplosion(Attacker, U, H.Damage, U->Character->Dead || U->Character->Incapacitated, Source);
    // Reported only for another team's unit, so hurting oneself or a friend doesn't count as an
    // attack.
    if (OnAttack && Attacker && Attacker != U && Attacker->Team != U->Team) OnAttack(Attacker, U);
    AfterAction(U, Attacker);
  }
  if (!Hit)
    Log(Format("%s: nikoho %s.", Source,
               ByNameGender(SourceGender, "nezasáhl", "nezasáhla", "nezasáhlo", "nezasáhly")));

  if (Objects) {
    // Collected before any damage is done, so that a change DamageObject makes to the object list
    // can't upset the walk over it.
    std::vector<TMapObject*> Furniture;
    for (const auto& O : Objects->Objects)
      if (O->Kind == okFurniture && O->Level == Floor && CellDistance(O->X, O->Y, X, Y) <= Radius)
        Furniture.push_back(O.get());
    for (TMapObject* O : Furniture) {
      TDorvekRandom Random = NewRandom(SeedName, O->Caption());
      // Armour is taken off the roll: 9 against armour 4 leaves 5, and a roll of 4 or less does
      // nothing. Furniture needs only the radius, no line of fire.
      const int64_t Damage = std::max<int64_t>(0, int64_t(Random.RollDice(DamageDice)) - O->Armor());
      if (Damage > 0) DamageObject(O, static_cast<int32_t>(std::min<int64_t>(Damage, 2147483647)), Source);
    }
  }

  // Cell 0,0 stands for the whole floor: the test fails when the floor doesn't exist or the map
  // has no cells.
  if (!Grid || !Grid->InBounds(0, 0, Floor)) return;
  int32_t X0, X1, Y0, Y1;
  ClampedSpan(X, Radius, Grid->Width, X0, X1);
  ClampedSpan(Y, Radius, Grid->Height, Y0, Y1);
  // Windows break half a cell beyond the radius: with radius 2, one at distance 2.4 shatters while
  // a unit there is spared.
  for (int32_t CY = Y0; CY <= Y1; ++CY)
    for (int32_t CX = X0; CX <= X1; ++CX)
      if (Grid->KindAt(CX, CY, Floor) == tkWindow && CellDistance(CX, CY, X, Y) <= Radius + 0.5f)
        BreakWindow(CX, CY, Floor);
}

}  // namespace quillan
