// The OpenGL state that the engine changes often, remembered per GL context so that a change
// reaches GL only when the value differs: clearing, line width and point size, projection,
// depth, culling, colour and depth masks, viewport, scissors, the current program and vertex
// array, blending and a few fixed-function switches. Every user reaches it through the global
// RenderContext, the object of the current GL context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelSets.h"
#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TGLSLProgram;
class TVertexArrayObject;
class TRenderContext;

enum TClearBuffer : uint8_t { cbColor, cbDepth, cbStencil };
using TClearBuffers = TEnumSet<TClearBuffer>;

enum TDepthRange : uint8_t { drFull, drNear, drFar };

enum TLineType : uint8_t { ltSolid, ltDashed, ltDotted, ltDashDot, ltDashDotDot };

enum TBufferTarget : uint8_t { btArray, btElementArray };

struct TPolygonOffset {
  bool Enabled = false;
  float Factor = 0;
  float Units = 0;
};

// A scissor rectangle; enabling it adds it to the scissors of the current RenderContext, whose
// intersection limits drawing.
class TScissor {
 public:
  TScissor() = default;
  // Disables it first.
  ~TScissor();
  TScissor(const TScissor&) = delete;
  TScissor& operator=(const TScissor&) = delete;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Takes effect when the scissor is enabled next.
  TRectangle Rect;

 private:
  bool FEnabled = false;
};

// The enabled scissors of a render context, in the order they were enabled (not owned), and
// their intersection.
class TScissorList {
 public:
  explicit TScissorList(TRenderContext* Context) : FContext(Context) {}
  void Add(TScissor* Scissor);
  void Remove(TScissor* Scissor);
  // Draws what is batched, then sends the intersection (or disables the test).
  void Update();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TRectangle& FinalScissor() const { return FFinalScissor; }

 private:
  TRenderContext* FContext;
  std::vector<TScissor*> FItems;
  TRectangle FFinalScissor;
};

// The drawable images' batch, drawn before a scissor change or a 2D primitive; set by the
// drawable image module.
using TBatchingFlushHook = void (*)();
void SetBatchingFlushHook(TBatchingFlushHook Hook);
// Draws what the drawable images have batched (nothing without a hook).
void BatchingFlush();

class TRenderContext : public TComponent {
  TAVREL_COMPONENT(TRenderContext, TComponent)

 public:
  explicit TRenderContext(TComponent* Owner);
  ~TRenderContext() override;

  float LineWidth() const { return FLineWidth; }
  void SetLineWidth(float Value);
  float PointSize() const { return FPointSize; }
  void SetPointSize(float Value);
  // Read by the scene renderer; no GL state.
  TVector3 GlobalAmbient{0.2f, 0.2f, 0.2f};
  const TMatrix4& ProjectionMatrix() const { return FProjectionMatrix; }
  // Stored (and loaded into the fixed-function pipeline) on every assignment.
  void SetProjectionMatrix(const TMatrix4& Value);
  TDepthRange DepthRange() const { return FDepthRange; }
  void SetDepthRange(TDepthRange Value);
  bool CullFace() const { return FCullFace; }
  void SetCullFace(bool Value);
  bool FrontFaceCcw() const { return FFrontFaceCcw; }
  void SetFrontFaceCcw(bool Value);
  bool DepthTest() const { return FDepthTest; }
  void SetDepthTest(bool Value);
  uint32_t DepthFunc() const { return FDepthFunc; }
  void SetDepthFunc(uint32_t Value);
  TColorChannels ColorChannels() const { return FColorChannels; }
  void SetColorChannels(TColorChannels Value);
  bool DepthBufferUpdate() const { return FDepthBufferUpdate; }
  void SetDepthBufferUpdate(bool Value);
  const TRectangle& Viewport() const { return FViewport; }
  void SetViewport(const TRectangle& Value);
  TVector2Integer ViewportDelta() const { return FViewportDelta; }
  void SetViewportDelta(const TVector2Integer& Value);
  TGLSLProgram* CurrentProgram() const { return FCurrentProgram; }
  void SetCurrentProgram(TGLSLProgram* Value);
  TVertexArrayObject* CurrentVao() const { return FCurrentVao; }
  void SetCurrentVao(TVertexArrayObject* Value);
  bool FixedFunctionLighting() const { return FFixedFunctionLighting; }
  void SetFixedFunctionLighting(bool Value);
  TLineType LineType() const { return FLineType; }
  void SetLineType(TLineType Value);
  const TPolygonOffset& PolygonOffset() const { return FPolygonOffset; }
  void SetPolygonOffset(const TPolygonOffset& Value);
  void PolygonOffsetEnable(float Factor, float Units) { SetPolygonOffset({true, Factor, Units}); }
  // While true, clearing the colour buffer fills the viewport by drawing (for stencil masks).
  bool InternalClearColorsByDraw = false;

