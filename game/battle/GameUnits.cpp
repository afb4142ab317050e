#include "game/battle/GameUnits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/rules/DorvekDice.h"
#include "math/TavrelVectorGeometry.h"
#include "transform/TavrelTransform.h"

namespace quillan {

using namespace tavrel;

uint32_t UnitNameHash(std::string_view S) { return HashText(S); }

TVector3 CellStandPosition(int32_t X, int32_t Y, int32_t Floor) {
  TVector3 P = GridToWorld(X, Y, Floor);
  if (ActiveGridMap) P.Y += ActiveGridMap->StandHeight(X, Y, Floor);
  return P;
}

TVector3 StepPosition(int32_t Kind, const TVector3& A, const TVector3& B, float T) {
  // The horizontal lerp by S; the height is set by each curve.
  const auto H = [&A, &B](float S) { return TVector3{A.X + (B.X - A.X) * S, 0, A.Z + (B.Z - A.Z) * S}; };
  constexpr float Pi = std::numbers::pi_v<float>;
  TVector3 P;
  switch (Kind) {
    case 2:  // vault: an arc one unit high at mid-step
      P = H(T);
      P.Y = A.Y + 4 * T * (1 - T);
      return P;
    case 3:  // climb: up to the edge, up, then on
      if (T < 0.2f) {
        P = H(0.35f * T / 0.2f);
        P.Y = A.Y;
      } else if (T < 0.8f) {
        P = H(0.35f);
        P.Y = A.Y + SmoothStep((T - 0.2f) / 0.6f) * (B.Y - A.Y);
      } else {
        P = H(0.35f + (T - 0.8f) * 0.65f / 0.2f);
        P.Y = B.Y;
      }
      return P;
    case 4:  // leap up: a jump of one unit over the low step, then up onto the top
      if (T < 0.35f) {
        const float F = T / 0.35f;
        P = H(0.5f * F);
        P.Y = A.Y + SmoothStep(F) * 1.0f + std::sin(Pi * F) * 0.3f;
      } else if (T < 0.75f) {
        const float F = (T - 0.35f) / 0.4f;
        P = H(0.5f + 0.25f * F);
        P.Y = (A.Y + 1) + SmoothStep(F) * (B.Y - A.Y - 1);
      } else {
        P = H(T);
        P.Y = B.Y;
      }
      return P;
    case 5:  // drop: to the edge, then a fall
      if (T < 0.35f) {
        P = H(0.5f * T / 0.35f);
        P.Y = A.Y;
      } else {
        const float F = (T - 0.35f) / 0.65f;
        P = H(0.5f + 0.5f * F);
        P.Y = A.Y + (B.Y - A.Y) * F * F;
      }
      return P;
    case 6:  // hop up
      P = H(T);
      P.Y = A.Y + SmoothStep(std::min(1.0f, 1.4f * T)) * (B.Y - A.Y) + std::sin(Pi * T) * 0.3f;
      return P;
    default:
      return TVector3::Lerp(T, A, B);
  }
}

// ---------------------------------------------------------------------------------------------
// TTacticalUnit

TTacticalUnit::TTacticalUnit(TComponent* AOwner, TTavrelTransform* Parent, const std::string& AName, int32_t ATeam,
                             const TTavrelColor& Color)
    : TeamColor(Color), Owner(AOwner), NameHash(UnitNameHash(AName)), Name(AName), Team(ATeam) {
  FRoot = new TTavrelTransform(AOwner);
  FOwnsRoot = AOwner == nullptr;
  // The owner may free the root before the unit goes; the observer forgets it then.
  FRootObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FRootObserver->OnFreeNotification = {this, &TTacticalUnit::RootFreed};
  FRootObserver->SetObserved(FRoot);
  if (Parent) Parent->Add(FRoot);
  SetKind("soldier");
  ApplyFacing();
  MoveRootTo(CellStandPosition(X, Y, Floor));
}

TTacticalUnit::~TTacticalUnit() {
  FRootObserver.reset();
  if (FOwnsRoot && FRoot) delete FRoot;
}

void TTacticalUnit::RootFreed(TFreeNotificationObserver*) {
  FRoot = nullptr;
  FOwnsRoot = false;
}

void TTacticalUnit::SetKind(const std::string& AKind) {
  Kind = AKind;
  IsAnimal = std::find(AnimalKinds.begin(), AnimalKinds.end(), AKind) != AnimalKinds.end();
  IsCivilian = AKind == "civilian";
  if (IsAnimal) {
    MaxAp = 18;
    MaxHealth = 12;
    Armed = false;
    Grenades = 0;
    HealingItems = 0;
    ViewAngle = 300.0f;
    WalkSpeed = 6.0f;
  } else if (AKind == "soldier_sniper") {
    MaxAp = 12;
    Grenades = 1;
  } else if (AKind == "guard") {
    MaxAp = 12;
    Grenades = 0;
    HealingItems = 1;
  }
  Ap = MaxAp;
  Health = MaxHealth;
  RefreshVisuals();
}

void TTacticalUnit::SyncFromCharacter() {
  if (!Character) return;
  MaxHealth = Character->MaxHp;
  Health = Character->Dead ? 0 : Character->Hp;
  MaxAp = Character->AbpPerRound();
  Ap = Character->AbpPool;
  if (Character->Incapacitated && IsAlive() && Stance != 2) SetStance(2);
  if (IsAlive())
    RefreshVisuals();
  else
    SetDead();
}

std::string TTacticalUnit::DisplayName() const {
  if (Character && !Character->Name.empty()) return Character->Name;
  return Name;
}

bool TTacticalUnit::CanAct() const { return IsAlive() && (!Character || Character->CanAct()); }

void TTacticalUnit::SetDead() {
  Health = 0;
  Ap = 0;
  Walking = false;
  ActionTimeLeft = 0;
  Path.Clear();
  LeaveCover();
  Selected = false;
  MoveRootTo(CellStandPosition(X, Y, Floor));
}

void TTacticalUnit::SetStance(int32_t AStance) { Stance = AStance; }

void TTacticalUnit::SetFacing(int32_t F) {
  Facing = F % 8 & 7;
  ApplyFacing();
}

void TTacticalUnit::FaceToward(int32_t Dx, int32_t Dy) {
  const int32_t SX = (Dx > 0) - (Dx < 0), SY = (Dy > 0) - (Dy < 0);
  for (int32_t F = 0; F < 8; ++F)
    if (FacingOffsets[F][0] == SX && FacingOffsets[F][1] == SY) {
      SetFacing(F);
      return;
    }
}

TVector2 TTacticalUnit::FacingVector() const {
  const auto& O = FacingOffsets[Facing & 7];
  return TVector2{static_cast<float>(O[0]), static_cast<float>(O[1])}.Normalize();
}

float TTacticalUnit::EyeHeight() const { return StanceEyeHeights[std::clamp(Stance, 0, 2)]; }
float TTacticalUnit::BodyHeight() const { return StanceBodyHeights[std::clamp(Stance, 0, 2)]; }

void TTacticalUnit::TakeCover(int32_t Dir) {
  InCover = true;
  CoverDir = Dir % 8 & 7;
}

void TTacticalUnit::LeaveCover() {
  if (InCover) InCover = false;
}

void TTacticalUnit::ApplyFacing() {
  if (!FRoot) return;
  const auto& O = FacingOffsets[Facing & 7];
  FRoot->SetRotation({0, 1, 0, std::atan2(static_cast<float>(O[0]), static_cast<float>(O[1]))});
}

void TTacticalUnit::MoveRootTo(const TVector3& P) {
  if (FRoot) FRoot->SetTranslation(P);
}

void TTacticalUnit::PlaceAt(int32_t AX, int32_t AY, int32_t AFloor) {
  X = AX;
  Y = AY;
  Floor = AFloor;
  Path.Clear();
  MoveRootTo(CellStandPosition(X, Y, Floor));
  if (Walking) {
    Walking = false;
    ActionTimeLeft = 0;
    RefreshAnimation();
  }
}

void TTacticalUnit::MoveAlongPath(const TGridPointList& Points) {
  Path.Clear();
  Path.AddRange(Points);
  if (Path.Empty()) return;
  PathIndex = 0;
  StepProgress = 0;
  StepAnimIndex = -1;
  StepFrom = {X, Y, Floor};
  Walking = true;
  LeaveCover();
  FaceToward(Path[0].X - X, Path[0].Y - Y);
  ActionTimeLeft = 0;
  RefreshAnimation();
}

int32_t TTacticalUnit::StepKindOf(const TGridPoint& A, const TGridPoint& B) const {
  if (ActiveGridMap) return ActiveGridMap->StepKind(A.X, A.Y, A.Floor, B.X, B.Y, B.Floor);
  return StepKindByCells(A.X, A.Y, A.Floor, B.X, B.Y, B.Floor);
}

void TTacticalUnit::Arrive() {
  Walking = false;
  Path.Clear();
  MoveRootTo(CellStandPosition(X, Y, Floor));
  RefreshAnimation();
}

void TTacticalUnit::Update(float SecondsPassed) {
  const float Dt = SecondsPassed;
  if (HasModel && ActionTimeLeft > 0) {
    ActionTimeLeft -= Dt;
    if (ActionTimeLeft <= 0) {
      ActionTimeLeft = 0;
      AnimationName.clear();
      RefreshAnimation();
    }
  }
  if (!Walking) {
    WalkTime = 0;
    return;
  }
  WalkTime += Dt;
  if (PathIndex < 0 || PathIndex >= Path.Count()) {  // nothing left to walk
    Arrive();
    return;
  }

  TGridPoint Target = Path[PathIndex];
  const int32_t Kind = StepKindOf(StepFrom, Target);
  const float Duration = Kind >= 0 && Kind < 7 ? StepAnimDurations[Kind] : 0;
  if (Duration <= 0) {
    float D = PointsDistance(CellStandPosition(StepFrom.X, StepFrom.Y, StepFrom.Floor),
                             CellStandPosition(Target.X, Target.Y, Target.Floor));
    if (D < 0.0001f) D = 1;
    StepProgress += Dt * WalkSpeed / D;
  } else {
    if (StepAnimIndex != PathIndex) {
      StepAnimIndex = PathIndex;
      PlayAction(StepAnimNames[Kind], Duration);
    }
    StepProgress += Dt / Duration;
  }

  while (StepProgress >= 1) {
    StepProgress -= 1;
    X = Target.X;
    Y = Target.Y;
    Floor = Target.Floor;
    StepFrom = Target;
    ++PathIndex;
    if (PathIndex >= Path.Count()) {
      Arrive();
      return;
    }
    Target = Path[PathIndex];
    if (Target.X != StepFrom.X || Target.Y != StepFrom.Y) FaceToward(Target.X - StepFrom.X, Target.Y - StepFrom.Y);
  }
  MoveRootTo(StepPosition(StepKindOf(StepFrom, Target), CellStandPosition(StepFrom.X, StepFrom.Y, StepFrom.Floor),
                          CellStandPosition(Target.X, Target.Y, Target.Floor), StepProgress));
}

void TTacticalUnit::SetHovered(bool B) {
  if (Hovered != B) Hovered = B;
}

void TTacticalUnit::SetSelected(bool B) {
  if (Selected != B) Selected = B;
}

void TTacticalUnit::PlayAction(std::string_view ActionName, float Duration) {
  if (!HasModel || !IsAlive()) return;
}

}  // namespace quillan
