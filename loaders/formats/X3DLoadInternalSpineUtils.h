// Reading Spine JSON values: a member of another kind than asked counts as missing. Included only
// by the Spine reader's sources and tests (it brings in the JSON library).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "loaders/formats/X3DLoadInternalSpine.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TX3DNode;

// The member Name of the object J; nullptr when J is no object or has no such member.
const TSpineJson* SpineMember(const TSpineJson& J, std::string_view Name);
const TSpineJson* SpineObject(const TSpineJson& J, std::string_view Name);
const TSpineJson* SpineArray(const TSpineJson& J, std::string_view Name);
std::string SpineString(const TSpineJson& J, std::string_view Name, const std::string& Default);
float SpineFloat(const TSpineJson& J, std::string_view Name, float Default);
int32_t SpineInteger(const TSpineJson& J, std::string_view Name, int32_t Default);
bool SpineBool(const TSpineJson& J, std::string_view Name, bool Default);
// A JSON value as a number; EInvalidCast when it is none (a Boolean counts as 0 or 1).
int32_t SpineToInteger(const TSpineJson& V);
float SpineToFloat(const TSpineJson& V);

// A new node through its class's virtual constructor (a copy of the class's ready-made node).
template <class T>
T* SpineNewNode(const std::string& Name, const std::string& BaseUrl) {
  return static_cast<T*>(T::StaticClassInfo().CreateNodeFn(Name, BaseUrl));
}

// Nodes the reader makes are kept existing by the object holding them until it lets them go.
template <class T>
T* SpineHold(T* Node) {
  Node->KeepExistingBegin();
  return Node;
}
// Ends the hold of Node (when any) and frees it when nothing else holds it; Node := nullptr.
void SpineLetGo(TX3DNode* Node);
template <class T>
void SpineLetGoAndNil(T*& Node) {
  TX3DNode* N = Node;
  Node = nullptr;
  SpineLetGo(N);
}

}  // namespace tavrel
