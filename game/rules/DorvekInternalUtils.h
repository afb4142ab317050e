// Small text and JSON helpers shared by the rules' modules. Not for use outside game/rules.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "game/rules/DorvekData.h"

namespace quillan::internal {

// A text usable as an id inside a URL or file name: 1 to 64 ASCII letters, digits, "_" or "-".
bool IsDorvekIdentifier(std::string_view S);

int32_t ClampToInt32(int64_t V);

// Reading rules of the rules data: a key that is missing or of another JSON type gives the
// default. Numbers become integers by rounding to nearest (halves to even), clamped to 32 bits.
const TDorvekJson* Member(const TDorvekJson& Obj, const char* Key);
int32_t NumberToInt(const TDorvekJson& V);
int32_t GetInt(const TDorvekJson& Obj, const char* Key, int32_t Default);
float GetFloat(const TDorvekJson& Obj, const char* Key, float Default);
bool GetBool(const TDorvekJson& Obj, const char* Key, bool Default);
std::string GetText(const TDorvekJson& Obj, const char* Key, std::string_view Default);
// The member when it is an object (an array), else nullptr.
const TDorvekJson* GetObject(const TDorvekJson& Obj, const char* Key);
const TDorvekJson* GetArray(const TDorvekJson& Obj, const char* Key);

// Elements of arrays (and values of maps) that must have their type: anything else is an error
// of the document, raised as EDorvekJsonError naming Where.
const TDorvekJson& ExpectObject(const TDorvekJson& V, std::string_view Where);
const TDorvekJson& ExpectArray(const TDorvekJson& V, std::string_view Where);
int32_t ExpectInt(const TDorvekJson& V, std::string_view Where);
const std::string& ExpectText(const TDorvekJson& V, std::string_view Where);

// Documents of the rules (data files, characters) nested deeper than this are refused before
// they are parsed; JsonTooDeepMessage says why, after "... není platný JSON: ".
constexpr int32_t MaxJsonDepth = 256;
std::string JsonTooDeepMessage();

}  // namespace quillan::internal
