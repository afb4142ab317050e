/*
 * Draws a control's content into a texture and passes it through a chain of full-screen shader
 * programs, the last of which draws to the screen. Render decides whether effects can run and
 * starts the capture; the children draw next, and RenderOverChildren ends the capture and runs the
 * chain. The decision, the effect count and the need for depth are kept in fields so that both
 * halves of a frame agree. Two color textures swap the roles of source and destination after each
 * pass. GL objects are made on first need and dropped by ReleaseGL, after which the next capture
 * makes them anew.
 */
#include "render/TavrelScreenEffects.h"

#include <epoxy/gl.h>

#include <utility>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelRenderOptions.h"
#include "glbase/TavrelRenderToTexture.h"
#include "glbase/TavrelTextureMemoryProfiler.h"
#include "render/TavrelInternalShaderCode.h"
#include "render/TavrelRenderer.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelScene.h"
#include "render/TavrelShapesRenderer.h"
#include "transform/TavrelCamera.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// The full-screen quad: position in clip coordinates, then texture coordinate.
constexpr float ScreenEffectQuad[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
// Four corners of four 4-byte floats make 64 bytes. RenderOneEffect relies on this packing for its
// stride of 16 and its offset of 8.
static_assert(sizeof(ScreenEffectQuad) == 64);

}  // namespace

// ---------------------------------------------------------------------------------------------
// TGLSLScreenEffect

std::string ScreenEffectVertexShader() { return std::string(glsl::screen_effect_vs); }

// An effect may leave out uniforms such as the screen size, so a missing one is ignored.
TGLSLScreenEffect::TGLSLScreenEffect() {
  Name = "TGLSLScreenEffect";
  UniformMissing = umIgnore;
}

// The effect code and NeedsDepth must be set before this call, because NeedsDepth selects the
// library text. The library is put before the effect code in one string, since GLSL needs
// declarations ahead of their use.
void TGLSLScreenEffect::Link() {
  if (FScreenEffectShader.empty())
    throw EGLSLError("TGLSLScreenEffect shader not assigned by AttachScreenEffectShader method");
  AttachVertexShader(ScreenEffectVertexShader());
  AttachFragmentShader(ScreenEffectLibrary(NeedsDepth) + FScreenEffectShader);
  TGLSLProgram::Link();
}

// ---------------------------------------------------------------------------------------------
// TTavrelScreenEffects

TTavrelScreenEffects::TTavrelScreenEffects(TComponent* Owner)
    : TTavrelUserInterface(Owner),
      FShapesRenderer(std::make_unique<TShapesRenderer>()),
      FPrepareParams(std::make_unique<TPrepareParams>()) {
  FPrepareParams->Renderer = FShapesRenderer.get();
  ApplicationProperties()->OnGLContextCloseNotify().Add({this, &TTavrelScreenEffects::ContextCloseNotify});
}

TTavrelScreenEffects::~TTavrelScreenEffects() {
  // The application properties may already be gone at shutdown; asking with false allows a null
  // result, which is tested.
  if (TTavrelApplicationProperties* A = ApplicationProperties(false))
    A->OnGLContextCloseNotify().Remove({this, &TTavrelScreenEffects::ContextCloseNotify});
  // During a regular destruction BeforeDestruction has released the GL objects already.
  if (!ComponentState().Contains(csDestroying)) ReleaseGL();
}

void TTavrelScreenEffects::BeforeDestruction() {
  if (TTavrelApplicationProperties* A = ApplicationProperties(false))
    A->OnGLContextCloseNotify().Remove({this, &TTavrelScreenEffects::ContextCloseNotify});
  ReleaseGL();
  TTavrelUserInterface::BeforeDestruction();
}

// The effects scene hangs in its own root transform, not among this control's children, so it is
// told of the closing context here.
void TTavrelScreenEffects::ContextCloseNotify(TObject*) {
  if (FScreenEffectsScene) FScreenEffectsScene->GLContextClose();
}

TRenderer* TTavrelScreenEffects::Renderer() const { return FShapesRenderer->Renderer(); }

