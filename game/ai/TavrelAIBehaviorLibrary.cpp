/*
 * Turns JSON documents into behaviours for computer-controlled agents and relations between
 * factions. Loading checks a document and merges it into two stored JSON objects, one for
 * behaviours and one for factions; values inside a behaviour are only interpreted when it is
 * applied or validated. Applying first resolves the "extends" chain into one flat object, then
 * ReadBehavior reads it into scratch values and copies those to the agent. The free readers below
 * carry a path such as "wolf.rules[2]" along, so that an error names the exact spot in the
 * document. Documents have to be loaded before the behaviours they define are applied, and a later
 * document may redefine a behaviour of an earlier one.
 */
#include "game/ai/TavrelAIBehaviorLibrary.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelFilesUtils.h"
#include "game/ai/TavrelAIAgent.h"
#include "game/ai/TavrelAIProfile.h"
#include "game/ai/TavrelAIRules.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

using TJson = nlohmann::ordered_json;

namespace {

// Appears only in the error text; the comparison in CheckSchemaVersion has its own literal, so
// raising the supported schema means changing both.
constexpr int32_t SupportedSchema = 1;

// Top-level keys a behaviour may have; ReadBehavior raises on others, so a new section has to be
// listed here as well as read there. "comment", "name" and "tags" are accepted without being read,
// and "extends" is used by ResolveExtends.
const char* const BehaviorKeys[] = {"extends", "profile",  "rules",  "schedule", "patrol",  "preferences",
                                    "barks",   "home",     "anchor", "comment",  "name",    "tags"};

// Documents are parsed, copied and merged member by member, which recurses once per level of
// nesting: deeper documents are refused before that. No behaviour file comes near this.
constexpr int32_t MaxJsonDepth = 256;

// Whether no array or object of V lies more than MaxJsonDepth levels deep (V itself is level 1).
bool WithinJsonDepth(const TJson& V) {
  // An explicit stack instead of recursion, so that a very deep document cannot exhaust the call
  // stack during the very check meant to catch it. In {"a":{"b":[]}} the root is level 1, "a"
  // level 2 and the array level 3; scalars add no level.
  std::vector<std::pair<const TJson*, int32_t>> Pending{{&V, 1}};
  while (!Pending.empty()) {
    const auto [J, Depth] = Pending.back();
    Pending.pop_back();
    if (!J->is_structured()) continue;
    if (Depth > MaxJsonDepth) return false;
    for (const TJson& E : *J)
      if (E.is_structured()) Pending.emplace_back(&E, Depth + 1);
  }
  return true;
}

// Gives null both for a missing key and for an O that is not an object, so results can go straight
// to the Require functions. A key holding JSON null is found and gives a non-null pointer. The
// pointer leads into O and is valid only until O is changed.
const TJson* Find(const TJson& O, const char* Key) {
  if (!O.is_object()) return nullptr;
  auto It = O.find(Key);
  return It == O.end() ? nullptr : &*It;
}

// The shortest text that reads back as the same double, independent of the locale: 0.5 gives "0.5"
// and 3.0 gives "3". to_chars writes no terminating zero, hence the end pointer in the
// constructor.
std::string NumberText(double V) {
  char Buffer[64];
  const auto R = std::to_chars(Buffer, Buffer + sizeof(Buffer), V);
  return std::string(Buffer, R.ptr);
}

// A JSON number without fractional part.
bool IsWholeNumber(const TJson& V) {
  if (V.is_number_integer()) return true;
  if (!V.is_number_float()) return false;
  // 3.0 counts as whole, 3.5 does not. The isfinite test is needed because infinity equals its own
  // floor.
  const double D = V.get<double>();
  return std::isfinite(D) && D == std::floor(D);
}

// The whole integer value kept inside 32 bits.
int32_t WholeToInt32(const TJson& V) {
  // Unsigned values have to be tested first: is_number_integer is true for them too, and reading
  // 18446744073709551615 as int64_t would give -1 instead of the upper limit.
  if (V.is_number_unsigned()) {
    const uint64_t U = V.get<uint64_t>();
    return U > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(U);
  }
  if (V.is_number_integer()) {
    const int64_t I = V.get<int64_t>();
    return I > INT32_MAX ? INT32_MAX : I < INT32_MIN ? INT32_MIN : static_cast<int32_t>(I);
  }
  return AIRoundToInt32(V.get<double>());
}

// Runs Fn and turns foreign exceptions, such as those of the JSON library, into EAIError with Path
// in front. An EAIError passes unchanged because it already carries its own path; so with nested
// calls only the innermost one adds a prefix.
template <class F>
void Wrapped(const std::string& Path, F&& Fn) {
  try {
    Fn();
  } catch (const EAIError&) {
    throw;
  } catch (const std::exception& E) {
    throw EAIError(Format("%s: %s", Path, E.what()));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared readers

const TJson& RequireObject(const TJson* Value, const std::string& Path) {
  // A missing value (null) and one of the wrong type give the same error. The returned reference
  // is *Value itself, not a copy, so the document must outlive it.
  if (!Value || !Value->is_object()) throw EAIError(Format("%s: má být objekt", Path));
  return *Value;
}

const TJson& RequireArray(const TJson* Value, const std::string& Path) {
  if (!Value || !Value->is_array()) throw EAIError(Format("%s: má být pole", Path));
  return *Value;
}

double RequireNumber(const TJson* Value, const std::string& Path) {
  if (!Value || !Value->is_number()) throw EAIError(Format("%s: má být číslo", Path));
  return Value->get<double>();
}

std::string RequireText(const TJson* Value, const std::string& Path) {
  if (!Value || !Value->is_string()) throw EAIError(Format("%s: má být text", Path));
  return Value->get<std::string>();
}

std::string EnumValueJsonName(const std::string& Identifier) {
  size_t I = 0;
  while (I < Identifier.size() && Identifier[I] >= 'a' && Identifier[I] <= 'z') ++I;
  // "bdNone" loses "bd" and becomes "none". A name made only of lower-case letters has no prefix
  // to strip and is returned whole; this also covers the empty string, for which R[0] below would
  // have no character to change.
  if (I == Identifier.size()) return Identifier;
  std::string R = Identifier.substr(I);
  R[0] = LowerCaseChar(R[0]);
  return R;
}

// Compares each identifier in both spellings, so "bdNone" and "none" give the same ordinal. The
// list of allowed names grows during the search and is therefore complete exactly when the loop
// ends without a match.
int32_t ParseEnumValue(const TEnumTypeInfo& Type, const std::string& Text, const std::string& Path) {
  std::string Allowed;
  for (int32_t I = 0; I < Type.Count(); ++I) {
    const std::string& Id = Type.Names(I);
    if (SameText(Text, Id) || SameText(Text, EnumValueJsonName(Id))) return I;
    if (I) Allowed += ", ";
    Allowed += EnumValueJsonName(Id);
  }
  throw EAIError(Format("%s: neznámá hodnota \"%s\" (povoleno: %s)", Path, Text, Allowed));
}

int32_t ParseClockTime(const TJson* Value, const std::string& Path) {
  if (!Value) throw EAIError(Format("%s: chybí čas", Path));
  int64_t Minutes = 0;
  if (Value->is_number()) {
    // A number is taken as minutes after midnight: 450 means 7:30.
    Minutes = AIRoundToInt32(Value->get<double>());
  } else if (Value->is_string()) {
    // The trimmed view points into a temporary string that dies at the end of this statement, so
    // it has to be copied into S here.
    const std::string S(TrimView(Value->get<std::string>()));
    const size_t Colon = S.find(':');
    int32_t H = 0, M = 0;
    if (Colon == std::string::npos || !TryStrToInt(std::string_view(S).substr(0, Colon), H) ||
        !TryStrToInt(std::string_view(S).substr(Colon + 1), M))
      throw EAIError(Format("%s: čas má být \"HH:MM\"", Path));
    // Calculated in 64 bits because H may be any 32-bit number and H * 60 could overflow before
    // the range check. "7:30" gives 7 * 60 + 30 = 450; the last accepted minute, 1439, is 23:59.
    Minutes = static_cast<int64_t>(H) * 60 + M;
  } else {
    throw EAIError(Format("%s: čas má být \"HH:MM\"", Path));
  }
  if (Minutes < 0 || Minutes > 1439) throw EAIError(Format("%s: čas mimo 00:00–23:59", Path));
  return static_cast<int32_t>(Minutes);
}

// Lays Child over a copy of Parent. Only objects present on both sides are merged deeper; arrays,
// scalars and null from Child replace the old value whole. {"a":1,"b":{"x":1,"y":2}} with
// {"b":{"y":3}} gives {"a":1,"b":{"x":1,"y":3}}. A Parent that is not an object counts as empty,
// and a Child that is not one changes nothing.
TJson MergeJsonObjects(const TJson& Parent, const TJson& Child) {
  TJson Result = Parent;
  if (!Result.is_object()) Result = TJson::object();
  if (!Child.is_object()) return Result;
  for (auto It = Child.begin(); It != Child.end(); ++It) {
    // The new value is finished before the erase, because Old points into Result and is invalid
    // afterwards. Erasing and inserting again also moves the key to the end, so overridden keys
    // follow the purely inherited ones in Child's order.
    TJson Value;
    auto Old = Result.find(It.key());
    if (Old != Result.end() && Old->is_object() && It->is_object())
      Value = MergeJsonObjects(*Old, *It);
    else
      Value = *It;
    if (Old != Result.end()) Result.erase(It.key());
    Result[It.key()] = std::move(Value);
  }
  return Result;
}

void CheckSchemaVersion(const TJson& Root, const std::string& Source) {
  // Stays -1 when the version is missing or not a number, which leads to the same error as a
  // negative one. 0 and 1 are accepted.
  int32_t V = -1;
  if (const TJson* S = Find(Root, "schemaVersion"); S && S->is_number()) V = AIRoundToInt32(S->get<double>());
  if (V < 0) throw EAIError(Format("%s: chybí \"schemaVersion\"", Source));
  if (V >= 2)
    throw EAIError(Format("%s: schéma %d je novější než podporované %d – aktualizujte hru/editor", Source, V,
                          SupportedSchema));
}

TJson ParseJsonRoot(const std::string& Text, const std::string& Source) {
  // Measured on the raw text, before the parser builds a tree that would have to be copied and
  // destroyed level by level. LoadJson checks the depth again on the tree, since it can also be
  // called with a root that did not come through here.
  if (JsonNestingDepth(Text, MaxJsonDepth) > MaxJsonDepth)
    throw EAIError(Format("%s: neplatný JSON: vnoření hlubší než %d úrovní", Source, MaxJsonDepth));
  TJson Root;
  try {
    Root = TJson::parse(Text);
  } catch (const nlohmann::json::exception& E) {
    throw EAIError(Format("%s: neplatný JSON: %s", Source, E.what()));
  }
  if (!Root.is_object()) throw EAIError(Format("%s: kořen musí být objekt", Source));
  return Root;
}

void SetProfilePropertyFromJson(TAIProfile& Profile, const std::string& Property, const TJson& Value,
                                const std::string& Path) {
  // The property's run-time type decides which JSON type is accepted and which setter is used, so
  // a new profile property of a kind handled below needs no code here.
  const TPropInfo* Prop = FindPropertyInfo(&Profile, Property);
  if (!Prop) throw EAIError(Format("%s: neznámý parametr chování", Path));
  switch (Prop->Kind()) {
    case tkInteger:
      if (!Value.is_number() || !IsWholeNumber(Value)) throw EAIError(Format("%s: má být celé číslo", Path));
      PropertySetInteger(&Profile, *Prop, WholeToInt32(Value));
      return;
    case tkEnumeration:
      if (!Value.is_string()) throw EAIError(Format("%s: má být text", Path));
      PropertySetOrdinal(&Profile, *Prop, ParseEnumValue(*Prop->EnumType(), Value.get<std::string>(), Path));
      return;
    case tkFloat:
      // Narrowed to float first, so the property receives a value of single precision even though
      // the setter takes a double.
      PropertySetDouble(&Profile, *Prop, static_cast<float>(RequireNumber(&Value, Path)));
      return;
    case tkSet: {
      if (!Value.is_array()) throw EAIError(Format("%s: má být pole", Path));
      // One bit per ordinal: items with ordinals 0 and 2 give 1 | 4 = 5. A repeated item changes
      // nothing and an empty array clears the set. The property is written only after the whole
      // array has been read, so a bad item leaves it as it was.
      uint64_t Bits = 0;
      for (size_t I = 0; I < Value.size(); ++I) {
        const std::string ItemPath = Format("%s[%d]", Path, static_cast<int64_t>(I));
        const std::string Text = RequireText(&Value[I], ItemPath);
        Bits |= uint64_t(1) << ParseEnumValue(*Prop->EnumType(), Text, ItemPath);
      }
      PropertySetOrdinal(&Profile, *Prop, static_cast<int64_t>(Bits));
      return;
    }
    case tkString:
      PropertySetString(&Profile, *Prop, RequireText(&Value, Path));
      return;
    case tkClass:
      // The curve object the profile already holds is edited in place rather than replaced. If the
      // property holds no object or one of another class, the cast gives null and the error below
      // is raised.
      if (auto* Curve = dynamic_cast<TAICurve*>(PropertyGetObject(&Profile, *Prop))) {
        TAIBehaviorLibrary::ReadCurve(*Curve, Value, Path);
        return;
      }
      throw EAIError(Format("%s: nepodporovaný typ", Path));
    case tkBool:
      if (!Value.is_boolean()) throw EAIError(Format("%s: má být true/false", Path));
      PropertySetBoolean(&Profile, *Prop, Value.get<bool>());
      return;
    default:
      throw EAIError(Format("%s: nepodporovaný typ", Path));
  }
}

// ---------------------------------------------------------------------------------------------
// Library

TAIBehaviorLibrary::TAIBehaviorLibrary()
    : FBehaviors(std::make_unique<TJson>(TJson::object())), FFactions(std::make_unique<TJson>(TJson::object())) {}

// Defined here because the header only forward-declares the JSON type, and unique_ptr needs the
// complete type to delete it.
TAIBehaviorLibrary::~TAIBehaviorLibrary() = default;

void TAIBehaviorLibrary::LoadFromFile(const std::string& Url) { LoadFromText(ReadUrlToString(Url), Url); }

void TAIBehaviorLibrary::LoadFromText(const std::string& Text, const std::string& SourceName) {
  const TJson Root = ParseJsonRoot(Text, SourceName);
  LoadJson(Root, SourceName);
}

void TAIBehaviorLibrary::LoadJson(const TJson& Root, const std::string& Source) {
  if (!Root.is_object()) throw EAIError(Format("%s: kořen musí být objekt", Source));
  CheckSchemaVersion(Root, Source);
  if (!WithinJsonDepth(Root))
    throw EAIError(Format("%s: JSON je vnořený hlouběji než %d úrovní", Source, MaxJsonDepth));
  const TJson* Behaviors = Find(Root, "behaviors");
  // A "behaviors" value that is not an object is treated like a missing one, so a document may
  // contain factions alone.
  if (Behaviors && !Behaviors->is_object()) Behaviors = nullptr;
  // The whole document is checked before anything is added.
  if (Behaviors)
    for (auto It = Behaviors->begin(); It != Behaviors->end(); ++It)
      if (!It->is_object()) throw EAIError(Format("%s: behaviors.%s má být objekt", Source, It.key()));
  if (Behaviors)
    for (auto It = Behaviors->begin(); It != Behaviors->end(); ++It) {
      // A redefined behaviour replaces the earlier definition whole, without merging, and moves to
      // the end of the load order. Inheriting from a definition goes through "extends" instead.
      FBehaviors->erase(It.key());
      (*FBehaviors)[It.key()] = *It;
    }
  if (const TJson* F = Find(Root, "factions"); F && F->is_object()) {
    TJson Merged = MergeJsonObjects(*FFactions, *F);
    const TJson* OldRelations = Find(*FFactions, "relations");
    const TJson* NewRelations = Find(*F, "relations");
    if (OldRelations && OldRelations->is_array() && NewRelations && NewRelations->is_array()) {
      // MergeJsonObjects would replace the old array with the new one, so the two are joined by
      // hand: 3 old and 2 new relations give 5. The old ones stay in front, and as ReadRelations
      // applies them in order, the later document is applied last for a pair named in both.
      TJson All = *OldRelations;
      for (const TJson& E : *NewRelations) All.push_back(E);
      Merged["relations"] = std::move(All);
    }
    *FFactions = std::move(Merged);
  }
}

bool TAIBehaviorLibrary::HasBehavior(const std::string& Id) const { return FBehaviors->contains(Id); }

TJson TAIBehaviorLibrary::ResolveExtends(const std::string& Id, int32_t Depth) const {
  // This limit is also what ends a cycle such as A extends B extends A. Depth starts at 0, so a
  // chain of 17 behaviours still resolves and an eighteenth raises.
  if (Depth >= 17) throw EAIError(Format("Chování \"%s\": zacyklené nebo příliš hluboké \"extends\"", Id));
  auto It = FBehaviors->find(Id);
  if (It == FBehaviors->end()) throw EAIError(Format("Chování \"%s\" neexistuje", Id));
  const TJson& B = *It;
  const TJson* Extends = Find(B, "extends");
  if (Extends && !Extends->is_string()) throw EAIError(Format("%s.extends: má být id chování (text)", Id));
  if (Extends && !Extends->get_ref<const std::string&>().empty()) {
    // The ancestors are resolved first and B is laid over them, so the nearest definition wins.
    // "extends" is dropped because it has been dealt with. Arrays are not joined: a child with its
    // own "rules" loses those of its parent.
    TJson Result = MergeJsonObjects(ResolveExtends(Extends->get<std::string>(), Depth + 1), B);
    Result.erase("extends");
    return Result;
  }
  return B;
}

TJson TAIBehaviorLibrary::ResolveBehavior(const std::string& Id) const { return ResolveExtends(Id, 0); }

void TAIBehaviorLibrary::ApplyBehavior(TAIAgent& Agent, const std::string& Id) const {
  const TJson Resolved = ResolveBehavior(Id);
  ReadBehavior(Agent, Resolved, Id);
}

void TAIBehaviorLibrary::ApplyFactions(TAIFactions& Factions) const { ReadRelations(Factions, *FFactions, "factions"); }

void TAIBehaviorLibrary::ReadCurve(TAICurve& Curve, const TJson& Value, const std::string& Path) {
  if (!Value.is_object()) throw EAIError(Format("%s: křivka má být objekt", Path));
  // Works on a copy seeded with the current curve: keys that are not given keep their present
  // values, and an error halfway leaves Curve untouched because the result is assigned only at the
  // end.
  TAICurve Read;
  Read.Assign(&Curve);
  for (auto It = Value.begin(); It != Value.end(); ++It) {
    const std::string& Name = It.key();
    if (SameText(Name, "kind")) {
      const std::string P = Path + ".kind";
      Read.SetKind(static_cast<TAICurveKind>(ParseEnumValue(EnumTypeInfo<TAICurveKind>(), RequireText(&*It, P), P)));
    } else if (SameText(Name, "midpoint")) {
      Read.SetMidpoint(static_cast<float>(RequireNumber(&*It, Path + ".midpoint")));
    } else if (SameText(Name, "steepness")) {
      Read.SetSteepness(static_cast<float>(RequireNumber(&*It, Path + ".steepness")));
    } else if (SameText(Name, "invert")) {
      if (!It->is_boolean()) throw EAIError(Format("%s.invert: má být true/false", Path));
      Read.SetInvert(It->get<bool>());
    } else {
      throw EAIError(Format("%s.%s: neznámý klíč křivky", Path, Name));
    }
  }
  Curve.Assign(&Read);
}

// Writes straight into Profile, so an error leaves the keys before it already set. ReadBehavior
// therefore passes a scratch profile; a direct caller that needs all or nothing has to do the
// same.
void TAIBehaviorLibrary::ReadProfile(TAIProfile& Profile, const TJson& Section, const std::string& Path) {
  // Applied ahead of the loop, wherever the key stands in the section, so that the explicit values
  // are set on top of the preset.
  if (const TJson* Preset = Find(Section, "preset")) {
    const std::string Name = Preset->is_string() ? Preset->get<std::string>() : std::string();
    try {
      Profile.ApplyPreset(Name);
    } catch (const EAIError& E) {
      throw EAIError(Format("%s.preset: %s (povoleno: %s)", Path, E.what(), TAIProfile::PresetNames()));
    }
  }
  const TPropInfoList Props(&Profile, tkProperties);
  for (auto It = Section.begin(); It != Section.end(); ++It) {
    const std::string& Name = It.key();
    if (SameText(Name, "preset") || SameText(Name, "comment")) continue;
    // Resistances are set per element through SetResist instead of through a property, hence the
    // separate branch. Elements not named are not touched.
    if (SameText(Name, "resist")) {
      if (!It->is_object()) throw EAIError(Format("%s.resist: má být objekt", Path));
      for (auto R = It->begin(); R != It->end(); ++R) {
        const int32_t Element = AIFindTextNameIgnoringCase(EnumTypeInfo<TAIElement>(), R.key());
        if (Element < 0) throw EAIError(Format("%s.resist.%s: neznámý živel", Path, R.key()));
        const double V = RequireNumber(&*R, Path + ".resist." + R.key());
        Profile.SetResist(static_cast<TAIElement>(Element), static_cast<float>(V));
      }
      continue;
    }
    const TPropInfo* Found = nullptr;
    for (const TPropInfo* P : Props)
      if (SameText(P->Name(), Name)) {
        Found = P;
        break;
      }
    // "Name" and "Tag" are in the property list too but identify the component rather than
    // describe behaviour, so a document may not set them.
    if (!Found || Found->Name() == "Name" || Found->Name() == "Tag")
      throw EAIError(Format("%s.%s: neznámý parametr chování", Path, Name));
    SetProfilePropertyFromJson(Profile, Found->Name(), *It, Path + "." + Name);
  }
}

// Each entry goes to Factions as soon as it is read, so an error in entry 2 leaves entries 0 and 1
// applied. A threshold that is missing or not a number keeps its current value.
void TAIBehaviorLibrary::ReadRelations(TAIFactions& Factions, const TJson& Section, const std::string& Path) {
  if (const TJson* H = Find(Section, "hostileThreshold"); H && H->is_number())
    Factions.HostileThreshold = AIRoundToInt32(H->get<double>());
  if (const TJson* A = Find(Section, "allyThreshold"); A && A->is_number())
    Factions.AllyThreshold = AIRoundToInt32(A->get<double>());
  const TJson* Relations = Find(Section, "relations");
  if (!Relations || !Relations->is_array()) return;
  // Rounds first, then limits the result to -100..100: 250 becomes 100.
  auto Clamped = [](double V) { return std::clamp(AIRoundToInt32(V), -100, 100); };
  for (size_t I = 0; I < Relations->size(); ++I) {
    const TJson& E = (*Relations)[I];
    const int64_t Index = static_cast<int64_t>(I);
    if (E.is_array()) {
      if (E.size() != 3 || !E[2].is_number())
        throw EAIError(Format("%s.relations[%d]: má být [\"frakce\", \"frakce\", číslo]", Path, Index));
      const std::string A = RequireText(&E[0], Format("%s.relations[%d][0]", Path, Index));
      const std::string B = RequireText(&E[1], Format("%s.relations[%d][1]", Path, Index));
      Factions.SetRelation(A, B, Clamped(E[2].get<double>()));
    } else if (E.is_object()) {
      // The object form is more lenient than the array form: a missing or non-numeric value counts
      // as 0 and a name that is not text as empty, where the array form raises an error.
      const TJson* V = Find(E, "value");
      const TJson* A = Find(E, "a");
      const TJson* B = Find(E, "b");
      Factions.SetRelation(A && A->is_string() ? A->get<std::string>() : std::string(),
                           B && B->is_string() ? B->get<std::string>() : std::string(),
                           V && V->is_number() ? Clamped(V->get<double>()) : 0);
    } else {
      throw EAIError(Format("%s.relations[%d]: neplatný záznam", Path, Index));
    }
  }
}

// The agent is changed only in the second phase, after everything that can fail on bad input in
// the document has been read. A missing section leaves that part of the agent alone, while a
// present but empty one replaces it: "rules": [] removes all rules.
void TAIBehaviorLibrary::ReadBehavior(TAIAgent& Agent, const TJson& Object, const std::string& Path) {
  // Phase 1: everything into scratch values.
  std::unique_ptr<TAIProfile> Profile;
  std::vector<std::unique_ptr<TAIRule>> Rules;
  TAISchedule Schedule;
  std::vector<std::string> Points;
  // The value applied when "patrol" is present without "wait"; the agent's previous wait is not
  // kept.
  int32_t Wait = 1;
  TTavrelStringList Preferences, Barks;
  bool HasTile[2] = {false, false};
  std::string TileTexts[2];
  TAITile Tiles[2];
  // Declared outside the lambda because the second phase uses them to tell a missing section from
  // an empty one. They point into Object.
  const TJson* ProfileSection = nullptr;
  const TJson* RulesSection = nullptr;
  const TJson* ScheduleSection = nullptr;
  const TJson* PatrolSection = nullptr;
  const TJson* PreferencesSection = nullptr;
  const TJson* BarksSection = nullptr;
  Wrapped(Path, [&] {
    if (!Object.is_object()) throw EAIError(Format("%s: má být objekt", Path));
    for (auto It = Object.begin(); It != Object.end(); ++It) {
      bool Known = false;
      for (const char* K : BehaviorKeys)
        if (SameText(It.key(), K)) Known = true;
      if (!Known) throw EAIError(Format("%s.%s: neznámý klíč chování", Path, It.key()));
    }
    ProfileSection = Find(Object, "profile");
    RulesSection = Find(Object, "rules");
    ScheduleSection = Find(Object, "schedule");
    PatrolSection = Find(Object, "patrol");
    PreferencesSection = Find(Object, "preferences");
    BarksSection = Find(Object, "barks");

    if (ProfileSection) {
      const std::string P = Path + ".profile";
      RequireObject(ProfileSection, P);
      Profile = std::make_unique<TAIProfile>(nullptr);
      // Starts from the agent's current profile, so values the section does not mention survive.
      // Applying two behaviours in turn therefore adds up their profile values.
      if (Agent.Profile()) Profile->Assign(Agent.Profile());
      Wrapped(P, [&] { ReadProfile(*Profile, *ProfileSection, P); });
    }
    if (RulesSection) {
      RequireArray(RulesSection, Path + ".rules");
      for (size_t I = 0; I < RulesSection->size(); ++I) {
        const std::string P = Format("%s.rules[%d]", Path, static_cast<int64_t>(I));
        Rules.push_back(TAIScriptRule::FromJson(RequireObject(&(*RulesSection)[I], P), P));
      }
    }
    if (ScheduleSection) {
      RequireArray(ScheduleSection, Path + ".schedule");
      for (size_t I = 0; I < ScheduleSection->size(); ++I) {
        const std::string P = Format("%s.schedule[%d]", Path, static_cast<int64_t>(I));
        const TJson& E = RequireObject(&(*ScheduleSection)[I], P);
        // Only "from" is required in an entry; an activity that is missing or not text becomes
        // "idle".
        const int32_t From = ParseClockTime(Find(E, "from"), P + ".from");
        const TJson* Place = Find(E, "place");
        const TJson* Activity = Find(E, "activity");
        Schedule.AddEntry(From, Activity && Activity->is_string() ? Activity->get<std::string>() : "idle",
                          Place && Place->is_string() ? Place->get<std::string>() : std::string());
      }
    }
    if (PatrolSection) {
      RequireObject(PatrolSection, Path + ".patrol");
      if (const TJson* Pts = Find(*PatrolSection, "points")) {
        RequireArray(Pts, Path + ".patrol.points");
        for (size_t I = 0; I < Pts->size(); ++I)
          Points.push_back(RequireText(&(*Pts)[I], Format("%s.patrol.points[%d]", Path, static_cast<int64_t>(I))));
      }
      if (const TJson* W = Find(*PatrolSection, "wait")) Wait = AIRoundToInt32(RequireNumber(W, Path + ".patrol.wait"));
    }
    if (PreferencesSection) {
      RequireObject(PreferencesSection, Path + ".preferences");
      // Stored as key=value lines: {"sword": 1.5} becomes "sword=1.5".
      for (auto It = PreferencesSection->begin(); It != PreferencesSection->end(); ++It)
        Preferences.Add(It.key() + "=" + NumberText(RequireNumber(&*It, Path + ".preferences." + It.key())));
    }
    if (BarksSection) {
      RequireObject(BarksSection, Path + ".barks");
      for (auto It = BarksSection->begin(); It != BarksSection->end(); ++It) {
        const std::string Text = RequireText(&*It, Path + ".barks." + It.key());
        // An empty text is left out. Since a child's value replaces the inherited one in the
        // merge, a behaviour can silence one bark of its parent by giving it an empty text.
        if (!Text.empty()) Barks.Add(It.key() + "=" + Text);
      }
    }
    const char* TileKeys[2] = {"home", "anchor"};
    for (int K = 0; K < 2; ++K) {
      const TJson* T = Find(Object, TileKeys[K]);
      if (!T) continue;
      const std::string P = Path + "." + TileKeys[K];
      HasTile[K] = true;
      TileTexts[K] = RequireText(T, P);
      // Blank text is valid here and is not parsed; the second phase then passes an empty text to
      // the agent instead of a tile.
      if (!TrimView(TileTexts[K]).empty()) {
        try {
          Tiles[K] = ParseTileText(TileTexts[K]);
        } catch (const std::exception& E) {
          throw EAIError(Format("%s: políčko má být \"x,y,z\" (%s)", P, E.what()));
        }
      }
    }
  });

  // Phase 2: apply the sections that are present.
  if (Profile) {
    // Only a profile owned by this agent is overwritten in place. One with another owner may be in
    // use elsewhere, so the agent gets a new profile of its own and the other stays as it was.
    if (Agent.Profile() && Agent.Profile()->Owner() == &Agent) {
      Agent.Profile()->Assign(Profile.get());
    } else {
      auto* Own = new TAIProfile(&Agent);
      Own->Assign(Profile.get());
      Agent.SetProfile(Own);
    }
  }
  if (RulesSection) {
    Agent.RuleList.clear();
    for (auto& R : Rules) Agent.AddRule(std::move(R));
  }
  if (ScheduleSection) Agent.Schedule = std::move(Schedule);
  if (PatrolSection) {
    Agent.Patrol.Points = std::move(Points);
    Agent.Patrol.WaitRounds = Wait;
    // The old position belongs to the old route and could lie past the end of a shorter one, so
    // the patrol starts again at the first point.
    Agent.Patrol.Index = 0;
    Agent.Patrol.WaitLeft = 0;
  }
  if (PreferencesSection) Agent.Preferences = std::move(Preferences);
  if (BarksSection) Agent.Barks = std::move(Barks);
  if (HasTile[0]) {
    if (TrimView(TileTexts[0]).empty())
      Agent.SetHomeText(std::string());
    else
      Agent.SetHome(Tiles[0]);
  }
  if (HasTile[1]) {
    if (TrimView(TileTexts[1]).empty())
      Agent.SetAnchorText(std::string());
    else
      Agent.SetAnchor(Tiles[1]);
  }
}

// Applies each behaviour to a fresh agent, so nothing carries over from one to the next and no
// live agent is changed. An error is recorded and the loop goes on, so one run reports the first
// error of each broken behaviour. Warnings do not change the result.
bool TAIBehaviorLibrary::Validate(TTavrelStringList& Messages) const {
  bool Result = true;
  for (auto It = FBehaviors->begin(); It != FBehaviors->end(); ++It) {
    const std::string& Id = It.key();
    std::unique_ptr<TTavrelTransform> Actor = std::make_unique<TTavrelTransform>(nullptr);
    auto* Agent = new TAIAgent(Actor.get());
    Actor->AddBehavior(Agent);
    try {
      const TJson Resolved = ResolveBehavior(Id);
      ReadBehavior(*Agent, Resolved, Id);
      if (const TAIProfile* P = Agent->Profile()) {
        // Such an animal has, for example, aggression 20 below an attack threshold of 50, with
        // both warn range and fear at 0.
        if (P->IsAnimal() && P->Aggression() < P->AttackThreshold() && P->WarnRange() <= 0.0f && P->Fear() <= 0.0f)
          Messages.Add(Format("%s: varování – zvíře bez strachu i varování nikdy nezaútočí ani neuteče", Id));
        if (P->Bond() != bdNone && P->LeashRange() <= 0.0f)
          Messages.Add(Format("%s: varování – vyvolaná stvůra bez leashRange se může vzdálit od pána", Id));
        // Looks in the resolved document as well as at the profile, so the warning appears only
        // for a fleeLifeFraction written in this behaviour or an inherited one, not for a value
        // that came from a preset.
        const TJson* Section = Find(Resolved, "profile");
        if (P->Fearless() && Section && Section->is_object() && Section->contains("fleeLifeFraction") &&
            P->FleeLifeFraction() > 0.0f)
          Messages.Add(Format("%s: varování – fearless potlačí zadaný fleeLifeFraction", Id));
      }
    } catch (const std::exception& E) {
      Messages.Add(E.what());
      Result = false;
    }
  }
  // Checked apart from the behaviours and on a scratch object, so a bad relation is reported even
  // when behaviours have failed.
  try {
    TAIFactions Scratch;
    ApplyFactions(Scratch);
  } catch (const std::exception& E) {
    Messages.Add(E.what());
    Result = false;
  }
  return Result;
}

}  // namespace tavrel
