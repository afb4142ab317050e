// The demo player of the battle view ("--demo URL"): a JSON script of steps that waits, shows
// captions and key hints, moves a drawn mouse cursor to targets, clicks, presses keys and moves
// the camera. Clicks and keys go into the window's container as ordinary input, so the game
// reacts as to a player. The director talks to the game only through TDemoHost; the battle view
// implements it as TViewDemoHost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelContainer;
class TTavrelImageControl;
class TTavrelLabel;
class TTavrelRectangleControl;
class TTavrelUserInterface;
}  // namespace tavrel

namespace quillan {

class TViewMain;

// A demo script that cannot be read as a list of steps.
using tavrel::Exception;
TAVREL_EXCEPTION(EDemoScriptError, Exception);

class TDemoHost {
 public:
  virtual ~TDemoHost() = default;
  // The container position (pixels, Y up) of a target description; false when it does not
  // resolve.
  virtual bool TargetPosition(const std::string& At, tavrel::TVector2& ScreenPoint) = 0;
  // The game waits for the player.
  virtual bool IsIdle() = 0;
  // The scenario is over.
  virtual bool IsFinished() = 0;
  // Focus on At (when it resolves to a world point), distance Dist (0 keeps it), yaw and pitch
  // in degrees (-1000 keeps them).
  virtual void MoveCamera(const std::string& At, float Dist, float Yaw, float Pitch) = 0;
  // Once, after the last step.
  virtual void DemoFinished() = 0;
  // Whether a click at the target's position reaches the target: a target of the world must lie on
  // the map, under no panel (a click there would press the panel's button); the others always do.
  virtual bool TargetInView(const std::string& At) { return true; }
  // Turns the camera to a target of the world, as a player would before clicking it.
  virtual void BringIntoView(const std::string& At) {}
};

// The battle view as the demo's host.
class TViewDemoHost : public TDemoHost {
 public:
  explicit TViewDemoHost(TViewMain* AView) : View(AView) {}

  bool TargetPosition(const std::string& At, tavrel::TVector2& ScreenPoint) override;
  bool IsIdle() override;
  bool IsFinished() override;
  void MoveCamera(const std::string& At, float Dist, float Yaw, float Pitch) override;
  void DemoFinished() override;
  bool TargetInView(const std::string& At) override;
  void BringIntoView(const std::string& At) override;

  // The world point of a target of the world ("unit:", "enemy", "cell:", "rel:", "near:").
  bool TargetWorldPoint(const std::string& At, tavrel::TVector3& Point) const;
  // A world point in container pixels (Y up) through the viewport's camera; false without one.
  bool ProjectToScreen(const tavrel::TVector3& Point, tavrel::TVector2& ScreenPoint) const;

  TViewMain* View;
};

// One step of a script; a number member that is absent (or not a number) is empty.
struct TDemoStep {
  std::string Do, At, Text, Sub, Key, Label;
  std::optional<float> S, Hold, After, Dist, Yaw, Pitch;
};

// The steps of a script text: an array of step objects, or an object whose "steps" member is
// that array. EDemoScriptError for text that is not JSON (or too deeply nested) and for anything
// else; a step that is not an object becomes a step of no kind.
std::vector<TDemoStep> ParseDemoScript(const std::string& Text);

class TDemoDirector : public tavrel::TComponent {
 public:
  // Reads and parses the script (the reading layer's error, or EDemoScriptError), then builds
  // the overlays in View (owned by the director): the caption panel, the key box, the click
  // image and the cursor image, the cursor in the middle of the container, 0.45 of its height
  // up.
  TDemoDirector(tavrel::TComponent* Owner, tavrel::TTavrelUserInterface* View, tavrel::TTavrelContainer* Container,
                TDemoHost* Host, const std::string& ScriptUrl);
  // The same with the steps given.
  TDemoDirector(tavrel::TComponent* Owner, tavrel::TTavrelUserInterface* View, tavrel::TTavrelContainer* Container,
                TDemoHost* Host, std::vector<TDemoStep> Steps);

  // One frame of the battle view.
  void Update(float SecondsPassed);
  // Starts at that step (a battle rebuilt by the demo's own key goes on after it).
  void SetStepIndex(int32_t Index) { FStepIndex = Index; }
  // The battle this director played in is gone (possibly through a key or a click the director
  // is injecting now): no more calls to the host or the container, the overlays hidden; the
  // owner frees the director once it is no longer Busy.
  void Retire();
  bool Retired() const { return FRetired; }
  // Inside Update.
  bool Busy() const { return FBusy; }

  // Whether the director is handing an event of its own to the container.
  bool Injecting() const { return FInjecting; }
  bool Finished() const { return FFinished; }
  int32_t StepIndex() const { return FStepIndex; }
  int32_t Phase() const { return FPhase; }
  // The drawn cursor, in container pixels.
  const tavrel::TVector2& Cursor() const { return FCursor; }
  const std::vector<TDemoStep>& Steps() const { return FSteps; }

  tavrel::TTavrelRectangleControl* CaptionPanel() const { return FCaptionPanel; }
  tavrel::TTavrelLabel* CaptionTitle() const { return FCaptionTitle; }
  tavrel::TTavrelLabel* CaptionSubtitle() const { return FCaptionSubtitle; }
  tavrel::TTavrelRectangleControl* KeyBox() const { return FKeyBox; }
  tavrel::TTavrelLabel* KeyLabel() const { return FKeyLabel; }
  tavrel::TTavrelImageControl* CursorImage() const { return FCursorImage; }
  tavrel::TTavrelImageControl* ClickImage() const { return FClickImage; }

  // The key of a key step's name ("enter", "tab", "escape", "f9", "pageup", "pagedown", a letter
  // or a digit, lowercased, after an optional "ctrl+"); false for any other name.
  static bool DemoKey(const std::string& Name, uint8_t& Key, bool& Ctrl, std::string& Character);

 private:
  void BuildOverlays(tavrel::TTavrelUserInterface* View);
  void NextStep();
  void MoveMouse(const tavrel::TVector2& P);
  void Click();
  void PressKey(const std::string& Name, const std::string& Label);
  void ShowCaption(const std::string& Title, const std::string& Subtitle, float Seconds);
  void LayoutOverlays();
  void UpdatePointing(const TDemoStep& Step, bool IsClick);
  float UIScale() const;

  TDemoHost* FHost = nullptr;
  tavrel::TTavrelContainer* FContainer = nullptr;
  std::vector<TDemoStep> FSteps;
  int32_t FStepIndex = 0;
  int32_t FPhase = 0;  // 0 start, 1 moving, 2 holding
  float FStepTime = 0;
  float FMoveDuration = 0;
  tavrel::TVector2 FMoveFrom, FMoveTo, FCursor;
  tavrel::TTavrelImageControl* FCursorImage = nullptr;
  tavrel::TTavrelImageControl* FClickImage = nullptr;
  tavrel::TTavrelRectangleControl* FCaptionPanel = nullptr;
  tavrel::TTavrelLabel* FCaptionTitle = nullptr;
  tavrel::TTavrelLabel* FCaptionSubtitle = nullptr;
  tavrel::TTavrelLabel* FKeyLabel = nullptr;
  tavrel::TTavrelRectangleControl* FKeyBox = nullptr;
  float FCaptionTime = 0, FClickTime = 0, FKeyTime = 0, FHoldTime = 0;
  bool FFinished = false;
  bool FInjecting = false;
  bool FRetired = false;
  bool FBusy = false;
  // A point or click step waits for the camera to bring its target into view.
  bool FRevealing = false;
};

}  // namespace quillan
