/*
 * Helpers for reading rules JSON, in two manners. The Get functions are lenient: a missing member
 * or one of the wrong type yields the default or null. The Expect functions are strict and raise
 * EDorvekJsonError through WrongType, naming the place given by Where. Both convert integers
 * through NumberToInt, so out-of-range values are clamped alike.
 */
#include "game/rules/DorvekInternalUtils.h"

#include <cmath>
#include <limits>

#include "base/TavrelStringUtils.h"

namespace quillan::internal {

bool IsDorvekIdentifier(std::string_view S) {
  if (S.empty() || S.size() > 64) return false;
  for (const char C : S) {
    // Plain ASCII ranges keep the test independent of the locale; an accented letter in UTF-8
    // fails, since its bytes lie outside them.
    const bool Ok = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' ||
                    C == '-';
    if (!Ok) return false;
  }
  return true;
}

int32_t ClampToInt32(int64_t V) {
  if (V > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (V < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(V);
}

const TDorvekJson* Member(const TDorvekJson& Obj, const char* Key) {
  // A value that is no object simply has no members, so the Get functions can be called on any
  // JSON value.
  if (!Obj.is_object()) return nullptr;
  const auto It = Obj.find(Key);
  return It == Obj.end() ? nullptr : &*It;
}

int32_t NumberToInt(const TDorvekJson& V) {
  // Unsigned values must be tested first, because is_number_integer holds for them as well: read
  // as int64_t, a number from 2^63 up would turn negative and clamp to the wrong end.
  if (V.is_number_unsigned()) {
    const uint64_t U = V.get<uint64_t>();
    return U > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                              : static_cast<int32_t>(U);
  }
  if (V.is_number_integer()) return ClampToInt32(V.get<int64_t>());
  if (V.is_number_float()) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double D = std::nearbyint(V.get<double>());
    // The negated comparison also catches NaN, which would pass a plain "less than" test and reach
    // a cast with undefined behaviour.
    if (!(D >= double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (D > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(D);
  }
  return 0;
}

int32_t GetInt(const TDorvekJson& Obj, const char* Key, int32_t Default) {
  const TDorvekJson* V = Member(Obj, Key);
  // A fraction is accepted and rounded, so 2.6 gives 3; the text "5" is not a number and gives
  // Default.
  return V && V->is_number() ? NumberToInt(*V) : Default;
}

float GetFloat(const TDorvekJson& Obj, const char* Key, float Default) {
  const TDorvekJson* V = Member(Obj, Key);
  return V && V->is_number() ? static_cast<float>(V->get<double>()) : Default;
}

bool GetBool(const TDorvekJson& Obj, const char* Key, bool Default) {
  const TDorvekJson* V = Member(Obj, Key);
  // Numbers are not read as truth values: a member of 1 gives Default.
  return V && V->is_boolean() ? V->get<bool>() : Default;
}

std::string GetText(const TDorvekJson& Obj, const char* Key, std::string_view Default) {
  const TDorvekJson* V = Member(Obj, Key);
  return V && V->is_string() ? V->get_ref<const std::string&>() : std::string(Default);
}

const TDorvekJson* GetObject(const TDorvekJson& Obj, const char* Key) {
  const TDorvekJson* V = Member(Obj, Key);
  return V && V->is_object() ? V : nullptr;
}

const TDorvekJson* GetArray(const TDorvekJson& Obj, const char* Key) {
  const TDorvekJson* V = Member(Obj, Key);
  return V && V->is_array() ? V : nullptr;
}

namespace {
[[noreturn]] void WrongType(std::string_view Where, const char* Wanted, const TDorvekJson& V) {
  // An array where an object is needed reads "Where: očekáván objekt, nalezen array"; the found
  // type keeps the library's English name.
  throw EDorvekJsonError(std::string(Where) + ": očekáván " + Wanted + ", nalezen " + V.type_name());
}
}  // namespace

const TDorvekJson& ExpectObject(const TDorvekJson& V, std::string_view Where) {
  if (!V.is_object()) WrongType(Where, "objekt", V);
  return V;
}

const TDorvekJson& ExpectArray(const TDorvekJson& V, std::string_view Where) {
  if (!V.is_array()) WrongType(Where, "pole", V);
  return V;
}

int32_t ExpectInt(const TDorvekJson& V, std::string_view Where) {
  if (!V.is_number()) WrongType(Where, "číslo", V);
  return NumberToInt(V);
}

const std::string& ExpectText(const TDorvekJson& V, std::string_view Where) {
  if (!V.is_string()) WrongType(Where, "text", V);
  // The reference points into V, so it must not outlive the document that holds V.
  return V.get_ref<const std::string&>();
}

std::string JsonTooDeepMessage() { return "vnoření hlubší než " + tavrel::IntToStr(MaxJsonDepth) + " úrovní"; }

}  // namespace quillan::internal
