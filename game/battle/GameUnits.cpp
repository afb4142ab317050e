/*
 * Runs a combatant on the grid: its state, its walk and the small visual tree that mirrors both.
 * The cell, stance, facing and life are the truth, and the Apply, Refresh and Update methods
 * derive the visuals from them, so state has to change before they are called. Visual pointers may
 * be null, on a headless unit or after the owner freed the root, and the methods here test for
 * that before use. A walk starts in MoveAlongPath; Advance then adds progress within a step, and
 * EnterNextCell commits a cell once that progress reaches 1. Update does both for a frame.
 */
#include "game/battle/GameUnits.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekDice.h"
#include "math/TavrelVectorGeometry.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "transform/TavrelTransform.h"
#include "viewport/behaviors/TavrelBehaviors.h"

namespace quillan {

using namespace tavrel;

uint32_t UnitNameHash(std::string_view S) { return HashText(S); }

TVector3 CellStandPosition(int32_t X, int32_t Y, int32_t Floor) {
  TVector3 P = GridToWorld(X, Y, Floor);
  if (ActiveGridMap) P.Y += ActiveGridMap->StandHeight(X, Y, Floor);
  return P;
}

// T is expected in 0..1. The pieces of each curve meet at their borders, so the figure doesn't
// jump when T passes from one to the next.
TVector3 StepPosition(int32_t Kind, const TVector3& A, const TVector3& B, float T) {
  // The horizontal lerp by S; the height is set by each curve.
  const auto H = [&A, &B](float S) { return TVector3{A.X + (B.X - A.X) * S, 0, A.Z + (B.Z - A.Z) * S}; };
  constexpr float Pi = std::numbers::pi_v<float>;
  TVector3 P;
  switch (Kind) {
    case 2:  // vault: an arc one unit high at mid-step
      P = H(T);
      // 4T(1 − T) is 0 at both ends and 1 at T = 0.5. B's height plays no part here.
      P.Y = A.Y + 4 * T * (1 - T);
      return P;
    case 3:  // climb: up to the edge, up, then on
      // The first fifth of the time covers 35 % of the ground, the next three fifths go straight
      // up, and the last fifth covers the other 65 %.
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
        // At T = 0.35 the figure is halfway across and one unit above A; at T = 0.75 it is three
        // quarters across at B's height, where plain H(T) takes over without a jump.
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
        // F squared makes the fall accelerate: half of the fall time covers a quarter of the
        // height.
        const float F = (T - 0.35f) / 0.65f;
        P = H(0.5f + 0.5f * F);
        P.Y = A.Y + (B.Y - A.Y) * F * F;
      }
      return P;
    case 6:  // hop up
      P = H(T);
      // The rise is complete at T of about 0.71, while the sine bump fades out at T = 1, so the
      // figure settles onto B from slightly above.
      P.Y = A.Y + SmoothStep(std::min(1.0f, 1.4f * T)) * (B.Y - A.Y) + std::sin(Pi * T) * 0.3f;
      return P;
    // Kinds 0 and 1, and any number without a curve, follow the straight line.
    default:
      return TVector3::Lerp(T, A, B);
  }
}

// ---------------------------------------------------------------------------------------------
// TTacticalUnit

namespace {

TTavrelColor LerpUnitColor(const TTavrelColor& A, const TTavrelColor& B, float T) {
  return {A.X + (B.X - A.X) * T, A.Y + (B.Y - A.Y) * T, A.Z + (B.Z - A.Z) * T, A.W + (B.W - A.W) * T};
}

constexpr TTavrelColor UnitWhite{1, 1, 1, 1};

// The turn about the vertical axis of a direction 0..7: its +Z points along the grid step.
float UnitFacingAngle(int32_t F) {
  // The mask keeps the index inside the table. Direction 0, the step (0, 1), gives angle 0, and
  // direction 6, the step (1, 0), gives a quarter turn.
  const auto& O = FacingOffsets[static_cast<size_t>(F & 7)];
  return std::atan2(static_cast<float>(O[0]), static_cast<float>(O[1]));
}

// Label parts and rings: drawn without lighting, never picked.
void MakeUnitOverlay(TTavrelAbstractPrimitive* P) {
  P->SetMaterial(pmUnlit);
  P->SetPickable(false);
}

}  // namespace

