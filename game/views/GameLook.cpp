/*
 * Turns a time of day into sun, fill light, background and shadow figures, and picks the wall
 * places of the night lights. SetupLook stores the time in CurrentTimeOfDay, which SetupLighting
 * reads, so the look has to be set up first. Both functions compute the data used elsewhere, the
 * shadow figures and LightPoints, before they test "--no-look". The option therefore changes what
 * is drawn but not those values.
 */
#include "game/views/GameLook.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "files/TavrelUriUtils.h"
#include "render/TavrelLights.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelCamera.h"
#include "viewport/TavrelViewport.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DRootNode.h"

namespace quillan {

using tavrel::Parameters;
using tavrel::TTavrelColorRGB;
using tavrel::TVector2;
using tavrel::TVector3;

namespace {

// A switch of the command line: the whole argument at a position above 0.
bool LookOptionGiven(std::string_view Name) { return Parameters().IndexOf(Name) > 0; }

// The argument after the first Name, when Name is not the last argument.
bool LookOptionValue(std::string_view Name, std::string& Value) {
  // In "game --time dusk" the index is 1 and the count 3, so Value becomes "dusk". When "--time"
  // comes last there is nothing to read, and Value stays untouched.
  const int32_t I = Parameters().IndexOf(Name);
  if (I <= 0 || I >= Parameters().Count() - 1) return false;
  Value = Parameters()[I + 1];
  return true;
}

// Changes the bytes A to Z only, whatever the locale; that is enough for comparing with the
// lower-case TimeOfDayNames.
std::string AsciiLower(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return S;
}

// The colour grading as one more screen effect of the viewport; a missing or unreadable file is
// warned about and leaves the viewport without it.
void AddLookEffect(tavrel::TTavrelViewport& Viewport) {
  // Only a definite uxMissing ends here; any other answer goes on to LoadNode, whose exceptions
  // are caught below.
  if (tavrel::UriExists(LookEffectUrl) == tavrel::uxMissing) {
    tavrel::LogWarning("Look", std::string("Chybí barevné ladění ") + tavrel::UrlForDisplay(LookEffectUrl) +
                                   ", obraz bude bez něj.");
    return;
  }
  tavrel::TX3DRootNode* Root = nullptr;
  try {
    Root = tavrel::LoadNode(LookEffectUrl);
  } catch (const std::exception& E) {
    tavrel::LogWarning("Look", std::string("Barevné ladění nejde načíst: ") + E.what());
    return;
  }
  // The effects scene holds the graph from now on.
  if (Root) Viewport.AddScreenEffect(Root);
}

}  // namespace

int32_t DarknessOfTime(TTimeOfDay T) {
  switch (T) {
    case tdDusk:
      return 1;
    case tdNight:
      return 2;
    default:
      return 0;
  }
}

TTavrelColorRGB NightLightColor(int32_t Era) {
  switch (Era) {
    case 2:
      return {1, 0.85f, 0.6f};
    case 3:
      return {0.7f, 0.88f, 1};
    default:
      return {1, 0.62f, 0.3f};
  }
}

// The position in TimeOfDayNames is cast straight to the enum, so the table must keep the order of
// TTimeOfDay. Time is written only on a match.
bool TimeOfDayFromName(const std::string& Name, TTimeOfDay& Time) {
  const std::string Value = AsciiLower(Name);
  for (int32_t I = 0; I < TimeOfDayCount; ++I)
    if (TimeOfDayNames[static_cast<size_t>(I)] == Value) {
      Time = static_cast<TTimeOfDay>(I);
      return true;
    }
  return false;
}

TTimeOfDay TimeOfDayFromSeed(uint32_t Seed) {
  std::string Value;
  TTimeOfDay Time = tdAfternoon;
  // An unknown value after "--time" is ignored and the seed decides.
  if (LookOptionValue("--time", Value) && TimeOfDayFromName(Value, Time)) return Time;
  // Seven consecutive seeds share a result: 98 to 104 all give 14, then 4, which is afternoon.
  const uint32_t C = (Seed / 7) % 10;
  if (C <= 1) return tdMorning;
  if (C <= 3) return tdNoon;
  if (C <= 6) return tdAfternoon;
  if (C <= 8) return tdDusk;
  return tdNight;
}

bool SetupLook(tavrel::TTavrelViewport* Viewport, tavrel::TTavrelDirectionalLight* SunLight,
               tavrel::TTavrelDirectionalLight* FillLight, bool ModelsUsed, TTimeOfDay Time) {
  // Time indexes LookPresets below, so a value outside the enum is replaced before use.
  if (Time < 0 || Time >= TimeOfDayCount) Time = tdAfternoon;
  CurrentTimeOfDay = Time;
  const TLookPreset& P = LookPresets[static_cast<size_t>(Time)];

  // The shadows on the ground.
  const TVector3 S = P.SunDir.Normalize();
  // The horizontal part of the sunlight's path, which is the way a shadow falls. Light from
  // straight above has none, so (0, 1) is used instead of normalizing a near-zero vector.
  const TVector2 Ground{S.X, S.Z};
  SunShadowDir = Ground.Length() <= 0.001f ? TVector2{0, 1} : Ground.Normalize();
  // The light travels down, so -S.Y is the sine of the sun's elevation; the min keeps a rounding
  // error above 1 out of asin.
  const float Elevation = std::asin(std::min(1.0f, -S.Y));
  // Cosine over sine is the shadow's length per unit of height. Noon gives about 0.34; dusk would
  // give about 3.4 and is cut to 2.2.
  ShadowLength = std::clamp(std::cos(Elevation) / std::max(0.15f, std::sin(Elevation)), 0.25f, 2.2f);
  ShadowOpacity = Time == tdNight ? 0.55f : 0.85f;

  if (LookOptionGiven("--no-look")) return false;

  if (Viewport) Viewport->SetBackgroundColor(P.Background);
  // Without models the contrast is raised: at noon the sun goes from 2.0 to 2.8 and the fill from
  // 1.6 to 0.96.
  const float SunIntensity = ModelsUsed ? P.SunIntensity : P.SunIntensity * 1.4f;
  const float FillIntensity = ModelsUsed ? P.FillIntensity : P.FillIntensity * 0.6f;
  // A light component shines along its local -Z: with that as its direction axis, Direction is
  // the way the light goes.
  if (SunLight) {
    SunLight->SetOrientation(tavrel::orUpYDirectionMinusZ);
    SunLight->SetDirection(S);
    SunLight->SetColor(P.SunColor);
    SunLight->SetIntensity(SunIntensity);
    // With "--no-shadows" the light keeps the setting it came with; nothing is switched off here.
    if (!LookOptionGiven("--no-shadows")) SunLight->SetShadows(true);
  }
  if (FillLight) {
    FillLight->SetOrientation(tavrel::orUpYDirectionMinusZ);
    FillLight->SetDirection(P.FillDir.Normalize());
    FillLight->SetColor(P.FillColor);
    FillLight->SetIntensity(FillIntensity);
  }
  if (Viewport) {
    Viewport->SetScreenSpaceAmbientOcclusion(!LookOptionGiven("--no-ssao"));
    if (tavrel::TTavrelCamera* Camera = Viewport->Camera()) Camera->Perspective()->SetFieldOfView(LookFieldOfView);
    // Adds another effect on every call, so one viewport should pass through SetupLook once.
    AddLookEffect(*Viewport);
  }
  return true;
}

void SetupLighting(tavrel::TComponent* Owner, tavrel::TTavrelTransform* Parent, const TGridMap& Map, int32_t Era,
                   uint32_t Seed) {
  // Emptied before the early returns, so a daytime battle keeps no lights of an earlier night.
  LightPoints.clear();
  if (CurrentTimeOfDay != tdDusk && CurrentTimeOfDay != tdNight) return;
  if (Map.Floors < 1) return;

  // Each wall cell inside the border gives one place, on its face toward the first walkable
  // neighbour, in the map's scan order.
  static constexpr int32_t Sides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  std::vector<TVector2> Candidates;
  // Leaving out the border cells keeps the neighbour lookups on the map; a map less than 3 cells
  // wide or high yields no places.
  for (int32_t Y = 1; Y <= Map.Height - 2; ++Y)
    for (int32_t X = 1; X <= Map.Width - 2; ++X) {
      if (Map.KindAt(X, Y, 0) != tkWall) continue;
      for (const auto& D : Sides)
        if (Map.IsWalkable(X + D[0], Y + D[1], 0)) {
          // A wall at (5, 3) beside walkable (6, 3) gives (5.42, 3). The break then stops at one
          // place per wall, even with several free sides.
          Candidates.push_back({static_cast<float>(X) + 0.42f * static_cast<float>(D[0]),
                                static_cast<float>(Y) + 0.42f * static_cast<float>(D[1])});
          break;
        }
    }
  if (Candidates.empty()) return;

  const uint32_t N = static_cast<uint32_t>(Candidates.size());
  // Setting the lowest bit makes seeds 6 and 7 place the same lights.
  uint32_t R = Seed | 1u;
  // The limit ends the loop on maps that cannot hold ten lights this far apart. 64 bits keep the
  // product from overflowing.
  const uint64_t Draws = uint64_t{3} * N;
  for (uint64_t Draw = 0; Draw < Draws && LightPoints.size() < 10; ++Draw) {
    R = R * 1103515245u + 12345u;
    // The low bits of such a generator repeat with short periods, so eight are dropped before the
    // modulo.
    const TVector2& C = Candidates[(R >> 8) % N];
    // 49 is 7 squared, which saves the root. The first draw always passes, and a place drawn twice
    // fails with distance 0.
    const bool FarEnough = std::all_of(LightPoints.begin(), LightPoints.end(),
                                       [&C](const TVector2& L) { return (C - L).LengthSqr() >= 49.0f; });
    if (FarEnough) LightPoints.push_back(C);
  }

  // Without an owner nothing would free them.
  if (!Owner || LookOptionGiven("--no-look")) return;
  const TTavrelColorRGB Color = NightLightColor(Era);
  const float BulbRadius = Era == 0 || Era == 1 ? 0.09f : 0.07f;
  for (const TVector2& L : LightPoints) {
    // The second ground coordinate is world Z; the height is the same for all lights.
    const TVector3 Position{L.X, 2.1f, L.Y};
    auto* Light = new tavrel::TTavrelPointLight(Owner);
    Light->SetTranslation(Position);
    Light->SetColor(Color);
    Light->SetIntensity(2.2f);
    Light->SetRadius(7.0f);
    auto* Bulb = new tavrel::TTavrelSphere(Owner);
    Bulb->SetTranslation(Position);
    Bulb->SetRadius(BulbRadius);
    // Unlit, the bulb shows its full colour in the dark. It ignores picking, and it casts no
    // shadow because it sits exactly where the point light is.
    Bulb->SetMaterial(tavrel::pmUnlit);
    Bulb->SetColor({Color.X, Color.Y, Color.Z, 1});
    Bulb->SetPickable(false);
    Bulb->SetCastShadows(false);
    if (Parent) {
      Parent->Add(Light);
      Parent->Add(Bulb);
    }
  }
}

}  // namespace quillan
