/*
 * Plays a scripted demo in the battle view. A JSON text becomes a list of steps, and the director
 * works on at most one of them per update, drawing its own cursor, captions and key hints over the
 * view. Each update counts the overlays down, advances the current step through its phases, tells
 * the host once when the steps run out and places the overlays again. Steps name their targets in
 * text, which the host resolves afresh on each request, through a world point and the camera where
 * needed, into container pixels. Retire ends the play early, without that final call to the host.
 */
#include "game/views/GameDemo.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameEffects.h"
#include "game/views/GameHud.h"
#include "game/views/GameViewMain.h"
#include "math/TavrelBorder.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "viewport/TavrelViewport.h"

namespace quillan {

using namespace tavrel;

namespace {

constexpr int32_t DemoMaxJsonDepth = 64;
constexpr float DemoDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float DemoClickSeconds = 0.45f;
// How long a point or click step waits for the camera to bring its target into view.
constexpr float DemoRevealSeconds = 2.0f;
constexpr const char* DemoHiddenTarget = "Krok %d: cíl \"%s\" není vidět (mimo obraz nebo pod panelem), přeskakuji";
constexpr const char* DemoCursorUrl = "tavrel-data:/images/ui/demo_cursor.png";
constexpr const char* DemoClickUrl = "tavrel-data:/images/ui/demo_click.png";

std::string DemoString(const nlohmann::json& Step, const char* Name) {
  const auto It = Step.find(Name);
  return It != Step.end() && It->is_string() ? It->get<std::string>() : std::string();
}

// Gives an empty optional instead of 0, so each kind of step can set its own default and a written
// 0 stays distinct: "s": 0 ends a wait step at its first update, a missing "s" makes it last one
// second.
std::optional<float> DemoNumber(const nlohmann::json& Step, const char* Name) {
  const auto It = Step.find(Name);
  if (It == Step.end() || !It->is_number()) return std::nullopt;
  const double V = It->get<double>();
  if (!std::isfinite(V)) return std::nullopt;
  return static_cast<float>(V);
}

float DemoSmoothStep(float X) { return X * X * (3 - 2 * X); }

// "A,B" or "A,B,C" of integers.
bool DemoIntegers(const std::string& Text, std::vector<int32_t>& Values) {
  // On failure Values may hold the parts read so far ("3,x" leaves 3), so it counts only after
  // true. The number of parts is for the caller to check.
  Values.clear();
  size_t Start = 0;
  while (true) {
    const size_t Comma = Text.find(',', Start);
    int32_t V = 0;
    if (!TryStrToInt(Trim(Text.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start)), V))
      return false;
    Values.push_back(V);
    if (Comma == std::string::npos) return true;
    Start = Comma + 1;
  }
}

bool DemoPictureExists(const char* Url) { return UriExists(Url) == uxFile; }

}  // namespace

// -----------------------------------------------------------------------------------------------
// The script

std::vector<TDemoStep> ParseDemoScript(const std::string& Text) {
  // The depth is measured on the raw text, so a script nested too deeply is refused before a tree
  // is built from it.
  if (JsonNestingDepth(Text, DemoMaxJsonDepth) > DemoMaxJsonDepth)
    throw EDemoScriptError("Scénář je příliš hluboce vnořený");
  // With exceptions switched off, a syntax error comes back as a discarded value, which is turned
  // into the script's own error.
  const nlohmann::json Document = nlohmann::json::parse(Text, nullptr, false);
  if (Document.is_discarded()) throw EDemoScriptError("Scénář není platný JSON");
  const nlohmann::json* Array = &Document;
  if (Document.is_object()) {
    const auto It = Document.find("steps");
    if (It == Document.end() || !It->is_array()) throw EDemoScriptError("Scénář nemá seznam kroků \"steps\"");
    Array = &*It;
  } else if (!Document.is_array()) {
    throw EDemoScriptError("Scénář není seznam kroků");
  }
  std::vector<TDemoStep> Steps;
  Steps.reserve(Array->size());
  for (const nlohmann::json& J : *Array) {
    TDemoStep S;
    if (J.is_object()) {
      S.Do = DemoString(J, "do");
      S.At = DemoString(J, "at");
      S.Text = DemoString(J, "text");
      S.Sub = DemoString(J, "sub");
      S.Key = DemoString(J, "key");
      S.Label = DemoString(J, "label");
      S.S = DemoNumber(J, "s");
      S.Hold = DemoNumber(J, "hold");
      S.After = DemoNumber(J, "after");
      S.Dist = DemoNumber(J, "dist");
      S.Yaw = DemoNumber(J, "yaw");
      S.Pitch = DemoNumber(J, "pitch");
    }
    // Elements that are not objects are kept as empty steps, so a step's index equals its position
    // in the script, as the log messages print it.
    Steps.push_back(std::move(S));
  }
  return Steps;
}

