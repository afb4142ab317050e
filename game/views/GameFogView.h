// The fog of war of the battle view: one translucent sheet per floor, just above it, whose
// opacity varies smoothly from cell to cell. A sheet is an X3D triangle set built once with one
// colour per cell corner; UpdateFloor takes the view's rule of how opaque each cell is and
// recolours only the floors where some cell's opacity changed (and there the corners of the changed
// cells), each corner taking the average of the four cells around it (a cell outside the map
// counts as fully fogged).
#pragma once

#include <cstdint>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "game/battle/GameGrid.h"
#include "math/TavrelColors.h"

namespace tavrel {
class TColorRGBANode;
class TTavrelScene;
class TTavrelTransform;
}  // namespace tavrel

namespace quillan {

// The opacity 0..1 of the fog over a cell.
using TFogAlphaEvent = tavrel::TDelegate<float(int32_t X, int32_t Y, int32_t Floor)>;

// The height of a sheet above its floor.
inline constexpr float FogSheetHeight = 0.04f;

class TFogOverlay : public tavrel::TObject {
 public:
  // Builds the sheet of every floor (fully fogged) in a scene owned by Owner under the floor's
  // root; every cell's last opacity is -1, so that the first update recolours every floor.
  TFogOverlay(tavrel::TComponent* Owner, TGridMap* AMap, const std::vector<tavrel::TTavrelTransform*>& FloorRoots,
              const tavrel::TTavrelColor& AFogColor);

  void UpdateFloor(const TFogAlphaEvent& AlphaOf);

  TGridMap* Map = nullptr;
  // Its alpha is not used.
  tavrel::TTavrelColor FogColor;
  std::vector<tavrel::TTavrelScene*> FloorScenes;
  std::vector<tavrel::TColorRGBANode*> FloorColors;
  std::vector<float> CellAlpha;

 private:
  int32_t FWidth = 0, FHeight = 0, FFloors = 0;
  // The RGB the sheets' colours were last written with.
  tavrel::TVector3 FSheetColor;
};

}  // namespace quillan
