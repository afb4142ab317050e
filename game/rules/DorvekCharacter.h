// The character sheet of the Dorvek rules: attributes, senses, life, fatigue pools, luck, skills
// and notches, wounds per hit location, timed statuses, the inventory with its equipment rules,
// action points, fatigue, load and armour, and the JSON form.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/DorvekData.h"

namespace quillan {

inline constexpr int32_t AttrSila = 0;
inline constexpr int32_t AttrObratnost = 1;
inline constexpr int32_t AttrInteligence = 2;
inline constexpr int32_t AttrCharisma = 3;
inline constexpr std::array<std::string_view, 4> AttributeIds = {"sila", "obratnost", "inteligence", "charisma"};
inline constexpr std::array<std::string_view, 4> AttributeNames = {"Síla", "Obratnost", "Inteligence", "Charisma"};

inline constexpr int32_t SenseZrak = 0;
inline constexpr int32_t SenseChut = 1;
inline constexpr int32_t SenseCich = 2;
inline constexpr int32_t SenseSluch = 3;
inline constexpr int32_t SenseHmat = 4;
inline constexpr std::array<std::string_view, 5> SenseIds = {"zrak", "chut", "cich", "sluch", "hmat"};

// Wound levels 0..4; 2 and more is serious.
inline constexpr std::array<std::string_view, 5> WoundSeverityNames = {"—", "lehké", "střední", "těžké", "smrtelné"};

// Places of a stack: 0 the pack, 1..7 equipment, 8 the belt (at most 4 stacks).
inline constexpr int32_t SlotPack = 0;
inline constexpr int32_t SlotMainHand = 1;
inline constexpr int32_t SlotOffHand = 2;
inline constexpr int32_t SlotArmor = 3;
inline constexpr int32_t SlotHelmet = 4;
inline constexpr int32_t SlotArms = 5;
inline constexpr int32_t SlotLegs = 6;
inline constexpr int32_t SlotRanged = 7;
inline constexpr int32_t SlotBelt = 8;
inline constexpr int32_t SlotCount = 9;
inline constexpr int32_t BeltCapacity = 4;
inline constexpr std::array<std::string_view, SlotCount> SlotNames = {
    "Batoh", "Hlavní ruka", "Druhá ruka", "Zbroj", "Helma", "Chránič rukou", "Chránič nohou", "Střelná zbraň", "Opasek"};

inline constexpr std::array<std::string_view, 3> FatigueNames = {"svěží", "unavená", "vyčerpaná"};

// The level of a hit of Damage against a life of Life: 0 none .. 4 mortal.
int32_t WoundSeverity(int32_t Damage, int32_t Life);
// The highest skill level the rules know: a skill is limited by its governing attribute, and no
// effective attribute exceeds 24. Saved characters are read with their levels limited to it.
inline constexpr int32_t MaxSkillLevel = 24;

// Notches that a skill at Level costs: 5 × Level × (Level + 1), at most the largest 32-bit value.
int32_t SkillLevelCost(int32_t Level);

// A timed effect on a character.
class TStatusEffect {
 public:
  std::string Kind;
  int32_t Rounds = 0;  // rounds left; 0 or less never runs out
  int32_t Amount = 0;
  int32_t Extra = 0;
  std::string Text;    // what the effect applies to ("attr": the attribute id)
  std::string Source;  // label shown to the player

  std::string DisplayText() const;
};

// A stack of items in one of the nine places.
class TInventoryItem {
 public:
  const TItemDef* Def = nullptr;  // not owned: a record of the rules database
  int32_t Count = 0;
  int32_t Slot = SlotPack;
  std::string LoadedAmmo;
  int32_t Rounds = 0;
  bool Jammed = false;
  bool Damaged = false;
  bool TwoHanded = false;
  int32_t Charges = 0;

  // A new stack in the pack; Loaded fills the magazine of a firearm.
  static std::unique_ptr<TInventoryItem> CreateFor(const TItemDef* Def, int32_t Count, bool Loaded);
  bool IsWeapon() const { return Def && Def->IsWeapon(); }
  float TotalWeight() const;
  std::string DisplayName() const;

