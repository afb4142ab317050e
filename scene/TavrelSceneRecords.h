// The small lists a scene keeps about its graph: generated textures with the shape each one
// captures, time-dependent nodes, visibility-sensor instances by sensor, compiled-script handlers.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelLists.h"
#include "x3d/fields/X3DTime.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TShape;
class TAbstractTextureNode;
class TVisibilitySensorNode;
class TVisibilitySensorInstance;

struct TGeneratedTexture {
  TX3DNode* TextureNode = nullptr;
  TGeneratedTextureFunctionality* Functionality = nullptr;
  // The shape whose environment the texture captures.
  TShape* Shape = nullptr;
};

class TGeneratedTextureList : public TStructList<TGeneratedTexture> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TGeneratedTextureList, TGeneratedTexture)
  // The index of Node's record, -1 when none.
  int32_t FindTextureNode(const TX3DNode* Node) const;
  // Records Texture (a texture without generated-texture functionality is ignored) and asks for
  // its update; a cube map already recorded for another shape warns.
  void AddShapeTexture(TShape* Shape, TAbstractTextureNode* Texture);
  // Asks for the update of every generated shadow map of LightNode.
  void UpdateShadowMaps(const TX3DNode* LightNode);
};

// The time-dependent functionalities of a graph, not owning them.
class TTimeDependentList : public std::vector<TTimeDependentFunctionality*> {
 public:
  void AddIfNotExists(TTimeDependentFunctionality* Item);
};

// Each visibility sensor with the instances of it met in the shape tree (the lists are owned,
// the instances belong to the shape tree).
class TVisibilitySensors {
 public:
  using TInstances = std::vector<TVisibilitySensorInstance*>;
  // The list of Node, made on first use.
  TInstances& Instances(TVisibilitySensorNode* Node);
  // nullptr when Node has none.
  const TInstances* Find(const TVisibilitySensorNode* Node) const;
  size_t Count() const { return FMap.size(); }
  void Clear() { FMap.clear(); }
  void Erase(const TVisibilitySensorNode* Node) { FMap.erase(Node); }
  const std::unordered_map<const TVisibilitySensorNode*, std::unique_ptr<TInstances>>& Map() const { return FMap; }

 private:
  std::unordered_map<const TVisibilitySensorNode*, std::unique_ptr<TInstances>> FMap;
};

// A handler that compiled scripts of the graph call by name.
using TCompiledScriptHandler = TDelegate<void(TX3DField* Value, const TX3DTime& Time)>;
struct TCompiledScriptHandlerInfo {
  TCompiledScriptHandler Handler;
  std::string Name;
};
using TCompiledScriptHandlerInfoList = std::vector<TCompiledScriptHandlerInfo>;

}  // namespace tavrel
