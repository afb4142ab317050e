// Reading the battle's JSON (data files and saved states): a member that is missing or of
// another JSON type than wanted gives the default, so that a damaged file never fails the battle.
// Not for use outside game/battle.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "game/rules/DorvekData.h"

namespace quillan::battle_internal {

inline const TDorvekJson* JsonMember(const TDorvekJson& Obj, const char* Key) {
  if (!Obj.is_object()) return nullptr;
  const auto It = Obj.find(Key);
  return It == Obj.end() ? nullptr : &*It;
}

// A number as a whole number between Low and High: rounded to nearest (halves to even), clamped.
inline int64_t JsonToWhole(const TDorvekJson& V, int64_t Low, int64_t High) {
  if (V.is_number_unsigned()) {
    const uint64_t U = V.get<uint64_t>();
    return U > static_cast<uint64_t>(High) ? High : std::max(Low, static_cast<int64_t>(U));
  }
  if (V.is_number_integer()) return std::clamp(V.get<int64_t>(), Low, High);
  const double D = std::nearbyint(V.get<double>());
  if (!(D >= static_cast<double>(Low))) return Low;
  if (D >= static_cast<double>(High)) return High;
  return static_cast<int64_t>(D);
}

// A number member clamped to 32 bits.
inline int32_t JsonInt(const TDorvekJson& Obj, const char* Key, int32_t Default) {
  const TDorvekJson* V = JsonMember(Obj, Key);
  if (!V || !V->is_number()) return Default;
  return static_cast<int32_t>(
      JsonToWhole(*V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

inline uint32_t JsonUInt(const TDorvekJson& Obj, const char* Key, uint32_t Default) {
  const TDorvekJson* V = JsonMember(Obj, Key);
  if (!V || !V->is_number()) return Default;
  return static_cast<uint32_t>(JsonToWhole(*V, 0, std::numeric_limits<uint32_t>::max()));
}

// A number member whose rounded value lies within 0..2^32 − 1 (a seed): false for any other.
inline bool JsonUInt32Exact(const TDorvekJson& Obj, const char* Key, uint32_t& Value) {
  const TDorvekJson* V = JsonMember(Obj, Key);
  if (!V || !V->is_number()) return false;
  const int64_t W = JsonToWhole(*V, -1, int64_t(std::numeric_limits<uint32_t>::max()) + 1);
  if (W < 0 || W > int64_t(std::numeric_limits<uint32_t>::max())) return false;
  Value = static_cast<uint32_t>(W);
  return true;
}

// A number as a single-precision float; one beyond its range counts as missing.
inline bool JsonToFloat(const TDorvekJson& V, float& Value) {
  if (!V.is_number()) return false;
  const double D = V.get<double>();
  if (!(std::fabs(D) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
  Value = static_cast<float>(D);
  return true;
}

inline float JsonFloat(const TDorvekJson& Obj, const char* Key, float Default) {
  const TDorvekJson* V = JsonMember(Obj, Key);
  float R;
  return V && JsonToFloat(*V, R) ? R : Default;
}

inline bool JsonBool(const TDorvekJson& Obj, const char* Key, bool Default) {
  const TDorvekJson* V = JsonMember(Obj, Key);
  return V && V->is_boolean() ? V->get<bool>() : Default;
}

inline std::string JsonText(const TDorvekJson& Obj, const char* Key, std::string_view Default) {
  const TDorvekJson* V = JsonMember(Obj, Key);
  return V && V->is_string() ? V->get_ref<const std::string&>() : std::string(Default);
}

inline const TDorvekJson* JsonArray(const TDorvekJson& Obj, const char* Key) {
  const TDorvekJson* V = JsonMember(Obj, Key);
  return V && V->is_array() ? V : nullptr;
}

inline const TDorvekJson* JsonObject(const TDorvekJson& Obj, const char* Key) {
  const TDorvekJson* V = JsonMember(Obj, Key);
  return V && V->is_object() ? V : nullptr;
}

}  // namespace quillan::battle_internal
