/*
 * Keeps a character's rules state: skills and notches, attributes, timed statuses, wounds,
 * inventory, action points and fatigue. Penalties, armour and load are computed on demand from
 * skills, statuses and items, so a change shows at the next call. Equipment is no separate list:
 * each inventory item carries its slot number, and equipping changes that number. StartRound turns
 * the carry and debt that EndRound left into a new pool, SpendAbp draws on it, and ApplyFatigue
 * charges for what was spent before the next StartRound resets the count.
 */
#include "game/rules/DorvekCharacter.h"

#include <algorithm>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekGrammar.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using internal::ClampToInt32;

// ---------------------------------------------------------------------------------------------
// Free functions and small records

int32_t WoundSeverity(int32_t Damage, int32_t Life) {
  // Grades damage by quarters of Life, multiplying instead of dividing so nothing is rounded. With
  // Life 20, damage 1 to 4 gives 1, 5 to 9 gives 2, 10 to 14 gives 3 and 15 up gives 4. Any damage
  // against a Life of 0 or less gives 4.
  if (Damage <= 0) return 0;
  const int64_t D = Damage, L = Life;
  if (4 * D < L) return 1;
  if (2 * D < L) return 2;
  if (4 * D < 3 * L) return 3;
  return 4;
}

int32_t SkillLevelCost(int32_t Level) {
  // Level × (Level + 1) fits 64 bits for every 32-bit level; five times it may not.
  const int64_t Product = int64_t(Level) * (int64_t(Level) + 1);
  // Compared before multiplying by five, so the product stays in range; from level 20724 up the
  // cost is capped at INT32_MAX.
  if (Product > int64_t(INT32_MAX) / 5) return INT32_MAX;
  // The whole price from zero, where step k costs 10 × k: level 3 costs 10 + 20 + 30 = 60.
  return static_cast<int32_t>(5 * Product);
}

std::string TStatusEffect::DisplayText() const {
  std::string R = Source.empty() ? Kind : Source;
  // A status with 0 rounds shows no duration: it has no countdown, see TickStatuses.
  if (Rounds > 0) R += " (" + CzechCount(Rounds, "kolo", "kola", "kol") + ")";
  return R;
}

std::unique_ptr<TInventoryItem> TInventoryItem::CreateFor(const TItemDef* Def, int32_t Count, bool Loaded) {
  auto I = std::make_unique<TInventoryItem>();
  I->Def = Def;
  I->Count = Count;
  I->Slot = SlotPack;
  I->Charges = Def ? Def->Charges : 0;
  // Loading applies to firearms with a listed magazine size and fills the first one; for other
  // items Loaded has no effect.
  if (Loaded && Def && Def->Kind == ikFirearm && !Def->Magazines.empty()) {
    I->LoadedAmmo = Def->AmmoGroup;
    I->Rounds = Def->Magazines.front();
  }
  return I;
}

float TInventoryItem::TotalWeight() const { return Def ? Def->WeightOf(Count) : 0.0f; }

std::string TInventoryItem::DisplayName() const {
  if (!Def) return "?";
  std::string R = Def->Name;
  if (Count > 1) R += tavrel::Format(" ×%d", Count);
  if (Def->Kind == ikFirearm) R += " [" + CzechCount(Rounds, "náboj", "náboje", "nábojů") + "]";
  // The Czech adjective has to agree with the gender of the item's name, hence the four forms.
  if (Jammed) R += " (" + std::string(ByItemGender(*Def, "zaseknutý", "zaseknutá", "zaseknuté", "zaseknuté")) + ")";
  if (Damaged) R += " (" + std::string(ByItemGender(*Def, "poškozený", "poškozená", "poškozené", "poškozené")) + ")";
  if (Def->Kind == ikTool) R += tavrel::Format(" [%d]", Charges);
  return R;
}

// ---------------------------------------------------------------------------------------------
// Skills and notches

