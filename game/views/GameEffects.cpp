/*
 * Turns battle reports into short-lived primitives and carries them to their end. OnEffect chooses
 * tracers, a sphere or both; SpawnTracer and SpawnSphere create the shape under FParent and push a
 * TEffect onto Effects. UpdateEffects then ages that record, has Animate place the shape according
 * to its Age, and drops shape and record together once Life is reached. Tracers and the invisible
 * sphere share kind 7, so Animate tells them apart by the shape's class.
 */
#include "game/views/GameEffects.h"

#include <algorithm>
#include <cmath>

#include "game/battle/GameBattle.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelTransform.h"

namespace quillan {

using tavrel::TTavrelBox;
using tavrel::TTavrelColor;
using tavrel::TVector3;

namespace {

constexpr float EffectsPi = 3.14159265f;

float Clamp01(float V) { return std::clamp(V, 0.0f, 1.0f); }

// Radius, colour and life of each kind's sphere.
struct TSphereKind {
  float Radius;
  TTavrelColor Color;
  float Life;
};
constexpr TSphereKind SphereKinds[8] = {
    {0.08f, {1.0f, 0.9f, 0.4f, 1}, 0.25f},   // projectile
    {0.3f, {1, 1, 1, 1}, 0.2f},              // impact
    {0.14f, {0.25f, 0.3f, 0.25f, 1}, 0.6f},  // thrown arc
    {1.0f, {1.0f, 0.55f, 0.15f, 1}, 1.0f},   // explosion
    {0.2f, {0.35f, 0.9f, 0.5f, 1}, 0.6f},    // rising marker
    {0.08f, {1.0f, 0.9f, 0.4f, 1}, 0.3f},    // projectile past the target
    {0.18f, {0.7f, 0.4f, 1.0f, 1}, 0.4f},    // spell bolt
    {0.01f, {1, 1, 1, 1}, 1.2f},             // nothing visible
};

}  // namespace

TBattleEffects::TBattleEffects(tavrel::TComponent* AOwner, tavrel::TTavrelTransform* AParent)
    : TComponent(AOwner), FParent(AParent) {
  // FParent is a plain pointer to a component that lives elsewhere; this request is what brings
  // its destruction to Notification.
  if (FParent) FreeNotification(FParent);
}

void TBattleEffects::Notification(tavrel::TComponent* Component, tavrel::TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // A removal notice without csDestroying leaves FParent set. Once it is null, new shapes are
  // still made and aged, but go into no world.
  if (Operation == tavrel::opRemove && Component && Component == static_cast<tavrel::TComponent*>(FParent) &&
      Component->ComponentState().Contains(tavrel::csDestroying))
    FParent = nullptr;
}

void TBattleEffects::Attach(TBattle& Battle) { Battle.OnEffect = TBattleEffectEvent(this, &TBattleEffects::OnEffect); }

void TBattleEffects::OnEffect(int32_t Kind, const TVector3& From, const TVector3& To, int32_t Style, int32_t Count) {
  // SpawnSphere indexes the eight entries of SphereKinds without a check of its own, so the range
  // is enforced here.
  if (Kind < 0 || Kind > 7) return;
  TVector3 End = To;
  if (Kind == 0 || Kind == 5) {
    // With From (0, 0, 0) and To (10, 0, 0) the end is (12, 0.3, 0.3): 1.5 further along the line,
    // then the fixed offset.
    if (Kind == 5) End = To + (To - From).Normalize() * 1.5f + TVector3{0.5f, 0.3f, 0.3f};
    switch (Style) {
      case 1:
        SpawnTracer(From, End, 0.6f, 0.035f, 0, TracerColor);
        break;
      case 2:
        // A burst of 3 starts its tracers at 0, 0.08 and 0.16 seconds. A Count of 0 makes nothing
        // at all.
        for (int32_t I = 0; I < Count; ++I) SpawnTracer(From, End, 0.9f, 0.045f, 0.08f * static_cast<float>(I), TracerColor);
        return;
      case 3: {
        const float D = (End - From).Length();
        TVector3 Side{1, 0, 0};
        // Side is the horizontal perpendicular of the shot. A vertical shot has no horizontal part
        // to turn, so it keeps the X axis.
        const TVector3 Flat{End.X - From.X, 0, End.Z - From.Z};
        if (Flat.Length() > 0.0001f) Side = TVector3{-Flat.Z, 0, Flat.X}.Normalize();
        const float Spread = std::max(D * 0.25f, 1.0f), Rise = std::max(D / 6, 1.0f);
        for (int32_t I = 0; I < Count; ++I) {
          // The pellets fan out evenly around End while 7 * I % 5 shuffles their heights. At
          // distance 8 with Count 5, Across runs -0.48, -0.24, 0, 0.24, 0.48 and the height
          // factors are -2, 0, 2, -1, 1, so no two neighbours form a straight row.
          const float Across = Spread * (static_cast<float>(I) - static_cast<float>(Count - 1) / 2) * 0.12f;
          const float Up = Rise * static_cast<float>((7 * I) % 5 - 2) * 0.06f;
          SpawnTracer(From, End + Side * Across + TVector3{0, Up, 0}, 0.5f, 0.04f, 0, TracerColor);
        }
        return;
      }
      case 4:
        SpawnTracer(From, End, 0.9f, 0.04f, 0, {0.8f, 0.65f, 0.4f, 1});
        break;
      default:
        SpawnTracer(From, End, 2, 0.05f, 0, TracerColor);
        break;
    }
  }
  SpawnSphere(Kind, From, End);
}

// Kind must be 0..7. The sphere is owned by this component; FParent merely shows it, and the
// record's Shape pointer is what UpdateEffects later deletes.
void TBattleEffects::SpawnSphere(int32_t Kind, const TVector3& From, const TVector3& To) {
  const TSphereKind& K = SphereKinds[Kind];
  auto* Sphere = new tavrel::TTavrelSphere(this);
  Sphere->SetRadius(K.Radius);
  Sphere->SetMaterial(tavrel::pmUnlit);
  Sphere->SetColor(K.Color);
  Sphere->SetPickable(false);
  Sphere->SetCastShadows(false);
  Sphere->SetTranslation(From);
  // The explosion waits for its throw; kind 7 never shows.
  if (Kind == 3 || Kind == 7) Sphere->SetExists(false);
  if (FParent) FParent->Add(Sphere);
  auto E = std::make_unique<TEffect>();
  E->Kind = Kind;
  E->Shape = Sphere;
  E->From = From;
  E->To = To;
  E->Life = K.Life;
  Effects.push_back(std::move(E));
}

void TBattleEffects::SpawnTracer(const TVector3& From, const TVector3& To, float MaxLength, float Thickness,
                                 float Delay, const TTavrelColor& Colour) {
  const TVector3 Line = To - From;
  const float Distance = Line.Length();
  const float Length = std::min(std::max(Distance, 0.1f), MaxLength);
  auto* Box = new TTavrelBox(this);
  Box->SetMaterial(tavrel::pmUnlit);
  Box->SetColor(Colour);
  Box->SetPickable(false);
  Box->SetCastShadows(false);
  Box->SetExists(Delay <= 0);
  Box->SetSize({Thickness, Thickness, Length});
  Box->SetTranslation(From);
  // The box's Z axis along the line.
  if (Distance > 0.001f) {
    const TVector3 N = Line * (1 / Distance);
    // The cross product of the Z axis and N, the axis that turns Z onto N by acos(N.Z). For N =
    // (1, 0, 0) that is a quarter turn about Y. It vanishes when N lies along Z: +Z needs no turn,
    // -Z gets the half turn about Y below.
    const TVector3 Axis{-N.Y, N.X, 0};
    if (Axis.Length() > 0.0001f) {
      const TVector3 A = Axis.Normalize();
      // Rounding can push N.Z slightly past 1, where acos gives NaN; hence the clamp.
      Box->SetRotation({A.X, A.Y, A.Z, std::acos(std::clamp(N.Z, -1.0f, 1.0f))});
    } else if (N.Z < 0) {
      Box->SetRotation({0, 1, 0, EffectsPi});
    }
  }
  if (FParent) FParent->Add(Box);
  auto E = std::make_unique<TEffect>();
  E->Kind = 7;
  E->Shape = Box;
  E->From = From;
  E->To = To;
  E->Delay = Delay;
  E->MaxLength = MaxLength;
  // After the delay come 0.35 seconds of flight and 0.7 of thinning, the same figures Animate
  // uses; change them together.
  E->Life = Delay + 1.05f;
  Effects.push_back(std::move(E));
}

void TBattleEffects::Animate(TEffect& E) {
  tavrel::TTavrelTransform* S = E.Shape;
  if (!S) return;
  const float T = E.Life > 0 ? Clamp01(E.Age / E.Life) : 1.0f;
  const float Uniform = 1;
  switch (E.Kind) {
    case 0:
    case 5:
      S->SetTranslation(TVector3::Lerp(T, E.From, E.To));
      break;
    case 1:
      S->SetTranslation(E.To);
      S->SetScale(TVector3{Uniform, Uniform, Uniform} * (T + 0.3f));
      break;
    case 2:
      // The parabola is 0 at both ends and lifts the throw by 1.5 halfway.
      S->SetTranslation(TVector3::Lerp(T, E.From, E.To) + TVector3{0, 6 * T * (1 - T), 0});
      break;
    case 3: {
      // The 0.6 seconds match the life of the thrown arc (kind 2), and the 0.4 left of the
      // explosion's life drive U from 0 to 1. The scale goes from 0.2 up to 2.7 at U = 0.5 and
      // back to 0.2.
      S->SetExists(E.Age >= 0.6f);
      if (E.Age < 0.6f) break;
      const float U = Clamp01((E.Age - 0.6f) / 0.4f);
      S->SetTranslation(E.To + TVector3{0, 0.4f, 0});
      S->SetScale(TVector3{Uniform, Uniform, Uniform} * (2.5f * std::sin(EffectsPi * U) + 0.2f));
      break;
    }
    case 4:
      S->SetTranslation(E.To + TVector3{0, 0.6f + 1.2f * T, 0});
      break;
    case 6:
      S->SetTranslation(TVector3::Lerp(T, E.From, E.To) + TVector3{0, 0.5f, 0});
      break;
    case 7: {
      // A sphere of kind 7 also arrives here; it stays hidden, and the cast below would be invalid
      // for it.
      if (!S->InheritsFrom(TTavrelBox::StaticClassInfo())) break;
      auto* Box = static_cast<TTavrelBox*>(S);
      if (E.Age < E.Delay) {
        Box->SetExists(false);
        break;
      }
      Box->SetExists(true);
      const TVector3 Line = E.To - E.From;
      const float Distance = Line.Length();
      const float Length = std::min(std::max(Distance, 0.1f), E.MaxLength);
      // Grow slides the box's centre from half a length after From to half a length before To:
      // over distance 10 with length 2, from 1 to 9.
      const float Grow = Clamp01((E.Age - E.Delay) / 0.35f);
      if (Distance > 0.001f)
        Box->SetTranslation(E.From + Line * (((Distance - Length) * Grow + Length / 2) / Distance));
      else
        Box->SetTranslation(E.From);
      float W = Box->Size().X;
      const float Fade = Clamp01((E.Age - E.Delay - 0.35f) / 0.7f);
      if (Fade > 0) W = std::max((1 - 0.6f * Fade) * W, 0.004f);
      Box->SetSize({W, W, Length});
      break;
    }
    default:
      break;
  }
}

void TBattleEffects::UpdateEffects(float Dt) {
  size_t I = 0;
  while (I < Effects.size()) {
    TEffect& E = *Effects[I];
    E.Age += Dt;
    Animate(E);
    if (E.Age >= E.Life) {
      delete E.Shape;
      Effects.erase(Effects.begin() + static_cast<std::ptrdiff_t>(I));
      continue;
    }
    ++I;
  }
}

}  // namespace quillan
