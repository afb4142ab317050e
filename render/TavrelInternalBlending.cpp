// The blending renderer.
#include "render/TavrelInternalBlending.h"

#include <epoxy/gl.h>

#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// Both tests are ranges over the enum order, so the constant factors must stay contiguous in each
// enum, with the constant colour first and one minus constant alpha last.
bool BlendingUsesConstantColor(TBlendingSourceFactor SourceFactor, TBlendingDestinationFactor DestinationFactor) {
  return (SourceFactor >= bsConstantColor && SourceFactor <= bsOneMinusConstantAlpha) ||
         (DestinationFactor >= bdConstantColor && DestinationFactor <= bdOneMinusConstantAlpha);
}

void TBlendingRenderer::RenderBegin() {
  BlendingActive = true;
  // Blended surfaces must not hide the ones drawn after them, so they leave the depth buffer as it
  // is.
  RenderContext()->SetDepthBufferUpdate(false);
  RenderContext()->BlendingEnable(DefaultBlendingSourceFactor(), DefaultBlendingDestinationFactor());
}

void TBlendingRenderer::ShapeFactors(TShape* Shape, const TTavrelRenderOptions* RenderOptions,
                                     TBlendingSourceFactor& SourceFactor,
                                     TBlendingDestinationFactor& DestinationFactor, TVector4& ConstantColor) {
  TX3DNode* Node = Shape->State()->BlendMode();
  // A null node, or one of another class, falls through to the render options.
  if (Node && Node->InheritsFrom(TBlendModeNode::StaticClassInfo())) {
    auto* B = static_cast<TBlendModeNode*>(Node);
    // The field values are named as the factors, in the same order.
    const int32_t Source = B->GetSrcFactor(), Destination = B->GetDestFactor();
    // Each factor is checked on its own: a source of -1 becomes the default source while a valid
    // destination is kept.
    SourceFactor = Source >= 0 && Source <= bsOneMinusConstantAlpha ? static_cast<TBlendingSourceFactor>(Source)
                                                                     : DefaultBlendingSourceFactor();
    DestinationFactor = Destination >= 0 && Destination <= bdOneMinusConstantAlpha
                            ? static_cast<TBlendingDestinationFactor>(Destination)
                            : DefaultBlendingDestinationFactor();
    const TVector3 C = B->FdColor->Value();
    // The node stores transparency but GL wants alpha, so a transparency of 0.25 gives an alpha of
    // 0.75.
    ConstantColor = {C.X, C.Y, C.Z, 1 - B->FdColorTransparency->Value()};
  } else {
    SourceFactor = RenderOptions->BlendingSourceFactor();
    DestinationFactor = RenderOptions->BlendingDestinationFactor();
    ConstantColor = {1, 1, 1, 1};
  }
}

void TBlendingRenderer::BeforeRenderShape(TShape* Shape, const TTavrelRenderOptions* RenderOptions) {
  if (!BlendingActive) return;
  TBlendingSourceFactor Source;
  TBlendingDestinationFactor Destination;
  TVector4 Color;
  ShapeFactors(Shape, RenderOptions, Source, Destination, Color);
  RenderContext()->BlendingEnable(Source, Destination);
  const TGLFeatures* F = GLFeatures();
  // GL keeps the blend colour between draws, so it is set only for factors that read it; a later
  // shape that needs one sets its own.
  if (BlendingUsesConstantColor(Source, Destination) && F && F->BlendConstant)
    glBlendColor(Color.X, Color.Y, Color.Z, Color.W);
}

void TBlendingRenderer::RenderEnd() {
  // Without this guard a stray call would switch depth writing on and blending off in somebody
  // else's state.
  if (!BlendingActive) return;
  BlendingActive = false;
  RenderContext()->SetDepthBufferUpdate(true);
  RenderContext()->BlendingDisable();
}

}  // namespace tavrel
