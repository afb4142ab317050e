// TTavrelViewport rendering: the projection, the clear, the global lights and fog, one world
// traversal into the rendering collector, the opaque and blended passes, the one-time resource
// preparation and the no-camera notice.
#include <limits>

#include <epoxy/gl.h>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelTransformMatrices.h"
#include "render/TavrelGLShadowVolumeRenderer.h"
#include "render/TavrelBackground.h"
#include "render/TavrelInternalBackgroundRenderer.h"
#include "render/TavrelShapesRenderer.h"
#include "transform/TavrelCamera.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "viewport/TavrelViewport.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// Draws a frame: sets the projection, clears, draws the background, gathers lights and fog, walks
// the world into a collector and draws the collected shapes in passes. RenderContent calls
// ApplyProjection and then RenderView, which ends in RenderItems; that runs RenderOnePass directly
// or through the shadow volume renderer. ApplyProjection must come first, because the background
// and the far plane check read FProjection. The light list in FRenderParams is shared by drawing
// and resource preparation, so each clears and refills it before use.
TBox3D TTavrelViewport::ItemsBoundingBox() const { return FItems ? FItems->BoundingBox() : TBox3D::Empty(); }

TBox3D TTavrelViewport::ItemsBoundingBoxWithExcluded() const {
  if (!FItems) return TBox3D::Empty();
  // A counter instead of a flag, so that nested calls keep the excluded items included until the
  // outermost one has finished.
  ++InternalIncludeExcludedFromBoundingVolume;
  const TBox3D Result = FItems->BoundingBox();
  --InternalIncludeExcludedFromBoundingVolume;
  return Result;
}

bool TTavrelViewport::ShadowVolumesPossible() const {
  const TGLFeatures* F = GLFeatures();
  // Shadow volumes count in the stencil buffer, so a context without stencil bits, or with no
  // features known yet, rules them out.
  return F && F->StencilBits > 0;
}

bool TTavrelViewport::MainLightForShadows(TVector4& LightPosition) const {
  if (!FItems) return false;
  // LightPosition is written only when a scene supplies a light, so a failed try leaves it as it
  // was.
  const auto Try = [&](TTavrelScene* Scene) {
    if (!Scene || !Scene->HasWorldTransform()) return false;
    TVector4 P;
    if (!Scene->MainLightForShadows(P)) return false;
    const TMatrix4& M = Scene->WorldTransform();
    // W = 0 marks a direction, which must not be translated. Otherwise the point is divided by W
    // before it is transformed: (2, 4, 6, 2) becomes (1, 2, 3), and the result has W = 1.
    if (P.W == 0) {
      const TVector3 D = M.TransformDirection(TVector3(P.X, P.Y, P.Z));
      LightPosition = TVector4(D.X, D.Y, D.Z, 0);
    } else {
      const TVector3 Q = M.TransformPoint(TVector3(P.X / P.W, P.Y / P.W, P.Z / P.W));
      LightPosition = TVector4(Q.X, Q.Y, Q.Z, 1);
    }
    return true;
  };
  TTavrelScene* Main = FItems->MainScene();
  // The main scene has precedence; the list is searched only when it has no such light, and the
  // first scene that has one wins.
  if (Try(Main)) return true;
  if (const TTavrelSceneList* List = FItems->InternalScenesCastGlobalLights())
    for (TTavrelScene* Scene : *List)
      if (Scene != Main && Try(Scene)) return true;
  return false;
}

