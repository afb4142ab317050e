// A panel of the standard controls (buttons, labels, checkboxes, sliders, edits, shapes, a
// themed window with a scroll view) drawn by the container, beside a bare peer that replays what
// one frame of the panel drew - the same filled rectangles and figures, the same image quads
// (nine-slice pieces included) and the same glyph quads, each group with its colour - straight
// through the GL base, with the 2D state set once.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "files/TavrelComponentSerialize.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIRender.h"
#include "ui/UIDemoPanel.h"

namespace {

using namespace tavrel;

// Draws a demo panel through the container and compares that with replaying its recorded drawing
// calls. Record() renders one frame with two hooks in place: a backend wrapper notes rectangles
// and figures, and an image observer notes image draws. Both append to the list in Ops(), so it
// keeps the order in which the frame drew. The context must be open before Panel() is first
// called, because building the panel renders a frame, and main frees the panel before closing the
// context.
constexpr int W = 480, H = 400;

class TBenchContainer : public TTavrelContainer {
 public:
  TBenchContainer() : TTavrelContainer(nullptr) {}
  int32_t Width() const override { return W; }
  int32_t Height() const override { return H; }
};

std::unique_ptr<TGLContextEGL>& ContextHolder() {
  static std::unique_ptr<TGLContextEGL> C;
  return C;
}

// Does nothing once a context exists, so each benchmark can call it first.
void OpenContext() {
  auto& C = ContextHolder();
  if (C) return;
  C = std::make_unique<TGLContextEGL>();
  C->Width = W;
  C->Height = H;
  C->Open();
}

// One recorded drawing operation of a frame.
struct TOp {
  enum TKind { okRect, okOutline, okCircle, okCircleOutline, okTriangle, okTriangleOutline, okImage } Kind;
  TFloatRectangle Rect{};
  TVector2 P[3]{};
  float LineWidth = 1;
  TTavrelColor Color{};
  // Not owned. The image has to stay alive as long as the operation is replayed, which holds while
  // the panel exists.
  TDrawableImage* Image = nullptr;
  std::vector<TFloatRectangle> Screen{}, Source{};
};

std::vector<TOp>& Ops() {
  static std::vector<TOp> O;
  return O;
}

// Copies both arrays, because the pointers belong to the caller. The colour is stored with each
// operation since one image may be drawn in several colours.
void ObserveDraw(TDrawableImage* Image, const TFloatRectangle* Screen, const TFloatRectangle* Source, int32_t Count) {
  TOp Op{TOp::okImage};
  Op.Image = Image;
  Op.Color = Image->Color();
  Op.Screen.assign(Screen, Screen + Count);
  Op.Source.assign(Source, Source + Count);
  Ops().push_back(std::move(Op));
}

// Forwards to the GL backend and records the rectangles and figures.
class TRecordingForward : public TUIRenderBackend {
 public:
  explicit TRecordingForward(TUIRenderBackend* Target) : T(Target) {}
  void RenderControlPrepare(const TRectangle& R) override { T->RenderControlPrepare(R); }
  void DrawRectangle(const TFloatRectangle& R, const TTavrelColor& C) override {
    Ops().push_back({TOp::okRect, R, {}, 1, C});
    T->DrawRectangle(R, C);
  }
  void DrawRectangleOutline(const TFloatRectangle& R, const TTavrelColor& C, float LW) override {
    Ops().push_back({TOp::okOutline, R, {}, LW, C});
    T->DrawRectangleOutline(R, C, LW);
  }
  void DrawCircle(const TVector2& M, float RX, float RY, const TTavrelColor& C) override {
    Ops().push_back({TOp::okCircle, TFloatRectangle{M.X, M.Y, RX, RY}, {}, 1, C});
    T->DrawCircle(M, RX, RY, C);
  }
  void DrawCircleOutline(const TVector2& M, float RX, float RY, const TTavrelColor& C, float LW) override {
    Ops().push_back({TOp::okCircleOutline, TFloatRectangle{M.X, M.Y, RX, RY}, {}, LW, C});
    T->DrawCircleOutline(M, RX, RY, C, LW);
  }
  void DrawTriangle(const TVector2& A, const TVector2& B, const TVector2& C, const TTavrelColor& Color, bool Outline,
                    float LW) override {
    Ops().push_back({Outline ? TOp::okTriangleOutline : TOp::okTriangle, {}, {A, B, C}, LW, Color});
    T->DrawTriangle(A, B, C, Color, Outline, LW);
  }
  void PushScissor(const TRectangle& R) override { T->PushScissor(R); }
  void PopScissor() override { T->PopScissor(); }
  bool FinalScissor(TRectangle& R) const override { return T->FinalScissor(R); }
  void ClearColor(const TTavrelColor& C) override { T->ClearColor(C); }

