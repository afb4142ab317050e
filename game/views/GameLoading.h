// The loading screen shown while a battle is prepared: an era picture with soft side edges, the
// title, a progress bar with its message and a random tip. AddBackdrop, the full-screen picture,
// serves the result screen too.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelComponents.h"

namespace tavrel {
class TTavrelUserInterface;
class TTavrelRectangleControl;
class TTavrelLabel;
}  // namespace tavrel

namespace quillan {

// The URL of the chosen loading picture; empty when the era has none.
extern std::string LoadingImageUrl;

// The folder name ("fantasy", "stredovek", "moderna", "scifi") and the caption of an era; eras
// outside 0 .. 3 take the nearest.
const std::string& EraFolderName(int32_t Era);
const std::string& EraCaption(int32_t Era);

// Chooses LoadingImageUrl: the first existing of the era's four pictures, starting at a random one.
void PickLoadingImage(int32_t Era);

// A full-screen picture in Parent (nothing when Url is empty or missing): its blurred "_bg.jpg"
// companion covering everything when it exists, and the picture fitted above BottomMargin with
// faded side edges, both tinted by Brightness.
void AddBackdrop(tavrel::TComponent* Owner, tavrel::TTavrelUserInterface* Parent, const std::string& Url,
                 float BottomMargin, float Brightness);

class TLoadingScreen : public tavrel::TObject {
 public:
  // Builds the overlay as the front-most child of Parent; Owner owns its controls.
  TLoadingScreen(tavrel::TComponent* Owner, tavrel::TTavrelUserInterface* Parent, int32_t Era);

  // Fraction clamped to 0 .. 1.
  void SetProgress(float Fraction, const std::string& Message);
  void Hide();

  tavrel::TTavrelRectangleControl* Root = nullptr;
  tavrel::TTavrelRectangleControl* BarFill = nullptr;
  tavrel::TTavrelLabel* MessageLabel = nullptr;
  float BarWidth = 520;
  // The tip shown, without its "Tip: " prefix.
  std::string Tip;
};

}  // namespace quillan
