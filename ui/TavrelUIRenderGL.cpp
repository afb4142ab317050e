// The OpenGL form of what the user interface draws with, used whenever a render context is
// current and no other backend is installed.
#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "ui/TavrelUIRender.h"

namespace tavrel {

namespace {

// The single instance outlives any render context, so the methods that need a context look it up
// on each call and skip the GL work when there is none. Its only own state is the stack of
// scissors.
class TGLUIRenderBackend : public TUIRenderBackend {
 public:
  void RenderControlPrepare(const TRectangle& ViewportRect) override {
    TRenderContext* RC = RenderContext();
    if (!RC) return;
    // Lighting, fog, texturing and the modelview matrix are fixed-function state, so they are
    // touched only where that pipeline is enabled.
    const bool FixedFunction = GLFeatures() && GLFeatures()->EnableFixedFunction;
    if (FixedFunction) {
      RC->SetFixedFunctionLighting(false);
      glDisable(GL_FOG);
      glDisable(GL_TEXTURE_2D);
    }
    RC->SetDepthTest(false);
    RC->SetViewport(ViewportRect);
    // The projection starts at 0, 0 whatever the viewport's own position: a viewport of 800 x 600
    // placed at 100, 50 is still drawn into with coordinates 0 to 800 and 0 to 600.
    OrthoProjection(
        TFloatRectangle{0, 0, static_cast<float>(ViewportRect.Width), static_cast<float>(ViewportRect.Height)}, -1, 1);
    if (FixedFunction) {
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
    }
  }
  void DrawRectangle(const TFloatRectangle& Rect, const TTavrelColor& Color) override {
    if (RenderContext()) tavrel::DrawRectangle(Rect, Color);
  }
  void DrawRectangleOutline(const TFloatRectangle& Rect, const TTavrelColor& Color, float LineWidth) override {
    if (RenderContext()) tavrel::DrawRectangleOutline(Rect, Color, LineWidth);
  }
  void DrawCircle(const TVector2& Middle, float RadiusX, float RadiusY, const TTavrelColor& Color) override {
    if (RenderContext()) tavrel::DrawCircle(Middle, RadiusX, RadiusY, Color, 32);
  }
  void DrawCircleOutline(const TVector2& Middle, float RadiusX, float RadiusY, const TTavrelColor& Color,
                         float LineWidth) override {
    if (RenderContext()) tavrel::DrawCircleOutline(Middle, RadiusX, RadiusY, Color, LineWidth, 32);
  }
  void DrawTriangle(const TVector2& A, const TVector2& B, const TVector2& C, const TTavrelColor& Color, bool Outline,
                    float LineWidth) override {
    if (!RenderContext()) return;
    const TVector2 P[3] = {A, B, C};
    // LineWidth matters only for the line loop; a filled triangle passes 1.
    DrawPrimitive2D(Outline ? pmLineLoop : pmTriangles, P, 3, Color, bsSrcAlpha, bdOneMinusSrcAlpha, false,
                    Outline ? LineWidth : 1);
  }
  // The entry is pushed even without a context, only not enabled, so that each PopScissor still
  // finds its partner. Holding it by pointer keeps its address fixed while the vector grows.
  void PushScissor(const TRectangle& Rect) override {
    auto S = std::make_unique<TScissor>();
    S->Rect = Rect;
    if (RenderContext()) S->SetEnabled(true);
    FScissors.push_back(std::move(S));
  }
  // A pop on an empty stack is ignored. The scissor is disabled before pop_back destroys it.
  void PopScissor() override {
    if (FScissors.empty()) return;
    if (RenderContext()) FScissors.back()->SetEnabled(false);
    FScissors.pop_back();
  }
  // The answer comes from the context, not from FScissors. Without a context it is false and Rect
  // is left unchanged.
  bool FinalScissor(TRectangle& Rect) const override {
    TRenderContext* RC = RenderContext();
    return RC && RC->FinalScissor(Rect);
  }
  void ClearColor(const TTavrelColor& Color) override {
    if (TRenderContext* RC = RenderContext()) RC->Clear(TClearBuffers{cbColor}, Color);
  }
  void ResetStatistics() override { TDrawableImage::Statistics() = TDrawableImageStatistics{}; }
  void BatchingBegin() override { TDrawableImage::BatchingBegin(); }
  void BatchingEnd() override { TDrawableImage::BatchingEnd(); }

 private:
  std::vector<std::unique_ptr<TScissor>> FScissors;
};

}  // namespace

// Null whenever no context is current, so ask for the backend at each drawing instead of keeping
// the pointer.
TUIRenderBackend* GLUIRenderBackend() {
  static TGLUIRenderBackend Backend;
  return RenderContext() ? &Backend : nullptr;
}

}  // namespace tavrel
