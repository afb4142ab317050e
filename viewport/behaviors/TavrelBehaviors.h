// Standard behaviours of transforms: a billboard turning its parent toward the camera, a
// behaviour putting its parent onto the surface of a target, and a sound source playing sounds
// at its parent's place (also serving the X3D sound nodes).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/TavrelSoundEngine.h"
#include "math/TavrelVectorsPersistent.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TX3DSoundSourceFactory;

// ---------------------------------------------------------------------------------------------
// Billboard

// Turns its parent toward the camera whenever the world is rendered, freely or around one axis.
class TTavrelBillboard : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelBillboard, TTavrelBehavior)

 public:
  explicit TTavrelBillboard(TComponent* Owner);
  ~TTavrelBillboard() override;

  static void Publish(TPropertyTable& T) {
    T.Bool("MatchCameraDirection", &TTavrelBillboard::FMatchCameraDirection,
           &TTavrelBillboard::FMatchCameraDirection, true);
    T.Object("AxisOfRotationPersistent", &TTavrelBillboard::AxisOfRotationPersistent);
  }

  // Face opposite to the camera's direction (parallel to the screen) rather than toward its
  // position.
  bool MatchCameraDirection() const { return FMatchCameraDirection; }
  void SetMatchCameraDirection(bool Value) { FMatchCameraDirection = Value; }
  // In the space of the parent's parent; zero: free rotation (following the camera's up too).
  const TVector3& AxisOfRotation() const { return FAxisOfRotation; }
  void SetAxisOfRotation(const TVector3& Value) { FAxisOfRotation = Value; }
  TTavrelVector3Persistent* AxisOfRotationPersistent() const { return FAxisOfRotationPersistent.get(); }

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void BeforeRender(const TViewVectors& CameraView, const TTransformation& ParentTransformation) override;
  bool CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const override;

 private:
  TVector3 GetAxisOfRotationForPersistent() const { return FAxisOfRotation; }
  void SetAxisOfRotationForPersistent(const TVector3& Value) { SetAxisOfRotation(Value); }

  bool FMatchCameraDirection = true;
  TVector3 FAxisOfRotation{0, 1, 0};
  std::unique_ptr<TTavrelVector3Persistent> FAxisOfRotationPersistent;
};

// ---------------------------------------------------------------------------------------------
// Stick to surface

// Moves its parent onto the surface of Target, casting a ray along Direction. By default only
// inside the editor.
class TTavrelStickToSurface : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelStickToSurface, TTavrelBehavior)

 public:
  explicit TTavrelStickToSurface(TComponent* Owner);
  ~TTavrelStickToSurface() override;

  static void Publish(TPropertyTable& T) {
    T.Object("Target", &TTavrelStickToSurface::Target, &TTavrelStickToSurface::SetTarget);
    T.Bool("OnlyAtDesign", &TTavrelStickToSurface::FOnlyAtDesign, &TTavrelStickToSurface::FOnlyAtDesign, true);
    T.Object("DirectionPersistent", &TTavrelStickToSurface::DirectionPersistent);
  }

  // Cleared when the target is destroyed. Setting it re-arms both warnings.
  TTavrelTransform* Target() const { return FTarget; }
  void SetTarget(TTavrelTransform* Value);
  bool OnlyAtDesign() const { return FOnlyAtDesign; }
  void SetOnlyAtDesign(bool Value) { FOnlyAtDesign = Value; }
  // In the parent's own space.
  const TVector3& Direction() const { return FDirection; }
  void SetDirection(const TVector3& Value) { FDirection = Value; }
  TTavrelVector3Persistent* DirectionPersistent() const { return FDirectionPersistent.get(); }

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override;
  bool CanAttachToParent(TTavrelTransform* NewParent, std::string& ReasonWhyCannot) const override;

 private:
  TVector3 GetDirectionForPersistent() const { return FDirection; }
  void SetDirectionForPersistent(const TVector3& Value) { SetDirection(Value); }
  void TargetFreeNotification(TFreeNotificationObserver* Sender);

  TTavrelTransform* FTarget = nullptr;
  bool FOnlyAtDesign = true;
  TVector3 FDirection{0, -1, 0};
  std::unique_ptr<TFreeNotificationObserver> FTargetObserver;
  std::unique_ptr<TTavrelVector3Persistent> FDirectionPersistent;
  bool FWarningSelfCollisionDone = false;
  bool FWarningTargetNotHitDone = false;
};

// ---------------------------------------------------------------------------------------------
// Sound source

class TTavrelSoundSource;

// A playback started through a TTavrelSoundSource: takes the source's volume, pitch and priority
// as factors and follows the source's parent.
class TTavrelPlayingSoundSource : public TTavrelPlayingSound {
  TAVREL_COMPONENT(TTavrelPlayingSoundSource, TTavrelPlayingSound)

