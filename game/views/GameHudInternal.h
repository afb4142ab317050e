// What the HUD's sources share: its palette, the layout helpers and the texts of the aimed-shot
// panel.
#pragma once

#include <cstdint>
#include <string>

#include "math/TavrelColors.h"

namespace tavrel {
class TTavrelUserInterface;
class TTavrelLabel;
}  // namespace tavrel

namespace quillan {

inline constexpr tavrel::TTavrelColor HudPanelFill{0.09f, 0.10f, 0.14f, 1};
inline constexpr tavrel::TTavrelColor HudBorder{0.55f, 0.47f, 0.25f, 0.8f};
inline constexpr tavrel::TTavrelColor HudGold{0.95f, 0.80f, 0.40f, 1};
inline constexpr tavrel::TTavrelColor HudMainText{0.92f, 0.92f, 0.94f, 1};
inline constexpr tavrel::TTavrelColor HudDimText{0.62f, 0.64f, 0.70f, 1};
inline constexpr tavrel::TTavrelColor HudGroupTitle{0.80f, 0.85f, 0.95f, 1};
inline constexpr tavrel::TTavrelColor HudButtonNormal{0.14f, 0.16f, 0.22f, 1};
inline constexpr tavrel::TTavrelColor HudButtonFocused{0.24f, 0.27f, 0.36f, 1};
inline constexpr tavrel::TTavrelColor HudButtonPressed{0.62f, 0.48f, 0.16f, 1};
inline constexpr tavrel::TTavrelColor HudButtonDisabled{0.09f, 0.10f, 0.13f, 1};
inline constexpr tavrel::TTavrelColor HudBarBackground{0.04f, 0.04f, 0.06f, 1};
inline constexpr tavrel::TTavrelColor HudLifeFill{0.85f, 0.18f, 0.16f, 1};
inline constexpr tavrel::TTavrelColor HudFbuFill{0.92f, 0.62f, 0.18f, 1};
inline constexpr tavrel::TTavrelColor HudPbuFill{0.25f, 0.50f, 0.95f, 1};
inline constexpr tavrel::TTavrelColor HudChipDark{0.08f, 0.09f, 0.12f, 1};

inline constexpr const char* HudAimCaptionPlain =
    "Mířený zásah: trup −2, končetiny −4, hlava / krk / genitálie −6 (snižuje dovednost Míření). Na kryté plochy "
    "mířit nelze.";

// "%s %d": the display name of the hit location of the 2k6 roll and its aimed penalty.
std::string AimLocationCaption(int32_t Roll);
// The display name of the hit location of the 2k6 roll.
std::string HitLocationDisplayName(int32_t Roll);

namespace hud {
// Left and top offsets from the parent's top-left corner.
void PlaceLeftTop(tavrel::TTavrelUserInterface* Control, float Left, float Top);
void PlaceLeftBottom(tavrel::TTavrelUserInterface* Control, float Left, float Bottom);
void SetCaptionIfChanged(tavrel::TTavrelLabel* Label, const std::string& Text);
void SetLabelColour(tavrel::TTavrelLabel* Label, const tavrel::TTavrelColor& Colour);
void SetExistsIfChanged(tavrel::TTavrelUserInterface* Control, bool Value);
tavrel::TTavrelColor MixToward(const tavrel::TTavrelColor& From, const tavrel::TTavrelColor& To, float T);
}  // namespace hud

}  // namespace quillan
