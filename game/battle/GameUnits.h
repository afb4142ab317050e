// The tactical unit: one combatant on the battle grid (a soldier, guard, civilian or animal) with
// its team, cell, facing, stance, cover, life and action points, optionally the rules' character
// sheet that it owns, and the walk along a path frame by frame.
//
// A unit made with a parent transform shows itself in the world as a small tree under its Root: a
// figure of primitives (or a loaded glTF character in its place), the weapon in its hand, a team
// ring, a blob shadow, a cover marker and a floating label with health and ABP bars. The model of
// a unit is chosen among many files by era, kind, gender, uniform, race and head; clips are chosen
// from the unit's state, with per-unit variety taken from the name hash.
//
// A unit made without a parent stays headless: it builds nothing under its Root, and the
// presentation entry points only keep their flags. The battle tests and replays run on such units.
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
class TTavrelBox;
class TTavrelCylinder;
class TTavrelPlane;
class TTavrelScene;
class TTavrelSphere;
class TTavrelText;
class TTavrelTransform;
}  // namespace tavrel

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

// -- models

// Grip kinds: 0 none, 1 rifle, 2 pistol, 3 melee; the names that clips carry after "@".
inline constexpr std::array<std::string_view, 4> GripNames = {"", "rifle", "pistol", "melee"};

// How a weapon of each grip kind sits in the hand: the rotation (axis and angle in radians) and
// the offsets up and forward (forward in units of the weapon's length).
struct TGripDefault {
  float AxisX, AxisY, AxisZ, Angle;
  float Up, Forward;
};
inline constexpr std::array<TGripDefault, 4> GripDefaults = {{
    {0, 1, 0, -1.57079632679489661923f, 0.05f, 0.1f},
    {0, 1, 0, -1.57079632679489661923f, 0.05f, 0.1f},
    {0, 1, 0, -1.57079632679489661923f, 0.05f, 0.3f},
    {1, 0, 0, -1.57079632679489661923f, 0, 0},
}};

// The weapon model shown for an item of a category that has no model of its own, searched in order.
struct TDefaultWeaponModel {
  std::string_view Category, Model;
};
inline constexpr std::array<TDefaultWeaponModel, 9> DefaultWeaponModels = {{
    {"pusky", "ak47"},
    {"samopaly", "mp5"},
    {"brokovnice", "remington"},
    {"odstrelovaci_pusky", "svd"},
    {"kulomety", "ak47"},
    {"pistole", "glock"},
    {"dyky", "nuz"},
    {"tupe_zbrane", "palka"},
    {"savle", "bojovy_nuz"},
}};

// The uniform a soldier of each era falls back to (none in the modern era).
inline constexpr std::array<std::string_view, 4> EraDefaultUniform = {"valecnik", "valecnik", "", "marinak"};

// Variants of a clip insert these after the animation name (the first: the clip itself).
inline constexpr std::array<std::string_view, 4> ClipVariantSuffixes = {"", "_b", "_c", "_d"};

inline constexpr std::string_view UnitModelsUrl = "tavrel-data:/models/units/";
inline constexpr std::string_view ItemModelsUrl = "tavrel-data:/models/items/";
inline constexpr std::string_view HeadsJsonUrl = "tavrel-data:/models/units/heads.json";
inline constexpr std::string_view GripsJsonUrl = "tavrel-data:/models/items/grips.json";
inline constexpr std::string_view TeamRingTextureUrl = "tavrel-data:/images/ui/team_ring.png";
inline constexpr std::string_view UnitShadowTextureUrl = "tavrel-data:/images/ui/unit_shadow.png";

// The URL of a unit's model by kind, era (0..3), gender ("f" or anything else for "m"), uniform
// and portrait id: the first existing file of the naming rules, else the kind's plain file
// (which may not exist).
std::string UnitModelUrl(const std::string& Kind, int32_t Era, const std::string& Gender, const std::string& Uniform,
                         const std::string& Portrait);
// The uniform of a kind and archetype: none for animals and civilians, "pmc" for guards, else by
// the archetype.
std::string UniformForKind(const std::string& Kind, const std::string& Archetype);
// The race word at the start of a portrait id (before its first "_"); the goblin words give
// "goblin".
std::string RaceWordOf(const std::string& Portrait);
// Among Base.glb, Base2.glb, Base3.glb ... the file whose head tags (heads.json) match the
// portrait's tags best.
std::string HeadVariantUrl(const std::string& Base, const std::string& Portrait);
// The model of an item: its own file, else its category's default weapon model, else empty.
std::string ItemModelUrl(const TItemDef* ItemDef);
// 0 none (also for nullptr), 1 rifle, 2 pistol, 3 melee.
int32_t WeaponGripKind(const TItemDef* ItemDef);
// Where the weapon model sits along the "weapon_grip" bone, from grips.json (names compared
// without regard to letter case); false when the file does not name it.
bool GripOffsets(const std::string& ModelName, float& Forward, float& Up);

