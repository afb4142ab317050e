/*
 * Keeps the lists of a scene's graph by linear search and map lookup, adding a record only when
 * none is found. A generated texture keeps the first shape it was met with, and updates are
 * requested by raising UpdateNeeded on its functionality, not carried out here. UpdateShadowMaps
 * works only on maps already recorded.
 */
#include "scene/TavrelSceneRecords.h"

#include <algorithm>

#include "base/TavrelLog.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesCubeMapTexturing.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"

namespace tavrel {

int32_t TGeneratedTextureList::FindTextureNode(const TX3DNode* Node) const {
  for (int64_t I = 0; I < Count(); ++I)
    if ((*this)[I].TextureNode == Node) return static_cast<int32_t>(I);
  return -1;
}

void TGeneratedTextureList::AddShapeTexture(TShape* Shape, TAbstractTextureNode* Texture) {
  if (!Texture) return;
  TGeneratedTextureFunctionality* F = Texture->GeneratedTextureFunctionality();
  if (!F) return;
  const int32_t Index = FindTextureNode(Texture);
  if (Index < 0) {
    Add(TGeneratedTexture{Texture, F, Shape});
    // Raised for a new record only; meeting the texture again changes neither the flag nor the
    // stored shape.
    F->UpdateNeeded = true;
  } else if (dynamic_cast<TGeneratedCubeMapTextureNode*>(Texture) && (*this)[Index].Shape != Shape) {
    LogWarning("X3D",
               "The same GeneratedCubeMapTexture node is used (instanced) within at least two different X3D shapes. "
               "This is incorrect, as we don't know from which shape should environment be captured");
  }
}

void TGeneratedTextureList::UpdateShadowMaps(const TX3DNode* LightNode) {
  for (int64_t I = 0; I < Count(); ++I) {
    auto* ShadowMap = dynamic_cast<TGeneratedShadowMapNode*>((*this)[I].TextureNode);
    if (ShadowMap && ShadowMap->FdLight->Value() == LightNode) (*this)[I].Functionality->UpdateNeeded = true;
  }
}

void TTimeDependentList::AddIfNotExists(TTimeDependentFunctionality* Item) {
  if (std::find(begin(), end(), Item) == end()) push_back(Item);
}

TVisibilitySensors::TInstances& TVisibilitySensors::Instances(TVisibilitySensorNode* Node) {
  std::unique_ptr<TInstances>& L = FMap[Node];
  // The lookup has just inserted an empty pointer for a new sensor. The list lives on the heap, so
  // the returned reference survives later insertions, until Erase or Clear.
  if (!L) L = std::make_unique<TInstances>();
  return *L;
}

const TVisibilitySensors::TInstances* TVisibilitySensors::Find(const TVisibilitySensorNode* Node) const {
  auto It = FMap.find(Node);
  return It == FMap.end() ? nullptr : It->second.get();
}

}  // namespace tavrel
