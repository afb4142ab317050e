// The small overview map in the bottom right corner of the battle view: every map cell a block of
// 4 x 4 pixels coloured by its terrain, under the viewing team's fog of war, with the units that
// team sees and a frame around the camera's target. A click on it reports the cell.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"

namespace tavrel {
class TTavrelUserInterface;
class TTavrelRectangleControl;
class TTavrelImageControl;
class TRGBAlphaImage;
struct TInputPressRelease;
}  // namespace tavrel

namespace quillan {

class TBattle;

using TMiniMapCellEvent = tavrel::TDelegate<void(int32_t X, int32_t Y)>;

class TMiniMap : public tavrel::TObject {
 public:
  // The hidden framed panel at the right bottom of Parent (front-most), under Owner.
  TMiniMap(tavrel::TComponent* Owner, tavrel::TTavrelUserInterface* Parent);
  ~TMiniMap() override;
  TMiniMap(const TMiniMap&) = delete;
  TMiniMap& operator=(const TMiniMap&) = delete;

  // The distance of the panel's bottom edge above the parent's.
  void SetBottomOffset(float Offset);
  // The map as seen from ShownFloor with the frame around (MarkX, MarkY) (negative: none);
  // shows the panel.
  void Redraw(const TBattle& Battle, int32_t ShownFloor, int32_t MarkX, int32_t MarkY);

  tavrel::TTavrelRectangleControl* Panel = nullptr;
  tavrel::TTavrelImageControl* Picture = nullptr;
  std::unique_ptr<tavrel::TRGBAlphaImage> Pixels;
  int32_t Width = 0;
  int32_t Height = 0;
  TMiniMapCellEvent OnCellClick;

 private:
  void PanelPress(tavrel::TTavrelUserInterface* Sender, const tavrel::TInputPressRelease& Event, bool& Handled);
  void ControlFreed(tavrel::TFreeNotificationObserver* Sender);
  std::unique_ptr<tavrel::TFreeNotificationObserver> FPanelObserver, FPictureObserver;
};

}  // namespace quillan
