// The Dorvek rules database: the definition records read from the six JSON files of
// "tavrel-data:/dorvek/" and the database that owns them.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelExceptions.h"

namespace quillan {

class TCharacter;
class TDorvekRandom;

// The JSON documents of the rules keep their members in file order.
using TDorvekJson = nlohmann::ordered_json;

// A JSON document that cannot be parsed, or whose content has the wrong type where the rules need
// one type (an element of an array that must be an object, a text or a number).
using tavrel::Exception;
TAVREL_EXCEPTION(EDorvekJsonError, Exception);

// Eras: bit i of an era set stands for era i.
using TEraSet = uint32_t;
inline constexpr int32_t EraCount = 4;
inline constexpr TEraSet AllEras = 15;
inline constexpr std::array<std::string_view, EraCount> EraIds = {"fantasy", "stredovek", "moderna", "scifi"};
inline constexpr std::array<std::string_view, EraCount> EraNames = {"Fantasy", "Středověk", "Moderna", "Sci-fi"};

enum TItemKind : int32_t {
  ikMelee,
  ikRanged,
  ikThrown,
  ikFirearm,
  ikAmmo,
  ikArmor,
  ikArmorAddon,
  ikShield,
  ikPotion,
  ikTool
};
inline constexpr int32_t ItemKindCount = 10;
inline constexpr std::array<std::string_view, ItemKindCount> ItemKindIds = {
    "melee", "ranged", "thrown", "firearm", "ammo", "armor", "armorAddon", "shield", "potion", "tool"};
inline constexpr std::array<std::string_view, ItemKindCount> ItemKindNames = {
    "Zbraň nablízko", "Střelná zbraň", "Vrhací zbraň", "Palná zbraň", "Střelivo",
    "Zbroj",          "Doplněk zbroje", "Štít",        "Lektvar",     "Pomůcka"};

// The index of the era whose id is Name; any other text gives 0 (fantasy).
int32_t EraIndex(std::string_view Name);
// The era set of a JSON array of era ids; all four eras when Array is null or not an array.
TEraSet ReadEraSet(const TDorvekJson* Array);

// One item of items.json (or a synthetic unarmed attack).
class TItemDef {
 public:
  std::string Id;
  std::string Name;
  TItemKind Kind = ikMelee;
  TEraSet Eras = AllEras;
  bool PcNavrh = false;
  const TDorvekJson* Json = nullptr;  // the item's object, owned by the database's documents
  int32_t Attack = 0;
  int32_t Defense = 0;
  int32_t Damage = 0;
  std::string DamageType;
  std::string Category;
  int32_t MinStrength = 0;
  int32_t Reach = 1;
  int32_t Abp = 2;
  float Weight = 0.0f;
  int32_t Pierce = 0;
  bool IgnoresShield = false;
  bool SecondRow = false;
  bool TwoHanded = false;
  bool CatchWeapon = false;
  bool NeverJams = false;
  bool Concealable = false;
  bool RequiresMount = false;
  bool StrengthRange = false;
  int32_t VsRider = 0;
  bool HasTwoHandedAlt = false;
  int32_t AltAttack = 0;
  int32_t AltDefense = 0;
  int32_t AltDamage = 0;
  int32_t AltAbp = 0;
  int32_t Range = 0;
  std::string AmmoGroup;
  int32_t DamageMod = 0;
  int32_t ReloadAbp = 0;
  std::vector<int32_t> Magazines;
  int32_t Burst = -1;
  int32_t Spread = 0;
  int32_t MountBonus = 0;
  float WeightPer100 = 0.0f;
  bool ArmorDouble = false;
  int32_t ProtB = 0;
  int32_t ProtS = 0;
  int32_t ProtD = 0;
  int32_t AgilityPenalty = 0;
  int32_t CoverFrom = 0;
  int32_t CoverTo = -1;
  std::vector<int32_t> Covers;
  std::string Slot;
  bool ProtectiveAddon = false;
  int32_t DefenseCost = 0;
  std::string Use;
  int32_t Charges = 1;
  int32_t HealBonus = 0;
  int32_t TrapBonus = 0;