// -----------------------------------------------------------------------------------------------
// The director

TDemoDirector::TDemoDirector(TComponent* Owner, TTavrelUserInterface* View, TTavrelContainer* Container,
                             TDemoHost* Host, const std::string& ScriptUrl)
    : TDemoDirector(Owner, View, Container, Host, ParseDemoScript(ReadUrlToString(ScriptUrl))) {}

TDemoDirector::TDemoDirector(TComponent* Owner, TTavrelUserInterface* View, TTavrelContainer* Container,
                             TDemoHost* Host, std::vector<TDemoStep> Steps)
    : TComponent(Owner), FHost(Host), FContainer(Container), FSteps(std::move(Steps)) {
  BuildOverlays(View);
  // Set directly and not through MoveMouse, so creating the director sends no motion event.
  if (FContainer)
    FCursor = {0.5f * static_cast<float>(FContainer->Width()), 0.45f * static_cast<float>(FContainer->Height())};
  FStepIndex = 0;
  LayoutOverlays();
}

void TDemoDirector::BuildOverlays(TTavrelUserInterface* View) {
  const auto MakeLabel = [this](TTavrelUserInterface* Into, float Size, const TTavrelColor& Colour) {
    auto* L = new TTavrelLabel(this);
    L->SetFontSize(Size);
    L->SetColor(Colour);
    L->AnchorHorizontal(hpMiddle);
    Into->InsertFront(L);
    return L;
  };
  // The director owns the controls and creates them even without a View, so the other methods use
  // them without null checks.
  FCaptionPanel = new TTavrelRectangleControl(this);
  FCaptionPanel->SetColor({0.04f, 0.05f, 0.07f, 0.82f});
  FCaptionPanel->Border()->SetAllSides(2);
  FCaptionPanel->SetBorderColor({0.85f, 0.68f, 0.3f, 1});
  FCaptionPanel->SetExists(false);
  FCaptionTitle = MakeLabel(FCaptionPanel, 34, {0.96f, 0.82f, 0.42f, 1});
  FCaptionTitle->AnchorVertical(vpTop, -12);
  FCaptionSubtitle = MakeLabel(FCaptionPanel, 20, {0.88f, 0.9f, 0.94f, 1});
  FCaptionSubtitle->AnchorVertical(vpBottom, 12);

  FKeyBox = new TTavrelRectangleControl(this);
  FKeyBox->SetColor({0.95f, 0.95f, 0.92f, 0.95f});
  FKeyBox->Border()->SetAllSides(2);
  FKeyBox->SetBorderColor({0.2f, 0.2f, 0.22f, 1});
  FKeyBox->SetExists(false);
  FKeyLabel = MakeLabel(FKeyBox, 26, {0.08f, 0.08f, 0.1f, 1});
  FKeyLabel->AnchorVertical(vpMiddle);

  FClickImage = new TTavrelImageControl(this);
  FClickImage->SetStretch(true);
  // Without the picture the control stays in place with no image, and the script plays as usual.
  if (DemoPictureExists(DemoClickUrl)) FClickImage->SetUrl(DemoClickUrl);
  FClickImage->SetExists(false);

  FCursorImage = new TTavrelImageControl(this);
  FCursorImage->SetStretch(true);
  FCursorImage->SetWidth(30);
  FCursorImage->SetHeight(45);
  if (DemoPictureExists(DemoCursorUrl)) FCursorImage->SetUrl(DemoCursorUrl);

  // Each control goes in front of the ones before it, so the cursor, inserted last, lies over the
  // captions, the key box and the click image.
  if (View)
    for (TTavrelUserInterface* C : {static_cast<TTavrelUserInterface*>(FCaptionPanel),
                                    static_cast<TTavrelUserInterface*>(FKeyBox),
                                    static_cast<TTavrelUserInterface*>(FClickImage),
                                    static_cast<TTavrelUserInterface*>(FCursorImage)})
      View->InsertFront(C);
}