namespace {
// Looks up without inserting, so asking for an unknown skill leaves the map as it is.
int32_t MapValue(const TSkillMap& M, std::string_view Id) {
  const auto It = M.find(Id);
  return It == M.end() ? 0 : It->second;
}

int32_t& MapEntry(TSkillMap& M, std::string_view Id) {
  // The std::string key is built just when the entry is missing; it then starts at 0.
  auto It = M.find(Id);
  if (It == M.end()) It = M.emplace(std::string(Id), 0).first;
  return It->second;
}

// Ignores case for A to Z alone. Bytes are compared unsigned, so the bytes of accented UTF-8
// letters sort after all ASCII. When one text begins the other, the shorter comes first.
bool LessTextAscii(const std::string& A, const std::string& B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    unsigned char X = static_cast<unsigned char>(A[I]), Y = static_cast<unsigned char>(B[I]);
    if (X >= 'A' && X <= 'Z') X = static_cast<unsigned char>(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z') Y = static_cast<unsigned char>(Y - 'A' + 'a');
    if (X != Y) return X < Y;
  }
  return A.size() < B.size();
}
}  // namespace

int32_t TCharacter::SkillLevel(std::string_view Id) const { return MapValue(Skills, Id); }

// A negative level is stored as 0. The entry stays in the map, which is why the listings test for
// level 1 or more.
void TCharacter::SetSkillLevel(std::string_view Id, int32_t Level) { MapEntry(Skills, Id) = std::max(Level, 0); }

std::vector<std::string> TCharacter::SkillIds() const {
  std::vector<std::string> R;
  for (const auto& [Id, Level] : Skills)
    if (Level >= 1) R.push_back(Id);
  // Stable, so ids that differ just in case keep the map's order.
  std::stable_sort(R.begin(), R.end(), LessTextAscii);
  return R;
}

// Keeps two tallies in step, one for the battle and one overall. Both entries are created even for
// N = 0, and the id then appears in NotchedSkillIds.
void TCharacter::AddNotches(std::string_view Id, int32_t N) {
  int32_t& B = MapEntry(BattleSkillNotches, Id);
  B = ClampToInt32(int64_t(B) + N);
  int32_t& T = MapEntry(SkillNotches, Id);
  T = ClampToInt32(int64_t(T) + N);
}

int32_t TCharacter::Notches(std::string_view Id) const { return MapValue(SkillNotches, Id); }

int32_t TCharacter::BattleNotches(std::string_view Id) const { return MapValue(BattleSkillNotches, Id); }

std::vector<std::string> TCharacter::NotchedSkillIds() const {
  std::vector<std::string> R;
  R.reserve(SkillNotches.size());
  for (const auto& E : SkillNotches) R.push_back(E.first);
  return R;
}

int32_t TCharacter::SkillPointsSpent() const {
  // Summed in 64 bits because a single cost can already be INT32_MAX.
  int64_t Sum = 0;
  for (const auto& E : Skills)
    if (E.second >= 1) Sum += SkillLevelCost(E.second);
  return ClampToInt32(Sum);
}

// ---------------------------------------------------------------------------------------------
// Attributes and senses

int32_t TCharacter::EffectiveAttribute(int32_t Index) const {
  // An unknown index gives 1, the lowest value an attribute can have here.
  if (Index < 0 || Index > 3) return 1;
  const std::string_view Id = AttributeIds[static_cast<size_t>(Index)];
  int64_t V = Attributes[static_cast<size_t>(Index)];
  // Statuses of kind "attr" name their attribute in Text, and several add up. The limits 1 and 24
  // apply to the total, so a bonus above 24 can still absorb a malus: 23 + 4 − 2 gives 24.
  for (const auto& S : Statuses)
    if (S->Kind == "attr" && S->Text == Id) V += S->Amount;
  if (V > 24) V = 24;
  return V <= 0 ? 1 : static_cast<int32_t>(V);
}

int32_t TCharacter::ArmorAgilityModifier() const {
  const TInventoryItem* Armor = BodyArmor();
  if (!Armor || !Armor->Def) return 0;
  // Skill in the armour's own category works off its penalty but earns no bonus: −4 with skill 3
  // leaves −1, with skill 6 it leaves 0.
  int64_t M = int64_t(Armor->Def->AgilityPenalty) + SkillLevel(Armor->Def->Category);
  if (M > 0) M = 0;
  // Added after the cut at 0, so this status can lift the modifier above it. Without body armour
  // the method has already returned 0.
  if (const TStatusEffect* S = FindStatus("armor_all")) M += S->Extra;
  return ClampToInt32(M);
}

int32_t TCharacter::EffectiveAgility() const {
  const int64_t A = int64_t(EffectiveAttribute(AttrObratnost)) + ArmorAgilityModifier();
  return A < 1 ? 1 : ClampToInt32(A);
}

