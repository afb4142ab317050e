// Attacks between two units: the legality check that every attack on a unit shares, one attack
// with everything that follows it (noise, animations, windows, the cover that takes a shot,
// dropped and knocked-away weapons, statistics, log, deaths, victory), the shot and the melee
// attack of the selected unit with its feints and the attack on two opponents, and bracing a pole
// weapon against a charging beast. The rules roll; the battle decides who may attack whom.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {

using namespace tavrel;

namespace {

// The stack taken out of the character's inventory; none when it is not there.
std::unique_ptr<TInventoryItem> TakeFromInventory(TCharacter& C, const TInventoryItem* Item) {
  // Entries are matched by address and Item is not dereferenced, so a pointer whose stack has
  // already left the inventory simply yields null.
  const auto It = std::find_if(C.Inventory.begin(), C.Inventory.end(), [Item](const auto& P) { return P.get() == Item; });
  if (Item == nullptr || It == C.Inventory.end()) return nullptr;
  // The stack is moved out before the erase, because erasing the entry first would destroy the
  // item together with its slot in the vector.
  std::unique_ptr<TInventoryItem> Taken = std::move(*It);
  C.Inventory.erase(It);
  return Taken;
}

// A diagonal step counts as one cell, so an offset of (2, 1) gives 2. Coordinates are widened
// before the subtraction so that the difference cannot overflow 32 bits.
int64_t ChebyshevDistance(const TTacticalUnit& A, const TTacticalUnit& B) {
  return std::max(std::llabs(int64_t(A.X) - B.X), std::llabs(int64_t(A.Y) - B.Y));
}

}  // namespace

// Modes not listed here, amFirearm and amBurst among them, take the loudest value through the
// default branch.
float AttackLoudness(TAttackMode Mode) {
  switch (Mode) {
    case amMelee: return 0.8f;
    case amRanged:
    case amThrown: return 0.6f;
    default: return 3.0f;
  }
}

// Spends nothing and moves nobody; it only answers whether the attack may happen and leaves the
// player's explanation in Reason. Situation is reset at once but filled only after the position
// checks, so a refusal before that leaves it at its initial values.
bool TBattle::ValidateAttack(TTacticalUnit* Attacker, TTacticalUnit* Target, TAttackMode Mode, TSituation& Situation,
                             std::string& Reason) {
  Reason.clear();
  InitSituation(Situation);
  if (!Attacker || !Attacker->Character || !Grid) {
    Reason = "jednotka není na řadě";
    return false;
  }
  if (!Target || !Target->IsAlive() || !Target->Character) {
    Reason = "není cíl";
    return false;
  }
  if (Target->Team == Attacker->Team) {
    Reason = "není nepřítel";
    return false;
  }
  // A unit that is not shown as visible may still be attacked when it is close enough and its cell
  // would be seen. With a sight range of 10 and a stealth of 3 the limit is 7 cells, so an offset
  // of (5, 5), about 7.07, is refused. The floor of 1.5 keeps a diagonal neighbour, about 1.41
  // away, within the limit.
  if (!IsUnitVisible(Target)) {
    const double DX = double(Target->X) - Attacker->X, DY = double(Target->Y) - Attacker->Y;
    const bool Near =
        Vision && std::sqrt(DX * DX + DY * DY) <=
                      std::max(1.5, double(Vision->SightRangeAt(*Attacker, Target->X, Target->Y, Target->Floor)) -
                                        Vision->StealthOf(Target));
    if (!Near || !WouldSeeCell(Attacker, Target->X, Target->Y, Target->Floor)) {
      Reason = "není vidět";
      return false;
    }
  }
  TCharacter& C = *Attacker->Character;
  if (C.Running) {
    Reason = "postava běží - v tomto kole už nic jiného";
    return false;
  }
  if (Mode == amMelee) {
    const int32_t Reach = MeleeReach(C);
    const int64_t D = ChebyshevDistance(*Attacker, *Target);
    if (Target->Floor != Attacker->Floor || D > Reach) {
      Reason = Format("není v dosahu zbraně (%d m)", Reach);
      return false;
    }
    // Neighbouring cells skip this test; only a weapon that reaches two cells or more can have an
    // obstacle between the fighters.
    if (D >= 2 && !Grid->HasLineOfFire(Attacker->X, Attacker->Y, Attacker->Floor, 1.0f, Target->X, Target->Y,
                                       Target->Floor, 1.0f)) {
      Reason = "v cestě je překážka";
      return false;
    }
  } else if (!(UnitVisibleFraction(*Grid, *Attacker, *Target) > 0)) {
    Reason = "bez přímé viditelnosti";
    return false;
  }
  BuildSituation(Situation, Attacker, Target, Mode, Attacker->X, Attacker->Y, Attacker->Floor);
  float Chance, Damage;
  std::string Text;
  // The rules have their own grounds for refusal, and their text is passed on as the reason.
  // Chance and Damage are not used here.
  if (!EstimateAttack(C, *Target->Character, Mode, Situation, Chance, Damage, Text)) {
    Reason = Text;
    return false;
  }
  // Turning toward the target is priced in, because ExecuteAttack turns the attacker first. An
  // attack for 3 ABP with a turn for 1 needs 4, and the message then mentions the turn. The sum is
  // made in 64 bits and capped, so a huge price cannot wrap to a negative one that looks
  // affordable.
  const int32_t Attack = AttackAbpCost(C, Mode), Turning = TurnCostToward(Attacker, Target->X, Target->Y);
  const int32_t Cost = static_cast<int32_t>(std::min<int64_t>(int64_t(Attack) + Turning, 2147483647));
  if (!C.CanSpendAbp(Cost)) {
    Reason = Turning == 0 ? Format("potřeba %d ABP (má %d)", Attack, Attacker->Ap)
                          : Format("potřeba %d ABP včetně otočení (má %d)", Cost, Attacker->Ap);
    return false;
  }
  return true;
}