// Never returns 0 or less, because LayoutOverlays divides by it.
float TDemoDirector::UIScale() const {
  const float S = FContainer ? FContainer->UIScale() : 1.0f;
  return S > 0 ? S : 1.0f;
}

// FHoldTime is not reset here; UpdatePointing sets it whenever a cursor arrives at its target.
void TDemoDirector::NextStep() {
  ++FStepIndex;
  FPhase = 0;
  FStepTime = 0;
  FRevealing = false;
}

void TDemoDirector::MoveMouse(const TVector2& P) {
  // A cursor at rest sends no events: a move of at most 0.01 pixel on both axes is dropped.
  if (std::abs(P.X - FCursor.X) <= 0.01f && std::abs(P.Y - FCursor.Y) <= 0.01f) return;
  const TVector2 Old = FCursor;
  FCursor = P;
  if (!FContainer) return;
  // The flag is up only while the container handles the event, so that Injecting can tell the
  // director's input from the player's. It has to come down on an exception too, or later input of
  // the player would pass for the director's.
  FInjecting = true;
  try {
    FContainer->EventMotion(InputMotion(Old, P, {}, 0));
  } catch (...) {
    FInjecting = false;
    throw;
  }
  FInjecting = false;
}

void TDemoDirector::Click() {
  if (FContainer) {
    FInjecting = true;
    try {
      FContainer->EventPress(InputMouseButton(FCursor, buttonLeft, 0));
      FContainer->EventRelease(InputMouseButton(FCursor, buttonLeft, 0));
    } catch (...) {
      FInjecting = false;
      throw;
    }
    FInjecting = false;
  }
  // Retire has hidden the overlays; going on would show the click image again.
  if (FRetired) return;
  FClickTime = DemoClickSeconds;
  FClickImage->SetExists(true);
}

// "Ctrl+S" is lowercased, loses its prefix and gives the key 18 places after keyA, with Ctrl set
// and no character. On false, Key is untouched but Ctrl and Character have already been written.
bool TDemoDirector::DemoKey(const std::string& Name, uint8_t& Key, bool& Ctrl, std::string& Character) {
  std::string N = LowerCase(Name);
  Ctrl = N.rfind("ctrl+", 0) == 0;
  if (Ctrl) N.erase(0, 5);
  Character.clear();
  static const std::pair<const char*, TKey> Named[] = {{"enter", keyEnter}, {"tab", keyTab},
                                                       {"escape", keyEscape}, {"f9", keyF9},
                                                       {"pageup", keyPageUp}, {"pagedown", keyPageDown}};
  for (const auto& [Text, K] : Named)
    if (N == Text) {
      Key = K;
      return true;
    }
  if (N.size() != 1) return false;
  const char C = N[0];
  // Relies on the key codes of letters, and below of digits, being consecutive.
  if (C >= 'a' && C <= 'z')
    Key = static_cast<uint8_t>(keyA + (C - 'a'));
  else if (C >= '0' && C <= '9')
    Key = static_cast<uint8_t>(key0 + (C - '0'));
  else
    return false;
  // Only a plain letter or digit carries typed text; named keys and Ctrl combinations leave it
  // empty.
  if (!Ctrl) Character = N;
  return true;
}

void TDemoDirector::PressKey(const std::string& Name, const std::string& Label) {
  uint8_t Key = keyNone;
  bool Ctrl = false;
  std::string Character;
  // An unknown name sends nothing and shows no hint, but the key step that called still waits out
  // its hold.
  if (!DemoKey(Name, Key, Ctrl, Character)) {
    LogWrite("Demo", "Neznámá klávesa " + LowerCase(Name));
    return;
  }
  if (FContainer) {
    TModifierKeys Modifiers;
    if (Ctrl) Modifiers.Include(mkCtrl);
    const TInputPressRelease Event = InputKey(FCursor, static_cast<TKey>(Key), Character, Modifiers);
    FInjecting = true;
    try {
      FContainer->EventPress(Event);
      FContainer->EventRelease(Event);
    } catch (...) {
      FInjecting = false;
      throw;
    }
    FInjecting = false;
  }
  if (FRetired) return;
  FKeyLabel->SetCaption(Label);
  FKeyBox->SetExists(true);
  // Longer than the default hold of a key step (0.7 s), so the hint can stay up into the next
  // steps; another key replaces its text and restarts the time.
  FKeyTime = 1.2f;
}

