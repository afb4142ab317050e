// What the glTF document model's sources share: the JSON reader over ordered_json. Included by
// them and their tests only (it brings in the JSON library).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "loaders/gltf/TavrelGltfModel.h"

namespace tavrel {

// Parses JSON text into a tree keeping object members in document order, the first of equal
// keys winning. UTF-16 and UTF-32 text (told by its byte-order mark) is read as UTF-8 first;
// comments only when AllowComments. EGltfInvalidDocument for text nested deeper than
// GltfMaxJsonDepth (before parsing), EJsonParserError for text that is not JSON.
TGltfJson ParseGltfJson(std::string Text, bool AllowComments);

}  // namespace tavrel