void TTavrelScreenEffects::AddScreenEffect(TX3DNode* Node) {
  // The first effect builds a private world of root node, scene, transform and camera; later
  // effects only add a child to the same root.
  if (!FScreenEffectsRoot) {
    FScreenEffectsRoot = new TX3DRootNode();
    FScreenEffectsScene = new TTavrelScene(this);
    FScreenEffectsScene->MakeTransient();
    FScreenEffectsScene->SetName("ScreenEffectsScene");
    FScreenEffectsScene->LoadFromNode(FScreenEffectsRoot, true);
    FScreenEffectsScene->SetProcessEvents(true);
    FScreenEffectsItems = new TTavrelRootTransform(this);
    FScreenEffectsItems->MakeTransient();
    FScreenEffectsItems->Add(FScreenEffectsScene);
    auto* Camera = new TTavrelCamera(FScreenEffectsItems);
    FScreenEffectsItems->Add(Camera);
    FScreenEffectsItems->SetMainCamera(Camera);
  }
  // The scene rebuilds itself for the added child.
  FScreenEffectsRoot->AddChildren(Node);
  FScreenEffectsScene->ApplyCameraChange();
}

int32_t TTavrelScreenEffects::SceneScreenEffectsCount() {
  return FScreenEffectsScene ? FScreenEffectsScene->ScreenEffectsCount() : 0;
}

// Disabling the effects gives 0 here, while ScreenEffects does not look at the switch and still
// resolves an index.
int32_t TTavrelScreenEffects::ScreenEffectsCount() {
  if (!FScreenEffectsEnable) return 0;
  return SceneScreenEffectsCount() + InternalExtraScreenEffectsCount();
}

bool TTavrelScreenEffects::ScreenEffectsNeedDepth() {
  return FScreenEffectsEnable && ((FScreenEffectsScene && FScreenEffectsScene->ScreenEffectsNeedDepth()) ||
                                  InternalExtraScreenEffectsNeedDepth());
}

// Indices run through the scene's effects first, then the extra ones: with 2 scene effects, index
// 3 asks for extra effect 1. The result may be null, so callers test it.
TGLSLProgram* TTavrelScreenEffects::ScreenEffects(int32_t Index) {
  const int32_t SceneCount = SceneScreenEffectsCount();
  if (Index < SceneCount) return FScreenEffectsScene->ScreenEffects(Index);
  return InternalExtraGetScreenEffects(Index - SceneCount);
}

TGLSLProgram* TTavrelScreenEffects::InternalExtraGetScreenEffects(int32_t) {
  throw EInternalError(
      "Override InternalExtraGetScreenEffects if you override InternalExtraScreenEffectsCount. In "
      "TTavrelScreenEffects, InternalExtraScreenEffectsCount returns zero, so InternalExtraGetScreenEffects should "
      "never be called");
}

void TTavrelScreenEffects::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterface::Update(SecondsPassed, HandleInput);
  if (FScreenEffectsScene && FScreenEffectsEnable) {
    TRemoveRequest RemoveMe = rtNone;
    // The scale changes only the time of the effects: at 0.5, a frame of 0.02 seconds advances
    // them by 0.01. A removal request from the scene is dropped.
    FScreenEffectsScene->Update(SecondsPassed * FScreenEffectsTimeScale, RemoveMe);
  }
}

// Prepares the scene's effects before Render asks for their programs, also while effects are
// disabled.
void TTavrelScreenEffects::BeforeRender() {
  TTavrelUserInterface::BeforeRender();
  if (FScreenEffectsScene)
    FScreenEffectsScene->PrepareResources(TPrepareResourcesOptions{prScreenEffects}, *FPrepareParams);
}

// There is one flag for each cause, so a lasting problem does not fill the log every frame. A
// second message with the same cause, such as another bad size, is not logged.
void TTavrelScreenEffects::WarnCannotRun(TCannotRun Cause, const std::string& Message) {
  if (FCannotRunWarned[Cause]) return;
  FCannotRunWarned[Cause] = true;
  LogWarning("Screen effects", Message + "; rendering without screen effects");
}

// Looks at the enabled effect nodes instead of programs, because the fixed-function branch that
// calls this has no programs to count.
bool TTavrelScreenEffects::ScreenEffectsWanted() {
  if (!FScreenEffectsEnable) return false;
  if (FScreenEffectsScene)
    for (TX3DNode* Node : FScreenEffectsScene->ScreenEffectNodes().Raw())
      if (auto* Effect = dynamic_cast<TScreenEffectNode*>(Node); Effect && Effect->FdEnabled->Value()) return true;
  return InternalExtraScreenEffectsCount() > 0;
}

