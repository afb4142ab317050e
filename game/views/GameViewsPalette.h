// The colours the game's panels and screens share: the gold border and headings, the pale blue
// titles, the text, the dimmed secondary text and the fill of a row.
#pragma once

#include "math/TavrelColors.h"

namespace quillan {

inline constexpr tavrel::TTavrelColor PanelBorder{0.55f, 0.47f, 0.25f, 1};
inline constexpr tavrel::TTavrelColor PanelGold{0.95f, 0.80f, 0.40f, 1};
inline constexpr tavrel::TTavrelColor PanelTitle{0.75f, 0.82f, 0.95f, 1};
inline constexpr tavrel::TTavrelColor PanelText{0.92f, 0.92f, 0.94f, 1};
inline constexpr tavrel::TTavrelColor PanelDim{0.60f, 0.63f, 0.70f, 1};
inline constexpr tavrel::TTavrelColor PanelRowFill{0.17f, 0.18f, 0.23f, 1};

}  // namespace quillan
