// The AI's world and rules adapters over a battle.
#include "game/battle/GameAIBridge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/battle/GameBattle.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekDice.h"
#include "math/TavrelReproducibleMath.h"
#include "transform/TavrelTransform.h"

namespace quillan {

using namespace tavrel;

namespace {

// Answers the AI's questions about a running battle: where units stand, where they can go and what
// they see, and what they can do with which chance and effect. Each query finds the unit behind
// the actor anew, and an actor without a unit gets a neutral answer instead of an error.
// GetAbilities offers abilities under text ids, which CanUseAbility and ExpectedEffect compare
// again, so an id must be known in all three places. Ability infos carry no weapon or spell, so
// those are looked up once more when an ability is rated.
TAIAbilityInfo MakeAbility(const char* Id, float MinRange, float MaxRange, float Cost, bool Friendly, float Radius) {
  TAIAbilityInfo Info;
  Info.Id = Id;
  Info.MinRange = MinRange;
  Info.MaxRange = MaxRange;
  Info.Cost = Cost;
  Info.Support = Friendly;
  Info.Radius = Radius;
  return Info;
}

// The cover kind of a neighbour of the tile as a value: 1.0 full, 0.5 partial, 0 none (or a
// neighbour beyond any map).
float SideCover(const TGridMap& Map, const TAITile& Tile, int32_t SX, int32_t SY) {
  // Added in 64 bits, so that a tile at the edge of the 32-bit range cannot overflow before the
  // bounds test.
  const int64_t X = int64_t(Tile.X) + SX, Y = int64_t(Tile.Y) + SY;
  if (X < 0 || Y < 0 || X >= Map.Width || Y >= Map.Height) return 0;
  const int32_t K = Map.CoverKindAt(static_cast<int32_t>(X), static_cast<int32_t>(Y), Tile.Z);
  return K == 2 ? 1.0f : K == 1 ? 0.5f : 0.0f;
}

// Gives -1, 0 or 1: -7 becomes -1. It turns an offset into a step to a neighbouring tile.
int32_t SignOf(int64_t V) { return (V > 0) - (V < 0); }

// Floors are ignored: two tiles above each other have the distance of the same cell.
float TileDistance(const TAITile& A, const TAITile& B) { return CellDistance(A.X, A.Y, B.X, B.Y); }

}  // namespace

TAITile UnitTile(const TTacticalUnit& Unit) { return MakeAITile(Unit.X, Unit.Y, Unit.Floor); }

// ---------------------------------------------------------------------------------------------
// World

TTacticalUnit* TQuillanAIWorld::UnitOf(TAIActor* Actor) const { return Battle ? Battle->UnitByActor(Actor) : nullptr; }

TAITile TQuillanAIWorld::ActorTile(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  // An actor without a unit is placed far outside any map, whose coordinates start at 0, so it is
  // not mistaken for one standing on a real tile.
  return U ? UnitTile(*U) : MakeAITile(-1000, -1000, 0);
}

void TQuillanAIWorld::ReachableTiles(TAIActor* Actor, float MaxAbp, TAIMobilitySet, TAIReachableTileList& Tiles) {
  Tiles.clear();
  TTacticalUnit* U = UnitOf(Actor);
  if (!U || !Battle->Grid) return;
  const int32_t C = Battle->CellsPerAbp(U);
  // C is the divisor below, so a unit that cannot cover a single cell per point gets an empty
  // list.
  if (C < 1) return;
  const double Whole = std::trunc(static_cast<double>(MaxAbp));
  // Only whole points buy movement: 2.7 points at 4 cells each give a budget of 8. The product is
  // limited in double because a cast beyond int32_t would be undefined; zero, negative and NaN
  // input give 0.
  const double Budget = Whole > 0 ? std::min(Whole * C, double(std::numeric_limits<int32_t>::max())) : 0.0;
  // The costs land in the grid and are read back below, so a later call for another unit replaces
  // them.
  Battle->ComputeMoveCostsFrom(U->X, U->Y, U->Floor, static_cast<int32_t>(Budget));
  const TGridMap& M = *Battle->Grid;
  for (int32_t F = 0; F < M.Floors; ++F)
    for (int32_t Y = 0; Y < M.Height; ++Y)
      for (int32_t X = 0; X < M.Width; ++X) {
        const int32_t Cost = M.MoveCostAt(X, Y, F);
        if (Cost < 1) continue;
        // Costs in cells are rounded up to whole points: with C = 4, a cost of 5 gives (5 + 3) / 4
        // = 2. The 64-bit sum keeps a large cost from overflowing.
        Tiles.push_back({MakeAITile(X, Y, F), static_cast<float>((int64_t(Cost) + C - 1) / C)});
      }
}

float TQuillanAIWorld::CoverAt(const TAITile& Tile, const TAITile& Threat) {
  // A threat in the same column of tiles has no direction, so no side can give cover, even from
  // another floor.
  if (Threat.X == Tile.X && Threat.Y == Tile.Y) return 0;
  if (!Battle || !Battle->Grid) return 0;
  const TGridMap& M = *Battle->Grid;
  const int32_t DX = SignOf(int64_t(Threat.X) - Tile.X), DY = SignOf(int64_t(Threat.Y) - Tile.Y);
  // On a straight line only the neighbour facing the threat counts. Only signs are used, so a
  // threat at offset (5, 1) is already treated as diagonal.
  if (DX == 0 || DY == 0) return SideCover(M, Tile, DX, DY);
  const float Orthogonal = std::max(SideCover(M, Tile, 0, DY), SideCover(M, Tile, DX, 0));
  // Against a diagonal threat cover is weaker: full cover on a straight side gives 0.75 and full
  // cover at the corner 0.5. Partial cover on a side with full cover at the corner gives
  // max(0.375, 0.5) = 0.5.
  return std::max(0.75f * Orthogonal, 0.5f * SideCover(M, Tile, DX, DY));
}

bool TQuillanAIWorld::HasLineOfSight(const TAITile& From, const TAITile& To) {
  if (!Battle || !Battle->Grid) return false;
  // The look goes from 1.5 above the floor of one tile to 1.0 above the other, so the result can
  // differ when the tiles are swapped.
  const TVector3 Eye = GridToWorld(From.X, From.Y, From.Z) + TVector3{0, 1.5f, 0};
  const TVector3 Target = GridToWorld(To.X, To.Y, To.Z) + TVector3{0, 1.0f, 0};
  return Battle->Grid->VisibleFraction(Eye, Target, MakeGridPoint(From.X, From.Y, From.Z),
                                       MakeGridPoint(To.X, To.Y, To.Z), true) > 0;
}

void TQuillanAIWorld::ActorsNear(const TAITile& Tile, float Radius, TAIActorList& Actors) {
  Actors.clear();
  if (!Battle) return;
  // Distance is measured on the plane, so units on other floors are included. Dead units and units
  // without a root are left out; a unit standing on Tile itself is included.
  for (const auto& U : Battle->Units)
    if (U->IsAlive() && U->Root() && CellDistance(U->X, U->Y, Tile.X, Tile.Y) <= Radius) Actors.push_back(U->Root());
}

bool TQuillanAIWorld::InViewCone(TAIActor* Actor, const TAITile& Tile, float Angle) {
  const TTacticalUnit* U = UnitOf(Actor);
  if (!U) return false;
  const float DX = static_cast<float>(int64_t(Tile.X) - U->X), DY = static_cast<float>(int64_t(Tile.Y) - U->Y);
  const float Length = std::sqrt(DX * DX + DY * DY);
  // Tile offsets are whole numbers, so this catches just the unit's own cell. It is seen whatever
  // the facing, and the division below never has a zero length.
  if (Length <= 0.5f) return true;
  const TVector2 F = U->FacingVector();
  const float Limit =
      static_cast<float>(ReproducibleCos(static_cast<double>(Angle * 0.5f * static_cast<float>(M_PI / 180.0))));
  // Compares cosines, which requires a facing vector of length 1. An Angle of 90 gives a limit of
  // about 0.707: straight ahead scores 1 and passes, sideways scores 0 and fails. The small margin
  // keeps tiles exactly on the edge of the cone inside.
  return Limit - 0.0001f <= (DX * F.X + DY * F.Y) / Length;
}

bool TQuillanAIWorld::CanRetreat(TAIActor* Actor, const TAITile& Threat) {
  const float D0 = TileDistance(ActorTile(Actor), Threat);
  // Looks at what 6 points can reach, whatever the unit has left. One tile at least 2 further from
  // the threat is enough: from a distance of 3 it must be 5 or more. An unknown actor reaches
  // nothing and gives false.
  ReachableTiles(Actor, 6.0f, {}, FRetreat);
  return std::any_of(FRetreat.begin(), FRetreat.end(),
                     [&](const TAIReachableTile& T) { return TileDistance(T.Tile, Threat) >= D0 + 2.0f; });
}

bool TQuillanAIWorld::FindPlace(const std::string& Name, TAITile& Tile) {
  int32_t X, Y, F;
  if (Battle && Battle->Grid && Battle->Grid->FindPlace(Name, X, Y, F)) {
    Tile = MakeAITile(X, Y, F);
    return true;
  }
  // Tile is overwritten on failure too, with a tile that can be a real one, so callers must go by
  // the returned value.
  Tile = MakeAITile(0, 0, 0);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Rules

TTacticalUnit* TQuillanAIRules::UnitOf(TAIActor* Actor) const { return Battle ? Battle->UnitByActor(Actor) : nullptr; }

bool TQuillanAIRules::IsAlive(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  return U && U->IsAlive();
}

float TQuillanAIRules::Health(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  return U ? static_cast<float>(U->Health) : 0.0f;
}

float TQuillanAIRules::MaxHealth(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  // The fallback is 1 and not 0, so a health ratio for an unknown actor comes out as 0 / 1 without
  // a division by zero.
  return U ? static_cast<float>(U->MaxHealth) : 1.0f;
}

float TQuillanAIRules::ActionPoints(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  return U ? static_cast<float>(U->Ap) : 0.0f;
}

float TQuillanAIRules::MaxActionPoints(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  return U ? static_cast<float>(U->MaxAp) : 1.0f;
}

void TQuillanAIRules::GetAbilities(TAIActor* Actor, TAIAbilityInfoList& Abilities) {
  Abilities.clear();
  const TTacticalUnit* U = UnitOf(Actor);
  // Civilians, the dead and units without a character get an empty list, so the AI finds nothing
  // for them to use.
  if (!U || !U->IsAlive() || !U->Character || U->IsCivilian) return;
  const TCharacter& C = *U->Character;
  const float Reach = static_cast<float>(MeleeReach(C)) + 0.5f;
  const float MeleeCost = static_cast<float>(AttackAbpCost(C, amMelee));
  // Animals have the kick alone; it uses the reach and cost of a melee attack.
  if (U->IsAnimal) {
    Abilities.push_back(MakeAbility("kick", 0, Reach, MeleeCost, false, 0));
    return;
  }
  if (const int32_t Mode = Battle->ShootModeFor(U); Mode != 0) {
    const auto M = static_cast<TAttackMode>(Mode);
    const TItemDef* Def = WeaponDefForMode(C, M);
    const TInventoryItem* Weapon = WeaponForMode(C, M);
    // A ranged weapon needs matching ammunition on the character, while the other modes need
    // rounds loaded in the weapon.
    const bool Ready = M == amRanged ? Weapon && C.FindAmmoFor(Weapon) : Weapon && Weapon->Rounds > 0;
    if (Def && Ready) {
      const float Range = WeaponMaxRange(C, Def);
      Abilities.push_back(MakeAbility("shoot", 0, Range, static_cast<float>(AttackAbpCost(C, M)), false, 0));
      // Burst is offered only inside the ready branch, so a weapon without ammunition offers
      // neither kind of shot.
      if (AvailableAttackModes(C).Contains(amBurst))
        Abilities.push_back(MakeAbility("burst", 0, Range, static_cast<float>(AttackAbpCost(C, amBurst)), false, 0));
    }
  }
  Abilities.push_back(MakeAbility("melee", 0, Reach, MeleeCost, false, 0));
  if (const TInventoryItem* G = TBattle::FindGrenade(*U))
    Abilities.push_back(MakeAbility("grenade", 2.0f, WeaponRange(C, G->Def), static_cast<float>(G->Def->Abp), false,
                                    G->Def->AreaRadius()));
  // The cost is at least 1, so an item defined with 0 does not become a free action. A range of
  // 1.5 keeps healing to close distance.
  if (const TInventoryItem* H = TBattle::FindHealingItem(*U))
    Abilities.push_back(MakeAbility("medkit", 0, 1.5f, static_cast<float>(std::max(H->Def->Abp, 1)), true, 0));
  if (const TSpellDef* S = TBattle::BestAttackSpell(*U, false))
    Abilities.push_back(
        MakeAbility("spell", 0, SpellRange(C, *S), static_cast<float>(SpellAbpCost(C, *S)), false, 0));
  if (const TSpellDef* S = TBattle::BestAttackSpell(*U, true))
    Abilities.push_back(MakeAbility("spell_area", 2.0f, SpellRange(C, *S), static_cast<float>(SpellAbpCost(C, *S)),
                                    false, SpellRadius(*S)));
  // A healing spell with a shorter range is raised to 1.5, the same as the medkit.
  if (const TSpellDef* S = TBattle::FindHealingSpell(*U))
    Abilities.push_back(MakeAbility("spell_heal", 0, std::max(SpellRange(C, *S), 1.5f),
                                    static_cast<float>(SpellAbpCost(C, *S)), true, 0));
}

float TQuillanAIRules::CanUseAbility(TAIActor* Actor, const TAITile& From, const TAIAbilityInfo& Ability,
                                     TAIActor* Target) {
  const TTacticalUnit* U = UnitOf(Actor);
  const TTacticalUnit* T = UnitOf(Target);
  // A found unit implies that Battle is set, so only the grid needs its own test. The result is a
  // chance, with 0 for an ability that cannot be used.
  if (!U || !T || !U->Character || !T->Character || !Battle->Grid) return 0;
  const std::string& Id = Ability.Id;
  const auto Estimate = [&](int32_t Mode) {
    float Chance, Damage;
    // Estimated from the tile From and not from the unit's own, so the AI can rate a place before
    // moving there.
    return Battle->EstimateAttackFrom(U, From.X, From.Y, From.Z, T, static_cast<TAttackMode>(Mode), Chance, Damage)
               ? Chance
               : 0.0f;
  };
  const auto LineOfFire = [&] {
    return Battle->Grid->HasLineOfFire(From.X, From.Y, From.Z, 1.5f, T->X, T->Y, T->Floor, 1.0f);
  };
  if (Id == "shoot") {
    const int32_t Mode = Battle->ShootModeFor(U);
    return Mode != 0 ? Estimate(Mode) : 0.0f;
  }
  if (Id == "burst") return Estimate(amBurst);
  if (Id == "melee" || Id == "kick") return Estimate(amMelee);
  // Grenades have a fixed chance; only a blocked line of fire reduces it to 0.
  if (Id == "grenade") return LineOfFire() ? 0.9f : 0.0f;
  if (Id == "spell_area") {
    const TSpellDef* S = TBattle::BestAttackSpell(*U, true);
    // An area spell depends on casting alone. The single-target spell below also multiplies by the
    // chance to affect the target: 0.8 and 0.5 give 0.4.
    return S && LineOfFire() ? SpellCastChance(*U->Character, *S) : 0.0f;
  }
  if (Id == "spell") {
    const TSpellDef* S = TBattle::BestAttackSpell(*U, false);
    if (!S || !LineOfFire()) return 0;
    return SpellCastChance(*U->Character, *S) * SpellEffectChance(*U->Character, T->Character.get(), *S);
  }
  // Healing does not miss and is not tested for a line of fire.
  if (Id == "medkit" || Id == "spell_heal") return 1.0f;
  return 0;
}

float TQuillanAIRules::ExpectedEffect(TAIActor* Actor, const TAIAbilityInfo& Ability, TAIActor* Target) {
  const TTacticalUnit* U = UnitOf(Actor);
  const TTacticalUnit* T = UnitOf(Target);
  if (!U || !T || !U->Character || !T->Character) return 0;
  const std::string& Id = Ability.Id;
  const auto Damage = [&](int32_t X, int32_t Y, int32_t F, TAttackMode Mode) {
    float Chance, Average;
    return Battle->EstimateAttackFrom(U, X, Y, F, T, Mode, Chance, Average) ? Average : 0.0f;
  };
  // Bounds healing below, so treating a unit at full health has an effect of 0. The subtraction is
  // made in 64 bits and never goes below 0.
  const float Missing = static_cast<float>(std::max<int64_t>(int64_t(T->MaxHealth) - T->Health, 0));
  if (Id == "shoot") {
    const int32_t Mode = Battle->ShootModeFor(U);
    return Mode != 0 ? Damage(U->X, U->Y, U->Floor, static_cast<TAttackMode>(Mode)) : 0.0f;
  }
  if (Id == "burst") return Damage(U->X, U->Y, U->Floor, amBurst);
  // Melee is estimated from the target's own tile, so an attacker still far away gets the damage
  // it would do once it is there.
  if (Id == "melee" || Id == "kick") return Damage(T->X, T->Y, T->Floor, amMelee);
  if (Id == "grenade") {
    const TInventoryItem* G = TBattle::FindGrenade(*U);
    return G ? DiceAverage(G->Def->AreaDamageDice()) * 0.8f : 0.0f;
  }
  if (Id == "spell" || Id == "spell_area") {
    const TSpellDef* S = TBattle::BestAttackSpell(*U, Id == "spell_area");
    // The average of one missile times their number, which is 1 when the spell names none: 3.5
    // with 3 missiles gives 10.5.
    return S ? DiceAverage(S->CombatText("dice", "")) * static_cast<float>(S->CombatInt("missiles", 1)) : 0.0f;
  }
  // Skill level 3 heals 5, but a target missing 4 gets 4. The amount is at least 1 before that
  // limit, even with a very low skill.
  if (Id == "medkit")
    return std::min(static_cast<float>(std::max<int64_t>(1, int64_t(U->Character->SkillLevel("leceni")) + 2)), Missing);
  if (Id == "spell_heal") return std::min(Missing, 7.0f);
  return 0;
}

std::string TQuillanAIRules::FactionOf(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  return U ? U->Faction : std::string();
}

std::string TQuillanAIRules::ActorName(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  return U ? U->Name : std::string();
}

TAIActor* TQuillanAIRules::FindActor(const std::string& Name) {
  // The counterpart of ActorName: saved states refer to actors by this name, so units need
  // distinct names to be restored correctly.
  const TTacticalUnit* U = Battle ? Battle->UnitByName(Name) : nullptr;
  return U ? U->Root() : nullptr;
}

float TQuillanAIRules::ThreatFactor(TAIActor* Actor) {
  const TTacticalUnit* U = UnitOf(Actor);
  // Animals count as a smaller threat; an unknown actor gets the ordinary factor of 1.
  return U && U->IsAnimal ? 0.8f : 1.0f;
}

}  // namespace quillan
