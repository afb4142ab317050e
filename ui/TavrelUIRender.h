// What the user interface needs of the renderer while it draws controls: the 2D state, filled
// rectangles, the scissor stack and clearing. The OpenGL implementation installs itself here;
// without one (tests without a rendering context) nothing is drawn.
#pragma once

#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TUIRenderBackend {
 public:
  virtual ~TUIRenderBackend() = default;
  // The 2D state for drawing controls into ViewportRect: no depth test, the viewport, an
  // orthographic projection over (0, 0, width, height) with near -1 and far 1.
  virtual void RenderControlPrepare(const TRectangle& ViewportRect) = 0;
  // Fills a rectangle in container pixels, blending by the colour's alpha.
  virtual void DrawRectangle(const TFloatRectangle& Rect, const TTavrelColor& Color) = 0;
  // Outlines and figures in container pixels, blending by the colour's alpha; ellipses with 32
  // slices. A backend that draws none of them (a test recording only rectangles) leaves them.
  virtual void DrawRectangleOutline(const TFloatRectangle& Rect, const TTavrelColor& Color, float LineWidth) {}
  virtual void DrawCircle(const TVector2& Middle, float RadiusX, float RadiusY, const TTavrelColor& Color) {}
  virtual void DrawCircleOutline(const TVector2& Middle, float RadiusX, float RadiusY, const TTavrelColor& Color,
                                 float LineWidth) {}
  // A filled triangle, or with Outline its closed line loop of width LineWidth.
  virtual void DrawTriangle(const TVector2& A, const TVector2& B, const TVector2& C, const TTavrelColor& Color,
                            bool Outline, float LineWidth) {}
  // Scissor rectangles in container pixels; the intersection of all pushed ones applies.
  virtual void PushScissor(const TRectangle& Rect) = 0;
  virtual void PopScissor() = 0;
  // Whether a scissor is in force, and then the intersection of the pushed rectangles.
  virtual bool FinalScissor(TRectangle& Rect) const = 0;
  // Clears the colour buffer of the current context.
  virtual void ClearColor(const TTavrelColor& Color) = 0;
  // Resets the per-frame image-draw statistics.
  virtual void ResetStatistics() {}
  virtual void BatchingBegin() {}
  virtual void BatchingEnd() {}
};

// The installed backend; without one, the OpenGL backend while a render context is current;
// else null.
TUIRenderBackend* UIRenderBackend();
// Installs Backend (not owned; null removes it).
void SetUIRenderBackend(TUIRenderBackend* Backend);

}  // namespace tavrel
