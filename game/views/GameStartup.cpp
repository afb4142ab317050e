#include "game/views/GameStartup.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelComponents.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelTimeUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameGrid.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameDemo.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewLab.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameViewMenu.h"
#include "game/views/GameViewSetup.h"
#include "window/TavrelWindow.h"

namespace quillan {

using namespace tavrel;

namespace {

// The clock of QUILLAN_FRAME_STEP: it stands still within a frame and moves on by the step when
// the next frame begins.
TTimerValue StepClockTicks = 1;
TTimerValue StepClockTicksPerFrame = 0;
TTimerValue ReadStepClock() { return StepClockTicks; }

// The main window; with a fixed frame step, every frame first moves the clock on.
class TQuillanWindow : public TTavrelWindow {
 public:
  void UpdateFrame() override {
    StepClockTicks += StepClockTicksPerFrame;
    TTavrelWindow::UpdateFrame();
  }
};

struct TStartupState {
  std::unique_ptr<TTavrelWindow> MainWindow;
  // Owns the four views (the process keeps them until the end).
  std::unique_ptr<TComponent> ViewsOwner;
};

TStartupState& Startup() {
  static TStartupState State;
  return State;
}

// "--gen-size WxH": the sizes that the menu offers, 16 .. 120 columns by 12 .. 90 rows.
constexpr int32_t GenMinWidth = 16, GenMaxWidth = 120, GenMinHeight = 12, GenMaxHeight = 90;

}  // namespace

void ApplyGenSizeOption(TMapGenParams& Params) {
  std::string Size;
  if (!OptionValue("--gen-size", Size)) return;
  const size_t X = Size.find('x');
  if (X == std::string::npos) return;
  int32_t W = 0, H = 0;
  if (!TryStrToInt(Size.substr(0, X), W)) W = 28;
  if (!TryStrToInt(Size.substr(X + 1, 10), H)) H = 18;
  Params.Width = std::clamp(W, GenMinWidth, GenMaxWidth);
  Params.Height = std::clamp(H, GenMinHeight, GenMaxHeight);
}

namespace {

// The battle view's automation that ends the run by itself (a demo only when it presses Ctrl+Q).
constexpr const char* BattleAutomationOptions[] = {"--screenshot-loading", "--screenshot-result", "--record",
                                                   "--bench", "--dump-save"};

void GenerateStartMap() {
  ResetStartOptions();
  TStartOptions& O = StartOptions();
  std::string Text;
  if (OptionValue("--gen-seed", Text)) {
    int64_t Seed = 0;
    if (!TryStrToInt64(Text, Seed) || Seed < 0 || Seed > 0xFFFFFFFFll) Seed = 0;
    O.GenParams.Seed = static_cast<int32_t>(static_cast<uint32_t>(Seed));
  }
  ApplyGenSizeOption(O.GenParams);
  O.GeneratedMap = std::make_unique<TTavrelStringList>();
  O.MapSeed = GenerateMap(O.GenParams, *O.GeneratedMap);
  if (OptionPresent("--dump-map")) {
    for (int32_t I = 0; I < O.GeneratedMap->Count(); ++I) std::cout << (*O.GeneratedMap)[I] << '\n';
    std::cout.flush();
  }
}

TTavrelView* FirstView() {
  for (const char* Name : {"--map", "--load", "--screenshot"}) {
    std::string Unused;
    if (OptionValue(Name, Unused)) return ViewMain;
  }
  if (OptionPresent("--gen")) return ViewMain;
  std::string Unused;
  if (OptionValue("--screenshot-setup", Unused)) return ViewSetup;
  if (OptionPresent("--lab") || OptionValue("--screenshot-lab", Unused)) return ViewLab;
  // The battle view's other automation ends the run in a battle: in the menu it would wait for a
  // player who never comes (for ever without a display).
  for (const char* Name : BattleAutomationOptions)
    if (OptionValue(Name, Unused)) return ViewMain;
  if (OptionValue("--demo", Unused)) return ViewMain;
  return ViewMenu;
}

}  // namespace

TTavrelWindow& CreateMainWindow() {
  TStartupState& S = Startup();
  S.MainWindow = std::make_unique<TQuillanWindow>();
  Application().SetMainWindow(S.MainWindow.get());
  S.MainWindow->SetWidth(Application().ScreenWidth() * 3 / 4);
  S.MainWindow->SetHeight(Application().ScreenHeight() * 3 / 4);
  return *S.MainWindow;
}

std::string ConfigFolderProblem(const std::string& Folder) {
  // The nearest of the folder and the folders above it that exists: a plain file there is what
  // keeps the folder from being made.
  std::string Blocking, Path = WithoutTrailingPathDelimiter(Folder);
  for (int32_t Depth = 0; Depth < 64 && !Path.empty(); ++Depth) {
    TUrlExistence Exists = uxUnknown;
    try {
      Exists = UriExists(FilenameToFileUrl(Path));
    } catch (const std::exception&) {
    }
    if (Exists == uxFile) Blocking = Path;
    if (Exists != uxMissing) break;
    const std::string Parent = WithoutTrailingPathDelimiter(Path.substr(0, Path.size() - BareFileName(Path).size()));
    if (Parent.size() >= Path.size()) break;
    Path = Parent;
  }
  const std::string What = Blocking.empty() ? std::string() : ": „" + Blocking + "“ je soubor, ne složka";
  return "Složku nastavení „" + Folder + "“ nelze vytvořit" + What +
         ". Quillan do ní ukládá svůj záznam a uložené hry.";
}

namespace {

// The name in the double quotes of an engine message ("Cannot create log file "…""), or empty.
std::string QuotedName(const std::string& Message) {
  const size_t Open = Message.find('"'), Close = Message.rfind('"');
  return Open == std::string::npos || Close <= Open ? std::string() : Message.substr(Open + 1, Close - Open - 1);
}

}  // namespace

void StartGameLog() {
  try {
    LogStart();
  } catch (const Exception& E) {
    // The log's own message names the folder: "Cannot create directory for config file: "…"".
    const std::string Folder = QuotedName(E.Message());
    if (E.Message().rfind("Cannot create directory for config file", 0) != 0 || Folder.empty()) throw;
    throw EShortErrorMessage(ConfigFolderProblem(Folder));
  }
  if (LogInitialized() || LogRingCount() == 0) return;
  // The log file could not be made: the log's warning, which names it, waits in its ring.
  std::string File = QuotedName(LogRingLine(0));
  if (File.empty()) File = LogFileName();
  ShowWarning("Záznam hry nelze zapsat do souboru „" + File + "“; hra poběží bez záznamu.");
}

void StartupUnitInit() {
  LogStart();
  SetApplicationName("quillan");
  Application().OnInitialize = &ApplicationInitialize;
}

void ApplicationInitialize() {
  DisablePowerThrottling();
  RequestTimerResolution();
  std::string Text;
  if (OptionValue("--limit-fps", Text)) {
    float Fps = 0;
    if (TryStrToSingleWithDot(Text, Fps)) ApplicationProperties()->SetFrameRateLimit(Fps);
  }
  TTavrelWindow* Window = Application().MainWindow();
  if (!Window) throw Exception("The game needs its main window before it initialises");
  Window->Container().LoadSettings("tavrel-data:/TavrelSettings.xml");

  TStartupState& S = Startup();
  S.ViewsOwner = std::make_unique<TComponent>(nullptr);
  ViewMain = new TViewMain(S.ViewsOwner.get());
  ViewMenu = new TViewMenu(S.ViewsOwner.get());
  ViewSetup = new TViewSetup(S.ViewsOwner.get());
  ViewLab = new TViewLab(S.ViewsOwner.get());

  if (!DorvekDB()) SetDorvekDB(std::make_unique<TDorvekDB>());
  DorvekDB()->Load("tavrel-data:/dorvek/");

  QuitHook = [] { Application().Terminate(); };
  ScreenshotHook = [](const std::string& FileName) {
    if (TTavrelWindow* W = Application().MainWindow()) W->SaveScreen(FileName);
  };

  if (OptionPresent("--gen")) GenerateStartMap();
  if (OptionValue("--era", Text)) StartOptions().Era = EraIndex(Text);
  Window->Container().SetView(FirstView());
}

void FinalizeStartup() {
  TStartupState& S = Startup();
  QuitHook = nullptr;
  ScreenshotHook = nullptr;
  if (S.MainWindow && Application().MainWindow() == S.MainWindow.get()) Application().SetMainWindow(nullptr);
  S.MainWindow.reset();
  ViewMain = nullptr;
  ViewMenu = ViewSetup = ViewLab = nullptr;
  S.ViewsOwner.reset();
  if (Application().OnInitialize) Application().OnInitialize = nullptr;
  FinalizeStartOptions();
}

bool RunEndsByItself() {
  std::string Value;
  for (const char* Name : {"--screenshot", "--screenshot-setup", "--screenshot-lab", "--screenshot-menu"})
    if (OptionValue(Name, Value)) return true;
  for (const char* Name : BattleAutomationOptions)
    if (OptionValue(Name, Value)) return true;
  // A demo ends the run only when its script presses Ctrl+Q.
  if (OptionValue("--demo", Value)) {
    try {
      for (const TDemoStep& Step : ParseDemoScript(ReadUrlToString(Value)))
        if (Step.Do == "key" && LowerCase(Step.Key) == "ctrl+q") return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  return false;
}

std::string MapReadProblem(const std::string& Url, const std::exception& Error) {
  TUrlExistence Exists = uxMissing;
  try {
    Exists = UriExists(Url);
  } catch (const std::exception&) {
  }
  if (Exists == uxMissing || Exists == uxDirectory)
    return Format("Mapu „%s“ nelze načíst: %s (--map čeká cestu k souboru mapy, třeba data/maps/map02.txt).", Url,
                  Exists == uxDirectory ? "je to složka, ne soubor" : "soubor neexistuje");
  return Format("Mapu „%s“ nelze načíst: %s", Url, Error.what());
}

void CheckBattleMap(const TGridMap& Map) {
  if (Map.Cells.empty()) throw EGridMapError("soubor neobsahuje žádné pole mapy (je prázdný, nebo má jen komentáře).");
}

std::string StartMapProblem() {
  const TParameters& P = Parameters();
  std::string Url;
  for (int32_t I = 1; I < P.Count() - 1; ++I)
    if (P[I] == "--map") Url = P[I + 1];
  if (Url.empty()) return std::string();
  try {
    TTavrelStringList Lines;
    Lines.SetText(ReadUrlToString(Url));
    TGridMap Map;
    Map.LoadFromLines(Lines);
    CheckBattleMap(Map);
  } catch (const std::exception& E) {
    return MapReadProblem(Url, E);
  }
  return std::string();
}

void ApplyTestEnvironment() {
  if (const char* Seed = std::getenv("QUILLAN_RANDOM_SEED"); Seed && *Seed) {
    int64_t V = 0;
    if (TryStrToInt64(Seed, V)) SetGameRandomSeed(static_cast<uint32_t>(V));
  }
  StepClockTicksPerFrame = 0;
  if (const char* Step = std::getenv("QUILLAN_FRAME_STEP"); Step && *Step) {
    double Seconds = 0;
    if (TryStrToFloatWithDot(Step, Seconds) && Seconds > 0) {
      StepClockTicksPerFrame = static_cast<TTimerValue>(Seconds * static_cast<double>(TimerFrequency()));
      SetTimerSource(&ReadStepClock);
    }
  }
}

}  // namespace quillan