 public:
  explicit TTavrelPlayingSoundSource(TComponent* Owner);
  ~TTavrelPlayingSoundSource() override;

  // Moves with the source's parent; a source being destroyed stops such playbacks.
  bool FollowParent() const { return FFollowParent; }
  void SetFollowParent(bool Value) { FFollowParent = Value; }
  // Where on the parent the sound sits: 0 at its translation, 1 at its middle point.
  float HeightFraction() const { return FHeightFraction; }
  void SetHeightFraction(float Value) { FHeightFraction = Value; }
  const TVector3& LastPosition() const { return FLastPosition; }
  bool LastPositionValid() const { return FLastPositionValid; }
  void SetLastPositionValid(bool Value) { FLastPositionValid = Value; }
  TTavrelSoundSource* Source() const { return FSource; }

  // Puts the engine source at the parent's place and gives it the velocity since the last call
  // (at most 20 units per second).
  void UpdatePosition(float SecondsPassed);

  void DoStop() override;
  float EffectiveVolume() const override;
  float EffectivePitch() const override;
  float EffectivePriority() const override;

 private:
  friend class TTavrelSoundSource;
  // Leaves the source's lists.
  void DetachFromSource();

  bool FFollowParent = true;
  float FHeightFraction = 0;
  TVector3 FLastPosition;
  bool FLastPositionValid = false;
  TTavrelSoundSource* FSource = nullptr;
};

// Plays sounds at the place of its parent and moves them with it: any number of playbacks
// through Play, and a loop of Sound while SoundPlaying.
class TTavrelSoundSource : public TTavrelBehavior {
  TAVREL_COMPONENT(TTavrelSoundSource, TTavrelBehavior)

 public:
  explicit TTavrelSoundSource(TComponent* Owner);
  ~TTavrelSoundSource() override;

  static void Publish(TPropertyTable& T) {
    using C = TTavrelSoundSource;
    T.Object("Sound", &C::Sound, &C::SetSound);
    T.Bool("SoundPlaying", &C::SoundPlaying, &C::SetSoundPlaying, true);
    T.Bool("Spatial", &C::Spatial, &C::SetSpatial, true);
    T.Float("Volume", &C::Volume, &C::SetVolume, 1.0f);
    T.Float("Pitch", &C::Pitch, &C::SetPitch, 1.0f);
    T.Float("Priority", &C::Priority, &C::SetPriority, 1.0f);
  }

  // Played in a loop while SoundPlaying (and the source has a parent).
  TTavrelSound* Sound() const { return FSound; }
  void SetSound(TTavrelSound* Value);
  bool SoundPlaying() const { return FSoundPlaying; }
  void SetSoundPlaying(bool Value);
  bool Spatial() const { return FSpatial; }
  void SetSpatial(bool Value);
  float Volume() const { return FVolume; }
  void SetVolume(float Value);
  float Pitch() const { return FPitch; }
  void SetPitch(float Value);
  float Priority() const { return FPriority; }
  void SetPriority(float Value);

  // Plays a prepared playback here (not taking ownership; FreeOnStop playbacks free
  // themselves). Raises when the source has no parent.
  void Play(TTavrelPlayingSoundSource* Playback);
  // World position of a sound at Fraction of the way from the parent's translation to its
  // middle point.
  TVector3 SoundPosition(float Fraction) const;

  // Playbacks started here and not yet stopped (not owned).
  const std::vector<TTavrelPlayingSoundSource*>& PlayingSounds() const { return FPlayingSounds; }
  // The loop of Sound, or nullptr.
  TTavrelPlayingSoundSource* LoopPlayback() const { return FLoopPlayback; }

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void Update(float SecondsPassed, TRemoveRequest& RemoveMe) override;
  void AttachedToParent() override;
  void DetachingFromParent() override;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  friend class TTavrelPlayingSoundSource;
  void StartLoop();
  void StopLoop();
  void SoundChange(TTavrelSound* Sender, TSoundChange Change);
  void Finish();

  TTavrelSound* FSound = nullptr;
  bool FSoundPlaying = true;
  bool FSpatial = true;
  float FVolume = 1.0f;
  float FPitch = 1.0f;
  float FPriority = 1.0f;
  std::vector<TTavrelPlayingSoundSource*> FPlayingSounds;
  TTavrelPlayingSoundSource* FLoopPlayback = nullptr;
  bool FFinished = false;
};

// The factory through which the X3D sound nodes play: their playbacks are
// TTavrelPlayingSoundSource objects, their sources TTavrelSoundSource behaviours.
TX3DSoundSourceFactory& BehaviorsSoundSourceFactory();

// Registers the three behaviours for design files ("Sound Source", "Billboard", "Stick To
// Surface").
void RegisterBehaviors();

}  // namespace tavrel
