// The battle controller: one object per battle that holds every unit, the teams, the phase
// (set-up, exploration, combat, ended), the rounds and the turn order, the selection and the
// player's pending action, the fog-of-war settings, the object layer and the statistics.
//
// The battle knows no view: it reports through its callbacks, which the battle view and the AI
// controller install. Every roll comes from a generator that NewRandom makes from a text naming
// the action, the battle's seed and a rising counter, so the same seed and the same actions give
// the same battle. Everything runs on the main thread; the callbacks run synchronously inside the
// operation that raises them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelStringUtils.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameStats.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekDice.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelTransform;
}

namespace quillan {

class TSpellDef;
class TBattle;

// -- portraits (shared with the views)

// The portrait ids of a race and gender: the names without extension of the files
// Race + "_" + Gender + "_*.png" in "tavrel-data:/images/portraits/", sorted by URL.
std::vector<std::string> FindPortraitUrl(const std::string& Race, const std::string& Gender);
// "tavrel-data:/images/portraits/" + Id + ".png"; empty for an empty id.
std::string PortraitUrl(const std::string& Id);

// -- tables of the set-up

// The archetypes and races of random characters in an era (0..3; another era takes era 0's).
const std::vector<std::string_view>& ArchetypesForEra(int32_t Era);
const std::vector<std::string_view>& RacesForEra(int32_t Era);

// One animal kind's character: its natural weapon, strength and agility bases, life base and
// the number of six-sided dice added to the life.
struct TAnimalTemplate {
  std::string_view Kind, Weapon;
  int32_t Strength, Agility, Life, Dice;
};
inline constexpr std::array<TAnimalTemplate, 12> AnimalTemplates = {{
    {"deer", "kopyto", 5, 9, 10, 3},
    {"stag", "kopyto", 7, 9, 12, 3},
    {"wolf", "tesaky", 6, 10, 8, 3},
    {"fox", "tesaky", 3, 11, 4, 2},
    {"husky", "tesaky", 5, 9, 6, 3},
    {"shiba", "tesaky", 3, 9, 4, 2},
    {"donkey", "kopyto", 8, 6, 14, 3},
    {"alpaca", "kopyto", 6, 7, 12, 3},
    {"bull", "kopyto", 13, 5, 24, 3},
    {"cow", "kopyto", 10, 4, 20, 3},
    {"horse", "kopyto", 11, 8, 20, 3},
    {"horse_white", "kopyto", 11, 8, 20, 3},
}};
// The herds of team 7: the battle's seed mod 6 picks the herd, the unit's ordinal the member.
inline constexpr std::array<std::array<std::string_view, 4>, 6> AnimalHerds = {{
    {"stag", "deer", "deer", "deer"},
    {"horse", "horse_white", "horse", "horse_white"},
    {"bull", "cow", "cow", "cow"},
    {"donkey", "alpaca", "donkey", "alpaca"},
    {"husky", "shiba", "husky", "shiba"},
    {"fox", "fox", "fox", "fox"},
}};

// A new animal character of the last template of that kind (the deer's for an unknown kind).
std::unique_ptr<TCharacter> CreateAnimalCharacter(const std::string& Name, TDorvekRandom& Rng,
                                                  const std::string& Kind);

// -- texts of the unit descriptions

// The directions 0..7 as shown to the player.
inline constexpr std::array<std::string_view, 8> DirectionNames = {"J", "JZ", "Z", "SZ", "S", "SV", "V", "JV"};
inline constexpr std::array<std::string_view, 3> CoverLevelNames = {"žádné", "částečné", "plné"};
// A unit's ABP as shown in exploration, where no pool limits it.
inline constexpr std::string_view ExplorationAbpText = "průzkum – bez omezení";

// The messages' phrase of each equipment slot 0..8 ("do batohu" ...).
inline constexpr std::array<std::string_view, 9> SlotPhrases = {
    "do batohu", "do ruky", "do druhé ruky", "jako zbroj", "na hlavu", "na ruce", "na nohy", "jako střelnou zbraň",
    "na opasek"};
// The slot the inventory panel equips an item in; 0 (the pack) for none and for what has no place.
int32_t DefaultSlotForItem(const TInventoryItem* Item);
// The attack modes 0..4 as the previews name them.
inline constexpr std::array<std::string_view, 5> AttackModeNames = {"zblízka", "střelba", "hod", "střelba", "dávka"};
// How loud an attack of a mode is, for the noise it makes.
float AttackLoudness(TAttackMode Mode);

// The direction with the widest free view around the unit, and the free cells in one direction.
int32_t MostOpenDirection(const TGridMap& Map, const TTacticalUnit& Unit);
int32_t FreeRun(const TGridMap& Map, const TTacticalUnit& Unit, int32_t Direction);

// -- callbacks

using TBattleEvent = tavrel::TDelegate<void(TBattle* Battle)>;
using TBattleTextEvent = tavrel::TDelegate<void(const std::string& Text)>;
using TBattleEffectEvent = tavrel::TDelegate<void(int32_t Kind, const tavrel::TVector3& From,
                                                  const tavrel::TVector3& To, int32_t Style, int32_t Count)>;
using TBattleUnitPairEvent = tavrel::TDelegate<void(TTacticalUnit* A, TTacticalUnit* B)>;
using TBattleNoiseEvent =
    tavrel::TDelegate<void(int32_t X, int32_t Y, int32_t Floor, float Loudness, TTacticalUnit* Source)>;
using TBattleUnitEvent = tavrel::TDelegate<void(TTacticalUnit* Unit)>;
using TBattleObjectEvent = tavrel::TDelegate<void(TMapObject* Object)>;

// Units of the battle that another list refers to (not owned).
using TUnitRefs = std::vector<TTacticalUnit*>;

inline constexpr int32_t MaxTeam = 9;
// The pool every unit of the viewing team gets before each action in exploration.
inline constexpr int32_t ExplorationAbp = 60;
// Rounds in a row in which nobody got the turn, after which no further round starts.
inline constexpr int32_t MaxRoundsWithoutTurn = 100;

class TBattle : public tavrel::TObject {
 public:
  // Takes the map (not owned): its occupancy hook, the battle's step costs, ActiveGridMap.
  explicit TBattle(TGridMap* Map);
  // Leaves the map without the hook (and ActiveGridMap cleared when it is this map).
  ~TBattle() override;
  TBattle(const TBattle&) = delete;
  TBattle& operator=(const TBattle&) = delete;

