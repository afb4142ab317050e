// The short-lived 3D effects of a battle: projectiles, impacts, arcs, explosions, rising markers,
// spell bolts and tracer lines. The battle reports each through its effect callback (OnEffect,
// installed on TBattle::OnEffect); every effect is one primitive in the world that UpdateEffects
// ages and animates each frame and frees when its life is over.
//
// TBattleEffects is the owner component of the effects' shapes: freeing it frees every shape.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/TavrelComponents.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelTransform;
}  // namespace tavrel

namespace quillan {

class TBattle;

struct TEffect {
  int32_t Kind = 0;  // 0..7
  // A sphere, or a box for a tracer (kind 7); owned by the effects.
  tavrel::TTavrelTransform* Shape = nullptr;
  tavrel::TVector3 From;
  tavrel::TVector3 To;
  float Age = 0;
  float Life = 0;
  // Tracers only: the seconds before it shows, and its longest drawn length.
  float Delay = 0;
  float MaxLength = 0;
};

// The colour of tracers unless a style names another.
inline constexpr tavrel::TTavrelColor TracerColor{1.0f, 0.85f, 0.3f, 1};

class TBattleEffects : public tavrel::TComponent {
  TAVREL_COMPONENT(TBattleEffects, tavrel::TComponent)

 public:
  // The shapes go into Parent (the world), which may be freed first.
  TBattleEffects(tavrel::TComponent* AOwner, tavrel::TTavrelTransform* AParent);

  // Installs OnEffect as the battle's effect callback.
  void Attach(TBattle& Battle);

  // The battle's effect report: tracers first for kinds 0 and 5 (by Style, Count of them for
  // bursts and pellets, which then make nothing else), then a sphere of the kind.
  void OnEffect(int32_t Kind, const tavrel::TVector3& From, const tavrel::TVector3& To, int32_t Style, int32_t Count);
  // One tracer line from From toward To, shown after Delay seconds.
  void SpawnTracer(const tavrel::TVector3& From, const tavrel::TVector3& To, float MaxLength, float Thickness,
                   float Delay, const tavrel::TTavrelColor& Colour);
  // One frame: every effect ages by Dt and moves; those whose life is over go.
  void UpdateEffects(float Dt);

  tavrel::TTavrelTransform* Parent() const { return FParent; }
  std::vector<std::unique_ptr<TEffect>> Effects;

 protected:
  void Notification(tavrel::TComponent* Component, tavrel::TOperation Operation) override;

 private:
  void SpawnSphere(int32_t Kind, const tavrel::TVector3& From, const tavrel::TVector3& To);
  void Animate(TEffect& Effect);

  tavrel::TTavrelTransform* FParent = nullptr;
};

}  // namespace quillan