// The figure is built before the kind, pose and facing are applied, because those calls write into
// its parts; on a headless unit they find null pointers and change just the state. The unit starts
// at cell (0, 0, 0).
TTacticalUnit::TTacticalUnit(TComponent* AOwner, TTavrelTransform* Parent, const std::string& AName, int32_t ATeam,
                             const TTavrelColor& Color)
    : TeamColor(Color), Owner(AOwner), NameHash(UnitNameHash(AName)), Name(AName), Team(ATeam) {
  FRoot = new TTavrelTransform(AOwner);
  FOwnsRoot = AOwner == nullptr;
  // The owner may free the root before the unit goes; the observer forgets it then.
  FRootObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  // The handler is set before observing begins, so the root is not watched without one.
  FRootObserver->OnFreeNotification = {this, &TTacticalUnit::RootFreed};
  FRootObserver->SetObserved(FRoot);
  if (Parent) {
    Parent->Add(FRoot);
    BuildFigure();
  }
  SetKind("soldier");
  ApplyStancePose();
  ApplyFacing();
  MoveRootTo(CellStandPosition(X, Y, Floor));
}

TTacticalUnit::~TTacticalUnit() {
  // The observer goes first, so that deleting the root no longer calls back into a unit being
  // destroyed. A root with an outside owner is left to that owner.
  FRootObserver.reset();
  if (FOwnsRoot && FRoot) delete FRoot;
}

TComponent* TTacticalUnit::VisualOwner() const { return Owner ? Owner : static_cast<TComponent*>(FRoot); }

void TTacticalUnit::RootFreed(TFreeNotificationObserver*) {
  // Clearing both fields keeps the destructor from deleting the root a second time.
  FRoot = nullptr;
  FOwnsRoot = false;
  // Everything else was made later with the same owner, so it went first.
  ForgetVisuals();
}

// Drops the pointers and frees nothing; the objects belong to their owner. A visual pointer added
// to the class must be cleared here too, or later refreshes would use a freed object.
void TTacticalUnit::ForgetVisuals() {
  Body = nullptr;
  BodyCylinder = nullptr;
  HeadSphere = nullptr;
  VisorBox = nullptr;
  BaseDisc = nullptr;
  BlobShadow = nullptr;
  TeamRing = nullptr;
  ModelScene = nullptr;
  HandBone = nullptr;
  GripBone = nullptr;
  WeaponHolder = nullptr;
  WeaponScene = nullptr;
  CoverMarker = nullptr;
  LabelAnchor = nullptr;
  LabelBack = nullptr;
  HealthBar = nullptr;
  AbpBar = nullptr;
  LabelText = nullptr;
  FloatingText = nullptr;
}