  // -- services (GameBattle.cpp)

  // A battle line: the program log under "Battle" (unless QuietLog), then OnMessage.
  void Log(const std::string& Text);
  // A battle made only to be checked (the trial restore before a load) tells the log nothing.
  bool QuietLog = false;
  // A rules breakdown: LastRulesText, OnRulesText, every non-empty line under "Dorvek".
  void LogRoll(const std::string& Text);
  // What an action spent, for the end of its message: " (−2 ABP)", with Left " (−2 ABP, zbývá 4)";
  // nothing in exploration, where no pool limits the unit (it is filled before every order).
  std::string SpentAbpText(int32_t Spent, std::optional<int32_t> Left = std::nullopt) const;
  void NotifyChanged();
  // The generator of one action, seeded from the name, the tag, the counter and the seed.
  TDorvekRandom NewRandom(std::string_view Name, std::string_view Tag);
  // The generator NewRandom makes when the counter has reached Counter (it raises the counter
  // first), without raising it.
  TDorvekRandom RandomFor(std::string_view Name, std::string_view Tag, int32_t Counter) const;
  static std::string TeamName(int32_t Team);
  static std::string FactionId(int32_t Team);
  static tavrel::TTavrelColor TeamColor(int32_t Team);
  void SetFogOfWar(bool On);
  void SetWinner(int32_t Team) { Winner = Team; }
  void SetLighting(int32_t Darkness, const std::vector<tavrel::TVector2>& LightPoints);
  int32_t LightLevelAt(int32_t X, int32_t Y, int32_t Floor) const;
  // Team is played by the computer (teams outside 1..9: no).
  bool IsTeamAI(int32_t Team) const { return Team >= 1 && Team <= MaxTeam && TeamAI[Team]; }
  // Gives team 1..9 to the computer or to the player. A team that the player takes over while one
  // of its units is on turn in combat: the screen follows it, and the unit, selected with its
  // movement range from where it stands, goes on with what it has left.
  void SetTeamAI(int32_t Team, bool AI);
  // The first of teams 1..TeamCount that the player controls; Fallback when the computer plays all.
  int32_t FirstHumanTeam(int32_t Fallback) const {
    for (int32_t T = 1; T <= TeamCount && T <= MaxTeam; ++T)
      if (!IsTeamAI(T)) return T;
    return Fallback;
  }