int32_t TCharacter::Perception() const {
  int64_t Sum = 0;
  for (const int32_t S : Senses) Sum += S;
  // Rounded down, also for a negative sum.
  int64_t Q = Sum / 5;
  // Division truncates toward zero, so a negative remainder needs one less: −7 / 5 is −1 and
  // becomes −2.
  if (Sum % 5 != 0 && Sum < 0) --Q;
  return static_cast<int32_t>(Q);
}

int32_t TCharacter::ProfessionBonus(std::string_view Id) const {
  const TDorvekDB* Db = DorvekDB();
  if (!Db || Profession.empty()) return 0;
  const TProfessionDef* P = Db->FindProfession(Profession);
  // No database, no profession or one the database doesn't know all mean no bonus.
  return P && P->HasBonus(Id) ? P->Bonus : 0;
}

// ---------------------------------------------------------------------------------------------
// Status effects

TStatusEffect* TCharacter::AddStatus(std::string_view Kind, int32_t Rounds, int32_t Amount, std::string_view Text,
                                     std::string_view Source, int32_t Extra) {
  // The same kind, source and text refresh the existing status instead of stacking. The longer
  // duration stays while amount and extra are replaced: 5 rounds left and 3 new ones remain 5.
  // Different sources stack as separate entries.
  for (const auto& S : Statuses)
    if (S->Kind == Kind && S->Source == Source && S->Text == Text) {
      S->Rounds = std::max(S->Rounds, Rounds);
      S->Amount = Amount;
      S->Extra = Extra;
      return S.get();
    }
  auto S = std::make_unique<TStatusEffect>();
  S->Kind = Kind;
  S->Rounds = Rounds;
  S->Amount = Amount;
  S->Extra = Extra;
  S->Text = Text;
  S->Source = Source;
  Statuses.push_back(std::move(S));
  // Statuses owns the effect; the pointer survives growth of the list but not the effect's
  // removal.
  return Statuses.back().get();
}

void TCharacter::RemoveStatus(std::string_view Kind) {
  // Removes every status of the kind, whatever its source or text.
  Statuses.erase(std::remove_if(Statuses.begin(), Statuses.end(), [&](const auto& S) { return S->Kind == Kind; }),
                 Statuses.end());
}

TStatusEffect* TCharacter::FindStatus(std::string_view Kind) const {
  // Returns the earliest added of several; StatusTotal is the one that adds them up.
  for (const auto& S : Statuses)
    if (S->Kind == Kind) return S.get();
  return nullptr;
}

int32_t TCharacter::StatusTotal(std::string_view Kind) const {
  int64_t Sum = 0;
  for (const auto& S : Statuses)
    if (S->Kind == Kind) Sum += S->Amount;
  return ClampToInt32(Sum);
}

