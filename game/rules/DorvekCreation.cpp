// Random character creation and the distribution of skill levels. Creation draws only from the
// caller's generator, in a fixed order, and allocates only what the new character holds.
#include <algorithm>

#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekDice.h"
#include "base/TavrelStringUtils.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using internal::ClampToInt32;

namespace {

// The skill id and weight of a "skill=weight" entry; a weight that is no valid integer is 1.
void SplitWeight(std::string_view Entry, std::string_view& Id, int32_t& Weight) {
  const size_t Eq = Entry.rfind('=');
  if (Eq == std::string_view::npos) {
    Id = Entry;
    Weight = 1;
    return;
  }
  Id = Entry.substr(0, Eq);
  Weight = tavrel::StrToIntDef(Entry.substr(Eq + 1), 1);
}

// The place that a start-kit item of this kind is tried in, or -1 for none (the pack).
int32_t KitSlot(const TCharacter& C, const TItemDef& D) {
  switch (D.Kind) {
    case ikMelee: {
      const TInventoryItem* Main = C.ItemInSlot(SlotMainHand);
      if (!Main) return SlotMainHand;
      if (!C.ItemInSlot(SlotOffHand) && Main->Def && Main->Def->Kind == ikRanged) return SlotOffHand;
      return SlotBelt;
    }
    case ikShield: return SlotOffHand;
    case ikRanged:
    case ikFirearm: return C.ItemInSlot(SlotRanged) ? -1 : SlotRanged;
    case ikThrown:
    case ikPotion:
    case ikTool: return D.Use == "pasti" ? -1 : SlotBelt;
    case ikArmor: return SlotArmor;
    case ikArmorAddon: return D.Slot == "helma" ? SlotHelmet : D.Slot == "ruce" ? SlotArms : SlotLegs;
    case ikAmmo: return -1;
  }
  return -1;
}

// The spell belongs to School, has a combat effect and is within the character's reach.
bool SpellFits(const TSpellDef& S, std::string_view School, int32_t MagicLevel) {
  return S.School == School && S.HasCombatEffect() && int64_t(S.Power) <= int64_t(MagicLevel) + 4;
}

}  // namespace

int32_t TDorvekDB::GoverningAttributeValue(const TCharacter& Character, std::string_view SkillId, int32_t Cap) const {
  const TSkillDef* S = FindSkill(SkillId);
  if (!S) return Cap;
  int32_t V;
  const std::string& A = S->Attr;
  if (A == "sila")
    V = Character.Attributes[AttrSila];
  else if (A == "obratnost")
    V = Character.Attributes[AttrObratnost];
  else if (A == "inteligence")
    V = Character.Attributes[AttrInteligence];
  else if (A == "charisma")
    V = Character.Attributes[AttrCharisma];
  else if (A == "postreh")
    V = Character.Perception();
  else if (A == "hmat")
    V = Character.Senses[SenseHmat];
  else if (A == "zrak")
    V = Character.Senses[SenseZrak];
  else
    return Cap;
  return std::min(Cap, V);
}

void TDorvekDB::DistributeSkillPoints(TCharacter& Character) const {
  for (auto& E : Character.Skills)
    if (E.second >= 1) E.second = 0;
  const TArchetypeDef* Arch = FindArchetype(Character.Archetype);
  if (!Arch) return;
  const TTierDef& Tier = *FindTierRecord(Character.Tier);
  const int32_t MaxLevel = Tier.MaxLevel;
  const int32_t Points = Tier.Points;

  int64_t Total = 0;
  for (const std::string& Entry : Arch->SkillWeights) {
    std::string_view Id;
    int32_t W;
    SplitWeight(Entry, Id, W);
    Total += W;
  }
  int64_t Left = Points;
  for (int Pass = 1; Pass <= 2; ++Pass) {
    for (const std::string& Entry : Arch->SkillWeights) {
      std::string_view Id;
      int32_t W;
      SplitWeight(Entry, Id, W);
      int64_t Share = Pass == 1 ? int64_t(W) * Points / std::max<int64_t>(Total, 1) : std::min<int64_t>(Left, W);
      if (Share <= 0) continue;
      const int32_t Cur = Character.SkillLevel(Id);
      const int32_t Cap = GoverningAttributeValue(Character, Id, MaxLevel);
      const int64_t Room = std::max<int64_t>(int64_t(Cap) - Cur, 0);
      Share = std::min({Share, Room, Left});
      // A share of 0 leaves the level as it is; no entry is made for it.
      if (Share > 0) Character.SetSkillLevel(Id, ClampToInt32(int64_t(Cur) + Share));
      Left -= Share;
      if (Left <= 0) break;
    }
  }
}