  // -- lookups

  TTacticalUnit* UnitAt(int32_t X, int32_t Y, int32_t Floor) const;
  TTacticalUnit* UnitByName(std::string_view Name) const;
  TTacticalUnit* UnitByActor(const tavrel::TTavrelTransform* Transform) const;
  // The map's occupancy hook: a living unit, or a known armed floor trap of the selected
  // unit's team.
  bool IsCellOccupied(int32_t X, int32_t Y, int32_t Floor);

  // -- set-up (GameBattleSetup.cpp)

  void SpawnFromMap(tavrel::TComponent* Owner, tavrel::TTavrelTransform* Parent);
  std::unique_ptr<TCharacter> GenerateCharacter(TTacticalUnit& Unit, int32_t Ordinal);
  void SetUnitCharacter(TTacticalUnit& Unit, std::unique_ptr<TCharacter> Character);
  void CreateVision();
  std::string PickPersonName(const std::string& Race, const std::string& Gender, TDorvekRandom& Rng) const;

  // -- vision, movement range and unit texts (GameBattleVision.cpp)

  void UpdateVision();
  void RefreshSpotted();
  void AlertTeamsThatSeeEnemies();
  TVisibilityState CellVisibility(int32_t X, int32_t Y, int32_t Floor) const;
  bool IsUnitVisible(const TTacticalUnit* Unit) const;
  // Unit is in the sight of PlayerTeam, whoever the screen follows now.
  bool IsUnitVisibleToPlayer(const TTacticalUnit* Unit) const;
  bool IsUnitRevealed(const TTacticalUnit* Unit) const;
  bool CellOrNeighbourVisibility(int32_t X, int32_t Y, int32_t Floor) const;
  void PrepareGridForUnit(const TTacticalUnit* Unit);
  void UpdateReachable();
  // The map's movement search from the cell for at most MaxCost, with the occupancy of every
  // cell looked up once for the search (the map's mover settings as they stand).
  void ComputeMoveCostsFrom(int32_t X, int32_t Y, int32_t Floor, int32_t MaxCost);
  int32_t CellsPerAbp(const TTacticalUnit* Unit) const;
  int32_t MoveAbpCost(int32_t X, int32_t Y, int32_t Floor) const;
  bool BuildPath(int32_t X, int32_t Y, int32_t Floor, TGridPointList& List) const;
  bool CanAttackAfterMove(int32_t Cost) const;
  int32_t TurnCostToward(const TTacticalUnit* Unit, int32_t X, int32_t Y) const;
  void FaceCell(int32_t X, int32_t Y);
  void TurnTowardCell(int32_t X, int32_t Y);
  // TurnTowardCell for any unit: it pays its own turn.
  void TurnUnitTowardCell(TTacticalUnit* Unit, int32_t X, int32_t Y);
  bool WouldSeeCell(TTacticalUnit* Unit, int32_t X, int32_t Y, int32_t Floor);
  void AlertNear(int32_t X, int32_t Y, int32_t Floor, float Radius, int32_t Team);
  void MakeNoise(int32_t X, int32_t Y, int32_t Floor, float Loudness, TTacticalUnit* Source);
  std::string CoverDescription(const TTacticalUnit& Unit) const;
  std::string UnitDetailsText(const TTacticalUnit& Unit) const;
  std::string MovePreviewText(int32_t X, int32_t Y, int32_t Floor) const;
  std::string PathMoveKindsText(const TTacticalUnit& Unit, const TGridPointList& Path) const;
  // The facing a unit takes when its turn ends or its walk stops: toward its target of this
  // round, the nearest enemy its team sees, or the most open direction.
  void AutoFace(TTacticalUnit* Unit);

  // -- exploration, contact and combat (GameBattlePhases.cpp)