// Returns at once, the script does not wait for the caption. With Seconds at 0 or less the
// countdown in Update never starts, and the panel stays until a later caption's time runs out or
// the director retires.
void TDemoDirector::ShowCaption(const std::string& Title, const std::string& Subtitle, float Seconds) {
  FCaptionTitle->SetCaption(Title);
  FCaptionSubtitle->SetCaption(Subtitle);
  FCaptionSubtitle->SetExists(!Subtitle.empty());
  FCaptionPanel->SetExists(true);
  FCaptionTime = Seconds;
}

// Anchors are in UI units while FCursor is in pixels, hence the division: at scale 2 a cursor at
// (800, 600) is placed at (400, 300). It runs at the end of each update because the sizes depend
// on the current captions and on the time left.
void TDemoDirector::LayoutOverlays() {
  const float Scale = UIScale();
  const TVector2 C{FCursor.X / Scale, FCursor.Y / Scale};
  // The cursor's tip is its top left corner.
  FCursorImage->AnchorHorizontal(hpLeft, C.X);
  FCursorImage->AnchorVertical(vpBottom, C.Y - 45);
  if (FClickImage->Exists()) {
    // The image grows from 20 units to 83 while it fades out; halfway, with 0.225 s left, it is
    // 51.5 wide at half opacity. Subtracting half the side keeps it centred on the cursor's tip.
    const float Side = (DemoClickSeconds - FClickTime) * 140 + 20;
    FClickImage->SetWidth(Side);
    FClickImage->SetHeight(Side);
    FClickImage->SetColor({1, 1, 1, std::clamp(FClickTime / DemoClickSeconds, 0.0f, 1.0f)});
    FClickImage->AnchorHorizontal(hpLeft, C.X - Side / 2);
    FClickImage->AnchorVertical(vpBottom, C.Y - Side / 2);
  }
  if (FKeyBox->Exists()) {
    // The lower bound keeps the box of a single letter from becoming a narrow strip.
    FKeyBox->SetWidth(std::max(FKeyLabel->EffectiveWidth() + 28, 54.0f));
    FKeyBox->SetHeight(50);
    FKeyBox->AnchorHorizontal(hpLeft, C.X + 34);
    FKeyBox->AnchorVertical(vpBottom, C.Y - 70);
  }
  if (FCaptionPanel->Exists()) {
    // A hidden subtitle counts as 0 wide, since it may still have a width from its text.
    const float Label = std::max(FCaptionTitle->EffectiveWidth(),
                                 FCaptionSubtitle->Exists() ? FCaptionSubtitle->EffectiveWidth() : 0.0f);
    FCaptionPanel->SetWidth(Label + 60);
    FCaptionPanel->SetHeight(98);
    FCaptionPanel->AnchorHorizontal(hpMiddle);
    FCaptionPanel->AnchorVertical(vpTop, -110);
  }
}

