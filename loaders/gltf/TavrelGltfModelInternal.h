// What the glTF document model's sources share: the JSON reader over ordered_json. Included by
// them and their tests only (it brings in the JSON library).
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "loaders/gltf/TavrelGltfModel.h"

namespace tavrel {

// A double truncated toward zero into 64 bits; beyond the range (and NaN) the nearest end.
inline int64_t GltfDoubleToInt64(double D) {
  if (!(D > -9.2e18)) return std::numeric_limits<int64_t>::min();
  if (!(D < 9.2e18)) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(D);
}
// A double rounded to single precision; beyond its range an infinity.
inline float GltfDoubleToFloat(double D) {
  if (D > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (D < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(D);
}

// Parses JSON text into a tree keeping object members in document order, the first of equal
// keys winning. UTF-16 and UTF-32 text (told by its byte-order mark) is read as UTF-8 first;
// comments only when AllowComments. EGltfInvalidDocument for text nested deeper than
// GltfMaxJsonDepth (before parsing), EJsonParserError for text that is not JSON.
TGltfJson ParseGltfJson(std::string Text, bool AllowComments);

}  // namespace tavrel
