/*
 * Keeps the running tallies of a battle and turns them into the figures shown afterwards. The
 * Record methods look up or create the records of the units involved through StatsOf, then raise
 * counters that saturate instead of wrapping. Knock-outs pass through AddKnockOut, whose
 * battle-wide list of victims lets a unit count once. The rates, the score and the notch text are
 * computed from the counters on demand, so they can be read at any moment of the battle.
 */
#include "game/battle/GameStats.h"

#include <algorithm>
#include <limits>

#include "base/TavrelFormat.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {

using namespace tavrel;

namespace {

// A counter plus an amount, kept within 32 bits.
void StatAdd(int32_t& Counter, int64_t Amount) {
  // The sum is made in 64 bits, so it can't overflow before the clamp: 2147483647 plus 1 stays
  // 2147483647.
  Counter = static_cast<int32_t>(std::clamp<int64_t>(int64_t(Counter) + Amount, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

// 3 hits in 4 tries give 0.75; the −1 keeps "never tried" apart from "never hit", which is 0.
float StatRate(int32_t Hits, int32_t Tries) { return Tries == 0 ? -1.0f : static_cast<float>(double(Hits) / Tries); }

}  // namespace

TUnitStats::TUnitStats(TTacticalUnit* AUnit) : Unit(AUnit) {
  if (!Unit || !Unit->Character) return;
  for (const std::string& Id : Unit->Character->NotchedSkillIds())
    NotchesAtStart.Add(Id + "=" + std::to_string(Unit->Character->Notches(Id)));
}

float TUnitStats::ShootingRate() const { return StatRate(ShotHits, Shots); }
float TUnitStats::ThrowingRate() const { return StatRate(ThrowHits, Throws); }

std::string TUnitStats::NotchesText() const {
  std::string R;
  if (!Unit || !Unit->Character) return R;
  const TCharacter& C = *Unit->Character;
  const TDorvekDB* Db = DorvekDB();
  // Goes over the skills notched now. One absent from the starting list counts from 0; "id=2" at
  // the start and 5 now gives a gain of 3.
  for (const std::string& Id : C.NotchedSkillIds()) {
    const int32_t AtStart = StrToIntDef(NotchesAtStart.Values(Id), 0);
    const int64_t Gain = int64_t(C.Notches(Id)) - AtStart;
    if (Gain <= 0) continue;
    if (!R.empty()) R += ", ";
    // Without a database, or for an id it doesn't know, the id itself stands in for the name.
    const TSkillDef* Skill = Db ? Db->FindSkill(Id) : nullptr;
    R += Format("%s %d", Skill ? Skill->Name : Id, Gain);
  }
  return R;
}

float TUnitStats::Score() const {
  // 2 knock-outs, 5 hits, 40 damage and 1 treatment score 20 + 10 + 10 + 3 = 43.
  const double S = 10.0 * KnockOuts.Count() + 2.0 * (double(ShotHits) + ThrowHits + MeleeHits) +
                   0.25 * DamageDealt + 3.0 * Treatments;
  return static_cast<float>(S);
}

TUnitStats& TBattleStats::StatsOf(TTacticalUnit* Unit) {
  for (const auto& S : Units)
    if (S->Unit == Unit) return *S;
  // Records live on the heap, so a reference returned earlier stays valid when the vector grows;
  // RecordAttack holds two at once.
  Units.push_back(std::make_unique<TUnitStats>(Unit));
  return *Units.back();
}

void TBattleStats::AddKnockOut(TUnitStats& Victor, const TTacticalUnit* Victim, const std::string& Entry) {
  if (std::find(FPutOut.begin(), FPutOut.end(), Victim) != FPutOut.end()) return;
  FPutOut.push_back(Victim);
  Victor.KnockOuts.Add(Entry);
}

void TBattleStats::RecordAttack(TTacticalUnit* Attacker, TTacticalUnit* Target, const TAttackResult& Result,
                                float Distance) {
  if (!Attacker || !Target || !Result.Done) return;
  TUnitStats& A = StatsOf(Attacker);
  TUnitStats& T = StatsOf(Target);
  const char* Word;
  switch (Result.Mode) {
    case amMelee:
      StatAdd(A.MeleeAttacks, 1);
      if (Result.Hit) StatAdd(A.MeleeHits, 1);
      Word = "nablízko";
      break;
    case amThrown:
      StatAdd(A.Throws, 1);
      if (Result.Hit) StatAdd(A.ThrowHits, 1);
      Word = "hod";
      break;
    // Any mode other than melee and thrown counts as shooting, with at least one round fired.
    default:
      StatAdd(A.Shots, 1);
      if (Result.Hit) StatAdd(A.ShotHits, 1);
      StatAdd(A.RoundsFired, std::max(Result.RoundsFired, 1));
      StatAdd(A.RoundsHit, Result.HitCount);
      Word = "střelba";
      break;
  }
  if (Result.Critical) StatAdd(A.Criticals, 1);
  if (Result.CriticalFailure) StatAdd(A.Fumbles, 1);
  if (Result.Jammed) StatAdd(A.Jams, 1);
  StatAdd(A.LuckSpent, Result.LuckUsed);

  // A hit without damage stays a hit but makes no wound, no best hit and no longest hit.
  const int32_t Wound = Result.TotalDamage;
  if (Result.Hit && Wound > 0) {
    StatAdd(A.Wounds, 1);
    StatAdd(A.DamageDealt, Wound);
    StatAdd(T.DamageTaken, Wound);
    if (Wound > A.BestHit) {
      A.BestHit = Wound;
      A.BestHitText = Format("%s → %s, %s", Attacker->DisplayName(), Target->DisplayName(), Result.WeaponName);
    }
    if (Distance > A.LongestHit) A.LongestHit = Distance;
  }
  // Stands outside the damage test, so a target put out without a wound is still credited.
  if (Result.TargetDead || Result.TargetIncapacitated)
    AddKnockOut(A, Target, Format("%s – %s (%s)", Target->DisplayName(), Word, Result.WeaponName));
}

void TBattleStats::RecordExplosion(TTacticalUnit* Attacker, TTacticalUnit* Victim, int32_t Damage, bool PutOut,
                                   const std::string& Source) {
  if (!Victim) return;
  // Damage taken is booked before the attacker is looked at: a unit caught in its own blast
  // suffers it, yet earns no wound, damage or knock-out.
  StatAdd(StatsOf(Victim).DamageTaken, Damage);
  if (!Attacker || Attacker == Victim) return;
  TUnitStats& A = StatsOf(Attacker);
  if (Damage > 0) {
    StatAdd(A.Wounds, 1);
    StatAdd(A.DamageDealt, Damage);
    if (Damage > A.BestHit) {
      A.BestHit = Damage;
      A.BestHitText = Format("%s → %s, %s", Attacker->DisplayName(), Victim->DisplayName(), Source);
    }
  }
  if (PutOut) AddKnockOut(A, Victim, Format("%s – výbuch (%s)", Victim->DisplayName(), Source));
}

void TBattleStats::RecordThrow(TTacticalUnit* Unit, bool Hit) {
  if (!Unit) return;
  TUnitStats& S = StatsOf(Unit);
  StatAdd(S.Throws, 1);
  if (Hit) StatAdd(S.ThrowHits, 1);
}

}  // namespace quillan