  // The stack object; needs <nlohmann/json.hpp> at the call.
  TDorvekJson ToJson() const;
  // A stack read from its object, or nullptr when the rules database does not know its "id".
  static std::unique_ptr<TInventoryItem> FromJson(const TDorvekJson& J);
};

// An owning list of objects in order of addition; copies are deep.
template <class T>
class TOwnedList : public std::vector<std::unique_ptr<T>> {
  using TBase = std::vector<std::unique_ptr<T>>;

 public:
  TOwnedList() = default;
  TOwnedList(TOwnedList&&) noexcept = default;
  TOwnedList& operator=(TOwnedList&&) noexcept = default;
  TOwnedList(const TOwnedList& Other) : TBase() {
    this->reserve(Other.size());
    for (const auto& P : Other) this->push_back(std::make_unique<T>(*P));
  }
  TOwnedList& operator=(const TOwnedList& Other) {
    if (this != &Other) {
      TOwnedList Copy(Other);
      TBase::swap(Copy);
    }
    return *this;
  }
};

// Wound levels of the hit locations 2..12, indexed by location.
struct TWoundLevels {
  std::array<int32_t, 11> Levels{};
  int32_t& operator[](int32_t Location) { return Levels[Index(Location)]; }
  int32_t operator[](int32_t Location) const { return Levels[Index(Location)]; }
  static size_t Index(int32_t Location) {
    if (Location < 2 || Location > 12) throw std::out_of_range("hit location outside 2..12");
    return static_cast<size_t>(Location - 2);
  }
};

using TSkillMap = std::map<std::string, int32_t, std::less<>>;

class TCharacter {
 public:
  TCharacter() = default;
  virtual ~TCharacter() = default;
  TCharacter(const TCharacter&) = default;
  TCharacter& operator=(const TCharacter&) = default;
  TCharacter(TCharacter&&) noexcept = default;
  TCharacter& operator=(TCharacter&&) noexcept = default;

  TSkillMap Skills;              // skill id to level
  TSkillMap BattleSkillNotches;  // notches gained in the current battle (not saved)
  TSkillMap SkillNotches;        // total notches per skill
  std::string Name;
  std::string Race;
  std::string Archetype;
  std::string Profession;
  std::string School;
  std::string Tier;
  int32_t NotchBudget = 0;
  std::array<int32_t, 4> Attributes{};  // base Síla, Obratnost, Inteligence, Charisma
  std::array<int32_t, 5> Senses{};      // base zrak, chut, cich, sluch, hmat
  int32_t MaxHp = 0, Hp = 0;
  int32_t MaxFbu = 0, Fbu = 0;
  int32_t MaxPbu = 0, Pbu = 0;
  int32_t LuckMax = 0, Luck = 0;
  TWoundLevels Wounds;
  TOwnedList<TStatusEffect> Statuses;
  TOwnedList<TInventoryItem> Inventory;
  std::vector<std::string> KnownSpells;
  int32_t AbpPool = 0;
  int32_t AbpCarry = 0;
  int32_t AbpDebt = 0;
  int32_t ReadinessAbp = 0;  // not saved
  int32_t AbpSpent = 0;      // not saved
  int32_t InitCarry = 0;
  bool Acted = false;  // not saved
  bool Incapacitated = false;
  bool Dead = false;
  bool SkipRound = false;
  bool Running = false;   // not saved
  int32_t Readiness = 0;  // not saved
  bool IsAnimal = false;
  bool IsUndead = false;
  std::string Unarmed = "pest";
  std::string Gender = "m";
  std::string Portrait;

  // Skills and notches
  int32_t SkillLevel(std::string_view Id) const;
  void SetSkillLevel(std::string_view Id, int32_t Level);
  std::vector<std::string> SkillIds() const;  // level >= 1, sorted without regard to case
  void AddNotches(std::string_view Id, int32_t N);
  int32_t Notches(std::string_view Id) const;
  int32_t BattleNotches(std::string_view Id) const;
  std::vector<std::string> NotchedSkillIds() const;
  int32_t SkillPointsSpent() const;