 private:
  // Not owned; it must outlive this wrapper.
  TUIRenderBackend* T;
};

struct TPanel {
  TComponent Owner{nullptr};
  TBenchContainer Container;
  // Registration comes before the panel is built, and the first update and render run here so that
  // their one-time work stays out of the timed loops.
  TPanel() {
    RegisterComponentSerialize();
    RegisterUIControls();
    Container.BackgroundEnable = false;
    Container.Controls().InsertFront(test::BuildDemoPanel(&Owner));
    Container.EventUpdate();
    Container.EventBeforeRender();
    Container.EventRender();  // builds the fonts' atlases and uploads the images
  }
  // Runs before any member is destroyed, so the container lets go of the controls while Owner,
  // declared before it, still holds them.
  ~TPanel() { Container.Controls().Clear(); }
};

TPanel& Panel() {
  static TPanel* P = new TPanel;  // freed before the context closes, in main
  return *P;
}

// Both benchmarks call this, but a filled list returns at once, so they share one recording and
// its operation count.
void Record() {
  if (!Ops().empty()) return;
  TPanel& P = Panel();
  // Takes the current backend before the next line replaces it; taken afterwards, the wrapper
  // would forward to itself.
  TRecordingForward Forward(UIRenderBackend());
  SetUIRenderBackend(&Forward);
  TDrawableImage::SetDrawObserver(&ObserveDraw);
  P.Container.EventRender();
  // Both hooks are removed before Forward goes out of scope, so the backend setting doesn't point
  // at a dead object and the timed frames add nothing to Ops().
  TDrawableImage::SetDrawObserver(nullptr);
  SetUIRenderBackend(nullptr);
}

void BM_DemoPanel(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  OpenContext();
  TPanel& P = Panel();
  Record();
  for (auto _ : State) {
    // No EventUpdate here: the timed part is preparing and drawing the frame.
    P.Container.EventBeforeRender();
    P.Container.EventRender();
    glFinish();
  }
  State.counters["ops"] = static_cast<double>(Ops().size());
}
BENCHMARK(BM_DemoPanel)->Unit(benchmark::kMicrosecond);

void BM_RawReplay(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  OpenContext();
  Panel();
  Record();
  for (auto _ : State) {
    // State is set once per frame, ahead of the operations, with the projection matching the
    // container's size in pixels.
    RenderContext()->SetDepthTest(false);
    RenderContext()->SetViewport(TRectangle{0, 0, W, H});
    OrthoProjection(TFloatRectangle{0, 0, float(W), float(H)}, -1, 1);
    for (TOp& Op : Ops()) {
      switch (Op.Kind) {
        case TOp::okRect: DrawRectangle(Op.Rect, Op.Color); break;
        case TOp::okOutline: DrawRectangleOutline(Op.Rect, Op.Color, Op.LineWidth); break;
        case TOp::okCircle: DrawCircle({Op.Rect.Left, Op.Rect.Bottom}, Op.Rect.Width, Op.Rect.Height, Op.Color); break;
        case TOp::okCircleOutline:
          DrawCircleOutline({Op.Rect.Left, Op.Rect.Bottom}, Op.Rect.Width, Op.Rect.Height, Op.Color, Op.LineWidth);
          break;
        case TOp::okTriangle: DrawPrimitive2D(pmTriangles, Op.P, 3, Op.Color); break;
        case TOp::okTriangleOutline:
          // A line loop joins the last corner back to the first, so three points give a closed
          // outline.
          DrawPrimitive2D(pmLineLoop, Op.P, 3, Op.Color, bsSrcAlpha, bdOneMinusSrcAlpha, false, Op.LineWidth);
          break;
        case TOp::okImage:
          // The colour belongs to the image object, so it is put back before each draw; otherwise
          // an image used twice would keep the colour of its latest use.
          Op.Image->SetColor(Op.Color);
          // Screen[i] is paired with Source[i], and both vectors were filled with the same count.
          Op.Image->DrawNoBatch(Op.Screen.data(), Op.Source.data(), static_cast<int32_t>(Op.Screen.size()));
          break;
      }
    }
    glFinish();
  }
  State.counters["ops"] = static_cast<double>(Ops().size());
}
BENCHMARK(BM_RawReplay)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (auto& C = ContextHolder()) {
    // The panel goes while the context is still open, so whatever GL objects it holds can be
    // released. Panel() returns a reference to a heap object, which is why its address is deleted.
    delete &Panel();
    C->Close();
    C.reset();
  }
  return 0;
}
