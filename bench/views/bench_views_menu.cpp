// The game's start up to the menu's first frame: the main window opening with its headless
// context, the engine settings, the four views, the rules database, the menu's screen, one update
// and one drawing; beside a bare program opening the same window and drawing the menu's texts as
// plain labels in one column. Both end with glFinish and close the window again. The game's own
// data folder serves the settings and the rules.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "base/TavrelComponents.h"
#include "bench/BenchGameData.h"
#include "files/TavrelUriUtils.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMenu.h"
#include "glbase/TavrelGLContextEGL.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

namespace {

using namespace tavrel;
using namespace quillan;

// Every text of the menu's screen, in the menu's font sizes.
struct TMenuBenchText {
  const char* Text;
  float Size;
};
const TMenuBenchText MenuBenchTexts[] = {
    {"Quillan", 48},
    {"Náhodná mapa: nastav velikost a počty jednotek. Členové týmu začínají vedle sebe, pozice týmů jsou náhodné.", 18},
    {"Šířka mapy", 22}, {"Výška mapy", 22}, {"Jednotek hráče (modří)", 22}, {"Nepřátel (červení, AI)", 22},
    {"Zvěř (stádo)", 22}, {"Šelmy (vlci)", 22}, {"Stráž (hlídka)", 22}, {"Civilisté", 22},
    {"Střechy budov (2. patro se schody)", 22}, {"Semínko (0 = náhodné)", 22}, {"Éra (pravidla Dorvek)", 22},
    {"Fantasy", 22}, {"Středověk", 22}, {"Moderna", 22}, {"Sci-fi", 22}, {"Sestavit tým a vyzbrojit", 24},
    {"Nová hra - náhodná mapa (postavy náhodně)", 24}, {"Hrát ruční mapu 02", 24}, {"Zkušebna postav", 24},
    {"Načíst uloženou hru", 24}, {"Konec", 24}, {"Ve hře: Ctrl+S uloží, Ctrl+L načte, F10 zpět do menu", 18}};

bool MenuBenchReady() {
  static const bool Ready = [] {
    if (!HeadlessGLAvailable()) return false;
    RegisterUIControls();
    auto Platform = std::make_unique<TWindowPlatformFake>();
    Platform->UseHeadlessGL = true;
    SetWindowPlatform(std::move(Platform));
    ApplicationDataOverride = FilenameToFileUrl(quillan::bench::GameDataFolder("bench-views-menu") + "/");
    return true;
  }();
  return Ready;
}

void BM_GameStartToMenuFrame(benchmark::State& State) {
  if (!MenuBenchReady()) {
    State.SkipWithError("No headless OpenGL");
    return;
  }
  for (auto _ : State) {
    TTavrelWindow& W = CreateMainWindow();
    StartupUnitInit();
    W.Open();
    if (W.Container().FrontView() != ViewMenu) {
      State.SkipWithError("The menu did not come first");
      break;
    }
    W.UpdateFrame();
    W.RenderFrame();
    glFinish();
    W.Close(false);
    FinalizeStartup();
    // The database is the program's: the next start loads it again.
    SetDorvekDB(nullptr);
    ApplicationFinalize();
  }
}
BENCHMARK(BM_GameStartToMenuFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BareWindowWithMenuTexts(benchmark::State& State) {
  if (!MenuBenchReady()) {
    State.SkipWithError("No headless OpenGL");
    return;
  }
  for (auto _ : State) {
    TTavrelWindow W;
    W.SetWidth(1440);
    W.SetHeight(810);
    W.Open();
    TComponent Owner(nullptr);
    auto* Column = new TTavrelVerticalGroup(&Owner);
    Column->SetSpacing(12);
    Column->AnchorHorizontal(hpMiddle);
    Column->AnchorVertical(vpMiddle);
    for (const TMenuBenchText& T : MenuBenchTexts) {
      auto* L = new TTavrelLabel(&Owner);
      L->SetCaption(T.Text);
      L->SetFontSize(T.Size);
      Column->InsertFront(L);
    }
    W.Container().Controls().InsertFront(Column);
    W.UpdateFrame();
    W.RenderFrame();
    glFinish();
    W.Container().Controls().Remove(Column);
    W.Close(false);
    ApplicationFinalize();
  }
}
BENCHMARK(BM_BareWindowWithMenuTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
