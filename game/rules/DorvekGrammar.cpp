#include "game/rules/DorvekGrammar.h"

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"

namespace quillan {

std::string_view CzechPlural(int64_t N, std::string_view One, std::string_view Few, std::string_view Many) {
  const uint64_t Size = N < 0 ? 0 - static_cast<uint64_t>(N) : static_cast<uint64_t>(N);
  if (Size == 1) return One;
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

namespace {

// A text member of an item's object, or null.
const std::string* ItemText(const TItemDef& Def, const char* Key) {
  if (!Def.Json || !Def.Json->is_object()) return nullptr;
  const auto It = Def.Json->find(Key);
  return It != Def.Json->end() && It->is_string() ? &It->get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::string_view ItemGender(const TItemDef& Def) {
  const std::string* G = ItemText(Def, "gender");
  if (G && (*G == "f" || *G == "n" || *G == "pl")) return *G;
  return "m";
}

std::string_view ByItemGender(const TItemDef& Def, std::string_view Male, std::string_view Female,
                              std::string_view Neuter, std::string_view Plural) {
  const std::string_view G = ItemGender(Def);
  return G == "f" ? Female : G == "n" ? Neuter : G == "pl" ? Plural : Male;
}

std::string ItemAccusative(const TItemDef& Def) {
  const std::string* A = ItemText(Def, "accusative");
  return A && !A->empty() ? *A : Def.Name;
}

std::string_view ByLocationGender(std::string_view LocationId, std::string_view Male, std::string_view Female,
                                  std::string_view Neuter) {
  const TDorvekDB* Db = DorvekDB();
  const std::string G = Db ? Db->RuleText("locationGenders." + std::string(LocationId), "f") : std::string("f");
  return G == "m" ? Male : G == "n" ? Neuter : Female;
}

}  // namespace quillan