// Sets the fields that BeginCapture and RenderOverChildren read for this frame. The checks go from
// pipeline to programs, size and depth, and the first that fails leaves FRenderScreenEffects
// false, so the content is drawn straight to the screen.
void TTavrelScreenEffects::DecideScreenEffects() {
  FRenderScreenEffects = false;
  const TGLFeatures* F = GLFeatures();
  if (!F || F->EnableFixedFunction) {
    // No effect program exists on this pipeline: the wish for effects is what gets reported.
    FCurrentScreenEffectsCount = 0;
    if (ScreenEffectsWanted())
      WarnCannotRun(crFixedFunction, "Screen effects cannot run with the fixed-function pipeline");
    return;
  }
  FCurrentScreenEffectsCount = ScreenEffectsCount();
  // One usable program is enough, and the search stops there. If all are null, no capture is
  // started.
  for (int32_t I = 0; I < FCurrentScreenEffectsCount && !FRenderScreenEffects; ++I)
    FRenderScreenEffects = ScreenEffects(I) != nullptr;
  if (!FRenderScreenEffects) return;
  FCaptureRect = RenderRectangle().Round();
  if (!F->Version_1_3) {
    WarnCannotRun(crMultiTexturing, "Screen effects need multi-texturing (OpenGL 1.3), which this OpenGL lacks");
    FRenderScreenEffects = false;
  } else if (FCaptureRect.IsEmpty() || !IsTextureSized(FCaptureRect.Width, FCaptureRect.Height, tsAny) ||
             FCaptureRect.Width > static_cast<uint32_t>(F->MaxTextureSize) ||
             FCaptureRect.Height > static_cast<uint32_t>(F->MaxTextureSize)) {
    // An empty rectangle comes here too, as does a width of 5000 where MaxTextureSize is 4096.
    WarnCannotRun(crSize, Format("Screen effects cannot run at the size %d x %d (not a possible texture size)",
                                 FCaptureRect.Width, FCaptureRect.Height));
    FRenderScreenEffects = false;
  }
  if (!FRenderScreenEffects) return;
  FCurrentScreenEffectsNeedDepth = ScreenEffectsNeedDepth();
  // One effect that needs depth turns off the whole chain when depth textures are lacking, even if
  // the others could run without.
  if (FCurrentScreenEffectsNeedDepth && !F->TextureDepth) {
    WarnCannotRun(crDepthTexture, "Screen effects need depth textures, which this OpenGL does not support");
    FRenderScreenEffects = false;
  }
}

// FTextureTarget, FTextureWidth and FTextureHeight must be set before the call. The texture gets
// storage but no contents.
uint32_t TTavrelScreenEffects::CreateScreenTexture(bool Depth) {
  const TGLFeatures& F = *GLFeatures();
  const uint32_t Texture = GLCreateTexture();
  glBindTexture(FTextureTarget, Texture);
  const auto W = static_cast<GLsizei>(FTextureWidth), H = static_cast<GLsizei>(FTextureHeight);
  // When the context has stencil bits, depth and stencil share one texture if the packed format is
  // supported.
  const bool PackedDepth = F.PackedDepthStencil && F.StencilBits > 0;
  const GLenum InternalFormat =
      !Depth ? GL_RGB8 : PackedDepth ? GL_DEPTH24_STENCIL8 : static_cast<GLenum>(F.TextureDepthFormat);
  if (FTextureTarget == GL_TEXTURE_2D) {
    // The texture is as large as the capture rectangle, so nearest filtering reads one texel for
    // one pixel without blur.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(F.ClampToEdge));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(F.ClampToEdge));
    if (!Depth)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, W, H, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    else if (PackedDepth)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, W, H, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(F.TextureDepthFormat), W, H, 0, GL_DEPTH_COMPONENT,
                   F.TextureDepthType, nullptr);
  } else {
    // Multisample textures accept no filter or wrap parameters, so none are set in this branch.
    // GL_TRUE asks for the same sample positions in every texel.
    glTexImage2DMultisample(FTextureTarget, static_cast<GLsizei>(F.CurrentMultiSampling), InternalFormat, W, H,
                            GL_TRUE);
  }
  glBindTexture(FTextureTarget, 0);
  // Widening the first factor keeps the product in 64 bits. A depth texture of 800 x 600 with 4
  // samples counts as 800 * 600 * 4 * 4 = 7680000 bytes.
  const int64_t Bytes = int64_t{FTextureWidth} * FTextureHeight * (Depth ? 4 : 3) *
                        (FTextureTarget == GL_TEXTURE_2D ? 1 : F.CurrentMultiSampling);
  TextureMemoryProfiler().Allocate(Texture, "screen-contents", Depth ? "depth" : "rgb", Bytes, false,
                                   static_cast<uint32_t>(FTextureWidth), static_cast<uint32_t>(FTextureHeight), 1);
  return Texture;
}

