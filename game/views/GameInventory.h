// The inventory's texts: the Czech descriptions of items, spells and skills that the inventory,
// the character sheet, the team set-up, the loot panel and the result screen show. All of them
// read the program's rules database (DorvekDB()) and keep no state.
#pragma once

#include <string>
#include <string_view>

#include "game/rules/DorvekData.h"

namespace quillan {

// "bodné" for "B", "voda a led" for "Ev", ...; any other code unchanged.
std::string DamageTypeName(std::string_view Code);
// The text of an item's "effect" object; empty without one or for an effect kind not known.
std::string PotionEffectText(const TItemDef& Item);
// The full stat card of an item, lines joined by CR LF; empty for an unknown kind.
std::string ItemDetailsText(const TItemDef& Item);
// One line of an item's main values; empty for an unknown kind.
std::string ItemSummaryText(const TItemDef& Item);
// How the game uses a skill, one sentence (also for an id the database does not know).
std::string SkillGameNote(std::string_view SkillId);
// Name, description and the game note of a known skill; the id itself for an unknown one.
std::string SkillDescription(std::string_view SkillId);
// The description of a skill shortened to its first sentence and at most 170 bytes, never
// cutting a character in half; empty for an unknown skill or one without description.
std::string SkillShortDescription(std::string_view SkillId);
// The card of a spell; empty for nullptr.
std::string SpellDescription(const TSpellDef* Spell);
// Upper case of the ASCII letters and of the Czech letters with diacritics.
std::string UpperCaseCzech(std::string_view Text);

}  // namespace quillan