// A "point" or "click" step after its start: the travel, the rest on the target, the click.
void TDemoDirector::UpdatePointing(const TDemoStep& Step, bool IsClick) {
  // Phase 1 is the travel and phase 2 the rest on the target. In a click step FHoldTime also marks
  // the progress of phase 2: not negative before the click, -1 after it, when the step waits for
  // its "after" time.
  TVector2 Target;
  if (FPhase == 1) {
    // Resolved again in each update, so the cursor follows a walking unit or a moving camera. When
    // the target no longer resolves, the last known position is kept.
    if (FHost && FHost->TargetPosition(Step.At, Target)) FMoveTo = Target;
    // The lower bound avoids a division by zero for "s": 0, which then becomes a jump within a
    // frame or so.
    const float E = std::min(FStepTime / std::max(FMoveDuration, 0.01f), 1.0f);
    MoveMouse(FMoveFrom + (FMoveTo - FMoveFrom) * DemoSmoothStep(E));
    if (E >= 1) {
      FPhase = 2;
      FStepTime = 0;
      FHoldTime = Step.Hold.value_or(0.35f);
    }
    return;
  }
  // Until the click the cursor stays on a moving target; afterwards it rests where it clicked,
  // even if the click sent the target elsewhere.
  if (FHoldTime >= 0 && FHost && FHost->TargetPosition(Step.At, Target)) MoveMouse(Target);
  if (!IsClick) {
    if (FStepTime >= FHoldTime) NextStep();
  } else if (FHoldTime >= 0) {
    if (FStepTime >= FHoldTime) {
      // The camera may have moved since (the computer's turn, a key of the script).
      if (FHost && !FHost->TargetInView(Step.At)) {
        LogWrite("Demo", Format(DemoHiddenTarget, FStepIndex, Step.At));
        NextStep();
        return;
      }
      Click();
      FHoldTime = -1;
      FStepTime = 0;
    }
  } else if (FStepTime >= Step.After.value_or(0.5f)) {
    NextStep();
  }
}

void TDemoDirector::Retire() {
  // Frees nothing, because it may be called from inside Update through an injected event.
  // FFinished stops the steps and the final call to the host, and the null pointers keep later
  // code from reaching the old battle.
  FRetired = true;
  FFinished = true;
  FHost = nullptr;
  FContainer = nullptr;
  for (TTavrelUserInterface* C : {static_cast<TTavrelUserInterface*>(FCaptionPanel),
                                  static_cast<TTavrelUserInterface*>(FKeyBox),
                                  static_cast<TTavrelUserInterface*>(FClickImage),
                                  static_cast<TTavrelUserInterface*>(FCursorImage)})
    C->SetExists(false);
}

