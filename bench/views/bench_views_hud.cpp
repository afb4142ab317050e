// One frame of the battle HUD over a small battle with a rifleman selected and a coloured log:
// the hover hint over a button, a refresh in which nothing changed and the drawing of the whole
// overlay, beside the bare drawing of the same control tree, on the headless context.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "files/TavrelUriUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/views/GameHud.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"

namespace {

using namespace quillan;
using namespace tavrel;

// The context, the container and the HUD's Resize all take this one size, so the layout fills
// exactly the surface being drawn.
constexpr int W = 1600, H = 900;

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

// Makes the context on the first call and returns at once on later ones, so both benchmarks draw
// through the same one. The size is set before Open.
void OpenContext() {
  auto& C = ContextHolder();
  if (C) return;
  C = std::make_unique<TGLContextEGL>();
  C->Width = W;
  C->Height = H;
  C->Open();
}

// A data folder with the log's faces linked from the installed fonts.
std::string MakeDataFolder() {
  // mkdtemp writes the generated name over the six X's, so this has to be a writable array and not
  // a pointer to a literal.
  char Template[] = "/tmp/bench_views_hud_XXXXXX";
  const std::string Dir = ::mkdtemp(Template) ? Template : "/tmp";
  ::mkdir((Dir + "/fonts").c_str(), 0755);
  for (const char* Face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
    (void)::symlink((std::string("/usr/share/fonts/truetype/dejavu/") + Face).c_str(),
                    (Dir + "/fonts/" + Face).c_str());
  return Dir;
}

// Members are destroyed in reverse order: Hud, Driver and Parent go before Container, and Owner,
// which was given the font, goes after it. Keep that order when adding fields.
struct THudScene {
  std::string Dir = MakeDataFolder();
  TComponent Owner{nullptr};
  TBenchContainer Container;
  TTavrelUserInterface Parent{nullptr};
  std::unique_ptr<test::TBattleDriver> Driver;
  std::unique_ptr<THud> Hud;
  TVector2 Pointer;

  THudScene() {
    RegisterUIControls();
    auto* Font = new TTavrelFont(&Owner);
    Font->SetOptimalSize(24);
    Font->SetLoadCharacters("ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽáčďéěíňóřšťúůýž°–—·▼✕¼×½→−");
    Font->SetUrl(FilenameToFileUrl("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    Container.SetDefaultFont(Font);
    Container.BackgroundEnable = false;

    ApplicationDataOverride = FilenameToFileUrl(std::string(TAVREL_SOURCE_DIR) + "/data/");
    // Eighteen rows of 28 cells, indexed by row and then column: Rows[14][20] is the cell in row
    // 14, column 20.
    std::vector<std::string> Rows(18, std::string(28, '.'));
    Rows[3][4] = '1';
    Rows[4][6] = '1';
    Rows[14][20] = '2';
    Rows[12][24] = '2';
    Driver = std::make_unique<test::TBattleDriver>(test::HandPlayed(Rows));
    Driver->Fight();
    Driver->Give("Modří 1", "lovecka_puska", 1, SlotRanged);
    Driver->Give("Modří 1", "naboje_762", 20);
    // The battle was built and armed from the source tree's data. From here on, file lookups go to
    // the temporary folder, so this must come before the HUD is made.
    ApplicationDataOverride = FilenameToFileUrl(Dir + "/");

    Parent.SetFullSize(true);
    Container.Controls().InsertFront(&Parent);
    Hud = std::make_unique<THud>(&Owner, &Parent);
    Hud->Resize(W, H);
    // The faces are read: the folder can go.
    for (const char* Face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) ::unlink((Dir + "/fonts/" + Face).c_str());
    ::rmdir((Dir + "/fonts").c_str());
    ::rmdir(Dir.c_str());
    TBattle& B = *Driver->Battle;
    B.SetActionMode(1);
    Hud->UpdateStatus(B, nullptr, 0, 1, false);
    Hud->ShowAimedShotPanel(B, nullptr);
    Hud->ToggleAimPanel();
    // Thirty rounds of three lines make 90 lines. The \x01 escape ends where it does because z is
    // no hex digit; a letter from a to f right after it would be read as part of the number.
    std::string Log;
    for (int I = 0; I < 30; ++I)
      Log += Format("Kolo %d: Modří\r\nJan střílí na Červení 1, zranění %d\r\n\x01zásah trup: zranění %d = 8 + 3 → "
                    "střední\r\n",
                    I, I, I);
    Hud->ShowLogText(Log);
    TFloatRectangle R;
    Container.EventUpdate();
    Container.EventBeforeRender();
    Container.EventRender();  // builds the fonts' atlases and uploads the images
    // The button's rectangle is asked for only after a full update and render. If no such button
    // is found, Pointer keeps its initial value.
    if (Hud->FindButtonRect("shoot", R)) Pointer = R.Center();
    for (int I = 0; I < 4; ++I) Hud->UpdateHoverHint(Pointer, 1);
    Container.EventBeforeRender();
    Container.EventRender();
  }
  // Parent is a member and dies before Container, so the control list is emptied first, and the
  // container lets go of the font before Owner is destroyed.
  ~THudScene() {
    Hud.reset();
    Container.Controls().Clear();
    Container.SetDefaultFont(nullptr);
  }
};

THudScene*& SceneHolder() {
  static THudScene* S = nullptr;
  return S;
}

// Built on the first call and then shared, so repeated runs of a benchmark don't pay for the
// set-up again. The constructor renders, so OpenContext has to come first.
THudScene& Scene() {
  THudScene*& S = SceneHolder();
  if (!S) S = new THudScene;  // freed before the context closes, in main
  return *S;
}

void BM_HudFrame(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  OpenContext();
  THudScene& S = Scene();
  TBattle& B = *S.Driver->Battle;
  for (auto _ : State) {
    S.Hud->UpdateHoverHint(S.Pointer, 1);
    // These arguments repeat the constructor's call; with different ones the loop would time a
    // real change of status.
    S.Hud->UpdateStatus(B, nullptr, 0, 1, false);
    S.Container.EventBeforeRender();
    S.Container.EventRender();
    // Waits until the queued GL work is done, so the time covers the drawing and not just the
    // issuing of commands.
    glFinish();
  }
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

// Draws the same scene without the two HUD calls, so the difference from BM_HudFrame is their cost
// per frame.
void BM_HudTreeBare(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  OpenContext();
  THudScene& S = Scene();
  for (auto _ : State) {
    S.Container.EventBeforeRender();
    S.Container.EventRender();
    glFinish();
  }
}
BENCHMARK(BM_HudTreeBare)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // If the benchmarks were skipped, both holders are still empty: deleting null does nothing and
  // the block below is passed over.
  delete SceneHolder();
  if (auto& C = ContextHolder()) {
    C->Close();
    C.reset();
  }
  return 0;
}