  void StartExploration();
  void EnterExploration(const std::string& Message);
  void DetectContact();
  bool AnyEnemyInSight();
  void StartCombat(TTacticalUnit* AInitiator, const std::string& Message);
  void ToggleCombat();
  void CheckVictory();
  bool IsCombatant(const TTacticalUnit* Unit) const;
  void RefreshExplorationAbp(TTacticalUnit* Unit);
  // Started and not in combat.
  bool Exploring() const { return Started && !Combat; }

  // -- rounds and turn order (GameBattleRounds.cpp)

  void NewRound();
  bool TeamHasSurprise(int32_t Team) const;
  void AdvanceTurn();
  TTacticalUnit* FirstReadyUnitOfTeam(int32_t Team) const;
  void NextUnit(TTacticalUnit* Unit);
  void CloseRound();
  void EndUnitTurn();
  void EndTeamTurn();
  bool SelectNextInOrder();
  bool CanTakeTurn(const TTacticalUnit* Unit) const;
  bool IsDone(const TTacticalUnit* Unit) const;
  bool InOrder(const TTacticalUnit* Unit) const;
  int32_t OrderCount() const { return static_cast<int32_t>(Order.size()); }
  TTacticalUnit* OrderUnit(int32_t Index) const;
  bool IsAITurn() const { return IsTeamAI(CurrentTeam); }
  bool AnyUnitBusy() const;

  // -- selection and clicks (GameBattleClicks.cpp)

  void SelectUnit(TTacticalUnit* Unit);
  bool CanSelectedAct(int32_t Cost);
  void SetActionMode(int32_t Mode);
  // The choices it asks reset an index that lies past the end of its list.
  int32_t ActionAbpCost(int32_t Mode);
  void HandleClick(int32_t X, int32_t Y, int32_t Floor);
  bool ToggleRun();

  // -- equipment choice and follow-up (GameBattleChoices.cpp)

  TInventoryItem* SelectedBeltItem();
  void NextBeltItem();
  void ChooseBeltItem(const TInventoryItem* Item);
  const TSpellDef* SelectedSpell();
  void NextSpell();
  void ChooseSpell(const TSpellDef* Spell);
  TInventoryItem* ItemToUse();
  bool IsThrowable(const TInventoryItem* Item) const;
  TInventoryItem* ItemToThrow();
  static TInventoryItem* FindGrenade(const TTacticalUnit& Unit);
  static TInventoryItem* FindHealingItem(const TTacticalUnit& Unit);
  // The computer's spell choices: the hostile combat spell (of an area exactly when Area) with
  // the best average dice × cast chance, and the first healing spell the unit can cast; nil for
  // none.
  static const TSpellDef* BestAttackSpell(const TTacticalUnit& Unit, bool Area);
  static const TSpellDef* FindHealingSpell(const TTacticalUnit& Unit);
  // The set of attack modes of the unit's character, bit (1 << mode); 0 without one.
  uint32_t AttackModesOf(const TTacticalUnit* Unit) const;
  // The attack mode of the unit's shot (amBurst, amFirearm or amRanged), 0 for none.
  int32_t ShootModeFor(const TTacticalUnit* Unit) const;
  void ToggleBurst();
  void SetBurst(bool On);
  bool BurstEnabled() const { return BurstSize > 0; }
  int32_t BurstLength(const TTacticalUnit* Unit) const;
  // Accepts 0 (no aim) and the hit locations 2..12; logs the aim either way.
  void SetAimedLocation(int32_t Location);
  std::string AimedText() const;
  // What the target's cover gives against an attack from the cell: the defence bonus and the hit
  // locations it hides.
  void CoverModifiers(const TTacticalUnit* Attacker, const TTacticalUnit* Target, int32_t FromX, int32_t FromY,
                      int32_t FromFloor, int32_t& Bonus, THitLocationSet& Protected) const;
  // The fighting-style skills of both sides, averaged with the comrades that join in.
  void GroupCombatSkills(const TTacticalUnit* Attacker, const TTacticalUnit* Target, bool Ranged,
                         int32_t& AttackerSkill, int32_t& DefenderSkill) const;
  // The situation of an attack from the cell (the attacker's own, or a planned one).
  void BuildSituation(TSituation& Situation, const TTacticalUnit* Attacker, const TTacticalUnit* Target,
                      TAttackMode Mode, int32_t FromX, int32_t FromY, int32_t FromFloor) const;
  // The follow-up of every action that may have changed the unit (Killer may be nil).
  void AfterAction(TTacticalUnit* Unit, TTacticalUnit* Killer);
  // The effect style of an attack's result, with the count of its shots.
  int32_t AttackEffectKind(const TTacticalUnit* Attacker, const TAttackResult& Result, int32_t& Count) const;
  // The follow-up of an attack between two units.
  void AfterAttack(TTacticalUnit* Attacker, TTacticalUnit* Target, const TAttackResult& Result);
  // The middle of the unit's body in the world.
  static tavrel::TVector3 UnitEffectPoint(const TTacticalUnit& Unit);
  void ShowEffect(int32_t Kind, const tavrel::TVector3& From, const tavrel::TVector3& To, int32_t Style, int32_t Count);

