// Read-only queries that turn the attack rules into numbers and texts before anything is spent:
// the attack lines of a hovered enemy, the preview of the current shot, a target's visible
// fraction, the chance of an aimed shot at one hit location, and the action bar's hint of what
// the selected unit can still afford. They roll nothing and change nothing.
#include <cmath>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameBattleInternal.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekGrammar.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

// Builds one line per usable mode, in the order shot, melee, throw, joined by CRLF. Each mode is
// worked out twice: from a freshly built situation for the bare attack and defence numbers, which
// appear even when the attack is refused, and through ValidateAttack, which supplies the refusal
// text and the situation for the estimate. A missing character or a target of the selected unit's
// own team gives an empty string.
std::string TBattle::AttackPreviewLines(TTacticalUnit* Target) {
  std::string Text;
  if (!Selected || !Selected->Character || !Target || !Target->Character || Target->Team == Selected->Team)
    return Text;
  TTacticalUnit* U = Selected;
  const TCharacter& C = *U->Character;
  TAttackMode Modes[3];
  int32_t Count = 0;
  // ShootModeFor answers 0 when there is no shot to offer. Melee is added unconditionally, even
  // for bare hands, so Count ends between one and three and the array is never overrun.
  if (const int32_t Shot = ShootModeFor(U); Shot != 0) Modes[Count++] = static_cast<TAttackMode>(Shot);
  Modes[Count++] = amMelee;
  if (WeaponForMode(C, amThrown)) Modes[Count++] = amThrown;
  for (int32_t I = 0; I < Count; ++I) {
    const TAttackMode M = Modes[I];
    const TItemDef* D = WeaponDefForMode(C, M);
    TSituation S;
    BuildSituation(S, U, Target, M, U->X, U->Y, U->Floor);
    TRollParts Parts;
    std::string Ignored;
    bool CanDefend = false;
    const int32_t Attack = PrepareAttack(C, M, S, Parts, Ignored);
    const int32_t Defence = DefenceValue(*Target->Character, M != amMelee, S, Parts, CanDefend, false);
    std::string Line = Format("%s (%s): útok %d vs obrana %d", AttackModeNames[static_cast<size_t>(M)],
                              D ? D->Name : std::string("beze zbraně"), Attack, Defence);
    TSituation S2;
    std::string Reason, Detail;
    float Chance = 0, Damage = 0;
    const bool Valid = ValidateAttack(U, Target, M, S2, Reason);
    const bool Estimated = EstimateAttack(C, *Target->Character, M, S2, Chance, Damage, Detail);
    // The ABP cost is shown only for an attack that passes both checks. A refused attack that can
    // still be estimated puts its numbers in brackets, followed by the reason.
    if (Valid && Estimated) {
      // By default nearbyint rounds halves to the even number, so a chance of 0.456 prints as 46 %
      // and 0.125 as 12 %.
      Line += Format(" → %d %%, zranění ~%.1f, %d ABP", static_cast<int32_t>(std::nearbyint(Chance * 100.0f)), Damage, AttackAbpCost(C, M));
    } else {
      if (Estimated) Line += Format(" (~%d %%, zranění ~%.1f)", static_cast<int32_t>(std::nearbyint(Chance * 100.0f)), Damage);
      if (!Reason.empty()) Line += " – " + Reason;
    }
    if (!Text.empty()) Text += "\r\n";
    Text += Line;
  }
  return Text;
}

std::string TBattle::ShotPreviewText(TTacticalUnit* Target) {
  if (!Selected || !Selected->Character || !Target || !Target->Character) return std::string();
  // ActionMode 2 previews a blow whatever the unit could shoot. amMelee shares the value 0 with
  // "no shot", so the next test has to look at ActionMode again to tell the two apart.
  const int32_t M = ActionMode == 2 ? amMelee : ShootModeFor(Selected);
  if (M == 0 && ActionMode != 2) return std::string();
  TSituation S;
  std::string Reason;
  // The refusal text takes the place of the preview. S goes from here into the estimate, so the
  // validation has to run first.
  if (!ValidateAttack(Selected, Target, static_cast<TAttackMode>(M), S, Reason)) return Reason;
  float Chance = 0, Damage = 0;
  std::string Detail;
  EstimateAttack(*Selected->Character, *Target->Character, static_cast<TAttackMode>(M), S, Chance, Damage, Detail);
  return Format("šance %.0f %%, očekávané zranění %.1f", Chance * 100.0f, Damage) + "\r\n" + Detail;
}

