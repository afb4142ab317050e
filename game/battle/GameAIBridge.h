// The AI's two host interfaces over a battle: the world (where units stand, what they can reach,
// the cover of a cell, lines of sight, who stands near) and the rules (life, action points, the
// abilities of a unit with their chances and effects, factions and names). An AI actor is the
// root transform of a tactical unit; an actor without unit is answered as each operation says.
#pragma once

#include <string>

#include "game/ai/TavrelAIAdapters.h"

namespace quillan {

class TBattle;
class TTacticalUnit;

// The tile of the unit's cell: column, row, floor.
tavrel::TAITile UnitTile(const TTacticalUnit& Unit);

class TQuillanAIWorld : public tavrel::TAIWorld {
 public:
  explicit TQuillanAIWorld(TBattle* ABattle) : Battle(ABattle) {}

  // (-1000, -1000, 0) without unit.
  tavrel::TAITile ActorTile(tavrel::TAIActor* Actor) override;
  // The cells the unit reaches with at most MaxAbp whole action points, each with the ABP it
  // costs; the unit's own cell is not listed. Replaces the map's movement result.
  void ReachableTiles(tavrel::TAIActor* Actor, float MaxAbp, tavrel::TAIMobilitySet Mobility,
                      tavrel::TAIReachableTileList& Tiles) override;
  // 1.0 behind full cover toward the threat, 0.5 behind partial cover, 0.75 × the better of the
  // two sides toward a diagonal threat (or half the diagonal's cover when that is more).
  float CoverAt(const tavrel::TAITile& Tile, const tavrel::TAITile& Threat) override;
  bool HasLineOfSight(const tavrel::TAITile& From, const tavrel::TAITile& To) override;
  // The actors of the living units within Radius cells (columns and rows), in unit order.
  void ActorsNear(const tavrel::TAITile& Tile, float Radius, tavrel::TAIActorList& Actors) override;
  bool InViewCone(tavrel::TAIActor* Actor, const tavrel::TAITile& Tile, float Angle) override;
  // Some cell within 6 ABP lies at least 2 cells further from the threat than the unit.
  bool CanRetreat(tavrel::TAIActor* Actor, const tavrel::TAITile& Threat) override;
  bool FindPlace(const std::string& Name, tavrel::TAITile& Tile) override;

  TTacticalUnit* UnitOf(tavrel::TAIActor* Actor) const;

  TBattle* Battle;  // not owned

 private:
  tavrel::TAIReachableTileList FRetreat;
};

class TQuillanAIRules : public tavrel::TAIRulesAdapter {
 public:
  explicit TQuillanAIRules(TBattle* ABattle) : Battle(ABattle) {}

  bool IsAlive(tavrel::TAIActor* Actor) override;
  float Health(tavrel::TAIActor* Actor) override;
  float MaxHealth(tavrel::TAIActor* Actor) override;
  float ActionPoints(tavrel::TAIActor* Actor) override;
  float MaxActionPoints(tavrel::TAIActor* Actor) override;
  // "shoot" (and "burst"), "melee", "grenade", "medkit", "spell", "spell_area", "spell_heal";
  // an animal only "kick"; nothing for a civilian, a dead unit or one without a character.
  void GetAbilities(tavrel::TAIActor* Actor, tavrel::TAIAbilityInfoList& Abilities) override;
  float CanUseAbility(tavrel::TAIActor* Actor, const tavrel::TAITile& From, const tavrel::TAIAbilityInfo& Ability,
                      tavrel::TAIActor* Target) override;
  float ExpectedEffect(tavrel::TAIActor* Actor, const tavrel::TAIAbilityInfo& Ability,
                       tavrel::TAIActor* Target) override;
  std::string FactionOf(tavrel::TAIActor* Actor) override;
  std::string ActorName(tavrel::TAIActor* Actor) override;
  // The first unit of that exact name, dead or alive.
  tavrel::TAIActor* FindActor(const std::string& Name) override;
  float ThreatFactor(tavrel::TAIActor* Actor) override;

  TTacticalUnit* UnitOf(tavrel::TAIActor* Actor) const;

  TBattle* Battle;  // not owned
};

}  // namespace quillan
