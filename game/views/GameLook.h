// The time of day of a battle and the look that goes with it: the key ("sun") and fill lights,
// the background colour, shadows, ambient occlusion, the camera's field of view and the colour
// grading of "tavrel-data:/shaders/look.x3dv". At dusk and at night the walls of the ground floor
// also carry point lights with small glowing bulbs, whose ground positions the battle's light map
// uses for vision in the dark. The sun's ground direction, shadow length and shadow opacity go to
// the units' blob shadows (SunShadowDir, ShadowLength, ShadowOpacity of game/battle/GameUnits.h).
//
// The battle set-up calls TimeOfDayFromSeed, SetupLook and SetupLighting in this order. The
// options "--time", "--no-look", "--no-shadows" and "--no-ssao" are read from Parameters().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TComponent;
class TTavrelDirectionalLight;
class TTavrelTransform;
class TTavrelViewport;
}  // namespace tavrel

namespace quillan {

enum TTimeOfDay : int32_t { tdMorning, tdNoon, tdAfternoon, tdDusk, tdNight };
inline constexpr int32_t TimeOfDayCount = 5;
// The values of "--time".
inline constexpr std::array<std::string_view, TimeOfDayCount> TimeOfDayNames = {"morning", "noon", "afternoon",
                                                                                "dusk", "night"};
// As the player reads them.
inline constexpr std::array<std::string_view, TimeOfDayCount> TimeOfDayCaptions = {"ráno", "poledne", "odpoledne",
                                                                                   "soumrak", "noc"};

// The darkness the battle gives to vision: 1 at dusk, 2 at night, else 0.
int32_t DarknessOfTime(TTimeOfDay T);

// Set by SetupLook.
inline TTimeOfDay CurrentTimeOfDay = tdAfternoon;
// The ground positions (x = world X, y = world Z) of the night lights SetupLighting placed.
inline std::vector<tavrel::TVector2> LightPoints;

// The lights and background of one time of day.
struct TLookPreset {
  tavrel::TVector3 SunDir;
  tavrel::TTavrelColorRGB SunColor;
  float SunIntensity;
  float FillIntensity;
  tavrel::TVector3 FillDir;
  tavrel::TTavrelColorRGB FillColor;
  tavrel::TTavrelColor Background;
};

inline constexpr std::array<TLookPreset, TimeOfDayCount> LookPresets = {{
    {{-0.75f, -0.5f, -0.3f}, {1, 0.9f, 0.78f}, 1.7f, 1.9f, {0.35f, -0.9f, 0.25f}, {0.78f, 0.82f, 0.92f},
     {0.1f, 0.11f, 0.13f, 1}},
    {{0.2f, -0.95f, 0.25f}, {1, 0.97f, 0.92f}, 2.0f, 1.6f, {-0.35f, -0.9f, -0.25f}, {0.82f, 0.84f, 0.9f},
     {0.11f, 0.11f, 0.12f, 1}},
    {{0.7f, -0.55f, 0.45f}, {1, 0.8f, 0.58f}, 1.9f, 1.9f, {-0.35f, -0.9f, -0.25f}, {0.8f, 0.82f, 0.9f},
     {0.075f, 0.07f, 0.075f, 1}},
    {{0.8f, -0.28f, 0.5f}, {1, 0.55f, 0.35f}, 1.3f, 1.3f, {-0.35f, -0.9f, -0.25f}, {0.74f, 0.68f, 0.86f},
     {0.06f, 0.05f, 0.07f, 1}},
    {{-0.3f, -0.8f, 0.5f}, {0.55f, 0.65f, 1}, 0.7f, 0.75f, {0.35f, -0.9f, -0.25f}, {0.48f, 0.54f, 0.76f},
     {0.03f, 0.035f, 0.05f, 1}},
}};

// The colour of the night lights of an era (a flame before the modern era; era 0's outside 0..3).
tavrel::TTavrelColorRGB NightLightColor(int32_t Era);

inline constexpr const char* LookEffectUrl = "tavrel-data:/shaders/look.x3dv";
inline constexpr float LookFieldOfView = 0.68f;

// The value of "--time" (any letter case) when it names a time of day; else by the seed:
// (Seed div 7) mod 10 is 0..1 morning, 2..3 noon, 4..6 afternoon, 7..8 dusk, 9 night.
TTimeOfDay TimeOfDayFromSeed(uint32_t Seed);
// The time of day of an option name ("noon"; any letter case); false for another text.
bool TimeOfDayFromName(const std::string& Name, TTimeOfDay& Time);

// Sets CurrentTimeOfDay and the shadow figures; then, unless "--no-look" is given, dresses the
// viewport and the two lights for Time (brighter sun and weaker fill without terrain models),
// turns on the sun's shadows (unless "--no-shadows"), ambient occlusion (unless "--no-ssao"),
// the camera's field of view, and adds the colour grading. A missing or unreadable grading file
// is warned about and the look goes on without it. False with "--no-look". Null arguments are
// skipped.
bool SetupLook(tavrel::TTavrelViewport* Viewport, tavrel::TTavrelDirectionalLight* SunLight,
               tavrel::TTavrelDirectionalLight* FillLight, bool ModelsUsed, TTimeOfDay Time);

// Clears LightPoints; at dusk and at night (CurrentTimeOfDay) places up to ten lights at least
// 7 cells apart on the faces of the ground floor's walls toward walkable cells, drawn by a
// generator seeded from Seed, each with a point light and a bulb (owned by Owner, added to
// Parent) unless "--no-look" is given.
void SetupLighting(tavrel::TComponent* Owner, tavrel::TTavrelTransform* Parent, const TGridMap& Map, int32_t Era,
                   uint32_t Seed);

}  // namespace quillan