void TDemoDirector::Update(float SecondsPassed) {
  if (FRetired) return;
  FBusy = true;
  struct TBusyEnd {
    // Clears FBusy on every way out, exceptions included. It writes into the director, which
    // therefore has to outlive the update.
    bool& Flag;
    ~TBusyEnd() { Flag = false; }
  } BusyEnd{FBusy};
  // Hides a control once, in the update where its time runs out; 0 or less means that no countdown
  // is running.
  const auto CountDown = [SecondsPassed](float& Time, TTavrelUserInterface* Control) {
    if (Time <= 0) return;
    Time -= SecondsPassed;
    if (Time <= 0) {
      Time = 0;
      Control->SetExists(false);
    }
  };
  // Done before the step, so an overlay shown in this update gets its full time.
  CountDown(FCaptionTime, FCaptionPanel);
  CountDown(FClickTime, FClickImage);
  CountDown(FKeyTime, FKeyBox);

  // At most one step is worked on per update, so even a caption or camera step takes a frame, and
  // time left over is not carried into the next step. A negative index runs nothing.
  if (FStepIndex >= 0 && FStepIndex < static_cast<int32_t>(FSteps.size()) && !FFinished) {
    FStepTime += SecondsPassed;
    // A copy: a key or a click may lead to anything, the director's steps stay as they are.
    const TDemoStep Step = FSteps[static_cast<size_t>(FStepIndex)];
    const std::string& Do = Step.Do;
    if (Do == "wait") {
      if (FStepTime >= Step.S.value_or(1.0f)) NextStep();
    } else if (Do == "idle") {
      if (FPhase == 0) {
        // Asked before IsIdle: the battle view is never idle once there is a winner, and the step
        // would otherwise sit until its 120 second limit.
        if (FHost && FHost->IsFinished()) {
          NextStep();
        } else if (FHost && FHost->IsIdle()) {
          // Idleness is needed only at this moment; the "s" time that follows runs on without
          // asking again.
          FPhase = 2;
          FStepTime = 0;
        } else if (FStepTime >= 120) {
          LogWrite("Demo", "idle: vypršel čas");
          NextStep();
        }
      } else if (FStepTime >= Step.S.value_or(0.6f)) {
        NextStep();
      }
    } else if (Do == "caption") {
      ShowCaption(Step.Text, Step.Sub, Step.S.value_or(3.0f));
      NextStep();
    } else if (Do == "key") {
      if (FPhase == 0) {
        PressKey(Step.Key, Step.Label.empty() ? UpperCase(Step.Key) : Step.Label);
        FPhase = 2;
        FStepTime = 0;
      } else if (FStepTime >= Step.Hold.value_or(0.7f)) {
        NextStep();
      }
    } else if (Do == "camera") {
      // The defaults 0 and -1000 tell the host to keep the distance and the angles as they are.
      if (FHost) FHost->MoveCamera(Step.At, Step.Dist.value_or(0), Step.Yaw.value_or(-1000), Step.Pitch.value_or(-1000));
      NextStep();
    } else if (Do == "point" || Do == "click") {
      if (FPhase == 0) {
        TVector2 Target;
        // A target that does not resolve is skipped at once; only one that resolves but is out of
        // view gets time to appear.
        if (!FHost || !FHost->TargetPosition(Step.At, Target)) {
          LogWrite("Demo", Format("Krok %d: cíl \"%s\" nenalezen, přeskakuji", FStepIndex, Step.At));
          NextStep();
        } else if (!FHost->TargetInView(Step.At)) {
          // Out of the picture or under a panel: the camera turns to it first.
          if (!FRevealing) {
            FRevealing = true;
            FStepTime = 0;
            FHost->BringIntoView(Step.At);
          } else if (FStepTime >= DemoRevealSeconds) {
            LogWrite("Demo", Format(DemoHiddenTarget, FStepIndex, Step.At));
            NextStep();
          }
        } else {
          FMoveFrom = FCursor;
          FMoveTo = Target;
          // Without "s" the travel runs at 900 pixels per second within limits: 630 pixels take
          // 0.7 s, 90 pixels are raised to 0.45 s and 1800 are cut to 1.1 s.
          FMoveDuration = Step.S ? *Step.S : std::clamp((Target - FCursor).Length() / 900, 0.45f, 1.1f);
          FPhase = 1;
          FStepTime = 0;
        }
      } else {
        UpdatePointing(Step, Do == "click");
      }
    } else if (Do == "end") {
      // Moving past the last step lets the check below finish the demo in this same update.
      FStepIndex = static_cast<int32_t>(FSteps.size());
    } else {
      LogWrite("Demo", "Neznámý krok " + Do);
      NextStep();
    }
  }

  // Also reached by an empty script, at its first update. FFinished is set before the call, so the
  // host is told once and already sees a finished director.
  if (FStepIndex >= static_cast<int32_t>(FSteps.size()) && !FFinished) {
    FFinished = true;
    if (FHost) FHost->DemoFinished();
  }
  // A finished director still comes here, so the remaining overlays run out normally.
  if (!FRetired) LayoutOverlays();
}

// -----------------------------------------------------------------------------------------------
// The battle view as host

bool TViewDemoHost::ProjectToScreen(const TVector3& Point, TVector2& ScreenPoint) const {
  TTavrelViewport* VP = View ? View->Viewport() : nullptr;
  if (!VP || !VP->Camera()) return false;
  // The sizes are divisors below, so an empty viewport is refused.
  const float W = VP->EffectiveWidth(), H = VP->EffectiveHeight();
  if (W <= 0 || H <= 0) return false;
  const TVector2 P = VP->PositionFromWorld(Point);
  const TFloatRectangle R = VP->RenderRectangle();
  // Scales from the viewport's own units to pixels and adds its corner: in a viewport 800 units
  // wide, drawn 1600 pixels wide from 100, an X of 200 lands at 500.
  ScreenPoint = {R.Left + P.X * R.Width / W, R.Bottom + P.Y * R.Height / H};
  return std::isfinite(ScreenPoint.X) && std::isfinite(ScreenPoint.Y);
}

