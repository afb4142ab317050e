// The tactical unit: one combatant on the battle grid (a soldier, guard, civilian or animal) with
// its team, cell, facing, stance, cover, life and action points, optionally the rules' character
// sheet that it owns, and the walk along a path frame by frame.
//
// A unit shows itself in the world under its Root transform. Until the figure and its model are
// built on top of it, the presentation entry points (hover, selection, label, floating number,
// actions, model) only keep their flags; the battle tests and replays run on such headless units.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/TavrelComponents.h"
#include "game/battle/GameGrid.h"
#include "game/rules/DorvekCharacter.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {
class TTavrelTransform;
}

namespace quillan {

// The grid step (dx, dy) of each direction 0..7.
inline constexpr std::array<std::array<int32_t, 2>, 8> FacingOffsets = {
    {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}}};

// Standing, kneeling, lying: the texts of stances 0..2.
inline constexpr std::array<std::string_view, 3> StanceNames = {"stojí", "klečí", "leží"};
// Above the stand position, by stance.
inline constexpr std::array<float, 3> StanceEyeHeights = {1.5f, 1.0f, 0.4f};
inline constexpr std::array<float, 3> StanceBodyHeights = {1.0f, 0.7f, 0.3f};

inline constexpr std::array<std::string_view, 12> AnimalKinds = {
    "deer", "stag", "wolf", "fox", "husky", "shiba", "donkey", "alpaca", "bull", "cow", "horse", "horse_white"};

// Seconds of the move kinds 0..6 that play an action (0: an ordinary step at the walking speed),
// and the action each plays.
inline constexpr std::array<float, 7> StepAnimDurations = {0, 0, 0.9f, 1.6f, 1.1f, 0.75f, 0.6f};
inline constexpr std::array<std::string_view, 7> StepAnimNames = {"", "", "vault", "climb", "jump", "drop", "jump"};

// The map of the running battle: the battle sets it when it creates its map and clears it when it
// frees the map. Without it units stand at the plain floor height and classify steps by cells.
inline TGridMap* ActiveGridMap = nullptr;

// The ground direction of the sun's shadows (x along world X, y along world Z, unit length), their
// relative length and the opacity of the units' blob shadows: written by the time-of-day look of
// each battle, followed by every unit's blob shadow.
inline tavrel::TVector2 SunShadowDir{0, 0};
inline float ShadowLength = 1.0f;
inline float ShadowOpacity = 0.8f;

// 32-bit FNV-1a over the bytes of S.
uint32_t UnitNameHash(std::string_view S);

// GridToWorld raised by the stand height of the cell on ActiveGridMap (the top of a standable
// crate), when that map is set.
tavrel::TVector3 CellStandPosition(int32_t X, int32_t Y, int32_t Floor);

// Where a step of move kind Kind from A to B has come at T in 0..1.
tavrel::TVector3 StepPosition(int32_t Kind, const tavrel::TVector3& A, const tavrel::TVector3& B, float T);

// 3x² − 2x³.
inline float SmoothStep(float X) { return X * X * (3 - 2 * X); }

class TTacticalUnit : public tavrel::TObject {
 public:
  // Root is made with Owner as its owner and added to Parent when one is given. Without an owner
  // the unit deletes Root itself.
  TTacticalUnit(tavrel::TComponent* Owner, tavrel::TTavrelTransform* Parent, const std::string& AName, int32_t ATeam,
                const tavrel::TTavrelColor& Color);
  ~TTacticalUnit() override;

  // -- kind and character

  // Stores the kind, derives IsAnimal and IsCivilian and the kind's values, then fills ABP and
  // life to their maxima.
  void SetKind(const std::string& AKind);
  bool IsAnimalOrCivilian() const { return IsAnimal || IsCivilian; }
  // Takes the sheet's life and ABP; an incapacitated sheet lays the unit down, a dead one ends it.
  void SyncFromCharacter();
  // The character's name when it has one, else Name.
  std::string DisplayName() const;