TFogNode* TTavrelViewport::EffectiveGlobalFog() const {
  // A fog set on the viewport decides alone: even if its node is null, the main scene's fog is not
  // consulted.
  if (FFog) return FFog->InternalFogNode();
  if (FUseGlobalFog && FItems && FItems->MainScene() && FItems->MainScene()->FogStack())
    return FItems->MainScene()->FogStack()->Top();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Resources

void TTavrelViewport::BeforeRender() {
  TTavrelScreenEffects::BeforeRender();
  if (FResourcesPrepared) return;
  const TTavrelProfilerTime T = Profiler().Start(Format("TTavrelViewport(%s).PrepareResources", Name()));
  PrepareResources(FItems, TPrepareResourcesOptions{prRenderSelf, prRenderClones, prBackground, prBoundingBox,
                                                    prScreenEffects});
  Profiler().Stop(T, true, true);
  // Set only after the preparation has finished, so one that throws is tried again before the next
  // frame.
  FResourcesPrepared = true;
}

void TTavrelViewport::PreparePrepareParams() {
  TLightInstancesList& Lights = *FRenderParams->GlobalLights();
  Lights.Clear();
  // Preparation sees the headlight only; RenderView later refills the same list with the scenes'
  // global lights too.
  AddHeadlight(Lights);
  FPrepareParams->GlobalLights = &Lights;
  FPrepareParams->GlobalFog = EffectiveGlobalFog();
  FPrepareParams->Renderer = FShapesRenderer.get();
}

void TTavrelViewport::PrepareResources(TTavrelTransform* Item, TPrepareResourcesOptions Options) {
  if (!ApplicationProperties()->IsGLContextOpen())
    LogWarningNoCategory(
        "It is best to call PrepareResources only once rendering context is initialized, to allow preparing all "
        "rendering resources.\r\nVarious events and virtual methods can be used to wait for the context:\r\n- (if "
        "you use TavrelWindow) Application.OnInitialize\r\n- TTavrelUserInterface.GLContextOpen\r\nWe will "
        "continue, but some rendering resources may need to be prepared on-demand later.");
  TVector4 Light;
  // Options is the method's own copy, so adding the shadow volume option does not reach the
  // caller. It is added only when a light to cast shadows exists.
  if (ShadowVolumesPossible() && FShadowVolumes && MainLightForShadows(Light)) Options.Include(prShadowVolume);
  PreparePrepareParams();
  if (Item) Item->PrepareResources(Options, *FPrepareParams);
  // The renderer's own resources need an open context, and are prepared even when Item is null.
  if (ApplicationProperties()->IsGLContextOpen()) FShapesRenderer->PrepareResources();
}

// ---------------------------------------------------------------------------------------------
// Projection

TProjection TTavrelViewport::CalculateProjection() {
  // The override supplies only the size; the camera and the bounding boxes remain those of this
  // viewport.
  TTavrelUserInterface* Sized = ProjectionOverride();
  if (!Sized) Sized = this;
  const float W = Sized->EffectiveWidthForChildren(), H = Sized->EffectiveHeightForChildren();
  TProjection P;
  // Without a usable camera a fixed perspective is returned: 45 degrees (0.7853982 radians) on the
  // smaller side and depths 1 to 1000, whatever the world contains.
  if (!CameraUsable()) {
    P.ProjectionType = ptPerspective;
    P.PerspectiveAnglesRad = ViewpointAngleOfView(0.7853982f, faSmallest, W, H);
    P.ProjectionNear = 1;
    P.ProjectionFar = 1000;
    return P;
  }
  GetCamera()->ComputeProjection(P, {this, &TTavrelViewport::ItemsBoundingBoxWithExcluded},
                             {this, &TTavrelViewport::ItemsBoundingBox}, W, H, false);
  return P;
}

void TTavrelViewport::ApplyProjection() {
  EnsureDefaultCamera();
  const TRectangle R = RenderRectangle().Round();
  RenderContext()->SetViewport(R);
  FProjection = CalculateProjection();
  if (OnProjection) OnProjection(FProjection);
  // Taken from the rounded rectangle that is also the GL viewport, so the image is not stretched:
  // 800 by 600 gives 1.333. A height of zero falls back to 1 instead of dividing by it.
  const float Aspect = R.Height > 0 ? float(R.Width) / float(R.Height) : 1.0f;
  const TMatrix4 M = FProjection.Matrix(Aspect);
  // The camera and the context get the same matrix, so later calculations through the camera match
  // what is drawn.
  if (GetCamera()) GetCamera()->SetProjectionMatrix(M);
  RenderContext()->SetProjectionMatrix(M);
}

// ---------------------------------------------------------------------------------------------
// The frame

void TTavrelViewport::UpdateNoCameraNotice(bool Show) {
  if (FNoCameraRectangle->Exists() != Show) FNoCameraRectangle->SetExists(Show);
  if (!Show) return;
  FNoCameraRectangle->SetColor(FBackgroundColor);
  // The label takes the inverted background colour: components of 0.2 become 0.8.
  FNoCameraLabel->SetColor(
      TTavrelColor{1 - FBackgroundColor.X, 1 - FBackgroundColor.Y, 1 - FBackgroundColor.Z, 1});
  FNoCameraLabel->SetMaxWidth(FNoCameraRectangle->EffectiveWidth());
}

void TTavrelViewport::RenderContent() {
  // A camera that is missing or hidden, itself or through its world, leads to the notice and not
  // to an error. A camera outside any world passes this test and, when FItems is set, reaches the
  // exception below.
  const bool NoCamera = !GetCamera() || !GetCamera()->Exists() || !GetCamera()->ExistsInRoot() ||
                        (GetCamera()->World() && !GetCamera()->World()->Exists());
  UpdateNoCameraNotice(NoCamera);
  if (NoCamera) return;
  if (GetCamera()->World() != FItems)
    throw Exception(Format(
        "Camera \"%s\" of viewport \"%s\" is not part of this viewport's Items. You must add the camera to %s.Items.",
        GetCamera()->Name(), Name(), Name()));
  ApplyProjection();
  FRenderingCamera->Target = 0;
  FRenderingCamera->FromCamera(GetCamera());
  bool CoversContainer;
  if (Container())
  {
    // Both rectangles are compared in whole pixels, so a fractional difference that rounds away
    // does not turn the scissor on.
    const TRectangle A = RenderRectangle().Round(), B = Container()->Rect();
    CoversContainer = A.Left == B.Left && A.Bottom == B.Bottom && A.Width == B.Width && A.Height == B.Height;
  }
  else
    CoversContainer = FullSize();
  // A GL clear ignores the viewport rectangle, so without the scissor a viewport covering part of
  // the container would wipe what is drawn around it.
  const bool Scissor = !CoversContainer && !RenderScreenEffects();
  if (Scissor) {
    TRectangle R = RenderRectangle().Round();
    const TVector2Integer Delta = RenderContext()->ViewportDelta();
    R.Left += Delta.X;
    R.Bottom += Delta.Y;
    RenderContext()->ScissorEnable(R);
  }
  RenderView(FRenderingCamera.get());
  if (Scissor) RenderContext()->ScissorDisable();
}

// Puts the headlight node at the active camera and adds it to the list. Without a world, a
// headlight node or a camera the list stays unchanged.
void TTavrelViewport::AddHeadlight(TLightInstancesList& List) {
  if (!FItems) return;
  TAbstractLightNode* Node = FItems->HeadlightNode();
  TTavrelCamera* C = ActiveCamera();
  if (!Node || !C) return;
  // The renderer keeps the marked node on also for the shapes of the node's own scene.
  Node->SetInternalHeadlight(true);
  TVector3 Position, Direction, Up;
  C->GetWorldView(Position, Direction, Up);
  const bool Positional = Node->InheritsFrom(TAbstractPositionalLightNode::StaticClassInfo());
  if (Positional) static_cast<TAbstractPositionalLightNode*>(Node)->FdLocation->Send(Position);
  // The direction is a separate field in each of these classes, so each needs its own cast. A
  // point light matches none of them and gets only its location.
  if (Node->InheritsFrom(TSpotLightNode::StaticClassInfo()))
    static_cast<TSpotLightNode*>(Node)->FdDirection->Send(Direction);
  else if (Node->InheritsFrom(TSpotLightNode_1::StaticClassInfo()))
    static_cast<TSpotLightNode_1*>(Node)->FdDirection->Send(Direction);
  else if (Node->InheritsFrom(TAbstractDirectionalLightNode::StaticClassInfo()))
    static_cast<TAbstractDirectionalLightNode*>(Node)->FdDirection->Send(Direction);
  TLightInstance L;
  L.Node = Node;
  L.Positional = Positional;
  L.Location = Position;
  L.Direction = Direction;
  // Position and Direction are already in world space, so the transform is the identity and the
  // scale 1.
  L.Transform = IdentityMatrix4;
  L.TransformScale = 1;
  L.Radius = std::numeric_limits<float>::max();
  L.WorldCoordinates = true;
  List.Add(L);
}

void TTavrelViewport::AppendGlobalLights(TTavrelScene* Scene, TLightInstancesList& List) {
  // Only scenes visible in this viewport's world may light it, and a scene without a world
  // transform has no matrix to place its lights with.
  if (!Scene || Scene->World() != FItems || !Scene->Exists() || !Scene->ExistsInRoot() ||
      !Scene->HasWorldTransform())
    return;
  const TMatrix4& M = Scene->WorldTransform();
  const float Scale = ApproximateScaleOfMatrix(M);
  TLightInstancesList& Source = Scene->GlobalLights();
  for (int32_t I = 0; I < Source.Count(); ++I) {
    // A copy, so the scene's own list keeps its local values and the matrix is not applied again
    // on the next frame.
    TLightInstance L = Source[I];
    // The light's own transform applies first, then the scene's. Scales multiply in the same way:
    // 2 inside a scene scaled by 3 gives 6.
    L.Transform = M * L.Transform;
    L.TransformScale *= Scale;
    L.WorldCoordinates = true;
    if (auto* Node = dynamic_cast<TAbstractLightNode*>(L.Node)) {
      TTransformation T;
      T.Transform = L.Transform;
      T.Scale = L.TransformScale;
      Node->TransformLightInstance(L, T);
    }
    List.Add(L);
  }
}

void TTavrelViewport::RenderView(TRenderingCamera* RenderingCamera) {
  // Clear.
  TClearBuffers Buffers;
  TTavrelColor ClearColor{0, 0, 0, 1};
  if (FClearDepth) Buffers.Include(cbDepth);
  // This target gets its fixed colour (1, 1, 0, 1) even in a transparent viewport, where otherwise
  // the colour already drawn beneath is kept.
  if (RenderingCamera->Target == 4) {
    Buffers.Include(cbColor);
    ClearColor = {1, 1, 0, 1};
  } else if (!FTransparent) {
    Buffers.Include(cbColor);
    ClearColor = FBackgroundColor;
  }
  TVector4 LightPosition;
  const bool ShadowVolumesUsed = ShadowVolumesPossible() && FShadowVolumes && MainLightForShadows(LightPosition);
  // The stencil buffer is cleared only when shadows will count in it. RenderItems repeats the same
  // test, and the two must agree, or the shadows would start from old stencil values.
  if (ShadowVolumesUsed) Buffers.Include(cbStencil);
  RenderContext()->Clear(Buffers, ClearColor);

  // Background; in the fixed-function pipeline it sees the camera's rotation only, the world
  // the whole camera matrix.
  const TGLFeatures* Features = GLFeatures();
  const bool FixedFunction = Features && Features->EnableFixedFunction;
  if (TBackgroundRenderer* Background = EffectiveBackgroundRenderer()) {
    if (FixedFunction) {
      glMatrixMode(GL_MODELVIEW);
      GLLoadMatrix(RenderingCamera->RotationMatrix);
    }
    // Ignoring the camera's position keeps the background from shifting as the camera moves. It
    // must be reset before the world is drawn.
    RenderingCamera->RotationOnly = true;
    Background->Render(*RenderingCamera, FBackgroundWireframe, RenderRectangle(), FProjection, *FCollector,
                       *FPassCollector, *FShapesRenderer);
    RenderingCamera->RotationOnly = false;
  }
  HandOverDrawn();
  if (FixedFunction) {
    glMatrixMode(GL_MODELVIEW);
    GLLoadMatrix(RenderingCamera->Matrix);
  }

  TViewportRenderParams& P = *FRenderParams;
  // The parameters are reused from frame to frame, so the pass counters and statistics start over
  // here.
  P.Pass = 0;
  P.UserPass = 0;
  P.Statistics = TRenderStatistics{};
  P.Transformation = &RenderingIdentityTransformation();
  P.RenderingCamera = RenderingCamera;
  P.Collector = FCollector.get();
  P.Renderer = FShapesRenderer.get();
  P.ItemsBoxForGizmo = {this, &TTavrelViewport::ItemsBoundingBoxWithExcluded};
  P.ItemsBox = {this, &TTavrelViewport::ItemsBoundingBox};
  P.ViewportWidth = EffectiveWidthForChildren();
  P.ViewportHeight = EffectiveHeightForChildren();

  TLightInstancesList& Lights = *P.GlobalLights();
  Lights.Clear();
  AddHeadlight(Lights);
  if (FItems) {
    TTavrelScene* Main = FItems->MainScene();
    // The main scene's lights are added first, and the loop below skips that scene so its lights
    // are not counted twice.
    AppendGlobalLights(Main, Lights);
    if (const TTavrelSceneList* List = FItems->InternalScenesCastGlobalLights())
      for (TTavrelScene* Scene : *List)
        if (Scene != Main) AppendGlobalLights(Scene, Lights);
  }
  P.GlobalFog = EffectiveGlobalFog();
  P.Layer = 2;
  RenderItems(P);
}

void TTavrelViewport::RenderItems(TRenderParams& Params) {
  // The background may have used this collector too, so its shapes are removed before the world is
  // traversed.
  FCollector->Clear();
  // Params keeps only a pointer, so the frustum is copied into a member that outlives this call.
  FFrustum = Params.RenderingCamera->Frustum;
  Params.Frustum = &FFrustum;
  TVector4 LightPosition;
  Params.UsingShadowVolumes = ShadowVolumesPossible() && FShadowVolumes && MainLightForShadows(LightPosition);
  if (FItems) FItems->Render(Params);
  if (Params.UsingShadowVolumes) {
    // Here 0 stands for an infinite far plane. With a finite one the warning is given and the
    // shadows are drawn all the same.
    if (FProjection.ProjectionFar != 0)
      LogWarningOnce(FWarningZFarInfinityDone,
                     "Rendering with Shadow Volumes, but ProjectionFar is not ZFarInfinity. Shadow volumes require "
                     "ProjectionFar = ZFarInfinity. Leave TTavrelCamera.ProjectionFar = 0.");
    // Created on first use, so a viewport that never shows shadow volumes does not pay for the
    // renderer.
    if (!FShadowVolumeRenderer) {
      FShadowVolumeRenderer = std::make_unique<TGLShadowVolumeRenderer>();
      FShadowVolumeRenderer->Initialize();
    }
    FShadowVolumeRenderer->SetShadowVolumesRender(FShadowVolumesRender);
    FShadowVolumeRenderer->InitFrustumAndLight(Params.RenderingCamera->Frustum, LightPosition);
    const uint8_t SavedPass = Params.Pass;
    // The shadow renderer decides the order of the passes and calls back for each. Pass may be
    // changed on the way, so it is saved and put back.
    FShadowVolumeRenderer->Render(Params, {this, &TTavrelViewport::RenderOnePass},
                                  {this, &TTavrelViewport::RenderShadowVolumes});
    Params.Pass = SavedPass;
    return;
  }
  TRenderOnePassParams Pass;
  Pass.Init();
  Pass.UsingBlending = false;
  RenderOnePass(Params, Pass);
  const int32_t Target = Params.RenderingCamera->Target;
  // Opaque shapes go first, so that blended ones mix with finished colours and are hidden by
  // depths already written. Targets 3 and 4 get no blended pass.
  if (Target != 3 && Target != 4) {
    Pass.UsingBlending = true;
    RenderOnePass(Params, Pass);
  }
}

void TTavrelViewport::RenderShadowVolumes(TRenderParams& Params) {
  FFrustum = Params.RenderingCamera->Frustum;
  Params.Frustum = &FFrustum;
  if (FItems) FItems->RenderShadowVolume(Params, *FShadowVolumeRenderer);
  HandOverDrawn();
}

TBackgroundRenderer* TTavrelViewport::EffectiveBackgroundRenderer() {
  // Transparency wins even over a background set on the viewport; that background in turn wins
  // over the main scene's.
  if (FTransparent) return nullptr;
  if (FBackground) return FBackground->InternalBackgroundRenderer();
  if (!FItems || !FItems->MainScene()) return nullptr;
  return FItems->MainScene()->InternalBackgroundRenderer();
}

void TTavrelViewport::RenderOnePass(TRenderParams& Params, const TRenderOnePassParams& PassParams) {
  FPassCollector->Clear();
  // One traversal serves all passes: each picks its share from FCollector, mask 2 for blended
  // shapes and 1 for opaque ones.
  FPassCollector->CollectFrom(*FCollector, static_cast<uint8_t>(PassParams.UsingBlending ? 2 : 1),
                              PassParams.FilterShadowVolumesReceivers);
  // Automatic occlusion sorting means none, whereas automatic blending sorting below always
  // resolves to a real order.
  FShapesRenderer->OcclusionSort = FOcclusionSort == sortAuto ? sortNone : FOcclusionSort;
  TShapeSort Blending = FBlendingSort;
  if (Blending == sortAuto) {
    Blending = sort3D;
    if (GetCamera() && GetCamera()->ProjectionType() == ptOrthographic) {
      TVector3 Position, Direction, Up;
      GetCamera()->GetWorldView(Position, Direction, Up);
      // Only an orthographic camera looking exactly along -Z selects sort2D. A perspective camera,
      // or an orthographic one turned aside, keeps sort3D.
      if (TVector3::Equals(Direction, TVector3(0, 0, -1))) Blending = sort2D;
    }
  }
  FShapesRenderer->BlendingSort = Blending;
  FShapesRenderer->OnCustomShapeSort = OnCustomShapeSort;
  FShapesRenderer->Render(*FPassCollector, Params, PassParams);
  HandOverDrawn();
}

// A software rasterizer (Mesa's llvmpipe) shades what it was given only when the commands are
// flushed, and the swap at the end of the frame waits for all of it: flushed after the
// background, each pass and the shadow volumes, the threads shading one pass work while this
// thread prepares the next, instead of all of them after the whole frame is prepared. A GPU
// driver submits a little earlier, nothing more.
void TTavrelViewport::HandOverDrawn() {
  if (RenderContext()) glFlush();
}

}  // namespace tavrel
