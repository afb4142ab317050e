#include "scene/TavrelSceneCore.h"

#include <limits>

#include "base/TavrelLog.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

int32_t TGeneratedTextureList::FindTextureNode(const TX3DNode* Node) const {
  for (int64_t I = 0; I < Count(); ++I)
    if (Items(I).TextureNode == Node) return static_cast<int32_t>(I);
  return -1;
}

void TGeneratedTextureList::UpdateShadowMaps(const TX3DNode* LightNode) {
  for (int64_t I = 0; I < Count(); ++I) {
    const TGeneratedTexture& T = Items(I);
    auto* ShadowMap = dynamic_cast<TGeneratedShadowMapNode*>(T.TextureNode);
    if (ShadowMap && T.Functionality && ShadowMap->FdLight->Value() == LightNode) T.Functionality->UpdateNeeded = true;
  }
}

void TSceneBindableStack::Set_Bind(TAbstractBindableNode* Node, bool Value) {
  const int32_t I = IndexOf(Node);
  if (Value) {
    if (I >= 0 && I == Count() - 1) return;
    if (I >= 0) Extract(Node);
    Add(Node);
  } else if (I >= 0) {
    Extract(Node);
  }
}

TTavrelSceneCore::TTavrelSceneCore(TComponent* Owner)
    : TX3DEventsEngine(Owner), FShapes(std::make_unique<TShapeTreeGroup>(this)) {}

TTavrelSceneCore::~TTavrelSceneCore() = default;

void TTavrelSceneCore::ReassociateNode(TX3DNode* OldNode, TX3DNode* NewNode, void* Associations) {}

TX3DTime TTavrelSceneCore::NextEventTime() {
  ++FTime.PlusTicks;
  return FTime;
}

TShape* TTavrelSceneCore::CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                                      const TTraverseParentInfo* ParentInfo) {
  return new TShape(this, Geometry, State, ParentInfo);
}

void TTavrelSceneCore::IncreaseStateHash() {
  if (FStateHash == std::numeric_limits<uint64_t>::max()) {
    LogWarningFormatNoCategory("Scene %s state hash reached the highest number of 64-bit value. Resetting", Name());
    FStateHash = 1;
  } else {
    ++FStateHash;
  }
}

void TTavrelSceneCore::DoGeometryChanged(TGeometryChanges Changes, TShape* Shape) {
  const bool SomeLocalGeometryChanged = Changes.Contains(gcAll) || Changes.Contains(gcLocalGeometryChanged) ||
                                        Changes.Contains(gcLocalGeometryChangedCoord);
  if (SomeLocalGeometryChanged) ++FGeometryChangedCount;
  if (OnGeometryChanged) OnGeometryChanged(this, SomeLocalGeometryChanged, Shape);
}

void TTavrelSceneCore::PointingDeviceClear() {
  FPointingDeviceOverItem = nullptr;
  FPointingDeviceOverPoint = TVector3{0, 0, 0};
}

}  // namespace tavrel