  // -- life

  bool IsAlive() const { return Health > 0; }
  bool CanAct() const;
  void SetDead();

  // -- pose and direction

  void SetStance(int32_t AStance);
  // F reduced to 0..7 (−1 is 7); the root turns toward it.
  void SetFacing(int32_t F);
  // The direction of the signs of (Dx, Dy); (0, 0) keeps the facing.
  void FaceToward(int32_t Dx, int32_t Dy);
  // The facing's step, normalised.
  tavrel::TVector2 FacingVector() const;
  float EyeHeight() const;
  float BodyHeight() const;
  void TakeCover(int32_t Dir);
  void LeaveCover();

  // -- place and movement

  void PlaceAt(int32_t AX, int32_t AY, int32_t AFloor);
  // Walks Points in order (the first is the first cell to enter); an empty list does nothing.
  void MoveAlongPath(const TGridPointList& Points);
  // One frame of the walk and of the action timer.
  void Update(float SecondsPassed);

  // -- presentation

  void SetHovered(bool B);
  void SetSelected(bool B);
  void SetLabelVisible(bool B) { LabelHidden = !B; }
  // A hit chance over the unit (N < 0 hides it).
  void ShowFloatingNumber(int32_t N) { FloatingNumber = N; }
  void RefreshVisuals() {}
  // A one-shot animation of Duration seconds (0: its own length); only with a model.
  void PlayAction(std::string_view ActionName, float Duration);
  // The base animation from the state; only with a model.
  void RefreshAnimation() {}
  // Loads the figure's model; the figure is not built yet, so the primitive figure stays.
  void BuildModel(const std::string& Url) {}

  // The transform that shows the unit; null once its owner freed it.
  tavrel::TTavrelTransform* Root() const { return FRoot; }

  // -- state, in the order of the saved unit

  int32_t X = 0, Y = 0, Floor = 0;
  int32_t Facing = 0;
  int32_t Stance = 0;
  bool Hovered = false;
  tavrel::TTavrelColor TeamColor;
  tavrel::TComponent* Owner = nullptr;
  bool HasModel = false;
  std::string AnimationName;
  std::string ClipName;
  uint32_t NameHash = 0;
  float ActionTimeLeft = 0;
  TGridPointList Path;
  int32_t PathIndex = 0;
  float StepProgress = 0;
  int32_t StepAnimIndex = -1;
  TGridPoint StepFrom;
  bool Walking = false;
  bool Selected = false;
  bool InCover = false;
  int32_t CoverDir = 0;
  float WalkTime = 0;
  bool LabelHidden = false;
  int32_t FloatingNumber = -1;
  std::string Name;
  int32_t Team = 0;
  std::string Kind = "soldier";
  std::string Faction;
  bool IsAnimal = false, IsCivilian = false;
  TTacticalUnit* LastTarget = nullptr;  // not owned
  int32_t LastTargetRound = 0;
  int32_t PartyNumber = 0;
  bool IsPartyLeader = false, IsPartyMember = false;
  bool Armed = true;
  int32_t Ap = 12, MaxAp = 12;
  int32_t Health = 30, MaxHealth = 30;
  float SightRange = 14.0f;
  float ViewAngle = 140.0f;
  bool Alerted = false;
  float WalkSpeed = 4.0f;
  int32_t Grenades = 2;
  int32_t HealingItems = 1;
  std::unique_ptr<TCharacter> Character;

 private:
  void ApplyFacing();
  void MoveRootTo(const tavrel::TVector3& P);
  int32_t StepKindOf(const TGridPoint& A, const TGridPoint& B) const;
  void Arrive();
  void RootFreed(tavrel::TFreeNotificationObserver* Sender);

  tavrel::TTavrelTransform* FRoot = nullptr;
  bool FOwnsRoot = false;
  std::unique_ptr<tavrel::TFreeNotificationObserver> FRootObserver;
};

}  // namespace quillan
