/*
 * Mirrors the OpenGL state in TRenderContext fields and sends GL calls from its setters, mostly
 * only when the stored value differs. Because of that comparison, state changed by direct GL calls
 * elsewhere leaves the copy stale, and a later request for the old value is skipped. Scissors take
 * a longer path: TScissor::SetEnabled looks up the current context, and that context's
 * TScissorList draws the pending batch, intersects all its rectangles and sends the result. The
 * current context and the flush hook are file-level globals, so SetRenderContext must name the
 * right object before anything here is used.
 */
#include "glbase/TavrelRenderContext.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "math/TavrelProjection.h"

namespace tavrel {

namespace {

// Not owned. The destructor of TRenderContext clears this pointer when it refers to the dying
// object, so RenderContext() then returns null.
TRenderContext* CurrentRenderContext = nullptr;
TBatchingFlushHook FlushHook = nullptr;

}  // namespace

TRenderContext* RenderContext() { return CurrentRenderContext; }
void SetRenderContext(TRenderContext* Value) { CurrentRenderContext = Value; }

void SetBatchingFlushHook(TBatchingFlushHook Hook) { FlushHook = Hook; }
void BatchingFlush() {
  if (FlushHook) FlushHook();
}

// ---------------------------------------------------------------------------------------------
// Scissors

TScissor::~TScissor() { SetEnabled(false); }

void TScissor::SetEnabled(bool Value) {
  // Returning early on an equal value keeps a scissor from entering the list twice.
  if (FEnabled == Value) return;
  FEnabled = Value;
  // The scissors of the current context, whichever context made this one.
  TRenderContext* C = RenderContext();
  // FEnabled has already changed here, so without a context the scissor counts as enabled but is
  // on no list.
  if (!C || !C->FScissors) return;
  if (Value)
    C->FScissors->Add(this);
  else
    C->FScissors->Remove(this);
}

void TScissorList::Add(TScissor* Scissor) {
  FItems.push_back(Scissor);
  Update();
}

void TScissorList::Remove(TScissor* Scissor) {
  auto It = std::find(FItems.begin(), FItems.end(), Scissor);
  // A scissor that this list does not hold is ignored, without a flush or a GL call.
  if (It == FItems.end()) return;
  FItems.erase(It);
  Update();
}

void TScissorList::Update() {
  // What was batched belongs under the old scissor.
  BatchingFlush();
  // Recomputed from all items each time, because an intersection cannot be undone when one item
  // leaves. With spans 0..100 and 50..150 the result is 50..100; removing the second must give
  // 0..100 again.
  TRectangle R;
  if (!FItems.empty()) {
    R = FItems[0]->Rect;
    for (size_t I = 1; I < FItems.size(); ++I) R = TRectangle::Intersect(R, FItems[I]->Rect);
  }
  // Kept for TRenderContext::FinalScissor. With no items it is a default rectangle, not a limit,
  // so that method tests Count first.
  FFinalScissor = R;
  if (!FItems.empty()) {
    glScissor(R.Left, R.Bottom, static_cast<GLsizei>(R.Width), static_cast<GLsizei>(R.Height));
    glEnable(GL_SCISSOR_TEST);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

// ---------------------------------------------------------------------------------------------
// Render context

TRenderContext::TRenderContext(TComponent* Owner)
    : TComponent(Owner), FScissors(std::make_unique<TScissorList>(this)) {}

TRenderContext::~TRenderContext() {
  // The list goes first. When this context is still current, the destructor of FOwnScissor then
  // finds FScissors null in SetEnabled and returns without flushing or calling GL.
  FScissors.reset();
  // Its disabling touches the scissors of whatever context is current (or nothing).
  FOwnScissor.reset();
  if (CurrentRenderContext == this) CurrentRenderContext = nullptr;
}

// Only logs. The calling setter carries on, so its GL call reaches whatever GL context is bound
// while the remembered value changes in this object.
void TRenderContext::CheckCurrent() const {
  if (CurrentRenderContext != this)
    LogWarning("RenderContext",
               "Do not access TRenderContext properties and methods when this context is not the \"current\" one. "
               "Always access the properties and methods through the RenderContext singleton to avoid this warning.");
}

void TRenderContext::SetLineWidth(float Value) {
  CheckCurrent();
  // The fields start with GL's own defaults (here width 1), so a new context needs no initial
  // calls and asking for the default sends nothing.
  if (FLineWidth == Value) return;
  FLineWidth = Value;
  glLineWidth(Value);
}

void TRenderContext::SetPointSize(float Value) {
  CheckCurrent();
  if (FPointSize == Value) return;
  FPointSize = Value;
  glPointSize(Value);
}

void TRenderContext::SetProjectionMatrix(const TMatrix4& Value) {
  CheckCurrent();
  // No comparison here, unlike the other setters: each call stores the matrix and, with the
  // fixed-function pipeline, loads it again.
  FProjectionMatrix = Value;
  const TGLFeatures* F = GLFeatures();
  if (F && F->EnableFixedFunction) {
    glMatrixMode(GL_PROJECTION);
    GLLoadMatrix(Value);
    // Leaves the modelview matrix selected, so that later matrix calls do not alter the
    // projection.
    glMatrixMode(GL_MODELVIEW);
  }
}

void TRenderContext::SetDepthRange(TDepthRange Value) {
  CheckCurrent();
  if (FDepthRange == Value) return;
  FDepthRange = Value;
  // Near and far share the depth buffer without overlapping, so near drawings stay in front
  // whatever their own depth. A point halfway through the clip range (normalized depth 0) lands at
  // 0.05 with drNear, at 0.55 with drFar and at 0.5 with drFull.
  switch (Value) {
    case drNear: glDepthRange(0, 0.1); break;
    case drFar: glDepthRange(0.1, 1); break;
    default: glDepthRange(0, 1); break;
  }
}

void TRenderContext::SetCullFace(bool Value) {
  CheckCurrent();
  if (FCullFace == Value) return;
  FCullFace = Value;
  GLSetEnabled(GL_CULL_FACE, Value);
}

void TRenderContext::SetFrontFaceCcw(bool Value) {
  CheckCurrent();
  if (FFrontFaceCcw == Value) return;
  FFrontFaceCcw = Value;
  glFrontFace(Value ? GL_CCW : GL_CW);
}

void TRenderContext::SetDepthTest(bool Value) {
  CheckCurrent();
  if (FDepthTest == Value) return;
  FDepthTest = Value;
  GLSetEnabled(GL_DEPTH_TEST, Value);
}

void TRenderContext::SetDepthFunc(uint32_t Value) {
  CheckCurrent();
  if (FDepthFunc == Value) return;
  FDepthFunc = Value;
  glDepthFunc(Value);
}

void TRenderContext::SetColorChannels(TColorChannels Value) {
  CheckCurrent();
  if (FColorChannels == Value) return;
  FColorChannels = Value;
  glColorMask(BoolToGL(Value.Contains(ccRed)), BoolToGL(Value.Contains(ccGreen)), BoolToGL(Value.Contains(ccBlue)),
              BoolToGL(Value.Contains(ccAlpha)));
}

void TRenderContext::SetDepthBufferUpdate(bool Value) {
  CheckCurrent();
  if (FDepthBufferUpdate == Value) return;
  FDepthBufferUpdate = Value;
  glDepthMask(BoolToGL(Value));
}

void TRenderContext::SetViewport(const TRectangle& Value) {
  CheckCurrent();
  if (TRectangle::Equals(FViewport, Value)) return;
  FViewport = Value;
  // The size check only warns, once per context, and is skipped when no features are known; the
  // viewport is sent either way.
  if (const TGLFeatures* F = GLFeatures()) {
    const TVector2Integer Max = F->MaxViewportDimensions;
    if (static_cast<int64_t>(Value.Width) > Max.X || static_cast<int64_t>(Value.Height) > Max.Y)
      LogWarningFormatOnce(FViewportWarningDone,
                           "Setting viewport to %s, which has dimensions larger than maximum allowed %s. (Further "
                           "warnings of the same type will not be shown.)",
                           Value.ToString(), Max.ToString());
  }
  ApplyViewport();
}

void TRenderContext::SetViewportDelta(const TVector2Integer& Value) {
  CheckCurrent();
  if (FViewportDelta.X == Value.X && FViewportDelta.Y == Value.Y) return;
  FViewportDelta = Value;
  ApplyViewport();
}

void TRenderContext::ApplyViewport() {
  // The delta moves the origin but not the size: Left 10 with a delta of 5 gives x = 15 and the
  // same width. Viewport() keeps reporting the unshifted rectangle.
  glViewport(FViewport.Left + FViewportDelta.X, FViewport.Bottom + FViewportDelta.Y,
             static_cast<GLsizei>(FViewport.Width), static_cast<GLsizei>(FViewport.Height));
}

void TRenderContext::SetCurrentProgram(TGLSLProgram* Value) {
  if (FCurrentProgram == Value) return;
  FCurrentProgram = Value;
  UseGLSLProgram(Value);
}

void TRenderContext::SetCurrentVao(TVertexArrayObject* Value) {
  if (FCurrentVao == Value) return;
  FCurrentVao = Value;
  const TGLFeatures* F = GLFeatures();
  // The handle is asked for per context. Null binds 0, and without support for vertex arrays only
  // the field changes.
  if (F && F->VertexArrayObject) glBindVertexArray(Value ? Value->InternalHandle(this) : 0);
}

void TRenderContext::SetFixedFunctionLighting(bool Value) {
  if (FFixedFunctionLighting == Value) return;
  FFixedFunctionLighting = Value;
  const TGLFeatures* F = GLFeatures();
  if (F && F->EnableFixedFunction) GLSetEnabled(GL_LIGHTING, Value);
}

void TRenderContext::SetLineType(TLineType Value) {
  if (FLineType == Value) return;
  auto Stipple = [](GLushort Pattern) {
    // GL reads the pattern from its lowest bit, one pixel per bit with factor 1. So 0x00FF draws 8
    // pixels and skips 8, while 0xCCCC skips 2 and draws 2.
    glLineStipple(1, Pattern);
    glEnable(GL_LINE_STIPPLE);
  };
  switch (Value) {
    case ltSolid: glDisable(GL_LINE_STIPPLE); break;
    case ltDashed: Stipple(0x00FF); break;
    case ltDotted: Stipple(0xCCCC); break;
    case ltDashDot: Stipple(0xFFCC); break;
    case ltDashDotDot: Stipple(0xFCCC); break;
    default: throw EInternalError("LineType?");
  }
  // Stored last, so an unknown value throws with both GL and the field unchanged.
  FLineType = Value;
}

void TRenderContext::SetPolygonOffset(const TPolygonOffset& Value) {
  if (FPolygonOffset.Enabled == Value.Enabled && FPolygonOffset.Factor == Value.Factor &&
      FPolygonOffset.Units == Value.Units)
    return;
  FPolygonOffset = Value;
  if (Value.Enabled) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    // Factor and units reach GL only while the offset is enabled; for a disabled offset they are
    // merely remembered.
    glPolygonOffset(Value.Factor, Value.Units);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
  }
}

void TRenderContext::Clear(TClearBuffers Buffers, const TTavrelColor& ClearColor) {
  CheckCurrent();
  if (InternalClearColorsByDraw && Buffers.Contains(cbColor)) {
    // glClear ignores the stencil test but drawing obeys it, hence the rectangle. The factors one
    // and zero replace the old colour completely. Excluding cbColor afterwards leaves glClear just
    // the depth and stencil buffers.
    DrawRectangle(RectangleToFloat(FViewport), ClearColor, bsOne, bdZero, false);
    Buffers.Exclude(cbColor);
  }
  GLbitfield Mask = 0;
  if (Buffers.Contains(cbColor)) {
    if (!(FClearColor.X == ClearColor.X && FClearColor.Y == ClearColor.Y && FClearColor.Z == ClearColor.Z &&
          FClearColor.W == ClearColor.W)) {
      FClearColor = ClearColor;
      glClearColor(ClearColor.X, ClearColor.Y, ClearColor.Z, ClearColor.W);
    }
    Mask |= GL_COLOR_BUFFER_BIT;
  }
  if (Buffers.Contains(cbDepth)) Mask |= GL_DEPTH_BUFFER_BIT;
  if (Buffers.Contains(cbStencil)) Mask |= GL_STENCIL_BUFFER_BIT;
  // One call clears all the chosen buffers. GL applies the scissor and the write masks to it, so
  // depth is not cleared while DepthBufferUpdate is false.
  if (Mask != 0) glClear(Mask);
}

void TRenderContext::ScissorEnable(const TRectangle& Rect) {
  CheckCurrent();
  // Disabled before Rect changes, because SetEnabled(true) on an enabled scissor returns early and
  // the new rectangle would never reach the list.
  if (FOwnScissor)
    FOwnScissor->SetEnabled(false);
  else
    FOwnScissor = std::make_unique<TScissor>();
  FOwnScissor->Rect = Rect;
  FOwnScissor->SetEnabled(true);
}

void TRenderContext::ScissorDisable() {
  CheckCurrent();
  if (FOwnScissor) FOwnScissor->SetEnabled(false);
}

bool TRenderContext::FinalScissor(TRectangle& Rect) const {
  if (!FScissors || FScissors->Count() == 0) return false;
  Rect = FScissors->FinalScissor();
  return true;
}

void TRenderContext::BlendingEnable(TBlendingSourceFactor SourceFactor, TBlendingDestinationFactor DestinationFactor) {
  if (!FBlendingEnabled) {
    FBlendingEnabled = true;
    glEnable(GL_BLEND);
  }
  // The factors are remembered across BlendingDisable, so enabling again with the same pair costs
  // only the glEnable.
  if (SourceFactor != FBlendingSourceFactor || DestinationFactor != FBlendingDestinationFactor) {
    FBlendingSourceFactor = SourceFactor;
    FBlendingDestinationFactor = DestinationFactor;
    GLBlendFunction(SourceFactor, DestinationFactor);
  }
}

void TRenderContext::BlendingDisable() {
  if (!FBlendingEnabled) return;
  FBlendingEnabled = false;
  glDisable(GL_BLEND);
}

void TRenderContext::FixedFunctionAlphaTestEnable(float Value) {
  const TGLFeatures* F = GLFeatures();
  if (!F || !F->EnableFixedFunction) return;
  if (!FAlphaTestEnabled) {
    FAlphaTestEnabled = true;
    glEnable(GL_ALPHA_TEST);
  }
  // The reference starts at -1, outside GL's range of 0 to 1, so the first valid value always
  // differs and replaces GL's default test, which passes everything.
  if (FAlphaTestReference != Value) {
    FAlphaTestReference = Value;
    glAlphaFunc(GL_GREATER, Value);
  }
}

void TRenderContext::FixedFunctionAlphaTestDisable() {
  const TGLFeatures* F = GLFeatures();
  if (!F || !F->EnableFixedFunction || !FAlphaTestEnabled) return;
  FAlphaTestEnabled = false;
  glDisable(GL_ALPHA_TEST);
}

void TRenderContext::BindBuffer(TBufferTarget Target, uint32_t Buffer) {
  glBindBuffer(Target == btElementArray ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER, Buffer);
}

void TRenderContext::SetRenderToTextureCount(int32_t Value) {
  if (FRenderToTextureCount == Value) return;
  FRenderToTextureCount = Value;
  // Both calls resend stored values without comparing. Update comes first since it also draws the
  // pending batch.
  FScissors->Update();
  ApplyViewport();
}

TMatrix4 OrthoProjection(const TFloatRectangle& Dimensions, float ZNear, float ZFar) {
  const TMatrix4 M = OrthoProjectionMatrix(Dimensions, ZNear, ZFar);
  // Without a current context the matrix is only returned, so the function also works as a plain
  // calculation.
  if (TRenderContext* C = RenderContext()) C->SetProjectionMatrix(M);
  return M;
}

TMatrix4 PerspectiveProjection(float FieldOfViewYDeg, float Aspect, float ZNear, float ZFar) {
  const TMatrix4 M = PerspectiveProjectionMatrixDeg(FieldOfViewYDeg, Aspect, ZNear, ZFar);
  if (TRenderContext* C = RenderContext()) C->SetProjectionMatrix(M);
  return M;
}

}  // namespace tavrel
