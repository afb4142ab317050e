// Shadow maps of a loaded graph: which lights make them, the generated shadow map node of each
// such light, the shapes that receive it, and the light projections (near, far and, for
// directional lights, the rectangle and location) computed from the boxes of the casters and
// receivers where the model leaves them at 0. The scene runs it at the end of every full rebuild.
#pragma once

#include <cstdint>
#include <vector>

#include "math/TavrelBoxes.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TAbstractPunctualLightNode;
class TGeneratedShadowMapNode;
class TShape;
class TShapeTree;

// One light that makes a shadow map, while the set-up runs.
struct TLight {
  TAbstractPunctualLightNode* Light = nullptr;
  TGeneratedShadowMapNode* ShadowMap = nullptr;
  // The union of the boxes of the shapes that receive this light's shadows.
  TBox3D ShadowReceiversBox;
};

class TLightList : public std::vector<TLight> {
 public:
  // The size given to the shadow map nodes made here.
  uint32_t ShadowMapSize = 256;
  // The union of the boxes of all shadow casters.
  TBox3D ShadowCastersBox;
  // The punctual lights whose "shadows" is TRUE (not owned).
  TX3DNodeList LightsCastingOnEverything{false};
  // Some shape receives a shadow map.
  bool ShadowMapsUsed = false;

  // The record of Light, appended (with its shadow map found or made) when missing.
  TLight& FindOrAdd(TAbstractPunctualLightNode* Light);
  // Light's shadow map goes to Shape, whose box joins the light's receivers.
  void HandleLightForShape(TAbstractPunctualLightNode* Light, TShape* Shape);
};

// What the set-up last computed and wrote into a light's projection fields. A value still equal
// to what was written counts as unset, so every set-up computes it again for the casters as
// they are then; a value written by anyone else since is the author's and stays.
class TShadowMapComputedProjection : public TNodeFunctionality {
  TAVREL_CLASS(TShadowMapComputedProjection, TNodeFunctionality)
 public:
  using TNodeFunctionality::TNodeFunctionality;
  bool NearComputed = false, FarComputed = false, RectangleComputed = false;
  float Near = 0, Far = 0;
  TVector4 Rectangle;
  TVector3 Location;
};

// The set-up over RootNode's graph and its shape tree Shapes. Every shape first loses its
// shadow maps; with Enable the lights casting shadows get theirs. ShadowMapsUsed: whether a
// shape receives a shadow map (false without a root node).
void ProcessShadowMaps(TX3DNode* RootNode, TShapeTree* Shapes, bool Enable, uint32_t DefaultShadowMapSize,
                       bool& ShadowMapsUsed);

}  // namespace tavrel