std::unique_ptr<TCharacter> TDorvekDB::CreateRandomCharacter(const std::string& Name, const std::string& RaceId,
                                                             const std::string& ArchetypeId,
                                                             const std::string& TierId, TDorvekRandom& Rng) const {
  auto C = std::make_unique<TCharacter>();
  C->Name = Name;
  C->Race = RaceId;
  C->Archetype = ArchetypeId;
  C->Tier = TierId;
  const TRaceDef* Race = FindRace(RaceId);
  const TArchetypeDef* Arch = FindArchetype(ArchetypeId);
  if (Arch) {
    C->Profession = Arch->Profession;
    C->School = Arch->School;
  }

  for (size_t I = 0; I < 4; ++I) {
    int64_t V = Rng.RollD6() + 3;
    if (Race) V += Race->AttributeMods[I];
    C->Attributes[I] = static_cast<int32_t>(std::clamp<int64_t>(V, 1, 16));
  }

  int32_t T = 12;
  for (int I = 0; I < 8; ++I) T += Rng.RollD6();
  for (int32_t& S : C->Senses) S = T / 5;
  for (int32_t R = T % 5; R > 0; --R) ++C->Senses[static_cast<size_t>(Rng.Below(5))];
  for (size_t I = 0; I < 5; ++I) {
    int64_t V = C->Senses[I];
    if (Race) V += Race->SenseMods[I];
    C->Senses[I] = static_cast<int32_t>(std::clamp<int64_t>(V, 1, 12));
  }

  const int32_t Sila = C->Attributes[AttrSila];
  const int32_t LifeDice = (Sila + 1) / 2;
  int64_t Hp = 10;
  for (int32_t I = 0; I < LifeDice; ++I) Hp += Rng.RollD6();
  if (Race) Hp += Race->LifeMod;
  C->MaxHp = ClampToInt32(std::max<int64_t>(Hp, 1));
  C->Hp = C->MaxHp;

  C->MaxFbu = 3 * Sila;
  C->Fbu = C->MaxFbu;
  C->MaxPbu = 3 * C->Attributes[AttrInteligence];
  C->Pbu = C->MaxPbu;
  C->LuckMax = C->Attributes[AttrCharisma] / 3;
  C->Luck = C->LuckMax;

  DistributeSkillPoints(*C);
  C->NotchBudget = C->SkillPointsSpent();

  if (!Arch) return C;

  // A new character carries no more of its kit than it can within its light load: an entry that
  // would take it beyond stays behind, so that nobody starts the game tired by its own kit.
  const double LoadLimit = double(C->LightLoadLimit()) + 0.001;
  double Carried = 0;
  C->Inventory.reserve(Arch->StartKit.size());
  for (const TKitEntry& K : Arch->StartKit) {
    const TItemDef* D = FindItem(K.ItemId);
    if (!D) continue;
    const double Weight = D->WeightOf(K.Count);
    if (Carried + Weight > LoadLimit) continue;
    Carried += Weight;
    TInventoryItem* Item = C->AddItem(D, K.Count);
    const int32_t Slot = KitSlot(*C, *D);
    if (Slot >= 0) C->TryEquip(Item, Slot);
  }

  if (TInventoryItem* R = C->RangedWeapon(); R && R->Def && R->Def->Kind == ikFirearm && !R->Def->Magazines.empty()) {
    R->LoadedAmmo = R->Def->AmmoGroup;
    R->Rounds = R->Def->Magazines.front();
  }

  if (!Arch->School.empty()) {
    // The skill "magie_" + school, found without building its id.
    int32_t MagicLevel = 0;
    for (const auto& [Id, Level] : C->Skills)
      if (Id.size() == 6 + Arch->School.size() && Id.compare(0, 6, "magie_") == 0 &&
          Id.compare(6, std::string::npos, Arch->School) == 0)
        MagicLevel = Level;
    size_t N = 0;
    for (const auto& S : Spells)
      if (SpellFits(*S, Arch->School, MagicLevel)) ++N;
    C->KnownSpells.reserve(N);
    for (const auto& S : Spells)
      if (SpellFits(*S, Arch->School, MagicLevel)) C->KnownSpells.push_back(S->Id);
  }
  return C;
}

}  // namespace quillan
