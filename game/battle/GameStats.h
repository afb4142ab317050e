// What happened in a battle, per unit: attacks and hits by kind, damage dealt and taken, the
// heaviest and the longest hit, criticals, fumbles and jams, luck spent, treatments, cells
// walked, manoeuvres and falls, the enemies the unit put out of the fight and the skill notches
// it gained. The battle owns one TBattleStats; its actions feed it and the result screen reads
// it. Nothing here is saved: a restored battle starts with empty statistics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelStringUtils.h"

namespace quillan {

class TTacticalUnit;
struct TAttackResult;

class TUnitStats : public tavrel::TObject {
 public:
  // Takes the notches the unit's character has now ("id=notches" per notched skill).
  explicit TUnitStats(TTacticalUnit* AUnit);

  // ShotHits / Shots, −1 without a shot.
  float ShootingRate() const;
  // ThrowHits / Throws, −1 without a throw.
  float ThrowingRate() const;
  // The skills whose notches rose since the record was made: "name gain" joined by ", ".
  std::string NotchesText() const;
  // 10 per knock-out, 2 per hit, a quarter per point of damage dealt, 3 per treatment.
  float Score() const;

  TTacticalUnit* Unit = nullptr;  // not owned
  int32_t Shots = 0, ShotHits = 0;
  int32_t RoundsFired = 0, RoundsHit = 0;
  int32_t Throws = 0, ThrowHits = 0;
  int32_t MeleeAttacks = 0, MeleeHits = 0;
  int32_t Wounds = 0;
  int32_t DamageDealt = 0, DamageTaken = 0;
  int32_t BestHit = 0;
  std::string BestHitText;
  float LongestHit = 0;
  int32_t Criticals = 0, Fumbles = 0, Jams = 0;
  int32_t LuckSpent = 0;
  int32_t Treatments = 0;
  int32_t CellsWalked = 0, Manoeuvres = 0, Falls = 0;
  tavrel::TTavrelStringList KnockOuts;
  tavrel::TTavrelStringList NotchesAtStart;
};

class TBattleStats : public tavrel::TObject {
 public:
  // The unit's record, made and appended at its first use.
  TUnitStats& StatsOf(TTacticalUnit* Unit);
  // One resolved attack between two units; Distance in cells.
  void RecordAttack(TTacticalUnit* Attacker, TTacticalUnit* Target, const TAttackResult& Result, float Distance);
  // One victim of an explosion of Source (the thrower may be the victim, or missing).
  void RecordExplosion(TTacticalUnit* Attacker, TTacticalUnit* Victim, int32_t Damage, bool PutOut,
                       const std::string& Source);
  void RecordThrow(TTacticalUnit* Unit, bool Hit);

  std::vector<std::unique_ptr<TUnitStats>> Units;

 private:
  // Entry into the KnockOuts of Victor, once per victim of the battle: a victim knocked out and
  // then killed, by the same unit or another, keeps its first entry.
  void AddKnockOut(TUnitStats& Victor, const TTacticalUnit* Victim, const std::string& Entry);

  std::vector<const TTacticalUnit*> FPutOut;  // the victims of all KnockOuts, not owned
};

}  // namespace quillan
