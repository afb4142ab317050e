/*
 * Converts characters and their item stacks to JSON objects and back, and wraps both directions in
 * text forms. Writing walks the fields in turn; an item definition is stored only as its id.
 * Reading looks that id up in the rules database, fills defaults for absent keys and pulls many
 * numbers into range. A character is read into a local copy that replaces the real one in the last
 * step, so an exception on the way leaves the character as it was. Cloning is a write followed by
 * a read into a fresh character.
 */
#include "game/rules/DorvekCharacterJson.h"

#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using namespace internal;

// Works without a definition too, writing an empty id then. The definition's own data is not
// written, so a stack that is read back takes it from the database of that moment.
TDorvekJson TInventoryItem::ToJson() const {
  TDorvekJson J = TDorvekJson::object();
  J["id"] = Def ? Def->Id : std::string();
  J["count"] = Count;
  J["slot"] = Slot;
  J["loadedAmmo"] = LoadedAmmo;
  J["rounds"] = Rounds;
  J["jammed"] = Jammed;
  J["damaged"] = Damaged;
  J["twoHanded"] = TwoHanded;
  J["charges"] = Charges;
  return J;
}

// A null result means that the stack cannot be resolved, either because there is no database or
// because the id is unknown; the caller decides what to do about it. Def points into the database,
// so the stack must not outlive it.
std::unique_ptr<TInventoryItem> TInventoryItem::FromJson(const TDorvekJson& J) {
  ExpectObject(J, "inventory");
  const TDorvekDB* Db = DorvekDB();
  if (!Db) return nullptr;
  const TDorvekJson* Id = Member(J, "id");
  // An id that is absent or not a string counts as unknown and gives nullptr instead of an error.
  const TItemDef* Def = Id && Id->is_string() ? Db->FindItem(Id->get_ref<const std::string&>()) : nullptr;
  if (!Def) return nullptr;
  auto I = std::make_unique<TInventoryItem>();
  I->Def = Def;
  // Counts of a saved game are never negative: the rules take items from them one by one.
  I->Count = std::max(GetInt(J, "count", 1), 0);
  // A place outside the nine is taken as the nearest one.
  I->Slot = std::clamp(GetInt(J, "slot", 0), 0, SlotCount - 1);
  I->LoadedAmmo = GetText(J, "loadedAmmo", "");
  I->Rounds = std::max(GetInt(J, "rounds", 0), 0);
  I->Jammed = GetBool(J, "jammed", false);
  I->Damaged = GetBool(J, "damaged", false);
  I->TwoHanded = GetBool(J, "twoHanded", false);
  // Without the key the stack gets the charges of its definition, not 0, so Def must be resolved
  // before this line.
  I->Charges = std::max(GetInt(J, "charges", Def->Charges), 0);
  return I;
}