// Legality is the caller's business; this method checks only for missing units and characters.
// True means that the attack was carried out, not that it hit. When the rules refuse it, the
// result is false, yet the attacker has already turned and remembers the target.
bool TBattle::ExecuteAttack(TTacticalUnit* Attacker, TTacticalUnit* Target, TAttackMode Mode,
                            const TSituation& Situation) {
  if (!Attacker || !Target || !Attacker->Character || !Target->Character) return false;
  TCharacter& C = *Attacker->Character;
  Attacker->LastTarget = Target;
  Attacker->LastTargetRound = Turn;
  TurnUnitTowardCell(Attacker, Target->X, Target->Y);
  // The definition is looked up before the attack is resolved, since the cover damage and the
  // dropped thrown weapon need it after the item itself may be gone.
  const TItemDef* WeaponDef = WeaponDefForMode(C, Mode);
  // A thrown weapon may leave the inventory in the attack: compared, never read, afterwards.
  const TInventoryItem* Weapon = WeaponForMode(C, Mode);
  TDorvekRandom Random = NewRandom(Attacker->Name, Target->Name);
  TAttackResult R;
  ResolveAttack(R, C, *Target->Character, Mode, Situation, Random);
  // A refused attack ends here, before any noise, animation or broken window.
  if (!R.Done) {
    Log(Format("%s: %s.", Attacker->DisplayName(), R.Error));
    return false;
  }
  MakeNoise(Attacker->X, Attacker->Y, Attacker->Floor, AttackLoudness(Mode), Attacker);
  Attacker->PlayAction(Mode == amMelee ? "melee" : Mode == amThrown ? "throw" : "shoot", 0);
  if (R.Hit) Target->PlayAction("hit", 0);

  if (Mode != amMelee) {
    BreakWindowsOnShot(Attacker, Target);
    const int32_t V = Situation.Cover;
    // The cover takes the shot when the miss would have been a hit without the cover bonus. With
    // an attack of 14, a defence of 16 and cover 4, 14 beats 12 and the object is struck; an
    // attack of 11 misses everything. A dice result of 2 or less never strikes the cover.
    if (!R.Hit && V > 0 && int64_t(R.AttackTotal) > int64_t(R.DefenceTotal) - V && R.AttackDice > 2)
      if (TMapObject* Object = CoverObjectBetween(Attacker, Target)) {
        const int32_t Hits = Mode == amBurst ? std::max(1, BurstMaxHits(R.RoundsFired)) : 1;
        TDorvekRandom CoverRandom = NewRandom(Attacker->Name, "kryt");
        int64_t Damage = 0;
        std::string Text;
        // Every hit of a burst is rolled against the object's armour separately and the results
        // are added up in 64 bits, then capped for DamageObject.
        for (int32_t I = 0; I < Hits; ++I) Damage += RollResistance(C, Mode, Object->Armor(), CoverRandom, Text);
        Log(Format("Střela by bez krytu zasáhla – trefila %s.", Object->CaptionAccusative()));
        DamageObject(Object, static_cast<int32_t>(std::min<int64_t>(Damage, 2147483647)),
                     WeaponDef ? WeaponDef->Name : R.WeaponName);
      }
  }
  // A melee weapon that a critical failure put into the pack fell to the ground.
  if (Mode == amMelee && R.CriticalFailure && Weapon && Objects)
    if (const auto It = std::find_if(C.Inventory.begin(), C.Inventory.end(),
                                     [Weapon](const auto& P) { return P.get() == Weapon; });
        It != C.Inventory.end() && (*It)->Slot == SlotPack)
      Objects->PutItem(Objects->GetOrCreatePile(Attacker->X, Attacker->Y, Attacker->Floor, std::string()),
                       TakeFromInventory(C, Weapon));
  // One piece lands in the target's cell whether it hit or missed. Weapons with an area effect
  // leave nothing behind.
  if (Mode == amThrown && WeaponDef && !WeaponDef->HasArea())
    DropItemAt(WeaponDef, 1, Target->X, Target->Y, Target->Floor);
  // DisarmedItem still belongs to the target's inventory at this point. Ownership passes to the
  // pile in the target's cell, and the pointer in R is cleared so that AfterAttack does not
  // receive an item the target no longer holds.
  if (R.DisarmedItem && Objects)
    if (std::unique_ptr<TInventoryItem> Item = TakeFromInventory(*Target->Character, R.DisarmedItem)) {
      R.DisarmedItem = nullptr;
      Objects->PutItem(Objects->GetOrCreatePile(Target->X, Target->Y, Target->Floor, std::string()), std::move(Item));
      Target->SyncFromCharacter();
      Target->RefreshVisuals();
    }
  // The handler runs before AfterAttack, so it is called while a fallen unit's equipment has not
  // been dropped and the selection has not been cleared.
  if (OnAttack) OnAttack(Attacker, Target);
  AfterAttack(Attacker, Target, R);
  return true;
}

