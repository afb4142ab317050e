// Czech agreement in the game's texts: a number takes the plural form of its noun ("1 pole",
// "2 pole", "5 polí"), a character's words its gender ("Anna je vyřazena"), the words of a named
// thing (an item, a spell, a piece of furniture, a trap) the gender of its name ("Pistole vypadla
// z ruky") and a name after a verb the accusative ("nabíjí Útočnou pušku"). The words themselves
// stay in the texts; these helpers only choose among them. The male form and the nominative are
// the ones a text without the data gets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillan {

class TCharacter;
class TItemDef;
class TSpellDef;

// The form of a word that agrees with the number N: One for 1, Few for 2 to 4, Many for 0 and
// from 5 on (a negative number by its size).
std::string_view CzechPlural(int64_t N, std::string_view One, std::string_view Few, std::string_view Many);
// N, a blank and its form: CzechCount(2, "předmět", "předměty", "předmětů") is "2 předměty".
std::string CzechCount(int64_t N, std::string_view One, std::string_view Few, std::string_view Many);

// A character is female when its "gender" is "f"; any other gender, and no character, is male.
bool IsFemale(const TCharacter* Character);
// The word of a character's gender: Male or Female.
std::string_view ByGender(const TCharacter* Character, std::string_view Male, std::string_view Female);
// A fatigue or load band 0..2 as a word about the character, in its gender: "svěží", "unavený" or
// "unavená", "vyčerpaný" or "vyčerpaná" (FatigueNames holds the female forms); a band outside
// 0..2 counts as the nearest.
std::string_view FatigueName(const TCharacter* Character, int32_t Band);

// The grammatical gender of a name as its data gives it ("gender"): "m", "f", "n" or "pl"; "m"
// for no gender and for any other value.
std::string_view NameGender(std::string_view Gender);
// The word of a name's gender (as NameGender reads it): Male, Female, Neuter or Plural.
std::string_view ByNameGender(std::string_view Gender, std::string_view Male, std::string_view Female,
                              std::string_view Neuter, std::string_view Plural);

// The grammatical gender of an item's name, its "gender" in the rules data (see NameGender).
std::string_view ItemGender(const TItemDef& Def);
// The word of an item's gender: Male, Female, Neuter or Plural.
std::string_view ByItemGender(const TItemDef& Def, std::string_view Male, std::string_view Female,
                              std::string_view Neuter, std::string_view Plural);
// The item's name in the accusative: its "accusative" in the rules data, for a name whose
// accusative differs ("Útočnou pušku"), else the name.
std::string ItemAccusative(const TItemDef& Def);

// The same for a spell's name, from its "gender" and "accusative" in the rules data ("sesílá
// Ohnivou střelu", "Ohnivá střela selhala").
std::string_view SpellGender(const TSpellDef& Def);
std::string_view BySpellGender(const TSpellDef& Def, std::string_view Male, std::string_view Female,
                               std::string_view Neuter, std::string_view Plural);
std::string SpellAccusative(const TSpellDef& Def);

// The word of a hit location's gender: its "locationGenders" entry in the rules ("m", "f" or "n");
// a location without one is female, as the limbs are ("noha vyřazena", "krk vyřazen").
std::string_view ByLocationGender(std::string_view LocationId, std::string_view Male, std::string_view Female,
                                  std::string_view Neuter);

}  // namespace quillan