TDorvekJson TCharacter::ToJson() const {
  TDorvekJson J = TDorvekJson::object();
  J["name"] = Name;
  J["race"] = Race;
  J["archetype"] = Archetype;
  J["profession"] = Profession;
  J["school"] = School;
  J["tier"] = Tier;
  J["notchBudget"] = NotchBudget;
  {
    TDorvekJson A = TDorvekJson::object();
    // Each value is stored under its attribute id rather than by position, so the ids are part of
    // the saved form: renaming one makes the reader miss the old value and take its default of 6.
    for (size_t I = 0; I < AttributeIds.size(); ++I) A[std::string(AttributeIds[I])] = Attributes[I];
    J["attr"] = std::move(A);
  }
  {
    TDorvekJson S = TDorvekJson::object();
    for (size_t I = 0; I < SenseIds.size(); ++I) S[std::string(SenseIds[I])] = Senses[I];
    J["sense"] = std::move(S);
  }
  J["maxHp"] = MaxHp;
  J["hp"] = Hp;
  J["maxFbu"] = MaxFbu;
  J["fbu"] = Fbu;
  J["maxPbu"] = MaxPbu;
  J["pbu"] = Pbu;
  J["luckMax"] = LuckMax;
  J["luck"] = Luck;
  J["abpCarry"] = AbpCarry;
  J["abpDebt"] = AbpDebt;
  J["abpPool"] = AbpPool;
  J["initCarry"] = InitCarry;
  J["incapacitated"] = Incapacitated;
  J["dead"] = Dead;
  J["skipRound"] = SkipRound;
  J["isAnimal"] = IsAnimal;
  J["isUndead"] = IsUndead;
  J["unarmed"] = Unarmed;
  J["gender"] = Gender;
  J["portrait"] = Portrait;
  {
    // Skills at level 0 or below are not written and so have no entry after reading. Notches below
    // are written whatever their count.
    TDorvekJson S = TDorvekJson::object();
    for (const auto& [Id, Level] : Skills)
      if (Level >= 1) S[Id] = Level;
    J["skills"] = std::move(S);
  }
  {
    TDorvekJson N = TDorvekJson::object();
    for (const auto& [Id, Count] : SkillNotches) N[Id] = Count;
    J["notches"] = std::move(N);
  }
  {
    // The position in the array carries the location: element 0 is location 2 and element 10 is
    // location 12.
    TDorvekJson W = TDorvekJson::array();
    for (const int32_t L : Wounds.Levels) W.push_back(L);
    J["wounds"] = std::move(W);
  }
  {
    TDorvekJson A = TDorvekJson::array();
    for (const auto& S : Statuses) {
      TDorvekJson O = TDorvekJson::object();
      O["kind"] = S->Kind;
      O["rounds"] = S->Rounds;
      O["amount"] = S->Amount;
      O["extra"] = S->Extra;
      O["text"] = S->Text;
      O["source"] = S->Source;
      A.push_back(std::move(O));
    }
    J["statuses"] = std::move(A);
  }
  {
    TDorvekJson A = TDorvekJson::array();
    for (const auto& I : Inventory) A.push_back(I->ToJson());
    J["inventory"] = std::move(A);
  }
  {
    TDorvekJson A = TDorvekJson::array();
    for (const std::string& S : KnownSpells) A.push_back(S);
    J["spells"] = std::move(A);
  }
  return J;
}

namespace {

// A text that a view turns into a URL or a file name must be an identifier; anything else falls
// back to Default with a warning.
std::string ReadIdentifier(const TDorvekJson& J, const char* Key, const char* Default, bool AllowEmpty,
                           const std::string& CharacterName) {
  // The name is passed in only for the warning. Default is returned unchecked, so callers have to
  // pass a valid identifier, or an empty text where the field may be empty.
  std::string V = GetText(J, Key, Default);
  if ((AllowEmpty && V.empty()) || IsDorvekIdentifier(V)) return V;
  tavrel::LogWarning("Dorvek", tavrel::Format("Postava \"%s\": \"%s\" není platný identifikátor (%s), použito \"%s\"",
                                              CharacterName, V, Key, Default));
  return Default;
}

// Levels are limited to 0..MaxSkillLevel; notch counts are kept as they are.
void ReadLevelMap(const TDorvekJson& J, const char* Key, TSkillMap& Map, bool Levels) {
  // Clearing comes before the lookup, so an absent key gives an empty map and not the old entries.
  // With Levels set, 30 becomes 24 and -3 becomes 0; as a notch count, -3 stays -3.
  Map.clear();
  const TDorvekJson* M = Member(J, Key);
  if (!M) return;
  for (const auto& [Id, Value] : ExpectObject(*M, Key).items()) {
    const int32_t V = ExpectInt(Value, Key);
    Map[Id] = Levels ? std::clamp(V, 0, MaxSkillLevel) : V;
  }
}

}  // namespace

