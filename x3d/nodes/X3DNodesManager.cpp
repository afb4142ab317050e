/*
 * Keeps the node classes twice: in one list in registration order and in a map by type name.
 * Registration checks a class and then adds it to both; lookups return the first class that suits
 * the requested version, so registration order decides between classes of one name.
 */
#include "x3d/nodes/X3DNodesManager.h"

#include <algorithm>

#include "base/TavrelFormat.h"

namespace tavrel {

void TNodesManager::RegisterNodeClass(TX3DNodeClass NodeClass) {
  // A null name becomes an empty one, since a string_view must not be made from a null pointer.
  const std::string_view Type = NodeClass->X3DTypeName ? NodeClass->X3DTypeName : "";
  if (Type.empty())
    throw ENodesManagerError(Format("Class %s has empty ClassX3DType so it cannot be registered in TNodesManager",
                                    NodeClass->Name));
  if (std::find(FClasses.begin(), FClasses.end(), NodeClass) != FClasses.end())
    throw ENodesManagerError(Format("Class %s was already registered in TNodesManager", NodeClass->Name));
  FClasses.push_back(NodeClass);
  FByType[std::string(Type)].push_back(NodeClass);
}

void TNodesManager::RegisterNodeClasses(std::initializer_list<TX3DNodeClass> NodeClasses) {
  for (TX3DNodeClass C : NodeClasses) RegisterNodeClass(C);
}

TX3DNodeClass TNodesManager::NodeClassByType(std::string_view TypeName, const TX3DVersion& Version) const {
  const auto It = FByType.find(TypeName);
  if (It == FByType.end()) return nullptr;
  // Several classes may share a type name, each for other versions.
  for (TX3DNodeClass C : It->second)
    if (C->SuitsVersion(Version)) return C;
  return nullptr;
}

namespace {
constexpr std::string_view UrnPrefixes[] = {
    "urn:tavrel.org:node:",    "urn:www.tavrel.org:node:", "urn:quillan-game.org:node:",
    "urn:www.quillan-game.org:node:", "urn:web3d:vrml97:node:", "urn:web3d:x3d:node:"};
}

bool UrnMatchesNodeType(std::string_view Urn, std::string_view TypeName) {
  for (std::string_view Prefix : UrnPrefixes)
    if (Urn.size() == Prefix.size() + TypeName.size() && Urn.substr(0, Prefix.size()) == Prefix &&
        Urn.substr(Prefix.size()) == TypeName)
      return true;
  return false;
}

TX3DNodeClass TNodesManager::NodeClassByUrn(std::string_view Urn, const TX3DVersion& Version) const {
  for (TX3DNodeClass C : FClasses)
    if (UrnMatchesNodeType(Urn, C->X3DTypeName) && C->SuitsVersion(Version)) return C;
  return nullptr;
}

TNodesManager& NodeClassRegistry() {
  // Made on the first call, so it can be used during static initialization.
  static TNodesManager Registry;
  return Registry;
}

}  // namespace tavrel