  // Clears the buffers; the clear colour reaches GL only when it changed.
  void Clear(TClearBuffers Buffers, const TTavrelColor& ClearColor);

  // The context's own scissor: Rect becomes the last of the enabled scissors.
  void ScissorEnable(const TRectangle& Rect);
  void ScissorDisable();
  // The intersection of the enabled scissors; false (Rect untouched) when none is enabled.
  bool FinalScissor(TRectangle& Rect) const;
  TScissorList& Scissors() { return *FScissors; }

  void BlendingEnable(TBlendingSourceFactor SourceFactor, TBlendingDestinationFactor DestinationFactor);
  void BlendingDisable();
  bool BlendingEnabled() const { return FBlendingEnabled; }

  // Only with the fixed-function pipeline.
  void FixedFunctionAlphaTestEnable(float Value);
  void FixedFunctionAlphaTestDisable();

  // glBindBuffer, every time (not tracked).
  void BindBuffer(TBufferTarget Target, uint32_t Buffer);

  // The nesting depth of bound render targets; a change sends the scissors and viewport again.
  int32_t RenderToTextureCount() const { return FRenderToTextureCount; }
  void SetRenderToTextureCount(int32_t Value);

 private:
  friend class TScissor;
  friend class TScissorList;
  // Warns when this is not the current RenderContext.
  void CheckCurrent() const;
  void ApplyViewport();

  TTavrelColor FClearColor{0, 0, 0, 0};
  float FLineWidth = 1;
  float FPointSize = 1;
  std::unique_ptr<TScissor> FOwnScissor;
  TMatrix4 FProjectionMatrix = TMatrix4::Identity();
  TDepthRange FDepthRange = drFull;
  bool FCullFace = false;
  bool FFrontFaceCcw = true;
  bool FDepthTest = false;
  uint32_t FDepthFunc = 0x0201;  // GL_LESS
  TColorChannels FColorChannels = AllColorChannels;
  bool FDepthBufferUpdate = true;
  TRectangle FViewport;
  TVector2Integer FViewportDelta;
  bool FViewportWarningDone = false;
  TGLSLProgram* FCurrentProgram = nullptr;
  TVertexArrayObject* FCurrentVao = nullptr;
  TBlendingSourceFactor FBlendingSourceFactor = bsOne;
  TBlendingDestinationFactor FBlendingDestinationFactor = bdZero;
  bool FBlendingEnabled = false;
  bool FAlphaTestEnabled = false;
  float FAlphaTestReference = -1;
  bool FFixedFunctionLighting = false;
  TLineType FLineType = ltSolid;
  TPolygonOffset FPolygonOffset;
  int32_t FRenderToTextureCount = 0;
  std::unique_ptr<TScissorList> FScissors;
};

// The render context of the current GL context; null when none.
TRenderContext* RenderContext();
void SetRenderContext(TRenderContext* Value);

// The projection of glOrtho over Dimensions, assigned to RenderContext's ProjectionMatrix.
TMatrix4 OrthoProjection(const TFloatRectangle& Dimensions, float ZNear = -1, float ZFar = 1);
// A perspective projection (ZFar 0: no far limit), assigned to RenderContext's ProjectionMatrix.
TMatrix4 PerspectiveProjection(float FieldOfViewYDeg, float Aspect, float ZNear, float ZFar);

}  // namespace tavrel
