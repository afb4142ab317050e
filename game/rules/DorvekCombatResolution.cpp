// Defence and attack resolution in the combat rules: the defence value, critical failures, the
// resolution of an attack with its hits, and the exact chance of an attack as an estimate.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekCombatInternal.h"
#include "game/rules/DorvekGrammar.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using internal::ClampToInt32;
using tavrel::Format;
using namespace combat_internal;

// ---------------------------------------------------------------------------------------------
// Defence and attack resolution

int32_t DefenceValue(const TCharacter& Defender, bool Ranged, const TSituation& S, TRollParts& Parts,
                     bool& CanDefend, bool FreeDefence) {
  // Gives the fixed part of the defence; the caller rolls the dice and pays the cost. When
  // CanDefend comes back false the value is 0 and the defender has his dice alone.
  Parts.clear();
  // FreeDefence lifts just the ABP condition; an ambush or a defender unable to act still rules
  // out defending.
  CanDefend = Defender.CanAct() && !Defender.Incapacitated && !S.Ambush &&
              (FreeDefence || Defender.CanSpendAbp(DefenceAbpCost(Defender)));
  if (!CanDefend) {
    // A part of 0 is entered so that the breakdown in the log says why there is no bonus.
    AddRollPart(Parts, "bez obrany", 0);
    return 0;
  }
  // The melee weapon is used against shots too, since its skill counts there as well.
  const TWeaponStats W = WeaponStats(Defender, amMelee);
  // The −10 stands in place of half agility and is not added to it: agility 8 gives −10, not −6.
  if (S.AttackerInvisible)
    AddRollPart(Parts, "neviditelný útočník", -10);
  else
    AddRollPart(Parts, "½ Obratnost", Defender.EffectiveAgility() / 2);
  const int32_t Shield = Defender.ShieldDefence();
  const int32_t Cover = Ranged ? S.Cover : 0;
  int32_t Skill = SkillOf(Defender, W.Def);
  if (Ranged) {
    const TItemDef* Shooter = nullptr;
    // Against shots the better of the melee skill and the skill with the defender's own shooting
    // weapon counts. A firearm is preferred, and a bow is looked at only when there is none.
    if (const TInventoryItem* F = WeaponForMode(Defender, amFirearm))
      Shooter = F->Def;
    else if (const TInventoryItem* R = WeaponForMode(Defender, amRanged))
      Shooter = R->Def;
    if (Shooter) Skill = std::max(Skill, SkillOf(Defender, Shooter));
  }
  if (!Ranged) {
    if (W.Def) AddRollPart(Parts, W.Def->Name, W.Defence);
    if (Shield != 0) AddRollPart(Parts, "štít", Shield);
    AddRollPart(Parts, "dovednost", Skill);
    if (const int32_t P = ProfessionCombatBonus(Defender, amMelee, W.Def); P != 0) AddRollPart(Parts, "povolání", P);
    // The defence asks for a skill above 2, while attack and damage get their point from skill 1.
    if (W.Def && W.Def->Category == "mece" && Defender.SkillLevel("zakladni_sermirske") > 2)
      AddRollPart(Parts, "šermířské", 1);
    if (W.Penalty != 0) AddRollPart(Parts, W.PenaltyLabel, W.Penalty);
  } else {
    // Shield and cover do not add up; the larger one counts, and the shield wins a tie. Shield 2
    // behind cover 3 gives 3.
    if (Shield < Cover)
      AddRollPart(Parts, "kryt", Cover);
    else if (Shield != 0)
      AddRollPart(Parts, "štít", Shield);
    // Against shots half the skill counts, against melee the whole of it.
    AddRollPart(Parts, "½ dovednost", Skill / 2);
  }
  if (S.DefenceStyle != 0) AddRollPart(Parts, "styl", S.DefenceStyle);
  AddConditionModifiers(Defender, Parts, true);
  return RollPartsTotal(Parts);
}

