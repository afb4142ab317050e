// Entering the team set-up and drawing its first frame (the view's start with the whole screen
// built in the era's colours, the team's member panel, doll, catalogue and details, one update
// and the window's render), beside a bare view that makes one plain label per text of the same
// screen and draws it. The game starts on the headless window platform with the game's data; the
// team is made once and kept, as when the player comes back from the menu. Both end with glFinish.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelParameters.h"
#include "bench/BenchGameData.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameMapGen.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewSetup.h"
#include "glbase/TavrelGLContextEGL.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIView.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformHeadless.h"

namespace {

using namespace tavrel;
using namespace quillan;

void CollectTexts(const TTavrelUserInterface* C, std::vector<std::string>& Out) {
  if (!C->Exists()) return;
  if (const auto* L = dynamic_cast<const TTavrelLabel*>(C); L && !L->Caption().empty()) Out.push_back(L->Caption());
  if (const auto* B = dynamic_cast<const TTavrelButton*>(C); B && !B->Caption().empty()) Out.push_back(B->Caption());
  for (const TTavrelUserInterface* Child : *C) CollectTexts(Child, Out);
}

// The set-up's texts as plain labels in rows, rebuilt at every start.
class TBareView : public TTavrelView {
 public:
  explicit TBareView(TComponent* Owner) : TTavrelView(Owner) {}
  std::vector<std::string> Texts;

 protected:
  void Start() override {
    float Y = 10;
    float X = 10;
    for (const std::string& T : Texts) {
      auto* L = new TTavrelLabel(GetFreeAtStop());
      L->SetCaption(T);
      L->SetFontSize(14);
      L->AnchorHorizontal(hpLeft, X);
      L->AnchorVertical(vpTop, -Y);
      InsertFront(L);
      X += 200;
      if (X > 1400) {
        X = 10;
        Y += 20;
      }
    }
  }
};

struct TGame {
  bool Ok = false;
  TTavrelWindow* Window = nullptr;
  std::unique_ptr<TComponent> Owner;
  TBareView* Bare = nullptr;

  TGame() {
    if (!HeadlessGLAvailable()) return;
    RegisterUIControls();
    SetWindowPlatform(std::make_unique<TWindowPlatformHeadless>());
    ApplicationDataOverride = FilenameToFileUrl(quillan::bench::GameDataFolder("bench-views-setup") + "/");
    SetGameRandomSeed(7);
    Window = &CreateMainWindow();
    StartupUnitInit();
    Window->Open();
    TTavrelContainer& C = Window->Container();
    C.SetView(ViewSetup);
    Window->UpdateFrame();
    Window->RenderFrame();
    Owner = std::make_unique<TComponent>(nullptr);
    Bare = new TBareView(Owner.get());
    CollectTexts(ViewSetup, Bare->Texts);
    Ok = C.FrontView() == ViewSetup && !Bare->Texts.empty();
  }
};

TGame* Game() {
  static TGame* G = new TGame();
  return G;
}

void Enter(TGame& G, TTavrelView* View) {
  TTavrelContainer& C = G.Window->Container();
  C.SetView(nullptr);
  C.SetView(View);
  G.Window->UpdateFrame();
  G.Window->RenderFrame();
  glFinish();
}

void BM_SetupEnterAndFirstFrame(benchmark::State& State) {
  TGame* G = Game();
  if (!G->Ok) {
    State.SkipWithError("No headless OpenGL or no set-up view");
    return;
  }
  for (auto _ : State) Enter(*G, ViewSetup);
}
BENCHMARK(BM_SetupEnterAndFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareLabelsEnterAndFirstFrame(benchmark::State& State) {
  TGame* G = Game();
  if (!G->Ok) {
    State.SkipWithError("No headless OpenGL or no set-up view");
    return;
  }
  State.counters["labels"] = static_cast<double>(G->Bare->Texts.size());
  for (auto _ : State) Enter(*G, G->Bare);
}
BENCHMARK(BM_BareLabelsEnterAndFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// The game ends before the process does: the window closes while the engine's state still exists.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinalizeStartup();
  ApplicationFinalize();
  return 0;
}