// The units' module set-up: skinned animations are baked from every 120th key (and the last).
void RegisterGameUnits();
// Frees heads.json and grips.json (they are read again on the next need).
void FinalizeGameUnits();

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
  // One frame of the walk and of the action timer: Advance, then every cell the walk reaches in it.
  void Update(float SecondsPassed);
  // The action timer and the walk's progress of one frame, without entering a cell.
  void Advance(float SecondsPassed);
  // Enters the next cell of the path when the walk's progress has reached it (the last one ends
  // the walk): true when it did. The battle checks each cell entered before the walk goes on.
  bool EnterNextCell();

  // -- presentation

  // Store the flag when it changes and refresh the ring (hover) or the colours (selection).
  void SetHovered(bool B);
  void SetSelected(bool B);
  // The label shows while B and the unit is alive.
  void SetLabelVisible(bool B);
  // A hit chance over the unit, "N %" coloured by its size (N < 0 hides it).
  void ShowFloatingNumber(int32_t N);
  // Colours, label and the weapon model.
  void RefreshVisuals();
  void RefreshColors();
  void RefreshRing();
  void RefreshLabel();
  void UpdateCoverMarker();
  // The blob shadow along the sun's shadow direction (once it exists).
  void UpdateShadow();
  // Body scale by stance (primitive figure), or the base animation (model).
  void ApplyStancePose();

  // Loads the glTF model at Url in place of the primitive figure: nothing when Url is empty or
  // names no file; a model that fails to load is reported and the figure stays.
  void BuildModel(const std::string& Url);
  // Shows the model of the character's weapon when its id changed.
  void RefreshWeapon();
  // Hangs the weapon on the grip bone (ToGrip, when the grip kind and clip allow) or in the hand.
  void AttachWeapon(bool ToGrip);

  // A one-shot animation of Duration seconds (0: its own length); only with a model.
  void PlayAction(std::string_view ActionName, float Duration);
  // The base animation from the state; only with a model and while no action runs.
  void RefreshAnimation();
  // "die", "walk", "idle" and their kneeling and prone forms by the state.
  std::string BaseAnimationName() const;
  // The clip of Name for the weapon held: Name@grip, Name, Name@rifle, else empty.
  std::string WeaponClip(const std::string& ClipBase) const;
  // WeaponClip, else that of Name without its "kneel_" or "prone_", else Name itself.
  std::string ResolveClip(const std::string& ClipBase) const;
  // The unit's variant of Clip ("_b", "_c", "_d" before its "@" part) among those the model has.
  std::string PickClipVariant(const std::string& Clip) const;
  void PlayClip(const std::string& Clip, bool Loop, float Speed);
  void PlayBase(const std::string& BaseName, bool Loop);

  // The transform that shows the unit; null once its owner freed it.
  tavrel::TTavrelTransform* Root() const { return FRoot; }

  // -- state, in the order of the saved unit

  int32_t X = 0, Y = 0, Floor = 0;
  int32_t Facing = 0;
  int32_t Stance = 0;
  // The figure (none on a headless unit; all go with Owner, or with the root without one).
  tavrel::TTavrelTransform* Body = nullptr;
  tavrel::TTavrelCylinder* BodyCylinder = nullptr;
  tavrel::TTavrelSphere* HeadSphere = nullptr;
  tavrel::TTavrelBox* VisorBox = nullptr;
  tavrel::TTavrelCylinder* BaseDisc = nullptr;
  tavrel::TTavrelPlane* BlobShadow = nullptr;
  tavrel::TTavrelPlane* TeamRing = nullptr;
  bool Hovered = false;
  tavrel::TTavrelColor TeamColor;
  tavrel::TComponent* Owner = nullptr;
  // The model and its bones "hand_r" and "weapon_grip", exposed as children of the scene.
  tavrel::TTavrelScene* ModelScene = nullptr;
  tavrel::TTavrelTransform* HandBone = nullptr;
  tavrel::TTavrelTransform* GripBone = nullptr;
  bool HasModel = false;
  std::string AnimationName;
  std::string ClipName;
  uint32_t NameHash = 0;
  float ActionTimeLeft = 0;
  // The weapon model, on HandBone or GripBone.
  tavrel::TTavrelTransform* WeaponHolder = nullptr;
  tavrel::TTavrelScene* WeaponScene = nullptr;
  std::string WeaponId;
  int32_t GripKind = 0;
  std::string WeaponModelName;
  bool WeaponOnGrip = false;
  TGridPointList Path;
  int32_t PathIndex = 0;
  float StepProgress = 0;
  int32_t StepAnimIndex = -1;
  TGridPoint StepFrom;
  bool Walking = false;
  bool Selected = false;
  bool InCover = false;
  int32_t CoverDir = 0;
  tavrel::TTavrelBox* CoverMarker = nullptr;
  tavrel::TTavrelTransform* LabelAnchor = nullptr;
  tavrel::TTavrelBox* LabelBack = nullptr;
  tavrel::TTavrelBox* HealthBar = nullptr;
  tavrel::TTavrelBox* AbpBar = nullptr;
  tavrel::TTavrelText* LabelText = nullptr;
  tavrel::TTavrelText* FloatingText = nullptr;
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
  void BuildFigure();
  // The owner of what the unit creates: Owner, or the root for a unit without one.
  tavrel::TComponent* VisualOwner() const;
  void ApplyAnimalFigure();
  // The bones of a freshly loaded model, with the weapon moved onto the new hand bone.
  void FindBones();
  void ForgetVisuals();
  void ApplyFacing();
  void MoveRootTo(const tavrel::TVector3& P);
  int32_t StepKindOf(const TGridPoint& A, const TGridPoint& B) const;
  void Arrive();
  // The root on the step toward the path cell at PathIndex, at StepProgress.
  void PlaceOnStep();
  void RootFreed(tavrel::TFreeNotificationObserver* Sender);

  tavrel::TTavrelTransform* FRoot = nullptr;
  bool FOwnsRoot = false;
  std::unique_ptr<tavrel::TFreeNotificationObserver> FRootObserver;
};

}  // namespace quillan