namespace {

// Critical failure of an attack: sets the effect and returns the text.
std::string CriticalFailureEffect(TAttackResult& R, TCharacter& A, TAttackMode Mode, TInventoryItem* Item,
                                  const TItemDef& Def, TDorvekRandom& Rng) {
  // Firearms do not roll for the effect: they jam, or merely miss when the weapon cannot jam.
  if (Mode == amFirearm || Mode == amBurst) {
    if (Def.NeverJams) return "rána minula";
    // The flag on the item lasts beyond this attack, and PrepareAttack refuses the weapon while it
    // is set. R.Jammed merely reports it to the caller.
    if (Item) Item->Jammed = true;
    R.Jammed = true;
    return "zbraň se zasekla (odstranění 2 ABP)";
  }
  // One die picks the effect: 1–2 loses the grip, 3–4 exposes the attacker, 5–6 damages the
  // weapon.
  const int32_t Die = Rng.RollD6();
  if (Die <= 2) {
    if (Item && Mode == amMelee) {
      // The dropped weapon stays in the inventory and just moves to the pack slot.
      Item->Slot = SlotPack;
      return Def.Name + " " + std::string(ByItemGender(Def, "vypadl", "vypadla", "vypadlo", "vypadly")) +
             " z ruky (zvednutí 2 ABP)";
    }
    return "zbraň vyklouzla";
  }
  if (Die <= 4) {
    A.AddStatus("exposed", 1, -4, "", "odkrytí", 0);
    return "postava se odkryla (−4 k obraně do své další akce)";
  }
  // A thrown weapon that was the last of its stack is gone and cannot be damaged.
  if (Item) Item->Damaged = true;
  return "zbraň poškozena (−1 k útoku do opravy)";
}

}  // namespace

namespace {

// A fresh result that keeps the buffers of the old one, for callers that resolve many attacks.
void ResetAttackResult(TAttackResult& R) {
  // The buffers are moved out before the assignment resets R, then emptied and moved back, so
  // their capacity survives. A field added to TAttackResult is reset by the assignment without any
  // change here.
  TRollParts AttackParts = std::move(R.AttackParts), DefenceParts = std::move(R.DefenceParts);
  THitResults Hits = std::move(R.Hits);
  std::string Log = std::move(R.Log), Summary = std::move(R.Summary);
  R = TAttackResult();
  AttackParts.clear();
  DefenceParts.clear();
  Hits.clear();
  Log.clear();
  Summary.clear();
  R.AttackParts = std::move(AttackParts);
  R.DefenceParts = std::move(DefenceParts);
  R.Hits = std::move(Hits);
  R.Log = std::move(Log);
  R.Summary = std::move(Summary);
}

}  // namespace

