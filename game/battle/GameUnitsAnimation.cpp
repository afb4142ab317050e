// The clips of a unit's model: the base animation from the state (looping while alive), one-shot
// actions timed by ActionTimeLeft, the clip held with the unit's weapon kind, and per-unit
// variants, start times and speeds taken from the name hash.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/battle/GameUnits.h"
#include "render/TavrelScene.h"

namespace quillan {

using namespace tavrel;

// Death is tested before walking, so a dead unit whose Walking flag is still set gets its death
// clip. Stance is clamped to 0..2 because it indexes both arrays. Running counts just for a
// standing unit.
std::string TTacticalUnit::BaseAnimationName() const {
  static constexpr std::array<std::string_view, 3> Dead = {"die", "kneel_die", "prone_die"};
  static constexpr std::array<std::string_view, 3> Idle = {"idle", "kneel_idle", "prone_idle"};
  const size_t S = static_cast<size_t>(std::clamp(Stance, 0, 2));
  if (!IsAlive()) return std::string(Dead[S]);
  if (Walking) {
    if (S == 1) return "kneel_walk";
    if (S == 2) return "prone_crawl";
    return Character && Character->Running ? "run" : "walk";
  }
  return std::string(Idle[S]);
}

// Tries the clip for the held grip, then the plain name, then the "@rifle" one. An empty result
// means that the model has none of them.
std::string TTacticalUnit::WeaponClip(const std::string& ClipBase) const {
  if (!ModelScene) return {};
  if (GripKind > 0 && GripKind < static_cast<int32_t>(GripNames.size())) {
    const std::string Held = ClipBase + "@" + std::string(GripNames[static_cast<size_t>(GripKind)]);
    if (ModelScene->HasAnimation(Held)) return Held;
  }
  if (ModelScene->HasAnimation(ClipBase)) return ClipBase;
  if (ModelScene->HasAnimation(ClipBase + "@rifle")) return ClipBase + "@rifle";
  return {};
}

// A posture clip that is missing falls back to its standing form: "kneel_idle" is looked up again
// as "idle". If that fails too, the name comes back unresolved, so callers must still ask
// HasAnimation.
std::string TTacticalUnit::ResolveClip(const std::string& ClipBase) const {
  std::string Clip = WeaponClip(ClipBase);
  if (Clip.empty() && (ClipBase.starts_with("kneel_") || ClipBase.starts_with("prone_")))
    Clip = WeaponClip(ClipBase.substr(ClipBase.find('_') + 1));
  return Clip.empty() ? ClipBase : Clip;
}

std::string TTacticalUnit::PickClipVariant(const std::string& Clip) const {
  if (!ModelScene) return Clip;
  const size_t At = Clip.find('@');
  const std::string Head = Clip.substr(0, At);
  const std::string Tail = At == std::string::npos ? std::string() : Clip.substr(At);
  std::vector<std::string> Candidates;
  for (const std::string_view Suffix : ClipVariantSuffixes) {
    // The suffix goes before the grip part: "idle@rifle" splits into "idle" and "@rifle", with the
    // suffix between them.
    std::string Candidate = Head + std::string(Suffix) + Tail;
    if (ModelScene->HasAnimation(Candidate)) Candidates.push_back(std::move(Candidate));
  }
  if (Candidates.empty()) return Clip;
  // The hash does not change between calls here, so a unit keeps its variant as long as the
  // candidates are the same.
  return Candidates[(NameHash >> 8) % Candidates.size()];
}

void TTacticalUnit::PlayClip(const std::string& Clip, bool Loop, float Speed) {
  if (!ModelScene) return;
  TPlayAnimationParameters Parameters;
  Parameters.Name = Clip;
  Parameters.Loop = Loop;
  Parameters.Forward = true;
  Parameters.TransitionDuration = 0.25;
  // Looping units start somewhere in their cycle, so that they do not move in step.
  const double Duration = ModelScene->AnimationDuration(Clip);
  // With NameHash 1500 the remainder is 503, so a 2 s clip starts at about 1.009 s. The fraction
  // stays below 1.
  if (Loop && Duration > 0) Parameters.InitialTime = static_cast<double>(NameHash % 997) / 997.0 * Duration;
  ModelScene->SetTimePlayingSpeed(Speed);
  ModelScene->PlayAnimation(Parameters);
}

void TTacticalUnit::PlayBase(const std::string& BaseName, bool Loop) {
  // The same name again is ignored, so repeated refreshes do not restart a running clip.
  if (!HasModel || !ModelScene || BaseName == AnimationName) return;
  AnimationName = BaseName;
  std::string Clip = ResolveClip(BaseName);
  if (!ModelScene->HasAnimation(Clip)) {
    Clip = ResolveClip("idle");
    Loop = true;
  }
  if (!ModelScene->HasAnimation(Clip)) return;
  Clip = PickClipVariant(Clip);
  // The remainder 0..100 gives loop speeds from 0.9 to 1.1; 50 gives 1.0.
  PlayClip(Clip, Loop, Loop ? 0.9f + static_cast<float>((NameHash >> 16) % 101) * 0.002f : 1.0f);
  // Must be set before AttachWeapon, which searches ClipName for "@melee".
  ClipName = Clip;
  AttachWeapon(Clip.find('@') != std::string::npos);
}

void TTacticalUnit::RefreshAnimation() {
  if (!HasModel || ActionTimeLeft > 0) return;
  PlayBase(BaseAnimationName(), IsAlive());
}

void TTacticalUnit::PlayAction(std::string_view ActionName, float Duration) {
  if (!HasModel || !ModelScene || !IsAlive()) return;
  const std::string Action(ActionName);
  std::string Clip;
  if (Stance == 1)
    Clip = ResolveClip("kneel_" + Action);
  else if (Stance == 2)
    Clip = ResolveClip("prone_" + Action);
  if (Clip.empty() || !ModelScene->HasAnimation(Clip)) Clip = ResolveClip(Action);
  if (!ModelScene->HasAnimation(Clip)) return;
  Clip = PickClipVariant(Clip);
  // Storing the action's name makes the next PlayBase see a change and start the base clip again.
  AnimationName = Action;
  ClipName = Clip;
  const float D = static_cast<float>(ModelScene->AnimationDuration(Clip));
  ActionTimeLeft = D;
  // Without a wanted duration the clip runs at its own speed and the action lasts as long as the
  // clip. Otherwise a 1.5 s clip with Duration 0.5 plays at speed 3.
  if (Duration <= 0 || D <= 0) {
    PlayClip(Clip, false, 1);
  } else {
    // Stretched to last exactly Duration.
    PlayClip(Clip, false, D / Duration);
    ActionTimeLeft = Duration;
  }
  AttachWeapon(Clip.find('@') != std::string::npos);
}

}  // namespace quillan