  // -- windows, furniture damage and dropped items (GameBattleDamage.cpp)

  // A glass window shatters (nothing for another terrain); units within 6 cells hear it.
  void BreakWindow(int32_t X, int32_t Y, int32_t Level);
  // The windows a walk from the unit's cell along Path vaults through.
  void BreakWindowsOnPath(const TTacticalUnit* Unit, const TGridPointList& Path);
  // The windows on the line from the shooter's eyes to the target's body.
  void BreakWindowsOnShot(const TTacticalUnit* Shooter, const TTacticalUnit* Target);
  // The map cells of the samples every 0.2 m between the two points, in order, each once in a
  // row, without the two end cells and without cells outside the map.
  TGridPointList CellsOnSegment(const tavrel::TVector3& From, const tavrel::TVector3& To, const TGridPoint& EndCellA,
                                const TGridPoint& EndCellB) const;
  // Damage to furniture (nothing for a pile); at 0 hit points it is destroyed.
  void DamageObject(TMapObject* Object, int32_t Damage, const std::string& Source);
  // The furniture that would take a shot from the attacker that misses the target.
  TMapObject* CoverObjectBetween(const TTacticalUnit* Attacker, const TTacticalUnit* Target) const;
  void DropItemAt(const TItemDef* Definition, int32_t Count, int32_t X, int32_t Y, int32_t Level);
  // The dead unit's items to a ground pile on its cell.
  void DropEquipment(TTacticalUnit* Unit);

  // -- reload, weapon swap and equipment moves (GameBattleEquipment.cpp)

  // Loads the firearm (any fitting ammunition for an empty id) or clears its jam.
  bool ReloadWith(const std::string& AmmoId);
  bool ReloadSelected() { return ReloadWith(std::string()); }
  // The next melee or thrown weapon of the belt or the pack into the main hand.
  bool SwapWeapon();
  bool EquipItem(TInventoryItem* Item, int32_t Slot);

  // -- attacks (GameBattleAttacks.cpp)

  bool ValidateAttack(TTacticalUnit* Attacker, TTacticalUnit* Target, TAttackMode Mode, TSituation& Situation,
                      std::string& Reason);
  // One attack with everything that follows it; false when the rules refused it.
  bool ExecuteAttack(TTacticalUnit* Attacker, TTacticalUnit* Target, TAttackMode Mode, const TSituation& Situation);
  bool CheckShot(TTacticalUnit* Target, int32_t& ChancePercent, std::string& Reason);
  bool Shoot(TTacticalUnit* Target);
  bool CheckMeleeAttack(TTacticalUnit* Target, int32_t& ChancePercent, std::string& Reason);
  bool CanMeleeAttack(TTacticalUnit* Target, std::string& Reason);
  bool MeleeAttack(TTacticalUnit* Target);
  bool BraceSpear();

  // -- stance, turning and cover (GameBattlePosture.cpp)

  bool SetStance(int32_t Stance);
  bool TurnSelected(int32_t Delta);
  bool ToggleCover();

  // -- throws and explosions (GameBattleThrows.cpp)