// Works in a fixed order: checks that change nothing, then payment and ammunition, then the rolls,
// then a feint, a miss or the wounds. An attack refused by a check leaves Error set and both
// characters untouched; every other way out sets Done.
void ResolveAttack(TAttackResult& R, TCharacter& A, TCharacter& D, TAttackMode Mode, const TSituation& S,
                   TDorvekRandom& Rng) {
  ResetAttackResult(R);
  R.Mode = Mode;
  std::string Reason;
  const int32_t AttackValue = PrepareAttack(A, Mode, S, R.AttackParts, Reason);
  if (!Reason.empty()) {
    // The parts are dropped on each refusal, so a refused attack carries no breakdown.
    R.AttackParts.clear();
    R.Error = std::move(Reason);
    return;
  }
  const TWeaponStats W = WeaponStats(A, Mode);
  const TItemDef& Def = *W.Def;  // PrepareAttack refuses an attack without one
  TInventoryItem* Item = W.Item;
  R.WeaponName = Def.Name;
  R.AbpCost = S.ReactionFire ? 1 : AttackAbpCost(A, Mode);
  if (!A.CanSpendAbp(R.AbpCost)) {
    R.AttackParts.clear();
    R.Error = Format("útok stojí %d ABP, dostupné %d (lze jen do dvojnásobku)", R.AbpCost, A.AbpPool);
    return;
  }
  if (!A.CanAct()) {
    R.AttackParts.clear();
    R.Error = "postava nemůže jednat";
    return;
  }
  // The damage is that of the weapon and ammunition used. Arrows and thrown weapons are taken
  // before they are spent, so that the last one still counts.
  TDamageInfo Damage;
  const bool Consumed = Mode == amRanged || Mode == amThrown;
  if (Consumed) DamageInfoOf(A, Mode, Damage);

  // AttackValue was worked out above, so whatever the statuses removed below add to it still
  // counts for this attack.
  A.SpendAbp(R.AbpCost);
  // Item may be nullptr from here on, so later code must test it. Def does not depend on it.
  const int32_t N = SpendAmmunition(A, Mode, S, Item, Def);
  R.RoundsFired = N;
  A.RemoveStatus("invisible");
  const std::string_view Skill = WeaponSkillId(&Def);
  // Gives a notch only while BattleNotches still reads below 1 for this skill.
  if (A.BattleNotches(Skill) < 1) A.AddNotches(Skill, 1);
  A.RemoveStatus("battle_cry");

  std::string& Log = R.Log;
  R.AttackBase = AttackValue;
  R.AttackDice = Rng.Roll2D6();
  R.AttackTotal = ClampToInt32(int64_t(R.AttackDice) + AttackValue);

  bool CanDefend = false;
  // Must run before the defender pays, since CanDefend depends on the ABP he still has.
  R.DefenceBase = DefenceValue(D, Mode != amMelee, S, R.DefenceParts, CanDefend, false);

  // No defence is rolled and the total is 0, so a burst or a disarm feint measures its margin from
  // 0. This branch also skips luck, riposte and critical failure.
  if (S.Helpless || !D.CanAct() || D.Incapacitated) {
    R.DefenceTotal = 0;
    R.Hit = true;
    R.Critical = true;
    AddLine(Log, Format("%s útočí na %s %s: automatický kritický zásah", A.Name,
                        ByGender(&D, "bezbranného", "bezbrannou"), D.Name));
  } else {
    if (!CanDefend) {
      R.DefenceDice = Rng.Roll2D6();
      R.DefenceTotal = R.DefenceDice;
      AddLine(Log, S.Ambush ? "útok ze zálohy: obránce hází jen 2k6" : "obránce nemá ABP na obranu: hází jen 2k6");
    } else {
      R.DefenceCost = DefenceAbpCost(D);
      D.SpendAbp(R.DefenceCost);
      R.Defended = true;
      R.DefenceDice = Rng.Roll2D6();
      R.DefenceTotal = ClampToInt32(int64_t(R.DefenceDice) + R.DefenceBase);
      // A fumbled defence counts the dice alone; a defence value below 0 already counts less, and a
      // fumble never turns the attacker's hit into a miss.
      if (R.DefenceDice == 2 && R.DefenceTotal < R.AttackTotal) {
        // The hit stands either way, but the margin grows: base 5 with dice 2 makes 7, and against
        // an attack of 9 the fumble lowers it to 2, so the margin rises from 2 to 7. That matters
        // for bursts and for the disarm feint.
        R.DefenceFumble = true;
        R.DefenceTotal = std::min(R.DefenceTotal, 2);
      }
    }
    // A tie goes to the defender: 9 against 9 misses.
    R.Hit = R.DefenceTotal < R.AttackTotal;
    // Luck rerolls the attack dice once against the same defence total. The new dice replace the
    // old ones, so they also decide a critical hit or a critical failure below.
    if (!R.Hit && S.LuckRerollMiss && A.Luck > 0) {
      --A.Luck;
      ++R.LuckUsed;
      AddLine(Log, Format("štěstí: přehození útoku (bylo %d)", R.AttackTotal));
      Rng.Next();
      R.AttackDice = Rng.Roll2D6();
      R.AttackTotal = ClampToInt32(int64_t(R.AttackDice) + AttackValue);
      R.Hit = R.DefenceTotal < R.AttackTotal;
    }
    // Logged after a possible reroll, so these lines show the values that count.
    AddLine(Log, Format("%s: útok %d = %s + 2k6 %d", A.Name, R.AttackTotal, FormatRollParts(R.AttackParts),
                        R.AttackDice));
    AddLine(Log, Format("%s: obrana %d = %s + 2k6 %d", D.Name, R.DefenceTotal, FormatRollParts(R.DefenceParts),
                        R.DefenceDice));
    R.Critical = R.Hit && R.AttackDice >= CriticalThreshold(A);
    // A missed attack against a rolled 12 gives the defender a riposte status that carries the
    // attacker's name. It needs a real defence; a 12 rolled without one does not count.
    if (!R.Hit && CanDefend && R.DefenceDice == 12) {
      R.Riposte = true;
      D.AddStatus("riposte", 2, 4, A.Name, "odkrytý útočník", 0);
      AddLine(Log, Format("%s kritická obrana: %s se %s (+4 k dalšímu útoku)", D.Name, A.Name,
                          ByGender(&A, "odkryl", "odkryla")));
    }
    // A rolled 2 that hits all the same is no critical failure. Luck can be spent here in addition
    // to the reroll above, which makes LuckUsed 2.
    if (!R.Hit && R.AttackDice == 2) {
      if (S.LuckCancelFumble && A.Luck > 0) {
        --A.Luck;
        ++R.LuckUsed;
        AddLine(Log, "štěstí: kritický neúspěch zrušen");
      } else {
        R.CriticalFailure = true;
        R.CriticalFailureText = CriticalFailureEffect(R, A, Mode, Item, Def, Rng);
        AddLine(Log, "kritický neúspěch: " + R.CriticalFailureText);
      }
    }
  }

  // The feint uses the rolls already made: it needs a hit and a margin of 3, so 9 against 6
  // succeeds and 8 against 6 does not.
  if (S.Feint == "disarm") {
    TInventoryItem* Held = D.ItemInSlot(SlotMainHand);
    const int64_t Margin = int64_t(R.AttackTotal) - R.DefenceTotal;
    if (R.Hit && Margin >= 3 && Held && Held->Def) {
      // The item stays in the defender's hand slot here; DisarmedItem just points to it for the
      // caller.
      R.DisarmedItem = Held;
      const std::string_view Fell = ByItemGender(*Held->Def, "vypadl", "vypadla", "vypadlo", "vypadly");
      AddLine(Log, Format("finta Vyražení zbraně: o %d víc než obrana – %s %s z ruky", Margin, Held->Def->Name, Fell));
      R.Summary = Format("%s → %s: VYRAŽENÍ ZBRANĚ – %s %s z ruky (%d proti %d)", A.Name, D.Name, Held->Def->Name, Fell,
                         R.AttackTotal, R.DefenceTotal);
    } else {
      AddLine(Log, Format("finta Vyražení zbraně se nepovedla (potřeba o %d víc než obrana)", 3));
      R.Summary = Format("%s → %s: vyražení zbraně se nepovedlo (%d proti %d)", A.Name, D.Name, R.AttackTotal,
                         R.DefenceTotal);
    }
    // Hit is cleared even after a successful feint, because no wound is dealt. Success shows in
    // DisarmedItem.
    R.Hit = false;
    R.Done = true;
    return;
  }

  if (!R.Hit) {
    AddLine(Log, "minul");
    R.Summary = Format("%s → %s: %s %s (%d proti %d)", A.Name, D.Name, Def.Name,
                       ByItemGender(Def, "minul", "minula", "minulo", "minuly"), R.AttackTotal, R.DefenceTotal);
    if (R.CriticalFailure) R.Summary += ", " + R.CriticalFailureText;
    R.Done = true;
    return;
  }

  // Reached only by an attack that goes on to deal damage; after a miss or a feint the attacker
  // keeps his riposte.
  A.RemoveStatus("riposte");
  // For melee and firearms the damage is worked out only once the hit is known.
  if (!Consumed) DamageInfoOf(A, Mode, Damage);
  int32_t H = 1;
  if (Mode == amBurst) {
    // Skill narrows the spread, by 1 for every 4 levels, but not below 1, which also keeps the
    // division below from dividing by 0. Spread 4 with skill 9 gives 4 − 2 = 2.
    const int32_t Spread =
        ClampToInt32(std::max<int64_t>(1, int64_t(Def.Spread) - A.SkillLevel("strelba_davkou") / 4));
    const int32_t Margin = ClampToInt32(std::max<int64_t>(0, int64_t(R.AttackTotal) - R.DefenceTotal));
    // One hit for each full spread in the margin: 7 over a spread of 2 gives 3. A margin smaller
    // than the spread gives 0 hits, although R.Hit stays true.
    H = Margin / Spread;
    // The extra hit of a critical comes after the BurstMaxHits limit and may exceed it, but the
    // last limit keeps the hits within the rounds fired.
    H = std::min(H, BurstMaxHits(N)) + (R.Critical ? 1 : 0);
    H = std::min(H, N);
    AddLine(Log,
            Format("dávka: přesnost %d / rozptyl %d → %s", Margin, Spread, CzechCount(H, "zásah", "zásahy", "zásahů")));
  }
  R.HitCount = H;
  // Only 2 to 12 name a place that 2k6 can also give; otherwise each hit rolls its own location.
  const bool Aimed = S.AimedLocation >= 2 && S.AimedLocation <= 12 && Mode != amBurst;
  // A critical burst already has its extra hit, so its damage is not doubled as well.
  const bool Doubles = R.Critical && Mode != amBurst;
  const std::string DamageText = H > 0 ? FormatRollParts(Damage.Parts) : std::string();
  R.Hits.resize(size_t(std::max(H, 0)));
  for (THitResult& Hit : R.Hits) {
    const int32_t Location = Aimed ? S.AimedLocation : Rng.Roll2D6();
    int32_t Armour = D.ArmorValue(Location, Damage.Type);
    if (Damage.Doubled) Armour = ClampToInt32(int64_t(Armour) * 2);
    // Armour is doubled first and pierced afterwards: armour 3 doubled to 6 with pierce 4 leaves
    // 2. Pierce beyond the armour adds no damage.
    const int32_t Effective = ClampToInt32(std::max<int64_t>(0, int64_t(Armour) - Damage.Pierce));
    const int32_t Roll = ClampToInt32(int64_t(Rng.RollD6()) + Damage.Value);
    // The critical doubles what gets through the armour: roll 4 with value 5 makes 9, less armour
    // 2 is 7, doubled 14.
    int64_t Dealt = std::max<int64_t>(0, int64_t(Roll) - Effective);
    if (Doubles) Dealt *= 2;
    ApplyWound(Hit, D, Location, ClampToInt32(Dealt), Damage.Type, R.Critical);
    Hit.DamageRoll = Roll;
    Hit.Armour = Armour;
    Hit.Pierce = Damage.Pierce;
    Hit.EffectiveArmour = Effective;
    // Sums the damage ApplyWound recorded in Hit, not the amount passed to it.
    R.TotalDamage = ClampToInt32(int64_t(R.TotalDamage) + Hit.Damage);
    std::string Line =
        Format("zásah %s: zranění %d = %s + 1k6 − zbroj %d", Hit.LocationName, Hit.Damage, DamageText, Effective);
    if (Doubles) Line += " ×2 (kritický)";
    Line += " → ";
    Line += Hit.Text;
    AddLine(Log, Line);
  }
  // Read after the last wound, so the flags show the target's state after the whole attack.
  R.TargetDead = D.Dead;
  R.TargetIncapacitated = D.Incapacitated;

  R.Summary = Format("%s → %s: %s", A.Name, D.Name, Def.Name);
  if (Mode == amBurst) R.Summary += Format(", %d/%d zásahů", H, N);
  if (R.Critical) R.Summary += ", KRITICKÝ";
  R.Summary += Format(", zranění %d", R.TotalDamage);
  for (const THitResult& Hit : R.Hits)
    if (Hit.Serious)
      R.Summary += ", " + Hit.LocationName + " " +
                   std::string(ByLocationGender(Hit.LocationId, "vyřazen", "vyřazena", "vyřazeno"));
  // Death takes precedence, so a dead target is not also reported as incapacitated.
  if (R.TargetDead)
    R.Summary += ByGender(&D, " – mrtev", " – mrtva");
  else if (R.TargetIncapacitated)
    R.Summary += ByGender(&D, " – vyřazen", " – vyřazena");
  R.Done = true;
}