void TCharacter::TickStatuses() {
  // Runs backwards, so an erase shifts just the entries already ticked.
  for (size_t I = Statuses.size(); I-- > 0;) {
    TStatusEffect& S = *Statuses[I];
    // Statuses with 0 rounds or fewer are not counted down and last until removed. One with 1
    // round left ends at this tick.
    if (S.Rounds > 0) {
      --S.Rounds;
      if (S.Rounds == 0) Statuses.erase(Statuses.begin() + static_cast<ptrdiff_t>(I));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Wounds and life

int32_t TCharacter::WoundsAtLeast(int32_t Level) const {
  int32_t N = 0;
  for (const int32_t W : Wounds.Levels)
    if (W >= Level) ++N;
  return N;
}

// Locations 6 and 8 are the arms, 8 being the off hand; 5 and 9 below are the legs. A wound of
// severity 2 puts the limb out of use.
bool TCharacter::ArmDisabled(bool OffHand) const { return Wounds[OffHand ? 8 : 6] >= 2; }

bool TCharacter::LegDisabled() const { return Wounds[5] >= 2 || Wounds[9] >= 2; }

int32_t TCharacter::WoundPenalty() const {
  int64_t P = 0;
  for (int32_t L = 2; L <= 12; ++L) {
    if (Wounds[L] < 2) continue;
    // Locations 5, 6, 8 and 9 cost nothing here; their wounds act through ArmDisabled and
    // LegDisabled.
    if (L == 2 || L == 12)
      P -= 4;
    else if (L == 3 || L == 4 || L == 7 || L == 10 || L == 11)
      P -= 2;
  }
  // The skill offsets the penalty but can't turn it into a bonus: wounds of severity 2 at 2 and 7
  // give −6, and skill 2 leaves −4.
  P += SkillLevel("odolej_bolesti");
  return P > 0 ? 0 : ClampToInt32(P);
}

bool TCharacter::CanAct() const {
  return IsAlive() && !Incapacitated && !HasStatus("sleep") && !HasStatus("petrify") && !HasStatus("confusion");
}

// ---------------------------------------------------------------------------------------------
// Inventory and equipment

TInventoryItem* TCharacter::AddItem(const TItemDef* Def, int32_t Count) {
  if (!Def) return nullptr;
  // Thrown weapons and ammunition join an existing stack in the pack, so the result may be an item
  // the caller already knows. Stacks worn on the belt or in a hand are left alone.
  if (Def->Kind == ikThrown || Def->Kind == ikAmmo)
    for (const auto& I : Inventory)
      if (I->Def == Def && I->Slot == SlotPack) {
        I->Count = ClampToInt32(int64_t(I->Count) + Count);
        return I.get();
      }
  Inventory.push_back(TInventoryItem::CreateFor(Def, Count, false));
  return Inventory.back().get();
}

TInventoryItem* TCharacter::FindItemById(std::string_view Id) const {
  for (const auto& I : Inventory)
    if (I->Def && I->Def->Id == Id) return I.get();
  return nullptr;
}

void TCharacter::RemoveItem(TInventoryItem* Item) {
  for (auto It = Inventory.begin(); It != Inventory.end(); ++It)
    if (It->get() == Item) {
      // The inventory owns its items, so this destroys Item and the caller's pointer dies with it.
      // The iterator is invalid too, hence the immediate return.
      Inventory.erase(It);
      return;
    }
}

void TCharacter::NormalizeInventory() {
  for (size_t I = Inventory.size(); I-- > 1;) {
    TInventoryItem& C = *Inventory[I];
    if (!C.Def) continue;
    const TItemKind K = C.Def->Kind;
    // Potions are merged here, while AddItem adds them as separate entries.
    if (K != ikThrown && K != ikAmmo && K != ikPotion) continue;
    if (C.Slot != SlotPack && C.Slot != SlotBelt) continue;
    for (size_t J = 0; J < I; ++J) {
      TInventoryItem& T = *Inventory[J];
      // Stacks merge within one slot, so belt and pack stay apart.
      if (T.Def == C.Def && T.Slot == C.Slot) {
        T.Count = ClampToInt32(int64_t(T.Count) + C.Count);
        Inventory.erase(Inventory.begin() + static_cast<ptrdiff_t>(I));
        // C refers to the erased item from here on, so the inner loop has to end.
        break;
      }
    }
  }
}

TInventoryItem* TCharacter::ItemInSlot(int32_t Slot) const {
  // The first in inventory order; the pack and the belt can hold several.
  for (const auto& I : Inventory)
    if (I->Slot == Slot) return I.get();
  return nullptr;
}

TInventoryItem* TCharacter::MainHandWeapon() const {
  TInventoryItem* I = ItemInSlot(SlotMainHand);
  return I && I->IsWeapon() ? I : nullptr;
}

TInventoryItem* TCharacter::ShieldItem() const {
  TInventoryItem* I = ItemInSlot(SlotOffHand);
  return I && I->Def && I->Def->Kind == ikShield ? I : nullptr;
}

std::vector<TInventoryItem*> TCharacter::BeltItems() const {
  std::vector<TInventoryItem*> R;
  for (const auto& I : Inventory)
    if (I->Slot == SlotBelt) R.push_back(I.get());
  return R;
}

namespace {
// Each value has its text in CanEquip; a new one needs a case there, or the refusal comes back
// with an empty Reason.
enum TEquipRefusal : int32_t {
  erNone,
  erNoItem,
  erBadSlot,
  erStrength,
  erHandNeedsWeapon,
  erOffHandKind,
  erTwoHandedInOffHand,
  erMainHandTwoHanded,
  erTwoWeaponsStrength,
  erNotArmor,
  erNotAddon,
  erAddonPlace,
  erNotRanged,
  erBeltFull
};
}  // namespace

// Tests without changing anything. The first failing check decides the reason given; Need and Have
// are written just for the strength refusals.
int32_t TCharacter::EquipRefusal(const TInventoryItem& Item, int32_t Slot, int32_t& Need, int32_t& Have) const {
  const TItemDef* D = Item.Def;
  if (!D) return erNoItem;
  if (Slot < 0 || Slot >= SlotCount) return erBadSlot;
  // The effective value, so a status on strength can allow or forbid an item.
  const int32_t S = EffectiveAttribute(AttrSila);
  if (S < D->MinStrength) {
    Need = D->MinStrength;
    Have = S;
    return erStrength;
  }
  const TItemKind K = D->Kind;
  switch (Slot) {
    case SlotMainHand:
      if (!D->IsWeapon()) return erHandNeedsWeapon;
      break;
    case SlotOffHand: {
      if (K != ikMelee && K != ikThrown && K != ikShield) return erOffHandKind;
      if (K != ikShield && D->TwoHanded) return erTwoHandedInOffHand;
      const TInventoryItem* Main = ItemInSlot(SlotMainHand);
      // A two-handed main weapon rules out a shield as well as a second weapon.
      if (Main && Main->Def && Main->Def->TwoHanded) return erMainHandTwoHanded;
      if (K != ikShield && Main && Main->IsWeapon()) {
        // Two weapons need twice the larger minimum strength: 6 and 8 need 16. A shield is exempt.
        const int64_t R = 2 * int64_t(std::max(D->MinStrength, Main->Def->MinStrength));
        if (R > S) {
          Need = ClampToInt32(R);
          return erTwoWeaponsStrength;
        }
      }
      break;
    }
    case SlotArmor:
      if (K != ikArmor) return erNotArmor;
      break;
    case SlotHelmet:
    case SlotArms:
    case SlotLegs: {
      if (K != ikArmorAddon) return erNotAddon;
      const char* Want = Slot == SlotHelmet ? "helma" : Slot == SlotArms ? "ruce" : "nohy";
      // The add-on's definition names the body part it belongs to, which must match the slot asked
      // for.
      if (D->Slot != Want) return erAddonPlace;
      break;
    }
    case SlotRanged:
      if (K != ikRanged && K != ikFirearm) return erNotRanged;
      break;
    case SlotBelt: {
      // An item already on the belt takes no further place, so a full belt doesn't refuse it.
      if (Item.Slot == SlotBelt) break;
      int32_t N = 0;
      for (const auto& I : Inventory)
        if (I->Slot == SlotBelt) ++N;
      if (N >= BeltCapacity) return erBeltFull;
      break;
    }
    default:
      break;
  }
  return erNone;
}

bool TCharacter::TryEquip(TInventoryItem* Item, int32_t Slot) {
  if (!Item) return false;
  int32_t Need = 0, Have = 0;
  if (EquipRefusal(*Item, Slot, Need, Have) != erNone) return false;
  // The belt holds several items; other slots hold one, so the present occupant goes back to the
  // pack.
  if (Slot != SlotBelt) {
    TInventoryItem* Occupant = ItemInSlot(Slot);
    if (Occupant && Occupant != Item) Occupant->Slot = SlotPack;
  }
  // A two-handed weapon also empties the off hand. The comparison with Item covers a weapon that
  // is itself being moved from there.
  if (Slot == SlotMainHand && Item->Def->TwoHanded) {
    TInventoryItem* Off = ItemInSlot(SlotOffHand);
    if (Off && Off != Item) Off->Slot = SlotPack;
  }
  Item->Slot = Slot;
  return true;
}

bool TCharacter::CanEquip(TInventoryItem* Item, int32_t Slot, std::string& Reason) {
  Reason.clear();
  if (!Item) {
    Reason = "žádný předmět";
    return false;
  }
  int32_t Need = 0, Have = 0;
  switch (EquipRefusal(*Item, Slot, Need, Have)) {
    // Acceptance equips the item at once, so this is no mere query; Reason stays empty then.
    case erNone: return TryEquip(Item, Slot);
    case erNoItem: Reason = "žádný předmět"; break;
    case erBadSlot: Reason = "neznámé místo"; break;
    case erStrength: Reason = tavrel::Format("vyžaduje Sílu %d (má %d)", Need, Have); break;
    case erHandNeedsWeapon: Reason = "do ruky patří zbraň"; break;
    case erOffHandKind: Reason = "do druhé ruky patří štít nebo jednoruční zbraň"; break;
    case erTwoHandedInOffHand: Reason = "obouruční zbraň nelze držet v druhé ruce"; break;
    case erMainHandTwoHanded: Reason = "hlavní ruka drží obouruční zbraň"; break;
    case erTwoWeaponsStrength: Reason = "na dvě zbraně je třeba Síla " + tavrel::IntToStr(Need); break;
    case erNotArmor: Reason = "není zbroj"; break;
    case erNotAddon: Reason = "není doplněk zbroje"; break;
    case erAddonPlace: Reason = "doplněk nepatří na toto místo"; break;
    case erNotRanged: Reason = "není střelná zbraň"; break;
    case erBeltFull: Reason = "opasek je plný (4 místa)"; break;
  }
  return false;
}

TInventoryItem* TCharacter::FindAmmoFor(const TInventoryItem* Weapon) const {
  if (!Weapon || !Weapon->Def || Weapon->Def->AmmoGroup.empty()) return nullptr;
  // Searches every slot and takes the first stack of the weapon's ammunition group with at least
  // one piece left.
  for (const auto& I : Inventory)
    if (I->Def && I->Def->Kind == ikAmmo && I->Def->AmmoGroup == Weapon->Def->AmmoGroup && I->Count >= 1)
      return I.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Action points, fatigue, load and armour

int32_t TCharacter::AbpPerRound() const {
  const int64_t Agility = EffectiveAgility();
  // Half the agility rounded up, at least 2: agility 9 gives 5.
  int64_t A = std::max<int64_t>((Agility + 1) / 2, 2);
  if (SkillLevel("zakladni_sermirske") > 2) ++A;
  A += StatusTotal("abp");
  // Halved after the bonuses, so those are halved too: 5 + 1 gives 3. At least 1 is left.
  if (HasStatus("slow")) A = std::max<int64_t>(A / 2, 1);
  return A < 1 ? 1 : ClampToInt32(A);
}

void TCharacter::StartRound() {
  // Computed before TickStatuses, so a status that ends in this call still affects the new pool.
  AbpPool = ClampToInt32(int64_t(AbpPerRound()) + AbpCarry - AbpDebt + ReadinessAbp);
  // Carry, debt and readiness points are cleared once counted, or they would count again next
  // round.
  AbpCarry = 0;
  AbpDebt = 0;
  ReadinessAbp = 0;
  AbpSpent = 0;
  Acted = false;
  Running = false;
  TickStatuses();
}

void TCharacter::EndRound() {
  // At most one round's worth is carried over: 7 left at 5 per round carries 5. An overdrawn pool
  // of −3 becomes a debt of 3, and the next pool starts at 2.
  AbpCarry = AbpPool > 0 ? std::min(AbpPool, AbpPerRound()) : 0;
  AbpDebt = AbpPool < 0 ? ClampToInt32(-int64_t(AbpPool)) : 0;
}

bool TCharacter::CanSpendAbp(int32_t Cost) const {
  // With at least one point left, an action may cost up to twice the pool: 3 points allow a cost
  // of 6 and leave −3, which EndRound turns into debt.
  return AbpPool >= Cost || (AbpPool > 0 && int64_t(Cost) <= 2 * int64_t(AbpPool));
}

bool TCharacter::SpendAbp(int32_t Cost) {
  if (!CanSpendAbp(Cost)) return false;
  AbpPool = ClampToInt32(int64_t(AbpPool) - Cost);
  AbpSpent = ClampToInt32(int64_t(AbpSpent) + Cost);
  // Marks the round as tiring; without it ApplyFatigue takes nothing.
  Acted = true;
  return true;
}

void TCharacter::ApplyFatigue() {
  if (!Acted) return;
  // Half the skill level is taken off the points spent, but at least 1 remains. Spending 9 with
  // skill 5 counts as 7, and load level 1 doubles that to 14.
  const int64_t N = std::max<int64_t>(int64_t(AbpSpent) - SkillLevel("bojova_ekonomie") / 2, 1);
  const int32_t Load = LoadLevel();
  const int64_t M = Load == 0 ? 1 : Load == 1 ? 2 : 4;
  Fbu = ClampToInt32(std::max<int64_t>(int64_t(Fbu) - M * N, 0));
}

namespace {
int32_t PoolLevel(int32_t Current, int32_t Max) {
  // Level 0 above half the maximum, 1 above a quarter, else 2. With a maximum of 20, 11 gives 0,
  // 10 and 6 give 1, and 5 gives 2. A pool without a maximum never tires.
  if (Max <= 0 || 2 * int64_t(Current) > Max) return 0;
  if (4 * int64_t(Current) > Max) return 1;
  return 2;
}
}  // namespace

int32_t TCharacter::FatigueLevel() const { return PoolLevel(Fbu, MaxFbu); }

int32_t TCharacter::PbuLevel() const { return PoolLevel(Pbu, MaxPbu); }

int32_t TCharacter::FatiguePenalty() const { return FatiguePenaltyWithPbu(Pbu); }

// Takes the Pbu value as a parameter so the penalty can be worked out for a value other than the
// current one.
int32_t TCharacter::FatiguePenaltyWithPbu(int32_t PbuValue) const {
  // The worse of both pools counts, not their sum; load then sets a lower bound of 1 or 2 on the
  // level.
  int32_t F = std::max(FatigueLevel(), PoolLevel(PbuValue, MaxPbu));
  const int32_t Load = LoadLevel();
  if (Load == 1) F = std::max(F, 1);
  if (Load == 2) F = 2;
  return F == 1 ? -4 : F == 2 ? -8 : 0;
}

float TCharacter::CarriedWeight() const {
  float W = 0.0f;
  for (const auto& I : Inventory) W += I->TotalWeight();
  return W;
}

int32_t TCharacter::LoadLevel() const {
  const double W = CarriedWeight();
  // The 0.001 absorbs rounding in the summed float weights, so a load exactly at the limit stays
  // in the lower level.
  if (W > double(HeavyLoadLimit()) + 0.001) return 2;
  if (W > double(LightLoadLimit()) + 0.001) return 1;
  return 0;
}

bool TCharacter::ArmorCovers(int32_t Location) const {
  const TInventoryItem* Armor = BodyArmor();
  if (Armor && Armor->Def && Armor->Def->CoverFrom <= Location && Location <= Armor->Def->CoverTo) return true;
  // Relies on the helmet, arms and legs slots being numbered consecutively, as does the loop in
  // ArmorValue.
  for (int32_t Slot = SlotHelmet; Slot <= SlotLegs; ++Slot) {
    const TInventoryItem* A = ItemInSlot(Slot);
    if (A && A->Def && A->Def->CoversLocation(Location)) return true;
  }
  return false;
}

int32_t TCharacter::ArmorValue(int32_t Location, std::string_view DamageType) const {
  // −1 stands for no protective add-on at this location, since 0 is a valid protection.
  int64_t P = -1;
  for (int32_t Slot = SlotHelmet; Slot <= SlotLegs; ++Slot) {
    const TInventoryItem* A = ItemInSlot(Slot);
    if (A && A->Def && A->Def->Kind == ikArmorAddon && A->Def->ProtectiveAddon && A->Def->CoversLocation(Location))
      P = A->Def->Protection(DamageType);
  }
  int64_t R;
  // A protective add-on replaces the body armour at its location, without any skill bonus.
  if (P >= 0) {
    R = P;
  } else {
    R = 0;
    const TInventoryItem* Armor = BodyArmor();
    // ArmorCovers also accepts locations covered by a non-protective add-on, so such a piece
    // extends the body armour's protection to them.
    if (Armor && Armor->Def && ArmorCovers(Location)) {
      const TItemDef& D = *Armor->Def;
      R = D.Protection(DamageType);
      if (D.Category == "lehke_zbroje")
        R += (int64_t(SkillLevel("lehke_zbroje")) + 1) / 2;
      else
        R += SkillLevel("tezke_zbroje") / 2;
    }
  }
  // Applies to these three damage types on top of either result, even for a character without
  // armour.
  if (DamageType == "B" || DamageType == "S" || DamageType == "D") R += StatusTotal("armor_all");
  return ClampToInt32(R);
}

int32_t TCharacter::ShieldDefenceCost() const {
  const TInventoryItem* S = ShieldItem();
  if (!S) return 1;
  // Every four skill levels save one point, down to a cost of 1: a DefenseCost of 2 with skill 5
  // costs 1 + (2 − 1) = 2.
  return ClampToInt32(1 + std::max<int64_t>(0, int64_t(S->Def->DefenseCost) - SkillLevel("stit") / 4));
}

int32_t TCharacter::ShieldDefence() const {
  const TInventoryItem* S = ShieldItem();
  if (!S) return 0;
  // Half the skill rounded up is added: Defense 3 with skill 5 gives 6.
  return ClampToInt32(int64_t(S->Def->Defense) + (int64_t(SkillLevel("stit")) + 1) / 2);
}

}  // namespace quillan
