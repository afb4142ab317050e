// TTavrelScene: the render walk (culling and collecting shapes), shadow volumes, generated
// textures.
#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelTimeUtils.h"
#include "render/TavrelGLShadowVolumeRenderer.h"
#include "render/TavrelGLShapes.h"
#include "render/TavrelScene.h"
#include "render/TavrelShapesRenderer.h"
#include "scene/TavrelInternalShapeOctree.h"
#include "transform/TavrelCamera.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// The squared distance from Point to Box (0 inside).
float PointToBoxDistanceSqr(const TBox3D& Box, const TVector3& Point) {
  float Result = 0;
  for (int I = 0; I < 3; ++I) {
    float D = 0;
    if (Point[I] < Box.Data[0][I])
      D = Box.Data[0][I] - Point[I];
    else if (Point[I] > Box.Data[1][I])
      D = Point[I] - Box.Data[1][I];
    Result += D * D;
  }
  return Result;
}

// Stops a frame-profiler metric on every exit.
struct TFrameMetricScope {
  TFrameMetric Metric;
  explicit TFrameMetricScope(TFrameMetric AMetric) : Metric(AMetric) { FrameProfiler().StartMetric(Metric); }
  ~TFrameMetricScope() { FrameProfiler().StopMetric(Metric); }
  TFrameMetricScope(const TFrameMetricScope&) = delete;
  TFrameMetricScope& operator=(const TFrameMetricScope&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Culling

bool TTavrelScene::DistanceCullingCheckScene() {
  const TBox3D Box = ShapesLocalBoundingBox();
  return !Box.IsEmpty() && PointToBoxDistanceSqr(Box, FCameraPositionLocal) <= FDistanceCulling * FDistanceCulling;
}

bool TTavrelScene::DistanceCullingCheckShape(TShape* Shape) {
  if (FUsingShadowVolumes && CastsShadowVolumesNow() && SceneManifold()) return true;
  const float R = Shape->BoundingSphereRadius();
  const float Limit = R + FDistanceCulling;
  return Limit * Limit >= PointsDistanceSqr(Shape->BoundingSphereCenter(), FCameraPositionLocal);
}

bool TTavrelScene::ShapeCullingFunc(TShape* Shape, bool IgnoreFrustum) {
  if (!IgnoreFrustum && FShapeFrustumCulling && !FFrustumForShapes->Box3DCollisionPossibleSimple(Shape->BoundingBox()))
    return false;
  return FDistanceCulling <= 0 || DistanceCullingCheckShape(Shape);
}

void TTavrelScene::OctreeCollidingItem(int32_t ItemIndex, bool CollidesForSure) {
  auto* Shape = static_cast<TGLShape*>(OctreeRendering()->ShapesList()[ItemIndex]);
  if (Shape->VisibleInOctreeMark) return;
  if (CollidesForSure)
    Shape->VisibleInOctreeMark = FDistanceCulling <= 0 || DistanceCullingCheckShape(Shape);
  else
    Shape->VisibleInOctreeMark = ShapeCullingFunc(Shape, false);
}

// ---------------------------------------------------------------------------------------------
// The render walk

void TTavrelScene::RenderLocal(TRenderParams& Params) {
  TTavrelSceneCore::RenderLocal(Params);
  if (!InternalEnableRendering || !EffectiveVisible() || Blocked()) return;
  TFrameMetricScope Metric(fmRenderScene);
  if (Params.Pass == 0) ++Params.Statistics.ScenesVisible;

  // A proxy made from nodes written since (a primitive's size, say) goes before the boxes cull
  // and the passes read the shapes. (A listener of the geometry change that rebuilt the scene
  // ends the walk: the list is gone, and the new shapes have made no proxy yet.)
  {
    const uint64_t Hash = StateHash();
    const TShapeList& Active = Shapes()->TraverseList(true);
    for (int32_t I = 0; StateHash() == Hash && I < Active.Count(); ++I)
      if (Active[I]->VisibleNow()) Active[I]->FreeWrittenProxy();
  }

  if (FSceneFrustumCulling && Params.Frustum && !Params.Frustum->Box3DCollisionPossibleSimple(LocalBoundingBox()))
    return;

  FCameraPositionLocal = Params.Transformation->InverseTransform.TransformPoint(Params.RenderingCamera->View.Position);
  FUsingShadowVolumes = Params.UsingShadowVolumes;
  if (FDistanceCulling > 0 && !DistanceCullingCheckScene()) return;

  if (Params.Pass == 0) ++Params.Statistics.ScenesRendered;
  FFrustumForShapes = Params.Frustum;
  FRenderParams = &Params;

  TShapeFilter Filter = sfNone;
  if (Params.Frustum) {
    TShapeOctree* Octree = FShapeFrustumCulling ? OctreeRendering() : nullptr;
    if (Octree) {
      for (TShape* S : Shapes()->TraverseList(false)) static_cast<TGLShape*>(S)->VisibleInOctreeMark = false;
      Octree->EnumerateCollidingOctreeItems(*Params.Frustum,
                                            TEnumerateOctreeItemsFunc(this, &TTavrelScene::OctreeCollidingItem));
      Filter = sfOctreeMarks;
    } else {
      Filter = sfPerShape;
    }
  }
  RenderWithPrepare(Filter);
}

void TTavrelScene::RenderWithPrepare(TShapeFilter Filter) {
  if (!EffectiveVisible() || Blocked()) return;
  TRenderParams& Params = *FRenderParams;
  FPrepareParams->GlobalLights = Params.GlobalLights();
  FPrepareParams->GlobalFog = Params.GlobalFog;
  FPrepareParams->Renderer = Params.Renderer;
  PrepareResources(TPrepareResourcesOptions{prRenderSelf}, *FPrepareParams);

  const int32_t Target = Params.RenderingCamera->Target;
  if (Target == rtShadowMap || Target == rtVarianceShadowMap) {
    const TRenderingMode Saved = FRenderOptions->InternalRenderingMode();
    FRenderOptions->SetInternalRenderingMode(rmInternalPass);
    try {
      LocalRender(Filter);
    } catch (...) {
      FRenderOptions->SetInternalRenderingMode(Saved);
      throw;
    }
    FRenderOptions->SetInternalRenderingMode(Saved);
  } else {
    LocalRender(Filter);
  }
}

void TTavrelScene::LocalRender(TShapeFilter Filter) {
  TRenderParams& Params = *FRenderParams;
  if (Params.Pass == 0) {
    Params.Statistics.ShapesVisible += ShapesActiveVisibleCount();
    UpdateVisibilitySensors();
  }
  FCollector = Params.Collector;
  {
    TFrameMetricScope Metric(fmRenderShapesFilter);
    FFilteredShapes->Clear();
    // The active shapes, each visible as its node stands now (a visible field written untold
    // shows in this frame: the visible list follows only told changes).
    const TShapeList& Active = Shapes()->TraverseList(true);
    FFilteredShapes->SetCapacity(Active.Count());
    for (TShape* S : Active) {
      if (!S->VisibleNow()) continue;
      bool Pass = true;
      if (Filter == sfOctreeMarks)
        Pass = static_cast<TGLShape*>(S)->VisibleInOctreeMark;
      else if (Filter == sfPerShape)
        Pass = ShapeCullingFunc(S, false);
      if (Pass) FFilteredShapes->Add(S);
    }
  }
  if (!FCollector) return;
  for (TShape* S : *FFilteredShapes) CollectShapeIfAllowed(static_cast<TGLShape*>(S));
}

void TTavrelScene::CollectShapeIfAllowed(TGLShape* Shape) {
  if (Shape == FAvoidShapeRendering) return;
  if (FAvoidNonShadowCasterRendering && !Shape->ShadowCaster()) return;
  CollectShape(Shape);
}

void TTavrelScene::CollectShape(TGLShape* Shape) {
  FLastRenderedFrameId = RenderedFrameId();
  if (TAbstractShapeNode* Node = Shape->Node()) Node->SetInternalLastRenderedFrameId(FLastRenderedFrameId);
  Shape->Fog = ShapeFog(Shape, FRenderParams->GlobalFog);
  bool Dynamic;
  switch (FTransformOptimization) {
    case toStatic:
      Dynamic = false;
      break;
    case toDynamic:
      Dynamic = true;
      break;
    case toAutomatic:
      Dynamic = WorldReferences() > 1;
      break;
    default:
      throw EInternalError("TransformOptimization?");
  }
  FCollector->Add(Shape, FRenderOptions, *FRenderParams->Transformation, Dynamic, FRenderParams->DepthRange,
                  FReceiveShadowVolumes);
  SetIsVisibleNow(true);
}

TFogFunctionality* TTavrelScene::ShapeFog(TShape* Shape, TFogNode* GlobalFog) {
  if (TLocalFogNode* Local = Shape->State()->LocalFog) return Local->FogFunctionality();
  if (FogStack())
    if (TFogNode* Bound = FogStack()->Top()) return Bound->FogFunctionality();
  return GlobalFog ? GlobalFog->FogFunctionality() : nullptr;
}

void TTavrelScene::UpdateVisibilitySensors() {
  if (VisibilitySensors().Count() == 0 || !FRenderParams->Frustum || !ProcessEvents()) return;
  const TFrustum& Frustum = *FRenderParams->Frustum;
  ChangesScheduled([&] {
    for (const auto& [Node, Instances] : VisibilitySensors().Map()) {
      auto* Sensor = const_cast<TVisibilitySensorNode*>(Node);
      if (!Sensor->GetEnabled()) continue;
      bool Visible = false;
      for (TVisibilitySensorInstance* I : *Instances)
        if (Frustum.Box3DCollisionPossibleSimple(I->Box)) {
          Visible = true;
          break;
        }
      Sensor->SetIsActive(Visible, NextEventTime());
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Shadow volumes

void TTavrelScene::RenderShadowVolumeLocal(TRenderParams& Params, TBaseShadowVolumeRenderer& ShadowVolumeRenderer) {
  TTavrelSceneCore::RenderShadowVolumeLocal(Params, ShadowVolumeRenderer);
  if (!CastsShadowVolumesNow()) return;
  auto& Renderer = static_cast<TGLShadowVolumeRenderer&>(ShadowVolumeRenderer);
  const bool ForceOpaque = !FRenderOptions->Blending() || FRenderOptions->InternalRenderingMode() != rmFull;
  FCameraPositionLocal = Params.Transformation->InverseTransform.TransformPoint(Params.RenderingCamera->View.Position);
  FUsingShadowVolumes = Params.UsingShadowVolumes;
  const TMatrix4& SceneTransform = Params.Transformation->Transform;
  if (!Renderer.SceneShadowPossiblyVisible(LocalBoundingBox().Transform(SceneTransform))) return;
  if (FDistanceCulling > 0 && !DistanceCullingCheckScene()) return;
  const bool Manifold = SceneManifold();
  for (TShape* S : Shapes()->TraverseList(true)) {
    // Visible and casting shadows as their nodes stand now, told or not.
    if (!S->VisibleNow() || !S->ShadowCaster()) continue;
    if (!Manifold && FDistanceCulling > 0 && !DistanceCullingCheckShape(S)) continue;
    Renderer.InitShape(S->BoundingBox().Transform(SceneTransform));
    if (!Manifold && !Renderer.SceneShadowPossiblyVisible()) continue;
    Renderer.RenderShapeShadowVolume(*S->InternalShadowVolumes(), Params,
                                     SceneTransform * S->State()->Transformation.Transform,
                                     Renderer.ZFailAndLightCap, Renderer.ZFail, ForceOpaque, Manifold);
  }
}

// ---------------------------------------------------------------------------------------------
// Generated textures

void TTavrelScene::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  TTavrelSceneCore::Update(SecondsPassed, RemoveMe);
  TTavrelAbstractRootTransform* W = World();
  if (!W || GeneratedTextures().Count() == 0) return;
  // (The waiting transform changes came first, in the update of the scene's time: the textures
  // show the scene as the frame draws it, not as it was before the last events.)
  UpdateGeneratedTextures(W->InternalRenderEverythingEvent, W->InternalProjectionNear, W->InternalProjectionFar);
}

namespace {

// Mixes Word into the running word H.
void MixWord(uint64_t& H, uint64_t Word) {
  H ^= Word + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2);
}

}  // namespace

uint64_t TTavrelScene::GeneratedTexturesShapesWord() {
  // The change counters of each active shape's node and of what it holds (its appearance and
  // geometry, their materials, textures, the textures those hold (the sides of a cube map, the
  // items of a multiple texture) and coordinates), and of its geometry: a write of them, told or
  // not, shows in the generated textures of the next frame as in the shapes drawn.
  uint64_t H = 0;
  const auto Mix = [&H](const TX3DNode*, uint64_t Word) {
    MixWord(H, Word);
    return true;
  };
  const TShapeList& Active = Shapes()->TraverseList(true);
  MixWord(H, static_cast<uint64_t>(Active.Count()));
  for (TShape* S : Active) {
    EachChangeCounterWord(S->Node(), 4, Mix);
    EachChangeCounterWord(S->OriginalGeometry(), 2, Mix);
  }
  return H;
}

uint64_t TTavrelScene::GeneratedTexturesOptionsWord() {
  // The counter moves also while the renderer switches its modes for a pass and back: the values
  // decide.
  if (FRenderOptions->ChangeCounter() != FGeneratedTexturesOptionsCounter) {
    FGeneratedTexturesOptionsCounter = FRenderOptions->ChangeCounter();
    if (!FGeneratedTexturesOptions) FGeneratedTexturesOptions = std::make_unique<TTavrelRenderOptions>(nullptr);
    if (!FGeneratedTexturesOptions->Equals(FRenderOptions)) {
      FGeneratedTexturesOptions->Assign(FRenderOptions);
      ++FGeneratedTexturesOptionsSerial;
    }
  }
  return FGeneratedTexturesOptionsSerial;
}

void TTavrelScene::UpdateGeneratedTextures(const TTavrelAbstractRootTransform::TRenderFromViewFunction& RenderFunction,
                                           float ProjectionNear, float ProjectionFar) {
  TGeneratedTextureList& List = GeneratedTextures();
  if (List.Count() == 0 || FGeneratedTexturesUpdateFrameId == UpdateFrameId()) return;
  FGeneratedTexturesUpdateFrameId = UpdateFrameId();
  TFrameMetricScope Metric(fmUpdateGeneratedTextures);

  TTavrelAbstractRootTransform* W = World();
  TViewVectors View{{0, 0, 10}, {0, 0, -1}, {0, 1, 0}};
  const bool CameraKnown = W->MainCamera() != nullptr;
  if (CameraKnown) W->MainCamera()->GetWorldView(View.Position, View.Direction, View.Up);

  if (FSeenCounters.size() != static_cast<size_t>(List.Count())) FSeenCounters.resize(static_cast<size_t>(List.Count()));
  // The textures are drawn with the scene's render options (wireframe effects among them): drawn
  // again when they change, as a fresh scene draws them with the options it starts with.
  uint64_t ShapesWord = GeneratedTexturesShapesWord();
  MixWord(ShapesWord, GeneratedTexturesOptionsWord());
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TGeneratedTexture& G = List[I];
    TGeneratedTextureFunctionality* F = G.Functionality;
    if (!F || !G.TextureNode) continue;
    const bool IsShadowMap = G.TextureNode->InheritsFrom(TGeneratedShadowMapNode::StaticClassInfo());
    const bool IsCubeMap = G.TextureNode->InheritsFrom(TGeneratedCubeMapTextureNode::StaticClassInfo());
    TSeenCounter& Seen = FSeenCounters[static_cast<size_t>(I)];
    if (Seen.Functionality != F) Seen = TSeenCounter{F, 0, 0};
    const uint64_t Counter = IsShadowMap ? W->GeometryChangeCounter() : W->VisibleChangeCounter();
    // What the texture is made of besides the world's changes: the shapes, the render options, the
    // texture node and (a shadow map) its light, whose fields make the projection.
    uint64_t Word = ShapesWord;
    MixWord(Word, G.TextureNode->ChangeCounter());
    if (IsShadowMap)
      if (TX3DNode* Light = static_cast<TGeneratedShadowMapNode*>(G.TextureNode)->GetLight())
        MixWord(Word, Light->ChangeCounter());
    if (Counter > Seen.Counter || Word != Seen.Word) {
      Seen.Counter = Counter;
      Seen.Word = Word;
      F->UpdateNeeded = true;
    }
    if (IsCubeMap) FAvoidShapeRendering = G.Shape;
    if (IsShadowMap) FAvoidNonShadowCasterRendering = true;
    struct TClear {
      TTavrelScene* Scene;
      ~TClear() {
        Scene->FAvoidShapeRendering = nullptr;
        Scene->FAvoidNonShadowCasterRendering = false;
      }
    } Clear{this};

    if (!F->NeedsUpdate()) continue;
    // A texture that no frame drew yet is made now, so that the first frame shows it made.
    if (!TTextureResources::Get(G.TextureNode) && GLFeatures())
      TTextureResources::Prepare(FRenderOptions, G.TextureNode);
    TTextureResource* Resource = TTextureResources::Get(G.TextureNode);
    if (G.TextureNode->InheritsFrom(TRenderedTextureNode::StaticClassInfo())) {
      auto* R = dynamic_cast<TRenderedTextureResource*>(Resource);
      if (!R) continue;
      R->Update(RenderFunction, ProjectionNear, ProjectionFar, CameraKnown, View,
                static_cast<TAbstractViewpointNode*>(ViewpointStackTop()), static_cast<TX3DRendererShape*>(G.Shape));
      F->PostUpdate();
      if (LogRenderer) LogWrite("RenderedTexture", G.TextureNode->DescriptiveName() + " texture regenerated");
    } else if (IsShadowMap) {
      TAbstractPunctualLightNode* Light = static_cast<TGeneratedShadowMapNode*>(G.TextureNode)->GetLight();
      if (!Light) {
        LogWarning("VRML/X3D", G.TextureNode->DescriptiveName() + " needs updating, but light = NULL or incorrect");
        continue;
      }
      auto* R = dynamic_cast<TGeneratedShadowMapResource*>(Resource);
      if (!R) continue;
      R->Update(RenderFunction, ProjectionNear, ProjectionFar, Light);
      F->PostUpdate();
      if (LogRenderer) LogWrite("GeneratedShadowMap", G.TextureNode->DescriptiveName() + " texture regenerated");
    } else if (IsCubeMap) {
      auto* R = dynamic_cast<TGeneratedCubeMapTextureResource*>(Resource);
      if (!R || !G.Shape) continue;
      const TBox3D Box = G.Shape->BoundingBox();
      if (Box.IsEmpty()) continue;
      const TVector3 Position =
          Box.Center() + static_cast<TGeneratedCubeMapTextureNode*>(G.TextureNode)->FdBias->Value();
      R->Update(RenderFunction, ProjectionNear, ProjectionFar, Position);
      F->PostUpdate();
      if (LogRenderer) LogWrite("CubeMap", G.TextureNode->DescriptiveName() + " texture regenerated");
    }
  }
}

}  // namespace tavrel