namespace {

// The exact chance that an attack succeeds as ResolveAttack decides it: the attack total must beat
// the defence total by at least MinMargin (1 for a hit, 3 for a disarm feint). The defender always
// rolls 2k6, adding Defence only when he defends; a defender who defends and rolls 2 while losing
// counts at most 2. With Reroll a failed first attack roll is rolled once more against the same
// defence total.
double ResolvedAttackChance(int32_t Attack, int32_t Defence, bool CanDefend, bool Reroll, int32_t MinMargin) {
  // Ways of 36 in which 2k6 gives each sum, indexed by the sum: 7 comes up in 6 ways, 2 and 12 in
  // one each. Sums 0 and 1 cannot occur.
  static constexpr int32_t Ways[13] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
  // Counting in whole numbers keeps the result exact until the single division at the end.
  int64_t Count = 0;  // out of 36 × 36 × 36
  for (int32_t Dd = 2; Dd <= 12; ++Dd) {
    const int64_t Rolled = (CanDefend ? int64_t(Defence) : 0) + Dd;
    // Ways (of 36) in which a reroll against this total succeeds.
    int64_t RerollWays = 0;
    if (Reroll)
      for (int32_t A2 = 2; A2 <= 12; ++A2) {
        const int64_t Total = int64_t(Attack) + A2;
        // A reroll is measured against the plain defence total. It happens only after a lost first
        // roll, and a defence that is not losing cannot fumble.
        if (Total > Rolled && Total - Rolled >= MinMargin) RerollWays += Ways[A2];
      }
    for (int32_t A1 = 2; A1 <= 12; ++A1) {
      const int64_t Total = int64_t(Attack) + A1;
      const int64_t W = int64_t(Ways[Dd]) * Ways[A1];
      // A first roll that beats the defence gets no reroll, even when its margin is too small for
      // a disarm: 8 against 7 simply fails there.
      if (Total > Rolled) {
        // Applies the fumble as ResolveAttack does: defence 5 with dice 2 makes 7, an attack of 8
        // beats it, and the defence then counts 2, for a margin of 6.
        const int64_t Against = CanDefend && Dd == 2 ? std::min<int64_t>(Rolled, 2) : Rolled;
        // The factor 36 stands for all outcomes of a reroll that is not made, so these pairs share
        // a denominator with the ones that do reroll.
        if (Total - Against >= MinMargin) Count += W * 36;
      } else if (Reroll) {
        Count += W * RerollWays;
      }
    }
  }
  // With attack 0, defence 0 and no reroll, 575 of the 1296 pairs of rolls win, which gives about
  // 0.444.
  return double(Count) / (36.0 * 36.0 * 36.0);
}

}  // namespace