  bool CheckThrowTarget(int32_t X, int32_t Y, int32_t Floor, std::string& Reason);
  // The chance in percent of a throw at the cell; −1 when none can be given.
  int32_t EstimateThrow(int32_t X, int32_t Y, int32_t Floor);
  bool Throw(int32_t X, int32_t Y, int32_t Floor);
  void ExplodeItemAt(int32_t X, int32_t Y, int32_t Floor, const TItemDef* Definition, TTacticalUnit* Attacker);
  // SourceGender, the grammatical gender of Source's name (NameGender), gives the line of an
  // explosion that hits nobody its gender.
  void ResolveExplosion(int32_t X, int32_t Y, int32_t Floor, const std::string& Source, float Radius,
                        const std::string& DamageDice, const std::string& DamageType, bool ProneHalf,
                        bool ArmorApplies, TTacticalUnit* Attacker, std::string_view SourceGender = {});

  // -- traps in play (GameBattleTraps.cpp)

  // One notice roll of the unit for the trap (a passive one only once per unit and trap).
  bool NoticeTrap(TTacticalUnit* Unit, TTrap* Trap, bool Searching);
  // Before a walk: the notice rolls along the path, which is cut in front of a floor trap the
  // team comes to know, or on the unknown floor trap it would step on (returned in Trap).
  void StopBeforeTrap(TTacticalUnit* Unit, TGridPointList& Path, TTrap*& Trap);
  // Sets off an armed trap of the layer (Victim may be nil); the trap is freed.
  void TriggerTrap(TTrap* Trap, TTacticalUnit* Victim);
  // The selected unit's attempt; true once the 4 ABP are paid, whatever the outcome.
  bool DisarmTrap(TTrap* Trap);
  // The armed trap of the cell when the viewing team knows it.
  TTrap* KnownTrapAt(int32_t X, int32_t Y, int32_t Floor) const;
  // The trap is one of the layer's (a pointer kept across frames may have been freed).
  bool HasTrap(const TTrap* Trap) const;

  // -- movement and manoeuvres (GameBattleMovement.cpp)

  // Starts the selected unit's walk to the cell of its movement range; false (silently) when
  // nothing happened.
  bool MoveSelectedTo(int32_t X, int32_t Y, int32_t Floor);
  // The manoeuvres along the path in order: may cut it, sets the cost to be charged and the
  // refund of brilliant rolls, and the message of a failure or fall.
  void PerformManeuvers(std::string& Msg, TTacticalUnit* Unit, TGridPointList& Path, int32_t& Cost,
                        int32_t& Refund);

  // -- item use, interaction, search, pick-up, drop and put (GameBattleItems.cpp)

  bool CanUseItemOn(TTacticalUnit* Target, std::string& Reason);
  bool UseItem(TTacticalUnit* Target);
  // The unit stands on the floor within one column and one row of the cell (its own included).
  bool IsNextTo(const TTacticalUnit* Unit, int32_t X, int32_t Y, int32_t Floor) const;
  bool CanInteract(int32_t X, int32_t Y, int32_t Floor, std::string& Reason);
  bool Interact(int32_t X, int32_t Y, int32_t Floor);
  bool Search();
  // The pile of the unit's cell, then the piles and opened containers around it (not owned).
  std::vector<TMapObject*> NearbyContainers(const TTacticalUnit* Unit) const;
  bool PickUpItem(TMapObject* Source, TInventoryItem* Item);
  // Target: an open container or a pile next to the unit; nil for the ground of its cell.
  bool DropItem(TInventoryItem* Item, TMapObject* Target);

  // -- spell casting (GameBattleSpells.cpp)

  bool CheckSpellCast(int32_t X, int32_t Y, int32_t Floor, int32_t& ChancePercent, std::string& Reason);
  bool CastSpell(int32_t X, int32_t Y, int32_t Floor);

  // -- attacks on objects, estimates from a cell and cell descriptions (GameBattleObjectAttacks.cpp)

  bool CheckObjectAttack(TMapObject* Object, bool Melee, std::string& Reason);
  bool AttackObject(TMapObject* Object, bool Melee);
  // The estimate of an attack by Attacker as if it stood on the cell; false when none can be made.
  bool EstimateAttackFrom(const TTacticalUnit* Attacker, int32_t X, int32_t Y, int32_t Floor,
                          const TTacticalUnit* Target, TAttackMode Mode, float& Chance, float& Damage) const;
  // What the viewing team knows lies on the cell; empty for a cell it never saw.
  std::string CellDescription(int32_t X, int32_t Y, int32_t Floor) const;