bool TViewDemoHost::TargetWorldPoint(const std::string& At, TVector3& Point) const {
  const TBattle* B = View ? View->Battle() : nullptr;
  const TGridMap* M = View ? View->Map() : nullptr;
  if (!B || !M) return false;
  // Looks through the living units by Name first and by DisplayName second, so a Name wins over
  // another unit's display name. Among equals the first in the battle's list is taken.
  const auto FindUnit = [B](const std::string& Name) -> const TTacticalUnit* {
    for (const auto& U : B->Units)
      if (U->IsAlive() && U->Name == Name) return U.get();
    for (const auto& U : B->Units)
      if (U->IsAlive() && U->DisplayName() == Name) return U.get();
    return nullptr;
  };
  const auto CellPoint = [M, &Point](int32_t X, int32_t Y, int32_t F) {
    if (!M->InBounds(X, Y, F)) return false;
    Point = GridToWorld(X, Y, F);
    return true;
  };
  std::vector<int32_t> N;
  if (At.rfind("unit:", 0) == 0) {
    const TTacticalUnit* U = FindUnit(At.substr(5));
    if (!U || !U->Root()) return false;
    Point = U->Root()->Translation() + TVector3{0, 0.05f, 0};
    return true;
  }
  if (At == "enemy" || At == "enemy2" || At == "enemy3") {
    const TTacticalUnit* From = B->Selected ? B->Selected : B->CurrentUnit;
    if (!From) return false;
    std::vector<std::pair<int64_t, const TTacticalUnit*>> Enemies;
    for (const auto& U : B->Units) {
      // Leaves out the dead, the unit's own team, animals and whatever the battle does not report
      // as visible. The "unit:" form above makes no such visibility check.
      if (!U->IsAlive() || U->Team == From->Team || U->IsAnimal || !B->IsUnitVisible(U.get())) continue;
      // Squared distance with a floor counted as four cells: an enemy three cells away scores 9
      // and comes before one directly overhead, which scores 16.
      const int64_t DX = U->X - From->X, DY = U->Y - From->Y, DF = 4 * (U->Floor - From->Floor);
      Enemies.emplace_back(DX * DX + DY * DY + DF * DF, U.get());
    }
    // A stable sort leaves equally distant enemies in the battle's order, so the choice does not
    // vary between calls.
    std::stable_sort(Enemies.begin(), Enemies.end(),
                     [](const auto& A, const auto& C) { return A.first < C.first; });
    // "enemy2" gives index 1 and "enemy3" index 2. The ranking is made anew in each call, so the
    // same word may mean another enemy once units move or die.
    const size_t Which = At == "enemy" ? 0 : static_cast<size_t>(At.back() - '1');
    if (Which >= Enemies.size() || !Enemies[Which].second->Root()) return false;
    Point = Enemies[Which].second->Root()->Translation() + TVector3{0, 0.05f, 0};
    return true;
  }
  if (At.rfind("cell:", 0) == 0) {
    // "cell:4,7" lies on floor 0, "cell:4,7,1" on floor 1.
    if (!DemoIntegers(At.substr(5), N) || N.size() < 2 || N.size() > 3) return false;
    return CellPoint(N[0], N[1], N.size() == 3 ? N[2] : 0);
  }
  if (At.rfind("rel:", 0) == 0) {
    // Needs a selected unit, with no fallback to the current one. With it at (5, 5), "rel:-1,2"
    // means cell (4, 7) on the same floor.
    const TTacticalUnit* S = B->Selected;
    if (!S || !DemoIntegers(At.substr(4), N) || N.size() != 2) return false;
    return CellPoint(S->X + N[0], S->Y + N[1], S->Floor);
  }
  if (At.rfind("near:", 0) == 0) {
    // The search starts behind the prefix, so "near:Guard:1,0" splits into the name "Guard" and
    // the offset 1,0. A name that contains a colon would be cut short.
    const size_t Colon = At.find(':', 5);
    if (Colon == std::string::npos) return false;
    const TTacticalUnit* U = FindUnit(At.substr(5, Colon - 5));
    if (!U || !DemoIntegers(At.substr(Colon + 1), N) || N.size() != 2) return false;
    return CellPoint(U->X + N[0], U->Y + N[1], U->Floor);
  }
  return false;
}

