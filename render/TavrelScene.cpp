// TTavrelScene: construction, properties, resources, preparation, screen effects, background.
#include "render/TavrelScene.h"

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelUriUtils.h"
#include "render/TavrelGLShapes.h"
#include "render/TavrelInternalBackgroundRenderer.h"
#include "render/TavrelShapesRenderer.h"
#include "scene/TavrelInternalShapeOctree.h"
#include "transform/TavrelCamera.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TBasicRenderParams

TBasicRenderParams::TBasicRenderParams() : FGlobalLights(std::make_unique<TLightInstancesList>()) {}
TBasicRenderParams::~TBasicRenderParams() = default;

// ---------------------------------------------------------------------------------------------
// TSceneRenderOptions

TTavrelScene::TSceneRenderOptions::TSceneRenderOptions(TTavrelScene* AOwnerScene)
    : TTavrelRenderOptions(AOwnerScene), FOwnerScene(AOwnerScene) {}

// Runs ahead of a change that needs the GL resources rebuilt, so they are released while the
// options still hold the values they were made with. FOwnerScene is used without a null check, so
// the options cannot exist without a scene.
void TTavrelScene::TSceneRenderOptions::BeforeChange() {
  TTavrelRenderOptions::BeforeChange();
  FOwnerScene->GLContextClose();
}

// ---------------------------------------------------------------------------------------------
// Construction

TTavrelScene::TTavrelScene(TComponent* Owner) : TTavrelSceneCore(Owner) {
  // Created once here and never replaced, which is why methods such as CastsShadowVolumesNow use
  // FRenderOptions without a null check.
  FRenderOptions = new TSceneRenderOptions(this);
  FRenderOptions->SetName("RenderOptions");
  FRenderOptions->SetSubComponent(true);
  FFilteredShapes = std::make_unique<TShapeList>();
  FPrepareParams = std::make_unique<TPrepareParams>();
}

void TTavrelScene::BeforeDestruction() {
  // GL resources and texture data go first, while the shapes and nodes that hold them still exist.
  // The world's list of light-casting scenes keeps a plain pointer to this scene, so it must be
  // taken off before destruction goes further.
  GLContextClose();
  FreeResources(TSceneFreeResources{frTextureDataInNodes});
  if (FCastGlobalLights && World()) RegisterAtWorld(World(), false);
  TTavrelSceneCore::BeforeDestruction();
}

TTavrelScene::~TTavrelScene() {
  // A scene torn down without BeforeDestruction (never on the heap) gives its GL resources back
  // here, while its shapes still exist.
  if (!ComponentState().Contains(csDestroying)) GLContextClose();
}

void TTavrelScene::Publish(TPropertyTable& T) {
  using C = TTavrelScene;
  // The last argument of each entry is the property's default and repeats the field's initialiser
  // in the header. Change both together. RenderOptions has no setter because the object is fixed
  // and only its own properties change.
  T.Bool("ShapeFrustumCulling", &C::ShapeFrustumCulling, &C::SetShapeFrustumCulling, true);
  T.Bool("SceneFrustumCulling", &C::SceneFrustumCulling, &C::SetSceneFrustumCulling, true);
  T.Bool("ReceiveShadowVolumes", &C::ReceiveShadowVolumes, &C::SetReceiveShadowVolumes, true);
  T.Float("DistanceCulling", &C::DistanceCulling, &C::SetDistanceCulling, 0.0f);
  T.Object("RenderOptions", &C::RenderOptions);
  T.Bool("CastGlobalLights", &C::CastGlobalLights, &C::SetCastGlobalLights, false);
  T.Enum("TransformOptimization", &C::TransformOptimization, &C::SetTransformOptimization, toAutomatic);
}

TPropertyGroups TTavrelScene::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "RenderOptions" || PropertyName == "CastGlobalLights") return TPropertyGroups{pgBasic};
  return TTavrelSceneCore::PropertyGroups(PropertyName);
}

// Each shape made here is a TGLShape. The static_casts to TGLShape in GLContextClose and
// PrepareResources rely on that, so an override must keep returning that type or a descendant.
TShape* TTavrelScene::CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                                  const TTraverseParentInfo* ParentInfo) {
  auto* Shape = new TGLShape(this, Geometry, State, ParentInfo);
  // The shape gets the address of the scene's flag, so it can clear it when its own resources need
  // preparing again. The address points into this scene and is valid only as long as the scene
  // lives.
  Shape->ParentPreparedShapesResources = &FPreparedShapesResources;
  return Shape;
}