  bool IsWeapon() const { return Kind == ikMelee || Kind == ikRanged || Kind == ikThrown || Kind == ikFirearm; }
  bool IsUsableItem() const { return Kind == ikPotion || (Kind == ikTool && Use != "pasti"); }
  bool HasArea() const;
  float AreaRadius() const;
  std::string AreaDamageDice() const;
  std::string AreaDamageType() const;
  bool AreaProneHalf() const;
  bool AreaArmorApplies() const;
  std::string_view KindName() const;
  std::string IconUrl() const { return "tavrel-data:/images/items/" + Id + ".png"; }
  // The weight of Count pieces: ammunition by its weight of 100, anything else piece by piece.
  float WeightOf(int32_t Count) const {
    return Kind == ikAmmo ? static_cast<float>(Count) * WeightPer100 / 100.0f : static_cast<float>(Count) * Weight;
  }
  // Whether Covers lists Location.
  bool CoversLocation(int32_t Location) const;
  // Protection against a damage type letter: ProtB for "B", ProtS for "S", ProtD for any other.
  int32_t Protection(std::string_view DamageType) const;
};

// One spell of spells.json.
class TSpellDef {
 public:
  std::string Id;
  std::string Name;
  std::string School;
  std::string Obor;
  bool Original = false;
  int32_t Power = 1;
  int32_t Difficulty = 0;
  int32_t CastAbp = 0;
  int32_t CastRounds = 0;
  std::string CastText;
  std::string Duration;
  std::string Range;
  std::string Area;
  std::string Concentration;
  std::string Components;
  std::string Requirements;
  std::string Improve;
  std::string Damage;
  std::string DamageType;
  std::string Desc;
  const TDorvekJson* Combat = nullptr;  // the "combat" object, when it is one
  const TDorvekJson* Json = nullptr;    // the spell's object

  bool HasCombatEffect() const { return Combat != nullptr; }
  int32_t CombatInt(const char* Key, int32_t Default) const;
  std::string CombatText(const char* Key, std::string_view Default) const;
  bool CombatBool(const char* Key, bool Default) const;
  std::string CombatKind() const { return CombatText("kind", ""); }
  bool IsHostile() const;
  std::string IconUrl() const { return "tavrel-data:/images/spells/" + Id + ".png"; }
};

class TRaceDef {
 public:
  std::string Id;
  std::string Name;
  std::array<int32_t, 4> AttributeMods{};  // sila, obratnost, inteligence, charisma
  int32_t LifeMod = 0;
  std::array<int32_t, 5> SenseMods{};  // zrak, chut, cich, sluch, hmat
  TEraSet Eras = AllEras;
  std::vector<std::string> NamesM;
  std::vector<std::string> NamesF;
};

class TSkillDef {
 public:
  std::string Id;
  std::string Name;
  std::string Attr = "obratnost";  // governing attribute or sense
  std::string Branch = "obecne";
  std::string Desc;
};

class TProfessionDef {
 public:
  std::string Id;
  std::string Name;
  int32_t Bonus = 1;
  std::vector<std::string> Tags;  // ids to which the bonus applies

  // Tags holds Id (without regard to ASCII case).
  bool HasBonus(std::string_view Id) const;
};

struct TKitEntry {
  std::string ItemId;
  int32_t Count = 0;
};

class TArchetypeDef {
 public:
  std::string Id;
  std::string Name;
  std::string Profession;
  std::string School;
  std::string Notes;
  TEraSet Eras = AllEras;
  std::vector<std::string> SkillWeights;  // "skill=weight", in file order
  std::vector<TKitEntry> StartKit;
};

struct TTierDef {
  std::string Id;
  std::string Name;
  int32_t MaxLevel = 3;
  int32_t Points = 10;
};

// The rules database. Owns every definition record and the JSON documents they point into;
// records never move or change once created, so pointers to them stay valid as long as the
// database lives.
class TDorvekDB {
 public:
  TDorvekDB();
  ~TDorvekDB();
  TDorvekDB(const TDorvekDB&) = delete;
  TDorvekDB& operator=(const TDorvekDB&) = delete;