void TTavrelScreenEffects::BeginCapture() {
  const TRectangle& R = FCaptureRect;
  // The targets are kept from frame to frame and remade only when one is missing, the size
  // differs, or the need for depth has changed either way.
  if (FTextureDest == 0 || FTextureSrc == 0 || (FTextureDepth != 0) != FCurrentScreenEffectsNeedDepth ||
      !FRenderToTexture || static_cast<int32_t>(R.Width) != FTextureWidth ||
      static_cast<int32_t>(R.Height) != FTextureHeight) {
    FreeTexture(FTextureDest);
    FreeTexture(FTextureSrc);
    FreeTexture(FTextureDepth);
    FRenderToTexture.reset();
    const TGLFeatures& F = *GLFeatures();
    // This must be chosen before CreateScreenTexture, which reads it. Multisampling is used only
    // when the context has more than one sample and framebuffers support it.
    FTextureTarget = F.CurrentMultiSampling > 1 && F.FBOMultiSampling ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    FTextureWidth = static_cast<int32_t>(R.Width);
    FTextureHeight = static_cast<int32_t>(R.Height);
    FTextureDest = CreateScreenTexture(false);
    FTextureSrc = CreateScreenTexture(false);
    if (FCurrentScreenEffectsNeedDepth) FTextureDepth = CreateScreenTexture(true);
    FRenderToTexture = std::make_unique<TGLRenderToTexture>(R.Width, R.Height);
    FRenderToTexture->SetTexture(FTextureDest, FTextureTarget);
    FRenderToTexture->CompleteTextureTarget = FTextureTarget;
    FRenderToTexture->MultiSampling = F.CurrentMultiSampling;
    if (FCurrentScreenEffectsNeedDepth) {
      FRenderToTexture->Buffer = tbColorAndDepth;
      FRenderToTexture->DepthTexture = FTextureDepth;
      FRenderToTexture->DepthTextureTarget = FTextureTarget;
    } else {
      FRenderToTexture->Buffer = tbColor;
    }
    FRenderToTexture->Stencil = F.StencilBits > 0;
    // Opened last, after the textures, the buffer kind, the sample count and the stencil choice
    // are set.
    FRenderToTexture->GLContextOpen();
    LogWrite("Screen effects", Format("Created texture for screen effects, with size %d x %d, with depth texture: %s",
                                      FTextureWidth, FTextureHeight, FCurrentScreenEffectsNeedDepth ? "True" : "False"));
  }
  TRenderContext* C = RenderContext();
  C->SetViewport(R);
  // The content keeps its window coordinates: a control at left 100 and bottom 50 is shifted by
  // -100 and -50, so its corner lands at 0, 0 of the texture.
  C->SetViewportDelta({-R.Left, -R.Bottom});
  FRenderToTexture->RenderBegin();
  // The swaps of the last frame may have exchanged the two names, so the current destination is
  // attached again.
  FRenderToTexture->SetTexture(FTextureDest, FTextureTarget);
}

void TTavrelScreenEffects::Render() {
  TTavrelUserInterface::Render();
  // Draws still batched from before must reach the screen now, or they would land in the capture.
  BatchingFlush();
  DecideScreenEffects();
  if (FRenderScreenEffects) BeginCapture();
  RenderContent();
}

void TTavrelScreenEffects::RenderOverChildren() {
  if (!FRenderScreenEffects) return;
  // The children's batched draws belong to the captured image, so they are flushed before
  // RenderEnd.
  BatchingFlush();
  const TRectangle R = RenderRectangle().Round();
  TRenderContext* C = RenderContext();
  FRenderToTexture->RenderEnd();
  // From here FTextureSrc holds the captured image and FTextureDest is free to be written.
  std::swap(FTextureDest, FTextureSrc);
  C->SetProjectionMatrix(OrthoProjection(TFloatRectangle(0, 0, static_cast<float>(R.Width),
                                                         static_cast<float>(R.Height))));
  // With the depth test off GL writes no depth either, so FTextureDepth keeps the depth of the
  // captured content for every effect.
  C->SetDepthTest(false);
  C->BlendingDisable();
  C->SetViewportDelta({0, 0});
  C->SetViewport(TRectangle{0, 0, R.Width, R.Height});
  // An extra effect without a program is left out (DecideScreenEffects saw one with).
  int32_t Last = FCurrentScreenEffectsCount - 1;
  while (!ScreenEffects(Last)) --Last;
  // Each effect before the last draws into the free texture and swaps. With programs at 0 and 2
  // and null at 1, Last is 2: effect 0 draws into a texture, 1 is skipped, and 2 draws to the
  // screen below.
  for (int32_t I = 0; I < Last; ++I) {
    TGLSLProgram* Program = ScreenEffects(I);
    if (!Program) continue;
    FRenderToTexture->RenderBegin();
    FRenderToTexture->SetTexture(FTextureDest, FTextureTarget);
    RenderOneEffect(Program);
    FRenderToTexture->RenderEnd();
    std::swap(FTextureDest, FTextureSrc);
  }
  C->SetViewportDelta({0, 0});
  // The last effect goes outside the render target, so the viewport returns to the control's place
  // on the screen.
  C->SetViewport(R);
  RenderOneEffect(ScreenEffects(Last));
}

