// A render backend that draws nothing and records what the controls asked it to draw.
#pragma once

#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "ui/TavrelUIRender.h"

namespace tavrel::test {

// Registers itself as the user-interface render backend for as long as it lives and turns draw
// calls into records, so a test can check what was drawn without a window. Draw calls are appended
// to Calls in the order they arrive, and Summary turns those records into short text lines for
// comparison. Scissor pushes and pops keep a separate stack that the records do not refer to.
class TRecordingBackend : public TUIRenderBackend {
 public:
  struct TCall {
    std::string Kind;  // "rect", "outline", "circle", "circle-outline", "triangle", "triangle-outline"
    TFloatRectangle Rect;
    TVector2 Points[3];
    TTavrelColor Color;
    float LineWidth = 1;
  };
  // Keep one instance alive at a time: the destructor registers null, not the backend that was set
  // before.
  TRecordingBackend() { SetUIRenderBackend(this); }
  ~TRecordingBackend() override { SetUIRenderBackend(nullptr); }

  void RenderControlPrepare(const TRectangle&) override {}
  void DrawRectangle(const TFloatRectangle& R, const TTavrelColor& C) override { Calls.push_back({"rect", R, {}, C}); }
  void DrawRectangleOutline(const TFloatRectangle& R, const TTavrelColor& C, float W) override {
    Calls.push_back({"outline", R, {}, C, W});
  }
  void DrawCircle(const TVector2& M, float RX, float RY, const TTavrelColor& C) override {
    // An ellipse is stored as its bounding box: centre (10, 10) with radii 3 and 2 gives left 7,
    // bottom 8, width 6, height 4.
    Calls.push_back({"circle", TFloatRectangle{M.X - RX, M.Y - RY, 2 * RX, 2 * RY}, {}, C});
  }
  void DrawCircleOutline(const TVector2& M, float RX, float RY, const TTavrelColor& C, float W) override {
    Calls.push_back({"circle-outline", TFloatRectangle{M.X - RX, M.Y - RY, 2 * RX, 2 * RY}, {}, C, W});
  }
  void DrawTriangle(const TVector2& A, const TVector2& B, const TVector2& C, const TTavrelColor& Color, bool Outline,
                    float W) override {
    // The parameter C is the third corner here, so the colour is named Color. W is kept for filled
    // triangles too.
    TCall Call{Outline ? "triangle-outline" : "triangle", TFloatRectangle::Empty(), {A, B, C}, Color, W};
    Calls.push_back(Call);
  }
  void PushScissor(const TRectangle& R) override { Scissors.push_back(R); }
  // A pop without a matching push is ignored.
  void PopScissor() override {
    if (!Scissors.empty()) Scissors.pop_back();
  }
  // Reports no scissor whatever the stack holds, and leaves the argument untouched.
  bool FinalScissor(TRectangle&) const override { return false; }
  void ClearColor(const TTavrelColor&) override {}

  // "kind L B W H" per call, rectangles rounded to 2 decimals.
  std::vector<std::string> Summary() const {
    std::vector<std::string> S;
    // The prefix test catches both triangle kinds, which print three points because their Rect is
    // empty.
    for (const TCall& C : Calls) {
      if (C.Kind.rfind("triangle", 0) == 0)
        S.push_back(Format("%s %g,%g %g,%g %g,%g", C.Kind, C.Points[0].X, C.Points[0].Y, C.Points[1].X,
                           C.Points[1].Y, C.Points[2].X, C.Points[2].Y));
      else
        S.push_back(Format("%s %g %g %g %g", C.Kind, C.Rect.Left, C.Rect.Bottom, C.Rect.Width, C.Rect.Height));
    }
    return S;
  }
  std::vector<TCall> Calls;
  std::vector<TRectangle> Scissors;
};

}  // namespace tavrel::test