// Foretells ResolveAttack without rolling dice or changing either character. For an attack that
// would be refused it returns false, with the reason in Text and both numbers at 0.
bool EstimateAttack(const TCharacter& A, const TCharacter& D, TAttackMode Mode, const TSituation& S,
                    float& HitChance, float& AverageDamage, std::string& Text) {
  HitChance = 0.0f;
  AverageDamage = 0.0f;
  TRollParts AttackParts;
  std::string Reason;
  const int32_t Attack = PrepareAttack(A, Mode, S, AttackParts, Reason);
  if (!Reason.empty()) {
    Text = std::move(Reason);
    return false;
  }
  TRollParts DefenceParts;
  bool CanDefend = false;
  const int32_t Defence = DefenceValue(D, Mode != amMelee, S, DefenceParts, CanDefend, false);
  // The rules of ResolveAttack: a helpless defender is always hit; one who does not defend still
  // rolls 2k6; a miss may be rerolled for luck; a disarm feint succeeds by a margin of 3 against
  // a defender holding something in the main hand, and deals no damage.
  const bool Disarm = S.Feint == "disarm";
  const int32_t MinMargin = Disarm ? 3 : 1;
  const TInventoryItem* Held = D.ItemInSlot(SlotMainHand);
  // Tested before the helpless case, since even a helpless defender cannot lose a weapon he does
  // not hold.
  if (Disarm && !(Held && Held->Def)) {
    HitChance = 0.0f;
  } else if (S.Helpless || !D.CanAct() || D.Incapacitated) {
    // ResolveAttack counts the defence of a helpless target as 0, so a disarm needs a total of at
    // least 3, which means beating 2.
    HitChance = Disarm ? FixedRollChance(Attack, MinMargin - 1) : 1.0f;
  } else {
    HitChance = static_cast<float>(
        ResolvedAttackChance(Attack, Defence, CanDefend, S.LuckRerollMiss && A.Luck > 0, MinMargin));
  }
  TDamageInfo Dmg;
  DamageInfoOf(A, Mode, Dmg);
  const int64_t Mul = Dmg.Doubled ? 2 : 1;
  // Armour in the same order as in the resolution: doubled, pierced, not below 0.
  auto ArmourAt = [&](int32_t Location) {
    return double(std::max<int64_t>(0, int64_t(D.ArmorValue(Location, Dmg.Type)) * Mul - Dmg.Pierce));
  };
  float E;
  if (S.AimedLocation != 0) {
    E = static_cast<float>(ArmourAt(S.AimedLocation));
  } else {
    double Sum = 0.0;
    // Weighs each location by its chance on 2k6: 1 of 36 for location 2, 6 of 36 for location 7.
    // The weights add up to 1.
    for (int32_t L = 2; L <= 12; ++L) Sum += double(6 - std::abs(L - 7)) * ArmourAt(L) / 36.0;
    E = static_cast<float>(Sum);
  }
  // 3.5 is the mean of the damage die: value 5 against an average armour of 2 gives 6.5. This is
  // the damage of one hit; it includes neither HitChance nor the doubling of a critical.
  AverageDamage = std::max(0.0f, static_cast<float>(Dmg.Value) + 3.5f - E);
  if (Mode == amBurst)
    if (const TItemDef* Def = WeaponDefForMode(A, Mode)) {
      // Takes the rounds chosen for the burst, else the weapon's own burst, else 5 hits as the
      // highest number. Half of it serves as the average, so a highest number of 4 doubles the
      // damage.
      const int32_t K = S.BurstRounds > 0 ? BurstMaxHits(S.BurstRounds) : Def->Burst >= 1 ? BurstMaxHits(Def->Burst) : 5;
      AverageDamage *= static_cast<float>(K) * 0.5f;
    }
  if (Disarm) AverageDamage = 0.0f;
  Text = Format("útok %d = %s", Attack, FormatRollParts(AttackParts));
  Text += '\n';
  Text += Format("obrana %d = %s", Defence, FormatRollParts(DefenceParts));
  Text += '\n';
  // The average shown is that of the armour, or the armour at the aimed location, not that of the
  // damage.
  Text += Format("zranění %d = %s + 1k6 − zbroj (průměr %.1f)", Dmg.Value, FormatRollParts(Dmg.Parts), double(E));
  return true;
}

}  // namespace quillan