// Needs a live FRoot. The ring, cover marker and floating text start hidden and are shown later
// from the unit's state.
void TTacticalUnit::BuildFigure() {
  TComponent* O = VisualOwner();
  Body = new TTavrelTransform(O);
  BodyCylinder = new TTavrelCylinder(O);
  BodyCylinder->SetRadius(0.26f);
  BodyCylinder->SetHeight(0.8f);
  BodyCylinder->SetTranslation({0, 0.46f, 0});
  HeadSphere = new TTavrelSphere(O);
  HeadSphere->SetRadius(0.2f);
  HeadSphere->SetTranslation({0, 1.05f, 0});
  // Shows where the figure looks.
  VisorBox = new TTavrelBox(O);
  VisorBox->SetSize({0.12f, 0.12f, 0.2f});
  VisorBox->SetTranslation({0, 1.05f, 0.25f});
  BaseDisc = new TTavrelCylinder(O);
  BaseDisc->SetRadius(0.42f);
  BaseDisc->SetHeight(0.06f);
  BaseDisc->SetTranslation({0, 0.03f, 0});
  TeamRing = new TTavrelPlane(O);
  TeamRing->SetAxis(1);
  TeamRing->SetSize({1.05f, 1.05f});
  TeamRing->SetTranslation({0, 0.035f, 0});
  TeamRing->SetTexture(std::string(TeamRingTextureUrl));
  MakeUnitOverlay(TeamRing);
  TeamRing->SetCastShadows(false);
  TeamRing->SetExists(false);
  CoverMarker = new TTavrelBox(O);
  CoverMarker->SetSize({0.7f, 0.5f, 0.08f});
  CoverMarker->SetTranslation({0, 0.25f, 0.42f});
  CoverMarker->SetColor({0.95f, 0.9f, 0.5f, 1});
  CoverMarker->SetExists(false);
  // The label faces the camera.
  LabelAnchor = new TTavrelTransform(O);
  LabelAnchor->SetTranslation({0, 1.55f, 0});
  LabelAnchor->AddBehavior(new TTavrelBillboard(O));
  LabelBack = new TTavrelBox(O);
  LabelBack->SetSize({0.9f, 0.11f, 0.02f});
  LabelBack->SetColor({0.08f, 0.08f, 0.08f, 1});
  MakeUnitOverlay(LabelBack);
  HealthBar = new TTavrelBox(O);
  // The full bar width of 0.86 is repeated in RefreshLabel, which also uses its half, 0.43; change
  // them together.
  HealthBar->SetSize({0.86f, 0.07f, 0.03f});
  MakeUnitOverlay(HealthBar);
  AbpBar = new TTavrelBox(O);
  AbpBar->SetSize({0.86f, 0.04f, 0.03f});
  AbpBar->SetTranslation({0, -0.08f, 0});
  AbpBar->SetColor({0.35f, 0.6f, 1, 1});
  MakeUnitOverlay(AbpBar);
  LabelText = new TTavrelText(O);
  LabelText->SetSize(0.16f);
  LabelText->SetAlignment(hpMiddle);
  LabelText->SetTranslation({0, 0.1f, 0});
  LabelText->SetColor(UnitWhite);
  MakeUnitOverlay(LabelText);
  FloatingText = new TTavrelText(O);
  FloatingText->SetSize(0.26f);
  FloatingText->SetAlignment(hpMiddle);
  FloatingText->SetTranslation({0, 0.34f, 0});
  FloatingText->SetColor({1, 0.85f, 0.3f, 1});
  MakeUnitOverlay(FloatingText);
  FloatingText->SetExists(false);

  FRoot->Add(BaseDisc);
  FRoot->Add(TeamRing);
  // Cylinder, head and visor hang under Body, so a stance scale or the walking bob moves them
  // together, while disc, ring, marker and label stay put.
  FRoot->Add(Body);
  Body->Add(BodyCylinder);
  Body->Add(HeadSphere);
  Body->Add(VisorBox);
  FRoot->Add(CoverMarker);
  FRoot->Add(LabelAnchor);
  LabelAnchor->Add(LabelBack);
  LabelAnchor->Add(HealthBar);
  LabelAnchor->Add(AbpBar);
  LabelAnchor->Add(LabelText);
  LabelAnchor->Add(FloatingText);
}

// BodyCylinder stands for the whole primitive figure, since its parts are made together. Both
// branches write the same set of properties, so a kind can change in either direction.
void TTacticalUnit::ApplyAnimalFigure() {
  if (!BodyCylinder) return;
  // Four-legged proportions: a horizontal body, the head in front of it.
  if (IsAnimal) {
    BodyCylinder->SetRadius(0.2f);
    BodyCylinder->SetHeight(0.5f);
    BodyCylinder->SetTranslation({0, 0.55f, 0});
    // A quarter turn about X lays the cylinder along Z, the way the figure faces.
    BodyCylinder->SetRotation({1, 0, 0, std::numbers::pi_v<float> / 2});
    HeadSphere->SetRadius(0.13f);
    HeadSphere->SetTranslation({0, 0.8f, 0.35f});
    VisorBox->SetSize({0.08f, 0.08f, 0.14f});
    VisorBox->SetTranslation({0, 0.78f, 0.5f});
    BaseDisc->SetRadius(0.32f);
  } else {
    BodyCylinder->SetRadius(0.26f);
    BodyCylinder->SetHeight(0.8f);
    BodyCylinder->SetTranslation({0, 0.46f, 0});
    BodyCylinder->SetRotation({0, 0, 1, 0});
    HeadSphere->SetRadius(0.2f);
    HeadSphere->SetTranslation({0, 1.05f, 0});
    VisorBox->SetSize({0.12f, 0.12f, 0.2f});
    VisorBox->SetTranslation({0, 1.05f, 0.25f});
    BaseDisc->SetRadius(0.42f);
  }
}