// Reads FTextureSrc and draws to whatever target is current. The caller must have set target and
// viewport, and must not have FTextureSrc attached as the color target.
void TTavrelScreenEffects::RenderOneEffect(TGLSLProgram* Program) {
  TRenderContext* C = RenderContext();
  // The quad never changes, so it is uploaded once and reused until ReleaseGL.
  if (FQuadBuffer == 0) {
    FQuadBuffer = GLCreateBuffer();
    C->BindBuffer(btArray, FQuadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(ScreenEffectQuad), ScreenEffectQuad, GL_STATIC_DRAW);
  }
  if (!FQuadVertexArray) FQuadVertexArray = std::make_unique<TVertexArrayObject>(nullptr);
  C->SetCurrentProgram(Program);
  C->SetCurrentVao(FQuadVertexArray.get());
  C->BindBuffer(btArray, FQuadBuffer);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(FTextureTarget, FTextureSrc);
  uint32_t BoundTextureUnits = 1;
  if (FCurrentScreenEffectsNeedDepth) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(FTextureTarget, FTextureDepth);
    // Unit 0 is made active again, so later texture calls do not hit the depth unit by accident.
    glActiveTexture(GL_TEXTURE0);
    BoundTextureUnits = 2;
  }
  // The values 0 and 1 are the texture units bound above, not texture names.
  Program->SetUniformLongIntPolicy("screen", 0, umIgnore);
  if (FCurrentScreenEffectsNeedDepth) Program->SetUniformLongIntPolicy("screen_depth", 1, umIgnore);
  Program->SetUniformLongIntPolicy("screen_width", FTextureWidth, umIgnore);
  Program->SetUniformLongIntPolicy("screen_height", FTextureHeight, umIgnore);
  // Gets the number of units already taken, 1 for color alone or 2 with depth.
  Program->SetupUniforms(BoundTextureUnits);
  TGLSLAttribute Vertex = Program->AttributeOptional("vertex");
  TGLSLAttribute TexCoord = Program->AttributeOptional("tex_coord");
  // One corner takes 16 bytes: the position starts at byte 0 and the texture coordinate at byte 8,
  // after two floats.
  Vertex.EnableArrayVector2(FQuadVertexArray.get(), 16, reinterpret_cast<const void*>(0));
  TexCoord.EnableArrayVector2(FQuadVertexArray.get(), 16, reinterpret_cast<const void*>(8));
  // The fan makes two triangles, from corners 0, 1, 2 and 0, 2, 3, which cover the screen.
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  Vertex.DisableArray();
  TexCoord.DisableArray();
  C->BindBuffer(btArray, 0);
}

void TTavrelScreenEffects::ReleaseGL() {
  if (!RenderContext()) {
    // The context is gone with its objects; only forget the names.
    FTextureDest = FTextureSrc = FTextureDepth = 0;
    FQuadBuffer = 0;
    FRenderToTexture.reset();
    FQuadVertexArray.reset();
    // Zero stands for no target chosen; BeginCapture sets it again before making textures.
    FTextureTarget = 0;
    return;
  }
  FreeTexture(FTextureDest);
  FreeTexture(FTextureSrc);
  FreeTexture(FTextureDepth);
  FTextureTarget = 0;
  // The render target closes its GL objects while the context still exists, and only then is it
  // destroyed.
  if (FRenderToTexture) FRenderToTexture->GLContextClose();
  FRenderToTexture.reset();
  FreeBuffer(FQuadBuffer);
  FQuadVertexArray.reset();
}

void TTavrelScreenEffects::GLContextClose() {
  ReleaseGL();
  TTavrelUserInterface::GLContextClose();
}

}  // namespace tavrel
