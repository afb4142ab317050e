// The battle view's automation: the screenshot at the 5th update after loading, the recording of
// frames at 30 per second of game time with "times.txt", the benchmark's presentation switches
// and its end, and the demo's director and host.
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelTimeUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameBench.h"
#include "game/views/GameDemo.h"
#include "game/views/GameHud.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameViewMain.h"
#include "transform/TavrelRootTransform.h"
#include "transform/TavrelTransform.h"
#include "viewport/TavrelViewport.h"

namespace quillan {

using namespace tavrel;

namespace {

constexpr float RecordStep = 1.0f / 30;

// The local folder of a recording given as a path or a file URL; empty for other URLs.
std::string RecordFolderPath(const std::string& Dir) {
  const std::string Protocol = GetUrlProtocol(Dir);
  if (Protocol.empty()) return Dir;
  if (Protocol == "file") return UrlToLocalFilename(Dir);
  return {};
}

}  // namespace

// Step 4 of Update, while the benchmark runs: what it leaves out, now and then the viewport's
// statistics, the frame's time. True once the benchmark has ended.
bool TViewMain::BenchViewStep() {
  if (OptionPresent("--bench-noui"))
    for (TTavrelUserInterface* C : *this)
      if (C != FViewport) C->SetExists(false);
  if (OptionPresent("--bench-noterrain"))
    for (TTavrelTransform* Cell : FCellModels)
      if (Cell) Cell->SetExists(false);
  if (OptionPresent("--bench-nounits") && FBattle)
    for (const auto& U : FBattle->Units)
      if (U->Root()) U->Root()->SetExists(false);
  if (FViewport && TickCount32() % 3000 < 20) LogWrite("Bench", FormatRenderStatistics(FViewport->Statistics()));
  return BenchFrame();
}

// Step 5: the game moves 1/30 s per frame, the world's animations with it, the camera orbits.
float TViewMain::RecordPace(float SecondsPassed) {
  if (SecondsPassed > 0.0001f && FViewport) FViewport->Items()->SetTimeScale(RecordStep / SecondsPassed);
  if (FCamera) FCamera->AddYaw(FRecordOrbit / 30);
  if (FHud) FHud->HideLogPanel();
  return RecordStep;
}

// Step 19: one frame of the recording, then its end after its seconds (or 1.5 s after the demo).
void TViewMain::RecordFrames(float Step) {
  if (std::floor(FRecordTime + Step) > std::floor(FRecordTime))
    LogWrite("Record", Format("čas %d s", static_cast<int32_t>(std::floor(FRecordTime + Step))));
  FRecordTime += Step;
  if (!FRecordTimes) {
    FRecordTimes = std::make_unique<TTavrelStringList>();
    // A folder that is not there yet is made.
    const std::string Folder = RecordFolderPath(FRecordDir);
    std::error_code Error;
    if (!Folder.empty() && !std::filesystem::is_directory(Folder, Error)) {
      std::filesystem::create_directories(Folder, Error);
      if (Error) LogWrite("Record", "Složku " + Folder + " nejde vytvořit: " + Error.message());
    }
  }
  if (FRecordTime >= FRecordSkip) {
    const std::string File = EnsureTrailingSlash(FRecordDir) + Format("f%.5d.bmp", FRecordFrame);
    try {
      RequestScreenshot(File);
    } catch (const std::exception& E) {
      // One line, and the recording ends with the frames it has.
      LogWrite("Record", "Snímek " + File + " nejde zapsat, nahrávání končí: " + E.what());
      FinishRecording();
      RequestQuit();
      return;
    }
    FRecordTimes->Add(Format("%.4f", static_cast<double>(FRecordTime - FRecordSkip)));
    ++FRecordFrame;
  }
  if (FRecordTime >= FRecordSkip + FRecordSeconds || (FRecordStopMark >= 0 && FRecordTime >= FRecordStopMark + 1.5f)) {
    FinishRecording();
    RequestQuit();
  }
}

// "times.txt" beside the frames; the recording is over.
void TViewMain::FinishRecording() {
  if (FRecordTimes) {
    std::string Text;
    for (int32_t I = 0; I < FRecordTimes->Count(); ++I) Text += (*FRecordTimes)[I] + "\n";
    const std::string File = EnsureTrailingSlash(FRecordDir) + "times.txt";
    try {
      WriteStringToUrl(File, Text);
    } catch (const std::exception& E) {
      LogWrite("Record", "Soubor " + File + " nejde zapsat: " + E.what());
    }
    FRecordTimes.reset();
  }
  FRecordDir.clear();
}

// Step 20: the screenshot at the 5th update after loading, then the end.
void TViewMain::ScreenshotCountdown() {
  if (FScreenshotFile.empty()) return;
  if (++FScreenshotFrames != 5) return;
  try {
    RequestScreenshot(FScreenshotFile);
    LogWrite("Screenshot", "Uložen do " + FScreenshotFile);
  } catch (const std::exception& E) {
    LogWrite("Screenshot", "Snímek " + FScreenshotFile + " nejde uložit: " + E.what());
  }
  RequestQuit();
}

// "--demo": the director of the script with the view as its host. A script that cannot be read
// leaves the battle without a demo. A battle rebuilt by the demo's own key goes on with the step
// after it.
void TViewMain::StartDemo() {
  if (FDemoScript.empty()) return;
  int32_t Resume = 0;
  for (const auto& D : FRetiredDemos)
    if (D->Busy()) Resume = D->StepIndex() + 1;
  FDemoHost = std::make_unique<TViewDemoHost>(this);
  try {
    FDemoDirector = std::make_unique<TDemoDirector>(nullptr, this, GetContainer(), FDemoHost.get(), FDemoScript);
    FDemoDirector->SetStepIndex(Resume);
  } catch (const std::exception& E) {
    LogWrite("Demo", "Scénář " + FDemoScript + " nejde načíst, bitva běží bez něj: " + E.what());
    FDemoHost.reset();
  }
}

void TViewMain::FreeDemo() {
  if (FDemoDirector) {
    if (FDemoDirector->Busy()) {
      FDemoDirector->Retire();
      FRetiredDemos.push_back(std::move(FDemoDirector));
    }
    FDemoDirector.reset();
  }
  FDemoHost.reset();
}

}  // namespace quillan