// Kinds without a branch, such as "soldier" and "civilian", keep the values already held; on a new
// unit those are the class defaults of 12 ABP, 30 life and 2 grenades.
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
  // Filled after the branches so that new maxima count, and before the colours, which depend on
  // both values.
  Ap = MaxAp;
  Health = MaxHealth;
  ApplyAnimalFigure();
  RefreshColors();
}

void TTacticalUnit::SyncFromCharacter() {
  if (!Character) return;
  MaxHealth = Character->MaxHp;
  // A dead sheet gives 0 whatever its Hp says. Life of zero or below from a living sheet also ends
  // in SetDead, as IsAlive looks at Health alone.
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

// A unit without a sheet can act as long as it lives; otherwise the sheet has a say as well.
bool TTacticalUnit::CanAct() const { return IsAlive() && (!Character || Character->CanAct()); }

void TTacticalUnit::SetDead() {
  // Life goes to 0 first, because the cover, pose and colour calls below ask IsAlive to choose the
  // dead look.
  Health = 0;
  Ap = 0;
  Walking = false;
  ActionTimeLeft = 0;
  Path.Clear();
  LeaveCover();
  Selected = false;
  ApplyStancePose();
  RefreshColors();
  // A unit that dies in the middle of a step is put back on the last cell it entered.
  MoveRootTo(CellStandPosition(X, Y, Floor));
}

void TTacticalUnit::SetStance(int32_t AStance) {
  if (Stance == AStance) return;
  Stance = AStance;
  ApplyStancePose();
  // The label is refreshed because its height depends on the stance.
  RefreshLabel();
}

void TTacticalUnit::SetFacing(int32_t F) {
  // The remainder is taken first and may be negative; the mask brings it into range: −1 becomes 7,
  // and 9 becomes 1.
  Facing = F % 8 & 7;
  ApplyFacing();
}

void TTacticalUnit::FaceToward(int32_t Dx, int32_t Dy) {
  // Distances shrink to their signs, so (5, −2) becomes (1, −1), direction 5.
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

// The clamp keeps a stance outside 0..2 from reading past the tables, here and in BodyHeight.
float TTacticalUnit::EyeHeight() const { return StanceEyeHeights[std::clamp(Stance, 0, 2)]; }
float TTacticalUnit::BodyHeight() const { return StanceBodyHeights[std::clamp(Stance, 0, 2)]; }

void TTacticalUnit::TakeCover(int32_t Dir) {
  InCover = true;
  // A direction on the grid, not relative to the facing: the unit may turn while its cover stays
  // on the same side.
  CoverDir = Dir % 8 & 7;
  UpdateCoverMarker();
}

void TTacticalUnit::LeaveCover() {
  if (!InCover) return;
  InCover = false;
  UpdateCoverMarker();
}

void TTacticalUnit::ApplyFacing() {
  if (!FRoot) return;
  FRoot->SetRotation({0, 1, 0, UnitFacingAngle(Facing)});
  // Marker and shadow are placed in the root's frame and would turn with it, so both are worked
  // out again after each turn to keep their direction in the world.
  UpdateCoverMarker();
  UpdateShadow();
}

void TTacticalUnit::MoveRootTo(const TVector3& P) {
  if (FRoot) FRoot->SetTranslation(P);
}

// An immediate move: the remaining path is dropped and a running walk ends, while facing, stance
// and cover stay as they were.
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
  // −1 matches no path index, so a first step with an action of its own plays it too.
  StepAnimIndex = -1;
  // The walk starts at the cell held now; X, Y and Floor change later, in EnterNextCell.
  StepFrom = {X, Y, Floor};
  Walking = true;
  LeaveCover();
  FaceToward(Path[0].X - X, Path[0].Y - Y);
  // A running action would hold back the walking animation, so its timer is dropped before the
  // refresh.
  ActionTimeLeft = 0;
  RefreshAnimation();
}

int32_t TTacticalUnit::StepKindOf(const TGridPoint& A, const TGridPoint& B) const {
  if (ActiveGridMap) return ActiveGridMap->StepKind(A.X, A.Y, A.Floor, B.X, B.Y, B.Floor);
  return StepKindByCells(A.X, A.Y, A.Floor, B.X, B.Y, B.Floor);
}

// Expects X, Y and Floor to hold the final cell already. Walking is cleared before the refresh, so
// the animation is chosen for a standing unit.
void TTacticalUnit::Arrive() {
  Walking = false;
  Path.Clear();
  MoveRootTo(CellStandPosition(X, Y, Floor));
  RefreshAnimation();
}

void TTacticalUnit::Update(float SecondsPassed) {
  Advance(SecondsPassed);
  // A long frame may cross several cells: progress 2.5 enters two and leaves 0.5 on the third
  // step, if the path goes that far.
  while (EnterNextCell()) {
  }
}

void TTacticalUnit::Advance(float SecondsPassed) {
  const float Dt = SecondsPassed;
  // The timer runs down only with a model; when it ends, the base animation returns.
  if (HasModel && ActionTimeLeft > 0) {
    ActionTimeLeft -= Dt;
    if (ActionTimeLeft <= 0) {
      ActionTimeLeft = 0;
      AnimationName.clear();
      RefreshAnimation();
    }
  }
  if (!Walking) {
    // A nonzero WalkTime means a walk has just ended, so the bob is undone once and not on every
    // idle frame.
    if (WalkTime != 0) {
      WalkTime = 0;
      if (Body) Body->SetTranslation({0, 0, 0});
    }
    return;
  }
  WalkTime += Dt;
  // The absolute sine keeps the bob from sinking below the resting height; lying figures also sway
  // forward and back.
  if (!HasModel && Body) {  // the primitive figure bobs
    const float T = WalkTime;
    switch (Stance) {
      case 1: Body->SetTranslation({0, std::abs(std::sin(12 * T)) * 0.05f, 0}); break;
      case 2: Body->SetTranslation({0, std::abs(std::sin(10 * T)) * 0.04f, std::sin(10 * T) * 0.08f}); break;
      default: Body->SetTranslation({0, std::abs(std::sin(14 * T)) * 0.03f, 0}); break;
    }
  }
  // Also ends a walk whose path was emptied on the way, as MoveAlongPath does when given an empty
  // list.
  if (PathIndex < 0 || PathIndex >= Path.Count()) {  // nothing left to walk
    Arrive();
    return;
  }

  const TGridPoint Target = Path[PathIndex];
  const int32_t Kind = StepKindOf(StepFrom, Target);
  // 0 for ordinary steps and for kinds outside the table, which sends them to the walking-speed
  // branch.
  const float Duration = Kind >= 0 && Kind < 7 ? StepAnimDurations[Kind] : 0;
  if (Duration <= 0) {
    // Measured between the real stand positions, so diagonal and sloping steps take longer at the
    // same speed. At speed 4, a frame of 0.1 s on a step of length 2 adds 0.2.
    float D = PointsDistance(CellStandPosition(StepFrom.X, StepFrom.Y, StepFrom.Floor),
                             CellStandPosition(Target.X, Target.Y, Target.Floor));
    // Two stand positions that coincide would divide by zero; such a step counts as length 1.
    if (D < 0.0001f) D = 1;
    StepProgress += Dt * WalkSpeed / D;
  } else {
    // The index remembers which step has started its action, so it starts once and not on every
    // frame.
    if (StepAnimIndex != PathIndex) {
      StepAnimIndex = PathIndex;
      PlayAction(StepAnimNames[Kind], Duration);
    }
    StepProgress += Dt / Duration;
  }
  // From 1 on, the root waits for EnterNextCell, which moves the cell and the figure together.
  if (StepProgress < 1) PlaceOnStep();
}

// Because Walking is tested on each call, a caller that stops the unit between two cells, with
// PlaceAt or SetDead for example, also stops the rest of the walk.
bool TTacticalUnit::EnterNextCell() {
  if (!Walking || StepProgress < 1 || PathIndex < 0 || PathIndex >= Path.Count()) return false;
  // The surplus carries over to the next step as a share of it, so uneven frames don't stall the
  // walk at cell borders.
  StepProgress -= 1;
  const TGridPoint Target = Path[PathIndex];
  X = Target.X;
  Y = Target.Y;
  Floor = Target.Floor;
  // Set before facing and placing, which both measure the next step from this cell.
  StepFrom = Target;
  ++PathIndex;
  if (PathIndex >= Path.Count()) {
    Arrive();
    return true;
  }
  const TGridPoint& Next = Path[PathIndex];
  if (Next.X != StepFrom.X || Next.Y != StepFrom.Y) FaceToward(Next.X - StepFrom.X, Next.Y - StepFrom.Y);
  // With progress still at 1 or more, the next call enters another cell, so placing the root here
  // would be wasted.
  if (StepProgress < 1) PlaceOnStep();
  return true;
}

// Needs PathIndex inside the path; both callers have checked it.
void TTacticalUnit::PlaceOnStep() {
  const TGridPoint& Target = Path[PathIndex];
  MoveRootTo(StepPosition(StepKindOf(StepFrom, Target), CellStandPosition(StepFrom.X, StepFrom.Y, StepFrom.Floor),
                          CellStandPosition(Target.X, Target.Y, Target.Floor), StepProgress));
}

// ---------------------------------------------------------------------------------------------
// Presentation

void TTacticalUnit::SetHovered(bool B) {
  // Hover changes just the ring, so the rest isn't redrawn; selection also tints the base disc and
  // takes the full colour refresh.
  if (Hovered == B) return;
  Hovered = B;
  RefreshRing();
}

void TTacticalUnit::SetSelected(bool B) {
  if (Selected == B) return;
  Selected = B;
  RefreshColors();
}

void TTacticalUnit::SetLabelVisible(bool B) {
  // Remembered even without a label, and respected by RefreshLabel, so a later refresh doesn't
  // bring a hidden label back.
  LabelHidden = !B;
  if (LabelAnchor) LabelAnchor->SetExists(B && IsAlive());
}

void TTacticalUnit::ShowFloatingNumber(int32_t N) {
  // Stored before the null test, so a headless unit keeps the number too.
  FloatingNumber = N;
  if (!FloatingText) return;
  if (N < 0) {
    FloatingText->SetExists(false);
    return;
  }
  FloatingText->SetCaption(Format("%d %%", N));
  // 29 is red, 30 to 59 yellow, and 60 or more green.
  FloatingText->SetColor(N < 30 ? TTavrelColor{1, 0.4f, 0.3f, 1}
                         : N < 60 ? TTavrelColor{1, 0.85f, 0.3f, 1}
                                  : TTavrelColor{0.4f, 0.95f, 0.4f, 1});
  FloatingText->SetExists(true);
}

void TTacticalUnit::RefreshVisuals() {
  RefreshColors();
  RefreshWeapon();
}

void TTacticalUnit::RefreshRing() {
  if (!TeamRing) return;
  TeamRing->SetExists(IsAlive() && (Hovered || Selected));
  // Selection alone lightens the team colour by 35 %; hovering shows it plain, even on a selected
  // unit.
  TeamRing->SetColor(Selected && !Hovered ? LerpUnitColor(TeamColor, UnitWhite, 0.35f) : TeamColor);
}

void TTacticalUnit::RefreshColors() {
  RefreshRing();
  if (BodyCylinder) {
    // Death takes precedence over an empty ABP pool. The head is derived from the body colour and
    // so follows it into grey.
    TTavrelColor C = TeamColor;
    if (!IsAlive())
      C = {0.25f, 0.25f, 0.25f, 1};
    else if (Ap < 1)  // out of ABP: greyed
      C = LerpUnitColor(TeamColor, {0.4f, 0.4f, 0.4f, 1}, 0.55f);
    BodyCylinder->SetColor(C);
    HeadSphere->SetColor(LerpUnitColor(C, UnitWhite, 0.35f));
    VisorBox->SetColor({0.1f, 0.1f, 0.1f, 1});
    BaseDisc->SetColor(Selected ? UnitWhite : LerpUnitColor(TeamColor, {0, 0, 0, 1}, 0.5f));
  }
  RefreshLabel();
}

void TTacticalUnit::RefreshLabel() {
  if (!LabelAnchor) return;
  LabelAnchor->SetExists(IsAlive() && !LabelHidden);
  if (!IsAlive()) return;
  // A maximum below 1 gives an empty bar instead of a division by zero, and values above the
  // maximum fill the bar without overrunning it.
  const auto Fraction = [](int32_t Value, int32_t Max) {
    return Max < 1 ? 0.0f : std::clamp(static_cast<float>(Value) / static_cast<float>(Max), 0.0f, 1.0f);
  };
  const float H = Fraction(Health, MaxHealth), A = Fraction(Ap, MaxAp);
  // The bars shrink toward their left ends.
  HealthBar->SetSize({std::max(0.001f, 0.86f * H), 0.07f, 0.03f});
  // A box is sized about its centre, so the centre moves left as it shrinks: at half life the
  // width is 0.43 and the centre −0.215, leaving the left end at −0.43.
  HealthBar->SetTranslation({(1 - H) * -0.43f, 0, 0});
  HealthBar->SetColor(LerpUnitColor({0.9f, 0.15f, 0.1f, 1}, {0.2f, 0.85f, 0.25f, 1}, H));
  AbpBar->SetSize({std::max(0.001f, 0.86f * A), 0.04f, 0.03f});
  AbpBar->SetTranslation({(1 - A) * -0.43f, -0.08f, 0});
  // Number 0 means no party number to show. The text gives the raw values, not the clamped ones of
  // the bars.
  if (PartyNumber == 0)
    LabelText->SetCaption(Format("%d/%d  ABP %d", Health, MaxHealth, Ap));
  else
    LabelText->SetCaption(Format(IsPartyLeader ? "V%d · %d/%d  ABP %d" : "%d · %d/%d  ABP %d", PartyNumber, Health,
                                 MaxHealth, Ap));
  static constexpr std::array<float, 3> LabelHeights = {1.55f, 1.15f, 0.85f};
  // Animals keep one label height in any stance.
  LabelAnchor->SetTranslation({0, IsAnimal ? 1.2f : LabelHeights[static_cast<size_t>(std::clamp(Stance, 0, 2))], 0});
}

void TTacticalUnit::UpdateCoverMarker() {
  if (!CoverMarker) return;
  CoverMarker->SetExists(InCover && IsAlive());
  // In the root's turned frame: the side of the cover.
  const float Theta = UnitFacingAngle(CoverDir) - UnitFacingAngle(Facing);
  // Cover toward direction 0 with the unit facing 6 gives minus a quarter turn: x = −0.42 in the
  // root's frame, which the root's own turn carries back to direction 0.
  CoverMarker->SetRotation({0, 1, 0, Theta});
  CoverMarker->SetTranslation({std::sin(Theta) * 0.42f, 0.25f, std::cos(Theta) * 0.42f});
}

void TTacticalUnit::UpdateShadow() {
  if (!BlobShadow) return;
  const float F = UnitFacingAngle(Facing);
  const float SX = SunShadowDir.X, SZ = SunShadowDir.Y;
  // A ShadowLength of 1 gives L = 1.8.
  const float L = ShadowLength * 1.1f + 0.7f;
  // 0.78 wide, L long along the shadow: a plane on the Y axis spans Z with its first size.
  BlobShadow->SetSize({L, 0.78f});
  // Subtracting the facing cancels the root's turn, so the shadow keeps the sun's direction.
  BlobShadow->SetRotation({0, 1, 0, std::atan2(SX, SZ) - F});
  // The offset along the shadow, in world terms, expressed in the root's turned frame.
  const float U = (0.5f * L - 0.3f) * SX, V = (0.5f * L - 0.3f) * SZ;
  // With L = 1.8 the centre lies 0.6 along the shadow, so the near end starts 0.3 behind the unit
  // at any length. The height of 0.07 clears the top of the base disc at 0.06.
  BlobShadow->SetTranslation({std::cos(F) * U - std::sin(F) * V, 0.07f, std::sin(F) * U + std::cos(F) * V});
  BlobShadow->SetColor({0, 0, 0, ShadowOpacity});
}

void TTacticalUnit::ApplyStancePose() {
  if (!Body) return;
  if (HasModel) {
    // A model shows its stance through its clips, so any scale left from the primitive figure is
    // removed.
    Body->SetScale({1, 1, 1});
    RefreshAnimation();
    return;
  }
  static constexpr std::array<TVector3, 3> StanceScales = {{{1, 1, 1}, {1.1f, 0.62f, 1.1f}, {0.9f, 0.3f, 1.7f}}};
  // Death overrides the stance with the flattest shape; the clamp guards the table index.
  Body->SetScale(!IsAlive() ? TVector3{1.1f, 0.18f, 1.8f} : StanceScales[static_cast<size_t>(std::clamp(Stance, 0, 2))]);
}

}  // namespace quillan