// Fields that are not saved, such as Acted or Readiness, keep their present values, because the
// local copy starts from this character. Pointers to its statuses or stacks taken before a
// successful call are invalid afterwards, since those objects are replaced.
void TCharacter::FromJson(const TDorvekJson& J) {
  ExpectObject(J, "postava");
  // Read into a copy (without the lists, which are read anew) and take it over only when the
  // whole object has been read.
  TCharacter C;
  {
    // The three lists are set aside so that the assignment does not deep-copy objects which are
    // about to be read anew. They have to return on both paths: the assignment may throw while
    // copying texts or maps, and the character must then still own its lists.
    auto S = std::move(Statuses);
    auto I = std::move(Inventory);
    auto K = std::move(KnownSpells);
    Statuses.clear();
    Inventory.clear();
    KnownSpells.clear();
    try {
      C = *this;
    } catch (...) {
      Statuses = std::move(S);
      Inventory = std::move(I);
      KnownSpells = std::move(K);
      throw;
    }
    Statuses = std::move(S);
    Inventory = std::move(I);
    KnownSpells = std::move(K);
  }

  C.Name = GetText(J, "name", C.Name);
  C.Race = GetText(J, "race", "");
  C.Archetype = GetText(J, "archetype", "");
  C.Profession = GetText(J, "profession", "");
  C.School = GetText(J, "school", "");
  C.Tier = GetText(J, "tier", "");
  // Pools, luck, carried and owed action points and budgets are never below 0 in play.
  auto Count = [&](const char* Key, int32_t Default) { return std::max(GetInt(J, Key, Default), 0); };
  C.NotchBudget = Count("notchBudget", 0);

  if (const TDorvekJson* A = Member(J, "attr")) {
    // Once the object is present, an attribute absent from it becomes 6; without the object, all
    // attributes keep their present values. Senses follow the same pattern.
    ExpectObject(*A, "attr");
    for (size_t I = 0; I < AttributeIds.size(); ++I)
      C.Attributes[I] = GetInt(*A, AttributeIds[I].data(), 6);
  }
  if (const TDorvekJson* S = Member(J, "sense")) {
    ExpectObject(*S, "sense");
    // The ids are views of whole string literals, so data() is a null-terminated key.
    for (size_t I = 0; I < SenseIds.size(); ++I) C.Senses[I] = GetInt(*S, SenseIds[I].data(), 6);
  }

  // Each maximum is read before its current value because it serves as the default: maxHp 30
  // without hp gives 30 life, while an explicit hp of 0 stays 0.
  C.MaxHp = Count("maxHp", 20);
  C.Hp = Count("hp", C.MaxHp);
  C.MaxFbu = Count("maxFbu", 18);
  C.Fbu = Count("fbu", C.MaxFbu);
  C.MaxPbu = Count("maxPbu", 18);
  C.Pbu = Count("pbu", C.MaxPbu);
  C.LuckMax = Count("luckMax", 2);
  C.Luck = Count("luck", C.LuckMax);
  C.AbpCarry = Count("abpCarry", 0);
  C.AbpDebt = Count("abpDebt", 0);
  // These two are read without the lower limit of 0, so a negative value survives saving and
  // loading.
  C.AbpPool = GetInt(J, "abpPool", 0);
  C.InitCarry = GetInt(J, "initCarry", 0);
  C.Incapacitated = GetBool(J, "incapacitated", false);
  C.Dead = GetBool(J, "dead", false);
  C.SkipRound = GetBool(J, "skipRound", false);
  C.IsAnimal = GetBool(J, "isAnimal", false);
  C.IsUndead = GetBool(J, "isUndead", false);
  C.Unarmed = ReadIdentifier(J, "unarmed", "pest", false, C.Name);
  C.Gender = GetText(J, "gender", "m");
  C.Portrait = ReadIdentifier(J, "portrait", "", true, C.Name);

  ReadLevelMap(J, "skills", C.Skills, true);
  ReadLevelMap(J, "notches", C.SkillNotches, false);

  // Surplus elements are ignored and a short array changes only its first locations. For example,
  // [5, 1] sets location 2 to 4 and location 3 to 1, and locations 4..12 keep their present
  // levels.
  if (const TDorvekJson* W = GetArray(J, "wounds")) {
    const size_t N = std::min<size_t>(W->size(), C.Wounds.Levels.size());
    for (size_t I = 0; I < N; ++I) C.Wounds.Levels[I] = std::clamp(ExpectInt((*W)[I], "wounds"), 0, 4);
  }

  if (const TDorvekJson* A = GetArray(J, "statuses")) {
    C.Statuses.reserve(A->size());
    for (const TDorvekJson& E : *A) {
      const TDorvekJson& O = ExpectObject(E, "statuses");
      auto S = std::make_unique<TStatusEffect>();
      S->Kind = GetText(O, "kind", "");
      // Not limited to 0 or more, as 0 and negative numbers mark an effect that never runs out.
      S->Rounds = GetInt(O, "rounds", 0);
      S->Amount = GetInt(O, "amount", 0);
      S->Extra = GetInt(O, "extra", 0);
      S->Text = GetText(O, "text", "");
      S->Source = GetText(O, "source", "");
      C.Statuses.push_back(std::move(S));
    }
  }

  // The database is tested before the loop; otherwise every stack would be reported as an unknown
  // item.
  if (const TDorvekJson* A = GetArray(J, "inventory"); A && DorvekDB()) {
    C.Inventory.reserve(A->size());
    for (const TDorvekJson& E : *A) {
      auto Item = TInventoryItem::FromJson(E);
      if (Item && Item->Count < 1) {
        // The count is read again from the object for the message, because the stack's own Count
        // has already been raised to 0 if it was negative.
        tavrel::LogWarning("Dorvek", tavrel::Format("Postava \"%s\": předmět \"%s\" s počtem %d vynechán", C.Name,
                                                    Item->Def->Id, GetInt(E, "count", 1)));
      } else if (Item) {
        C.Inventory.push_back(std::move(Item));
      } else {
        tavrel::LogWarning("Dorvek", tavrel::Format("Postava \"%s\": neznámý předmět \"%s\" vynechán", C.Name,
                                                    GetText(E, "id", "")));
      }
    }
  }

  if (const TDorvekJson* A = GetArray(J, "spells")) {
    C.KnownSpells.reserve(A->size());
    for (const TDorvekJson& E : *A) C.KnownSpells.push_back(ExpectText(E, "spells"));
  }

  // The swap uses the move operations, which are declared noexcept, so taking over the result
  // cannot stop halfway. The old contents are destroyed with C.
  std::swap(*this, C);
}