  // Attributes and senses
  int32_t EffectiveAttribute(int32_t Index) const;
  int32_t ArmorAgilityModifier() const;
  int32_t EffectiveAgility() const;
  int32_t Perception() const;
  int32_t ProfessionBonus(std::string_view Id) const;

  // Status effects
  TStatusEffect* AddStatus(std::string_view Kind, int32_t Rounds, int32_t Amount, std::string_view Text,
                           std::string_view Source, int32_t Extra = 0);
  void RemoveStatus(std::string_view Kind);
  TStatusEffect* FindStatus(std::string_view Kind) const;
  bool HasStatus(std::string_view Kind) const { return FindStatus(Kind) != nullptr; }
  int32_t StatusTotal(std::string_view Kind) const;
  int32_t AllRollsBonus() const { return StatusTotal("all_rolls"); }
  void TickStatuses();

  // Wounds and life
  int32_t WoundsAtLeast(int32_t Level) const;
  bool ArmDisabled(bool OffHand) const;
  bool LegDisabled() const;
  int32_t WoundPenalty() const;
  bool IsAlive() const { return !Dead && Hp > 0; }
  bool CanAct() const;

  // Inventory and equipment
  TInventoryItem* AddItem(const TItemDef* Def, int32_t Count);
  TInventoryItem* FindItemById(std::string_view Id) const;
  void RemoveItem(TInventoryItem* Item);
  void NormalizeInventory();
  TInventoryItem* ItemInSlot(int32_t Slot) const;
  TInventoryItem* MainHandWeapon() const;
  TInventoryItem* ShieldItem() const;
  TInventoryItem* RangedWeapon() const { return ItemInSlot(SlotRanged); }
  TInventoryItem* BodyArmor() const { return ItemInSlot(SlotArmor); }
  std::vector<TInventoryItem*> BeltItems() const;
  // Equips Item (a stack of this inventory) to Slot; false with the reason and nothing changed
  // when the rules refuse.
  bool CanEquip(TInventoryItem* Item, int32_t Slot, std::string& Reason);
  // The same without the reason text.
  bool TryEquip(TInventoryItem* Item, int32_t Slot);
  void MoveToPack(TInventoryItem* Item) {
    if (Item) Item->Slot = SlotPack;
  }
  TInventoryItem* FindAmmoFor(const TInventoryItem* Weapon) const;

  // Action points, fatigue, load and armour
  int32_t AbpPerRound() const;
  void StartRound();
  void EndRound();
  bool CanSpendAbp(int32_t Cost) const;
  bool SpendAbp(int32_t Cost);
  void ApplyFatigue();
  int32_t FatigueLevel() const;
  int32_t PbuLevel() const;
  int32_t FatiguePenalty() const;
  // The penalty the character would have with Pbu points of magic endurance (a spell's chances
  // are those after its cost is paid).
  int32_t FatiguePenaltyWithPbu(int32_t Pbu) const;
  float CarriedWeight() const;
  float LightLoadLimit() const { return 4.0f * static_cast<float>(EffectiveAttribute(AttrSila)); }
  float HeavyLoadLimit() const { return 9.0f * static_cast<float>(EffectiveAttribute(AttrSila)); }
  int32_t LoadLevel() const;
  bool ArmorCovers(int32_t Location) const;
  int32_t ArmorValue(int32_t Location, std::string_view DamageType) const;
  int32_t ShieldDefenceCost() const;
  int32_t ShieldDefence() const;

  // The JSON form. ToJson and FromJson need <nlohmann/json.hpp> at the call; the text forms do
  // not. FromJson reads into a copy and changes the character only when the whole object was
  // read; a malformed object raises EDorvekJsonError.
  TDorvekJson ToJson() const;
  void FromJson(const TDorvekJson& J);
  std::string ToJsonText(int Indent = -1) const;
  void FromJsonText(std::string_view Text);

 private:
  int32_t EquipRefusal(const TInventoryItem& Item, int32_t Slot, int32_t& Need, int32_t& Have) const;
};

// A copy through the JSON form, with the inventory normalised.
std::unique_ptr<TCharacter> CloneCharacter(const TCharacter& Source);

}  // namespace quillan
