#include "scene/TavrelShadowMaps.h"

#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "math/TavrelRectangles.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesShape.h"

namespace tavrel {

namespace {

// The shape's box where the lights measure their distances: in world coordinates when the
// scene knows its place in the world (the light's location and direction are taken there too),
// else in the scene's own.
TBox3D ShadowShapeBox(TShape* Shape) {
  TBox3D Box = Shape->BoundingBox();
  TTavrelSceneCore* Scene = Shape->ParentScene();
  if (!Box.IsEmpty() && Scene && Scene->HasWorldTransform()) Box = Box.Transform(Scene->WorldTransform());
  return Box;
}

TShadowMapComputedProjection* ShadowComputedProjection(TAbstractPunctualLightNode* Light, bool Make) {
  auto* C = Light->Functionality<TShadowMapComputedProjection>();
  if (!C && Make) {
    C = new TShadowMapComputedProjection(Light);
    Light->AddFunctionality(C);
  }
  return C;
}

// The field value is to be computed: 0, or what an earlier set-up wrote there. A value set by
// anyone else since is kept, and the record of the computed one is dropped.
bool ProjectionValueUnset(float Value, bool& Computed, float Written) {
  if (Value == 0) return true;
  if (Computed && Value == Written) return true;
  Computed = false;
  return false;
}

void ShadowDirectionalProjection(TAbstractDirectionalLightNode* Light, const TBox3D& Casters) {
  TShadowMapComputedProjection* C = ShadowComputedProjection(Light, false);
  const TVector4 Rect = Light->FdProjectionRectangle->Value();
  const TVector3 Location = Light->FdProjectionLocation->Value();
  bool Unset = Rect.IsPerfectlyZero();
  if (!Unset && C && C->RectangleComputed) {
    Unset = TVector4::PerfectlyEquals(Rect, C->Rectangle) && TVector3::PerfectlyEquals(Location, C->Location);
    if (!Unset) C->RectangleComputed = false;
  }
  if (!Unset || Casters.IsEmpty()) return;

  const TVector3 D = Light->WorldDirection();
  // Without a direction there is no view to project on.
  if (D.IsPerfectlyZero()) return;
  // The light's view axes: the rows of its rotation are side, up and the negated direction.
  const TMatrix4 Rotation = Light->ModelviewRotationMatrix();
  const TVector3 Side = Rotation.Row(0).XYZ();
  const TVector3 Up = Rotation.Row(1).XYZ();
  const TVector3 Dir = -Rotation.Row(2).XYZ();
  const TVector3 NearCorner = Casters.NearestCornerAlong(D);
  const TVector3 FarCorner = Casters.FarthestCornerAlong(D);
  // As far before the casters as they are deep.
  const TVector3 P = NearCorner * 2.0f - FarCorner;
  const TFloatRectangle R = Casters.ProjectToRectangle(P, Dir, Side, Up);

  C = ShadowComputedProjection(Light, true);
  C->RectangleComputed = true;
  C->Rectangle = R.ToCorners();
  C->Location = Light->WorldInverseTransform().TransformPoint(P);
  Light->FdProjectionRectangle->SetValue(C->Rectangle);
  Light->FdProjectionLocation->SetValue(C->Location);
  LogWrite("Shadow Maps",
           Format("Auto-calculated directional light source \"%s\" projectionLocation as %s, projectionRectangle as %s",
                  Light->DescriptiveName(), P.ToString(), R.ToString()));
}

void ShadowMapNearFar(const TLight& L, const TBox3D& Casters) {
  TAbstractPunctualLightNode* Light = L.Light;
  float Near = 0.1f, Far = 1;
  if (!Casters.IsEmpty()) {
    Light->ShadowProjectionRange(Casters, Near, Far);
    if (!L.ShadowReceiversBox.IsEmpty()) {
      float Near2, Far2;
      Light->ShadowProjectionRange(L.ShadowReceiversBox, Near2, Far2);
      if (Far2 < Far) Far = Far2;
    }
    if (Near < 0) Near = 0;
    if (!(Near <= Far) || !std::isfinite(Near) || !std::isfinite(Far)) {
      Near = 0.1f;
      Far = 1;
    } else {
      if (Far <= 0) Far = 1;
      Far *= 2;
      Near *= 0.5f;
      if (static_cast<double>(Far) * 0.001 > static_cast<double>(Near)) Near = Far * 0.001f;
    }
  }
  LogWrite("Shadow Maps", Format("Auto-calculated light source \"%s\" projectionNear is %f, projectionFar is %f",
                                 Light->DescriptiveName(), Near, Far));

  TShadowMapComputedProjection* C = ShadowComputedProjection(Light, false);
  bool NoRecord = false;
  bool& NearComputed = C ? C->NearComputed : NoRecord;
  bool& FarComputed = C ? C->FarComputed : NoRecord;
  const bool NearUnset = ProjectionValueUnset(Light->FdProjectionNear->Value(), NearComputed, C ? C->Near : 0);
  const bool FarUnset = ProjectionValueUnset(Light->FdProjectionFar->Value(), FarComputed, C ? C->Far : 0);
  if (!NearUnset && !FarUnset) return;
  C = ShadowComputedProjection(Light, true);
  if (NearUnset) {
    C->NearComputed = true;
    C->Near = Near;
    Light->FdProjectionNear->SetValue(Near);
  }
  if (FarUnset) {
    C->FarComputed = true;
    C->Far = Far;
    Light->FdProjectionFar->SetValue(Far);
  }
}

}  // namespace

TLight& TLightList::FindOrAdd(TAbstractPunctualLightNode* Light) {
  for (TLight& L : *this)
    if (L.Light == Light) return L;
  TLight L;
  L.Light = Light;
  L.ShadowMap = dynamic_cast<TGeneratedShadowMapNode*>(Light->FdDefaultShadowMap->Value());
  if (!L.ShadowMap) {
    auto* Map = new TGeneratedShadowMapNode();
    Map->FdUpdate->SetValue("ALWAYS");
    Map->FdSize->SetValue(static_cast<int32_t>(ShadowMapSize));
    // The field holds the new node from here on.
    Light->FdDefaultShadowMap->SetValue(Map);
    L.ShadowMap = Map;
  }
  L.ShadowMap->FdLight->SetValue(Light);
  push_back(L);
  return back();
}

void TLightList::HandleLightForShape(TAbstractPunctualLightNode* Light, TShape* Shape) {
  ShadowMapsUsed = true;
  TX3DNodeList& Maps = Shape->OriginalShadowMapsList();
  TLight& L = FindOrAdd(Light);
  Maps.AddIfMissing(L.ShadowMap);
  L.ShadowReceiversBox.Add(ShadowShapeBox(Shape));
}

void ProcessShadowMaps(TX3DNode* RootNode, TShapeTree* Shapes, bool Enable, uint32_t DefaultShadowMapSize,
                       bool& ShadowMapsUsed) {
  ShadowMapsUsed = false;
  if (!RootNode || !Shapes) return;
  const TShapeList& All = Shapes->TraverseList(false);
  for (int32_t I = 0; I < All.Count(); ++I) All[I]->FreeOriginalShadowMaps();
  if (!Enable) return;

  TLightList Lights;
  Lights.ShadowMapSize = DefaultShadowMapSize;
  RootNode->EnumerateNodes(TAbstractPunctualLightNode::StaticClassInfo(),
                           TX3DNodeProc::FromCallable(&Lights,
                                                      [&Lights](TX3DNode* Node) {
                                                        auto* L = static_cast<TAbstractPunctualLightNode*>(Node);
                                                        if (L->GetShadows()) Lights.LightsCastingOnEverything.Add(L);
                                                      }),
                           false);

  for (int32_t I = 0; I < All.Count(); ++I) {
    TShape* Shape = All[I];
    TAbstractShapeNode* ShapeNode = Shape->Node();
    auto* Appearance = ShapeNode ? dynamic_cast<TAppearanceNode*>(ShapeNode->FdAppearance->Value()) : nullptr;
    if (Appearance) {
      const TX3DNodeList& Receive = Appearance->FdReceiveShadows->ItemsList();
      for (int32_t J = 0; J < Receive.Count(); ++J)
        if (auto* L = dynamic_cast<TAbstractPunctualLightNode*>(Receive.Items(J))) Lights.HandleLightForShape(L, Shape);
    }
    for (int32_t J = 0; J < Lights.LightsCastingOnEverything.Count(); ++J)
      Lights.HandleLightForShape(static_cast<TAbstractPunctualLightNode*>(Lights.LightsCastingOnEverything.Items(J)),
                                 Shape);
  }

  // The casters' box serves the lights found above only: a scene without shadows does not
  // resolve the proxy of every shape for it.
  if (!Lights.empty())
    for (int32_t I = 0; I < All.Count(); ++I)
      if (All[I]->ShadowCaster()) Lights.ShadowCastersBox.Add(ShadowShapeBox(All[I]));
  for (TLight& L : Lights) {
    if (auto* Directional = dynamic_cast<TAbstractDirectionalLightNode*>(L.Light))
      ShadowDirectionalProjection(Directional, Lights.ShadowCastersBox);
    ShadowMapNearFar(L, Lights.ShadowCastersBox);
    FreeIfUnusedAndNil(L.ShadowMap);
  }
  ShadowMapsUsed = Lights.ShadowMapsUsed;
}

// The scene's part: the set-up, then the shadow maps it made join the scene like the nodes the
// rebuild met, so that the generated textures list them.
void TTavrelSceneCore::ShadowMapsSetup() {
  ProcessShadowMaps(FRootNode, FShapes.get(), FShadowMaps, FShadowMapsDefaultSize, FShadowMapsUsed);
  if (!FShadowMapsUsed) return;
  FGeneratedTexturesSeen = true;
  const TShapeList& All = FShapes->TraverseList(false);
  for (int32_t I = 0; I < All.Count(); ++I)
    if (TX3DNodeList* Maps = All[I]->OriginalShadowMaps())
      for (int32_t J = 0; J < Maps->Count(); ++J) AssociateNode(Maps->Items(J));
}

}  // namespace tavrel
