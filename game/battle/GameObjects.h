// Everything on a battle map that is neither terrain nor a unit: furniture, ground piles of items
// and traps. The object layer reads their kinds and the random loot from
// "tavrel-data:/objects.json", places them from the map's letters and trap entries, fills
// containers, keeps the map's obstacle heights in step with the furniture, and writes and reads
// its whole state as JSON.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelStringUtils.h"
#include "game/battle/GameGrid.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"

namespace quillan {

class TDorvekRandom;

inline constexpr const char* ObjectsUrl = "tavrel-data:/objects.json";

// One furniture kind.
class TFurnitureDef : public tavrel::TObject {
 public:
  std::string Id;
  std::string Name;
  std::string Gender;      // the grammatical gender of the name ("m", "f", "n", "pl"; see NameGender)
  std::string Accusative;  // the name in the accusative, where it differs from the name
  std::string Char;        // the map letter that places it
  float Height = 0.9f;
  int32_t Hp = 20;
  int32_t Armor = 2;
  bool Container = false;
  bool Round = false;
  TEraSet Eras = AllEras;
  std::array<float, 3> Color = {0.5f, 0.4f, 0.3f};
  std::array<float, 2> Size = {0.85f, 0.85f};  // along X and along Y

  // A unit can climb onto it.
  bool IsStandable() const { return std::min(Size[0], Size[1]) >= 0.55f && HeightAtMost(Height, 2.05f); }
};

enum TTrapPlace : int32_t { tplFloor, tplDoor, tplContainer };
inline constexpr std::array<std::string_view, 3> TrapPlaceNames = {"podlaha", "dveře", "bedna"};
using TTrapPlaces = uint32_t;  // bit p for the place p

// One trap kind.
class TTrapDef : public tavrel::TObject {
 public:
  std::string Id;
  std::string Name;
  std::string Gender;  // the grammatical gender of the name, as furniture has it
  std::string Dice = "1k6";
  std::string DamageType = "B";
  TTrapPlaces Targets = 0;  // where a random choice may put it
  int32_t Detect = 5;
  int32_t Disarm = 5;
  float Radius = 0;  // cells; 0 hits only the trap's cell
  bool ArmorApplies = true;
  bool ProneHalf = false;
  bool Electronic = false;
  bool Magic = false;
  TEraSet Eras = AllEras;

  bool HasTarget(TTrapPlace P) const { return (Targets >> P) & 1u; }
};

enum TMapObjectKind : int32_t { okFurniture, okPile };

// A placed piece of furniture or a pile of items on the ground.
class TMapObject : public tavrel::TObject {
 public:
  TMapObjectKind Kind = okFurniture;
  const TFurnitureDef* Def = nullptr;  // none for a pile; not owned
  int32_t X = 0, Y = 0, Level = 0;
  int32_t Hp = 0;
  bool Opened = false;
  std::string StoredCaption;  // a pile's title (empty: the default one); saved as "caption"
  TOwnedList<TInventoryItem> Items;

  // Furniture: its kind's name; a pile: its title or "Předměty na zemi".
  std::string Caption() const;
  // The caption after a verb ("trefila Bednu"): furniture's name in the accusative; a pile's title.
  std::string CaptionAccusative() const;
  // The grammatical gender of the caption: furniture's gender; a pile's is male.
  std::string_view CaptionGender() const { return Kind == okFurniture && Def ? Def->Gender : std::string_view(); }
  // The caption, for furniture followed by " (hp/max)".
  std::string CaptionWithHp() const;
  bool IsContainer() const { return Kind == okPile || (Def && Def->Container); }
  int32_t MaxHp() const { return Def ? Def->Hp : 0; }
  int32_t Armor() const { return Def ? Def->Armor : 0; }
  float Height() const { return Def ? Def->Height : 0; }
};

// A placed trap.
class TTrap : public tavrel::TObject {
 public:
  TTrap();

  const TTrapDef* Def = nullptr;  // not owned
  int32_t X = 0, Y = 0, Level = 0;
  TTrapPlace Place = tplFloor;
  bool Armed = true;
  uint32_t KnownBy = 0;  // bit t: team t knows it (teams 0..31)
  int32_t DetectDifficulty = 0, DisarmDifficulty = 0;
  // The names of the units that made their one passive notice roll (sorted, no duplicates).
  tavrel::TTavrelStringList Checked;

