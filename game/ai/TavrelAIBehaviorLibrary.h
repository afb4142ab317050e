// The behaviour library: JSON documents that describe how each kind of computer-controlled
// character behaves (preset, profile values, rules, schedule, patrol, preferences, barks, home,
// anchor; behaviours extend others) and the relations between factions.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/TavrelStringUtils.h"
#include "game/ai/TavrelAICore.h"

namespace tavrel {

class TAIAgent;
class TAIProfile;
class TAICurve;
class TEnumTypeInfo;

class TAIBehaviorLibrary {
 public:
  TAIBehaviorLibrary();
  ~TAIBehaviorLibrary();
  TAIBehaviorLibrary(const TAIBehaviorLibrary&) = delete;
  TAIBehaviorLibrary& operator=(const TAIBehaviorLibrary&) = delete;

  // Every behaviour definition by id, in load order, and the merged factions sections.
  const nlohmann::ordered_json& Behaviors() const { return *FBehaviors; }
  const nlohmann::ordered_json& Factions() const { return *FFactions; }

  // Errors of the URL layer pass unchanged; everything else is EAIError.
  void LoadFromFile(const std::string& Url);
  void LoadFromText(const std::string& Text, const std::string& SourceName);
  // Merges one document. The whole document is checked first: a failing one adds nothing.
  void LoadJson(const nlohmann::ordered_json& Root, const std::string& SourceName);
  bool HasBehavior(const std::string& Id) const;
  // The behaviour with its extends chain merged in.
  nlohmann::ordered_json ResolveBehavior(const std::string& Id) const;
  // Applies the whole behaviour or raises before touching the agent.
  void ApplyBehavior(TAIAgent& Agent, const std::string& Id) const;
  // Adds the relations and thresholds of the factions sections.
  void ApplyFactions(TAIFactions& Factions) const;
  // False when a behaviour or the factions have an error; errors and warnings are appended.
  bool Validate(TTavrelStringList& Messages) const;

  static void ReadBehavior(TAIAgent& Agent, const nlohmann::ordered_json& Object, const std::string& Path);
  static void ReadProfile(TAIProfile& Profile, const nlohmann::ordered_json& Section, const std::string& Path);
  static void ReadCurve(TAICurve& Curve, const nlohmann::ordered_json& Value, const std::string& Path);
  static void ReadRelations(TAIFactions& Factions, const nlohmann::ordered_json& Section, const std::string& Path);

 private:
  nlohmann::ordered_json ResolveExtends(const std::string& Id, int32_t Depth) const;
  std::unique_ptr<nlohmann::ordered_json> FBehaviors;
  std::unique_ptr<nlohmann::ordered_json> FFactions;
};

// Shared readers of the behaviour format; each raises EAIError with Path.
const nlohmann::ordered_json& RequireObject(const nlohmann::ordered_json* Value, const std::string& Path);
const nlohmann::ordered_json& RequireArray(const nlohmann::ordered_json* Value, const std::string& Path);
double RequireNumber(const nlohmann::ordered_json* Value, const std::string& Path);
std::string RequireText(const nlohmann::ordered_json* Value, const std::string& Path);
// The ordinal of the value named by its identifier or text name (letter case ignored).
int32_t ParseEnumValue(const TEnumTypeInfo& Type, const std::string& Text, const std::string& Path);
// Minutes after midnight from "H:MM" or a number.
int32_t ParseClockTime(const nlohmann::ordered_json* Value, const std::string& Path);
void SetProfilePropertyFromJson(TAIProfile& Profile, const std::string& Property,
                                const nlohmann::ordered_json& Value, const std::string& Path);
nlohmann::ordered_json MergeJsonObjects(const nlohmann::ordered_json& Parent, const nlohmann::ordered_json& Child);
// The identifier without its lower-case prefix, first letter lower-cased.
std::string EnumValueJsonName(const std::string& Identifier);
void CheckSchemaVersion(const nlohmann::ordered_json& Root, const std::string& Source);
nlohmann::ordered_json ParseJsonRoot(const std::string& Text, const std::string& Source);

}  // namespace tavrel