  // -- attack estimates and action hints (GameBattleHints.cpp); they change nothing

  // One line per attack mode of the selected unit against the target, joined by "\r\n".
  std::string AttackPreviewLines(TTacticalUnit* Target);
  std::string ShotPreviewText(TTacticalUnit* Target);
  float TargetVisibleFraction(const TTacticalUnit* Target) const;
  // Percent; −1 when no aimed shot at the location (0: none) can be made.
  int32_t AimedShotChance(TTacticalUnit* Target, int32_t Location);
  std::string ActionHintText();

  // -- exploration parties (GameBattleParties.cpp)

  // The marked party loses its members (and their highlights, except the selected unit's).
  void ClearParty();
  int32_t PartySize() const { return static_cast<int32_t>(Party.size()); }
  void SelectAllInParty();
  void ToggleInParty(TTacticalUnit* Unit);
  void SaveParty(int32_t N);
  void RecallParty(int32_t N);
  void MovePartyTo(int32_t X, int32_t Y, int32_t Floor);
  void FollowLeader(TTacticalUnit* Leader, int32_t FromX, int32_t FromY);
  // The free reachable cell near (X, Y) closest to the preferred point, within four rings.
  bool FindFormationCell(int32_t X, int32_t Y, int32_t Floor, float PreferredX, float PreferredY,
                         const tavrel::TTavrelStringList& Taken, int32_t& CellX, int32_t& CellY) const;

  // -- reactions to movement and the per-frame update (GameBattleUpdate.cpp)

  // One frame: the exploration watch, the walks, the reactions to every new cell entered, and
  // what a walk left pending once all movement has settled.
  void Update(float DeltaTime);
  // The checks of a cell a walking unit has just entered (once per cell): the vision of its team
  // and of the viewing team, then the reactions in combat or the contact scan in exploration.
  void EnteredCell(TTacticalUnit* Unit);
  void ReactToMovement(TTacticalUnit* Mover);
  bool ReactionFire(TTacticalUnit* Shooter, TTacticalUnit* Mover);

  // -- the saved state (GameBattleState.cpp)

  // One object per unit, in list order (the caller owns the array).
  TDorvekJson UnitsToJson() const;
  // Teams, phase, rounds and turn order, settings, explored cells and the object layer.
  TDorvekJson StateToJson() const;
  // The units of a restored battle, on a battle without units; a unit without "character"
  // gets the character spawning would give it (name, ordinal in its team, the current Seed).
  // Teams outside 1..9 are taken as the nearest; the cells are the caller's to check.
  void UnitsFromJson(const TDorvekJson& Array, tavrel::TComponent* Owner, tavrel::TTavrelTransform* Parent);
  // After UnitsFromJson, instead of StartExploration. Missing keys and keys of another JSON type
  // take their defaults; names that match no unit are skipped.
  void StateFromJson(const TDorvekJson& Object);

  // -- state