  bool IsKnownBy(int32_t Team) const { return Team >= 0 && Team < 32 && ((KnownBy >> Team) & 1u); }
  void MarkKnown(int32_t Team) {
    if (Team >= 0 && Team < 32) KnownBy |= uint32_t(1) << Team;
  }
  std::string_view PlaceName() const { return TrapPlaceNames[Place]; }
};

// A minimum and a maximum.
struct TCountRange {
  int32_t Min = 0, Max = 0;
};

class TObjectLayer : public tavrel::TObject {
 public:
  // Keeps the map (not owned) and reads the definitions.
  explicit TObjectLayer(TGridMap* AMap);
  ~TObjectLayer() override;

  // -- definitions

  // Reads objects.json. A missing file warns that the map stays without furniture and traps; a
  // text that cannot be read or parsed warns "objects.json nejde načíst: ..."; both leave the
  // lists empty. Anything but a JSON object is ignored.
  void LoadDefinitions();
  // Appends the definitions and loot settings of an objects.json document.
  void ReadDefinitions(const TDorvekJson& Document);

  const TFurnitureDef* FindFurnitureById(std::string_view Id) const;
  const TTrapDef* FindTrapDef(std::string_view Id) const;
  // The first kind of that letter in that era, else the first of that letter, else none.
  const TFurnitureDef* FindFurnitureByChar(std::string_view Letter, int32_t Era) const;
  // One of the kinds that may lie at Place in Era; none (and nothing drawn) when there is none.
  const TTrapDef* RandomTrapDef(TTrapPlace Place, int32_t Era, TDorvekRandom& Random) const;

  // -- queries (the first match in list order, or none)

  TMapObject* ObjectAt(int32_t X, int32_t Y, int32_t Level) const;
  TMapObject* PileAt(int32_t X, int32_t Y, int32_t Level) const;
  TTrap* TrapAt(int32_t X, int32_t Y, int32_t Level) const;
  TTrap* ArmedTrapAt(int32_t X, int32_t Y, int32_t Level) const;

  // -- changes

  // Frees every object, pile and trap and clears the furniture's obstacles.
  void Clear();
  TMapObject* AddObject(const TFurnitureDef* Def, int32_t X, int32_t Y, int32_t Level);
  TMapObject* GetOrCreatePile(int32_t X, int32_t Y, int32_t Level, const std::string& Caption);
  // The target owns the item afterwards (a stack of ammunition or thrown weapons joins one of its
  // kind).
  void PutItem(TMapObject* Target, std::unique_ptr<TInventoryItem> Item);
  // Takes the item out; a pile left empty is freed at once (with it the Source pointer).
  std::unique_ptr<TInventoryItem> TakeItem(TMapObject* Source, TInventoryItem* Item);
  // Rubble in place of the object, its container trap gone, its items in a "Trosky: " pile.
  void DestroyObject(TMapObject* Object);
  // A new armed trap, not yet in Traps, with the difficulties of its kind and cell.
  std::unique_ptr<TTrap> NewTrap(const TTrapDef* Def, int32_t X, int32_t Y, int32_t Level, TTrapPlace Place) const;
  TTrap* AddTrapAt(const TTrapDef* Def, int32_t X, int32_t Y, int32_t Level);
  // Removes the trap and frees it.
  void RemoveTrap(TTrap* Trap);

  // Furniture, loot and traps of the map's letters and trap entries, for the battle's era and seed.
  void Populate(int32_t Era, uint32_t Seed);
  // Random loot into a container.
  void FillContainer(TMapObject* Container, int32_t Era, TDorvekRandom& Random);

  // -- the state ("objects" of the battle)

  TDorvekJson ToJson() const;
  // Replaces the state; a null value leaves the layer empty.
  void FromJson(const TDorvekJson& Json);

  TGridMap* Map = nullptr;
  std::vector<std::unique_ptr<TFurnitureDef>> FurnitureDefs;
  std::vector<std::unique_ptr<TTrapDef>> TrapDefs;
  std::vector<std::unique_ptr<TMapObject>> Objects;
  std::vector<std::unique_ptr<TTrap>> Traps;
  tavrel::TTavrelStringList LootKinds;  // "kind=weight", in file order
  TCountRange AmmoCount{10, 30};
  TCountRange ThrownCount{1, 3};
  TCountRange ItemsPerContainer{1, 3};
  int32_t ChangeCount = 0;

 private:
  // The cell of a map-list entry "x,y,floor=...": false when it is malformed or outside the map.
  bool ParseCell(const std::string& Entry, int32_t& X, int32_t& Y, int32_t& Level) const;
  void RemoveObject(TMapObject* Object);
};

}  // namespace quillan