// Indent -1 gives a single line. Letters outside ASCII are written as they are, and invalid UTF-8
// is replaced instead of making dump throw.
std::string TCharacter::ToJsonText(int Indent) const {
  return ToJson().dump(Indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

void TCharacter::FromJsonText(std::string_view Text) {
  // The nesting is measured on the raw text, so one that is too deep is refused before any tree is
  // built.
  if (tavrel::JsonNestingDepth(Text, MaxJsonDepth) > MaxJsonDepth)
    throw EDorvekJsonError("Postava není platný JSON: " + JsonTooDeepMessage());
  TDorvekJson J;
  try {
    J = TDorvekJson::parse(Text);
  } catch (const nlohmann::json::exception& E) {
    // The library's exception is translated so that callers meet the same type as for the other
    // malformed input.
    throw EDorvekJsonError(std::string("Postava není platný JSON: ") + E.what());
  }
  FromJson(J);
}

// The target is a new character, so fields that are not saved, such as battle notches, start at
// their defaults instead of following Source. Stacks with a count below 1 are dropped by the read.
std::unique_ptr<TCharacter> CloneCharacter(const TCharacter& Source) {
  auto C = std::make_unique<TCharacter>();
  C->FromJson(Source.ToJson());
  C->NormalizeInventory();
  return C;
}

}  // namespace quillan
