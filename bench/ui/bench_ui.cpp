// The user interface: loading a design of 10,000 controls beside parsing its JSON alone, and
// drawing 1,000 controls a frame beside raw GL quads of the same rectangles.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/TavrelComponentSerialize.h"
#include "files/TavrelInternalDesignJson.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"

namespace {

using namespace tavrel;

// Times loading a generated design against parsing the same text, and drawing a grid of controls
// against drawing its rectangles directly. The design text is built once and shared by the loading
// benchmarks, which fetch it before their timed loops. The drawing benchmarks share one GL
// context, opened by the first that needs it and closed in main. Both take their squares from
// RectOf, so they cover the same pixels.
constexpr int Panels = 100, ControlsPerPanel = 99;  // with the root: 10,000 controls

// The static is initialised on the first call, which also does the registrations; later calls
// return the same string.
const std::string& DesignText() {
  static const std::string Text = [] {
    RegisterComponentSerialize();
    RegisterUIControls();
    // Owns the controls built below. The text is produced in the return statement, before Owner is
    // destroyed along with them.
    TComponent Owner(nullptr);
    auto* Root = new TTavrelUserInterface(&Owner);
    Root->SetName("Root");
    Root->SetFullSize(true);
    for (int P = 0; P < Panels; ++P) {
      auto* Panel = new TTavrelUserInterface(&Owner);
      Panel->SetName("Panel" + std::to_string(P));
      Panel->SetWidth(800);
      Panel->SetHeight(30);
      Panel->SetTranslation({0, static_cast<float>(P) * 30});
      Root->InsertFront(Panel);
      for (int B = 0; B < ControlsPerPanel; ++B) {
        auto* C = new TTavrelUserInterface(&Owner);
        // Numbers run on across panels: panel 2, control 5 is Control203.
        C->SetName("Control" + std::to_string(P * ControlsPerPanel + B));
        // The last control in a row starts at 98 * 8 = 784 and ends at 791, inside the panel's
        // width of 800.
        C->SetTranslation({static_cast<float>(B) * 8, 2});
        C->SetWidth(7);
        C->SetHeight(26);
        // The two conditions give the controls different sets of changed properties, so the design
        // isn't one control repeated. Control 15 of a panel meets both, control 1 neither.
        if (B % 3 == 0) C->SetHorizontalAnchorSelf(hpMiddle);
        if (B % 5 == 0) C->SetBorderColor({1, 0, 0, 1});
        Panel->InsertFront(C);
      }
    }
    return ComponentToDesignText(Root);
  }();
  return Text;
}

double SecondsOf(const std::function<void()>& F) {
  const auto Start = std::chrono::steady_clock::now();
  F();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Takes the middle of seven sorted samples, T[3], so one slow run doesn't shift the result. The
// caller has already built the design text, so no sample includes generating it.
double MedianParseSeconds() {
  std::vector<double> T;
  for (int I = 0; I < 7; ++I)
    T.push_back(SecondsOf([] { benchmark::DoNotOptimize(ParseDesignJson(DesignText())); }));
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

void BM_ParseJsonOnly(benchmark::State& State) {
  const std::string& Text = DesignText();
  for (auto _ : State) benchmark::DoNotOptimize(ParseDesignJson(Text));
}
BENCHMARK(BM_ParseJsonOnly)->Unit(benchmark::kMillisecond);

void BM_LoadControlsDesign(benchmark::State& State) {
  const std::string& Text = DesignText();
  const double Parse = MedianParseSeconds();
  double Total = 0;
  int Count = 0;
  for (auto _ : State) {
    // A fresh owner for each load lets the loaded design be freed as a whole before the next one.
    auto Owner = std::make_unique<TComponent>(nullptr);
    Total += SecondsOf([&] { benchmark::DoNotOptimize(LoadDesignFromString(Text, Owner.get())); });
    ++Count;
    // Freeing the design is kept out of the benchmark's own time. Total doesn't contain it either,
    // since SecondsOf wraps the load alone.
    State.PauseTiming();
    Owner.reset();
    State.ResumeTiming();
  }
  // Mean load time over median parse time: a 30 ms load against a 10 ms parse reports 3.
  State.counters["load/parse"] = (Total / Count) / Parse;
}
BENCHMARK(BM_LoadControlsDesign)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Drawing

class TBenchContainer : public TTavrelContainer {
 public:
  TBenchContainer() : TTavrelContainer(nullptr) {}
  int32_t Width() const override { return 512; }
  int32_t Height() const override { return 512; }
};

// Separate from Context() so that main can look for a context without opening one.
std::unique_ptr<TGLContextEGL>& ContextHolder() {
  static std::unique_ptr<TGLContextEGL> C;
  return C;
}

TGLContextEGL* Context() {
  auto& C = ContextHolder();
  if (!C) {
    C = std::make_unique<TGLContextEGL>();
    // The size is set before Open() and matches the container's 512 x 512.
    C->Width = 512;
    C->Height = 512;
    C->Open();
  }
  return C.get();
}

constexpr int DrawnControls = 1000;

// Lays the squares in rows of 40 with a step of 12. I = 85 is column 5, row 2, so it starts at
// (60, 24). The last, 999, ends at (478, 298), inside the 512 x 512 viewport.
TFloatRectangle RectOf(int I) {
  return {static_cast<float>((I % 40) * 12), static_cast<float>((I / 40) * 12), 10, 10};
}

// Each control a filled 10 x 10 square (its border strips cover it whole).
void BM_UIFrame(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  Context();
  TBenchContainer Container;
  Container.BackgroundEnable = false;
  std::vector<std::unique_ptr<TTavrelUserInterface>> Controls;
  for (int I = 0; I < DrawnControls; ++I) {
    auto C = std::make_unique<TTavrelUserInterface>(nullptr);
    const TFloatRectangle R = RectOf(I);
    C->SetTranslation({R.Left, R.Bottom});
    C->SetWidth(10);
    C->SetHeight(10);
    C->Border()->SetAllSides(5);
    C->SetBorderColor({0, 1, 0, 1});
    Container.Controls().InsertFront(C.get());
    Controls.push_back(std::move(C));
  }
  for (auto _ : State) {
    Container.EventRender();
    // Waits until the GL commands have completed, so the drawing itself counts in the iteration
    // and not just its submission.
    glFinish();
  }
}
BENCHMARK(BM_UIFrame)->Unit(benchmark::kMillisecond);

// The same squares as the same border strips (the non-empty ones) through the GL base's
// rectangle drawing, with the 2D state set once.
void BM_RawQuads(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  Context();
  for (auto _ : State) {
    RenderContext()->SetViewport(TRectangle{0, 0, 512, 512});
    OrthoProjection(TFloatRectangle{0, 0, 512, 512});
    for (int I = 0; I < DrawnControls; ++I) {
      const TFloatRectangle R = RectOf(I);
      // Taking 5 from the top and 5 from the bottom of a 10-high square leaves no height, so the
      // side strips are skipped and two strips are drawn for each square.
      const TFloatRectangle M = R.RemoveTop(5).RemoveBottom(5);
      for (const TFloatRectangle& Strip : {R.TopPart(5), R.BottomPart(5), M.RightPart(5), M.LeftPart(5)})
        if (Strip.Width > 0 && Strip.Height > 0) DrawRectangle(Strip, {0, 1, 0, 1});
    }
    glFinish();
  }
}
BENCHMARK(BM_RawQuads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The context closes before the process's static objects go.
  if (auto& C = ContextHolder()) {
    C->Close();
    C.reset();
  }
  return 0;
}
