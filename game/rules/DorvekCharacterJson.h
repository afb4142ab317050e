// The JSON form of characters with the JSON library it is written in: include this header to
// call TCharacter::ToJson, TCharacter::FromJson and the stack forms directly.
#pragma once

#include <nlohmann/json.hpp>

#include "game/rules/DorvekCharacter.h"