  TGridMap* Grid = nullptr;  // not owned
  TTacticalUnitList Units;
  TTacticalUnit* Selected = nullptr;
  int32_t CurrentTeam = 1;
  int32_t ViewTeam = 1;
  // The player's own team: the team the battle started with as ViewTeam. It stays when the
  // computer takes it over and the screen follows the acting teams; the result is judged by it.
  int32_t PlayerTeam = 1;
  int32_t TeamCount = 2;
  int32_t Turn = 1;
  std::unique_ptr<TVisionSystem> Vision;
  bool FogOfWar = true;
  tavrel::TTavrelStringList Spotted;
  int32_t ActionMode = 0;
  int32_t Winner = 0;
  bool AIActing = false;
  TBattleEvent OnChange;
  TBattleTextEvent OnMessage;
  TBattleTextEvent OnRulesText;
  TBattleEffectEvent OnEffect;
  TBattleUnitPairEvent OnAttack;
  TBattleUnitPairEvent OnUnitDied;
  TBattleNoiseEvent OnNoise;
  TBattleUnitEvent OnUnitTurn;
  TGridPointList Path;
  TUnitRefs Party;
  std::unique_ptr<TBattleStats> Stats;
  std::string PendingFeint;
  int32_t Era = 0;
  uint32_t Seed = 0;
  int32_t ActionCounter = 0;
  TUnitRefs Order;
  int32_t OrderIndex = 0;
  std::vector<int32_t> TeamOrder;
  int32_t TeamIndex = -1;
  std::array<int32_t, MaxTeam + 1> TeamInitiative{};
  TUnitRefs Done;
  TUnitRefs RoundUnits;
  bool SurpriseRound = false;
  TUnitRefs Surprised;
  tavrel::TTavrelStringList LastCells;
  tavrel::TTavrelStringList ReactionPairs;
  TTacticalUnit* CurrentUnit = nullptr;
  bool Started = false;
  bool Combat = true;
  TTacticalUnit* Initiator = nullptr;
  int32_t InitiatorTeam = 0;
  float ContactTimer = 0;
  int32_t Aimed = 0;
  bool ThrowWeapon = false;
  int32_t BurstSize = 0;
  int32_t BeltIndex = 0;
  int32_t SpellIndex = 0;
  bool AutoLuck = true;
  std::string LastRulesText;
  std::unique_ptr<TObjectLayer> Objects;
  TTrap* PendingTrap = nullptr;
  TTacticalUnit* PendingTrapUnit = nullptr;
  TTacticalUnit* FallenUnit = nullptr;
  TBattleObjectEvent OnOpenContainer;
  std::array<bool, MaxTeam + 1> TeamAI{};  // entries 1..9
  std::string EnemyKind;
  bool ExploreStart = false;
  const TOwnedList<TCharacter>* PreparedTeam = nullptr;  // not owned
  std::string CharacterTier = "pokrocily";

 private:
  // Steps of a round start up to the first turn; AdvanceTurn hands out the turns.
  void BeginRound();
  // Occupancy of every cell (living units and the known floor traps of the selected unit's
  // team), built for one movement-range computation so that the hook is a lookup.
  void FillOccupancy();
  bool UnitTakesPartInRound(const TTacticalUnit& Unit) const;
  // The team's units in Order.
  int32_t OrderUnitsOfTeam(int32_t Team) const;
  // CanSelectedAct (0) and not running; a unit that ran this round is refused with its line.
  bool SelectedMayAct();
  // True (and the refusal logged) when the selected unit ran this round.
  bool RefuseIfRunning();
  // The selected unit's check of a shot (or a melee attack) on the target, with its chance.
  bool CheckSelectedAttack(TTacticalUnit* Target, bool Shot, int32_t& ChancePercent, std::string& Reason);
  // The chance in percent of the attack in the situation; −1 when the rules refuse it.
  static int32_t EstimatePercent(const TTacticalUnit& Attacker, const TTacticalUnit& Target, TAttackMode Mode,
                                 const TSituation& Situation);
  // The value the unit (with a character) throws D with at the cell, before the dice.
  int32_t ThrowValue(const TTacticalUnit& Unit, const TItemDef& D, int32_t X, int32_t Y, int32_t Floor) const;
  // Each able member that does not walk, made the selected unit in turn, walks to the formation
  // cell near (X, Y) closest to the preferred point that no other member took; then Restore is
  // the selected unit again.
  void MoveIntoFormation(const TUnitRefs& Members, TTacticalUnit* Restore, int32_t X, int32_t Y, int32_t Floor,
                         float PreferredX, float PreferredY, tavrel::TTavrelStringList& Taken);
  // The unit a throw of D at the cell attacks, or none for a throw at the place.
  TTacticalUnit* ThrowTargetUnit(const TItemDef* D, int32_t X, int32_t Y, int32_t Floor) const;

  // The units walking at the start of a frame (kept between frames).
  std::vector<TTacticalUnit*> FWalkers;
  std::vector<uint8_t> FOccupied;
  bool FOccupancyReady = false;
  // Rounds begun since a unit last got the turn.
  int32_t FRoundsWithoutTurn = 0;
};

}  // namespace quillan