TTavrelScene* TTavrelScene::Clone(TComponent* AOwner) {
  auto* Result = new TTavrelScene(AOwner);
  // The clone gets a deep copy of the node tree, so the two scenes share no nodes. Settings of the
  // scene itself, such as DistanceCulling or CastGlobalLights, are not copied here and start at
  // their defaults.
  if (RootNode()) Result->LoadFromNode(static_cast<TX3DRootNode*>(RootNode()->DeepCopy()), true);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Global lights

void TTavrelScene::RegisterAtWorld(TTavrelAbstractRootTransform* AWorld, bool Register) {
  // Only TTavrelRootTransform keeps a list of light-casting scenes; for a null world or another
  // kind of root this does nothing.
  auto* Root = dynamic_cast<TTavrelRootTransform*>(AWorld);
  if (!Root) return;
  if (Register)
    Root->RegisterCastGlobalLights(this);
  else
    Root->UnregisterCastGlobalLights(this);
}

void TTavrelScene::SetWorld(TTavrelAbstractRootTransform* Value) {
  // The old world is read before the base class replaces it. Moving from world A to world B
  // unregisters from A, switches, then registers at B; setting A again touches neither list.
  TTavrelAbstractRootTransform* Old = World();
  if (Old != Value && FCastGlobalLights && Old) RegisterAtWorld(Old, false);
  TTavrelSceneCore::SetWorld(Value);
  if (Old != Value && FCastGlobalLights && Value) RegisterAtWorld(Value, true);
}

void TTavrelScene::SetCastGlobalLights(bool Value) {
  // Without this return, setting true twice would register the scene twice. With no world yet only
  // the flag is stored, and SetWorld registers the scene later.
  if (FCastGlobalLights == Value) return;
  FCastGlobalLights = Value;
  if (World()) RegisterAtWorld(World(), Value);
}

// ---------------------------------------------------------------------------------------------
// Collisions

void TTavrelScene::EnumerateColliderMesh(const TEnumerateTriangleFunc& TriangleEvent) {
  // Adapts the shape's triangle callback to the simpler collider one: the first of the three
  // triangles is passed on, with this scene as the sender. TriangleEvent is captured by reference,
  // so Forward must not outlive this call.
  const TTriangleEvent Forward = TTriangleEvent::FromCallable(
      this, [this, &TriangleEvent](TShape*, const TTriangle3& Position, const TTriangle3&, const TTriangle4&,
                                   const TFaceIndex&) { TriangleEvent(this, Position); });
  for (TShape* S : Shapes()->TraverseList(true, false, true)) S->Triangulate(Forward, true);
}

// ---------------------------------------------------------------------------------------------
// Resources

bool TTavrelScene::CastsShadowVolumesNow() {
  return EffectiveVisible() && CastShadows() && FRenderOptions->WireframeEffect() != weWireframeOnly;
}

// FUsingShadowVolumes is tested first, so the scene reports no shadow volumes until it is set,
// whatever its visibility and options say.
bool TTavrelScene::CastsShadowVolumes() { return FUsingShadowVolumes && CastsShadowVolumesNow(); }

bool TTavrelScene::SceneManifold() { return FRenderOptions->WholeSceneManifold() || DetectedWholeSceneManifold(); }

void TTavrelScene::GLContextClose() {
  TTavrelSceneCore::GLContextClose();
  // Both flags drop so that the next PrepareResources does the shape work again instead of taking
  // it as done.
  FPreparedShapesResources = false;
  FPreparedRender = false;
  for (int32_t I = 0; I < ScreenEffectNodes().Count(); ++I)
    static_cast<TScreenEffectNode*>(ScreenEffectNodes()[I])->FreeRendererResource();
  if (Shapes())
    for (TShape* S : Shapes()->TraverseList(false)) static_cast<TGLShape*>(S)->GLContextClose();
  // Detached shapes are held in a list apart from the shape tree, so the walk above does not
  // release their resources.
  for (TShape* S : DetachedShapes()) static_cast<TGLShape*>(S)->GLContextClose();
  for (int32_t I = 0; I < GeneratedTextures().Count(); ++I)
    if (TGeneratedTextureFunctionality* F = GeneratedTextures()[I].Functionality) F->UpdateNeeded = true;
  FreeRendererResources();
}

void TTavrelScene::ClearNodeDerivedState(bool KeepShapes) {
  // Must come before the base call: the walk over shapes, screen effects and generated textures
  // needs those lists as they were before the base class clears state derived from the nodes.
  GLContextClose();
  TTavrelSceneCore::ClearNodeDerivedState(KeepShapes);
}

void TTavrelScene::ApplyCameraChange() {
  TTavrelSceneCore::ApplyCameraChange();
  // Only rendered textures are marked for update here; the other generated textures are left as
  // they are when the camera changes.
  for (int32_t I = 0; I < GeneratedTextures().Count(); ++I) {
    const TGeneratedTexture& G = GeneratedTextures()[I];
    if (G.Functionality && G.TextureNode && G.TextureNode->InheritsFrom(TRenderedTextureNode::StaticClassInfo()))
      G.Functionality->UpdateNeeded = true;
  }
}

void TTavrelScene::FreeRendererResources() {
  FBackgroundRenderer.reset();
  FBackgroundNode = nullptr;
  // False means "not looked up yet", which differs from a valid state with a null node, meaning
  // "known to have no background". Clearing it makes PrepareBackground start afresh.
  FBackgroundValid = false;
}

void TTavrelScene::FreeResources(TSceneFreeResources Resources) {
  TTavrelSceneCore::FreeResources(Resources);
  // The texture data of the nodes covers the background's images.
  if (Resources.Contains(frTextureDataInNodes) && FBackgroundRenderer) FBackgroundRenderer->FreeResources();
}

void TTavrelScene::PrepareResources(TPrepareResourcesOptions Options, TPrepareParams& Params) {
  TTavrelSceneCore::PrepareResources(Options, Params);
  if (Blocked()) return;
  // Leaves before either prepared flag is set, so a later call with an open context still does the
  // whole job.
  if (!ApplicationProperties()->IsGLContextOpen()) {
    LogWrite("PrepareResources",
             Format("Rendering context not available, skipping preparing TTavrelScene rendering resources for \"%s\"",
                    UrlForDisplay(Url())));
    return;
  }
  // While the count is above 0, Blocked() is true, so a nested PrepareResources stops after its
  // base call. Lower brings the count back on each way out, exceptions included: 0 becomes 1
  // during the work, then 0 again.
  ++FInsidePrepareCount;
  struct TLower {
    int32_t& Count;
    ~TLower() { --Count; }
  } Lower{FInsidePrepareCount};

  // Once both flags are set, repeated calls are not profiled. Stop is declared after Measure and
  // Lower, so it is destroyed first, while Measure is still alive.
  const bool Timed = !(FPreparedShapesResources && FPreparedRender);
  TTavrelProfilerTime Measure;
  if (Timed) Measure = Profiler().Start("Prepare Scene Resources " + Url());
  struct TStop {
    bool Timed;
    TTavrelProfilerTime& Measure;
    ~TStop() {
      if (Timed) Profiler().Stop(Measure);
    }
  } Stop{Timed, Measure};

  if (!FPreparedShapesResources) {
    // Set before the loop, so that a shape clearing the flag through its pointer while being
    // prepared is not overwritten afterwards.
    FPreparedShapesResources = true;
    for (TShape* S : Shapes()->TraverseList(false)) static_cast<TGLShape*>(S)->PrepareResources();
  }

  if ((Options.Contains(prRenderSelf) || Options.Contains(prRenderClones)) && !FPreparedRender && Params.Renderer) {
    FPreparedRender = true;
    if (LogRenderer) LogWrite("Renderer", "Preparing rendering of all shapes");
    TRenderer* Renderer = Params.Renderer->Renderer();
    // The renderer comes from the parameters and may serve others, so its previous mode is put
    // back both after a normal run and when an exception passes through.
    const int32_t SavedPrepare = Renderer->PrepareRenderShape;
    // When both options are given, prRenderSelf wins and the value is 1; 2 is used only for
    // prRenderClones alone.
    Renderer->PrepareRenderShape = Options.Contains(prRenderSelf) ? 1 : 2;
    auto Camera = std::make_unique<TRenderingCamera>();
    // No real view takes part in preparation, so a fixed camera is used, at (0, 0, 10) looking
    // along -Z with +Y up.
    Camera->FromViewVectors(TViewVectors{{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, IdentityMatrix4);
    TRenderStatistics Statistics;
    try {
      Renderer->RenderBegin(Params.GlobalLights, Camera.get(), TLightRenderEvent(), 0, 0, 0, &Statistics);
      for (TShape* S : Shapes()->TraverseList(false)) {
        auto* G = static_cast<TGLShape*>(S);
        // RenderShape has no fog parameter, so the fog must be stored in the shape before the
        // call.
        G->Fog = ShapeFog(G, Params.GlobalFog);
        Renderer->RenderShape(G, FRenderOptions, IdentityMatrix4, false, drFull);
      }
      Renderer->RenderEnd();
    } catch (...) {
      Renderer->PrepareRenderShape = SavedPrepare;
      throw;
    }
    Renderer->PrepareRenderShape = SavedPrepare;
  }

  // Not guarded by the two flags: the background and screen effects are looked at on each call
  // that asks for them. PrepareBackground returns early by itself when nothing changed.
  if (Options.Contains(prBackground)) PrepareBackground();
  if (Options.Contains(prScreenEffects))
    for (int32_t I = 0; I < ScreenEffectNodes().Count(); ++I)
      TScreenEffectResources::Prepare(FRenderOptions, ScreenEffectNodes()[I]);
}

// ---------------------------------------------------------------------------------------------
// Screen effects

int32_t TTavrelScene::ScreenEffectsCount() {
  // Registers the scene for the context-close notification.
  TPrepareParams Nothing;
  // The qualified call skips this class's own PrepareResources, so counting does not prepare
  // shapes.
  TTavrelTransform::PrepareResources(TPrepareResourcesOptions{}, Nothing);
  return TScreenEffectResources::ReadyCount(ScreenEffectNodes().Raw(), FRenderOptions);
}

// Index counts ready effects only, matching ScreenEffectsCount, so it is not a position in
// ScreenEffectNodes.
TX3DGLSLProgram* TTavrelScene::ScreenEffects(int32_t Index) {
  return TScreenEffectResources::ReadyProgram(ScreenEffectNodes().Raw(), Index);
}

bool TTavrelScene::ScreenEffectsNeedDepth() { return TScreenEffectResources::ReadyNeedDepth(ScreenEffectNodes().Raw()); }

// ---------------------------------------------------------------------------------------------
// Background

void TTavrelScene::PrepareBackground() {
  TAbstractBackgroundNode* Bound = BackgroundStack() ? BackgroundStack()->Top() : nullptr;
  // If background A is bound and was prepared, the call ends here. When B replaces it, A's
  // renderer is freed and one for B is made. With nothing bound, the null node is recorded as
  // valid, so the next call ends here too.
  if (FBackgroundValid && Bound == FBackgroundNode) return;
  if (FBackgroundValid) FreeRendererResources();
  if (Bound) FBackgroundRenderer = CreateBackgroundRenderer(Bound);
  FBackgroundNode = Bound;
  FBackgroundValid = true;
}

TBackgroundRenderer* TTavrelScene::InternalBackgroundRenderer() {
  PrepareBackground();
  // Done on each call, because the node's transformation can change while the same node stays
  // bound, and PrepareBackground would not notice that.
  if (FBackgroundNode && FBackgroundRenderer) FBackgroundRenderer->UpdateRotation(FBackgroundNode->TransformRotation());
  return FBackgroundRenderer.get();
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {

void SceneSkinningContextOpen() {
  const TGLFeatures* F = GLFeatures();
  // Without known features the capabilities keep their earlier values.
  if (!F) return;
  TX3DSkinningCapabilities& C = X3DSkinningCapabilities();
  C.Shaders = F->Shaders;
  C.MaxVertexUniformComponents = F->MaxVertexUniformComponents;
  C.MaxTextureSize = F->MaxTextureSize;
  C.TextureFloat = F->TextureFloat;
}

}  // namespace

void RegisterSceneComponents() {
  RegisterSerializableComponent(TTavrelScene::StaticClassInfo(), "Scene");
  TGLContextEventList& Open = ApplicationProperties()->OnGLContextOpen();
  // The check keeps the handler from being added twice when registration runs again, so the single
  // Remove in FinalizeSceneComponents is enough.
  if (Open.IndexOf(&SceneSkinningContextOpen) < 0) Open.Add(&SceneSkinningContextOpen);
}

void FinalizeSceneComponents() { ApplicationProperties()->OnGLContextOpen().Remove(&SceneSkinningContextOpen); }

}  // namespace tavrel
