// The node-class registry: X3D type names (and EXTERNPROTO URNs naming built-in nodes) to node
// classes, so that the readers create a node from the name in a file.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

TAVREL_EXCEPTION(ENodesManagerError, EX3DError);

class TNodesManager {
 public:
  // ENodesManagerError for a class with an empty type name or one registered before; the
  // registry is then unchanged.
  void RegisterNodeClass(TX3DNodeClass NodeClass);
  void RegisterNodeClasses(std::initializer_list<TX3DNodeClass> NodeClasses);
  // The first registered class of that type name (exact, case-sensitive) suiting Version;
  // nullptr when none.
  TX3DNodeClass NodeClassByType(std::string_view TypeName, const TX3DVersion& Version) const;
  // The first registered class whose type name the URN names, suiting Version; nullptr when none.
  TX3DNodeClass NodeClassByUrn(std::string_view Urn, const TX3DVersion& Version) const;
  int32_t Count() const { return static_cast<int32_t>(FClasses.size()); }
  TX3DNodeClass Registered(int32_t Index) const { return FClasses.at(static_cast<size_t>(Index)); }

 private:
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view S) const { return std::hash<std::string_view>()(S); }
  };
  std::vector<TX3DNodeClass> FClasses;  // registration order
  // Per type name, its classes in registration order.
  std::unordered_map<std::string, std::vector<TX3DNodeClass>, THash, std::equal_to<>> FByType;
};

// Whether Urn is exactly a known node URN prefix followed by TypeName: the engine's own
// "urn:tavrel.org:node:", "urn:www.tavrel.org:node:", "urn:quillan-game.org:node:",
// "urn:www.quillan-game.org:node:", and "urn:web3d:vrml97:node:", "urn:web3d:x3d:node:".
bool UrnMatchesNodeType(std::string_view Urn, std::string_view TypeName);

// The registry of the node module (made at start-up).
TNodesManager& NodeClassRegistry();

}  // namespace tavrel