int32_t TBattle::EstimatePercent(const TTacticalUnit& Attacker, const TTacticalUnit& Target, TAttackMode Mode,
                                 const TSituation& Situation) {
  float Chance, Damage;
  std::string Text;
  if (!Attacker.Character || !Target.Character ||
      !EstimateAttack(*Attacker.Character, *Target.Character, Mode, Situation, Chance, Damage, Text))
    return -1;
  return static_cast<int32_t>(std::nearbyint(Chance * 100.0f));
}

// Common part of CheckShot and CheckMeleeAttack. The chance stays 0 on every refusal, and the
// situation built on the way is discarded, so Shoot and MeleeAttack build their own.
bool TBattle::CheckSelectedAttack(TTacticalUnit* Target, bool Shot, int32_t& ChancePercent, std::string& Reason) {
  ChancePercent = 0;
  Reason.clear();
  if (!CanSelectedAct(0)) {
    Reason = "jednotka není na řadě";
    return false;
  }
  const int32_t Mode = Shot ? ShootModeFor(Selected) : amMelee;
  if (Shot && Mode == 0) {
    Reason = "nemá střelnou zbraň";
    return false;
  }
  TSituation S;
  if (!ValidateAttack(Selected, Target, static_cast<TAttackMode>(Mode), S, Reason)) return false;
  // The -1 of EstimatePercent must not reach the caller as a percentage.
  ChancePercent = std::max(EstimatePercent(*Selected, *Target, static_cast<TAttackMode>(Mode), S), 0);
  return true;
}

bool TBattle::CheckShot(TTacticalUnit* Target, int32_t& ChancePercent, std::string& Reason) {
  return CheckSelectedAttack(Target, true, ChancePercent, Reason);
}

bool TBattle::Shoot(TTacticalUnit* Target) {
  int32_t Chance;
  std::string Reason;
  if (!CheckShot(Target, Chance, Reason)) {
    Log("Střelba: " + Reason + ".");
    return false;
  }
  // Nothing has changed since the check, so ShootModeFor gives the same mode that was validated.
  const auto Mode = static_cast<TAttackMode>(ShootModeFor(Selected));
  TSituation S;
  BuildSituation(S, Selected, Target, Mode, Selected->X, Selected->Y, Selected->Floor);
  return ExecuteAttack(Selected, Target, Mode, S);
}

