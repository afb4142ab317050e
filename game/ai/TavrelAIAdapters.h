// What the AI asks of its host: the world adapter (positions, movement, cover, sight, the
// environment) and the rules adapter (health, action points, abilities, factions, names). The
// host derives one class from each, implements the abstract operations and may override the
// others.
#pragma once

#include <string>

#include "game/ai/TavrelAICore.h"

namespace tavrel {

class TAIWorld {
 public:
  TAIWorld() = default;
  virtual ~TAIWorld() = default;
  TAIWorld(const TAIWorld&) = delete;
  TAIWorld& operator=(const TAIWorld&) = delete;

  virtual TAITile ActorTile(TAIActor* Actor) = 0;
  // Empties Tiles, then adds every tile reachable for at most Budget action points.
  virtual void ReachableTiles(TAIActor* Actor, float Budget, TAIMobilitySet Mobility, TAIReachableTileList& Tiles) = 0;
  // Cover that Tile gives against attacks from FromTile, 0 .. 1.
  virtual float CoverAt(const TAITile& Tile, const TAITile& FromTile) = 0;
  virtual bool HasLineOfSight(const TAITile& FromTile, const TAITile& ToTile) = 0;
  // Empties Actors, then adds every living actor within Radius of Tile.
  virtual void ActorsNear(const TAITile& Tile, float Radius, TAIActorList& Actors) = 0;
  virtual bool InViewCone(TAIActor* Actor, const TAITile& Tile, float ViewAngle);
  virtual float DangerAt(const TAITile& Tile);
  virtual TAIElementSet HazardElementsAt(const TAITile& Tile);
  virtual bool CanRetreat(TAIActor* Actor, const TAITile& ThreatTile);
  virtual bool IsNight();
  virtual int32_t TimeOfDayMinutes();
  virtual bool FindPlace(const std::string& Name, TAITile& Tile);
};

class TAIRulesAdapter {
 public:
  TAIRulesAdapter() = default;
  virtual ~TAIRulesAdapter() = default;
  TAIRulesAdapter(const TAIRulesAdapter&) = delete;
  TAIRulesAdapter& operator=(const TAIRulesAdapter&) = delete;

  virtual bool IsAlive(TAIActor* Actor) = 0;
  virtual float Health(TAIActor* Actor) = 0;
  virtual float MaxHealth(TAIActor* Actor) = 0;
  virtual float ActionPoints(TAIActor* Actor) = 0;
  virtual float MaxActionPoints(TAIActor* Actor) = 0;
  // Adds every ability the actor has available now.
  virtual void GetAbilities(TAIActor* Actor, TAIAbilityInfoList& Abilities) = 0;
  // The chance 0..1 that the ability succeeds from FromTile on Target; 0 when impossible.
  virtual float CanUseAbility(TAIActor* Actor, const TAITile& FromTile, const TAIAbilityInfo& Ability,
                              TAIActor* Target) = 0;
  virtual float ExpectedEffect(TAIActor* Actor, const TAIAbilityInfo& Ability, TAIActor* Target) = 0;
  virtual std::string FactionOf(TAIActor* Actor) = 0;
  virtual std::string ActorName(TAIActor* Actor) = 0;
  virtual TAIActor* FindActor(const std::string& Name) = 0;
  virtual float LifeFraction(TAIActor* Actor);
  virtual float MoveDistance(const TAITile& FromTile, const TAITile& ToTile);
  virtual float Distance(const TAITile& FromTile, const TAITile& ToTile);
  virtual bool UsesReactionReserve();
  virtual bool CanBeKilled(TAIActor* Actor);
  virtual bool IsMagical(TAIActor* Actor);
  virtual bool IsInvisible(TAIActor* Actor);
  virtual float ThreatFactor(TAIActor* Actor);
  virtual float TargetPriority(TAIActor* Actor);
};

// The default measures, for hosts and benchmarks that want them without an adapter.
float AIDefaultMoveDistance(const TAITile& A, const TAITile& B);
float AIDefaultDistance(const TAITile& A, const TAITile& B);

}  // namespace tavrel
