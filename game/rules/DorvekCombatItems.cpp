// Item use in the combat rules: an item from the user's inventory (something to drink or to bind
// wounds with) used on a character, its cost and its effect.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekCombatInternal.h"
#include "game/rules/DorvekGrammar.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using internal::ClampToInt32;
using tavrel::Format;
using namespace combat_internal;

namespace {

// Compares addresses, not contents, so a second stack of the same kind of item does not count as
// the given one.
bool InInventory(const TCharacter& C, const TInventoryItem* Item) {
  for (const auto& I : C.Inventory)
    if (I.get() == Item) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Item use

void ResolveItemUse(TUseResult& R, TCharacter& User, TInventoryItem* Item, TCharacter& Target) {
  // Starts from a fresh result, so that nothing of an earlier use stays in R when one of the
  // checks below returns.
  R = TUseResult();
  if (!Item || !Item->Def) {
    R.Error = "žádný předmět";
    return;
  }
  // The stack is taken from the user's inventory: one that is not there is neither used nor freed.
  if (!InInventory(User, Item)) {
    R.Error = "postava tento předmět nemá";
    return;
  }
  const TItemDef& Def = *Item->Def;
  // Trap tools are tools, but nothing to drink or to bind wounds with.
  if (!Def.IsUsableItem()) {
    R.Error = "předmět nelze použít";
    return;
  }
  // The cost is at least 1, plus 2 when the item must come out of the pack: an Abp of 0 in the
  // pack costs 1 + 2 = 3. The sum is 64-bit, so a huge Abp is clamped and does not overflow.
  R.AbpCost = ClampToInt32(int64_t(std::max(1, Def.Abp)) + (Item->Slot == SlotPack ? 2 : 0));
  if (!User.CanSpendAbp(R.AbpCost)) {
    R.Error = Format("použití stojí %d ABP", R.AbpCost);
    return;
  }
  if (!User.CanAct()) {
    R.Error = "postava nemůže jednat";
    return;
  }
  // The refusals are all above this line, so a refused use costs nothing and changes neither
  // character.
  User.SpendAbp(R.AbpCost);
  R.Done = true;

  if (Def.Kind == ikTool) {
    // A HealBonus below 1 counts as 1: skill 3, profession 2 and bonus 0 ask for 6 lives. R.Amount
    // takes what HealCharacter returns, not what was asked for.
    const int64_t Heal =
        int64_t(User.SkillLevel("leceni")) + User.ProfessionBonus("leceni") + std::max(1, Def.HealBonus);
    R.Amount = HealCharacter(Target, ClampToInt32(Heal));
    // A tool loses a charge here, and the early return below keeps it from also losing a piece of
    // its count. Item must not be used after RemoveItem.
    Item->Charges = LessOne(Item->Charges);
    if (Item->Charges < 1) User.RemoveItem(Item);
    if (User.BattleNotches("leceni") < 1) User.AddNotches("leceni", 1);
    R.Text = Format("%s %s %s: +%s", User.Name, ByGender(&User, "ošetřil", "ošetřila"), Target.Name,
                    CzechCount(R.Amount, "život", "životy", "životů"));
    return;
  }

  const TDorvekJson* Effect = Def.Json ? internal::GetObject(*Def.Json, "effect") : nullptr;
  // Kind stays empty without an effect, so every branch that matches a kind may dereference
  // Effect.
  const std::string Kind = Effect ? internal::GetText(*Effect, "kind", "") : std::string();
  auto Int = [&](const char* Key, int32_t Default) { return Effect ? internal::GetInt(*Effect, Key, Default) : Default; };
  const std::string ItemName = ItemAccusative(Def);
  // The verb agrees with the target, who takes the item; the last branch has its own wording about
  // the user.
  const auto Used = [&Target] { return ByGender(&Target, "použil", "použila"); };
  const auto Drank = [&Target] { return ByGender(&Target, "vypil", "vypila"); };
  const auto ForRounds = [](int32_t Rounds) { return CzechCount(Rounds, "kolo", "kola", "kol"); };
  if (Kind == "heal") {
    R.Amount = HealCharacter(Target, Int("amount", 10));
    R.Text = Format("%s %s %s: +%s", Target.Name, Drank(), ItemName, CzechCount(R.Amount, "život", "životy", "životů"));
  } else if (Kind == "buff") {
    const int32_t Rounds = Int("rounds", 10), Amount = Int("amount", 1);
    const std::string Attr = internal::GetText(*Effect, "attr", "sila");
    Target.AddStatus("attr", Rounds, Amount, Attr, Def.Name, 0);
    R.Text =
        Format("%s %s %s: %s %s na %s", Target.Name, Drank(), ItemName, Attr, FormatSigned(Amount), ForRounds(Rounds));
  } else if (Kind == "fbu" || Kind == "pbu") {
    int32_t& Pool = Kind == "fbu" ? Target.Fbu : Target.Pbu;
    const int32_t Max = Kind == "fbu" ? Target.MaxFbu : Target.MaxPbu;
    // The gain fills the pool up to its maximum: 8 of 10 with an amount of 5 gains 2. A pool
    // already above the maximum gains 0 and is not cut down, and a negative amount takes nothing
    // away.
    const int32_t Gain = ClampToInt32(std::max<int64_t>(0, std::min<int64_t>(Int("amount", 5), int64_t(Max) - Pool)));
    Pool = ClampToInt32(int64_t(Pool) + Gain);
    R.Text = Format(Kind == "fbu" ? "%s %s %s: +%d FBU" : "%s %s %s: +%d PBU", Target.Name, Used(), ItemName, Gain);
  } else if (Kind == "abp") {
    const int32_t Rounds = Int("rounds", 5), Amount = Int("amount", 1);
    Target.AddStatus("abp", Rounds, Amount, "", Def.Name, 0);
    // The pool changes at once, in addition to the status.
    Target.AbpPool = ClampToInt32(int64_t(Target.AbpPool) + Amount);
    R.Text = Format("%s %s %s: ABP %s na %s", Target.Name, Used(), ItemName, FormatSigned(Amount), ForRounds(Rounds));
  } else if (Kind == "all_rolls") {
    const int32_t Rounds = Int("rounds", 5), Amount = Int("amount", 1);
    Target.AddStatus("all_rolls", Rounds, Amount, "", Def.Name, 0);
    R.Text = Format("%s %s %s: %s ke všem hodům na %s", Target.Name, Used(), ItemName, FormatSigned(Amount),
                    ForRounds(Rounds));
  } else {
    // An item without an effect, or with a kind not listed above, yields this text and is still
    // used up below.
    R.Text = Format("%s %s %s", User.Name, ByGender(&User, "použil", "použila"), ItemName);
  }
  // One piece of the stack goes, whichever branch ran. This stays last because Item may be gone
  // after RemoveItem.
  Item->Count = LessOne(Item->Count);
  if (Item->Count < 1) User.RemoveItem(Item);
}

}  // namespace quillan
