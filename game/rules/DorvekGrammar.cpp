/*
 * Chooses among word forms the caller supplies, by number, by a character's gender or by the
 * gender of a name. Items and spells share one path: their JSON object gives a gender text,
 * NameGender reduces it to a known value and ByNameGender picks the word. Hit locations take
 * theirs from the rules database instead. Missing data leads to a default form, not to an error.
 */
#include "game/rules/DorvekGrammar.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"

namespace quillan {

std::string_view CzechPlural(int64_t N, std::string_view One, std::string_view Few, std::string_view Many) {
  // Negating in unsigned arithmetic gives the right size even for the lowest int64_t, whose
  // positive counterpart does not fit the signed type.
  const uint64_t Size = N < 0 ? 0 - static_cast<uint64_t>(N) : static_cast<uint64_t>(N);
  if (Size == 1) return One;
  // The whole number decides, not its last digit: 3 takes Few, but 23 takes Many.
  if (Size >= 2 && Size <= 4) return Few;
  return Many;
}

std::string CzechCount(int64_t N, std::string_view One, std::string_view Few, std::string_view Many) {
  std::string R = tavrel::IntToStr(N);
  R += ' ';
  R += CzechPlural(N, One, Few, Many);
  return R;
}

bool IsFemale(const TCharacter* Character) { return Character && Character->Gender == "f"; }

std::string_view ByGender(const TCharacter* Character, std::string_view Male, std::string_view Female) {
  return IsFemale(Character) ? Female : Male;
}

std::string_view FatigueName(const TCharacter* Character, int32_t Band) {
  static constexpr std::array<std::string_view, 3> Male = {"svěží", "unavený", "vyčerpaný"};
  // Both name tables are indexed with this value, so the clamp also keeps the reads in range: band
  // 7 reads entry 2, band -1 entry 0.
  const auto I = static_cast<size_t>(std::clamp(Band, 0, 2));
  return ByGender(Character, Male[I], FatigueNames[I]);
}

std::string_view NameGender(std::string_view Gender) {
  // The view returned here still points at the caller's text, so it is valid no longer than that
  // text; the fallback below is a literal.
  if (Gender == "f" || Gender == "n" || Gender == "pl") return Gender;
  return "m";
}

std::string_view ByNameGender(std::string_view Gender, std::string_view Male, std::string_view Female,
                              std::string_view Neuter, std::string_view Plural) {
  const std::string_view G = NameGender(Gender);
  return G == "f" ? Female : G == "n" ? Neuter : G == "pl" ? Plural : Male;
}

namespace {

// A text member of a definition's object, or null.
const std::string* DefinitionText(const TDorvekJson* Json, const char* Key) {
  if (!Json || !Json->is_object()) return nullptr;
  const auto It = Json->find(Key);
  // The pointer leads into the JSON document itself, so it lasts as long as the document does. A
  // member of another type, such as a number, counts as absent.
  return It != Json->end() && It->is_string() ? &It->get_ref<const std::string&>() : nullptr;
}

std::string_view DefinitionGender(const TDorvekJson* Json) {
  const std::string* G = DefinitionText(Json, "gender");
  // An absent gender becomes an empty view, which NameGender turns into "m".
  return NameGender(G ? std::string_view(*G) : std::string_view());
}

std::string DefinitionAccusative(const TDorvekJson* Json, const std::string& Name) {
  const std::string* A = DefinitionText(Json, "accusative");
  // An empty "accusative" counts as none, so a blank entry in the data cannot erase the name from
  // a sentence.
  return A && !A->empty() ? *A : Name;
}

}  // namespace

std::string_view ItemGender(const TItemDef& Def) { return DefinitionGender(Def.Json); }

std::string_view ByItemGender(const TItemDef& Def, std::string_view Male, std::string_view Female,
                              std::string_view Neuter, std::string_view Plural) {
  return ByNameGender(ItemGender(Def), Male, Female, Neuter, Plural);
}

std::string ItemAccusative(const TItemDef& Def) { return DefinitionAccusative(Def.Json, Def.Name); }

std::string_view SpellGender(const TSpellDef& Def) { return DefinitionGender(Def.Json); }

std::string_view BySpellGender(const TSpellDef& Def, std::string_view Male, std::string_view Female,
                               std::string_view Neuter, std::string_view Plural) {
  return ByNameGender(SpellGender(Def), Male, Female, Neuter, Plural);
}

std::string SpellAccusative(const TSpellDef& Def) { return DefinitionAccusative(Def.Json, Def.Name); }

std::string_view ByLocationGender(std::string_view LocationId, std::string_view Male, std::string_view Female,
                                  std::string_view Neuter) {
  const TDorvekDB* Db = DorvekDB();
  // Id "krk" looks up "locationGenders.krk". The database pointer is null after
  // SetDorvekDB(nullptr), and the feminine default then applies as it does for a location without
  // an entry.
  const std::string G = Db ? Db->RuleText("locationGenders." + std::string(LocationId), "f") : std::string("f");
  return G == "m" ? Male : G == "n" ? Neuter : Female;
}

}  // namespace quillan