bool TViewDemoHost::TargetPosition(const std::string& At, TVector2& ScreenPoint) {
  if (!View) return false;
  if (At.rfind("button:", 0) == 0) {
    TFloatRectangle R;
    if (!View->Hud() || !View->Hud()->FindButtonRect(At.substr(7), R)) return false;
    // A little right of the button's centre and below it: a button of 100 by 40 at (200, 100)
    // gives (262, 114).
    ScreenPoint = {R.Left + R.Width / 2 + 0.12f * R.Width, R.Bottom + R.Height / 2 - 0.15f * R.Height};
    return true;
  }
  if (At.rfind("screen:", 0) == 0) {
    const TTavrelContainer* C = View->GetContainer();
    const std::string Pair = At.substr(7);
    const size_t Comma = Pair.find(',');
    float X = 0, Y = 0;
    if (!C || Comma == std::string::npos || !TryStrToSingleWithDot(Trim(Pair.substr(0, Comma)), X) ||
        !TryStrToSingleWithDot(Trim(Pair.substr(Comma + 1)), Y))
      return false;
    // The numbers are fractions of the container, with Y counted from the bottom:
    // "screen:0.5,0.25" in 1600 by 900 is (800, 225). Values outside 0 to 1 are not refused.
    ScreenPoint = {X * static_cast<float>(C->Width()), Y * static_cast<float>(C->Height())};
    return true;
  }
  TVector3 Point;
  return TargetWorldPoint(At, Point) && ProjectToScreen(Point, ScreenPoint);
}

bool TViewDemoHost::TargetInView(const std::string& At) {
  // Says nothing about whether the target exists; Update calls TargetPosition before it asks this.
  if (At.rfind("button:", 0) == 0 || At.rfind("screen:", 0) == 0) return true;
  TVector2 P;
  const TTavrelViewport* VP = View ? View->Viewport() : nullptr;
  // P is filled by TargetPosition, so that call has to stand before the two tests that use it.
  return VP && TargetPosition(At, P) && VP->RenderRectangle().Contains(P) && !View->PointerOverPanel(P);
}

void TViewDemoHost::BringIntoView(const std::string& At) {
  TOrbitCamera* C = View ? View->Camera() : nullptr;
  TVector3 Point;
  // Buttons and screen positions have no world point and leave the camera alone.
  if (C && TargetWorldPoint(At, Point)) C->FocusOn(Point);
}

bool TViewDemoHost::IsIdle() {
  const TBattle* B = View ? View->Battle() : nullptr;
  // These tests rule out a battle that has not begun or is over, the computer's turn and units
  // still acting.
  if (!B || !B->Started || B->Winner != 0 || B->IsAITurn() || B->AnyUnitBusy()) return false;
  if (View->AIController() && View->AIController()->Active) return false;
  // Running effects also delay the script; a view without an effects object counts as having none.
  return !View->Effects() || View->Effects()->Effects.empty();
}

bool TViewDemoHost::IsFinished() {
  const TBattle* B = View ? View->Battle() : nullptr;
  return B && B->Winner != 0;
}

void TViewDemoHost::MoveCamera(const std::string& At, float Dist, float Yaw, float Pitch) {
  TOrbitCamera* C = View ? View->Camera() : nullptr;
  if (!C) return;
  TVector3 Point;
  if (!At.empty() && TargetWorldPoint(At, Point)) C->FocusOn(Point);
  // Zoom is given a ratio: from distance 20, a Dist of 10 becomes 0.5. The lower bound avoids a
  // division by zero.
  if (Dist > 0) C->Zoom(Dist / std::max(C->Distance, 0.1f));
  // The script's angle is absolute and in degrees, while AddYaw takes a change in radians: 90
  // degrees with the yaw at 0.5 adds about 1.07. Testing against -999 recognises the "keep" value
  // -1000 without comparing floats for equality.
  if (Yaw > -999) C->AddYaw(Yaw * DemoDegToRad - C->Yaw);
  if (Pitch > -999) C->AddPitch(Pitch * DemoDegToRad - C->Pitch);
}

void TViewDemoHost::DemoFinished() {
  LogWrite("Demo", "Scénář dokončen.");
  if (!View) return;
  // The player sees it too, in the battle's log.
  View->AddLog("Scénář dokončen.");
  // The current recording time becomes the stop mark; -1 is passed when no recording folder is
  // set.
  View->SetRecordStopMark(View->RecordDir().empty() ? -1.0f : View->RecordTime());
}

}  // namespace quillan