bool TBattle::CheckMeleeAttack(TTacticalUnit* Target, int32_t& ChancePercent, std::string& Reason) {
  return CheckSelectedAttack(Target, false, ChancePercent, Reason);
}

bool TBattle::CanMeleeAttack(TTacticalUnit* Target, std::string& Reason) {
  int32_t Chance;
  return CheckMeleeAttack(Target, Chance, Reason);
}

bool TBattle::MeleeAttack(TTacticalUnit* Target) {
  int32_t Chance;
  std::string Reason;
  if (!CheckMeleeAttack(Target, Chance, Reason)) {
    Log("Boj zblízka: " + Reason + ".");
    return false;
  }
  // Kept in a local because AfterAction clears Selected when the selected unit dies during its own
  // attack.
  TTacticalUnit* Attacker = Selected;
  TCharacter& C = *Attacker->Character;
  TSituation S;
  BuildSituation(S, Attacker, Target, amMelee, Attacker->X, Attacker->Y, Attacker->Floor);
  std::string Feint;
  // The swap uses up the prepared feint, even if it turns out below to be unusable or too
  // expensive. An attack refused by the check above leaves it pending.
  Feint.swap(PendingFeint);
  if (!Feint.empty() && !CanUseFeint(&C, Feint)) Feint.clear();
  if (!Feint.empty()) {
    constexpr int32_t FeintCost = 1;
    // Attack and feint must be affordable together before the feint is paid for: an attack for 3
    // ABP needs 4 here. Otherwise the attack is called off with nothing spent, whereas a feint the
    // character cannot use is dropped and a plain attack follows.
    if (!C.CanSpendAbp(static_cast<int32_t>(std::min<int64_t>(int64_t(AttackAbpCost(C, amMelee)) + FeintCost, 2147483647)))) {
      Log(Format("Finta stojí o %d ABP víc než útok.", FeintCost));
      return false;
    }
    C.SpendAbp(FeintCost);
    S.Feint = Feint;
  }
  const bool Ok = ExecuteAttack(Attacker, Target, amMelee, S);
  // The second blow needs only that the first was carried out, not that it hit. The opponent is
  // the first suitable one in the order of Units, not the nearest, and the outcome of the second
  // attack does not change the return value.
  if (Ok && Feint == "twin" && Attacker->IsAlive()) {
    const int32_t Reach = MeleeReach(C);
    TTacticalUnit* Second = nullptr;
    for (const auto& U : Units)
      if (U.get() != Target && U->IsAlive() && U->Team != Attacker->Team && !U->IsAnimalOrCivilian() &&
          U->Floor == Attacker->Floor && ChebyshevDistance(*U, *Attacker) <= Reach && IsUnitVisible(U.get())) {
        Second = U.get();
        break;
      }
    if (!Second) {
      Log("Útok na dva: druhý protivník v dosahu není.");
    } else {
      TSituation S2;
      BuildSituation(S2, Attacker, Second, amMelee, Attacker->X, Attacker->Y, Attacker->Floor);
      S2.Feint = "twin";
      ExecuteAttack(Attacker, Second, amMelee, S2);
    }
  }
  return Ok;
}

bool TBattle::BraceSpear() {
  if (!CanSelectedAct(0)) return false;
  TTacticalUnit* U = Selected;
  TCharacter& C = *U->Character;
  if (!CanUseFeint(&C, "brace")) {
    Log("Opřít dřevec umí jen postava s dřevcovou zbraní a Dřevcovými zbraněmi od 4. úrovně.");
    return false;
  }
  // SpendAbp both tests and pays, so the status is added only once the point is gone.
  if (!C.SpendAbp(1)) {
    Log("Opřít dřevec stojí 1 ABP.");
    return false;
  }
  // The status's label is what the player is shown.
  C.AddStatus("brace", 1, 0, "", "opřený dřevec");
  // The spent point must be carried over from the character to the unit before listeners are told
  // of the change.
  U->SyncFromCharacter();
  Log(Format("%s opírá dřevec proti útočící šelmě (do svého příštího tahu, −1 ABP).", U->DisplayName()));
  NotifyChanged();
  return true;
}

}  // namespace quillan