  std::vector<std::unique_ptr<TItemDef>> Items;  // file order
  // The items of the unarmed attacks, one per element of "unarmed", made when items.json is read
  // so that attacks never add records while callers go through the lists.
  std::vector<std::unique_ptr<TItemDef>> UnarmedItems;
  std::vector<std::unique_ptr<TSpellDef>> Spells;
  std::vector<std::unique_ptr<TRaceDef>> Races;
  std::vector<std::unique_ptr<TSkillDef>> Skills;
  std::vector<std::unique_ptr<TProfessionDef>> Professions;
  std::vector<std::unique_ptr<TArchetypeDef>> Archetypes;
  std::vector<TTierDef> Tiers;
  std::vector<std::unique_ptr<TDorvekJson>> Documents;
  const TDorvekJson* Rules = nullptr;        // the document of rules.json
  const TDorvekJson* UnarmedDefs = nullptr;  // the array "unarmed" of items.json
  bool Loaded = false;

  // Reads the six files from Folder (a URL ending with "/") and appends their records. A failure
  // raises EDownloadError, EDorvekJsonError or tavrel::Exception and leaves the database as it
  // was before the call.
  void Load(const std::string& Folder);
  // Parses the resource as a JSON object and keeps it in Documents.
  const TDorvekJson& ReadJsonFile(const std::string& Url);
  void ReadItems(const TDorvekJson& Document);
  void ReadSpells(const TDorvekJson& Document);

  // The first record whose Id equals Id exactly, or nullptr. Items are searched first, then the
  // unarmed items.
  const TItemDef* FindItem(std::string_view Id) const;
  const TSpellDef* FindSpell(std::string_view Id) const;
  const TRaceDef* FindRace(std::string_view Id) const;
  const TSkillDef* FindSkill(std::string_view Id) const;
  const TProfessionDef* FindProfession(std::string_view Id) const;
  const TArchetypeDef* FindArchetype(std::string_view Id) const;
  // The tier of that id, else the first tier, else the built-in beginner tier.
  TTierDef FindTier(std::string_view Id) const;
  int32_t TierCount() const { return static_cast<int32_t>(Tiers.size()); }
  TTierDef TierAt(int32_t Index) const;

  // The item of the unarmed attack Name ("pest", ...): an item "unarmed_" + Name, else the one
  // made from "unarmed" of items.json; nullptr when unknown. Never adds a record.
  const TItemDef* UnarmedItem(std::string_view Name) const;

  // Values of rules.json by a path of member names joined by ".".
  int32_t RuleInt(std::string_view Path, int32_t Default) const;
  std::string RuleText(std::string_view Path, std::string_view Default) const;
  std::string LocationName(std::string_view Id) const;
  // An ammunition group ("ammoGroup") as the player reads it: the name of the ammunition whose id
  // is the group, else of the first ammunition of the group, else the group itself.
  std::string AmmoGroupName(std::string_view Group) const;
  // The location id of a 2k6 hit roll (clamped to 2..12).
  std::string HitLocationName(int32_t Roll) const;

  // Character creation.
  std::unique_ptr<TCharacter> CreateRandomCharacter(const std::string& Name, const std::string& RaceId,
                                                    const std::string& ArchetypeId, const std::string& TierId,
                                                    TDorvekRandom& Rng) const;
  void DistributeSkillPoints(TCharacter& Character) const;
  int32_t GoverningAttributeValue(const TCharacter& Character, std::string_view SkillId, int32_t Cap) const;

 private:
  void ReadRaces(const TDorvekJson& Document);
  void ReadSkills(const TDorvekJson& Document);
  void ReadArchetypes(const TDorvekJson& Document);
  const TDorvekJson* FindRulePath(std::string_view Path) const;
  // Whether some item of the files has an id starting with "unarmed_" (it then takes the place
  // of the unarmed item of that name).
  bool FileUnarmedItems = false;
  // FindTier without copying.
  const TTierDef* FindTierRecord(std::string_view Id) const;
};

// The program's rules database, created empty on first use.
TDorvekDB* DorvekDB();
// Replaces the program's database (tests; finalisation with nullptr, after which DorvekDB gives
// nullptr until another one is set) and hands the one it held back to the caller.
std::unique_ptr<TDorvekDB> SetDorvekDB(std::unique_ptr<TDorvekDB> Value);

}  // namespace quillan