// A missing selection, target or grid gives 0, the same answer as for a target that is wholly
// hidden.
float TBattle::TargetVisibleFraction(const TTacticalUnit* Target) const {
  if (!Selected || !Target || !Grid) return 0;
  return UnitVisibleFraction(*Grid, *Selected, *Target);
}

// Returns the estimated percentage for one hit location, or -1 when the shot cannot be offered,
// which keeps "not possible" distinct from a chance of 0.
int32_t TBattle::AimedShotChance(TTacticalUnit* Target, int32_t Location) {
  if (!Selected || !Selected->Character || !Target || !Target->Character || !Target->IsAlive() ||
      Target->Team == Selected->Team || !Grid)
    return -1;
  const int32_t M = ShootModeFor(Selected);
  // A burst cannot be aimed, so it is estimated only for location 0.
  if (M == 0 || (M == amBurst && Location != 0) || !IsUnitVisible(Target) ||
      !(UnitVisibleFraction(*Grid, *Selected, *Target) > 0))
    return -1;
  TSituation S;
  BuildSituation(S, Selected, Target, static_cast<TAttackMode>(M), Selected->X, Selected->Y, Selected->Floor);
  // Only locations 1 to 12 are looked up in the covered set; location 0 skips the test.
  if (Location >= 1 && Location <= 12 && S.CoveredLocations.test(static_cast<size_t>(Location))) return -1;
  S.AimedLocation = Location;
  return EstimatePercent(*Selected, *Target, static_cast<TAttackMode>(M), S);
}

std::string TBattle::ActionHintText() {
  if (Started && !Combat) return "Průzkum: chůze a akce bez ABP · útok, útočné kouzlo nebo F9 zahájí boj";
  if (!Selected || !Selected->Character || IsAITurn() || Selected != CurrentUnit) return std::string();
  TTacticalUnit* U = Selected;
  const TCharacter& C = *U->Character;
  const int32_t Pool = C.AbpPool, Rate = CellsPerAbp(U);
  if (C.Running)
    return Format("Běží: v tomto kole už jen pohyb (%s za ABP), zbývá %d ABP.",
                  CzechCount(Rate, "pole", "pole", "polí"), Pool);
  std::string Can, Cannot;
  const auto Add = [](std::string& List, const std::string& Text) {
    if (!List.empty()) List += ", ";
    List += Text;
  };
  // The reach is cells per ABP times the pool: 3 cells per ABP with 4 ABP left gives 12. The
  // product is taken in 64 bits so that it cannot overflow.
  if (Pool >= 1 && Rate >= 1)
    Add(Can, "pohyb až " + CzechCount(int64_t(Rate) * Pool, "pole", "pole", "polí"));
  else
    Add(Cannot, "pohyb");
  // Sorts an action into the affordable or the unaffordable list. An action that is not available
  // at all, such as a spell when none is selected, appears in neither.
  const auto Offer = [&](const std::string& Name, int32_t Cost, bool Available) {
    if (Available) Add(C.CanSpendAbp(Cost) ? Can : Cannot, Format("%s %d", Name, Cost));
  };
  Offer("střelba", ActionAbpCost(1), ShootModeFor(U) != 0);
  Offer("boj zblízka", ActionAbpCost(2), true);
  const TInventoryItem* Thrown = ItemToThrow();
  Offer("hod", Thrown && Thrown->Def ? Thrown->Def->Abp : 0, Thrown != nullptr);
  Offer("předmět", ActionAbpCost(4), ItemToUse() != nullptr);
  Offer("kouzlo", ActionAbpCost(6), SelectedSpell() != nullptr);
  Offer("krytí", 1, !U->InCover);
  Offer("postoj", 1, true);
  Offer("dveře / bedna", 1, true);
  // Counts the items in the same containers that PickUpItem accepts as sources, so opened chests
  // within reach count as well as piles.
  int64_t Lying = 0;
  for (const TMapObject* O : NearbyContainers(U)) Lying += static_cast<int64_t>(O->Items.size());
  Offer(Format("sebrat (%d na zemi)", Lying), 2, Lying > 0);
  Offer("prohledat", 2, true);
  const TInventoryItem* Firearm = WeaponForMode(C, amFirearm);
  Offer("nabití", Firearm ? ReloadAbpCost(Firearm->Def) : 0, Firearm && C.FindAmmoFor(Firearm));
  std::string Text = Format("Zbývá %d ABP (čísla = cena v ABP, otočka do 90° zdarma)", Pool);
  if (!Can.empty()) Text += "\r\nMůžeš: " + Can;
  if (!Cannot.empty()) Text += "\r\nNestačí na: " + Cannot + " (lze jen do dvojnásobku zbývajících)";
  return Text;
}

}  // namespace quillan
